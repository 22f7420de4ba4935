/*
 * Converts a calculator file that starts with "%%HP:" into paragraphs of mathematics.
 * FillParagraph reads line by line, lets the first line that does not begin with "%" decide
 * between matrix and other text, and passes each line through Substitute, which applies the code
 * table and, in a matrix, the bracket table after it. For a matrix, a head built with the row
 * count from CountRows is written once, ahead of the first row. The number of open groups is
 * carried from one line to the next, so lines must be substituted in file order.
 */
#include "RpnReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace lwinput {

namespace {

struct Code {
    const char* search;
    const char* replacement;
    bool brace;  // the argument's "(" after the replacement becomes "{"
};

// "\pi" is the LaTeX command already: it stays as it stands.
constexpr Code kCodes[] = {
    {"*", "\\ast ", false},
    {"INV", "\\frac{1}", true},
    {"TAN", "\\tan ", false},
    {"COS", "\\cos ", false},
    {"SIN", "\\sin ", false},
    {"\\<)", "\\measuredangle ", false},
    {"\\x-", "\\bar{x} ", false},
    {"\\.V", "\\nabla ", false},
    {"\\.S", "\\int ", false},
    {"\\|>", "\\blacktriangleright ", false},
    {"\\.d", "\\partial ", false},
    {"\\<=", "\\leq ", false},
    {"\\>=", "\\geq ", false},
    {"\\-/", "\\neq ", false},
    {"\\->", "\\rightarrow ", false},
    {"\\<-", "\\leftarrow ", false},
    {"\\|v", "\\downarrow ", false},
    {"\\|^", "\\uparrow ", false},
    {"\\Ga", "\\alpha ", false},
    {"\\Gb", "\\beta ", false},
    {"\\Gd", "\\delta ", false},
    {"\\GD", "\\Delta ", false},
    {"\\PI", "\\Pi ", false},
    {"\\[]", "\\blacksquare ", false},
    {"\\oo", "\\infty", false},
    {"\\<<", "\\ll", false},
    {"\\>>", "\\gg", false},
    {"\\^o", "^{\\circ }", false},
    {"\\.x", "\\times ", false},
    {"\\0/", "\\emptyset ", false},
    {"\\:-", "\\div ", false},
    {"\\Ge", "\\epsilon ", false},
    {"\\Gg", "\\gamma ", false},
    {"\\Gh", "\\theta ", false},
    {"\\Gk", "\\kappa ", false},
    {"\\Gl", "\\lambda ", false},
    {"\\Gn", "\\nu ", false},
    {"\\Gr", "\\rho ", false},
    {"\\Gs", "\\sigma ", false},
    {"\\GS", "\\Sigma ", false},
    {"\\Gt", "\\tau ", false},
    {"\\Gw", "\\omega ", false},
    {"\\GW", "\\Omega ", false},
    {"\\Gx", "\\xi ", false},
    {"\\Gy", "\\theta ", false},
    {"\\Gz", "\\zeta ", false},
    {"\\v/", "\\sqrt", true},
    {"'", "", false},
    {"\r\n", "", false},
};

// The order matters, because each entry works on the result of those before it. "[[ 1 2 ]" becomes
// "[ 1 2 ]", then "\CELL{1 2 ]", then "\CELL{1 2}", and last "\CELL{1}\CELL{2}". The blank before
// an indented row's first "\CELL" has to go before the remaining blanks are turned into cell
// borders.
constexpr Code kBrackets[] = {
    {"[[", "[", false}, {"]]", "]", false},           {"[ ", "\\CELL{", false},
    {" ]", "}", false}, {" \\CELL", "\\CELL", false}, {" ", "}\\CELL{", false},
};

// From text[from] with depth groups open: the ")" that closes the last of
// them becomes "}" (unless it ends the text). True when one closed.
bool CloseGroup(std::string& text, std::size_t from, int depth)
{
    // An inner "(" raises the depth and its ")" lowers it again, so nested pairs keep their
    // parentheses and only the ")" that brings the depth to 0 is changed.
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            if (i + 1 < text.size()) text[i] = '}';
            return true;
        }
    }
    return false;
}

// Every occurrence replaced, the search going on after each replacement.
std::string ReplaceAll(const std::string& text, const Code& code)
{
    const std::size_t n = std::strlen(code.search);
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t hit = text.find(code.search, at);
        if (hit == std::string::npos) break;
        result.append(text, at, hit - at);
        result += code.replacement;
        at = hit + n;
    }
    result.append(text, at, std::string::npos);
    return result;
}

}  // namespace

bool HasRpnHeader(TextFile& file)
{
    TextString line;
    if (file.ReadLine(line) != TextFile::kOk) return false;
    // The length is tested first so that the comparison stays within a short line. The line has
    // been consumed by then, which is why Open goes back to the start of the file.
    return line.GetLength() >= 5 && std::memcmp(line.c_str(), "%%HP:", 5) == 0;
}

bool RpnReader::Open(const FileSpec& path)
{
    file_ = OpenExisting(path, 4000);
    if (!file_ || !HasRpnHeader(*file_)) {
        file_.reset();
        return false;
    }
    file_->Seek(0);
    return true;
}

int RpnReader::CountRows()
{
    // The file does not change during the import: it is counted once.
    if (rows_ >= 0) return rows_;
    // Counting reads the file to its end, so the position is put back for FillParagraph, which
    // calls this between its own reads.
    const std::int32_t position = file_->Tell();
    file_->Seek(0);
    rows_ = 0;
    TextString line;
    while (file_->ReadLine(line) == TextFile::kOk)
        if (line.c_str()[0] != '%') ++rows_;
    file_->Seek(position);
    return rows_;
}

std::string RpnReader::Substitute(const std::string& line)
{
    // The header line yields just the dollar that opens the mathematics of the first paragraph.
    if (line.empty() || line[0] == '\0' || line.compare(0, 2, "%%") == 0) return "$";
    std::string text = line;
    if (pendingDepth_ > 0) CloseGroup(text, 0, pendingDepth_);
    // The entry that deletes "\r\n" stands last in the table for a reason: while the line end is
    // present, a ")" before it is not the end of the text, and CloseGroup can turn it into "}".
    for (const Code& code : kCodes) {
        if (!code.brace) {
            if (text.find(code.search) != std::string::npos) text = ReplaceAll(text, code);
            continue;
        }
        const std::size_t n = std::strlen(code.search);
        const std::size_t r = std::strlen(code.replacement);
        for (std::size_t at = text.find(code.search); at != std::string::npos; at = text.find(code.search, at)) {
            text.replace(at, n, code.replacement);
            // The search resumes on the new "{", so a code inside the argument is found as well:
            // "INV(INV(X))+1" becomes "\frac{1}{INV(X)}+1" and then "\frac{1}{\frac{1}{X}}+1". The
            // character after a code of this sort is overwritten, so it has to be the argument's
            // "(".
            at += r;
            if (at < text.size()) {
                text[at] = '{';
                if (!CloseGroup(text, at + 1, 1)) ++pendingDepth_;
            }
        }
    }
    if (section_ == Section::kMatrix)
        for (const Code& code : kBrackets)
            if (text.find(code.search) != std::string::npos) text = ReplaceAll(text, code);
    // The "(" of an unclosed brace group is already a "{" and was counted above; this adds the
    // parentheses still in the text. "\v/(A+(B" leaves a depth of 2, one from each.
    pendingDepth_ += static_cast<int>(std::count(text.begin(), text.end(), '(')) -
                     static_cast<int>(std::count(text.begin(), text.end(), ')'));
    return text;
}

int RpnReader::FillParagraph(char* out, int capacity, int& code)
{
    int count = 0;
    int previous = kFreshIndent;
    while (count < kLineBuffer) {
        const std::int32_t position = file_->Tell();
        const int rows = CountRows();
        const bool read = ReadLimitedLine(*file_, line_, kLineBuffer - 1);
        const std::string line(line_.c_str(), read ? static_cast<std::size_t>(line_.GetLength()) : 0);
        const int indent = LineIndent(line.data(), static_cast<int>(line.size()));
        if (section_ == Section::kUndecided && read && (line.empty() || line[0] != '%'))
            section_ = !line.empty() && line[0] == '[' ? Section::kMatrix : Section::kOther;
        if (!read) {
            code = kTokenEnd;
            break;
        }
        // A line indented deeper than the one before it starts a new paragraph. A blank line only
        // separates and stays consumed; any other line is put back for the next call.
        if (indent > 1 && indent > previous && count != 0) {
            if (indent != kBlankIndent) file_->Seek(position);
            break;
        }
        if (section_ == Section::kMatrix && !headWritten_) {
            headWritten_ = true;
            // A first row "[[ 1 2 ]" has three spaces, one after the brackets, one between the
            // values and one before the closing bracket, which makes two columns.
            const int columns = static_cast<int>(std::count(line.begin(), line.end(), ' ')) - 1;
            if (count == 0) {
                AppendBounded(out, count, capacity, kParagraphHeader, kHeaderLength);
                AppendBounded(out, count, capacity, "$", 1);
            }
            const std::string text = MatrixHead(columns, rows, "{,,l,,,}");
            AppendBounded(out, count, capacity, text.data(), static_cast<int>(text.size()));
        }
        const std::string text = Substitute(line);
        if (!text.empty()) {
            if (count == 0 && !AppendBounded(out, count, capacity, kParagraphHeader, kHeaderLength)) break;
            // Every paragraph is one piece of mathematics: one that does not
            // begin with the header line's dollar opens its own, so that the
            // closing dollar below is matched.
            if (count == kHeaderLength && text[0] != '$') AppendBounded(out, count, capacity, "$", 1);
            // The capacity is given one byte short to keep room for the closing dollar.
            if (!AppendBounded(out, count, capacity - 1, text.data(), static_cast<int>(text.size()))) break;
        }
        previous = indent;
    }
    if (count != 0) AppendBounded(out, count, capacity, "$", 1);
    return count;
}

}  // namespace lwinput
