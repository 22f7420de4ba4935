// The chains the lists and nodes rest on: a list's chain of child cells
// at its edges, a node's chain of keyed records, and the base space kind's
// record answers.
#include <gtest/gtest.h>

#include "ListNode.h"
#include "SpaceKinds.h"
#include "WordNode.h"
#include "WordText.h"

namespace {

Element* NewWord() { return new WordNode(std::make_unique<WordText>(), 0); }

// A chain of n cells with fresh nodes.
ChildCell* Chain(int n)
{
    ChildCell* head = ChildChain::InsertAt(nullptr, NewWord(), 1);
    for (int i = 2; i <= n; ++i) ChildChain::Append(head, NewWord());
    return head;
}

void Free(ChildCell* head)
{
    if (!head) return;
    ChildChain::Destroy(head);
    delete head;
}

TEST(NodeChain, EdgesOfTheChildChain)
{
    // Inserting at 5 into two cells appends the third.
    ChildCell* head = Chain(2);
    Element* third = NewWord();
    head = ChildChain::InsertAt(head, third, 5);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(ChildChain::Count(head), 3u);
    EXPECT_EQ(ChildChain::CellAt(head, 3)->node, third);
    EXPECT_EQ(ChildChain::CellAt(head, 0), nullptr);
    EXPECT_EQ(ChildChain::CellAt(head, 4), nullptr);

    // Removing a cell past the end answers null and changes nothing.
    EXPECT_EQ(ChildChain::RemoveAt(head, 4, true), nullptr);
    EXPECT_EQ(ChildChain::Count(head), 3u);

    // Replacing cell 1 without destroying keeps its node for the caller.
    Element* first = head->node;
    ChildCell* incoming = ChildChain::InsertAt(nullptr, NewWord(), 1);
    head = ChildChain::InsertChain(head, incoming, 1, true, false);
    EXPECT_EQ(head, incoming);
    EXPECT_EQ(ChildChain::Count(head), 3u);
    EXPECT_EQ(first->Kind(), kKindWord);  // still alive
    first->Destroy(1);

    // Index 0 is never a cell: refused, the node stays the caller's.
    Element* refused = NewWord();
    EXPECT_EQ(ChildChain::InsertAt(head, refused, 0), nullptr);
    refused->Destroy(1);
    EXPECT_EQ(ChildChain::InsertChain(head, nullptr, 2, false, false), head);

    // Cutting after cell 1 hands back the rest.
    ChildCell* rest = ChildChain::CutAfter(head, 1);
    EXPECT_EQ(ChildChain::Count(head), 1u);
    EXPECT_EQ(ChildChain::Count(rest), 2u);
    ChildChain::AppendChain(head, rest);
    EXPECT_EQ(ChildChain::Count(head), 3u);
    Free(head);
}

TEST(NodeChain, NewRecordsLeadTheChain)
{
    WordNode word(std::make_unique<WordText>(), 0);
    KeyedRecord* a1 = word.GetRecord(1);
    KeyedRecord* a2 = word.GetRecord(2);
    EXPECT_EQ(word.FirstRecord(), a2);
    EXPECT_EQ(a2->next, a1);
    // Attaching a record already in the chain changes nothing.
    word.AttachRecord(a1);
    EXPECT_EQ(word.FirstRecord(), a2);
    EXPECT_EQ(word.FindRecord(1), a1);
}

TEST(NodeChain, BaseSpaceKindAnswers)
{
    SpaceKind kind;
    KeyedRecord record(1);
    record.extent = {8, 2, 10};
    Extent out;
    kind.Extent(out, record);
    EXPECT_EQ(out, (Extent{8, 2, 10}));
    // A record marked discarded measures no width and keeps its height.
    record.UpdateFlags(4, 0);
    kind.Extent(out, record);
    EXPECT_EQ(out, (Extent{8, 2, 0}));
    kind.MarkRecord(record);
    EXPECT_NE(record.GetFlags() & 1, 0);
    kind.ResetRecord(record);
    EXPECT_EQ(record.extent, (Extent{}));
    EXPECT_FALSE(kind.SetStarred(1));
}

}  // namespace
