// The application's unit table: the units of measure the document writes
// as unit objects, known to the computation by their codes 20500-23207
// and to the engines by their internal names (the document's symbols
// spelled out: "micro", "ohm", "deg", ...; see UnitSymbolsToNames).
#pragma once
#include "EditorServices.h"

class ResIdTable;

constexpr int kFirstUnitCode = 20500;
constexpr int kLastUnitCode = 23207;

// Makes table the unit table (the application keeps it). Null: the table
// is read from the application's resource module on first use.

// The code of a unit's internal name; 0 when the name or the table is
// missing. value receives the unit's category when given.
int LookupUnitCode(const char* name, int length, int* value = nullptr);

// Copies the internal name of a unit code into buffer (cut to capacity - 1
// characters) and answers its length; 0 and an empty buffer when there is
// no table or no such unit.
int LookupUnitName(int code, char* buffer, int capacity, int* value = nullptr);
