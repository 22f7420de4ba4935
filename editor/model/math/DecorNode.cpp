/*
 * Puts a mark, frame, underline or accent around one child part that holds the content. A request,
 * step or position goes through this node to the part, which adds one chain level with index 1 in
 * front of the part's own chain. Layout places the part first, then widens its extent by the room
 * for the mark and keeps the result in a record per device key; drawing and hit testing read that
 * record, so the node has to be placed before either works. A change of content marks the record
 * stale, and the next placement measures again.
 */
#include "math/DecorNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "math/MathParts.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "RequestCodes.h"

namespace {

// Slot 0 of a query is filled with this number, and a modify request is taken only when its first
// pair is this number with 1.
constexpr std::int32_t kDecorStructure = 9;

// The box of a decoration's mark over (or under) content of a width: the
// view's stretchy form of the mark spanning the content, at least as wide
// as the character the mark is drawn with (stretched is then set), or that
// character's own box when the view has no stretchy form.
DrawExtent MarkBox(TextDrawState* state, char16_t glyph, std::int32_t contentWidth, bool& stretched)
{
    DrawExtent mark{0, 0, 0};
    stretched = false;
    if (!state) return mark;
    state->CharExtent(DrawFacade::DrawnCharacter(glyph), mark);
    // The view gets the drawn character's height and depth as a start and may change them. The
    // width is settled here: a 40 wide character over content 100 wide gives 100, over content 20
    // wide it stays 40.
    DrawExtent wide{mark.height, mark.depth, std::max(contentWidth, mark.width)};
    if (state->Facade() && state->Facade()->MeasureStretchy(state->Key(), state->Font(), glyph, wide)) {
        mark = {wide.height, wide.depth, std::max(contentWidth, mark.width)};
        stretched = true;
    }
    return mark;
}

}  // namespace

// Copies field by field, so a field added to the record must be added here too or the clone loses
// it.
std::unique_ptr<KeyedRecord> DecorRecord::Clone() const
{
    auto copy = std::make_unique<DecorRecord>(key);
    copy->extent = extent;
    copy->flags = flags;
    copy->contentX = contentX;
    copy->extraX = extraX;
    copy->markWidth = markWidth;
    return copy;
}

// The part's kind follows from the code alone. The building constructor and ReadContent both use
// this mapping, so a decoration made by the editor and one read from text get the same kind of
// part.
std::int32_t DecorNode::ChildKindOf(char16_t code)
{
    if (code == kFrame || code == kFrameTight) return kKindFramed;
    if (code == kUnderline || code == kAccent) return kKindUnderlined;
    return kKindDecored;
}

// Two codes can share a glyph, as 0xF666 and 0xF66D do, because the side comes from above_ and not
// from the glyph. The answer 0 means there is no stretchy mark and sends Measure and Draw on to
// their frame and accent branches.
char16_t DecorNode::MarkGlyph(char16_t code)
{
    switch (code) {
    case 0xF666:
    case 0xF66D: return 0xE099;
    case 0xF667:
    case 0xF66E: return 0xE09A;
    case 0xF668:
    case 0xF66F: return 0xE09B;
    case 0xF669:
    case 0xF670: return 0xE09C;
    case 0xF66A: return 0xE09D;  // over brace
    case 0xF671: return 0xE09E;  // under brace
    case 0xF66B: return 0xE09F;  // wide hat
    case 0xF66C: return 0xE0A0;  // wide tilde
    default: return 0;
    }
}

// Leaves the part null until ReadContent makes it, which is why the other methods test child_
// before they use it.
DecorNode::DecorNode(char16_t code, bool above, std::uint16_t argument) : Element(kKindDecor, argument), code_(code), above_(above) {}

DecorNode::DecorNode(DocumentContext* context, char16_t code, bool above, std::uint16_t argument)
    : Element(kKindDecor, argument), code_(code), above_(above)
{
    child_ = mathparts::NewPart(ChildKindOf(code), ChildStyle(argument), context);
}

// The part is cloned into the given context, so the copy shares no content with the original.
DecorNode::DecorNode(const DecorNode& other, DocumentContext* context)
    : Element(other), code_(other.code_), above_(other.above_), accent_(other.accent_),
      child_(mathparts::ClonePart(other.child_.get(), context))
{}

std::unique_ptr<Element> DecorNode::Clone(DocumentContext* context) const { return std::make_unique<DecorNode>(*this, context); }

std::unique_ptr<KeyedRecord> DecorNode::NewRecord(DeviceKey key) const { return std::make_unique<DecorRecord>(key); }

std::int32_t DecorNode::GetMode() { return (code_ == kUnderline || IsFrame(code_)) ? 0 : 2; }

// The style the content is set in. A frame starts over with 1 whatever surrounds it, while
// underline and accent pass the style on. For the marks a style with bit 1 set becomes one with
// bit 2: 0x0001 gives 0x302, 0x0501 gives 0x0502, and 0x302 stays as it is. Placing, reading and
// requests must all use this, or the part is measured in one style and edited in another.
std::uint16_t DecorNode::ChildStyle(std::uint16_t style) const
{
    if (code_ == kUnderline || code_ == kAccent) return style;
    if (IsFrame(code_)) return 1;
    if (!(style & 1)) return style;
    return (style >> 8) == 0 ? 0x302 : static_cast<std::uint16_t>((style & 0xFF00) | 2);
}

// Index and position are handed on as they come, because nodes are placed in the part and not in
// the decoration itself. Without a part nothing is placed and the answer is false.
bool DecorNode::PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace,
                           bool destroyReplaced, bool keepSource)
{
    return child_ && child_->PlaceNodes(node, index, context, position, mode, replace, destroyReplaced, keepSource);
}

bool DecorNode::InsertChild(Element* node, int index, DocumentContext* context)
{
    return child_ && child_->InsertChild(node, index, context);
}

AttrChain* DecorNode::NewPosition(std::int32_t a)
{
    if (!child_) return nullptr;
    auto* position = new AttrChain(this, 1);
    position->SetNext(child_->NewPosition(a));
    return position;
}

// Only the plain request, with a and b both zero, gets a position; the caller must be ready for
// null.
AttrChain* DecorNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    if (a || b || !child_) return nullptr;
    auto* position = new AttrChain(this, 1);
    position->SetNext(child_->CreatePosition(atStart, 0, 0));
    return position;
}

// Counts one level for this node on top of the part's depth. A missing end is passed on as null,
// not refused.
std::int32_t DecorNode::RangeDepth(AttrChain* start, AttrChain* end)
{
    if (!child_) return 1;
    return child_->RangeDepth(start ? start->Next() : nullptr, end ? end->Next() : nullptr) + 1;
}

bool DecorNode::StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t b)
{
    if (!position || !child_) return false;
    // The inner chain is detached first, so that the part can replace or extend it without this
    // level still holding it. With no position yet, the part gets null and the step enters the
    // decoration from outside.
    AttrChain* inner = *position ? (*position)->TakeNext() : nullptr;
    // When the part cannot step, the inner chain is deleted and the caller's outer level stays
    // behind without a tail. After false the position must not be taken as a place inside the
    // content.
    if (!child_->StepCharacter(&inner, context, forward, b) || !inner) {
        delete inner;
        return false;
    }
    if (!*position) *position = new AttrChain(this, 1);
    (*position)->SetIndex(1);
    (*position)->SetNext(inner);
    return true;
}

// ---- Native text -----------------------------------------------------------------------------------------------

std::uint16_t DecorNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    // The accent character has to be taken from the current token before the argument is read,
    // since reading moves the scanner on. The first accent of the token wins; a token without
    // accents gives its own character.
    if (code_ == kAccent) {
        const TextToken& token = scanner->Token();
        accent_ = token.accentCount > 0 ? token.accents[0] : token.ch;
    }
    const std::uint16_t childStyle = ChildStyle(style);
    // A fresh part replaces one from an earlier read, so old content never mixes with the new.
    child_ = mathparts::NewPart(ChildKindOf(code_), childStyle, context);
    return mathparts::ReadArgumentPart(*child_, context, childStyle, *scanner);
}

int DecorNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // A range with both ends inside the content writes just that content, without control word or
    // braces. A range that touches the node itself falls through and writes the whole decoration.
    if (start && end && start->Next() && end->Next() && child_) {
        if (IsFrame(code_)) state.math = 0;
        child_->GetRangeText(buffer, state, start->Next(), end->Next());
        return static_cast<int>(buffer.GetLength() - before);
    }
    if (code_ == kAccent) {
        GetMarkupServices().AppendAccentedAsTeX(buffer, &accent_, 1, 0, (Argument() & 2) != 0);
    } else {
        objtext::AppendControlWord(buffer, code_);
    }
    // The braces are written even around empty content, because ReadContent expects an argument
    // after the control word.
    buffer.AppendByte('{');
    if (child_ && !child_->IsEmpty()) {
        state.first = 0;
        child_->GetRangeText(buffer, state, nullptr, nullptr);
    }
    buffer.AppendByte('}');
    state.separator = 0;
    // Only a write with both range ends given clears this; a write of the whole tree keeps the
    // state it came with.
    if (start && end) state.taggedRun = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests --------------------------------------------------------------------------------------------------

std::uint16_t DecorNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                        DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                        std::uint32_t* flags)
{
    // The content gets the first chance at a request made inside. It sees 3 when the chain goes on
    // below it and 2 when the place is on the part itself.
    if (where == 3 && position && child_) {
        bool childChanged = false;
        const std::uint16_t answer = child_->ApplyRequestAt(request, position->Next() ? 3 : 2, position->Next(), ChildStyle(style), context,
                                                            tagState, &childChanged, a, outPosition, flags);
        // The part reports into a flag of its own, so that this node learns of the change and
        // marks its own measure stale before the caller hears of it. This happens even when the
        // answer is 0 and the request goes on to the cases below. The part is not touched again,
        // hence not deep.
        if (childChanged) {
            if (modified) *modified = true;
            SetRecordValueTree(0, 0, false);
        }
        if (answer) return answer;
    }
    const std::int32_t code = request.Code();
    IdPair pair;
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft:
        // A delete at a place inside that the content did not take stops
        // there; a delete that reaches the decoration from outside takes
        // it whole, which the container does (its removal is undoable).
        if (IsEmpty()) return 0;
        return where == 3 ? 1 : 0;
    case req::ReqInsertNode: return (where == 3 && flags && (*flags & 8)) ? 1 : 0;
    case req::ReqModifyObject: {
        // Also from a place inside: Properties opens the dialog from inside
        // an empty decoration, and its answer comes back to the same place.
        if (!request.GetPair(0, pair) || !(pair == IdPair(kDecorStructure, 1))) return 0;
        // The current values stand in as defaults before slots 1 and 2 are read.
        std::int32_t newCode = code_, newAbove = above_ ? 1 : 0;
        request.GetInteger(1, newCode);
        request.GetInteger(2, newAbove);
        // Checked before the cast to 16 bits, which would otherwise cut 0x1F66A down to the valid
        // looking 0xF66A.
        if (newCode <= 0 || newCode > 0xFFFF) return 0;
        // A request that changes nothing counts as handled but does not set modified, so the
        // document is not marked as changed.
        if (newCode == code_ && (newAbove == 1) == above_) return 1;
        code_ = static_cast<char16_t>(newCode);
        above_ = newAbove == 1;
        const std::int32_t kind = code_ == kUnderline ? kKindUnderlined : (IsFrame(code_) ? kKindFramed : kKindDecored);
        // The part keeps its content and only changes its kind.
        if (child_) child_->SetKind(kind);
        if (modified) *modified = true;
        // Deep, unlike after a change of content: a new code can change the result of ChildStyle,
        // so the part's own measure is stale as well.
        SetRecordValueTree(0, 0, true);
        return 1;
    }
    case req::ReqProperties:
        // From inside, only an empty decoration opens its properties; with content the request is
        // left to the caller.
        if (where == 1 || (where == 3 && !IsEmpty())) return 0;
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        return 1;
    case req::ReqQueryObjectKind:
        // The answer is 0 although the slots may now be filled, so the caller goes on asking.
        // AddToRequest refuses slots already in use, and the first object to fill them stays.
        if (where != 3) AddToRequest(request, 0, 0, 0);
        return 0;
    default: return 0;
    }
}

// Slots 1 and 2 carry code and side in the same places where the modify request is read, so the
// answer can go back in the same layout.
std::unique_ptr<EngineRequest> DecorNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqDecorProperties, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, code_);
    request->SetInteger(2, above_ ? 1 : 0);
    return request;
}

bool DecorNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, kDecorStructure);
    request.SetInteger(1, code_);
    request.SetInteger(2, above_ ? 1 : 0);
    return true;
}

std::int32_t DecorNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain*, AttrChain* to,
                                    AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<DecorNode*>(pattern);
    // Decorations with different codes never match, whatever they contain; with equal codes the
    // search moves on to the two contents.
    if (!other || other->code_ != code_) return 0;
    if (IsEmpty()) return to ? 0 : 2;
    if (!child_ || !other->child_) return 0;
    return child_->FindPattern(other->child_.get(), mode, flags, nullptr, nullptr, outStart, outEnd, context);
}

// ---- Layout and drawing ----------------------------------------------------------------------------------------

void DecorNode::Measure(DecorRecord& record, TextDrawState* drawState, std::uint16_t style, void* extra)
{
    const bool frame = IsFrame(code_);
    // A frame measures in its own font. The call with 1 here and the one with 0 at the end form a
    // pair, so a return added between them would leave the font selected.
    if (frame) MathLayout::SelectNodeFont(this, drawState, style, 1);
    const DeviceKey key = drawState ? drawState->Key() : record.key;
    const std::int32_t t = mathparts::FontMetric(drawState, fontmetric::kRuleThickness);
    Extent box;
    if (child_) {
        LineState line;
        line.Init();
        // The part must be placed before its extent is read. It gets a line state of its own, so
        // its width is not added to the caller's line as well.
        child_->PlaceOnLine(key, drawState, ChildStyle(style), nullptr, &line, extra);
        child_->GetExtent(box, key);
    }
    const std::int32_t contentWidth = box.width;
    record.contentX = 0;
    record.markWidth = 0;
    if (const char16_t glyph = MarkGlyph(code_)) {
        bool stretched = false;
        const DrawExtent mark = MarkBox(drawState, glyph, contentWidth, stretched);
        // One rule thickness lies between content and mark, the other beyond the mark. With
        // content 10 high, a mark of height 3 and depth 1 and a rule of 1, the node becomes 16
        // high: the mark's baseline is at 12, its top at 15.
        const std::int32_t grow = mark.height + mark.depth + 2 * t;
        if (above_) box.height += grow;
        else box.depth += grow;
        // The sign tells which of the two is inset. A mark of 40 over content of 20 gives 10 and
        // the content moves right; a mark of 20 over content of 40 gives -10 and the mark moves
        // right. Readers of contentX therefore clamp it at zero.
        record.contentX = (mark.width - contentWidth) / 2;
        if (code_ == 0xF66B || code_ == 0xF66C) {
            box.width = std::max(contentWidth, mark.width);
            record.markWidth = std::min(contentWidth, mark.width);
        } else {
            box.width = mark.width;
            record.markWidth = mark.width;
        }
    } else if (frame) {
        const std::int32_t m = code_ == kFrame ? mathparts::FontMetric(drawState, fontmetric::kFrameMargin) : 0;
        const std::int32_t f = mathparts::FontMetric(drawState, fontmetric::kDescent);
        // Each side takes the margin and two rule thicknesses. With t 1, m 3 and content 50 wide
        // the node is 60 wide and the content starts at 5.
        box.width += 4 * t + 2 * m;
        box.height += f + 2 * t;
        box.depth += f + 2 * t;
        record.contentX = m + 2 * t;
        record.markWidth = box.width;
    } else if (code_ == kAccent) {
        // The accent stands on the content's top, centred over it; the
        // node holds both, as wide as the wider of the two.
        DrawExtent mark{0, 0, 0};
        if (drawState) drawState->CharExtent(accent_, mark);
        const std::int32_t top = box.height;
        box.height = top + std::max<std::int32_t>(mark.height, 0);
        // An accent that hangs below the baseline of the whole node adds depth: with content 10
        // high, a mark depth of 12 reaches 2 below it.
        box.depth = std::max(box.depth, mark.depth - top);
        box.width = std::max(contentWidth, mark.width);
        record.contentX = (mark.width - contentWidth) / 2;
        record.markWidth = mark.width;
    }
    record.SetExtent(box, 1);
    if (frame) MathLayout::SelectNodeFont(this, drawState, style, 0);
}

void DecorNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                            void* extra)
{
    auto* record = static_cast<DecorRecord*>(GetRecord(key));
    // A measure is reused only for the style it was made in, which is kept as the node's argument.
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        // The style is stored because Draw selects the frame's font by it and the next placement
        // compares against it.
        SetArgument(style);
        Measure(*record, drawState, style, extra);
        // Marks only this node's record as valid; the part took care of its own while it was
        // placed in Measure.
        SetRecordValueTree(key, 1, false);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(record->extent, 0, 0, 0);
}

void DecorNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    auto* record = static_cast<DecorRecord*>(FindRecord(state ? state->Key() : 0));
    // Nothing was placed for this device, so nothing is drawn and origin and room stay as they
    // were.
    if (!record) return;
    const bool frame = IsFrame(code_);
    if (frame) MathLayout::SelectNodeFont(this, state, Argument(), 1);
    const std::int32_t t = mathparts::FontMetric(state, fontmetric::kRuleThickness);
    Extent content;
    if (child_) child_->GetExtent(content, state->Key());
    if (const char16_t glyph = MarkGlyph(code_)) {
        bool stretched = false;
        // Worked out again with the same inputs as in Measure, so the mark fits the room left for
        // it only while font and content are unchanged since then.
        const DrawExtent mark = MarkBox(state, glyph, content.width, stretched);
        // The mark sits in the room between the content and the record's
        // edge, centred over the decoration.
        const std::int32_t markX = origin.x + std::max<std::int32_t>(0, -record->contentX);
        // The mark's baseline, with y growing downwards. Above, with origin 100, content height
        // 10, rule 1 and mark depth 1, it is 88.
        const std::int32_t y = above_ ? origin.y - content.height - t - mark.depth : origin.y + content.depth + t + mark.height;
        if (!stretched || !state->Facade()->DrawStretchy(state->Key(), state->Font(), glyph, {markX, y}, mark))
            state->DrawChar({markX, y}, DrawFacade::DrawnCharacter(glyph));
    } else if (frame && state->Facade()) {
        // The frame is drawn one rule thickness inside the node's box on each side, which leaves
        // that much space free around it.
        const DrawExtent box{record->extent.height - t, record->extent.depth - t, record->extent.width - 2 * t};
        state->Facade()->DrawRule(state->Key(), {origin.x + t, origin.y}, box, PenRecord{}, 0, 2);
    } else if (code_ == kAccent) {
        state->DrawChar({origin.x + std::max<std::int32_t>(0, -record->contentX), origin.y - content.height}, accent_);
    }
    if (frame) MathLayout::SelectNodeFont(this, state, Argument(), 0);
    if (child_) {
        DrawPoint at{origin.x + record->extraX + std::max<std::int32_t>(0, record->contentX), origin.y};
        // The part is drawn whole: nothing to skip, and its full width as room.
        std::int32_t childSkip = 0, childRoom = child_->RecordValue(state->Key());
        child_->Draw(state, at, nullptr, childSkip, childRoom);
    }
    const std::int32_t width = record->extent.width;
    // The pen moves past the node for whatever follows on the line. A room of 100 with skip 5 and
    // width 30 becomes 75, and the skip is then used up.
    origin.x += width;
    room += skip - width;
    skip = 0;
}

void DecorNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    SetRecordValue(key, valid);
    // The part is reached only when its own measure has to change too; a shallow call lets it keep
    // a measure that is still good.
    if (deep && child_) child_->SetRecordValueTree(key, valid, deep);
}

// ---- Hit testing -----------------------------------------------------------------------------------------------

AttrChain* DecorNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t a, std::int32_t b, std::int32_t& q,
                                        Extent* extent)
{
    auto* record = static_cast<DecorRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record || !child_) return Element::PositionFromPoint(point, nullptr, state, a, b, q, extent);
    const std::int32_t offset = record->extraX + std::max<std::int32_t>(0, record->contentX);
    // A point left of the content belongs to the node itself. One to the right still goes to the
    // part.
    if (point.x < offset) return Element::PositionFromPoint(point, nullptr, state, a, b, q, extent);
    HitPoint inner{point.x - offset, point.y};
    q += offset;
    AttrChain* sub = child_->PositionFromPoint(inner, nullptr, state, a, b, q, extent);
    // The part may find no place, so a position made by the part itself stands in and the caller
    // still lands inside.
    if (!sub) sub = child_->CreatePosition(0, 0, 0);
    if (!sub) return nullptr;
    auto* position = new AttrChain(this, 1);
    position->SetNext(sub);
    return position;
}

std::uint16_t DecorNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                             AttrChain** before, AttrChain** after)
{
    auto* record = static_cast<DecorRecord*>(FindRecord(key));
    if (!record || !child_) return 0xFFFF;
    const std::int32_t offset = record->extraX + std::max<std::int32_t>(0, record->contentX);
    // With a position already inside, the margin test is skipped. At offset 5 and content width
    // 50, x 3 or 56 gives 0xFFFF only when coming from outside.
    const bool inside = position && position->Next();
    // The margins around the content belong to the decoration itself.
    if (!inside && (point.x < offset || point.x > offset + child_->RecordValue(key))) return 0xFFFF;
    // The content sits on the node's baseline.
    HitPoint inner{point.x - offset, point.y};
    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = child_->PositionsNearOffset(inner, inside ? position->Next() : nullptr, key,
                                                             ChildStyle(static_cast<std::uint16_t>(a)), b, &innerBefore, &innerAfter);
    // The part may have moved the point, so it is brought back to this node's coordinates.
    point.x = inner.x + offset;
    // The chains from the part belong to this method now. One the caller has no slot for is
    // deleted, the others get this node's level in front.
    for (auto [slot, sub] : {std::pair{before, innerBefore}, std::pair{after, innerAfter}}) {
        if (!sub) continue;
        if (!slot) {
            delete sub;
            continue;
        }
        auto* wrapped = new AttrChain(this, 1);
        wrapped->SetNext(sub);
        *slot = wrapped;
    }
    return answer;
}

bool DecorNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                            PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    const DeviceKey key = state ? state->Key() : 0;
    auto* record = static_cast<DecorRecord*>(FindRecord(key));
    // Both ends must reach into the content; an end on the node itself is left to the base class.
    if (!record || !child_ || !from || !to || !from->Next() || !to->Next())
        return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    const DrawPoint content{origin.x + record->extraX + std::max<std::int32_t>(0, record->contentX), origin.y};
    Extent extent;
    child_->GetExtent(extent, key);
    // Filled in before the part is asked, so the part can narrow these values. They span the
    // content's height and depth, not the room of the mark.
    out.top = content.y + extent.height;
    out.bottom = content.y - extent.depth;
    out.left = boxFrom;
    out.right = boxTo;
    out.point = content;
    return child_->PositionBox(from->Next(), to->Next(), boxFrom, boxTo, content, out, state, a, b);
}

void DecorNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    out = OffsetPair{};
    auto* record = static_cast<DecorRecord*>(FindRecord(state ? state->Key() : 0));
    if (!record || !child_) return;
    AttrChain* from = start && start->Next() ? start->Next() : nullptr;
    AttrChain* to = end && end->Next() ? end->Next() : nullptr;
    // Both ends share the same offset, so it cancels out and the part's answer holds unchanged.
    if (from && to) {
        child_->RangeOffset(out, state, from, to);
        return;
    }
    // An end on the node itself (or none) is the node's edge.
    const std::int32_t offset = record->extraX + std::max<std::int32_t>(0, record->contentX);
    const std::int32_t width = record->extent.width;
    OffsetPair inner;
    // From the node's edge to a place inside. With offset 5, an inner distance of 20 and a start
    // before the node, first is 25; a start at index 1 or more counts from the right edge, which
    // takes the width off.
    if (to) {
        child_->RangeOffset(inner, state, nullptr, to);
        const std::int32_t left = start && start->Index() >= 1 ? width : 0;
        out.first = offset + inner.first - left;
        out.second = inner.second;
    } else if (from) {
        // From a place inside to the node's edge. With width 60, offset 5 and inner distance 20,
        // first is 35; an end at index 0 lies before the node and gives -25.
        child_->RangeOffset(inner, state, nullptr, from);
        const std::int32_t right = end && end->Index() == 0 ? 0 : width;
        out.first = right - (offset + inner.first);
    } else {
        // Neither end is inside, so the result is the full width, or zero when both lie on the
        // same edge. A missing start counts as the left edge and a missing end as the right.
        const std::int32_t left = start && start->Index() >= 1 ? width : 0;
        const std::int32_t right = end && end->Index() == 0 ? 0 : width;
        out.first = right - left;
    }
}
