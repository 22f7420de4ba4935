/*
 * Translates between UTF-16 codes, TeX names and font numbers by way of one installed id table.
 * Lookups go through the pointer in Current(), while Owned() holds a table only when it was loaded
 * here, so the two must change together. Load or install a table first; until then lookups answer
 * 0 or an empty name.
 */
#include "CharacterNames.h"

#include <cstring>
#include <memory>

#include "AppResources.h"
#include "ResIdTable.h"

namespace {

constexpr unsigned kNameTableId = 13000;
constexpr int kSymbolFont = 13;

// Members are destroyed in reverse order, so the table goes before the source it was built on.
struct Loaded {
    std::unique_ptr<ResIdSource> source;
    std::unique_ptr<ResIdTable> table;
};

Loaded& Owned()
{
    static Loaded loaded;
    return loaded;
}

ResIdTable*& Current()
{
    static ResIdTable* table = nullptr;
    return table;
}

bool InRange(unsigned code, unsigned first, unsigned last) { return code >= first && code <= last; }

bool InEastAsianRanges(unsigned code)
{
    // U+D800 to U+DFFF are the surrogates, so either half of a UTF-16 pair counts as East Asian.
    return InRange(code, 0x3000, 0x33FF) || InRange(code, 0x4E00, 0x9FFF) || InRange(code, 0xAC00, 0xD7A3) ||
           InRange(code, 0xD800, 0xDFFF) || InRange(code, 0xF900, 0xFAFF) || InRange(code, 0xFE30, 0xFE6F) || InRange(code, 0xFF00, 0xFFEF);
}

}  // namespace

bool LoadCharacterNameTable()
{
    // Both objects are built in locals first: a failed load returns without touching the table
    // installed earlier. On success the pointer moves to the new table before the old one is
    // freed.
    auto source = std::make_unique<ResIdSource>(kNameTableId, GetAppResourceHandle(), lwp::kResTypeIdTable);
    auto table = std::make_unique<ResIdTable>(*source);
    if (!table->IsLoaded()) return false;
    Current() = table.get();
    Owned().table = std::move(table);
    Owned().source = std::move(source);
    return true;
}

void InstallCharacterNameTable(ResIdTable* table)
{
    Current() = table;
    Owned().table.reset();
    Owned().source.reset();
}

ResIdTable* CharacterNameTable() { return Current(); }

int FontKind(int font)
{
    if (font >= 1 && font <= 6) return font;
    return font == kSymbolFont ? 8 : 0;
}

void CharToName(unsigned code, TextString& out)
{
    out.Empty();
    if (ResIdTable* table = Current(); table && code <= 0xFFFF) table->GetText(code, out);
}

int CharToControlWord(unsigned code, char* buffer, int size)
{
    if (buffer && size > 0) buffer[0] = '\0';
    ResIdTable* table = Current();
    if (table == nullptr || code > 0xFFFF) return 0;
    TextString name;
    int value = 0;
    if (!table->GetText(code, name, &value)) return 0;
    if (buffer && size > 0) {
        // One byte is kept for the zero: "omega" in a buffer of 4 bytes becomes "ome", and the
        // font number is still answered.
        const int n = std::min(name.GetLength(), size - 1);
        std::memcpy(buffer, name.c_str(), static_cast<std::size_t>(n));
        buffer[n] = '\0';
    }
    return value;
}

unsigned NameToChar(const char* name, int length, int& font)
{
    ResIdTable* table = Current();
    if (table == nullptr || name == nullptr || length <= 0) return 0;
    int value = 0;
    const unsigned code = table->FindName(name, length, &value);
    if (code == 0) return 0;
    font = value == 0 && InRange(code, 0x2000, 0x2FFF) ? kSymbolFont : value;
    return code;
}

unsigned NameToCharV(const char* name, int length)
{
    int font = 0;
    return NameToChar(name, length, font);
}

int CharToEntry(unsigned code, int& kind, int& font)
{
    font = 0;
    if (ResIdTable* table = Current(); table && code <= 0xFFFF) font = table->GetValue(code);
    // Codes without a name count too: U+2A00 gets font 13 and so kind 8. Without a table the font
    // stays 0.
    if (font == 0 && Current() && (InRange(code, 0x2000, 0x2FFF) || InEastAsianRanges(code))) font = kSymbolFont;
    kind = FontKind(font);
    return font;
}
