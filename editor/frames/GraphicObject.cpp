// Graphic objects and their slots: pictures held per use context, the
// document-order list and the store record of one object.
#include "GraphicObject.h"

#include <cstring>

#include "DocumentGraphics.h"
#include "GraphicFileRecords.h"
#include "GraphicsService.h"
#include "LittleEndian.h"

namespace {

// Each slot owns its names, so copying a slot copies the FileSpec itself. A null name stays null,
// meaning nothing is remembered.
std::unique_ptr<FileSpec> CopyOf(const std::unique_ptr<FileSpec>& name) { return name ? std::make_unique<FileSpec>(*name) : nullptr; }

// Writes the bare bytes, without a length or terminator; WriteRecord puts the length fields in
// itself.
void PutText(ByteBuffer& buffer, const std::string& text)
{
    if (!text.empty()) buffer.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

}  // namespace

std::int32_t AcquireDocumentPicture(GraphicsService* service, const FileSpec& tempPath, std::uint32_t tempWord, const FileSpec& filePath,
                                    std::uint32_t fileWord, int context)
{
    // Without a service there is no entry to hold, and 0 is the handle that the slots treat as "no
    // picture".
    if (!service) return 0;
    return service->AcquireGraphic(tempPath, tempWord | kFileKeep4, filePath, fileWord | kFileKeep4, context);
}

// ---- GraphicSlot ---------------------------------------------------------------------------

GraphicSlot::GraphicSlot(GraphicsService* service, const GraphicSlot& source, int context)
    : fileName(CopyOf(source.fileName)), tempName(CopyOf(source.tempName)), marks(source.marks)
{
    // The use is added for the new slot's own context, so it can later be released under that
    // context. Without a service the names are still copied but picture stays 0.
    if (service && source.picture != 0) picture = service->AddUse(source.picture, context);
}

bool GraphicSlot::Assign(GraphicsService* service, const GraphicSlot& source, int context)
{
    // With equal handles the slot already holds its own use, so none is released or added and the
    // use count stays balanced. Otherwise the old use must go before the handle is overwritten.
    if (picture != source.picture) {
        ReleasePicture(service, context);
        if (service && source.picture != 0) picture = service->AddUse(source.picture, context);
    }
    fileName = CopyOf(source.fileName);
    tempName = CopyOf(source.tempName);
    return picture != 0;
}

// The context must be the one the use was taken for. Zeroing the handle makes a second call do
// nothing, so a use is not given back twice.
void GraphicSlot::ReleasePicture(GraphicsService* service, int context)
{
    if (service && picture != 0) service->ReleaseGraphic(picture, context);
    picture = 0;
}

void GraphicSlot::Clear(GraphicsService* service, int context)
{
    ReleasePicture(service, context);
    DeleteNames();
}

void GraphicSlot::DeleteNames()
{
    fileName.reset();
    tempName.reset();
}

void GraphicSlot::SetRememberedName(int which, const FileSpec* name)
{
    std::unique_ptr<FileSpec>& target = which == 1 ? fileName : tempName;
    if (name) target = std::make_unique<FileSpec>(*name);
    else target.reset();
}

// Marks accumulate over calls: bits are only added while the slot has a picture, and all are reset
// once it has none. In images, bit 0x1 stands for the file and 0x2 for the temporary file.
std::uint16_t GraphicSlot::CheckAccess(GraphicsService* service, bool drawing, int context)
{
    if (!service || picture == 0) {
        marks = 0;
        return marks;
    }
    if (marks == 15) return marks;
    std::uint32_t fileWord = 0;
    std::uint32_t tempWord = 0;
    const int images = service->GetFileFlagsPair(picture, &fileWord, &tempWord);
    // The mask is 0x1A: a word of 0x4 passes and is examined, a word of 0x6 is not because 0x2 is
    // set. The examined marks matter later, as DropSaveCopies leaves the flags of examined images
    // alone.
    if (drawing) {
        // An image the drawing may place elsewhere: examined, and shared
        // unless this context alone uses it.
        if ((images & 0x1) != 0 && (fileWord & (0x2 | 0x8 | 0x10)) == 0) {
            marks |= kFileExamined;
            if (!service->IsFileUnshared(picture, 1, context)) marks |= kFileShared;
        }
        if ((images & 0x2) != 0 && (tempWord & (0x2 | 0x8 | 0x10)) == 0) {
            marks |= kTempExamined;
            if (!service->IsFileUnshared(picture, 2, context)) marks |= kTempShared;
        }
    }
    // The zero-word marks are set whether or not the call is for drawing. Once one is set, the
    // service is not asked again for that image.
    if ((images & 0x1) != 0 && (marks & kFileWordZero) == 0 && service->FileFlagsOf(picture, 1) == 0) marks |= kFileWordZero;
    if ((images & 0x2) != 0 && (marks & kTempWordZero) == 0 && service->FileFlagsOf(picture, 2) == 0) marks |= kTempWordZero;
    return marks;
}

// ---- GraphicObject -------------------------------------------------------------------------

GraphicObject::GraphicObject(GraphicsService* service, const ElementRef* element) : service_(service)
{
    if (element) element_ = std::make_unique<ElementRef>(*element);
}

// Besides the one slot and the element, only the service pointer and the file marks come from the
// source. The handle starts at 0 and the clone is in no list.
GraphicObject::GraphicObject(const GraphicObject& source, std::uint32_t contextWord, const ElementRef* element)
    : service_(source.service_), fileMarks_(source.fileMarks_)
{
    const int target = static_cast<int>(contextWord & 0xFFFF);
    int from = static_cast<int>(contextWord >> 16);
    // For example, 0x00010003 copies context 1 into context 3, while 0xFFFF0002 gives a source of
    // 0xFFFF, which is replaced by the target, 2.
    if (contextWord >= 0xFFFF0000u) from = target;
    // Both halves come from an unsigned word and cannot be negative, so the upper bound is enough.
    // A context out of range or an empty source slot leaves the clone without slots.
    if (target < kContexts && from < kContexts && source.slots_[from])
        slots_[target] = std::make_unique<GraphicSlot>(service_, *source.slots_[from], target);
    if (element) element_ = std::make_unique<ElementRef>(*element);
    else if (source.element_) element_ = std::make_unique<ElementRef>(*source.element_);
}

GraphicObject::~GraphicObject()
{
    // The neighbours must be joined first, or they would keep pointers to a destroyed object.
    Unlink();
    element_.reset();
    // GraphicSlot has no destructor that releases its use, so each slot is cleared here with its
    // index as the context. The service therefore has to outlive the object.
    for (int context = 0; context < kContexts; ++context)
        if (slots_[context]) slots_[context]->Clear(service_, context);
}

GraphicSlot* GraphicObject::Slot(int context) const { return context >= 0 && context < kContexts ? slots_[context].get() : nullptr; }

// Only pictures count: a slot that holds nothing but remembered names is still empty.
bool GraphicObject::AllSlotsEmpty() const
{
    for (const auto& slot : slots_)
        if (slot && slot->picture != 0) return false;
    return true;
}

// The object is not moved in the list, although Precedes compares elements. For a linked object
// the caller has to unlink and insert it again to keep the list sorted.
void GraphicObject::SetElement(const ElementRef* element)
{
    if (element) element_ = std::make_unique<ElementRef>(*element);
    else element_.reset();
}

GraphicSlot* GraphicObject::SetSlotFiles(int context, const FileSpec& fileName, std::uint32_t fileWord, const FileSpec& tempName,
                                         std::uint32_t tempWord, bool drawing)
{
    if (context < 0 || context >= kContexts) return nullptr;
    GraphicSlot* slot = slots_[context].get();
    if (slot && slot->picture != 0 && service_) {
        FileSpec currentFile;
        FileSpec currentTemp;
        std::uint32_t currentFileWord = 0;
        std::uint32_t currentTempWord = 0;
        bool localCopy = false;
        service_->GetFilePaths(slot->picture, currentFile, currentFileWord, currentTemp, currentTempWord, localCopy);
        // Two empty names match, an empty and a filled one do not, and Compare is called only when
        // both are filled.
        const auto same = [](const FileSpec& a, const FileSpec& b) {
            return a.IsEmpty() ? b.IsEmpty() : !b.IsEmpty() && a.Compare(b) == 0;
        };
        if (same(currentFile, fileName) && same(currentTemp, tempName)) {
            // The service's source is the file here and its target the temporary file. This path
            // keeps the use, the remembered names and the marks, and does not look at drawing.
            if (currentFileWord != fileWord) service_->SetSourceFileFlags(slot->picture, fileWord);
            if (currentTempWord != tempWord) service_->SetTargetFileFlags(slot->picture, tempWord);
            return slot;
        }
    }
    ReleaseSlot(context, nullptr);
    auto fresh = std::make_unique<GraphicSlot>();
    // The order of arguments changes here: this method takes the file first,
    // AcquireDocumentPicture the temporary file first. Both are pairs of the same types, so the
    // compiler would not notice a swap.
    if (service_) fresh->picture = AcquireDocumentPicture(service_, tempName, tempWord, fileName, fileWord, context);
    // This has to follow the acquisition, since CheckAccess finds nothing to examine while picture
    // is 0. The slot is stored and returned even when no picture could be acquired.
    fresh->CheckAccess(service_, drawing, context);
    slots_[context] = std::move(fresh);
    return slots_[context].get();
}

// No use is added, so the caller's must have been taken for this same context, under which the
// slot will release it. On null the caller still holds its use.
GraphicSlot* GraphicObject::AdoptPicture(int context, std::int32_t picture)
{
    if (context < 0 || context >= kContexts) return nullptr;
    if (!slots_[context]) slots_[context] = std::make_unique<GraphicSlot>();
    else slots_[context]->ReleasePicture(service_, context);
    slots_[context]->picture = picture;
    return slots_[context].get();
}

void GraphicObject::ReleaseSlot(int context, bool* othersEmpty)
{
    // Clear must come before the reset, because destroying the slot alone would leave its use with
    // the service. A context out of range releases nothing, but othersEmpty is still answered.
    if (context >= 0 && context < kContexts && slots_[context]) {
        slots_[context]->Clear(service_, context);
        slots_[context].reset();
    }
    if (othersEmpty) *othersEmpty = AllSlotsEmpty();
}

void GraphicObject::DropSaveCopies(std::uint32_t keepMask, bool* othersEmpty)
{
    for (int context : {2, 3}) {
        // A keepMask of 0x4, for example, keeps context 2 and drops context 3.
        if ((keepMask & (1u << context)) != 0 || !slots_[context]) continue;
        GraphicSlot& slot = *slots_[context];
        if (service_ && slot.picture != 0) {
            // Images never examined for placing lose the mark that they
            // were written with the document.
            std::uint32_t fileWord = 0;
            std::uint32_t tempWord = 0;
            const int images = service_->GetFileFlagsPair(slot.picture, &fileWord, &tempWord);
            // True for a word with 0x1 set unless 0x2 and 0x8 are both set: 0x5 and 0x7 qualify,
            // 0xF does not. The calls below then take away the keep bit 0x4.
            const auto unmark = [](std::uint32_t word) { return (word & 0x1) != 0 && (word & 0xA) != 0xA; };
            if ((images & 0x1) != 0 && (slot.marks & GraphicSlot::kFileExamined) == 0 && unmark(fileWord))
                service_->SetFileFlags(slot.picture, 0, 0x4, 1);
            if ((images & 0x2) != 0 && (slot.marks & GraphicSlot::kTempExamined) == 0 && unmark(tempWord))
                service_->SetFileFlags(slot.picture, 0, 0x4, 2);
        }
        // The flags had to be changed before this, as Clear releases the use and zeroes the handle
        // they are reached by.
        slot.Clear(service_, context);
        slots_[context].reset();
    }
    if (othersEmpty) *othersEmpty = AllSlotsEmpty();
}

bool GraphicObject::CopySlot(int from, int to)
{
    if (from < 0 || to < 0 || from >= kContexts || to >= kContexts) return false;
    // Copying a context onto itself succeeds even when it has no slot.
    if (from == to) return true;
    if (!slots_[from]) return false;
    if (slots_[to]) slots_[to]->Assign(service_, *slots_[from], to);
    else slots_[to] = std::make_unique<GraphicSlot>(service_, *slots_[from], to);
    // The target's refresh bit follows the source's. Copying 1 to 3 sets 0x8 when 0x2 is set and
    // clears it otherwise.
    const std::uint16_t toBit = static_cast<std::uint16_t>(1u << to);
    if ((refreshMarks_ & (1u << from)) != 0) refreshMarks_ |= toBit;
    else refreshMarks_ &= static_cast<std::uint16_t>(~toBit);
    return true;
}

bool GraphicObject::GetAliases(TextString& fileAlias, std::uint32_t& fileWord, TextString& tempAlias, std::uint32_t& tempWord,
                               int context) const
{
    fileAlias = TextString();
    tempAlias = TextString();
    fileWord = 0;
    tempWord = 0;
    // The aliases belong to the object, not to a slot. The context only decides which of them are
    // returned, by the images its picture has.
    const GraphicSlot* slot = Slot(context);
    if (!slot || slot->picture == 0 || !service_) return false;
    std::uint32_t fw = 0;
    std::uint32_t tw = 0;
    const int images = service_->GetFileFlagsPair(slot->picture, &fw, &tw);
    if ((images & 0x1) != 0) {
        fileAlias = fileAlias_;
        fileWord = fw | ((fileMarks_ & kFileMark) != 0 ? kRememberedWord : 0);
    }
    if ((images & 0x2) != 0) {
        tempAlias = tempAlias_;
        tempWord = tw | ((fileMarks_ & kTempMark) != 0 ? kRememberedWord : 0);
    }
    // The words may be filled in even when the result is false, since only the aliases count.
    return !fileAlias.IsEmpty() || !tempAlias.IsEmpty();
}

bool GraphicObject::GetFileNames(DocumentGraphics& table, FileSpec& fileName, std::uint32_t& fileWord, FileSpec& tempName,
                                 std::uint32_t& tempWord, int context, bool allowCopying)
{
    fileName = FileSpec();
    tempName = FileSpec();
    fileWord = 0;
    tempWord = 0;
    GraphicSlot* slot = Slot(context);
    if (!slot || slot->picture == 0 || !service_) return false;
    bool localCopy = false;
    service_->GetFilePaths(slot->picture, fileName, fileWord, tempName, tempWord, localCopy);
    if ((fileMarks_ & kFileMark) != 0) fileWord |= kRememberedWord;
    if ((fileMarks_ & kTempMark) != 0) tempWord |= kRememberedWord;
    // 3 is both file marks together: with the table's flag set, both files count as present
    // whatever the object's own marks say.
    const std::uint16_t present = (table.TableFlags() & DocumentGraphics::kBothFilesPresent) != 0 ? 3 : fileMarks_;
    const FileSpec& documentFolder = table.Folder(0);
    // The value of which serves twice, as the choice of the name and as its bit in present.
    for (int which : {1, 2}) {
        FileSpec& name = which == 1 ? fileName : tempName;
        std::unique_ptr<FileSpec>& remembered = which == 1 ? slot->fileName : slot->tempName;
        if (name.IsEmpty() || (present & which) == 0) {
            remembered.reset();
            continue;
        }
        if (!remembered) {
            // Remembered relative to the document's folder where it can be.
            FileSpec relative(name);
            // Without a document folder, or when the base cannot be set, the name is remembered as
            // the service gave it.
            if (!documentFolder.IsEmpty() && relative.SetBasePath(documentFolder)) relative.MakeRelativeToBase();
            remembered = std::make_unique<FileSpec>(FileSpec(relative.GetText()));
        }
        if (allowCopying) {
            // The caller gets the remembered form only if the table finds that it still names the
            // same file. Otherwise it is forgotten and the service's path is returned.
            if (table.IsSameFile(name, *remembered)) name = *remembered;
            else remembered.reset();
        }
    }
    return !fileName.IsEmpty() || !tempName.IsEmpty();
}

bool GraphicObject::GetFileNamesAnyContext(DocumentGraphics& table, FileSpec& fileName, std::uint32_t& fileWord, FileSpec& tempName,
                                           std::uint32_t& tempWord, bool allowCopying)
{
    // The lowest context with a picture decides, even if its names turn out empty; contexts 4 to 6
    // are not tried.
    for (int context = 0; context <= 3; ++context)
        if (HasPicture(context)) return GetFileNames(table, fileName, fileWord, tempName, tempWord, context, allowCopying);
    return false;
}

// Gives a strict order: two objects with equal position and equal handle do not precede each
// other, which InsertSorted relies on to refuse a link.
bool GraphicObject::Precedes(const GraphicObject& other) const
{
    if (element_ && other.element_) {
        switch (element_->Compare(*other.element_)) {
        case ElementRef::kBefore: return true;
        case ElementRef::kAfter: return false;
        default: return handle_ < other.handle_;
        }
    }
    if (!element_ && other.element_) return true;
    if (element_ && !other.element_) return false;
    return handle_ < other.handle_;
}

bool GraphicObject::InsertSorted(GraphicObject* anchor)
{
    // Set before any link is made, so the first object of a list, which has no anchor, counts as
    // listed although the result is false.
    listed_ = true;
    if (!anchor || anchor == this) return false;
    if (Precedes(*anchor)) {
        // Any member of the sorted list can be the anchor. With handles 2, 5, 9 at one element,
        // inserting 4 at anchor 9 walks back to 5 and links between 2 and 5. The object must not
        // be linked elsewhere, as its own links are overwritten.
        GraphicObject* before = anchor;
        while (before->prev_ && Precedes(*before->prev_)) before = before->prev_;
        prev_ = before->prev_;
        next_ = before;
        if (before->prev_) before->prev_->next_ = this;
        before->prev_ = this;
        return true;
    }
    // Neither object precedes the other, so there is no defined place and nothing is linked.
    if (!anchor->Precedes(*this)) return false;
    GraphicObject* after = anchor;
    while (after->next_ && after->next_->Precedes(*this)) after = after->next_;
    next_ = after->next_;
    prev_ = after;
    if (after->next_) after->next_->prev_ = this;
    after->next_ = this;
    return true;
}

// Returns the former predecessor, null for the first object or one that was not linked. Clearing
// both links makes a repeated call harmless to the old neighbours.
GraphicObject* GraphicObject::Unlink()
{
    GraphicObject* previous = prev_;
    if (prev_) prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
    prev_ = nullptr;
    next_ = nullptr;
    return previous;
}

bool GraphicObject::WriteRecord(DocumentGraphics& table, ByteBuffer& buffer, std::uint32_t& size, std::uint32_t spaceLeft,
                                bool keepSaveCopy)
{
    size = 0;
    if (!HasPicture(1)) return false;
    const std::uint32_t flags = table.TableFlags();
    if ((refreshMarks_ & 0x1) == 0 && (flags & DocumentGraphics::kFilesUntouched) == 0) table.RefreshSlotFiles(*this, 1);
    // Fetched only after the refresh, which may change the object's slots; an earlier pointer
    // could be stale. The picture is checked again for the same reason.
    GraphicSlot* slot = Slot(1);
    if (!slot || slot->picture == 0) return false;
    // The images are marked as written with the document.
    service_->SetFileFlags(slot->picture, 0x4, 0, 3);
    // Without an element there is no position to store, so no record is made and size stays 0,
    // though the images have been marked by now.
    if (!element_) return false;
    FileSpec fileName;
    FileSpec tempName;
    std::uint32_t fileWord = 0;
    std::uint32_t tempWord = 0;
    if (!GetFileNames(table, fileName, fileWord, tempName, tempWord, 1, (flags & DocumentGraphics::kFilesUntouched) == 0)) return false;
    if (slot->fileName && (fileMarks_ & kFileMark) != 0) fileWord |= kRememberedWord;
    if (slot->tempName && (fileMarks_ & kTempMark) != 0) tempWord |= kRememberedWord;
    const int referenceSize = ElementRef::SerializedSize(*element_);
    std::string reference;
    // The serialized size includes a terminator, so 1 means an empty reference. The terminator is
    // cut off below, and a failed serialization also leaves the reference empty.
    if (referenceSize > 1) {
        reference.resize(static_cast<std::size_t>(referenceSize));
        const int written = ElementRef::Serialize(*element_, reference.data(), referenceSize);
        reference.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
    }
    const std::string fileAlias = fileAlias_.str();
    const std::string tempAlias = tempAlias_.str();
    if (reference.empty()) {
        size = static_cast<std::uint32_t>(fileAlias.size() + tempAlias.size());
        return true;
    }
    const std::string filePath = fileName.IsEmpty() ? std::string() : fileName.FormatPath(kPathStyleSlashes).str();
    const std::string tempPath = tempName.IsEmpty() ? std::string() : tempName.FormatPath(kPathStyleSlashes).str();
    // Lengths are 16-bit: a longer alias or path cannot be stored.
    if (fileAlias.size() > 0xFFFF || tempAlias.size() > 0xFFFF || filePath.size() > 0xFFFF || tempPath.size() > 0xFFFF) return false;
    // Counts the length field itself and the end marker, 4 bytes each. A 1-byte file alias, no
    // temporary alias, a 10-byte reference and a 20-byte file path give 4+2+1+2+0+10+4 = 23, plus
    // 8+20, so 51. This sum must change together with the appends below.
    std::uint32_t length = static_cast<std::uint32_t>(4 + 2 + fileAlias.size() + 2 + tempAlias.size() + reference.size() + 4);
    if (!filePath.empty()) length += static_cast<std::uint32_t>(8 + filePath.size());
    if (!tempPath.empty()) length += static_cast<std::uint32_t>(8 + tempPath.size());
    // Set before the check for room, so a caller that gets false can still see how much was
    // needed. The record must be smaller than spaceLeft: 51 bytes need at least 52.
    size = length;
    if (length >= spaceLeft) return false;
    AppendLittle32(buffer, length);
    AppendLittle16(buffer, static_cast<std::uint32_t>(fileAlias.size()));
    PutText(buffer, fileAlias);
    AppendLittle16(buffer, static_cast<std::uint32_t>(tempAlias.size()));
    PutText(buffer, tempAlias);
    PutText(buffer, reference);
    // Each path entry has 8 bytes ahead of its text: a 16-bit tag, a 16-bit length and the 32-bit
    // file word. An empty path gets no entry at all.
    if (!filePath.empty()) {
        AppendLittle16(buffer, 0x0001);
        AppendLittle16(buffer, static_cast<std::uint32_t>(filePath.size()));
        AppendLittle32(buffer, fileWord);
        PutText(buffer, filePath);
    }
    if (!tempPath.empty()) {
        // The temporary file's tag is the file's tag with the top bit set, which tells the two
        // entries apart when only one is present.
        AppendLittle16(buffer, 0x8001);
        AppendLittle16(buffer, static_cast<std::uint32_t>(tempPath.size()));
        AppendLittle32(buffer, tempWord);
        PutText(buffer, tempPath);
    }
    AppendLittle32(buffer, 0xFFFFFFFFu);
    // Done only after the whole record is appended. Context 3 gets its own use of the picture and
    // the names just renewed by GetFileNames, and holds them until DropSaveCopies or another
    // release.
    if (keepSaveCopy) CopySlot(1, 3);
    return true;
}
