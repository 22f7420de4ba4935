/*
 * Translates requested face names through one fixed table and asks Qt's font database about the
 * results. FaceCodePageMask resolves its name through the table first, whereas ServedFamily takes
 * the name as given, so a caller wanting the substitute resolves it beforehand. Both need the
 * application object and return nothing without it. DrawnCharacter is a plain lookup that touches
 * no font.
 */
#include "platform/gdi/FontSubst.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>

#include <cstring>
#include <strings.h>

namespace lwp {
namespace {

constexpr const char* kDefaultFace = "Liberation Serif";

// Scanned from the top, so the first match wins; the null requested name ends the scan and must
// stay last.
const FaceSubstitute kTable[] = {
    // Metric-compatible replacements of the Windows core faces.
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    // TeX's own faces.
    {"cmr10", "Latin Modern Roman"},
    {"cmss10", "Latin Modern Sans"},
    {"cmtt10", "Latin Modern Mono"},
    {"cmmi10", "Latin Modern Math"},
    {"cmsy10", "Latin Modern Math"},
    {"cmex10", "Latin Modern Math"},
    {"Computer Modern", "Latin Modern Roman"},
    // Faces for mathematical symbols.
    {"Symbol", "STIX"},
    {"MT Extra", "STIX Math"},
    {"Cambria Math", "STIX Math"},
    {nullptr, nullptr},
};

}  // namespace

const FaceSubstitute* FaceSubstitutes() { return kTable; }

namespace {

std::uint32_t WritingSystemBits(const QString& family)
{
    // One writing system can stand for several code pages: Latin alone gives 0x93, and Latin with
    // Greek 0x9B.
    std::uint32_t mask = 0;
    for (const QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(family)) {
        switch (system) {
        case QFontDatabase::Latin: mask |= 0x1 | 0x2 | 0x10 | 0x80; break;
        case QFontDatabase::Vietnamese: mask |= 0x100; break;
        case QFontDatabase::Greek: mask |= 0x8; break;
        case QFontDatabase::Cyrillic: mask |= 0x4; break;
        case QFontDatabase::Hebrew: mask |= 0x20; break;
        case QFontDatabase::Arabic: mask |= 0x40; break;
        case QFontDatabase::Thai: mask |= 0x10000; break;
        case QFontDatabase::Japanese: mask |= 0x20000; break;
        case QFontDatabase::SimplifiedChinese: mask |= 0x40000; break;
        case QFontDatabase::Korean: mask |= 0x80000 | 0x200000; break;
        case QFontDatabase::TraditionalChinese: mask |= 0x100000; break;
        default: break;
        }
    }
    return mask;
}

}  // namespace

std::uint32_t FaceCodePageMask(std::string_view face)
{
    if (!QGuiApplication::instance()) return 0;
    if (face.empty()) {
        std::uint32_t mask = 0;
        for (const QString& family : QFontDatabase::families()) mask |= WritingSystemBits(family);
        return mask;
    }
    const QString family = QString::fromStdString(ResolveFaceName(face));
    // The check applies to the substitute, so "Arial" yields the bits of Liberation Sans, or 0
    // when that family is absent.
    return QFontDatabase::hasFamily(family) ? WritingSystemBits(family) : 0;
}

char16_t DrawnCharacter(char16_t code)
{
    // This range check keeps both table indexes below in bounds.
    if (code < 0xE080 || code > 0xE0A7) return code;
    static constexpr char16_t kDelimiters[] = u"()[]{}";
    if (code >= 0xE0A2) return kDelimiters[code - 0xE0A2];
    // The mathematics fonts' own codes of fences, arrows and wide accents,
    // drawn as the characters they stand for. The null fence (U+E08B) is a
    // dotted bar on the screen; the angle brackets take their mathematical
    // forms, which the installed faces have.
    static constexpr char16_t kMathematics[] = {
        u'(',   u'[',   u'{',   0x27E8, 0x230A, 0x2308, u'|',   0x2016, u'/',   u'\\',  0x2195, 0x2506,
        0x21D5, 0x2191, 0x21D1, 0x2193, 0x21D3, 0x2309, 0x230B, 0x27E9, u'}',   u']',   u')',   0xE097,
        0xE098, 0x203E, 0x2190, 0x2192, 0x2194, 0x23DE, 0x23DF, 0x02C6, 0x02DC, 0xE0A1,
    };
    // The 34 entries cover U+E080 to U+E0A1 without gaps, since the offset is the index: U+E09C is
    // entry 28, U+2194. Codes without a substitute hold themselves to keep later entries in place.
    return kMathematics[code - 0xE080];
}

std::string ResolveFaceName(std::string_view requested)
{
    if (requested.empty()) return kDefaultFace;
    for (const FaceSubstitute* e = kTable; e->requested; ++e) {
        // Equal lengths are required because strncasecmp stops after the requested length: "Tim"
        // would otherwise match "Times New Roman".
        if (std::strlen(e->requested) == requested.size() && strncasecmp(e->requested, requested.data(), requested.size()) == 0)
            return e->installed;
    }
    return std::string(requested);
}

std::string ServedFamily(std::string_view family)
{
    if (!QGuiApplication::instance()) return {};
    QFont font(QString::fromUtf8(family.data(), static_cast<int>(family.size())));
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    // The raw font names the face really loaded; QFontInfo answers only when no raw font could be
    // made.
    const QString served = raw.isValid() ? raw.familyName() : QFontInfo(font).family();
    return served.toStdString();
}

}  // namespace lwp
