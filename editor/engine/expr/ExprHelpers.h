// Small helpers the node classes share for writing text.
#pragma once

#include <string>

#include "ByteBuffer.h"

class EngineExprList;
class EngineExprNode;
class MathTranslator;

namespace expr_text {
void Put(ByteBuffer& out, const char* text);
void Put(ByteBuffer& out, const std::string& text);
// One character in UTF-8.
void PutUtf8(ByteBuffer& out, char16_t code);
// "v%d": a character the engine must not see as itself.
void PutVName(ByteBuffer& out, char16_t code);
// The list in parentheses unless it is a single item that binds tighter
// than any operator around it.
void WriteGrouped(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect);
// The list's TeX between braces.
void WriteBraced(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator);
// The TeX control word (without backslash) of a character; null when it
// has none.
const char* TeXWordOf(char16_t code);
// The character of a TeX control word; 0 when none.
char16_t CharOfTeXWord(const std::string& word);
bool IsAsciiLetter(char16_t c);
// A number, a power of a number or a fraction: after a number it would
// read as part of that number.
bool LooksNumeric(const EngineExprNode& node);
}  // namespace expr_text
