/*
 * Keeps a document's properties in numbered slots, where a slot's kind tells which member holds
 * its value, and moves them between FilterInfo, this object and a series of byte records. Plain
 * text is stored under kKindNone and told from an empty slot by its text pointer.
 * LoadFromFilterInfo and StoreToFilterInfo work slot by slot, with the class line and its packages
 * handled by DocumentClassSpec. WriteRecord is called repeatedly with the same two cursors, and
 * ReadRecord needs the records in that order, as long contents continue from one to the next.
 */
#include "DocumentProperties.h"

#include <algorithm>
#include <cstring>

#include "FilterInfo.h"

namespace {

constexpr int kSlotClassLine = 3;
constexpr int kSlotPackages = 4;
constexpr int kSlotBibliography = 8;
constexpr int kSlotFlags = 16;
constexpr int kSlotSecondWord = 24;
constexpr int kSlotCarried = 25;
constexpr int kSlotLinks = 33;
// The head of a record entry is three 4-byte words: slot index, kind and byte count.
constexpr std::uint32_t kEntryHead = 12;

// Slots that hold a bare number: it is FilterInfo's value for the slot and is kept in the length
// member.
bool IsValueSlot(int index)
{
    switch (index) {
    case 29:
    case 30:
    case 34:
    case 35:
    case 41:
    case 75:
    case 81:
    case 82:
    case 83: return true;
    default: return false;
    }
}

bool IsBlockSlot(int index) { return index >= 19 && index <= 23; }

// Stores the low byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00.
void PutWord(ByteBuffer& buffer, std::uint32_t word)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                   static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
    buffer.Append(bytes, 4);
}

std::uint32_t GetWord(const char* data)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    // The top byte is made unsigned before the shift, as 128 or more shifted by 24 does not fit a
    // signed int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// The copy has one byte more than length for a closing zero, which the stored length does not
// count.
std::unique_ptr<char[]> CopyBytes(const char* data, std::uint32_t length)
{
    auto bytes = std::make_unique<char[]>(length + 1);
    if (length > 0) std::memcpy(bytes.get(), data, length);
    bytes[length] = '\0';
    return bytes;
}

// The bytes of a FilterInfo text up to its count (never past a zero).
int InfoLength(const FilterInfo& info, int index)
{
    const char* text = info.Text(index);
    const int value = info.Value(index);
    if (text == nullptr || value <= 0) return 0;
    return static_cast<int>(strnlen(text, static_cast<std::size_t>(value)));
}

}  // namespace

DocumentProperties::DocumentProperties() { Clear(); }

DocumentProperties::~DocumentProperties() = default;

void DocumentProperties::Clear()
{
    flags_ = 0;
    secondWord_ = 0;
    for (Slot& slot : slots_) EmptySlot(slot);
}

void DocumentProperties::EmptySlot(Slot& slot)
{
    slot.length = 0;
    slot.text.reset();
    slot.kind = 0;
    slot.number = 0;
    slot.buffer.reset();
    slot.spec.reset();
    slot.block.reset();
    slot.links.reset();
}

// Expects freed slots, as it sets just kind and length. Slots 30 and 82 start at -1 and slot 81 at
// 1.
void DocumentProperties::SetDefaults()
{
    for (int index : {30, 82}) {
        slots_[index].kind = kKindValue;
        slots_[index].length = -1;
    }
    slots_[81].kind = kKindValue;
    slots_[81].length = 1;
}

void DocumentProperties::FreeSlots()
{
    for (Slot& slot : slots_) EmptySlot(slot);
    SetDefaults();
}

// What data points to depends on kind; for a number the pointer itself carries it. With copy false
// the slot takes ownership and later frees the object, so it must come from new, or from new[] for
// a block. Text is copied in either case.
bool DocumentProperties::SetSlot(int index, const void* data, int length, int kind, bool copy)
{
    if (!ValidIndex(index)) return false;
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    // The old content is freed before data is read, so data must not point into this slot. An
    // unknown kind therefore returns false with the slot already empty.
    EmptySlot(slot);
    changed_ = 1;
    const auto* bytes = static_cast<const char*>(data);
    switch (kind) {
    case kKindEmpty: return true;
    case kKindText:
        if (length > 0 && bytes != nullptr) {
            slot.text = CopyBytes(bytes, static_cast<std::uint32_t>(length));
            slot.length = length;
        }
        return true;
    case kKindNumber:
        slot.kind = kind;
        slot.number = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
        return true;
    case kKindValue:
        slot.kind = kind;
        slot.length = length;
        return true;
    case kKindBuffer:
        slot.kind = kind;
        if (copy) slot.buffer = data ? std::make_unique<ByteBuffer>(*static_cast<const ByteBuffer*>(data)) : nullptr;
        else slot.buffer.reset(static_cast<ByteBuffer*>(const_cast<void*>(data)));
        return true;
    case kKindClassSpec:
        slot.kind = kind;
        if (copy) slot.spec = data ? std::make_unique<DocumentClassSpec>(*static_cast<const DocumentClassSpec*>(data)) : nullptr;
        else slot.spec.reset(static_cast<DocumentClassSpec*>(const_cast<void*>(data)));
        return true;
    case kKindBlock:
        slot.kind = kind;
        slot.length = std::max(length, 0);
        if (copy) slot.block = bytes ? CopyBytes(bytes, static_cast<std::uint32_t>(slot.length)) : nullptr;
        else slot.block.reset(const_cast<char*>(bytes));
        return true;
    case kKindLinks:
        slot.kind = kind;
        if (copy) slot.links = DocumentLink::CopyList(static_cast<const DocumentLink*>(data));
        else slot.links.reset(static_cast<DocumentLink*>(const_cast<void*>(data)));
        return true;
    default: return false;
    }
}

// Gives out pointers the slot still owns, valid until the slot changes. The length is set for
// text, blocks and values and otherwise stays as the caller had it.
bool DocumentProperties::GetSlot(int index, const void*& data, int& length, int& kind) const
{
    if (!ValidIndex(index)) return false;
    const Slot& slot = slots_[static_cast<std::size_t>(index)];
    switch (slot.kind) {
    case kKindNone:
        if (!slot.text) return false;
        kind = kKindText;
        data = slot.text.get();
        length = slot.length;
        return true;
    case kKindBuffer: data = slot.buffer.get(); break;
    case kKindClassSpec: data = slot.spec.get(); break;
    case kKindNumber: data = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(slot.number)); break;
    case kKindBlock:
        data = slot.block.get();
        length = slot.length;
        break;
    case kKindValue:
        data = nullptr;
        length = slot.length;
        break;
    case kKindLinks: data = slot.links.get(); break;
    default: data = nullptr; break;
    }
    kind = slot.kind;
    return true;
}

bool DocumentProperties::GetSlotString(int index, TextString& out) const
{
    if (!ValidIndex(index) || !slots_[static_cast<std::size_t>(index)].text) return false;
    const Slot& slot = slots_[static_cast<std::size_t>(index)];
    out = TextString(slot.text.get(), slot.length);
    return true;
}

bool DocumentProperties::CopySlotText(int index, char* buffer, int size) const
{
    if (!ValidIndex(index) || buffer == nullptr) return false;
    const Slot& slot = slots_[static_cast<std::size_t>(index)];
    // The zero needs room too: 8 characters fit a size of 9 but not of 8, and a longer text is
    // refused, not cut.
    if (!slot.text || slot.length >= size) return false;
    std::memcpy(buffer, slot.text.get(), static_cast<std::size_t>(slot.length));
    buffer[slot.length] = '\0';
    return true;
}

bool DocumentProperties::SetSlotData(int index, const char* data, int length)
{
    if (!ValidIndex(index)) return false;
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    slot.text = data && length > 0 ? CopyBytes(data, static_cast<std::uint32_t>(length)) : nullptr;
    slot.length = data && length > 0 ? length : 0;
    return true;
}

void DocumentProperties::Assign(const DocumentProperties& other)
{
    // FreeSlots would empty the source if it were this object. Otherwise the copies below are
    // deep, so the two objects share no buffer, spec, block or list.
    if (&other == this) return;
    FreeSlots();
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot& from = other.slots_[static_cast<std::size_t>(i)];
        Slot& to = slots_[static_cast<std::size_t>(i)];
        EmptySlot(to);
        to.kind = from.kind;
        to.length = from.length;
        to.number = from.number;
        if (from.text) to.text = CopyBytes(from.text.get(), static_cast<std::uint32_t>(from.length));
        if (from.buffer) to.buffer = std::make_unique<ByteBuffer>(*from.buffer);
        if (from.spec) to.spec = std::make_unique<DocumentClassSpec>(*from.spec);
        if (from.block) to.block = CopyBytes(from.block.get(), static_cast<std::uint32_t>(std::max(from.length, 0)));
        if (from.links) to.links = DocumentLink::CopyList(from.links.get());
    }
    flags_ = other.flags_;
    secondWord_ = other.secondWord_;
    changed_ = 1;
}

void DocumentProperties::LoadFromFilterInfo(const FilterInfo& info)
{
    FreeSlots();
    flags_ = 0;
    secondWord_ = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        if (i == kSlotBibliography) {
            EmptySlot(slot);
            slot.kind = kKindNumber;
            slot.number = static_cast<std::uint32_t>(info.Value(i));
            continue;
        }
        // Slots 16 and 24 stay empty here; their words live in flags_ and secondWord_.
        if (i == kSlotFlags) {
            flags_ = static_cast<std::uint32_t>(info.Value(i));
            continue;
        }
        if (i == kSlotSecondWord) {
            secondWord_ = static_cast<std::uint32_t>(info.Value(i));
            continue;
        }
        if (IsValueSlot(i)) {
            EmptySlot(slot);
            slot.kind = kKindValue;
            slot.length = info.Value(i);
            continue;
        }
        const char* text = info.Text(i);
        // The slots that take a number are done by now, so a missing text just leaves the slot
        // empty.
        if (text == nullptr) continue;
        if (i == kSlotClassLine) {
            slot.kind = kKindClassSpec;
            slot.spec = std::make_unique<DocumentClassSpec>();
            // The spec takes slots 4 and 25 from info as well. The loop still keeps those two as
            // text, but StoreToFilterInfo passes them over while a spec is present.
            slot.spec->FromFilterInfo(info);
        } else if (IsBlockSlot(i)) {
            slot.kind = kKindBlock;
            slot.length = std::max(info.Value(i), 0);
            slot.block = CopyBytes(text, static_cast<std::uint32_t>(slot.length));
        } else if (i == kSlotLinks) {
            slot.kind = kKindLinks;
            // InfoLength stops at a zero, so the closing zero that StoreToFilterInfo counts does
            // not become part of the last link.
            slot.links = DocumentLink::ParseList(text, InfoLength(info, i));
        } else {
            const int length = std::max(info.Value(i), 0);
            if (length > 0) {
                slot.text = CopyBytes(text, static_cast<std::uint32_t>(length));
                slot.length = length;
            }
        }
    }
    // Has to follow the loop: SetDefaultClass sets a bit in flags_, which the value of slot 16
    // would overwrite.
    if (!slots_[kSlotClassLine].spec) SetDefaultClass();
    changed_ = 1;
}

void DocumentProperties::StoreToFilterInfo(FilterInfo& info) const
{
    const bool withSpec = slots_[kSlotClassLine].kind == kKindClassSpec && slots_[kSlotClassLine].spec;
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot& slot = slots_[static_cast<std::size_t>(i)];
        if (i == kSlotClassLine && withSpec) {
            slot.spec->WriteClassLine(info);
            continue;
        }
        // WriteClassLine is in charge of slots 4 and 25; writing the texts kept here would put the
        // loaded state back over the spec's.
        if (withSpec && (i == kSlotCarried || i == kSlotPackages)) continue;
        if (i == kSlotBibliography && slot.kind == kKindNumber) {
            info.SetText(i, nullptr, static_cast<int>(slot.number));
            continue;
        }
        if (IsBlockSlot(i) && slot.kind == kKindBlock && slot.block) {
            info.SetText(i, slot.block.get(), slot.length);
            continue;
        }
        if (i == kSlotLinks && slot.kind == kKindLinks) {
            // The entries still carry their own starting tag, so joining them gives back a text
            // that ParseList can cut the same way.
            if (slot.links) {
                TextString joined;
                for (const DocumentLink* link = slot.links.get(); link; link = link->Next()) joined += link->Text();
                // The count includes the terminating zero, as the writers expect.
                info.SetText(i, joined.c_str(), joined.GetLength() + 1);
            }
            continue;
        }
        if (slot.text && slot.length > 0) info.SetText(i, slot.text.get(), slot.length);
        else if (slot.kind == kKindValue) info.SetText(i, nullptr, slot.length);
    }
    // Written after the loop so that the members decide over anything a slot 16 or 24 may hold.
    info.SetText(kSlotFlags, nullptr, static_cast<int>(flags_));
    info.SetText(kSlotSecondWord, nullptr, static_cast<int>(secondWord_));
}

void DocumentProperties::SetDefaultClass()
{
    Slot& slot = slots_[kSlotClassLine];
    EmptySlot(slot);
    slot.kind = kKindClassSpec;
    slot.spec = std::make_unique<DocumentClassSpec>();
    slot.spec->Parse("\\documentclass{article}", DocumentClassSpec::kKindClass);
    flags_ |= kFlagClassLine;
    changed_ = 1;
}

void DocumentProperties::SetFlags(std::uint32_t flags)
{
    flags_ = flags;
    // The class line flag and the kind of the spec say the same thing, so a change of the flag
    // switches the written line between \documentclass and \documentstyle.
    if (DocumentClassSpec* spec = ClassSpec())
        spec->SetKind((flags & kFlagClassLine) != 0 ? DocumentClassSpec::kKindClass : DocumentClassSpec::kKindStyle);
    changed_ = 1;
}

std::uint32_t DocumentProperties::LinkRelations() const
{
    std::uint32_t bits = 0;
    for (const DocumentLink* link = Links(); link; link = link->Next()) bits |= link->Relations();
    return bits;
}

// The pointer is the slot's own and may be used to change the spec; it is null when slot 3 holds
// anything else.
DocumentClassSpec* DocumentProperties::ClassSpec() const
{
    const Slot& slot = slots_[kSlotClassLine];
    return slot.kind == kKindClassSpec ? slot.spec.get() : nullptr;
}

const DocumentLink* DocumentProperties::Links() const
{
    const Slot& slot = slots_[kSlotLinks];
    return slot.kind == kKindLinks ? slot.links.get() : nullptr;
}

// Turns a slot into the bytes of its record entry and names its kind. The index is not tested;
// WriteRecord keeps it in range. Links are joined without the closing zero that the FilterInfo
// form counts.
void DocumentProperties::SlotPayload(int index, ByteBuffer& out, int& kind) const
{
    const Slot& slot = slots_[static_cast<std::size_t>(index)];
    out.SetLength(0);
    switch (slot.kind) {
    case kKindNone:
        kind = slot.text ? kKindText : kKindNone;
        if (slot.text) out.Append(slot.text.get(), static_cast<std::uint32_t>(slot.length));
        return;
    case kKindBuffer:
        kind = kKindBuffer;
        if (slot.buffer) out.AppendBuffer(*slot.buffer);
        return;
    case kKindClassSpec:
        kind = kKindClassSpec;
        if (slot.spec) slot.spec->Write(out);
        return;
    case kKindNumber:
        kind = kKindNumber;
        PutWord(out, slot.number);
        return;
    case kKindValue:
        kind = kKindValue;
        // A value of -1 becomes FF FF FF FF, which ReadRecord casts back to -1.
        PutWord(out, static_cast<std::uint32_t>(slot.length));
        return;
    case kKindBlock:
        kind = kKindBlock;
        if (slot.block) out.Append(slot.block.get(), static_cast<std::uint32_t>(std::max(slot.length, 0)));
        return;
    case kKindLinks:
        kind = kKindLinks;
        for (const DocumentLink* link = slot.links.get(); link; link = link->Next())
            out.Append(link->Text().c_str(), static_cast<std::uint32_t>(link->Text().GetLength()));
        return;
    default: kind = kKindNone; return;
    }
}

// Fills one record. Start with both cursors at 0 and call again with what it left in them; once
// slotCursor is past kLastSlot a further call returns false. offsetCursor tells how much of the
// current slot is already written.
bool DocumentProperties::WriteRecord(ByteBuffer& buffer, int& slotCursor, std::uint32_t& offsetCursor, int /*mode*/) const
{
    if (slotCursor < 0 || slotCursor > kLastSlot) return false;
    buffer.SetLength(0);
    if (!buffer.Reserve(kBufferSize)) return false;
    // The first record starts with the flags and the second word, 8 bytes that ReadRecord expects
    // when its record number is 0.
    if (slotCursor == 0 && offsetCursor == 0) {
        PutWord(buffer, flags_);
        PutWord(buffer, secondWord_);
    }
    ByteBuffer payload;
    while (slotCursor <= kLastSlot) {
        const std::uint32_t written = buffer.GetLength();
        // Entries are held to the room left, so written stays within kRecordLimit and the unsigned
        // difference does not wrap.
        if (kRecordLimit - written < kEntryHead) break;
        const std::uint32_t room = kRecordLimit - kEntryHead - written;
        int kind = kKindNone;
        SlotPayload(slotCursor, payload, kind);
        const std::uint32_t size = payload.GetLength();
        const std::uint32_t offset = std::min(offsetCursor, size);
        const std::uint32_t rest = size - offset;
        // ReadRecord appends these three kinds piece by piece. The others are parsed from one
        // entry and have to stay whole.
        const bool splittable = kind == kKindText || kind == kKindBuffer || kind == kKindBlock;
        std::uint32_t count = rest;
        bool done = true;
        if (rest > room) {
            if (splittable) {
                if (room == 0) break;
                // With room for 40 of a 100-byte text, 40 bytes go out and offsetCursor becomes
                // 40; the next record repeats the slot with the other 60.
                count = room;
                done = false;
            } else if (size > kRecordLimit - kEntryHead) {
                count = 0;  // fits no record at all: an entry without data
            } else {
                break;  // starts the next record
            }
        }
        PutWord(buffer, static_cast<std::uint32_t>(slotCursor));
        PutWord(buffer, static_cast<std::uint32_t>(kind));
        PutWord(buffer, count);
        if (count > 0) buffer.Append(payload.GetData() + offset, count);
        if (done) {
            ++slotCursor;
            offsetCursor = 0;
        } else {
            offsetCursor = offset + count;
            break;
        }
    }
    return true;
}

void DocumentProperties::AppendToSlot(Slot& slot, int kind, const char* bytes, std::uint32_t length)
{
    if (kind == kKindText) {
        // Without a text the old length is taken as 0, because the member may hold a default value
        // such as the -1 of slot 30.
        const std::uint32_t old = slot.text ? static_cast<std::uint32_t>(slot.length) : 0;
        auto joined = std::make_unique<char[]>(old + length + 1);
        if (old > 0) std::memcpy(joined.get(), slot.text.get(), old);
        if (length > 0) std::memcpy(joined.get() + old, bytes, length);
        joined[old + length] = '\0';
        slot.text = std::move(joined);
        slot.length = static_cast<std::int32_t>(old + length);
        // Text goes back under kKindNone, where GetSlot and SlotPayload look for it.
        slot.kind = kKindNone;
    } else if (kind == kKindBuffer) {
        if (!slot.buffer) slot.buffer = std::make_unique<ByteBuffer>();
        slot.buffer->Append(bytes, length);
        slot.kind = kKindBuffer;
    } else {
        const std::uint32_t old = slot.block ? static_cast<std::uint32_t>(std::max(slot.length, 0)) : 0;
        auto joined = std::make_unique<char[]>(old + length + 1);
        if (old > 0) std::memcpy(joined.get(), slot.block.get(), old);
        if (length > 0) std::memcpy(joined.get() + old, bytes, length);
        joined[old + length] = '\0';
        slot.block = std::move(joined);
        slot.length = static_cast<std::int32_t>(old + length);
        slot.kind = kKindBlock;
    }
}

// Record 0 resets the object and brings the flags; later ones add to it. When an entry is refused,
// those read before it stay.
bool DocumentProperties::ReadRecord(const ByteBuffer& buffer, int recordNumber, int /*mode*/)
{
    const char* data = buffer.GetData();
    const std::uint32_t length = buffer.GetLength();
    std::uint32_t position = 0;
    if (recordNumber <= 0) {
        // Done before the length test, so a first record that is too short leaves the defaults.
        FreeSlots();
        if (length < 8 || data == nullptr) return false;
        flags_ = GetWord(data);
        secondWord_ = GetWord(data + 4);
        position = 8;
    }
    changed_ = 1;
    while (length - position > kEntryHead) {
        const std::uint32_t index = GetWord(data + position);
        const int kind = static_cast<int>(GetWord(data + position + 4));
        const std::uint32_t count = GetWord(data + position + 8);
        position += kEntryHead;
        // The index is compared unsigned, which also catches a negative one, and count is held
        // against the bytes left, as position + count could wrap.
        if (index > static_cast<std::uint32_t>(kLastSlot) || count > length - position) return false;
        const char* bytes = data + position;
        // Moved on before the switch, so an entry of unknown kind is passed over whole.
        position += count;
        Slot& slot = slots_[index];
        switch (kind) {
        case kKindNone: EmptySlot(slot); break;
        case kKindText:
        case kKindBuffer:
        case kKindBlock: AppendToSlot(slot, kind, bytes, count); break;
        case kKindClassSpec: {
            EmptySlot(slot);
            ByteBuffer record;
            record.Append(bytes, count);
            auto spec = std::make_unique<DocumentClassSpec>();
            std::uint32_t at = 0;
            // The spec goes into the slot after a full read; on failure the slot is left empty.
            if (!spec->Read(record, at)) return false;
            slot.kind = kKindClassSpec;
            slot.spec = std::move(spec);
            break;
        }
        case kKindNumber:
        case kKindValue:
            EmptySlot(slot);
            if (count < 4) return false;
            slot.kind = kind;
            if (kind == kKindNumber) slot.number = GetWord(bytes);
            else slot.length = static_cast<std::int32_t>(GetWord(bytes));
            break;
        case kKindLinks:
            EmptySlot(slot);
            slot.kind = kKindLinks;
            slot.links = DocumentLink::ParseList(bytes, static_cast<int>(count));
            break;
        default: slot.kind = kKindNone; break;
        }
    }
    return true;
}
