// A filter library whose ordinal table has every entry but ordinal 9.
#include "platform/dynlib/OrdinalTable.h"

namespace {

// One function returning 5 fills eleven slots of the table that lw_ordinals hands out; the null in
// the ninth stops a loader that demands all twelve.
int Answer() { return 5; }

void (*const kProcs[12])(void) = {
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), nullptr,
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
};
const LwOrdinalTable kTable = {12, kProcs};

}  // namespace

// C linkage keeps the exported name unmangled. The table is static, so the pointer holds only
// while the library stays loaded.
extern "C" __attribute__((visibility("default"))) const LwOrdinalTable* lw_ordinals(void) { return &kTable; }
