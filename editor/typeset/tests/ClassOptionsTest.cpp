// Option groups of a class from a description file, and the option text
// that choosing and leaving options edits.
#include <gtest/gtest.h>

#include <sstream>

#include "ClassOptions.h"

namespace {

using namespace lw::typeset;

const char* kFile = "; option descriptions\n"
                    "[Article]\n"
                    "0=Wrong case\n"
                    "[article]\n"
                    "0=Paper size\n"
                    "0=A4,a4paper\n"
                    "0=Letter,letterpaper\n"
                    "1=Layout,multi\n"
                    "1=Two columns,twocolumn\n"
                    "1=Draft,draft\n"
                    "1=Shown only\n"
                    "0=Size again\n"
                    "0=Ten,10pt\n"
                    "[book]\n"
                    "0=Other\n";

std::vector<ClassOptionGroup> Read(const std::string& name, const std::string& text)
{
    std::istringstream in(kFile);
    return ReadClassOptions(in, name, text);
}

TEST(ClassOptions, ReadsTheSectionOfTheName)
{
    const auto groups = Read("article", "draft,a4paper");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].label, "Paper size");
    EXPECT_FALSE(groups[0].multiple);
    EXPECT_TRUE(groups[1].multiple);
    EXPECT_EQ(groups[1].label, "Layout");
    ASSERT_EQ(groups[0].options.size(), 2u);
    EXPECT_TRUE(groups[0].options[0].chosen);
    EXPECT_TRUE(groups[1].options[1].chosen);
    EXPECT_EQ(groups[1].options[2].value, "");
    // Two groups with the same number that are not adjacent stay apart.
    EXPECT_EQ(groups[2].label, "Size again");
    EXPECT_TRUE(Read("ARTICLE", "").empty());
    EXPECT_TRUE(Read("", "").empty());
}

TEST(ClassOptions, ChoosingEditsTheText)
{
    auto groups = Read("article", "11pt,a4paper,,custom");
    std::string text = "11pt,a4paper,,custom";
    // A second option in a single-choice group replaces the first.
    EXPECT_TRUE(ChangeSelection(groups[0], {0, 1}, text));
    EXPECT_FALSE(groups[0].options[0].chosen);
    EXPECT_EQ(text, "11pt,custom,letterpaper");
    EXPECT_FALSE(ChangeSelection(groups[0], {1}, text));
    // Several in a multiple group; the option without a value changes nothing.
    EXPECT_TRUE(ChangeSelection(groups[1], {0, 1, 2}, text));
    EXPECT_EQ(text, "11pt,custom,letterpaper,twocolumn,draft");
    EXPECT_TRUE(ChangeSelection(groups[1], {1}, text));
    EXPECT_EQ(text, "11pt,custom,letterpaper,draft");
}

}  // namespace
