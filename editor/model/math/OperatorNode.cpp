/*
 * Implements a large mathematics operator with an optional lower and upper part. Reading text or
 * applying a request changes the character, limits, size or parts; PlaceOnLine then measures the
 * whole into an OperatorRecord kept per device key. Drawing, hit testing and position queries work
 * from the offsets in that record, so they need an earlier PlaceOnLine for the same key. Changes
 * made by requests clear the records' valid mark, which makes the next PlaceOnLine lay out again.
 * Child index 1 is the upper part and 2 the lower.
 */
#include "math/OperatorNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/MathParts.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

namespace {

// First half of the slot 0 pair by which a modify request addresses an operator.
constexpr std::int32_t kOperatorStructure = 6;

// The Unicode integrals from U+222B to U+222E and two private codes; LimitsAbove sets their limits
// beside unless told otherwise.
bool IsIntegral(char16_t c) { return (c >= 0x222B && c <= 0x222E) || c == 0xE070 || c == 0xE071; }

std::int32_t MathStyleOf(std::uint16_t style) { return style >> 8; }

}  // namespace

// The record is copied field by field, so a field added to OperatorRecord has to be added here
// too.
std::unique_ptr<KeyedRecord> OperatorRecord::Clone() const
{
    auto copy = std::make_unique<OperatorRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->glyph = glyph;
    copy->lowerAt = lowerAt;
    copy->upperAt = upperAt;
    copy->glyphX = glyphX;
    return copy;
}

// Used when text is read: limits_ keeps its member default until ReadContent runs.
OperatorNode::OperatorNode(char16_t character, std::int32_t size, std::uint16_t argument)
    : PartPairNode(kKindOperator, argument), character_(character), size_(size)
{}

OperatorNode::OperatorNode(DocumentContext*, char16_t character, std::int32_t limits, std::int32_t size, std::uint16_t argument)
    : PartPairNode(kKindOperator, argument), character_(character), limits_(limits), size_(size)
{}

// The layout keys go along so that PlaceOnLine, called for the clone with the same caller keys,
// sees no difference in them.
OperatorNode::OperatorNode(const OperatorNode& other, DocumentContext* context)
    : PartPairNode(other, context), character_(other.character_), limits_(other.limits_), size_(other.size_),
      layoutKeyA_(other.layoutKeyA_), layoutKeyB_(other.layoutKeyB_)
{}

std::unique_ptr<Element> OperatorNode::Clone(DocumentContext* context) const { return std::make_unique<OperatorNode>(*this, context); }

std::unique_ptr<KeyedRecord> OperatorNode::NewRecord(DeviceKey key) const { return std::make_unique<OperatorRecord>(key); }

// Styles 1 to 4 stay, 0 becomes 3, and higher ones fall to 3 or 4 by their lowest bit. A fixed
// size then overrides the pair but keeps odd and even apart: 0x0602 gives 4, so 0x0402, and with
// size_ 1 it gives 2, so 0x0202. An odd low byte is replaced by 2.
std::uint16_t OperatorNode::ChildStyle(std::uint16_t style) const
{
    const std::int32_t m = MathStyleOf(style);
    std::int32_t b = (m >= 1 && m <= 4) ? m : (m == 0 ? 3 : ((style & 0x100) ? 3 : 4));
    if (size_ == 2) b = (b & 1) ? 3 : 4;
    else if (size_ == 1) b = (b & 1) ? 1 : 2;
    return static_cast<std::uint16_t>(b * 256 + ((style & 1) ? 2 : (style & 0xFF)));
}

// An explicit choice wins over the style. With limits_ at 0, a summation sign in style 0x0102
// takes its limits above and below, an integral beside; from style 3 on both have them beside.
bool OperatorNode::LimitsAbove(std::uint16_t style) const
{
    if (limits_ == 1) return true;
    if (limits_ == 2 || MathStyleOf(style) >= 3) return false;
    if (limits_ != 0) return false;  // after a reading error the limits stand beside
    return !IsIntegral(character_);
}

// ---- Native text -----------------------------------------------------------------------------------------------

std::uint16_t OperatorNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    // ReadScriptParts appends to parts that already exist, so old ones must go first.
    upper_.reset();
    lower_.reset();
    if (!scanner) return kReadOk;
    // A reading error is not passed on: limits_ then holds kScriptReadError, the parts read so far
    // stay, and the answer is still kReadOk.
    limits_ = mathparts::ReadScriptParts(context, ChildStyle(style), *scanner, lower_, upper_, true);
    return kReadOk;
}

int OperatorNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // A range that lies inside one part writes that part's text alone; for other ranges the whole
    // operator is written.
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (Element* part = PeekChild(start->Index())) part->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    // The size has no word of its own: it is folded into the command code together with the
    // character.
    objtext::AppendControlWord(buffer, static_cast<char16_t>(BigOperatorCode(character_, size_)));
    // The limits word is written when there is a part for it to act on. Without parts a blank ends
    // the command, so that a following letter cannot join its name.
    if (upper_ || lower_) {
        if (limits_ == 1) objtext::AppendControlWord(buffer, mathparts::kLimitsAboveCode);
        if (limits_ == 2) objtext::AppendControlWord(buffer, mathparts::kLimitsBesideCode);
        mathparts::WriteScriptParts(buffer, state, lower_.get(), upper_.get());
    } else {
        buffer.AppendByte(' ');
    }
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests --------------------------------------------------------------------------------------------------

std::uint16_t OperatorNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                           DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                           AttrChain** outPosition, std::uint32_t* flags)
{
    // Inside a part, the part is asked first; an answer of 0 lets the operator try the request
    // itself.
    if (where == 3) {
        const std::uint16_t answer = PassToPart(request, position, style, context, tagState, modified, a, outPosition, flags);
        if (answer) return answer;
    }
    const std::int32_t code = request.Code();
    bool changed = false;
    std::uint16_t answer = 0;
    IdPair pair;
    switch (code) {
    case req::ReqModifyObject:
        if (where == 2 && request.GetPair(0, pair) && pair == IdPair(kOperatorStructure, 1)) {
            std::int32_t value = 0;
            // Each value is taken when it is in range and differs, and otherwise skipped without
            // failing the request. The upper bound matters because the cast would cut 0x10000 down
            // to 0.
            if (request.GetInteger(1, value) && value > 0 && value <= 0xFFFF && value != character_) {
                character_ = static_cast<char16_t>(value);
                changed = true;
            }
            if (request.GetInteger(2, value) && value >= 0 && value <= 2 && value != limits_) {
                limits_ = value;
                changed = true;
            }
            if (request.GetInteger(3, value) && value >= 0 && value <= 2 && value != size_) {
                size_ = value;
                changed = true;
            }
            // The request counts as handled even if no value changed; changed alone decides
            // whether a new layout is needed.
            answer = 1;
        }
        break;
    case req::ReqProperties:
        if (where == 2) {
            // Sends the current values out in a new request; nothing in the node changes here.
            if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
            answer = 1;
        }
        break;
    // Requests that concern the parts are shared with the other two-part nodes; they report
    // through changed, so the step below covers them too.
    default: answer = ApplyPartRequest(request, where, position, context, outPosition, flags, changed); break;
    }
    if (changed) {
        if (modified) *modified = true;
        // Clears the valid mark, without which PlaceOnLine would go on using the old measurements.
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

std::unique_ptr<EngineRequest> OperatorNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    // Slots 1 to 3 have the order in which ReqModifyObject reads them back, so a changed copy of
    // these values can be applied directly.
    auto request = std::make_unique<EngineRequest>(req::ReqOperatorProperties, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, character_);
    request->SetInteger(2, limits_);
    request->SetInteger(3, size_);
    return request;
}

bool OperatorNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Fills the request if slots 0 and 1 both have type 0; otherwise it leaves it untouched and
    // answers false.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, kOperatorStructure);
    request.SetInteger(1, character_);
    request.SetInteger(2, limits_);
    request.SetInteger(3, size_);
    return true;
}

// Takes over the parts of a script node, so that a script next to the operator becomes its limits.
// The script node is not deleted here.
bool OperatorNode::AbsorbScript(Element* script, AttrChain** outPosition)
{
    auto* source = dynamic_cast<ScriptNode*>(script);
    // The kind is tested as well as the class, since a ScriptNode may carry another kind.
    if (!source || source->Kind() != kKindScript) return false;
    const int lastIndex = TakePartsOf(*source, nullptr);
    if (!lastIndex) return false;
    if (outPosition) {
        ListNode* part = static_cast<ListNode*>(PeekChild(lastIndex));
        // The position leads through this node to the last part taken. The new chain is complete
        // before the old one is deleted, and the caller's pointer then holds it.
        auto* at = new AttrChain(this, lastIndex);
        at->SetNext(part->CreatePosition(0, 0, 0));
        delete *outPosition;
        *outPosition = at;
    }
    return true;
}

// Operators match when their characters are equal and they have the same parts, whose contents
// must match too; limits and size are not compared. Without parts the answer is 2, otherwise that
// of the last part compared, and 0 means no match.
std::int32_t OperatorNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain*,
                                       AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<OperatorNode*>(pattern);
    if (!other || other->character_ != character_) return 0;
    std::int32_t answer = 2;
    const std::pair<ListNode*, ListNode*> pairs[] = {{upper_.get(), other->upper_.get()}, {lower_.get(), other->lower_.get()}};
    for (const auto& [mine, theirs] : pairs) {
        if (!mine && !theirs) continue;
        // A part present on one side alone rules out a match.
        if (!mine || !theirs) return 0;
        answer = mine->FindPattern(theirs, mode, flags, nullptr, nullptr, outStart, outEnd, context);
        if (answer == 0) return 0;
    }
    return answer;
}

// ---- Layout and drawing ----------------------------------------------------------------------------------------

void OperatorNode::Layout(OperatorRecord& record, TextDrawState* drawState, std::uint16_t style, ExtentRecord* caller, void* extra)
{
    // The caller's code and reserved value are remembered because PlaceOnLine compares them to
    // decide whether the layout still holds.
    if (caller) {
        layoutKeyA_ = static_cast<std::uint32_t>(caller->code);
        layoutKeyB_ = caller->reserved;
        caller->value = 0;
    }
    const DeviceKey key = drawState ? drawState->Key() : record.key;
    const std::int32_t axis = mathparts::FontMetric(drawState, fontmetric::kMathAxis);
    const std::uint16_t partStyle = ChildStyle(style);
    Extent lowerExtent, upperExtent;
    // The parts are laid out on a temporary line, so their widths do not reach the caller's line.
    // Their extents can be read only after that.
    for (ListNode* part : {lower_.get(), upper_.get()}) {
        if (!part) continue;
        LineState partLine;
        partLine.Init();
        part->PlaceOnLine(key, drawState, partStyle, nullptr, &partLine, extra);
        part->GetExtent(part == lower_.get() ? lowerExtent : upperExtent, key);
    }
    // Tells the caller the integral correction, for the plain integral with a lower part alone;
    // for other operators the value stays 0.
    if (caller && lower_ && character_ == 0x222B) caller->value = mathparts::FontMetric(drawState, fontmetric::kIntegralCorrection);

    // The glyph is measured, and the limit metrics below are read, in the node's own font; the
    // matching call with 0 near the end leaves it again.
    MathLayout::SelectNodeFont(this, drawState, style, 1);
    DrawExtent glyph{0, 0, 0};
    if (drawState) drawState->CharExtent(character_, glyph);
    record.glyph = {glyph.height, glyph.depth, glyph.width};
    const std::int32_t total = glyph.height + glyph.depth;
    // The box is centred on the math axis. A glyph of height 14 and depth 2 with the axis at 5 has
    // total 16, which gives height 5 + 8 = 13 and depth 8 - 5 = 3; Draw then lowers the baseline
    // by 1 to fit.
    Extent box{axis + total / 2, total / 2 - axis, glyph.width};
    std::int32_t extraSpace = 0;
    const bool above = LimitsAbove(style);
    record.lowerAt = {};
    record.upperAt = {};
    record.glyphX = 0;
    if (above) {
        extraSpace = mathparts::FontMetric(drawState, fontmetric::kLimitClearance);
        // The clearance goes into the box before the part does. With depth 3, gap 2, drop 9 and a
        // lower part of height 5, the larger term is 4 and the depth becomes 7.
        if (lower_)
            box.depth += std::max(mathparts::FontMetric(drawState, fontmetric::kLowerLimitGap),
                                  mathparts::FontMetric(drawState, fontmetric::kLowerLimitDrop) - lowerExtent.height);
        if (upper_)
            box.height += std::max(mathparts::FontMetric(drawState, fontmetric::kUpperLimitGap),
                                   mathparts::FontMetric(drawState, fontmetric::kUpperLimitRise) - upperExtent.depth);
        // The parts are centred over and under the glyph; the widest of
        // the three sets the width.
        std::int32_t width = box.width;
        if (lower_) width = std::max(width, lowerExtent.width);
        if (upper_) width = std::max(width, upperExtent.width);
        if (lower_) {
            // y runs downwards here, so the lower offset is positive and the upper negative. The
            // offset must be taken before the part enlarges the box: with depth 7 and part height
            // 5 the baseline is at 12, and a part depth of 1 then brings the depth to 13.
            record.lowerAt = {(width - lowerExtent.width) / 2, box.depth + lowerExtent.height};
            box.depth += lowerExtent.height + lowerExtent.depth;
        }
        if (upper_) {
            record.upperAt = {(width - upperExtent.width) / 2, -(box.height + upperExtent.depth)};
            box.height += upperExtent.height + upperExtent.depth;
        }
        // A limit wider than the glyph moves the glyph to the right: width 20 and glyph width 10
        // give 5.
        record.glyphX = (width - glyph.width) / 2;
        box.width = width;
    } else if (lower_ || upper_) {
        // The box still ends at the glyph's right edge, which is where the scripts start; the call
        // widens it by the wider part.
        const mathparts::ScriptPlacement placed = mathparts::PlaceScripts(box, lower_ ? &lowerExtent : nullptr,
                                                                          upper_ ? &upperExtent : nullptr, drawState);
        record.lowerAt = placed.lower;
        record.upperAt = placed.upper;
    }
    MathLayout::SelectNodeFont(this, drawState, style, 0);
    // Added after the offsets are fixed, so it pads the box above and below without moving a part.
    // It is 0 when the parts stand beside.
    box.height += extraSpace;
    box.depth += extraSpace;
    record.SetExtent(box, 1);
}

void OperatorNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                               void* extra)
{
    // A layout holds for one style and one pair of caller keys; a change in any of them clears the
    // valid mark before the record is looked at. Without a caller extent the style alone is
    // compared.
    if (style != Argument() || (extent && (layoutKeyA_ != static_cast<std::uint32_t>(extent->code) || layoutKeyB_ != extent->reserved))) {
        SetRecordValueTree(0, 0, false);
    }
    auto* record = static_cast<OperatorRecord*>(GetRecord(key));
    if (record->valid) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        // Draw and the hit tests use Argument() as the style of the last layout, so it has to be
        // stored together with it.
        SetArgument(style);
        Layout(*record, drawState, style, extent, extra);
        SetRecordValueTree(key, 1, false);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    // Passing extent->value back in keeps the integral correction that a fresh layout has just
    // stored there.
    if (extent) extent->Set(record->extent, extent->value, 1, 0);
}

void OperatorNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    // Nothing is drawn, and origin does not move, if no record exists for this device.
    auto* record = static_cast<OperatorRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return;
    // Argument() is the style of the last layout, so the glyph is drawn in the font it was
    // measured in.
    MathLayout::SelectNodeFont(this, state, Argument(), 1);
    const std::int32_t axis = mathparts::FontMetric(state, fontmetric::kMathAxis);
    // The glyph is centred on the axis: its own baseline lies half the
    // difference of its height and depth above the axis.
    const std::int32_t baseline = (record->glyph.height - record->glyph.depth) / 2 - axis;
    state->DrawChar({origin.x + record->glyphX, origin.y + baseline}, character_);
    // The node's font is left before the parts are drawn.
    MathLayout::SelectNodeFont(this, state, Argument(), 0);
    DrawParts(state, origin, record->lowerAt, record->upperAt);
    // The pen moves past the whole box, and the skip still pending is settled against the room:
    // room 100, skip 5 and width 30 leave 75 and a skip of 0.
    const std::int32_t width = record->extent.width;
    origin.x += width;
    room += skip - width;
    skip = 0;
}

// ---- Hit testing -----------------------------------------------------------------------------------------------

AttrChain* OperatorNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t a, std::int32_t b,
                                           std::int32_t& q, Extent* extent)
{
    auto* record = static_cast<OperatorRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return Element::PositionFromPoint(point, nullptr, state, a, b, q, extent);
    const std::int32_t axis = mathparts::FontMetric(state, fontmetric::kMathAxis);
    const std::int32_t glyphEnd = record->glyphX + record->glyph.width;
    // Index 0 stands for the glyph itself.
    int index = 0;
    // point.y runs upwards, unlike the offsets in the record. With limits above and below, the
    // axis divides the parts; a side without a part falls to the glyph.
    if (LimitsAbove(Argument())) {
        if (point.y > axis && upper_) index = 1;
        else if (point.y < axis && lower_) index = 2;
    } else if (point.x >= glyphEnd && (upper_ || lower_)) {
        // Right of the glyph some part is always chosen: a lone part takes the point at any
        // height, and with both the axis decides, a point on it going to the lower part.
        index = (!upper_ || (point.y <= axis && lower_)) ? 2 : 1;
    }
    if (!index) return MissPoint(point, q, record->extent.width, record->glyphX + record->glyph.width / 2);
    return PointIntoPart(index, index == 1 ? record->upperAt : record->lowerAt, point, state, a, b, q, extent);
}

std::uint16_t OperatorNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                                AttrChain** before, AttrChain** after)
{
    auto* record = static_cast<OperatorRecord*>(FindRecord(key));
    // 0xFFFF reports that there is no layout for this device.
    if (!record) return 0xFFFF;
    // Beside the glyph only: limits set over it share its columns.
    const std::int32_t from = LimitsAbove(Argument()) ? 0 : record->glyphX + record->glyph.width;
    return NearOffsetInParts(point, position, key, a, b, before, after, record->lowerAt, record->upperAt, from);
}

// Without a record the base class answers; otherwise the shared two-part code works from the
// stored extent and offsets.
bool OperatorNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                               PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    auto* record = static_cast<OperatorRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    return PartPositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b, record->extent, record->lowerAt, record->upperAt);
}

void OperatorNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    auto* record = static_cast<OperatorRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record) {
        // The result is reset, so the caller does not go on with values from an earlier query.
        out = OffsetPair{};
        return;
    }
    PartRangeOffset(out, state, start, end, record->lowerAt, record->upperAt, record->extent.width);
}
