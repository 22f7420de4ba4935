/*
 * Reads and writes the text files that describe font families and font schemes, and generates the
 * LaTeX files that go with them. State lives in three function-local statics: the family library,
 * the scheme catalogue and the current scheme. Library and catalogue are filled from the folder
 * that FontSchemeLocation returns and are addressed by position, so an index or family pointer
 * holds only until the next load; building the catalogue or listing the families reloads the
 * library too. A scheme holds its own family objects parsed from the same files, so reloading the
 * library leaves the current scheme intact.
 */
#include "FontSchemes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "StyleBase.h"
#include "StyleSettings.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLineLimit = 199;
constexpr const char* kNoFolder = "Help! I can't find the path to the font schemes.\nCheck your .ini file";

// The lines of a text file (line ends of either system), each cut to the
// reader's limit; false when the file cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        // The carriage return goes before the length cut and before callers compare headers
        // exactly or test for a blank line; left in place, "\r" would make both tests fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kLineLimit) line.resize(kLineLimit);
        lines.push_back(line);
    }
    return true;
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The files of a folder whose extension is the given one in any letter
// case, in name order.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets the error code and gives an empty range, so the result
    // is an empty list, not an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        if (Upper(entry.path().extension().string()) == Upper(extension)) names.push_back(name);
    }
    // Directory order is unspecified; sorting is what gives the library and catalogue repeatable
    // indices.
    std::sort(names.begin(), names.end());
    return names;
}

void AddUnique(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

std::vector<std::unique_ptr<FontFamily>>& Library()
{
    static std::vector<std::unique_ptr<FontFamily>> library;
    return library;
}

// Parallel lists: entry i of both describes the same scheme, so they must be cleared and extended
// together. The file names are held in upper case.
struct Catalog {
    std::vector<std::string> files;
    std::vector<std::string> descriptions;
};
Catalog& SchemeCatalog()
{
    static Catalog catalog;
    return catalog;
}

// A font line: five fields up to their commas, the sixth the rest.
FontFamilyEntry ParseFontLine(const std::string& line)
{
    FontFamilyEntry entry;
    // Fields are in file order. For "n,m,normal,10,12,ptmr" the five take n, m, normal, 10 and 12,
    // and the font file is ptmr. For "n,m,normal" only shape and weight are set: the third search
    // finds no comma, nor do the later ones, and "normal" becomes the font file.
    std::string* fields[5] = {&entry.shape, &entry.weight, &entry.logicalSize, &entry.scaledSize, &entry.leading};
    std::size_t at = 0;
    for (std::string* field : fields) {
        const std::size_t comma = line.find(',', at);
        if (comma == std::string::npos) continue;  // the field stays empty, the rest unread
        *field = line.substr(at, comma - at);
        at = comma + 1;
    }
    // The position is at most the line's length, where substr yields an empty string, so a line
    // ending in a comma is fine. Being last, the font file may itself contain commas.
    entry.fontFile = line.substr(at);
    return entry;
}

// A file of the folder under the name given, letter case aside: the
// catalogue spells scheme names in upper case, the folder as it likes. A
// name the folder does not hold stays as given.
std::string InFolder(const std::string& folder, const std::string& name)
{
    const std::string path = JoinPath(folder, name);
    std::error_code error;
    // An exact match wins over the scan, and a name with a directory part is not searched for.
    // Otherwise "TIMES.FS" finds a file called "Times.fs" on a case-sensitive file system.
    if (fs::exists(path, error) || fs::path(name).has_parent_path()) return path;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (Upper(entry.path().filename().string()) == Upper(name)) return entry.path().string();
    }
    return path;
}

}  // namespace

std::string FontSchemeLocation()
{
    // "NONE" is both the default and the marker for no folder: a configured location wins, then
    // GetFontSchemeFolder, and if that is empty too the caller receives "NONE" and has to test for
    // it.
    std::string location = ReadSetting("FontScheme", "Location", "NONE");
    if (location == "NONE" && !GetFontSchemeFolder().empty()) location = GetFontSchemeFolder();
    return location;
}

std::string SchemeFolderFile(const std::string& name) { return InFolder(FontSchemeLocation(), name); }

// ---- Families ------------------------------------------------------------------------

void FontFamily::AddEntry(int, const std::string& shape, const std::string& weight, const std::string& logicalSize,
                          const std::string& fontFile, const std::string& scaledSize, const std::string& leading)
{
    // The braces follow the order of the entry's fields, with the font file last, while the
    // parameters put it before the scaled size. All are strings, so a mix-up would still compile.
    // The unnamed first argument is ignored; the entry goes to the end.
    fonts_.push_back({shape, weight, logicalSize, scaledSize, leading, fontFile});
}

void FontFamily::SetEntryFiles(int index, const std::string& fontFile, const std::string& scaledSize, const std::string& leading)
{
    // Shape, weight and logical size keep their values. An index out of range throws here,
    // negative ones included because the cast makes them huge; RemoveEntry ignores such an index
    // instead.
    FontFamilyEntry& entry = fonts_.at(static_cast<std::size_t>(index));
    entry.fontFile = fontFile;
    entry.scaledSize = scaledSize;
    entry.leading = leading;
}

void FontFamily::RemoveEntry(int index)
{
    if (index >= 0 && index < EntryCount()) fonts_.erase(fonts_.begin() + index);
}

bool ReadFontFamily(FontFamily& family, const std::string& name)
{
    if (name.empty()) return false;
    // Name and TeX path are set before the file is read, so they are present even when the read
    // fails.
    family.fileName_ = name;
    family.texPath_ = WithExtension(JoinPath(GetMacrosFolder(), name), ".tex");
    std::vector<std::string> lines;
    if (!ReadLines(InFolder(FontSchemeLocation(), name), lines) || lines.empty() || lines[0] != kFamilyHeader) {
        ReportWarning("Error in font family");
        return false;
    }
    family.descriptor_ = lines.size() > 1 ? lines[1] : std::string();
    family.encoding_ = lines.size() > 2 ? lines[2] : std::string();
    // The first blank line ends the font list. Entries are appended, so the caller must pass a
    // family that has none yet.
    for (std::size_t i = 3; i < lines.size() && !lines[i].empty(); ++i) family.fonts_.push_back(ParseFontLine(lines[i]));
    return true;
}

// Builds the LaTeX font definition in two passes over the entries: first the size macros, one pair
// per logical size, then one shape declaration per shape and weight pair. With entries n/m/small,
// n/m/normal and n/b/normal, the first pass defines small and normal, and the second declares n/m
// with two size lines and n/b with one.
std::string FontDefinitionText(const FontFamily& family)
{
    const std::string& d = family.GetDescriptor();
    const std::string& e = family.GetEncoding();
    std::string text = std::string("% ") + kFamilyHeader + "\n% " + d + "\n% " + e + "\n";
    text += "\\def\\" + d + "@enc{" + e + "}\n";
    std::vector<std::string> sizes;
    for (int i = 0; i < family.EntryCount(); ++i) {
        const FontFamilyEntry f = family.GetEntry(i);
        // The first entry with a logical size decides its scaled size and leading; later entries
        // with that size are skipped here.
        if (std::find(sizes.begin(), sizes.end(), f.logicalSize) != sizes.end()) continue;
        sizes.push_back(f.logicalSize);
        // The name is built with \csname because a logical size may hold digits, which cannot
        // stand in an ordinary control word; \expandafter has the name formed before \def reads
        // it.
        text += "\\expandafter\\def\\csname " + f.logicalSize + "@fsize\\endcsname{" + f.scaledSize + "}\n";
        text += "\\expandafter\\def\\csname " + f.logicalSize + "@lead\\endcsname{" + f.leading + "}\n";
    }
    text += "\\DeclareFontFamily{" + e + "}{" + d + "}{}\n";
    std::vector<std::pair<std::string, std::string>> shapes;
    for (int i = 0; i < family.EntryCount(); ++i) {
        const FontFamilyEntry f = family.GetEntry(i);
        const std::pair<std::string, std::string> key{f.shape, f.weight};
        if (std::find(shapes.begin(), shapes.end(), key) != shapes.end()) continue;
        shapes.push_back(key);
        // \DeclareFontShape takes the series before the shape, the reverse of the key's order. The
        // closing % keeps the line end from adding a space.
        text += "\\DeclareFontShape{" + e + "}{" + d + "}{" + f.weight + "}{" + f.shape + "}{%\n";
        // Starting at i is enough: the key was new at i, so no earlier entry can belong to this
        // group.
        for (int j = i; j < family.EntryCount(); ++j) {
            const FontFamilyEntry g = family.GetEntry(j);
            if (g.shape == f.shape && g.weight == f.weight) text += "     <" + g.scaledSize + ">" + g.fontFile + "\n";
        }
        text += "}{}\n";
    }
    return text;
}

// Saves the family file, then the TeX file derived from it, so the two stay in step. The field
// order must match ParseFontLine, and a comma in any field but the last would shift the fields on
// the next read.
bool WriteFontFamily(const FontFamily& family)
{
    std::string text = std::string(kFamilyHeader) + "\n" + family.GetDescriptor() + "\n" + family.GetEncoding() + "\n";
    for (int i = 0; i < family.EntryCount(); ++i) {
        const FontFamilyEntry f = family.GetEntry(i);
        text += f.shape + "," + f.weight + "," + f.logicalSize + "," + f.scaledSize + "," + f.leading + "," + f.fontFile + "\n";
    }
    WriteFileAtomically(JoinPath(FontSchemeLocation(), family.GetFileName()), text);
    WriteFileAtomically(family.GetTexPath(), FontDefinitionText(family));
    return true;
}

void CreateFamilyFile(const std::string& name, const std::string& descriptor, const std::string& encoding)
{
    WriteFileAtomically(WithExtension(JoinPath(FontSchemeLocation(), name), ".fam"),
                        std::string(kFamilyHeader) + "\n" + descriptor + "\n" + encoding + "\n");
}

// Returns true in either case; a file that is unreadable or shorter than two lines shows only as
// an empty descriptor. The header line is not checked.
bool ReadFamilyDescriptor(const std::string& name, std::string& descriptor)
{
    descriptor.clear();
    std::vector<std::string> lines;
    const std::string path = InFolder(FontSchemeLocation(), WithExtension(name, ".FAM"));
    if (ReadLines(path, lines) && lines.size() > 1) descriptor = lines[1];
    return true;
}

// Destroys the families held so far, so pointers from FamilyAt or FindFamilyByFile must not be
// kept across a call. Without a folder the library is left empty.
void LoadFamilyLibrary()
{
    FreeFamilyLibrary();
    const std::string location = FontSchemeLocation();
    if (location == "NONE") {
        ReportWarning(kNoFolder);
        return;
    }
    for (const std::string& name : FilesWithExtension(location, ".FAM")) {
        auto family = std::make_unique<FontFamily>();
        // The result is not consulted: each .FAM file gets a slot, so library positions match the
        // sorted file list.
        ReadFontFamily(*family, name);
        Library().push_back(std::move(family));
    }
}

void FreeFamilyLibrary() { Library().clear(); }
int FamilyCount() { return static_cast<int>(Library().size()); }
FontFamily* FamilyAt(int index) { return index >= 0 && index < FamilyCount() ? Library()[static_cast<std::size_t>(index)].get() : nullptr; }

// Compares names exactly, letter case included, against the folder's own spelling.
FontFamily* FindFamilyByFile(const std::string& fileName)
{
    for (auto& family : Library())
        if (family->GetFileName() == fileName) return family.get();
    return nullptr;
}

void DeleteFamilyFile(int index)
{
    FontFamily* family = FamilyAt(index);
    if (!family) return;
    std::error_code error;
    fs::remove(JoinPath(FontSchemeLocation(), family->GetFileName()), error);
    // Families after this one move down by one index, and the family pointer is dead from here on.
    // The entry goes even if removing the file failed.
    Library().erase(Library().begin() + index);
}

// Line i of the result belongs to FamilyAt(i), as in "ptm (times.fam)", until the library is next
// loaded or an entry is deleted.
std::vector<std::string> FamilyListTexts()
{
    LoadFamilyLibrary();
    std::vector<std::string> texts;
    for (auto& family : Library()) texts.push_back(family->GetDescriptor() + " (" + family->GetFileName() + ")");
    return texts;
}

// ---- Schemes -------------------------------------------------------------------------

bool FontScheme::FindFamily(const std::string& descriptor, FontFamily*& family) const
{
    for (const auto& candidate : families_) {
        if (candidate->GetDescriptor() == descriptor) {
            family = candidate.get();
            return true;
        }
    }
    return false;
}

bool ReadFontScheme(FontScheme& scheme, const std::string& fileName)
{
    scheme.fileName_ = fileName;
    const std::string location = FontSchemeLocation();
    std::vector<std::string> lines;
    if (!ReadLines(InFolder(location, fileName), lines) || lines.empty() || lines[0] != kSchemeHeader) {
        ReportWarning("Error in font scheme.");
        return false;
    }
    // Cleared only after the header matched: a failed read keeps the previous families and
    // description, though the file name has already changed.
    scheme.families_.clear();
    scheme.description_ = lines.size() > 1 ? lines[1] : std::string();
    for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string path = InFolder(location, WithExtension(lines[i], ".fam"));
        auto family = std::make_unique<FontFamily>();
        // A listed family that cannot be read is left out, and the scheme still loads with the
        // rest.
        if (ReadFontFamily(*family, path)) scheme.families_.push_back(std::move(family));
    }
    return true;
}

// The numbers are positions in the family library, so it must not have been reloaded since they
// were picked; those out of range are skipped.
void WriteFontScheme(const FontScheme& scheme, const std::vector<int>& selectedFamilies)
{
    std::string text = std::string(kSchemeHeader) + "\n" + scheme.GetDescription() + "\n";
    std::string companion;
    for (int index : selectedFamilies) {
        const FontFamily* family = FamilyAt(index);
        if (!family) continue;
        const std::string& file = family->GetFileName();
        // Drops the four characters of the extension: "times.fam" becomes "times". ReadFontScheme
        // adds the extension again, and \input looks for "times.tex".
        const std::string name = file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
        text += name + "\n";
        companion += "\\input " + name + "\n";
    }
    WriteFileAtomically(InFolder(FontSchemeLocation(), scheme.GetFileName()), text);
    // The companion has the scheme's file name but goes to the macros folder, where it inputs the
    // TeX file of each chosen family.
    WriteFileAtomically(JoinPath(ReadSetting("Paths", "Macros", GetMacrosFolder().c_str()), scheme.GetFileName()), companion);
}

void CreateSchemeFile(const std::string& name, const std::string& description)
{
    WriteFileAtomically(WithExtension(JoinPath(FontSchemeLocation(), name), ".FS"), std::string(kSchemeHeader) + "\n" + description + "\n");
}

void DeleteSchemeFile(const std::string& fileName)
{
    std::error_code error;
    fs::remove(InFolder(FontSchemeLocation(), fileName), error);
}

// Unlike ReadFontScheme this fails without a warning, so the catalogue can pass over files with
// the right extension but another content. The description is then unchanged.
bool ReadSchemeHeader(const std::string& fileName, const std::string& folder, std::string& description)
{
    std::vector<std::string> lines;
    if (!ReadLines(InFolder(folder, fileName), lines) || lines.empty() || lines[0] != kSchemeHeader) return false;
    description = lines.size() > 1 ? lines[1] : std::string();
    return true;
}

bool BuildSchemeCatalog()
{
    LoadFamilyLibrary();
    Catalog& catalog = SchemeCatalog();
    // Emptied before the folder is tested, so after a failure SchemeCount gives 0 rather than
    // stale entries.
    catalog.files.clear();
    catalog.descriptions.clear();
    const std::string location = FontSchemeLocation();
    if (location == "NONE") {
        ReportWarning(kNoFolder);
        return false;
    }
    for (const std::string& name : FilesWithExtension(location, ".FS")) {
        std::string description;
        if (!ReadSchemeHeader(name, location, description)) continue;
        // Upper case lets FindSchemeDescription compare directly; InFolder finds the real spelling
        // when the file is opened.
        catalog.files.push_back(Upper(name));
        catalog.descriptions.push_back(description);
    }
    return true;
}

// Position i in the list is the index that SchemeFileName and LoadSchemeByIndex expect. On failure
// the caller's list is not touched.
bool FillSchemeList(std::vector<std::string>& descriptions)
{
    if (!BuildSchemeCatalog()) return false;
    if (SchemeCatalog().files.empty()) {
        ReportWarning("I can't find any font schemes!");
        return false;
    }
    descriptions = SchemeCatalog().descriptions;
    return true;
}

int SchemeCount() { return static_cast<int>(SchemeCatalog().files.size()); }

std::string SchemeFileName(int index)
{
    return index >= 0 && index < SchemeCount() ? SchemeCatalog().files[static_cast<std::size_t>(index)] : std::string();
}

bool FindSchemeDescription(const std::string& schemeName, std::string& description)
{
    // "times" is looked up as "TIMES.FS". Only the catalogue already in memory is searched, so
    // BuildSchemeCatalog has to run first.
    const std::string key = Upper(schemeName + ".fs");
    for (int i = 0; i < SchemeCount(); ++i) {
        if (SchemeCatalog().files[static_cast<std::size_t>(i)] == key) {
            description = SchemeCatalog().descriptions[static_cast<std::size_t>(i)];
            return true;
        }
    }
    ReportWarning("Error in font schemes.");
    return false;
}

// One shared object, refilled in place by both loaders below; a successful load destroys its
// families, and with them any pointers FindFamily gave out.
FontScheme& GetCurrentFontScheme()
{
    static FontScheme current;
    return current;
}

bool LoadSchemeByIndex(int index) { return ReadFontScheme(GetCurrentFontScheme(), SchemeFileName(index)); }

bool LoadSchemeByName(const std::string& schemeName) { return ReadFontScheme(GetCurrentFontScheme(), schemeName + ".FS"); }

namespace {
// Collects one field, chosen by member pointer, over all fonts of all families. Duplicates are
// dropped and first-seen order kept: n, it, n gives n, it.
template <typename Field> std::vector<std::string> SchemeValues(const FontScheme& scheme, Field field)
{
    std::vector<std::string> values;
    for (int i = 0; i < scheme.FamilyCount(); ++i) {
        const FontFamily* family = scheme.FamilyAt(i);
        for (int j = 0; j < family->EntryCount(); ++j) AddUnique(values, family->GetEntry(j).*field);
    }
    return values;
}
}  // namespace

std::vector<std::string> SchemeShapes(const FontScheme& scheme) { return SchemeValues(scheme, &FontFamilyEntry::shape); }
std::vector<std::string> SchemeWeights(const FontScheme& scheme) { return SchemeValues(scheme, &FontFamilyEntry::weight); }
std::vector<std::string> SchemeSizes(const FontScheme& scheme) { return SchemeValues(scheme, &FontFamilyEntry::logicalSize); }
