// The spelling check chosen in a document's window: the start window and
// the word window answered by the test, the lexicon built here with the
// library's own writers, the document changed only where the author said.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "DocumentProperties.h"
#include "DocumentWindowFixture.h"
#include "EditController.h"
#include "EditDisplay.h"
#include "IniSpellSettings.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "SpellCommand.h"
#include "SpellDialogs.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class ViewSpelling : public app_test::DocumentWindows {
protected:
    void SetUp() override
    {
        DocumentWindows::SetUp();
        SetViewModalHook([this](QDialog& dialog) { return Answer(dialog); });
    }
    void TearDown() override
    {
        SetViewModalHook(nullptr);
        DocumentWindows::TearDown();
    }

    // The document opened in its window; its view.
    LumenwriteView* Open(const std::string& body)
    {
        const std::string path = documents_ + "/words.tex";
        Put(path, "\\documentclass{article}\n\\begin{document}\n\n" + body + "\n\n\\end{document}\n");
        if (!Start({path})) return nullptr;
        return app_->ActiveView();
    }

    // English (entry 1) in a spelling folder of its own, with the lexicon
    // library beside it, as the current spelling language.
    fs::path English()
    {
        const fs::path folder = fs::path(root_) / "spelling";
        fs::create_directories(folder);
        fs::copy_file(LW_LEXSPELL_LIBRARY, folder / "lexspell.so", fs::copy_options::overwrite_existing);
        const std::string phonetic = lexspell::WritePhoneticFile(lexspell::InventedData(1, ""));
        Put(folder / "en.phon", phonetic);
        Put(folder / "en.core", lexspell::WriteCoreLexicon({"the", "house", "is", "small", "old"}, 1, nullptr));
        auto module = lexspell::PhoneticModule::FromBytes(phonetic, nullptr);
        Put(folder / "en.lex", lexspell::WriteLexicon({"Berlin"}, *module, "Lexicon", false));
        IniSpellSettings settings(*app_->Settings());
        settings.Write(kSpellSection, kSpellFolderKey, 0, folder.string());
        settings.Write(kSpellSection, kSpellLanguageKey, 1, "English,p,en.phon,en.core," + folder.string());
        settings.Write(kSpellSection, kSpellLexiconsKey, 1, "en.lex");
        settings.Write(kSpellUserSection, kSpellUserListKey, 1, "user.clam");
        settings.Write(kSpellUserSection, kSpellChoiceKey, 0, "1");
        return folder;
    }

    // The start window is accepted; each word window records the word and
    // its suggestions and gives the test's answer (a change takes the first
    // suggestion).
    int Answer(QDialog& dialog)
    {
        if (auto* words = dynamic_cast<CUserWordsDlg*>(&dialog)) {
            listed_.clear();
            for (int i = 0; i < words->List()->count(); ++i) listed_.push_back(words->List()->item(i)->text().toStdString());
            if (words_) words_(*words);
            return words->result();
        }
        if (auto* start = dynamic_cast<CSpellCheckDlg*>(&dialog)) {
            ++startWindows_;
            if (words_) start->UserWords();
            words_ = nullptr;
            if (auto* fromCaret = start->findChild<QCheckBox*>()) fromCaret->setChecked(fromCaret_);
            start->accept();
            return start->result();
        }
        auto* word = dynamic_cast<CSpellWordDlg*>(&dialog);
        if (!word) return 0;
        offered_.push_back(word->Word()->text().toStdString());
        if (LumenwriteView* view = app_->ActiveView()) selected_.push_back(view->SelectionText());
        for (int i = 0; i < word->Suggestions()->count(); ++i) suggestions_.push_back(word->Suggestions()->item(i)->text().toStdString());
        if (answer_ == SpellChecker::kChange && word->Suggestions()->count() > 0)
            word->Word()->setText(word->Suggestions()->item(0)->text());
        word->Change(answer_);
        return word->result();
    }

    std::string Tex(LumenwriteView& view)
    {
        ByteBuffer text;
        view.GetDocument().File()->GetPartAsTeX(view.GetDocument().Identity(), text);
        return std::string(text.GetData() ? text.GetData() : "", text.GetLength());
    }

    int answer_ = SpellChecker::kIgnore;
    // Run on the user's word list from the start window's button, when set.
    std::function<void(CUserWordsDlg&)> words_;
    std::vector<std::string> listed_;  // the word list as it opened
    bool fromCaret_ = false;
    std::vector<std::string> selected_;  // the view's selection as each word is offered
    int startWindows_ = 0;
    std::vector<std::string> offered_;
    std::vector<std::string> suggestions_;
};

TEST_F(ViewSpelling, AMisspeltWordIsOfferedAndChangedOnlyWhenTheAuthorSaysSo)
{
    const struct {
        int answer;
        const char* kept;
        const char* gone;
    } cases[] = {
        {SpellChecker::kChange, "the house is small", "hosue"},
        {SpellChecker::kIgnore, "the hosue is small", "house"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answer_ = c.answer;
        offered_.clear();
        suggestions_.clear();
        LumenwriteView* view = Open("the hosue is small");
        ASSERT_NE(view, nullptr);
        IniSpellSettings(*app_->Settings()).Write(kSpellUserSection, kSpellChoiceKey, 0, "0");
        EXPECT_FALSE(view->CommandStateOf(viewcmd::kSpellCheck).enabled);
        English();
        EXPECT_TRUE(view->CommandStateOf(viewcmd::kSpellCheck).enabled);

        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSpellCheck));
        EXPECT_EQ(offered_, std::vector<std::string>{"hosue"});
        EXPECT_NE(std::find(suggestions_.begin(), suggestions_.end(), "house"), suggestions_.end());
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find(c.kept), std::string::npos) << tex;
        EXPECT_EQ(tex.find(c.gone), std::string::npos) << tex;
        // The document had no language: the one it was checked in is kept.
        TextString language;
        ASSERT_NE(view->GetDocument().GetDocumentProperties(), nullptr);
        view->GetDocument().GetDocumentProperties()->GetSlotString(14, language);
        EXPECT_STREQ(language.c_str(), "English");
        app_.reset();
    }
}

// The user's word list from the start window's button: a word added there
// is no longer questioned, is still listed after a restart, and once
// removed is questioned again; a cancelled list changes nothing.
TEST_F(ViewSpelling, TheUserWordListAddsRemovesAndKeepsWords)
{
    const auto add = [](bool ok) {
        return [ok](CUserWordsDlg& words) {
            words.Edit()->setText("hosue");
            words.Add();
            if (ok) words.accept();
            else words.reject();
        };
    };
    const auto remove = [](CUserWordsDlg& words) {
        const auto found = words.List()->findItems("hosue", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        words.List()->setCurrentItem(found.front());
        words.Delete();
        words.accept();
    };
    const struct {
        const char* step;
        bool restart;
        std::function<void(CUserWordsDlg&)> words;
        bool listedAtOpening;
        std::vector<std::string> offered;
    } steps[] = {
        {"added, then cancelled", false, add(false), false, {"hosue"}},
        {"added", false, add(true), false, {}},
        {"after a restart", true, [](CUserWordsDlg& words) { words.accept(); }, true, {}},
        {"removed", false, remove, true, {"hosue"}},
    };
    LumenwriteView* view = Open("the hosue is small");
    ASSERT_NE(view, nullptr);
    English();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        if (step.restart) {
            app_.reset();
            view = Open("the hosue is small");
            ASSERT_NE(view, nullptr);
            // The installation's spelling folder again (the user's list
            // file in it is left as it is).
            English();
        }
        words_ = step.words;
        offered_.clear();
        listed_ = {"(not opened)"};
        const int starts = startWindows_;
        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSpellCheck));
        EXPECT_EQ(startWindows_, starts + 1) << ::testing::PrintToString(shown_);
        EXPECT_TRUE(listed_.empty() || listed_[0] != "(not opened)") << "the word list opens";
        EXPECT_EQ(std::find(listed_.begin(), listed_.end(), "hosue") != listed_.end(), step.listedAtOpening);
        EXPECT_EQ(offered_, step.offered);
    }
}

TEST_F(ViewSpelling, AMissingLexiconFileIsToldAndNothingIsChecked)
{
    answer_ = SpellChecker::kChange;
    LumenwriteView* view = Open("the hosue is small");
    ASSERT_NE(view, nullptr);
    const fs::path folder = English();
    fs::remove(folder / "en.phon");
    ASSERT_TRUE(view->OnViewCommand(viewcmd::kSpellCheck));
    EXPECT_EQ(startWindows_, 0);
    EXPECT_TRUE(offered_.empty());
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().find((folder / "en.phon").string()), std::string::npos) << shown_.back();
    EXPECT_NE(Tex(*view).find("the hosue is small"), std::string::npos);
    EXPECT_FALSE(view->GetDocument().IsModified());
}

TEST_F(ViewSpelling, TheWordInQuestionIsSelectedAndTheCheckFromTheCaretStartsThere)
{
    // Words inside a group, after mathematics and after a command; for the
    // check from the caret, the caret is moved right from the document's
    // start.
    const std::string body = "tehh \\emph{hosue} is $x+y$ smal \\textbf{olde}";
    const struct {
        bool fromCaret;
        int caretSteps;
        std::vector<std::string> offered;
    } cases[] = {
        {false, 0, {"tehh", "hosue", "smal", "olde"}},
        {true, 2, {"tehh", "hosue", "smal", "olde"}},  // a word the caret stands in is checked
        {true, 5, {"hosue", "smal", "olde"}},
        {true, 13, {"smal", "olde"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caretSteps);
        answer_ = SpellChecker::kChange;
        fromCaret_ = c.fromCaret;
        offered_.clear();
        selected_.clear();
        LumenwriteView* view = Open(body);
        ASSERT_NE(view, nullptr);
        English();
        EditController* controller = view->Controller();
        ASSERT_NE(controller, nullptr);
        for (int i = 0; i < c.caretSteps; ++i) controller->Display()->StepRight(controller->Caret(), false, false);

        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSpellCheck));
        EXPECT_EQ(offered_, c.offered);
        // The selection as the view copies it: a word inside a tagged run
        // comes with the run's tag around it.
        std::vector<std::string> words;
        for (const std::string& selected : selected_)
            words.push_back(std::regex_replace(selected, std::regex(R"(^\\QTR\{\w+\}\{(.*)\}$)"), "$1"));
        EXPECT_EQ(words, c.offered) << "each word is selected while it is offered";
        const std::string tex = Tex(*view);
        EXPECT_NE(tex.find("small \\QTR{bf}{old}"), std::string::npos) << tex;
        if (!c.fromCaret) {
            // "tehh" has no suggestion and stays.
            EXPECT_NE(tex.find("tehh \\QTR{em}{house} is $x+y$ small \\QTR{bf}{old}"), std::string::npos) << tex;
            // Each change is a step of its own on the document's undo list:
            // undo takes back the last one only.
            ASSERT_TRUE(view->OnViewCommand(viewcmd::kEditUndo));
            EXPECT_NE(Tex(*view).find("tehh \\QTR{em}{house} is $x+y$ small \\QTR{bf}{olde}"), std::string::npos) << Tex(*view);
        }
        app_.reset();
    }
}

// A check of a selection: at its end the pass asks to go on at the
// document's start (up to the selection), and then to go on after it, to
// the document's end.
TEST_F(ViewSpelling, ASelectionsCheckGoesOnBeforeItThenAfterItWhenTheAuthorAgrees)
{
    const struct {
        std::uint16_t options;
        std::deque<int> answers;
        std::vector<std::string> offered;
    } cases[] = {
        {SpellChecker::kWrapAtEnd | SpellChecker::kWrapSecond, {afx::IDYES, afx::IDYES}, {"hosue", "tehh", "smal"}},
        {SpellChecker::kWrapAtEnd | SpellChecker::kWrapSecond, {afx::IDYES, afx::IDNO}, {"hosue", "tehh"}},
        {SpellChecker::kWrapAtEnd, {afx::IDYES, afx::IDYES}, {"hosue", "tehh"}},
        {SpellChecker::kWrapAtEnd | SpellChecker::kWrapSecond, {afx::IDNO, afx::IDYES}, {"hosue"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered.size());
        answer_ = SpellChecker::kIgnore;
        offered_.clear();
        LumenwriteView* view = Open("tehh is old\n\nthe hosue\n\nsmal house");
        ASSERT_NE(view, nullptr);
        English();
        IniSpellSettings(*app_->Settings()).Write(kSpellUserSection, kSpellOptionsKey, 0, std::to_string(c.options));
        // The middle paragraph selected.
        EditController* controller = view->Controller();
        ASSERT_NE(controller, nullptr);
        EditPosition& caret = controller->Caret();
        ASSERT_TRUE(caret.SeekDocumentEdge(true));
        ASSERT_TRUE(caret.MoveToAdjacentPart(true));
        caret.MoveToPartEdge(true);
        {
            EditPosition end(caret);  // copied: gone before the document is
            end.MoveToPartEdge(false);
            controller->SetOtherEnd(&end);
        }
        answers_ = c.answers;

        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSpellCheck));
        EXPECT_EQ(offered_, c.offered);
        app_.reset();
    }
}

}  // namespace

namespace {
// The words of a frame's and a plot's own record (placement letters, the
// names and values of their properties) are not the author's: only the
// author's misspelt words are offered, a caption's among them.
TEST_F(ViewSpelling, AFramesAndAPlotsKeywordsAreNotQuestioned)
{
    struct Case {
        const char* frame;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"\\FRAME{itbpF}{1.5in}{1in}{0.1in}{}{}{pic.eps}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
         "display \"USEDEF\";valid_file \"F\";width 1.5in;height 1in;depth 0.1in;original-width 3in;"
         "original-height 2in;cropleft \"0\";croptop \"1\";cropright \"1\";cropbottom \"0\";filename 'pic.eps';"
         "file-properties \"XNPEU\";}}",
         {"hosue"}},
        {"\\FRAME{itbpF}{2in}{1in}{0pt}{}{}{Plot}{\\special{language \"Lumenwrite\";type \"MAPLEPLOT\";"
         "width 2in;height 1in;depth 0pt;display \"USEDEF\";plot_snapshots TRUE;mustRecompute FALSE;"
         "lastEngine \"MuPAD\";xmin \"-5\";xmax \"5\";xviewmin \"-5\";xviewmax \"5\";viewset\"XY\";"
         "rangeset\"X\";plottype 4;numpoints 49;plotstyle \"patch\";axesstyle \"normal\";"
         "xis \\TEXUX{x};var1name \\TEXUX{$x$};function \\TEXUX{$\\sin x$};linecolor \"black\";"
         "linestyle 1;pointstyle \"point\";linethickness 1;lineAttributes \"Solid\";"
         "var1range \"-5,5\";num-x-gridlines 49;curveColor \"[flat::RGB:0x000000]\";"
         "curveStyle \"Line\";VCamFile 'abc.xvz';valid_file \"T\";}}",
         {"hosue"}},
        {"\\FRAME{dtbpFU}{2in}{1in}{0pt}{\\Qcb{the old hosue}}{\\Qlb{fig:pic}}{pic.eps}{\\special{language "
         "\"Lumenwrite\";type \"GRAPHIC\";display \"USEDEF\";valid_file \"F\";width 2in;height 1in;depth 0pt;"
         "filename 'pic.eps';}}",
         {"hosue", "hosue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        offered_.clear();
        LumenwriteView* view = Open(std::string("the hosue ") + c.frame + " is small");
        ASSERT_NE(view, nullptr);
        English();
        ASSERT_TRUE(view->OnViewCommand(viewcmd::kSpellCheck));
        EXPECT_EQ(offered_, c.offered);
        app_.reset();
    }
}
}  // namespace
