#include "ShortEquations.h"
#include "AsciiText.h"
#include "FontCommands.h"
#include "DocumentKeys.h"

#include <algorithm>
#include <cctype>

namespace filtercore {

namespace {

bool IsNumber(std::string_view t)
{
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    t.remove_prefix(first);
    if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

using asciitext::IsLetter;

// The text calls the control word (not one that merely begins with it).
bool HasCommand(std::string_view text, std::string_view word)
{
    for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
        if (text.compare(at + 1, word.size(), word) != 0) continue;
        const std::size_t end = at + 1 + word.size();
        if (end >= text.size() || !IsLetter(text[end])) return true;
    }
    return false;
}

}  // namespace

std::size_t BraceGroupEnd(std::string_view t, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

std::size_t SkipBlanks(std::string_view t, std::size_t i)
{
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    return i;
}

void ExpandShortEquations(std::string& text)
{
    constexpr std::string_view kEqn = "\\EQN";
    for (std::size_t at = text.find(kEqn); at != std::string::npos; at = text.find(kEqn, at + 1)) {
        const std::size_t after = at + kEqn.size();
        if (after < text.size() && IsLetter(text[after])) continue;
        const std::size_t open1 = SkipBlanks(text, after);
        if (open1 >= text.size() || text[open1] != '{') continue;
        const std::size_t end1 = BraceGroupEnd(text, open1);
        if (end1 == std::string::npos) continue;
        const std::string_view body = std::string_view(text).substr(open1 + 1, end1 - open1 - 2);
        if (IsNumber(body)) continue;
        const std::size_t open2 = SkipBlanks(text, end1);
        if (open2 >= text.size() || text[open2] != '{') continue;
        const std::size_t end2 = BraceGroupEnd(text, open2);
        if (end2 == std::string::npos) continue;
        const std::string label = text.substr(open2 + 1, end2 - open2 - 2);
        // \nonumber or \notag in the equation takes its number away.
        const bool unnumbered = HasCommand(body, "nonumber") || HasCommand(body, "notag");
        const std::string full = "\\EQN{0}{1}{" + label + "}{}{\\RD{\\CELL{" + std::string(body) + "}}{" + (unnumbered ? "0" : "1") +
                                 "}{}{}{}}";
        text.replace(at, end2 - at, full);
    }
}

namespace {

// The displayed environments of LaTeX and amsmath, and
// the environment of one cell that holds a multi-line one's rows: a
// display kept as TeX is converted as one formula of one cell.
struct KeptDisplay {
    std::string_view name;
    std::string_view cellBegin, cellEnd;  // empty: the body is the cell
    bool arguments;  // alignat's column count
};
constexpr KeptDisplay kKeptDisplays[] = {
    {"equation", "", "", false},
    {"equation*", "", "", false},
    {"displaymath", "", "", false},
    {"align", "\\begin{aligned}", "\\end{aligned}", false},
    {"align*", "\\begin{aligned}", "\\end{aligned}", false},
    {"flalign", "\\begin{aligned}", "\\end{aligned}", false},
    {"flalign*", "\\begin{aligned}", "\\end{aligned}", false},
    {"alignat", "\\begin{alignedat}", "\\end{alignedat}", true},
    {"alignat*", "\\begin{alignedat}", "\\end{alignedat}", true},
    {"gather", "\\begin{gathered}", "\\end{gathered}", false},
    {"gather*", "\\begin{gathered}", "\\end{gathered}", false},
    {"multline", "\\begin{gathered}", "\\end{gathered}", false},
    {"multline*", "\\begin{gathered}", "\\end{gathered}", false},
    {"eqnarray", "\\begin{array}{rcl}", "\\end{array}", false},
    {"eqnarray*", "\\begin{array}{rcl}", "\\end{array}", false},
};

// Takes the commands that number or label a display's rows out of its
// body: the page's formula carries no row numbers.
std::string WithoutRowMarks(std::string_view body)
{
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        std::size_t e = i + 1;
        while (e < body.size() && IsLetter(body[e])) ++e;
        const std::string_view word = body.substr(i + 1, e - i - 1);
        if (word == "nonumber" || word == "notag") {
            i = e - 1;
            continue;
        }
        if (word == "label" || word == "tag") {
            std::size_t open = e < body.size() && body[e] == '*' ? e + 1 : e;
            open = SkipBlanks(body, open);
            const std::size_t end = open < body.size() && body[open] == '{' ? BraceGroupEnd(body, open) : std::string_view::npos;
            if (end != std::string_view::npos) {
                i = end - 1;
                continue;
            }
        }
        // The command, or a control symbol (\\ stays a row's end).
        const std::size_t last = word.empty() ? i + 1 : e - 1;
        out.append(body.substr(i, last - i + 1));
        i = last;
    }
    return out;
}

// Whether text holds a dollar sign that is not \$.
bool HoldsDollar(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '$') return true;
    }
    return false;
}

// The display environment of kKeptDisplays that begins at text[at]: the
// end of its \end and the formula of one cell; npos when none begins there
// or it does not end.
std::size_t KeptDisplayEnd(std::string_view text, std::size_t at, std::string& cell)
{
    constexpr std::string_view kBegin = "\\begin{";
    if (text.compare(at, kBegin.size(), kBegin) != 0) return std::string_view::npos;
    const std::size_t nameEnd = text.find('}', at + kBegin.size());
    if (nameEnd == std::string_view::npos) return std::string_view::npos;
    const std::string_view name = text.substr(at + kBegin.size(), nameEnd - at - kBegin.size());
    for (const KeptDisplay& display : kKeptDisplays) {
        if (display.name != name) continue;
        const std::string endMark = "\\end{" + std::string(name) + "}";
        std::size_t from = nameEnd + 1;
        std::string argument;
        if (display.arguments) {
            from = SkipBlanks(text, from);
            const std::size_t close = from < text.size() && text[from] == '{' ? BraceGroupEnd(text, from) : std::string_view::npos;
            if (close == std::string_view::npos) return std::string_view::npos;
            argument = text.substr(from, close - from);
            from = close;
        }
        const std::size_t end = text.find(endMark, from);
        if (end == std::string_view::npos) return std::string_view::npos;
        const std::string_view written = text.substr(from, end - from);
        // What only looks like a display: one that spans a paragraph's end,
        // one whose rows hold formulas of their own, or one shown as a
        // short verbatim ("\begin{align}" ... "\end{align}").
        if (written.find("\n\n") != std::string_view::npos || written.find("\n\r\n") != std::string_view::npos)
            return std::string_view::npos;
        if (HoldsDollar(written)) return std::string_view::npos;
        const std::size_t after = end + endMark.size();
        if (at > 0 && after < text.size() && text[at - 1] == text[after] && std::ispunct(static_cast<unsigned char>(text[at - 1])) &&
            text[at - 1] != '{' && text[at - 1] != '}')
            return std::string_view::npos;
        std::string body = WithoutRowMarks(written);
        if (display.cellBegin.empty()) {
            cell = body;
        } else {
            cell = std::string(display.cellBegin) + argument + body + std::string(display.cellEnd);
        }
        return end + endMark.size();
    }
    return std::string_view::npos;
}

// The text of one case of the cases package's numbered cases: its words
// as \text groups, its formulas ($...$) as they are.
std::string CaseTextAsFormula(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    bool math = false;
    while (i <= text.size()) {
        std::size_t next = i;
        while (next < text.size() && text[next] != '$') {
            if (text[next] == '\\') ++next;
            ++next;
        }
        next = std::min(next, text.size());
        const std::string_view piece = text.substr(i, next - i);
        if (math) out += piece;
        else if (piece.find_first_not_of(" \t\r\n") != std::string_view::npos) out += "\\text{" + std::string(piece) + "}";
        if (next >= text.size()) break;
        math = !math;
        i = next + 1;
    }
    return out;
}

// The numbered cases of the cases package (numcases, subnumcases) that
// begin at text[at]: "\begin{numcases}{left side} math & text \\ ...":
// the end of its \end and one formula, the left side before a brace that
// opens an array of the cases (each case's words as text); npos when none
// begins there or it does not end. The formula carries no row numbers or
// labels, as a kept display's rows do not.
std::size_t NumberedCasesEnd(std::string_view text, std::size_t at, std::string& cell, bool references)
{
    for (std::string_view name : {"numcases", "subnumcases"}) {
        const std::string begin = "\\begin{" + std::string(name) + "}";
        if (text.compare(at, begin.size(), begin) != 0) continue;
        std::size_t open = at + begin.size();
        while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
        if (open >= text.size() || text[open] != '{') return std::string_view::npos;
        const std::size_t sideEnd = BraceGroupEnd(text, open);
        if (sideEnd == std::string_view::npos) return std::string_view::npos;
        const std::string endMark = "\\end{" + std::string(name) + "}";
        const std::size_t end = text.find(endMark, sideEnd);
        if (end == std::string_view::npos) return std::string_view::npos;
        const std::string body = WithoutRowMarks(text.substr(sideEnd, end - sideEnd));
        if (body.find("\n\n") != std::string::npos || body.find("\n\r\n") != std::string::npos) return std::string_view::npos;
        // A reference or citation in a case's words, for a writer whose
        // formulas cannot link (references false): the cases stay as written.
        for (std::string_view reference : {"ref", "eqref", "pageref", "cite"})
            if (!references && HasCommand(body, reference)) return std::string_view::npos;
        std::string rows;
        std::size_t rowStart = 0;
        int depth = 0;
        bool ended = false;
        auto addRow = [&](std::string_view row) {
            if (row.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
            // The first & at the row's own level parts the formula from the words.
            std::size_t amp = std::string_view::npos;
            int level = 0;
            for (std::size_t k = 0; k < row.size() && amp == std::string_view::npos; ++k) {
                if (row[k] == '\\') ++k;
                else if (row[k] == '{') ++level;
                else if (row[k] == '}') --level;
                else if (row[k] == '&' && level == 0) amp = k;
            }
            if (!rows.empty()) rows += " \\\\ ";
            if (amp == std::string_view::npos) {
                rows += std::string(row);
            } else {
                rows += std::string(row.substr(0, amp)) + " & " + CaseTextAsFormula(row.substr(amp + 1));
            }
        };
        for (std::size_t k = 0; k < body.size() && !ended; ++k) {
            const char c = body[k];
            if (c == '{') ++depth;
            else if (c == '}') --depth;
            if (c != '\\') continue;
            if (k + 1 < body.size() && body[k + 1] == '\\' && depth == 0) {
                addRow(std::string_view(body).substr(rowStart, k - rowStart));
                std::size_t after = SkipBlanks(body, k + 2);
                // "\\[2pt]": the row's extra space
                if (after < body.size() && body[after] == '[') {
                    const std::size_t close = body.find(']', after);
                    if (close != std::string::npos) after = close + 1;
                }
                rowStart = after;
                k = after - 1;
            } else {
                ++k;
            }
        }
        addRow(std::string_view(body).substr(rowStart));
        const std::string side = WithoutRowMarks(text.substr(open + 1, sideEnd - open - 2));
        cell = side + " \\left\\{ \\begin{array}{ll} " + rows + " \\end{array} \\right.";
        return end + endMark.size();
    }
    return std::string_view::npos;
}

// The display written as TeX that opens at text[at] (\[ or $$): the
// end of its closing mark and its body; npos when none opens there or it
// does not close.
std::size_t RawDisplayEnd(std::string_view text, std::size_t at, std::string_view& body)
{
    const bool bracket = text.compare(at, 2, "\\[") == 0;
    if (!bracket && text.compare(at, 2, "$$") != 0) return std::string_view::npos;
    const std::string_view close = bracket ? "\\]" : "$$";
    for (std::size_t i = at + 2; i + 1 < text.size(); ++i) {
        if (text.compare(i, 2, close) == 0) {
            body = text.substr(at + 2, i - at - 2);
            return i + 2;
        }
        if (text[i] == '\\') ++i;  // \\, \$, \] of another kind
    }
    return std::string_view::npos;
}

// The in-line formula written as LaTeX's \( body \) that opens at
// text[at]: the end of its \) and its body; npos when none opens there, it
// does not close, or it holds what a formula in dollars cannot (a dollar,
// another \(, a paragraph's end).
std::size_t RawInlineEnd(std::string_view text, std::size_t at, std::string_view& body)
{
    if (text.compare(at, 2, "\\(") != 0) return std::string_view::npos;
    for (std::size_t i = at + 2; i + 1 < text.size(); ++i) {
        if (text[i] == '$' || text.compare(i, 2, "\n\n") == 0 || text.compare(i, 2, "\\(") == 0) return std::string_view::npos;
        if (text.compare(i, 2, "\\)") == 0) {
            body = text.substr(at + 2, i - at - 2);
            return i + 2;
        }
        if (text[i] == '\\') ++i;  // \\, \$, \{
    }
    return std::string_view::npos;
}

// The end of the counted block (verbatim text or a comment: \QTv{N}{...},
// \QTvs, \QCOM, its N bytes after "{N}{") that opens at text[at]; at
// itself when none opens there.
std::size_t CountedBlockEnd(std::string_view text, std::size_t at)
{
    for (const std::string_view name : {std::string_view("\\QTv{"), std::string_view("\\QTvs{"), std::string_view("\\QCOM{")}) {
        if (text.compare(at, name.size(), name) != 0) continue;
        std::size_t i = at + name.size();
        std::size_t count = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            count = count * 10 + static_cast<std::size_t>(text[i++] - '0');
        if (i + 1 >= text.size() || text[i] != '}' || text[i + 1] != '{') return at;
        return std::min(text.size(), i + 2 + count);
    }
    return at;
}

}  // namespace

void KeptDisplaysAsEquations(std::string& text, bool references, bool inlineParens)
{
    constexpr std::string_view kKept = "\\QTO{";
    for (std::size_t at = text.find(kKept); at != std::string::npos; at = text.find(kKept, at + 1)) {
        const std::size_t nameEnd = BraceGroupEnd(text, at + kKept.size() - 1);
        if (nameEnd == std::string::npos || nameEnd >= text.size() || text[nameEnd] != '{') continue;
        std::size_t end = BraceGroupEnd(text, nameEnd);
        if (end == std::string::npos) continue;
        for (std::size_t i = nameEnd + 1; i + 1 < end - 1; ++i) {
            if (const std::size_t after = CountedBlockEnd(text, i); after != i) {
                i = after;  // verbatim text is characters, never a formula
                continue;
            }
            if (text.compare(i, 7, "\\begin{") == 0) {
                const std::size_t close = text.find('}', i + 7);
                const std::string name = close == std::string::npos ? std::string() : text.substr(i + 7, close - i - 7);
                const bool verbatim = !name.empty() && IsKeptVerbatimEnvironment(name);
                const std::size_t endAt = verbatim ? text.find("\\end{" + name + "}", close) : std::string::npos;
                if (endAt != std::string::npos && endAt < end) {
                    i = endAt + name.size() + 5;
                    continue;
                }
            }
            if (std::string_view inline_;
                inlineParens && RawInlineEnd(std::string_view(text).substr(0, end - 1), i, inline_) != std::string_view::npos) {
                // An in-line formula as LaTeX writes it is the formula in
                // dollars that the writers read in kept text.
                const std::string formula = "$" + std::string(inline_) + "$";
                const std::size_t written = inline_.size() + 4;
                text.replace(i, written, formula);
                end -= written - formula.size();
                i += formula.size() - 1;
                continue;
            }
            if (text[i] == '\\' && text[i + 1] != '[' && text.compare(i, 7, "\\begin{") != 0) {
                ++i;  // \\[2pt] is a line break, \$ a dollar
                continue;
            }
            std::string_view body;
            std::string cell;
            std::size_t close = RawDisplayEnd(std::string_view(text).substr(0, end - 1), i, body);
            if (close != std::string_view::npos) cell = body;
            else close = KeptDisplayEnd(std::string_view(text).substr(0, end - 1), i, cell);
            if (close == std::string_view::npos) close = NumberedCasesEnd(std::string_view(text).substr(0, end - 1), i, cell, references);
            if (close == std::string_view::npos) continue;
            const std::string full = "\\EQN{6}{1}{}{}{\\RD{\\CELL{" + cell + "}}{1}{}{}{}}";
            text.replace(i, close - i, full);
            end += full.size() - (close - i);
            i += full.size() - 1;
        }
    }
}

}  // namespace filtercore
