// The style editor's program: start-up with its settings file and folders,
// the first open, and the main window's file commands.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "PreviewRunner.h"
#include "StatusMessages.h"
#include "StyleFileDialogs.h"
#include "StyleDocument.h"
#include "StyleSettings.h"
#include "StylesmithFrame.h"

namespace {

// Styles are chosen by type and description; none: cancelled.
std::string ChooseStyle(QWidget* parent, bool atStartup)
{
    OpenStyleDlg dialog(atStartup, parent);
    if (dialog.DoModal() != 1) return std::string();
    return dialog.GetStylePath();
}

std::string ChooseStyleFile(QWidget* parent) { return ChooseStyle(parent, false); }

class CStylesmithApp : public afx::CWinApp {
public:
    bool InitInstance() override
    {
        LoadWarningCatalogueResource();
        OpenSettingsFile(m_programPath);
        // The recent styles are kept in the user's registry under the
        // company's and the program's name.
        m_pszAppName = "Style Editor";
        SetRegistryKey("Korvane Software");
        LoadStdProfileSettings(4);
        SetWarningSink([](const std::string& text) { afx::AfxMessageBox(text, afx::MB_OK | afx::MB_ICONWARNING); });
        SetStatusWarningSink([](const std::string& text) { ShowStatusWarning(text); });
        if (!LoadIniPaths()) return false;
        doc_ = std::make_unique<CStylesmithDoc>();
        doc_->SetSaveAsDialog([this](SaveAsChoice& choice) {
            CSavAsDlg dialog(frame_);
            dialog.fileName = choice.fileName;
            dialog.saveAs = true;
            dialog.type = choice.type;
            dialog.description = choice.description;
            if (dialog.DoModal() != 1) return false;
            choice.browseOk = dialog.browseOk;
            choice.type = dialog.type;
            choice.description = dialog.description;
            choice.fileName = dialog.fileName;
            choice.shellFile = dialog.shellFile;
            return true;
        });
        doc_->SetSavedHook([this](const std::string& path) { AddToRecentFileList(path); });
        // The first open: cancelling it ends the program; a failed open
        // shows the dialog again.
        while (true) {
            const std::string path = ChooseStyle(nullptr, true);
            if (path.empty()) return false;
            const std::unique_ptr<QWidget> wait = ShowWaitNotice();
            if (doc_->OnOpenDocument(path)) break;
        }
        AddToRecentFileList(doc_->GetPathName());
        SetPreviewDocument(doc_.get());
        InstallPreviewRunner();
        frame_ = new CStylesmithFrame(*doc_, GetRecentFileList(), ChooseStyleFile);
        m_pMainWnd = frame_;
        frame_->show();
        return true;
    }

    int ExitInstance() override
    {
        CloseSettingsFile();
        return afx::CWinApp::ExitInstance();
    }

private:
    std::unique_ptr<CStylesmithDoc> doc_;
    CStylesmithFrame* frame_ = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    CStylesmithApp app;
    return afx::AfxWinMain(app, argc, argv, 1);
}
