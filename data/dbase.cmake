# The dBASE III table and NDX index layer.
add_library(tal_dbase STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dbase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ndx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp)
target_include_directories(tal_dbase PUBLIC ${CMAKE_SOURCE_DIR})
