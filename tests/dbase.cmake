# Tests of the dBASE table and index layer.
tal_test(ndx_test LIBS tal_dbase)
