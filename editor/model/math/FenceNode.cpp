/*
 * Sets one body list between two delimiter characters that grow to match it. Reading builds the
 * body and takes the right delimiter from the answer of that read; writing gives the same order
 * back. Layout measures the body first, sizes the delimiters from it and keeps the widths in a
 * FenceRecord, which drawing, hit testing and part placing then use, so a layout must come before
 * them. With the caret inside, requests go to the body before the fence, and a change to the
 * delimiters or the removal of the fence marks the records invalid.
 */
#include "math/FenceNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "ListNodeLayout.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/Delimiters.h"
#include "math/MathParts.h"
#include "math/MathRequests.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

using namespace mathreq;

// The fields are copied one by one, so a measure added to FenceRecord must be added here as well,
// or the copy would carry 0 for it.
std::unique_ptr<KeyedRecord> FenceRecord::Clone() const
{
    auto copy = std::make_unique<FenceRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->half = half;
    copy->leftWidth = leftWidth;
    copy->leftHalf = leftHalf;
    copy->rightHalf = rightHalf;
    copy->rightWidth = rightWidth;
    copy->centre = centre;
    return copy;
}

FenceNode::FenceNode(DocumentContext* context, char16_t left, char16_t right, std::uint16_t argument)
    : PartsNode(kKindFence, argument, 1), left_(left), right_(right)
{
    // Parts are numbered from 1 and parts_ from 0, so this is the list that Body() answers as part
    // 1.
    parts_[0] = mathparts::NewPart(kKindFenced, ChildStyle(argument), context);
}

FenceNode::FenceNode(char16_t left, std::uint16_t argument) : PartsNode(kKindFence, argument, 1), left_(left) {}

// delimitersChanged_ is not copied and starts out true, so the copy's first layout takes its
// delimiters as new.
FenceNode::FenceNode(const FenceNode& other, DocumentContext* context) : PartsNode(other, context), left_(other.left_), right_(other.right_)
{}

std::unique_ptr<Element> FenceNode::Clone(DocumentContext* context) const { return std::make_unique<FenceNode>(*this, context); }

std::unique_ptr<KeyedRecord> FenceNode::NewRecord(DeviceKey key) const { return std::make_unique<FenceRecord>(key); }

std::uint16_t FenceNode::ChildStyle(std::uint16_t style) const { return mathparts::MathChildStyle(style); }

// ---- Native text -------------------------------------------------------------------------------------------

std::uint16_t FenceNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    const std::uint16_t childStyle = ChildStyle(style);
    parts_[0] = mathparts::NewPart(kKindFenced, childStyle, context);
    // The scanner's setting is saved here and put back before the answer is checked, so a failed
    // read also leaves the outer reader with the setting it had.
    const bool sequence = ScannerReadsSequence(*scanner);
    SetScannerReadsSequence(*scanner, true);
    const std::uint16_t answer = parts_[0]->ReadContent(context, childStyle, scanner);
    SetScannerReadsSequence(*scanner, sequence);
    // The body ends at the closing command, whose delimiter the read
    // answers.
    if (!mathdelim::IsDelimiter(answer)) return kReadMalformed;
    // A fence made by the text reader has 0 as its right code until this point.
    right_ = static_cast<char16_t>(answer);
    return kReadOk;
}

int FenceNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // Two chains that both go on below this node mean a range within the body, so only body text
    // is written, without commands or delimiters. If either is null or ends here, the whole fence
    // is written.
    if (start && end && start->Next() && end->Next() && Body()) {
        Body()->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    objtext::AppendControlWord(buffer, kOpenCode);
    mathdelim::Append(buffer, left_);
    if (Body() && !Body()->IsEmpty()) {
        // The opening command and left delimiter are already in the buffer, so the body is not the
        // first thing written.
        state.first = 0;
        Body()->GetRangeText(buffer, state, nullptr, nullptr);
    }
    objtext::AppendControlWord(buffer, kCloseCode);
    mathdelim::Append(buffer, right_);
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests ----------------------------------------------------------------------------------------------

std::uint16_t FenceNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                        DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                        std::uint32_t* flags)
{
    // The cases below use 1 for the place before the node, 2 for the place after it and 3 for the
    // inside. From inside, the body is asked first and a nonzero answer ends the matter; only what
    // it leaves reaches the switch.
    if (where == 3) {
        const std::uint16_t answer = PassToPart(request, position, style, context, tagState, modified, a, outPosition, flags);
        if (answer) return answer;
    }
    bool changed = false;
    std::uint16_t answer = 0;
    // Properties and its change are also taken from inside, where nothing in
    // the body took them first: new brackets leave the caret in their empty
    // body, and the dialog's answer comes back to the same place.
    const bool atNode = where == 1 || where == 2 || where == 3;
    switch (request.Code()) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
        if (!Body() || Body()->IsEmpty() || !outPosition) break;
        const bool right = request.Code() == req::ReqDeleteRight;
        // From outside, the deletion must point at the fence: rightward from before it or leftward
        // from after it. Otherwise 0 is answered and the fence stays.
        if ((where == 1 && !right) || (where == 2 && right)) break;
        if (where != 1 && where != 2 && where != 3) break;
        // The delimiters go; the body's content takes the fence's place.
        const bool atEnd = where == 2 || (where == 3 && right);
        // TakePart moves the body out, so the fence has no content of its own after this. The
        // caret goes to the content's end when it came from behind the fence, or when a rightward
        // deletion inside was left over by the body.
        answer = mathparts::DissolveInto(TakePart(1), atEnd, outPosition);
        changed = answer != 0;
        break;
    }
    case req::ReqInsertNode: answer = (where == 3 && flags) ? static_cast<std::uint16_t>(*flags & 8) : 0; break;
    case req::ReqModifyObject: {
        IdPair pair;
        // The pair (4, 1) marks a change meant for a fence; 4 is also the number AddToRequest
        // reports for one.
        if (!atNode || !request.GetPair(0, pair) || !(pair == IdPair(4, 1))) break;
        std::int32_t left = left_, right = right_;
        request.GetInteger(1, left);
        request.GetInteger(2, right);
        // Both codes must be delimiters and at least one must differ, or neither is stored: a good
        // left code with a bad right one leaves both as they were. The answer is 1 either way.
        if (mathdelim::IsDelimiter(static_cast<std::uint32_t>(left)) && mathdelim::IsDelimiter(static_cast<std::uint32_t>(right)) &&
            (left != left_ || right != right_)) {
            left_ = static_cast<char16_t>(left);
            right_ = static_cast<char16_t>(right);
            delimitersChanged_ = true;
            changed = true;
        }
        answer = 1;
        break;
    }
    case req::ReqProperties:
        if (!atNode) break;
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        answer = 1;
        break;
    case req::ReqQueryObjectKind:
        AddToRequest(request, 0, 0, 0);
        answer = where == 3 ? 1 : 0;
        break;
    default: break;
    }
    // A request that was answered without altering anything skips this, so it neither reports a
    // modification nor costs a new layout.
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

std::unique_ptr<EngineRequest> FenceNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqFenceProperties, nullptr);
    // Slots 1 and 2 hold the codes where ReqModifyObject reads them.
    request->SetInteger(0, 1);
    request->SetInteger(1, left_);
    request->SetInteger(2, right_);
    return request;
}

bool FenceNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Filled slots may come from a node inside the body that was asked earlier, and its entry must
    // win over that of the surrounding fence.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, 4);
    request.SetInteger(1, left_);
    request.SetInteger(2, right_);
    return true;
}

void FenceNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    // Only a shallow call sets the flag; Layout clears it once it has stored the new half-size.
    if (!deep) delimitersChanged_ = true;
    PartsNode::SetRecordValueTree(key, valid, deep);
}

std::int32_t FenceNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain* to,
                                    AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<FenceNode*>(pattern);
    // Both delimiters must be equal before the bodies are compared at all. A pattern of another
    // kind fails the cast and answers 0.
    if (!other || other->left_ != left_ || other->right_ != right_) return 0;
    if (IsEmpty() && mode == 0) return 2;
    if (!Body() || !other->Body()) return 0;
    (void)to;
    return Body()->FindPattern(other->Body(), mode, flags, nullptr, nullptr, outStart, outEnd, context);
}

// ---- Layout and drawing ------------------------------------------------------------------------------------

void FenceNode::Layout(KeyedRecord& base, TextDrawState* state, std::uint16_t style, std::int32_t before, std::int32_t after, void* extra)
{
    auto& record = static_cast<FenceRecord&>(base);
    const std::int32_t axis = MathLayout::Metric(state, fontmetric::kMathAxis);
    record.centre = axis;
    const Extent body = LayoutPart(1, state, ChildStyle(style), extra);
    // The delimiters are centred on the axis, so the body's farther reach from it decides. With
    // axis 250, height 1250 and depth 250 the reaches are 1000 above and 500 below, and half is
    // 1000.
    const std::int32_t half = std::max(body.height - axis, body.depth + axis);
    // TeX's sizing of \left and \right: the delimiters need not reach the
    // body's far edge; they cover 901/1000 of twice the farther reach from
    // the axis, or all of it but 5pt, whichever is more (\delimiterfactor,
    // \delimitershortfall).
    const std::int32_t shortfall = state && state->Facade() ? state->Facade()->DeviceToPoints(state->Key(), 5 * 65536) : 0;
    // For half 1000 and a shortfall of 100 the terms are 1802 and 1900, so size is 1900; with a
    // shortfall of 300 they are 1802 and 1700, so it is 1802. The multiplication by 901 runs in 64
    // bits because a large half would overflow 32.
    const std::int64_t size = std::max<std::int64_t>(std::int64_t{2} * half * 901 / 1000, 2 * half - shortfall);
    // Half of it, rounded up, so that the two halves never fall short.
    const std::int32_t reach = static_cast<std::int32_t>(std::max<std::int64_t>((size + 1) / 2, 0));
    const Extent cover{reach, reach, body.width};
    std::int32_t s1 = 0, s2 = 0;
    // The 10 is the fence's own AtomClass. s1 and s2 receive the spaces on its two sides, which
    // are counted into leftWidth and rightWidth.
    MathLayout::AtomSpacing(before, 10, after, s1, s2, style, state);
    const Extent left = mathdelim::Measure(state, left_, cover);
    record.leftWidth = s1 + left.width;
    // Half of what Measure answered is kept, not the reach asked for, since Draw measures again
    // from this value.
    record.leftHalf = (left.height + left.depth) / 2;
    const Extent right = mathdelim::Measure(state, right_, cover);
    const std::int32_t t = MathLayout::Metric(state, fontmetric::kRuleThickness);
    record.rightWidth = t + right.width + s2;
    record.rightHalf = (right.height + right.depth) / 2;
    const std::int32_t width = body.width + record.leftWidth + record.rightWidth;
    std::int32_t h = std::max(record.leftHalf, record.rightHalf);
    if (delimitersChanged_ || h != record.half) {
        record.half = h;
        delimitersChanged_ = false;
    }
    // The delimiters may stay shorter than the body, so the extent takes the larger reach. With h
    // 950, half 1000 and axis 250 the height is 1250 and the depth 750, equal distances from the
    // axis rather than from the baseline.
    h = std::max(h, half);
    record.SetExtent({h + axis, h - axis, width}, 1);
}

void FenceNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<FenceRecord*>(FindRecord(state ? state->Key() : 0));
    // Without a layout for this device nothing is drawn and the pen does not move.
    if (!record) return;
    // y grows downward, so subtracting the axis height goes up from the baseline to the
    // delimiters' centre.
    const std::int32_t centreY = origin.y - record->centre;
    const std::int32_t t = MathLayout::Metric(state, fontmetric::kRuleThickness);
    // The delimiters stand in their columns; the space before and after
    // lies outside them.
    const Extent body = [&] {
        Extent e;
        if (Body()) Body()->GetExtent(e, state->Key());
        return e;
    }();
    const Extent leftMeasure = mathdelim::Measure(state, left_, {record->leftHalf, record->leftHalf, 0});
    // The delimiter is set flush against the body. With leftWidth 30 and a delimiter 20 wide it
    // starts at 10, and the atom spacing stays on its outer side.
    const std::int32_t leftX = origin.x + record->leftWidth - leftMeasure.width;
    mathdelim::Draw(state, left_, leftX, centreY, record->leftHalf, leftMeasure.width);
    DrawPart(1, state, origin.x + record->leftWidth, origin.y);
    const std::int32_t rightX = origin.x + record->leftWidth + body.width + t;
    const Extent rightMeasure = mathdelim::Measure(state, right_, {record->rightHalf, record->rightHalf, 0});
    mathdelim::Draw(state, right_, rightX, centreY, record->rightHalf, rightMeasure.width);
    AdvancePen(origin, skip, room, record->extent.width);
}

int FenceNode::HitPart(const KeyedRecord& base, TextDrawState*, const HitPoint& point)
{
    const auto& record = static_cast<const FenceRecord&>(base);
    // With a left width of 20, a body of 100 and a right width of 30, x from 10 to 135 belongs to
    // the body, while 9 and 136 answer 0.
    const std::int32_t body = record.extent.width - record.leftWidth - record.rightWidth;
    // The delimiters' outer halves belong to the places beside the node;
    // the body takes every height between them.
    if (point.x < record.leftWidth / 2 || point.x > record.leftWidth + body + record.rightWidth / 2) return 0;
    return 1;
}

int FenceNode::NearPart(const KeyedRecord& base, DeviceKey, const HitPoint& point)
{
    // There is no right limit here, unlike in HitPart: a point beyond the right delimiter still
    // goes to the body.
    return point.x < static_cast<const FenceRecord&>(base).leftWidth ? 0 : 1;
}

ListNode* FenceNode::PartPlace(const KeyedRecord& base, int index, DrawPoint& at) const
{
    // The body shares the fence's baseline, so only x is offset, by the same amount as in Draw.
    at = DrawPoint{static_cast<const FenceRecord&>(base).leftWidth, 0};
    return Part(index);
}
