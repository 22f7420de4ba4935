// What the recording filter library (lw_recording_filter.cpp) saw, read by
// the test through its export lw_recording_state. One definition for both
// sides: the test calls the export through a pointer of this very type.
#pragma once

#include <cstdint>

struct RecordingState {
    int calls[13];  // per ordinal
    const void* options[4];  // the options record of each open
    const void* tokenBuffers[4];  // the token buffer of each open
    std::uint8_t settingsBytes[4];  // options->settingsByte seen at each open
    int opens;
    int envSize;  // the size the host offered last
    int lastBin[2];
};
