#include "KeptTables.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "DocumentMacros.h"
#include "ShortEquations.h"
#include "TableReader.h"
#include "AsciiText.h"

namespace filtercore {
namespace {

constexpr std::string_view kEndMarks[] = {"endfirsthead", "endhead", "endfoot", "endlastfoot"};

using asciitext::IsLetter;

using asciitext::IsBlank;

std::size_t SkipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// The name of the control sequence whose backslash is at text[at]: its
// letters, or the one sign of a control symbol.
std::string_view ControlName(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size()) return {};
    std::size_t end = at + 1;
    while (end < text.size() && IsLetter(text[end])) ++end;
    return end == at + 1 ? text.substr(at + 1, 1) : text.substr(at + 1, end - at - 1);
}

// Calls visit(at, name) for each control sequence outside braces in
// text[from, to), comments passed over, until visit answers false.
template <typename Visit> void ForEachOuterCommand(std::string_view text, std::size_t from, std::size_t to, Visit visit)
{
    int depth = 0;
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            while (i + 1 < to && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth > 0) --depth;
        } else if (c == '\\') {
            const std::string_view name = ControlName(text, i);
            if (depth == 0 && !visit(i, name)) return;
            i += name.size();
        }
    }
}

// The end of the bracketed argument that opens at text[at] ("[" outside
// braces up to its "]"); npos when it does not close.
std::size_t BracketEnd(std::string_view text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}') --depth;
        else if (text[i] == ']' && depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

// After "\name", blanks, an optional star and an optional argument: where
// the next braced argument should open.
std::size_t AfterStarAndOption(std::string_view text, std::size_t at)
{
    at = SkipSpace(text, at);
    if (at < text.size() && text[at] == '*') at = SkipSpace(text, at + 1);
    if (at < text.size() && text[at] == '[') {
        const std::size_t end = BracketEnd(text, at);
        if (end == std::string_view::npos) return end;
        at = SkipSpace(text, end);
    }
    return at;
}

// Line ends of the kept text become blanks: a caption or a note is one
// run of text.
std::string OneLine(std::string_view text)
{
    std::string out;
    for (const char c : text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Takes the first \label{key} out of text; its key, or empty.
std::string TakeLabel(std::string& text)
{
    std::string key;
    ForEachOuterCommand(text, 0, text.size(), [&](std::size_t at, std::string_view name) {
        if (name != "label") return true;
        const std::size_t open = SkipSpace(text, at + 6);
        const std::size_t end = open < text.size() && text[open] == '{' ? BraceGroupEnd(text, open) : std::string::npos;
        if (end == std::string::npos) return true;
        key = text.substr(open + 1, end - open - 2);
        text.erase(at, end - at);
        return false;
    });
    return key;
}

struct Caption {
    std::string text;
    std::string label;
};

// Takes the first \caption outside braces out of text with its label. In a
// long table the caption stands in a row of its own, which goes with it.
std::optional<Caption> TakeCaption(std::string& text, bool inRow)
{
    std::size_t start = std::string::npos;
    ForEachOuterCommand(text, 0, text.size(), [&](std::size_t at, std::string_view name) {
        if (name != "caption") return true;
        start = at;
        return false;
    });
    if (start == std::string::npos) return std::nullopt;
    const std::size_t open = AfterStarAndOption(text, start + 8);
    if (open >= text.size() || text[open] != '{') return std::nullopt;
    const std::size_t end = BraceGroupEnd(text, open);
    if (end == std::string::npos) return std::nullopt;
    Caption caption;
    caption.text = text.substr(open + 1, end - open - 2);
    caption.label = TakeLabel(caption.text);
    caption.text = OneLine(caption.text);
    std::size_t stop = end;
    if (inRow) {
        stop = text.size();
        ForEachOuterCommand(text, end, text.size(), [&](std::size_t at, std::string_view name) {
            if (name != "\\" && name != "tabularnewline") return true;
            stop = at + 1 + name.size();
            return false;
        });
    }
    std::string rest = text.substr(end, stop - end);
    if (caption.label.empty()) caption.label = TakeLabel(rest);
    text.erase(start, stop - start);
    return caption;
}

// The table object the array reader makes of a tabular at text[begin],
// which ends at limit: its head and its cells with their LaTeX as written.
std::optional<std::string> TableObject(const std::string& text, std::size_t begin, std::size_t limit)
{
    ArrayReader table(text.c_str(), static_cast<int>(begin), static_cast<int>(limit));
    if (!table.CanRepresent() || table.Rows() == 0 || table.Columns() == 0) return std::nullopt;
    TextString head;
    table.WriteArray(head);
    std::string out(head.view());
    for (int row = 1; row <= table.Rows(); ++row) {
        for (int column = 1; column <= table.Columns();) {
            TextString opening;
            const char* content = nullptr;
            int length = 0;
            const int span = table.CellAt(column, row, opening, content, length);
            if (span <= 0) {
                ++column;
                continue;
            }
            out += "\\CELL";
            out += opening.view();
            out += "{";
            if (content != nullptr && length > 0) out.append(content, static_cast<std::size_t>(length));
            out += "}";
            column += span;
        }
    }
    return out;
}

// A paragraph of a frame, with the header the reader writes: its length
// (three digits, counted with them) and the body text tag.
std::string FrameParagraph(const std::string& text)
{
    const std::string header = "<p type=\"texpara\" tag=\"Body Text\" >";
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(header.size() + 3) % 1000);
    return "\\PARA{" + std::string(digits) + header + text + "}";
}

// A table frame (a float, as the reader writes one for a table
// environment) holding the paragraphs, with its caption and label.
std::string TableFrame(const std::optional<Caption>& caption, const std::string& paragraphs)
{
    std::string out = "\\FRAME{f    xT }{}{}{}{";
    if (caption) out += "\\Qct{" + caption->text + "}";
    out += "}{";
    if (caption && !caption->label.empty()) out += "\\Qlt{" + caption->label + "}";
    return out + "}{}{" + paragraphs + "}";
}

// The environment's body: after "\begin{name}" and its optional argument up
// to the last "\end{name}"; npos in from when the text is not the whole
// environment.
std::string_view EnvironmentBody(std::string_view kept, std::string_view name, std::size_t& from)
{
    from = std::string_view::npos;
    const std::string begin = "\\begin{" + std::string(name) + "}";
    const std::size_t at = SkipSpace(kept, 0);
    if (kept.compare(at, begin.size(), begin) != 0) return {};
    std::size_t open = SkipSpace(kept, at + begin.size());
    if (open < kept.size() && kept[open] == '[') open = BracketEnd(kept, open);
    const std::size_t close = kept.rfind("\\end{" + std::string(name) + "}");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    from = open;
    return kept.substr(open, close - open);
}

std::optional<std::string> LongTable(std::string_view name, std::string_view kept)
{
    std::size_t from = 0;
    const std::string_view body = EnvironmentBody(kept, name, from);
    if (from == std::string_view::npos) return std::nullopt;
    const std::size_t open = SkipSpace(body, 0);
    if (open >= body.size() || body[open] != '{') return std::nullopt;
    const std::size_t specEnd = BraceGroupEnd(body, open);
    if (specEnd == std::string_view::npos) return std::nullopt;
    const std::string_view spec = body.substr(open, specEnd - open);

    // The rows are parted by the marks that end a head or a foot; what
    // follows the last mark is the body. One page shows the first head (the
    // head when there is none), the body and the last foot (the foot when
    // there is none).
    std::string_view parts[4];
    bool marked[4] = {false, false, false, false};
    std::size_t partStart = specEnd;
    ForEachOuterCommand(body, specEnd, body.size(), [&](std::size_t at, std::string_view word) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (word != kEndMarks[k]) continue;
            parts[k] = body.substr(partStart, at - partStart);
            marked[k] = true;
            partStart = at + 1 + word.size();
        }
        return true;
    });
    std::string rows(marked[0] ? parts[0] : parts[1]);
    rows += body.substr(std::min(partStart, body.size()));
    rows += marked[3] ? parts[3] : parts[2];

    const std::optional<Caption> caption = TakeCaption(rows, true);
    const std::string tabular = "\\begin{tabular}" + std::string(spec) + rows + "\\end{tabular}";
    const std::optional<std::string> table = TableObject(tabular, 0, tabular.size());
    if (!table) return std::nullopt;
    if (!caption) return *table;
    return TableFrame(caption, FrameParagraph(*table));
}

// Whether text holds nothing but blanks, comments and declarations without
// arguments (\centering, \small): what sets no text of its own.
bool OnlyDeclarations(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsBlank(text[i])) continue;
        if (text[i] == '%') {
            while (i + 1 < text.size() && text[i + 1] != '\n' && text[i + 1] != '\r') ++i;
            continue;
        }
        if (text[i] != '\\' || i + 1 >= text.size() || !IsLetter(text[i + 1])) return false;
        const std::string_view name = ControlName(text, i);
        i += name.size();
        const std::size_t next = SkipSpace(text, i + 1);
        if (next < text.size() && (text[next] == '{' || text[next] == '[')) return false;
    }
    return true;
}

std::optional<std::string> NotesTable(std::string_view kept)
{
    std::size_t from = 0;
    const std::string_view body = EnvironmentBody(kept, "threeparttable", from);
    if (from == std::string_view::npos) return std::nullopt;
    std::string text(body);

    // A note's mark in a cell is set as a superscript, as the reader writes
    // \textsuperscript.
    for (std::size_t at = text.find("\\tnote"); at != std::string::npos; at = text.find("\\tnote", at + 1)) {
        if (ControlName(text, at) != "tnote") continue;
        const std::size_t open = SkipSpace(text, at + 6);
        const std::size_t end = open < text.size() && text[open] == '{' ? BraceGroupEnd(text, open) : std::string::npos;
        if (end == std::string::npos) continue;
        const std::string mark = text.substr(open + 1, end - open - 2);
        const std::string raised = "\\QTO{textsuperscript}{\\textsuperscript{" + mark + "}}";
        text.replace(at, end - at, raised);
    }

    const std::optional<Caption> caption = TakeCaption(text, false);

    // The tabular and the notes, each a whole environment outside braces.
    std::size_t tableAt = std::string::npos;
    std::size_t notesAt = std::string::npos;
    ForEachOuterCommand(text, 0, text.size(), [&](std::size_t at, std::string_view word) {
        if (word != "begin") return true;
        const TextString environment = BeginEnvironmentName(text.c_str(), static_cast<int>(at), static_cast<int>(text.size()));
        const std::string_view named = environment.view();
        if (tableAt == std::string::npos && (named == "tabular" || named == "tabular*")) tableAt = at;
        if (notesAt == std::string::npos && named == "tablenotes") notesAt = at;
        return true;
    });
    if (tableAt == std::string::npos) return std::nullopt;
    const int tableEnd = FindEnvironmentEnd(text.c_str(), static_cast<int>(tableAt), static_cast<int>(text.size()), {});
    if (tableEnd < 0) return std::nullopt;
    const std::optional<std::string> table = TableObject(text, tableAt, static_cast<std::size_t>(tableEnd));
    if (!table) return std::nullopt;

    // Notes inside the tabular are no notes of the environment's own.
    if (notesAt > tableAt && notesAt < static_cast<std::size_t>(tableEnd)) notesAt = std::string::npos;
    std::string notes;
    std::size_t notesEnd = std::string::npos;
    if (notesAt != std::string::npos) {
        const int end = FindEnvironmentEnd(text.c_str(), static_cast<int>(notesAt), static_cast<int>(text.size()), {});
        if (end < 0) return std::nullopt;
        notesEnd = static_cast<std::size_t>(end);
        std::size_t inner = 0;
        const std::string_view list = EnvironmentBody(std::string_view(text).substr(notesAt, notesEnd - notesAt), "tablenotes", inner);
        // Each \item[mark] text is one note: its mark raised, the notes one
        // under the other.
        std::vector<std::size_t> items;
        ForEachOuterCommand(list, 0, list.size(), [&](std::size_t at, std::string_view word) {
            if (word == "item") items.push_back(at);
            return true;
        });
        for (std::size_t k = 0; k < items.size(); ++k) {
            std::size_t at = SkipSpace(list, items[k] + 5);
            const std::size_t stop = k + 1 < items.size() ? items[k + 1] : list.size();
            std::string mark;
            if (at < stop && list[at] == '[') {
                const std::size_t close = BracketEnd(list, at);
                if (close != std::string_view::npos && close <= stop) {
                    mark = std::string(list.substr(at + 1, close - at - 2));
                    at = close;
                }
            }
            const std::string note = OneLine(list.substr(at, stop - at));
            if (!notes.empty()) notes += " \\newline ";
            // The mark is the note's label, set apart from its text.
            if (!mark.empty()) notes += "\\QTO{textsuperscript}{\\textsuperscript{" + mark + "}} ";
            notes += note;
        }
        if (items.empty()) notes = OneLine(list);
    }

    // Text of the environment besides these parts is kept before the table;
    // declarations (\centering, \small) set nothing and are dropped.
    std::string rest = text;
    const auto cutTable = [&] { rest.erase(tableAt, static_cast<std::size_t>(tableEnd) - tableAt); };
    const auto cutNotes = [&] {
        if (notesEnd != std::string::npos) rest.erase(notesAt, notesEnd - notesAt);
    };
    // The later part first, so that the earlier one keeps its place.
    if (notesEnd != std::string::npos && notesAt > tableAt) {
        cutNotes();
        cutTable();
    } else {
        cutTable();
        cutNotes();
    }
    std::string paragraphs;
    if (!OnlyDeclarations(rest)) paragraphs += FrameParagraph(OneLine(rest));
    paragraphs += FrameParagraph(*table);
    if (!notes.empty()) paragraphs += FrameParagraph(notes);
    return TableFrame(caption, paragraphs);
}

// An environment whose begin code opens a tabular: its text after
// \begin{name} is the tabular's column format and rows.
std::optional<std::string> OpenedTabular(std::string_view name, std::string_view kept)
{
    const std::string begin = "\\begin{" + std::string(name) + "}";
    const std::size_t at = SkipSpace(kept, 0);
    const std::size_t close = kept.rfind("\\end{" + std::string(name) + "}");
    if (kept.compare(at, begin.size(), begin) != 0 || close == std::string_view::npos || close < at + begin.size()) return std::nullopt;
    std::size_t open = SkipSpace(kept, at + begin.size());
    // The tabular's position ([t], [b]) may come before its column format;
    // it places the table on its line and prints nothing.
    std::string position;
    if (open < close && kept[open] == '[') {
        const std::size_t shut = BracketEnd(kept, open);
        if (shut == std::string_view::npos || shut > close) return std::nullopt;
        position = std::string(kept.substr(open, shut - open));
        open = SkipSpace(kept, shut);
    }
    if (open >= close || kept[open] != '{') return std::nullopt;
    const std::string tabular = "\\begin{tabular}" + position + std::string(kept.substr(open, close - open)) + "\\end{tabular}";
    // A row wider than the column format is one whose row ends a command
    // of the document hides (\newcommand{\End}{\\\\}): the rows as written
    // are not the table's, and the text stays as it is.
    const std::size_t specEnd = BraceGroupEnd(kept, open);
    if (specEnd == std::string_view::npos) return std::nullopt;
    const std::string format = "\\begin{tabular}" + std::string(kept.substr(open, specEnd - open)) + "\\end{tabular}";
    ArrayReader columns(format.c_str(), 0, static_cast<int>(format.size()));
    ArrayReader rows(tabular.c_str(), 0, static_cast<int>(tabular.size()));
    if (!columns.CanRepresent() || !rows.CanRepresent() || rows.Columns() > columns.Columns()) return std::nullopt;
    return TableObject(tabular, 0, tabular.size());
}

// A table given its width before its column format (tabularx, tabulary):
// the tools bundle collects the rows and sets them as a tabular of that
// width, its own column letters (X, the columns that share the width
// left; tabulary's L, C, R and J) made paragraph columns. A page or a
// word-processor file sets the width itself: the rows are those of a
// tabular with the columns' alignments.
std::optional<std::string> WidthFirstTable(std::string_view name, std::string_view kept)
{
    std::size_t from = 0;
    const std::string_view body = EnvironmentBody(kept, name, from);
    if (from == std::string_view::npos) return std::nullopt;
    const std::size_t widthOpen = SkipSpace(body, 0);
    if (widthOpen >= body.size() || body[widthOpen] != '{') return std::nullopt;
    const std::size_t widthEnd = BraceGroupEnd(body, widthOpen);
    if (widthEnd == std::string_view::npos) return std::nullopt;
    const std::size_t open = SkipSpace(body, widthEnd);
    if (open >= body.size() || body[open] != '{') return std::nullopt;
    const std::size_t specEnd = BraceGroupEnd(body, open);
    if (specEnd == std::string_view::npos) return std::nullopt;
    // The column letters at the format's top level; a group (a p column's
    // width, >{...} code) is copied as it stands.
    std::string spec;
    for (std::size_t i = open + 1; i + 1 < specEnd; ++i) {
        const char c = body[i];
        if (c == '{') {
            const std::size_t end = BraceGroupEnd(body, i);
            if (end == std::string_view::npos || end > specEnd - 1) return std::nullopt;
            spec.append(body, i, end - i);
            i = end - 1;
            continue;
        }
        spec += c == 'X' || c == 'L' || c == 'J' ? 'l' : c == 'C' ? 'c' : c == 'R' ? 'r' : c;
    }
    const std::string tabular = "\\begin{tabular}{" + spec + "}" + std::string(body.substr(specEnd)) + "\\end{tabular}";
    return TableObject(tabular, 0, tabular.size());
}

}  // namespace

std::optional<std::string> KeptTableMarkup(std::string_view name, std::string_view kept, const OpensTabular& opensTabular)
{
    if (name == "longtable" || name == "longtable*") return LongTable(name, kept);
    if (name == "threeparttable") return NotesTable(kept);
    if (name == "tabularx" || name == "tabulary") return WidthFirstTable(name, kept);
    const std::string begin = "\\begin{" + std::string(name) + "}";
    if (opensTabular && kept.substr(SkipSpace(kept, 0)).starts_with(begin) && opensTabular(name)) return OpenedTabular(name, kept);
    return std::nullopt;
}

namespace {

// Each command of the document's own that ends a row (its expansion is
// \\ with an optional space: \newcommand{\End}{\\[4ex]}) or names another
// command (\let\N=\Node) written out, so that the rows of a table are
// found and the package's commands in its cells known; the others stay.
void WriteOutRowEnds(std::string& kept, const DocumentMacros& macros)
{
    std::map<std::string, std::optional<std::string>, std::less<>> ends;
    for (std::size_t at = kept.find('\\'); at != std::string::npos; at = kept.find('\\', at + 1)) {
        std::size_t end = at + 1;
        while (end < kept.size() && std::isalpha(static_cast<unsigned char>(kept[end]))) ++end;
        if (end == at + 1) {
            ++at;
            continue;
        }
        const std::string name = kept.substr(at + 1, end - at - 1);
        auto known = ends.find(name);
        if (known == ends.end()) {
            std::optional<std::string> written;
            std::string expanded = "\\" + name;
            if (macros.Defines(name) && macros.Expand(expanded)) {
                const std::string_view e = asciitext::TrimView(expanded);
                if (e.size() >= 2 && e.compare(0, 2, "\\\\") == 0 &&
                    (e.size() == 2 || (e[2] == '[' && e.back() == ']' && e.find_first_of("\\{}", 2) == std::string_view::npos)))
                    written = std::string(e);
                // A name for another command (\let\N=\Node): that command.
                if (e.size() > 1 && e[0] == '\\' &&
                    std::all_of(e.begin() + 1, e.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }))
                    written = std::string(e) + (end < kept.size() && std::isalpha(static_cast<unsigned char>(kept[end])) ? " " : "");
            }
            known = ends.emplace(name, written).first;
        }
        if (known->second) {
            kept.replace(at, end - at, *known->second);
            at += known->second->size() - 1;
        } else {
            at = end - 1;
        }
    }
}

// Whether TeX text holds a macro parameter (#1 ... #9, not \#).
bool HoldsMacroParameter(std::string_view text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '#' && text[i + 1] >= '1' && text[i + 1] <= '9') return true;
    }
    return false;
}

// Whether every group the text opens it closes, and no group it closes
// began before it (escaped braces not counted).
bool BalancedGroups(std::string_view text)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// Whether text[at] lies in the body of a definition the text makes
// (\newcommand, \def, \newenvironment and their kin): the body prints
// nothing where it stands, its tabular is no table there.
bool InDefinitionBody(std::string_view text, std::size_t at)
{
    for (std::size_t i = text.find('\\'); i != std::string_view::npos && i < at; i = text.find('\\', i + 1)) {
        std::size_t j = i + 1;
        while (j < text.size() && IsLetter(text[j])) ++j;
        const std::string_view word = text.substr(i + 1, j - i - 1);
        if (word.empty()) {
            ++i;  // an escaped character
            continue;
        }
        const bool command = word == "newcommand" || word == "renewcommand" || word == "providecommand";
        const bool environment = word == "newenvironment" || word == "renewenvironment";
        const bool def = word == "def" || word == "gdef" || word == "edef" || word == "xdef";
        if (!command && !environment && !def) continue;
        if (j < text.size() && text[j] == '*') ++j;
        j = SkipSpace(text, j);
        // The name: a group, or a control word.
        if (j < text.size() && text[j] == '{') {
            j = BraceGroupEnd(text, j);
        } else if (j < text.size() && text[j] == '\\') {
            ++j;
            while (j < text.size() && IsLetter(text[j])) ++j;
        } else {
            continue;
        }
        if (j == std::string_view::npos) return false;
        if (def) {
            j = text.find('{', j);  // past the parameter text
        } else {
            for (int k = 0; k < 2; ++k) {
                j = SkipSpace(text, j);
                if (j < text.size() && text[j] == '[') j = BracketEnd(text, j);
                if (j == std::string_view::npos) return false;
            }
            j = SkipSpace(text, j);
        }
        for (int body = 0; body < (environment ? 2 : 1); ++body) {
            if (j == std::string_view::npos || j >= text.size() || text[j] != '{') break;
            const std::size_t end = BraceGroupEnd(text, j);
            if (end == std::string_view::npos || (j < at && at < end)) return true;
            j = SkipSpace(text, end);
        }
    }
    return false;
}

// The tabular a command of the document's own sets, when that is all its
// expansion does (in a box: \hbox{\begin{tabular}...\end{tabular}}): a
// gloss's word over its translation, a leaf of two lines saved in a box.
// Its arguments printed one after another would run the words together.
std::optional<std::string> OwnCommandTabular(std::string_view kept, const DocumentMacros& macros)
{
    std::string expanded(kept);
    if (!macros.Expand(expanded) || expanded == kept) return std::nullopt;
    std::string_view e = asciitext::TrimView(expanded);
    for (const std::string_view box : {"\\hbox{", "\\mbox{"}) {
        if (e.starts_with(box) && BraceGroupEnd(e, box.size() - 1) == e.size()) {
            e = asciitext::TrimView(e.substr(box.size(), e.size() - box.size() - 1));
            break;
        }
    }
    constexpr std::string_view kBegin = "\\begin{tabular}", kEnd = "\\end{tabular}";
    if (!e.starts_with(kBegin) || !e.ends_with(kEnd) || e.find(kBegin, kBegin.size()) != std::string_view::npos || !BalancedGroups(e))
        return std::nullopt;
    return std::string(e);
}

}  // namespace

void KeptTablesAsTables(std::string& text, const OpensTabular& opensTabular, DocumentCode* code, const DocumentMacros* macros)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = BraceGroupEnd(text, at + kKept.size() - 1);
        if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
        const std::size_t end = BraceGroupEnd(text, nameEnd);
        if (end == std::string::npos) continue;
        const std::string_view name = std::string_view(text).substr(at + kKept.size(), nameEnd - at - kKept.size() - 1);
        std::string kept = text.substr(nameEnd + 1, end - nameEnd - 2);
        const std::string asKept = kept;
        if (macros != nullptr && opensTabular && opensTabular(name)) WriteOutRowEnds(kept, *macros);
        if (code != nullptr && code->IsReset()) {
            // The class's and packages' commands in the cells print what
            // their code prints (a tree's node given a saved box prints the
            // box), each cell a group as in TeX.
            if (opensTabular && opensTabular(name)) {
                ClassCodeEvaluator& evaluator = code->Evaluator();
                PrintClassCalls(
                    kept, evaluator,
                    [&](std::string_view command, bool environment) { return !environment && evaluator.FilesDefine(command, false); }, true,
                    true);
            }
            code->DropUnprintedArguments(kept);
        }
        std::optional<std::string> markup = KeptTableMarkup(name, kept, opensTabular);
        if (!markup && kept != asKept) markup = KeptTableMarkup(name, asKept, opensTabular);
        if (!markup) continue;
        text.replace(at, end - at, *markup);
        at += markup->size() - 1;
    }
    // The command as the reader kept it (\QTO{name}{\name...}), or alone in
    // a group (a saved box printed where a package's command uses it).
    if (macros != nullptr) {
        for (std::size_t at = text.find_first_of('\\'); at != std::string::npos; at = text.find_first_of('\\', at + 1)) {
            std::size_t open = std::string::npos;
            std::string_view name;
            if (text.compare(at, kKept.size(), kKept) == 0) {
                const std::size_t nameEnd = BraceGroupEnd(text, at + kKept.size() - 1);
                if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
                name = std::string_view(text).substr(at + kKept.size(), nameEnd - at - kKept.size() - 1);
                open = nameEnd;
            } else if (at > 0 && text[at - 1] == '{' && (at < 2 || text[at - 2] != '\\')) {
                std::size_t wordEnd = at + 1;
                while (wordEnd < text.size() && IsLetter(text[wordEnd])) ++wordEnd;
                name = std::string_view(text).substr(at + 1, wordEnd - at - 1);
                open = at - 1;
            }
            if (open == std::string::npos || name.empty() || !macros->Defines(name)) continue;
            const std::size_t end = BraceGroupEnd(text, open);
            if (end == std::string::npos) continue;
            const std::optional<std::string> tabular = OwnCommandTabular(std::string_view(text).substr(open + 1, end - open - 2), *macros);
            if (!tabular) continue;
            const std::size_t from = open < at ? open + 1 : at;
            const std::size_t to = open < at ? end - 1 : end;
            text.replace(from, to - from, *tabular);
            at = from + tabular->size() - 1;
        }
    }
    // A tabular written inside kept text (the text of a package's
    // environment the reader kept whole, a grading table in an exercise
    // sheet) is a table as well; one the array reader cannot represent (its
    // column format made by a command no one expanded) stays as written.
    constexpr std::string_view kBegin = "\\begin{tabular}", kEnd = "\\end{tabular}";
    for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        // The innermost first: a table in a cell is the cell's text.
        const std::size_t next = text.find(kBegin, at + kBegin.size());
        const std::size_t close = text.find(kEnd, at + kBegin.size());
        if (close == std::string::npos) break;
        if (next != std::string::npos && next < close) continue;
        const std::size_t end = close + kEnd.size();
        const std::string tabular = text.substr(at, end - at);
        // Its begin and end in one group: a begin and an end given to two
        // commands' arguments (\NoCaseChange{\begin{tabular}{ll}} ...
        // \NoCaseChange{\end{tabular}}) are no table the text can hold.
        if (!BalancedGroups(tabular) || InDefinitionBody(text, at)) continue;
        // One that holds a macro parameter is the body of a loop a command
        // of the class or a package runs (a table per item of a list): code,
        // which the call prints, not a table of the text.
        if (HoldsMacroParameter(tabular)) continue;
        const std::optional<std::string> table = TableObject(tabular, 0, tabular.size());
        if (!table) continue;
        text.replace(at, end - at, *table);
        at += table->size() - 1;
    }
}

}  // namespace filtercore
