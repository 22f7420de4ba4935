/*
 * Implements the hit and replacement counters of a find-and-replace walk; clearing a mark or
 * resetting the value leaves both running totals as they were.
 */
#include "SearchCounters.h"

SearchCounters::~SearchCounters() = default;
FindState::~FindState() = default;

void SearchCounters::Mark(bool flag)
{
    if (flag) {
        state = kStateFound;
        ++markCount;
    } else {
        state = 0;
    }
}

std::int32_t SearchCounters::Step(std::int32_t kind)
{
    switch (kind) {
    case 1: value = 0; return 0;
    case 4: further = 0; [[fallthrough]];
    case 3: state = kStateReplaced; return ++stepCount;
    default: return kind - 4;
    }
}
