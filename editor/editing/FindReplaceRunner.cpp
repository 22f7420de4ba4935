// Find and replace over a range: the search, the replacements and their
// one undo record per step.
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
#include "RequestRouting.h"
#include "RunnerSupport.h"
#include "RequestCodes.h"

using namespace runners;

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

    // Going on after a confirmation, the sequence's record so far is put
    // back as one record with this step's parts added (each part keeping
    // its text from before its first change).
    std::vector<EditUndoStep::PartText> joined;
    if (record->joinUndo && replacedAny && record->undoRecord) {
        // While the sequence waited, only the dialogs' own fields could
        // change (the document's windows are blocked): their typing, in
        // documents of their own on this file, is let go so that the
        // sequence's record is the current one again.
        for (int guard = 0; guard < 64; ++guard) {
            EditUndoStep* current = CurrentRecord(start);
            if (!current || current == record->undoRecord) break;
            DropRecord(start);
        }
    }
    if (EditUndoStep* last = record->joinUndo && replacedAny ? CurrentRecord(start) : nullptr;
        last && last == record->undoRecord && last->kind == EditUndoStep::kReplace && last->hasPartText) {
        joined.push_back({last->startText, last->partText});
        joined.insert(joined.end(), last->moreParts.begin(), last->moreParts.end());
        for (const EditUndoStep::PartText& part : before) {
            const bool kept = std::any_of(joined.begin(), joined.end(),
                                          [&part](const EditUndoStep::PartText& had) { return had.location == part.location; });
            if (!kept) joined.push_back(part);
        }
        DropRecord(start);
        before = std::move(joined);
    }
    if (replacedAny) {
        // One record takes back every part the step changed.
        auto step = std::make_unique<EditUndoStep>();
        step->kind = EditUndoStep::kReplace;
        step->startText = before.front().location;
        step->endText = before.front().location;
        step->partText = before.front().text;
        step->hasPartText = true;
        for (std::size_t i = 1; i < before.size(); ++i) step->moreParts.push_back(before[i]);
        EditUndoStep* made = step.get();
        Record(start, std::move(step));
        record->undoRecord = CurrentRecord(start) == made ? made : nullptr;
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
    if (request.Code() == req::ReqFindReplace) return FindReplaceInRange(start, end, limit, request, display);
    if (request.Code() != req::ReqFind || !ContextOf(start)) return false;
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
