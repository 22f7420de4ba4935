// The reader's command scanner and its input buffer.
//
// Every part of the reader looks at the document through this scanner: it
// finds the next command, special character or markup comment in the input
// buffer, identifies it through the keyword tables or the definitions
// dictionary, and finds the extents of its arguments, reading further lines
// when an argument continues. Text cut out of the buffer (comments, markup
// comments, expansion blocks) or replaced in it (macro expansion) is noted in
// a position map, so that buffer positions can be turned back into file
// offsets.
//
// The buffer has a fixed capacity chosen by the reader; it never moves, so
// pointers into it stay valid while the reader runs. Every scan is bounded by
// the caller's buffer end: nothing is read past it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "TextFile.h"
#include "TextString.h"

struct DictionaryValue;

// Where further lines of the document come from.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Replaces line by the next line together with its line ending; 0 when
    // a line was read, non-zero at the end.
    virtual int ReadLine(TextString& line) = 0;
};

// Lines of an open text file.
class TextFileLineSource final : public LineSource {
public:
    explicit TextFileLineSource(TextFile& file) : file_(file) {}
    int ReadLine(TextString& line) override { return file_.ReadLine(line); }

private:
    TextFile& file_;
};

// Lines of a text in memory, split after "\n", "\r\n" or "\r".
class MemoryLineSource final : public LineSource {
public:
    explicit MemoryLineSource(std::string_view text) : text_(text) {}
    int ReadLine(TextString& line) override;

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Scanner codes that do not come from the keyword tables.
namespace ScanCode {
constexpr int kEndOfText = 0;
constexpr int kComment = 352;
constexpr int kBeginExpansion = 560;
constexpr int kEndExpansion = 561;
constexpr int kBeginPreambleData = 646;
constexpr int kEndPreambleData = 647;
constexpr int kLineEnd = 997;  // line mode 1 only
constexpr int kBadControl = 998;  // backslash before a control character
constexpr int kUserMacro = 999;  // kind-2 definition
constexpr int kUnknown = 1000;
constexpr int kTagCommand = 1563;  // kind-6 definition (\QTagDef)
constexpr int kHighByte = 1574;  // a byte of 128 or more
}  // namespace ScanCode

// Argument kinds (on entry) of an ArgumentExtent; kEnd closes an array.
namespace ArgumentKind {
constexpr int kEnd = 0;
constexpr int kBraced = 1;
constexpr int kParenthesised = 2;  // for single tokens: a dimension such as "12pt"
constexpr int kOptional = 3;
constexpr int kSingleCharacter = 8;  // delimited by the character that opens it (\verb)
constexpr int kUpToDelimiter = 9;  // the text before a \def's delimiter, taken whole
}  // namespace ArgumentKind

// Argument flags.
namespace ArgumentFlag {
constexpr int kSkipToBrace = 0x1;  // characters before "{" are skipped
constexpr int kStripPercent = 0x2;  // a continuation line loses its leading "%"
constexpr int kParameterText = 0x4;  // the text up to "{" is the argument (\def)
constexpr int kBraceOrAbsent = 0x8;  // present only when the next non-blank is "{"
constexpr int kHexPercent = 0x10;  // "%" and two hex digits are text
// A bracket argument whose "]" does not come before an empty line is none
// (the "[" is text): an unknown command's, which may read its arguments
// otherwise (linguex's \I[NP ...), as TeX ends an argument at a paragraph.
constexpr int kEndsAtEmptyLine = 0x20;
// A braced argument that is not a group is a bare control-sequence name
// with the blanks after it (the name argument of \newcommand and \def).
constexpr int kBareName = 0x100;
}  // namespace ArgumentFlag

// One argument: its kind (ArgumentKind) and, after the scan, the position of
// its opening delimiter (-1 when absent) and of its closing one. For a
// single-token argument start and end are its first and last byte.
struct ArgumentExtent {
    int kind = ArgumentKind::kEnd;
    int start = -1;
    int end = -1;
};

class CommandScanner {
public:
    // Arguments a command can have; an extent array holds one more entry
    // for the closing kEnd.
    static constexpr int kMaxArguments = 16;

    // Results of ReadMoreInput.
    static constexpr int kInputEnd = 0;
    static constexpr int kBlankLine = 1;
    static constexpr int kLine = 2;

    // The reader's error when a line does not fit the buffer.
    static constexpr int kErrorBufferFull = 3;

    // Line modes of NextCommand.
    static constexpr int kLineModeNormal = 0;
    static constexpr int kLineModeLines = 1;  // stop at line ends
    static constexpr int kLineModeComments = 2;  // stop at "%" and "\"

    // Modes of ReadMacroLine.
    static constexpr int kMacroLineArgument = 1;
    static constexpr int kMacroLineOptional = 2;
    static constexpr int kMacroLineEndAName = 9;  // result for "%EndAName"

    // capacity: bytes of the input buffer, its terminating zero included.
    explicit CommandScanner(int capacity);
    ~CommandScanner();
    CommandScanner(const CommandScanner&) = delete;
    CommandScanner& operator=(const CommandScanner&) = delete;

    // --- The input buffer ---------------------------------------------------

    // Where ReadMoreInput takes lines from; null: no more lines.
    void SetSource(LineSource* source) { source_ = source; }
    // Empties the buffer; its first byte stands at that file offset. The
    // position map is cleared and the input-exhausted flag too.
    void Reset(std::int32_t fileOffset = 0);
    // Replaces the buffer content by text (a stretch without a file behind
    // it); false (buffer emptied, error 3) when it does not fit.
    bool Load(std::string_view text, std::int32_t fileOffset = 0);

    char* Buffer() { return buffer_.get(); }
    const char* Buffer() const { return buffer_.get(); }
    int Length() const { return length_; }
    int Capacity() const { return capacity_; }
    std::int32_t FileOffset() const { return fileOffset_; }
    bool IsInBuffer(const char* text) const { return text >= buffer_.get() && text <= buffer_.get() + capacity_; }

    // Appends the next line of the source: kInputEnd at the end of the
    // source (the input-exhausted flag is then set), kBlankLine, kLine.
    int ReadMoreInput();
    // Reads a line when text is the input buffer, bufferEnd its whole length
    // and noRead false, keeping bufferEnd in step; else kInputEnd.
    int ReadInto(const char* text, bool noRead, int& bufferEnd);

    // Replaces count bytes at the buffer position by the replacement, moving
    // the rest; notes the change in the position map. False (nothing changed,
    // error 3) when the result would not fit.
    bool ReplaceText(int position, int count, std::string_view replacement);
    // Cuts count bytes at the buffer position (a ReplaceText with nothing).
    bool CutText(int position, int count) { return ReplaceText(position, count, {}); }

    // --- The position map ---------------------------------------------------

    // Records a change of `change` bytes (removed positive, inserted
    // negative) at position of text, when text lies in the input buffer.
    void NoteShift(const char* text, int change, int position, int removedLength);
    // Sum of the changes noted at or before the position.
    int ShiftBefore(int position) const;
    // The file offset of a buffer position.
    std::int32_t FilePosition(int position) const { return fileOffset_ + position + ShiftBefore(position); }
    const std::vector<std::pair<int, int>>& PositionMap() const { return shifts_; }

    // --- Scanning ------------------------------------------------------------
    //
    // Texts handed to the scanner hold a byte at bufferEnd (the input buffer
    // keeps its terminating zero there); nothing after it is read.

    // The next command at or after from: its code, its first and last byte
    // and its arguments (kind kEnd after the last). bufferEnd is the end of
    // the text; it grows when lines are read, which happens only when text
    // is the input buffer and noRead is false.
    int NextCommand(char* text, int from, bool noRead, int& start, int& end, ArgumentExtent* arguments, int& bufferEnd, int lineMode);

    // One argument of the kind in delimiterMode, from position (moved past
    // the blanks and comments before the argument). Returns 1 when an
    // argument marked with kBraceOrAbsent is absent, else 0; an absent
    // argument has start -1.
    int ScanArgument(char* text, int& position, bool noRead, int delimiterMode, ArgumentExtent& extent, int& bufferEnd, int flags,
                     bool skipComments);

    // A single-token argument at position (kind 2 in extent: a dimension).
    void ScanToken(char* text, int position, ArgumentExtent& extent, int& bufferEnd);

    // Handles the comment at position ("%"): -1 when a markup line is left in
    // place (mode 2) or there is no comment, 9 for "%EndAName", else 0 after
    // the comment was cut out or its markup command put in its place.
    int ReadMacroLine(char* text, int position, int& bufferEnd, int mode, bool noRead);

    // Past a comment line unless it is a "%WYRDATA{" or "%WYRMACRO{" line.
    int SkipCommentLine(const char* text, int position, int bufferEnd) const;

    // The record of the definition that made the last code 999 or 1563, or
    // that the last \begin named; null when none.
    const DictionaryValue* LastRecord() const { return lastRecord_; }

    // --- Scanner state -------------------------------------------------------

    // 0 text, 1 inline mathematics, 2 display mathematics.
    int mathMode = 0;
    // Set where a document's body begins. There "@" is no letter unless
    // \makeatletter is in force (the head's last word on it stays in force,
    // as TeX keeps it): "\@" followed by letters is the control symbol \@
    // (the space after a capital) and the letters are text, as TeX reads
    // "kris\@diku.dk".
    bool inBody = false;
    // Raw-mode state of the body classifier: 0 none.
    int rawMode = 0;
    // User macros that share a name with a keyword; while above zero every
    // control sequence is also looked up among the definitions.
    int redefinitionCount = 0;
    // Macro expansions made in the buffer since it was last emptied (the
    // macro reader's guard against expansions that never end).
    int expansions = 0;

    bool InputExhausted() const { return inputExhausted_; }
    void SetInputExhausted(bool value) { inputExhausted_ = value; }
    // The reader's error (0 none, 3 buffer full); the first one stays.
    int Error() const { return error_; }
    void RaiseError(int error)
    {
        if (error_ == 0) error_ = error;
    }
    void ClearError() { error_ = 0; }

    // Characters of the document: an input-encoding table makes every byte
    // one character; otherwise the code page decides (double-byte pages by
    // their lead bytes, 65001 by UTF-8).
    void SetCodePage(unsigned codePage, bool doubleByte);
    void SetInputEncodingActive(bool active);
    // The character \MakeShortVerb made a \verb of its own ("|\rm|"), 0
    // for none: in text it is read as "\verb" followed by it.
    // A short verb the preamble made by hand (an active character defined
    // to read its text with the specials made other) is kept as written:
    // it prints its blanks otherwise than \verb does.
    void SetShortVerb(char c, bool byHand = false)
    {
        shortVerb_ = c;
        shortVerbByHand_ = c != 0 && byHand;
    }
    char ShortVerb() const { return shortVerb_; }
    bool ShortVerbByHand() const { return shortVerbByHand_; }
    int CharLength(unsigned char byte) const { return charLength_[byte]; }

private:
    bool CanRead(const char* text, bool noRead) const { return !noRead && source_ != nullptr && text == buffer_.get() && !inputExhausted_; }
    bool CutAt(char* text, int position, int count, int& bufferEnd);
    int ScanGroup(char* text, int open, bool noRead, int kind, int& bufferEnd, int flags);
    int SkipExpansionBlock(char* text, int lineStart, int& bufferEnd, bool noRead);
    void ScanCommandArguments(char* text, int code, int nameStart, int nameEnd, bool noRead, ArgumentExtent* arguments, int& bufferEnd,
                              int& end, int lineMode);
    void ScanUnknownArguments(char* text, int position, bool noRead, ArgumentExtent* arguments, int& bufferEnd, int& end);
    void RecomputeCharLengths();

    std::unique_ptr<char[]> buffer_;
    int capacity_;
    int length_ = 0;
    std::int32_t fileOffset_ = 0;
    LineSource* source_ = nullptr;
    TextString line_;
    std::vector<std::pair<int, int>> shifts_;  // (change, position)
    const DictionaryValue* lastRecord_ = nullptr;
    bool inputExhausted_ = false;
    int error_ = 0;
    unsigned codePage_ = 0;
    bool doubleByte_ = false;
    bool encodingActive_ = false;
    char shortVerb_ = 0;
    // \makeatletter was the last of \makeatletter and \makeatother read.
    bool atLetter_ = false;
    bool shortVerbByHand_ = false;
    std::uint8_t charLength_[256];
};

// Position of the first byte at or after position that is not a blank or a
// tab (never past the text's zero).
int SkipBlanks(const char* text, int position);
// True when text starts with "{" and the brace that closes it (escaped
// characters skipped) is its last character.
bool IsBracedGroup(const char* text, int length);
