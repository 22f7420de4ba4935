// Test library without an ordinal table.
extern "C" __attribute__((visibility("default"))) int lw_plain_value(void) { return 7; }
