/*
 * Moves one export target's graphics settings between a settings store and plain editable fields,
 * and answers which picture extensions a target accepts. Load and Save both go through the
 * descriptor, whose numbers say where each value lives; a key of 0 means that the target has no
 * such value, so Load takes a default and Save skips it. The acceptors use none of these fields:
 * MakePictureTypeAcceptor picks one by target, and only the PDF one may take its list from the
 * store.
 */
#include "ExportGraphicsOptions.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "AsciiText.h"
#include "editor/requests/SettingKeys.h"

ExportSettingsSink::~ExportSettingsSink() = default;
PictureTypeAcceptor::~PictureTypeAcceptor() = default;

namespace {

using P = ExportSettingsDescriptor;

std::string Lower(const TextString& text) { return asciitext::Lowered(text.str()); }

class AcceptAll : public PictureTypeAcceptor {
public:
    bool Accepts(const TextString&) const override { return true; }
};

class PdfAcceptor : public PictureTypeAcceptor {
public:
    explicit PdfAcceptor(const TextString& list) : list_(Lower(list)) {}
    // A part of an extension (".jp") occurs too, as the list is searched.
    bool Accepts(const TextString& extension) const override
    {
        // Both sides are in lower case, so ".PNG" is found in ".jpg|.png". An empty extension has
        // to be refused first, as a search for an empty string succeeds at once.
        return !extension.IsEmpty() && list_.find(Lower(extension)) != std::string::npos;
    }

private:
    std::string list_;
};

// The RTF picture keywords by extension (exact).
std::map<std::string, std::string>& BlipTable()
{
    static std::map<std::string, std::string> table;
    return table;
}

class RtfAcceptor : public PictureTypeAcceptor {
public:
    RtfAcceptor()
    {
        BlipTable()[".png"] = "pngblip";
        BlipTable()[".emf"] = "emfblip";
        BlipTable()[".jpg"] = "jpegblip";
    }
    bool Accepts(const TextString& extension) const override
    {
        // The look-up keeps case, unlike the PDF one: ".png" is found, ".PNG" is not.
        const auto it = BlipTable().find(extension.str());
        return it != BlipTable().end() && !it->second.empty();
    }
};

}  // namespace

std::unique_ptr<PictureTypeAcceptor> MakePictureTypeAcceptor(int targetKind, bool pdf, ExportSettingsSource* settings)
{
    if (pdf) {
        TextString list(".jpg|.tif|.png|.pdf|.mps");
        TextString configured;
        // A stored but empty list counts as none, and the built-in one stays.
        if (settings && settings->GetString(setting::kExportGraphics, setting::kExportGraphicsPdfPictureTypes, configured) &&
            !configured.IsEmpty())
            list = configured;
        return std::make_unique<PdfAcceptor>(list);
    }
    if (targetKind == 3) return std::make_unique<RtfAcceptor>();
    return std::make_unique<AcceptAll>();
}

bool ExportGraphicsOptions::Load(ExportSettingsSource& source)
{
    const int section = descriptor.keys[P::kSection];
    if (section == 0) return false;
    auto read = [&](int position, TextString& out) {
        const int key = descriptor.keys[static_cast<std::size_t>(position)];
        return key != 0 && source.GetString(section, key, out);
    };
    mappingMode = 0;
    // ExportFormatEntry::Read leaves the mode alone when the stored field is no digit from 0 to 2,
    // so a value from an earlier Load would otherwise survive.
    defaultEntry.mode = 0;
    TextString text, e;
    if (read(P::kDefaultEntry, text)) {
        defaultEntry.Read(text, false);
        e = defaultEntry.target;
    }
    if (read(P::kMappingMode, text)) mappingMode = std::atoi(text.c_str());
    // Reached when no default entry is stored or its target is blank. The extension chosen here
    // also serves below as the fallback for exportExtension and requiredExtension.
    if (e.IsEmpty()) {
        e = section == 751 ? ".eps" : section == 807 ? ".pdf" : ".png";
        defaultEntry.target = e;
    }
    // Both start as copies of the finished default entry, so a target that stores neither treats
    // metafiles and bitmaps alike.
    metafileEntry = defaultEntry;
    bitmapEntry = defaultEntry;
    if (read(P::kMetafileEntry, text)) metafileEntry.Read(text, false);
    if (read(P::kBitmapEntry, text)) bitmapEntry.Read(text, false);
    // Each instance goes in at the front, so stored 1, 2, 3 are held as 3, 2, 1; Save walks the
    // list backwards to write them in their old order.
    customEntries.clear();
    if (descriptor.keys[P::kCustomEntries] != 0) {
        for (const TextString& value : source.Instances(section, descriptor.keys[P::kCustomEntries])) {
            ExportFormatEntry entry;
            entry.Read(value, true);
            customEntries.insert(customEntries.begin(), entry);
        }
    }
    // A target without the key gets an empty template, while a key with nothing stored gets the
    // default one.
    if (descriptor.keys[P::kFileTemplate] == 0) fileTemplate = TextString();
    else fileTemplate = read(P::kFileTemplate, text) ? text : TextString(ExportGraphicsSettings::kDefaultTemplate);
    exportExtension = read(P::kExportExtension, text) ? text : e;
    thirdTemplate = read(P::kThirdTemplate, text) ? text : TextString(ExportGraphicsSettings::kDefaultTemplate);
    dialogFlag = true;
    if (read(P::kDialogFlag, text)) dialogFlag = std::atoi(text.c_str()) != 0;
    if (descriptor.keys[P::kRequiredExtension] == 0) requiredExtension = ".wmf";
    else requiredExtension = read(P::kRequiredExtension, text) ? text : e;
    generatedTemplate = read(P::kGeneratedTemplate, text) ? text : TextString(ExportGraphicsSettings::kDefaultTemplate);
    if (read(P::kSubfolder, text)) subfolder = text;
    alwaysExport = read(P::kAlwaysExport, text) && std::atoi(text.c_str()) != 0;
    reasonMask = read(P::kReasonMask, text) ? std::atoi(text.c_str()) : 0;
    return true;
}

// Answers false and writes nothing when the descriptor has no section, just as Load then reads
// nothing.
bool ExportGraphicsOptions::Save(ExportSettingsSink& sink) const
{
    const int section = descriptor.keys[P::kSection];
    if (section == 0) return false;
    auto write = [&](int position, const TextString& text) {
        const int key = descriptor.keys[static_cast<std::size_t>(position)];
        if (key != 0) sink.WriteString(section, key, text);
    };
    auto number = [](int n) { return TextString(std::to_string(n).c_str()); };
    write(P::kDefaultEntry, defaultEntry.Write(false));
    write(P::kMappingMode, number(mappingMode));
    write(P::kMetafileEntry, metafileEntry.Write(false));
    write(P::kBitmapEntry, bitmapEntry.Write(false));
    if (const int key = descriptor.keys[P::kCustomEntries]) {
        // The old instances go first: with three stored and two left in the list, the third would
        // otherwise stay behind and come back at the next Load.
        sink.DeleteInstances(section, key);
        int n = 1;
        for (auto it = customEntries.rbegin(); it != customEntries.rend(); ++it) sink.WriteInstance(section, key, n++, it->Write(true));
    }
    write(P::kFileTemplate, fileTemplate);
    write(P::kExportExtension, exportExtension);
    write(P::kThirdTemplate, thirdTemplate);
    write(P::kDialogFlag, number(dialogFlag ? 1 : 0));
    write(P::kRequiredExtension, requiredExtension);
    write(P::kGeneratedTemplate, generatedTemplate);
    write(P::kSubfolder, subfolder);
    write(P::kAlwaysExport, number(alwaysExport ? 1 : 0));
    write(P::kReasonMask, number(reasonMask));
    return true;
}
