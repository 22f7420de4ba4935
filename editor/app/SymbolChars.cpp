// The symbol commands and their characters, and how the editor's own
// characters look in standard code.
#include "SymbolChars.h"
#include "Utf8Text.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

namespace {

// The symbols first..last give the codes from code on, in order; a symbol is
// counted from the first symbol command (its place in the symbol strip).
struct SymbolRange {
    // Both ends belong to the range, and a single symbol has first equal to last.
    // SymbolCommandToChar searches the table by halves, so entries must stay sorted by first and
    // must not overlap. Gaps are allowed: 425 to 647 have no entry, and a symbol that falls in a
    // gap gives 0.
    unsigned first, last;
    // The code of first; each later symbol adds one. {0, 4, 0xE30B} therefore covers E30B to E30F,
    // and symbol 3 is E30E. Symbols whose codes do not follow on from each other need entries of
    // their own.
    std::uint16_t code;
};

// Every palette but the two Latin ones, which follow a rule of their own.
constexpr SymbolRange kRanges[] = {
    // LowerGreeks
    {0, 4, 0xE30B},
    {5, 5, 0xE32A},
    {6, 8, 0xE310},
    {9, 9, 0xE324},
    {10, 15, 0xE313},
    {16, 16, 0xE31A},
    {17, 17, 0xE326},
    {18, 18, 0xE31B},
    {19, 19, 0xE31D},
    {20, 20, 0xE31C},
    {21, 23, 0xE31E},
    {24, 24, 0xE325},
    {25, 27, 0xE321},
    {28, 29, 0xE328},
    // UpperGreeks
    {30, 40, 0xE300},
    {41, 41, 0xE327},
    // BinOps
    {42, 42, 0x00B1},
    {43, 43, 0x2213},
    {44, 44, 0x00D7},
    {45, 45, 0x22C5},
    {46, 46, 0x2217},
    {47, 47, 0x222A},
    {48, 48, 0x2229},
    {49, 50, 0x2218},
    {51, 51, 0x00F7},
    {52, 52, 0x2294},
    {53, 53, 0x2293},
    {54, 54, 0xE007},
    {55, 55, 0x2216},
    {56, 56, 0xE04C},
    {57, 59, 0x2295},
    {60, 60, 0x2299},
    {61, 61, 0x229B},
    {62, 62, 0x2228},
    {63, 63, 0x2227},
    {64, 64, 0x229A},
    {65, 66, 0x22B2},
    {67, 68, 0x22BB},
    {69, 69, 0x2240},
    {70, 71, 0xE004},
    {72, 72, 0x228E},
    {73, 73, 0xE006},
    {74, 74, 0xE043},
    {75, 76, 0x22B4},
    {77, 77, 0xE003},
    {78, 78, 0xE002},
    {79, 79, 0x22C4},
    {80, 81, 0xE000},
    {82, 85, 0x229E},
    {86, 86, 0x2298},
    {87, 87, 0x22D3},
    {88, 88, 0x22D2},
    {89, 90, 0x22C9},
    {91, 91, 0x22C6},
    {92, 93, 0x22CE},
    {94, 95, 0x22CB},
    {96, 96, 0x22BA},
    {97, 97, 0x2214},
    {98, 98, 0x229D},
    {99, 99, 0x22C7},
    {100, 100, 0xE0DC},
    {101, 101, 0xE041},
    {102, 102, 0xE0DB},
    // BinRels
    {103, 103, 0x2264},
    {104, 104, 0x227A},
    {105, 105, 0xE008},
    {106, 106, 0x226A},
    {107, 107, 0x2282},
    {108, 108, 0x2286},
    {109, 109, 0x228F},
    {110, 110, 0x2291},
    {111, 111, 0x2208},
    {112, 112, 0x22A2},
    {113, 113, 0x2323},
    {114, 114, 0x2322},
    {115, 115, 0x2261},
    {116, 116, 0x223C},
    {117, 117, 0x2243},
    {118, 118, 0x224D},
    {119, 119, 0x2248},
    {120, 120, 0x2265},
    {121, 121, 0x227B},
    {122, 122, 0xE009},
    {123, 123, 0x226B},
    {124, 124, 0x2283},
    {125, 125, 0x2287},
    {126, 126, 0x2290},
    {127, 127, 0x2292},
    {128, 128, 0x220B},
    {129, 129, 0x22A3},
    {130, 130, 0x2223},
    {131, 131, 0x2225},
    {132, 132, 0x22A5},
    {133, 133, 0x2245},
    {134, 134, 0x22C8},
    {135, 135, 0x221D},
    {136, 136, 0x22A7},
    {137, 137, 0x2250},
    {138, 138, 0xE00A},
    {139, 140, 0x22A9},
    {141, 141, 0x22A8},
    {142, 142, 0x2257},
    {143, 143, 0x227F},
    {144, 144, 0x2273},
    {145, 145, 0xE00B},
    {146, 147, 0x2234},
    {148, 148, 0x2251},
    {149, 149, 0x225C},
    {150, 150, 0x227E},
    {151, 151, 0x2272},
    {152, 152, 0xE00C},
    {153, 156, 0x22DC},
    {157, 157, 0x227C},
    {158, 158, 0x2266},
    {159, 159, 0xE00D},
    {160, 160, 0x2276},
    {161, 161, 0x2253},
    {162, 162, 0x2252},
    {163, 163, 0x227D},
    {164, 164, 0x2267},
    {165, 165, 0xE00E},
    {166, 166, 0x2277},
    {167, 167, 0xE010},
    {168, 168, 0xE00F},
    {169, 169, 0xE012},
    {170, 170, 0xE011},
    {171, 171, 0x226C},
    {172, 172, 0xE014},
    {173, 173, 0xE013},
    {174, 174, 0x2256},
    {175, 176, 0x22DA},
    {177, 177, 0xE017},
    {178, 178, 0xE016},
    {179, 179, 0xE018},
    {180, 180, 0xE01A},
    {181, 181, 0xE019},
    {182, 183, 0x22D0},
    {184, 185, 0xE01B},
    {186, 186, 0x224F},
    {187, 187, 0x224E},
    {188, 189, 0x22D8},
    {190, 190, 0x22D4},
    {191, 191, 0x223D},
    {192, 193, 0xE01D},
    {194, 195, 0x22D6},
    {196, 197, 0xE01F},
    {198, 198, 0xE022},
    {199, 199, 0xE021},
    {200, 200, 0x224A},
    {201, 202, 0xE023},
    {203, 203, 0x220D},
    {204, 204, 0xE015},
    // NegRels
    {205, 205, 0x2260},
    {206, 206, 0x2209},
    {207, 208, 0xE025},
    {209, 210, 0x2270},
    {211, 212, 0x226E},
    {213, 214, 0x2280},
    {215, 216, 0x2268},
    {217, 220, 0xE027},
    {221, 222, 0x22E0},
    {223, 224, 0x22E8},
    {225, 226, 0x22E6},
    {227, 234, 0xE02B},
    {235, 235, 0x2241},
    {236, 236, 0x2247},
    {237, 244, 0xE033},
    {245, 246, 0x228A},
    {247, 248, 0x2288},
    {249, 249, 0x2226},
    {250, 250, 0x2224},
    {251, 252, 0xE03B},
    {253, 253, 0x22AC},
    {254, 254, 0x22AE},
    {255, 255, 0x22AD},
    {256, 256, 0x22AF},
    {257, 257, 0xE040},
    {258, 259, 0xE03E},
    {260, 260, 0xE03D},
    {261, 262, 0x219A},
    {263, 263, 0x21CD},
    {264, 264, 0x21CF},
    {265, 265, 0x21CE},
    {266, 266, 0x21AE},
    // Arrows
    {267, 267, 0x2190},
    {268, 268, 0x21D0},
    {269, 269, 0x2192},
    {270, 270, 0x21D2},
    {271, 271, 0x2194},
    {272, 272, 0x21D4},
    {273, 273, 0x21A6},
    {274, 274, 0x21A9},
    {275, 276, 0x21BC},
    {277, 277, 0x2191},
    {278, 278, 0x21D1},
    {279, 279, 0x2193},
    {280, 280, 0x21D3},
    {281, 281, 0x2195},
    {282, 282, 0xE201},
    {283, 283, 0xE200},
    {284, 284, 0xE206},
    {285, 285, 0xE205},
    {286, 286, 0xE203},
    {287, 287, 0xE202},
    {288, 288, 0xE204},
    {289, 289, 0x21AA},
    {290, 291, 0x21C0},
    {292, 292, 0xE0D6},
    {293, 293, 0x21D5},
    {294, 296, 0x2197},
    {297, 297, 0x2196},
    {298, 298, 0x21BB},
    {299, 299, 0x21BA},
    {300, 300, 0x21CC},
    {301, 301, 0x21CB},
    {302, 302, 0x21A0},
    {303, 303, 0x219E},
    {304, 304, 0x21C7},
    {305, 305, 0x21C9},
    {306, 306, 0x21C8},
    {307, 307, 0x21CA},
    {308, 308, 0x21BE},
    {309, 309, 0x21C2},
    {310, 310, 0x21BF},
    {311, 311, 0x21C3},
    {312, 312, 0x21A3},
    {313, 313, 0x21A2},
    {314, 314, 0x21C6},
    {315, 315, 0x21C4},
    {316, 317, 0x21B0},
    {318, 318, 0x21DD},
    {319, 319, 0x21AD},
    {320, 321, 0x21AB},
    {322, 322, 0x22B8},
    {323, 323, 0x21DB},
    {324, 324, 0x21DA},
    {325, 326, 0x21B6},
    {327, 327, 0x21E2},
    {328, 328, 0x21E0},
    {329, 330, 0xE208},
    {331, 331, 0xE207},
    // MiscChars
    {332, 332, 0x221E},
    {333, 333, 0x2202},
    {334, 334, 0x2026},
    {335, 335, 0x22EF},
    {336, 336, 0x22EE},
    {337, 337, 0x22F1},
    {338, 338, 0x0131},
    {339, 339, 0xE042},
    {340, 340, 0x2113},
    {341, 341, 0x2118},
    {342, 342, 0x210F},
    {343, 343, 0xE048},
    {344, 344, 0x2200},
    {345, 346, 0x2203},
    {347, 347, 0x211C},
    {348, 348, 0x2111},
    {349, 349, 0x2135},
    {350, 350, 0x2032},
    {351, 351, 0x2035},
    {352, 352, 0x2205},
    {353, 353, 0xE047},
    {354, 355, 0x2571},
    {356, 356, 0x2207},
    {357, 357, 0x221A},
    {358, 358, 0xE045},
    {359, 359, 0xE044},
    {360, 360, 0x00F0},
    {361, 361, 0x019B},
    {362, 364, 0x2220},
    {365, 365, 0x24C8},
    {366, 366, 0x2112},
    {367, 367, 0x2131},
    {368, 368, 0x00AC},
    {369, 369, 0x2201},
    {370, 370, 0x2132},
    {371, 371, 0xE049},
    {372, 372, 0x2605},
    {373, 373, 0x2016},
    {374, 374, 0x25A1},
    {375, 375, 0x25A0},
    {376, 376, 0x25C7},
    {377, 377, 0x25CA},
    {378, 378, 0xE046},
    {379, 379, 0x005C},
    {380, 380, 0x25B3},
    {381, 381, 0x25B2},
    {382, 382, 0x25BD},
    {383, 383, 0x25BC},
    {384, 385, 0x2020},
    {386, 388, 0x2136},
    {389, 389, 0x266F},
    {390, 391, 0x266D},
    {392, 392, 0x2663},
    {393, 393, 0x2662},
    {394, 394, 0x2661},
    {395, 395, 0x2660},
    {396, 396, 0x2713},
    {397, 397, 0x2720},
    {398, 398, 0xE04A},
    {399, 399, 0x2102},
    {400, 400, 0x2115},
    {401, 401, 0x211A},
    {402, 402, 0x211D},
    {403, 403, 0x2124},
    {404, 407, 0x00A2},
    {408, 408, 0x20AC},
    {409, 410, 0x20A3},
    {411, 411, 0x20A7},
    {412, 412, 0x2122},
    {413, 413, 0x2127},
    {414, 414, 0xE0D0},
    // Delimiters
    {415, 416, 0x230A},
    {417, 418, 0x2308},
    {419, 420, 0x2329},
    {421, 424, 0x231C},
    // GeneralPunct
    {648, 649, 0x2013},
    {650, 652, 0x2018},
    {653, 653, 0x201E},
    {654, 655, 0x201C},
    {656, 657, 0x2039},
};

// The commands of the two Latin palettes, both ends included. SymbolCommandToChar tests them
// before it turns to kRanges, which has no entries for them.
constexpr unsigned kLatin1First = viewcmd::kFirstLatin1, kLatin1Last = viewcmd::kLastLatin1;
constexpr unsigned kLatinExFirst = viewcmd::kFirstLatinExtended, kLatinExLast = viewcmd::kLastLatinExtended;

// The editor's own characters as standard characters (UTF-8). The Greek
// letters and the long arrows have their standard twins; symbols of the
// extended sets show the character Unicode gives that symbol, negated
// ones the relation with a long solidus over it. The no-break space and
// the soft hyphen, which show nothing, have a stand-in.
struct OwnChar {
    // Mostly a private use code. The table is scanned from the top and not searched by halves, so
    // its order is free, but a code may stand here only once, as the first match wins.
    std::uint16_t code;
    // Can hold two characters: a base followed by U+0338, the long solidus, or by U+FE00, a
    // variation selector. Such a text can be drawn, but SingleChar gives 0 for it, so the document
    // form of that code has to come from kOwnForms.
    const char* text;
};
// The Greek codes from E300 on are left to kGreek, which is asked first. The entries for 00A0 and
// 00AD serve the display alone: DocumentFormOfSymbol returns codes outside the private area before
// it looks here, so the document keeps the real no-break space and soft hyphen.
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

// Own codes whose document form is not their standard twin: the symbols
// Unicode has no one character for (a relation with a negating stroke or a
// variant form), digamma (the upper-case palette shows the capital, TeX's
// \digamma is the small letter) and the dotless j, which the document's
// character names hold under its own code.
struct OwnForm {
    // Looked up before kGreek and kOwnChars when the document form is wanted; SymbolDisplayText
    // does not use this table.
    std::uint16_t code;
    // Either a character code with a null name, or the code 0 with a symbol name for what no
    // single character can express.
    DocumentSymbol form;
};
// The named entries are the codes whose text in kOwnChars has two characters, so a new
// two-character text there needs a name here, or DocumentFormOfSymbol gives nothing for it. The
// last two override a twin that does exist: E327 would become 03DC through kGreek, and E042 would
// become 0237 through kOwnChars.
constexpr OwnForm kOwnForms[] = {
    {0xE025, {0, "nleqslant"}},    {0xE026, {0, "ngeqslant"}},      {0xE027, {0, "nleqq"}},      {0xE028, {0, "ngeqq"}},
    {0xE02B, {0, "lvertneqq"}},    {0xE02C, {0, "gvertneqq"}},      {0xE02F, {0, "npreceq"}},    {0xE030, {0, "nsucceq"}},
    {0xE039, {0, "nshortmid"}},    {0xE03A, {0, "nshortparallel"}}, {0xE03B, {0, "nsubseteqq"}}, {0xE03C, {0, "nsupseteqq"}},
    {0xE03D, {0, "varsupsetneq"}}, {0xE040, {0, "varsubsetneq"}},   {0xE327, {0x03DD, nullptr}}, {0xE042, {0xE042, nullptr}},
};

// The one character a UTF-8 text holds; 0 for none or several.
char32_t SingleChar(const char* text)
{
    // Read as unsigned bytes, because plain char may be signed and a byte from 80 up would then
    // compare as negative.
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    char32_t c = 0;
    int length = 0;
    // The lead byte tells the length and gives its low bits. For U+2A7D, the bytes E2 A9 BD, the
    // lead gives 2 and length 3; the loop makes that A9 and then 2A7D. A four-byte lead falls
    // through to 0, so nothing above FFFF is decoded.
    if (s[0] < 0x80) c = s[0], length = 1;
    else if ((s[0] & 0xE0) == 0xC0) c = s[0] & 0x1F, length = 2;
    else if ((s[0] & 0xF0) == 0xE0) c = s[0] & 0x0F, length = 3;
    else return 0;
    for (int i = 1; i < length; ++i) {
        // The terminating zero fails this test as well, so a sequence cut short ends here and the
        // loop does not read past the text.
        if ((s[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (s[i] & 0x3F);
    }
    // Only a text that ends right after its first character counts. In 2A7D followed by 0338 the
    // byte CC stands here, and the result is 0.
    return s[length] == 0 ? c : 0;
}

std::string Utf8(char32_t c) { return utf8text::Of(c); }

}  // namespace

// The position of a row is the palette's number: PaletteOfSymbol returns it, and PaletteOfToggle
// counts the toggles from 0 in the same way. Moving a row therefore changes numbers that callers
// may hold. The table is built on the first call and lives to the end of the program, so
// references into it stay valid.
const std::array<PaletteSpec, kPaletteCount>& PaletteTable()
{
    // The array type fixes the number of rows at kPaletteCount. A row too many does not compile,
    // but a row too few leaves an empty one at the end, so the constant has to change together
    // with the table.
    static const std::array<PaletteSpec, kPaletteCount> kTable = {{
        {"LowerGreeks", viewcmd::kLowerGreekPaletteBar, 4123, viewcmd::kFirstLowerGreek, viewcmd::kLastLowerGreek, 4, 937,
         viewcmd::kLowerGreekPalette},
        {"UpperGreeks", viewcmd::kUpperGreekPaletteBar, 4124, viewcmd::kFirstUpperGreek, viewcmd::kLastUpperGreek, 2, 938,
         viewcmd::kUpperGreekPalette},
        {"BinOps", viewcmd::kBinaryOperationsPaletteBar, 4125, viewcmd::kFirstBinaryOperation, viewcmd::kLastBinaryOperation, 5, 939,
         viewcmd::kBinaryOperationsPalette},
        {"BinRels", viewcmd::kBinaryRelationsPaletteBar, 4126, viewcmd::kFirstBinaryRelation, viewcmd::kLastBinaryRelation, 6, 940,
         viewcmd::kBinaryRelationsPalette},
        {"NegRels", viewcmd::kNegatedRelationsPaletteBar, 4127, viewcmd::kFirstNegatedRelation, viewcmd::kLastNegatedRelation, 5, 941,
         viewcmd::kNegatedRelationsPalette},
        {"Arrows", viewcmd::kArrowsPaletteBar, 4128, viewcmd::kFirstArrow, viewcmd::kLastArrow, 5, 942, viewcmd::kArrowsPalette},
        {"MiscChars", viewcmd::kMiscellaneousSymbolsPaletteBar, 4129, viewcmd::kFirstMiscellaneousSymbol, viewcmd::kLastMiscellaneousSymbol,
         6, 943, viewcmd::kMiscellaneousSymbolsPalette},
        {"Delimiters", viewcmd::kDelimitersPaletteBar, 4130, viewcmd::kFirstDelimiter, viewcmd::kLastDelimiter, 2, 944,
         viewcmd::kDelimitersPalette},
        {"Latin1", viewcmd::kLatin1PaletteBar, 4131, viewcmd::kFirstLatin1, viewcmd::kLastLatin1, 6, 945, viewcmd::kLatin1Palette},
        {"LatinEx", viewcmd::kLatinExtendedPaletteBar, 4132, viewcmd::kFirstLatinExtended, viewcmd::kLastLatinExtended, 8, 946,
         viewcmd::kLatinExtendedPalette},
        {"GeneralPunct", viewcmd::kGeneralPunctuationPaletteBar, 4133, viewcmd::kFirstGeneralPunctuation, viewcmd::kLastGeneralPunctuation,
         2, 947, viewcmd::kGeneralPunctuationPalette},
    }};
    return kTable;
}

// The size is part of the type that callers see. A nineteenth entry would not compile, while a
// missing one would leave a 0 at the end without any complaint.
const std::array<std::uint16_t, 18>& CachePaletteSymbols()
{
    static const std::array<std::uint16_t, 18> kSymbols = {
        viewcmd::kSymbolPi,          viewcmd::kSymbolTheta,          viewcmd::kSymbolInfinity, viewcmd::kSymbolElementOf,
        viewcmd::kSymbolRightArrow,  viewcmd::kSymbolScriptEll,      viewcmd::kSymbolNabla,    viewcmd::kSymbolPartial,
        viewcmd::kSymbolLessOrEqual, viewcmd::kSymbolGreaterOrEqual, viewcmd::kSymbolSubset,   viewcmd::kSymbolIntersection,
        viewcmd::kSymbolUnion,       viewcmd::kSymbolTimes,          viewcmd::kSymbolDivide,   viewcmd::kSymbolPlusMinus,
        viewcmd::kSymbolCompose,     viewcmd::kSymbolCenterDot};
    return kSymbols;
}

// Gives 0 for anything that is not a symbol command, which DrawSymbolImage takes as a blank
// picture. The Latin palettes are worked out by rule, the others through kRanges.
std::uint16_t SymbolCommandToChar(unsigned command)
{
    if (command >= kLatin1First && command <= kLatin1Last) {
        // The chart A0-FF read column by column, six codes a row.
        const unsigned k = command - kLatin1First;
        // k % 6 picks the column, which is worth 16 codes, and k / 6 the row. So k = 0 is A0, k =
        // 1 is B0, k = 6 is A1 and k = 95, the last cell of the chart, is FF.
        return static_cast<std::uint16_t>(0x00A0 + 16 * (k % 6) + k / 6);
    }
    if (command >= kLatinExFirst && command <= kLatinExLast) {
        const unsigned k = command - kLatinExFirst;
        // The same layout with eight columns for 0100 to 017F: k = 1 is 0110, k = 8 is 0101 and k
        // = 127 is 017F.
        return static_cast<std::uint16_t>(0x0100 + 16 * (k % 8) + k / 8);
    }
    // Must come before the subtraction, which is unsigned and would wrap round to a huge symbol
    // number.
    if (command < viewcmd::kFirstSymbolCommand) return 0;
    const unsigned symbol = command - viewcmd::kFirstSymbolCommand;
    // The ranges ascend: the last one starting at or before the symbol.
    const auto* after = std::upper_bound(std::begin(kRanges), std::end(kRanges), symbol,
                                         [](unsigned c, const SymbolRange& r) { return c < r.first; });
    // With a first entry that starts at 0 this does not happen; the test keeps after - 1 inside
    // the table should the first entry ever start higher.
    if (after == std::begin(kRanges)) return 0;
    // The only range that can hold the symbol, though it may end before it. Symbol 50 finds {49,
    // 50, 0x2218} and gives 2219. Symbol 500 finds the range 421 to 424, lies beyond its end and
    // gives 0, as does a symbol after 657.
    const SymbolRange& range = *(after - 1);
    return symbol > range.last ? 0 : static_cast<std::uint16_t>(range.code + (symbol - range.first));
}

// The palette's row in PaletteTable, or -1 when no palette has the command; callers must test for
// that before they index the table.
int PaletteOfSymbol(unsigned command)
{
    const auto& table = PaletteTable();
    for (int i = 0; i < kPaletteCount; ++i)
        if (command >= table[i].first && command <= table[i].last) return i;
    return -1;
}

int PaletteOfToggle(unsigned toggle)
{
    // Both limits are tested before the subtraction, so the difference is not negative and fits
    // the int. Any other command gives -1.
    if (toggle < viewcmd::kFirstPaletteToggle || toggle > viewcmd::kLastPaletteToggle) return -1;
    return static_cast<int>(toggle - viewcmd::kFirstPaletteToggle);
}

std::string SymbolDisplayText(std::uint16_t code)
{
    // The index is the distance from E300: E30B is entry 11, 03B1, the small alpha. The upper
    // limit follows the size of kGreek, so codes from E32B on fall through to the table below.
    if (code >= 0xE300 && code < 0xE300 + std::size(kGreek)) return Utf8(kGreek[code - 0xE300]);
    for (const OwnChar& own : kOwnChars)
        if (own.code == code) return own.text;
    // Standard characters stand for themselves: 2264 gives U+2264. A private code found in neither
    // table also comes out unchanged, and whether it shows anything is then up to the font.
    return Utf8(code);
}

// The form the document stores: a character code, a symbol name, or neither ({0, nullptr}) for a
// private code without a known form. The sources are asked from the most special to the most
// general, and the first that knows the code decides.
DocumentSymbol DocumentFormOfSymbol(std::uint16_t code)
{
    // E000 to F8FF is Unicode's private use area in the first plane. Anything outside it is
    // already a standard character and is kept as it is, a code of 0 included.
    if (code < 0xE000 || code > 0xF8FF) return {code, nullptr};
    // Before the Greek letters, because E327 is in both tables and must give the small digamma
    // 03DD and not the capital of kGreek.
    for (const OwnForm& own : kOwnForms)
        if (own.code == code) return own.form;
    if (code >= 0xE300 && code < 0xE300 + std::size(kGreek)) return {kGreek[code - 0xE300], nullptr};
    for (const OwnChar& own : kOwnChars) {
        if (own.code != code) continue;
        // The display text serves as the document form when it is a single character: E00D has the
        // text U+2A7D and becomes 2A7D.
        const char32_t twin = SingleChar(own.text);
        // The upper limit protects the cast to 16 bits, which would cut a larger code down to some
        // other character.
        if (twin != 0 && twin <= 0xFFFF) return {static_cast<std::uint16_t>(twin), nullptr};
        // The code has been found but has no single character, so further search is pointless and
        // the empty form below is returned.
        break;
    }
    // An own code with no known form: nothing rather than a character the
    // document cannot keep.
    return {0, nullptr};
}

// Draws the symbol centred in a transparent picture of the given size. The glyph is taken as an
// outline and not drawn as text, so that its real ink can be measured, fitted and centred whatever
// the font's own margins are.
QImage DrawSymbolImage(std::uint16_t code, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the early returns below, which
    // hand it out as a blank picture.
    image.fill(Qt::transparent);
    if (code == 0) return image;
    QFont font;
    // Tried in this order: the mathematical fonts first, since they have the rarer operators and
    // arrows, then a general one. The look and size of a symbol thus depend on the fonts
    // installed.
    font.setFamilies({QStringLiteral("Latin Modern Math"), QStringLiteral("STIX Two Math"), QStringLiteral("STIX Math"),
                      QStringLiteral("DejaVu Math TeX Gyre"), QStringLiteral("DejaVu Sans")});
    // The cell has to be more than one pixel high, as Qt does not accept a pixel size of 0.
    font.setPixelSize(size.height() - 1);
    QPainterPath path;
    // The origin is of no importance here, because the outline is moved by the centre of its ink
    // further down.
    path.addText(0, 0, font, QString::fromStdString(SymbolDisplayText(code)));
    const QRectF ink = path.boundingRect();
    // A character without ink, such as a space, has an empty box. Leaving here also avoids
    // dividing by a zero width or height below.
    if (ink.isEmpty()) return image;
    // Natural size where it fits, else shrunk to the cell less a pixel.
    const double room = 1.0;
    // The smallest of the three keeps the proportions, and the 1.0 stops small symbols from being
    // enlarged. In a cell of 16 by 16, ink of 28 by 10 gives 14/28 and 14/10, so the scale is 0.5.
    const double scale = std::min({1.0, (size.width() - 2 * room) / ink.width(), (size.height() - 2 * room) / ink.height()});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter transformations act on the outline in reverse order of these calls: the centre of
    // the ink goes to the origin, the outline is scaled about that point, and the result moves to
    // the middle of the cell. In another order the scaling would also shift the symbol off centre.
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-ink.center());
    // The ink has one fixed dark colour and does not follow the palette of the application; only
    // the background is transparent.
    painter.fillPath(path, QColor(0x10, 0x18, 0x30));
    return image;
}
