// The spelling check's windows: the answers of the word dialog, and what
// the start dialog's buttons store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "AppAlerts.h"
#include "AppResources.h"
#include "LexiconSpellService.h"
#include "SpellDialogs.h"
#include "platform/res/Resources.h"

namespace {

// Made on the first call and shared by later ones, since a process can have only one QApplication.
// It is never deleted.
QApplication& Qt()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
    // static rather than locals.
    static int argc = 1;
    static char name[] = "dialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Takes the place of the alert box: notes the id and returns a preset answer without waiting for
// anyone. The constructor installs it and the destructor puts the previous sink back, so nested
// ones must end in reverse order.
class Answering : public AppAlertSink {
public:
    Answering() { previous_ = SetAppAlertSink(this); }
    ~Answering() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return answer;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;
    // Set before the dialog acts, as ShowAlert() returns whatever stands here at that moment.
    int answer = AlertAnswer::kOk;

private:
    AppAlertSink* previous_ = nullptr;
};

// Settings held in memory under section, key and instance. Tests fill and read the map directly,
// so a stored value can be checked without going through Read().
class MapSettings : public SpellSettings {
public:
    bool Read(int section, int key, int instance, std::string& out) override
    {
        auto it = values.find({section, key, instance});
        // A missing entry leaves out untouched and is reported by the return value alone.
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    void ExpandVariables(std::string&, int) override {}
    bool Write(int section, int key, int instance, const std::string& text) override
    {
        values[{section, key, instance}] = text;
        return true;
    }
    std::map<std::tuple<int, int, int>, std::string> values;
};

// The lexicon service with fixed proposals and information.
class FixedChecker : public LexiconSpellService {
public:
    using LexiconSpellService::LexiconSpellService;
    int Proposals(const std::u16string&, std::vector<std::u16string>& out) override
    {
        // The same three for any word. The row numbers used in the tests depend on this order: 0
        // is house, 1 horse, 2 hose.
        out = {u"house", u"horse", u"hose"};
        return 3;
    }
    bool CopyrightText(std::string& out) override
    {
        // The carriage return is deliberate: the information dialog is expected to show a plain
        // newline in its place.
        out = "Invented lexicon\r\nfor tests";
        return true;
    }
};

class SpellDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qt();
        module_ = lwp::LoadResourceModule("lwz550ENU");
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        // Languages have the numbers 1 and 3 with a gap between them, so a row in a list cannot
        // pass for a language number.
        settings_.values[{kSpellSection, kSpellLanguageKey, 1}] = "English,p,en.phon,en.core,/tmp";
        settings_.values[{kSpellSection, kSpellLanguageKey, 3}] = "French,p,fr.phon,fr.core,/tmp";
        // The number of the current language; the start dialog's test expects it to become "3".
        settings_.values[{kSpellUserSection, 921, 0}] = "1";
    }
    void TearDown() override { SetAppResourceHandle(nullptr); }
    std::unique_ptr<lwp::ResModule> module_;
    MapSettings settings_;
    Answering alerts_;
};

TEST_F(SpellDialogs, TheWordDialogAnswersWhatTheAuthorChose)
{
    FixedChecker checker(settings_);
    // Results: 0 stopped, 1 change everywhere, 2 change here, 3 ignore all, 4 leave, 5 add. The
    // replacement is filled only for 1 and 2. Each act runs on a fresh dialog, after its opening
    // state has been checked.
    const struct {
        const char* name;
        int status;
        bool confirm;
        int alertAnswer;
        std::function<void(CSpellWordDlg&)> act;
        int result;
        std::u16string replacement;
    } cases[] = {
        {"leave", SpellWordRecord::kShow, false, 0, [](CSpellWordDlg& d) { d.Button(6071)->click(); }, 4, u""},
        {"ignore all", SpellWordRecord::kShow, false, 0, [](CSpellWordDlg& d) { d.Button(6070)->click(); }, 3, u""},
        {"add", SpellWordRecord::kShow, false, 0, [](CSpellWordDlg& d) { d.Button(6072)->click(); }, 5, u""},
        {"stop", SpellWordRecord::kShow, false, 0, [](CSpellWordDlg& d) { d.Button(2)->click(); }, 0, u""},
        {"suggestion everywhere", SpellWordRecord::kShow, false, 0,
         [](CSpellWordDlg& d) {
             d.Suggestions()->setCurrentRow(1);
             // click() does nothing on a disabled button, and this one is disabled at the start,
             // so the case also shows that picking a suggestion enables it.
             d.Button(6068)->click();
         },
         1, u"horse"},
        {"typed here", SpellWordRecord::kShow, false, 0,
         [](CSpellWordDlg& d) {
             d.Word()->setText("hause");
             // setText() does not emit textEdited, so the handler is called directly.
             d.TextEdited();
             // After an edit the default moves from the leave button to the change button, so
             // Enter takes the correction.
             EXPECT_TRUE(d.Button(6069)->isDefault());
             EXPECT_FALSE(d.Button(6071)->isDefault());
             d.Button(6069)->click();
         },
         2, u"hause"},
        {"double click", SpellWordRecord::kShow, false, 0,
         [](CSpellWordDlg& d) {
             d.Suggestions()->setCurrentRow(2);
             // Sent as a signal instead of a mouse event. A double click changes this one place,
             // result 2, not every place.
             Q_EMIT d.Suggestions()->itemDoubleClicked(d.Suggestions()->item(2));
         },
         2, u"hose"},
        {"confirmed here", SpellWordRecord::kShow, true, AlertAnswer::kOk,
         [](CSpellWordDlg& d) {
             d.Suggestions()->setCurrentRow(0);
             // With confirm on, the change goes through an alert; kOk lets it pass.
             d.Button(6069)->click();
         },
         2, u"house"},
        {"refused here stays open", SpellWordRecord::kShow, true, AlertAnswer::kCancel,
         [](CSpellWordDlg& d) {
             d.Suggestions()->setCurrentRow(0);
             // The refused change leaves the result at its initial 0, the same number a stop
             // gives, and the replacement stays empty.
             d.Button(6069)->click();
         },
         0, u""},
        {"refused everywhere still changes", SpellWordRecord::kShow, true, AlertAnswer::kCancel,
         [](CSpellWordDlg& d) {
             d.Suggestions()->setCurrentRow(0);
             // The preset answer is the same refusal as in the case before, but a change
             // everywhere does not depend on it.
             d.Button(6068)->click();
         },
         1, u"house"},
    };
    for (const auto& c : cases) {
        // A new record for each case, because the dialog writes the replacement into it.
        SpellWordRecord record;
        record.status = c.status;
        record.word = u"hosue";
        alerts_.answer = c.alertAnswer;
        CSpellWordDlg dialog(nullptr, module_.get(), record, &checker, c.confirm);
        EXPECT_EQ(dialog.Word()->text().toStdString(), "hosue") << c.name;
        EXPECT_EQ(dialog.Suggestions()->count(), 3) << c.name;
        EXPECT_FALSE(dialog.Button(6068)->isEnabled()) << c.name;
        EXPECT_FALSE(dialog.Button(6069)->isEnabled()) << c.name;
        EXPECT_TRUE(dialog.Button(6071)->isDefault()) << c.name;
        c.act(dialog);
        EXPECT_EQ(dialog.result(), c.result) << c.name;
        EXPECT_EQ(record.replacement, c.replacement) << c.name;
    }
    // A repeated word has no suggestions and can only be changed or left;
    // a word that cannot be checked cannot be added.
    SpellWordRecord repeated;
    repeated.status = SpellWordRecord::kRepeated;
    repeated.word = u"the";
    CSpellWordDlg again(nullptr, module_.get(), repeated, &checker);
    EXPECT_EQ(again.findChild<QLabel*>("6011")->text().toStdString(), "Repeated word:  the");
    // The checker would propose three words here too, so the empty list comes from the dialog
    // treating the repeated status on its own.
    EXPECT_EQ(again.Suggestions()->count(), 0);
    EXPECT_FALSE(again.Button(6070)->isEnabled());
    EXPECT_FALSE(again.Button(6072)->isEnabled());
    again.Word()->setText("then");
    again.TextEdited();
    EXPECT_TRUE(again.Button(6069)->isEnabled());
    // Editing a repeated word enables the change at this place only.
    EXPECT_FALSE(again.Button(6068)->isEnabled());
    SpellWordRecord odd;
    odd.status = SpellWordRecord::kNotCheckable;
    odd.word = u"x2y";
    CSpellWordDlg uncheckable(nullptr, module_.get(), odd, &checker);
    // This button adds the word to the user's list, while ignoring it everywhere remains possible.
    EXPECT_FALSE(uncheckable.Button(6072)->isEnabled());
    EXPECT_TRUE(uncheckable.Button(6070)->isEnabled());
}

TEST_F(SpellDialogs, TheStartDialogsButtonsStoreLanguagesAndOptions)
{
    FixedChecker checker(settings_);
    int wordLists = 0;
    CSpellCheckDlg dialog(nullptr, module_.get(), checker, settings_, 1, SpellChecker::kRepeatedWords, "English", [&](int language) {
        // The callback receives the language current at the click. It is 3 only because the
        // language dialog runs before the word list button is pressed, so the order of the steps
        // below matters.
        EXPECT_EQ(language, 3);  // chosen below
        ++wordLists;
        return true;
    });
    // Options: the three boxes show bits 0 to 2; a change is stored.
    dialog.runDialog = [](QDialog& d) {
        // runDialog receives each dialog the start dialog opens. The function set here plays the
        // user: it changes the boxes, calls accept() and returns the code the start dialog goes
        // by.
        auto* flags = dynamic_cast<CSpellFlagsDlg*>(&d);
        EXPECT_TRUE(d.findChild<QCheckBox*>("6104")->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox*>("6106")->isChecked());
        d.findChild<QCheckBox*>("6106")->setChecked(true);
        flags->accept();
        return int{QDialog::Accepted};
    };
    dialog.Button(6070)->click();
    EXPECT_EQ(dialog.Flags(), SpellChecker::kRepeatedWords | SpellChecker::kCapitalWords);
    // The flags are stored as one decimal number: 1 + 4, bits 0 and 2, for the box that was set
    // and the one just added.
    EXPECT_EQ(settings_.values[std::make_tuple(kSpellUserSection, 922, 0)], "5");
    // Languages: the lists offer the named entries; French for both.
    dialog.runDialog = [](QDialog& d) {
        auto* languages = dynamic_cast<CSpellLanguageDlg*>(&d);
        QListWidget* current = languages->List(6064);
        // Two rows for the instances 1 and 3; the unused number between them gives no row.
        EXPECT_EQ(current->count(), 2);
        EXPECT_EQ(current->currentItem()->text().toStdString(), "English");
        current->setCurrentRow(1);
        languages->List(6065)->setCurrentRow(1);
        languages->accept();
        return int{QDialog::Accepted};
    };
    dialog.Button(6068)->click();
    // Row 1 stands for language 3. The language is kept by number, the document's language by
    // name.
    EXPECT_EQ(dialog.Language(), 3);
    EXPECT_EQ(dialog.DocumentLanguage(), "French");
    EXPECT_EQ(settings_.values[std::make_tuple(kSpellUserSection, 921, 0)], "3");
    // Information: the lexicon's text.
    std::string shown;
    dialog.runDialog = [&](QDialog& d) {
        // A cast to a reference throws when the dialog is of another type, so a wrong window
        // cannot pass unnoticed.
        shown = dynamic_cast<CSpellInfoDlg&>(d).Text();
        return int{QDialog::Accepted};
    };
    dialog.Button(6071)->click();
    EXPECT_EQ(shown, "Invented lexicon\nfor tests");
    // The user's words: afterwards Cancel says Close.
    dialog.Button(6069)->click();
    EXPECT_EQ(wordLists, 1);
    EXPECT_EQ(dialog.Button(2)->text().toStdString(), "Close");
    // The scope box keeps its state for the next check.
    EXPECT_EQ(dialog.Scope(), 2);
    // This box belongs to the start dialog itself; the options dialog has another one with the
    // same id. Checked, it turns the scope from 2 to 1.
    dialog.findChild<QCheckBox*>("6104")->setChecked(true);
    dialog.Button(1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Opened with no callback for the word list, which is why its button is disabled. The scope
    // comes from the dialog accepted just before.
    CSpellCheckDlg next(nullptr, module_.get(), checker, settings_, 1, 0, "");
    EXPECT_EQ(next.Scope(), 1);
    EXPECT_FALSE(next.Button(6069)->isEnabled()) << "no word list dialog given";
}

}  // namespace

// A service whose user word list is a vector: what the dialog changes in
// the checker's list, in order.
class ListChecker : public FixedChecker {
public:
    using FixedChecker::FixedChecker;
    // Only entry 1 can be selected; any other gives 0, which the last check of the user words test
    // relies on.
    int SelectLanguage(int entry) override { return entry == 1 ? 2 : 0; }
    int UserWordList(std::vector<std::u16string>& out) override
    {
        out = words;
        return static_cast<int>(out.size());
    }
    bool AddUserWord(const std::u16string& word) override
    {
        // Calls are noted with + or - and words is left alone, so the log shows exactly what the
        // dialog sent and in which order.
        calls.push_back(u"+" + word);
        return true;
    }
    bool RemoveUserWord(const std::u16string& word) override
    {
        calls.push_back(u"-" + word);
        return true;
    }
    std::vector<std::u16string> words{u"Paris", u"lemma", u"zeta"};
    std::vector<std::u16string> calls;
};

std::vector<std::string> Items(QListWidget* list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

TEST_F(SpellDialogs, TheUserWordsDialogQueuesChangesUntilConfirmed)
{
    ListChecker checker(settings_);
    {
        // The block ends the dialog's life before the calls are compared, so anything sent on
        // closing would be counted too.
        CUserWordsDlg dialog(nullptr, module_.get(), checker, settings_, 1);
        ASSERT_TRUE(dialog.Ready());
        EXPECT_EQ(dialog.findChild<QLabel*>("6039")->text().toStdString(), "English");
        EXPECT_EQ(Items(dialog.List()), (std::vector<std::string>{"Paris", "lemma", "zeta"}));
        EXPECT_EQ(dialog.Edit()->text().toStdString(), "Paris");
        EXPECT_FALSE(dialog.Button(6068)->isEnabled());
        // Typing: add enabled, the list follows the first word with that start.
        dialog.Edit()->setText("LEM");
        // "LEM" is not in the list, so it can be added, and it finds "lemma" in row 1 because the
        // search ignores case.
        EXPECT_TRUE(dialog.Button(6068)->isEnabled());
        EXPECT_EQ(dialog.List()->currentRow(), 1);
        // A word differing from a listed one only by case is added; the same
        // word again is not; a text with a space is not.
        dialog.Edit()->setText("paris");
        dialog.Add();
        dialog.Edit()->setText("Paris");
        dialog.Add();
        dialog.Edit()->setText("two words");
        dialog.Add();
        // Of the three attempts only "paris" is taken, and it goes to the end of the list instead
        // of being sorted in.
        EXPECT_EQ(Items(dialog.List()), (std::vector<std::string>{"Paris", "lemma", "zeta", "paris"}));
        // Deleting the last word selects the new last one.
        dialog.List()->setCurrentRow(3);
        dialog.Delete();
        // Row 3 was "paris"; with three words left the selection moves to row 2, and the edit
        // field follows it.
        EXPECT_EQ(dialog.List()->currentRow(), 2);
        EXPECT_EQ(dialog.Edit()->text().toStdString(), "zeta");
        dialog.accept();
        EXPECT_EQ(dialog.result(), 1);
    }
    // Adding and then deleting the same word does not cancel out: both changes are queued and sent
    // in the order they were made.
    EXPECT_EQ(checker.calls, (std::vector<std::u16string>{u"+paris", u"-paris"}));

    checker.calls.clear();
    checker.words = {u"only"};
    {
        CUserWordsDlg dialog(nullptr, module_.get(), checker, settings_, 1);
        dialog.Delete();
        // Removing the only word leaves nothing to select, so the edit field is emptied and button
        // 6069 is disabled.
        EXPECT_EQ(dialog.List()->count(), 0);
        EXPECT_TRUE(dialog.Edit()->text().isEmpty());
        EXPECT_FALSE(dialog.Button(6069)->isEnabled());
        dialog.reject();
        // Cancel ends with the same result as OK, so only the checker's calls tell the two apart.
        EXPECT_EQ(dialog.result(), 1);
    }
    EXPECT_TRUE(checker.calls.empty());  // cancelled: nothing reaches the list

    // The settings do have a language 3, but the checker returns 0 for it, and the dialog then
    // reports that it is not ready.
    CUserWordsDlg closed(nullptr, module_.get(), checker, settings_, 3);
    EXPECT_FALSE(closed.Ready());
}

// The start and word windows share one place, kept relative to the main
// window and on the screen, and store it again when they close.
TEST_F(SpellDialogs, TheSpellingWindowsKeepTheirPlace)
{
    FixedChecker checker(settings_);
    QWidget main;
    main.move(200, 100);
    // The stored place is an offset from the main window: 200 + 30 and 100 + 40 put the dialog at
    // 230, 140.
    settings_.values[{1115, 1116, 0}] = "30";
    settings_.values[{1115, 1117, 0}] = "40";
    {
        CSpellCheckDlg start(&main, module_.get(), checker, settings_, 1, 0, "English");
        EXPECT_EQ(start.pos(), QPoint(230, 140));
        start.move(260, 110);
        start.reject();
    }
    // Closing by reject() stores the place as well, again as an offset: 260 - 200 = 60 and 110 -
    // 100 = 10.
    EXPECT_EQ(settings_.values[(std::tuple<int, int, int>{1115, 1116, 0})], "60");
    EXPECT_EQ(settings_.values[(std::tuple<int, int, int>{1115, 1117, 0})], "10");
    SpellWordRecord record;
    record.status = SpellWordRecord::kShow;
    record.word = u"hosue";
    {
        CSpellWordDlg word(&main, module_.get(), record, &checker);
        // Another dialog class, the same stored offset: 200 + 60 and 100 + 10.
        EXPECT_EQ(word.pos(), QPoint(260, 110));
    }
    // Far off: kept on the screen.
    settings_.values[{1115, 1116, 0}] = "100000";
    settings_.values[{1115, 1117, 0}] = "-100000";
    CSpellCheckDlg start(&main, module_.get(), checker, settings_, 1, 0, "English");
    const QRect screen = start.screen()->geometry();
    // The wanted place lies far beyond the right edge and above the top. The left edge is drawn
    // back until the whole width fits, but not below 0 when the window is wider than the screen,
    // and the top becomes 0.
    EXPECT_EQ(start.pos(), QPoint(std::max(0, screen.width() - start.width()), 0));
}
