#include "ClipRecord.h"

#include "AttrChain.h"
#include "Element.h"
#include "TagRef.h"

ClipRecord::~ClipRecord() { Clear(true); }

void ClipRecord::Clear(bool free) {
    kind = 0;
    partial = 0;
    if (free) {
        if (list) {
            list->Destroy(1);
        }
        delete start;
        delete end;
        delete tag;
    }
    list = nullptr;
    start = nullptr;
    end = nullptr;
    tag = nullptr;
}

void ClipRecord::Set(std::int32_t newKind, Element* newList, AttrChain* newStart, AttrChain* newEnd) {
    kind = newKind;
    list = newList;
    start = newStart;
    end = newEnd;
    tag = nullptr;
}

void ClipRecord::CopyFrom(const ClipRecord& other) {
    if (&other == this) return;
    Clear(true);
    partial = other.partial;
    if (other.kind == kParagraphTag) {
        kind = other.kind;
        tag = other.tag;
    } else {
        Set(other.kind, other.list, other.start, other.end);
    }
}
