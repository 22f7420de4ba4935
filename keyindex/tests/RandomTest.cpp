// A seeded random run of stores, replaces, deletes, searches and cursor
// walks against a sorted map, with the file closed and reopened on the way.
#include <map>
#include <random>

#include "KeyIndexTestSupport.h"

namespace {

// The position is part of the value, not of the map key, because a table holds a key once,
// whatever its position. The map orders by table, then by key with bytes compared as unsigned,
// which is the order the index walks in.
struct Stored {
    int position;
    std::string data;
};
using Model = std::map<std::pair<int, std::string>, Stored>;

class RandomRun : public KeyIndexTest, public ::testing::WithParamInterface<int> {};

std::string RandomKey(std::mt19937& rng)
{
    // Few letters and lengths, so that keys meet, share prefixes and repeat.
    static const char letters[] = "abcdeK";
    std::uniform_int_distribution<int> len(1, 12);
    std::uniform_int_distribution<int> pick(0, 5);
    // At most 12 letters plus the occasional 200 make 212 bytes, under the 239 that a key may
    // have, so no insert is refused for its key length.
    std::string key(static_cast<std::size_t>(len(rng)), 'a');
    for (char& c : key) c = letters[pick(rng)];
    if (rng() % 50 == 0) key += std::string(200, 'z');  // long keys leave little room per segment
    return key;
}

// One record in ten is empty by choice, one has 200 to 3199 bytes and the rest have 0 to 59. Even
// a 212-byte key leaves 31 bytes in each of 128 segments, 3968 in all, so every record fits and an
// insert can fail only on a duplicate key.
std::string RandomData(std::mt19937& rng)
{
    std::size_t n = 0;
    switch (rng() % 10) {
    case 0: n = 0; break;
    case 1:
        n = 200 + rng() % 3000;  // several segments
        break;
    default: n = rng() % 60;
    }
    std::string data(n, '\0');
    // Any byte may occur, NUL included, so records have to be compared by length and not as C
    // strings.
    for (char& c : data) c = static_cast<char>(rng());
    return data;
}

TEST_P(RandomRun, AgreesWithASortedMap)
{
    // All choices draw from this one generator, so a seed repeats its run. Adding or moving a
    // single draw changes everything after it.
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    int h = Client("random.kix");
    ASSERT_NE(h, 0);
    Model model;
    // Tables 1 and 2 are neighbours, so a walk that runs over a table's end would meet foreign
    // records; 5 lies beyond a gap of empty tables.
    const int tables[] = {1, 2, 5};
    auto table = [&] { return tables[rng() % 3]; };

    // Compares a read with the place in the map where it should have landed. The map's end, or a
    // record of another table, means that the read should have failed. A failing ASSERT leaves
    // only this lambda, not the test.
    auto checkRead = [&](const Read& r, Model::const_iterator it, int t) {
        if (it == model.end() || it->first.first != t) {
            EXPECT_EQ(r.ok, 0);
            return;
        }
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.key, it->first.second);
        EXPECT_EQ(r.position, it->second.position);
        EXPECT_EQ(r.data, it->second.data);
    };

    for (int step = 0; step < 6000; ++step) {
        const int t = table();
        const std::string key = RandomKey(rng);
        const auto id = std::make_pair(t, key);
        const auto found = model.find(id);
        switch (rng() % 12) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const int position = static_cast<int>(rng() % 100000);
            const std::string data = RandomData(rng);
            const int ok = Insert(h, t, key, position, data);
            // A key already in the table is refused even though the new position is nearly always
            // a different one.
            ASSERT_EQ(ok, found == model.end() ? 1 : 0) << "insert " << key;
            if (ok) model[id] = Stored{position, data};
            break;
        }
        case 4: {
            const std::string data = RandomData(rng);
            // For a key that exists, three times in four its own position is used; otherwise 5,
            // which should miss. Whether it does is worked out from the map, as 5 may happen to be
            // the stored position.
            const int position = found != model.end() && rng() % 4 ? found->second.position : 5;
            const bool exists = found != model.end() && found->second.position == position;
            ASSERT_EQ(Replace(h, t, key, position, data), exists ? 1 : 0) << "replace " << key;
            // Only the data changes; the record keeps its position.
            if (exists) found->second.data = data;
            break;
        }
        case 5:
        case 6: {
            const int position = found != model.end() && rng() % 4 ? found->second.position : 3;
            const bool exists = found != model.end() && found->second.position == position;
            ASSERT_EQ(Delete(h, t, key, position), exists ? 1 : 0) << "delete " << key;
            if (exists) model.erase(found);
            break;
        }
        case 7: {
            // Exact search, and search by key from position 0.
            const Read exact = Find(h, t, key, found != model.end() ? found->second.position : 0);
            checkRead(exact, found, t);
            // Stored positions are drawn from 0 to 99999, so a search starting at 0 is never above
            // one and must find the key with its true position.
            const Read byKey = Find(h, t, key, 0, KI_FIND);
            if (found == model.end()) {
                EXPECT_EQ(byKey.ok, 0);
            } else {
                ASSERT_EQ(byKey.ok, 1);
                EXPECT_EQ(byKey.position, found->second.position);
                EXPECT_EQ(byKey.data, found->second.data);
            }
            break;
        }
        case 8:
        case 9: {
            // A walk of a few records forward or backward from a record.
            auto it = model.lower_bound(id);
            if (it == model.end() || it->first.first != t) break;
            Read r = Find(h, t, it->first.second, it->second.position);
            checkRead(r, it, t);
            const bool forward = rng() % 2;
            for (int i = 0; i < 12 && r.ok; ++i) {
                if (forward) {
                    ++it;
                } else if (it == model.begin()) {
                    // Stepping back from the first record has no place in the map; end() stands
                    // for it and makes checkRead expect a failed read.
                    it = model.end();
                } else {
                    --it;
                }
                r = Step(h, t, forward ? KI_NEXT : KI_PREVIOUS, r);
                checkRead(r, it, t);
                // Stops once the walk has left the table, which also keeps the iterator from being
                // moved past end().
                if (it == model.end() || it->first.first != t) break;
            }
            break;
        }
        case 10: {
            // First and last of a table.
            auto first = model.lower_bound({t, std::string()});
            checkRead(Step(h, t, KI_FIRST), first, t);
            // Keys are never empty, so this is the first place after all records of table t, and
            // the one before it is the table's last, if the table has any.
            auto last = model.lower_bound({t + 1, std::string()});
            const Read r = Step(h, t, KI_LAST);
            // Nothing lies before that place, so it cannot be stepped back; neither this table nor
            // a lower one has records.
            if (last == model.begin()) {
                EXPECT_EQ(r.ok, 0);
            } else {
                --last;
                checkRead(r, last, t);
            }
            break;
        }
        case 11:
            // Close and reopen on the next call, or a new client altogether;
            // now and then a write level that writes through.
            if (rng() % 2) {
                // The handle stays valid after libClose, and the calls that follow use it as
                // before.
                ASSERT_EQ(libClose(h), 1);
            } else {
                Free(h);
                h = Client("random.kix");
                ASSERT_NE(h, 0);
            }
            if (rng() % 3 == 0) { ASSERT_EQ(libSetLevel(h, static_cast<int>(rng() % 5)), 1); }
            break;
        }
        // Ends the run at the first step that went wrong, including a failure inside checkRead,
        // which cannot return from here itself.
        if (HasFatalFailure()) return;
    }

    // The whole file walked table by table, in a fresh client.
    Free(h);
    h = Client("random.kix");
    ASSERT_NE(h, 0);
    for (int t : tables) {
        auto it = model.lower_bound({t, std::string()});
        Read r = Step(h, t, KI_FIRST);
        std::size_t seen = 0;
        while (r.ok) {
            // Checked before the iterator is used: a record too many from the index ends the test
            // here instead of reading past the model.
            ASSERT_TRUE(it != model.end() && it->first.first == t);
            checkRead(r, it, t);
            ++it;
            ++seen;
            r = Step(h, t, KI_NEXT, r);
        }
        // The index has stopped, so the model must have no record of this table left either.
        EXPECT_TRUE(it == model.end() || it->first.first != t);
        const auto begin = model.lower_bound({t, std::string()});
        const auto end = model.lower_bound({t + 1, std::string()});
        EXPECT_EQ(seen, static_cast<std::size_t>(std::distance(begin, end)));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRun, ::testing::Values(1, 2, 3, 4));

}  // namespace
