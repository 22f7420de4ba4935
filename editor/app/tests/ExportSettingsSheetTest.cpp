// Tools > Export Settings through the running program: each page writes
// what the next export reads, so exporting the same document after a
// change shows it; Cancel and pages never opened write nothing; the
// export dialog offers the same sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "AppTestSupport.h"
#include "DocumentWindowFixture.h"
#include "ExportSettingsSheet.h"
#include "FileDialogs.h"
#include "LumenwriteApp.h"
#include "MainFrame.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {


class ExportSettings : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) {
            auto* sheet = dynamic_cast<CExportSettingsDlg*>(&dialog);
            if (!sheet) return 2;
            ++opened_;
            if (act_) act_(*sheet);
            if (cancel_) {
                sheet->reject();
                return 2;
            }
            sheet->findChild<QPushButton*>("1")->click();
            return sheet->result() == QDialog::Accepted ? 1 : 2;
        });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }
    void Run(std::function<void(CExportSettingsDlg&)> act, bool cancel = false)
    {
        act_ = std::move(act);
        cancel_ = cancel;
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExportSettings));
        QCoreApplication::processEvents();
    }
    static void Click(CExportSettingsDlg& sheet, int page, unsigned id)
    {
        ASSERT_TRUE(sheet.SetActivePage(page));
        auto* button = sheet.Page(page)->findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // The document exported as the type of that extension; the file's text.
    std::string Export(const char* extension)
    {
        app_->Settings()->WriteString(748, 750, TextString(extension), RegistryStore::kHiveUser);
        const std::string target = documents_ + "/out" + std::to_string(++exports_) + extension;
        dialogAnswers_ = {target};
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kExport));
        return app_test::ReadFile(target);
    }
    int Setting(int section, int key)
    {
        int value = -1;
        return app_->Settings()->GetInt(section, key, value, RegistryStore::kHiveUser) ? value : -1;
    }

    std::function<void(CExportSettingsDlg&)> act_;
    bool cancel_ = false;
    int opened_ = 0;
    int exports_ = 0;
};

TEST_F(ExportSettings, HtmlMathematicsFollowsTheChoiceOfTheHtmlPage)
{
    ASSERT_NE(StartShown(WriteDocument("sum.tex", "A sum $a+b$ here.\n\n")), nullptr);
    // Pictures (the default), then MathML, then pictures again; a
    // cancelled change changes nothing.
    struct Case {
        unsigned radio;
        bool cancel;
        bool mathml;
    } cases[] = {{6079, true, false}, {6079, false, true}, {6090, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radio << (c.cancel ? " cancelled" : ""));
        Run([&c](CExportSettingsDlg& sheet) { Click(sheet, CExportSettingsDlg::kHtml, c.radio); }, c.cancel);
        const std::string page = Export(".htm");
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(page.find("<math") != std::string::npos, c.mathml) << page;
        EXPECT_EQ(page.find("<img") != std::string::npos, !c.mathml) << page;
    }
    EXPECT_EQ(Setting(769, 771), 0);
    EXPECT_EQ(Setting(769, 772), 1);
}

TEST_F(ExportSettings, RtfEquationsArePicturesOrEquationObjectsAsChosen)
{
    ASSERT_NE(StartShown(WriteDocument("sum.tex", "A sum $a+b$ here.\n\n")), nullptr);
    Run([](CExportSettingsDlg& sheet) { Click(sheet, CExportSettingsDlg::kRtf, 6079); });
    const std::string pictures = Export(".rtf");
    ASSERT_NE(pictures.find("\\pict"), std::string::npos) << pictures.substr(0, 2000);
    EXPECT_EQ(pictures.find("\\objclass"), std::string::npos);
    Run([](CExportSettingsDlg& sheet) { Click(sheet, CExportSettingsDlg::kRtf, 6080); });
    const std::string objects = Export(".rtf");
    EXPECT_NE(objects.find("{\\*\\objclass Equation.3}"), std::string::npos);
}

TEST_F(ExportSettings, TheRtfPageWritesTheEquationKindAndItsTranslatorOnlyForTheExtendedEditor)
{
    ASSERT_TRUE(Start({WriteDocument("a.tex", "Words.\n")}));
    const std::string translator = documents_ + "/equations.tdl";
    app_test::WriteFile(translator, "translator");
    // Standard objects: the translator's settings stay as they were.
    const int sizes = Setting(789, 793);
    ASSERT_TRUE(sizes == 0 || sizes == 1) << sizes;
    Run([](CExportSettingsDlg& sheet) {
        Click(sheet, CExportSettingsDlg::kRtf, 6080);
        // Greyed for the standard objects.
        EXPECT_FALSE(sheet.Page(CExportSettingsDlg::kRtf)->findChild<QWidget*>("6068")->isEnabled());
    });
    EXPECT_EQ(Setting(789, 790), 1);
    EXPECT_EQ(Setting(789, 793), sizes);
    // The extended editor with a file chosen through Browse.
    dialogAnswers_ = {translator};
    bool shown = false;
    Run([&shown](CExportSettingsDlg& sheet) {
        Click(sheet, CExportSettingsDlg::kRtf, 6081);
        Click(sheet, CExportSettingsDlg::kRtf, 6068);
        shown = sheet.Page(CExportSettingsDlg::kRtf)->findChild<QAbstractButton*>("6104")->isChecked();
        Click(sheet, CExportSettingsDlg::kRtf, 6104);
    });
    EXPECT_EQ(Setting(789, 790), 2);
    EXPECT_EQ(Setting(789, 793), shown ? 0 : 1);
    TextString stored;
    ASSERT_TRUE(app_->Settings()->GetString(789, 794, stored, RegistryStore::kHiveUser));
    EXPECT_EQ(std::string(stored.c_str()), translator);
}

TEST_F(ExportSettings, ThePicturesPageKeepsItsOwnDisplayBitsAndBoundsTheMagnification)
{
    ASSERT_NE(StartShown(WriteDocument("a.tex", "Words.\n")), nullptr);
    app_->Settings()->WriteInt(1013, 1018, 0x85, RegistryStore::kHiveUser);
    struct Case {
        const char* zoom;
        bool viewOptions;
        int flags, stored;
    } cases[] = {
        // Its own display bits are kept (with 0x40); the view's options
        // replace them by 0x20; an empty or zero magnification is the
        // default, a large one the largest.
        {"150", false, 0x85 | 0x40, 150},
        {"", false, 0x85 | 0x40, 100},
        {"0", true, 0x80 | 0x20, 100},
        {"1000", false, 0x80 | 0x40, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        Run([&c](CExportSettingsDlg& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(CExportSettingsDlg::kPictures));
            QWidget* page = sheet.Page(CExportSettingsDlg::kPictures);
            auto* own = page->findChild<QAbstractButton*>("6115");
            ASSERT_NE(own, nullptr);
            if (own->isChecked() != c.viewOptions) own->click();
            page->findChild<QComboBox*>("6136")->setEditText(c.zoom);
        });
        EXPECT_EQ(Setting(1013, 1018), c.flags);
        EXPECT_EQ(Setting(1013, 1019), c.stored);
    }
}

// A picture frame of an HTML page is written as its picture, converted,
// placed and named as the web page's graphics settings say (the same
// settings the Pictures page edits), with the frame's name as the
// picture's alternative text; each change of a rule shows in the page.
TEST_F(ExportSettings, AFramesPictureOnAPageFollowsTheWebGraphicsRules)
{
    QImage pink(60, 40, QImage::Format_RGB32);
    pink.fill(QColor(230, 20, 160));
    ASSERT_TRUE(pink.save(QString::fromStdString(documents_ + "/pink.png")));
    ASSERT_NE(StartShown(WriteDocument("frame.tex", "Before.\n\n\\FRAME{itbpF}{2in}{1.3333in}{0pt}{}{}{Pink square}{\\special{"
                                                    "language \"Lumenwrite\";type \"GRAPHIC\";valid_file \"F\";width 2in;"
                                                    "height 1.3333in;depth 0pt;filename 'pink.png';}}\n\nAfter.\n")),
              nullptr);
    struct Case {
        const char* rule;  // the default entry: "type,mode" (0 keep, 1 never, 2 convert)
        const char* always;  // every picture written beside the page
        const char* subfolder;
        const char* source;  // the picture the page shows
        const char* magic;  // the written file's first bytes
    } cases[] = {
        {".png,0", "1", "figs", "figs/out%d__1.png", "\x89PNG"},  // always written, in its own type
        {".png,0", "0", "", "pink.png", "\x89PNG"},  // taken as the frame names it
        {".gif,2", "0", "pics", "pics/out%d__1.gif", "GIF8"},  // converted into the folder
    };
    // Formulas as pictures the editor draws, then as MathML: the frames'
    // pictures are the graphics rules' either way.
    for (const unsigned formulas : {6090u, 6079u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.rule) + " always " + c.always + " in " + c.subfolder + " formulas " + std::to_string(formulas));
            Run([formulas](CExportSettingsDlg& sheet) { Click(sheet, CExportSettingsDlg::kHtml, formulas); });
            app_->Settings()->WriteString(769, 779, TextString(c.rule), RegistryStore::kHiveUser);
            app_->Settings()->WriteString(769, 787, TextString(c.always), RegistryStore::kHiveUser);
            app_->Settings()->WriteString(769, 783, TextString(c.subfolder), RegistryStore::kHiveUser);
            const std::string page = Export(".htm");
            ASSERT_FALSE(page.empty());
            char source[64];
            std::snprintf(source, sizeof source, c.source, exports_);
            EXPECT_NE(page.find("<img src=\"" + std::string(source) + "\" alt=\"Pink square\""), std::string::npos) << page;
            const std::string written = app_test::ReadFile(documents_ + "/" + source);
            EXPECT_EQ(written.substr(0, std::strlen(c.magic)), c.magic);
        }
    // Exporting the pictures changed nothing of the document.
    EXPECT_FALSE(app_->Documents().front()->IsModified());
}

TEST_F(ExportSettings, TheExportDialogsOptionsButtonOpensTheSheet)
{
    ASSERT_NE(StartShown(WriteDocument("a.tex", "Words.\n")), nullptr);
    LumenwriteDoc* document = app_->Documents().front();
    FileTypeList* types = app_->FileTypes(LumenwriteApp::kExportTypes);
    ASSERT_NE(types, nullptr);
    ExportFileDialog dialog(app_->MainFrame(), document, documents_ + "/x.htm", *types, -1, nullptr);
    auto* options = dialog.findChild<QPushButton*>("6068");
    ASSERT_NE(options, nullptr);
    act_ = [](CExportSettingsDlg& sheet) { Click(sheet, CExportSettingsDlg::kHtml, 6079); };
    options->click();
    EXPECT_EQ(opened_, 1);
    EXPECT_EQ(Setting(769, 771), 1);
}

}  // namespace
