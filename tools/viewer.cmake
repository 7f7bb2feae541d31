# talview: shows a Wildcat display file as a caller sees it (colours, screen
# clears, key waits), or as plain text when there is no terminal. Installed
# into the program directory beside the programs.
add_library(tal_viewer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/viewer/display_codes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewer/teletype.cpp)
target_include_directories(tal_viewer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_viewer PUBLIC tal_screen)

add_executable(talview ${CMAKE_CURRENT_LIST_DIR}/viewer/main.cpp)
target_link_libraries(talview PRIVATE tal_viewer tal_files)
install(TARGETS talview RUNTIME DESTINATION .)
