// Display equations as amsmath environments, their rows and subequation
// groups.
#include <algorithm>

#include "LineLayout.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

namespace {
struct KindText {
    const char* begin;
    const char* end;
    bool alignat;
};

KindText EnvironmentOf(int kind)
{
    switch (kind) {
    case 0: return {"\\begin{equation}", "\\end{equation}", false};
    case 1:
    case 2: return {"\\begin{align}", "\\end{align}", false};
    case 3: return {"\\begin{alignat}", "\\end{alignat}", true};
    case 4: return {"\\begin{gather}", "\\end{gather}", false};
    case 5: return {"\\begin{multline}", "\\end{multline}", false};
    case 6: return {"\\[", "\\]", false};
    case 7:
    case 8: return {"\\begin{align*}", "\\end{align*}", false};
    case 9: return {"\\begin{alignat*}", "\\end{alignat*}", true};
    case 10: return {"\\begin{gather*}", "\\end{gather*}", false};
    case 11: return {"\\begin{multline*}", "\\end{multline*}", false};
    case 14: return {"\\begin{split}", "\\end{split}", false};
    default: return {"", "", false};
    }
}

// The reader writes an alignat row as it writes an align row, a cell per
// pair of columns, so alignat (3 and 9) separates its cells too.
bool SeparateCells(int kind) { return kind == 2 || kind == 8 || kind == 3 || kind == 9; }
}  // namespace

void Translator::BeginEquation()
{
    equationStack_.push_back(std::move(equation_));
    equation_ = EquationRecord{};
    cellsWritten_ = 0;
}

void Translator::SetEquationKind(int kind)
{
    equation_.kind = kind;
    equation_.firstAmpersandOnly = kind == 1 || kind == 7;
}

void Translator::WriteCell(const OutputText& cell)
{
    OutputText& cur = *current_;
    ++cellsWritten_;
    if (SeparateCells(equation_.kind)) {
        ++ampersands_;
        if (cellsWritten_ > 1) {
            cur.AddSeparatorSpace();
            cur.Write("&");
            cur.AddSeparatorSpace();
        }
    } else {
        ampersands_ = 0;
    }
    cur.Append(cell);
}

// A three-column row sets its first column apart from the rest
// (`M=&&x`); written as a pair, the first column ends right where the second
// begins and a relation ending it would lose the space after it (`M=x`). An
// empty group after the relation gives it that space again. Only the row's
// own first ampersand counts: one in a group or after an inner environment's
// start is left alone.
static void SpaceRelationEndingFirstColumn(OutputText& cur, std::size_t from)
{
    int depth = 0;
    std::size_t amp = std::string::npos;
    for (std::size_t i = from; i < cur.text.size() && amp == std::string::npos; ++i) {
        const char c = cur.text[i];
        if (c == '\\') {
            if (cur.text.compare(i, 7, "\\begin{") == 0) return;
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '&' && depth == 0) {
            amp = i;
        }
    }
    if (amp == std::string::npos || amp == from) return;
    const std::size_t last = cur.text.find_last_not_of(' ', amp - 1);
    if (last == std::string::npos || last < from || std::string_view("=<>").find(cur.text[last]) == std::string_view::npos ||
        (last > from && cur.text[last - 1] == '\\'))
        return;
    cur.InsertText(static_cast<std::int32_t>(last + 1), "{}");
}

void Translator::WriteAmpersand()
{
    OutputText& cur = *current_;
    if (equation_.kind == -1) {
        cur.Write("&");
        return;
    }
    if (equation_.firstAmpersandOnly && ampersands_ > 0) return;
    if (!SeparateCells(equation_.kind)) ++ampersands_;
    cur.AddSeparatorSpace();
    cur.Write("&");
    cur.AddSeparatorSpace();
}

void Translator::WriteRow(const OutputText& cells, int numbering, const OutputText& tag, const OutputText& label, const OutputText& suffix)
{
    OutputText& cur = *current_;
    equation_.olderRowSuffix = equation_.newerRowSuffix;
    equation_.newerRowSuffix = suffix;
    const std::size_t rowStart = cur.text.size();
    cur.Append(cells);
    if (equation_.firstAmpersandOnly) SpaceRelationEndingFirstColumn(cur, rowStart);
    if (numbering == 0) {
        cur.WriteControlWord("nonumber");
    } else if (numbering == 2 || numbering == 3) {
        cur.WriteControlWord(numbering == 2 ? "tag" : "tag*");
        WriteGroup(tag);
    }
    if (!label.text.empty()) {
        cur.WriteControlWord("label");
        WriteGroup(label);
    }
}

void Translator::WriteInterjection(std::string_view command, const OutputText& text)
{
    equation_.olderRowSuffix = equation_.newerRowSuffix;
    equation_.newerRowSuffix = OutputText{};
    equation_.interjection = true;
    ampersands_ = 0;
    WriteCommandText(command);
    WriteGroup(text);
}

void Translator::JoinRow(const OutputText& row)
{
    OutputText& cur = *current_;
    // amsmath takes the text between rows right after a row's "\\", and
    // the row after the text begins without one.
    if (!cur.text.empty()) {
        if (!equation_.afterInterjection) {
            cur.Write("\\\\");
            cur.Append(equation_.olderRowSuffix);
        }
        Brk(true, true, false, 1);
    }
    cur.Append(row);
    equation_.afterInterjection = equation_.interjection;
    equation_.interjection = false;
    cellsWritten_ = 0;
}

void Translator::EmitEquation(const OutputText& rows)
{
    OutputText& cur = *current_;
    Brk(true, false, false, 1);
    // The reader marks the last display of a group: 3 begins and ends a
    // group of one display, 4 continues the group and ends it.
    const bool endsGroup = equation_.subequations == 3 || equation_.subequations == 4;
    if (endsGroup) equation_.subequations -= 2;
    if (!st_.noteFlag) {
        switch (equation_.subequations) {
        case 0:
            if (st_.subequationsOpen) {
                EndEnvironment("subequations");
                Brk(true, false, false, 1);
                st_.subequationsOpen = false;
            }
            break;
        case 1:
            if (st_.subequationsOpen) {
                st_.subequationsOpen = false;
                EndEnvironment("subequations");
            }
            Brk(true, false, false, 1);
            BeginEnvironment("subequations");
            if (!equation_.groupLabel.text.empty()) {
                cur.WriteControlWord("label");
                WriteGroup(equation_.groupLabel);
            }
            Brk(true, false, false, 1);
            st_.subequationsOpen = true;
            break;
        default: break;
        }
    }
    const KindText env = EnvironmentOf(equation_.kind);
    Brk(true, false, false, 1);
    cur.Write(env.begin);
    if (env.alignat) cur.Write("{" + std::to_string(equation_.alignatColumns) + "}");
    Brk(true, true, false, 1);
    if (!cur.marks.empty()) cur.marks.back().indentDelta += 3;
    const std::string& label = equation_.label.text;
    const auto first = label.find_first_not_of(' ');
    if (first != std::string::npos) {
        cur.WriteControlWord("label");
        cur.Write("{");
        cur.Write(std::string_view(label).substr(first));
        cur.Write("}");
    }
    const auto rowsStart = static_cast<std::int32_t>(cur.text.size());
    cur.Append(rows);
    if (equation_.kind > 5) {
        // Unnumbered kinds take no \nonumber: cut it out, keeping the marks
        // in their places relative to the text that stays.
        constexpr std::string_view kCut = "\\nonumber";
        for (auto at = cur.text.find(kCut, static_cast<std::size_t>(rowsStart)); at != std::string::npos; at = cur.text.find(kCut, at)) {
            const auto pos = static_cast<std::int32_t>(at);
            const auto len = static_cast<std::int32_t>(kCut.size());
            cur.text.erase(at, kCut.size());
            for (auto& m : cur.marks)
                if (m.position > pos) m.position = std::max(pos, m.position - len);
        }
    }
    Brk(true, true, false, 1);
    if (!cur.marks.empty()) cur.marks.back().indentDelta -= 3;
    cur.Write(env.end);
    Brk(true, true, false, 1);
    if (endsGroup && st_.subequationsOpen && !st_.noteFlag) {
        EndEnvironment("subequations");
        Brk(true, false, false, 1);
        st_.subequationsOpen = false;
    }
    if (!equationStack_.empty()) {
        equation_ = std::move(equationStack_.back());
        equationStack_.pop_back();
    } else {
        equation_ = EquationRecord{};
    }
}

}  // namespace ltxport
