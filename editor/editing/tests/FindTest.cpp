// Find next through the executor: a find sequence from the caret over the
// parts of the document, each step selecting the next piece the matcher
// accepts, none past the last, and the end of the sequence leaving the
// caret behind the last piece found.
#include <gtest/gtest.h>

#include "DocumentContextRequests.h"
#include "EditingFixture.h"
#include "TextNodeMakers.h"

using namespace editing_test;

namespace {

class WordMatcher : public FoundTextMatcher {
public:
    explicit WordMatcher(const std::u16string& word) : word_(word) {}
    bool Matches(const FoundTextRecord& record) override
    {
        ++asked;
        const ByteBuffer& piece = record.piece;
        if (piece.GetLength() != word_.size() * 2) return false;
        for (std::size_t i = 0; i < word_.size(); ++i) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(piece.GetData());
            if (static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]) != word_[i]) return false;
        }
        return true;
    }
    int asked = 0;

private:
    std::u16string word_;
};

class FindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTextNodeMakers(); }
    bool FindNext(View& view, WordMatcher& matcher, FoundTextRecord& record)
    {
        EngineRequest find(25, nullptr);
        find.SetPointer(0, &matcher);
        find.SetPointer(2, &record);
        find.SetInteger(1, 4);
        return view.Run(find);
    }
};

TEST_F(FindTest, EachStepSelectsTheNextPieceAcrossParts)
{
    View view({"alpha beta", "gamma beta delta", "epsilon"});
    FindRecord begin;
    begin.mode = 1;
    EngineRequest start(116, nullptr);
    start.SetPointer(2, &begin);
    ASSERT_TRUE(view.Run(start));

    WordMatcher matcher(u"beta");
    FoundTextRecord record;
    ASSERT_TRUE(FindNext(view, matcher, record));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(0));
    EXPECT_EQ(view.controller->RangeState(), 1);
    EXPECT_EQ(view.Selected(), "beta");
    ASSERT_TRUE(FindNext(view, matcher, record));
    EXPECT_EQ(view.controller->Caret().Part(), view.file.PartAt(1));
    EXPECT_EQ(view.Selected(), "beta");
    EXPECT_FALSE(FindNext(view, matcher, record));
    EXPECT_GT(matcher.asked, 3);

    ASSERT_TRUE(view.Run(117));
    EXPECT_EQ(view.controller->RangeState(), 0);
    // Nothing was changed by the search.
    EXPECT_EQ(view.file.AllText(), "alpha beta\ngamma beta delta\nepsilon");
}

TEST_F(FindTest, AFindWithoutAMatcherFindsNothing)
{
    View view({"alpha"});
    EngineRequest find(25, nullptr);
    find.SetInteger(1, 4);
    EXPECT_FALSE(view.Run(find));
    EXPECT_EQ(view.controller->RangeState(), 0);
}

}  // namespace
