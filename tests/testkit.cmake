tal_test(testkit_test)
