#include "lexspell/charset/Charsets.h"
#include "lexspell/langs/LanguageSet.h"
#include "lexspell/lexicon/CoreLexicon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

// Counts on one output byte for each UTF-16 unit, as in école with five of each: the result is cut
// to the input's length, and the extra byte in the buffer leaves room for a terminator.
std::string Prox(const std::u16string& s, int language)
{
    std::string out(s.size() + 1, '\0');
    FromUnicodeToProx(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint16_t*>(s.c_str()), language, nullptr);
    out.resize(s.size());
    return out;
}

// The name depends on the process alone, so both tests write to the same prefix and must not
// overlap within one process.
fs::path TempPrefix() { return fs::temp_directory_path() / ("lexbuild-test-" + std::to_string(::getpid())); }

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The arguments reach the shell as they are, so callers put the quotes around paths. Only exit
// status 0 counts as success, and the tool's output is thrown away.
bool RunLexbuild(const std::string& arguments)
{
    return std::system(("'" + std::string(LW_LEXBUILD_EXE) + "' " + arguments + " > /dev/null 2>&1").c_str()) == 0;
}

// The build tool over a small UTF-8 list: every word of the list that the
// set can hold is found in the core lexicon; words outside the set and
// non-words are not.
TEST(Lexbuild, CoreLexiconFromAUtf8List)
{
    fs::path out = TempPrefix();
    ASSERT_TRUE(RunLexbuild(std::string("3 '") + LW_TESTDATA_DIR + "/lexspell/french-words.txt' '" + out.string() + "'"));
    std::string bytes = ReadAll(out.string() + ".core");
    for (const char* ext : {".core", ".phon", ".lex"}) fs::remove(out.string() + ext);
    EXPECT_FALSE(fs::exists(out.string() + ".core.tmp"));
    int error = -1;
    auto lex = CoreLexicon::FromBytes(bytes, &error);
    ASSERT_TRUE(lex) << error;
    EXPECT_EQ(lex->Language(), 3);
    for (const char16_t* w :
         {u"école", u"École", u"ÉCOLE", u"été", u"ça", u"naïve", u"paris", u"Paris", u"œuvre", u"aujourd'hui", u"rendez-vous"})
        EXPECT_TRUE(lex->Accepts(Prox(w, 3))) << lex->Words().size();
    // Accents count in the core lexicon, so ecole fails beside école. A part of a hyphenated entry
    // is no word by itself: rendez-vous passes and rendez does not.
    for (const char16_t* w : {u"ecole", u"ete", u"uro", u"abc", u"naive", u"rendez"}) EXPECT_FALSE(lex->Accepts(Prox(w, 3)));
    EXPECT_FALSE(RunLexbuild("29 x y"));
    EXPECT_FALSE(RunLexbuild("1 /nonexistent/list y"));
}

// The three languages' files (phonetic module, core lexicon, lexicon)
// opened together as the spelling client opens them: every word of the
// list is valid (long ones only through the lexicon), its neighbours are
// not, and the lexicon carries the copyright text given.
TEST(Lexbuild, LanguageFilesFromAUtf8List)
{
    const struct {
        int language;
        const char* list;
        std::vector<const char16_t*> valid, invalid;
    } cases[] = {
        {1, "english-words.txt", {u"HOUSE", u"dog's", u"Electroencephalographs"}, {u"paris", u"hous", u"cafe", u"nite"}},
        {2, "german-words.txt", {u"STRASSE", u"Häuser"}, {u"Haeuser", u"Donaudampfschiffahrt", u"berlin", u"schon"}},
        {3, "french-words.txt", {u"ÉCOLE", u"rendez-vous"}, {u"ecole", u"abc"}},
    };
    for (const auto& c : cases) {
        fs::path out = TempPrefix();
        const std::string list = std::string(LW_TESTDATA_DIR) + "/lexspell/" + c.list;
        // Within the single quotes the shell passes on a backslash and an n as two characters. The
        // tool turns them into the line break expected below.
        ASSERT_TRUE(RunLexbuild(std::to_string(c.language) + " '" + list + "' '" + out.string() + "' 'Words\\nof a test'"));
        int error = -1;
        auto set = LanguageSet::Open(out.string(), c.language, &error);
        char copyright[256] = {};
        EXPECT_EQ(LexCopyright(out.string() + ".lex", 0, copyright, &error), 1) << c.list;
        EXPECT_STREQ(copyright, "Words\nof a test");
        // The set is used after its files are gone, so it must be opened before this line.
        for (const char* ext : {".core", ".phon", ".lex"}) fs::remove(out.string() + ext);
        ASSERT_TRUE(set) << c.list << " step " << error;
        EXPECT_EQ(set->phon->Language(), c.language);
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);) {
            std::string word = ProxFromUtf8(line.c_str(), c.language);
            // Lines whose converted form contains byte 1, or which get no case class, are passed
            // over, so a list may contain them without failing the test.
            if (word.find('\x01') == std::string::npos && Normalise(word, c.language).caseClass) {
                EXPECT_TRUE(set->verify.IsWord(word, nullptr)) << line;
            }
        }
        for (const char16_t* w : c.valid) EXPECT_TRUE(set->verify.IsWord(Prox(w, c.language), nullptr)) << c.list;
        for (const char16_t* w : c.invalid) EXPECT_FALSE(set->verify.IsWord(Prox(w, c.language), nullptr)) << c.list;
    }
}

}  // namespace
}  // namespace lexspell
