#include "LexiconSpellService.h"

#include "AppAlerts.h"
#include "editor/editing/LexiconStages.h"
#include "TextConvert.h"
#include "AlertIds.h"

namespace {

// Names beyond the tenth are not passed to the library.
constexpr int kMaxLexicons = 10;
// Stands in the alert where a failing stage number would, when the library itself could not be
// loaded.
constexpr int kNoLexicon = 0xFFFF;

}  // namespace

LexiconSpellService::LexiconSpellService(SpellSettings& settings) : SpellChecker(settings) {}

LexiconSpellService::~LexiconSpellService() = default;

int LexiconSpellService::EngineState() { return library_.IsLoaded(); }

// Loads at most once. A library that loads but lacks an ordinal would still count as loaded, so a
// failure unloads it and the next call starts afresh.
bool LexiconSpellService::LoadLibrary()
{
    if (library_.IsLoaded()) return true;
    if (library_.Load(SpellingFolder() + GetResText(kLexiconLibraryFile).c_str())) return true;
    library_.Unload();
    return false;
}

bool LexiconSpellService::OpenLanguage(int entry)
{
    std::string engine;
    // An engine field that begins with another letter than p belongs to no lexicon of this library
    // and is refused without an alert. A missing or empty field is let through.
    if (GetSpellLanguageSetting(Settings(), entry, 2, engine) && engine[0] != 'p' && engine[0] != 'P') return false;
    if (!LoadLibrary()) {
        ShowAlert(AlertError, alertid::kLexiconFailed, kNoLexicon);
        return false;
    }
    std::string name, phonetic, core, userList;
    GetSpellLanguageSetting(Settings(), entry, 1, name);
    // Pairs each field number with the string it fills, so that the alert can name the field that
    // was missing.
    const struct {
        int field;
        std::string* text;
    } needed[] = {{3, &phonetic}, {4, &core}, {6, &userList}};
    for (const auto& item : needed) {
        // The test for empty text is needed for field 6, which may be read successfully and still
        // hold nothing.
        if (!GetSpellLanguageSetting(Settings(), entry, item.field, *item.text) || item.text->empty()) {
            ShowAlert(AlertError, alertid::kLexiconEntry, item.field, name.c_str());
            return false;
        }
    }
    if (!LoadLexiconLists(entry)) {
        ShowAlert(AlertError, alertid::kLexiconEntry, 7, name.c_str());
        return false;
    }
    std::vector<std::string> lexicons;
    std::string file, second;
    while (static_cast<int>(lexicons.size()) < kMaxLexicons && NextLexiconFiles(file, second)) lexicons.push_back(file);
    // Drops what the loop left over: with twelve names, two would remain in the list.
    ClearLexiconLists();

    const int step = library_.OpenLanguage(entry, LanguageFolder(), phonetic, core, lexicons, userList);
    switch (step) {
    case lexiconstage::kOpened: coreFile_ = core; return true;
    case lexiconstage::kPhoneticFile:
    case lexiconstage::kCoreLexicon:
    case lexiconstage::kFirstLexicon:
    case lexiconstage::kUserList: {
        // Finds the name to show for the failed stage. One branch makes a temporary, so the whole
        // expression is one, and the const reference keeps it alive to the end of the block. The
        // text is empty when the settings named no lexicon, and the alert then goes without a
        // file.
        const std::string& text = step == lexiconstage::kPhoneticFile  ? phonetic
                                  : step == lexiconstage::kCoreLexicon ? core
                                  : step == lexiconstage::kUserList    ? userList
                                  : lexicons.empty()                   ? std::string()
                                                                       : lexicons[0];
        if (text.empty()) ShowAlert(AlertError, alertid::kLexiconFailed, 778);
        else ShowAlert(AlertError, alertid::kLexiconFile, (LanguageFolder() + text).c_str());
        return false;
    }
    case lexiconstage::kSearchPath: ShowAlert(AlertError, alertid::kLexiconEntry, 3, name.c_str()); return false;
    default: ShowAlert(AlertError, alertid::kLexiconFailed, step); return false;
    }
}

int LexiconSpellService::CheckSingleWord(const std::u16string& word, bool period)
{
    if (library_.Language() == 0) return 3;
    // The word is tried as it stands first, so an entry such as "etc." is found with its period.
    // Only if it is unknown is "etc" tried; a lone period is not shortened to nothing.
    int result = library_.CheckWord(word);
    // A period that ends the sentence is no part of the word.
    if (result == 2 && period && word.size() > 1 && word.back() == u'.') result = library_.CheckWord(word.substr(0, word.size() - 1));
    // From the library's 1, 2 and 3 to the pass's 0 for known, 1 for unknown and 3 for not
    // checkable.
    return result == 1 ? 0 : result == 2 ? 1 : 3;
}

int LexiconSpellService::Proposals(const std::u16string& word, std::vector<std::u16string>& out) { return library_.Suggest(word, out); }

int LexiconSpellService::UserWordList(std::vector<std::u16string>& out)
{
    out.clear();
    // Without the rewind the list would start wherever the last walk stopped.
    library_.RewindUserWords();
    std::u16string word;
    while (library_.NextUserWord(word)) out.push_back(word);
    return static_cast<int>(out.size());
}

bool LexiconSpellService::AddUserWord(const std::u16string& word) { return library_.AddUserWord(word); }

bool LexiconSpellService::RemoveUserWord(const std::u16string& word) { return library_.DeleteUserWord(word); }

// Before a language has been opened coreFile_ is empty, and the library client then gives false.
bool LexiconSpellService::CopyrightText(std::string& out) { return library_.CopyrightText(LanguageFolder(), coreFile_, out); }

int LexiconSpellService::CharacterSet()
{
    // Goes by the entry number in the language table: 22 gives 238, while 27, or no language at
    // all, gives 0.
    const int language = CurrentLanguage();
    if (language >= 18 && language <= 20) return 204;
    if ((language >= 21 && language <= 24) || language == 28) return 238;
    if (language == 25) return 161;
    if (language == 26) return 162;
    return 0;
}
