// Readable text from the editor's markup: code-page text for the editor's
// own uses, ASCII text for short argument values, and tagged UTF-16 text
// (objects such as notes, links and TeX fields as small XML-like elements)
// for the clipboard. It reads and writes in one go, without a tree, and
// answers how much of the markup it consumed.
#pragma once

#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "TextString.h"

namespace lw::typeset {

class LatexTextConverter {
public:
    enum Kind { kCodePage = 1, kAscii = 2, kTagged = 4 };

    LatexTextConverter();
    explicit LatexTextConverter(unsigned codePage);
    ~LatexTextConverter();

    // One argument (or an optional one in brackets) as code-page text, with
    // objects as plain text; tabs and line breaks become blanks.
    int ConvertArgument(const char* markup, TextString& out, int limit);
    // The whole markup as code-page text without objects.
    int ConvertText(const char* markup, TextString& out, int limit);
    // Tagged UTF-16 (little-endian) text; objects mode 0 tags objects, 1
    // drops them. Answers the characters consumed.
    int ConvertToUnicode(const char* markup, int objectsMode, ByteBuffer& out);
    int ConvertToCodePage(const char* markup, int objectsMode, ByteBuffer& out);

    void SetIndentBodyText(bool indent) { indentBody_ = indent; }

    struct State;

private:
    int Run(const char* markup, int objectsMode, Kind kind, std::u16string& out, bool argument);

    unsigned codePage_;
    bool indentBody_ = true;
};

}  // namespace lw::typeset
