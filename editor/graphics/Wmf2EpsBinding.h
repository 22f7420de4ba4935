// EPS export of a graphic's metafile source: the converter program found
// in a "WMF2EPS" folder beside the program (ours: wmf2eps, which plays the
// metafile onto a PDF page and has Ghostscript write the EPS) runs on a
// temporary copy of the metafile and leaves the ".eps" file beside it.
#pragma once

#include <string>
#include <vector>

#include "GraphicsService.h"

class IniDbase;

class Wmf2EpsBinding : public ImageLibraryBinding {
public:
    static constexpr const char* kKindName = "WMF2EPS";
    static constexpr const char* kDriverPrefix = "WMF2EPS ";
    static constexpr const char* kFolderName = "WMF2EPS";
    static constexpr int kWaitMs = 45000;

    Wmf2EpsBinding(int direction, const FileType& entry, GraphicsService* service);

    // Looks for the converter named converterName in folder/WMF2EPS and
    // in the folder above, for each of the program folder, the
    // installation folder and the folder of the path kept at section 726,
    // key 727; the first that exists is kept. False when none exists (the
    // last candidate is kept, and Load fails on it).
    static bool FindConverter(const std::string& converterName, const std::string& programFolder, const std::string& installationFolder,
                              IniDbase* settings);
    static const std::string& ConverterPath();
    // Runs the converter on the file and waits at most kWaitMs; whether it
    // worked is told by the file it leaves.
    static void RunConverter(const std::string& file);

    // True when the converter path names an existing file.
    bool Load(lwp::DeviceContext* context = nullptr) override;
    bool Unload() override { return true; }
    bool UnloadAfterUse() override { return true; }
    // Exports the metafile source (".wmf" or ".emf") to target, which must
    // be an ".eps" path; only the temporary copy made here is deleted.
    bool ExportFile(const std::string& source, const std::string& target);
    // The entry's source file to its target.
    bool ExportFile(GraphicEntry& entry, lwp::DeviceContext*) override
    {
        return entry.picture && ExportFile(entry.sourcePath, entry.TargetOrSource());
    }
    // "eps"; with needsPrinter also a local printer whose driver name
    // begins with the prefix (none on this system: its printers are not
    // converters).
    static bool SupportsEps(const std::string& extension, bool needsPrinter);
    bool SupportsExtension(const std::string& extension, int needsPrinter) const override
    {
        return SupportsEps(extension, needsPrinter != 0);
    }
    int PictureKindForExtension(const std::string& extension) const override;
    int PictureKind(GraphicEntry& entry, lwp::DeviceContext*) override { return entry.Picture().metafileKind; }
    bool ExportOptions(const std::string&, int&) const override { return true; }
    int ExportSourceForms() const override { return kExportSourceForms; }
    int ImportedForms() const override { return kImportedForms; }
    std::string SourceExtensions() const override { return kSourceExtensions; }
    static constexpr int kExportSourceForms = 32;
    static constexpr int kImportedForms = 32;
    static constexpr const char* kSourceExtensions = "emf|wmf";
};

// Registers the binding's maker and its availability test (the converter
// found from the folders and settings given).
void RegisterWmf2EpsBinding(const std::string& programFolder, const std::string& installationFolder, IniDbase* settings);
