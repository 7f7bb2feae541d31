# The simulated Wildcat installation and its stand-in utilities.
tal_test(simbbs_test LIBS tal_simbbs)
tal_test(kembrix_test LIBS tal_simbbs)
add_dependencies(simbbs_test simbbs)
add_dependencies(kembrix_test simbbs)
