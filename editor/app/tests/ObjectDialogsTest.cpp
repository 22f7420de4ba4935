// The dialogs of mathematical objects in the running program, one kind
// after another in one document: Insert through the dialog, Properties on
// the new object offers what was chosen, OK with a change rewrites it, Undo
// takes the change back; the saved document typesets with the program's
// macro package. Bad values keep the dialog open and change nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChoiceDialogs.h"
#include "DelimiterDialogs.h"
#include "DocumentWindowFixture.h"
#include "ObjectDialogAnswers.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "platform/proc/Process.h"
#include "DialogIds.h"

namespace {

using namespace viewcmd;


class ObjectDialogs : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) -> int {
            const std::vector<int>* answer = answers_.empty() ? nullptr : &answers_.front();
            int result = QDialog::Rejected;
            if (auto* key = dynamic_cast<CTexButtonNameDlg*>(&dialog)) {
                // The key's text typed over the box's (a string answer).
                templates_.push_back(dialogid::kTexButtonNameDlg);
                offeredKey_ = key->NameCombo()->currentText().toStdString();
                if (!keys_.empty()) {
                    // Shown, so that Return reaches the default button.
                    key->show();
                    key->NameCombo()->lineEdit()->selectAll();
                    QTest::keyClicks(key->NameCombo()->lineEdit(), QString::fromStdString(keys_.front()));
                    keys_.pop_front();
                    // Return in the box, as a person confirms.
                    QTest::keyClick(key->NameCombo()->lineEdit(), Qt::Key_Return);
                    key->hide();
                    QApplication::setActiveWindow(app_->MainFrame());
                    QApplication::processEvents();
                }
                return key->result();
            }
            if (auto* grid = dynamic_cast<CInsertRowsColsDlg*>(&dialog)) {
                grid->CountEdit().GetRange(&countRange_.first, &countRange_.second);
                grid->PositionEdit().GetRange(&positionRange_.first, &positionRange_.second);
            }
            if (auto* reference = dynamic_cast<CTexButtonRefDlg*>(&dialog)) {
                // The name typed over the box's; the kind is the answer.
                offeredKey_ = reference->NameCombo()->currentText().toStdString();
                if (answer && !keys_.empty()) {
                    reference->NameCombo()->lineEdit()->selectAll();
                    QTest::keyClicks(reference->NameCombo()->lineEdit(), QString::fromStdString(keys_.front()));
                    keys_.pop_front();
                }
            }
            if (auto seen = app_test::AnswerObjectDialog(dialog, answer, result)) {
                templates_.push_back(seen->templateId);
                offered_ = seen->offered;
                titles_.push_back(seen->title);
            } else if (auto* decoration = dynamic_cast<CBitmapChoiceDlg*>(&dialog)) {
                // A decoration: its palette's cell, clicked.
                templates_.push_back(dialogid::kBitmapChoiceDlg);
                offered_ = {decoration->Chosen()};
                if (answer && !answer->empty()) {
                    CBitmapGrid& palette = decoration->Palette();
                    QTest::mouseClick(&palette, Qt::LeftButton, {}, palette.CellRect(answer->at(0)).center());
                }
                if (answer) decoration->accept();
                result = decoration->result();
            } else if (auto* brackets = dynamic_cast<CBracketsDlg*>(&dialog)) {
                // Brackets: the right palette's cell, clicked.
                templates_.push_back(dialogid::kBracketsDlg);
                offered_ = {brackets->LeftIndex(), brackets->RightCell()};
                if (answer && !answer->empty()) {
                    CBitmapGrid& palette = brackets->RightPalette();
                    QTest::mouseClick(&palette, Qt::LeftButton, {}, palette.CellRect(answer->at(0)).center());
                }
                if (answer) brackets->accept();
                result = brackets->result();
            } else if (auto* fraction = dynamic_cast<CGenFractionDlg*>(&dialog)) {
                // The fraction that may have fences: its rule and size.
                templates_.push_back(dialogid::kGenFractionDlg);
                offered_ = {fraction->Rule(), fraction->Size()};
                if (answer && !answer->empty()) {
                    fraction->Radio(CGenFractionDlg::kFirstRule + static_cast<unsigned>(answer->at(0)))->click();
                    fraction->Radio(CGenFractionDlg::kFirstSize + static_cast<unsigned>(answer->at(1)))->click();
                }
                if (answer) fraction->accept();
                result = fraction->result();
            } else {
                templates_.push_back(0);
            }
            if (answer) answers_.pop_front();
            return result;
        });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
    // The caret after the document's last character.
    void ToEnd(LumenwriteView& view)
    {
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
    }

    std::deque<std::vector<int>> answers_;
    std::vector<unsigned> templates_;
    std::vector<std::string> titles_;  // of the object dialogs
    std::pair<int, int> countRange_, positionRange_;  // of the rows and columns dialog
    std::deque<std::string> keys_;  // answers of the key dialog
    std::string offeredKey_;
    std::vector<int> offered_;
};

TEST_F(ObjectDialogs, EachKindInsertedShowsItsValuesChangesAndUndoesAndTheDocumentTypesets)
{
    struct Case {
        const char* name;
        unsigned insert;  // the insert command
        unsigned insertTemplate;  // its dialog, 0 when it has none
        std::vector<int> inserted;  // the insert dialog's answer
        const char* insertedText;  // in the markup after the insert
        unsigned propertiesTemplate;
        const char* propertiesTitle;
        std::vector<int> offered;  // what Properties shows
        std::vector<int> changed;  // and the answer that changes it
        const char* changedText;
    };
    const Case cases[] = {
        // The fraction dialog's defaults give a bar (they once gave none).
        {"fraction of the defaults",
         kFraction,
         dialogid::kGenFractionDlg,
         {},
         "$\\frac{}{}$",
         dialogid::kFractionDlg,
         "Fraction Properties",
         {1, 0},
         {2, 1},
         "\\QDABOVE{1pt}{}{}"},
        {"plain fraction of the defaults",
         kInsertFraction,
         0,
         {},
         "\\frac{}{}$",
         dialogid::kFractionDlg,
         "Fraction Properties",
         {1, 0},
         {0, 0},
         "\\QATOP{}{}$"},
        {"sum with limits above and below",
         kOperator,
         dialogid::kOperatorDlg,
         {6, 1, 0},
         "\\sum $",
         dialogid::kOperatorDlg,
         "Large Operator Properties",
         {6, 1, 0},
         {7, 2, 1},
         "\\dprod $"},
        {"label below", kLabel, dialogid::kLabelDlg, {1}, "\\Qlb{}{}$", dialogid::kLabelDlg, "Label Properties", {1}, {0}, "\\Qlt{}{}$"},
    };
    LumenwriteView* view = StartShown(WriteDocument("objects.tex", "Objects: \n\n"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToEnd(*view);
        templates_.clear();
        // An empty answer presses OK on what the dialog offers.
        answers_.push_back(c.inserted);
        ASSERT_TRUE(Run(c.insert));
        EXPECT_EQ(templates_, c.insertTemplate ? std::vector<unsigned>{c.insertTemplate} : std::vector<unsigned>{});
        answers_.clear();
        const std::string inserted = MarkupText(*view);
        EXPECT_NE(inserted.find(c.insertedText), std::string::npos) << inserted;
        answers_.push_back(c.changed);
        templates_.clear();
        // The object answers Properties with its request once the command
        // has ended.
        ASSERT_TRUE(Run(kObjectProperties));
        QApplication::processEvents();
        ASSERT_FALSE(templates_.empty());
        EXPECT_EQ(templates_.back(), c.propertiesTemplate);
        ASSERT_FALSE(titles_.empty());
        EXPECT_EQ(titles_.back(), c.propertiesTitle);
        EXPECT_EQ(offered_, c.offered);
        const std::string changed = MarkupText(*view);
        EXPECT_NE(changed.find(c.changedText), std::string::npos) << changed;
        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(MarkupText(*view), inserted);
    }
    // A radical of the default form (no index) given an index: its empty
    // index writes nothing until the caret, now in it, gets a character.
    ToEnd(*view);
    ASSERT_TRUE(Run(kInsertRadical));
    const std::string radical = MarkupText(*view);
    ASSERT_NE(radical.find("\\sqrt{}$"), std::string::npos) << radical;
    answers_.push_back({1});
    ASSERT_TRUE(Run(kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(templates_.back(), dialogid::kRadicalDlg);
    EXPECT_EQ(offered_, std::vector<int>{0});
    ASSERT_TRUE(Type(*view, u"3"));
    EXPECT_NE(MarkupText(*view).find("\\root{3} \\of{}$"), std::string::npos) << MarkupText(*view);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_NE(MarkupText(*view).find("\\sqrt{}$"), std::string::npos) << MarkupText(*view);

    // A matrix of 2 rows and 3 columns in parentheses (the fence centres
    // both alignments).
    ToEnd(*view);
    answers_.push_back({2, 3, 0, 2, 5});
    ASSERT_TRUE(Run(kMatrix));
    EXPECT_EQ(templates_.back(), dialogid::kInsertMatrixDlg);
    EXPECT_EQ(titles_.back(), "Insert Matrix");
    const std::string matrix = MarkupText(*view);
    EXPECT_NE(matrix.find("\\MATRIX[p]{3,2}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}"), std::string::npos) << matrix;
    // A table of 3 rows and 2 columns, right-aligned, at the top: it opens
    // with the last table's size (the defaults 4 by 5 here).
    ToEnd(*view);
    QTest::keyClick(view, Qt::Key_Return);
    answers_.push_back({3, 2, 2, 0});
    ASSERT_TRUE(Run(kTable));
    EXPECT_EQ(templates_.back(), dialogid::kInsertMatrixDlg);
    EXPECT_EQ(offered_, (std::vector<int>{4, 5, 1, 1}));
    EXPECT_EQ(titles_.back(), "Insert Table");
    const std::string table = MarkupText(*view);
    EXPECT_NE(table.find("\\TABLE{2,3}{t}\\VR{,,r,,,}{,,r,,,}"), std::string::npos) << table;
    // The saved document typesets with the macro package.
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    if (lw::proc::FindProgram("pdflatex").empty()) GTEST_SKIP() << "TeX missing";
    const std::string out = documents_ + "/typeset";
    std::filesystem::create_directories(out);
    lw::proc::StartOptions options;
    options.argv = {"pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, documents_ + "/objects.tex"};
    options.workingDir = documents_;
    options.setEnv = {{"TEXINPUTS", std::string(LW_RUNTIME_DIR) + ":"}};
    auto pdflatex = lw::proc::Process::Start(options);
    ASSERT_TRUE(pdflatex && pdflatex->Wait(120000));
    std::ifstream logFile(out + "/objects.log", std::ios::binary);
    std::ostringstream log;
    log << logFile.rdbuf();
    EXPECT_NE(log.str().find("Output written"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("\n!"), std::string::npos) << log.str();
    std::ifstream saved(documents_ + "/objects.tex", std::ios::binary);
    std::ostringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("\\Qlb{}{}\\sqrt{}\\begin{pmatrix}"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\\begin{tabular}[t]{rr}"), std::string::npos) << text.str();
}

}  // namespace

namespace {

TEST_F(ObjectDialogs, AMatrixOrTableOfBadSizeIsRefusedAtItsFieldAndNothingIsInserted)
{
    struct Case {
        const char* name;
        unsigned command;
        std::vector<int> answer;
        const char* message;
    };
    // The editor's grid limits are 10 rows and 10 columns unless set;
    // matrices and tables share them.
    const Case cases[] = {
        {"no rows", kMatrix, {0, 2}, "Rows"},
        {"10,000 rows", kMatrix, {10000, 2}, "Rows"},
        {"no columns", kMatrix, {2, 0}, "Columns"},
        {"11 columns", kMatrix, {2, 11}, "Columns"},
        {"table of no rows", kTable, {0, 2}, "Rows"},
        {"table of 10,000 rows", kTable, {10000, 2}, "Rows"},
        {"table of no columns", kTable, {2, 0}, "Columns"},
    };
    LumenwriteView* view = StartShown(WriteDocument("bad.tex", "Matrix: \n\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = MarkupText(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        answers_.push_back(c.answer);
        ASSERT_TRUE(Run(c.command));
        ASSERT_EQ(shown_.size(), 1u) << "the field's message";
        EXPECT_NE(shown_.front().find(c.message), std::string::npos) << shown_.front();
        EXPECT_NE(shown_.front().find("10"), std::string::npos) << "the range is told: " << shown_.front();
        EXPECT_EQ(MarkupText(*view), before);
        EXPECT_FALSE(view->GetDocument().IsModified());
    }
}

}  // namespace

namespace {

constexpr unsigned kInsertRows = 0x19F7;
constexpr unsigned kInsertColumns = 0x19F8;

TEST_F(ObjectDialogs, RowsAndColumnsGoWhereTheDialogSaysWithinTheGridsLimits)
{
    LumenwriteView* view = StartShown(WriteDocument("grid.tex", "Grid: \n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    // A matrix of 3 rows and 4 columns, the caret in its first cell.
    answers_.push_back({3, 4});
    ASSERT_TRUE(Run(kMatrix));
    ASSERT_NE(MarkupText(*view).find("\\MATRIX{4,3}"), std::string::npos) << MarkupText(*view);

    // Without a selection the whole grid counts as selected: one row, after
    // the last; up to 7 more rows fit under the limit of 10.
    templates_.clear();
    titles_.clear();
    answers_.push_back({2, 1});
    ASSERT_TRUE(Run(kInsertRows));
    ASSERT_EQ(templates_, std::vector<unsigned>{dialogid::kInsertRowsColsDlg});
    EXPECT_EQ(titles_.back(), "Insert Rows");
    EXPECT_EQ(offered_, (std::vector<int>{1, 4}));
    EXPECT_EQ(countRange_, std::make_pair(1, 7));
    EXPECT_EQ(positionRange_, std::make_pair(1, 4));
    const std::string fiveRows = MarkupText(*view);
    EXPECT_NE(fiveRows.find("\\MATRIX{4,5}"), std::string::npos) << fiveRows;

    // Bad numbers: the field's message, nothing inserted.
    struct Case {
        unsigned command;
        std::vector<int> answer;
        const char* message;
    };
    const Case cases[] = {
        {kInsertColumns, {0, 1}, "How many: please enter a number from 1 to 6."},
        {kInsertColumns, {7, 1}, "How many: please enter a number from 1 to 6."},
        {kInsertRows, {1, 0}, "Before number: please enter a number from 1 to 6."},
        {kInsertRows, {1, 7}, "Before number: please enter a number from 1 to 6."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        shown_.clear();
        answers_.push_back(c.answer);
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(shown_, std::vector<std::string>{c.message});
        EXPECT_EQ(MarkupText(*view), fiveRows);
    }

    // Five more rows reach the limit: the next Insert Rows says so and
    // shows no dialog.
    answers_.push_back({5, 6});
    ASSERT_TRUE(Run(kInsertRows));
    const std::string full = MarkupText(*view);
    ASSERT_NE(full.find("\\MATRIX{4,10}"), std::string::npos) << full;
    templates_.clear();
    shown_.clear();
    ASSERT_TRUE(Run(kInsertRows));
    EXPECT_TRUE(templates_.empty());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("10 rows"), std::string::npos) << shown_.front();
    EXPECT_EQ(MarkupText(*view), full);
}

}  // namespace

namespace {


TEST_F(ObjectDialogs, AKeyMustBeNewAndPlainAndComesInTrimmed)
{
    LumenwriteView* view = StartShown(WriteDocument("keys.tex", "Text\\label{first} of keys.\n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    const std::string before = MarkupText(*view);
    ASSERT_NE(before.find("{first}"), std::string::npos) << before;
    struct Case {
        const char* typed;
        const char* message;  // none: the dialog stays without one (OK is off)
    };
    const Case cases[] = {
        {"first", "The name first is used already; choose another one."},
        {"  first ", "The name first is used already; choose another one."},
        {"a{b", "a{b cannot be a name here"},
        {"50%", "50% cannot be a name here"},
        {"   ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        shown_.clear();
        keys_.push_back(c.typed);
        ASSERT_TRUE(Run(viewcmd::kTexButton));
        ASSERT_EQ(templates_.back(), dialogid::kTexButtonNameDlg);
        if (c.message) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_NE(shown_.front().find(c.message), std::string::npos) << shown_.front();
        } else {
            EXPECT_TRUE(shown_.empty());
        }
        EXPECT_EQ(MarkupText(*view), before);
    }
    shown_.clear();
    keys_.push_back("  second  ");
    ASSERT_TRUE(Run(viewcmd::kTexButton));
    EXPECT_TRUE(shown_.empty());
    const std::string inserted = MarkupText(*view);
    EXPECT_NE(inserted.find("\\QTSN{label}{second}"), std::string::npos) << inserted;
    // Properties on it: the same key again is no double of itself.
    offeredKey_.clear();
    keys_.push_back("second");
    ASSERT_TRUE(Run(kObjectProperties));
    QApplication::processEvents();
    EXPECT_EQ(offeredKey_, "second");
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(MarkupText(*view), inserted);
    // Another key rewrites it; Undo takes that back.
    ToEnd(*view);
    keys_.push_back("third");
    ASSERT_TRUE(Run(kObjectProperties));
    QApplication::processEvents();
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(MarkupText(*view).find("\\QTSN{label}{third}"), std::string::npos) << MarkupText(*view);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
    // Undone, the key is "second" again: that name is taken, and "third" is
    // free for a new key.
    ToEnd(*view);
    shown_.clear();
    keys_.push_back("second");
    ASSERT_TRUE(Run(viewcmd::kTexButton));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_.front().find("The name second is used already"), std::string::npos) << shown_.front();
    EXPECT_EQ(MarkupText(*view), inserted);
    shown_.clear();
    keys_.push_back("third");
    ASSERT_TRUE(Run(viewcmd::kTexButton));
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(MarkupText(*view).find("\\QTSN{label}{third}"), std::string::npos) << MarkupText(*view);
}

}  // namespace

namespace {


TEST_F(ObjectDialogs, AReferenceOffersTheKindsItsDocumentHasAndKeepsItsKind)
{
    struct Case {
        const char* name;
        const char* packages;
        unsigned templateId;
        std::string key;
        int kind;  // the radio chosen when inserting
        const char* insertedText;
        int changedKind;  // and on Properties
        const char* changedText;
    };
    const Case cases[] = {
        {"without hyperlinks", "", dialogid::kTexButtonRefDlg, "eq1", 1, "\\QTSN{pageref}{eq1}", 0, "\\QTSN{ref}{eq1}"},
        {"with hyperlinks", "\\usepackage{hyperref}\n", dialogid::kTexButtonRefDlgWide, "eq1", 3, "\\QTSN{pageref*}{eq1}", 4,
         "\\QTSN{autoref}{eq1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents_ + "/reference.tex";
        std::ofstream(path) << "\\documentclass{article}\n"
                            << c.packages << "\\begin{document}\nText\\label{eq1} of keys.\n\n\\end{document}\n";
        LumenwriteView* view = StartShown(path);
        ASSERT_NE(view, nullptr);
        ToEnd(*view);
        const std::string before = MarkupText(*view);
        // Cancel sends nothing.
        templates_.clear();
        ASSERT_TRUE(Run(viewcmd::kButtonKind));
        ASSERT_EQ(templates_, std::vector<unsigned>{c.templateId});
        EXPECT_EQ(MarkupText(*view), before);
        titles_.clear();
        keys_.push_back(c.key);
        answers_.push_back({c.kind});
        ASSERT_TRUE(Run(viewcmd::kButtonKind));
        EXPECT_EQ(titles_.back(), "Insert Reference");
        const std::string inserted = MarkupText(*view);
        ASSERT_NE(inserted.find(c.insertedText), std::string::npos) << inserted;
        // Properties shows the name and the kind; a change rewrites it.
        templates_.clear();
        offeredKey_.clear();
        answers_.push_back({c.changedKind});
        ASSERT_TRUE(Run(kObjectProperties));
        QApplication::processEvents();
        ASSERT_EQ(templates_, std::vector<unsigned>{c.templateId});
        EXPECT_EQ(titles_.back(), "Reference Properties");
        EXPECT_EQ(offeredKey_, c.key);
        EXPECT_EQ(offered_, std::vector<int>{c.kind});
        const std::string changed = MarkupText(*view);
        EXPECT_NE(changed.find(c.changedText), std::string::npos) << changed;
        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(MarkupText(*view), inserted);
        app_.reset();
    }
}

}  // namespace

namespace {

// A decoration chosen in its palette, then another chosen in Properties:
// the formula takes the new one, and Undo the old one back.
TEST_F(ObjectDialogs, ADecorationIsChangedInItsPropertiesAndUndone)
{
    LumenwriteView* view = StartShown(WriteDocument("decoration.tex", "Decorated: \n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    answers_.push_back({0});
    ASSERT_TRUE(Run(kDecoration));
    const std::string inserted = MarkupText(*view);
    ASSERT_NE(inserted.find("\\overline{}"), std::string::npos) << inserted;
    answers_.push_back({1});
    templates_.clear();
    ASSERT_TRUE(Run(kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(templates_, std::vector<unsigned>{dialogid::kBitmapChoiceDlg});
    EXPECT_EQ(offered_, std::vector<int>{0});
    const std::string changed = MarkupText(*view);
    EXPECT_EQ(changed.find("\\overline{}"), std::string::npos) << changed;
    EXPECT_NE(changed, inserted);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
}

// New brackets leave the caret in their empty body: Properties there opens
// their dialog, and its change comes back to the same brackets.
TEST_F(ObjectDialogs, BracketsAreChangedInTheirPropertiesFromInsideAndUndone)
{
    LumenwriteView* view = StartShown(WriteDocument("brackets.tex", "Bracketed: \n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    answers_.push_back({});
    ASSERT_TRUE(Run(kBrackets));
    const std::string inserted = MarkupText(*view);
    ASSERT_NE(inserted.find("\\left( \\right)"), std::string::npos) << inserted;
    ASSERT_TRUE(view->HasPropertiesAtCaret());
    // The square bracket, the right palette's second cell.
    answers_.push_back({1});
    templates_.clear();
    ASSERT_TRUE(Run(kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(templates_, std::vector<unsigned>{dialogid::kBracketsDlg});
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("\\left( \\right]"), std::string::npos) << changed;
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), inserted);
}

}  // namespace
