# The configuration record TALLIVOS.CFG.
tal_test(config_test LIBS tal_config)
