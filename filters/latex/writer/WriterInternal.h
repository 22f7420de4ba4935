// The writer's state and the functions its parts share. One document is
// written at a time; the state lives from OpenNativeWriter to
// CloseNativeWriter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NativeWriter.h"
#include "OutputFile.h"

namespace nativewriter {

using filtercore::OutputFile;

// ------------------------------------------------------------ pieces
namespace PieceFlag {
constexpr int kBreakable = 0x01;
constexpr int kPercentAfter = 0x02;
constexpr int kPercentBeforeNext = 0x04;
constexpr int kHasLineBreaks = 0x08;
constexpr int kNewLine = 0x10;
constexpr int kLineBreakAfter = 0x20;
constexpr int kKeepLeadingSpaces = 0x40;
constexpr int kNeverMove = 0x80;
constexpr int kCommentLine = 0x100;
constexpr int kNextOnNewLine = 0x200;
}  // namespace PieceFlag

namespace PieceKind {
constexpr int kPlain = 0;
constexpr int kOpenBracket = 1;
constexpr int kCloseBracket = 2;
constexpr int kNeedsBraces = 3;
constexpr int kItemOrSection = 4;
}  // namespace PieceKind

struct Piece {
    int key = 3;
    std::string text;
    int flags = 0;
    int macroCode = 0;
    int macroEnd = 0;
    int kind = 0;
    std::string expansion;
};
using PieceList = std::vector<Piece>;

// ------------------------------------------------------------ front matter
struct FrontNode {
    int code = 0;
    std::string text;
    std::string optional;
    bool hasOptional = false;
    std::string token;  // stored token (abstract, tags written as paragraphs)
    bool hasToken = false;
};

// Paragraph state saved while a float's or a note's paragraphs are written.
struct ParagraphState {
    std::string header;
    std::string itemMarkers;
    PieceList pieces;
    int lastPieceKind = 0;
    bool moving = false;
    int mathState = 0;
    int curTag = 0;
    int prevTag = 0;
    std::string curEnv;
    std::string prevEnv;
    std::size_t lastBody = 0;
    // A nested paragraph's comment sign says nothing about the paragraphs
    // around its frame or note.
    bool endedInCommentSign = false;
    bool prevEndedInCommentSign = false;
    std::string verbatimEndBlanks;
    std::string prevVerbatimEndBlanks;
};

struct DeferredFootnote {
    int number = 0;  // -1: the footnote carried its own number
    PieceList pieces;
};

// A definition of the preamble dictionary (slot 27).
struct Definition {
    int kind = 0;
    std::string line;  // \QTagDef: the whole line
    std::string value;  // \REDEF: its second argument
};

// How the writer writes a text character beyond ASCII. LaTeX reads a
// document as UTF-8 when inputenc names utf8, and by default when the
// document loads no inputenc at all.
enum class CharacterWriting {
    kCommands,  // a TeX form of the character (an 8-bit input encoding's byte where one is active)
    kUtf8,  // the character's UTF-8 bytes: the document is read as UTF-8
    // The UTF-8 bytes only where the TeX text form does not read back as the
    // same character (a form set as mathematics, a tie for a no-break
    // space): such a character came from the file as a character.
    kUtf8WhereNoTextForm,
};

struct WriterState {
    OutputFile out;
    bool open = false;
    int column = 0;
    char lastChar = '\n';
    long lineCount = 0;

    // Bins and paragraphs.
    int bin = 0;
    bool inAbstract = false;
    std::string header;  // the current token's header (attribute reader)
    int curTag = 0;
    int prevTag = 0;
    std::string curEnv;
    std::string prevEnv;
    std::vector<std::vector<std::string>> environments{1};
    PieceList pieces;
    std::size_t lastBody = 0;  // index + 1 of the last body piece, 0 none
    int lastPieceKind = 0;
    int prevFlushKind = 1;
    bool leadingOpen = false;  // the last paragraph was what stands before a list's first \item
    std::string reopened;  // the environment whose arguments open the paragraph (a new one)
    bool keyOverride = false;
    int depth = 0;
    std::array<PieceList, 8> slots;
    std::array<ParagraphState, 8> saved;
    std::string itemMarkers;
    bool moving = false;

    // Bibliography passes.
    int bibState = 0;
    std::string widestLabel;
    int bibCount = 0;

    // Front matter.
    std::vector<FrontNode> front;
    int lastFrontCode = 0;

    int resultFlags = 0;

    // Head.
    const FilterInfo* info = nullptr;
    bool headWritten = false;
    int flagsWord = 0;
    int saveMode = 1;
    bool latex2e = false;
    // How text characters beyond ASCII are written (ChooseCharacterWriting).
    CharacterWriting characters = CharacterWriting::kCommands;
    bool amsBased = false;
    bool amsClass = false;
    bool revtex4 = false;
    bool revtexMode = false;
    bool childDocument = false;
    bool suppressPackages = false;
    bool suppressGfxExt = false;
    int declared = 0;
    bool headTitle = false;
    // The paragraph ended in a lone comment sign: an environment opened
    // after it follows without an empty line.
    bool endedInCommentSign = false;
    bool prevEndedInCommentSign = false;  // the head gives the title as the class has it
    // A verbatim paragraph begins an environment of its own: 1 after an
    // empty line, 2 right after one of its name; 0 otherwise.
    int verbatimStart = 0;
    // The paragraph begins a shaping environment right after one of its
    // name.
    bool shapeAgain = false;
    // A verbatim paragraph goes on in the shaping environment the
    // paragraphs before it are tagged with: it opens no second one.
    bool verbatimInShape = false;
    // What stood after a verbatim-like environment's name on its \begin
    // line (its arguments), written back there.
    std::string verbatimArguments;
    // The blanks before a verbatim-like environment's \end on its line (a
    // line of blanks there is not an empty line to TeX), of the paragraph
    // being written and of the one before.
    std::string verbatimEndBlanks;
    std::string prevVerbatimEndBlanks;
    std::string savedClass;
    std::string packageText;
    bool haveSavedClass = false;
    std::int64_t reservedOffset = 0;
    std::string headInsert;
    std::size_t reservedRun = 0;
    std::int64_t maxMatrixOffset = 0;
    std::map<std::pair<std::string, int>, Definition> definitions;
    bool haveDefinitions = false;
    // The document's theorem environments (its \\newtheorem lines, the
    // editor's default theorems when its options ask for them).
    std::set<std::string, std::less<>> theorems;
    std::string verbatimNames;
    std::string slot18;
    std::string parentText;
    std::string settingsFolder;

    // Counters for packages.
    int amsSymbols = 0;
    int bbbFrak = 0;
    int amsMath = 0;
    int euro = 0;
    int graphics = 0;
    int maxMatrixCols = 0;

    // Mathematics and notes.
    int mathState = 0;
    bool inEquation = false;
    bool eqno = false;
    int subequations = 0;
    // Inside an \index argument: makeindex reads its own marks there.
    int indexArgument = 0;
    int noteDeferDepth = 0;
    int footnoteCounter = 0;
    std::vector<DeferredFootnote> deferredNotes;
};

WriterState& W();
void ResetWriterState();

// ------------------------------------------------------------ output
bool WriteRaw(std::string_view text);
// A line break inside a paragraph: blanks before it are dropped.
bool LineBreak();
bool WriteOutputLine(std::string_view text, int lineBreaks);
bool WriteTextBlock(std::string_view text, bool comment, bool join, bool finalEmptyLine, long* byteCounter = nullptr);
void AddPiece(int key, std::string text, int flags, int macroCode = 0, int macroEnd = 0, int kind = 0);
// Adds to the body (key 3, or 2 under the key override).
void AddBody(std::string text, int flags, int kind = 0);
bool FlushPieces(PieceList& list, bool noFinalBreak, int mode, int flushKind);

// ------------------------------------------------------------ conversion
// Converts markup into pieces; answers the position reached.
int ConvertText(const char* text, int length, int firstFlags);
inline int ConvertText(std::string_view text, int firstFlags)
{
    return ConvertText(text.data(), static_cast<int>(text.size()), firstFlags);
}
// Writes a verbatim-class body.
void ConvertVerbatim(const char* text, int length);

// Argument helpers over marked-up text. Positions of a braced group: start
// at "{", end at the matching "}"; -1 when absent.
struct Arg {
    int start = -1;
    int end = -1;
    bool Present() const { return start >= 0; }
    std::string_view Inner(const char* text) const
    {
        if (start < 0 || end <= start) return {};
        return {text + start + 1, static_cast<std::size_t>(end - start - 1)};
    }
};
// Matching close of the group opened at text[open] ("{" or "["); -1 when
// the text ends first.
int MatchGroup(const char* text, int open, int end);
// Next braced argument from pos (blanks skipped); counted commands' second
// argument when counted is set.
Arg NextBraced(const char* text, int pos, int end);
// count braced arguments in a row from pos into args; false when one is
// missing.
bool NextBracedRun(const char* text, int pos, int end, Arg* args, int count);
// A braced group of the reader's own markup (item markers): only braces and
// escaped characters count; a "\verb" in it is a label's or key's text.
Arg NextMarkupBraced(const char* text, int pos, int end);
Arg NextOptional(const char* text, int pos, int end);

// Tables, matrices, equations (kinds 28, 29, 6, 16).
int WriteTable(const char* text, int start, int end, char typeLetter);
int WritePlainMatrix(const char* text, int start, int end);
int WriteEquation(const char* text, int start, int end);
// Floats and notes.
int WriteFloat(const char* text, int start, int end);
int WriteFootnote(const char* text, int start, int end);
int WriteMarginNote(const char* text, int start, int end);
int WriteCustomNote(const char* text, int start, int end);
int WriteGraphicsFrame(const char* text, int start, int end);
void FlushDeferredFootnotes(bool writeNow);

// ------------------------------------------------------------ paragraphs
bool WriteParagraphToken(const char* body, int length, bool moving, int nestedIndex, int nestingFlags);
void PushWriterContext();
void PopWriterContext();
// Writes the inner \PARA paragraphs of text[start..end); true when the last
// succeeded. closeAll also closes every environment opened inside.
bool WriteInnerParagraphs(const char* text, int start, int end, bool closeAll);
bool CloseTopEnvironments(bool tagToo);
// The attribute of the current header.
bool HeaderAttribute(const std::string& header, const char* name, int occurrence, std::string& value);

// ------------------------------------------------------------ front matter
bool WriteNativeFrontMatter();
bool WriteRevtexFrontMatter();
bool WriteAmsFrontMatter();
bool WriteFrontMatterCommand(const FrontNode& node, const char* command);
int FrontMatterCode(const std::string& et);
void AppendFrontMatterNode(int code, std::string body, const std::string* token);
// The \QTagDef line for a tag name or number, empty when none.
std::string FindTagDefinition(const std::string& name, int number);

// ------------------------------------------------------------ head
bool FinishHead(bool latex2e);
std::string DefinitionArgument(const std::string& line, int index);

}  // namespace nativewriter
