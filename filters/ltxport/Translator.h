// The paragraph translation of the portable LaTeX writer: every reduction
// of the paragraph grammar writes into a fresh fragment, and the editor's
// own constructs (item lists, equations, tables, frames, links, notes,
// macros) are replaced by standard LaTeX. State that outlives a paragraph
// (open environments, front matter, subequation groups) lives in the
// export state the driver keeps for one export.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandRecord.h"
#include "OutputText.h"
#include "ParagraphContext.h"
#include "ParagraphGrammar.h"

namespace filtercore {
class DocumentCode;
}
#include "ParagraphPreparation.h"
#include "ReductionFrame.h"

namespace ltxport {

// The files the host wrote for one frame's picture.
struct FrameFiles {
    std::string dviFile;
    int dviFlags = 0;
    // A PDF variant is wanted (then pdfFile names it once written).
    bool pdfWanted = false;
    std::string pdfFile;
    int pdfFlags = 0;
    // Properties text the host rewrote (empty: unchanged).
    std::string properties;
};

// What the driver tells the translation about the export.
struct PortableOptions {
    // The document loads the hyperref package.
    bool hyperrefPackage = false;
    // Links to ".tex" documents point at their ".pdf" files.
    bool pdfLinks = false;
    // Graphics file names are written without their extension.
    bool noGraphicsExtensions = false;
    // Label flags of a name: 0x04..0x20 a LaTeX label, 0x01 a hypertarget.
    std::function<int(std::string_view)> labelFlags;
    // Writes the picture of a frame (number, is a plot, properties); false
    // when nothing was written.
    std::function<bool(int, bool, const std::string&, FrameFiles&)> exportFrame;
};

// A placeholder whose text is known only when the export ends.
struct WidthPatch : writerframe::DeferredPatch {
    std::int32_t width = 0;
};

// State of one export that outlives its paragraphs.
struct ExportState {
    PortableOptions options;
    std::string preamble;
    // The preamble as the document holds it (its own definitions).
    std::string preambleData;
    // The environments the document's definitions and its own packages
    // (name.sty beside it) make verbatim-like, each followed by "|": they
    // are written as verbatim blocks of their name.
    std::string verbatimNames;
    // The class's and packages' code, when the document names its class.
    filtercore::DocumentCode* documentCode = nullptr;
    const writerframe::CommandMap* commands = nullptr;
    // The same table hashed; when set, lookups by name go there.
    const grammar::CommandIndex* commandIndex = nullptr;

    writerframe::ContextStack contexts;
    int paragraphCount = 0;
    int resultFlags = 0;

    bool protect = false;
    int recordingDepth = 0;
    bool subequationsOpen = false;
    bool noteFlag = false;
    bool keepLineEnds = false;
    // The last paragraph of the body ran into what follows with a comment
    // sign (the reader's mark of text going on into an environment).
    bool endedInCommentSign = false;

    // Per open list level: whether an item has been written there; the
    // levels of enclosing blocks while a nested block is written.
    std::vector<bool> levelItems;
    std::vector<std::vector<bool>> savedLevelItems;

    int bibliographyItems = 0;
    int longestBibliographyLabel = 0;
    // The widest label a bibliography of the document gives itself; it
    // stands in the width field in place of the counted one.
    std::string ownBibliographyLabel;

    int frameCounter = 0;

    // Nothing of the body is written yet: the head's \begin{document}
    // waits, so that the date of a title block the body opens with is
    // stored before it too, where a class's \AtBeginDocument code reads
    // it. That line, once met.
    bool headOpen = false;
    std::string headFields;
    // The label and declarations of the next \begin{list} ("{label}{...}"):
    // the reader writes them as a paragraph of their own before the list's
    // first item, and the list's \begin takes them as its arguments.
    std::string listArguments;

    // The built-in front-matter store: its lines and the order in which
    // they were first filled.
    struct FrontMatter {
        enum Line { kTitle, kAuthor, kDate, kAbstract, kMakeTitle, kFigures, kTables, kContents, kClassItems, kLines };
        std::string lines[kLines];
        // A line of its own for each paragraph of a user-defined tag; in
        // the order list as kLines + its index.
        std::vector<std::string> tagLines;
        // The lines in the order in which they were first filled.
        std::vector<int> order;
        // The authors as a class with an \address command of its own takes
        // them (each \author apart, the address in \address), written in
        // place of the author line when the class has one.
        std::string classAuthors;
        bool hasAddress = false;
        // The short title (\title[S]{T}), given to a class whose \title
        // takes it.
        std::string shortTitle;
        const std::string& Line(int line) const { return line < kLines ? lines[line] : tagLines[static_cast<std::size_t>(line - kLines)]; }
        bool makeTitleWritten = false;
    } frontMatter;
};

// "{99...}": as many nines as the longer of the item count's digits and
// the longest label.
std::string BibliographyWidthText(const ExportState& state);
// \index or \glossary: makeindex reads their arguments.
bool IsIndexCommand(std::string_view command);


// The front-matter block before the first ordinary paragraph after it.
std::string CollectedFrontMatter(const ExportState& state);

class Translator : public grammar::ReductionSink, public writerframe::ReductionFrame {
public:
    Translator(ExportState& state, grammar::ParseState& parse);

    int Reduce(int production, grammar::Span span, const grammar::Symbols& rhs) override;

    // The paragraph's laid-out text once the paragraph production reduced.
    const writerframe::OutputText& Output() const { return output_; }
    writerframe::OutputText& Output() { return output_; }
    // Placeholders the paragraph created; the driver writes
    // BibliographyWidthText over them when the file closes.
    std::vector<std::unique_ptr<writerframe::DeferredPatch>> TakePatches() { return std::move(patches_); }
    int TagKind() const { return tagKind_; }

    // Writers shared by the construct translators (Environments.cpp).
    void Brk(bool forced, bool spaceAllowed, bool toggle, int lineEnds);
    void WriteOptional(const writerframe::OutputText* o, bool tight);
    void WriteBracedText(std::string_view t);
    void WriteCommandText(std::string_view t);
    void WriteControlSymbol(std::string_view t);
    void WriteLineEnd();
    void BeginEnvironment(std::string_view name);
    // spaceAfter: the line may end after it without a comment sign.
    void EndEnvironment(std::string_view name, bool spaceAfter = true);
    // body: the paragraph's text after its header.
    void StartParagraph(std::string_view body);
    void OpenParagraphTag();
    void CloseContextTag();
    int CloseEnvironmentsTo(std::size_t n);
    void PushParagraphContext();
    void PopParagraphContext();
    void CloseSubequationsStrict(std::string_view name);
    bool LevelHasItem(std::size_t level) const;
    void MarkLevelItem(std::size_t level);

    // Commands.cpp
    void TranslateCommand(std::string_view command, const writerframe::OutputText* const* args, int n);
    void ExpandTemplate(std::string_view t, const writerframe::OutputText* const* args, int n);
    void WriteUnicodeCharacter(std::string_view command, std::string_view arg);
    void TranslateOperator(std::string_view name, const writerframe::OutputText& limits, const writerframe::OutputText& scripts);
    // How the document wrote a script's argument, where it is known.
    enum class ScriptForm { kUnknown, kBare, kBraced };
    // kBare: without braces, and it comes out as it stood.
    void WriteScript(char mark, const writerframe::OutputText& arg, ScriptForm form = ScriptForm::kUnknown);
    void WriteLeftRight(std::string_view left, const writerframe::OutputText& content, std::string_view right);
    void WriteSymbolCommand(const writerframe::OutputText& arg);
    void WriteObjectText(std::string_view text);
    void WriteNewTheorem(const writerframe::OutputText& name, const writerframe::OutputText& counter, const writerframe::OutputText& title);
    void WriteMathShift();
    void WriteNote(int number, std::string_view kind, const writerframe::OutputText& text);
    void WriteVerb(std::string_view text, bool starred);
    void WriteEmptyBox();
    // The text of the bibliography's \QTO without its leading group, the
    // widest label, which is kept for the width field.
    std::string_view TakeBibliographyLabel(std::string_view text);

    // MacroRecords.cpp
    void BeginMacroRecord();
    void EndMacroRecordHead();
    void EndMacroRecord();
    std::unique_ptr<writerframe::OutputText> DetachNativeForm();
    void WriteLink(int production, const std::vector<std::string>& raw, const std::vector<const writerframe::OutputText*>& args);

    // Equations.cpp
    void BeginEquation();
    void EndEquationMode();
    void SetEquationKind(int kind);
    void WriteCell(const writerframe::OutputText& cell);
    void WriteRow(const writerframe::OutputText& cells, int numbering, const writerframe::OutputText& tag,
                  const writerframe::OutputText& label, const writerframe::OutputText& suffix);
    void JoinRow(const writerframe::OutputText& row);
    // A row of text between the rows (\intertext{...}).
    void WriteInterjection(std::string_view command, const writerframe::OutputText& text);
    void WriteAmpersand();
    void EmitEquation(const writerframe::OutputText& rows);

    // Tables.cpp
    void StartTable(std::string_view name);
    // rules: the count of bars before the column, or the count followed by
    // the rules as the format gives them in brackets.
    void WriteColumnSpec(std::string_view rules, std::string_view at, std::string_view align, std::string_view width,
                         std::string_view before, std::string_view after);
    void EndTableCell();
    void WriteTableCell(const writerframe::OutputText& cell);
    void WriteMulticolumn(const std::vector<std::string>& fields);
    void EmitTable(const writerframe::OutputText* kind, const writerframe::OutputText& body);

    // FrontMatter.cpp
    void CollectFrontMatterPara();
    void WriteBibliography(std::string_view text);

    // Graphics.cpp
    void ResetFrameRecord();
    void ResetCropValues();
    void RecordFrameProperty(std::string_view key, std::string_view value);
    void StoreCaption(bool top, const writerframe::OutputText& shortForm, const writerframe::OutputText& text);
    void EmitFrame(const grammar::Symbols& rhs);
    void EmitFloat(const grammar::Symbols& rhs);
    void EmitEmptyFrame(const grammar::Symbols& rhs);
    void WriteGraphicSwitch(const FrameFiles& files);
    void WriteIncludeGraphics(const std::string& file, const std::string& dviFile, int flags);

    writerframe::OutputText& Cur() { return *current_; }
    int Mode() const { return mode_.Mode(); }
    int KindOfTag(std::string_view tag) const;
    bool NextTokenIsBlank() const;
    const writerframe::CommandRecord* Command(std::string_view name) const;
    // The record's translation for the mode in force.
    const writerframe::CommandTranslation& Translation(const writerframe::CommandRecord& record) const;
    bool EditorMacro(const writerframe::CommandRecord* record) const;

    struct EquationRecord {
        int kind = -1;
        int alignatColumns = 0;
        int subequations = 0;
        writerframe::OutputText label;
        // The label of the group the display begins (apart from its own).
        writerframe::OutputText groupLabel;
        bool firstAmpersandOnly = false;
        // The line end arguments ([6pt]) of the last two rows: each display
        // keeps its own, as a display in a row has rows of its own.
        writerframe::OutputText olderRowSuffix;
        writerframe::OutputText newerRowSuffix;
        // The row being joined is text between the rows; the last one
        // joined was (the row after it takes no "\\" before it).
        bool interjection = false;
        bool afterInterjection = false;
    };
    struct TableState {
        std::string name;
        int rows = 0;
        int columns = 0;
        int row = 0;
        int cell = 0;
        writerframe::OutputText position;
        writerframe::OutputText width;
        writerframe::OutputText columnSpec;
        std::vector<writerframe::OutputText> rules;
        // The last row holds only rule commands so far (booktabs' bottom
        // rule before the table's end); the "&" of its cells are held back.
        bool rulesOnlyRow = false;
        int heldSeparators = 0;
    };
    struct FrameRecord {
        std::string kind;
        bool floating = false, display = false, figureEnv = false, tableEnv = false;
        bool showTop = false, showBottom = false, framed = false, noPicture = false;
        // figure* or table*: across the columns of a two-column page.
        bool spanning = false;
        std::string placement;
        std::string width, height, depth;
        writerframe::OutputText topCaption, topShort, bottomCaption, bottomShort;
        std::string topLabel, bottomLabel;
        double cropLeft = 0, cropRight = 1, cropTop = 1, cropBottom = 0;
        double widthValue = 0, heightValue = 0;
        int widthUnit = 0, heightUnit = 0;
        std::string properties;
    };

    EquationRecord equation_;
    std::vector<EquationRecord> equationStack_;
    int cellsWritten_ = 0;
    int ampersands_ = 0;
    TableState table_;
    std::vector<TableState> tableStack_;
    // Notes met in the cells of a table: a tabular sets no note text, so the
    // cell gets \footnotemark and the text follows the outermost table
    // (its number when given, else 0).
    std::vector<std::pair<int, writerframe::OutputText>> tableNotes_;
    FrameRecord frame_;

    ExportState& st_;

private:
    // Arguments of \index or \glossary being read (nested count).
    int indexDepth_ = 0;
    // Arguments of any command being read (nested count): a \verb there
    // is written as typewriter text, which TeX accepts in an argument.
    int argumentDepth_ = 0;
    std::string_view Tok(const grammar::Symbols& rhs, int k) const;
    void AppendSym(const grammar::Symbols& rhs, int k);
    void GroupSym(const grammar::Symbols& rhs, int k);
    void FinishParagraph();
    // The letters of a LETTER token, and the blank it may begin with.
    void WriteRun(std::string_view run);
    void Action(int production, grammar::Span span, const grammar::Symbols& rhs);
    void CommandWithArguments(const grammar::Symbols& rhs, int count);

    grammar::ParseState& parse_;
    writerframe::OutputText output_;
    writerframe::OutputText blankItem_;
    std::vector<std::unique_ptr<writerframe::DeferredPatch>> patches_;
    writerframe::ParagraphContext context_;
    writerframe::TranslationMode mode_;
    int tagKind_ = 0;
    std::vector<int> savedTagKinds_;
    bool noClassification_ = false;
    // The paragraph is joined to the one before it with no line between
    // (the earlier one ends in a comment sign): its leading line end goes.
    bool joinedToPrevious_ = false;
    // Text that goes on after an environment ending before it: the
    // reader's mark of it (a comment sign and \noindent) is left out, so
    // that the text follows \end{...} as in the original. The steps: 1 the
    // comment is next, 2 \noindent.
    int goesOnMark_ = 0;
};

// The number at the start of a text (0 when there is none).
using writerframe::LeadingNumber;

}  // namespace ltxport
