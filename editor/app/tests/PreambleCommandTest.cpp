// Document > Preamble edits the preamble text the document keeps, through
// the running program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

#include "DocumentWindowFixture.h"
#include "MainFrame.h"
#include "PreambleDlg.h"
#include "document/DocumentProperties.h"

namespace {


// Drives the preamble command in a started program, answering its modal dialog from a zero-delay
// timer. The one test opens a small file, cancels an edit and then accepts one, checking the
// document after each. The text read during the cancelled run is the base of the accepted edit, so
// the two runs must stay in this order.
class PreambleCommand : public app_test::DocumentWindows {
protected:
    // Runs the command; answer gets the open dialog (false: no dialog came).
    bool Run(const std::function<void(CPreambleDlg&)>& answer)
    {
        bool met = false;
        // Queued before the command because OnCommand returns only once the dialog has closed; the
        // callback has to run inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = dynamic_cast<CPreambleDlg*>(QApplication::activeModalWidget())) {
                met = true;
                answer(*dialog);
            }
        });
        app_->MainFrame()->OnCommand(viewcmd::kPreamble);
        return met;
    }
    static QPlainTextEdit* Editor(CPreambleDlg& dialog) { return dialog.findChild<QPlainTextEdit*>("6038"); }
};

TEST_F(PreambleCommand, OkStoresTheEditedPreambleAndCancelChangesNothing)
{
    const std::string path = documents_ + "/pre.tex";
    app_test::WriteFile(path, "\\documentclass{article}\n\\newcommand{\\Name}{Lumen}\n\\begin{document}\nWords.\n\n\\end{document}\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc& document = *app_->ActiveDocument();
    // The Document menu offers the command.
    QAction* item = app_->MainFrame()->FindCommandAction(viewcmd::kPreamble);
    ASSERT_NE(item, nullptr);
    // No menu is opened here, so the signal is emitted by hand to let its handlers bring the items
    // up to date before isEnabled is read.
    for (QAction* top : app_->MainFrame()->menuBar()->actions())
        if (top->menu()) Q_EMIT top->menu()->aboutToShow();
    EXPECT_TRUE(item->isEnabled());

    // Cancel after an edit: nothing changes.
    std::string shown;
    ASSERT_TRUE(Run([&](CPreambleDlg& dialog) {
        shown = Editor(dialog)->toPlainText().toStdString();
        Editor(dialog)->setPlainText("\\newcommand{\\Other}{x}");
        dialog.reject();
    }));
    EXPECT_NE(shown.find("\\newcommand{\\Name}{Lumen}"), std::string::npos) << shown;
    EXPECT_FALSE(document.IsModified());

    // OK: the new definition is kept and saved with the file.
    ASSERT_TRUE(Run([&](CPreambleDlg& dialog) {
        // Extends the text captured before the cancelled edit, so \Name stays and the rejected
        // \Other does not come back.
        Editor(dialog)->setPlainText(QString::fromStdString(shown) + "\n\\newcommand{\\Second}{Two}");
        dialog.accept();
    }));
    EXPECT_TRUE(document.IsModified());
    TextString slot;
    document.GetDocumentProperties()->GetSlotString(5, slot);
    EXPECT_NE(std::string(slot.c_str()).find("\\newcommand{\\Second}{Two}"), std::string::npos) << slot.c_str();
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("\\newcommand{\\Second}{Two}"), std::string::npos) << saved;
    // The definition must stand ahead of \begin{document} to be part of the preamble.
    EXPECT_LT(saved.find("\\newcommand{\\Second}{Two}"), saved.find("\\begin{document}")) << saved;
}

}  // namespace
