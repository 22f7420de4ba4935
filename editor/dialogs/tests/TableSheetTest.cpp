// The table properties sheet: what each page sends for the author's clicks,
// from the table's properties request.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "DialogsTestSupport.h"
#include "SpinEdit.h"
#include "TableSheet.h"
#include "UnitCombos.h"
#include "grid/GridCell.h"
#include "grid/GridNode.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"

namespace {

// Drives the lines, alignment and column width pages by clicking their controls, then checks the
// request that each hands to its callback. Opening builds the properties request a page starts
// from, and the callback stores what comes back in sent_, where the tests read it slot by slot.
// The lines page is tested on its own through OnOK, while the other two run inside the whole sheet
// and are confirmed with accept. Settings and registry hives live in a temporary folder, set up
// before a sheet is built and detached afterwards, so that tests do not share stored units.
class TableSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs_test::Qt();
        module_ = lwp::LoadResourceModule("lwz550ENU");
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        ASSERT_TRUE(folder_.isValid());
        // The hives are redirected before the settings object is built, so whatever it reads or
        // writes goes to this test's own folder.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder_.path() + "/user.reg").toUtf8().constData());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder_.path() + "/machine.reg").toUtf8().constData());
        settings_ = std::make_unique<IniDbase>(nullptr, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite Table Test"),
                                               TextString("1.0"));
        CLWZPropertySheet::SetSettings(settings_.get());
    }
    void TearDown() override
    {
        // The sheet class holds a plain pointer to the settings, so it is cleared before the
        // object behind it is destroyed.
        CLWZPropertySheet::SetSettings(nullptr);
        settings_.reset();
        // Both hives now name files under a subfolder the fixture does not create, so later
        // registry use no longer refers to this test's files.
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (folder_.path() + "/gone/user.reg").toUtf8().constData());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (folder_.path() + "/gone/machine.reg").toUtf8().constData());
        SetAppResourceHandle(nullptr);
    }

    // The request a 3 x 4 table sends for a selection (columns first..end,
    // rows first..end) with the lines it has now.
    static std::unique_ptr<EngineRequest> Opening(CellRange range, RuleCounts lines, bool withWidth = false, int width = 0)
    {
        auto request = std::make_unique<EngineRequest>(72, nullptr);
        // The ends are exclusive: columns 0 to 4 and rows 0 to 3 cover the whole table and put 6
        // in slot 0, while a single column of it gives 0.
        const bool all = range.firstColumn == 0 && range.endColumn == 4 && range.firstRow == 0 && range.endRow == 3;
        request->SetInteger(0, all ? 6 : 0);
        // The row count sits in the upper 16 bits and the column count in the lower: 3 * 65536 + 4
        // = 196612.
        request->SetInteger(1, 3 * 65536 + 4);
        // The request owns its copy of the range, so it does not depend on the caller's argument
        // after Opening returns. The line counts in slot 4 are held the same way.
        request->SetOwnedPointer(2, std::make_unique<CellRange>(range));
        request->SetInteger(3, (2 << 16) | 2);
        request->SetOwnedPointer(4, std::make_unique<RuleCounts>(lines));
        // A column without a fixed width has no place for its text.
        request->SetInteger(5, withWidth ? 2 : 0);
        if (withWidth) request->SetInteger(6, width);
        request->SetInteger(7, 1);
        return request;
    }

    QTemporaryDir folder_;
    std::unique_ptr<lwp::ResModule> module_;
    std::unique_ptr<IniDbase> settings_;
    std::vector<EngineRequest> sent_;
};

// Controls carry their decimal id as object name. findChild gives null when the page has no check
// box of that name.
QCheckBox* Box(QWidget& page, unsigned id) { return page.findChild<QCheckBox*>(QString::number(id)); }

// Clicks on the lines page: S0-S2 a style, A all sides, L T R B a side, I
// the inner lines.
void Play(CTableLinesPg& page, const std::string& clicks)
{
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        const char c = clicks[i];
        if (c == 'S') {
            // An S uses up two characters: the increment steps to the digit, so S2 clicks the
            // button at kFirstStyle + 2. An S must therefore be followed by a digit.
            page.findChild<QRadioButton*>(QString::number(CTableLinesPg::kFirstStyle + unsigned(clicks[++i] - '0')))->click();
            continue;
        }
        // Any letter not named here falls through to the inner lines box, so a mistyped letter in
        // a case does not fail by itself.
        const unsigned id = c == 'A'   ? CTableLinesPg::kAllSides
                            : c == 'L' ? CTableLinesPg::kLeft
                            : c == 'T' ? CTableLinesPg::kTop
                            : c == 'R' ? CTableLinesPg::kRight
                            : c == 'B' ? CTableLinesPg::kBottom
                                       : CTableLinesPg::kInner;
        // The click goes through the check box like a user's, so the box's state before it matters
        // and repeating a letter is a second click, not a no-op.
        Box(page, id)->click();
    }
}

TEST_F(TableSheet, LinesPageSendsTheSidesTheAuthorTouched)
{
    const CellRange whole{0, 0, 4, 3};
    struct Case {
        const char* name;
        RuleCounts current;
        const char* clicks;
        RuleCounts sent;  // left, top, right, bottom
        int inner;  // -1: no inner lines sent
    };
    // In the expected sides 255 means the author left that side alone, 0 removes its line, and 1
    // and 2 are single and double. In "styles kept", S1A sets all four to 1 and S2T then changes
    // only the top, giving 1, 2, 1, 1.
    const Case cases[] = {
        {"untouched", {0, 0, 0, 0}, "", {255, 255, 255, 255}, -1},
        {"all single", {0, 0, 0, 0}, "S1A", {1, 1, 1, 1}, -1},
        {"four sides become all", {0, 0, 0, 0}, "S1LTRB", {1, 1, 1, 1}, -1},
        // A side taken out of lines that are single all round loses its line.
        {"side cleared", {1, 1, 1, 1}, "S1L", {0, 255, 255, 255}, -1},
        // The single lines chosen first stay when double is chosen for the top.
        {"styles kept", {0, 0, 0, 0}, "S1AS2T", {1, 2, 1, 1}, -1},
        {"inner lines", {0, 0, 0, 0}, "S1I", {255, 255, 255, 255}, 1},
        {"none all round", {1, 2, 1, 1}, "S0A", {0, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opening = Opening(whole, c.current);
        sent_.clear();
        // The request is copied into sent_ because the callback only gets a reference to it.
        CTableLinesPg page(*opening, [this](EngineRequest& r) { sent_.push_back(r); });
        page.Open();
        Play(page, c.clicks);
        page.OnOK();
        ASSERT_EQ(sent_.size(), 1u);
        const EngineRequest& r = sent_[0];
        EXPECT_EQ(r.Code(), 14);
        IdPair pair;
        ASSERT_TRUE(r.GetPair(0, pair));
        EXPECT_EQ(pair, IdPair(18, 1));
        std::int32_t mode = 0, inner = 0, style = -1;
        r.GetInteger(7, mode);
        EXPECT_EQ(mode, 3);
        void* block = nullptr;
        ASSERT_TRUE(r.GetPointer(8, block));
        const auto& lines = *static_cast<const RuleCounts*>(block);
        EXPECT_EQ(std::vector<int>({lines.left, lines.top, lines.right, lines.bottom}),
                  std::vector<int>({c.sent.left, c.sent.top, c.sent.right, c.sent.bottom}));
        r.GetInteger(9, inner);
        // Slot 9 flags whether inner lines were changed. The style in slot 10 is read only when
        // the flag is expected to be set.
        EXPECT_EQ(inner, c.inner >= 0 ? 1 : 0);
        if (c.inner >= 0) {
            ASSERT_TRUE(r.GetInteger(10, style));
            EXPECT_EQ(style, c.inner);
        }
    }
}

TEST_F(TableSheet, LinesPageShowsTheChosenStyleAndOffersDoubleLinesOnlyWhereTheyFit)
{
    // Single lines all round now: the all-sides box shows them, half set
    // (nothing chosen yet); the preview draws them.
    auto opening = Opening(CellRange{1, 0, 3, 2}, RuleCounts{1, 1, 1, 1});
    // No callback is needed, because this test never confirms the page.
    CTableLinesPg page(*opening, nullptr);
    page.Open();
    Play(page, "S1");
    EXPECT_EQ(Box(page, CTableLinesPg::kAllSides)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(page.PreviewStyle(0), 1);
    // Two columns of three rows: double lines only left and right.
    Play(page, "S2");
    for (unsigned id : {CTableLinesPg::kAllSides, CTableLinesPg::kTop, CTableLinesPg::kBottom, CTableLinesPg::kInner})
        EXPECT_FALSE(Box(page, id)->isEnabled()) << id;
    for (unsigned id : {CTableLinesPg::kLeft, CTableLinesPg::kRight}) EXPECT_TRUE(Box(page, id)->isEnabled()) << id;
    Play(page, "L");
    // A click on the left box changes only side 0 to the chosen double style. Side 2 still
    // previews the single line it opened with.
    EXPECT_EQ(page.PreviewStyle(0), 2);
    EXPECT_EQ(page.PreviewStyle(2), 1);
}

TEST_F(TableSheet, AlignmentPageOffersTheBaselineForTheWholeTableOnly)
{
    struct Case {
        CellRange range;
        unsigned click;  // 0: none
        bool baselineShown;
        int sent;  // -1: nothing sent
    };
    // The column choice travels in the upper 16 bits and the baseline choice in the lower, both
    // counted from 1. The third column button thus sends 3 << 16 = 196608 and the first baseline
    // button sends 1; the half that was not clicked stays 0.
    const Case cases[] = {
        {{0, 0, 4, 3}, CTableAlignPg::kFirstColumn + 2, true, 3 << 16},
        {{0, 0, 4, 3}, CTableAlignPg::kFirstBaseline, true, 1},
        {{1, 0, 2, 3}, CTableAlignPg::kFirstColumn, false, 1 << 16},
        {{0, 0, 4, 3}, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        auto opening = Opening(c.range, RuleCounts{});
        sent_.clear();
        CRevTable sheet(*opening, nullptr, [this](EngineRequest& r) { sent_.push_back(r); });
        sheet.show();
        CTableAlignPg& page = sheet.AlignPage();
        EXPECT_TRUE(page.findChild<QRadioButton*>("6079")->isChecked());
        // isVisibleTo tells whether the button is hidden within its page, whether or not that page
        // is the one on screen.
        EXPECT_EQ(page.findChild<QRadioButton*>("6082")->isVisibleTo(&page), c.baselineShown);
        if (c.click) page.findChild<QRadioButton*>(QString::number(c.click))->click();
        sheet.accept();
        // Confirming without a click must send no request at all, so there is no slot to read.
        if (c.sent < 0) {
            EXPECT_TRUE(sent_.empty());
            continue;
        }
        ASSERT_EQ(sent_.size(), 1u);
        std::int32_t mode = 0, value = 0;
        sent_[0].GetInteger(7, mode);
        sent_[0].GetInteger(8, value);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(value, c.sent);
    }
}

TEST_F(TableSheet, WidthPageSendsAFixedWidthAndRefusesOneTooWide)
{
    // The unit is stored before the sheet is built, so the page starts in inches and the typed 9
    // and 1.5 are read as such.
    settings_->WriteInt(CTableColWidthPg::kUnitSection, CTableColWidthPg::kUnitKey, 1, 2);
    auto opening = Opening(CellRange{0, 0, 1, 3}, RuleCounts{});
    sent_.clear();
    CRevTable sheet(*opening, nullptr, [this](EngineRequest& r) { sent_.push_back(r); });
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(2));
    CTableColWidthPg& page = sheet.WidthPage();
    // No fixed width yet: the width is not offered until the box is cleared.
    EXPECT_TRUE(Box(page, CTableColWidthPg::kNoWidth)->isChecked());
    EXPECT_FALSE(page.WidthEdit().isEnabled());
    Box(page, CTableColWidthPg::kNoWidth)->click();
    EXPECT_TRUE(page.WidthEdit().isEnabled());
    dialogs_test::RecordedAlerts alerts;
    page.WidthEdit().setText("9");
    // setText clears a line edit's modified flag, so the test sets it by hand to make the text
    // count as typed by the author.
    page.WidthEdit().setModified(true);
    sheet.accept();
    EXPECT_TRUE(sent_.empty()) << "9 inches is wider than the 8 a column may have";
    EXPECT_EQ(alerts.ids.size(), 1u);
    // The refused accept leaves the sheet usable, so the same page can be corrected and confirmed
    // again.
    page.WidthEdit().setText("1.5");
    page.WidthEdit().setModified(true);
    sheet.accept();
    ASSERT_EQ(sent_.size(), 1u);
    TextString column;
    ASSERT_TRUE(sent_[0].GetTextString(8, column));
    // Only the two ends of the column text are compared, which leaves the number of decimals after
    // 1.5 open.
    EXPECT_EQ(column.str().substr(0, 5), "p{1.5");
    EXPECT_EQ(column.str().substr(column.GetLength() - 3), "in}");
    std::int32_t width = 0, mode = 0;
    sent_[0].GetInteger(6, width);
    sent_[0].GetInteger(7, mode);
    EXPECT_EQ(mode, 6);
    // An inch is 72 big points, so 1.5 * 72 * 16 = 1728.
    EXPECT_EQ(width, 1728) << "1.5in in sixteenths of a big point";
}

TEST_F(TableSheet, WidthPageShowsTheColumnsWidthAndRemovesIt)
{
    settings_->WriteInt(CTableColWidthPg::kUnitSection, CTableColWidthPg::kUnitKey, 4, 2);
    // 72 big points: one inch.
    auto opening = Opening(CellRange{0, 0, 1, 3}, RuleCounts{}, true, 72 * 16);
    sent_.clear();
    CRevTable sheet(*opening, nullptr, [this](EngineRequest& r) { sent_.push_back(r); });
    sheet.show();
    ASSERT_TRUE(sheet.SetActivePage(2));
    CTableColWidthPg& page = sheet.WidthPage();
    EXPECT_FALSE(Box(page, CTableColWidthPg::kNoWidth)->isChecked());
    EXPECT_EQ(page.UnitList().GetUnit(), 4);
    // The request carries 72 * 16 = 1152 sixteenths, which the page divides back to 72 in the
    // stored unit. Only the first two characters are compared, so decimals may follow.
    EXPECT_EQ(page.WidthEdit().text().toStdString().substr(0, 2), "72");
    EXPECT_TRUE(page.findChild<QRadioButton*>("6085")->isChecked());
    Box(page, CTableColWidthPg::kNoWidth)->click();
    sheet.accept();
    ASSERT_EQ(sent_.size(), 1u);
    // Removing a width is itself a change, so a request still goes out, but with neither a column
    // text in slot 8 nor a width in slot 6.
    EXPECT_EQ(sent_[0].SlotType(8), 0) << "no width: the columns lose theirs";
    EXPECT_EQ(sent_[0].SlotType(6), 0);
}

}  // namespace
