// The per-document tally of definitions: what a document has, what it had
// when saved, and whether it changed since.
#include <gtest/gtest.h>

#include "DefinitionCounts.h"

namespace {

TEST(DefinitionCounts, CountsSavedStateAndChanges)
{
    DefinitionCounts counts;
    EXPECT_EQ(counts.CountOf(3), -1);
    EXPECT_FALSE(counts.IsModified(3));
    counts.AddDocument(3);
    counts.AddDocument(3);
    EXPECT_EQ(counts.CountOf(3), 0);
    // Restored with the document: counted, not a change.
    counts.Count(3, true);
    EXPECT_EQ(counts.CountOf(3), 1);
    EXPECT_FALSE(counts.IsModified(3));
    // Made later: a change until saved.
    counts.Count(3, false);
    EXPECT_TRUE(counts.IsModified(3));
    counts.MarkSaved(3);
    EXPECT_FALSE(counts.IsModified(3));
    counts.Uncount(3);
    EXPECT_EQ(counts.CountOf(3), 1);
    EXPECT_TRUE(counts.IsModified(3));
    counts.ResetCount(3);
    EXPECT_EQ(counts.CountOf(3), 0);
}

TEST(DefinitionCounts, RemovingOneDocumentKeepsTheOthers)
{
    for (std::uint16_t removed : {1, 2, 3}) {
        SCOPED_TRACE(removed);
        DefinitionCounts counts;
        for (std::uint16_t d : {1, 2, 3}) {
            counts.AddDocument(d);
            for (int i = 0; i < d; ++i) counts.Count(d, false);
        }
        counts.RemoveDocument(removed);
        for (std::uint16_t d : {1, 2, 3}) EXPECT_EQ(counts.CountOf(d), d == removed ? -1 : d);
    }
    DefinitionCounts empty;
    empty.Clear();
    EXPECT_FALSE(empty.HasDocument(1));
}

}  // namespace
