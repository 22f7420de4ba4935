// Damaged files: a file cut short, a bad page, wrong header letters, the
// update marker. They are refused or answered with failures, never a crash;
// what the damage did not touch stays readable.
#include <random>

#include "KeyIndexTestSupport.h"

namespace {

// A file of three levels: 3000 records with 60 bytes of data each.
void MakeFile(KeyIndexTest& t, int h, std::vector<std::string>* keys)
{
    for (int i = 0; i < 3000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "r%05d", (i * 7919) % 3000);
        keys->push_back(key);
        ASSERT_EQ(t.Insert(h, 1, key, i, std::string(60, 'd')), 1);
    }
}

// Reads every key and walks the table; counts what was found.
int ReadEverything(KeyIndexTest& t, int h, const std::vector<std::string>& keys)
{
    int found = 0;
    for (const std::string& key : keys) found += t.Find(h, 1, key, 0, KI_FIND).ok;
    KeyRead r = t.Step(h, 1, KI_FIRST);
    for (int guard = 0; r.ok && guard < 10000; ++guard) r = t.Step(h, 1, KI_NEXT, r);
    r = t.Step(h, 1, KI_LAST);
    for (int guard = 0; r.ok && guard < 10000; ++guard) r = t.Step(h, 1, KI_PREVIOUS, r);
    return found;
}

TEST_F(KeyIndexTest, AFileCutShortAnswersFailuresNotACrash)
{
    std::vector<std::string> keys;
    const int h = Client("cut.kix");
    ASSERT_NE(h, 0);
    MakeFile(*this, h, &keys);
    Free(h);
    const std::vector<std::uint8_t> whole = ReadAll(Path("cut.kix"));
    for (std::size_t size : {whole.size() / 2, std::size_t(5000), std::size_t(1500), std::size_t(300)}) {
        SCOPED_TRACE(size);
        WriteAll(Path("cut.kix"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
        const int c = Client("cut.kix", 0, 1, KI_ACCESS_READ);
        if (size < 328) {
            EXPECT_EQ(c, 0);  // not even a header
            continue;
        }
        ASSERT_NE(c, 0);
        const int found = ReadEverything(*this, c, keys);
        EXPECT_LT(found, 3000);
        Free(c);
    }
    // A writer on a cut file stores where it can and refuses the rest.
    WriteAll(Path("cut.kix"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    const int w = Client("cut.kix");
    ASSERT_NE(w, 0);
    for (int i = 0; i < 200; ++i) Insert(w, 1, "new" + std::to_string(i), i, "x");
    ReadEverything(*this, w, keys);
}

TEST_F(KeyIndexTest, BadPagesAreRefusedAndTheRestStaysReadable)
{
    std::vector<std::string> keys;
    const int h = Client("bad.kix");
    ASSERT_NE(h, 0);
    MakeFile(*this, h, &keys);
    Free(h);
    const std::vector<std::uint8_t> whole = ReadAll(Path("bad.kix"));
    const std::size_t pages = (whole.size() - 1024) / 1024;
    std::mt19937 rng(3);
    for (int round = 0; round < 12; ++round) {
        std::vector<std::uint8_t> bytes = whole;
        std::int32_t root = 0;
        std::memcpy(&root, &whole[12], 4);
        std::size_t page = 1 + rng() % (pages - 1);
        if (page == static_cast<std::size_t>(root)) page = page + 1 < pages ? page + 1 : 1;
        std::uint8_t* p = &bytes[1024 + page * 1024];
        switch (round % 4) {
        case 0:  // garbage
            for (int i = 0; i < 1024; ++i) p[i] = static_cast<std::uint8_t>(rng());
            break;
        case 1:  // an entry count beyond the page
            p[14] = 200;
            break;
        case 2:  // an entry length that overruns
            p[18] = 250;
            break;
        case 3:  // neighbours pointing at themselves and beyond
            std::memcpy(p + 4, &page, 4);
            p[8] = 0xF0;
            p[9] = 0xFF;
            break;
        }
        WriteAll(Path("bad.kix"), bytes);
        const int c = Client("bad.kix", 0, 1, KI_ACCESS_READ);
        ASSERT_NE(c, 0);
        const int found = ReadEverything(*this, c, keys);
        // One page held the keys that are missing: a leaf a dozen, a page
        // above the leaves a few hundred.
        EXPECT_GT(found, 3000 - 700) << "round " << round;
        Free(c);
    }
}

// The parent page's separators for two leaves in a row taken out: what a
// writer killed after writing its split leaves, before their parent,
// leaves behind. Later stores beside those leaves still go in key order.
TEST_F(KeyIndexTest, StoresBesideLeavesTheParentNeverLearnedOfKeepKeyOrder)
{
    auto name = [](int n) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", n);
        return std::string(key);
    };
    const int made = Client("unknown.kix");
    ASSERT_NE(made, 0);
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        keys.push_back(name(i * 10));
        ASSERT_EQ(Insert(made, 1, keys.back(), i, std::string(60, 'd')), 1);
    }
    Free(made);

    std::vector<std::uint8_t> bytes = ReadAll(Path("unknown.kix"));
    auto load32 = [&bytes](std::size_t at) {
        std::int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    auto page = [](std::int32_t n) { return 1024 + static_cast<std::size_t>(n) * 1024; };
    // Offset of entry i of a page; its length byte comes first.
    auto entry = [&bytes](std::size_t at, int i) {
        std::size_t off = at + 18;
        for (int n = 0; n < i; ++n) off += bytes[off] + 1u;
        return off;
    };
    auto count = [&bytes](std::size_t at) { return bytes[at + 14] | (bytes[at + 15] << 8); };
    auto keyNumber = [&bytes](std::size_t e) { return std::atoi(reinterpret_cast<const char*>(&bytes[e + 8])); };
    ASSERT_EQ(load32(28), 2);  // one page of separators above the leaves
    const std::size_t root = page(load32(12));
    ASSERT_GT(count(root), 8);
    auto child = [&](int i) {
        const std::size_t e = entry(root, i);
        return load32(e + bytes[e] - 3);
    };
    const std::size_t p = page(child(4));
    const std::size_t q1 = page(child(5));
    const std::size_t q2 = page(child(6));
    const int beforeQ1 = keyNumber(entry(p, count(p) - 1)) + 5;
    const int betweenQ1AndQ2 = keyNumber(entry(q1, count(q1) - 1)) + 5;
    const int amongQ2 = keyNumber(entry(q2, 0)) + 5;
    // Separators 5 and 6 (of Q1 and Q2) out of the parent.
    const std::size_t from = entry(root, 5);
    const std::size_t to = entry(root, 7);
    const std::size_t end = entry(root, count(root));
    std::copy(bytes.begin() + static_cast<long>(to), bytes.begin() + static_cast<long>(end), bytes.begin() + static_cast<long>(from));
    std::fill(bytes.begin() + static_cast<long>(end - (to - from)), bytes.begin() + static_cast<long>(end), 0);
    const int newCount = count(root) - 2;
    bytes[root + 14] = static_cast<std::uint8_t>(newCount);
    bytes[root + 15] = static_cast<std::uint8_t>(newCount >> 8);
    const int newFree = (bytes[root + 16] | (bytes[root + 17] << 8)) + static_cast<int>(to - from);
    bytes[root + 16] = static_cast<std::uint8_t>(newFree);
    bytes[root + 17] = static_cast<std::uint8_t>(newFree >> 8);

    struct Case {
        const char* where;
        int key;
    } cases[] = {
        {"after the known leaf", beforeQ1},
        {"between the two unknown leaves", betweenQ1AndQ2},
        {"among the second unknown leaf's keys", amongQ2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        WriteAll(Path("unknown.kix"), bytes);
        const int h = Client("unknown.kix");
        ASSERT_NE(h, 0);
        const std::string added = name(c.key);
        ASSERT_EQ(Insert(h, 1, added, 1000, "new"), 1);
        std::vector<std::string> walked;
        for (KeyRead r = Step(h, 1, KI_FIRST); r.ok && walked.size() <= keys.size(); r = Step(h, 1, KI_NEXT, r)) walked.push_back(r.key);
        std::vector<std::string> expected = keys;
        expected.push_back(added);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(walked, expected);
        for (const std::string& key : expected) EXPECT_EQ(Find(h, 1, key, 0, KI_FIND).ok, 1) << key;
        Free(h);
    }
}

TEST_F(KeyIndexTest, WrongLettersOrASetMarkerKeepTheFileShut)
{
    const int h = Client("shut.kix");
    ASSERT_NE(h, 0);
    ASSERT_EQ(Insert(h, 1, "kept", 1, "x"), 1);
    Free(h);
    const std::vector<std::uint8_t> whole = ReadAll(Path("shut.kix"));
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        bool opens;
    } cases[] = {
        {"letter V", 4, {'W'}, false},
        {"letter 2", 56, {'3'}, false},
        {"marker set", 1010, {0xBD, 0x33}, false},
        {"marker clear", 1010, {0x00, 0x00}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = whole;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
        WriteAll(Path("shut.kix"), bytes);
        const int r = libNewClient(Path("shut.kix").c_str(), 0, 1, KI_ACCESS_READ);
        EXPECT_EQ(r != 0, c.opens);
        if (r) libFreeClient(r);
        const int w = libNewClient(Path("shut.kix").c_str(), 0, 1, KI_ACCESS_READ_WRITE);
        EXPECT_EQ(w != 0, c.opens);
        if (w) {
            EXPECT_EQ(Find(w, 1, "kept", 1).ok, 1);
            libFreeClient(w);
        } else {
            // Refused, never made anew.
            EXPECT_EQ(ReadAll(Path("shut.kix")), bytes);
        }
    }
}

}  // namespace
