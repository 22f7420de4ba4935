// The names the user gave to colours, kept in the settings (section 951,
// key 952, instances 1, 2, ...; each "name,%dr,%dg,%db" with ",%da" when
// the colour has an alpha byte) and, while the program runs, in one table
// from colour to name. A colour is red + green * 256 + blue * 65536, the
// alpha in the top byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class IniDbase;

using ColourNameTable = std::map<std::uint32_t, std::string>;

// The program's table; empty until LoadColourNames fills it.
ColourNameTable& GetColourNameTable();
// Fills the table from the settings when it is empty; a later value with
// the same colour replaces the earlier name.
void LoadColourNames(IniDbase& settings);
// False when the text has no comma.
bool ParseColourEntry(const std::string& text, std::string& name, std::uint32_t& colour);
std::string FormatColour(std::uint32_t colour);
std::string FormatColourEntry(const std::string& name, std::uint32_t colour);
// The name of a colour; empty when it has none.
std::string ColourName(std::uint32_t colour);
// Writes the table back: the colours stored already keep their places,
// names added since are appended in ascending colour, and stored colours
// the table no longer holds disappear. Nothing while the table is empty.
void SaveColourNames(IniDbase& settings);
