#include "ColourNames.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "IniDbase.h"
#include "IniKey.h"

namespace {
constexpr int kSection = 951, kKey = 952;
constexpr int kUserHive = 2;

// Every stored value with an instance number, in the order of the settings.
void ForEachStored(IniDbase& settings, const std::function<void(const IniKey&, const TextString&)>& visit)
{
    std::unique_ptr<InstanceSet> set = settings.CollectInstances(IniKey(kSection, 0), IniKey(kSection, kKey));
    if (!set)
        return;
    do {
        IniKey key;
        settings.InstanceKey(*set, key);
        TextString text;
        if (key.Instance(IniKey::kKey) > 0 && settings.ReadInstance(*set, text))
            visit(key, text);
    } while (settings.NextInstance(*set) == IniDbase::kInstanceFound);
    settings.FreeInstances(set);
}

bool Parse(const TextString& text, std::string& name, std::uint32_t& colour)
{
    return ParseColourEntry(std::string(text.c_str(), static_cast<std::size_t>(text.GetLength())), name, colour);
}
}  // namespace

ColourNameTable& GetColourNameTable()
{
    static ColourNameTable table;
    return table;
}

bool ParseColourEntry(const std::string& text, std::string& name, std::uint32_t& colour)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    name = text.substr(0, comma);
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0, number = 0;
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
    colour = (red & 0xFF) + (green & 0xFF) * 256 + (blue & 0xFF) * 65536;
    if (alpha != 0)
        colour |= (alpha & 0xFF) << 24;
    return true;
}

std::string FormatColour(std::uint32_t colour)
{
    char text[48];
    const unsigned alpha = colour >> 24;
    if (alpha != 0)
        std::snprintf(text, sizeof text, "%ur,%ug,%ub,%ua", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                      alpha);
    else
        std::snprintf(text, sizeof text, "%ur,%ug,%ub", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

std::string FormatColourEntry(const std::string& name, std::uint32_t colour) { return name + "," + FormatColour(colour); }

std::string ColourName(std::uint32_t colour)
{
    const ColourNameTable& table = GetColourNameTable();
    const auto found = table.find(colour);
    return found == table.end() ? std::string() : found->second;
}

void LoadColourNames(IniDbase& settings)
{
    ColourNameTable& table = GetColourNameTable();
    if (!table.empty())
        return;
    ForEachStored(settings, [&table](const IniKey&, const TextString& text) {
        std::string name;
        std::uint32_t colour = 0;
        if (Parse(text, name, colour))
            table[colour] = name;
    });
}

void SaveColourNames(IniDbase& settings)
{
    const ColourNameTable& table = GetColourNameTable();
    if (table.empty())
        return;
    ColourNameTable added = table;
    std::vector<std::uint32_t> stored;
    ForEachStored(settings, [&](const IniKey&, const TextString& text) {
        std::string name;
        std::uint32_t colour = 0;
        if (Parse(text, name, colour) && added.erase(colour) != 0)
            stored.push_back(colour);
    });
    int next = 1;
    const auto write = [&](std::uint32_t colour, const std::string& name) {
        IniKey key(kSection, kKey);
        key.SetPart(IniKey::kKey, nullptr, next++);
        settings.WriteKey(key, TextString(FormatColourEntry(name, colour).c_str()), kUserHive);
    };
    for (std::uint32_t colour : stored)
        write(colour, table.at(colour));
    for (const auto& [colour, name] : added)
        write(colour, name);
    // What lies past the written ones was removed from the table.
    std::vector<IniKey> gone;
    ForEachStored(settings, [&](const IniKey& key, const TextString&) {
        if (key.Instance(IniKey::kKey) >= next)
            gone.push_back(key);
    });
    for (const IniKey& key : gone)
        settings.DeleteKey(key);
}
