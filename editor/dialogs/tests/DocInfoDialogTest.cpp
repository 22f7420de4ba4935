// The document information sheet: its pages over a copy of the document's
// properties, OK handing the copy over, Cancel and refused input changing
// nothing, the links page's rows and checks, the print options' bits.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "AppResources.h"
#include "DialogsTestSupport.h"
#include "DocInfoDialog.h"
#include "UnitCombos.h"
#include "DocumentLink.h"
#include "DocumentProperties.h"
#include "platform/afx/Afx.h"
#include "platform/res/Resources.h"

namespace {

// Installed as the alert sink for its own lifetime and puts the previous sink back afterwards.
// Each alert is answered with 0 at once, so a refused input cannot leave a test waiting for a
// user.
class AlertLog : public AppAlertSink {
public:
    AlertLog() { previous_ = SetAppAlertSink(this); }
    ~AlertLog() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return 0;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;

private:
    AppAlertSink* previous_ = nullptr;
};

void SetText(DocumentProperties& properties, int slot, const std::string& text)
{
    properties.SetSlot(slot, text.data(), static_cast<int>(text.size()), DocumentProperties::kKindText, true);
}

std::string Text(const DocumentProperties& properties, int slot)
{
    TextString text;
    return properties.GetSlotString(slot, text) ? std::string(text.c_str()) : std::string("<none>");
}

// The search starts at one page because ids repeat between pages: 6038 is a label on the summary
// but an edit on the description and links pages. The result is null when the id is missing or the
// widget is of another type.
template <typename T> T* Item(CLWZPropertySheet& sheet, int page, unsigned id)
{
    return qobject_cast<T*>(afx::GetDlgItem(sheet.Page(page), id));
}

// Builds a fresh document for each test: resources, a few filled slots, one link, and a context
// that points at the properties. A test changes context_ before it makes its sheet.
class DocInfo : public ::testing::Test {
protected:
    // The values are the page indices of the sheet, so their order must match the order of its
    // tabs.
    enum Page { kSummary, kDescription, kPrint, kLinks, kOptions };

    void SetUp() override
    {
        dialogs_test::Qt();
        module_ = lwp::LoadResourceModule("lwz550ENU");
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        properties_.Clear();
        properties_.FreeSlots();
        SetText(properties_, 76, "Old title");
        SetText(properties_, 9, "What it is about");
        SetText(properties_, 10, "2024-01-02\r\n");
        SetText(properties_, 78, "report.shl \x01 ");
        const std::string links = "<LINK REL=\"next\" HREF=\"next.html\">";
        // release() gives up the parsed list, so from here on properties_ has to own it.
        properties_.SetSlot(33, DocumentLink::ParseList(links.c_str(), static_cast<int>(links.size())).release(), 0,
                            DocumentProperties::kKindLinks, false);
        context_.properties = &properties_;
        context_.path = "/work/papers/doc.tex";
        // Records each title handed back, so a test can tell one call from none or several.
        context_.setTitle = [this](const std::string& title) { titles_.push_back(title); };
    }
    // Runs before the fixture's members are destroyed, so the handle does not outlive module_.
    void TearDown() override { SetAppResourceHandle(nullptr); }

    std::unique_ptr<lwp::ResModule> module_;
    DocumentProperties properties_;
    DocInfoContext context_;
    std::vector<std::string> titles_;
    AlertLog alerts_;
};

TEST_F(DocInfo, TheSummaryShowsTheDocumentAndOkStoresTheTitle)
{
    CDocInfoDlg sheet(nullptr, context_);
    ASSERT_EQ(sheet.PageCount(), 5);
    for (int i = 0; i < sheet.PageCount(); ++i) EXPECT_FALSE(sheet.Tabs()->tabText(i).isEmpty()) << i;
    sheet.ChooseStartPage();
    ASSERT_EQ(sheet.ActiveIndex(), kSummary);
    // The path is split into file name and folder. The stored date loses its line break, and
    // "report.shl \x01 " is shown without what follows the name.
    const struct {
        unsigned id;
        const char* text;
    } shown[] = {{6038, "doc.tex"}, {6039, "/work/papers"}, {6040, "2024-01-02"}, {6043, "report.shl"}};
    for (const auto& s : shown) EXPECT_EQ(Item<QLabel>(sheet, kSummary, s.id)->text().toStdString(), s.text);
    QLineEdit* title = Item<QLineEdit>(sheet, kSummary, 6044);
    EXPECT_EQ(title->text().toStdString(), "Old title");
    title->setText("New title");
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(Text(properties_, 76), "New title");
    // The callback must have run exactly once, with the new title.
    EXPECT_EQ(titles_, (std::vector<std::string>{"New title"}));
    // The description page was never opened: its slot is the document's.
    EXPECT_EQ(Text(properties_, 9), "What it is about");
}

TEST_F(DocInfo, CancelAndRefusedInputChangeNothing)
{
    {
        // Both edits are made on different pages before the cancel, so changing pages must not
        // write to the document either. The checks after the loop cover this sheet too.
        CDocInfoDlg sheet(nullptr, context_);
        sheet.ChooseStartPage();
        Item<QLineEdit>(sheet, kSummary, 6044)->setText("Changed");
        ASSERT_TRUE(sheet.SetActivePage(kDescription));
        Item<QLineEdit>(sheet, kDescription, 6038)->setText("Other");
        sheet.OnCancel();
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
    // The title refuses a "#", a letter outside ASCII and 10000 open braces with alert 5066; the
    // description field refuses a percent sign and braces with 5347.
    const struct {
        int page;
        unsigned field;
        std::string text;
        unsigned alert;
    } bad[] = {{kSummary, 6044, "a # b", 5066},
               {kSummary, 6044, "caf\xc3\xa9", 5066},
               {kSummary, 6044, std::string(10000, '{'), 5066},
               {kDescription, 6038, "50% more", 5347},
               {kDescription, 6038, "with {braces}", 5347}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.alert);
        CDocInfoDlg sheet(nullptr, context_);
        sheet.ChooseStartPage();
        ASSERT_TRUE(sheet.SetActivePage(b.page));
        Item<QLineEdit>(sheet, b.page, b.field)->setText(QString::fromUtf8(b.text.c_str()));
        alerts_.ids.clear();
        // OK and Cancel set 1 and 0, so a -1 that is still there after OnOK shows that the sheet
        // was not closed.
        sheet.setResult(-1);
        sheet.OnOK();
        EXPECT_EQ(alerts_.ids, (std::vector<unsigned>{b.alert}));
        EXPECT_EQ(sheet.result(), -1);
        EXPECT_EQ(sheet.ActiveIndex(), b.page);
        // Nor can the page be left.
        EXPECT_FALSE(sheet.SetActivePage(kOptions));
    }
    EXPECT_EQ(Text(properties_, 76), "Old title");
    EXPECT_EQ(Text(properties_, 9), "What it is about");
    EXPECT_TRUE(titles_.empty());
}

// The print magnification is a percentage combo: it shows the stored
// value, refuses one outside 50 to 400 at the field, and OK stores it.
TEST_F(DocInfo, ThePrintMagnificationIsAPercentageFrom50To400)
{
    // Gives -1 when slot 35 is missing or holds another kind, a number that no case expects.
    const auto stored = [this] {
        const void* data = nullptr;
        int value = 0;
        int kind = 0;
        return properties_.GetSlot(35, data, value, kind) && kind == DocumentProperties::kKindValue ? value : -1;
    };
    properties_.SetSlot(35, nullptr, 150, DocumentProperties::kKindValue, false);
    const struct {
        const char* typed;
        // The accepted value comes last: it stores 250, while each pass expects to find 150 in the
        // field at its start. 401 is just over the upper limit, and letters or an empty field are
        // refused like a number out of range.
        bool refused;
    } cases[] = {{"30", true}, {"401", true}, {"abc", true}, {"", true}, {"250", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CDocInfoDlg sheet(nullptr, context_);
        sheet.ChooseStartPage();
        ASSERT_TRUE(sheet.SetActivePage(kPrint));
        auto* combo = dynamic_cast<CPercentCombo*>(Item<QComboBox>(sheet, kPrint, 6136));
        ASSERT_NE(combo, nullptr);
        // The percent sign belongs to the display; the accepted entry below is typed without it.
        EXPECT_EQ(combo->currentText().trimmed().toStdString(), "150%");
        combo->setCurrentText(QString::fromUtf8(c.typed));
        alerts_.ids.clear();
        sheet.setResult(-1);
        sheet.OnOK();
        // The braces make a list with the single id 5150, not a vector of 5150 elements.
        EXPECT_EQ(alerts_.ids, c.refused ? std::vector<unsigned>{5150} : std::vector<unsigned>{});
        EXPECT_EQ(stored(), c.refused ? 150 : 250);
        if (c.refused) { EXPECT_EQ(sheet.result(), -1) << "the sheet stays open"; }
    }
}

TEST_F(DocInfo, AnUntitledDocumentShowsNoFileAndKeepsItsTitleEditShut)
{
    // The date slot from SetUp is still filled, so the empty date label below comes from the
    // missing path and not from a missing date.
    context_.path.clear();
    CDocInfoDlg sheet(nullptr, context_);
    sheet.ChooseStartPage();
    EXPECT_TRUE(Item<QLabel>(sheet, kSummary, 6038)->text().isEmpty());
    EXPECT_TRUE(Item<QLabel>(sheet, kSummary, 6040)->text().isEmpty());
    EXPECT_FALSE(Item<QLineEdit>(sheet, kSummary, 6044)->isEnabled());
}

TEST_F(DocInfo, TheLinksPageListsEveryRelationAndStoresTheAddresses)
{
    CDocInfoDlg sheet(nullptr, context_);
    sheet.ChooseStartPage();
    ASSERT_TRUE(sheet.SetActivePage(kLinks));
    QListWidget* list = Item<QListWidget>(sheet, kLinks, 6064);
    QLineEdit* edit = Item<QLineEdit>(sheet, kLinks, 6038);
    QPushButton* set = Item<QPushButton>(sheet, kLinks, 6069);
    // All 16 relations have a row although the document holds a single link. A row is the
    // relation's name, followed by a tab and the address if it has one.
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->item(0)->text().toStdString(), "End");
    EXPECT_EQ(list->item(2)->text().toStdString(), "Next\tnext.html");

    // A fragment alone names no file; a file with its fragment is kept whole.
    const struct {
        const char* address;
        std::vector<unsigned> alerts;
        // The accepted address comes last because it stays in row 0; the refused ones before it
        // expect a row that is still bare.
        const char* row;
    } tries[] = {{"#part", {5207}, "End"},
                 {"a|b.html", {5207}, "End"},
                 {"page{1}.html", {5066}, "End"},
                 {"page.html#part", {}, "End\tpage.html#part"}};
    for (const auto& t : tries) {
        SCOPED_TRACE(t.address);
        list->setCurrentRow(0);
        edit->setText(t.address);
        alerts_.ids.clear();
        // click() does nothing on a disabled button, so Set is enabled by hand to make sure that
        // each address reaches the check.
        set->setEnabled(true);
        set->click();
        EXPECT_EQ(alerts_.ids, t.alerts);
        EXPECT_EQ(list->item(0)->text().toStdString(), t.row);
    }
    // Remove takes the "next" address away.
    list->setCurrentRow(2);
    Item<QPushButton>(sheet, kLinks, 6070)->click();
    EXPECT_EQ(list->item(2)->text().toStdString(), "Next");
    sheet.OnOK();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    const DocumentLink* links = properties_.Links();
    ASSERT_NE(links, nullptr);
    // 0x10 finds the address that was set in the "End" row. It is the only link left: the removed
    // "next" is gone, and rows without an address add no entry to the list.
    EXPECT_EQ(std::string(DocumentLink::FindHref(links, 0x10).c_str()), "page.html#part");
    EXPECT_EQ(links->Next(), nullptr);
}

TEST_F(DocInfo, TheOptionsPageSetsTheStyleBitsAndTheGraphicsFlag)
{
    // The context stands in for an open view. Its zoom of 150 is expected in slot 41 after OK.
    context_.hasView = true;
    context_.viewFlags = 0x15;
    context_.zoom = 150;
    CDocInfoDlg sheet(nullptr, context_);
    sheet.ChooseStartPage();
    ASSERT_TRUE(sheet.SetActivePage(kOptions));
    auto* keep = Item<QCheckBox>(sheet, kOptions, 6104);
    auto* shell = Item<QCheckBox>(sheet, kOptions, 6105);
    // While the first box is off, the second shows a check but is disabled. The first must be
    // clicked before the second, because a click on a disabled box is ignored.
    EXPECT_FALSE(keep->isChecked());
    EXPECT_TRUE(shell->isChecked());
    EXPECT_FALSE(shell->isEnabled());
    keep->click();
    EXPECT_TRUE(shell->isEnabled());
    shell->click();
    Item<QCheckBox>(sheet, kOptions, 6107)->click();
    Item<QCheckBox>(sheet, kOptions, 6108)->click();
    sheet.OnOK();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    // Both bits, 0x1000 and 0x800, have to be set; comparing with the mask itself fails if either
    // is missing.
    EXPECT_EQ(properties_.Flags() & 0x1800u, 0x1800u);
    const void* data = nullptr;
    int value = 0, kind = 0;
    ASSERT_TRUE(properties_.GetSlot(41, data, value, kind));
    EXPECT_EQ(value, 150);
    ASSERT_TRUE(properties_.GetSlot(75, data, value, kind));
    // The view flags 0x15 do not contain 0x20, so this bit must have been added when the options
    // were stored. Other bits of the value are not checked.
    EXPECT_EQ(value & 0x20, 0x20);
    ASSERT_TRUE(properties_.GetSlot(30, data, value, kind));
    EXPECT_EQ(value, -1);
}

TEST(PrintOptions, ChoicesAndValueRoundTrip)
{
    // Bit 0 hides the first item: 0x40 shows it and 0x41 does not. 0x20 follows the view, so there
    // the view's flag 0x1 hides it. 0x2000 asks for the view's magnification.
    const struct {
        std::uint32_t value;
        bool useView;
        bool firstShown;
        bool zoom;
    } cases[] = {{0x40, false, true, false},
                 {0x41, false, false, false},
                 {0x40 | 0x80 | 0x800, false, true, false},
                 {0x20, true, false, false},
                 {0x40 | 0x2000, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The view's flags stand for bits 0-4 of a value that follows the view.
        const PrintChoices choices = ChoicesFromPrintOptions(c.value, 0x1);
        EXPECT_EQ(choices.useView, c.useView);
        EXPECT_EQ(choices.show[0], c.firstShown);
        EXPECT_EQ(choices.atViewZoom, c.zoom);
        // The value must come back unchanged. For 0x20 this means that the view's flag 0x1, used
        // to fill the choices, is not written into the result.
        EXPECT_EQ(PrintOptionsFromChoices(choices, false), c.value);
    }
    // With the defaults in use only the magnification bit is stored.
    PrintChoices defaults = ChoicesFromPrintOptions(0x40 | 0x80, 0);
    defaults.useDefaults = true;
    EXPECT_EQ(PrintOptionsFromChoices(defaults, false), 0u);
    defaults.atViewZoom = true;
    EXPECT_EQ(PrintOptionsFromChoices(defaults, false), 0x2000u);
    // With true as the second argument the full value is written even though the defaults are in
    // use: 0x40, 0x80 and 0x2000 together. The choices are therefore kept while useDefaults is on,
    // and only left out of the shorter form.
    EXPECT_EQ(PrintOptionsFromChoices(defaults, true), 0x40u | 0x80u | 0x2000u);
}

}  // namespace
