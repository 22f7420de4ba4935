// The editor's private fence delimiter codes as the fence and membership
// nodes keep them, and their TeX.
#pragma once

#include "ByteBuffer.h"

namespace engine_delim {
constexpr char16_t kParen = 0xE080;
constexpr char16_t kBracket = 0xE081;
constexpr char16_t kBrace = 0xE082;
constexpr char16_t kAngle = 0xE083;
constexpr char16_t kFloor = 0xE084;
constexpr char16_t kCeiling = 0xE085;
constexpr char16_t kBar = 0xE086;
constexpr char16_t kDoubleBar = 0xE087;
constexpr char16_t kNone = 0xE08B;
constexpr char16_t kCloseCeiling = 0xE091;
constexpr char16_t kCloseFloor = 0xE092;
constexpr char16_t kCloseAngle = 0xE093;
constexpr char16_t kCloseBrace = 0xE094;
constexpr char16_t kCloseBracket = 0xE095;
constexpr char16_t kCloseParen = 0xE096;

// A delimiter given as an ASCII bracket, a Unicode floor/ceiling/angle
// sign or a private code, as its private code; 0 stays 0.
char16_t Normalise(char16_t code, bool closing);
bool IsBar(char16_t code);
// "\left" or "\right", the delimiter's TeX and a space.
void PutSized(ByteBuffer& out, bool opening, char16_t code);
}  // namespace engine_delim
