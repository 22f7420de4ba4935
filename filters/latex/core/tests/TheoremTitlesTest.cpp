/*
 * Checks two questions asked of a document's source: which heading a theorem environment gets, and
 * whether an environment is skipped whole. Both tests run a table of small preambles through one
 * function and print the failing input. The near misses in the tables matter as much as the hits,
 * since a loose text match would accept them.
 */
#include "TheoremTitles.h"

#include <gtest/gtest.h>

namespace {

TEST(TheoremTitles, DeclaredTheoremsAreHeadedByTheirTitle)
{
    // Without a name or title key the heading is the environment's name with its first letter
    // raised, so lemma gives Lemma. A null title means no heading may be found.
    const struct {
        const char* preamble;
        const char* name;
        const char* title;
    } cases[] = {
        {"\\declaretheorem{theorem}", "theorem", "Theorem"},
        {"\\declaretheorem[name=Satz, numberwithin=section]{satz}", "satz", "Satz"},
        {"\\declaretheorem{lemma}[title={Hilfssatz}]", "lemma", "Hilfssatz"},
        {"\\declaretheorem{theorem, lemma}", "lemma", "Lemma"},
        // a style's declaration, another name, none at all
        {"\\declaretheoremstyle[headfont=\\bfseries]{lemma}", "lemma", nullptr},
        {"\\declaretheorem{theorem}", "lemma", nullptr},
        {"\\newtheorem{lemma}{Lemma}", "lemma", nullptr},
    };
    for (const auto& c : cases) {
        const auto title = filtercore::DeclaredTheoremTitle(c.preamble, c.name);
        // ASSERT ends the test here, so an empty optional is not dereferenced below.
        if (c.title) {
            ASSERT_TRUE(title.has_value()) << c.preamble;
            EXPECT_EQ(*title, c.title) << c.preamble;
        } else {
            EXPECT_FALSE(title.has_value()) << c.preamble;
        }
    }
}

// The environments TeX skips whole: the comment package's (and the
// verbatim package's) comment, and those \excludecomment declares.
TEST(DiscardedEnvironments, CommentEnvironmentsOfTheLoadedPackages)
{
    // Package names match as whole list entries: verbatim counts in "url,verbatim", mycomment does
    // not count as comment.
    const struct {
        const char* packages;
        const char* preamble;
        const char* name;
        bool discarded;
    } cases[] = {
        {"\\usepackage{comment}", "", "comment", true},
        {"\\usepackage{url,verbatim}", "", "comment", true},
        {"\\usepackage{comment}", "\\excludecomment{draft}", "draft", true},
        // No package that defines it: the document's own environment.
        {"\\usepackage{amsmath}", "", "comment", false},
        {"\\usepackage{mycomment}", "", "comment", false},
        {"\\usepackage{comment}", "\\includecomment{draft}", "draft", false},
        {"\\usepackage{comment}", "", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filtercore::DiscardedEnvironment(c.name, c.packages, c.preamble), c.discarded) << c.packages << " " << c.name;
}

}  // namespace
