// Export graphics settings: the extension map, the settings of an export
// target, and the names of export files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "DocumentGraphics.h"
#include "ExportGraphicsOptions.h"
#include "ExportGraphicsSettings.h"
#include "GraphicsExportNames.h"
#include "GraphicsService.h"

namespace fs = std::filesystem;

namespace {

// Checks how an export decides which picture types to keep, drop or convert, and how it names the
// resulting files. Settings come from an in-memory table keyed by section and key, and a matching
// sink writes into such a table, so what one options object saves another can load. The tests load
// settings from the table, begin a graphic, then check its type, conversion or name. The later
// ones start from an export target or a filter type, and one swaps the shared settings source and
// puts it back before its local table is destroyed.
class TableSource : public ExportSettingsSource {
public:
    std::map<std::pair<int, int>, TextString> values;
    std::map<std::pair<int, int>, std::vector<TextString>> instances;
    // Returns false for a missing pair and leaves out untouched, so the loader can tell a missing
    // value from a stored empty one and apply its default.
    bool GetString(int section, int key, TextString& out) override
    {
        const auto it = values.find({section, key});
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    // The index operator adds an empty list for an unknown pair, so a missing key reads as no
    // instances.
    std::vector<TextString> Instances(int section, int key) override { return instances[{section, key}]; }
};

// Pairs an extension with a type letter. With the values stored below, B follows key 781 and M
// follows key 780, while .eps is decided by a custom entry. An extension absent from both, such as
// .gif, is not exported.
const std::vector<std::pair<TextString, TextString>> kTypes = {{".png", "B"}, {".bmp", "B"}, {".wmf", "M"}, {".eps", "V"}};

TEST(ExportGraphicsSettings, TypesAreKeptDroppedOrConverted)
{
    TableSource source;
    // The descriptor's first key serves as the section number under which its other values are
    // looked up.
    const int s = kExportDescriptorA.keys[0];
    source.values[{s, 776}] = "1";  // mapping mode 1
    source.values[{s, 781}] = ".png,0";  // bitmaps keep their type
    source.values[{s, 780}] = ".png,2";  // metafiles become PNG
    // The fields are name, extensions split by a bar, target and mode. Mode 1 drops the type and
    // mode 2 converts it, so .bmp is refused although key 781 would keep it, and .eps becomes
    // .pdf.
    source.instances[{s, 782}] = {TextString("never,.bmp,,1"), TextString("vector,.EPS|.ps,.pdf,2")};
    ExportGraphicsSettings settings;
    settings.LoadFromSettings(kExportDescriptorA, source, kTypes);
    struct Case {
        const char* file;
        bool begins;
        const char* type;
        bool converts;
    };
    // Matching ignores case but a kept type retains its spelling, so fig.PNG gives .PNG. For
    // fig.wmf, type M leads to ".png,2" and so to .png with a conversion.
    const Case cases[] = {
        {"fig.png", true, ".png", false}, {"fig.PNG", true, ".PNG", false}, {"fig.bmp", false, "", false},
        {"fig.wmf", true, ".png", true},  {"fig.eps", true, ".pdf", true},  {"fig.gif", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FileSpec file{TextString(c.file)};
        EXPECT_EQ(settings.BeginGraphic(4, file, 0), c.begins);
        if (c.begins) { EXPECT_EQ(settings.typeExtension.str(), c.type); }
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
    // A key of 0 means the target has no such setting. The change is made on a copy because the
    // descriptor is shared with the other tests.
    noRequired.keys[ExportSettingsDescriptor::kRequiredExtension] = 0;
    other.LoadFromSettings(noRequired, empty, kTypes);
    EXPECT_EQ(other.requiredExtension.str(), ".wmf");
    EXPECT_TRUE(other.IsOtherType(FileSpec(TextString("a.png"))));
    EXPECT_FALSE(other.IsOtherType(FileSpec(TextString("a.WMF"))));
}

TEST(ExportGraphicsSettings, NamesFromTemplates)
{
    const fs::path folder = fs::temp_directory_path() / "lw-export-names";
    // A failed ASSERT returns before the cleanup at the end, and a leftover pictures folder would
    // then let the subfolder check pass without anything being made.
    fs::remove_all(folder);
    fs::create_directories(folder);
    ExportGraphicsSettings settings;
    settings.outputDocument = FileSpec(TextString((folder / "report.tex").string().c_str()));
    settings.fileTemplate = ExportGraphicsSettings::kDefaultTemplate;
    settings.AddMapping(".eps", ".png");
    ASSERT_TRUE(settings.BeginGraphic(3, FileSpec(TextString("fig.eps")), 0));
    EXPECT_EQ(settings.ExpandNameTemplate().str(), "report__3");
    std::string name = settings.MakeExportName().str();
    // The name may be joined with backslashes, which are not separators on every platform, so they
    // are unified before the paths are compared.
    for (char& c : name)
        if (c == '\\') c = '/';
    EXPECT_EQ(fs::path(name), folder / "report__3.png");

    struct Case {
        const char* tmpl;
        const char* expected;
    };
    // The text before the first bar is a printf-like format and the rest names its arguments in
    // order. Index 7 through %03d gives 007, origExtension comes without its dot, and an unknown
    // name gives an empty string for %s and 0 for %d.
    const Case cases[] = {
        {"%s-%03d|<graphicsFilename>|<graphicsIndex>", "fig-007"},
        {"%d_%d_%d|width_mm|width_twips|width_pixels", "25_1445_96"},
        {"%s.%s%%|origExtension|nothing", "eps.%"},
        {"%s_%d|unknown|unknown", "_0"},
    };
    settings.BeginGraphic(7, FileSpec(TextString("fig.eps")), 0);
    // The expected figures fit one inch given in hundredths of a millimetre: 25.4 mm is cut to 25,
    // 96 pixels make an inch, and 72.27 points times 20 is 1445.4 twips, cut to 1445.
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
    // The flag says whether name and extensions lead the text. Without them it holds just target
    // and mode, as in ".png,7" below.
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

namespace {

// Writes into a table it does not own, so the table must outlive the sink.
class TableSink : public ExportSettingsSink {
public:
    TableSource* table;
    explicit TableSink(TableSource* t) : table(t) {}
    void WriteString(int section, int key, const TextString& text) override { table->values[{section, key}] = text; }
    // Clearing first matters when a shorter list replaces a longer one, since writing instances
    // never shrinks the list.
    void DeleteInstances(int section, int key) override { table->instances[{section, key}].clear(); }
    void WriteInstance(int section, int key, int n, const TextString& text) override
    {
        auto& list = table->instances[{section, key}];
        // Instances count from 1, so n must be at least 1. Writing number 3 to an empty list makes
        // three slots and fills the last, leaving the others empty until they are written.
        if (static_cast<int>(list.size()) < n) list.resize(static_cast<std::size_t>(n));
        list[static_cast<std::size_t>(n - 1)] = text;
    }
};

TEST(ExportGraphicsOptions, LoadDefaultsAndASaveLoadRoundTrip)
{
    TableSource empty;
    ExportGraphicsOptions pdf(kExportDescriptorB);
    ASSERT_TRUE(pdf.Load(empty));
    EXPECT_EQ(pdf.exportExtension.str(), ".pdf");
    EXPECT_EQ(pdf.requiredExtension.str(), ".pdf");
    EXPECT_TRUE(pdf.dialogFlag);

    ExportGraphicsOptions options(kExportDescriptorA);
    options.Load(empty);
    for (const char* name : {"one", "two", "three"}) {
        ExportFormatEntry entry;
        entry.name = name;
        entry.extensions = ".x";
        entry.target = ".png";
        options.customEntries.push_back(entry);
    }
    options.reasonMask = 3;
    TableSource saved;
    TableSink sink(&saved);
    ASSERT_TRUE(options.Save(sink));
    ExportGraphicsOptions again(kExportDescriptorA);
    ASSERT_TRUE(again.Load(saved));
    // Stops the test on a wrong count, because the lines below index the list directly.
    ASSERT_EQ(again.customEntries.size(), 3u);
    EXPECT_EQ(again.customEntries[0].name.str(), "one");
    EXPECT_EQ(again.customEntries[2].name.str(), "three");
    EXPECT_EQ(again.reasonMask, 3);
    // A descriptor without keys makes Load fail. The same empty table loaded well above, so
    // missing values alone are not a failure.
    ExportGraphicsOptions none(ExportSettingsDescriptor{});
    EXPECT_FALSE(none.Load(empty));
}

TEST(PictureTypeAcceptor, PdfRtfAndAny)
{
    const auto pdf = MakePictureTypeAcceptor(1, true, nullptr);
    const auto rtf = MakePictureTypeAcceptor(3, false, nullptr);
    const auto any = MakePictureTypeAcceptor(1, false, nullptr);
    struct Case {
        const char* extension;
        bool pdf, rtf;
    };
    // The PDF acceptor ignores case while the RTF one does not: .PNG passes the first and fails
    // the second, though both take .png. The third acceptor differs from the PDF one just in its
    // flag and takes every extension listed.
    const Case cases[] = {
        {".mps", true, false}, {".PNG", true, false}, {".png", true, true}, {".gif", false, false}, {".emf", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(pdf->Accepts(TextString(c.extension)), c.pdf) << c.extension;
        EXPECT_EQ(rtf->Accepts(TextString(c.extension)), c.rtf) << c.extension;
        EXPECT_TRUE(any->Accepts(TextString(c.extension)));
    }
}

// A save for typesetting or an export loads the target's settings (PDF:
// the second descriptor) and puts the frames' record behind the filter's
// graphics record for as long as the filter writes.
TEST(ExportGraphicsSettings, ASaveForTypesettingLoadsItsTargetAndLendsTheFilterItsRecord)
{
    TableSource source;
    source.values[{807, 817}] = " figs ";  // the PDF target's subfolder
    source.values[{769, 783}] = "pictures";
    const FileSpec output(TextString("/tmp/lw-export/paper.tex"));
    struct Case {
        int target;
        const char* extension;
        const char* subfolder;
    };
    // The table holds no extensions for these targets, so the second column shows each target's
    // default. The stored " figs " loses its surrounding blanks, and targets 2 and 3 have no
    // subfolder stored.
    const Case cases[] = {{0, ".png", "pictures"}, {1, ".pdf", "figs"}, {2, ".png", ""}, {3, ".wmf", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ExportGraphicsSettings settings;
        settings.AddMapping(".old", ".png");
        PrepareExportSettings(settings, c.target, output, source, nullptr);
        EXPECT_EQ(settings.exportExtension.str(), c.extension);
        EXPECT_EQ(settings.subfolder.str(), c.subfolder);
        EXPECT_EQ(settings.outputDocument.GetText(), output.GetText());
        TextString mapped;
        // With the map cleared, the lookup still returns true but yields an empty extension, so
        // the result has to be checked as well as the return value.
        EXPECT_TRUE(settings.MapExtension(".old", mapped));  // the earlier map was cleared
        EXPECT_TRUE(mapped.IsEmpty());
    }

    GraphicsService service(nullptr, "", "");
    DocumentGraphics table(nullptr, &service);
    GraphicsExportNames names;
    FilterOptions options;
    options.graphicsExport1 = static_cast<GraphicsExportRecord*>(&names);
    // The filter write takes its settings from this shared pointer. The old value must be restored
    // before the test returns, or the pointer would outlive the local table. The checks in between
    // use EXPECT, which does not return early.
    ExportSettingsSource* previous = std::exchange(Services().exportSettings, &source);
    table.BeginFilterWrite(options, output, true, false);
    EXPECT_NE(dynamic_cast<FrameExportRecord*>(names.Delegate()), nullptr);
    table.EndFilterWrite(options);
    EXPECT_EQ(names.Delegate(), nullptr);
    Services().exportSettings = previous;
    // Without the filter's record there is nothing to lend.
    FilterOptions bare;
    // No graphics record is set here, so there is nothing to compare afterwards; the test asks
    // that both calls return normally.
    table.BeginFilterWrite(bare, output, false, true);
    table.EndFilterWrite(bare);
}

// A filter write takes its pictures' settings from the section of its
// export type: HTML and the native format the web section, RTF the RTF
// one, portable LaTeX its own, a save for PDF the PDF one.
TEST(ExportGraphicsSettings, TheFiltersExportTypeChoosesWhoseSettingsThePicturesFollow)
{
    TableSource source;
    // Targets 0 and 2 both default to .png in the test above, so distinct extensions are stored to
    // show which section was read. Portable LaTeX and PDF have no value here and show their
    // defaults, .wmf and .pdf.
    source.values[{769, 773}] = ".gif";
    source.values[{789, 805}] = ".jpg";
    const FileSpec output(TextString("/tmp/lw-export/paper.htm"));
    struct Case {
        bool pdf;
        int filterType;
        const char* extension;
    } cases[] = {
        {false, kFilterTypeHtml, ".gif"},          {false, kFilterTypeLatex, ".gif"}, {false, kFilterTypeRtf, ".jpg"},
        {false, kFilterTypePortableLatex, ".wmf"}, {true, kFilterTypeRtf, ".pdf"},    {true, kFilterTypeLatex, ".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filterType) + (c.pdf ? " pdf" : ""));
        ExportGraphicsSettings settings;
        // The PDF flag outranks the filter type: RTF gives .jpg without it and .pdf with it.
        PrepareExportSettings(settings, ExportTargetFor(c.pdf, c.filterType), output, source, nullptr);
        EXPECT_EQ(settings.exportExtension.str(), c.extension);
    }
}

}  // namespace
