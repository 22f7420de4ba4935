/*
 * Implements a link that works in one of two modes, chosen by whether font_ is set. Most
 * operations test Attached() first: without a font they pass the work to ListNode, and with one
 * they give fixed answers for a single indivisible item. Reading picks the mode from the start of
 * the text. PlaceOnLine stores an extent and a margin in a record per device key, and drawing and
 * hit testing later read that record, so changes to content or font reset the records through
 * SetRecordValueTree. ApplyToRange and SplitOff cooperate through splittingSelf_, and MergeWith
 * joins matching pieces again.
 */
#include "text/LinkNode.h"

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DimenDevice.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

namespace {

// ReadContent builds a control word from this code and compares it with the start of the link's
// text to choose the mode.
constexpr char16_t kAttachedFontCode = 0xF6C4;

// The structure type of an insert request that edits a link of the kind.
std::int32_t StructureTypeOf(std::int32_t kind) { return kind == kKindTexLink ? 19 : 24; }

}  // namespace

LinkNode::LinkNode(std::int32_t kind, std::uint16_t argument) : ListNode(kind, argument) {}

// The owned members are copied deeply, so the two links never share a tag, font, box or
// description. splittingSelf_ is not carried over: a copy made in the middle of a split starts
// with false.
LinkNode::LinkNode(const LinkNode& source, DocumentContext* context) : ListNode(source, context), linkWord_(source.linkWord_)
{
    if (source.tag_) tag_ = std::make_unique<TagRef>(*source.tag_);
    if (source.font_) font_ = source.font_->Clone();
    if (source.box_) box_ = std::make_unique<DimenTriple>(*source.box_);
    if (source.description_) description_ = std::make_unique<TextString>(*source.description_);
}

LinkNode::~LinkNode() = default;

std::int32_t LinkNode::AttachedNamedCount() const { return 0; }

// ---- Attached-font mode answers --------------------------------------------------------------------

bool LinkNode::IsEmpty() const { return Attached() ? true : ListNode::IsEmpty(); }
// With a font the count is 1 although PeekChild and ChildAt answer null and IsEmpty answers true.
// Code that loops over the children by count must therefore test each pointer.
int LinkNode::PeekChildCount() const { return Attached() ? 1 : ListNode::PeekChildCount(); }
int LinkNode::ChildCount() const { return Attached() ? 1 : ListNode::ChildCount(); }
Element* LinkNode::PeekChild(int index) const { return Attached() ? nullptr : ListNode::PeekChild(index); }
Element* LinkNode::ChildAt(int index) { return Attached() ? nullptr : ListNode::ChildAt(index); }
std::int32_t LinkNode::RangeDepth(AttrChain* from, AttrChain* to) { return Attached() ? 1 : ListNode::RangeDepth(from, to); }
bool LinkNode::IsSingleItemRange(AttrChain* from, AttrChain* to)
{
    // A missing pair of ends stands for the whole link, which counts as one item in either mode.
    if (Attached() || (!from && !to)) return true;
    return ListNode::IsSingleItemRange(from, to);
}
bool LinkNode::CanHoldPosition(AttrChain* position)
{
    if (Attached() || !position) return true;
    return ListNode::CanHoldPosition(position);
}
bool LinkNode::IsListKind() const { return !Attached(); }
bool LinkNode::IsPlainListKind() const { return !Attached(); }
bool LinkNode::IsOpaque() const { return Attached(); }
// No index is valid with a font, not even 1, although the child count is 1 then.
bool LinkNode::IsValidIndex(int index) const { return Attached() ? false : ListNode::IsValidIndex(index); }

std::uint32_t LinkNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    return Attached() ? 0 : ListNode::ForEachChildUntil(a, b, flags, context);
}

bool LinkNode::ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force)
{
    return Attached() ? false : ListNode::ConvertToText(context, replacement, force);
}

void LinkNode::SetTag(const TagRef* tag) { tag_ = tag ? std::make_unique<TagRef>(*tag) : nullptr; }
std::int32_t LinkNode::SubKind() const { return tag_ ? tag_->tagId : 0; }

// Answers Value3 of the record, which is the margin that AttachedMargin and PlaceOnLine store
// there, not the width of the extent. It is 0 until a record for the key exists.
std::int32_t LinkNode::AttachedWidth(DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    return record ? record->Value3() : 0;
}

// Passing null leaves attached-font mode. The children are not touched here, so whatever text the
// link holds is what its operations see again. The records are reset because extents measured in
// one mode mean nothing in the other.
void LinkNode::SetAttachedFont(std::unique_ptr<FontHandleSet> font)
{
    font_ = std::move(font);
    SetRecordValueTree(0, 0, false);
}

void LinkNode::SetAttachedBox(std::unique_ptr<DimenTriple> box)
{
    if (!box) {
        box_.reset();
    } else if (box_) {
        // Assigning into the existing box keeps its address, so a pointer obtained earlier from
        // AttachedBox() remains valid. Only the null case above destroys the box.
        box_->Assign(*box);
    } else {
        box_ = std::move(box);
    }
}

std::int32_t LinkNode::AttachedMargin(TextDrawState* state)
{
    if (!Attached() || !state || !state->Facade()) return 0;
    // The font has to be realized before Font() is handed to the metric query. The result is also
    // kept in the record's Value3, where AttachedWidth and PointOnNode find it without a draw
    // state.
    state->RealizeFont();
    const std::int32_t margin = state->Facade()->FontMetric(state->Key(), state->Font(), fontmetric::kPictureMargin);
    GetRecord(state->Key())->SetValue3(margin);
    return margin;
}

// ---- Reading ---------------------------------------------------------------------------------------

std::uint16_t LinkNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    // The attached-font command as the link's text.
    ByteBuffer word;
    objtext::AppendControlWord(word, kAttachedFontCode);
    const char* text = scanner->Text();
    int pos = scanner->Position();
    while (pos < scanner->Length() && text[pos] == ' ') ++pos;
    const int n = static_cast<int>(word.GetLength());
    // The length is checked before the comparison so that it never reads past the end of the text,
    // and a word of fewer than two bytes is not accepted as a match. Blanks are skipped only in
    // the local pos: when the word does not match, the scanner has not moved and ListNode reads
    // those blanks itself.
    if (n > 1 && pos + n <= scanner->Length() && TextString(text + pos, n) == TextString(word.GetData(), n)) {
        const int taken = ReadAttachedText(scanner, text + pos, scanner->Length() - pos);
        // The new position counts the skipped blanks as well: with 2 blanks from position 0 and 9
        // characters taken, the scanner ends at 11.
        scanner->SetPosition(pos + taken);
        return 0;
    }
    const std::uint16_t answer = ListNode::ReadContent(context, style, scanner);
    // Callers see three answers only: 0, end of text, or malformed. Every other code of the
    // container's reader is folded into malformed.
    return (answer == 0 || answer == kReadEndOfText) ? answer : static_cast<std::uint16_t>(kReadMalformed);
}

// Empty text succeeds at once and leaves the present children as they are. The qualified call runs
// this class's reader even if a derived class overrides ReadContent. Reaching the end of the
// stream is the normal finish here, so it is reported as 0.
std::uint16_t LinkNode::ReadLinkText(const TextString& text, DocumentContext* context, TextRun* like)
{
    if (text.IsEmpty()) return 0;
    TextRun stream(text.c_str(), text.GetLength(), like ? like->Tags() : nullptr);
    const std::uint16_t answer = LinkNode::ReadContent(context, Argument(), &stream);
    return answer == kReadEndOfText ? 0 : answer;
}

std::unique_ptr<Element> LinkNode::ContentCopy(DocumentContext* context) const
{
    std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
    int index = 1;
    // The qualified calls reach the real children even in attached-font mode, where the link's own
    // overrides would answer one child and a null pointer.
    for (int i = 1; i <= ListNode::PeekChildCount(); ++i) {
        const Element* child = ListNode::PeekChild(i);
        if (!child) continue;
        std::unique_ptr<Element> clone = child->Clone(context);
        // The list owns the clone only after a successful insertion, hence the release; otherwise
        // the unique_ptr frees it. The index advances only on success, so no gap arises: if the
        // second of three children fails, the third goes in at 2.
        if (clone && list->InsertChild(clone.get(), index, context)) {
            clone.release();
            ++index;
        }
    }
    list->SetRecordValueTree(0, 0, true);
    return list;
}

// ---- Requests -------------------------------------------------------------------------------------------

std::uint16_t LinkNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                       DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                       std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    // With a font there is no inner text to ask first, so where 3 is handled like where 2. A text
    // link at where 3 lets its children answer before it tries the same two requests further down.
    if (where == 2 || (where == 3 && Attached())) {
        if (code == req::ReqProperties) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
            // The request counts as handled even when MakeRequest gives nothing, so it is not
            // offered to anyone else.
            if (made) RouteRequest(*made, true);
            return 1;
        }
        IdPair pair;
        // SetFromRequest stands last because it changes the link: it may run only once the pair
        // has shown that the request is meant for this kind, 19 for kKindTexLink and 24 otherwise.
        if (code == req::ReqModifyObject && request.GetPair(0, pair) && pair.Second() == 1 && pair.First() == StructureTypeOf(Kind()) &&
            SetFromRequest(request, context, tagState)) {
            SetRecordValueTree(0, 0, true);
            if (modified) *modified = true;
            return 1;
        }
    }
    if (Attached()) {
        // The rest concerns a caret on the indivisible item. Insert and paste are answered with 1
        // so that nothing is placed inside it.
        if (where != 3) return 0;
        if (code == req::ReqInsertNode) return 1;
        if (code == req::ReqPaste) {
            if (outPosition) {
                // The refused paste still has a list waiting in the slot. It is deleted here and
                // the slot cleared, so the caller is not left with a dangling pointer.
                Element** list = ListInSlot(outPosition);
                delete *list;
                *list = nullptr;
            }
            return 1;
        }
        return 0;
    }
    std::uint16_t answer = ListNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition, flags);
    // A deletion that the children did not carry out is reported as handled while the caret is in
    // the link's text, so the caller does not take it for an unanswered request.
    if (where == 3 && answer == 0 && (code == req::ReqDeleteRight || code == req::ReqDeleteLeft)) answer = 1;
    // With the caret in the link's text, where nothing inside has a dialog
    // of its own: the link's dialog and its change.
    if (where == 3 && answer == 0 && code == req::ReqProperties) {
        std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
        if (made) RouteRequest(*made, true);
        answer = 1;
    }
    IdPair pair;
    // Reached only if the children left the request unanswered, so an object inside the link that
    // accepts the change takes precedence over the link itself.
    if (where == 3 && answer == 0 && code == req::ReqModifyObject && request.GetPair(0, pair) && pair.Second() == 1 &&
        pair.First() == StructureTypeOf(Kind()) && SetFromRequest(request, context, tagState)) {
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
        answer = 1;
    }
    return answer;
}

std::uint32_t LinkNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                            TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                            std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    // No start and no end means the whole link is addressed, and only then do its own properties
    // apply. A partial range goes to the children, or is refused below when a font is attached.
    if (!start && !end) {
        if (code == req::ReqProperties) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, nullptr, 0, 0, 0);
            if (made) RouteRequest(*made, true);
            return 1;
        }
        IdPair pair;
        if (code == req::ReqModifyObject && request.GetPair(0, pair) && pair.Second() == 1 && pair.First() == 19 &&
            Kind() == kKindTexLink && SetFromRequest(request, context, tagState)) {
            SetRecordValueTree(0, 0, true);
            if (modified) *modified = true;
            return 1;
        }
    }
    if (!Attached()) return ListNode::ApplyRequestToRange(request, start, end, style, tagState, context, modified, outPosition, flags);
    return (code == req::ReqInsertNode || code == req::ReqPaste) ? 1 : 0;
}

// Applies its own rule only when neither end is given. Bit 0x8000 of integer 3 is a one-time pass:
// it is removed and the normal adjustment runs, so 0x8002 becomes 0x0002. Without it, an odd
// integer 1 sets bit 1 in integer 3 and returns 1 with the range unchanged, so 0x0002 becomes
// 0x0003.
std::uint16_t LinkNode::AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end)
{
    std::int32_t flags = 0;
    request.GetInteger(3, flags);
    if (!(start && *start) && !(end && *end)) {
        if (flags & 0x8000) {
            flags &= ~0x8000;
        } else {
            std::int32_t wanted = 0;
            request.GetInteger(1, wanted);
            if (wanted & 1) {
                request.SetInteger(3, flags | 1);
                return 1;
            }
        }
    }
    request.SetInteger(3, flags);
    return Element::AdjustRangeForRequest(request, start, end);
}

// ---- Positions ------------------------------------------------------------------------------------------

bool LinkNode::MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (Attached()) return false;
    if (!ListNode::MovePosition(position, direction, a, b, c)) return false;
    // With a nonzero a, a move that ends at the link's own outer edge is refused: at the last
    // index for direction 2, at 0 for direction 1. Only a chain that ends at this level is tested,
    // since a deeper one is still inside a child. The position has already been changed when false
    // is returned.
    if (a && position && *position && !(*position)->Next()) {
        const std::int32_t index = (*position)->Index();
        if (direction == 2 && index == ChildCount()) return false;
        if (direction == 1 && index == 0) return false;
    }
    return true;
}

AttrChain* LinkNode::CreatePosition(std::int32_t where, std::int32_t a, std::int32_t b)
{
    if (Attached() || a) return nullptr;
    return ListNode::CreatePosition(where, a, b);
}

bool LinkNode::ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode,
                            DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    if (Attached()) return true;
    // A nonzero index at either end means that the range cuts through the children. The flag is
    // raised around the container's work so that SplitOff hands back bare pieces rather than each
    // one wrapped in a copy of this link.
    if ((from && from->Index() != 0) || (to && to->Index() != 0)) {
        splittingSelf_ = true;
        const bool done = ListNode::ApplyToRange(from, to, flags, content, mode, context, drawState, clipRecord);
        splittingSelf_ = false;
        return done;
    }
    // The range covers the link as a whole. If an undo list is being collected, a full clone goes
    // in at its front, released only once the list has accepted it. The false answer tells the
    // caller that nothing was done inside the link.
    if (content && *content && (*content)->Kind() == kKindUndoList) {
        std::unique_ptr<Element> clone = Clone(context);
        if (clone && (*content)->InsertChild(clone.get(), 1, context)) clone.release();
    }
    return false;
}

std::unique_ptr<Element> LinkNode::SplitOff(AttrChain* position, DocumentContext* context, std::int32_t mode)
{
    if (Attached()) return nullptr;
    std::unique_ptr<Element> part = ListNode::SplitOff(position, context, mode);
    // During the link's own range operation the plain part is what is wanted. In other cases the
    // part is put into a clone of this link, so that both halves keep the same target; if cloning
    // fails, the bare part is returned rather than lost.
    if (!part || splittingSelf_) return part;
    std::unique_ptr<Element> link = Clone(context);
    if (!link) return part;
    link->SetChildren(part.get(), context, 1);
    return link;
}

bool LinkNode::ReplaceRange(AttrChain* from, AttrChain* to, Element* list, DocumentContext* context)
{
    if (from && to) return ListNode::ReplaceRange(from, to, list, context);
    if (Attached()) return false;
    // With no ends the whole content is replaced, and the list is consumed: it is deleted here
    // after its children are set. In the attached-font case above it is not deleted, so it stays
    // with the caller.
    if (!from && !to) {
        SetChildren(list, context, 1);
        delete list;
        SetRecordValueTree(0, 0, true);
        return true;
    }
    const bool done = ListNode::ReplaceRange(from, to, list, context);
    if (done) SetRecordValueTree(0, 0, true);
    return done;
}

bool LinkNode::SetContentFrom(Element* list, DocumentContext* context)
{
    if (!list) return false;
    // Works on a clone, so the caller keeps its list unchanged, unlike ReplaceRange without ends,
    // which deletes the list it is given.
    std::unique_ptr<Element> clone = list->Clone(context);
    SetChildren(clone.get(), context, 1);
    SetRecordValueTree(0, 0, true);
    return true;
}

// ---- Layout and drawing -----------------------------------------------------------------------------------

std::uint32_t LinkNode::RequestAtPositionEx(PositionRequestBlock& block)
{
    std::int32_t probe = 0;
    if (!block.request || !block.request->GetInteger(3, probe)) return 0;
    EngineRequest& request = *block.request;
    // Only the level of the chain that names this link asks it.
    AttrChain* level = block.position ? block.position->Find(this) : nullptr;
    if (level != block.second) return 0;
    void* pointer = nullptr;
    auto* state = request.GetPointer(5, pointer) ? static_cast<TextDrawState*>(pointer) : block.drawState;
    // Without a record for this device the link has not been laid out there, so there is no extent
    // to test the point against.
    if (!state || !FindRecord(state->Key())) return Element::RequestAtPositionEx(block);
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    request.GetWord(1, x);
    request.GetWord(2, y);
    // The words arrive unsigned and are made signed before the origin is subtracted, so points
    // left of or above the origin become negative instead of huge.
    const DrawPoint point{static_cast<std::int32_t>(x) - block.origin.x, static_cast<std::int32_t>(y) - block.origin.y};
    if (PointOnNode(point, state, level)) {
        std::uint32_t answer = 0;
        std::int32_t mode = 0;
        // Integer 6 is answered only if the request carries it. The result gathers one bit per
        // answer: bit 0 for the mode, bit 16 for the key text.
        if (request.GetInteger(6, mode)) {
            request.SetInteger(6, 11);
            answer |= 1;
        }
        TextString key;
        if (GetKeyText(key)) {
            request.SetTextString(9, key);
            answer |= 1u << 16;
        }
        return answer;
    }
    // Clears the string, so a text left from an earlier hit does not survive once the point has
    // moved off the link.
    request.SetTextString(9, TextString());
    return Element::RequestAtPositionEx(block);
}

bool LinkNode::PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return false;
    Extent extent;
    GetExtent(extent, state->Key());
    // Brings x into the link's own coordinates: a position adds its offset within the link, and no
    // position means x was measured from the link's right end.
    if (position) {
        OffsetPair offset;
        RangeOffset(offset, state, nullptr, position);
        point.x += offset.first;
    } else {
        point.x += extent.width;
    }
    const std::int32_t margin = Attached() ? record->Value3() : 0;
    // All bounds are exclusive, and y is positive above the baseline. With width 100, margin 5,
    // height 12 and depth 4, a hit needs x from 6 to 94 and y from -3 to 11.
    return point.x > margin && point.x < extent.width - margin && point.y > -extent.depth && point.y < extent.height;
}

void LinkNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void* extra)
{
    if (!Attached()) {
        ListNode::PlaceOnLine(key, drawState, style, extent, line, extra);
        return;
    }
    KeyedRecord* record = GetRecord(key);
    // The stored extent is reused only while the record is valid and the style is the one it was
    // measured with. A new style is remembered through SetArgument and forces a new measurement.
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        Extent measured;
        if (drawState) {
            DimenDevice device(*drawState);
            MeasureAttachedBox(measured, &device);
        }
        const std::int32_t margin = AttachedMargin(drawState);
        // The margin lies on both sides: a box 40 wide with margin 3 takes 46 on the line.
        measured.width += 2 * margin;
        record->SetExtent(measured, 1);
        // AttachedMargin stores the margin only under the draw state's key, and stores nothing
        // when it returns early. This line makes the record for the given key match the extent
        // just set in every case.
        record->SetValue3(margin);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(*record->GetExtent(), 0, 0, 0);
}

void LinkNode::AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to)
{
    if (Attached()) Element::AccumulateLine(key, line, x, from, to);
    else ListNode::AccumulateLine(key, line, x, from, to);
}

void LinkNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room)
{
    if (!Attached()) {
        ListNode::Draw(state, origin, position, skip, room);
        return;
    }
    // The picture itself is painted by the graphics layer from the font.
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const std::int32_t width = record ? record->extent.width : 0;
    origin.x += width;
    // Advances past the box without painting and uses up the pending skip: with skip 5, width 40
    // and room 100, room becomes 65 and skip 0. Without a record the width counts as 0.
    room += skip - width;
    skip = 0;
}

AttrChain* LinkNode::PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                       std::int32_t& q, Extent* extent)
{
    std::int32_t& x = point.x;
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return nullptr;
    if (!Attached()) return ListNode::PositionFromPoint(point, position, state, a, b, q, extent);
    if (x < record->Value3()) x -= record->extent.width;
    else q += record->extent.width;
    return nullptr;
}

bool LinkNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                           PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    if (!Attached()) return ListNode::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    out.left = boxFrom;
    out.right = boxTo;
    return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
}

std::uint16_t LinkNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                            AttrChain** before, AttrChain** after)
{
    // Goes past ListNode to Element in both modes, so the children are not searched for a break
    // even when the link shows its text.
    return Element::PositionsNearOffset(point, position, key, a, b, before, after);
}

bool MarkWholeWhenActive(MarkRangeBlock& block)
{
    MarkWalkRecord* record = block.record;
    // Does nothing before marking has begun (bit 1) or once bit 2 is set. Otherwise both chains
    // are deleted and set to null, so callers must not keep copies of these pointers.
    if (!record || !(record->state & 1) || (record->state & 2)) return false;
    if (block.direction == 2) record->state |= 2;
    if (block.direction == 1) record->state |= 4;
    delete block.first;
    block.first = nullptr;
    delete block.second;
    block.second = nullptr;
    return true;
}

void LinkNode::MarkRange(MarkRangeBlock& block)
{
    if (Attached()) return Element::MarkRange(block);
    if (MarkWholeWhenActive(block)) return;
    ListNode::MarkRange(block);
}

std::int32_t LinkNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to,
                                   AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<LinkNode*>(pattern);
    if (!other || other->Kind() != Kind() || other->linkWord_ != linkWord_) return 0;
    // Two attached links match by font alone, with answer 2. The pattern may be a text link of the
    // same kind, so its font is tested for null before the comparison.
    if (Attached()) return other->font_ && font_->Equals(*other->font_) ? 2 : 0;
    return ListNode::FindPattern(pattern, mode, flags, from, to, outStart, outEnd, context);
}

void LinkNode::ApplyExtent(DeviceKey key, const Extent& extent)
{
    KeyedRecord* record = GetRecord(key);
    if (Attached()) {
        record->SetExtent(extent, 1);
        return;
    }
    // In text mode the extent only grows and the width is left alone: a record of 10 high and 3
    // deep given 12 and 2 becomes 12 and 3.
    if (extent.height > record->extent.height) record->extent.height = extent.height;
    if (extent.depth > record->extent.depth) record->extent.depth = extent.depth;
}

int AppendChildrenOf(ListNode& list, Element& other, DocumentContext* context)
{
    const int seam = list.ChildCount();
    // The pointer test also ends the loop for a link with an attached font, which reports one
    // child but returns null for it; the count alone would never reach 0.
    while (other.PeekChildCount() > 0 && other.ChildAt(1)) {
        Element* child = other.ChildAt(1);
        other.RemoveChild(1, false, false);
        // After RemoveChild the child belongs to neither container, so one that the list refuses
        // has to be destroyed here.
        if (!list.InsertChild(child, list.ChildCount() + 1, context)) child->Destroy(1);
    }
    Element* left = seam > 0 ? list.ChildAt(seam) : nullptr;
    Element* right = list.ChildAt(seam + 1);
    // Only the pair at the seam is joined. With 2 children before the move, child 3 is merged into
    // child 2 and then removed; the seam index 2 remains right either way.
    if (left && right && left->MergeWith(right, context, 0, nullptr) != 0) list.RemoveChild(seam + 1, true, false);
    return seam;
}

std::uint16_t LinkNode::MergeWith(Element* other, DocumentContext* context, std::int32_t, AttrChain** outPosition)
{
    auto* link = dynamic_cast<LinkNode*>(other);
    // Everything is checked before the first child moves, so a refusal leaves both links intact. A
    // link cannot merge with itself, since it would be both source and destination of the moves.
    if (!link || link == this || link->Kind() != Kind() || Attached() || link->Attached() || link->linkWord_ != linkWord_ ||
        !SameTarget(*link))
        return 0;
    const int seam = AppendChildrenOf(*this, *link, context);
    // The position marks the joint, after the children this link had before. It is newly allocated
    // and passes to the caller. The other link is left emptied but not deleted.
    if (outPosition) *outPosition = new AttrChain(this, seam);
    SetRecordValueTree(0, 0, false);
    return 1;
}
