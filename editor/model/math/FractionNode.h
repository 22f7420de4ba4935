// FractionNode (kind 13 FRACTION): a numerator (NUM list, kind 37) over a
// denominator (DENOM list, kind 38) about the math axis, with or without a
// bar (of the font's or a stated thickness) and an optional pair of
// delimiters; automatic, display or text size. FractionSettings and
// PlaceFraction (FractionLayout.h) hold the settings and the placement.
#pragma once

#include <cstdint>
#include <memory>

#include "math/FractionLayout.h"
#include "math/PartsNode.h"

class FractionNode : public PartsNode {
public:
    // Made from a request (line kind, size mode, delimiters): both parts
    // empty.
    FractionNode(DocumentContext* context, std::int32_t lineKind, std::int32_t sizeMode, std::uint16_t left, std::uint16_t right,
                 std::uint16_t argument);
    // Made by the text reader from the command code: the parts are read by
    // ReadContent.
    FractionNode(std::int32_t commandCode, std::uint16_t argument);
    FractionNode(const FractionNode& other, DocumentContext* context);

    const FractionSettings& Settings() const { return settings_; }
    ListNode* Numerator() const { return Part(1); }
    ListNode* Denominator() const { return Part(2); }
    // The command code of the text form (the form shifted by the size).
    std::uint16_t CommandCode() const;

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    std::int32_t ItemValue(int) const override { return settings_.code; }
    std::uint16_t ChildStyle(std::uint16_t style) const override { return settings_.PartStyle(style); }
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    void Layout(KeyedRecord& record, TextDrawState* state, std::uint16_t style, std::int32_t before, std::int32_t after,
                void* extra) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
    int HitPart(const KeyedRecord& record, TextDrawState* state, const HitPoint& point) override;
    // The numerator for a point at or above its bottom, the denominator
    // for one at or below its top; none in the gap between them or for an
    // empty part.
    int NearPart(const KeyedRecord& record, DeviceKey key, const HitPoint& point) override;
    ListNode* PartPlace(const KeyedRecord& record, int index, DrawPoint& at) const override;

private:
    FractionSettings settings_;
};
