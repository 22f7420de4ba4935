// Brace property lists: the one text format of frame settings,
// {language "Lumenwrite";type "GRAPHIC";display "USEDEF";...}, kept inside
// the \special argument of a frame. The reader interprets no key: it turns
// each recognised key and value into a PropListValue and hands it to the
// consumer its owner gives (the graphic frame, the plot frame, the
// graphics table's scan of frame text). Whatever cannot be read is skipped
// without a report; no scan reads past the end of the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "TextString.h"

class ByteBuffer;

// Token kinds; the numbers are those stored in the keyword table.
enum PropToken : int {
    T_UNKNOWN = 0,
    T_STRING = 1,
    T_LITERAL = 2,
    T_DIMENSION = 3,
    T_NUMBER = 4,
    T_BOOLEAN = 5,
    T_EOP = 6,
    T_SEMICOLON = 7,
    T_RBRACE = 8,
    T_LBRACE = 9,
    T_NAME = 10,
    T_ASSIGN = 11,
};

struct PropKeyword {
    const char* name;
    std::int32_t id;
    std::int32_t kind;  // the token kind the value must have; 0: no value
};

// The 140 keys in table order, then an entry whose name is null.
extern const PropKeyword PropKeywords[];
constexpr int kPropKeywordCount = 140;

// Key ids the frames switch on.
namespace propkey {
inline constexpr std::int32_t kWidth = 1, kHeight = 2, kDepth = 3, kType = 4, kLanguage = 7;
inline constexpr std::int32_t kDisplay = 97, kFitToFrame = 98, kMaintainAspectRatio = 99;
inline constexpr std::int32_t kPlotSnapshots = 100, kPlotSnapshots2 = 101;
inline constexpr std::int32_t kValidFile = 103, kValidFile2 = 104;
inline constexpr std::int32_t kCropLeft = 105, kCropTop = 106, kCropRight = 107, kCropBottom = 108;
inline constexpr std::int32_t kFileName = 113, kTempFileName = 114, kFileProperties = 115, kTempFileProperties = 116;
inline constexpr std::int32_t kOriginalWidth = 117, kOriginalHeight = 118;
inline constexpr std::int32_t kFileAlias = 119, kFileAlias2 = 120, kTempAlias = 121, kTempAlias2 = 122;
}  // namespace propkey

// One property as the reader hands it out.
class PropListValue {
public:
    PropListValue() = default;
    PropListValue(std::int32_t id, std::uint16_t type, std::uint16_t length, std::uint32_t tag, std::uint32_t context, bool ownsText);
    PropListValue(const PropListValue& other);
    PropListValue(const PropListValue& other, bool ownsText);
    PropListValue& operator=(const PropListValue& other);
    ~PropListValue() { Release(); }

    // Stores a value by type: kinds 1 and 2 a text (copied when the record
    // owns its text, else pointed at), kind 3 a TextString (copied), kind 4
    // the integer, kind 5 the truth of a non-zero source.
    void SetText(const char* text);
    void SetDimension(const TextString* dimension);
    void SetNumber(std::int32_t number) { number_ = number; }
    void SetBoolean(bool value) { number_ = value ? 1 : 0; }
    void Release();

    const char* Text() const { return type == T_STRING || type == T_LITERAL ? text_ : nullptr; }
    const TextString* Dimension() const { return dimension_.get(); }
    std::int32_t Number() const { return number_; }
    bool Boolean() const { return number_ != 0; }

    std::int32_t id = 0;
    std::uint16_t type = 0;
    std::uint16_t length = 0;
    std::uint32_t tag = 0;
    std::uint32_t context = 0;
    bool ownsText = false;

private:
    void CopyValue(const PropListValue& source);
    const char* text_ = nullptr;
    std::string owned_;
    std::unique_ptr<TextString> dimension_;
    std::int32_t number_ = 0;
};

// The consumer of a parse; its answer is ignored.
using PropListConsumer = bool (*)(void* consumerContext, const PropListValue& value);

class PropListParser {
public:
    PropListParser(const char* text, int length, std::uint32_t tag, std::uint32_t context, void* consumerContext, PropListConsumer consumer,
                   unsigned codePage);
    PropListParser(const PropListParser&) = delete;
    PropListParser& operator=(const PropListParser&) = delete;

    // Reads the list to its end (or to the brace that closes it); 0.
    int Parse();
    // Searches forward for the first key with the id; converts its value.
    bool FindKey(std::int32_t id, PropListValue& out, bool ownsText);
    void Reset();
    // Offset of the most recently scanned token from the start.
    int TokenOffset() const { return tokenStart_; }
    int ItemOffset() const { return itemOffset_; }

    // The table position of a name ignoring case; 0 when none.
    static int LookupKeyword(const char* name);
    static int LookupKeyword(const char* name, std::size_t length);

private:
    // Peek and Take run several times for every token: kept inline.
    int Peek()
    {
        if (!peeked_) {
            tokenKind_ = Scan();
            peeked_ = true;
        }
        return tokenKind_;
    }
    int Take()
    {
        const int kind = Peek();
        peeked_ = false;
        return kind;
    }
    int Scan();
    void SkipBlanks();
    void ReadQuoted(char quote);
    void ReadTexux();
    void Add(char c) { token_.push_back(c); }
    // Plain ASCII, nearly every byte scanned, never asks the code page.
    bool IsLead(unsigned char c) const { return c >= 0x80 && IsLeadOfCodePage(c); }
    bool IsLeadOfCodePage(unsigned char c) const;
    void ParseList();
    void ParseItem();
    void ParseProperty();
    void Convert(const PropKeyword& key, PropListValue& out) const;

    std::uint32_t context_;
    std::uint32_t tag_;
    std::string text_;  // the input and a terminating zero
    int position_ = 0;
    int tokenStart_ = 0;
    bool peeked_ = false;
    std::string token_;
    int tokenKind_ = T_EOP;
    int itemOffset_ = 0;
    void* consumerContext_;
    PropListConsumer consumer_;
    unsigned codePage_;
    int depth_ = 0;  // nesting of lists parsed in place
};

// Appends "key value;" for the value; nothing when no key has its id.
void WritePropListEntry(ByteBuffer& out, const PropListValue& value);
