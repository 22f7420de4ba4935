// A plot frame's properties through the running program with the engine:
// Properties on the frame opens the plot's sheet beside the document; what
// its pages change reaches the plot's settings, is saved with the document
// and read back; bad values are told and change nothing; one Undo takes
// the change back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "ColourCombo.h"
#include "EditCommand.h"
#include "EngineDialogFixture.h"
#include "EngineRequest.h"
#include "HostEngine.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "PlotObject.h"
#include "PlotPropertiesSheet.h"
#include "PlotTextDialogs.h"
#include "TagAppearanceDialog.h"
#include "TagAppearanceModel.h"
#include "RequestRouting.h"
#include "ViewCommands.h"
#include "ViewFiles.h"
#include "settings/IniDbase.h"
#include "DialogIds.h"

namespace {

constexpr int kPlot2DRectangular = compute::kPlot2DRect;
constexpr int kPlot3DRectangular = compute::kPlot3DRect;
constexpr int kFramePage = 0, kLabelPage = 1, kItemsPage = 2, kAxesPage = 3, kViewPage = 4;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }

struct ProgramSettings : host_test::FolderSettings {
    bool GetText(int section, int key, TextString& out) override
    {
        if (FolderSettings::GetText(section, key, out)) return true;
        return program && program->GetString(section, key, out, 6) && !out.IsEmpty();
    }
    IniDbase* program = nullptr;
};

// What a person does on one page: combo entries chosen (control, row),
// boxes clicked, fields typed.
struct PageStep {
    int page = 0;
    std::vector<std::pair<unsigned, int>> choices;
    std::vector<unsigned> clicks;
    std::vector<std::pair<unsigned, std::string>> fields;
};

class PlotProperties : public app_test::EngineDialogWindows {
protected:
    // The item ranges dialog: its fields, then OK (a refused OK is
    // cancelled).
    int Respond(QDialog& dialog) override
    {
        if (answer_) return answer_(dialog);
        if (auto* sheet = dynamic_cast<CLWZPropertySheet*>(&dialog)) {
            // The document's computation settings: its own digits.
            if (!sheet->SetActivePage(0)) return 2;
            QWidget* page = sheet->Page(0);
            if (auto* own = page->findChild<QAbstractButton*>("6088")) own->click();
            if (auto* digits = page->findChild<QLineEdit*>("6039")) {
                digits->setText("6");
                digits->setModified(true);
            }
            sheet->findChild<QPushButton*>("1")->click();
            return sheet->result() == QDialog::Accepted ? 1 : 2;
        }
        for (const auto& [id, text] : rangeFields_) {
            auto* field = dialog.findChild<QLineEdit*>(QString::number(id));
            if (!field) {
                ADD_FAILURE() << "no field " << id;
                continue;
            }
            field->setText(QString::fromStdString(text));
        }
        dialog.findChild<QPushButton*>("1")->click();
        rangesAccepted_ = dialog.result() == QDialog::Accepted;
        if (!rangesAccepted_) dialog.reject();
        return rangesAccepted_ ? 1 : 2;
    }

    LumenwriteView* OpenWithMaple(const std::string& path) { return OpenWithEngine(path, 1); }
    LumenwriteView* OpenWithEngine(const std::string& path, int kind)
    {
        if (!Start({path}) || !app_->ActiveView()) return nullptr;
        engine_.program = app_->Settings();
        if (!host_test::StartEngine(engine_, kind)) return nullptr;
        return app_->ActiveView();
    }
    // Saved, the program and its engine ended, the file opened again.
    LumenwriteView* SaveAndReopen(const std::string& path, int kind)
    {
        if (!app_->MainFrame()->OnCommand(viewcmd::kFileSave)) {
            ADD_FAILURE() << "the document was not saved";
            return nullptr;
        }
        host_test::StopEngine(kind);
        app_.reset();
        return OpenWithEngine(path, kind);
    }
    static void Settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            // A closed sheet goes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The whole document plotted; the frame's text.
    std::string Plot(LumenwriteView& view, int command = kPlot2DRectangular)
    {
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
        EditCommand plot(169);
        plot.SetCommandId(command);
        plot.Execute(view.GetDocument().CommandTarget());
        plot.Release();
        return FrameText(view);
    }
    std::string FrameText(LumenwriteView& view)
    {
        const std::string tex = MarkupText(view);
        const std::size_t frame = tex.find("\\FRAME{");
        return frame == std::string::npos ? std::string() : tex.substr(frame);
    }
    // Properties on the selected frame: the sheet.
    CPlotPropertiesSheet* OpenSheet(LumenwriteView& view)
    {
        // The frame is the document's last object: selected from its end.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        // Properties, as the context menu and the standard bar give it.
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kObjectProperties));
        Settle();
        // The class has no meta-object of its own: found by its C++ type.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = dynamic_cast<CPlotPropertiesSheet*>(top); sheet) return sheet;
            for (QWidget* w : top->findChildren<QWidget*>())
                if (auto* sheet = dynamic_cast<CPlotPropertiesSheet*>(w); sheet) return sheet;
        }
        return nullptr;
    }
    void Do(CPlotPropertiesSheet& sheet, const PageStep& step)
    {
        ASSERT_TRUE(sheet.SetActivePage(step.page));
        QWidget* page = sheet.Page(step.page);
        for (const auto& [id, row] : step.choices) {
            auto* combo = page->findChild<QComboBox*>(QString::number(id));
            ASSERT_NE(combo, nullptr) << "no list " << id;
            ASSERT_LT(row, combo->count()) << "list " << id;
            combo->setCurrentIndex(row);
            // As a person picks it.
            Q_EMIT combo->activated(row);
        }
        for (unsigned id : step.clicks) {
            auto* button = page->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_NE(button, nullptr) << "no control " << id;
            button->click();
        }
        for (const auto& [id, text] : step.fields) {
            auto* field = page->findChild<QLineEdit*>(QString::number(id));
            ASSERT_NE(field, nullptr) << "no field " << id;
            field->setText(QString::fromStdString(text));
            // As typing leaves it.
            field->setModified(true);
        }
    }
    // OK: true when the sheet closed.
    bool Accept(CPlotPropertiesSheet* sheet)
    {
        QPointer<CPlotPropertiesSheet> alive(sheet);
        sheet->findChild<QPushButton*>("1")->click();
        Settle();
        return !alive;
    }
    // The picture file a frame's text names, in the documents' folder.
    std::string PicturePath(const std::string& frame) const
    {
        const std::size_t at = frame.find("filename '");
        if (at == std::string::npos) return {};
        const std::string name = frame.substr(at + 10, frame.find('\'', at + 10) - at - 10);
        return name.find('/') == 0 ? name : documents_ + "/" + name;
    }
    // With LW_DIALOG_PICTURES naming a folder, the sheet's page is kept there.
    static void Picture(CPlotPropertiesSheet& sheet, const char* name)
    {
        const char* folder = std::getenv("LW_DIALOG_PICTURES");
        if (!folder || !*folder) return;
        sheet.grab().save(QString("%1/%2.png").arg(folder, name));
    }
    bool ShownPart(const std::string& part) const
    {
        for (const std::string& text : shown_)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    // A sine plotted and saved, whose plot has a header that follows the
    // default font; the program and its engine ended. The document's path.
    std::string PlotWithHeader()
    {
        const std::string path = WriteDocument("sine.tex", "$\\sin x$\n");
        LumenwriteView* view = OpenWithMaple(path);
        if (!view) return {};
        Plot(*view);
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
        std::string text = ReadFile(path);
        const std::size_t block = text.find("plot_snapshots");
        EXPECT_NE(block, std::string::npos) << text;
        if (block == std::string::npos) return {};
        text.insert(text.find(';', block) + 1, "plotText \"HEADER TEXT\";plotTextPosition \"header\";");
        app_.reset();
        host_test::StopMaple();
        WriteFile(path, text);
        return path;
    }
    // The tag at the caret takes a face and a size in the tag appearance
    // dialog, whose OK is asked to apply it to the document; the window
    // lays the document out again and paints. The picture file then.
    QImage ChangeTagFont(LumenwriteView& view, const char* face, const char* size, const std::string& picture)
    {
        int step = 0;
        answer_ = [&](QDialog& d) -> int {
            if (auto* dialog = dynamic_cast<CTagAppearanceDlg*>(&d)) {
                ++step;
                EXPECT_TRUE(dialog->ChooseProperty(tagappearance::kPropertyFont));
                dialog->Button(6071)->click();
                answers_ = {1};
                dialog->Button(1)->click();
                return dialog->result();
            }
            if (auto* font = dynamic_cast<CTagFontDlg*>(&d)) {
                ++step;
                // The tag's own face and size (Body Text had the defaults').
                for (int row = 0; row < font->CheckList()->count(); ++row) font->CheckList()->item(row)->setCheckState(Qt::Checked);
                const int at = font->FaceBox()->findText(face);
                EXPECT_GE(at, 0) << face;
                font->FaceBox()->setCurrentIndex(at);
                font->SizeEdit()->setText(size);
                font->accept();
                return font->result();
            }
            return 2;
        };
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kTagAppearance));
        answer_ = nullptr;
        EXPECT_EQ(step, 2);
        view.repaint();
        Settle();
        return QImage(QString::fromStdString(picture));
    }

    ProgramSettings engine_;
    // What the author does in the dialogs the pages open (when set).
    std::function<int(QDialog&)> answer_;
    std::vector<std::pair<unsigned, std::string>> rangeFields_;
    bool rangesAccepted_ = false;
};

// Each page's control changes the plot's settings: the saved frame carries
// the change, and the reopened document's sheet shows it.
TEST_F(PlotProperties, APagesChangeIsSavedAndShownAgain)
{
    struct Case {
        const char* name;
        PageStep step;
        const char* saved;  // a part of the frame's text after OK
        // What the reopened sheet shows: a page, a control and its text.
        int page;
        unsigned control;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"dashed lines", {kItemsPage, {{6136, 1}}, {}, {}}, "linestyle 2;", kItemsPage, 6136, "Dashed"},
        {"curves as points", {kItemsPage, {}, {6082}, {}}, "pointplot TRUE;", kItemsPage, 6082, "checked"},
        {"line width 3", {kItemsPage, {{6137, 2}}, {}, {}}, "thickness", kItemsPage, 6137, "3"},
        {"boxed axes", {kAxesPage, {{6136, 2}}, {}, {}}, "axesstyle \"Boxed\";", kAxesPage, 6136, "Boxed"},
        {"grid lines", {kAxesPage, {}, {6107}, {}}, "gridLines TRUE;", kAxesPage, 6107, "checked"},
        {"an own label for y", {kAxesPage, {}, {6087}, {{6042, "speed"}}}, "y-label \"speed\";", kAxesPage, 6042, "speed"},
        {"tick counts", {kAxesPage, {}, {6083}, {{6038, "7"}, {6039, "3"}}}, "num-x-ticks 7;", kAxesPage, 6038, "7"},
        {"a logarithmic vertical axis", {kAxesPage, {}, {6080}, {}}, "plottype 20;", kAxesPage, 6080, "checked"},
        {"a view of its own", {kViewPage, {}, {6105}, {{6040, "-1"}, {6041, "2"}, {6042, "-3"}, {6043, "4"}}}, "view", kViewPage, 6043, "4"},
        {"a wider frame", {kFramePage, {}, {}, {{6040, "4"}}}, "width 4in", kFramePage, 6040, "4"},
        {"a baseline offset in the line", {kFramePage, {}, {6079}, {{6042, "0.5"}}}, "{0.5in}", kFramePage, 6042, "0.5"},
        {"a displayed frame", {kFramePage, {}, {6080}, {}}, "\\FRAME{d", kFramePage, 6080, "checked"},
        {"floating only at the top", {kFramePage, {}, {6081, 6159, 6161}, {}}, "\\FRAME{ft", kFramePage, 6160, "checked"},
        {"placement flags X and w", {kFramePage, {}, {6084}, {}}, "\\FRAME{iptbwXF}", kFramePage, 6084, "checked"},
        {"placement flag w alone", {kFramePage, {}, {6085}, {}}, "\\FRAME{iptbwF}", kFramePage, 6085, "checked"},
        {"shown as a bare frame", {kFramePage, {}, {6150}, {}}, "display \"FRAME\";", kFramePage, 6150, "checked"},
        {"shown as the editor's default", {kFramePage, {}, {6104}, {}}, "display \"USEDEF\";", kFramePage, 6104, "checked"},
        {"a caption below", {kLabelPage, {}, {}, {{6219, "The sine"}}}, "{The sine}", kLabelPage, 6219, "The sine"},
        {"a name", {kLabelPage, {}, {}, {{6039, "sine plot"}}}, "sine plot", kLabelPage, 6039, "sine plot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("sine.tex", "$\\sin x$\n");
        LumenwriteView* view = OpenWithMaple(path);
        ASSERT_NE(view, nullptr);
        const std::string before = Plot(*view);
        ASSERT_FALSE(before.empty());
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->isModal());
        Do(*sheet, c.step);
        ASSERT_TRUE(Accept(sheet));
        const std::string after = FrameText(*view);
        EXPECT_NE(after, before);
        EXPECT_NE(after.find(c.saved), std::string::npos) << after;
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
        host_test::StopMaple();
        app_.reset();
        view = OpenWithMaple(path);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(FrameText(*view).find(c.saved), std::string::npos);
        sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(c.page));
        QWidget* control = sheet->Page(c.page)->findChild<QWidget*>(QString::number(c.control));
        ASSERT_NE(control, nullptr);
        std::string shown;
        if (auto* combo = qobject_cast<QComboBox*>(control)) shown = combo->currentText().toStdString();
        else if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->isChecked() ? "checked" : "";
        else if (auto* field = qobject_cast<QLineEdit*>(control)) shown = field->text().toStdString();
        EXPECT_EQ(shown.substr(0, std::string(c.shown).size()), c.shown);
        sheet->findChild<QPushButton*>("2")->click();
        Settle();
        host_test::StopMaple();
        app_.reset();
    }
}

// The item's range through its dialog; bad input is told, the dialog
// stays and the plot is unchanged.
TEST_F(PlotProperties, TheItemsRangeIsCheckedThenTaken)
{
    struct Case {
        const char* name;
        const char* lower;
        const char* upper;
        const char* points;
        const char* told;  // a part of the message; null: taken
    };
    const Case cases[] = {
        {"an empty bound", "", "3", "50", "must be a number"},
        {"a word for a bound", "-1", "far", "50", "must be a number"},
        {"a reversed interval", "4", "3", "50", "may not be below"},
        {"no points", "-1", "1", "0", "Points"},
        {"a good range", "0", "12", "80", nullptr},
    };
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        rangeFields_ = {{6038, c.lower}, {6039, c.upper}, {6040, c.points}};
        Do(*sheet, {kItemsPage, {}, {6071}, {}});
        EXPECT_EQ(rangesAccepted_, c.told == nullptr);
        if (c.told) { EXPECT_TRUE(ShownPart(c.told)) << ::testing::PrintToString(shown_); }
        ASSERT_TRUE(Accept(sheet));
        const std::string after = FrameText(*view);
        if (c.told) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after.find("var1range \"0,12\""), std::string::npos) << after;
            EXPECT_NE(after.find("80"), std::string::npos) << after;
        }
    }
}

// The view's bounds: bad ones are told, the sheet stays on its page, the
// plot is unchanged; Cancel changes nothing.
TEST_F(PlotProperties, BadViewBoundsKeepTheSheet)
{
    struct Case {
        const char* name;
        const char* xLow;
        const char* xHigh;
        const char* told;
    };
    const Case cases[] = {
        {"an empty bound", "", "2", "must be a number"},
        {"a word", "-1", "wide", "must be a number"},
        {"a reversed interval", "3", "1", "may not be below"},
    };
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        Do(*sheet, {kViewPage, {}, {6105}, {{6040, c.xLow}, {6041, c.xHigh}, {6042, "0"}, {6043, "1"}}});
        EXPECT_FALSE(Accept(sheet));
        EXPECT_TRUE(ShownPart(c.told)) << ::testing::PrintToString(shown_);
        EXPECT_EQ(sheet->ActiveIndex(), kViewPage);
        EXPECT_EQ(FrameText(*view), before);
        sheet->findChild<QPushButton*>("2")->click();
        Settle();
        EXPECT_EQ(FrameText(*view), before);
    }
}

// A plot in space gets the surface page and the camera: the angles reach
// the plot.
TEST_F(PlotProperties, ASurfaceTakesItsCameraAndStyle)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("surface.tex", "$x y$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view, kPlot3DRectangular);
    ASSERT_FALSE(before.empty());
    CPlotPropertiesSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    // A surface's page offers its style and mesh; the curve's controls
    // are hidden or grey.
    EXPECT_EQ(sheet->Page(kItemsPage)->TemplateId(), dialogid::kPlotItemsPageSpace);
    ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
    {
        QWidget* page = sheet->Page(kItemsPage);
        EXPECT_TRUE(page->findChild<QComboBox*>("6142")->isEnabled());
        EXPECT_TRUE(page->findChild<QComboBox*>("6142")->isVisibleTo(page));
        EXPECT_FALSE(page->findChild<QComboBox*>("6144")->isVisibleTo(page));
        EXPECT_FALSE(page->findChild<QComboBox*>("6139")->isEnabled());
    }
    Do(*sheet, {kItemsPage, {{6142, 1}}, {}, {}});
    Picture(*sheet, "plot-sheet-surface-items");
    Do(*sheet, {kViewPage, {}, {}, {{6038, "30"}, {6039, "60"}}});
    Picture(*sheet, "plot-sheet-surface-view");
    ASSERT_TRUE(Accept(sheet));
    const std::string after = FrameText(*view);
    // Drawn again into a picture of its own, which shows the change.
    const QImage old(QString::fromStdString(PicturePath(before)));
    const QImage redrawn(QString::fromStdString(PicturePath(after)));
    ASSERT_FALSE(old.isNull());
    ASSERT_FALSE(redrawn.isNull());
    EXPECT_NE(PicturePath(after), PicturePath(before));
    EXPECT_NE(old, redrawn);
    EXPECT_NE(after.find("WireFrame"), std::string::npos) << after;
    EXPECT_NE(after.find("30"), std::string::npos) << after;
    EXPECT_NE(after.find("60"), std::string::npos) << after;
}

// A colour of the author's, from the colour dialog: the curve's colour,
// saved and shown again when the document is opened again.
TEST_F(PlotProperties, TheCurveTakesTheColourChosen)
{
    constexpr std::uint32_t kTeal = 0x00808000;  // the combo's 0x00BBGGRR
    CColorCombo::colourDialogRunner = [](CColorCombo& combo) { combo.SetColourEntry("Teal", kTeal, true); };
    const std::string path = WriteDocument("sine.tex", "$\\sin x$\n");
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    Plot(*view);
    CPlotPropertiesSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
    auto* colour = dynamic_cast<CColorCombo*>(sheet->Page(kItemsPage)->findChild<QComboBox*>("6138"));
    ASSERT_NE(colour, nullptr);
    colour->Button()->click();
    ASSERT_TRUE(Accept(sheet));
    EXPECT_NE(FrameText(*view).find("curveColor \"[flat::RGB:0x00008080]\""), std::string::npos) << FrameText(*view);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    host_test::StopMaple();
    app_.reset();
    view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
    colour = dynamic_cast<CColorCombo*>(sheet->Page(kItemsPage)->findChild<QComboBox*>("6138"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetComboSelectionData() & 0xFFFFFF, kTeal);
    CColorCombo::colourDialogRunner = nullptr;
}

// The plot's sheet shows, and the plot drawn again from it takes, for the
// texts that follow the default font, the font of the tag where its frame
// stands (the body text's); before, it kept the empty default font.
TEST_F(PlotProperties, ThePlotsDefaultFontIsTheFontOfItsFramesTag)
{
    CColorCombo::colourDialogRunner = [](CColorCombo& combo) { combo.SetColourEntry("Teal", 0x00808000, true); };
    const std::string path = WriteDocument("sine.tex", "$\\sin x$\n");
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    Plot(*view);
    EXPECT_NE(FrameText(*view).find("axesFont \",0,"), std::string::npos) << FrameText(*view);
    CPlotPropertiesSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    // The sheet shows the tag's font as the default already.
    ASSERT_NE(sheet->Plot(), nullptr);
    EXPECT_EQ(sheet->Plot()->axesFont.ToText(), "Times New Roman,11,0000000000,useDefault,normal");
    ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
    auto* colour = dynamic_cast<CColorCombo*>(sheet->Page(kItemsPage)->findChild<QComboBox*>("6138"));
    ASSERT_NE(colour, nullptr);
    colour->Button()->click();
    ASSERT_TRUE(Accept(sheet));
    CColorCombo::colourDialogRunner = nullptr;
    EXPECT_NE(FrameText(*view).find("axesFont \"Times New Roman,11,0000000000,useDefault,normal\""), std::string::npos) << FrameText(*view);
}

// Dark ink (not the curve's red) above a Maple picture's plot area, where
// its header stands.
int HeaderInk(const QImage& image)
{
    int ink = 0;
    for (int y = 0; y < image.height() * 6848 / 65536; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const bool red = qRed(p) > 150 && qRed(p) - qGreen(p) > 60;
            ink += !red && qGray(p) < 128;
        }
    return ink;
}

// A change of the font of the tag where a plot's frame stands, made in the
// tag appearance dialog and nowhere else, draws the plot again: its header
// in the new size and face. The engine draws after the layout that found
// the change, not inside the window's paint.
TEST_F(PlotProperties, ATagsNewFontDrawsThePlotsOfTheTagAgain)
{
    const std::string path = PlotWithHeader();
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    const std::string picture = PicturePath(FrameText(*view));
    ASSERT_FALSE(picture.empty()) << FrameText(*view);
    view->show();
    Settle();
    const QImage opened(QString::fromStdString(picture));
    ASSERT_FALSE(opened.isNull());
    EXPECT_FALSE(view->GetDocument().IsModified()) << "opening changes no plot";

    const QImage small = ChangeTagFont(*view, "DejaVu Sans", "8", picture);
    ASSERT_FALSE(small.isNull());
    EXPECT_NE(small, opened) << "drawn again";
    EXPECT_GT(HeaderInk(small), HeaderInk(opened)) << "with its header";
    EXPECT_NE(FrameText(*view).find("\"DejaVu Sans,8,"), std::string::npos) << FrameText(*view);
    EXPECT_TRUE(view->GetDocument().IsModified());

    const QImage large = ChangeTagFont(*view, "DejaVu Serif", "24", picture);
    EXPECT_GT(HeaderInk(large), HeaderInk(small) * 2) << HeaderInk(small);
    EXPECT_NE(FrameText(*view).find("\"DejaVu Serif,24,"), std::string::npos) << FrameText(*view);
    // Saved with the new font, the picture named as before.
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("\"DejaVu Serif,24,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("filename 'sine-plot1.png'"), std::string::npos) << saved;
}

// A plot that stood in no paragraph when its tag's font changed (deleted
// before, brought back by Undo after) takes the font as it is shown again.
TEST_F(PlotProperties, APlotBroughtBackByUndoTakesTheTagsNewFont)
{
    const std::string path = PlotWithHeader();
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    const std::string picture = PicturePath(ReadFile(path));
    ASSERT_FALSE(picture.empty());
    view->show();
    Settle();
    const QImage opened(QString::fromStdString(picture));
    ASSERT_FALSE(opened.isNull());
    EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kSelectAll));
    QTest::keyClick(view, Qt::Key_Delete);
    Settle();
    ASSERT_EQ(FrameText(*view), "");

    ChangeTagFont(*view, "DejaVu Sans", "8", picture);
    EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));
    view->repaint();
    Settle();
    EXPECT_NE(FrameText(*view).find("\"DejaVu Sans,8,"), std::string::npos) << FrameText(*view);
    EXPECT_GT(HeaderInk(QImage(QString::fromStdString(picture))), HeaderInk(opened)) << "drawn again with its header";
}

// With no engine running, a tag's new font is taken by the plot's texts
// and saved, without a message; the picture stays as it was until an
// engine runs, which then draws it with the font.
TEST_F(PlotProperties, ATagsNewFontWithNoEngineRunningWaitsForTheEngine)
{
    const std::string path = PlotWithHeader();
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    const std::string picture = PicturePath(FrameText(*view));
    ASSERT_FALSE(picture.empty()) << FrameText(*view);
    view->show();
    Settle();
    const std::string before = ReadFile(picture);
    const QImage opened(QString::fromStdString(picture));
    ASSERT_FALSE(opened.isNull());

    shown_.clear();
    ChangeTagFont(*view, "DejaVu Serif", "24", picture);
    // Only the dialog's question whether to apply the change.
    EXPECT_EQ(shown_.size(), 1u) << shown_.back();
    EXPECT_EQ(ReadFile(picture), before) << "the picture stays";
    EXPECT_NE(FrameText(*view).find("\"DejaVu Serif,24,"), std::string::npos) << FrameText(*view);
    EXPECT_TRUE(view->GetDocument().IsModified());

    engine_.program = app_->Settings();
    ASSERT_TRUE(host_test::StartEngine(engine_, 1));
    view->repaint();
    Settle();
    EXPECT_GT(HeaderInk(QImage(QString::fromStdString(picture))), HeaderInk(opened)) << "drawn by the engine";
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("\"DejaVu Serif,24,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("filename 'sine-plot1.png'"), std::string::npos) << saved;
}

// The frame's key: one with a character the native format gives a
// meaning is told and the sheet stays; a plain one is taken.
TEST_F(PlotProperties, TheFramesKeyIsCheckedThenTaken)
{
    struct Case {
        const char* key;
        bool taken;
    };
    const Case cases[] = {{"fig#1", false}, {"a{b}", false}, {"sine-plot", true}};
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        shown_.clear();
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(kLabelPage));
        auto* key = sheet->Page(kLabelPage)->findChild<QComboBox*>("6136");
        ASSERT_NE(key, nullptr);
        key->setEditText(c.key);
        EXPECT_EQ(Accept(sheet), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(ShownPart("may not hold")) << ::testing::PrintToString(shown_);
            sheet->findChild<QPushButton*>("2")->click();
            Settle();
            EXPECT_EQ(FrameText(*view), before);
        } else {
            EXPECT_NE(FrameText(*view).find(std::string("{") + c.key + "}"), std::string::npos) << FrameText(*view);
        }
    }
}

// Items added and deleted on the Items page: a new item is drawn from the
// expression typed for it, one left empty is not added, and an item may
// not lose its expression (told, the sheet stays).
TEST_F(PlotProperties, ItemsAreAddedAndDeleted)
{
    auto click = [](QWidget* page, const char* id) { page->findChild<QAbstractButton*>(id)->click(); };
    auto type = [](QWidget* page, const char* id, const char* text) {
        auto* field = page->findChild<QLineEdit*>(id);
        field->setText(text);
        field->setModified(true);
    };
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        bool closes;
        std::vector<std::string> present, absent;  // in the frame's text afterwards
    };
    const std::vector<Case> cases = {
        {"a second curve",
         [&](QWidget* page) {
             click(page, "6068");
             type(page, "6219", "\\cos x");
         },
         true,
         {"function \\TEXUX{\\sin x}", "function \\TEXUX{\\cos x}"},
         {}},
        {"the first deleted after adding another",
         [&](QWidget* page) {
             click(page, "6068");
             type(page, "6219", "\\cos x");
             type(page, "6038", "1");
             click(page, "6069");
         },
         true,
         {"function \\TEXUX{\\cos x}"},
         {"\\sin x"}},
        {"an added item left empty",
         [&](QWidget* page) { click(page, "6068"); },
         true,
         {"function \\TEXUX{\\sin x}"},
         {"function \\TEXUX{}"}},
        {"the only expression emptied", [&](QWidget* page) { type(page, "6219", ""); }, false, {"function \\TEXUX{\\sin x}"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
        ASSERT_NE(view, nullptr);
        const std::string before = Plot(*view);
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
        QWidget* page = sheet->Page(kItemsPage);
        // With one item there is nothing to delete.
        EXPECT_FALSE(page->findChild<QPushButton*>("6069")->isEnabled());
        c.act(page);
        EXPECT_EQ(Accept(sheet), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(ShownPart("the expression")) << ::testing::PrintToString(shown_);
            sheet->findChild<QPushButton*>("2")->click();
            Settle();
            EXPECT_EQ(FrameText(*view), before);
        }
        const std::string after = FrameText(*view);
        for (const std::string& part : c.present) EXPECT_NE(after.find(part), std::string::npos) << part << "\n" << after;
        for (const std::string& part : c.absent) EXPECT_EQ(after.find(part), std::string::npos) << part << "\n" << after;
        host_test::StopMaple();
        app_.reset();
    }
}

// An item's expression the engine cannot draw in the plot's variable:
// told (the engine's reason on the status line), and the plot stays as it
// was, its settings and its picture together.
TEST_F(PlotProperties, AnExpressionTheEngineCannotDrawLeavesThePlotAsItWas)
{
    const char* const expressions[] = {"\\cos q", "x+q"};
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view);
    ASSERT_NE(before.find("function \\TEXUX{\\sin x}"), std::string::npos) << before;
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        shown_.clear();
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
        auto* field = sheet->Page(kItemsPage)->findChild<QLineEdit*>("6219");
        ASSERT_NE(field, nullptr);
        field->setText(expression);
        field->setModified(true);
        EXPECT_TRUE(Accept(sheet));
        EXPECT_TRUE(ShownPart("could not make this plot")) << ::testing::PrintToString(shown_);
        TextString status;
        app_->AppOptionSlots().Message(status);
        EXPECT_NE(status.str().find("reports an error"), std::string::npos) << status.c_str();
        EXPECT_EQ(FrameText(*view), before);
    }
}

// With a fresh home the plot's colour words are colours of the list: a
// new curve (red) shows as Red, not as the list's first entry.
TEST_F(PlotProperties, ANewCurvesColourShowsByItsName)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Plot(*view).find("linecolor \"red\""), std::string::npos);
    CPlotPropertiesSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
    auto* colour = dynamic_cast<CColorCombo*>(sheet->Page(kItemsPage)->findChild<QComboBox*>("6138"));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->currentText().toStdString(), "Red");
    EXPECT_EQ(colour->GetComboSelectionData() & 0xFFFFFF, 0x0000FFu);  // the combo's 0x00BBGGRR
    sheet->findChild<QPushButton*>("2")->click();
    Settle();
}

// The plots of a document are drawn again when its computation settings
// change and the plot defaults ask for it ("Recompute plots when the
// document's settings change"), and only then.
TEST_F(PlotProperties, PlotsFollowTheDocumentsSettingsWhenAsked)
{
    struct Case {
        const char* name;
        const char* general;  // the plot defaults: snapshots, recompute, at once, resolution
        bool redrawn;
    };
    const Case cases[] = {{"asked", "1,1,1,300", true}, {"not asked", "1,0,1,300", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = OpenWithMaple(WriteDocument("digits.tex", "$\\sin x$\n"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(app_->Settings()->WriteString(1180, 1184, TextString(c.general), 6));
        const std::string frame = Plot(*view);
        const std::filesystem::path picture = PicturePath(frame);
        ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
        const auto drawn = std::filesystem::last_write_time(picture);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kComputeDocumentSettings));
        Settle();
        EXPECT_EQ(std::filesystem::last_write_time(picture) != drawn, c.redrawn);
        host_test::StopMaple();
        app_.reset();
    }
}

// OK after looking at every page of a plane plot and of one in space
// changes nothing: a page writes only what the author changed.
TEST_F(PlotProperties, LookingAtEveryPageChangesNothing)
{
    const std::pair<const char*, int> plots[] = {{"$\\sin x$\n", kPlot2DRectangular}, {"$x y$\n", kPlot3DRectangular}};
    for (const auto& [body, command] : plots) {
        SCOPED_TRACE(body);
        LumenwriteView* view = OpenWithMaple(WriteDocument("look.tex", body));
        ASSERT_NE(view, nullptr);
        const std::string before = Plot(*view, command);
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        for (int page = 0; page < sheet->PageCount(); ++page) ASSERT_TRUE(sheet->SetActivePage(page));
        ASSERT_TRUE(Accept(sheet));
        EXPECT_EQ(FrameText(*view), before);
        host_test::StopMaple();
        app_.reset();
    }
}

// Cancel after changes on every page leaves the frame as it was, and the
// document closes cleanly (handing the sheet's request back freed the
// caret's own end of the selection: the program fell at its close).
TEST_F(PlotProperties, CancelChangesNothing)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view);
    CPlotPropertiesSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    Do(*sheet, {kFramePage, {}, {}, {{6040, "5"}}});
    Do(*sheet, {kItemsPage, {{6136, 2}}, {6082}, {}});
    Do(*sheet, {kAxesPage, {{6136, 3}}, {6106}, {}});
    sheet->findChild<QPushButton*>("2")->click();
    Settle();
    EXPECT_EQ(FrameText(*view), before);
    // The sheet opens again on the page it was left on.
    int remembered = -1;
    ASSERT_TRUE(app_->Settings()->GetInt(CPlotPropertiesSheet::kPageSection, CPlotPropertiesSheet::kPageKey, remembered, 6));
    EXPECT_EQ(remembered, kAxesPage);
    host_test::StopMaple();
    app_.reset();
}

// OK is one change of the document: one Undo brings the plot back.
TEST_F(PlotProperties, OneUndoTakesTheChangeBack)
{
    LumenwriteView* view = OpenWithMaple(WriteDocument("sine.tex", "$\\sin x$\n"));
    ASSERT_NE(view, nullptr);
    const std::string before = Plot(*view);
    CPlotPropertiesSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    Do(*sheet, {kAxesPage, {{6136, 2}}, {6107}, {}});
    ASSERT_TRUE(Accept(sheet));
    ASSERT_NE(FrameText(*view), before);
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));
    Settle();
    EXPECT_EQ(FrameText(*view), before);
}

// The timing of an animated plot through its dialog: good values are
// taken, bad ones told with the dialog kept and the plot unchanged; a
// timing left as it was adds nothing to the plot.
TEST_F(PlotProperties, TheAnimationsTimingIsCheckedThenTaken)
{
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        const char* rate;
        const char* told;  // a part of the message; null: taken
        const char* saved;  // a part of the plot's text after OK; null: no timing
    };
    const Case cases[] = {
        {"a new timing", "1", "4", "10", nullptr, "animationStartTime \"1\"; animationEndTime \"4\"; animationFramesPerSecond \"10\""},
        {"end at the start", "2", "2", "5", nullptr, "animationEndTime \"2\""},
        {"the slowest rate", "0", "10", "0.1", nullptr, "animationFramesPerSecond \"0.1\""},
        {"the fastest rate", "0", "10", "25", nullptr, "animationFramesPerSecond \"25\""},
        {"left as it was", "0", "10", "5", nullptr, nullptr},
        {"end just before the start", "3", "2.9", "5", "may not be before", nullptr},
        {"a rate too fast", "0", "10", "26", "frames per second", nullptr},
        {"a rate too slow", "0", "10", "0.05", "frames per second", nullptr},
        {"a word for the start", "soon", "10", "5", "start time", nullptr},
        {"an empty end", "0", "", "5", "end time", nullptr},
    };
    ASSERT_TRUE(Start({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        PlotObject plot;
        plot.plotType = 4;
        plot.animated = true;
        CPlotAnimationDlg dialog(plot, nullptr);
        for (const auto& [id, text] : {std::pair{6038u, c.start}, std::pair{6039u, c.end}, std::pair{6040u, c.rate}}) {
            auto* field = dialog.findChild<QLineEdit*>(QString::number(id));
            ASSERT_NE(field, nullptr) << id;
            EXPECT_TRUE(field->isVisibleTo(&dialog));
            field->setText(text);
        }
        dialog.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.told == nullptr);
        if (c.told) { EXPECT_TRUE(ShownPart(c.told)) << ::testing::PrintToString(shown_); }
        std::string text;
        plot.WriteProperties(text);
        if (c.saved) {
            EXPECT_NE(text.find(c.saved), std::string::npos) << text;
        } else {
            EXPECT_EQ(plot.GetAnimation(0), nullptr);
            EXPECT_EQ(text.find("animationStartTime"), std::string::npos) << text;
        }
    }
    // A plot that is not animated has no timing to show.
    PlotObject still;
    CPlotAnimationDlg dialog(still, nullptr);
    auto* start = dialog.findChild<QLineEdit*>("6038");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isVisibleTo(&dialog));
}

// Through the program: the view page of an animated plot, with the
// animating engine running, opens the timing, which is saved with the
// document and read back; a plot that is not animated offers no timing.
TEST_F(PlotProperties, AnAnimatedPlotsTimingIsSavedWithIt)
{
    constexpr int kAnimatingEngine = 4;
    const std::string path = WriteDocument("moving.tex", "$\\sin x$\n");
    LumenwriteView* view = OpenWithMaple(path);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(Plot(*view).empty());
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
    host_test::StopMaple();
    app_.reset();
    // The same plot, and the same plot made animated in its saved text.
    const std::string still = ReadFile(path);
    std::string moving = still;
    const std::size_t type = moving.find("plottype ");
    ASSERT_NE(type, std::string::npos);
    moving.insert(type, "animated TRUE;");
    for (const auto& [text, animated] : {std::pair{still, false}, std::pair{moving, true}}) {
        SCOPED_TRACE(animated ? "animated" : "still");
        WriteFile(path, text);
        view = OpenWithMaple(path);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(host_test::StartEngine(engine_, kAnimatingEngine));
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(kViewPage));
        auto* button = sheet->Page(kViewPage)->findChild<QPushButton*>("6070");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isHidden(), !animated);
        if (!animated) {
            sheet->findChild<QPushButton*>("2")->click();
            Settle();
            host_test::StopEngine(kAnimatingEngine);
            app_.reset();
            continue;
        }
        rangeFields_ = {{6038, "1"}, {6039, "6"}, {6040, "12"}};
        button->click();
        EXPECT_TRUE(rangesAccepted_);
        ASSERT_TRUE(Accept(sheet));
        const char* timing = "animationStartTime \"1\"; animationEndTime \"6\"; animationFramesPerSecond \"12\"";
        EXPECT_NE(FrameText(*view).find(timing), std::string::npos) << FrameText(*view);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
        host_test::StopEngine(kAnimatingEngine);
        app_.reset();
        EXPECT_NE(ReadFile(path).find(timing), std::string::npos);
        view = OpenWithMaple(path);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(FrameText(*view).find(timing), std::string::npos) << FrameText(*view);
    }
}

// The texts dialog, one text at a time: a new text takes what is typed;
// only one text is the header; the footer has no vertical alignment;
// deleting the last text shows the one before; a position that is not a
// number is told and the dialog stays; directions as angles are whole
// degrees, and the choice of angles is remembered.
TEST_F(PlotProperties, TheTextsDialogKeepsItsRules)
{
    ASSERT_TRUE(Start({}));
    auto field = [](QDialog& d, unsigned id) { return d.findChild<QLineEdit*>(QString::number(id)); };
    auto button = [](QDialog& d, unsigned id) { return d.findChild<QAbstractButton*>(QString::number(id)); };
    auto ok = [&](QDialog& d) {
        button(d, 1)->click();
        return d.result() == QDialog::Accepted;
    };
    PlotObject plot;
    plot.plotType = 4;
    {
        SCOPED_TRACE("a plot without texts");
        CPlotTextDlg dialog(nullptr);
        dialog.LoadFromPlot(plot);
        ASSERT_NE(field(dialog, 6039), nullptr);
        EXPECT_FALSE(field(dialog, 6039)->isEnabled());
        EXPECT_FALSE(button(dialog, 6069)->isEnabled());
        // In the plane there is no third coordinate.
        EXPECT_FALSE(field(dialog, 6042)->isVisibleTo(&dialog));
        button(dialog, 6068)->click();
        EXPECT_TRUE(field(dialog, 6039)->isEnabled());
        EXPECT_EQ(field(dialog, 6038)->text(), "1");
        field(dialog, 6039)->setText("peak");
        field(dialog, 6040)->setText("1");
        field(dialog, 6041)->setText("0.5");
        auto* horizontal = dialog.findChild<QComboBox*>("6136");
        horizontal->setCurrentIndex(horizontal->findData(1));
        ASSERT_TRUE(ok(dialog));
        ASSERT_EQ(dialog.Texts().size(), 1u);
        const PlotText& t = dialog.Texts()[0];
        EXPECT_EQ(t.text, "peak");
        EXPECT_EQ(t.position.x, 1);
        EXPECT_EQ(t.position.y, 0.5);
        EXPECT_EQ(t.horizontalAlign, 1);
        EXPECT_TRUE(t.orientationDefault);
        EXPECT_TRUE(t.font.useDefault);
    }
    for (const char* text : {"A", "B", "C"}) plot.AddPlotText(text);
    plot.SetPlotTextPosition(0, "header");
    plot.SetPlotTextAlign(1, "left,top");
    {
        SCOPED_TRACE("one header; the footer has no vertical alignment");
        CPlotTextDlg dialog(nullptr);
        dialog.LoadFromPlot(plot);
        EXPECT_TRUE(button(dialog, 6080)->isEnabled());
        EXPECT_FALSE(dialog.findChild<QComboBox*>("6137")->isEnabled());
        field(dialog, 6038)->setText("2");
        EXPECT_EQ(field(dialog, 6039)->text(), "B");
        EXPECT_FALSE(button(dialog, 6080)->isEnabled());
        EXPECT_TRUE(dialog.findChild<QComboBox*>("6137")->isEnabled());
        button(dialog, 6081)->click();
        EXPECT_FALSE(dialog.findChild<QComboBox*>("6137")->isEnabled());
        EXPECT_FALSE(field(dialog, 6040)->isEnabled());
        ASSERT_TRUE(ok(dialog));
        ASSERT_EQ(dialog.Texts().size(), 3u);
        EXPECT_TRUE(dialog.Texts()[0].inHeader);
        EXPECT_TRUE(dialog.Texts()[1].inFooter);
        EXPECT_EQ(dialog.Texts()[1].verticalAlign, 0);
    }
    {
        SCOPED_TRACE("deleting the last of three texts");
        CPlotTextDlg dialog(nullptr);
        dialog.LoadFromPlot(plot);
        field(dialog, 6038)->setText("3");
        button(dialog, 6069)->click();
        EXPECT_EQ(field(dialog, 6038)->text(), "2");
        EXPECT_EQ(field(dialog, 6039)->text(), "B");
        ASSERT_TRUE(ok(dialog));
        EXPECT_EQ(dialog.Texts().size(), 2u);
    }
    {
        SCOPED_TRACE("a position that is not a number");
        shown_.clear();
        CPlotTextDlg dialog(nullptr);
        dialog.LoadFromPlot(plot);
        field(dialog, 6038)->setText("2");
        field(dialog, 6040)->setText("left");
        EXPECT_FALSE(ok(dialog));
        EXPECT_TRUE(ShownPart("position")) << ::testing::PrintToString(shown_);
        // Moving to another text keeps the one with the fault shown.
        field(dialog, 6038)->setText("3");
        EXPECT_EQ(field(dialog, 6039)->text(), "B");
    }
    plot.SetPlotTextOrientation(1, "[1,1]");
    {
        SCOPED_TRACE("a direction as angles");
        viewfiles::WriteInt(CPlotTextDlg::kSection, CPlotTextDlg::kVectorKey, 0);
        CPlotTextDlg dialog(nullptr);
        dialog.LoadFromPlot(plot);
        field(dialog, 6038)->setText("2");
        EXPECT_TRUE(button(dialog, 6083)->isChecked());
        EXPECT_FALSE(field(dialog, 6043)->isVisibleTo(&dialog));
        EXPECT_EQ(field(dialog, 6046)->text(), "45");
        field(dialog, 6046)->setText("90");
        ASSERT_TRUE(ok(dialog));
        const PlotText& t = dialog.Texts()[1];
        EXPECT_FALSE(t.orientationDefault);
        EXPECT_EQ(t.orientation.x, 0);
        EXPECT_NEAR(t.orientation.y, 1, 1e-12);
        EXPECT_EQ(viewfiles::ReadInt(CPlotTextDlg::kSection, CPlotTextDlg::kVectorKey, 1), 0);
    }
    {
        SCOPED_TRACE("back to vectors, remembered");
        CPlotTextDlg dialog(nullptr);
        dialog.LoadFromPlot(plot);
        field(dialog, 6038)->setText("2");
        // The angle shown (45 degrees) becomes the vector shown.
        button(dialog, 6082)->click();
        EXPECT_TRUE(field(dialog, 6043)->isVisibleTo(&dialog));
        EXPECT_NEAR(field(dialog, 6043)->text().toDouble(), std::sqrt(0.5), 1e-9);
        EXPECT_NEAR(field(dialog, 6044)->text().toDouble(), std::sqrt(0.5), 1e-9);
        ASSERT_TRUE(ok(dialog));
        EXPECT_EQ(viewfiles::ReadInt(CPlotTextDlg::kSection, CPlotTextDlg::kVectorKey, 0), 1);
    }
}

// The font of a text: following the default font disables the choices,
// leaving it shows the default font to start from; without a text there
// is nothing to follow; a size that is no whole number is told; Cancel
// leaves the font as it was.
TEST_F(PlotProperties, ATextsFontIsChosenOrFollowsTheDefault)
{
    ASSERT_TRUE(Start({}));
    PlotFont defaults;
    defaults.face = "Serif";
    defaults.size = 12;
    defaults.style = PlotFont::kItalic;
    {
        CPlotLabelsFontDlg dialog(defaults, CPlotLabelsFontDlg::kNoBackground, true, true, nullptr);
        PlotFont own;
        own.face = "Sans";
        own.size = 9;
        dialog.LoadFont(own);
        auto* face = dialog.findChild<QComboBox*>("1136");
        auto* size = dialog.findChild<QComboBox*>("1138");
        auto* style = dialog.findChild<QComboBox*>("1137");
        ASSERT_TRUE(face && size && style);
        EXPECT_FALSE(face->isEnabled());
        dialog.findChild<QAbstractButton*>("6104")->click();
        EXPECT_TRUE(face->isEnabled());
        EXPECT_EQ(face->currentText(), "Serif");
        EXPECT_EQ(size->currentText(), "12");
        size->setEditText("big");
        shown_.clear();
        dialog.findChild<QAbstractButton*>("1")->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(ShownPart("size")) << ::testing::PrintToString(shown_);
        size->setEditText("16");
        style->setCurrentIndex(style->findData(2));
        dialog.findChild<QAbstractButton*>("1")->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        PlotFont chosen;
        ASSERT_TRUE(dialog.StoreFont(chosen));
        EXPECT_EQ(chosen.face, "Serif");
        EXPECT_EQ(chosen.size, 16);
        EXPECT_EQ(chosen.style, PlotFont::kBold);
        EXPECT_FALSE(chosen.useDefault);
    }
    {
        CPlotLabelsFontDlg dialog(defaults, CPlotLabelsFontDlg::kNoBackground, false, false, nullptr);
        EXPECT_FALSE(dialog.findChild<QAbstractButton*>("6104")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QComboBox*>("1136")->isEnabled());
    }
    answer_ = [](QDialog& dialog) {
        dialog.reject();
        return 2;
    };
    PlotFont font = defaults;
    EXPECT_FALSE(RunPlotTextFontDialog(font, PlotFont(), nullptr, CPlotLabelsFontDlg::kNoBackground, false, true));
    EXPECT_EQ(font, defaults);
    answer_ = nullptr;
}

// Through the program with the engine: a text added on the view page of
// the plot's sheet is drawn into the plot's new picture and saved with the
// frame; the document opened again shows it in the dialog. (The second
// engine's plots are edited in its viewer: their texts are drawn from its
// plot file, see the engine library's tests.)
TEST_F(PlotProperties, AFreeTextIsDrawnAndSaved)
{
    constexpr int engine = 1;
    {
        const std::string path = WriteDocument("texts.tex", "$\\sin x$\n");
        LumenwriteView* view = OpenWithEngine(path, engine);
        ASSERT_NE(view, nullptr);
        const std::string before = Plot(*view);
        ASSERT_FALSE(before.empty());
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        answer_ = [](QDialog& dialog) {
            auto* texts = dynamic_cast<CPlotTextDlg*>(&dialog);
            if (!texts) return 2;
            texts->findChild<QAbstractButton*>("6068")->click();
            texts->findChild<QLineEdit*>("6039")->setText("WWWW peak WWWW");
            texts->findChild<QLineEdit*>("6040")->setText("0");
            texts->findChild<QLineEdit*>("6041")->setText("0.5");
            texts->findChild<QAbstractButton*>("1")->click();
            return texts->result() == QDialog::Accepted ? 1 : 2;
        };
        Do(*sheet, {kViewPage, {}, {6071}, {}});
        answer_ = nullptr;
        ASSERT_TRUE(Accept(sheet));
        const std::string after = FrameText(*view);
        EXPECT_NE(after.find("plotText \"WWWW peak WWWW\""), std::string::npos) << after;
        EXPECT_NE(after.find("plotTextPosition \"[0,0.5]\""), std::string::npos) << after;
        const QImage old(QString::fromStdString(PicturePath(before)));
        const QImage redrawn(QString::fromStdString(PicturePath(after)));
        ASSERT_FALSE(old.isNull());
        ASSERT_FALSE(redrawn.isNull());
        // The text's dark ink joins the axes'.
        auto dark = [](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            return count;
        };
        EXPECT_GT(dark(redrawn), dark(old) + 50);
        view = SaveAndReopen(path, engine);
        ASSERT_NE(view, nullptr);
        sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        std::string shown;
        answer_ = [&shown](QDialog& dialog) {
            if (auto* field = dialog.findChild<QLineEdit*>("6039")) shown = field->text().toStdString();
            dialog.reject();
            return 2;
        };
        Do(*sheet, {kViewPage, {}, {6071}, {}});
        answer_ = nullptr;
        EXPECT_EQ(shown, "WWWW peak WWWW");
        sheet->findChild<QPushButton*>("2")->click();
        Settle();
        host_test::StopEngine(engine);
        app_.reset();
    }
}

// What the sheet changes is drawn: an item's range, the axes, the camera
// and the lighting, through either engine. The picture the frame shows
// afterwards differs from the one before; the change is saved with the
// document, and the reopened document's sheet shows it.
TEST_F(PlotProperties, AChangeIsDrawnSavedAndShownAgain)
{
    struct Case {
        const char* name;
        int engine;
        int command;
        PageStep step;
        const char* choice;  // an entry chosen by its words on the step's page (control 6136)
        const char* saved;  // a part of the frame's text after OK
        unsigned control;  // what the reopened sheet shows on the step's page
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"an item's range", 1, kPlot2DRectangular, {kItemsPage, {}, {6071}, {}}, nullptr, "var1range \"0,12\"", 0, nullptr},
        {"boxed axes", 1, kPlot2DRectangular, {kAxesPage, {{6136, 2}}, {}, {}}, nullptr, "axesstyle \"Boxed\";", 6136, "Boxed"},
        {"the camera", 1, kPlot3DRectangular, {kViewPage, {}, {}, {{6038, "10"}, {6039, "80"}}}, nullptr, "theta 10;", 6038, "10"},
        {"the lighting", 1, kPlot3DRectangular, {kViewPage, {}, {}, {}}, "Warm", "lighting 4;", 6136, "Warm"},
        {"an item's range through the second engine",
         4,
         kPlot2DRectangular,
         {kItemsPage, {}, {6071}, {}},
         nullptr,
         "var1range \"0,12\"",
         0,
         nullptr},
        {"boxed axes through the second engine",
         4,
         kPlot2DRectangular,
         {kAxesPage, {{6136, 2}}, {}, {}},
         nullptr,
         "axesstyle \"Boxed\";",
         6136,
         "Boxed"},
        {"the camera through the second engine",
         4,
         kPlot3DRectangular,
         {kViewPage, {}, {}, {{6038, "10"}, {6039, "80"}}},
         nullptr,
         "theta 10;",
         6038,
         "10"},
        {"the lighting through the second engine", 4, kPlot3DRectangular, {kViewPage, {}, {}, {}}, "Warm", "lighting 4;", 6136, "Warm"},
        {"a curve of points through the second engine",
         4,
         kPlot2DRectangular,
         {kItemsPage, {}, {6082}, {}},
         nullptr,
         "pointplot TRUE;",
         0,
         nullptr},
        {"a thick line through the second engine",
         4,
         kPlot2DRectangular,
         {kItemsPage, {{6137, 2}}, {}, {}},
         nullptr,
         "linethickness 3;",
         6137,
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("changed.tex", c.command == kPlot3DRectangular ? "$x y$\n" : "$\\sin x$\n");
        LumenwriteView* view = OpenWithEngine(path, c.engine);
        ASSERT_NE(view, nullptr);
        const std::string before = Plot(*view, c.command);
        ASSERT_FALSE(before.empty());
        const QImage old(QString::fromStdString(PicturePath(before)));
        ASSERT_FALSE(old.isNull()) << before;
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        rangeFields_ = {{6038, "0"}, {6039, "12"}, {6040, "80"}};
        Do(*sheet, c.step);
        if (c.choice) {
            auto* combo = sheet->Page(c.step.page)->findChild<QComboBox*>("6136");
            ASSERT_NE(combo, nullptr);
            const int row = combo->findText(c.choice);
            ASSERT_GE(row, 0);
            combo->setCurrentIndex(row);
            Q_EMIT combo->activated(row);
        }
        ASSERT_TRUE(Accept(sheet));
        const std::string after = FrameText(*view);
        EXPECT_NE(after.find(c.saved), std::string::npos) << after;
        const QImage redrawn(QString::fromStdString(PicturePath(after)));
        ASSERT_FALSE(redrawn.isNull()) << after;
        EXPECT_NE(redrawn, old);
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
        host_test::StopEngine(c.engine);
        app_.reset();
        view = OpenWithEngine(path, c.engine);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(FrameText(*view).find(c.saved), std::string::npos) << FrameText(*view);
        sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        if (c.shown) {
            ASSERT_TRUE(sheet->SetActivePage(c.step.page));
            QWidget* control = sheet->Page(c.step.page)->findChild<QWidget*>(QString::number(c.control));
            ASSERT_NE(control, nullptr);
            std::string shown;
            if (auto* combo = qobject_cast<QComboBox*>(control)) shown = combo->currentText().toStdString();
            else if (auto* field = qobject_cast<QLineEdit*>(control)) shown = field->text().toStdString();
            EXPECT_EQ(shown, c.shown);
        }
        sheet->findChild<QPushButton*>("2")->click();
        Settle();
        host_test::StopEngine(c.engine);
        app_.reset();
    }
}

// The pixels of a picture in a colour (the curve's: the axes and their
// texts are black and grey).
int ColouredPixels(const QImage& picture)
{
    int count = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++count;
        }
    return count;
}

// Each line style chosen on the items page is the one the engine draws
// (a broken line leaves gaps in the curve), is saved and is shown again.
TEST_F(PlotProperties, EachLineStyleIsDrawnAsChosen)
{
    struct Style {
        const char* shown;
        const char* saved;
    };
    const Style styles[] = {{"Solid", "linestyle 1;"},
                            {"Dashed", "linestyle 2;"},
                            {"Dotted", "linestyle 3;"},
                            {"Dash and dot", "linestyle 4;"},
                            {"Dash and two dots", "linestyle 5;"}};
    for (int engine : {1, 4}) {
        int dashed = 0, dotted = 0;
        for (const Style& s : styles) {
            SCOPED_TRACE(std::string(s.shown) + " through engine " + std::to_string(engine));
            const std::string path = WriteDocument("styled.tex", "$\\sin x$\n");
            LumenwriteView* view = OpenWithEngine(path, engine);
            ASSERT_NE(view, nullptr);
            const std::string before = Plot(*view);
            const int solid = ColouredPixels(QImage(QString::fromStdString(PicturePath(before))));
            ASSERT_GT(solid, 100) << before;
            CPlotPropertiesSheet* sheet = OpenSheet(*view);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
            auto* combo = sheet->Page(kItemsPage)->findChild<QComboBox*>("6136");
            ASSERT_NE(combo, nullptr);
            // A new plot's curve is solid.
            EXPECT_EQ(combo->currentText().toStdString(), "Solid");
            const int row = combo->findText(s.shown);
            ASSERT_GE(row, 0);
            Do(*sheet, {kItemsPage, {{6136, row}}, {}, {}});
            ASSERT_TRUE(Accept(sheet));
            const std::string after = FrameText(*view);
            EXPECT_NE(after.find(s.saved), std::string::npos) << after;
            const int drawn = ColouredPixels(QImage(QString::fromStdString(PicturePath(after))));
            if (row == 0) {
                EXPECT_EQ(drawn, solid);
            } else if (engine == 4 && row >= 3) {
                // The second engine draws these as its dashes or dots with
                // a symbol at each point: more than the bare line.
                EXPECT_GT(drawn, row == 3 ? dashed : dotted) << "drawn without its points";
            } else {
                EXPECT_LT(drawn, solid * 9 / 10) << "drawn without gaps";
            }
            if (row == 1) dashed = drawn;
            if (row == 2) dotted = drawn;
            // Dots leave more of the line out than dashes.
            if (row == 2) { EXPECT_LT(drawn, dashed); }
            view = SaveAndReopen(path, engine);
            ASSERT_NE(view, nullptr);
            EXPECT_NE(FrameText(*view).find(s.saved), std::string::npos);
            sheet = OpenSheet(*view);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
            combo = sheet->Page(kItemsPage)->findChild<QComboBox*>("6136");
            ASSERT_NE(combo, nullptr);
            EXPECT_EQ(combo->currentText().toStdString(), s.shown);
            sheet->findChild<QPushButton*>("2")->click();
            Settle();
            host_test::StopEngine(engine);
            app_.reset();
        }
    }
}

// A plot saved when solid was counted 0 opens solid: the items page says
// so, and redrawn it is the picture a new solid plot gives.
TEST_F(PlotProperties, AnEarlierSolidLineOpensSolid)
{
    auto boxedPicture = [&](const std::string& path, bool earlier) {
        LumenwriteView* view = OpenWithMaple(path);
        if (!view) return QImage();
        if (FrameText(*view).empty()) {
            EXPECT_NE(Plot(*view).find("linestyle 1;"), std::string::npos);
            EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kFileSave));
            host_test::StopMaple();
            app_.reset();
            // As an earlier build wrote the same plot.
            std::string text = ReadFile(path);
            const std::size_t at = text.find("linestyle 1;");
            EXPECT_NE(at, std::string::npos);
            if (earlier && at != std::string::npos) text.replace(at, 12, "linestyle 0;");
            WriteFile(path, text);
            view = OpenWithMaple(path);
            if (!view) return QImage();
        }
        CPlotPropertiesSheet* sheet = OpenSheet(*view);
        if (!sheet) return QImage();
        EXPECT_TRUE(sheet->SetActivePage(kItemsPage));
        auto* combo = sheet->Page(kItemsPage)->findChild<QComboBox*>("6136");
        EXPECT_EQ(combo ? combo->currentText().toStdString() : std::string(), "Solid");
        // Any change redraws the plot.
        Do(*sheet, {kAxesPage, {{6136, 2}}, {}, {}});
        EXPECT_TRUE(Accept(sheet));
        const std::string after = FrameText(*view);
        EXPECT_NE(after.find("linestyle 1;"), std::string::npos) << after;
        const QImage picture(QString::fromStdString(PicturePath(after)));
        host_test::StopMaple();
        app_.reset();
        return picture;
    };
    const QImage fresh = boxedPicture(WriteDocument("fresh.tex", "$\\sin x$\n"), false);
    const QImage earlier = boxedPicture(WriteDocument("earlier.tex", "$\\sin x$\n"), true);
    ASSERT_FALSE(fresh.isNull());
    ASSERT_FALSE(earlier.isNull());
    EXPECT_EQ(ColouredPixels(earlier), ColouredPixels(fresh));
    EXPECT_EQ(earlier, fresh);
}

// A list of three plotted in space is a curve in the one name it has
// (not in the plot's variables x and y): drawn by both engines, written
// in either bracket, and drawn again from the saved document.
TEST_F(PlotProperties, ASpaceCurveIsDrawnInItsOwnParameter)
{
    for (int engine : {1, 4}) {
        for (const char* tex : {"$\\left( \\cos t,\\sin t,t\\right) $\n", "$\\left[ \\cos t,\\sin t,t\\right] $\n"}) {
            SCOPED_TRACE(std::string(tex) + " through engine " + std::to_string(engine));
            shown_.clear();
            const std::string path = WriteDocument("helix.tex", tex);
            LumenwriteView* view = OpenWithEngine(path, engine);
            ASSERT_NE(view, nullptr);
            const std::string frame = Plot(*view, kPlot3DRectangular);
            ASSERT_FALSE(frame.empty()) << (shown_.empty() ? std::string() : shown_.front());
            // The axes keep their names; t is the curve's parameter.
            EXPECT_NE(frame.find("xis \\TEXUX{x}"), std::string::npos) << frame;
            EXPECT_TRUE(shown_.empty()) << shown_.front();
            // The first engine draws a curve in colour (the second in black).
            const int solid = ColouredPixels(QImage(QString::fromStdString(PicturePath(frame))));
            if (engine == 1) { EXPECT_GT(solid, 100); }
            // Its items page is a curve's: lines or points, the line's style
            // and width; no surface style or mesh.
            CPlotPropertiesSheet* sheet = OpenSheet(*view);
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(sheet->SetActivePage(kItemsPage));
            QWidget* page = sheet->Page(kItemsPage);
            ASSERT_NE(page->findChild<QComboBox*>("6144"), nullptr);
            EXPECT_TRUE(page->findChild<QComboBox*>("6144")->isVisibleTo(page));
            EXPECT_EQ(page->findChild<QComboBox*>("6144")->currentText().toStdString(), "Lines");
            EXPECT_FALSE(page->findChild<QComboBox*>("6142")->isVisibleTo(page));
            EXPECT_FALSE(page->findChild<QComboBox*>("6143")->isEnabled());
            EXPECT_TRUE(page->findChild<QComboBox*>("6140")->isEnabled());
            EXPECT_FALSE(page->findChild<QComboBox*>("6141")->isEnabled());
            auto* style = page->findChild<QComboBox*>("6139");
            ASSERT_NE(style, nullptr);
            ASSERT_TRUE(style->isEnabled());
            // Drawn as points, the curve has a symbol and no line style.
            Do(*sheet, {kItemsPage, {{6144, 1}}, {}, {}});
            EXPECT_TRUE(page->findChild<QComboBox*>("6141")->isEnabled());
            EXPECT_FALSE(style->isEnabled());
            Do(*sheet, {kItemsPage, {{6144, 0}}, {}, {}});
            ASSERT_TRUE(style->isEnabled());
            EXPECT_EQ(style->currentText().toStdString(), "Solid");
            Do(*sheet, {kItemsPage, {{6139, style->findText("Dashed")}}, {}, {}});
            Picture(*sheet, "plot-sheet-space-curve-items");
            ASSERT_TRUE(Accept(sheet));
            const std::string dashed = FrameText(*view);
            EXPECT_TRUE(shown_.empty()) << shown_.front();
            EXPECT_NE(dashed.find("linestyle 2;"), std::string::npos) << dashed;
            EXPECT_NE(PicturePath(dashed), PicturePath(frame));
            if (engine == 1) { EXPECT_LT(ColouredPixels(QImage(QString::fromStdString(PicturePath(dashed)))), solid * 9 / 10); }
            // Opened again, any change draws the curve again.
            view = SaveAndReopen(path, engine);
            ASSERT_NE(view, nullptr);
            sheet = OpenSheet(*view);
            ASSERT_NE(sheet, nullptr);
            Do(*sheet, {kAxesPage, {{6136, 2}}, {}, {}});
            ASSERT_TRUE(Accept(sheet));
            const std::string after = FrameText(*view);
            EXPECT_NE(PicturePath(after), PicturePath(dashed));
            EXPECT_FALSE(QImage(QString::fromStdString(PicturePath(after))).isNull());
            if (engine == 1) { EXPECT_GT(ColouredPixels(QImage(QString::fromStdString(PicturePath(after)))), 100); }
            EXPECT_TRUE(shown_.empty()) << shown_.front();
            if (const char* keep = std::getenv("LW_DIALOG_PICTURES"); keep && *keep)
                std::filesystem::copy_file(PicturePath(after), std::string(keep) + "/space-curve-" + std::to_string(engine) + ".png",
                                           std::filesystem::copy_options::overwrite_existing);
            host_test::StopEngine(engine);
            app_.reset();
        }
    }
}

// Placement letters and their bits, both ways.
TEST(FramePlacement, LettersAndBitsAgree)
{
    struct Case {
        const char* letters;
        std::uint16_t bits;
        const char* written;
    };
    const Case cases[] = {
        {"", 0xE0, "ptb"},  // no float letters: page, top, bottom
        {"i", 0xE1, "iptb"}, {"ftbp", 0xE4, "fptb"}, {"fh", 0x14, "fh"}, {"dwX", 0x3E2, "dptbwX"}, {"fb*T", 0xC084, "fbT*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        EXPECT_EQ(CPlotObjFramePage::ParsePlacementLetters(c.letters), c.bits);
        EXPECT_EQ(CPlotObjFramePage::WritePlacementLetters(c.bits), c.written);
        EXPECT_EQ(CPlotObjFramePage::ParsePlacementLetters(c.written), c.bits);
    }
    // Floating with no place to go still goes somewhere.
    EXPECT_EQ(CPlotObjFramePage::WritePlacementLetters(0x04), "ftbp");
}

}  // namespace
