// The break command opens the break dialog on the editor's own controls:
// OK inserts the chosen break and remembers it, Cancel changes nothing.
#include <gtest/gtest.h>

#include <QDialog>
#include <QRadioButton>

#include <functional>
#include <string>

#include "BreakSpaceDialog.h"
#include "DocumentWindowFixture.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "SpinEdit.h"
#include "UnitCombos.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

// Lets each test act as the person in the break dialog. A test puts its clicks into answer_ and
// calls Run(), and the modal hook hands the dialog that the command opens to that function and
// returns its result. Tex() then shows what the command did to the document.
class BreakCommand : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        // A dialog of another type, or one opened with no answer set, is rejected and not counted.
        // The result is read back from the dialog, so an answer has to call accept() or reject()
        // itself.
        SetViewModalHook([this](QDialog& dialog) {
            auto* breakDialog = dynamic_cast<CSpaceDlg*>(&dialog);
            if (!breakDialog || !answer_) return static_cast<int>(QDialog::Rejected);
            ++opened_;
            answer_(*breakDialog);
            return breakDialog->result();
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the base class takes the rest
        // down.
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    LumenwriteView* Open()
    {
        if (!Start({Copy("docview/viewcmds.tex")})) return nullptr;
        return app_->ActiveView();
    }
    std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        // A std::string cannot be built from a null pointer, so a buffer without data becomes "".
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    bool Run() { return app_->MainFrame()->OnCommand(viewcmd::kBreak); }

    std::function<void(CSpaceDlg&)> answer_;
    int opened_ = 0;
};

TEST_F(BreakCommand, OkInsertsTheChosenBreakAndRemembersIt)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    answer_ = [](CSpaceDlg& dialog) {
        dialog.Radio(CSpaceDlg::kCustomRadio)->click();
        dialog.UnitCombo().SelectUnit(2);
        dialog.WidthField().setText("1.25");
        // Setting text from code leaves a Qt line edit unmodified, unlike typing, so the flag is
        // raised by hand.
        dialog.WidthField().setModified(true);
        dialog.accept();
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(opened_, 1);
    const std::string after = Tex(*view);
    EXPECT_NE(after.find("1.25cm"), std::string::npos) << after;
    EXPECT_TRUE(view->GetDocument().IsModified());
    TextString remembered;
    ASSERT_TRUE(app_->Settings()->GetString(1088, 1092, remembered, RegistryStore::kHiveUserThenMachine));
    // The ten characters compared are exactly "39,1.25cm,"; whatever follows the second comma is
    // left open.
    EXPECT_EQ(std::string(remembered.c_str()).substr(0, 10), "39,1.25cm,");

    // Next time the dialog offers what was chosen; Cancel leaves the text.
    bool offered = false;
    answer_ = [&offered](CSpaceDlg& dialog) {
        // Sampled before the click below changes the choice. It starts false, so a dialog that
        // never opens fails the test too.
        offered = dialog.IsExpanded() && dialog.UnitCombo().GetUnit() == 2 && dialog.WidthField().text() == "1.25";
        dialog.Radio(6081)->click();
        dialog.reject();
    };
    // A cancelled dialog still counts as a handled command.
    ASSERT_TRUE(Run());
    EXPECT_TRUE(offered);
    EXPECT_EQ(Tex(*view), after);
    ASSERT_TRUE(app_->Settings()->GetString(1088, 1092, remembered, RegistryStore::kHiveUserThenMachine));
    EXPECT_EQ(std::string(remembered.c_str()).substr(0, 10), "39,1.25cm,") << "Cancel keeps the remembered break";
    EXPECT_NE(before, after);
}

TEST_F(BreakCommand, NewPageBreak)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    answer_ = [](CSpaceDlg& dialog) {
        dialog.Radio(6081)->click();
        dialog.accept();
    };
    ASSERT_TRUE(Run());
    // The radio button 6081 clicked above is the one that yields \newpage.
    EXPECT_NE(Tex(*view).find("\\newpage"), std::string::npos) << Tex(*view);
}

}  // namespace
