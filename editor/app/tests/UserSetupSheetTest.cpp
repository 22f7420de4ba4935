// Tools > Preferences through the running program: each page's controls
// store their settings on OK and nothing on Cancel, the sheet reopens on
// the page last in front, changes reach the open windows at once, and a
// value out of range keeps the page with its message.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ColourCombo.h"
#include "DocumentWindowFixture.h"
#include "GraphicsService.h"
#include "frame/FrameNode.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "UserSetupSheet.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {


class UserSetup : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) { return Respond(dialog); });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    int Respond(QDialog& dialog)
    {
        auto* sheet = dynamic_cast<CUserSetupDlg*>(&dialog);
        if (!sheet) return 2;
        opened_.push_back(sheet->ActiveIndex());
        // The sheet may end itself (a page that cannot be shown).
        bool ended = false;
        QObject::connect(sheet, &QDialog::finished, sheet, [&ended] { ended = true; });
        if (act_) act_(*sheet);
        act_ = nullptr;
        if (ended) {
            refused_ = true;
            return 2;
        }
        if (cancel_) {
            sheet->reject();
            return 2;
        }
        sheet->findChild<QPushButton*>("1")->click();
        if (sheet->result() == QDialog::Accepted) return 1;
        refused_ = true;
        sheet->reject();
        return 2;
    }
    // Opens the sheet from the menu command; act runs on it before OK (or
    // Cancel).
    void Run(std::function<void(CUserSetupDlg&)> act, bool cancel = false)
    {
        act_ = std::move(act);
        cancel_ = cancel;
        refused_ = false;
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kUserSetup));
        QCoreApplication::processEvents();
    }
    int Setting(int section, int key, int fallback = -1)
    {
        int value = fallback;
        if (!app_->Settings()->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine)) return fallback;
        return value;
    }
    static void Click(CUserSetupDlg& sheet, unsigned id)
    {
        auto* button = sheet.Page(sheet.ActiveIndex())->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static void Type(CUserSetupDlg& sheet, unsigned id, const char* text)
    {
        auto* field = sheet.Page(sheet.ActiveIndex())->findChild<QLineEdit*>(QString::number(id));
        ASSERT_NE(field, nullptr) << id;
        field->setText(text);
        field->setModified(true);
    }

    std::function<void(CUserSetupDlg&)> act_;
    bool cancel_ = false;
    bool refused_ = false;
    std::vector<int> opened_;
};

TEST_F(UserSetup, EachControlStoresItsSettingOnOkAndNothingOnCancel)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    // A click turns the control over, a text is typed into a field; the
    // setting then holds the value (checks stored inverted hold the
    // opposite of the check).
    struct Case {
        int page;
        unsigned control;
        const char* text;  // null: a click
        int section, key, expected;
    };
    const Case cases[] = {
        {CUserSetupDlg::kGeneral, 6105, nullptr, 706, 714, 1},   {CUserSetupDlg::kGeneral, 6106, nullptr, 706, 715, 1},
        {CUserSetupDlg::kGeneral, 6107, nullptr, 1270, 1271, 1}, {CUserSetupDlg::kGeneral, 6042, "40", 706, 713, 200},
        {CUserSetupDlg::kEdit, 6104, nullptr, 948, 949, 0},      {CUserSetupDlg::kEdit, 6108, nullptr, 693, 697, 1},
        {CUserSetupDlg::kEdit, 6109, nullptr, 693, 698, 1},      {CUserSetupDlg::kEdit, 6110, nullptr, 693, 700, 1},
        {CUserSetupDlg::kEdit, 6078, nullptr, 693, 696, 0},      {CUserSetupDlg::kEdit, 6038, "25", 706, 711, 25},
        {CUserSetupDlg::kFiles, 6105, nullptr, 629, 632, 0},     {CUserSetupDlg::kFiles, 6040, "3", 629, 635, 3},
        {CUserSetupDlg::kMath, 6104, nullptr, 1027, 1028, 1},    {CUserSetupDlg::kMath, 6105, nullptr, 904, 915, 1},
        {CUserSetupDlg::kMath, 6090, nullptr, 904, 914, 2},      {CUserSetupDlg::kMath, 6080, nullptr, 904, 906, 3},
        {CUserSetupDlg::kMath, 6084, nullptr, 904, 905, 0},      {CUserSetupDlg::kMath, 6086, nullptr, 904, 907, 2},
        {CUserSetupDlg::kFont, 6107, nullptr, 1339, 1340, 1},    {CUserSetupDlg::kFont, 6104, nullptr, 930, 931, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " control " << c.control);
        const int before = Setting(c.section, c.key);
        const auto act = [&c](CUserSetupDlg& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(c.page));
            if (c.text) Type(sheet, c.control, c.text);
            else Click(sheet, c.control);
        };
        Run(act, true);
        EXPECT_EQ(Setting(c.section, c.key), before) << "Cancel changed the setting";
        Run(act);
        EXPECT_FALSE(refused_);
        EXPECT_EQ(Setting(c.section, c.key), c.expected);
    }
    // They are the settings of the next start.
    app_.reset();
    ASSERT_TRUE(Start({WriteDocument("b.tex", "Words.\n")}));
    for (const Case& c : cases) EXPECT_EQ(Setting(c.section, c.key), c.expected) << "after a restart: " << c.section << ", " << c.key;
}

TEST_F(UserSetup, ReopensOnThePageLastInFrontAfterOkOrCancel)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    Run([](CUserSetupDlg& sheet) { ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kMath)); }, true);
    Run([](CUserSetupDlg& sheet) { ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kFont)); });
    Run(nullptr);
    // A remembered page the sheet does not have opens the first one.
    app_->Settings()->WriteInt(1243, 1244, 9, RegistryStore::kHiveUser);
    Run(nullptr);
    EXPECT_EQ(opened_, (std::vector<int>{0, CUserSetupDlg::kMath, CUserSetupDlg::kFont, 0}));
}

TEST_F(UserSetup, ChangesReachTheOpenWindowsAtOnce)
{
    const std::string path = WriteDocument("titled.tex", "Words.\n");
    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().at(0);
    ASSERT_EQ(std::string(document->Title().c_str()), "titled.tex");
    // The full path in the title, the save interval in the frame.
    Run([](CUserSetupDlg& sheet) {
        Click(sheet, 6106);
        ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kFiles));
        Click(sheet, 6104);
        Type(sheet, 6038, "7");
    });
    EXPECT_EQ(std::string(document->Title().c_str()), path);
    EXPECT_EQ(app_->MainFrame()->AutosaveInterval(), 7);
    EXPECT_EQ(Setting(629, 631), 7);
}

// A shells folder without shells: the new-documents page says so and the
// whole sheet ends as cancelled, also when it opens on that page; nothing
// the other pages show is written.
TEST_F(UserSetup, AShellsFolderWithoutShellsEndsTheSheetAsCancelled)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    const std::string empty = documents_ + "/noshells";
    std::filesystem::create_directories(empty + "/Category");
    app_->Settings()->WriteString(733, 734, TextString(empty.c_str()), RegistryStore::kHiveUser);
    const int before = Setting(706, 715);
    for (bool startThere : {false, true}) {
        SCOPED_TRACE(startThere ? "opened on the page" : "page chosen");
        shown_.clear();
        Run([](CUserSetupDlg& sheet) {
            sheet.SetActivePage(CUserSetupDlg::kGeneral);
            Click(sheet, 6106);
            sheet.SetActivePage(CUserSetupDlg::kStyle);
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(shown_.size(), 1u);
        EXPECT_TRUE(refused_) << "the sheet ended before OK";
        EXPECT_EQ(Setting(706, 715), before);
        app_->Settings()->WriteInt(1243, 1244, CUserSetupDlg::kStyle, RegistryStore::kHiveUser);
    }
}

// The colour of the marks: stored as its components and taken by the open
// view at once.
TEST_F(UserSetup, TheMarkerColourIsStoredAndTheViewDrawsWithIt)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    std::uint32_t chosen = 0;
    Run([&chosen](CUserSetupDlg& sheet) {
        auto* combo = sheet.Page(CUserSetupDlg::kGeneral)->findChild<CColorCombo*>("6137");
        ASSERT_NE(combo, nullptr);
        // A colour of the author's own, as the colour dialog adds it.
        ASSERT_TRUE(combo->SetColourEntry("sea", 0x00806020, true));
        chosen = combo->GetComboSelectionData() & 0xFFFFFF;
        ASSERT_EQ(chosen, 0x00806020u);
    });
    TextString stored;
    ASSERT_TRUE(app_->Settings()->GetString(680, 685, stored, RegistryStore::kHiveUser));
    EXPECT_EQ(std::string(stored.c_str()), CGeneralPage::MarkerColourText(chosen));
    EXPECT_EQ(static_cast<std::uint32_t>(view->DefaultColour()), chosen);
}

TEST_F(UserSetup, AValueOutOfRangeKeepsThePageWithItsMessage)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    struct Case {
        int page;
        unsigned control;
        const char* text;
        int section, key;
    };
    // Too large a matrix for the entries' limit, a recent-file count that is no number,
    // a grid space beyond two inches.
    app_->Settings()->WriteInt(706, 719, 100, RegistryStore::kHiveUser);
    const Case cases[] = {
        {CUserSetupDlg::kEdit, 6038, "200", 706, 711},
        {CUserSetupDlg::kFiles, 6039, "x", 617, 618},
        {CUserSetupDlg::kMath, 6038, "3.5", 1027, 1029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page);
        const int before = Setting(c.section, c.key);
        shown_.clear();
        Run([&c](CUserSetupDlg& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(c.page));
            Type(sheet, c.control, c.text);
        });
        EXPECT_TRUE(refused_);
        EXPECT_EQ(shown_.size(), 1u);
        EXPECT_EQ(Setting(c.section, c.key), before);
    }
}

// The pictures page: the default frame's placement, sizes and flags are
// stored as letters and measure texts on OK, nothing on Cancel; the kind of
// placement shows its own controls; the flags and limits reach the
// graphics service and new frames at once.
TEST_F(UserSetup, ThePicturesPageStoresTheDefaultFrame)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    IniDbase& settings = *app_->Settings();
    const auto text = [&settings](int section, int key) {
        TextString value;
        settings.GetString(section, key, value, RegistryStore::kHiveUserThenMachine);
        return std::string(value.c_str());
    };
    struct Case {
        unsigned control;
        const char* typed;  // null: a click
        int key;
        const char* stored;
    };
    const Case cases[] = {
        {6154, nullptr, 995, "dptb,3.00in,2.00in,0.00in"},
        {6153, nullptr, 995, "iptb,3.00in,2.00in,0.00in"},
        {6040, "4.5", 995, "fptb,4.50in,2.00in,0.00in"},
        {6158, nullptr, 995, "fhptb,3.00in,2.00in,0.00in"},
        {6107, nullptr, 995, "fptbw,3.00in,2.00in,0.00in"},
        {6150, nullptr, 997, "fmb"},
        {6104, nullptr, 997, "fbc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        settings.WriteString(992, 995, TextString("f,,,"), RegistryStore::kHiveUser);
        settings.WriteString(992, 997, TextString("fbcm"), RegistryStore::kHiveUser);
        const auto act = [&c](CUserSetupDlg& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kFrame));
            if (c.typed) Type(sheet, c.control, c.typed);
            else Click(sheet, c.control);
        };
        Run(act, true);
        EXPECT_EQ(text(992, 995), "f,,,") << "Cancel wrote";
        EXPECT_EQ(text(992, 997), "fbcm") << "Cancel wrote";
        Run(act);
        EXPECT_FALSE(refused_);
        EXPECT_EQ(text(992, c.key), c.stored);
    }
    // The display choice of the flags reaches the graphics service and the
    // frames made from now on (1: a frame's outline in place of its picture).
    EXPECT_EQ(std::string(app_->Graphics()->DefaultFrameFlags().c_str()), "fbc");
    Run([](CUserSetupDlg& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kFrame));
        Click(sheet, 6150);
    });
    EXPECT_EQ(FrameNode::DefaultDisplayMode(), 1);
    // The kind of placement shows its own controls: floating its
    // positions, in the line its offset.
    Run([](CUserSetupDlg& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kFrame));
        QWidget* page = sheet.Page(CUserSetupDlg::kFrame);
        auto visible = [page](unsigned id) { return page->findChild<QWidget*>(QString::number(id))->isVisibleTo(page); };
        Click(sheet, 6155);
        EXPECT_TRUE(visible(6158));
        EXPECT_FALSE(visible(6016));
        Click(sheet, 6153);
        EXPECT_FALSE(visible(6158));
        EXPECT_TRUE(visible(6016));
        // The picture memory goes to the graphics service at once.
        Type(sheet, 6038, "2000");
    });
    EXPECT_EQ(text(706, 709), "2000");
    EXPECT_EQ(app_->Graphics()->CacheLimitKB(), 2000);
    // A width beyond 22 inches keeps the page with its message.
    shown_.clear();
    Run([](CUserSetupDlg& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(CUserSetupDlg::kFrame));
        Type(sheet, 6040, "23");
    });
    EXPECT_TRUE(refused_);
    EXPECT_EQ(shown_.size(), 1u);
}

}  // namespace
