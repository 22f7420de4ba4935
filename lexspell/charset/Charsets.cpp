/*
 * Converts words between Unicode and five 8-bit letter sets, and between a typed spelling and a
 * normalised form with a case class. A language number picks a group through GroupOf, and the
 * group picks its constant tables in kGroups, which the conversions and the word functions both
 * read. Normalise takes capitals and periods out of a word and records them in the class;
 * Recapitalise puts them back, and ClassAccepts pairs typed classes with stored ones. The only
 * derived data are the inverse mappings and the language alphabets, built on first use and
 * read-only afterwards.
 */
#include "lexspell/charset/Charsets.h"

#include <array>
#include <vector>

namespace lexspell {

namespace {

#include "lexspell/charset/GroupTables.inc"

// Group n sits at index n - 1. The last two fields bound the lookup in CodeOf, and the highest
// unit must stay below 0x500, the size of an Inverse; the largest here is 0x0491.
const GroupTables kGroups[5] = {
    {kToUnicode1, kLower1, kUpper1, kBase1, kClass1, 0x80, 0x0153}, {kToUnicode2, kLower2, kUpper2, kBase2, kClass2, 0x80, 0x0491},
    {kToUnicode3, kLower3, kUpper3, kBase3, kClass3, 0x8A, 0x017E}, {kToUnicode4, kLower4, kUpper4, kBase4, kClass4, 0x80, 0x03CE},
    {kToUnicode5, kLower5, kUpper5, kBase5, kClass5, 0x8F, 0x015F},
};

// UTF-8 text of a row of the alphabet table, as code units.
std::vector<uint16_t> Units(const char* utf8)
{
    std::vector<uint16_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    // Handles sequences of one to three bytes, which covers the BMP. Continuation bytes are taken
    // without a check, so the text must be well-formed and end in a zero byte. Example: C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    while (*s) {
        uint32_t c = *s++;
        if (c >= 0xE0) {
            c = ((c & 0x0F) << 12) | ((s[0] & 0x3F) << 6) | (s[1] & 0x3F);
            s += 2;
        } else if (c >= 0xC0) {
            c = ((c & 0x1F) << 6) | (s[0] & 0x3F);
            s += 1;
        }
        out.push_back(static_cast<uint16_t>(c));
    }
    return out;
}

// The inverse of each group's mapping up to its highest code unit (all
// five stay below U+0500).
using Inverse = std::array<uint8_t, 0x500>;
const std::array<Inverse, 5>& Inverses()
{
    // Built once, on the first call; later calls share the same tables.
    static const std::array<Inverse, 5> inv = [] {
        std::array<Inverse, 5> all{};
        for (int g = 0; g < 5; ++g) {
            // 1 stands for "no code", so units that no code maps to keep it.
            all[g].fill(1);
            // Runs downwards so that when several codes map to one unit, the lowest code is
            // written last and wins.
            for (int c = 255; c >= 0; --c) {
                uint16_t u = kGroups[g].toUnicode[c];
                if (u < 0x500) all[g][u] = static_cast<uint8_t>(c);
            }
        }
        return all;
    }();
    return inv;
}

// The code of a code unit in a group's set (1 when it has none).
uint8_t CodeOf(const GroupTables& g, uint16_t unit)
{
    // Below firstMapped, code and unit are the same number, so 'A' stays 0x41 without a lookup.
    if (unit < g.firstMapped) return static_cast<uint8_t>(unit);
    if (unit > g.highestUnit) return 1;
    // The group's index comes from its address, so g must be an element of kGroups itself; a copy
    // of the struct would give a meaningless index.
    return Inverses()[&g - kGroups][unit];
}

// One row of the alphabet table. Letter strings are UTF-8; "+lower" rows
// also take the lower case of every letter they list.
struct AlphabetRow {
    // The second slot is 0 when the row serves a single language.
    std::array<int, 2> languages;
    const char* asciiExcluded;  // upper-case ASCII letters that are not in it
    const char* further;
    // Lets a row list capitals alone; without it, both cases have to be spelled out in `further`.
    bool furtherWithLower;
    const char* vowels;
    bool vowelsWithLower;
    const char* accentMayGo;
    const char* matchesBase;
    const char* extraFollowers;
    // The first two take '$' or '"' back out of the default followers; noAscii leaves out A to Z
    // and a to z altogether.
    bool noDollar, noQuote, noAscii;
    // Language 25 uses the same run for Greek, 0x391 to 0x3C9.
    uint16_t rangeFirst, rangeLast;  // a run of Cyrillic letters (0: none)
    const char* rangeExcluded;
};

const AlphabetRow kRows[] = {
    {{1, 6}, "", "", false, "AEIOU", true, "", "", "", false, false, false, 0, 0, ""},
    {{2, 14}, "", "äöüßÄÖÜ", false, "AEIOUÄÖÜ", true, "", "", "", false, false, false, 0, 0, ""},
    {{3, 13},
     "",
     "ÇüéâäàçêëèïîìÄÉôöòûùÖÜÀÈÌÒÙËÏÂÊÎÔÛ",
     false,
     "AEHIOUüéâäàêëèïîìÄÉôöòûùÖÜÀÈÌÒÙËÏÂÊÎÔÛ",
     true,
     "",
     "ACEIOUaceiouÇüéâäàçêëèïîìÄÉôöòûùÖÜÀÈÌÒÙËÏÂÊÎÔÛ",
     "«»",
     false,
     false,
     false,
     0,
     0,
     ""},
    {{4, 0},
     "",
     "üéÉÜáíóúñÑÁÍÓÚ",
     false,
     "AEIOUüéÉÜáíóúÁÍÓÚ",
     true,
     "",
     "AEIOUaeiouüéÉÜáíóúÁÍÓÚ",
     "¿¡«»\u00ad°",
     false,
     false,
     false,
     0,
     0,
     ""},
    {{5, 0}, "", "éàèìÉòùÀÈÌÒÙ", false, "AEIOUéàèìÉòùÀÈÌÒÙ", true, "", "AEIOUaeiouéàèìÉòùÀÈÌÒÙ", "«»\u00ad°", false, false, false, 0, 0, ""},
    {{7, 0}, "", "éäåÄÅÉöÖ", false, "AEIJOUYéäåÄÅÉöÖ", true, "", "", "", false, false, false, 0, 0, ""},
    {{8, 0}, "", "éåÅÉæÆØø", false, "AEIJOUYéåÅÉæÆØø", true, "éÉ", "EeéÉ", "«»°", false, false, false, 0, 0, ""},
    {{9, 15},
     "",
     "ÇüéåçêëèÅÉæÆôÜÈËÊÔØø",
     false,
     "AEIJOUYüéåêëèÅÉæÆôÜÈËÊÔØø",
     true,
     "üéêëèÉôÜÈËÊÔ",
     "EOUeouÇüéçêëèÉôÜÈËÊÔ",
     "",
     false,
     false,
     false,
     0,
     0,
     ""},
    {{10, 0},
     "",
     "üéàëèïìÉöòùÖÜáíóúÀÈÌÒÙÁÍÓÚËÏĳĲ",
     false,
     "AEIOUüéàëèïìÉöòùÖÜáíóúÀÈÌÒÙÁÍÓÚËÏĳĲ",
     true,
     "éàèìÉòùáíóúÀÈÌÒÙÁÍÓÚ",
     "AEIOUaeiouüéàëèïìÉöòùÖÜáíóúÀÈÌÒÙÁÍÓÚËÏ",
     "",
     false,
     false,
     false,
     0,
     0,
     ""},
    {{11, 12},
     "",
     "ÇüéâàçêèÉôÜáíóúÀÈÁÍÓÚÂÊÔãÃõÕ",
     false,
     "AEIJOUYüéâàêèÉôÜáíóúÀÈÁÍÓÚÂÊÔãÃõÕ",
     true,
     "",
     "",
     "",
     false,
     false,
     false,
     0,
     0,
     ""},
    {{16, 0},
     "",
     "üéâäàåêëèÄÅÉæÆöÖÜáÀÈÁËÂÊ",
     false,
     "AEIOUYüéâäàåêëèÄÅÉæÆöÖÜáÀÈÁËÂÊ",
     true,
     "",
     "AEaeéâàêëèÉáÀÈÁËÂÊ",
     "«»\u00ad°",
     true,
     false,
     false,
     0,
     0,
     ""},
    {{17, 0}, "", "ÇüéàçèïÉòÜíóúÀÈÒÍÓÚÏ·", false, "AEIJOUYüéàèïÉòÜíóúÀÈÒÍÓÚÏ", true, "", "", "¿¡«»\u00ad°", false, false, false, 0, 0, ""},
    {{18, 0}, "", "Ёё", false, "АЕИОУЫЭЮЯЁ", true, "", "", "", false, false, true, 0x410, 0x44F, ""},
    {{19, 0}, "", "ҐЄЇІґєїі", false, "АЕИОУЮЯЄЇІ", true, "", "", "", false, false, true, 0x410, 0x44F, "ЪЫЭъыэ"},
    {{20, 0}, "", "", false, "АЕИОУЮЯ", true, "", "", "", false, false, true, 0x410, 0x44F, "ЫЭыэ"},
    {{21, 0}, "", "ЂЉЊЋЈЅђљњћјѕ", false, "АЕИОУ", true, "", "", "", false, false, true, 0x410, 0x448, "ЙЩЪЫЬЭЮЯйщъыьэюя"},
    {{22, 0}, "QWX", "ŠŤŽšťžĽľŔŕÁÄČÉĚÍĎŇÓÔŘŮÚÝ", true, "AEIOUYÁÄÉĚÍÓÔŮÚÝ", true, "", "", "", false, false, false, 0, 0, ""},
    {{23, 0}, "QVX", "ŚŹŁĄŻĆĘŃÓ", true, "AEIOUYĄĘÓ", true, "", "", "", false, false, false, 0, 0, ""},
    {{24, 0}, "", "ŞÂĂÎŢ", true, "AEIOUYÂĂÎ", true, "", "", "", false, false, false, 0, 0, ""},
    {{25, 0},
     "",
     "\u0313\u0314ΆΈΉΊΌΎΏΐΪΫάέήίΰϊϋόύώ",
     false,
     "ΑΕΗΙΟΥΩΆΈΉΊΌΎΏΐΪΫάέήίΰϊϋόύώ",
     true,
     "",
     "",
     "",
     false,
     false,
     true,
     0x391,
     0x3C9,
     "\u03A2"},
    {{26, 0}, "QWX", "ÂÇĞÖÛÜİŞı", true, "AEIOUYÂÖÛÜİı", true, "", "", "", false, false, false, 0, 0, ""},
    {{27, 0}, "CQW", "éÉæÆöÖÝáíóúÁÍÓÚðÐþÞý", false, "AEIOUYéÉæÆöÖÝáíóúÁÍÓÚðÐý", true, "", "", "=", false, true, false, 0, 0, ""},
    {{28, 0}, "QWX", "ÁÉÍÓŐÖÚŰÜ", true, "AEIOUYÁÉÍÓŐÖÚŰÜ", true, "", "", "", false, false, false, 0, 0, ""},
};

using Table = std::array<uint8_t, 256>;

// Collects the letters first, then the vowel and accent bits, then the followers. The language
// must be 1 to 28: group 0 would index before kGroups. It is passed beside the row because
// languages that share a row can still differ, as 3 and 13 do over the space.
Table BuildAlphabet(int language, const AlphabetRow& row)
{
    const GroupTables& g = kGroups[GroupOf(language) - 1];
    Table t{};
    auto letter = [&](uint8_t c) {
        // Skips the end code 0 and the "no code" 1, so a letter the set lacks leaves no trace in
        // the table.
        if (c <= 1) return;
        t[c] |= kInWords;
        // Whatever the set does not class as a capital counts as lower case here, caseless signs
        // included.
        if (g.cls[c] & kUpperLetter) t[c] |= kAlphaUpper;
        else t[c] |= kAlphaLower;
    };
    auto mark = [&](const char* utf8, uint8_t bit, bool withLower) {
        for (uint16_t u : Units(utf8)) {
            uint8_t c = CodeOf(g, u);
            if (c <= 1) continue;
            t[c] |= bit;
            if (withLower) t[g.lower[c]] |= bit;
        }
    };
    if (!row.noAscii) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            bool excluded = false;
            // An excluded capital takes its small letter with it: "QWX" drops q, w and x too.
            for (const char* e = row.asciiExcluded; *e; ++e) excluded |= *e == c;
            if (excluded) continue;
            letter(static_cast<uint8_t>(c));
            letter(static_cast<uint8_t>(c - 'A' + 'a'));
        }
    }
    if (row.rangeFirst) {
        std::vector<uint16_t> excluded = Units(row.rangeExcluded);
        // The run holds both cases (0x410 to 0x42F capitals, 0x430 to 0x44F small letters), so no
        // lower-case pass follows.
        for (uint16_t u = row.rangeFirst; u <= row.rangeLast; ++u) {
            bool out = false;
            for (uint16_t e : excluded) out |= e == u;
            if (!out) letter(CodeOf(g, u));
        }
    }
    for (uint16_t u : Units(row.further)) {
        uint8_t c = CodeOf(g, u);
        letter(c);
        if (row.furtherWithLower) letter(g.lower[c]);
    }
    mark(row.vowels, kVowel, row.vowelsWithLower);
    mark(row.accentMayGo, kAccentMayGo, false);
    mark(row.matchesBase, kMatchesBase, false);
    // The marks that WordType reports as type 2 must count as word characters, or Normalise would
    // class a marked word as irregular.
    for (uint8_t c : {4, 5, 6}) t[c] |= kInWords;
    for (char c : {'\'', '-', '.'}) t[static_cast<uint8_t>(c)] |= kInWords;
    if (language != 2 && language != 3) t[' '] |= kInWords;
    // Languages 18 to 26 and 28 get no follower bits at all; 27 does.
    bool followers = !(language >= 18 && language <= 26) && language != 28;
    if (followers) {
        // The explicit length keeps the leading zero byte, which would otherwise end the string at
        // once; code 0 thus counts as a follower.
        for (char c : std::string("\0 !\"$&'),-.:;<>?`", 18)) t[static_cast<uint8_t>(c)] |= kFollower;
        mark(row.extraFollowers, kFollower, false);
        // Has to come after the defaults are set, since it clears a bit they put in.
        if (row.noDollar) t['$'] &= static_cast<uint8_t>(~kFollower);
        if (row.noQuote) t['"'] &= static_cast<uint8_t>(~kFollower);
    }
    return t;
}

const std::array<Table, kMaxLanguage + 1>& Alphabets()
{
    // Entry 0 stays all zero. Each language from 1 to 28 needs a row in kRows: with an empty
    // table, Normalise would find no character allowed and call every word irregular.
    static const std::array<Table, kMaxLanguage + 1> tables = [] {
        std::array<Table, kMaxLanguage + 1> all{};
        for (const AlphabetRow& row : kRows)
            for (int l : row.languages)
                if (l) all[l] = BuildAlphabet(l, row);
        return all;
    }();
    return tables;
}

bool IsUpper(const GroupTables& g, uint8_t c) { return g.cls[c] & kUpperLetter; }
bool IsLower(const GroupTables& g, uint8_t c) { return g.cls[c] & kLowerLetter; }

}  // namespace

int GroupOf(int language)
{
    if (language < 1 || language > kMaxLanguage) return 0;
    // 27 and 28 stand outside the numeric order of the groups, so they are tested by name; only 26
    // reaches the final return.
    if (language <= 17 || language == 27) return 1;
    if (language <= 21) return 2;
    if (language <= 24 || language == 28) return 3;
    if (language == 25) return 4;
    return 5;
}

const GroupTables* TablesOfGroup(int group) { return group >= 1 && group <= 5 ? &kGroups[group - 1] : nullptr; }

const uint8_t* AlphabetOf(int language)
{
    if (language < 1 || language > kMaxLanguage) return nullptr;
    return Alphabets()[language].data();
}

char AccentMarker(int language)
{
    // The 'A' languages have rows that fill matchesBase but not accentMayGo; the 'B' rows fill
    // both. Language 13 shares the row of 3 yet gets 0.
    switch (language) {
    case 3:
    case 4:
    case 5:
    case 16: return 'A';
    case 8:
    case 9:
    case 10:
    case 15: return 'B';
    default: return 0;
    }
}

int FromUnicodeToProx(uint8_t* out, const uint16_t* in, int language, uint8_t* marks)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    // A result of 0 also means a bad language or a null buffer, and then nothing is written.
    if (!g || !out || !in) return 0;
    int strange = 0;
    for (;; ++in, ++out) {
        uint16_t u = *in;
        uint8_t c = u == 0 ? 0 : CodeOf(*g, u);
        // Counts units the set cannot hold, but not a genuine unit 1. The halves of a surrogate
        // pair lie above every highestUnit, so such a character counts twice.
        if (c == 1 && u != 1) ++strange;
        else if (c > 127 && g->cls[c] == 0) ++strange;
        *out = c;
        // One mark per unit, the final zero included, so `marks` needs as much room as `out`.
        if (marks) *marks++ = 1;
        if (u == 0) break;
    }
    return strange;
}

int FromProxToUnicode(uint16_t* out, const uint8_t* in, int language)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    if (!g || !out || !in) return 0;
    int strange = 0;
    for (;; ++in, ++out) {
        uint8_t c = *in;
        *out = g->toUnicode[c];
        // Code 1 is not counted in this direction, so a character lost on the way in is no longer
        // noticed on the way back.
        if (c > 127 && g->cls[c] == 0) ++strange;
        if (c == 0) break;
    }
    return strange;
}

std::string ProxFromUtf8(const char* utf8, int language)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    std::string out;
    if (!g || !utf8) return out;
    // Gives one byte per character, so the length is the character count, not that of the UTF-8
    // text.
    for (uint16_t u : Units(utf8)) out += static_cast<char>(CodeOf(*g, u));
    return out;
}

int WordType(const std::string& word)
{
    bool mark = false;
    for (char ch : word) {
        auto c = static_cast<uint8_t>(ch);
        // Returns at once, so a separator outranks any mark found before it.
        if (c == kTwoPartSeparator) return 3;
        mark |= c == 4 || c == 5 || c == 6;
    }
    return mark ? 2 : 1;
}

Normalised Normalise(const std::string& typed, int language)
{
    Normalised result;
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    // Class 0 with an empty form is the rejection: unknown language, empty word, or 64 bytes and
    // more.
    if (!g || typed.empty() || typed.size() >= kMaxWordBytes) return result;
    const uint8_t* alpha = AlphabetOf(language);
    bool irregular = false;
    // Pre-pass: the Dutch ligature, and the German spelling of umlauts as
    // a capital vowel followed by e.
    std::string w;
    for (size_t i = 0; i < typed.size(); ++i) {
        auto c = static_cast<uint8_t>(typed[i]);
        auto next = i + 1 < typed.size() ? static_cast<uint8_t>(typed[i + 1]) : 0;
        // Folding the pair into one ligature code makes "IJs" count one capital instead of two, so
        // it can pass as capitalised rather than irregular. Mixed pairs such as "iJ" or "Ij" are
        // irregular.
        if (language == 10 && (c == 'i' || c == 'I') && next && g->lower[next] == 'j') {
            if ((c == 'i') != (next == 'j')) irregular = true;
            w += static_cast<char>(CodeOf(*g, c == 'i' ? 0x0133 : 0x0132));
            ++i;
            continue;
        }
        // "Aepfel" becomes Ä plus "pfel" and so the form "äpfel". Only a small e after the capital
        // counts, and an umlaut capital typed directly makes the word irregular.
        if (language == 14) {
            if (c == CodeOf(*g, 0xC4) || c == CodeOf(*g, 0xD6) || c == CodeOf(*g, 0xDC)) irregular = true;
            if ((c == 'A' || c == 'O' || c == 'U') && next == 'e') {
                w += static_cast<char>(CodeOf(*g, c == 'A' ? 0xC4 : c == 'O' ? 0xD6 : 0xDC));
                ++i;
                continue;
            }
        }
        w += static_cast<char>(c);
    }
    int uppers = 0;
    bool anyLower = false, dotted = true, innerPeriod = false;
    for (size_t i = 0; i < w.size(); ++i) {
        auto c = static_cast<uint8_t>(w[i]);
        if (c == kTwoPartSeparator) return result;
        // A character outside the alphabet does not reject the word; it only makes it irregular.
        if (!(alpha[c] & kInWords)) irregular = true;
        if (IsUpper(*g, c)) ++uppers;
        if (IsLower(*g, c)) anyLower = true;
        bool period = c == '.';
        // Dotted words have periods at exactly the odd positions, as in "u.s.a.".
        if ((i % 2 == 1) != period) dotted = false;
        if (period && i + 1 < w.size()) innerPeriod = true;
    }
    bool finalPeriod = w.back() == '.';
    int cls = 0;
    // "U.S.A." is dotted; "U.S" lacks the final period and becomes irregular; "a." has no inner
    // period and only gets the final-period bit.
    if (innerPeriod && dotted && finalPeriod) {
        cls = kCaseDotted;
    } else {
        if (innerPeriod) irregular = true;
        if (finalPeriod) cls |= kCaseFinalPeriod;
    }
    // A lone capital has no small letter beside it, so "A" is class 3, not 2. Words without cased
    // letters fall through to lower case.
    if (!anyLower && uppers > 0) cls |= kCaseUpper;
    else if (uppers == 1 && IsUpper(*g, static_cast<uint8_t>(w[0]))) cls |= kCaseCapital;
    else if (uppers > 0) irregular = true;
    else cls |= kCaseLower;
    // The ligature is written out as "ij" again, so stored forms hold the two letters however the
    // word was typed.
    auto lowerForm = [&](bool keepPeriods) {
        std::string out;
        for (char ch : w) {
            auto c = g->lower[static_cast<uint8_t>(ch)];
            if (c == '.' && !keepPeriods) continue;
            if (language == 10 && c == CodeOf(*g, 0x0133)) {
                out += "ij";
                continue;
            }
            out += static_cast<char>(c);
        }
        return out;
    };
    // The exact spelling goes after the separator because the case class cannot describe it:
    // "aBc." gives "abc", code 8, "aBc" and class 16 + 4 = 20. It is taken from `typed`, not `w`,
    // to keep the user's own letters.
    if (irregular) {
        result.caseClass = kCaseIrregular | (cls & kCaseFinalPeriod);
        std::string plain = typed;
        if (finalPeriod) plain.pop_back();
        std::string low = lowerForm(true);
        if (finalPeriod && !low.empty() && low.back() == '.') low.pop_back();
        result.form = low + static_cast<char>(kTwoPartSeparator) + plain;
        return result;
    }
    result.caseClass = cls;
    // Periods go as well, since the class can restore them: "U.S.A." gives "usa" with class 8 + 3
    // = 11.
    result.form = lowerForm(false);
    return result;
}

Normalised NormaliseListWord(const std::string& word, int language)
{
    // The second half is copied into the key unchanged; the key must fit
    // in a page entry whatever its neighbours hold.
    constexpr size_t kMaxSecondHalf = 127;
    size_t sep = word.find(static_cast<char>(kTwoPartSeparator));
    if (sep == std::string::npos) return Normalise(word, language);
    std::string rest = word.substr(sep + 1);
    Normalised first = Normalise(word.substr(0, sep), language);
    // Normalise has already given class 0 to a first half that is empty or has 64 bytes or more. A
    // second separator is refused because Recapitalise splits at the first one.
    if (!first.caseClass || (first.caseClass & kCaseIrregular) || rest.empty() || rest.size() > kMaxSecondHalf ||
        rest.find(static_cast<char>(kTwoPartSeparator)) != std::string::npos)
        return {};
    first.form += static_cast<char>(kTwoPartSeparator);
    first.form += rest;
    return first;
}

std::string Recapitalise(const std::string& stored, int caseClass, int language, int ligature)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    if (!g) return stored;
    std::string out;
    std::string rest = stored;
    size_t sep = stored.find(static_cast<char>(kTwoPartSeparator));
    bool irregular = caseClass & kCaseIrregular;
    if (sep != std::string::npos) {
        // Code 6 just before the separator makes even an irregular word keep its first half; the 6
        // itself is dropped from the output.
        bool markSix = sep > 0 && stored[sep - 1] == 6;
        if (!irregular || markSix) {
            std::string before = stored.substr(0, markSix ? sep - 1 : sep);
            out += before;
            out += static_cast<char>(kTwoPartSeparator);
        }
        rest = stored.substr(sep + 1);
        // The second half already has its exact spelling, so no case is applied: "abc", 8, "aBc"
        // with class 20 comes back as "aBc.".
        if (irregular) {
            out += rest;
            if (caseClass & kCaseFinalPeriod) out += '.';
            return out;
        }
    } else if (irregular) {
        out += rest;
        if (caseClass & kCaseFinalPeriod) out += '.';
        return out;
    }
    // The low two bits hold the case alone, so class 11 reads as upper case plus dotted.
    int caseBits = caseClass & 3;
    bool dotted = caseClass & kCaseDotted;
    const uint8_t lig = CodeOf(*g, 0x0133), ligUpper = CodeOf(*g, 0x0132);
    bool first = true;
    for (size_t i = 0; i < rest.size(); ++i) {
        auto c = static_cast<uint8_t>(rest[i]);
        bool ij = language == 10 && c == 'i' && i + 1 < rest.size() && rest[i + 1] == 'j';
        bool letter = g->cls[c] & (kLowerLetter | kUpperLetter | kCaselessLetter);
        bool up = letter && ((first && caseBits == kCaseCapital) || caseBits == kCaseUpper);
        if (ij) {
            ++i;
            // Only zero or non-zero is tested; the case of the ligature follows the position and
            // class, not the value passed.
            if (ligature) out += static_cast<char>(up ? ligUpper : lig);
            else out += up ? "IJ" : "ij";
        } else if (up && language == 2 && caseBits == kCaseUpper && c == CodeOf(*g, 0xDF)) {
            // Applies to all-capital words of language 2 only; elsewhere ß goes through the set's
            // upper table.
            out += "SS";
        } else {
            uint8_t shown = up ? g->upper[c] : c;
            // Reverses the pre-pass of Normalise for language 14. The e stays small even in an
            // all-capital word, which Normalise reads back as one capital umlaut.
            if (language == 14 && (shown == CodeOf(*g, 0xC4) || shown == CodeOf(*g, 0xD6) || shown == CodeOf(*g, 0xDC))) {
                out += shown == CodeOf(*g, 0xC4) ? 'A' : shown == CodeOf(*g, 0xD6) ? 'O' : 'U';
                out += 'e';
            } else {
                out += static_cast<char>(shown);
            }
        }
        // Only a letter uses up the capital, so a leading apostrophe passes it on: "'abc" becomes
        // "'Abc".
        if (letter) first = false;
        // Rebuilds the periods that normalising removed: "usa" with class 11 gives "U.S.A.".
        if (dotted && letter) out += '.';
    }
    // A dotted word already ends in the period of its last letter, so a second one is held back.
    if ((caseClass & kCaseFinalPeriod) && !dotted) out += '.';
    return out;
}

bool ClassAccepts(int typed, int stored)
{
    // Typed capitals may stand for less capitalised entries, never the reverse: typed 3 accepts
    // stored 1, 2, 3 and the dotted 11, so "USA" can meet "U.S.A.", while typed 1 accepts only 1.
    // A typed final period may be absent from the entry, as 5 accepts 1.
    static const struct {
        int typed;
        std::array<int, 7> accepted;
    } kTable[] = {
        {1, {1}}, {2, {1, 2}},   {3, {1, 2, 3, 11}}, {5, {1, 5}}, {6, {1, 2, 5, 6}}, {7, {1, 2, 3, 5, 6, 7, 11}},
        {9, {9}}, {10, {9, 10}}, {11, {9, 10, 11}},  {16, {16}},  {20, {16, 20}},
    };
    for (const auto& row : kTable) {
        if (row.typed != typed) continue;
        for (int a : row.accepted)
            if (a && a == stored) return true;
        return false;
    }
    // Typed classes without a row, the rejected class 0 among them, match nothing.
    return false;
}

}  // namespace lexspell
