// SpecCharNode: one character that is not kept inside a text word:
// punctuation with its typographic variants, symbols, mathematical
// operators, brackets, East Asian characters, and accented characters made
// of a base character and combining marks. The node switches some
// characters between their text and mathematics forms as it is laid out in
// text or mathematics, and merges typed punctuation into ligature-like
// characters (two hyphens into a dash, two quotes into a double quote).
//
// The argument decides text or mathematics: bit 1 of its low byte set
// means mathematics; its high byte is the mathematical style.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Element.h"
#include "KeptSourceForm.h"

class SpecCharNode : public Element {
public:
    // Marks are limited to what a request carries.
    static constexpr int kMaxCodes = 64;

    // The character (codes[0]) with its combining marks (codes[1..]).
    SpecCharNode(const char16_t* codes, int count, std::int32_t charClass, std::uint16_t argument);
    SpecCharNode(char16_t code, std::int32_t charClass, std::uint16_t argument);
    SpecCharNode(const SpecCharNode& other);

    // Apostrophe and grave accent become the closing and opening quotes
    // (class 6); class 8 is kept as 0; the neighbour classes become 8.
    void SetCharacter(const char16_t* codes, int count, std::int32_t charClass);
    // A first code of 0 carries marks for the current character: added to
    // the node's marks or replacing them, as the setting says. Nothing for
    // null codes or fewer than two codes of marks.
    void SetCodes(const char16_t* codes, int count);

    // The text the character was read from (source), written back in its
    // place while the node holds the same character and marks; nothing is
    // kept in mathematics or for a text the writer gives the same form.
    void KeepSourceForm(std::string_view source);

    // The current character (the base when marks are held).
    char16_t Current() const { return codes_.empty() ? code_ : codes_[0]; }
    // The combining marks (empty for a plain character).
    const std::vector<char16_t>& Codes() const { return codes_; }
    std::int32_t CharClass() const { return charClass_; }
    bool InMath() const { return (argument_ & 2) != 0; }

    // A mathematics form taken back to its text form.
    static char16_t DisplayCode(char16_t code);
    // The mathematics form of a text character (itself when it has none).
    static char16_t MathForm(char16_t code);
    // 0 either, 1 text only, 2 mathematics only.
    static std::int32_t ModeOf(char16_t code);
    static bool IsEastAsian(char16_t code);

    // ---- Element operations ----
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t ItemValue(int index) const override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    std::int32_t GetMode() override;
    bool ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    bool ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    bool IsWordKind(std::int32_t a = 0, std::int32_t b = 0) const override;
    bool IsWordKindAt(const MarkWalkRecord& record) const override;
    bool EdgeFlag(AttrChain* position, std::int32_t value) override;
    std::int32_t EdgeCode(AttrChain* position, std::int32_t value) override;
    bool EdgeIsMath(AttrChain* position, std::int32_t a, std::int32_t b) override;
    std::int16_t BreakPenalty() override;
    bool IsSpaceOrDisplayKind(std::int32_t a = 0) const override;
    bool AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain* start, AttrChain* end) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;

protected:
    // The record keeps the character's shift (the space before it in
    // mathematics) as its first value.
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    // The characters measured and drawn: the base and its marks.
    const char16_t* DrawnChars(int& count) const;
    std::int32_t VerticalShift(TextDrawState* state, std::uint16_t style) const;

    char16_t code_ = 0;
    std::vector<char16_t> codes_;  // base and marks; empty for one character
    std::int32_t charClass_ = 0;
    std::int32_t prevClass_ = 8;
    std::int32_t nextClass_ = 8;
    std::unique_ptr<KeptSourceForm> kept_;
};

// The settings read when marks are added to a character (section 934,
// key 935: 0 appends to the marks held, anything else replaces them).
inline constexpr int kMarkSettingSection = 934;
inline constexpr int kMarkSettingKey = 935;

// Registers the special-character maker with the node factory.
void RegisterSpecCharNodeMaker();
