# Tests of the dBASE table and index layer.
tal_test(ndx_test LIBS tal_dbase)
tal_test(dbase_test LIBS tal_dbase)
tal_test(dbf_test LIBS tal_dbase)
tal_test(dbase_interop_test LIBS tal_dbase)
tal_test(locks_test LIBS tal_dbase)
