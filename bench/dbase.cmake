# The NDX index at a million keys, beside std::multimap.
tal_bench(ndx_bench LIBS tal_dbase)
