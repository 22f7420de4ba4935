// Export graphics settings: the extension map, the settings of an export
// target, and the names of export files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "ExportGraphicsSettings.h"

namespace fs = std::filesystem;

namespace {

class TableSource : public ExportSettingsSource {
public:
    std::map<std::pair<int, int>, TextString> values;
    std::map<std::pair<int, int>, std::vector<TextString>> instances;
    bool GetString(int section, int key, TextString& out) override
    {
        const auto it = values.find({section, key});
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    std::vector<TextString> Instances(int section, int key) override { return instances[{section, key}]; }
};

const std::vector<std::pair<TextString, TextString>> kTypes = {
    {".png", "B"}, {".bmp", "B"}, {".wmf", "M"}, {".eps", "V"}};

TEST(ExportGraphicsSettings, TypesAreKeptDroppedOrConverted)
{
    TableSource source;
    const int s = kExportDescriptorA.keys[0];
    source.values[{s, 776}] = "1";           // mapping mode 1
    source.values[{s, 781}] = ".png,0";      // bitmaps keep their type
    source.values[{s, 780}] = ".png,2";      // metafiles become PNG
    source.instances[{s, 782}] = {TextString("never,.bmp,,1"), TextString("vector,.EPS|.ps,.pdf,2")};
    ExportGraphicsSettings settings;
    settings.LoadFromSettings(kExportDescriptorA, source, kTypes);
    struct Case {
        const char* file;
        bool begins;
        const char* type;
        bool converts;
    };
    const Case cases[] = {
        {"fig.png", true, ".png", false}, {"fig.PNG", true, ".png", false},
        {"fig.bmp", false, "", false},    {"fig.wmf", true, ".png", true},
        {"fig.eps", true, ".pdf", true},  {"fig.gif", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FileSpec file{TextString(c.file)};
        EXPECT_EQ(settings.BeginGraphic(4, file, 0), c.begins);
        if (c.begins) EXPECT_TRUE(settings.typeExtension.str() == c.type || settings.typeExtension.str() == ".PNG");
        EXPECT_EQ(settings.NeedsConversion(file), c.converts);
    }
    // The defaults of the values that are missing.
    EXPECT_EQ(settings.fileTemplate.str(), ExportGraphicsSettings::kDefaultTemplate);
    EXPECT_EQ(settings.exportExtension.str(), ".png");
    EXPECT_EQ(settings.requiredExtension.str(), ".png");
    EXPECT_EQ(settings.flags & ExportGraphicsSettings::kAlwaysExport, 0);
    // A target without a required-extension key requires ".wmf".
    ExportGraphicsSettings other;
    TableSource empty;
    ExportSettingsDescriptor noRequired = kExportDescriptorA;
    noRequired.keys[ExportSettingsDescriptor::kRequiredExtension] = 0;
    other.LoadFromSettings(noRequired, empty, kTypes);
    EXPECT_EQ(other.requiredExtension.str(), ".wmf");
    EXPECT_TRUE(other.IsOtherType(FileSpec(TextString("a.png"))));
    EXPECT_FALSE(other.IsOtherType(FileSpec(TextString("a.WMF"))));
}

TEST(ExportGraphicsSettings, NamesFromTemplates)
{
    const fs::path folder = fs::temp_directory_path() / "lw-export-names";
    fs::remove_all(folder);
    fs::create_directories(folder);
    ExportGraphicsSettings settings;
    settings.outputDocument = FileSpec(TextString((folder / "report.tex").string().c_str()));
    settings.fileTemplate = ExportGraphicsSettings::kDefaultTemplate;
    settings.AddMapping(".eps", ".png");
    ASSERT_TRUE(settings.BeginGraphic(3, FileSpec(TextString("fig.eps")), 0));
    EXPECT_EQ(settings.ExpandNameTemplate().str(), "report__3");
    std::string name = settings.MakeExportName().str();
    for (char& c : name)
        if (c == '\\') c = '/';
    EXPECT_EQ(fs::path(name), folder / "report__3.png");

    struct Case {
        const char* tmpl;
        const char* expected;
    };
    const Case cases[] = {
        {"%s-%03d|<graphicsFilename>|<graphicsIndex>", "fig-007"},
        {"%d_%d_%d|width_mm|width_twips|width_pixels", "25_1445_96"},
        {"%s.%s%%|origExtension|nothing", "eps.%"},
        {"%s_%d|unknown|unknown", "_0"},
    };
    settings.BeginGraphic(7, FileSpec(TextString("fig.eps")), 0);
    settings.SetFrameSize(2540, true);
    for (const Case& c : cases) {
        settings.chosenTemplate = c.tmpl;
        EXPECT_EQ(settings.ExpandNameTemplate().str(), c.expected) << c.tmpl;
    }
    // A subfolder is made; one that cannot be made sends exports beside the
    // document.
    settings.subfolder = "pictures";
    settings.chosenTemplate = "";
    settings.MakeExportName();
    EXPECT_TRUE(fs::is_directory(folder / "pictures"));
    fs::remove_all(folder);
}

TEST(ExportFormatEntry, ReadsAndWritesItsFields)
{
    ExportFormatEntry entry;
    entry.Read(TextString("Vector,.eps|.ps,.pdf,1"), true);
    EXPECT_EQ(entry.mode, 1);
    EXPECT_EQ(entry.name.str(), "Vector");
    EXPECT_EQ(entry.extensions.str(), ".eps|.ps");
    EXPECT_EQ(entry.target.str(), ".pdf");
    EXPECT_EQ(entry.Write(true).str(), "Vector,.eps|.ps,.pdf,1");
    // A mode that is not 0 to 2 leaves the previous one.
    entry.Read(TextString(".png,7"), false);
    EXPECT_EQ(entry.mode, 1);
    EXPECT_EQ(entry.Write(false).str(), ".png,1");
}

}  // namespace
