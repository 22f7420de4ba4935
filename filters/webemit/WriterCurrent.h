// The current fragment as the formula, table and frame writers use it:
// writes made while no reduction is in progress go to a scratch fragment
// that nobody reads, so a writer never has to test for it.
#pragma once

#include "OutputText.h"

namespace webemit {

inline writerframe::OutputText& Current()
{
    if (writerframe::OutputText* cur = writerframe::CurrentFragment()) return *cur;
    static writerframe::OutputText scratch;
    scratch.Clear();
    return scratch;
}

}  // namespace webemit
