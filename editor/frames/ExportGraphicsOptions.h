// ExportGraphicsOptions: the values of one export target's graphics
// settings as the export settings dialog edits them, loaded from and saved
// to the settings through the target's descriptor; and the picture type
// acceptors with which the dialog pages offer only the types a PDF or an
// RTF target takes as they are.
#pragma once

#include <memory>
#include <vector>

#include "ExportGraphicsSettings.h"
#include "TextString.h"

// Where the options are saved.
class ExportSettingsSink {
public:
    virtual ~ExportSettingsSink();
    virtual void WriteString(int section, int key, const TextString& text) = 0;
    virtual void DeleteInstances(int section, int key) = 0;
    // Instance n (1-based) of a numbered key.
    virtual void WriteInstance(int section, int key, int n, const TextString& text) = 0;
};

class ExportGraphicsOptions {
public:
    explicit ExportGraphicsOptions(const ExportSettingsDescriptor& descriptor) : descriptor(descriptor) {}
    bool Load(ExportSettingsSource& source);
    bool Save(ExportSettingsSink& sink) const;

    ExportSettingsDescriptor descriptor;
    int mappingMode = 0;
    TextString exportExtension;
    TextString requiredExtension;
    TextString generatedTemplate;
    TextString fileTemplate;
    TextString thirdTemplate;
    TextString subfolder;
    bool alwaysExport = false;
    bool dialogFlag = true;
    int reasonMask = 0;
    ExportFormatEntry defaultEntry, bitmapEntry, metafileEntry;
    std::vector<ExportFormatEntry> customEntries;
};

class PictureTypeAcceptor {
public:
    virtual ~PictureTypeAcceptor();
    virtual bool Accepts(const TextString& extension) const = 0;
};

// The PDF acceptor when pdf is set (its list from the settings, 807/821,
// else ".jpg|.tif|.png|.pdf|.mps"); the RTF acceptor for target kind 3;
// else one that accepts every type.
std::unique_ptr<PictureTypeAcceptor> MakePictureTypeAcceptor(int targetKind, bool pdf, ExportSettingsSource* settings);
