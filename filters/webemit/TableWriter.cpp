#include "TableWriter.h"

#include <algorithm>
#include <cstdlib>

#include "EquationRows.h"
#include "WriterCurrent.h"

namespace webemit {

using writerframe::OutputText;

namespace {

std::int32_t Length(const OutputText& fragment) { return static_cast<std::int32_t>(fragment.text.size()); }

void LineBreak() { writerframe::ForceLineBreak(); }

void Indent(int change)
{
    writerframe::ForceLineBreak();
    writerframe::SetLastMarkIndent(change);
}

// The block element of a tag entry around an array (empty for the default
// entry, whose block element is empty).
std::string ContainerStart(const TagEntry& entry)
{
    if (entry.blockElement.empty()) return std::string();
    std::string start = "<" + entry.blockElement;
    if (!entry.className.empty()) start += " class=\"" + entry.className + "\"";
    return start + ">";
}

std::string ContainerEnd(const TagEntry& entry) { return entry.blockElement.empty() ? std::string() : "</" + entry.blockElement + ">"; }

}  // namespace

std::string AlignAttribute(std::string_view letter)
{
    if (letter == "c") return " align=\"center\"";
    if (letter == "l") return " align=\"left\"";
    if (letter == "r") return " align=\"right\"";
    return std::string();
}

void TableWriter::BeginTable(std::string_view name)
{
    outer_.push_back(std::move(table_));
    outerPositions_.push_back(std::move(position_));
    outerColumnSpecs_.push_back(std::move(columnSpec_));
    outerRowSpecs_.push_back(std::move(rowSpecs_));
    table_ = TableState{};
    table_.environment = name;
    position_ = OutputText{};
    columnSpec_ = OutputText{};
    rowSpecs_.clear();
}

void TableWriter::SetUpColumns() { table_.PrepareRuleGrid(); }

void TableWriter::SetColumnSpecification(const OutputText& spec)
{
    columnSpec_ = spec;
    table_.columnText = spec;
}

void TableWriter::WriteColumn(int rules, std::string_view align)
{
    OutputText& cur = Current();
    table_.SetColumnPosition(Length(cur));
    if (rules != 0) table_.AddColumnRule(rules);
    if (table_.columnsWritten >= table_.columnCount) return;
    cur.Write("<col" + AlignAttribute(align) + "/>");
    ++table_.columnsWritten;
    table_.SetColumnPosition(Length(cur));
}

void TableWriter::AddColumnTexts(const OutputText& between, const OutputText& before, const OutputText& after)
{
    // The text @{...} sets in place of the space before the column (r@{ $::=$ }l)
    // stands in every row: it opens the column's cells, before their own
    // text >{...} sets.
    table_.columnBefore.push_back(between.text + before.text);
    table_.columnAfter.push_back(after.text);
}

void TableWriter::WriteColumnType(std::string_view letter, const OutputText& argument)
{
    Current().Write(letter);
    WriteBracedArgument(argument);
}

void TableWriter::AddRowSpecification(const OutputText& spec)
{
    rowSpecs_.push_back(spec);
    ++table_.ruleRow;
}

void TableWriter::WriteRowSpacing(const OutputText& spacing) { WriteOptionalArgument(spacing); }

void TableWriter::WriteHline()
{
    Current().WriteControlWord("hline");
    table_.AddFullRowRule();
}

void TableWriter::WriteCline(const OutputText& range)
{
    Current().WriteControlWord("cline");
    WriteBracedArgument(range);
    const std::string& text = range.text;
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return;
    const long first = std::strtol(text.c_str(), nullptr, 10);
    const long last = std::strtol(text.c_str() + dash + 1, nullptr, 10);
    if (first > 0 && last >= first) table_.AddRowRule(static_cast<std::int32_t>(first - 1), static_cast<std::int32_t>(last));
}

void TableWriter::WriteCellWithOptions(int span, int, int leftRules, int rightRules, int, int, std::string_view align, std::string_view,
                                       std::string_view)
{
    OutputText& cur = Current();
    LineBreak();
    cur.Write("<td colspan=\"" + std::to_string(span) + "\"" + AlignAttribute(align));
    table_.SetCellPosition(Length(cur));
    cur.Write(">");
    table_.SetCellRules(leftRules, rightRules, span);
    table_.currentColumn += span - 1;
}

void TableWriter::OpenCell(const OutputText& content)
{
    OutputText& cur = Current();
    LineBreak();
    cur.Write("<td");
    table_.SetCellPosition(Length(cur));
    cur.Write(">");
    // The column's format sets its text around each cell (a cell of its
    // own format, \multicolumn's, is written by WriteCellWithOptions).
    const auto column = static_cast<std::size_t>(std::max(0, table_.currentColumn));
    if (column < table_.columnBefore.size()) cur.Write(table_.columnBefore[column]);
    cur.Append(content);
    if (column < table_.columnAfter.size()) cur.Write(table_.columnAfter[column]);
}

void TableWriter::CloseCell(const OutputText& cell)
{
    OutputText& cur = Current();
    if (!table_.rowOpen) {
        table_.RowOpened(Length(cur));
        cur.Write("<tr>");
        Indent(3);
    }
    // The cell's style position was recorded inside the cell's own output.
    table_.MoveCellPosition(Length(cur));
    cur.Append(cell);
    cur.Write("</td>");
    ++table_.currentColumn;
}

void TableWriter::EndRowIfComplete()
{
    if (!table_.RowComplete()) return;
    OutputText& cur = Current();
    Indent(-3);
    cur.Write("</tr>");
    LineBreak();
    table_.RowClosed(Length(cur));
}

void TableWriter::WriteTableOrMatrix(const OutputText* option, const OutputText& cells, TagTable& tags)
{
    OutputText& cur = Current();
    std::string name = table_.environment;
    if (tags.find(name) == tags.end()) {
        TagEntry entry;
        entry.name = name;
        tags.emplace(name, entry);
    }
    if (option && table_.columnCount <= 10) {
        static constexpr std::pair<char, const char*> kMatrices[] = {{'p', "pmatrix"},     {'b', "bmatrix"}, {'B', "Bmatrix"},
                                                                     {'v', "vmatrix"},     {'V', "Vmatrix"}, {'m', "matrix"},
                                                                     {'s', "smallmatrix"}, {'c', "cases"}};
        for (const auto& [letter, environment] : kMatrices)
            if (option->text.find(letter) != std::string::npos) {
                name = environment;
                break;
            }
    }
    LineBreak();
    if (name == "tabular") {
        LineBreak();
        cur.Write("<table");
        table_.ComputeFrameAndRules();
        cur.Write(" class=\"inlineTable\"");
        std::string style;
        const std::string frame = table_.FrameValue(style);
        cur.Write(" frame=\"" + frame + "\" rules=\"" + table_.RulesValue());
        if (!style.empty()) cur.Write("\" style=\"" + style);
        cur.Write("\">");
        Indent(3);
        std::string columns;
        table_.InsertColumnGroups(columns);
        cur.Write(columns);
        LineBreak();
        OutputText body = cells;
        table_.InsertRowGroups(body);
        cur.Append(body);
        Indent(-3);
        cur.Write("</table>");
    } else if (name == "array") {
        const TagEntry& entry = tags[name];
        LineBreak();
        cur.Write(ContainerStart(entry));
        Indent(3);
        WriteOptionalArgument(position_);
        WriteBracedArgument(columnSpec_);
        if (!rowSpecs_.empty()) cur.Append(rowSpecs_.front());
        LineBreak();
        cur.Append(cells);
        LineBreak();
        writerframe::SetLastMarkIndent(-3);
        cur.Write(ContainerEnd(entry));
        LineBreak();
        LineBreak();
    }
    if (!outer_.empty()) {
        table_ = std::move(outer_.back());
        outer_.pop_back();
        position_ = std::move(outerPositions_.back());
        outerPositions_.pop_back();
        columnSpec_ = std::move(outerColumnSpecs_.back());
        outerColumnSpecs_.pop_back();
        rowSpecs_ = std::move(outerRowSpecs_.back());
        outerRowSpecs_.pop_back();
    } else {
        table_ = TableState{};
    }
    cur.endsWithTable = true;
    cur.tableDimension = table_.columnCount;
}

void ConvertBracedArrayToCases(const OutputText& left, const OutputText& content, const OutputText& right)
{
    OutputText& cur = Current();
    const std::string& text = content.text;
    std::size_t at = text.find_first_not_of(' ');
    if (at != std::string::npos && text.compare(at, 8, "\\protect") == 0) at = text.find_first_not_of(' ', at + 8);
    constexpr std::string_view kBegin = "\\begin{array}", kEnd = "\\end{array}";
    bool applies = at != std::string::npos && content.endsWithTable && content.tableDimension <= 10 &&
                   text.compare(at, kBegin.size(), kBegin) == 0 && text.size() >= kEnd.size() &&
                   text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) == 0 && left.text == "\\{" && right.text == ".";
    std::size_t specStart = 0, specEnd = 0;
    if (applies) {
        std::size_t p = at + kBegin.size();
        specStart = p;
        if (p < text.size() && text[p] == '[') {
            const std::size_t close = text.find(']', p);
            p = close == std::string::npos ? text.size() : close + 1;
        }
        applies = p + 5 <= text.size() && text[p] == '{' && text[p + 4] == '}';
        for (std::size_t i = p + 1; applies && i < p + 4; ++i) applies = text[i] == 'c' || text[i] == 'l' || text[i] == 'r';
        specEnd = p + 5;
    }
    if (!applies) {
        cur.Append(left);
        cur.AddSeparatorSpace();
        cur.Append(content);
        cur.Append(right);
        cur.AddSeparatorSpace();
        return;
    }
    OutputText cases = content;
    std::string& t = cases.text;
    t.replace(at + 7, 5, "cases");
    t.replace(t.size() - 6, 5, "cases");
    for (std::size_t i = specStart; i < specEnd; ++i) t[i] = ' ';
    // In each row the second "&" outside braces joins the third column to
    // the second.
    int depth = 0, ampersands = 0;
    for (std::size_t i = specEnd; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\' && i + 1 < t.size()) {
            if (t[i + 1] == '\\') ampersands = 0;
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '&' && depth == 0 && ++ampersands == 2) {
            t[i] = ' ';
            if (i >= 2 && t[i - 2] == '}') {
                t[i - 1] = '}';
                t[i - 2] = ' ';
            }
        }
    }
    cur.Append(cases);
}

}  // namespace webemit
