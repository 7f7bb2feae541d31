# Shared CMake helpers.

# Includes every *.cmake fragment of the calling folder, so that each module
# declares its own targets in a file of its own.
macro(tal_include_fragments)
  file(GLOB _tal_frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _tal_frags)
  foreach(_tal_frag ${_tal_frags})
    include(${_tal_frag})
  endforeach()
endmacro()

# tal_test(NAME LIBS lib...) builds tests/NAME.cpp into one GoogleTest program
# linked with the test kit, and registers its cases with CTest.
function(tal_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/${name}.cpp ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tal_testkit GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
