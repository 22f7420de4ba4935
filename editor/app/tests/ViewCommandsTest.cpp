// The editing view's commands on an opened document, chosen through the
// main frame as from a menu: their menu states for each kind of selection,
// what each does to the document, the insert and save commands with files,
// the context menu, and bad input (missing or unreadable files, read-only
// documents) told clearly with nothing lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "ComputeOperations.h"
#include "PromptDialogs.h"
#include "SpinEdit.h"
#include "ChildFrame.h"
#include "Clipboard.h"
#include "DocumentWindowFixture.h"
#include "EditCommand.h"
#include "EditController.h"
#include "FileTypeList.h"
#include "GraphicsService.h"
#include "LumenwriteApp.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MainFrame.h"
#include "OptionSlots.h"
#include "AlertRecorder.h"
#include "HostEngine.h"
#include "EngineManager.h"
#include "EngineWrapper.h"
#include "mupad/MupadEngine.h"
#include "MupadPlotSession.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "BitmapGrid.h"
#include "ChoiceDialogs.h"
#include "DelimiterDialogs.h"
#include "ObjectDialogAnswers.h"
#include "TypesetOutputDlg.h"
#include "NoticeDialog.h"
#include "SubDocumentDlg.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include "settings/IniDbase.h"
#include "platform/proc/Process.h"
#include "DialogIds.h"

namespace {

namespace fs = std::filesystem;
using namespace viewcmd;


class ViewCommands : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        // What an earlier test left on the clipboard would add the paste
        // commands to the menus these tests count.
        app_test::Qt();
        QGuiApplication::clipboard()->clear();
        SetViewDialogHooks(
            [this](FileDialogChoice& choice) {
                files_.push_back(choice);
                if (fileAnswers_.empty()) return false;
                choice.path = fileAnswers_.front();
                fileAnswers_.pop_front();
                return !choice.path.empty();
            },
            [this](unsigned templateId, std::vector<DialogField>& fields) {
                forms_.push_back(templateId);
                offered_ = fields;
                if (formAnswers_.empty()) return 2;
                const std::vector<std::string> answer = formAnswers_.front();
                formAnswers_.pop_front();
                // A text field takes the answer, the others its number.
                for (std::size_t i = 0; i < answer.size() && i < fields.size(); ++i) {
                    if (fields[i].kind == DialogField::kText) fields[i].text = answer[i];
                    else fields[i].number = std::stoi(answer[i]);
                }
                return 1;
            });
        // The delimiter dialogs take the same answers as the forms: brackets
        // (left, right cell), fractions (rule, size, delimiters, left, right).
        SetViewModalHook([this](QDialog& dialog) -> int {
            if (auto* accent = dynamic_cast<CAccentDlg*>(&dialog)) return AnswerAccent(*accent);
            if (auto* number = dynamic_cast<CNumberPromptDlg*>(&dialog)) return AnswerNumber(*number);
            if (auto* choice = dynamic_cast<CBitmapChoiceDlg*>(&dialog)) return AnswerChoice(*choice);
            if (auto* field = dynamic_cast<CTexButtonDlg*>(&dialog)) return AnswerField(*field);
            if (auto* key = dynamic_cast<CTexButtonNameDlg*>(&dialog)) return AnswerKey(*key);
            if (auto* reference = dynamic_cast<CTexButtonRefDlg*>(&dialog)) return AnswerReference(*reference);
            if (dynamic_cast<CObjectDlg*>(&dialog)) return AnswerObject(dialog);
            if (auto* sub = dynamic_cast<CSubDocumentDlg*>(&dialog)) return AnswerSubDocument(*sub);
            if (auto* notice = dynamic_cast<CNoticeDlg*>(&dialog)) {
                notices_.push_back(notice->windowTitle().toStdString());
                if (noticeAnswer_ == QDialog::Accepted) notice->accept();
                else notice->reject();
                return notice->result();
            }
            if (dynamic_cast<CTypesetOutputDlg*>(&dialog)) {
                // A compile runs TeX alone.
                dialog.accept();
                return dialog.result();
            }
            auto* delimiters = dynamic_cast<DelimiterDialogBase*>(&dialog);
            if (!delimiters) return QDialog::Rejected;
            auto* fraction = dynamic_cast<CGenFractionDlg*>(&dialog);
            forms_.push_back(fraction ? dialogid::kGenFractionDlg : dialogid::kBracketsDlg);
            // What the dialog offers, in the order of its answers.
            offered_.clear();
            if (fraction) {
                for (int number : {fraction->Rule(), fraction->Size(), fraction->DelimitersOn() ? 1 : 0})
                    offered_.push_back(form::Number("", number));
            }
            offered_.push_back(form::Number("", delimiters->LeftIndex()));
            offered_.push_back(form::Number("", delimiters->RightCell()));
            if (formAnswers_.empty()) return QDialog::Rejected;
            std::vector<int> answer;
            for (const std::string& field : formAnswers_.front()) answer.push_back(std::stoi(field));
            formAnswers_.pop_front();
            if (fraction) {
                answer.resize(5, 0);
                fraction->Radio(CGenFractionDlg::kFirstRule + static_cast<unsigned>(answer[0]))->click();
                fraction->Radio(CGenFractionDlg::kFirstSize + static_cast<unsigned>(answer[1]))->click();
                if (fraction->DelimitersOn() != (answer[2] != 0)) fraction->DelimitersBox()->click();
                fraction->SetChoice(answer[3], answer[4]);
            } else {
                answer.resize(2, 0);
                delimiters->SetChoice(answer[0], answer[1]);
            }
            dialog.accept();
            return dialog.result();
        });
    }
    // The number prompt answers its number typed into the field.
    int AnswerNumber(CNumberPromptDlg& dialog)
    {
        forms_.push_back(dialogid::kNumberPromptDlg);
        int low = 0, high = 0;
        dialog.Field()->GetRange(&low, &high);
        offered_ = {form::Number("", dialog.Value(), low, high)};
        if (formAnswers_.empty()) return QDialog::Rejected;
        dialog.Field()->selectAll();
        QTest::keyClicks(dialog.Field(), QString::fromStdString(formAnswers_.front().at(0)));
        formAnswers_.pop_front();
        dialog.accept();
        return dialog.result();
    }
    // The accent dialog answers (negated, accent) with a click on the cell
    // as the user would; -1 clicks the chosen cell off.
    int AnswerAccent(CAccentDlg& dialog)
    {
        forms_.push_back(dialogid::kAccentDlg);
        offered_ = {form::Number("", dialog.Negated() ? 1 : 0), form::Number("", dialog.Accent())};
        if (formAnswers_.empty()) return QDialog::Rejected;
        const std::vector<std::string> answer = formAnswers_.front();
        formAnswers_.pop_front();
        if ((std::stoi(answer.at(0)) != 0) != dialog.Negated()) dialog.NegationBox()->click();
        const int accent = std::stoi(answer.at(1));
        const auto click = [](CBitmapGrid& grid, int cell) { QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(cell).center()); };
        if (accent < 0 && dialog.Accent() >= 0) {
            if (dialog.Accent() < CAccentDlg::kUpperCount) click(dialog.Upper(), dialog.Accent());
            else click(dialog.Lower(), dialog.Accent() - CAccentDlg::kUpperCount);
        } else if (accent >= CAccentDlg::kUpperCount) {
            click(dialog.Lower(), accent - CAccentDlg::kUpperCount);
        } else if (accent >= 0 && accent != dialog.Accent()) {
            click(dialog.Upper(), accent);
        }
        dialog.accept();
        return dialog.result();
    }
    // A TeX or HTML field answers (label, code, label shown) typed and
    // ticked as a person would.
    int AnswerField(CTexButtonDlg& dialog)
    {
        forms_.push_back(dialogid::kTexButtonDlg);
        offered_ = {form::Text("", dialog.Label()), form::Text("", dialog.Code()), form::Number("", dialog.ShowLabel() ? 1 : 0)};
        if (formAnswers_.empty()) return QDialog::Rejected;
        const std::vector<std::string> answer = formAnswers_.front();
        formAnswers_.pop_front();
        if ((answer.at(2) != "0") != dialog.ShowLabelBox()->isChecked()) dialog.ShowLabelBox()->click();
        dialog.LabelEdit()->selectAll();
        QTest::keyClicks(dialog.LabelEdit(), QString::fromStdString(answer.at(0)));
        dialog.CodeEdit()->selectAll();
        QTest::keyClicks(dialog.CodeEdit(), QString::fromStdString(answer.at(1)));
        dialog.accept();
        return dialog.result();
    }
    // The sub-document dialog answers (folder, name, left out): the folder
    // chosen as its button does, the name typed, the box set, then OK.
    int AnswerSubDocument(CSubDocumentDlg& dialog)
    {
        forms_.push_back(kSubDocument);
        if (formAnswers_.empty()) return QDialog::Rejected;
        const std::vector<std::string> answer = formAnswers_.front();
        formAnswers_.pop_front();
        dialog.ChooseFolder(answer.at(0));
        dialog.Files()->setCurrentText(QString::fromStdString(answer.at(1)));
        dialog.ExcludeBox()->setChecked(answer.at(2) == "1");
        dialog.accept();
        return dialog.result();
    }
    // A key's dialog answers its key typed over the box's text.
    int AnswerKey(CTexButtonNameDlg& dialog)
    {
        forms_.push_back(dialogid::kTexButtonNameDlg);
        offered_ = {form::Text("", dialog.NameCombo()->currentText().toStdString())};
        if (formAnswers_.empty()) return QDialog::Rejected;
        dialog.NameCombo()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.NameCombo()->lineEdit(), QString::fromStdString(formAnswers_.front().at(0)));
        formAnswers_.pop_front();
        dialog.accept();
        return dialog.result();
    }
    // A reference answers (name, kind position): the name typed, the kind's
    // radio clicked.
    int AnswerReference(CTexButtonRefDlg& dialog)
    {
        forms_.push_back(dialog.TemplateId());
        offered_ = {form::Text("", dialog.NameCombo()->currentText().toStdString()), form::Number("", dialog.Position())};
        if (formAnswers_.empty()) return QDialog::Rejected;
        const std::vector<std::string> answer = formAnswers_.front();
        formAnswers_.pop_front();
        dialog.NameCombo()->lineEdit()->selectAll();
        QTest::keyClicks(dialog.NameCombo()->lineEdit(), QString::fromStdString(answer.at(0)));
        dialog.Radio(CTexButtonRefDlg::kFirstKind + static_cast<unsigned>(std::stoi(answer.at(1))))->click();
        dialog.accept();
        return dialog.result();
    }
    int AnswerObject(QDialog& dialog)
    {
        std::vector<int> answer;
        const bool answered = !formAnswers_.empty();
        if (answered) {
            for (const std::string& field : formAnswers_.front()) answer.push_back(std::stoi(field));
            formAnswers_.pop_front();
        }
        int result = QDialog::Rejected;
        const auto seen = app_test::AnswerObjectDialog(dialog, answered ? &answer : nullptr, result);
        forms_.push_back(seen->templateId);
        offered_.clear();
        for (int number : seen->offered) offered_.push_back(form::Number("", number));
        return result;
    }
    int AnswerChoice(CBitmapChoiceDlg& dialog)
    {
        forms_.push_back(dialogid::kBitmapChoiceDlg);
        offered_ = {form::Number("", dialog.Chosen())};
        if (formAnswers_.empty()) return QDialog::Rejected;
        const int cell = std::stoi(formAnswers_.front().at(0));
        formAnswers_.pop_front();
        QTest::mouseClick(&dialog.Palette(), Qt::LeftButton, {}, dialog.Palette().CellRect(cell).center());
        dialog.accept();
        return dialog.result();
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        SetViewDialogHooks(nullptr, nullptr);
        if (!readOnly_.empty()) chmod(readOnly_.c_str(), 0644);
        DocumentWindows::TearDown();
    }

    // The test document opened in its window; its view.
    LumenwriteView* Open(bool readOnly = false)
    {
        const std::string path = Copy("docview/viewcmds.tex");
        if (readOnly) {
            chmod(path.c_str(), 0444);
            readOnly_ = path;
        }
        if (!Start({path})) return nullptr;
        return app_->ActiveView();
    }
    // Ends the program; the document's file is writable again.
    void Close()
    {
        app_.reset();
        if (!readOnly_.empty()) chmod(readOnly_.c_str(), 0644);
        readOnly_.clear();
    }
    std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }
    bool Run(unsigned command) { return app_->MainFrame()->OnCommand(command); }
    bool Request(LumenwriteView& view, std::int32_t code)
    {
        EngineRequest request(code, view.GetDocument().CommandTarget());
        return view.ExecuteRequest(request);
    }
    // The frame's menu item after the update before its menu opens.
    std::pair<bool, bool> Item(unsigned command)
    {
        QAction* action = app_->MainFrame()->CommandAction(command);
        app_->MainFrame()->OnUpdateCommand(command, action);
        return {action->isEnabled(), action->isChecked()};
    }
    // The document opened, the Maple engine started and all selected; its
    // view, or null.
    LumenwriteView* SelectAllWithMaple(const std::string& path, host_test::FolderSettings& settings)
    {
        if (!Start({path}) || !app_->ActiveView() || !host_test::StartMaple(settings) || !Run(kSelectAll)) return nullptr;
        return app_->ActiveView();
    }
    static bool Shown(const std::vector<std::string>& shown, const std::string& part)
    {
        for (const std::string& text : shown)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    std::deque<std::string> fileAnswers_;
    std::deque<std::vector<std::string>> formAnswers_;
    std::vector<FileDialogChoice> files_;
    std::vector<unsigned> forms_;
    std::vector<DialogField> offered_;  // the last form's fields as offered
    std::string readOnly_;
    std::vector<std::string> notices_;  // the captions of the notices shown
    int noticeAnswer_ = QDialog::Accepted;
};

TEST_F(ViewCommands, MenuStatesFollowTheSelectionAndTheDocumentsLock)
{
    struct Case {
        const char* name;
        bool readOnly;
        bool selectAll;
        bool cut, copy, erase, insertFile, insertFragment, saveFragment, userTool, undo;
    };
    const Case cases[] = {
        {"caret in text", false, false, false, false, false, true, true, false, true, false},
        {"text selected", false, true, true, true, true, true, true, true, true, false},
        {"read-only, caret", true, false, false, false, false, false, false, false, true, false},
        {"read-only, text selected", true, true, false, true, false, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = Open(c.readOnly);
        ASSERT_NE(view, nullptr);
        if (c.selectAll) { ASSERT_TRUE(Run(kSelectAll)); }
        EXPECT_EQ(view->HasSelection(), c.selectAll);
        EXPECT_EQ(Item(kEditCut).first, c.cut);
        EXPECT_EQ(Item(kEditCopy).first, c.copy);
        EXPECT_EQ(Item(0x1976).first, c.erase);
        EXPECT_EQ(Item(kInsertFile).first, c.insertFile);
        EXPECT_EQ(Item(kInsertFragment).first, c.insertFragment);
        EXPECT_EQ(Item(kSaveFragment).first, c.saveFragment);
        EXPECT_EQ(Item(kFirstUserTool).first, c.userTool);
        EXPECT_EQ(Item(kEditUndo).first, c.undo);
        EXPECT_TRUE(Item(kSelectAll).first);
        EXPECT_EQ(Item(kSubDocument).first, !c.readOnly);
        // Magnification 100 is checked, 200 and the dialog's other values not.
        EXPECT_EQ(Item(kZoom100), std::make_pair(true, true));
        EXPECT_EQ(Item(kZoom200), std::make_pair(true, false));
        Close();
    }
}

TEST_F(ViewCommands, UndoIsOfferedAfterAnEditAndTakesItBack)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    ASSERT_TRUE(Type(*view, u"Zebra "));
    EXPECT_TRUE(Item(kEditUndo).first);
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(Tex(*view), before);
}

TEST_F(ViewCommands, ObjectDialogsInsertWhatTheyAnswerAndRememberTheirSettings)
{
    struct Case {
        const char* name;
        unsigned command;
        unsigned form;
        std::vector<std::string> answer;
        const char* expected;
        int section, key, remembered;
    };
    const Case cases[] = {
        {"fraction", kFraction, 6262, {"1", "0", "0", "0", "0"}, "\\frac", 1093, 1094, 1},
        {"brackets", kBrackets, 6263, {"2", "10"}, "\\left", 1073, 1075, 10},
        {"sum", kOperator, 6283, {"6", "0", "0"}, "\\sum", 1069, 1070, 6},
        {"matrix of 2 rows, 3 columns", kMatrix, 6272, {"2", "3", "0", "0", "0"}, "\\MATRIX{3,2}", 1076, 1078, 3},
        {"table of 3 rows, 2 columns", kTable, 6272, {"3", "2", "0", "0"}, "\\TABLE{2,3}", 1082, 1083, 3},
        // Buttons and fields keep no settings (function names and rules have
        // dialogs of their own, tested with them).
        {"key, trimmed", kTexButton, 6281, {"  eq:first  "}, "\\QTSN{label}{eq:first}", 0, 0, 0},
        // A document without hyperlinks has two kinds of reference.
        {"reference to a page", kButtonKind, 6319, {"CaptionText", "1"}, "\\QTSN{pageref}{CaptionText}", 0, 0, 0},
        {"TeX field", kTexField, 6305, {"Field name", "\\relax", "0"}, "\\QTO{Field name}{\\relax}", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = Open();
        ASSERT_NE(view, nullptr);
        const std::string before = Tex(*view);
        formAnswers_.push_back(c.answer);
        ASSERT_TRUE(Run(c.command));
        ASSERT_FALSE(forms_.empty());
        EXPECT_EQ(forms_.back(), c.form);
        const std::string after = Tex(*view);
        EXPECT_NE(after, before);
        EXPECT_NE(after.find(c.expected), std::string::npos) << after;
        EXPECT_TRUE(view->GetDocument().IsModified());
        if (c.section != 0) {
            int remembered = -1;
            ASSERT_TRUE(app_->Settings()->GetInt(c.section, c.key, remembered, 6));
            EXPECT_EQ(remembered, c.remembered);
        }
        // Cancel changes nothing.
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(Tex(*view), after);
        app_.reset();
    }
}

TEST_F(ViewCommands, InsertingAFileAFragmentAndAPictureBringsTheirContentIn)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    // A file of a document type, through its filter.
    fileAnswers_.push_back(Copy("docview/insert.tex"));
    ASSERT_TRUE(Run(kInsertFile));
    ASSERT_FALSE(files_.empty());
    EXPECT_FALSE(files_.back().filters.empty());
    EXPECT_NE(Tex(*view).find("walrus"), std::string::npos) << Tex(*view);
    TextString folder;
    ASSERT_TRUE(app_->Settings()->GetString(706, 708, folder, 6));
    EXPECT_EQ(std::string(folder.c_str()), documents_);

    // The selection saved as a fragment comes back in where the caret is.
    ASSERT_TRUE(Run(kSelectAll));
    const std::string fragment = documents_ + "/all.frg";
    fileAnswers_.push_back(fragment);
    ASSERT_TRUE(Run(kSaveFragment));
    ASSERT_TRUE(fs::exists(fragment));
    EXPECT_NE(app_test::ReadFile(fragment).find("Plain words"), std::string::npos) << app_test::ReadFile(fragment);
    EXPECT_EQ(files_.back().defaultExtension, "frg");

    app_.reset();
    view = Open();
    ASSERT_NE(view, nullptr);
    fileAnswers_.push_back(Copy("docview/sample.frg"));
    ASSERT_TRUE(Run(kInsertFragment));
    EXPECT_NE(Tex(*view).find("Fragment otter with $a^{2}$ inside."), std::string::npos) << Tex(*view);
    EXPECT_NE(Tex(*view).find("Second fragment paragraph."), std::string::npos) << Tex(*view);

    // A picture becomes a frame that names its file (the installation
    // configures the picture types; a PNG type is given here).
    ASSERT_NE(app_->Graphics()->ImportTypes(), nullptr);
    app_->Graphics()->ImportTypes()->Add(FileType(TextString("PNG Picture,G,png.so,IB,AccuSoft,.png"), 0), false);
    fileAnswers_.push_back(Copy("docview/dot.png"));
    ASSERT_TRUE(Run(kInsertPicture));
    EXPECT_NE(Tex(*view).find("\\FRAME{"), std::string::npos) << Tex(*view);
    EXPECT_NE(Tex(*view).find("filename '" + documents_ + "/dot.png'"), std::string::npos) << Tex(*view);
    EXPECT_TRUE(shown_.empty()) << shown_.front();
}

// A picture inserted without a size is shown at its own size; one larger
// than the window is fitted into it, its proportions kept, unless the
// settings ask for pictures at their own size (721/723 off).
TEST_F(ViewCommands, APictureLargerThanTheWindowIsFittedIntoItKeepingItsProportions)
{
    // 40 by 30 inches at 96 dots an inch, all red.
    QImage big(3840, 2880, QImage::Format_RGB32);
    big.fill(Qt::red);
    big.setDotsPerMeterX(3780);
    big.setDotsPerMeterY(3780);
    const std::string picture = documents_ + "/big.png";
    ASSERT_TRUE(big.save(QString::fromStdString(picture), "PNG"));
    // The red part of the window: its box.
    struct Box {
        int left = 0, top = 0, right = -1, bottom = -1;
        int Width() const { return right - left + 1; }
        int Height() const { return bottom - top + 1; }
    };
    const auto redBox = [](const QImage& image) {
        Box box{image.width(), image.height(), -1, -1};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 200 || c.green() > 60 || c.blue() > 60) continue;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
            }
        return box;
    };
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        LumenwriteView* view = StartShown(Copy("docview/viewcmds.tex"));
        ASSERT_NE(view, nullptr);
        if (!keep) { ASSERT_TRUE(app_->Settings()->WriteInt(721, 723, 0, 2)); }
        app_->Graphics()->ImportTypes()->Add(FileType(TextString("PNG Picture,G,png.so,IB,AccuSoft,.png"), 0), false);
        fileAnswers_.push_back(picture);
        ASSERT_TRUE(Run(kInsertPicture));
        // The document's top in the window.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        const QImage page = app_test::PageArea(*view);
        const Box red = redBox(page);
        if (keep) {
            // Whole in the window, 80 percent of its height, 4 by 3.
            ASSERT_GT(red.right, red.left) << "the picture is shown";
            EXPECT_LT(red.right, page.width() - 1);
            EXPECT_LT(red.bottom, page.height() - 1);
            EXPECT_NEAR(red.Width() * 3, red.Height() * 4, 12) << red.Width() << " x " << red.Height();
            EXPECT_NEAR(red.Height(), page.height() * 8 / 10, page.height() / 10) << page.height();
        } else {
            // Not fitted: the frame's left edge runs from the window's top
            // to its bottom (the frame is 30 inches high).
            EXPECT_FALSE(red.right > red.left && red.bottom < page.height() - 1);
            int edge = 0;
            while (edge < page.width() && qGray(page.pixel(edge, page.height() / 2)) > 100) ++edge;
            ASSERT_LT(edge, page.width() / 4);
            int dark = 0;
            for (int y = 0; y < page.height(); ++y) dark += qGray(page.pixel(edge, y)) <= 100 ? 1 : 0;
            EXPECT_GT(dark, page.height() * 95 / 100);
        }
        app_.reset();
    }
}

TEST_F(ViewCommands, BadFilesAndReadOnlyDocumentsAreToldAndNothingIsLost)
{
    struct Case {
        const char* name;
        bool readOnly;
        unsigned command;
        std::string file;
        const char* message;
    };
    LumenwriteView* probe = Open();
    ASSERT_NE(probe, nullptr);
    app_.reset();
    fs::create_directories(documents_ + "/folder.tex");
    const std::string unknownPicture = documents_ + "/picture.xyz";
    app_test::WriteFile(unknownPicture, "not a picture");
    const Case cases[] = {
        {"a missing file", false, kInsertFile, documents_ + "/missing.tex", "cannot be read"},
        {"a folder in place of a file", false, kInsertFile, documents_ + "/folder.tex", "cannot be read"},
        {"a missing fragment", false, kInsertFragment, documents_ + "/missing.frg", "cannot be read"},
        {"a picture of no known type", false, kInsertPicture, unknownPicture, "cannot be read"},
        {"a read-only document", true, kInsertFile, Copy("docview/insert.tex"), "read-only"},
        {"a read-only document's fraction", true, kFraction, "", "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = Open(c.readOnly);
        ASSERT_NE(view, nullptr);
        const std::string before = Tex(*view);
        shown_.clear();
        fileAnswers_.push_back(c.file);
        formAnswers_.push_back({"1", "0", "0", "0", "0"});
        ASSERT_TRUE(Run(c.command));
        EXPECT_TRUE(Shown(shown_, c.message)) << (shown_.empty() ? "nothing shown" : shown_.front());
        EXPECT_EQ(Tex(*view), before);
        EXPECT_FALSE(view->GetDocument().IsModified());
        fileAnswers_.clear();
        formAnswers_.clear();
        Close();
    }
}

TEST_F(ViewCommands, TheContextMenuOffersWhatAppliesToTextMathematicsAndAFrame)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const auto commands = [](const std::vector<MenuItem>& items) {
        std::vector<unsigned> out;
        for (const MenuItem& item : items) out.push_back(item.command);
        return out;
    };
    // Text, nothing selected, nothing to undo: applying a tag and selecting
    // all.
    EXPECT_EQ(commands(view->ContextMenuItems(nullptr)), (std::vector<unsigned>{kApplyTag, kSelectAll}));
    // With a selection the clipboard and picture commands join.
    ASSERT_TRUE(Run(kSelectAll));
    const std::vector<unsigned> selected = commands(view->ContextMenuItems(nullptr));
    for (unsigned command : {kEditCopy, kEditCut, 0x1976u, kCopyPicture, kSavePicture})
        EXPECT_NE(std::find(selected.begin(), selected.end(), command), selected.end()) << command;

    // The caret in a cell of a new matrix: the model describes it with the
    // row and column items.
    Close();
    view = Open();
    ASSERT_NE(view, nullptr);
    formAnswers_.push_back({"2", "2", "0", "0", "0"});
    ASSERT_TRUE(Run(kMatrix));
    ASSERT_TRUE(Request(*view, 32));
    OptionSlots here;
    ASSERT_TRUE(view->Controller()->Caret().PositionProperties(here, view->Controller()->Display()->DrawState()));
    EXPECT_NE(here.Value(0), 0) << "a cell of a matrix is mathematics";
    const std::vector<unsigned> inCell = commands(view->ContextMenuItems(&here));
    for (unsigned command : {0x19F7u, 0x19F8u}) EXPECT_NE(std::find(inCell.begin(), inCell.end(), command), inCell.end()) << command;
    // Insert Rows and Insert Columns ask the model about the matrix at the
    // caret and open their dialog; one row and then two columns go in (the
    // matrix's markup counts columns, then rows).
    const auto has = [this, view](const char* text) { return Tex(*view).find(text) != std::string::npos; };
    ASSERT_TRUE(has("\\MATRIX{2,2}"));
    formAnswers_.push_back({"1", "1"});
    ASSERT_TRUE(Run(0x19F7));
    ASSERT_FALSE(forms_.empty());
    EXPECT_EQ(forms_.back(), 6273u) << "Insert Rows opens its dialog";
    EXPECT_TRUE(has("\\MATRIX{2,3}")) << Tex(*view);
    forms_.clear();
    formAnswers_.push_back({"2", "1"});
    ASSERT_TRUE(Run(0x19F8));
    ASSERT_FALSE(forms_.empty());
    EXPECT_EQ(forms_.back(), 6273u) << "Insert Columns opens its dialog";
    EXPECT_TRUE(has("\\MATRIX{4,3}")) << Tex(*view);

    // A matrix cell as the right button reports it: its row and column
    // items, the default one marked, and the matrix's Properties, named as
    // in the Edit menu, after a separator; a descriptor listing kind 0
    // first adds only Properties.
    OptionSlots cell;
    cell.AddKey(1);
    cell.AddKey(2);
    cell.SetContextKind(2);
    const std::vector<MenuItem> cellItems = view->ContextMenuItems(&cell);
    ASSERT_EQ(commands(cellItems), (std::vector<unsigned>{0x19F7, 0x19F8, viewcmd::kObjectProperties}));
    EXPECT_EQ(cellItems[0].text, "Insert Rows...");
    EXPECT_TRUE(cellItems[1].isDefault);
    EXPECT_EQ(cellItems[2].text, "Properties...");
    EXPECT_TRUE(cellItems[2].separatorBefore);
    OptionSlots none;
    none.AddKey(0);
    none.AddKey(1);
    EXPECT_EQ(commands(view->ContextMenuItems(&none)), (std::vector<unsigned>{viewcmd::kObjectProperties}));
    // The keyboard's menu names it the same.
    const std::vector<MenuItem> keyboard = view->ContextMenuItems(nullptr);
    const auto properties = std::find_if(keyboard.begin(), keyboard.end(),
                                         [](const MenuItem& item) { return item.command == viewcmd::kObjectProperties; });
    ASSERT_NE(properties, keyboard.end());
    EXPECT_EQ(properties->text, "Properties...");
    // A frame taken whole: its whole-object item first.
    OptionSlots frame;
    frame.SetValue(7, 1);
    frame.AddKey(6);
    EXPECT_EQ(commands(view->ContextMenuItems(&frame)), (std::vector<unsigned>{kWholeObject, 0x19FC}));
}

}  // namespace

namespace {

TEST_F(ViewCommands, ASubDocumentButtonPullsInItsFileWhichNamesItsParent)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    fs::create_directories(documents_ + "/parts");
    // A new sub-document one folder below: created with its parent line.
    formAnswers_.push_back({documents_ + "/parts", "one", "0"});
    ASSERT_TRUE(Run(kSubDocument));
    EXPECT_EQ(forms_.back(), kSubDocument);
    EXPECT_EQ(app_test::ReadFile(documents_ + "/parts/one.tex"), "%WYRDATA{LaTeXparent=1,1,viewcmds.tex}");
    EXPECT_NE(Tex(*view).find("\\input{parts/one.tex}"), std::string::npos) << Tex(*view);
    // Left out.
    formAnswers_.push_back({documents_, "two", "1"});
    ASSERT_TRUE(Run(kSubDocument));
    EXPECT_NE(Tex(*view).find("\\QEXCLUDE{two.tex}"), std::string::npos) << Tex(*view);

    // A name TeX cannot read: the notice asks, and Cancel there keeps
    // everything as it was; once the author ticks "do not show", it is
    // not asked again.
    std::string before = Tex(*view);
    notices_.clear();
    noticeAnswer_ = QDialog::Rejected;
    formAnswers_.push_back({documents_, "my part", "0"});
    ASSERT_TRUE(Run(kSubDocument));
    EXPECT_EQ(notices_, (std::vector<std::string>{"Typesetting under another name"}));
    EXPECT_FALSE(fs::exists(documents_ + "/my part.tex"));
    EXPECT_EQ(Tex(*view), before);
    app_->Settings()->WriteInt(824, 856, 0, 2);
    notices_.clear();
    formAnswers_.push_back({documents_, "my part", "0"});
    ASSERT_TRUE(Run(kSubDocument));
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(fs::exists(documents_ + "/my part.tex"));
    noticeAnswer_ = QDialog::Accepted;

    // An existing read-only sub-document whose parent line names another
    // master: once the author agrees to take it, its line is to be renewed,
    // which is refused; neither it nor the document changes.
    const std::string three = documents_ + "/three.tex";
    app_test::WriteFile(three, "%WYRDATA{LaTeXparent=0,0,old.tex}\nbody\n");
    chmod(three.c_str(), 0444);
    before = Tex(*view);
    formAnswers_.push_back({documents_, "three", "0"});
    ASSERT_TRUE(Run(kSubDocument));
    chmod(three.c_str(), 0644);
    EXPECT_TRUE(Shown(shown_, "read-only")) << (shown_.empty() ? "nothing shown" : shown_.back());
    EXPECT_EQ(app_test::ReadFile(three), "%WYRDATA{LaTeXparent=0,0,old.tex}\nbody\n");
    EXPECT_EQ(Tex(*view), before);

    // The bibliography button names the style and the databases chosen
    // from the BibTeX folders (the first of each when a person just says OK).
    fs::create_directories(documents_ + "/bib");
    app_test::WriteFile(documents_ + "/bib/references.bib", "");
    app_test::WriteFile(documents_ + "/bib/plain.bst", "");
    app_->Settings()->WriteString(658, 660, TextString((documents_ + "/bib").c_str()), 2);
    app_->Settings()->WriteString(658, 659, TextString((documents_ + "/bib").c_str()), 2);
    SetViewModalHook([](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    });
    ASSERT_TRUE(Run(kBibliography));
    SetViewModalHook(nullptr);
    EXPECT_NE(Tex(*view).find("{plain,references}"), std::string::npos) << Tex(*view);
}

TEST_F(ViewCommands, AUserToolIsListedAndRunsItsProgramWithItsArguments)
{
    if (!fs::exists("/usr/bin/touch")) GTEST_SKIP() << "no touch program";
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string made = documents_ + "/made by <sel> tool";
    app_->Settings()->WriteString(1342, UserToolKey(3, 0), TextString("Touch"), 2);
    app_->Settings()->WriteString(1342, UserToolKey(3, 1), TextString("/usr/bin/touch"), 2);
    app_->Settings()->WriteString(1342, UserToolKey(3, 2), TextString(("\"" + made + "\"").c_str()), 2);
    // A caption without file or parameters is not listed.
    app_->Settings()->WriteString(1342, UserToolKey(4, 0), TextString("Empty"), 2);
    const std::vector<MenuItem> items = view->ContextMenuItems(nullptr);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].command, kFirstUserTool + 2);
    EXPECT_EQ(items[2].text, "Touch");
    EXPECT_TRUE(items[2].separatorBefore);
    // Without a selection the placeholder goes; the quoted argument stays
    // one argument, blanks and all.
    ASSERT_TRUE(Run(kFirstUserTool + 2));
    const std::string expected = documents_ + "/made by  tool";
    for (int i = 0; i < 100 && !fs::exists(expected); ++i) QThread::msleep(50);
    EXPECT_TRUE(fs::exists(expected));

    // A program that is not there is told by name; the document stays.
    app_->Settings()->WriteString(1342, UserToolKey(3, 1), TextString((documents_ + "/no-such-tool").c_str()), 2);
    const std::string before = Tex(*view);
    shown_.clear();
    ASSERT_TRUE(Run(kFirstUserTool + 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find(documents_ + "/no-such-tool cannot be handed to the program"), std::string::npos) << shown_[0];
    EXPECT_EQ(Tex(*view), before);
}

}  // namespace

namespace {

TEST_F(ViewCommands, RequestsOfAnObjectOpenItsDialogFilledFromThem)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    // Brackets to change: the right delimiter comes back mirrored.
    EngineRequest brackets(86, view->GetDocument().CommandTarget());
    brackets.SetInteger(0, 1);
    brackets.SetInteger(1, 0xE082);
    brackets.SetInteger(2, 0xE094);
    ASSERT_TRUE(view->ExecuteRequest(brackets));
    ASSERT_EQ(offered_.size(), 2u);
    EXPECT_EQ(offered_[0].number, 2);
    EXPECT_EQ(offered_[1].number, 2);

    // A radical's and a fraction style's defaults change only the settings,
    // and the next fraction takes them.
    EngineRequest radical(100, view->GetDocument().CommandTarget());
    radical.SetInteger(1, 0);
    radical.SetInteger(2, 1);
    formAnswers_.push_back({"1"});
    ASSERT_TRUE(view->ExecuteRequest(radical));
    EXPECT_EQ(offered_[0].number, 0);
    EngineRequest style(99, view->GetDocument().CommandTarget());
    style.SetInteger(3, 1);
    formAnswers_.push_back({"2", "1"});
    ASSERT_TRUE(view->ExecuteRequest(style));
    EXPECT_EQ(offered_[0].number, 1) << "a missing first value reads as 1";
    EXPECT_EQ(Tex(*view), before);
    int value = 0;
    ASSERT_TRUE(app_->Settings()->GetInt(1067, 1068, value, 6));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(app_->Settings()->GetInt(1062, 1063, value, 6));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(app_->Settings()->GetInt(1062, 1064, value, 6));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(Run(0x1982));
    EXPECT_NE(Tex(*view).find("\\QDABOVE"), std::string::npos) << "style 2, 1 rather than \\frac: " << Tex(*view);

    // A negated, accented character offers both.
    EngineRequest accent(90, view->GetDocument().CommandTarget());
    const std::u16string chars = u"a\u0338\u0301";
    accent.SetWideString(1, chars.data(), 3);
    accent.SetInteger(2, 3);
    ASSERT_TRUE(view->ExecuteRequest(accent));
    ASSERT_EQ(forms_.back(), dialogid::kAccentDlg);
    ASSERT_EQ(offered_.size(), 2u);
    EXPECT_EQ(offered_[0].number, 1);
    EXPECT_EQ(offered_[1].number, 3);
}

// Properties on a character opens the accent dialog for the character
// before the caret; the accent chosen
// goes onto that character, and one Undo takes it off again.
TEST_F(ViewCommands, ACharactersAccentFromPropertiesIsOneUndoableChange)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    struct Case {
        int rights;  // caret moves from the document's start
        const char* accented;
    };
    const Case cases[] = {{1, "\\^Plain words"}, {3, "Pl\\U{e2}in words"}, {5, "Plai\\^n words"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < c.rights; ++i) QTest::keyClick(view, Qt::Key_Right);
        formAnswers_.push_back({"0", "0"});
        ASSERT_TRUE(Run(0x1975));
        QApplication::processEvents();
        ASSERT_FALSE(forms_.empty());
        ASSERT_EQ(forms_.back(), dialogid::kAccentDlg);
        const std::string accented = Tex(*view);
        EXPECT_NE(accented.find(c.accented), std::string::npos) << accented;
        EXPECT_EQ(Item(kEditUndo).first, true);
        ASSERT_TRUE(Run(kEditUndo));
        QApplication::processEvents();
        EXPECT_EQ(Tex(*view), before);
    }
}

// Insert > Decoration chooses from the palette; the choice goes into the
// document and becomes the next default; Cancel changes nothing.
TEST_F(ViewCommands, TheDecorationPaletteInsertsTheChosenDecoration)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    ASSERT_TRUE(Run(0x1993));
    ASSERT_EQ(forms_.back(), dialogid::kBitmapChoiceDlg);
    EXPECT_EQ(Tex(*view), before) << "Cancel";
    formAnswers_.push_back({"11"});
    ASSERT_TRUE(Run(0x1993));
    EXPECT_NE(Tex(*view).find("\\underbrace"), std::string::npos) << Tex(*view);
    formAnswers_.push_back({"0"});
    ASSERT_TRUE(Run(0x1993));
    EXPECT_EQ(offered_[0].number, 11) << "the last choice is offered first";
}

// Each cell of the palette puts in the decoration its picture shows, saved
// under the name that draws it so again when the file is opened.
TEST_F(ViewCommands, EachDecorationCellInsertsTheDecorationItShows)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    const std::pair<int, const char*> cells[] = {
        {0, "\\overline{"},       {1, "\\overleftarrow{"},   {2, "\\overrightarrow{"}, {3, "\\overleftrightarrow{"},
        {4, "\\overbrace{"},      {5, "\\widehat{"},         {6, "\\widetilde{"},      {7, "\\underline{"},
        {8, "\\underleftarrow{"}, {9, "\\underrightarrow{"}, {11, "\\underbrace{"},
    };
    const auto count = [&](const std::string& name) {
        const std::string text = Tex(*view);
        int n = 0;
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) ++n;
        return n;
    };
    for (const auto& [cell, name] : cells) {
        SCOPED_TRACE(cell);
        const int before = count(name);
        formAnswers_.push_back({std::to_string(cell)});
        ASSERT_TRUE(Run(0x1993));
        EXPECT_EQ(count(name), before + 1) << Tex(*view);
    }
}

}  // namespace

namespace {

TEST_F(ViewCommands, TheViewsStateBecomesTheDefaultOfNewWindows)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    app_->Settings()->WriteInt(680, 682, 150, 2);
    view->SaveViewDefaults();
    int zoom = 0, maximized = -1;
    ASSERT_TRUE(app_->Settings()->GetInt(680, 682, zoom, 6));
    ASSERT_TRUE(app_->Settings()->GetInt(680, 691, maximized, 6));
    std::int32_t own = 0;
    ASSERT_FALSE(view->GetDocument().GetSavedZoom(own)) << "the test document keeps no magnification";
    EXPECT_EQ(zoom, 100);
    EXPECT_EQ(maximized, view->Frame() && view->Frame()->isMaximized() ? 1 : 0);
}

}  // namespace

namespace {

TEST_F(ViewCommands, GoToNumberTakesTheCaretToThatParagraph)
{
    LumenwriteView* view = Open();
    ASSERT_NE(view, nullptr);
    // Paragraph 2 of 2, offered from the caret's paragraph 1.
    formAnswers_.push_back({"2"});
    ASSERT_TRUE(Run(kGoToNumber));
    EXPECT_EQ(forms_.back(), 6409u);
    EXPECT_EQ(offered_[0].number, 1);
    EXPECT_EQ(offered_[0].high, 2);
    ASSERT_TRUE(Type(*view, u"Zebra "));
    EXPECT_NE(Tex(*view).find(">Zebra A formula"), std::string::npos) << Tex(*view);
}

}  // namespace

// The Compute menu's direct commands run from the document's window: the
// selected formula is computed by the engine and the answer joins it.
TEST_F(ViewCommands, ComputeCommandsComputeTheSelectedFormula)
{
    const std::string path = documents_ + "/compute.tex";
    std::ofstream(path) << "\\documentclass{article}\n\\begin{document}\n$2+3\\cdot 4$\n\\end{document}\n";
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    host_test::FolderSettings engineSettings;
    ASSERT_TRUE(host_test::StartMaple(engineSettings));
    ASSERT_TRUE(Run(kSelectAll));
    const std::string before = Tex(*view);
    ASSERT_TRUE(Run(viewcmd::kEvaluate));
    host_test::StopMaple();
    const std::string tex = Tex(*view);
    EXPECT_NE(tex.find("=14"), std::string::npos) << tex;
    EXPECT_EQ(std::count(tex.begin(), tex.end(), '$') % 2, 0) << tex;
    // Undo takes the answer away.
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(Tex(*view), before);
}

// Plot 2D and Plot 3D of the selected formula: a plot frame showing the
// engine's picture of it joins the document after the formula; undo takes
// it away; saved and reopened, the frame keeps its plot and picture. A
// formula the engine cannot plot is told and leaves the document as it
// was.
// Through MuPAD the plot's file is a file of the document's plot file
// store beside the document: a plot undone and never saved leaves nothing
// when the document closes; one saved is read back with the document.
TEST_F(ViewCommands, MupadPlotFilesLiveAsLongAsTheDocumentNeedsThem)
{
    host_test::FolderSettings engineSettings;
    const std::string path = WriteDocument("plotted.tex", "$\\sin x$\n");
    // The plot file the frame names, as a path beside the document.
    auto plotFileOf = [&](const std::string& tex) {
        const std::size_t at = tex.find("VCamFile '");
        if (at == std::string::npos) return fs::path();
        const std::size_t end = tex.find('\'', at + 10);
        return fs::path(documents_) / tex.substr(at + 10, end - at - 10);
    };
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "undone");
        ASSERT_TRUE(Start({path}) && app_->ActiveView());
        ASSERT_TRUE(host_test::StartEngine(engineSettings, 4));
        ASSERT_TRUE(Run(kSelectAll));
        LumenwriteView* view = app_->ActiveView();
        const std::string before = Tex(*view);
        ASSERT_TRUE(Run(viewcmd::kPlot2D));
        const fs::path plotFile = plotFileOf(Tex(*view));
        ASSERT_FALSE(plotFile.empty()) << Tex(*view);
        EXPECT_EQ(plotFile.extension(), ".xvz");
        EXPECT_TRUE(fs::exists(plotFile));
        if (save) {
            ASSERT_TRUE(view->GetDocument().OnFileSave());
        } else {
            // Undone, and the document closed without saving.
            ASSERT_TRUE(Run(kEditUndo));
            EXPECT_EQ(Tex(*view), before);
        }
        host_test::StopEngine(4);
        app_.reset();
        EXPECT_EQ(fs::exists(plotFile), save);
        ASSERT_TRUE(Start({path}));
        EXPECT_EQ(plotFileOf(Tex(*app_->ActiveView())), save ? plotFile : fs::path());
        app_.reset();
    }
}

// Plot frames that come and go by undo, redo, copying and pasting over
// them: a save keeps every plot file a frame of the saved document names
// and no other, and never takes a file that undo or redo can still bring
// back; a plot taken back for good leaves no file once the document
// closes.
TEST_F(ViewCommands, ASavedDocumentKeepsThePlotFilesItsFramesNameAndNoOther)
{
    host_test::FolderSettings engineSettings;
    const std::string path = WriteDocument("copied.tex", "$\\sin x$\n");
    // The plot files the frames name, as paths beside the document.
    auto plotFiles = [&](const std::string& tex) {
        std::vector<fs::path> files;
        for (std::size_t at = tex.find("VCamFile '"); at != std::string::npos; at = tex.find("VCamFile '", at + 1)) {
            const std::size_t end = tex.find('\'', at + 10);
            files.push_back(fs::path(documents_) / tex.substr(at + 10, end - at - 10));
        }
        return files;
    };
    ASSERT_TRUE(Start({path}) && app_->ActiveView());
    ASSERT_TRUE(host_test::StartEngine(engineSettings, 4));
    LumenwriteView* view = app_->ActiveView();
    auto redo = [view] {
        EngineRequest request(12, nullptr);
        request.SetInteger(0, EditController::kRedo);
        return view->ExecuteRequest(request);
    };
    // A plot taken back and replaced by a new one: nothing brings it back.
    ASSERT_TRUE(Run(kSelectAll));
    ASSERT_TRUE(Run(viewcmd::kPlot2D));
    const std::vector<fs::path> gone = plotFiles(Tex(*view));
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_TRUE(Run(kEditUndo));
    ASSERT_TRUE(Run(kSelectAll));
    ASSERT_TRUE(Run(viewcmd::kPlot2D));
    const std::vector<fs::path> plotted = plotFiles(Tex(*view));
    ASSERT_EQ(plotted.size(), 1u);
    ASSERT_NE(plotted, gone);
    // Taken back and saved: redo can bring it back, so its file stays.
    ASSERT_TRUE(Run(kEditUndo));
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    EXPECT_TRUE(fs::exists(plotted[0]));
    ASSERT_TRUE(redo());
    ASSERT_EQ(plotFiles(Tex(*view)), plotted);
    // Copied over itself and pasted once more; the last paste undone and
    // redone.
    ASSERT_TRUE(Run(kSelectAll));
    ASSERT_TRUE(Run(kEditCopy));
    ASSERT_TRUE(Run(kEditPaste));
    ASSERT_TRUE(Run(kEditPaste));
    ASSERT_TRUE(Run(kEditUndo));
    ASSERT_TRUE(redo());
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    const std::vector<fs::path> named = plotFiles(Tex(*view));
    ASSERT_EQ(named.size(), 2u) << Tex(*view);
    host_test::StopEngine(4);
    app_.reset();
    for (const fs::path& file : named) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists(gone[0]));
    // Reopened, the frames find their files.
    ASSERT_TRUE(Start({path}) && app_->ActiveView());
    for (const fs::path& file : plotFiles(Tex(*app_->ActiveView()))) EXPECT_TRUE(fs::exists(file)) << file;
    app_.reset();
}

// A MuPAD plot frame double-clicked (request 45) opens the plot's sheet,
// as a Maple plot's does; the frame acted on as an object (Select Whole
// Object, request 121) opens in the plot viewer, which shows the plot's
// picture; the view waits while the viewer is open (request 167) and stops
// waiting when its window is closed. Without the viewer program alert 5151
// is shown and nothing changes.
TEST_F(ViewCommands, AMupadPlotActedOnOpensInThePlotViewer)
{
    // The viewer program lives in the program folder; an empty one has none.
    struct ProgramFolderSettings : host_test::FolderSettings {
        TextString ProgramFolder() override
        {
            return programFolder.empty() ? FolderSettings::ProgramFolder() : TextString(programFolder.c_str());
        }
        std::string programFolder;
    };
    const std::string empty = documents_ + "/no-viewer";
    fs::create_directories(empty);
    const std::string path = WriteDocument("viewed.tex", "$\\sin x$\n");
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "viewer present" : "viewer missing");
        ProgramFolderSettings engineSettings;
        if (!present) engineSettings.programFolder = empty;
        ASSERT_TRUE(Start({path}) && app_->ActiveView());
        ASSERT_TRUE(host_test::StartEngine(engineSettings, 4));
        ASSERT_TRUE(Run(kSelectAll));
        LumenwriteView* view = app_->ActiveView();
        ASSERT_TRUE(Run(viewcmd::kPlot2D));
        // The selection is painted inverted over what it holds: the caret
        // goes to the end so that the curve shows in its own colour.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        // The user double-clicks the frame, found on the screen by the
        // plot's red curve (drawn, the plot is computed).
        view->window()->resize(1000, 800);
        view->window()->show();
        if (view->Frame()) view->Frame()->showMaximized();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QImage screen = view->grab().toImage();
        QPoint curve(-1, -1);
        for (int y = 0; y < screen.height() && curve.x() < 0; ++y)
            for (int x = 0; x < screen.width() && curve.x() < 0; ++x)
                if (qRed(screen.pixel(x, y)) > 150 && qGreen(screen.pixel(x, y)) < 120) curve = QPoint(x, y);
        ASSERT_GE(curve.x(), 0) << "the frame shows its plot";
        const std::string before = Tex(*view);
        AlertRecorder alerts;
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, curve);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // The double click gave the plot's sheet, beside the document.
        QWidget* sheet = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == "Plot Properties") sheet = top;
        ASSERT_NE(sheet, nullptr) << "the double click opens the plot's sheet";
        sheet->close();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // The frame, selected by the double click, acted on as an object.
        ASSERT_TRUE(Request(*view, 121));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        auto* engine = dynamic_cast<MupadEngine*>(EngineManager::Instance().CurrentWrapper()->Engine());
        ASSERT_NE(engine, nullptr);
        auto* session = dynamic_cast<MupadPlotSession*>(engine->PlotSession());
        ASSERT_NE(session, nullptr);
        const PlotViewerLink* link = nullptr;
        for (int handle = 1; handle <= 4 && !link; ++handle)
            if (session->IsViewerOpen(handle)) link = session->LinkOf(handle);
        if (present) {
            ASSERT_NE(link, nullptr) << "a viewer is open for work";
            EXPECT_EQ(fs::path(link->File()).extension(), ".png");
            EXPECT_TRUE(fs::exists(link->File()));
            EXPECT_EQ(view->ViewerWaits(), 1);
            EXPECT_TRUE(alerts.ids.empty());
            // The user closes the viewer's window: the view stops waiting.
            std::vector<AutomationCall> close(1);
            close[0].member = "Close";
            close[0].kind = AutomationCall::kMethod;
            const_cast<PlotViewerLink*>(link)->Invoke(close);
            for (int i = 0; i < 250 && view->ViewerWaits() > 0; ++i) {
                QThread::msleep(20);
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(view->ViewerWaits(), 0);
            EXPECT_FALSE(link->IsRunning());
        } else {
            EXPECT_EQ(link, nullptr);
            EXPECT_EQ(alerts.ids, std::vector<unsigned>{5151});
            EXPECT_EQ(view->ViewerWaits(), 0);
        }
        EXPECT_EQ(Tex(*view), before);
        host_test::StopEngine(4);
        app_.reset();
    }
}

TEST_F(ViewCommands, PlotCommandsPutAFrameWithTheSelectedFunctionsPlotIntoTheDocument)
{
    struct Case {
        const char* formula;
        unsigned command;
        const char* plotType;  // as the frame's plot keys write it
    };
    const Case cases[] = {
        {"\\sin x", viewcmd::kPlot2D, "plottype 4;"},
        {"x^{2}-y^{2}", viewcmd::kPlot3D, "plottype 5;"},
    };
    host_test::FolderSettings engineSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::string path = WriteDocument("plotted.tex", std::string("$") + c.formula + "$\n");
        LumenwriteView* view = SelectAllWithMaple(path, engineSettings);
        ASSERT_NE(view, nullptr);
        const std::string before = Tex(*view);
        ASSERT_TRUE(Run(c.command));
        std::string tex = Tex(*view);
        ASSERT_NE(tex.find("\\FRAME{"), std::string::npos) << tex;
        EXPECT_NE(tex.find("MAPLEPLOT"), std::string::npos) << tex;
        EXPECT_NE(tex.find(c.plotType), std::string::npos) << tex;
        EXPECT_NE(tex.find("filename 'plotted-plot1.png'"), std::string::npos) << tex;
        EXPECT_LT(tex.find(c.formula), tex.find("\\FRAME{")) << "the frame follows the formula";
        QImage picture(QString::fromStdString(documents_ + "/plotted-plot1.png"));
        ASSERT_FALSE(picture.isNull());
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qRed(picture.pixel(x, y)) > 150 && qGreen(picture.pixel(x, y)) < 120) ++red;
        EXPECT_GT(red, 50) << "the picture shows the plot";

        ASSERT_TRUE(Run(kEditUndo));
        EXPECT_EQ(Tex(*view), before);
        ASSERT_TRUE(Run(kSelectAll));
        ASSERT_TRUE(Run(c.command));
        ASSERT_NE(Tex(*view).find("\\FRAME{"), std::string::npos);
        ASSERT_TRUE(view->GetDocument().OnFileSave());
        host_test::StopMaple();
        app_.reset();

        ASSERT_TRUE(Start({path}));
        ASSERT_NE(app_->ActiveView(), nullptr);
        const std::string reopened = Tex(*app_->ActiveView());
        EXPECT_NE(reopened.find(c.plotType), std::string::npos) << reopened;
        EXPECT_NE(reopened.find("filename 'plotted-plot"), std::string::npos) << reopened;
        app_.reset();
        fs::remove(path);
        for (const auto& entry : fs::directory_iterator(documents_)) fs::remove(entry.path());
    }

    // A function the engine never gets a number of.
    const std::string path = WriteDocument("unplottable.tex", "$\\operatorname{foo}(x)$\n");
    LumenwriteView* view = SelectAllWithMaple(path, engineSettings);
    ASSERT_NE(view, nullptr);
    const std::string before = Tex(*view);
    shown_.clear();
    Run(viewcmd::kPlot2D);
    host_test::StopMaple();
    EXPECT_EQ(Tex(*view), before);
    EXPECT_TRUE(Shown(shown_, "could not make this plot")) << (shown_.empty() ? "nothing shown" : shown_.front());
    EXPECT_FALSE(fs::exists(documents_ + "/unplottable-plot1.png"));
    app_.reset();

    // Nothing selected: the user is told to select what to plot.
    const std::string emptyPath = WriteDocument("unselected.tex", "Some words.\n\n$\\sin x$\n");
    ASSERT_TRUE(Start({emptyPath}));
    ASSERT_NE(app_->ActiveView(), nullptr);
    ASSERT_TRUE(host_test::StartMaple(engineSettings));
    const std::string unselected = Tex(*app_->ActiveView());
    shown_.clear();
    Run(viewcmd::kPlot2D);
    host_test::StopMaple();
    EXPECT_EQ(Tex(*app_->ActiveView()), unselected);
    EXPECT_TRUE(Shown(shown_, "select the mathematics to plot")) << (shown_.empty() ? "nothing shown" : shown_.front());
}

// A formula pasted over a selected plot becomes a new item of the plot,
// drawn by the engine at once into a picture of its own; one Undo takes it
// back. Text pasted over the plot takes its place, as anywhere.
TEST_F(ViewCommands, AFormulaPastedOverAPlotBecomesANewItemOfThePlot)
{
    const auto count = [](const std::string& text, const std::string& word) {
        int n = 0;
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
        return n;
    };
    const auto paste = [this](const char* markup) {
        auto* data = new QMimeData;
        data->setData(kClipboardOwnFormat, QByteArray(markup));
        QGuiApplication::clipboard()->setMimeData(data);
        return Run(kEditPaste);
    };
    host_test::FolderSettings engineSettings;
    const std::string path = WriteDocument("plotted.tex", "$\\sin x$\n");
    LumenwriteView* view = SelectAllWithMaple(path, engineSettings);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Run(viewcmd::kPlot2D));
    const std::string plotted = Tex(*view);
    ASSERT_EQ(count(plotted, "function"), 1) << plotted;
    const auto select = [view] {
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QApplication::processEvents();
    };
    select();
    ASSERT_NE(view->SelectionMarkup().find("MAPLEPLOT"), std::string::npos) << view->SelectionMarkup();

    ASSERT_TRUE(paste("$\\cos x$"));
    const std::string pasted = Tex(*view);
    EXPECT_EQ(count(pasted, "\\FRAME{"), 1) << pasted;
    EXPECT_EQ(count(pasted, "function"), 2) << pasted;
    EXPECT_NE(pasted.find("cos x"), std::string::npos) << pasted;
    EXPECT_NE(pasted.find("plotted-plot1-2.png'"), std::string::npos) << pasted;
    const QImage before(QString::fromStdString(documents_ + "/plotted-plot1.png"));
    const QImage after(QString::fromStdString(documents_ + "/plotted-plot1-2.png"));
    ASSERT_FALSE(after.isNull()) << "the engine drew the plot with its new item";
    EXPECT_NE(before, after);
    EXPECT_TRUE(view->GetDocument().IsModified());
    ASSERT_TRUE(Run(kEditUndo));
    EXPECT_EQ(Tex(*view), plotted);

    // Words are pasted in the plot's place.
    select();
    ASSERT_TRUE(paste("Words"));
    const std::string replaced = Tex(*view);
    EXPECT_EQ(replaced.find("\\FRAME{"), std::string::npos) << replaced;
    EXPECT_NE(replaced.find("$Words"), std::string::npos) << replaced;
    host_test::StopMaple();
}

// Fit Curve to Data asks its method in its dialog: the method chosen is the
// fit the engine makes of the selected data, and it is remembered; Cancel
// sends nothing.
TEST_F(ViewCommands, FitCurveAsksItsMethodAndTheEngineFitsByIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> answer;  // method, degree, dependent column
        const char* expected;  // in the document after the fit
        int method;  // remembered
    };
    const Case cases[] = {
        // Nothing stored yet: the line is offered first (a method read as
        // 0 asked the engine for no fit at all).
        {"the method first offered", {}, "y=\\frac{5}{2}x+\\frac{1}{3}", 1},
        {"a line", {"0", "1", "0"}, "y=\\frac{5}{2}x+\\frac{1}{3}", 1},
        {"a line through the origin", {"1", "1", "0"}, "y=\\frac{37}{14}x", 2},
        {"dependent values in the first column", {"0", "1", "1"}, "y=\\frac{15}{38}x-\\frac{2}{19}", 1},
    };
    host_test::FolderSettings engineSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDocument("data.tex", "$\\begin{pmatrix}1&3\\\\2&5\\\\3&8\\end{pmatrix}$\n");
        LumenwriteView* view = SelectAllWithMaple(path, engineSettings);
        ASSERT_NE(view, nullptr);
        const std::string before = Tex(*view);
        ASSERT_TRUE(Run(viewcmd::kFitCurve));  // cancelled
        ASSERT_FALSE(forms_.empty());
        EXPECT_EQ(forms_.back(), 6334u);
        EXPECT_EQ(Tex(*view), before);
        formAnswers_.push_back(c.answer);
        ASSERT_TRUE(Run(viewcmd::kFitCurve));
        const std::string after = Tex(*view);
        EXPECT_NE(after.find(c.expected), std::string::npos) << after;
        int remembered = -1;
        ASSERT_TRUE(app_->Settings()->GetInt(1131, 1132, remembered, 6));
        EXPECT_EQ(remembered, c.method);
        host_test::StopMaple();
        app_.reset();
    }
}

// The plot members of automation (Plot2DRect, Plot3DRect: an edit command
// of kind 169 carrying the plot's command number) put the plot into the
// document with either engine.
TEST_F(ViewCommands, AutomationPlotCommandsPlotWithEitherEngine)
{
    constexpr int kPlot2DRect = compute::kPlot2DRect, kPlot3DRect = compute::kPlot3DRect;
    struct Case {
        int engine;
        const char* formula;
        int command;
        const char* plotType;
    };
    const Case cases[] = {
        {1, "\\sin x", kPlot2DRect, "plottype 4;"},
        {4, "\\sin x", kPlot2DRect, "plottype 4;"},
        {4, "x^{2}-y^{2}", kPlot3DRect, "plottype 5;"},
    };
    host_test::FolderSettings engineSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.engine) + " " + c.formula);
        const std::string path = WriteDocument("automated.tex", std::string("$") + c.formula + "$\n");
        ASSERT_TRUE(Start({path}));
        LumenwriteView* view = app_->ActiveView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(host_test::StartEngine(engineSettings, c.engine));
        ASSERT_TRUE(Run(kSelectAll));
        EditCommand command(169);
        command.SetCommandId(c.command);
        command.Execute(view->GetDocument().CommandTarget());
        command.Release();
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find("\\FRAME{"), std::string::npos) << tex << ::testing::PrintToString(shown_);
        EXPECT_NE(tex.find(c.plotType), std::string::npos) << tex;
        host_test::StopEngine(c.engine);
        app_.reset();
        fs::remove(path);
    }
}

// The output of a program run to its end: its standard output, or empty.
std::string Output(const std::vector<std::string>& argv)
{
    const std::string out = (fs::temp_directory_path() / ("lw-out-" + std::to_string(::getpid()) + ".txt")).string();
    lw::proc::StartOptions options;
    options.argv = argv;
    options.stdoutFile = out;
    auto process = lw::proc::Process::Start(options);
    if (!process || !process->Wait(60000)) return {};
    std::ifstream in(out, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    fs::remove(out);
    return text.str();
}

// A document with a plane and a space plot, saved and opened again, is
// typeset with both pictures: no picture file is missing from the log,
// and the PDF holds two images.
TEST_F(ViewCommands, ADocumentWithPlotsTypesetsWithTheirPictures)
{
    const std::string path = WriteDocument("plots.tex", "$\\sin x$\n\n$x^{2}-y^{2}$\n");
    host_test::FolderSettings engineSettings;
    ASSERT_TRUE(Start({path}));
    LumenwriteView* view = app_->ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(host_test::StartMaple(engineSettings));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(Run(viewcmd::kPlot2D));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_TRUE(Run(viewcmd::kPlot3D));
    const std::string tex = Tex(*view);
    EXPECT_NE(tex.find("plottype 4;"), std::string::npos) << tex;
    EXPECT_NE(tex.find("plottype 5;"), std::string::npos) << tex;
    ASSERT_TRUE(view->GetDocument().OnFileSave());
    host_test::StopMaple();
    app_.reset();

    ASSERT_TRUE(Start({path}));
    LumenwriteDoc* document = app_->Documents().front();
    const std::string reopened = Tex(*app_->ActiveView());
    EXPECT_NE(reopened.find("plottype 4;"), std::string::npos) << reopened;
    EXPECT_NE(reopened.find("plottype 5;"), std::string::npos) << reopened;
    ASSERT_TRUE(document->IsCommandEnabled(viewcmd::kCompilePdf));
    ASSERT_TRUE(app_->MainFrame()->OnCommand(viewcmd::kCompilePdf));
    const std::string pdf = documents_ + "/plots.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << ::testing::PrintToString(shown_);
    // pdfimages lists a header of two lines, then one line an image.
    const auto images = [](const std::string& file) {
        const std::string list = Output({"pdfimages", "-list", file});
        return std::count(list.begin(), list.end(), '\n') - 2;
    };
    EXPECT_EQ(images(pdf), 2);
    // The saved file given to pdflatex by hand, the program's macro file
    // found on TeX's path.
    fs::create_directories(documents_ + "/by-hand");
    lw::proc::StartOptions options;
    options.argv = {"pdflatex", "-interaction=nonstopmode", "-output-directory=" + documents_ + "/by-hand", path};
    options.workingDir = documents_;
    options.setEnv = {{"TEXINPUTS", std::string(LW_RUNTIME_DIR) + ":"}};
    auto pdflatex = lw::proc::Process::Start(options);
    ASSERT_TRUE(pdflatex && pdflatex->Wait(120000));
    std::ifstream logFile(documents_ + "/by-hand/plots.log", std::ios::binary);
    std::ostringstream log;
    log << logFile.rdbuf();
    ASSERT_NE(log.str().find("Output written"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("not found"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("\n!"), std::string::npos) << log.str();
    EXPECT_EQ(images(documents_ + "/by-hand/plots.pdf"), 2);
    app_.reset();
}
