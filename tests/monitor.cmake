# Tests of the BBS file readers, the utilities' exchange files and the drop
# monitor.
tal_test(hostfiles_test LIBS tal_hostfiles)
tal_test(exchange_test LIBS tal_hostfiles)
tal_test(monitor_rules_test LIBS tal_monitor)
tal_test(monitor_window_test LIBS tal_monitor)
tal_test(monitor_run_test LIBS tal_monitor tal_simbbs)
tal_test(monitor_actions_test LIBS tal_monitor tal_simbbs)
tal_test(monitor_concurrency_test LIBS tal_monitor tal_simbbs)
tal_test(monitor_screen_test LIBS tal_monitor tal_simbbs tal_tmuxkit)
