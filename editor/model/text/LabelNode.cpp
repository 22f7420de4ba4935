/*
 * Sets a label centred above or below a base, both of them lists owned by the node. Positions use
 * index 1 for the base and 2 for the label, and work inside a part is passed on to that part, with
 * its offset added where coordinates are involved. PlaceOnLine computes the offsets and stores
 * them in the device's record; drawing, vertical caret moves and hit tests read them there, so a
 * layout for that device has to come first. labelKind_ decides which side the label is on. Offsets
 * count y downwards, while hit points and boxes count it upwards.
 */
#include "text/LabelNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/MathParts.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

namespace {

constexpr std::int32_t kLabelStructure = 11;

// The label's record: the base part's extent and the offsets of both parts.
class LabelRecord : public KeyedRecord {
public:
    explicit LabelRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override
    {
        auto copy = std::make_unique<KeyedRecord>(key);
        copy->extent = extent;
        return copy;
    }
    // Kept apart from the combined extent because PartAtHeight needs the top of the base alone.
    Extent baseExtent;
    // Both offsets lead from the node's origin to the part's origin. With y counted downwards, a
    // label above the base has a negative y.
    DrawPoint baseOffset;
    DrawPoint labelOffset;
};

// The base and the label are lists made and copied as the parts of a
// mathematical node are.
using mathparts::ClonePart;
using mathparts::NewPart;

}  // namespace

// Leaves both parts null until ReadContent makes them, so methods that may run before that have to
// allow for missing parts.
LabelNode::LabelNode(std::int32_t labelKind, std::uint16_t argument) : Element(kKindLabel, argument), labelKind_(labelKind) {}

LabelNode::LabelNode(DocumentContext* context, std::int32_t labelKind, std::uint16_t argument)
    : Element(kKindLabel, argument), labelKind_(labelKind)
{
    const std::uint16_t style = ChildStyle(argument);
    base_ = NewPart(kKindLabeled, style, context);
    label_ = NewPart(labelKind_, style, context);
}

// Each part is cloned, so editing the copy leaves the source's lists alone.
LabelNode::LabelNode(const LabelNode& other, DocumentContext* context)
    : Element(other), labelKind_(other.labelKind_), prevClass_(other.prevClass_), nextClass_(other.nextClass_),
      base_(ClonePart(other.base_.get(), context)), label_(ClonePart(other.label_.get(), context))
{}

LabelNode::~LabelNode() = default;

std::unique_ptr<Element> LabelNode::Clone(DocumentContext* context) const { return std::make_unique<LabelNode>(*this, context); }

std::unique_ptr<KeyedRecord> LabelNode::NewRecord(DeviceKey key) const { return std::make_unique<LabelRecord>(key); }

Element* LabelNode::PeekChild(int index) const
{
    // The indexes follow reading order, base before label; the native text has the two the other
    // way round. Any other index, 0 included, gives null.
    return index == 1 ? static_cast<Element*>(base_.get()) : index == 2 ? label_.get() : nullptr;
}
Element* LabelNode::ChildAt(int index) { return PeekChild(index); }
Element* LabelNode::BodyList() const { return base_.get(); }
Element* LabelNode::PartList4() const { return label_.get(); }

bool LabelNode::IsEmpty() const { return (!base_ || base_->IsEmpty()) && (!label_ || label_->IsEmpty()); }

bool LabelNode::PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace,
                           bool destroyReplaced, bool keepSource)
{
    // Nodes placed on the structure itself go into the base, never into the label. Without a base
    // the call fails.
    return base_ && base_->PlaceNodes(node, index, context, position, mode, replace, destroyReplaced, keepSource);
}

bool LabelNode::InsertChild(Element* node, int index, DocumentContext* context)
{
    return base_ && base_->InsertChild(node, index, context);
}

AttrChain* LabelNode::NewPosition(std::int32_t second)
{
    // The chain has this node's link in front, with the part's index, and behind it a place made
    // by the part. The caller takes over the whole chain.
    ListNode* part = second ? label_.get() : base_.get();
    if (!part) return nullptr;
    auto* position = new AttrChain(this, second ? 2 : 1);
    position->SetNext(part->NewPosition(0));
    return position;
}

AttrChain* LabelNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    // A caret coming from outside lands in the base, at the end that atStart selects. The label is
    // reached from there by StepCharacter, a field request or a vertical move.
    if (a || b || !base_) return nullptr;
    auto* position = new AttrChain(this, 1);
    position->SetNext(base_->CreatePosition(atStart, 0, 0));
    return position;
}

std::int32_t LabelNode::RangeDepth(AttrChain* from, AttrChain* to)
{
    // With both ends in one part, the depth is that part's own plus one for this node. Otherwise
    // both parts are measured whole and the deeper one decides: depths of 1 and 3 give 4.
    if (from && to && from->Index() == to->Index()) {
        Element* part = ChildAt(from->Index());
        return part ? part->RangeDepth(from->Next(), to->Next()) + 1 : 1;
    }
    const std::int32_t a = base_ ? base_->RangeDepth(nullptr, nullptr) : 0;
    const std::int32_t b = label_ ? label_->RangeDepth(nullptr, nullptr) : 0;
    return std::max(a, b) + 1;
}

// ---- Native text -------------------------------------------------------------------------------------------

std::uint16_t LabelNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    const std::uint16_t partStyle = ChildStyle(style);
    // The flag is off while both parts are read, and the caller's value is put back at the end. A
    // return added in between would leave the shared scanner changed.
    const bool sequence = ScannerReadsSequence(*scanner);
    SetScannerReadsSequence(*scanner, false);
    // The label stands first in the text and the base second, just as GetRangeText writes them, so
    // the two reads must not change places.
    label_ = NewPart(labelKind_, partStyle, context);
    label_->ReadContent(context, partStyle, scanner);
    base_ = NewPart(kKindLabeled, partStyle, context);
    const std::uint16_t answer = base_->ReadContent(context, partStyle, scanner);
    SetScannerReadsSequence(*scanner, sequence);
    return answer != 0 ? static_cast<std::uint16_t>(kReadMalformed) : static_cast<std::uint16_t>(0);
}

int LabelNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // Both ends lie inside the same part, so only that part's text is written, without control
    // word or braces. Any other range, or none at all, gives the whole structure.
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* part = ChildAt(start->Index())) part->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    objtext::AppendControlWord(buffer, labelKind_ == kKindLblOver ? kAboveCode : kBelowCode);
    // An empty or missing part still gets its pair of braces, because ReadContent reads two parts
    // in any case; leaving one out would make the base be read as the label.
    for (ListNode* part : {label_.get(), base_.get()}) {
        buffer.AppendByte('{');
        if (part && !part->IsEmpty()) {
            state.first = 0;
            part->GetRangeText(buffer, state, nullptr, nullptr);
        }
        buffer.AppendByte('}');
    }
    if (start && end) state.taggedRun = 0;
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests --------------------------------------------------------------------------------------------------

std::uint16_t LabelNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                        DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                        std::uint32_t* flags)
{
    if (where == 3 && position) {
        // The part with the caret gets the request first, so an object nested in it answers before
        // this node does. After an answer only this node's own record is marked invalid, as deep
        // is false.
        if (Element* part = ChildAt(position->Index())) {
            const std::uint16_t answer = part->ApplyRequestAt(request, position->Next() ? 3 : 2, position->Next(), ChildStyle(style),
                                                              context, tagState, modified, a, outPosition, flags);
            if (answer) {
                SetRecordValueTree(0, 0, false);
                return answer;
            }
        }
    }
    const std::int32_t code = request.Code();
    bool changed = false;
    std::uint16_t answer = 0;
    IdPair pair;
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        // A delete that takes the structure itself is left to the container,
        // which removes it whole into its removal list (the out slot of a
        // delete carries that list, not a replacement); inside a part the
        // part has answered above.
        return 0;
    // Nothing is inserted here. The answer only passes back the bit of value 8 from the caller's
    // flags, and is 0 if the caret is not in a part or no flags were given.
    case req::ReqInsertNode: answer = (where == 3 && flags) ? static_cast<std::uint16_t>(*flags & 8) : 0; break;
    case req::ReqModifyObject:
        // Beside the label or with the caret in one of its parts (a part
        // whose own objects did not take the request).
        if (where >= 1 && where <= 3 && request.GetPair(0, pair) && pair.First() == kLabelStructure && pair.Second() == 1) {
            std::int32_t which = 0;
            request.GetInteger(1, which);
            // The number sent is the distance from kKindLblOver, the same form that MakeRequest
            // uses. The label list keeps its content and only changes its kind. The answer is 1
            // even if nothing changed, so the request counts as handled, but then the document is
            // not marked as modified.
            if (kKindLblOver + which != labelKind_) {
                labelKind_ = kKindLblOver + which;
                if (label_) label_->SetKind(labelKind_);
                changed = true;
            }
            answer = 1;
        }
        break;
    case req::ReqProperties:
        if (where >= 1 && where <= 3) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
            if (made) RouteRequest(*made, true);
            answer = 1;
        }
        break;
    case req::ReqQueryObjectKind:
        AddToRequest(request, 0, 0, 0);
        answer = where == 3 ? 1 : 0;
        break;
    case req::ReqNextField:
    case req::ReqPreviousField:
        // The caret goes to the other part.
        if (where == 3 && position && (position->Index() == 1 || position->Index() == 2)) {
            // Taking the index from 3 swaps 1 and 2. The old inner chain belongs to the part being
            // left, so it is dropped before the new one is set.
            const int other = 3 - position->Index();
            if (Element* part = ChildAt(other)) {
                position->SetIndex(other);
                position->DropNext();
                position->SetNext(part->CreatePosition(3, 0, 0));
                answer = 1;
            }
        }
        break;
    case req::ReqMoveUp:
    case req::ReqMoveDown:
        if (where == 3 && position && tagState) answer = MoveCaretVertically(code == req::ReqMoveUp, position, tagState);
        break;
    default: break;
    }
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

std::uint16_t LabelNode::MoveCaretVertically(bool up, AttrChain* position, TextDrawState* state)
{
    const int current = position->Index();
    if (current != 1 && current != 2) return 0;
    // The label lies above the base for LBL_OVER, below it for LBL_UNDER.
    const bool labelAbove = labelKind_ == kKindLblOver;
    // True for up with the label above and for down with the label below. The move is possible
    // from the base towards the label or from the label away from it; otherwise 0 leaves the
    // request unanswered.
    const bool towardsLabel = up == labelAbove;
    if ((current == 1) != towardsLabel) return 0;  // already on that side
    const int other = 3 - current;
    Element* from = ChildAt(current);
    Element* to = ChildAt(other);
    const auto* record = static_cast<LabelRecord*>(FindRecord(state->Key()));
    if (!from || !to || !record) return 0;
    // The caret's horizontal place in its part, moved into the other part.
    OffsetPair within;
    from->RangeOffset(within, state, nullptr, position->Next());
    const DrawPoint fromOffset = current == 1 ? record->baseOffset : record->labelOffset;
    const DrawPoint toOffset = other == 1 ? record->baseOffset : record->labelOffset;
    // The caret's x is carried over through the node's coordinates. Take a base 30 wide at offset
    // 0 and a label 20 wide at offset 5: a caret at 28 in the base gives 23, past the label, so it
    // goes to the label's end; one at 3 gives -2 and goes to the start; one at 12 gives 7 and is
    // looked up by a hit test.
    std::int32_t x = within.first + fromOffset.x - toOffset.x;
    AttrChain* inner = nullptr;
    const std::int32_t width = to->RecordValue(state->Key());
    if (x <= 0 || to->IsEmpty()) {
        inner = to->CreatePosition(1, 0, 0);
    } else if (x >= width) {
        inner = to->CreatePosition(0, 0, 0);
    } else {
        std::int32_t q = 0;
        // Height 0 asks on the other part's own baseline, so only x decides the place.
        HitPoint at{x, 0};
        inner = to->PositionFromPoint(at, nullptr, state, 0, 0, q, nullptr);
        if (!inner) inner = to->CreatePosition(0, 0, 0);
    }
    position->SetIndex(other);
    position->DropNext();
    position->SetNext(inner);
    return 1;
}

std::unique_ptr<EngineRequest> LabelNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqLabelProperties, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, labelKind_ - kKindLblOver);
    return request;
}

bool LabelNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Slots that are already filled are left alone, so an answer given earlier by another object
    // stands.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, kLabelStructure);
    request.SetInteger(1, labelKind_ - kKindLblOver);
    return true;
}

// ---- Layout and drawing ------------------------------------------------------------------------------------------

void LabelNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    auto* record = static_cast<LabelRecord*>(GetRecord(key));
    // The stored measurements hold only for the style they were made in, so a new style measures
    // again even if the record is marked valid.
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        const std::uint16_t partStyle = ChildStyle(style);
        Extent baseExtent, labelExtent;
        for (ListNode* part : {base_.get(), label_.get()}) {
            if (!part) continue;
            // Each part is laid out on a line of its own, so its widths do not run into the
            // caller's line.
            LineState partLine;
            partLine.Init();
            part->PlaceOnLine(key, drawState, partStyle, nullptr, &partLine, nullptr);
            part->GetExtent(part == base_.get() ? baseExtent : labelExtent, key);
        }
        std::int32_t gap = 0;
        DrawFacade* facade = drawState ? drawState->Facade() : nullptr;
        if (facade) {
            drawState->RealizeFont();
            const int font = drawState->Font();
            // The gap is the larger of two values. Above the base, a rise of 8, a label depth of 2
            // and a least gap of 3 give max(8 - 2, 3) = 6, which puts the label's baseline 8 above
            // the base's top. A label too deep for that still keeps the least gap. Below the base
            // the label's height takes the place of its depth. Without a facade the gap stays 0.
            gap = labelKind_ == kKindLblOver ? std::max(facade->FontMetric(key, font, fontmetric::kUpperLimitRise) - labelExtent.depth,
                                                        facade->FontMetric(key, font, fontmetric::kUpperLimitGap))
                                             : std::max(facade->FontMetric(key, font, fontmetric::kLowerLimitDrop) - labelExtent.height,
                                                        facade->FontMetric(key, font, fontmetric::kLowerLimitGap));
        }
        Extent combined = baseExtent;
        combined.width = std::max(baseExtent.width, labelExtent.width);
        if (labelKind_ == kKindLblOver) {
            // Only the side with the label grows. A base 10 high and 30 wide, a label 6 high, 2
            // deep and 20 wide and a gap of 6 give a height of 10 + 6 + 6 + 2 = 24 and a label
            // offset of x 5 and y -18.
            combined.height = baseExtent.height + gap + labelExtent.height + labelExtent.depth;
            record->labelOffset = {(combined.width - labelExtent.width) / 2, -(baseExtent.height + gap + labelExtent.depth)};
        } else {
            combined.depth = baseExtent.depth + gap + labelExtent.height + labelExtent.depth;
            record->labelOffset = {(combined.width - labelExtent.width) / 2, baseExtent.depth + gap + labelExtent.height};
        }
        // The wider part sets the node's width, so only the narrower one is shifted. The base
        // stays on the node's own baseline, at y 0, which PartAtHeight and the combined extent
        // build on.
        record->baseOffset = {baseExtent.width < combined.width ? (combined.width - baseExtent.width) / 2 : 0, 0};
        record->baseExtent = baseExtent;
        record->SetExtent(combined, 1);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(*record->GetExtent(), 0, 3, 0);
}

void LabelNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<LabelRecord*>(FindRecord(state ? state->Key() : 0));
    const std::int32_t width = record ? record->extent.width : 0;
    if (record) {
        auto drawPart = [&](ListNode* part, DrawPoint offset) {
            if (!part) return;
            // The origin and the offsets both count y downwards, so they are simply added. The
            // copy keeps the node's origin unchanged for the second part.
            DrawPoint at{origin.x + offset.x, origin.y + offset.y};
            std::int32_t partSkip = 0, partRoom = part->RecordValue(state->Key());
            part->Draw(state, at, nullptr, partSkip, partRoom);
        };
        drawPart(label_.get(), record->labelOffset);
        drawPart(base_.get(), record->baseOffset);
    }
    origin.x += width;
    // Without a record the width is 0, and the caller's skip is turned into room.
    room += skip - width;
    skip = 0;
}

void LabelNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    // Without deep the parts keep their records, which is enough when only the arrangement of the
    // two has changed; the next PlaceOnLine still asks both parts.
    SetRecordValue(key, valid);
    if (deep) {
        if (base_) base_->SetRecordValueTree(key, valid, deep);
        if (label_) label_->SetRecordValueTree(key, valid, deep);
    }
}

// ---- Positions and hit tests -------------------------------------------------------------------------------

DrawPoint LabelNode::PartOffset(DeviceKey key, int index)
{
    const auto* record = static_cast<LabelRecord*>(FindRecord(key));
    // Without a layout for the device the part is taken to sit at the node's origin.
    if (!record) return DrawPoint{};
    return index == 2 ? record->labelOffset : record->baseOffset;
}

int LabelNode::PartAtHeight(DeviceKey key, std::int32_t y)
{
    const auto* record = static_cast<LabelRecord*>(FindRecord(key));
    // The answer 0 names no part. It means that there is nothing to measure against, and callers
    // must not pass it to ChildAt and use the result.
    if (!record || !base_ || !label_) return 0;
    if (labelKind_ == kKindLblOver) {
        // Above the base's top: the label.
        const std::int32_t baseTop = -record->baseOffset.y + record->baseExtent.height;
        // Since everything above the base's top counts as label, the gap between the two belongs
        // to the label here.
        return y > baseTop ? 2 : 1;
    }
    Extent labelExtent;
    label_->GetExtent(labelExtent, key);
    // The offset is base depth, gap and label height together, so this comes to minus the first
    // two: a depth of 3 and a gap of 4 give -7. A point at -5, inside the gap, therefore goes to
    // the base.
    const std::int32_t labelTop = -record->labelOffset.y + labelExtent.height;
    return y > labelTop ? 1 : 2;
}

DrawPoint LabelNode::PointOf(AttrChain* position, TextDrawState* state)
{
    const DeviceKey key = state ? state->Key() : 0;
    // The result counts from the node's origin, y downwards. A position with no inner link stands
    // for the origin of its part.
    DrawPoint point = PartOffset(key, position->Index());
    Element* part = ChildAt(position->Index());
    if (part && position->Next()) {
        OffsetPair within;
        part->RangeOffset(within, state, nullptr, position->Next());
        point.x += within.first;
        point.y += within.second;
    }
    return point;
}

void LabelNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    out = OffsetPair{};
    // Within one part the part's offset would cancel out of the difference, so the part can answer
    // alone.
    if (start && end && start->Index() == end->Index()) {
        if (Element* part = ChildAt(start->Index())) part->RangeOffset(out, state, start->Next(), end->Next());
        return;
    }
    // A missing start stands for the node's left edge and a missing end for its right edge on the
    // baseline, so with neither the result is the node's full width.
    const DrawPoint from = start ? PointOf(start, state) : DrawPoint{};
    const DrawPoint to = end ? PointOf(end, state) : DrawPoint{RecordValue(state ? state->Key() : 0), 0};
    out.first = to.x - from.x;
    out.second = to.y - from.y;
}

bool LabelNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                            PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    const DeviceKey key = state ? state->Key() : 0;
    if (from && to && from->Index() == to->Index()) {
        Element* part = ChildAt(from->Index());
        if (!part) return false;
        // The part's line: its box raised or lowered by the part's offset
        // and by the start's own height within the part (boxes count y
        // upwards, offsets downwards).
        OffsetPair within;
        part->RangeOffset(within, state, nullptr, from->Next());
        DrawPoint partOrigin = origin;
        partOrigin.y -= PartOffset(key, from->Index()).y + within.second;
        Extent extent;
        part->GetExtent(extent, key);
        // Set before the part is asked, so the part's own PositionBox has the last word on these
        // values.
        out.top = partOrigin.y + extent.height;
        out.bottom = partOrigin.y - extent.depth;
        return part->PositionBox(from->Next(), to->Next(), boxFrom, boxTo, partOrigin, out, state, a, b);
    }
    // Across the parts: the whole node, from the start's point back to its
    // left edge.
    const std::int32_t startX = from ? PointOf(from, state).x : 0;
    Extent extent;
    GetExtent(extent, key);
    // boxFrom is the x of the start, so going back by the start's distance within the node finds
    // the left edge: 100 with a start 12 inside gives 88.
    out.left = boxFrom - startX;
    out.right = out.left + extent.width;
    out.top = origin.y + extent.height;
    out.bottom = origin.y - extent.depth;
    out.point = origin;
    return true;
}

AttrChain* LabelNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t a, std::int32_t b, std::int32_t& q,
                                        Extent* extent)
{
    const DeviceKey key = state ? state->Key() : 0;
    // Without a layout or with a part missing there are no offsets to test against, so the base
    // class answers.
    if (!FindRecord(key) || !base_ || !label_) return Element::PositionFromPoint(point, nullptr, state, a, b, q, extent);
    int index = 1;
    // A nonzero a skips both the edge test and the height test, and the base is taken whatever the
    // point's height.
    if (!a) {
        if (point.x < 1) {
            // The left edge: the place before the node.
            point.x = -1;
            return nullptr;
        }
        index = PartAtHeight(key, point.y);
    }
    ListNode* part = index == 2 ? label_.get() : base_.get();
    const DrawPoint offset = PartOffset(key, index);
    // Moves the point into the part's coordinates. Its y counts upwards and the offset downwards,
    // so they are added: 20 up with a label offset of -18 is 2 above the label's baseline. A point
    // to the left of a narrower, centred part is held at x 0.
    HitPoint inner{std::max<std::int32_t>(point.x - offset.x, 0), point.y + offset.y};
    q += offset.x;
    AttrChain* sub = part->PositionFromPoint(inner, nullptr, state, a, b, q, extent);
    // If the part finds no place, the caret still goes into it: to the start for a point at its
    // left edge, otherwise to the end.
    if (!sub) sub = part->CreatePosition(inner.x <= 0 ? 1 : 0, 0, 0);
    auto* position = new AttrChain(this, index);
    position->SetNext(sub);
    return position;
}

std::uint16_t LabelNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                             AttrChain** before, AttrChain** after)
{
    constexpr std::uint16_t kNone = 0xFFFF;
    // Puts this node's link in front of a place found by the part. A null slot means that the
    // caller does not want the place, and the chain is deleted because nothing else owns it.
    auto wrap = [this](int index, AttrChain* inner, AttrChain** slot) {
        if (!inner) return;
        if (!slot) {
            delete inner;
            return;
        }
        auto* outer = new AttrChain(this, index);
        outer->SetNext(inner);
        *slot = outer;
    };
    int index = 0;
    AttrChain* from = nullptr;
    if (position && position->Next() && ChildAt(position->Index())) {
        // Looking on from a place inside a part: that part goes on.
        index = position->Index();
        from = position->Next();
    } else {
        // The part as for a click, but only a point on the part itself.
        index = PartAtHeight(key, point.y);
        if (index == 0) return kNone;
        const DrawPoint offset = PartOffset(key, index);
        Extent extent;
        ChildAt(index)->GetExtent(extent, key);
        const std::int32_t y = point.y + offset.y;  // the point seen from the part's baseline
        // Points to the left of the part, or above or below its box, are turned away here. The
        // right side is not tested, so a point beyond it is still passed to the part.
        if (point.x < offset.x || y > extent.height || y < -extent.depth) return kNone;
        // The caller's point is changed in place to the part's coordinates. When the search goes
        // on from a position inside a part, the point is passed on as it came.
        point.x -= offset.x;
        point.y = y;
    }
    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = ChildAt(index)->PositionsNearOffset(point, from, key, ChildStyle(static_cast<std::uint16_t>(a)), b,
                                                                     &innerBefore, &innerAfter);
    wrap(index, innerBefore, before);
    wrap(index, innerAfter, after);
    return answer;
}

bool LabelNode::StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b)
{
    if (!position || !base_ || !label_) return false;
    // Reading order: the base, then the label.
    const int first = forward ? 1 : 2;
    auto enter = [&](int index) {
        // Going forward enters a part at its start, going backward at its end, so that no place is
        // jumped over.
        AttrChain* inner = ChildAt(index)->CreatePosition(forward ? 1 : 0, 0, 0);
        AttrChain::Enter(*position, this, index, inner);
        return true;
    };
    AttrChain* level = *position;
    if (!level) return enter(first);
    const int index = level->Index();
    Element* part = ChildAt(index);
    if (!part) return false;
    // The inner chain is taken off while the part steps it, because the part may put another in
    // its place. It is hung back on success and deleted otherwise, so it has one owner at any
    // time.
    AttrChain* inner = level->TakeNext();
    if (part->StepCharacter(&inner, context, forward, b) && inner) {
        level->SetNext(inner);
        return true;
    }
    delete inner;
    if (index != first) return false;  // past the last part: the caret leaves
    // From the first part in the direction of travel the caret goes on to the second: 3 - first is
    // 2 going forward and 1 going backward.
    return enter(3 - first);
}

std::int32_t LabelNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain* to,
                                    AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<LabelNode*>(pattern);
    if (!other || other->labelKind_ != labelKind_) return 0;
    if (IsEmpty()) return to ? 0 : 2;
    if (!base_ || !other->base_ || !label_ || !other->label_) return 0;
    // The base has to match, with a mode of 1, before the label is tried. The caller's mode goes
    // to the label alone, and the label's answer becomes the result.
    if (base_->FindPattern(other->base_.get(), 1, flags, nullptr, nullptr, outStart, outEnd, context) != 2) return 0;
    return label_->FindPattern(other->label_.get(), mode, flags, nullptr, nullptr, outStart, outEnd, context);
}
