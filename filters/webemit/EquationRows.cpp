/*
 * Builds the LaTeX of equation rows, roots, scripts and theorem declarations by appending to the
 * fragment that Current() returns. Equations may nest: beginning one stacks the outer kind and
 * ampersand state, and ending it brings them back. The kind must be set after the beginning, since
 * it decides whether cells get their own separators and how a bare ampersand is treated. Row
 * labels lie outside that stack, so they outlast the equation until they are cleared.
 */
#include "EquationRows.h"

#include "WriterCurrent.h"

namespace webemit {

using writerframe::OutputText;

namespace {
// Aligned kinds: every cell after the first is preceded by " & ".
bool SeparatesCells(int kind) { return kind == 2 || kind == 8; }
}  // namespace

void WriteBracedArgument(const OutputText& argument)
{
    OutputText& cur = Current();
    const bool bracket = cur.hasBracketArgument;
    cur.WriteChar('{');
    cur.Append(argument);
    cur.WriteChar('}');
    writerframe::AllowLineBreak();
    cur.hasBracketArgument = bracket;
}

void WriteOptionalArgument(const OutputText& argument)
{
    if (argument.text.empty()) return;
    OutputText& cur = Current();
    cur.WriteChar('[');
    // TeX ends an optional argument at the first "]" outside braces, so an index holding
    // \sqrt[3]{x} has to come out as [{\sqrt[3]{x}}].
    if (argument.hasBracketArgument) WriteBracedArgument(argument);
    else cur.Append(argument);
    cur.WriteChar(']');
    // Set last, because the braced branch puts the earlier flag back; an optional argument
    // enclosing this fragment then knows to add braces.
    cur.hasBracketArgument = true;
    writerframe::AllowLineBreak();
}

void EquationWriter::BeginEquation(writerframe::TranslationMode& mode)
{
    mode.Push(1);
    outer_.push_back(state_);
    state_ = State{};
}

// An end without a matching beginning falls back to the default state, kind -1.
void EquationWriter::EndEquation()
{
    if (outer_.empty()) {
        state_ = State{};
        return;
    }
    state_ = outer_.back();
    outer_.pop_back();
}

void EquationWriter::SetEquationKind(int kind)
{
    state_.kind = kind;
    state_.singleAmpersand = kind == 1 || kind == 7;
}

void EquationWriter::WriteEquationRow(const OutputText& cells, int numbering, const OutputText& tag, const OutputText& label,
                                      const OutputText& rowEnd)
{
    OutputText& cur = Current();
    // Text already in the fragment means an earlier row, so the row break goes in front of the new
    // row and none trails the last one.
    if (!cur.text.empty()) {
        cur.Write("\\\\");
        cur.Append(pendingRowEnd_);
        writerframe::ForceLineBreak();
    }
    pendingRowEnd_ = nextRowEnd_;
    nextRowEnd_ = rowEnd;
    cur.Append(cells);
    // Numbering 0 gives \nonumber, 2 gives \tag{…} and 3 gives \tag*{…}; other values write
    // nothing.
    if (numbering == 0) {
        cur.WriteControlWord("nonumber");
    } else if (numbering == 2 || numbering == 3) {
        cur.WriteControlWord(numbering == 2 ? "tag" : "tag*");
        WriteBracedArgument(tag);
    }
    if (!label.text.empty()) {
        cur.WriteControlWord("label");
        WriteBracedArgument(label);
        // With labels "a" on row 1 and "b" on row 3, label_ ends as "b" while labels_ holds both.
        label_ = label.text;
        labels_.push_back(label.text);
    }
}

void EquationWriter::AppendEquationRow(const OutputText& row)
{
    OutputText& cur = Current();
    if (!cur.text.empty()) {
        cur.Write("\\\\");
        cur.Append(pendingRowEnd_);
        writerframe::ForceLineBreak();
    }
    cur.Append(row);
}

void EquationWriter::BeginRowCells()
{
    state_.ampersands = 0;
    cellsInRow_ = 0;
}

void EquationWriter::WriteRowCell(const OutputText& cell)
{
    OutputText& cur = Current();
    if (SeparatesCells(state_.kind)) {
        ++state_.ampersands;
        if (cellsInRow_ > 0) {
            cur.AddSeparatorSpace();
            cur.Write("&");
            cur.AddSeparatorSpace();
        }
        ++state_.ampersands;
    } else {
        // Reopens the single-ampersand limit for the next WriteAmpersand.
        state_.ampersands = 0;
    }
    ++cellsInRow_;
    cur.Append(cell);
}

void EquationWriter::WriteAmpersand()
{
    OutputText& cur = Current();
    if (state_.kind == -1) {
        // Outside equation rows the ampersand is text of the page.
        cur.Write("&amp;");
        return;
    }
    // For kinds 1 and 7 the first ampersand raises the count to 1 and further ones are dropped
    // until a cell or a new row resets it.
    if (state_.singleAmpersand && state_.ampersands > 0) return;
    if (!SeparatesCells(state_.kind)) ++state_.ampersands;
    cur.AddSeparatorSpace();
    cur.Write("&");
    cur.AddSeparatorSpace();
}

void EquationWriter::WriteStackedSubscript(const OutputText& rows)
{
    Current().Write("_{");
    Current().WriteControlWord("substack");
    WriteBracedArgument(rows);
    Current().Write("}");
}

void EquationWriter::WriteStackedSuperscript(const OutputText& rows)
{
    Current().Write("^{");
    Current().WriteControlWord("substack");
    WriteBracedArgument(rows);
    Current().Write("}");
}

void EquationWriter::WriteRoot(const OutputText& index, const OutputText& radicand)
{
    Current().WriteControlWord("sqrt");
    WriteOptionalArgument(index);
    WriteBracedArgument(radicand);
}

void EquationWriter::WriteSetSize(const OutputText& size, const OutputText& argument)
{
    Current().WriteControlWord("@setsize");
    Current().Append(size);
    WriteBracedArgument(argument);
}

void EquationWriter::WriteSymbol(const OutputText& code)
{
    // The comparison is on the text: "94" and "126" become the characters themselves, while "65"
    // becomes \symbol{65}.
    if (code.text == "94") {
        Current().Write("^");
    } else if (code.text == "126") {
        Current().Write("~");
    } else {
        Current().WriteControlWord("symbol");
        WriteBracedArgument(code);
    }
}

void EquationWriter::WriteNewTheorem(const OutputText& name, const OutputText& counter, const OutputText& title,
                                     const std::string& preamble)
{
    OutputText& cur = Current();
    writerframe::ForceLineBreak();
    if (preamble.find("\\newtheorem{" + name.text) != std::string::npos) cur.Write("%\\newtheorem");
    else cur.WriteControlWord("newtheorem");
    WriteBracedArgument(name);
    WriteOptionalArgument(counter);
    WriteBracedArgument(title);
    // Ends the line so that a leading "%" cannot comment out the text that follows.
    writerframe::ForceLineBreak();
}

}  // namespace webemit
