// The symbol commands of the palettes and the characters they insert, with
// the palettes' own data; free of any window code so that the drawing tool
// of the button strips reads the same tables as the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class QImage;
class QSize;

#include "CommandIds.h"

inline constexpr unsigned kSymbolCount = viewcmd::kLastSymbolCommand - viewcmd::kFirstSymbolCommand + 1;

// One symbol palette, in the order of the frame's palette list.
struct PaletteSpec {
    const char* name;  // key of its saved button set
    unsigned id;
    unsigned title;  // string id of its window title
    unsigned first, last;
    int perRow;  // default buttons per row
    int settingKey;  // (936, settingKey): its buttons per row
    unsigned toggle;  // its button's command in the bar 8004
};
inline constexpr int kPaletteCount = 11;
const std::array<PaletteSpec, kPaletteCount>& PaletteTable();

// The palette of collected symbols and its first set, all on one row.
inline constexpr char kCachePaletteName[] = "CacheBar";
inline constexpr unsigned kCachePaletteTitle = 4110;
const std::array<std::uint16_t, 18>& CachePaletteSymbols();

// The character a symbol command inserts; 0 outside 9000-9657. Codes from
// E000 on are the editor's own mathematical characters.
std::uint16_t SymbolCommandToChar(unsigned command);
// What a document keeps for a palette's character. The editor's own codes
// (E000 on) are the palettes' and the computation's, unknown to the
// document: each stands for its standard character, or, where Unicode has
// no one character for the symbol, for its TeX control word. Every other
// code, and an own code the document's character names hold (\jmath), is
// kept as it is.
struct DocumentSymbol {
    std::uint16_t code;  // the character; 0 when the control word stands for it
    const char* word;  // the control word without its backslash, or null
};
DocumentSymbol DocumentFormOfSymbol(std::uint16_t code);
// The palette (index into PaletteTable) whose range holds the command; -1
// for none.
int PaletteOfSymbol(unsigned command);
// The palette of a toggle command 6680-6690; -1 for any other.
int PaletteOfToggle(unsigned toggle);
// How a character looks in standard code (UTF-8): the editor's own
// characters by the standard character or sequence that shows the same
// symbol, every other code by itself.
std::string SymbolDisplayText(std::uint16_t code);
// The picture of a character for a palette button: its standard look
// drawn from the mathematics fonts, centred and shrunk to fit.
QImage DrawSymbolImage(std::uint16_t code, QSize size);
