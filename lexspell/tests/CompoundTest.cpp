/*
 * Checks how VerifyContext::IsWord judges words built from parts: German compounds, and Polish and
 * Russian words with a prefix. CompoundSetup writes a small lexicon to a temporary file, opens it
 * and puts it on a search path; the tests hand that path to a VerifyContext with Init and then
 * call IsWord. ResultFlags and StatusAt report on the latest IsWord call, so they are read before
 * another word is checked.
 */
#include "lexspell/verify/Compound.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"
#include "lexspell/verify/Verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

// A lexicon of one language on a search path, verifying with compounds.
struct CompoundSetup {
    CompoundSetup(int language, const std::vector<std::string>& words, const char* letters = "äöüß") : language(language)
    {
        phon = PhoneticModule::FromBytes(WritePhoneticFile(InventedData(language, ProxFromUtf8(letters, language))), nullptr);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Lexicon::Open reads it.
        std::ofstream(file, std::ios::binary) << WriteLexicon(words, *phon, "", false);
        pool = MemPool::Alloc(4, 20);
        lex = Lexicon::Open(file.string(), 0, pool.get(), phon.get(), nullptr);
        dict = LexiconDictionary(lex.get());
        path = SearchPath::Alloc(1);
        path->Add(dict.get(), 0, 31);
    }
    ~CompoundSetup()
    {
        // The lexicon goes first, so that it no longer uses the file when the file is deleted.
        lex.reset();
        fs::remove(file);
    }
    int language;
    // The name varies with the process id alone, so two setups alive at once in one process would
    // share a file. Each test here makes one.
    fs::path file = fs::temp_directory_path() / ("compound-test-" + std::to_string(::getpid()) + ".lex");
    std::unique_ptr<PhoneticModule> phon;
    std::unique_ptr<MemPool> pool;
    std::unique_ptr<Lexicon> lex;
    std::unique_ptr<Dictionary> dict;
    std::unique_ptr<SearchPath> path;
};

TEST(CompoundWords, GermanSegmentation)
{
    CompoundSetup s(2, {"Zeitung", "Artikel", "Haus", "und", ProxFromUtf8("Tür", 2), "Bahn", "Garten"});
    ASSERT_TRUE(s.lex);
    const struct {
        std::string word;
        int flags;
        bool valid;
    } cases[] = {
        {"Zeitungsartikel", 29, true},
        {"Zeitungartikel", 29, false},  // -ung wants the linking s
        {"Hausund", 29, false},  // a function word may not end it
        {"Haushaus", 29, false},  // the same component twice
        {ProxFromUtf8("Haustür", 2), 29, true},
        {"Aufbahn", 29, true},  // a listed prefix and a component
        {"Gartenbahn", 29, true},
        {"zeitungsartikel", 29, false},  // the last part is capitalised
        {"Zeitungsartikel", 29 & ~kVerifyCompounds, false},
        {"Hausb", 29, false},  // five letters: never a compound
        {"Bahnsgarten", 29, true},  // a linking s
        {"Haussgarten", 29, false},  // no linking s after an s
    };
    VerifyContext ctx;
    for (const auto& c : cases) {
        // The flags differ between cases, so Init runs again for each word. 29 includes
        // kVerifyCompounds: with that bit cleared, Zeitungsartikel is refused.
        ctx.Init(s.path.get(), c.flags, 2);
        EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
        if (c.valid) { EXPECT_EQ(ctx.ResultFlags() & kResultCompound, kResultCompound) << c.word; }
    }
    ctx.Init(s.path.get(), 29, 2);
    ASSERT_TRUE(ctx.IsWord("Zeitungsartikel", nullptr));
    // Zeitung fills offsets 0 to 6, the linking s stands at 7 and artikel starts at 8. A component
    // is marked 1 at its start, the linking s 5.
    EXPECT_EQ(ctx.StatusAt(0), 1);
    EXPECT_EQ(ctx.StatusAt(7), 5);
    EXPECT_EQ(ctx.StatusAt(8), 1);
    ASSERT_TRUE(ctx.IsWord("Aufbahn", nullptr));
    // Auf is not in the word list; as a prefix it is marked 4, and bahn follows at offset 3 as a
    // component.
    EXPECT_EQ(ctx.StatusAt(0), 4);
    EXPECT_EQ(ctx.StatusAt(3), 1);
}

TEST(CompoundWords, PolishPrefixSearch)
{
    CompoundSetup s(23, {"dobry", "ladny"});
    ASSERT_TRUE(s.lex);
    // nie and naj are not in the lexicon, so they are known from the language's rules. One of them
    // may stand before a listed word; a doubled nie, nie alone, or an unlisted rest such as zly is
    // refused.
    const struct {
        const char* word;
        bool valid;
    } cases[] = {
        {"niedobry", true}, {"najladny", true}, {"nieniedobry", false}, {"nie", false}, {"niezly", false},
    };
    VerifyContext ctx;
    ctx.Init(s.path.get(), 29, 23);
    for (const auto& c : cases) EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
    ASSERT_TRUE(ctx.IsWord("niedobry", nullptr));
    EXPECT_EQ(ctx.StatusAt(0), 2);
    EXPECT_EQ(ctx.StatusAt(3), 1);
    EXPECT_FALSE(HasCompoundRules(1));
    EXPECT_TRUE(HasCompoundRules(14));
}

TEST(CompoundWords, RussianPrefixSearch)
{
    // The default letters of CompoundSetup are German, so the phonetic data for Russian needs the
    // Cyrillic letters passed in, small and capital.
    const char* cyrillic = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";
    CompoundSetup s(18, {ProxFromUtf8("хороший", 18), ProxFromUtf8("большой", 18), ProxFromUtf8("Москва", 18)}, cyrillic);
    ASSERT_TRUE(s.lex);
    const struct {
        const char* word;
        bool valid;
    } cases[] = {
        {"нехороший", true}, {"НЕХОРОШИЙ", true}, {"Небольшой", true}, {"ненехороший", false}, {"не", false},
        {"незлой", false},   {"немосква", false}, {"хороший", true},   {"нахороший", false},
    };
    VerifyContext ctx;
    ctx.Init(s.path.get(), 29, 18);
    for (const auto& c : cases) EXPECT_EQ(ctx.IsWord(ProxFromUtf8(c.word, 18), nullptr), c.valid) << c.word;
    ASSERT_TRUE(ctx.IsWord(ProxFromUtf8("нехороший", 18), nullptr));
    EXPECT_EQ(ctx.StatusAt(0), 2);
    EXPECT_EQ(ctx.StatusAt(2), 1);
    ASSERT_FALSE(ctx.IsWord(ProxFromUtf8("ненехороший", 18), nullptr));
    // A refused word keeps its marks. The rest after the first prefix begins at offset 2, since a
    // Cyrillic letter takes one byte after conversion, and holds 129: 128 on top of the 1 that an
    // accepted rest carries.
    EXPECT_EQ(ctx.StatusAt(2), 129);
}

}  // namespace
}  // namespace lexspell
