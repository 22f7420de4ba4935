/*
 * Checks the proposals CorrectContext makes for mistyped words: which ones appear, in what order,
 * with what scores, and how they take over the typed word's capitals and endings. Corrector
 * bundles a core lexicon built in memory, a search path and an initialised context; the phonetic
 * test builds its own path from a lexicon file and a user word list. Init sets path, passes and
 * language before Correct or Insert is called. Scores and Sources run parallel to the proposals of
 * the latest Correct call.
 */
#include "lexspell/correct/Correct.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"

#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/wordlist/WordList.h"
#include "lexspell/tests/InventedPhonetics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <string>
#include <vector>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

// A core lexicon of the given words with a context ready to correct against it. The dictionary,
// the path and the context are handed raw pointers to the members before them, so the declaration
// order matters: destruction runs backwards and ends with the lexicon.
struct Corrector {
    Corrector(int language, const std::vector<std::string>& words)
    {
        // Words the format cannot hold are dropped without notice here, because no list for
        // refused words is passed.
        core = CoreLexicon::FromBytes(WriteCoreLexicon(words, language, nullptr), nullptr);
        dict = CoreDictionary(core.get());
        path = SearchPath::Alloc(1);
        path->Add(dict.get(), 0, 31);
        ctx.Init(path.get(), kCorrectEdit | kCorrectPhonetic, language);
    }
    std::unique_ptr<CoreLexicon> core;
    std::unique_ptr<Dictionary> dict;
    std::unique_ptr<SearchPath> path;
    CorrectContext ctx;
};

TEST(Correction, EditKindsScore)
{
    // An exact match scores 65535, and an error lowers it: a swap by 9, an accent by 2, both
    // together by 11, which gives 65524. The accented letter stands in a literal of its own
    // because a hex escape takes in all hex digits that follow, and the c of "cole" is one.
    const struct {
        const char* typed;
        const char* candidate;
        uint32_t score;
    } cases[] = {
        {"the", "the", 65535},
        {"\x82"
         "cole",
         "ecole", 65533},  // an accent only: equal, less 2
        {"ecole",
         "\x82"
         "cole",
         65533},
        {"teh", "the", 65526},  // swapped
        {"thee", "there", 65485},  // a letter missing from the typed word
        {"there", "thee", 65501},  // a letter too many
        {"rhe", "the", 65480},  // the first letter changed
        {"tge", "the", 65464},  // another letter changed
        {"t\x82h", "the", 65524},  // swapped, and an accent
    };
    for (const auto& c : cases) {
        // A fresh lexicon for each case leaves one word within reach, so the list must hold
        // exactly that candidate and its score.
        Corrector k(1, {c.candidate, "zzzzzzzz"});
        const auto& result = k.ctx.Correct(c.typed, false);
        ASSERT_EQ(k.ctx.Scores().size(), 1u) << c.typed;
        EXPECT_EQ(k.ctx.Scores()[0], c.score) << c.typed;
        ASSERT_EQ(result.size(), 1u) << c.typed;
        EXPECT_EQ(result[0], c.candidate) << c.typed;
    }
    // Two errors: nothing.
    Corrector k(1, {"house", "zzzzzzzz"});
    EXPECT_TRUE(k.ctx.Correct("hsoeu", false).empty());
    EXPECT_TRUE(k.ctx.Correct("", false).empty());
}

TEST(Correction, RankingAndTheEditFloor)
{
    // The accent-only match leads with 65533. The other three words each have one letter more than
    // the typed word and compete for ranks 1 to 3; their order among themselves is not checked.
    Corrector k(1, {"\x82"
                    "cole",
                    "ecoles", "escole", "eccole", "zzzzzzzz"});
    const auto& result = k.ctx.Correct("ecole", false);
    ASSERT_GE(result.size(), 3u);
    EXPECT_EQ(result[0], "\x82"
                         "cole");
    // From rank 2 on, scores are the floor less the rank.
    auto scores = k.ctx.Scores();
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores[0], 65533u);
    // A missing letter alone would score far above 55808, so from this rank on the score shows the
    // place in the list and no longer the kind of error: 55806 here, 55805 next.
    EXPECT_EQ(scores[2], 55808u - 2);
    EXPECT_EQ(scores[3], 55808u - 3);
}

TEST(Correction, TheListKeepsSixteenAndRaisesItsCutOff)
{
    CorrectContext ctx;
    // Insert works on the list alone, so no search path is needed.
    ctx.Init(nullptr, 3, 1);
    uint32_t cutoff = 0;
    // Fills the list with scores 100 down to 85. The returned cut-off is one more than the last
    // score, 85 + 1 = 86, so a newcomer must beat the weakest entry, not just equal it.
    for (int i = 0; i < 16; ++i) cutoff = ctx.Insert("w" + std::to_string(i), 1, 100 - static_cast<uint32_t>(i));
    EXPECT_EQ(cutoff, 86u);  // the last went in at rank 15
    EXPECT_EQ(ctx.Insert("weak", 1, 50), 86u);
    EXPECT_EQ(ctx.Scores().back(), 85u);
    // The same word again with a better score moves up; no duplicate.
    ctx.Insert("w15", 1, 99);
    // w15 leaves the last place with its old 85 and joins w1 at 99. The list now reads 100, 99,
    // 99, 98 and so on down to 86, still sixteen entries.
    auto scores = ctx.Scores();
    ASSERT_EQ(scores.size(), 16u);
    EXPECT_EQ(scores[1], 99u);
    EXPECT_EQ(scores[2], 99u);
    EXPECT_EQ(scores.back(), 86u);
    // A better word enters a full list at the front, and the size stays at sixteen, so an entry
    // has to give way.
    ctx.Insert("new", 1, 1000);
    EXPECT_EQ(ctx.Scores().front(), 1000u);
    EXPECT_EQ(ctx.Scores().size(), 16u);
}

TEST(Correction, CandidatesTakeTheTypedWordsManner)
{
    Corrector k(1, {"the", "dogs", "dog", "zzzzzzzz"});
    // The full stop, 's or bare apostrophe is set aside, the rest is corrected, and the ending is
    // put back: "Dgo's" becomes "Dog" plus "'s". With capital set, even a word typed in small
    // letters gets a capitalised proposal.
    const struct {
        const char* typed;
        bool capital;
        const char* first;
    } cases[] = {
        {"teh", false, "the"},   {"Teh", false, "The"},     {"TEH", false, "THE"},     {"teh", true, "The"},
        {"teh.", false, "the."}, {"teh's", false, "the's"}, {"dgos'", false, "dogs'"}, {"Dgo's", false, "Dog's"},
    };
    for (const auto& c : cases) {
        const auto& result = k.ctx.Correct(c.typed, c.capital);
        ASSERT_FALSE(result.empty()) << c.typed;
        EXPECT_EQ(result[0], c.first) << c.typed;
        ASSERT_EQ(k.ctx.Sources().size(), result.size());
        // Sources names the search path entry behind a proposal; 0 is the position Corrector gave
        // to Add.
        EXPECT_EQ(k.ctx.Sources()[0]->position, 0);
    }
    // A bare apostrophe wants a candidate ending in s.
    EXPECT_TRUE(k.ctx.Correct("dgo'", false).empty());
}

TEST(Correction, LongAndStrangeWordsDoNotBreakIt)
{
    Corrector k(1, {"the", "zzzzzzzz"});
    EXPECT_TRUE(k.ctx.Correct(std::string(10000, 'q'), false).empty());
    // These two calls have no expected result; the test is that they return. The first word has 65
    // letters, the second holds control characters and bytes above 127.
    k.ctx.Correct(std::string(63, 't') + "he", false);
    k.ctx.Correct("\xff\x01\x08\x80", false);
    // CoreLexicon::FromBytes refuses language 0, so there are no words to propose and the answer
    // must be an empty list.
    Corrector none(0, {"the"});
    EXPECT_TRUE(none.ctx.Correct("teh", false).empty());
}

TEST(Correction, ElidedFormsAndPronounsAreSplitOffAndGivenBack)
{
    // The lists are compared whole, so an extra proposal fails a case too. "aache" is one error
    // from "ache", "hache" and "vache", yet after l' just "ache" may stay. "fex" is one error from
    // both "fes" and "fe": -ho picks "fes", which ends in a consonant, and 'ns picks "fe", which
    // ends in a vowel. A quotation mark after the apostrophe is given back as well.
    const struct {
        int language;
        std::vector<std::string> words;
        const char* typed;
        std::vector<std::string> result;  // in order
    } cases[] = {
        // French: the rest must admit the elision (vowel, mute h).
        {3,
         {"\x82"
          "cole",
          "hache", "vache", "ache"},
         "l'ecole",
         {"l'\x82"
          "cole"}},
        {3,
         {"\x82"
          "cole",
          "hache", "vache", "ache"},
         "L'ecole",
         {"L'\x82"
          "cole"}},
        {3,
         {"\x82"
          "cole",
          "hache", "vache", "ache"},
         "l'aache",
         {"l'ache"}},
        {3,
         {"\x82"
          "cole",
          "hache", "vache", "ache"},
         "qu'\"aache",
         {"qu'\"ache"}},
        // Italian: the vowels the elided form allows.
        {5, {"anno", "inno", "onno"}, "dell'unno", {"dell'anno", "dell'inno", "dell'onno"}},
        {5, {"anno", "inno", "onno"}, "n'unno", {"n'anno"}},
        // Catalan: elided articles, and pronouns after a letter that suits them.
        {17, {"home", "porta", "fes", "fe"}, "l'hame", {"l'home"}},
        {17, {"home", "porta", "fes", "fe"}, "prta'ns", {"porta'ns"}},
        {17, {"home", "porta", "fes", "fe"}, "fex-ho", {"fes-ho"}},
        {17, {"home", "porta", "fes", "fe"}, "fex'ns", {"fe'ns"}},
        // Nothing but the pieces: the whole word is corrected.
        {3, {"le", "la"}, "l'", {"la", "le"}},
    };
    for (const auto& c : cases) {
        Corrector k(c.language, c.words);
        EXPECT_EQ(k.ctx.Correct(c.typed, false), c.result) << c.typed;
    }
    // French capitals typed without accents are proposed without them.
    Corrector french(3, {ProxFromUtf8("école", 3), ProxFromUtf8("garçon", 3)});
    // The accent is dropped when its letter is proposed as a capital but was typed bare: ECOLLE
    // and Ecolle lose it, ÉCOLLE keeps it, and small ecolle gains it. The cedilla is not treated
    // this way: GARCOON still yields GARÇON.
    const struct {
        const char* typed;
        const char* first;
    } capitals[] = {{"ECOLLE", "ECOLE"}, {"ÉCOLLE", "ÉCOLE"}, {"Ecolle", "Ecole"}, {"ecolle", "école"}, {"GARCOON", "GARÇON"}};
    for (const auto& c : capitals) {
        const auto& result = french.ctx.Correct(ProxFromUtf8(c.typed, 3), false);
        ASSERT_FALSE(result.empty()) << c.typed;
        EXPECT_EQ(result[0], ProxFromUtf8(c.first, 3)) << c.typed;
    }
    CorrectContext ctx;
    for (int language : {1, 3, 5, 6, 8, 10, 13, 17}) EXPECT_TRUE(ctx.Init(nullptr, 3, language)) << language;
    // The path is null in both loops, so the language alone decides the result. 2 and 18 are
    // refused here although VerifyContext checks words in them.
    for (int language : {2, 4, 11, 18}) EXPECT_FALSE(ctx.Init(nullptr, 3, language)) << language;
}

// Words that sound alike, from a lexicon and a user word list: the
// phonetic pass scores the words of the typed word's phonetic group.
TEST(Correction, PhoneticPassProposesWordsThatSoundAlike)
{
    PhoneticData data = InventedEnglishData();
    // Gives all 256 entries of both tables the same value, so the weights cannot favour one letter
    // over another.
    data.weightsA = data.weightsB = std::string(256, '\x09');
    auto phon = PhoneticModule::FromBytes(WritePhoneticFile(data), nullptr);
    ASSERT_TRUE(phon);
    fs::path file = fs::temp_directory_path() / ("phonetic-pass-" + std::to_string(::getpid()) + ".lex");
    std::ofstream(file, std::ios::binary) << WriteLexicon(
        {"bead", "bed", "bread", "abide", "bedded", "bid", "cat", "dab", "Bede", "embedded", "bedstead"}, *phon, "", false);
    auto pool = MemPool::Alloc(4, 20);
    auto lex = Lexicon::Open(file.string(), 0, pool.get(), phon.get(), nullptr);
    // An open file stays readable after its name is removed on POSIX systems. Removing it before
    // the check leaves nothing behind if opening failed.
    fs::remove(file);
    ASSERT_TRUE(lex);
    fs::path listFile = fs::temp_directory_path() / ("phonetic-pass-" + std::to_string(::getpid()) + ".usr");
    auto list = WordList::Open(listFile.string(), kListCreate, pool.get(), phon.get(), nullptr);
    ASSERT_TRUE(list);
    list->Add("bedsit");
    list->Add("Bedford");
    // Added and deleted again, so that the list has held a word which must not come back as a
    // proposal.
    list->Delete("Bedford");
    auto dict = LexiconDictionary(lex.get());
    auto user = WordListDictionary(list.get());
    auto path = SearchPath::Alloc(2);
    // The lexicon sits at position 0 and the user list at 1, the numbers that the source field of
    // the cases refers to.
    path->Add(dict.get(), 0, 31);
    path->Add(user.get(), 1, 31);
    CorrectContext ctx;
    ctx.Init(path.get(), kCorrectEdit | kCorrectPhonetic, 1);
    const struct {
        const char* typed;
        std::vector<std::string> first;  // the first proposals, in order
        int source;  // position of the first one's entry
    } cases[] = {
        {"bread", {"bread", "bead"}, 0}, {"catt", {"cat"}, 0},         {"cta", {"cat"}, 0},
        {"abyde", {"abide"}, 0},         {"bedsted", {"bedstead"}, 0}, {"Beed", {"Bede", "Bead", "Bed"}, 0},
        {"bedsitt", {"bedsit"}, 1},
    };
    for (const auto& c : cases) {
        const auto& result = ctx.Correct(c.typed, false);
        // Just the leading proposals are fixed; more may follow. The size check comes first
        // because the range below would otherwise run past the end.
        ASSERT_GE(result.size(), c.first.size()) << c.typed;
        EXPECT_EQ(std::vector<std::string>(result.begin(), result.begin() + static_cast<long>(c.first.size())), c.first) << c.typed;
        EXPECT_EQ(ctx.Sources()[0]->position, c.source) << c.typed;
        std::vector<uint32_t> scores = ctx.Scores();
        // Read backwards the scores must rise or stay level, so the list itself never climbs from
        // one rank to the next.
        EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend())) << c.typed;
        // Words of another phonetic group are never proposed.
        EXPECT_EQ(std::count(result.begin(), result.end(), "dab"), 0) << c.typed;
    }
    EXPECT_TRUE(ctx.Correct("x", false).empty());
    // A word deleted from the user's list is not proposed.
    const auto& deleted = ctx.Correct("Bedfort", false);
    EXPECT_EQ(std::count(deleted.begin(), deleted.end(), "Bedford"), 0);
    ASSERT_EQ(list->Lookup("Bedford"), 0);
    // Sounding alike is not enough without the phonetic flag.
    ctx.Init(path.get(), kCorrectEdit, 1);
    // "bed" is also just one letter from "bedd", so the empty answer shows that the edit flag by
    // itself does not bring in words from this path.
    EXPECT_TRUE(ctx.Correct("bedd", false).empty());
    // Closes the list before its file is deleted.
    list.reset();
    fs::remove(listFile);
}

}  // namespace
}  // namespace lexspell
