// The English files the build makes from Debian's word list: every word of
// the list is valid, non-words are not, and corrections of single typing
// errors put the intended word among the first five.
#include "lexspell/charset/Charsets.h"
#include "lexspell/langs/LanguageSet.h"
#include "lexspell/langs/Misspellings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace lexspell {
namespace {

const char* const kEnglishList = "/usr/share/dict/american-english";

std::vector<std::string> ReadList(const char* path)
{
    std::vector<std::string> words;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) words.push_back(ProxFromUtf8(line.c_str(), 1));
    return words;
}

class EnglishFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        int error = -1;
        set_ = LanguageSet::Open(std::string(LW_LEXSPELL_DIR) + "/en", 1, &error);
        ASSERT_TRUE(set_) << "step " << error;
        words_ = ReadList(kEnglishList);
        ASSERT_GT(words_.size(), 90000u);
    }
    std::unique_ptr<LanguageSet> set_;
    std::vector<std::string> words_;
};

TEST_F(EnglishFiles, AcceptEveryWordOfTheListAndNoNonWords)
{
    size_t refused = 0;
    std::string first;
    for (const std::string& w : words_)
        if (!set_->verify.IsWord(w, nullptr) && refused++ == 0) first = w;
    EXPECT_EQ(refused, 0u) << "first refused: " << first;
    const struct {
        const char* word;
        bool valid;
    } cases[] = {
        {"house", true},
        {"House", true},
        {"HOUSE", true},
        {"dog's", true},
        {"Paris", true},
        {"Zürich", true},
        {"café", true},
        {"counterrevolutionaries", true},
        {"paris", false},
        {"houze", false},
        {"hosue", false},
        {"cafe", false},
        {"counterrevolutionarys", false},
        {"xqzt", false},
        {"dog'x", false},
        {"hOuse", false},
    };
    for (const auto& c : cases) EXPECT_EQ(set_->verify.IsWord(ProxFromUtf8(c.word, 1), nullptr), c.valid) << c.word;
}

// 2,000 misspellings of the list's lower-case words by one insertion,
// deletion, substitution or transposition (fixed seed).
TEST_F(EnglishFiles, CorrectionPutsTheIntendedWordInTheFirstFive)
{
    const auto misspelt = SingleEditMisspellings(words_, 2000, 12345);
    size_t found = 0;
    for (const auto& [typo, intended] : misspelt) {
        const auto& r = set_->correct.Correct(typo, false);
        auto end = r.begin() + static_cast<long>(std::min<size_t>(5, r.size()));
        if (std::find(r.begin(), end, intended) != end) ++found;
    }
    EXPECT_GE(found * 100, misspelt.size() * 90) << found << " of " << misspelt.size();
}

#ifdef LW_HAVE_BRITISH_LIST
// Each English spelling is a word in its own language and not in the other.
TEST_F(EnglishFiles, BritishAndAmericanSpellingsPassOnlyInTheirLanguage)
{
    int error = -1;
    auto british = LanguageSet::Open(std::string(LW_LEXSPELL_DIR) + "/en-gb", 6, &error);
    ASSERT_TRUE(british) << "step " << error;
    const struct {
        const char* word;
        bool american, british;
    } cases[] = {
        {"colour", false, true}, {"centre", false, true},   {"organise", false, true}, {"color", true, false},
        {"center", true, false}, {"organize", true, false}, {"house", true, true},     {"houze", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set_->verify.IsWord(c.word, nullptr), c.american) << c.word;
        EXPECT_EQ(british->verify.IsWord(c.word, nullptr), c.british) << c.word;
    }
}
#endif

}  // namespace
}  // namespace lexspell
