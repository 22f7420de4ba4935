#include "ProgramServices.h"

#include <memory>

#include "DocumentFileObject.h"
#include "DocumentForms.h"
#include "DocumentGraphics.h"
#include "ExportGraphicsSettings.h"
#include "IniPassSettings.h"
#include "LexiconCheckPass.h"
#include "ParagraphPart.h"
#include "PlotDefaults.h"
#include "PlotFrameNode.h"
#include "TextNodeMakers.h"
#include "grid/GridKinds.h"
#include "math/MathNodeMakers.h"

namespace {

std::unique_ptr<PartContext> MakeParagraphPart(DocumentContext& context) {
    return std::make_unique<ParagraphPart>(context);
}

// The program's settings as the graphics export reads them: the user's
// values over the machine's, as the typesetting passes read theirs.
class ProgramExportSettings : public ExportSettingsSource {
public:
    explicit ProgramExportSettings(IniDbase& settings) : store_(settings) {}
    bool GetString(int section, int key, TextString& out) override {
        std::string text;
        if (!store_.Read(section, key, 0, text)) return false;
        out = TextString(text.c_str(), static_cast<int>(text.size()));
        return true;
    }
    std::vector<TextString> Instances(int section, int key) override {
        std::vector<TextString> values;
        for (const auto& [instance, text] : store_.Instances(section, key))
            values.emplace_back(text.c_str(), static_cast<int>(text.size()));
        return values;
    }

private:
    lw::typeset::IniPassSettings store_;
};

std::unique_ptr<ProgramExportSettings> gExportSettings;

}  // namespace

void InstallExportSettings(IniDbase* settings) {
    std::unique_ptr<ProgramExportSettings> next;
    if (settings) next = std::make_unique<ProgramExportSettings>(*settings);
    SetExportSettingsSource(next.get());
    gExportSettings = std::move(next);
}

void RegisterStartupNodeMakers() {
    RegisterTextNodeMakers();
    RegisterMathNodeMakers();
    RegisterGridNodeMakers();
    RegisterPlotFrameNodeMaker();
    // New frames and plots take their defaults from the settings' lists.
    InstallFrameDefaultsLoader();
}

void InstallDocumentFactories() {
    SetDocumentPartFactory(&MakeParagraphPart);
    InstallDocumentForms();
    InstallLexiconLoader();
}

void RemoveDocumentFactories() {
    SetDocumentPartFactory(nullptr);
    SetDocumentFormFieldsFactory(nullptr);
    SetLexiconLoader(nullptr);
}
