// Small helpers the node classes share for writing text.
#pragma once

#include <memory>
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
// A number, a power of a number or a fraction: after a number it would
// read as part of that number.
bool LooksNumeric(const EngineExprNode& node);
}  // namespace expr_text

class DocNode;

// Classification tests and builders shared by the readers. The character
// of a document node is the first character of a WORD, the code of a
// SPECCHAR, 0 for anything else or none.
namespace expr_family {
char16_t DocCharCode(const DocNode* node);
char16_t DigitOrPointCode(const DocNode* node);
bool IsPlusMinusChar(char16_t c);
bool EndsTermChar(char16_t c);
bool IsOpeningDelimiterChar(char16_t c);
bool IsClosingDelimiterChar(char16_t c);
bool HasLessEqualBeforeLast(const DocNode& list);
bool IsSpaceNode(const DocNode* node);
bool ChildKindIs(int kind, const DocNode& list, unsigned index);
bool IsNonEmptyDocNode(const DocNode* node);

bool IsNonEmptyExprNode(const EngineExprNode* node);
bool IsRelationNode(const EngineExprNode* node);
bool IsCommaNode(const EngineExprNode* node);
// The unknowns a solve was told to solve for: the braced set that follows
// the equations' last comma ("x+y=3,\\{y\\}"); null when none was chosen.
const EngineExprNode* ChosenUnknownSet(const EngineExprList& list);
bool IsSignOrRelationNode(const EngineExprNode* node);
bool CanTakeIndex(const EngineExprNode* node);
bool IsArithmeticCode(char16_t c);
bool IsVariableLetter(char16_t c);
bool IsSumOrProduct(const EngineExprNode* node);
bool IsCategorizedFunction(const EngineExprNode* node);
// 1 for the plain functions of one argument, 2 for user names, else 0.
int FunctionCategory(int code);
bool IsUnsupportedFunction(int code);
// Whether a plot writes an empty name instead of the text.
bool NeedsEmptyName(const char* text);
// ",q%d%c,q%d%c": the two variables of a transform.
void WriteTransformPair(ByteBuffer& out, int transformCode, int placeholder);
// An arbitrary constant of a reply, numbered: the word of the constant
// letter (after a backslash already written), "_{", n, "} ".
void WriteArbitraryConstant(ByteBuffer& out, unsigned number);

// A scripted character when the document child after the index is a
// SCRIPT, else a character node (of the child's character).
std::unique_ptr<EngineExprNode> NewCharOrScriptNode(const DocNode& list, unsigned index);
// A list holding one fence gives the fence's content; anything else is
// given back as it is.
std::unique_ptr<EngineExprList> UnwrapGroup(std::unique_ptr<EngineExprList> list, bool force);
// The derivative order written as a superscript: primes (their number)
// or a bracketed count (counted set); -1 for any other shape. Spaces are
// removed from the list.
int ReadOrderMark(DocNode& list, bool& counted);
// Spaces removed and words split into one node per character, matrix
// lists entry by entry, formulas opened in place.
void SplitDocumentWords(DocNode& list);
}  // namespace expr_family
