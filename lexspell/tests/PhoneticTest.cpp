/*
 * Follows a word on its way to a phonetic key. A small invented module is written to bytes and
 * read back, so the writer and the reader both take part in the results. Words are transcribed
 * into pairs of letter and code, the class codes among them select two leading key bytes, and the
 * pairs become the single bytes that follow. Further cases cover the weight tables, the refusal of
 * damaged files, and the accent-tolerant comparison, which works on finished keys and not on the
 * words themselves.
 */
#include "lexspell/phon/Phonetic.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/tests/InventedPhonetics.h"

#include "lexspell/charset/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace lexspell {
namespace {

// Appends byte by byte, so a 0 among the values stays inside the string; the replacement table in
// Spec() needs this, as 0 ends its entries.
std::string P(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// An invented English module: labials and dentals make class codes, "ph"
// and a word-initial k are short codes, "ck" gives one code per letter and
// "tion" a ready pair sequence.
PhoneticData Spec()
{
    PhoneticData s;
    s.version = 2;
    s.language = 1;
    // The position in this list decides the key bytes, together with firstKeyByte and radix: index
    // i gives 1 + i / 3 and 1 + i % 3. {18, 17} at index 4 therefore gives 2, 2, and reordering
    // the list changes the expected keys below.
    s.skeletons = {"", P({17}), P({17, 18}), P({18}), P({18, 17})};
    s.pairs = {{'c', 11}, {'a', 11}, {'t', 18}, {'b', 17}};
    s.firstKeyByte = 1;
    s.radix = 3;
    s.absentCode = 99;
    // A value below 16 becomes the code 16 + value, so "b" gives 17 and "ph" gives 19. The value
    // 16 leads to the replacements instead.
    s.rules = {{"b", 1}, {"p", 1}, {"d", 2}, {"t", 2}, {"ph", 3}, {"Yk", 5}, {"ck", 16}, {"tion", 16}};
    s.replacements = P({20, 11, 0}) + "S" + P({24}) + "N" + P({11, 0});
    // The entry for "ck" takes bytes 0 to 2 of the replacements, so the one for "tion" starts at
    // 3. Both rules carry 16, and this offset is what separates them.
    s.longMatchOffset = 3;
    return s;
}

std::unique_ptr<PhoneticModule> Module()
{
    // Starts at a value that is not success, so the check for 0 also proves that the reader stores
    // a result.
    int error = -1;
    auto m = PhoneticModule::FromBytes(WritePhoneticFile(Spec()), &error);
    EXPECT_EQ(error, 0);
    return m;
}

TEST(PhoneticModule, Transcriptions)
{
    auto m = Module();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ShortCodeLimit(), 16);
    // In "phone" the code sits on the p, and the h is replaced by the filler 9 with the plain code
    // 11. "Bat" shows that rules match by case: the capital B gets 11, not 17. After the byte 8
    // the letters are copied as they are, without codes.
    const struct {
        const char* word;
        std::string pairs;
    } cases[] = {
        {"cow", P({'c', 11, 'o', 11, 'w', 11})},
        {"bat", P({'b', 17, 'a', 11, 't', 18})},
        {"phone", P({'p', 19, 9, 11, 'o', 11, 'n', 11, 'e', 11})},
        {"knee", P({'k', 21, 'n', 11, 'e', 11, 'e', 11})},
        {"sick", P({'s', 11, 'i', 11, 'c', 20, 'k', 11})},
        {"nation", P({'n', 11, 'a', 11, 'S', 24, 'N', 11})},
        {"Bat", P({'B', 11, 'a', 11, 't', 18})},
        {"ab\x08XyZ", P({'a', 11, 'b', 17, 8, 11, 'X', 'y', 'Z'})},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(m->Transcribe(c.word), c.pairs) << c.word;
}

TEST(PhoneticModule, KeysGroupWordsThatSoundAlike)
{
    auto m = Module();
    ASSERT_TRUE(m);
    // Only class codes count towards the group, and a repeated class counts once: "bpbp" reduces
    // to {17}, index 1, hence 1, 2. "cow" has no class code and falls to the empty skeleton at
    // index 0, hence 1, 1.
    const struct {
        const char* word;
        uint8_t k0, k1;
    } cases[] = {
        {"bat", 1, 3}, {"pad", 1, 3}, {"tab", 2, 2}, {"dip", 2, 2}, {"cow", 1, 1}, {"ebb", 1, 2}, {"bpbp", 1, 2},
    };
    for (const auto& c : cases) {
        auto k = m->Key(m->Transcribe(c.word));
        EXPECT_EQ(k[0], c.k0) << c.word;
        EXPECT_EQ(k[1], c.k1) << c.word;
    }
    // Pair codes: the index in the pair table, or the absent code.
    EXPECT_EQ(m->PairCodes(m->Transcribe("cab")), P({0, 1, 3}));
    EXPECT_EQ(m->PairCodes(m->Transcribe("cow")), P({0, 99, 99}));
    // The group bytes 1, 3 come first, then the pair indexes: b with 17 is 3, a with 11 is 1, t
    // with 18 is 2.
    EXPECT_EQ(m->WordKey("bat", false), P({1, 3, 3, 1, 2}));
    // With true the phonetic grouping is left out: the leading bytes are 1, 1 whatever the word
    // sounds like, while the pair codes stay the same.
    EXPECT_EQ(m->WordKey("bat", true), P({1, 1, 3, 1, 2}));
    EXPECT_EQ(m->PairCodes(m->Transcribe("a\x08zz")), P({1, 99, 'z', 'z'}));
}

TEST(PhoneticModule, GeneratedWeights)
{
    auto m = Module();
    ASSERT_TRUE(m);
    // Row 1: column 0, the diagonal and another column, in both tables.
    EXPECT_EQ(m->WeightLow(true, 256 + 16), 54 & 7);
    // A weight is read in two parts, its low three bits and the rest. 54 is 6 * 8 + 6, so both
    // calls give 6.
    EXPECT_EQ(m->WeightHigh(true, 256 + 16), 54 >> 3);
    // The index is 256 + 16 * row + column, so 17 is row 1, column 1: on the diagonal the weight
    // is 0.
    EXPECT_EQ(m->WeightLow(true, 256 + 17), 0);
    EXPECT_EQ(m->WeightHigh(true, 256 + 18), 36 >> 3);
    EXPECT_EQ(m->WeightLow(false, 256 + 16), 45 & 7);
    EXPECT_EQ(m->WeightHigh(false, 256 + 18), 27 >> 3);
    PhoneticData s = Spec();
    s.weightsA = std::string(300, '\x41');
    auto given = PhoneticModule::FromBytes(WritePhoneticFile(s), nullptr);
    ASSERT_TRUE(given);
    // Index 280 lies within the 300 given bytes, so the stored 0x41 is used: 65 >> 3 is 8.
    EXPECT_EQ(given->WeightHigh(true, 280), 0x41 >> 3);
    EXPECT_EQ(given->WeightHigh(true, 256 + 16 * 15 + 1), 0);  // more than 256 given: none generated
}

TEST(PhoneticModule, DamagedFilesAreRefused)
{
    std::string good = WritePhoneticFile(Spec());
    // Works on a fresh copy each time, so a case differs from the good file in one byte only.
    auto with = [&](size_t at, char v) {
        std::string b = good;
        b[at] = v;
        return b;
    };
    // Byte 0 holds the version, byte 1 the language, and two-byte fields are addressed from byte 4
    // on. The error code matters as much as the refusal, since it tells a wrong kind of file from
    // a truncated one.
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"short header", good.substr(0, 20), kErrRead}, {"short block", good.substr(0, good.size() - 1), kErrRead},
        {"signature", with(2, 'X'), kErrSignature},     {"version", with(0, 3), kErrKind},
        {"language 0", with(1, 0), kErrLanguage},       {"language 29", with(1, 29), kErrLanguage},
        {"rule arrays", with(4 + 2 * 12, 1), kErrRead}, {"skipped block too long", with(4 + 2 * 9 + 1, 2), kErrRead},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(PhoneticModule::FromBytes(c.bytes, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    int error = 0;
    EXPECT_EQ(PhoneticModule::Open("/nonexistent/en.phon", 0, &error), nullptr);
    EXPECT_EQ(error, kErrOpen);
}

}  // namespace
}  // namespace lexspell

namespace lexspell {
namespace {

TEST(PhoneticModule, AccentTolerantComparisonAndGate)
{
    auto fr = InventedAccented(3, {"é", "è"});
    auto sv = InventedAccented(8, {"é"});
    ASSERT_TRUE(fr && sv);
    const struct {
        const PhoneticModule* phon;
        const char* typed;
        int typedClass;
        const char* stored;
        int expect;  // 0 match, 1 tolerated then differing, -1 below, 2 above
    } cases[] = {
        // Marker A: a stored accented letter matches its typed base letter.
        {fr.get(), "ecole", kCaseCapital, "école", 0},
        {fr.get(), "ecole", kCaseUpper, "école", 0},
        {fr.get(), "eleve", kCaseUpper, "élève", 0},
        {fr.get(), "eleve", kCaseCapital, "élève", 1},  // capitalised: only the first letter
        {fr.get(), "école", kCaseCapital, "ecole", 2},  // typed accent, stored plain
        {fr.get(), "école", kCaseLower, "école", 0},
        {fr.get(), "ecolz", kCaseUpper, "école", 1},
        {fr.get(), "ecola", kCaseLower, "ecolz", 1},  // an equal tolerant letter counts too
        {fr.get(), "trs", kCaseLower, "trz", -1},
        {fr.get(), "trz", kCaseLower, "trs", 2},
        {fr.get(), "trss", kCaseLower, "trs", 2},
        // Marker B: a typed optional accent matches the stored base letter;
        // a typed base letter matches a stored accent only in capitals.
        {sv.get(), "café", kCaseLower, "cafe", 0},
        {sv.get(), "cafe", kCaseLower, "café", -1},
        {sv.get(), "cafe", kCaseCapital, "café", -1},  // after the first letter: capitals only
        {sv.get(), "étz", kCaseLower, "eta", 1},
        {sv.get(), "cafe", kCaseUpper, "café", 0},
        {sv.get(), "eta", kCaseCapital, "éta", 0},
        {sv.get(), "eta", kCaseLower, "éta", -1},
    };
    for (const auto& c : cases) {
        int language = c.phon->Language();
        std::string typed = c.phon->WordKey(ProxFromUtf8(c.typed, language), false);
        std::string stored = c.phon->WordKey(ProxFromUtf8(c.stored, language), false);
        // The letter comparison only means something within one phonetic group. If the leading
        // bytes differed, they would settle the order before an accent was looked at.
        ASSERT_EQ(typed.substr(0, 2), stored.substr(0, 2)) << c.typed;
        int r = c.phon->AccentCompare(typed, c.typedClass, stored);
        // The result 1 is reserved for keys that differ after a tolerated letter, so it must be
        // told apart from larger values, which mean plainly above.
        int got = r == 0 ? 0 : r == 1 ? 1 : r < 0 ? -1 : 2;
        EXPECT_EQ(got, c.expect) << c.typed << " / " << c.stored << " class " << c.typedClass;
    }
    // Keys of different phonetic groups are ordered by their first bytes.
    EXPECT_LT(fr->AccentCompare(std::string("\x01\x01", 2), kCaseUpper, std::string("\x01\x02", 2)), 0);

    // The gate sees only the typed word. With language 3, "tete" passes in capitals but not when
    // capitalised, because there only the first letter may have lost an accent and t has none to
    // lose. "trs" has no such letter at all.
    const struct {
        int language;
        const char* word;
        int caseClass;
        bool gate;
    } gates[] = {
        {3, "ecole", kCaseLower, false},
        {3, "ecole", kCaseCapital, true},
        {3, "ecole", kCaseUpper, true},
        {3, "tete", kCaseCapital, false},
        {3, "tete", kCaseUpper, true},
        {3, "trs", kCaseUpper, false},
        {8, "café", kCaseLower, true},
        {8, "cafe", kCaseLower, false},
        {8, "cafe", kCaseUpper, true},
        {8, "eta", kCaseCapital, true},
        {8, "café", kCaseLower | kCaseIrregular, false},
        {1, "cafe", kCaseUpper, false},
    };
    for (const auto& g : gates)
        EXPECT_EQ(AccentGate(ProxFromUtf8(g.word, g.language), g.caseClass, g.language), g.gate)
            << g.language << " " << g.word << " " << g.caseClass;
}

}  // namespace
}  // namespace lexspell
