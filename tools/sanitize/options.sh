# The sanitizer options of the test runs, read by run.sh and quick.sh: the
# test executables carry the same through lw_add_tests; tests that start our
# programs through a script (the export checks, the golden outputs) get them
# from here. Without the suppressions the leaks the system libraries keep
# and the memory errors they make inside themselves would fail them.
# Expects the current folder to be the source tree.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0:suppressions=$PWD/tools/sanitize/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitize/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
