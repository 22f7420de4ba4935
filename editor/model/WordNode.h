// WordNode (kind 1, "WORD"): a run of characters of running text or of
// mathematics, the leaf on which typing, deleting, measuring, drawing,
// hit-testing and searching of text finally act. Its items are its
// characters (caret stops of its WordText): a position inside a word stands
// between two characters, so the valid inner indexes are 1 to length - 1;
// the places before the first and after the last character belong to the
// parent list.
//
// Bit 1 (0x0002) of the style code asks for the raise of the drawing
// state's current tag; the word writes itself in mathematics when that bit
// is set.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Element.h"

class KeptSourceForm;
class WordText;

// The keyed record of a word: the base record and the script shift used for
// the stored extent. A clone copies only the base part.
class WordRecord : public KeyedRecord {
public:
    explicit WordRecord(DeviceKey key = 0) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t Value1() const override { return shift; }
    void SetValue1(std::int32_t value) override { shift = value; }

    std::int32_t shift = 0;
};

class WordNode : public Element {
public:
    // No characters yet (the array is made by ReadContent).
    explicit WordNode(std::uint16_t argument);
    // The characters from..to (stops, 0-based, inclusive) of source; an
    // empty range gives an empty array.
    WordNode(const WordText& source, int from, int to, std::uint16_t argument);
    // Takes the array (null gives an empty one).
    WordNode(std::unique_ptr<WordText> chars, std::uint16_t argument);
    // Same argument, a copy of the array, no records.
    WordNode(const WordNode& other);
    ~WordNode() override;

    // The array; null only in a word under construction.
    const WordText* Chars() const { return chars_.get(); }
    WordText* Chars() { return chars_.get(); }
    // The number of characters (caret stops).
    int Length() const;
    // The text the word was read from (source), written back in its place
    // while the word keeps the characters it holds now; nothing is kept for
    // a word in mathematics or a text the writer gives the same form.
    void KeepSourceForm(std::string_view source);

    // Splits the word at index into the characters before it (a word, when
    // index > 0), the new characters (a word inside a new TEXT group when
    // style is not 0, else a MATH group) and the characters after it; the
    // three parts form a new LIST (27), returned with a position at the
    // group's index in position. This word's array is emptied. Null (and
    // nothing changed) when a needed class is not available.
    std::unique_ptr<Element> IsolateCharacter(int index, const char16_t* characters, int count, std::uint16_t style,
                                              DocumentContext* context, AttrChain** position);

    // ---- Element operations ----
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;
    bool AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain* start, AttrChain* end) override;
    bool IsSingleItemRange(AttrChain* start, AttrChain* end) override;
    bool CanHoldPosition(AttrChain* position) override;
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t GetMode() override;
    int PeekChildCount() const override;
    int ChildCount() const override;
    std::int32_t OffsetInRange(AttrChain* a, std::int32_t& x, std::int32_t mode, TextDrawState* state, std::uint16_t style,
                               std::int32_t flag) override;
    std::int32_t ClassCode(std::int32_t a) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    bool MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void ReleasePositions(AttrChain** first, AttrChain** second) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t noInner) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    bool ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    bool ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    // Request 90 describing the character at index stop (clamped to the word).
    std::unique_ptr<EngineRequest> MakeCharacterRequest(int stop) const;
    std::uint16_t MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    std::unique_ptr<Element> SplitOff(AttrChain* position, DocumentContext* context, std::int32_t a) override;
    bool IsValidIndex(int index) const override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    // The script shift that a style code asks for in a drawing state.
    std::int32_t ScriptShift(std::uint16_t style, TextDrawState* state) const;
    // The word is set in mathematics (its letters slanted).
    bool InMath() const { return (Argument() & 2) != 0; }
    // The width of the first count characters in the state's font.
    std::int32_t WidthOfStops(TextDrawState* state, int count) const;
    // In a formula: the italic correction of the last letter, when slanted.
    std::int32_t ItalicCorrection(TextDrawState* state) const;
    // Marks the word changed for every drawing context.
    void Invalidate();
    // Cuts the runs of one class out of the word into groups (Convert*).
    bool WrapRuns(bool toMath, DocumentContext* context, std::unique_ptr<Element>& replacement);

    std::unique_ptr<WordText> chars_;
    std::unique_ptr<KeptSourceForm> kept_;
};
