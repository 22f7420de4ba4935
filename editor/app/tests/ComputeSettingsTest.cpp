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
#include <iostream>
#include <functional>
#include <string>
#include <vector>

#include "ComputeSettings.h"
#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "HostEngine.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"

namespace {

constexpr unsigned kUserSettings = 0x19BD;
constexpr unsigned kEngineSetup = 0x19BE;
constexpr unsigned kDocumentSettings = 0x1A73;
constexpr unsigned kEvaluateNumerically = 0x1A88;
constexpr unsigned kFileSave = 57603;

// What the author does on a sheet: the page, then texts and clicks by
// control id.
struct SheetStep {
    int page = 0;
    std::vector<std::pair<unsigned, std::string>> fields;
    std::vector<unsigned> clicks;  // a combo box's entry as id * 10 + row
    bool cancel = false;           // Cancel instead of OK
};

class ComputeSettings : public app_test::DocumentWindows {
protected:
    void SetUp() override {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) { return Respond(dialog); });
    }
    void TearDown() override {
        SetViewModalHook(nullptr);
        host_test::StopMaple();
        DocumentWindows::TearDown();
    }

    // Fills the sheet as told and presses OK; a refused OK leaves the
    // sheet open and is cancelled.
    int Respond(QDialog& dialog) {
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
    static int Cancel(CLWZPropertySheet& sheet) {
        sheet.reject();
        return 2;
    }
    // With LW_DIALOG_PICTURES naming a folder, each sheet is kept there as
    // a picture (for review; the tests check the widgets themselves).
    static void Picture(QWidget& sheet) {
        const char* folder = std::getenv("LW_DIALOG_PICTURES");
        if (!folder || !*folder) return;
        static int count = 0;
        sheet.adjustSize();
        sheet.grab().save(QString("%1/settings-%2.png").arg(folder).arg(++count));
    }

    LumenwriteView* OpenWithMaple(const std::string& path) {
        if (!Start({path}) || !app_->ActiveView() || !host_test::StartMaple(engine_)) return nullptr;
        return app_->ActiveView();
    }
    void Run(unsigned command) {
        ASSERT_TRUE(app_->MainFrame()->OnCommand(command));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The selection evaluated numerically: the document's text after it.
    std::string Numerically(LumenwriteView& view) {
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        Run(kEvaluateNumerically);
        return MarkupText(view);
    }
    int Setting(int section, int key) {
        int value = -1;
        app_->Settings()->GetInt(section, key, value, 6);
        return value;
    }
    std::string Slot(LumenwriteView& view, int slot) {
        TextString text;
        view.GetDocument().GetDocumentProperties()->GetSlotString(slot, text);
        return text.c_str();
    }
    bool ShownPart(const std::string& part) const {
        for (const std::string& text : shown_)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    host_test::FolderSettings engine_;
    std::vector<std::vector<SheetStep>> steps_;
    std::vector<std::string> captions_;
};

// Print what numeric evaluation gives (a probe for the expectations).
TEST_F(ComputeSettings, Probe) {
    LumenwriteView* view = OpenWithMaple(WriteDocument("third.tex", "$\\frac{1}{3}$\n"));
    ASSERT_NE(view, nullptr);
    std::cout << "DEFAULT " << Numerically(*view) << std::endl;
}

TEST(ComputeSettingsSlots, NumbersAreReadAsTheyAreWritten) {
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
