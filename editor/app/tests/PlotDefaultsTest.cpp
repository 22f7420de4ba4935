// The default ranges of new plots through the running program with the
// engine: set on the plot pages of the user's or the document's
// computation settings, they are what the next plot is made over; bad
// bounds are told and change nothing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "ComputeSettings.h"
#include "DocumentProperties.h"
#include "EditCommand.h"
#include "EngineDialogFixture.h"
#include "HostEngine.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "PlotRangeDialog.h"
#include "ViewCommands.h"
#include "settings/IniDbase.h"

namespace {

constexpr int kPlot2DRectangular = compute::kPlot2DRect;
constexpr int kUserFramePage = 3, kDocumentFramePage = 2;
constexpr int kUserPlot2DPage = 4, kDocumentPlot2DPage = 3, kUserPlot3DPage = 5;
constexpr int kUserGeneralPage = 6, kDocumentGeneralPage = 5;

// What the author does in a dialog: clicks (a combo box's entry as
// id * 10 + row), then texts.
struct RangeStep {
    std::vector<unsigned> clicks;
    std::vector<std::pair<unsigned, std::string>> fields;
};

// The engine's folders of the test, the rest from the program's settings
// as the running program reads them.
struct ProgramSettings : host_test::FolderSettings {
    bool GetText(int section, int key, TextString& out) override
    {
        if (FolderSettings::GetText(section, key, out)) return true;
        return program && program->GetString(section, key, out, 6) && !out.IsEmpty();
    }
    IniDbase* program = nullptr;
};

class PlotDefaults : public app_test::EngineDialogWindows {
protected:
    // A sheet: the page, the button that opens the ranges, then OK. The
    // ranges dialog: the step, then OK (a refused OK is cancelled).
    int Respond(QDialog& dialog) override
    {
        if (auto* ranges = dynamic_cast<CPlotRangeDlg*>(&dialog)) return AnswerRanges(*ranges);
        if (dynamic_cast<CPlotStyleDefaultsDlg*>(&dialog)) return Answer(dialog);
        auto* sheet = dynamic_cast<CLWZPropertySheet*>(&dialog);
        if (!sheet || !sheet->SetActivePage(page_)) {
            dialog.reject();
            return 2;
        }
        QWidget* page = sheet->Page(page_);
        for (unsigned id : pageClicks_) {
            if (auto* combo = page->findChild<QComboBox*>(QString::number(id / 10))) {
                combo->setCurrentIndex(static_cast<int>(id % 10));
                continue;
            }
            if (auto* button = page->findChild<QAbstractButton*>(QString::number(id))) button->click();
            else ADD_FAILURE() << "no control " << id;
        }
        for (const auto& [id, text] : pageFields_) {
            auto* field = page->findChild<QLineEdit*>(QString::number(id));
            if (!field) {
                ADD_FAILURE() << "no field " << id;
                continue;
            }
            // As typed: the field knows it was changed.
            field->setText(QString::fromStdString(text));
            field->setModified(true);
        }
        if (button_) {
            if (auto* button = page->findChild<QPushButton*>(QString::number(button_))) button->click();
            else ADD_FAILURE() << "no button " << button_;
        }
        Picture(*sheet);
        sheet->findChild<QPushButton*>("1")->click();
        sheetAccepted_ = sheet->result() == QDialog::Accepted;
        if (!sheetAccepted_) sheet->reject();
        return sheetAccepted_ ? 1 : 2;
    }
    int AnswerRanges(CPlotRangeDlg& dialog)
    {
        for (int r = 0; r < 4; ++r) roles_.push_back(dialog.Row(r).role);
        return Answer(dialog);
    }
    int Answer(QDialog& dialog)
    {
        captions_.push_back(dialog.windowTitle().toStdString());
        for (unsigned id : step_.clicks) {
            if (auto* combo = dialog.findChild<QComboBox*>(QString::number(id / 10))) {
                combo->setCurrentIndex(static_cast<int>(id % 10));
                continue;
            }
            auto* radio = dialog.findChild<QRadioButton*>(QString::number(id));
            if (radio) radio->click();
            else ADD_FAILURE() << "no radio " << id;
        }
        for (const auto& [id, text] : step_.fields) {
            auto* field = dialog.findChild<QLineEdit*>(QString::number(id));
            if (!field) {
                ADD_FAILURE() << "no field " << id;
                continue;
            }
            field->setText(QString::fromStdString(text));
        }
        Picture(dialog);
        dialog.findChild<QPushButton*>("1")->click();
        accepted_ = dialog.result() == QDialog::Accepted;
        if (!accepted_) dialog.reject();
        return accepted_ ? 1 : 2;
    }
    // With LW_DIALOG_PICTURES naming a folder, the dialog is kept there.
    static void Picture(QWidget& dialog)
    {
        const char* folder = std::getenv("LW_DIALOG_PICTURES");
        if (!folder || !*folder) return;
        static int count = 0;
        dialog.grab().save(QString("%1/plot-ranges-%2.png").arg(folder).arg(++count));
    }

    LumenwriteView* OpenWithMaple(const std::string& path)
    {
        if (!Start({path}) || !app_->ActiveView()) return nullptr;
        engine_.program = app_->Settings();
        if (!host_test::StartMaple(engine_)) return nullptr;
        return app_->ActiveView();
    }
    void Ranges(unsigned sheet, int page, unsigned button, RangeStep step)
    {
        page_ = page;
        button_ = button;
        step_ = std::move(step);
        accepted_ = sheetAccepted_ = false;
        ASSERT_TRUE(app_->MainFrame()->OnCommand(sheet));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The whole document plotted in the plane; the frame's text.
    std::string Plot(LumenwriteView& view)
    {
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        EditCommand command(169);
        command.SetCommandId(kPlot2DRectangular);
        command.Execute(view.GetDocument().CommandTarget());
        command.Release();
        const std::string tex = MarkupText(view);
        const std::size_t frame = tex.find("\\FRAME{");
        return frame == std::string::npos ? std::string() : tex.substr(frame);
    }
    std::string Setting(int key)
    {
        TextString text;
        app_->Settings()->GetString(1180, key, text, 6);
        return text.c_str();
    }
    std::string Slot(LumenwriteView& view, int slot)
    {
        TextString text;
        view.GetDocument().GetDocumentProperties()->GetSlotString(slot, text);
        return text.c_str();
    }
    bool ShownPart(const std::string& part) const
    {
        for (const std::string& text : shown_)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    ProgramSettings engine_;
    int page_ = 0;
    unsigned button_ = 0;
    std::vector<unsigned> pageClicks_;  // a combo box's entry as id * 10 + row
    std::vector<std::pair<unsigned, std::string>> pageFields_;
    RangeStep step_;
    bool accepted_ = false;
    bool sheetAccepted_ = false;
    std::vector<std::string> captions_;
    std::vector<int> roles_;
};

// The user's range of plane graphs: kept in the settings and the range
// the next plot is made over (it was -5..5 whatever the settings said).
TEST_F(PlotDefaults, TheUsersRangeIsTheNextPlotsRange)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6068, {{}, {{6038, "-2"}, {6039, "3"}, {6040, "20"}}});
    EXPECT_TRUE(accepted_);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], "Plot Ranges - 2D Rectangular");
    // A variable and the animation parameter.
    EXPECT_EQ(roles_, (std::vector<int>{1, 6, 0, 0}));
    EXPECT_EQ(Setting(1186), "-2,3,20");
    const std::string frame = Plot(*view);
    EXPECT_NE(frame.find("var1range \"-2,3\""), std::string::npos) << frame;
}

// Bad bounds and points are told, keep the dialog and store nothing.
TEST_F(PlotDefaults, BadRangesAreToldAndNothingChanges)
{
    struct Case {
        const char* name;
        const char* lower;
        const char* upper;
        const char* points;
        const char* told;  // a part of the message
    };
    const Case cases[] = {
        {"an empty lower bound", "", "3", "50", "must be a number"},
        {"a word for a bound", "-1", "far", "50", "must be a number"},
        {"a reversed interval", "4", "3", "50", "may not be below"},
        {"no points", "-1", "1", "0", "Points"},
    };
    ASSERT_NE(OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n")), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6068, {{}, {{6038, c.lower}, {6039, c.upper}, {6040, c.points}}});
        EXPECT_FALSE(accepted_);
        EXPECT_TRUE(ShownPart(c.told)) << ::testing::PrintToString(shown_);
        EXPECT_EQ(Setting(1186), "-5,5,50");
    }
    // Equal bounds are a range.
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6068, {{}, {{6038, "2"}, {6039, "2"}}});
    EXPECT_TRUE(accepted_);
    EXPECT_EQ(Setting(1186), "2,2,50");
}

// A document's own range: its plots take it, the user's stays; kept in
// the document, saved with it and read back; going back to the defaults
// keeps them for the next time.
TEST_F(PlotDefaults, ADocumentKeepsItsOwnRanges)
{
    const std::string path = WriteDocument("own.tex", "$\\sin x$\n");
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    // The page's buttons are the document's once it keeps values of its own.
    pageClicks_ = {6088};
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentPlot2DPage, 6068, {{6088}, {{6038, "0"}, {6039, "1"}}});
    EXPECT_TRUE(accepted_);
    EXPECT_EQ(Slot(*view, 49), "0,0,1,50,,,,,,,0,1,10");
    EXPECT_EQ(Setting(1186), "-5,5,50");
    EXPECT_NE(Plot(*view).find("var1range \"0,1\""), std::string::npos);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    host_test::StopMaple();
    view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Slot(*view, 49), "0,0,1,50,,,,,,,0,1,10");
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentPlot2DPage, 6068, {{6087}, {}});
    EXPECT_TRUE(accepted_);
    // The document's values stay for the next time.
    EXPECT_EQ(Slot(*view, 49), "1,0,1,50,,,,,,,0,1,10");
}

// Each kind shows the rows of its variables: three for a surface in space
// given implicitly, with the animation parameter; the real and imaginary
// parts of a conformal map's variable, whose curves need two points.
TEST_F(PlotDefaults, EachKindShowsTheRowsOfItsVariables)
{
    ASSERT_NE(OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n")), nullptr);
    Ranges(viewcmd::kComputeSettings, kUserPlot3DPage, 6070, {{}, {{6044, "-1"}, {6045, "1"}}});
    EXPECT_TRUE(accepted_);
    ASSERT_EQ(captions_.size(), 1u);
    EXPECT_EQ(captions_[0], "Plot Ranges - 3D Implicit");
    EXPECT_EQ(roles_, (std::vector<int>{1, 3, 5, 6}));
    EXPECT_EQ(Setting(1212), "-1,1,10");
    // A conformal map's rectangle: the real and the imaginary part, each
    // with two points at least.
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6073, {{}, {{6040, "1"}}});
    EXPECT_FALSE(accepted_);
    EXPECT_EQ(roles_.size(), 8u);
    EXPECT_EQ(std::vector<int>(roles_.begin() + 4, roles_.end()), (std::vector<int>{2, 4, 6, 0}));
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6073, {{}, {{6040, "2"}}});
    EXPECT_TRUE(accepted_);
    EXPECT_EQ(Setting(1201), "0,1,2");
}

// The styles of new plane items: the choices of the page are kept as the
// settings' words (a colour left alone keeps its name); a document's own
// styles go into its slot, the user's stay.
TEST_F(PlotDefaults, TheStylesOfNewItemsAreKept)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Setting(1182), "Line,Solid,1,Point,red,Origin,0");
    // Points, dashed lines of width 3, boxed axes, discontinuities marked.
    pageClicks_ = {6080, 61381, 61432, 61362, 6106, 6082};
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 0, {});
    EXPECT_EQ(Setting(1182), "Point,Dashed,3,Point,red,Boxed,2");
    // The next plot's curve takes them (it was drawn with the engine's own
    // styles).
    const std::string frame = Plot(*view);
    EXPECT_NE(frame.find("pointplot TRUE;"), std::string::npos) << frame;
    EXPECT_NE(frame.find("thickness"), std::string::npos) << frame;
    // The document's own: dotted lines; the user's stay.
    pageClicks_ = {6088, 61382};
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentPlot2DPage, 0, {});
    EXPECT_EQ(Slot(*view, 46), "0,Point,Dotted,3,Point,red,Boxed,2");
    EXPECT_EQ(Setting(1182), "Point,Dashed,3,Point,red,Boxed,2");
    // Back on the defaults: the document's values stay for the next time.
    pageClicks_ = {6087};
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentPlot2DPage, 0, {});
    EXPECT_EQ(Slot(*view, 46), "1,Point,Dotted,3,Point,red,Boxed,2");
    // Space plots: the surface style and the shading.
    pageClicks_ = {61373, 61394};
    Ranges(viewcmd::kComputeSettings, kUserPlot3DPage, 0, {});
    EXPECT_EQ(Setting(1183), "Solid,1,Point,Boxed,ColorPatch,Mesh,ZGREYSCALE");
}

// The styles of approximate integrals, conformal maps and inequalities:
// kept as the settings' words (colours left alone keep theirs), a
// document's own in its slot; a bad number is told and stores nothing.
TEST_F(PlotDefaults, TheStylesOfThreeKindsAreKept)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Setting(1236), "middle,10,noInfo,green,blue,Solid,Solid");
    // Twenty boxes on the left, information shown, crossed lines.
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6075, {{61380, 61391, 61401}, {{6038, "20"}}});
    EXPECT_TRUE(accepted_);
    EXPECT_EQ(captions_.back(), "Approximate Integrals");
    EXPECT_EQ(Setting(1236), "left,20,showInfo,green,blue,CrossedLines,Solid");
    shown_.clear();
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6075, {{}, {{6038, "0"}}});
    EXPECT_FALSE(accepted_);
    EXPECT_TRUE(ShownPart("boxes")) << ::testing::PrintToString(shown_);
    EXPECT_EQ(Setting(1236), "left,20,showInfo,green,blue,CrossedLines,Solid");
    // The document's own points per curve; the user's stay.
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentPlot2DPage, 6074, {{6080}, {{6038, "30"}}});
    EXPECT_TRUE(accepted_);
    EXPECT_EQ(Slot(*view, 88), "0,red,blue,30,15");
    EXPECT_EQ(Setting(1238), "red,blue,15,15");
    // Back on the defaults: the document's values stay behind the flag.
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentPlot2DPage, 6074, {{6079}, {}});
    EXPECT_EQ(Slot(*view, 88), "1,red,blue,30,15");
    Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, 6077, {{61382}, {}});
    EXPECT_EQ(Setting(1237), "cyan,yellow,DiagonalLines");
}

// Without an engine the ranges are shown but not changed: a kind the
// engine alone plots has none to show, and OK closes without a message.
TEST_F(PlotDefaults, WithoutAnEngineTheRangesAreShownOnly)
{
    ASSERT_TRUE(Start({WriteDocument("sine.tex", "$\\sin x$\n")}));
    for (unsigned button : {6068u, 6073u}) {
        SCOPED_TRACE(button);
        shown_.clear();
        Ranges(viewcmd::kComputeSettings, kUserPlot2DPage, button, {});
        EXPECT_TRUE(accepted_);
        EXPECT_TRUE(shown_.empty()) << ::testing::PrintToString(shown_);
    }
    EXPECT_EQ(Setting(1186), "-5,5,50");
    EXPECT_EQ(Setting(1201), "0,1,10");
}

TEST(PlotRangeLists, FieldsAreReadAndWrittenInPlace)
{
    struct Case {
        const char* list;
        int field;
        const char* text;
        const char* read;  // the field before
        const char* written;  // the list after
    };
    const Case cases[] = {
        {"-5,5,50", 2, "7", "5", "-5,7,50"},
        {"-5,5,50", 5, "x", "", "-5,5,50,,x"},  // missing fields are added empty
        {"", 1, "1", "", "1"},
        {"1,,,", 3, "2", "", "1,,2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::string list = c.list;
        EXPECT_EQ(plotrange::ListField(list, c.field), c.read);
        plotrange::SetListField(list, c.field, c.text);
        EXPECT_EQ(list, c.written);
    }
}

}  // namespace

// New plot frames take their size and placement from the user's frame
// defaults (they were 3in by 2.25in in the line whatever was set).
TEST_F(PlotDefaults, NewFramesTakeTheFrameDefaults)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Plot(*view).rfind("\\FRAME{iptbF}{3in}{2.25in}{0in}", 0), 0u);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));
    // Floating, may also go here; 4in by 2.5in.
    pageClicks_ = {6155, 6158};
    pageFields_ = {{6040, "4"}, {6041, "2.5"}};
    Ranges(viewcmd::kComputeSettings, kUserFramePage, 0, {});
    EXPECT_TRUE(sheetAccepted_);
    EXPECT_EQ(Setting(1181), "0,5760,3600,in,fourth,second,floating,0,1,1,1,1");
    const std::string frame = Plot(*view);
    EXPECT_EQ(frame.rfind("\\FRAME{fhptbF}{4in}{2.5in}{0in}", 0), 0u) << frame;
    EXPECT_NE(frame.find("width 4in;height 2.5in;"), std::string::npos) << frame;
}

// Sizes out of range or not numbers are told and keep the page; nothing
// is stored.
TEST_F(PlotDefaults, BadFrameSizesAreToldAndNothingChanges)
{
    struct Case {
        const char* name;
        unsigned field;
        const char* text;
        const char* told;
    };
    const Case cases[] = {
        {"no width", 6040, "0", "Width: please enter a value from"},
        {"a word for the height", 6041, "tall", "Height"},
        {"a height beyond the page", 6041, "40", "Height: please enter a value from"},
        {"an offset too far down", 6042, "-30", "Baseline offset: please enter a value from"},
    };
    ASSERT_NE(OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n")), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        pageFields_ = {{c.field, c.text}};
        Ranges(viewcmd::kComputeSettings, kUserFramePage, 0, {});
        EXPECT_FALSE(sheetAccepted_);
        EXPECT_TRUE(ShownPart(c.told)) << ::testing::PrintToString(shown_);
        EXPECT_EQ(Setting(1181), "");
    }
}

// A document's own frame size: its plots take it, the user's stays; saved
// with the document and read back; back to the defaults keeps the values
// behind a leading 1.
TEST_F(PlotDefaults, ADocumentKeepsItsOwnFrames)
{
    const std::string path = WriteDocument("own.tex", "$\\sin x$\n");
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    pageClicks_ = {6088, 6136 * 10 + 3};  // points
    pageFields_ = {{6040, "144"}};
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentFramePage, 0, {});
    EXPECT_TRUE(sheetAccepted_);
    EXPECT_EQ(Slot(*view, 45), "0,0,2880,3240,pt,fourth,second,inline,0,0,1,1,1");
    EXPECT_EQ(Setting(1181), "");
    const std::string frame = Plot(*view);
    EXPECT_EQ(frame.rfind("\\FRAME{iptbF}{144pt}{162pt}{0pt}", 0), 0u) << frame;
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    host_test::StopMaple();
    view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Slot(*view, 45), "0,0,2880,3240,pt,fourth,second,inline,0,0,1,1,1");
    pageClicks_ = {6087};
    pageFields_.clear();
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentFramePage, 0, {});
    EXPECT_TRUE(sheetAccepted_);
    EXPECT_EQ(Slot(*view, 45), "1,0,2880,3240,pt,fourth,second,inline,0,0,1,1,1");
}

// The general switches: the snapshot resolution has no control and goes
// through any change; a document's list is read digit by digit (spaces
// skipped) and one of four fields keeps the program's resolution.
TEST_F(PlotDefaults, TheGeneralSwitchesKeepTheResolution)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(app_->Settings()->WriteString(1180, 1184, TextString("1,0,0,200"), 6));
    pageClicks_ = {6108, 6104};
    Ranges(viewcmd::kComputeSettings, kUserGeneralPage, 0, {});
    EXPECT_TRUE(sheetAccepted_);
    EXPECT_EQ(Setting(1184), "0,0,1,200");
    TextString own("0, 1, 0, 1");
    view->GetDocument().GetDocumentProperties()->SetSlot(48, own.c_str(), own.GetLength(), DocumentProperties::kKindText, true);
    pageClicks_ = {6105};
    Ranges(viewcmd::kComputeDocumentSettings, kDocumentGeneralPage, 0, {});
    EXPECT_TRUE(sheetAccepted_);
    EXPECT_EQ(Slot(*view, 48), "0,1,1,1,200");
}
