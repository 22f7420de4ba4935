/*
 * Turns the bytes of a style file into tokens and values, and turns values back into style text.
 * StyleTokenizer holds one decoded token plus one raw look-ahead character, and its Read and
 * Expect methods consume tokens through NextToken, so an item's reader works in strict
 * left-to-right order. Malformed input ends in ThrowLogicError, which reports through the same
 * sink as ordinary warnings and then throws. StyleOutput gathers the text in memory, and
 * WriteFileAtomically puts finished bytes on disk. The sink, the warning switch, the modified
 * hook, the current style and the file version are state shared by the whole program.
 */
#include "StyleBase.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "AsciiText.h"

namespace {

// The function-local static is built on first use, so a warning raised while other globals are
// being constructed still finds a valid sink.
WarningSink& Sink()
{
    static WarningSink sink;
    return sink;
}
bool g_warningsOn = true;
// A plain pointer that nothing here deletes; whoever sets it keeps the style alive while it is
// current.
StyleItemSet* g_currentStyle = nullptr;
ModifiedHook& Modified()
{
    static ModifiedHook hook;
    return hook;
}
double g_styleFileVersion = 0;

using asciitext::IsBlank;
using asciitext::IsDigit;

}  // namespace

void SetWarningSink(WarningSink sink) { Sink() = std::move(sink); }

void ReportWarning(const std::string& text)
{
    if (!g_warningsOn) return;
    if (Sink()) Sink()(text);
    else std::cerr << "stylesmith: " << text << '\n';
}

void SetWarningsEnabled(bool on) { g_warningsOn = on; }
bool WarningsEnabled() { return g_warningsOn; }

// With warnings switched off the text is dropped, but the exception is still thrown, so control
// never returns to the caller.
void ThrowLogicError(const std::string& text)
{
    ReportWarning(text);
    throw LogicError{};
}

// '@' counts as a letter, as in TeX macro code, while digits do not. The int parameter lets the
// end mark -1 be passed and rejected.
bool IsStyleLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@'; }

bool IsValidItemName(std::string_view text)
{
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (!IsStyleLetter(c)) return false;
    }
    return true;
}

StyleItemSet* GetCurrentStyle() { return g_currentStyle; }
void SetCurrentStyle(StyleItemSet* style) { g_currentStyle = style; }
void SetModifiedHook(ModifiedHook hook) { Modified() = std::move(hook); }
void MarkStyleModified()
{
    if (Modified()) Modified()();
}

double GetStyleFileVersion() { return g_styleFileVersion; }
void SetStyleFileVersion(double version) { g_styleFileVersion = version; }

// ---- Numbers and units -----------------------------------------------------------

const char* const DimensionUnits[kUnitCount] = {"pt", "pc", "in", "bp", "cm", "mm", "dd", "cc", "sp", "em", "ex", "fil", "fill", "filll"};

double UnitFactor(int unit)
{
    // The order must match the first eight entries of DimensionUnits. One pt is 65536, so one pc
    // of 12 pt is 786432.
    static const double factors[8] = {65536, 786432, 4736287, 65782, 1864680, 186468, 70124, 841489};
    return unit >= 0 && unit < 8 ? factors[unit] : 0;
}

// The index found here is the unit number used everywhere else, so reordering the table changes
// the meaning of stored units.
int FindUnit(std::string_view name)
{
    for (int i = 0; i < kUnitCount; ++i) {
        if (name == DimensionUnits[i]) return i;
    }
    return -1;
}

std::string FormatStyleNumber(double x)
{
    // Written as a negated test so that NaN, which fails both comparisons, also comes out as "0".
    // The limit is the smallest size that "%g" still writes without an exponent; 0.00005 becomes
    // "0".
    if (!(x >= 0.0001 || x <= -0.0001)) return "0";
    char buffer[64];
    // Six significant digits are kept: 1234567 becomes "1.23457e+06", which ReadNumber can read
    // back as 1234570.
    std::snprintf(buffer, sizeof buffer, "%.6g", x);
    return buffer;
}

// Reads an optional sign, digits and a fraction from the start of text and ignores what follows,
// so "-12.5pt" gives v = 1, 12, 12.5 and then value = -12.5. Both ".5" and "5." are accepted. On
// failure value is left untouched.
bool ParseStyleNumber(std::string_view text, double& value)
{
    size_t pos = 0;
    double sign = 1;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-') sign = -1;
        ++pos;
    }
    double v = 0;
    int digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        v = v * 10 + (text[pos++] - '0');
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        double weight = 0.1;
        while (pos < text.size() && IsDigit(text[pos])) {
            v += (text[pos++] - '0') * weight;
            weight *= 0.1;
            ++digits;
        }
    }
    if (digits == 0) return false;
    value = sign * v;
    return true;
}

// Finds the end with the same grammar as ParseStyleNumber, then parses just that piece: "3.5pt" at
// 0 yields 3.5 and moves pos to 3. Without a digit pos stays where it was, so a caller that loops
// must not count on progress. pos may not exceed the text's size, or substr throws.
double ParseStyleNumberAt(std::string_view text, size_t& pos)
{
    size_t end = pos;
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && IsDigit(text[end])) ++end;
    }
    double value = 0;
    if (!ParseStyleNumber(text.substr(pos, end - pos), value)) {
        ReportWarning("No digit in number!");
        return 0;
    }
    pos = end;
    return value;
}

// ---- Tokenizer ---------------------------------------------------------------------

StyleTokenizer::StyleTokenizer(std::string_view input) : input_(input)
{
    // Two steps prime the reader: the first fills the look-ahead, the second makes the first token
    // from it. From then on current_ is the raw character just after the current token.
    Take();
    NextToken();
}

int StyleTokenizer::Take()
{
    if (pos_ < input_.size()) {
        // The cast keeps bytes from 128 to 255 positive, so none of them can be mistaken for the
        // end mark -1.
        current_ = static_cast<unsigned char>(input_[pos_++]);
        // Counted when the line end enters the look-ahead, so the line number can already be one
        // ahead of a token that closes a line.
        if (current_ == '\n') ++line_;
    } else {
        current_ = -1;
    }
    return current_;
}

// Maps an accent and a letter to one ISO 8859-1 code; 'c' stands for the cedilla. A pair outside
// the table, or the end of input as letter, gives a warning and code 0, and reading goes on.
int StyleTokenizer::Accent(int accent, int letter)
{
    struct Entry {
        char accent;
        char letter;
        int code;
    };
    static const Entry table[] = {
        {'`', 'A', 192},  {'`', 'E', 200},  {'`', 'I', 204},  {'`', 'O', 210},  {'`', 'U', 217},  {'`', 'a', 224},  {'`', 'e', 232},
        {'`', 'i', 236},  {'`', 'o', 242},  {'`', 'u', 249},  {'\'', 'A', 193}, {'\'', 'E', 201}, {'\'', 'I', 205}, {'\'', 'O', 211},
        {'\'', 'U', 218}, {'\'', 'Y', 221}, {'\'', 'a', 225}, {'\'', 'e', 233}, {'\'', 'i', 237}, {'\'', 'o', 243}, {'\'', 'u', 250},
        {'\'', 'y', 253}, {'^', 'A', 194},  {'^', 'E', 202},  {'^', 'I', 206},  {'^', 'O', 212},  {'^', 'U', 219},  {'^', 'a', 226},
        {'^', 'e', 234},  {'^', 'i', 238},  {'^', 'o', 244},  {'^', 'u', 251},  {'~', 'A', 195},  {'~', 'N', 209},  {'~', 'O', 213},
        {'~', 'a', 227},  {'~', 'n', 241},  {'~', 'o', 245},  {'"', 'A', 196},  {'"', 'E', 203},  {'"', 'I', 207},  {'"', 'O', 214},
        {'"', 'U', 220},  {'"', 'a', 228},  {'"', 'e', 235},  {'"', 'i', 239},  {'"', 'o', 246},  {'"', 'u', 252},  {'"', 'y', 255},
        {'.', 'A', 197},  {'.', 'a', 229},  {'c', 'C', 199},  {'c', 'c', 231},
    };
    for (const Entry& e : table) {
        if (e.accent == accent && e.letter == letter) return e.code;
    }
    ReportWarning("Error in character");
    return 0;
}

// Each branch leaves the look-ahead on the first character not yet used. Braces, characters and
// commands get their own kinds, and commands that name a single character are turned into kChar
// here, so readers of text never see them as commands.
void StyleTokenizer::NextToken()
{
    const int c = current_;
    if (c < 0) {
        kind_ = kEnd;
        tokenChar_ = -1;
        return;
    }
    if (c == '{' || c == '}') {
        kind_ = c == '{' ? kOpen : kClose;
        tokenChar_ = c;
        Take();
        return;
    }
    if (c != '\\') {
        kind_ = kChar;
        tokenChar_ = c;
        Take();
        return;
    }
    const int d = Take();
    // A lone backslash at the very end counts as the end of input.
    if (d < 0) {
        kind_ = kEnd;
        tokenChar_ = -1;
        return;
    }
    if (IsStyleLetter(d)) {
        // The blanks after a command name belong to it, as in TeX: "\ae b" gives the character 230
        // and then 'b'. command_ keeps its name even when the token becomes a character, which is
        // why IsCommand tests the kind as well.
        command_.clear();
        while (current_ >= 0 && IsStyleLetter(current_)) {
            command_.push_back(static_cast<char>(current_));
            Take();
        }
        while (current_ >= 0 && IsBlank(current_)) Take();
        kind_ = kChar;
        if (command_ == "backslash") tokenChar_ = '\\';
        else if (command_ == "LBracket" || command_ == "LeftBracket" || command_ == "lbrack") tokenChar_ = '[';
        else if (command_ == "RBracket" || command_ == "RightBracket" || command_ == "rbrack") tokenChar_ = ']';
        else if (command_ == "ae") tokenChar_ = 230;
        else if (command_ == "AE") tokenChar_ = 198;
        else if (command_ == "ss") tokenChar_ = 223;
        else if (command_ == "O") tokenChar_ = 216;
        else if (command_ == "o") tokenChar_ = 248;
        else if (command_ == "c") {
            // The cedilla's letter stands after the command or in braces.
            const bool braced = current_ == '{';
            // For "\c{c}" the look-ahead passes from the opening brace to 'c', yields 231, and
            // then steps over the letter and the closing brace.
            if (braced) Take();
            tokenChar_ = Accent('c', current_);
            if (current_ >= 0) Take();
            if (braced && current_ == '}') Take();
        } else {
            kind_ = kCommand;
        }
        return;
    }
    switch (d) {
    case '$':
    case '%':
    case '&':
    case '#':
    case '_':
        kind_ = kChar;
        tokenChar_ = d;
        Take();
        return;
    case '^':
    case '~':
    case '`':
    case '\'':
    case '"':
    case '.': {
        // The letter must follow the accent directly: a backslash, a double quote and 'a' give
        // 228.
        const int letter = Take();
        kind_ = kChar;
        tokenChar_ = Accent(d, letter);
        if (letter >= 0) Take();
        return;
    }
    default:
        // An escaped brace or backslash gets its own kind, so ExpectOpen and ExpectClose never
        // take it for structure.
        kind_ = kEscaped;
        tokenChar_ = d;
        Take();
        return;
    }
}

void StyleTokenizer::ThrowStyleError() const { ThrowLogicError("Error in input file, line " + std::to_string(line_)); }

// Returns an empty string and consumes nothing when the token is no command; ReadStyleFile uses
// that to end its loop. The name is copied first because NextToken may overwrite command_.
std::string StyleTokenizer::ReadCommand()
{
    if (kind_ != kCommand) return {};
    std::string name = command_;
    NextToken();
    return name;
}

void StyleTokenizer::ExpectOpen()
{
    if (kind_ != kOpen) ThrowStyleError();
    NextToken();
}

void StyleTokenizer::ExpectClose()
{
    if (kind_ != kClose) ThrowStyleError();
    NextToken();
}

void StyleTokenizer::SkipBlanks()
{
    while (kind_ == kChar && IsBlank(tokenChar_)) NextToken();
}

std::string StyleTokenizer::ReadWord()
{
    std::string word;
    while (kind_ == kChar && IsStyleLetter(tokenChar_)) {
        word.push_back(static_cast<char>(tokenChar_));
        NextToken();
    }
    return word;
}

// Stops at the first brace, command, escaped character or end. Each decoded character becomes one
// byte, so accented letters are stored in ISO 8859-1.
std::string StyleTokenizer::ReadText()
{
    std::string text;
    while (kind_ == kChar) {
        text.push_back(static_cast<char>(tokenChar_));
        NextToken();
    }
    return text;
}

// Collects the plain number as text and lets ParseStyleNumber judge it; a missing digit throws
// here instead of yielding 0 as in ParseStyleNumberAt.
double StyleTokenizer::ReadNumber()
{
    std::string text;
    if (kind_ == kChar && (tokenChar_ == '+' || tokenChar_ == '-')) {
        text.push_back(static_cast<char>(tokenChar_));
        NextToken();
    }
    while (kind_ == kChar && IsDigit(tokenChar_)) {
        text.push_back(static_cast<char>(tokenChar_));
        NextToken();
    }
    if (kind_ == kChar && tokenChar_ == '.') {
        text.push_back('.');
        NextToken();
        while (kind_ == kChar && IsDigit(tokenChar_)) {
            text.push_back(static_cast<char>(tokenChar_));
            NextToken();
        }
    }
    double value = 0;
    if (!ParseStyleNumber(text, value)) ThrowStyleError();
    // Numbers of a million and more are written with an exponent ("%.6g"),
    // so an exponent reads too: "e", a sign, digits. A unit such as "em"
    // or "ex" has no digit or sign after its "e".
    if (kind_ == kChar && (tokenChar_ == 'e' || tokenChar_ == 'E') && (IsDigit(current_) || current_ == '+' || current_ == '-')) {
        NextToken();
        int sign = 1;
        if (kind_ == kChar && (tokenChar_ == '+' || tokenChar_ == '-')) {
            if (tokenChar_ == '-') sign = -1;
            NextToken();
        }
        int exponent = 0;
        bool digits = false;
        while (kind_ == kChar && IsDigit(tokenChar_)) {
            // Growth stops at four digits, so the int cannot overflow however long the exponent
            // is. A huge positive exponent then makes the value infinite, or NaN for a zero
            // mantissa, and the finite test refuses both.
            if (exponent < 1000) exponent = exponent * 10 + (tokenChar_ - '0');
            digits = true;
            NextToken();
        }
        if (!digits) ThrowStyleError();
        value *= std::pow(10.0, sign * exponent);
        if (!std::isfinite(value)) ThrowStyleError();
    }
    return value;
}

// Takes exactly two characters, and more only after "fi", where each further 'l' belongs to the
// unit: "fill" gives index 12. Whatever follows a two-letter unit stays unread for the caller.
int StyleTokenizer::ReadUnit()
{
    std::string name;
    for (int i = 0; i < 2; ++i) {
        if (kind_ != kChar && kind_ != kEscaped) ThrowStyleError();
        name.push_back(static_cast<char>(tokenChar_));
        NextToken();
    }
    if (name == "fi") {
        while (kind_ == kChar && tokenChar_ == 'l') {
            name.push_back('l');
            NextToken();
        }
    }
    const int unit = FindUnit(name);
    if (unit < 0) ThrowStyleError();
    return unit;
}

void StyleTokenizer::ReadDimension(double& number, int& unit)
{
    SkipBlanks();
    number = ReadNumber();
    SkipBlanks();
    unit = ReadUnit();
}

// ---- Output ------------------------------------------------------------------------------

void StyleOutput::PutText(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 128) text_.push_back(c);
    }
}

void StyleOutput::PutCommand(std::string_view name)
{
    text_.push_back('\\');
    text_.append(name);
}

// Unlike PutText this neither drops bytes above 127 nor escapes braces, so the text must already
// be valid style syntax.
void StyleOutput::PutBraced(std::string_view text)
{
    text_.push_back('{');
    text_.append(text);
    text_.push_back('}');
}

void StyleOutput::PutUnit(int unit)
{
    if (unit >= 0 && unit < kUnitCount) text_ += DimensionUnits[unit];
}

// Writes for instance "12 pt", the form that ReadDimension reads back.
void StyleOutput::PutDimension(double x, int unit)
{
    PutNumber(x);
    PutChar(' ');
    PutUnit(unit);
}

void StyleOutput::BeginLine(std::string_view name)
{
    text_ += "   \\";
    text_.append(name);
    text_.push_back('{');
}

void StyleOutput::EndLine()
{
    text_.push_back('}');
    PutLineEnd();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string temp = path + ".tmp~";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    // write may take only part of the bytes, so the loop continues from what is done. Empty input
    // skips it and produces an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename, so the new name never replaces the old file
    // ahead of its contents. A failing close counts as a failed write too.
    if (::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    // path is touched only by the rename, so on failure removing the temporary file is all the
    // clean-up needed.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    // An empty file sets the fail state of buffer, not of in; the result is an empty string and
    // true.
    buffer << in.rdbuf();
    bytes = buffer.str();
    return true;
}
