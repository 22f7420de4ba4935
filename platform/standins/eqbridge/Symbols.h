// The commands and characters of the formula reader with their place in the
// binary equation format: typeface, character code and role.
#pragma once

#include <cstdint>
#include <string_view>

namespace eqbridge {

// Record tags of the format (the low nibble of a record's first byte; the
// high nibble holds its options). Tags 10-14 set the size that follows
// (full, subscript, sub-subscript, symbol, sub-symbol).
enum RecordTag : std::uint8_t {
    kRecordEnd = 0,
    kRecordLine = 1,
    kRecordChar = 2,
    kRecordTemplate = 3,
    kRecordPile = 4,
    kRecordMatrix = 5,
    kRecordEmbellishment = 6,
    kRecordFullSize = 10,
    kRecordLastSize = 14,
};

// Typefaces of the format (the byte written is the value plus 128).
enum Typeface : std::uint8_t {
    kFaceText = 1,
    kFaceFunction = 2,
    kFaceVariable = 3,
    kFaceLowerGreek = 4,
    kFaceUpperGreek = 5,
    kFaceSymbol = 6,
    kFaceVector = 7,
    kFaceNumber = 8,
};

// Template selectors of the format, version 3. The variation byte picks the
// form within a selector (which sides of a fence, which limits).
enum Selector : std::uint8_t {
    kTmplAngle = 0,
    kTmplParen = 1,
    kTmplBrace = 2,
    kTmplBracket = 3,
    kTmplBar = 4,
    kTmplDoubleBar = 5,
    kTmplFloor = 6,
    kTmplCeiling = 7,
    kTmplBracketBracket = 8,  // [ [
    kTmplRBracketRBracket = 9,  // ] ]
    kTmplRBracketBracket = 10,  // ] [
    kTmplBracketParen = 11,  // [ )
    kTmplParenBracket = 12,  // ( ]
    kTmplRoot = 13,  // variation 0 square root, 1 with an index
    kTmplFraction = 14,
    kTmplScript = 15,  // variation 0 superscript, 1 subscript, 2 both
    kTmplUnderbar = 16,
    kTmplOverbar = 17,
    kTmplArrow = 18,  // an arrow over its slot
    kTmplIntegral = 21,  // one, two, three signs: 21, 22, 23; limits beside
    kTmplIntegralBelow = 24,  // one, two, three signs: 24, 25, 26; limits over and under
    kTmplOverbrace = 27,
    kTmplUnderbrace = 28,
    kTmplSum = 29,  // each operator: limits over and under, then beside
    kTmplProduct = 31,
    kTmplCoproduct = 33,
    kTmplUnion = 35,
    kTmplIntersection = 37,
    kTmplLimit = 39,  // a function name with limits over and under
};

// Embellishments of a character.
enum Embellishment : std::uint8_t {
    kEmbDot = 2,
    kEmbDoubleDot = 3,
    kEmbTripleDot = 4,
    kEmbPrime = 5,
    kEmbDoublePrime = 6,
    kEmbTilde = 8,
    kEmbHat = 9,
    kEmbNot = 10,
    kEmbRightArrow = 11,
    kEmbOverbar = 17,
    kEmbTriplePrime = 18,
};

// The format's thin space character: readers take it as a space, not a sign.
inline constexpr std::uint16_t kThinSpace = 0xEF04;

enum class Role : std::uint8_t {
    Ordinary,  // a character
    Relation,  // a character that ends the operand of a big operator
    BigOp,  // a big operator with limits: selector, variation, limits placement
    Function,  // a function name written upright
    Delimiter,  // usable after \left, \right and \big
};

struct Symbol {
    std::string_view name;  // command name without the backslash
    Role role;
    std::uint8_t face;
    std::uint16_t code;
    std::uint8_t selector = 0;  // big operators: the first selector of the operator
    std::uint8_t signs = 0;  // integrals: extra signs (1 double, 2 triple), 3 a contour
    bool limitsBelow = false;  // big operators: limits over and under by default
};

// The command's entry, or nullptr.
const Symbol* FindSymbol(std::string_view name);

}  // namespace eqbridge
