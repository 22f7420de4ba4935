// The counter start values: slot 7 read as a list, the counters a preamble
// defines, and the preamble's block of \setcounter lines rewritten below
// its marker with slot 7's new text.
#include <gtest/gtest.h>

#include "CounterStartValues.h"

namespace {

using counterstart::Counter;
using counterstart::CounterList;

// Checks the round trip between a slot's compact list, the counters a preamble defines and the
// \setcounter block written at the preamble's end. TestTexts gives the same command words,
// standard counters, marker and line format to each call, so the expected strings depend on
// nothing outside the tests. The rewriting test feeds its own result back through ParseList and
// Rewrite, which ties the reading and the writing together.
counterstart::Texts TestTexts()
{
    counterstart::Texts texts;
    // Names for numbers that stand without one: the first bare entry takes firstBare, later ones
    // laterBare. "3,12,7" therefore reads as section 3, page 12 and page 7, with the repeated name
    // kept.
    texts.firstBare = "section";
    texts.laterBare = "page";
    texts.standard = {"part", "chapter", "figure"};
    texts.defineCommand = "newcounter";
    texts.theoremCommand = "newtheorem";
    texts.marker = "% Counter start values, written by the editor\n";
    texts.lineFormat = "\\setcounter{%s}{%d}\n";
    return texts;
}

TEST(CounterStartValues, SlotTextReadsAsAList)
{
    // Empty entries between or after commas are skipped, and a name without a number reads as 0.
    const struct {
        const char* slot;
        CounterList list;
    } cases[] = {
        {"1,1", {{"section", 1}, {"page", 1}}},
        {"3,12,7", {{"section", 3}, {"page", 12}, {"page", 7}}},
        {"section:4,page:10,figure:5", {{"section", 4}, {"page", 10}, {"figure", 5}}},
        {"section:2,,page:9,", {{"section", 2}, {"page", 9}}},
        {"table", {{"table", 0}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(counterstart::ParseList(c.slot, TestTexts()), c.list) << c.slot;
}

TEST(CounterStartValues, ThePreambleDefinesCountersWithItsCommands)
{
    const struct {
        const char* preamble;
        std::vector<std::string> names;
    } cases[] = {
        {"\\newcounter{step}\n\\newtheorem{lemma}{Lemma}\n", {"step", "lemma"}},
        // A theorem numbered with another counter defines none of its own.
        {"\\newtheorem{claim}[lemma]{Claim}\n\\newtheorem{rule}{Rule}[section]\n", {"rule"}},
        // Comments and escaped characters are passed over; names once.
        {"% \\newcounter{gone}\n\\% \\newcounter{kept}\\newcounter{kept}\n", {"kept"}},
        {"\\usepackage{amsmath}\n", {}},
        // Cut short: no closing brace, no name.
        {"\\newcounter{open", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(counterstart::DefinedCounters(c.preamble, TestTexts()), c.names) << c.preamble;
    // The given entries keep their order and values. Standard counters not yet listed follow at 1,
    // then those the preamble defines: chapter stays at 3 and is not added twice, while part,
    // figure and step are appended.
    const CounterList complete = counterstart::CompleteList({{"section", 2}, {"page", 5}, {"chapter", 3}}, "\\newcounter{step}\n",
                                                            TestTexts());
    EXPECT_EQ(complete, (CounterList{{"section", 2}, {"page", 5}, {"chapter", 3}, {"part", 1}, {"figure", 1}, {"step", 1}}));
}

TEST(CounterStartValues, ThePreambleEndsWithOneLinePerCounterBelowItsMarker)
{
    // The expected texts are built from the marker itself, so that its wording stands in one
    // place, apart from the escaped row that imitates it.
    const std::string marker = TestTexts().marker;
    const struct {
        const char* name;
        std::string preamble;
        CounterList list;
        int first, second;
        std::string preambleAfter;
        std::string slot;
    } cases[] = {
        {"empty preamble, defaults",
         "",
         {{"section", 1}, {"page", 1}},
         1,
         1,
         marker + "\\setcounter{section}{0}\n\\setcounter{page}{1}\n",
         "section:1,page:1"},
        {"text kept, a line end added",
         "\\usepackage{amsmath}",
         {{"section", 1}, {"page", 1}},
         3,
         20,
         "\\usepackage{amsmath}\n" + marker + "\\setcounter{section}{2}\n\\setcounter{page}{20}\n",
         "section:3,page:20"},
        {"the old block replaced, later counters at 1 left out",
         "\\newcounter{step}\n% a remark\n" + marker + "\\setcounter{section}{8}\n\\setcounter{page}{40}\n",
         {{"section", 9}, {"page", 40}, {"figure", 1}, {"step", 6}},
         2,
         7,
         "\\newcounter{step}\n% a remark\n" + marker + "\\setcounter{section}{1}\n\\setcounter{page}{7}\n\\setcounter{step}{5}\n",
         "section:2,page:7,step:6"},
        {"an escaped percent is no marker",
         "\\def\\x{\\% Counter start values, written by the editor}\n",
         {{"section", 1}, {"page", 1}},
         1,
         1,
         "\\def\\x{\\% Counter start values, written by the editor}\n" + marker + "\\setcounter{section}{0}\n\\setcounter{page}{1}\n",
         "section:1,page:1"},
    };
    for (const auto& c : cases) {
        // The arguments first and second override the list's own values for section and page. The
        // page is written as it is, the other counters one lower: section 3 gives
        // \setcounter{section}{2}, page 20 stays 20, and step 6 gives 5.
        const counterstart::Rewritten out = counterstart::Rewrite(c.preamble, c.list, c.first, c.second, TestTexts());
        EXPECT_EQ(out.preamble, c.preambleAfter) << c.name;
        EXPECT_EQ(out.slot, c.slot) << c.name;
        // Rewritten again with the same values: the same text (the block is
        // replaced, not added to).
        const counterstart::Rewritten again = counterstart::Rewrite(out.preamble, counterstart::ParseList(out.slot, TestTexts()), c.first,
                                                                    c.second, TestTexts());
        // The slot holds start values, not the lowered ones, so step:6 gives 5 again instead of
        // sinking at each rewrite.
        EXPECT_EQ(again.preamble, out.preamble) << c.name;
        EXPECT_EQ(again.slot, out.slot) << c.name;
    }
}

}  // namespace
