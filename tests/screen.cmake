# Screen layer tests, and the tmux kit that every terminal test uses.
add_library(tal_tmuxkit STATIC ${CMAKE_CURRENT_LIST_DIR}/tmuxkit/tmux.cpp)
target_include_directories(tal_tmuxkit PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_tmuxkit PUBLIC tal_screen tal_testkit)

tal_test(keys LIBS tal_screen)
tal_test(screen LIBS tal_screen)
tal_test(input LIBS tal_screen)

# The program the terminal tests run inside tmux.
add_executable(screen_probe ${CMAKE_CURRENT_LIST_DIR}/screen_probe.cpp)
target_link_libraries(screen_probe PRIVATE tal_screen)
tal_test(terminal_tmux LIBS tal_screen tal_tmuxkit)
add_dependencies(terminal_tmux screen_probe)
tal_test(colour LIBS tal_screen)
tal_test(cp437 LIBS tal_screen)
tal_test(terminal LIBS tal_screen tal_tmuxkit)

# The decoder's fuzz target; the test command runs it briefly from the seeds
# under tests/fuzz/keys_seeds. For a longer run:
#   build/asan/bin/fuzz_keys -max_total_time=600 build/asan/fuzz_keys_corpus tests/fuzz/keys_seeds
if(TAL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_keys ${CMAKE_SOURCE_DIR}/tests/fuzz_keys.cpp
                 ${CMAKE_SOURCE_DIR}/console/keys.cpp ${CMAKE_SOURCE_DIR}/console/cp437.cpp)
  target_include_directories(fuzz_keys PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_keys PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_keys PRIVATE -fsanitize=fuzzer)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz_keys_corpus)
  add_test(NAME fuzz_keys
           COMMAND fuzz_keys -max_total_time=10 -timeout=10
                   ${CMAKE_BINARY_DIR}/fuzz_keys_corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/keys_seeds)
  set_tests_properties(fuzz_keys PROPERTIES TIMEOUT 120)
endif()
