// A cursor over the document's TeX text of a formula: blanks and math
// shifts passed over, words and control words taken, braced groups read
// as text. Both readers of the document's TeX build on it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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
    // The cells of a matrix environment up to its \end: cells separated by
    // '&', rows by "\\", a last empty row dropped; false unless every row
    // has as many cells as the first. readCell reads one cell into a new
    // list; isEmpty tells an empty one.
    template <class List, class ReadCell, class IsEmpty>
    bool EnvironmentRows(std::vector<std::vector<std::unique_ptr<List>>>& rows, ReadCell readCell, IsEmpty isEmpty)
    {
        rows.clear();
        rows.emplace_back();
        for (;;) {
            std::unique_ptr<List> entry = readCell();
            if (!entry) return false;
            rows.back().push_back(std::move(entry));
            if (Take("&")) continue;
            if (Take("\\\\")) {
                rows.emplace_back();
                continue;
            }
            if (!Take("\\end")) return false;
            GroupText();
            break;
        }
        if (rows.size() > 1 && rows.back().size() == 1 && isEmpty(*rows.back()[0])) rows.pop_back();
        for (const auto& row : rows)
            if (row.size() != rows[0].size()) return false;
        return true;
    }

    std::string s_;
    std::size_t i_ = 0;
    int depth_ = 0;
};
