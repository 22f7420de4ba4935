// The reader of the third calculator family's text files: a header line
// that begins with "%%HP:", short backslash codes for special characters,
// matrices written with brackets. Every paragraph becomes mathematics.
#pragma once

#include <memory>
#include <string>

#include "InputShell.h"

namespace lwinput {

class RpnReader : public ParagraphSource {
public:
    static constexpr int kLineBuffer = 29000;
    enum class Section { kUndecided, kMatrix, kOther };

    // True when the file opened and its first line carries the header mark.
    bool Open(const FileSpec& path);
    bool IsOpen() const override { return file_ != nullptr; }
    int FillParagraph(char* out, int capacity, int& code) override;

    // The line with its codes replaced (and, in a matrix, its brackets made
    // cells); carries the count of groups left open to the next line.
    std::string Substitute(const std::string& line);
    void SetSection(Section section) { section_ = section; }

private:
    int CountRows();

    std::unique_ptr<TextFile> file_;
    TextString line_;
    Section section_ = Section::kUndecided;
    bool headWritten_ = false;
    int pendingDepth_ = 0;
    int rows_ = -1;  // lines of the file that do not begin with "%"; -1 until counted
};

// True when the file's first line begins with "%%HP:".
bool HasRpnHeader(TextFile& file);

}  // namespace lwinput
