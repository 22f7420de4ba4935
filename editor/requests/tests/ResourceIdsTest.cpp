// The names the code gives dialog templates, alert strings and other
// strings: every named id is in the resource bundles the program loads, and
// no number has two names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AlertIds.h"
#include "DialogIds.h"
#include "StringIds.h"
#include "platform/res/Resources.h"

namespace {

struct NamedId {
    std::string name;
    unsigned number;
};

// The entries of one of the headers, read as the text they are written in.
std::vector<NamedId> Entries(const std::string& header)
{
    std::ifstream in(std::string(LW_RESOURCE_IDS_DIR) + "/" + header);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    static const std::regex entry(R"(constexpr\s+unsigned\s+(k\w+)\s*=\s*(\d+)\s*;)");
    std::vector<NamedId> out;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), entry); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1].str(), static_cast<unsigned>(std::stoul((*it)[2].str()))});
    return out;
}

std::string Missing(const std::vector<NamedId>& entries, const std::vector<lwp::ModuleHandle>& modules, uint32_t type)
{
    std::string missing;
    for (const NamedId& e : entries) {
        bool found = false;
        for (lwp::ModuleHandle m : modules) found = found || lwp::FindResource(m, e.number, type) != nullptr;
        if (!found) missing += " " + e.name + "=" + std::to_string(e.number);
    }
    return missing;
}

std::string Shared(const std::vector<NamedId>& entries)
{
    std::map<unsigned, std::string> seen;
    std::string shared;
    for (const NamedId& e : entries) {
        auto [it, added] = seen.emplace(e.number, e.name);
        if (!added) shared += " " + it->second + "/" + e.name;
    }
    return shared;
}

TEST(ResourceIds, EveryNamedDialogTemplateIsInTheProgramsBundles)
{
    // The program's module, and the module of the dialogs it loads first.
    auto main = lwp::LoadResourceModule("lwz550ENU");
    auto dialogs = lwp::LoadResourceModule("lwz550dlg");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(dialogs, nullptr);
    const std::vector<NamedId> entries = Entries("DialogIds.h");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Missing(entries, {main.get(), dialogs.get()}, lwp::kResTypeDialog), "");
    EXPECT_EQ(Shared(entries), "");
    // The text is the header the code compiles.
    EXPECT_EQ(dialogid::kTagKeysDlg, 6303u);
}

TEST(ResourceIds, EveryNamedAlertHasItsString)
{
    auto main = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(main, nullptr);
    const std::vector<NamedId> entries = Entries("AlertIds.h");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Missing(entries, {main.get()}, lwp::kResTypeString), "");
    EXPECT_EQ(Shared(entries), "");
    EXPECT_EQ(alertid::kCannotInsertHere, 5021u);
}

TEST(ResourceIds, EveryNamedStringHasItsStringAndNoNumberIsBothAnAlertAndAString)
{
    auto main = lwp::LoadResourceModule("lwz550ENU");
    ASSERT_NE(main, nullptr);
    const std::vector<NamedId> entries = Entries("StringIds.h");
    ASSERT_FALSE(entries.empty());
    // The two strings the program reads only when a bundle has them.
    EXPECT_EQ(Missing(entries, {main.get()}, lwp::kResTypeString), " kAttachedFontWord=4006 kSecondEngineBarTitle=4600");
    std::vector<NamedId> both = Entries("AlertIds.h");
    both.insert(both.end(), entries.begin(), entries.end());
    EXPECT_EQ(Shared(both), "");
    EXPECT_EQ(stringid::kDefaultNativeFilter, 4156u);
}

}  // namespace
