/*
 * Keeps one owned record per part in a singly linked list and merges later notes into it. Note
 * searches from the head and appends at the tail, and ResolveTargets fills in the targets still
 * null, so it belongs after the notes.
 */
#include "MarkSpecList.h"

#include <new>

#include "EditPosition.h"

MarkSpecList::~MarkSpecList() { Clear(); }

MarkSpec* MarkSpecList::Note(PartContext* part, std::uint16_t flags, bool create, PartContext* target, std::int32_t type,
                             std::int32_t extra)
{
    const bool redirects = target && (type == MarkSpec::kTypeJoined || type == MarkSpec::kTypeReplaced || type == MarkSpec::kTypeSplitOff);
    MarkSpec** link = &head;
    // The walk ends at part's own entry, so redirection reaches just the entries ahead of it. It
    // happens even when the call then returns null because create is false.
    for (; *link; link = &(*link)->next) {
        MarkSpec* spec = *link;
        if (spec->part == part) break;
        if (redirects && spec->target == part) spec->target = target;
    }
    MarkSpec* spec = *link;
    if (!spec) {
        if (!create) return nullptr;
        spec = new (std::nothrow) MarkSpec;
        if (!spec) return nullptr;
        spec->part = part;
        *link = spec;
    }
    if (flags) spec->flags = flags;
    if (target) spec->target = target;
    if (type) spec->type = type;
    if (extra) spec->extra = extra;
    return spec;
}

void MarkSpecList::ResolveTargets(const EditPosition* first, const EditPosition* second)
{
    for (MarkSpec* spec = head; spec; spec = spec->next) {
        if (spec->target) continue;
        const bool toSecond = spec->flags == MarkSpec::kSecondEnd || (spec->flags & 0x8000) != 0;
        const EditPosition* end = toSecond ? second : first;
        if (end) spec->target = end->Part();
    }
}

void MarkSpecList::Clear()
{
    while (head) {
        MarkSpec* next = head->next;
        delete head;
        head = next;
    }
}
