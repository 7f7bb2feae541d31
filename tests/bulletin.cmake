# Tests of the bulletin generator and the display-file viewer.
add_library(tal_bulletin_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/bulletin_fixture.cpp)
target_include_directories(tal_bulletin_fixture PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_bulletin_fixture PUBLIC tal_config tal_dbase)

tal_test(bulletin_golden_test LIBS tal_bulletin tal_bulletin_fixture)
tal_test(viewer_display_codes_test LIBS tal_viewer)
tal_test(viewer_teletype_test LIBS tal_viewer)
tal_test(viewer_program_test LIBS tal_tmuxkit)
tal_test(bulletin_program_test LIBS tal_bulletin_fixture tal_files tal_tmuxkit)
tal_test(bulletin_page_frame_test LIBS tal_bulletin)
tal_test(bulletin_walk_test LIBS tal_bulletin tal_bulletin_fixture)
tal_test(bulletin_faults_test LIBS tal_bulletin tal_bulletin_fixture)
tal_test(bulletin_concurrency_test LIBS tal_bulletin_fixture tal_files)

# From the monitor to the bulletin, with the installed programs.
tal_test(end_to_end_test LIBS tal_demo_board tal_simbbs tal_files)

# Fuzz target of the viewer: display files of arbitrary bytes. The test
# command runs it briefly from the expected bulletins as seeds; for longer:
#   build/asan/bin/viewer_fuzz -max_total_time=600 build/asan/viewer_fuzz_corpus tests/golden/bulletin
if(TAL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(viewer_fuzz ${CMAKE_SOURCE_DIR}/tests/viewer_fuzz.cpp)
  target_link_libraries(viewer_fuzz PRIVATE tal_viewer)
  target_compile_options(viewer_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(viewer_fuzz PRIVATE -fsanitize=fuzzer)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/viewer_fuzz_corpus)
  add_test(NAME viewer_fuzz
           COMMAND viewer_fuzz -max_total_time=10 -timeout=10
                   ${CMAKE_BINARY_DIR}/viewer_fuzz_corpus ${CMAKE_SOURCE_DIR}/tests/golden/bulletin)
  set_tests_properties(viewer_fuzz PROPERTIES TIMEOUT 120)
endif()
