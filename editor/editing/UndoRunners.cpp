// Undo and redo of the runners' records.
#include "PositionRunners.h"

#include <algorithm>
#include <cstring>
#include <optional>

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
#include "RunnerSupport.h"
#include "RequestCodes.h"

using namespace runners;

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
        ReloadContent(context, step->partText, start.Cursor());
        for (const EditUndoStep::PartText& part : step->moreParts) {
            EditPosition other(start);
            DocumentContext* otherContext = other.ReadLocation(part.location.c_str()) ? ContextOf(other) : nullptr;
            if (!otherContext || otherContext == context) continue;
            PartContext* otherPart = other.Part();
            ReloadContent(otherContext, part.text, start.Cursor());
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
        // The range's ends are the caret and the other end themselves until
        // a part beyond them widens it: a position's copy takes a handle in
        // its part, and a one-part step needs none.
        std::optional<EditPosition> startCopy, endCopy;
        const EditPosition* refreshStart = &caret;
        const EditPosition* refreshEnd = otherEnd ? otherEnd.get() : &caret;
        const auto reach = [&](const EditPosition& place) {
            if (place.Precedes(refreshStart)) refreshStart = &(startCopy ? (*startCopy = place) : startCopy.emplace(place));
            if (refreshEnd->Precedes(&place)) refreshEnd = &(endCopy ? (*endCopy = place) : endCopy.emplace(place));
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
        // Put back is changed too: after a save the document differs from
        // its file again. Marked before the refresh, as an edit marks it:
        // marking afterwards makes every line stale again.
        caret.Cursor()->MarkModified();
        std::int32_t extra = 0;
        if (MayExtendOverParts(*refreshEnd, 5)) {
            if (!endCopy) refreshEnd = &endCopy.emplace(*refreshEnd);
            ExtendOverParts(*endCopy, extra, 5);
        }
        // A step that put back one part's text and kept its tags (typing,
        // a paste or deletion inside the part) changes the equations' count
        // only through that text; parts made, dropped or retagged always
        // may.
        const bool oneText = step->madeParts == 0 && !step->hasJoinedText && step->moreParts.empty() && step->partTags.empty();
        display.RefreshRange(refreshStart, refreshEnd, RefreshFlags{0x4001 | (oneText ? EditDisplay::kPartTextPutBack : 32u), extra},
                             nullptr);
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
            EngineRequest split(req::ReqSplit, nullptr);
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

bool SameTags(const EditUndoStep::PartTags& a, const EditUndoStep::PartTags& b)
{
    const auto same = [](const TagRef& x, const TagRef& y) { return x.store == y.store && x.tagId == y.tagId && x.kind == y.kind; };
    if (a.hasParagraphTag != b.hasParagraphTag || (a.hasParagraphTag && !same(a.paragraphTag, b.paragraphTag))) return false;
    return std::equal(a.textTags.begin(), a.textTags.end(), b.textTags.begin(), b.textTags.end(), same);
}

}  // namespace

bool ReadPartRun(const EditPosition& from, const TextString& location, int count, PartRun& run)
{
    EditPosition at(from);
    if (count < 1 || !at.ReadLocation(location.c_str())) return false;
    DocumentContext* context = ContextOf(at);
    if (!context) return false;
    run.first = ContentText(context);
    run.tags = CaptureTags(at, false);
    run.count = count;
    run.following = TextString();
    if (count == 1) return true;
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
    step->partTags.back().location = PartStartLocation(target);
    step->madeParts = run.count - 1;
    step->joinedText = now.following;
    step->hasJoinedText = replaced > 1;

    RestoreTags(context, run.tags);
    ReloadContent(context, run.first, target.Cursor());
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
    // One part's text put back under the tags it had: the equations' count
    // changes only through that text.
    const bool oneText = replaced == 1 && run.count == 1 && SameTags(now.tags, run.tags);
    display.RefreshRange(&from, &to, RefreshFlags{0x4001 | (oneText ? EditDisplay::kPartTextPutBack : 32u), extra}, nullptr);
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
    display.RefreshRange(&at, &end, RefreshFlags{0x4001 | EditDisplay::kPartTextPutBack, 0}, nullptr);
    return true;
}
