// Matrices and text tables as array, amsmath matrix and tabular
// environments.
#include <algorithm>
#include <cctype>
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

void Translator::WriteColumnSpec(std::string_view rules, std::string_view at, std::string_view align,
                                 std::string_view width, std::string_view before,
                                 std::string_view after)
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

void Translator::EndTableCell()
{
    OutputText& cur = *current_;
    if (table_.cell < table_.columns) {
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
    const bool ownBreaks = spec.find("\\ragged") != std::string::npos ||
                           spec.find("\\centering") != std::string::npos;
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

namespace {

// Whether t holds only the rules of a row (\bottomrule, \hline, \cline{2-3}
// and the like), the cell separators and blanks.
bool OnlyRowRules(std::string_view t)
{
    static constexpr std::string_view kRules[] = {"hline", "toprule", "midrule", "bottomrule", "cline",
                                                 "cmidrule", "specialrule", "addlinespace"};
    bool any = false;
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (c == '&' || c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            ++i;
            continue;
        }
        if (c != '\\') return false;
        std::size_t j = i + 1;
        while (j < t.size() && std::isalpha(static_cast<unsigned char>(t[j]))) ++j;
        const std::string_view name = t.substr(i + 1, j - i - 1);
        if (std::find(std::begin(kRules), std::end(kRules), name) == std::end(kRules)) return false;
        // Its arguments: (trim), [width], {columns}.
        while (j < t.size() && (t[j] == '{' || t[j] == '[' || t[j] == '(')) {
            const char close = t[j] == '{' ? '}' : t[j] == '[' ? ']' : ')';
            const std::size_t end = t.find(close, j);
            if (end == std::string_view::npos) return false;
            j = end + 1;
        }
        any = true;
        i = j;
    }
    return any;
}

}  // namespace

void Translator::EmitTable(const OutputText* kind, const OutputText& body)
{
    OutputText& cur = *current_;
    std::string name = table_.name;
    if (kind) {
        static constexpr std::pair<char, const char*> kKinds[] = {
            {'p', "pmatrix"}, {'b', "bmatrix"}, {'B', "Bmatrix"}, {'v', "vmatrix"},
            {'V', "Vmatrix"}, {'m', "matrix"},  {'s', "smallmatrix"}, {'c', "cases"}};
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
    // A last row that holds only rules (the reader keeps a \bottomrule after
    // the last row end as a row of its own) is written without its cell
    // separators: with them it is a row of empty cells more.
    const std::string_view text = body.text;
    // The last row end: "\\" (the first two of a run, as a rule command may
    // follow it at once) or \tabularnewline.
    std::size_t lastEnd = 0;
    if (std::size_t at = text.rfind("\\\\"); at != std::string_view::npos) {
        while (at > 0 && text[at - 1] == '\\') --at;
        lastEnd = at + 2;
    }
    if (const std::size_t at = text.rfind("\\tabularnewline"); at != std::string_view::npos)
        lastEnd = std::max(lastEnd, at + 15);
    if (lastEnd > 0 && text.find('&', lastEnd) != std::string_view::npos && OnlyRowRules(text.substr(lastEnd))) {
        OutputText trimmed = body;
        std::string tail = trimmed.text.substr(lastEnd);
        std::erase(tail, '&');
        while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\r' || tail.back() == '\n')) tail.pop_back();
        trimmed.text.resize(lastEnd);
        trimmed.text += tail;
        std::erase_if(trimmed.marks, [&](const writerframe::BreakMark& m) {
            return m.position > static_cast<std::int32_t>(lastEnd);
        });
        cur.Append(trimmed);
    } else {
        cur.Append(body);
    }
    Brk(true, false, false, 1);
    EndEnvironment(name);
    Brk(true, true, false, 1);
    if (!tableStack_.empty()) {
        table_ = std::move(tableStack_.back());
        tableStack_.pop_back();
    }
    cur.endsWithTable = true;
    cur.tableDimension = table_.columns;
}

}  // namespace ltxport
