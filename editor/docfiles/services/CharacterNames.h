// Character names: the TeX control word (without its backslash) of a
// character and the font it is drawn in, from the application's character-
// name table (id table 13000 of the user-interface resources: id = the
// UTF-16 code, text = the name, value = the font number). Every function
// answers "nothing" while no table is installed.
#pragma once

#include <cstdint>

#include "TextString.h"

class ResIdTable;

// Loads table 13000 from the application's resource module and installs
// it (owned here); false, and no table, when it cannot be read.
bool LoadCharacterNameTable();
// Installs a table (not owned; null: no table). A loaded table is freed.
void InstallCharacterNameTable(ResIdTable* table);
ResIdTable* CharacterNameTable();

// The name of a character; empty when unknown.
void CharToName(unsigned code, TextString& out);
// Copies the name into buffer (size bytes with the zero) and answers the
// font number; 0 (and an empty buffer) when unknown.
int CharToControlWord(unsigned code, char* buffer, int size);
// The code of a name (0 when unknown, font then unchanged) and its font
// number; a code in U+2000-U+2FFF without a font number gets font 13.
unsigned NameToChar(const char* name, int length, int& font);
unsigned NameToCharV(const char* name, int length);
// The font number of a code, falling back to 13 in the symbol and East
// Asian ranges, and the character kind of that font. Answers the font.
int CharToEntry(unsigned code, int& kind, int& font);
// The character kind of a font number: 1-6 themselves, 13 gives 8, others 0.
int FontKind(int font);
