# Writes the scheduler and log-rotation files of dist/ for one installation:
# every *.in template beside this script, with @TAL_PROGRAM_DIR@,
# @TAL_WILDCAT_DIR@, @TAL_BBS_USER@ and @TAL_BBS_GROUP@ filled in, into
# TAL_DIST_OUT under the same folders and without ".in".
#
# The install includes it (dist/CMakeLists.txt); the tests run it alone:
#   cmake -DTAL_PROGRAM_DIR=... -DTAL_WILDCAT_DIR=... -DTAL_BBS_USER=...
#         [-DTAL_BBS_GROUP=...] -DTAL_DIST_OUT=... -P dist/fill.cmake
# The folders are written without a trailing "/"; the group defaults to the
# user's name.

foreach(var TAL_PROGRAM_DIR TAL_WILDCAT_DIR TAL_BBS_USER TAL_DIST_OUT)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "dist/fill.cmake: ${var} is not set")
  endif()
endforeach()
if("${TAL_BBS_GROUP}" STREQUAL "")
  set(TAL_BBS_GROUP "${TAL_BBS_USER}")
endif()
foreach(var TAL_PROGRAM_DIR TAL_WILDCAT_DIR)
  string(REGEX REPLACE "(.)/+$" "\\1" ${var} "${${var}}")
  if(NOT IS_ABSOLUTE "${${var}}")
    message(FATAL_ERROR "dist/fill.cmake: ${var} must be an absolute path, not '${${var}}'")
  endif()
  # systemd, cron and logrotate would each split the path at the blank.
  if("${${var}}" MATCHES "[ \t]")
    message(WARNING "dist/: '${${var}}' holds a blank; edit the files of "
                    "dist/ by hand before you use them (docs/sysop-guide.md, section 7)")
  endif()
endforeach()

file(GLOB_RECURSE templates RELATIVE "${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_CURRENT_LIST_DIR}/*.in")
foreach(template IN LISTS templates)
  string(REGEX REPLACE "\\.in$" "" target "${template}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/${template}" "${TAL_DIST_OUT}/${target}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
