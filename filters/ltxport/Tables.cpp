// Matrices and text tables as array, amsmath matrix and tabular
// environments.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "LineLayout.h"
#include "Translator.h"

namespace ltxport {

using writerframe::OutputText;

void Translator::StartTable(std::string_view name)
{
    tableStack_.push_back(table_);
    table_.row = 0;
    table_.cell = 0;
    table_.rules.clear();
    table_.name = name;
}

void Translator::WriteColumnSpec(std::string_view rules, std::string_view at, std::string_view align, std::string_view width,
                                 std::string_view before, std::string_view after)
{
    OutputText& cur = *current_;
    const std::size_t open = rules.find('[');
    if (!at.empty()) {
        cur.Write(at);
    } else if (open != std::string_view::npos && rules.back() == ']') {
        cur.Write(rules.substr(open + 1, rules.size() - open - 2));
    } else {
        const int count = static_cast<int>(LeadingNumber(rules));
        cur.Write(std::string(static_cast<std::size_t>(std::clamp(count, 0, 16)), '|'));
    }
    cur.Write(before);
    cur.Write(width.empty() ? align : width);
    cur.Write(after);
}

namespace {

// Text made only of rule commands (booktabs' and the kernel's) with their
// arguments.
bool OnlyRuleCommands(std::string_view t)
{
    static constexpr std::string_view kRules[] = {"toprule", "midrule",      "bottomrule",  "cmidrule",     "hline",
                                                  "cline",   "addlinespace", "specialrule", "morecmidrules"};
    const auto skipBlanks = [&t](std::size_t p) {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\r' || t[p] == '\n' || t[p] == '\t')) ++p;
        return p;
    };
    bool any = false;
    for (std::size_t p = skipBlanks(0); p < t.size(); p = skipBlanks(p)) {
        if (t[p] != '\\') return false;
        std::size_t e = p + 1;
        while (e < t.size() && std::isalpha(static_cast<unsigned char>(t[e]))) ++e;
        if (std::find(std::begin(kRules), std::end(kRules), t.substr(p + 1, e - p - 1)) == std::end(kRules)) return false;
        any = true;
        // Its arguments: [..], (..) and {..} groups.
        for (p = skipBlanks(e); p < t.size() && std::string_view("[({").find(t[p]) != std::string_view::npos; p = skipBlanks(p)) {
            const char close = t[p] == '[' ? ']' : t[p] == '(' ? ')' : '}';
            const std::size_t end = t.find(close, p + 1);
            if (end == std::string_view::npos) return false;
            p = end + 1;
        }
    }
    return any;
}

}  // namespace

void Translator::WriteTableCell(const OutputText& cell)
{
    OutputText& cur = *current_;
    if (table_.cell == 0) {
        // The last row, when it holds only rules, is written without the
        // "&" of its empty cells: with them TeX sets an empty row, and the
        // table grows by a line.
        const std::size_t after = static_cast<std::size_t>(table_.row) + 1;
        table_.rulesOnlyRow = table_.row + 1 >= table_.rows && (after >= table_.rules.size() || table_.rules[after].text.empty()) &&
                              OnlyRuleCommands(cell.text);
        table_.heldSeparators = 0;
    } else if (table_.rulesOnlyRow && cell.text.find_first_not_of(" \r\n") != std::string::npos) {
        // Words after all: the row is written whole.
        for (; table_.heldSeparators > 0; --table_.heldSeparators) {
            cur.Write(" &");
            cur.AddSeparatorSpace();
        }
        table_.rulesOnlyRow = false;
    }
    cur.Append(cell);
    ++table_.cell;
    EndTableCell();
}

void Translator::EndTableCell()
{
    OutputText& cur = *current_;
    if (table_.cell < table_.columns) {
        if (table_.rulesOnlyRow) {
            ++table_.heldSeparators;
            return;
        }
        cur.Write(" &");
        cur.AddSeparatorSpace();
        return;
    }
    table_.cell = 0;
    const int r = ++table_.row;
    const bool ruled = r >= 0 && static_cast<std::size_t>(r) < table_.rules.size() &&
                       !table_.rules[static_cast<std::size_t>(r)].text.empty();
    if (r >= table_.rows && !ruled) {
        Brk(true, true, false, 1);
        return;
    }
    if (st_.protect) cur.WriteControlWord("protect");
    // In a column that sets its own line breaking (\raggedright and the
    // like) "\\" ends a line of the cell, not the row.
    const std::string& spec = table_.columnSpec.text;
    const bool ownBreaks = spec.find("\\ragged") != std::string::npos || spec.find("\\centering") != std::string::npos;
    cur.Write(ownBreaks ? "\\tabularnewline" : "\\\\");
    if (ruled) cur.Append(table_.rules[static_cast<std::size_t>(r)]);
    Brk(true, true, false, 1);
}

void Translator::WriteMulticolumn(const std::vector<std::string>& f)
{
    // Fields: span, (unused), left rules, right rules, (unused), (unused),
    // alignment letter, at-part, width part.
    auto field = [&](std::size_t i) -> std::string { return i < f.size() ? f[i] : std::string(); };
    const int span = static_cast<int>(std::max(1L, LeadingNumber(field(0))));
    OutputText& cur = *current_;
    cur.Write("\\multicolumn{" + std::to_string(span) + "}{");
    const std::string at = field(7);
    const std::string leftRules(static_cast<std::size_t>(std::clamp<long>(LeadingNumber(field(2)), 0, 16)), '|');
    const std::string rightRules(static_cast<std::size_t>(std::clamp<long>(LeadingNumber(field(3)), 0, 16)), '|');
    std::string align = field(6);
    align.erase(std::remove(align.begin(), align.end(), ' '), align.end());
    if (align.size() > 1) {
        // A whole column format from the reader: the at-part of the
        // field after it is the one that follows the column.
        cur.Write(leftRules + field(6) + at + rightRules + "}");
        table_.cell += span - 1;
        return;
    }
    cur.Write(!at.empty() ? at : leftRules);
    cur.Write(!field(8).empty() ? field(8) : (align.empty() ? std::string("c") : align));
    cur.Write(rightRules);
    cur.Write("}");
    table_.cell += span - 1;
}

void Translator::EmitTable(const OutputText* kind, const OutputText& body)
{
    OutputText& cur = *current_;
    std::string name = table_.name;
    if (kind) {
        static constexpr std::pair<char, const char*> kKinds[] = {{'p', "pmatrix"},     {'b', "bmatrix"}, {'B', "Bmatrix"},
                                                                  {'v', "vmatrix"},     {'V', "Vmatrix"}, {'m', "matrix"},
                                                                  {'s', "smallmatrix"}, {'c', "cases"}};
        for (const auto& [letter, env] : kKinds)
            if (kind->text.find(letter) != std::string::npos) {
                name = env;
                break;
            }
    }
    Brk(true, false, false, 1);
    if (name == "tabular" && !table_.width.text.empty()) name = "tabular*";
    BeginEnvironment(name);
    if (name == "array" || name == "tabular" || name == "tabular*") {
        if (name == "tabular*") WriteGroup(table_.width);
        WriteOptional(&table_.position, true);
        WriteGroup(table_.columnSpec);
        if (!table_.rules.empty()) cur.Append(table_.rules.front());
    }
    Brk(true, true, false, 1);
    cur.Append(body);
    Brk(true, false, false, 1);
    // A table in text stands in a line: a line end after it would be a
    // space there (between two tables side by side, say).
    EndEnvironment(name, Mode() == 1);
    if (!tableStack_.empty()) {
        table_ = std::move(tableStack_.back());
        tableStack_.pop_back();
    }
    if (tableStack_.empty() && !tableNotes_.empty()) {
        // The texts of the cells' notes, numbered as their marks were: the
        // counter goes back to the first unnumbered mark and on by one.
        const auto unnumbered = std::count_if(tableNotes_.begin(), tableNotes_.end(), [](const auto& note) { return note.first == 0; });
        if (unnumbered > 1) cur.Write("\\addtocounter{footnote}{-" + std::to_string(unnumbered - 1) + "}");
        bool first = true;
        for (const auto& [number, text] : tableNotes_) {
            if (number == 0) {
                if (!first) cur.Write("\\stepcounter{footnote}");
                first = false;
            }
            cur.WriteControlWord("footnotetext");
            if (number > 0) {
                OutputText digits;
                digits.Write(std::to_string(number));
                WriteOptional(&digits, true);
            }
            WriteGroup(text);
        }
        tableNotes_.clear();
    }
    cur.endsWithTable = true;
    cur.tableDimension = table_.columns;
}

}  // namespace ltxport
