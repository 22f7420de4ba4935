#include "PositionRunners.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
#include "RequestRouting.h"

// ---- Records and the clipboard ------------------------------------------------------------------

bool EditUndoStep::PiecesEmpty() const
{
    for (const UndoStep* piece = pieces.get(); piece; piece = piece->next.get())
        if (piece->clipText.GetLength() > 0 || piece->tagStateText.GetLength() > 0) return false;
    return true;
}

EditClipboard::~EditClipboard() = default;

bool EditClipboard::GetTextOfKind(ByteBuffer& out, int, bool) { return GetText(out); }

int EditClipboard::BestType()
{
    ByteBuffer text;
    return GetText(text) ? 4 : 0;
}

TextString EditClipboard::PastePicture() { return {}; }

namespace {

class ProcessClipboard : public EditClipboard {
public:
    bool SetText(const char* bytes, std::uint32_t length, bool) override
    {
        text_.SetLength(0);
        text_.Append(bytes, length);
        has_ = true;
        return true;
    }
    bool GetText(ByteBuffer& out) override
    {
        if (!has_) return false;
        out.SetLength(0);
        out.Append(text_.GetData(), text_.GetLength());
        return true;
    }

private:
    ByteBuffer text_;
    bool has_ = false;
};

EditClipboard* g_clipboard = nullptr;

// ---- Helpers ------------------------------------------------------------------------------------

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
void CommonTail(EditPosition& from, const EditPosition* to, std::uint32_t flags, EditDisplay& display, int extendMode = 0)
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
void RecordInsertion(EditPosition& at, const TextString& start, std::int32_t kind, const TextString& before, std::int32_t state = 0,
                     const TextString* rangeEnd = nullptr)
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
EditUndoStep::PartTags CaptureTags(const EditPosition& at)
{
    EditUndoStep::PartTags tags;
    tags.location = PartStartLocation(at);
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
void ReloadContent(DocumentContext* context, const TextString& text)
{
    ByteBuffer buffer;
    buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
    context->LoadContent(1, &buffer, 0, buffer.GetLength(), nullptr);
    context->InvalidateLayout(0);
    context->MarkModified();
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
    if (code != 29) ExtendOverParts(to, extra, code == 22 ? 4 : 3);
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

// Go to a link target (code 53): the parts from the position on (from the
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

// Go to an item of the document's outline (code 54): the parts whose
// paragraph tag has an outline level (tag property 5675) from 1 to 3,
// numbered from 0 in document order. Argument 0 = 1: the item after the
// index of argument 1 (0xFFFF: the first); another non-zero value the one
// before it; 0 the item at that index. False past either end.
bool GoToOutlineItem(EditPosition& at, EngineRequest& request)
{
    constexpr std::int32_t kOutlineLevel = 5675;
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
        if (tag && tag->store && tag->store->TagIntProperty(tag->tagId, kOutlineLevel, level) && level >= 1 && level <= kDeepestLevel) {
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
        ShowAlert(0, kAlertCopyTooLarge, 575);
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

bool IsComputeCode(std::int32_t code) { return (code >= 110 && code <= 114) || (code >= 126 && code <= 149) || code == 164; }

// Deletes the range without recording (undo's own edits).
bool DeleteQuietly(EditPosition& start, EditPosition& end, EditDisplay& display)
{
    EngineRequest remove(6, nullptr);
    std::uint32_t flags = 0;
    return ApplyRange(start, end, remove, display, flags, nullptr);
}

}  // namespace

EditClipboard& GetEditClipboard()
{
    static ProcessClipboard own;
    return g_clipboard ? *g_clipboard : own;
}

void SetEditClipboard(EditClipboard* clipboard) { g_clipboard = clipboard; }

// ---- At a position ------------------------------------------------------------------------------

bool RunAt(EditPosition& at, EngineRequest& request, EditDisplay& display)
{
    if (!ContextOf(at)) return false;
    const std::int32_t code = request.Code();
    std::uint32_t flags = 0;
    bool result = false;
    int tailExtendMode = 0;
    switch (code) {
    case 6:
    case 8: {
        BeginWaitCursor();
        auto piece = std::make_unique<UndoStep>();
        const TextString where = at.WriteLocation();
        const TextString before = ContentText(ContextOf(at));
        const bool hadLeadin = ContextOf(at)->HasLeadin();
        result = ApplyAt(at, request, display, flags, piece.get());
        // A deletion that took the part's lead-in renumbers the parts after it.
        if (result && hadLeadin && !ContextOf(at)->HasLeadin()) tailExtendMode = 2;
        if (result) {
            auto step = std::make_unique<EditUndoStep>();
            step->kind = code == 6 ? EditUndoStep::kDeleteForward : EditUndoStep::kDeleteBackward;
            if (piece->clipText.GetLength() > 0 || piece->tagStateText.GetLength() > 0) step->pieces = std::move(piece);
            // The pieces do not always say where removed text met the
            // words around it (a character taken out of a word leaves
            // none): the record also keeps the paragraph as it was.
            step->startText = where;
            step->endText = where;
            step->partText = before;
            step->hasPartText = true;
            Record(at, std::move(step));
        } else {
            // At the edge of the part the request joins the parts.
            EditPosition other(at);
            const bool atEdge = other.IsAtPartEdge(code == 8);
            if (atEdge && other.MoveToAdjacentPart(code == 6)) {
                // The caller's position is the range's first end whichever
                // way it goes: the record belongs to its cursor (one made
                // on the copy's went with the copy, and the join could not
                // be undone), and it ends where the parts met.
                result = RunOnRange(at, other, request, display);
                if (EditUndoStep* current = CurrentRecord(at); result && current) current->state = 1;
                EndWaitCursor();
                return result;
            }
        }
        std::int32_t options = 0;
        if (request.GetInteger(5, options) && (options & 1)) flags = 0;
        EndWaitCursor();
        break;
    }
    case 7:
    case 9: {
        EditPosition other(at);
        bool atEdge = false;
        const bool moved = code == 7 ? other.StepForward(DrawStateOf(display), atEdge, false, false)
                                     : other.StepBackward(DrawStateOf(display), atEdge, false, false);
        request.SetCode(code == 7 ? 6 : 8);
        // The caller's position goes first either way (the range's ends
        // are put in order): the record is made on its cursor.
        if (moved) return RunOnRange(at, other, request, display);
        return RunAt(at, request, display);
    }
    case 10: {
        std::int32_t count = 0;
        request.GetInteger(1, count);
        if (count <= 0 || request.SlotSize(2) < count) return false;
        std::u16string chars(static_cast<std::size_t>(count) + 1, u'\0');
        request.GetWideString(2, chars.data(), count + 1);
        const TextString start = at.WriteLocation();
        const TextString before = ContentText(ContextOf(at));
        for (int i = 0; i < count; ++i) {
            EngineRequest insert(request.Context());
            CharRequest(insert, chars[static_cast<std::size_t>(i)], 0);
            if (ApplyAt(at, insert, display, flags, nullptr)) result = true;
        }
        if (result) {
            RecordInsertion(at, start, EditUndoStep::kTypeOver, before);
            flags |= 0x4003;
        }
        break;
    }
    case 11: {
        const TextString start = at.WriteLocation();
        const TextString before = ContentText(ContextOf(at));
        result = ApplyAt(at, request, display, flags, nullptr);
        // A typed character or inserted node is taken back as an insertion.
        if (result) RecordInsertion(at, start, EditUndoStep::kTypeOver, before);
        break;
    }
    case 5: return ClearDocument(at, display);
    case 12:
    case 55: return false;
    case 22:
    case 28:
    case 29: {
        EditPosition end(at);
        return ParagraphOpOverParts(at, end, request, display);
    }
    case 53: return GoToLink(at, request, display);
    case 54: return GoToOutlineItem(at, request);
    case 18: {
        ByteBuffer buffer;
        bool isFile = false;
        if (!GetPasteText(request, buffer, isFile)) return false;
        EditPosition keep(at);
        const TextString start = at.WriteLocation();
        const TextString before = ContentText(ContextOf(at));
        EditUndoStep::PartTags tagsBefore = CaptureTags(at);
        const int saved = at.Cursor()->SetRecordingMode(0x40000);
        request.SetInteger(5, 0x4001);
        result = isFile ? InsertFile(at, request, DrawStateOf(display), keep) : PasteText(at, buffer, request, DrawStateOf(display), keep);
        at.Cursor()->SetRecordingMode(saved);
        if (result) {
            std::int32_t pasted = 0x4001;
            request.GetInteger(5, pasted);
            flags = static_cast<std::uint32_t>(pasted);
            RecordInsertion(at, start, EditUndoStep::kPaste, before);
            KeepTagsForUndo(at, buffer, std::move(tagsBefore));
            std::int32_t made = 0;
            if (request.GetInteger(9, made) && made > 0)
                if (EditUndoStep* record = CurrentRecord(at)) record->madeParts = made;
            at.Cursor()->MarkModified();
            // The refresh reaches over the following parts whose numbers
            // follow from what came in.
            EditPosition refreshEnd(at);
            std::int32_t extra = 0;
            ExtendOverParts(refreshEnd, extra, 5);
            display.RefreshRange(&keep, &refreshEnd, RefreshFlags{flags | 0x4001, extra}, nullptr);
            return true;
        }
        break;
    }
    case 14: {
        // An object's properties changed in place (a dialog's answer): the
        // record keeps the paragraph as it was, so that one undo takes the
        // whole change back.
        const TextString where = PartStartLocation(at);
        const TextString before = ContentText(ContextOf(at));
        result = ApplyAt(at, request, display, flags, nullptr);
        if (result && !(ContentText(ContextOf(at)) == before)) RecordPropertyChange(at, where, before);
        break;
    }
    case 26: return SplitPart(at, request, display, false);
    case 41: {
        // Only an object at the position is copied without a range.
        if (!at.HasObject()) return false;
        return false;
    }
    case 49: ContextOf(at)->InvalidateLayout(at.Key()); return true;
    case 52: {
        std::int32_t relative = 0, forward = 0;
        std::uint32_t count = 0;
        request.GetInteger(0, relative);
        request.GetWord(1, count);
        request.GetInteger(2, forward);
        PartCursor walk(*at.Cursor());
        if (relative) {
            for (std::uint32_t i = 0; i < count; ++i)
                if (!(forward ? walk.ToNext() : walk.ToPrevious())) break;
        } else {
            if (!walk.ToFirst()) return false;
            for (std::uint32_t i = 1; i < count; ++i)
                if (!walk.ToNext()) break;
        }
        PartContext* part = walk.LoadPart();
        if (!part) return false;
        at.Set(&walk, part, at.Key(), 0);
        return true;
    }
    case 119: request.SetPointer(0, ContextOf(at)); return true;
    case 123: {
        TextString text;
        if (!request.GetTextString(0, text)) return false;
        return at.ReadLocation(text.c_str());
    }
    default:
        if (IsComputeCode(code)) {
            EditPosition end(at);
            std::uint32_t computed = 0;
            return ComputeOnRange(at, end, request, display, computed);
        }
        result = ApplyAt(at, request, display, flags, nullptr);
        break;
    }
    CommonTail(at, nullptr, flags, display, tailExtendMode);
    return result;
}

// ---- Over a range -------------------------------------------------------------------------------

namespace {

// Deletes across parts: the start's part keeps what precedes the start and
// takes what follows the end; the parts from the end's part on to it go.
// Refused (false, nothing changed) for ranges with whole parts between.
// A heading's short title is printed nowhere in its title: a join that
// turns the heading into the text of another paragraph would lose it unseen,
// so its words stay in the text at the caret, where the title's began.
void KeepShortTitleAsText(DocumentContext* context, int caret, const std::string& shortTitle, EngineRequest& request,
                          TextDrawState* drawState)
{
    if (shortTitle.empty()) return;
    ByteBuffer words;
    words.Append(shortTitle.data(), static_cast<std::uint32_t>(shortTitle.size()));
    EngineRequest paste(18, request.Context());
    paste.SetPointer(0, &words);
    paste.SetInteger(1, 0);
    std::int32_t redraw = 0;
    context->ApplyRequestAtCaret(caret, paste, redraw, drawState, nullptr);
}

// The parts wholly inside a range over several parts go, each kept as a
// token in `taken`; positions in them move to the range's start. Then the
// range's end lies in the part after its start's.
bool RemovePartsBetween(EditPosition& start, EditPosition& end, ByteBuffer& taken)
{
    for (int guard = 0; guard < 1 << 24; ++guard) {
        PartCursor walk(*start.Cursor());
        walk.SeekPart(start.Part());
        if (!walk.ToNext()) return false;
        PartContext* part = walk.LoadPart();
        if (part == end.Part()) return true;
        DocumentContext* context = ParagraphPart::ContextOf(part);
        if (!context || !AppendPartToken(walk, taken)) return false;
        if (PositionList* positions = start.Cursor()->Positions())
            for (PositionList::Node* node = positions->Head(); node; node = node->next)
                if (node->position != &start && node->position->Part() == part)
                    node->position->Set(start.Cursor(), start.Part(), start.Key(), start.Handle());
        ReloadContent(context, TextString());
        if (!walk.DropPartIfEmpty(part)) return false;
    }
    return false;
}

bool DeleteAcrossParts(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags,
                       std::unique_ptr<UndoStep>& pieces)
{
    DocumentContext* first = ContextOf(start);
    DocumentContext* last = ContextOf(end);
    if (!first || !last) return false;
    PartCursor probe(*start.Cursor());
    probe.SeekPart(start.Part());
    if (!probe.ToNext() || probe.LoadPart() != end.Part()) return false;

    PositionList listed;
    MarkSpecList specs;
    start.Cursor()->MarkPositionsInRange(&start, &end, listed, specs);

    auto firstPiece = std::make_unique<UndoStep>();
    auto lastPiece = std::make_unique<UndoStep>();
    EditPosition partEnd(start);
    partEnd.MoveToPartEdge(false);
    EngineRequest removeHead(request.Code(), request.Context());
    ApplyRange(start, partEnd, removeHead, display, flags, firstPiece.get());
    EditPosition partStart(end);
    partStart.MoveToPartEdge(true);
    EngineRequest removeTail(request.Code(), request.Context());
    ApplyRange(partStart, end, removeTail, display, flags, lastPiece.get());

    const std::string shortTitle = last->ShortTitle();
    // The end's part joins the start's.
    EditPosition joinAt(start);
    joinAt.MoveToPartEdge(false);
    // The start stays where the parts meet (the join's second caret), not
    // behind the text that came in.
    const bool joined = first->JoinNext(static_cast<int>(joinAt.Handle()), last, &request, 0, static_cast<int>(start.Handle()), 0);
    if (joined) {
        specs.Note(end.Part(), MarkSpec::kSecondEnd, true, start.Part(), MarkSpec::kTypeJoined, 0);
        DrawStateOf(display)->SetDirty(false);
        PartContext* emptied = end.Part();
        PartCursor drop(*end.Cursor());
        drop.SeekPart(emptied);
        end.Set(start.Cursor(), start.Part(), start.Key(), start.Handle());
        partStart.Set(nullptr, nullptr, 0, 0);
        drop.DropPartIfEmpty(emptied);
        flags |= 0x4001 | 32;
    }
    partStart.Set(nullptr, nullptr, 0, 0);
    end = start;
    start.Cursor()->ReanchorPositions(listed, specs, &start, &end);
    if (joined) KeepShortTitleAsText(first, static_cast<int>(start.Handle()), shortTitle, request, DrawStateOf(display));
    firstPiece->next = std::move(lastPiece);
    pieces = std::move(firstPiece);
    return joined;
}

}  // namespace

bool RunOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display)
{
    if (!ContextOf(start) || !ContextOf(end)) return false;
    const std::int32_t code = request.Code();
    const bool samePart = start.Part() == end.Part();
    std::uint32_t flags = 0;
    bool result = false;
    switch (code) {
    case 6:
    case 8: {
        BeginWaitCursor();
        std::int32_t options = 0;
        const bool withOptions = request.GetInteger(5, options);
        std::unique_ptr<UndoStep> pieces = std::make_unique<UndoStep>();
        if (end.Precedes(&start)) std::swap(start, end);
        const TextString where = start.WriteLocation();
        const TextString endWhere = end.WriteLocation();
        std::uint8_t across = 0;
        TextString joinedBefore, joinedAfter;
        if (samePart) {
            joinedBefore = ContentText(ContextOf(start));
            result = ApplyRange(start, end, request, display, flags, pieces.get());
            if (result) end = start;
        } else {
            // The record keeps every part after the first as it was, the
            // parts between the ends (which go whole) and the end's, with
            // their tags: undo makes them again as they were.
            joinedBefore = ContentText(ContextOf(start));
            ByteBuffer taken;
            result = RemovePartsBetween(start, end, taken);
            PartCursor endPart(*end.Cursor());
            endPart.SeekPart(end.Part());
            result = result && AppendPartToken(endPart, taken) && DeleteAcrossParts(start, end, request, display, flags, pieces);
            joinedAfter = TextString(taken.GetData() ? taken.GetData() : "", static_cast<int>(taken.GetLength()));
            across = 1;
        }
        if (result) {
            auto step = std::make_unique<EditUndoStep>();
            step->kind = code == 6 ? EditUndoStep::kDeleteForward : EditUndoStep::kDeleteBackward;
            step->state = 2;
            step->startText = where;
            // Location texts cannot tell where the joined or cut words
            // met: the record keeps the paragraphs as they were.
            step->endText = across ? where : endWhere;
            step->partText = joinedBefore;
            step->hasPartText = true;
            if (across) {
                step->joinedText = joinedAfter;
                step->hasJoinedText = true;
            }
            step->pieces = std::move(pieces);
            if (!step->PiecesEmpty() || across) Record(start, std::move(step));
        }
        if (withOptions) {
            flags = 0;
            if (options & 2) DropRecord(start);
            if (result) start.Cursor()->MarkModified();
            request.SetInteger(5, static_cast<std::int32_t>(result ? 1 : 0));
        }
        EndWaitCursor();
        break;
    }
    case 7:
    case 9: {
        bool atEdge = false;
        if (code == 7) end.StepForward(DrawStateOf(display), atEdge, false, false);
        else start.StepBackward(DrawStateOf(display), atEdge, false, false);
        request.SetCode(code == 7 ? 6 : 8);
        return RunOnRange(start, end, request, display);
    }
    case 10:
    case 11:
    case 18: {
        if (end.Precedes(&start)) std::swap(start, end);
        // A range over several parts is deleted first; what is typed or
        // pasted then takes its place. Both are one step: the deletion's
        // record gives the parts as they were to the insertion's.
        const TextString rangeEnd = end.WriteLocation();
        EditUndoStep::PartTags tagsBefore = CaptureTags(start);
        bool across = false;
        TextString partsBefore, joinedParts;
        if (!samePart) {
            // Nothing is deleted for a request that brings nothing.
            ByteBuffer probe;
            bool isFile = false;
            std::int32_t count = 0;
            if ((code == 18 && !GetPasteText(request, probe, isFile)) || (code == 10 && (!request.GetInteger(1, count) || count <= 0)))
                return false;
            EngineRequest remove(6, request.Context());
            if (!RunOnRange(start, end, remove, display)) return false;
            end = start;
            if (EditUndoStep* removal = CurrentRecord(start); removal && removal->hasPartText) {
                across = true;
                partsBefore = removal->partText;
                joinedParts = removal->joinedText;
                DropRecord(start);
            }
        }
        // What the range held goes first; the record keeps the paragraph
        // as it was with the range's ends.
        const TextString before = across ? partsBefore : ContentText(ContextOf(start));
        const TextString where = start.WriteLocation();
        const TextString endWhere = across ? rangeEnd : end.WriteLocation();
        ByteBuffer buffer;
        EngineRequest remove(6, request.Context());
        remove.SetInteger(0, code);
        if (!start.Equals(&end) && !ApplyRange(start, end, remove, display, flags, nullptr)) return false;
        end = start;
        if (code == 18) {
            bool isFile = false;
            EditPosition keep(start);
            result = GetPasteText(request, buffer, isFile) && (isFile ? InsertFile(start, request, DrawStateOf(display), keep)
                                                                      : PasteText(start, buffer, request, DrawStateOf(display), keep));
        } else if (code == 10) {
            std::int32_t count = 0;
            request.GetInteger(1, count);
            std::u16string chars(static_cast<std::size_t>(count > 0 ? count : 0) + 1, u'\0');
            request.GetWideString(2, chars.data(), count + 1);
            for (int i = 0; i < count; ++i) {
                EngineRequest insert(request.Context());
                CharRequest(insert, chars[static_cast<std::size_t>(i)], 0);
                if (ApplyAt(start, insert, display, flags, nullptr)) result = true;
            }
        } else {
            result = ApplyAt(start, request, display, flags, nullptr);
        }
        RecordInsertion(start, where, code == 18 ? EditUndoStep::kPaste : EditUndoStep::kTypeOver, before, 2, &endWhere);
        if (across) {
            if (EditUndoStep* record = CurrentRecord(start)) {
                record->joinedText = joinedParts;
                record->hasJoinedText = true;
                record->partTags.push_back(std::move(tagsBefore));
            }
        } else {
            KeepTagsForUndo(start, buffer, std::move(tagsBefore));
        }
        std::int32_t made = 0;
        if (code == 18 && request.GetInteger(9, made) && made > 0)
            if (EditUndoStep* record = CurrentRecord(start)) record->madeParts = made;
        flags |= 0x4001;
        end = start;
        CommonTail(start, &end, flags, display);
        return true;
    }
    case 30: {
        if (!samePart) {
            std::int32_t mode = 0;
            request.GetInteger(0, mode);
            if (mode == 1 || mode == 2) {
                ShowAlert(0, kAlertAcrossParts, mode == 1 ? 4075 : 4076);
                return false;
            }
            return false;
        }
        auto piece = std::make_unique<UndoStep>();
        if (end.Precedes(&start)) std::swap(start, end);
        const TextString where = start.WriteLocation();
        const TextString endWhere = end.WriteLocation();
        const TextString before = ContentText(ContextOf(start));
        result = ApplyRange(start, end, request, display, flags, piece.get());
        if (result) {
            auto step = std::make_unique<EditUndoStep>();
            step->kind = EditUndoStep::kModeChange;
            step->state = 2;
            step->startText = where;
            step->endText = endWhere;
            if (piece->clipText.GetLength() > 0 || piece->tagStateText.GetLength() > 0) step->pieces = std::move(piece);
            step->partText = before;
            step->hasPartText = true;
            Record(start, std::move(step));
        }
        break;
    }
    case 22:
    case 28:
    case 29: return ParagraphOpOverParts(start, end, request, display);
    case 41: return CopyRange(start, end, request);
    case 49: return RunAt(start, request, display);
    case 104:
        if (samePart) ApplyRange(start, end, request, display, flags, nullptr);
        return false;
    case 14: {
        // An object's properties changed over the range (a character's
        // accent): one undo takes the paragraph back as it was.
        if (!samePart) return false;
        const TextString where = PartStartLocation(start);
        const TextString before = ContentText(ContextOf(start));
        result = ApplyRange(start, end, request, display, flags, nullptr);
        if (result && !(ContentText(ContextOf(start)) == before)) RecordPropertyChange(start, where, before);
        break;
    }
    default:
        if (IsComputeCode(code)) return ComputeOnRange(start, end, request, display, flags);
        if (!samePart) return false;
        result = ApplyRange(start, end, request, display, flags, nullptr);
        break;
    }
    CommonTail(start, &end, flags, display);
    return result;
}

namespace {

bool FindReplaceInRange(EditPosition& start, EditPosition& end, const EditPosition* limit, EngineRequest& request, EditDisplay& display)
{
    void* pointer = nullptr;
    request.GetPointer(2, pointer);
    auto* record = static_cast<FindReplaceRecord*>(static_cast<FindRecord*>(pointer));
    void* patternPointer = nullptr;
    void* replacementPointer = nullptr;
    request.GetPointer(0, patternPointer);
    request.GetPointer(1, replacementPointer);
    auto* pattern = static_cast<DocumentContext*>(patternPointer);
    if (!record || !pattern || !ContextOf(start)) return false;
    const std::int32_t mode = record->mode;
    const bool replacing = mode == 2 || mode == 3;
    auto* replacement = replacing ? static_cast<DocumentContext*>(replacementPointer) : nullptr;
    if (replacing && !replacement) return false;
    const bool forward = !record->Backward();
    if (start.Part() != end.Part()) end = start;
    // Two copies keep the starting point.
    const EditPosition origin(start);

    FindState& state = record->state;
    state.options = ((record->options & FindReplaceRecord::kExactCase) ? FindState::kOptionExactCase : 0) |
                    ((record->options & FindReplaceRecord::kWholeWords) ? FindState::kOptionWholeWords : 0) |
                    (forward ? 0 : FindState::kOptionBackwards);
    const std::int32_t replacePhase = mode == 3 ? FindState::kPhaseReplaceAll : FindState::kPhaseReplace;
    if (state.replaceKind == 0) state.replaceKind = 1;
    // The search starts behind what is selected (the last occurrence).
    state.findMode = 2;
    state.flag = 1;
    state.tagMatch.status = 0;

    // The parts this step changed, with their texts from before it.
    std::vector<EditUndoStep::PartText> before;
    std::vector<PartContext*> beforeParts;
    std::int32_t status = 0;
    bool replacedAny = false;
    for (int guard = 0; guard < 1 << 22; ++guard) {
        DocumentContext* context = ContextOf(start);
        if (!context) break;
        const bool limitHere = limit && limit->Part() == start.Part();
        // The part's text before the first change of this step in it.
        TextString partBefore;
        const bool firstVisit = replacing && std::find(beforeParts.begin(), beforeParts.end(), start.Part()) == beforeParts.end();
        if (firstVisit) partBefore = ContentText(context);
        // Only a selected occurrence (what the last step found) is
        // replaced: the paragraph's replacement takes whatever lies between
        // the ends.
        state.phase = replacing && !start.Equals(&end) ? replacePhase : FindState::kPhaseFind;
        bool changed = false;
        const std::int32_t answer = context->MergeFrom(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()),
                                                       limitHere ? static_cast<int>(limit->Handle()) : 0, pattern, replacement, changed,
                                                       state, display.DrawState());
        // 0: nothing (more) in this part, also after a replacement.
        status = answer == 5 ? 5 : !state.found ? 0 : answer == 2 ? 2 : 1;
        if (changed) {
            if (firstVisit) {
                before.push_back({PartStartLocation(start), partBefore});
                beforeParts.push_back(start.Part());
            }
            replacedAny = true;
            ++record->replaced;
            display.DrawState()->SetDirty(false);
            EditPosition from(start);
            from.MoveToPartEdge(true);
            EditPosition to(start);
            to.MoveToPartEdge(false);
            display.RefreshRange(&from, &to, RefreshFlags{32, 0}, nullptr);
            start.Cursor()->MarkModified();
        }
        if (status == 0) {
            if (limitHere) {
                status = limit->IsAtDocumentEdge(forward ? false : true) ? FindReplaceRecord::kStatusAtDocumentEdge
                                                                         : FindReplaceRecord::kStatusAtLimit;
                break;
            }
            EditPosition next(start);
            if (!next.MoveToAdjacentPart(forward)) {
                status = FindReplaceRecord::kStatusAtDocumentEdge;
                break;
            }
            if (!forward) next.MoveToPartEdge(false);
            start = next;
            end = next;
            start.Cursor()->TrimLoadedParts(start.Cursor()->Tags());
            state.tagMatch.status = 0;
            state.found = 0;
            continue;
        }
        // Replace all goes on until the paragraphs stop it or the limit.
        if (mode == 3 && status != 5) continue;
        break;
    }
    record->status = status;

    if (replacedAny) {
        // One record takes back every part the step changed.
        auto step = std::make_unique<EditUndoStep>();
        step->kind = EditUndoStep::kReplace;
        step->startText = before.front().location;
        step->endText = before.front().location;
        step->partText = before.front().text;
        step->hasPartText = true;
        for (std::size_t i = 1; i < before.size(); ++i) step->moreParts.push_back(before[i]);
        Record(start, std::move(step));
    }

    const bool found = status == 1 || status == 2;
    if (mode == 3 && status != 5) {
        start = origin;
        end = start;
    } else if (!found && status != 5) {
        start = origin;
        end = start;
    }
    return mode == 3 ? replacedAny : found || replacedAny;
}

}  // namespace

bool FindInRange(EditPosition& start, EditPosition& end, const EditPosition* limit, EngineRequest& request, EditDisplay& display)
{
    if (request.Code() == 23) return FindReplaceInRange(start, end, limit, request, display);
    if (request.Code() != 25 || !ContextOf(start)) return false;
    EditPosition at(start);
    // A range across parts starts the search at its start.
    EditPosition other(end.Part() == at.Part() ? end : at);
    PartCursor walk(*at.Cursor());
    walk.SeekPart(at.Part());
    for (int guard = 0; guard < 1 << 20; ++guard) {
        DocumentContext* context = ContextOf(at);
        if (!context) return false;
        const bool limitHere = limit && limit->Part() == at.Part() && at.PrecedesOrEquals(limit);
        std::int32_t redraw = 0;
        if (context->SearchStep(static_cast<int>(at.Handle()), static_cast<int>(other.Handle()),
                                limitHere ? static_cast<int>(limit->Handle()) : 0, request, redraw, display.DrawState())) {
            start = at;
            end = other;
            return true;
        }
        if (limitHere || !walk.ToNext()) return false;
        walk.TrimLoadedParts(walk.Tags());
        PartContext* next = walk.LoadPart();
        if (!next) return false;
        at.Set(&walk, next, at.Key(), 0);
        other = at;
    }
    return false;
}

bool SplitPart(EditPosition& at, EngineRequest& request, EditDisplay& display, bool force)
{
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    std::uint32_t flags = 0;
    if (ApplyAt(at, request, display, flags, nullptr)) return true;
    // The user's split is one undo step; a split undo makes itself (force)
    // is not recorded.
    const TextString splitAt = force ? TextString() : at.WriteLocation();
    const TextString before = force ? TextString() : ContentText(context);
    const UndoStep* const topBefore = at.Cursor()->UndoStepRecord();
    DocumentFile* document = at.Cursor()->Document();
    PartContext* made = document->NewPartAfter(at.Cursor()->Handle(), at.Cursor()->Tags());
    DocumentContext* next = ParagraphPart::ContextOf(made);
    if (!next) return false;
    if (!context->SplitAtCaret(static_cast<int>(at.Handle()), next, &request)) {
        PartCursor drop(*at.Cursor());
        drop.SeekPart(made);
        drop.DropPartIfEmpty(made);
        return false;
    }
    EditPosition from(at);
    PartCursor moved(*at.Cursor());
    moved.SeekPart(made);
    at.Set(&moved, made, at.Key(), 0);
    at.Cursor()->MarkModified();
    // Only a record the split itself left is dropped: the steps before it
    // (the words typed just now) stay undoable.
    if (at.Cursor()->UndoStepRecord() != topBefore) DropRecord(at);
    if (!force) {
        auto step = std::make_unique<EditUndoStep>();
        step->kind = EditUndoStep::kSplit;
        step->startText = splitAt;
        step->endText = splitAt;
        step->partText = before;
        step->hasPartText = true;
        step->madeParts = 1;
        Record(at, std::move(step));
    }
    std::int32_t options = 0;
    if (!request.GetInteger(5, options) || (options & 1) == 0) {
        // The parts whose numbers follow from the split one are laid out
        // again too.
        EditPosition to(at);
        std::int32_t extra = 0;
        const bool extended = ExtendOverParts(to, extra, 1);
        display.RefreshRange(&from, &to, RefreshFlags{extended ? 1u : 0x4001u, extra}, nullptr);
    }
    return true;
}

// ---- Paste --------------------------------------------------------------------------------------

bool GetPasteText(EngineRequest& request, ByteBuffer& buffer, bool& isFile)
{
    isFile = false;
    buffer.SetLength(0);
    std::int32_t source = 0;
    request.GetInteger(3, source);
    switch (source & 7) {
    case 0: break;
    case 1: {
        TextString text;
        if (!request.GetTextString(4, text)) return false;
        buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
        return true;
    }
    case 3: {
        std::int32_t count = 0;
        if (!request.GetInteger(7, count) || count <= 0 || request.SlotSize(4) < count) return false;
        std::string bytes(static_cast<std::size_t>(count), '\0');
        request.GetString(4, bytes.data(), count);
        buffer.Append(bytes.data(), static_cast<std::uint32_t>(count));
        return true;
    }
    default: isFile = true; return true;
    }
    request.SetInteger(8, 1);
    // Paste special names the form (argument 10) and whether text is read
    // as markup (argument 11 = 1) or as characters.
    std::int32_t kind = 0, option = 1;
    if (request.GetInteger(10, kind)) {
        request.GetInteger(11, option);
        return GetEditClipboard().GetTextOfKind(buffer, kind, option != 1);
    }
    return GetEditClipboard().GetText(buffer);
}

int AppendPartText(int kind, const EditPosition* from, const EditPosition* to, PartCursor& cursor, ByteBuffer& buffer)
{
    if (kind == 1) return 3;
    ByteBuffer part;
    if (kind == 2) {
        cursor.PartHeaderText(part);
        DocumentContext* context = ParagraphPart::ContextOf(cursor.LoadPart());
        if (!context) return 3;
        std::int32_t handled = 0;
        std::uint32_t length = 0;
        context->WriteContent(handled, part, part.GetLength(), length);
    } else {
        if (!from || !to || !ContextOf(*from)) return 3;
        cursor.PartHeaderText(part);
        // A heading copied from its start carries its short title.
        if (from->IsAtPartEdge(true)) {
            const std::string& shortTitle = ContextOf(*from)->ShortTitle();
            part.Append(shortTitle.data(), static_cast<std::uint32_t>(shortTitle.size()));
        }
        std::int32_t done = 0;
        ContextOf(*from)->CopyRangeText(static_cast<int>(from->Handle()), static_cast<int>(to->Handle()), done, part, part.GetLength());
    }
    if (part.GetLength() + 3 >= kCopyLimit) return 3;
    if (buffer.GetLength() + part.GetLength() + 3 > 0x8fffe) {
        ShowAlert(0, kAlertCopyTooLarge, 575);
        return 2;
    }
    buffer.Append("\n\t\n", 3);
    buffer.AppendBuffer(part);
    return 1;
}

namespace {

// Text of several parts ("\n\t\n" before each part's token): the part is
// split at the position, the first token's content joins the part, the
// tokens between become parts of their own and the last one's content takes
// the split-off rest. The parts made are counted into `made`.
bool PasteParts(EditPosition& at, const ByteBuffer& buffer, EngineRequest& request, TextDrawState* drawState, std::int32_t& made)
{
    DocumentFile* document = at.Cursor()->Document();
    TagProperties* tags = at.Cursor()->Tags();
    std::vector<std::string> tokens;
    const std::string text(buffer.GetData(), buffer.GetLength());
    for (std::size_t from = 3; from <= text.size();) {
        const std::size_t next = text.find("\n\t\n", from);
        tokens.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos) break;
        from = next + 3;
    }
    DocumentContext* context = ContextOf(at);
    // 1. The rest behind the position goes into a part of its own.
    PartContext* rest = document->NewPartAfter(at.Cursor()->Handle(), tags);
    DocumentContext* restContext = ParagraphPart::ContextOf(rest);
    if (!restContext || !context->SplitAtCaret(static_cast<int>(at.Handle()), restContext, &request)) {
        if (rest) {
            PartCursor drop(*at.Cursor());
            drop.SeekPart(rest);
            drop.DropPartIfEmpty(rest);
        }
        PostAlertString(0, kAlertCannotSplit);
        return false;
    }
    // 2. Each token is read into a part after the last one. Pasted where
    // the position's part has nothing before it, the first token is read
    // into that part itself: a heading copied whole comes back a heading,
    // with its tags and short title (joined into the empty part it became
    // body text and lost its short title).
    const bool intoEmpty = !tokens.empty() && ContentText(context).GetLength() == 0 &&
                           document->ReadTokenInto(at.Part(), tokens[0].data(), static_cast<int>(tokens[0].size()), tags);
    PartCursor walk(*at.Cursor());
    walk.SeekPart(at.Part());
    PartContext* last = at.Part();
    bool failed = false;
    for (std::size_t i = intoEmpty ? 1 : 0; i < tokens.size(); ++i) {
        PartContext* part = document->NewPartAfter(walk.Handle(), tags);
        if (!part) break;
        if (!document->ReadTokenInto(part, tokens[i].data(), static_cast<int>(tokens[i].size()), tags)) {
            walk.SeekPart(part);
            walk.DropPartIfEmpty(part);
            walk.SeekPart(last);
            failed = true;
            continue;
        }
        walk.SeekPart(part);
        last = part;
        ++made;
    }
    // 3. The first part read joins the position's part, the rest joins the
    // last part read.
    auto join = [&](PartContext* into, PartContext* next) {
        DocumentContext* target = ParagraphPart::ContextOf(into);
        DocumentContext* source = ParagraphPart::ContextOf(next);
        if (!target || !source) return false;
        const std::string shortTitle = source->ShortTitle();
        const int caret = target->NewCaret();
        target->MoveCaretToEdge(caret, false);
        const bool joined = target->JoinNext(caret, source, &request, 2, 0, 0);
        if (joined) KeepShortTitleAsText(target, caret, shortTitle, request, drawState);
        target->DeleteCaret(caret);
        if (joined) {
            PartCursor drop(*at.Cursor());
            drop.SeekPart(next);
            drop.DropPartIfEmpty(next);
        }
        return joined;
    };
    PartCursor after(*at.Cursor());
    after.SeekPart(at.Part());
    PartContext* firstRead = !intoEmpty && made > 0 && after.ToNext() ? after.LoadPart() : nullptr;
    if (firstRead && firstRead != rest && join(at.Part(), firstRead)) {
        --made;
        if (last == firstRead) last = at.Part();
    }
    // The position ends behind what was pasted.
    PartCursor end(*at.Cursor());
    end.SeekPart(last);
    at.Set(&end, last, at.Key(), 0);
    at.MoveToPartEdge(false);
    const TextString where = at.WriteLocation();
    if (join(last, rest)) {
        at.ReadLocation(where.c_str());
    } else {
        // A rest that cannot join stays a part of its own (an empty one
        // goes).
        PartCursor drop(*at.Cursor());
        drop.SeekPart(rest);
        if (!drop.DropPartIfEmpty(rest)) ++made;
    }
    drawState->SetDirty(false);
    if (failed) ShowAlert(0, 5211);
    return true;
}

}  // namespace

bool PasteText(EditPosition& at, ByteBuffer& buffer, EngineRequest& request, TextDrawState* drawState, EditPosition& keep)
{
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    if (buffer.GetLength() >= 3 && std::memcmp(buffer.GetData(), "\n\t\n", 3) == 0) {
        std::int32_t noSplit = 0;
        request.GetInteger(1, noSplit);
        if (noSplit) {
            PostAlertString(0, kAlertCannotSplit);
            return false;
        }
        std::int32_t made = 0;
        if (!PasteParts(at, buffer, request, drawState, made)) return false;
        request.SetInteger(9, made);
        request.SetInteger(5, 0x4001 | 32);
        return true;
    }
    std::int32_t pasteFlags = 0x4001;
    request.GetInteger(5, pasteFlags);
    EngineRequest paste(18, request.Context());
    paste.SetPointer(0, &buffer);
    paste.SetInteger(1, 0);
    std::int32_t keepFormula = 0;
    if (request.GetInteger(kPasteArgKeepFormula, keepFormula) && keepFormula != 0) paste.SetInteger(kPasteArgKeepFormula, 1);
    if (keep.Part() == at.Part() && keep.Handle() != at.Handle()) paste.SetInteger(6, static_cast<std::int32_t>(keep.Handle()));
    std::int32_t redraw = 0;
    at.Cursor()->BeginBatch(1);
    const bool done = context->ApplyRequestAtCaret(static_cast<int>(at.Handle()), paste, redraw, drawState, nullptr);
    at.Cursor()->EndBatch(1);
    if (!done) return false;
    request.SetInteger(5, pasteFlags | static_cast<std::int32_t>(FlagsOfRedraw(redraw)) | 0x4001);
    return true;
}

// ---- Computation --------------------------------------------------------------------------------

void ClassifyPlacement(const EngineRequest& request, int& placement, bool& inPlace)
{
    const std::int32_t code = request.Code();
    std::int32_t command = 0;
    request.GetInteger(4, command);
    inPlace = false;
    switch (code) {
    case 113:
    case 114:
    case 129:
    case 136:
    case 138:
    case 140:
    case 141:
    case 148:
    case 149:
        placement = 0;
        inPlace = true;
        return;
    case 126:
    case 127:
    case 128:
        switch (command) {
        case 20058:
        case 20069:
        case 20070:
        case 20071:
        case 20072:
        case 20073:
        case 20074:
        case 20075:
        case 20076:
        case 20077:
        case 20078:
        case 20082:
        case 20083:
        case 20164:
        case 20170:
        case 20177: placement = 1; return;
        default: placement = 2; return;
        }
    case 137:
    case 142:
    case 143:
    case 146:
    case 147:
    case 164: placement = 1; return;
    case 139: placement = command == 20058 ? 1 : 2; return;
    default: placement = 2; return;
    }
}

namespace {

// The request that asks the author for what a computation's reply says it
// needs (the variables, the bounds of an area, how to substitute); 0 when
// the reply asks nothing or the command has no dialog for it.
std::int32_t AskingCode(const std::string& reply, std::int32_t command)
{
    if (reply == "needarea") return command == 20094 ? 156 : 0;
    if (reply == "needint") return command == 20094 ? 157 : 0;
    if (reply == "needsubstatus") return command == 20082 ? 163 : 0;
    if (reply == "needconstrainedvars") return command == 20093 ? 159 : 0;
    if (reply != "needvars") return 0;
    switch (command) {
    case 20070: return 158;
    case 20093: return 159;
    case 20073:
    case 20074:
    case 20075:
    case 20076: return 161;
    case 20144: return 162;
    default: return 160;
    }
}

// The objects the computation commands hand over with their requests (a
// LIST node that read the command's argument, a paragraph context that
// took an expression) reach the computation as their text, in the slot
// they came in.
void ObjectsAsText(EngineRequest& request)
{
    auto list = [&request](int slot) {
        void* object = nullptr;
        if (!request.GetPointer(slot, object) || !object) return;
        ByteBuffer text;
        TextWriterState state;
        static_cast<ListNode*>(object)->GetRangeText(text, state, nullptr, nullptr);
        request.SetTextString(slot, TextString(text.GetData() ? text.GetData() : "", static_cast<int>(text.GetLength())));
    };
    auto paragraph = [&request](int slot) {
        void* object = nullptr;
        if (request.GetPointer(slot, object) && object) request.SetTextString(slot, ContentText(static_cast<DocumentContext*>(object)));
    };
    switch (request.Code()) {
    case 133:
    case 134:
    case 137:
    case 143:
    case 144:
    case 145:
    case 146:
    case 147: list(6); break;
    case 135: paragraph(6); break;
    case 136:
    case 138: paragraph(3); break;
    default: break;
    }
}

// Plot 2D and Plot 3D: the selected mathematics is plotted by the engine
// into a new plot frame, placed after the selection (outside its formula)
// as one pasted step, so that undo takes the frame away again.
bool PlotOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags)
{
    DocumentContext* context = ContextOf(start);
    std::int32_t command = 0;
    request.GetInteger(4, command);
    if (end.Precedes(&start)) std::swap(start, end);
    ByteBuffer text;
    std::int32_t done = 0;
    context->CopyRangeText(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()), done, text, 0);
    const std::string tex(text.GetData() ? text.GetData() : "", text.GetLength());
    const std::string frame = EngineManager::Instance().MakePlotFrame(command, tex, request.Context());
    if (frame.empty()) return false;
    // The paste runs at the caller's own end: the undo step is kept by the
    // position it was made at, and a copy would take it along when it goes.
    context->LeaveFormulaAfter(static_cast<int>(end.Handle()));
    EngineRequest paste(18, request.Context());
    paste.SetInteger(3, 1);
    paste.SetTextString(4, TextString(frame.c_str()));
    paste.SetInteger(kPasteArgKeepFormula, 1);
    if (!RunAt(end, paste, display)) return false;
    start.Cursor()->MarkModified();
    flags |= 0x4001;
    return true;
}

}  // namespace

bool ComputeOnRange(EditPosition& start, EditPosition& end, EngineRequest& request, EditDisplay& display, std::uint32_t& flags)
{
    DocumentContext* context = ContextOf(start);
    if (!context || start.Part() != end.Part()) return false;
    EngineManager& engine = EngineManager::Instance();
    std::int32_t code = request.Code();
    std::int32_t command = 0;
    request.GetInteger(4, command);
    if (!engine.IsRunning() && !(code == 126 && command == 20181)) return false;
    std::int32_t replace = 0;
    request.GetInteger(8, replace);
    if (command == 20181) request.ClearSlot(8);
    if (code != 126) request.SetInteger(2, 1);

    int resultMode = 0;
    switch (code) {
    case 110:
    case 111:
    case 112:
    case 131:
    case 132:
    case 133:
    case 134:
    case 137:
    case 139:
    case 143:
    case 144:
    case 145:
    case 146:
    case 147: resultMode = 3; break;
    case 113:
    case 114: resultMode = 1; break;
    case 128:
        code = 126;
        request.SetCode(126);
        request.SetInteger(0, 1);
        [[fallthrough]];
    case 126:
    case 142:
    case 164: {
        std::int32_t evaluate = 0;
        request.GetInteger(0, evaluate);
        if (evaluate != 1) return false;
        if (command == 20181) return true;
        resultMode = command == 20082 || command == 20083 ? 0 : 2;
        break;
    }
    case 127: return PlotOnRange(start, end, request, display, flags);
    case 129: {
        EditPosition a(start), b(end);
        resultMode = a.Equals(&b) ? 1 : 4;
        break;
    }
    case 130: {
        // The reshape's column count (the user's engine options stay as
        // they are).
        std::int32_t columns = 0;
        request.GetInteger(5, columns);
        engine.SetFillColumns(columns);
        resultMode = 3;
        break;
    }
    case 140: engine.UpdateNameTable(); return true;
    case 148:
    case 149: {
        ByteBuffer text;
        std::int32_t done = 0;
        context->CopyRangeText(static_cast<int>(start.Handle()), static_cast<int>(end.Handle()), done, text, 0);
        const TextString name(text.GetData() ? text.GetData() : "", static_cast<int>(text.GetLength()));
        const std::uint16_t document = DocumentNumberOf(request.Context());
        const bool ok = code == 148 ? engine.Define(name, document) : engine.Forget(name, document);
        if (ok && code == 148) start.Cursor()->MarkModified();
        return ok;
    }
    default: resultMode = 3; break;
    }

    // The mathematics of the range, as the engine reads it.
    ObjectsAsText(request);
    ComputeContext compute(request);
    if (compute.Failed()) {
        // The selection could not be read as mathematics for the engine.
        FormatMessageText(5306);
        engine.ResetError();
        return false;
    }
    {
        EditPosition a(start), b(end);
        if (b.Precedes(&a)) std::swap(a, b);
        ByteBuffer text;
        std::int32_t done = 0;
        context->CopyRangeText(static_cast<int>(a.Handle()), static_cast<int>(b.Handle()), done, text, 0);
        compute.SetText(TextString(text.GetData() ? text.GetData() : "", static_cast<int>(text.GetLength())));
    }
    if (!engine.Evaluate(compute)) return false;
    const TextString& reply = compute.Reply();
    if (const std::int32_t asking = AskingCode(reply.str(), command)) {
        // The computation needs more from the author: the view asks it in
        // the dialog of the code and sends the computation again.
        EngineRequest ask(asking, request.Context());
        ask.SetInteger(4, command);
        if (asking == 159) ask.SetInteger(7, reply == "needconstrainedvars" ? 1 : 0);
        RouteRequest(ask, true);
        return true;
    }
    if (resultMode == 0) return true;

    // The result goes behind the range (or replaces it).
    if (end.Precedes(&start)) std::swap(start, end);
    const bool inPlace = replace == 1 || resultMode == 1 || resultMode == 4;
    std::uint32_t mode = 0;
    if (inPlace) mode |= ComputeContext::kRenderReplace;
    const TextString rendered = compute.Render(mode);
    // The answer is mathematics: after or inside a formula it goes to the
    // end of that formula, never into its middle; at text level it comes
    // as a formula of its own (its items alone would be saved outside any
    // "$").
    // Pasted at the caller's own position: the undo step belongs to the
    // position it was made at, and a copy would take it along when it goes.
    EditPosition& at = inPlace ? start : end;
    const bool sentence = !inPlace && compute.ResultIsSentence();
    if (sentence) context->LeaveFormulaAfter(static_cast<int>(at.Handle()));
    else if (!inPlace) context->EnterFormulaBefore(static_cast<int>(at.Handle()));
    EngineRequest paste(18, request.Context());
    paste.SetInteger(3, 1);
    if (sentence) {
        // Text with its own formulas.
        paste.SetTextString(4, rendered);
        paste.SetInteger(kPasteArgKeepFormula, 1);
    } else if (context->IsCaretInMathematics(static_cast<int>(at.Handle()))) {
        paste.SetTextString(4, rendered);
    } else {
        paste.SetTextString(4, TextString("$") + rendered + TextString("$"));
        paste.SetInteger(kPasteArgKeepFormula, 1);
    }
    bool done = false;
    if (inPlace) {
        done = RunOnRange(start, end, paste, display);
    } else {
        done = RunAt(at, paste, display);
    }
    flags |= 0x4001;
    return done;
}

// ---- Undo ---------------------------------------------------------------------------------------

bool UndoLastStep(EditPosition& caret, std::unique_ptr<EditPosition>& otherEnd, EditDisplay& display)
{
    if (!caret.Cursor()) return false;
    EditUndoStep* step = CurrentRecord(caret);
    if (!step || step->kind == 0) return false;
    if (step->kind == EditUndoStep::kClearDocument) {
        if (!UndoClearDocument(caret, *step, display)) return false;
        if (otherEnd) *otherEnd = caret;
        caret.Cursor()->DiscardUndoStep();
        return true;
    }
    const bool insertion = step->kind == EditUndoStep::kPaste || step->kind == EditUndoStep::kTypeOver;
    const bool joined = step->pieces && step->pieces->next && step->endText.GetLength() > 0;
    // A replacement in place (find and replace) keeps only the parts' texts;
    // so does a change of mode whose range left no clip text (a range of
    // spaces alone).
    const bool replacedInPlace = step->hasPartText && (step->kind == EditUndoStep::kReplace || step->kind == EditUndoStep::kParagraphOp ||
                                                       step->kind == EditUndoStep::kMoveDrop || step->kind == EditUndoStep::kCopyDrop ||
                                                       step->kind == EditUndoStep::kModeChange ||
                                                       step->kind == EditUndoStep::kPropertyChange || step->kind == EditUndoStep::kSplit);
    if (!insertion && step->PiecesEmpty() && !joined && !replacedInPlace) return false;

    EditPosition start(caret);
    if (!start.ReadLocation(step->startText.c_str())) return false;
    EditPosition end(start);
    const bool endRead = step->endText.GetLength() > 0 && end.ReadLocation(step->endText.c_str());
    if (!endRead) end = start;
    if (end.Precedes(&start)) std::swap(start, end);
    const int savedMode = caret.Cursor()->RecordingMode();
    std::uint32_t flags = 0;
    bool restored = false;

    if (step->hasPartText) {
        DocumentContext* context = ContextOf(start);
        if (!context) return false;
        const TextString startText = step->startText;
        const TextString endText = step->endText;
        const std::int32_t state = step->state;
        // Tags first: a part's lead-in follows its text tags.
        for (const EditUndoStep::PartTags& tags : step->partTags) {
            EditPosition place(start);
            if (DocumentContext* tagged = place.ReadLocation(tags.location.c_str()) ? ContextOf(place) : nullptr) RestoreTags(tagged, tags);
        }
        ReloadContent(context, step->partText);
        for (const EditUndoStep::PartText& part : step->moreParts) {
            EditPosition other(start);
            DocumentContext* otherContext = other.ReadLocation(part.location.c_str()) ? ContextOf(other) : nullptr;
            if (!otherContext || otherContext == context) continue;
            PartContext* otherPart = other.Part();
            ReloadContent(otherContext, part.text);
            EditPosition fresh(other.Cursor(), otherPart, other.Key());
            if (PositionList* positions = fresh.Cursor()->Positions())
                for (PositionList::Node* node = positions->Head(); node; node = node->next)
                    if (node->position != &fresh && node->position->Part() == otherPart)
                        node->position->Set(fresh.Cursor(), otherPart, fresh.Key(), 0);
        }
        for (std::int32_t i = 0; i < step->madeParts; ++i) {
            PartCursor after(*start.Cursor());
            after.SeekPart(start.Part());
            if (!after.ToNext()) break;
            PartContext* made = after.LoadPart();
            DocumentContext* madeContext = ParagraphPart::ContextOf(made);
            if (!madeContext) break;
            ReloadContent(madeContext, TextString());
            after.DropPartIfEmpty(made);
        }
        if (step->hasJoinedText) {
            // The parts the deletion took, made again after the first in
            // their order, each with its tags.
            const std::vector<std::string> tokens = SplitTokens(step->joinedText.c_str(),
                                                                static_cast<std::size_t>(step->joinedText.GetLength()));
            DocumentFile* document = caret.Cursor()->Document();
            for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
                PartContext* made = document->NewPartAfter(start.Cursor()->Handle(), start.Cursor()->Tags());
                if (made) document->ReadTokenInto(made, token->data(), static_cast<int>(token->size()), start.Cursor()->Tags());
            }
        }
        // The handles of the part's positions name nothing now.
        {
            EditPosition fresh(start.Cursor(), start.Part(), start.Key());
            start = fresh;
        }
        start.ReadLocation(startText.c_str());
        caret = start;
        if (state > 1) {
            EditPosition other(start);
            if (other.ReadLocation(endText.c_str()) && other.Differs(&start)) {
                if (!otherEnd) otherEnd = std::make_unique<EditPosition>(other);
                else *otherEnd = other;
            } else if (otherEnd) {
                *otherEnd = caret;
            }
        } else if (otherEnd) {
            *otherEnd = caret;
        }
        // Other positions in the part go to its start.
        if (PositionList* positions = caret.Cursor()->Positions())
            for (PositionList::Node* node = positions->Head(); node; node = node->next)
                if (node->position != &caret && node->position != otherEnd.get() && node->position->Part() == caret.Part())
                    node->position->Set(caret.Cursor(), caret.Part(), caret.Key(), 0);
        // Every paragraph the step put back is laid out and painted: the
        // part a join had taken in comes back after this one, and the other
        // parts of the step may lie before or after it.
        EditPosition refreshStart(caret);
        EditPosition refreshEnd(otherEnd ? *otherEnd : caret);
        const auto reach = [&](const EditPosition& place) {
            if (place.Precedes(&refreshStart)) refreshStart = place;
            if (refreshEnd.Precedes(&place)) refreshEnd = place;
        };
        if (step->hasJoinedText) {
            EditPosition next(caret);
            for (std::size_t i = SplitTokens(step->joinedText.c_str(), static_cast<std::size_t>(step->joinedText.GetLength())).size();
                 i > 0 && next.MoveToAdjacentPart(true); --i)
                next.MoveToPartEdge(false);
            reach(next);
        }
        for (const EditUndoStep::PartText& part : step->moreParts) {
            EditPosition other(caret);
            if (other.ReadLocation(part.location.c_str()) && other.MoveToPartEdge(other.Precedes(&caret))) reach(other);
        }
        std::int32_t extra = 0;
        ExtendOverParts(refreshEnd, extra, 5);
        display.RefreshRange(&refreshStart, &refreshEnd, RefreshFlags{0x4001 | 32, extra}, nullptr);
        caret.Cursor()->DiscardUndoStep();
        return true;
    }
    if (insertion) {
        caret.Cursor()->SetUndoStepFlags(1);
        caret.Cursor()->SetRecordingMode(0xFFFF);
        if (!start.Equals(&end)) restored = DeleteQuietly(start, end, display);
        end = start;
        caret.Cursor()->SetUndoStepFlags(0);
        flags |= 0x4001;
    }
    if (!step->PiecesEmpty() || joined) {
        DocumentContext* context = ContextOf(start);
        if (joined) {
            // A deletion across two parts: the part is split again where
            // they were joined, and each takes back its piece.
            EngineRequest split(26, nullptr);
            split.SetInteger(5, 1);
            EditPosition at(start);
            if (SplitPart(at, split, display, true)) {
                std::int32_t redraw = 0;
                ParagraphPart::ContextOf(start.Part())
                    ->ApplyUndoStep(static_cast<int>(start.Handle()), 0, 1, step->pieces.get(), display.DrawState(), redraw);
                ParagraphPart::ContextOf(at.Part())->ApplyUndoStep(static_cast<int>(at.Handle()), 0, 2, step->pieces->next.get(),
                                                                   display.DrawState(), redraw);
                end = at;
                restored = true;
                flags |= 0x4001 | 32;
            }
        } else if (context) {
            caret.Cursor()->SetRecordingMode(0x60005);
            std::int32_t redraw = 0;
            const int b = start.Equals(&end) ? 0 : static_cast<int>(end.Handle());
            restored = context->ApplyUndoStep(static_cast<int>(start.Handle()), b, step->kind, step->pieces.get(), display.DrawState(),
                                              redraw) ||
                       restored;
            flags |= FlagsOfRedraw(redraw) | 0x4001;
            if (b == 0 && end.Part() == start.Part()) {
                // The end follows what came back: the second caret of the
                // paragraph's own answer is not given, so step over it.
                end = start;
            }
        }
    }
    caret.Cursor()->SetRecordingMode(savedMode);
    if (restored) {
        caret = start;
        if (step->state > 1 && endRead && !end.Equals(&start)) {
            if (!otherEnd) otherEnd = std::make_unique<EditPosition>(end);
            else *otherEnd = end;
        } else if (otherEnd) {
            *otherEnd = caret;
        }
        EditPosition refreshEnd(otherEnd ? *otherEnd : caret);
        display.RefreshRange(&caret, &refreshEnd, RefreshFlags{flags, 0}, nullptr);
        caret.Cursor()->MarkModified();
    }
    caret.Cursor()->DiscardUndoStep();
    return restored;
}

// ---- Redo ---------------------------------------------------------------------------------------

bool PartTextAt(const EditPosition& from, const TextString& location, TextString& text)
{
    EditPosition at(from);
    if (!at.ReadLocation(location.c_str())) return false;
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    text = ContentText(context);
    return true;
}

namespace {

// The record of a part whose text is about to be put back at location: its
// text as it stands now.
std::unique_ptr<EditUndoStep> PartTextRecord(std::int32_t kind, const TextString& location, DocumentContext* context)
{
    auto step = std::make_unique<EditUndoStep>();
    step->kind = kind;
    step->startText = location;
    step->endText = location;
    step->partText = ContentText(context);
    step->hasPartText = true;
    return step;
}

// After a part's content was loaded again its old handles name nothing: a
// fresh position at the part, and the part's other positions moved there.
EditPosition RenewPartPositions(const EditPosition& target)
{
    EditPosition placed(target.Cursor(), target.Part(), target.Key());
    if (PositionList* positions = placed.Cursor()->Positions())
        for (PositionList::Node* node = positions->Head(); node; node = node->next)
            if (node->position != &placed && node->position->Part() == placed.Part())
                node->position->Set(placed.Cursor(), placed.Part(), placed.Key(), 0);
    return placed;
}

}  // namespace

bool ReadPartRun(const EditPosition& from, const TextString& location, int count, PartRun& run)
{
    EditPosition at(from);
    if (count < 1 || !at.ReadLocation(location.c_str())) return false;
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    run.first = ContentText(context);
    run.tags = CaptureTags(at);
    run.count = count;
    ByteBuffer following;
    PartCursor walk(*at.Cursor());
    walk.SeekPart(at.Part());
    for (int i = 1; i < count; ++i)
        if (!walk.ToNext() || !AppendPartToken(walk, following)) return false;
    run.following = TextString(following.GetData() ? following.GetData() : "", static_cast<int>(following.GetLength()));
    return true;
}

int PartsAfterUndo(const EditUndoStep& step)
{
    if (!step.hasJoinedText) return 1;
    return 1 + static_cast<int>(SplitTokens(step.joinedText.c_str(), static_cast<std::size_t>(step.joinedText.GetLength())).size());
}

bool ReplacePartRun(EditPosition& at, const TextString& location, int replaced, const PartRun& run, const TextString& caretLocation,
                    EditDisplay& display)
{
    EditPosition target(at);
    if (replaced < 1 || run.count < 1 || !target.ReadLocation(location.c_str())) return false;
    DocumentContext* context = ContextOf(target);
    PartRun now;
    if (!context || !ReadPartRun(target, location, replaced, now)) return false;
    // The record puts the parts standing now back: the first one's text and
    // tags, the parts the run makes dropped, the others made again.
    auto step = std::make_unique<EditUndoStep>();
    step->kind = EditUndoStep::kTypeOver;
    step->startText = location;
    step->endText = location;
    step->partText = now.first;
    step->hasPartText = true;
    step->partTags.push_back(now.tags);
    step->madeParts = run.count - 1;
    step->joinedText = now.following;
    step->hasJoinedText = replaced > 1;

    RestoreTags(context, run.tags);
    ReloadContent(context, run.first);
    PartContext* first = target.Part();
    for (int i = 1; i < replaced; ++i) {
        PartCursor after(*target.Cursor());
        after.SeekPart(first);
        if (!after.ToNext()) break;
        PartContext* part = after.LoadPart();
        DocumentContext* partContext = ParagraphPart::ContextOf(part);
        if (!partContext) break;
        if (PositionList* positions = target.Cursor()->Positions())
            for (PositionList::Node* node = positions->Head(); node; node = node->next)
                if (node->position->Part() == part) node->position->Set(target.Cursor(), first, target.Key(), 0);
        ReloadContent(partContext, TextString());
        after.DropPartIfEmpty(part);
    }
    const std::vector<std::string> tokens = SplitTokens(run.following.c_str(), static_cast<std::size_t>(run.following.GetLength()));
    DocumentFile* document = target.Cursor()->Document();
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        PartCursor here(*target.Cursor());
        here.SeekPart(first);
        PartContext* made = document->NewPartAfter(here.Handle(), here.Tags());
        if (made) document->ReadTokenInto(made, token->data(), static_cast<int>(token->size()), here.Tags());
    }
    EditPosition placed = RenewPartPositions(target);
    EditPosition from(placed);
    EditPosition to(placed);
    for (std::size_t i = 0; i < tokens.size() && to.MoveToAdjacentPart(true); ++i) to.MoveToPartEdge(false);
    at = placed;
    at.ReadLocation(caretLocation.c_str());
    at.Cursor()->MarkModified();
    Record(at, std::move(step));
    std::int32_t extra = 0;
    ExtendOverParts(to, extra, 5);
    display.RefreshRange(&from, &to, RefreshFlags{0x4001 | 32, extra}, nullptr);
    return true;
}

bool ReplacePartText(EditPosition& at, const TextString& location, const TextString& text, const TextString& caretLocation,
                     EditDisplay& display)
{
    EditPosition target(at);
    if (!target.ReadLocation(location.c_str())) return false;
    DocumentContext* context = ContextOf(target);
    if (!context) return false;
    std::unique_ptr<EditUndoStep> step = PartTextRecord(EditUndoStep::kTypeOver, location, context);
    ReloadContent(context, text);
    at = RenewPartPositions(target);
    at.ReadLocation(caretLocation.c_str());
    Record(at, std::move(step));
    EditPosition end(at);
    display.RefreshRange(&at, &end, RefreshFlags{0x4001 | 32, 0}, nullptr);
    return true;
}

// ---- Frames changed with the mouse ----------------------------------------------------------------

std::uint32_t TrackFrameAt(EditPosition& at, FrameBaseNode& frame, std::int32_t x, std::int32_t y, std::int32_t code, EditDisplay& display)
{
    TextDrawState* state = DrawStateOf(display);
    DocumentContext* context = ContextOf(at);
    if (!state || !context) return 0;
    const TextString before = ContentText(context);
    const std::uint32_t status = frame.TrackMouse(*state, x, y, code, nullptr);
    // The end of a drag that changed the frame: the whole change is one
    // record, which puts the part's text back.
    if ((status & 0x100000) && at.Cursor()) {
        auto step = std::make_unique<EditUndoStep>();
        step->kind = EditUndoStep::kReplace;
        step->startText = at.WriteLocation();
        step->endText = step->startText;
        step->partText = before;
        step->hasPartText = true;
        at.Cursor()->MarkModified();
        Record(at, std::move(step));
        EditPosition end(at);
        display.RefreshRange(&at, &end, RefreshFlags{0x4001 | 32, 0}, nullptr);
    }
    return status;
}

// ---- File insertion -----------------------------------------------------------------------------

namespace {

// Codes of the filter's tokens that end or skip the reading.
constexpr int kTokenMalformed = 9997;
constexpr int kTokenBadHead = 9998;
constexpr int kTokenTooLarge = 9999;
constexpr int kTokenEmpty = 7777;

bool LooksLikeToken(const char* text, int length)
{
    return text && length >= 4 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9' && text[2] >= '0' &&
           text[2] <= '9' && text[3] == '<';
}

// A filter named by a request is a plain file name in the filter folder:
// no folder parts, so that a request cannot load a library from elsewhere.
bool IsPlainFileName(const TextString& name)
{
    if (name.GetLength() == 0 || name == "." || name == "..") return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name.c_str()[i];
        if (c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

void DropPart(EditPosition& at, PartContext* part)
{
    PartCursor drop(*at.Cursor());
    drop.SeekPart(part);
    drop.DropPartIfEmpty(part);
}

}  // namespace

bool InsertFile(EditPosition& at, EngineRequest& request, TextDrawState* drawState, EditPosition& keep)
{
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    TextString path, filterName;
    request.GetTextString(0, path);
    request.GetTextString(4, filterName);
    std::int32_t flags = 0x4001;
    request.GetInteger(5, flags);
    request.SetInteger(9, 0);
    if (path.GetLength() == 0 || !IsPlainFileName(filterName)) {
        ShowAlert(0, kAlertCannotOpenInsert, filterName.c_str(), path.c_str());
        return false;
    }
    TextString filterPath = GetAppFolderPath(kFilterFolder);
    if (filterPath.GetLength() > 0 && filterPath.c_str()[filterPath.GetLength() - 1] != '/') filterPath.Append("/");
    filterPath.Append(filterName.c_str());

    DocumentFile* document = at.Cursor()->Document();
    TagProperties* tags = at.Cursor()->Tags();
    // The file is opened before anything changes: a file that cannot be
    // read leaves the document as it was.
    std::unique_ptr<InsertTokenSource> source = document->OpenInsertSource(path.c_str(), filterPath.c_str());
    if (!source) {
        ShowAlert(0, kAlertCannotOpenInsert, filterName.c_str(), path.c_str());
        return false;
    }

    PositionList listed;
    MarkSpecList specs;
    at.Cursor()->MarkPositionsInRange(&keep, &at, listed, specs);

    // What follows the position goes into a part of its own (the rest).
    PartContext* rest = document->NewPartAfter(at.Cursor()->Handle(), tags);
    DocumentContext* restContext = ParagraphPart::ContextOf(rest);
    if (!restContext || !context->SplitAtCaret(static_cast<int>(at.Handle()), restContext, &request)) {
        if (rest) DropPart(at, rest);
        rest = nullptr;
        restContext = nullptr;
    } else {
        specs.Note(at.Part(), MarkSpec::kSecondEnd, true, rest, MarkSpec::kTypeReplaced, 0);
    }

    std::int32_t made = rest ? 1 : 0;
    int count = 0;
    bool first = true;
    PartContext* last = at.Part();
    for (;;) {
        int code = 0;
        const char* text = nullptr;
        int length = 0;
        bool continuation = false;
        if (!source->Next(code, text, length, continuation)) break;
        if (code == kTokenEmpty) continue;
        if (code != kTokenBadHead && code != kTokenTooLarge && !LooksLikeToken(text, length)) code = kTokenMalformed;
        if (code == kTokenMalformed || code == kTokenBadHead || code == kTokenTooLarge) {
            ShowAlert(0, code == kTokenMalformed ? 5056u : code == kTokenBadHead ? 5050u : 5038u);
            break;
        }
        PartCursor after(*at.Cursor());
        after.SeekPart(last);
        PartContext* part = document->NewPartAfter(after.Handle(), tags);
        if (!part) break;
        if (!document->ReadTokenInto(part, text, length, tags)) {
            DropPart(at, part);
            ShowAlert(0, kAlertReadingStopped, count);
            break;
        }
        if (!continuation) ++count;
        // A blank part at the insertion point takes the first part's
        // content and tags.
        if (first && last == at.Part() && context->IsBlank(false, nullptr)) {
            first = false;
            const int caret = context->NewCaret();
            context->MoveCaretToEdge(caret, false);
            const bool joined = context->JoinNext(caret, ParagraphPart::ContextOf(part), &request, 0, 0, 0);
            context->DeleteCaret(caret);
            if (joined) {
                DropPart(at, part);
                flags |= 32;
                continue;
            }
        }
        first = false;
        last = part;
        ++made;
    }
    ShowStatusText("%s", "");

    // A blank rest goes.
    if (restContext && restContext->IsBlank(false, nullptr)) {
        DropPart(at, rest);
        --made;
        rest = nullptr;
    }
    PartCursor end(*at.Cursor());
    end.SeekPart(last);
    at.Set(&end, last, at.Key(), 0);
    if (rest) at.MoveToPartEdge(false);
    at.Cursor()->ReanchorPositions(listed, specs, &keep, &at);
    if (drawState) drawState->SetDirty(false);
    request.SetInteger(5, flags);
    request.SetInteger(9, made);
    return true;
}

// ---- Refresh over numbered parts ----------------------------------------------------------------

bool ExtendOverParts(EditPosition& position, std::int32_t& extra, int mode)
{
    DocumentContext* context = ContextOf(position);
    if (!context || !position.Cursor()) return false;
    if (mode != 4 && !context->HasListTextTag(true)) return false;
    int level = context->GetTagCount() + (mode == 4 ? 1 : 0) - (mode == 3 ? 1 : 0);
    // The part's own number is laid out again.
    context->InvalidateLayout(0);
    extra = 2;
    // A part stops a run at a level when it is not that deep.
    auto stopsAt = [](DocumentContext* part, int at) { return at < 0 || part->GetTagCount() <= at; };
    PartCursor walk(*position.Cursor());
    walk.SeekPart(position.Part());
    PartContext* lastContinuing = nullptr;
    while (walk.ToNext()) {
        PartContext* part = walk.LoadPart();
        DocumentContext* next = ParagraphPart::ContextOf(part);
        if (!next) break;
        bool continues = false;
        if ((next->MatchTags(*context, mode) & 2) != 0) {
            if (!stopsAt(next, level - 1)) continues = true;
            else if (mode == 3 && !stopsAt(next, level)) continues = true;
            else if (mode == 4 && level >= 2 && !stopsAt(next, level - 2)) continues = true;
        }
        if (!continues && mode == 5 && context->HasListTextTag(false) && next->HasListTextTag(false)) continues = true;
        if (!continues) break;
        next->InvalidateLayout(0);
        lastContinuing = part;
    }
    if (!lastContinuing) return false;
    PartCursor at(*position.Cursor());
    at.SeekPart(lastContinuing);
    position.Set(&at, lastContinuing, position.Key(), 0);
    return true;
}
