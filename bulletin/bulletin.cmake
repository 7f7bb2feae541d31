# The bulletin generator: library tal_bulletin (the steps, linked by the
# tests) and the program TALBOARD, installed into the program directory.
add_library(tal_bulletin STATIC
  ${CMAKE_CURRENT_LIST_DIR}/page_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ranking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generator.cpp)
target_include_directories(tal_bulletin PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_bulletin PUBLIC tal_files tal_config tal_dbase)

add_executable(TALBOARD ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(TALBOARD PRIVATE tal_bulletin)
install(TARGETS TALBOARD RUNTIME DESTINATION .)
