// TextRun: the scanner through which node readers take the marked-up text of
// the native format token by token. It turns TeX ligatures, control symbols,
// accents and the "\U{hex}" escapes into Unicode characters itself, so that
// readers deal with characters and structure only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class TagProperties;

// Token kinds handed out by TextRun::Next.
enum TextTokenKind : std::int32_t {
    kTokNone = 0,
    kTokGroupOpen = 1,
    kTokGroupClose = 2,
    kTokMathShift = 3,
    kTokDisplayShift = 4,
    kTokAmpersand = 5,
    kTokSuperscript = 8,
    kTokSubscript = 9,
    kTokSpace = 11,
    kTokComment = 12,
    kTokChar = 13,
    kTokRun = 14,
    kTokAccent = 15,
    kTokLineBreak = 17,
    kTokControlWord = 18,
    kTokCommand = 19,
    kTokEnd = 20,
};

struct TextToken {
    static constexpr int kMaxAccents = 40;
    static constexpr int kMaxText = 254;

    std::int32_t kind = 0;
    std::uint8_t consumed = 1;  // the caller took the token
    std::uint8_t noLigatures = 0;  // no dashes; every white-space byte is its own space
    std::uint8_t lineEndsBreak = 0;  // "\r\n" is a paragraph end (kind 20)

    // Character (kind 13) and accent (kind 15).
    char16_t ch = 0;
    char16_t accents[kMaxAccents] = {};
    std::uint16_t accentCount = 0;
    std::int32_t charClass = 0;
    // Space (kind 11) and line break (kind 17).
    std::int32_t spaceKind = 0;
    // Comment, run and control word (kinds 12, 14, 18): up to 254 bytes,
    // zero-terminated.
    std::uint16_t textLength = 0;
    char text[kMaxText + 1] = {};
    // Command (kind 19).
    std::uint16_t command = 0;

    std::string_view Text() const { return std::string_view(text, textLength); }
};

class TextRun {
public:
    // The text is read, not owned, and must outlive the scanner.
    TextRun(const char* text, int length, TagProperties* tags);
    TextRun(const TextRun& other);
    TextRun& operator=(const TextRun& other);
    ~TextRun();

    // The kind of the next token; the token itself stays in Token(). A token
    // that the caller did not take (consumed clear) is returned again, except
    // the end (kind 20), after which the scan always goes on.
    int Next();

    TextToken& Token() { return *token_; }
    const TextToken& Token() const { return *token_; }

    const char* Text() const { return text_; }
    int Position() const { return pos_; }
    // Where the current token's text starts (with the tokens of kind 0
    // passed over before it): the token spans TokenStart() to Position().
    int TokenStart() const { return tokenStart_; }
    void SetPosition(int pos) { pos_ = pos < 0 ? 0 : (pos > length_ ? length_ : pos); }
    int Length() const { return length_; }
    bool WordMode() const { return wordMode_ != 0; }
    void SetWordMode(bool on) { wordMode_ = on ? 1 : 0; }
    int MathMode() const { return mathMode_; }
    void SetMathMode(int mode) { mathMode_ = mode; }
    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    TagProperties* Tags() const { return tags_; }
    int Nesting() const { return nesting_; }
    void SetNesting(int nesting) { nesting_ = static_cast<std::int16_t>(nesting); }
    int Aux() const { return aux_; }
    void SetAux(int aux) { aux_ = aux; }

private:
    void Scan(int accentDepth);
    void ScanPunctuation(unsigned char c);
    void ScanBlank();
    void ScanControl();
    void ScanControlWord();
    void ResolveAccent(int accentDepth);
    void SetChar(char16_t ch, std::int32_t charClass);
    void SetCharOrSpace(unsigned code);
    void SetSpace(std::int32_t spaceKind);
    void SetText(std::int32_t kind, const char* bytes, int count, int limit);
    void SetCommand(std::uint16_t code);
    void SkipBlanks();
    unsigned ReadHexArgument(bool& found);
    unsigned ReadNumber(int base);
    // A decimal number, in braces or bare (the writer puts "\symbol{94}").
    unsigned ReadDecimalArgument();
    // "{c}" or "{\name}" after a read-next word: the one character it
    // stands for, as plain text; false (nothing read) for anything else.
    bool ReadSymbolArgument();
    unsigned char At(int i) const { return static_cast<unsigned char>(text_[i]); }

    const char* text_;
    std::int32_t pos_;
    std::int32_t tokenStart_ = 0;
    std::int32_t length_;
    std::uint8_t wordMode_;
    std::int32_t mathMode_;
    // A zone opened by "$$" is closed by "$$" also when a reader has set the
    // mode to inline mathematics for the tokens inside it.
    std::uint8_t displayZone_ = 0;
    std::int32_t mode_;
    std::unique_ptr<TextToken> token_;
    TagProperties* tags_;
    std::int16_t nesting_;
    std::int32_t aux_;
};

// The space kind of a Unicode space character, or -1 for another character.
int SpaceKindOf(char16_t ch);
// The character that a quote code of a number stands for.
unsigned QuoteCharFor(unsigned code);
