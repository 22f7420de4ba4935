// The catalogue of tag properties: for every 16-bit property id between
// 5550 and 5764, how its value is stored, parsed and written, whether the
// document has a value of its own for it, its built-in default, the
// property it falls back to, and the lists that give the face, size, weight,
// slant and colours of each kind of text by position.
#pragma once

#include <cstdint>

namespace TagProp {

constexpr int kFirst = 5550;
constexpr int kLast = 5764;

// Document-wide number slots (5550-5739) and factor slots (5740-5755).
constexpr int kFirstNumberSlot = 5550;
constexpr int kLastNumberSlot = 5739;
constexpr int kNumberSlots = kLastNumberSlot - kFirstNumberSlot + 1;  // 190
constexpr int kFirstFactor = 5740;
constexpr int kLastFactor = 5755;
constexpr int kFactorSlots = kLastFactor - kFirstFactor + 1;  // 16

// Ids with a meaning of their own.
constexpr int kDocNumber = 5550;
constexpr int kUprightSlant = 5551;
constexpr int kItalicSlant = 5552;
constexpr int kNormalWeight = 5553;
constexpr int kBoldWeight = 5554;
constexpr int kDocFlags = 5555;
constexpr int kDefaultTagName = 5556;
constexpr int kSettingsTagA = 5557;
constexpr int kSettingsTagB = 5558;
constexpr int kFace = 5559;
constexpr int kSecondFace = 5560;
constexpr int kTextColour = 5582;
constexpr int kBackground = 5631;
constexpr int kSize = 5635;
constexpr int kWeight = 5636;
constexpr int kSlant = 5637;
constexpr int kSecondSize = 5638;
constexpr int kSecondWeight = 5639;
constexpr int kSecondSlant = 5640;
constexpr int kTopMargin = 5652;
constexpr int kBottomMargin = 5653;
constexpr int kSectionLevel = 5675;
constexpr int kHidden = 5735;
constexpr int kLeadinFlags = 5736;
constexpr int kFlags = 5737;
constexpr int kListNumbering = 5738;
constexpr int kListBullets = 5739;
constexpr int kName = 5756;
constexpr int kKind = 5757;
constexpr int kAlias = 5758;
constexpr int kSecondText = 5759;
constexpr int kNextTag = 5760;
constexpr int kDefaultsSection = 5763;
constexpr int kDocText = 5764;

}  // namespace TagProp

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
