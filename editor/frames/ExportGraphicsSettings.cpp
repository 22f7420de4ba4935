/*
 * Decides for one export target which type a picture becomes, what its file is called and which
 * folder it goes to. LoadFromSettings fills the extension mappings, templates and flags;
 * BeginGraphic or BeginPlot then starts one picture by choosing its extension and template, and
 * MakeExportName expands that template and joins it to the folder. These steps pass their results
 * on through the object's fields, so they have to run in that order, with outputDocument set
 * before a name is made.
 */
#include "ExportGraphicsSettings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "FileUtil.h"
#include "settings/IniDbase.h"

ExportSettingsSource::~ExportSettingsSource() = default;

// The numbers are found by position, so a column moved in one row would read another value's key.
// A 0 marks a value the target does not keep, and the readers test for it before they ask the
// store.
const ExportSettingsDescriptor kExportDescriptorA{{769, 776, 779, 781, 780, 782, 775, 773, 786, 784, 785, 783, 787, 774, 788}};
const ExportSettingsDescriptor kExportDescriptorB{{807, 808, 811, 813, 812, 814, 809, 0, 816, 815, 0, 817, 818, 810, 819}};
const ExportSettingsDescriptor kExportDescriptorC{{789, 796, 799, 800, 801, 802, 804, 805, 0, 0, 0, 0, 0, 803, 806}};
const ExportSettingsDescriptor kExportDescriptorD{{751, 756, 757, 759, 758, 760, 755, 0, 762, 761, 0, 763, 764, 754, 765}};

namespace {

bool SameNoCase(const TextString& a, const TextString& b)
{
    if (a.GetLength() != b.GetLength()) return false;
    for (int i = 0; i < a.GetLength(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Has to ignore case just as Bucket does, since AddMapping and MapExtension rely on both. Where
// one text begins the other, the shorter sorts first: ".jp" before ".jpg".
int CompareNoCase(const TextString& a, const TextString& b)
{
    const int n = std::min(a.GetLength(), b.GetLength());
    for (int i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.GetLength() == b.GetLength() ? 0 : (a.GetLength() < b.GetLength() ? -1 : 1);
}

TextString Trimmed(const TextString& text)
{
    int a = 0, b = text.GetLength();
    while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
    return text.MidCount(a, b - a);
}

// Gives the extension a leading dot, the form in which the mappings and requiredExtension are
// compared; a file without an extension gives an empty text.
TextString ExtensionOf(const FileSpec& file)
{
    TextString extension = file.GetExtension().GetText();
    if (!extension.IsEmpty() && extension[0] != '.') extension = TextString(".") + extension;
    return extension;
}

}  // namespace

// The short form is target, mode; the long one is name, extensions, target, mode. Write has to
// keep the same field numbers.
void ExportFormatEntry::Read(const TextString& text, bool longForm)
{
    TextString field;
    const int modeField = longForm ? 4 : 2;
    IniDbase::GetListField(text, modeField, field);
    field = Trimmed(field);
    // Any other text leaves the mode as it was, so a caller's preset or a copied entry's mode
    // stays in force.
    if (field.GetLength() == 1 && field[0] >= '0' && field[0] <= '2') mode = field[0] - '0';
    IniDbase::GetListField(text, longForm ? 3 : 1, target);
    if (longForm) {
        IniDbase::GetListField(text, 1, name);
        IniDbase::GetListField(text, 2, extensions);
    }
}

TextString ExportFormatEntry::Write(bool longForm) const
{
    TextString text;
    const TextString modeText(std::to_string(mode).c_str());
    if (longForm) {
        IniDbase::SetListField(text, 1, name);
        IniDbase::SetListField(text, 2, extensions);
        IniDbase::SetListField(text, 3, target);
        IniDbase::SetListField(text, 4, modeText);
    } else {
        IniDbase::SetListField(text, 1, target);
        IniDbase::SetListField(text, 2, modeText);
    }
    return text;
}

ExportGraphicsSettings::ExportGraphicsSettings() = default;
ExportGraphicsSettings::~ExportGraphicsSettings() = default;

// Adds up the lower-case bytes, so spellings that differ only in case share a chain: ".png" and
// ".PNG" both give 46 + 112 + 110 + 103 = 371, and 371 % 8 is 3.
int ExportGraphicsSettings::Bucket(const TextString& extension)
{
    unsigned sum = 0;
    for (int i = 0; i < extension.GetLength(); ++i) sum += static_cast<unsigned>(std::tolower(static_cast<unsigned char>(extension[i])));
    return static_cast<int>(sum % 8);
}

// Keeps each chain sorted and free of duplicates. A second mapping for an extension replaces the
// first, which is how later entries in LoadFromSettings override earlier ones.
void ExportGraphicsSettings::AddMapping(const TextString& source, const TextString& target)
{
    std::vector<Mapping>& chain = chains_[static_cast<std::size_t>(Bucket(source))];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        const int order = CompareNoCase(it->source, source);
        if (order == 0) {
            it->target = target;
            return;
        }
        if (order > 0) {
            chain.insert(it, Mapping{source, target});
            return;
        }
    }
    chain.push_back(Mapping{source, target});
}

// Has three outcomes: false with inOut untouched when the type maps to itself, true with the new
// extension when it maps to another, and true with an empty text when it is unknown or mapped to
// nothing. Callers therefore have to test the text as well as the answer.
bool ExportGraphicsSettings::MapExtension(const TextString& extension, TextString& inOut) const
{
    const std::vector<Mapping>& chain = chains_[static_cast<std::size_t>(Bucket(extension))];
    for (const Mapping& m : chain) {
        const int order = CompareNoCase(m.source, extension);
        // The chain is sorted, so a greater entry means that the extension is not in it.
        if (order > 0) break;
        if (order == 0) {
            if (SameNoCase(m.target, extension)) return false;
            inOut = m.target;
            return true;
        }
    }
    inOut = TextString();
    return true;
}

void ExportGraphicsSettings::ClearMappings()
{
    for (auto& chain : chains_) chain.clear();
}

// With a blank target the mode decides: 0 maps the type to itself, so it can be copied
// unconverted, while 1 and 2 map it to nothing, and BeginGraphic then refuses it. A target that is
// given wins in every mode.
void ExportGraphicsSettings::Apply(const ExportFormatEntry& entry, const TextString& extension)
{
    if (!entry.target.IsEmpty() || entry.mode == 2) AddMapping(extension, entry.target);
    else if (entry.mode == 0) AddMapping(extension, extension);
    else AddMapping(extension, TextString());
}

// Adds to the mappings already there, so a caller that reloads has to use ClearMappings first.
void ExportGraphicsSettings::LoadFromSettings(const ExportSettingsDescriptor& d, ExportSettingsSource& source,
                                              const std::vector<std::pair<TextString, TextString>>& pictureTypes)
{
    using P = ExportSettingsDescriptor;
    const int section = d.keys[P::kSection];
    auto read = [&](int position, TextString& out) {
        const int key = d.keys[static_cast<std::size_t>(position)];
        return key != 0 && source.GetString(section, key, out);
    };
    // Taken before exportExtension is overwritten below, as it is the fallback for that field, for
    // requiredExtension and for the default entry.
    const TextString ext0 = exportExtension.IsEmpty() ? TextString(".png") : exportExtension;
    ExportFormatEntry defaultEntry;
    defaultEntry.mode = 0;
    defaultEntry.target = ext0;
    TextString text;
    if (read(P::kDefaultEntry, text)) defaultEntry.Read(text, false);
    int mappingMode = 0;
    if (read(P::kMappingMode, text)) mappingMode = std::atoi(text.c_str());
    if (mappingMode == 1) {
        ExportFormatEntry metafile = defaultEntry, bitmap = defaultEntry;
        if (read(P::kMetafileEntry, text)) metafile.Read(text, false);
        if (read(P::kBitmapEntry, text)) bitmap.Read(text, false);
        for (const auto& [extension, kinds] : pictureTypes) {
            if (std::strchr(kinds.c_str(), 'M')) Apply(metafile, extension);
            // A type with both letters ends up with the bitmap entry, since this call replaces the
            // mapping made by the one before.
            if (std::strchr(kinds.c_str(), 'B')) Apply(bitmap, extension);
        }
        if (d.keys[P::kCustomEntries] != 0) {
            // Custom entries come after the general ones and so override them; among themselves
            // the later instance wins for a shared extension.
            for (const TextString& value : source.Instances(section, d.keys[P::kCustomEntries])) {
                ExportFormatEntry custom;
                custom.Read(value, true);
                const std::string list = custom.extensions.str();
                std::size_t at = 0;
                // Splits a list such as ".jpg|.tif" at the bars. The test allows at to equal the
                // size, as after a closing bar; the empty piece found there is skipped and ends
                // the loop.
                while (at <= list.size()) {
                    const std::size_t bar = list.find('|', at);
                    const std::string one = list.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
                    if (!one.empty()) Apply(custom, Trimmed(TextString(one.c_str())));
                    if (bar == std::string::npos) break;
                    at = bar + 1;
                }
            }
        }
    } else {
        for (const auto& type : pictureTypes) Apply(defaultEntry, type.first);
    }
    fileTemplate = read(P::kFileTemplate, text) ? text : TextString(kDefaultTemplate);
    exportExtension = read(P::kExportExtension, text) ? text : ext0;
    thirdTemplate = read(P::kThirdTemplate, text) ? text : TextString(kDefaultTemplate);
    if (d.keys[P::kRequiredExtension] == 0) requiredExtension = ".wmf";
    else requiredExtension = read(P::kRequiredExtension, text) ? text : ext0;
    generatedTemplate = read(P::kGeneratedTemplate, text) ? text : TextString(kDefaultTemplate);
    subfolder = read(P::kSubfolder, text) ? Trimmed(text) : TextString();
    // Only this bit is set anew; the other flags, such as kKeepExisting, stay as the caller left
    // them.
    flags &= ~kAlwaysExport;
    if (read(P::kAlwaysExport, text) && std::atoi(text.c_str()) != 0) flags |= kAlwaysExport;
    reasonMask = read(P::kReasonMask, text) ? std::atoi(text.c_str()) : 0;
}

bool ExportGraphicsSettings::BeginGraphic(int index, const FileSpec& file, int item)
{
    graphicsIndex = index;
    itemFlags = item;
    savedOption1 = option1;
    sourceName = file.GetFileName(true).GetText();
    sourceExtension = ExtensionOf(file);
    // Set beforehand because MapExtension leaves it untouched for a type that maps to itself.
    typeExtension = sourceExtension;
    MapExtension(sourceExtension, typeExtension);
    chosenTemplate = fileTemplate;
    state = kStateBegun;
    scaleX = defaultScaleX;
    scaleY = defaultScaleY;
    // False means that the type has no mapping or an empty one; ExportFrameGraphics then asks for
    // no name and exports nothing.
    return !typeExtension.IsEmpty();
}

// A plot's type is not looked up in the mappings: it takes requiredExtension and the template for
// generated files, and is refused when that extension is empty.
bool ExportGraphicsSettings::BeginPlot(int index, int item)
{
    graphicsIndex = index;
    savedOption1 = option1;
    itemFlags = item;
    typeExtension = requiredExtension;
    chosenTemplate = generatedTemplate;
    state = kStateBegun;
    scaleX = defaultScaleX;
    scaleY = defaultScaleY;
    return !requiredExtension.IsEmpty();
}

// True only for a mapping to a different type: with ".tif" to ".png" a .tif file needs conversion,
// while a type mapped to itself, to nothing or not at all does not.
bool ExportGraphicsSettings::NeedsConversion(const FileSpec& file) const
{
    TextString mapped;
    return MapExtension(ExtensionOf(file), mapped) && !mapped.IsEmpty();
}

bool ExportGraphicsSettings::IsOtherType(const FileSpec& file) const
{
    return !requiredExtension.IsEmpty() && !SameNoCase(requiredExtension, ExtensionOf(file));
}

void ExportGraphicsSettings::SetFrameSize(std::int32_t value, bool isWidth)
{
    (isWidth ? width : height) = value;
    double& scale = isWidth ? scaleX : scaleY;
    // A scale of 0 would make the pixel variables 0 whatever the size, so an unset one gets this
    // default.
    if (scale == 0) scale = 3.7795277;
}

// An unknown name gives an empty text, so a template with a misspelt variable still yields a name.
// The extension comes without its dot: ".tif" gives "tif".
TextString ExportGraphicsSettings::StringVariable(const TextString& name) const
{
    const std::string n = name.str();
    if (n == "documentName") return outputDocument.GetFileName(true).GetText();
    if (n == "graphicsFilename") return sourceName;
    if (n == "origExtension")
        return sourceExtension.GetLength() > 0 && sourceExtension[0] == '.' ? sourceExtension.Mid(1) : sourceExtension;
    if (n == "generatedName") return generateName ? generateName().GetFileName(true).GetText() : TextString();
    return TextString();
}

// Sizes are in hundredths of a millimetre. Twips and pixels are cut off, millimetres rounded: a
// width of 10000 at scale 3.7795277 gives 377 pixels, and 149 gives 1 mm but 150 gives 2. Unknown
// names give 0.
std::int64_t ExportGraphicsSettings::IntegerVariable(const TextString& name) const
{
    const std::string n = name.str();
    if (n == "graphicsIndex") return graphicsIndex;
    if (n == "width_twips") return static_cast<std::int64_t>(width * 0.5690551181102362);
    if (n == "height_twips") return static_cast<std::int64_t>(height * 0.5690551181102362);
    if (n == "width_pixels") return static_cast<std::int64_t>(width * scaleX * 0.01);
    if (n == "height_pixels") return static_cast<std::int64_t>(height * scaleY * 0.01);
    if (n == "width_mm") return (width + 50) / 100;
    if (n == "height_mm") return (height + 50) / 100;
    return 0;
}

// The template is a printf format followed by its arguments, parted by bars. With sourceName "fig"
// and graphicsIndex 7, "%s_%03d|<graphicsFilename>|<graphicsIndex>" gives "fig_007".
TextString ExportGraphicsSettings::ExpandNameTemplate() const
{
    // Without a template, document "report" and index 3 give "report__3.xxx"; MakeExportName then
    // sets the real extension.
    if (chosenTemplate.IsEmpty()) {
        char text[600];
        if (!outputDocument.IsEmpty())
            std::snprintf(text, sizeof text, "%s__%d.xxx", outputDocument.GetFileName(true).GetText().c_str(), graphicsIndex);
        else std::snprintf(text, sizeof text, "__%d.xxx", graphicsIndex);
        return TextString(text);
    }
    // The format and its argument parts.
    std::vector<TextString> parts;
    const std::string t = chosenTemplate.str();
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = t.find('|', at);
        parts.emplace_back(t.substr(at, bar == std::string::npos ? std::string::npos : bar - at).c_str());
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    // Part 0 is the format itself, so arguments start at 1. One that is missing reads as an empty
    // name, which gives an empty text or 0 instead of a read past the list.
    std::size_t next = 1;
    auto argument = [&]() {
        TextString part = next < parts.size() ? Trimmed(parts[next]) : TextString();
        ++next;
        if (part.GetLength() >= 2 && part[0] == '<' && part[part.GetLength() - 1] == '>') part = part.MidCount(1, part.GetLength() - 2);
        return part;
    };
    const std::string format = parts[0].str();
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // One conversion: flags, width, precision, length, type.
        std::string spec = "%";
        std::size_t j = i + 1;
        std::vector<long long> stars;
        while (j < format.size() && std::strchr("-+ #0", format[j])) spec += format[j++];
        auto number = [&]() {
            if (j < format.size() && format[j] == '*') {
                // As in printf, a star takes its argument before the value's own. Its number is
                // written into spec as digits, so the snprintf calls below need only one value.
                stars.push_back(IntegerVariable(argument()));
                spec += std::to_string(stars.back());
                ++j;
            }
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) spec += format[j++];
        };
        number();
        if (j < format.size() && format[j] == '.') {
            spec += format[j++];
            number();
        }
        while (j < format.size() && std::strchr("hlLqjzt", format[j])) ++j;
        // A format that ends within a conversion stops here and keeps what was built so far:
        // "pic%5" gives "pic".
        if (j >= format.size()) break;
        const char type = format[j];
        char piece[700] = "";
        switch (type) {
        case 's': std::snprintf(piece, sizeof piece, (spec + "s").c_str(), StringVariable(argument()).c_str()); break;
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            // The template's own length letters were dropped above and "ll" is put in, because the
            // value passed is a long long whatever the template says.
            std::snprintf(piece, sizeof piece, (spec + "ll" + type).c_str(), static_cast<long long>(IntegerVariable(argument())));
            break;
        // The argument is still used up, so that the conversions after it keep theirs.
        default: argument(); break;  // characters, reals and pointers have no variables
        }
        out += piece;
        i = j;
    }
    return TextString(out.c_str());
}

// The text ends in a separator only when subfolder is empty, so callers add one before joining a
// file name.
TextString ExportGraphicsSettings::GetExportFolder() const
{
    FileSpec folder = outputDocument.GetDirectory();
    folder.AddTrailingSeparator();
    TextString text = folder.GetText();
    text += subfolder;
    return text;
}

void ExportGraphicsSettings::EnsureExportFolder()
{
    const FileSpec folder(GetExportFolder());
    if (!IsDirectory(folder)) CreateDirectoryChain(folder);
    // If the folder could not be made, the export falls back to the document's own folder. The
    // cleared subfolder stays cleared for later pictures and for the path ConvertProperties
    // builds.
    if (!IsDirectory(folder)) subfolder = TextString();
}

TextString ExportGraphicsSettings::MakeExportName()
{
    if (graphicsIndex == 0) return TextString();
    // Has to come before the folder is read, since it may clear subfolder and so change what
    // GetExportFolder answers.
    EnsureExportFolder();
    FileSpec folder(GetExportFolder());
    folder.AddTrailingSeparator();
    FileSpec path(folder, ExpandNameTemplate());
    // Set after the expansion, so the type chosen at the start of the picture decides the
    // extension, not the template.
    path.SetExtension(typeExtension.c_str());
    return path.GetText();
}
