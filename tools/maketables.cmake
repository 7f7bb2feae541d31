# The delivered tables and indexes, made at build time by a tool of the
# project and installed into the program directory beside the programs.
add_executable(maketables ${CMAKE_CURRENT_LIST_DIR}/maketables.cpp)
target_link_libraries(maketables PRIVATE tal_dbase)

set(TAL_DELIVERED_DIR ${CMAKE_BINARY_DIR}/delivered)
set(TAL_DELIVERED_FILES
  ${TAL_DELIVERED_DIR}/TALLIVOS.DBF ${TAL_DELIVERED_DIR}/TALLIVOS.NDX
  ${TAL_DELIVERED_DIR}/NODEMARK.DBF ${TAL_DELIVERED_DIR}/DROPUSER.ORG
  ${TAL_DELIVERED_DIR}/DROPUSER.DBF ${TAL_DELIVERED_DIR}/DROPUSER.NDX
  ${TAL_DELIVERED_DIR}/DRPCOUNT.NDX)
add_custom_command(
  OUTPUT ${TAL_DELIVERED_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAL_DELIVERED_DIR}
  COMMAND maketables ${TAL_DELIVERED_DIR}
  DEPENDS maketables
  COMMENT "Writing the delivered tables and indexes")
add_custom_target(delivered_tables ALL DEPENDS ${TAL_DELIVERED_FILES})
install(FILES ${TAL_DELIVERED_FILES} DESTINATION .)
