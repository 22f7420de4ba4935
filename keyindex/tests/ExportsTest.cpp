// The exports: clients, table ids, the client header, counters, argument
// limits and the record length modes; the library bound by ordinal.
#include "KeyIndexTestSupport.h"
#include "platform/dynlib/DynLib.h"

namespace {

TEST_F(KeyIndexTest, OrdinalsBindTheExportsWithNoOrdinalTwelve)
{
    lwp::LibraryHandle lib = lwp::LoadLibraryPath(LW_KEYINDEX_LIBRARY);
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();
    using IntProc = int (*)();
    const auto recSize = reinterpret_cast<IntProc>(lwp::GetProcByOrdinal(lib, 2));
    const auto maxIndex = reinterpret_cast<IntProc>(lwp::GetProcByOrdinal(lib, 5));
    const auto version = reinterpret_cast<IntProc>(lwp::GetProcByOrdinal(lib, 16));
    ASSERT_TRUE(recSize && maxIndex && version);
    EXPECT_EQ(recSize(), 1624);
    EXPECT_EQ(maxIndex(), 16);
    EXPECT_EQ(version(), 3);
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 12), nullptr);
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 17), nullptr);
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 1), lwp::GetProcByName(lib, "KeyIndexFunc"));
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 3), lwp::GetProcByName(lib, "libNewClient"));
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 15), lwp::GetProcByName(lib, "libGetFilename"));
    lwp::FreeLibrary(lib);
}

TEST_F(KeyIndexTest, ClientsAreMadeOnlyWhereTheyMayBe)
{
    // A reader does not make a missing file; a writer does.
    EXPECT_EQ(libNewClient(Path("missing.kix").c_str(), 0, 1, KI_ACCESS_READ), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.kix")));
    const int h = Client("missing.kix");
    ASSERT_NE(h, 0);
    EXPECT_STREQ(libGetFilename(h), Path("missing.kix").c_str());
    EXPECT_EQ(libGetFilename(h + 100), nullptr);
    EXPECT_EQ(libGetFilename(0), nullptr);
    // A file that is not an index file is left alone.
    WriteAll(Path("text.kix"), std::vector<std::uint8_t>(2000, 'x'));
    EXPECT_EQ(libNewClient(Path("text.kix").c_str(), 0, 1, KI_ACCESS_READ_WRITE), 0);
    EXPECT_EQ(ReadAll(Path("text.kix")), std::vector<std::uint8_t>(2000, 'x'));
}

TEST_F(KeyIndexTest, TableIdsComeInTurnAndReturn)
{
    const int h = Client("ids.kix");
    ASSERT_NE(h, 0);
    for (int id = 1; id <= 16; ++id) EXPECT_EQ(libGetNextTableID(h), id);
    EXPECT_EQ(libGetNextTableID(h), 0);
    libFreeTableID(h, 3);
    EXPECT_EQ(libGetNextTableID(h), 3);
    libFreeTableID(h, 7);
    libReserveTableID(h, 7);
    EXPECT_EQ(libGetNextTableID(h), 0);
    EXPECT_EQ(libGetNextTableID(h + 5), 0);
}

TEST_F(KeyIndexTest, ClientHeaderAndCountersRoundTrip)
{
    const int h = Client("header.kix");
    ASSERT_NE(h, 0);
    ASSERT_EQ(Insert(h, 1, "a", 1, ""), 1);
    ASSERT_EQ(Insert(h, 1, "b", 1, ""), 1);
    ASSERT_EQ(Insert(h, 4, "a", 1, ""), 1);
    ASSERT_EQ(Delete(h, 1, "a", 1), 1);
    ASSERT_EQ(Delete(h, 4, "a", 1), 1);
    EXPECT_EQ(Delete(h, 4, "a", 1), 0);
    auto counter = [&](int table) {
        int value = -1;
        EXPECT_EQ(KeyIndexFunc(KI_TABLE_COUNT, h, table, nullptr, &value, nullptr, nullptr), 1);
        return value;
    };
    EXPECT_EQ(counter(1), 1);
    EXPECT_EQ(counter(4), 0);
    EXPECT_EQ(counter(20), 0);
    libGetNextTableID(h);

    unsigned char header[100];
    unsigned length = 80;
    ASSERT_EQ(KeyIndexFunc(KI_READ_HEADER, h, 0, nullptr, nullptr, header, &length), 1);
    EXPECT_EQ(length, 100u);
    EXPECT_EQ(header[4], 1);  // table 1's counter, first byte
    EXPECT_EQ(header[80], 1);  // table id 1 taken
    EXPECT_EQ(header[81], 0);

    // Written back elsewhere: 80 bytes set the counters only, 100 the map too.
    const int other = Client("other.kix");
    ASSERT_NE(other, 0);
    length = 80;
    ASSERT_EQ(KeyIndexFunc(KI_WRITE_HEADER, other, 0, nullptr, nullptr, header, &length), 1);
    int value = 0;
    KeyIndexFunc(KI_TABLE_COUNT, other, 1, nullptr, &value, nullptr, nullptr);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(libGetNextTableID(other), 1);
    length = 100;
    ASSERT_EQ(KeyIndexFunc(KI_WRITE_HEADER, other, 0, nullptr, nullptr, header, &length), 1);
    EXPECT_EQ(libGetNextTableID(other), 2);
    length = 79;
    EXPECT_EQ(KeyIndexFunc(KI_READ_HEADER, other, 0, nullptr, nullptr, header, &length), 0);
    EXPECT_EQ(libClearIndex(h, 1), 1);
    EXPECT_EQ(counter(1), 0);
    EXPECT_EQ(Step(h, 1, KI_FIRST).ok, 0);
}

TEST_F(KeyIndexTest, KeyAndRecordLimits)
{
    const int h = Client("limits.kix");
    ASSERT_NE(h, 0);
    struct Case {
        const char* name;
        std::size_t keyLength;
        std::size_t dataLength;
        int ok;
    } cases[] = {
        {"key of 239", 239, 0, 1},
        {"key of 240", 240, 0, 0},
        {"record of 29999 under a short key", 8, 29999, 1},
        {"record of 30000", 7, 30000, 0},
        // 128 segments of 244 - k bytes: a 201-byte key leaves 42 per segment.
        {"record beyond 128 segments for a long key", 201, 128 * 42 + 1, 0},
        {"record of 128 segments for a long key", 201, 128 * 42, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key(c.keyLength, 'a');
        key[0] = static_cast<char>('b' + n++);
        std::string data(c.dataLength, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
        ASSERT_EQ(Insert(h, 1, key, 1, data), c.ok);
        if (c.ok) {
            const KeyRead r = Find(h, 1, key, 1);
            ASSERT_EQ(r.ok, 1);
            EXPECT_EQ(r.data, data);
        }
    }
}

TEST_F(KeyIndexTest, RecordLengthModesAndSearchResults)
{
    const int h = Client("modes.kix");
    ASSERT_NE(h, 0);
    const std::string big(1200, 'm');  // five segments
    ASSERT_EQ(Insert(h, 1, "k", 5, big), 1);
    ASSERT_EQ(Insert(h, 1, "l", 7, "small"), 1);
    // The same key under another position, in another table too.
    EXPECT_EQ(Insert(h, 1, "k", 9, "x"), 0);
    EXPECT_EQ(Insert(h, 2, "k", 9, "x"), 1);

    unsigned char key[256] = "k";
    unsigned char record[2000];
    int position = 5;
    unsigned length = 0;  // only the total length
    ASSERT_EQ(KeyIndexFunc(KI_FIND_COPY, h, 1, key, &position, record, &length), 1);
    EXPECT_EQ(length, 1200u);
    length = KI_NO_DATA;  // nothing at all
    record[0] = 0;
    ASSERT_EQ(KeyIndexFunc(KI_FIND_COPY, h, 1, key, &position, record, &length), 1);
    EXPECT_EQ(length, KI_NO_DATA);
    EXPECT_EQ(record[0], 0);
    length = 100;  // the first 100 bytes of five segments
    ASSERT_EQ(KeyIndexFunc(KI_FIND_COPY, h, 1, key, &position, record, &length), 1);
    EXPECT_EQ(length, 1200u);  // the returned length, not the bytes copied
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 100), big.substr(0, 100));

    // Under another position: found from a lower one with the stored
    // position, not from a higher one.
    position = 2;
    length = 3;
    ASSERT_EQ(KeyIndexFunc(KI_FIND, h, 1, key, &position, record, &length), 1);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(length, 3u);
    position = 6;
    EXPECT_EQ(Find(h, 1, "k", 6, KI_FIND).ok, 0);
    EXPECT_EQ(Find(h, 1, "absent", 0, KI_FIND).ok, 0);
    // Replacing with a shorter record drops the old segments.
    ASSERT_EQ(Replace(h, 1, "k", 5, "short"), 1);
    EXPECT_EQ(Find(h, 1, "k", 5).data, "short");
    EXPECT_EQ(Step(h, 1, KI_NEXT, Find(h, 1, "k", 5)).key, "l");
    EXPECT_EQ(Replace(h, 1, "k", 6, "nope"), 0);
    EXPECT_EQ(KeyIndexFunc(99, h, 1, key, &position, record, &length), 0);
    EXPECT_EQ(KeyIndexFunc(KI_FIRST, 0, 1, key, &position, record, &length), 0);
}

TEST_F(KeyIndexTest, WalksStopAtTheEndsAndComeBack)
{
    const int h = Client("walk.kix");
    ASSERT_NE(h, 0);
    ASSERT_EQ(Insert(h, 1, "a", 1, "1"), 1);
    ASSERT_EQ(Insert(h, 1, "b", 1, "2"), 1);
    ASSERT_EQ(Insert(h, 2, "c", 1, "3"), 1);
    EXPECT_EQ(Step(h, 3, KI_FIRST).ok, 0);  // an empty table, though later ones are not
    const KeyRead last = Step(h, 1, KI_LAST);
    ASSERT_EQ(last.key, "b");
    EXPECT_EQ(Step(h, 1, KI_NEXT, last).ok, 0);
    EXPECT_EQ(Step(h, 1, KI_PREVIOUS, last).key, "a");
    KeyRead first = Step(h, 1, KI_FIRST);
    EXPECT_EQ(Step(h, 1, KI_PREVIOUS, first).ok, 0);
    // Before the start, the next step comes back to the first record.
    EXPECT_EQ(Step(h, 1, KI_NEXT, first).key, "a");
    // A walk in key mode 0 picks up from the key and position given.
    KeyRead from;
    from.key = "a";
    from.position = 1;
    EXPECT_EQ(Step(h, 1, KI_NEXT, from).key, "b");
    from.position = 2;  // no such record
    EXPECT_EQ(Step(h, 2, KI_NEXT, Step(h, 2, KI_FIRST)).ok, 0);
    EXPECT_EQ(Step(h, 1, KI_NEXT, from).ok, 0);
    // Clearing a table leaves the others.
    ASSERT_EQ(libClearIndex(h, 1), 1);
    EXPECT_EQ(Step(h, 1, KI_FIRST).ok, 0);
    EXPECT_EQ(Step(h, 2, KI_FIRST).key, "c");
}

TEST_F(KeyIndexTest, ClosedClientsReopenWithTheirLevel)
{
    const int h = Client("reopen.kix");
    ASSERT_NE(h, 0);
    ASSERT_EQ(libSetLevel(h, 3), 1);
    EXPECT_EQ(libSetLevel(h, 5), 0);
    ASSERT_EQ(libClose(h), 1);
    EXPECT_EQ(libClose(h), 1);
    // Level 3 writes through: the record is in the file before any close.
    ASSERT_EQ(Insert(h, 1, "through", 1, "x"), 1);
    const std::vector<std::uint8_t> bytes = ReadAll(Path("reopen.kix"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("through"), std::string::npos);
}

TEST_F(KeyIndexTest, SelectingAnotherClientFlushesTheFirst)
{
    const int a = Client("first.kix");
    const int b = Client("second.kix");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(Insert(a, 1, "pending", 1, "x"), 1);
    auto inFile = [&] {
        const std::vector<std::uint8_t> bytes = ReadAll(Path("first.kix"));
        return std::string(bytes.begin(), bytes.end()).find("pending") != std::string::npos;
    };
    EXPECT_FALSE(inFile());  // level 0 keeps it in memory
    EXPECT_EQ(Step(b, 1, KI_FIRST).ok, 0);
    EXPECT_TRUE(inFile());
}

TEST_F(KeyIndexTest, FreeingAClientWritesWhatItHeld)
{
    const int h = Client("freed.kix");
    ASSERT_NE(h, 0);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(Insert(h, 1, "key" + std::to_string(i), i, std::string(40, 'v')), 1);
    Free(h);
    const int again = Client("freed.kix", 0, 1, KI_ACCESS_READ);
    ASSERT_NE(again, 0);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(Find(again, 1, "key" + std::to_string(i), i).ok, 1) << i;
}

}  // namespace
