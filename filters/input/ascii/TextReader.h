// The plain-text reader: lines through the character map, gathered into
// paragraphs that end at an empty line or at a line indented more deeply
// than the one before it.
#pragma once

#include <memory>
#include <vector>

#include "CharMap.h"
#include "InputShell.h"

namespace lwinput {

class TextReader : public ParagraphSource {
public:
    static constexpr int kLineBuffer = 29000;

    // True when the file opened; the map comes from settings.
    bool Open(const FileSpec& path, const FileSpec& settings);
    bool IsOpen() const override { return file_ != nullptr; }
    int FillParagraph(char* out, int capacity, int& code) override;

private:
    std::unique_ptr<TextFile> file_;
    CharMap map_;
    TextString line_;
    std::vector<char> translated_;
};

}  // namespace lwinput
