/*
 * Splits a stretch of TeX-like markup into tokens, one for each call of Next. Next calls Scan,
 * which clears the shared token, handles letters and digits itself and hands blanks, punctuation
 * and backslash sequences to ScanBlank, ScanPunctuation and ScanControl; names go on to
 * ScanControlWord and the character-name table. Each scanner moves pos_ past what it read and
 * fills the token through the Set helpers. Accents come back as a bare mark, and ResolveAccent
 * then scans ahead, calling Scan again, to find the character they belong to. The mathematics mode
 * and display zone live in the run and are changed by the dollar signs read.
 */
#include "TextRun.h"

#include <cstring>

#include "MarkupText.h"
#include "TextString.h"
#include "platform/codepage/CodePage.h"
#include "AsciiText.h"

namespace {

// Command codes of the character-name table that the scanner acts on.
constexpr unsigned kCodeDecimalChar = 63128;  // a decimal character code follows
constexpr unsigned kCodeQuoteChar = 63129;  // a quote number follows
constexpr unsigned kCodeReadNext = 63130;  // the next character or word is the token
constexpr unsigned kCodeNamedCommand = 63185;  // a command name follows
constexpr unsigned kCodeNumberChar = 63187;  // a hex, octal or decimal code follows
constexpr unsigned kCodeAccentOverStructure = 63160;
constexpr unsigned kCodeNamedFirst = 63257;
constexpr unsigned kCodeNamedSecond = 63258;

// Accents nest at most as deep as a character can carry them; deeper chains
// are taken as an accent over a structure instead of being followed.
constexpr int kMaxAccentDepth = 64;
// For control words the count includes the leading backslash.
constexpr int kMaxControlWordText = 99;

// Codes are kept below this bound while numbers are read, so that huge
// numbers cannot overflow.
constexpr unsigned kCodeCeiling = 0x110000;

using asciitext::IsLetter;
bool IsAsciiAlnum(unsigned c) { return IsLetter(c) || asciitext::IsDigit(c); }

// The value 0 to 15, or -1 for a byte that is no hexadecimal digit, which ends the number loops.
int HexDigitValue(unsigned c)
{
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The class is the font number the table gives for the character; 0 stands for a character the
// table lacks or one beyond 16 bits.
std::int32_t ClassOf(unsigned code)
{
    int font = 0;
    if (code > 0xFFFF) return 0;
    if (!GetMarkupServices().CharToEntry(static_cast<std::uint16_t>(code), nullptr, font)) return 0;
    return font;
}

bool NameMatchesNoCase(const char* a, int n, const TextString& name)
{
    if (name.GetLength() != n) return false;
    for (int i = 0; i < n; ++i) {
        // Setting bit 0x20 folds the case of ASCII letters. The caller passes a stretch of
        // letters, so on that side no other characters are folded together.
        if ((a[i] | 0x20) != (name[i] | 0x20)) return false;
    }
    return true;
}

}  // namespace

// Maps a Unicode space to the kind the markup's own spaces use, or -1 for a character that is no
// space. U+00A0 gives 2 like a tie, U+2009 gives 5 like a backslash with a comma, and U+200B gives
// 9 like an empty group.
int SpaceKindOf(char16_t ch)
{
    switch (ch) {
    case 0x0020:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x200E:
    case 0x200F: return 0;
    case 0x00A0: return 2;
    case 0x2000:
    case 0x2002: return 15;
    case 0x2001:
    case 0x2003:
    case 0x3000: return 3;
    case 0x2008:
    case 0x2009:
    case 0x200A: return 5;
    case 0x200B:
    case 0x200C: return 9;
    case 0x200D: return 35;
    default: return -1;
    }
}

// Some quote numbers differ from the character's code: 19 becomes 171 and 20 becomes 187, the two
// guillemets, and 189 and 190 become the inverted exclamation and question marks. Other numbers
// pass unchanged.
unsigned QuoteCharFor(unsigned code)
{
    switch (code) {
    case 19: return 171;
    case 20: return 187;
    case 189: return 161;
    case 190: return 191;
    default: return code;
    }
}

// The text is not copied, so the buffer must outlive the run and its copies. A null text or a
// length of zero or less makes an empty run.
TextRun::TextRun(const char* text, int length, TagProperties* tags)
    : text_(text ? text : ""), pos_(0), length_(text && length > 0 ? length : 0), wordMode_(1), mathMode_(0), mode_(2),
      token_(std::make_unique<TextToken>()), tags_(tags), nesting_(0), aux_(0)
{}

// The copy gets a token of its own but shares the text and the tags, so it can read ahead without
// moving the original.
TextRun::TextRun(const TextRun& other)
    : text_(other.text_), pos_(other.pos_), tokenStart_(other.tokenStart_), length_(other.length_), wordMode_(other.wordMode_),
      mathMode_(other.mathMode_), displayZone_(other.displayZone_), mode_(other.mode_), token_(std::make_unique<TextToken>(*other.token_)),
      tags_(other.tags_), nesting_(other.nesting_), aux_(other.aux_)
{}

TextRun& TextRun::operator=(const TextRun& other)
{
    if (this != &other) {
        text_ = other.text_;
        pos_ = other.pos_;
        tokenStart_ = other.tokenStart_;
        length_ = other.length_;
        wordMode_ = other.wordMode_;
        mathMode_ = other.mathMode_;
        displayZone_ = other.displayZone_;
        mode_ = other.mode_;
        *token_ = *other.token_;
        tags_ = other.tags_;
        nesting_ = other.nesting_;
        aux_ = other.aux_;
    }
    return *this;
}

TextRun::~TextRun() = default;

int TextRun::Next()
{
    TextToken& t = *token_;
    // A token is handed out again until its reader marks it consumed. An end token is not held
    // back: after a paragraph end the next call reads on, and at the end of the text it gives the
    // end again.
    if (!t.consumed && t.kind != kTokEnd) return t.kind;
    // Tokens of kind 0 stand for nothing; every one of them has moved the
    // position on, so this ends at the latest at the end of the text.
    tokenStart_ = pos_;
    // tokenStart_ stays put during the loop, so a token's stretch also covers the empty pieces
    // skipped before it.
    do {
        Scan(0);
    } while (t.kind == kTokNone);
    return t.kind;
}

// Fills just these three fields and relies on Scan having cleared the accents and the text.
void TextRun::SetChar(char16_t ch, std::int32_t charClass)
{
    TextToken& t = *token_;
    t.kind = kTokChar;
    t.ch = ch;
    t.charClass = charClass;
}

void TextRun::SetCharOrSpace(unsigned code)
{
    // Zero and codes beyond 16 bits cannot be held in the token and read as a question mark.
    if (code == 0 || code > 0xFFFF) code = '?';
    const int spaceKind = SpaceKindOf(static_cast<char16_t>(code));
    if (spaceKind >= 0) {
        // SetSpace clears the character, so the character is stored after it.
        SetSpace(spaceKind);
        // The character the space was given as (a no-break space written
        // as the character rather than as a tie).
        token_->ch = static_cast<char16_t>(code);
    } else {
        SetChar(static_cast<char16_t>(code), ClassOf(code));
    }
}

void TextRun::SetSpace(std::int32_t spaceKind)
{
    TextToken& t = *token_;
    t.kind = kTokSpace;
    t.spaceKind = spaceKind;
    t.ch = 0;
}

// Text beyond the limit is cut from the token, although the position has already passed it. The
// buffer needs room for limit + 1 bytes because of the closing zero.
void TextRun::SetText(std::int32_t kind, const char* bytes, int count, int limit)
{
    TextToken& t = *token_;
    if (count > limit) count = limit;
    if (count < 0) count = 0;
    std::memcpy(t.text, bytes, static_cast<size_t>(count));
    t.text[count] = 0;
    t.textLength = static_cast<std::uint16_t>(count);
    t.kind = kind;
}

// Clears the other result fields, so anything that goes with the command, such as the accent
// character or its text, must be set afterwards. ResolveAccent also calls it with 0 as a plain
// reset.
void TextRun::SetCommand(std::uint16_t code)
{
    TextToken& t = *token_;
    t.kind = kTokCommand;
    t.command = code;
    t.ch = 0;
    t.accentCount = 0;
    t.charClass = 0;
    t.spaceKind = 0;
    t.textLength = 0;
    t.text[0] = 0;
}

// Line ends are left standing, so a paragraph end after a command is still seen by ScanBlank.
void TextRun::SkipBlanks()
{
    while (pos_ < length_ && (At(pos_) == ' ' || At(pos_) == '\t')) ++pos_;
}

void TextRun::Scan(int accentDepth)
{
    TextToken& t = *token_;
    // lineEndsBreak and noLigatures also live in the token but are settings for the scanner, so
    // they are not cleared here.
    t.consumed = 0;
    t.kind = kTokNone;
    t.ch = 0;
    t.accentCount = 0;
    t.charClass = 0;
    t.spaceKind = 0;
    t.textLength = 0;
    t.text[0] = 0;
    t.command = 0;

    // In mathematics blanks mean nothing, line ends included; ScanBlank and its paragraph ends are
    // therefore not reached in that mode.
    if (mathMode_ != 0) {
        while (pos_ < length_ && At(pos_) < '!') ++pos_;
    }
    if (pos_ >= length_) {
        t.kind = kTokEnd;
        return;
    }
    const unsigned char c = At(pos_);
    if (IsAsciiAlnum(c)) {
        // In word mode a stretch of letters and digits is one token; a stretch longer than
        // kMaxText continues in the next one. Otherwise each letter is a token, as ResolveAccent
        // needs.
        if (wordMode_) {
            const int start = pos_;
            while (pos_ < length_ && pos_ - start < TextToken::kMaxText && IsAsciiAlnum(At(pos_))) ++pos_;
            SetText(kTokRun, text_ + start, pos_ - start, TextToken::kMaxText);
        } else {
            ++pos_;
            SetChar(c, 0);
        }
        return;
    }
    if (c < '!') {
        ScanBlank();
        return;
    }
    ScanPunctuation(c);
    // ScanPunctuation leaves an accent unresolved whether it came from a sign or from a name; this
    // is the one place where its base is looked for.
    if (t.kind == kTokAccent) ResolveAccent(accentDepth);
}

// Bytes below the exclamation mark, control characters included, count as blanks. A run of them
// makes one space, unless line ends break or noLigatures is set.
void TextRun::ScanBlank()
{
    TextToken& t = *token_;
    auto isLineEnd = [this](int i) { return i + 1 < length_ && At(i) == '\r' && At(i + 1) == '\n'; };
    // A paragraph end is reported as an end token although text may follow. The position has moved
    // past it, and past one zero byte behind it, so reading can go on.
    if (t.lineEndsBreak && isLineEnd(pos_)) {
        pos_ += 2;
        if (pos_ < length_ && At(pos_) == 0) ++pos_;
        t.kind = kTokEnd;
        return;
    }
    // Here each blank is a space of its own, so repeated blanks keep their number.
    if (t.noLigatures) {
        ++pos_;
        SetSpace(0);
        return;
    }
    while (pos_ < length_ && At(pos_) < '!') {
        // Stops in front of a paragraph end, so that blanks before it give one space now and the
        // end token on the next scan.
        if (t.lineEndsBreak && isLineEnd(pos_)) break;
        ++pos_;
    }
    // Blanks that finish the text count as a space if the last byte is a real space; a text
    // finished by a line feed or a tab gives the end instead.
    if (pos_ >= length_ && At(pos_ - 1) != ' ') {
        t.kind = kTokEnd;
        return;
    }
    SetSpace(0);
}

void TextRun::ScanPunctuation(unsigned char c)
{
    TextToken& t = *token_;
    // Gives -1 past the end, which matches no character, so the look-ahead tests need no length
    // check.
    auto after = [this](int k) -> int { return pos_ + k < length_ ? At(pos_ + k) : -1; };
    const bool ligatures = !t.noLigatures;
    switch (c) {
    case '!':
    case '?':
        // These quote and punctuation pairs are joined whatever noLigatures says; that setting
        // governs the dashes.
        if (after(1) == '`') {
            pos_ += 2;
            const char16_t ch = c == '!' ? 0x00A1 : 0x00BF;
            SetChar(ch, ClassOf(ch));
        } else {
            ++pos_;
            SetChar(c, ClassOf(c));
        }
        return;
    case '`':
        if (after(1) == '`') {
            pos_ += 2;
            SetChar(0x201C, ClassOf(0x201C));
        } else {
            ++pos_;
            SetChar(c, ClassOf(c));
        }
        return;
    case '\'':
        // In mathematics two apostrophes stay two characters.
        if (mathMode_ == 0 && after(1) == '\'') {
            pos_ += 2;
            SetChar(0x201D, ClassOf(0x201D));
        } else {
            ++pos_;
            SetChar(c, ClassOf(c));
        }
        return;
    case '-':
        if (mathMode_ == 0 && ligatures && after(1) == '-') {
            // The third hyphen is tested first, or an em dash would read as an en dash and a
            // hyphen.
            if (after(2) == '-') {
                pos_ += 3;
                SetChar(0x2014, ClassOf(0x2014));
            } else {
                pos_ += 2;
                SetChar(0x2013, ClassOf(0x2013));
            }
        } else {
            ++pos_;
            SetChar('-', 2);
        }
        return;
    case '$':
        ++pos_;
        if (mathMode_ != 0 && displayZone_ && pos_ < length_ && At(pos_) == '$') {
            // The "$$" that closes a display zone, whatever mode the reader
            // of its contents asked for.
            ++pos_;
            mathMode_ = 0;
            displayZone_ = 0;
            t.kind = kTokDisplayShift;
        } else if (mathMode_ == 1) {
            mathMode_ = 0;
            t.kind = kTokMathShift;
        } else if (pos_ < length_ && At(pos_) == '$') {
            ++pos_;
            // Mode 2 is display mathematics, mode 1 the inline kind. Opening a display also marks
            // the zone, which the closing test above relies on.
            mathMode_ = mathMode_ == 2 ? 0 : 2;
            displayZone_ = mathMode_ == 2 ? 1 : 0;
            t.kind = kTokDisplayShift;
        } else {
            mathMode_ = mathMode_ == 0 ? 1 : 0;
            t.kind = kTokMathShift;
        }
        return;
    case '&':
        ++pos_;
        // SetChar makes the kind a plain character, so the kind is set after it; the character and
        // its class stay available to the reader.
        SetChar('&', ClassOf('&'));
        t.kind = kTokAmpersand;
        return;
    case '%': {
        // The token keeps the comment's text without the percent sign. The line ends behind it are
        // swallowed as well, so they give neither a space nor a paragraph end.
        const int start = ++pos_;
        while (pos_ < length_ && At(pos_) != '\r' && At(pos_) != '\n') ++pos_;
        SetText(kTokComment, text_ + start, pos_ - start, TextToken::kMaxText);
        while (pos_ < length_ && (At(pos_) == '\r' || At(pos_) == '\n')) ++pos_;
        return;
    }
    case '^':
        ++pos_;
        t.kind = kTokSuperscript;
        return;
    case '_':
        ++pos_;
        t.kind = kTokSubscript;
        return;
    case '{':
        // An empty group reads as a space of kind 9, but just when the braces touch.
        if (after(1) == '}') {
            pos_ += 2;
            SetSpace(9);
        } else {
            ++pos_;
            t.kind = kTokGroupOpen;
        }
        return;
    case '}':
        ++pos_;
        t.kind = kTokGroupClose;
        return;
    case '~':
        ++pos_;
        SetSpace(2);
        return;
    case '\\': ScanControl(); return;
    default: break;
    }
    // Other punctuation and the bytes of the code page above ASCII.
    if (c < 0x80) {
        ++pos_;
        SetChar(c, ClassOf(c));
        return;
    }
    // A lead byte that ends the text has no partner and is converted alone. Bytes that do not
    // convert to exactly one UTF-16 unit become U+FFFD.
    const int count = (lwp::IsDbcsLeadByte(c, lwp::kCodePageAnsi) && pos_ + 1 < length_) ? 2 : 1;
    char16_t wide[2] = {0, 0};
    const int units = lwp::MultiByteToWide(lwp::kCodePageAnsi, text_ + pos_, count, wide, 2);
    pos_ += count;
    const char16_t ch = units == 1 ? wide[0] : char16_t(0xFFFD);
    SetChar(ch, ClassOf(ch));
}

// Entered with pos_ on the backslash. A letter after it starts a name; any other byte forms a
// sequence of its own.
void TextRun::ScanControl()
{
    TextToken& t = *token_;
    const int p = pos_ + 1;
    if (p >= length_) {
        // A backslash that ends the text stands for itself.
        pos_ = length_;
        SetChar('\\', ClassOf('\\'));
        return;
    }
    const unsigned char d = At(p);
    if (IsLetter(d)) {
        ScanControlWord();
        return;
    }
    if (d < 0x20) {
        // A backslash before a control character adds nothing: the
        // character reads as it does alone (the writer writes it so).
        pos_ = p;
        return;
    }
    // The position moves past the sign before the switch, so the cases just fill the token.
    pos_ = p + 1;
    // Keeps the combining character, for instance 769 for the acute accent; Scan finds the base
    // afterwards.
    auto accent = [&t](char16_t code) {
        t.kind = kTokAccent;
        t.ch = code;
    };
    switch (d) {
    case ' ': SetSpace(1); return;
    case '!': SetSpace(8); return;
    case ',': SetSpace(5); return;
    case ';': SetSpace(6); return;
    case '>': SetSpace(14); return;
    case '/': SetSpace(7); return;
    case '-': SetSpace(12); return;
    case '@': SetSpace(42); return;
    case '"': accent(776); return;
    case '\'': accent(769); return;
    case '.': accent(775); return;
    case '=': accent(772); return;
    case '^': accent(770); return;
    case '`': accent(768); return;
    case '~': accent(771); return;
    case '\\':
        t.kind = kTokLineBreak;
        t.spaceKind = 0;
        return;
    case '{': SetChar('{', 4); return;
    case '}': SetChar('}', 5); return;
    case '|': SetChar(0x2016, 13); return;
    default: break;
    }
    // An escaped sign stands for itself in class 13: a backslash with a percent sign starts no
    // comment, and with a dollar sign it leaves the mathematics mode alone.
    if (d < 0x80) {
        SetChar(d, 13);
        return;
    }
    const int count = (lwp::IsDbcsLeadByte(d, lwp::kCodePageAnsi) && p + 1 < length_) ? 2 : 1;
    char16_t wide[2] = {0, 0};
    const int units = lwp::MultiByteToWide(lwp::kCodePageAnsi, text_ + p, count, wide, 2);
    pos_ = p + count;
    SetChar(units == 1 ? wide[0] : char16_t(0xFFFD), 13);
}

// Accepts braces or square brackets and tolerates a missing closing one. found tells an absent
// argument from a value of 0: an empty pair of braces is found with 0, which SetCharOrSpace turns
// into a question mark.
unsigned TextRun::ReadHexArgument(bool& found)
{
    SkipBlanks();
    found = false;
    if (pos_ >= length_ || (At(pos_) != '{' && At(pos_) != '[')) return 0;
    ++pos_;
    SkipBlanks();
    unsigned value = 0;
    int digit;
    while (pos_ < length_ && (digit = HexDigitValue(At(pos_))) >= 0) {
        value = value * 16 + static_cast<unsigned>(digit);
        // Held at 0x110000, the value times 16 plus 15 is at most 0x110000F and fits 32 bits. It
        // also stays above 0xFFFF, so callers still see that it is out of range.
        if (value >= kCodeCeiling) value = kCodeCeiling;
        ++pos_;
    }
    SkipBlanks();
    if (pos_ < length_ && (At(pos_) == '}' || At(pos_) == ']')) ++pos_;
    found = true;
    return value;
}

// Stops at the first byte that is no digit of the base and gives 0 when there is none; bases up to
// 16 work.
unsigned TextRun::ReadNumber(int base)
{
    unsigned value = 0;
    while (pos_ < length_) {
        const int digit = HexDigitValue(At(pos_));
        if (digit < 0 || digit >= base) break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value >= kCodeCeiling) value = kCodeCeiling;
        ++pos_;
    }
    return value;
}

// Takes the number in braces or bare, so "{ 65 }" and "65" both give 65.
unsigned TextRun::ReadDecimalArgument()
{
    if (pos_ >= length_ || At(pos_) != '{') return ReadNumber(10);
    ++pos_;
    SkipBlanks();
    const unsigned value = ReadNumber(10);
    SkipBlanks();
    if (pos_ < length_ && At(pos_) == '}') ++pos_;
    return value;
}

// Reads a braced argument that is one named character or one printable ASCII character. It works
// on its own index and moves pos_ on success alone, so after a failure the argument can still be
// read as ordinary text.
bool TextRun::ReadSymbolArgument()
{
    if (pos_ >= length_ || At(pos_) != '{') return false;
    int p = pos_ + 1;
    unsigned code = 0;
    if (p + 1 < length_ && At(p) == '\\' && IsLetter(At(p + 1))) {
        const int nameStart = p + 1;
        p = nameStart;
        while (p < length_ && IsLetter(At(p))) ++p;
        int font = 0;
        code = GetMarkupServices().NameToChar(text_ + nameStart, p - nameStart, font);
        // Only a character stands here, never a command of the table.
        if (code == 0 || (code >= 0xE000 && code <= 0xF8FF)) return false;
        while (p < length_ && (At(p) == ' ' || At(p) == '\t')) ++p;
    } else if (p < length_ && At(p) >= 0x20 && At(p) < 0x80 && At(p) != '}' && At(p) != '\\') {
        code = At(p++);
    } else {
        return false;
    }
    // Anything left before the closing brace means more than one symbol, and the argument is
    // refused.
    if (p >= length_ || At(p) != '}') return false;
    pos_ = p + 1;
    SetChar(static_cast<char16_t>(code), ClassOf(static_cast<char16_t>(code)));
    return true;
}

void TextRun::ScanControlWord()
{
    TextToken& t = *token_;
    const MarkupServices& services = GetMarkupServices();
    const int wordStart = pos_;  // the backslash
    const int nameStart = pos_ + 1;
    int p = nameStart;
    while (p < length_ && IsLetter(At(p))) ++p;
    const int nameLength = p - nameStart;
    pos_ = p;

    // One-letter names are settled here without the table; every path in this block returns.
    // Blanks are skipped first, so that "\c c" finds its letter.
    if (nameLength == 1) {
        const unsigned char letter = At(nameStart);
        SkipBlanks();
        auto accent = [&t](char16_t code) {
            t.kind = kTokAccent;
            t.ch = code;
        };
        auto character = [this](char16_t ch) { SetChar(ch, ClassOf(ch)); };
        switch (letter) {
        case 'B': accent(772); return;
        case 'D': accent(775); return;
        case 'H': accent(779); return;
        case 'b': accent(817); return;
        case 'c': accent(807); return;
        case 'd': accent(803); return;
        case 'k': accent(808); return;
        case 'r': accent(778); return;
        case 'u': accent(774); return;
        case 'v': accent(780); return;
        case 't': accent(0xE0C9); return;
        case 'L': character(0x0141); return;
        case 'O': character(0x00D8); return;
        case 'P': character(0x00B6); return;
        case 'S': character(0x00A7); return;
        case 'i': character(0x0131); return;
        case 'j': character(0xE042); return;
        case 'l': character(0x0142); return;
        case 'o': character(0x00F8); return;
        case 'U': {
            bool found = false;
            const unsigned code = ReadHexArgument(found);
            // Without an argument the name reads as the letter U, like other one-letter names that
            // have no meaning here.
            if (found) {
                SetCharOrSpace(code);
            } else {
                SetChar('U', 0);
            }
            return;
        }
        default: SetChar(letter, 0); return;
        }
    }

    int font = 0;
    const unsigned code = services.NameToChar(text_ + nameStart, nameLength, font);
    auto setWordText = [&](int end) { SetText(kTokControlWord, text_ + wordStart, end - wordStart, kMaxControlWordText); };
    // A name the table lacks is kept as written, with its backslash and a directly following star,
    // so an unknown "\foo* x" gives the text "\foo*" and reading goes on at the x.
    if (code == 0) {
        int end = pos_;
        if (end < length_ && At(end) == '*') ++end;
        pos_ = end;
        setWordText(end);
        SkipBlanks();
        return;
    }
    SkipBlanks();

    switch (code) {
    case kCodeDecimalChar: {
        const unsigned value = ReadDecimalArgument();
        // Unlike the number command below, this one makes a character token even when the code is
        // that of a space.
        const unsigned ch = (value == 0 || value > 0xFFFF) ? '?' : value;
        SetChar(static_cast<char16_t>(ch), ClassOf(ch));
        return;
    }
    case kCodeQuoteChar: {
        const unsigned value = QuoteCharFor(ReadDecimalArgument());
        const unsigned ch = (value == 0 || value > 0xFFFF) ? '?' : value;
        SetChar(static_cast<char16_t>(ch), 13);
        return;
    }
    case kCodeReadNext:
        // If the argument is no single symbol, the command itself stands for nothing: kind 0 makes
        // Next go on, and what follows becomes the token.
        if (ReadSymbolArgument()) return;
        t.kind = kTokNone;
        return;
    case kCodeNamedCommand: {
        int end = pos_;
        while (end < length_ && IsLetter(At(end))) ++end;
        // The letters that follow must match the whole name of one of the two entries, in either
        // case. Without a match the token holds the first word alone, and the letters are read
        // next.
        for (unsigned candidate : {kCodeNamedFirst, kCodeNamedSecond}) {
            TextString name;
            int candidateFont = 0;
            if (services.CharToEntry(static_cast<std::uint16_t>(candidate), &name, candidateFont) &&
                NameMatchesNoCase(text_ + pos_, end - pos_, name)) {
                pos_ = end;
                SkipBlanks();
                SetCommand(static_cast<std::uint16_t>(candidate));
                return;
            }
        }
        setWordText(nameStart + nameLength);
        return;
    }
    case kCodeNumberChar: {
        // An opening bracket and the two bytes after it are skipped unread, held at the end of the
        // text.
        if (pos_ < length_ && At(pos_) == '[') pos_ = pos_ + 3 < length_ ? pos_ + 3 : length_;
        SkipBlanks();
        unsigned value;
        // The prefix chooses the base: "0x41", "0101" and "65" all give 65.
        if (pos_ + 1 < length_ && At(pos_) == '0' && (At(pos_ + 1) == 'x' || At(pos_ + 1) == 'X')) {
            pos_ += 2;
            value = ReadNumber(16);
        } else if (pos_ < length_ && At(pos_) == '0') {
            value = ReadNumber(8);
        } else {
            value = ReadNumber(10);
        }
        SetCharOrSpace(value);
        return;
    }
    // Settled before the class is looked at, so it is a command whatever its font number.
    case 63172: SetCommand(static_cast<std::uint16_t>(code)); return;
    default: break;
    }

    // For the remaining names the table's class decides between character, command, accent and
    // nothing.
    switch (font) {
    case 0:
    case 6:
        // In these two classes a range of codes stands for commands among the characters.
        if (code >= 63093 && code <= 63117) {
            SetCommand(static_cast<std::uint16_t>(code));
        } else {
            SetChar(static_cast<char16_t>(code), font);
        }
        return;
    case 2:
    case 3:
    case 4:
    case 5:
    case 13: SetChar(static_cast<char16_t>(code), font); return;
    case 1:
        SetCommand(static_cast<std::uint16_t>(code));
        // For this range the name is kept too, without the backslash. It comes after SetCommand,
        // which clears the text.
        if (code >= 63191 && code <= 63228) SetText(kTokCommand, text_ + nameStart, nameLength, kMaxControlWordText);
        return;
    case 7:
    case 8:
    case 9:
    case 11:
    case 12: SetCommand(static_cast<std::uint16_t>(code)); return;
    // Scan resolves the accent afterwards, just as it does for the accent signs.
    case 10:
        t.kind = kTokAccent;
        t.ch = static_cast<char16_t>(code);
        return;
    case 16: t.kind = kTokNone; return;
    default: SetChar(static_cast<char16_t>(code), font); return;
    }
}

// Looks for one character after the accent, bare or in nested groups, and folds the accent into
// it. If something else stands there, the attempt is undone and the token becomes an accent over a
// structure, with the position just behind the accent so that its contents are read next.
void TextRun::ResolveAccent(int accentDepth)
{
    TextToken& t = *token_;
    const char16_t accent = t.ch;
    // An accent over a structure keeps its accent character in the token:
    // the decoration made for it takes the accent from there.
    if (accentDepth >= kMaxAccentDepth) {
        SetCommand(kCodeAccentOverStructure);
        t.ch = accent;
        return;
    }
    const int savedPos = pos_;
    const std::int32_t savedMath = mathMode_;
    const std::uint8_t savedDisplay = displayZone_;
    const std::uint8_t savedWordMode = wordMode_;
    // With word mode off, an accent before "ab" takes the a alone and leaves the b.
    wordMode_ = 0;

    int groupDepth = 0;
    int chars = 0;
    bool failed = false;
    bool atEnd = false;
    char16_t ch = 0;
    char16_t accents[TextToken::kMaxAccents];
    std::uint16_t accentCount = 0;
    std::int32_t charClass = 0;
    for (;;) {
        // An accent met here is resolved by the deeper call, so it arrives as a finished
        // character, or as a command that makes this attempt fail too.
        Scan(accentDepth + 1);
        const int kind = t.kind;
        if (kind == kTokNone) continue;
        if (kind == kTokEnd) {
            // A paragraph end inside the text is structure, not the end.
            if (pos_ < length_) failed = true;
            else atEnd = true;
            break;
        }
        if (kind == kTokGroupOpen) {
            ++groupDepth;
            continue;
        }
        if (kind == kTokGroupClose) {
            // Fails on a brace that closes a group opened before the accent, and on a group
            // without a character.
            if (--groupDepth < 0 || chars == 0) {
                failed = true;
                break;
            }
            if (groupDepth == 0) break;
            continue;
        }
        if (kind == kTokChar) {
            // An accent over "{ab}" fails at the b, so it goes over the group as a structure.
            if (++chars > 1) {
                failed = true;
                break;
            }
            ch = t.ch;
            // The inner accents are copied out now, because the scan for the closing braces clears
            // the token.
            accentCount = t.accentCount;
            std::memcpy(accents, t.accents, sizeof(char16_t) * accentCount);
            charClass = t.charClass;
            if (groupDepth == 0) break;
            continue;
        }
        // Spaces, commands, mathematics shifts and the like cannot carry the accent as one
        // character.
        failed = true;
        break;
    }
    wordMode_ = savedWordMode;

    // No base followed before the text ran out: the accent is dropped, and the next scan gives the
    // end token.
    if (atEnd) {
        SetCommand(0);
        t.kind = kTokNone;
        return;
    }
    if (failed) {
        // Dollar signs read during the attempt may have switched the mathematics mode, so it goes
        // back together with the position.
        pos_ = savedPos;
        mathMode_ = savedMath;
        displayZone_ = savedDisplay;
        SetCommand(kCodeAccentOverStructure);
        t.ch = accent;
        return;
    }
    SetCommand(0);
    t.kind = kTokChar;
    t.ch = ch;
    t.charClass = charClass;
    t.accentCount = accentCount;
    std::memcpy(t.accents, accents, sizeof(char16_t) * accentCount);
    // A base that already carries listed accents is not composed further. The new accent goes
    // behind the inner ones, which keeps them in order from the inside out.
    if (t.accentCount > 0) {
        // A full accent list takes no more.
        if (t.accentCount < TextToken::kMaxAccents) t.accents[t.accentCount++] = accent;
        return;
    }
    // An e with the acute accent can become the one character U+00E9; a result of 0 leaves the
    // base as it is and lists the accent instead. The class stays that of the base.
    const char16_t composed = ComposeAccented(ch, accent);
    if (composed) {
        t.ch = composed;
    } else {
        t.accents[t.accentCount++] = accent;
    }
}
