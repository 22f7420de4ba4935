// Frame and plot defaults read from the settings or the document's own lists.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DocumentSlots.h"
#include "EngineManager.h"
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
        if (section != 1180 || it == texts.end()) return false;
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
        if (it == texts.end()) return false;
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
        {"1,1,1,0", nullptr, true, true, true, 300},  // 0: kept at 300
        {"0,1", nullptr, false, true, false, 300},  // fourth field missing
        {"1,0,1,150", "0,0,1,0,600", false, true, false, 600},
        {"1,0,1,150", "1,0,1,0,600", true, false, true, 150},  // first field 1: not the document's
        {"", nullptr, false, false, false, 300},
    };
    for (const Case& c : cases) {
        settings.texts[1184] = c.settingsPlot;
        document.texts.erase(48);
        if (c.documentPlot != nullptr) document.texts[48] = c.documentPlot;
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

namespace {

struct ManagerSettingsScope {
    explicit ManagerSettingsScope(EngineSettings* s) { EngineManager::Instance().SetSettings(s); }
    ~ManagerSettingsScope() { EngineManager::Instance().SetSettings(nullptr); }
};

}  // namespace

TEST(PlotItemDefaults, SettingsByTheirSelectors)
{
    ListSettings settings;
    ManagerSettingsScope scope(&settings);
    settings.texts[1182] = "Point,Dashed,2,Circle,red,Boxed,6";
    settings.texts[1183] = "DashDot,3,Box,Boxed,HiddenLine,Contour,blue";
    std::string text;
    struct Case {
        int selector;
        bool threeD;
        int value;
    };
    for (const Case& c : {Case{1, false, 2}, Case{4, false, 2}, Case{2, false, 2}, Case{7, false, 6}, Case{1, true, 4}, Case{23, true, 2},
                          Case{24, true, 4}, Case{22, false, 1}, Case{99, false, 0}}) {
        EXPECT_EQ(GetPlotSetting(nullptr, c.selector, c.threeD), c.value) << c.selector << " " << c.threeD;
    }
    EXPECT_EQ(GetPlotSetting(nullptr, 6, true, &text), 0);
    EXPECT_EQ(text, "blue");
    // A document list counts only when its first field is 0.
    ListSlots document;
    document.texts[46] = "1,Line";
    EXPECT_EQ(GetPlotSetting(&document, 4, false), 2);
    document.texts[46] = "0,Line";
    EXPECT_EQ(GetPlotSetting(&document, 4, false), 1);

    // Ranges: a positive range starts at 1 with the same length.
    settings.texts[1186] = "-5,5,30";
    NumberValue range;
    int count = 0;
    GetDefaultRange(nullptr, 1186, 1, range, count, true);
    EXPECT_EQ(range.low.ToDouble(), 1.0);
    EXPECT_EQ(range.high.ToDouble(), 11.0);
    EXPECT_EQ(count, 30);
    // Animation settings, or 0, 10, 5.
    EXPECT_EQ(GetDefaultAnimation(nullptr, 5).endTime, 10.0);
    settings.texts[1230] = "1,4,12";
    EXPECT_EQ(GetDefaultAnimation(nullptr, 5).framesPerSecond, 12.0);

    // A new item of a plane plot takes its styles and its range.
    PlotAttributeStore store;
    ApplyItemDefaults(nullptr, 4, ItemShapeForType(4, false), store, 0);
    int n = 0;
    EXPECT_EQ(*store.Find(plotattr::kLineStyle)->GetChoices(n), 2);  // dashed
    EXPECT_EQ(*store.Find(plotattr::kCurveStyle)->GetChoices(n), 2);
    EXPECT_EQ(*store.Find(plotattr::kDiscont)->GetNumbers(n), 7);
    EXPECT_EQ(store.Find(plotattr::kCurveColor)->AttributeId(), plotattr::kCurveColor);
    const NumberValue* ranges = store.Find(plotattr::kRange2d)->GetRanges(n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(ranges[0].low.ToDouble(), -5.0);
    EXPECT_EQ(*store.Find(plotattr::kGridSize2d)->GetNumbers(n), 30);
    // Values the item has stay.
    PlotAttributeStore own;
    own.Slot(plotattr::kLineStyle).SetInteger(plotattr::kLineStyle, 4);
    ApplyItemDefaults(nullptr, 6, ItemShapeForType(6, false), own, 0);
    EXPECT_EQ(*own.Find(plotattr::kLineStyle)->GetChoices(n), 4);
    const std::int32_t* grid = own.Find(plotattr::kGridSize2d)->GetNumbers(n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(grid[0], 25);
    EXPECT_EQ(own.Find(plotattr::kRange2d)->GetRanges(n)[0].high.ToDouble(), 5.0);
}

TEST(PlotShadingCodes, StoredCodesTakeTheSettingsSurfaceColours)
{
    ListSettings settings;
    ManagerSettingsScope scope(&settings);
    LoaderScope loader(&settings);
    settings.texts[1184] = "0,0,0,96";
    struct Case {
        const char* surfaceColour;  // field 7 of the 3-D plot list
        int scheme;  // ("ZHue") of the item's surface colour after the conversion; -1: still the code
    };
    for (const Case& c :
         {Case{"[flat::RGB:0x00ff0000:RGB:0x000000ff]", PlotValueList::kRainbow}, Case{"RGB:0x00ff0000", -1}, Case{"", -1}}) {
        SCOPED_TRACE(c.surfaceColour);
        settings.texts[1183] = std::string("DashDot,3,Box,Boxed,HiddenLine,Contour,") + c.surfaceColour;
        PlotObject plot;
        plot.ReadProperties("{plottype 5;function \\TEXUX{x y};plotshading \"ZHue\";}");
        plot.ConvertShadingCodes(nullptr);
        const PlotAttributeValue* v = plot.ItemStore(1)->Find(plotattr::kSurfaceColor);
        ASSERT_NE(v, nullptr);
        if (c.scheme < 0) {
            EXPECT_EQ(v->Kind(), plotvalue::kList);
        } else {
            ASSERT_NE(v->GetColour(), nullptr);
            EXPECT_EQ(v->GetColour()->scheme, c.scheme);
            std::uint32_t rgb[2] = {};
            ASSERT_EQ(v->GetColour()->GetRGBs(rgb, 2), 2);
            EXPECT_EQ(rgb[0], 0x00ff0000u);
            EXPECT_EQ(rgb[1], 0x000000ffu);
        }
        EXPECT_EQ(plot.snapshotResolution, 96);
    }
}

// The frame list is read as it is written: names for the unit, the
// choices and the placement, the first field always 0; a missing list
// gives the size and placement new frames always had.
TEST(PlotDefaults, FrameListsAreReadAsTheyAreWritten)
{
    const char* const lists[] = {
        "0,5760,3600,in,fourth,second,floating,0,1,1,1,1",
        "0,2880,3240,pt,first,third,inline,-120,0,0,1,0",
        "0,20,31680,cm,second,fourth,displayed,31680,0,1,0,0",
        "0,1000,900,pc,third,first,inline,0,0,0,0,1",
    };
    for (const char* list : lists) {
        FrameDefaults d;
        ParseFrameList(d, list, 0);
        EXPECT_EQ(FormatFrameList(d, false), list);
        EXPECT_EQ(FormatFrameList(d, true), std::string("0,") + list);
        FrameDefaults fromDocument;
        ParseFrameList(fromDocument, std::string("0,") + list, 1);
        EXPECT_EQ(FormatFrameList(fromDocument, false), list);
    }
    FrameDefaults none;
    ParseFrameList(none, "", 0);
    FillFrameDefaults(none);
    EXPECT_EQ(FormatFrameList(none, false), "0,4320,3240,in,fourth,second,inline,0,0,1,1,1");
    EXPECT_EQ(std::string(none.FloatLetters().c_str()), "iptb");
    // Field 1 is written as 0 whatever it held.
    FrameDefaults odd;
    ParseFrameList(odd, "7,100,200,pt,first,first,floating,0,1,0,0,0", 0);
    EXPECT_EQ(FormatFrameList(odd, false), "0,100,200,pt,first,first,floating,0,1,0,0,0");
}

TEST(PlotDefaults, TwipsAreWrittenInTheirUnit)
{
    struct Case {
        int twips, unit;
        const char* text;
    };
    const Case cases[] = {
        {4320, 1, "3in"}, {3240, 1, "2.25in"}, {1440, 2, "2.54cm"}, {2880, 4, "144pt"},
        {480, 3, "2pc"},  {-120, 4, "-6pt"},   {0, 1, "0in"},       {1440, 0, "1in"},
    };
    for (const Case& c : cases) EXPECT_EQ(TwipsLength(c.twips, c.unit), c.text) << c.twips << " " << c.unit;
}
