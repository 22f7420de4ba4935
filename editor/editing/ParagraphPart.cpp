/*
 * Adapts one paragraph's DocumentContext to the PartContext interface: handles are cast to the
 * context's caret numbers, most calls go straight through, and the rest answer with fixed values.
 * Positions and anchors share one kind of handle, so either can be passed wherever a caret is
 * expected. Marks add a level: a table shared by all parts maps a mark number to a part and a
 * private caret in that part's context. MakeMark fills the table, RestoreFromMark reads it, and
 * FreeMark or the part's destructor removes entries. An entry therefore must not outlive its part,
 * because FreeMark follows the stored pointer.
 */
#include "ParagraphPart.h"

#include <map>

#include "AttrChain.h"
#include "ByteBuffer.h"

namespace {

// The part pointer serves two ends: it is compared with `this` to refuse another part's marks, and
// FreeMark reaches the right context through it.
struct MarkEntry {
    ParagraphPart* part;
    int caret;
};

// Every part's marks, by one numbering.
std::map<MarkHandle, MarkEntry>& Marks()
{
    // Built on the first call, so it exists whenever a part first needs it.
    static std::map<MarkHandle, MarkEntry> marks;
    return marks;
}
// Starts at 1 because MakeMark answers 0 for no mark. It only counts up, so freeing mark 3 does
// not make the next mark 3 again.
MarkHandle g_nextMark = 1;

}  // namespace

// The context is read from owned_, not from the parameter, which is empty after the move. This
// relies on owned_ being declared before context_.
ParagraphPart::ParagraphPart(std::unique_ptr<DocumentContext> context) : owned_(std::move(context)), context_(owned_.get()) {}

// owned_ stays null here, so the destructor leaves the borrowed context alone; it must live as
// long as the part uses it.
ParagraphPart::ParagraphPart(DocumentContext& borrowed) : context_(&borrowed) {}

ParagraphPart::~ParagraphPart()
{
    // Takes out this part's marks so that no entry keeps a dangling pointer. The loop continues
    // from erase's result, since the erased iterator can no longer be advanced.
    auto& marks = Marks();
    for (auto it = marks.begin(); it != marks.end();) it = it->second.part == this ? marks.erase(it) : std::next(it);
}

DocumentContext* ParagraphPart::ContextOf(PartContext* part)
{
    // The cast also gives null for a null part, so callers need only test the result.
    auto* paragraph = dynamic_cast<ParagraphPart*>(part);
    return paragraph ? paragraph->Context() : nullptr;
}

bool ParagraphPart::PlaceAt(PositionHandle to, PositionHandle from)
{
    CaretRecord* target = context_->Carets().At(static_cast<int>(to));
    AttrChain* source = context_->CaretPosition(static_cast<int>(from));
    if (!target || !source) return false;
    // The target gets a clone, so the two carets do not share one chain and can move apart later.
    target->SetPosition(AttrChain::Clone(source));
    target->flags = 0;
    return true;
}

bool ParagraphPart::IsDiscarded() const { return context_->IsDiscarded(); }
bool ParagraphPart::IsBlank(bool flag, TextDrawState* drawState) { return context_->IsBlank(flag, drawState); }
PositionHandle ParagraphPart::NewPosition() { return static_cast<PositionHandle>(context_->NewCaret()); }

PositionHandle ParagraphPart::CopyPosition(PositionHandle handle)
{
    // Handle 0 or a caret without a position yields a fresh caret instead of a failure. The caller
    // gets a handle of its own to free either way.
    if (handle == 0 || !context_->CaretPosition(static_cast<int>(handle))) return NewPosition();
    return static_cast<PositionHandle>(context_->CopyCaret(static_cast<int>(handle)));
}

void ParagraphPart::FreePosition(PositionHandle handle) { context_->DeleteCaret(static_cast<int>(handle)); }

bool ParagraphPart::StepForward(PositionHandle handle, TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag)
{
    int atEnd = 0;
    const bool moved = context_->CaretForward(static_cast<int>(handle), drawState, atEnd, includeSpaces, flag);
    // The context's own atEnd answer is not passed on. atEdge is true only when the step failed
    // and the caret stands at the end, so a step that fails elsewhere gives false for both.
    atEdge = !moved && context_->IsCaretAtEdge(static_cast<int>(handle), false);
    return moved;
}

bool ParagraphPart::StepBackward(PositionHandle handle, TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag)
{
    int atStart = 0;
    const bool moved = context_->CaretBackward(static_cast<int>(handle), drawState, atStart, includeSpaces, flag);
    // As in StepForward, but true asks about the start of the part.
    atEdge = !moved && context_->IsCaretAtEdge(static_cast<int>(handle), true);
    return moved;
}

bool ParagraphPart::StepUp(PositionHandle handle, TextDrawState* drawState)
{
    return context_->CaretRequestBackward(static_cast<int>(handle), drawState);
}

bool ParagraphPart::StepDown(PositionHandle handle, TextDrawState* drawState)
{
    return context_->CaretRequestForward(static_cast<int>(handle), drawState);
}

void ParagraphPart::MoveToEdge(PositionHandle handle, bool toStart) { context_->MoveCaretToEdge(static_cast<int>(handle), toStart); }

bool ParagraphPart::IsAtEdge(PositionHandle handle, bool start) { return context_->IsCaretAtEdge(static_cast<int>(handle), start); }

bool ParagraphPart::IsBesideFormula(PositionHandle handle) { return context_->IsCaretBesideFormula(static_cast<int>(handle)); }

int ParagraphPart::ComparePositions(PositionHandle a, PositionHandle b)
{
    return context_->CompareCarets(static_cast<int>(a), static_cast<int>(b));
}

bool ParagraphPart::CompareWithAnchor(PositionHandle handle, AnchorHandle anchor)
{
    // The anchor is itself a caret, so the ordinary comparison serves. Codes 1 and 2 are accepted
    // with the handle as first operand; AnchorAtOrBefore makes the same test with the operands
    // exchanged, so the order matters.
    const int order = ComparePositions(handle, anchor);
    return order == 1 || order == 2;
}

bool ParagraphPart::AnchorAtOrBefore(AnchorHandle anchor, PositionHandle handle)
{
    const int order = ComparePositions(anchor, handle);
    return order == 1 || order == 2;
}

int ParagraphPart::RangeStatus(PositionHandle handle, PositionHandle first, PositionHandle second)
{
    return static_cast<int>(context_->ClassifyCarets(static_cast<int>(handle), static_cast<int>(first), static_cast<int>(second)));
}

bool ParagraphPart::AnchorsCover(PositionHandle handle, AnchorHandle anchor, AnchorHandle other)
{
    // Both ends use the same two codes: first anchor against handle, then handle against other. An
    // `other` of 0 leaves the range open at that end.
    if (!AnchorAtOrBefore(anchor, handle)) return false;
    return other == 0 || CompareWithAnchor(handle, other);
}

// Answers false and leaves point and box as the caller set them.
bool ParagraphPart::PointOf(PositionHandle, AnchorHandle, DrawPoint&, DrawExtent&) { return false; }

MarkHandle ParagraphPart::MakeMark(PositionHandle handle, int)
{
    // The mark holds its own copy of the caret, so moving or freeing the caller's handle
    // afterwards does not disturb it.
    const int caret = static_cast<int>(CopyPosition(handle));
    if (caret == 0) return 0;
    const MarkHandle mark = g_nextMark++;
    Marks()[mark] = {this, caret};
    return mark;
}

MarkHandle ParagraphPart::CopyMark(PositionHandle handle, MarkHandle source)
{
    auto it = Marks().find(source);
    // An unknown source, or one made in another part, falls back to a mark at the handle, because
    // its caret number means nothing in this context.
    if (it == Marks().end() || it->second.part != this) return MakeMark(handle, 0);
    return MakeMark(static_cast<PositionHandle>(it->second.caret), 0);
}

bool ParagraphPart::RestoreFromMark(MarkHandle mark, PositionHandle, PositionHandle, PositionHandle handle)
{
    auto it = Marks().find(mark);
    if (it == Marks().end() || it->second.part != this) return false;
    // Only the last handle is moved; the two before it are ignored. The mark stays in the table
    // and can be restored again until it is freed.
    return PlaceAt(handle, static_cast<PositionHandle>(it->second.caret));
}

void ParagraphPart::FreeMark(MarkHandle mark)
{
    auto it = Marks().find(mark);
    // An unknown number is ignored, so freeing a mark twice does nothing the second time.
    if (it == Marks().end()) return;
    // The caret goes with its own part; a part that has gone took it along.
    it->second.part->context_->DeleteCaret(it->second.caret);
    Marks().erase(it);
}

TextString ParagraphPart::WriteLocation(PositionHandle handle)
{
    ByteBuffer buffer;
    // A failed call and an empty path both give an empty text.
    if (!context_->CaretPathText(static_cast<int>(handle), buffer) || buffer.GetLength() == 0) return TextString();
    return TextString(buffer.GetData(), static_cast<int>(buffer.GetLength()));
}

bool ParagraphPart::ReadLocation(PositionHandle handle, const char* text)
{
    if (!text) return false;
    // The length leaves out the closing zero: "ab" gives 2, and an empty text is still handed on
    // with 0.
    int count = 0;
    while (text[count]) ++count;
    const char* at = text;
    return context_->SetCaretFromPathText(static_cast<int>(handle), at, count);
}

// Without copyPath the handle is not used, and the anchor is simply a new caret.
AnchorHandle ParagraphPart::MakeAnchor(PositionHandle handle, bool copyPath) { return copyPath ? CopyPosition(handle) : NewPosition(); }

AnchorHandle ParagraphPart::CopyAnchor(AnchorHandle anchor) { return CopyPosition(anchor); }
void ParagraphPart::FreeAnchor(AnchorHandle anchor) { FreePosition(anchor); }
PositionHandle ParagraphPart::PositionFromAnchor(AnchorHandle anchor) { return CopyPosition(anchor); }
bool ParagraphPart::HasObject(PositionHandle, LayoutKey) { return false; }
std::uint32_t ParagraphPart::ObjectBits(PositionHandle, PositionHandle) { return 0; }
std::uint32_t ParagraphPart::ItemFeedbackAt(LayoutKey, PositionHandle, EngineRequest*) { return 0; }
void ParagraphPart::DiscardViewItemAt(PositionHandle, LayoutKey) {}

std::uint32_t ParagraphPart::TagOperation(PositionHandle, PositionHandle, PositionHandle, PositionHandle, EngineRequest*, void*)
{
    // Answers 0 without touching the request or the out pointer.
    return 0;
}

std::uint32_t ParagraphPart::TextOperation(PositionHandle, PositionHandle, PositionHandle, PositionHandle, EngineRequest*, void*)
{
    return 0;
}

std::uint32_t ParagraphPart::CachedGeometry(PositionHandle handle, DrawPoint& point, DrawExtent& box)
{
    Extent extent;
    const std::uint16_t flags = context_->GetCaretGeometry(static_cast<int>(handle), point, extent);
    // The values are matched by place, so height, depth, width must keep this order. The box is
    // overwritten whatever flags come back.
    box = {extent.height, extent.depth, extent.width};
    return flags;
}

std::uint32_t ParagraphPart::SetCachedPoint(PositionHandle handle, DrawPoint point, std::uint32_t flags)
{
    // Only the low 16 bits of the flags reach the context: 0x14001 arrives as 0x4001.
    // MaskCachedBox narrows its mask the same way.
    return context_->SetCaretOffset(static_cast<int>(handle), point, static_cast<std::uint16_t>(flags));
}

void ParagraphPart::SetCachedBox(PositionHandle handle, const DrawExtent& box)
{
    Extent extent;
    extent.height = box.height;
    extent.depth = box.depth;
    extent.width = box.width;
    context_->SetCaretBox(static_cast<int>(handle), extent);
}

std::uint32_t ParagraphPart::ScrollCachedPoint(PositionHandle handle, DrawPoint from, DrawPoint to, DrawPoint offset, DrawPoint visibleFrom,
                                               DrawPoint visibleTo)
{
    return context_->ShiftCaretOffset(static_cast<int>(handle), from, to, offset, visibleFrom, visibleTo);
}

std::uint32_t ParagraphPart::MaskCachedBox(PositionHandle handle, DrawPoint from, DrawPoint to, std::uint32_t mask)
{
    return context_->ClipCaret(static_cast<int>(handle), from, to, static_cast<std::uint16_t>(mask));
}

bool ParagraphPart::PositionProperties(PositionHandle handle, OptionSlots& properties, TextDrawState* drawState)
{
    return context_->QueryTagState(static_cast<int>(handle), properties, drawState);
}

bool ParagraphPart::RangeProperties(PositionHandle handle, PositionHandle other, OptionSlots& properties, TextDrawState* drawState)
{
    return context_->QueryRangeTagState(static_cast<int>(handle), static_cast<int>(other), properties, drawState);
}

int ParagraphPart::MatchTags(PartContext& other)
{
    DocumentContext* theirs = ContextOf(&other);
    // A part of another kind has no context to compare with and counts as no match, 0.
    return theirs ? context_->MatchTags(*theirs, 0) : 0;
}

void ParagraphPart::EnterTags(OptionSlots&, int) {}
// The answer holds for the whole document; the two positions play no part in it.
int ParagraphPart::IsEditableTo(PositionHandle, PositionHandle) { return context_->IsDocumentReadOnly() ? 0 : 1; }
