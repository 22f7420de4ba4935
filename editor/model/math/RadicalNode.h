// RadicalNode (kind 14 RADICAL): a square root, or an n-th root with a root
// index (ROOTID list, kind 43) in the crook of the sign; the radicand is a
// RADICAND list (kind 42). Part 1 is the radicand, part 2 the index.
// Native text: the square-root command and "{radicand}", or the root
// command, "{index}", the of-command and "{radicand}".
#pragma once

#include <cstdint>
#include <memory>

#include "math/PartsNode.h"

class RadicalRecord : public KeyedRecord {
public:
    explicit RadicalRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t signHeight = 0;  // above the baseline
    std::int32_t signWidth = 0;
    std::int32_t indexX = 0;
    std::int32_t indexRaise = 0;
    std::int32_t radicandX = 0;
    std::int32_t radicandRaise = 0;
};

class RadicalNode : public PartsNode {
public:
    static constexpr char16_t kRootCode = 63118;
    static constexpr char16_t kOfCode = 63119;
    static constexpr char16_t kSqrtCode = 63121;

    RadicalNode(DocumentContext* context, bool hasIndex, std::uint16_t argument);
    // Made by the text reader from the command code.
    RadicalNode(std::int32_t commandCode, std::uint16_t argument);
    RadicalNode(const RadicalNode& other, DocumentContext* context);

    ListNode* Radicand() const { return Part(1); }
    ListNode* Index() const { return Part(2); }
    bool IndexRemoved() const { return indexRemoved_; }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    Element* BodyList() const override { return Radicand(); }
    Element* IndexList() const override { return Index(); }
    std::int32_t AtomClass() const override { return 7; }
    std::int32_t ItemValue(int) const override { return Index() ? kRootCode : kSqrtCode; }
    std::uint16_t ChildStyle(std::uint16_t style) const override;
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
    // The radicand from its left edge on, up to its top; else the index
    // for a point inside its box.
    int NearPart(const KeyedRecord& record, DeviceKey key, const HitPoint& point) override;
    ListNode* PartPlace(const KeyedRecord& record, int index, DrawPoint& at) const override;
    // The index comes first in reading order.
    int FirstPart() const override { return Index() ? 2 : 1; }

private:
    bool indexFollows_ = false;
    bool indexRemoved_ = false;
};
