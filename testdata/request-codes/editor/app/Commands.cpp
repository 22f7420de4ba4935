// Command ids written in hex in the application's code, once of each kind
// the check reports (the frame's 0xE122 as a case label of a switch over
// command ids); the named ones, a decimal id compared (the check cannot
// tell it from other numbers there) and the comment's 0x19B0 are not
// reported.
#include "ViewCommands.h"

namespace {
constexpr unsigned kSaveAll = 0x196A;
constexpr std::pair<unsigned, int> kHelp[] = {{0x19E8, 652}, {viewcmd::kHelpSearch, 0}};
}  // namespace

bool Enabled(unsigned id)
{
    if (id == 0x19BE || id == viewcmd::kEngineSetup) return true;
    if (id >= 0x1a73 && id <= viewcmd::kLastComputeCommand) return false;
    switch (id) {
    case 0x19E4: return true;
    case viewcmd::kTypesetOptionsSecondSet: return true;
    case 0xE122: return true;
    default: return id == kSaveAll || id == 6526;
    }
}
