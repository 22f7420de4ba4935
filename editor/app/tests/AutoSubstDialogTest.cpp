// The automatic substitution dialog in the running program: it opens from
// its command in a frame of its own, blocks the document's windows, its
// view edits a small document of its own, OK stores and Cancel changes
// nothing, and closing the document closes it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "AutoSubstDialog.h"
#include "AutoSubstitutions.h"
#include "DocumentWindowFixture.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {


// Drives the automatic substitution dialog with key and mouse events in a started program, then
// looks for the effects outside the dialog. Open comes first in each test: it starts the program,
// keeps the document's view and its markup in view_ and before_, and sends the command. Stored and
// Switch then read the program's substitutions and settings through app_, while a comparison with
// before_ shows whether the document's own text was touched. Clicks that close the dialog are
// followed by a run of the event loop before the list of open dialogs is checked.
class AutoSubstDialogTest : public app_test::DocumentWindows {
protected:
    // The program with one document and the dialog opened from its view.
    CAutoSubstDlg* Open()
    {
        view_ = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
        if (!view_) return nullptr;
        // The markup is taken before the command is sent, so a later comparison also notices a
        // change made by merely opening the dialog.
        before_ = MarkupText(*view_);
        if (!app_->MainFrame()->OnCommand(viewcmd::kAutoSubstitution)) return nullptr;
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        // The size is checked before front(), which may not be called on an empty list. No dialog,
        // two dialogs or one of another class all give null, and the caller's ASSERT_NE then ends
        // the test.
        return dialogs.size() == 1 ? dynamic_cast<CAutoSubstDlg*>(dialogs.front()) : nullptr;
    }
    // Mathematics typed into the dialog's view with the keyboard.
    static void TypeMathematics(LumenwriteView& view, const QString& keys)
    {
        view.setFocus();
        // Ctrl+M makes the following keys mathematics: x^2 typed after it comes back as "$x^{2}$".
        // The same typing without it leaves plain text, which OK refuses.
        QTest::keyClick(&view, Qt::Key_M, Qt::ControlModifier);
        QTest::keyClicks(&view, keys);
        QApplication::processEvents();
    }
    // Tells whether a left press sent to the widget gets as far as the widget's own event filters.
    // Qt runs filters installed on the application ahead of those, so a press swallowed there
    // leaves got false. The probe returns false itself, so a press that does arrive is still
    // handled by the widget.
    static bool Pressed(QWidget* widget)
    {
        struct Probe : QObject {
            QWidget* target = nullptr;
            bool got = false;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (o == target && e->type() == QEvent::MouseButtonPress) got = true;
                return false;
            }
        } probe;
        probe.target = widget;
        widget->installEventFilter(&probe);
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        // The release completes the click, with no button held any longer, so the widget is not
        // left in a half-finished press for the steps that follow.
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
        widget->removeEventFilter(&probe);
        return probe.got;
    }
    std::string Stored(const char* name) const
    {
        // The length goes without the terminating zero. A null result becomes "(none)", since a
        // std::string must not be built from null.
        const char* text = app_->Substitutions()->Find(name, static_cast<std::uint32_t>(std::strlen(name)));
        return text ? text : "(none)";
    }
    int Switch() const
    {
        int value = -1;
        // A failed read gives -1 whatever GetInt left in value, so a missing setting differs from
        // both 0 and 1, the values the switch is stored as.
        if (!app_->Settings()->GetInt(948, 949, value, RegistryStore::kHiveUserThenMachine)) value = -1;
        return value;
    }

    LumenwriteView* view_ = nullptr;
    std::string before_;
};

TEST_F(AutoSubstDialogTest, TypingInItsViewEditsItsOwnDocumentAndOkStoresTheEntry)
{
    CAutoSubstDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    EXPECT_TRUE(dialog->Frame()->isVisible());
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Automatic Substitution");
    // Add, Remove and OK wait for something to store.
    EXPECT_FALSE(dialog->AddButton()->isEnabled());
    EXPECT_FALSE(dialog->RemoveButton()->isEnabled());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());

    // The document's windows are blocked while it is open.
    EXPECT_FALSE(app_->MainFrame()->MDIClient()->isEnabled());
    // One open dialog counts as one block. After OK the count must be back at 0 and the same click
    // into the document must arrive again.
    EXPECT_EQ(frameblock::BlockCount(app_->MainFrame()), 1);
    EXPECT_FALSE(Pressed(view_)) << "a click into the document is refused";

    LumenwriteView* field = dialog->GetEmbeddedView(0);
    ASSERT_NE(field, nullptr);
    // The addresses are compared: two views of one document would fail here, and typing into the
    // field would then change the user's text.
    EXPECT_NE(&field->GetDocument(), &view_->GetDocument());
    // The probe that was refused on the document's view succeeds here, which shows that the block
    // spares the dialog.
    EXPECT_TRUE(Pressed(field));
    QTest::keyClicks(dialog->NameField(), "xsq");
    TypeMathematics(*field, "x^2");
    EXPECT_EQ(dialog->ViewText(), "$x^{2}$");
    EXPECT_TRUE(dialog->AddButton()->isEnabled());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_EQ(MarkupText(*view_), before_) << "the document's own text is untouched";

    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Stored("xsq"), "$x^{2}$");
    EXPECT_TRUE(CDlgView::Dialogs().empty()) << "OK closes it";
    EXPECT_TRUE(app_->MainFrame()->MDIClient()->isEnabled());
    EXPECT_EQ(frameblock::BlockCount(app_->MainFrame()), 0);
    EXPECT_TRUE(Pressed(view_));
    EXPECT_EQ(MarkupText(*view_), before_);
    EXPECT_FALSE(view_->GetDocument().IsModified());
    // front() is evaluated only if the check fails, and shown_ then holds at least one text.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
}

TEST_F(AutoSubstDialogTest, CancelChangesNothing)
{
    CAutoSubstDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The value is read before the click, as the setting may be absent at the start; Cancel must
    // leave even that -1 in place.
    const int switchBefore = Switch();
    QTest::keyClicks(dialog->NameField(), "yy");
    TypeMathematics(*dialog->GetEmbeddedView(0), "y");
    QTest::mouseClick(dialog->SwitchBox(), Qt::LeftButton);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(Stored("yy"), "(none)");
    EXPECT_EQ(Switch(), switchBefore);
    EXPECT_EQ(MarkupText(*view_), before_);
    EXPECT_TRUE(app_->MainFrame()->MDIClient()->isEnabled());
}

TEST_F(AutoSubstDialogTest, NamesThatCannotBeStoredAndMathematicsRequired)
{
    CAutoSubstDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // One entry first: "al".
    QTest::keyClicks(dialog->NameField(), "al");
    TypeMathematics(*dialog->GetEmbeddedView(0), "a");
    QTest::mouseClick(dialog->AddButton(), Qt::LeftButton);
    // Add stores at once: the entry is found while the dialog is still open and before any OK.
    ASSERT_EQ(Stored("al"), "$a$");
    ASSERT_EQ(dialog->List()->count(), 1);
    EXPECT_EQ(dialog->CancelButton()->text().toStdString(), "Close");

    struct Case {
        const char* name;
        bool addable;
    } cases[] = {
        {"alpha", false},  // its prefix "al" is a name
        {"a b", false},  // a space
        {"a-b", false},  // a hyphen
        {"b", false},  // too short
        {"beta2", true},
    };
    // The mathematics typed is the same in each round, so the name alone decides whether Add is
    // enabled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->NameField()->setText(c.name);
        TypeMathematics(*dialog->GetEmbeddedView(0), "b");
        EXPECT_EQ(dialog->AddButton()->isEnabled(), c.addable);
        // Typing adds to what the view holds, whereas setText replaces the name; without this the
        // b of each round would pile up.
        dialog->ClearEmbeddedView(0);
    }

    // Text that is not mathematics: the alert, the dialog stays, nothing
    // is stored.
    dialog->NameField()->setText("tt");
    LumenwriteView* field = dialog->GetEmbeddedView(0);
    field->setFocus();
    QTest::keyClicks(field, "plain");
    QApplication::processEvents();
    // Add is enabled for plain text too. That the entry must be mathematics is checked only when
    // it is about to be stored.
    ASSERT_TRUE(dialog->AddButton()->isEnabled());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_.front(), "A substitution must be mathematics.");
    EXPECT_EQ(Stored("tt"), "(none)");
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u) << "the dialog stays open";

    // Selecting the entry shows its mathematics; changed and confirmed,
    // it replaces the stored one.
    dialog->List()->setCurrentRow(0);
    QApplication::processEvents();
    EXPECT_EQ(dialog->NameField()->text().toStdString(), "al");
    EXPECT_EQ(dialog->ViewText(), "$a$");
    EXPECT_TRUE(dialog->RemoveButton()->isEnabled());
    EXPECT_FALSE(dialog->AddButton()->isEnabled()) << "nothing changed yet";
    dialog->GetEmbeddedView(0)->setFocus();
    // Ctrl+End puts the caret behind the existing $a$, so the new c is added to the entry.
    QTest::keyClick(dialog->GetEmbeddedView(0), Qt::Key_End, Qt::ControlModifier);
    TypeMathematics(*dialog->GetEmbeddedView(0), "c");
    EXPECT_TRUE(dialog->AddButton()->isEnabled());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(Stored("al"), "$a$");
    EXPECT_TRUE(CDlgView::Dialogs().empty());
}

// One click must change the stored value and two clicks, which bring the box back to where it was,
// must leave it alone, even though OK is enabled in both rounds.
TEST_F(AutoSubstDialogTest, TheSwitchIsWrittenOnlyWhenItChanged)
{
    for (int clicks : {1, 2}) {
        SCOPED_TRACE(clicks);
        CAutoSubstDlg* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        const bool wasOn = dialog->SwitchBox()->isChecked();
        const int before = Switch();
        for (int i = 0; i < clicks; ++i) QTest::mouseClick(dialog->SwitchBox(), Qt::LeftButton);
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(CDlgView::Dialogs().empty());
        // The stored number is the reverse of the box: if it was on, one click turns it off and 1
        // is stored; if it was off, 0 is stored.
        if (clicks == 1) EXPECT_EQ(Switch(), wasOn ? 1 : 0);
        else EXPECT_EQ(Switch(), before);
        // Ends the program so that Open can start a new one in the next round. The box and the
        // setting are read again there, so the second round does not depend on the result of the
        // first.
        app_.reset();
    }
}

TEST_F(AutoSubstDialogTest, ClosingTheDocumentClosesItsDialog)
{
    CAutoSubstDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // A QPointer turns null when its object is destroyed, so the check below holds for a frame
    // that is deleted as well as for one that is only hidden.
    QPointer<CDlgFrameWnd> frame = dialog->Frame();
    LumenwriteDoc* document = &view_->GetDocument();
    const std::size_t documents = app_->Documents().size();
    // From here on neither view_ nor document is used, as closing may destroy both; the remaining
    // checks go through app_.
    document->OnCloseDocument();
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_TRUE(!frame || !frame->isVisible());
    EXPECT_EQ(app_->Documents().size(), documents - 1);
    EXPECT_EQ(frameblock::BlockCount(app_->MainFrame()), 0);
    EXPECT_TRUE(app_->MainFrame()->MDIClient()->isEnabled());
}

}  // namespace
