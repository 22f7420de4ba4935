/*
 * Checks the core lexicon format from both ends: WriteCoreLexicon turns a word list into bytes,
 * and CoreLexicon::FromBytes reads them back for Words and Accepts. One test fixes the exact
 * bytes, so a change to the format shows up even if writer and reader change together. The others
 * cover lookup with typed capitals, words the format cannot hold, and files that must be rejected
 * with the right error code.
 */
#include "lexspell/lexicon/CoreLexicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lexspell {
namespace {

// Builds a string from numbers, because a plain literal would end at the first zero byte when
// turned into a std::string.
std::string Bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

TEST(CoreLexicon, FileLayoutByteForByte)
{
    std::vector<std::string> refused;
    std::string file = WriteCoreLexicon({"cat", "at", "an"}, 1, &refused);
    EXPECT_TRUE(refused.empty());
    std::string expected = Bytes({0, 1, 0, 0, 18, 0, 0, 0, 4, 0, 2, 0, 4, 0});
    expected += "atcn";  // letters by frequency, then code
    // A nibble is a letter's index in "atcn" or a count of shared letters. "an" is 0 and 3, so
    // 0x03; "at" keeps 1 letter of "an" and adds t, index 1, so 0x11; "cat" is 2, 0, 1 and the pad
    // 0, so 0x20 0x10.
    expected += Bytes({0x03, 0x11, 0x20, 0x10});  // "an" +1 "t" | "cat" and a pad nibble
    expected += Bytes({0, 0, 2, 0, 4, 0});  // group offsets and the end
    // Words of n letters occupy the groups from D[n] up to, but not including, D[n + 1]. Length 2
    // runs from 0 to 1 and length 3 from 1 to 2; a length without words has two equal neighbours.
    expected += Bytes({0, 0, 0, 0, 0, 0, 1, 0});  // D[0..3]
    for (int i = 4; i < 18; ++i) expected += Bytes({2, 0});
    EXPECT_EQ(file, expected);
    int error = -1;
    auto lex = CoreLexicon::FromBytes(expected, &error);
    ASSERT_TRUE(lex);
    EXPECT_EQ(error, 0);
    auto words = lex->Words();
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].first, "an");
    EXPECT_EQ(words[1].first, "at");
    EXPECT_EQ(words[2].first, "cat");
}

TEST(CoreLexicon, EveryWordIsFoundAndNonWordsAreNot)
{
    // Enough words of one length for several groups, words sharing long
    // prefixes, and letters beyond the fifteen of one nibble.
    std::vector<std::string> words = {"Berlin", "a",          "the",     "then", "there", "these",    "they",
                                      "don't",  "well-known", "caf\x82", "NASA", "zebra", "quixotic", "jukebox"};
    // Adds 26 times 6 words of six letters, with b stepping through a, f, k, p, u and z. "stzyed"
    // below is therefore a near miss: y is not one of the steps.
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; b += 5) words.push_back(std::string("st") + a + b + "ed");
    std::vector<std::string> refused;
    std::string file = WriteCoreLexicon(words, 1, &refused);
    ASSERT_FALSE(file.empty());
    // The streamed part is evaluated when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(refused.empty()) << refused.front();
    int error = -1;
    auto lex = CoreLexicon::FromBytes(file, &error);
    ASSERT_TRUE(lex);
    for (const std::string& w : words) EXPECT_TRUE(lex->Accepts(w)) << w;
    // Capitals in an entry are binding: "Berlin" does not admit "berlin", nor "NASA" "Nasa". Parts
    // of entries, such as "th", "don" and "well", are not words either.
    const char* notWords[] = {"berlin",           "th",  "thee", "theirs", "stzyed", "zebras", "nasa", "Nasa", "BErlin", "",
                              "abcdefghijklmnop", "don", "well", "x",      "the1"};
    for (const char* w : notWords) EXPECT_FALSE(lex->Accepts(w)) << w;
    // Typed case: a lower-case word may be typed capitalised or in capitals.
    for (const char* w : {"The", "THE", "BERLIN", "Zebra", "Don't", "CAF\x90"}) EXPECT_TRUE(lex->Accepts(w)) << w;
}

TEST(CoreLexicon, WordsItCannotHoldAreRefused)
{
    std::vector<std::string> refused;
    std::string file = WriteCoreLexicon({"apple", "Zulus", "McCoy", "abcdefghijklmnop", "a1b", "pear"}, 1, &refused);
    // Sorted in byte order, so that the check does not depend on the order of refusal; capitals
    // come before small letters.
    std::sort(refused.begin(), refused.end());
    // Zulus (class 2) would end the last group of its length.
    EXPECT_EQ(refused, (std::vector<std::string>{"McCoy", "Zulus", "a1b", "abcdefghijklmnop"}));
    auto lex = CoreLexicon::FromBytes(file, nullptr);
    ASSERT_TRUE(lex);
    EXPECT_TRUE(lex->Accepts("apple"));
    EXPECT_FALSE(lex->Accepts("Zulus"));
}

TEST(CoreLexicon, DamagedFilesAreRefused)
{
    std::string good = WriteCoreLexicon({"an", "at", "cat", "dog"}, 1, nullptr);
    std::string wrongKind = good;
    wrongKind[0] = 2;
    std::string noLanguage = good;
    noLanguage[1] = 0;
    std::string foreign = good;
    foreign[1] = 29;
    std::string badOffset = good;
    // A group offset far beyond the block (after the header, the letters
    // and the block).
    size_t letters = static_cast<uint8_t>(good[8]), block = static_cast<uint8_t>(good[12]);
    // The 14-byte header, the letters and the block come first. Offsets take two bytes, low byte
    // first, so index 3 is the high byte of the second one, which becomes at least 0x7F00, or
    // 32512.
    badOffset[14 + letters + block + 3] = 0x7F;
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 3), kErrRead},
        {"header only", good.substr(0, 10), kErrRead},
        {"kind", wrongKind, kErrKind},
        {"language 0", noLanguage, kErrLanguage},
        {"language 29", foreign, kErrLanguage},
        {"offsets", badOffset, kErrRead},
    };
    for (const auto& c : cases) {
        // Starts at 0 so that a code left over from the previous case cannot satisfy the check.
        int error = 0;
        EXPECT_EQ(CoreLexicon::FromBytes(c.bytes, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    int error = 0;
    EXPECT_EQ(CoreLexicon::Open("/nonexistent/core.lex", 0, &error), nullptr);
    EXPECT_EQ(error, kErrOpen);
}

}  // namespace
}  // namespace lexspell
