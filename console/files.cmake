# The file, directory and system layer: files, DOS names and errors, program
# starts, dates and ticks, string and array helpers.
add_library(tal_files STATIC
  ${CMAKE_CURRENT_LIST_DIR}/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/doserrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dosnames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filefaults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strings.cpp)
target_include_directories(tal_files PUBLIC ${CMAKE_SOURCE_DIR})
