/*
 * Wires the main frame's menu commands and the hooks that documents, views and the engine manager
 * call back through to the dialogs that answer them. ConnectDocumentCommands installs everything
 * as lambdas that hold the application by reference; a command then runs a modal dialog, and only
 * an accepted one changes the document. DisconnectDocumentCommands takes the process-wide hooks
 * out again, so it has to run while the application still exists. The LumenwriteApp methods at the
 * end work on the same state from the other side: the link history, the open documents a path
 * relates to, and the help folders.
 */
#include "DocumentCommands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AboutDialog.h"
#include "AutoSubstDialog.h"
#include "ClassOptionsSheet.h"
#include "OutputChoiceDialog.h"
#include "ScreenTagFileDialog.h"
#include "TagAppearanceDialog.h"
#include "TagKeysDialog.h"
#include "TagPropertyStore.h"
#include "ComputeSettings.h"
#include "DefinitionsDialog.h"
#include "FindReplaceDialog.h"
#include "EngineManager.h"
#include "PropertySlots.h"
#include "TextConvert.h"
#include "DocumentProperties.h"
#include "AlertSink.h"
#include "AppResources.h"
#include "DocInfoDialog.h"
#include "AppAlerts.h"
#include "LumenwriteApp.h"
#include "DocumentTemplate.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "PreambleDlg.h"
#include "PropertySheet.h"
#include "RequestRouting.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "ViewCommands.h"
#include "SubDocumentDlg.h"
#include "UserCommandsDialog.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"
#include "platform/afx/Afx.h"
#include "platform/proc/Process.h"
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

// Send Mail, the document style, class options, the settings of portable
// LaTeX and the document properties.
constexpr unsigned kDocumentCommandIds[] = {viewcmd::kFileSendMail, viewcmd::kDocumentStyle, viewcmd::kClassOptions,
                                            viewcmd::kPortableSettings, viewcmd::kDocumentProperties};
constexpr int kSlotPreamble = 5;

// Empty unless SetHistoryDialogHook filled it; AskHistoryEntry asks it before it builds any
// dialog.
HistoryDialogHook gHistoryHook;

// The document's preamble text in its dialog; OK stores it and the
// document is modified, Cancel changes nothing.
// The sub-document dialog over the view's document; its answer makes the
// file (or renews its parent line) and the button.
bool OpenSubDocumentDialog(LumenwriteApp& app, LumenwriteView& view, const EngineRequest* request)
{
    // A request means an existing sub-document is being edited, a null one that a new sub-document
    // is made; the same test goes to the dialog and to PlaceSubDocument, so both treat the command
    // alike.
    SubDocumentSpec spec = view.SubDocumentToEdit(request);
    CSubDocumentDlg dialog(&view, GetAppResourceHandle(), spec.parentPath, request != nullptr, spec.exclude, spec.name, spec.folder);
    // Called while the dialog is open, with the dialog as the notice's parent; capturing it by
    // reference works because both live in this function. Only the answer 1 confirms the name.
    dialog.confirmTexName = [&app, &dialog] {
        return ShowViewNotice(CNoticeDlg::kWithCancel, GetResText(CSubDocumentDlg::kTexNameCaption).c_str(),
                              GetResText(CSubDocumentDlg::kTexNameMessage).c_str(), app.Settings(), setting::kFormatters,
                              setting::kFormattersNoticeTeXName, &dialog) == 1;
    };
    // The view's modal wrapper deals in numbers, 1 for OK and 2 for Cancel. A cancelled dialog
    // still returns true: the command was handled, there is just nothing to place.
    if (view.DoModalFromView([&dialog] { return RunViewModal(dialog) == QDialog::Accepted ? 1 : 2; }) != 1) return true;
    // From here the spec carries the user's answers in place of the values the dialog was opened
    // with. Its parentPath stays as the view gave it, and a different master travels as an
    // argument of its own.
    spec.caption = dialog.FieldText();
    spec.name = dialog.FileName();
    spec.folder = dialog.SubDocumentPath(true);
    spec.exclude = dialog.Exclude();
    view.PlaceSubDocument(spec, dialog.OtherMaster(), request != nullptr);
    return true;
}

// False means only that the document has no properties to hold a preamble; Cancel returns true
// like OK, because the command was handled.
bool OpenPreambleDialog(LumenwriteView& view)
{
    LumenwriteDoc& document = view.GetDocument();
    DocumentProperties* properties = document.GetDocumentProperties();
    if (!properties) return false;
    TextString preamble;
    properties->GetSlotString(kSlotPreamble, preamble);
    CPreambleDlg dialog(&view, GetAppResourceHandle(), preamble);
    if (RunViewModal(dialog) != QDialog::Accepted) return true;
    // The string given to the dialog is the one stored. Its length is passed along with the text,
    // and the document is marked modified only after the slot has its new value.
    properties->SetSlot(kSlotPreamble, preamble.c_str(), preamble.GetLength(), DocumentProperties::kKindText, true);
    document.MarkPropertiesModified();
    return true;
}

// The document information sheet over the document's properties and the
// active view; 1 when it closed with OK.
int RunDocumentInfo(LumenwriteApp& app, LumenwriteDoc& document, DocumentProperties* properties)
{
    // The context is filled before the sheet is built: the path stays empty for an untitled
    // document, and the zoom is set only together with hasView. The title goes back through a
    // callback that holds the document by reference, so the context must not outlive this call.
    DocInfoContext context;
    context.properties = properties;
    if (!document.IsUntitled()) context.path = document.PathName().c_str();
    if (LumenwriteView* view = app.ActiveView()) {
        context.hasView = true;
        context.zoom = view->GetZoom();
    }
    context.viewFlags = document.GetViewFlags();
    context.setTitle = [&document](const std::string& title) { document.SetTitle(TextString(title.c_str())); };
    CDocInfoDlg sheet(app.MainFrame(), context);
    sheet.ChooseStartPage();
    RunViewModal(sheet);
    return sheet.result() == QDialog::Accepted ? 1 : 0;
}

// The places visited, newest first ("path: target"), to choose one from;
// the list scrolls sideways to its longest entry.
class CHistoryListDlg : public QDialog {
public:
    CHistoryListDlg(QWidget* parent, const std::vector<std::string>& rows) : QDialog(parent)
    {
        // The controls come from the dialog template and are found by object name, which is the
        // control's number as text: "1" for OK, "2" for Cancel, "6064" for the list. If the
        // template does not load there is no list, list_ stays null, and AskHistoryEntry answers
        // -1 without showing the dialog.
        afx::DialogTemplate layout;
        if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kHistoryListDlg, layout)) {
            setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
            resize(afx::BuildDialogControls(layout, this));
        }
        if (auto* ok = findChild<QPushButton*>(QStringLiteral("1"))) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        if (auto* cancel = findChild<QPushButton*>(QStringLiteral("2"))) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        list_ = findChild<QListWidget*>(QStringLiteral("6064"));
        if (!list_) return;
        // Updates are off while the rows go in, so a long history is painted once and not row by
        // row.
        list_->setUpdatesEnabled(false);
        for (const std::string& row : rows) list_->addItem(QString::fromUtf8(row.c_str()));
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list_->setUpdatesEnabled(true);
        // The newest entry starts out selected, so OK without a click answers row 0 and not -1.
        if (list_->count() > 0) list_->setCurrentRow(0);
        connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }
    QListWidget* List() const { return list_; }

private:
    QListWidget* list_ = nullptr;
};

// The answer is an index into rows. Cancel, an empty list and a list that could not be built all
// give -1, so the caller has one case to test.
int AskHistoryEntry(QWidget* parent, const std::vector<std::string>& rows)
{
    if (gHistoryHook) return gHistoryHook(rows);
    CHistoryListDlg dialog(parent, rows);
    if (dialog.List() == nullptr || dialog.List()->count() == 0) return -1;
    return RunViewModal(dialog) == QDialog::Accepted ? dialog.List()->currentRow() : -1;
}

// The desktop's mail composer with the file attached, started from an
// argument vector: the file name never reaches a shell.
bool ComposeMail(const TextString& path)
{
    // The answer is treated as an errno value: 0 for a started program, otherwise strerror turns
    // it into the text of the alert.
    const int error = lw::proc::Launch({"xdg-email", "--attach", path.c_str()});
    if (error != 0) ShowAlert(AlertInfo, alertid::kCannotStart, "xdg-email", std::strerror(error));
    return error == 0;
}

}  // namespace

// The main frame must exist before this is called, since most commands are set on it.
void ConnectDocumentCommands(LumenwriteApp& app)
{
    LumenwriteDoc::SetMailSender(ComposeMail);
    // One handler serves all five commands; id is captured by value because the loop variable is
    // gone when the command runs.
    for (unsigned id : kDocumentCommandIds) app.MainFrame()->SetCommandHandler(id, [&app, id] { app.OnDocumentCommand(id); });
    ConnectToolCommands(app);
    app.MainFrame()->SetCommandHandler(viewcmd::kLinkHistoryList, [&app] { app.OnLinkHistory(); });
    app.MainFrame()->SetCommandHandler(viewcmd::kUserCommands, [&app] {
        CUserCommandsDlg dialog(app.MainFrame());
        RunViewModal(dialog);
    });
    // The tag appearance dialog over the active view's document.
    app.MainFrame()->SetCommandHandler(viewcmd::kTagAppearance, [&app] {
        if (LumenwriteView* view = app.ActiveView()) RunTagAppearance(*view, app.MainFrame()->CaretTagName().c_str());
    });
    // The function keys of the active view's document's tags.
    app.MainFrame()->SetCommandHandler(viewcmd::kTagKeys, [&app] {
        // Without an active view tags stays null, so the one test below covers both a missing view
        // and a document without tags.
        LumenwriteView* view = app.ActiveView();
        TagPropertyStore* tags = view ? view->GetDocument().Tags() : nullptr;
        if (!tags) return;
        CTagKeysDlg dialog(view, *tags);
        view->DoModalFromView([&] { return RunViewModal(dialog); });
    });
    // Every property sheet remembers its page in the program's settings.
    CLWZPropertySheet::SetSettings(app.Settings());
    // The runner answers 1 when the dialog closed with OK and 0 otherwise, also when it could not
    // be shown. The list after the lambda names the commands it is registered for; a new dialog
    // here needs an entry there too.
    LumenwriteDoc::SetDialogRunner(
        [&app](LumenwriteDoc& document, LumenwriteDoc::DialogRequest& request) {
            if (request.command == viewcmd::kClassOptions) return RunClassOptionsSheet(app.MainFrame(), request.spec, request.properties);
            if (request.command == viewcmd::kDocumentStyle) {
                LumenwriteView* view = app.ActiveView();
                return view ? RunScreenTagFileDialog(view, request.properties, document.Tags()) : 0;
            }
            // The two commands above have returned by now, so what is left is the document
            // properties. The dialog takes the properties by reference, hence the null test before
            // it.
            if (request.command != viewcmd::kDocumentProperties || !request.properties) return 0;
            COutputChoiceDlg dialog(*request.properties, app.Settings(), app.MainFrame());
            return RunViewModal(dialog) == QDialog::Accepted ? 1 : 0;
        },
        {viewcmd::kDocumentProperties, viewcmd::kClassOptions, viewcmd::kDocumentStyle});
    // The dialogs that hold editing views: their documents are made on the
    // owner's file, and they open from the view's commands.
    CDlgView::SetDocumentFactory([&app](LumenwriteDoc& owner, std::int32_t kind, const ByteBuffer* content) {
        return app.CreateSubDocument(&owner, kind, content ? content->GetData() : nullptr, content ? content->GetLength() : 0);
    });
    // The bool tells whether the command was handled, not whether OK was pressed. Commands with a
    // dialog in this function are picked out first and the rest go on to OpenViewDialog; the
    // services are gathered anew on each call, so they show the application's present state.
    Services().viewDialogs = [&app](LumenwriteView& view, unsigned command, const EngineRequest* request) {
        ViewDialogServices services;
        services.substitutions = app.Substitutions();
        services.settings = app.Settings();
        // The argument is inverted against the name: true switches the substitutions off.
        services.setSubstitutionSwitch = [&app](bool off) { app.SetSubstitutionOff(off); };
        if (command == viewcmd::kComputeDefinitions) return OpenDefinitionsDialog(view);
        if (command == viewcmd::kPreamble) return OpenPreambleDialog(view);
        if (command == viewcmd::kSubDocument) return OpenSubDocumentDialog(app, view, request);
        if (command == viewcmd::kDocumentInfo) {
            LumenwriteDoc& document = view.GetDocument();
            DocumentProperties* properties = document.GetDocumentProperties();
            // Without properties the sheet is skipped, yet the command still counts as handled.
            if (properties && RunDocumentInfo(app, document, properties) == 1) document.MarkPropertiesModified();
            return true;
        }
        if (command == viewcmd::kEditFind || command == viewcmd::kEditReplace)
            return OpenFindDialog(view, command == viewcmd::kEditReplace, app.Settings());
        return OpenViewDialog(view, command, request, services);
    };
    // The computation settings: the user's defaults and the engine to run,
    // and the running engine's own setup.
    compsettings::SetServices({[&app](int kind) { app.StartEngineAtStartup(kind); }, [&app] { app.MainFrame()->InsertEngineMenu(); }});
    // The engine knows a document by a 16-bit number, so only the low 16 bits are compared: 65538
    // would match 2. The slots object wraps the matching document's properties for this one call;
    // with no match the option is asked for with null slots.
    EngineManager::Instance().SetDocumentOptions([&app](std::uint16_t number, int index) {
        EngineManager& manager = EngineManager::Instance();
        for (LumenwriteDoc* document : app.Documents()) {
            DocumentProperties* properties = document->GetDocumentProperties();
            if (!properties || static_cast<std::uint16_t>(document->DocumentNumber()) != number) continue;
            PropertySlots slots(*properties);
            return manager.DocumentOption(index, &slots);
        }
        return manager.DocumentOption(index, nullptr);
    });
    app.MainFrame()->SetCommandHandler(viewcmd::kComputeSettings, [&app] {
        CUserCompSettingsDlg sheet(CUserCompSettingsDlg::kCaption, app.MainFrame());
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
    app.MainFrame()->SetCommandHandler(viewcmd::kEngineSetup, [&app] {
        const int kind = EngineManager::Instance().EngineKind();
        // Only engine kinds 1 and 4 have a setup sheet, each with its own caption; for other kinds
        // the command does nothing.
        if (kind != 1 && kind != 4) return;
        CMapleSetDlg sheet(kind == 1 ? CMapleSetDlg::kFirstEngineCaption : CMapleSetDlg::kSecondEngineCaption, app.MainFrame(), kind);
        sheet.ChooseStartPage();
        RunViewModal(sheet);
    });
    app.MainFrame()->SetCommandHandler(viewcmd::kAppAbout, [&app] {
        CAppAboutDlg about(app.MainFrame(), dialogid::kAppAboutDlg, app.GetProgramVersionText());
        RunViewModal(about);
    });
}

// An empty hook brings the dialog back.
void SetHistoryDialogHook(HistoryDialogHook hook) { gHistoryHook = std::move(hook); }

void LumenwriteApp::OnLinkHistory()
{
    if (!linkHistory_ || linkHistory_->Count() == 0) return;
    std::vector<std::string> rows;
    for (int i = 0; i < linkHistory_->Count(); ++i) {
        const JumpEntry* entry = linkHistory_->EntryFromNewest(i);
        // A missing entry still gets a blank row, so that row i keeps standing for
        // EntryFromNewest(i) when the choice is turned back into an entry.
        rows.push_back(entry ? std::string(entry->path.c_str()) + ": " + entry->title.c_str() : std::string());
    }
    const int chosen = AskHistoryEntry(frame_, rows);
    // Covers the -1 of a cancelled dialog and an index past the end, which a hook could return.
    if (chosen < 0 || chosen >= linkHistory_->Count()) return;
    // Held true across the visit, so that code reached from it can tell a return through the
    // history from an ordinary jump.
    navigating_ = true;
    VisitHistoryEntry(linkHistory_->EntryFromNewest(chosen));
    navigating_ = false;
}

// Clears the hooks held outside the application object, whose lambdas refer to it. The command
// handlers on the main frame and the history hook are left as they are.
void DisconnectDocumentCommands()
{
    compsettings::SetServices({});
    EngineManager::Instance().SetDocumentOptions(nullptr);
    LumenwriteDoc::SetMailSender(nullptr);
    LumenwriteDoc::SetDialogRunner(nullptr);
    CLWZPropertySheet::SetSettings(nullptr);
    Services().viewDialogs = nullptr;
    CDlgView::SetDocumentFactory(nullptr);
}

// Returns 1 for no relation, 2 when the path itself is open, 3 when a .rap is asked for and the
// .tex of the same stem is open, 4 when the path is the .tex an open document came from, and 5
// when it is the .rap beside that .tex. documentPath is filled for 3 to 5, sourcePath for 5 alone.
// The first document that matches decides.
int LumenwriteApp::FindRelatedOpenDocument(const std::string& path, std::string& documentPath, std::string& sourcePath) const
{
    documentPath.clear();
    sourcePath.clear();
    if (!templates_[0]) return 1;
    // A path split into its part before the extension and the extension.
    struct Split {
        // The extension keeps its dot and the stem keeps its folder: "/a/b.tex" gives "/a/b" and
        // ".tex". Equal stems therefore mean the same folder as well as the same name.
        TextString stem, extension;
        explicit Split(const TextString& text)
        {
            const FileSpec spec(text);
            extension = spec.GetExtension().GetText();
            stem = text.Left(text.GetLength() - extension.GetLength());
        }
    };
    // Case is ignored, so "/a/Paper.tex" and "/a/paper.tex" count as one file.
    auto same = [](const TextString& a, const TextString& b) { return a.CompareNoCase(b.c_str()) == 0; };
    const Split given(NativePath(FileSpec(TextString(path.c_str()))));
    for (const auto& document : templates_[0]->Documents()) {
        const Split own(NativePath(FileSpec(document->GetPathName())));
        const TextString ownPath = own.stem + own.extension;
        // An untitled document has no path and is kept out of this comparison. Equal stems with
        // other extensions, say .tex asked for while .rap is open, fall through to the source test
        // below.
        if (!document->GetPathName().IsEmpty() && same(given.stem, own.stem)) {
            if (same(given.extension, own.extension)) return 2;
            // The comma operator stores the path first and then returns the code.
            if (same(given.extension, ".rap") && same(own.extension, ".tex")) return documentPath = ownPath.c_str(), 3;
        }
        if (document->Format().externalPath.IsEmpty()) continue;
        const Split source(NativePath(document->Format().externalPath));
        // With a document whose externalPath is "/in/a.tex", asking for "/in/a.tex" gives 4 and
        // asking for "/in/a.rap" gives 5.
        if (!same(given.stem, source.stem) || !same(source.extension, ".tex")) continue;
        if (same(given.extension, ".tex")) return documentPath = ownPath.c_str(), 4;
        if (same(given.extension, ".rap")) {
            documentPath = ownPath.c_str();
            sourcePath = (source.stem + source.extension).c_str();
            return 5;
        }
    }
    return 1;
}

namespace {

constexpr int kHelpSection = 650;
// Tried in this order, so in OpenInHelpFolder the folder under 651 wins over the one under 655.
constexpr int kHelpFolderKeys[] = {651, 655};

}  // namespace

// The user's setting is read before the machine's. An unset or empty folder is skipped, and
// without settings no path counts as inside.
bool LumenwriteApp::IsInHelpFolder(const std::string& path) const
{
    const FileSpec spec(TextString(path.c_str()));
    for (const int key : kHelpFolderKeys) {
        TextString folder;
        if (!settings_ || !settings_->GetString(kHelpSection, key, folder, RegistryStore::kHiveUserThenMachine) || folder.IsEmpty())
            continue;
        // -1: the folder is a prefix of the path.
        if (FileSpec(folder).Compare(spec) == -1) return true;
    }
    return false;
}

// Returns null when no folder offers the name. Once a folder does, the result of opening it is
// final: if that fails, the next folder is not tried.
LumenwriteDoc* LumenwriteApp::OpenInHelpFolder(const std::string& name, FileTypeList* types)
{
    for (const int key : kHelpFolderKeys) {
        TextString folder;
        if (!settings_ || !settings_->GetString(kHelpSection, key, folder, RegistryStore::kHiveUserThenMachine) || folder.IsEmpty())
            continue;
        FileSpec candidate(folder);
        candidate.AppendPath(FileSpec(TextString(name.c_str())));
        candidate.Normalize();
        // A URL folder is accepted without looking for the file, so a URL under 651 means 655 is
        // not consulted.
        if (FileSpec(folder).IsUrl() || FileExists(candidate))
            return OpenWithPreparation(NativePath(candidate).c_str(), types, 0, -1, false, true);
    }
    return nullptr;
}
