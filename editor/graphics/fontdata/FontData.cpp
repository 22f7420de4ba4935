// fontdata: writes the three data files of the font and character tables
// from the fonts installed here and the code pages:
//
//   lwfontmt.dat  font metrics: the mathematics face's nineteen metrics and
//                 the ink extents of its glyphs, in design units
//   lwcharmp.dat  character maps: map 1 mathematical characters and map 3
//                 accents to the mathematics face; maps 2 and 4 empty
//   lwcover.dat   code-page coverage of every character
//
// Usage: fontdata OUTPUT-FOLDER. Run at build time off screen.
//
// The nineteen metrics, by index, taken from the face's MATH constants:
//   0 math leading, 1 accent base height, 2 subscript shift down,
//   3 subscript top max, 4 subscript baseline drop min, 5 superscript
//   shift up, 6 superscript shift up cramped, 7 superscript bottom min,
//   8 superscript baseline drop max, 9 sub/superscript gap min, 10 upper
//   limit gap min, 11 lower limit gap min, 12 axis height, 13 rule
//   thickness, 14 numerator shift up, 15 denominator shift down, 16 radical
//   vertical gap, 17 radical rule thickness, 18 overbar vertical gap.
// Their base is the face's height (ascent plus descent).
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FontTables.h"

namespace {

constexpr char kMathFace[] = "Latin Modern Math";

struct Out {
    std::vector<std::uint8_t> data;
    void W(int v)
    {
        data.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
        data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    void L(std::uint32_t v)
    {
        W(static_cast<int>(v >> 16));
        W(static_cast<int>(v & 0xFFFF));
    }
    void B(int v) { data.push_back(static_cast<std::uint8_t>(v)); }
    void S(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); }
    void Append(const Out& o) { data.insert(data.end(), o.data.begin(), o.data.end()); }
};

bool Write(const std::string& path, const Out& out)
{
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(reinterpret_cast<const char*>(out.data.data()), static_cast<std::streamsize>(out.data.size()))) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The MATH constants of the face: the value of record i (after the four
// leading fields); 0 when the face has none.
int MathConstant(const QByteArray& math, int record)
{
    const auto word = [&](int at) -> int {
        if (at < 0 || at + 2 > math.size()) return 0;
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(math[at]) << 8 | static_cast<std::uint8_t>(math[at + 1]));
    };
    const int constants = static_cast<std::uint16_t>(word(4));
    return word(constants + 8 + 4 * record);
}

struct Glyphs {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;  // code, extent index
    std::vector<GlyphTriple> triples;
    std::map<GlyphTriple, std::uint16_t> known;
    void Add(std::uint16_t code, const GlyphTriple& t)
    {
        auto [it, added] = known.emplace(t, static_cast<std::uint16_t>(triples.size()));
        if (added) triples.push_back(t);
        codes.emplace_back(code, it->second);
    }
};

GlyphTriple Extent(const QRawFont& font, char16_t code)
{
    const QString text(QChar(static_cast<ushort>(code)));
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    if (glyphs.isEmpty() || glyphs[0] == 0) return {0, 0, 0};
    const QRectF box = font.boundingRect(glyphs[0]);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    return {static_cast<std::int16_t>(qRound(-box.top())), static_cast<std::int16_t>(qRound(box.bottom())),
            static_cast<std::int16_t>(advances.isEmpty() ? 0 : qRound(advances[0].x()))};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontdata OUTPUT-FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string folder = std::string(argv[1]) + "/";

    QFont request(QString::fromLatin1(kMathFace));
    QRawFont font = QRawFont::fromFont(request);
    if (!font.isValid() || font.familyName() != QString::fromLatin1(kMathFace)) {
        std::fprintf(stderr, "fontdata: the face %s is not installed (fonts-lmodern)\n", kMathFace);
        return 1;
    }
    font.setPixelSize(font.unitsPerEm());
    const int ascent = qRound(font.ascent());
    const int descent = qRound(font.descent());
    const QByteArray math = font.fontTable("MATH");

    // Font metrics.
    Glyphs glyphs;
    for (std::uint32_t code = 0x20; code < 0xFFFE; ++code) {
        if (code >= 0xD800 && code < 0xE000) continue;
        if (!font.supportsCharacter(QChar(static_cast<ushort>(code)))) continue;
        glyphs.Add(static_cast<std::uint16_t>(code), Extent(font, static_cast<char16_t>(code)));
    }
    Out body;
    body.W(0);
    body.W(ascent);
    body.W(descent);
    body.B(static_cast<int>(sizeof kMathFace - 1));
    body.S(kMathFace);
    body.W(static_cast<int>(glyphs.codes.size()));
    for (const auto& [code, index] : glyphs.codes) {
        body.W(code);
        body.W(index);
    }
    body.W(static_cast<int>(glyphs.triples.size()));
    for (const GlyphTriple& t : glyphs.triples)
        for (std::int16_t v : t) body.W(v);
    if (body.data.size() > 0xFFFF) {
        std::fprintf(stderr, "fontdata: the record of %s is too long\n", kMathFace);
        return 1;
    }
    static const int kConstants[19] = {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 14, 16, 1, 34, 28, 30, 45, 47, 39};
    Out metrics;
    metrics.W(0);
    metrics.W(ascent + descent);
    for (int record : kConstants) metrics.W(MathConstant(math, record));
    metrics.B(1);
    metrics.L(static_cast<std::uint32_t>(body.data.size()));
    metrics.Append(body);

    // Character maps: one face, the mathematics face.
    const auto map = [&](const std::vector<std::pair<std::uint16_t, std::uint16_t>>& entries) {
        Out m;
        Glyphs extents;
        m.W(entries.empty() ? 0 : 1);
        if (!entries.empty()) {
            m.W(1);
            m.S(kMathFace);
            m.B(0);
            m.W(ascent);
            m.W(descent);
            m.W(1);
            m.L(0);
        }
        std::vector<std::pair<std::uint16_t, std::uint16_t>> kept;
        for (const auto& [code, glyph] : entries) {
            extents.Add(code, Extent(font, glyph));
            kept.emplace_back(code, glyph);
        }
        m.W(static_cast<int>(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i) {
            m.W(kept[i].first);
            m.W(1);
            m.W(kept[i].second);
            m.W(extents.codes[i].second);
        }
        m.W(static_cast<int>(extents.triples.size()));
        for (const GlyphTriple& t : extents.triples)
            for (std::int16_t v : t) m.W(v);
        Out block;
        block.L(static_cast<std::uint32_t>(m.data.size() + 4));
        block.Append(m);
        return block;
    };
    const auto supported = [&](std::uint32_t code) { return font.supportsCharacter(QChar(static_cast<ushort>(code))); };
    std::vector<std::pair<std::uint16_t, std::uint16_t>> symbols, accents;
    const std::pair<std::uint32_t, std::uint32_t> kMathBlocks[] = {{0x0391, 0x03F6}, {0x2100, 0x214F}, {0x2190, 0x21FF}, {0x2200, 0x22FF},
                                                                   {0x2300, 0x23FF}, {0x27C0, 0x27EF}, {0x27F0, 0x27FF}, {0x2900, 0x297F},
                                                                   {0x2980, 0x29FF}, {0x2A00, 0x2AFF}};
    for (const auto& [first, last] : kMathBlocks)
        for (std::uint32_t code = first; code <= last; ++code)
            if (supported(code)) symbols.emplace_back(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code));
    for (std::uint32_t code = 0x0300; code <= 0x036F; ++code)
        if (supported(code)) accents.emplace_back(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code));
    for (std::uint32_t code = 0x20D0; code <= 0x20FF; ++code)
        if (supported(code)) accents.emplace_back(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code));
    // The program's own accent codes, drawn with the combining marks.
    const std::pair<std::uint16_t, std::uint16_t> kOwnAccents[] = {{0xE0C0, 0x0301}, {0xE0C2, 0x0306}, {0xE0C3, 0x030C}, {0xE0C4, 0x0300},
                                                                   {0xE0C5, 0x0307}, {0xE0C6, 0x0308}, {0xE0C7, 0x0302}, {0xE0C8, 0x0303}};
    for (const auto& [own, mark] : kOwnAccents)
        if (supported(mark)) accents.emplace_back(own, mark);
    Out maps;
    maps.W(0);
    maps.Append(map(symbols));
    maps.Append(map({}));
    maps.Append(map(accents));
    maps.Append(map({}));

    // Coverage.
    CharacterCoverage coverage;
    ComputeCoverageFromCodePages(coverage);
    Out cover;
    cover.L(1);
    for (std::uint32_t code = 0; code < 0x10000; ++code) {
        const std::uint32_t mask = coverage.Get(static_cast<std::uint16_t>(code));
        if (!mask) continue;
        cover.W(static_cast<int>(code));
        cover.L(mask);
    }

    if (!Write(folder + "lwfontmt.dat", metrics) || !Write(folder + "lwcharmp.dat", maps) || !Write(folder + "lwcover.dat", cover)) {
        std::fprintf(stderr, "fontdata: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("fontdata: %zu glyphs, %zu mathematical characters, %zu accents\n", glyphs.codes.size(), symbols.size(), accents.size());
    return 0;
}
