# The configuration record TALLIVOS.CFG (data/config.h). The scramble key is
# the top-level build setting TAL_SCRAMBLE_KEY (24 hex digits).
add_library(tal_config STATIC ${CMAKE_CURRENT_LIST_DIR}/config.cpp)
target_include_directories(tal_config PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tal_config PUBLIC tal_files)
target_compile_definitions(tal_config PRIVATE TAL_SCRAMBLE_KEY="${TAL_SCRAMBLE_KEY}")
