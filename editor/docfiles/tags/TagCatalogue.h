// The catalogue of tag properties: for every 16-bit property id between
// 5550 and 5764, how its value is stored, parsed and written, whether the
// document has a value of its own for it, its built-in default, the
// property it falls back to, and the lists that give the face, size, weight,
// slant and colours of each kind of text by position.
#pragma once

#include <cstdint>

#include "TagPropertyIds.h"

// Value forms.
enum PropertyFormKind : int {
    kFormPoolText = 0,
    kFormColour = 1,
    kFormNumber = 2,
    kFormFactor = 4,
    kFormWords = 5,
    kFormPlainText = 6,
};

int PropertyForm(int property);
// The property an explicitly unset value falls back to; the property itself
// when it has none.
int FallbackProperty(int property);
bool IsCumulativeProperty(int property);
bool AcceptsUnsetValue(int property);
bool MayBeUnset(int property);
bool IsSkippedOnWrite(int property);
// With conditional: 5580, 5581 and 5758-5760 count too.
bool IsPoolTextProperty(int property, bool conditional);
bool HasDocumentValue(int property);
// A 32-bit document-wide slot (5550-5739), a factor slot (5740-5755).
bool HasNumberSlot(int property);
bool HasFactorSlot(int property);

// ---- Positions by object kind --------------------------------------------

constexpr int kPositionCount = 22;
constexpr int kObjectKinds = 15;

// The 22 property ids of an object kind (0-14); all zero for any other.
const std::uint16_t* GetPropertyIdList(int kind);
// 1 text (positions 0 and 9), 3 factor (14-17), 2 number (the others).
int PositionValueType(int position);
// 2 gives object kind 13, 3 gives 14, others 0.
int PositionListForType(int type);
// MayBeUnset of the id at (kind, position).
bool PositionOfProperty(int kind, int position);
