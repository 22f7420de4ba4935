/*
 * Keeps registered edit positions valid across structural edits, and gives neutral defaults for
 * operations a derived document file may not support. MarkPositionsInRange runs before the edit
 * and fills a list and mark specs; ReanchorPositions takes both afterwards, with the new ends. The
 * registry decides in between which positions are still alive.
 */
#include "DocumentFile.h"

#include "EditPosition.h"
#include "MarkSpecList.h"

PartContext* DocumentFile::NewPartAfter(CursorHandle, TagProperties*) { return nullptr; }

void DocumentFile::NumberingSetting(std::string& classLine, std::string& preamble)
{
    classLine.clear();
    preamble.clear();
}

InsertTokenSource::~InsertTokenSource() = default;

std::unique_ptr<InsertTokenSource> DocumentFile::OpenInsertSource(const char*, const char*) { return nullptr; }

bool DocumentFile::ReadTokenInto(PartContext*, const char*, int, TagProperties*) { return false; }

DocumentFile::~DocumentFile() { positions.Clear(); }

bool DocumentFile::MarkPositionsInRange(const EditPosition* first, const EditPosition* second, PositionList& list, MarkSpecList& markSpecs)
{
    // One missing end makes the range a single point; with both missing nothing is marked.
    if (!first) first = second;
    if (!second) second = first;
    if (!first) return false;
    if (second->Precedes(first)) {
        const EditPosition* swap = first;
        first = second;
        second = swap;
    }
    if (first->Key() != second->Key()) return false;

    for (PositionList::Node* node = positions.Head(); node; node = node->next) {
        EditPosition* position = node->position;
        // The ends are left out because the caller moves them itself and passes them to
        // ReanchorPositions.
        if (position == first || position == second || !position->Part()) continue;
        const bool inSecondPart = position->Part() == second->Part();
        // A position past second still counts when it lies in the same part, as that part is
        // affected too.
        if (!first->PrecedesOrEquals(position) || !(position->PrecedesOrEquals(second) || inSecondPart)) continue;
        const bool inFirstPart = position->Part() == first->Part();
        const std::uint16_t flags = inFirstPart && inSecondPart ? MarkSpec::kBothEnds
                                    : inFirstPart               ? MarkSpec::kFirstEnd
                                    : inSecondPart              ? MarkSpec::kSecondEnd
                                                                : MarkSpec::kNeitherEnd;
        MarkSpec* spec = markSpecs.Note(position->Part(), flags, true, nullptr, 0, 0);
        // Only a position that got a spec and a place in the list is marked, so the two stay in
        // step.
        if (!spec || !list.Add(position)) continue;
        position->SetMark(spec, first, second);
    }
    return !list.IsEmpty();
}

void DocumentFile::ReanchorPositions(PositionList& list, MarkSpecList& markSpecs, EditPosition* first, EditPosition* second)
{
    if (!first) first = second;
    if (!second) second = first;
    markSpecs.ResolveTargets(first, second);
    PositionList::Node* node = list.Head();
    while (node) {
        // Fetched first, since Remove may free the current node.
        PositionList::Node* next = node->next;
        EditPosition* position = node->position;
        // A position freed since it was marked has left the registry; its
        // pointer must not be followed.
        if (positions.Find(position)) position->ReanchorFromMark(first, second, true);
        else list.Remove(position);
        node = next;
    }
}
