// The style editor's program: start-up with its settings file and folders,
// the first open, and the main window's file commands.
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "StatusMessages.h"
#include "StyleDocument.h"
#include "StyleSettings.h"
#include "platform/afx/Afx.h"

namespace {

constexpr unsigned kOpen = 32853;
constexpr unsigned kSave = 57603;
constexpr unsigned kSaveAs = 57604;
constexpr unsigned kAbandon = 32900;
constexpr unsigned kExit = 57665;

// The document template's view: the frame builds its own client area, so
// the view draws nothing.
class CStylesmithView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {}
};

class CStylesmithFrame : public afx::CFrameWnd {
public:
    explicit CStylesmithFrame(CStylesmithDoc& doc) : doc_(doc)
    {
        setCentralWidget(new CStylesmithView(this));
        QMenu* file = menuBar()->addMenu("&File");
        auto add = [&](unsigned id, const char* text, std::function<void()> handler) {
            QAction* action = CommandAction(id);
            action->setText(text);
            file->addAction(action);
            SetCommandHandler(id, std::move(handler));
        };
        add(kOpen, "&Open...", [this] { OpenStyle(); });
        add(kSave, "&Save", [this] { Saved(doc_.OnFileSave()); });
        add(kSaveAs, "Save &As...", [this] { Saved(doc_.OnFileSaveAs()); });
        file->addSeparator();
        add(kAbandon, "A&bandon Changes", [] { std::_Exit(0); });
        add(kExit, "E&xit", [this] { close(); });
        CreateStatusBar(this);
        resize(640, 400);
        UpdateTitle();
    }
    ~CStylesmithFrame() override { DestroyStatusBar(); }

    void UpdateTitle()
    {
        setWindowTitle(QString::fromLatin1((doc_.GetTitle() + " - Style Editor").c_str()));
    }

    void OpenStyle();

private:
    void Saved(bool ok)
    {
        if (ok) {
            UpdateTitle();
            ShowStatusMessage("Saved " + doc_.GetPathName());
        }
    }
    CStylesmithDoc& doc_;
};

std::string ChooseStyleFile(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, "Open Style", GetMacrosFolder().c_str(),
                                                      "Style Editor Files (*.sty)", nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    return path.toStdString();
}

void CStylesmithFrame::OpenStyle()
{
    const std::string path = ChooseStyleFile(this);
    if (path.empty()) return;
    if (doc_.IsModified() && afx::AfxMessageBox("Save changes to " + doc_.GetTitle() + "?", afx::MB_YESNO) == afx::IDYES) {
        doc_.OnFileSave();
    }
    if (doc_.OnOpenDocument(path)) UpdateTitle();
}

class CStylesmithApp : public afx::CWinApp {
public:
    bool InitInstance() override
    {
        LoadWarningCatalogueResource();
        OpenSettingsFile(m_programPath);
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
        // The first open: cancelling it ends the program; a failed open
        // shows the dialog again.
        while (true) {
            const std::string path = ChooseStyleFile(nullptr);
            if (path.empty()) return false;
            if (doc_->OnOpenDocument(path)) break;
        }
        frame_ = new CStylesmithFrame(*doc_);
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
