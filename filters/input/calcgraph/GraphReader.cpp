/*
 * Reads a whole calculator text file into a single token. Open takes the first line with text,
 * picks the kind from its first character, "(" for a function, ":" for a program and otherwise a
 * matrix, and prepares the opening text in head_. ReadAll then runs through the remaining lines:
 * program lines are trimmed and appended, function lines are converted first, and matrix lines are
 * converted and collected by AddRow, so that MatrixText can write the head once the row count is
 * known. Open must succeed before ReadAll is called.
 */
#include "GraphReader.h"
#include "AsciiText.h"

#include <cstring>

namespace lwinput {

namespace {

bool IsWordEnd(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
using asciitext::IsDigit;

std::size_t WordEnd(const std::string& text, std::size_t from)
{
    while (from < text.size() && !IsWordEnd(text[from])) ++from;
    return from;
}

void TrimRight(std::string& text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
}

}  // namespace

std::string ConvertGraphLine(std::string text)
{
    // \theta\ closes the name with a space.
    for (std::size_t b1 = text.find('\\'); b1 != std::string::npos;) {
        const std::size_t b2 = text.find('\\', b1 + 1);
        if (b2 == std::string::npos) break;
        // In "\theta\+1" the second backslash lies inside the word and becomes a space, giving
        // "\theta +1". A pair with white space between its backslashes is left alone, and the
        // search resumes after it.
        if (b2 < WordEnd(text, b1)) text[b2] = ' ';
        b1 = text.find('\\', b2 + 1);
    }
    // 1.5E3 becomes 1.5*10^{3}; a signed exponent stays.
    for (std::size_t e = text.find('E'); e != std::string::npos; e = text.find('E', e)) {
        if (e == 0 || e + 1 >= text.size() || !IsDigit(text[e - 1]) || !IsDigit(text[e + 1])) {
            ++e;
            continue;
        }
        text.replace(e, 1, "*10^{");
        e += 5;
        // The exponent runs to the next white space, which gives way to "} ": "1.5E3 2" becomes
        // "1.5*10^{3} 2". The space kept after the brace still separates the cells when AddRow
        // splits a matrix line.
        const std::size_t end = WordEnd(text, e);
        if (end < text.size()) text.replace(end, 1, "} ");
        else text += "} ";
    }
    return text;
}

bool GraphReader::Open(const FileSpec& path)
{
    file_.reset();
    auto file = std::make_unique<TextFile>(path, TextFile::kModeRead, 4096);
    if (!file->IsOpen()) return false;
    file_ = std::move(file);
    head_.clear();
    TextString line;
    std::string first;
    while (!file_->IsAtEnd() && file_->ReadLine(line) == TextFile::kOk) {
        first.assign(line.c_str(), static_cast<std::size_t>(line.GetLength()));
        const std::size_t text = first.find_first_not_of(" \t\r\n\f\v");
        first = text == std::string::npos ? std::string() : first.substr(text);
        if (!first.empty()) break;
    }
    // With no further lines head_ stays empty, so ReadAll reports the end of the input and adds no
    // closing dollar.
    if (file_->IsAtEnd()) return true;
    kind_ = first[0] == '(' ? kFunction : first[0] == ':' ? kProgram : kMatrix;
    head_ = kParagraphHeader;
    if (kind_ == kFunction) head_ += "$\\limfunc{Function}";
    return true;
}

void GraphReader::AddRow(const std::string& line)
{
    int count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos) break;
        const std::size_t end = line.find_first_of(" \t\r\n", start);
        cells_.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        ++count;
        at = end == std::string::npos ? line.size() : end;
    }
    // The first row fixes the width. One later row of another width is enough for MatrixText to
    // return its message in place of the matrix.
    if (rows_++ == 0) columns_ = count;
    else if (count != columns_) rectangular_ = false;
}

std::string GraphReader::MatrixText() const
{
    if (!rectangular_) return "Error bringing in file";
    // A single value needs no matrix around it. ReadAll calls this only after AddRow has taken a
    // non-empty line, so there is a first cell to read.
    if (rows_ == 1 && columns_ == 1) return "$" + cells_.front() + "$";
    std::string text = "$" + MatrixHead(columns_, rows_, "{,,c,,,}");
    for (const std::string& cell : cells_) text += "\\CELL{" + cell + "}";
    return text + "$";
}

TokenRecord* GraphReader::ReadAll(TokenFrame& frame)
{
    TokenRecord* record = frame.Record();
    ByteBuffer& buffer = frame.Buffer();
    buffer.SetLength(0);
    record->code = file_->IsAtEnd() ? kTokenEnd : kTokenTextParagraph;
    std::string text = head_;
    TextString line;
    while (!file_->IsAtEnd() && file_->ReadLine(line) == TextFile::kOk) {
        std::string content(line.c_str(), static_cast<std::size_t>(line.GetLength()));
        if (kind_ != kProgram) content = ConvertGraphLine(std::move(content));
        // Trimming takes the line ends too, so the lines of a function or program run together,
        // and blank lines do not count as matrix rows.
        TrimRight(content);
        if (content.empty()) continue;
        if (kind_ == kMatrix) AddRow(content);
        else text += content;
    }
    if (kind_ == kMatrix && rows_ > 0) text += MatrixText();
    // The token never outgrows the buffer the editor expects.
    if (text.size() > kTokenBufferSize) text.resize(kTokenBufferSize - 1);
    // The function's mathematics, opened in the head, is closed.
    if (kind_ == kFunction && !head_.empty()) text += '$';
    buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
    return record;
}

}  // namespace lwinput
