// DocumentFileObject: the object behind one open document.
//
// The content lives in a record database of the document's own (a
// KeyedTableStore): every part ("MAIN", the front matter "Abstract", one
// "BIN%04d" per sub-document) is one keyed table, every record of a part
// the token text of one paragraph exactly as the filter libraries exchange
// it (three-digit header length, header, marked-up LaTeX). Views, edit
// contexts and requests hold 1-based element handles that the object
// resolves to element references into those tables; a paragraph is parsed
// into nodes only while somebody works on it (the paragraph cache).
//
// Around the content it keeps the document properties, three registries
// that point into the content (labels, bibliography items and targets; the
// outline of section headings; the form fields), and the modified and
// read-only state. It reads a document in through a filter library or
// back from the record database saved beside the document.
//
// It is the editing layer's DocumentFile (cursors are element handles, a
// loaded part is a paragraph's edit context) and the ContextDocument of
// the paragraphs' edit contexts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EditorServices.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DocumentFile.h"
#include "DocumentProperties.h"
#include "EditContext.h"
#include "ElementIndex.h"
#include "ElementRef.h"
#include "ElementRefText.h"
#include "FileSpec.h"
#include "LabelRegistry.h"
#include "ParagraphCache.h"
#include "PartTable.h"
#include "TextString.h"
#include "UndoRecords.h"

class DocumentFileObject;
class FilterInfo;
class FilterLibrary;
struct FilterOptions;
class IniDbase;
class KeyedTableStore;
class PagedStore;
class TableCursor;
class TagPropertyStore;
struct TextNode;
struct TokenRecord;

// The opening of a paragraph group ("\NAME{"): a part's content, as
// InsertParagraphText takes it and CopyPart gives it, is a run of them.
std::string ParagraphGroupOpening();

// What the object asks of the document that owns it (its path and title,
// the status line, and the options the document adds before a filter
// opens). Every answer has a neutral default.
class DocumentFileCallbacks {
public:
    virtual ~DocumentFileCallbacks();
    virtual TextString DocumentPathText() { return {}; }
    virtual TextString DocumentTitle() { return {}; }
    // The document's LaTeX parent file, empty when it has none.
    virtual TextString LatexParentPath() { return {}; }
    virtual void ShowStatus(const TextString& text) { (void)text; }
    // Before a filter opens target for writing (a save or an export), with
    // the filter's type and the save's PDF flag already in its options: the
    // document fills the rest of the options from its settings.
    virtual void PrepareFilterWrite(FilterLibrary& filter, const FileSpec& target) { (void)filter, (void)target; }
    // The number the engine keeps the document's definitions under.
    virtual std::uint16_t EngineDocumentNumber() { return 0; }
    // A jump from one place of the document to another (navigation history).
    struct Location {
        TextString path;
        TextString heading;
        TextString reference;
        int kind = 0;
    };
    virtual void OnJump(const Location* from, const Location& to) { (void)from, (void)to; }
    // Converts a written document file to a code page (the code page's
    // number as text), reading source and writing target; false when it
    // did not (and always without a document).
    virtual bool ConvertCodePage(const TextString& codePage, const FileSpec& source, const FileSpec& target)
    {
        (void)codePage, (void)source, (void)target;
        return false;
    }
};

// The document's graphics table, as saving sees it: it follows the
// paragraphs written out, is set to a display mode around the writing and
// is prepared before a save. The graphics subsystem implements it and
// installs a factory; without one a document keeps no graphics table.
class DocumentGraphicsTable {
public:
    // Flag of the table: a full save of its records is pending.
    static constexpr std::uint32_t kPendingFullSave = 0x40;

    virtual ~DocumentGraphicsTable();
    // Sets the display mode; answers the previous one.
    virtual int SetDisplayMode(int mode) = 0;
    // The paragraph whose token text is handed to the filter next.
    virtual void ParagraphWritten(const ElementRef& paragraph) = 0;
    virtual std::uint32_t Flags() const = 0;
    // Before a save: the save mode (1, or 5 for a copy, with the document's
    // 0x20) and the save flags (4: the document file is not written, 8:
    // the record database is not rewritten).
    virtual void PrepareSave(int saveMode, std::uint32_t flags) = 0;
    // Around the filter's writing of the document into output: a save for
    // typesetting (pdf: for PDF output) or an export (export set) hands
    // the filter the record that exports the pictures with the document;
    // the end takes it back. A table without it exports nothing.
    virtual void BeginFilterWrite(FilterOptions& options, const FileSpec& output, bool pdf, bool exporting)
    {
        (void)options, (void)output, (void)pdf, (void)exporting;
    }
    virtual void EndFilterWrite(FilterOptions& options) { (void)options; }

    // The rest has neutral answers: a table without them keeps nothing in
    // the record database and follows no paragraphs.
    // Its records of kind 6: whether they are to be written (a pending full
    // save or changes), the mark cleared after writing; each call fills
    // buffer from the cursor on (0 first) and answers whether it wrote.
    virtual bool StoreRecordsPending() const { return false; }
    // The flags as the document's properties give them, and the mark that
    // every record is to be written again.
    virtual void SetFlags(std::uint32_t flags) { (void)flags; }
    virtual void MarkFullSave() {}
    virtual void ClearStorePending() {}
    virtual bool WriteRecords(ByteBuffer& buffer, int& cursor, bool markSaved)
    {
        (void)buffer, (void)cursor, (void)markSaved;
        return false;
    }
    // One record of kind 6; false when the table takes no more of them.
    virtual bool ReadRecords(ByteBuffer& buffer, std::uint32_t version)
    {
        (void)buffer, (void)version;
        return false;
    }
    // Kind 13, its followers' records, in the same way.
    virtual bool ListenerRecordsPending() const { return false; }
    virtual bool WriteListenerRecords(ByteBuffer& buffer, int& cursor, bool markSaved)
    {
        (void)buffer, (void)cursor, (void)markSaved;
        return false;
    }
    virtual bool ReadListenerRecord(const ByteBuffer& buffer, std::uint32_t version)
    {
        (void)buffer, (void)version;
        return false;
    }
    // Around reading a document in: the document's path, its LaTeX parent
    // (empty when none) and whether files follow the document; EndBatch
    // gets what BeginBatch answered.
    virtual std::uint32_t BeginBatch(const TextString& documentPath, const TextString& parentPath, bool relocate)
    {
        (void)documentPath, (void)parentPath, (void)relocate;
        return 0;
    }
    virtual void EndBatch(std::uint32_t previous) { (void)previous; }
    // A paragraph read in, inserted or deleted.
    virtual void ParagraphRead(const ElementRef& paragraph) { (void)paragraph; }
    virtual void ParagraphInserted(const ElementRef& paragraph) { (void)paragraph; }
    virtual void ParagraphDeleted(const ElementRef& paragraph) { (void)paragraph; }
    // Every entry whose paragraph lies in the part goes.
    virtual void RemovePart(const TableCursorBase* part) { (void)part; }
    // The document got a new path (parent: its LaTeX parent, when any);
    // relocate: its files follow it, extended: linked and remote ones too.
    virtual void RenameAfterDocument(const TextString& path, const TextString& parent, bool relocate, bool extended)
    {
        (void)path, (void)parent, (void)relocate, (void)extended;
    }
    // Search folder index (0 the document's folder); empty when none.
    virtual TextString FolderText(int index) const
    {
        (void)index;
        return {};
    }
    // The search folders: the document's (from its path) and a second one.
    virtual void SetGraphicsFolders(const TextString& documentPath, const TextString& secondFolder)
    {
        (void)documentPath, (void)secondFolder;
    }
    // The save is over: modes set for it end.
    virtual void Flush() {}
};

// The form fields of a document: a table by name of field records, each
// pointing at its paragraph. The table lives in its own sources; the
// object reaches it only through these calls, made by a factory that the
// form code installs (without one a document keeps no form fields).
class DocumentFormFields {
public:
    virtual ~DocumentFormFields();
    // A field read from the markup of a paragraph token (name-value
    // attributes); false when the markup is no field (no TYPE attribute).
    virtual bool AddFromMarkup(const TextString& markup, const ElementRef& paragraph) = 0;
    // Removes every field whose paragraph lies in the container.
    virtual void RemoveContainer(const TableCursorBase* container) = 0;
    // Moves the fields of one paragraph into form records (each followed
    // by the reference text of undoRef); whether any was moved.
    virtual bool MoveToUndo(const ElementRef& paragraph, const ElementRef& undoRef, ElementRefCodec& codec, ByteBuffer& out) = 0;
    // Adds the fields written by MoveToUndo that point at undoRecord,
    // reading from position on, now pointing at paragraph.
    virtual void RestoreFromUndo(const ByteBuffer& buffer, std::uint32_t& position, const ElementRef& undoRecord,
                                 const ElementRef& paragraph, ElementRefCodec& codec) = 0;
    // Record kind 12 of the record database: one record per call from the
    // cursor on (0 first); false when nothing more was written.
    virtual bool WriteRecords(ByteBuffer& buffer, int& cursor, ElementRefCodec& codec) = 0;
    virtual bool ReadRecords(const ByteBuffer& buffer, ElementRefCodec& codec) = 0;
    virtual bool IsChanged() const = 0;
    virtual void SetChanged(bool changed) = 0;
    // The names with a field in the container, each once.
    virtual int ListNames(ByteBuffer& out, const TableCursorBase* container) = 0;
    virtual int FieldCount() const = 0;
    // A report of a paragraph's node (type 3 of OnContentChange).
    virtual std::int32_t OnContentChange(std::int32_t code, void* item, void* extra, const ElementRef& paragraph) = 0;
};
// 0 when a does not exist; else 0x1, with 0x2 when a is not older than b
// and 0x4 when a is read-only or its folder cannot be written.
int CompareFiles(const FileSpec& a, const FileSpec& b);

// The class-line substitution of the import: when slot 25 of the
// information names "key=file,section", the DOCSTYLE line of that section
// of the file (in the filters' folder) gives the new class line after its
// first 14 characters. True when the class line changed.
bool ApplyDocStyle(FilterInfo& info, const TextString& folder);
bool FindDocStyle(const TextString& fileName, const TextString& section, const TextString& folder, TextString& out);

// The editing layer's view of a paragraph's edit context (the context
// stays the document file's). The editing layer installs it; without one
// no paragraph is handed out as a part.

// Slot 19 of the document information holds the computation definitions
// as zero-terminated entries "text $mathematics$ trailing". The engine's
// definitions text (one definition a line) as such entries, each line the
// mathematics of its entry; blank lines are dropped.
std::string ComputeDefinitionEntries(const TextString& definitions);

class DocumentFileObject : public DocumentFile, public ContextDocument, public ElementRefCodec {
public:
    // The version written with every system record of the database.
    static constexpr std::uint32_t kStoreVersion = 0x2000C;
    // Buffers for reading records: the largest token text.
    static constexpr std::uint32_t kRecordBuffer = 0x40000;
    // Binding flags of a part.
    static constexpr std::uint32_t kPartTagBody = 0x100;
    static constexpr std::uint32_t kPartTagSecond = 0x200;
    static constexpr std::uint32_t kPartFrontMatterCopy = 0x400;
    static constexpr std::uint32_t kPartNoTextTags = 0x10;
    static constexpr std::uint32_t kPartClosed = 0x8000;
    // Properties flags.
    static constexpr std::uint32_t kKeepCompanion = 0x800;
    static constexpr std::uint32_t kNoFrontMatter = 0x20;
    static constexpr std::uint32_t kLatexChild = 0x40;
    // Edit locks.
    static constexpr int kLockParse = 6;
    static constexpr int kLockUndo = 5;
    // How many undo records the document keeps (the current one and those
    // before it).
    static constexpr std::size_t kUndoDepth = 1000;
    // System record kinds of the database.
    enum RecordKind : int {
        kRecordVersion = 2,
        kRecordProperties = 4,
        kRecordLabels = 5,
        kRecordGraphics = 6,
        kRecordEnvironments = 7,
        kRecordOutline = 10,
        kRecordFormFields = 12,
        kRecordGraphics2 = 13,
    };
    // Answers of LoadFromStore and the recovery steps.
    static constexpr int kNotOpened = 0;
    static constexpr int kOpenedFromStore = 2;
    static constexpr int kStoreReadOnlyFailed = 4;
    static constexpr int kStyleFileFailed = 5;

    using Document = PartTable::Document;

    // pages: the program's paged store, on which the document's database
    // is made; sharedStore: the application's database (sub-document
    // parts live there; may be null when no sub-document is opened).
    DocumentFileObject(PagedStore& pages, KeyedTableStore* sharedStore, bool exportCopy, DocumentFileCallbacks* callbacks);
    ~DocumentFileObject() override;

    // ---- Lifecycle ----
    void Reset();
    // Opens a document: recovery steps, the saved database or the import
    // through the filter (see the .cpp). storePath is the working file.
    bool Load(const FileSpec& storePath, const FileSpec& firstCompanion, const FileSpec& secondCompanion, const FileSpec& documentPath,
              FilterLibrary* filter, TagPropertyStore* tags);
    // True while a load is under way: the document's content is not
    // complete, and nothing may be computed from it yet.
    bool IsLoading() const { return loading_ > 0; }
    // An export copy's start: a copy of source's database.
    bool CreateStore(DocumentFileObject& source, TagPropertyStore* tags, Document document, const FileSpec& tempFolder);
    bool OpenPart(Document document, TagPropertyStore* tags, std::uint32_t flags);
    TableCursor* CreatePart(const char* name, int* outHandle);
    bool ReleaseDocument(Document document, std::uint32_t flags);
    bool CopyPartContent(TableCursor* target, TableCursor* source);
    std::uint32_t PartFlags(Document document) const;
    TableCursor* PartOf(Document document) const;
    TableCursor* FindPart(const char* name) const;

    // The settings database (reportTrim, the filters' folder and the
    // filter options); null: every setting unset.
    void SetSettings(IniDbase* settings);

    // ---- State ----
    bool IsModified(Document document);
    bool ResetModified(Document document);
    bool MarkModifiedElement(int handle);
    bool IsReadOnly() override;
    void SetReadOnly(bool readOnly) { openMode_ = readOnly ? 1 : 2; }
    // The filter stopped at an error: what was read is only part of the
    // file, which a save of it must never replace.
    bool ReadInPart() const { return readInPart_; }
    bool IsPartClosed(int handle) const;
    bool IsDocumentPartClosed(Document document) const;
    bool IsStoreWritable() const;
    bool BeginEdit(int handle, int kind);
    bool EndEdit(int handle, int kind);
    bool InSync() const { return inSync_; }
    bool IsExportCopy() const { return isExportCopy_; }
    int EditLock() const { return editLock_; }

    // ---- Properties ----
    DocumentProperties* GetProperties() { return properties_.get(); }
    void CopyPropertiesTo(DocumentProperties& target) const;
    std::uint32_t SetProperties(const DocumentProperties& source);

    // ---- Element handles ----
    int NewElement(const ElementRef* from = nullptr);
    void FreeElement(int handle);
    ElementRef* Element(int handle) const;
    bool SetElement(int handle, const ElementRef& ref);
    ElementRefTable* ElementRefs() { return elementRefs_.get(); }

    // ---- Paragraph access ----
    DocumentContext* EditContextFor(const ElementRef& ref, TagPropertyStore* tags);
    void ReleaseContext(const ElementRef& ref);
    bool RefOfContext(ElementRef& out, const EditContext* context) const;
    void TrimParagraphCache(TagPropertyStore* tags);
    void ReleaseRecords(DeviceKey key) override;
    // Every paragraph context open now.
    std::vector<DocumentContext*> OpenContexts() const
    {
        return paragraphCache_ ? paragraphCache_->Contexts() : std::vector<DocumentContext*>();
    }
    TextString DefaultTagFor(TagPropertyStore* tags, std::uint32_t flags) const;
    int RefreshHeader(const ElementRef& ref, const DocumentContext& context, ByteBuffer& buffer);
    std::uint32_t GetParagraphToken(int handle, ByteBuffer& buffer);
    std::uint32_t ParagraphToken(const ElementRef& ref, ByteBuffer& buffer);
    int DeleteOpenParagraph(DocumentContext* context);
    bool InsertParagraphToken(int handle, Document document, const ByteBuffer& text, bool shortForm, TagPropertyStore* tags,
                              bool updateOutline);
    bool InsertParagraphAfter(int handle, int headerKind, bool shortForm, Document document, TagPropertyStore* tags);
    bool DeleteElement(int handle, bool forward);
    bool ParagraphText(const ElementRef& ref, TextString& out, bool raw);
    bool ElementOrdinal(int handle, int& ordinal, int& count);
    // Only when the part's first paragraph is open: its refreshed header
    // and its content as marked-up text; otherwise content stays empty.
    bool CopyFirstParagraph(ByteBuffer& header, ByteBuffer& content, Document document);
    bool GetPartAsTeX(Document document, ByteBuffer& out);
    // The part's plain text: each paragraph's text without markup, followed
    // by a line feed. False for a part that does not exist.
    bool CopyPart(Document document, ByteBuffer& out);
    bool InsertParagraphText(Document document, const char* text, std::uint32_t length);

    // ---- Element reference texts and the outline ----
    int AppendElementRef(const ElementRef& ref, ByteBuffer& buffer) override;
    bool ReadElementRef(const ByteBuffer& buffer, std::uint32_t& position, std::uint32_t version, ElementRef& out) override;
    bool ResolveElementRef(const char*& text, int& length, std::uint32_t version, ElementRef& out);
    TextString ElementReferenceText(int handle);
    bool SetElementFromText(int handle, const TextString& text);
    bool DescribeElement(int handle, TagPropertyStore* tags, TextString& heading, ByteBuffer& buffer, bool withHeading);
    TextString OutlineEntryText(int visibleIndex, TagPropertyStore* tags) const;
    int ListOutline(ByteBuffer& buffer, TagPropertyStore* tags) const;
    int OutlineDepth(TagPropertyStore* tags) const;
    bool GoToLabel(int handle, const TextString& name, std::uint32_t mask, std::uint32_t* outKind);
    bool GoToReference(int handle, const char* text, int length);
    bool GoToOutlineEntry(int handle, int mode, int index, TagPropertyStore* tags);
    void FillNavigationSlots(int handle, OptionSlots& slots, TagPropertyStore* tags);

    // ---- Registries ----
    LabelRegistry* Labels() { return labels_.get(); }
    ElementIndex* Outline() { return outline_.get(); }
    DocumentFormFields* FormFields() { return formFields_.get(); }
    // The paragraph's edit context when it is open; null otherwise.
    DocumentContext* OpenContextOf(const ElementRef& ref) const;
    // Commands 7 to 10 reach every paragraph of the part (each opened for
    // it) when any of its paragraphs is open; other commands only its open
    // paragraphs. The contexts' flags are OR-ed into flags. For 7 to 10 the
    // answer is true, for others whether any flags came.
    bool ApplyToPart(TableCursorBase* part, int command, std::uint32_t& flags);
    // The same for the part of a document (false for one without a part).
    bool ApplyForDocument(Document document, int command, std::uint32_t& flags);
    // Tells the nodes of every open paragraph what happened to the document
    // (1 saved, 2 reverted, 3 and 4 moved): their frames keep, restore or
    // move their pictures. Closed paragraphs hold only text. With changed
    // given, a paragraph whose nodes answer with a change is marked to be
    // written back, and the answers are added to it.
    void NotifyOpenParagraphs(std::int32_t code, DocumentContext* documentContext, std::uint32_t* changed = nullptr);
    std::int32_t OnContentChange(EditContext& context, std::int32_t type, std::int32_t code, void* item, void* extra) override;
    std::uint32_t LabelKindsInDocument(Document document, const TextString& name) const;
    int ListLabels(ByteBuffer& buffer, std::uint32_t mask, Document document) const;
    // The entries of the label registry under the key whose element lies in
    // the document's part, in ListLabels' form; the count.
    int ListKeys(ByteBuffer& buffer, const TextString& key, Document document) const;
    bool MakeUniqueLabelName(TextString& name, std::uint32_t kind) const;
    int ListFormFieldNames(ByteBuffer& buffer, Document document);
    bool SaveRangeForUndo(int handle, UndoStep* owner, int first, int last);
    bool RestoreRangeFromUndo(int handle, TagPropertyStore* tags);
    bool DiscardPartChange(int handle);
    bool IsChangePending(int handle) const;
    void SetPendingChangeKeep(int handle, bool keep);
    UndoStep* PendingChangeOwner(int handle) const;

    // ---- Import through a filter ----
    bool ImportThroughFilter(FilterLibrary& filter, const FileSpec& storePath, const FileSpec& documentPath, const FileSpec& firstCompanion,
                             TagPropertyStore* tags);
    bool ReadTokenIntoPart(const TokenRecord& token, const ElementRef& ref);
    bool RegisterEnvironment(const TextString& name, const TextString& text, int kind, TagPropertyStore* tags);
    void InsertFrontMatter(const TextNode* list);
    void IndexParagraphTags(TagPropertyStore* tags);
    // The environment definitions as the import stored them (record kind 7).
    const ByteBuffer& EnvironmentRecord() const { return environments_; }

    // ---- Saving through a filter ----
    // Save kinds.
    static constexpr int kSaveQuiet = 0;
    static constexpr int kSaveOrdinary = 1;
    static constexpr int kSaveAlways = 2;
    static constexpr int kSaveCopy = 3;
    static constexpr int kSaveBackup = 4;
    static constexpr int kSaveExport = 5;
    // The notice a successful save gives the nodes of the open paragraphs.
    static constexpr std::int32_t kNoticeSaved = 1;
    // Save flags.
    static constexpr std::uint32_t kSaveKeepBackup = 0x1;
    static constexpr std::uint32_t kSaveForPdf = 0x2;
    static constexpr std::uint32_t kSaveForOther = 0x4;
    static constexpr std::uint32_t kSaveWriteMode = 0x8;
    // Decides what a save of the kind does; true when it succeeded (for a
    // backup, false: the document file was not written).
    bool Save(const FileSpec& target, const FileSpec& firstCompanion, const FileSpec& secondCompanion, const FileSpec& filterPath,
              std::uint32_t flags, int kind, int* outValue, const TextString& codePage);
    // Writes the document file through the filter into a temporary file in
    // the target's folder, then renames it over the target; on any failure
    // the target is left as it was and no temporary file remains.
    bool SaveThroughFilter(const FileSpec& target, const FileSpec& filterPath, std::uint32_t flags, int kind, int* outValue,
                           const TextString& codePage);
    // Every paragraph of the part, as tokens, into the filter's bin.
    bool WritePartTokens(ElementRef& part, int bin, FilterLibrary& filter, int kind);
    // An export copy (see CreateStore) written through an export filter to
    // output, with source's properties; the source is not changed. The
    // file is written beside output and put in its place only when whole.
    bool ExportThroughFilter(const FileSpec& output, const FileSpec& filterPath, DocumentFileObject& source, int* outValue,
                             const TextString& extra);
    // Writes the document file again (save kind 2) when the record database
    // is kept beside it (firstCompanion exists); the companion then gets the
    // document file's time. False when nothing was written.
    bool RewriteDocumentFile(const FileSpec& documentPath, const FileSpec& firstCompanion, const FileSpec& filterPath,
                             const TextString& codePage);
    // Before a save of the kind: the graphics table's save mode and flags
    // (extraFlags: 4 when the target is read-only).
    void PrepareGraphicsSave(int kind, std::uint32_t extraFlags);
    // The graphics table; made (through the installed factory) when create
    // is set and there is none yet. Null without a factory.
    DocumentGraphicsTable* GraphicsTable(bool create);
    // Renames the graphics table after the document (with its LaTeX
    // parent, slot 15, when it has one).
    void SetGraphicsName(const TextString& path, bool relocate, bool extended);
    // The folders the graphics table searches: the document's (from its
    // path) and a second one (a LaTeX child's top parent's folder). Only
    // when the table exists.
    void SetGraphicsFolders(const TextString& documentPath, const TextString& secondFolder);

    // ---- The record database ----
    KeyedTableStore* Store() const { return store_.get(); }
    bool SaveToStore(int kind, Document document, TagPropertyStore* tags, int commitMode);
    bool FlushOpenParagraphs(int kind, Document document);
    int LoadFromStore(const FileSpec& path, const FileSpec& documentPath, int access, TagPropertyStore* tags, const TextString& displayName,
                      bool skipRegistries);
    bool CopyStoreTo(int kind, Document document, TagPropertyStore* tags, const FileSpec& target, bool clearReadOnly);
    // Puts the working database under a new path (the store reopened
    // there); on failure it stays where it was and the new path is removed.
    bool MoveStoreTo(Document document, TagPropertyStore* tags, const FileSpec& newPath);
    bool KeepCompanionStore(const FileSpec& firstCompanion, const FileSpec& storeFile);
    int CheckEmergencyCopy(const FileSpec& documentPath, const FileSpec& secondCompanion, const FileSpec& firstCompanion);
    int CheckBackupStore(const FileSpec& documentPath, const FileSpec& secondCompanion, const FileSpec& firstCompanion,
                         const FileSpec& storePath, TagPropertyStore* tags);
    int OpenFromCompanion(const FileSpec& documentPath, const FileSpec& firstCompanion, const FileSpec& storePath, TagPropertyStore* tags);

    // ---- The editing layer's DocumentFile ----
    CursorHandle OpenCursor(CursorOwner owner, TagProperties* tags) override;
    CursorHandle DuplicateCursor(CursorHandle cursor) override;
    void ReleaseCursor(CursorHandle cursor) override;
    bool MoveCursor(CursorHandle cursor, CursorMove move) override;
    bool IsValidCursor(CursorHandle cursor) override;
    int CompareCursors(CursorHandle a, CursorHandle b) override;
    bool StepCursor(CursorHandle cursor, bool forward) override;
    PartContext* LoadPart(CursorHandle cursor, TagProperties* tags) override;
    PartContext* NewPartAfter(CursorHandle cursor, TagProperties* tags) override;
    bool ReadTokenInto(PartContext* part, const char* text, int length, TagProperties* tags) override;
    void ReturnPart(CursorHandle cursor, PartContext* part) override;
    bool DropPartIfEmpty(CursorHandle cursor, PartContext* part) override;
    void SeekPart(CursorHandle cursor, PartContext* part) override;
    void MarkModified(CursorHandle cursor) override;
    void TrimLoadedParts(CursorHandle cursor, TagProperties* tags) override;
    TextString ElementReference(CursorHandle cursor) override;
    bool SeekReference(CursorHandle cursor, const char* reference, int length) override;
    void ElementText(CursorHandle cursor, TagProperties* tags, ByteBuffer& buffer) override;
    int PartRecordText(CursorHandle cursor, ByteBuffer& buffer) override;
    int PartHeaderText(CursorHandle cursor, ByteBuffer& buffer) override;
    void AddDocumentProperties(CursorHandle cursor, OptionSlots& properties) override;
    void NumberingSetting(std::string& classLine, std::string& preamble) override;
    std::unique_ptr<InsertTokenSource> OpenInsertSource(const char* path, const char* filterPath) override;
    int SetStoreMode(int mode) override;
    int StoreMode() override { return displayMode_; }
    bool TakeUndoStep(CursorHandle cursor, UndoStep* step, CursorHandle firstMiddle, CursorHandle lastMiddle,
                      MarkSpecList* markSpecs) override;
    bool HasUndoStep() override;
    void DiscardUndoStep() override;
    void SetUndoStepFlags(std::uint32_t flags) override;
    UndoStep* UndoStepRecord() override;
    void BeginBatch(int kind) override;
    void EndBatch(int kind) override;
    void NotifyBatchStart() override {}
    void NotifyBatchEnd() override {}

    // ---- The edit contexts' ContextDocument ----
    bool InsertElement(EditContext& context, ::Element& element) override;
    bool ListEnvironmentText(EditContext& context, TextString& out, std::int32_t count, TagProperties* store) override;
    bool MakeUniqueLabel(EditContext& context, TextString& name, std::int32_t kind) override;
    bool FindLabel(const TextString& key, std::int32_t table) override;
    DocumentServices* GetDocumentServices() override { return nullptr; }
    void* GetElementTable() override { return elementRefs_.get(); }
    ContextTagStore* TagStore() override { return tagRules_.get(); }
    TagProperties* DocumentTags() override;
    // 0 without callbacks.
    std::uint16_t EngineDocumentNumber() const override { return callbacks_ ? callbacks_->EngineDocumentNumber() : 0; }

private:
    // The pending change of a part (range undo), kept as its tag word.
    struct PendingChange {
        // The undo record the change belongs to: handed over by the editing
        // executor with the change, and freed with it.
        std::unique_ptr<UndoStep> owner;
        ByteBuffer labels;
        ByteBuffer forms;
        bool keep = false;
    };

    void MakeContainers();
    // The label entries whose element lies in the document's part and that
    // pick accepts, in ListLabels' form.
    int ListPartLabels(ByteBuffer& buffer, Document document,
                       const std::function<bool(const TextString&, const LabelRegistry::Entry&)>& pick) const;
    // The edit context behind a part handed out by LoadPart; null for a
    // part this document did not hand out.
    DocumentContext* ContextOfPart(PartContext* part) const;
    TableCursor* PartOfHandle(int handle) const;
    bool IsContainerClosed(const TableCursorBase* container) const;
    bool InOwnStore(const TableCursorBase* container) const;
    PendingChange* PendingOf(const TableCursorBase* container) const;
    void FreePending(TableCursorBase* container);
    TableCursor* OpenPartTable(const char* name, KeyedTableStore* store, int* outHandle);
    bool WriteEmptyParagraph(TableCursor* part, const TextString& tag);
    bool ReadSetting(int section, int key, int& out) const;
    bool ReadSettingText(int section, int key, TextString& out) const;
    void Status(const TextString& text) const;
    bool FindHeading(const ElementRef& ref, TagPropertyStore* tags, TextString& out) const;
    std::int32_t HeadingLevelOf(const TextString& tagName, TagPropertyStore* tags) const;
    bool AddOutlineEntry(const ElementRef& ref, std::int32_t level);
    bool MoveRegistryEntriesToUndo(const ElementRef& ref, const ElementRef& undoRef, PendingChange& change);
    bool LabelHandler(int code, EditContext& context, void* item);
    void OutlineHandler(int code, EditContext& context);
    bool ParagraphOfContext(const EditContext& context, ElementRef& out) const;
    bool WriteRecordSeries(int kind, const std::function<bool(ByteBuffer&, int&)>& writer);
    bool WriteLabelRecords();
    bool ReadLabelRecords(const ByteBuffer& buffer);
    void AttachTagStore(TagPropertyStore* tags);
    // The document information, then "Abstract" (bin 1) and "MAIN" (bin 2)
    // into a filter opened for writing; false when the filter refused one.
    bool WriteToOpenFilter(FilterLibrary& filter, FilterInfo& info, int kind);

    PagedStore& pages_;
    std::unique_ptr<ElementRefTable> elementRefs_;
    std::unique_ptr<ParagraphCache> paragraphCache_;
    std::unique_ptr<PartTable> parts_;
    std::unique_ptr<DocumentProperties> properties_;
    std::unique_ptr<ElementRef> ordinalCursor_;
    int ordinal_ = 0;
    bool inSync_ = false;
    int loading_ = 0;
    std::unique_ptr<KeyedTableStore> store_;
    KeyedTableStore* sharedStore_;
    int editLock_ = 0;
    std::unique_ptr<LabelRegistry> labels_;
    std::unique_ptr<ElementIndex> outline_;
    std::unique_ptr<DocumentFormFields> formFields_;
    std::unique_ptr<DocumentGraphicsTable> graphics_;
    bool reportTrim_ = false;
    bool isExportCopy_;
    FileSpec tempStorePath_;
    int openMode_ = 2;
    bool readInPart_ = false;
    DocumentFileCallbacks* callbacks_;
    IniDbase* settings_ = nullptr;
    int displayMode_ = 0;
    ByteBuffer environments_;
    TagPropertyStore* tags_ = nullptr;
    std::unique_ptr<ContextTagStore> tagRules_;
    CursorHandle undoCursor_ = 0;
    std::map<const TableCursorBase*, std::unique_ptr<PendingChange>> pending_;
    // The records before the current one, oldest first, each with the
    // cursor it was recorded through: a discarded current record gives way
    // to the newest of them, so that undo goes back step by step.
    struct EarlierUndo {
        CursorHandle cursor = 0;
        std::unique_ptr<UndoStep> owner;
    };
    std::vector<EarlierUndo> earlierUndo_;
    // Moves the current record (a new one is coming) to the earlier ones.
    void KeepCurrentUndo();
};
