/*
 * Checks words against a search path that holds a core lexicon and a word cache. A VerifyContext
 * is bound to the path by Init and then asked about one word after another; besides the verdict,
 * it reports how the word was reached through result flags, a status map by byte position and the
 * accepting entry. These reports describe the latest IsWord call, so they are read before the next
 * one.
 */
#include "lexspell/verify/Verify.h"

#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/pool/PagePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexspell {
namespace {

// A path of a core lexicon and a word cache, as the editor sets one up.
struct Dictionaries {
    Dictionaries(int language, const std::vector<std::string>& coreWords, const std::vector<std::string>& cacheWords, int cacheFlags = 31)
    {
        core = CoreLexicon::FromBytes(WriteCoreLexicon(coreWords, language, nullptr), nullptr);
        cache = WordCache::Alloc(4096, 0, language);
        cache->Fill(cacheWords);
        coreDict = CoreDictionary(core.get());
        cacheDict = CacheDictionary(cache.get());
        path = SearchPath::Alloc(3);
        path->Add(coreDict.get(), 0, 31);
        path->Add(cacheDict.get(), 1, cacheFlags);
    }
    // The dictionaries are built on the raw pointers of core and cache, and the path on those of
    // the dictionaries. Members are destroyed in reverse order, so keep this sequence: users go
    // before what they point to.
    std::unique_ptr<CoreLexicon> core;
    std::unique_ptr<WordCache> cache;
    std::unique_ptr<Dictionary> coreDict, cacheDict;
    std::unique_ptr<SearchPath> path;
};

TEST(Verification, WordsPeriodsAndHyphens)
{
    Dictionaries s(1, {"word", "well", "known", "Berlin", "zigzag", "a", "the"}, {"etc.", "e.g."});
    // A final period is dropped if the word is valid without it; "etc." is stored with its period,
    // so it counts as an abbreviation and "etc" alone fails. kResultHyphens says that the word was
    // split, not that its parts were valid.
    const struct {
        const char* word;
        int flags;
        bool valid;
        int abbreviation;
        int result;
    } cases[] = {
        {"word", 29, true, 0, 0},
        {"Word", 29, true, 0, 0},
        {"word.", 29, true, 0, 0},
        {"etc.", 29, true, 1, 0},
        {"etc", 29, false, 0, 0},
        {"well-known", 29, true, 0, kResultHyphens},
        {"well-known.", 29, true, 0, kResultHyphens},
        {"well-knwon", 29, false, 0, kResultHyphens},
        {"-word", 29, false, 0, kResultHyphens},
        {"word-", 29, false, 0, kResultHyphens},
        {"well-known", 29 & ~kVerifyHyphens, false, 0, 0},
        {"berlin", 29, false, 0, 0},
        {"berlin", 29 | kVerifyFoundCounts, true, 0, kResultFoundCounts},
        {"wrod", 29, false, 0, 0},
        {"", 29, false, 0, 0},
        {".", 29, false, 0, 0},
    };
    VerifyContext ctx;
    for (const auto& c : cases) {
        ctx.Init(s.path.get(), c.flags, 1);
        // The value -1 shows that the output is written even for refused and empty words.
        int abbreviation = -1;
        EXPECT_EQ(ctx.IsWord(c.word, &abbreviation), c.valid) << c.word;
        EXPECT_EQ(abbreviation, c.abbreviation) << c.word;
        EXPECT_EQ(ctx.ResultFlags(), c.result) << c.word;
    }
    ctx.Init(s.path.get(), 29, 1);
    std::string longWord(64, 'a');
    EXPECT_FALSE(ctx.IsWord(longWord, nullptr));
    EXPECT_FALSE(ctx.IsWord(std::string(10000, 'x'), nullptr));
    EXPECT_FALSE(ctx.IsWord("\xff\xfe\x80\x01", nullptr));
}

TEST(Verification, StatusMapMarksParts)
{
    Dictionaries s(1, {"well", "known"}, {});
    VerifyContext ctx;
    ctx.Init(s.path.get(), 29, 1);
    EXPECT_FALSE(ctx.IsWord("well-knwon", nullptr));
    EXPECT_EQ(ctx.StatusAt(0), kStatusFound);
    EXPECT_EQ(ctx.StatusAt(4), kStatusBoundary);
    // The second part starts at byte 5, after four letters and the hyphen. It carries kStatusFound
    // as well as kStatusFailed, so only the latter tells a bad part.
    EXPECT_EQ(ctx.StatusAt(5), kStatusFound | kStatusFailed);
    EXPECT_FALSE(ctx.IsWord("well--known", nullptr));
    // The empty part between the two hyphens has no letter to mark, so the failure is put on the
    // boundary at byte 4.
    EXPECT_EQ(ctx.StatusAt(4), kStatusBoundary | kStatusFailed);
}

TEST(Verification, AlertAndDiskFlagsAndTheAcceptingEntry)
{
    Dictionaries s(1, {"word"}, {"slang"}, 31 | kEntryAlert);
    VerifyContext ctx;
    ctx.Init(s.path.get(), 29, 1);
    EXPECT_TRUE(ctx.IsWord("slang", nullptr));
    EXPECT_EQ(ctx.Alert(), 1);
    EXPECT_EQ(ctx.Disk(), 0);
    ASSERT_TRUE(ctx.Accepting());
    EXPECT_EQ(ctx.Accepting()->position, 1);
    // The same context is used without a new Init: the alert raised by "slang" must not remain for
    // the next word.
    EXPECT_TRUE(ctx.IsWord("word", nullptr));
    EXPECT_EQ(ctx.Alert(), 0);
    EXPECT_EQ(ctx.Accepting()->position, 0);
    auto full = SearchPath::Alloc(1);
    EXPECT_TRUE(full->Add(s.coreDict.get(), 0, 31));
    EXPECT_FALSE(full->Add(s.cacheDict.get(), 1, 31));
    EXPECT_EQ(full->Entries().size(), 1u);
}

TEST(Verification, GermanAndRussianRetries)
{
    // The literal is split after \xE1 because the following e would otherwise be read as a further
    // hex digit.
    Dictionaries de(2,
                    {"stra\xE1"
                     "e",
                     "fu\xE1"},
                    {});
    VerifyContext ctx;
    ctx.Init(de.path.get(), 29, 2);
    // The double S is retried as the stored \xE1 only for words in capitals, so "Strasse" fails;
    // "STRASE" has a single S and nothing to retry.
    const struct {
        const char* word;
        bool valid;
    } german[] = {{"STRASSE", true}, {"STRASSE.", true}, {"FUSS", true}, {"Strasse", false}, {"STRASE", false}};
    for (const auto& c : german) {
        EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
        if (c.valid) { EXPECT_EQ(ctx.ResultFlags() & kResultAccent, kResultAccent) << c.word; }
    }
    ctx.Init(de.path.get(), 29 & ~kVerifyAccent, 2);
    EXPECT_FALSE(ctx.IsWord("STRASSE", nullptr));
    // Russian: ЁЖ typed for the stored ЕЖ (ёж / еж).
    Dictionaries ru(18, {"\xE5\xE6"}, {});
    ctx.Init(ru.path.get(), 29, 18);
    EXPECT_TRUE(ctx.IsWord("\xA8\xC6", nullptr));
    // The retry changes only the first letter here; the second still has to match, and \xC7 is not
    // the capital of \xE6.
    EXPECT_FALSE(ctx.IsWord("\xA8\xC7", nullptr));
}

}  // namespace
}  // namespace lexspell
