/*
 * Holds the helpers that line-based import readers build on, and the frame that passes their
 * paragraphs on as tokens. TokenFrame owns one record and one buffer and reuses both: Next locks
 * the buffer, lets the source write into it, then sets the length and code. The record points at
 * the buffer without owning it, so a record handed out is good only until Free, and its text until
 * the next paragraph overwrites it.
 */
#include "InputShell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FileUtil.h"

namespace lwinput {

int LineIndent(const char* line, int length)
{
    int indent = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c > 32) break;
        // A carriage return ends a line as a line feed does (files with
        // either line end mark their empty lines alike).
        if (c == '\n' || c == '\r') return kBlankIndent;
        // A tab adds a flat 4 wherever it stands, with no tab stops: a tab and two spaces before
        // text give 6.
        indent += c == '\t' ? 4 : 1;
    }
    return indent;
}

bool ReadLimitedLine(TextFile& file, TextString& line, int limit)
{
    if (file.ReadLine(line) != TextFile::kOk) return false;
    // A line cut here loses its line end along with the excess bytes.
    if (line.GetLength() > limit) line.ReleaseBuffer(limit);
    return true;
}

bool AppendBounded(char* out, int& count, int capacity, const char* bytes, int n)
{
    // All or nothing: a piece that does not fit leaves out and count untouched, so no construct is
    // written in half.
    if (n < 0 || count + n > capacity) return false;
    std::memcpy(out + count, bytes, static_cast<std::size_t>(n));
    count += n;
    return true;
}

void TrimTrailingWhite(const char* out, int& count)
{
    while (count > 0 && static_cast<unsigned char>(out[count - 1]) <= 32) --count;
}

TokenRecord* TokenFrame::Record()
{
    if (!record_) {
        record_ = std::make_unique<TokenRecord>();
        buffer_ = std::make_unique<ByteBuffer>();
    }
    record_->part = TextString();
    record_->text = buffer_.get();
    return record_.get();
}

TokenRecord* TokenFrame::Next(ParagraphSource* source)
{
    TokenRecord* record = Record();
    if (buffer_->GetCapacity() < kTokenBufferSize) buffer_->Reserve(kTokenBufferSize);
    // The capacity is tested again because the source is told it may write the full token size.
    if (source && source->IsOpen() && buffer_->GetCapacity() >= kTokenBufferSize) {
        char* out = buffer_->LockWrite();
        int code = record->code;
        const int count = source->FillParagraph(out, static_cast<int>(kTokenBufferSize), code);
        buffer_->UnlockWrite();
        record->code = code;
        if (count > 0) {
            buffer_->SetLength(static_cast<std::uint32_t>(count));
            // Text outweighs the end code: a last paragraph that meets the end of the file still
            // goes out as a paragraph.
            record->code = kTokenTextParagraph;
        }
    }
    return record;
}

void TokenFrame::Free()
{
    record_.reset();
    buffer_.reset();
}

bool FileOpens(const FileSpec& path, int bufferSize)
{
    TextFile file(path, TextFile::kModeRead, bufferSize);
    return file.IsOpen();
}

std::unique_ptr<TextFile> OpenExisting(const FileSpec& path, int bufferSize)
{
    if (CheckFileAccess(path, 0) != kPathOk) return nullptr;
    auto file = std::make_unique<TextFile>(path, TextFile::kModeRead, bufferSize);
    if (!file->IsOpen()) return nullptr;
    return file;
}

std::string MatrixHead(int columns, int rows, const char* columnFormat)
{
    // Sizes come from the imported file: a head that could never fit in a
    // token is not built beyond the token's size.
    const int limit = static_cast<int>(kTokenBufferSize);
    // The added 1 keeps the divisor above zero for an empty format.
    columns = std::clamp(columns, 0, limit / static_cast<int>(std::strlen(columnFormat) + 1));
    rows = std::clamp(rows, 0, limit);
    char head[64];
    std::snprintf(head, sizeof head, "\\MATRIX{%d,%d}{c}\\VR", columns, rows);
    std::string text = head;
    for (int c = 0; c < columns; ++c) text += columnFormat;
    text += "{,,,,,}\\HR{";
    // One comma per row: 2 columns, 3 rows and format "F" end in "FF{,,,,,}\HR{,,,}".
    text.append(static_cast<std::size_t>(rows > 0 ? rows : 0), ',');
    return text + "}";
}

}  // namespace lwinput
