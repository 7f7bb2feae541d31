# A handled drop against drop tables of 0 and 1,000,000 callers
# (docs/performance-monitor.md).
tal_bench(monitor_bench LIBS tal_monitor tal_simbbs tal_dbase tal_config tal_files)
if(TARGET monitor_bench)
  target_compile_definitions(monitor_bench PRIVATE TAL_MONITOR_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(monitor_bench TALLIVOS)
endif()
