// FrameGraphicLink: a frame's hold on its picture. The pictures of a
// document live in the document's graphics table, one graphics object per
// picture use, named by a handle; the link keeps the table, the handle and
// the use context in which it asks for the picture. The table lives above
// the model: the link sees it through FrameGraphicsTable, which the
// graphics layer implements and makes reachable through Services().frameGraphics.
#pragma once

#include <cstdint>

#include "EditorServices.h"
#include "DeviceMetrics.h"
#include "TextString.h"

class ByteBuffer;
class DocumentContext;
class TextDrawState;

// What a frame needs of its document's graphics table. Context words hold
// the source use context in the high half and the target in the low half
// (0xFFFF: none).

// The room a picture is shown in: the view's area and the length of one
// centimetre, all in the drawing device's units.
struct PictureViewArea {
    std::int32_t width = 0, height = 0;
    std::int32_t cmX = 0, cmY = 0;
};

class FrameGraphicsTable {
public:
    FrameGraphicsTable();
    FrameGraphicsTable(const FrameGraphicsTable&) = delete;
    FrameGraphicsTable& operator=(const FrameGraphicsTable&) = delete;
    virtual ~FrameGraphicsTable();
    // Whether the table still exists: a frame (a copy on the clipboard, a
    // node kept for undo) may outlive its document's table.
    static bool IsLive(const FrameGraphicsTable* table);
    virtual std::uint32_t ContextWord() const = 0;
    virtual std::uint32_t SetContextWord(std::uint32_t word) = 0;
    // A new object from the two file names; its handle, 0xFFFF on failure.
    virtual int CreateObjectFromNamesForDrawing(const TextString& tempName, std::uint32_t tempWord, const TextString& fileName,
                                                std::uint32_t fileWord, std::uint32_t contextWord, DocumentContext* context) = 0;
    // The object that has the aliases (or a clone of it); 0 when none.
    virtual int AttachByAliases(const TextString& tempAlias, const TextString& fileAlias, std::uint32_t contextWord,
                                DocumentContext* context) = 0;
    virtual int CloneSlotToNewObject(int handle, std::uint32_t contextWord, DocumentContext* context) = 0;
    virtual void ReleaseSlot(int handle, std::uint32_t contextWord) = 0;
    virtual bool SetFileByHandle(int handle, const TextString& path, std::uint32_t word, bool temporary, std::uint32_t contextWord) = 0;
    // which: 1 the file image, 2 the temporary image.
    virtual std::uint32_t ChangeFileProperties(int handle, std::uint32_t set, std::uint32_t clear, int which,
                                               std::uint32_t contextWord) = 0;
    // The aliases (aliases set) or the file paths in the portable form.
    virtual bool GetFileTexts(int handle, TextString& file, std::uint32_t& fileWord, TextString& temp, std::uint32_t& tempWord,
                              std::uint32_t contextWord, bool& aliases) = 0;
    // The file path (else the temporary path) in the portable form.
    virtual bool GetFilePath(int handle, TextString& path, std::uint32_t contextWord) = 0;
    // The picture's natural size in hundredths of a millimetre; 0, 0 when
    // it has none.
    virtual void GetPictureSize(int handle, std::int32_t& width, std::int32_t& height, std::uint32_t contextWord) = 0;
    // The size the picture is shown at in the area's units: its natural
    // size, and with keepProportions a picture larger than the area scaled
    // into it, its proportions kept. False (0, 0) without a picture.
    virtual bool GetPictureExtent(int handle, const PictureViewArea& area, bool keepProportions, std::int32_t& width, std::int32_t& height,
                                  std::uint32_t contextWord) = 0;
    // The picture kind word: 0x100 a picture that can be drawn, 0x200 one
    // that is known but cannot be drawn (a placeholder stands in).
    virtual std::uint32_t GetPictureKind(int handle, std::uint32_t contextWord) = 0;
    // Draws the picture stretched over the picture rectangle, clipped to
    // the frame rectangle (view coordinates); false when nothing was drawn.
    virtual bool DrawStretched(int handle, TextDrawState& state, const DrawRect& frame, const DrawRect& picture,
                               std::uint32_t contextWord) = 0;
    // Adds the picture to what the clipboard offers, cropped (left, top,
    // right, bottom as fractions of the picture) to the frame's size (in
    // hundredths of a millimetre) where the settings ask for it; false when
    // there is no picture to give.
    virtual bool CopySlotToClipboard(int handle, const double crop[4], std::int32_t width, std::int32_t height,
                                     std::uint32_t contextWord) = 0;
    // The last-write time (seconds since 1970) of the picture's file, else
    // of its temporary file; false when neither is on the disk.
    virtual bool GetPictureFileTime(int handle, std::int64_t& time, std::uint32_t contextWord) = 0;
    // A save keeps the working picture (context 0) as the saved one (5)
    // and gives the working slot up; a revert puts the kept picture back
    // into context 0 and gives 5 and 6 up.
    virtual void KeepWorking(int handle) = 0;
    virtual void RestoreKept(int handle) = 0;
    // The picture of the word's source context moved to a new object for
    // the current element; the old object gives that slot up. The new
    // handle, 0 when the source context has no picture.
    virtual int MoveToElement(int handle, DocumentContext* context, std::uint32_t contextWord) = 0;
};

// The graphics table of a document context; null when it has none.
FrameGraphicsTable* FrameGraphicsOf(DocumentContext* context);

class FrameGraphicLink {
public:
    explicit FrameGraphicLink(FrameGraphicsTable* table);
    // A copy holds a clone of the source's graphics object.
    FrameGraphicLink(const FrameGraphicLink& source, DocumentContext* context);
    FrameGraphicLink& operator=(const FrameGraphicLink&) = delete;
    ~FrameGraphicLink();

    // The table, null once it is gone.
    FrameGraphicsTable* Table() const { return FrameGraphicsTable::IsLive(table_) ? table_ : nullptr; }
    int Handle() const { return handle_; }
    bool HoldsObject() const { return handle_ != 0 && handle_ != 0xFFFF; }
    std::uint32_t Word() const { return 0xFFFF0000u | context_; }

    void Release();
    void ReleaseAndForget();
    // The text as the picture file (temporary: the temporary file); an
    // alias is looked up. With an alias on a link that holds an object
    // nothing is done.
    void SetFileFromText(const TextString& text, bool alias, bool temporary, DocumentContext* context);
    bool SetFileFromPath(const TextString& path, std::uint32_t word, DocumentContext* context);
    std::uint32_t ChangeFileProperties(std::uint32_t set, std::uint32_t clear, int which);
    void AddFileProperty(std::uint32_t bits);
    std::uint32_t GetState() const;
    bool GetFilePath(TextString& out) const;
    // Natural size in hundredths of a millimetre; 0, 0 without an object.
    void GetPictureSize(std::int32_t& width, std::int32_t& height) const;
    // The size the picture is shown at in the area (see the table); 100 by
    // 100 without an object. Without a positive size the bits 0x100 and
    // 0x200 of the flags word are cleared.
    void GetPictureExtent(const PictureViewArea& area, std::uint32_t& flags, bool keepProportions, std::int32_t& width,
                          std::int32_t& height) const;
    bool DrawStretched(TextDrawState& state, const DrawRect& frame, const DrawRect& picture) const;
    // The picture added to the clipboard (see FrameGraphicsTable).
    bool CopyToClipboard(const double crop[4], std::int32_t width, std::int32_t height) const;
    bool GetPictureFileTime(std::int64_t& time) const;
    // The file keys of the property block.
    void WriteFileKeys(ByteBuffer& out) const;
    // The document was saved: the link keeps using the kept picture
    // (context 5) until a revert, which takes it back to context 0. While
    // the table works in context 6 the link gives its object up instead.
    void KeepWorking();
    void RestoreKept();
    // The frame moved to another element of the document.
    void MoveToDocument(DocumentContext* context);
    std::uint32_t UseContext() const { return context_; }

    // The letters of a property word ("X", "N", "P" or "T", "E", "U", "M",
    // "D", "R") and back.
    static TextString PropertyLetters(std::uint32_t word);
    static std::uint32_t ParsePropertyLetters(const char* text);

private:
    FrameGraphicsTable* table_;
    int handle_ = 0;
    std::uint32_t state_ = 0;
    std::uint32_t context_ = 0;
};
