# Readers of the BBS installation's files and the user-database utilities'
# exchange files.
add_library(tal_hostfiles STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hostfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kembrix.cpp)
target_include_directories(tal_hostfiles PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_hostfiles PUBLIC tal_files)
