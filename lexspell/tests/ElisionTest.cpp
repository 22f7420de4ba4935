/*
 * Checks how VerifyContext handles apostrophes and hyphens that join a word to an elided form or a
 * pronoun, in English, French, Italian and Catalan. Path puts a core lexicon built in memory on a
 * search path, and the tests call Init with that path, the flags and the language, then IsWord
 * word by word. Besides the verdict they read the marks: the part before the word, the boundary,
 * the word itself and the ending each have their own status at their starting offset.
 */
#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/verify/Verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexspell {
namespace {

// The dictionary and the path are handed raw pointers to the members before them, so a Path must
// outlive the VerifyContext calls that use it.
struct Path {
    Path(int language, const std::vector<std::string>& words)
    {
        core = CoreLexicon::FromBytes(WriteCoreLexicon(words, language, nullptr), nullptr);
        dict = CoreDictionary(core.get());
        path = SearchPath::Alloc(1);
        path->Add(dict.get(), 0, 31);
    }
    std::unique_ptr<CoreLexicon> core;
    std::unique_ptr<Dictionary> dict;
    std::unique_ptr<SearchPath> path;
};

TEST(Elision, ApostropheS)
{
    Path p(1, {"John", "dog", "dogs", "well", "known", "zigzag"});
    // The apostrophe alone is accepted after "dogs", which ends in s, but not after "dog".
    // "well-John's" shows that the ending also works on the last piece of a hyphenated word.
    const struct {
        const char* word;
        int flags;
        bool valid;
    } cases[] = {
        {"John's", 29, true},      {"dog's", 29, true},
        {"dogs'", 29, true},       {"DOG'S", 29, true},
        {"dog'", 29, false},       {"dog'x", 29, false},
        {"dog'ss", 29, false},     {"'s", 29, false},
        {"cat's", 29, false},      {"John's", 29 & ~kVerifyElision, false},
        {"well-John's", 29, true},
    };
    VerifyContext ctx;
    for (const auto& c : cases) {
        // Init runs for each case because the flags differ. 29 includes kVerifyElision: with that
        // bit cleared, "John's" is refused.
        ctx.Init(p.path.get(), c.flags, 1);
        EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
    }
    ctx.Init(p.path.get(), 29, 1);
    ASSERT_TRUE(ctx.IsWord("dog's", nullptr));
    EXPECT_EQ(ctx.ResultFlags() & kResultElision, kResultElision);
    // "dog" starts at 0, the apostrophe is at 3 and the s at 4, where 6 marks an ending that
    // belongs to the rules and not to the lexicon.
    EXPECT_EQ(ctx.StatusAt(0), kStatusFound);
    EXPECT_EQ(ctx.StatusAt(3), kStatusBoundary);
    EXPECT_EQ(ctx.StatusAt(4), 6);
}

TEST(Elision, FrenchArticlesAndPronouns)
{
    Path p(3, {"\x82"
               "cole",
               "homme", "hibou", "table", "il", "elle", "zigzag"});
    // The rest must be a listed word that admits the elision: "homme" does, "hibou" and "table" do
    // not. y is not in the lexicon, yet "j'y" passes and "lorsqu'y" fails, so the elided form
    // itself decides what may follow.
    const struct {
        const char* word;
        bool valid;
    } cases[] = {
        {"l'\x82"
         "cole",
         true},
        {"L'\x82"
         "cole",
         true},
        {"l'homme", true},
        {"l'hibou", false},
        {"l'table", false},
        {"qu'il", true},
        {"jusqu'elle", true},
        {"j'y", true},
        {"lorsqu'y", false},
        {"x'il", false},
        {"l'", false},
        {"l'\"homme", true},
        {"d'", false},
    };
    VerifyContext ctx;
    ctx.Init(p.path.get(), 29, 3);
    for (const auto& c : cases) EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
    ASSERT_FALSE(ctx.IsWord("l'table", nullptr));
    EXPECT_EQ(ctx.StatusAt(0), kStatusPrefix);
    EXPECT_EQ(ctx.StatusAt(1), kStatusBoundary);
    // "table" is in the lexicon, hence found, but it cannot follow l', hence failed. The two bits
    // together tell this apart from an unknown word.
    EXPECT_EQ(ctx.StatusAt(2), kStatusFound | kStatusFailed);
}

TEST(Elision, FrenchInversion)
{
    Path p(3, {"donne", "prend", "va", "est", "dit", "a", "mange", "zigzag"});
    // "donne", ending in a vowel, needs the t between hyphens, while "prend" must not have it. The
    // pronouns and the t are absent from the lexicon, so taking the pieces one by one could not
    // make these words valid. An elided form may come in front as well, as in "qu'a-t-on".
    const struct {
        const char* word;
        bool valid;
    } cases[] = {
        {"donne-t-il", true},  {"va-t-elle", true},   {"prend-il", true},  {"est-ce", false},   {"dit-on", true},    {"Dit-ON", true},
        {"prend-t-il", false}, {"donne-il", false},   {"qu'a-t-on", true}, {"l'est-il", true},  {"x'est-il", false}, {"dit-dit-il", false},
        {"-t-il", false},      {"mange-t-ils", true}, {"va-t-", false},    {"zog-t-il", false},
    };
    VerifyContext ctx;
    ctx.Init(p.path.get(), 29, 3);
    for (const auto& c : cases) EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
    ASSERT_TRUE(ctx.IsWord("donne-t-il", nullptr));
    EXPECT_EQ(ctx.ResultFlags() & kResultElision, kResultElision);
    // "donne" fills offsets 0 to 4 and the first hyphen is at 5. The t and the second hyphen
    // follow, so the pronoun starts at 8.
    EXPECT_EQ(ctx.StatusAt(5), kStatusBoundary);
    EXPECT_EQ(ctx.StatusAt(8), 6);
}

TEST(Elision, ItalianArticlesAndPrepositions)
{
    Path p(5, {"amico", "anno", "estate", ProxFromUtf8("è", 5), "ho", "hanno", "hotel", "uomo", "isola", "zio"});
    // The elided forms differ in what they accept: c' takes "è" but not "amico", and un' takes
    // "isola" but n' does not. Words in h are judged one by one: m' takes "hotel" and refuses
    // "hanno", while dell' does the reverse.
    const struct {
        std::string word;
        bool valid;
    } cases[] = {
        {"l'amico", true},    {"L'amico", true}, {"dell'anno", true}, {"quest'estate", true}, {ProxFromUtf8("c'è", 5), true},
        {"c'amico", false},   {"l'ho", true},    {"m'hanno", false},  {"l'hotel", true},      {"dell'hotel", false},
        {"dell'hanno", true}, {"m'hotel", true}, {"gliel'ho", false}, {"un'isola", true},     {"n'isola", false},
        {"l'zio", false},     {"l'", false},     {"x'amico", false},  {"l'\"amico", true},    {"fors'uomo", false},
        {"terz'uomo", false},
    };
    VerifyContext ctx;
    ctx.Init(p.path.get(), 29, 5);
    for (const auto& c : cases) EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
    ASSERT_FALSE(ctx.IsWord("n'isola", nullptr));
    EXPECT_EQ(ctx.StatusAt(0), kStatusPrefix);
    EXPECT_EQ(ctx.StatusAt(1), kStatusBoundary);
    // As with French "l'table", the word is known and the combination is what fails.
    EXPECT_EQ(ctx.StatusAt(2), kStatusFound | kStatusFailed);
}

TEST(Elision, CatalanArticlesAndEnclitics)
{
    Path p(17, {"porta", "obre", "fes", "home", "aigua", "dona", "ho", "compreu", "hi", "zigzag"});
    // 'ns wants a vowel before it and -ho or -hi the opposite. "compreu" sides with the consonants
    // despite its u: "compreu-ho" is valid and "compreu'ns" is not. Pronouns may be chained, as in
    // "fes-me-la", and an article and a pronoun may surround one word.
    const struct {
        const char* word;
        bool valid;
    } cases[] = {
        {"porta'ns", true},    {"obre'ns", true},   {"fes-ho", true},   {"compreu-ho", true}, {"fes-me-la", true}, {"dona'm", true},
        {"Porta'ns", true},    {"l'home", true},    {"d'aigua", true},  {"L'home", true},     {"l'home'ns", true}, {"fes'ns", false},
        {"compreu'ns", false}, {"porta-ho", false}, {"l'porta", false}, {"l'", false},        {"x'home", false},   {"porta'x", false},
        {"zog'ns", false},     {"'ns", false},      {"fes-hi", true},   {"home-hi", false},
    };
    VerifyContext ctx;
    ctx.Init(p.path.get(), 29, 17);
    for (const auto& c : cases) EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
    // A vowel before a hyphen's pronoun fails the boundary, and the pieces
    // are then not taken one by one.
    ASSERT_FALSE(ctx.IsWord("porta-ho", nullptr));
    EXPECT_EQ(ctx.StatusAt(5), kStatusBoundary | kStatusFailed);
    // "porta" and "ho" are both listed, so a check piece by piece would accept the word; the clear
    // bit shows that this did not happen.
    EXPECT_EQ(ctx.ResultFlags() & kResultHyphens, 0);
    ASSERT_TRUE(ctx.IsWord("l'home'ns", nullptr));
    // The offsets are l at 0, the first apostrophe at 1, "home" from 2 to 5, the second apostrophe
    // at 6 and "ns" at 7, so one word carries marks for both sides.
    EXPECT_EQ(ctx.StatusAt(0), kStatusPrefix);
    EXPECT_EQ(ctx.StatusAt(1), kStatusBoundary);
    EXPECT_EQ(ctx.StatusAt(2), kStatusFound);
    EXPECT_EQ(ctx.StatusAt(6), kStatusBoundary);
    EXPECT_EQ(ctx.StatusAt(7), 6);
    ASSERT_FALSE(ctx.IsWord("l'porta", nullptr));
    EXPECT_EQ(ctx.StatusAt(2), kStatusFound | kStatusFailed);
}

}  // namespace
}  // namespace lexspell
