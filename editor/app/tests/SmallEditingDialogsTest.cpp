// The small editing dialogs in the running program: the citation dialog
// (a key and a remark typed in its own editing view) from its command and
// from a citation's request, the choice asked when a read-only file is
// saved, the save prompt of a document whose LaTeX file is written on
// request, and the on/off switch of a view request.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TextConvert.h"
#include "ChoiceDialogs.h"
#include "CitationDialog.h"
#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "SingleViewDialog.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"
#include "AlertIds.h"

namespace {


// Drives small dialogs in the running program with a document open, and judges them by what they
// leave behind: the document's markup, the text of the saved file or the alerts collected in
// shown_. Dialogs derived from CDlgView stay open while the test goes on, so they are looked up in
// CDlgView::Dialogs() and worked with key presses and clicks. Modal ones are answered by a hook,
// which has to be set before the call that opens them. Events are processed after most steps, so
// that the result is there before it is checked.
std::string SavedFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SmallEditingDialogsTest : public app_test::DocumentWindows {
protected:
    void TearDown() override
    {
        // The hooks set below capture locals of a test by reference, so none may outlive it. A
        // failed assertion leaves a test before its own clean-up, and then this one drops the hook
        // and makes the file writable again.
        SetViewModalHook(nullptr);
        if (!readOnly_.empty()) chmod(readOnly_.c_str(), 0644);
        DocumentWindows::TearDown();
    }
    // The one citation dialog open, or null.
    static CCitationDlg* OpenCitation()
    {
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        // Null also stands for two dialogs open at once, or for a single one of another class.
        return dialogs.size() == 1 ? dynamic_cast<CCitationDlg*>(dialogs.front()) : nullptr;
    }
    // Leaves view_ and before_ set for the test. The markup is taken before the command runs, so a
    // later comparison with before_ shows all that the dialog did to the document. Null means that
    // the start, the command or the lookup failed.
    CCitationDlg* OpenFromCommand(const std::string& body)
    {
        view_ = StartShown(WriteDocument("a.tex", body));
        if (!view_) return nullptr;
        before_ = MarkupText(*view_);
        if (!app_->MainFrame()->OnCommand(viewcmd::kCitation)) return nullptr;
        return OpenCitation();
    }
    static void TypeRemark(CCitationDlg& dialog, const QString& text)
    {
        LumenwriteView* remark = dialog.GetEmbeddedView(0);
        // A failed assertion returns from this helper only; the calling test goes on and fails at
        // its later checks.
        ASSERT_NE(remark, nullptr);
        remark->setFocus();
        QTest::keyClicks(remark, text);
        QApplication::processEvents();
    }
    static void TypeKey(CCitationDlg& dialog, const QString& key)
    {
        dialog.KeyBox()->setFocus();
        // With the old text selected, the typed key replaces it instead of being added to it.
        dialog.KeyBox()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.KeyBox()->lineEdit(), key);
    }

    // Points into the running program: it is stale once app_ is reset, so the tests that start the
    // program in a loop set it anew each time.
    LumenwriteView* view_ = nullptr;
    std::string before_;
    // The file TearDown has to make writable again; empty when the test made none read-only.
    std::string readOnly_;
};

TEST_F(SmallEditingDialogsTest, TheCitationCommandInsertsTheKeyTrimmedWithTheRemark)
{
    CCitationDlg* dialog = OpenFromCommand("Some text.\n\n");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Citation");
    EXPECT_FALSE(dialog->Editing());
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no key yet";
    EXPECT_FALSE(app_->MainFrame()->MDIClient()->isEnabled()) << "the document waits for the dialog";
    // The blanks around the key are deliberate: the markup checked at the end must hold smith99
    // without them.
    TypeKey(*dialog, "  smith99 ");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // Tab goes on from the key to the remark's view.
    QTest::keyClick(dialog->KeyBox()->lineEdit(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, dialog->GetEmbeddedView(0))
        << (focus ? focus->metaObject()->className() : "none") << " " << (focus ? focus->objectName().toStdString() : "");
    TypeRemark(*dialog, "p. 5");
    EXPECT_EQ(dialog->RemarkText(), "p. 5");
    EXPECT_EQ(MarkupText(*view_), before_) << "the remark is typed into the dialog's own document";
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_TRUE(app_->MainFrame()->MDIClient()->isEnabled());
    const std::string after = MarkupText(*view_);
    // The remark comes before the key in the markup, the reverse of the order they were typed in.
    EXPECT_NE(after.find("CITE{cite}{p. 5}{smith99}"), std::string::npos) << after;
    EXPECT_TRUE(shown_.empty());
}

// The dialog opens where the author last left it, in this run and the
// next (its place is kept in the settings).
TEST_F(SmallEditingDialogsTest, TheCitationDialogOpensWhereItWasLeft)
{
    CCitationDlg* dialog = OpenFromCommand("Some text.\n\n");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    const QPoint main = app_->MainFrame()->frameGeometry().topLeft();
    const QPoint moved = main + QPoint(140, 90);
    dialog->Frame()->move(moved);
    QApplication::processEvents();
    // The place is read back after the events have run and not taken from moved, since the window
    // system may put the frame somewhere else than asked.
    const QPoint left = dialog->Frame()->frameGeometry().topLeft();
    TypeKey(*dialog, "smith99");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(CDlgView::Dialogs().empty());
    int offset = 0;
    // Only shows that a place was stored for the user; whether it is the right one is seen when
    // the dialog is opened again below.
    EXPECT_TRUE(app_->Settings()->GetInt(CCitationDlg::kSection, 686, offset, RegistryStore::kHiveUser));
    EXPECT_GT(offset, 0);

    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kCitation));
    dialog = OpenCitation();
    ASSERT_NE(dialog, nullptr);
    const QPoint again = dialog->Frame()->frameGeometry().topLeft();
    // manhattanLength adds the distances in x and y, so the two together may be off by two pixels
    // at most.
    EXPECT_LE((again - left).manhattanLength(), 2) << again.x() << "," << again.y() << " left at " << left.x() << "," << left.y();
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QApplication::processEvents();
}

TEST_F(SmallEditingDialogsTest, AKeyWithForbiddenCharactersIsRefusedAndTheDialogStays)
{
    CCitationDlg* dialog = OpenFromCommand("Some text.\n\n");
    ASSERT_NE(dialog, nullptr);
    const std::string alert = GetResText(alertid::kBadLinkText).c_str();
    // Without this check a missing text resource would let an empty alert pass for the right one.
    ASSERT_FALSE(alert.empty());
    // Each key has one character that is refused. The last ends in an e with an acute accent,
    // given as its two UTF-8 bytes, hence fromUtf8 below.
    for (const char* key : {"50%off", "a#b", "x{y}", "dollar$", "tilde~", "back\\slash", "caf\xc3\xa9"}) {
        SCOPED_TRACE(key);
        // Emptied for each key, so that the size of 1 checked below counts this key's alert alone.
        shown_.clear();
        dialog->KeyBox()->setEditText(QString::fromUtf8(key));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_.front(), alert);
        ASSERT_EQ(CDlgView::Dialogs().size(), 1u) << "the dialog stays open";
        EXPECT_EQ(MarkupText(*view_), before_);
    }
    // A space inside the key is taken; an empty remark adds no remark.
    dialog->KeyBox()->setEditText("van der Berg");
    // Builds the request without closing the dialog or touching the document, so the slots can be
    // checked and the dialog still be cancelled. Slot 2 holds the key and slot 3 the remark; type
    // 0 there means that no remark was set.
    std::unique_ptr<EngineRequest> request = dialog->MakeRequest();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Code(), 11);
    TextString key;
    ASSERT_TRUE(request->GetTextString(2, key));
    EXPECT_STREQ(key.c_str(), "van der Berg");
    EXPECT_EQ(request->SlotType(3), 0);
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view_), before_) << "Cancel changes nothing";
}

TEST_F(SmallEditingDialogsTest, ACitationsRequestOpensTheDialogOnItsKeyAndRemark)
{
    view_ = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
    ASSERT_NE(view_, nullptr);
    EngineRequest request(74, view_->GetDocument().CommandTarget());
    request.SetInteger(0, 1);
    request.SetInteger(1, 2);
    // The key and the remark travel in the same slots, 2 and 3, in which the dialog's answer gives
    // them back.
    request.SetTextString(2, TextString("knuth84"));
    request.SetTextString(3, TextString("ch. 3"));
    ASSERT_TRUE(view_->ExecuteRequest(request));
    CCitationDlg* dialog = OpenCitation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Editing());
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Citation Properties");
    EXPECT_EQ(dialog->KeyBox()->currentText().toStdString(), "knuth84");
    EXPECT_EQ(dialog->RemarkText(), "ch. 3");
    EXPECT_FALSE(dialog->IsEmbeddedViewModified(0)) << "the remark it opens with is not a change";
    std::unique_ptr<EngineRequest> answer = dialog->MakeRequest();
    ASSERT_NE(answer, nullptr);
    // A dialog opened on an existing citation answers with code 14, where one opened by the
    // command answers with 11.
    EXPECT_EQ(answer->Code(), 14);
    TextString remark;
    ASSERT_TRUE(answer->GetTextString(3, remark));
    EXPECT_STREQ(remark.c_str(), "ch. 3");
    // Closing the document closes the dialog.
    view_->GetDocument().OnCloseDocument();
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
}

TEST_F(SmallEditingDialogsTest, SavingOverAReadOnlyFileAsksWhatBecomesOfIt)
{
    struct Case {
        int choice;  // -1 cancels
        bool saved;
        bool writableAfter;
    };
    // Choice 0 saves and leaves the file read-only, choice 1 saves and leaves it writable, and
    // cancelling does neither.
    for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{-1, false, false}}) {
        SCOPED_TRACE(c.choice);
        const std::string path = WriteDocument("ro.tex", "Some text.\n\n");
        chmod(path.c_str(), 0444);
        // Set before anything can fail, so that TearDown finds the file even if the test stops
        // early.
        readOnly_ = path;
        view_ = StartShown(path);
        ASSERT_NE(view_, nullptr);
        // The body written above has no capital Q, so finding one in the file later shows that the
        // change was saved.
        ASSERT_TRUE(Type(*view_, u"Q"));
        int asked = 0;
        SetViewModalHook([&](QDialog& dialog) -> int {
            auto* choice = dynamic_cast<CChoiceDlg*>(&dialog);
            // Another modal dialog is turned down without being counted, so asked stays at 0 and
            // the check below fails if the choice never comes up.
            if (!choice) return QDialog::Rejected;
            ++asked;
            if (c.choice < 0) return QDialog::Rejected;
            QTest::mouseClick(choice->Radio(c.choice), Qt::LeftButton);
            choice->accept();
            return choice->result();
        });
        // Saving asks twice: the alert takes its answer from here, then the choice dialog goes to
        // the hook.
        answers_ = {1};  // OK to the read-only question
        EXPECT_EQ(view_->GetDocument().OnFileSave(), c.saved);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(SavedFileText(path).find('Q') != std::string::npos, c.saved);
        struct stat mode {};
        ASSERT_EQ(stat(path.c_str(), &mode), 0);
        EXPECT_EQ((mode.st_mode & S_IWUSR) != 0, c.writableAfter);
        // The hook refers to asked and c, which end with this round. The file must be writable
        // because the next round writes the same name, and the modified flag is cleared before the
        // program goes so that the cancelled change raises no save question.
        SetViewModalHook(nullptr);
        chmod(path.c_str(), 0644);
        view_->GetDocument().SetModifiedFlag(false);
        app_.reset();
        shown_.clear();
    }
}

TEST_F(SmallEditingDialogsTest, TheSavePromptOfALatexOnRequestDocument)
{
    struct Case {
        int button;
        bool closes;
        bool saved;
    };
    // Yes closes and writes the file, No closes and leaves the file without the Q, and Cancel does
    // neither.
    for (const Case& c :
         {Case{CSavePromptDlg::kYes, true, true}, Case{CSavePromptDlg::kNo, true, false}, Case{CSavePromptDlg::kCancel, false, false}}) {
        SCOPED_TRACE(c.button);
        const std::string path = WriteDocument("onrequest.tex", "Some text.\n\n");
        view_ = StartShown(path);
        ASSERT_NE(view_, nullptr);
        LumenwriteDoc& document = view_->GetDocument();
        ASSERT_NE(document.GetDocumentProperties(), nullptr);
        // The flag is added to those the document already has, so its other settings stay as they
        // were.
        document.GetDocumentProperties()->SetFlags(document.GetDocumentFlags() | LumenwriteDoc::kFlagLatexOnRequest);
        ASSERT_TRUE(Type(*view_, u"Q"));
        // The change reaches the working store: the LaTeX file is behind it.
        document.File()->SaveToStore(document.GetKind(), document.Identity(), document.Tags(), 1);
        // The prompt is about a LaTeX file that lags behind the working store, so the test makes
        // sure of that state before it asks to close.
        ASSERT_FALSE(document.File()->InSync());
        std::string named;
        SetViewModalHook([&](QDialog& dialog) -> int {
            auto* prompt = dynamic_cast<CSavePromptDlg*>(&dialog);
            if (!prompt) return QDialog::Rejected;
            named = prompt->NameText().toStdString();
            // The button's code is handed back as the dialog's result, with no click on the button
            // itself.
            return c.button;
        });
        EXPECT_EQ(document.SaveModified(), c.closes);
        EXPECT_NE(named.find("onrequest.tex ?"), std::string::npos) << named;
        EXPECT_TRUE(shown_.empty()) << "no other question";
        EXPECT_EQ(SavedFileText(path).find('Q') != std::string::npos, c.saved);
        SetViewModalHook(nullptr);
        document.SetModifiedFlag(false);
        app_.reset();
    }
}

TEST_F(SmallEditingDialogsTest, TheSwitchRequestStartsFromItsFlag)
{
    view_ = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
    ASSERT_NE(view_, nullptr);
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        // Neither expected answer is -2, so the check fails if the dialog never reaches the hook.
        int shownAnswer = -2;
        SetViewModalHook([&](QDialog& dialog) -> int {
            auto* choice = dynamic_cast<CTwoChoiceDlg*>(&dialog);
            if (!choice) return QDialog::Rejected;
            shownAnswer = choice->Answer();
            // Turning the dialog down still counts as a request carried out: ExecuteRequest is
            // expected to return true.
            return QDialog::Rejected;
        });
        EngineRequest request(102, view_->GetDocument().CommandTarget());
        request.SetInteger(1, flag);
        EXPECT_TRUE(view_->ExecuteRequest(request));
        // The choices run against the flag: with flag 1 the dialog starts on choice 0, with flag 0
        // on choice 1.
        EXPECT_EQ(shownAnswer, flag ? 0 : 1);
    }
}

// The scratch window (toolbar and command 0x19CD): an editing view of its
// own beside the document; Enter makes a new line there instead of closing
// it, and nothing typed reaches the document. Once enabled with nothing
// behind it, the command now opens the window.
TEST_F(SmallEditingDialogsTest, TheScratchWindowEditsTextOfItsOwn)
{
    view_ = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
    ASSERT_NE(view_, nullptr);
    before_ = MarkupText(*view_);
    CMainFrame& frame = *app_->MainFrame();
    QAction* action = frame.CommandAction(CSingleViewDlg::kCommand);
    // The update call sets the action's state, so it has to come before the check that the command
    // is enabled.
    frame.OnUpdateCommand(CSingleViewDlg::kCommand, action);
    EXPECT_TRUE(action->isEnabled());
    ASSERT_TRUE(frame.OnCommand(CSingleViewDlg::kCommand));
    QApplication::processEvents();
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u);
    auto* dialog = dynamic_cast<CSingleViewDlg*>(CDlgView::Dialogs().front());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Scratch Window");
    EXPECT_FALSE(frame.MDIClient()->isEnabled()) << "the document waits for the window";
    LumenwriteView* scratch = dialog->GetEmbeddedView(0);
    ASSERT_NE(scratch, nullptr);
    // The view takes its placeholder's place below the label (it once
    // stayed in the dialog's top left corner, over the label).
    QWidget* label = dialog->findChild<QWidget*>(QStringLiteral("6011"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(scratch->geometry().top(), label->geometry().bottom());
    EXPECT_GT(scratch->width(), label->width() / 2);
    scratch->setFocus();
    QTest::keyClicks(scratch, "first");
    QTest::keyClick(scratch, Qt::Key_Return);
    QTest::keyClicks(scratch, "second");
    QApplication::processEvents();
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u) << "Enter stays in the view";
    ByteBuffer typed;
    ASSERT_TRUE(dialog->ConvertEmbeddedContent(0, typed));
    // An empty buffer may have no data pointer, and a string must not be built from null.
    const std::string text(typed.GetData() ? typed.GetData() : "", typed.GetLength());
    EXPECT_NE(text.find("first"), std::string::npos) << text;
    EXPECT_NE(text.find("second"), std::string::npos) << text;
    // Looks for the first line break after "first" and wants it ahead of "second". Without any
    // break the search gives npos, the largest value, and the check fails.
    EXPECT_LT(text.find_first_of("\r\n", text.find("first")), text.find("second")) << "two lines: " << text;
    // The dialog's controls carry their number as object name; the button found under 1 is the one
    // that closes the window here.
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_TRUE(frame.MDIClient()->isEnabled());
    EXPECT_EQ(MarkupText(*view_), before_);
    EXPECT_TRUE(shown_.empty()) << ::testing::PrintToString(shown_);
}

}  // namespace
