# Tests of the dBASE table and index layer.
tal_test(ndx_test LIBS tal_dbase)
tal_test(dbase_test LIBS tal_dbase)
tal_test(dbf_test LIBS tal_dbase)
tal_test(dbase_interop_test LIBS tal_dbase)
tal_test(locks_test LIBS tal_dbase)

# The fuzz target: tables and indexes made of arbitrary bytes. The test
# command runs it for a short bounded time from the seeds under
# tests/fuzz/dbase_seeds (new inputs go to the build tree); for a longer run:
#   build/asan/bin/fuzz_dbase -max_total_time=3600 build/asan/fuzz_dbase_corpus tests/fuzz/dbase_seeds
if(TAL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The layer's sources are compiled into the target itself, so that the
  # fuzzer sees their coverage.
  get_target_property(_tal_dbase_sources tal_dbase SOURCES)
  add_executable(fuzz_dbase ${CMAKE_SOURCE_DIR}/tests/fuzz_dbase.cpp ${_tal_dbase_sources})
  target_include_directories(fuzz_dbase PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_dbase PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_dbase PRIVATE -fsanitize=fuzzer)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz_dbase_corpus)
  add_test(NAME fuzz_dbase
           COMMAND fuzz_dbase -max_total_time=20 -rss_limit_mb=2048 -timeout=10
                   ${CMAKE_BINARY_DIR}/fuzz_dbase_corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/dbase_seeds)
  set_tests_properties(fuzz_dbase PROPERTIES TIMEOUT 120)
endif()
tal_test(tables_test LIBS tal_dbase)
