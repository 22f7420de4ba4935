/*
 * Holds the map from colour to name that the open combos share, and moves names between it and the
 * program's store. Acquire creates the table, Load fills it once from the store, the combos edit
 * it, and Publish writes back the names that are not made up. The table lives until its last
 * registered combo unregisters.
 */
#include "ColourTable.h"

#include "TextConvert.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace {

std::unique_ptr<ColourTable> gShared;

std::string ResourceOr(unsigned id, const char* fallback)
{
    TextString text;
    if (LoadResText(text, id) && !text.IsEmpty()) return text.str();
    return fallback;
}

}  // namespace


const std::string& TransparentColourName()
{
    static const std::string name = ResourceOr(4050, "Transparent");
    return name;
}

const std::string& UnnamedColourBase()
{
    static const std::string base = ResourceOr(4051, "Unnamed");
    return base;
}

ColourTable* ColourTable::Shared() { return gShared.get(); }

ColourTable& ColourTable::Acquire()
{
    if (!gShared) gShared = std::make_unique<ColourTable>();
    return *gShared;
}

void ColourTable::Register(const void* combo) { combos_.push_back(combo); }

void ColourTable::Unregister(const void* combo)
{
    const auto found = std::find(combos_.begin(), combos_.end(), combo);
    if (found != combos_.end()) combos_.erase(found);
    // The reset deletes this object, so no member may be touched after it.
    if (combos_.empty() && gShared.get() == this) gShared.reset();  // this is gone now
}

bool ColourTable::Load()
{
    // A table that already has entries is left alone, so edits not yet published are not
    // overwritten.
    if (names_.empty() && Services().colourNames) {
        for (const auto& [value, name] : Services().colourNames->Names()) {
            if (name.empty()) AssignUnnamedName(value);
            else names_[value] = name;
        }
    }
    return !names_.empty();
}

void ColourTable::Publish()
{
    Names named;
    for (const auto& [value, name] : names_)
        if (!IsUnnamedName(name)) named[value] = name;
    if (Services().colourNames) Services().colourNames->Replace(named);
}

std::string ColourTable::NameOf(std::uint32_t value) const
{
    const auto found = names_.find(value);
    return found == names_.end() ? std::string() : found->second;
}

bool ColourTable::ValueOf(const std::string& name, std::uint32_t& value) const
{
    // The map is ordered by colour, so if two entries share a name the lower value wins. On
    // failure value is left unchanged.
    for (const auto& [colour, entry] : names_) {
        if (strcasecmp(entry.c_str(), name.c_str()) == 0) {
            value = colour;
            return true;
        }
    }
    return false;
}

// The counter only goes up while the table lives, so a number is not handed out twice; a new table
// starts at 0 again.
std::string ColourTable::NewUnnamedName() { return UnnamedColourBase() + std::to_string(unnamedCounter_++); }

std::string ColourTable::AssignUnnamedName(std::uint32_t value)
{
    std::string name = NewUnnamedName();
    names_[value] = name;
    return name;
}

// With the base "Unnamed", both "unnamed12" and plain "Unnamed" count as made up, but "Unnamed 1"
// does not, as a space is no digit. An empty text counts too, so Publish drops it.
bool ColourTable::IsUnnamedName(const std::string& text)
{
    if (text.empty()) return true;
    const std::string& base = UnnamedColourBase();
    if (text.size() < base.size() || strncasecmp(text.c_str(), base.c_str(), base.size()) != 0) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(base.size()), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string GetColourNameOf(std::uint32_t value)
{
    // An existing table has the last word: a colour it lacks gives an empty name, even if the
    // store has one.
    if (ColourTable* table = ColourTable::Shared()) return table->NameOf(value);
    if (!Services().colourNames) return {};
    const auto names = Services().colourNames->Names();
    const auto found = names.find(value);
    return found == names.end() ? std::string() : found->second;
}

std::string ColourToText(std::uint32_t value)
{
    // 0x00FF8040 becomes "64r,128g,255b", and 0x80000000 becomes "0r,0g,0b,128a".
    std::string text = std::to_string(value & 0xFF) + "r," + std::to_string(value >> 8 & 0xFF) + "g," + std::to_string(value >> 16 & 0xFF) +
                       "b";
    if (value > 0x00FFFFFFu) text += "," + std::to_string(value >> 24) + "a";
    return text;
}
