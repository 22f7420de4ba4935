// A cursor over the document's TeX text of a formula: blanks and math
// shifts passed over, words and control words taken, braced groups read
// as text. Both readers of the document's TeX build on it.
#pragma once

#include <cstddef>
#include <string>

class TeXScanner {
public:
    explicit TeXScanner(const std::string& text) : s_(text) {}
    bool AtEnd()
    {
        SkipBlanks();
        return i_ >= s_.size();
    }

protected:
    void SkipBlanks();
    // Whether the text continues with the given text; a control word ends
    // where its letters end ("\right" is not the start of "\rightarrow").
    bool Peek(const char* text);
    bool Take(const char* text);
    // At a backslash: the word (letters) or the one character after it.
    std::string ControlWord() const;
    // At "{": the text up to the matching "}", which is passed.
    std::string GroupText();
    // The two numbers of "{columns,rows}"; false when they are not a
    // shape the readers accept.
    bool MatrixShape(int& columns, int& rows);

    std::string s_;
    std::size_t i_ = 0;
    int depth_ = 0;
};
