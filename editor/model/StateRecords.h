// Small state records of dialogs, the spelling client and the tables of
// virtual operations: the option toggle state of a search dialog, a work
// block, a holder of one request, the spelling lookup state, and the empty
// operations that stand in tables for what a class does not need.
#pragma once

#include <cstdint>
#include <memory>

#include "EngineRequest.h"

// Four 32-bit values; clearing zeroes the first, second and fourth (the
// third is a setting that survives a reset).
struct Triple {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
    std::int32_t fourth = 0;

    void Clear();
};

// The option switches of a search dialog and what changed in them.
class ToggleState {
public:
    // The flag that asks for a fresh start (dropped from the stored flags).
    static constexpr std::uint16_t kRestartFlag = 0x10;
    // The flag that turns the bit-2 switch off.
    static constexpr std::uint16_t kBit2Flag = 0x2;

    // Changed flags 0, the mode switch on for mode 1, the values reset.
    void Start(std::int32_t mode);
    // New flags equal to the current ones: only the changed flags are
    // cleared. Otherwise the restart flag clears the item and the values and
    // is dropped; with tracking the mode switch and the two further values
    // are cleared and the changed flags become new XOR old; the bit-2 flag
    // turns the bit-2 switch off; the new flags become current.
    void Update(std::uint16_t flags);

    Triple values;
    void* item = nullptr;  // not owned
    std::uint16_t currentFlags = 0;
    std::uint16_t changedFlags = 0;
    std::int32_t furtherA = 0;
    std::int32_t furtherB = 0;
    std::uint8_t bit2Switch = 0;
    std::uint8_t tracking = 0;
    std::uint8_t furtherByte = 0;
    std::uint8_t modeSwitch = 0;
};

// The scratch block of a dialog, zeroed before use.
struct DialogWorkBlock {
    static constexpr int kSize = 49;
    std::uint8_t bytes[kSize];

    void Init();
};

// Holds one request until it is dropped.
struct RequestHolder {
    std::unique_ptr<EngineRequest> request;

    // Destroys the request and clears the slot.
    void DropRequest();
};

// The spelling client's lookup state, reset before each binding of the
// lexicon library.
struct LexiconLookup {
    std::uint8_t header[16] = {};
    std::int32_t wordIndex = -1;
    std::int32_t count = 0;

    // Clears the state: word index -1, count 0.
    void Reset();
};

// The empty operation of tables of virtual operations.
void DoNothing();
// The operation that answers true.
bool ReturnTrue();
