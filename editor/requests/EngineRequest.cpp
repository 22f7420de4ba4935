/*
 * Stores typed arguments in a fixed block of twelve slots and answers questions about the request
 * from its code and arguments. A setter checks its input, makes any heap copy, empties the slot
 * through ClearSlot and only then writes the new type and value. A getter first checks the slot's
 * type, so reading with the wrong type fails instead of reinterpreting the data. Copying a request
 * replays the slots through the same setters, which gives the copy its own strings and blocks. The
 * classifiers at the end compare numeric ranges of codes, so they depend on the order of the
 * values in RequestCodes.h.
 */
#include "EngineRequest.h"

#include <cstring>

#include "RequestCodes.h"
#include "TagRef.h"

// Each constructor allocates the block, and the declared copy operations suppress implicit moves,
// so std::move on a request copies it. The methods therefore use block_ without a null test.
EngineRequest::EngineRequest(std::int32_t code, DocumentCommandTarget* context) : block_(std::make_unique<Block>()), context_(context)
{
    block_->code = code;
}

EngineRequest::EngineRequest(DocumentCommandTarget* context) : EngineRequest(0, context) {}

EngineRequest::EngineRequest(const EngineRequest& other) : block_(std::make_unique<Block>()), context_(other.context_)
{
    CopySlotsFrom(*other.block_);
}

EngineRequest& EngineRequest::operator=(const EngineRequest& other)
{
    // Without this test ClearAll would free the very slots that are about to be copied.
    if (this == &other) return *this;
    ClearAll();
    CopySlotsFrom(*other.block_);
    return *this;
}

EngineRequest::~EngineRequest() { ClearAll(); }

// Expects the target's slots to be empty: the default branch overwrites a value without freeing
// what was there. The copy constructor meets this with a new block, the assignment with ClearAll.
void EngineRequest::CopySlotsFrom(const Block& source)
{
    block_->code = source.code;
    for (int i = 0; i < kSlotCount; ++i) {
        const SlotValue& from = source.values[i];
        switch (source.types[i]) {
        case kSlotString: SetString(i, static_cast<const char*>(from.data), from.first); break;
        case kSlotWideString: SetWideString(i, static_cast<const char16_t*>(from.data), from.first); break;
        case kSlotBlock40: SetBlock40(i, from.data); break;
        case kSlotBlock8: SetBlock8(i, static_cast<const std::int32_t*>(from.data)); break;
        default:
            // Inline values, pointers (an owned object is shared) and empty
            // slots.
            block_->types[i] = source.types[i];
            // Copying the value also copies its shared_ptr, so an owned object lives until the
            // last packet holding it lets go.
            block_->values[i] = from;
            break;
        }
    }
}

// ---- Slots -------------------------------------------------------------------

void EngineRequest::ClearSlot(int index)
{
    if (!ValidIndex(index)) return;
    SlotValue& slot = block_->values[index];
    // The type code selects the delete[] that matches the setter's new[]; a new slot type with
    // heap data needs a case here and in CopySlotsFrom.
    switch (block_->types[index]) {
    case kSlotString:
    case kSlotBlock40: delete[] static_cast<std::uint8_t*>(slot.data); break;
    case kSlotWideString: delete[] static_cast<char16_t*>(slot.data); break;
    case kSlotBlock8: delete[] static_cast<std::int32_t*>(slot.data); break;
    default: break;
    }
    // Resetting the value also drops this packet's share of an owned object, which is how an
    // owning pointer slot frees it.
    slot = SlotValue{};
    block_->types[index] = kSlotEmpty;
}

void EngineRequest::ClearAll()
{
    for (int i = 0; i < kSlotCount; ++i) ClearSlot(i);
}

bool EngineRequest::SetString(int index, const char* bytes, int length)
{
    if (!ValidIndex(index) || length < 0 || (bytes == nullptr && length > 0)) return false;
    // The extra byte holds a zero that the stored length does not count. The copy is made before
    // ClearSlot, so bytes may point into the text this slot already holds.
    auto* copy = new std::uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
    copy[length] = 0;
    ClearSlot(index);
    block_->types[index] = kSlotString;
    block_->values[index].first = length;
    block_->values[index].data = copy;
    return true;
}

bool EngineRequest::SetTextString(int index, const TextString& text) { return SetString(index, text.c_str(), text.GetLength()); }

bool EngineRequest::SetWideString(int index, const char16_t* chars, int length)
{
    if (!ValidIndex(index) || length < 0 || (chars == nullptr && length > 0)) return false;
    auto* copy = new char16_t[static_cast<size_t>(length) + 1];
    if (length > 0) std::memcpy(copy, chars, static_cast<size_t>(length) * sizeof(char16_t));
    copy[length] = 0;
    ClearSlot(index);
    block_->types[index] = kSlotWideString;
    block_->values[index].first = length;
    block_->values[index].data = copy;
    return true;
}

bool EngineRequest::SetPair(int index, const IdPair& pair)
{
    if (!ValidIndex(index)) return false;
    ClearSlot(index);
    block_->types[index] = kSlotPair;
    // The two halves are stored swapped and GetPair swaps them back: IdPair(3, 7) is kept as first
    // 7, second 3 and read as (3, 7).
    block_->values[index].first = pair.Second();
    block_->values[index].second = pair.First();
    return true;
}

bool EngineRequest::SetWord(int index, std::uint32_t value)
{
    if (!ValidIndex(index)) return false;
    ClearSlot(index);
    block_->types[index] = kSlotWord;
    // The bits survive the signed storage: 0xFFFFFFFF is held as -1 and GetWord returns
    // 0xFFFFFFFF.
    block_->values[index].first = static_cast<std::int32_t>(value);
    return true;
}

bool EngineRequest::SetPointer(int index, void* pointer)
{
    if (!ValidIndex(index)) return false;
    ClearSlot(index);
    block_->types[index] = kSlotPointer;
    block_->values[index].data = pointer;
    return true;
}

bool EngineRequest::SetOwned(int index, void* pointer, std::shared_ptr<void> owned)
{
    // SetPointer clears the slot, so the owner must be attached after it. For a bad index the
    // owned parameter ends with the call, and an object nobody else shares is freed even though
    // the call failed.
    if (!SetPointer(index, pointer)) return false;
    block_->values[index].owned = std::move(owned);
    return true;
}

bool EngineRequest::SetInteger(int index, std::int32_t value)
{
    if (!ValidIndex(index)) return false;
    ClearSlot(index);
    block_->types[index] = kSlotInteger;
    block_->values[index].first = value;
    return true;
}

bool EngineRequest::SetBlock40(int index, const void* record)
{
    if (!ValidIndex(index)) return false;
    // A null record still gives the slot its block type, so GetBlock40 succeeds with null, unlike
    // for an empty slot.
    std::uint8_t* copy = nullptr;
    if (record != nullptr) {
        copy = new std::uint8_t[kBlock40Size];
        std::memcpy(copy, record, kBlock40Size);
    }
    ClearSlot(index);
    block_->types[index] = kSlotBlock40;
    block_->values[index].data = copy;
    return true;
}

bool EngineRequest::SetBlock8(int index, const std::int32_t* record)
{
    if (!ValidIndex(index)) return false;
    std::int32_t* copy = nullptr;
    if (record != nullptr) copy = new std::int32_t[2]{record[0], record[1]};
    ClearSlot(index);
    block_->types[index] = kSlotBlock8;
    block_->values[index].data = copy;
    return true;
}

bool EngineRequest::GetInteger(int index, std::int32_t& out) const
{
    if (!Holds(index, kSlotInteger)) return false;
    out = block_->values[index].first;
    return true;
}

bool EngineRequest::GetWord(int index, std::uint32_t& out) const
{
    if (!Holds(index, kSlotWord)) return false;
    out = static_cast<std::uint32_t>(block_->values[index].first);
    return true;
}

bool EngineRequest::GetPointer(int index, void*& out) const
{
    if (!Holds(index, kSlotPointer)) return false;
    out = block_->values[index].data;
    return true;
}

bool EngineRequest::GetPair(int index, IdPair& out) const
{
    if (!Holds(index, kSlotPair)) return false;
    out = IdPair(block_->values[index].second, block_->values[index].first);
    return true;
}

bool EngineRequest::GetString(int index, char* buffer, int size) const
{
    if (!Holds(index, kSlotString) || size < 0 || (buffer == nullptr && size > 0)) return false;
    const SlotValue& slot = block_->values[index];
    const int count = slot.first < size ? slot.first : size;
    if (count > 0) std::memcpy(buffer, slot.data, static_cast<size_t>(count));
    // With a 5-byte text, size 5 copies the five bytes without a zero, while size 6 also writes
    // the zero at index 5. Size 0 writes nothing, so a null buffer is accepted then.
    if (slot.first < size) buffer[slot.first] = '\0';
    return true;
}

bool EngineRequest::GetWideString(int index, char16_t* buffer, int size) const
{
    if (!Holds(index, kSlotWideString) || size < 1 || buffer == nullptr) return false;
    const SlotValue& slot = block_->values[index];
    // One character is reserved for the zero: a length of 5 with size 4 copies three characters
    // and ends at index 3.
    const int count = slot.first < size - 1 ? slot.first : size - 1;
    if (count > 0) std::memcpy(buffer, slot.data, static_cast<size_t>(count) * sizeof(char16_t));
    buffer[count] = 0;
    return true;
}

bool EngineRequest::GetTextString(int index, TextString& out) const
{
    if (!Holds(index, kSlotString)) return false;
    const SlotValue& slot = block_->values[index];
    const char* bytes = static_cast<const char*>(slot.data);
    // The stored length bounds the search for a zero: the five bytes a, b, 0, c, d yield a text of
    // length 2.
    out.AssignBytes(static_cast<int>(strnlen(bytes, static_cast<size_t>(slot.first))), bytes);
    return true;
}

bool EngineRequest::GetBlock40(int index, void*& out) const
{
    if (!Holds(index, kSlotBlock40)) return false;
    out = block_->values[index].data;
    return true;
}

bool EngineRequest::GetBlock8(int index, std::int32_t& first, std::int32_t& second) const
{
    if (!Holds(index, kSlotBlock8)) return false;
    const auto* pair = static_cast<const std::int32_t*>(block_->values[index].data);
    first = pair ? pair[0] : 0;
    second = pair ? pair[1] : 0;
    return true;
}

std::int32_t EngineRequest::SlotType(int index) const { return ValidIndex(index) ? block_->types[index] : kSlotEmpty; }

std::int32_t EngineRequest::SlotSize(int index) const
{
    switch (SlotType(index)) {
    case kSlotString:
    // SlotType returns empty for a bad index, so values is indexed here only when the index is
    // valid.
    case kSlotWideString: return block_->values[index].first;
    case kSlotPair: return 8;
    case kSlotWord:
    case kSlotInteger:
    case kSlotBlock40:
    case kSlotBlock8: return 4;
    default: return 0;
    }
}

// ---- Classifiers ---------------------------------------------------------------

bool EngineRequest::TagInSlot2(TagRef& ref) const
{
    void* data = nullptr;
    if (!GetBlock40(2, data) || data == nullptr) return false;
    std::memcpy(&ref, data, sizeof ref);
    return true;
}

// Leans towards true: a code up to ReqSetMathMode counts as a change unless a case below says
// otherwise, and an apply-tag request without a readable tag counts too.
bool EngineRequest::ChangesDocument() const
{
    const std::int32_t code = Code();
    if (code >= req::ReqSendMathString && code <= req::ReqCompute142) return true;
    if (code > req::ReqSetMathMode) return false;
    switch (code) {
    case req::ReqDropRange: {
        // Dropping a range changes nothing in mode 0; without a mode it moves.
        std::int32_t mode = 0;
        return !GetInteger(0, mode) || mode != 0;
    }
    case req::ReqApplyTag: {
        TagRef ref;
        if (!TagInSlot2(ref)) return true;
        return ref.PropertyBits5737() != 0;
    }
    case req::ReqFindReplace: {
        void* pointer = nullptr;
        if (!GetPointer(2, pointer) || pointer == nullptr) return false;
        // The stored address is read directly as a FindRecord, so a derived record must have that
        // base at the address put in the slot. Modes 0 and 1 answer false; 2, 3 and 4 answer true.
        const std::int32_t mode = static_cast<const FindRecord*>(pointer)->mode;
        return mode != 0 && mode != 1;
    }
    default: return true;
    }
}

// Here an unlisted code outside the two ranges answers false, and so does an apply-tag request
// whose tag cannot be read, the reverse of ChangesDocument.
bool EngineRequest::CollectsAlerts() const
{
    const std::int32_t code = Code();
    if (code <= req::ReqPaste) return true;
    if (code >= req::ReqSendMathString && code <= req::ReqApproxInt) return true;
    switch (code) {
    case req::ReqInsertContent:
    case req::ReqFindReplace:
    case req::ReqPaint:
    case req::ReqResize:
    case req::ReqIdle:
    case req::ReqScroll:
    case req::ReqNodeAction61:
    case req::ReqNodeAction63:
    case req::ReqDocumentEdge:
    case req::ReqCompute134:
    case req::ReqPowerSeries:
    case req::ReqComputeAnswer: return true;
    case req::ReqApplyTag: {
        TagRef ref;
        return TagInSlot2(ref) && ref.IsKind3Tag();
    }
    case req::ReqMouse: {
        std::int32_t event = 0;
        // Either bit of the mask is enough: 0x100 or 0x200 gives true, 0x0FF gives false.
        return GetInteger(3, event) && (event & 0x300) != 0;
    }
    default: return false;
    }
}

// A newly added code is deferred unless it gets a case here.
bool EngineRequest::DefersWhileHeld() const
{
    switch (Code()) {
    case req::ReqPaint:
    case req::ReqRefresh:
    case req::ReqIdle:
    case req::ReqRepaint:
    case req::ReqGetPart:
    case req::ReqReserved124: return false;
    default: return true;
    }
}

// Both classifiers may read slots, so the arguments must be in place before this is asked. The
// list then excludes further codes that those two let through.
bool EngineRequest::RunsDuringBatch() const
{
    if (ChangesDocument() || CollectsAlerts()) return false;
    switch (Code()) {
    case req::ReqReplaceRange:
    case req::ReqPage:
    case req::ReqSelectAll:
    case req::ReqNodeAction121:
    case req::ReqGoToLocation:
    case req::ReqReserved124:
    case req::ReqEngineEvent:
    case req::ReqComputeAnswer:
    case req::ReqLeaveMath:
    case req::ReqPlotPoint: return false;
    default: return true;
    }
}

bool EngineRequest::IsComputeRequest() const
{
    // The computations themselves and what the view and the executor ask
    // and answer about them, up to the wait for a plot viewer.
    const std::int32_t code = Code();
    // Both ends are included, and a code numbered between them is taken in without further change.
    return code >= req::ReqSendMathString && code <= req::ReqWaitForViewer;
}
