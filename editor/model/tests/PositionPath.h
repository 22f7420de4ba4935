// A position written as its indexes from the top level down ("1.2.0"), so
// that tests can compare positions in one string.
#pragma once

#include <string>

#include "AttrChain.h"

inline std::string PositionPath(const AttrChain* position)
{
    std::string out;
    for (const AttrChain* level = position; level; level = level->Next()) {
        if (!out.empty()) out += '.';
        out += std::to_string(level->Index());
    }
    return out;
}
