/*
 * Runs ProfileFile against real INI files, so that the saved result can be compared byte for byte.
 * The fixture makes a temporary directory and a small bundle of string resources, through which
 * the by-id calls turn numbers into section and key names. A test usually writes a starting text,
 * acts through a ProfileFile and compares Read with the text it expects. Calls made without Open
 * load and save by themselves; between Open and Close, edits stay in memory until the last Close
 * or the destructor, so the order of Close and Read matters.
 */
#include "ProfileFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "AppResources.h"
#include "FileSpec.h"
#include "platform/res/Resources.h"

namespace {

// String resources for the by-id calls.
enum : int {
    kSecFields = 9001,
    kKeyAb = 9002,
    kKeyOne = 9003,
    kKeyItem = 9004,
    kSecEmpty = 9005,
    // Left out of the bundle built in SetUp, so that resolving it fails.
    kMissingId = 9999,
};

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lw-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/test.ini";

        std::vector<lwp::BundleItem> items;
        auto add = [&](int id, const std::string& text) {
            // The text goes in as bare bytes, without a closing zero.
            items.push_back({lwp::kResTypeString, static_cast<std::uint32_t>(id), std::vector<unsigned char>(text.begin(), text.end())});
        };
        add(kSecFields, "f");
        add(kKeyAb, "ab");
        add(kKeyOne, "one");
        add(kKeyItem, "Item");
        add(kSecEmpty, "empty");
        strings_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
        ASSERT_NE(strings_, nullptr);
        // The handle is a raw pointer into strings_, so the module must stay alive until TearDown
        // clears the handle.
        SetAppResourceHandle(strings_.get());
    }
    void TearDown() override
    {
        // rmdir works only on an empty directory, so whatever a test left behind goes first.
        for (const std::string& name : Entries()) std::remove((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
        SetAppResourceHandle(nullptr);
    }

    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call looks at it. Until a test calls this, the file does not exist.
    void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    // A missing file and an empty one both give an empty string; a test that must tell them apart
    // uses Entries.
    std::string Read() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Names come in whatever order readdir gives, so comparisons are good for no name or a single
    // one.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }
    // Moves the file's last-write time, as another program's save would.
    void Touch(long seconds)
    {
        // Times are set outright, in whole seconds, so two versions of the file can be given
        // different or equal times without waiting.
        struct utimbuf times = {seconds, seconds};
        ASSERT_EQ(utime(path_.c_str(), &times), 0);
    }
    FileSpec Spec() const { return FileSpec(TextString(path_.c_str())); }
    std::string Get(ProfileFile& p, const char* section, const char* key, bool* found = nullptr)
    {
        // The old text proves that a failed GetValue empties its output instead of leaving it as
        // it was.
        TextString value("stale");
        bool ok = p.GetValue(section, key, value);
        if (found) *found = ok;
        if (!ok) { EXPECT_TRUE(value.IsEmpty()); }
        return value.str();
    }
    // True when every line of before stands in after, in the same order.
    static bool KeepsLinesInOrder(const std::string& before, const std::string& after)
    {
        // Each search begins where the last match ended, which enforces the order. Line breaks are
        // left out of the comparison, so a last line that gains a break still counts. A match may
        // also lie inside a longer line.
        std::size_t from = 0;
        std::size_t start = 0;
        while (start < before.size()) {
            std::size_t end = before.find('\n', start);
            end = end == std::string::npos ? before.size() : end;
            std::size_t at = after.find(before.substr(start, end - start), from);
            if (at == std::string::npos) return false;
            from = at + (end - start);
            start = end + 1;
        }
        return true;
    }
    // Section lines hold zero bytes, so the string is built from the length, not up to the first
    // zero.
    static std::string Lines(const ByteBuffer& b) { return b.GetLength() ? std::string(b.GetData(), b.GetLength()) : std::string(); }

    std::string dir_;
    std::string path_;
    std::unique_ptr<lwp::ResModule> strings_;
};

}  // namespace

TEST_F(ProfileFileTest, ReadsValuesByTextAndTrimsThem)
{
    Write("; settings\r\n[Window]\r\nWidth=640  \r\nheight = 480\r\n\r\n[Colors]\r\nback=white\r\n");
    ProfileFile p(Spec());
    EXPECT_EQ(Get(p, "Window", "Width"), "640");
    EXPECT_EQ(Get(p, "WINDOW", "WIDTH"), "640");
    bool found = true;
    EXPECT_EQ(Get(p, "Window", "height"), " 480");  // the blank ends the key
    // The key back exists, but under Colors: the search must stop at the next header.
    EXPECT_EQ(Get(p, "Window", "back", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(Get(p, "Nowhere", "Width", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(Get(p, "Colors", "back"), "white");
    // A read without Open closes the file again after itself.
    EXPECT_EQ(p.GetOpenCount(), 0);
    EXPECT_EQ(p.GetLineEnding(), "\r\n");

    // Four bytes leave room for three characters and the closing zero, so white becomes whi. The
    // length reported is the 3 copied, not the 5 stored.
    char buffer[4];
    int length = -1;
    EXPECT_TRUE(p.GetString("Colors", "back", buffer, sizeof buffer, length));
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(buffer, "whi");
    EXPECT_FALSE(p.GetString("Colors", "none", buffer, sizeof buffer, length));
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ProfileFileTest, SectionCaseFollowsTheConstructor)
{
    // The flag governs section names alone: the exact object misses mixed, yet still finds key
    // when asked for KEY.
    Write("[Mixed]\nkey=1\n");
    ProfileFile blind(Spec(), false);
    ProfileFile exact(Spec(), true);
    bool found;
    EXPECT_EQ(Get(blind, "mixed", "KEY", &found), "1");
    EXPECT_EQ(Get(exact, "mixed", "key", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(Get(exact, "Mixed", "KEY", &found), "1");
}

TEST_F(ProfileFileTest, AddedLinesUseTheFileEnding)
{
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"[a]\r\nx=1\r\n", "[a]\r\nx=1\r\nnew=v\r\n"},
        {"[a]\nx=1\n", "[a]\nx=1\nnew=v\n"},
        {"[a]\rx=1\r", "[a]\rx=1\rnew=v\r"},
        // A last line without an ending gets one before the new line.
        {"[a]\nx=1", "[a]\nx=1\nnew=v\n"},
        // Only the break after "]" counts, not what stands between.
        {"[a] ; note\t\nx=1\n", "[a] ; note\t\nx=1\nnew=v\n"},
    };
    for (const Case& c : cases) {
        Write(c.before);
        ProfileFile p(Spec());
        // No Open is needed: a lone WriteString loads, edits and saves before it returns.
        EXPECT_TRUE(p.WriteString("a", "new", "v"));
        EXPECT_EQ(Read(), c.after) << c.before;
    }
}

TEST_F(ProfileFileTest, KeyWithoutEqualsIsFoundButHasNoValue)
{
    const std::string text = "[Page]\nWidth 12\nother=1\n";
    Write(text);
    ProfileFile p(Spec());
    bool found = true;
    EXPECT_EQ(Get(p, "Page", "width", &found), "");
    EXPECT_FALSE(found);
    // Writing it keeps the odd line and puts the new one in front.
    EXPECT_TRUE(p.WriteString("Page", "width", "20"));
    EXPECT_EQ(Read(), "[Page]\nwidth=20\nWidth 12\nother=1\n");
    // The first line with the key name decides a lookup. Had the new line gone below Width 12,
    // this read would still stop at the line without a value.
    EXPECT_EQ(Get(p, "Page", "Width"), "20");
}

TEST_F(ProfileFileTest, NewKeyGoesBeforeTheClosingBlankLinesAndTheIndexFollows)
{
    Write("[one]\na=1\n\n\n[two]\nb=2\n[three]\nc=3\n");
    ProfileFile p(Spec());
    // Held open, so the second insertion and the section walk work on the edited text in memory,
    // before anything is saved.
    ASSERT_TRUE(p.Open(ProfileFile::kOpenWrite));
    EXPECT_TRUE(p.WriteString("one", "z", "26"));
    // No blank line before the next header: the new key goes right before it.
    EXPECT_TRUE(p.WriteString("two", "y", "25"));
    int it = 0;
    TextString name;
    std::int32_t offset = -1;
    std::vector<std::int32_t> offsets;
    while (p.NextSectionAt(it, name, offset)) offsets.push_back(offset);
    // The headers began at 0, 12 and 22. The line z=26 with its break adds 5 bytes before two,
    // moving it to 17; y=25 adds 5 more before three, moving it to 22 + 10 = 32.
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{0, 17, 32}));
    EXPECT_EQ(Get(p, "two", "b"), "2");
    EXPECT_EQ(Get(p, "three", "c"), "3");
    EXPECT_EQ(p.Close(), 0);
    EXPECT_EQ(Read(), "[one]\na=1\nz=26\n\n\n[two]\nb=2\ny=25\n[three]\nc=3\n");
}

TEST_F(ProfileFileTest, MissingSectionIsAppended)
{
    Write("[a]\r\nx=1\r\n");
    ProfileFile p(Spec());
    EXPECT_TRUE(p.WriteString("New", "k", "v"));
    // A blank line sets the new header apart, and each added break is the file's own CR LF.
    EXPECT_EQ(Read(), "[a]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n");
    // The same object finds the new section at once, and without regard to case.
    EXPECT_EQ(Get(p, "new", "K"), "v");
    // A second key lands in the new section.
    EXPECT_TRUE(p.WriteString("New", "k2", "w"));
    EXPECT_EQ(Read(), "[a]\r\nx=1\r\n\r\n[New]\r\nk=v\r\nk2=w\r\n");
}

TEST_F(ProfileFileTest, EmptyValues)
{
    const std::string text = "[a]\nx=1\ny=2\n";
    Write(text);
    ProfileFile p(Spec());
    // An empty or null value means delete the key. With no such key or section there is nothing to
    // do, and that counts as success.
    EXPECT_TRUE(p.WriteString("a", "missing", ""));
    EXPECT_TRUE(p.WriteString("b", "missing", nullptr));
    EXPECT_EQ(Read(), text);  // nothing written, not even the section
    // The whole line goes, break included, so no blank line is left in its place.
    EXPECT_TRUE(p.WriteString("a", "x", ""));
    EXPECT_EQ(Read(), "[a]\ny=2\n");
    EXPECT_TRUE(p.WriteString("a", "y", "3"));
    EXPECT_EQ(Read(), "[a]\ny=3\n");
}

TEST_F(ProfileFileTest, FieldsById)
{
    Write("[f]\nab=a,b\none=a\nItem3=x\n");
    ProfileFile p(Spec());
    // Fields are separated by commas and counted from 1; -1 asks for the whole value. Field 0, or
    // one past the last, gives empty text but still succeeds, because the key exists.
    struct FieldRead {
        int key, field;
        bool found;
        const char* value;
    } reads[] = {
        {kKeyAb, 2, true, "b"}, {kKeyAb, 3, true, ""},     {kKeyAb, 1, true, "a"},
        {kKeyAb, 0, true, ""},  {kKeyAb, -1, true, "a,b"}, {kKeyOne, 1, true, "a"},
    };
    for (const FieldRead& r : reads) {
        TextString value("stale");
        EXPECT_EQ(p.GetStringById(kSecFields, -1, r.key, -1, r.field, value), r.found) << r.field;
        EXPECT_EQ(value, r.value) << r.key << " field " << r.field;
    }
    // The number is appended to the resource text: "Item" 3 names Item3.
    TextString value;
    EXPECT_TRUE(p.GetStringById(kSecFields, -1, kKeyItem, 3, -1, value));
    EXPECT_EQ(value, "x");
    EXPECT_FALSE(p.GetStringById(kSecFields, -1, kMissingId, -1, -1, value));
    EXPECT_FALSE(p.SelectKeyById(kMissingId, -1));
    // An unknown section id is accepted and leaves the current section empty, while an unknown key
    // id is refused just above.
    EXPECT_TRUE(p.SelectSectionById(kMissingId, -1));
    EXPECT_TRUE(p.GetCurrentSection().IsEmpty());
    // Selecting the earlier pair again names that section again.
    EXPECT_TRUE(p.SelectSectionById(kSecFields, -1));
    EXPECT_EQ(p.GetCurrentSection(), "f");
    EXPECT_TRUE(p.SelectSectionById(kMissingId, -1));

    // Writing a field of an existing key leaves a comma after it: a,b with field 2 set to Y
    // becomes a,Y, and a with field 3 set becomes a,,Y, with field 2 padded as empty. A missing
    // key gets just the commas that lead up to its field, so Item7 becomes ,,Z.
    EXPECT_TRUE(p.PutStringById(kSecFields, -1, kKeyAb, -1, 2, "Y"));
    EXPECT_TRUE(p.PutStringById(kSecFields, -1, kKeyOne, -1, 3, "Y"));
    EXPECT_TRUE(p.PutStringById(kSecFields, -1, kKeyItem, 7, 3, "Z"));  // missing key
    EXPECT_EQ(Read(), "[f]\nab=a,Y,\none=a,,Y,\nItem3=x\nItem7=,,Z\n");

    // Field -1 replaces the entire value, here with the number as decimal text.
    EXPECT_TRUE(p.PutIntById(kSecFields, -1, kKeyItem, 3, -1, -42));
    int number = 0;
    EXPECT_TRUE(p.GetIntById(kSecFields, -1, kKeyItem, 3, -1, number));
    EXPECT_EQ(number, -42);

    // Deleting is about the end state, so a key or section that is already absent also gives true.
    EXPECT_TRUE(p.DeleteKeyById(kSecFields, -1, kKeyOne, -1));
    EXPECT_TRUE(p.DeleteKeyById(kSecFields, -1, kKeyOne, -1));  // already gone
    EXPECT_TRUE(p.DeleteKeyById(kSecEmpty, -1, kKeyAb, -1));  // no such section
    EXPECT_EQ(Read(), "[f]\nab=a,Y,\nItem3=-42\nItem7=,,Z\n");
}

TEST_F(ProfileFileTest, SectionLines)
{
    Write("[f]\n  ; comment\n  a = 1  \n\n\tb=2\n[empty]\n\n; only a comment\n[last]\nz=26");
    ProfileFile p(Spec());
    ByteBuffer lines;
    ASSERT_TRUE(p.GetSectionLines(kSecFields, -1, lines));
    // Lines are trimmed at both ends but keep their inner blanks, and comments and blank lines
    // drop out. Each line ends in a zero and one more zero closes the list: 6 + 4 + 1 = 11 bytes.
    EXPECT_EQ(Lines(lines), std::string("a = 1\0b=2\0\0", 11));
    ASSERT_TRUE(p.GetSectionLines(kSecEmpty, -1, lines));
    // A section without key lines still yields two zeros, not an empty buffer.
    EXPECT_EQ(Lines(lines), std::string("\0\0", 2));
    EXPECT_FALSE(p.GetSectionLines(kMissingId, -1, lines));

    std::vector<std::string> names;
    std::vector<std::string> all;
    int it = 0;
    TextString name;
    while (p.NextSection(it, name, lines)) {
        names.push_back(name.str());
        all.push_back(Lines(lines));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f", "empty", "last"}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], std::string("z=26\0\0", 6));
    // The walk also selects the section it returns, so the current section follows the iterator.
    EXPECT_EQ(p.GetCurrentSection(), "last");
    EXPECT_FALSE(p.NextSection(it, name, lines));
    EXPECT_TRUE(name.IsEmpty());
}

TEST_F(ProfileFileTest, OpensNest)
{
    Write("[a]\nx=1\n");
    ProfileFile p(Spec());
    ASSERT_TRUE(p.Open(ProfileFile::kOpenRead));
    // An object open for reading cannot be raised to writing. The refused call does not count as
    // an open, so a single Close brings the count to 0.
    EXPECT_FALSE(p.Open(ProfileFile::kOpenWrite));
    EXPECT_FALSE(p.WriteString("a", "x", "2"));  // open for reading only
    EXPECT_EQ(p.Close(), 0);

    ASSERT_TRUE(p.Open(ProfileFile::kOpenWrite));
    // The other way round works: a read open nests inside a write open, and the kind stays write.
    EXPECT_TRUE(p.Open(ProfileFile::kOpenRead));
    EXPECT_EQ(p.GetOpenCount(), 2);
    EXPECT_EQ(p.GetOpenKind(), ProfileFile::kOpenWrite);
    EXPECT_TRUE(p.WriteString("a", "x", "2"));
    EXPECT_EQ(Read(), "[a]\nx=1\n");  // saved only when the last open closes
    // Close returns the number of opens that remain. One Close too many stays at 0.
    EXPECT_EQ(p.Close(), 1);
    EXPECT_EQ(p.Close(), 0);
    EXPECT_EQ(p.Close(), 0);
    EXPECT_EQ(Read(), "[a]\nx=2\n");
    EXPECT_FALSE(p.Open(3));
}

TEST_F(ProfileFileTest, DuplicateSectionsAndKeys)
{
    const std::string text = "[s]\nk=first\nk=second\n[S]\nk=third\n";
    Write(text);
    ProfileFile p(Spec());
    EXPECT_EQ(Get(p, "s", "k"), "third");  // the later header, the first key
    ProfileFile exact(Spec(), true);
    EXPECT_EQ(Get(exact, "s", "k"), "first");
    // The write has to reach the same line the read found, the one under the later header, and
    // leave the earlier duplicates as they are.
    EXPECT_TRUE(p.WriteString("s", "k", "new"));
    EXPECT_EQ(Read(), "[s]\nk=first\nk=second\n[S]\nk=new\n");
}

TEST_F(ProfileFileTest, NextSectionGivesEachHeaderItsOwnLines)
{
    Write("[s]\na=1\n[t]\nb=2\n[s]\nc=3\n");
    // Two headers share the name s. A lookup by name can lead to just one of them, so the walk
    // must take its lines from each header's own position.
    ProfileFile p(Spec(), true);
    std::vector<std::string> all;
    int it = 0;
    TextString name;
    ByteBuffer lines;
    while (p.NextSection(it, name, lines)) all.push_back(name.str() + ":" + Lines(lines));
    EXPECT_EQ(all, (std::vector<std::string>{std::string("s:a=1\0\0", 7), std::string("t:b=2\0\0", 7), std::string("s:c=3\0\0", 7)}));
}

TEST_F(ProfileFileTest, WellFormedFiles)
{
    struct Case {
        // A std::string with a given length, since one case has a zero byte inside.
        std::string text;
        bool wellFormed;
    } cases[] = {
        {"; comment\n\n[a]\nx=1\n  \n[b]\n", true},
        {"", true},
        {"x=1\n[a]\n", false},  // a key before any section
        {"[a]\nx=1\n[b", false},  // cut in a header
        {std::string("[a]\nx=\0\n", 8), false},  // a zero byte
    };
    for (const Case& c : cases) {
        Write(c.text);
        ProfileFile p(Spec());
        EXPECT_FALSE(p.IsWellFormed());  // not open
        ASSERT_TRUE(p.Open(ProfileFile::kOpenRead));
        EXPECT_EQ(p.IsWellFormed(), c.wellFormed) << c.text;
        p.Close();
    }
}

TEST_F(ProfileFileTest, ChangedFileRebuildsTheIndex)
{
    Write("[a]\nx=1\n[b]\ny=2\n");
    // Fixed times make the next save differ in time whatever the clock says; its size differs as
    // well, 27 bytes against 16.
    Touch(1000000000);
    ProfileFile p(Spec());
    EXPECT_EQ(Get(p, "b", "y"), "2");

    Write("[zzzz]\nq=0\n[b]\ny=3\n[a]\nx=4\n");
    Touch(1000000100);
    EXPECT_EQ(Get(p, "b", "y"), "3");
    EXPECT_EQ(Get(p, "a", "x"), "4");

    // Same time, same size, sections moved: the stale offsets are not used.
    Write("[b]\ny=5\n[a]\nx=6\n[zzzz]\nq=0\n");
    // Both texts are 27 bytes long, so neither time nor size betrays the change. The header b
    // moved from offset 11 to 0 and a from 19 to 8, so a remembered offset has to be checked
    // against the text.
    Touch(1000000100);
    EXPECT_EQ(Get(p, "b", "y"), "5");
    EXPECT_EQ(Get(p, "a", "x"), "6");
}

TEST_F(ProfileFileTest, RemoveSection)
{
    Write("[a]\nx=1\n\n[b]\ny=2\n; tail comment\n[c]\nz=3");
    ProfileFile p(Spec());
    ASSERT_TRUE(p.Open(ProfileFile::kOpenWrite));
    // The section reaches to the next header, so the tail comment and the key go with it.
    EXPECT_TRUE(p.RemoveSection("B"));
    EXPECT_FALSE(p.RemoveSection("b"));
    EXPECT_EQ(Get(p, "c", "z"), "3");  // the index moved with the text
    // The last line, z=3, has no break, so it gains one before w=4 is added.
    EXPECT_TRUE(p.WriteString("c", "w", "4"));
    EXPECT_TRUE(p.WriteString("a", nullptr, nullptr));  // a null key removes the section
    EXPECT_EQ(p.Close(), 0);
    EXPECT_EQ(Read(), "[c]\nz=3\nw=4\n");

    ProfileFile q(Spec());
    // Removing the sole section leaves an empty file, not a deleted one.
    EXPECT_TRUE(q.RemoveSection("c"));
    EXPECT_EQ(Read(), "");
}

TEST_F(ProfileFileTest, NextKeyValueWalksASection)
{
    Write("[HTML]\n  ; comment\n\ntitle = = My page \nsize=12\n[ HTML ]\nmore=1\nbare\n[Other]\nq=1\n");
    ProfileFile p(Spec());
    int it = 0;
    TextString name;
    std::int32_t offset = -1;
    ASSERT_TRUE(p.NextSectionAt(it, name, offset));
    EXPECT_EQ(name, "HTML");
    EXPECT_EQ(offset, 0);
    std::vector<std::string> pairs;
    TextString key, value;
    while (p.NextKeyValue("HTML", offset, key, value)) pairs.push_back(key.str() + "|" + value.str());
    // A header of the same name (once trimmed) does not end the walk.
    EXPECT_EQ(pairs, (std::vector<std::string>{"title|= = My page", "size|12", "more|1"}));
    EXPECT_EQ(p.GetOpenCount(), 0);

    // The first call yields the second HTML header, which the key walk ran through without ending;
    // the next one yields Other.
    ASSERT_TRUE(p.NextSectionAt(it, name, offset));
    ASSERT_TRUE(p.NextSectionAt(it, name, offset));
    EXPECT_EQ(name, "Other");
    EXPECT_FALSE(p.NextSectionAt(it, name, offset));
    EXPECT_TRUE(name.IsEmpty());
    // At the end both outputs are reset, so 0 here does not mean a header at the start of the
    // file.
    EXPECT_EQ(offset, 0);
}

TEST_F(ProfileFileTest, ReplaceFilterSection)
{
    // The new text brings its own header and replaces everything from the old header up to the
    // next one, so the blank line before b in the first case goes too.
    struct Case {
        const char* before;
        const char* text;
        const char* after;
    } cases[] = {
        {"[a]\nx=1\n[FILTER]\nold=1\n\n[b]\ny=2\n", "[FILTER]\nnew=2\n", "[a]\nx=1\n[FILTER]\nnew=2\n[b]\ny=2\n"},
        // The last section runs to the end of the file.
        {"[a]\nx=1\n[FILTER]\nold=1\n", "[FILTER]\nnew=2\n", "[a]\nx=1\n[FILTER]\nnew=2\n"},
        // Only the exact name counts; a text without a final break is not
        // glued to the next header.
        {"[filter]\nk=1\n[FILTER]\nold=1\n[b]\n", "[FILTER]\nnew=2", "[filter]\nk=1\n[FILTER]\nnew=2\n[b]\n"},
        {"[a]\nx=1\n", "[FILTER]\nnew=2\n", "[a]\nx=1\n"},
    };
    for (const Case& c : cases) {
        Write(c.before);
        ProfileFile p(Spec(), true);
        // A file without the section is left unchanged, and that still counts as success.
        EXPECT_TRUE(p.ReplaceFilterSection(c.text));
        EXPECT_EQ(Read(), c.after) << c.before;
        // Reads the section behind the replaced one, whose position shifts when the lengths
        // differ. Cases without y=2 expect an empty result.
        EXPECT_EQ(Get(p, "b", "y"), std::string(c.after).find("y=2") != std::string::npos ? "2" : "");
    }
}

TEST_F(ProfileFileTest, MalformedFilesLoseNothing)
{
    // The explicit length keeps the zero bytes, at which a plain literal would be cut short.
    std::string junk("[bin]\nk=\x01\x02\0\xff\n\0\0[\xfe\n", 17);
    const std::string longLine(100000, 'L');
    struct Case {
        std::string text;
        const char* section;
        const char* key;
    } cases[] = {
        {"[open\nk=1\n", "open", "k"},  // missing "]"
        {junk, "bin", "zz"},  // binary bytes
        {"[w]\n" + longLine + "=1\n", "w", "L"},  // very long line
        {"[w]\nk " + longLine + "\n", "w", "k"},  // key line without "="
        {"[x]\nk=1", "y", "k"},  // no final break, other section
        {"no header at all\n", "x", "k"},
        {"", "x", "k"},
    };
    for (const Case& c : cases) {
        Write(c.text);
        ProfileFile p(Spec());
        bool found = true;
        EXPECT_EQ(Get(p, c.section, c.key, &found), "");
        EXPECT_FALSE(found);
        // None of these calls has a value to remove, so the file must stay byte for byte the same.
        // That includes the long line that has the key k but no equals sign: an empty write does
        // not delete it.
        EXPECT_TRUE(p.WriteString(c.section, c.key, ""));
        EXPECT_TRUE(p.DeleteKeyById(kMissingId, -1, kKeyAb, -1));
        EXPECT_FALSE(p.RemoveSection("nope"));
        EXPECT_EQ(Read(), c.text) << c.text.substr(0, 20);
        // A real write keeps every byte that was there.
        EXPECT_TRUE(p.WriteString(c.section, c.key, "v"));
        // The write may add a header, a key line or a missing break, so the old lines are checked
        // for presence and order, not the whole text for equality.
        EXPECT_TRUE(KeepsLinesInOrder(c.text, Read())) << c.text.substr(0, 20);
        EXPECT_EQ(Get(p, c.section, c.key), "v") << c.text.substr(0, 20);
    }
}

TEST_F(ProfileFileTest, UnsafeNamesAndValuesAreRefused)
{
    const std::string text = "[a]\nx=1\n";
    Write(text);
    ProfileFile p(Spec());
    // A break in a value or key would split the line, here making a header out of the value, and a
    // ] would end the section name early. An empty key and a null section are refused too, unlike
    // a null key, which removes the section.
    EXPECT_FALSE(p.WriteString("a", "x", "1\n[evil]\ny=2"));
    EXPECT_FALSE(p.WriteString("a", "x\r", "1"));
    EXPECT_FALSE(p.WriteString("a]b", "x", "1"));
    EXPECT_FALSE(p.WriteString("a", "", "1"));
    EXPECT_FALSE(p.WriteString(nullptr, "x", "1"));
    EXPECT_EQ(Read(), text);
}

TEST_F(ProfileFileTest, SavesThroughATemporaryFile)
{
    Write("[a]\nx=1\n");
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    {
        ProfileFile p(Spec());
        // Saved by the call itself, before the object goes away.
        ASSERT_TRUE(p.WriteString("a", "x", "2"));
    }
    struct stat after;
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced, not rewritten in place
    EXPECT_EQ(after.st_mode & 0777, 0640u);  // with the old permissions
    // The temporary file must be gone once the save is done.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"test.ini"}));
    EXPECT_EQ(Read(), "[a]\nx=2\n");

    // An object destroyed while open still saves its edits.
    {
        ProfileFile p(Spec());
        ASSERT_TRUE(p.Open(ProfileFile::kOpenWrite));
        ASSERT_TRUE(p.WriteString("a", "x", "3"));
    }
    EXPECT_EQ(Read(), "[a]\nx=3\n");
}

TEST_F(ProfileFileTest, MissingFileIsNeverCreated)
{
    // SetUp makes only the directory, and this test writes no file into it.
    ProfileFile p(Spec());
    EXPECT_FALSE(p.WriteString("a", "x", "1"));
    EXPECT_FALSE(p.Open(ProfileFile::kOpenRead));
    EXPECT_FALSE(p.Open(ProfileFile::kOpenWrite));
    TextString value;
    EXPECT_FALSE(p.GetValue("a", "x", value));
    int it = 0;
    ByteBuffer lines;
    EXPECT_FALSE(p.NextSection(it, value, lines));
    // Looks at the directory because Read could not tell an empty new file from none.
    EXPECT_TRUE(Entries().empty());
}
