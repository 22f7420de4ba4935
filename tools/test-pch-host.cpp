// Hosts the precompiled header the test executables share (see
// lw_add_tests): the header is compiled with this program's flags, which
// are the tests' own.
int main() { return 0; }
