// The command ids' names: the numbers are what the resource files, the
// saved tool bar layouts, the settings and the automation carry, so every
// command the menus and accelerators send has a name, no number has two
// (but for the bounds of a range), and the ids no resource file holds keep
// the numbers they are known by.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "CommandIds.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RangeBound(const std::string& name) { return name.rfind("kFirst", 0) == 0 || name.rfind("kLast", 0) == 0; }

// The names of the header by number, as written there (hex or decimal).
std::map<unsigned, std::set<std::string>> NamesByNumber()
{
    const std::string all = ReadFile(std::string(LW_REQUESTS_DIR) + "/CommandIds.h");
    static const std::regex entry(R"(constexpr\s+[\w:]+\s+(k\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*;)");
    std::map<unsigned, std::set<std::string>> names;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), entry); it != std::sregex_iterator(); ++it)
        names[static_cast<unsigned>(std::stoul((*it)[2].str(), nullptr, 0))].insert((*it)[1].str());
    return names;
}

TEST(CommandIds, NoNumberHasTwoNamesButARangesBound)
{
    const auto names = NamesByNumber();
    ASSERT_GT(names.size(), 250u);
    for (const auto& [number, all] : names) {
        int plain = 0;
        for (const std::string& name : all) plain += RangeBound(name) ? 0 : 1;
        EXPECT_LE(plain, 1) << number << " has " << plain << " names";
    }
}

// The menus and accelerators of the program's resources send these
// numbers; each has its name (the symbol commands by their palette's
// range).
TEST(CommandIds, EveryCommandTheMenusAndAcceleratorsSendHasAName)
{
    const auto names = NamesByNumber();
    const std::string rc = ReadFile(std::string(LW_RESOURCES_DIR) + "/shell.rc");
    ASSERT_FALSE(rc.empty());
    static const std::regex item(R"(MENUITEM\s+"[^"]*",\s*(\d+))");
    static const std::regex key(R"(^\s*(?:"\w"|VK_\w+),\s*(\d+),\s*VIRTKEY)");
    std::set<unsigned> sent;
    for (auto it = std::sregex_iterator(rc.begin(), rc.end(), item); it != std::sregex_iterator(); ++it)
        sent.insert(static_cast<unsigned>(std::stoul((*it)[1].str())));
    std::istringstream lines(rc);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, key)) sent.insert(static_cast<unsigned>(std::stoul(m[1].str())));
    }
    ASSERT_GT(sent.size(), 150u);
    for (unsigned command : sent) {
        const bool symbol = command >= viewcmd::kFirstSymbolCommand && command <= viewcmd::kLastSymbolCommand;
        EXPECT_TRUE(symbol || names.count(command)) << command << " has no name";
    }
}

// The ids no resource file holds: the bars (the saved layouts key their
// state by them), their combo boxes, the commands of the bars alone, and
// the symbol palettes' ranges.
TEST(CommandIds, TheIdsOfBarsBoxesAndPalettesKeepTheirNumbers)
{
    const struct {
        const char* name;
        unsigned id;
        unsigned number;
    } cases[] = {
        {"Text Style bar", viewcmd::kTextStyleBar, 8000},
        {"Standard bar", viewcmd::kStandardBar, 8001},
        {"Compute bar", viewcmd::kComputeBar, 8002},
        {"Tags bar", viewcmd::kTagsBar, 8003},
        {"Symbol Palettes bar", viewcmd::kSymbolPalettesBar, 8004},
        {"Arrows palette", viewcmd::kArrowsPaletteBar, 8005},
        {"Lower-case Greek palette", viewcmd::kLowerGreekPaletteBar, 8006},
        {"General Punctuation palette", viewcmd::kGeneralPunctuationPaletteBar, 8015},
        {"Collected Symbols bar", viewcmd::kCollectedSymbolsBar, 8016},
        {"Page Views bar", viewcmd::kPageViewsBar, 8017},
        {"Fragments bar", viewcmd::kFragmentsBar, 8018},
        {"Items bar", viewcmd::kItemsBar, 8019},
        {"Fields bar", viewcmd::kFieldsBar, 8021},
        {"Stop bar", viewcmd::kStopBar, 8023},
        {"History bar", viewcmd::kHistoryBar, 8024},
        {"Mathematics Templates bar", viewcmd::kMathTemplatesBar, 8025},
        {"typesetting bar", viewcmd::kTypesetBar, 8026},
        {"second typesetting bar", viewcmd::kSecondTypesetBar, 8027},
        {"Objects bar", viewcmd::kObjectsBar, 8028},
        {"Editing bar", viewcmd::kEditingBar, 8029},
        {"Quiz bar", viewcmd::kQuizBar, 8030},
        {"zoom box", viewcmd::kZoomBox, 6037},
        {"item box", viewcmd::kItemBox, 6706},
        {"fragment box", viewcmd::kFragmentBox, 6731},
        {"text tag box", viewcmd::kTextTagBox, 6738},
        {"paragraph tag box", viewcmd::kParagraphTagBox, 6739},
        {"environment box", viewcmd::kEnvironmentTagBox, 6740},
        {"Stop", viewcmd::kStop, 6516},
        {"object properties", viewcmd::kObjectProperties, 6517},
        {"insert fraction", viewcmd::kInsertFraction, 6530},
        {"insert object of kind 14", viewcmd::kInsertObjectKind14, 6534},
        {"show invisible marks", viewcmd::kShowInvisibleMarks, 6562},
        {"link to the contents", viewcmd::kLinkContents, 6707},
        {"link to the parent", viewcmd::kLinkParent, 6714},
        {"palette Reset", viewcmd::kPaletteReset, 6671},
        {"palette Customize", viewcmd::kPaletteCustomise, 6672},
        {"first quick insert", viewcmd::kFirstQuickInsert, 6676},
        {"last quick insert", viewcmd::kLastQuickInsert, 6679},
        {"open as quiz", viewcmd::kOpenAsQuiz, 9658},
        {"print quiz", viewcmd::kPrintQuiz, 9659},
        {"drop the fragments", viewcmd::kDropFragments, 9660},
        {"drop the items", viewcmd::kDropItems, 9664},
        {"first symbol", viewcmd::kFirstSymbolCommand, 9000},
        {"last lower-case Greek", viewcmd::kLastLowerGreek, 9029},
        {"first binary relation", viewcmd::kFirstBinaryRelation, 9103},
        {"first arrow", viewcmd::kFirstArrow, 9267},
        {"first Latin 1", viewcmd::kFirstLatin1, 9425},
        {"first general punctuation", viewcmd::kFirstGeneralPunctuation, 9648},
        {"last symbol", viewcmd::kLastSymbolCommand, 9657},
        {"pi", viewcmd::kSymbolPi, 9016},
        {"nabla", viewcmd::kSymbolNabla, 9356},
        {"status bar", viewcmd::kStatusBar, 59393},
    };
    std::set<unsigned> seen;
    for (const auto& c : cases) {
        EXPECT_EQ(c.id, c.number) << c.name;
        EXPECT_TRUE(seen.insert(c.number).second) << c.name << " listed twice";
    }
}

}  // namespace
