// The colours every open colour combo shares: an ordered map from colour
// value to name, filled from the program's colour-name table and written
// back to it. Colours without a name get made-up ones ("Unnamed0",
// "Unnamed1", ...) that are shown but never stored.
//
// Colour values: a COLORREF in the low three bytes and a fourth byte on
// top; 0x80000000 is transparent, other values with a top byte are special
// colours.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorServices.h"

inline constexpr std::uint32_t kTransparentColour = 0x80000000u;

// Where the program keeps its colour names (Services().colourNames; null
// leaves the table to itself).
class ColourNameStore {
public:
    virtual ~ColourNameStore() = default;
    virtual std::map<std::uint32_t, std::string> Names() = 0;
    // Replaces the stored names and saves them.
    virtual void Replace(const std::map<std::uint32_t, std::string>& names) = 0;
};
inline ColourNameStore* GetColourNameStore() { return Services().colourNames; }

// The transparent name (string 4050) and the base of made-up names (string
// 4051), loaded once.
const std::string& TransparentColourName();
const std::string& UnnamedColourBase();

class ColourTable {
public:
    using Names = std::map<std::uint32_t, std::string>;

    // The shared table of the open combos; null while none is open.
    static ColourTable* Shared();
    // Creates the shared table when there is none.
    static ColourTable& Acquire();
    // Registration of the open combos: the table goes with the last one.
    void Register(const void* combo);
    void Unregister(const void* combo);

    // Fills the map from the program's names when it is empty; colours
    // without a name get made-up ones. True when the map is not empty.
    bool Load();
    // The colours with names of their own replace the program's names.
    void Publish();
    std::string NameOf(std::uint32_t value) const;
    // The colour of a name (ignoring case); false when none has it.
    bool ValueOf(const std::string& name, std::uint32_t& value) const;
    std::string NewUnnamedName();
    std::string AssignUnnamedName(std::uint32_t value);
    static bool IsUnnamedName(const std::string& text);
    static bool IsSpecial(std::uint32_t value) { return value >= 0x01000000u && value != kTransparentColour; }

    const Names& Entries() const { return names_; }
    Names& MutableEntries() { return names_; }
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    const std::vector<const void*>& Combos() const { return combos_; }

private:
    std::vector<const void*> combos_;
    bool modified_ = false;
    Names names_;
    int unnamedCounter_ = 0;
};

// The name of a colour: the shared table's when it exists, else the
// program's.
std::string GetColourNameOf(std::uint32_t value);
// "%dr,%dg,%db", with ",%da" when the value has a top byte.
std::string ColourToText(std::uint32_t value);
