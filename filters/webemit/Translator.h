// The paragraph translation of the HTML writer: every reduction of the
// paragraph grammar writes into a fresh fragment, and the switchboard
// decides production by production which translator runs. State that
// outlives a paragraph (open contexts, the indentation, the front-matter
// store, the notes file) lives in the export state the driver keeps for
// one export.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CommandRecord.h"
#include "DocumentMacros.h"
#include "EquationNumbers.h"
#include "EquationRows.h"
#include "FrameWriter.h"
#include "HtmlHead.h"
#include "OutputText.h"
#include "ParagraphContext.h"
#include "ParagraphGrammar.h"
#include "ReductionFrame.h"
#include "TableWriter.h"
#include "TagTable.h"

namespace filtercore {
class DocumentCode;
}  // namespace filtercore

namespace webemit {

// Where a formula stands in the paragraph text (both ends inclusive; end
// -1 until known).
struct FormulaSpan {
    std::int32_t start = 0;
    std::int32_t end = -1;
};

// The notes of one export: the page they belong to and how they are
// filed (one shared file or one file per note).
struct NotesFile {
    std::string mainPath;
    std::string extension;
    std::string headText;
    std::string styleSheetName;
    bool perNote = true;
    int count = 0;
    std::ofstream stream;

    void SetUp(const std::string& mainOutput, const std::string& head, bool perNoteMode);
    // Files a note's text; answers the notes file's path and the anchor.
    std::pair<std::string, std::string> Write(const std::string& text);
    // Completes the shared notes file.
    void Close();
    std::string FileName(int note) const;

private:
    void Open(const std::string& path, bool append);
};

// What the driver tells the translation about the export.
struct HtmlOptions {
    // Links to ".tex" documents point at ".htm" pages.
    bool texLinksToHtm = false;
    // Label flags of a name (the filter core's label table).
    std::function<int(std::string_view)> labelFlags;
};

// How a class's \maketitle sets the front matter: the plain way (all of it
// in the title block), or as the AMS classes do (authors joined with "and",
// addresses at the article's end, the date, subject classes, key words and
// thanks in a note at the first page's foot); the Annals' class also leads
// the authors in with "By"; REVTeX dates the title block "(Dated: ...)".
enum class TitleStyle { kPlain, kAms, kAnnals, kRevtex };

// State of one export that outlives its paragraphs.
struct ExportState {
    HtmlOptions options;
    const writerframe::CommandMap* commands = nullptr;
    TagTable* tags = nullptr;
    // The code TeX reads before the body (the class's and packages'): what
    // their own commands and environments take as arguments and print, and
    // which of their commands the text keeps only define something, how
    // their environments read their text. Null outside an export.
    filtercore::DocumentCode* documentCode = nullptr;
    SpecificTranslations translations;
    // The document's preamble declarations: the front-matter plug-in and
    // the \QTagDef definitions are found there.
    std::string preamble;
    // The document's \usepackage lines, as written.
    std::string packageLines;
    // The document's own definitions of its preamble (\newtheorem and the
    // like), kept apart from the declarations by the editor.
    std::string preambleData;
    // The verbatim-like environments the packages the document keeps
    // beside itself define (OwnPackageVerbatimNames), each followed by "|".
    std::string packageVerbatimNames;
    // The heading LaTeX sets over the bibliography (BibliographyName).
    std::string bibliographyName = "References";
    // The class's \maketitle sets the day the document is typeset when it
    // gives no date (ClassDatesTitle).
    bool classDatesTitle = false;
    // The class sets its front matter as the AMS classes do (ClassFrontMatter).
    TitleStyle titleStyle = TitleStyle::kPlain;
    // The document's \documentclass line: the class's own environments
    // print words of their own (ClassEnvironmentWords).
    std::string classLine;
    std::string headText;
    std::string transparentImage;
    int paragraphCount = 0;
    // The definitions the paragraph being translated writes in its text,
    // in order (SetAsideDefinitions): each is read when its comment block
    // is written, so that a kept call before it prints the meaning in force.
    std::vector<std::string> pendingDefinitions;
    std::size_t pendingDefinitionsRead = 0;
    // A detached translation of text inside the paragraph (a kept
    // environment's body) reads the paragraph's list as it goes.
    bool sharesDefinitions = false;

    writerframe::ContextStack contexts;
    int indentLevel = 0;

    // The built-in front-matter store: lines by kind, extra lines of
    // preamble-defined tags, and the order in which lines were first filled.
    struct FrontMatter {
        enum Line { kTitle, kAuthor, kDate, kAbstract, kLines };
        std::string lines[kLines];
        std::vector<std::string> extra;
        // Indices: below kLines a line, from kLines on extra[i - kLines].
        std::vector<int> order;
        // The document gave a date (even an empty one), or the title block
        // already shows one.
        bool dated = false;
        // AMS classes: the authors, joined with "and" on the title line;
        // the addresses the class sets at the article's end; the lines of
        // the first page's foot (date, subject classes, key words, thanks,
        // the Annals' copyright note)
        // by kind, and whether those went out already.
        std::vector<std::string> authors;
        std::vector<std::string> endLines;
        std::string footLines[5];
        bool footWritten = false;
        // The front matter the document's head gives as written (the
        // reader kept it there) was filed by \maketitle.
        bool headFiled = false;
    } frontMatter;

    NotesFile notes;
    // The text being translated already holds HTML ("<" and ">" are
    // markup): the front-matter block a plug-in builds from translated
    // paragraphs and its own LaTeX commands.
    bool markupInText = false;
    // Translating a piece of LaTeX that stands inside a paragraph (a text
    // object, a plug-in's block): text it cannot read gets no <p> either.
    bool withoutParagraph = false;
    // What the lists LaTeX makes from the whole document draw on: the
    // contents, the lists of figures and tables, the index and the
    // bibliography are filled in when the page is complete (FillPageLists).
    struct PageLists {
        // A numbered heading: its LaTeX level (part -1 or 0, chapter 0,
        // section 1 ...) and the HTML the contents show (its short title
        // when it has one).
        struct Heading {
            int level = 0;
            std::string html;
        };
        std::vector<Heading> headings;
        // The short title ([...] before a heading's text) of the heading
        // being translated, as LaTeX.
        std::string shortTitle;
        // An index entry: its levels (sort key, HTML shown), the text of a
        // "see" or "see also" cross reference, and the place it was met.
        struct IndexEntry {
            std::vector<std::pair<std::string, std::string>> levels;
            std::string see;
            int place = 0;
        };
        std::vector<IndexEntry> index;
        // Keys cited (and \nocite'd) in the order met, and the labels the
        // bibliography gives keys ("[Knu84]", or the item's number).
        std::vector<std::string> cited;
        std::map<std::string, std::string> labels;
        int bibliographyItems = 0;
        // natbib's citations (\citet, \citep, ...), in the order met: the
        // command's name, its notes (HTML) and keys; and the authors (short
        // and long) and year natbib reads from each item's label.
        struct NatbibCitation {
            std::string command;
            bool starred = false;
            std::string before, after;
            bool hasAfter = false;
            std::vector<std::string> keys;
        };
        std::vector<NatbibCitation> natbibCitations;
        struct NatbibLabel {
            std::string authors, allAuthors, year;
        };
        std::map<std::string, NatbibLabel> natbibLabels;
        // The bibliography bibtex makes: its style and databases, and the
        // style the class sets (REVTeX's) where the editor kept its default.
        std::string bibliographyStyle;
        std::string classStyle;
        std::string bibliographyDatabases;
        // The class has chapters: its lists are headed as chapters and its
        // contents go two levels below them. Chapters so far, and whether
        // \appendix came (chapters are then appendices, lettered).
        bool chapters = false;
        int chapterCount = 0;
        // The headings of each tag so far (not reset by \appendix).
        std::map<std::string, int> headingsNumbered;
        bool appendix = false;
        // The source document (its folder holds the databases and a .bbl).
        std::string documentPath;
    } lists;
    // The ids the page holds so far: a second element with one of them
    // (a label repeated in the document) is written without it.
    std::set<std::string> ids;
    // The export's equation numbers: a reference prints its equation's.
    filtercore::EquationNumbering equationNumbers;
    // The number of the theorem-like environment the paragraph being
    // translated begins (counted when the paragraphs came), or empty.
    std::string theoremNumber;

    // A list's own label and first number, given as options before its
    // first item (enumitem's [label=(\alph*), start=4]): the options of
    // the list the next paragraph opens at depth pendingListDepth, and the
    // labels of the open list levels with the number last given.
    struct ListLabel {
        std::string format;
        long number = 0;
        long start = 0;
        // An enumerate nested in another without a label of the document's:
        // its counter's name ("enumii"), whose label (\labelenumii) the
        // class's code prints.
        std::string classCounter;
    };
    ListLabel pendingList;
    std::size_t pendingListDepth = 0;
    std::vector<ListLabel> listLabels;

    // Process-wide parts of the switchboard: the header span of the last
    // paragraph header read and the spans of the formulas being read.
    std::int32_t headerStart = 0;
    std::int32_t headerEnd = 0;
    std::vector<FormulaSpan> inlineFormulas;
    std::vector<FormulaSpan> equations;
};

// Element texts of a tag entry; empty when the element is.
std::string ElementStart(const TagEntry& e);
std::string FirstParagraphStart(const TagEntry& e);
std::string ParagraphEnd(const TagEntry& e);
// Paragraphs and spans of the text that hold block content become divs.
void WriteBlockHoldersAsDivisions(writerframe::OutputText& out);
// Makes every id and local link of the page's text with HtmlId, drops each
// id attribute whose value ids holds already, and adds the others to ids.
// The text a document's own environment or kept command name prints, in
// place of latex (what the editor kept), where the definition is simple.
void ExpandOwnDefinitions(std::string_view name, std::string& latex);
// The calls in kept TeX of the class's and packages' own commands and
// environments (not the document's own, nor a command the page's table
// knows, tableKnows("\\name")) replaced by what their code prints
// (filtercore::PrintClassCalls), in the document's order.
void PrintClassCalls(std::string& latex, filtercore::DocumentCode& code, const std::function<bool(std::string_view)>& tableKnows);

// Takes the sizes, positions and lifts of box commands (\hbox to 3pt,
// \makebox[2cm][l]) out of kept LaTeX, and the boxes that only store
// their text (\savebox, \sbox): none of them sets text.
void DropBoxDimensions(std::string& latex);
// Each \\verb|text| (and listings' \\lstinline|text|) of kept LaTeX as the
// editor's verbatim block (\\QTv{n}{text}): its text is shown as written,
// never read as commands (\\hbox{\\verb|\\bibliography|} names the
// command, it lists nothing).
// Each comment (to its line's end) as the editor's comment block
// (\\QCOM{n}{%text}): TeX does not read it, nor does the page show it as
// text; a \\verb in it stays the comment's text.
void KeptTexAsEditorBlocks(std::string& latex);
// The characters of each web address (\url{…}) that a paragraph would read
// as markup ("_", "~", "#", "&", "^", "$") escaped, so that the link and
// its text keep them as the url package prints them.
void EscapeAddressCharacters(std::string& latex);
// Where xspace's \xspace stood in a paragraph's HTML; SetXspaceBlanks makes
// each a blank or nothing by what follows it (a mark at the end waits for
// the text after it unless all).
inline constexpr std::string_view kXspaceMark = "<!--lw-xspace-->";
void SetXspaceBlanks(std::string& html, bool all);
void MendIds(std::string& html, std::set<std::string>& ids);
std::string ContainerStart(const TagEntry& e);
std::string ContainerEnd(const TagEntry& e);
std::string ItemStart(const TagEntry& e);
std::string ItemEnd(const TagEntry& e);

// The collected front-matter lines, each after CR LF.
std::string CollectedFrontMatter(const ExportState& state);
// The title the preamble's \newtheorem{name}[counter]{Title} (or its
// starred form) gives an environment, as HTML text without the title's
// commands; none when the preamble does not declare the name.
std::optional<std::string> TheoremTitle(std::string_view preamble, std::string_view name);
// The heading the class of the document's class line (\documentclass...)
// sets over its bibliography: "Bibliography" in the classes of books and
// reports, "References" in the others (articles).
std::string BibliographyName(std::string_view classLine);
// Whether a \maketitle of the class (its \documentclass line) sets today's
// date when the document gives none: the standard and KOMA classes do; AMS
// and REVTeX classes set no date then.
bool ClassDatesTitle(std::string_view classLine);
// Whether the document's title block shows the day it is typeset: its
// class is one of those above, or the class's code prints the date in
// the block \maketitle sets (asked only when a title is made).
bool ClassDatesTitle(const ExportState& st);
// The heading element's level (1 for h1) of a LaTeX sectioning tag
// ("section", "subsection*" ...); 0 for another tag.
int SectioningLevel(std::string_view tag);
// Whether the class of the class line has chapters (book, report and kin).
bool ClassHasChapters(std::string_view classLine);
// The place a list of the page ("contents", "figures", "tables", "index",
// "bibliography") is filled in at the end.
std::string PageListPlace(std::string_view kind);
// The list ("contents", "figures", "tables", "index") a command such as
// \\tableofcontents leaves its place for; empty for another command.
std::string_view PageListKind(std::string_view command);
// LaTeX translated as a paragraph of no tag, apart from the paragraph being
// translated; notes inside it continue the export's numbering and file.
std::string TranslateDetached(ExportState& st, const std::string& latex, bool markupInText);
// Whether the translation of a command does more than its table entry
// writes (\\today, the page's lists, index entries, the bibliography).
bool ActsBeyondTheTable(std::string_view command);
// The bibliography style a class sets by itself ("apsrev4-2" for
// revtex4-2); empty for a class that sets none.
std::string ClassBibliographyStyle(std::string_view classLine);
// Fills the page's lists where their commands left them (contents, lists
// of figures and tables, index, bibliography), gives the places they link
// to their ids and the citations their labels.
void FillPageLists(std::string& body, ExportState& state);
// The short title a heading's text begins with ("[Short]Long"), taken out
// of the paragraph token when its tag is a heading's.
void TakeShortTitle(ExportState& state, std::string& token);
// How the class of the class line sets its front matter (TitleStyle).
TitleStyle ClassTitleStyle(std::string_view classLine);
// The words (HTML) an environment of the class of the class line prints
// before its text, as the class sets them (IEEEtran's IEEEkeywords:
// "Index Terms" and a dash); empty for another environment or class.
std::string ClassEnvironmentWords(std::string_view classLine, std::string_view environment);
// The AMS classes' lines of the article's end (the addresses), each after
// CR LF; the note of the first page's foot goes out too when it has not.
std::string EndOfArticleMatter(ExportState& state);
// The date the page is made, as LaTeX's \today writes it ("May 4, 2026").
std::string TodayText();
// The line a preamble \QTagDef definition gives a paragraph of code C
// (C >= 200); empty when none matches.
std::optional<std::string> TagDefinitionLine(std::string_view preamble, int code, std::string_view text);

// Whether the paragraph token holds only a list's options (the bracketed
// text before a list's first item, "[label=(\alph*), start=4]"): they
// are filed in state for the list they belong to, and set no text.
bool FileListOptions(ExportState& state, std::string_view token);
// A list label's format ("(\alph*)") for the item numbered n: "(b)".
std::string ListLabelText(std::string_view format, long n);

// The HTML of one paragraph token; flags gains the kind flags of the
// commands met. A token the grammar cannot read to its end is written as
// its escaped text in a paragraph of its own, so nothing of it is lost.
std::string TranslateParagraph(ExportState& state, std::string_view token, int& flags);

// Each definition of the document written in the paragraph's text (outside
// formulas, comments and verbatim) becomes a kept-command block (\QCOM),
// which the page shows as comment lines: it sets no text. definitions
// receives them in order: the translation reads each where its block stands.
// A package command kept in the text that is nothing but a definition
// (code->OnlyDefines; code may be null) is handed to TeX's pictures of the
// formulas (CurrentMathServices().texPictures), the text left as it is.
void SetAsideDefinitions(std::string& text, std::vector<std::string>& definitions, filtercore::DocumentCode* code = nullptr);
// Reads the paragraph's set-aside definitions up to the one whose comment
// block (its text) is being written; with an empty block, all that are left.
void ReadPendingDefinitions(ExportState& state, std::string_view block);

// The position after a counted block of the reader's (\QTv{N}{…}, \QTvs,
// \QCOM: N characters of text kept as written) whose word ends at i, or i
// when none starts there.
std::size_t CountedBlockEnd(std::string_view text, std::size_t i);
// The end of the verbatim environment (a listing, verbatim text) that
// begins at text[at] ("\\begin{name}"): just after its "\\end{name}"; npos
// for another environment or one that does not end. TeX prints its lines
// as they stand: nothing in them defines or expands.
std::size_t VerbatimEnvironmentEnd(std::string_view text, std::size_t at);

// A kept command that prints a command's name (\string, a document's or its
// package's \cmd{#1} defined with \string#1) which the reader kept apart
// from that name (\QTO{cmd}{\cmd}\QTO{bibitem}{\bibitem,}, \QTO{cmd}{\cmd}\\)
// is joined with it again: \QTO{cmd}{\cmd\bibitem},.
void JoinCommandNameArguments(std::string& text);
// Each \string of kept LaTeX and the token after it become the characters
// \string makes of it, as verbatim text (\QTv): the name is shown as TeX
// prints it, not read as a command.
void ShowPrintedCommandNames(std::string& latex);
// LaTeX's text symbol commands in kept text (\textcopyright, \textdegree)
// as their characters, which the translation writes; the blanks after
// each, which TeX skips, go with it.
void TextSymbolsAsCharacters(std::string& latex);

// Lays out a finished paragraph's fragment into lines of at most 78
// columns at its marks; kind 2 paragraphs keep their text.
void LayOutLines(writerframe::OutputText& fragment, int tagKind, int& indentLevel);

class Translator : public writerframe::ReductionSink, public writerframe::ReductionFrame {
public:
    Translator(ExportState& state, grammar::ParseState& parse);

    int Reduce(int production, grammar::Span span, const grammar::Symbols& rhs) override;

    // The paragraph's finished HTML once the paragraph production reduced.
    const writerframe::OutputText& Output() const { return output_; }

    ExportState& State() { return st_; }
    int Mode() const { return mode_.Mode(); }
    void SetMode(int mode) { mode_.SetMode(mode); }
    writerframe::TranslationMode& ModeStack() { return mode_; }
    writerframe::ParagraphContext& Context() { return context_; }
    const TagEntry& Entry(const std::string& tag);
    TagTable& Tags();
    const writerframe::CommandRecord* Command(std::string_view name) const;

    // Contexts and tag elements (Contexts.cpp).
    // attributes: more of the container element's (" start=\"4\"").
    void OpenContainer(const std::string& tag, const std::string& attributes = {});
    void CloseContainer(const TagEntry& entry);
    void CloseCurrentItem();
    void CloseOpenItem();
    void CloseLevelsFrom(std::size_t n);
    bool WriteLeadIn(const TagEntry& entry, const writerframe::OutputText& label);
    void FinishParagraph(const writerframe::OutputText& header, const writerframe::OutputText& body);
    void EnterCommandMode(std::string_view command);
    void LeaveCommandMode(std::string_view command);

    // Nesting and text runs (TextRuns.cpp).
    void OpenParagraph();
    void OpenParagraphElement(bool labelWritten);
    void CloseParagraph();
    void EnterNestedContext();
    void LeaveNestedContext();
    void AppendControlSymbolText(std::string_view token);
    void AppendNewlineText();
    void AppendControlSequence(std::string_view text);
    void WriteSuperscript(const writerframe::OutputText& arg);
    void WriteSubscript(const writerframe::OutputText& arg);
    void WriteTextObjectSpan(std::string_view name, const writerframe::OutputText& content);
    void WriteVerbatim(std::string_view characters);
    void WriteUnicodeCharacter(std::string_view command, const writerframe::OutputText& digits);

    // Commands through templates (Commands.cpp).
    void TranslateCommand(std::string_view command, const writerframe::OutputText* const* args, int count);
    void TranslateOperator(std::string_view name, const writerframe::OutputText& limits, const writerframe::OutputText& scripts);
    void ExpandTemplate(std::string_view t, const writerframe::OutputText* const* args, int count);

    // Pass-through lines (Commands.cpp).
    void WriteDataLine(std::string_view text);
    void WriteLiteral(std::string_view text);
    void WriteCommentText(std::string_view text);
    // The hyphen at the text's position at, one of a run in text: its part
    // of the dash TeX makes of the run. False for a hyphen of its own.
    bool WriteDash(std::int32_t at);
    void WriteCommentLines(std::string_view text, bool joins = false);

    // Commands of the lists the page fills at its end (PageLists.cpp):
    // true when command was one of them and is written.
    bool WritePageListCommand(std::string_view command, const writerframe::OutputText* const* args, int count);
    // \bibliography as the editor keeps it: "style,database,...".
    void WriteBibliographyPlace(std::string_view styleAndDatabases);
    // A heading's start, marked for the contents, and its end recorded.
    std::string HeadingStart(const TagEntry& entry);
    void RecordHeading(const TagEntry& entry);
    // A bibliography item's label for the citations of the key.
    void RecordBibliographyItem(const std::string& key, const std::string& label);
    // natbib's citation commands kept as written (\citet, \citep*[see][p.~3]{key}):
    // true when latex is one, marked to be printed once the bibliography is read.
    bool WriteNatbibCitation(std::string_view name, std::string_view latex);

    // Links, anchors and notes (Links.cpp).
    std::string LinkTarget(std::string_view file, std::string_view anchor) const;
    void WriteHref(const writerframe::OutputText& target, const writerframe::OutputText& anchor, const writerframe::OutputText& text);
    void WriteHyperref(const writerframe::OutputText& url, const writerframe::OutputText& category, const writerframe::OutputText& name,
                       const writerframe::OutputText& text);
    void WriteDocumentLink(const writerframe::OutputText& text, const writerframe::OutputText& document,
                           const writerframe::OutputText& label);
    void WriteLabelLink(const writerframe::OutputText& label, const writerframe::OutputText& text);
    void WriteAnchor(const writerframe::OutputText& name, const writerframe::OutputText& text);
    void WriteCategoryAnchor(const writerframe::OutputText& category, const writerframe::OutputText& name,
                             const writerframe::OutputText& text);
    void WriteRawHtml(std::string_view raw);
    void WriteNote(const writerframe::OutputText& mark, std::string_view kind, const writerframe::OutputText& text);
    void WriteCustomNoteMark(std::string_view kind);

    // Front matter (FrontMatter.cpp): a front-matter paragraph is filed,
    // an ordinary one after a run of them gets the block in front.
    bool CollectFrontMatter();
    void WritePendingFrontMatter();
    // What \maketitle files: the front matter the head gives as written,
    // the date or the first page's foot the class sets; and the block of
    // what is filed, written where a kept \maketitle stands (true when it
    // wrote one).
    void FileMakeTitle();
    void FileHeadFrontMatter();
    bool WriteTitleBlockHere();
    std::string FrontMatterBlock();
    // A kept front-matter command (\urladdr{...}) of a class that sets it
    // apart (TitleStyle::kAms), filed as its tag would be, and a kept
    // \thanks, a note; false when the class sets it where it stands.
    bool FileKeptFrontMatter(std::string_view name, const std::string& latex);
    void EndAbstract(const std::string& text, const std::string& containerEnd);
    // The HTML of a piece of LaTeX outside the paragraph's own grammar (a
    // plug-in's front-matter block, a text object's content), translated
    // as a paragraph of no tag. markupInText: the text already holds HTML
    // ("<" and ">" are markup), as a plug-in's block built from translated
    // paragraphs does.
    std::string TranslateLatex(const std::string& latex, bool markupInText);

private:
    std::string_view Lexeme(const grammar::Symbols& rhs, int k) const;
    void Append(const grammar::Symbols& rhs, int k);
    long Number(const grammar::Symbols& rhs, int k);
    void Action(int production, grammar::Span span, const grammar::Symbols& rhs);
    void CommandWithArguments(const grammar::Symbols& rhs, int count);
    // A formula's source becomes MathML or a picture, as the export asks.
    void ConvertFormula(std::vector<FormulaSpan>& spans, bool display, const std::string& id);
    // A display with rows of text between its rows (\intertext), as MathML:
    // the rows before and after each text as displays of their own, the
    // text as the page's text between them; anchors names the labels that
    // are no row's (the display's own, its subequations group's). False,
    // nothing written, for a display without such rows.
    bool ConvertDisplayCutAtTextRows(const std::vector<std::string>& anchors);

    ExportState& st_;
    grammar::ParseState& parse_;
    writerframe::OutputText output_;
    writerframe::ParagraphContext context_;
    writerframe::TranslationMode mode_;
    // The ends of the elements the open paragraphs (nested ones last)
    // opened, so that each closes the element it opened.
    std::vector<std::string> openedEnds_;
    // An accent control symbol (\' \` \^ \" \~ \= \.) waits for the
    // letter it sits on: its combining mark, and the reduction it was read
    // at (the letter is two reductions later: item, then body item).
    std::string pendingAccent_;
    long accentReduction_ = 0;
    long reductions_ = 0;
    // The source text of the arguments of the command being translated
    // (an index entry is read as makeindex reads it, not as text).
    std::vector<std::string> rawArguments_;
    EquationWriter equations_;
    TableWriter tables_;
    FrameWriter frames_;
};

}  // namespace webemit
