// The element index: order, levels, navigation state and its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElementIndex.h"
#include "ElementRefText.h"
#include "OptionSlots.h"
#include "StoreFixture.h"

namespace {

// Gives each test an empty index beside the fixture's store. Records appends one after another, so
// refs[i] lies before refs[i + 1] in the document; the expected positions below depend on that.
class ElementIndexTest : public StoreFixture {
protected:
    // Records r0..r(n-1) in document order.
    std::vector<ElementRef> Records(int n)
    {
        std::vector<ElementRef> refs;
        for (int i = 0; i < n; ++i) refs.push_back(AppendRecord("r" + std::to_string(i)));
        return refs;
    }
    ElementIndex index;
};

TEST_F(ElementIndexTest, KeepsDocumentOrder)
{
    const std::vector<ElementRef> refs = Records(5);
    EXPECT_EQ(index.Find(refs[0], false, 0), -1);  // empty list
    // Added out of document order and without refs[2]. The list ends as zero, one, three, four at
    // positions 0 to 3, with levels 1, 2, 1, 1.
    ASSERT_TRUE(index.Add(refs[3], "three", 1));
    ASSERT_TRUE(index.Add(refs[1], "one", 2));
    ASSERT_TRUE(index.Add(refs[0], "zero", 1));  // before all: position 0
    ASSERT_TRUE(index.Add(refs[4], "four", 1));
    EXPECT_EQ(index.TextAt(0), "zero");
    EXPECT_EQ(index.TextAt(1), "one");
    EXPECT_EQ(index.TextAt(3), "four");
    EXPECT_EQ(index.TextAt(4), "");  // outside the list
    EXPECT_EQ(index.EntryAt(-1), nullptr);

    EXPECT_EQ(index.Find(refs[2], true, 0), -1);
    EXPECT_EQ(index.Find(refs[2], false, 0), 1);  // the last entry not after it
    // The search lands on "one" at position 1, but its level 2 is deeper than the limit 1, so it
    // steps back to "zero" at position 0. A limit of 0, as in the call before, sets no such bound.
    EXPECT_EQ(index.Find(refs[2], false, 1), 0);  // moved back past level 2
    EXPECT_EQ(index.Find(refs[3], true, 0), 2);

    // Update finds the entry by its reference and leaves its position alone: "three" stays at 2
    // while its level goes from 1 to 3.
    ASSERT_TRUE(index.Update(refs[3], "THREE", 3));
    EXPECT_EQ(index.LevelAt(2), 3);
    // Cleared so that the removal alone can account for the flag checked next.
    index.SetChanged(false);
    ASSERT_TRUE(index.Remove(refs[1]));
    EXPECT_TRUE(index.IsChanged());
    EXPECT_FALSE(index.Remove(refs[1]));
    EXPECT_EQ(index.Count(), 3);
    // The three entries left all refer to records of the main table, so one call empties the
    // index.
    EXPECT_TRUE(index.RemoveContainer(Main()));
    EXPECT_EQ(index.Count(), 0);
}

TEST_F(ElementIndexTest, LevelsRanksAndNavigation)
{
    const std::vector<ElementRef> refs = Records(4);
    const int levels[] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(index.Add(refs[static_cast<std::size_t>(i)], "h", levels[i]));
    // Ranks count from 0 over entries at the given level or above it. At level 1 that leaves
    // positions 0 and 3, so rank 1 is position 3 and rank 2 does not exist; at level 2 all four
    // entries count, so rank 2 is position 2.
    EXPECT_EQ(index.NthAtLevel(1, 1), 3);
    EXPECT_EQ(index.RankAt(3, 1), 1);
    EXPECT_EQ(index.NthAtLevel(2, 1), -1);
    EXPECT_EQ(index.NthAtLevel(2, 2), 2);

    // One query and its expected slots: slot 5 holds the rank, slot 6 the bits, where 1 means a
    // neighbour before and 2 a neighbour after. Bit 4 is expected in each case.
    struct Case {
        int ref;
        int level;
        int rank;
        int bits;
    };
    const Case cases[] = {
        {0, 1, 0, 2 | 4},  // first heading: one after
        {2, 1, 0, 2 | 4},  // inside the first section
        {3, 1, 1, 1 | 4},  // last heading: one before
        {2, 2, 2, 1 | 2 | 4},  // at level 2 both neighbours exist
    };
    for (const Case& c : cases) {
        OptionSlots slots;
        index.NavigationState(slots, refs[static_cast<std::size_t>(c.ref)], c.level);
        EXPECT_EQ(slots.Value(5), c.rank) << c.ref << "/" << c.level;
        EXPECT_EQ(slots.Value(6), c.bits) << c.ref << "/" << c.level;
    }
}

TEST_F(ElementIndexTest, RecordsRoundTripThroughTheDocumentsParts)
{
    const std::vector<ElementRef> refs = Records(40);
    // Takes every third record, i = 0, 3 up to 39, which makes 14 entries. Levels cycle through 1,
    // 2, 3: i = 6 gives 1 + 2 % 3 = 3.
    for (int i = 0; i < 40; i += 3)
        ASSERT_TRUE(index.Add(refs[static_cast<std::size_t>(i)], ("Heading " + std::to_string(i)).c_str(), 1 + (i / 3) % 3));

    PartTableRefCodec codec(parts);
    ByteBuffer record;
    int cursor = 0;
    ASSERT_TRUE(index.WriteRecords(codec, record, cursor, ElementIndex::kHeaderWord));
    // The cursor counts entries written so far; reaching Count() shows that a single record held
    // them all.
    EXPECT_EQ(cursor, index.Count());
    // The explicit length 4 is needed because the literal holds zero bytes. Read as a
    // little-endian word it is 0x2000C, one less than the wrong word tried below.
    EXPECT_EQ(std::string(record.GetData(), 4), std::string("\x0C\x00\x02\x00", 4));

    ElementIndex back;
    int readCursor = 0;
    ASSERT_TRUE(back.ReadRecords(codec, record, readCursor, ElementIndex::kHeaderWord));
    ASSERT_EQ(back.Count(), index.Count());
    for (int i = 0; i < index.Count(); ++i) {
        EXPECT_EQ(back.TextAt(i), index.TextAt(i));
        EXPECT_EQ(back.LevelAt(i), index.LevelAt(i));
        EXPECT_EQ(back.EntryAt(i)->ref.Compare(index.EntryAt(i)->ref), ElementRef::kSame);
        // Checked apart from Compare, which tells only the order of two references and not whether
        // their record numbers agree.
        EXPECT_EQ(back.EntryAt(i)->ref.RecordNumber(), index.EntryAt(i)->ref.RecordNumber());
    }

    // A wrong header word, and an entry cut short.
    ElementIndex refused;
    readCursor = 0;
    EXPECT_FALSE(refused.ReadRecords(codec, record, readCursor, 0x2000D));
    ByteBuffer cut(record);
    cut.SetLength(record.GetLength() - 1);
    readCursor = 0;
    EXPECT_FALSE(refused.ReadRecords(codec, cut, readCursor, ElementIndex::kHeaderWord));

    // Nothing more to write.
    EXPECT_FALSE(index.WriteRecords(codec, record, cursor, ElementIndex::kHeaderWord));
}

TEST_F(ElementIndexTest, LongIndexSpansRecordsAndStopsWhenFull)
{
    const std::vector<ElementRef> refs = Records(3);
    const std::string longText(100000, 'x');
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(index.Add(refs[static_cast<std::size_t>(i)], longText.c_str(), 1));
    PartTableRefCodec codec(parts);
    ElementIndex back;
    int cursor = 0;
    int readCursor = 0;
    int records = 0;
    ByteBuffer record;
    // Both cursors carry over from one record to the next, so each call resumes at the entry where
    // the last one stopped. The loop ends when a write finds no entries left and answers false.
    while (index.WriteRecords(codec, record, cursor, ElementIndex::kHeaderWord)) {
        EXPECT_LT(record.GetLength(), ElementIndex::kRecordLimit);
        ASSERT_TRUE(back.ReadRecords(codec, record, readCursor, ElementIndex::kHeaderWord));
        ++records;
    }
    // Three entries in two records: one record takes two of the long texts, and the third would
    // pass the limit.
    EXPECT_EQ(records, 2);
    EXPECT_EQ(back.Count(), 3);

    // The index takes at most 16319 entries.
    ElementIndex full;
    ElementRef ref = refs[0];
    // The same reference is added each time; duplicates are kept as separate entries, so one
    // record is enough to fill the index.
    for (int i = 0; i < ElementIndex::kMaxEntries; ++i) ASSERT_TRUE(full.Add(ref, "", 1)) << i;
    EXPECT_FALSE(full.Add(ref, "", 1));
    EXPECT_EQ(full.Count(), ElementIndex::kMaxEntries);
}

}  // namespace
