// The lexicon pass over an in-process lexicon: loading through the
// application's loader, opening a language from its entry texts (with the
// alerts of every failing stage), word checks in the language's code page,
// suggestions and the user list as 16-bit text high byte first, and the
// dump of the lexicon settings.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "LexiconCheckPass.h"
#include "ParagraphTestSupport.h"

namespace {

// Runs the lexicon pass against an in-memory lexicon and checks its answers, its alerts and the
// exact layout of its buffers. The fixture installs a loader function in Services(); the pass
// obtains its lexicon through that function and its language settings from the entry map. Since
// the pass holds the lexicon, tests reach it only through static fields: one scripts the answer to
// opening a language, the other records the keys received. The last test exercises the 16-bit
// buffer helpers alone, without the fixture.
class MemoryLexicon : public LexiconLibrary {
public:
    // Outlives each lexicon instance and each test, so SetUp puts it back to 0 before a scripted
    // failure can leak into the next test.
    static inline int openAnswer = 0;
    static inline std::vector<TextString> lastKeys;

    bool IsLoaded() override { return true; }
    int OpenLanguage(int, const TextString&, const TextString&, const TextString&, const std::vector<TextString>& keys,
                     const TextString&) override
    {
        lastKeys = keys;
        return openAnswer;
    }
    bool Value(const TextString& file, const TextString& key, TextString& out) override
    {
        // One key without a value lets the settings dump show what it writes for a missing one.
        if (std::string(key.c_str()) == "k2") return false;
        // The value spells out its own lookup, such as "english.ini:k1", so a wrong file or key
        // shows up in the compared text.
        out = TextString((std::string(file.c_str()) + ":" + key.c_str()).c_str());
        return true;
    }
    bool IsWord(const std::string& word) override { return words.count(word) || user.count(word); }
    int Correct(const std::string& word, bool upper, std::vector<std::string>& out) override
    {
        if (word != "teh" && word != "Teh") return 0;
        out = upper ? std::vector<std::string>{"The", "Ten"} : std::vector<std::string>{"the", "ten"};
        return 2;
    }
    // insert().second is false for a word already in the list; likewise the erase count below is 0
    // for an absent word, which makes a second removal fail.
    bool ClamAdd(const std::string& word) override { return user.insert(word).second; }
    bool ClamDelete(const std::string& word) override { return user.erase(word) > 0; }
    // Must run before ClamNext, because the iterator has no valid position until then. Deleting
    // the word it stands on would invalidate it, so rewind again after a removal.
    void ClamRewind() override { at = user.begin(); }
    bool ClamNext(std::string& word) override
    {
        if (at == user.end()) return false;
        word = *at++;
        return true;
    }

    // Words are held as code page bytes: \xe9 is é in 1252.
    std::set<std::string> words{"the", "caf\xe9"};
    std::set<std::string> user;
    std::set<std::string>::iterator at;
};

std::unique_ptr<LexiconLibrary> LoadMemoryLexicon(const TextString&) { return std::make_unique<MemoryLexicon>(); }
std::unique_ptr<LexiconLibrary> LoadNothing(const TextString&) { return nullptr; }

class Entries : public LexiconEntrySettings {
public:
    bool GetToolEntrySetting(int language, int field, TextString& out) override
    {
        // find() rather than operator[], which would insert an empty text and turn a missing entry
        // into a present one.
        auto it = texts.find({language, field});
        if (it == texts.end()) return false;
        out = it->second.c_str();
        return true;
    }
    // Keyed by language, then field. Fields 7 and 8 are parallel comma lists matched by position,
    // so k2 belongs to "Second".
    std::map<std::pair<int, int>, std::string> texts = {
        {{1, 1}, "English"},     {{1, 2}, "Proximity"}, {{1, 3}, "ph.dat"},   {{1, 4}, "core.dat"},
        {{1, 5}, "english.ini"}, {{1, 6}, "user.dat"},  {{1, 7}, "k1,k2,k3"}, {{1, 8}, "First,Second,Third"},
    };
};

std::u16string Wide(const ByteBuffer& buffer)
{
    std::u16string out;
    UnicodeBuffer::ReadWide(buffer, out, 1000);
    return out;
}

class LexiconCheckPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Services().lexiconLoader = &LoadMemoryLexicon;
        MemoryLexicon::openAnswer = 0;
    }
    void TearDown() override { Services().lexiconLoader = nullptr; }
    // Declared before the pass, which receives its address, so it is built first and destroyed
    // last.
    Entries entries;
    paragraph_test::AppAlertRecorder alerts;
    LexiconCheckPass pass{&entries, TextString("/opt/lw/")};
};

TEST_F(LexiconCheckPassTest, WithoutALexiconEverythingAnswersNothing)
{
    Services().lexiconLoader = &LoadNothing;
    EXPECT_FALSE(pass.Load(1));
    EXPECT_EQ(pass.State(), LexiconCheckPass::kNotLoaded);
    EXPECT_EQ(pass.LibraryState(), 0);
    EXPECT_EQ(pass.IsLoaded(), 2);
    ByteBuffer out;
    EXPECT_EQ(pass.Suggest(u"teh", 0, out), 0);
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_FALSE(pass.AddWord(u"x"));
    EXPECT_FALSE(pass.OpenLanguage(1));
    // A later load tries again.
    Services().lexiconLoader = &LoadMemoryLexicon;
    EXPECT_TRUE(pass.Load(1));
    EXPECT_EQ(pass.LibraryState(), 3);
    // Entries has texts for language 1 only. The failed load also drops the library state from 3
    // to 0 instead of keeping the earlier success.
    EXPECT_FALSE(pass.Load(2));
    EXPECT_EQ(pass.LibraryState(), 0);
}

TEST_F(LexiconCheckPassTest, OpensALanguageAndChecksWordsInItsCodePage)
{
    ASSERT_TRUE(pass.OpenLanguage(1));
    EXPECT_EQ(pass.Language(), 1);
    ASSERT_EQ(MemoryLexicon::lastKeys.size(), 3u);
    EXPECT_STREQ(MemoryLexicon::lastKeys[2].c_str(), "k3");
    // 0 means the word was found, 1 that it is unknown, and 3 that it cannot be expressed in the
    // code page.
    EXPECT_EQ(pass.CheckWord(u"the"), 0);
    EXPECT_EQ(pass.CheckWord(u"caf\u00e9"), 0);
    EXPECT_EQ(pass.CheckWord(u"teh"), 1);
    EXPECT_EQ(pass.CheckWord(u"\u0436"), 3);  // no Cyrillic in code page 1252

    ByteBuffer out;
    EXPECT_EQ(pass.Suggest(u"Teh", 0, out), 2);
    // Each word ends in a zero and one more closes the list: 3+1+3+1+1 = 9. The explicit length is
    // needed because the literal would otherwise end at its first zero.
    EXPECT_EQ(Wide(out), std::u16string(u"The\0Ten\0\0", 9));
    EXPECT_EQ(static_cast<unsigned char>(out.GetData()[0]), 0u);  // high byte first
    EXPECT_EQ(out.GetData()[1], 'T');

    EXPECT_TRUE(pass.AddWord(u"lumen"));
    ByteBuffer word;
    UnicodeBuffer::FromWide(u"write", 5, word);
    EXPECT_TRUE(pass.AddWordBuffer(word));
    EXPECT_EQ(pass.CheckWord(u"lumen"), 0);
    ByteBuffer list;
    EXPECT_EQ(pass.ListWords(list), 2);
    // The words come in the sorted order of the set, with 5+1+5+1+1 = 13 units.
    EXPECT_EQ(Wide(list), std::u16string(u"lumen\0write\0\0", 13));
    EXPECT_TRUE(pass.RemoveWord(u"lumen"));
    EXPECT_FALSE(pass.RemoveWord(u"lumen"));
}

TEST_F(LexiconCheckPassTest, EachFailingStageGivesItsAlert)
{
    struct Case {
        const char* name;
        // 0 removes nothing. Rows that do remove a field answer kOpened, so the alert must come
        // from the missing text and not from the lexicon.
        int removeField;
        int answer;
        unsigned alert;
    };
    const Case cases[] = {
        {"missing core file text", 4, lexiconstage::kOpened, 5084},    {"missing key list", 7, lexiconstage::kOpened, 5084},
        {"no memory pool", 0, lexiconstage::kMemoryPool, 5083},        {"phonetic file fails", 0, lexiconstage::kPhoneticFile, 5085},
        {"no word cache", 0, lexiconstage::kWordCache, 5083},          {"core lexicon fails", 0, lexiconstage::kCoreLexicon, 5085},
        {"first lexicon fails", 0, lexiconstage::kFirstLexicon, 5085}, {"user list fails", 0, lexiconstage::kUserList, 5085},
        {"no search path", 0, lexiconstage::kSearchPath, 5084},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entries local;
        if (c.removeField) local.texts.erase({1, c.removeField});
        // A new pass for each row keeps the state of one failure out of the next.
        LexiconCheckPass fresh(&local, TextString("/opt/lw/"));
        MemoryLexicon::openAnswer = c.answer;
        alerts.alerts.clear();
        EXPECT_FALSE(fresh.OpenLanguage(1));
        ASSERT_FALSE(alerts.alerts.empty());
        // Only the last alert is compared; earlier ones in the same attempt are tolerated.
        EXPECT_EQ(alerts.alerts.back().second, c.alert);
    }
    // An engine entry that does not name the lexicon refuses the language.
    entries.texts[{1, 2}] = "other";
    EXPECT_FALSE(pass.OpenLanguage(1));
    // Clears what the refused open may have raised, so 5005 can only come from the next call.
    alerts.alerts.clear();
    EXPECT_FALSE(pass.BeginEntryLists(29));
    ASSERT_FALSE(alerts.alerts.empty());
    EXPECT_EQ(alerts.alerts.back().second, 5005u);
}

TEST_F(LexiconCheckPassTest, CodePagesAndCharacterSetsByLanguage)
{
    struct Case {
        int language;
        int codePage;
        int charSet;
    };
    for (const Case& c : {Case{18, 1251, 204}, Case{20, 1251, 204}, Case{21, 1250, 238}, Case{28, 1250, 238}, Case{25, 1253, 161},
                          Case{26, 1254, 162}, Case{27, 1252, 0}, Case{1, 1252, 0}}) {
        SCOPED_TRACE(c.language);
        pass.SetLanguage(static_cast<std::uint16_t>(c.language));
        EXPECT_EQ(pass.CodePageOf(), c.codePage);
        EXPECT_EQ(pass.CharSetOf(), c.charSet);
    }
}

TEST_F(LexiconCheckPassTest, TheSettingsDumpListsLabelsAndValues)
{
    TextString text;
    pass.DumpSettings(text);
    // k2 has no value, so "Second" is followed by an empty line and the labels stay in step with
    // their values.
    EXPECT_STREQ(text.c_str(), "First\r\nenglish.ini:k1\r\nSecond\r\n\r\nThird\r\nenglish.ini:k3\r\n");
}

TEST(UnicodeBufferTest, WideTextHighByteFirst)
{
    ByteBuffer buffer;
    // Gives the bytes 00 41 04 16, two for each character.
    UnicodeBuffer::FromWide(u"A\u0416", 2, buffer);
    ASSERT_EQ(buffer.GetLength(), 4u);
    EXPECT_EQ(buffer.GetData()[1], 'A');
    EXPECT_EQ(static_cast<unsigned char>(buffer.GetData()[2]), 0x04u);
    UnicodeBuffer::AppendWide(buffer, 0);
    UnicodeBuffer::AppendWide(buffer, 0);
    // The two appended zeros bring the length to 8 bytes, and trimming takes it back to 4.
    UnicodeBuffer::TrimTrailingZeros(buffer);
    EXPECT_EQ(buffer.GetLength(), 4u);
    std::u16string out;
    // The last argument caps the characters read, so the second one stays behind.
    EXPECT_EQ(UnicodeBuffer::ReadWide(buffer, out, 1), 1);
    EXPECT_EQ(out, u"A");
    ByteBuffer single;
    single.AppendByte(0);
    // A lone zero byte is not a whole 16-bit unit, so it is kept.
    UnicodeBuffer::TrimTrailingZeros(single);
    EXPECT_EQ(single.GetLength(), 1u);
}

}  // namespace
