// The computation settings through the running program with the engine:
// the user's sheet, a document's sheet and the engine's own setup change
// what the next computation gives, and persist (in the settings, or in the
// document that is saved and opened again); bad numbers are told and
// change nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ComputeSettings.h"
#include "DefinitionsDialog.h"
#include "EngineManager.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "EngineDialogFixture.h"
#include "HostEngine.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "RequestRouting.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"

namespace {


// What the author does on a sheet: the page, then texts and clicks by
// control id.
struct SheetStep {
    int page = 0;
    std::vector<std::pair<unsigned, std::string>> fields;
    std::vector<unsigned> clicks;  // a combo box's entry as id * 10 + row
    bool cancel = false;  // Cancel instead of OK
};

class ComputeSettings : public app_test::EngineDialogWindows {
protected:
    // Fills the sheet as told and presses OK; a refused OK leaves the
    // sheet open and is cancelled.
    int Respond(QDialog& dialog) override
    {
        auto* sheet = dynamic_cast<CLWZPropertySheet*>(&dialog);
        if (!sheet) return 2;
        captions_.push_back(sheet->windowTitle().toStdString());
        if (steps_.empty()) {
            sheet->reject();
            return 2;
        }
        const std::vector<SheetStep> steps = steps_.front();
        steps_.erase(steps_.begin());
        for (const SheetStep& step : steps) {
            if (!sheet->SetActivePage(step.page)) return Cancel(*sheet);
            QWidget* page = sheet->Page(step.page);
            for (const auto& [id, text] : step.fields) {
                auto* field = page->findChild<QLineEdit*>(QString::number(id));
                if (!field) {
                    ADD_FAILURE() << "no field " << id;
                    return Cancel(*sheet);
                }
                field->setText(QString::fromStdString(text));
            }
            for (unsigned id : step.clicks) {
                if (auto* combo = page->findChild<QComboBox*>(QString::number(id / 10))) {
                    combo->setCurrentIndex(static_cast<int>(id % 10));
                    continue;
                }
                auto* button = page->findChild<QAbstractButton*>(QString::number(id));
                if (!button) {
                    ADD_FAILURE() << "no button " << id;
                    return Cancel(*sheet);
                }
                button->click();
            }
        }
        Picture(*sheet);
        if (!steps.empty() && steps.back().cancel) return Cancel(*sheet);
        sheet->findChild<QPushButton*>("1")->click();
        if (sheet->result() == QDialog::Accepted) return 1;
        return Cancel(*sheet);
    }
    static int Cancel(CLWZPropertySheet& sheet)
    {
        sheet.reject();
        return 2;
    }
    // With LW_DIALOG_PICTURES naming a folder, each sheet is kept there as
    // a picture (for review; the tests check the widgets themselves).
    static void Picture(QWidget& sheet)
    {
        const char* folder = std::getenv("LW_DIALOG_PICTURES");
        if (!folder || !*folder) return;
        static int count = 0;
        sheet.adjustSize();
        sheet.grab().save(QString("%1/settings-%2.png").arg(folder).arg(++count));
    }

    LumenwriteView* OpenWithMaple(const std::string& path)
    {
        if (!Start({path}) || !app_->ActiveView() || !host_test::StartMaple(engine_)) return nullptr;
        return app_->ActiveView();
    }
    void Run(unsigned command)
    {
        ASSERT_TRUE(app_->MainFrame()->OnCommand(command));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The selection evaluated numerically: the document's text after it.
    std::string Numerically(LumenwriteView& view)
    {
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        Run(viewcmd::kEvaluateNumerically);
        return MarkupText(view);
    }
    int Setting(int section, int key)
    {
        int value = -1;
        app_->Settings()->GetInt(section, key, value, 6);
        return value;
    }
    std::string Slot(LumenwriteView& view, int slot)
    {
        TextString text;
        view.GetDocument().GetDocumentProperties()->GetSlotString(slot, text);
        return text.c_str();
    }
    std::string Status()
    {
        TextString text;
        app_->AppOptionSlots().Message(text);
        return text.str();
    }
    bool ShownPart(const std::string& part) const
    {
        for (const std::string& text : shown_)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    host_test::FolderSettings engine_;
    std::vector<std::vector<SheetStep>> steps_;
    std::vector<std::string> captions_;
};

// The user's numbers: the significant digits shown change the next
// numeric result, reach the engine link at once and are kept in the
// settings; a switch goes the same way.
TEST_F(ComputeSettings, TheUsersNumbersChangeTheNextResult)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("third.tex", "$\\frac{1}{3}$\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Numerically(*view).find("0.333\\,333\\,333\\,\\allowbreak 3$"), std::string::npos);
    steps_.push_back({{0, {{6039, "4"}, {6040, "2"}}, {6106}}});
    Run(viewcmd::kComputeSettings);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], "Computation Settings");
    EXPECT_EQ(Setting(953, 955), 4);
    EXPECT_EQ(Setting(953, 956), 2);
    EXPECT_EQ(Setting(953, 961), 1);
    EXPECT_EQ(EngineManager::Instance().GetOption(2, nullptr), 4);
    EXPECT_EQ(EngineManager::Instance().GetOption(5, nullptr), 1);
    const std::string tex = Numerically(*view);
    EXPECT_NE(tex.find("=0.333\\,3$"), std::string::npos) << tex;
}

// Bad numbers are told and keep the sheet: nothing is stored.
TEST_F(ComputeSettings, BadNumbersAreToldAndNothingChanges)
{
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        const char* told;  // a part of the message
    };
    const Case cases[] = {
        {"a word", "many", "5", "significant digits"},
        {"zero digits", "0", "5", "significant digits"},
        {"fewer digits than the powers start from", "3", "5", "may not be fewer"},
        {"a second number out of range", "10", "10000", "powers of ten"},
    };
    LumenwriteView* view = OpenWithMaple(WriteDocument("third.tex", "$\\frac{1}{3}$\n"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        steps_.push_back({{0, {{6039, c.first}, {6040, c.second}}, {}}});
        Run(viewcmd::kComputeSettings);
        EXPECT_TRUE(ShownPart(c.told));
        EXPECT_EQ(Setting(953, 955), 10);
        EXPECT_EQ(Setting(953, 956), 5);
    }
}

// A document's own values: its computations take them; kept in the
// document, saved with it and read back; going back to the defaults keeps
// them for the next time.
TEST_F(ComputeSettings, ADocumentKeepsItsOwnValues)
{
    const std::string path = WriteDocument("own.tex", "$\\frac{1}{3}$\n");
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    steps_.push_back({{0, {}, {6088}}, {0, {{6039, "6"}, {6040, "3"}}, {6105}}, {1, {}, {6088, 6081, 6084}}});
    Run(viewcmd::kComputeDocumentSettings);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], "Document Computation Settings");
    EXPECT_EQ(Slot(*view, 43), "0,6,3,1,0,0,0");
    EXPECT_EQ(Slot(*view, 44), "0,2,2");
    // The user's settings are not touched; the document's computations
    // take its own.
    EXPECT_EQ(Setting(953, 955), 10);
    const std::string tex = Numerically(*view);
    EXPECT_NE(tex.find("=0.333\\,333$"), std::string::npos) << tex;
    Run(viewcmd::kFileSave);
    host_test::StopMaple();
    view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Slot(*view, 43), "0,6,3,1,0,0,0");
    EXPECT_EQ(Slot(*view, 44), "0,2,2");
    steps_.push_back({{0, {}, {6087}}, {1, {}, {6087}}});
    Run(viewcmd::kComputeDocumentSettings);
    EXPECT_EQ(Slot(*view, 43), "1,6,3,1,0,0,0");
    EXPECT_EQ(Slot(*view, 44), "1,2,2");
    steps_.push_back({{0, {}, {6088}}});
    Run(viewcmd::kComputeDocumentSettings);
    EXPECT_EQ(Slot(*view, 43), "0,6,3,1,0,0,0");
}

// The engine's own setup: its digits change the next computation at once
// and are kept; the log flags keep the bit the page does not show;
// Defaults then Cancel changes nothing.
TEST_F(ComputeSettings, TheEnginesOwnSetupTakesEffect)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("third.tex", "$\\frac{1}{3}$\n"));
    ASSERT_NE(view, nullptr);
    app_->Settings()->WriteInt(980, 985, 16 | 1, 2);
    steps_.push_back({{0, {{6038, "5"}}, {}}, {1, {}, {6104, 6105, 6081}}});
    Run(viewcmd::kEngineSetup);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], "Maple Settings");
    EXPECT_EQ(Setting(980, 981), 5);
    EXPECT_EQ(Setting(980, 985), 16 | 2);
    EXPECT_EQ(Setting(980, 983), 2);
    const std::string tex = Numerically(*view);
    EXPECT_NE(tex.find("=0.333\\,33$"), std::string::npos) << tex;
    SheetStep defaults{1, {}, {6071}};
    defaults.cancel = true;
    steps_.push_back({defaults});
    Run(viewcmd::kEngineSetup);
    EXPECT_EQ(Setting(980, 985), 16 | 2);
    EXPECT_EQ(Setting(980, 983), 2);
}

// The error level chosen on the engine's Errors page decides how the next
// failed computation is told: not at all, on the status line (with or
// without a beep) or in a message box; the document stays as it was and
// the level is kept. The answers can be shown the same ways.
TEST_F(ComputeSettings, TheErrorLevelDecidesHowTheNextFailureIsTold)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("zero.tex", "$\\frac{1}{0}$\n"));
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        unsigned radio;
        int level;
        bool onStatusLine, inMessageBox;
    } cases[] = {
        {"in a message box", 6082, 3, false, true},
        {"say nothing", 6079, 0, false, false},
        {"a beep and the status line", 6080, 1, true, false},
        {"the status line", 6081, 2, true, false},
    };
    const std::string before = MarkupText(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps_.push_back({{1, {}, {c.radio}}});
        Run(viewcmd::kEngineSetup);
        EXPECT_EQ(Setting(980, 983), c.level);
        shown_.clear();
        ShowStatusText("%s", "");
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        Run(viewcmd::kEvaluate);
        EXPECT_EQ(MarkupText(*view), before);
        EXPECT_EQ(Status().find("division by zero") != std::string::npos, c.onStatusLine) << Status();
        EXPECT_EQ(ShownPart("division by zero"), c.inMessageBox) << ::testing::PrintToString(shown_);
        EngineManager::Instance().ResetError();
    }
}

TEST_F(ComputeSettings, TheEnginesAnswersAreShownWhereChosen)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("power.tex", "$2^{10}$\n"));
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        unsigned radio;
        int shown;
        bool onStatusLine, inMessageBox;
    } cases[] = {
        {"on the status line", 6084, 1, true, false},
        {"in a message box", 6085, 2, false, true},
        {"not shown", 6083, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps_.push_back({{1, {}, {c.radio}}});
        Run(viewcmd::kEngineSetup);
        EXPECT_EQ(Setting(980, 984), c.shown);
        shown_.clear();
        ShowStatusText("%s", "");
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        Run(viewcmd::kEvaluate);
        EXPECT_NE(MarkupText(*view).find("1024"), std::string::npos) << MarkupText(*view);
        EXPECT_EQ(Status().find("1024") != std::string::npos, c.onStatusLine) << Status();
        EXPECT_EQ(ShownPart("1024"), c.inMessageBox) << ::testing::PrintToString(shown_);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));
    }
}

// The engine page: another engine (here none) is started in place of the
// running one and is the one the program starts with next time.
TEST_F(ComputeSettings, TheEnginePageChangesTheEngine)
{
    ASSERT_NE(OpenWithMaple(WriteDocument("third.tex", "$x$\n")), nullptr);
    ASSERT_EQ(EngineManager::Instance().EngineKind(), 1);
    app_->Settings()->WriteInt(953, 954, 1, 2);
    steps_.push_back({{2, {}, {61360}}});
    Run(viewcmd::kComputeSettings);
    EXPECT_EQ(Setting(953, 954), 0);
    EXPECT_EQ(EngineManager::Instance().EngineKind(), 0);
}

// The engine chosen on the engine page answers the next computation and
// is the one the program starts with next time.
TEST_F(ComputeSettings, TheEngineChosenAnswersTheNextComputation)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("third.tex", "$\\frac{1}{3}$\n"));
    ASSERT_NE(view, nullptr);
    app_->Settings()->WriteInt(953, 954, 1, 2);
    steps_.push_back({{2, {}, {61362}}});
    Run(viewcmd::kComputeSettings);
    EXPECT_EQ(Setting(953, 954), 4);
    ASSERT_EQ(EngineManager::Instance().EngineKind(), 4);
    const std::string tex = Numerically(*view);
    EXPECT_NE(tex.find("=0.333"), std::string::npos) << tex;
    host_test::StopEngine(4);
}

// The definitions list shows what the document defined, beside it.
TEST_F(ComputeSettings, TheDefinitionsListShowsTheDocumentsDefinitions)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("third.tex", "$a=4$\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
    Run(viewcmd::kDefine);
    Run(viewcmd::kComputeDefinitions);
    CDefinitionsDlg* list = nullptr;
    for (CDlgView* dialog : CDlgView::Dialogs())
        if (auto* found = dynamic_cast<CDefinitionsDlg*>(dialog)) list = found;
    ASSERT_NE(list, nullptr);
    ByteBuffer text;
    ASSERT_TRUE(list->ReadEmbeddedContent(0, text));
    const std::string shown(text.GetData() ? text.GetData() : "", text.GetLength());
    EXPECT_NE(shown.find("a=4"), std::string::npos) << shown;
    list->OnOkCancel();
}

TEST(ComputeSettingsSlots, NumbersAreReadAsTheyAreWritten)
{
    struct Case {
        const char* text;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"0,12,5,1,0,1,0", {0, 12, 5, 1, 0, 1, 0}},
        {"1,a2,,3", {1, 2, 0, 3}},  // other characters are skipped; an empty number is 0
        {"7", {7}},
        {"", {}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compsettings::ParseSlotNumbers(c.text), c.numbers);
    }
    EXPECT_EQ(compsettings::JoinSlotNumbers({0, 12, 5}), "0,12,5");
}

}  // namespace
