// EngineRequest: the packet in which every edit, query and view action
// travels: a command code and up to twelve typed argument slots.
//
// The handle (what callers keep, mostly on the stack) is two words: the
// argument block, which it owns, and the command target of the document
// the request concerns, which it never owns. Handlers write results back
// into slots and may rewrite the code; the caller reads them afterwards.
//
// Ownership: strings and blocks stored in slots are heap copies owned by
// the packet and freed when the slot is cleared, overwritten or the packet
// destroyed. An object put in a pointer slot with SetPointer stays the
// caller's (a draw state, a context, a record on the stack); an object a
// request hands over (a copy of a node's content, a settings record) goes
// in with SetOwnedPointer and belongs to the packet: its handlers read it
// and never free it.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"

class DocumentCommandTarget;
struct TagRef;

// Two 32-bit ints: node class and variant in insert requests, object kind
// in object requests.
class IdPair {
public:
    IdPair() = default;
    IdPair(std::int32_t first, std::int32_t second) : first_(first), second_(second) {}
    std::int32_t First() const { return first_; }
    std::int32_t Second() const { return second_; }
    bool operator==(const IdPair& other) const = default;

private:
    std::int32_t first_ = 0;
    std::int32_t second_ = 0;
};

// The find record of a find/replace sequence as the packet's classifiers
// see it. The executor's own record (which keeps the rest of the sequence)
// derives from it; a find/replace request carries it in pointer slot 2.
struct FindRecord {
    // What the next step does.
    static constexpr std::int32_t kModeEnd = 0;  // ends the sequence
    static constexpr std::int32_t kModeFind = 1;
    static constexpr std::int32_t kModeReplace = 2;
    static constexpr std::int32_t kModeReplaceAll = 3;
    static constexpr std::int32_t kModeReplaceAllDone = 4;  // a replace all that reached its end
    std::int32_t mode = kModeEnd;
};

// Slot type codes.
enum RequestSlotType : std::int32_t {
    kSlotEmpty = 0,
    kSlotString = 1,
    kSlotPair = 2,
    kSlotWord = 3,
    kSlotPointer = 4,
    kSlotInteger = 5,
    kSlotWideString = 6,
    kSlotBlock40 = 7,
    kSlotBlock8 = 8,
};

class EngineRequest {
public:
    static constexpr int kSlotCount = 12;
    static constexpr int kBlock40Size = 40;

    EngineRequest(std::int32_t code, DocumentCommandTarget* context);
    // An empty request (code 0).
    explicit EngineRequest(DocumentCommandTarget* context);
    // A deep copy: same context and code; strings and blocks duplicated,
    // pointers copied as pointers.
    EngineRequest(const EngineRequest& other);
    // Copies the other's code and slots deeply; the context stays.
    EngineRequest& operator=(const EngineRequest& other);
    ~EngineRequest();

    DocumentCommandTarget* Context() const { return context_; }

    std::int32_t Code() const { return block_->code; }
    void SetCode(std::int32_t code) { block_->code = code; }

    // Setters: each clears the slot's old value first; false (and nothing
    // changed) for an index outside 0-11 or an impossible value (negative
    // length, or no data for a non-zero length).
    bool SetString(int index, const char* bytes, int length);
    bool SetTextString(int index, const TextString& text);
    bool SetWideString(int index, const char16_t* chars, int length);
    bool SetPair(int index, const IdPair& pair);
    bool SetWord(int index, std::uint32_t value);
    bool SetPointer(int index, void* pointer);
    // A pointer slot that owns its object: GetPointer reads it like any
    // other; it is freed when the slot is cleared or overwritten or the
    // packet destroyed. Copies of the packet share it (a queued copy keeps
    // it alive), so it goes with the last packet that holds it.
    template <class T> bool SetOwnedPointer(int index, std::unique_ptr<T> object)
    {
        T* pointer = object.get();
        return SetOwned(index, pointer, std::shared_ptr<void>(std::move(object)));
    }
    // The same for an object that goes by its own deleter.
    bool SetOwnedPointer(int index, void* pointer, void (*deleter)(void*))
    {
        return SetOwned(index, pointer, pointer ? std::shared_ptr<void>(pointer, deleter) : nullptr);
    }
    bool SetInteger(int index, std::int32_t value);
    // Heap copy of the 40 bytes at record, or a null value for null.
    bool SetBlock40(int index, const void* record);
    // Heap copy of the two ints at record, or a null value for null.
    bool SetBlock8(int index, const std::int32_t* record);

    // Getters: false and the output untouched unless the slot holds exactly
    // the type asked for.
    bool GetInteger(int index, std::int32_t& out) const;
    bool GetWord(int index, std::uint32_t& out) const;
    bool GetPointer(int index, void*& out) const;
    bool GetPair(int index, IdPair& out) const;
    // Copies min(length, size) bytes; a zero follows only when the text is
    // shorter than size.
    bool GetString(int index, char* buffer, int size) const;
    // size counts characters with the terminator: copies min(length,
    // size - 1) characters and always a zero. A buffer without room for the
    // zero (size below 1) is refused.
    bool GetWideString(int index, char16_t* buffer, int size) const;
    // The bytes, cut at the first zero byte.
    bool GetTextString(int index, TextString& out) const;
    // The packet's own 40-byte copy (valid while the slot is unchanged), or
    // null when a null record was stored.
    bool GetBlock40(int index, void*& out) const;
    // The two ints, or two zeros for a null block.
    bool GetBlock8(int index, std::int32_t& first, std::int32_t& second) const;

    // 0 for an empty slot or an index outside 0-11.
    std::int32_t SlotType(int index) const;
    // String: bytes; wide string: characters; pair 8; word, integer and
    // blocks 4; pointer and empty 0.
    std::int32_t SlotSize(int index) const;
    void ClearSlot(int index);
    void ClearAll();

    // Classifiers of the code (and, where the code needs it, an argument).
    bool ChangesDocument() const;
    bool CollectsAlerts() const;
    bool DefersWhileHeld() const;
    bool RunsDuringBatch() const;
    bool IsComputeRequest() const;

private:
    struct SlotValue {
        std::int32_t first = 0;
        std::int32_t second = 0;
        void* data = nullptr;  // heap copy (types 1, 6, 7, 8) or the pointer (type 4)
        std::shared_ptr<void> owned;  // what an owning pointer slot holds
    };
    struct Block {
        std::int32_t code = 0;
        std::int32_t types[kSlotCount] = {};
        SlotValue values[kSlotCount];
    };

    static bool ValidIndex(int index) { return index >= 0 && index < kSlotCount; }
    bool SetOwned(int index, void* pointer, std::shared_ptr<void> owned);
    bool Holds(int index, std::int32_t type) const { return ValidIndex(index) && block_->types[index] == type; }
    void CopySlotsFrom(const Block& source);
    // True when block slot 2 holds a tag reference; ref receives it.
    bool TagInSlot2(TagRef& ref) const;

    std::unique_ptr<Block> block_;
    DocumentCommandTarget* context_;
};
