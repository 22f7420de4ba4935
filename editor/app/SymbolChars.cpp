// The symbol commands and their characters, and how the editor's own
// characters look in standard code.
#include "SymbolChars.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

namespace {

// Commands first..last give the codes from code on, in order.
struct SymbolRange {
    unsigned first, last;
    std::uint16_t code;
};

// Every palette but the two Latin ones, which follow a rule of their own.
constexpr SymbolRange kRanges[] = {
    // LowerGreeks
    {9000, 9004, 0xE30B},
    {9005, 9005, 0xE32A},
    {9006, 9008, 0xE310},
    {9009, 9009, 0xE324},
    {9010, 9015, 0xE313},
    {9016, 9016, 0xE31A},
    {9017, 9017, 0xE326},
    {9018, 9018, 0xE31B},
    {9019, 9019, 0xE31D},
    {9020, 9020, 0xE31C},
    {9021, 9023, 0xE31E},
    {9024, 9024, 0xE325},
    {9025, 9027, 0xE321},
    {9028, 9029, 0xE328},
    // UpperGreeks
    {9030, 9040, 0xE300},
    {9041, 9041, 0xE327},
    // BinOps
    {9042, 9042, 0x00B1},
    {9043, 9043, 0x2213},
    {9044, 9044, 0x00D7},
    {9045, 9045, 0x22C5},
    {9046, 9046, 0x2217},
    {9047, 9047, 0x222A},
    {9048, 9048, 0x2229},
    {9049, 9050, 0x2218},
    {9051, 9051, 0x00F7},
    {9052, 9052, 0x2294},
    {9053, 9053, 0x2293},
    {9054, 9054, 0xE007},
    {9055, 9055, 0x2216},
    {9056, 9056, 0xE04C},
    {9057, 9059, 0x2295},
    {9060, 9060, 0x2299},
    {9061, 9061, 0x229B},
    {9062, 9062, 0x2228},
    {9063, 9063, 0x2227},
    {9064, 9064, 0x229A},
    {9065, 9066, 0x22B2},
    {9067, 9068, 0x22BB},
    {9069, 9069, 0x2240},
    {9070, 9071, 0xE004},
    {9072, 9072, 0x228E},
    {9073, 9073, 0xE006},
    {9074, 9074, 0xE043},
    {9075, 9076, 0x22B4},
    {9077, 9077, 0xE003},
    {9078, 9078, 0xE002},
    {9079, 9079, 0x22C4},
    {9080, 9081, 0xE000},
    {9082, 9085, 0x229E},
    {9086, 9086, 0x2298},
    {9087, 9087, 0x22D3},
    {9088, 9088, 0x22D2},
    {9089, 9090, 0x22C9},
    {9091, 9091, 0x22C6},
    {9092, 9093, 0x22CE},
    {9094, 9095, 0x22CB},
    {9096, 9096, 0x22BA},
    {9097, 9097, 0x2214},
    {9098, 9098, 0x229D},
    {9099, 9099, 0x22C7},
    {9100, 9100, 0xE0DC},
    {9101, 9101, 0xE041},
    {9102, 9102, 0xE0DB},
    // BinRels
    {9103, 9103, 0x2264},
    {9104, 9104, 0x227A},
    {9105, 9105, 0xE008},
    {9106, 9106, 0x226A},
    {9107, 9107, 0x2282},
    {9108, 9108, 0x2286},
    {9109, 9109, 0x228F},
    {9110, 9110, 0x2291},
    {9111, 9111, 0x2208},
    {9112, 9112, 0x22A2},
    {9113, 9113, 0x2323},
    {9114, 9114, 0x2322},
    {9115, 9115, 0x2261},
    {9116, 9116, 0x223C},
    {9117, 9117, 0x2243},
    {9118, 9118, 0x224D},
    {9119, 9119, 0x2248},
    {9120, 9120, 0x2265},
    {9121, 9121, 0x227B},
    {9122, 9122, 0xE009},
    {9123, 9123, 0x226B},
    {9124, 9124, 0x2283},
    {9125, 9125, 0x2287},
    {9126, 9126, 0x2290},
    {9127, 9127, 0x2292},
    {9128, 9128, 0x220B},
    {9129, 9129, 0x22A3},
    {9130, 9130, 0x2223},
    {9131, 9131, 0x2225},
    {9132, 9132, 0x22A5},
    {9133, 9133, 0x2245},
    {9134, 9134, 0x22C8},
    {9135, 9135, 0x221D},
    {9136, 9136, 0x22A7},
    {9137, 9137, 0x2250},
    {9138, 9138, 0xE00A},
    {9139, 9140, 0x22A9},
    {9141, 9141, 0x22A8},
    {9142, 9142, 0x2257},
    {9143, 9143, 0x227F},
    {9144, 9144, 0x2273},
    {9145, 9145, 0xE00B},
    {9146, 9147, 0x2234},
    {9148, 9148, 0x2251},
    {9149, 9149, 0x225C},
    {9150, 9150, 0x227E},
    {9151, 9151, 0x2272},
    {9152, 9152, 0xE00C},
    {9153, 9156, 0x22DC},
    {9157, 9157, 0x227C},
    {9158, 9158, 0x2266},
    {9159, 9159, 0xE00D},
    {9160, 9160, 0x2276},
    {9161, 9161, 0x2253},
    {9162, 9162, 0x2252},
    {9163, 9163, 0x227D},
    {9164, 9164, 0x2267},
    {9165, 9165, 0xE00E},
    {9166, 9166, 0x2277},
    {9167, 9167, 0xE010},
    {9168, 9168, 0xE00F},
    {9169, 9169, 0xE012},
    {9170, 9170, 0xE011},
    {9171, 9171, 0x226C},
    {9172, 9172, 0xE014},
    {9173, 9173, 0xE013},
    {9174, 9174, 0x2256},
    {9175, 9176, 0x22DA},
    {9177, 9177, 0xE017},
    {9178, 9178, 0xE016},
    {9179, 9179, 0xE018},
    {9180, 9180, 0xE01A},
    {9181, 9181, 0xE019},
    {9182, 9183, 0x22D0},
    {9184, 9185, 0xE01B},
    {9186, 9186, 0x224F},
    {9187, 9187, 0x224E},
    {9188, 9189, 0x22D8},
    {9190, 9190, 0x22D4},
    {9191, 9191, 0x223D},
    {9192, 9193, 0xE01D},
    {9194, 9195, 0x22D6},
    {9196, 9197, 0xE01F},
    {9198, 9198, 0xE022},
    {9199, 9199, 0xE021},
    {9200, 9200, 0x224A},
    {9201, 9202, 0xE023},
    {9203, 9203, 0x220D},
    {9204, 9204, 0xE015},
    // NegRels
    {9205, 9205, 0x2260},
    {9206, 9206, 0x2209},
    {9207, 9208, 0xE025},
    {9209, 9210, 0x2270},
    {9211, 9212, 0x226E},
    {9213, 9214, 0x2280},
    {9215, 9216, 0x2268},
    {9217, 9220, 0xE027},
    {9221, 9222, 0x22E0},
    {9223, 9224, 0x22E8},
    {9225, 9226, 0x22E6},
    {9227, 9234, 0xE02B},
    {9235, 9235, 0x2241},
    {9236, 9236, 0x2247},
    {9237, 9244, 0xE033},
    {9245, 9246, 0x228A},
    {9247, 9248, 0x2288},
    {9249, 9249, 0x2226},
    {9250, 9250, 0x2224},
    {9251, 9252, 0xE03B},
    {9253, 9253, 0x22AC},
    {9254, 9254, 0x22AE},
    {9255, 9255, 0x22AD},
    {9256, 9256, 0x22AF},
    {9257, 9257, 0xE040},
    {9258, 9259, 0xE03E},
    {9260, 9260, 0xE03D},
    {9261, 9262, 0x219A},
    {9263, 9263, 0x21CD},
    {9264, 9264, 0x21CF},
    {9265, 9265, 0x21CE},
    {9266, 9266, 0x21AE},
    // Arrows
    {9267, 9267, 0x2190},
    {9268, 9268, 0x21D0},
    {9269, 9269, 0x2192},
    {9270, 9270, 0x21D2},
    {9271, 9271, 0x2194},
    {9272, 9272, 0x21D4},
    {9273, 9273, 0x21A6},
    {9274, 9274, 0x21A9},
    {9275, 9276, 0x21BC},
    {9277, 9277, 0x2191},
    {9278, 9278, 0x21D1},
    {9279, 9279, 0x2193},
    {9280, 9280, 0x21D3},
    {9281, 9281, 0x2195},
    {9282, 9282, 0xE201},
    {9283, 9283, 0xE200},
    {9284, 9284, 0xE206},
    {9285, 9285, 0xE205},
    {9286, 9286, 0xE203},
    {9287, 9287, 0xE202},
    {9288, 9288, 0xE204},
    {9289, 9289, 0x21AA},
    {9290, 9291, 0x21C0},
    {9292, 9292, 0xE0D6},
    {9293, 9293, 0x21D5},
    {9294, 9296, 0x2197},
    {9297, 9297, 0x2196},
    {9298, 9298, 0x21BB},
    {9299, 9299, 0x21BA},
    {9300, 9300, 0x21CC},
    {9301, 9301, 0x21CB},
    {9302, 9302, 0x21A0},
    {9303, 9303, 0x219E},
    {9304, 9304, 0x21C7},
    {9305, 9305, 0x21C9},
    {9306, 9306, 0x21C8},
    {9307, 9307, 0x21CA},
    {9308, 9308, 0x21BE},
    {9309, 9309, 0x21C2},
    {9310, 9310, 0x21BF},
    {9311, 9311, 0x21C3},
    {9312, 9312, 0x21A3},
    {9313, 9313, 0x21A2},
    {9314, 9314, 0x21C6},
    {9315, 9315, 0x21C4},
    {9316, 9317, 0x21B0},
    {9318, 9318, 0x21DD},
    {9319, 9319, 0x21AD},
    {9320, 9321, 0x21AB},
    {9322, 9322, 0x22B8},
    {9323, 9323, 0x21DB},
    {9324, 9324, 0x21DA},
    {9325, 9326, 0x21B6},
    {9327, 9327, 0x21E2},
    {9328, 9328, 0x21E0},
    {9329, 9330, 0xE208},
    {9331, 9331, 0xE207},
    // MiscChars
    {9332, 9332, 0x221E},
    {9333, 9333, 0x2202},
    {9334, 9334, 0x2026},
    {9335, 9335, 0x22EF},
    {9336, 9336, 0x22EE},
    {9337, 9337, 0x22F1},
    {9338, 9338, 0x0131},
    {9339, 9339, 0xE042},
    {9340, 9340, 0x2113},
    {9341, 9341, 0x2118},
    {9342, 9342, 0x210F},
    {9343, 9343, 0xE048},
    {9344, 9344, 0x2200},
    {9345, 9346, 0x2203},
    {9347, 9347, 0x211C},
    {9348, 9348, 0x2111},
    {9349, 9349, 0x2135},
    {9350, 9350, 0x2032},
    {9351, 9351, 0x2035},
    {9352, 9352, 0x2205},
    {9353, 9353, 0xE047},
    {9354, 9355, 0x2571},
    {9356, 9356, 0x2207},
    {9357, 9357, 0x221A},
    {9358, 9358, 0xE045},
    {9359, 9359, 0xE044},
    {9360, 9360, 0x00F0},
    {9361, 9361, 0x019B},
    {9362, 9364, 0x2220},
    {9365, 9365, 0x24C8},
    {9366, 9366, 0x2112},
    {9367, 9367, 0x2131},
    {9368, 9368, 0x00AC},
    {9369, 9369, 0x2201},
    {9370, 9370, 0x2132},
    {9371, 9371, 0xE049},
    {9372, 9372, 0x2605},
    {9373, 9373, 0x2016},
    {9374, 9374, 0x25A1},
    {9375, 9375, 0x25A0},
    {9376, 9376, 0x25C7},
    {9377, 9377, 0x25CA},
    {9378, 9378, 0xE046},
    {9379, 9379, 0x005C},
    {9380, 9380, 0x25B3},
    {9381, 9381, 0x25B2},
    {9382, 9382, 0x25BD},
    {9383, 9383, 0x25BC},
    {9384, 9385, 0x2020},
    {9386, 9388, 0x2136},
    {9389, 9389, 0x266F},
    {9390, 9391, 0x266D},
    {9392, 9392, 0x2663},
    {9393, 9393, 0x2662},
    {9394, 9394, 0x2661},
    {9395, 9395, 0x2660},
    {9396, 9396, 0x2713},
    {9397, 9397, 0x2720},
    {9398, 9398, 0xE04A},
    {9399, 9399, 0x2102},
    {9400, 9400, 0x2115},
    {9401, 9401, 0x211A},
    {9402, 9402, 0x211D},
    {9403, 9403, 0x2124},
    {9404, 9407, 0x00A2},
    {9408, 9408, 0x20AC},
    {9409, 9410, 0x20A3},
    {9411, 9411, 0x20A7},
    {9412, 9412, 0x2122},
    {9413, 9413, 0x2127},
    {9414, 9414, 0xE0D0},
    // Delimiters
    {9415, 9416, 0x230A},
    {9417, 9418, 0x2308},
    {9419, 9420, 0x2329},
    {9421, 9424, 0x231C},
    // GeneralPunct
    {9648, 9649, 0x2013},
    {9650, 9652, 0x2018},
    {9653, 9653, 0x201E},
    {9654, 9655, 0x201C},
    {9656, 9657, 0x2039},
};

constexpr unsigned kLatin1First = 9425, kLatin1Last = 9520;
constexpr unsigned kLatinExFirst = 9521, kLatinExLast = 9647;

// The editor's own characters as standard characters (UTF-8). The Greek
// letters and the long arrows have their standard twins; symbols of the
// extended sets show the character Unicode gives that symbol, negated
// ones the relation with a long solidus over it. The no-break space and
// the soft hyphen, which show nothing, have a stand-in.
struct OwnChar {
    std::uint16_t code;
    const char* text;
};
constexpr OwnChar kOwnChars[] = {
    // operators
    {0xE000, "\u2020"},
    {0xE001, "\u2021"},
    {0xE002, "\u25B3"},
    {0xE003, "\u25BD"},
    {0xE004, "\u25C3"},
    {0xE005, "\u25B9"},
    {0xE006, "\u2A3F"},
    {0xE007, "\u25EF"},
    {0xE041, "\u2981"},
    {0xE043, "\u2210"},
    {0xE04C, "\u29F5"},
    {0xE0DB, "\u2A1F"},
    {0xE0DC, "\u2A5E"},
    // relations
    {0xE008, "\u2AAF"},
    {0xE009, "\u2AB0"},
    {0xE00A, "\u2A1D"},
    {0xE00B, "\u2A86"},
    {0xE00C, "\u2A85"},
    {0xE00D, "\u2A7D"},
    {0xE00E, "\u2A7E"},
    {0xE00F, "\u2A8C"},
    {0xE010, "\u2A8B"},
    {0xE011, "\u2A96"},
    {0xE012, "\u2A95"},
    {0xE013, "\u2AB8"},
    {0xE014, "\u2AB7"},
    {0xE015, "\u2242"},
    {0xE016, "\u2AC6"},
    {0xE017, "\u2AC5"},
    {0xE018, "\u25B5"},
    {0xE019, "\u22B3"},
    {0xE01A, "\u22B2"},
    {0xE01B, "\u25C2"},
    {0xE01C, "\u25B8"},
    {0xE01D, "\u203F"},
    {0xE01E, "\u2040"},
    {0xE01F, "\u23D0"},
    {0xE020, "\u01C1"},
    {0xE021, "\u224B"},
    {0xE022, "\u2053"},
    {0xE023, "\u29DC"},
    {0xE024, "\u22CD"},
    // negated relations
    {0xE025, "\u2A7D\u0338"},
    {0xE026, "\u2A7E\u0338"},
    {0xE027, "\u2266\u0338"},
    {0xE028, "\u2267\u0338"},
    {0xE029, "\u2A87"},
    {0xE02A, "\u2A88"},
    {0xE02B, "\u2268\uFE00"},
    {0xE02C, "\u2269\uFE00"},
    {0xE02D, "\u2A89"},
    {0xE02E, "\u2A8A"},
    {0xE02F, "\u2AAF\u0338"},
    {0xE030, "\u2AB0\u0338"},
    {0xE031, "\u2AB5"},
    {0xE032, "\u2AB6"},
    {0xE033, "\u22EA"},
    {0xE034, "\u22EB"},
    {0xE035, "\u22EC"},
    {0xE036, "\u22ED"},
    {0xE037, "\u2AB9"},
    {0xE038, "\u2ABA"},
    {0xE039, "\u23D0\u0338"},
    {0xE03A, "\u01C1\u0338"},
    {0xE03B, "\u2AC5\u0338"},
    {0xE03C, "\u2AC6\u0338"},
    {0xE03D, "\u228B\uFE00"},
    {0xE03E, "\u2ACB"},
    {0xE03F, "\u2ACC"},
    {0xE040, "\u228A\uFE00"},
    // other symbols
    {0x00A0, "\u2423"},
    {0x00AD, "-"},
    {0xE042, "\u0237"},
    {0xE044, "\u22A5"},
    {0xE045, "\u22A4"},
    {0xE046, "\u29EB"},
    {0xE047, "\u2300"},
    {0xE048, "\u0127"},
    {0xE049, "\u2141"},
    {0xE04A, "\u00AE"},
    {0xE0D0, "\u212B"},
    // arrows
    {0xE0D6, "\u27FF"},
    {0xE200, "\u27F8"},
    {0xE201, "\u27F5"},
    {0xE202, "\u27FA"},
    {0xE203, "\u27F7"},
    {0xE204, "\u27FC"},
    {0xE205, "\u27F9"},
    {0xE206, "\u27F6"},
    {0xE207, "\u21DC"},
    {0xE208, "\u27FB"},
    {0xE209, "\u290E"},
};

// E300-E32A: the capitals, the small letters in the order of the alphabet
// (final sigma before sigma, as in Unicode), then the variant forms.
constexpr char16_t kGreek[] = {
    0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A5, 0x03A6, 0x03A8, 0x03A9,  // E300
    0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03F5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB,  // E30B
    0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03D5,  // E316
    0x03C7, 0x03C8, 0x03C9, 0x03D1, 0x03C6, 0x03D6, 0x03DC, 0x03F0, 0x03F1, 0x03B5,  // E321
};

std::string Utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

const std::array<PaletteSpec, kPaletteCount>& PaletteTable()
{
    static const std::array<PaletteSpec, kPaletteCount> kTable = {{
        {"LowerGreeks", 8006, 4123, 9000, 9029, 4, 937, 6680},
        {"UpperGreeks", 8007, 4124, 9030, 9041, 2, 938, 6681},
        {"BinOps", 8008, 4125, 9042, 9102, 5, 939, 6682},
        {"BinRels", 8009, 4126, 9103, 9204, 6, 940, 6683},
        {"NegRels", 8010, 4127, 9205, 9266, 5, 941, 6684},
        {"Arrows", 8005, 4128, 9267, 9331, 5, 942, 6685},
        {"MiscChars", 8011, 4129, 9332, 9414, 6, 943, 6686},
        {"Delimiters", 8012, 4130, 9415, 9424, 2, 944, 6687},
        {"Latin1", 8013, 4131, 9425, 9520, 6, 945, 6688},
        {"LatinEx", 8014, 4132, 9521, 9647, 8, 946, 6689},
        {"GeneralPunct", 8015, 4133, 9648, 9657, 2, 947, 6690},
    }};
    return kTable;
}

const std::array<std::uint16_t, 18>& CachePaletteSymbols()
{
    static const std::array<std::uint16_t, 18> kSymbols = {9016, 9008, 9332, 9111, 9269, 9340, 9356, 9333, 9103,
                                                           9120, 9107, 9048, 9047, 9044, 9051, 9042, 9049, 9045};
    return kSymbols;
}

std::uint16_t SymbolCommandToChar(unsigned command)
{
    if (command >= kLatin1First && command <= kLatin1Last) {
        // The chart A0-FF read column by column, six codes a row.
        const unsigned k = command - kLatin1First;
        return static_cast<std::uint16_t>(0x00A0 + 16 * (k % 6) + k / 6);
    }
    if (command >= kLatinExFirst && command <= kLatinExLast) {
        const unsigned k = command - kLatinExFirst;
        return static_cast<std::uint16_t>(0x0100 + 16 * (k % 8) + k / 8);
    }
    // The ranges ascend: the last one starting at or before the command.
    const auto* after = std::upper_bound(std::begin(kRanges), std::end(kRanges), command,
                                         [](unsigned c, const SymbolRange& r) { return c < r.first; });
    if (after == std::begin(kRanges)) return 0;
    const SymbolRange& range = *(after - 1);
    return command > range.last ? 0 : static_cast<std::uint16_t>(range.code + (command - range.first));
}

int PaletteOfSymbol(unsigned command)
{
    const auto& table = PaletteTable();
    for (int i = 0; i < kPaletteCount; ++i)
        if (command >= table[i].first && command <= table[i].last) return i;
    return -1;
}

int PaletteOfToggle(unsigned toggle)
{
    if (toggle < kFirstPaletteToggle || toggle > kLastPaletteToggle) return -1;
    return static_cast<int>(toggle - kFirstPaletteToggle);
}

std::string SymbolDisplayText(std::uint16_t code)
{
    if (code >= 0xE300 && code < 0xE300 + std::size(kGreek)) return Utf8(kGreek[code - 0xE300]);
    for (const OwnChar& own : kOwnChars)
        if (own.code == code) return own.text;
    return Utf8(code);
}

QImage DrawSymbolImage(std::uint16_t code, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (code == 0) return image;
    QFont font;
    font.setFamilies({QStringLiteral("Latin Modern Math"), QStringLiteral("STIX Two Math"), QStringLiteral("STIX Math"),
                      QStringLiteral("DejaVu Math TeX Gyre"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(size.height() - 1);
    QPainterPath path;
    path.addText(0, 0, font, QString::fromStdString(SymbolDisplayText(code)));
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty()) return image;
    // Natural size where it fits, else shrunk to the cell less a pixel.
    const double room = 1.0;
    const double scale = std::min({1.0, (size.width() - 2 * room) / ink.width(), (size.height() - 2 * room) / ink.height()});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-ink.center());
    painter.fillPath(path, QColor(0x10, 0x18, 0x30));
    return image;
}
