// WordText: the growable buffer of 16-bit characters in which word-like
// nodes keep their text. Besides the units it counts caret stops (a base
// character with the combining marks that follow it is one stop) and keeps a
// summary of the character ranges present, from which the drawing code
// chooses fonts. Positions use stop indexes; unit indexes address the array.
#pragma once

#include <cstdint>

class ByteBuffer;
class TextRun;
class TextString;

// A run of units handed to AppendUnits.
struct WordUnitsRun {
    const char16_t* units;
    std::uint16_t count;
};

// Bits of the character-range summary.
enum WordTextClass : std::uint32_t {
    kWordClassMark = 0x1,
    kWordClassGreek = 0x2,
    kWordClassCyrillic = 0x4,
    kWordClassPunctuation = 0x8,  // U+2000-U+206F, U+2100-U+214F
    kWordClassNumberForms = 0x10,
    kWordClassArrows = 0x20,
    kWordClassOperators = 0x40,
    kWordClassEnclosed = 0x80,
    kWordClassShapes = 0x100,
    kWordClassSymbols = 0x200,  // U+2600-U+27BF
    kWordClassPrivate = 0x400,  // U+E000-U+F8FF
    kWordClassDigits = 0x800,  // U+0030-U+003D
    kWordClassLatinB = 0x1000,
    kWordClassLatin1 = 0x2000,  // only while decomposition is on
    kWordClassLatinA = 0x4000,  // only while decomposition is on
    kWordClassEastAsian = 0x8000,
    kWordClassOwnSymbols = 0x10000,  // U+E300-U+E32A
};

class WordText {
public:
    static constexpr int kGranularity = 8;
    static constexpr int kMaxCapacity = 30576;

    WordText();
    // Reads characters and runs from the scanner for as long as its word
    // mode is set (one token when it is clear); other tokens stay in it.
    WordText(TextRun& scanner, bool appendAll);
    // One unit per byte.
    explicit WordText(const TextString& text);
    // The units of stops firstStop..lastStop of source.
    WordText(const WordText& source, int firstStop, int lastStop);
    WordText(const WordText& other);
    WordText& operator=(const WordText&) = delete;
    ~WordText();

    bool Reserve(int n, bool keep);

    int UnitOfStop(int stop) const;
    // Units of stops firstStop..lastStop; lastUnit is the last unit of
    // lastStop, its combining marks included.
    void StopSpan(int firstStop, int lastStop, int& firstUnit, int& lastUnit) const;
    const char16_t* StopUnits(int stop, int& n) const;
    char16_t CharAt(int stop) const;

    bool InsertChar(int stop, char16_t ch, bool symbolMode, bool skipCheck = false);
    bool DeleteStops(int firstStop, int n);
    bool ReplaceStop(int stop, char16_t ch, bool symbolMode);
    bool AppendUnits(const WordUnitsRun& run);
    bool AddAccents(int stop, const char16_t* units, int count, bool symbolMode);

    static bool IsAllowed(bool symbolMode, char16_t ch);
    // Every unit of the stop is allowed.
    bool AllAllowed(bool symbolMode, int stop) const;
    // Every stop of first..last is allowed; otherwise false, and first and
    // last name the first stop refused.
    bool AllowedSpan(bool symbolMode, int& first, int& last) const;

    // 2 symbol, 1 letter with a diacritic, 0 other.
    static int CharacterKind(char16_t ch);
    int TextKind() const;

    // The stops as marked-up TeX; bytes written.
    int WriteTeXRange(ByteBuffer& buffer, int option, int firstStop, int count, bool math = false) const;
    int WriteTeX(ByteBuffer& buffer, int font, int option) const;
    // Every unit high byte first, when NeedsWideForm; false (nothing written)
    // otherwise.
    bool WriteUnicode(ByteBuffer& buffer) const;
    bool NeedsWideForm() const;

    // Searches the stops of target for this text. Modes: 0 whole text (same
    // stops or units), 1 at the start, 2 at the end, others from start up
    // to limit. Flags: bit 0 exact case, bit 1 forces mode 0, bit 2 tries
    // the starts backwards. On a match first and last are its stops.
    bool FindPattern(const WordText& target, int start, int limit, int mode, int flags, int& first, int& last) const;

    // Bit 0: decompose; bit 1: compose. The result of the decomposition.
    bool Normalize(int mode);
    void Classify();
    void ClassifyChar(char16_t ch);

    int Stops() const { return stops_; }
    int Units() const { return units_; }
    int Capacity() const { return capacity_; }
    std::uint32_t Classes() const { return classes_; }
    const char16_t* Chars() const { return chars_; }

private:
    bool Decompose();
    void Compose();
    bool AppendChar(char16_t ch);
    int WriteStops(ByteBuffer& buffer, int option, int firstStop, int count, bool math) const;

    char16_t* chars_;
    std::uint16_t stops_;
    std::uint16_t units_;
    std::uint16_t capacity_;
    std::uint32_t classes_;
};

// Symbols that only mathematics accepts, and characters that only text does.
bool IsExtendedSymbol(char16_t ch);
bool IsTextOnlyChar(char16_t ch);

bool IsKind5to9(int kind);
bool IsKind3or4(int kind);
bool IsKind4(int kind);
bool IsKind1or2(int kind);
