// Token assembly and the reader's scopes.
//
// While a paragraph is converted its token text is written piece by piece
// into the token buffer, and a stack of scopes (groups, environments,
// mathematics, converted arguments) makes sure that what a scope opened is
// closed again when it ends: its braces, its text tags, its definitions and
// its level of environment tags. This file also writes the paragraph header
// with the text tags still in force, the "\PARA{" wrapper, list item markers
// ("\QIT"), list labels, the cells of table and matrix objects and the
// prefix form of TeX's infix fractions.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "CommandScanner.h"
#include "TextString.h"

class EnvironmentStack;
class MacroReader;

// The extra value of a table cell's scope whose notes TeX drops.
constexpr int kNotesDroppedMark = 0x4E445250;

// The extra value of a group's closed scope whose braces are kept as
// commands: TeX kept the group open over a paragraph's end, and its end
// is written where it stands.
constexpr int kGroupKeptOpenMark = 0x474B4F50;
inline constexpr std::string_view kKeptGroupBegin = "\\QTO{bgroup}{\\bgroup}";
// The empty group keeps a blank after the end from being taken as the
// end of the command's name.
inline constexpr std::string_view kKeptGroupEnd = "\\QTO{egroup}{\\egroup{}}";

// Scope kinds.
namespace ScopeKind {
constexpr int kBase = 1;
constexpr int kDocument = 2;
constexpr int kTableCell = 3;
constexpr int kArgument = 4;  // converted argument or fragment
constexpr int kMathematics = 5;  // opened by the driver
constexpr int kTextTag = 7;  // a \QTR group
constexpr int kClosedTextTag = 16;  // a text-tag group already closed by the paragraph end
constexpr int kBraceGroup = 14;  // needs a closing brace
constexpr int kFloat = 17;  // mathematics or float with its own environment-tag level
constexpr int kModeSwitch = 18;
constexpr int kHandBack = 20;  // hands its extra value back to the opener
}  // namespace ScopeKind

// The table object that the table reader builds from an array, tabular or
// alignment environment.
class TableLayout {
public:
    virtual ~TableLayout() = default;
    virtual bool CanRepresent() const = 0;
    // "t" for a tabular-like table (mathematics mode goes back to text).
    virtual char KindLetter() const = 0;
    virtual int ConsumedLength() const = 0;
    // Writes the table's own opening text; answers its length.
    virtual int WriteOpening(ByteBuffer& out) = 0;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // Column and row from 1. 0 when no cell starts there, else the cell's
    // column span, with its opening text and its content (null when empty).
    virtual int CellAt(int column, int row, TextString& opening, const char*& content, int& contentLength) = 0;
    // True where TeX prints the mark of a \footnote in a cell but drops its
    // text (tabular); such a note is kept as written.
    virtual bool DropsNoteTexts() const { return false; }
};

// The matrix object of the matrix reader.
class MatrixLayout {
public:
    virtual ~MatrixLayout() = default;
    virtual int WriteOpening(ByteBuffer& out) = 0;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // Row and column from 0. 1 for a cell (opening text and content); any
    // other value ends the row, text then holding what ends it.
    virtual int CellAt(int row, int column, TextString& text, const char*& content, int& contentLength) = 0;
    // The row-end text of a row; answers its length.
    virtual int WriteRowEnd(int row, ByteBuffer& out) = 0;
};

// What the token assembly asks of the reader driver: to run the reader over
// a stretch of text (an argument, a cell, a label), writing its token text.
class SpanConverter {
public:
    virtual ~SpanConverter() = default;
    // False when the stretch could not be read (the reader's error).
    virtual bool ConvertSpan(const char* text, int length, ByteBuffer& token, int& position) = 0;
    // Text that goes into the token as it stands apart from characters
    // outside ASCII, which become "\U{...}" escapes. The default copies it.
    virtual void ConvertText(const char* text, int length, TextString& out);
};

// One entry of the scope stack.
struct ReaderScope {
    std::uint32_t definitionMark = 0;
    int textTagMark = 0;
    int kind = 0;
    int value = 0;  // groups: the token length at which the scope's text began
    int pendingBraces = 0;
    int mathMode = 0;
    TextString tagName;
    int environmentTagIndex = -1;
    int extra = 0;
    bool ownTextTags = false;
    // Where the paragraph the scope began in began in the file (-1 not
    // kept): a shaping environment's paragraphs before a listing in it.
    std::int32_t paragraphStart = -1;
};

// What the driver keeps about the paragraph being converted.
struct ParagraphState {
    static constexpr int kHeaderNone = 0;
    static constexpr int kHeaderWritten = 2;
    int header = kHeaderNone;
    bool wantsPara = false;  // "\PARA{" is to be written before the header
    bool paraWritten = false;
    int itemLines = 0;  // \item lines met in the paragraph
    bool itemHasText = false;
};

class ReaderScopes {
public:
    // A list begins at the current depth: its first item starts the count
    // anew ("\\QLS"), which also keeps it apart from a list just before it.
    void MarkListStart();
    // The innermost list has had no \item yet.
    bool ListAwaitsFirstItem() const;
    static constexpr int kMaxScopes = 48;
    static constexpr int kMaxTextTagScopes = 48;
    static constexpr int kMaxHeaderLength = 999;

    ReaderScopes(MacroReader& macros, EnvironmentStack& environmentTags, SpanConverter& converter);

    // --- Scopes ---------------------------------------------------------------

    // Returns the new depth; 0 (nothing pushed) when the stack is full.
    // savedMode is the mathematics mode recorded for the scope.
    int PushScope(int kind, int value, int extra, const char* tagName, int savedMode, bool ownTextTags);
    // Removes the top entry (nothing when the stack is empty); with close its
    // braces are written. Returns the extra value of a kind-20 scope, else 0.
    int PopScope(bool close, ByteBuffer& token, int& length, bool closeTextTags);
    int Depth() const { return static_cast<int>(scopes_.size()); }
    ReaderScope* Top() { return scopes_.empty() ? nullptr : &scopes_.back(); }
    ReaderScope* At(int index) { return &scopes_[static_cast<std::size_t>(index)]; }

    // --- Text tags ------------------------------------------------------------

    // Records a text tag (\QTR name) as in force in the current text-tag scope.
    bool AddTextTag(std::string_view name);
    const std::vector<TextString>& TextTagsInForce() const { return textTagLevels_.back(); }
    // The text tags of the current level are no longer tags (their commands
    // were kept as written): nothing closes or reopens them.
    void ForgetTextTagsInForce() { textTagLevels_.back().clear(); }
    // The same for the last one only.
    void ForgetLastTextTag()
    {
        if (!textTagLevels_.back().empty()) textTagLevels_.back().pop_back();
    }
    // The last header was a verbatim paragraph's, which takes no text tags:
    // its text is the environment's, and none were opened to close.
    bool TextTagsSkipped() const { return textTagsSkipped_; }
    int TextTagScopeDepth() const { return static_cast<int>(textTagLevels_.size()); }
    // "\QTR{name}{" with nothing after it is removed; otherwise "}" is written.
    void RemoveEmptyQtr(ByteBuffer& token, int& length);
    int openTextTags = 0;

    // --- Paragraph headers ------------------------------------------------------

    void BeginParagraphToken(int kind, ByteBuffer& token, int& length);
    void BeginParagraphInPara(int kind, ByteBuffer& token, int& length, ParagraphState& state);
    TextString pendingTag;
    // A shaping environment (its name) began right after one of its name:
    // the next paragraph, when it has that tag, begins with the mark that
    // keeps the two apart.
    std::string shapeAgain;
    // Index of the current environment tag (-1 none).
    int currentEnvironmentTag = -1;

    // --- Lists -------------------------------------------------------------------

    // text holds the label and declaration arguments of \begin{list} from
    // position on.
    bool WriteListLabel(char* text, int position, ByteBuffer& token, int& length, bool noRead, ParagraphState& state);
    // \item or \bibitem at commandStart, with its scanned arguments.
    void AddQitLine(const char* commandStart, const char* text, const ArgumentExtent* arguments, ParagraphState& state);
    void AppendQitLine(char kindLetter, const char* label, int labelLength, char lineKind, const char* key, int keyLength);
    void CloseQitBlock();
    const TextString& PendingQitBlock() const { return qitBlock_; }
    int QitMarkerCount() const { return static_cast<int>(qitMarkers_.size()); }
    // Whether the tag names a list whose first item is marked "S".
    std::function<bool(const char* tag)> isSpecialListTag;
    // List environments whose items were merged into one marker line.
    const std::vector<TextString>& UsedListEnvironments() const { return usedLists_; }

    // --- Tables, matrices, fractions, arguments -----------------------------------------

    bool WriteCellTable(TableLayout& table, ByteBuffer& token, int& length);
    bool WriteMatrixRows(MatrixLayout& matrix, ByteBuffer& token, int& length);
    // The fraction command code (4441-4447) with its delimiter and dimension
    // tokens as the scanner found them in text.
    bool ConvertGeneralFraction(const char* text, int code, const ArgumentExtent* arguments, ByteBuffer& token, int& length);
    // Converts the arguments that the mask selects (bit 0 the first) between
    // from and to (the last byte); returns the bytes consumed, -1 when a
    // conversion failed.
    int ConvertArguments(const char* text, int from, int to, std::uint32_t argumentMask, const ArgumentExtent* arguments, ByteBuffer& token,
                         int& length);

    // Nesting of converted stretches (tables, arguments) inside each other.
    int nesting = 0;

private:
    void Write(std::string_view text, ByteBuffer& token, int& length);
    bool Convert(const char* text, int count, ByteBuffer& token, int& length);

    MacroReader& macros_;
    EnvironmentStack& environmentTags_;
    SpanConverter& converter_;
    std::vector<ReaderScope> scopes_;
    std::vector<std::vector<TextString>> textTagLevels_;
    bool textTagsSkipped_ = false;
    TextString qitBlock_;
    std::vector<int> qitMarkers_;  // positions of the markers in the block
    std::vector<TextString> usedLists_;
    std::vector<int> freshLists_;  // depths of lists begun and still without an item
};

// Each "\r\n" and each remaining "\n" becomes a blank; the text is trimmed.
void ReplaceLineEnds(TextString& text);
