// The view's lexicon pass, as the program wires it, loads lexspell.so from
// its folder and checks, corrects and keeps words in the language's code
// page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "AppAlerts.h"
#include "LexiconCheckPass.h"
#include "ProgramServices.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"

namespace {

namespace fs = std::filesystem;

// Runs LexiconCheckPass against a temporary folder holding the lexspell library and small French
// data files made on the spot. A map stands in for the language settings that name those files,
// and a recording sink takes the place of alert boxes. The pass is used first with the library
// present, then again after the library file is removed.
class EntryTable : public LexiconEntrySettings {
public:
    bool GetToolEntrySetting(int language, int field, TextString& out) override
    {
        auto it = values.find({language, field});
        if (it == values.end()) return false;
        // A missing entry returns false and leaves out untouched; only a found one is copied into
        // it.
        out = TextString(it->second.c_str());
        return true;
    }
    std::map<std::pair<int, int>, std::string> values;
};

class SilentAlerts : public AppAlertSink {
public:
    // The sink is global, so the one in place before is remembered and put back by the destructor.
    SilentAlerts() { previous_ = SetAppAlertSink(this); }
    ~SilentAlerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return 0;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;

private:
    AppAlertSink* previous_ = nullptr;
};

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ProgramLexicon, TheViewsPassChecksCorrectsAndKeepsWordsThroughTheLibrary)
{
    const fs::path dir = fs::temp_directory_path() / ("app-lexicon-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(LW_LEXSPELL_LIBRARY, dir / "lexspell.so", fs::copy_options::overwrite_existing);
    const std::string phonBytes = lexspell::WritePhoneticFile(lexspell::InventedData(3, ""));
    Put(dir / "fr.phon", phonBytes);
    Put(dir / "fr.core", lexspell::WriteCoreLexicon({"la", "maison", "est", "petite"}, 3, nullptr));
    // The word list below is written with this parsed phonetic module, so the phonetic bytes must
    // exist first.
    auto phon = lexspell::PhoneticModule::FromBytes(phonBytes, nullptr);
    Put(dir / "fr.lex", lexspell::WriteLexicon({"Paris", "jardin"}, *phon, "Lexique", false));

    EntryTable table;
    // Keys are language and field: {3, 3} yields fr.phon for language 3.
    table.values = {{{3, 1}, "French"}, {{3, 2}, "p"}, {{3, 3}, "fr.phon"}, {{3, 4}, "fr.core"}, {{3, 6}, "user.clam"}, {{3, 7}, "fr.lex"}};
    SilentAlerts alerts;
    InstallLexiconLoader();
    {
        LexiconCheckPass pass(&table, TextString((dir.string() + "/").c_str()));
        ASSERT_TRUE(pass.OpenLanguage(3));
        EXPECT_EQ(pass.LibraryState(), 3);
        EXPECT_EQ(pass.IsLoaded(), 1);
        pass.SetLanguage(3);
        const struct {
            const char16_t* word;
            // Expected answers: 0 for a word found in fr.core (maison) or fr.lex (Paris, jardin),
            // 1 for an unknown one. Case counts, so paris gets 1 although Paris gets 0. The
            // Chinese character gets 3, not 1.
            int answer;
        } words[] = {{u"maison", 0}, {u"Paris", 0}, {u"jardin", 0}, {u"masion", 1}, {u"paris", 1}, {u"\u4e2d", 3}};
        for (const auto& w : words) EXPECT_EQ(pass.CheckWord(w.word), w.answer) << std::string(w.word, w.word + 6).c_str();
        ByteBuffer proposals;
        ASSERT_GE(pass.Suggest(u"masion", 0, proposals), 1);
        std::u16string first;
        // Six is the length of maison, the proposal expected first.
        UnicodeBuffer::ReadWide(proposals, first, 6);
        EXPECT_EQ(first, u"maison");
        EXPECT_TRUE(pass.AddWord(u"zorble"));
        EXPECT_EQ(pass.CheckWord(u"zorble"), 0);
        ByteBuffer list;
        EXPECT_EQ(pass.ListWords(list), 1);
        EXPECT_TRUE(pass.RemoveWord(u"zorble"));
        EXPECT_EQ(pass.CheckWord(u"zorble"), 1);
    }
    EXPECT_TRUE(alerts.ids.empty());
    {
        // Without the library the pass gives its alert and stays usable.
        fs::remove(dir / "lexspell.so");
        LexiconCheckPass pass(&table, TextString((dir.string() + "/").c_str()));
        EXPECT_FALSE(pass.OpenLanguage(3));
        EXPECT_EQ(pass.LibraryState(), 0);
        // The same word answered 0 above; without the library it is treated as unknown.
        EXPECT_EQ(pass.CheckWord(u"maison"), 1);
        EXPECT_FALSE(alerts.ids.empty());
    }
    // The services outlive this test, so the loader is taken out again for whatever runs next.
    Services().lexiconLoader = nullptr;
    fs::remove_all(dir);
}

}  // namespace
