// The application's documents: the two templates, opening files by kind,
// the documents of the start, the file commands, the save prompts before
// the program ends, and the check of open files against the disk.
#include <QFileDialog>

#include "FileNameField.h"
#include <QMdiArea>
#include <QMdiSubWindow>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "AlertSink.h"
#include "AppAlerts.h"
#include "AsciiText.h"
#include "ChildFrame.h"
#include "DateStamp.h"
#include "DocumentCommands.h"
#include "EditController.h"
#include "EngineManager.h"
#include "EngineRequest.h"
#include "GraphicsService.h"
#include "RequestCodes.h"
#include "RequestRouting.h"
#include "DocumentTemplate.h"
#include "FileTypeList.h"
#include "FileDialogs.h"
#include "FileUtil.h"
#include "LatexParent.h"
#include "LumenwriteApp.h"
#include "OutsidePrograms.h"
#include "Automation.h"
#include "LumenwriteDoc.h"
#include "LumenwriteSubDoc.h"
#include "DlgView.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "RecentFileList.h"
#include "StringIds.h"
#include "TextConvert.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"
#include "AlertIds.h"

// Turns a file name from the menu, command line, last session or a link into an open document
// window, and keeps those windows in step with settings and disk. A request normally goes through
// PrepareOpen, which fills the shared pendingFormat_, then OpenDocumentFile, which hands the file
// to the desktop, converts it, or loads it through templates_[0]. Because pendingFormat_ carries
// state between calls, it has to be cleared once an open is over. activeView_ and activeDocument_
// hold the current request targets, and lastOpenToEditor_ tells link handling whether a null
// result went to the desktop. CreateDocumentTemplates must run before the rest.
extern char** environ;

namespace {

constexpr int kRead = RegistryStore::kHiveUserThenMachine;
// Settings are looked up with kRead but written with kWrite, so a value stored here goes to the
// user's hive and leaves the machine's untouched.
constexpr int kWrite = RegistryStore::kHiveUser;

constexpr int kCommandLineLinkMode = 63;

constexpr int kSessionSection = 1274;
constexpr int kSessionActive = 1275;

constexpr std::int32_t kPlaceReachedByLink = 3;
// The number of File menu entries wired in ConnectDocumentWindows. Command ids run from
// kFirstRecentFile up to kFirstRecentFile + 15, and the offset is the index in the recent list.
constexpr unsigned kRecentFileCommands = 16;

constexpr unsigned kConvertedNoticeCaption = 4697;
constexpr unsigned kConvertedNotice = 5254;

// The template's resource id and the name of untitled documents.
constexpr unsigned kTemplateResource = 14;
constexpr unsigned kUntitledName = 4163;

// When set, this hook answers in place of the file dialogs. Its first argument is true for a save
// and false for an open, its second is the proposed path or folder, and a false result counts as
// cancelled.
FileDialogHook gFileDialogHook;

// Gives the lowered extension with its dot, or an empty string. A dot before the last slash
// belongs to a folder, so "/home/a.b/notes" has no extension, while "/home/a.b/Notes.TEX" gives
// ".tex".
std::string Extension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return asciitext::Lowered(path.substr(dot));
}

// " as .tex" and the other kind extensions at the end of a requested name.
bool SplitKindExtension(const std::string& name, std::string& base, std::string& extension)
{
    // The suffix is matched without regard to case, but the extension handed back is the
    // lower-case one of this table: "data.txt as .TEX" gives the base "data.txt" and ".tex". A
    // name that is nothing but the suffix is not split, because the base would be empty.
    static const char* const kKinds[] = {".tex", ".shl", ".qiz", ".rap", ".msg"};
    for (const char* kind : kKinds) {
        const std::string suffix = std::string(" as ") + kind;
        if (name.size() <= suffix.size()) continue;
        const std::string tail = asciitext::Lowered(name.substr(name.size() - suffix.size()));
        if (tail == suffix) {
            base = name.substr(0, name.size() - suffix.size());
            extension = kind;
            return true;
        }
    }
    // Both outputs stay untouched here. PrepareOpen and ResolveLinkTarget rely on that: they pass
    // in an empty extension and take one that is still empty to mean that no kind was requested.
    return false;
}

}  // namespace

void SetFileDialogHook(FileDialogHook hook) { gFileDialogHook = std::move(hook); }

std::string AskPrintFilePath(const std::string& folder, const std::string& title, const std::string& filter)
{
    return AskSaveFilePath(folder, title, filter, "prn");
}

// Returns an empty string when the user cancels, so callers need no separate flag. The hook is
// asked first and no dialog is built if there is one; title, filter and suffix play no part then.
std::string AskSaveFilePath(const std::string& proposed, const std::string& title, const std::string& filter, const std::string& suffix)
{
    std::string chosen;
    if (gFileDialogHook) return gFileDialogHook(true, proposed, chosen) ? chosen : std::string();
    QStringList filters;
    // The filter text is a list of pairs, "description|pattern|description|pattern". Only the
    // descriptions at even positions are used, so a description has to contain its own pattern, as
    // in "Text (*.txt)|*.txt". Empty parts are dropped, which means an empty half would shift the
    // pairs after it.
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); i += 2) filters << parts[i];
    QFileDialog dialog(nullptr, QString::fromUtf8(title.c_str()), QString::fromUtf8(proposed.c_str()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Qt adds this suffix when the user types a name without one, so "out" with the suffix "prn"
    // comes back as "out.prn".
    dialog.setDefaultSuffix(QString::fromUtf8(suffix.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().front().toStdString();
}

std::string AskOpenFilePath(const std::string& folder, const std::string& title, const std::string& filter)
{
    std::string chosen;
    if (gFileDialogHook) return gFileDialogHook(false, folder, chosen) ? chosen : std::string();
    QStringList filters;
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Unlike the save dialog, this one joins both halves of a pair: "LaTeX|*.tex" becomes "LaTeX
    // (*.tex)". value() gives an empty string for a missing last pattern, where an index past the
    // end would be invalid.
    for (qsizetype i = 0; i < parts.size(); i += 2) filters << parts[i] + QStringLiteral(" (") + parts.value(i + 1) + ')';
    QFileDialog dialog(nullptr, QString::fromUtf8(title.c_str()), QString::fromUtf8(folder.c_str()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().front().toStdString();
}

// Returns the chosen files in the dialog's order, or an empty vector on cancel. The filter text is
// turned into Qt filters by NameFiltersFromText, and an entry for all files is added last.
std::vector<std::string> AskOpenFileNames(QWidget* parent, const std::string& folder, const std::string& title, const std::string& filter,
                                          const std::string& defaultSuffix)
{
    std::vector<std::string> files;
    std::string chosen;
    if (gFileDialogHook) {
        // The hook may answer several files, one per line.
        if (!gFileDialogHook(false, folder, chosen)) return files;
        std::size_t from = 0;
        // Splits at newlines and skips empty lines. For "a.tex\n\nb.tex" the pieces are 0 to 5,
        // then 6 to 6, which is empty, then 7 to 12. The last piece ends at the text's size, so
        // the next start is one past it and the loop stops.
        while (from <= chosen.size()) {
            const std::size_t end = std::min(chosen.find('\n', from), chosen.size());
            if (end > from) files.push_back(chosen.substr(from, end - from));
            from = end + 1;
        }
        return files;
    }
    QStringList filters = NameFiltersFromText(filter);
    filters << QStringLiteral("All files (*)");
    QFileDialog dialog(parent, QString::fromUtf8(title.c_str()), QString::fromUtf8(folder.c_str()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromUtf8(defaultSuffix.c_str()));
    if (dialog.exec() != QDialog::Accepted) return files;
    for (const QString& name : dialog.selectedFiles()) files.push_back(name.toStdString());
    return files;
}

// ---- Templates and the documents of the start ------------------------------------------------

void LumenwriteApp::CreateDocumentTemplates()
{
    // The untitled name must not be empty: VisitHistoryEntry compares the start of a history path
    // with it, and an empty prefix would match every path, so files would be taken for untitled
    // documents.
    TextString untitled = GetResText(kUntitledName);
    if (untitled.IsEmpty()) untitled = TextString("Untitled");
    // The main template shows its documents in the frame's client area; the
    // second serves the documents of views inside dialogs, which have no
    // window of their own.
    templates_[0] = std::make_unique<DocumentTemplate>(kTemplateResource, untitled, frame_->MDIClient());
    templates_[1] = std::make_unique<DocumentTemplate>(
        kTemplateResource, untitled, nullptr,
        [](DocumentTemplate* owner) -> std::unique_ptr<LumenwriteDoc> { return std::make_unique<LumenwriteSubDoc>(owner); });
    // The host is registered before the commands are connected, and both need the templates made
    // above, since handlers such as the one for a new window go straight to templates_[0].
    Services().documentHost = this;
    ConnectDocumentWindows();
    // The passes of the frame's timer and the emergency exit reach every
    // document.
    saveDocumentsIfPossible = [this] {
        for (LumenwriteDoc* document : Documents()) document->SaveIfPossible();
    };
    checkWorkingDiskSpace = [this] {
        for (LumenwriteDoc* document : Documents()) document->CheckWorkingDiskSpace();
    };
    // Only ever run after an unhandled failure (also from the crash
    // handler): the modified documents go beside their files as ".dmp".
    saveAllModified = [this] {
        crashed_ = true;
        savingAllMode_ = 2;
        for (LumenwriteDoc* document : Documents()) document->SaveModified();
    };
}

void LumenwriteApp::ConnectDocumentWindows()
{
    // The id is captured by value in each handler, because the loop variable is gone by the time a
    // command arrives. OnDocumentCommand then passes the id to whichever document is active at
    // that moment.
    for (unsigned id : {viewcmd::kFileClose, viewcmd::kFileSave, viewcmd::kFileSaveAs, viewcmd::kExport})
        frame_->SetCommandHandler(id, [this, id] { OnDocumentCommand(id); });
    for (unsigned id = viewcmd::kFirstLinkCommand; id <= viewcmd::kLastLinkCommand; ++id)
        frame_->SetCommandHandler(id, [this, id] { OnDocumentCommand(id); });
    for (unsigned id = viewcmd::kFirstTypesetCommand; id <= viewcmd::kLastTypesetCommand; ++id)
        frame_->SetCommandHandler(id, [this, id] { OnDocumentCommand(id); });
    frame_->SetCommandHandler(viewcmd::kFileNew, [this] { NewDocumentCommand(); });
    frame_->SetCommandHandler(viewcmd::kFileOpen, [this] { OnFileOpen(); });
    frame_->SetCommandHandler(viewcmd::kSaveAll, [this] { OnFileSaveAll(); });
    frame_->SetCommandHandler(viewcmd::kLinkHistoryBack, [this] { OnHistoryBack(); });
    frame_->SetCommandHandler(viewcmd::kLinkHistoryForward, [this] { OnHistoryForward(); });
    ConnectDocumentCommands(*this);
    // File > Exit closes the main window as its close button does: every
    // modified document is asked about first.
    frame_->SetCommandHandler(viewcmd::kAppExit, [this] { frame_->close(); });
    frame_->SetCommandHandler(viewcmd::kCloseAll, [this] {
        // A false answer from SaveModified stops the whole command. Documents before it in the
        // list are closed by then and stay closed; the refused one and those after it stay open.
        // The loop runs over a copy of the list, so closing does not disturb it.
        for (LumenwriteDoc* document : Documents()) {
            if (!document->SaveModified()) return;
            document->OnCloseDocument();
        }
    });
    // Window > New Window: another window on the active document, in the
    // state of the window it was asked from.
    frame_->SetCommandHandler(viewcmd::kWindowNew, [this] {
        LumenwriteDoc* document = ActiveDocument();
        QMdiSubWindow* active = frame_->MDIClient() ? frame_->MDIClient()->activeSubWindow() : nullptr;
        if (document && templates_[0]) templates_[0]->CreateNewFrame(*document, active && active->isMaximized());
    });
    // The recent files of the File menu, opened with their reconciliation.
    for (unsigned i = 0; i < kRecentFileCommands; ++i) {
        frame_->SetCommandHandler(viewcmd::kFirstRecentFile + i, [this, i] {
            RecentFileList* recent = RecentFiles();
            // The recent list may be shorter than the wired commands or hold an empty slot, so the
            // index is checked when the command runs and not when it is connected.
            if (!recent || static_cast<int>(i) >= recent->Size() || recent->Path(static_cast<int>(i)).IsEmpty()) return;
            pendingFormat_.Clear();
            const std::string path = recent->Path(static_cast<int>(i)).c_str();
            LumenwriteDoc* before = ActiveDocument();
            LumenwriteDoc* opened = OpenWithPreparation(path, FileTypes(kOpenTypes), 0, -1, true, false);
            // The document in front already: the user is told it is this one.
            if (opened && opened == before && ActiveDocument() == opened) frame_->SetBarText(6, path + " is already open in this window.");
        });
    }
    // The active window's view and document are the targets of requests.
    QObject::connect(frame_->MDIClient(), &QMdiArea::subWindowActivated, frame_, [this](QMdiSubWindow* window) {
        auto* frame = dynamic_cast<WYRMDIChildWnd*>(window);
        auto* view = frame ? dynamic_cast<LumenwriteView*>(frame->widget()) : nullptr;
        LumenwriteDoc* document = frame ? frame->Document() : nullptr;
        if (view) RecordFocusChange(view);
        // A fresh serial number on activation marks a read-only document as recently used.
        // CloseLeastRecentDocuments closes those with the lowest numbers first.
        if (document && document->IsReadOnly()) document->RenewSerialNumber();
        SetRequestTargets(view, document);
        if (view) view->OnActivateView();
        frame_->OnUpdateFrameMenu();
    });
}

void LumenwriteApp::OpenStartDocuments()
{
    // A first run opens the documents the installation names.
    int firstRun = 0;
    if (settings_->GetInt(setting::kProgram, setting::kProgramFirstRun, firstRun, kRead) && firstRun) {
        commandLine_.newDocument = false;
        // The files are numbered from 1 and the first missing or empty value ends the list, so a
        // gap hides what follows it. With values 1, 2 and 4, only the first two are opened.
        for (int instance = 1;; ++instance) {
            TextString value;
            IniKey key(614, 616);
            key.SetPart(IniKey::kKey, nullptr, instance);
            if (!settings_->ReadValue(key, value, kRead) || value.IsEmpty()) break;
            settings_->ExpandVariables(value, 614, "%INS_");
            OpenWithPreparation(value.c_str(), FileTypes(kOpenTypes), 0, -1, false, false);
        }
        // The cleared flag goes to the user's hive, so the next start of this user takes the
        // session branch instead of opening the installation's documents again.
        settings_->WriteInt(setting::kProgram, setting::kProgramFirstRun, 0, kWrite);
    } else {
        // Otherwise the last session's documents; a start that neither
        // restored one nor names files shows a new empty document.
        RestoreSession();
        if (ActiveDocument()) commandLine_.newDocument = false;
        if (commandLine_.newDocument) {
            NewDocument();
            return;
        }
    }
    // The files of the command line, in their order.
    for (const std::string& file : commandLine_.files) {
        // A file followed by a place, such as "paper.tex#intro", goes the way of a link: the
        // document opens and the view is then sent to "intro". Other names are opened by kind, and
        // their folder is remembered.
        if (file.find(".tex#") != std::string::npos) OpenLinkTarget(nullptr, file, kCommandLineLinkMode);
        else OpenWithPreparation(file, FileTypes(kOpenTypes), 0, -1, true, false);
    }
}

// Returns a snapshot of the documents of the main template, without those that serve views in
// dialogs. The loops in this class depend on its being a copy, since they close documents while
// going through it. The pointers are not owned and are invalid once their document has closed.
std::vector<LumenwriteDoc*> LumenwriteApp::Documents() const
{
    std::vector<LumenwriteDoc*> all;
    if (templates_[0])
        for (const auto& document : templates_[0]->Documents()) all.push_back(document.get());
    return all;
}

// Null without a main frame, without an active window, or when that window is not a document
// frame; dynamic_cast passes a null window through as null.
LumenwriteDoc* LumenwriteApp::ActiveDocument() const
{
    if (!frame_) return nullptr;
    auto* frame = dynamic_cast<WYRMDIChildWnd*>(frame_->MDIClient()->activeSubWindow());
    return frame ? frame->Document() : nullptr;
}

LumenwriteView* LumenwriteApp::ActiveView()
{
    if (!frame_) return nullptr;
    auto* frame = dynamic_cast<WYRMDIChildWnd*>(frame_->MDIClient()->activeSubWindow());
    return frame ? dynamic_cast<LumenwriteView*>(frame->widget()) : nullptr;
}

// The result says whether there was a dialog to take the request; without the frame or its dialog
// nothing is done and the caller gets false.
bool LumenwriteApp::ShowDialog6462(const EngineRequest* request)
{
    if (!frame_ || !frame_->Dialog6462()) return false;
    frame_->ShowDialog6462(request);
    return true;
}

bool LumenwriteApp::HasDialog6462() { return frame_ && frame_->Dialog6462(); }

void LumenwriteApp::EditViewActivated(LumenwriteView* view)
{
    // Only the targets of requests change: the menus stay those of the
    // active document window.
    if (!view) view = ActiveView();
    // Both targets are set as a pair. If there is no edit view at all, the view is null but the
    // document can still be that of the active window.
    activeView_ = view;
    activeDocument_ = view ? &view->GetDocument() : ActiveDocument();
}

void LumenwriteApp::SetFrameViewState(bool readOnly, int maximumZoom, int minimumZoom)
{
    if (frame_) frame_->SetViewState(readOnly, maximumZoom, minimumZoom);
}

// Without a frame there is nothing that could be painting, so the answer is true, which matches
// PaintInProgress giving false in that case.
bool LumenwriteApp::SetPaintIdle(bool idle) { return frame_ ? frame_->SetPaintIdle(idle) : true; }

bool LumenwriteApp::PaintInProgress() { return frame_ && (frame_->StateFlags() & CMainFrame::kPainting) != 0; }

QRect LumenwriteApp::NextDocumentPosition(bool firstWindowOfDocument)
{
    return frame_ ? frame_->NextDocumentPosition(firstWindowOfDocument) : QRect();
}

FileTypeList* LumenwriteApp::PictureTypes() { return graphics_ ? graphics_->ImportTypes() : nullptr; }

bool LumenwriteApp::ComputationAvailable() { return CanCompute(); }

// Drops what still refers to a document that is about to go. The pointer may be null; the note of
// the closing is skipped then.
void LumenwriteApp::DocumentClosing(LumenwriteDoc* document)
{
    // Its dialogs close first (they hand the typing back to its view, which
    // stops being a target just below).
    CDlgView::DocumentClosing(document);
    if (automation_) automation_->DocumentClosing(document);
    if (activeDocument_ == document) SetRequestTargets(nullptr, nullptr);
    if (document) NoteDocumentClosing(*document);
    // The documents of dialogs working on its file go before it.
    if (templates_[1]) {
        // The matching documents are collected first and closed afterwards, because closing one
        // changes the template's list that the search is walking. The static_cast holds as
        // templates_[1] is given a factory that makes LumenwriteSubDoc objects.
        std::vector<LumenwriteDoc*> bound;
        for (const auto& sub : templates_[1]->Documents())
            if (static_cast<LumenwriteSubDoc*>(sub.get())->ParentDocument() == document) bound.push_back(sub.get());
        for (LumenwriteDoc* sub : bound) sub->OnCloseDocument();
    }
}

void LumenwriteApp::RefreshAllViews()
{
    for (LumenwriteDoc* document : Documents())
        for (LumenwriteView* view : document->Views()) view->RefreshLayout();
}

// Keeps the number of open read-only documents within a setting, counting those of both templates.
// Editable documents are neither counted nor closed here.
void LumenwriteApp::CloseLeastRecentDocuments()
{
    int limit = 10;
    if (!settings_->GetInt(setting::kFiles, setting::kFilesOpenDocumentLimit, limit, kRead)) limit = 10;
    // A limit below 1 switches the closing off. A setting that cannot be read counts as 10.
    if (limit < 1) return;
    // Each round scans again from the start and closes one document, since closing can take others
    // with it and changes the lists. With a limit of 10 and 12 read-only documents, the lowest
    // serial numbers go one at a time until 10 remain.
    for (;;) {
        LumenwriteDoc* oldest = nullptr;
        int count = 0;
        for (auto& documentTemplate : templates_) {
            if (!documentTemplate) continue;
            for (const auto& document : documentTemplate->Documents()) {
                if (!document->IsReadOnly()) continue;
                ++count;
                if (!oldest || document->SerialNumber() < oldest->SerialNumber()) oldest = document.get();
            }
        }
        if (count <= limit || !oldest) return;
        oldest->OnCloseDocument();
    }
}

// Finds the lowest number from 1 up that no other main document has: with 1, 2 and 4 taken it
// gives 3. The asking document is left out of the comparison, so it can be given the number it
// already holds.
int LumenwriteApp::FreeDocumentNumber(const LumenwriteDoc* asking)
{
    for (int number = 1;; ++number) {
        bool used = false;
        for (LumenwriteDoc* document : Documents())
            if (document != asking && document->DocumentNumber() == number) used = true;
        if (!used) return number;
    }
}

// ---- Opening files by kind --------------------------------------------------------------------

bool LumenwriteApp::PrepareOpen(const std::string& path, FileTypeList* types, int filterIndex, int typeId)
{
    // Starts from an empty format so that nothing of an earlier open leaks in. Code that needs a
    // flag of the old format has to read it before calling, as OpenDocumentFile does with
    // kOpenMark.
    pendingFormat_.Clear();
    std::string name = path;
    std::string kindExtension;
    if (!name.empty()) {
        if (FileSpec(TextString(name.c_str())).IsUrl()) pendingFormat_.flags |= DocumentFormat::kOpenOwnPath;
        std::string base;
        if (SplitKindExtension(name, base, kindExtension)) {
            name = base;
            pendingFormat_.third = TextString(kindExtension.c_str());
            pendingFormat_.flags |= DocumentFormat::kKindExtension;
        }
        pendingFormat_.path = FileSpec(TextString(name.c_str()));
        // For a wrapped file the main document's path is stored now, so FindOpenDocument and
        // ReconcileOpenedDocument can compare against it without reading the wrapper again.
        if (IsWrappedFile(name)) {
            pendingFormat_.externalPath = FileSpec(TextString(ReadWrappedMainDocument(name).c_str()));
            pendingFormat_.flags |= (pendingFormat_.flags & DocumentFormat::kOpenOwnPath) ? 0x31u : DocumentFormat::kEditableCopy;
        }
    } else {
        // A new document: the default save format reads it.
        TextString wanted;
        settings_->GetString(setting::kInsertFileType, setting::kInsertFileTypeSaveType, wanted, kRead);
        const FileType* entry = types && !wanted.IsEmpty() ? FileTypes(kOpenSaveTypes)->FindEntry(wanted, 1, -1) : nullptr;
        if (entry) entry->GetField(2, pendingFormat_.readFilter);
        else pendingFormat_.readFilter = GetResText(stringid::kDefaultNativeFilter);
        pendingFormat_.flags |= DocumentFormat::kChosenInSaveAs;
        return true;
    }
    if (!types) {
        pendingFormat_.Clear();
        return false;
    }
    const FileType* entry = nullptr;
    int id = -1;
    // The type is sought in falling order of certainty: the filter picked in the dialog, counted
    // from 1, then an explicit type id, then the extension in field 5, then the type named in the
    // settings by its description, then the first entry. A requested kind goes before the name's
    // own extension, so "data.txt as .tex" is looked up as ".tex".
    if (filterIndex > 0) entry = types->EntryAt(filterIndex, id);
    if (!entry && typeId != -1) entry = types->EntryById(typeId);
    if (!entry) {
        const std::string extension = kindExtension.empty() ? Extension(name) : kindExtension;
        if (!extension.empty()) entry = types->FindEntry(TextString(extension.c_str()), 5, -1);
    }
    if (!entry) {
        TextString wanted;
        settings_->GetString(setting::kInsertFileType, setting::kInsertFileTypeDescription, wanted, kRead);
        if (!wanted.IsEmpty()) entry = types->FindEntry(wanted, 1, -1);
    }
    if (!entry) entry = types->EntryAt(1, id);
    if (!entry) {
        pendingFormat_.Clear();
        return false;
    }
    entry->GetField(2, pendingFormat_.readFilter);
    entry->GetField(4, pendingFormat_.fourth);
    // This flag is how OpenDocumentFile sees that the format was already prepared. Without it the
    // file would be prepared a second time from its bare name, and a filter or type id given by
    // the caller would be lost.
    pendingFormat_.flags |= DocumentFormat::kChosenInSaveAs;
    return true;
}

bool LumenwriteApp::IsForeignFile(const std::string& path) const
{
    // A name opened with a requested kind belongs to the editor whatever its own extension.
    // Otherwise the list below decides, and a file without an extension is foreign since an empty
    // string matches none of the entries.
    if (pendingFormat_.flags & DocumentFormat::kKindExtension) return false;
    static const char* const kEditorFiles[] = {".tex", ".shl", ".qiz", ".rap", ".msg", ".rtf"};
    const std::string extension = Extension(path);
    for (const char* known : kEditorFiles)
        if (extension == known) return false;
    return true;
}

bool LumenwriteApp::OpenWithShell(const std::string& path)
{
    // The desktop's opener, as an argument vector: the name never reaches a
    // shell.
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number itself and does not report through errno, hence
    // strerror(result). A true result means that the opener was started; whether it could show the
    // file is not known here.
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (result != 0) {
        ShowAlert(AlertWarning, alertid::kShellFailed, path.c_str(), std::strerror(result));
        return false;
    }
    return true;
}

LumenwriteDoc* LumenwriteApp::FindOpenDocument(const std::string& path) const
{
    if (!templates_[0]) return nullptr;
    if (LumenwriteDoc* found = templates_[0]->FindDocument(FileSpec(TextString(path.c_str())))) return found;
    // A wrapped document is open when its main document is.
    if (!IsWrappedFile(path)) return nullptr;
    const std::string main = pendingFormat_.externalPath.IsEmpty() ? ReadWrappedMainDocument(path)
                                                                   : NativePath(pendingFormat_.externalPath).c_str();
    return main.empty() ? nullptr : templates_[0]->FindDocument(FileSpec(TextString(main.c_str())));
}

// Asks whether an already open document should be closed and read again from the requested file.
// It returns true only after such a reopening, and document then points to the new one, or is null
// if the open failed. In the other cases the document stays as it was.
bool LumenwriteApp::ReconcileOpenedDocument(LumenwriteDoc*& document, const std::string& requested)
{
    if (!document) return false;
    const auto same = [](const std::string& a, const std::string& b) {
        return !a.empty() &&
               FileSpec(TextString(a.c_str())).GetText().CompareNoCase(FileSpec(TextString(b.c_str())).GetText().c_str()) == 0;
    };
    const std::string file = document->GetPathName().c_str();
    const std::string external = NativePath(document->Format().externalPath).c_str();
    int question = 0;
    if (same(requested, file)) {
        // The same file without changes needs no question: bringing its window forward, which
        // OpenDocumentFile has done, is enough.
        if (!document->IsModified()) return false;
        question = ShowAlert(AlertAskYesNo, alertid::kReopenModified, requested.c_str());
    } else if (same(requested, external)) {
        question = ShowAlert(AlertAskYesNo, alertid::kReopenWrappedCopy, requested.c_str(), file.c_str(), requested.c_str(), file.c_str());
    } else {
        // A wrapped document whose main document is the open one.
        std::string main;
        if (!requested.empty() && IsWrappedFile(requested))
            main = pendingFormat_.externalPath.IsEmpty() ? ReadWrappedMainDocument(requested)
                                                         : NativePath(pendingFormat_.externalPath).c_str();
        if (!same(main, file) && !same(main, external)) return false;
        question = ShowAlert(AlertAskYesNo, alertid::kReopenMainDocument, requested.c_str(), file.c_str());
    }
    if (question != AlertAnswer::kYes) return false;
    // The old document must be closed before the reopening, or FindOpenDocument would find it and
    // return it unchanged. From here on the old pointer is dead. The last argument of the call
    // below turns reconciliation off, so the question cannot come up again inside it.
    document->OnCloseDocument();
    pendingFormat_.Clear();
    document = OpenWithPreparation(requested, FileTypes(kOpenTypes), 0, -1, false, true);
    return true;
}

LumenwriteDoc* LumenwriteApp::OpenWithPreparation(const std::string& path, FileTypeList* types, int filterIndex, int typeId,
                                                  bool rememberFolder, bool noReconciliation)
{
    if (!PrepareOpen(path, types, filterIndex, typeId)) return nullptr;
    // Has to be determined before the open, since afterwards the document is found in both cases
    // and a newly opened file would look like one that was open all along.
    const bool alreadyOpen = FindOpenDocument(NativePath(pendingFormat_.path).c_str()) != nullptr;
    LumenwriteDoc* document = OpenDocumentFile(path);
    // pendingFormat_ still holds the prepared path at this point, because OpenDocumentFile returns
    // early for an open document without clearing it. That is why the final Clear comes after this
    // step.
    if (!noReconciliation && alreadyOpen && document) ReconcileOpenedDocument(document, NativePath(pendingFormat_.path).c_str());
    // The remembered folder is the one File > Open starts in next time. A URL has no such folder,
    // and a failed open leaves the setting alone.
    if (rememberFolder && document && !FileSpec(TextString(path.c_str())).IsUrl())
        settings_->WriteString(setting::kInsertFileType, setting::kInsertFileTypeSaveFolder,
                               NativePath(document->Format().path.GetDirectory()), kWrite);
    pendingFormat_.Clear();
    return document;
}

// Opens one file, or returns null when it was refused, handed to the desktop, or is a quiz whose
// answer opens later. The order counts: foreign files leave first, then open ones are brought
// forward, then missing names are reported, and only then does unwrapping or conversion write to
// disk.
LumenwriteDoc* LumenwriteApp::OpenDocumentFile(const std::string& requested)
{
    lastOpenToEditor_ = true;
    // Both values are read before PrepareOpen, which clears the flags they come from.
    const bool conversionMark = (pendingFormat_.flags & DocumentFormat::kOpenMark) != 0;
    const bool preparedHere = !(pendingFormat_.flags & DocumentFormat::kChosenInSaveAs);
    if (preparedHere && !PrepareOpen(requested, FileTypes(kOpenTypes), 0, -1)) {
        pendingFormat_.Clear();
        return nullptr;
    }
    std::string path = NativePath(pendingFormat_.path).c_str();
    // A caller that prepared the format chose the file type (a filter
    // library reads it); only a bare request or a URL is judged by the
    // extension alone.
    const bool url = (pendingFormat_.flags & DocumentFormat::kOpenOwnPath) != 0;
    if ((preparedHere || url) && IsForeignFile(path)) {
        lastOpenToEditor_ = false;
        OpenWithShell(path);
        pendingFormat_.Clear();
        return nullptr;
    }
    // Reuses the open document instead of loading the file twice. A minimized window is restored
    // first, and the window activated is the one of the document's first view.
    if (LumenwriteDoc* open = FindOpenDocument(path)) {
        if (!open->Views().empty()) {
            auto* frame = open->Views().front()->Frame();
            if (frame) {
                if (frame->isMinimized()) frame->showNormal();
                frame_->MDIClient()->setActiveSubWindow(frame);
            }
        }
        return open;
    }
    // What the document file cannot tell apart from a refused document is
    // said here: a name that is no file, and a folder.
    const FileSpec file(TextString(path.c_str()));
    if (!file.IsUrl()) {
        if (IsDirectory(file)) {
            ShowAlert(AlertWarning, alertid::kIsFolder, path.c_str());
            pendingFormat_.Clear();
            return nullptr;
        }
        if (!FileExists(file)) {
            ShowAlert(AlertWarning, alertid::kNoSuchFile, path.c_str());
            pendingFormat_.Clear();
            return nullptr;
        }
    }
    // An unwrapped quiz replaces path, so it reaches the quiz branch further down. Another kind of
    // main document goes into externalPath, and path keeps the wrapped file's name. If the folder
    // cannot be written or the unwrapping fails, nothing is opened.
    if (IsWrappedFile(path) && !url) {
        // Unwrapped beside the wrapped file, which stays the document's
        // name; its main document is what is read.
        std::string main;
        if (!CheckFolderWritable(path) || !UnwrapDocument(UnwrapOptions(path), path, main, true)) {
            pendingFormat_.Clear();
            return nullptr;
        }
        if (!main.empty()) {
            if (IsQuizFile(main)) {
                path = main;
                pendingFormat_.path = FileSpec(TextString(main.c_str()));
            } else {
                pendingFormat_.externalPath = FileSpec(TextString(main.c_str()));
            }
        }
    }
    std::string convertedFrom;
    if (IsRtfFile(path)) {
        // The RTF name is kept for the notice below, because path is what goes to the converter
        // and is then taken as the file to open. A name requested with a kind, such as "a.rtf as
        // .tex", does not come here: the kind is compared instead of the file's own extension.
        convertedFrom = path;
        if (!CheckFolderWritable(path) || !outside::ConvertRtfToTex(path)) {
            pendingFormat_.Clear();
            return nullptr;
        }
        pendingFormat_.path = FileSpec(TextString(path.c_str()));
    }
    if (IsQuizFile(path)) {
        pendingFormat_.flags = 0;
        // Writes the answer to a temporary file and queues its opening for the main loop. There is
        // no document yet when this returns, which is why a quiz gives null although it was
        // accepted.
        ConvertQuizFile(path);
        pendingFormat_.Clear();
        pendingFormat_.flags = DocumentFormat::kOpenMark;
        return nullptr;
    }
    recordInRecentFiles = ShouldRecordFile(TextString(path.c_str()));
    // OpenHandedOverFile sets this flag just before its call. It is reset on use, so it keeps the
    // temporary file out of the recent list without affecting the next open.
    if (temporaryHandOver_) {
        temporaryHandOver_ = false;
        recordInRecentFiles = false;
    }
    int maximized = 0;
    settings_->GetInt(setting::kMainWindow, setting::kMainWindowDocumentMaximized, maximized, kRead);
    LumenwriteDoc* document = templates_[0]->OpenDocumentFile(TextString(path.c_str()), maximized != 0);
    if (document) {
        // Done only after a successful open, so a refused file does not cost the user the startup
        // document.
        CloseStartupDocument();
        NoteDocumentOpened(*document);
        document->SetOpenMark(conversionMark);
        if (recordInRecentFiles) AddToRecentFileList(path);
        SetRequestTargets(ActiveView(), document);
        // What is edited and saved is the LaTeX file beside the RTF file:
        // the author is told once, until the notice is switched off.
        if (!convertedFrom.empty())
            ShowViewNotice(1, GetResText(kConvertedNoticeCaption).c_str(),
                           FormatResText(kConvertedNotice, convertedFrom.c_str(), path.c_str()).c_str(), settings_.get(), setting::kOpening,
                           setting::kOpeningNoticeConverted, frame_);
    }
    // A format prepared here serves this open only: a later direct call
    // (a second file handed over, an automation client's next Open) must
    // not open this file again.
    if (preparedHere) pendingFormat_.Clear();
    return document;
}

// Keeps URLs, ".dmp" files and files that are not on a fixed drive out of the recent list. The
// ".dmp" copies come from saving after a failure and are not documents the user opened by choice.
bool LumenwriteApp::ShouldRecordFile(const TextString& path)
{
    const FileSpec file(path);
    if (file.IsUrl()) return false;
    if (file.GetExtension().GetText().CompareNoCase(".dmp") == 0) return false;
    return IsOnFixedDrive(file);
}

void LumenwriteApp::AddToRecentFiles(const TextString& path) { AddToRecentFileList(path.c_str()); }

// ---- Commands ----------------------------------------------------------------------------------

void LumenwriteApp::OnFileOpen()
{
    TextString folder;
    settings_->GetString(setting::kInsertFileType, setting::kInsertFileTypeSaveFolder, folder, kRead);
    std::string chosen;
    std::vector<std::string> files;
    int filterIndex = 0;
    if (gFileDialogHook) {
        // The hook may answer several files, one per line.
        if (!gFileDialogHook(false, folder.c_str(), chosen)) return;
        std::size_t from = 0;
        while (from <= chosen.size()) {
            const std::size_t end = std::min(chosen.find('\n', from), chosen.size());
            if (end > from) files.push_back(chosen.substr(from, end - from));
            from = end + 1;
        }
    } else {
        // One filter per open type, in the list's order, so the chosen
        // filter's position is the type's position.
        FileTypeList* types = FileTypes(kOpenTypes);
        QStringList filters;
        FileTypeCursor cursor;
        for (const FileType* type = types ? types->NextEntry(cursor) : nullptr; type; type = types->NextEntry(cursor)) {
            TextString description, extension;
            type->GetField(1, description);
            type->GetField(5, extension);
            filters << QStringLiteral("%1 (*%2)").arg(QString::fromUtf8(description.c_str()), QString::fromUtf8(extension.c_str()));
        }
        filters << QStringLiteral("All files (*)");
        QString selected;
        const QStringList names = QFileDialog::getOpenFileNames(frame_, QString(), QString::fromUtf8(folder.c_str()),
                                                                filters.join(QStringLiteral(";;")), &selected);
        for (const QString& name : names) files.push_back(name.toStdString());
        // The position in the filter list plus one is the type's index for PrepareOpen. With three
        // types the list has four filters: the second gives 2, and the last gives 4, which equals
        // the size and becomes 0, so the extension decides. A filter that is not found gives -1 +
        // 1, also 0.
        filterIndex = static_cast<int>(filters.indexOf(selected)) + 1;
        if (filterIndex == static_cast<int>(filters.size())) filterIndex = 0;  // all files: by extension
    }
    // Every chosen file, in order.
    for (const std::string& file : files) OpenWithPreparation(file, FileTypes(kOpenTypes), filterIndex, -1, true, false);
}

// Returns false on cancel or an empty name, and chosen is then left unchanged. typeIndex goes in
// as the proposed type and is replaced only if the dialog reports an id of 0 or more; an answer
// from the hook never changes it.
bool LumenwriteApp::AskSaveAsPath(LumenwriteDoc& document, const TextString& proposed, FileTypeList& types, int& typeIndex,
                                  TextString& chosen, bool& readOnly, int codePageMode)
{
    readOnly = false;
    std::string answer;
    if (gFileDialogHook) {
        // A codePageMode of 0 or more selects the save dialog and a negative one the export
        // dialog. Only the save dialog can set readOnly, so the hook and the export leave it
        // false.
        if (!gFileDialogHook(true, proposed.c_str(), answer)) return false;
    } else if (codePageMode >= 0) {
        SaveAsDialog dialog(frame_, &document, settings_.get(), proposed.c_str(), types, typeIndex, codePageMode,
                            [this](const std::string& path, std::string& first, std::string& second) {
                                return FindRelatedOpenDocument(path, first, second);
                            });
        if (dialog.exec() != QDialog::Accepted) return false;
        answer = dialog.ChosenPath();
        if (dialog.ChosenTypeId() >= 0) typeIndex = dialog.ChosenTypeId();
        readOnly = dialog.ReadOnlyChecked();
    } else {
        ExportFileDialog dialog(frame_, &document, proposed.c_str(), types, typeIndex,
                                [this](const std::string& path, std::string& first, std::string& second) {
                                    return FindRelatedOpenDocument(path, first, second);
                                });
        if (dialog.exec() != QDialog::Accepted) return false;
        answer = dialog.ChosenPath();
        if (dialog.SelectedExportType() >= 0) typeIndex = dialog.SelectedExportType();
    }
    if (answer.empty()) return false;
    chosen = TextString(answer.c_str());
    return true;
}

bool LumenwriteApp::OnDocumentCommand(unsigned id)
{
    LumenwriteDoc* document = ActiveDocument();
    return document && document->OnCommand(id);
}

void LumenwriteApp::OnFileSaveAll()
{
    const int before = savingAllMode_;
    // The mode is shared state that stands while the documents are saved, and the earlier value is
    // put back afterwards instead of 0. The results are ignored, so one document that is not saved
    // does not keep the others from their turn.
    savingAllMode_ = 1;
    for (LumenwriteDoc* document : Documents()) document->SaveModified();
    savingAllMode_ = before;
}

bool LumenwriteApp::SaveAllModified()
{
    // Stops at the first document that refuses, so the caller must not go on to close anything on
    // false. Documents before it have been dealt with already.
    for (LumenwriteDoc* document : Documents())
        if (!document->SaveModified()) return false;
    return true;
}

void LumenwriteApp::CloseAllDocuments()
{
    for (auto& documentTemplate : templates_)
        if (documentTemplate) documentTemplate->CloseAllDocuments();
}

bool LumenwriteApp::ReadParentSpec(const FileSpec& file, FileSpec& parent)
{
    // WalkLatexParents works on the copy and moves it up to the parent, so file stays as given and
    // parent is written only when there is one.
    FileSpec top = file;
    if (WalkLatexParents(top).IsEmpty()) return false;
    parent = top;
    return true;
}

// ---- Link targets -----------------------------------------------------------------------------------

LumenwriteDoc* LumenwriteApp::ResolveLinkTarget(const std::string& linkName, const std::string& target, const std::string& referring)
{
    std::string name = linkName;
    std::string base, kindExtension;
    if (SplitKindExtension(name, base, kindExtension)) name = base;
    const bool kind = !kindExtension.empty();
    bool shell = false, editor = false, report = false, foundRelative = false;
    std::string resolved;
    const FileSpec spec(TextString(name.c_str()));
    const auto existing = [](const FileSpec& folder, const std::string& relative) {
        if (folder.IsEmpty()) return std::string();
        FileSpec candidate = folder;
        candidate.AppendPath(FileSpec(TextString(relative.c_str())));
        candidate.Normalize();
        return FileExists(candidate) ? std::string(NativePath(candidate).c_str()) : std::string();
    };
    if (spec.IsUrl()) {
        if (!kind && IsForeignFile(name)) shell = true;
        else editor = true;
        resolved = name;
    } else if (spec.IsAbsolute()) {
        if (!FileExists(spec)) return nullptr;
        if (!kind && IsForeignFile(name)) shell = true;
        else editor = report = true;
        resolved = name;
    } else {
        const FileSpec referringFolder = referring.empty() ? FileSpec() : FileSpec(TextString(referring.c_str())).GetDirectory();
        // The first folder that holds the file wins, so a file beside the referring document hides
        // one of the same name in the data, program or installation folder. Without a referring
        // document its folder is empty and existing() passes over it.
        for (const FileSpec& folder : {referringFolder, FileSpec(GetFolderPath(kFolderData)), FileSpec(GetFolderPath(kFolderProgram)),
                                       FileSpec(GetFolderPath(kFolderInstallation))}) {
            resolved = existing(folder, name);
            if (!resolved.empty()) break;
        }
        // A help page's links are also looked up in the help folders.
        if (resolved.empty() && !referring.empty() && IsInHelpFolder(referring))
            if (LumenwriteDoc* help = OpenInHelpFolder(name, FileTypes(kOpenTypes))) return help;
        // The last try drops the link's own folders: "old/figs/a.tex" is looked for as "a.tex"
        // beside the referring document.
        if (resolved.empty() && !referring.empty()) resolved = existing(referringFolder, spec.GetFileName(false).GetText().c_str());
        if (!resolved.empty()) {
            foundRelative = true;
        } else {
            // Not found anywhere: the bare name still goes on, to the desktop if its extension is
            // foreign and to the editor if not, where OpenDocumentFile reports the missing file.
            shell = IsForeignFile(name);
            editor = !shell;
            resolved = name;
        }
    }
    if (foundRelative) {
        if (kind || !IsForeignFile(resolved)) report = editor = true;
        else shell = true;
    }
    LumenwriteDoc* document = nullptr;
    if (shell) {
        lastOpenToEditor_ = false;
        OpenWithShell(target.empty() ? resolved : resolved + "#" + target);
    } else if (editor) {
        // The kind was cut off for the search and is put back here, because PrepareOpen splits it
        // off again and needs it to pick the type. Reconciliation is off, so following a link into
        // an open document does not ask about reloading it.
        document = OpenWithPreparation(kind ? resolved + " as " + kindExtension : resolved, FileTypes(kOpenTypes), 0, -1, false, true);
    }
    if (report && !document) ShowAlert(AlertInfo, alertid::kLinkNotFound, name.c_str());
    return document;
}

LumenwriteDoc* LumenwriteApp::OpenLinkTarget(LumenwriteView* view, const std::string& text, int mode)
{
    // The last '#' separates the place from the file, so a name may contain one itself:
    // "a#b.tex#intro" gives "a#b.tex" and "intro". Text that is only "#intro" has no file name and
    // yields null.
    const size_t hash = text.rfind('#');
    const std::string name = hash == std::string::npos ? text : text.substr(0, hash);
    const std::string target = hash == std::string::npos ? std::string() : text.substr(hash + 1);
    if (name.empty()) return nullptr;
    const std::string referring = view ? view->GetDocument().GetPathName().c_str() : "";
    lastOpenToEditor_ = true;
    const std::uint32_t painting = frame_->StateFlags() & CMainFrame::kPainting;
    frame_->SetStateFlags(frame_->StateFlags() | CMainFrame::kPainting);
    LumenwriteDoc* document = ResolveLinkTarget(name, target, referring);
    // Only the painting bit is put back to its earlier state. Other flags that changed during the
    // open are kept, which restoring the whole saved word would undo.
    frame_->SetStateFlags((frame_->StateFlags() & ~CMainFrame::kPainting) | painting);
    if (!document && lastOpenToEditor_) {
        if (LumenwriteDoc* active = ActiveDocument()) active->FocusView(0);
        // A quiz also comes back as null, but its answer opens later from the main loop, so the
        // alert would be wrong for it. URLs are left out as well.
        if (!FileSpec(TextString(name.c_str())).IsUrl() && Extension(name) != ".qiz")
            ShowAlert(AlertInfo, alertid::kLibraryMissing, name.c_str());
        return nullptr;
    }
    lastOpenToEditor_ = true;
    if (document && !target.empty() && document->FirstEditView()) {
        // The view jumps to the target once the open is over.
        EngineRequest jump(req::ReqGoToLink, document->CommandTarget());
        jump.SetString(0, "", 0);
        jump.SetString(1, target.c_str(), static_cast<int>(target.size()));
        jump.SetInteger(2, mode);
        jump.SetInteger(3, 0);
        jump.SetInteger(4, 1);
        // The request is queued and not executed at once, so this function returns the document
        // before the view has moved.
        document->FirstEditView()->PostRequest(jump, ViewRequestEntry::kPostQueued);
    }
    return document;
}

// ---- The link history -------------------------------------------------------------------------------

namespace {

// The caret's place in a view as the history keeps it.
TextString ViewLocation(LumenwriteView& view)
{
    EditController* controller = view.Controller();
    return controller ? controller->Caret().WriteLocation() : TextString();
}

}  // namespace

void LumenwriteApp::AddHistoryEntry(LumenwriteDoc& document, const TextString& location)
{
    // A view without a controller gives an empty location. It is not recorded, since there would
    // be no place to return to.
    if (!linkHistory_ || location.IsEmpty()) return;
    LinkTarget to;
    to.kind = kPlaceReachedByLink;
    // An untitled document has no path, so its title takes that place. VisitHistoryEntry
    // recognises such entries by the untitled name at their start and then looks for an open
    // document with that title.
    to.path = document.IsUntitled() ? document.Title() : document.GetPathName();
    to.title = document.Title();
    to.location = location;
    linkHistory_->Record(LinkTarget(), to, false);
}

void LumenwriteApp::RecordFocusChange(LumenwriteView* view)
{
    // Moving between two views of the same document is not a jump and leaves no entry. While Back
    // or Forward is running, navigating_ suppresses recording, as the windows it activates would
    // otherwise add entries to the history being walked.
    if (navigating_ || !view || &view->GetDocument() == activeDocument_) return;
    auto* before = dynamic_cast<LumenwriteDoc*>(activeDocument_);
    auto* previous = dynamic_cast<LumenwriteView*>(activeView_);
    // The place being left is recorded before the one arrived at, so Back leads to where the caret
    // was. The old view is used only if it still belongs to the old document.
    if (before && previous && &previous->GetDocument() == before) AddHistoryEntry(*before, ViewLocation(*previous));
    AddHistoryEntry(view->GetDocument(), ViewLocation(*view));
}

void LumenwriteApp::VisitHistoryEntry(const JumpEntry* entry)
{
    if (!entry || !templates_[0]) return;
    LumenwriteDoc* document = nullptr;
    const TextString& untitled = templates_[0]->DocName();
    // Anything that does not begin with the untitled name is a file. Relative paths are taken from
    // the data folder, and the file is reopened if it has been closed since. An untitled document
    // can be reached only while it is still open.
    if (entry->path.Left(untitled.GetLength()) != untitled) {
        FileSpec path(entry->path);
        if (path.IsRelative()) {
            FileSpec absolute(GetFolderPath(kFolderData));
            absolute.AppendPath(path);
            path = absolute;
        }
        document = ResolveLinkTarget(NativePath(path).c_str(), std::string(), std::string());
    } else {
        for (LumenwriteDoc* open : Documents())
            if (open->IsUntitled() && open->Title() == entry->path) document = open;
    }
    LumenwriteView* view = document ? document->FirstEditView() : nullptr;
    if (!view) return;
    // The place goes to the view as a "go to" request, then its window comes
    // forward.
    EngineRequest go(req::ReqGoToLocation, document->CommandTarget());
    go.SetString(0, entry->location.c_str(), entry->location.GetLength());
    view->ExecuteRequest(go);
    document->FocusView(0);
}

void LumenwriteApp::OnHistoryBack()
{
    if (!linkHistory_) return;
    // Set around the whole visit and not just the lookup, because both opening the document and
    // focusing its view can activate a window and so call RecordFocusChange. OnHistoryForward does
    // the same.
    navigating_ = true;
    VisitHistoryEntry(linkHistory_->Back());
    navigating_ = false;
}

void LumenwriteApp::OnHistoryForward()
{
    if (!linkHistory_) return;
    navigating_ = true;
    VisitHistoryEntry(linkHistory_->Forward());
    navigating_ = false;
}

// ---- The last session --------------------------------------------------------------------------

void LumenwriteApp::RecordSession()
{
    if (!settings_) return;
    const int flags = GetSessionFlags();
    // Removed before anything is written: RestoreSession reads numbered entries until one is
    // missing, so leftovers of a longer earlier session would be opened along with the new ones.
    settings_->DeleteKey(IniKey(kSessionSection, 0));
    int active = 0;
    if (flags & 1) {
        int viewCounter = 1;
        int positionCounter = 1;
        LumenwriteDoc* current = ActiveDocument();
        int number = 1;
        for (LumenwriteDoc* document : Documents()) {
            // Bit 1 of the flags turns recording on, and bit 2 extends it from the active document
            // to all of them. With flags 1 just the active one is written, with 3 every document
            // that accepts being recorded.
            if (!(flags & 2) && document != current) continue;
            const bool target = document == current;
            // The number advances only after a successful entry, so skipped documents leave no
            // gap. If the second of three is skipped, the entries are 1 and 2; a gap would make
            // RestoreSession stop early.
            if (!document->RecordSessionEntry(flags, number, viewCounter, positionCounter, target, *settings_)) continue;
            if (target) active = number;
            ++number;
        }
    }
    settings_->WriteInt(kSessionSection, kSessionActive, static_cast<std::int16_t>(active), kWrite);
}

bool LumenwriteApp::RestoreSession()
{
    int active = -1;
    const bool recorded = settings_->GetInt(kSessionSection, kSessionActive, active, kRead);
    // A recorded active number decides by itself: a negative one means no restoring, while 0 still
    // allows it and just leaves no document to focus. Without a record, bit 1 of the session flags
    // decides.
    if (recorded ? active < 0 : !(GetSessionFlags() & 1)) return false;
    LumenwriteDoc* remembered = nullptr;
    int activeView = 0;
    for (int index = 1;; ++index) {
        TextString entry;
        if (!settings_->ReadValue(LumenwriteDoc::SessionKey(index), entry, kRead) || entry.IsEmpty()) break;
        const std::string text = entry.c_str();
        const size_t comma = text.find(',');
        const std::string path = text.substr(0, comma);
        if (path.empty()) break;
        LumenwriteDoc* document = OpenWithPreparation(path, FileTypes(kOpenTypes), 0, -1, false, false);
        if (document) RestoreFurtherWindows(*document, text);
        if (document && index == active) {
            remembered = document;
            int fields[3] = {0, 0, 0};
            std::sscanf(comma == std::string::npos ? "" : text.c_str() + comma + 1, "%d,%d,%d", &fields[0], &fields[1], &fields[2]);
            // The view numbers run on through the session, so the first one is subtracted to get
            // an index within the document. For "a.tex,4,3,5" that is 4 - 3 = 1, the second of its
            // windows.
            activeView = fields[0] - fields[1];
        }
    }
    // Focused after the loop, because every document opened later would come to the front again.
    if (remembered) remembered->FocusView(activeView);
    return true;
}

void LumenwriteApp::RestoreFurtherWindows(LumenwriteDoc& document, const std::string& entry)
{
    // "path,active view,first view,last view": one window per view number.
    const size_t comma = entry.find(',');
    int fields[3] = {0, 0, 0};
    if (comma == std::string::npos || std::sscanf(entry.c_str() + comma + 1, "%d,%d,%d", &fields[0], &fields[1], &fields[2]) != 3) return;
    int maximized = 0;
    settings_->GetInt(setting::kMainWindow, setting::kMainWindowDocumentMaximized, maximized, kRead);
    // The open itself made the first window, so the loop starts one later. For views 3 to 5 it
    // runs for 4 and 5 and ends with three windows. It stops if the document already has a window
    // for that number or if a frame cannot be made.
    for (int view = fields[1] + 1; view <= fields[2]; ++view)
        if (static_cast<int>(document.Views().size()) > view - fields[1] || !templates_[0]->CreateNewFrame(document, maximized != 0)) break;
    // Each window where it stood.
    for (size_t k = 0; k < document.Views().size() && fields[1] + static_cast<int>(k) <= fields[2]; ++k)
        document.Views()[k]->RestoreViewFromSession(fields[1] + static_cast<int>(k), *settings_);
}

// ---- The check of open files against the disk -------------------------------------------------

void LumenwriteApp::CheckOpenFiles()
{
    // The alerts below can keep the event loop running while they wait, so a second check could
    // start in the middle of this one. checkingFiles_ turns it away, and the frame's own checks
    // are disabled until the end.
    if (!frame_ || checkingFiles_) return;
    checkingFiles_ = true;
    frame_->SetFileCheckEnabled(0);
    for (LumenwriteDoc* document : Documents()) {
        if (document->IsUntitled() || document->IsTemporaryCopy() || document->InSaveDialog()) continue;
        const TextString path = document->GetDocumentPath(false);
        const FileSpec file(path);
        if (file.IsUrl()) continue;
        const std::int32_t now = static_cast<std::int32_t>(DateStamp::Now().GetValue());
        if (!FileExists(file)) {
            // After a No the time of the question is stored, so the alert does not return at every
            // check. With a file time of 1000 and a question at 1200 it stays silent; it asks
            // again only once the document's file time is later than 1200.
            if (document->fileTime > document->lastMissingQuestion) {
                if (ShowAlert(AlertAskYesNo, alertid::kDocumentGone, path.c_str()) == AlertAnswer::kYes) {
                    document->OnCloseDocument();
                    continue;
                }
                document->lastMissingQuestion = now;
            }
            continue;
        }
        const std::int32_t time = GetFileModTime(file);
        // The file must be newer than both the loaded state and the last question. Loaded at 1000,
        // changed at 1100 and declined at 1150, it is left alone until a change after 1150.
        if (time > document->fileTime && time > document->lastChangeQuestion) {
            if (ShowAlert(AlertAskYesNo, alertid::kFileChanged, path.c_str()) == AlertAnswer::kYes) {
                // Copied before the close, because the document and its format are gone
                // afterwards. The read filter then finds the type again, so the file is reopened
                // as the type it was open as. If none is found, typeId stays -1 and the extension
                // decides.
                const DocumentFormat format = document->Format();
                document->OnCloseDocument();
                int typeId = -1;
                FileTypes(kOpenTypes)->Find(format.readFilter, 2, typeId, -1);
                LumenwriteDoc* reopened = OpenWithPreparation(path.c_str(), FileTypes(kOpenTypes), 0, typeId, false, false);
                if (reopened) {
                    // Sets the reopened document to the state just seen on disk, so the next check
                    // does not ask about the same change.
                    reopened->fileTime = time;
                    reopened->lastChangeQuestion = now;
                }
                pendingFormat_.Clear();
                continue;
            }
            document->lastChangeQuestion = now;
        }
    }
    frame_->SetFileCheckEnabled(1);
    checkingFiles_ = false;
}
