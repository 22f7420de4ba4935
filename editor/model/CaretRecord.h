// The records in which a paragraph's document context keeps its positions:
// carets (the insertion point and selection ends, with the screen geometry
// cached against a line mark) and line marks (the starts of the lines a
// view has broken the paragraph into). Both live in handle tables so that
// views hold handles, never pointers into the tree.
#pragma once

#include <cstdint>

#include "AttrChain.h"
#include "Element.h"
#include "HandleTable.h"

// The records that carry carets through an edit (SavedMarks.h).
class SavedMark;
class SavedMarkList;

class CaretRecord {
public:
    // Flag bits.
    static constexpr std::uint16_t kOffsetXValid = 0x0001;
    static constexpr std::uint16_t kOffsetYValid = 0x0002;
    static constexpr std::uint16_t kBoxValid = 0x0004;
    static constexpr std::uint16_t kFixedPoint = 0x8000;

    // Everything zero: no positions, flags 0.
    CaretRecord() = default;
    // Destroys both positions.
    virtual ~CaretRecord();
    CaretRecord(const CaretRecord&) = delete;
    CaretRecord& operator=(const CaretRecord&) = delete;

    // Copies the box when it is valid, the offset when it is a fixed point
    // with both coordinates valid; true only when both were copied.
    virtual bool GetBox(Extent& box, DrawPoint& offset) const;
    // Sets the flags; the old value.
    virtual std::uint16_t SetFlags(std::uint16_t flags);

    AttrChain* Position() const { return position_; }
    // The record takes the chain (its back pointer names the record); a
    // former position other than chain is destroyed.
    void SetPosition(AttrChain* chain);
    // Gives the position up to the caller.
    AttrChain* TakePosition();

    AttrChain* Reference() const { return reference_; }
    // The same for the line-mark position the offset is measured from.
    void SetReference(AttrChain* chain);

    std::uint16_t flags = 0;
    DrawPoint offset;
    Extent box;

private:
    AttrChain* position_ = nullptr;
    AttrChain* reference_ = nullptr;
};

struct LineMark {
    // Flag bits: the penalty before (after) the break that starts this line
    // forced the break.
    static constexpr std::uint16_t kForcedBefore = 0x0001;
    static constexpr std::uint16_t kForcedAfter = 0x0002;

    LineMark() = default;
    // Destroys the position.
    ~LineMark();
    LineMark(const LineMark&) = delete;
    LineMark& operator=(const LineMark&) = delete;

    AttrChain* position = nullptr;  // owned, may be null
    std::uint16_t flags = 0;
};

// The document context's carets, under 1-based handles.
class CaretTable : public HandleTable {
public:
    CaretTable() = default;
    // Deletes every caret still held.
    ~CaretTable() override;

    CaretRecord* At(int handle) const { return static_cast<CaretRecord*>(Get(handle)); }

    // A new record, all fields zero.
    void CreateItem() override;
    // A copy of the record with both positions cloned.
    void CloneItem(void* item) override;
    // Destroys both positions and frees the record.
    void DeleteItem(void* item) override;
};

// The document context's line marks, under 1-based handles.
class LineMarkTable : public HandleTable {
public:
    LineMarkTable() = default;
    ~LineMarkTable() override;

    LineMark* At(int handle) const { return static_cast<LineMark*>(Get(handle)); }

    // A new mark without position, flags 0.
    void CreateItem() override;
    // A copy with the position cloned (none stays none) and the same flags.
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;
};

// The damage record that a selection change fills for the view: two
// rectangle slots, each with a mode and two corners; each slot keeps only
// its first write. The view that owns it decides what the modes mean.
class DamageRects {
public:
    struct Slot {
        std::uint16_t mode = 0;
        DrawPoint topLeft;
        DrawPoint bottomRight;
        bool filled = false;
    };

    void SetFirst(std::uint16_t mode, DrawPoint topLeft, DrawPoint bottomRight) { Fill(first_, mode, topLeft, bottomRight); }
    // True when the slot was still free.
    bool SetSecond(std::uint16_t mode, DrawPoint topLeft, DrawPoint bottomRight) { return Fill(second_, mode, topLeft, bottomRight); }
    // The slot's contents; true when it was filled.
    bool GetFirst(Slot& out) const
    {
        out = first_;
        return first_.filled;
    }
    bool GetSecond(Slot& out) const
    {
        out = second_;
        return second_.filled;
    }

private:
    static bool Fill(Slot& slot, std::uint16_t mode, DrawPoint topLeft, DrawPoint bottomRight)
    {
        if (slot.filled) return false;
        slot = Slot{mode, topLeft, bottomRight, true};
        return true;
    }

    Slot first_;
    Slot second_;
};
