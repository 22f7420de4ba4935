// The equation numbers LaTeX prints, counted over a document's paragraph
// tokens in their order, for the writers that print them (RTF, HTML): each
// numbered row of a display gets its number, each label in a display the
// number a reference to it prints, \theequation the text it prints where
// it stands.
//
// Counted as LaTeX counts: per document, or within the chapter in the
// classes with chapters, or within the counter \numberwithin (or
// \counterwithin) names; \setcounter, \addtocounter, \stepcounter and
// \refstepcounter on the equation counter; starred displays, \[ \] and rows
// with \nonumber or \notag take no number; \tag{x} prints (x) and does not
// count; multline has one number for all its lines; a subequations group
// steps the counter once and numbers its rows with the group's number and
// a letter ("3a"), its own label referring to the group's number.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace filtercore {

class EquationNumbering {
public:
    // A new document: its class ("article", or the \documentclass line)
    // and the text of its preamble (where \numberwithin usually stands).
    void Begin(std::string_view documentClass, std::string_view preamble);

    // One paragraph token ("NNN<p ... >text"), in document order. Its
    // short displays are written in the full form; each numbered row of a
    // display becomes a tagged row with its number (\RD{...}{2}{3a}...),
    // so that every writer prints a row's number where it prints an
    // author's \tag; a kept \theequation (\QTO{theequation}{...}) becomes
    // the text it prints; a kept \eqref{key} becomes the reader's own
    // reference (\QTSN{eqref}{key}), as \ref is. A verbatim paragraph is
    // left as it is.
    void NumberToken(std::string& token);

    // The text a \ref to the label prints ("3a", or an author's tag); null
    // when the label is not one of an equation's (a section's, unknown).
    const std::string* LabelNumber(std::string_view key) const;

    // What \theequation prints at this point of the document.
    std::string TheEquation() const;

private:
    enum { kChapter, kSection, kSubsection, kSubsubsection, kLevels };

    void NumberDisplay(std::string& text, std::size_t at, std::size_t& next);
    std::string NextNumber();
    std::string PrintedTag(std::string_view tag) const;
    void StepLevel(int level);
    void ReadCounterCommands(std::string_view text);
    std::size_t ReadCommandAt(std::string_view text, std::size_t i);
    void OpenGroup(const std::string& label);
    // The text of \the<level> ("2.1", "A").
    std::string LevelText(int level) const;
    void Bind(const std::string& key);

    bool chapters_ = false;  // the class has chapters (book, report ...)
    // The level the equation counter is numbered within (-1: the document).
    int within_ = -1;
    // Numbered within the chapter only once one has begun (book: "(1)"
    // before the first chapter, "(2.1)" in the second).
    bool withinWhenStarted_ = false;
    int levels_[kLevels] = {0, 0, 0, 0};
    bool appendix_ = false;
    int equation_ = 0;
    bool inGroup_ = false;
    std::string parent_;  // the group's number
    int sub_ = 0;         // rows numbered in the group so far
    // The number a \label binds to now (LaTeX's current label).
    std::string current_;
    std::map<std::string, std::string, std::less<>> labels_;
};

// One row of a display as a writer sets it with its number beside it.
struct NumberedRow {
    std::string display;  // \EQN... with this row alone, untagged and unlabelled
    std::string number;   // as printed: "(3a)", an author's \tag*{x} as "x"; "" none
};
// The rows of a numbered display (after NumberToken), each a display of its
// own; a display with no number on any row, or that cannot be read, is one
// item: itself, with no number.
std::vector<NumberedRow> DisplayRowsWithNumbers(std::string_view display);

}  // namespace filtercore
