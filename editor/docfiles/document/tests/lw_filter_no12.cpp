// A library that offers ordinals 1 to 11 of the filter interface but not
// ordinal 12: a host must refuse it.
#include "platform/dynlib/OrdinalTable.h"

namespace {

int Answer() { return 1; }

void (*const kProcs[11])(void) = {
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
    reinterpret_cast<void (*)(void)>(&Answer), reinterpret_cast<void (*)(void)>(&Answer),
};
const LwOrdinalTable kTable = {11, kProcs};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LwOrdinalTable* lw_ordinals(void) { return &kTable; }
