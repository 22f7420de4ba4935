// TargetNode (kind 34 TARGET): the destination of hyperlinks, the commands
// \HYPERTARGET{name}{text} and \HYPERDEF{category}{name}{text}. A container
// whose children are the target's text; a target without text is shown as
// its description and edited as one item. Its key (category.name, or the
// name) is registered with the document, and a name already in use is
// replaced by a free variant.
#pragma once

#include <cstdint>
#include <memory>

#include "ListNode.h"
#include "TagRef.h"

namespace targetcode {
inline constexpr std::int32_t kHyperTarget = 63268;
inline constexpr std::int32_t kHyperDef = 63269;
inline constexpr std::int32_t kUnset = 0xF8FF;
}  // namespace targetcode

class TargetNode : public ListNode {
public:
    explicit TargetNode(std::uint16_t argument);
    TargetNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request);
    ~TargetNode() override;

    std::int32_t Command() const { return command_; }
    const TextString& Category() const { return category_; }
    const TextString& Name() const { return name_; }
    const TextString& Description() const { return description_; }
    TextString KeyText() const;
    // The key, so that going to a named target finds it.
    bool GetKeyText(TextString& out) const override
    {
        out = KeyText();
        return true;
    }
    void UpdateDescription();
    // mode 1 a new target, 3 an insert request applied to this one, 0 else.
    bool SetFromRequest(EngineRequest& request, DocumentContext* context, int mode);

    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    Element* PeekChild(int index) const override;
    Element* ChildAt(int index) override;
    int PeekChildCount() const override;
    bool IsListKind() const override;
    bool IsPlainListKind() const override;
    bool IsOpaque() const override;
    bool InsertsWhole() const override { return true; }
    std::int32_t GetMode() override { return 1; }
    bool IsSingleItemRange(AttrChain* from, AttrChain* to) override;
    bool CanHoldPosition(AttrChain* position) override;
    AttrChain* CreatePosition(std::int32_t where, std::int32_t a, std::int32_t b) override;
    bool MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c) override;
    TagRef* GetTag() const override { return tag_.get(); }
    void SetTag(const TagRef* tag) override;
    std::int32_t SubKind() const override { return tag_ ? tag_->tagId : 0; }
    std::unique_ptr<Element> SplitOff(AttrChain* position, DocumentContext* context, std::int32_t mode) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    std::unique_ptr<EngineRequest> MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                               std::int32_t c) override;
    // The target's text from a request: a copy of the list given.
    bool SetContentFrom(Element* list, DocumentContext* context) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    bool PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    bool ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode, DocumentContext* context,
                      TextDrawState* drawState, ClipRecord* clipRecord) override;
    // An empty target is boxed by its extent, a target with text as a
    // container; neither breaks a line inside, and a marking under way
    // takes the target whole.
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    void MarkRange(MarkRangeBlock& block) override;
    std::uint16_t MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;

private:
    TargetNode(const TargetNode& source, DocumentContext* context);
    bool Empty() const { return ListNode::IsEmpty(); }

    std::unique_ptr<TagRef> tag_;
    TextString description_;
    TextString category_;
    TextString name_;
    std::int32_t command_ = targetcode::kUnset;
    bool splittingSelf_ = false;
};
