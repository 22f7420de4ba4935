// The graphics table in the document's record database: the records of its
// objects (kind 6) and of its listeners (kind 13), written resumably into
// buffers of 256 KB and read back, and the preparation of the table before
// a save and at the start of a load.
#include <cstring>

#include "DocumentGraphics.h"
#include "GraphicsService.h"

namespace {

// Stores the table's objects as length-prefixed records and rebuilds objects, slots and pictures
// from them. Each writer fills one buffer a call and resumes where it stopped: the objects' place
// is the caller's cursor, the listeners' lies in listenerCursor_. A pass starts with cursor 0 and
// goes on while the answer is true. Numbers are little-endian and read byte by byte, so a record
// may start at any address.
std::uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::uint32_t Get32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }

constexpr std::uint32_t kEndMark = 0xFFFFFFFFu;
constexpr std::uint32_t kTempBlockBit = 0x8000;
constexpr std::uint32_t kPathBlock = 0x0001;
// The smallest record: length, two alias lengths and the end mark.
constexpr std::uint32_t kSmallestRecord = 12;

}  // namespace

// The cursor is the handle of the last object dealt with, so a call resumes at the one after it.
// False means that this call put nothing into the buffer; the cursor is not set back to 0 here.
bool DocumentGraphics::WriteStoreRecords(ByteBuffer& buffer, int& cursor, bool markSaved)
{
    if (cursor == 0 && markSaved) {
        // A new pass: what was last written is written again.
        for (int handle = NextHandle(0); handle != 0; handle = NextHandle(handle))
            if (GraphicObject* object = Object(handle)) object->ReleaseSlot(3, nullptr);
    }
    if (buffer.GetCapacity() < kStoreBuffer && !buffer.Reserve(kStoreBuffer)) return false;
    buffer.SetLength(0);
    for (int handle = NextHandle(cursor); handle != 0; handle = NextHandle(handle)) {
        GraphicObject* object = Object(handle);
        if (!object) continue;
        std::uint32_t size = 0;
        const std::uint32_t used = buffer.GetLength();
        const bool wrote = object->WriteRecord(*this, buffer, size, kStoreBuffer - used, markSaved);
        // With 262144 bytes, 262000 used and a record of 200 make 262200, above 262143: the loop
        // stops with the cursor on the object before, and the next call starts its buffer with
        // this one.
        if (!wrote && size != 0 && used + size > kStoreBuffer - 1 && used > 0) break;  // the next buffer starts with this object
        // Written, without a record, or too large even for an empty buffer
        // (which no buffer could take): the pass goes on after it.
        cursor = handle;
    }
    return buffer.GetLength() > 0;
}

// A record is 4 bytes of length, two aliases each behind a 16-bit length, the element reference,
// then blocks up to the end mark. All of it is parsed before CreateObjectHere, so a record cut
// short leaves no half-filled object.
bool DocumentGraphics::ReadOneRecord(const char* data, std::uint32_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::uint32_t at = 4;
    std::string aliases[2];
    for (std::string& alias : aliases) {
        if (at + 2 > length) return false;
        const std::uint32_t n = Get16(bytes + at);
        at += 2;
        if (at + n > length) return false;
        alias.assign(data + at, n);
        at += n;
    }
    if (!document_) return false;
    const char* text = data + at;
    int left = static_cast<int>(length - at);
    ElementRef element;
    if (!document_->ResolveElementRef(text, left, kStoreVersion, element) || !element.IsSet()) return false;
    at = static_cast<std::uint32_t>(text - data);
    FileSpec paths[2];  // the file, the temporary file
    std::uint32_t words[2] = {0, 0};
    while (at + 4 <= length && Get32(bytes + at) != kEndMark) {
        if (at + 8 > length) return false;
        const std::uint32_t kind = Get16(bytes + at);
        const std::uint32_t n = Get16(bytes + at + 2);
        const std::uint32_t word = Get32(bytes + at + 4);
        at += 8;
        if (at + n > length) return false;
        // For kind 0x8001 the temporary bit chooses index 1, and the remaining 0x0001 says that
        // the n bytes are a path. The bytes of another kind are stepped over.
        const int which = (kind & kTempBlockBit) != 0 ? 1 : 0;
        words[which] = word;
        if ((kind & ~kTempBlockBit) == kPathBlock) paths[which] = FileSpec(TextString(data + at, static_cast<int>(n)));
        at += n;
    }
    const TextString fileAlias(aliases[0].c_str());
    const TextString tempAlias(aliases[1].c_str());
    const int handle = CreateObjectHere(&element, &fileAlias, &tempAlias, false);
    GraphicObject* object = Object(handle);
    if (!object) return false;
    auto slot = std::make_unique<GraphicSlot>();
    std::uint16_t marks = 0;
    for (int which = 0; which < 2; ++which) {
        if (paths[which].IsEmpty()) continue;
        FileSpec written;
        LocateFile(paths[which], &written);
        if (!written.IsEmpty()) slot->SetRememberedName(which == 0 ? 1 : 2, &written);
        if ((words[which] & GraphicObject::kRememberedWord) != 0) marks |= which == 0 ? GraphicObject::kFileMark : GraphicObject::kTempMark;
        // The remembered mark is the record's, not a property of the image.
        words[which] &= ~GraphicObject::kRememberedWord;
    }
    object->SetFileMarks(static_cast<std::uint16_t>(object->FileMarks() | marks));
    if (service_) slot->picture = AcquireDocumentPicture(service_, paths[1], words[1], paths[0], words[0], 1);
    GraphicSlot* target = object->AdoptPicture(1, slot->picture);
    target->fileName = std::move(slot->fileName);
    target->tempName = std::move(slot->tempName);
    // Slot 3 stands for what was last written, so an object just read starts with it equal to slot
    // 1. Slot 1 must be filled first: a copy without a source slot fails.
    object->CopySlot(1, 3);
    object->CopySlot(1, 2);
    return true;
}

// Versions up to 0x10000 are refused before the flag is set or the buffer touched. For later ones
// the answer is true even when no record could be read.
bool DocumentGraphics::ReadStoreRecords(ByteBuffer& buffer, std::uint32_t version)
{
    if (version <= 0x10000) return false;
    flags_ |= kHasStoreRecords;
    const char* data = buffer.GetData();
    const std::uint32_t total = buffer.GetLength();
    std::uint32_t at = 0;
    while (data && at + kSmallestRecord <= total) {
        const std::uint32_t length = Get32(reinterpret_cast<const unsigned char*>(data + at));
        // A record that claims more than the buffer holds ends the buffer:
        // what follows cannot be found again.
        if (length < kSmallestRecord || length > total - at) break;
        // The result is not used: a record that fails to parse is passed over by its own length,
        // and the next one is still read.
        ReadOneRecord(data + at, length);
        at += length;
    }
    buffer.SetLength(0);
    return true;
}

bool DocumentGraphics::ListenersHaveData() const
{
    for (const Registration& r : listeners_)
        if (r.listener->HasStoreData()) return true;
    return false;
}

// The cursor only tells a running pass (1) from a new one (0). The place itself is the listener's
// index and that listener's own cursor, which is back at 0 when the listener has finished. After
// the last listener the state is dropped and the cursor returns to 0.
bool DocumentGraphics::WriteListenerRecords(ByteBuffer& buffer, int& cursor, std::uint32_t version, bool markSaved)
{
    if (cursor == 0 || !listenerCursor_) listenerCursor_ = std::make_unique<ListenerCursor>();
    cursor = 1;
    buffer.SetLength(0);
    // With kFilesUntouched set, listeners without data are asked too, and no listener's data is
    // cleared.
    const bool all = (flags_ & kFilesUntouched) != 0;
    while (listenerCursor_->registration < listeners_.size()) {
        GraphicsTableListener* listener = listeners_[listenerCursor_->registration].listener;
        if (!all && !listener->HasStoreData()) {
            ++listenerCursor_->registration;
            listenerCursor_->own = 0;
            continue;
        }
        const bool wrote = listener->WriteStoreRecords(buffer, listenerCursor_->own, version, markSaved);
        if (listenerCursor_->own == 0) {
            if (!all) listener->ClearStoreData();
            ++listenerCursor_->registration;
        }
        if (wrote) return true;
        // A listener that wrote nothing with its cursor still set would be
        // asked forever: it is done.
        if (listenerCursor_->own != 0) {
            listenerCursor_->own = 0;
            ++listenerCursor_->registration;
        }
    }
    listenerCursor_.reset();
    cursor = 0;
    return false;
}

bool DocumentGraphics::ReadListenerRecords(const ByteBuffer& buffer, std::uint32_t version)
{
    for (const Registration& r : listeners_)
        if (r.listener->ReadStoreRecord(buffer, version)) return true;
    return false;
}

// Returns the context it replaces, so that a caller can put it back. Under 0x20001 creating
// objects leaves the modified mark alone, so reading records does not make the table look changed.
std::uint32_t DocumentGraphics::BeginLoad(const TextString& documentPath, const TextString& secondFolder, bool relocate)
{
    const std::uint32_t previous = context_;
    context_ = 0x20001;
    if (relocate) {
        if (!secondFolder.IsEmpty()) SetDocumentLocation(secondFolder, documentPath, true, false);
        else SetDocumentLocation(documentPath, TextString(), true, false);
    }
    return previous;
}

int DocumentGraphics::PrepareSave(std::uint32_t saveFlags)
{
    if ((flags_ & kCompareFiles) != 0 && MoveAnchorToFirst() && (flags_ & kFilesUntouched) == 0) {
        for (GraphicObject* object = anchor_; object;) {
            // Taken first, since RemoveObject below may end this object.
            GraphicObject* next = object->Next();
            if (object->HasPicture(1) && (object->RefreshMarks() & 0x1) == 0) {
                RefreshSlotFiles(*object, 1);
                if (object->HasPicture(1)) object->SetRefreshMarks(static_cast<std::uint16_t>(object->RefreshMarks() | 0x1));
            }
            // A save flag keeps the slot of its bit number: with 0x4, slot 2 stays and slot 3 is
            // released.
            if ((saveFlags & 0x4) == 0) object->ReleaseSlot(2, nullptr);
            if ((saveFlags & 0x8) == 0) object->ReleaseSlot(3, nullptr);
            if (object->AllSlotsEmpty()) RemoveObject(object->Handle());
            object = next;
        }
    }
    int answer = 0;
    // Read after the loop, so listeners get the state that the releases and removals have left.
    const GraphicsTableState state = State();
    for (const Registration& r : listeners_) answer = r.listener->OnPrepareSave(state, saveFlags);
    return answer;
}
