#include "SavedMarks.h"

#include "AttrChain.h"
#include "CaretRecord.h"
#include "DocumentContext.h"
#include "Element.h"

namespace {

std::uint16_t Clamp16(int value)
{
    if (value < 0) return 0;
    return value > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(value);
}

// Destroys a chain of deeper levels without recursion.
void FreeLevels(SavedMark* level)
{
    while (level != nullptr) {
        SavedMark* deeper = level->sub;
        level->sub = nullptr;
        delete level;
        level = deeper;
    }
}

// The caret's position becomes chain: when the caret's position does not
// start at chain's node, chain replaces the levels from that node down.
void PutCaretAt(CaretRecord& caret, AttrChain* chain)
{
    AttrChain* position = caret.Position();
    if (position == nullptr || chain == nullptr || position->Node() == chain->Node()) {
        caret.SetPosition(chain);
        return;
    }
    for (AttrChain* level = position; level != nullptr; level = level->Next()) {
        if (level->Next() != nullptr && level->Next()->Node() == chain->Node()) {
            level->SetNext(chain);
            return;
        }
    }
    caret.SetPosition(chain);
}

// Rebuilds a mark that lay behind the range: at each level the index keeps
// its distance from the node's end.
AttrChain* RebuildBehind(const SavedMark& record)
{
    AttrChain* top = nullptr;
    AttrChain* level = nullptr;
    Element* node = record.node;
    for (const SavedMark* saved = &record; saved != nullptr && node != nullptr; saved = saved->sub) {
        const int count = node->ChildCount();
        int index = static_cast<int>(saved->index) + (count - static_cast<int>(saved->count));
        if (index < 0 || index > count) index = count;
        auto* next = new AttrChain(node, index);
        if (level == nullptr) {
            top = next;
        } else {
            level->SetNext(next);
        }
        level = next;
        if (saved->sub == nullptr) break;
        node = index > 0 ? node->ChildAt(index) : nullptr;
    }
    return top;
}

// The rebuilt position would fall at or before the end in position order:
// smaller at some level while it follows the end's path, the same place, or
// a place inside the child the end's path goes on into. A rebuilt path that
// stops where the end's goes deeper is the boundary after that child, which
// lies after every place inside it. A rebuilt position on other nodes than
// the end's is not comparable and stays as it was rebuilt.
bool FallsBeforeEnd(const AttrChain* rebuilt, const AttrChain* end)
{
    const int order = AttrChain::Compare(rebuilt, end);
    return order == kPositionBefore || order == kPositionEqual;
}

}  // namespace

SavedMark::SavedMark(const AttrChain* position, std::int32_t id, std::uint8_t placement, DocumentContext* context, SavedMark* following)
    : next(following), markId(id), where(placement)
{
    if (position == nullptr) return;
    node = position->Node();
    index = Clamp16(position->Index());
    count = node != nullptr ? Clamp16(node->ChildCount()) : 0;
    // Deeper levels, built iteratively so that deep positions cost no stack.
    SavedMark* level = this;
    for (const AttrChain* deeper = position->Next(); deeper != nullptr; deeper = deeper->Next()) {
        auto* record = new SavedMark(nullptr, id, placement, context, nullptr);
        record->node = deeper->Node();
        record->index = Clamp16(deeper->Index());
        record->count = record->node != nullptr ? Clamp16(record->node->ChildCount()) : 0;
        level->sub = record;
        level = record;
    }
}

SavedMark::~SavedMark() { FreeLevels(sub); }

SavedMark* SavedMarkList::Find(std::int32_t markId) const
{
    for (SavedMark* mark = first; mark != nullptr; mark = mark->next)
        if (mark->markId == markId) return mark;
    return nullptr;
}

SavedMark* SavedMarkList::Add(const AttrChain* position, std::int32_t markId, std::uint8_t where, DocumentContext* context)
{
    if (SavedMark* existing = Find(markId)) return existing;
    auto* record = new SavedMark(position, markId, where, context, nullptr);
    if (first == nullptr) {
        first = record;
    } else {
        SavedMark* last = first;
        while (last->next != nullptr) last = last->next;
        last->next = record;
    }
    return record;
}

void SavedMarkList::Free()
{
    while (first != nullptr) {
        SavedMark* following = first->next;
        delete first;
        first = following;
    }
}

bool SaveMarksInRange(SavedMarkList& list, AttrChain* start, AttrChain* end, DocumentContext* context)
{
    if (start == nullptr || context == nullptr) return !list.IsEmpty();
    CaretTable& carets = context->Carets();
    for (int handle = carets.NextHandle(0); handle != 0; handle = carets.NextHandle(handle)) {
        CaretRecord* caret = carets.At(handle);
        AttrChain* position = caret != nullptr ? caret->Position() : nullptr;
        if (position == nullptr || position == start || position == end) continue;
        AttrChain* level = position->Find(start->Node());
        if (level == nullptr) continue;
        const int againstStart = AttrChain::Compare(level, start);
        if (againstStart != kPositionAfter && againstStart != kPositionEqual) continue;
        int where = kMarkAfterStart;
        if (end != nullptr) {
            const AttrChain* endLevel = level;
            if (end->Node() != start->Node()) endLevel = position->Find(end->Node());
            switch (AttrChain::Compare(endLevel, end)) {
            case kPositionBefore: where += kMarkBeforeEnd; break;
            case kPositionEqual: where += kMarkAtEnd; break;
            case kPositionAfter: where += kMarkAfterEnd; break;
            default: break;
            }
        }
        if (againstStart == kPositionEqual) where -= kMarkAtStart;
        list.Add(level, handle, static_cast<std::uint8_t>(where), context);
    }
    return !list.IsEmpty();
}

bool RestoreMarks(SavedMarkList& list, Element* node, AttrChain* start, AttrChain* end, DocumentContext* context)
{
    if (context == nullptr) return list.IsEmpty();
    bool allRestored = true;
    // Temporary ends stand in for missing ones.
    std::unique_ptr<AttrChain> ownStart;
    std::unique_ptr<AttrChain> ownEnd;
    if (start == nullptr && node != nullptr) {
        ownStart = std::make_unique<AttrChain>(node, 0);
        start = ownStart.get();
    }
    if (end == nullptr && node != nullptr) {
        ownEnd = std::make_unique<AttrChain>(node, node->ChildCount());
        end = ownEnd.get();
    }
    CaretTable& carets = context->Carets();
    for (SavedMark* record = list.first; record != nullptr; record = record->next) {
        if (record->markId == 0) continue;
        CaretRecord* caret = carets.At(record->markId);
        if (caret == nullptr) {
            allRestored = false;
            continue;
        }
        caret->flags = 0;
        AttrChain* position = caret->Position();
        if (position == nullptr || position == start || position == end) continue;
        AttrChain* placed = nullptr;
        if (record->where & kMarkAtEnd) {
            placed = AttrChain::Clone(end);
        } else if (record->where & kMarkAtStart) {
            placed = AttrChain::Clone(start);
        } else if (record->where & kMarkAfterEnd) {
            placed = RebuildBehind(*record);
            if (placed == nullptr || (end != nullptr && FallsBeforeEnd(placed, end))) {
                delete placed;
                placed = AttrChain::Clone(end);
            }
        } else {
            placed = AttrChain::Clone(end);
        }
        if (placed != nullptr) PutCaretAt(*caret, placed);
    }
    return allRestored;
}
