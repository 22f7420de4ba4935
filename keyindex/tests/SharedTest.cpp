// Several processes on one index file: shared clients storing at once, and
// processes killed in the middle of a store.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>

#include "KeyIndexTestSupport.h"

namespace {

std::string Key(int writer, int i)
{
    char text[32];
    std::snprintf(text, sizeof text, "w%d-%05d", writer, i);
    return text;
}

std::string Data(int i) { return std::string(static_cast<std::size_t>(i % 7 == 0 ? 700 : i % 90), 'a' + i % 26); }

// Every record of a table in walk order, checked to ascend.
std::vector<KeyRead> WalkAll(int h, int table)
{
    std::vector<KeyRead> all;
    KeyRead r = KeyIndexTest::Step(h, table, KI_FIRST);
    while (r.ok) {
        if (!all.empty()) { EXPECT_LT(all.back().key, r.key); }
        all.push_back(r);
        r = KeyIndexTest::Step(h, table, KI_NEXT, r);
    }
    return all;
}

// Every key of a table in walk order, without the records' data.
std::vector<KeyRead> WalkKeys(int h, int table)
{
    std::vector<KeyRead> all;
    unsigned char key[256] = {};
    int position = 0;
    unsigned length = KI_NO_DATA;
    int ok = KeyIndexFunc(KI_FIRST, h, table, key, &position, nullptr, &length);
    while (ok) {
        KeyRead r;
        r.ok = 1;
        r.key = reinterpret_cast<char*>(key);
        r.position = position;
        if (!all.empty()) { EXPECT_LT(all.back().key, r.key); }
        all.push_back(r);
        length = KI_NO_DATA;
        ok = KeyIndexFunc(KI_NEXT, h, table, key, &position, nullptr, &length);
    }
    return all;
}

TEST_F(KeyIndexTest, TwoProcessesStoringAtOnceLoseNothing)
{
    const std::string path = Path("shared.kix");
    const int made = Client("shared.kix", 0, KI_SHARE_SHARED);
    ASSERT_NE(made, 0);
    ASSERT_EQ(Insert(made, 1, "before", 1, "x"), 1);
    Free(made);

    // A reader of this process stands on the first record meanwhile.
    const int reader = Client("shared.kix", 0, KI_SHARE_SHARED, KI_ACCESS_READ);
    ASSERT_NE(reader, 0);
    const KeyRead first = Step(reader, 1, KI_FIRST);
    ASSERT_EQ(first.ok, 1);
    EXPECT_EQ(first.key, "before");

    constexpr int kRecords = 300;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            char c;
            close(go[1]);
            if (read(go[0], &c, 1) != 0) _exit(3);
            const int h = libNewClient(path.c_str(), 0, KI_SHARE_SHARED, KI_ACCESS_READ_WRITE);
            if (h == 0) _exit(2);
            for (int i = 0; i < kRecords; ++i) {
                if (Insert(h, 1, Key(w, i), i, Data(i)) != 1) _exit(10);
                // Each writer reads back what it stored, between the other's stores.
                const KeyRead back = Find(h, 1, Key(w, i), i);
                if (!back.ok || back.data != Data(i)) _exit(11);
            }
            _exit(libFreeClient(h) == 1 ? 0 : 12);
        }
    }
    close(go[0]);
    close(go[1]);  // both start together
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // The reader's cursor went stale; it walks on into the new records.
    KeyRead r = Step(reader, 1, KI_NEXT, first);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.key, Key(0, 0));

    const int h = Client("shared.kix", 0, KI_SHARE_SHARED);
    ASSERT_NE(h, 0);
    const std::vector<KeyRead> all = WalkAll(h, 1);
    ASSERT_EQ(all.size(), 2u * kRecords + 1);
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kRecords; ++i) {
            const KeyRead& rec = all[static_cast<std::size_t>(1 + w * kRecords + i)];
            EXPECT_EQ(rec.key, Key(w, i));
            EXPECT_EQ(rec.position, i);
            EXPECT_EQ(rec.data, Data(i));
        }
}

TEST_F(KeyIndexTest, SharedClientsClearOnlyTheFreeTables)
{
    const int a = Client("clear.kix", 0, KI_SHARE_SHARED);
    ASSERT_NE(a, 0);
    ASSERT_EQ(Insert(a, 1, "one", 1, "x"), 1);
    ASSERT_EQ(Insert(a, 16, "sixteen", 1, "x"), 1);
    EXPECT_EQ(libClearIndex(a, 1), 0);
    EXPECT_EQ(libClearIndex(a, 16), 1);
    EXPECT_EQ(Step(a, 16, KI_FIRST).ok, 0);
    EXPECT_EQ(Step(a, 1, KI_FIRST).ok, 1);
    // Replacing takes and drops a record lock, leaving the lock table empty.
    ASSERT_EQ(Replace(a, 1, "one", 1, "yy"), 1);
    EXPECT_EQ(Find(a, 1, "one", 1).data, "yy");
    EXPECT_EQ(Step(a, 20, KI_FIRST).ok, 0);
}

TEST_F(KeyIndexTest, AnExclusiveClientKeepsOthersOut)
{
    const int a = Client("own.kix");
    ASSERT_NE(a, 0);
    EXPECT_EQ(libNewClient(Path("own.kix").c_str(), 0, KI_SHARE_SHARED, KI_ACCESS_READ_WRITE), 0);
    EXPECT_EQ(libNewClient(Path("own.kix").c_str(), 0, KI_SHARE_EXCLUSIVE, KI_ACCESS_READ), 0);
}

// A writer that reports each key once its store has returned, killed in
// the middle of its next stores.
struct KillCase {
    const char* name;
    int share;
    int level;
};

class KilledWriter : public KeyIndexTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledWriter, LosesNoRecordItReportedStored)
{
    const KillCase& kc = GetParam();
    const std::string path = Path("killed.kix");
    std::mt19937 rng(7);
    std::set<std::string> reported;
    int next = 0;
    for (int round = 0; round < 5; ++round) {
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            const int h = libNewClient(path.c_str(), 0, kc.share, KI_ACCESS_READ_WRITE);
            if (h == 0 || libSetLevel(h, kc.level) != 1) _exit(2);
            for (int i = next;; ++i) {
                // Keys in scattered order, so that stores split pages all over.
                const int k = static_cast<int>((static_cast<unsigned>(i) * 2654435761u) % 1000003u);
                if (Insert(h, 1, Key(9, k), k, Data(i)) != 1) _exit(10);
                if (write(acks[1], &k, sizeof k) != sizeof k) _exit(11);
            }
        }
        close(acks[1]);
        const int stop = 40 + static_cast<int>(rng() % 200);
        int k = 0;
        int got = 0;
        while (got < stop && read(acks[0], &k, sizeof k) == sizeof k) {
            reported.insert(Key(9, k));
            ++got;
        }
        kill(child, SIGKILL);
        // The writer runs ahead of this reader by as much as the pipe holds,
        // so it may have reported far more stores than were read above:
        // they all count.
        while (read(acks[0], &k, sizeof k) == sizeof k) {
            reported.insert(Key(9, k));
            ++got;
        }
        close(acks[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);
        // The next writer starts past every reported key and past the one
        // that may have been stored, wholly or in part, without a report:
        // storing a key again would be refused as a duplicate.
        next += got + 1;

        // The file opens; every reported record is there, once, in order.
        const int h = Client("killed.kix", 0, kc.share);
        ASSERT_NE(h, 0) << "round " << round;
        for (const std::string& key : reported) {
            const KeyRead r = Find(h, 1, key, 0, KI_FIND);
            ASSERT_EQ(r.ok, 1) << key << " in round " << round;
            const int k = std::atoi(key.c_str() + 3);
            EXPECT_EQ(r.position, k);
        }
        // The walk reads keys only: a store cut short may have left the
        // first segments of a record that was never reported, which read
        // as incomplete.
        const std::vector<KeyRead> all = WalkKeys(h, 1);
        std::set<std::string> walked;
        for (const KeyRead& r : all) walked.insert(r.key);
        EXPECT_EQ(walked.size(), all.size());
        for (const std::string& key : reported) { EXPECT_TRUE(walked.count(key)) << key; }
        // Stores go on in the file that was left.
        EXPECT_EQ(Insert(h, 1, "after-" + std::to_string(round), round, "z"), 1);
        Free(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledWriter,
                         ::testing::Values(KillCase{"shared", KI_SHARE_SHARED, 0},
                                           KillCase{"exclusive_written_through", KI_SHARE_EXCLUSIVE, 3}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST_F(KeyIndexTest, AWriterKilledAtLevelFourLeavesTheMarker)
{
    const std::string path = Path("marker.kix");
    const int made = Client("marker.kix");
    ASSERT_NE(made, 0);
    Free(made);
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acks[0]);
        const int h = libNewClient(path.c_str(), 0, 1, 2);
        if (h == 0 || libSetLevel(h, 4) != 1) _exit(2);
        // Large records: each update changes more pages than the cache
        // holds, so the marker stands for most of it.
        const std::string big(29000, 'q');
        for (int i = 0;; ++i) {
            if (Insert(h, 1, Key(1, i), i, big) != 1) _exit(10);
            if (i == 3 && write(acks[1], &i, sizeof i) != sizeof i) _exit(11);
        }
    }
    close(acks[1]);
    int i = 0;
    ASSERT_EQ(read(acks[0], &i, sizeof i), static_cast<ssize_t>(sizeof i));
    close(acks[0]);
    // Kill it while the marker is set: poll the marker bytes.
    bool seen = false;
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (int tries = 0; tries < 2000000 && !seen; ++tries) {
        std::uint8_t marker[2] = {};
        seen = pread(fd, marker, 2, 1010) == 2 && marker[0] == 0xBD && marker[1] == 0x33;
        if (seen) kill(child, SIGKILL);
    }
    close(fd);
    if (!seen) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::uint8_t> bytes = ReadAll(path);
    if (!(bytes[1010] == 0xBD && bytes[1011] == 0x33)) GTEST_SKIP() << "the writer finished its update before it was killed";
    // The interrupted update is visible: the file is not opened, and it is
    // not made anew either.
    EXPECT_EQ(libNewClient(path.c_str(), 0, 1, 2), 0);
    EXPECT_EQ(libNewClient(path.c_str(), 0, 1, 1), 0);
    EXPECT_EQ(ReadAll(path), bytes);
}

}  // namespace
