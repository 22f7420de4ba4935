// A shared library that is no filter: it has no ordinal table at all.
extern "C" __attribute__((visibility("default"))) int FFilterGetType(void) { return 1; }
