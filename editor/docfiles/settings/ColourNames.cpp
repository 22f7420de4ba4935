/*
 * Keeps names for colours in one program-wide map and carries them to and from numbered settings
 * values. LoadColourNames fills the map once, from the stored values or else from the starter
 * list, and SaveColourNames writes it back with instances numbered from 1 without gaps. Both walk
 * the stored values through ForEachStoredColour and share the entry text that ParseColourEntry
 * reads and FormatColourEntry writes.
 */
#include "ColourNames.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "IniDbase.h"
#include "IniKey.h"
#include "RegistryStore.h"
#include "ResIdTable.h"

namespace {
constexpr int kSection = 951, kKey = 952;
// The RCDATA list of the names a user starts with (ids from 1).
constexpr unsigned kStarterNames = 10055;
}  // namespace

// The map is created at the first call and shared by load, save and lookup; changes made through
// the reference are what SaveColourNames writes.
ColourNameTable& GetColourNameTable()
{
    static ColourNameTable table;
    return table;
}

bool ParseColourEntry(const std::string& text, std::string& name, std::uint32_t& colour)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    name = text.substr(0, comma);
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0, number = 0;
    // Digits gather in number until a letter r, g, b or a takes them; other characters, commas
    // included, are skipped. "orange,255r,128g,0b" gives 255 + 128 * 256 = 33023, and a part
    // without its letter stays 0.
    for (std::size_t i = comma + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
            continue;
        }
        std::uint32_t* target = c == 'r' ? &red : c == 'g' ? &green : c == 'b' ? &blue : c == 'a' ? &alpha : nullptr;
        if (target != nullptr) {
            *target = number;
            number = 0;
        }
    }
    // Only the low byte of each part counts, so 256r is the same as 0r.
    colour = (red & 0xFF) + (green & 0xFF) * 256 + (blue & 0xFF) * 65536;
    if (alpha != 0) colour |= (alpha & 0xFF) << 24;
    return true;
}

std::string FormatColour(std::uint32_t colour)
{
    char text[48];
    const unsigned alpha = colour >> 24;
    // Alpha 0 is left out, and reading the text back gives 0 again, so both forms keep the colour.
    if (alpha != 0) std::snprintf(text, sizeof text, "%ur,%ug,%ub,%ua", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, alpha);
    else std::snprintf(text, sizeof text, "%ur,%ug,%ub", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

std::string FormatColourEntry(const std::string& name, std::uint32_t colour) { return name + "," + FormatColour(colour); }

std::string ColourName(std::uint32_t colour)
{
    const ColourNameTable& table = GetColourNameTable();
    const auto found = table.find(colour);
    return found == table.end() ? std::string() : found->second;
}

namespace {

// Calls take(instance, name, colour) for every stored value with an
// instance number whose text parses, in instance order.
template <typename Take> void ForEachStoredColour(IniDbase& settings, Take take)
{
    std::unique_ptr<InstanceSet> set = settings.CollectInstances(IniKey(kSection, 0), IniKey(kSection, kKey));
    if (!set) return;
    do {
        IniKey key;
        settings.InstanceKey(*set, key);
        TextString text;
        std::string name;
        std::uint32_t colour = 0;
        const int instance = key.Instance(IniKey::kKey);
        if (instance > 0 && settings.ReadInstance(*set, text) &&
            ParseColourEntry(std::string(text.c_str(), static_cast<std::size_t>(text.GetLength())), name, colour))
            take(instance, name, colour);
    } while (settings.NextInstance(*set) == IniDbase::kInstanceFound);
    settings.FreeInstances(set);
}

IniKey ColourKey(int instance)
{
    IniKey key(kSection, kKey);
    key.SetPart(IniKey::kKey, nullptr, instance);
    return key;
}

}  // namespace

void LoadColourNames(IniDbase& settings)
{
    ColourNameTable& table = GetColourNameTable();
    // A filled map is left alone, so names changed while the program runs are not overwritten by a
    // second call.
    if (!table.empty()) return;
    bool anyStored = false;
    ForEachStoredColour(settings, [&](int, const std::string& name, std::uint32_t colour) {
        table[colour] = name;
        anyStored = true;
    });
    if (anyStored) return;
    // Nothing named yet: the program's own names, so that the colours a
    // plot or a style names by word show under that name.
    for (unsigned id = 1;; ++id) {
        TextString text;
        std::string name;
        std::uint32_t colour = 0;
        // The list carries no count: the first id that cannot be loaded ends it, so its ids must
        // run without gaps.
        if (!LoadRcDataText(kStarterNames, id, text)) break;
        if (ParseColourEntry(text.str(), name, colour) && !name.empty()) table[colour] = name;
    }
}

void SaveColourNames(IniDbase& settings)
{
    const ColourNameTable& table = GetColourNameTable();
    if (table.empty()) return;
    ColourNameTable added = table;
    std::vector<std::uint32_t> stored;
    ForEachStoredColour(settings, [&](int, const std::string&, std::uint32_t colour) {
        // erase answers 0 for a colour met a second time or no longer in the table, so stored
        // holds each surviving colour once, in instance order.
        if (added.erase(colour) != 0) stored.push_back(colour);
    });
    // Numbers are given out afresh. With red, blue and green stored as 1 to 3 and blue gone from
    // the table, red is written as 1, green as 2, and 3 is deleted below.
    int next = 1;
    auto write = [&](std::uint32_t colour, const std::string& name) {
        const std::string text = FormatColourEntry(name, colour);
        settings.WriteKey(ColourKey(next++), TextString(text.c_str()), RegistryStore::kHiveUser);
    };
    for (std::uint32_t colour : stored)
        if (const auto found = table.find(colour); found != table.end()) write(colour, found->second);
    for (const auto& [colour, name] : added) write(colour, name);
    // Every value at or above the next number goes, whether it parsed or not.
    std::vector<int> beyond;
    if (std::unique_ptr<InstanceSet> set = settings.CollectInstances(IniKey(kSection, 0), IniKey(kSection, kKey))) {
        do {
            IniKey key;
            settings.InstanceKey(*set, key);
            if (key.Instance(IniKey::kKey) >= next) beyond.push_back(key.Instance(IniKey::kKey));
        } while (settings.NextInstance(*set) == IniDbase::kInstanceFound);
        settings.FreeInstances(set);
    }
    for (int instance : beyond) settings.DeleteKey(ColourKey(instance));
}
