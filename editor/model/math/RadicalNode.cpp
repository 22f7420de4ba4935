/*
 * Builds, reads, writes, edits, lays out and draws a root with a radicand (part 1) and an optional
 * index (part 2), on top of the part handling in PartsNode. Layout measures both parts and stores
 * the sign's size and the parts' places in a RadicalRecord; drawing and hit testing read that
 * record back, so they depend on an earlier layout for the same key. A request inside the node
 * goes to the part holding the caret first and is handled here only if that gives no answer.
 * Adding or removing the index invalidates the records.
 */
#include "math/RadicalNode.h"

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

// The fields are copied one by one, so a field added to RadicalRecord has to be added here too, or
// a clone carries its default.
std::unique_ptr<KeyedRecord> RadicalRecord::Clone() const
{
    auto copy = std::make_unique<RadicalRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->signHeight = signHeight;
    copy->signWidth = signWidth;
    copy->indexX = indexX;
    copy->indexRaise = indexRaise;
    copy->radicandX = radicandX;
    copy->radicandRaise = radicandRaise;
    return copy;
}

// Without hasIndex part 2 stays null, which is what marks a square root. ChildStyle is virtual,
// but during construction this class's own version runs.
RadicalNode::RadicalNode(DocumentContext* context, bool hasIndex, std::uint16_t argument) : PartsNode(kKindRadical, argument, 2)
{
    if (hasIndex) parts_[1] = mathparts::NewPart(kKindRootId, argument, context);
    parts_[0] = mathparts::NewPart(kKindRadicand, ChildStyle(argument), context);
}

// Both parts stay null until ReadContent makes them. Only the root command sets indexFollows_,
// which tells ReadContent to expect an index before the radicand.
RadicalNode::RadicalNode(std::int32_t commandCode, std::uint16_t argument)
    : PartsNode(kKindRadical, argument, 2), indexFollows_(commandCode == kRootCode)
{}

// The two flags are not taken over; a copy starts with both false.
RadicalNode::RadicalNode(const RadicalNode& other, DocumentContext* context) : PartsNode(other, context) {}

std::unique_ptr<Element> RadicalNode::Clone(DocumentContext* context) const { return std::make_unique<RadicalNode>(*this, context); }

// Layout, Draw and the hit tests cast the base record to RadicalRecord unchecked, so this must
// keep returning that type.
std::unique_ptr<KeyedRecord> RadicalNode::NewRecord(DeviceKey key) const { return std::make_unique<RadicalRecord>(key); }

std::uint16_t RadicalNode::ChildStyle(std::uint16_t style) const { return mathparts::MathChildStyle(style); }

// ---- Native text -------------------------------------------------------------------------------------------

std::uint16_t RadicalNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    const std::uint16_t childStyle = ChildStyle(style);
    const bool sequence = ScannerReadsSequence(*scanner);
    if (indexFollows_) {
        // The index, read up to the of-command that ends it.
        indexFollows_ = false;
        parts_[1] = mathparts::NewPart(kKindRootId, childStyle, context);
        // The index runs up to a command, so sequence reading is switched on for it. The earlier
        // setting is put back before the radicand is read and before the malformed return.
        SetScannerReadsSequence(*scanner, true);
        const std::uint16_t end = parts_[1]->ReadContent(context, childStyle, scanner);
        SetScannerReadsSequence(*scanner, sequence);
        // An index without content is dropped, which leaves a square root; the of-command is still
        // required after it.
        if (parts_[1]->IsEmpty()) parts_[1].reset();
        if (end != kOfCode) return kReadMalformed;
    }
    parts_[0] = mathparts::NewPart(kKindRadicand, childStyle, context);
    const std::uint16_t answer = mathparts::ReadArgumentPart(*parts_[0], context, childStyle, *scanner);
    return answer == kReadOk ? kReadOk : kReadMalformed;
}

int RadicalNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // A range with both ends inside the same part yields only that part's text, without a command
    // or group. Otherwise the whole radical is written.
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (ListNode* part = Part(start->Index())) part->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    // An index that exists but is empty is written as a square root, so it does not come back when
    // the text is read again.
    if (Index() && !Index()->IsEmpty()) {
        objtext::AppendControlWord(buffer, kRootCode);
        mathparts::WriteGroup(buffer, state, Index());
        // A blank keeps the index group apart from the of-command, as the
        // LaTeX reader writes it.
        buffer.AppendByte(' ');
        objtext::AppendControlWord(buffer, kOfCode);
    } else {
        objtext::AppendControlWord(buffer, kSqrtCode);
    }
    mathparts::WriteGroup(buffer, state, Radicand());
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests ----------------------------------------------------------------------------------------------

std::uint16_t RadicalNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                          DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                          std::uint32_t* flags)
{
    if (where == 3) {
        const std::uint16_t answer = PassToPart(request, position, style, context, tagState, modified, a, outPosition, flags);
        if (answer) return answer;
    }
    bool changed = false;
    std::uint16_t answer = 0;
    const std::int32_t code = request.Code();
    // where can be 3 while the position goes no deeper than this node, so the next link is checked
    // as well.
    const bool inside = where == 3 && position && position->Next();
    const int part = inside ? position->Index() : 0;
    auto ensureIndex = [&] {
        if (!Index()) {
            parts_[1] = mathparts::NewPart(kKindRootId, Argument(), context);
            changed = true;
        }
    };
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        // Deleting from the node's edge removes the root but keeps the radicand's content, which
        // DissolveInto takes over; the index is discarded. With an empty radicand or no
        // outPosition the answer stays 0 and nothing is touched.
        if (where == 1 || where == 2) {
            if (outPosition && Radicand() && !Radicand()->IsEmpty()) {
                parts_[1].reset();
                answer = mathparts::DissolveInto(TakePart(1), where == 2, outPosition);
                changed = answer != 0;
            }
        } else if (inside) {
            ListNode* holder = Part(part);
            // While the part has content the request counts as handled and nothing changes, so the
            // root is not broken up from inside. An empty radicand leaves the answer at 0.
            if (holder && !holder->IsEmpty()) {
                answer = kHandled;
            } else if (part == 2) {
                // An empty index goes; the root becomes a square root.
                parts_[1].reset();
                indexRemoved_ = true;
                // The position still names part 2, which is gone, so it has to move to the
                // radicand.
                MoveCaretTo(position, 1, false);
                changed = true;
                answer = code == req::ReqDeleteLeft ? 3 : 1;
            }
        }
        break;
    case req::ReqInsertNode: answer = (inside && flags) ? static_cast<std::uint16_t>(*flags & 8) : 0; break;
    case req::ReqModifyObject: {
        if (where == 0 || where == 1) break;
        if (inside && Part(part) && !Part(part)->IsEmpty()) break;
        IdPair pair;
        std::int32_t wish = 0;
        // Slot 0 must hold the pair (5, 1) and slot 1 an integer: non-zero asks for an index, zero
        // for none. Other requests stay unanswered.
        if (!request.GetPair(0, pair) || !(pair == IdPair(5, 1)) || !request.GetInteger(1, wish)) break;
        if ((wish != 0) == (Index() != nullptr)) {
            answer = kHandled;
            break;
        }
        int target = 1;
        if (wish) {
            ensureIndex();
            target = 2;
        } else {
            parts_[1].reset();
            indexRemoved_ = true;
        }
        changed = true;
        if (inside) {
            MoveCaretTo(position, target, false);
            answer = kHandled;
        } else if (outPosition) {
            // With the caret outside there is no inner position to move, so a new chain into the
            // target part replaces the caller's, and kNewPosition reports the exchange.
            auto* at = new AttrChain(this, target);
            at->SetNext(Part(target)->CreatePosition(1, 0, 0));
            delete *outPosition;
            *outPosition = at;
            answer = kNewPosition;
        }
        break;
    }
    case req::ReqMoveUp:
        if (inside && part == 1 && Index()) {
            MoveCaretTo(position, 2, true);
            answer = kHandled;
        }
        break;
    case req::ReqMoveDown:
        if (inside && part == 2) {
            MoveCaretTo(position, 1, false);
            answer = kHandled;
        }
        break;
    case req::ReqNextField:
    case req::ReqPreviousField:
        if (!inside) break;
        // With two parts, next and previous lead to the same place: 3 - part turns 1 into 2 and 2
        // into 1. A missing index is created first, so this caret move can change the document.
        if (part == 1) ensureIndex();
        MoveCaretTo(position, 3 - part, false);
        answer = kHandled;
        break;
    case req::ReqProperties:
        if (where == 0 || where == 1) break;
        if (inside && Part(part) && !Part(part)->IsEmpty()) break;
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        answer = kHandled;
        break;
    case req::ReqQueryObjectKind:
        AddToRequest(request, 0, 0, 0);
        answer = where == 3 ? kHandled : 0;
        break;
    default: break;
    }
    if (changed) {
        if (modified) *modified = true;
        // PlaceOnLine reuses a record that is still valid for its style, so without this the old
        // width and places would stay in use.
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

std::unique_ptr<EngineRequest> RadicalNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqRadicalProperties, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, Index() ? 1 : 0);
    return request;
}

bool RadicalNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Both slots are checked before either is written, so a request that already carries data is
    // left whole.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, 5);
    request.SetInteger(1, Index() ? 1 : 0);
    return true;
}

std::int32_t RadicalNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain*,
                                      AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<RadicalNode*>(pattern);
    if (!other) return 0;
    if ((Index() == nullptr) != (other->Index() == nullptr)) return 0;
    // An empty square root in mode 0 answers 2 without looking at the pattern's radicand.
    if (IsEmpty() && !Index() && mode == 0) return 2;
    if (Index()) {
        AttrChain* s = nullptr;
        AttrChain* e = nullptr;
        // The index can only reject the match. Its start and end are deleted, because the range
        // given to the caller comes from the radicand.
        const std::int32_t first = Index()->FindPattern(other->Index(), 0, flags, nullptr, nullptr, &s, &e, context);
        delete s;
        delete e;
        if (first == 0) return 0;
    }
    if (!Radicand() || !other->Radicand()) return 0;
    return Radicand()->FindPattern(other->Radicand(), 0, flags, nullptr, nullptr, outStart, outEnd, context);
}

// ---- Layout and drawing ------------------------------------------------------------------------------------

void RadicalNode::Layout(KeyedRecord& base, TextDrawState* state, std::uint16_t style, std::int32_t, std::int32_t, void* extra)
{
    auto& record = static_cast<RadicalRecord&>(base);
    const std::uint16_t tau = ChildStyle(style);
    const std::int32_t w = MathLayout::Metric(state, fontmetric::kRadicalHook);
    const std::int32_t e = MathLayout::Metric(state, fontmetric::kRadicalExtra);
    const std::int32_t k2 = 2 * MathLayout::Metric(state, fontmetric::kRuleThickness);
    const std::int32_t x = MathLayout::Metric(state, fontmetric::kXHeight);
    const std::int32_t r = MathLayout::Metric(state, fontmetric::kRadicalGap);
    // The index list sets its content in scriptscript style.
    const Extent index = LayoutPart(2, state, tau, extra);
    const Extent rad = LayoutPart(1, state, tau, extra);
    const int mathStyle = tau >> 8;
    // The gap over the radicand is a quarter of c. With k2 = 2, x = 20 and a radicand height of
    // 23, H is 2 + 23 + 5 = 30 when c is x.
    const std::int32_t c = (mathStyle >= 1 && mathStyle < 3) ? x : k2;
    std::int32_t H = k2 + rad.height + c / 4;
    std::int32_t D = rad.depth + e;
    const Extent sign = mathdelim::Measure(state, mathdelim::kRadicalSign, {H, D, rad.width});
    record.signWidth = sign.width;
    // A sign taller than requested is shared out evenly above and below: H = 30, D = 8 and a sign
    // of 42 give an excess of 4, so H = 32 and D = 10.
    const std::int32_t excess = sign.height + sign.depth - D - H;
    if (excess > 0) {
        H += excess / 2;
        D += excess / 2;
    }
    record.signHeight = H;
    const std::int32_t ws = sign.width;
    const std::int32_t u = (2 * ws) / 3;
    std::int32_t G = w;
    // G is the sign's left edge. Both the wide case and the right-aligned one end the index at G +
    // u. With ws = 30, u = 20 and w = 2, a width of 26 gives indexX = 6 and G = 12, ending at 32;
    // a width of 15 gives indexX = 7 and G = 2, ending at 22. An index narrower than ws / 3 is
    // centred on w + ws / 2 instead.
    if (index.width > u) {
        record.indexX = 3 * w;
        G = 3 * w - u + index.width;
    } else {
        record.indexX = index.width < ws / 3 ? w + (ws / 2 - index.width / 2) : w + (u - index.width);
    }
    if (!Index()) {
        G = w;
        record.indexX = 0;
    }
    // This puts the index's foot two thirds of the sign's full height below H + k2. With H = 30,
    // k2 = 2 and a sign of 39, the foot is 32 - 26 = 6 above the baseline.
    record.indexRaise = index.depth + H + k2 - (2 * (sign.height + sign.depth)) / 3;
    if (Index() && H + D > 0) {
        // The index ends short of the sign's long stroke (which rises from
        // the middle of the sign's foot to its top right corner) by twice
        // the rule at the height of the index's foot; an index pushed
        // past the node's left edge moves the sign and the radicand right.
        const std::int32_t foot = std::clamp<std::int32_t>(record.indexRaise - index.depth + D, 0, H + D);
        // With G = 2, ws = 30, H = 30, D = 9 and foot = 15, the stroke is at 2 + 15 + 5 = 22. For
        // k2 = 2 an index ending at 22 is 2 over and moves left by 2. The product is taken in 64
        // bits so it cannot overflow.
        const std::int32_t stroke = G + ws / 2 + static_cast<std::int32_t>(static_cast<std::int64_t>(ws / 2) * foot / (H + D));
        const std::int32_t over = record.indexX + index.width - (stroke - k2);
        if (over > 0) {
            record.indexX -= over;
            if (record.indexX < 0) {
                G -= record.indexX;
                record.indexX = 0;
            }
        }
    }
    // The height covers the rule above H, or a raised index that reaches higher.
    const std::int32_t height = std::max(Index() ? record.indexRaise + index.height : 0, H + k2);
    record.radicandX = ws + G + w;
    record.radicandRaise = 0;
    // Draw extends the rule by w past the radicand; r is blank space after it.
    const std::int32_t width = record.radicandX + rad.width + r + w;
    record.SetExtent({height, D, width}, 1);
    indexRemoved_ = false;
}

void RadicalNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<RadicalRecord*>(FindRecord(state ? state->Key() : 0));
    // Without a record nothing is drawn and the pen does not move.
    if (!record) return;
    const std::int32_t w = MathLayout::Metric(state, fontmetric::kRadicalHook);
    DrawPart(2, state, origin.x + record->indexX, origin.y - record->indexRaise);
    DrawPart(1, state, origin.x + record->radicandX, origin.y - record->radicandRaise);
    const std::int32_t depth = record->extent.depth;
    const std::int32_t H = record->signHeight;
    // m is half the sign's full height. For H = 30 and depth 10 it is 20 around a centre 10 above
    // the baseline, so the sign spans 30 above to 10 below.
    const std::int32_t m = (depth + H) / 2;
    const std::int32_t signX = origin.x + record->radicandX - w - record->signWidth;
    // The sign spans from the depth below the baseline up to H.
    mathdelim::Draw(state, mathdelim::kRadicalSign, signX, origin.y - (H - depth) / 2, m, record->signWidth);
    if (state && state->Facade()) {
        Extent rad;
        if (Radicand()) Radicand()->GetExtent(rad, state->Key());
        // At least one device unit, so the rule does not vanish at small sizes.
        const std::int32_t t = std::max<std::int32_t>(MathLayout::Metric(state, fontmetric::kRuleThickness), 1);
        const DrawExtent bar{t, 0, rad.width + 2 * w};
        state->Facade()->DrawRule(state->Key(), {origin.x + record->radicandX - w, origin.y - H}, bar, PenRecord{}, 0, 0);
    }
    AdvancePen(origin, skip, room, record->extent.width);
}

int RadicalNode::HitPart(const KeyedRecord& base, TextDrawState* state, const HitPoint& point)
{
    const auto& record = static_cast<const RadicalRecord&>(base);
    std::int32_t g = MathLayout::Metric(state, fontmetric::kRadicalHook);
    if (Index() && MathLayout::Metric(state, fontmetric::kRadicalIndexLimit) / 2 < Index()->RecordValue(state ? state->Key() : 0)) g *= 3;
    // Points this near the left edge belong to no part, so the caret can be placed before the
    // node.
    if (point.x < g) return 0;
    // The radicand from its left edge on; before it the index, which sits
    // in the crook of the sign.
    if (point.x >= record.radicandX) return 1;
    return Index() ? 2 : 0;
}

// Unlike HitPart, this also tests the height. A point above the radicand's top falls through to
// the index test, while one below the radicand still counts as the radicand.
int RadicalNode::NearPart(const KeyedRecord& base, DeviceKey key, const HitPoint& point)
{
    const auto& record = static_cast<const RadicalRecord&>(base);
    Extent radicand, index;
    if (Radicand()) Radicand()->GetExtent(radicand, key);
    if (point.x >= record.radicandX && point.y <= record.radicandRaise + radicand.height) return 1;
    if (!Index()) return 0;
    Index()->GetExtent(index, key);
    const bool within = point.y >= record.indexRaise - index.depth && point.y <= record.indexRaise + index.height;
    // Only the right edge is compared, so a point left of indexX at the index's height counts too.
    return point.x < record.indexX + index.width && within ? 2 : 0;
}

// The place is filled in even when the part is missing; callers tell by the null result.
ListNode* RadicalNode::PartPlace(const KeyedRecord& base, int index, DrawPoint& at) const
{
    const auto& record = static_cast<const RadicalRecord&>(base);
    at = index == 2 ? DrawPoint{record.indexX, record.indexRaise} : DrawPoint{record.radicandX, record.radicandRaise};
    return Part(index);
}
