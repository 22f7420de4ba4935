// LinkNode: the base of hyperlinks, a container whose children are the
// link's visible text. A link has a tag of its own (the text style it is
// drawn with), an optional attached font and box (the link is then shown as
// a box drawn with that font instead of its text and is edited as one
// indivisible item) and a description of its target for the user.
// TexLinkNode (kind 33) and ZksLinkNode (kind 35) derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "ListNode.h"
#include "TagRef.h"
#include "TexDimension.h"

class FontHandleSet;

class LinkNode : public ListNode {
public:
    ~LinkNode() override;

    // True in attached-font mode.
    bool Attached() const { return font_ != nullptr; }
    std::uint32_t LinkWord() const { return linkWord_; }
    const TextString* Description() const { return description_.get(); }

    // The number of the attached font's handles of the named type (0
    // without a font; the graphics layer tells the types apart).
    virtual std::int32_t AttachedNamedCount() const;
    // Sets the link from a request of its properties dialog; true.
    virtual bool SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state) = 0;
    // Rebuilds the description (string 4099 and the target text).
    virtual void UpdateDescription() = 0;

    // ---- Element operations ----
    bool IsEmpty() const override;
    int PeekChildCount() const override;
    int ChildCount() const override;
    Element* PeekChild(int index) const override;
    Element* ChildAt(int index) override;
    std::int32_t RangeDepth(AttrChain* from, AttrChain* to) override;
    bool IsSingleItemRange(AttrChain* from, AttrChain* to) override;
    bool CanHoldPosition(AttrChain* position) override;
    bool IsListKind() const override;
    bool IsPlainListKind() const override;
    bool IsOpaque() const override;
    bool InsertsWhole() const override { return true; }
    std::int32_t GetMode() override { return 1; }
    bool IsValidIndex(int index) const override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
    bool ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    TagRef* GetTag() const override { return tag_.get(); }
    void SetTag(const TagRef* tag) override;
    std::int32_t SubKind() const override;
    FontHandleSet* AttachedFont() const override { return font_.get(); }
    DimenTriple* AttachedBox() const override { return box_.get(); }
    std::int32_t AttachedWidth(DeviceKey key) override;
    void SetAttachedFont(std::unique_ptr<FontHandleSet> font) override;
    void SetAttachedBox(std::unique_ptr<DimenTriple> box) override;
    std::int32_t AttachedMargin(TextDrawState* state) override;
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;
    std::uint16_t AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end) override;
    bool MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c) override;
    AttrChain* CreatePosition(std::int32_t where, std::int32_t a, std::int32_t b) override;
    bool ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode, DocumentContext* context,
                      TextDrawState* drawState, ClipRecord* clipRecord) override;
    std::unique_ptr<Element> SplitOff(AttrChain* position, DocumentContext* context, std::int32_t mode) override;
    bool ReplaceRange(AttrChain* from, AttrChain* to, Element* list, DocumentContext* context) override;
    bool PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position) override;
    // A point over the link (words 1 and 2 of a request with integer 3)
    // answers the link's mode (11 in integer 6) and its description
    // (string 9).
    std::uint32_t RequestAtPositionEx(PositionRequestBlock& block) override;
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    void AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to) override;
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    bool SetContentFrom(Element* list, DocumentContext* context) override;
    void ApplyExtent(DeviceKey key, const Extent& extent) override;
    // In attached-font mode the box of the link's extent; otherwise the
    // container's.
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    // A link is one item to the line breaker: no break inside it.
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    // A marking under way takes the link whole.
    void MarkRange(MarkRangeBlock& block) override;
    // Two pieces of one link (split by a range operation) join again.
    std::uint16_t MergeWith(Element* other, DocumentContext* context, std::int32_t flag, AttrChain** outPosition) override;
    // The same target and appearance as the other link of this class.
    virtual bool SameTarget(const LinkNode& other) const = 0;

protected:
    LinkNode(std::int32_t kind, std::uint16_t argument);
    // The container's copy, then the link's own members.
    LinkNode(const LinkNode& source, DocumentContext* context);

    // The children as a plain LIST copy with every record invalidated (the
    // content of a properties request).
    std::unique_ptr<Element> ContentCopy(DocumentContext* context) const;
    // Reads text into the children (or the attached font) through a stream
    // over it with the reader's tag properties; 47 for a malformed text.
    std::uint16_t ReadLinkText(const TextString& text, DocumentContext* context, TextRun* like);

    std::uint32_t linkWord_ = 0;
    std::unique_ptr<TagRef> tag_;
    std::unique_ptr<FontHandleSet> font_;
    std::unique_ptr<DimenTriple> box_;
    std::unique_ptr<TextString> description_;
    // Set while the link's own range operation splits it: the pieces are
    // plain lists then, not copies of the link.
    bool splittingSelf_ = false;
};

// The marking walk over a link or a target: once marking is active and its
// end is not yet found, the node is marked whole (the end found going
// forward, the start going back) and both end positions are dropped; true
// then.
bool MarkWholeWhenActive(MarkRangeBlock& block);

// Moves the children of other to the end of list, the words at the seam
// joined; the seam's index (for positions).
int AppendChildrenOf(ListNode& list, Element& other, DocumentContext* context);
