// DecorNode (kind 20 DECOR): a decoration set over, under or around its
// content, one child list whose kind tells how: DECORED (48) for marks
// above or below mathematics, UNDERLINED (49) for an underline or an
// accent, FRAMED (51) for a frame. Native text: the decoration's control
// word and the content in braces.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "ListNode.h"

class DecorRecord : public KeyedRecord {
public:
    explicit DecorRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override;
    std::int32_t contentX = 0;  // the content's offset inside the decoration
    std::int32_t extraX = 0;  // added by hit-testing and drawing
    std::int32_t markWidth = 0;
};

class DecorNode : public Element {
public:
    static constexpr char16_t kUnderline = 0xF66D;
    static constexpr char16_t kFrame = 0xF672;
    static constexpr char16_t kFrameTight = 0xF673;
    static constexpr char16_t kAccent = 0xF6B8;

    // Made by the text reader: no child until ReadContent.
    DecorNode(char16_t code, bool above, std::uint16_t argument);
    // Made from a request: an empty child of the code's kind.
    DecorNode(DocumentContext* context, char16_t code, bool above, std::uint16_t argument);
    DecorNode(const DecorNode& other, DocumentContext* context);

    char16_t Code() const { return code_; }
    bool Above() const { return above_; }
    char16_t Accent() const { return accent_; }
    ListNode* Child() const { return child_.get(); }

    // The child kind and the mark glyph of a code (0: none).
    static std::int32_t ChildKindOf(char16_t code);
    static char16_t MarkGlyph(char16_t code);
    static bool IsFrame(char16_t code) { return code == kFrame || code == kFrameTight; }

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    Element* BodyList() const override { return child_.get(); }
    Element* PeekChild(int index) const override { return index == 1 ? child_.get() : nullptr; }
    Element* ChildAt(int index) override { return PeekChild(index); }
    int PeekChildCount() const override { return 1; }
    int ChildCount() const override { return 1; }
    bool IsEmpty() const override { return !child_ || child_->IsEmpty(); }
    std::int32_t GetMode() override;
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    bool PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace, bool destroyReplaced,
                    bool keepSource) override;
    bool InsertChild(Element* node, int index, DocumentContext* context) override;
    AttrChain* NewPosition(std::int32_t a) override;
    AttrChain* CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b) override;
    std::int32_t RangeDepth(AttrChain* start, AttrChain* end) override;
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    bool AddToRequest(EngineRequest& request, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;
    // Points right of the content's offset go into the content (on its
    // baseline, which is the decoration's); the margin before it is the
    // node's own.
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    // A range inside the content: the content's box about its own origin;
    // any other, the whole decoration.
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    // The content's offsets; an end outside the content is the content's
    // edge moved by the content's offset in the decoration.
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

    void Measure(DecorRecord& record, TextDrawState* drawState, std::uint16_t style, void* extra);
    // Lets go of the child (a dissolving delete hands it to the container).
    std::unique_ptr<ListNode> ReleaseChild() { return std::move(child_); }

protected:
    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    char16_t code_;
    bool above_;
    char16_t accent_ = 0;
    std::unique_ptr<ListNode> child_;
};
