// The style editor's program-wide services and the style-file syntax:
// the warning box and its switch, the logic error that malformed style
// input raises, item-name checks, the current style and the modified flag,
// and the tokenizer and output primitives of style files (a small subset of
// TeX syntax in ISO 8859-1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class StyleItemSet;

// ---- Warnings and errors ---------------------------------------------------

// Thrown after its message was shown; carries nothing.
struct LogicError {};

// Where warnings go: the program installs its message box, tests a
// recorder. Without a sink the text goes to standard error.
using WarningSink = std::function<void(const std::string&)>;
void SetWarningSink(WarningSink sink);

void ReportWarning(const std::string& text);
void SetWarningsEnabled(bool on);
bool WarningsEnabled();
[[noreturn]] void ThrowLogicError(const std::string& text);
bool IsValidItemName(std::string_view text);

// ---- Current style and modified flag ----------------------------------------

StyleItemSet* GetCurrentStyle();
void SetCurrentStyle(StyleItemSet* style);

// The open document's modified flag, reached through a hook that the
// document installs; nothing happens while there is none.
using ModifiedHook = std::function<void()>;
void SetModifiedHook(ModifiedHook hook);
void MarkStyleModified();

// ---- Numbers and units -------------------------------------------------------

constexpr int kUnitCount = 14;
extern const char* const DimensionUnits[kUnitCount];
// Scaled points per unit; 0 for the units without a fixed size.
double UnitFactor(int unit);
int FindUnit(std::string_view name);

std::string FormatStyleNumber(double x);
// False when no digit was found.
bool ParseStyleNumber(std::string_view text, double& value);
// The advancing form used by the setters: consumes what it reads from
// text at pos; without a digit shows "No digit in number!" and yields 0.
double ParseStyleNumberAt(std::string_view text, size_t& pos);

// The version of the style file being read (its StyleEditorStyle item).
double GetStyleFileVersion();
void SetStyleFileVersion(double version);
// Comparisons of versions written with one decimal.
inline bool VersionAtLeast(double v, double x) { return v >= x - 1e-9; }
inline bool VersionAbove(double v, double x) { return v > x + 1e-9; }

// ---- Tokenizer -----------------------------------------------------------------

class StyleTokenizer {
public:
    enum Kind { kOpen = 0, kClose = 1, kChar = 2, kCommand = 3, kEscaped = 4, kEnd = 5 };

    explicit StyleTokenizer(std::string_view input);

    void NextToken();
    int Kind() const { return kind_; }
    int Char() const { return tokenChar_; }
    const std::string& CommandName() const { return command_; }
    int Line() const { return line_; }
    // The raw character after the current token.
    int PeekChar() const { return current_; }
    bool IsCommand(std::string_view name) const { return kind_ == kCommand && command_ == name; }

    std::string ReadCommand();
    void ExpectOpen();
    void ExpectClose();
    void SkipBlanks();
    std::string ReadWord();
    std::string ReadText();
    double ReadNumber();
    int ReadUnit();
    // Blanks, number, blanks, unit.
    void ReadDimension(double& number, int& unit);

    [[noreturn]] void ThrowStyleError() const;

private:
    int Take();  // advances the look-ahead character
    int Accent(int accent, int letter);

    std::string_view input_;
    size_t pos_ = 0;
    int kind_ = kEnd;
    int current_ = -1;  // look-ahead character, -1 at the end
    int line_ = 1;
    int tokenChar_ = 0;
    std::string command_;
};

bool IsStyleLetter(int c);

// ---- Output ---------------------------------------------------------------------

// Style text is collected in memory and put into its file in one piece
// (through a temporary file and a rename), so a failed write never leaves a
// half-written style behind.
class StyleOutput {
public:
    void PutChar(char c) { text_.push_back(c); }
    void PutLineEnd() { text_.push_back('\n'); }
    // Bytes from 128 to 255 are left out.
    void PutText(std::string_view text);
    void PutRawText(std::string_view text) { text_.append(text); }
    void PutCommand(std::string_view name);
    void PutBraced(std::string_view text);
    void PutNumber(double x) { text_ += FormatStyleNumber(x); }
    void PutUnit(int unit);
    void PutDimension(double x, int unit);
    // Three blanks, "\", the name, "{" ... the caller writes the value ...
    void BeginLine(std::string_view name);
    // ... then "}" and a line end.
    void EndLine();

    const std::string& Text() const { return text_; }
    std::string& Text() { return text_; }

private:
    std::string text_;
};

// Writes bytes to path through a temporary file in the same folder and a
// rename; false (and the old file untouched) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& bytes);
