/*
 * Keeps a named target in the text: a list node whose children are the target's own text, and
 * whose category and name form its key. With text, most operations go on to ListNode; without it,
 * the node acts as a single leaf, measured and drawn as the label in description_. Native text and
 * requests both fill the command, category and name, after which UpdateDescription has to rebuild
 * the label. New, renamed and removed keys are announced through objtext::Notify. PlaceOnLine
 * stores the label's extent per device key, and Draw and the hit tests read it back, so layout has
 * to come first.
 */
#include "text/TargetNode.h"

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "text/ObjectAppearance.h"
#include "text/ObjectText.h"
#include "text/LinkNode.h"
#include "text/TexLinkNode.h"
#include "RequestCodes.h"

using namespace targetcode;

namespace {

// First half of the pair in slot 0 by which ReqModifyObject addresses a target; the second half
// has to be 1.
constexpr std::int32_t kTargetStructure = 23;
// Goes with the key in each name record and in MakeUniqueKey, so the announcement and the search
// for a free key use the same class.
constexpr std::int32_t kTargetNameClass = 1;

}  // namespace

TargetNode::TargetNode(std::uint16_t argument) : ListNode(kKindTarget, argument) {}

TargetNode::TargetNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request) : ListNode(kKindTarget, argument)
{
    void* pointer = nullptr;
    DocumentContext* owner = context;
    // A non-null context in slot 7 takes the place of the one passed in; an absent or null one
    // leaves the caller's context in use.
    if (request.GetPointer(7, pointer) && pointer) owner = static_cast<DocumentContext*>(pointer);
    // Mode 1 announces the key without an old one, as a node being built replaces no earlier name.
    SetFromRequest(request, owner, 1);
}

// A copy keeps the target's texts: it is written as the same command.
TargetNode::TargetNode(const TargetNode& source, DocumentContext* context)
    : ListNode(source, context), description_(source.description_), category_(source.category_), name_(source.name_),
      command_(source.command_)
{
    // The tag is held by a unique_ptr, so the copy needs a TagRef of its own.
    if (source.tag_) tag_ = std::make_unique<TagRef>(*source.tag_);
}

TargetNode::~TargetNode() = default;

std::unique_ptr<Element> TargetNode::Clone(DocumentContext* context) const
{
    return std::unique_ptr<Element>(new TargetNode(*this, context));
}

// Category "sec" and name "a" give "sec.a"; without a category the key is just "a". ReadContent
// relies on this form when it cuts the category and the dot off a key again.
TextString TargetNode::KeyText() const { return category_.IsEmpty() ? name_ : category_ + "." + name_; }

// The label is not derived when drawn, so each change of category_ or name_ has to be followed by
// this call.
void TargetNode::UpdateDescription() { description_ = objtext::UiText(4192, "Target: ") + KeyText(); }

// Copies the tag, so the caller keeps its own. Null clears it, and the next PlaceOnLine of a
// target with text fetches one again if it has a draw state.
void TargetNode::SetTag(const TagRef* tag) { tag_ = tag ? std::make_unique<TagRef>(*tag) : nullptr; }

// ---- Empty mode ---------------------------------------------------------------------------------------------

Element* TargetNode::PeekChild(int index) const { return Empty() ? nullptr : ListNode::PeekChild(index); }
Element* TargetNode::ChildAt(int index) { return Empty() ? nullptr : ListNode::ChildAt(index); }
// An empty target counts as one item although PeekChild returns null for it, so the count alone
// does not prove that a child exists.
int TargetNode::PeekChildCount() const { return Empty() ? 1 : ListNode::PeekChildCount(); }
// This and the next two answers turn together: an empty target is opaque and no list, which
// matches its having no children or positions to offer.
bool TargetNode::IsListKind() const { return !Empty(); }
bool TargetNode::IsPlainListKind() const { return !Empty(); }
bool TargetNode::IsOpaque() const { return Empty(); }
// Two null bounds mean the whole target, which is one item whatever it holds.
bool TargetNode::IsSingleItemRange(AttrChain* from, AttrChain* to)
{
    if (Empty() || (!from && !to)) return true;
    return ListNode::IsSingleItemRange(from, to);
}
bool TargetNode::CanHoldPosition(AttrChain* position)
{
    if (Empty() || !position) return true;
    return ListNode::CanHoldPosition(position);
}
AttrChain* TargetNode::CreatePosition(std::int32_t where, std::int32_t a, std::int32_t b)
{
    if (Empty() || a) return nullptr;
    return ListNode::CreatePosition(where, a, b);
}
// With a set, reaching the outer edge counts as leaving the target. With three children and
// direction 2, a move from 1 to 2 returns true, but one from 2 to 3 returns false. The position
// has already been moved by then. A position that goes on into a child (Next() set) is not at the
// edge.
bool TargetNode::MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (Empty()) return false;
    if (!ListNode::MovePosition(position, direction, a, b, c)) return false;
    if (a && position && *position && !(*position)->Next()) {
        const std::int32_t index = (*position)->Index();
        if ((direction == 2 && index == ChildCount()) || (direction == 1 && index == 0)) return false;
    }
    return true;
}

// The part split off is put into a clone of this target, so both halves keep the same command,
// category and name, which is what MergeWith asks for to join them again. While ApplyToRange has
// splittingSelf_ set, the bare part is returned instead.
std::unique_ptr<Element> TargetNode::SplitOff(AttrChain* position, DocumentContext* context, std::int32_t mode)
{
    if (Empty()) return nullptr;
    std::unique_ptr<Element> part = ListNode::SplitOff(position, context, mode);
    if (!part || splittingSelf_) return part;
    std::unique_ptr<Element> target = Clone(context);
    target->SetChildren(part.get(), context, 1);
    return target;
}

// ---- Native text ----------------------------------------------------------------------------------------------

std::uint16_t TargetNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    if (scanner->Token().kind == kTokCommand) command_ = scanner->Token().command;
    TextString group;
    if (objtext::ReadBracedArgument(*scanner, group, false)) {
        if (command_ == kHyperDef) {
            category_ = group;
            if (objtext::ReadBracedArgument(*scanner, group, false)) name_ = group;
        } else {
            name_ = group;
        }
    }
    std::uint16_t answer = 0;
    if (objtext::ReadBracedArgument(*scanner, group, false) && !group.IsEmpty()) {
        // The text gets a scanner of its own over the group, so the list reader cannot run past
        // the closing brace. Reaching the end of that text is therefore a normal finish, not an
        // error.
        TextRun stream(group.c_str(), group.GetLength(), scanner->Tags());
        const std::uint16_t read = ListNode::ReadContent(context, style, &stream);
        if (read != 0 && read != kReadEndOfText) answer = kReadMalformed;
    }
    objtext::NameKeyRecord record{KeyText(), kTargetNameClass, TextString(), false};
    // An answer of 1 means the key was not accepted. A unique key is then requested from the edit
    // context and announced in turn, and name_ changes only if that second announcement is
    // accepted.
    if (objtext::Notify(context, objtext::kChangeNames, objtext::kNameRead, &record) == 1) {
        answer = kReadProblem;
        TextString unique = KeyText();
        EditContext* edit = objtext::AsEditContext(context);
        if (edit && edit->MakeUniqueKey(unique, kTargetNameClass)) {
            record.key = unique;
            if (objtext::Notify(context, objtext::kChangeNames, objtext::kNameRead, &record) != 1) {
                answer = answer == kReadProblem ? 0 : answer;
                // The unique key still carries the category, so its length plus one for the dot is
                // skipped: "sec.a1" with category "sec" gives Mid(4), which is "a1".
                name_ = category_.IsEmpty() ? unique : unique.Mid(category_.GetLength() + 1);
            }
        }
    }
    // Has to wait until here, since the name may have just been replaced by a unique one.
    UpdateDescription();
    return answer;
}

// With both bounds only the covered text is written, without the command around it. Otherwise the
// whole command is written, in the group order ReadContent expects, and an empty target still gets
// its last pair of braces. The result is the number of bytes added.
int TargetNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    if (start && end) return ListNode::GetRangeText(buffer, state, start, end);
    const std::uint32_t before = buffer.GetLength();
    // The choice stays on the node, so a later MakeRequest reports kHyperTarget as well.
    if (command_ == kUnset) command_ = kHyperTarget;
    objtext::AppendControlWord(buffer, static_cast<char16_t>(command_));
    if (command_ == kHyperDef) {
        buffer.AppendByte('{');
        objtext::Append(buffer, category_);
        buffer.AppendByte('}');
    }
    buffer.AppendByte('{');
    objtext::Append(buffer, name_);
    buffer.AppendText("}{");
    if (!Empty()) {
        state.first = 0;
        ListNode::GetRangeText(buffer, state, nullptr, nullptr);
    }
    buffer.AppendByte('}');
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests -------------------------------------------------------------------------------------------------

bool TargetNode::SetFromRequest(EngineRequest& request, DocumentContext* context, int mode)
{
    // Taken before the fields are overwritten, as the rename record needs the key the target had
    // until now.
    const TextString oldKey = KeyText();
    std::int32_t command = 0;
    if (request.GetInteger(1, command)) command_ = command;
    TextString text;
    request.GetTextString(2, text);
    text.Trim();
    if (command_ == kHyperDef) {
        SplitTargetText(text, category_, name_);
    } else {
        // A category left from an earlier kHyperDef would otherwise still show up in KeyText,
        // though this command does not write it.
        category_.Empty();
        name_ = text;
    }
    void* content = nullptr;
    if (request.GetPointer(3, content)) ApplyAttachedAttributes(static_cast<Element*>(content), nullptr, nullptr, context);
    UpdateDescription();
    if (mode != 0) {
        objtext::NameKeyRecord record{KeyText(), kTargetNameClass, TextString(), false};
        // A target that had no key before is announced without an old one, since there is nothing
        // to rename.
        if (mode == 3 && !oldKey.IsEmpty()) {
            record.oldKey = oldKey;
            record.hasOld = true;
        }
        objtext::Notify(context, objtext::kChangeNames, mode, &record);
    }
    return true;
}

bool TargetNode::SetContentFrom(Element* list, DocumentContext* context)
{
    if (!list) return false;
    // Works on a clone, so the caller's list stays as it is and remains the caller's.
    std::unique_ptr<Element> clone = list->Clone(context);
    SetChildren(clone.get(), context, 1);
    SetRecordValueTree(0, 0, true);
    return true;
}

// The content goes out as clones in a separate list owned by the request, so changes made to it do
// not reach the node until SetFromRequest is given them.
std::unique_ptr<EngineRequest> TargetNode::MakeRequest(DocumentContext* context, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    auto request = std::make_unique<EngineRequest>(req::ReqTargetProperties, nullptr);
    request->SetInteger(1, command_);
    request->SetTextString(2, KeyText());
    std::unique_ptr<ListNode> list = MakeListOfKind(kKindList, 1, context, nullptr);
    // Child indexes start at 1. The test for Empty() keeps the loop from running on a target
    // without text, and the list is then sent without children.
    for (int i = 1; !Empty() && i <= ListNode::PeekChildCount(); ++i) {
        if (const Element* child = ListNode::PeekChild(i)) {
            std::unique_ptr<Element> clone = child->Clone(context);
            // Appends at the end: a list that already holds two children takes the next one at
            // index 3. Once inserted, the clone belongs to the list and has to be released here;
            // if the insertion fails, it is freed.
            if (clone && list->InsertChild(clone.get(), list->ChildCount() + (list->IsEmpty() ? 0 : 1), context)) clone.release();
        }
    }
    list->SetRecordValueTree(0, 0, true);
    request->SetOwnedPointer(3, std::move(list));
    return request;
}

// A request aimed at the target is answered here first; with the caret in its text, the children
// are asked first and the target only takes what they left unanswered. An answer of 1 means
// handled.
std::uint16_t TargetNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                         DocumentContext* context, TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition,
                                         std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    // The target itself (a target without text also as the leaf before the
    // caret) answers Properties and takes its new settings.
    if (where == 2 || (where == 3 && Empty())) {
        if (code == req::ReqProperties) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
            if (made) RouteRequest(*made, true);
            return 1;
        }
        IdPair pair;
        if (code == req::ReqModifyObject && request.GetPair(0, pair) && pair.First() == kTargetStructure && pair.Second() == 1) {
            SetFromRequest(request, context, 3);
            SetRecordValueTree(0, 0, true);
            if (modified) *modified = true;
            return 1;
        }
    }
    // There is nothing inside to pass the request to.
    if (Empty()) return 0;
    std::uint16_t answer = ListNode::ApplyRequestAt(request, where, position, style, context, tagState, modified, a, outPosition, flags);
    // A delete at the caret that the list left unanswered still counts as handled by the target.
    if (where == 3 && answer == 0 && (code == req::ReqDeleteRight || code == req::ReqDeleteLeft)) answer = 1;
    // With the caret in the target's text, where nothing inside has a
    // dialog of its own: the target's dialog and its change.
    if (where == 3 && answer == 0 && code == req::ReqProperties) {
        std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
        if (made) RouteRequest(*made, true);
        answer = 1;
    }
    IdPair pair;
    if (where == 3 && answer == 0 && code == req::ReqModifyObject && request.GetPair(0, pair) && pair.First() == kTargetStructure &&
        pair.Second() == 1) {
        SetFromRequest(request, context, 3);
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
        answer = 1;
    }
    return answer;
}

// Null bounds address the whole target, which then answers Properties and its own change itself.
// Everything else goes to the list, or gets 0 when there is no text.
std::uint32_t TargetNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                              TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                              std::uint32_t* flags)
{
    if (!start && !end) {
        if (request.Code() == req::ReqProperties) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, nullptr, 0, 0, 0);
            if (made) RouteRequest(*made, true);
            return 1;
        }
        IdPair pair;
        if (request.Code() == req::ReqModifyObject && request.GetPair(0, pair) && pair.First() == kTargetStructure && pair.Second() == 1) {
            SetFromRequest(request, context, 3);
            SetRecordValueTree(0, 0, true);
            if (modified) *modified = true;
            return 1;
        }
    }
    if (Empty()) return 0;
    return ListNode::ApplyRequestToRange(request, start, end, style, tagState, context, modified, outPosition, flags);
}

std::uint32_t TargetNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    std::uint32_t answer = Empty() ? 0 : ListNode::ForEachChildUntil(a, b, flags, context);
    // The target's own key is announced after its children were visited, also when it is empty. b
    // picks the kind: 1 removed, 2 new, 3 or 4 updated; entry 0 of the table only fills the place
    // below them. The returned answer stays that of the children.
    if (b >= 1 && b <= 4) {
        static constexpr std::int32_t kDetails[5] = {0, objtext::kNameRemoved, objtext::kNameNew, objtext::kNameUpdated,
                                                     objtext::kNameUpdated};
        objtext::NameKeyRecord record{KeyText(), kTargetNameClass, TextString(), false};
        objtext::Notify(context, objtext::kChangeNames, kDetails[b], &record);
    }
    return answer;
}

// ---- Layout and drawing --------------------------------------------------------------------------------------------

void TargetNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                             void* extra)
{
    if (!Empty()) {
        // A target's text is drawn with the tag of the targets' appearance.
        if (!tag_ && drawState) tag_ = objtext::ObjectTag(*this, drawState);
        ListNode::PlaceOnLine(key, drawState, style, extent, line, extra);
        return;
    }
    KeyedRecord* record = GetRecord(key);
    // The style of the last measurement is kept as the node's argument, so a call with another
    // style measures the label again even if the record is valid.
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetArgument(style);
        DrawExtent text;
        if (drawState) objtext::MeasureLabel(*drawState, description_, text);
        record->SetExtent(Extent{text.height, text.depth, text.width}, 1);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) extent->Set(*record->GetExtent(), 0, 0, 0);
}

void TargetNode::AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to)
{
    if (Empty()) Element::AccumulateLine(key, line, x, from, to);
    else ListNode::AccumulateLine(key, line, x, from, to);
}

void TargetNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room)
{
    if (!Empty()) {
        ListNode::Draw(state, origin, position, skip, room);
        return;
    }
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const std::int32_t width = record ? record->extent.width : 0;
    if (width > 0 && state && state->Facade() && !state->HasOverlay()) {
        const std::u16string wide = objtext::Widen(description_);
        const DrawExtent box{record->extent.height, record->extent.depth, width};
        state->RealizeFont();
        state->Facade()->DrawTextAt(state->Key(), state->Font(), origin, wide.data(), static_cast<int>(wide.size()), &box);
    }
    origin.x += width;
    room += skip - width;
    skip = 0;
}

bool TargetNode::PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position)
{
    if (!Empty()) return ListNode::PointOnNode(point, state, position);
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    // No record for this device key means the label was not laid out there, so it cannot be hit.
    if (!record) return false;
    // The bounds are exclusive: with width 30, x 29 can hit and x 30 cannot.
    return point.x < record->extent.width && point.y > -record->extent.depth && point.y < record->extent.height;
}

// An empty target has no position inside and returns null, but still adjusts the caller's values
// by the half that was hit. With width 30, x 16 leaves x alone and adds 30 to q, while x 15
// becomes -15 and q stays.
AttrChain* TargetNode::PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                         std::int32_t& q, Extent* extent)
{
    std::int32_t& x = point.x;
    if (!Empty()) return ListNode::PositionFromPoint(point, position, state, a, b, q, extent);
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const std::int32_t width = record ? record->extent.width : 0;
    if (width / 2 < x) q += width;
    else x -= width;
    return nullptr;
}

std::int32_t TargetNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to,
                                     AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    auto* other = dynamic_cast<TargetNode*>(pattern);
    // Category and name both have to match; the command is not compared. A null pattern or another
    // kind of node fails the cast and gives 0.
    if (!other || !(other->category_ == category_) || !(other->name_ == name_)) return 0;
    if (Empty()) return 2;
    return ListNode::FindPattern(pattern, mode, flags, from, to, outStart, outEnd, context);
}

bool TargetNode::ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode,
                              DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    if (Empty()) return true;
    // Bounds that are null or at index 0 stand for the whole target; any other index means only a
    // part of its text is concerned.
    if ((from && from->Index() != 0) || (to && to->Index() != 0)) {
        // Set just around this call, so that a SplitOff made during it returns the bare part and
        // not a second target with the same key.
        splittingSelf_ = true;
        const bool done = ListNode::ApplyToRange(from, to, flags, content, mode, context, drawState, clipRecord);
        splittingSelf_ = false;
        return done;
    }
    // For the whole target the children are left alone here: a full copy goes to the front of the
    // undo list, if one is given, and false is returned.
    if (content && *content && (*content)->Kind() == kKindUndoList) {
        std::unique_ptr<Element> clone = Clone(context);
        if (clone && (*content)->InsertChild(clone.get(), 1, context)) clone.release();
    }
    return false;
}

// Joins two targets only if category, name and command all agree, as the halves made by SplitOff
// do; otherwise it returns 0 and changes nothing. The seam is where the other target's children
// begin, and outPosition receives a newly allocated position there.
std::uint16_t TargetNode::MergeWith(Element* other, DocumentContext* context, std::int32_t, AttrChain** outPosition)
{
    auto* target = dynamic_cast<TargetNode*>(other);
    if (!target || target == this || !(target->category_ == category_) || !(target->name_ == name_) || target->command_ != command_)
        return 0;
    const int seam = AppendChildrenOf(*this, *target, context);
    if (outPosition) *outPosition = new AttrChain(this, seam);
    SetRecordValueTree(0, 0, false);
    return 1;
}

bool TargetNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                             PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    if (!Empty()) return ListNode::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    // The label cannot be divided, so the box covers the full span given, whatever the positions
    // are.
    out.left = boxFrom;
    out.right = boxTo;
    return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
}

// Goes straight to Element even when the target has text, unlike the other position methods here,
// which use ListNode then.
std::uint16_t TargetNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                              AttrChain** before, AttrChain** after)
{
    return Element::PositionsNearOffset(point, position, key, a, b, before, after);
}

void TargetNode::MarkRange(MarkRangeBlock& block)
{
    // When the target was marked as a whole, its children must not be marked separately as well.
    if (MarkWholeWhenActive(block)) return;
    ListNode::MarkRange(block);
}
