# Tests of the bulletin generator and the display-file viewer.
add_library(tal_bulletin_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/bulletin_fixture.cpp)
target_include_directories(tal_bulletin_fixture PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_bulletin_fixture PUBLIC tal_config tal_dbase)

tal_test(bulletin_golden_test LIBS tal_bulletin tal_bulletin_fixture)
tal_test(viewer_display_codes_test LIBS tal_viewer)
tal_test(viewer_teletype_test LIBS tal_viewer)
tal_test(viewer_program_test LIBS tal_tmuxkit)
tal_test(bulletin_program_test LIBS tal_bulletin_fixture tal_files)
tal_test(bulletin_page_frame_test LIBS tal_bulletin)
tal_test(bulletin_walk_test LIBS tal_bulletin tal_bulletin_fixture)
tal_test(bulletin_faults_test LIBS tal_bulletin tal_bulletin_fixture)

# From the monitor to the bulletin, with the installed programs.
tal_test(end_to_end_test LIBS tal_demo_board tal_simbbs tal_files)
