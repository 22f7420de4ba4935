// Test library: ordinals 1 and 3, an empty ordinal 2, and a named export.
#include "platform/dynlib/OrdinalTable.h"

extern "C" {

__attribute__((visibility("default"))) int lw_test_one(void) { return 101; }
__attribute__((visibility("default"))) int lw_test_three(void) { return 303; }

static void (*const kProcs[])(void) = {
    reinterpret_cast<void (*)(void)>(&lw_test_one),
    nullptr,
    reinterpret_cast<void (*)(void)>(&lw_test_three),
};
static const LwOrdinalTable kTable = {3, kProcs};

__attribute__((visibility("default"))) const LwOrdinalTable* lw_ordinals(void) { return &kTable; }
}
