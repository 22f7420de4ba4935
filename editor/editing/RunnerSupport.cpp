#include "RunnerSupport.h"

#include <algorithm>
#include <cstring>

#include "PositionRunners.h"
#include "AppAlerts.h"
#include "CommandTarget.h"
#include "DocumentContext.h"
#include "EditDisplay.h"
#include "EngineManager.h"
#include "FindReplaceRecord.h"
#include "FrameNode.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "ParagraphPart.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "TagPropertyIds.h"
#include "AlertIds.h"

namespace runners {

// ---- Helpers shared by the runners ------------------------------------------------------------------------------------

DocumentContext* ContextOf(const EditPosition& position) { return ParagraphPart::ContextOf(position.Part()); }

TextDrawState* DrawStateOf(EditDisplay& display) { return display.DrawState(); }

// The change flags of a paragraph's redraw answer.
std::uint32_t FlagsOfRedraw(std::int32_t redraw)
{
    if (redraw == 0) return 0;
    return 0x4001u | (redraw & 32 ? 32u : 0u);
}

// extendMode: the refresh also reaches over the following parts whose
// numbers follow from this one (ExtendOverParts), 0 for none.
void CommonTail(EditPosition& from, const EditPosition* to, std::uint32_t flags, EditDisplay& display, int extendMode)
{
    if (flags == 0 || !from.Cursor()) return;
    from.Cursor()->MarkModified();
    if (flags & 0x41ff) {
        EditPosition end(to ? *to : from);
        std::int32_t extra = 0;
        if (extendMode != 0) ExtendOverParts(end, extra, extendMode);
        display.RefreshRange(&from, &end, RefreshFlags{flags, extra}, nullptr);
    }
}

// Hands a record to the document file; a refused one is freed.
void Record(EditPosition& at, std::unique_ptr<EditUndoStep> step)
{
    if (!at.Cursor()) return;
    if (at.Cursor()->RecordUndo(step.get(), nullptr, nullptr, nullptr)) step.release();
}

EditUndoStep* CurrentRecord(EditPosition& at) { return at.Cursor() ? dynamic_cast<EditUndoStep*>(at.Cursor()->UndoStepRecord()) : nullptr; }

void DropRecord(EditPosition& at)
{
    if (at.Cursor() && at.Cursor()->HasUndoStep()) at.Cursor()->DiscardUndoStep();
}

// The paragraph's native text as it stands.
TextString ContentText(DocumentContext* context)
{
    ByteBuffer buffer;
    std::int32_t handled = 0;
    std::uint32_t length = 0;
    context->WriteContent(handled, buffer, 0, length);
    return TextString(buffer.GetData() ? buffer.GetData() : "", static_cast<int>(length));
}

// Records an insertion from `start` (a location text) to the position,
// with the paragraph's text from before it. Each typing request is a step
// of its own: undo takes back what one key (or one committed input text)
// typed.
void RecordInsertion(EditPosition& at, const TextString& start, std::int32_t kind, const TextString& before, std::int32_t state,
                     const TextString* rangeEnd)
{
    const TextString end = at.WriteLocation();
    auto step = std::make_unique<EditUndoStep>();
    step->kind = kind;
    step->state = state;
    step->startText = start;
    step->endText = rangeEnd ? *rangeEnd : end;
    step->partText = before;
    step->hasPartText = true;
    Record(at, std::move(step));
}

// Pasted paragraphs may give the position's part another paragraph's tags
// (a heading pasted where the part had nothing before the position): the
// record just made keeps the tags from before.
void KeepTagsForUndo(EditPosition& at, const ByteBuffer& pasted, EditUndoStep::PartTags tags)
{
    if (pasted.GetLength() < 3 || std::memcmp(pasted.GetData(), "\n\t\n", 3) != 0) return;
    if (EditUndoStep* record = CurrentRecord(at)) record->partTags.push_back(std::move(tags));
}

// Records a change of an object's properties in the part that starts at
// `where`, with the part's text from before it.
void RecordPropertyChange(EditPosition& at, const TextString& where, const TextString& before)
{
    auto step = std::make_unique<EditUndoStep>();
    step->kind = EditUndoStep::kPropertyChange;
    step->startText = where;
    step->endText = where;
    step->partText = before;
    step->hasPartText = true;
    Record(at, std::move(step));
}

// The location text of the start of the position's part.
TextString PartStartLocation(const EditPosition& at)
{
    EditPosition start(at);
    start.MoveToPartEdge(true);
    return start.WriteLocation();
}

// The paragraph tag and text tags of the position's part.
EditUndoStep::PartTags CaptureTags(const EditPosition& at, bool withLocation)
{
    EditUndoStep::PartTags tags;
    if (withLocation) tags.location = PartStartLocation(at);
    if (DocumentContext* context = ParagraphPart::ContextOf(at.Part())) {
        if (const TagRef* paragraph = context->ParagraphTag()) {
            tags.hasParagraphTag = true;
            tags.paragraphTag = *paragraph;
        }
        for (int i = 0; i < context->GetTagCount(); ++i) tags.textTags.push_back(*context->GetTagAt(i));
    }
    return tags;
}

void RestoreTags(DocumentContext* context, const EditUndoStep::PartTags& tags)
{
    while (context->RemoveLastTextTag()) {}
    if (tags.hasParagraphTag) context->SetParagraphTag(tags.paragraphTag);
    for (const TagRef& tag : tags.textTags) context->AddTextTag(tag);
}

// Every part of the document as tokens, each after "\n\t\n".
// The part at the cursor as a token of a text of several parts ("\n\t\n",
// its header with its tags, its native text); false for a part that is no
// paragraph.
bool AppendPartToken(PartCursor& walk, ByteBuffer& out)
{
    DocumentContext* context = ParagraphPart::ContextOf(walk.LoadPart());
    if (!context) return false;
    // The header is written into a buffer of its own.
    ByteBuffer part;
    walk.PartHeaderText(part);
    std::int32_t handled = 0;
    std::uint32_t length = 0;
    context->WriteContent(handled, part, part.GetLength(), length);
    out.Append("\n\t\n", 3);
    out.AppendBuffer(part);
    return true;
}

void AllPartsText(const EditPosition& at, ByteBuffer& out)
{
    PartCursor walk(*at.Cursor());
    if (!walk.ToFirst()) return;
    do {
        AppendPartToken(walk, out);
    } while (walk.ToNext());
}

// The tokens of a text of several parts.
std::vector<std::string> SplitTokens(const char* text, std::size_t length)
{
    std::vector<std::string> tokens;
    const std::string all(text, length);
    if (all.compare(0, 3, "\n\t\n") != 0) return tokens;
    for (std::size_t from = 3; from <= all.size();) {
        const std::size_t next = all.find("\n\t\n", from);
        tokens.push_back(all.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos) break;
        from = next + 3;
    }
    return tokens;
}

// Puts a paragraph's native text back; carets and line marks of the part
// lose their places (the caller places what it keeps).
void ReloadContent(DocumentContext* context, const TextString& text, PartCursor* cursor)
{
    ByteBuffer buffer;
    buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
    // Marked before the old content goes: marking tells the content that it
    // leaves (its labels and form fields leave the document's tables), and
    // the content read in their place enters them as it is read. Marked
    // after, the old names stayed and the new ones were taken out: a form
    // field redone found its own old value taken and got a made-up one.
    context->MarkModified();
    if (cursor) cursor->BeginBatch(1);
    context->LoadContent(1, &buffer, 0, buffer.GetLength(), nullptr);
    if (cursor) cursor->EndBatch(1);
    context->InvalidateLayout(0);
    // The document's file reads the paragraph from this text from now on,
    // not from the record it was loaded from.
    context->SetTimeStampFlag(true);
}

bool ApplyAt(EditPosition& at, EngineRequest& request, EditDisplay& display, std::uint32_t& flags, UndoStep* piece)
{
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    std::int32_t redraw = 0;
    const bool done = context->ApplyRequestAtCaret(static_cast<int>(at.Handle()), request, redraw, DrawStateOf(display), piece);
    flags |= FlagsOfRedraw(redraw);
    return done;
}

bool ApplyRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags, UndoStep* piece)
{
    DocumentContext* context = ContextOf(start);
    if (!context || start.Part() != end.Part()) return false;
    std::int32_t redraw = 0;
    const bool done = context->ApplyRequestToRange(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()), request, redraw,
                                                   DrawStateOf(display), piece);
    flags |= FlagsOfRedraw(redraw);
    return done;
}

// A paragraph operation (22 remove a text tag, 28 add one, 29 the
// paragraph tag) at `start` and, for a range over several parts, at the
// start of every following part up to `end`'s. One record keeps each
// changed part's tags and text from before.
bool ParagraphOpOverParts(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display)
{
    const std::int32_t code = request.Code();
    if (end.Precedes(&start)) std::swap(start, end);
    DrawStateOf(display)->SetDirty(false);
    auto step = std::make_unique<EditUndoStep>();
    step->kind = EditUndoStep::kParagraphOp;
    step->startText = PartStartLocation(start);
    step->endText = step->startText;
    std::uint32_t flags = 0;
    bool any = false;
    EditPosition at(start);
    for (int guard = 0; guard < 1 << 22; ++guard) {
        DocumentContext* context = ContextOf(at);
        if (!context) break;
        const bool last = at.Part() == end.Part();
        EditPosition place(last && at.Part() != start.Part() ? end : at);
        EditUndoStep::PartTags tags = CaptureTags(at);
        const TextString before = ContentText(context);
        EngineRequest copy(request);
        if (ApplyAt(place, copy, display, flags, nullptr)) {
            if (!any) {
                step->partText = before;
                step->hasPartText = true;
            } else {
                step->moreParts.push_back({tags.location, before});
            }
            step->partTags.push_back(std::move(tags));
            any = true;
        }
        if (last || !at.MoveToAdjacentPart(true)) break;
    }
    if (!any) return false;
    Record(start, std::move(step));
    start.Cursor()->MarkModified();
    // From the start of the first part to the end of the last, and on over
    // the parts whose numbers follow from them.
    EditPosition from(start);
    from.MoveToPartEdge(true);
    EditPosition to(end);
    to.MoveToPartEdge(false);
    std::int32_t extra = 0;
    if (code != req::ReqParagraphOp29) ExtendOverParts(to, extra, code == req::ReqParagraphOp22 ? 4 : 3);
    display.RefreshRange(&from, &to, RefreshFlags{flags | 0x4001 | 32, extra}, nullptr);
    end = start;
    return true;
}

// Every part goes; one empty part is left, and every position of the
// document moves into it. The record keeps the parts as tokens.
bool ClearDocument(EditPosition& at, EditDisplay& display)
{
    BeginWaitCursor();
    DocumentFile* document = at.Cursor()->Document();
    ByteBuffer parts;
    AllPartsText(at, parts);
    PartCursor walk(*at.Cursor());
    walk.ToLast();
    PartContext* made = document->NewPartAfter(walk.Handle(), walk.Tags());
    if (!ParagraphPart::ContextOf(made)) {
        EndWaitCursor();
        return false;
    }
    walk.SeekPart(made);
    at.Set(&walk, made, at.Key(), 0);
    for (PositionList::Node* node = document->Positions().Head(); node; node = node->next)
        if (node->position != &at && node->position->Cursor()) node->position->Set(&walk, made, node->position->Key(), 0);
    PartCursor first(*at.Cursor());
    for (int guard = 0; guard < 1 << 24 && first.ToFirst(); ++guard) {
        PartContext* part = first.LoadPart();
        DocumentContext* context = ParagraphPart::ContextOf(part);
        if (part == made || !context) break;
        ReloadContent(context, TextString());
        if (!first.DropPartIfEmpty(part)) break;
    }
    DrawStateOf(display)->SetDirty(false);
    auto step = std::make_unique<EditUndoStep>();
    step->kind = EditUndoStep::kClearDocument;
    // Written once the other parts are gone: the reference names the part
    // by its place.
    step->startText = at.WriteLocation();
    step->clearedParts = TextString(parts.GetData() ? parts.GetData() : "", static_cast<int>(parts.GetLength()));
    Record(at, std::move(step));
    at.Cursor()->MarkModified();
    EditPosition end(at);
    display.RefreshRange(&at, &end, RefreshFlags{64, 0}, &at);
    EndWaitCursor();
    return true;
}

// The parts a cleared document had come back in front of its empty part,
// which goes. False (nothing changed) when a part cannot be made or read.
bool UndoClearDocument(EditPosition& caret, const EditUndoStep& step, EditDisplay& display)
{
    EditPosition start(caret);
    if (!start.ReadLocation(step.startText.c_str())) return false;
    DocumentFile* document = start.Cursor()->Document();
    const std::vector<std::string> tokens = SplitTokens(step.clearedParts.c_str(), static_cast<std::size_t>(step.clearedParts.GetLength()));
    PartContext* empty = start.Part();
    PartCursor walk(*start.Cursor());
    walk.SeekPart(empty);
    std::vector<PartContext*> made;
    bool failed = tokens.empty();
    for (const std::string& token : tokens) {
        PartContext* part = document->NewPartAfter(walk.Handle(), walk.Tags());
        if (!part) {
            failed = true;
            break;
        }
        made.push_back(part);
        if (!document->ReadTokenInto(part, token.data(), static_cast<int>(token.size()), walk.Tags())) {
            failed = true;
            break;
        }
        walk.SeekPart(part);
    }
    if (failed) {
        for (PartContext* part : made) {
            if (DocumentContext* context = ParagraphPart::ContextOf(part)) ReloadContent(context, TextString());
            PartCursor drop(*start.Cursor());
            drop.SeekPart(part);
            drop.DropPartIfEmpty(part);
        }
        return false;
    }
    // Positions in the empty part go to the first part that came back.
    PartCursor first(*start.Cursor());
    first.SeekPart(made.front());
    for (PositionList::Node* node = document->Positions().Head(); node; node = node->next)
        if (node->position->Part() == empty) node->position->Set(&first, made.front(), node->position->Key(), 0);
    caret.Set(&first, made.front(), caret.Key(), 0);
    PartCursor drop(*start.Cursor());
    drop.SeekPart(empty);
    start.Set(nullptr, nullptr, 0, 0);
    drop.DropPartIfEmpty(empty);
    EditPosition end(caret);
    display.RefreshRange(&caret, &end, RefreshFlags{64, 0}, &caret);
    caret.Cursor()->MarkModified();
    return true;
}

// Go to a link target (ReqGoToLink): the parts from the position on (from the
// next part when argument 3 is given) are asked in turn; the first that
// finds the target named by argument 1 places the position there.
bool GoToLink(EditPosition& at, EngineRequest& request, EditDisplay& display)
{
    TextString target;
    if (!request.GetTextString(1, target) || target.GetLength() == 0) return false;
    std::int32_t fromNext = 0;
    EditPosition probe(at);
    if (request.GetInteger(3, fromNext) && !probe.MoveToAdjacentPart(true)) return false;
    for (int guard = 0; guard < 1 << 24; ++guard) {
        EngineRequest find(request);
        std::uint32_t flags = 0;
        if (ApplyAt(probe, find, display, flags, nullptr)) {
            at = probe;
            return true;
        }
        if (!probe.MoveToAdjacentPart(true)) return false;
        probe.Cursor()->TrimLoadedParts(probe.Cursor()->Tags());
    }
    return false;
}

// Go to an item of the document's outline (ReqGoToChosenPart): the parts whose
// paragraph tag has an outline level (tag property 5675) from 1 to 3,
// numbered from 0 in document order. Argument 0 = 1: the item after the
// index of argument 1 (0xFFFF: the first); another non-zero value the one
// before it; 0 the item at that index. False past either end.
bool GoToOutlineItem(EditPosition& at, EngineRequest& request)
{
    constexpr std::int32_t kDeepestLevel = 3;
    std::int32_t which = 0, index = 0;
    request.GetInteger(0, which);
    if (!request.GetInteger(1, index)) return false;
    std::int64_t wanted = 0;
    if (which == 1) wanted = index == 0xFFFF ? 0 : static_cast<std::int64_t>(index) + 1;
    else if (which != 0) wanted = index == 0xFFFF ? -1 : static_cast<std::int64_t>(index) - 1;
    else wanted = index;
    if (wanted < 0) return false;
    PartCursor walk(*at.Cursor());
    if (!walk.ToFirst()) return false;
    std::int64_t number = 0;
    do {
        PartContext* part = walk.LoadPart();
        DocumentContext* context = ParagraphPart::ContextOf(part);
        const TagRef* tag = context ? context->ParagraphTag() : nullptr;
        std::int32_t level = 0;
        if (tag && tag->store && tag->store->TagIntProperty(tag->tagId, TagProp::kSectionLevel, level) && level >= 1 &&
            level <= kDeepestLevel) {
            if (number == wanted) {
                at.Set(&walk, part, at.Key(), 0);
                return true;
            }
            ++number;
        }
    } while (walk.ToNext());
    return false;
}

// The range's text, copied to the clipboard or into the request (formats 3
// and 4); alert 5025 for a text too large.
bool CopyRange(EditPosition& start, EditPosition& end, EngineRequest& request)
{
    DocumentContext* context = ContextOf(start);
    if (!context || !ContextOf(end)) return false;
    ByteBuffer buffer;
    if (start.Part() == end.Part()) {
        std::int32_t done = 0;
        const std::uint32_t length = context->CopyRangeText(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()), done, buffer,
                                                            0);
        if (length == 65535 && done == 0) return false;
    } else {
        // Several parts: the first part from the start, the parts between
        // whole, the last part up to the end, each after "\n\t\n".
        EditPosition a(start), b(end);
        if (b.Precedes(&a)) std::swap(a, b);
        PartCursor walk(*a.Cursor());
        walk.SeekPart(a.Part());
        EditPosition firstEnd(a);
        firstEnd.MoveToPartEdge(false);
        if (AppendPartText(3, &a, &firstEnd, walk, buffer) != 1) return false;
        for (int guard = 0; guard < 1 << 20 && walk.ToNext(); ++guard) {
            PartContext* part = walk.LoadPart();
            if (part == b.Part()) {
                EditPosition lastStart(b);
                lastStart.MoveToPartEdge(true);
                if (AppendPartText(3, &lastStart, &b, walk, buffer) != 1) return false;
                break;
            }
            if (AppendPartText(2, nullptr, nullptr, walk, buffer) != 1) return false;
        }
    }
    if (buffer.GetLength() >= kCopyLimit) {
        ShowAlert(AlertError, alertid::kCopyTooLarge, 575);
        return false;
    }
    std::int32_t format = 0;
    request.GetInteger(3, format);
    if ((format & 7) == 3 || (format & 7) == 4) {
        request.SetString(4, buffer.GetData(), static_cast<int>(buffer.GetLength()));
        request.SetInteger(7, static_cast<std::int32_t>(buffer.GetLength()));
        if ((format & 7) == 3) return true;
    }
    return GetEditClipboard().SetText(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength(), request.SlotType(11) != 0);
}


// Deletes the range without recording (undo's own edits).
bool DeleteQuietly(EditPosition& start, EditPosition& end, EditDisplay& display)
{
    EngineRequest remove(req::ReqDeleteRight, nullptr);
    std::uint32_t flags = 0;
    return ApplyRange(start, end, remove, display, flags, nullptr);
}


// A heading's short title is printed nowhere in its title: a join that
// turns the heading into the text of another paragraph would lose it unseen,
// so its words stay in the text at the caret, where the title's began.
void KeepShortTitleAsText(DocumentContext* context, int caret, const std::string& shortTitle, EngineRequest& request,
                          TextDrawState* drawState)
{
    if (shortTitle.empty()) return;
    ByteBuffer words;
    words.Append(shortTitle.data(), static_cast<std::uint32_t>(shortTitle.size()));
    EngineRequest paste(req::ReqPaste, request.Context());
    paste.SetPointer(0, &words);
    paste.SetInteger(1, 0);
    std::int32_t redraw = 0;
    context->ApplyRequestAtCaret(caret, paste, redraw, drawState, nullptr);
}


}  // namespace runners
