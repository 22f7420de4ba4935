#pragma once

// The folders and files a test reads (the source tree's test data, the
// built programs' folder, a library under test): each test program's own
// table, looked up by name when the test runs. The test files name them
// through macros (LW_TESTDATA_DIR, LW_RUNTIME_DIR, ...) that expand to the
// same text in every clone of the repository, so their compiled objects are
// the same too and ccache shares them between clones; only the small table
// holds absolute paths.
namespace lw_test_paths {
// The path registered under name; a name the program has no entry for ends
// the test program with a message (a fault in its build description).
const char* Path(const char* name);
}  // namespace lw_test_paths
