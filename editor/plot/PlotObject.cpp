#include "PlotObject.h"

#include <strings.h>

#include <array>

bool PlotObject::IsPlaneType(int type)
{
    switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 19: case 20: case 21: case 22: case 25:
        return true;
    default:
        return false;
    }
}

bool PlotObject::IsLogAxisSlot(int slot) const
{
    return (slot == 5 && (plotType == 20 || plotType == 21)) || (slot == 4 && plotType == 21);
}

namespace {
// The engine names this system writes; any case is read back.
constexpr std::array<const char*, 4> kEngineNames{"none", "symbolic", "numeric", "viewer"};
}  // namespace

const char* PlotObject::EngineName(int bits)
{
    if (bits & plotengine::kFirst) return kEngineNames[1];
    if (bits & plotengine::kThird) return kEngineNames[3];
    if (bits & plotengine::kSecond) return kEngineNames[2];
    return kEngineNames[0];
}

int PlotObject::EngineFromName(const std::string& name)
{
    if (!strcasecmp(name.c_str(), kEngineNames[1])) return plotengine::kFirst;
    if (!strcasecmp(name.c_str(), kEngineNames[2])) return plotengine::kSecond;
    if (!strcasecmp(name.c_str(), kEngineNames[3])) return plotengine::kThird;
    return plotengine::kNone;
}
