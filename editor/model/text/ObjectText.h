// Small text services shared by the inline object kinds of a paragraph
// (links, targets, labels, TeX objects, index entries, form fields and
// notes): the control word of a private code, the braced arguments behind
// an object's command in native text, the user-interface texts the objects
// show, and the key record with which they report names to the document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "TextString.h"

class DocumentContext;
class EditContext;
class Element;
class TextDrawState;
class TextRun;
struct DrawExtent;

namespace objtext {

// "\" and the control word of a private code from the character-name
// table, or the character itself (UTF-8) when the table has none; the
// number of bytes appended.
int AppendControlWord(ByteBuffer& out, char16_t code);
// The control word of a private code without the backslash; empty when the
// table has none.
TextString ControlWordOf(char16_t code);
// The character name of a code (the same table); empty when none.
inline TextString CharacterName(char16_t code) { return ControlWordOf(code); }
// The code of a name in the table; 0 when none.
std::uint16_t CodeOfName(const char* name, int length);

void Append(ByteBuffer& out, const TextString& text);
void Append(ByteBuffer& out, const char* text);

// The next argument group at or after pos: only blanks may stand before its
// "{" (or "[" when brackets are allowed); the group runs to the matching
// closer (with "[" as opener both kinds of bracket count, with "{" only
// braces). Backslash pairs, "%" comments to the end of the line (in URL
// mode a "%" before two hexadecimal digits is text) and the argument of
// "\verb" never end it. On success out holds the text without the
// delimiters, pos lies behind the group and the answer is true; false
// (pos and out unchanged) when no complete group follows.
bool ReadBracedArgument(const char* text, int length, int& pos, TextString& out, bool urlMode, bool allowBracket = false);
// The same over the rest of a scanner's text; the scanner moves behind the
// group on success.
bool ReadBracedArgument(TextRun& scanner, TextString& out, bool urlMode, bool allowBracket = false);
// TeX kept as written whose braces pair up only with its comments passed
// over, with each brace inside one of its comments written as the marks of
// an unpaired brace (\QOB{}, \QCB{}): the writer of the document counts
// every brace that is not marked. A body whose braces all pair up stays.
TextString MarkBracesInComments(const TextString& tex);
// A braced group of the native text whose braces all count, as the
// document's writer counts them (a backslash takes the character after it,
// counted blocks are taken whole, a comment sign hides nothing): the body of
// a TeX field, whose unpaired braces the reader and the editor write marked.
bool ReadMarkedBracedArgument(const char* text, int length, int& pos, TextString& out);

// A user-interface string by id, or the fallback when the resources have
// none (tests and tools run without the resource bundle).
TextString UiText(unsigned id, const char* fallback);

// The text as 16-bit units (each byte, or each UTF-8 sequence, one unit).
std::u16string Widen(const TextString& text);

// The extent of a label text in the drawing state's current font.
void MeasureLabel(TextDrawState& state, const TextString& text, DrawExtent& out);

// The record of a name report to the document (labels, targets): the key,
// the class of name and the former key (none when empty and hasOld clear).
struct NameKeyRecord {
    TextString key;
    std::int32_t nameClass = 0;
    TextString oldKey;
    bool hasOld = false;
};

// Name classes and change kinds of the reports.
inline constexpr std::int32_t kChangeNames = 1;
inline constexpr std::int32_t kChangeFormFields = 3;
inline constexpr std::int32_t kNameNew = 1;
inline constexpr std::int32_t kNameRead = 2;
inline constexpr std::int32_t kNameChanged = 3;
inline constexpr std::int32_t kNameUpdated = 5;
inline constexpr std::int32_t kNameRemoved = 6;

// NotifyContextChange with the context seen as its edit context.
std::int32_t Notify(DocumentContext* context, std::int32_t type, std::int32_t code, void* item, void* extra = nullptr);
EditContext* AsEditContext(DocumentContext* context);

// Reads the text as markup into a new LIST (kind 27) with the argument;
// null when it reads to nothing. tags: the tag properties for the stream.
std::unique_ptr<Element> ParseMarkup(const TextString& text, DocumentContext* context, std::uint16_t argument, TextRun* like);
// The native text of a whole list (nothing for null).
TextString ListText(Element* list, bool mathDollars = false);

}  // namespace objtext
