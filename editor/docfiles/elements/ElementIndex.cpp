/*
 * Keeps a sorted list of referenced elements and moves it to and from stored records. Find is the
 * base of the editing calls: Add uses its position as the place to insert, while Remove and Update
 * ask it for an exact hit. NavigationState joins Find with RankAt to describe where a reference
 * stands among the entries of a level. WriteRecords and ReadRecords share one byte layout and
 * carry a cursor that the caller keeps from one record to the next, starting at 0. Edits set
 * changed_, which SetChanged can reset.
 */
#include "ElementIndex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ElementRefText.h"
#include "OptionSlots.h"

bool ElementIndex::Add(const Entry& entry)
{
    if (Count() >= kMaxEntries) return false;
    // Find gives the last entry not after the reference, so the new one belongs one place further;
    // -1 turns into index 0. A reference at an occupied place is not refused but inserted behind
    // the entry found.
    const int position = Find(entry.ref, false, 0);
    auto copy = std::make_unique<Entry>(entry);
    entries_.insert(entries_.begin() + (position + 1), std::move(copy));
    changed_ = 1;
    return true;
}

bool ElementIndex::Add(const ElementRef& ref, const TextString& text, std::int32_t level)
{
    Entry entry;
    entry.ref = ref;
    entry.text = text;
    entry.level = level;
    return Add(entry);
}

bool ElementIndex::Remove(const ElementRef& ref)
{
    const int position = Find(ref, true, 0);
    if (position < 0) return false;
    entries_.erase(entries_.begin() + position);
    changed_ = 1;
    return true;
}

bool ElementIndex::RemoveContainer(const TableCursorBase* container)
{
    bool removed = false;
    // Runs from the back because erase shifts the later entries down; a forward walk would step
    // over the entry after each one erased.
    for (int i = Count() - 1; i >= 0; --i) {
        if (entries_[static_cast<std::size_t>(i)]->ref.Container() == container) {
            entries_.erase(entries_.begin() + i);
            removed = true;
        }
    }
    if (removed) changed_ = 1;
    return removed;
}

// Only the text and level change. The stored reference stays, so the entry keeps its sorted place
// and needs no move.
bool ElementIndex::Update(const ElementRef& ref, const TextString& text, std::int32_t level)
{
    const int position = Find(ref, true, 0);
    if (position < 0) return false;
    Entry& entry = *entries_[static_cast<std::size_t>(position)];
    entry.text = text;
    entry.level = level;
    changed_ = 1;
    return true;
}

int ElementIndex::Find(const ElementRef& ref, bool exact, std::int32_t level) const
{
    int low = 0;
    int high = Count() - 1;
    int found = -1;
    bool same = false;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = entries_[static_cast<std::size_t>(middle)]->ref.Compare(ref);
        if (order == ElementRef::kSame) {
            found = middle;
            same = true;
            break;
        }
        // found keeps the best candidate so far while the search goes on to the right. Any other
        // answer, including the 0 Compare gives for a reference without a container, narrows the
        // search to the left.
        if (order == ElementRef::kBefore) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (exact) return same ? found : -1;
    // Level 0 switches this step off. With levels 1, 2, 3 and a hit at index 2, level 1 walks back
    // to index 0; if no entry qualifies, found ends at -1.
    if (level != 0)
        while (found >= 0 && entries_[static_cast<std::size_t>(found)]->level > level) --found;
    return found;
}

int ElementIndex::NthAtLevel(int n, std::int32_t level) const
{
    if (n < 0) return -1;
    // n is counted down only at entries that pass the level test, since && skips the decrement
    // otherwise. With levels 1, 2, 1, level 1 and n 1, index 0 lowers n to 0, index 1 is passed
    // over and index 2 is the answer.
    for (int i = 0; i < Count(); ++i)
        if (entries_[static_cast<std::size_t>(i)]->level <= level && n-- == 0) return i;
    return -1;
}

int ElementIndex::RankAt(int position, std::int32_t level) const
{
    int count = 0;
    for (int i = 0; i <= position && i < Count(); ++i)
        if (entries_[static_cast<std::size_t>(i)]->level <= level) ++count;
    // Turns the count into a rank from 0, the reverse of NthAtLevel: levels 1, 2, 1 with position
    // 2 and level 1 count two entries and give rank 1. No match gives -1.
    return count - 1;
}

void ElementIndex::NavigationState(OptionSlots& slots, const ElementRef& ref, std::int32_t level) const
{
    // A reference before the first entry gives position -1. The backward scan then does not run
    // and the forward scan starts at index 0, so a match there yields bits 2 and 4, value 6, with
    // rank -1.
    const int position = Find(ref, false, level);
    const int rank = position >= 0 ? RankAt(position, level) : -1;
    slots.SetValue(5, rank);
    // The neighbours are looked for from the entry found, not from its rank:
    // entries of deeper levels before it would otherwise shift the scans.
    std::int32_t bits = 0;
    for (int i = position - 1; i >= 0; --i) {
        if (entries_[static_cast<std::size_t>(i)]->level <= level) {
            bits |= 1;
            break;
        }
    }
    for (int i = position + 1; i < Count(); ++i) {
        if (entries_[static_cast<std::size_t>(i)]->level <= level) {
            bits |= 2;
            break;
        }
    }
    if (bits != 0 || rank >= 0) bits |= 4;
    slots.SetValue(6, bits);
}

TextString ElementIndex::TextAt(int position) const
{
    return Valid(position) ? entries_[static_cast<std::size_t>(position)]->text : TextString();
}

std::int32_t ElementIndex::LevelAt(int position) const { return Valid(position) ? entries_[static_cast<std::size_t>(position)]->level : 0; }

const ElementIndex::Entry* ElementIndex::EntryAt(int position) const
{
    return Valid(position) ? entries_[static_cast<std::size_t>(position)].get() : nullptr;
}

void ElementIndex::Clear()
{
    if (!entries_.empty()) changed_ = 1;
    entries_.clear();
}

void ElementIndex::Free()
{
    Clear();
    // Clear leaves the vector's capacity in place; this asks for that memory back as well.
    entries_.shrink_to_fit();
}

bool ElementIndex::WriteRecords(ElementRefCodec& codec, ByteBuffer& buffer, int& cursor, std::uint32_t header) const
{
    buffer.SetLength(0);
    // Reserves 0x40000 bytes, the same size as ElementRef::kReadSize, so a record kept under the
    // limit can be read back whole.
    if (cursor < 0 || !buffer.Reserve(kRecordLimit + 1)) return false;
    if (cursor == 0) {
        // Low byte first whatever the machine's byte order: 0x2000C is stored as 0C 00 02 00,
        // which ReadRecords puts together again.
        const std::uint8_t word[4] = {static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8),
                                      static_cast<std::uint8_t>(header >> 16), static_cast<std::uint8_t>(header >> 24)};
        buffer.Append(word, 4);
    }
    int written = 0;
    while (cursor < Count()) {
        const Entry& entry = *entries_[static_cast<std::size_t>(cursor)];
        // The 10 extra bytes are for the text's zero and for the level's digits with their zero.
        const std::uint32_t estimate = buffer.GetLength() + static_cast<std::uint32_t>(entry.text.GetLength()) +
                                       static_cast<std::uint32_t>(ElementRef::SerializedSize(entry.ref)) + 10;
        // cursor stays on the entry that did not fit, so the next call begins a new record with
        // it.
        if (estimate >= kRecordLimit) break;
        const std::uint32_t before = buffer.GetLength();
        if (codec.AppendElementRef(entry.ref, buffer) <= 0) {
            // An entry whose reference cannot be written is left out.
            buffer.SetLength(before);
            ++cursor;
            continue;
        }
        buffer.Append(entry.text.c_str(), static_cast<std::uint32_t>(entry.text.GetLength()));
        buffer.AppendByte(0);
        char level[16];
        std::snprintf(level, sizeof level, "%d", entry.level);
        buffer.AppendTextZ(level);
        ++cursor;
        ++written;
    }
    // Skipped entries do not count, so the answer can be false although cursor has moved or the
    // header word is already in the buffer.
    return written > 0;
}

bool ElementIndex::ReadRecords(ElementRefCodec& codec, const ByteBuffer& buffer, int& cursor, std::uint32_t header)
{
    std::uint32_t position = 0;
    const std::uint32_t length = buffer.GetLength();
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer.GetData());
    if (cursor == 0) {
        if (length < 4) return false;
        // The top byte is widened before the shift because data[3] would otherwise be shifted as a
        // signed int, which a value of 0x80 or more overflows.
        const std::uint32_t word = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        if (word != header) return false;
        position = 4;
    }
    while (position < length) {
        Entry entry;
        // A reference that cannot be resolved ends the reading with true; the entries added before
        // it stay.
        if (!codec.ReadElementRef(buffer, position, header, entry.ref)) break;
        const char* text = buffer.GetData() + position;
        // The search for the zero is bounded by the bytes left, so a text cut off at the record's
        // end is refused instead of being read past the buffer.
        const void* textEnd = std::memchr(text, '\0', length - position);
        if (textEnd == nullptr) return false;
        entry.text = TextString(text, static_cast<int>(static_cast<const char*>(textEnd) - text));
        position += static_cast<std::uint32_t>(entry.text.GetLength()) + 1;
        const char* levelText = buffer.GetData() + position;
        const void* levelEnd = position < length ? std::memchr(levelText, '\0', length - position) : nullptr;
        if (levelEnd == nullptr) return false;
        entry.level = static_cast<std::int32_t>(std::strtol(levelText, nullptr, 10));
        position += static_cast<std::uint32_t>(static_cast<const char*>(levelEnd) - levelText) + 1;
        // Add sorts each entry in by its reference, so the record's order is not relied on. It
        // also marks the index as changed and ends the reading when the index is full.
        if (!Add(entry)) return false;
        ++cursor;
    }
    return true;
}
