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
