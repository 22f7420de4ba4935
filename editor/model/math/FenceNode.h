// FenceNode (kind 15 FENCE): a body (a FENCED list, kind 47) between a left
// and a right delimiter that grow with it, TeX's \left ... \right pair.
// Native text: the opening command, the left delimiter, the body, the
// closing command and the right delimiter.
#pragma once

#include <cstdint>
#include <memory>

#include "math/PartsNode.h"

class FenceRecord : public KeyedRecord {
public:
    explicit FenceRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t half = 0;  // the larger measured half-size, as last laid out
    std::int32_t leftWidth = 0;  // space before and left delimiter
    std::int32_t leftHalf = 0;
    std::int32_t rightHalf = 0;
    std::int32_t rightWidth = 0;  // rule gap, right delimiter and space after
    std::int32_t centre = 0;  // the delimiters' centre height (the axis)
};

class FenceNode : public PartsNode {
public:
    static constexpr char16_t kOpenCode = 63184;
    static constexpr char16_t kCloseCode = 63183;

    // Made from a request: an empty body.
    FenceNode(DocumentContext* context, char16_t left, char16_t right, std::uint16_t argument);
    // Made by the text reader after the opening command and the left
    // delimiter: no body until ReadContent.
    FenceNode(char16_t left, std::uint16_t argument);
    FenceNode(const FenceNode& other, DocumentContext* context);

    ListNode* Body() const { return Part(1); }
    // The right code for side 2, else the left code.
    char16_t DelimiterCode(int side) const { return side == 2 ? right_ : left_; }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    Element* BodyList() const override { return Body(); }
    std::int32_t AtomClass() const override { return 10; }
    std::int32_t ItemValue(int) const override { return left_; }
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    void Layout(KeyedRecord& record, TextDrawState* state, std::uint16_t style, std::int32_t before, std::int32_t after,
                void* extra) override;

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;
    int HitPart(const KeyedRecord& record, TextDrawState* state, const HitPoint& point) override;
    // The body from the end of the left delimiter on.
    int NearPart(const KeyedRecord& record, DeviceKey key, const HitPoint& point) override;
    ListNode* PartPlace(const KeyedRecord& record, int index, DrawPoint& at) const override;

private:
    char16_t left_;
    char16_t right_ = 0;
    bool delimitersChanged_ = true;
};
