// The property sheet base: the remembered page, OK and Cancel handed to the
// opened pages only, a page that refuses to be left, and pages that hold
// their template's controls inside the sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "DialogsTestSupport.h"
#include "PropertySheet.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"

namespace {

using dialogs_test::Qt;

// MakeSheet gives this slot to SetPageMemory and Remembered() reads the same one back, so both
// have to use the same pair.
constexpr int kSection = CLWZPropertySheet::kPageSection;
constexpr int kKey = 1245;

// A page that writes down what the sheet asked of it.
class LoggingPage : public CLWZPropertyPage {
public:
    // The log is held by reference and shared by all pages of the fixture, so the calls of
    // different pages form one sequence whose order can be compared.
    LoggingPage(unsigned templateId, int index, std::vector<std::string>& log) : CLWZPropertyPage(templateId, 0), index_(index), log_(log)
    {}
    void OnInitDialog() override { log_.push_back("init " + std::to_string(index_)); }
    bool OnKillActive() override
    {
        // Logged before the answer is given, so a refused leave shows up in the log as well.
        log_.push_back("leave " + std::to_string(index_));
        return !refuse;
    }
    void OnOK() override { log_.push_back("ok " + std::to_string(index_)); }
    void OnCancel() override { log_.push_back("cancel " + std::to_string(index_)); }
    // Tests set this after the page is made; true makes OnKillActive() return false.
    bool refuse = false;

private:
    int index_;
    std::vector<std::string>& log_;
};

// Each test gets its own resource module, temporary folder, settings object and log. The settings
// go through registry roots that point into that folder, so a page stored by one test is not there
// for the next.
class PropertySheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qt();
        module_ = lwp::LoadResourceModule("lwz550ENU");
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        ASSERT_TRUE(folder_.isValid());
        // Both roots are pointed at files in the temporary folder before the settings object is
        // built on them.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder_.path() + "/user.reg").toUtf8().constData());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder_.path() + "/machine.reg").toUtf8().constData());
        settings_ = std::make_unique<IniDbase>(nullptr, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite Sheet Test"),
                                               TextString("1.0"));
        CLWZPropertySheet::SetSettings(settings_.get());
    }
    void TearDown() override
    {
        // The sheet class holds a raw pointer to the settings, so it is cleared before the object
        // is destroyed.
        CLWZPropertySheet::SetSettings(nullptr);
        settings_.reset();
        // The roots now name files in a subfolder that nothing here creates, which detaches them
        // from the hive files just used.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder_.path() + "/gone/user.reg").toUtf8().constData());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder_.path() + "/gone/machine.reg").toUtf8().constData());
        // module_ is destroyed with the fixture, after this function, so the handle must be
        // dropped first.
        SetAppResourceHandle(nullptr);
    }
    // A sheet of count pages made from the typesetting pages' templates.
    std::unique_ptr<CLWZPropertySheet> MakeSheet(int count, bool memory = true)
    {
        auto sheet = std::make_unique<CLWZPropertySheet>(1092, nullptr);
        const unsigned templates[] = {6466, 6467, 6468};
        for (int i = 0; i < count; ++i) {
            // Templates repeat after the third: page 3 uses 6466 again, page 4 uses 6467. The
            // fixture keeps a bare pointer and never deletes it. A second sheet in the same test
            // appends its pages to pages_, so indexes there match page numbers for the first sheet
            // only.
            auto* page = new LoggingPage(templates[i % 3], i, log_);
            pages_.push_back(page);
            sheet->AddPage(page);
        }
        if (memory) sheet->SetPageMemory(kSection, kKey);
        return sheet;
    }
    int Remembered()
    {
        // -100 means that nothing is stored. It cannot be mistaken for a page index, nor for the
        // -1 that one of the tests stores.
        int index = -100;
        return settings_->GetInt(kSection, kKey, index, 6) ? index : -100;
    }

    QTemporaryDir folder_;
    std::unique_ptr<lwp::ResModule> module_;
    std::unique_ptr<IniDbase> settings_;
    std::vector<std::string> log_;
    std::vector<LoggingPage*> pages_;
};

TEST_F(PropertySheet, StartPageIsTheRememberedOneWhenItNamesAPage)
{
    // "3" with three pages is one past the last and "-1" lies before the first, so both fall back
    // to page 0; "1" with two pages is the last valid index and is used.
    const struct {
        const char* stored;  // null: nothing stored
        int pages;
        int start;
    } cases[] = {{nullptr, 3, 0}, {"2", 3, 2}, {"3", 3, 0}, {"-1", 3, 0}, {"1", 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        if (c.stored) {
            ASSERT_TRUE(settings_->WriteString(kSection, kKey, TextString(c.stored), 2));
        } else {
            settings_->DeleteKey(IniKey(kSection, kKey));
        }
        auto sheet = MakeSheet(c.pages);
        sheet->ChooseStartPage();
        EXPECT_EQ(sheet->ActiveIndex(), c.start);
        // The sheet is never shown here: choosing the start page is enough to open it.
        ASSERT_TRUE(sheet->Page(c.start)->IsOpened());
    }
}

TEST_F(PropertySheet, OkGoesToTheOpenedPagesInOrderAndRemembersTheActiveOne)
{
    auto sheet = MakeSheet(5);
    sheet->ChooseStartPage();
    // Pages 0 and 2 are now opened, while 1, 3 and 4 have never been.
    ASSERT_TRUE(sheet->SetActivePage(2));
    log_.clear();
    sheet->OnOK();
    // Only the active page is asked whether it may be left; after that OK goes to the opened pages
    // in page order, not in the order they were visited.
    EXPECT_EQ(log_, (std::vector<std::string>{"leave 2", "ok 0", "ok 2"}));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(Remembered(), 2);

    // The next sheet opens there.
    log_.clear();
    auto again = MakeSheet(5);
    again->ChooseStartPage();
    EXPECT_EQ(again->ActiveIndex(), 2);
    // A single init shows that page 0 is not opened on the way to the remembered page.
    EXPECT_EQ(log_, (std::vector<std::string>{"init 2"}));
}

TEST_F(PropertySheet, CancelRemembersThePageAndAsksNoPageToBeLeft)
{
    auto sheet = MakeSheet(3);
    sheet->ChooseStartPage();
    ASSERT_TRUE(sheet->SetActivePage(1));
    // The active page would refuse, yet the log expected below has no "leave 1" and the sheet
    // still closes.
    pages_[1]->refuse = true;
    log_.clear();
    sheet->OnCancel();
    EXPECT_EQ(log_, (std::vector<std::string>{"cancel 0", "cancel 1"}));
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(Remembered(), 1);
}

TEST_F(PropertySheet, APageThatRefusesKeepsTheSheetOpenOnItAndTouchesNothing)
{
    auto sheet = MakeSheet(3);
    sheet->ChooseStartPage();
    pages_[0]->refuse = true;
    EXPECT_FALSE(sheet->SetActivePage(1));
    EXPECT_EQ(sheet->ActiveIndex(), 0);
    // Neither Accepted (1) nor Rejected (0), so finding -1 again after OnOK() proves that the
    // sheet was not finished.
    sheet->setResult(-1);
    log_.clear();
    sheet->OnOK();
    EXPECT_EQ(log_, (std::vector<std::string>{"leave 0"}));
    EXPECT_EQ(sheet->result(), -1);
    EXPECT_EQ(Remembered(), -100);
}

TEST_F(PropertySheet, WithoutMemoryNothingIsReadOrWritten)
{
    // The stored 2 differs from the start page 0 and from the page 1 active at OK, so a read would
    // show in ActiveIndex() and a write in Remembered().
    ASSERT_TRUE(settings_->WriteString(kSection, kKey, TextString("2"), 2));
    auto sheet = MakeSheet(3, false);
    sheet->ChooseStartPage();
    EXPECT_EQ(sheet->ActiveIndex(), 0);
    ASSERT_TRUE(sheet->SetActivePage(1));
    sheet->OnOK();
    EXPECT_EQ(Remembered(), 2);
}

TEST_F(PropertySheet, ShowsOnlyOkAndCancelAndEveryControlInsideItsPage)
{
    auto sheet = MakeSheet(3);
    sheet->ChooseStartPage();
    sheet->show();
    QApplication::processEvents();
    std::vector<std::string> buttons;
    // The leading :: is needed because plain Qt names the helper function brought in by the using
    // declaration above. Direct children only, so that buttons inside the pages are not counted.
    for (QPushButton* button : sheet->findChildren<QPushButton*>(QString(), ::Qt::FindDirectChildrenOnly))
        buttons.push_back(button->text().toStdString());
    EXPECT_EQ(buttons, (std::vector<std::string>{"OK", "Cancel"}));
    for (int i = 0; i < sheet->PageCount(); ++i) {
        ASSERT_TRUE(sheet->SetActivePage(i));
        // Lets pending layout and resize events run before the geometries are read.
        QApplication::processEvents();
        CLWZPropertyPage* page = sheet->Page(i);
        EXPECT_FALSE(sheet->Tabs()->tabText(i).isEmpty());
        const auto children = page->findChildren<QWidget*>(QString(), ::Qt::FindDirectChildrenOnly);
        EXPECT_FALSE(children.isEmpty());
        // A child's geometry is in its parent's coordinates, as is the page's rect, so the two
        // compare directly. That holds for direct children only, hence the search option.
        for (QWidget* child : children)
            EXPECT_TRUE(page->rect().contains(child->geometry())) << i << " " << child->objectName().toStdString();
    }
    sheet->hide();
}

}  // namespace
