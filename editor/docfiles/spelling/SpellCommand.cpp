/*
 * Decides whether a spell check can start, and in which language, from the user's settings, the
 * files on disk and the document's own language name. The current language is read from the
 * settings again on each request, not cached, and entry 0 stands for none. A refusal has already
 * shown its alert, so a caller need only act on the returned value. The file check also selects
 * the language in the shared checker and borrows its lexicon lists, which it clears once it has
 * walked them.
 */
#include "SpellCommand.h"

#include <filesystem>

#include "AppAlerts.h"
#include "TextConvert.h"
#include "AlertIds.h"

namespace fs = std::filesystem;

namespace {

// Text that is no number, or one too large for an int, makes stoi throw; the 0 returned then reads
// as "none" to the callers.
int Number(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

std::string InFolder(std::string folder, const std::string& name)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

// The error_code overload keeps a failing lookup from throwing: such a path simply counts as
// absent.
bool Exists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

}  // namespace

int SpellCommand::CurrentLanguage()
{
    std::string text;
    return settings_.Read(kSpellUserSection, kSpellChoiceKey, 0, text) ? Number(text) : 0;
}

std::uint16_t SpellCommand::Options()
{
    std::string text;
    return settings_.Read(kSpellUserSection, kSpellOptionsKey, 0, text) ? static_cast<std::uint16_t>(Number(text)) : 0;
}

bool SpellCommand::Field(int entry, int field, std::string& out) { return GetSpellLanguageSetting(settings_, entry, field, out); }

bool SpellCommand::CheckLexiconFiles()
{
    // Each piece that is missing ends the command with its alert.
    auto refuse = [](unsigned alert, const std::string& path = {}) {
        if (path.empty()) ShowAlert(AlertWarning, alert);
        else ShowAlert(AlertWarning, alert, path.c_str());
        return false;
    };
    const int entry = CurrentLanguage();
    if (!entry) return refuse(alertid::kSpellNoLanguage);
    std::string folder, kind, phonetic, core;
    if (!Field(entry, 5, folder)) return refuse(alertid::kSpellFolderMissing);
    if (!Exists(folder)) return refuse(alertid::kSpellFolderAbsent, folder);
    if (!Field(entry, 2, kind)) return refuse(alertid::kSpellKindMissing);
    // Field returned true, so kind is not empty and kind[0] exists. The library is looked for in
    // the common spelling folder, not in the folder of this language.
    if (kind[0] == 'p') {
        std::string library;
        settings_.Read(kSpellSection, kSpellFolderKey, 0, library);
        library = InFolder(library, GetResText(kSpellLibraryName).str());
        if (!Exists(library)) return refuse(alertid::kSpellLibraryAbsent, library);
    }
    if (!Field(entry, 3, phonetic)) return refuse(alertid::kSpellPhoneticMissing);
    if (!Exists(InFolder(folder, phonetic))) return refuse(alertid::kSpellPhoneticAbsent, InFolder(folder, phonetic));
    if (!checker_.SelectLanguage(entry)) return refuse(alertid::kSpellSelectFailed);
    checker_.LoadLexiconLists(entry);
    std::string file, second;
    // first turns false after one round, also through continue. With files A, B and C and only B
    // absent, B's alert is shown, C is still tested and the check can succeed; with A absent it
    // ends at once.
    for (bool first = true; checker_.NextLexiconFiles(file, second); first = false) {
        if (Exists(InFolder(folder, file))) continue;
        if (first) {
            checker_.ClearLexiconLists();
            return refuse(alertid::kSpellFirstLexiconAbsent, InFolder(folder, file));
        }
        refuse(alertid::kSpellLexiconAbsent, InFolder(folder, file));
    }
    checker_.ClearLexiconLists();
    if (!Field(entry, 4, core)) return refuse(alertid::kSpellCoreMissing);
    if (!Exists(InFolder(folder, core))) return refuse(alertid::kSpellCoreAbsent, InFolder(folder, core));
    return true;
}

// A known name gives its entry with nothing to save. A blank property takes the current language
// without asking and has it saved; no property takes it too, but save stays false.
SpellCommand::DocumentLanguage SpellCommand::FindDocumentLanguage(const std::optional<std::string>& property)
{
    DocumentLanguage result;
    std::string name;
    if (property) {
        name = *property;
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n')) name.pop_back();
        if (!name.empty()) {
            if (int entry = checker_.LanguageIndex(name)) {
                result.entry = entry;
                return result;
            }
            // Another language than the table knows: the author may check
            // in the current one instead, which then becomes the document's.
            const int current = CurrentLanguage();
            if (!current) {
                ShowAlert(AlertWarning, alertid::kSpellNoLanguage);
                return result;
            }
            std::string currentName;
            Field(current, 1, currentName);
            if (ShowAlert(AlertOkCancel, alertid::kSpellOfferLanguage, name.c_str(), currentName.c_str()) != AlertAnswer::kOk)
                return result;
        }
        result.save = true;
    }
    result.entry = CurrentLanguage();
    if (!result.entry) {
        ShowAlert(AlertWarning, alertid::kSpellNoLanguage);
        result.save = false;
    }
    return result;
}

int SpellCommand::AnswerWord(SpellWordRecord& record, bool confirmOnly, const std::function<int(SpellWordRecord&)>& wordDialog)
{
    // 0 is none of the Answer values, so Cancel here, or a missing word dialog below, stops the
    // pass.
    if (confirmOnly) return ShowAlert(AlertOkCancel, alertid::kSpellConfirmWord) == AlertAnswer::kOk ? SpellChecker::kIgnore : 0;
    return wordDialog ? wordDialog(record) : 0;
}
