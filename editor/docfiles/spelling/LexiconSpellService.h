// The editor's lexicon-based spelling service: the spell-check pass over
// the lexicon library client. Opening a language loads the library from
// the spelling folder when needed and sets the language's lexicons up from
// its settings; failures become alerts and leave the editor as it was.
#pragma once

#include "LexiconLibraryClient.h"
#include "SpellChecker.h"

inline constexpr unsigned kLexiconLibraryFile = 4159;

class LexiconSpellService : public SpellChecker {
public:
    explicit LexiconSpellService(SpellSettings& settings);
    ~LexiconSpellService() override;

    int EngineState() override;
    int CheckSingleWord(const std::u16string& word, bool period) override;
    int Proposals(const std::u16string& word, std::vector<std::u16string>& out) override;
    int UserWordList(std::vector<std::u16string>& out) override;
    bool AddUserWord(const std::u16string& word) override;
    bool RemoveUserWord(const std::u16string& word) override;
    // The second kind of user dictionary belongs to spelling engines other
    // than the lexicon library; this program has none, so nothing is kept.
    bool AddSecondWord(const std::u16string&) override { return false; }
    bool RemoveSecondWord(const std::u16string&) override { return false; }
    bool OpenLanguage(int entry) override;
    int UserDictionaryKind() override { return library_.IsLoaded() ? 1 : 2; }
    bool CopyrightText(std::string& out) override;
    int CharacterSet() override;

    LexiconLibraryClient& Library() { return library_; }

private:
    bool LoadLibrary();

    LexiconLibraryClient library_;
    std::string coreFile_;
};
