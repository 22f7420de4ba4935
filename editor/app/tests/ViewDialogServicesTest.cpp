// What the view does for the dialogs it opens, in the running program: the
// unit panel of the main frame opens from its menu command and from a
// unit's Properties with that unit; a dialog's editing view tells its dialog
// of every change, not only of typing (a symbol from a palette); a view in a
// dialog refuses the commands of document windows; a dialog opened from a
// minimised document window brings the window back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "AutoSubstDialog.h"
#include "DocumentWindowFixture.h"
#include "ViewCommands.h"

namespace {

constexpr unsigned kUnitPanelCommand = 0x198C, kPropertiesCommand = 0x1975, kAutoSubstitutionCommand = 0x19BF, kSaveCommand = 0xE103;
constexpr unsigned kUnitText = 6011;

class ViewDialogServicesTest : public app_test::DocumentWindows {
protected:
    QDialog* Panel() const { return app_->MainFrame()->Dialog6462(); }
    std::string PanelText() const
    {
        auto* label = qobject_cast<QLabel*>(afx::GetDlgItem(Panel(), kUnitText));
        return label ? label->text().toStdString() : "(no label)";
    }
    CAutoSubstDlg* OpenAutoSubstitution()
    {
        if (!app_->MainFrame()->OnCommand(kAutoSubstitutionCommand)) return nullptr;
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<CAutoSubstDlg*>(dialogs.front()) : nullptr;
    }
};

// A unit read from the document is a unit, with its name: the panel shows
// it, and saving writes it back as it was read.
TEST_F(ViewDialogServicesTest, UnitPanelOpensFromItsCommandAndFromAUnitsProperties)
{
    const std::string path = WriteDocument("a.tex", "A length $5\\unit{km}$ here.\n\n");
    LumenwriteView* view = StartShown(path);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(Panel()->isHidden());
    const std::string withUnit = MarkupText(*view);
    ASSERT_NE(withUnit.find("$5\\unit{km}$"), std::string::npos) << withUnit;

    // From the menu: shown as it stands, the document untouched.
    EXPECT_TRUE(view->CommandStateOf(kUnitPanelCommand).enabled);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kUnitPanelCommand));
    QApplication::processEvents();
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(MarkupText(*view), withUnit);
    // Its Close button hides it again.
    auto* close = qobject_cast<QPushButton*>(afx::GetDlgItem(Panel(), 2));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(Panel()->isHidden());

    // Properties with the caret after the unit hands the panel that unit.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 12; ++i) QTest::keyClick(view, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_TRUE(view->CommandStateOf(kPropertiesCommand).enabled) << "Properties is offered for a unit";
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kPropertiesCommand));
    QApplication::processEvents();
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(PanelText(), "km");
    EXPECT_EQ(MarkupText(*view), withUnit);
    EXPECT_TRUE(shown_.empty()) << shown_.front();

    // A change elsewhere and a save: the file holds the unit as it was.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Type(*view, u"!"));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(kSaveCommand));
    QApplication::processEvents();
    std::ifstream saved(path);
    const std::string file((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("$5\\unit{km}$"), std::string::npos) << file;
}

TEST_F(ViewDialogServicesTest, ADialogsViewTellsItsDialogOfAChangeMadeFromThePalette)
{
    LumenwriteView* view = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
    ASSERT_NE(view, nullptr);
    CAutoSubstDlg* dialog = OpenAutoSubstitution();
    ASSERT_NE(dialog, nullptr);
    LumenwriteView* field = dialog->GetEmbeddedView(0);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(dialog->NameField(), "al");
    field->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(dialog->AddButton()->isEnabled()) << "nothing to store yet";

    // A symbol from the Greek palette goes into the dialog's view, which
    // has the typing; the dialog sees its new content.
    app_->MainFrame()->InsertSymbolChar(0x3B1);
    QApplication::processEvents();
    EXPECT_NE(dialog->ViewText().find("\\U{3b1}"), std::string::npos) << dialog->ViewText();
    EXPECT_TRUE(dialog->AddButton()->isEnabled());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_FALSE(view->GetDocument().IsModified()) << "the document is not the dialog's field";
}

TEST_F(ViewDialogServicesTest, AViewInADialogRefusesTheCommandsOfDocumentWindows)
{
    LumenwriteView* view = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
    ASSERT_NE(view, nullptr);
    CAutoSubstDlg* dialog = OpenAutoSubstitution();
    ASSERT_NE(dialog, nullptr);
    LumenwriteView* field = dialog->GetEmbeddedView(0);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsInDialogFrame());
    EXPECT_FALSE(view->IsInDialogFrame());
    EXPECT_EQ(field->FindCommandFrame(), dialog->Frame());
    EXPECT_EQ(view->FindCommandFrame(), app_->MainFrame());
    for (const unsigned command : {viewcmd::kPreamble, viewcmd::kScratchWindow, viewcmd::kBibliographyScheme, 0xE900u}) {
        EXPECT_FALSE(field->CommandStateOf(command).enabled) << std::hex << command;
        EXPECT_TRUE(view->CommandStateOf(command).enabled) << std::hex << command;
    }
}

TEST_F(ViewDialogServicesTest, ADialogFromAMinimisedWindowBringsTheWindowBack)
{
    LumenwriteView* view = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
    ASSERT_NE(view, nullptr);
    QMdiSubWindow* window = app_->MainFrame()->MDIClient()->activeSubWindow();
    ASSERT_NE(window, nullptr);
    window->showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(window->isMinimized());
    CAutoSubstDlg* dialog = OpenAutoSubstitution();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(dialog->Frame()->isVisible());
}

}  // namespace
