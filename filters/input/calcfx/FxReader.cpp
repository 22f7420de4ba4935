/*
 * Turns a calculator's exported text into paragraphs, one per FillParagraph call. Open loads the
 * character map and leaves the section undecided; ShapeLine translates a line and lets the first
 * one with text fix the section for the rest of the file, so lines must reach it in file order.
 * FillParagraph puts the header and any dollars around what ShapeLine returns, and for a matrix or
 * value table it goes on reading rows until the construct is complete.
 */
#include "FxReader.h"
#include "AsciiText.h"

#include <cstdio>
#include <cstdlib>


namespace lwinput {

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
using asciitext::IsDigit;

// A data row: the label up to "|" and the white space after it dropped,
// each field between single spaces a cell; empty without a leading digit.
std::string DataRow(std::string text)
{
    // "1| 2 3" loses its label and the space after it, then yields "\CELL{2}\CELL{3}". Two spaces
    // in a row inside the data would yield an empty cell between them.
    const std::size_t bar = text.find('|');
    if (bar != std::string::npos) {
        std::size_t from = bar + 1;
        while (from < text.size() && static_cast<unsigned char>(text[from]) <= 32 && text[from] != 0) ++from;
        text.erase(0, from);
    }
    if (text.empty() || !IsDigit(text[0])) return {};
    std::string row;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t space = text.find(' ', at);
        if (space == std::string::npos) space = text.size();
        row += "\\CELL{" + text.substr(at, space - at) + "}";
        at = space + 1;
    }
    return row;
}

// "Matrix:  %d rows, %d columns" read the way sscanf reads it.
bool ReadMatrixHead(const std::string& text, int& rows, int& columns)
{
    rows = columns = 0;
    const int read = std::sscanf(text.c_str(), "Matrix:  %d rows, %d columns", &rows, &columns);
    // A line that ends before the first number, such as a bare "Matrix:", gives EOF and still
    // counts as a head, with zero rows and columns. A line that departs from the pattern gives 0
    // and is left to DataRow.
    if (read <= 0) {
        if (read == EOF) return true;
        rows = columns = 0;
        return false;
    }
    return true;
}

// The closing dollar, kept even when the token buffer is full.
void CloseMath(char* out, int& count, int capacity)
{
    // In a full buffer the dollar takes the place of the last byte, so capacity must be at least
    // 1.
    if (count >= capacity) count = capacity - 1;
    out[count++] = '$';
}

}  // namespace

bool FxReader::Open(const FileSpec& path, const FileSpec& settings)
{
    file_ = OpenExisting(path, 4000);
    if (!file_) return false;
    translated_.assign(kLineBuffer, 0);
    map_.Load(settings);
    section_ = kUndecided;
    return true;
}

bool FxReader::ReadLine(std::string& line)
{
    if (!ReadLimitedLine(*file_, read_, kLineBuffer - 1)) return false;
    line.assign(read_.c_str(), static_cast<std::size_t>(read_.GetLength()));
    return true;
}

// The table's head needs its row count before the rows are read, so the count is derived from the
// number after the file's last line feed. The read position is restored at the end because
// FillParagraph goes on from there.
int FxReader::TableRowCount()
{
    const std::int32_t position = file_->Tell();
    std::int32_t at = file_->GetLength() - 1;
    char byte = 0;
    int got = 0;
    while (at > 0) {
        if (file_->ReadAt(at, &byte, 1, got) != TextFile::kOk || got != 1 || byte == '\n') break;
        --at;
    }
    if (at < 0) at = 0;
    std::string stretch;
    // If the walk back stopped on a line feed, the text starts one byte after it; if it reached
    // the start of the file without finding one, the text starts at 0.
    std::int32_t from = (at > 0 || byte == '\n') ? at + 1 : 0;
    while (from < file_->GetLength() && file_->ReadAt(from, &byte, 1, got) == TextFile::kOk && got == 1) {
        stretch += byte;
        ++from;
        if (byte == ' ') break;
    }
    file_->Seek(position);
    long n = std::strtol(stretch.c_str(), nullptr, 10);
    if (n > 1000000 || n < -1000000) n = 0;  // no table has rows beyond this; a stray number heads no table
    // Two numbered lines make one table row, and an odd last line counts as a row of its own: 7
    // becomes 8 and gives 4, while 6 gives 3.
    if (n % 2 != 0) n += n > 0 ? 1 : -1;
    return static_cast<int>(n / 2);
}

std::string FxReader::ShapeLine(const std::string& line)
{
    const int n = map_.Translate(line.data(), static_cast<int>(line.size()), translated_.data(), kLineBuffer);
    if (n <= 0) return {};
    std::string text(translated_.data(), static_cast<std::size_t>(n));
    if (section_ == kUndecided) {
        if (StartsWith(text, "Matrix")) section_ = kMatrix;
        else if (StartsWith(text, "Function Table")) section_ = kFunctionTable;
        else {
            section_ = kOther;
            return text;
        }
    }
    if (section_ == kMatrix) {
        int rows = 0;
        int columns = 0;
        if (ReadMatrixHead(text, rows, columns)) { return MatrixHead(columns, rows, "{,,l,,,}"); }
        return DataRow(text);
    }
    if (section_ == kFunctionTable) {
        if (StartsWith(text, "---")) return MatrixHead(2, TableRowCount(), "{,,l,,,}");
        if (IsDigit(text[0])) return DataRow(text);
        // "Y1=2X" becomes "\limfunc{Y1}=2X": the equals sign stays with the right-hand side, where
        // FillParagraph looks for it to decide on dollars.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) return "\\limfunc{" + text.substr(0, equals) + "}" + text.substr(equals);
        if (text.find('#') != std::string::npos) return {};
    }
    return text;
}

int FxReader::FillParagraph(char* out, int capacity, int& code)
{
    int count = 0;
    std::string line;
    while (count < kLineBuffer) {
        const std::int32_t position = file_->Tell();
        if (!ReadLine(line)) {
            code = kTokenEnd;
            break;
        }
        if (count != 0) {
            if (LineIndent(line.data(), static_cast<int>(line.size())) != kBlankIndent) file_->Seek(position);
            break;
        }
        const std::string shaped = ShapeLine(line);
        if (shaped.empty()) continue;
        if (static_cast<long>(shaped.size()) + kHeaderLength > capacity) break;
        AppendBounded(out, count, capacity, kParagraphHeader, kHeaderLength);
        // A matrix or value table is mathematics too: without its dollars
        // the construct would stand in running text, where it cannot be
        // typeset.
        const bool table = section_ == kMatrix || StartsWith(shaped, "\\MATRIX");
        const bool math = table || ((section_ == kFunctionTable || section_ == kOther) && shaped.find('=') != std::string::npos);
        if (math) AppendBounded(out, count, capacity, "$", 1);
        const auto append = [&](const std::string& text) {
            AppendBounded(out, count, capacity, text.data(), static_cast<int>(text.size()));
        };
        if (section_ == kMatrix) {
            if (!line.empty() && line[0] == '[') {
                // The calculator's bracket form ends what can be imported.
                code = kTokenEnd;
                count = 0;
                return 0;
            }
            append(shaped);
            // Row lines are recognised before translation, by their leading digit. Other text is
            // passed over, and a line that starts with its own line end closes the matrix.
            while (ReadLine(line)) {
                if (!line.empty() && IsDigit(line[0])) append(ShapeLine(line));
                else if (!line.empty() && (line[0] == '\r' || line[0] == '\n')) break;
            }
            CloseMath(out, count, capacity);
            break;
        }
        append(shaped);
        if (section_ == kFunctionTable && table) {
            // One line is kept and the next is read only to be dropped, in step with the halving
            // in TableRowCount.
            while (ReadLine(line)) {
                append(ShapeLine(line));
                if (!ReadLine(line)) break;
            }
        }
        if (math) CloseMath(out, count, capacity);
        break;
    }
    TrimTrailingWhite(out, count);
    return count;
}

}  // namespace lwinput
