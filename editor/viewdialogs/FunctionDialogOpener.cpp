// The function name dialog as the view runs it: the built-in names from the
// character-name table, the author's names from the settings (one instance
// of a key each, without gaps), the automatic substitutions of the program,
// and the result sent to the view.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "AutoSubstDialog.h"
#include "AutoSubstitutions.h"
#include "EngineRequest.h"
#include "FunctionNameDialog.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "MarkupText.h"
#include "TextString.h"
#include "ViewDialogs.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"

namespace {

constexpr int kSection = 1174, kNameKey = 1175, kLastName = 1176, kLastOption = 1177, kRemember = 1179;
constexpr int kPlacementSection = 1027, kPlacementKey = 1030;
constexpr unsigned kHasSubstitution = 5117;

IniKey NameInstance(int n)
{
    IniKey key(kSection, kNameKey);
    key.SetPart(IniKey::kKey, nullptr, n);
    return key;
}

std::vector<std::string> ReadOwnNames(IniDbase& settings)
{
    std::vector<std::string> names;
    for (int n = 0;; ++n) {
        TextString value;
        if (!settings.ReadValue(NameInstance(n), value, RegistryStore::kHiveUserThenMachine)) break;
        names.emplace_back(value.c_str());
    }
    return names;
}

// Rewrites the instances 0.. with the list and deletes what lies past it.
void WriteOwnNames(IniDbase& settings, const std::vector<std::string>& names, std::size_t before)
{
    for (std::size_t n = 0; n < names.size(); ++n)
        settings.WriteKey(NameInstance(static_cast<int>(n)), TextString(names[n].c_str()), RegistryStore::kHiveUser);
    for (std::size_t n = names.size(); n < before; ++n) settings.DeleteKey(NameInstance(static_cast<int>(n)));
}

std::string ReadText(IniDbase& settings, int section, int key)
{
    TextString value;
    if (!settings.GetString(section, key, value, RegistryStore::kHiveUserThenMachine)) return {};
    return value.c_str();
}

// A number stored under the key, else fallback (the database answers 0 for
// a key it has no default for, which is not the caller's default).
int ReadNumber(IniDbase& settings, int section, int key, int fallback)
{
    TextString stored;
    if (!settings.ReadValue(IniKey(section, key), stored, RegistryStore::kHiveUserThenMachine) || stored.IsEmpty()) return fallback;
    int value = fallback;
    return settings.GetInt(section, key, value, RegistryStore::kHiveUserThenMachine) ? value : fallback;
}

}  // namespace

bool OpenFunctionDialog(LumenwriteView& view, const EngineRequest* request, const ViewDialogServices& services)
{
    if (!services.settings) return false;
    IniDbase& settings = *services.settings;
    CFunctionDlg::Setup setup;
    std::int32_t editing = 0;
    if (request) request->GetInteger(0, editing);
    setup.edit = request && editing != 0;
    if (request) {
        TextString name;
        request->GetTextString(1, name);
        setup.name = name.c_str();
        std::int32_t kind = 0, placement = 0;
        request->GetInteger(2, kind);
        request->GetInteger(3, placement);
        setup.kind = kind;
        setup.placement = placement;
    }
    for (int kind = CFunctionDlg::kFirstBuiltin; kind <= CFunctionDlg::kOwnLimitLike; ++kind) {
        TextString word;
        int font = 0;
        if (!GetMarkupServices().CharToEntry(static_cast<std::uint16_t>(kind), &word, font) || word.IsEmpty()) continue;
        // The author's own kinds are written with a word of their own but
        // are not offered by name.
        (kind <= CFunctionDlg::kLastBuiltin ? setup.builtins : setup.ownKinds).push_back({kind, word.c_str()});
    }
    setup.ownNames = ReadOwnNames(settings);
    const std::size_t stored = setup.ownNames.size();
    setup.rememberNames = ReadNumber(settings, kSection, kRemember, 1) != 0;
    setup.defaultPlacement = ReadNumber(settings, kPlacementSection, kPlacementKey, 0);
    setup.lastName = ReadText(settings, kSection, kLastName);
    setup.lastOption = ReadText(settings, kSection, kLastOption);
    AutoSubstitutions* substitutions = services.substitutions;
    setup.addSubstitution = [substitutions](const std::string& name, const std::string& text) -> unsigned {
        if (!substitutions) return 0;
        const auto length = static_cast<std::uint32_t>(name.size());
        if (substitutions->Find(name.c_str(), length)) return kHasSubstitution;
        substitutions->Add(name.c_str(), length, text.c_str());
        substitutions->Save(true);
        return 0;
    };
    const bool edit = setup.edit;
    CFunctionDlg dialog(&view, std::move(setup));
    const bool accepted = view.DoModalFromView([&] { return RunViewModal(dialog); }) == QDialog::Accepted;
    // Add and Remove act at once: the list is kept also after Cancel.
    if (dialog.OwnNamesChanged()) WriteOwnNames(settings, dialog.OwnNames(), stored);
    if (!accepted) return true;
    settings.WriteString(kSection, kLastName, TextString(dialog.Name().c_str()), RegistryStore::kHiveUser);
    settings.WriteString(kSection, kLastOption, TextString(dialog.OptionText().c_str()), RegistryStore::kHiveUser);
    EngineRequest result(edit ? 14 : 11, view.GetDocument().CommandTarget());
    result.SetPair(0, IdPair(7, 1));
    result.SetTextString(1, TextString(dialog.Name().c_str()));
    result.SetInteger(2, dialog.Kind());
    result.SetInteger(3, dialog.Placement());
    view.ExecuteRequest(result);
    return true;
}
