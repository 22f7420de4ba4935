// ExportGraphicsSettings: for one export target, which picture types are
// converted to which, where the export files go and how they are named.
// The document's export makes one or two of them, loads them from the
// settings, and the graphics table calls the naming operations for each
// graphic it exports with the document.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FileSpec.h"
#include "TextString.h"

// Where the settings of an export target are read (the settings database
// in the program, a table in tests).
class ExportSettingsSource {
public:
    virtual ~ExportSettingsSource();
    virtual bool GetString(int section, int key, TextString& out) = 0;
    // The values of the numbered instances of a key, in instance order.
    virtual std::vector<TextString> Instances(int section, int key) = 0;
};

// The section and keys of one export target's values (0: none).
struct ExportSettingsDescriptor {
    enum Position {
        kSection,
        kMappingMode,
        kDefaultEntry,
        kBitmapEntry,
        kMetafileEntry,
        kCustomEntries,
        kRequiredExtension,
        kExportExtension,
        kFileTemplate,
        kGeneratedTemplate,
        kThirdTemplate,
        kSubfolder,
        kAlwaysExport,
        kDialogFlag,
        kReasonMask,
        kCount
    };
    std::array<int, kCount> keys{};
};
// The program's four targets.
extern const ExportSettingsDescriptor kExportDescriptorA, kExportDescriptorB, kExportDescriptorC, kExportDescriptorD;

// A settings value "target,mode" (short) or "name,ext|ext,target,mode"
// (long). Mode 0 keeps the type, 1 never exports it, 2 converts it.
struct ExportFormatEntry {
    int mode = 2;
    TextString target;
    TextString name;
    TextString extensions;
    void Read(const TextString& text, bool longForm);
    TextString Write(bool longForm) const;
};

class ExportGraphicsSettings {
public:
    static constexpr const char* kDefaultTemplate = "%s__%d|<documentName>|<graphicsIndex>";
    // flags
    static constexpr int kAlwaysExport = 0x1;
    static constexpr int kKeepExisting = 0x2;
    // states
    static constexpr int kStateBegun = 0;
    static constexpr int kStateNotExported = 2;
    static constexpr int kStateExported = 3;

    ExportGraphicsSettings();
    ~ExportGraphicsSettings();
    ExportGraphicsSettings(const ExportGraphicsSettings&) = delete;
    ExportGraphicsSettings& operator=(const ExportGraphicsSettings&) = delete;

    // pictureTypes: the picture types of the graphics service as
    // (extension, kind letters), for mapping mode 1.
    void LoadFromSettings(const ExportSettingsDescriptor& descriptor, ExportSettingsSource& source,
                          const std::vector<std::pair<TextString, TextString>>& pictureTypes);
    void AddMapping(const TextString& source, const TextString& target);
    // False (text unchanged) when the extension maps to itself; true with
    // the other extension, or the empty text when it has no entry.
    bool MapExtension(const TextString& extension, TextString& inOut) const;
    void ClearMappings();
    bool BeginGraphic(int index, const FileSpec& file, int itemFlags);
    bool BeginPlot(int index, int itemFlags);
    bool NeedsConversion(const FileSpec& file) const;
    bool IsOtherType(const FileSpec& file) const;
    bool IsPassThrough(const FileSpec&) const { return false; }
    // The export file of the graphic at hand; empty for graphics index 0.
    TextString MakeExportName();
    TextString ExpandNameTemplate() const;
    TextString GetExportFolder() const;
    void EnsureExportFolder();
    // Sets the frame size (hundredths of a millimetre); a zero scale
    // becomes 96 dots per inch.
    void SetFrameSize(std::int32_t value, bool width);

    FileSpec outputDocument;
    TextString exportExtension;
    TextString requiredExtension;
    TextString generatedTemplate;
    TextString fileTemplate;
    TextString thirdTemplate;
    TextString subfolder;
    int option1 = 0;
    int option2 = 0;
    int flags = 0;
    double defaultScaleX = 0;
    double defaultScaleY = 0;
    int reasonMask = 0;
    // The graphic at hand.
    int graphicsIndex = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double scaleX = 0;
    double scaleY = 0;
    int savedOption1 = 0;
    int itemFlags = 0;
    TextString typeExtension;
    TextString sourceName;
    TextString sourceExtension;
    TextString chosenTemplate;
    int state = 0;
    // The export's enabled kind (0: no export file is made).
    int kind = 1;
    // The name of a picture that has no file of its own (generatedName).
    std::function<FileSpec()> generateName;

private:
    struct Mapping {
        TextString source;
        TextString target;
    };
    static int Bucket(const TextString& extension);
    void Apply(const ExportFormatEntry& entry, const TextString& extension);
    TextString StringVariable(const TextString& name) const;
    std::int64_t IntegerVariable(const TextString& name) const;
    std::array<std::vector<Mapping>, 8> chains_;
};
