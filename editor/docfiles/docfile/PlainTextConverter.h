// PlainTextConverter: marked-up LaTeX of a paragraph as a short readable
// text, for outline entries, navigation and other one-line texts.
//
// Control words are dropped (a few that stand for a character give that
// character), groups and math shifts lose their delimiters and keep what
// they hold, comments are skipped, and every run of blanks, tabs and line
// breaks becomes one blank. The result holds at most the limit characters
// (bytes; a UTF-8 sequence is never cut in the middle).
#pragma once

#include "MarkupText.h"
#include "TextString.h"

class PlainTextConverter : public LatexTextConverter {
public:
    // Skips the characters below "!" at the start; an empty remainder
    // leaves out unchanged. A text that begins with "[" converts only the
    // bracketed argument up to its matching "]". Answers whether out was set.
    bool ConvertArgument(const TextString& text, TextString& out, int limit) const;

    // The editing layer's conversion: flags are the limit (0: 200).
    int Convert(const TextString& text, int flags, TextString& out) override;
};
