// The view's spelling command, the parts that need no view: the lexicon
// files of the current language are checked before anything starts (each
// missing piece gives its own alert), the language of the document is
// found (the document's "Language" property, else the current language,
// offered to the author), and a questioned word is answered (an alert for
// a flagged record, else the word dialog). The view runs the dialogs and
// the check itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "SpellChecker.h"

inline constexpr int kSpellChoiceKey = 921;
inline constexpr int kSpellOptionsKey = 922;
inline constexpr unsigned kSpellLibraryName = 4159;

class SpellCommand {
public:
    SpellCommand(SpellChecker& checker, SpellSettings& settings) : checker_(checker), settings_(settings) {}

    // The current language (920/921), 0 when there is none.
    int CurrentLanguage();
    // The option flags (920/922), 0 when there are none.
    std::uint16_t Options();

    // The lexicon files of the current language: its folder, the library
    // for a lexicon-library entry, the phonetic file, the language itself,
    // its lexicon files (the first must exist; a later missing one is
    // reported and the check goes on) and its core lexicon. False, after
    // the piece's alert, when the check cannot start.
    bool CheckLexiconFiles();

    struct DocumentLanguage {
        int entry = 0;  // 0: the command ends
        bool save = false;  // store the entry's name as the document's language
    };
    // `property`: the document's "Language" property (trailing blanks are
    // dropped), none when the document has no properties record.
    DocumentLanguage FindDocumentLanguage(const std::optional<std::string>& property);

    // The answer to a questioned word: a record flagged for confirmation
    // is answered by alert 5110 (OK ignores the word, else the run stops);
    // any other goes to the word dialog.
    static int AnswerWord(SpellWordRecord& record, bool confirmOnly, const std::function<int(SpellWordRecord&)>& wordDialog);

private:
    bool Field(int entry, int field, std::string& out);

    SpellChecker& checker_;
    SpellSettings& settings_;
};
