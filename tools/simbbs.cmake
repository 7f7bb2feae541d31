# The simulated Wildcat installation used by tests and the demo.
#   tal_simbbs_core  user database, journal and the stand-ins' logic
#   kembrix3_standin / kembrix2_standin  bin/KEMBRIX3.EXE, bin/KEMBRIX2.EXE
#   tal_simbbs       writes and reads installations (tools/simbbs/simbbs.h);
#                    building it builds the stand-ins it copies
#   simbbs           the command-line tool
add_library(tal_simbbs_core STATIC
  simbbs/sim_io.cpp
  simbbs/userdb.cpp
  simbbs/journal.cpp
  simbbs/kembrix.cpp)
target_include_directories(tal_simbbs_core PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(kembrix3_standin simbbs/kembrix3_main.cpp)
target_link_libraries(kembrix3_standin PRIVATE tal_simbbs_core)
set_target_properties(kembrix3_standin PROPERTIES OUTPUT_NAME "KEMBRIX3.EXE")

add_executable(kembrix2_standin simbbs/kembrix2_main.cpp)
target_link_libraries(kembrix2_standin PRIVATE tal_simbbs_core)
set_target_properties(kembrix2_standin PROPERTIES OUTPUT_NAME "KEMBRIX2.EXE")

add_library(tal_simbbs STATIC simbbs/simbbs.cpp)
target_include_directories(tal_simbbs PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_simbbs PUBLIC tal_simbbs_core)
target_compile_definitions(tal_simbbs PRIVATE
  TAL_SIMBBS_BIN_DIR="$<TARGET_FILE_DIR:kembrix3_standin>")
add_dependencies(tal_simbbs kembrix3_standin kembrix2_standin)

add_executable(simbbs simbbs/simbbs_main.cpp)
target_link_libraries(simbbs PRIVATE tal_simbbs)
