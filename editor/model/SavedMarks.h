// Saved mark positions: before an edit replaces a range of a container, the
// carets of the paragraph that lie at or behind the range are recorded with
// their place relative to the range and their distance from the ends of the
// containers they pass through; after the edit each is put back at the
// range's start, at its end, or at the same distance from the end as before.
// The records name nodes only while the edit runs; they are never kept.
#pragma once

#include <cstdint>

class AttrChain;
class DocumentContext;
class Element;

// The place of a mark relative to a range (the scheme of
// Element::ClassifyPosition).
enum SavedMarkWhere : std::uint8_t {
    kMarkAtStart = 2,
    kMarkAfterStart = 4,
    kMarkBeforeEnd = 8,
    kMarkAtEnd = 16,
    kMarkAfterEnd = 32,
};

// One level of one saved mark.
class SavedMark {
public:
    // Records position level by level: node, index and the node's child
    // count now, a deeper record for each sub-position. A null position
    // records nothing (node null, index and count 0).
    SavedMark(const AttrChain* position, std::int32_t markId, std::uint8_t where, DocumentContext* context, SavedMark* next);
    // Destroys the deeper levels (not the next mark of the list).
    ~SavedMark();
    SavedMark(const SavedMark&) = delete;
    SavedMark& operator=(const SavedMark&) = delete;

    SavedMark* next = nullptr;  // the next mark of the list (top levels only); not owned here
    std::int32_t markId = 0;  // the caret's handle; 0 = none
    std::uint8_t where = 0;  // SavedMarkWhere bits
    Element* node = nullptr;
    std::uint16_t index = 0;
    std::uint16_t count = 0;
    SavedMark* sub = nullptr;  // owned
};

// The list of saved marks; it owns the chain.
class SavedMarkList {
public:
    SavedMarkList() = default;
    ~SavedMarkList() { Free(); }
    SavedMarkList(const SavedMarkList&) = delete;
    SavedMarkList& operator=(const SavedMarkList&) = delete;

    // The record of markId when the list has one; else a new record appended
    // at the end.
    SavedMark* Add(const AttrChain* position, std::int32_t markId, std::uint8_t where, DocumentContext* context);
    // Destroys every record with its deeper levels.
    void Free();
    bool IsEmpty() const { return first == nullptr; }
    // The record of markId, or null.
    SavedMark* Find(std::int32_t markId) const;

    SavedMark* first = nullptr;
};

// Records the carets of context that lie at or behind start (start and end
// are positions on the same tree; end may be null). Carets whose position is
// start or end itself are left alone. True when the list is not empty.
bool SaveMarksInRange(SavedMarkList& list, AttrChain* start, AttrChain* end, DocumentContext* context);

// Puts every recorded caret back (see SavedMarks.cpp). A missing start
// stands for (node, 0), a missing end for (node, ChildCount). False when a
// recorded caret is no longer in the context's table.
bool RestoreMarks(SavedMarkList& list, Element* node, AttrChain* start, AttrChain* end, DocumentContext* context);
