// Frame and plot defaults read from the settings or the document's own lists.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DocumentSlots.h"
#include "EngineSettings.h"
#include "PlotDefaults.h"
#include "PlotObject.h"
#include "TextString.h"

namespace {

class ListSettings : public EngineSettings {
public:
    std::map<int, std::string> texts;  // by key of section 1180
    bool GetInt(int, int, std::int32_t&) override { return false; }
    bool GetText(int section, int key, TextString& out) override
    {
        auto it = texts.find(key);
        if (section != 1180 || it == texts.end())
            return false;
        out = TextString(it->second.c_str());
        return true;
    }
    TextString ProgramFolder() override { return TextString(); }
    TextString TranscriptFolder() override { return TextString(); }
};

class ListSlots : public DocumentSlots {
public:
    std::map<int, std::string> texts;
    bool ReadSlot(int, const void*&, int&, int&) const override { return false; }
    bool ReadSlotText(int index, TextString& out) const override
    {
        auto it = texts.find(index);
        if (it == texts.end())
            return false;
        out = TextString(it->second.c_str());
        return true;
    }
    bool WriteSlot(int, const void*, int, int) override { return false; }
};

struct LoaderScope {
    explicit LoaderScope(EngineSettings* s) { InstallFrameDefaultsLoader(s); }
    ~LoaderScope() { FrameDefaults::SetLoader(nullptr); }
};

}  // namespace

TEST(PlotDefaults, SettingsOrTheDocumentsOwnLists)
{
    ListSettings settings;
    LoaderScope scope(&settings);
    ListSlots document;

    struct Case {
        const char* settingsPlot;
        const char* documentPlot;  // null: none
        bool flag1, flag2, flag3;
        int resolution;
    } cases[] = {
        {"1,0,1,150", nullptr, true, false, true, 150},
        {"1,1,1,0", nullptr, true, true, true, 300},       // 0: kept at 300
        {"0,1", nullptr, false, true, false, 300},         // fourth field missing
        {"1,0,1,150", "0,0,1,0,600", false, true, false, 600},
        {"1,0,1,150", "1,0,1,0,600", true, false, true, 150},  // first field 1: not the document's
        {"", nullptr, false, false, false, 300},
    };
    for (const Case& c : cases) {
        settings.texts[1184] = c.settingsPlot;
        document.texts.erase(48);
        if (c.documentPlot != nullptr)
            document.texts[48] = c.documentPlot;
        EXPECT_EQ(GetPlotFlag(&document, 1), c.flag1) << c.settingsPlot;
        EXPECT_EQ(GetPlotFlag(&document, 2), c.flag2) << c.settingsPlot;
        EXPECT_EQ(GetPlotFlag(&document, 3), c.flag3) << c.settingsPlot;
        EXPECT_FALSE(GetPlotFlag(&document, 4));
        EXPECT_EQ(GetDefaultSnapshotResolution(&document), c.resolution) << c.settingsPlot;
    }

    settings.texts[1181] = "x,5000,3000,,,,,200,1,0,1,0";
    FrameDefaults d;
    TextString letters;
    d.FormatPlacement(&document, 2, letters);
    EXPECT_EQ(d.width, 5000);
    EXPECT_EQ(d.height, 3000);
    EXPECT_EQ(d.extraValue, 200);
    EXPECT_EQ(std::string(letters.c_str()), "ht");
    document.texts[45] = "0,x,7000,4000,,,,,0,0,0,0,1";
    d.FormatPlacement(&document, 2, letters);
    EXPECT_EQ(d.width, 7000);
    EXPECT_EQ(std::string(letters.c_str()), "b");

    PlotObject plot;
    plot.snapshotResolutionDefault = false;
    settings.texts[1184] = "0,0,0,72";
    plot.LoadDefaultSnapshotResolution(nullptr);
    EXPECT_TRUE(plot.snapshotResolutionDefault);
    EXPECT_EQ(plot.snapshotResolution, 72);
}
