// A document's own simple macros, read from its preamble and its body,
// expanded in a formula's TeX for a writer that hands the formula to a
// reader which knows only standard commands, or in a command the reader
// kept. Simple means: \newcommand / \renewcommand / \providecommand (the
// first argument optional with a default, or not), \def with plain #1…#9
// parameters and no delimiters, \DeclareMathOperator (starred or not),
// \DeclareMathSymbol into a slot of the AMS fonts or of lasy (the symbol
// of that slot, by its name), \let, \chardef of a printable character,
// \newenvironment / \renewenvironment (as the macros \name and \endname), and
// \NewDocumentCommand and its kin with arguments m, o,
// O{default}, s, g and d<open><close>; a glossary's entries
// (\newglossaryentry, \newacronym), whose references (\gls{key} and its
// kin) print the entry's text. Others stay as written. A package the
// preamble loads whose commands a formula reader cannot know (physics,
// derivative, diffcoeff with its named variants) brings its commands'
// definitions in the same terms, read before the preamble's own (which
// replace them). A conditional an expansion brings in is decided where its
// outcome is plain from the text alone.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ClassCodeEvaluator.h"
#include "SavedBoxes.h"

namespace filtercore {

class DocumentMacros {
public:
    // Reads every simple definition of the preamble; a later one of a name
    // replaces an earlier one.
    static DocumentMacros FromPreamble(std::string_view preamble);
    // The definitions an export reads a document's formulas with: those of
    // the known packages it loads, those of the packages it keeps beside
    // itself (name.sty in documentFolder, where TeX finds them first), then
    // the preamble's own, which replace both.
    static DocumentMacros ForDocument(std::string_view preamble, std::string_view documentFolder);
    // Reads the simple definitions of more text (the body's, as a writer
    // meets them) into this set, in the same way. A call of a macro of the
    // set whose body defines a macro (\gdef\theaddress{#1}) makes that
    // definition, with the call's arguments.
    void Read(std::string_view definitions);

    bool Empty() const { return macros_.empty() && glossary_.empty(); }
    // Whether a macro of this name (without its backslash) is known; an
    // environment's begin code is the macro of its name, its end code the
    // one of "end" and its name, as LaTeX defines them.
    bool Defines(std::string_view name) const;

    // Expands the macros in text, also where the latex reader kept one as
    // \QTO{name}{\name…}. A runaway expansion (a macro using itself, or the
    // text growing past a bound) leaves the text unchanged and answers false.
    // In a formula (inMath) \ifmmode in an expansion is decided: true.
    bool Expand(std::string& text, bool inMath = false) const;

    // What a command or environment of the document's own that the reader
    // kept (\QTO{name}{kept}) prints: kept (\name… or, where an instance
    // of the environment begins, its arguments) expanded, and the
    // definitions the expansion makes (a \def in an environment's begin
    // code) read for the rest of the document. False, kept unchanged, for
    // a name that is not the document's and for what only TeX computes (a
    // conditional: which branch prints only TeX can tell).
    bool ExpandKept(std::string_view name, std::string& kept);

private:
    struct Macro {
        int arguments = 0;
        std::string body;
        // The first argument is optional ([…]) with this default.
        bool optional = false;
        std::string optionalDefault;
        // A command of \NewDocumentCommand: each argument's kind (m, o,
        // O or s), its default, and whether blanks may stand before it.
        struct Parameter {
            char kind = 'm';
            // The two characters around a d argument.
            char open = 0, close = 0;
            bool blanksBefore = true;
            std::string fallback;
        };
        std::vector<Parameter> parameters;
        // The parameter text of a \def whose parameters are delimited
        // ("#1." of \def\upto#1.{..}): a call's arguments are matched
        // against it.
        std::string delimited;
        // The operators of the named variants a call may give between full
        // stops (\diff.D.{f}{t}), by name: the package's own declaration
        // (\difdef{forms}{name}{op-symbol = ...}).
        std::map<std::string, std::string, std::less<>> variants;
    };
    std::size_t ReadDocumentCommand(std::string_view text, std::size_t i);
    static bool ReadParameters(std::string_view text, std::size_t& i, Macro& macro);
    void ReadLet(std::string_view text, std::size_t afterLet);
    void ReadCharDef(std::string_view text, std::size_t afterChardef);
    void ReadSymbolFont(std::string_view text, std::size_t afterCommand);
    void ReadMathSymbol(std::string_view text, std::size_t afterCommand);
    static bool ReadArgumentCount(std::string_view text, std::size_t& i, Macro& macro);
    std::size_t ReadEnvironment(std::string_view text, std::size_t i);
    std::size_t ReadGlossaryEntry(std::string_view text, std::size_t i, bool acronym);
    std::size_t ReadVariant(std::string_view text, std::size_t i);
    bool GlossaryText(std::string_view out, std::size_t at, std::string_view name, std::string& text, std::size_t& end) const;
    std::map<std::string, Macro, std::less<>> macros_;
    // The glossary's entries (\newglossaryentry, \newacronym) by key: their
    // fields (name, text, plural, first, symbol, description...).
    std::map<std::string, std::map<std::string, std::string>, std::less<>> glossary_;
    // The symbol fonts by the names math symbols are declared into
    // (\DeclareSymbolFont): their families. AMSa and AMSb are the AMS
    // fonts' names in amsfonts, lasy LaTeX's own.
    std::map<std::string, std::string, std::less<>> symbolFonts_{{"AMSa", "msa"}, {"AMSb", "msb"}, {"lasy", "lasy"}};
    // How deep Read is in the definitions a call of a macro makes.
    int callDepth_ = 0;
};

// The definitions of the packages a document loads (itself, or through its
// class) as TeX's installation holds them, for a formula a converter
// refused with the document's own definitions: read the first time one is
// asked for, since finding the files asks TeX's file search (kpsewhich).
// The table of known packages' definitions comes first, the installed
// files' simple definitions after it, the document's own last, as TeX
// reads them.
class InstalledPackageMacros {
public:
    void Reset(std::string preamble, std::string classLine, std::string documentFolder);
    // Expands text (a formula) with them; false when that changes nothing
    // or runs away.
    bool Expand(std::string& text);
    // What a command the reader kept prints by these definitions, as
    // DocumentMacros::ExpandKept answers it (a package's text command,
    // \mdash of one that defines it as \textemdash).
    bool ExpandKept(std::string_view name, std::string& kept);

private:
    void ReadFiles();

    std::string preamble_, classLine_, documentFolder_;
    bool read_ = false;
    DocumentMacros macros_;
};

// One file of the code TeX runs before a document's body (a class's, a
// package's, the document's own head) and what the questions of
// DocumentCode have worked out from it (DocumentMacros.cpp).
class CodeFile;

// The class's and packages' files a document's head loads, in TeX's order,
// and for each whether another of them loads it.
struct GatheredCode {
    std::vector<std::shared_ptr<const CodeFile>> files;
    std::vector<bool> loadedByAnother;
};

// The code TeX runs before a document's body: the files of its class and
// of the packages it loads (a package in the document's folder before
// TeX's installed one), then its own head. Read the first time a question
// needs it, since finding the files asks TeX's file search (kpsewhich).
// It answers what only that code can tell the reader: a command the
// document's packages give a meaning of their own, an environment that
// changes what a line end is.
class DocumentCode {
public:
    // sourcePath names the document's file, whose body TeX's earlier run
    // read: what its calls wrote to the .aux then is there for the
    // evaluator's calls (Evaluator).
    void Reset(std::string head, std::string classLine, std::string documentFolder, std::string sourcePath = {});
    bool IsReset() const { return reset_; }
    // Starts finding and reading the files beside the work that follows
    // (TeX's file search takes a good part of a second): a question waits
    // for it only if it comes first.
    void Prefetch();
    // Whether some file defines the command ("\(", "\foo") anew: \def,
    // \let, \renewcommand, \DeclareRobustCommand... of it.
    bool Redefines(std::string_view command);
    // Whether the last definition of a heading command ("\part") that TeX
    // reads before the body (the class's, a package's, the head's) makes
    // it something other than a heading: an exam class's \part that
    // numbers a question's part. A definition that starts a heading
    // (\@startsection, \secdef), calls a copy of the command saved before
    // it (a package adding to the heading), or calls a command of the files
    // that does, is a heading's. False when no file defines it.
    bool DefinesOtherThanHeading(std::string_view command);
    // Whether the files' own meaning of a title block command ("\author";
    // the kernel's keeps its argument for \maketitle, see
    // ClassCodeEvaluator::KeptForTitle) prints words where it is called: an
    // exam class's \author that names a question's setter in the margin.
    // Such a call is text of the paragraph, not an item of the title block.
    bool TitleCommandPrintsAtCall(std::string_view command);
    // Whether the last definition of the command TeX reads before the body
    // is one definition and nothing else (\def, \@namedef, \newcommand,
    // \let), or one call, its arguments passed on, of a command of the files
    // that is (three levels deep): a package's command that prints nothing
    // and makes something later text uses (a new kind of brace piece).
    // False when no file defines it.
    bool OnlyDefines(std::string_view command);
    // Whether the file that defines the environment makes TeX read lines
    // without their ends (\endlinechar set to -1 or another value than a
    // line end's): the line that holds the environment's \end is read so
    // too, and its end is no blank.
    bool EnvironmentDropsLineEnds(std::string_view name);
    // Whether a file defines the environment (\newenvironment) as a block
    // of the document's text: its begin code opens a list and takes the
    // list's one item itself (a block set in other margins), or opens a
    // quotation or a centred or flush block. Its body is paragraphs as
    // any other, headings and tables among them.
    bool EnvironmentIsTextBlock(std::string_view name);
    // Whether a file defines the environment as a list whose items the
    // document's text gives (\item[label] after \begin{name}): its begin
    // code ends by opening LaTeX's list (KOMA's labeling). Read as
    // LaTeX's description list is: each item led in by its label.
    bool EnvironmentIsItemList(std::string_view name);
    // Whether the environment draws a picture: it is pgf's, LaTeX's or
    // PSTricks' picture, or the files' definition of its begin code
    // (\newenvironment, or \def of \name) opens one that does
    // (\begin{tikzpicture}, \pgfpicture). Its text is the picture's: TeX
    // sets its words and formulas where the drawing places them.
    bool EnvironmentDrawsPicture(std::string_view name);
    // Whether a file allocates the control word as a length register
    // (\newlength, \newdimen, \newskip, \newmuskip of it).
    bool AllocatesLength(std::string_view command);
    // Whether the command reads its argument as a URL does (url's \url and
    // \nolinkurl, or one a file declares with \DeclareUrlCommand): its
    // characters are printed as they stand, a "%" or a "$" in it none of
    // TeX's.
    bool ReadsUrl(std::string_view command);

    // One argument of a command or environment of the class's or the
    // packages' own, as its last definition before the body takes it: a
    // braced argument or one token ('m'), one in brackets ('o'), a star
    // ('s'), a group that may be absent ('g'); and whether the definition
    // prints it where it stands (an argument given only to \vspace, to
    // \setkeys, to a register or to a definition of another macro prints
    // nothing there).
    struct Parameter {
        char kind = 'm';
        bool prints = true;
        // The definition runs a loop over it as a comma list (\@for\x:=#1\do,
        // \foreach\x in {#1}): its items print, the commas between them
        // separate them and print nothing.
        bool list = false;
    };
    // The arguments of the command ("answer", without its backslash) or
    // environment; none when no file defines it or its definition cannot
    // be read (delimited parameters, a \let). A command without parameters
    // whose body looks ahead (\futurelet, \@ifnextchar) for an optional
    // argument of the file's commands it hands over to takes that argument.
    std::optional<std::vector<Parameter>> Parameters(std::string_view name, bool environment);
    // Takes out of TeX text the arguments of the class's and packages' own
    // commands and environments that their definitions do not print (a
    // vertical space, a list of options): what TeX prints stays. An
    // environment's arguments alone (its name given, the text starting
    // with "[" or "{") are read as its \begin's.
    void DropUnprintedArguments(std::string& tex, std::string_view environment = {});
    // How an environment of the files (\newenvironment, or \def of its
    // \name) treats its text: read as TeX reads any text; read as it
    // stands (its code makes every special character a character of text:
    // \dospecials) and printed as such, a listing; or, besides, run
    // through TeX again (\scantokens): a listing shown beside what it
    // typesets. (An \input in such code reads a file of the listing's
    // lines to print them.)
    enum class TextReading { kAsTex, kListing, kListingAndTypeset };
    TextReading EnvironmentTextReading(std::string_view name);
    // Whether a file defines the environment (\newenvironment, no
    // arguments of its own) with a begin code that ends by opening a
    // tabular: the column format given after \begin{name} is the
    // tabular's, and its text the rows (a tree set in a table's cells).
    bool EnvironmentOpensTabular(std::string_view name);
    // A command of the files defined with \def and a parameter text that
    // begins with signs before its first parameter (\def\ex.#1\par, \def\z.):
    // a call is the command's name and those signs; with toParagraphEnd,
    // the parameter text (or that of a command its body hands over to with
    // the same signs: \a. to \trivex.) ends with \par, so the call reads
    // the rest of its paragraph. None for any other command.
    struct DelimitedCall {
        std::string delimiter;
        bool toParagraphEnd = false;
    };
    std::optional<DelimitedCall> DelimitedParameters(std::string_view command);
    // Whether the title block \maketitle sets (the last definition TeX
    // reads before the body of it or of the block's inner part \@maketitle,
    // and the commands it calls, three levels deep) prints the date (\@date, which is the day TeX runs when the document
    // gives no \date).
    bool TitleShowsDate();
    // Whether a command of the class's or the packages' own ("\\subtitle";
    // not the kernel's \title, \author, \date) only keeps its argument in a
    // macro (\gdef\@subtitle{#1}) that the title block \maketitle sets (it,
    // or its inner part \@maketitle, and what they call, three levels deep)
    // prints: its argument is a line of the title block, as \title's is.
    bool KeepsForTitleBlock(std::string_view command);
    // Whether the block prints such a command's line after the title (a
    // subtitle) rather than before it (a subject above the title).
    bool TitleBlockLineAfterTitle(std::string_view command);
    // The names (without backslash) of such commands the document's head
    // calls with an argument, in the head's order.
    std::vector<std::string> TitleBlockCommands();
    // The evaluator of this code (EvaluatorOfDocument), made the first time
    // it is asked for, kept until the next Reset: the calls an export hands
    // it in the document's order step its counters. It starts as TeX's
    // second run starts: with what the head and the calls of the document's
    // saved body (its source file, run through a copy of the evaluator)
    // wrote to the .aux read back (a package's lists of problems and their
    // points, a version line's date).
    ClassCodeEvaluator& Evaluator();
    // What a reference (\ref) to the label prints when the class's or a
    // package's code set the label (a sheet's label given as a key of its
    // environment, a problem's set from its number), as TeX's second run
    // prints it from the .aux; none for a label no such code sets (the
    // document's own \label, or when the files write no .aux).
    std::optional<std::string> LabelText(std::string_view key);
    // A formula's abbreviations written with a character a package makes
    // active in formulas (ClassCodeEvaluator::ExpandMathActive) replaced by
    // what they stand for; false, the formula unchanged, when no file sets
    // a character's mathematical code (the evaluator is not made for it).
    bool ExpandMathActive(std::string& formula);
    // Whether the paragraph (an export's token text) is one of the front
    // matter the editor keeps as paragraphs. The one of the date gives its
    // text to the evaluator's \date: a class's code may print \@date
    // without any \maketitle (a header its \AtBeginDocument code sets).
    bool NoteFrontMatter(std::string_view paragraph);
    // The title block the class sets itself as the document begins
    // (ClassCodeEvaluator::ClassTitleBlock), for a document whose front
    // matter noted so far gives no title, author or \maketitle of its own
    // (those the exports set themselves).
    std::optional<std::string> ClassTitleBlock();
    // The boxes the document's text saved so far (an export's paragraphs
    // in order), told to the evaluator as they are saved and used.
    void PlaceSavedBoxes(std::string& text);

private:
    void Read();
    // Whether the files use the macro ("\\name") only as an operand of
    // \ifx, besides defining it: text stored in it is never printed.
    bool OnlyTested(std::string_view command);
    // Whether a file gives the control sequence ("\\name") another meaning
    // with \let (\let\name\relax): what it does depends on where TeX is.
    bool LetElsewhere(std::string_view command);
    // EnvironmentDrawsPicture, the definitions followed depth levels deep.
    bool DrawsPicture(std::string_view name, int depth);
    std::string head_, classLine_, folder_, sourcePath_;
    std::map<std::string, std::optional<std::vector<Parameter>>, std::less<>>
        parameters_;  // Parameters' answers ("{name}" for an environment)
    bool reset_ = false;
    bool read_ = false;
    // Each file's code, the head last. A class's or package's file is
    // shared with every document that loads it while the file is unchanged.
    std::vector<std::shared_ptr<const CodeFile>> files_;
    // For each of files_, whether another of them loads it (a class's
    // \RequirePackage) rather than the document's own lines.
    std::vector<bool> loadedByAnother_;
    std::map<std::string, bool, std::less<>> headings_;  // DefinesOtherThanHeading's answers
    std::map<std::string, bool, std::less<>> printsAtCall_;  // TitleCommandPrintsAtCall's answers
    std::map<std::string, bool, std::less<>> textBlocks_;  // EnvironmentIsTextBlock's answers
    std::map<std::string, bool, std::less<>> itemLists_;  // EnvironmentIsItemList's answers
    std::map<std::string, bool, std::less<>> pictures_;  // EnvironmentDrawsPicture's answers
    std::map<std::string, bool, std::less<>> definers_;  // OnlyDefines' answers
    std::optional<bool> titleShowsDate_;
    std::map<std::string, int, std::less<>> titleFields_;  // KeepsForTitleBlock's answers: 0 no, 1 before the title, 2 after it
    std::map<std::string, bool, std::less<>> lengths_;  // AllocatesLength's answers
    std::map<std::string, bool, std::less<>> urls_;  // ReadsUrl's answers
    std::map<std::string, TextReading, std::less<>> textReadings_;  // EnvironmentTextReading's answers
    std::map<std::string, bool, std::less<>> tabulars_;  // EnvironmentOpensTabular's answers
    std::map<std::string, std::optional<DelimitedCall>, std::less<>> delimited_;  // DelimitedParameters' answers
    std::map<std::string, bool, std::less<>> tested_;  // OnlyTested's answers
    std::map<std::string, bool, std::less<>> lets_;  // LetElsewhere's answers
    std::future<GatheredCode> pending_;
    std::unique_ptr<ClassCodeEvaluator> evaluator_;
    std::optional<bool> setsMathCodes_;  // whether a file holds \mathcode
    bool titleGiven_ = false;  // a front-matter title, author or \maketitle noted
    SavedBoxes boxes_;
};

// Whether the environment is one of the drawing packages' own pictures
// (TikZ's, pgf's, LaTeX's picture, PSTricks'), which the exports read as
// text of their own (its nodes' words and formulas).
bool IsDrawingEnvironment(std::string_view name);

// Which bytes of TeX text lie in a formula ($...$, $$...$$, \(...\),
// \[...\], a display environment, the editor's \EQN with its groups) or
// in verbatim text (\verb, a verbatim environment, the editor's counted
// blocks \QTv{N}{...}, \QTvs, \QCOM): a formula's commands are the
// formula's, whatever a package makes of them in text, and verbatim text
// is characters. One more entry than the text has bytes.
std::vector<bool> FormulaOrVerbatimBytes(std::string_view tex);

// The same in every command and environment the reader kept as written in
// a token (\QTO{name}{kept}).
void DropUnprintedKeptArguments(std::string& token, DocumentCode& code);

// Each command of the class's or packages' own that the reader kept by its
// name alone (\QTO{ex}{\ex}) and that is called with signs after its name
// (DocumentCode::DelimitedParameters: \ex. of \def\ex.#1\par) takes them
// into its kept text, and, when its code reads the rest of its paragraph,
// that rest as its author's TeX (AuthorTex) is run by the package's code
// (the code's evaluator, in the document's order) and the kept text is what
// it prints (a numbered example and its lettered parts); a paragraph whose
// call gives no answer stays as it was. The editor keeps showing the
// paragraph's text.
void JoinDelimitedCalls(std::string& token, DocumentCode& code);

// A kept call of a command of the document's own whose expansion is a
// footnote becomes the editor's footnote (\FOOTNOTE{b}{\PARA{header text}}),
// a note as the reader makes of \footnote, not text of the paragraph: a
// command that stands for \footnote, called with its text after it
// (\newcommand\note{\footnote} ... \note{text}), or one whose body is a
// whole footnote (\newcommand\source{\footnote{text}}). False, the text
// unchanged, when it holds none.
bool KeptCallsAsFootnotes(std::string& text, const DocumentMacros& macros);

// The verbatim-like environments (VerbatimDefinitionNames) that the
// packages a document keeps beside itself define: name.sty in its folder
// for each package the head loads, and what such a file loads from the
// folder in turn. Each name is followed by "|"; empty without a folder.
std::string OwnPackageVerbatimNames(std::string_view head, std::string_view documentFolder);

// Whether TeX code assigns \endlinechar a value other than a line end's
// (13): lines read under it lose their ends.
bool DropsLineEnds(std::string_view code);

// The paths TeX's file search finds for the files named (name.sty,
// name.cls), by name; a name it does not find is not in the answer. Names
// that are paths are not looked up.
std::map<std::string, std::string> FindTexFiles(const std::vector<std::string>& files);

// Whether TeX text holds a conditional (\ifx, \ifdim, \IfNoValueTF...):
// what it prints only TeX can say, so such an expansion is not used.
bool HoldsConditional(std::string_view tex);

// Decides the conditionals of text whose outcome the text shows: \ifx of
// two tokens that are the same, or a character and a command; \IfNoValueTF,
// \IfValueTF, \IfBlankTF and \IfBooleanTF (and their T and F forms) of an
// argument of \NewDocumentCommand; \ifmmode when the text is known to
// land in a formula (inMath). Others stay as written.
void DecideConditionals(std::string& text, bool inMath = false);

}  // namespace filtercore
