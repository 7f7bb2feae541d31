# Shared CMake helpers.

# tal_base carries what every target of the project compiles with: the
# project root as the include directory (headers are included as
# "folder/file.h") and the warning flags.
add_library(tal_base INTERFACE)
target_include_directories(tal_base INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(tal_base INTERFACE -Wall -Wextra)
# g++ 12 and 13 warn falsely about overlapping copies in "literal" +
# std::string at -O3 (GCC bug 105329); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
  target_compile_options(tal_base INTERFACE -Wno-restrict)
endif()
if(TAL_WERROR)
  target_compile_options(tal_base INTERFACE -Werror)
endif()

# tal_library(NAME SOURCES... LIBS...) is a static library of the project.
function(tal_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC tal_base ${L_LIBS})
endfunction()

# tal_program(NAME SOURCES... LIBS...) is an executable of the project.
function(tal_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE tal_base ${P_LIBS})
endfunction()

# A library a fuzz target links is built with the fuzzer's coverage
# instrumentation, so the fuzzer sees its branches.
function(tal_fuzz_instrument name)
  if(TAL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
