/*
 * Gathers the lines of a text file into paragraphs: each line is measured for indent, translated
 * through the character map and appended behind a header.
 */
#include "TextReader.h"

namespace lwinput {

bool TextReader::Open(const FileSpec& path, const FileSpec& settings)
{
    file_ = OpenExisting(path, 4000);
    if (!file_) return false;
    translated_.assign(kLineBuffer, 0);
    map_.Load(settings);
    return true;
}

int TextReader::FillParagraph(char* out, int capacity, int& code)
{
    int count = 0;
    int previous = kFreshIndent;
    while (count < kLineBuffer) {
        // Noted before reading, so that a deeper-indented line can be put back and read again as
        // the start of the next paragraph.
        const std::int32_t position = file_->Tell();
        if (!ReadLimitedLine(*file_, line_, kLineBuffer - 1)) {
            code = kTokenEnd;
            break;
        }
        const int indent = LineIndent(line_.c_str(), line_.GetLength());
        if (indent > 1 && indent > previous && count != 0) {
            // An empty line is consumed; an indented one begins the next paragraph.
            if (indent != kBlankIndent) file_->Seek(position);
            break;
        }
        const int n = map_.Translate(line_.c_str(), line_.GetLength(), translated_.data(), kLineBuffer);
        if (n > 0) {
            // The header waits for the first translated text, so leading empty lines produce
            // nothing.
            if (count == 0) AppendBounded(out, count, capacity, kParagraphHeader, kHeaderLength);
            if (!AppendBounded(out, count, capacity, translated_.data(), n)) break;
        }
        previous = indent;
    }
    TrimTrailingWhite(out, count);
    return count;
}

}  // namespace lwinput
