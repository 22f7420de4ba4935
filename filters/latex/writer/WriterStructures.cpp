// Tables, matrices and displayed equations; floats, footnotes, margin and
// custom notes with their inner paragraphs.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DocumentKeys.h"
#include "FloatsOnRead.h"
#include "TokenText.h"
#include "WriterInternal.h"

namespace nativewriter {

namespace {

using namespace PieceFlag;

// Cuts the text at each separator that lies outside braces and brackets, which share one depth
// count. So "a,{b,c},d" gives three parts, "a", "{b,c}" and "d". The last part is pushed even when
// empty: an empty text gives one empty part, and a trailing separator gives an empty last one. The
// parts are not trimmed.
std::vector<std::string> SplitTopLevel(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    int depth = 0;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash and the character after it are copied as a pair, so "\{" or "\]" does not
        // change the depth and an escaped separator does not split.
        if (c == '\\' && i + 1 < text.size()) {
            current.push_back(c);
            current.push_back(text[++i]);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        // A closer with nothing open is ignored. If the depth went below zero, the separators
        // after it would no longer match zero and would stop splitting.
        if ((c == '}' || c == ']') && depth > 0) --depth;
        if (c == separator && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    parts.push_back(current);
    return parts;
}

// Strips every character up to the blank, control characters included, from both ends. The cast to
// unsigned char matters: where char is signed, the bytes of accented UTF-8 letters are negative
// and would be stripped as blanks.
std::string TrimText(std::string_view s)
{
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

// The one way cell text is converted, shared by tables, plain matrices and displays, so that their
// cells get the same line breaking flags.
void ConvertCell(std::string_view text) { ConvertText(text, kBreakable | kPercentAfter); }

// Maps the table's letter to its environment; an unknown letter becomes "array". WriteTable tests
// the returned name, not the letter, to decide whether a column specification and a width are
// written.
std::string MatrixEnvironment(char letter)
{
    switch (letter) {
    case 'B': return "Bmatrix";
    case 'V': return "Vmatrix";
    case 'b': return "bmatrix";
    case 'c': return "cases";
    case 'm': return "matrix";
    case 'p': return "pmatrix";
    case 's': return "smallmatrix";
    case 't': return "tabular";
    case 'v': return "vmatrix";
    default: return "array";
    }
}

// A column format entry: rules, @{...}, letter, width, >{...}, <{...}.
std::string ColumnSpec(const std::string& entry, bool& extended)
{
    // Fields by index: 0 rules, 1 @{...}, 2 letter, 3 width, 4 >{...}, 5 <{...}; missing ones
    // count as empty. They are written in TeX's order, not in index order:
    // "0,@{},,p{3cm},>{\bfseries}," gives "@{}>{\bfseries}p{3cm}", and "1,,l,,," gives "|l". The
    // flag extended is only ever set here, not cleared, so one variable gathers the answer for a
    // whole table.
    const std::vector<std::string> f = SplitTopLevel(entry, ',');
    auto field = [&](std::size_t i) { return i < f.size() ? TrimText(f[i]) : std::string(); };
    std::string out;
    const std::string rules = field(0);
    if (!rules.empty()) {
        std::size_t digits = 0;
        while (digits < rules.size() && std::isdigit(static_cast<unsigned char>(rules[digits]))) ++digits;
        const int count = digits ? std::atoi(rules.substr(0, digits).c_str()) : 0;
        // A bracket after the digits holds literal rule text, which replaces the bars the count
        // would give. For "0[!{x}]" digits is 1 and the last "]" is at 6, so four characters from
        // 2 are taken: "!{x}". Searching from the right keeps inner brackets in the text.
        if (digits < rules.size() && rules[digits] == '[') {
            const std::size_t close = rules.rfind(']');
            out += rules.substr(digits + 1, close == std::string::npos ? std::string::npos : close - digits - 1);
            extended = true;
        } else {
            // The count is limited to 16 bars, so a damaged number cannot produce a huge or
            // negative length.
            out.append(static_cast<std::size_t>(std::clamp(count, 0, 16)), '|');
        }
    }
    out += field(1);  // @{...}
    const std::string before = field(4);
    if (!before.empty()) {
        out += before;
        extended = true;
    }
    const std::string width = field(3);
    // A width entry such as "p{3cm}" already names its column type and therefore replaces the
    // letter. The m and b types are not in the LaTeX kernel, hence the flag; p is.
    if (!width.empty()) {
        out += width;
        if (width[0] == 'm' || width[0] == 'b') extended = true;
    } else {
        out += field(2);
    }
    const std::string after = field(5);
    if (!after.empty()) {
        out += after;
        extended = true;
    }
    return out;
}

// Row rule entry "rules spacing": the rules and the spacing after "\\".
void SplitRuleEntry(const std::string& entry, std::string& rules, std::string& spacing)
{
    // The split falls at the first blank that is followed by "[" or "*", as those are what may
    // follow "\\". The entry "\hline [2pt]" gives the rules "\hline" and the spacing "[2pt]";
    // other blanks stay inside the rules. Writing the bound as i + 1 keeps an empty entry out of
    // the loop.
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i + 1 < entry.size(); ++i) {
        if (entry[i] == ' ' && (entry[i + 1] == '[' || entry[i + 1] == '*')) {
            at = i;
            break;
        }
    }
    if (at == std::string::npos) {
        rules = TrimText(entry);
        spacing.clear();
    } else {
        rules = TrimText(entry.substr(0, at));
        spacing = TrimText(entry.substr(at + 1));
    }
}

// Text made only of kept rule commands (booktabs' and the kernel's): the
// last row of a table that holds nothing else (booktabs' bottom rule right
// before the end of the tabular) is no row to TeX.
bool OnlyRuleCommands(std::string_view content)
{
    // Each command must have the form \QTO{name}{kept}, with its name in this list and only blanks
    // or tabs around it. Anything else makes the result false, and so does text that is only
    // blank, because at least one rule must be seen.
    static constexpr std::string_view kRules[] = {"toprule", "midrule",      "bottomrule",  "cmidrule",     "hline",
                                                  "cline",   "addlinespace", "specialrule", "morecmidrules"};
    const char* text = content.data();
    // The view points into a larger text and has no terminator of its own, so this end is what
    // stops the scan at the cell's edge.
    const int end = static_cast<int>(content.size());
    int p = 0;
    bool any = false;
    while (true) {
        while (p < end && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p >= end) return any;
        if (content.substr(static_cast<std::size_t>(p), 4) != "\\QTO") return false;
        const Arg name = NextBraced(text, p + 4, end);
        if (!name.Present()) return false;
        const Arg kept = NextBraced(text, name.end + 1, end);
        if (!kept.Present()) return false;
        if (std::find(std::begin(kRules), std::end(kRules), name.Inner(text)) == std::end(kRules)) return false;
        any = true;
        p = kept.end + 1;
    }
}

}  // namespace

// ------------------------------------------------------------ tables

int WriteTable(const char* text, int start, int end, char letter)
{
    // Reads the parts in a fixed order: the "columns,rows" group, an optional position group, an
    // optional width, \VR column formats, \HR row rules, then the \CELL entries. The result is the
    // offset after the last part used. It equals start when the size group is missing or gives no
    // columns, and then nothing has been written.
    WriterState& w = W();
    Arg size = NextBraced(text, start, end);
    if (!size.Present()) return start;
    const std::vector<std::string> dims = SplitTopLevel(size.Inner(text), ',');
    // A missing number counts as 0. Without columns the table is refused just below; without rows
    // it is still written, as a begin and an end line with no cells.
    const int columns = std::clamp(dims.size() > 0 ? std::atoi(dims[0].c_str()) : 0, 0, 4096);
    const int rows = std::clamp(dims.size() > 1 ? std::atoi(dims[1].c_str()) : 0, 0, 1 << 20);
    if (columns <= 0) return start;
    int p = size.end + 1;
    Arg position = NextBraced(text, p, end);
    char pos = 'c';
    if (position.Present()) {
        // An empty position group keeps the default 'c'. That is also TeX's default, so the begin
        // line leaves it out.
        if (position.end > position.start + 1) pos = text[position.start + 1];
        p = position.end + 1;
    }
    const std::string env = MatrixEnvironment(letter);
    const bool tabularLike = env == "tabular" || env == "array";
    std::string width;
    Arg widthArg = NextOptional(text, p, end);
    // Only tabular and array have a starred form that takes a width. For the other environments
    // the optional argument is not consumed here.
    if (widthArg.Present() && tabularLike) {
        width = std::string(widthArg.Inner(text));
        p = widthArg.end + 1;
    }
    std::vector<std::string> formats;
    int q = p;
    while (q < end && text[q] == ' ') ++q;
    // After \VR comes one group for each column. A group beyond the last column describes what
    // stands at the table's right edge, usually its closing rule.
    if (q + 3 <= end && std::string_view(text + q, 3) == "\\VR") {
        q += 3;
        for (;;) {
            Arg g = NextBraced(text, q, end);
            if (!g.Present()) break;
            formats.emplace_back(g.Inner(text));
            q = g.end + 1;
        }
        p = q;
    }
    std::vector<std::string> rules;
    while (q < end && text[q] == ' ') ++q;
    // Entry 0 of the \HR list belongs above the first row and entry k below row k, counting rows
    // from one. The offset p moves on only when the group is really there.
    if (q + 3 <= end && std::string_view(text + q, 3) == "\\HR") {
        Arg g = NextBraced(text, q + 3, end);
        if (g.Present()) {
            rules = SplitTopLevel(g.Inner(text), ',');
            p = g.end + 1;
        }
    }
    // amsmath's matrix environments accept only as many columns as its MaxMatrixCols counter
    // allows, so the widest one written is remembered, up to 65535. Cases, tabular and array are
    // not bound by that counter.
    if (letter == 'B' || letter == 'V' || letter == 'b' || letter == 'm' || letter == 'p' || letter == 's' || letter == 'v') {
        w.maxMatrixCols = std::max(w.maxMatrixCols, std::min(columns, 0xFFFF));
    }

    // A matrix environment is mathematics: in running text it is set
    // between dollars (an array there stops TeX), its cells as mathematics.
    const bool ownMath = env != "tabular" && w.mathState == 0 && !w.inEquation;
    // The state goes to 1 before any cell is converted, so the cells, and any matrix nested in
    // them, see that mathematics is open and add no dollars of their own. It can be put back to
    // plain 0 at the end because ownMath required 0 here.
    if (ownMath) {
        AddBody("$", 0);
        w.mathState = 1;
    }

    // The begin line.
    bool extended = false;
    // In a moving argument a fragile command needs \protect before it; the begin line, the row
    // ends and the end line each get it.
    std::string begin = w.moving ? "\\protect" : "";
    begin += "\\begin{" + env;
    // The star and the width are put in so that the brace added next closes either form:
    // "\begin{tabular}" or "\begin{tabular*}{5cm}". The end line repeats the star under the same
    // condition, and the two must agree.
    if (tabularLike && !width.empty()) begin += "*}{" + width;
    begin += "}";
    if (!tabularLike && !w.amsBased) ++w.amsMath;
    if (tabularLike) {
        if (pos != 'c' && pos != ' ') begin += std::string("[") + pos + "]";
        begin += "{";
        // Runs once per column, whatever the number of formats read: a missing format falls back
        // to ",,c,,,", a centred column without rules. The specification therefore covers the
        // column count the cell loop works with.
        for (int k = 0; k < columns; ++k)
            begin += ColumnSpec(k < static_cast<int>(formats.size()) ? formats[static_cast<std::size_t>(k)] : ",,c,,,", extended);
        if (static_cast<int>(formats.size()) > columns) {
            std::string last = ColumnSpec(formats[static_cast<std::size_t>(columns)], extended);
            begin += last;
        }
        begin += "}";
        if (extended && !w.amsBased) ++w.amsMath;
    }
    AddBody(begin, kPercentAfter | kNewLine | kLineBreakAfter);

    // An index outside the list clears both strings, so the callers may ask for the row after the
    // last one and read the answer as "nothing here".
    auto ruleEntry = [&](int k, std::string& r, std::string& s) {
        if (k >= 0 && k < static_cast<int>(rules.size())) SplitRuleEntry(rules[static_cast<std::size_t>(k)], r, s);
        else r.clear(), s.clear();
    };
    std::string r0, s0;
    ruleEntry(0, r0, s0);
    // No row end exists yet above the first row that could carry a spacing, so only the rules of
    // entry 0 are written.
    if (!r0.empty()) AddBody(r0, kLineBreakAfter);

    // Progress is counted in columns covered, not in cells: written for the whole table,
    // rowColumns for the current row. A cell spanning three columns adds 3 to both.
    int written = 0;
    int row = 0;
    int rowColumns = 0;
    bool rulesOnlyRow = false;
    int heldSeparators = 0;
    const int total = rows * columns;
    while (written < total) {
        while (p < end && text[p] == ' ') ++p;
        // Cells that are not there are not made up: the loop stops at the first thing that is not
        // a complete \CELL, and the table is closed with the rows written so far.
        if (!(p + 5 <= end && std::string_view(text + p, 5) == "\\CELL")) break;
        int c = p + 5;
        Arg options = NextOptional(text, c, end);
        if (options.Present()) c = options.end + 1;
        Arg cell = NextBraced(text, c, end);
        if (!cell.Present()) break;
        p = cell.end + 1;
        const std::string_view content = cell.Inner(text);
        // The last row, when it holds only rules, is written without the
        // "&" of its empty cells: with them TeX sets an empty row, and the
        // table grows by a line.
        if (rowColumns == 0) {
            std::string after, afterSpacing;
            ruleEntry(row + 1, after, afterSpacing);
            // Decided once per row, at its first cell. It takes the last row, no rules or spacing
            // below it, no span options, and rule commands as the cell's only content. With three
            // columns and a last row of \bottomrule and two empty cells, the rule is written and
            // the other two cells are held back.
            rulesOnlyRow = row + 1 >= rows && after.empty() && afterSpacing.empty() && !options.Present() && OnlyRuleCommands(content);
            heldSeparators = 0;
        }
        const bool held = rulesOnlyRow && rowColumns > 0 && !options.Present() && TrimText(std::string(content)).empty();
        if (held) {
            ++heldSeparators;
        } else if (rulesOnlyRow && rowColumns > 0) {
            // Words after all: the row is written whole.
            for (; heldSeparators > 0; --heldSeparators) AddBody(" & ", kBreakable);
            rulesOnlyRow = false;
        }
        if (rowColumns > 0 && !held) AddBody(" & ", kBreakable);
        int span = 1;
        bool multicolumn = false;
        // A cell holding just \hdotsfor is not wrapped in \multicolumn, even with options, and
        // counts as one column here.
        if (options.Present() && content != "\\QTO{hdotsfor}") {
            const std::vector<std::string> o = SplitTopLevel(options.Inner(text), ',');
            auto field = [&](std::size_t i) { return i < o.size() ? TrimText(o[i]) : std::string(); };
            // Fields used: 0 the span, 2 and 3 the number of bars left and right, 6 the letter, 7
            // text put after the column type, 8 a width that replaces the letter. The options
            // "2,,1,0,,,l,," give "\multicolumn{2}{|l}{". A span of at least 1 also guarantees
            // that each cell brings the loop nearer its end.
            span = std::max(1, std::atoi(field(0).c_str()));
            std::string spec = "\\multicolumn{" + std::to_string(span) + "}{";
            spec.append(static_cast<std::size_t>(std::clamp(std::atoi(field(2).c_str()), 0, 16)), '|');
            const std::string widthField = field(8);
            spec += widthField.empty() ? (field(6).empty() ? "c" : field(6)) : widthField;
            spec += field(7);
            spec.append(static_cast<std::size_t>(std::clamp(std::atoi(field(3).c_str()), 0, 16)), '|');
            spec += "}{";
            AddBody(spec, 0);
            multicolumn = true;
        }
        if (!held) ConvertCell(content);
        if (multicolumn) AddBody("}", 0);
        rowColumns += span;
        written += span;
        // The test is "at least" because a span may reach past the last column; the row ends there
        // too, and the next one starts again at 0.
        if (rowColumns >= columns) {
            std::string nextRules, nextSpacing;
            ruleEntry(row + 1, nextRules, nextSpacing);
            // The last row gets a row end only if rules or spacing must follow it. Otherwise "\\"
            // is left out, since a rule after the last row needs it but the end of the environment
            // does not.
            const bool lastRow = row + 1 >= rows || written >= total;
            if (!lastRow || !nextRules.empty() || !nextSpacing.empty()) {
                // Where a column's ">{...}" may redefine "\\" (\raggedright),
                // only \tabularnewline ends the row.
                std::string rowEnd = w.moving ? " \\protect" : " ";
                rowEnd += tabularLike && extended ? "\\tabularnewline" : "\\\\";
                // The spacing follows the row end directly, as TeX takes a star or a bracket there
                // for the command's own argument. Rules below the row go on the same line, so the
                // line break is then left to them.
                if (!nextSpacing.empty()) rowEnd += nextSpacing;
                AddBody(rowEnd, nextRules.empty() ? kLineBreakAfter : 0);
                if (!nextRules.empty()) AddBody(" " + nextRules, kLineBreakAfter);
            }
            ++row;
            rowColumns = 0;
        }
    }
    std::string endLine = w.moving ? "\\protect" : "";
    endLine += "\\end{" + env + (tabularLike && !width.empty() ? "*" : "") + "}";
    AddBody(endLine, kPercentAfter | kPercentBeforeNext | kNewLine | kNextOnNewLine);
    if (ownMath) {
        AddBody("$", 0);
        w.mathState = 0;
    }
    return p;
}

// ------------------------------------------------------------ \matrix

int WritePlainMatrix(const char* text, int start, int end)
{
    // Cuts the text into rows and cells first and writes only afterwards, because the array's
    // column specification must come before the cells and depends on them. Unlike WriteTable it
    // reads TeX's own "&" and "\\" rather than \CELL entries.
    WriterState& w = W();
    int p = start + 7;  // after "\matrix"
    std::vector<std::vector<std::string>> rows(1);
    std::string align;
    char vertical = 0;
    std::string cell;
    int depth = 0;
    while (p < end) {
        const char c = text[p];
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (c == '\\') {
            const std::string_view rest(text + p, static_cast<std::size_t>(end - p));
            if (rest.substr(0, 10) == "\\endmatrix") {
                p += 10;
                break;
            }
            // The format row runs up to its "\\" and yields only alignment letters, one per
            // column: "\format\l&\c\\" gives "lc". It is not kept as a row of the matrix.
            if (depth == 0 && rest.substr(0, 7) == "\\format") {
                p += 7;
                while (p < end && !(text[p] == '\\' && p + 1 < end && text[p + 1] == '\\')) {
                    if (text[p] == 'c' || text[p] == 'l' || text[p] == 'r') align.push_back(text[p]);
                    ++p;
                }
                p += 2;
                continue;
            }
            if (depth == 0 && rest.substr(0, 7) == "\\MALIGN") {
                p += 7;
                // One character after \MALIGN gives the vertical position; only 't' and 'b' are
                // written out later, as the array's optional argument.
                if (p < end) vertical = text[p++];
                continue;
            }
            // Only a "\\" outside braces ends a row. One inside a group, such as that of a nested
            // construct, is copied with the cell.
            if (depth == 0 && rest.substr(0, 2) == "\\\\") {
                rows.back().push_back(cell);
                cell.clear();
                rows.emplace_back();
                p += 2;
                continue;
            }
            if (rest.substr(0, 4) == "\\Bbb" || rest.substr(0, 5) == "\\frak") ++w.bbbFrak;
            // The backslash and its next character are copied together, so "\{" and "\}" do not
            // change the depth and "\&" does not end the cell.
            cell.push_back(c);
            if (p + 1 < end) cell.push_back(text[++p]);
            ++p;
            continue;
        }
        if (c == '&' && depth == 0) {
            rows.back().push_back(cell);
            cell.clear();
            ++p;
            continue;
        }
        cell.push_back(c);
        ++p;
    }
    // After a final "\\" the open row has no cells and the cell is blank, so the cell is dropped
    // here and the row below: "a&b\\c&d\\" gives two rows. A blank cell after "&" is kept, because
    // its row already has one.
    if (!TrimText(cell).empty() || !rows.back().empty()) rows.back().push_back(cell);
    if (rows.back().empty()) rows.pop_back();
    // The first row sets the number of columns. Those without an alignment letter are centred, and
    // an empty matrix still gets one column.
    const std::size_t columns = rows.empty() ? 1 : std::max<std::size_t>(1, rows.front().size());
    std::string begin = "\\begin{array}";
    if (vertical == 't' || vertical == 'b') begin += std::string("[") + vertical + "]";
    begin += "{";
    for (std::size_t k = 0; k < columns; ++k) begin += k < align.size() ? align[k] : 'c';
    begin += "}";
    AddBody(begin, kNewLine | kLineBreakAfter);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            if (k > 0) AddBody(" & ", kBreakable);
            ConvertCell(rows[r][k]);
        }
        if (r + 1 < rows.size()) AddBody(" \\\\", kLineBreakAfter);
    }
    AddBody("\\end{array}", kNewLine | kLineBreakAfter);
    return p;
}

// ------------------------------------------------------------ equations

namespace {

// Does nothing when no group is open, so it can be called ahead of any display. REVTeX has its own
// environment for such groups, and both functions choose by the same mode, which keeps begin and
// end paired.
void CloseSubequations()
{
    WriterState& w = W();
    if (w.subequations == 0) return;
    AddBody(w.revtexMode ? "\\end{mathletters}" : "\\end{subequations}", kNewLine | kLineBreakAfter);
    w.subequations = 0;
}

// Does not look for a group that is already open: the caller must close that one first or check
// that the state is 0, or two begins would share one end. The label comes right after the begin
// line and so refers to the group's number, not to that of a single equation.
void OpenSubequations(const std::string& label)
{
    WriterState& w = W();
    if (w.revtexMode) {
        AddBody("\\begin{mathletters}", kNewLine | kLineBreakAfter);
    } else {
        AddBody("\\begin{subequations}", kNewLine | kLineBreakAfter);
        if (!w.amsBased) ++w.amsMath;
    }
    if (!label.empty()) AddBody("\\label{" + label + "}", kLineBreakAfter);
    w.subequations = 2;
}

bool AllDigits(std::string_view s)
{
    // The empty case needs its own answer because all_of is true for an empty range; an empty
    // first group would otherwise pass as the code of a full display.
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// A display's begin and end lines stand on lines of their own, after a
// plain line end: TeX drops the blank a line end makes before a display and
// skips the one after it, so no "%" is needed (and the reader would keep
// one as a comment). A line that asked for "%" ran on instead: the text
// before the display was joined to its begin line.
constexpr int kDisplayEdge = kNewLine | kLineBreakAfter;

int WriteEquation(const char* text, int start, int end)
{
    // Handles two forms. Five groups with a number first are the full form: code, columns, group
    // label, numbering action, rows. Anything else with at least two groups is a single equation
    // with content and label, and groups after the second are left for the caller, since the
    // returned offset lies right behind the label.
    WriterState& w = W();
    const int after = start + 4;  // after "\EQN"
    Arg args[5];
    int p = after;
    int found = 0;
    for (; found < 5; ++found) {
        args[found] = NextBraced(text, p, end);
        if (!args[found].Present()) break;
        p = args[found].end + 1;
    }
    const bool fullForm = found == 5 && AllDigits(args[0].Inner(text));
    if (!fullForm) {
        // The single equation: content and label.
        if (found < 2) {
            // With fewer than two groups the command itself is written out, and the caller goes on
            // right behind it, so what follows is treated as ordinary text.
            AddBody("\\EQN", 0);
            return after;
        }
        // The single form is read only outside a subequations group.
        CloseSubequations();
        std::string begin = w.moving ? "\\protect" : "";
        begin += "\\begin{equation}";
        AddBody(begin, kDisplayEdge);
        // While this is set, WriteTable adds no dollars around a matrix in the equation. It must
        // be cleared once the end line is written.
        w.inEquation = true;
        w.eqno = false;
        std::string_view content = args[0].Inner(text);
        while (!content.empty() && content.back() == ' ') content.remove_suffix(1);
        ConvertCell(content);
        if (!args[1].Inner(text).empty()) AddBody(" \\label{" + std::string(args[1].Inner(text)) + "}", 0);
        AddBody(std::string(w.moving ? "\\protect" : "") + "\\end{equation}", kDisplayEdge);
        w.inEquation = false;
        return args[1].end + 1;
    }
    const int code = std::atoi(std::string(args[0].Inner(text)).c_str());
    const std::string columnsText = TrimText(args[1].Inner(text));
    const int columns = std::max(1, std::atoi(columnsText.c_str()));
    const std::string label(args[2].Inner(text));
    const std::string actionText(args[3].Inner(text));
    // The action may carry the group's label after a comma: "1,eq:all" gives the action "1" and
    // the label "eq:all". Without a comma the whole text is the action and the label is empty.
    const std::size_t comma = actionText.find(',');
    std::string action = TrimText(actionText.substr(0, comma));
    const std::string groupLabel = comma == std::string::npos ? std::string() : actionText.substr(comma + 1);
    // 3 and 4: a display that opens (1) or continues (2) its group and is
    // its last; the group closes right after it.
    const bool closesGroup = action == "3" || action == "4";
    if (closesGroup) action = action == "3" ? "1" : "2";
    // Action 0 leaves any open group, 1 starts a new one, and 2 stays in the open one, starting
    // one only if there is none. Any other action, an empty one included, leaves the state as it
    // is.
    if (action == "0") {
        CloseSubequations();
    } else if (action == "1") {
        CloseSubequations();
        OpenSubequations(groupLabel);
    } else if (action == "2" && w.subequations == 0) {
        OpenSubequations(groupLabel);
    }

    const char* envName = DisplayMathName(code);
    const std::string env = envName ? envName : "equation";
    // An unnumbered display is "\\[" without amsmath: the form must not
    // change once a save has added the package. With amsmath, a display
    // read from "\\[" carries a bare numbering action and stays "\\["; one
    // read from the starred environment (or made in the editor) carries
    // none, or one with its group's label after a comma, and keeps the
    // environment ("\\[" reads back with another action and blanks).
    const bool amsmath = w.amsBased || (w.declared & 8) != 0;
    const bool fromBracket = !actionText.empty() && comma == std::string::npos;
    const bool bracket = code == 6 && (!amsmath || (label.empty() && fromBracket));
    std::string begin = w.moving ? "\\protect" : "";
    if (bracket) {
        begin += "\\[";
    } else {
        begin += "\\begin{" + env + "}";
        if (((code >= 2 && code <= 5) || code >= 8) && !w.amsBased) ++w.amsMath;
        // These environments take a column count as an argument. It is written as it was read, or
        // as 1 when blank, while the number in columns, at least 1, limits the cells read from
        // each row.
        if (code == 3 || code == 9 || code == 12 || code == 13) begin += "{" + (columnsText.empty() ? std::string("1") : columnsText) + "}";
    }
    if (!label.empty()) begin += "  \\label{" + label + "}";
    AddBody(begin, kDisplayEdge);
    // The begin line may have to be changed once the rows are known. An index is kept rather than
    // a reference because the list of pieces grows meanwhile and may move in memory; it must be
    // taken right after the AddBody it refers to.
    const std::size_t beginIndex = w.lastBody - 1;
    w.inEquation = true;
    w.eqno = false;

    const std::string_view rowsText = args[4].Inner(text);
    const char* r = rowsText.data();
    const int rend = static_cast<int>(rowsText.size());
    int q = 0;
    bool firstRow = true;
    bool pendingSeparator = false;
    while (true) {
        while (q < rend && r[q] == ' ') ++q;
        // A row is \RD with five groups: content, numbering, tag, label and the text after its
        // "\\". The first incomplete row ends the reading, and the display is closed after the
        // rows before it.
        if (!(q + 3 <= rend && std::string_view(r + q, 3) == "\\RD")) break;
        Arg ra[5];
        int rp = q + 3;
        int n = 0;
        for (; n < 5; ++n) {
            ra[n] = NextBraced(r, rp, rend);
            if (!ra[n].Present()) break;
            rp = ra[n].end + 1;
        }
        if (n < 5) break;
        q = rp;
        // The row end is written only when another row turns up, so the last row gets none and no
        // empty line is set below it.
        if (pendingSeparator) AddBody(" \\\\", kLineBreakAfter);
        pendingSeparator = false;
        const std::string_view content = ra[0].Inner(r);
        const std::string_view trimmed = std::string_view(content).substr(std::min(content.find_first_not_of(' '), content.size()));
        // A row whose text begins with "\i", as \intertext does, is copied as it stands, without
        // cells, number or label. The separator was cleared above, so no "\\" follows it either; a
        // display line may come directly after such text.
        if (trimmed.size() > 2 && trimmed.substr(0, 2) == "\\i") {
            AddBody(std::string(content), kBreakable | kNewLine | kLineBreakAfter);
            firstRow = false;
            continue;
        }
        int cp = 0;
        int cellCount = 0;
        const int cend = static_cast<int>(content.size());
        std::vector<std::string_view> cells;
        while (cellCount < columns) {
            while (cp < cend && content[static_cast<std::size_t>(cp)] == ' ') ++cp;
            if (!(cp + 5 <= cend && content.substr(static_cast<std::size_t>(cp), 5) == "\\CELL")) break;
            Arg cell = NextBraced(content.data(), cp + 5, cend);
            if (!cell.Present()) break;
            cells.push_back(cell.Inner(content.data()));
            cp = cell.end + 1;
            ++cellCount;
        }
        // Empty cells at a row's end are left out, as TeX fills them in: a
        // row of empty cells written as "&" would read back as a cell
        // holding it.
        std::size_t used = cells.size();
        while (used > 0 && TrimText(std::string(cells[used - 1])).empty()) --used;
        // Only the cells up to the last one with text are written: "a" followed by two empty cells
        // gives just "a". An empty cell between filled ones keeps its "&".
        for (std::size_t k = 0; k < used; ++k) {
            if (k > 0) AddBody(" & ", kBreakable);
            ConvertCell(cells[k]);
        }
        // A row without any \CELL is plain content and is converted whole.
        if (cellCount == 0 && !content.empty()) ConvertCell(content);
        const std::string numbering = TrimText(ra[1].Inner(r));
        const std::string tag(ra[2].Inner(r));
        const bool editorTag = code == 1 || code == 7;
        // Numbering 0 suppresses the number, 2 sets a tag of its own and 3 the starred tag; any
        // other value writes nothing and leaves the number to the environment. Codes 1 and 7 use
        // the \WYRtag commands instead of amsmath's \tag.
        if (numbering == "0") {
            // \\nonumber serves with amsmath and without it alike.
            AddBody("  \\nonumber", 0);
        } else if (numbering == "2" || numbering == "3") {
            std::string open;
            if (numbering == "2") open = w.revtexMode ? "\\eqnum{" : (editorTag ? "\\WYRtag{" : "\\tag{");
            else open = editorTag ? "\\WYRtag*{" : "\\tag*{";
            AddBody("  " + open, 0);
            ConvertCell(tag);
            AddBody("}", 0);
        }
        const std::string rowLabel(ra[3].Inner(r));
        if (!rowLabel.empty()) AddBody("  \\label{" + rowLabel + "}", 0);
        const std::string lineEnd(ra[4].Inner(r));
        // A row with its own line end text, such as "[2pt]", gets its "\\[2pt]" at once, even as
        // the last row, because the text would otherwise be lost. No separator is then pending, so
        // the next row does not add a second one.
        if (!lineEnd.empty()) {
            AddBody(" \\\\" + lineEnd, kPercentAfter | kLineBreakAfter);
        } else {
            pendingSeparator = true;
        }
        firstRow = false;
    }
    (void)firstRow;
    std::string endLine = w.moving ? "\\protect" : "";
    if (bracket) {
        // Converting the rows may have set eqno. Such a display is written between "$$", and as
        // the begin line is already in the list by then, its "\[" is replaced there so that both
        // ends match.
        endLine = w.eqno ? "$$" : endLine + "\\]";
        if (w.eqno) {
            std::string& b = w.pieces[beginIndex].text;
            const std::size_t at = b.find("\\[");
            if (at != std::string::npos) b.replace(at, 2, "$$");
        }
    } else {
        endLine += "\\end{" + env + "}";
    }
    AddBody(endLine, kDisplayEdge);
    w.inEquation = false;
    if (closesGroup) CloseSubequations();
    return args[4].end + 1;
}

// ------------------------------------------------------------ floats and notes

bool WriteInnerParagraphs(const char* text, int start, int end, bool closeAll)
{
    // Writes a run of \PARA groups inside another construct, in a writer context of their own. The
    // result tells the caller whether each paragraph could be written; the note writers add their
    // closing brace only when it is true.
    WriterState& w = W();
    PushWriterContext();
    bool ok = true;
    int index = 0;
    int p = start;
    while (ok) {
        while (p < end && static_cast<unsigned char>(text[p]) <= ' ') ++p;
        if (!(p + 5 <= end && std::string_view(text + p, 5) == "\\PARA")) break;
        Arg a = NextBraced(text, p + 5, end);
        if (!a.Present()) break;
        p = a.end + 1;
        const std::string token(a.Inner(text));
        // A paragraph starts with a header that gives its own length, counted from the start of
        // the token: with a length of 12, the first 12 characters are the header and the rest is
        // the text. A paragraph with an impossible length is skipped, and the index does not
        // advance for it.
        const int headerLength = token.size() >= 3 ? ReadLength3(token.c_str(), 0) : 0;
        if (headerLength < 5 || headerLength > static_cast<int>(token.size())) continue;
        w.header = token.substr(0, static_cast<std::size_t>(headerLength));
        const std::string body = token.substr(static_cast<std::size_t>(headerLength));
        ok = WriteParagraphToken(body.c_str(), static_cast<int>(body.size()), false, index++, 0);
    }
    // Environments the inner paragraphs left open.
    CloseTopEnvironments(closeAll);
    // Reached after a failure too, since the loop ends by its condition and not by a return; each
    // push is thus matched by one pop.
    PopWriterContext();
    return ok;
}

namespace {

// \Qct / \Qcb with an optional short caption, or \Qlt / \Qlb.
bool FindMarkup(std::string_view arg, const char* command, std::string& shortText, std::string& body)
{
    // Finds the command anywhere in the argument, then takes an optional bracket and a required
    // group after it. Without a bracket shortText keeps the caller's value, so callers pass it in
    // empty.
    const std::size_t at = arg.find(command);
    if (at == std::string_view::npos) return false;
    const int n = static_cast<int>(arg.size());
    int p = static_cast<int>(at + std::char_traits<char>::length(command));
    Arg o = NextOptional(arg.data(), p, n);
    if (o.Present()) {
        shortText = std::string(o.Inner(arg.data()));
        p = o.end + 1;
    }
    Arg b = NextBraced(arg.data(), p, n);
    if (!b.Present()) return false;
    body = std::string(b.Inner(arg.data()));
    return true;
}

void WriteCaption(std::string_view arg, bool top)
{
    // WriteFloat calls this twice with the same argument, before and after the contents; each call
    // writes only if its own markup, \Qct for the top or \Qcb for the bottom, is present.
    WriterState& w = W();
    std::string shortText, body;
    if (!FindMarkup(arg, top ? "\\Qct" : "\\Qcb", shortText, body)) return;
    // A caption is a moving argument, so fragile commands converted inside it need their \protect.
    // The old values are saved and put back because the float may itself stand in such a context.
    const bool moving = w.moving;
    const int math = w.mathState;
    w.moving = true;
    AddBody("\\caption", kNewLine);
    if (!shortText.empty()) {
        AddBody("[", 0, PieceKind::kOpenBracket);
        ConvertText(shortText, kBreakable | kPercentAfter);
        AddBody("]", 0, PieceKind::kCloseBracket);
    }
    AddBody("{", 0);
    w.mathState = 0;
    ConvertText(body, kBreakable | kPercentAfter);
    w.mathState = math;
    AddBody("}", kLineBreakAfter);
    w.moving = moving;
}

void WriteLabel(std::string_view arg, bool top)
{
    std::string shortText, body;
    if (!FindMarkup(arg, top ? "\\Qlt" : "\\Qlb", shortText, body)) return;
    AddBody("\\label{", kNewLine);
    // Converted without flags: a label is a key, and a line break or "%" put into it could change
    // it.
    ConvertText(body, 0);
    AddBody("}", kLineBreakAfter);
}

// The declarations that open the float's first paragraph, taken out of
// the frame's paragraphs group (changed in place): written before the
// caption the document set under them, above the table or below it, they
// keep it in their scope. Their sizes stay in force in the later
// paragraphs, which lose the runs of those sizes that hold them whole.
// Empty when the first paragraph does not open so, when a size run ends
// before the paragraph does, or when nothing would be left of it.
std::string TakeOpeningDeclarations(std::string& body)
{
    struct Paragraph {
        int content = 0;  // after the header
        int close = 0;  // the closing brace of "\PARA{"
    };
    std::vector<Paragraph> paragraphs;
    for (std::size_t p = 0;;) {
        while (p < body.size() && static_cast<unsigned char>(body[p]) <= ' ') ++p;
        // The prefix is six characters long, so its brace is at p + 5 and the paragraph's header
        // starts at p + 6. The scan stops at the first paragraph that is malformed, and only those
        // before it take part in the changes.
        if (body.compare(p, 6, "\\PARA{") != 0) break;
        const int close = MatchGroup(body.c_str(), static_cast<int>(p) + 5, static_cast<int>(body.size()));
        const int headerLength = ReadLength3(body.c_str(), static_cast<int>(p) + 6);
        const int content = static_cast<int>(p) + 6 + headerLength;
        if (close < 0 || headerLength < 5 || content > close) break;
        paragraphs.push_back({content, close});
        p = static_cast<std::size_t>(close) + 1;
    }
    if (paragraphs.empty()) return {};
    // The runs of the sizes at the start of a paragraph's text that hold
    // all of it, innermost last; false when one ends before the text does.
    auto wholeRuns = [&](const Paragraph& paragraph, const std::vector<int>& runs, int& inner) {
        inner = paragraph.close;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const std::size_t name = body.find('}', static_cast<std::size_t>(paragraph.content + *run));
            if (MatchGroup(body.c_str(), static_cast<int>(name) + 1, static_cast<int>(body.size())) != inner - 1) return false;
            --inner;
        }
        return true;
    };
    const Paragraph first = paragraphs.front();
    const OpeningDeclarations opening = ReadOpeningDeclarations(
        std::string_view(body).substr(static_cast<std::size_t>(first.content), static_cast<std::size_t>(first.close - first.content)));
    int inner = 0;
    if (opening.commands.empty() || !wholeRuns(first, opening.sizeRuns, inner)) return {};
    const int restAt = first.content + opening.end;
    // Up to here the body is unchanged, so each early return leaves the paragraphs as they were
    // and the caller writes no declarations.
    if (body.substr(static_cast<std::size_t>(restAt), static_cast<std::size_t>(inner - restAt)).find_first_not_of(' ') == std::string::npos)
        return {};
    std::vector<std::string> sizes;
    // A run's offset points at its "\QTR{", five characters, after which the size's name runs to
    // the next brace. The full opening text is rebuilt so that later paragraphs can be compared
    // with it exactly.
    for (const int run : opening.sizeRuns) {
        const std::size_t name = static_cast<std::size_t>(first.content + run) + 5;
        sizes.push_back("\\QTR{" + body.substr(name, body.find('}', name) - name) + "}{");
    }
    // Later paragraphs first, so that the offsets before them hold.
    for (std::size_t k = paragraphs.size(); k-- > 1;) {
        const Paragraph& paragraph = paragraphs[k];
        std::vector<int> runs;
        int at = 0;
        for (const std::string& size : sizes) {
            if (body.compare(static_cast<std::size_t>(paragraph.content + at), size.size(), size) != 0) break;
            runs.push_back(at);
            at += static_cast<int>(size.size());
        }
        // A paragraph is changed only if it opens with all these sizes in the same order; one that
        // has only some of them, or closes one early, keeps its own.
        if (runs.size() != sizes.size() || !wholeRuns(paragraph, runs, inner)) continue;
        // The closing braces go first because they lie behind the opening text; removing the
        // opening first would shift them.
        body.erase(static_cast<std::size_t>(inner), static_cast<std::size_t>(paragraph.close - inner));
        body.erase(static_cast<std::size_t>(paragraph.content), static_cast<std::size_t>(at));
    }
    // The loop above used the same variable for the later paragraphs, so the value for the first
    // one has to be worked out again before its braces are removed.
    wholeRuns(first, opening.sizeRuns, inner);
    body.erase(static_cast<std::size_t>(inner), static_cast<std::size_t>(first.close - inner));
    body.erase(static_cast<std::size_t>(first.content), static_cast<std::size_t>(opening.end));
    return opening.commands;
}

}  // namespace

int WriteFloat(const char* text, int start, int end)
{
    // All eight groups must be present; otherwise start is returned before anything is written.
    // Group 0 holds the kind and placement, 4 the captions, 5 the labels and 7 the paragraphs.
    WriterState& w = W();
    Arg args[8];
    int p = start + 6;  // after "\FRAME"
    for (Arg& a : args) {
        a = NextBraced(text, p, end);
        if (!a.Present()) return start;
        p = a.end + 1;
    }
    const std::string_view first = args[0].Inner(text);
    bool table = false;
    bool starred = false;
    // The first capital T or F decides between table and figure, and a star right after it asks
    // for the starred form; without either letter the float is a figure. For "fT*hbx" the result
    // is "\begin{table*}[hb]": the loop below skips the "f", ignores "T" and "*", and stops at
    // "x".
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] == 'T' || first[i] == 'F') {
            table = first[i] == 'T';
            starred = i + 1 < first.size() && first[i + 1] == '*';
            break;
        }
    }
    // Placement letters: after the frame kind letter, up to the "x".
    std::string placement;
    for (std::size_t i = 1; i < first.size(); ++i) {
        const char c = first[i];
        if (c == 'x') break;
        if (c == '!' || c == 'b' || c == 'h' || c == 'p' || c == 't' || c == 'H') placement.push_back(c);
    }
    const std::string env = std::string(table ? "table" : "figure") + (starred ? "*" : "");
    std::string begin = "\\begin{" + env + "}";
    if (!placement.empty()) begin += "[" + placement + "]";
    AddBody(begin, kNewLine | kLineBreakAfter, PieceKind::kNeedsBraces);
    // A copy, since TakeOpeningDeclarations cuts the declarations out of the text it is given.
    std::string paragraphs(args[7].Inner(text));
    if (first.find(kCaptionAfterDeclarationsMark) != std::string_view::npos) {
        const std::string declarations = TakeOpeningDeclarations(paragraphs);
        if (!declarations.empty()) AddBody(declarations, kNewLine | kLineBreakAfter);
    }
    WriteCaption(args[4].Inner(text), true);
    WriteLabel(args[5].Inner(text), true);
    // In REVTeX mode a figure is written with its captions and labels only, while a table keeps
    // its paragraphs.
    if (!(w.revtexMode && !table)) {
        // While the depth is above zero, WriteFootnote leaves marks in the float and collects the
        // note texts. A counter rather than a flag lets floats nest: the texts are flushed below
        // only when the outermost one has ended.
        ++w.noteDeferDepth;
        WriteInnerParagraphs(paragraphs.c_str(), 0, static_cast<int>(paragraphs.size()), true);
        --w.noteDeferDepth;
    }
    WriteCaption(args[4].Inner(text), false);
    WriteLabel(args[5].Inner(text), false);
    // A comment right after the float stays on its end's line: on the next
    // one, the line end before it would be a blank of the text.
    const bool commentFollows = std::string_view(text + p, static_cast<std::size_t>(std::max(end - p, 0))).starts_with("\\QCOM{");
    AddBody("\\end{" + env + "}", commentFollows ? kNewLine : (kNewLine | kLineBreakAfter));
    if (w.noteDeferDepth == 0) FlushDeferredFootnotes(false);
    return p;
}

int WriteFootnote(const char* text, int start, int end)
{
    WriterState& w = W();
    int p = start + 9;  // after "\FOOTNOTE"
    Arg number = NextOptional(text, p, end);
    if (number.Present()) p = number.end + 1;
    Arg type = NextBraced(text, p, end);
    if (!type.Present()) return start;
    Arg body = NextBraced(text, type.end + 1, end);
    if (!body.Present()) return start;
    const std::string num = number.Present() ? std::string(number.Inner(text)) : std::string();
    const std::string_view kind = type.Inner(text);
    // A note's text given apart from its mark (\footnotetext) stands where
    // the document put it, in a float or table too: written there as a
    // mark that keeps the text, it would print a second mark.
    const bool textOnly = !kind.empty() && kind[0] == 't';
    // A direct note is written in place as \footnote, \footnotetext or \thanks; one that is not
    // becomes a \QQfnmark here and a \QQfntext later. Text given apart from its mark is exempt
    // from the float's deferral, but not from the test on bin.
    const bool direct = w.bin != 2 && (w.noteDeferDepth == 0 || textOnly);
    const std::string command = w.moving ? "\\protect\\footnote" : "\\footnote";
    // For a mark alone the body group must be present but is only skipped. A mark with its own
    // number does not advance the counter, just as TeX's own counter stays put for it.
    if (!kind.empty() && kind[0] == 'm') {
        std::string mark = command + "mark";
        if (!num.empty()) {
            AddBody(mark, kPercentAfter);
            AddBody("[" + num + "]", 0, PieceKind::kNeedsBraces);
        } else {
            AddBody(mark + " ", kPercentAfter);
            ++w.footnoteCounter;
        }
        return body.end + 1;
    }
    std::string open;
    // Inside the abstract a direct note becomes \thanks, which takes no optional number, so a
    // given number is left out below.
    const bool thanks = direct && w.inAbstract;
    if (direct) {
        open = thanks ? "\\thanks" : command + (textOnly ? "text" : "");
    } else {
        open = "\\QQfnmark";
    }
    if (!num.empty() && !thanks) open += "[" + num + "]";
    if (!direct) {
        // The mark keeps the note's text, which is what the file is read
        // back from; a copy of it is typeset after the enclosing construct.
        AddBody(open + "{", kPercentAfter | kPercentBeforeNext);
        if (num.empty()) ++w.footnoteCounter;
        // Taken after the mark's opening piece, so the range copied below holds just the note's
        // inner text. The pieces are copied and not moved, because the mark keeps them as well.
        const std::size_t first = w.pieces.size();
        const bool ok = WriteInnerParagraphs(text, body.start + 1, body.end, true);
        DeferredFootnote note;
        // An unnumbered note stores the counter's value; -1 marks one with an explicit number,
        // which FlushDeferredFootnotes leaves out of its counting.
        note.number = num.empty() ? w.footnoteCounter : -1;
        // This first piece is left unfinished on purpose: the flush adds the number and "}{" to
        // it, so it must stay at the front of the list.
        note.pieces.push_back(Piece{3, "\\QQfntext{", kNewLine, 0, 0, 0, ""});
        note.pieces.insert(note.pieces.end(), w.pieces.begin() + static_cast<std::ptrdiff_t>(first), w.pieces.end());
        note.pieces.push_back(Piece{3, "}", kPercentAfter | kLineBreakAfter, 0, 0, 0, ""});
        if (ok) AddBody("}", kPercentAfter);
        w.deferredNotes.push_back(std::move(note));
        return body.end + 1;
    }
    if (num.empty() && !textOnly) ++w.footnoteCounter;
    AddBody(open + "{", kPercentAfter | kPercentBeforeNext);
    if (WriteInnerParagraphs(text, body.start + 1, body.end, true)) AddBody("}", kPercentAfter);
    return body.end + 1;
}

void FlushDeferredFootnotes(bool writeNow)
{
    WriterState& w = W();
    // With nothing deferred the counter is not reset either, so the count goes on until a flush
    // really writes notes.
    if (w.deferredNotes.empty()) return;
    PieceList chain;
    int offset = 0;
    for (DeferredFootnote& note : w.deferredNotes) {
        // Each note gets the step from the numbered note before it, not its own number. Stored
        // numbers 2, -1 and 4 give 2, 0 and 2: after the first the offset is 2, the explicit one
        // leaves it alone, and the last adds 4 - 2.
        int n = note.number < 0 ? 0 : note.number - offset;
        if (note.number >= 0) offset += n;
        if (!note.pieces.empty()) note.pieces.front().text += std::to_string(n) + "}{";
        for (Piece& piece : note.pieces) {
            piece.key = 3;
            chain.push_back(std::move(piece));
        }
    }
    w.deferredNotes.clear();
    // The relative numbers restart after the flush.
    w.footnoteCounter = 0;
    // When writing now, the notes go straight to the output and do not enter the body's list of
    // pieces.
    if (writeNow) {
        FlushPieces(chain, false, 0, 1);
        return;
    }
    for (Piece& piece : chain) w.pieces.push_back(std::move(piece));
    // These pieces bypass AddBody, so the end mark is moved by hand. WriteEquation, for one,
    // counts back from it to find the piece it has just added.
    w.lastBody = w.pieces.size();
}

int WriteMarginNote(const char* text, int start, int end)
{
    // The bracket's text is copied unchanged, brackets included, while the note's body goes
    // through the paragraph writer. A missing body returns start before anything is written.
    int p = start + 10;  // after "\marginpar"
    Arg option = NextOptional(text, p, end);
    if (option.Present()) p = option.end + 1;
    Arg body = NextBraced(text, p, end);
    if (!body.Present()) return start;
    std::string open = "\\marginpar";
    if (option.Present()) open += std::string(text + option.start, static_cast<std::size_t>(option.end - option.start + 1));
    AddBody(open + "{", kPercentAfter | kNewLine);
    if (WriteInnerParagraphs(text, body.start + 1, body.end, true)) AddBody("}", kPercentAfter);
    return body.end + 1;
}

int WriteCustomNote(const char* text, int start, int end)
{
    // Unlike the margin note, the optional argument is converted as text, between bracket pieces
    // of their own kind. The type group is copied with its braces as it stands, since it is a name
    // and not text to convert.
    int p = start + 11;  // after "\CustomNote"
    Arg option = NextOptional(text, p, end);
    if (option.Present()) p = option.end + 1;
    Arg type = NextBraced(text, p, end);
    if (!type.Present()) return start;
    Arg body = NextBraced(text, type.end + 1, end);
    if (!body.Present()) return start;
    AddBody("\\CustomNote", kPercentAfter | kNewLine);
    if (option.Present()) {
        AddBody("[", 0, PieceKind::kOpenBracket);
        ConvertText(option.Inner(text), kBreakable | kPercentAfter);
        AddBody("]", 0, PieceKind::kCloseBracket);
    }
    AddBody(std::string(text + type.start, static_cast<std::size_t>(type.end - type.start + 1)), 0);
    AddBody("{", kPercentBeforeNext);
    if (WriteInnerParagraphs(text, body.start + 1, body.end, true)) AddBody("}", kPercentAfter);
    return body.end + 1;
}

}  // namespace nativewriter
