// Mathematics on read: the dispatch's actions for the math-mode switches,
// display environments, scripts, roots, stacked symbols, delimiters,
// operator names, accents and character escapes, written in the native
// markup that the editor parses into its formula nodes.
//
// The actions here and in FloatsOnRead.h / LinksOnRead.h are called by the
// construct dispatch with a ReadActionContext that lends them the span,
// the token being built and the reader's state. An action answers a
// dispatch result (SpanResult) or SpanResult::kNotHandled for an action
// class that is not its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "MacroReader.h"
#include "TextString.h"
#include "TokenAssembly.h"

class ByteBuffer;
struct TokenRecord;
struct FloatReadState;

// Results of an action, as the dispatch answers them to the driver.
namespace SpanResult {
constexpr int kNotHandled = -1;  // not an action class of this file
constexpr int kContinue = 0;  // consumed, read on
constexpr int kParagraphEnds = 1;
constexpr int kFloatOpened = 2;  // the paragraph ends; its groups are carried on
constexpr int kFailed = 3;  // the driver reports 9997
constexpr int kCallAgain = 4;
}  // namespace SpanResult

// Math modes of the reader (CommandScanner::mathMode holds them).
namespace MathMode {
constexpr int kText = 0;
constexpr int kInline = 1;
constexpr int kDisplay = 2;
constexpr int kEquation = 3;  // inside an equation environment
}  // namespace MathMode

// Scope kinds of mathematics (ReaderScopes; see ScopeKind for the others).
namespace MathScope {
constexpr int kInline = 5;
constexpr int kDisplay = 6;
constexpr int kScriptGroup = 7;
constexpr int kLeftGroup = 8;
constexpr int kEquation = 9;
constexpr int kQqaBefore = 12;  // \QQA before its opening brace
constexpr int kQqaAfter = 13;  // \QQA after its opening brace
constexpr int kCellList = 14;  // \Sb, \Sp and stacked scripts
constexpr int kTableObject = 18;
constexpr int kRootGroup = 19;  // a braced group whose first item is a root
}  // namespace MathScope

// Numbering state of displays (one per reader; reset by the reader's open).
struct ReaderMathState {
    // 0; 1 while a mathletters or subequations group is open and no
    // display was written yet; 2 after the first one.
    int subNumbering = 0;
    int groupNesting = 0;
    // Label kept for the current display (freed when the outermost group
    // ends); empty: none.
    TextString keptLabel;
    // Label of a \label inside an equation environment, until its end.
    TextString equationLabel;
    // The numbering digit of the group's latest display, in the paragraph
    // being read (-1: none): the group's end marks that display its last,
    // so that the group closes where the document closes it, not at the
    // next display.
    int groupDigitAt = -1;
    const ByteBuffer* groupDigitBuffer = nullptr;

    void Reset()
    {
        subNumbering = 0;
        groupNesting = 0;
        groupDigitAt = -1;
        groupDigitBuffer = nullptr;
        keptLabel.Empty();
        equationLabel.Empty();
    }
};

// What an action may use of the dispatch. The pointers marked required
// are never null when the dispatch calls an action.
struct ReadActionContext {
    // The span: text up to *length (a zero byte stands there); *start is
    // the first unconsumed offset, which the action moves past what it
    // consumed. Required.
    char* text = nullptr;
    int* start = nullptr;
    int* length = nullptr;
    // The span is not the scanner's input buffer: no lines may be read.
    bool noRead = true;
    // The span is the argument of another construct.
    bool argumentMode = false;

    // The token being built and its length. Required.
    ByteBuffer* token = nullptr;
    int* position = nullptr;

    // The reader's parts. Required.
    CommandScanner* scanner = nullptr;
    MacroReader* macros = nullptr;
    ReaderScopes* scopes = nullptr;

    // The token record whose marks and form fields the actions fill; may
    // be null (nothing is recorded).
    TokenRecord* record = nullptr;
    // Required for the mathematics actions.
    ReaderMathState* math = nullptr;
    // Required for the float actions.
    FloatReadState* floats = nullptr;

    // Set when blank lines before the next line are to be skipped.
    bool* skipBlankLines = nullptr;
    // The document's bibliography scheme (0 unset, 1 thebibliography,
    // 2 BibTeX); may be null.
    int* bibliographyScheme = nullptr;
    // The document loads the "html" package.
    bool htmlPackage = false;
    // The document carries the editor's version number.
    bool hasVersionNumber = false;
    // A front-matter argument is being converted.
    bool frontMatterField = false;

    // --- Helpers of the actions ---------------------------------------------

    // Appends text to the token (runs of blanks and control characters
    // become one blank).
    void Write(std::string_view piece);
    // Moves *start to next (never backwards, never past *length).
    void Consume(int next);
    // The inside of an argument, without its delimiters; empty when absent.
    std::string_view Inside(const ArgumentExtent& extent) const;
    // Writes the reader's translation of text[first..last]; false when the
    // reader failed.
    bool TranslateRange(int first, int last);
    // The translation of an argument's inside, without its delimiters.
    bool TranslateInside(const ArgumentExtent& extent);
    // The command's name with its backslash (a star kept).
    std::string_view CommandName(const ClassifiedCommand& command) const;
};

// Whether an argument extent holds an argument.
bool ArgumentPresent(const ArgumentExtent& extent);
// The n-th (from 0) present argument whose opening delimiter is the given
// character ("{" or "["); null when there is none.
const ArgumentExtent* NthArgument(const ReadActionContext& context, const ClassifiedCommand& command, char opener, int n);

// Action classes handled by PerformMathAction.
bool IsMathAction(int action);

// Performs a mathematics action (classes 1, 2, 15-18, 30, 33-37, 39, 42,
// 49-52, 59, 92-97, 99, 104-106, 110-113, 120, 123, 130) for the command
// the classifier reported. SpanResult::kNotHandled for other classes.
int PerformMathAction(ReadActionContext& context, int action, const ClassifiedCommand& command);

// --- Text helpers (also used by the head reader and the float actions) ---

// The character of the accent command `accentCode` on the letter (305 for
// a dotless i), composed into one precomposed character; 0 when the accent
// has no combining mark or the pair does not compose.
std::uint32_t ComposeAccentOnLetter(int accentCode, std::uint32_t letter);
// The precomposed Latin letter of an ASCII letter (or dotless i) and a
// combining mark (U+0300-0304, 0306-0308, 030A-030C, 0327, 0328); 0 when
// Unicode has none.
std::uint32_t ComposeAccented(std::uint32_t letter, std::uint32_t mark);

// The character of a text-symbol code (8507-8643) as class 130 writes it;
// 0 for any other code.
std::uint32_t TextSymbolCharacter(int code);

// Reads one character of 8-bit or multibyte text at text[0] (available
// bytes from there) under the active input encoding or the open file's
// code page and appends its token form to out: a character below U+00A0
// as its byte, others as "\U{hex}" (a surrogate pair as two escapes).
// Answers the bytes the character took (at least 1 when available > 0).
int AppendHighByteCharacter(const char* text, int available, TextString& out);

// Multibyte text to escapes: bytes below 0x80 unchanged; a character
// converted to one unit above 0xFF as "\U{%x}", at or below 0xFF as that
// byte; a surrogate pair as two escapes; a sequence that does not convert
// as its first byte.
void AppendEscapedText(const char* text, int length, TextString& out);

// "\U{" + lower-case hexadecimal + "}".
void AppendUnicodeEscape(std::uint32_t character, TextString& out);
