// DocumentProperties: the editor's own copy of a document's information
// record (the 89 slots of a FilterInfo), with the class line and the link
// entries held in parsed form.
//
// A slot holds plain text (kind 0, reported as 1) or one kind of object:
//   2 a ByteBuffer            3 a DocumentClassSpec (slot 3)
//   5 a bare number (slot 8)  6 a raw byte block (slots 19-23)
//   7 a number in the length field (slots 29, 30, 34, 35, 41, 75, 81-83)
//   8 a list of DocumentLinks (slot 33)
// Kind 4 only appears as a request: it empties the slot.
//
// The properties are kept in the document's record store as records of at
// most 0x3FFFF bytes (WriteRecord, ReadRecord); all numbers 32-bit
// little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ByteBuffer.h"
#include "DocumentClassSpec.h"
#include "DocumentLink.h"
#include "TextString.h"

class FilterInfo;

class DocumentProperties {
public:
    static constexpr int kSlotCount = 89;
    static constexpr int kLastSlot = kSlotCount - 1;
    static constexpr std::uint32_t kRecordLimit = 0x3FFFF;
    static constexpr std::uint32_t kBufferSize = 0x40000;
    static constexpr std::uint32_t kFlagClassLine = 0x400;

    enum SlotKind : int {
        kKindNone = 0,
        kKindText = 1,
        kKindBuffer = 2,
        kKindClassSpec = 3,
        kKindEmpty = 4,
        kKindNumber = 5,
        kKindBlock = 6,
        kKindValue = 7,
        kKindLinks = 8,
    };

    DocumentProperties();
    ~DocumentProperties();
    DocumentProperties(const DocumentProperties&) = delete;
    DocumentProperties& operator=(const DocumentProperties&) = delete;

    // Both words and every slot zero (what fresh memory holds).
    void Clear();
    // Frees every slot and sets the defaults (slots 30 and 82 = -1, 81 = 1,
    // kind 7); the two words stay.
    void FreeSlots();

    // Empties the slot, then stores data of that kind (see the class
    // comment). Kind 1 copies length bytes of text. With copy, kinds 2, 3, 6
    // and 8 store copies of the ByteBuffer, class spec, block or link list;
    // without copy, kind 7 stores length as the value, kind 5 keeps data as
    // the number, and kinds 2, 3, 6 and 8 take ownership of data (a new'd
    // object of that type; a new[]'d block for kind 6). Marks changed.
    // False for an index outside 0-88.
    bool SetSlot(int index, const void* data, int length, int kind, bool copy);
    // Kind and object (the length for kinds 6 and 7; the value for 7); a
    // plain-text slot gives kind 1, its text and length. False when empty.
    bool GetSlot(int index, const void*& data, int& length, int& kind) const;
    bool GetSlotString(int index, TextString& out) const;
    // The text zero-terminated into buffer when it is shorter than size.
    bool CopySlotText(int index, char* buffer, int size) const;
    // Replaces the text block and length only.
    bool SetSlotData(int index, const char* data, int length);

    // A deep copy of other; marks changed.
    void Assign(const DocumentProperties& other);

    void LoadFromFilterInfo(const FilterInfo& info);
    void StoreToFilterInfo(FilterInfo& info) const;

    // Slot 3 becomes "\documentclass{article}" and flag 0x400 is set.
    void SetDefaultClass();
    void SetFlags(std::uint32_t flags);
    std::uint32_t Flags() const { return flags_; }
    std::uint32_t SecondWord() const { return secondWord_; }
    void SetSecondWord(std::uint32_t word)
    {
        secondWord_ = word;
        changed_ = 1;
    }
    std::uint32_t LinkRelations() const;

    DocumentClassSpec* ClassSpec() const;
    const DocumentLink* Links() const;

    bool IsChanged() const { return changed_ != 0; }
    void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }

    // Writes the next record into buffer from the cursors on (both start at
    // 0) and advances them; the caller repeats until slotCursor passes 88.
    // False when the buffer cannot take 0x40000 bytes or slotCursor is
    // already past 88.
    bool WriteRecord(ByteBuffer& buffer, int& slotCursor, std::uint32_t& offsetCursor, int mode) const;
    // Reads one record; record number 0 or below is the first and empties
    // every slot first. False for a slot index above 88 or a record cut
    // short; what was read until then stays.
    bool ReadRecord(const ByteBuffer& buffer, int recordNumber, int mode);

private:
    struct Slot {
        std::int32_t length = 0;  // text bytes, block bytes or kind-7 value
        std::unique_ptr<char[]> text;  // plain text
        std::int32_t kind = 0;
        std::uint32_t number = 0;  // kind 5
        std::unique_ptr<ByteBuffer> buffer;  // kind 2
        std::unique_ptr<DocumentClassSpec> spec;  // kind 3
        std::unique_ptr<char[]> block;  // kind 6
        std::unique_ptr<DocumentLink> links;  // kind 8
    };

    static bool ValidIndex(int index) { return index >= 0 && index < kSlotCount; }
    void EmptySlot(Slot& slot);
    void SetDefaults();
    // The bytes an entry of the slot carries in the record form.
    void SlotPayload(int index, ByteBuffer& out, int& kind) const;
    void AppendToSlot(Slot& slot, int kind, const char* bytes, std::uint32_t length);

    std::uint8_t changed_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t secondWord_ = 0;
    std::array<Slot, kSlotCount> slots_;
};
