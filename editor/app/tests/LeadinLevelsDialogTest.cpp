// The lead-in levels dialog in the running program, given a lead-in of
// three levels (a chapter with no lead-in of its own, a section with the
// automatic one, a numbered statement): what each choice on a level makes
// of the codes the lead-in is given back, and which choices a level offers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <array>
#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "LeadinLevelsDialog.h"

namespace {

using Dlg = CLeadinLevelsDlg;

class LeadinLevelsDialog : public app_test::DocumentWindows {
protected:
    // The dialog for a lead-in of these levels' codes and the codes their
    // tags give (each a code per level).
    Dlg* Open(const std::u16string& codes, const std::u16string& tagCodes)
    {
        view_ = StartShown(WriteDocument("a.tex", "Some text.\n\n"));
        if (!view_) return nullptr;
        EngineRequest request(71, nullptr);
        request.SetInteger(0, 1);
        request.SetInteger(1, static_cast<std::int32_t>(codes.size()));
        request.SetWideString(2, codes.data(), static_cast<int>(codes.size()));
        request.SetWideString(6, tagCodes.data(), static_cast<int>(tagCodes.size()));
        const char names[] = "chapter\0section\0statement\0";
        request.SetString(3, names, sizeof names - 1);
        if (!OpenLeadinLevelsDialog(*view_, request)) return nullptr;
        QApplication::processEvents();
        const std::vector<CDlgView*> dialogs = CDlgView::Dialogs();
        return dialogs.size() == 1 ? dynamic_cast<Dlg*>(dialogs.front()) : nullptr;
    }
    static QAbstractButton* Button(Dlg& dialog, unsigned id) { return dialog.findChild<QAbstractButton*>(QString::number(id)); }
    // The codes the dialog gives back, one per level.
    static std::u16string Result(Dlg& dialog)
    {
        std::unique_ptr<EngineRequest> result = dialog.MakeRequest();
        char16_t codes[Dlg::kMaxLevels + 1] = {};
        if (!result || result->Code() != 14 || !result->GetWideString(2, codes, Dlg::kMaxLevels + 1)) return u"?";
        return codes;
    }

    LumenwriteView* view_ = nullptr;
};

constexpr char16_t kOuter = Dlg::kOuter, kFirst = Dlg::kFirstContent, kSecond = Dlg::kSecondContent, kNumbered = Dlg::kNumbered;

TEST_F(LeadinLevelsDialog, EachChoiceOnALevelGivesItsCode)
{
    struct Case {
        const char* name;
        int level;
        unsigned choice;  // radio clicked
        bool carryOn;  // the check box clicked after it
        std::u16string codes;  // given back
    };
    const std::u16string opened = {kOuter, kFirst, kNumbered};
    const std::u16string tags = {kOuter, kFirst, kNumbered};
    const Case cases[] = {
        {"nothing changed", 3, 0, false, {kOuter, kFirst, kNumbered}},
        {"the chapter's automatic lead-in", 1, Dlg::kAutomatic, false, {kFirst, kFirst, kNumbered}},
        {"the chapter carries on into the section", 1, Dlg::kAutomatic, true, {kSecond, kFirst, kNumbered}},
        {"the section's lead-in dropped", 2, Dlg::kNone, false, {kOuter, kOuter, kNumbered}},
        {"the section carries on", 2, Dlg::kAutomatic, true, {kOuter, kSecond, kNumbered}},
        // A numbered statement keeps its code whatever is chosen.
        {"the statement's lead-in typed", 3, Dlg::kTyped, false, {kOuter, kFirst, kNumbered}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg* dialog = Open(opened, tags);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->CurrentLevel(), 3);
        dialog->ShowLevel(c.level);
        ASSERT_EQ(dialog->CurrentLevel(), c.level);
        if (c.choice) Button(*dialog, c.choice)->click();
        if (c.carryOn) {
            ASSERT_TRUE(Button(*dialog, Dlg::kCarryOn)->isEnabled());
            Button(*dialog, Dlg::kCarryOn)->click();
        }
        EXPECT_EQ(Result(*dialog), c.codes);
        dialog->findChild<QPushButton*>("2")->click();
        QApplication::processEvents();
        app_.reset();
        QApplication::processEvents();
    }
}

TEST_F(LeadinLevelsDialog, ALevelOffersWhatItCanBe)
{
    Dlg* dialog = Open({kOuter, kFirst, kNumbered}, {kOuter, kFirst, kNumbered});
    ASSERT_NE(dialog, nullptr);
    // The last level always shows a lead-in and has no next to carry on into.
    EXPECT_FALSE(Button(*dialog, Dlg::kNone)->isEnabled());
    EXPECT_TRUE(Button(*dialog, Dlg::kAutomatic)->isChecked());
    EXPECT_FALSE(Button(*dialog, Dlg::kCarryOn)->isEnabled());
    // The chapter opens as it is: no lead-in of its own, nothing to carry.
    dialog->ShowLevel(1);
    EXPECT_TRUE(Button(*dialog, Dlg::kNone)->isEnabled());
    EXPECT_TRUE(Button(*dialog, Dlg::kNone)->isChecked());
    EXPECT_FALSE(Button(*dialog, Dlg::kCarryOn)->isEnabled());
    // Levels that are not there are not shown.
    dialog->ShowLevel(0);
    dialog->ShowLevel(4);
    EXPECT_EQ(dialog->CurrentLevel(), 1);
    // A lead-in to be typed must be typed before OK.
    Button(*dialog, Dlg::kTyped)->click();
    EXPECT_FALSE(dialog->findChild<QPushButton*>("1")->isEnabled());
    // Left empty, the level keeps no typed lead-in, and OK still waits for
    // one.
    dialog->ShowLevel(2);
    dialog->ShowLevel(1);
    EXPECT_TRUE(Button(*dialog, Dlg::kTyped)->isChecked());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("1")->isEnabled());
    dialog->findChild<QPushButton*>("2")->click();
    QApplication::processEvents();
}

}  // namespace
