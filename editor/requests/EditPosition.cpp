/*
 * Represents a place in a document as a cursor on one part plus a handle inside that part.
 * PartCursor owns a document cursor handle and forwards to the DocumentFile; EditPosition pairs
 * such a cursor with a PartContext, asking the part about places inside it and the cursor about
 * order between parts. PositionAnchor keeps an anchor handle taken from a position, from which a
 * position can be rebuilt. Cursor and position handles go back through the object that issued them
 * before the pointer to it changes. An EditPosition with a cursor registers with the cursor's
 * document, and unregisters before that cursor is dropped or moves to another document.
 */
#include "EditPosition.h"

#include <new>
#include <utility>

#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "OptionSlots.h"
#include "TextConvert.h"

PartContext::~PartContext() = default;
ClipboardFormats::~ClipboardFormats() = default;

// ---- PartCursor ---------------------------------------------------------------

PartCursor::PartCursor(DocumentFile* document, CursorOwner owner, TagProperties* tags) : document(document), tags(tags), owner(owner)
{
    // A handle of 0 means that there is no open cursor. The methods that need a place in the
    // document test for it and fail quietly, so a cursor built without a document can still be
    // called.
    if (document) handle = document->OpenCursor(owner, tags);
}

PartCursor::PartCursor(const PartCursor& other) : document(other.document), tags(other.tags), owner(other.owner)
{
    // The copy gets a duplicate handle of its own, because each PartCursor releases its handle on
    // destruction. Sharing one handle would release it twice.
    if (document && other.handle) handle = document->DuplicateCursor(other.handle);
}

PartCursor::~PartCursor()
{
    if (document && handle) document->ReleaseCursor(handle);
}

// Unlike the copy constructor, this leaves the cursor's own tags in place; only the document, the
// owner and the place are taken over.
void PartCursor::Assign(const PartCursor* other)
{
    // Self-assignment has to stop here: the next step releases the handle that would then be
    // duplicated.
    if (!other || other == this) return;
    // The old handle goes back to the old document, so this must come before the document pointer
    // is replaced.
    if (document && handle) document->ReleaseCursor(handle);
    handle = 0;
    document = other->document;
    owner = other->owner;
    if (document && other->handle) handle = document->DuplicateCursor(other->handle);
}

bool PartCursor::Move(DocumentFile::CursorMove move) { return document && handle && document->MoveCursor(handle, move); }

bool PartCursor::ToFirst() { return Move(DocumentFile::kMoveFirst); }
bool PartCursor::ToLast() { return Move(DocumentFile::kMoveLast); }
bool PartCursor::ToNext() { return Move(DocumentFile::kMoveNext); }
bool PartCursor::ToPrevious() { return Move(DocumentFile::kMovePrevious); }

// A part obtained here is handed back with ReturnPart once the caller has taken what it needs from
// it. A null result needs no return.
PartContext* PartCursor::LoadPart()
{
    if (!document || !handle) return nullptr;
    return document->LoadPart(handle, tags);
}

void PartCursor::ReturnPart(PartContext* part)
{
    if (document && part) document->ReturnPart(handle, part);
}

bool PartCursor::DropPartIfEmpty(PartContext* part) { return document && part && document->DropPartIfEmpty(handle, part); }

void PartCursor::SeekPart(PartContext* part)
{
    if (document && handle && part) document->SeekPart(handle, part);
}

bool PartCursor::Step(bool forward) { return document && handle && document->StepCursor(handle, forward); }

bool PartCursor::IsValid() const { return document && handle && document->IsValidCursor(handle); }

// Returns one of the kOrder codes. kOrderNone also covers a missing document or handle on either
// side, so callers must not read it as a direction.
int PartCursor::Compare(const PartCursor& other) const
{
    // Cursors of different documents have no order.
    if (!document || other.document != document || !handle || !other.handle) return kOrderNone;
    return document->CompareCursors(handle, other.handle);
}

bool PartCursor::PrecedesOrSame(const PartCursor& other) const
{
    const int code = Compare(other);
    return code == kOrderBefore || code == kOrderEqual;
}

// This is not the negation of PrecedesOrSame: for cursors that have no order, both return false.
bool PartCursor::Follows(const PartCursor& other) const { return Compare(other) == kOrderAfter; }
bool PartCursor::SamePart(const PartCursor& other) const { return Compare(other) == kOrderEqual; }

void PartCursor::MarkModified()
{
    if (document && handle) document->MarkModified(handle);
}

void PartCursor::TrimLoadedParts(TagProperties* trimTags)
{
    if (document) document->TrimLoadedParts(handle, trimTags);
}

// -1 stands for a missing document, here and in RecordingMode.
int PartCursor::SetRecordingMode(int mode) { return document ? document->SetStoreMode(mode) : -1; }
int PartCursor::RecordingMode() { return document ? document->StoreMode() : -1; }

// Either middle cursor may be null; the document then receives 0 in place of its handle.
bool PartCursor::RecordUndo(UndoStep* step, const PartCursor* firstMiddle, const PartCursor* lastMiddle, MarkSpecList* markSpecs)
{
    if (!document || !step) return false;
    const CursorHandle first = firstMiddle ? firstMiddle->handle : 0;
    const CursorHandle last = lastMiddle ? lastMiddle->handle : 0;
    return document->TakeUndoStep(handle, step, first, last, markSpecs);
}

// The undo step and the batches below belong to the document rather than to a place in it. These
// calls therefore need only a document and also go through when the handle is 0.
bool PartCursor::HasUndoStep() { return document && document->HasUndoStep(); }

void PartCursor::DiscardUndoStep()
{
    if (document) document->DiscardUndoStep();
}

void PartCursor::SetUndoStepFlags(std::uint32_t flags)
{
    if (document) document->SetUndoStepFlags(flags);
}

UndoStep* PartCursor::UndoStepRecord() { return document ? document->UndoStepRecord() : nullptr; }

void PartCursor::BeginBatch(int kind)
{
    if (document) document->BeginBatch(kind);
}

void PartCursor::EndBatch(int kind)
{
    if (document) document->EndBatch(kind);
}

void PartCursor::NotifyBatchStart()
{
    if (document) document->NotifyBatchStart();
}

void PartCursor::NotifyBatchEnd()
{
    if (document) document->NotifyBatchEnd();
}

bool PartCursor::MarkPositionsInRange(const EditPosition* first, const EditPosition* second, PositionList& list, MarkSpecList& markSpecs)
{
    return document && document->MarkPositionsInRange(first, second, list, markSpecs);
}

void PartCursor::ReanchorPositions(PositionList& list, MarkSpecList& markSpecs, EditPosition* first, EditPosition* second)
{
    if (document) document->ReanchorPositions(list, markSpecs, first, second);
}

PositionList* PartCursor::Positions() { return document ? &document->Positions() : nullptr; }

int PartCursor::PartRecordText(ByteBuffer& buffer) { return document && handle ? document->PartRecordText(handle, buffer) : 0; }

int PartCursor::PartHeaderText(ByteBuffer& buffer) { return document && handle ? document->PartHeaderText(handle, buffer) : 0; }

TextString PartCursor::ElementReference() { return document && handle ? document->ElementReference(handle) : TextString(); }

// A length of zero is passed on to the document; a null reference or a negative length is refused
// here.
bool PartCursor::SeekReference(const char* reference, int length)
{
    return document && handle && reference && length >= 0 && document->SeekReference(handle, reference, length);
}

// ---- EditPosition ----------------------------------------------------------------

EditPosition::EditPosition() = default;

// The source handle 0 makes Set ask the part for a fresh position instead of copying one.
EditPosition::EditPosition(const PartCursor* cursor, PartContext* part, LayoutKey layoutKey) { Set(cursor, part, layoutKey, 0); }

// Copies the place but not the mark, so the copy starts without one. Assignment does carry the
// mark over.
EditPosition::EditPosition(const EditPosition& other) { Set(other.cursor.get(), other.part, other.layoutKey, other.handle); }

// Rebuilds a live position from an anchor. The cursor is a private copy moved to the anchor's
// part, and the handle is a new one derived from the anchor, which keeps its own. If the cursor
// cannot be allocated, the part and handle are still set, but the position is not registered with
// a document.
EditPosition::EditPosition(const PositionAnchor& anchor)
{
    if (anchor.Cursor()) {
        cursor.reset(new (std::nothrow) PartCursor(*anchor.Cursor()));
        if (cursor) {
            cursor->SeekPart(anchor.Part());
            if (DocumentFile* document = cursor->Document()) document->RegisterPosition(this);
        }
    }
    part = anchor.Part();
    layoutKey = anchor.Key();
    if (part) handle = part->PositionFromAnchor(anchor.Anchor());
}

EditPosition::~EditPosition()
{
    // Unregister finds the document through the cursor, so it has to run before the cursor is
    // reset. ReleaseHandle leaves the part pointer set, which FreeMark still needs.
    Unregister();
    cursor.reset();
    ReleaseHandle();
    FreeMark();
}

EditPosition& EditPosition::operator=(const EditPosition& other)
{
    if (&other == this) return *this;
    // The mark handle is freed through the current part, so this must happen before Set puts
    // another part in its place.
    FreeMark();
    Set(other.cursor.get(), other.part, other.layoutKey, other.handle);
    if (other.mark && part) {
        mark.reset(new (std::nothrow) PositionMark);
        if (mark) {
            // Both marks point to the same spec; only the mark handle is duplicated, by the new
            // part and for the new position handle.
            mark->spec = other.mark->spec;
            mark->markHandle = part->CopyMark(handle, other.mark->markHandle);
        }
    }
    return *this;
}

void EditPosition::Unregister()
{
    if (cursor && cursor->Document()) cursor->Document()->UnregisterPosition(this);
}

void EditPosition::ReleaseHandle()
{
    if (part && handle) part->FreePosition(handle);
    handle = 0;
}

// Replaces cursor, part, key and handle together, and leaves the mark alone. A null cursor
// unregisters the position and drops its cursor; a null part leaves the handle 0. A source handle
// must belong to the new part, since that part is the one asked to copy it.
void EditPosition::Set(const PartCursor* newCursor, PartContext* newPart, LayoutKey newKey, PositionHandle sourceHandle)
{
    if (newCursor) {
        if (cursor) {
            // A cursor of another document moves the registration with it.
            if (cursor->Document() != newCursor->Document()) Unregister();
            cursor->Assign(newCursor);
        } else {
            // If this allocation fails, the position goes on without a cursor: work inside the
            // part still succeeds, while moves between parts return false.
            cursor.reset(new (std::nothrow) PartCursor(*newCursor));
        }
        if (cursor) {
            cursor->SeekPart(newPart);
            if (DocumentFile* document = cursor->Document()) document->RegisterPosition(this);
        }
    } else if (cursor) {
        Unregister();
        cursor.reset();
    }

    // The new handle is taken before the old one is released, so a source
    // handle that is this position's own stays valid while it is copied.
    PositionHandle newHandle = 0;
    if (newPart) newHandle = sourceHandle ? newPart->CopyPosition(sourceHandle) : newPart->NewPosition();
    ReleaseHandle();
    part = newPart;
    layoutKey = newKey;
    handle = newHandle;
}

bool EditPosition::StepForward(TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag)
{
    return part && part->StepForward(handle, drawState, atEdge, includeSpaces, flag);
}

bool EditPosition::StepBackward(TextDrawState* drawState, bool& atEdge, bool includeSpaces, bool flag)
{
    return part && part->StepBackward(handle, drawState, atEdge, includeSpaces, flag);
}

bool EditPosition::StepUp(TextDrawState* drawState) { return part && part->StepUp(handle, drawState); }
bool EditPosition::StepDown(TextDrawState* drawState) { return part && part->StepDown(handle, drawState); }

bool EditPosition::MoveToPartEdge(bool toStart)
{
    if (!part) return false;
    part->MoveToEdge(handle, toStart);
    return true;
}

bool EditPosition::IsAtPartEdge(bool start) const { return part && part->IsAtEdge(handle, start); }

bool EditPosition::IsBesideFormula() const { return part && part->IsBesideFormula(handle); }

// Moves to the first or last part and then to the outer edge within it. The old handle is dropped
// before the cursor moves, so after a failure the position has no part and its former place is
// lost.
bool EditPosition::SeekDocumentEdge(bool toStart)
{
    ReleaseHandle();
    part = nullptr;
    if (!cursor || !(toStart ? cursor->ToFirst() : cursor->ToLast())) return false;
    part = cursor->LoadPart();
    if (!part) return false;
    // The handle is made and placed between LoadPart and ReturnPart; the position keeps the part
    // pointer afterwards.
    handle = part->NewPosition();
    part->MoveToEdge(handle, toStart);
    cursor->ReturnPart(part);
    return true;
}

bool EditPosition::IsAtDocumentEdge(bool start) const
{
    // The search for the edge runs on a copy, because SeekDocumentEdge would move this position.
    EditPosition edge(*this);
    if (!edge.SeekDocumentEdge(start)) return false;
    return start ? PrecedesOrEquals(&edge) : edge.PrecedesOrEquals(this);
}

// True only if the document's first and last parts are the same one and that part reports itself
// blank. Two blank parts therefore give false.
bool EditPosition::IsSolePartBlank(bool flag, TextDrawState* drawState) const
{
    if (!cursor || !part) return false;
    PartCursor first(*cursor);
    PartCursor last(*cursor);
    if (!first.ToFirst() || !last.ToLast() || !first.SamePart(last)) return false;
    return part->IsBlank(flag, drawState);
}

// If there is no neighbouring part, the old part and handle stay as they were. If the neighbour
// exists but cannot be loaded, the cursor has already moved and the position is left without a
// part.
bool EditPosition::MoveToAdjacentPart(bool next)
{
    if (!cursor || !(next ? cursor->ToNext() : cursor->ToPrevious())) return false;
    ReleaseHandle();
    part = cursor->LoadPart();
    if (!part) return false;
    handle = part->NewPosition();
    // Going back enters the previous part at its end, so that stepping continues from the side the
    // caller came from.
    if (!next) part->MoveToEdge(handle, false);
    cursor->ReturnPart(part);
    return true;
}

bool EditPosition::Comparable(const EditPosition* other) const
{
    return other && cursor && other->cursor && cursor->Owner() == other->cursor->Owner();
}

// Positions in one part are ordered by their handles, others by their cursors. False is also the
// answer when the two cannot be compared, so it does not prove that the other position comes
// first.
bool EditPosition::PrecedesOrEquals(const EditPosition* other) const
{
    if (!Comparable(other)) return false;
    const int code = SamePart(other) ? part->ComparePositions(handle, other->handle) : cursor->Compare(*other->cursor);
    return code == kOrderBefore || code == kOrderEqual;
}

bool EditPosition::Precedes(const EditPosition* other) const
{
    if (!Comparable(other)) return false;
    if (SamePart(other)) return part->ComparePositions(handle, other->handle) == kOrderBefore;
    const int code = cursor->Compare(*other->cursor);
    return code == kOrderBefore || code == kOrderEqual;
}

// Without a part or another position the answer is false, so false alone does not prove the two
// are equal. Positions in different parts differ without their handles being compared.
bool EditPosition::Differs(const EditPosition* other) const
{
    if (!part || !other) return false;
    if (!SamePart(other)) return true;
    return part->ComparePositions(handle, other->handle) != kOrderEqual;
}

bool EditPosition::Equals(const EditPosition* other) const
{
    return SamePart(other) && part->ComparePositions(handle, other->handle) == kOrderEqual;
}

bool EditPosition::CompareWithAnchor(const PositionAnchor& anchor) const
{
    if (!part) return false;
    if (anchor.Part() == part) return part->CompareWithAnchor(handle, anchor.Anchor());
    if (!cursor || !anchor.Part()) return false;
    // A handle and an anchor can be compared only within one part. For another part, a temporary
    // cursor is moved to the anchor's part and the two parts are ordered instead, which leaves
    // this position's cursor where it is.
    PartCursor there(*cursor);
    there.SeekPart(anchor.Part());
    return cursor->PrecedesOrSame(there);
}

// Returns 1 when this position's part lies before the part of the first end, and 32 when it lies
// after that of the second. Otherwise the part works out the status from the handles.
int EditPosition::RangeStatus(const EditPosition* first, const EditPosition* second) const
{
    if (!part) return 0;
    if (cursor && first && first->cursor && !SamePart(first) && cursor->Compare(*first->cursor) == kOrderBefore) return 1;
    if (cursor && second && second->cursor && !SamePart(second) && cursor->Compare(*second->cursor) == kOrderAfter) return 32;
    return part->RangeStatus(handle, HandleIn(first), HandleIn(second));
}

bool EditPosition::IsInsideAnchors(const PositionAnchor& anchor, const PositionAnchor* other, bool wholeAnchor) const
{
    if (!part || anchor.Part() != part) return false;
    // The second anchor is used only if it lies in this same part and the caller did not ask for
    // the whole first anchor; otherwise 0 is passed.
    const AnchorHandle second = (!wholeAnchor && other && other->Part() == part) ? other->Anchor() : 0;
    return part->AnchorsCover(handle, anchor.Anchor(), second);
}

bool EditPosition::PointOf(const PositionAnchor& anchor, DrawPoint& point, DrawExtent& box) const
{
    return part && anchor.Part() == part && part->PointOf(handle, anchor.Anchor(), point, box);
}

// Records how this position lies relative to the range ends named in the spec, so that
// ReanchorFromMark can place it again later. The result is one sum with a share for each end. For
// example, a position equal to the first end and before the second, with both ends flagged, gives
// 2 + 8 = 10.
bool EditPosition::SetMark(MarkSpec* spec, const EditPosition* first, const EditPosition* second)
{
    if (!part || !spec) return false;
    int sides = kSideNeither;
    if (spec->flags != MarkSpec::kNeitherEnd) {
        sides = 4;
        if (spec->flags & MarkSpec::kFirstEnd) {
            const int code = SamePart(first) ? part->ComparePositions(first->handle, handle) : kOrderNone;
            // 2 means on the first end, 4 after it, and 0 before it or not comparable. If the
            // first end is not flagged, the initial 4 stands.
            sides = code == kOrderEqual ? 2 : code == kOrderBefore ? 4 : 0;
        }
        if (spec->flags & MarkSpec::kSecondEnd) {
            const int code = SamePart(second) ? part->ComparePositions(handle, second->handle) : kOrderNone;
            // 16 means on the second end, 8 before it, and 32 after it or not comparable. With
            // only the second end flagged, a position on it gives 4 + 16 = 20.
            sides += code == kOrderEqual ? 16 : code == kOrderBefore ? 8 : 32;
        } else {
            sides += 8;
        }
    }
    FreeMark();
    mark.reset(new (std::nothrow) PositionMark);
    if (!mark) return false;
    mark->spec = spec;
    mark->markHandle = part->MakeMark(handle, sides);
    return true;
}

// Puts the position back using its mark, in two steps: first it moves to the right part, then the
// part restores the place inside it. Returns false only if there is no mark or spec; passing
// freeMark as false keeps the mark for another call.
bool EditPosition::ReanchorFromMark(const EditPosition* first, const EditPosition* second, bool freeMark)
{
    if (!mark || !mark->spec) return false;
    const MarkSpec* spec = mark->spec;
    if (spec->type != MarkSpec::kTypeNone || spec->target != part) {
        PartContext* target = spec->target;
        if (!target || target->IsDiscarded()) {
            // When the target is gone, the part of a range end stands in for it: the first end if
            // that is the only one flagged, otherwise the second.
            const EditPosition* end = spec->flags == MarkSpec::kFirstEnd ? first : second;
            target = end ? end->part : nullptr;
        }
        if (target && target != part) {
            if (cursor) cursor->SeekPart(target);
            const PositionHandle moved = target->NewPosition();
            // ReleaseHandle works through the part pointer, so the old handle must go before that
            // pointer is switched to the target.
            ReleaseHandle();
            part = target;
            handle = moved;
        }
    }
    if (spec->type != MarkSpec::kTypeKeepHandle && part) {
        // If the part cannot restore the place, the position falls back to a copy of the second
        // end.
        if (!part->RestoreFromMark(mark->markHandle, HandleIn(first), HandleIn(second), handle) && second && second != this)
            Set(second->cursor.get(), second->part, second->layoutKey, second->handle);
    }
    if (freeMark) FreeMark();
    return true;
}

void EditPosition::FreeMark()
{
    if (mark && part && mark->markHandle) part->FreeMark(mark->markHandle);
    mark.reset();
}

// Writes the length of the element reference, the reference itself, then the part's own text for
// the place. ReadLocation depends on this order and on the width of the length field. An empty
// string means that the location could not be written.
TextString EditPosition::WriteLocation() const
{
    if (!cursor || !part) return TextString();
    const TextString reference = cursor->ElementReference();
    // The length field has four digits; a longer reference cannot be
    // written in a form that reads back.
    if (reference.GetLength() > 0xFFFF) return TextString();
    TextString text = HexToText(static_cast<unsigned>(reference.GetLength()), 4, true);
    text += reference;
    text += part->WriteLocation(handle);
    return text;
}

bool EditPosition::ReadLocation(const char* text)
{
    const int length = TextLength(text);
    if (length < 7 || !cursor) return false;
    const TextString lengthField(text, 6);
    // The first six characters are the length field. In a text of 20 characters, a field that
    // gives 9 puts the reference at offsets 6 to 14 and the part's text from 15 on; a field that
    // gives 15 is refused, because only 14 characters follow it.
    const int referenceLength = HexTextToInt(lengthField);
    // A length field that runs past the text is refused rather than read.
    if (referenceLength < 0 || referenceLength > length - 6) return false;
    if (!cursor->SeekReference(text + 6, referenceLength)) return false;
    // Up to here a failure leaves the old part and handle in place. From here on they are gone,
    // and a false result may leave the position in the new part without the place having been
    // read.
    ReleaseHandle();
    part = cursor->LoadPart();
    if (!part) return false;
    handle = part->NewPosition();
    const bool placed = part->ReadLocation(handle, text + 6 + referenceLength);
    cursor->ReturnPart(part);
    return placed;
}

bool EditPosition::HasObject() const { return part && part->HasObject(handle, layoutKey); }

std::uint32_t EditPosition::ObjectBits(const EditPosition* other) const
{
    if (!part) return 0;
    if (!other) return part->ObjectBits(handle, 0);
    if (!SamePart(other)) return 0;
    // The part is given the earlier handle first, whichever of the two positions the caller
    // started from.
    if (part->ComparePositions(handle, other->handle) == kOrderAfter) return part->ObjectBits(other->handle, handle);
    return part->ObjectBits(handle, other->handle);
}

std::uint32_t EditPosition::ItemFeedback(EngineRequest* request) const
{
    return part ? part->ItemFeedbackAt(layoutKey, handle, request) : 0;
}

// Shared path of TagOperation and TextOperation. The integer in slot 3 must be present or nothing
// runs; its value is not examined here, as the part receives the whole request. Slot 7 is
// overwritten with the layout key.
std::uint32_t EditPosition::RunPartOperation(bool tags, const EditPosition* first, const EditPosition* second, const EditPosition* third,
                                             EngineRequest& request, void* out)
{
    std::int32_t operation = 0;
    if (!part || !request.GetInteger(3, operation)) return 0;
    // The key is a pointer-sized identity: it travels in a pointer slot so
    // that it keeps its full width.
    request.SetPointer(7, reinterpret_cast<void*>(layoutKey));
    const PositionHandle a = HandleIn(first);
    const PositionHandle b = HandleIn(second);
    const PositionHandle c = HandleIn(third);
    const std::uint32_t answer = tags ? part->TagOperation(handle, a, b, c, &request, out)
                                      : part->TextOperation(handle, a, b, c, &request, out);
    // Bit 20 of the answer (0x100000) makes the cursor mark its place in the document as modified.
    if ((answer & (1u << 20)) && cursor) cursor->MarkModified();
    return answer;
}

std::uint32_t EditPosition::TagOperation(const EditPosition* first, const EditPosition* second, const EditPosition* third,
                                         EngineRequest& request, void* out)
{
    return RunPartOperation(true, first, second, third, request, out);
}

std::uint32_t EditPosition::TextOperation(const EditPosition* first, const EditPosition* second, const EditPosition* third,
                                          EngineRequest& request, void* out)
{
    return RunPartOperation(false, first, second, third, request, out);
}

std::uint32_t EditPosition::CachedGeometry(DrawPoint& point, DrawExtent& box) const
{
    if (!part) {
        // Both outputs are reset, so a caller that ignores the return value does not read
        // leftovers from an earlier call.
        point = DrawPoint();
        box = DrawExtent();
        return 0;
    }
    return part->CachedGeometry(handle, point, box);
}

std::uint32_t EditPosition::SetCachedPoint(DrawPoint point, std::uint32_t flags)
{
    return part ? part->SetCachedPoint(handle, point, flags) : 0;
}

void EditPosition::SetCachedBox(const DrawExtent& box)
{
    if (part) part->SetCachedBox(handle, box);
}

bool EditPosition::PositionProperties(OptionSlots& properties, TextDrawState* drawState)
{
    if (!part || !part->PositionProperties(handle, properties, drawState)) return false;
    if (cursor && cursor->Document()) cursor->Document()->AddDocumentProperties(cursor->Handle(), properties);
    // Slot 3 tells what the properties describe: 0 for a single position, and from RangeProperties
    // 1 for a range within one part or 2 for one across parts.
    properties.SetValue(3, 0);
    return true;
}

bool EditPosition::RangeProperties(const EditPosition& other, OptionSlots& properties, TextDrawState* drawState)
{
    if (!part) return false;
    if (SamePart(&other)) {
        if (!part->RangeProperties(handle, other.handle, properties, drawState)) return false;
        properties.SetValue(3, 1);
    } else {
        if (!cursor || !other.cursor) return false;
        properties.SetValue(3, 2);
        properties.SetValue(0, 0);
        // Walk the parts from the earlier end to the later one, comparing
        // each with the first of them.
        const bool forward = cursor->PrecedesOrSame(*other.cursor);
        PartContext* first = forward ? part : other.part;
        if (!first) return false;
        PartCursor walk(forward ? *cursor : *other.cursor);
        const PartCursor& stop = forward ? *other.cursor : *cursor;
        // Two bits, both set at the start; each later part can only clear them. If MatchTags gives
        // 3 and then 1, held ends as 1 and only that bit reaches EnterTags; a further 2 would
        // bring it to 0 and nothing would be entered.
        int held = 3;
        for (;;) {
            PartContext* current = walk.LoadPart();
            if (!current) break;
            if (current != first) held &= first->MatchTags(*current);
            walk.ReturnPart(current);
            // The stop test follows the comparison, so the last part of the range is counted too.
            if (walk.SamePart(stop) || !walk.ToNext()) break;
        }
        // Slots 1 and 2 are cleared before EnterTags, which then fills in from the first part only
        // what the whole walk had in common.
        properties.SetValue(1, 0);
        properties.SetValue(2, 0);
        if (held & 3) first->EnterTags(properties, held & 3);
    }
    if (cursor->Document()) cursor->Document()->AddDocumentProperties(cursor->Handle(), properties);
    return true;
}

int EditPosition::IsEditableTo(const EditPosition& other) const { return SamePart(&other) ? part->IsEditableTo(handle, other.handle) : 0; }

// With withPlace set, the part's own text for the place is appended after the document's text for
// the element. That text has no length field in front, unlike the result of WriteLocation.
bool EditPosition::DescribeLocation(TagProperties* tags, ByteBuffer& buffer, bool withPlace) const
{
    if (!cursor || !cursor->Document() || !part) return false;
    cursor->Document()->ElementText(cursor->Handle(), tags, buffer);
    if (withPlace) {
        const TextString place = part->WriteLocation(handle);
        buffer.Append(place.c_str(), static_cast<std::uint32_t>(place.GetLength()));
    }
    return true;
}

void EditPosition::ReleaseViewState()
{
    if (part) part->DiscardViewItemAt(handle, layoutKey);
}

// True as soon as one accepted format is on the clipboard. A document format of 0 is skipped
// rather than looked up.
bool EditPosition::CanPaste(bool textOnly, ClipboardFormats& clipboard)
{
    const unsigned formats[] = {
        clipboard.DocumentFormat(),         ClipboardFormats::kText,         ClipboardFormats::kOemText, ClipboardFormats::kEnhMetafile,
        ClipboardFormats::kDspEnhMetafile,  ClipboardFormats::kMetafilePict, ClipboardFormats::kBitmap,  ClipboardFormats::kDib,
        ClipboardFormats::kDspMetafilePict, ClipboardFormats::kDspBitmap,
    };
    // Text-only pasting looks at just the first three entries, so the document format and the two
    // text formats must stay at the head of the list.
    const int count = textOnly ? 3 : static_cast<int>(sizeof formats / sizeof formats[0]);
    for (int i = 0; i < count; ++i) {
        if (formats[i] && clipboard.IsFormatAvailable(formats[i])) return true;
    }
    return false;
}

// ---- PartObserver ---------------------------------------------------------------

int PartObserver::Notify(const void* from, DrawPoint rectFrom, DrawPoint rectTo, DrawPoint offset, DrawPoint visibleFrom,
                         DrawPoint visibleTo)
{
    // Notices from any controller other than the observer's own are ignored, and the return value
    // is 0 either way.
    if (from == controller && part) part->ScrollCachedPoint(handle, rectFrom, rectTo, offset, visibleFrom, visibleTo);
    return 0;
}

int PartObserver::NotifyBrief(const void* from, DrawPoint rectFrom, DrawPoint rectTo, std::uint32_t mask)
{
    if (from == controller && part) part->MaskCachedBox(handle, rectFrom, rectTo, mask);
    return 0;
}

// ---- PositionAnchor -----------------------------------------------------------------

PositionAnchor::PositionAnchor(const EditPosition& position, bool copyPath) : part(position.Part()), layoutKey(position.Key())
{
    // The anchor holds its own copy of the cursor, so later moves of the position do not carry it
    // along.
    if (position.Cursor()) cursor.reset(new (std::nothrow) PartCursor(*position.Cursor()));
    if (part && position.Handle()) anchor = part->MakeAnchor(position.Handle(), copyPath);
}

PositionAnchor::PositionAnchor(const PositionAnchor& other) { CopyFrom(other); }

PositionAnchor::~PositionAnchor() { Release(); }

PositionAnchor& PositionAnchor::operator=(const PositionAnchor& other)
{
    if (&other == this) return *this;
    Release();
    CopyFrom(other);
    return *this;
}

// Expects an empty anchor: it frees nothing and does not reset the cursor or anchor handle when
// the source has none. Assignment therefore calls Release first.
void PositionAnchor::CopyFrom(const PositionAnchor& other)
{
    part = other.part;
    layoutKey = other.layoutKey;
    if (other.cursor) {
        cursor.reset(new (std::nothrow) PartCursor(*other.cursor));
        if (cursor) cursor->SeekPart(part);
    }
    if (part && other.anchor) anchor = part->CopyAnchor(other.anchor);
}

void PositionAnchor::Release()
{
    // The anchor handle is freed through its part, so this comes before the part pointer is
    // cleared. Clearing the members makes a second call harmless.
    if (part && anchor) part->FreeAnchor(anchor);
    anchor = 0;
    cursor.reset();
    part = nullptr;
}

// Within one part the part compares the anchor with the handle; across parts the order of the
// cursors decides. If either side lacks a part, or the cursors have no order, the answer is false.
bool PositionAnchor::IsAtOrBefore(const EditPosition& position) const
{
    if (!part || !position.Part()) return false;
    if (position.Part() == part) return part->AnchorAtOrBefore(anchor, position.Handle());
    return cursor && position.Cursor() && cursor->PrecedesOrSame(*position.Cursor());
}
