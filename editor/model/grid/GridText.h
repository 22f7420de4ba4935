// Small helpers that the grid pieces share for their native text and their
// measuring: control words of the private codes, fields of bracket and brace
// groups, and font metrics of the current font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteBuffer;
class TextDrawState;

namespace gridtext {

// "\" and the control word of a private code (its character without one).
void AppendCode(ByteBuffer& out, char16_t code);
void Append(ByteBuffer& out, const std::string& text);
// The index of the closer that matches the opener at text[open] (braces
// nest inside; "\{" and "\}" do not count); -1 when the text ends first.
int FindClose(const char* text, int length, int open, char opener, char closer);
// The fields of a comma-separated list; commas inside braces do not split.
std::vector<std::string> SplitFields(const char* text, int length);
// Each byte (or UTF-8 sequence) as one 16-bit unit.
std::u16string Widen(const std::string& text);
// A font metric of the current font; 0 without a facade.
std::int32_t FontMetric(TextDrawState* state, int id);
// Reads a decimal number at pos (blanks skipped before it); -1 when no digit.
int ReadNumber(const char* text, int length, int& pos);
// The blanks (bytes below "!") at the two edges of a group's inner text,
// which a mathematics reading passes over; a group of blanks only gives
// them all to lead. A blank that ends a control symbol ("\ ") stays with it.
void EdgeBlanks(const char* text, int length, std::string& lead, std::string& trail);

}  // namespace gridtext
