// ParagraphPart: one loaded part of a document (a paragraph) as the editing
// layer sees it: the paragraph's DocumentContext behind the PartContext
// interface. Position and anchor handles are carets of the context (the
// context keeps them in step with edits of its tree); marks are carets too,
// numbered in one table of all parts, so that a mark handed to another
// part after a join is simply not found there.
#pragma once

#include <memory>

#include "DocumentContext.h"
#include "PartContext.h"

class ParagraphPart : public PartContext {
public:
    explicit ParagraphPart(std::unique_ptr<DocumentContext> context);
    // A part over a context that its document file keeps (and frees after
    // the part).
    explicit ParagraphPart(DocumentContext& borrowed);
    ~ParagraphPart() override;

    DocumentContext* Context() const { return context_; }
    // The part's context when it is a paragraph part; null otherwise.
    static DocumentContext* ContextOf(PartContext* part);
    // Places caret `to` where caret `from` stands; false when either is
    // unknown.
    bool PlaceAt(PositionHandle to, PositionHandle from);

    bool IsDiscarded() const override;
    bool IsBlank(bool flag, TextDrawState* drawState) override;
    PositionHandle NewPosition() override;
    PositionHandle CopyPosition(PositionHandle handle) override;
    void FreePosition(PositionHandle handle) override;
    bool StepForward(PositionHandle handle, TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag) override;
    bool StepBackward(PositionHandle handle, TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag) override;
    bool StepUp(PositionHandle handle, TextDrawState* drawState) override;
    bool StepDown(PositionHandle handle, TextDrawState* drawState) override;
    void MoveToEdge(PositionHandle handle, bool toStart) override;
    bool IsAtEdge(PositionHandle handle, bool start) override;
    bool IsBesideFormula(PositionHandle handle) override;
    int ComparePositions(PositionHandle a, PositionHandle b) override;
    bool CompareWithAnchor(PositionHandle handle, AnchorHandle anchor) override;
    bool AnchorAtOrBefore(AnchorHandle anchor, PositionHandle handle) override;
    int RangeStatus(PositionHandle handle, PositionHandle first, PositionHandle second) override;
    bool AnchorsCover(PositionHandle handle, AnchorHandle anchor, AnchorHandle other) override;
    bool PointOf(PositionHandle handle, AnchorHandle anchor, DrawPoint& point, DrawExtent& box) override;
    MarkHandle MakeMark(PositionHandle handle, int sides) override;
    MarkHandle CopyMark(PositionHandle handle, MarkHandle source) override;
    bool RestoreFromMark(MarkHandle mark, PositionHandle first, PositionHandle second, PositionHandle handle) override;
    void FreeMark(MarkHandle mark) override;
    TextString WriteLocation(PositionHandle handle) override;
    bool ReadLocation(PositionHandle handle, const char* text) override;
    AnchorHandle MakeAnchor(PositionHandle handle, bool copyPath) override;
    AnchorHandle CopyAnchor(AnchorHandle anchor) override;
    void FreeAnchor(AnchorHandle anchor) override;
    PositionHandle PositionFromAnchor(AnchorHandle anchor) override;
    bool HasObject(PositionHandle handle, LayoutKey key) override;
    std::uint32_t ObjectBits(PositionHandle handle, PositionHandle other) override;
    std::uint32_t ItemFeedbackAt(LayoutKey key, PositionHandle handle, EngineRequest* request) override;
    void DiscardViewItemAt(PositionHandle handle, LayoutKey key) override;
    std::uint32_t TagOperation(PositionHandle handle, PositionHandle first, PositionHandle second, PositionHandle third,
                               EngineRequest* request, void* out) override;
    std::uint32_t TextOperation(PositionHandle handle, PositionHandle first, PositionHandle second, PositionHandle third,
                                EngineRequest* request, void* out) override;
    std::uint32_t CachedGeometry(PositionHandle handle, DrawPoint& point, DrawExtent& box) override;
    std::uint32_t SetCachedPoint(PositionHandle handle, DrawPoint point, std::uint32_t flags) override;
    void SetCachedBox(PositionHandle handle, const DrawExtent& box) override;
    std::uint32_t ScrollCachedPoint(PositionHandle handle, DrawPoint from, DrawPoint to, DrawPoint offset, DrawPoint visibleFrom,
                                    DrawPoint visibleTo) override;
    std::uint32_t MaskCachedBox(PositionHandle handle, DrawPoint from, DrawPoint to, std::uint32_t mask) override;
    bool PositionProperties(PositionHandle handle, OptionSlots& properties, TextDrawState* drawState) override;
    bool RangeProperties(PositionHandle handle, PositionHandle other, OptionSlots& properties, TextDrawState* drawState) override;
    int MatchTags(PartContext& other) override;
    void EnterTags(OptionSlots& properties, int bits) override;
    int IsEditableTo(PositionHandle handle, PositionHandle other) override;

private:
    std::unique_ptr<DocumentContext> owned_;
    DocumentContext* context_;
};
