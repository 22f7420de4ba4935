// The dialogs of spaces, rules and function names in the running program,
// one kind after another in one document: Insert through the dialog,
// Properties on the new object shows what was chosen, OK with a change
// rewrites it, Undo takes the change back; the saved document typesets.
// Bad values keep the dialog open and change nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "CellContentDialog.h"
#include "DocumentWindowFixture.h"
#include "FormFieldDialog.h"
#include "FunctionNameDialog.h"
#include "ObjectDialogs.h"
#include "SpaceDialogs.h"
#include "SpinEdit.h"
#include "TableSheet.h"
#include "UnitCombos.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFiles.h"
#include "platform/proc/Process.h"

namespace {

using namespace viewcmd;


// What a dialog shows, as one line, and the answers given to it.
std::string Describe(QDialog& dialog)
{
    std::string seen = dialog.windowTitle().toStdString() + ":";
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
        if (radio->isChecked() && radio->isVisibleTo(&dialog)) seen += " " + radio->objectName().toStdString();
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->isVisibleTo(&dialog)) seen += " [" + edit->text().toStdString() + "]";
    return seen;
}

void TypeInto(QLineEdit* edit, const char* text)
{
    edit->setText(text);
    edit->setModified(true);
}

// The paragraphs of a document's markup.
int Paragraphs(const std::string& markup)
{
    int count = 0;
    for (std::size_t at = markup.find("\\PARA{"); at != std::string::npos; at = markup.find("\\PARA{", at + 1)) ++count;
    return count;
}

void Click(QDialog& dialog, unsigned id) { dialog.findChild<QRadioButton*>(QString::number(id))->click(); }

class SpaceFunctionDialogs : public app_test::DocumentWindows {
protected:
    using Answer = std::function<void(QDialog&)>;
    void SetUp() override
    {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) -> int {
            seen_.push_back(Describe(dialog));
            if (answers_.empty()) return QDialog::Rejected;
            Answer answer = answers_.front();
            answers_.pop_front();
            dialog.show();
            answer(dialog);
            if (dialog.isVisible()) {
                // Refused: the dialog stays; Cancel it as a person would.
                refused_ = true;
                dialog.reject();
            }
            // The main window has the keyboard again, as after a modal run.
            QApplication::setActiveWindow(app_->MainFrame());
            QApplication::processEvents();
            return dialog.result();
        });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
    void ToEnd(LumenwriteView& view)
    {
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
    }

    std::deque<Answer> answers_;
    std::vector<std::string> seen_;
    bool refused_ = false;
};

TEST_F(SpaceFunctionDialogs, EachKindInsertedShowsItsValuesChangesAndUndoesAndTheDocumentTypesets)
{
    struct Case {
        const char* name;
        unsigned insert;
        Answer inserting;
        const char* insertedText;
        const char* offered;  // what Properties shows; null: not checked
        Answer changing;
        const char* changedText;
    };
    const Case cases[] = {
        {"rule", kRule,
         [](QDialog& d) {
             auto& rule = dynamic_cast<CRuleObjectDlg&>(d);
             rule.UnitCombo().SelectUnit(4);
             TypeInto(&rule.LiftField(), "1");
             TypeInto(&rule.WidthField(), "2");
             TypeInto(&rule.HeightField(), "3");
             rule.accept();
         },
         "\\RULE{1pt}{2pt}{3pt}", "Rule Properties: [1] [2] [3]",
         [](QDialog& d) {
             auto& rule = dynamic_cast<CRuleObjectDlg&>(d);
             TypeInto(&rule.WidthField(), "4");
             rule.accept();
         },
         "\\RULE{1pt}{4pt}{3pt}"},
        {"custom horizontal space", kHorizontalSpace,
         [](QDialog& d) {
             auto& space = dynamic_cast<CHSpaceDlg&>(d);
             Click(d, CHSpaceDlg::kCustom);
             Click(d, CHSpaceDlg::kDimension);
             space.UnitCombo().SelectUnit(2);
             TypeInto(&space.DimensionField(), "1.5");
             space.accept();
         },
         "\\hspace{1.5cm}", "Horizontal Space Properties: 6089 6090 6095 [1.500]",
         [](QDialog& d) {
             Click(d, 6081);
             dynamic_cast<QDialog&>(d).accept();
         },
         "\\quad"},
        {"vertical space", kVerticalSpace,
         [](QDialog& d) {
             Click(d, 6079);
             d.accept();
         },
         // It takes no room on its line: Properties still reaches it, not the
         // space before it.
         "\\medskip", "Vertical Space Properties: 6079",
         [](QDialog& d) {
             Click(d, 6080);
             d.accept();
         },
         "\\bigskip"},
        {"function name", kFunctionName,
         [](QDialog& d) {
             auto& function = dynamic_cast<CFunctionDlg&>(d);
             function.NameEdit()->setText("argmax");
             Click(d, CFunctionDlg::kLimitLike);
             function.accept();
         },
         "argmax", "Function Properties: 6079 6081 [argmax]",
         [](QDialog& d) {
             auto& function = dynamic_cast<CFunctionDlg&>(d);
             function.NameEdit()->setText("sgn");
             Click(d, CFunctionDlg::kOrdinary);
             function.accept();
         },
         "sgn"},
    };
    LumenwriteView* view = StartShown(WriteDocument("spaces.tex", "Spaces: \n\n"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToEnd(*view);
        seen_.clear();
        answers_ = {c.inserting};
        ASSERT_TRUE(Run(c.insert));
        ASSERT_EQ(seen_.size(), 1u);
        const std::string inserted = MarkupText(*view);
        EXPECT_NE(inserted.find(c.insertedText), std::string::npos) << inserted;
        if (!c.offered) continue;
        answers_ = {c.changing};
        ASSERT_TRUE(Run(viewcmd::kObjectProperties));
        QApplication::processEvents();
        ASSERT_EQ(seen_.size(), 2u);
        EXPECT_EQ(seen_.back(), c.offered);
        const std::string changed = MarkupText(*view);
        EXPECT_NE(changed.find(c.changedText), std::string::npos) << changed;
        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(MarkupText(*view), inserted);
    }
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    {
        // TeX's rule takes the lift as its optional argument.
        std::ifstream file(documents_ + "/spaces.tex", std::ios::binary);
        std::ostringstream saved;
        saved << file.rdbuf();
        EXPECT_NE(saved.str().find("\\rule[1pt]{2pt}{3pt}"), std::string::npos) << saved.str();
    }
    if (lw::proc::FindProgram("pdflatex").empty()) GTEST_SKIP() << "TeX missing";
    const std::string out = documents_ + "/typeset";
    std::filesystem::create_directories(out);
    lw::proc::StartOptions options;
    options.argv = {"pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, documents_ + "/spaces.tex"};
    options.workingDir = documents_;
    options.setEnv = {{"TEXINPUTS", std::string(LW_RUNTIME_DIR) + ":"}};
    auto pdflatex = lw::proc::Process::Start(options);
    ASSERT_TRUE(pdflatex && pdflatex->Wait(120000));
    std::ifstream logFile(out + "/spaces.log", std::ios::binary);
    std::ostringstream log;
    log << logFile.rdbuf();
    EXPECT_NE(log.str().find("Output written"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("\n!"), std::string::npos) << log.str();
}

// The space the editor may put in by itself (a space typed after a space,
// Tab after the last field, Enter where only a new line can start): asked
// about until the answer is to be kept, then put in, or not, without a
// question. Cancelling either dialog writes and inserts nothing.
TEST_F(SpaceFunctionDialogs, AnAutomaticSpaceIsAskedForUntilTheAnswerIsKept)
{
    const Answer keepInserting = [](QDialog& d) {
        Click(d, CSpaceAskDlg::kInsert);
        Click(d, CSpaceAskDlg::kDontAsk);
        d.accept();
    };
    const Answer accept = [](QDialog& d) { d.accept(); };
    const Answer cancel = [](QDialog& d) { d.reject(); };
    struct Case {
        const char* name;
        int context;
        int key;
        const char* stored;
        std::vector<Answer> answers;
        std::vector<std::string> shown;  // the dialogs' titles, in order
        const char* inserted;  // null: the document is unchanged
        const char* storedAfter;
    };
    const Case cases[] = {
        {"first double space: em space chosen and kept",
         3,
         913,
         "",
         {keepInserting,
          [](QDialog& d) {
              Click(d, CHSpaceDlg::kFirstFixed + 2);
              d.accept();
          }},
         {"Space After a Space", "Insert Horizontal Space"},
         "\\quad",
         "3,1,0,,65536,0,0,0"},
        {"kept: put in without a question", 3, 913, "3,1,0", {}, {}, "\\quad", "3,1,0"},
        {"kept as nothing: no question, no space", 4, 912, "5,0,0", {}, {}, nullptr, "5,0,0"},
        {"question cancelled", 4, 912, "", {cancel}, {"Space at Tab"}, nullptr, ""},
        {"space dialog cancelled", 4, 912, "5,0,1", {keepInserting, cancel}, {"Space at Tab", "Insert Horizontal Space"}, nullptr, "5,0,1"},
        {"asked again, nothing chosen",
         4,
         912,
         "5,1,1",
         {[](QDialog& d) {
             Click(d, CSpaceAskDlg::kNothing);
             d.accept();
         }},
         {"Space at Tab"},
         nullptr,
         "5,0,1"},
        {"Enter: a big skip chosen and kept",
         5,
         910,
         "",
         {keepInserting,
          [](QDialog& d) {
              Click(d, CSpaceKindDlg::kFirstKind + 2);
              d.accept();
          }},
         {"Space at a Line Break", "Insert Vertical Space"},
         "\\bigskip",
         "33,0.00in,65536,0,0,1,0"},
        {"Enter, kept: put in without a question", 5, 910, "29,,0,0,0,1,0", {}, {}, "\\noindent", "29,,0,0,0,1,0"},
    };
    LumenwriteView* view = StartShown(WriteDocument("auto.tex", "Words\n\n"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToEnd(*view);
        viewfiles::WriteText(904, c.key, c.stored);
        const std::string before = MarkupText(*view);
        seen_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());
        EngineRequest request(92, view->GetDocument().CommandTarget());
        request.SetInteger(0, c.context);
        view->ExecuteRequest(request);
        QApplication::processEvents();
        std::vector<std::string> titles;
        for (const std::string& seen : seen_) titles.push_back(seen.substr(0, seen.find(':')));
        EXPECT_EQ(titles, c.shown);
        const std::string after = MarkupText(*view);
        if (c.inserted) {
            EXPECT_NE(after.find(c.inserted), std::string::npos) << after;
            ASSERT_TRUE(Run(kEditUndo));
            EXPECT_EQ(MarkupText(*view), before);
        } else {
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(viewfiles::ReadText(904, c.key), c.storedAfter);
    }
}

// Tab and Enter typed in the view: Tab moves to the next field where there
// is one and asks for a space where there is none; Enter starts a new
// paragraph, and only where it cannot (an empty paragraph) asks for a space
// and then starts it.
TEST_F(SpaceFunctionDialogs, TabAndEnterAskForTheirSpaceOnlyWhereTheyHaveNothingElseToDo)
{
    const Answer cancel = [](QDialog& d) { d.reject(); };
    struct Case {
        const char* name;
        int before;  // 1: the caret after words; 2: in an empty paragraph after them; 3: in a new fraction's numerator
        Qt::Key key;
        int settingKey;
        const char* stored;
        std::vector<Answer> answers;
        std::vector<std::string> shown;
        const char* inserted;  // null: the document is unchanged
        int parts;  // paragraphs after the key
    };
    const Case cases[] = {
        {"Tab with no field: asked, cancelled", 1, Qt::Key_Tab, 912, "", {cancel}, {"Space at Tab"}, nullptr, 1},
        {"Tab with no field, answer kept: the space goes in", 1, Qt::Key_Tab, 912, "3,1,0", {}, {}, "\\quad", 1},
        {"Tab in a fraction: the next field, no question", 3, Qt::Key_Tab, 912, "", {}, {}, "\\frac{}{y}", 1},
        {"Enter in words: a new paragraph, no question", 1, Qt::Key_Return, 910, "", {}, {}, nullptr, 2},
        // Without a space the paragraph stays empty and cannot be split.
        {"Enter in an empty paragraph: asked, cancelled, nothing changes",
         2,
         Qt::Key_Return,
         910,
         "",
         {cancel},
         {"Space at a Line Break"},
         nullptr,
         2},
        {"Enter in an empty paragraph, answer kept: the space, then the split",
         2,
         Qt::Key_Return,
         910,
         "33,,0,0,0,1,0",
         {},
         {},
         "\\bigskip",
         3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = StartShown(WriteDocument("keys" + std::to_string(++n) + ".tex", "Words\n\n"));
        ASSERT_NE(view, nullptr);
        ToEnd(*view);
        // An empty paragraph after the words, for the second Enter.
        if (c.before == 2) QTest::keyClick(view, Qt::Key_Return);
        if (c.before == 3) {
            answers_ = {[](QDialog& d) { d.accept(); }};
            ASSERT_TRUE(Run(kFraction));
        }
        viewfiles::WriteText(904, c.settingKey, c.stored);
        const std::string before = MarkupText(*view);
        const int partsBefore = Paragraphs(before);
        seen_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());
        QTest::keyClick(view, c.key);
        QApplication::processEvents();
        if (c.before == 3) QTest::keyClick(view, Qt::Key_Y);
        std::vector<std::string> titles;
        for (const std::string& seen : seen_) titles.push_back(seen.substr(0, seen.find(':')));
        EXPECT_EQ(titles, c.shown);
        const std::string after = MarkupText(*view);
        if (c.inserted) {
            EXPECT_NE(after.find(c.inserted), std::string::npos) << after;
        } else if (c.parts == partsBefore) {
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(Paragraphs(after), c.parts) << after;
    }
}

// Objects whose dialog opens only from Properties: a matrix's alignment and
// a form field.
TEST_F(SpaceFunctionDialogs, PropertiesShowsAndChangesAMatrixAlignment)
{
    LumenwriteView* view = StartShown(WriteDocument("matrix.tex", "Matrix: \n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    answers_ = {[](QDialog& d) { d.accept(); }};
    ASSERT_TRUE(Run(kMatrix));
    const std::string matrix = MarkupText(*view);
    ASSERT_NE(matrix.find("\\MATRIX{2,2}"), std::string::npos) << matrix;
    seen_.clear();
    answers_ = {[](QDialog& d) {
        Click(d, CAlignmentDlg::kFirstFence + 5);
        d.accept();
    }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], "Matrix Alignment: 6079 6082 6086");
    EXPECT_NE(MarkupText(*view).find("\\MATRIX[p]{2,2}"), std::string::npos) << MarkupText(*view);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), matrix);
}

// Rules of a LaTeX file are the editor's rules: Properties on one opens the
// rule dialog with its lengths, and a change is saved as TeX's \rule.
TEST_F(SpaceFunctionDialogs, ARuleReadFromAFileIsEditedInTheRuleDialog)
{
    const std::string path = WriteDocument("rules.tex", "Ruled: x\\rule[1pt]{2pt}{3pt}\n\n");
    LumenwriteView* view = StartShown(path);
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    answers_ = {[](QDialog& d) {
        TypeInto(&dynamic_cast<CRuleObjectDlg&>(d).WidthField(), "4");
        d.accept();
    }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], "Rule Properties: [1] [2] [3]");
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("x\\RULE{1pt}{4pt}{3pt}"), std::string::npos) << changed;
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    const std::string saved = app_test::ReadFile(path);
    EXPECT_NE(saved.find("x\\rule[1pt]{4pt}{3pt}"), std::string::npos) << saved;
}

TEST_F(SpaceFunctionDialogs, PropertiesShowsAndChangesAFormField)
{
    LumenwriteView* view = StartShown(Copy("docforms/forms.tex"));
    ASSERT_NE(view, nullptr);
    // After the first field, at the end of the first paragraph.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_End);
    QApplication::processEvents();
    const std::string before = MarkupText(*view);
    ASSERT_NE(before.find("VALUE=\"Ada\""), std::string::npos) << before;
    answers_ = {[](QDialog& d) {
        TypeInto(dynamic_cast<CFormFieldDlg&>(d).ValueEdit(), "Grace");
        d.accept();
    }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], "Form Field Properties: [who] [Ada]");
    const std::string changed = MarkupText(*view);
    EXPECT_NE(changed.find("VALUE=\"Grace\""), std::string::npos) << changed;
    EXPECT_EQ(changed.find("VALUE=\"Ada\""), std::string::npos) << changed;
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), before);
    // Made again, the field has its new value once more (the field it
    // replaces is gone, so the value repeats nothing).
    ASSERT_TRUE(Run(kEditRedo));
    EXPECT_EQ(MarkupText(*view), changed);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), before);
}

TEST_F(SpaceFunctionDialogs, BadValuesKeepTheDialogOpenAndTheDocumentUnchanged)
{
    struct Case {
        const char* name;
        unsigned command;
        Answer answer;
    };
    const Case cases[] = {
        {"rule of negative width", kRule,
         [](QDialog& d) {
             TypeInto(&dynamic_cast<CRuleObjectDlg&>(d).WidthField(), "-1");
             d.accept();
         }},
        {"space of 23 inches", kHorizontalSpace,
         [](QDialog& d) {
             auto& space = dynamic_cast<CHSpaceDlg&>(d);
             Click(d, CHSpaceDlg::kCustom);
             Click(d, CHSpaceDlg::kDimension);
             space.UnitCombo().SelectUnit(1);
             TypeInto(&space.DimensionField(), "23");
             d.accept();
         }},
        {"vertical amount of 23 inches", kVerticalSpace,
         [](QDialog& d) {
             auto& space = dynamic_cast<CSpaceKindDlg&>(d);
             Click(d, CSpaceKindDlg::kCustom);
             space.UnitCombo().SelectUnit(1);
             TypeInto(&space.AmountField(), "23");
             d.accept();
         }},
        {"function name with a blank", kFunctionName,
         [](QDialog& d) {
             dynamic_cast<CFunctionDlg&>(d).NameEdit()->setText("arg max");
             d.accept();
         }},
    };
    LumenwriteView* view = StartShown(WriteDocument("bad.tex", "Spaces: \n\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = MarkupText(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refused_ = false;
        answers_ = {c.answer};
        ASSERT_TRUE(Run(c.command));
        EXPECT_TRUE(refused_) << "the dialog stays open";
        EXPECT_EQ(MarkupText(*view), before);
        EXPECT_FALSE(view->GetDocument().IsModified());
    }
}

// Properties is offered exactly where the object at the caret has a dialog:
// not at the start of an empty paragraph, yes on a vertical space (which
// takes no room on its line) and in a table.
TEST_F(SpaceFunctionDialogs, PropertiesIsEnabledOnlyOnAnObjectWithADialog)
{
    LumenwriteView* view = StartShown(WriteDocument("enable.tex", "\n\n"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(view->CommandStateOf(viewcmd::kObjectProperties).enabled) << MarkupText(*view);
    // Asking changes nothing and opens nothing.
    EXPECT_FALSE(view->GetDocument().IsModified());
    EXPECT_FALSE(view->CommandStateOf(kEditUndo).enabled);
    seen_.clear();
    answers_ = {[](QDialog& d) { d.accept(); }};
    ASSERT_TRUE(Run(kVerticalSpace));
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kObjectProperties).enabled) << MarkupText(*view);
    answers_ = {[](QDialog& d) { d.reject(); }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].substr(0, 14), "Vertical Space") << seen_[1];
}

// A table's properties: a sheet of alignment, lines and column width. Lines
// chosen go into the table, Properties shows them again, Undo takes them
// back and the saved document typesets.
TEST_F(SpaceFunctionDialogs, TableSheetDrawsLinesAndUndoes)
{
    LumenwriteView* view = StartShown(WriteDocument("table.tex", "Table: \n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    answers_ = {[](QDialog& d) { d.accept(); }};
    ASSERT_TRUE(Run(kTable));
    const std::string table = MarkupText(*view);
    ASSERT_NE(table.find("\\TABLE"), std::string::npos) << table;
    EXPECT_TRUE(view->CommandStateOf(viewcmd::kObjectProperties).enabled);
    seen_.clear();
    answers_ = {[](QDialog& d) {
        auto& sheet = dynamic_cast<CRevTable&>(d);
        ASSERT_TRUE(sheet.SetActivePage(1));
        sheet.LinesPage().findChild<QRadioButton*>("6088")->click();
        sheet.LinesPage().findChild<QCheckBox*>("6104")->click();
        sheet.accept();
    }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].substr(0, 16), "Table Properties");
    const std::string lined = MarkupText(*view);
    EXPECT_NE(lined, table);
    // Properties again: single lines all round are what the page finds.
    answers_ = {[](QDialog& d) {
        auto& sheet = dynamic_cast<CRevTable&>(d);
        ASSERT_TRUE(sheet.SetActivePage(1));
        sheet.LinesPage().findChild<QRadioButton*>("6088")->click();
        EXPECT_EQ(sheet.LinesPage().findChild<QCheckBox*>("6104")->checkState(), Qt::PartiallyChecked);
        for (int side = 0; side < 4; ++side) EXPECT_EQ(sheet.LinesPage().PreviewStyle(side), 1) << side;
        sheet.reject();
    }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    EXPECT_EQ(MarkupText(*view), lined);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), table);
    ASSERT_TRUE(Run(kEditRedo));
    EXPECT_EQ(MarkupText(*view), lined);
    ASSERT_TRUE(Run(viewcmd::kFileSave));
    if (lw::proc::FindProgram("pdflatex").empty()) GTEST_SKIP() << "TeX missing";
    const std::string out = documents_ + "/typeset";
    std::filesystem::create_directories(out);
    lw::proc::StartOptions options;
    options.argv = {"pdflatex", "-interaction=nonstopmode", "-output-directory=" + out, documents_ + "/table.tex"};
    options.workingDir = documents_;
    options.setEnv = {{"TEXINPUTS", std::string(LW_RUNTIME_DIR) + ":"}};
    auto pdflatex = lw::proc::Process::Start(options);
    ASSERT_TRUE(pdflatex && pdflatex->Wait(120000));
    std::ifstream logFile(out + "/table.log", std::ios::binary);
    std::ostringstream log;
    log << logFile.rdbuf();
    EXPECT_NE(log.str().find("Output written"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("\n!"), std::string::npos) << log.str();
}

// A column given a fixed width in the table's sheet: its cells show the
// width and are edited in the cell content dialog, from Properties.
TEST_F(SpaceFunctionDialogs, ACellOfAColumnGivenAWidthIsEditedInTheCellDialog)
{
    LumenwriteView* view = StartShown(WriteDocument("widths.tex", "Table: \n\n"));
    ASSERT_NE(view, nullptr);
    ToEnd(*view);
    answers_ = {[](QDialog& d) { d.accept(); }};
    ASSERT_TRUE(Run(kTable));
    ASSERT_NE(MarkupText(*view).find("\\TABLE"), std::string::npos) << MarkupText(*view);
    answers_ = {[](QDialog& d) {
        auto& sheet = dynamic_cast<CRevTable&>(d);
        ASSERT_TRUE(sheet.SetActivePage(2));
        CTableColWidthPg& page = sheet.WidthPage();
        page.findChild<QCheckBox*>(QString::number(CTableColWidthPg::kNoWidth))->click();
        page.WidthEdit().setText("1");
        page.WidthEdit().setModified(true);
        sheet.accept();
    }};
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    const std::string wide = MarkupText(*view);
    ASSERT_NE(wide.find("p{"), std::string::npos) << wide;
    ASSERT_TRUE(CDlgView::Dialogs().empty());

    // The column stays selected: the caret to the selection's start, before
    // the first cell.
    QTest::keyClick(view, Qt::Key_Left);
    QApplication::processEvents();
    seen_.clear();
    ASSERT_TRUE(Run(viewcmd::kObjectProperties));
    QApplication::processEvents();
    EXPECT_TRUE(seen_.empty()) << seen_.front();
    ASSERT_EQ(CDlgView::Dialogs().size(), 1u);
    auto* cell = dynamic_cast<CCellContentDlg*>(CDlgView::Dialogs().front());
    ASSERT_NE(cell, nullptr);
    LumenwriteView* field = cell->GetEmbeddedView(0);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, "ab");
    QTest::mouseClick(cell->findChild<QPushButton*>("1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(CDlgView::Dialogs().empty());
    const std::string typed = MarkupText(*view);
    EXPECT_NE(typed.find("\\CELL{ab}"), std::string::npos) << typed;
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(MarkupText(*view), wide);
}

}  // namespace
