// Font and character tables read from their three data files, and the
// lookups the drawing of mathematics makes.
#include <gtest/gtest.h>

#include <cstring>

#include "AppAlerts.h"
#include "FontTables.h"
#include "editor/docfiles/tests/ScratchSettings.h"

namespace {

// Big-endian file writing.
struct Bytes {
    std::vector<std::uint8_t> data;
    // High byte first. Negative values go out as two's complement, so -10 becomes FF F6. Returning
    // the object lets calls be chained in file order.
    Bytes& W(int v)
    {
        data.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
        data.push_back(static_cast<std::uint8_t>(v & 0xFF));
        return *this;
    }
    Bytes& L(std::uint32_t v)
    {
        W(static_cast<int>(v >> 16));
        return W(static_cast<int>(v & 0xFFFF));
    }
    Bytes& B(int v)
    {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // The terminating zero is optional because records give the name's length in front, while maps
    // end the name with a zero byte.
    Bytes& S(const char* text, bool zero)
    {
        data.insert(data.end(), text, text + std::strlen(text));
        if (zero) data.push_back(0);
        return *this;
    }
    Bytes& Block(const Bytes& body, int lengthBytes)
    {
        // The length counts its own 4 bytes: a body of 10 bytes is written as 14. With any other
        // lengthBytes the body goes out without a length.
        if (lengthBytes == 4) L(static_cast<std::uint32_t>(body.data.size() + 4));
        data.insert(data.end(), body.data.begin(), body.data.end());
        return *this;
    }
    std::string Str() const { return std::string(data.begin(), data.end()); }
};

// A record body: face, design ascent 800 and descent 200, one glyph.
Bytes Record(const char* face, int code, int height, int depth)
{
    Bytes body;
    body.W(7).W(800).W(200).B(static_cast<int>(std::strlen(face))).S(face, false);
    body.W(1).W(code).W(0);
    body.W(1).W(height).W(depth).W(555);
    Bytes record;
    // This length leaves out its own 4 bytes, unlike the one Block writes, so it is written here
    // and Block is told to add none.
    record.L(static_cast<std::uint32_t>(body.data.size())).Block(body, 0);
    return record;
}

Bytes MetricsFile(int records)
{
    Bytes file;
    // The second word, 1000, is the divisor the metrics are scaled by.
    file.W(0).W(1000);
    // Nineteen metrics, index 0 to 18. Each is ten times its index except number 3, which is 40,
    // so reading the wrong slot gives a wrong result.
    for (int i = 0; i < 19; ++i) file.W(i == 3 ? 40 : 10 * i);
    file.B(records);
    if (records > 0) file.Block(Record("Math A", 'x', 400, -10), 0);
    if (records > 1) file.Block(Record("Math B", 'y', 600, 100), 0);
    return file;
}

// One map: a named face 5, a blank-named face 6, entries for the given
// codes (face 5, glyph = code + 1, extent 0) and one extent.
Bytes Map(std::initializer_list<int> codes)
{
    Bytes body;
    body.W(2);
    // The character set is 0x0102 so that a test can tell its low byte, 2, from the whole word;
    // the 9 after it comes back as the glyph's flags.
    body.W(5).S("Symbols", true).W(700).W(300).W(0x0102).L(9);
    // A blank name ends the face: no ascent, descent, character set or flags follow, so a reader
    // must not skip over any.
    body.W(6).S("", true);
    body.W(static_cast<int>(codes.size()));
    // Glyph is code + 1, so a mapped result can be told from a code that was handed back
    // unchanged.
    for (int code : codes) body.W(code).W(5).W(code + 1).W(0);
    body.W(1).W(11).W(22).W(33);
    Bytes block;
    return block.Block(body, 4);
}

Bytes MapFile(Bytes map1, Bytes map2, Bytes map3, Bytes map4)
{
    Bytes file;
    file.W(0);
    // The maps follow one another with nothing between them; the length at the head of each marks
    // where it ends.
    for (Bytes* m : {&map1, &map2, &map3, &map4}) file.data.insert(file.data.end(), m->data.begin(), m->data.end());
    return file;
}

class RecordingSink : public AppAlertSink {
public:
    // Installs itself and remembers the sink it replaces, which the destructor puts back. Sinks
    // must therefore go away in the reverse order of their creation.
    RecordingSink() { previous_ = SetAppAlertSink(this); }
    ~RecordingSink() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.push_back(text.str());
        return 1;
    }
    // Posted strings are dropped; just the alerts shown through ShowAlert are recorded.
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;
    std::vector<std::string> texts;

private:
    AppAlertSink* previous_ = nullptr;
};

class Fonts : public ScratchSettings {
protected:
    std::vector<std::pair<int, std::string>> Names() const override
    {
        return {{641, "Folders"}, {645, "Metrics"}, {646, "Maps"}, {649, "Coverage"},
                {930, "Fonts"},   {931, "Map2"},    {932, "Map1"}, {933, "Accents"}};
    }
    void Name(int key, const char* file) { Put(641, key, -1, file); }
    // Stores the three options as text. Tests build new tables after calling this, so that the
    // options are in force.
    void Options(int map2, int map1, int accents)
    {
        Put(930, 931, -1, std::to_string(map2).c_str());
        Put(930, 932, -1, std::to_string(map1).c_str());
        Put(930, 933, -1, std::to_string(accents).c_str());
    }
    void WriteAll()
    {
        WriteFile("metrics.dat", MetricsFile(2).Str());
        // 0x2211 is in maps 1 and 2 and 0x41 in map 1 alone; map 3 holds the accents and map 4 a
        // kana. The tests rely on this spread to see which map answered.
        WriteFile("maps.dat", MapFile(Map({0x2211, 0x41}), Map({0x2211}), Map({0x0301, 0x20D7}), Map({0x3042})).Str());
        Bytes coverage;
        // Version 1, then pairs of a code and its coverage bits. 0x2212 is in none of the maps,
        // which leaves it free for testing coverage on an unmapped code.
        coverage.L(1).W(0x2211).L(0x10).W(0x00B4).L(0x1FF).W(0x2212).L(0x2);
        WriteFile("coverage.dat", coverage.Str());
        Name(645, "metrics.dat");
        Name(646, "maps.dat");
        Name(649, "coverage.dat");
    }
    std::unique_ptr<FontTables> Make(bool eastAsian = false)
    {
        return std::make_unique<FontTables>(db_.get(), dir_ + "/", 1, eastAsian, 0);
    }
    // A fixture member, so it is installed before a test builds its tables and catches alerts
    // raised by their constructor.
    RecordingSink alerts;
};

TEST(FontTableHelpers, NameHashAndTableSizes)
{
    // "ab" is one word 0x6261; "abc" adds 0x0063 and shifts left once.
    EXPECT_EQ(NameHash("ab", 2), 0x6261);
    // 0x6261 ^ 0x0063 is 0x6202, and one shift left makes 0xC404. An odd last character forms a
    // word with a zero high byte.
    EXPECT_EQ(NameHash("abc", 3), static_cast<std::uint16_t>((0x6261 ^ 0x0063) << 1));
    // The shift changes direction from word to word: 0x0602 goes left to 0x0C04, then ^ 0x0065
    // gives 0x0C61, which goes right to 0x0630.
    EXPECT_EQ(NameHash("abcde", 5), static_cast<std::uint16_t>((((0x6261 ^ 0x6463) << 1 & 0xFFFF) ^ 0x0065) >> 1));
    // The sizes agree with five quarters of the entries, rounded down: 169 gives 211, which still
    // fits, 170 gives 212 and moves on to 401, and 5000 gives 6250 itself.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{0, 1},     {1, 1},       {2, 211},     {169, 211},
                                                             {170, 401}, {4805, 6007}, {4806, 6007}, {5000, 6250}};
    for (const auto& [entries, size] : sizes) EXPECT_EQ(CodeTableSize(entries), size) << entries;
}

TEST(FontTableHelpers, RepeatedCodesKeepTheLastInTheArraysAndTheFirstInTheRest)
{
    CharacterCoverage coverage;
    coverage.Set(0x41, 1);
    coverage.Set(0x41, 2);
    EXPECT_EQ(coverage.Get(0x41), 2u);
    // Set in falling order, 0x2300 before 0x2211 before 0x0700, so lookups must not depend on the
    // order of insertion.
    coverage.Set(0x2300, 5);
    coverage.Set(0x2211, 1);
    coverage.Set(0x2211, 2);
    coverage.Set(0x0700, 7);
    EXPECT_EQ(coverage.Get(0x2211), 1u);
    EXPECT_EQ(coverage.Get(0x2300), 5u);
    EXPECT_EQ(coverage.Get(0x0700), 7u);
    // Next to a stored code but not stored itself: a lookup needs an exact match and otherwise
    // gives 0.
    EXPECT_EQ(coverage.Get(0x2212), 0u);
    EXPECT_EQ(coverage.Get(0xFF01), 0u);
}

TEST_F(Fonts, MetricsAndFacesFromTheFile)
{
    WriteAll();
    auto tables = Make();
    EXPECT_TRUE(alerts.ids.empty());
    EXPECT_EQ(tables->RecordCount(), 2);
    EXPECT_EQ(tables->ScaleMetric(3, 25), 1) << "(25 * 40 + 500) / 1000";
    EXPECT_EQ(tables->ScaleMetric(5, 1000), 50);
    // Valid indexes are 0 to 18; one past either end gives 0 instead of reading outside the table.
    EXPECT_EQ(tables->ScaleMetric(19, 25), 0);
    EXPECT_EQ(tables->ScaleMetric(-1, 25), 0);

    int height = 0, depth = 0, third = 0;
    tables->SelectFace("Math B");
    EXPECT_EQ(tables->CurrentRecord(), 1);
    tables->GlyphExtent('y', 1600, 400, height, depth, third);
    EXPECT_EQ(height, 1200) << "600 * 1600 / 800";
    EXPECT_EQ(depth, 200) << "100 * 400 / 200";
    EXPECT_EQ(third, 555) << "the third value is not scaled";
    // The height still holds 1200 from the call above, so 0 shows that a missing glyph clears the
    // result.
    tables->GlyphExtent('x', 1600, 400, height, depth, third);
    EXPECT_EQ(height, 0) << "Math B has no x";
    // An unknown face selects record 0, not the face chosen before.
    tables->SelectFace("Unknown");
    EXPECT_EQ(tables->CurrentRecord(), 0);
    tables->GlyphExtent('x', 1600, 400, height, depth, third);
    EXPECT_EQ(height, 800);
    EXPECT_EQ(depth, -20) << "a negative depth scales with the ascent";
    // Values set beforehand are scaled instead of the glyph's own 400: 50 * 1600 / 800 = 100.
    height = 50;
    depth = 0;
    tables->ScaleGlyphExtent('x', 1600, 400, 0, 0, height, depth, third);
    EXPECT_EQ(height, 100) << "a held height scales with the record's design values";
}

TEST_F(Fonts, MapsAreSearchedInTheOrderOfTheOptions)
{
    WriteAll();
    struct Case {
        int map2, map1;
        bool eastAsian;
        std::uint16_t code;
        const char* face;
        std::uint16_t glyph;
    };
    // A mapped code expects code + 1 as its glyph; an unmapped one expects an empty face and the
    // code itself.
    const Case cases[] = {
        {1, 1, false, 0x2211, "Symbols", 0x2212},  // map 2 first
        {0, 1, false, 0x2211, "Symbols", 0x2212},  // map 1
        {1, 0, false, 0x41, "", 0x41},  // only map 1 has A: not mapped
        {0, 0, false, 0x2211, "", 0x2211},  // neither map
        {0, 0, true, 0x3042, "Symbols", 0x3043},  // map 4 for East Asian systems
        {0, 0, false, 0x3042, "", 0x3042},
    };
    for (const Case& c : cases) {
        Options(c.map2, c.map1, 0);
        // Built anew for every row, after the options are stored.
        auto tables = Make(c.eastAsian);
        const MappedGlyph mapped = tables->MapGlyph(c.code);
        EXPECT_EQ(mapped.face.str(), c.face) << std::hex << c.code << " " << c.map2 << c.map1;
        EXPECT_EQ(mapped.glyph, c.glyph) << std::hex << c.code;
        if (*c.face) {
            EXPECT_EQ(mapped.charset, 2) << "the low byte of the face's character set";
            EXPECT_EQ(mapped.flags, 9u);
            EXPECT_EQ(mapped.designAscent, 700);
            // The map entries point to extent 0, the single triple in the file.
            EXPECT_EQ(mapped.extent, (GlyphTriple{11, 22, 33}));
        } else {
            EXPECT_EQ(mapped.charset, 1) << "the default character set";
        }
    }
    Options(0, 0, 0);
    auto tables = Make();
    EXPECT_EQ(tables->Map(1).faces.size(), 3u) << "the blank face and the two of the file";
    EXPECT_FALSE(tables->Map(1).faces[2].hasName) << "a face without a name is its id and a zero byte";
    EXPECT_EQ(tables->MapGlyph(0x2212).coverage, 0x2u) << "coverage for the default character set";
}

TEST_F(Fonts, AccentsTakeTheAccentMapOrTheirSpacingForm)
{
    WriteAll();
    Options(0, 0, 0);
    auto tables = Make();
    // Map 3 does hold 0x0301, but with the option off the spacing form U+00B4 is used instead.
    MappedGlyph accent = tables->MapAccent(0x0301);
    EXPECT_EQ(accent.glyph, 0x00B4);
    EXPECT_EQ(accent.charset, 1);
    EXPECT_EQ(accent.coverage, 0x1FFu) << "with the coverage of U+00B4";
    EXPECT_EQ(tables->MapAccent(0xE0C8).glyph, 0x02DC);
    EXPECT_EQ(tables->MapAccent(0x20D7).face.str(), "Symbols") << "other codes look in map 3 anyway";
    Options(0, 0, 1);
    // The tables must be rebuilt to see the changed option.
    tables = Make();
    EXPECT_EQ(tables->MapAccent(0x0301).face.str(), "Symbols") << "with the option map 3 comes first";
}

TEST_F(Fonts, MissingOrDamagedFilesAreReportedAndNothingBreaks)
{
    struct Case {
        const char* metrics;
        const char* maps;
        const char* coverage;
        std::string coverageBytes;
        // Expected in the order metrics, maps, coverage, one alert for each file.
        std::vector<unsigned> alerts;
    };
    // WriteAll writes version 1; a file of version 2 has to be reported and its contents left
    // unused.
    Bytes badVersion;
    badVersion.L(2).W(0x41).L(1);
    // A file with no name and a name with no file have different alerts: 5092 against 5218 for the
    // metrics.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "", {5092, 5219, 5256}},
        {"none.dat", "none.dat", "none.dat", "", {5218, 5220, 5255}},
        {nullptr, nullptr, "coverage.dat", badVersion.Str(), {5092, 5219, 5257}},
    };
    for (const Case& c : cases) {
        alerts.ids.clear();
        // Settings last from one row to the next, so a row without a name stores an empty one over
        // the earlier value.
        Name(645, c.metrics ? c.metrics : "");
        Name(646, c.maps ? c.maps : "");
        Name(649, c.coverage ? c.coverage : "");
        if (!c.coverageBytes.empty()) WriteFile("coverage.dat", c.coverageBytes);
        auto tables = Make();
        EXPECT_EQ(alerts.ids, c.alerts);
        EXPECT_EQ(tables->ScaleMetric(0, 100), 0);
        // Started at 1 so that a sum of 0 shows the call wrote to the outputs even with no records
        // loaded.
        int height = 1, depth = 1, third = 1;
        tables->GlyphExtent('x', 10, 10, height, depth, third);
        EXPECT_EQ(height + depth + third, 0);
        EXPECT_EQ(tables->MapGlyph(0x2211).glyph, 0x2211);
        // The built-in list: the euro sign is in the Western code pages, a
        // Hebrew letter only in 1255, a kana in the Japanese one.
        EXPECT_EQ(tables->CoverageTable().Version(), 0);
        EXPECT_NE(tables->Coverage(0x20AC) & 0x1, 0u);
        // The mask keeps the low 16 bits; 0x20 alone means bit 5 is the only one set among them.
        EXPECT_EQ(tables->Coverage(0x05D0) & 0xFFFF, 0x20u);
        EXPECT_NE(tables->Coverage(0x3042) & (1u << 17), 0u);
    }
    // Cut files read as far as they go.
    alerts.ids.clear();
    auto tables = Make();
    const std::vector<std::uint8_t> metrics = MetricsFile(2).data;
    // Steps of 7 put the cuts inside words, names and records. The same tables object reads every
    // piece, so leftovers of one read must not upset the next.
    for (size_t cut = 0; cut < metrics.size(); cut += 7)
        tables->ReadMetricsBytes(std::vector<std::uint8_t>(metrics.begin(), metrics.begin() + static_cast<long>(cut)));
    // The third map is empty, so counts of zero are read as well.
    const std::vector<std::uint8_t> maps = MapFile(Map({1, 2}), Map({3}), Map({}), Map({4})).data;
    for (size_t cut = 0; cut < maps.size(); cut += 5)
        tables->ReadMapBytes(std::vector<std::uint8_t>(maps.begin(), maps.begin() + static_cast<long>(cut)));
    // 9 is in none of the maps, so it must come back unchanged after all the partial reads.
    EXPECT_EQ(tables->MapGlyph(9).glyph, 9);
}

}  // namespace
