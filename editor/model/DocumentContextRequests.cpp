// Editing requests of a paragraph at a caret and over a selection, and the
// searches: what a request means for the paragraph as a whole (its tags,
// its lead-in, the typing state, paste lists, undo recording and the
// nesting limits) is decided here; the rest is handed to the root's
// request operations.
#include "DocumentContextRequests.h"

#include <cstring>
#include <memory>
#include <utility>

#include "AppAlerts.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ClipRecord.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LivePositions.h"
#include "NodeFactory.h"
#include "SavedMarks.h"
#include "SearchCounters.h"
#include "TagRef.h"
#include "TextDrawState.h"
#include "UndoRecords.h"
#include "AlertIds.h"
#include "RequestCodes.h"

LeadinControl::~LeadinControl() = default;
FoundTextRecord::~FoundTextRecord() = default;
FoundTextMatcher::~FoundTextMatcher() = default;

// The length is set to 0 first, so each piece replaces the one before. Empty text leaves an empty
// piece, and Append is not called for it.
void FoundTextRecord::SetPiece(const ByteBuffer& text)
{
    piece.SetLength(0);
    if (text.GetLength() > 0) piece.Append(text.GetData(), text.GetLength());
}

namespace {

// Request codes.
constexpr std::int32_t kReqWholeRange = req::ReqCode2;
constexpr std::int32_t kReqRemoveTextTag = req::ReqParagraphOp22;
constexpr std::int32_t kReqAddTextTag = req::ReqParagraphOp28;
constexpr std::int32_t kReqParagraphTag = req::ReqParagraphOp29;
constexpr std::int32_t kReqTagNames = req::ReqNodeAction103;

// Typing flags of the draw state.
constexpr std::uint32_t kTypingText = 1;
// The four typing flags have the same values as the typing mode numbers 1, 2, 4 and 8. The default
// branch of SetTypingMode relies on this when it ors the mode straight into the flags.
constexpr std::uint32_t kTypingMath = 2;
constexpr std::uint32_t kTypingTag = 4;
constexpr std::uint32_t kTypingNoTag = 8;

// Argument 0 of request ReqDeleteRight and ReqDeleteLeft over a range.
constexpr std::int32_t kDeleteWithBlank = 65535;
// With this value the selection is not simply deleted: its replacement is read from the buffer in
// argument 1 and put in by ReplaceRange.
constexpr std::int32_t kDeleteReplaceByText = 65534;
// Turns the last mode of the range deletion from 0 into 3.
constexpr std::int32_t kDeleteBeforePaste = 18;

// The paragraph tag's flag that lets typing start in mathematics.
constexpr std::int32_t kTagFlagMathFirst = 1;
// The tag kind of lead-ins that keep their level's text.
constexpr std::int32_t kTagLeadinField = 5;
// The "=" sign, as a special character.
constexpr std::int32_t kEqualsSign = 61;

// Upper bound for the loops that walk a position step by step. A loop that reaches it just stops
// where the position then stands; no error is reported.
constexpr int kStepGuard = 100000;

bool IsLeadin(const Element* node) { return node != nullptr && node->Kind() == kKindLeadin; }

// Without a draw state the typing flags read as 0 and SetTyping writes nowhere, so for the length
// of a request the flags live in RequestRun::typing.
std::uint32_t TypingOf(const TextDrawState* drawState) { return drawState ? drawState->Flags() : 0; }

void SetTyping(TextDrawState* drawState, std::uint32_t flags)
{
    if (drawState) drawState->SetFlags(flags);
}

void DropPendingTag(TextDrawState* drawState)
{
    if (drawState) drawState->SetPendingTag(nullptr);
}

DeviceKey KeyOf(const TextDrawState* drawState) { return drawState ? drawState->Key() : 0; }

// An object that takes no room on its line (a vertical space, an index
// entry, a strut) but has properties of its own: the properties request
// stops at it instead of passing over it to the object before. These
// kinds describe themselves without a position.
bool HasOwnProperties(Element& leaf, DocumentContext* context)
{
    switch (leaf.Kind()) {
    case kKindTexButton:
    case kKindWyrInput:
    case kKindSpace:
    case kKindUbSpace:
    case kKindLabel:
    case kKindTexLink:
    case kKindTarget:
    case kKindZksLink: return leaf.MakeRequest(context, nullptr, 0, 0, 0) != nullptr;
    // An object of any other kind answers false, so if it has no width the caller steps over it to
    // the object before.
    default: return false;
    }
}

// The answer of GetInteger is not looked at: the fallback is preset and stands when the slot gives
// no value. A caller that must tell a missing argument from a present one has to test SlotType as
// well.
std::int32_t IntArgument(const EngineRequest& request, int slot, std::int32_t fallback)
{
    std::int32_t value = fallback;
    request.GetInteger(slot, value);
    return value;
}

// The cast from void* is unchecked, so T must be the very type that the requester stored in the
// slot. A slot without a pointer gives null.
template <typename T> T* PointerArgument(const EngineRequest& request, int slot)
{
    void* pointer = nullptr;
    return request.GetPointer(slot, pointer) ? static_cast<T*>(pointer) : nullptr;
}

// A tag named by a request argument: a tag reference in a 40-byte block, or
// a tag name looked up in the draw state's tag properties (else the
// document's tag store).
bool TagArgument(const EngineRequest& request, int slot, TextDrawState* drawState, const EditContext* context, TagRef& out)
{
    void* block = nullptr;
    if (request.GetBlock40(slot, block)) {
        // A block argument that holds null means no tag at all; the name lookup below is not tried
        // as a second chance.
        if (block == nullptr) return false;
        // The tag is copied into the caller's own TagRef, so the result stays usable when the
        // block goes away. The block must hold at least the size of a TagRef.
        std::memcpy(&out, block, sizeof out);
        return true;
    }
    TextString name;
    if (!request.GetTextString(slot, name) || name.IsEmpty()) return false;
    return TagOfName(name, drawState ? drawState->Tags() : nullptr, context, out);
}

// A null tag equals nothing, not even another null.
bool SameTag(const TagRef* a, const TagRef* b) { return a != nullptr && b != nullptr && TagEquals(*a, *b); }

// Can answer null for a node that is of the lead-in kind but does not implement the control, so
// callers test the kind and the control separately.
LeadinControl* LeadinControlOf(Element* node) { return IsLeadin(node) ? dynamic_cast<LeadinControl*>(node) : nullptr; }

// The group kind of a typing mode (1 TEXT, 2 MATH, 4 TAGDRUN, 8 NOTAGSLIST).
std::int32_t GroupKindOfMode(std::int32_t mode)
{
    // The mode is compared as a single value, not as a set of bits: a combination such as 3 gives
    // kind 0.
    switch (mode) {
    case 1: return kKindText;
    case 2: return kKindMath;
    case 4: return kKindTagdRun;
    case 8: return kKindNoTagsList;
    default: return 0;
    }
}

bool InMathematics(const AttrChain* position) { return position && StyleMathStyle(position->StyleAt(1)) != 0; }

// A named node: the kind (and value) of the base matcher, and the name.
class NamedNodeMatcher : public NodeMatcher {
public:
    NamedNodeMatcher(std::int32_t kind, std::int32_t value, const TextString& name) : NodeMatcher(kind, value, -1), name_(name) {}
    bool Matches(const Element* node) const override
    {
        if (!NodeMatcher::Matches(node)) return false;
        TextString key;
        // A node that has no key text never matches, even when the name looked for is empty,
        // because GetKeyText must succeed first.
        return node->GetKeyText(key) && key == name_;
    }

private:
    TextString name_;
};

// A tagged run of one tag.
class TaggedRunMatcher : public NodeMatcher {
public:
    // The tag is only borrowed and must outlive the matcher. A null tag makes every tagged run
    // match, while a given tag never matches a run that has none, since SameTag refuses null.
    explicit TaggedRunMatcher(const TagRef* tag) : NodeMatcher(kKindTagdRun), tag_(tag) {}
    bool Matches(const Element* node) const override
    {
        return NodeMatcher::Matches(node) && (tag_ == nullptr || SameTag(node->GetTag(), tag_));
    }

private:
    const TagRef* tag_;
};

// The undo list of a deletion, handed back as the list it is.
std::unique_ptr<ListNode> AsList(Element* node)
{
    if (node == nullptr) return nullptr;
    if (auto* list = dynamic_cast<ListNode*>(node)) return std::unique_ptr<ListNode>(list);
    // The node belongs to this function from the call on, so one that is not a list is destroyed
    // here instead of being left to the caller.
    node->Destroy(1);
    return nullptr;
}

// Takes the pointer by reference and clears it, so calling it twice on the same variable does no
// harm. The end of ApplyRequestAtCaret depends on that for a refused paste.
void DestroyNode(Element*& node)
{
    if (node) node->Destroy(1);
    node = nullptr;
}

}  // namespace

// ---- One request at a caret -----------------------------------------------------------------------

struct DocumentContext::RequestRun {
    // Holds references to the caller's request and redraw value, so a run must not outlive the
    // call that made it. Writing run.redraw is writing the caller's variable.
    RequestRun(EngineRequest& request, std::int32_t& redraw) : request(request), code(request.Code()), redraw(redraw) {}

    EngineRequest& request;
    // A copy of the request's code that may be changed on its own: inserting content goes on as
    // ReqPaste here while the request keeps its own code. The follow-up steps look at this copy,
    // not at the request.
    std::int32_t code;
    std::int32_t& redraw;
    TextDrawState* drawState = nullptr;
    UndoStep* step = nullptr;
    int caret = 0;
    CaretRecord* record = nullptr;
    // The caret's own position.
    AttrChain* position = nullptr;
    // Where the common step runs (the caret's position unless a request
    // stepped a copy), and the span against which the other carets are
    // saved (null: the place where it runs).
    AttrChain* at = nullptr;
    // Owns the copy that "at" points to when a request stepped away from the caret. Resetting it
    // while "at" is still in use would leave that pointer dangling.
    std::unique_ptr<AttrChain> stepped;
    std::unique_ptr<AttrChain> spanStart;
    std::unique_ptr<AttrChain> spanEnd;
    // The in/out list of deletions and pastes.
    Element* list = nullptr;
    // The working copy of the draw state's flags. Code that changes it has to write it back with
    // SetTyping, or the two drift apart.
    std::uint32_t typing = 0;
    // The flags as they were when the request began. A request that must not use up pending typing
    // sets this to 0, which switches off step 7 of ApplyRequestAtCaret.
    std::uint32_t initialTyping = 0;
    std::uint16_t style = 1;
    // What the root answered: 0 means the request was not taken. Bit 2 is also looked at after
    // ReqDeleteLeft, to tell the caller that paragraphs are to be joined.
    std::uint16_t answer = 0;
    // Collects what undo needs to know. Both entry points hand it to RecordClip as their last act,
    // so a return before that point records nothing.
    ClipRecord clip;
    SavedMarkList saved;
    bool savedAny = false;
};

// Checks a caret against the tree as it is now and gives null for a stale one. Example: a path
// with index 3 in the paragraph and a second level below is accepted only if the second level's
// node is the paragraph's child 3.
AttrChain* DocumentContext::ValidCaretPosition(int caret) const
{
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return nullptr;
    // A caret kept from before an edit elsewhere may name nodes that are
    // gone: every level must name the child that the level above holds.
    Element* node = root_.get();
    for (AttrChain* level = position; level != nullptr; level = level->Next()) {
        if (level->Node() != node || level->Index() < 0) return nullptr;
        // The index may equal the child count, since index n is the place after child n and 0 the
        // place before the first child.
        if (level == position && level->Index() > root_->ChildCount()) return nullptr;
        if (level->Next() == nullptr) break;
        // A level with another level below it must have an index of at least 1, because index n
        // names child n as the one entered; index 0 has no child to enter.
        node = level->Index() >= 1 ? node->ChildAt(level->Index()) : nullptr;
        if (node == nullptr) return nullptr;
    }
    return position;
}

// The delta is handed to the live positions of the whole paragraph. RunTagRequest passes -1 after
// it has taken the lead-in away and 0 when the number of children stayed the same.
void DocumentContext::RelayoutParagraph(int delta)
{
    root_->SetRecordValueTree(0, 0, true);
    ShiftLivePositionsInRange(root_.get(), 0, root_->ChildCount(), delta, this, true);
}

// The common step of the caret requests: saves the other carets, lets the root carry the request
// out at the chosen place and copies the typing flags back. The caller still has to deal with
// whatever is left in run.list and has to bring the saved carets back with RestoreMarks.
bool DocumentContext::RunRequestHere(RequestRun& run)
{
    AttrChain* at = run.at ? run.at : run.position;
    AttrChain* start = run.spanStart ? run.spanStart.get() : at;
    AttrChain* end = run.spanEnd ? run.spanEnd.get() : at;
    // Must come before the root is asked: the request may change the very nodes that the other
    // carets name, and then their places could no longer be worked out.
    run.savedAny = SaveMarksInRange(run.saved, start, end, this);
    const bool carriesList = run.code == req::ReqDeleteRight || run.code == req::ReqDeleteLeft || run.code == req::ReqPaste;
    AttrChain* out = nullptr;
    // One in/out slot of the root's operation serves two purposes. For deletions and pastes it
    // carries run.list, which the caller then owns; for the other requests it may come back with a
    // position, which is not wanted here and is deleted below.
    AttrChain** slot = carriesList ? ListNode::SlotForList(&run.list) : &out;
    bool modified = false;
    std::uint32_t flags = run.typing;
    run.answer = root_->ApplyRequestAt(run.request, 3, at, run.style, this, run.drawState, &modified, 0, slot, &flags);
    run.typing = flags;
    SetTyping(run.drawState, flags);
    delete out;
    // Only raises 0 to 1. A larger value that is already set, such as 32, must not be lowered.
    if (modified && run.redraw == 0) run.redraw = 1;
    return run.answer != 0;
}

void DocumentContext::SetTypingMode(RequestRun& run)
{
    std::uint32_t f = run.typing;
    // A missing argument reads as mode 0, which ends in the default branch and leaves the flags as
    // they were.
    const std::int32_t mode = IntArgument(run.request, 0, 0);
    switch (mode) {
    case 4: {
        TagRef tag{};
        if (TagArgument(run.request, 1, run.drawState, this, tag)) {
            if (run.drawState) run.drawState->SetPendingTag(std::make_shared<const TagRef>(tag));
        } else {
            DropPendingTag(run.drawState);
        }
        // Typing in a tag and typing without tags exclude each other, so the no-tag flag goes when
        // the tag flag comes. This happens even if the argument named no usable tag; then only the
        // pending tag is dropped.
        f = (f & ~kTypingNoTag) | kTypingTag;
        break;
    }
    case 8: {
        // A pending tag is first simply cancelled. Example: flags 4 in plain text become 0, but
        // inside a tagged run and nothing else they become 8, because the run itself must be left
        // too. Without a pending tag, being in any zone is enough to set 8.
        const std::uint32_t zones = run.position->ContextFlags(nullptr);
        if (f & kTypingTag) {
            DropPendingTag(run.drawState);
            f &= ~kTypingTag;
            if (zones == kZoneTaggedRun) f |= kTypingNoTag;
        } else if (zones != 0) {
            f |= kTypingNoTag;
        }
        break;
    }
    // TEXT and MATH replace each other while the other bits stay: flags 1 become 2, flags 5 become
    // 6, and flags 8 become 10. The next case does the same in the opposite direction.
    case 2: f = (f & kTypingText) ? ((f & ~kTypingText) | kTypingMath) : (f | kTypingMath); break;
    case 1: f = (f & kTypingMath) ? ((f & ~kTypingMath) | kTypingText) : (f | kTypingText); break;
    default: f |= static_cast<std::uint32_t>(mode); break;
    }
    run.typing = f;
    SetTyping(run.drawState, f);
}

// Argument 3 decides what is asked for: an integer only shows or hides the lead-in, and anything
// else adds the tag, in which case a pointer there names the previous tag. The integer case has to
// be sorted out first because it must not add a tag.
bool DocumentContext::AddTextTagRequest(RequestRun& run)
{
    EngineRequest& request = run.request;
    TagRef tag{};
    if (!TagArgument(request, 0, run.drawState, this, tag)) return false;
    DocumentServices* services = GetDocumentServices();
    Element* first = RootIsEmpty() ? nullptr : root_->PeekChild(1);

    // Only showing or hiding the lead-in of the first text tag.
    if (request.SlotType(3) == kSlotInteger) {
        const bool show = IntArgument(request, 3, 0) != 0;
        // Showing and hiding is refused unless the tag named is the first text tag the paragraph
        // already has.
        if (GetTagCount() == 0 || !TagEquals(tag, *GetTagAt(0))) return false;
        if (IsLeadin(first)) {
            LeadinControl* control = LeadinControlOf(first);
            // A lead-in that is already in the wanted state answers false, so nothing is redrawn
            // for it.
            if (control == nullptr || control->Shown() == (show ? 1 : 0)) return false;
            control->SetShown(show ? 1 : 0);
            first->SetRecordValueTree(0, 0, true);
        } else {
            if (!show) return false;
            std::unique_ptr<Element> leadin = MakeLeadin(&request, true);
            if (!leadin || !root_->InsertChild(leadin.get(), 1, this)) return false;
            // After a successful insertion the paragraph owns the lead-in, so the smart pointer
            // must let go of it. After a failed one it is still owned here and is freed on return.
            leadin.release();
            // The new lead-in becomes child 1 and pushes the others up, so the carets must follow:
            // one at index 3 has to stand at 4 to keep its place in the text.
            ShiftCaretIndexes(1);
        }
        RelayoutParagraph(1);
        run.redraw = 32;
        return true;
    }

    // A refused tag ends the request before the lead-in is touched, so the tags and the lead-in
    // stay in step.
    if (!AddTextTag(tag)) return false;
    if (!IsLeadin(first)) {
        if (std::unique_ptr<Element> leadin = MakeLeadin(&request, false)) {
            if (root_->InsertChild(leadin.get(), 1, this)) {
                leadin.release();
                ShiftCaretIndexes(1);
            }
        }
    } else {
        // Argument 1 gets 0 only if the previous tag is this same tag and its kind is the field
        // kind; otherwise it gets 1. Argument 3 is overwritten with 1 or 0 to say whether the two
        // tags were equal, so its pointer must be read before that.
        std::int32_t value = 1;
        const TagRef* previous = PointerArgument<const TagRef>(request, 3);
        if (previous != nullptr) {
            const bool same = TagEquals(*previous, tag);
            if (same && tag.GetKind() == kTagLeadinField) value = 0;
            request.SetInteger(3, same ? 1 : 0);
        }
        request.SetInteger(1, value);
        if (LeadinControl* control = LeadinControlOf(first)) {
            if (!control->SetLevelsFromContext(this, services, value)) return false;
        }
    }
    RelayoutParagraph(1);
    run.redraw = 32;
    return true;
}

bool DocumentContext::RunTagRequest(RequestRun& run)
{
    switch (run.code) {
    case kReqRemoveTextTag: {
        if (!RemoveLastTextTag()) return false;
        int delta = 0;
        Element* first = RootIsEmpty() ? nullptr : root_->PeekChild(1);
        if (IsLeadin(first)) {
            LeadinControl* control = LeadinControlOf(first);
            // The control decides whether a lead-in is still called for. If the node has no
            // control, it stays as long as any text tag is left.
            const bool keep = control ? control->RefreshFromContext(this, GetDocumentServices()) : GetTagCount() > 0;
            // If the lead-in is to go but cannot be removed, control falls to the else branch,
            // which treats it like one that stays, and the delta remains 0.
            if (!keep && root_->RemoveChild(1, true, false)) {
                ShiftCaretIndexes(-1);
                delta = -1;
            } else {
                first->SetRecordValueTree(0, 0, true);
            }
        }
        run.redraw = 32;
        RelayoutParagraph(delta);
        return true;
    }
    case kReqAddTextTag: return AddTextTagRequest(run);
    case kReqParagraphTag: {
        TagRef tag{};
        if (!TagArgument(run.request, 0, run.drawState, this, tag)) return false;
        const TagRef* old = ParagraphTag();
        // Setting the tag the paragraph already has answers false, so that it causes no layout and
        // no undo record.
        if (old != nullptr && TagEquals(*old, tag)) return false;
        // The old tag must be copied before SetParagraphTag runs, because ParagraphTag gives a
        // pointer to a tag that the paragraph holds and may be overwriting.
        auto oldCopy = old ? std::make_unique<TagRef>(*old) : nullptr;
        if (!SetParagraphTag(tag)) return false;
        run.redraw = 32;
        RelayoutParagraph(0);
        if (oldCopy) {
            run.clip.Clear(true);
            run.clip.kind = ClipRecord::kParagraphTag;
            // The clip takes the copy over as a raw pointer and carries it to RecordClip at the
            // end of ApplyRequestAtCaret, which is how undo learns the former tag.
            run.clip.tag = oldCopy.release();
        }
        return true;
    }
    default: return false;
    }
}

bool DocumentContext::ApplyRequestAtCaret(int caret, EngineRequest& request, std::int32_t& redraw, TextDrawState* drawState, UndoStep* step)
{
    redraw = 0;
    // A stale caret ends the request with false and a redraw value of 0, before the draw state or
    // the paragraph is touched.
    AttrChain* position = ValidCaretPosition(caret);
    if (position == nullptr) return false;

    RequestRun run(request, redraw);
    run.drawState = drawState;
    run.step = step;
    run.caret = caret;
    // The caret's record is needed besides its position, because several requests give the caret a
    // new position object or clear its cached geometry flags.
    run.record = carets_->At(caret);
    run.position = position;
    run.typing = TypingOf(drawState);
    run.initialTyping = run.typing;
    // Typing may begin in mathematics only if the paragraph has no text tags and its own tag has
    // the flag for it.
    const bool mathFirst = GetTagCount() == 0 && ParagraphTagHasFlags(kTagFlagMathFirst);
    if (mathFirst && run.typing == 0 && (RootIsEmpty() || position->Index() == 0)) {
        // Applies only at the very start of the paragraph and only if nothing else is pending, so
        // a mode the user has chosen is not overridden.
        run.typing = kTypingMath;
        SetTyping(drawState, run.typing);
    }
    run.style = root_->ChildStyle(1);
    // Remembered so that the end of the request can notice a change at the paragraph's start,
    // which asks for redraw value 32 instead of 1.
    const bool specialBefore = StartsWithSpecialSpace();
    const std::int32_t code = run.code;

    bool result = false;
    bool common = false;  // the common step ran
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
        // A deletion drops pending typing outright. The initial flags are cleared as well, so that
        // step 7 finds nothing left to spend.
        run.initialTyping = 0;
        run.typing = 0;
        SetTyping(drawState, 0);
        DropPendingTag(drawState);
        AttrChain* moved = position->Clone();
        // Direction 2 moves to the right and 1 to the left. The moved copy marks the far edge of
        // what is about to be deleted, and the carets within that stretch have to be saved.
        root_->MovePosition(&moved, code == req::ReqDeleteRight ? 2 : 1, 0, 1, 0);
        std::unique_ptr<AttrChain> other(moved);
        if (other && AttrChain::Compare(other.get(), position) == kPositionBefore) {
            // The caret itself is the other end of the span, supplied by RunRequestHere for
            // whichever end stays null. Deleting to the left therefore sets only the start, and
            // deleting to the right only the end.
            run.spanStart = std::move(other);
        } else {
            run.spanEnd = std::move(other);
        }
        // An empty list handed in to collect what is removed. It comes back through run.list and
        // is turned into the undo record in step 5.
        run.list = new ListNode(kKindUndoList, 1);
        result = RunRequestHere(run);
        // The other carets are put back around the caret, where the span
        // now collapses.
        run.spanStart.reset();
        run.spanEnd.reset();
        common = true;
        break;
    }
    case req::ReqInsertNode: {
        IdPair pair;
        if (request.GetPair(0, pair)) {
            const int depth = position->Depth();
            if (pair.Second() == 0) {
                // A pair whose second part is 0 is refused only once the caret's depth has reached
                // kMaxInsertDepth. For the other pairs the test further down stops two levels
                // earlier: with a limit of 20 that would be from depth 18 on, against 20 here.
                if (depth + 1 > kMaxInsertDepth) {
                    ShowAlert(AlertWarning, alertid::kTooDeep);
                    return false;
                }
            } else if (pair.First() == 14) {
                run.typing = 0;
                SetTyping(drawState, 0);
                DropPendingTag(drawState);
            } else if (pair.First() == 10 && (run.typing & kTypingMath) && IntArgument(request, 1, 0) == 0) {
                // Mathematics is already pending: nothing to insert.
                if (IntArgument(request, 2, 0) != 0) run.typing &= ~kTypingMath;
                SetTyping(drawState, run.typing);
                // The common step is skipped, and the redraw value is still 0. Step 7 spares an
                // insertion without redraw, so mathematics stays pending for the next character.
                result = true;
                break;
            } else if (depth + 2 >= kMaxInsertDepth) {
                ShowAlert(AlertWarning, alertid::kTooDeep);
                return false;
            }
        }
        result = RunRequestHere(run);
        common = true;
        break;
    }
    case req::ReqModifyObject:
    case req::ReqProperties:
    case req::ReqQueryObjectKind: {
        IdPair pair;
        if (code == req::ReqModifyObject && request.GetPair(0, pair) && pair == IdPair(15, 1)) {
            if (!HasLeadin()) return false;
            // Index 1 is the place right after child 1, which is the lead-in. The request is
            // therefore run on the lead-in wherever the caret stands, and the caret is not moved.
            AttrChain at(root_.get(), 1);
            bool modified = false;
            std::uint32_t flags = run.typing;
            AttrChain* out = nullptr;
            result = root_->ApplyRequestAt(request, 3, &at, run.style, this, drawState, &modified, 0, &out, &flags) != 0;
            delete out;
            run.typing = flags;
            SetTyping(drawState, flags);
            if (modified) redraw = 1;
            break;
        }
        // Asking what stands before the caret must not use up pending typing.
        if (code == req::ReqQueryObjectKind) run.initialTyping = 0;
        // Items of no width before the caret are passed over.
        AttrChain* copy = position->Clone();
        const DeviceKey key = KeyOf(drawState);
        for (int guard = 0; guard < kStepGuard; ++guard) {
            Element* leaf = copy->LeafBefore();
            // Stops at the start of the text, at the first object with a width, or at one without
            // width that has properties of its own. The widths are those recorded for the draw
            // state's key.
            if (leaf == nullptr || leaf->RecordValue(key) > 0 || HasOwnProperties(*leaf, this)) break;
            if (!root_->MovePosition(&copy, 1, 0, 0, 0)) break;
        }
        run.stepped.reset(copy);
        run.at = copy;
        if (code == req::ReqModifyObject) {
            // The object to be modified lies between the stepped place and one step further left,
            // so the other carets are saved over that stretch and not only at a point.
            AttrChain* further = copy->Clone();
            root_->MovePosition(&further, 1, 0, 0, 0);
            run.spanStart.reset(further);
            run.spanEnd.reset(copy->Clone());
        }
        result = RunRequestHere(run);
        common = true;
        if (code == req::ReqModifyObject && result && redraw != 0) {
            // After a modification that changed something the caret moves to where the object was
            // found. The record takes the copy over, and run.at is cleared because the position is
            // now the caret's own.
            run.record->SetPosition(run.stepped.release());
            run.position = run.record->Position();
            run.at = nullptr;
        }
        break;
    }
    case req::ReqPaste:
    case req::ReqInsertContent: {
        // Nothing has been changed by the root yet when no list can be built, so the request
        // simply answers false.
        std::unique_ptr<ListNode> list = BuildPasteList(caret, request, drawState);
        if (!list) return false;
        // Building may have moved the caret behind a lead-in.
        run.position = ValidCaretPosition(caret);
        // The caret has to be checked anew, since the position read at the beginning may no longer
        // be the one that its record holds.
        if (run.position == nullptr) return false;
        // From here on inserted content counts as a paste. Without this RunRequestHere would not
        // pass the list through the slot, and step 5 would not treat the result as a paste.
        run.code = req::ReqPaste;
        run.list = list.release();
        result = RunRequestHere(run);
        common = true;
        break;
    }
    case kReqRemoveTextTag:
    case kReqAddTextTag:
    case kReqParagraphTag: result = RunTagRequest(run); break;
    case req::ReqSetMathMode:
        run.initialTyping = 0;
        // Returns before any flag is touched when argument 0 is not an integer, so the fallback
        // mode 0 of SetTypingMode is not reached this way.
        if (request.SlotType(0) != kSlotInteger) return false;
        SetTypingMode(run);
        result = true;
        break;
    case req::ReqGetContent:
        if (!RootIsEmpty()) {
            if (std::unique_ptr<Element> copy = root_->Clone(this)) {
                copy->SetKind(kKindList);
                // A copied paragraph still ends with its end item, which has no place in a plain
                // list of content, so the last child is dropped.
                copy->RemoveChild(copy->ChildCount(), true, false);
                request.SetOwnedPointer(3, std::move(copy));
            }
        }
        redraw = 0;
        // The request answers false even when it has put a copy into argument 3. Whoever asks for
        // the content must look at that argument and not at the answer.
        result = false;
        break;
    case req::ReqGoToLink: {
        TextString name;
        request.GetTextString(1, name);
        const std::int32_t which = IntArgument(request, 2, 0);
        // Argument 2 picks the kind of target: 1 a target, 2 a lead-in, anything else a button.
        // Only for the last one does the matcher also compare the node's value; -1 is passed for
        // the others.
        const std::int32_t kind = which == 1 ? kKindTarget : (which == 2 ? kKindLeadin : kKindTexButton);
        const NamedNodeMatcher matcher(kind, kind == kKindTexButton ? 63145 : -1, name);
        if (AttrChain* found = root_->FindNode(position, matcher, true, 0)) {
            run.record->SetPosition(found);
            run.record->flags = 0;
            run.position = found;
            result = true;
        }
        break;
    }
    case kReqTagNames: {
        run.initialTyping = 0;
        int slot = 0;
        TextString name;
        TagRef* runTag = nullptr;
        // The names are written without gaps, so a slot number does not say what sort of tag it
        // holds. In a tagged run of a paragraph that has no text tag, the run's name is in 0 and
        // the paragraph tag's in 1.
        if ((position->ContextFlags(&runTag) & kZoneTaggedRun) && runTag && TagNameOf(*runTag, name)) request.SetTextString(slot++, name);
        if (GetTagCount() > 0 && TagNameOf(*GetTagAt(GetTagCount() - 1), name)) request.SetTextString(slot++, name);
        if (ParagraphTag() && TagNameOf(*ParagraphTag(), name)) request.SetTextString(slot++, name);
        result = true;
        break;
    }
    case req::ReqReplaceRange: {
        // A nonzero argument 0 walks to the right and zero to the left until the path is plain
        // text. The request answers true even if the walk got no further.
        const std::int32_t direction = IntArgument(request, 0, 0) != 0 ? 2 : 1;
        AttrChain* at = position;
        for (int guard = 0; guard < kStepGuard && !PathIsPlainText(at); ++guard)
            if (!root_->MovePosition(&at, direction, 1, 0, 0)) break;
        if (at != position) {
            // MovePosition may hand back another position object than it was given. Only then does
            // the record need to be told; a position changed in place is already the caret's.
            run.record->SetPosition(at);
            run.position = at;
        }
        run.record->flags = 0;
        result = true;
        break;
    }
    case req::ReqFillMatrix: {
        std::unique_ptr<ListNode> list = ReadPasteList(PointerArgument<ByteBuffer>(request, 5), 0, &request, drawState);
        if (!list || SingleMatrixPaste(*list) == nullptr) break;
        // The code is changed in both places because both are read: RunRequestHere picks the list
        // slot from run.code, while the root is given the request itself.
        request.SetCode(req::ReqPaste);
        run.code = req::ReqPaste;
        run.list = list.release();
        result = RunRequestHere(run);
        common = true;
        break;
    }
    case req::ReqLeaveMath: {
        AttrChain* at = position;
        for (int guard = 0; guard < kStepGuard && InMathematics(at); ++guard)
            if (!root_->MovePosition(&at, 2, 1, 0, 0)) break;
        if (at != position) run.record->SetPosition(at);
        // Answers false although the caret may have moved, so none of the steps that follow a
        // successful edit are taken.
        result = false;
        break;
    }
    default:
        result = RunRequestHere(run);
        common = true;
        break;
    }

    // Read from the record again, because the request may have given the caret a new position
    // object since the beginning.
    AttrChain* now = run.record ? run.record->Position() : nullptr;
    if (common) {
        // 4. The caret's cached geometry.
        if (run.answer != 0) {
            if (run.code == req::ReqDeleteRight) {
                // Deleting to the right leaves the caret where it is, so only the validity of its
                // box is lost. The requests listed below can move it, so everything cached is
                // dropped.
                run.record->flags &= static_cast<std::uint16_t>(~CaretRecord::kBoxValid);
            } else {
                switch (run.code) {
                case req::ReqDeleteLeft:
                case req::ReqInsertNode:
                case req::ReqPaste:
                case req::ReqSplit:
                case req::ReqMoveUp:
                case req::ReqMoveDown:
                case req::ReqNextField:
                case req::ReqPreviousField: run.record->flags = 0; break;
                default: break;
                }
            }
        }
        // 5. What the request leaves.
        if (run.code == req::ReqDeleteRight || run.code == req::ReqDeleteLeft) {
            // The list is taken out of the run before RecordDeletion gets it; otherwise the
            // DestroyNode call below would free it a second time.
            Element* list = run.list;
            run.list = nullptr;
            const bool recorded = RecordDeletion(run.clip, AsList(list), run.code, now, &request);
            if (recorded) RecordTagState(step);
            if (run.code == req::ReqDeleteLeft && (run.answer & 2) && now && now->Index() == 0 && !RootIsEmpty() &&
                IsLeadin(root_->PeekChild(1)))
                result = false;  // the caller joins the paragraphs
        } else if (run.code == req::ReqSplit) {
            // For a split the answer of the root is replaced by whether the caret now stands
            // outside the text.
            result = !IsCaretInText(caret);
        } else if (run.code == req::ReqPaste && !result) {
            DestroyNode(run.list);
        }
        // Frees what a deletion or paste left over. For a refused paste the pointer has already
        // been cleared, and a null pointer is ignored.
        DestroyNode(run.list);
        // 6. The other carets come back.
        if (result && run.savedAny) RestoreMarks(run.saved, root_.get(), now, now, this);
    }
    // Only a request that succeeded and changed the look of the paragraph marks it as modified. A
    // heading also reports its new content, since its text may be in use elsewhere.
    if (result && redraw != 0) {
        if (run.record) run.record->flags = 0;
        SetTimeStampFlag(true);
        if (ParagraphTagIsHeading()) OnContentChange(2, 3, nullptr, nullptr);
        if (StartsWithSpecialSpace() != specialBefore) redraw = 32;
    } else if (now && now->Index() == 0 && mathFirst && run.typing == 0) {
        // The caret is still at the start of a paragraph that begins in mathematics and nothing
        // was edited, so the mode is put back; otherwise the next character typed would start in
        // text.
        run.typing = kTypingMath;
        SetTyping(drawState, run.typing);
    }
    // 7. Pending typing flags that this request did not change are spent.
    if (run.initialTyping != 0 && run.typing == run.initialTyping && (redraw != 0 || code != req::ReqInsertNode)) {
        run.typing = 0;
        SetTyping(drawState, 0);
        DropPendingTag(drawState);
    }
    // 8. Undo.
    RecordClip(step, run.clip);
    return result;
}

// ---- One request over a selection ----------------------------------------------------------------

bool DocumentContext::TypeOverRange(RequestRun& run, AttrChain* start, AttrChain* end)
{
    // Decides between three ways of inserting an object over a selection: enclosing the selection
    // in it, the default range operation, or doing nothing. The saved carets are left in run.saved
    // for ApplyRequestToRange to bring back.
    EngineRequest& request = run.request;
    IdPair pair;
    if (!request.GetPair(0, pair)) return false;
    PositionRange range{start, end, 0};
    root_->NormalizeRange(range);
    run.savedAny = SaveMarksInRange(run.saved, start, end, this);
    const std::int32_t type = pair.First();
    const std::int32_t cls = pair.Second();
    enum class Path { Nothing, Wrap, Default } path = Path::Default;
    bool result = false;
    // While a step of kind 1 or 2 is being carried out, the checks on type and class are skipped
    // and the default path is taken, whatever the selection holds.
    const bool replaying = run.step && (run.step->kind == 1 || run.step->kind == 2);
    if (!replaying && cls == 1) {
        bool wrapTypes = false;
        if (type == 0 || type == 1) {
            // Types 0 and 1 ask first what the selection is. The probe is a request of its own, so
            // the caller's arguments are not disturbed.
            EngineRequest probe(req::ReqQueryObjectKind, request.Context());
            bool modified = false;
            AttrChain* out = nullptr;
            std::uint32_t flags = run.typing;
            const std::uint32_t answer = root_->ApplyRequestToRange(probe, start, end, 1, run.drawState, this, &modified, &out, &flags);
            delete out;
            const std::int32_t kindAnswer = IntArgument(probe, 0, -1);
            // A selection that already answers with kind 0 or 1 is left alone and counts as
            // success. Since redraw stays 0, nothing is marked as changed.
            if ((answer & 0xFFFF) != 0 && (kindAnswer == 0 || kindAnswer == 1)) {
                path = Path::Nothing;
                result = true;
            } else {
                wrapTypes = true;
            }
        }
        if (path != Path::Nothing) {
            // With class 1, types 2 to 5, 9, 11, 14 and 18 enclose the selection, and so do 0 and
            // 1 after the probe found neither. Types 15 to 17 do nothing and answer false; the
            // remaining types keep the default path.
            if (wrapTypes || (type >= 2 && type <= 5) || type == 9 || type == 11 || type == 14 || type == 18) path = Path::Wrap;
            else if (type >= 15 && type <= 17) path = Path::Nothing;
        }
    } else if (!replaying && cls != 0) {
        if ((type >= 0 && type <= 5) || type == 9 || type == 11 || (type >= 14 && type <= 18)) path = Path::Nothing;
    }

    // Enclosing adds levels around everything in the range, so the depth of its deepest content
    // counts and not that of the carets. With a limit of 20, a range of depth 18 would be refused.
    if (path == Path::Wrap && root_->RangeDepth(start, end) + 2 >= kMaxWrapDepth) {
        ShowAlert(AlertWarning, alertid::kTooDeep);
        path = Path::Nothing;
        result = false;
    } else if (path != Path::Nothing) {
        std::unique_ptr<Element> node = CreateNodeFromRequest(request, 1, nullptr, this, run.drawState, nullptr, nullptr);
        if (node) {
            Element* content = node.release();
            ClipRecord made;
            std::uint32_t flags = run.typing;
            // The range operation takes the node over when it answers true
            // (also when it refused it with an alert).
            result = root_->ApplyToRange(start, end, &flags, &content, path == Path::Wrap ? 0 : 1, this, run.drawState, &made);
            // The operation is given the address of the pointer, so what is still in it afterwards
            // was not taken over and is destroyed here.
            DestroyNode(content);
            if (result) {
                run.clip.CopyFrom(made);
                made.Clear(false);
                run.redraw = 1;
            }
        }
    }
    // Pending typing ends in every case once a selection is typed over, also when nothing was
    // inserted.
    run.typing = 0;
    SetTyping(run.drawState, 0);
    return result;
}

bool DocumentContext::ApplyRequestToRange(int caretA, int caretB, EngineRequest& request, std::int32_t& redraw, TextDrawState* drawState,
                                          UndoStep* step)
{
    redraw = 0;
    AttrChain* a = ValidCaretPosition(caretA);
    AttrChain* b = ValidCaretPosition(caretB);
    if (a == nullptr || b == nullptr) return false;
    // Equal positions count as "a first". The carets can come in either order, because a selection
    // may have been made backwards; below, start and end are in text order while a and b keep the
    // caller's order.
    const bool aFirst = AttrChain::Compare(a, b) != kPositionAfter;
    const int startCaret = aFirst ? caretA : caretB;
    const int endCaret = aFirst ? caretB : caretA;
    AttrChain* start = aFirst ? a : b;
    AttrChain* end = aFirst ? b : a;

    RequestRun run(request, redraw);
    run.drawState = drawState;
    run.step = step;
    run.typing = TypingOf(drawState);
    const bool specialBefore = StartsWithSpecialSpace();
    const std::int32_t code = run.code;

    // Runs the request on the root over the range and keeps the typing flags and redraw value up
    // to date. Only the low 16 bits of the root's answer are handed on, so they alone decide
    // success.
    auto rootRange = [&](AttrChain* from, AttrChain* to, std::uint16_t style, bool& modified) {
        AttrChain* out = nullptr;
        std::uint32_t flags = run.typing;
        const std::uint32_t answer = root_->ApplyRequestToRange(request, from, to, style, drawState, this, &modified, &out, &flags);
        delete out;
        run.typing = flags;
        SetTyping(drawState, flags);
        if (modified && redraw == 0) redraw = 1;
        return answer & 0xFFFF;
    };
    auto normalize = [&](AttrChain* from, AttrChain* to) {
        PositionRange range{from, to, 0};
        return root_->NormalizeRange(range);
    };

    bool result = false;
    switch (code) {
    case kReqWholeRange: {
        bool modified = false;
        rootRange(start, end, 1, modified);
        // Success here means that something was modified; the root's own answer is ignored.
        result = modified;
        break;
    }
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
        if (AttrChain::Compare(start, end) == kPositionEqual) {
            // Deleting an empty selection counts as done, with no redraw and nothing recorded.
            result = true;
            break;
        }
        const std::int32_t refine = IntArgument(request, 0, 0);
        if (refine == kDeleteReplaceByText) {
            std::unique_ptr<ListNode> list = ReadPasteList(PointerArgument<ByteBuffer>(request, 1), 0, &request, drawState);
            if (!list) break;
            // Once the replacement is made the list belongs to the paragraph and must be let go.
            // If it fails, the list is still owned here and is freed.
            result = root_->ReplaceRange(start, end, list.get(), this);
            if (result) {
                list.release();
                redraw = 1;
            }
            break;
        }
        if (refine == kDeleteWithBlank) {
            Element* after = end->LeafAfter();
            // Takes one space after the selection along with it, so that removing a word does not
            // leave two spaces side by side. Other items after the selection are not touched.
            if (after && after->Kind() == kKindSpace) root_->MovePosition(&end, 2, 1, 0, 0);
        }
        normalize(start, end);
        // The carets are saved after the range has been normalised, so that the span they are
        // saved against is the one really deleted.
        run.savedAny = SaveMarksInRange(run.saved, start, end, this);
        Element* list = new ListNode(kKindUndoList, 1);
        std::uint32_t flags = run.typing;
        result = root_->ApplyToRange(start, end, &flags, &list, refine == kDeleteBeforePaste ? 3 : 0, this, drawState, nullptr);
        if (result) {
            // An undo list that collected nothing records nothing.
            RecordDeletion(run.clip, AsList(list), code, start, &request);
            redraw = 1;
            RecordTagState(step);
        } else {
            // When the range operation refuses, the list made for undo was not handed on and has
            // to be freed here.
            DestroyNode(list);
        }
        break;
    }
    case req::ReqInsertNode: result = TypeOverRange(run, start, end); break;
    case req::ReqPaste: {
        std::int32_t onto = 0;
        // A paste that is not meant for an object does not concern the range at all: it is carried
        // out at caret a alone, and without an undo step.
        if (!request.GetInteger(kPasteArgOntoObject, onto) || onto == 0)
            return ApplyRequestAtCaret(caretA, request, redraw, drawState, nullptr);
        // Offered to the one plot the range holds (a plot takes mathematics
        // as a new plot item); nothing else takes a paste over it.
        const bool onePlot = start->Next() == nullptr && end->Next() == nullptr && end->Index() == start->Index() + 1 &&
                             root_->PeekChild(end->Index()) != nullptr && root_->PeekChild(end->Index())->Kind() == kKindGeoSpace;
        if (!onePlot) return false;
        // Copies are handed over, so the request cannot shift the carets' own ends.
        std::unique_ptr<AttrChain> from(start->Clone()), to(end->Clone());
        bool modified = false;
        result = rootRange(from.get(), to.get(), 1, modified) != 0 && modified;
        break;
    }
    case req::ReqModifyObject:
    case req::ReqCode1:
    case req::ReqProperties:
    case req::ReqQueryObjectKind:
    case req::ReqCopy:
    case req::ReqNodeAction50:
    case req::ReqNodeAction121: {
        IdPair pair;
        if (code == req::ReqModifyObject && request.GetPair(0, pair) && pair == IdPair(15, 1)) {
            if (!HasLeadin()) break;
            AttrChain at(root_.get(), 1);
            bool modified = false;
            std::uint32_t flags = run.typing;
            AttrChain* out = nullptr;
            result = root_->ApplyRequestAt(request, 3, &at, root_->ChildStyle(1), this, drawState, &modified, 0, &out, &flags) != 0;
            delete out;
            if (modified) redraw = 1;
            break;
        }
        // A modification has to move the real ends of the selection, so it works on the carets'
        // positions. The other requests only look or copy and get clones, which leaves the
        // selection as it was.
        std::unique_ptr<AttrChain> startCopy;
        std::unique_ptr<AttrChain> endCopy;
        AttrChain* from = start;
        AttrChain* to = end;
        if (code != req::ReqModifyObject) {
            startCopy.reset(start->Clone());
            endCopy.reset(end->Clone());
            from = startCopy.get();
            to = endCopy.get();
        }
        PositionRange range{from, to, 0};
        root_->NormalizeRange(range);
        if (code == req::ReqModifyObject) run.savedAny = SaveMarksInRange(run.saved, start, end, this);
        bool modified = false;
        const std::uint32_t answer = rootRange(range.start, range.end, 1, modified);
        // Only an end the normalising made is this call's to free: a
        // modification works on the carets' own ends, which stay theirs.
        if (range.start != from) startCopy.release(), startCopy.reset(range.start);
        if (range.end != to) endCopy.release(), endCopy.reset(range.end);
        // An answer from the root is not enough: something must also have changed, except for
        // ReqNodeAction121, where the answer alone counts. A query or copy that leaves redraw at 0
        // therefore gives false here.
        result = answer != 0 && (code == req::ReqNodeAction121 || redraw != 0);
        break;
    }
    case req::ReqPlacementTest: {
        if (request.SlotType(0) != kSlotInteger) break;
        bool modified = false;
        if (IntArgument(request, 0, 0) == 1) {
            result = rootRange(start, end, 1, modified) != 0;
            break;
        }
        std::unique_ptr<ListNode> list = ReadPasteList(PointerArgument<ByteBuffer>(request, 1), 0, &request, drawState);
        if (!list) break;
        if (Element* grid = SingleGridPaste(*list)) {
            // The grid belongs to the local list and is only lent to the request. The argument is
            // set to null again before the list goes away; the buffer pointer it held at first is
            // not put back.
            request.SetPointer(1, grid);
            normalize(start, end);
            result = rootRange(start, end, 1, modified) != 0;
            // After the placement the selection is collapsed to its end.
            if (result) start->Assign(end, false);
            request.SetPointer(1, nullptr);
        }
        break;
    }
    case req::ReqSetMathMode: {
        if (RootIsEmpty()) break;
        if (HasLeadin()) {
            if (b->Index() == 1 && b->Next() == nullptr) break;
            if (a->Index() == 0) {
                a->DropNext();
                a->SetIndex(1);
            }
        }
        // The ends are compared and sorted anew, because moving a past the lead-in can have
        // changed their order or made them equal, and an empty range has nothing to enclose.
        if (AttrChain::Compare(a, b) == kPositionEqual) break;
        start = AttrChain::Compare(a, b) == kPositionAfter ? b : a;
        end = start == a ? b : a;
        const std::int32_t mode = IntArgument(request, 0, 0);
        const TagRef* tagPointer = nullptr;
        TagRef tag{};
        if (mode == 4) {
            // A tagged group cannot be made without its tag, so mode 4 gives up if none is named.
            // The tag lives in a local variable, and the pointer to it is good only within this
            // case.
            if (!TagArgument(request, 1, drawState, this, tag)) break;
            tagPointer = &tag;
        } else if (mode != 1 && mode != 2 && mode != 8) {
            break;
        }
        std::unique_ptr<ListNode> group = MakeListOfKind(GroupKindOfMode(mode), 1, this, tagPointer);
        if (!group) break;
        normalize(start, end);
        run.savedAny = SaveMarksInRange(run.saved, start, end, this);
        Element* content = group.release();
        ClipRecord made;
        std::uint32_t flags = run.typing;
        result = root_->ApplyToRange(start, end, &flags, &content, 0, this, drawState, &made);
        // As with an inserted object, the pointer tells whether the group was taken over; one that
        // is left is destroyed here.
        DestroyNode(content);
        if (result) {
            redraw = 1;
            run.clip.CopyFrom(made);
            made.Clear(false);
        }
        break;
    }
    case req::ReqNextField:
    case req::ReqPreviousField: {
        AttrChain* from = start;
        AttrChain* to = end;
        result = root_->AdjustRangeForRequest(request, &from, &to) != 0;
        CaretRecord* first = carets_->At(caretA);
        CaretRecord* second = carets_->At(caretB);
        if (from != start || to != end) {
            // The caret records keep their own objects: copy the new ends in.
            if (from != start) start->Assign(from, false);
            if (to != end) end->Assign(to, false);
        }
        if (first && second && first->Position() != start) {
            // Caret a holds the start, caret b the end.
            AttrChain* held = first->TakePosition();
            first->SetPosition(second->TakePosition());
            second->SetPosition(held);
        }
        break;
    }
    case req::ReqGetSelectedObject: {
        normalize(start, end);
        bool modified = false;
        result = rootRange(start, end, 1, modified) != 0;
        break;
    }
    case kReqTagNames: {
        TagRef* runTag = nullptr;
        const std::uint16_t bits = root_->RangeBoundaryFlags(start, end, &runTag);
        // One name only, from the innermost source that has one: the tagged run, then the last
        // text tag, then the paragraph tag. At a single caret the names of all three are given
        // instead.
        const TagRef* tag = ((bits & kZoneTaggedRun) && runTag) ? runTag : GetTagCount() > 0 ? GetTagAt(GetTagCount() - 1) : ParagraphTag();
        TextString name;
        if (tag && TagNameOf(*tag, name)) request.SetTextString(0, name);
        result = true;
        break;
    }
    case req::ReqReplaceRange: result = normalize(start, end); break;
    case req::ReqStepCharacter:
        // Nothing is stepped when the selection is empty. Otherwise only caret a moves, in the
        // direction given by argument 0.
        if (AttrChain::Compare(a, b) != kPositionEqual) {
            AttrChain* at = a;
            result = root_->StepCharacter(&at, this, IntArgument(request, 0, 0) != 0, 0);
            if (at != a) carets_->At(caretA)->SetPosition(at);
        }
        break;
    case req::ReqSendMathString: {
        // A trailing blank and a closing "=" are not copied.
        AttrChain* later = end;
        for (int guard = 0; guard < kStepGuard; ++guard) {
            Element* leaf = later->LeafBefore();
            // All trailing spaces are passed, not just one. The position walked is that of the
            // later caret itself, so the selection shrinks with it.
            if (!leaf || leaf->Kind() != kKindSpace || !root_->MovePosition(&later, 1, 1, 0, 0)) break;
        }
        Element* leaf = later->LeafBefore();
        if (leaf && leaf->Kind() == kKindSpecChar && leaf->ItemValue(0) == kEqualsSign) {
            root_->MovePosition(&later, 1, 1, 0, 0);
            AttrChain* deepest = later->Deepest();
            Element* holder = deepest->Node();
            const int index = deepest->Index();
            // The "=" is removed from the paragraph only if it is the last child of its node and
            // directly follows the place stepped to. Example: the place is index 4, the "=" is
            // child 5, and the node has 5 children.
            if (holder && holder->ChildAt(index + 1) == leaf && holder->ChildCount() == index + 1) {
                holder->RemoveChild(index + 1, true, false);
                // Levels left naming nothing are dropped (never the paragraph's).
                for (int guard = 0; guard < kStepGuard && later->Next(); ++guard) {
                    AttrChain* parent = later;
                    while (parent->Next() && parent->Next()->Next()) parent = parent->Next();
                    AttrChain* last = parent->Next();
                    // Works upwards from the deepest level: a level whose index is no longer valid
                    // in its node is cut off, then the one above is tested, until a valid one or
                    // the paragraph's own level is reached.
                    if (last->Node()->IsValidIndex(last->Index())) break;
                    parent->DropNext();
                }
            }
        }
        ByteBuffer text(4096);
        std::int32_t done = 0;
        const std::uint32_t length = CopyRangeText(caretA, caretB, done, text, 0);
        // A length of 0 and the value 65535 both mean that there is no usable text, so the request
        // answers false.
        if (length == 0 || length == 65535) break;
        std::unique_ptr<ListNode> list = ReadPasteList(text.GetData(), text.GetLength(), nullptr, drawState);
        if (list && !list->IsEmpty()) {
            // The list is built from the copied text and not from the selection's own nodes. The
            // request owns it from here on.
            request.SetOwnedPointer(3, std::move(list));
            result = true;
        }
        break;
    }
    case req::ReqFillMatrix: {
        std::unique_ptr<ListNode> list = ReadPasteList(PointerArgument<ByteBuffer>(request, 3), 0, &request, drawState);
        Element* math = list ? SingleMatrixPaste(*list) : nullptr;
        if (math == nullptr) break;
        // The matrix still belongs to the local list and is only lent to the request for this one
        // call. Argument 3 is set to null afterwards, so that it does not point into a freed list.
        request.SetPointer(3, math);
        bool modified = false;
        AttrChain* out = nullptr;
        std::uint32_t flags = run.typing;
        result = root_->ApplyRequestAt(request, 3, end, root_->ChildStyle(1), this, drawState, &modified, 0, &out, &flags) != 0;
        delete out;
        request.SetPointer(3, nullptr);
        if (modified) redraw = 1;
        if (result) start->Assign(end, false);
        break;
    }
    default: {
        bool modified = false;
        result = rootRange(start, end, 1, modified) != 0;
        break;
    }
    }

    // 4. The ends as the carets now hold them.
    start = CaretPosition(startCaret);
    end = CaretPosition(endCaret);
    if (redraw != 0) {
        if (CaretRecord* first = carets_->At(caretA)) first->flags = 0;
        if (CaretRecord* second = carets_->At(caretB)) second->flags = 0;
    }
    if (result && run.savedAny) RestoreMarks(run.saved, root_.get(), start, end, this);
    if (redraw != 0) {
        SetTimeStampFlag(true);
        if (ParagraphTagIsHeading()) OnContentChange(2, 3, nullptr, nullptr);
    }
    if (result && StartsWithSpecialSpace() != specialBefore) redraw = 32;
    RecordClip(step, run.clip);
    return result;
}

// ---- Searching -------------------------------------------------------------------------------------

namespace {

// The outermost MATH group the position lies in, as its level; null at
// text level.
AttrChain* FormulaLevel(AttrChain* position)
{
    // The walk starts at the paragraph and goes inwards, so the first MATH level met is the
    // outermost. Formulas nested further inside are not returned.
    for (AttrChain* level = position; level; level = level->Next())
        if (level->Node() && level->Node()->Kind() == kKindMath) return level;
    return nullptr;
}

}  // namespace

bool DocumentContext::EnterFormulaBefore(int caret)
{
    AttrChain* at = ValidCaretPosition(caret);
    if (!at) return false;
    if (AttrChain* level = FormulaLevel(at)) {
        // Inside a formula: to the end of its outermost MATH group.
        level->DropNext();
        level->SetIndex(level->Node()->ChildCount());
        return true;
    }
    Element* before = at->ItemBefore();
    if (!before || before->Kind() != kKindMath) return false;
    AttrChain* p = at->Clone();
    // The step to the left is tried on a copy. The caret is changed only when the step is known to
    // have ended where it should, so a refusal leaves it alone.
    const bool moved = root_->MovePosition(&p, 1, 1, 0, 0);
    std::unique_ptr<AttrChain> probe(p);
    AttrChain* entered = moved ? FormulaLevel(probe.get()) : nullptr;
    if (!entered || entered->Node() != before) return false;
    // The step must have entered that group at its end.
    if (entered->Next() || entered->Index() != before->ChildCount()) return false;
    at->Assign(probe.get(), false);
    return true;
}

bool DocumentContext::LeaveFormulaAfter(int caret)
{
    AttrChain* at = ValidCaretPosition(caret);
    AttrChain* level = at ? FormulaLevel(at) : nullptr;
    if (!level) return false;
    // The level that holds the formula steps past it.
    AttrChain* holder = at;
    while (holder && holder->Next() != level) holder = holder->Next();
    if (!holder) return false;
    holder->DropNext();
    holder->SetIndex(holder->Index() + 1);
    return true;
}

bool DocumentContext::IsCaretInMathematics(int caret) const
{
    const AttrChain* at = CaretPosition(caret);
    // Either sign is enough: the style at the place is a mathematics style, or the place lies in a
    // MATH zone.
    return at && (InMathematics(at) || (at->ContextFlags(nullptr) & kZoneMath));
}

bool DocumentContext::SearchStep(int caretA, int caretB, int caretC, EngineRequest& request, std::int32_t& redraw, TextDrawState* drawState)
{
    redraw = 0;
    bool result = false;
    if (request.Code() == req::ReqFind) {
        auto* matcher = PointerArgument<FoundTextMatcher>(request, 0);
        auto* found = PointerArgument<FoundTextRecord>(request, 2);
        AttrChain* from = ValidCaretPosition(caretA);
        if (!matcher || !found || !from) return false;
        SetTyping(drawState, 0);
        DropPendingTag(drawState);
        // No valid caret c means that there is no limit and the search runs to the end of the
        // paragraph.
        AttrChain* limit = ValidCaretPosition(caretC);
        std::unique_ptr<AttrChain> cursor(from->Clone());
        for (int guard = 0; guard < kStepGuard; ++guard) {
            MarkWalkRecord walk;
            MarkRangeBlock block;
            // Both ends start at the cursor, and MarkRange moves them out to the next piece of
            // text in direction 2. The block holds raw pointers, so they are taken back into smart
            // pointers right after the call.
            block.first = cursor->Clone();
            block.second = cursor->Clone();
            block.record = &walk;
            block.direction = 2;
            block.style = 1;
            root_->MarkRange(block);
            std::unique_ptr<AttrChain> pieceStart(block.first);
            std::unique_ptr<AttrChain> pieceEnd(block.second);
            // All three low state bits must be set for a complete piece. The piece must also end
            // beyond the cursor; without that test the loop would look at the same piece again and
            // again.
            if ((walk.state & 7) != 7 || !pieceStart || !pieceEnd || AttrChain::Compare(pieceEnd.get(), cursor.get()) != kPositionAfter)
                break;
            // Counted from the old cursor and not from the start of the piece, so what lies
            // between two pieces is included in the count.
            found->AddPassed(root_->CountInRange(cursor.get(), pieceEnd.get()));
            // A piece that starts at or after the limit ends the search. One that starts before
            // the limit and runs beyond it is still compared.
            if (limit && AttrChain::Compare(pieceStart.get(), limit) != kPositionBefore) break;
            ByteBuffer text(100);
            PlainTextState state;
            root_->AppendPlainText(text, state, pieceStart.get(), pieceEnd.get());
            found->SetPiece(text);
            if (matcher->Matches(*found)) {
                // Caret a gets the start of the hit and caret b its end. Caret b may be missing;
                // then the end is simply freed.
                CaretRecord* first = carets_->At(caretA);
                first->SetPosition(pieceStart.release());
                first->flags = 0;
                if (CaretRecord* second = carets_->At(caretB)) {
                    second->SetPosition(pieceEnd.release());
                    second->flags = 0;
                }
                result = true;
                break;
            }
            // The next round starts at the end of this piece, so pieces do not overlap.
            cursor = std::move(pieceEnd);
        }
    } else if (request.Code() == req::ReqComputeAnswer) {
        AttrChain* c = ValidCaretPosition(caretC);
        AttrChain* b = ValidCaretPosition(caretB);
        AttrChain* a = ValidCaretPosition(caretA);
        if (!c || !b || !a) return false;
        const std::int32_t mode = IntArgument(request, 0, 1);
        const bool keepEquals = IntArgument(request, 1, 0) != 0;
        // Caret c is taken to the right as far as mathematics reaches; in mode 2 it stops earlier,
        // where the edge is not mathematics. Each step is tried on a copy, so c stays at the last
        // place that was still inside.
        if (InMathematics(c)) {
            for (int guard = 0; guard < kStepGuard; ++guard) {
                if (mode == 2 && !root_->EdgeIsMath(c, 2, 2)) break;
                std::unique_ptr<AttrChain> probe(c->Clone());
                AttrChain* p = probe.release();
                const bool moved = root_->MovePosition(&p, 2, 1, 0, 0);
                probe.reset(p);
                if (!moved || !InMathematics(probe.get())) break;
                c->Assign(probe.get(), false);
            }
        } else {
            Element* before = c->ItemBefore();
            if (!before || before->Kind() != kKindMath) return false;
            const int count = before->ChildCount();
            // A formula with a single child is left as it is, so a lone "=" is not removed and the
            // formula never becomes empty this way.
            Element* last = count > 1 ? before->ChildAt(count) : nullptr;
            if (!keepEquals && last && last->Kind() == kKindSpecChar && last->ItemValue(0) == kEqualsSign)
                before->RemoveChild(count, true, false);
        }
        if (InMathematics(b) || (b->ContextFlags(nullptr) & kZoneMath)) {
            // Caret b is taken to the left in the same manner, so that b and c end up around the
            // stretch to be computed.
            for (int guard = 0; guard < kStepGuard; ++guard) {
                if (mode == 2 && !root_->EdgeIsMath(b, 1, 2)) break;
                AttrChain* p = b->Clone();
                const bool moved = root_->MovePosition(&p, 1, 1, 0, 0);
                std::unique_ptr<AttrChain> probe(p);
                if (!moved || !(InMathematics(probe.get()) || (probe->ContextFlags(nullptr) & kZoneMath))) break;
                b->Assign(probe.get(), false);
            }
        }
        // True when a lies differently towards c than towards b. Between them it is before c and
        // after b, which gives true; before both or after both gives false. Standing exactly on
        // one of two different ends also gives true.
        result = AttrChain::Compare(a, c) != AttrChain::Compare(a, b);
    }
    if (redraw != 0) {
        SetTimeStampFlag(true);
        if (ParagraphTagIsHeading()) OnContentChange(2, 3, nullptr, nullptr);
    }
    return result;
}

std::unique_ptr<Element> DocumentContext::ContentAsList(bool withoutLeadin) const
{
    if (!root_) return nullptr;
    // The clone belongs to the caller and can be changed freely; the paragraph itself stays as it
    // is. The cast is there only because Clone takes a context that is not const.
    std::unique_ptr<Element> copy = root_->Clone(const_cast<DocumentContext*>(this));
    if (!copy) return nullptr;
    copy->SetKind(kKindList);
    // The last child is the paragraph's end item.
    if (copy->ChildCount() > 0) copy->RemoveChild(copy->ChildCount(), true, false);
    // The end item is removed first and the lead-in second. Taking the last child does not move
    // the others, so child 1 is still the lead-in.
    if (withoutLeadin && IsLeadin(copy->ChildAt(1))) copy->RemoveChild(1, true, false);
    return copy;
}

std::int32_t DocumentContext::FindOccurrence(int caretA, int caretB, int caretC, DocumentContext* pattern, FindState& state,
                                             TextDrawState* drawState)
{
    state.found = 0;
    // The tags first: a paragraph whose tags do not match holds nothing.
    MergeState compare = state.tagMatch;
    compare.mode = 1;
    compare.status = 0;
    bool unused = false;
    if (EditContext::MergeFrom(pattern, nullptr, unused, compare, drawState) == 0) return 0;

    AttrChain* a = ValidCaretPosition(caretA);
    AttrChain* b = ValidCaretPosition(caretB);
    if (!a || !b) return 0;
    const bool forward = (state.options & FindState::kOptionBackwards) == 0;
    AttrChain* limit = ValidCaretPosition(caretC);
    std::unique_ptr<AttrChain> from;
    if (state.findMode == 2 && state.flag) {
        // The search begins behind the present selection, seen in its own direction: after b when
        // going forward, before a when going backward. In the other modes it begins at the near
        // end, so the selection itself can be found.
        from.reset((forward ? b : a)->Clone());
    } else {
        from.reset((forward ? a : b)->Clone());
        if (state.findMode == 1) {
            AttrChain* p = from.release();
            // In mode 1 the start is moved on by one character in the search direction, so the
            // same place is not reported again. If there is no character left, there is no further
            // hit.
            const bool stepped = root_->StepCharacter(&p, this, forward, 0);
            from.reset(p);
            if (!stepped || !from) return 0;
        }
    }

    AttrChain* hitStart = nullptr;
    AttrChain* hitEnd = nullptr;
    // A blank pattern is not searched for as text. Its flags say what it stands for: 4 a run with
    // the pattern's first tag, 2 a MATH group. With other flags only the paragraph's tags count.
    const std::int32_t stands = pattern->FlagsWord();
    if (pattern->IsBlank(false, nullptr)) {
        std::unique_ptr<NodeMatcher> matcher;
        if (stands == 4) matcher = std::make_unique<TaggedRunMatcher>(pattern->GetTagAt(0));
        if (stands == 2) matcher = std::make_unique<NodeMatcher>(kKindMath);
        if (matcher && forward) {
            if (AttrChain* hit = root_->FindNode(from.get(), *matcher, true, 0)) {
                // A hit at or after the limit is outside the stretch and is freed. Without a limit
                // the first hit counts.
                if (!limit || AttrChain::Compare(hit, limit) == kPositionBefore) {
                    hitEnd = hit;
                } else {
                    delete hit;
                }
            }
        } else if (matcher) {
            // Backward: the last node after the limit (the paragraph's
            // start without one) that ends at or before the start.
            std::unique_ptr<AttrChain> probe(limit ? limit->Clone() : nullptr);
            std::unique_ptr<AttrChain> last;
            // The nodes are looked up from left to right and the last suitable one is kept.
            // Example: hits ending at 2, 5 and 9 with the search starting at 6 keep 2, then 5, and
            // stop at 9, so 5 is the answer.
            for (int guard = 0; guard < kStepGuard; ++guard) {
                std::unique_ptr<AttrChain> hit(root_->FindNode(probe.get(), *matcher, true, 0));
                if (!hit) break;
                const int order = AttrChain::Compare(hit.get(), from.get());
                if (order != kPositionBefore && order != kPositionEqual) break;
                last.reset(hit->Clone());
                probe = std::move(hit);
            }
            hitEnd = last.release();
        } else if (state.findMode == 0 && (GetTagCount() > 0 || !ParagraphTagIsDefaultBody())) {
            hitStart = new AttrChain(root_.get(), HasLeadin() && GetTagCount() > 1 ? 1 : 0);
            hitEnd = new AttrChain(root_.get(), root_->ChildCount() - 1);
        }
    } else if (std::unique_ptr<Element> list = pattern->ContentAsList(true)) {
        if (forward) {
            root_->FindPattern(list.get(), 3, state.options, from.get(), limit, &hitStart, &hitEnd, this);
        } else {
            // Backward the stretch runs from the limit (the paragraph's
            // start without one) up to the start, and the matcher walks it
            // from its end. An item the start lies inside is not searched
            // again: the occurrence selected there is not found twice.
            const std::int32_t lastItem = from->Index() - (from->Next() ? 1 : 0);
            AttrChain upTo(root_.get(), std::max<std::int32_t>(lastItem, 0));
            root_->FindPattern(list.get(), 3, state.options, limit, &upTo, &hitStart, &hitEnd, this);
        }
        // A match counts only with both ends. Half a result is freed and cleared, or the code
        // below would take a lone end for a found node.
        if (!hitStart || !hitEnd) {
            delete hitStart;
            delete hitEnd;
            hitStart = hitEnd = nullptr;
        }
    }
    if (hitEnd && !hitStart) {
        // A found node: the selection runs from just before it.
        hitStart = hitEnd->Clone();
        // Only the deepest index is lowered: an end after child 5 gives a start after child 4, so
        // the selection holds exactly child 5.
        hitStart->Deepest()->SetIndex(hitStart->Deepest()->Index() - 1);
    }
    if (!hitStart) return 0;
    state.found = 1;
    state.Mark(true);
    CaretRecord* first = carets_->At(caretA);
    CaretRecord* second = carets_->At(caretB);
    // The records take the two positions over, so they must not be freed here. Their cached
    // geometry belongs to the old place and is cleared.
    first->SetPosition(hitStart);
    first->flags = 0;
    second->SetPosition(hitEnd);
    second->flags = 0;
    return 1;
}

std::int32_t DocumentContext::MergeFrom(int caretA, int caretB, int caretC, DocumentContext* pattern, DocumentContext* replacement,
                                        bool& changed, FindState& state, TextDrawState* drawState)
{
    changed = false;
    if (!root_ || !pattern) return 0;
    // Outside the two replace phases the call is a plain search. In them the order is fixed: tags,
    // content, other carets, then the search for the next occurrence.
    if (state.phase != FindState::kPhaseReplace && state.phase != FindState::kPhaseReplaceAll)
        return FindOccurrence(caretA, caretB, caretC, pattern, state, drawState);

    AttrChain* a = ValidCaretPosition(caretA);
    AttrChain* b = ValidCaretPosition(caretB);
    if (!a || !b) return 0;
    const bool forward = (state.options & FindState::kOptionBackwards) == 0;
    std::int32_t result = 0;

    // The tags.
    SavedMarkList saved;
    bool savedAny = false;
    // The tags are merged only while no replacement has been done yet, so they are not changed
    // again for each further hit in the same paragraph.
    if (!state.replaceDone) {
        bool tagsChanged = false;
        MergeState& merge = state.tagMatch;
        merge.active = 1;
        if (merge.mode != 2 && merge.mode != 3) merge.mode = state.phase;
        if (merge.subMode == 0) merge.subMode = state.replaceKind;
        // If the tags do not match, nothing in this paragraph may be replaced, and the call ends
        // before anything is changed.
        if (EditContext::MergeFrom(pattern, replacement, tagsChanged, merge, drawState) == 0) return 0;
        // Has to come before a lead-in is put in or taken out and before the content is replaced,
        // because the saved places refer to the present nodes.
        savedAny = SaveMarksInRange(saved, a, b, this);
        if (tagsChanged) {
            root_->SetRecordValueTree(0, 0, true);
            // A lead-in is made only if the replacement has one and this paragraph does not. One
            // that is there is removed once the merge has left no text tags.
            const bool wantLeadin = replacement && replacement->HasLeadin() && !HasLeadin();
            if (wantLeadin) {
                if (std::unique_ptr<Element> leadin = MakeLeadin(nullptr, true)) {
                    if (root_->InsertChild(leadin.get(), 1, this)) {
                        leadin.release();
                        ShiftCaretIndexes(1);
                    }
                }
            } else if (HasLeadin() && GetTagCount() == 0 && root_->RemoveChild(1, true, false)) {
                ShiftCaretIndexes(-1);
            }
            changed = true;
            result = 2;
        }
    }
    // Fetched again, because a lead-in added or removed above has shifted the caret indexes.
    a = ValidCaretPosition(caretA);
    b = ValidCaretPosition(caretB);
    if (!a || !b) return result;

    // The hit is left as it is, and the selection is collapsed to the end that lies in the search
    // direction, from where the search goes on.
    if (state.replaceDone == 2) {
        if (forward) {
            a->Assign(b, false);
        } else {
            b->Assign(a, false);
        }
    } else if (state.replaceKind >= 1 && state.replaceKind <= 3) {
        std::unique_ptr<Element> patternList = pattern->ContentAsList(false);
        std::unique_ptr<Element> replacementList;
        AttrChain* start = AttrChain::Compare(a, b) == kPositionAfter ? b : a;
        AttrChain* end = start == a ? b : a;
        if (state.replaceKind == 3) {
            // Kind 3 replaces by an empty list, which amounts to deleting the hit. As in a
            // deletion over a range, one space after it is taken along.
            replacementList = std::make_unique<ListNode>(kKindUndoList, 1);
            Element* after = end->LeafAfter();
            if (after && after->Kind() == kKindSpace) root_->MovePosition(&end, 2, 1, 0, 0);
        } else if (replacement) {
            replacementList = replacement->ContentAsList(false);
        }
        if (patternList && replacementList) {
            const std::int32_t answer = root_->ReplaceMatch(start, end, patternList.get(), replacementList, &state, this);
            // Answer 5 ends the call at once and goes to the caller unchanged: there is no search
            // for a next occurrence. Answer 3 means that the content was changed; other answers
            // leave the result as it was.
            if (answer == 5) return 5;
            if (answer == 3) {
                result = 2;
                changed = true;
            }
        }
    } else if (state.replaceKind == 4 || state.replaceKind == 6 ||
               (state.replaceKind == 5 && pattern->IsBlank(false, nullptr) && pattern->FlagsWord() != 8)) {
        const std::int32_t mode = state.replaceKind == 4 ? 4 : (state.replaceKind == 6 ? 2 : 8);
        const TagRef* tag = nullptr;
        // The tag for the group is the replacement's first text tag, or its paragraph tag if it
        // has no text tag. Kinds 5 and 6 need no tag; kind 4 without one does nothing.
        if (mode == 4 && replacement) tag = replacement->GetTagCount() > 0 ? replacement->GetTagAt(0) : replacement->ParagraphTag();
        if (mode != 4 || tag) {
            AttrChain* start = AttrChain::Compare(a, b) == kPositionAfter ? b : a;
            AttrChain* end = start == a ? b : a;
            Element* group = MakeListOfKind(GroupKindOfMode(mode), 1, this, tag).release();
            std::uint32_t flags = TypingOf(drawState);
            // No content is exchanged here: the hit is enclosed in a new group of the wanted kind.
            // A group the operation did not take is destroyed after it.
            if (root_->ApplyToRange(start, end, &flags, &group, 0, this, drawState, nullptr)) {
                result = 2;
                changed = true;
                state.Mark(true);
            }
            DestroyNode(group);
        }
    }
    // The replacement may have changed the carets' paths, so they are checked once more before the
    // others are restored against them.
    a = ValidCaretPosition(caretA);
    b = ValidCaretPosition(caretB);
    if (savedAny && a && b) RestoreMarks(saved, root_.get(), a, b, this);
    if (changed) SetTimeStampFlag(true);

    // On to the next occurrence.
    const std::int32_t phase = state.phase;
    state.phase = FindState::kPhaseFind;
    // The answer is dropped on purpose of the result value, which tells only about the
    // replacement. Whether there is a next hit can be read from state.found, and the carets a and
    // b already stand around it.
    FindOccurrence(caretA, caretB, caretC, pattern, state, drawState);
    // A single replacement leaves the find phase behind, so the next call with this state only
    // searches. Replacing all keeps its phase and goes on replacing.
    state.phase = phase == FindState::kPhaseReplaceAll ? FindState::kPhaseReplaceAll : FindState::kPhaseFind;
    return result;
}
