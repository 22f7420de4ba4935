#include "PositionRunners.h"

#include <algorithm>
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
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "RunnerSupport.h"
#include "TextConvert.h"
#include "AlertIds.h"

using namespace runners;

// ---- At a position ------------------------------------------------------------------------------

bool RunAt(EditPosition& at, EngineRequest& request, EditDisplay& display)
{
    if (!ContextOf(at)) return false;
    const std::int32_t code = request.Code();
    std::uint32_t flags = 0;
    bool result = false;
    int tailExtendMode = 0;
    switch (code) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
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
            step->kind = code == req::ReqDeleteRight ? EditUndoStep::kDeleteForward : EditUndoStep::kDeleteBackward;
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
            const bool atEdge = other.IsAtPartEdge(code == req::ReqDeleteLeft);
            if (atEdge && other.MoveToAdjacentPart(code == req::ReqDeleteRight)) {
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
    case req::ReqDeleteNextStop:
    case req::ReqDeletePreviousStop: {
        EditPosition other(at);
        bool atEdge = false;
        const bool moved = code == req::ReqDeleteNextStop ? other.StepForward(DrawStateOf(display), atEdge, false, false)
                                                          : other.StepBackward(DrawStateOf(display), atEdge, false, false);
        request.SetCode(code == req::ReqDeleteNextStop ? 6 : 8);
        // The caller's position goes first either way (the range's ends
        // are put in order): the record is made on its cursor.
        if (moved) return RunOnRange(at, other, request, display);
        return RunAt(at, request, display);
    }
    case req::ReqTypeText: {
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
    case req::ReqInsertNode: {
        const TextString start = at.WriteLocation();
        const TextString before = ContentText(ContextOf(at));
        result = ApplyAt(at, request, display, flags, nullptr);
        // A typed character or inserted node is taken back as an insertion.
        if (result) RecordInsertion(at, start, EditUndoStep::kTypeOver, before);
        break;
    }
    case req::ReqClearDocument: return ClearDocument(at, display);
    case req::ReqUndo:
    case req::ReqGoTo55: return false;
    case req::ReqParagraphOp22:
    case req::ReqParagraphOp28:
    case req::ReqParagraphOp29: {
        EditPosition end(at);
        return ParagraphOpOverParts(at, end, request, display);
    }
    case req::ReqGoToLink: return GoToLink(at, request, display);
    case req::ReqGoToChosenPart: return GoToOutlineItem(at, request);
    case req::ReqPaste: {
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
    case req::ReqModifyObject: {
        // An object's properties changed in place (a dialog's answer): the
        // record keeps the paragraph as it was, so that one undo takes the
        // whole change back.
        const TextString where = PartStartLocation(at);
        const TextString before = ContentText(ContextOf(at));
        result = ApplyAt(at, request, display, flags, nullptr);
        if (result && !(ContentText(ContextOf(at)) == before)) RecordPropertyChange(at, where, before);
        break;
    }
    case req::ReqSplit: return SplitPart(at, request, display, false);
    case req::ReqCopy: {
        // Only an object at the position is copied without a range.
        if (!at.HasObject()) return false;
        return false;
    }
    case req::ReqRefresh: ContextOf(at)->InvalidateLayout(at.Key()); return true;
    case req::ReqGoToPart: {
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
    case req::ReqGetPart: request.SetPointer(0, ContextOf(at)); return true;
    case req::ReqGoToLocation: {
        TextString text;
        if (!request.GetTextString(0, text)) return false;
        return at.ReadLocation(text.c_str());
    }
    default:
        if (req::IsComputeRequest(code)) {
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

// Deletes across parts: the start's part keeps what precedes the start and
// takes what follows the end; the parts from the end's part on to it go.
// Refused (false, nothing changed) for ranges with whole parts between.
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
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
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
            step->kind = code == req::ReqDeleteRight ? EditUndoStep::kDeleteForward : EditUndoStep::kDeleteBackward;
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
    case req::ReqDeleteNextStop:
    case req::ReqDeletePreviousStop: {
        bool atEdge = false;
        if (code == req::ReqDeleteNextStop) end.StepForward(DrawStateOf(display), atEdge, false, false);
        else start.StepBackward(DrawStateOf(display), atEdge, false, false);
        request.SetCode(code == req::ReqDeleteNextStop ? 6 : 8);
        return RunOnRange(start, end, request, display);
    }
    case req::ReqTypeText:
    case req::ReqInsertNode:
    case req::ReqPaste: {
        if (end.Precedes(&start)) std::swap(start, end);
        if (code == req::ReqPaste && samePart && !start.Equals(&end)) {
            // Pasted over a plot, mathematics becomes a new item of the plot
            // instead of taking the plot's place; one undo takes it back.
            ByteBuffer pasted;
            bool isFile = false;
            // Nothing to paste is said once, here.
            if (!GetPasteText(request, pasted, isFile)) return false;
            if (!isFile) {
                EngineRequest offer(req::ReqPaste, request.Context());
                offer.SetPointer(0, &pasted);
                offer.SetInteger(kPasteArgOntoObject, 1);
                const TextString where = PartStartLocation(start);
                const TextString before = ContentText(ContextOf(start));
                if (ApplyRange(start, end, offer, display, flags, nullptr)) {
                    RecordPropertyChange(start, where, before);
                    start.Cursor()->MarkModified();
                    CommonTail(start, &end, flags | 0x4001, display);
                    return true;
                }
            }
        }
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
            if ((code == req::ReqPaste && !GetPasteText(request, probe, isFile)) ||
                (code == req::ReqTypeText && (!request.GetInteger(1, count) || count <= 0)))
                return false;
            EngineRequest remove(req::ReqDeleteRight, request.Context());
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
        EngineRequest remove(req::ReqDeleteRight, request.Context());
        remove.SetInteger(0, code);
        if (!start.Equals(&end) && !ApplyRange(start, end, remove, display, flags, nullptr)) return false;
        end = start;
        if (code == req::ReqPaste) {
            bool isFile = false;
            EditPosition keep(start);
            result = GetPasteText(request, buffer, isFile) && (isFile ? InsertFile(start, request, DrawStateOf(display), keep)
                                                                      : PasteText(start, buffer, request, DrawStateOf(display), keep));
        } else if (code == req::ReqTypeText) {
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
        RecordInsertion(start, where, code == req::ReqPaste ? EditUndoStep::kPaste : EditUndoStep::kTypeOver, before, 2, &endWhere);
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
        if (code == req::ReqPaste && request.GetInteger(9, made) && made > 0)
            if (EditUndoStep* record = CurrentRecord(start)) record->madeParts = made;
        flags |= 0x4001;
        end = start;
        CommonTail(start, &end, flags, display);
        return true;
    }
    case req::ReqSetMathMode: {
        if (!samePart) {
            std::int32_t mode = 0;
            request.GetInteger(0, mode);
            if (mode == 1 || mode == 2) {
                // The alert's text names the refused change with a string
                // of its own (the alert takes it for its %s).
                const TextString change = GetResText(mode == 1 ? alertid::kTurnIntoText : alertid::kTurnIntoMathematics);
                ShowAlert(AlertError, alertid::kAcrossParts, change.c_str());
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
    case req::ReqParagraphOp22:
    case req::ReqParagraphOp28:
    case req::ReqParagraphOp29: return ParagraphOpOverParts(start, end, request, display);
    case req::ReqCopy: {
        if (!CopyRange(start, end, request)) return false;
        // An object selected alone (a picture) may add a form of its own
        // to the clipboard beside the copied text.
        std::int32_t format = 0;
        request.GetInteger(3, format);
        if (samePart && (format & 7) != 3) {
            std::uint32_t ignored = 0;
            ApplyRange(start, end, request, display, ignored, nullptr);
        }
        return true;
    }
    case req::ReqRefresh: return RunAt(start, request, display);
    case req::ReqReplaceRange:
        if (samePart) ApplyRange(start, end, request, display, flags, nullptr);
        return false;
    case req::ReqModifyObject: {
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
        if (req::IsComputeRequest(code)) return ComputeOnRange(start, end, request, display, flags);
        if (!samePart) return false;
        result = ApplyRange(start, end, request, display, flags, nullptr);
        break;
    }
    CommonTail(start, &end, flags, display);
    return result;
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

// ---- Refresh over numbered parts ----------------------------------------------------------------

bool MayExtendOverParts(const EditPosition& position, int mode)
{
    DocumentContext* context = ContextOf(position);
    return context && position.Cursor() && (mode == 4 || context->HasListTextTag(true));
}

bool ExtendOverParts(EditPosition& position, std::int32_t& extra, int mode)
{
    if (!MayExtendOverParts(position, mode)) return false;
    DocumentContext* context = ContextOf(position);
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
