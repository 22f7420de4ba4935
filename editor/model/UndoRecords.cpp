/*
 * Turns edits into stored text and plays that text back on the document tree. The recording side
 * writes the paragraph tag, the text tags and the lead-in into length-prefixed fields, and lets a
 * clip record write the removed content. ApplyUndoStep is the way back: it resolves the clip's
 * places against the tree as it stands, has RestoreTagState exchange tags and lead-in, then
 * replaces a range or inserts at a point. Root child indexes start at 1 with the lead-in first, so
 * its removal and insertion both shift the clip positions and the carets that hang on the root.
 */
#include "UndoRecords.h"

#include <cctype>
#include <string>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "CaretRecord.h"
#include "ClipRecord.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LivePositions.h"
#include "NodeFactory.h"
#include "RequestCodes.h"
#include "SavedMarks.h"
#include "TextConvert.h"
#include "TextDrawState.h"
#include "TextRun.h"

namespace {

// Argument slot of the paste request through which ApplyUndoStep hands over a second copy of the
// start position.
constexpr int kArgKeptPosition = 6;

// The writer state of stored text: options 0, 0, 1, 1, 0, 0.
TextWriterState StorageState()
{
    // LeadinKeepsText and TagStateText both write with this state, so the test for text and the
    // text then stored come from the same settings.
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    return state;
}

bool IsLeadin(const Element* node) { return node != nullptr && node->Kind() == kKindLeadin; }

bool AppendNamed(TextString& out, const TextString& text)
{
    if (!AppendUndoLength(out, static_cast<std::uint32_t>(text.GetLength()))) return false;
    out.Append(text);
    return true;
}

// A reader over a tag-state text; every read checks that the text holds it.
class FieldReader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit FieldReader(const TextString& text) : text_(text) {}
    bool AtEnd() const { return at_ >= static_cast<std::uint32_t>(text_.GetLength()); }
    bool Length(std::uint32_t& out)
    {
        if (!ReadUndoLength(text_, at_, out)) return false;
        at_ += kUndoLengthWidth;
        return true;
    }
    bool Text(TextString& out)
    {
        std::uint32_t length = 0;
        if (!Length(length)) return false;
        // Comparing with what is left, instead of adding length to at_, cannot wrap: a successful
        // Length leaves at_ at or before the end of the text.
        if (length > static_cast<std::uint32_t>(text_.GetLength()) - at_) return false;
        out = TextString(text_.c_str() + at_, static_cast<int>(length));
        at_ += length;
        return true;
    }

private:
    const TextString& text_;
    std::uint32_t at_ = 0;
};

// What a tag-state text says, read whole before anything is applied.
struct UndoTagState {
    // False when the stored name was empty; RestoreTagState then leaves the paragraph tag as it
    // is.
    bool hasParagraphTag = false;
    TagRef paragraphTag{};
    std::vector<TagRef> textTags;
    bool hasLeadinText = false;
    TextString leadinText;
};

// Reads the paragraph tag name, then optionally a count with that many tag names, then optionally
// the lead-in's text. A name that no store knows makes the whole text fail, and the caller has
// changed nothing by then.
bool ParseTagState(const TextString& text, TagProperties* properties, const EditContext* context, UndoTagState& out)
{
    FieldReader reader(text);
    TextString name;
    if (!reader.Text(name)) return false;
    if (!name.IsEmpty()) {
        if (!TagOfName(name, properties, context, out.paragraphTag)) return false;
        out.hasParagraphTag = true;
    }
    // The text may end here, since TagStateText writes no count when there are no text tags.
    if (reader.AtEnd()) return true;
    std::uint32_t count = 0;
    if (!reader.Length(count) || count > static_cast<std::uint32_t>(EditContext::kMaxTextTags)) return false;
    // The end of the text also ends the loop, so fewer names than the count announces are
    // accepted.
    for (std::uint32_t i = 0; i < count && !reader.AtEnd(); ++i) {
        TagRef tag{};
        if (!reader.Text(name) || !TagOfName(name, properties, context, tag)) return false;
        out.textTags.push_back(tag);
    }
    if (reader.AtEnd()) return true;
    if (!reader.Text(out.leadinText)) return false;
    out.hasLeadinText = true;
    // Nothing may follow the lead-in's text.
    return reader.AtEnd();
}

// Whether a read record can be replayed between start and end: an edit
// records its start before its end, so a reversed range was not made by one.
bool ReplayFits(AttrChain* start, AttrChain* end) { return end == nullptr || !start->IsAfter(end); }

// Moves every root-level index of a position by delta (never below 0).
void ShiftTop(AttrChain* position, int delta)
{
    if (position == nullptr) return;
    const int index = position->Index() + delta;
    position->SetIndex(index < 0 ? 0 : index);
}

}  // namespace

// ---- Undo steps and tag names ----------------------------------------------------------------

UndoStep::~UndoStep()
{
    // Long chains go without recursion.
    std::unique_ptr<UndoStep> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

TagNameStore::~TagNameStore() = default;

// Writes a field of fixed width, so that the reader needs no separator: a five-letter name is
// preceded by 0x0005, an empty one by six zeros. A length over the limit returns false and leaves
// out untouched.
bool AppendUndoLength(TextString& out, std::uint32_t length)
{
    if (length > kUndoMaxLength) return false;
    if (length == 0) {
        out.AppendText("000000");
    } else {
        out.Append(HexToText(length, 4, true));
    }
    return true;
}

bool ReadUndoLength(const TextString& text, std::uint32_t at, std::uint32_t& length)
{
    const auto total = static_cast<std::uint32_t>(text.GetLength());
    // The first test keeps the unsigned subtraction in the second from wrapping when at lies
    // behind the end.
    if (at > total || total - at < static_cast<std::uint32_t>(kUndoLengthWidth)) return false;
    const char* field = text.c_str() + at;
    const TextString copy(field, kUndoLengthWidth);
    // Zero is stored without the 0x prefix and would fail the check below.
    if (copy == "000000") {
        length = 0;
        return true;
    }
    if (field[0] != '0' || field[1] != 'x') return false;
    for (int i = 2; i < kUndoLengthWidth; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(field[i]))) return false;
    // Converts the copy and not field, because the text runs on behind the field and may go on
    // with hex digits: in 0x0003abc the letters belong to the name.
    length = static_cast<std::uint32_t>(HexTextToInt(copy.c_str()));
    return true;
}

// A null store, or one that keeps no names, makes the cast yield null and the result false.
bool TagNameOf(const TagRef& tag, TextString& out)
{
    const auto* names = dynamic_cast<const TagNameStore*>(tag.store);
    return names != nullptr && names->TagName(tag, out);
}

// Asks the store of the drawing state first and the document's own store only when that one is
// missing or does not know the name.
bool TagOfName(const TextString& name, TagProperties* properties, const EditContext* context, TagRef& out)
{
    if (const auto* names = dynamic_cast<const TagNameStore*>(properties))
        if (names->TagFromName(name, out)) return true;
    ContextDocument* document = context ? context->Document() : nullptr;
    if (const auto* names = document ? dynamic_cast<const TagNameStore*>(document->TagStore()) : nullptr)
        return names->TagFromName(name, out);
    return false;
}

// ---- Recording ---------------------------------------------------------------------------------

bool DocumentContext::LeadinKeepsText() const
{
    // Guards the look at child 1 below.
    if (RootIsEmpty()) return false;
    Element* first = root_->PeekChild(1);
    if (!IsLeadin(first)) return false;
    // A lead-in that writes nothing is rebuilt from the tags alone.
    ByteBuffer buffer(64);
    TextWriterState state = StorageState();
    return first->GetRangeText(buffer, state, nullptr, nullptr) > 0 && buffer.GetLength() > 0;
}

// An empty result means that no state could be written, and ApplyUndoStep then skips the tags. A
// document without any tags still gives six zeros, which on replay does take the present text tags
// off. With no paragraph tag and the text tags a and bc the fields are 000000, 0x0002, 0x0001a,
// 0x0002bc.
TextString DocumentContext::TagStateText() const
{
    TextString out;
    TextString name;
    const TagRef* paragraphTag = ParagraphTag();
    // A tag without a name is written as an empty field, which keeps the fields behind it in their
    // places.
    if (paragraphTag != nullptr && !TagNameOf(*paragraphTag, name)) name = TextString();
    if (!AppendNamed(out, name)) return TextString();
    const int count = GetTagCount();
    if (count == 0) return out;
    AppendUndoLength(out, static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const TagRef* tag = GetTagAt(i);
        if (tag == nullptr || !TagNameOf(*tag, name)) name = TextString();
        if (!AppendNamed(out, name)) return TextString();
    }
    if (LeadinKeepsText()) {
        ByteBuffer buffer(1024);
        TextWriterState state = StorageState();
        root_->PeekChild(1)->GetRangeText(buffer, state, nullptr, nullptr);
        if (!AppendNamed(out, TextString(buffer.GetData(), static_cast<int>(buffer.GetLength())))) return TextString();
    }
    return out;
}

void DocumentContext::RecordTagState(UndoStep* step) const
{
    if (step == nullptr || step->recordTags == 0) return;
    step->tagStateText = TagStateText();
}

// The clip is emptied in either case, also when there is no step to write to.
void DocumentContext::RecordClip(UndoStep* step, ClipRecord& clip)
{
    if (step != nullptr && (clip.list != nullptr || clip.tag != nullptr)) step->clipText = clip.WriteText();
    clip.Clear(true);
}

// Takes over the list. When it is null or has no children the result is false and clip keeps what
// it held; otherwise clip receives the list and its own copy of the position, so the caller's
// position stays the caller's.
bool DocumentContext::RecordDeletion(ClipRecord& clip, std::unique_ptr<ListNode> list, std::int32_t requestCode, const AttrChain* position,
                                     EngineRequest*)
{
    if (!list || list->ChildCount() == 0) return false;
    std::uint32_t flags = 0;
    list->ForEachChildUntil(0, 1, &flags, this);
    // Any request other than ReqDeleteRight counts as a backward deletion.
    const std::int32_t kind = requestCode == req::ReqDeleteRight ? ClipRecord::kForwardDeletion : ClipRecord::kBackwardDeletion;
    clip.Clear(true);
    clip.Set(kind, list.release(), AttrChain::Clone(position), nullptr);
    return true;
}

// ---- Replaying ---------------------------------------------------------------------------------

void DocumentContext::ShiftCaretIndexes(int delta)
{
    if (delta == 0 || !root_) return;
    for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h)) {
        CaretRecord* caret = carets_->At(h);
        AttrChain* position = caret ? caret->Position() : nullptr;
        // Positions that start at another node do not count the root's children and stay as they
        // are.
        if (position != nullptr && position->Node() == root_.get()) ShiftTop(position, delta);
    }
}

// Parses everything first, so a false result leaves the document unchanged. The new lead-in is not
// inserted here but handed over in pendingLeadin, because the clip's list may bring its own. shift
// becomes -1 when the old lead-in was removed; moving the carets by it is left to ApplyUndoStep.
bool DocumentContext::RestoreTagState(const TextString& text, TextDrawState* drawState, bool& changed, int& shift,
                                      std::unique_ptr<Element>& pendingLeadin)
{
    UndoTagState state;
    if (!ParseTagState(text, drawState ? drawState->Tags() : nullptr, this, state)) return false;

    if (GetTagCount() > 0) {
        if (root_ && IsLeadin(root_->PeekChild(1))) {
            // Nothing may go on naming the lead-in's inside.
            for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h)) {
                AttrChain* position = carets_->At(h) ? carets_->At(h)->Position() : nullptr;
                // The caret then names the lead-in as a whole, which stays meaningful after the
                // removal; a mark inside it loses its position instead.
                if (position && position->Node() == root_.get() && position->Index() == 1) position->DropNext();
            }
            for (int h = marks_->NextHandle(0); h != 0; h = marks_->NextHandle(h)) {
                LineMark* mark = marks_->At(h);
                if (mark && mark->position && mark->position->Node() == root_.get() && mark->position->Index() == 1 &&
                    mark->position->Next()) {
                    delete mark->position;
                    mark->position = nullptr;
                }
            }
            // Must come after both loops, which look for positions leading into this child.
            root_->RemoveChild(1, true, false);
            shift = -1;
            changed = true;
        }
        while (RemoveLastTextTag()) changed = true;
    }
    if (state.hasParagraphTag && SetParagraphTag(state.paragraphTag)) changed = true;
    for (const TagRef& tag : state.textTags) {
        // Stops as soon as as many tags stand as were recorded; a tag that AddTextTag refuses is
        // passed over.
        if (GetTagCount() >= static_cast<int>(state.textTags.size())) break;
        if (AddTextTag(tag)) changed = true;
    }
    if (GetTagCount() > 0) {
        if (state.hasLeadinText && root_) {
            TextRun reader(state.leadinText.c_str(), state.leadinText.GetLength(), drawState ? drawState->Tags() : nullptr);
            // A temporary list receives the parsed text, so malformed or unexpected content never
            // reaches the document.
            ListNode holder(kKindList, 1);
            if (holder.ReadContent(this, 1, &reader) != kReadMalformed && IsLeadin(holder.PeekChild(1))) {
                Element* leadin = holder.ChildAt(1);
                // The element has to leave the holder before the holder is destroyed, and
                // pendingLeadin owns it only if the removal succeeded; otherwise both would own
                // it.
                if (holder.RemoveChild(1, false, false)) pendingLeadin.reset(leadin);
            }
        }
        // Covers a state without lead-in text as well as text that did not yield a lead-in.
        if (!pendingLeadin) pendingLeadin = MakeLeadin(nullptr, true);
    }
    return true;
}

// Returns whether the document changed. outRedraw is 32 once a tag state or paragraph tag was
// restored, 1 when only content was replayed, else 0. On a successful replay caretA ends up at the
// start and caretB at the end of the replayed content.
bool DocumentContext::ApplyUndoStep(int caretA, int caretB, std::int32_t kind, const UndoStep* step, TextDrawState* drawState,
                                    std::int32_t& outRedraw)
{
    outRedraw = 0;
    if (step == nullptr || !root_) return false;
    TagProperties* properties = drawState ? drawState->Tags() : nullptr;

    // The clip text names places of the tree as it stands now, before the
    // tag state takes the lead-in out and puts one back: it is resolved
    // first, and its positions follow the lead-in's coming and going.
    ClipRecord record;
    // A clip that cannot be read does not end the step: the tag state below is still restored, and
    // only the content is left out.
    bool ok = record.ReadText(step->clipText, this, properties, root_.get());

    int shift = 0;
    bool changed = false;
    std::unique_ptr<Element> pendingLeadin;
    if (!step->tagStateText.IsEmpty()) {
        if (!RestoreTagState(step->tagStateText, drawState, changed, shift, pendingLeadin)) return false;
        outRedraw = 32;
    }
    if (ok && shift < 0) {
        // Content that lay inside the removed lead-in has no place any more.
        for (AttrChain* position : {record.start, record.end})
            if (position && position->Index() == 1 && position->Next()) ok = false;
        // Content recorded at index 3 moves to 2 here and back to 3 when a lead-in is inserted
        // below.
        if (ok) {
            ShiftTop(record.start, shift);
            ShiftTop(record.end, shift);
        }
    }

    if (pendingLeadin) {
        // A list that starts with its own lead-in would give the document two, so the pending one
        // is then dropped.
        const bool listBringsLeadin = ok && record.list != nullptr &&
                                      IsLeadin(record.list->PeekChildCount() > 0 ? record.list->PeekChild(1) : nullptr);
        if (!listBringsLeadin && root_->InsertChild(pendingLeadin.get(), 1, this)) {
            // The root owns the lead-in from here on; before a successful insertion it must stay
            // with the pointer.
            pendingLeadin.release();
            ++shift;
            changed = true;
            if (ok) {
                if (record.start && record.start->Index() == 0) {
                    record.start->SetIndex(1);
                } else {
                    ShiftTop(record.start, 1);
                }
                ShiftTop(record.end, 1);
            }
        }
    }
    // The net shift is applied once: removing and inserting a lead-in gives 0 and the carets keep
    // their indexes.
    ShiftCaretIndexes(shift);

    if (ok && record.list == nullptr) {
        // An old paragraph tag comes back only for a tag change.
        if (kind == ClipRecord::kParagraphTag && record.tag != nullptr && SetParagraphTag(*record.tag)) {
            changed = true;
            outRedraw = 32;
        }
    } else if (ok && record.start != nullptr) {
        AttrChain* start = record.start;
        std::unique_ptr<AttrChain> ownEnd;
        AttrChain* end = record.end;
        // Without a recorded end the step is an insertion at one point; the copy serves as the end
        // for saving marks, while record.end goes on telling the two cases apart.
        if (end == nullptr) {
            ownEnd.reset(start->Clone());
            end = ownEnd.get();
        }
        SavedMarkList saved;
        const bool fits = record.list == nullptr || ReplayFits(start, record.end);
        // Marks are saved before the content changes and put back only if the replay succeeds.
        const bool anySaved = fits && SaveMarksInRange(saved, start, end, this);
        if (record.list != nullptr && fits) {
            std::uint32_t removedFlags = 0;
            record.list->ForEachChildUntil(0, 2, &removedFlags, this);
            // The operations below work on a copy of the flags, and the drawing state gets its old
            // ones back whether they succeed or not.
            const std::uint32_t savedTyping = drawState ? drawState->Flags() : 0;
            std::uint32_t typing = savedTyping;
            bool success = false;
            if (record.end != nullptr) {
                ClipRecord scratch;
                Element* content = record.list;
                // The record lets go of the list, so content is its one holder; a callee that
                // takes the list sets content to null, and what remains is destroyed here.
                record.list = nullptr;
                success = root_->ApplyToRange(start, end, &typing, &content, 4, this, drawState, &scratch);
                // Whatever the range operation did not take is destroyed.
                if (content != nullptr) content->Destroy(1);
            } else {
                EngineRequest paste(req::ReqPaste, nullptr);
                AttrChain* kept = start->Clone();
                paste.SetPointer(kArgKeptPosition, kept);
                Element* content = record.list;
                record.list = nullptr;
                AttrChain* at = start->Clone();
                bool modified = false;
                const std::uint16_t answer = root_->ApplyRequestAt(paste, 3, at, 1, this, drawState, &modified, 0,
                                                                   ListNode::SlotForList(&content), &typing);
                if (content != nullptr) content->Destroy(1);
                success = answer != 0;
                if (success) {
                    // The inserted content lies between the kept position and
                    // the one handed over.
                    start->Assign(kept, false);
                    delete ownEnd.release();
                    ownEnd.reset(at);
                    // The former end was just deleted, so end must point to the new position
                    // before marks and carets use it.
                    end = at;
                    // ownEnd holds the position now; clearing at keeps the delete below from
                    // freeing it a second time.
                    at = nullptr;
                }
                delete at;
                delete kept;
            }
            if (drawState) drawState->SetFlags(savedTyping);
            if (success) {
                if (anySaved) RestoreMarks(saved, root_.get(), start, end, this);
                // Both carets get copies, since start and end are freed with the record or ownEnd.
                if (CaretRecord* a = carets_->At(caretA)) a->SetPosition(start->Clone());
                if (CaretRecord* b = carets_->At(caretB)) b->SetPosition(end->Clone());
                // Keeps a 32 set by the tag state.
                if (outRedraw == 0) outRedraw = 1;
                changed = true;
            }
        }
    }

    // Reached also when nothing was replayed, so the flags of both carets are cleared then too.
    if (CaretRecord* a = carets_->At(caretA)) a->flags = 0;
    if (CaretRecord* b = carets_->At(caretB)) b->flags = 0;
    pendingLeadin.reset();

    if (changed) {
        root_->SetRecordValueTree(0, 0, true);
        // Restored tags concern the whole tree, so the range covers all the root's children,
        // counted after the replay; a replay of content alone skips this.
        if (outRedraw == 32) {
            ShiftLivePositionsInRange(root_.get(), 0, root_->ChildCount(), 0, this, true);
            if (drawState) drawState->SetDirty(true);
        }
        SetTimeStampFlag(true);
    }
    return changed;
}
