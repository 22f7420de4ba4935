// FontTables: what the screen rendering of mathematics asks for every
// character it draws: the face, glyph code and character set a character
// is drawn with (four character maps), the ink extents of the glyphs of the
// mathematical faces and their nineteen metrics (font metrics records),
// and the code pages that can show a character (the coverage table).
//
// The three data files are named in the settings (641: 645 metrics, 646
// character maps, 649 coverage), relative names taken from the program
// folder. All their numbers are big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TextString.h"

class IniDbase;

// The 16-bit hash of a face name: its bytes as little-endian words (an odd
// length takes the terminating zero into the last word), combined by
// exclusive or, odd words shifted left by one bit, even ones right.
std::uint16_t NameHash(const char* name, size_t length);

// The prime table sizes of the records and maps.
std::uint32_t CodeTableSize(std::uint32_t entries);

// A chained table from 16-bit codes (0 is never stored) to values.
template <class Value> class CodeTable {
public:
    void Reset(std::uint32_t entries) { buckets_.assign(CodeTableSize(entries), {}); }
    void Insert(std::uint16_t code, const Value& value)
    {
        if (code == 0 || buckets_.empty()) return;
        buckets_[code % buckets_.size()].push_back({code, value});
    }
    const Value* Find(std::uint16_t code) const
    {
        if (code == 0 || buckets_.empty()) return nullptr;
        for (const auto& item : buckets_[code % buckets_.size()])
            if (item.first == code) return &item.second;
        return nullptr;
    }
    size_t BucketCount() const { return buckets_.size(); }

private:
    std::vector<std::vector<std::pair<std::uint16_t, Value>>> buckets_;
};

using GlyphTriple = std::array<std::int16_t, 3>;  // height, depth, third value

struct FontMetricsRecord {
    TextString faceName;
    std::uint16_t nameHash = 0;
    std::uint16_t keptWord = 0;
    std::int16_t designAscent = 0;
    std::int16_t designDescent = 0;
    CodeTable<std::uint16_t> extentIndex;
    std::vector<GlyphTriple> extents;
};

struct CharacterFace {
    std::uint16_t id = 0;
    std::string name;
    bool hasName = false;
    std::int16_t designAscent = 0;
    std::int16_t designDescent = 0;
    std::uint8_t charset = 0;
    std::uint32_t flags = 0;
};

struct CharacterEntry {
    std::uint16_t faceId = 0;
    std::uint16_t glyph = 0;
    std::uint16_t extentIndex = 0;
};

struct CharacterMap {
    std::vector<CharacterFace> faces;  // entry 0: the blank face
    CodeTable<CharacterEntry> entries;
    std::vector<GlyphTriple> extents;
};

// Code-page masks (the code-page bits of a font signature) per character.
class CharacterCoverage {
public:
    CharacterCoverage();
    void Clear();
    // A code in a direct range overwrites; one in a map range is kept only
    // when new.
    void Set(std::uint16_t code, std::uint32_t mask);
    std::uint32_t Get(std::uint16_t code) const;
    // From the coverage file named in the settings; the built-in list when
    // it is not named (alert 5256), cannot be opened (5255) or is not of
    // version 1 (5257).
    void Load(IniDbase* settings, const std::string& programFolder);
    // The built-in list: for every character, the code pages of the
    // signature bits whose character set holds it.
    void LoadDefaults();
    int Version() const { return version_; }

private:
    std::vector<std::uint32_t> latin_;  // U+0000-U+05FF
    std::vector<std::uint32_t> cjkSym_;  // U+3000-U+33FF
    std::vector<std::uint32_t> cjk_;  // U+4E00-U+9FFF
    std::vector<std::uint32_t> forms_;  // U+FF00-U+FFFF
    std::vector<std::pair<std::uint16_t, std::uint32_t>> others_;  // sorted by code
    int version_ = 0;
};

// The code pages of the signature bits, bit by bit (0 where none).
const std::array<unsigned, 22>& CoverageCodePages();
// Fills the coverage from the code pages themselves (what LoadDefaults uses,
// and the data tool).
void ComputeCoverageFromCodePages(CharacterCoverage& coverage);

// What a character is drawn with.
struct MappedGlyph {
    TextString face;
    std::uint16_t glyph = 0;
    std::uint8_t charset = 0;
    std::uint32_t flags = 0;
    std::uint32_t coverage = 0;
    std::int16_t designAscent = 0;
    std::int16_t designDescent = 0;
    GlyphTriple extent = {0, 0, 0};
};

class FontTables {
public:
    static constexpr int kMaxRecords = 10;
    static constexpr int kNoRecord = 10;
    // Option bits.
    static constexpr std::uint8_t kUseMap2 = 1;
    static constexpr std::uint8_t kUseMap1 = 2;
    static constexpr std::uint8_t kUseAccentMap = 4;

    // Reads the three files and the options. inputCharset: the character
    // set of the blank face (the first input character set of the keyboard
    // layouts, 1 without them).
    FontTables(IniDbase* settings, const std::string& programFolder, std::uint8_t defaultCharset, bool eastAsian,
               std::uint8_t inputCharset);

    // Options from the settings (930: 931, 932, 933); true when they changed.
    bool ReadOptions();
    int ScaleMetric(int index, int value) const;
    void SelectFace(const char* name);
    void GlyphExtent(std::uint16_t code, int ascent, int descent, int& height, int& depth, int& third) const;
    void ScaleGlyphExtent(std::uint16_t code, int ascent, int descent, int designAscent, int designDescent, int& height, int& depth,
                          int& third) const;
    MappedGlyph MapCharacter(std::uint16_t code) const { return MapGlyph(code); }
    MappedGlyph MapGlyph(std::uint16_t code) const;
    MappedGlyph MapAccent(std::uint16_t code) const;
    std::uint32_t Coverage(std::uint16_t code) const { return coverage_.Get(code); }

    int RecordCount() const { return recordCount_; }
    int CurrentRecord() const { return current_; }
    std::uint8_t Options() const { return options_; }
    const CharacterMap& Map(int n) const { return maps_[static_cast<size_t>(n - 1)]; }
    const CharacterCoverage& CoverageTable() const { return coverage_; }

    // Readers of the file forms, for the tests and the data tool.
    bool ReadMetricsBytes(const std::vector<std::uint8_t>& bytes);
    bool ReadMapBytes(const std::vector<std::uint8_t>& bytes);

private:
    void ReadMetricsFile();
    void ReadMapFile();
    bool FindInMap(int n, std::uint16_t code, MappedGlyph& out) const;
    void FinishMapping(MappedGlyph& out) const;
    static void ScaleExtent(int ascent, int descent, int designAscent, int designDescent, int& height, int& depth);

    IniDbase* settings_;
    std::string programFolder_;
    std::array<std::unique_ptr<FontMetricsRecord>, kMaxRecords> records_;
    int recordCount_ = 0;
    std::array<CharacterMap, 4> maps_;
    CharacterCoverage coverage_;
    std::array<std::uint16_t, 19> scales_ = {};
    std::uint16_t base_ = 0;
    bool metricsLoaded_ = false;
    std::uint8_t options_ = 0;
    int current_ = kNoRecord;
    std::uint8_t defaultCharset_;
    bool eastAsian_;
    std::uint8_t inputCharset_;
};

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out);
