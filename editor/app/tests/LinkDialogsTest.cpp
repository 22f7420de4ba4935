// The target and link dialogs in the running program: Insert asks for the
// object's settings and its text (typed in the dialog's own editing view),
// Properties on the object offers them again, OK with a change rewrites it
// and Undo takes the change back; another target's name is refused with
// the dialog left open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "TargetDialog.h"
#include "TexLinkDialog.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"

namespace {

constexpr unsigned kProperties = 0x1975;

class LinkDialogs : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        // A modal dialog has no business here: it is counted and refused.
        SetViewModalHook([this](QDialog&) {
            ++modal_;
            return static_cast<int>(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    template <class Dialog = CTargetDlg> Dialog* OpenedDialog()
    {
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<Dialog*>(dialogs.front()) : nullptr;
    }
    static void TypeName(CTargetDlg& dialog, const char* name)
    {
        dialog.NameBox()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.NameBox()->lineEdit(), name);
    }
    static void TypeText(CDlgView& dialog, const QString& keys)
    {
        LumenwriteView* field = dialog.GetEmbeddedView(0);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, keys);
        QApplication::processEvents();
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }

    int modal_ = 0;
};

TEST_F(LinkDialogs, ATargetIsInsertedShownChangedAndUndone)
{
    LumenwriteView* view = StartShown(WriteDocument("targets.tex", "Targets: \n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const std::string before = MarkupText(*view);

    // Cancel inserts nothing.
    ASSERT_TRUE(Run(viewcmd::kTarget));
    CTargetDlg* dialog = OpenedDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view), before);

    ASSERT_TRUE(Run(viewcmd::kTarget));
    dialog = OpenedDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Target");
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no name, no target";
    TypeName(*dialog, "   ");
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "a blank name is none";
    TypeName(*dialog, "goal");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_EQ(dialog->Kind(), CTargetDlg::kPlainTarget);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    ASSERT_NE(inserted.find("{goal}{}"), std::string::npos) << inserted;

    // A second target may not take the first one's name: told, the dialog
    // stays, nothing changes.
    ASSERT_TRUE(Run(viewcmd::kTarget));
    dialog = OpenedDialog();
    ASSERT_NE(dialog, nullptr);
    TypeName(*dialog, "goal");
    shown_.clear();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("The name goal is used already"), std::string::npos) << shown_.front();
    EXPECT_EQ(CDlgView::Dialogs().size(), 1u);
    EXPECT_EQ(MarkupText(*view), inserted);
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();

    // Properties offers the name and the text; a new name rewrites it.
    ASSERT_TRUE(Run(kProperties));
    dialog = OpenedDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Target Properties");
    EXPECT_EQ(dialog->NameBox()->currentText().toStdString(), "goal");
    TypeName(*dialog, "end");
    TypeText(*dialog, "Aim");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("{end}{Aim}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
    EXPECT_EQ(modal_, 0);
}

TEST_F(LinkDialogs, ALinkIsInsertedShownChangedAndUndone)
{
    LumenwriteView* view = StartShown(WriteDocument("links.tex", "Links: \n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const std::string before = MarkupText(*view);

    ASSERT_TRUE(Run(viewcmd::kTexLink));
    auto* dialog = OpenedDialog<CTexLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Link");
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no text, no link";
    TypeText(*dialog, "see");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // A link to a target has no file: the file is neither edited nor sent.
    dialog->KindBox()->setCurrentIndex(dialog->KindBox()->findData(CTexLinkDlg::kNoFileLink));
    EXPECT_FALSE(dialog->FileBox()->isEnabled());
    EXPECT_FALSE(dialog->BrowseButton()->isEnabled());
    dialog->FileBox()->setText("other.tex");
    dialog->KeyBox()->setEditText("goal");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    ASSERT_NE(inserted.find("\\HYPERLINK{goal}{see}"), std::string::npos) << inserted;
    EXPECT_EQ(inserted.find("other.tex"), std::string::npos) << inserted;

    // Properties in the link's text offers what it holds; a reference into
    // a file rewrites it, Undo takes that back.
    ASSERT_TRUE(Run(kProperties));
    dialog = OpenedDialog<CTexLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Link Properties");
    EXPECT_EQ(dialog->Kind(), CTexLinkDlg::kNoFileLink);
    EXPECT_EQ(dialog->KeyBox()->currentText().toStdString(), "goal");
    EXPECT_NE(dialog->EmbeddedMarkup(0).find("see"), std::string::npos) << dialog->EmbeddedMarkup(0);
    dialog->KindBox()->setCurrentIndex(dialog->KindBox()->findData(CTexLinkDlg::kFileLink));
    EXPECT_TRUE(dialog->FileBox()->isEnabled());
    dialog->FileBox()->setText("other.tex");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("\\HYPERREF{other.tex}{}{goal}{see}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
    EXPECT_EQ(modal_, 0);
}

TEST(LinkFiles, AChosenFileIsWrittenRelativeToTheDocumentsFolder)
{
    struct Case {
        const char* chosen;
        const char* document;
        const char* written;
    };
    const Case cases[] = {
        {"/home/a/docs/part.tex", "/home/a/docs/main.tex", "part.tex"},
        {"/home/a/docs/sub/part.tex", "/home/a/docs/main.tex", "sub/part.tex"},
        {"/home/a/other/part.tex", "/home/a/docs/main.tex", "../other/part.tex"},
        // An untitled document has no folder: the path stays as chosen.
        {"/home/a/other/part.tex", "", "/home/a/other/part.tex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(CTexLinkDlg::RelativeToDocument(c.chosen, c.document), c.written);
    }
}

}  // namespace
