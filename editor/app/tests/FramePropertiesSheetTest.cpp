// A picture frame's properties through the running program: Properties on
// the frame opens its sheet beside the document; what the picture page
// changes (crop, scale, size shown, unit) reaches the frame's text, and one
// Undo takes it back; a file name of another kind, or of no file, is
// refused with the sheet left open and the document unchanged.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "DocumentWindowFixture.h"
#include "FramePropertiesSheet.h"
#include "TextConvert.h"
#include "ViewCommands.h"
#include "DialogIds.h"

namespace {

constexpr int kPicturePage = 2;

// What a person does on the picture page: boxes clicked, a unit chosen,
// then fields typed (each emptied first).
struct PictureStep {
    std::vector<unsigned> clicks;
    int unitRow = -1;
    std::vector<std::pair<unsigned, std::string>> fields;
};

class FramePropertiesSheet : public app_test::DocumentWindows {
protected:
    // A 2 by 1 inch picture (144 by 72 pixels at 72 per inch) in a frame
    // of its own size.
    LumenwriteView* OpenPictureFrame()
    {
        QImage picture(144, 72, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        picture.setDotsPerMeterX(2835);
        picture.setDotsPerMeterY(2835);
        if (!picture.save(QString::fromStdString(documents_ + "/picture.png"))) return nullptr;
        // Another picture the frame may be given.
        picture.fill(QColor(200, 40, 40));
        if (!picture.save(QString::fromStdString(documents_ + "/second.png"))) return nullptr;
        return StartShown(WriteDocument("frame.tex",
                                        "Before the picture.\n\n\\FRAME{itbpF}{2in}{1in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";"
                                        "type \"GRAPHIC\";display \"PICT\";valid_file \"F\";width 2in;height 1in;depth 0pt;"
                                        "filename 'picture.png';}}\n"));
    }
    static void Settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Properties on the frame, the document's last object: its sheet.
    CFramePropSheet* OpenSheet(LumenwriteView& view)
    {
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kObjectProperties));
        Settle();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* sheet = dynamic_cast<CFramePropSheet*>(top)) return sheet;
            for (QWidget* w : top->findChildren<QWidget*>())
                if (auto* sheet = dynamic_cast<CFramePropSheet*>(w)) return sheet;
        }
        return nullptr;
    }
    static void Do(CFramePropSheet& sheet, const PictureStep& step)
    {
        ASSERT_TRUE(sheet.SetActivePage(kPicturePage));
        QWidget* page = sheet.Page(kPicturePage);
        for (unsigned id : step.clicks) {
            auto* button = page->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_NE(button, nullptr) << "no control " << id;
            button->click();
        }
        if (step.unitRow >= 0) {
            auto* units = page->findChild<QComboBox*>("6136");
            ASSERT_NE(units, nullptr);
            units->setCurrentIndex(step.unitRow);
            Q_EMIT units->activated(step.unitRow);
        }
        for (const auto& [id, text] : step.fields) {
            auto* field = page->findChild<QLineEdit*>(QString::number(id));
            ASSERT_NE(field, nullptr) << "no field " << id;
            // Typed as a person types it: the others follow as it goes.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, QString::fromStdString(text));
        }
    }
    // OK: true when the sheet closed.
    static bool Accept(CFramePropSheet* sheet)
    {
        QPointer<CFramePropSheet> alive(sheet);
        sheet->findChild<QPushButton*>("1")->click();
        Settle();
        return !alive;
    }
    static std::string FieldText(CFramePropSheet& sheet, unsigned id)
    {
        auto* field = sheet.Page(kPicturePage)->findChild<QLineEdit*>(QString::number(id));
        return field ? field->text().toStdString() : std::string();
    }
    // With LW_DIALOG_PICTURES naming a folder, the page is kept there.
    static void Picture(CFramePropSheet& sheet, const char* name)
    {
        const char* folder = std::getenv("LW_DIALOG_PICTURES");
        if (folder && *folder) sheet.grab().save(QString("%1/%2.png").arg(folder, name));
    }
    bool Shown(unsigned id) const
    {
        const std::string text = GetResText(id).c_str();
        const std::string start = text.substr(0, text.find('%'));
        for (const std::string& shown : shown_)
            if (shown.find(start) != std::string::npos) return true;
        return false;
    }
};

// The picture page's fields and choices: the frame's text carries the
// change, and one Undo brings the frame back as it was.
TEST_F(FramePropertiesSheet, PicturePageChangesTheFrameAndUndoTakesItBack)
{
    struct Case {
        const char* name;
        PictureStep step;
        std::vector<const char*> written;  // parts of the frame's text after OK
    };
    const std::vector<Case> cases = {
        // A quarter of the width cut from the left: the frame narrows with it.
        {"crop from the left", {{}, -1, {{6038, "0.5"}}}, {"{1.5in}{1in}", "cropleft \"0.25\""}},
        {"crop from the top", {{}, -1, {{6039, "0.25"}}}, {"{2in}{0.75in}", "croptop \"0.75\""}},
        // With the aspect ratio kept half the scale across is half down too.
        {"half the scale, aspect kept", {{6104}, -1, {{6042, "50"}}}, {"{1in}{0.5in}"}},
        // Without it only the width changes.
        {"wider, aspect released", {{}, -1, {{6044, "3"}}}, {"{3in}{1in}"}},
        // Larger than a frame may be: limited to 22 inches.
        {"too wide", {{}, -1, {{6044, "30"}}}, {"{22in}{1in}"}},
        {"in centimetres", {{}, 1, {}}, {"{5.08cm}{2.54cm}"}},
        {"another picture file", {{}, -1, {{6046, "second.png"}}}, {"filename 'second.png'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = OpenPictureFrame();
        ASSERT_NE(view, nullptr);
        CFramePropSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->PageCount(), 3);
        Do(*sheet, c.step);
        Picture(*sheet, c.name);
        ASSERT_TRUE(Accept(sheet));
        const std::string after = MarkupText(*view);
        for (const char* part : c.written) EXPECT_NE(after.find(part), std::string::npos) << part << " in\n" << after;
        ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kEditUndo));
        Settle();
        const std::string undone = MarkupText(*view);
        EXPECT_NE(undone.find("\\FRAME{itbpF}{2in}{1in}{0pt}"), std::string::npos) << undone;
        for (const char* part : c.written) EXPECT_EQ(undone.find(part), std::string::npos) << part << " in\n" << undone;
        app_.reset();
        QApplication::processEvents();
    }
}

// The sheet of a picture frame: size, key and captions, picture, and what
// the picture page shows.
TEST_F(FramePropertiesSheet, APictureFrameShowsItsPictureOnItsThirdPage)
{
    LumenwriteView* view = OpenPictureFrame();
    ASSERT_NE(view, nullptr);
    CFramePropSheet* sheet = OpenSheet(*view);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isModal());
    ASSERT_EQ(sheet->PageCount(), 3);
    EXPECT_EQ(sheet->Page(0)->TemplateId(), 6393u);
    EXPECT_EQ(sheet->Page(1)->TemplateId(), 6394u);
    EXPECT_EQ(sheet->Page(2)->TemplateId(), dialogid::kPictPropPage);
    ASSERT_TRUE(sheet->SetActivePage(kPicturePage));
    QWidget* page = sheet->Page(kPicturePage);
    EXPECT_EQ(page->findChild<QLabel*>("6011")->text().toStdString(), "2.00 inches");
    EXPECT_EQ(page->findChild<QLabel*>("6012")->text().toStdString(), "1.00 inches");
    EXPECT_EQ(FieldText(*sheet, 6042), "100");
    EXPECT_EQ(FieldText(*sheet, 6044), "2.00");
    EXPECT_EQ(FieldText(*sheet, 6046), "picture.png");
    EXPECT_TRUE(page->findChild<QAbstractButton*>("6078")->isChecked());
    // Typing the width with the aspect ratio kept: the height follows.
    page->findChild<QAbstractButton*>("6104")->click();
    auto* width = page->findChild<QLineEdit*>("6044");
    width->selectAll();
    QTest::keyClick(width, Qt::Key_Delete);
    QTest::keyClicks(width, "4");
    EXPECT_EQ(FieldText(*sheet, 6045), "2.00");
    EXPECT_EQ(FieldText(*sheet, 6043), "200");
    EXPECT_TRUE(page->findChild<QAbstractButton*>("6080")->isChecked());
    sheet->findChild<QPushButton*>("2")->click();
    Settle();
}

// A file name the frame cannot take: the page says why and keeps the
// sheet open; Cancel then leaves the document as it was.
TEST_F(FramePropertiesSheet, AFileNameThatCannotBeTakenKeepsTheSheetOpen)
{
    struct Case {
        const char* name;
        const char* typed;
        unsigned alert;
        const char* shownAfter;  // the file field after the alert
    };
    const Case cases[] = {
        {"another kind of file", "other.jpg", 5145, "other.png"},
        {"no such file", "missing.png", 5186, "picture.png"},
        {"a character TeX reads", "pic{1}.png", 5979, "pic{1}.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = OpenPictureFrame();
        ASSERT_NE(view, nullptr);
        CFramePropSheet* sheet = OpenSheet(*view);
        ASSERT_NE(sheet, nullptr);
        const std::string before = MarkupText(*view);
        Do(*sheet, {{}, -1, {{6046, c.typed}}});
        shown_.clear();
        EXPECT_FALSE(Accept(sheet));
        EXPECT_TRUE(Shown(c.alert));
        EXPECT_EQ(FieldText(*sheet, 6046), c.shownAfter);
        sheet->findChild<QPushButton*>("2")->click();
        Settle();
        EXPECT_EQ(MarkupText(*view), before);
        app_.reset();
        QApplication::processEvents();
    }
}

}  // namespace
