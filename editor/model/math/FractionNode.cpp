/*
 * Implements the fraction as a document node: reading and writing its text form, answering edit
 * requests, matching patterns, and layout, drawing and hit testing. The settings are the shared
 * state: the constructors, ReadContent and the modify request fill them through Set, and the other
 * methods derive the command code, part style and delimiters from them. Layout must have filled a
 * record for a drawing key before Draw can use it, since Draw takes the positions from that record
 * and only reads the font metrics again for the bar. In part indexes 1 is the numerator and 2 the
 * denominator, while 0 means neither.
 */
#include "math/FractionNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DimenDevice.h"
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

namespace {

// The form of a command code and its size mode (0 automatic, 1 display,
// 2 text).
void SplitCommand(std::int32_t code, std::uint16_t& form, std::int32_t& size)
{
    // The seven forms repeat in three runs: 63000 to 63006 automatic, the next seven text, the
    // last seven display. So 63010 is form 63003 in text size and 63018 is form 63004 in display
    // size. The clamp turns a code outside the runs into the nearest form. CommandCode does the
    // reverse, so the offsets 7 and 14 must agree in both.
    size = 0;
    if (code > 63013) {
        size = 1;
        code -= 14;
    } else if (code >= 63007) {
        size = 2;
        code -= 7;
    }
    form = static_cast<std::uint16_t>(std::clamp<std::int32_t>(code, kFractionBar, kFractionThickDelimited));
}

std::int32_t LineKindOf(std::uint16_t form)
{
    if (form == kFractionBar || form == kFractionBarDelimited) return 1;
    if (form == kFractionThickBar || form == kFractionThickDelimited) return 2;
    return 0;
}

// Adapts mathdelim::Measure to the callback PlaceFraction expects. The context must be the
// TextDrawState that Layout passes, as the cast is unchecked.
Extent MeasureDelimiter(void* context, char16_t code, const Extent& cover)
{
    return mathdelim::Measure(static_cast<TextDrawState*>(context), code, cover);
}

}  // namespace

FractionNode::FractionNode(DocumentContext* context, std::int32_t lineKind, std::int32_t sizeMode, std::uint16_t left, std::uint16_t right,
                           std::uint16_t argument)
    : PartsNode(kKindFraction, argument, 2)
{
    // The settings come first because ChildStyle reads the form from them; in the other order the
    // parts would get the style of the default form.
    settings_.Set(sizeMode, lineKind, FractionSettings::CodeFor(lineKind, left, right), left, right, nullptr);
    const std::uint16_t style = ChildStyle(argument);
    parts_[0] = mathparts::NewPart(kKindNum, style, context);
    parts_[1] = mathparts::NewPart(kKindDenom, style, context);
}

FractionNode::FractionNode(std::int32_t commandCode, std::uint16_t argument) : PartsNode(kKindFraction, argument, 2)
{
    std::uint16_t form = kFractionBar;
    std::int32_t size = 0;
    SplitCommand(commandCode, form, size);
    settings_.Set(size, LineKindOf(form), form, 0, 0, nullptr);
}

FractionNode::FractionNode(const FractionNode& other, DocumentContext* context) : PartsNode(other, context)
{
    // Set takes the delimiters separately, so the packed pair is split and packed again. The
    // thickness is duplicated because each node owns its own through a unique_ptr.
    const std::uint32_t d = other.settings_.delimiters;
    settings_.Set(other.settings_.form, other.settings_.barKind, other.settings_.code, d >> 16, d & 0xFFFF,
                  other.settings_.thickness ? std::make_unique<DimenValue>(*other.settings_.thickness) : nullptr);
}

std::unique_ptr<Element> FractionNode::Clone(DocumentContext* context) const { return std::make_unique<FractionNode>(*this, context); }

std::unique_ptr<KeyedRecord> FractionNode::NewRecord(DeviceKey key) const { return std::make_unique<FractionRecord>(key); }

std::uint16_t FractionNode::CommandCode() const
{
    // The size mode is added back to the code as an offset; a mode outside 0 to 2 is written as
    // the ordinary bar.
    switch (settings_.form) {
    case 0: return settings_.code;
    case 1: return static_cast<std::uint16_t>(settings_.code + 14);
    case 2: return static_cast<std::uint16_t>(settings_.code + 7);
    default: return kFractionBar;
    }
}

// ---- Native text -------------------------------------------------------------------------------------------

std::uint16_t FractionNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    const std::uint16_t form = settings_.code;
    std::uint32_t left = 0, right = 0;
    std::unique_ptr<DimenValue> thickness;
    if (form == kFractionBar) {
        // An optional "[thickness]" right after the command.
        const char* text = scanner->Text();
        int at = scanner->Position();
        if (text && at < scanner->Length() && text[at] == '[') {
            // The text between the brackets becomes the dimension, and the scanner moves past the
            // closing one. If that is absent, everything up to the end is taken and the scanner
            // stops at the end.
            const int open = ++at;
            while (at < scanner->Length() && text[at] != ']') ++at;
            thickness = std::make_unique<DimenValue>(text + open, at - open);
            scanner->SetPosition(at < scanner->Length() ? at + 1 : at);
        }
    }
    // The comparison relies on the three delimited codes being the last of the enum. Both
    // delimiters are read before any thickness, the order in which GetRangeText writes them.
    if (form >= kFractionBarDelimited) {
        left = ReadDelimiter(*scanner);
        right = ReadDelimiter(*scanner);
        if (!left || !right) return kReadMalformed;
    }
    if (form == kFractionThickBar || form == kFractionThickDelimited) {
        TextString dimension;
        // When no braced argument can be read the thickness stays null, which Draw and
        // GetRangeText both treat as 1pt.
        if (objtext::ReadBracedArgument(*scanner, dimension, false))
            thickness = std::make_unique<DimenValue>(dimension.c_str(), dimension.GetLength());
    }
    // The command itself implies the round pair, so nothing is read for it here and GetRangeText
    // writes none.
    if (form == kFractionBinomial) {
        left = mathdelim::kLeftParen;
        right = mathdelim::kRightParen;
    }
    settings_.Set(settings_.form, LineKindOf(form), form, left, right, std::move(thickness));
    // Set keeps only a pair; a binomial's code stays what it was read as.
    settings_.code = form;

    const std::uint16_t childStyle = ChildStyle(style);
    // The answer stays malformed until both arguments have been read. If the numerator fails, no
    // new denominator is made.
    std::uint16_t answer = kReadMalformed;
    parts_[0] = mathparts::NewPart(kKindNum, childStyle, context);
    if (mathparts::ReadArgumentPart(*parts_[0], context, childStyle, *scanner) == kReadOk) {
        parts_[1] = mathparts::NewPart(kKindDenom, childStyle, context);
        if (mathparts::ReadArgumentPart(*parts_[1], context, childStyle, *scanner) == kReadOk) answer = kReadOk;
    }
    return answer;
}

int FractionNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // When both ends lie deeper inside the same part, only that part's text is written, without
    // the command. Any other range, including one from numerator to denominator, writes the whole
    // fraction. The result is the number of bytes appended in either case.
    if (start && end && start->Index() == end->Index() && start->Next() && end->Next()) {
        if (ListNode* part = Part(start->Index())) part->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    const std::uint16_t form = settings_.code;
    objtext::AppendControlWord(buffer, CommandCode());
    if (form >= kFractionBarDelimited) {
        mathdelim::Append(buffer, static_cast<char16_t>(settings_.delimiters >> 16));
        mathdelim::Append(buffer, static_cast<char16_t>(settings_.delimiters & 0xFFFF));
    }
    if (form == kFractionThickBar || form == kFractionThickDelimited) {
        // The braces are written even without a stated thickness, because ReadContent looks for a
        // braced argument after these codes.
        char text[32] = "1pt";
        if (settings_.thickness) settings_.thickness->FormatInto(text, sizeof text, false);
        buffer.AppendByte('{');
        buffer.AppendText(text);
        buffer.AppendByte('}');
    }
    mathparts::WriteGroup(buffer, state, Numerator());
    mathparts::WriteGroup(buffer, state, Denominator());
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests ----------------------------------------------------------------------------------------------

std::uint16_t FractionNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                           DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                           AttrChain** outPosition, std::uint32_t* flags)
{
    // The part holding the position is asked first, and a nonzero answer ends the matter. The
    // fraction acts on a request from inside only when its part has left it unanswered.
    if (where == 3) {
        const std::uint16_t answer = PassToPart(request, position, style, context, tagState, modified, a, outPosition, flags);
        if (answer) return answer;
    }
    bool changed = false;
    std::uint16_t answer = 0;
    const std::int32_t code = request.Code();
    const bool inside = where == 3 && position && position->Next();
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        if (where == 1 || where == 2) {
            // Deleting into a fraction whose denominator is empty leaves
            // the numerator's content in its place.
            const bool matches = (code == req::ReqDeleteRight && where == 1) || (code == req::ReqDeleteLeft && where == 2);
            // A delete to the right applies with where 1, a delete to the left with where 2. The
            // numerator is taken out of the node before it is dissolved, so it must not be used
            // here afterwards.
            if (matches && outPosition && Numerator() && !Numerator()->IsEmpty() && (!Denominator() || Denominator()->IsEmpty())) {
                answer = mathparts::DissolveInto(TakePart(1), where == 2, outPosition);
                changed = answer != 0;
            }
        } else if (inside) {
            // A delete that the part left unanswered stops here while the fraction has content;
            // for an empty fraction 0 is returned, leaving the request open to the caller.
            answer = IsEmpty() ? 0 : kHandled;
        }
        break;
    case req::ReqInsertNode: answer = (inside && flags) ? static_cast<std::uint16_t>(*flags & 8) : 0; break;
    case req::ReqModifyObject: {
        IdPair pair;
        if (where == 0 || !request.GetPair(0, pair) || !(pair == IdPair(3, 1))) break;
        std::int32_t lineKind = 0, size = 0, left = 0, right = 0;
        // Set before the integers are read, so a request without line kind or size counts as
        // handled but changes nothing. Absent delimiters stay 0.
        answer = kHandled;
        if (!request.GetInteger(1, lineKind) || !request.GetInteger(2, size)) break;
        request.GetInteger(3, left);
        request.GetInteger(4, right);
        // Packed by the same rule as in Set, so the comparison below is like with like: a left
        // delimiter with no right one gives 0 and equals a fraction without any. A request that
        // changes nothing leaves the modified flag and the records alone, and also keeps the
        // stated thickness.
        const std::uint32_t pair32 = (left != 0 && right != 0) ? (static_cast<std::uint32_t>(left & 0xFFFF) << 16) | (right & 0xFFFF) : 0;
        if (size == settings_.form && lineKind == settings_.barKind && pair32 == settings_.delimiters) break;
        // The part style depends on the form alone, so a change of bar or delimiters does not need
        // this step for the parts.
        if (size != settings_.form) {
            for (int i = 1; i <= 2; ++i) {
                if (Part(i)) Part(i)->SetRecordValueTree(0, 0, true);
            }
        }
        // The null thickness discards a stated one, so a thick bar set by this request is drawn
        // and written as 1pt.
        settings_.Set(size, lineKind,
                      FractionSettings::CodeFor(lineKind, static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right)),
                      static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right), nullptr);
        changed = true;
        break;
    }
    case req::ReqMoveUp:
    case req::ReqMoveDown: {
        if (!inside) break;
        const int from = position->Index();
        // Up works only from the denominator and down only from the numerator; otherwise the
        // answer stays 0. With two parts, 3 - from is the other one.
        if ((code == req::ReqMoveUp && from != 2) || (code == req::ReqMoveDown && from != 1)) break;
        MoveCaretTo(position, 3 - from, false);
        answer = kHandled;
        break;
    }
    case req::ReqNextField:
    case req::ReqPreviousField:
        if (!inside) break;
        // Next and previous lead to the same place, as there are only two fields: 3 - 1 is 2 and 3
        // - 2 is 1.
        MoveCaretTo(position, 3 - position->Index(), false);
        answer = kHandled;
        break;
    case req::ReqProperties:
        if (where == 0) break;
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        answer = kHandled;
        break;
    case req::ReqQueryObjectKind:
        // The details are offered wherever the position is, but only a position inside makes the
        // answer handled.
        AddToRequest(request, 0, 0, 0);
        answer = where == 3 ? kHandled : 0;
        break;
    default: break;
    }
    // Reached by the dissolving delete and the modify request, the two cases that set changed. The
    // caller may pass no modified flag.
    if (changed) {
        if (modified) *modified = true;
        SetRecordValueTree(0, 0, false);
    }
    return answer;
}

std::unique_ptr<EngineRequest> FractionNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    const std::uint16_t form = settings_.code;
    // A binomial is not plain: it has no bar but carries delimiters. Slots 1 to 4 hold line kind,
    // size, left and right in the order in which the modify request reads them; the delimiter
    // slots stay unset for a plain fraction.
    const bool plain = form == kFractionBar || form == kFractionNoBar || form == kFractionThickBar;
    auto request = std::make_unique<EngineRequest>(plain ? 99 : 64, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, settings_.barKind);
    request->SetInteger(2, settings_.form);
    if (!plain && settings_.delimiters) {
        request->SetInteger(3, static_cast<std::int32_t>(settings_.delimiters >> 16));
        request->SetInteger(4, static_cast<std::int32_t>(settings_.delimiters & 0xFFFF));
    }
    return request;
}

bool FractionNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Writes only if slots 0 and 1 both have type 0, so that details already entered are not
    // overwritten. Slot 0 gets 3 here but 1 in MakeRequest.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, 3);
    request.SetInteger(1, settings_.barKind);
    request.SetInteger(2, settings_.form);
    if (FractionSettings::PlacesDelimiters(settings_.code)) {
        request.SetInteger(3, static_cast<std::int32_t>(settings_.delimiters >> 16));
        request.SetInteger(4, static_cast<std::int32_t>(settings_.delimiters & 0xFFFF));
    }
    return true;
}

std::int32_t FractionNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain*,
                                       AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<FractionNode*>(pattern);
    // Bar kind and delimiters must agree; size and thickness are not compared, so a display
    // fraction can match a text one.
    if (!other || other->settings_.barKind != settings_.barKind || other->settings_.delimiters != settings_.delimiters) return 0;
    if (IsEmpty() && mode == 0) return 2;
    if (!Numerator() || !Denominator() || !other->Numerator() || !other->Denominator()) return 0;
    AttrChain* s = nullptr;
    AttrChain* e = nullptr;
    // The numerator only has to match. Its positions are deleted here, and those handed to the
    // caller come from the denominator.
    const std::int32_t first = Numerator()->FindPattern(other->Numerator(), 0, flags, nullptr, nullptr, &s, &e, context);
    delete s;
    delete e;
    if (first == 0) return 0;
    return Denominator()->FindPattern(other->Denominator(), 0, flags, nullptr, nullptr, outStart, outEnd, context);
}

// ---- Layout and drawing ------------------------------------------------------------------------------------

namespace {

// A rule of t logical units made at least a screen pixel thicker than one of
// normal units: the device rounds both to whole pixels.
std::int32_t ThickerOnScreen(TextDrawState& state, std::int32_t t, std::int32_t normal)
{
    constexpr std::int32_t kSpan = 4096;
    DrawPoint top, bottom;
    state.Facade()->LogicalToDevice(top, state.Key(), {0, 0});
    state.Facade()->LogicalToDevice(bottom, state.Key(), {0, kSpan});
    // The scale is taken over 4096 units, so that a single unit's rounding does not spoil it. A
    // span that maps to no pixels counts as one pixel per unit.
    std::int64_t pixels = bottom.y > top.y ? bottom.y - top.y : top.y - bottom.y;
    if (pixels <= 0) pixels = kSpan;
    const auto onScreen = [&](std::int64_t units) { return std::max<std::int64_t>((units * pixels + kSpan / 2) / kSpan, 1); };
    const std::int64_t wanted = onScreen(normal) + 1;
    if (onScreen(t) >= wanted) return t;
    // Rounded up, so the result covers the wanted pixels. With 512 pixels per span, a normal of 6
    // shows as 1 pixel and a t of 10 also as 1; two are wanted, and 16 units are returned.
    return static_cast<std::int32_t>((wanted * kSpan + pixels - 1) / pixels);
}

}  // namespace

void FractionNode::Layout(KeyedRecord& base, TextDrawState* state, std::uint16_t style, std::int32_t, std::int32_t, void* extra)
{
    auto& record = static_cast<FractionRecord&>(base);
    const std::uint16_t tau = ChildStyle(style);
    // The metrics and both parts are taken between this call and the closing ScriptShift, so they
    // belong to the parts' style; the last call names the fraction's own style again.
    MathLayout::ScriptShift(this, state, tau, true);
    const FractionMetrics metrics = FractionMetrics::Read(state);
    const Extent num = LayoutPart(1, state, tau, extra);
    const Extent den = LayoutPart(2, state, tau, extra);
    // PlaceFraction writes these five only when it places delimiters, so values from an earlier
    // layout of the same record would otherwise remain.
    record.leftWidth = record.leftHalf = record.rightWidth = record.rightHalf = record.rightX = 0;
    PlaceFraction(record, settings_, metrics, num, den, &MeasureDelimiter, state);
    record.valid = 1;
    MathLayout::ScriptShift(this, state, style, false);
}

void FractionNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<FractionRecord*>(FindRecord(state ? state->Key() : 0));
    // Without a record for this key nothing is drawn and the pen does not advance.
    if (!record) return;
    const std::uint16_t tau = ChildStyle(Argument());
    MathLayout::ScriptShift(this, state, tau, true);
    // Record heights count upwards while y on the device grows downwards here, hence the
    // subtraction.
    DrawPart(1, state, origin.x + record->numX, origin.y - record->numBase);
    DrawPart(2, state, origin.x + record->denomX, origin.y - record->denomBase);
    const std::int32_t axis = MathLayout::Metric(state, fontmetric::kMathAxis);
    const std::int32_t g = MathLayout::Metric(state, fontmetric::kFractionGap);
    const std::int32_t axisY = origin.y - axis;
    // The bar starts one gap in from the edge and ends one gap before the other, since the width
    // is four gaps more than the wider part and the bar two.
    std::int32_t barX = origin.x + g;
    if (settings_.delimiters && FractionSettings::PlacesDelimiters(settings_.code)) {
        mathdelim::Draw(state, static_cast<char16_t>(settings_.delimiters >> 16), origin.x, axisY, record->leftHalf, record->leftWidth);
        mathdelim::Draw(state, static_cast<char16_t>(settings_.delimiters & 0xFFFF), origin.x + record->rightX, axisY, record->rightHalf,
                        record->rightWidth);
        barX = origin.x + record->leftWidth + g;
    }
    if (settings_.barKind != 0 && state && state->Facade()) {
        // The bar is the rule thickness (or the stated one) centred on the
        // axis.
        const std::int32_t normal = std::max<std::int32_t>(MathLayout::Metric(state, fontmetric::kRuleThickness), 1);
        std::int32_t t = normal;
        if (settings_.barKind == 2) {
            // A thick bar without a thickness of its own has the one it is
            // written with.
            const DimenValue written("1pt", 3);
            const DimenValue& stated = settings_.thickness ? *settings_.thickness : written;
            const DimenDevice device(*state);
            t = std::max<std::int32_t>(stated.ToDevice(&device), 1);
            // A bar stated thicker than the font's rule stays thicker on the
            // screen: rounded to whole pixels, a bar of 1pt and the font's
            // rule are both one pixel high at 100 %.
            const DimenValue normalLength(normal, stated.UnitCode(), &device);
            if (stated.Value() > normalLength.Value()) t = ThickerOnScreen(*state, t, normal);
        }
        // The two halves add up to t even when it is odd: 5 is split into 3 and 2.
        const DrawExtent bar{t - t / 2, t / 2, record->barLength};
        state->Facade()->DrawRule(state->Key(), {barX, axisY}, bar, PenRecord{}, settings_.barKind == 2 ? 1 : 0, 0);
    }
    MathLayout::ScriptShift(this, state, Argument(), false);
    AdvancePen(origin, skip, room, record->extent.width);
}

int FractionNode::HitPart(const KeyedRecord& base, TextDrawState* state, const HitPoint& point)
{
    const auto& record = static_cast<const FractionRecord&>(base);
    if (settings_.delimiters && FractionSettings::PlacesDelimiters(settings_.code)) {
        // The delimiters' outer halves belong to the places beside it.
        if (point.x < record.leftWidth / 2) return 0;
        if (point.x > record.rightX + record.rightWidth / 2) return 0;
    } else {
        // Without delimiters, the strip of one gap on either side, where the bar does not reach,
        // counts as outside.
        const std::int32_t g = MathLayout::Metric(state, fontmetric::kFractionGap);
        if (point.x < g || point.x > record.extent.width - g) return 0;
    }
    // Above the axis the numerator, on it and below the denominator.
    const int index = point.y > MathLayout::Metric(state, fontmetric::kMathAxis) ? 1 : 2;
    return Part(index) ? index : 0;
}

int FractionNode::NearPart(const KeyedRecord& base, DeviceKey key, const HitPoint& point)
{
    const auto& record = static_cast<const FractionRecord&>(base);
    Extent numerator, denominator;
    if (Part(1)) Part(1)->GetExtent(numerator, key);
    if (Part(2)) Part(2)->GetExtent(denominator, key);
    int index = 0;
    // The bounds come from the record and the parts' extents: a numerator base of 20 with depth 4
    // puts its bottom at 16. Unlike HitPart, this does not look at x.
    if (point.y >= record.numBase - numerator.depth) {
        index = 1;
    } else if (point.y <= record.denomBase + denominator.height) {
        index = 2;
    }
    return index && Part(index) && !Part(index)->IsEmpty() ? index : 0;
}

ListNode* FractionNode::PartPlace(const KeyedRecord& base, int index, DrawPoint& at) const
{
    const auto& record = static_cast<const FractionRecord&>(base);
    // An index other than 1 gets the denominator's place. The y is a height above the baseline,
    // not a device position, and is set even when the part returned is null.
    at = index == 1 ? DrawPoint{record.numX, record.numBase} : DrawPoint{record.denomX, record.denomBase};
    return Part(index);
}
