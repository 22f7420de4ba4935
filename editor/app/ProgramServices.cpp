#include "ProgramServices.h"

#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "ColourTable.h"
#include "DocumentFileObject.h"
#include "DocumentForms.h"
#include "DocumentGraphics.h"
#include "ExportGraphicsSettings.h"
#include "IniPassSettings.h"
#include "LexiconCheckPass.h"
#include "ParagraphPart.h"
#include "PlotColour.h"
#include "PlotDefaults.h"
#include "PlotFrameNode.h"
#include "PlotLights.h"
#include "MupadPlotSession.h"
#include "settings/ColourNames.h"
#include "TextNodeMakers.h"
#include "ViewFiles.h"
#include "grid/GridKinds.h"
#include "math/MathNodeMakers.h"

namespace {

std::unique_ptr<PartContext> MakeParagraphPart(DocumentContext& context) { return std::make_unique<ParagraphPart>(context); }

// The program's settings as the graphics export reads them: the user's
// values over the machine's, as the typesetting passes read theirs.
class ProgramExportSettings : public ExportSettingsSource {
public:
    explicit ProgramExportSettings(IniDbase& settings) : store_(settings) {}
    bool GetString(int section, int key, TextString& out) override
    {
        std::string text;
        if (!store_.Read(section, key, 0, text)) return false;
        out = TextString(text.c_str(), static_cast<int>(text.size()));
        return true;
    }
    std::vector<TextString> Instances(int section, int key) override
    {
        std::vector<TextString> values;
        for (const auto& [instance, text] : store_.Instances(section, key))
            values.emplace_back(text.c_str(), static_cast<int>(text.size()));
        return values;
    }

private:
    lw::typeset::IniPassSettings store_;
};

std::unique_ptr<ProgramExportSettings> gExportSettings;

// Plot colours named by the user: the first name equal in any case, in
// the table's order; the table keeps red in the low byte, plot colours in
// the high one.
bool LookUpColourName(const char* name, std::uint32_t& rgb)
{
    for (const auto& [colour, entry] : GetColourNameTable()) {
        if (strcasecmp(entry.c_str(), name) != 0) continue;
        rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
        return true;
    }
    return false;
}

constexpr int kPlotSection = 1180, kLightingSchemeKey = 1242;

// The colour combos' shared table reads and writes the program's colour
// names through this.
class ProgramColourNames : public ColourNameStore {
public:
    explicit ProgramColourNames(IniDbase& settings) : settings_(settings) {}
    std::map<std::uint32_t, std::string> Names() override { return GetColourNameTable(); }
    void Replace(const std::map<std::uint32_t, std::string>& names) override
    {
        GetColourNameTable() = names;
        SaveColourNames(settings_);
    }

private:
    IniDbase& settings_;
};
std::unique_ptr<ProgramColourNames> gColourNames;

}  // namespace

void InstallPlotSettings(IniDbase* settings)
{
    if (!settings) {
        Services().plotColourNames = nullptr;
        Services().colourNames = nullptr;
        gColourNames.reset();
        return;
    }
    LoadColourNames(*settings);
    gColourNames = std::make_unique<ProgramColourNames>(*settings);
    Services().colourNames = gColourNames.get();
    Services().plotColourNames = &LookUpColourName;
    // The user's lighting schemes are read once in a run.
    static bool schemesRead = false;
    if (schemesRead) return;
    schemesRead = true;
    std::vector<std::string> schemes;
    for (auto& [instance, text] : lw::typeset::IniPassSettings(*settings).Instances(kPlotSection, kLightingSchemeKey))
        schemes.push_back(std::move(text));
    AddUserLightingSchemes(schemes);
}

void InstallExportSettings(IniDbase* settings)
{
    std::unique_ptr<ProgramExportSettings> next;
    if (settings) next = std::make_unique<ProgramExportSettings>(*settings);
    Services().exportSettings = next.get();
    gExportSettings = std::move(next);
}

void RegisterStartupNodeMakers()
{
    RegisterTextNodeMakers();
    RegisterMathNodeMakers();
    RegisterGridNodeMakers();
    RegisterPlotFrameNodeMaker();
    // MuPAD plots keep their files in the documents' stores and are shown
    // by the plot viewer.
    InstallMupadPlots();
    // New frames and plots take their defaults from the settings' lists.
    InstallFrameDefaultsLoader();
}

void InstallDocumentFactories()
{
    Services().partFactory = &MakeParagraphPart;
    // The command kinds that read or write settings (matrix and frame
    // defaults, automation's settings commands) use the program's settings.
    Services().commandSettings = &viewfiles::RecordSettings();
    InstallDocumentForms();
    InstallLexiconLoader();
}

void RemoveDocumentFactories()
{
    Services().partFactory = nullptr;
    if (Services().commandSettings == &viewfiles::RecordSettings()) Services().commandSettings = nullptr;
    Services().formFieldsFactory = nullptr;
    Services().lexiconLoader = nullptr;
}
