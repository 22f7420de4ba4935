// New documents: File > New with its shell dialog, the empty document of a
// start without files and its closing when the first file opens, and the
// documents of views inside dialogs.
#include "DocumentFileObject.h"
#include "DocumentProperties.h"
#include "DocumentTemplate.h"
#include "EngineRequest.h"
#include "FileTypeList.h"
#include "FileUtil.h"
#include "LatexParent.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteSubDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "NewFromShell.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "editor/requests/SettingKeys.h"

namespace {

// Makes documents from the two templates: the first gives ordinary documents from a shell file,
// the second gives sub-documents bound to a parent. The menu command stores the picked shell in
// chosenShell_, and NewDocument reads it there, falling back on defaultShell_. A startup document
// is known by its title alone, and startupSettled_ ends the search for it after one try. An engine
// request can also give open documents a new LaTeX parent, found by path.
constexpr int kRead = RegistryStore::kHiveUserThenMachine;
constexpr int kShellSection = 733;
constexpr int kDefaultShell = 736;
constexpr unsigned kCannotMakeDocument = 61700;
constexpr int kSlotLatexParent = 15;

}  // namespace

FileSpec LumenwriteApp::ShellsFolder() { return ::ShellsFolder(*this); }

// An unset name gives an empty FileSpec, so callers must test for that. The extension is looked
// for in the last five characters: "article" becomes "article.shl", while "a.shl" stays as it is.
FileSpec LumenwriteApp::GetShellDocumentPath()
{
    TextString name;
    if (settings_) settings_->GetString(kShellSection, kDefaultShell, name, kRead);
    if (name.IsEmpty()) return FileSpec();
    const std::string text = name.c_str();
    if (text.size() < 4 || text.find(".shl", text.size() < 5 ? 0 : text.size() - 5) == std::string::npos) name.AppendText(".shl");
    FileSpec shell = ShellsFolder();
    shell.AddTrailingSeparator();
    shell.AppendPath(FileSpec(name));
    return shell;
}

void LumenwriteApp::NewDocumentCommand()
{
    // During startup no dialog is shown and the document is made at once from the shell already
    // set. Cancelling the dialog leaves chosenShell_ as it was and makes nothing.
    if (startupFinished_) {
        NewFromShellDialog dialog(frame_, *settings_, ShellsFolder());
        FileSpec chosen;
        if (!dialog.Choose(chosen)) return;
        chosenShell_ = chosen;
    }
    NewDocument();
}

LumenwriteDoc* LumenwriteApp::NewDocument()
{
    if (!templates_[0]) {
        afx::AfxMessageBox(GetResText(kCannotMakeDocument).c_str(), afx::MB_OK);
        return nullptr;
    }
    LumenwriteDoc* document = nullptr;
    // The empty path stands for a document without a file. If the preparation refuses, the null
    // document is returned, but pendingFormat_ is still cleared below.
    if (PrepareOpen(std::string(), FileTypes(kOpenSaveTypes), 0, -1)) {
        int maximized = 0;
        settings_->GetInt(setting::kMainWindow, setting::kMainWindowDocumentMaximized, maximized, kRead);
        document = templates_[0]->NewDocument(chosenShell_.IsEmpty() ? defaultShell_ : chosenShell_, maximized != 0);
        if (document) {
            SetRequestTargets(ActiveView(), document);
            // The new document exists and is the request target before the startup one goes. While
            // startup is running this is skipped, or the document just made could close itself.
            if (startupFinished_) CloseStartupDocument();
        }
    }
    pendingFormat_.Clear();
    return document;
}

bool LumenwriteApp::CloseStartupDocument()
{
    if (startupSettled_) return true;
    // Set before the search, so a later call returns true at once, whatever this one finds.
    startupSettled_ = true;
    for (const auto& documentTemplate : templates_) {
        if (!documentTemplate) continue;
        // Untitled documents are matched by the template's name and a 1: a template named "Draft"
        // looks for "Draft1", in any case.
        TextString name = documentTemplate->DocName();
        name.AppendText("1");
        for (const auto& document : documentTemplate->Documents()) {
            if (!document->IsUntitled() || document->Title().CompareNoCase(name.c_str()) != 0) continue;
            // A startup document with changes stays open and still counts as settled. Returning
            // straight after the close keeps the loop off a list that closing may have altered.
            if (!document->IsModified()) document->OnCloseDocument();
            return true;
        }
    }
    return false;
}

bool LumenwriteApp::IsStartupDocumentModified() const
{
    // True also means that there is no startup document left to replace; false is the answer for
    // one that is still open and untouched.
    if (startupSettled_) return true;
    for (const auto& documentTemplate : templates_) {
        if (!documentTemplate) continue;
        TextString name = documentTemplate->DocName();
        name.AppendText("1");
        for (const auto& document : documentTemplate->Documents())
            if (document->IsUntitled() && document->Title().CompareNoCase(name.c_str()) == 0) return document->IsModified();
    }
    return true;
}

LumenwriteDoc* LumenwriteApp::CreateSubDocument(LumenwriteDoc* parent, std::int32_t kind, const char* text, std::uint32_t length)
{
    if (!templates_[1]) {
        afx::AfxMessageBox(GetResText(kCannotMakeDocument).c_str(), afx::MB_OK);
        return nullptr;
    }
    auto* document = static_cast<LumenwriteSubDoc*>(templates_[1]->CreateDocument());
    // Kind and parent are set before BindToParent fills the document from the text. When binding
    // fails, the half-made document is closed here and the caller gets null.
    document->SetKind(kind);
    document->SetParentDocument(parent);
    if (!document->BindToParent(text, length)) {
        document->OnCloseDocument();
        return nullptr;
    }
    return document;
}

bool LumenwriteApp::TellLatexParent(const EngineRequest& request)
{
    // Argument 2: the document's path; 3: its parent as the data line
    // names it ("x,levels,path").
    TextString path;
    TextString parent;
    if (!request.GetTextString(2, path) || path.IsEmpty() || !request.GetTextString(3, parent)) return false;
    for (LumenwriteDoc* document : Documents()) {
        DocumentProperties* properties = document->GetDocumentProperties();
        if (!properties || document->GetPathName().CompareNoCase(path.c_str()) != 0) continue;
        properties->SetSlotData(kSlotLatexParent, parent.c_str(), parent.GetLength());
        // As when the parent line is read: the document is a child, so it
        // writes the line and is titled through its parents.
        properties->SetFlags(properties->Flags() | LumenwriteDoc::kFlagLatexParent);
        document->SetPathName(path, true);
        // Its pictures are looked for beside it and beside its top parent.
        if (DocumentFileObject* file = document->File()) {
            // Starts at the direct parent and is moved up to the topmost one by WalkLatexParents.
            // Without a parent file the second folder stays empty.
            FileSpec top = LatexParentFile(FileSpec(path), parent.c_str());
            TextString second;
            if (!top.IsEmpty()) {
                WalkLatexParents(top);
                second = top.GetDirectory().GetText();
            }
            file->SetGraphicsFolders(path, second);
        }
    }
    return false;
}
