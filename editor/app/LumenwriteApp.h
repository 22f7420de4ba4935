// The editor's application object: start-up in its fixed order, the main
// loop's idle work and the shut-down, and the application-wide state and
// services the rest of the editor asks for.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "CommandTarget.h"
#include "DocumentFormat.h"
#include "DocumentHost.h"
#include "EngineSettings.h"
#include "FileSpec.h"
#include "OptionSlots.h"
#include "TextString.h"
#include "platform/afx/Afx.h"

#include <QPointer>

class AutoSubstitutions;
class CMainFrame;
namespace automation {
class AutomationServer;
}
class CSplashDlg;
class DocumentTemplate;
class LumenwriteDoc;
class LumenwriteView;
class FileTypeList;
class FontTables;
class GraphicsService;
class KeyedStringTable;
class IniDbase;
class AppPalette;
class JumpEntry;
class JumpHistory;
class KeyboardLayoutManager;
class ProgramMarkup;
class KeyedTableStore;
class PagedStore;
class ParserTableCache;
class QCursor;
class RecentFileList;
class ResIdSource;
class ResIdTable;
namespace lwp {
class SingleInstance;
class ResModule;
}  // namespace lwp

// Folder ids of GetFolderPath.
inline constexpr int kFolderProgram = 10002;
inline constexpr int kFolderInstallation = 10003;
inline constexpr int kFolderFilters = 10004;
inline constexpr int kFolderTemporary = 10007;
inline constexpr int kFolderData = 10008;

// One token of a command line: blanks and tabs separate tokens; a token
// that begins with a double quote runs to the next one (quotes dropped).
// position moves past the token; false when no token is left.
bool ParseCommandLineToken(std::string& token, const std::string& line, size_t& position);
// 1 for a switch whose second character (upper-cased) is I, N, Q or R; 0
// for a file name (shorter than 2 characters, not beginning with "/" or
// "-", or an absolute path: "/" with a further "/" not right after "/I");
// -1 for any other switch.
int ClassifyCommandLineToken(const std::string& token);

// What the command line asks.
struct CommandLineFlags {
    bool filesNamed = false;
    bool newDocument = true;
    bool splash = true;
    bool automation = true;
    bool registerOnly = false;
    // Started by the session bus for an automation client ("/Automation"):
    // no window and no documents until a client asks.
    bool runAutomated = false;
    std::string installationPath;
    std::vector<std::string> files;  // in order
};
// exists: whether a path names an existing file that may be written.
CommandLineFlags ReadCommandLine(const std::string& line, const std::function<bool(const std::string&)>& exists);

// The resource module's name from the language value: "lwz550" + its first
// four characters.
std::string ResourceModuleName(const std::string& language);

// The start-up steps, in order, as they run (for the tests and the log).
enum class StartStep {
    kInstanceName = 1,
    kSingleInstance,
    kResources,
    kCaptions,
    kCommandLine,
    kCrashReport,
    kAlertSink,
    kFolders,
    kCharacterTables,
    kSettings,
    kPageCache,
    kDataFolder,
    kLinkHistory,
    kMainFrame,
    kSplash,
    kDefaultSettings,
    kTempFolder,
    kContentStore,
    kServices,
    kFileTypes,
    kKeyTable,
    kEditingOptions,
    kSecondaryResources,
    kRecentFiles,
    kTemplates,
    kShell,
    kStartDocuments,
    kShown,
};

class LumenwriteApp;

// The settings database and the program's folders as the computation
// engine reads them.
class AppEngineSettings : public EngineSettings {
public:
    explicit AppEngineSettings(LumenwriteApp& app) : app_(app) {}
    bool GetInt(int section, int key, std::int32_t& out) override;
    bool GetText(int section, int key, TextString& out) override;
    TextString ProgramFolder() override;
    TextString TranscriptFolder() override;

private:
    LumenwriteApp& app_;
};

// Where the Open and Save As dialogs went while a test watches: the hook
// answers instead of a dialog (save: a Save As dialog; proposed: the name
// offered; false: cancelled).
using FileDialogHook = std::function<bool(bool save, const std::string& proposed, std::string& chosen)>;
void SetFileDialogHook(FileDialogHook hook);
// A Save As for a file printed to, started in folder, the default extension
// "prn", the filter given as "text|pattern|..." pairs ("" when refused).
std::string AskPrintFilePath(const std::string& folder, const std::string& title, const std::string& filter);
// A Save As for a file of the default extension suffix, proposing the path
// proposed, the filter as above ("" when refused).
std::string AskSaveFilePath(const std::string& proposed, const std::string& title, const std::string& filter, const std::string& suffix);
// An Open dialog for one existing file, started in folder, the filter as
// above ("" when refused).
std::string AskOpenFilePath(const std::string& folder, const std::string& title, const std::string& filter);
// Files to open, chosen in the file dialog with the filters of a
// "description|pattern|" text (or answered by the file dialog hook, one
// file a line); empty when cancelled.
std::vector<std::string> AskOpenFileNames(QWidget* parent, const std::string& folder, const std::string& title, const std::string& filter,
                                          const std::string& defaultSuffix);

class LumenwriteApp : public afx::CWinApp, public CLumenwriteApp, public DocumentHost {
public:
    LumenwriteApp();
    ~LumenwriteApp() override;

    // ---- CWinApp ---------------------------------------------------------------------
    bool InitInstance() override;
    int Run() override;
    bool OnIdle(long count) override;
    int ExitInstance() override;
    int DoMessageBox(const std::string& text, unsigned type, unsigned helpId) override;

    // ---- Start-up --------------------------------------------------------------------
    // False when another instance took over (the files handed to it).
    bool ActivatePreviousInstance();
    // The resource module's path and whether the language value was read;
    // language receives the whole value.
    bool LoadResourceLibrary(std::string& moduleName, std::string& fallbackName, std::string& language);
    bool InitFolders(const std::string& installationPath);
    void ChooseTempFolder();
    void BuildMessageCaptions();
    std::string GetProgramVersionText() const;
    // Writes the service file through which the session bus starts the
    // editor for an automation client (alert 5340 when it cannot).
    void RegisterAutomationActivation();
    const std::vector<StartStep>& StepsRun() const { return steps_; }

    // ---- Main loop and shut-down -------------------------------------------------------
    // After an unhandled failure: save what can be saved, drop the alert
    // sink, tell the user where the report is.
    void EmergencySave();
    void CheckOpenFiles();
    void RecordSession();
    int GetSessionFlags();
    // Saves modified documents in an emergency (the document layer sets it).
    std::function<void()> saveAllModified;
    // The frame's timer passes: every document saves itself when it can, and
    // checks the free space of its working store. The document layer sets
    // what each does for its documents.
    void AutosavePass()
    {
        if (saveDocumentsIfPossible) saveDocumentsIfPossible();
    }
    void DiskSpacePass()
    {
        if (checkWorkingDiskSpace) checkWorkingDiskSpace();
    }
    std::function<void()> saveDocumentsIfPossible;
    std::function<void()> checkWorkingDiskSpace;

    // ---- Documents ---------------------------------------------------------------------
    // The open of every request: the kind of file decides, the pending
    // format carries it to the document; the document or null.
    LumenwriteDoc* OpenDocumentFile(const std::string& path);
    LumenwriteDoc* OpenWithPreparation(const std::string& path, FileTypeList* types, int filterIndex, int typeId, bool rememberFolder,
                                       bool noReconciliation);
    bool PrepareOpen(const std::string& path, FileTypeList* types, int filterIndex, int typeId);
    // After an open found a document that was already open: a modified one
    // is offered for reopening; true when it was reopened.
    bool ReconcileOpenedDocument(LumenwriteDoc*& document, const std::string& requested);
    LumenwriteDoc* FindOpenDocument(const std::string& path) const;
    bool IsForeignFile(const std::string& path) const;
    bool OpenWithShell(const std::string& path);
    // Stops the plot viewer the computation engine may have started (the
    // first process running "VCamLWX.exe", any case); run at exit.
    static void TerminateHelperProcesses();
    // A link "file#target": the file found (as a URL, an absolute path, or
    // beside the referring document, in the data, program or installation
    // folder), opened or handed to the shell, and the jump to the target
    // queued to its view with the open mode (63 for the command line).
    LumenwriteDoc* OpenLinkTarget(LumenwriteView* view, const std::string& text, int mode);
    LumenwriteDoc* ResolveLinkTarget(const std::string& name, const std::string& target, const std::string& referring);
    // The link history: a view that takes the focus from another
    // document's records both places; back and forward visit them.
    void RecordFocusChange(LumenwriteView* view);
    void AddHistoryEntry(LumenwriteDoc& document, const TextString& location);
    void VisitHistoryEntry(const JumpEntry* entry);
    void OnHistoryBack();
    void OnHistoryForward();
    // The link history dialog: the chosen entry is visited.
    void OnLinkHistory();
    // Whether a file chosen in a save or export dialog belongs to an open
    // document: 1 none, 2 the file itself is open, 3 the wrapped file of an
    // open ".tex", 4 the ".tex" a wrapped document edits, 5 the wrapped
    // file of such a ".tex"; the document's path (and for 5 the source).
    int FindRelatedOpenDocument(const std::string& path, std::string& documentPath, std::string& sourcePath) const;
    // The help folders (settings 650/651, else 650/655): whether a path lies
    // in one, and a name opened from the first in which it exists (or that
    // is a URL); null when none.
    bool IsInHelpFolder(const std::string& path) const;
    LumenwriteDoc* OpenInHelpFolder(const std::string& name, FileTypeList* types);
    DocumentTemplate* Template(int which) const { return templates_[which].get(); }
    // The documents of the main template, oldest first.
    std::vector<LumenwriteDoc*> Documents() const;
    // The document of the active document window, or null.
    LumenwriteDoc* ActiveDocument() const;
    // Asks every document before it closes (the save prompts); false when
    // one was cancelled, and then nothing more is closed.
    bool SaveAllModified();
    void CloseAllDocuments();
    // The application's file commands.
    void OnFileOpen();
    // Tools > Save Settings to File, Load Settings from File (which ends the
    // program) and Document Manager.
    void OnSaveSettingsFile();
    void OnLoadSettingsFile();
    void OnDocumentManager();
    // Whether a settings file may be loaded: its check passes, or the user
    // agrees to one of another version or product; otherwise said why.
    bool CheckSettingsFile(const std::string& path);
    // File > Open Location, File > Import LaTeX (the outside converter
    // writes the document beside the LaTeX file), Help > Search Help, the
    // help documents of section 650 and the two outside programs of Tools.
    void OnOpenLocation();
    void OnImportLatex();
    void OnHelpSearch();
    // The path of the help index (empty when there is none).
    std::string HelpIndexPath() const;
    void OpenHelpDocument(int key);
    void RunOutsideProgram(int section);
    void OnFileSaveAll();
    // The document commands of the active document (Save, Save As, Close,
    // typesetting); false when no document takes them.
    bool OnDocumentCommand(unsigned id);
    DocumentFormat& PendingFormatRecord() { return pendingFormat_; }
    // File > New: during start-up a new document at once, afterwards the
    // shell dialog first (Cancel makes none).
    void NewDocumentCommand();
    // A new untitled document from the chosen shell (else the default
    // one) in a window of its own; null when none was made.
    LumenwriteDoc* NewDocument();
    // The empty document of the start closes (unless changed) when the
    // first file opens; true when it was settled already or closed now.
    bool CloseStartupDocument();
    // False while the empty document of the start stands untouched, so that
    // the next window may take its place.
    bool IsStartupDocumentModified() const;
    // The shells folder of the settings, else the program's "shells".
    FileSpec ShellsFolder();
    // The default shell: the file of (733, 736) in the shells folder,
    // ".shl" added when the name lacks it.
    FileSpec GetShellDocumentPath();
    const FileSpec& DefaultShell() const { return defaultShell_; }
    void SetChosenShell(const FileSpec& shell) { chosenShell_ = shell; }
    // The document of a view inside a dialog, working on a part of the
    // parent's file (filled with the text when one is given); null when it
    // cannot be bound.
    LumenwriteDoc* CreateSubDocument(LumenwriteDoc* parent, std::int32_t kind, const char* text, std::uint32_t length);
    // Request mode 4: the open documents of a path take the LaTeX parent
    // the view's sub-file command names.
    bool TellLatexParent(const EngineRequest& request);
    // A quiz (".qiz", or " as .qiz") is converted by the form runner, not
    // opened as it is.
    bool IsQuizFile(const std::string& path) const;
    // Whether the file (or the kind extension given with " as ") has one
    // of these extensions, case ignored.
    bool IsFileOfKind(const std::string& path, std::initializer_list<const char*> extensions) const;
    // An RTF file (".rtf", or " as .rtf") is converted to LaTeX first.
    bool IsRtfFile(const std::string& path) const;
    // Whether the converted document can be written beside path (alert 5229
    // when not).
    bool CheckFolderWritable(const std::string& path) const;
    // A wrapped document (".rap", ".msg", or " as " one of them) is
    // unwrapped by the document manager before it opens.
    bool IsWrappedFile(const std::string& path) const;
    // The main document a wrapped file names, in the wrapped file's folder;
    // empty when it names none (or is a URL).
    static std::string ReadWrappedMainDocument(const std::string& wrapped);
    // The flag bits of a status word of the manager's listing or of a
    // condition of setting (1317, 1322): a category, then "newer",
    // "readonly", "exist", "excluded", "openfailed".
    static std::uint32_t ParseWrapStatus(const std::string& text);
    // False when the user declined to unwrap over the files the conditions
    // name.
    bool CheckWrappedConflicts(const std::string& path);
    // Runs the manager on the wrapped file and finds its main document
    // (empty, and said, when there is none); false only when the user
    // declined.
    bool UnwrapDocument(const std::string& options, const std::string& path, std::string& mainDocument, bool findMainDocument);
    // The manager's options for unwrapping path (the setting without its
    // own output and mode switches, read-only where the file is, then "/u").
    std::string UnwrapOptions(const std::string& path) const;
    // Posts the quiz to the form runner's program and hands its answer (a
    // minimal document when it gave none) over for opening; false always:
    // the document comes later.
    bool ConvertQuizFile(const std::string& path);
    // A conversion's text into a new temporary file, opened (and deleted)
    // when the main loop is free.
    void WriteConvertedText(const TextString& text);
    // An existing file opened when the main loop is free.
    void HandOverFile(const std::string& path);
    // Opens the handed-over file (a temporary one read-only, deleted after);
    // when it is missing and a folder id is given, its name in that folder.
    int OpenHandedOverFile(bool permanent, int folderId);

    // ---- DocumentHost ------------------------------------------------------------------
    TextString FolderPath(int id) override { return GetFolderPath(id); }
    IniDbase* Settings() override { return settings_.get(); }
    FontTables* MathFonts() override { return fontTables_.get(); }
    PagedStore& Pages() override { return *pages_; }
    KeyedTableStore* SharedStore() override { return contentStore_.get(); }
    KeyedStringTable* FunctionKeys() override { return functionKeys_.get(); }
    const DocumentFormat& PendingFormat() override { return pendingFormat_; }
    FileTypeList* SaveTypes() override { return fileTypes_[kOpenSaveTypes].get(); }
    FileTypeList* ExportTypes(std::uint32_t documentFlags) override;
    int SavingAllMode() override { return savingAllMode_; }
    bool Crashed() override { return crashed_; }
    bool ShouldRecordFile(const TextString& path) override;
    void AddToRecentFiles(const TextString& path) override;
    int FreeDocumentNumber(const LumenwriteDoc* asking) override;
    bool AskSaveAsPath(LumenwriteDoc& document, const TextString& proposed, FileTypeList& types, int& typeIndex, TextString& chosen,
                       bool& readOnly, int codePageMode) override;
    LumenwriteView* ActiveView() override;
    bool ShowDialog6462(const EngineRequest* request) override;
    bool HasDialog6462() override;
    void EditViewActivated(LumenwriteView* view) override;
    void SetFrameViewState(bool readOnly, int maximumZoom, int minimumZoom) override;
    bool SetPaintIdle(bool idle) override;
    bool PaintInProgress() override;
    QRect NextDocumentPosition(bool firstWindowOfDocument) override;
    FileTypeList* InsertTypes() override { return fileTypes_[2].get(); }
    FileTypeList* PictureTypes() override;
    bool ComputationAvailable() override;
    void FollowLink(LumenwriteView* from, const TextString& link, int mode) override { OpenLinkTarget(from, link.c_str(), mode); }
    void DocumentClosing(LumenwriteDoc* document) override;
    void CloseLeastRecentDocuments() override;
    void SetStatusText(const TextString& text) override { SetStatusText(6, text.c_str(), text.IsEmpty()); }
    void NestWaitCursor(bool enter) override;

    // ---- Services and state ------------------------------------------------------------
    TextString GetFolderPath(int id) override;
    PagedStore* PageCache() const { return pages_.get(); }
    KeyedTableStore* ContentStore() const { return contentStore_.get(); }
    KeyboardLayoutManager* Keyboard() const { return keyboard_.get(); }
    JumpHistory* LinkHistory() const { return linkHistory_.get(); }
    ResIdTable* NameTable(unsigned id) const;
    AutoSubstitutions* Substitutions() const { return autoSubstitutions_.get(); }
    // The program's copy of the substitution switch (true: off).
    void SetSubstitutionOff(bool off) { editingOptions_[12] = off ? 1 : 0; }
    // Takes the editing options again from the settings (after the user
    // setup sheet wrote them).
    void ReadEditingOptions();
    // Every view of every document lays out and draws itself again (after
    // a change of a setting its drawing depends on).
    void RefreshAllViews();
    FontTables* Fonts() const { return fontTables_.get(); }
    GraphicsService* Graphics() const { return graphics_.get(); }
    // The palette the program's pictures are realised with; made at
    // start-up with its mode from the settings.
    AppPalette* Palette() const { return palette_.get(); }
    // The open types, the open-and-save types and the export types of the
    // document types' section; the Export command's own section.
    static constexpr int kExportTypesSection = 746;
    enum FileTypeKind { kOpenTypes = 0, kOpenSaveTypes = 1, kExportTypes = 2 };
    FileTypeList* FileTypes(FileTypeKind which) const { return fileTypes_[which].get(); }
    RecentFileList* RecentFiles() const { return recentFiles_.get(); }
    // The application's function-key table, which the tag stores share.
    KeyedStringTable* FunctionKeys() const { return functionKeys_.get(); }
    // After a document opened: into the recent-file list when the open
    // allows it.
    void AddToRecentFileList(const std::string& path);
    // Whether the open in progress goes into the recent-file list, and the
    // file-type text it opens with.
    bool recordInRecentFiles = true;
    TextString openFileType;
    CMainFrame* MainFrame() const { return frame_; }
    const TextString& InstanceName() const { return instanceName_; }
    const TextString& Caption(int which) const { return captions_[which]; }
    bool StartupFinished() const { return startupFinished_; }
    bool StartupEnded() const { return startupEnded_; }
    int SavingAllMode() const { return savingAllMode_; }
    const CommandLineFlags& CommandLine() const { return commandLine_; }
    const std::vector<std::string>& HandedOverFiles() const { return handedOver_; }
    lwp::ResModule* SecondaryResources() const { return secondary_.get(); }
    const ByteBuffer& CharacterTable(int index) const { return characterTables_[index]; }

    // Profile values in the settings database, by section and entry name.
    int GetProfileInt(const char* section, const char* entry, int defaultValue);
    TextString GetProfileString(const char* section, const char* entry, const char* defaultValue);
    bool WriteProfileInt(const char* section, const char* entry, int value);
    bool WriteProfileString(const char* section, const char* entry, const char* value);

    // Cursors.
    void NestEngineCursor(bool enter);
    void SetBusyCursor(bool on, bool engine);
    int WaitLevel() const { return waitLevel_; }

    // Keyboard layouts and code pages (answers without the manager in
    // parentheses in their comments).
    void SetKeyboardLayout(const std::string& layout);
    void UpdateKeyboardLayout() override;
    unsigned GetKeyboardCodePage();  // (the ANSI code page)
    unsigned GetSystemCodePage();  // (the ANSI code page)
    int GetSystemCharset();
    std::uint32_t GetSystemCodePageBits();
    void GetCharsets(int& system, int& layout);  // (1, 1)
    bool IsDoubleByteSystem();  // (false)
    int WideCharToKeyboardBytes(char16_t ch, char* out, int size, bool verify, bool tryKeyboard);
    bool AttachSharedInputContext(QWidget* window);
    bool RestoreInputContext(QWidget* window);
    bool PlaceComposition(QWidget* window, int height, int x, int y);
    bool IsImeOpen(QWidget* window);
    void UpdateImeForMath(QWidget* window, bool changed, bool inMathematics);

    // ---- The request layer's view of the application -------------------------------------
    ViewRequestEntry* GetActiveEditView() override { return activeView_; }
    CLumenwriteDoc* GetRequestTarget() override { return activeDocument_; }
    void SetRequestTargets(ViewRequestEntry* view, CLumenwriteDoc* document);
    bool ExecuteRequest(int mode, EngineRequest& request) override;
    // Stops a running engine and starts the engine of that number (0: none);
    // a failed start is told and the setting cleared for the next start.
    bool StartEngineAtStartup(int engine);
    void SetStatusText(int pane, const char* text, bool clear) override;
    using DocumentHost::SetStatusText;
    void BeginWaitCursor() override { NestWaitCursor(true); }
    void EndWaitCursor() override { NestWaitCursor(false); }
    void SetBusyDisplay(bool on) override { SetBusyCursor(on, false); }
    bool UserAbort() override { return false; }
    void CaretContextDisplay(const OptionSlots& context, bool withMessage) override;
    // The tags in force at the active view's caret, into the tag bar.
    void ShowCaretTags();
    OptionSlots& AppOptionSlots() override { return optionSlots_; }
    AlertSink* GetAlertSink() override;
    int GetLoginName(char* buffer, std::uint32_t& size) override;
    bool ResolveFragmentFile(const TextString& path, TextString& resolved) override;
    // The top LaTeX parent of a file; false when it names none.
    bool ReadParentSpec(const FileSpec& file, FileSpec& parent) override;
    bool OpenTexCompanion(const TextString&, int) override { return false; }
    ParserTableCache* ParserTables() override { return parserTables_.get(); }
    ResIdTable* ResIds() override { return NameTable(13000); }
    std::int32_t GetKeyboardLayoutFlag() override;
    bool GetKeyboardLayoutInfo(std::int32_t& first, std::int32_t& second) override;
    std::int32_t GetLayoutCodePage() override { return static_cast<std::int32_t>(GetKeyboardCodePage()); }
    int WideCharToKeyboardBytes(char16_t ch, char* buffer, int size, std::uint32_t flags) override;

    // ---- Computation lock and file switches -------------------------------------------
    // After each open: a document that forbids computation blocks it.
    void NoteDocumentOpened(LumenwriteDoc& document);
    // Before a document closes: blocked while another open one forbids it.
    void NoteDocumentClosing(LumenwriteDoc& document);
    bool IsComputationBlocked() const { return computationBlocked_; }
    // Not blocked and an engine running.
    bool CanCompute() const;
    // Asked by the engine every few milliseconds while it computes: the
    // program paints and serves its automation clients meanwhile (the
    // user's other input waits out the computation), and the answer is
    // true once the user or an automation client asked to stop.
    bool PollDuringComputation();
    // Asks the running computation to stop (the stop command, its key,
    // or automation); outside a computation it does nothing.
    void RequestComputationStop();
    bool IsComputing() const { return computing_; }
    bool IsNetworkFilesSwitchOn() const { return ReadFileSwitch(633); }
    bool IsRemovableFilesSwitchOn() const { return ReadFileSwitch(634); }
    void SetNetworkFilesSwitch(bool on) { WriteFileSwitch(633, on); }
    void SetRemovableFilesSwitch(bool on) { WriteFileSwitch(634, on); }
    static constexpr unsigned GetDocTemplateResourceId() { return 14; }

private:
    bool ReadFileSwitch(int key) const;
    void WriteFileSwitch(int key, bool on);
    bool computationBlocked_ = false;
    bool computing_ = false;  // inside PollDuringComputation
    bool stopRequested_ = false;  // a stop asked during the computation
    void Step(StartStep step) { steps_.push_back(step); }
    bool FailResources(bool valueRead, const std::string& fallbackName);
    void LoadCharacterTables();
    void SeedDefaultSettings();
    void InstallMarkupServices();
    void RemoveMarkupServices();
    void CreateServices();
    void LoadSecondaryResources();
    void LoadFileTypeLists();
    void CreateRecentFileList();
    void OnHandedFile(const std::string& file);
    void CreateDocumentTemplates();
    // Makes the document types known to the desktop (the user's own XDG
    // folders); altSettings is the /I settings file, empty when none.
    void RegisterShellNew(const std::string& altSettings);
    void OpenStartDocuments();
    // The documents of the last session, opened again; false when no
    // session was recorded.
    bool RestoreSession();
    // A restored document's further windows, up to its recorded count.
    void RestoreFurtherWindows(LumenwriteDoc& document, const std::string& entry);
    void ConnectDocumentWindows();
    void OnActivatedByLaterStart();
    bool IsUsableTempFolder(const std::string& folder) const;

    std::vector<StartStep> steps_;
    CommandLineFlags commandLine_;
    TextString instanceName_;
    TextString captions_[3];  // warning, error, information
    std::string programPath_;
    std::string programFolder_;
    std::string installationFolder_;
    std::string dataFolder_;
    std::string tempFolder_;
    std::string language_;
    std::unique_ptr<lwp::SingleInstance> instance_;
    std::unique_ptr<lwp::ResModule> resources_;
    std::unique_ptr<lwp::ResModule> secondary_;
    ByteBuffer schema_;
    ByteBuffer characterTables_[5];
    std::unique_ptr<IniDbase> settings_;
    std::unique_ptr<EngineSettings> engineSettings_;
    std::unique_ptr<PagedStore> pages_;
    std::unique_ptr<KeyedTableStore> contentStore_;
    std::unique_ptr<KeyboardLayoutManager> keyboard_;
    std::unique_ptr<JumpHistory> linkHistory_;
    std::unique_ptr<ParserTableCache> parserTables_;
    std::unique_ptr<FontTables> fontTables_;
    std::unique_ptr<AutoSubstitutions> autoSubstitutions_;
    std::unique_ptr<GraphicsService> graphics_;
    std::unique_ptr<AppPalette> palette_;
    std::unique_ptr<FileTypeList> fileTypes_[3];
    std::unique_ptr<FileTypeList> exportTypes_;
    std::unique_ptr<RecentFileList> recentFiles_;
    std::unique_ptr<KeyedStringTable> functionKeys_;
    struct NameTableEntry {
        unsigned id;
        std::unique_ptr<ResIdSource> source;
        std::unique_ptr<ResIdTable> table;
    };
    std::vector<NameTableEntry> nameTables_;
    // The character names and TeX writers the model uses (installed while
    // the name table lives).
    std::unique_ptr<ProgramMarkup> markup_;
    OptionSlots optionSlots_;
    CMainFrame* frame_ = nullptr;
    QPointer<CSplashDlg> splash_;  // a child of the frame until start-up ends
    ViewRequestEntry* activeView_ = nullptr;
    CLumenwriteDoc* activeDocument_ = nullptr;
    std::vector<std::string> handedOver_;
    std::unique_ptr<DocumentTemplate> templates_[2];
    FileSpec defaultShell_;
    std::string handOverFile_;
    bool temporaryHandOver_ = false;
    FileSpec chosenShell_;
    DocumentFormat pendingFormat_;
    // Whether the last open was meant for the editor (not the shell).
    bool lastOpenToEditor_ = true;
    // While a history entry is visited: focus changes record nothing.
    bool navigating_ = false;
    std::int16_t waitLevel_ = 0;
    std::int16_t engineLevel_ = 0;
    std::unique_ptr<QCursor> engineCursor_;
    bool imeClosedForMath_ = false;
    bool saveOption_ = false;
    int editingOptions_[13] = {};
    int savingAllMode_ = 0;
    bool crashed_ = false;
    bool startupFinished_ = false;
    bool startupSettled_ = true;
    bool startupEnded_ = false;
    long lastFileCheck_ = 0;
    bool checkingFiles_ = false;
    // The automation objects served to other programs; last, so that it
    // goes before the documents and the frame it reaches.
    std::unique_ptr<automation::AutomationServer> automation_;
};

// The application object, null before it is constructed.
LumenwriteApp* GetShellApp();

// The program's entry: start-up, loop, exit code. A display must be known
// (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), else a message and 2.
int LumenwriteMain(int argc, char** argv);
