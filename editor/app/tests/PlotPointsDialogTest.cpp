// The point coordinates window of plane plots in the running program: the
// view's requests show it and hand it points, it shows a point rectangular
// or polar, keeps the recorded ones in columns, and inserts the chosen
// ones at the caret as a two-column matrix.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "DocumentWindowFixture.h"
#include "EngineRequest.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "PlotPointsDialog.h"
#include "RequestCodes.h"

namespace {

class PlotPoints : public app_test::DocumentWindows {
protected:
    LumenwriteView* Open(const std::string& body)
    {
        if (!Start({WriteDocument("points.tex", body)})) return nullptr;
        return app_->ActiveView();
    }
    PlotPointsDialog& Window() { return *app_->MainFrame()->PointsDialog(); }
    // A point the plot frame reports through the view.
    void Report(LumenwriteView& view, const std::string& point, bool record)
    {
        EngineRequest request(req::ReqPlotPoint, view.GetDocument().CommandTarget());
        request.SetInteger(0, record ? 1 : 0);
        request.SetTextString(1, TextString(point.c_str()));
        EXPECT_TRUE(view.ExecuteRequest(request));
    }
    static std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (int row = 0; row < Window().PointList()->count(); ++row)
            entries.push_back(Window().PointList()->item(row)->text().toStdString());
        return entries;
    }
    bool Enabled(unsigned id) { return Window().Control<QWidget>(id)->isEnabled(); }
};

TEST_F(PlotPoints, TheViewsRequestsShowTheWindowAndItsPoints)
{
    LumenwriteView* view = Open("Points here.\n");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(app_->MainFrame()->PointsDialog(), nullptr);
    EXPECT_TRUE(Window().isHidden());
    EngineRequest show(req::ReqShowPlotPoints, view->GetDocument().CommandTarget());
    EXPECT_TRUE(view->ExecuteRequest(show));
    EXPECT_TRUE(Window().isVisible());
    // At first: degrees chosen but off, nothing to insert, delete or select.
    EXPECT_TRUE(Window().Control<QRadioButton>(PlotPointsDialog::kDegrees)->isChecked());
    for (unsigned id : {PlotPointsDialog::kDegrees, PlotPointsDialog::kRadians, PlotPointsDialog::kInsert, PlotPointsDialog::kDelete,
                        PlotPointsDialog::kSelectAll})
        EXPECT_FALSE(Enabled(id)) << id;

    // Shown only, then recorded: the list lines up signs in columns.
    Report(*view, "0.5, -2", false);
    EXPECT_EQ(Window().FirstValue()->text().toStdString(), "0.5");
    EXPECT_EQ(Window().SecondValue()->text().toStdString(), "-2");
    EXPECT_TRUE(Entries().empty());
    Report(*view, "-1,2", true);
    Report(*view, "1e-05, 2.5", true);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"-1                   2", " 1e-05               2.5"}));
    EXPECT_TRUE(Enabled(PlotPointsDialog::kSelectAll));
    EXPECT_FALSE(Enabled(PlotPointsDialog::kInsert));

    // Polar: the modulus and the angle, in degrees or radians.
    Window().Control<QCheckBox>(PlotPointsDialog::kPolar)->click();
    EXPECT_TRUE(Enabled(PlotPointsDialog::kDegrees));
    EXPECT_EQ(Window().Control<QLabel>(PlotPointsDialog::kFirstLabel)->text().toStdString(),
              Window().Control<QLabel>(6014)->text().toStdString());
    struct Case {
        const char* point;
        bool degrees;
        const char *first, *second;
    };
    for (const Case& c : {Case{"3,-4", true, "      5", " -53.13"}, Case{"0,2", false, "      2", "  1.571"}}) {
        SCOPED_TRACE(c.point);
        Window().Control<QRadioButton>(c.degrees ? PlotPointsDialog::kDegrees : PlotPointsDialog::kRadians)->click();
        Report(*view, c.point, false);
        EXPECT_EQ(Window().FirstValue()->text().toStdString(), c.first);
        EXPECT_EQ(Window().SecondValue()->text().toStdString(), c.second);
    }
    Window().Control<QCheckBox>(PlotPointsDialog::kPolar)->click();
    EXPECT_FALSE(Enabled(PlotPointsDialog::kDegrees));
    EXPECT_EQ(Window().Control<QLabel>(PlotPointsDialog::kFirstLabel)->text().toStdString(),
              Window().Control<QLabel>(6016)->text().toStdString());

    // Closed, it only hides: the points stay.
    Window().Control<QPushButton>(2)->click();
    EXPECT_TRUE(Window().isHidden());
    EXPECT_EQ(Entries().size(), 2u);
}

// The chosen points are inserted at the caret as a matrix, one row a point,
// exponents as powers of ten; deleting some keeps the buttons, deleting all
// turns them off.
TEST_F(PlotPoints, ChosenPointsAreInsertedAsAMatrixAndDeleted)
{
    LumenwriteView* view = Open("Points here.\n");
    ASSERT_NE(view, nullptr);
    for (const char* point : {"-1,2", "1e-05,2.5", "1.5e+03,0"}) Report(*view, point, true);
    QListWidget& list = *Window().PointList();
    list.item(0)->setSelected(true);
    list.item(1)->setSelected(true);
    EXPECT_TRUE(Enabled(PlotPointsDialog::kInsert));
    EXPECT_EQ(Window().SelectedPointsMarkup(),
              "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{,,}\\CELL{-1}\\CELL{2}\\CELL{1\\times 10^{-05}}\\CELL{2.5}$");
    Window().Control<QPushButton>(PlotPointsDialog::kInsert)->click();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const std::string tex = Tex(*view);
    EXPECT_NE(tex.find("\\MATRIX{2,2}{c}"), std::string::npos) << tex;
    EXPECT_NE(tex.find("\\CELL{-1}\\CELL{2}"), std::string::npos) << tex;
    EXPECT_NE(tex.find("10^{-05}}\\CELL{2.5}"), std::string::npos) << tex;

    EXPECT_EQ(PlotPointsDialog::PowerOfTenForm("1.5e+03"), "1.5\\times 10^{03}");
    EXPECT_EQ(PlotPointsDialog::PowerOfTenForm("2.5"), "2.5");

    Window().Control<QPushButton>(PlotPointsDialog::kDelete)->click();
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(Enabled(PlotPointsDialog::kSelectAll));
    Window().Control<QPushButton>(PlotPointsDialog::kSelectAll)->click();
    EXPECT_TRUE(Enabled(PlotPointsDialog::kDelete));
    Window().Control<QPushButton>(PlotPointsDialog::kDelete)->click();
    EXPECT_TRUE(Entries().empty());
    for (unsigned id : {PlotPointsDialog::kInsert, PlotPointsDialog::kDelete, PlotPointsDialog::kSelectAll})
        EXPECT_FALSE(Enabled(id)) << id;
    // Nothing chosen: nothing inserted.
    const std::string before = Tex(*view);
    Window().InsertSelected();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(Tex(*view), before);
}

}  // namespace
