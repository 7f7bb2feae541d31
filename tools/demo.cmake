# The demo's board configuration (tools/demo/demo_board.h), used by the
# demo_setup tool of scripts/demo.sh and by the end-to-end test. Not installed.
add_library(tal_demo_board STATIC ${CMAKE_CURRENT_LIST_DIR}/demo/demo_board.cpp)
target_include_directories(tal_demo_board PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_demo_board PUBLIC tal_config tal_dbase)

add_executable(demo_setup ${CMAKE_CURRENT_LIST_DIR}/demo/demo_setup_main.cpp)
target_link_libraries(demo_setup PRIVATE tal_demo_board)
