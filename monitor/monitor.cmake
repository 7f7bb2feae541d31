# The drop monitor: its steps in a library the tests link, and the TALLIVOS
# program that only sequences them.
add_library(tal_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/actions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_update.cpp
  ${CMAKE_CURRENT_LIST_DIR}/notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_window.cpp)
target_include_directories(tal_monitor PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_monitor PUBLIC tal_hostfiles tal_config tal_dbase tal_screen tal_files)

add_executable(TALLIVOS ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(TALLIVOS PRIVATE tal_monitor)
install(TARGETS TALLIVOS RUNTIME DESTINATION .)
