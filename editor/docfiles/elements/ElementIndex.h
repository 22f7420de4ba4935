// ElementIndex: the indexed elements of a document (heading-like entries
// with a text and an outline level), kept sorted in document order by
// ElementRef::Compare and searched by halving. Used for outlines and
// navigation and saved as records of the document's store.
//
// The index holds at most 16319 entries: its pointer array grows in steps
// of 64 four-byte places and stays below 0xFFFF bytes, one place beyond the
// count always free.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "ElementRef.h"
#include "TextString.h"

class ElementRefCodec;
class OptionSlots;
class TableCursorBase;

class ElementIndex {
public:
    static constexpr int kMaxEntries = 16319;
    static constexpr std::uint32_t kRecordLimit = 0x3FFFF;
    // The header word the document file writes before the first record.
    static constexpr std::uint32_t kHeaderWord = 0x2000C;

    struct Entry {
        ElementRef ref;
        TextString text;
        std::int32_t level = 0;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsChanged() const { return changed_ != 0; }
    void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }

    // Inserted in document order; false (nothing changed) when full.
    bool Add(const Entry& entry);
    bool Add(const ElementRef& ref, const TextString& text, std::int32_t level);
    bool Remove(const ElementRef& ref);
    // Every entry of the container; whether anything was removed.
    bool RemoveContainer(const TableCursorBase* container);
    bool Update(const ElementRef& ref, const TextString& text, std::int32_t level);
    // The last entry that does not come after ref (-1 when ref comes first
    // or the list is empty). exact: only an entry at ref's place, else -1.
    // Otherwise with a level: moved back past entries of a higher level.
    int Find(const ElementRef& ref, bool exact, std::int32_t level) const;
    // The n-th (from 0) entry whose level is at most level; -1 when none.
    int NthAtLevel(int n, std::int32_t level) const;
    // The number of entries of level at most level among 0..position, less one.
    int RankAt(int position, std::int32_t level) const;
    // Value 5 the rank of ref's entry; value 6 the bits 1 (an entry of level
    // at most level before), 2 (one after), 4 (either, or a rank found).
    void NavigationState(OptionSlots& slots, const ElementRef& ref, std::int32_t level) const;

    TextString TextAt(int position) const;
    std::int32_t LevelAt(int position) const;
    const Entry* EntryAt(int position) const;
    void Clear();
    void Free();

    // One record from the entry at cursor on (with the header word first
    // when cursor is 0); cursor moves past the entries written. True when
    // any entry was written.
    bool WriteRecords(ElementRefCodec& codec, ByteBuffer& buffer, int& cursor, std::uint32_t header) const;
    // Adds the entries of one record; false when the first record's header
    // word does not match or an entry is cut short.
    bool ReadRecords(ElementRefCodec& codec, const ByteBuffer& buffer, int& cursor, std::uint32_t header);

private:
    bool Valid(int position) const { return position >= 0 && position < Count(); }

    std::vector<std::unique_ptr<Entry>> entries_;
    std::uint8_t changed_ = 0;
};
