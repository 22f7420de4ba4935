// The spell-check pass: the table of spelling languages in the settings,
// one pass over a document driven through the view's executor, which words
// are shown to the author, the author's "change all" and "ignore all"
// choices for the rest of the pass, repeated words, and the counts at the
// end. Checking a word and the user's word list are left to a derived
// class (the lexicon-based service).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// Settings sections and keys of the spelling languages (hive code 6).
inline constexpr int kSpellHive = 6;
inline constexpr int kSpellSection = 924;
inline constexpr int kSpellFolderKey = 925;
inline constexpr int kSpellLanguageKey = 926;
inline constexpr int kSpellLexiconsKey = 928;
inline constexpr int kSpellSecondListKey = 929;
inline constexpr int kSpellUserSection = 920;
inline constexpr int kSpellUserListKey = 923;

inline constexpr unsigned kSpellProgressText = 4089;

// The settings database as the spelling languages read it.
class SpellSettings {
public:
    virtual ~SpellSettings();
    // The value of a key of a section for a key instance (0: none).
    virtual bool Read(int section, int key, int instance, std::string& out) = 0;
    // "%INS_...%" variables replaced from a section.
    virtual void ExpandVariables(std::string& text, int section) = 0;
    // Stores a value in the user's settings (the spelling dialogs' choices);
    // false when it cannot be stored.
    virtual bool Write(int, int, int, const std::string&) { return false; }
};

// Field 1-8 of spelling language `entry` (1-28): alert 5005 outside that
// range. Fields 1-5 come from the entry's comma list, field 5 with its
// variables expanded; true when the field is not empty. Fields 6-8: true
// when the value exists.
bool GetSpellLanguageSetting(SpellSettings& settings, int entry, int field, std::string& out);

class SpellChecker;

// What the pass and the view's executor share about the current word.
struct SpellWordRecord {
    enum Status { kNone = 0, kShow = 1, kRepeated = 2, kNotCheckable = 3 };
    int status = kNone;
    SpellChecker* checker = nullptr;
    bool followsWord = false;
    bool notCheckable = false;
    bool period = false;  // the word ends with a period that belongs to it
    std::u16string word;  // with that period
    std::u16string replacement;  // with a period when the word has one
    bool repeated = false;
    int mode = 0;
    int finalCount = 0;
};

// The view's side of a pass: started, stepped and ended by the checker.
// A step first applies the author's action on the word last shown (1: put
// the record's replacement in its place; 2, 3: go on at the start or
// with the second range), then moves on, calling the checker's CheckWord
// for each word until one is to be shown or the range ends (status 0).
class SpellPassExecutor {
public:
    virtual ~SpellPassExecutor();
    virtual void StartPass(SpellWordRecord& record) = 0;
    virtual void Step(int action, SpellWordRecord& record) = 0;
    virtual void EndPass(SpellWordRecord& record) = 0;
};

class SpellChecker {
public:
    enum Option : std::uint16_t {
        kRepeatedWords = 1,
        kWordsWithDigits = 2,
        kCapitalWords = 4,
        kWrapAtEnd = 0x10,
        kWrapSecond = 0x20,
    };
    // Answers of the author for a shown word.
    enum Answer { kChangeAll = 1, kChange = 2, kIgnoreAll = 3, kIgnore = 4, kAddWord = 5 };
    // Shows the record to the author; the answer above (anything else
    // stops). For a change the record's replacement holds the new word.
    using AskFunction = std::function<int(SpellWordRecord&)>;

    explicit SpellChecker(SpellSettings& settings);
    virtual ~SpellChecker();

    // Mode 5 only selects the language.
    virtual bool StartPass(int language, std::uint16_t options, int mode, SpellPassExecutor* executor);
    virtual bool EndPass();
    virtual void RunPass(const AskFunction& ask);
    virtual int LanguageIndex(const std::string& name);
    virtual bool LoadLexiconLists(int entry);
    virtual bool NextLexiconFiles(std::string& file, std::string& second);
    virtual void ClearLexiconLists();
    // Called by the executor for each word: sets the record's status; true
    // when the word is to be shown.
    virtual bool CheckWord(SpellWordRecord& record);
    virtual int SelectLanguage(int entry);
    virtual bool Finish();
    virtual void ForgetLanguage();
    // Makes the entry the current language inside a pass (its folder, then
    // OpenLanguage) without starting the pass anew: for text in another
    // language within one document.
    bool UseLanguage(int entry);

    virtual int EngineState() = 0;
    // 0 correct, 1 misspelled, 3 not checkable.
    virtual int CheckSingleWord(const std::u16string& word, bool period) = 0;
    virtual int Proposals(const std::u16string& word, std::vector<std::u16string>& out) = 0;
    virtual int UserWordList(std::vector<std::u16string>& out) = 0;
    virtual bool AddUserWord(const std::u16string& word) = 0;
    virtual bool RemoveUserWord(const std::u16string& word) = 0;
    virtual bool AddSecondWord(const std::u16string& word) = 0;
    virtual bool RemoveSecondWord(const std::u16string& word) = 0;
    virtual bool OpenLanguage(int entry) = 0;
    // 1 the user's word list, 2 the second kind.
    virtual int UserDictionaryKind() = 0;
    virtual bool CopyrightText(std::string& out) = 0;
    virtual int CharacterSet() = 0;

    int CurrentLanguage() const { return currentLanguage_; }
    const std::string& SpellingFolder() const { return spellingFolder_; }
    const std::string& LanguageFolder() const { return languageFolder_; }
    std::uint32_t WordsChecked() const { return wordsChecked_; }
    int Changes() const { return changes_; }
    // The settings the checker reads (the spelling windows keep their
    // place there too).
    SpellSettings& Settings() { return settings_; }

private:
    // A word of the change table: its replacement, or none when ignored.
    const std::optional<std::u16string>* FindChange(const std::u16string& word) const;
    void ShowProgress();

    SpellSettings& settings_;
    std::string spellingFolder_;
    std::string languageFolder_;
    std::string lexiconList_;
    std::string secondList_;
    int currentLanguage_ = 0;
    std::uint16_t options_ = 0;
    std::unique_ptr<std::map<std::u16string, std::optional<std::u16string>>> changes_table_;
    SpellPassExecutor* executor_ = nullptr;
    std::unique_ptr<SpellWordRecord> record_;
    std::uint32_t wordsChecked_ = 0;
    int progress_ = 0;
    int changes_ = 0;
    std::string messageText_;
    std::u16string previousWord_;
};
