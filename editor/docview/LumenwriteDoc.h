// The editor's document: the document file (the content in its working
// store, read and written through a filter library), its tag store and
// format, its path and title, its views, saving with Save As and the save
// prompts, and the times the application compares with the file on disk.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "CommandTarget.h"
#include "DocumentFileObject.h"
#include "DocumentFormat.h"
#include "ExportPictures.h"
#include "FileSpec.h"
#include "settings/IniKey.h"
#include "PageSetup.h"
#include "TagAppearanceRecord.h"
#include "TextString.h"

class DocumentClassSpec;
class DocumentProperties;
class IniDbase;
class DocumentTemplate;
class FilterLibrary;
class LumenwriteView;
class QWidget;
class RequestAdapter;
class TagPropertyStore;
class DocumentTagSettings;
struct WrittenFileList;

// A path as the system names it ("/" separated), from the file layer's form.
TextString NativePath(const FileSpec& path);
// The shells folder of the settings (733, 734), else the program's "shells".
class DocumentHost;
FileSpec ShellsFolder(DocumentHost& host);
// The local time as the documents record it (Created, LastRevised).
TextString DocumentTimeText();

class LumenwriteDoc : public CLumenwriteDoc {
public:
    // Save types.
    static constexpr int kSaveSameName = 1;
    static constexpr int kSaveNewName = 2;
    static constexpr int kSaveNoLatexMark = 3;
    static constexpr int kSaveQuiet = 4;
    // Document flags of the properties used here.
    static constexpr std::uint32_t kFlagSavedReadOnly = 0x10;
    static constexpr std::uint32_t kFlagLatexParent = 0x20;
    static constexpr std::uint32_t kFlagSaveReported = 0x200;
    static constexpr std::uint32_t kFlagClassLine = 0x400;
    static constexpr std::uint32_t kFlagKeepCompanion = 0x800;
    static constexpr std::uint32_t kFlagLatexOnRequest = 0x1000;
    static constexpr std::uint32_t kFlagNeverSaved = 0x8000;
    // Kind bits.
    static constexpr std::int32_t kKindNoPrompt = 0x80;

    explicit LumenwriteDoc(DocumentTemplate* owner);
    ~LumenwriteDoc() override;
    LumenwriteDoc(const LumenwriteDoc&) = delete;
    LumenwriteDoc& operator=(const LumenwriteDoc&) = delete;

    // ---- Life cycle ----------------------------------------------------------
    bool OnOpenDocument(const TextString& path);
    // A new untitled document from a copy of the shell document, read
    // through the pending format's filter. A missing shell is told (the
    // load is still tried and reports its own failure).
    bool OnNewDocument(const FileSpec& shell);
    // Closes the document: its frames go, then its content, then itself
    // (through its template). The document must not be used afterwards.
    void OnCloseDocument();
    virtual void DeleteContents();
    void SetPathName(const TextString& path, bool addToRecentList);
    // The working store's name for a document file: beside it with ".aaa",
    // ".aab" ... (the first free one), or "lwzt" + four digits + ".aaa" in
    // the temporary folder when the folder is not a writable fixed drive.
    // Empty when none is free.
    static FileSpec MakeWorkingName(const FileSpec& file, const FileSpec& tempFolder);
    // ".aaa" from an empty text, else the letters after the dot advanced
    // like an odometer; false after ".zzz".
    static bool NextWorkingExtension(TextString& extension);

    // ---- Saving ----------------------------------------------------------------
    bool SaveDocumentTo(const FileSpec& target, bool backup, int saveType);
    // path null: the current path name.
    bool OnSaveDocument(const TextString* path);
    // Save (with a path) and Save As (null).
    bool DoSave(const TextString* path);
    // The options of the Save As dialog's code-page list (SaveAsDialog).
    int SaveAsDialogMode() const;
    // Asked before the document closes; false cancels the close.
    virtual bool SaveModified();
    bool SaveCopyTo(const FileSpec& target) { return SaveDocumentTo(target, false, kSaveSameName); }
    // The Export command: the document written through the filter of a
    // chosen export type into another file, from a copy of its content; the
    // document itself, its file and its format stay as they are.
    bool ExportWithFilter();
    // The automatic save of the application's timer: never asks.
    void SaveIfPossible();
    void CheckWorkingDiskSpace();

    // ---- State ------------------------------------------------------------------
    bool IsModified();
    void SetModifiedFlag(bool modified) { modified_ = modified; }
    virtual bool IsReadOnly();
    bool IsUntitled() const { return isUntitled_; }
    bool IsTemporaryCopy() const { return isTemporaryCopy_; }
    // The file could be read only in part: Save never writes over it.
    bool IsReadInPart() const { return readInPart_; }
    void SetTemporaryCopy(bool on) { isTemporaryCopy_ = on; }
    bool InSaveDialog() const { return inSaveDialog_; }
    bool OpenMark() const { return openMark_; }
    void SetOpenMark(bool on) { openMark_ = on; }
    std::int32_t GetKind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    std::uint32_t GetDocumentFlags() const;
    DocumentProperties* GetDocumentProperties() const;
    DocumentFileObject* File() const { return documentFile_.get(); }
    TagPropertyStore* Tags() const { return tagStore_.get(); }
    const DocumentFormat& Format() const { return format_; }
    const FileSpec& WorkingPath() const { return workingPath_; }
    const TextString& Title() const { return title_; }
    void SetTitle(const TextString& title);
    // The path name as the class library keeps it (empty when untitled).
    const TextString& GetPathName() const { return pathName_; }
    // nameOnly: the file name; an untitled document gives its template's name.
    TextString GetDocumentPath(bool nameOnly) const;
    std::uint16_t SerialNumber() const { return serialNumber_; }
    // A read-only document whose window is activated takes the next number,
    // so that the least recently used ones are closed first.
    void RenewSerialNumber();
    int DocumentNumber() const;
    bool IsStandardClassDocument() const;
    // Whether the class line switches hyperlinks on (the hyperref package,
    // or the style editor's class with a "hyper" option).
    bool UsesHyperlinks() const;
    // The times of the on-disk check (seconds).
    std::int32_t fileTime = 0;
    std::int32_t lastChangeQuestion = 0;
    std::int32_t lastMissingQuestion = 0;

    // ---- View settings and page setup ---------------------------------------------
    // Slot 30 (flags in its low half, a zoom in its high half, -1 unset) and
    // slot 41 (a zoom that wins); false when nothing is stored.
    virtual bool GetSavedViewFlags(std::uint32_t& flags) const;
    virtual bool GetSavedZoom(std::int32_t& zoom) const;
    // The stored values, else the settings' defaults (680, 681) and (680, 682).
    virtual std::int32_t GetZoom() const;
    virtual std::uint32_t GetViewFlags() const;
    // Built on first use, freed with the content.
    PageSetup& GetPageSetup();
    // The tag appearance records kept between uses of the tag appearance
    // command; they go with the document's contents.
    std::vector<std::unique_ptr<TagAppearanceRecord>>& TagAppearanceList() { return tagAppearanceList_; }
    // The page setup sheet's OK: the record goes into the document's
    // properties (saved with it) and is read back from them; the document
    // is modified. False without properties.
    bool SetPageSetup(const PageSetup& setup);
    // The display flags and option of pictures written for output
    // (settings 1013/1018, 1013/1019); with bit 0x20 of the flags the low
    // five bits are the view's.
    std::uint32_t GetOutputDisplayFlags() const;
    std::int32_t GetOutputOption() const;
    // Print options (slot 34, else setting 706/720) and print zoom.
    std::uint32_t GetPrintOptions() const;
    std::int32_t GetPrintZoom() const;

    // ---- Writing through filters (DocumentExportRecords.cpp) ------------------------
    // Fills the filter's options and its graphics records from the settings
    // and the document before the filter opens target for writing.
    void PrepareExportOptions(FilterLibrary& filter, const FileSpec& target);
    // The files the last write for PDF reported (null when it kept none).
    const WrittenFileList* WrittenFiles() const { return writtenFiles_.get(); }
    // Appends a file the filter reports as written; false without a list.
    static bool RegisterWrittenFile(void* document, const TextString& name);
    // Runs the document manager to wrap file into wrappedTarget; waits.
    bool WrapDocument(const FileSpec& file, const FileSpec& wrappedTarget, bool readOnly);
    // Saves file and wraps it into wrappedTarget (a document that came from
    // a wrapped file).
    bool SaveAndWrap(const FileSpec& wrappedTarget, const FileSpec& file);

    // ---- Links ------------------------------------------------------------------------
    // A reference "file#target", "#target" or "target": 0 empty, 1 a target
    // of this document, 2 another file, 3 a target not found here, 4 this
    // document's own file without a target.
    virtual int ClassifyReference(const TextString& reference, bool targetOnly);
    // The named targets of the kinds in the mask: name and number each;
    // the count.
    virtual int ListTargets(ByteBuffer& list, std::uint32_t mask);
    // The named targets and labels under the key, in ListTargets' form; the
    // count.
    int ListKeys(ByteBuffer& list, const TextString& key);

    // ---- The document's part (a sub-document's own; nothing in a document) ----
    virtual bool StorePart(int) { return false; }
    virtual bool ReadPartAsTeX(ByteBuffer&) { return false; }
    // The part's plain text, a line per paragraph.
    virtual bool ReadPartText(ByteBuffer&) { return false; }

    // ---- The last session ---------------------------------------------------------
    // The key of document entry n of the session record (section 1274).
    static IniKey SessionKey(int n, int section = kSessionDocuments);
    static constexpr int kSessionDocuments = 1274;
    static constexpr int kSessionViews = 1277;
    // The places of the views' carets (the third entries).
    static constexpr int kSessionPositions = 1278;
    // Writes this document's entry n ("path,active view,first view,last view")
    // when it is titled and read-only or keeps its database beside it; its
    // views are numbered from viewCounter on (all of them with flags bit 4,
    // else the active one or the first), each writing its own view entry
    // (LumenwriteView::SaveViewForSession) with its saved positions numbered
    // from positionCounter on. False when nothing was written.
    bool RecordSessionEntry(int flags, int n, int& viewCounter, int& positionCounter, bool isRequestTarget, IniDbase& settings);
    // The n-th view (from 0) takes the focus and its window comes forward.
    void FocusView(int n);

    // ---- Views ------------------------------------------------------------------
    // The document changed: every view but the sender waits with its
    // painting until the document's next idle turn.
    void UpdateAllViews(LumenwriteView* sender);
    // The document's idle turn: a view waiting since a change repaints what
    // waited; a view whose layout has work left goes on with it (request ReqIdle).
    // Answers whether a view still has layout work it can take in a later turn.
    bool OnIdle();
    void AddView(LumenwriteView* view);
    void RemoveView(LumenwriteView* view);
    const std::vector<LumenwriteView*>& Views() const { return views_; }
    LumenwriteView* FirstEditView() const { return views_.empty() ? nullptr : views_.front(); }
    DocumentTemplate* Template() const { return template_; }
    // The part handle the document opened (its identity in the document file).
    PartTable::Document Identity() { return this; }

    // ---- Commands and their enabling -------------------------------------------
    // False when never saved (flag 0x8000), read-only, without a save
    // filter, or neither modified nor untitled.
    bool CanSave();
    // The Save command: the file itself (or the foreign file it edits) when
    // its folder is writable, after a question when the file is read-only;
    // Save As for an untitled document or one without a save filter.
    bool OnFileSave();
    // Runs a document command by id (Save, Save As, Close, the typesetting
    // commands through their hook); false when the document has none.
    bool OnCommand(unsigned id);
    // Whether a document command is enabled.
    bool IsCommandEnabled(unsigned id);
    // The typesetting commands are served by the typesetting layer when it
    // installs itself; without it they are disabled.
    using TypesetHook = std::function<bool(LumenwriteDoc& document, unsigned command, bool run)>;
    static void SetTypesetHook(TypesetHook hook);
    // Send Mail: the document saved and handed to the mail sender the
    // application installs (none: the command is disabled).
    bool OnFileSendMail();
    using MailSender = std::function<bool(const TextString& path)>;
    static void SetMailSender(MailSender sender);

    // The document dialogs (style, class options, properties) are run by
    // the dialogs layer above when it installs its runner; without one these
    // commands are disabled. The runner edits spec (a copy of the class line's
    // class and options) and the properties and answers the dialog's result:
    // for the style 0 cancel, 1 apply, 2 apply and read the document again;
    // for the others 1 for OK.
    struct DialogRequest {
        unsigned command = 0;
        DocumentClassSpec* spec = nullptr;
        DocumentProperties* properties = nullptr;
        TextString styleText;  // slot 32, at most 128 characters
        bool latexParent = false;
        bool untitled = false;
        bool modified = false;
    };
    using DialogRunner = std::function<int(LumenwriteDoc& document, DialogRequest& request)>;
    // commands: the dialogs the runner has (empty: all three).
    static void SetDialogRunner(DialogRunner runner, std::vector<unsigned> commands = {});
    // Whether the runner has the dialog of that command.
    static bool HasDialogRunner(unsigned command);
    // Stores a class and its options as the class line; the file is modified.
    void SetClassSpec(const DocumentClassSpec& spec);
    // The style dialog; after result 2 the document may be closed and read
    // again, so it must not be used afterwards.
    void OnDocumentStyle();
    void OnClassOptions();
    void OnDocumentProperties();
    // The document's properties were changed by a dialog: saved with the
    // file, and the document is modified.
    void MarkPropertiesModified();
    int lastDialogResult = 0;

    // ---- The request layer's view of the document --------------------------------
    bool ExecuteRequest(int mode, EngineRequest& request) override;
    // Applies a part command to the nodes of the document's part (8: the engine
    // changed, computed results are made again); when that reports changes
    // the views are redrawn. The change bits are OR-ed into flags; false
    // without a document file.
    bool ApplyPartRequest(int code, std::uint32_t& flags);
    DocumentCommandTarget* CommandTarget() override;
    TextString PathName() override { return pathName_; }
    const char* ProductName() override { return "Lumenwrite"; }
    TagProperties* GetTagProperties() override;

    // The clock of LastRevised (local time); the round trip fixes it.
    static void SetClock(std::function<std::time_t()> clock);

protected:
    // A sub-document works on its parent's document file and tag store
    // without owning them: lent here, given back before either goes.
    void BorrowContent(DocumentFileObject* file, TagPropertyStore* tags, int documentNumber);
    void ReturnContent();

private:
    bool LoadContent(const FileSpec& source, const FileSpec& working, FilterLibrary& filter);
    void ChooseSaveFilter(FilterLibrary& filter);
    bool SaveContent(const FileSpec& target, int saveType);
    // Asks what becomes of a read-only file that is saved over: 0 it stays
    // read-only, 1 it becomes writable, -1 cancelled.
    int AskReadOnlyChoice();
    // The window a dialog of the document opens over: the active view.
    QWidget* DialogParent();
    bool SaveAfterReadOnlyChoice(const FileSpec& target, int saveType);
    bool SaveOverReadOnly(const FileSpec& target, int saveType, bool keepReadOnly);
    // Save As under a wrapped name: the document is saved as ".tex" (or
    // into the file it edits) and wrapped; before is the format to restore.
    bool SaveAsWrapped(const FileSpec& wrapped, const DocumentFormat& before);
    TextString SaveFilterPath();
    bool BackupPreference();

    DocumentTemplate* template_;
    std::unique_ptr<DocumentFileObject> documentFile_;
    std::unique_ptr<TagPropertyStore> tagStore_;
    std::unique_ptr<DocumentTagSettings> tagSettings_;
    std::unique_ptr<RequestAdapter> requestAdapter_;
    DocumentFormat format_;
    bool isUntitled_ = true;
    bool isTemporaryCopy_ = false;
    bool readInPart_ = false;
    bool openMark_ = false;
    bool modified_ = false;
    bool inSaveDialog_ = false;
    bool folderWritable_ = false;
    FileSpec workingPath_;
    FileSpec shellCopyPath_;
    FileSpec companionA_;
    FileSpec companionB_;
    std::int16_t readOnlyMode_ = 0;
    std::int32_t kind_ = 0;
    TextString pathName_;
    TextString title_;
    std::uint16_t serialNumber_;
    std::vector<LumenwriteView*> views_;
    std::unique_ptr<PageSetup> pageSetup_;
    std::vector<std::unique_ptr<TagAppearanceRecord>> tagAppearanceList_;
    std::unique_ptr<WrittenFileList> writtenFiles_;
    // The pictures of the last RTF export (its folder goes with it).
    std::unique_ptr<ExportPictureHost> exportPictures_;
    bool closing_ = false;
};
