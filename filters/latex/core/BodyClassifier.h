// The body command classifier: the reader driver walks a paragraph's text
// and asks, at each step, for the next command that changes what it
// writes. ClassifyCommand runs the command scanner from a position, passes
// over every command that needs no action (its text stays in place and is
// copied as ordinary LaTeX) and returns the first one that does, with its
// action number and extents. ClassifyRawCommand does the same inside raw
// regions (verbatim-like environments, expansion blocks, environments
// copied unchanged). The action numbers are the contract with the driver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "MacroReader.h"
#include "TextString.h"

class FrontMatterCollector;
struct DocumentState;

// Action numbers.
namespace BodyAction {
constexpr int kEndOfText = 0;
constexpr int kFractionCommand = 2;  // codes 4001-4999 (command.code)
constexpr int kPar = 3;
constexpr int kSectioning = 4;
constexpr int kBeginVerbatim = 5;
constexpr int kEndRawRegion = 6;
constexpr int kBeginList = 7;
constexpr int kEndList = 8;
constexpr int kItem = 9;  // \item, \bibitem
constexpr int kVerb = 10;
constexpr int kEndDocument = 11;
constexpr int kKeepAsTeX = 12;
constexpr int kComment = 13;
constexpr int kProtect = 14;
constexpr int kBeginInlineMath = 15;
constexpr int kBeginDisplayMath = 16;
constexpr int kEndInlineMath = 17;
constexpr int kEndDisplayMath = 18;
constexpr int kOpenGroup = 19;
constexpr int kCloseGroup = 20;
constexpr int kFontDeclaration = 21;
constexpr int kBeginUnknownEnvironment = 22;
constexpr int kEndUnknownEnvironment = 23;
constexpr int kBeginFontEnvironment = 24;
constexpr int kEndFontEnvironment = 25;
constexpr int kBeginTable = 26;  // array, tabular, cases and the matrices
constexpr int kExpandMacro = 27;
constexpr int kNewcommand = 28;
constexpr int kQnewcommand = 29;
constexpr int kScript = 30;  // "_", "^"
constexpr int kSqrtWithIndex = 34;
constexpr int kStackrel = 35;  // \stackrel, \overset
constexpr int kBeginEquation = 36;
constexpr int kEndEquation = 37;
constexpr int kLabel = 38;
constexpr int kApostrophe = 39;
constexpr int kQTP = 40;
constexpr int kQTR = 41;
constexpr int kStackunder = 42;
constexpr int kTableCommand = 43;  // a command with an argument mask (command.argumentMask)
constexpr int kFrontMatterCommand = 44;  // \maketitle, \listoffigures ... (already noted)
constexpr int kReference = 47;
constexpr int kCite = 48;
constexpr int kQQA = 49;
constexpr int kStackedRows = 50;  // \Sb, \Sp
constexpr int kEndStackedRows = 51;  // \endSb, \endSp, \end{Sb}, \end{Sp}
constexpr int kLineBreak = 52;  // "\\"
constexpr int kBoxCommand = 53;  // \fbox, \frame, \text
constexpr int kButton = 54;  // \TeXButton, \HTMLButton
constexpr int kBeginAlignment = 55;  // quote, center ... and the "Body Text" environments
constexpr int kEndAlignment = 56;
constexpr int kEndTable = 57;
constexpr int kSubDocument = 58;
constexpr int kHighByte = 59;
constexpr int kVerbStar = 60;
constexpr int kBeginFloat = 61;
constexpr int kEndFloat = 62;
constexpr int kCaption = 63;
constexpr int kFootnote = 64;  // \footnote, \QQfnmark
constexpr int kFootnoteMark = 65;
constexpr int kFootnoteText = 66;
constexpr int kQQfntext = 67;
constexpr int kFootnoteInNote = 68;  // \footnote or \thanks in a footnote-like context
constexpr int kTitle = 69;
constexpr int kAuthor = 70;
constexpr int kDate = 71;
constexpr int kMarkupMacro = 72;  // %WYRMACRO
constexpr int kBeginExpansion = 73;
constexpr int kEndExpansion = 74;
constexpr int kAddress = 75;  // REVTeX or AMS classes only
constexpr int kPacs = 76;
constexpr int kCurrentAddress = 77;
constexpr int kEmail = 78;
constexpr int kTranslator = 79;
constexpr int kSubjectClass = 80;
constexpr int kDedicatory = 81;
constexpr int kKeywords = 82;
constexpr int kThanks = 83;
constexpr int kDef = 84;
constexpr int kBold = 85;
constexpr int kTagCommand = 86;  // a \QTagDef-defined command
constexpr int kChildStyles = 87;
constexpr int kChildDefaults = 88;
constexpr int kBibliographyStyle = 89;
constexpr int kBibliography = 90;
constexpr int kNocite = 91;
constexpr int kLeft = 92;
constexpr int kRight = 93;
constexpr int kBeginDisplay = 94;  // equation*, eqnarray, align ... (DisplayMathKind)
constexpr int kEndDisplay = 95;
constexpr int kBeginSubequations = 96;  // mathletters, subequations
constexpr int kEndSubequations = 97;
constexpr int kMarginpar = 98;
constexpr int kBeginStackedRows = 99;  // \begin{Sb}, \begin{Sp}
constexpr int kStyleCommand = 100;  // text styles (1405) and math alphabets (1406)
constexpr int kRule = 101;
constexpr int kINDEX = 102;
constexpr int kSUBINDEX = 103;
constexpr int kUnicode = 104;
constexpr int kLineBreakStar = 105;  // "\\*"
constexpr int kNewline = 106;
constexpr int kCustomNote = 107;
constexpr int kSpecial = 108;
constexpr int kHTML = 109;
constexpr int kOperatorname = 110;
constexpr int kOperatornameStar = 111;
constexpr int kStackedScript = 112;  // "_" or "^" before a \substack group
constexpr int kGenfrac = 113;
constexpr int kBeginTagEnvironment = 114;  // \QTagDef environment (option "E")
constexpr int kEndTagEnvironment = 115;
constexpr int kLabelMarks = 118;  // \Qlb, \Qlt
constexpr int kCaptionMarks = 119;  // \Qct, \Qcb
constexpr int kAccent = 120;  // command.accent
constexpr int kRawLine = 121;
constexpr int kUnit = 122;
constexpr int kEnsuremath = 123;
constexpr int kHyperref = 124;
constexpr int kHref = 125;
constexpr int kHyperlink = 126;
constexpr int kHyperdef = 127;
constexpr int kHypertarget = 128;
constexpr int kProgramCall = 129;
constexpr int kTextSymbol = 130;  // command.code 8507-8643
constexpr int kQhyperref = 131;
constexpr int kAtSign = 132;  // "\@"
constexpr int kSpace = 133;  // \hspace, \vspace and starred forms
constexpr int kBadControl = 1000;  // backslash before a control character
}  // namespace BodyAction

// Raw-mode states (CommandScanner::rawMode).
namespace RawMode {
constexpr int kNone = 0;
constexpr int kVerbatim = 1;  // a verbatim-like environment, line by line
constexpr int kExpansion = 2;  // between "%BeginExpansion" and "%EndExpansion"
constexpr int kEnvironment = 3;  // an environment copied unchanged
}  // namespace RawMode

// Flags of ClassifyCommand.
namespace ClassifyFlag {
constexpr int kKeep = 0x1;  // kept in the result (BodyCommand::flags)
constexpr int kInFootnote = 0x4;  // \footnote and \thanks take the single-paragraph form
constexpr int kNoRead = 0x100;  // no further lines are read
// Body text was read before the command: front-matter commands stay where
// they stand, as TeX (written in the front-matter block, before that text,
// they would print in another place).
constexpr int kAfterBodyText = 0x200;
// In a cell of a table whose note texts TeX drops: \footnote stays as
// written (the editor's notes print their texts).
constexpr int kInNoteDroppingCell = 0x400;
// Inside a paragraph-shaping environment (center, quote, ...): a table of
// contents or list of figures there is set in it, and stays where it stands.
constexpr int kInShapeEnvironment = 0x800;
}  // namespace ClassifyFlag

// An accent command on a single character.
struct AccentRecord {
    int code = 0;  // the accent command's code
    std::uint32_t character = 0;  // the character ("\i" gives 305)
};

// One command as the body classifier reports it. Besides the extents of
// ClassifiedCommand (start of the command, end of its name, start of its
// first argument, end of the command: its last present argument, or
// without arguments the last of the blanks after a control word):
struct BodyCommand : ClassifiedCommand {
    int code = 0;  // the scanner's code of the command
    int flags = 0;  // the kept flag bits
    std::uint32_t argumentMask = 0;  // action 43
    AccentRecord accent;  // action 120
    int frontMatterCode = 0;  // action 44: the item noted (0 when noted before)
    // \begin, \end: the environment name ("thebibliography" for a REVTeX
    // "references", "f_" + the number for a \QTagDef environment).
    TextString environmentName;
};

// Whether a scanner code is one of LaTeX's headings (\part to
// \subparagraph, starred or not).
bool IsHeadingCode(int code);

class BodyClassifier final : public CommandClassifier {
public:
    // frontMatter may be null (no items are noted then).
    BodyClassifier(CommandScanner& scanner, DocumentState& document, FrontMatterCollector* frontMatter);

    // The next command at or after from that needs an action, 0 at the end
    // of the text (start = bufferEnd). Lines are read only when text is the
    // input buffer and kNoRead is clear.
    int ClassifyCommand(char* text, int from, int& bufferEnd, int flags, BodyCommand& command);

    // The same inside a raw region, by the scanner's raw-mode state:
    //  verbatim: 6 at the "\end{...}" that ends the region (start at its
    //    backslash; the text from `from` to start is verbatim text), else
    //    121 for one raw line: start is the position just after the line
    //    (the raw text runs from `from` to start) and end = start - 1;
    //  expansion: 74 at "%EndExpansion";
    //  environment: 27 for a user macro call, 22 for a nested \begin of the
    //    pending environment, 6 for its \end when it is "verbatim" or
    //    "verbatim*", else 23; every other command is passed over.
    // 1000 for a backslash before a control character in every state.
    int ClassifyRawCommand(char* text, int from, int& bufferEnd, bool noRead, BodyCommand& command);

    // CommandClassifier: the raw classifier while a raw mode is set, else
    // ClassifyCommand with no flags.
    int Classify(char* text, int from, int& bufferEnd, ClassifiedCommand& command) override;

    // The environment whose end closes the raw region (verbatim and
    // environment modes); the driver sets it when it enters the mode.
    TextString rawEnvironment;

    CommandScanner& Scanner() { return scanner_; }

private:
    int Action(char* text, int& bufferEnd, int code, int flags, BodyCommand& command, bool& skip);
    int EnvironmentAction(const char* text, bool begin, bool afterBodyText, BodyCommand& command);
    int AccentAction(const char* text, int code, BodyCommand& command, bool& skip);
    void FinishExtents(const char* text, int code, int bufferEnd, BodyCommand& command) const;

    // Whether the body used the control word (its name without the
    // backslash) before, kept as written.
    bool UsedBefore(std::string_view name) const;

    CommandScanner& scanner_;
    DocumentState& document_;
    FrontMatterCollector* frontMatter_;
    // The control words of the body kept as written so far (not commands
    // the reader knows): a definition of one further on changes what TeX
    // printed for it before, so the definition stays where it stands.
    std::unordered_set<std::string> usedNames_;
};

// --- Small tests the driver uses ------------------------------------------------

// For the braced group from groupStart ("{") to groupEnd (its "}"): 2 when
// it starts (after blanks and any \protect) with \sqrt and closes right
// after the root's arguments, 1 when it starts with a font command
// (5001-5999), else 0. Nothing beyond the group is read.
int StartsWithRootOrFont(CommandScanner& scanner, char* text, int groupStart, int groupEnd);

// Whether the name is an environment mapped to a text tag (a font or size
// declaration used as an environment, \begin{bf}).
bool IsTagMappedEnvironment(const char* name, int length);
// The index among the text tags in force of a tag-mapped environment's
// name, -1 when it is none or not in force; closing that tag in the
// text-tag scope is the caller's.
int FindTextTagInScope(const char* name, int length, const std::vector<TextString>& tagsInForce);

// The list kind of an environment (ListEnvironmentKind, with "references"
// under the REVTeX classes), 7 for a \newlist definition, else 0.
int LookupEnvironmentKind(const char* name, int length, const DocumentState& document);

// True for actions 53 and 119 when the flag is clear.
bool IsIndexSpaceCode(int action, bool flag);
