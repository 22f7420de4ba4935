// The home of the command ids: its numbers are not reported.
#pragma once

namespace viewcmd {
constexpr unsigned kSaveAll = 0x196A;
}
