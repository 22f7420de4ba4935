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
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include "AutoSubstDialog.h"
#include "DocumentWindowFixture.h"
#include "UnitNamePanel.h"
#include "ViewCommands.h"

namespace {

constexpr unsigned kCategoryList = 6064, kUnitList = 6065;

class ViewDialogServicesTest : public app_test::DocumentWindows {
protected:
    CUnitNamePanel* Panel() const { return app_->MainFrame()->Dialog6462(); }
    std::string Chosen(unsigned list) const
    {
        auto* widget = qobject_cast<QListWidget*>(afx::GetDlgItem(Panel(), list));
        return widget && widget->currentItem() ? widget->currentItem()->text().toStdString() : "(none)";
    }
    // The category and unit chosen in the panel.
    std::string PanelText() const { return Chosen(kCategoryList) + " / " + Chosen(kUnitList); }
    bool ChooseUnit(const std::string& category, const std::string& unit)
    {
        for (auto [id, text] : {std::pair{kCategoryList, category}, std::pair{kUnitList, unit}}) {
            auto* widget = qobject_cast<QListWidget*>(afx::GetDlgItem(Panel(), id));
            const QList<QListWidgetItem*> found = widget ? widget->findItems(QString::fromStdString(text), Qt::MatchExactly)
                                                         : QList<QListWidgetItem*>();
            if (found.isEmpty()) return false;
            widget->setCurrentItem(found.front());
        }
        return true;
    }
    CAutoSubstDlg* OpenAutoSubstitution()
    {
        if (!app_->MainFrame()->OnCommand(viewcmd::kAutoSubstitution)) return nullptr;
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
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kUnitPanel).enabled);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kUnitPanel));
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
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kObjectProperties).enabled) << "Properties is offered for a unit";
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kObjectProperties));
    QApplication::processEvents();
    EXPECT_TRUE(Panel()->isVisible());
    EXPECT_EQ(PanelText(), "Length / kilometre (km)");
    EXPECT_EQ(MarkupText(*view), withUnit);
    EXPECT_TRUE(shown_.empty()) << shown_.front();

    // A change elsewhere and a save: the file holds the unit as it was.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Type(*view, u"!"));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    QApplication::processEvents();
    std::ifstream saved(path);
    const std::string file((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("$5\\unit{km}$"), std::string::npos) << file;
}

// The panel inserts the unit chosen at the caret (a squared or cubed unit
// as the plain unit with its power) and puts it in place of a unit at the
// caret; with anything else at the caret Replace does nothing.
TEST_F(ViewDialogServicesTest, UnitPanelInsertsAndReplacesUnits)
{
    struct Case {
        const char* name;
        const char* document;
        int right;  // caret steps from the start
        const char* category;
        const char* unit;
        bool replace;
        const char* expected;  // null: unchanged
    } cases[] = {
        {"a unit", "A length $5$ here.\n\n", 11, "Length", "kilometre (km)", false, "$5\\unit{km}$"},
        {"a squared unit", "An area $5$ here.\n\n", 10, "Area", "square metre", false, "$5\\unit{m}^{2}$"},
        {"a unit of area without power", "An area $5$ here.\n\n", 10, "Area", "hectare (ha)", false, "$5\\unit{ha}$"},
        {"a cubed unit", "A volume $5$ here.\n\n", 11, "Volume", "cubic foot", false, "$5\\unit{ft}^{3}$"},
        {"replacing a unit", "A length $5$ here.\n\n", 11, "Mass", "gram (g)", true, "$5\\unit{g}$"},
        {"replacing a unit by a squared one", "A length $5$ here.\n\n", 11, "Area", "square foot", true, "$5\\unit{ft}^{2}$"},
        {"replacing an ordinary name", "A value $\\sin x$ here.\n\n", 10, "Mass", "gram (g)", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A document of its own each time: the program reopens the
        // documents a run left open.
        LumenwriteView* view = StartShown(WriteDocument("units" + std::to_string(&c - cases) + ".tex", c.document));
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < c.right; ++i) QTest::keyClick(view, Qt::Key_Right);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kUnitPanel));
        // A unit to replace: one the panel put there.
        if (c.replace && c.expected) {
            ASSERT_TRUE(ChooseUnit("Length", "kilometre (km)"));
            Panel()->Insert();
            QApplication::processEvents();
            ASSERT_NE(MarkupText(*view).find("$5\\unit{km}$"), std::string::npos) << MarkupText(*view);
        }
        const std::string before = MarkupText(*view);
        ASSERT_TRUE(ChooseUnit(c.category, c.unit));
        QApplication::processEvents();
        if (c.replace) Panel()->Replace();
        else Panel()->Insert();
        QApplication::processEvents();
        const std::string after = MarkupText(*view);
        if (c.expected) EXPECT_NE(after.find(c.expected), std::string::npos) << after;
        else EXPECT_EQ(after, before);
        Panel()->hide();
    }
}

// A unit's properties choose its category and the unit in the panel, for
// every category (the magnetic ones too); a name of no unit leaves the
// panel as it was.
TEST_F(ViewDialogServicesTest, UnitPanelChoosesTheUnitOfAPropertiesRequest)
{
    ASSERT_NE(StartShown(WriteDocument("a.tex", "Text.\n\n")), nullptr);
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"mT", "Magnetic flux density / millitesla (mT)"},
        {"lm", "Luminous flux / lumen (lm)"},
        {"\\U{03bc}F", "Capacitance / microfarad"},
        {"ft", "Length / foot (ft)"},
        {"nosuchunit", "Length / foot (ft)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineRequest request(98, nullptr);
        request.SetString(1, c.text, static_cast<int>(std::strlen(c.text)));
        request.SetInteger(2, CUnitNamePanel::kUnitForm);
        Panel()->Synchronise(request);
        EXPECT_EQ(PanelText(), c.shown);
    }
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
