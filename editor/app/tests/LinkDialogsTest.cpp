// The target and link dialogs in the running program: Insert asks for the
// object's settings and its text (typed in the dialog's own editing view),
// Properties on the object offers them again, OK with a change rewrites it
// and Undo takes the change back; another target's name is refused with
// the dialog left open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "CellContentDialog.h"
#include "IndexEntryDialog.h"
#include "text/CellListNode.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "ParagraphPart.h"
#include "ViewLayout.h"
#include "TargetDialog.h"
#include "TexLinkDialog.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ZksLinkDialog.h"
#include "platform/proc/Process.h"

namespace {


// Starts the program on a document, runs commands through the main frame and works the dialogs
// with simulated keys and clicks. Tests compare the document's markup before and after each step.
// By object name, button "1" is a dialog's OK and "2" its Cancel.
class LinkDialogs : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        // A modal dialog has no business here: it is counted and refused.
        SetViewModalHook([this](QDialog&) {
            // Answering Rejected at once keeps a modal dialog from blocking the test run in its
            // own event loop; the count lets the test fail afterwards instead.
            ++modal_;
            return static_cast<int>(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // Pending events are processed first so that a dialog just requested is complete. The result
    // is null unless exactly one dialog is open and it has the requested type, so tests must close
    // one dialog before they ask for the next.
    template <class Dialog = CTargetDlg> Dialog* OpenedDialog()
    {
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<Dialog*>(dialogs.front()) : nullptr;
    }
    static void TypeName(CTargetDlg& dialog, const char* name)
    {
        // Selecting everything first makes the keys replace the old name. Typing, unlike setting
        // the text, also passes through the field's handling of user input, which the OK button's
        // state is tested against.
        dialog.NameBox()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.NameBox()->lineEdit(), name);
    }
    // Types at the field's caret and keeps what is there, unlike TypeName. The index picks one of
    // the dialog's embedded editing views. A missing view ends only this helper, not the calling
    // test, though the test is still marked as failed.
    static void TypeText(CDlgView& dialog, const QString& keys, unsigned index = 0)
    {
        LumenwriteView* field = dialog.GetEmbeddedView(index);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, keys);
        QApplication::processEvents();
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
    // The saved document through pdflatex with the macro package: the log,
    // empty when TeX is missing.
    std::string Typeset(const std::string& name)
    {
        // The empty result is reserved for a missing pdflatex and makes ExpectTypeset skip. A run
        // that does not end gives a non-empty text instead, which fails there.
        if (lw::proc::FindProgram("pdflatex").empty()) return {};
        const std::string out = documents_ + "/typeset";
        std::filesystem::create_directories(out);
        lw::proc::StartOptions options;
        // In nonstopmode TeX runs past errors without waiting for an answer at the terminal, so a
        // faulty document ends with a log rather than a hang.
        options.argv = {"pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, documents_ + "/" + name + ".tex"};
        options.workingDir = documents_;
        // The trailing colon leaves an empty path element, which TeX's file search replaces with
        // its default path. Without it the standard classes and packages would not be found.
        options.setEnv = {{"TEXINPUTS", std::string(LW_RUNTIME_DIR) + ":"}};
        auto pdflatex = lw::proc::Process::Start(options);
        if (!pdflatex || !pdflatex->Wait(120000)) return "pdflatex did not end";
        std::ifstream logFile(out + "/" + name + ".log", std::ios::binary);
        std::ostringstream log;
        log << logFile.rdbuf();
        return log.str();
    }
    static void ExpectTypeset(const std::string& log)
    {
        // The skip marks the whole test as skipped but returns only from this helper, so callers
        // use it as their last step, after the checks that need no TeX.
        if (log.empty()) GTEST_SKIP() << "TeX missing";
        EXPECT_NE(log.find("Output written"), std::string::npos) << log;
        // TeX starts an error message with an exclamation mark at the beginning of a line; the
        // newline in the pattern keeps other exclamation marks in the log from matching. Output
        // can be written in spite of errors, so both checks are needed.
        EXPECT_EQ(log.find("\n!"), std::string::npos) << log;
    }

    // Modal dialogs refused so far; tests expect it to be still 0 at their end.
    int modal_ = 0;
};

// The first cell list under node, depth first.
CellListNode* FirstCell(Element* node, int depth = 0)
{
    // Null children end here, so the loop below need not test them. The depth limit bounds the
    // recursion at 20 levels below the starting node.
    if (!node || depth > 20) return nullptr;
    if (auto* cell = dynamic_cast<CellListNode*>(node)) return cell;
    const int count = node->PeekChildCount();
    // The range takes in both 0 and count + 1: with two children it asks for positions 0 to 3.
    for (int i = 0; i <= count + 1; ++i)
        if (CellListNode* cell = FirstCell(node->PeekChild(i), depth + 1)) return cell;
    return nullptr;
}

// A cell the grid shows as one item is edited in its own dialog: its
// content offered, OK without an edit changes nothing, OK with one rewrites
// the cell, Undo takes it back.
TEST_F(LinkDialogs, ACellShownAsOneItemIsEditedInItsOwnDialog)
{
    LumenwriteView* view = StartShown(WriteDocument("cell.tex", "Cells $\\begin{array}{cc} a & b \\\\ c & d \\end{array}$ end\n\n"));
    ASSERT_NE(view, nullptr);
    // Later comparisons are between markup and markup, not with the TeX source, because loading
    // turns the array into the program's own \MATRIX form.
    const std::string before = MarkupText(*view);
    ASSERT_NE(before.find("\\MATRIX"), std::string::npos) << before;
    const ViewLayout* layout = view->Controller()->Display()->Layout();
    CellListNode* cell = nullptr;
    // Goes through the visible lines and stops at the first cell found. Lines without a paragraph
    // are passed over, and a negative first line means there is nothing to search.
    for (int i = layout->FirstVisible(); i >= 0 && i <= layout->LastVisible() && !cell; ++i)
        if (ParagraphPart* part = layout->Line(i)->Paragraph()) cell = FirstCell(part->Context()->Root());
    ASSERT_NE(cell, nullptr);
    // The caret into the first cell, which the grid then shows as one item.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // Six steps pass the characters of "Cells " and the other two take the caret on into the first
    // cell.
    for (int i = 0; i < 8; ++i) QTest::keyClick(view, Qt::Key_Right);
    QApplication::processEvents();
    // Sealing is done by hand here, because this array cell has no fixed width that would seal it,
    // as the tabular cell of the next test has.
    cell->SetSealed(1);

    // EXPECT is used inside the lambda because a failing ASSERT returns without a value, which
    // does not compile in a function that returns a pointer. The callers assert on that pointer
    // instead.
    const auto open = [&] {
        EXPECT_TRUE(Run(viewcmd::kObjectProperties));
        return OpenedDialog<CCellContentDlg>();
    };
    CCellContentDlg* dialog = open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Frame(), nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Cell Content");
    EXPECT_EQ(dialog->EmbeddedMarkup(0), "a");
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view), before) << "no edit, no change";
    // Equal markup alone would not show a rewrite with the same content; the modified flag would.
    EXPECT_FALSE(view->GetDocument().IsModified());

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The field opens with its caret before the "a", so typing "xy" gives the "xya" looked for
    // below.
    TypeText(*dialog, "xy");
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed, before);
    EXPECT_NE(changed.find("\\CELL{xya}"), std::string::npos) << changed;
    // A single Undo has to restore the whole cell, so the rewrite must be one step in the history.
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), before);
    EXPECT_EQ(modal_, 0);
}

// A cell of a column of fixed width holds paragraphs: the table shows its
// width in its place and the caret passes it as one item; Properties on it
// edits its content in the cell dialog, and the saved table typesets.
TEST_F(LinkDialogs, ACellOfAFixedWidthColumnIsOneItemEditedInItsOwnDialog)
{
    LumenwriteView* view = StartShown(
        WriteDocument("wide.tex", "Cells \\begin{tabular}{p{1in}c} first words & b \\\\ c & d \\end{tabular} end\n\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = MarkupText(*view);
    ASSERT_NE(before.find("p{1in}"), std::string::npos) << before;
    const ViewLayout* layout = view->Controller()->Display()->Layout();
    CellListNode* cell = nullptr;
    for (int i = layout->FirstVisible(); i >= 0 && i <= layout->LastVisible() && !cell; ++i)
        if (ParagraphPart* part = layout->Line(i)->Paragraph()) cell = FirstCell(part->Context()->Root());
    ASSERT_NE(cell, nullptr);
    // The cell is sealed as loaded, with no call to SetSealed: the p{1in} column alone brings it
    // about.
    EXPECT_TRUE(cell->Sealed());
    EXPECT_EQ(cell->ChildCount(), 1);
    // "Cells " and the step into the table: the caret before the cell.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 7; ++i) QTest::keyClick(view, Qt::Key_Right);
    QApplication::processEvents();

    const auto open = [&] {
        EXPECT_TRUE(Run(viewcmd::kObjectProperties));
        return OpenedDialog<CCellContentDlg>();
    };
    CCellContentDlg* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->EmbeddedMarkup(0), "first words");
    // Text is typed before Cancel so that there is an edit to discard; cancelling an untouched
    // dialog would prove little.
    TypeText(*dialog, "xy");
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view), before) << "Cancel changes nothing";

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    // The trailing space separates the new word from the old text at the caret: "New " before
    // "first words" gives "New first words".
    TypeText(*dialog, "New ");
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("\\CELL{New first words}"), std::string::npos) << changed;
    // The node found before the edit is asked again, so the test depends on the dialog rewriting
    // the cell's content in place and leaving the cell itself alive.
    EXPECT_TRUE(cell->Sealed()) << "still one item";
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kEditUndo).enabled);
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    // Saving must not empty the undo history, as the next step undoes an edit made before the
    // save.
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kEditUndo).enabled);
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), before);
    // The file on disk now holds the edited text while the document is back at the old one, so
    // Undo across a save counts as a modification.
    EXPECT_TRUE(view->GetDocument().IsModified());
    ASSERT_TRUE(Run(viewcmd::kEditRedo));
    EXPECT_EQ(MarkupText(*view), changed);
    EXPECT_EQ(modal_, 0);

    // The second save comes after Redo, so the file read back below must hold the new words again.
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    std::ifstream saved(documents_ + "/wide.tex");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("New first words"), std::string::npos) << text;
    EXPECT_NE(text.find("p{1in}"), std::string::npos) << text;
    ExpectTypeset(Typeset("wide"));
}

// Follows one target through its life: cancelled, inserted, a duplicate name refused, renamed with
// a text, undone. Each stage is compared with the markup kept from the stage before, so a failed
// insertion ends the test by ASSERT.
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
    // The three blanks typed before are selected and replaced, so the name is "goal" and not "
    // goal".
    TypeName(*dialog, "goal");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_EQ(dialog->Kind(), CTargetDlg::kPlainTarget);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    // The first group is the target's name and the second its text, still empty because nothing
    // was typed in the embedded view.
    ASSERT_NE(inserted.find("{goal}{}"), std::string::npos) << inserted;

    // A second target may not take the first one's name: told, the dialog
    // stays, nothing changes.
    ASSERT_TRUE(Run(viewcmd::kTarget));
    dialog = OpenedDialog();
    ASSERT_NE(dialog, nullptr);
    TypeName(*dialog, "goal");
    // Drops earlier messages so that the count of one below belongs to this click alone.
    shown_.clear();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("The name goal is used already"), std::string::npos) << shown_.front();
    EXPECT_EQ(CDlgView::Dialogs().size(), 1u);
    EXPECT_EQ(MarkupText(*view), inserted);
    // The refused dialog has to be cancelled here; left open, it would make OpenedDialog find two
    // dialogs and return null.
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();

    // Properties offers the name and the text; a new name rewrites it.
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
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
    // Name and text were changed in one dialog, and one Undo takes back both: "{end}{Aim}" becomes
    // "{goal}{}" again.
    EXPECT_EQ(MarkupText(*view), inserted);
    EXPECT_EQ(modal_, 0);
}

// Inserts a link without a file, then turns it into a reference into a file through Properties.
// The kind chosen decides which fields are enabled and which markup command is written.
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
    // The text alone is enough to enable OK; the key is filled in only later.
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // A link to a target has no file: the file is neither edited nor sent.
    dialog->KindBox()->setCurrentIndex(dialog->KindBox()->findData(CTexLinkDlg::kNoFileLink));
    EXPECT_FALSE(dialog->FileBox()->isEnabled());
    EXPECT_FALSE(dialog->BrowseButton()->isEnabled());
    // setText works on a disabled field too, so the box now holds a name the user could not have
    // typed. The check after insertion shows that the kind, not the box, decides whether a file is
    // written.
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
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    dialog = OpenedDialog<CTexLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Link Properties");
    EXPECT_EQ(dialog->Kind(), CTexLinkDlg::kNoFileLink);
    EXPECT_EQ(dialog->KeyBox()->currentText().toStdString(), "goal");
    EXPECT_NE(dialog->EmbeddedMarkup(0).find("see"), std::string::npos) << dialog->EmbeddedMarkup(0);
    // The entry is looked up by its data value, so the test does not depend on the order of the
    // kinds in the box.
    dialog->KindBox()->setCurrentIndex(dialog->KindBox()->findData(CTexLinkDlg::kFileLink));
    EXPECT_TRUE(dialog->FileBox()->isEnabled());
    dialog->FileBox()->setText("other.tex");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    // The groups are the file, an empty one, the key and the text. Key and text come from the
    // existing link; only the kind and the file were changed.
    EXPECT_NE(changed.find("\\HYPERREF{other.tex}{}{goal}{see}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
    EXPECT_EQ(modal_, 0);
}

// The link has three texts in embedded views: 0 is shown on screen, 1 is printed before the
// reference and 2 after it. They become the first three groups of the markup, followed by the file
// and the name.
TEST_F(LinkDialogs, AHypertextLinkIsInsertedShownChangedAndUndoneAndTypesets)
{
    LumenwriteView* view = StartShown(WriteDocument("hyper.tex", "Hypertext: \n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const std::string before = MarkupText(*view);

    // Cancel inserts nothing.
    ASSERT_TRUE(Run(viewcmd::kHypertextLink));
    auto* dialog = OpenedDialog<CZksLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(MarkupText(*view), before);

    ASSERT_TRUE(Run(viewcmd::kHypertextLink));
    dialog = OpenedDialog<CZksLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Hypertext Link");
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no text on screen, no link";
    TypeText(*dialog, "there", 0);
    TypeText(*dialog, "page", 1);
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    dialog->FileBox()->setText("part.tex");
    dialog->NameBox()->setEditText("sec");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    // The third group is empty because view 2 was left alone, which Properties must also show
    // further down.
    ASSERT_NE(inserted.find("\\ZKSHYPERREF{there}{page}{}{part.tex}{sec}"), std::string::npos) << inserted;

    // Properties offers the three texts, the file and the name; a link into
    // this document (no file) with a printed text after rewrites it.
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    dialog = OpenedDialog<CZksLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Hypertext Link Properties");
    EXPECT_NE(dialog->EmbeddedMarkup(0).find("there"), std::string::npos) << dialog->EmbeddedMarkup(0);
    EXPECT_NE(dialog->EmbeddedMarkup(1).find("page"), std::string::npos) << dialog->EmbeddedMarkup(1);
    EXPECT_TRUE(dialog->EmbeddedMarkup(2).empty()) << dialog->EmbeddedMarkup(2);
    EXPECT_EQ(dialog->FileBox()->text().toStdString(), "part.tex");
    EXPECT_EQ(dialog->NameBox()->currentText().toStdString(), "sec");
    // An empty file makes the link point into this document: the fourth group becomes empty while
    // the name "sec" stays, as the changed markup below shows.
    dialog->FileBox()->clear();
    TypeText(*dialog, "below", 2);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("\\ZKSHYPERREF{there}{page}{below}{}{sec}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
    EXPECT_EQ(modal_, 0);

    // Undo has just restored the first form, so the saved and typeset document holds the link with
    // part.tex and no text after.
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    ExpectTypeset(Typeset("hyper"));
}

// Checks that when a dialog closes while one of its own fields has the focus, the document's view
// becomes the active edit view again and not another field of the closing dialog.
TEST_F(LinkDialogs, ADialogClosedFromItsFocusedFieldHandsTheRequestsBackToTheDocument)
{
    LumenwriteView* view = StartShown(WriteDocument("focus.tex", "Words.\n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Run(viewcmd::kHypertextLink));
    auto* dialog = OpenedDialog<CZksLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    // The dialog's window has the focus, as it has on a desktop: closing
    // its first field passes the focus on to the next one.
    dialog->Frame()->activateWindow();
    // A widget reports hasFocus only while its window is the active one, and a test run may have
    // no window manager to activate it, so the application is told directly.
    QApplication::setActiveWindow(dialog->Frame());
    TypeText(*dialog, "there", 0);
    // Asserted because the rest means nothing otherwise: closing a dialog whose field lacks the
    // focus would not pass any focus on.
    ASSERT_TRUE(dialog->GetEmbeddedView(0)->hasFocus());
    // Return in the field is the dialog's OK.
    QTest::keyClick(dialog->GetEmbeddedView(0), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(CDlgView::Dialogs().empty());
    EXPECT_EQ(app_->GetActiveEditView(), static_cast<ViewRequestEntry*>(view));

    // What the link routes (its dialog) reaches the document's view.
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    // Properties must find the link beside the document's caret. Were requests still sent to a
    // closed field, no dialog would open and the pointer would be null.
    dialog = OpenedDialog<CZksLinkDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Hypertext Link Properties");
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();
}

// Adds one entry with Add and a second with OK, has a third refused, then changes the second
// through Properties. Each level of an entry can be filled only when the one above it has text.
TEST_F(LinkDialogs, IndexEntriesAreAddedShownChangedAndUndoneAndTypeset)
{
    LumenwriteView* view = StartShown(WriteDocument("entries.tex", "Entries: \n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const std::string before = MarkupText(*view);
    // Replaces the whole content of a level's field by simulated typing, as TypeName does for a
    // target's name.
    const auto type = [](QLineEdit* edit, const char* text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };

    ASSERT_TRUE(Run(viewcmd::kIndexEntry));
    auto* dialog = OpenedDialog<CIndexEntryDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Index Entry");
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "no primary text, no entry";
    EXPECT_FALSE(dialog->AddButton()->isEnabled());
    EXPECT_FALSE(dialog->LevelBox(1)->isEnabled()) << "no secondary level without a primary one";
    type(dialog->LevelBox(0), "alpha");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_TRUE(dialog->LevelBox(1)->isEnabled());
    EXPECT_FALSE(dialog->LevelBox(2)->isEnabled());
    type(dialog->LevelBox(1), "beta");
    EXPECT_TRUE(dialog->LevelBox(2)->isEnabled());
    type(dialog->LevelBox(2), "x");
    dialog->Radio(CIndexEntryDlg::kBold)->click();
    // Add inserts and keeps the dialog for the next entry.
    QTest::mouseClick(dialog->AddButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u);
    // In index syntax "!" separates the levels and "|" introduces the page number's format, so
    // three levels in bold give alpha!beta!x|textbf.
    EXPECT_NE(MarkupText(*view).find("\\index{alpha!beta!x|textbf}"), std::string::npos) << MarkupText(*view);
    // Add leaves both buttons disabled, so a second click cannot insert the same entry twice; new
    // primary text is needed first.
    EXPECT_FALSE(dialog->AddButton()->isEnabled());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // Clearing the secondary level clears the tertiary one.
    type(dialog->LevelBox(0), "gamma");
    // Only the secondary field is cleared by the test. The tertiary one follows by itself, which
    // keeps an entry from having a gap between its levels.
    dialog->LevelBox(1)->clear();
    EXPECT_TRUE(dialog->LevelBox(2)->text().isEmpty());
    EXPECT_FALSE(dialog->LevelBox(2)->isEnabled());
    // A see-also reference, typed in its view.
    QTest::mouseClick(dialog->Radio(CIndexEntryDlg::kSeeAlso), Qt::LeftButton);
    // A cross-reference prints no page number, so the choice of page format is hidden along with
    // it.
    EXPECT_FALSE(dialog->Radio(CIndexEntryDlg::kBold)->isVisible());
    TypeText(*dialog, "delta", CIndexEntryDlg::kSeeAlsoView);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    // The cleared levels leave no trace, neither a "!" nor the earlier "beta", and the reference
    // takes the place of a page format after the "|".
    ASSERT_NE(inserted.find("\\index{gamma|see{delta}}"), std::string::npos) << inserted;

    // A forbidden character: told, the dialog stays, nothing changes.
    ASSERT_TRUE(Run(viewcmd::kIndexEntry));
    dialog = OpenedDialog<CIndexEntryDlg>();
    ASSERT_NE(dialog, nullptr);
    type(dialog->LevelBox(0), "a{b");
    // Emptied first, so that the one message expected is the refusal of "a{b".
    shown_.clear();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("cannot hold these characters: {}"), std::string::npos) << shown_.front();
    EXPECT_EQ(CDlgView::Dialogs().size(), 1u);
    EXPECT_EQ(MarkupText(*view), inserted);
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    QApplication::processEvents();

    // Properties on the entry before the caret offers what it holds; a page
    // reference in italics rewrites it, Undo takes that back.
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    dialog = OpenedDialog<CIndexEntryDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Index Entry Properties");
    EXPECT_FALSE(dialog->AddButton()->isVisible());
    // Two entries stand in the text; "gamma" shows that the one next to the caret is offered, not
    // the first.
    EXPECT_EQ(dialog->LevelBox(0)->text().toStdString(), "gamma");
    EXPECT_TRUE(dialog->Radio(CIndexEntryDlg::kSeeAlso)->isChecked());
    EXPECT_NE(dialog->EmbeddedMarkup(CIndexEntryDlg::kSeeAlsoView).find("delta"), std::string::npos);
    QTest::mouseClick(dialog->Radio(CIndexEntryDlg::kPageReference), Qt::LeftButton);
    dialog->Radio(CIndexEntryDlg::kItalic)->click();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    // The switch to a page reference drops "see{delta}" completely and puts the italic format in
    // its place.
    EXPECT_NE(changed.find("\\index{gamma|textit}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
    EXPECT_EQ(modal_, 0);

    ASSERT_TRUE(Run(viewcmd::kFileSave));
    ExpectTypeset(Typeset("entries"));
}

// Converts text typed at a level to TeX and back. Special characters are escaped, an en dash
// becomes "--", and a Greek letter becomes a \U{...} escape with its hexadecimal code. The last
// two do not return to the typed character, so their rows name the text shown again.
TEST(IndexEntryText, ALevelsTextIsWrittenAsTeXAndReadBack)
{
    struct Case {
        const char16_t* typed;
        const char* tex;  // null: refused
        // Set only where the way back differs from what was typed, as for the alpha, which is
        // shown as its escape \U{3b1}.
        const char16_t* shown = nullptr;  // read back; null: as typed
    };
    const Case cases[] = {
        {u"plain", "plain"},
        {u"a_b & c%", "a\\_b \\& c\\%"},
        {u"back\\slash", "back\\TEXTsymbol{\\backslash}slash"},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u2013", "--", u"--"},
        {u"\u03b1", "\\U{3b1}", u"\\U{3b1}"},
        // An escape of one to four digits and its brace stays as typed.
        {u"\\U{3b1}", "\\U{3b1}"},
        {u"\\U{e9}x", "\\U{e9}x"},
        // Five digits, or none, make no escape: the braces are the
        // forbidden ones.
        {u"\\U{103b1}", nullptr},
        {u"\\U{}", nullptr},
        {u"a{b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.typed).toStdString());
        std::string tex;
        char16_t refused = 0;
        const bool written = CIndexEntryDlg::ToTeXText(c.typed, "{}", tex, refused);
        ASSERT_EQ(written, c.tex != nullptr);
        if (!written) {
            // In each refused row the opening brace is the first forbidden character: \U{103b1}
            // has five digits, so it is no escape and its "{" is reported. No TeX text is
            // compared, since the row has none.
            EXPECT_EQ(refused, u'{');
            continue;
        }
        EXPECT_EQ(tex, c.tex);
        // Shown again as typed, the escapes kept.
        EXPECT_EQ(CIndexEntryDlg::FromTeXText(tex), std::u16string(c.shown ? c.shown : c.typed));
    }
}

// The path is taken from the folder of the document, not from the document itself: from
// /home/a/docs, a file in /home/a/other needs one step up, giving ../other/part.tex.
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

// Insert with words selected: the new link's or target's text starts as
// the selection; without a selection it starts empty.
TEST_F(LinkDialogs, ANewLinkOrTargetStartsWithTheSelectionAsItsText)
{
    struct Case {
        const char* name;
        unsigned command;
        bool select;
    };
    const Case cases[] = {
        {"a link", viewcmd::kTexLink, true},
        {"a hypertext link", viewcmd::kHypertextLink, true},
        {"a target", viewcmd::kTarget, true},
        {"a link without a selection", viewcmd::kTexLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts the program afresh with the same document, so neither a selection nor
        // a link from the case before can affect it.
        LumenwriteView* view = StartShown(WriteDocument("select.tex", "First words here.\n\n"));
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        // "First" selected.
        for (int i = 0; c.select && i < 5; ++i) QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        QApplication::processEvents();
        ASSERT_TRUE(Run(c.command));
        // The base class is requested because the cases open different dialogs; reading the
        // embedded markup needs nothing more specific.
        CDlgView* dialog = OpenedDialog<CDlgView>();
        ASSERT_NE(dialog, nullptr);
        const std::string text = dialog->EmbeddedMarkup(0);
        if (c.select) EXPECT_NE(text.find("First"), std::string::npos) << text;
        else EXPECT_EQ(text, "");
        // Holds in both kinds of case: with five characters selected, the second word must stay
        // out, and without a selection there is no text at all.
        EXPECT_EQ(text.find("words"), std::string::npos) << text;
        dialog->CloseView();
        QApplication::processEvents();
        // Ends this case's program before the loop starts the next one; view and dialog must not
        // be used after this.
        app_.reset();
        QApplication::processEvents();
    }
}

}  // namespace
