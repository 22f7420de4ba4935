// Notes and formulas in the running program: Insert > Note asks for the
// kind and the text (typed in the dialog's editing view), Properties on the
// note offers them again with a footnote's options, OK with a change
// rewrites it and Undo takes the change back; a click on a note (or a note
// of a document that may not change) shows its text in the viewer. Insert >
// Formula asks for the mathematics and the computation shown, the same way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "AppAlerts.h"
#include "DialogsTestSupport.h"
#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "FormulaDialog.h"
#include "RequestCodes.h"
#include "NoteDialog.h"
#include "SpinEdit.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"

namespace {


// Drives the note and formula dialogs as a user would and judges each step by comparing the
// document's markup before and after it. The dialogs derived from CDlgView stay open after the
// call that opens them, so a test opens one, fetches it with OpenedDialog, types and clicks, then
// reads the markup. The footnote's options run modally instead: the hook set in SetUp answers them
// through answer_, which a test must fill before it clicks the options button. Two tests need no
// document window: one builds the options dialog directly, the other checks the mapping between
// list entries and computations.
class NoteDialogs : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        // The footnote's options answer as the test says.
        SetViewModalHook([this](QDialog& dialog) {
            auto* options = dynamic_cast<CNoteOptionsDlg*>(&dialog);
            // A dialog of another type, or the options opened while no answer is set, is rejected
            // at once, so a test cannot hang waiting for a person.
            if (!options || !answer_) return static_cast<int>(QDialog::Rejected);
            answer_(*options);
            // The hook only reads the result, so the answer itself has to call accept(); one that
            // does not leaves the dialog's initial result, which is Rejected.
            return dialog.result();
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is.
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    // Gives the dialog only when exactly one is open and it has the asked type. Null can therefore
    // mean none, several or another type. A test must close one dialog before it looks for the
    // next.
    template <class Dialog> Dialog* OpenedDialog()
    {
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<Dialog*>(dialogs.front()) : nullptr;
    }
    // Types at the caret of the dialog's first embedded view. A failed ASSERT leaves only this
    // helper, not the calling test, which goes on with its next line.
    static void TypeText(CDlgView& dialog, const QString& keys)
    {
        LumenwriteView* field = dialog.GetEmbeddedView(0);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, keys);
        QApplication::processEvents();
    }
    // Events are processed after the click so that what the button sets off later, such as closing
    // the dialog, has happened when the test looks.
    static void Click(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }

    // Empty at the start of each test, as each has its own fixture. It stays set after use and
    // answers every later opening of the options too.
    std::function<void(CNoteOptionsDlg&)> answer_;
};

TEST_F(NoteDialogs, AFootnoteIsInsertedShownChangedWithItsOptionsAndUndone)
{
    LumenwriteView* view = StartShown(WriteDocument("notes.tex", "Said here.\n\n"));
    ASSERT_NE(view, nullptr);
    // The caret goes to the document's end, so the note comes after the existing text. Properties
    // below makes no selection and works from where the insert leaves the caret.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const std::string before = MarkupText(*view);

    ASSERT_TRUE(Run(viewcmd::kNote));
    auto* dialog = OpenedDialog<CTexButtonNoteDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Note");
    EXPECT_EQ(dialog->KindBox()->currentText().toStdString(), "footnote");
    EXPECT_TRUE(dialog->KindBox()->isEnabled());
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "a note wants its text";
    TypeText(*dialog, "Once only");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    Click(dialog->OkButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    // An ASSERT, because all that follows needs a note in the document.
    ASSERT_NE(inserted, before);
    ASSERT_NE(inserted.find("Once only"), std::string::npos) << inserted;

    // Properties: the kind is fixed, the text is there; the options give it
    // the number 3 and the mark alone, which the title names.
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    // Fetched anew: the earlier pointer belongs to the dialog that OK closed.
    dialog = OpenedDialog<CTexButtonNoteDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Note Properties");
    EXPECT_FALSE(dialog->KindBox()->isEnabled());
    EXPECT_NE(dialog->EmbeddedMarkup(0).find("Once only"), std::string::npos) << dialog->EmbeddedMarkup(0);
    // 0 stands for no number of its own, and 'b' for both parts, the mark and the text.
    EXPECT_EQ(dialog->Number(), 0);
    EXPECT_EQ(dialog->Part(), 'b');
    answer_ = [](CNoteOptionsDlg& options) {
        EXPECT_FALSE(options.NumberedBox()->isChecked());
        // The box is ticked first, since the number field is disabled until then.
        options.NumberedBox()->setChecked(true);
        options.NumberField()->selectAll();
        QTest::keyClicks(options.NumberField(), "3");
        // The radio buttons are found by object name, which is their control number written in
        // decimal.
        options.findChild<QRadioButton*>(QString::number(CNoteOptionsDlg::kMarkOnly))->setChecked(true);
        options.accept();
    };
    // The options are modal, so answer_ runs inside this click, and the number and part are
    // already taken over when it returns.
    Click(dialog->OptionsButton());
    EXPECT_EQ(dialog->Number(), 3);
    EXPECT_EQ(dialog->Part(), 'm');
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Note Properties - the mark alone");
    // Both parts again: the title loses its part.
    dialog->TakeOptions(3, 'b');
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Note Properties");
    // Back to the mark alone before OK, as the markup checked below must hold "[3]{m}".
    dialog->TakeOptions(3, 'm');
    Click(dialog->OkButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed, inserted);
    EXPECT_NE(changed.find("[3]{m}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    // Undo takes back just the change made in Properties; the inserted note stays.
    EXPECT_EQ(MarkupText(*view), inserted);

    // The saved file holds the note with its text.
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    std::ifstream file(documents_ + "/notes.tex", std::ios::binary);
    std::ostringstream saved;
    saved << file.rdbuf();
    // The save follows the Undo, so the plain command without the number 3 is expected.
    EXPECT_NE(saved.str().find("\\footnote{Once only}"), std::string::npos) << saved.str();
}

TEST_F(NoteDialogs, AMarginNoteHasNoOptionsAndAMarkAloneNeedsNoText)
{
    LumenwriteView* view = StartShown(WriteDocument("margin.tex", "Beside.\n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Run(viewcmd::kNote));
    auto* dialog = OpenedDialog<CTexButtonNoteDlg>();
    ASSERT_NE(dialog, nullptr);
    // The button named "2" closes the dialog, which must be gone before the next one is looked up.
    Click(dialog->findChild<QPushButton*>("2"));
    // With a selection too.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // From the document's start, the two steps with Shift select its first two characters.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(Run(viewcmd::kNote));
    ASSERT_NE(OpenedDialog<CTexButtonNoteDlg>(), nullptr) << "with a selection";
    Click(OpenedDialog<CTexButtonNoteDlg>()->findChild<QPushButton*>("2"));
    // Moving to the end drops the selection, so the note inserted below replaces no text.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(Run(viewcmd::kNote));
    dialog = OpenedDialog<CTexButtonNoteDlg>();
    ASSERT_NE(dialog, nullptr);
    // A footnote's mark alone can be inserted without a text.
    dialog->TakeOptions(0, 'm');
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Note - the mark alone");
    // A margin note: no options, and a text again.
    const int margin = dialog->KindBox()->findText("margin note");
    // findText gives -1 when the list has no such entry.
    ASSERT_GE(margin, 0);
    dialog->KindBox()->setCurrentIndex(margin);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted here for the dialog to react to the new kind.
    Q_EMIT dialog->KindBox()->activated(margin);
    EXPECT_EQ(dialog->Subtype(), CTexButtonNoteDlg::kMarginNote);
    EXPECT_FALSE(dialog->OptionsButton()->isEnabled());
    // The change of kind turns the 'm' set above back into 'b', which is why a text is wanted
    // again and OK goes off.
    EXPECT_EQ(dialog->Part(), 'b');
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    TypeText(*dialog, "In the margin");
    Click(dialog->OkButton());
    const std::string inserted = MarkupText(*view);
    EXPECT_NE(inserted.find("In the margin"), std::string::npos) << inserted;

    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    dialog = OpenedDialog<CTexButtonNoteDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Note Properties - margin note");
    EXPECT_EQ(dialog->KindBox()->currentText().toStdString(), "margin note");
    EXPECT_FALSE(dialog->OptionsButton()->isEnabled());
    Click(dialog->findChild<QPushButton*>("2"));
}

TEST_F(NoteDialogs, TheOptionsRefuseANumberOutOfRange)
{
    app_test::Qt();
    // Both ends of the range, 1 and 10000, pass. Their neighbours 0 and 10001 raise alert 5149,
    // while a word raises 5147, so a number out of range and no number at all are told apart.
    struct Case {
        const char* typed;
        bool accepted;
        std::vector<unsigned> alerts;
    } cases[] = {{"10000", true, {}}, {"1", true, {}}, {"10001", false, {5149}}, {"0", false, {5149}}, {"ten", false, {5147}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CNoteOptionsDlg options(nullptr, 0, 'b');
        EXPECT_FALSE(options.NumberField()->Holder()->isEnabled()) << "no number of its own";
        options.NumberedBox()->setChecked(true);
        EXPECT_TRUE(options.NumberField()->Holder()->isEnabled());
        options.NumberField()->selectAll();
        QTest::keyClicks(options.NumberField(), c.typed);
        // Set up just before accept(), whose alerts are the ones compared.
        dialogs_test::RecordedAlerts alerts;
        options.accept();
        // A refused accept() does not finish the dialog, so its result stays Rejected.
        EXPECT_EQ(options.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(alerts.ids, c.alerts);
        // Guarded because std::stoi would throw on "ten".
        if (c.accepted) { EXPECT_EQ(options.Number(), std::stoi(c.typed)); }
    }
    // Unchecked, the number is TeX's own whatever the field holds.
    CNoteOptionsDlg options(nullptr, 7, 't');
    EXPECT_TRUE(options.NumberedBox()->isChecked());
    options.NumberedBox()->setChecked(false);
    options.accept();
    EXPECT_EQ(options.Number(), 0);
    EXPECT_EQ(options.Part(), 't');
}

TEST_F(NoteDialogs, AClickedNoteIsShownInTheViewerNamedByItsCaption)
{
    LumenwriteView* view = StartShown(WriteDocument("viewer.tex", "Words.\n\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = MarkupText(*view);
    // The caption decides over the kind sent: the first case sends 10 with the caption FOOTNOTE
    // and expects 9, and the unknown caption Remark gives 11 although 9 was sent.
    struct Case {
        const char* caption;  // null: none, the kind names it
        std::int32_t kind;
        const char* text;
        std::int32_t shownKind;
        const char* title;
    } cases[] = {
        {"FOOTNOTE", 10, "Seen", 9, "FOOTNOTE"},
        {"margin note", 9, "Aside", 10, "margin note"},
        {"Remark", 9, "Tagged", 11, "Remark"},
        {nullptr, 11, nullptr, 11, "note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EngineRequest click(78, view->GetDocument().CommandTarget());
        click.SetInteger(0, 2);
        click.SetInteger(1, c.kind);
        // A null text or caption leaves its slot of the request unset; the viewer then shows an
        // empty text or the title "note".
        if (c.text) click.SetTextString(4, TextString(c.text));
        if (c.caption) click.SetTextString(5, TextString(c.caption));
        ASSERT_TRUE(view->ExecuteRequest(click));
        auto* viewer = OpenedDialog<CResultViewDlg>();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Frame()->windowTitle().toStdString(), c.title);
        EXPECT_EQ(CResultViewDlg::KindOfCaption(viewer->Caption()), c.caption ? c.shownKind : 11);
        EXPECT_EQ(viewer->EmbeddedMarkup(0), c.text ? c.text : "");
        // Closed within the loop, as the next case must find its viewer as the only dialog.
        viewer->CloseView();
        QApplication::processEvents();
        EXPECT_TRUE(CDlgView::Dialogs().empty());
    }
    EXPECT_EQ(MarkupText(*view), before) << "the viewer changes nothing";
}

TEST_F(NoteDialogs, AFormulaIsInsertedChangedAndUndone)
{
    LumenwriteView* view = StartShown(WriteDocument("formula.tex", "Then \n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    const std::string before = MarkupText(*view);

    // A null request opens the dialog for a new formula; a request, as further below, opens it for
    // an existing one.
    ASSERT_TRUE(OpenFormulaDialog(*view, nullptr));
    auto* dialog = OpenedDialog<CFormulaDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Insert Formula");
    // The five computations by name, Factor chosen.
    std::vector<std::string> names;
    for (int i = 0; i < dialog->KindBox()->count(); ++i) names.push_back(dialog->KindBox()->itemText(i).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Evaluate", "Evaluate Numerically", "Expand", "Factor", "Simplify"}));
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "a formula wants its mathematics";
    TypeText(*dialog, "x");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // The box counts from 0, so 3 is Factor, and the markup then ends in 20005. Index 2, Expand,
    // gives 20004 later on.
    dialog->KindBox()->setCurrentIndex(3);
    Click(dialog->OkButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string inserted = MarkupText(*view);
    ASSERT_NE(inserted, before);
    EXPECT_NE(inserted.find("\\FORMULA{x}{x}{20005}"), std::string::npos) << inserted;

    // Opened on the formula as it describes itself (its computation; here
    // no source), with other mathematics and another computation: OK
    // rewrites it, Undo takes the change back.
    EngineRequest described(req::ReqFormulaProperties, view->GetDocument().CommandTarget());
    described.SetInteger(0, 1);
    // Slot 2 carries the computation, which the box then offers.
    described.SetInteger(2, compute::kFactor);
    ASSERT_TRUE(OpenFormulaDialog(*view, &described));
    dialog = OpenedDialog<CFormulaDlg>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Frame()->windowTitle().toStdString(), "Formula Properties");
    EXPECT_EQ(dialog->KindBox()->currentText().toStdString(), "Factor");
    // The request brought no source, so the field starts empty and "y" is the whole mathematics,
    // not an addition to "x".
    TypeText(*dialog, "y");
    // No activated signal is needed here, unlike for the note's kind: the entry is taken up
    // without it.
    dialog->KindBox()->setCurrentIndex(2);
    Click(dialog->OkButton());
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("\\FORMULA{y}{y}{20004}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);

    // A new formula starts with the computation chosen last.
    ASSERT_TRUE(OpenFormulaDialog(*view, nullptr));
    dialog = OpenedDialog<CFormulaDlg>();
    ASSERT_NE(dialog, nullptr);
    // Undo gave the formula Factor back, but the remembered choice is still Expand.
    EXPECT_EQ(dialog->KindBox()->currentText().toStdString(), "Expand");
    Click(dialog->findChild<QPushButton*>("2"));
}

// Entries count from 1 in the order of the dialog's list, so entry 4 is codes[3], Factor. The
// numbers are one above the box's own index.
TEST(FormulaKinds, TheListsValuesAndTheComputationsCorrespondBothWays)
{
    const std::int32_t codes[] = {compute::kEvaluate, compute::kEvaluateNumeric, compute::kExpand, compute::kFactor, compute::kSimplify};
    for (int entry = 1; entry <= 5; ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(CFormulaDlg::ComputationOfEntry(entry), codes[entry - 1]);
        EXPECT_EQ(CFormulaDlg::EntryOfComputation(codes[entry - 1]), entry);
    }
    // 0 means no match in both directions: no entry chosen, or a computation such as kRewrite that
    // the list does not offer.
    EXPECT_EQ(CFormulaDlg::ComputationOfEntry(0), 0);
    EXPECT_EQ(CFormulaDlg::EntryOfComputation(compute::kRewrite), 0);
}

}  // namespace
