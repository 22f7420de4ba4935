#include "lexspell/wordlist/WordList.h"

#include "lexspell/charset/Errors.h"
#include "lexspell/tests/InventedPhonetics.h"
#include "lexspell/verify/Verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

struct ListFile {
    fs::path path = fs::temp_directory_path() / ("wordlist-test-" + std::to_string(::getpid()) + ".clam");
    ~ListFile() { fs::remove(path); }
};

// A list file of the invented English module, opened as a test needs it.
struct ListOnDisk {
    std::unique_ptr<PhoneticModule> phon = InventedEnglish();
    std::unique_ptr<MemPool> pool = MemPool::Alloc(10, 100);
    ListFile file;
    std::unique_ptr<WordList> Open(int flags)
    {
        int error = -1;
        auto list = WordList::Open(file.path.string(), flags, pool.get(), phon.get(), &error);
        EXPECT_TRUE(list) << error;
        return list;
    }
};

std::vector<std::string> All(WordList& list)
{
    std::vector<std::string> out;
    list.Rewind();
    for (std::string w; list.Next(&w);) out.push_back(w);
    return out;
}

TEST(WordList, AddDeleteEnumerateAndReload)
{
    auto phon = InventedEnglish();
    ASSERT_TRUE(phon);
    auto pool = MemPool::Alloc(10, 100);
    ListFile file;
    int error = -1;
    auto list = WordList::Open(file.path.string(), kListCreate, pool.get(), phon.get(), &error);
    ASSERT_TRUE(list) << error;
    EXPECT_TRUE(All(*list).empty());  // only the value-0 first entry
    EXPECT_TRUE(list->Add("paris"));
    EXPECT_TRUE(list->Add("zebra"));
    EXPECT_TRUE(list->Add("McDonald"));
    EXPECT_TRUE(list->Add("NATO"));
    EXPECT_EQ(list->Lookup("paris"), 1);
    EXPECT_TRUE(list->Add("Paris"));  // one key for both: the class becomes 2
    EXPECT_EQ(list->Lookup("paris"), 2);
    EXPECT_TRUE(list->Delete("zebra"));
    EXPECT_TRUE(list->Delete("never"));  // a value-0 entry, never shown
    EXPECT_EQ(list->Lookup("zebra"), 0);
    EXPECT_FALSE(list->Add(""));
    std::vector<std::string> words = All(*list);
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"McDonald", "NATO", "Paris"}));
    EXPECT_TRUE(list->Close());
    list.reset();
    auto again = WordList::Open(file.path.string(), 0, pool.get(), phon.get(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->Lookup("Paris"), 2);
    EXPECT_EQ(again->Lookup("NATO"), 3);
    EXPECT_EQ(again->Lookup("never"), 0);
    EXPECT_EQ(All(*again).size(), 3u);
    // On the search path: a word the user added is valid, from disk.
    auto dict = WordListDictionary(again.get());
    auto path = SearchPath::Alloc(1);
    path->Add(dict.get(), 0, 31);
    VerifyContext ctx;
    ctx.Init(path.get(), 29, 1);
    EXPECT_TRUE(ctx.IsWord("Paris", nullptr));
    EXPECT_EQ(ctx.Disk(), 1);
    EXPECT_FALSE(ctx.IsWord("paris", nullptr));
    EXPECT_FALSE(ctx.IsWord("zebra", nullptr));
    EXPECT_TRUE(ctx.IsWord("McDonald", nullptr));
}

TEST(WordList, TwoPartWordsKeepOnePairPerFirstHalf)
{
    ListOnDisk disk;
    auto list = disk.Open(kListCreate);
    ASSERT_TRUE(list);
    const std::string sep(1, '\x08');
    const struct {
        std::string word;
        bool add;  // else delete
        bool ok;
        std::vector<std::string> after;  // the enumeration, sorted
    } cases[] = {
        {"colour", true, true, {"colour"}},
        {"colour" + sep + "color", true, true, {"colour", "colour" + sep + "color"}},
        // Same first half: the new pair replaces the old one.
        {"Colour" + sep + "Colr", true, true, {"colour", "colour" + sep + "Colr"}},
        // The space has no pair of its own: shown as "#" in the first half.
        {"ad hoc" + sep + "ad-hoc", true, true, {"ad#hoc" + sep + "ad-hoc", "colour", "colour" + sep + "Colr"}},
        // Deleted by the first half, whatever the second; the plain word stays.
        {"colour" + sep + "x", false, true, {"ad#hoc" + sep + "ad-hoc", "colour"}},
        {"never" + sep + "x", false, true, {"ad#hoc" + sep + "ad-hoc", "colour"}},
        {sep + "x", true, false, {"ad#hoc" + sep + "ad-hoc", "colour"}},
        {"abc" + sep, true, false, {"ad#hoc" + sep + "ad-hoc", "colour"}},
        {"McDonald" + sep + "x", true, false, {"ad#hoc" + sep + "ad-hoc", "colour"}},
        {"a" + sep + "b" + sep + "c", true, false, {"ad#hoc" + sep + "ad-hoc", "colour"}},
        {"a" + sep + std::string(128, 'b'), true, false, {"ad#hoc" + sep + "ad-hoc", "colour"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.add ? list->Add(c.word) : list->Delete(c.word), c.ok);
        std::vector<std::string> words = All(*list);
        std::sort(words.begin(), words.end());
        EXPECT_EQ(words, c.after);
    }
    EXPECT_TRUE(list->Close());
    list.reset();
    auto again = disk.Open(0);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Delete("ad hoc" + sep + "y"));
    EXPECT_EQ(All(*again), std::vector<std::string>{"colour"});
}

TEST(WordList, KeysAreOrderedWithoutTheirMarks)
{
    // Two key bytes, codes, and after the separator 4 a spelling.
    const struct {
        std::string a, b;
        bool less;
    } order[] = {
        {"\x01\x01\x10\x02\x12", "\x01\x01\x10\x11", false},  // mark 2 passed over: 0x12 > 0x11 decides
        {"\x01\x01\x10\x02\x11", "\x01\x01\x10\x11", true},  // equal without the mark: bytes decide
        {"\x01\x01\x10\x11", "\x01\x01\x10\x02\x11", false},
        {"\x01\x02\x10", "\x01\x01\x10\x11", false},  // the key bytes count as they are
        {"\x01\x01\x10\x04"
         "Ab",
         "\x01\x01\x10\x04\x05"
         "Aa",
         false},  // after 4 the marks are passed over
        {"\x01\x01\x10\x04\x05"
         "Aa",
         "\x01\x01\x10\x04"
         "Ab",
         true},
        {"\x01\x01\x10", "\x01\x01\x10\x03", true},  // a shorter key first
    };
    for (const auto& c : order) EXPECT_EQ(KeyLess(c.a, c.b), c.less) << testing::PrintToString(c.a);

    // A word with a mark sits with the word it spells, in a list on disk.
    ListOnDisk disk;
    auto list = disk.Open(kListCreate);
    ASSERT_TRUE(list);
    const std::string marked = "a\x05"
                               "cy";
    for (const std::string& w : {std::string("acy"), marked, std::string("acx")}) EXPECT_TRUE(list->Add(w));
    EXPECT_EQ(All(*list), (std::vector<std::string>{"acx", marked, "acy"}));
    EXPECT_TRUE(list->Close());
    list.reset();
    auto again = disk.Open(0);
    ASSERT_TRUE(again);
    for (const std::string& w : {std::string("acy"), marked, std::string("acx")}) EXPECT_EQ(again->Lookup(w), 1) << w;
    EXPECT_EQ(again->Lookup("a\x04"
                            "cy"),
              0);
}

TEST(WordList, ManyWordsSplitPagesAndStayFound)
{
    auto phon = InventedEnglish();
    auto pool = MemPool::Alloc(10, 100);
    ListFile file;
    auto list = WordList::Open(file.path.string(), kListCreate, pool.get(), phon.get(), nullptr);
    ASSERT_TRUE(list);
    std::set<std::string> added;
    // Out of order, so that leaves split in the middle as well as the end.
    for (int i = 0; i < 20000; ++i) {
        int k = (i * 7919) % 20000;
        std::string w;
        for (int n = k; n > 0 || w.size() < 3; n /= 26) w += static_cast<char>('a' + n % 26);
        w += "word";
        ASSERT_TRUE(list->Add(w)) << w;
        added.insert(w);
    }
    EXPECT_GT(list->PagesInUse(), 200);  // leaves and internal pages split
    EXPECT_FALSE(list->InErrorState());
    EXPECT_TRUE(list->Close());
    list.reset();
    auto again = WordList::Open(file.path.string(), 0, pool.get(), phon.get(), nullptr);
    ASSERT_TRUE(again);
    for (const std::string& w : added) ASSERT_EQ(again->Lookup(w), 1) << w;
    EXPECT_EQ(again->Lookup("zzzzword"), 0);
    std::vector<std::string> all = All(*again);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), added);
    EXPECT_EQ(all.size(), added.size());
}

// Words added in key order: with the sequential-load flag each leaf is
// filled before the next starts, so the list needs about half the pages.
TEST(WordList, SequentialLoadFillsLeavesInKeyOrder)
{
    auto phon = InventedEnglish();
    auto pool = MemPool::Alloc(10, 100);
    std::vector<std::pair<std::string, std::string>> words;  // (key, word)
    for (int k = 0; k < 3000; ++k) {
        std::string w;
        for (int n = k; n > 0 || w.size() < 3; n /= 26) w += static_cast<char>('a' + n % 26);
        words.emplace_back(phon->WordKey(w, false), w);
    }
    std::sort(words.begin(), words.end());
    int pages[2] = {0, 0};
    for (int sequential = 0; sequential < 2; ++sequential) {
        ListFile file;
        auto list = WordList::Open(file.path.string(), kListCreate | (sequential ? kListSequential : 0), pool.get(), phon.get(), nullptr);
        ASSERT_TRUE(list);
        for (const auto& kw : words) ASSERT_TRUE(list->Add(kw.second)) << kw.second;
        pages[sequential] = list->PagesInUse();
        for (const auto& kw : words) ASSERT_EQ(list->Lookup(kw.second), 1) << kw.second;
        EXPECT_EQ(All(*list).size(), words.size());
        EXPECT_TRUE(list->Close());
    }
    EXPECT_LT(pages[1] * 10, pages[0] * 6) << pages[1] << " against " << pages[0];
}

TEST(WordList, OpeningChecksTheFile)
{
    auto phon = InventedEnglish();
    auto pool = MemPool::Alloc(10, 100);
    ListFile file;
    {
        auto list = WordList::Open(file.path.string(), kListCreate, pool.get(), phon.get(), nullptr);
        ASSERT_TRUE(list);
        list->Add("alpha");
    }
    auto patch = [&](size_t at, char v) {
        std::fstream f(file.path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<long>(at));
        f.put(v);
    };
    int error = 0;
    patch(0, 9);
    EXPECT_EQ(WordList::Open(file.path.string(), 0, pool.get(), phon.get(), &error), nullptr);
    EXPECT_EQ(error, kErrKind);
    patch(0, 6);
    patch(1, 2);
    EXPECT_EQ(WordList::Open(file.path.string(), 0, pool.get(), phon.get(), &error), nullptr);
    EXPECT_EQ(error, kErrLanguage);
    // The older layout: the language first, then 0; rewritten when writable.
    patch(0, 1);
    patch(1, 0);
    EXPECT_EQ(WordList::Open(file.path.string(), kListRefuseOld, pool.get(), phon.get(), &error), nullptr);
    EXPECT_EQ(error, kErrKind);
    {
        auto old = WordList::Open(file.path.string(), 0, pool.get(), phon.get(), &error);
        ASSERT_TRUE(old) << error;
        EXPECT_EQ(old->Lookup("alpha"), 1);
    }
    {
        std::ifstream in(file.path, std::ios::binary);
        EXPECT_EQ(in.get(), 6);
        EXPECT_EQ(in.get(), 1);
    }
    // A partial last page is ignored; read-only refuses changes.
    {
        std::ofstream(file.path, std::ios::binary | std::ios::app) << std::string(100, 'x');
    }
    auto ro = WordList::Open(file.path.string(), kListReadOnly, pool.get(), phon.get(), &error);
    ASSERT_TRUE(ro) << error;
    EXPECT_EQ(ro->PagesInUse(), 1);
    EXPECT_EQ(ro->Lookup("alpha"), 1);
    EXPECT_FALSE(ro->Add("beta"));
    EXPECT_EQ(WordList::Open("/nonexistent/user.clam", 0, pool.get(), phon.get(), &error), nullptr);
    EXPECT_EQ(error, kErrOpen);
}

}  // namespace
}  // namespace lexspell

namespace lexspell {
namespace {

TEST(WordList, WordsTypedWithoutTheirAccentsAreFoundWhenAllowed)
{
    auto phon = InventedAccented(3, {"ê", "è", "é"});
    ASSERT_TRUE(phon);
    auto pool = MemPool::Alloc(10, 100);
    ListFile file;
    auto list = WordList::Open(file.path.string(), kListCreate, pool.get(), phon.get(), nullptr);
    ASSERT_TRUE(list);
    for (const char* w : {"école", "élève", "tête", "ecu", "zèbre"}) ASSERT_TRUE(list->Add(ProxFromUtf8(w, 3))) << w;
    const struct {
        const char* typed;
        bool allowed;
        int value;
        bool throughAccent;
    } cases[] = {
        {"Ecole", true, 1, true},  {"ECOLE", true, 1, true},  {"ecole", true, 0, false}, {"Ecole", false, 0, false},
        {"Eleve", true, 0, false}, {"ELEVE", true, 1, true},  {"ZEBRE", true, 1, true},  {"Ecu", true, 1, false},
        {"Ecolz", true, 0, false}, {"TETES", true, 0, false},
    };
    for (const auto& c : cases) {
        bool accent = c.allowed;
        EXPECT_EQ(list->Lookup(ProxFromUtf8(c.typed, 3), nullptr, &accent), c.value) << c.typed;
        EXPECT_EQ(accent, c.throughAccent) << c.typed;
    }
}

// A damaged list whose page holds keys far longer than words make: adding
// to it fails cleanly (the list then refuses further changes) and nothing
// breaks.
TEST(WordList, KeysADamagedFileHoldsDoNotBreakAnInsert)
{
    auto phon = InventedEnglish();
    std::ifstream in(std::string(LW_TESTDATA_DIR) + "/lexspell/word-list-long-keys.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    ListFile file;
    std::ofstream(file.path, std::ios::binary) << bytes;
    auto pool = MemPool::Alloc(2, 8);
    int error = 0;
    auto list = WordList::Open(file.path.string(), 0, pool.get(), phon.get(), &error);
    ASSERT_TRUE(list) << error;
    for (const char* w : {"the", "a", "Zebra", "don't", "WELL-KNOWN", "abcdefghijklmno", "McDonald", "U.S."}) list->Lookup(w);
    EXPECT_FALSE(list->Add("newword"));
    EXPECT_TRUE(list->InErrorState());
    EXPECT_FALSE(list->Delete("the"));
}

}  // namespace
}  // namespace lexspell
