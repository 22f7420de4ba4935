/*
 * Drives a grid of picture cells inside a dialog with synthetic mouse and key events, then checks
 * the selection, the focus cell and the notifications. Each test builds its grid with Make, which
 * also routes notifications into reports_. Click and Key send to whichever grid was made last, so
 * a test that needs two modes calls Make again.
 */
#include "BitmapGrid.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

#include <memory>
#include <utility>
#include <vector>

namespace {

class BitmapGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::Qt();
        dialog_ = std::make_unique<QDialog>();
    }
    void TearDown() override
    {
        // The grid was built on the dialog, so it goes first; a dialog deleting its own child
        // would leave grid_ to delete it a second time.
        grid_.reset();
        dialog_.reset();
    }

    // A grid of count cells in rows rows on a 300 by 60 placeholder.
    CBitmapGrid& Make(int count, int rows, CBitmapGrid::Mode mode)
    {
        // Replaces the previous grid, so a reference from an earlier Make call is no longer valid.
        // reports_ is not cleared here and carries on across grids within one test.
        grid_ = std::make_unique<CBitmapGrid>(dialog_.get(), 6208, QSize(300, 60));
        grid_->Setup(count, rows, true);
        grid_->SetParam(CBitmapGrid::kModeParam, mode);
        grid_->SetParam(CBitmapGrid::kGapX, 4);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (int i = 0; i < count; ++i) grid_->SetCellImage(i, picture);
        grid_->SetNotify([this](unsigned id, int index) { reports_.emplace_back(id, index); });
        return *grid_;
    }
    void Click(QPoint at, bool twice = false)
    {
        // A double click is sent as the double-click event and a release, without the ordinary
        // press and release that come before it on a real desktop.
        QMouseEvent press(twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, grid_->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid_.get(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid_->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid_.get(), &release);
    }
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(grid_.get(), &press);
    }

    std::unique_ptr<QDialog> dialog_;
    std::unique_ptr<CBitmapGrid> grid_;
    std::vector<std::pair<unsigned, int>> reports_;
};

TEST_F(BitmapGridTest, GeometryAndHitTest)
{
    CBitmapGrid& grid = Make(23, 1, CBitmapGrid::kSingle);
    // 23 cells have 24 gaps of 4 pixels, 96 in all. The remaining 204 pixels divided by 23 give
    // cells 8 wide, with the remainder dropped.
    EXPECT_EQ(grid.CellSize().width(), (300 - 96) / 23);
    EXPECT_EQ(grid.Columns(), 23);
    const QRect third = grid.CellRect(2);
    // Each step is a gap plus a cell, 12 pixels, so cell 2 starts at 28. The last cell starts at
    // 268 and ends at 275, which leaves x = 299 outside it.
    EXPECT_EQ(third.left(), 4 + 2 * (4 + 8));
    EXPECT_EQ(grid.HitTest(third.center()), 2);
    EXPECT_EQ(grid.HitTest(QPoint(third.left() - 1, third.center().y())), -1) << "a gap is no cell";
    EXPECT_EQ(grid.HitTest(QPoint(third.center().x(), 2)), -1) << "the gap above the row";
    EXPECT_EQ(grid.HitTest(QPoint(299, third.center().y())), -1) << "beyond the last cell";

    CBitmapGrid& two = Make(14, 2, CBitmapGrid::kSingle);
    EXPECT_EQ(two.Columns(), 7);
    // With 7 columns, cell 9 is the third cell of the second row, so this also checks the row part
    // of the hit test.
    EXPECT_EQ(two.HitTest(two.CellRect(9).center()), 9);
}

TEST_F(BitmapGridTest, MouseChoosesAndToggles)
{
    CBitmapGrid& grid = Make(4, 1, CBitmapGrid::kToggle);
    Click(grid.CellRect(1).center());
    EXPECT_EQ(grid.Selected(), 1);
    Click(grid.CellRect(3).center());
    EXPECT_EQ(grid.Selected(), 3);
    int first = -1;
    EXPECT_TRUE(grid.FirstSelected(&first));
    EXPECT_EQ(first, 3) << "only one cell is chosen";
    Click(grid.CellRect(3).center());
    EXPECT_EQ(grid.Selected(), -1) << "clicking the chosen cell clears it";
    EXPECT_FALSE(grid.FirstSelected(&first));
    // Three clicks give three reports: choosing 1, choosing 3, and clearing 3. The last one
    // carries the index of the clicked cell, not -1, so a receiver has to ask the grid whether the
    // cell is still chosen.
    const std::vector<std::pair<unsigned, int>> expected = {{6208, 1}, {6208, 3}, {6208, 3}};
    EXPECT_EQ(reports_, expected) << "the cleared cell is still reported";
    Click(QPoint(1, 1));
    EXPECT_EQ(reports_.size(), 3u) << "a click in a gap does nothing";

    // Single selection keeps a chosen cell chosen.
    CBitmapGrid& single = Make(4, 1, CBitmapGrid::kSingle);
    Click(single.CellRect(2).center());
    Click(single.CellRect(2).center());
    EXPECT_EQ(single.Selected(), 2);
    // Without notification, nothing is reported.
    reports_.clear();
    single.Select(0, false);
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(single.Selected(), 0);
}

TEST_F(BitmapGridTest, DoubleClickChoosesAndConfirms)
{
    CBitmapGrid& grid = Make(4, 1, CBitmapGrid::kSingle);
    dialog_->show();
    // One double click does both jobs: it selects the cell and accepts the dialog, which also
    // hides it.
    Click(grid.CellRect(2).center(), true);
    EXPECT_EQ(grid.Selected(), 2);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(BitmapGridTest, KeysMoveTheFocusAndChoose)
{
    CBitmapGrid& grid = Make(14, 2, CBitmapGrid::kSingle);
    grid.SetFocusCell(0);
    struct Step {
        int key;
        int focus;
    };
    // 14 cells in 2 rows make 7 columns, so Down goes from 1 to 8. A move that would leave the
    // grid keeps the cell: Left and Up at 0, Down at 8, Right at 13.
    const Step steps[] = {
        {Qt::Key_Left, 0}, {Qt::Key_Up, 0},   {Qt::Key_Right, 1},  {Qt::Key_Down, 8},
        {Qt::Key_Down, 8}, {Qt::Key_End, 13}, {Qt::Key_Right, 13}, {Qt::Key_Home, 0},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(grid.FocusCell(), s.focus) << "key " << s.key;
    }
    EXPECT_EQ(grid.Selected(), 0) << "single selection chooses the cell reached";

    // In toggle mode the arrows behave in two ways. Right moves the focus from 0 to 1 with nothing
    // chosen, Space chooses 1, the next Right takes the choice along to 2, and Space clears it.
    CBitmapGrid& toggle = Make(4, 1, CBitmapGrid::kToggle);
    toggle.SetFocusCell(0);
    Key(Qt::Key_Right);
    EXPECT_EQ(toggle.Selected(), -1) << "toggle mode moves without choosing while nothing is chosen";
    Key(Qt::Key_Space);
    EXPECT_EQ(toggle.Selected(), 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(toggle.Selected(), 2) << "once chosen, the choice follows the focus";
    Key(Qt::Key_Space);
    EXPECT_EQ(toggle.Selected(), -1);
}

TEST_F(BitmapGridTest, NoSelectionModeChoosesNothing)
{
    CBitmapGrid& grid = Make(4, 1, CBitmapGrid::kNoSelection);
    Click(grid.CellRect(1).center());
    EXPECT_EQ(grid.Selected(), -1);
    EXPECT_TRUE(reports_.empty());
}

}  // namespace
