/*
 * Resets and updates small dialog and lookup records; the toggle update compares incoming flags
 * with the stored ones, so it stores the new flags last.
 */
#include "StateRecords.h"

#include <cstring>

void Triple::Clear()
{
    first = 0;
    second = 0;
    fourth = 0;
}

void ToggleState::Start(std::int32_t mode)
{
    changedFlags = 0;
    modeSwitch = mode == 1 ? 1 : 0;
    values.Clear();
}

void ToggleState::Update(std::uint16_t flags)
{
    if (flags == currentFlags) {
        changedFlags = 0;
        return;
    }
    if (flags & kRestartFlag) {
        item = nullptr;
        values.Clear();
        flags = static_cast<std::uint16_t>(flags & ~kRestartFlag);
    }
    if (tracking) {
        modeSwitch = 0;
        furtherA = 0;
        furtherB = 0;
        // Runs after the restart bit was dropped: stored 0x3 and incoming 0x11 compare as 0x1, so
        // the changed flags become 0x2.
        changedFlags = static_cast<std::uint16_t>(flags ^ currentFlags);
    }
    if (bit2Switch && (flags & kBit2Flag)) bit2Switch = 0;
    currentFlags = flags;
}

void DialogWorkBlock::Init() { std::memset(bytes, 0, sizeof bytes); }

void RequestHolder::DropRequest() { request.reset(); }

void LexiconLookup::Reset()
{
    std::memset(header, 0, sizeof header);
    wordIndex = -1;
    count = 0;
}

void DoNothing() {}

bool ReturnTrue() { return true; }
