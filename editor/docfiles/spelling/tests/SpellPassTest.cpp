// The spell-check pass over a document through the real lexicon library:
// which words are shown in two languages, corrections with undo, and a
// lexicon that cannot be used.
#include "LexiconSpellService.h"
#include "SpellCommand.h"
#include "TexSpellExecutor.h"

#include "AppAlerts.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>
#include "AlertIds.h"

namespace {

namespace fs = std::filesystem;

// Each unit is cut to one char, which keeps the text intact only for ASCII, the only characters
// these tests pass through it.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Takes the place of the application's alert sink for its lifetime and puts the previous one back
// when destroyed. It records each shown alert in order and gives the same preset answer to all of
// them. Instances have to be destroyed in reverse order of creation, or the wrong sink would be
// left installed.
class RecordingAlerts : public AppAlertSink {
public:
    RecordingAlerts() { previous_ = SetAppAlertSink(this); }
    ~RecordingAlerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.push_back(text.c_str());
        return answer;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;
    std::vector<std::string> texts;
    int answer = 0;

private:
    AppAlertSink* previous_ = nullptr;
};

// The settings of the spelling languages, as the database would give them.
class TableSettings : public SpellSettings {
public:
    // A missing value leaves the caller's string as it was; emptying it is up to the caller.
    bool Read(int section, int key, int instance, std::string& out) override
    {
        auto it = values.find({section, key, instance});
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    // Replaces the first marker only, which is enough for the folder fields written by Language,
    // as each holds one.
    void ExpandVariables(std::string& text, int) override
    {
        const std::string marker = "%INS_SPELL%";
        const std::size_t at = text.find(marker);
        if (at != std::string::npos) text.replace(at, marker.size(), root);
    }
    std::map<std::tuple<int, int, int>, std::string> values;
    std::string root;
};

// A spelling folder with the library, English (1) and French (3).
struct SpellFolder {
    // The process id keeps test programs running at the same time apart. Within one process all
    // instances share this path, so two must not be alive together: the destructor of one would
    // delete the files of the other.
    fs::path dir = fs::temp_directory_path() / ("docspell-" + std::to_string(::getpid()));
    TableSettings settings;

    SpellFolder()
    {
        fs::create_directories(dir / "en");
        fs::create_directories(dir / "fr");
        fs::copy_file(LW_LEXSPELL_LIBRARY, dir / "lexspell.so", fs::copy_options::overwrite_existing);
        settings.root = dir.string();
        settings.values[{kSpellSection, kSpellFolderKey, 0}] = dir.string();
        // The first word list goes into the core lexicon and the second into the separate lexicon
        // file, so a pass that accepts Berlin shows that the lexicon file was used too.
        Language(1, "English", "en", {"the", "house", "is", "small", "and", "old", "we", "live", "in", "there", "a"}, {"Berlin", "known"});
        Language(3, "French", "fr", {"la", "maison", "est", "petite", "et", "vieille", "nous", "y", "vivons"}, {"Paris", "jardin"});
    }
    ~SpellFolder() { fs::remove_all(dir); }

    // Writes the three files of one language and the settings that lead to them. The user list is
    // only named, not created, so each new folder starts without user words.
    void Language(int entry, const std::string& name, const std::string& tag, const std::vector<std::string>& core,
                  const std::vector<std::string>& lexicon)
    {
        const fs::path folder = dir / tag;
        Put(folder / "words.phon", lexspell::WritePhoneticFile(lexspell::InventedData(entry, "")));
        Put(folder / "words.core", lexspell::WriteCoreLexicon(core, entry, nullptr));
        auto phon = lexspell::PhoneticModule::FromBytes(lexspell::WritePhoneticFile(lexspell::InventedData(entry, "")), nullptr);
        Put(folder / "words.lex", lexspell::WriteLexicon(lexicon, *phon, "Lexicon " + tag, false));
        settings.values[{kSpellSection, kSpellLanguageKey, entry}] = name + ",p,words.phon,words.core,%INS_SPELL%/" + tag;
        settings.values[{kSpellSection, kSpellLexiconsKey, entry}] = "words.lex";
        settings.values[{kSpellUserSection, kSpellUserListKey, entry}] = "user.clam";
    }
    static void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
};

// The words a pass shows, each ignored.
std::vector<std::string> ShownWords(LexiconSpellService& service, std::u16string& text, int language)
{
    // The executor works on the caller's string, so the caller can check afterwards that ignoring
    // the words changed nothing.
    TexSpellExecutor executor(text, service);
    std::vector<std::string> shown;
    // The marker keeps a pass that could not start from looking like one that found no misspelt
    // word.
    if (!service.StartPass(language, SpellChecker::kRepeatedWords | SpellChecker::kCapitalWords, 1, &executor)) return {"<no start>"};
    service.RunPass([&](SpellWordRecord& record) {
        std::string word = Narrow(record.word);
        // With the period flag set the word's last unit is the period itself, which is cut off so
        // the expected lists can hold bare words.
        if (record.period) word.pop_back();
        shown.push_back(word + (record.status == SpellWordRecord::kRepeated ? " (repeated)" : ""));
        return SpellChecker::kIgnore;
    });
    service.EndPass();
    return shown;
}

TEST(SpellPass, ShowsExactlyTheMisspeltWordsOfTheRunningTextInEachLanguage)
{
    SpellFolder folder;
    RecordingAlerts alerts;
    // One service runs all the cases, so a pass also has to leave nothing behind that changes the
    // next one, even when the language switches.
    LexiconSpellService service(folder.settings);
    // The language is the one the pass starts in; markup in the text can switch it. In the fourth
    // case only the braces are French, so hosue after them is checked as English again. In the
    // last, the second la is shown for repetition, not spelling.
    const struct {
        const char* text;
        int language;
        std::vector<std::string> shown;
    } cases[] = {
        {"We live in Berlin; the hosue is smal and old.", 1, {"hosue", "smal"}},
        // Mathematics, commands, labels and comments are not text.
        {"The house $x = qzx$ is \\emph{small} \\label{sec:hosue} % zzzz\nand \\[ abcq \\] old.", 1, {}},
        {"\\begin{equation} wxyz \\end{equation} a house \\ref{fig:qq} \\cite{knuthq}.", 1, {}},
        // Text in a second language of the table.
        {"We live there. \\foreignlanguage{french}{La maizon est petitte.} The hosue is old.", 1, {"maizon", "petitte", "hosue"}},
        {"La maison est vieille. \\selectlanguage{english} The house is smal.", 3, {"smal"}},
        {"Nous vivons a Pariss et la maison est la la petite.", 3, {"a", "Pariss", "la (repeated)"}},
    };
    for (const auto& c : cases) {
        std::u16string text = Wide(c.text);
        EXPECT_EQ(ShownWords(service, text, c.language), c.shown) << c.text;
        EXPECT_EQ(Narrow(text), c.text);
    }
    EXPECT_TRUE(alerts.ids.empty());
}

TEST(SpellPass, AcceptedCorrectionReplacesOnlyTheWordAndUndoRestoresIt)
{
    SpellFolder folder;
    RecordingAlerts alerts;
    LexiconSpellService service(folder.settings);
    // The misspelling teh stands twice, in two cases, and hosue once in the running text and once
    // in a label that must not be touched.
    std::u16string text = u"Teh hosue is old. We live in teh house \\label{hosue}.";
    TexSpellExecutor executor(text, service);
    ASSERT_TRUE(service.StartPass(1, SpellChecker::kCapitalWords, 1, &executor));
    std::vector<std::string> asked;
    service.RunPass([&](SpellWordRecord& record) {
        asked.push_back(Narrow(record.word));
        if (record.period) return SpellChecker::kIgnore;
        std::vector<std::u16string> proposals;
        service.Proposals(record.word, proposals);
        if (record.word == u"hosue") {
            EXPECT_FALSE(proposals.empty());
            // EXPECT_FALSE does not end the callback, so the empty list is handled again before
            // proposals[0] is read.
            record.replacement = proposals.empty() ? u"" : proposals[0];
            return SpellChecker::kChange;
        }
        record.replacement = u"The";
        return SpellChecker::kChangeAll;  // Teh -> The everywhere, case kept
    });
    service.EndPass();
    // The second teh is changed without a question because of kChangeAll, and the hosue in the
    // label is never shown.
    EXPECT_EQ(asked, (std::vector<std::string>{"Teh", "hosue"}));
    EXPECT_EQ(Narrow(text), "The house is old. We live in the house \\label{hosue}.");
    EXPECT_EQ(service.Changes(), 3);
    // Three entries for two answers: Teh, hosue and the later teh each have their own undo step.
    // The undo calls below need exactly this number, hence the ASSERT.
    ASSERT_EQ(executor.UndoCount(), 3u);
    // The newest change is taken back first, so this step brings back only the later teh.
    EXPECT_TRUE(executor.Undo());
    EXPECT_EQ(Narrow(text), "The house is old. We live in teh house \\label{hosue}.");
    EXPECT_TRUE(executor.Undo());
    EXPECT_TRUE(executor.Undo());
    EXPECT_EQ(Narrow(text), "Teh hosue is old. We live in teh house \\label{hosue}.");
    EXPECT_FALSE(executor.Undo());
}

TEST(SpellPass, UserWordsAreAcceptedAndKeptInTheUsersList)
{
    SpellFolder folder;
    RecordingAlerts alerts;
    LexiconSpellService service(folder.settings);
    std::u16string text = u"the zorble house";
    TexSpellExecutor executor(text, service);
    ASSERT_TRUE(service.StartPass(1, 0, 1, &executor));
    service.RunPass([](SpellWordRecord&) { return SpellChecker::kAddWord; });
    service.EndPass();
    std::vector<std::u16string> words;
    service.UserWordList(words);
    EXPECT_EQ(words, std::vector<std::u16string>{u"zorble"});
    // A second pass on the same text shows that the added word outlives EndPass; removing it below
    // makes the pass show it again.
    EXPECT_EQ(ShownWords(service, text, 1), std::vector<std::string>{});
    EXPECT_TRUE(service.RemoveUserWord(u"zorble"));
    EXPECT_EQ(ShownWords(service, text, 1), std::vector<std::string>{"zorble"});
    std::string copyright;
    EXPECT_TRUE(service.CopyrightText(copyright));
}

TEST(SpellPass, AnUnusableLexiconGivesItsAlertAndNothingIsChecked)
{
    const struct {
        const char* what;
        // Runs on a complete folder before the service is made, so each case differs from a
        // working set-up in one point.
        std::function<void(SpellFolder&)> damage;
        unsigned alert;
    } cases[] = {
        {"no library", [](SpellFolder& f) { fs::remove(f.dir / "lexspell.so"); }, alertid::kLibraryNotLoaded},
        {"not a library", [](SpellFolder& f) { SpellFolder::Put(f.dir / "lexspell.so", "not a library"); }, alertid::kLibraryNotLoaded},
        {"a library without the entry points",
         [](SpellFolder& f) { fs::copy_file(LW_DYNLIB_PLAINLIB, f.dir / "lexspell.so", fs::copy_options::overwrite_existing); },
         alertid::kLexiconFailed},
        {"missing core lexicon", [](SpellFolder& f) { fs::remove(f.dir / "en" / "words.core"); }, alertid::kLexiconFile},
        {"truncated lexicon", [](SpellFolder& f) { fs::resize_file(f.dir / "en" / "words.lex", 10); }, alertid::kLexiconFile},
        {"foreign phonetic file", [](SpellFolder& f) { SpellFolder::Put(f.dir / "en" / "words.phon", std::string(600, 'x')); },
         alertid::kLexiconFile},
        {"damaged core lexicon", [](SpellFolder& f) { SpellFolder::Put(f.dir / "en" / "words.core", std::string(5000, '\x7f')); },
         alertid::kLexiconFile},
        {"no core lexicon setting",
         [](SpellFolder& f) {
             f.settings.values[{kSpellSection, kSpellLanguageKey, 1}] = "English,p,words.phon,,x";
         },
         alertid::kLexiconEntry},
        {"no lexicon list",
         [](SpellFolder& f) {
             f.settings.values.erase({kSpellSection, kSpellLexiconsKey, 1});
         },
         alertid::kLexiconEntry},
    };
    for (const auto& c : cases) {
        SpellFolder folder;
        c.damage(folder);
        RecordingAlerts alerts;
        LexiconSpellService service(folder.settings);
        std::u16string text = u"the hosue";
        TexSpellExecutor executor(text, service);
        EXPECT_FALSE(service.StartPass(1, 0, 1, &executor)) << c.what;
        // Searches for the alert instead of comparing the whole list, so further alerts in the
        // same attempt are allowed.
        EXPECT_NE(std::find(alerts.ids.begin(), alerts.ids.end(), c.alert), alerts.ids.end()) << c.what;
        // A word checked on its own after the failed start gives 3 in every case.
        EXPECT_EQ(service.CheckSingleWord(u"hosue", false), 3) << c.what;
        EXPECT_EQ(Narrow(text), "the hosue");
    }
}

TEST(SpellPass, TheEndOfTheRangeOffersTheStartAndTheCountsAreReported)
{
    SpellFolder folder;
    const struct {
        int answer;  // to the question at the end of the range
        std::size_t words;  // of "the house" repeated, before the start word
        std::vector<std::string> shown;
        // The last case differs from the second only in its length, 22 words in the text against
        // 6, and that alone brings the closing alert.
        std::vector<unsigned> alerts;
    } cases[] = {
        {AlertAnswer::kNo, 2, {"hosue"}, {alertid::kSpellWrap}},
        {AlertAnswer::kYes, 2, {"hosue", "smal"}, {alertid::kSpellWrap}},
        {AlertAnswer::kYes, 10, {"hosue", "smal"}, {alertid::kSpellWrap, alertid::kSpellDone}},
    };
    for (const auto& c : cases) {
        RecordingAlerts alerts;
        alerts.answer = c.answer;
        LexiconSpellService service(folder.settings);
        std::u16string text = u"smal ";
        for (std::size_t i = 0; i < c.words; ++i) text += u"the house ";
        // The pass starts at hosue, behind the other words: two repeats give 5 + 2 * 10 = 25. Only
        // after wrapping can it reach smal at the beginning, so smal in the list proves the wrap.
        const std::size_t start = text.size();
        text += u"hosue";
        TexSpellExecutor executor(text, service, start);
        ASSERT_TRUE(service.StartPass(1, SpellChecker::kWrapAtEnd, 2, &executor));
        std::vector<std::string> shown;
        service.RunPass([&](SpellWordRecord& record) {
            shown.push_back(Narrow(record.word));
            return SpellChecker::kIgnore;
        });
        service.EndPass();
        EXPECT_EQ(shown, c.shown) << c.words;
        EXPECT_EQ(alerts.ids, c.alerts) << c.words;
    }
}

TEST(SpellPass, LanguageTableFields)
{
    SpellFolder folder;
    RecordingAlerts alerts;
    std::string out;
    // Entry 29 is refused with an alert, and the exact comparison below shows that there is just
    // one.
    EXPECT_FALSE(GetSpellLanguageSetting(folder.settings, 29, 1, out));
    ASSERT_EQ(alerts.ids, std::vector<unsigned>{alertid::kNoSuchSpellLanguage});
    const struct {
        int entry, field;
        bool found;
        std::string value;
    } cases[] = {
        {1, 1, true, "English"},   {1, 2, true, "p"},         {1, 4, true, "words.core"}, {1, 5, true, folder.dir.string() + "/en"},
        {1, 6, true, "user.clam"}, {3, 7, true, "words.lex"}, {3, 8, false, ""},          {2, 1, false, ""},
        {1, 9, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSpellLanguageSetting(folder.settings, c.entry, c.field, out), c.found) << c.entry << c.field;
        // TableSettings leaves the string alone on a miss, so the empty value after entry 3 field
        // 8 shows that GetSpellLanguageSetting clears it; words.lex was in it just before.
        EXPECT_EQ(out, c.value) << c.entry << " " << c.field;
    }
    LexiconSpellService service(folder.settings);
    EXPECT_EQ(service.LanguageIndex("French"), 3);
    // Names are matched with their case, and 0 stands for no match.
    EXPECT_EQ(service.LanguageIndex("french"), 0);
}

// The command's checks before a run: each missing piece of the current
// language gives its alert and stops the command; a later lexicon file that
// is missing is reported and the check goes on. Opening the language comes
// before the lexicon files are looked for, so a missing first lexicon or
// core lexicon is reported by the opening.
TEST(SpellCommand, MissingLexiconFilesEachGiveTheirAlert)
{
    const struct {
        std::function<void(SpellFolder&)> damage;
        bool ok;
        std::vector<unsigned> alerts;
    } cases[] = {
        {[](SpellFolder&) {}, true, {}},
        {[](SpellFolder& f) {
             // Without a current language there is no entry to look at, and 5004 is the only
             // alert.
             f.settings.values.erase({kSpellUserSection, kSpellChoiceKey, 0});
         },
         false,
         {5004}},
        {[](SpellFolder& f) {
             // Ends in a comma, so the folder part is present but empty; a folder that is named
             // but gone gives 5003 instead.
             f.settings.values[{kSpellSection, kSpellLanguageKey, 1}] = "English,p,words.phon,words.core,";
         },
         false,
         {5002}},
        {[](SpellFolder& f) { fs::remove_all(f.dir / "en"); }, false, {5003}},
        {[](SpellFolder& f) {
             // Three parts are empty, yet only 5006 is reported, so the command stops at the first
             // piece it misses.
             f.settings.values[{kSpellSection, kSpellLanguageKey, 1}] = "English,,,,%INS_SPELL%/en";
         },
         false,
         {5006}},
        {[](SpellFolder& f) { fs::remove(f.dir / "lexspell.so"); }, false, {5007}},
        {[](SpellFolder& f) {
             f.settings.values[{kSpellSection, kSpellLanguageKey, 1}] = "English,p,,words.core,%INS_SPELL%/en";
         },
         false,
         {5008}},
        {[](SpellFolder& f) { fs::remove(f.dir / "en" / "words.phon"); }, false, {5009}},
        {[](SpellFolder& f) { SpellFolder::Put(f.dir / "en" / "words.core", "damaged"); }, false, {5085, 5010}},
        {[](SpellFolder& f) {
             f.settings.values[{kSpellSection, kSpellLexiconsKey, 1}] = "gone.lex,words.lex";
         },
         false,
         {5085, 5010}},
        {[](SpellFolder& f) {
             // Two files after the first are gone, and each gets its own 5012 while the result
             // stays true.
             f.settings.values[{kSpellSection, kSpellLexiconsKey, 1}] = "words.lex,gone.lex,more.lex";
         },
         true,
         {5012, 5012}},
        {[](SpellFolder& f) {
             f.settings.values[{kSpellSection, kSpellLanguageKey, 1}] = "English,p,words.phon,,%INS_SPELL%/en";
         },
         false,
         {5084, 5010}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SpellFolder folder;
        // Chosen before the damage runs, because the first damaging case takes this very setting
        // away again.
        folder.settings.values[{kSpellUserSection, kSpellChoiceKey, 0}] = "1";
        cases[i].damage(folder);
        RecordingAlerts alerts;
        LexiconSpellService service(folder.settings);
        SpellCommand command(service, folder.settings);
        EXPECT_EQ(command.CheckLexiconFiles(), cases[i].ok) << i;
        EXPECT_EQ(alerts.ids, cases[i].alerts) << i;
    }
}

// The document's language: its property when the table knows it, else the
// current language offered to the author, who may decline.
TEST(SpellCommand, TheDocumentsLanguageComesFromItsPropertyOrTheAuthor)
{
    SpellFolder folder;
    folder.settings.values[{kSpellUserSection, kSpellChoiceKey, 0}] = "1";
    LexiconSpellService service(folder.settings);
    SpellCommand command(service, folder.settings);
    // The trailing blanks of French are ignored. An unknown name brings the question, and OK
    // yields the current language to be saved. An empty property takes the current language
    // without asking and is saved too, while a document with no property gets it unsaved.
    const struct {
        std::optional<std::string> property;
        int answer;
        int entry;
        bool save;
        std::vector<unsigned> alerts;
    } cases[] = {
        {std::string("French  "), 0, 3, false, {}},
        {std::string("Klingon"), AlertAnswer::kOk, 1, true, {5082}},
        {std::string("Klingon"), AlertAnswer::kCancel, 0, false, {5082}},
        {std::string(""), 0, 1, true, {}},
        {std::nullopt, 0, 1, false, {}},
    };
    for (const auto& c : cases) {
        RecordingAlerts alerts;
        alerts.answer = c.answer;
        SpellCommand::DocumentLanguage found = command.FindDocumentLanguage(c.property);
        EXPECT_EQ(found.entry, c.entry) << c.property.value_or("<none>");
        EXPECT_EQ(found.save, c.save) << c.property.value_or("<none>");
        EXPECT_EQ(alerts.ids, c.alerts) << c.property.value_or("<none>");
    }
    // With no current language there is nothing to offer for Klingon, so 5004 replaces the
    // question 5082 and the entry is 0.
    folder.settings.values.erase({kSpellUserSection, kSpellChoiceKey, 0});
    RecordingAlerts alerts;
    EXPECT_EQ(command.FindDocumentLanguage(std::string("Klingon")).entry, 0);
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5004});
    // A flagged word is answered by the alert: OK leaves it, else the run stops.
    SpellWordRecord record;
    int dialogs = 0;
    auto dialog = [&](SpellWordRecord&) {
        ++dialogs;
        return int{SpellChecker::kChange};
    };
    alerts.answer = AlertAnswer::kOk;
    EXPECT_EQ(SpellCommand::AnswerWord(record, true, dialog), SpellChecker::kIgnore);
    alerts.answer = AlertAnswer::kCancel;
    // 0 is the answer that stops the run, the one a flagged word gets when the author does not
    // choose OK.
    EXPECT_EQ(SpellCommand::AnswerWord(record, true, dialog), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(SpellCommand::AnswerWord(record, false, dialog), SpellChecker::kChange);
    EXPECT_EQ(dialogs, 1);
}

}  // namespace
