#include "platform/gdi/FontSubst.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>

#include <cstring>
#include <strings.h>

namespace lwp {
namespace {

constexpr const char* kDefaultFace = "Liberation Serif";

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

char16_t DrawnCharacter(char16_t code) {
    static constexpr char16_t kDelimiters[] = u"()[]{}";
    return code >= 0xE0A2 && code <= 0xE0A7 ? kDelimiters[code - 0xE0A2] : code;
}

std::string ResolveFaceName(std::string_view requested) {
    if (requested.empty()) return kDefaultFace;
    for (const FaceSubstitute* e = kTable; e->requested; ++e) {
        if (std::strlen(e->requested) == requested.size() &&
            strncasecmp(e->requested, requested.data(), requested.size()) == 0)
            return e->installed;
    }
    return std::string(requested);
}

std::string ServedFamily(std::string_view family) {
    if (!QGuiApplication::instance()) return {};
    QFont font(QString::fromUtf8(family.data(), static_cast<int>(family.size())));
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    const QString served = raw.isValid() ? raw.familyName() : QFontInfo(font).family();
    return served.toStdString();
}

}  // namespace lwp
