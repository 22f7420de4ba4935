#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/CoreLexicon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

std::string Prox(const std::u16string& s, int language) {
    std::string out(s.size() + 1, '\0');
    FromUnicodeToProx(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint16_t*>(s.c_str()), language,
                      nullptr);
    out.resize(s.size());
    return out;
}

// The build tool over a small UTF-8 list: every word of the list that the
// set can hold is found; words outside the set and non-words are not.
TEST(Lexbuild, CoreLexiconFromAUtf8List) {
    fs::path out = fs::temp_directory_path() / ("lexbuild-test-" + std::to_string(::getpid()) + ".lex");
    std::string command = std::string("'") + LW_LEXBUILD_EXE + "' 3 '" LW_TESTDATA_DIR "/lexspell/french-words.txt' '" +
                          out.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
    int error = -1;
    auto lex = CoreLexicon::FromBytes(bytes, &error);
    ASSERT_TRUE(lex) << error;
    EXPECT_EQ(lex->Language(), 3);
    for (const char16_t* w : {u"école", u"École", u"ÉCOLE", u"été", u"ça", u"naïve", u"paris", u"Paris",
                                    u"œuvre", u"aujourd'hui", u"rendez-vous"})
        EXPECT_TRUE(lex->Accepts(Prox(w, 3))) << lex->Words().size();
    for (const char16_t* w : {u"ecole", u"ete", u"uro", u"abc", u"naive", u"rendez"})
        EXPECT_FALSE(lex->Accepts(Prox(w, 3)));
    EXPECT_NE(std::system(("'" + std::string(LW_LEXBUILD_EXE) + "' 29 x y 2> /dev/null").c_str()), 0);
    EXPECT_NE(std::system(("'" + std::string(LW_LEXBUILD_EXE) + "' 1 /nonexistent/list y 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace lexspell
