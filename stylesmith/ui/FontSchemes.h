// Font families and font schemes. A family file (".fam", in the
// font-scheme folder) lists, for one family descriptor and one encoding,
// the font file serving each shape, weight and logical size; writing it
// also writes a LaTeX font-definition file (".tex", in the macros folder).
// A scheme file (".FS", in the font-scheme folder) names a selection of
// families; writing it also writes a companion in the macros folder that
// inputs each family's definitions.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct FontFamilyEntry {
    std::string shape;
    std::string weight;
    std::string logicalSize;
    std::string scaledSize;
    std::string leading;
    std::string fontFile;
};

class FontFamily {
public:
    const std::string& GetFileName() const { return fileName_; }
    const std::string& GetTexPath() const { return texPath_; }
    const std::string& GetDescriptor() const { return descriptor_; }
    const std::string& GetEncoding() const { return encoding_; }
    int EntryCount() const { return static_cast<int>(fonts_.size()); }
    FontFamilyEntry GetEntry(int index) const { return fonts_.at(static_cast<std::size_t>(index)); }
    void AddEntry(int index, const std::string& shape, const std::string& weight, const std::string& logicalSize,
                  const std::string& fontFile, const std::string& scaledSize, const std::string& leading);
    void SetEntryFiles(int index, const std::string& fontFile, const std::string& scaledSize, const std::string& leading);
    void RemoveEntry(int index);

private:
    friend bool ReadFontFamily(FontFamily& family, const std::string& name);
    std::string fileName_;
    std::string texPath_;
    std::string descriptor_;
    std::string encoding_;
    std::vector<FontFamilyEntry> fonts_;
};

inline constexpr const char* kFamilyHeader = "WYR SOFTWARE RESEARCH STYLE EDITOR 2.1 FONT FAMILY";
inline constexpr const char* kSchemeHeader = "WYR SOFTWARE RESEARCH STYLE EDITOR 2.1 FONT SCHEME";

// The font-scheme folder ([FontScheme] Location; "NONE" when not set).
std::string FontSchemeLocation();

// A file of the font-scheme folder under the name given, letter case
// aside (the folder's own spelling when it holds one).
std::string SchemeFolderFile(const std::string& name);

bool ReadFontFamily(FontFamily& family, const std::string& name);
bool WriteFontFamily(const FontFamily& family);
// The text of the companion font-definition file.
std::string FontDefinitionText(const FontFamily& family);
void CreateFamilyFile(const std::string& name, const std::string& descriptor, const std::string& encoding);
bool ReadFamilyDescriptor(const std::string& name, std::string& descriptor);

// The program-wide list of every family of the font-scheme folder.
void LoadFamilyLibrary();
void FreeFamilyLibrary();
int FamilyCount();
FontFamily* FamilyAt(int index);
FontFamily* FindFamilyByFile(const std::string& fileName);
void DeleteFamilyFile(int index);
// The lines of a family list: descriptor " (" file name ")", in library
// order (reloaded first).
std::vector<std::string> FamilyListTexts();

class FontScheme {
public:
    const std::string& GetFileName() const { return fileName_; }
    const std::string& GetDescription() const { return description_; }
    int FamilyCount() const { return static_cast<int>(families_.size()); }
    FontFamily* FamilyAt(int index) const { return families_.at(static_cast<std::size_t>(index)).get(); }
    bool FindFamily(const std::string& descriptor, FontFamily*& family) const;

private:
    friend bool ReadFontScheme(FontScheme& scheme, const std::string& fileName);
    std::string fileName_;
    std::string description_;
    std::vector<std::unique_ptr<FontFamily>> families_;
};

bool ReadFontScheme(FontScheme& scheme, const std::string& fileName);
// Writes the scheme file with the families of the library at the selected
// indices, and its companion in the macros folder.
void WriteFontScheme(const FontScheme& scheme, const std::vector<int>& selectedFamilies);
void CreateSchemeFile(const std::string& name, const std::string& description);
void DeleteSchemeFile(const std::string& fileName);
bool ReadSchemeHeader(const std::string& fileName, const std::string& folder, std::string& description);

// The catalogue of the folder's schemes: file names in upper case and
// their descriptions.
bool BuildSchemeCatalog();
// The descriptions in catalogue order; false (with its message) when there
// are none.
bool FillSchemeList(std::vector<std::string>& descriptions);
int SchemeCount();
std::string SchemeFileName(int index);
bool FindSchemeDescription(const std::string& schemeName, std::string& description);

FontScheme& GetCurrentFontScheme();
bool LoadSchemeByIndex(int index);
bool LoadSchemeByName(const std::string& schemeName);

// Each distinct value once, in family and font order.
std::vector<std::string> SchemeShapes(const FontScheme& scheme);
std::vector<std::string> SchemeWeights(const FontScheme& scheme);
std::vector<std::string> SchemeSizes(const FontScheme& scheme);
