// Writing characters, text runs, accents and delimiters of the document as
// TeX source, with the control words of the character-name table; and
// finding the fragment files (".frg") that the author inserts by name.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "TextString.h"

// What a text run shares with the writer of its characters.
struct TexRunState {
    // Set by the caller: an opening bracket must not be taken for the
    // start of an optional argument.
    std::uint8_t protectBracket = 0;
    // The output ends with a control word and the space after it.
    std::uint8_t afterControlWord = 0;
};

// Private-use codes whose control words the character-name table supplies.
constexpr unsigned kTexCodeEscape = 0xF6D2;  // a character by its code: \U{hex}
constexpr unsigned kTexNumberEscape = 0xF699;  // a character by its number
constexpr unsigned kTexMathInText = 0xF69A;  // a math-only character in text
constexpr unsigned kTexTextDotlessI = 0xF71D;
constexpr unsigned kTexTextDotlessJ = 0xF71E;

// "\", the control word of U+F6D2 and the code as "{%x}".
void AppendCodeAsTeX(ByteBuffer& buffer, unsigned code);
// "\" and the character's control word when the table gives it a font,
// else the code escape.
void AppendCharAsTeX(ByteBuffer& buffer, unsigned code);
// The number escape and "{%d}".
void AppendCharNumberAsTeX(ByteBuffer& buffer, int number);
// One character of a text run; the bytes appended. openBraces is the count
// of groups open at the start; every group open at the end is closed.
int AppendTextAsTeX(ByteBuffer& buffer, unsigned code, bool mathMode, TexRunState& state, int openBraces = 0);
// The accent commands of a character's combining marks, last mark first,
// each opening a group (counted in groups) that the caller closes after the
// base character. With notFlag U+0338 becomes "\not" without a group. The
// bytes appended.
int AppendAccentedAsTeX(ByteBuffer& buffer, const unsigned* marks, int count, bool mathMode, int& groups, bool notFlag);
bool IsAccentOverMark(unsigned code);
// A delimiter of U+E080-U+E096 and a space.
void AppendPrivateSymbolAsTeX(ByteBuffer& buffer, unsigned code);

// The first fragment file name.frg (any case; leading spaces of name
// ignored) in folder, else in its subfolders depth first.
bool FindFragmentFile(const TextString& name, const FileSpec& folder, FileSpec& path);

// Where ListFragmentFiles puts its lines (the list control of a dialog).
class FragmentListSink {
public:
    virtual ~FragmentListSink();
    virtual void AddLine(const TextString& line) = 0;
};
// One line per fragment file (two spaces per depth level, the name without
// its extension); then per subfolder a line of two spaces per level, depth
// + 1 plus signs, the folder name, a space and the folder label (user-
// interface text 4712), followed by that folder's own lines one level deeper.
void ListFragmentFiles(FragmentListSink& list, const FileSpec& folder, int depth);
