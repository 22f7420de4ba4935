// The numbers LaTeX prints, counted over a document's paragraph tokens in
// their order, for the writers that print them (RTF, HTML): each numbered
// row of a display gets its number, each label the number a reference to
// it prints, \theequation the text it prints where it stands.
//
// Equations are counted as LaTeX counts them: per document, or within the
// chapter in the classes with chapters, or within the counter \numberwithin
// (or \counterwithin) names; \setcounter, \addtocounter, \stepcounter and
// \refstepcounter on the equation counter; starred displays, \[ \] and rows
// with \nonumber or \notag take no number; \tag{x} prints (x) and does not
// count; multline has one number for all its lines; a subequations group
// steps the counter once and numbers its rows with the group's number and
// a letter ("3a"), its own label referring to the group's number.
//
// A label elsewhere refers to the innermost numbered thing before it, as
// LaTeX's current label does: a numbered heading (chapters in the classes
// with chapters, letters after \appendix, none deeper than secnumdepth, no
// starred form), a captioned figure or table (within the chapter in the
// classes with chapters), a theorem-like environment the document declares
// (its own counter, one it shares, or numbered within a heading), an
// enumerate item ("2a" for an inner one) or a footnote. An environment is a
// group: once it ends, a label refers to what it did before it began.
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

    // Whether a paragraph token holds anything NumberToken reads (displays,
    // labels and references, items, floats, notes, the commands that set,
    // step or reset a counter): a token without any leaves the numbering
    // as it was, so an edit of such a paragraph needs no count again. The
    // paragraph's tags (headings, environments) are not in its text.
    static bool ReadsToken(std::string_view token);

    // The text a \ref to the label prints ("3a", "2.1", "A", or an
    // author's tag); null when the label refers to nothing numbered (before
    // the first heading, unknown).
    const std::string* LabelNumber(std::string_view key) const;
    // The title hyperref's \nameref to the label prints: the TeX of the
    // last heading before the label (null before the first heading, for an
    // unknown label or one inside a float or note).
    const std::string* LabelTitle(std::string_view key) const;
    // Every label counted so far with the text a \ref to it prints.
    const std::map<std::string, std::string, std::less<>>& Labels() const { return labels_; }

    // The number LaTeX prints in the caption of the document's nth (from 1)
    // captioned figure, or table ("2.1" in a book's second chapter); empty
    // past the last one counted.
    std::string CaptionNumber(bool table, int nth) const;

    // The number LaTeX prints at the document's nth (from 1) heading of the
    // tag ("section": "2.1"; "chapter": "B" after \appendix, appendix then
    // set); empty for one it does not number and past the last one.
    std::string HeadingNumber(std::string_view tag, int nth, bool& appendix) const;

    // The number the theorem-like environment the last token began got
    // ("2.1"), as its head prints it; empty when the token began none, or
    // one that is not numbered.
    const std::string& TheoremNumber() const { return theoremNumber_; }

    // What \theequation prints at this point of the document.
    std::string TheEquation() const;

    // The numbers the displays of the last token got, one list for each
    // display in the token's order, with an entry for each of its rows:
    // the number counted for the row ("3a"), empty for a row without one
    // (unnumbered, or tagged by the author, whose tag it shows).
    const std::vector<std::vector<std::string>>& DisplayNumbers() const { return displayNumbers_; }

private:
    enum { kChapter, kSection, kSubsection, kSubsubsection, kParagraph, kSubparagraph, kLevels };

    // A counter other than the equation's and the headings' (figure,
    // table, footnote, a declared theorem's).
    struct Counter {
        int value = 0;
        int within = -1;  // the heading level that resets it (-1: none)
        bool prefix = true;  // its text starts with that heading's number
        bool whenStarted = false;  // ... only once such a heading has begun
    };
    // The part of the token from a position to its end that is a group
    // (a float, a note): once it has been read, the current label is again
    // the one before it.
    struct Scope {
        std::size_t fromEnd = 0;
        std::string saved;
    };

    void NumberDisplay(std::string& text, std::size_t at, std::size_t& next);
    std::string NextNumber();
    std::string PrintedTag(std::string_view tag) const;
    bool StepLevel(int level);
    void ReadCounterCommands(std::string_view text);
    std::size_t ReadCommandAt(std::string_view text, std::size_t i);
    void OpenGroup(const std::string& label);
    // The text of \the<level> ("2.1", "A").
    std::string LevelText(int level) const;
    void Bind(const std::string& key);
    Counter* FindCounter(std::string_view name);
    std::string CounterText(const Counter& counter) const;
    std::string StepCounter(Counter& counter);
    void ReadNewTheorem(std::string_view text, std::size_t& after);
    // The environments of a token's header, outermost first.
    void EnterEnvironments(std::vector<std::string> environments);
    void NumberItem(std::string_view item);
    std::size_t NumberFloat(const std::string& token, std::size_t at, std::size_t nameEnd);
    std::size_t NumberNote(const std::string& token, std::size_t at, std::size_t nameEnd);

    bool chapters_ = false;  // the class has chapters (book, report ...)
    // The level the equation counter is numbered within (-1: the document).
    int within_ = -1;
    // Numbered within the chapter only once one has begun (book: "(1)"
    // before the first chapter, "(2.1)" in the second).
    bool withinWhenStarted_ = false;
    int levels_[kLevels] = {0, 0, 0, 0, 0, 0};
    // The deepest heading level that is numbered (LaTeX's secnumdepth).
    int numberedDepth_ = kSubsubsection;
    bool appendix_ = false;
    int equation_ = 0;
    bool inGroup_ = false;
    std::string parent_;  // the group's number
    int sub_ = 0;  // rows numbered in the group so far
    // The number a \label binds to now (LaTeX's current label).
    std::string current_;
    std::map<std::string, std::string, std::less<>> labels_;
    // The last heading's text, and each label's (LabelTitle).
    std::string headingTitle_;
    std::map<std::string, std::string, std::less<>> titles_;
    std::map<std::string, Counter, std::less<>> counters_;
    // A declared theorem-like environment: the counter it steps.
    std::map<std::string, std::string, std::less<>> theorems_;
    // The environments the last token was in, and the current label as
    // each began.
    std::vector<std::string> environments_;
    std::vector<std::string> labelsBefore_;
    std::vector<Scope> scopes_;
    int items_[4] = {0, 0, 0, 0};  // enumerate's counters, outermost first
    // A list at a depth (from 1) whose options set its labels is next to
    // begin (customPending_), or is the one at each depth now.
    int customPending_ = 0;
    bool customItems_[4] = {false, false, false, false};
    std::vector<std::string> figureNumbers_, tableNumbers_;
    std::vector<std::vector<std::string>> displayNumbers_;
    std::string theoremNumber_;
    // Each heading of each level: its number, in the appendix.
    std::vector<std::pair<std::string, bool>> headings_[kLevels];
};

// One row of a display as a writer sets it with its number beside it.
struct NumberedRow {
    std::string display;  // \EQN... with this row alone, untagged and unlabelled
    std::string number;  // as printed: "(3a)", an author's \tag*{x} as "x"; "" none
};
// The rows of a numbered display (after NumberToken), each a display of its
// own; a display with no number on any row, or that cannot be read, is one
// item: itself, with no number.
std::vector<NumberedRow> DisplayRowsWithNumbers(std::string_view display);

}  // namespace filtercore
