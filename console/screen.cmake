# The screen, keyboard and input layer: cell page, terminal back-end, input
# decoder, field editor and pick list.
add_library(tal_screen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cp437.cpp
  ${CMAKE_CURRENT_LIST_DIR}/colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse.cpp)
target_include_directories(tal_screen PUBLIC ${CMAKE_SOURCE_DIR})
