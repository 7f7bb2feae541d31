# Tests of the file, directory and system layer.
tal_test(files_test LIBS tal_files)
tal_test(system_test LIBS tal_files)
tal_test(strings_test LIBS tal_files)
