// The word rules of a lexicon's lookup: enclitic pronouns (Spanish,
// Italian, Portuguese) and the suffix rule, over small lexicons written
// with paradigm codes.
#include "lexspell/charset/Charsets.h"
#include "lexspell/charset/Errors.h"
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/verify/Verify.h"
#include "lexspell/tests/InventedPhonetics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

// A lexicon of `words` (UTF-8, with paradigm codes) opened from a file.
struct Opened {
    static PhoneticData Data(int language)
    {
        PhoneticData d = InventedData(language, ProxFromUtf8("áéíóúñüàèìòùãõâêôç", language));
        d.weightsA = d.weightsB = std::string(256, '\x09');
        return d;
    }
    Opened(int language, const std::vector<std::pair<const char*, int>>& words, const SuffixTables* suffixes = nullptr)
        : phon(PhoneticModule::FromBytes(WritePhoneticFile(Data(language)), nullptr))
    {
        std::vector<LexiconWord> list;
        for (const auto& [w, p] : words) list.push_back({ProxFromUtf8(w, language), p});
        std::string bytes = WriteLexiconWords(list, *phon, "", false, suffixes);
        std::ofstream(path, std::ios::binary) << bytes;
        pool = MemPool::Alloc(2, 4);
        int error = 0;
        lex = Lexicon::Open(path.string(), 0, pool.get(), phon.get(), &error);
    }
    ~Opened() { fs::remove(path); }
    bool Accepts(const char* utf8)
    {
        int value = 0;
        return lex->Accepts(ProxFromUtf8(utf8, lex->Language()), &value);
    }
    fs::path path = fs::temp_directory_path() / ("clitic-test-" + std::to_string(::getpid()) + ".lex");
    std::unique_ptr<PhoneticModule> phon;
    std::unique_ptr<MemPool> pool;
    std::unique_ptr<Lexicon> lex;
};

struct Case {
    const char* word;
    bool valid;
};

void ExpectCases(Opened& o, const std::vector<Case>& cases)
{
    ASSERT_TRUE(o.lex);
    for (const Case& c : cases) EXPECT_EQ(o.Accepts(c.word), c.valid) << c.word;
}

TEST(Clitics, Spanish)
{
    // Code 0 takes every pronoun, 7 none of these forms, 8 none at all.
    Opened o(4, {{"dar", 0}, {"di", 0}, {"da", 0}, {"compra", 0}, {"dando", 0}, {"ve", 7}, {"mira", 8}, {"poner", 0}, {"quita", 0}});
    ExpectCases(o,
                {
                    {"darlo", true},    {"dármelo", true},  {"dárlo", false},  {"darmelo", false}, {"ponerlo", true},   {"dímelo", true},
                    {"dimelo", false},  {"dame", true},     {"dáme", false},   {"cómpralo", true}, {"compralo", false}, {"COMPRALO", true},
                    {"dándolo", true},  {"dandolo", false}, {"DANDOLO", true}, {"vete", false},    {"míralo", false},   {"quítalo", true},
                    {"quitalo", false}, {"lo", false},      {"dar", true},     {"zarlo", false},
                });
}

TEST(Clitics, Italian)
{
    // da' (code 10) takes the doubled pronouns; fare (0) infinitives;
    // dicendo (2) gerund pronouns but not la; lavarsi (21) the reflexive.
    Opened o(5, {{"da'", 10}, {"fare", 0}, {"dicendo", 2}, {"lavarsi", 21}, {"lavandosi", 21}, {"porta", 1}});
    ExpectCases(o, {
                       {"dammi", true},
                       {"dami", false},
                       {"farlo", true},
                       {"farmelo", true},
                       {"fargli", true},
                       {"dicendolo", true},
                       {"dicendola", false},
                       {"lavarmi", true},
                       {"lavandomi", true},
                       {"lavandola", false},
                       {"portala", true},
                       {"portami", true},
                       {"portalla", false},
                       {"zarlo", false},
                       {"la", false},
                       {"Farlo", true},
                   });
}

TEST(Clitics, Portuguese)
{
    // dá (13 'n') takes most clitics; diria (15 'p') takes se; come (11 'l')
    // only with a mesoclisis; fá (1) is no word alone; Lisboa (25) only
    // with its capital.
    Opened o(11, {{"dá", 13}, {"diria", 15}, {"come", 11}, {"comerá", 11}, {"fá", 1}, {"lisboa", 25}});
    ExpectCases(o, {
                       {"dá-lo", true},
                       {"dá-xx", false},
                       {"dir-se-ia", true},
                       {"dir-se", false},
                       {"come-se", false},
                       {"comer-se-á", true},
                       {"fá", false},
                       {"fá-lo", true},
                       {"lisboa", false},
                       {"Lisboa", true},
                       {"dá-se-lo", false},
                       {"dálo", false},
                       {"-lo", false},
                   });
}

TEST(Clitics, SuffixRule)
{
    // Row 1 takes ed and s, row 2 ing, row 3 ya; sya may follow the others
    // and is put back on the stem.
    SuffixTables t;
    t.rows = 4;
    t.width = 1;
    t.bits = {0, 0x03, 0x04, 0x08};
    t.lead1 = 1;
    t.lead2 = 2;
    t.correction[0] = 7;
    t.correction[1] = 300;
    t.first = {"ed", "s", "ing", "ya"};
    t.firstLead = {"\x02"
                   "de",
                   "\x01"
                   "s",
                   "\x03"
                   "gni",
                   "\x02"
                   "ay"};
    t.second = {"sya"};
    t.secondLead = {"\x05\x06"
                    "ays"};
    Opened o(1, {{"walk", 0x41}, {"wash", 0x41}, {"runn", 2}, {"washsya", 0x41}, {"boss", 0x43}}, &t);
    ExpectCases(o, {
                       {"walk", true},
                       {"runn", false},
                       {"walked", true},
                       {"Walks", true},
                       {"walking", false},
                       {"running", true},
                       {"runned", false},
                       {"washedsya", true},
                       {"walkedsya", false},
                       {"bossya", true},
                       {"washsyaed", false},
                       {"ing", false},
                       {"talked", false},
                   });
    // The tables read back as written.
    const SuffixTables* read = o.lex->Suffixes();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->first, t.first);
    EXPECT_EQ(read->firstLead, t.firstLead);
    EXPECT_EQ(read->second, t.second);
    EXPECT_EQ(read->secondLead, t.secondLead);
    EXPECT_EQ(read->bits, t.bits);
    EXPECT_EQ(read->correction[1], 300);
    // Cut short inside the tables: refused as a short block.
    std::ifstream in(o.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (size_t cut : {size_t{3}, size_t{30}}) {
        std::ofstream(o.path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - cut);
        int error = 0;
        EXPECT_FALSE(Lexicon::Open(o.path.string(), 0, o.pool.get(), o.phon.get(), &error)) << cut;
        EXPECT_EQ(error, kErrRead) << cut;
    }
}

// Correction proposes stored words with the rule's endings put back, when
// their paradigm codes take them.
TEST(Clitics, CorrectionPutsEndingsBackOnStoredWords)
{
    Opened o(5, {{"porta", 1}, {"dicendo", 2}, {"fare", 0}});
    ASSERT_TRUE(o.lex);
    auto dict = LexiconDictionary(o.lex.get());
    auto path = SearchPath::Alloc(1);
    path->Add(dict.get(), 0, 31);
    CorrectContext ctx;
    ctx.Init(path.get(), kCorrectPhonetic, 5);
    const struct {
        const char* typed;
        const char* proposed;
        bool present;
    } cases[] = {
        {"portxla", "portala", true},      {"portxlo", "portalo", true}, {"dicendxlo", "dicendolo", true},
        {"dicendxla", "dicendola", false}, {"porta", "portala", false},
    };
    for (const auto& c : cases) {
        const auto& result = ctx.Correct(c.typed, false);
        EXPECT_EQ(std::count(result.begin(), result.end(), c.proposed), c.present ? 1 : 0) << c.typed;
    }
}

std::vector<std::string> Proposals(Opened& o, const char* typed)
{
    auto dict = LexiconDictionary(o.lex.get());
    auto path = SearchPath::Alloc(1);
    path->Add(dict.get(), 0, 31);
    CorrectContext ctx;
    ctx.Init(path.get(), kCorrectPhonetic, o.lex->Language());
    return ctx.Correct(ProxFromUtf8(typed, o.lex->Language()), false);
}

// A stored word gets the ending the way the language writes the two
// together; the misspelling is near the joined form only.
TEST(Clitics, CorrectionWritesTheStemAsTheLanguageDoesBeforeTheEnding)
{
    const struct {
        int language;
        const char* stored;
        const char* typed;
        const char* proposed;
        const char* notProposed;
    } cases[] = {
        {5, "fare", "farrlo", "farlo", "farelo"},
        {5, "porre", "porrrlo", "porlo", "porrelo"},
        {4, "dando", "dandxlo", "dándolo", "dandolo"},
        {4, "dar", "darxmelo", "dármelo", "darmelo"},
        {4, "dar", "darxlo", "darlo", "dárlo"},
        {4, "da", "dxme", "dame", "dáme"},
        {4, "da", "daxmelo", "dámelo", "damelo"},
        {4, "diga", "digxlo", "dígalo", "digalo"},
        {4, "hagan", "haganxlo", "háganlo", "haganlo"},
        {4, "pon", "ponxlo", "ponlo", "pónlo"},
        {4, "cuente", "cuentxlo", "cuéntelo", "cuentelo"},
        {4, "lea", "leaxlo", "léalo", "lealo"},
        {4, "busque", "busquxlo", "búsquelo", "busquelo"},
        {11, "comerá", "comex-lo-á", "comer-lo-á", "comerá-lo-á"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Opened o(c.language, {{c.stored, 0}});
        ASSERT_TRUE(o.lex);
        const std::vector<std::string> result = Proposals(o, c.typed);
        EXPECT_EQ(std::count(result.begin(), result.end(), ProxFromUtf8(c.proposed, c.language)), 1);
        EXPECT_EQ(std::count(result.begin(), result.end(), ProxFromUtf8(c.notProposed, c.language)), 0);
    }
}

// Lexicons with suffix tables: the groups of the typed word shortened by a
// letter at a time are looked through too, within the tables' limits.
TEST(Clitics, CorrectionLooksThroughShortenedWordsWithinTheTablesLimits)
{
    const struct {
        uint16_t most, fewest;
        bool proposed;
    } cases[] = {{7, 3, true}, {1, 3, true}, {0, 3, false}, {7, 14, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.most << "," << c.fewest);
        SuffixTables t;
        t.rows = 2;
        t.width = 1;
        t.bits = {0, 0x01};
        t.lead1 = 1;
        t.correction[0] = c.most;
        t.correction[1] = c.fewest;
        t.first = {"s"};
        t.firstLead = {"\x01"
                       "s"};
        // A final b (a class code) puts the typed word into another group
        // than the stored one: only the shortened word's group holds it.
        Opened o(1, {{"walkingtonian", 1}}, &t);
        ASSERT_TRUE(o.lex);
        const std::vector<std::string> result = Proposals(o, "walkingtonianb");
        EXPECT_EQ(std::count(result.begin(), result.end(), "walkingtonian"), c.proposed ? 1 : 0);
    }
}

// An irregular stored word's letters without a pair (digits) come from
// its spelling when it is scored.
TEST(Clitics, CorrectionReadsAnIrregularWordsSpelling)
{
    Opened o(1, {{"A1234", -1}});
    ASSERT_TRUE(o.lex);
    const std::vector<std::string> result = Proposals(o, "A12345");
    EXPECT_EQ(std::count(result.begin(), result.end(), "A1234"), 1);
}

}  // namespace
}  // namespace lexspell
