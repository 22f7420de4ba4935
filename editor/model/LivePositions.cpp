#include "LivePositions.h"

#include <algorithm>
#include <vector>

#include "AttrChain.h"
#include "CaretRecord.h"
#include "DocumentContext.h"
#include "Element.h"

namespace {

// One stored position as the rules see it. A line mark that must go loses
// its position. A caret is never left naming a node that may be gone, nor
// taken from its view: where a mark would be dropped, the caret is pulled
// up to the container's level instead (or to the level above it when the
// container itself goes).
struct Stored {
    CaretRecord* caret = nullptr;
    LineMark* mark = nullptr;
    int handle = 0;

    AttrChain* Top() const { return caret ? caret->Position() : mark->position; }

    void Drop() const
    {
        if (caret) {
            caret->SetPosition(nullptr);
            caret->flags = 0;
        } else {
            delete mark->position;
            mark->position = nullptr;
        }
    }
};

template <typename Visit> void ForEachStored(DocumentContext& context, Visit visit)
{
    CaretTable& carets = context.Carets();
    for (int h = carets.NextHandle(0); h != 0; h = carets.NextHandle(h))
        if (CaretRecord* caret = carets.At(h); caret && caret->Position()) visit(Stored{caret, nullptr, h});
    LineMarkTable& marks = context.Marks();
    for (int h = marks.NextHandle(0); h != 0; h = marks.NextHandle(h))
        if (LineMark* mark = marks.At(h); mark && mark->position) visit(Stored{nullptr, mark, h});
}

// Visits the stored positions that pass through the container, with the
// level of each that lies in it.
template <typename Visit> void ForEachThrough(DocumentContext& context, Element* container, Visit visit)
{
    ForEachStored(context, [&](const Stored& stored) {
        AttrChain* top = stored.Top();
        if (AttrChain* level = top->Find(container)) visit(stored, top, level);
    });
}

// Removes a position that lies in a changed stretch of container.
void RemoveAt(const Stored& stored, AttrChain* level, Element* container, int index)
{
    if (!stored.caret) {
        stored.Drop();
        return;
    }
    level->DropNext();
    level->SetIndex(std::clamp(index, 0, std::max(container->ChildCount(), 0)));
    stored.caret->flags = 0;
}

}  // namespace

void ShiftLivePositions(Element* container, int index, int delta, DocumentContext* context, bool atEdge, bool dropDeeper)
{
    if (delta == 0 || context == nullptr || container == nullptr || !container->IsParagraphKind()) return;
    const int rootCount = context->Root() ? context->Root()->ChildCount() : 0;
    ForEachThrough(*context, container, [&](const Stored& stored, AttrChain* top, AttrChain* level) {
        const int k = level->Index();
        const bool deeper = level->Next() != nullptr;
        if (k < index) return;
        if (k == index) {
            if (dropDeeper && deeper) {
                RemoveAt(stored, level, container, index);
                return;
            }
            const bool caretAtEnd = stored.caret && level == top && k >= rootCount;
            if (k == 0 || !atEdge || deeper || caretAtEnd) return;
        }
        if (delta < 0 && index >= k + delta) {
            RemoveAt(stored, level, container, index);
            return;
        }
        level->SetIndex(std::max(k + delta, 0));
    });
}

void ShiftLivePositionsInRange(Element* container, int from, int to, int delta, DocumentContext* context, bool drop)
{
    if (context == nullptr || container == nullptr) return;
    ForEachThrough(*context, container, [&](const Stored& stored, AttrChain* top, AttrChain* level) {
        const int k = level->Index();
        const bool deeper = level->Next() != nullptr;
        if (k < from) return;
        if (k <= to) {
            if (k == 0) return;
            // A caret keeps its boundary when it is still inside the
            // stretch as it is now.
            RemoveAt(stored, level, container, stored.caret ? std::min(k, to + delta) : k);
            return;
        }
        if (drop && (level != top || deeper)) {
            RemoveAt(stored, level, container, k + delta);
            return;
        }
        level->SetIndex(std::max(k + delta, 0));
    });
}

int DropLivePositionsAt(Element* container, int index, DocumentContext* context, bool all)
{
    if (context == nullptr || container == nullptr || context->Kind() != DocumentContext::kParagraphContextKind) return 0;
    int lastHandle = 0;
    if (all) {
        ForEachStored(*context, [&](const Stored& stored) {
            lastHandle = stored.handle;
            AttrChain* top = stored.Top();
            AttrChain* level = top->Find(container);
            if (level == nullptr) return;
            if (stored.caret && level != top) {
                // The caret stays on the level above the container.
                for (AttrChain* above = top; above != nullptr; above = above->Next()) {
                    if (above->Next() == level) {
                        above->DropNext();
                        break;
                    }
                }
                stored.caret->flags = 0;
                return;
            }
            stored.Drop();
        });
        return lastHandle;
    }
    if (index == 0) return 0;

    // The reference: the latest stored position at or before the boundary.
    AttrChain* reference = nullptr;
    ForEachThrough(*context, container, [&](const Stored&, AttrChain* top, AttrChain* level) {
        if (level->Index() > index) return;
        if (reference == nullptr || AttrChain::Compare(top, reference) == kPositionAfter) reference = top;
    });
    // Dropping waits until every position was compared with the reference,
    // which may itself be among the dropped.
    struct Doomed {
        Stored stored;
        AttrChain* level;
    };
    std::vector<Doomed> doomed;
    ForEachStored(*context, [&](const Stored& stored) {
        lastHandle = stored.handle;
        AttrChain* top = stored.Top();
        AttrChain* level = top->Find(container);
        if (level == nullptr || level->Next() != nullptr) return;
        const int k = level->Index();
        if (k != index && !(index >= 2 && k == index - 1)) return;
        if (reference != nullptr && AttrChain::Compare(top, reference) == kPositionAfter) return;
        doomed.push_back(Doomed{stored, level});
    });
    for (const Doomed& d : doomed) {
        if (d.stored.caret) {
            // A caret keeps its boundary, which is still a place in the container.
            d.level->SetIndex(std::min(d.level->Index(), std::max(container->ChildCount(), 0)));
            d.stored.caret->flags = 0;
        } else {
            d.stored.Drop();
        }
    }
    return lastHandle;
}
