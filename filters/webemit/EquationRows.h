// The LaTeX of display-equation rows and of the constructs the paragraph
// grammar takes apart inside mathematics. In the HTML writer this text is
// not written (a formula reaches the page through its source, see
// MathOutput.h); what counts is the label a row records, which becomes
// the id of the equation's MathML or picture.
#pragma once

#include <string>
#include <vector>

#include "OutputText.h"
#include "ParagraphContext.h"

namespace webemit {

class EquationWriter {
public:
    // Before an \EQN: the mode is saved and set to mathematics; the
    // current equation state is pushed and a fresh one begins.
    void BeginEquation(writerframe::TranslationMode& mode);
    // After the rows: the outer equation state returns (the grammar action
    // restores the mode).
    void EndEquation();
    void SetEquationKind(int kind);
    void WriteEquationRow(const writerframe::OutputText& cells, int numbering, const writerframe::OutputText& tag,
                          const writerframe::OutputText& label, const writerframe::OutputText& rowEnd);
    void AppendEquationRow(const writerframe::OutputText& row);
    void BeginRowCells();
    void WriteRowCell(const writerframe::OutputText& cell);
    void WriteAmpersand();

    void WriteStackedSubscript(const writerframe::OutputText& rows);
    void WriteStackedSuperscript(const writerframe::OutputText& rows);
    void WriteRoot(const writerframe::OutputText& index, const writerframe::OutputText& radicand);
    void WriteSetSize(const writerframe::OutputText& size, const writerframe::OutputText& argument);
    void WriteSymbol(const writerframe::OutputText& code);
    // preamble: the document's preamble text (a definition there comments
    // this one out).
    void WriteNewTheorem(const writerframe::OutputText& name, const writerframe::OutputText& counter, const writerframe::OutputText& title,
                         const std::string& preamble);

    // The label of the last row that had one; the formula writer uses it as
    // the equation's id and then clears it.
    const std::string& EquationLabel() const { return label_; }
    // Every row label of the equation, in order.
    const std::vector<std::string>& RowLabels() const { return labels_; }
    void ClearEquationLabel()
    {
        label_.clear();
        labels_.clear();
    }
    int Kind() const { return state_.kind; }

private:
    struct State {
        int kind = -1;
        bool singleAmpersand = false;
        int ampersands = 0;
    };
    State state_;
    std::vector<State> outer_;
    int cellsInRow_ = 0;
    writerframe::OutputText pendingRowEnd_;
    writerframe::OutputText nextRowEnd_;
    std::string label_;
    std::vector<std::string> labels_;
};

// "{", the argument, "}" and an optional break; the current fragment's
// bracket flag is kept.
void WriteBracedArgument(const writerframe::OutputText& argument);
// The argument in square brackets (braced when it holds a bracket
// argument itself); nothing for an empty one.
void WriteOptionalArgument(const writerframe::OutputText& argument);

}  // namespace webemit
