// The display properties dialog in the running program: the Properties
// command on a display opens it on the caret's row; OK sends the rows'
// numbering, labels and spaces back as one change that undo takes back,
// Cancel and refused fields change nothing, and OK on an untouched dialog
// leaves the document's text byte for byte as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DisplayPropertiesDialog.h"
#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "SpinEdit.h"
#include "AlertIds.h"

namespace {


const char* const kAlignedDisplayBody =
    "Before.\n\n\\begin{align}\na &= b \\label{first}\\\\[3pt]\nc &= d \\nonumber\n\\end{align}\n\nAfter.\n\n";

class DisplayPropertiesDialogTest : public app_test::DocumentWindows {
protected:
    static CDisplayPropertiesDlg* OpenDialog()
    {
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<CDisplayPropertiesDlg*>(dialogs.front()) : nullptr;
    }
    // The document, the caret in the display's first row, the command.
    CDisplayPropertiesDlg* Open()
    {
        if (!view_) {
            view_ = StartShown(WriteDocument("a.tex", kAlignedDisplayBody));
            if (!view_) return nullptr;
            before_ = MarkupText(*view_);
        }
        QTest::keyClick(view_, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view_, Qt::Key_Down);
        QApplication::processEvents();
        if (!app_->MainFrame()->OnCommand(viewcmd::kObjectProperties)) return nullptr;
        return OpenDialog();
    }
    // A click on the button's mark (a radio's row may be wider than its text).
    static void Click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QApplication::processEvents();
    }
    // Typed over the field's text as a person would (a very long text is
    // put in at once, as a paste would).
    static void TypeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        if (text.size() > 100) {
            field->insert(text);
        } else {
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, text);
        }
        QApplication::processEvents();
    }
    static void GoToRow(CDisplayPropertiesDlg& dialog, int row) { TypeInto(dialog.RowEdit(), QString::number(row)); }

    LumenwriteView* view_ = nullptr;
    std::string before_;
};

TEST_F(DisplayPropertiesDialogTest, OkOnAnUntouchedDialogKeepsTheTextAndCancelChangesNothing)
{
    CDisplayPropertiesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr) << MarkupText(*view_);
    ASSERT_NE(before_.find("\\EQN{2}"), std::string::npos) << before_;
    EXPECT_EQ(dialog->CurrentRow(), 1);
    EXPECT_TRUE(dialog->Numbering(1)->isChecked()) << "row 1 is numbered automatically";
    EXPECT_EQ(dialog->LabelBox()->currentText().toStdString(), "first");
    EXPECT_TRUE(dialog->Expanded()) << "an aligned display opens with the whole display's part";
    EXPECT_TRUE(dialog->AlignedBox()->isChecked());
    EXPECT_TRUE(dialog->Alignment(0)->isChecked());
    int twips = 0;
    ASSERT_TRUE(dialog->SpaceEdit()->GetValue(&twips));
    EXPECT_EQ(twips, 60) << "3pt below row 1";
    GoToRow(*dialog, 2);
    EXPECT_EQ(dialog->CurrentRow(), 2);
    EXPECT_TRUE(dialog->Numbering(0)->isChecked()) << "row 2 is not numbered";
    EXPECT_FALSE(dialog->SpaceEdit()->isEnabled()) << "no space below the last row";
    EXPECT_EQ(dialog->SpaceEdit()->text().toStdString(), "0.0");
    Click(dialog->CancelButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view_), before_);

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    GoToRow(*dialog, 2);
    GoToRow(*dialog, 1);
    Click(dialog->OkButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view_), before_) << "nothing changed, nothing rewritten";
    EXPECT_TRUE(shown_.empty());
}

TEST_F(DisplayPropertiesDialogTest, OkAppliesTheRowsAndTheKindAsOneChangeThatUndoTakesBack)
{
    CDisplayPropertiesDlg* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // Row 1: a new label and no space; row 2: numbered with a custom tag.
    dialog->LabelBox()->setEditText("top");
    TypeInto(dialog->SpaceEdit(), "0");
    GoToRow(*dialog, 2);
    ASSERT_EQ(dialog->CurrentRow(), 2);
    EXPECT_EQ(dialog->Properties().rows[0].label, "top") << "row 1 kept when the row changed";
    Click(dialog->Numbering(2));
    LumenwriteView* tag = dialog->GetEmbeddedView(0);
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->isVisible());
    // The view made again for each row stays in its place under the radios.
    ASSERT_NE(tag->parentWidget(), nullptr);
    EXPECT_TRUE(tag->parentWidget()->rect().contains(tag->geometry()));
    EXPECT_GT(tag->geometry().top(), dialog->Numbering(2)->geometry().bottom());
    tag->setFocus();
    QTest::keyClicks(tag, "A1");
    QApplication::processEvents();
    EXPECT_EQ(MarkupText(*view_), before_) << "the tag is typed into the dialog's own document";
    // Centred rather than at the relation marks.
    Click(dialog->Alignment(1));
    Click(dialog->OkButton());
    ASSERT_TRUE(CDlgView::Dialogs().empty());
    const std::string after = MarkupText(*view_);
    EXPECT_NE(after.find("\\EQN{5}"), std::string::npos) << after;
    EXPECT_NE(after.find("{1}{}{top}{}"), std::string::npos) << after;
    EXPECT_NE(after.find("{2}{A1}{}{}"), std::string::npos) << after;
    EXPECT_EQ(after.find("[3pt]"), std::string::npos) << after;

    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));
    QApplication::processEvents();
    EXPECT_EQ(MarkupText(*view_), before_) << "one undo takes the whole change back";
}

TEST_F(DisplayPropertiesDialogTest, RefusedFieldsKeepTheDialogOpenAndChangeNothing)
{
    struct Case {
        const char* name;
        const char* label;  // row 1's label
        const char* key;  // the whole display's key (null: none)
        const char* space;  // row 1's space below (null: left alone; "*": 10,000 digits)
        unsigned alert;  // 0: the spin edit's own range message
    };
    const Case cases[] = {
        {"label with a brace", "a{b", nullptr, nullptr, alertid::kBadLabel},
        {"label with a dollar", "x$", nullptr, nullptr, alertid::kBadLabel},
        {"key with a hash", "first", "k#1", nullptr, alertid::kBadDisplayKey},
        {"space above 22 inches", "first", nullptr, "23", 0},
        {"space in an unknown unit", "first", nullptr, "3 furlongs", 0},
        {"space left empty", "first", nullptr, "", 0},
        {"space of 10,000 characters", "first", nullptr, "*", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplayPropertiesDlg* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        shown_.clear();
        dialog->LabelBox()->setEditText(c.label);
        if (c.key) {
            Click(dialog->HasKeyBox());
            dialog->KeyBox()->setEditText(c.key);
        }
        if (c.space) TypeInto(dialog->SpaceEdit(), std::string(c.space) == "*" ? QString(10000, QChar('7')) : QString(c.space));
        Click(dialog->OkButton());
        ASSERT_EQ(shown_.size(), 1u);
        if (c.alert) {
            EXPECT_EQ(shown_.front(), GetResText(c.alert).c_str());
        } else {
            EXPECT_EQ(shown_.front().rfind("Space below:", 0), 0u) << shown_.front() << ": named by its label";
        }
        ASSERT_EQ(CDlgView::Dialogs().size(), 1u) << "the dialog stays open";
        EXPECT_EQ(MarkupText(*view_), before_);
        Click(dialog->CancelButton());
        ASSERT_TRUE(CDlgView::Dialogs().empty());
        EXPECT_EQ(MarkupText(*view_), before_);
    }
}

TEST(DisplayPropertiesKinds, TheKindFollowsTheAlignmentAndTheNumbering)
{
    struct Case {
        std::int32_t old;
        int rows;
        bool aligned;
        int choice;
        bool numbered;
        std::int32_t expected;
    };
    const Case cases[] = {
        {2, 1, false, 0, true, 0},  // one row: not aligned
        {8, 1, false, 0, false, 6}, {2, 3, true, 0, false, 8},  // every row unnumbered
        {10, 3, true, 2, true, 4},  // one row numbered again
        {2, 3, true, 1, true, 5},   {2, 3, false, 0, true, 1},
        {7, 3, false, 0, true, 1},  {3, 3, false, -1, true, 3},  // a layout without a choice keeps it
        {9, 3, false, -1, true, 3}, {12, 3, true, 0, false, 12},  // kinds of 12 and above stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        EXPECT_EQ(CDisplayPropertiesDlg::NewKind(c.old, c.rows, c.aligned, c.choice, c.numbered), c.expected);
    }
}

TEST(DisplayPropertiesKinds, TheSpaceBelowARowIsReadFromItsMarks)
{
    struct Case {
        const char* after;
        bool read;
        int twips;
    };
    const Case cases[] = {{"[3pt]", true, 60}, {"*[1in]", true, 1440},         {"*", false, 0},
                          {"", false, 0},      {"[\\baselineskip]", false, 0}, {"[-2pt]", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        int twips = 0;
        EXPECT_EQ(CDisplayPropertiesDlg::SpaceOf(c.after, twips), c.read);
        if (c.read) { EXPECT_EQ(twips, c.twips); }
    }
}

}  // namespace
