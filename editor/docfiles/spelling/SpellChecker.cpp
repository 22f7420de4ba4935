/*
 * Runs a spell-check pass and keeps the language settings behind it. StartPass selects the
 * language and resets the counts, RunPass then lets the executor step through the text and puts
 * each word it stops at to the user, and EndPass reports and clears up. CheckWord decides for a
 * single word whether it is to be shown. previousWord_ is shared by CheckWord and RunPass for
 * finding repeated words, and the table of changes holds the Change All and Ignore All answers for
 * the length of one pass.
 */
#include "SpellChecker.h"

#include "AppAlerts.h"
#include "TextConvert.h"
#include "WordCase.h"
#include "AlertIds.h"

namespace {

constexpr int kLanguages = 28;
constexpr int kProgressEvery = 500;
// A pass of up to this many checked words ends with the progress text instead of an alert.
constexpr int kQuietPassWords = 20;

// An empty folder stays empty, so that a file name joined to it does not become a path from the
// root.
std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Field n (1-based) of a comma list.
std::string ListField(const std::string& list, int n)
{
    // For "a,,c" field 2 is empty and field 3 is "c"; field 4 is past the end and gives empty text
    // too.
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) return std::string();
        start = comma + 1;
    }
    const std::size_t end = list.find(',', start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::u16string WithoutPeriod(const std::u16string& word, bool period)
{
    if (period && !word.empty() && word.back() == u'.') return word.substr(0, word.size() - 1);
    return word;
}

bool HasDigit(const std::u16string& word)
{
    for (char16_t c : word)
        if (c >= u'0' && c <= u'9') return true;
    return false;
}

}  // namespace

SpellSettings::~SpellSettings() = default;
SpellPassExecutor::~SpellPassExecutor() = default;

// Fields 1 to 5 share one comma list, stored under the entry as key instance, while 6 to 8 are
// values of their own. For the first five an empty field counts as missing; for the others the
// result of the read decides, so out may be empty on success.
bool GetSpellLanguageSetting(SpellSettings& settings, int entry, int field, std::string& out)
{
    out.clear();
    if (entry < 1 || entry > kLanguages) {
        ShowAlert(AlertInfo, alertid::kNoSuchSpellLanguage, entry);
        return false;
    }
    if (field >= 1 && field <= 5) {
        std::string list;
        if (!settings.Read(kSpellSection, kSpellLanguageKey, entry, list) || list.empty()) return false;
        // Expanded before the list is split, so the commas are counted in the expanded text.
        if (field == 5) settings.ExpandVariables(list, kSpellSection);
        out = ListField(list, field);
        return !out.empty();
    }
    switch (field) {
    case 6: return settings.Read(kSpellUserSection, kSpellUserListKey, entry, out);
    case 7: return settings.Read(kSpellSection, kSpellLexiconsKey, entry, out);
    case 8: return settings.Read(kSpellSection, kSpellSecondListKey, entry, out);
    default: return false;
    }
}

SpellChecker::SpellChecker(SpellSettings& settings) : settings_(settings)
{
    std::string folder;
    settings_.Read(kSpellSection, kSpellFolderKey, 0, folder);
    spellingFolder_ = WithSeparator(folder);
}

SpellChecker::~SpellChecker() = default;

// Looks up the folder only when the entry changes, but calls OpenLanguage each time, so a language
// that failed to open is tried again. The folder is set before that call because OpenLanguage uses
// it. Without a folder setting no language is current.
bool SpellChecker::UseLanguage(int entry)
{
    if (entry != currentLanguage_) {
        std::string folder;
        if (!GetSpellLanguageSetting(settings_, entry, 5, folder)) {
            currentLanguage_ = 0;
            return false;
        }
        languageFolder_ = WithSeparator(folder);
        currentLanguage_ = entry;
    }
    return OpenLanguage(entry);
}

bool SpellChecker::StartPass(int language, std::uint16_t options, int mode, SpellPassExecutor* executor)
{
    if (!UseLanguage(language)) return false;
    options_ = options;
    // A new table for each pass: earlier Change All and Ignore All answers do not carry over.
    changes_table_ = std::make_unique<std::map<std::u16string, std::optional<std::u16string>>>();
    if (messageText_.empty()) messageText_ = GetResText(kSpellProgressText).c_str();
    wordsChecked_ = 0;
    progress_ = 0;
    changes_ = 0;
    previousWord_.clear();
    // Mode 5 only selects the language: no record is made, so RunPass would return at once.
    if (mode == 5) return true;
    executor_ = executor;
    record_ = std::make_unique<SpellWordRecord>();
    record_->checker = this;
    record_->mode = mode;
    if (executor_) executor_->StartPass(*record_);
    return true;
}

// Null means that nothing was decided for the word; a pointer to an empty optional means Ignore
// All; one with a value holds the replacement.
const std::optional<std::u16string>* SpellChecker::FindChange(const std::u16string& word) const
{
    if (!changes_table_ || word.empty()) return nullptr;
    auto it = changes_table_->find(word);
    if (it == changes_table_->end()) {
        std::u16string other = word;
        // Tries again with the case of the first letter turned round, so an answer given for "teh"
        // also covers "Teh".
        other[0] = WordCase::IsUpper(other[0]) ? WordCase::ToLower(other[0]) : WordCase::ToUpper(other[0]);
        it = changes_table_->find(other);
    }
    return it == changes_table_->end() ? nullptr : &it->second;
}

// Each round tells the executor what to do about the last word: 0 leaves it, 1 puts
// record.replacement in its place, 2 and 3 go on after a wrap. It ends when a step finds nothing
// more or the user breaks off.
void SpellChecker::RunPass(const AskFunction& ask)
{
    if (!record_ || !executor_) return;
    SpellWordRecord& record = *record_;
    int action = 0;
    for (;;) {
        executor_->Step(action, record);
        // No status after a step means that the text has run out. Mode moves from 2 to 3 to 4 as
        // the user agrees to go on, so each question is followed by a wrap at most once.
        if (record.status == SpellWordRecord::kNone) {
            if (record.mode == 2 && (options_ & kWrapAtEnd) && ShowAlert(AlertAskYesNo, alertid::kSpellWrap) == AlertAnswer::kYes) {
                record.mode = 3;
                action = 2;
                continue;
            }
            if (record.mode == 3 && (options_ & kWrapSecond) && ShowAlert(AlertAskYesNo, alertid::kSpellWrapSecond) == AlertAnswer::kYes) {
                record.mode = 4;
                action = 3;
                continue;
            }
            break;
        }
        // The table is keyed without the closing period, so "teh" and "teh." share one entry.
        const std::u16string bare = WithoutPeriod(record.word, record.period);
        // Stored answers apply to kShow alone; repeated and uncheckable words are put to the user
        // each time.
        const std::optional<std::u16string>* change = record.status == SpellWordRecord::kShow ? FindChange(bare) : nullptr;
        if (change) {
            if (*change) {
                // Works on a copy, as the stored text must keep its form. The first letter takes
                // the case of the word in the text and the period is put back: with "the" stored,
                // "Teh." becomes "The.".
                std::u16string replacement = **change;
                if (!replacement.empty() && !bare.empty())
                    replacement[0] = WordCase::IsUpper(bare[0]) ? WordCase::ToUpper(replacement[0]) : WordCase::ToLower(replacement[0]);
                if (record.period) replacement += u'.';
                record.replacement = replacement;
                ++changes_;
                action = 1;
            } else {
                action = 0;
            }
            previousWord_ = record.word;
        } else {
            const int answer = ask(record);
            switch (answer) {
            case kChangeAll:
                (*changes_table_)[bare] = WithoutPeriod(record.replacement, record.period);
                previousWord_ = record.replacement;
                ++changes_;
                action = 1;
                break;
            case kChange:
                // The replacement is what now stands in the text, so the next word is compared
                // with it: after "teh" is changed to "the", a following "the" is found as a
                // repeat.
                previousWord_ = record.replacement;
                ++changes_;
                action = 1;
                break;
            case kIgnoreAll:
                (*changes_table_)[bare] = std::nullopt;
                previousWord_ = record.word;
                action = 0;
                break;
            case kIgnore:
                // An uncheckable item leaves the word before it as the one to compare with.
                if (record.status != SpellWordRecord::kNotCheckable) previousWord_ = record.word;
                action = 0;
                break;
            case kAddWord:
                if (UserDictionaryKind() == 1) AddUserWord(bare);
                else if (UserDictionaryKind() == 2) AddSecondWord(bare);
                previousWord_ = record.word;
                action = 0;
                break;
            // Another answer stops the pass at once; the record and the table stay until EndPass.
            default: return;
            }
        }
        // Cleared before the next step, as a status left over would be taken for a new find.
        record.status = SpellWordRecord::kNone;
    }
}

// True when the word needs attention, with the reason in record.status. In that case previousWord_
// is not touched here; RunPass sets it once the answer is known.
bool SpellChecker::CheckWord(SpellWordRecord& record)
{
    if (record.notCheckable) {
        record.status = SpellWordRecord::kNotCheckable;
        return true;
    }
    int result = 0;
    bool checked = false;
    if (!record.word.empty()) {
        const char16_t first = record.word[0];
        const bool capital = WordCase::IsUpper(first);
        const bool digit = first >= u'0' && first <= u'9';
        // A word with a leading capital or digit is looked up only when its option is on. One that
        // is passed over is not counted, but still goes through the test for repeats.
        if (!(capital && !(options_ & kCapitalWords)) && !(digit && !(options_ & kWordsWithDigits))) {
            result = CheckSingleWord(record.word, record.period);
            checked = true;
        }
    }
    if (checked) {
        ++wordsChecked_;
        if (++progress_ >= kProgressEvery) {
            ShowProgress();
            progress_ = 0;
        }
        // An unknown word with a digit inside, such as "mp3", is shown only with the digits
        // option. Result 3 is shown regardless.
        const bool shown = (result == 1 && ((options_ & kWordsWithDigits) || !HasDigit(record.word))) || result == 3;
        if (shown) {
            record.repeated = false;
            // The result is stored as the status, so the two must keep the same numbering.
            record.status = result;
            return true;
        }
    }
    // The comparison is exact, so "The the" is not a repeat.
    if (record.followsWord && (options_ & kRepeatedWords) && record.word == previousWord_) {
        record.status = SpellWordRecord::kRepeated;
        record.repeated = true;
        return true;
    }
    previousWord_ = record.word;
    record.status = SpellWordRecord::kNone;
    return false;
}

void SpellChecker::ShowProgress()
{
    if (AppAlertSink* sink = GetAppAlertSink())
        sink->PostAlertString(AlertInfo, kSpellProgressText, FormatText(messageText_.c_str(), static_cast<int>(wordsChecked_)));
}

bool SpellChecker::EndPass()
{
    int finalCount = 0;
    if (record_) {
        if (executor_) executor_->EndPass(*record_);
        // Read after the executor has ended its part and before the record goes.
        finalCount = record_->finalCount;
        record_.reset();
        executor_ = nullptr;
    }
    const int checked = static_cast<int>(wordsChecked_);
    // A final count brings the longer alert whatever the number of words. Otherwise 21 words bring
    // an alert, 20 the progress text, and none at all no message.
    if (finalCount != 0) ShowAlert(AlertInfo, alertid::kSpellDoneCount, checked, changes_, finalCount);
    else if (checked > kQuietPassWords) ShowAlert(AlertInfo, alertid::kSpellDone, checked, changes_);
    else if (checked > 0) ShowProgress();
    changes_table_.reset();
    return true;
}

// Compares the whole name with case, and returns the first entry that matches or 0.
int SpellChecker::LanguageIndex(const std::string& name)
{
    for (int entry = 1; entry <= kLanguages; ++entry) {
        std::string field;
        if (GetSpellLanguageSetting(settings_, entry, 1, field) && field == name) return entry;
    }
    return 0;
}

bool SpellChecker::LoadLexiconLists(int entry)
{
    if (entry < 1 || entry > kLanguages) {
        ShowAlert(AlertInfo, alertid::kNoSuchSpellLanguage, entry);
        return false;
    }
    // The second list is optional: the result depends on the first alone.
    const bool read = GetSpellLanguageSetting(settings_, entry, 7, lexiconList_);
    if (read) GetSpellLanguageSetting(settings_, entry, 8, secondList_);
    return read;
}

namespace {

// The first item of a comma list, taken off it; nothing from a list that
// begins with a comma.
bool TakeItem(std::string& list, std::string& item)
{
    item.clear();
    // An empty item ends the walk: "a,,b" gives "a" and leaves ",b", from which nothing more is
    // taken.
    if (list.empty() || list[0] == ',') return false;
    const std::size_t comma = list.find(',');
    item = list.substr(0, comma);
    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
    return true;
}

}  // namespace

// Takes one item off each list so that the two stay in step. A second list that runs out leaves
// second empty; the lexicon list alone decides when to stop.
bool SpellChecker::NextLexiconFiles(std::string& file, std::string& second)
{
    TakeItem(secondList_, second);
    return TakeItem(lexiconList_, file);
}

void SpellChecker::ClearLexiconLists()
{
    lexiconList_.clear();
    secondList_.clear();
}

// Goes through StartPass in mode 5, so the counts and the table of changes are reset as well.
int SpellChecker::SelectLanguage(int entry) { return StartPass(entry, 0, 5, nullptr) ? 2 : 0; }

bool SpellChecker::Finish() { return EndPass(); }

// Makes the next UseLanguage read the folder setting again; the language open in the library is
// not closed.
void SpellChecker::ForgetLanguage() { currentLanguage_ = 0; }
