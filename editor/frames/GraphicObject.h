// GraphicObject: one picture that a frame of the document uses, held in up
// to seven use contexts at once (drawn, kept for the saved file, copied
// for an export, kept while the document is reverted, ...). Each context
// has its own GraphicSlot: a use of a graphic entry of the graphics
// service (the context is the use kind) and the file names remembered for
// it.
//
// The document's DocumentGraphics table owns the objects; it keeps them in
// a doubly linked list in the document order of their elements.
#pragma once

#include <cstdint>
#include <memory>

#include "ByteBuffer.h"
#include "ElementRef.h"
#include "FileSpec.h"
#include "TextString.h"

class DocumentGraphics;
class GraphicsService;

// The graphic entry of a document's files (temp: the converted target,
// file: the source) with one use of the context. The files get the keep
// bit 0x4: the service's sweep deletes only files of its own, never one a
// document names.
std::int32_t AcquireDocumentPicture(GraphicsService* service, const FileSpec& tempPath, std::uint32_t tempWord, const FileSpec& filePath,
                                    std::uint32_t fileWord, int context);

struct GraphicSlot {
    // marks
    static constexpr std::uint16_t kFileWordZero = 0x1;
    static constexpr std::uint16_t kTempWordZero = 0x2;
    static constexpr std::uint16_t kFileShared = 0x4;
    static constexpr std::uint16_t kTempShared = 0x8;
    static constexpr std::uint16_t kFileExamined = 0x10;
    static constexpr std::uint16_t kTempExamined = 0x20;

    GraphicSlot() = default;
    // The same picture with a new reference for the context, copies of the
    // remembered names and the same marks.
    GraphicSlot(GraphicsService* service, const GraphicSlot& source, int context);
    GraphicSlot(const GraphicSlot&) = delete;
    GraphicSlot& operator=(const GraphicSlot&) = delete;

    // Takes the source's picture (a new reference for the context, the own
    // one released when they differ) and copies of its names; true when
    // the slot now has a picture.
    bool Assign(GraphicsService* service, const GraphicSlot& source, int context);
    void ReleasePicture(GraphicsService* service, int context);
    void Clear(GraphicsService* service, int context);
    void DeleteNames();
    // which 1: the file, else the temporary file; null deletes the name.
    void SetRememberedName(int which, const FileSpec* name);
    const FileSpec* RememberedName(int which) const { return which == 1 ? fileName.get() : tempName.get(); }
    // Examines the picture's images (see the .cpp); the marks.
    std::uint16_t CheckAccess(GraphicsService* service, bool drawing, int context);

    std::int32_t picture = 0;  // the service's graphic handle
    std::unique_ptr<FileSpec> fileName;
    std::unique_ptr<FileSpec> tempName;
    std::uint16_t marks = 0;
};

class GraphicObject {
public:
    static constexpr int kContexts = 7;
    // fileMarks
    static constexpr std::uint16_t kFileMark = 0x1;
    static constexpr std::uint16_t kTempMark = 0x2;
    // Added to a file word when the file is known by a remembered name.
    static constexpr std::uint32_t kRememberedWord = 0x100;

    explicit GraphicObject(GraphicsService* service, const ElementRef* element = nullptr);
    // A clone: only the slot of the word's target context (low half) is
    // filled, from the source's slot of the source context (high half; the
    // low half when the word is 0xFFFF0000 or above). The element is a copy
    // of element, else of the source's. Aliases, links and refresh marks
    // start empty.
    GraphicObject(const GraphicObject& source, std::uint32_t contextWord, const ElementRef* element);
    // Unlinks, releases every slot's picture for its context.
    ~GraphicObject();
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;

    GraphicSlot* Slot(int context) const;
    bool HasPicture(int context) const { return Slot(context) && Slot(context)->picture != 0; }
    bool AllSlotsEmpty() const;

    // The slot of the context for these files: kept (only the words
    // brought up to date) when its picture has the same two files,
    // otherwise made anew. Null for contexts above 6.
    GraphicSlot* SetSlotFiles(int context, const FileSpec& fileName, std::uint32_t fileWord, const FileSpec& tempName,
                              std::uint32_t tempWord, bool drawing);
    // Puts a picture of the service into the context's slot (a slot made
    // when missing); the slot takes over the caller's reference.
    GraphicSlot* AdoptPicture(int context, std::int32_t picture);
    void ReleaseSlot(int context, bool* othersEmpty);
    // Clears contexts 2 and 3 unless their bit (0x4, 0x8) is in keepMask.
    void DropSaveCopies(std::uint32_t keepMask, bool* othersEmpty);
    bool CopySlot(int from, int to);
    bool GetAliases(TextString& fileAlias, std::uint32_t& fileWord, TextString& tempAlias, std::uint32_t& tempWord, int context) const;
    // The files of the context's picture, remembered names renewed (see
    // the .cpp); true when either name is not empty.
    bool GetFileNames(DocumentGraphics& table, FileSpec& fileName, std::uint32_t& fileWord, FileSpec& tempName, std::uint32_t& tempWord,
                      int context, bool allowCopying);
    bool GetFileNamesAnyContext(DocumentGraphics& table, FileSpec& fileName, std::uint32_t& fileWord, FileSpec& tempName,
                                std::uint32_t& tempWord, bool allowCopying);

    // Order of the table's list: by element, then by handle; objects
    // without an element first.
    bool Precedes(const GraphicObject& other) const;
    bool InsertSorted(GraphicObject* anchor);
    GraphicObject* Unlink();

    // Appends the object's store record (its layout: DocumentGraphics.h)
    // when it fits in spaceLeft; size is the record's size (0 when there
    // is none). False when nothing was written: no record, or no room.
    bool WriteRecord(DocumentGraphics& table, ByteBuffer& buffer, std::uint32_t& size, std::uint32_t spaceLeft, bool keepSaveCopy);

    const ElementRef* Element() const { return element_.get(); }
    void SetElement(const ElementRef* element);
    int Handle() const { return handle_; }
    void SetHandle(int handle) { handle_ = handle; }
    const TextString& FileAlias() const { return fileAlias_; }
    const TextString& TempAlias() const { return tempAlias_; }
    void SetAliases(const TextString& fileAlias, const TextString& tempAlias)
    {
        fileAlias_ = fileAlias;
        tempAlias_ = tempAlias;
    }
    GraphicObject* Next() const { return next_; }
    GraphicObject* Previous() const { return prev_; }
    bool Listed() const { return listed_; }
    std::uint16_t RefreshMarks() const { return refreshMarks_; }
    void SetRefreshMarks(std::uint16_t marks) { refreshMarks_ = marks; }
    std::uint16_t FileMarks() const { return fileMarks_; }
    void SetFileMarks(std::uint16_t marks) { fileMarks_ = marks; }
    GraphicsService* Service() const { return service_; }

    // The chain of objects without an element (the table's pending list).
    GraphicObject* nextPending = nullptr;

private:
    GraphicsService* service_;
    std::unique_ptr<ElementRef> element_;
    int handle_ = 0;
    std::unique_ptr<GraphicSlot> slots_[kContexts];
    TextString fileAlias_;
    TextString tempAlias_;
    GraphicObject* next_ = nullptr;
    GraphicObject* prev_ = nullptr;
    bool listed_ = false;
    std::uint16_t refreshMarks_ = 0;
    std::uint16_t fileMarks_ = 0;
};
