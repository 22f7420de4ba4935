#include "StylesmithFrame.h"

#include <QMenu>
#include <QMenuBar>

#include "StatusMessages.h"
#include "StyleDocument.h"

namespace {

// The frame builds its own client area; this view draws nothing.
class CStylesmithView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

CStylesmithFrame::CStylesmithFrame(CStylesmithDoc& doc, afx::CRecentFileList* recent, ChooseStyleFunction chooser)
    : doc_(doc), recent_(recent), chooser_(std::move(chooser))
{
    setCentralWidget(new CStylesmithView(this));
    file_ = menuBar()->addMenu("&File");
    auto add = [&](unsigned id, const char* text, const char* prompt, std::function<void()> handler) {
        QAction* action = CommandAction(id);
        action->setText(text);
        action->setStatusTip(prompt);
        file_->addAction(action);
        SetCommandHandler(id, std::move(handler));
    };
    add(kCommandOpen, "&Open...", "Opens a style", [this] {
        const std::string path = chooser_ ? chooser_(this) : std::string();
        if (!path.empty()) OpenStyle(path);
    });
    add(kCommandSave, "&Save", "Saves the style", [this] { Saved(doc_.OnFileSave()); });
    add(kCommandSaveAs, "Save &As...", "Saves the style under a new name", [this] { Saved(doc_.OnFileSaveAs()); });
    file_->addSeparator();
    add(kCommandAbandon, "A&bandon Changes", "Ends at once without saving anything", [] { std::_Exit(0); });
    recentSeparator_ = file_->addSeparator();
    exitSeparator_ = file_->addSeparator();
    add(kCommandExit, "E&xit", "Ends the style editor", [this] { close(); });
    if (recent_) {
        for (int i = 0; i < recent_->GetSize(); ++i)
            SetCommandHandler(kCommandRecentFirst + static_cast<unsigned>(i), [this, i] { OpenRecent(i); });
    }
    QObject::connect(file_, &QMenu::aboutToShow, this, [this] { UpdateRecentFileMenu(); });
    CreateStatusBar(this);
    resize(640, 400);
    UpdateTitle();
    UpdateRecentFileMenu();
}

CStylesmithFrame::~CStylesmithFrame() { DestroyStatusBar(); }

void CStylesmithFrame::UpdateTitle()
{
    setWindowTitle(QString::fromLatin1((doc_.GetTitle() + " - Style Editor").c_str()));
}

void CStylesmithFrame::UpdateRecentFileMenu()
{
    // The entries lie between the two separators; without entries the
    // second separator is hidden so that the menu shows one.
    for (int i = 0; recent_ && i < recent_->GetSize(); ++i)
        file_->removeAction(CommandAction(kCommandRecentFirst + static_cast<unsigned>(i)));
    const int count = recent_ ? static_cast<int>(recent_->Entries().size()) : 0;
    for (int i = 0; i < count; ++i) {
        QAction* action = CommandAction(kCommandRecentFirst + static_cast<unsigned>(i));
        action->setText(QString::fromLocal8Bit(recent_->MenuText(i).c_str()));
        action->setStatusTip("Opens this style");
        file_->insertAction(exitSeparator_, action);
    }
    exitSeparator_->setVisible(count > 0);
}

bool CStylesmithFrame::OpenStyle(const std::string& path)
{
    if (doc_.IsModified() &&
        afx::AfxMessageBox("Save changes to " + doc_.GetTitle() + "?", afx::MB_YESNO) == afx::IDYES) {
        doc_.OnFileSave();
    }
    if (!doc_.OnOpenDocument(path)) return false;
    if (recent_) recent_->Add(doc_.GetPathName());
    UpdateTitle();
    UpdateRecentFileMenu();
    return true;
}

void CStylesmithFrame::OpenRecent(int index)
{
    if (!recent_ || index < 0 || index >= static_cast<int>(recent_->Entries().size())) return;
    const std::string path = recent_->Entries()[static_cast<std::size_t>(index)];
    // A style that no longer opens leaves the list.
    if (!OpenStyle(path)) {
        recent_->Remove(index);
        UpdateRecentFileMenu();
    }
}

void CStylesmithFrame::Saved(bool ok)
{
    if (!ok) return;
    UpdateTitle();
    UpdateRecentFileMenu();
    ShowStatusMessage("Saved " + doc_.GetPathName());
}
