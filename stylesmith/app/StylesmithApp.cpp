// The style editor's program: start-up with its settings file and folders,
// the first open, and the main window's file commands.
#include <QApplication>
#include <QFileDialog>
#include <cstdio>
#include <cstdlib>

#include "PreviewRunner.h"
#include "StatusMessages.h"
#include "StyleDocument.h"
#include "StyleSettings.h"
#include "StylesmithFrame.h"

namespace {

std::string ChooseStyleFile(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, "Open Style", GetMacrosFolder().c_str(),
                                                      "Style Editor Files (*.sty)", nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    return path.toStdString();
}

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
        doc_->SetSaveAsDialog([](SaveAsChoice& choice) {
            const QString path = QFileDialog::getSaveFileName(nullptr, "Save Style As", choice.fileName.c_str(),
                                                              "Style Editor Files (*.sty)", nullptr,
                                                              QFileDialog::DontUseNativeDialog);
            if (path.isEmpty()) return false;
            choice.fileName = path.toStdString();
            choice.shellFile = JoinPath(GetShellsFolder(), FileNameOf(choice.fileName, true) + ".shl");
            return true;
        });
        doc_->SetSavedHook([this](const std::string& path) { AddToRecentFileList(path); });
        // The first open: cancelling it ends the program; a failed open
        // shows the dialog again.
        while (true) {
            const std::string path = ChooseStyleFile(nullptr);
            if (path.empty()) return false;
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
