// The reader of the first calculator family's exported text: a matrix, a
// function table (definitions, then a table of values) or other text.
// Each line is a paragraph; a matrix or value table is one "\MATRIX".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CharMap.h"
#include "InputShell.h"

namespace lwinput {

class FxReader : public ParagraphSource {
public:
    static constexpr int kLineBuffer = 58000;
    enum Section { kMatrix = 0, kFunctionTable = 1, kOther = 2, kUndecided = 3 };

    bool Open(const FileSpec& path, const FileSpec& settings);
    bool IsOpen() const override { return file_ != nullptr; }
    int FillParagraph(char* out, int capacity, int& code) override;

    // The line translated and shaped for the section (deciding it on the
    // first line with text); empty for a line that yields nothing.
    std::string ShapeLine(const std::string& line);
    Section section() const { return section_; }

private:
    bool ReadLine(std::string& line);
    int TableRowCount();

    std::unique_ptr<TextFile> file_;
    CharMap map_{true};
    TextString read_;
    std::vector<char> translated_;
    Section section_ = kUndecided;
};

}  // namespace lwinput
