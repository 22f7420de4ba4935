// DocumentGraphics: the graphics table of one document. It holds one
// GraphicObject per picture that a frame of the document uses, gives each
// a handle and two short aliases (base-36 texts that stand for the picture
// file and the temporary file in the document's text), keeps them in the
// document order of their elements, knows the folders where graphics files
// are searched, tells registered listeners of every change, and keeps its
// state in the document's record database (record kinds 6 and 13).
//
// Use contexts: every object has seven slots, one per context 0-6. The
// context word names two of them, the source in the high 16 bits and the
// target in the low 16 bits (0xFFFF: none):
//   0 the working copy, filled while graphics are read in;
//   1 the document's own graphics, written to the record database;
//   2 copies made while the document is written out through a filter;
//   3 the pictures as last written to the record database;
//   4 pictures drawn on screen (counted while the redraw mark is set);
//   5 a kept copy of context 0; 6 a copy kept for an element that was
//   taken out of the document and may come back.
//
// The store record of one object (kind 6; numbers little-endian):
//   u32 record length (including itself and the end mark)
//   u16 file alias length, the alias; u16 temporary alias length, the alias
//   the element's reference text ("part;keylen;key;recno;undo;")
//   optional file block:      u16 0x0001, u16 path length n, u32 word, path
//   optional temporary block: u16 0x8001, u16 n, u32 word, path
//   u32 0xFFFFFFFF
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorServices.h"
#include "DocumentFileObject.h"
#include "DocumentGraphicsInstall.h"
#include "FileSpec.h"
#include "FilterInterface.h"
#include "FrameGraphicLink.h"
#include "GraphicObject.h"
#include "HandleTable.h"
#include "TextString.h"

class DrawFacade;
struct DrawRect;
class ExportGraphicsSettings;
class GraphicsService;
class FrameExportRecord;
class ExportSettingsSource;

// What the table passes first to many listener calls.
struct GraphicsTableState {
    std::uint32_t context = 0;
    std::uint32_t flags = 0;
    std::uint32_t zero = 0;
    const ElementRef* currentElement = nullptr;
};

class DocumentGraphics;

// Followers of the table (the engine plot files). Every call goes to every
// registered listener in registration order; the defaults do nothing. A
// listener knows the tables it is registered with and leaves them when it
// is destroyed, so a table never calls one that is gone.
class GraphicsTableListener {
public:
    GraphicsTableListener() = default;
    // A copy follows no table until it is registered itself.
    GraphicsTableListener(const GraphicsTableListener&) {}
    GraphicsTableListener& operator=(const GraphicsTableListener&) { return *this; }
    virtual ~GraphicsTableListener();
    // A frame property of one of the listener's keys: id and value may be
    // rewritten (id 0 drops the property). True when changed.
    virtual bool RewriteProperty(const GraphicsTableState&, std::uint32_t& id, TextString& value)
    {
        (void)id, (void)value;
        return false;
    }
    // The table goes away: the listener must not reach it any more.
    virtual void OnTableDeleted() {}
    virtual void OnPicturesReleased(const GraphicsTableState&) {}
    virtual void OnPicturesRefreshed(const GraphicsTableState&) {}
    virtual bool OnElementCopied(const GraphicsTableState&, const ElementRef&, const ElementRef*, bool) { return false; }
    virtual void OnElementReleased(const GraphicsTableState&, const ElementRef&, bool workingToo, bool exact)
    {
        (void)workingToo, (void)exact;
    }
    virtual void OnRefreshAll(const GraphicsTableState&, std::uint32_t keepMask) { (void)keepMask; }
    virtual void OnPendingAssigned(const ElementRef&) {}
    virtual int OnPrepareSave(const GraphicsTableState&, std::uint32_t saveFlags)
    {
        (void)saveFlags;
        return 0;
    }
    virtual void OnDocumentMoved(const TextString& path, const TextString& secondFolder, bool relocate)
    {
        (void)path, (void)secondFolder, (void)relocate;
    }
    virtual void OnContainerReleased(const TableCursorBase*) {}
    virtual void OnContextChanged(std::uint32_t context, const ElementRef* holder) { (void)context, (void)holder; }
    // Record kind 13: whether there is data to store; clears that mark.
    virtual bool HasStoreData() const { return false; }
    virtual void ClearStoreData() {}
    // Appends records to buffer (at most 0x40000 bytes) from the
    // listener's cursor on (0 first); the cursor comes back 0 when all is
    // written. True when something was written.
    virtual bool WriteStoreRecords(ByteBuffer& buffer, std::int64_t& cursor, std::uint32_t version, bool markSaved)
    {
        (void)buffer, (void)cursor, (void)version, (void)markSaved;
        return false;
    }
    // True when the record was the listener's.
    virtual bool ReadStoreRecord(const ByteBuffer& buffer, std::uint32_t version)
    {
        (void)buffer, (void)version;
        return false;
    }

private:
    friend class DocumentGraphics;
    std::vector<DocumentGraphics*> tables_;
};

class DocumentGraphics : public HandleTable, public DocumentGraphicsTable, public FrameGraphicsTable {
public:
    // flags
    static constexpr std::uint32_t kCompareFiles = 0x1;
    static constexpr std::uint32_t kRelocate = 0x2;
    static constexpr std::uint32_t kFilesUntouched = 0x4;
    static constexpr std::uint32_t kRelocateAsked = 0x8;
    static constexpr std::uint32_t kExtendedStatus = 0x10;
    static constexpr std::uint32_t kBothFilesPresent = 0x20;
    static constexpr std::uint32_t kHasStoreRecords = 0x40;
    static constexpr std::uint32_t kOwnFlags = 0x1F;
    static constexpr std::uint32_t kNoContext = 0xFFFFFFFF;
    static constexpr std::uint32_t kDrawingContext = 32772;
    static constexpr std::uint32_t kStoreVersion = 0x2000C;
    static constexpr std::uint32_t kStoreBuffer = 0x40000;
    static constexpr int kFolders = 5;
    static constexpr int kWorkingFolder = 4;

    // document may be null (a table that is not part of a document: it
    // cannot read store records, whose element texts the document resolves).
    DocumentGraphics(DocumentFileObject* document, GraphicsService* service);
    ~DocumentGraphics() override;

    GraphicsService* Service() const { return service_; }
    DocumentFileObject* Document() const { return document_; }

    // ---- Objects ----
    int CreateObject(int cloneHandle, std::uint32_t contextWord, const ElementRef* element, const TextString* fileAlias,
                     const TextString* tempAlias, bool pending);
    int CreateObjectHere(const ElementRef* element, const TextString* fileAlias, const TextString* tempAlias, bool pending)
    {
        return CreateObject(0, context_, element, fileAlias, tempAlias, pending);
    }
    int RemoveObject(int handle);
    GraphicObject* Object(int handle) const { return static_cast<GraphicObject*>(Get(handle)); }
    GraphicObject* FindByAlias(const TextString& alias) const;
    bool FindListed();
    bool MoveAnchorToFirst();
    GraphicObject* FindFirstByElement(const ElementRef& element, bool acceptEqual);
    GraphicObject* Anchor() const { return anchor_; }
    GraphicObject* Pending() const { return pending_; }

    // ---- Context and element ----
    std::uint32_t SetContext(std::uint32_t word, const ElementRef* holder);
    std::uint32_t Context() const { return context_; }
    void SetCurrentElement(const ElementRef* element);
    const ElementRef* CurrentElement() const { return currentElement_.get(); }
    void SetContextAndClearElement(std::uint32_t word);
    std::uint32_t BeginElementText(const ElementRef& element);
    void AssignPending(const ElementRef& element);
    void ReleaseElement(const ElementRef& element, bool workingToo, bool exact);
    int ReleaseContainer(const TableCursorBase* container);

    // ---- Aliases ----
    void TakeAlias(TextString& out);
    void RaiseAliasCounter(const TextString& alias);
    const TextString& AliasCounter() const { return aliasCounter_; }

    // ---- Settings and state ----
    std::uint32_t ResetForDocument(std::uint32_t word);
    void EndRelocation();
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    std::uint32_t TableFlags() const { return flags_; }
    void SetTableFlags(std::uint32_t flags) { flags_ = flags; }
    GraphicsTableState State() const;

    // ---- Listeners ----
    void AddListener(GraphicsTableListener* listener, const std::uint32_t* keys, int count);
    void RemoveListener(GraphicsTableListener* listener);
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }
    // A frame property through the listeners registered for its key (in
    // registration order, until one changes it); true when changed.
    bool FilterProperty(std::uint32_t& id, TextString& value);
    void NotifyPicturesReleased();
    void NotifyPicturesRefreshed();

    // ---- Folders and files ----
    void SetFolder(int index, const TextString& path);
    const FileSpec& Folder(int index) const { return folders_[index]; }
    void SetGraphicsFolders(const TextString& documentPath, const TextString& secondFolder) override;
    void SetDocumentLocation(const TextString& documentPath, const TextString& secondFolder, bool relocate, bool extended);
    void SetDocumentPath(const TextString& path, const TextString& parent, bool relocate, bool extended);
    // Finds the file a document names; written gets the name as written
    // when it had to change. False when it was not found (a relative name
    // is then resolved against the document folder).
    bool LocateFile(FileSpec& name, FileSpec* written) const;
    bool IsSameFile(const FileSpec& path, const FileSpec& remembered) const;
    // Places the picture files of one slot (into the working folder when
    // the document moved, following renames already made) and renews the
    // names it remembers.
    void RefreshSlotFiles(GraphicObject& object, int context);
    // A place to create a file of the name; status as
    // GraphicsService::CheckFileName. True when a folder was found.
    bool LocateForWrite(FileSpec& name, FileSpec* written, int& status) const;
    // A new name in the folder (the working folder when null) with the
    // name's extension (".wmf" without one).
    FileSpec MakeTempFileName(const FileSpec& name, const FileSpec* folder);
    // Makes sure a file may be created under the name (creating missing
    // folders, or numbering the stem of a name in use).
    bool MakeNameAvailable(FileSpec& name);
    // Refreshes the files of every object's working picture and copies it
    // for the document's own graphics.
    void RefreshAll(std::uint32_t flagBits, std::uint32_t keepMask);
    const std::map<std::string, std::string>* RelocationMap() const { return relocationMap_.get(); }

    // ---- The record database ----
    bool WriteStoreRecords(ByteBuffer& buffer, int& cursor, bool markSaved);
    bool ReadStoreRecords(ByteBuffer& buffer, std::uint32_t version);
    bool ListenersHaveData() const;
    bool WriteListenerRecords(ByteBuffer& buffer, int& cursor, std::uint32_t version, bool markSaved);
    bool ReadListenerRecords(const ByteBuffer& buffer, std::uint32_t version);
    std::uint32_t BeginLoad(const TextString& documentPath, const TextString& secondFolder, bool relocate);
    int PrepareSave(std::uint32_t saveFlags);

    // ---- DocumentGraphicsTable ----
    int SetDisplayMode(int mode) override;
    void ParagraphWritten(const ElementRef& paragraph) override;
    std::uint32_t Flags() const override { return flags_; }
    void PrepareSave(int saveMode, std::uint32_t flags) override;
    // A save for typesetting or an export: the pictures are exported under
    // the export settings of the target (PDF or not) loaded from the
    // settings source (Services().exportSettings).
    void BeginFilterWrite(FilterOptions& options, const FileSpec& output, bool pdf, bool exporting) override;
    void EndFilterWrite(FilterOptions& options) override;
    bool StoreRecordsPending() const override { return modified_ || (flags_ & kHasStoreRecords) != 0; }
    void ClearStorePending() override { modified_ = false; }
    void SetFlags(std::uint32_t flags) override { flags_ = flags; }
    void MarkFullSave() override { modified_ = true; }
    bool WriteRecords(ByteBuffer& buffer, int& cursor, bool markSaved) override { return WriteStoreRecords(buffer, cursor, markSaved); }
    bool ReadRecords(ByteBuffer& buffer, std::uint32_t version) override { return ReadStoreRecords(buffer, version); }
    bool ListenerRecordsPending() const override { return ListenersHaveData(); }
    bool WriteListenerRecords(ByteBuffer& buffer, int& cursor, bool markSaved) override
    {
        return WriteListenerRecords(buffer, cursor, kStoreVersion, markSaved);
    }
    bool ReadListenerRecord(const ByteBuffer& buffer, std::uint32_t version) override { return ReadListenerRecords(buffer, version); }
    std::uint32_t BeginBatch(const TextString& documentPath, const TextString& parentPath, bool relocate) override
    {
        return BeginLoad(documentPath, parentPath, relocate);
    }
    void EndBatch(std::uint32_t previous) override { SetContext(previous, nullptr); }
    void ParagraphRead(const ElementRef& paragraph) override { AssignPending(paragraph); }
    void ParagraphInserted(const ElementRef& paragraph) override { AssignPending(paragraph); }
    void ParagraphDeleted(const ElementRef& paragraph) override { ReleaseElement(paragraph, true, true); }
    void RemovePart(const TableCursorBase* part) override { ReleaseContainer(part); }
    void RenameAfterDocument(const TextString& path, const TextString& parent, bool relocate, bool extended) override;
    TextString FolderText(int index) const override;
    // The save is over: its modes end, and the next save refreshes the
    // files again.
    void Flush() override;

    // ---- FrameGraphicsTable: the graphics objects by handle, for frames ----
    std::uint32_t ContextWord() const override { return context_; }
    std::uint32_t SetContextWord(std::uint32_t word) override;
    int CreateObjectFromNamesForDrawing(const TextString& tempName, std::uint32_t tempWord, const TextString& fileName,
                                        std::uint32_t fileWord, std::uint32_t contextWord, DocumentContext* context) override
    {
        return CreateObjectFromNamesForDrawing(tempName, tempWord, fileName, fileWord, contextWord, context, false);
    }
    int CreateObjectFromNamesForDrawing(const TextString& tempName, std::uint32_t tempWord, const TextString& fileName,
                                        std::uint32_t fileWord, std::uint32_t contextWord, DocumentContext* context, bool pending);
    int AttachByAliases(const TextString& tempAlias, const TextString& fileAlias, std::uint32_t contextWord,
                        DocumentContext* context) override;
    int CloneSlotToNewObject(int handle, std::uint32_t contextWord, DocumentContext* context) override;
    void KeepWorking(int handle) override;
    void RestoreKept(int handle) override;
    int MoveToElement(int handle, DocumentContext* context, std::uint32_t contextWord) override;
    void ReleaseSlot(int handle, std::uint32_t contextWord) override;
    bool SetFileByHandle(int handle, const TextString& path, std::uint32_t word, bool temporary, std::uint32_t contextWord) override;
    std::uint32_t ChangeFileProperties(int handle, std::uint32_t set, std::uint32_t clear, int which, std::uint32_t contextWord) override;
    bool GetFileTexts(int handle, TextString& file, std::uint32_t& fileWord, TextString& temp, std::uint32_t& tempWord,
                      std::uint32_t contextWord, bool& aliases) override;
    bool GetFilePath(int handle, TextString& path, std::uint32_t contextWord) override;
    void GetPictureSize(int handle, std::int32_t& width, std::int32_t& height, std::uint32_t contextWord) override;
    bool GetPictureExtent(int handle, const PictureViewArea& area, bool keepProportions, std::int32_t& width, std::int32_t& height,
                          std::uint32_t contextWord) override;
    std::uint32_t GetPictureKind(int handle, std::uint32_t contextWord) override;
    bool DrawStretched(int handle, TextDrawState& state, const DrawRect& frame, const DrawRect& picture,
                       std::uint32_t contextWord) override;
    bool CopySlotToClipboard(int handle, const double crop[4], std::int32_t width, std::int32_t height, std::uint32_t contextWord) override;
    bool GetPictureFileTime(int handle, std::int64_t& time, std::uint32_t contextWord) override;
    // ---- Graphic property blocks in frame text ----
    // A block coming into the document: file names become aliases. True
    // when out received the rewritten block (else out is as it was).
    bool AliasBlock(const char* block, int length, ByteBuffer& out, unsigned codePage);
    // A block leaving the document: aliases become file names.
    bool ResolveBlock(const char* block, int length, ByteBuffer& out, unsigned codePage);
    // Every frame of the text aliased (resolve false) or resolved; true
    // when a frame was found (the text is then replaced).
    bool ScanFrameText(ByteBuffer& text, bool resolve, unsigned codePage = 1252);
    // Old alias -> new alias, for text copied with its graphics.
    using AliasMap = std::map<std::string, std::string>;
    // A copied element's block: its alias (the temporary one when that is
    // valid and mapped, else the file alias) becomes the mapped one.
    bool RemapBlock(const char* block, int length, ByteBuffer& out, const AliasMap& aliases, unsigned codePage);
    bool RewriteFrameAliases(ByteBuffer& text, const AliasMap& aliases, unsigned codePage = 1252);
    // An element copied with its text: its objects get pending copies, and
    // the text's frames name the copies. True when the text was rewritten.
    bool CopyElementGraphics(const ElementRef& element, const ElementRef* holder, ByteBuffer& text, bool copyWorking,
                             unsigned codePage = 1252);

    // ---- Graphics export with the document ----
    static void SetCropTolerance(double tolerance);
    static double CropTolerance();
    // crop: left, top, right, bottom as fractions of the picture.
    static bool IsCropped(const double crop[4]);
    static bool IsScaled(const double crop[4], std::int32_t width, std::int32_t height, std::int32_t originalWidth,
                         std::int32_t originalHeight);
    // Makes the export files a frame needs (sizes in hundredths of a
    // millimetre); true when every wanted file was made.
    bool ExportFrameGraphics(ExportGraphicsSettings& first, ExportGraphicsSettings* second, GraphicObject& object, const FileSpec& file,
                             bool isPlot, const double crop[4], std::int32_t width, std::int32_t height, std::int32_t originalWidth,
                             std::int32_t originalHeight);
    bool ExportFile(ExportGraphicsSettings& settings, GraphicObject& object, const FileSpec& source, const double* crop,
                    const TextString& name, bool convert, bool keepExisting);
    bool ExportSlotPicture(GraphicObject& object, const FileSpec& target, int context, const double* crop);
    // The export settings ResolveBlock hands its frames to (null: none).
    void SetExportSettings(ExportGraphicsSettings* first, ExportGraphicsSettings* second)
    {
        export1_ = first;
        export2_ = second;
    }

    // The target context of a word: its low half, else the table's, else 4.
    int TargetOf(std::uint32_t contextWord, int fallback) const;
    // A name as the document writes it: relative to the document's folder
    // when the file lies under it, with forward slashes.
    TextString PortableName(const FileSpec& path) const;

protected:
    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;

private:
    using BlockHandler = std::function<bool(const char* block, int length, ByteBuffer& out)>;
    // Every frame of the text: special blocks through the handler (a block
    // it rewrote takes the place of the old one), with olderForms the
    // FILENAME commands turned into aliases.
    bool WalkFrameText(ByteBuffer& text, unsigned codePage, const BlockHandler& handler, bool olderForms);
    struct Registration {
        GraphicsTableListener* listener;
        std::vector<std::uint32_t> keys;
    };
    struct ListenerCursor {
        std::size_t registration = 0;
        std::int64_t own = 0;
    };
    static bool IsQuietContext(std::uint32_t word);
    void RemoveFromList(GraphicObject* object);
    void EnterAlias(const TextString& alias, int handle);
    bool ReadOneRecord(const char* data, std::uint32_t length);

    DocumentFileObject* document_;
    GraphicsService* service_;
    std::array<FileSpec, kFolders> folders_;
    bool workingFolderUsable_ = false;
    TextString snapshotExtension_ = ".emf";
    bool modified_ = false;
    std::unique_ptr<std::map<std::string, std::string>> relocationMap_;
    std::map<std::string, int> aliasIndex_;  // by upper-cased alias
    GraphicObject* anchor_ = nullptr;
    std::unique_ptr<ElementRef> currentElement_;
    GraphicObject* pending_ = nullptr;
    std::uint32_t context_ = kNoContext;
    std::uint32_t flags_ = 0;
    TextString aliasCounter_ = "1";
    std::vector<Registration> listeners_;
    std::unique_ptr<ListenerCursor> listenerCursor_;
    ExportGraphicsSettings* export1_ = nullptr;
    ExportGraphicsSettings* export2_ = nullptr;
    // While the filter writes: the settings and the filter's record.
    std::unique_ptr<ExportGraphicsSettings> filterSettings_;
    std::unique_ptr<FrameExportRecord> filterRecord_;
    friend class FrameExportRecord;
};

// The work behind the filter's graphics record while a document is saved
// for typesetting: each frame's property block is resolved through the
// table, and its picture exported under the export settings.
class FrameExportRecord : public GraphicsExportRecord {
public:
    FrameExportRecord(DocumentGraphics& table, ExportGraphicsSettings& settings);
    void PrepareRequest(int count, int form) override;
    void ConvertProperties(const char* text, int length, ByteBuffer& out, unsigned codePage) override;
    int GraphicsMode() const override { return mode_; }
    TextString ExportedFile() const override { return exported_; }
    bool TrimForbidden() const override { return false; }
    void FileExported(const TextString& name) override;
    const std::vector<TextString>& Files() const { return files_; }

private:
    DocumentGraphics& table_;
    ExportGraphicsSettings& settings_;
    int mode_ = 0;
    TextString exported_;
    std::vector<TextString> files_;
};

// Makes the record do the work of the filter options' graphics record
// while a document is saved for typesetting (null ends it); false when
// the options have no such record.
bool InstallFrameExport(FilterOptions& options, FrameExportRecord* record);

// Where the export settings of saves and exports are read (null: none,
// every value at its default); answers the previous source.
// The export target whose settings a filter write uses: PDF typesetting
// the second; otherwise by the filter's type: portable LaTeX the fourth,
// RTF the third, HTML and every other type the first.
int ExportTargetFor(bool pdf, int filterType);
// The document's export preparing one settings object: maps cleared,
// the output document, the third template, the target's default export
// extension, then the values of the target's descriptor (target 0 to 3:
// descriptors A to D).
void PrepareExportSettings(ExportGraphicsSettings& settings, int target, const FileSpec& output, ExportSettingsSource& source,
                           GraphicsService* service);

// A clip rectangle over the whole 16-bit plane (logical units, y up),
// reaching further right and up where the view's drawing area for the key
// is larger; false without a facade or an output.
bool UnboundedClipRect(DrawFacade* facade, std::uintptr_t key, DrawRect* out);
