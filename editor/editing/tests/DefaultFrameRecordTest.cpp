// The default frame record: its letters and measure texts as stored in the
// settings, read and written back.
#include <gtest/gtest.h>

#include <map>

#include "EditCommand.h"
#include "DefaultFrameRecord.h"

namespace {

// Checks how a default frame record turns stored texts into twips, placement bits and flags, and
// back again. TextSettings keeps the texts in a map under section and key; a read of a missing key
// fails and leaves the output untouched. Installed puts such a store into the global services,
// which has to happen before Load or Save is called. The conversions are tested alone first, then
// the whole trip, then a record with no store.
class TextSettings : public CommandSettings {
public:
    bool ReadInt(int, int, std::int32_t&) override { return false; }
    bool ReadText(int section, int key, TextString& out) override
    {
        auto it = texts.find({section, key});
        if (it == texts.end()) return false;
        out = it->second.c_str();
        return true;
    }
    void WriteInt(int, int, std::int32_t) override {}
    void WriteText(int section, int key, const TextString& value) override { texts[{section, key}] = value.c_str(); }
    std::map<std::pair<int, int>, std::string> texts;
};

// Clears the global pointer on leaving the scope, so that a later test does not reach a destroyed
// store. Declare the store before the guard: locals are destroyed in reverse order, so the guard
// then goes first.
struct Installed {
    explicit Installed(CommandSettings* s) { Services().commandSettings = s; }
    ~Installed() { Services().commandSettings = nullptr; }
};

TEST(DefaultFrameRecord, MeasureTexts)
{
    struct Case {
        std::int32_t twips;
        int type;
        const char* text;
    };
    // Type 1 has 1440 twips to the unit, so 1439 gives 0.9993 and rounds to 1.00, while -1 rounds
    // to zero and must lose its minus sign.
    for (const Case& c : {Case{720, 1, "0.50"}, Case{-1, 1, "0.00"}, Case{-720, 1, "-0.50"}, Case{4320, 1, "3.00"}, Case{1439, 1, "1.00"},
                          Case{2835, 2, "5.00"}, Case{200, 4, "10.00"}, Case{7, 0, "7.00"}})
        EXPECT_EQ(FormatMeasure(c.twips, c.type), c.text) << c.twips << " in type " << c.type;
    struct Read {
        const char* text;
        int type;
        std::int32_t twips;
    };
    // 65535 is the answer for text that is refused. Digits past the second decimal are dropped:
    // 1.005 reads as 1.00 and gives 1440, not 1447.
    for (const Read& r : {Read{"22", 1, 31680}, Read{"22.01", 1, 65535}, Read{"-1.5", 1, -2160}, Read{"8", 2, 4536}, Read{"0.5", 1, 720},
                          Read{"1.005", 1, 1440}, Read{"1.2.3", 1, 65535}, Read{"-x", 1, -32768}, Read{"", 1, 65535}})
        EXPECT_EQ(ParseMeasure(r.text, r.type), r.twips) << r.text;
}

TEST(DefaultFrameRecord, LettersOfPlacementsAndFlags)
{
    // Without position letters the 0xE0 bits are filled in; the h in the next case keeps them out.
    EXPECT_EQ(PlacementFromLetters("f"), 0x4 | 0xE0);
    EXPECT_EQ(PlacementFromLetters("ih"), 0x1 | 0x10);
    EXPECT_EQ(PlacementToLetters(0x4 | 0xE0), "fptb");
    EXPECT_EQ(PlacementToLetters(0x2), "dtbp");
    EXPECT_EQ(PlacementToLetters(0x1 | 0x10 | 0x200 | 0x100), "ihwX");
    EXPECT_EQ(FrameFlagsFromLetters("fbcm?"), 0x1 | 0x2 | 0x4 | 0x8);
    EXPECT_EQ(FrameFlagsToLetters(0x1 | 0x2 | 0x4 | 0x8 | 0x1000), "fmbcs");
    std::string text = "10pt";
    EXPECT_EQ(UnitCodeFromText(text), frameunit::kPoint);
    EXPECT_EQ(text, "10");
    text = "3.00";
    EXPECT_EQ(UnitCodeFromText(text), frameunit::kInch);
}

TEST(DefaultFrameRecord, LoadsTheStoredTextsAndWritesThemBack)
{
    TextSettings settings;
    Installed installed(&settings);
    struct Case {
        const char* stored;
        std::uint16_t placement, unit;
        std::int32_t width, height, offset;
        const char* written;
    };
    // The fields are placement letters, width, height and offset. At 20 twips to the point, 10pt
    // loads as 200 and is written back as 10.00bp.
    for (const Case& c : {Case{"f,,,", 0xE4, frameunit::kInch, 4320, 2880, 0, "fptb,3.00in,2.00in,0.00in"},
                          Case{"f,8cm,5cm,0cm", 0xE4, frameunit::kCentimetre, 4536, 2835, 0, "fptb,8.00cm,5.00cm,0.00cm"},
                          Case{"i,10pt,20pt,-2pt", 0xE1, frameunit::kPoint, 200, 400, -40, "iptb,10.00bp,20.00bp,-2.00bp"},
                          // Missing fields load as their defaults.
                          Case{"d", 0xE2, frameunit::kInch, 4320, 2880, 0, "dptb,3.00in,2.00in,0.00in"}}) {
        settings.texts = {{{992, 995}, c.stored}, {{992, 997}, "bm"}};
        DefaultFrameSettings record;
        record.Load();
        EXPECT_EQ(record.Placement(), c.placement) << c.stored;
        EXPECT_EQ(record.Unit(), c.unit) << c.stored;
        EXPECT_EQ(record.Width(), c.width) << c.stored;
        EXPECT_EQ(record.Height(), c.height) << c.stored;
        EXPECT_EQ(record.Offset(), c.offset) << c.stored;
        EXPECT_EQ(record.Flags(), 0x1 | 0x4) << c.stored;
        // Loading does not count as a change, yet the Save below still writes the texts in their
        // normalised form.
        EXPECT_FALSE(record.Changed());
        record.Save();
        EXPECT_EQ((settings.texts[{992, 995}]), c.written);
        EXPECT_EQ((settings.texts[{992, 997}]), "mb");
    }
    DefaultFrameSettings record;
    record.SetWidth(100);
    EXPECT_TRUE(record.Changed());
}

TEST(DefaultFrameRecord, NothingIsWrittenWithoutSettings)
{
    DefaultFrameSettings record;
    record.Load();
    EXPECT_EQ(record.Width(), 4320);
    EXPECT_EQ(ReadDefaultFrameFlags(), 0);
    record.Save();  // must not crash
    EXPECT_EQ(record.PlacementText(), "ptb,3.00in,2.00in,0.00in") << "no kind letter without a stored kind";
}

}  // namespace
