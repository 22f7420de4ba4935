/*
 * Writes lexicons with WriteLexicon, stores them as temporary files and opens them through a page
 * pool to check which spellings they accept. The phonetic module that writes a lexicon is also the
 * one it is opened with. Further tests put the lexicon on a search path and ask through a verify
 * context, and damage or shorten files to see which error code comes back. The pool, the module
 * and the dictionaries are handed on as plain pointers, so they are declared before whatever uses
 * them.
 */
#include "lexspell/lexicon/Lexicon.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/phon/Phonetic.h"
#include "lexspell/verify/Verify.h"
#include "lexspell/tests/InventedPhonetics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

// The path depends only on the process id, so a second TempFile overwrites the file of the first.
// Removing a file that is already gone does no harm.
struct TempFile {
    fs::path path = fs::temp_directory_path() / ("lexicon-test-" + std::to_string(::getpid()) + ".lex");
    explicit TempFile(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    ~TempFile() { fs::remove(path); }
};

// Eight words with special case or punctuation, then 26 x 26 x 6 = 4,056 regular ones from abaness
// to zzyness, 4,064 in all. The regular ones differ only in their first three letters, which puts
// many near neighbours side by side.
std::vector<std::string> Words()
{
    std::vector<std::string> w = {"Berlin", "McDonald", "U.S.", "etc.", "bed", "bad", "dab", "don't"};
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c : std::string("aeiouy")) w.push_back(std::string(1, a) + b + c + "ness");
    return w;
}

TEST(Lexicon, EveryWordIsFoundAndNonWordsAreNot)
{
    auto phon = InventedEnglish();
    ASSERT_TRUE(phon);
    std::string bytes = WriteLexicon(Words(), *phon, "Invented words\nfor tests", false);
    ASSERT_FALSE(bytes.empty());
    ASSERT_GT(bytes.size(), 4u * 1024);  // several data pages
    TempFile file(bytes);
    auto pool = MemPool::Alloc(2, 4);
    int error = -1;
    auto lex = Lexicon::Open(file.path.string(), 0, pool.get(), phon.get(), &error);
    ASSERT_TRUE(lex) << error;
    int value = 0;
    for (const std::string& w : Words()) EXPECT_TRUE(lex->Accepts(w, &value)) << w;
    // A word stored in lower case also passes with a first capital or all in capitals, and abaness
    // passes with a full stop after it. The reverse fails below: etc. is stored with its stop, so
    // etc is refused.
    for (const char* w : {"Bed", "BERLIN", "Etc.", "ABANESS", "abaness."}) EXPECT_TRUE(lex->Accepts(w, &value)) << w;
    for (const char* w : {"berlin", "mcdonald", "Mcdonald", "u.s.", "etc", "bet", "U.s.", "zzzness", "", "ness"})
        EXPECT_FALSE(lex->Accepts(w, &value)) << w;
    // Held, but not in this case: the stored class comes back.
    EXPECT_FALSE(lex->Accepts("berlin", &value));
    // The same value comes back for the refused berlin and the accepted Berlin, so only the return
    // value tells whether the word passed.
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(lex->Accepts("Berlin", &value));
    EXPECT_EQ(value, 2);
    // Fixed keys give the same answers.
    std::string fixed = WriteLexicon(Words(), *phon, "", true);
    // This replaces the file that lex was opened on, as both objects name the same path. Don't ask
    // lex for words after this point.
    TempFile file2(fixed);
    auto lex2 = Lexicon::Open(file2.path.string(), 0, pool.get(), phon.get(), &error);
    ASSERT_TRUE(lex2);
    EXPECT_TRUE(lex2->Accepts("zyuness", &value));
    EXPECT_FALSE(lex2->Accepts("zyunes", &value));
}

// A lexicon on the search path beside a core lexicon: verification finds
// words in either and says which (the disk flag).
TEST(Lexicon, OnTheSearchPath)
{
    auto phon = InventedEnglish();
    TempFile file(WriteLexicon(Words(), *phon, "", false));
    auto pool = MemPool::Alloc(2, 10);
    auto lex = Lexicon::Open(file.path.string(), 0, pool.get(), phon.get(), nullptr);
    ASSERT_TRUE(lex);
    auto core = CoreLexicon::FromBytes(WriteCoreLexicon({"the", "well", "zigzag"}, 1, nullptr), nullptr);
    // The wrappers are owned here and the path gets plain pointers to them, so they have to live
    // as long as the context is used.
    auto coreDict = CoreDictionary(core.get());
    auto lexDict = LexiconDictionary(lex.get());
    auto path = SearchPath::Alloc(2);
    path->Add(coreDict.get(), 0, 31);
    path->Add(lexDict.get(), 1, 31);
    VerifyContext ctx;
    ctx.Init(path.get(), 29, 1);
    // For well-abaness the flag is 1 although well comes from the core lexicon. The refused abanes
    // follows a word with flag 1, so it also shows that a miss sets the flag back to 0.
    const struct {
        const char* word;
        bool valid;
        int disk;
    } cases[] = {
        {"the", true, 0},  {"abaness", true, 1}, {"McDonald", true, 1},  {"well-abaness", true, 1},
        {"U.S.", true, 1}, {"abanes", false, 0}, {"mcdonald", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ctx.IsWord(c.word, nullptr), c.valid) << c.word;
        EXPECT_EQ(ctx.Disk(), c.disk) << c.word;
    }
}

TEST(Lexicon, OpeningFailures)
{
    auto phon = InventedEnglish();
    std::string good = WriteLexicon({"bed", "bad"}, *phon, "x", false);
    std::string oldVersion = good;
    oldVersion[256 + 2] = 0x10;
    oldVersion[256 + 3] = 0x00;
    std::string german = good;
    // The first header byte is the language. 2 does not match the English module, whose language
    // is 1.
    german[256] = 2;
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"version", oldVersion, kErrKind},
        {"language", german, kErrLanguage},
        {"truncated", good.substr(0, 200), kErrRead},
        {"string block cut", good.substr(0, 256 + 17), kErrRead},
    };
    auto pool = MemPool::Alloc(1, 2);
    for (const auto& c : cases) {
        TempFile file(c.bytes);
        int error = 0;
        EXPECT_EQ(Lexicon::Open(file.path.string(), 0, pool.get(), phon.get(), &error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    int error = 0;
    EXPECT_EQ(Lexicon::Open("/nonexistent/en.lex", 0, pool.get(), phon.get(), &error), nullptr);
    EXPECT_EQ(error, kErrOpen);
}

TEST(Lexicon, Copyright)
{
    // The block is 256 bytes long and the result counts its line breaks, so the third case gives
    // 2. A text without a break and a failure both give 0, and only the error code tells them
    // apart. A block with no zero byte fails, as does one shorter than 256 bytes.
    const struct {
        std::string block;
        int lines;
        int error;
    } cases[] = {
        {std::string("a\nb") + std::string(253, '\0'), 1, 0},
        {std::string("plain") + std::string(251, '\0'), 0, 0},
        {std::string("a\r\n\x1a\nb") + std::string(250, '\0'), 2, 0},
        {std::string(256, 'x'), 0, kErrSignature},
        {std::string("short"), 0, kErrRead},
    };
    for (const auto& c : cases) {
        TempFile file(c.block);
        char buffer[256];
        int error = -1;
        EXPECT_EQ(LexCopyright(file.path.string(), 0, buffer, &error), c.lines) << c.block.substr(0, 5);
        EXPECT_EQ(error, c.error) << c.block.substr(0, 5);
        // The buffer is uninitialised before the call, so it is read only after a success.
        if (c.error == 0) { EXPECT_EQ(std::string(buffer).find('\r'), std::string::npos); }
    }
    int error = 0;
    char buffer[256];
    EXPECT_EQ(LexCopyright("/nonexistent/x.lex", 0, buffer, &error), 0);
    EXPECT_EQ(error, kErrOpen);
}

}  // namespace
}  // namespace lexspell

namespace lexspell {
namespace {

TEST(Lexicon, WordsTypedWithoutTheirAccentsAreFoundWhenAllowed)
{
    // Each letter is inserted directly after e, so the last one listed ends up nearest to it: the
    // code order becomes e, é, è, ê.
    auto phon = InventedAccented(3, {"ê", "è", "é"});
    ASSERT_TRUE(phon);
    std::vector<std::string> words;
    for (const char* w : {"école", "élève", "être", "tête", "table", "ecu"}) words.push_back(ProxFromUtf8(w, 3));
    TempFile file(WriteLexicon(words, *phon, "", false));
    auto pool = MemPool::Alloc(2, 4);
    auto lex = Lexicon::Open(file.path.string(), 0, pool.get(), phon.get(), nullptr);
    ASSERT_TRUE(lex);
    // A missing accent is forgiven only on a capital letter. In Eleve the E may stand for é, but
    // the small e in third place does not match è, so the word fails; in ELEVE both are capitals
    // and it passes.
    const struct {
        const char* typed;
        bool allowed;
        bool found;
        bool throughAccent;
    } cases[] = {
        {"Ecole", true, true, true},   {"ECOLE", true, true, true}, {"ecole", true, false, false}, {"Ecole", false, false, false},
        {"Eleve", true, false, false}, {"ELEVE", true, true, true}, {"TETE", true, true, true},    {"Tete", true, false, false},
        {"École", true, true, false},  {"Ecu", true, true, false},  {"Etre", true, true, true},    {"Ecolz", true, false, false},
    };
    for (const auto& c : cases) {
        int value = 0;
        // The flag works both ways: it carries the permission in and brings back whether an accent
        // was really passed over. Ecu goes in with true and comes back false, so it is set afresh
        // for each word.
        bool accent = c.allowed;
        EXPECT_EQ(lex->Accepts(ProxFromUtf8(c.typed, 3), &value, &accent), c.found) << c.typed;
        EXPECT_EQ(accent, c.throughAccent) << c.typed;
    }
    // Verification asks for it with its flag 0x01 on entries with flag 0x02,
    // and tells the caller the word was accepted through its accents.
    auto dict = LexiconDictionary(lex.get());
    // Both flags are needed. 28 is 29 without 0x01, and 31 without 0x02 is 29, so the second and
    // third rows each lack one side.
    const struct {
        int verifyFlags;
        int entryFlags;
        bool valid;
    } paths[] = {{29, 31, true}, {28, 31, false}, {29, 31 & ~0x02, false}};
    for (const auto& c : paths) {
        auto path = SearchPath::Alloc(1);
        path->Add(dict.get(), 1, c.entryFlags);
        VerifyContext ctx;
        ctx.Init(path.get(), c.verifyFlags, 3);
        EXPECT_EQ(ctx.IsWord("Ecole", nullptr), c.valid) << c.verifyFlags << " " << c.entryFlags;
        // The result is masked, so other result flags may be set without failing the test.
        EXPECT_EQ(ctx.ResultFlags() & kResultAccent, c.valid ? kResultAccent : 0);
    }
}

}  // namespace
}  // namespace lexspell
