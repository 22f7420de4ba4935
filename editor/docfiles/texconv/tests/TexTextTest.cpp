// Text runs, accents and delimiters written as TeX with the application's
// character-name table, and the fragment files found by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TexText.h"
#include "platform/fs/FileSystem.h"
#include "services/CharacterNames.h"

namespace {

// The character-name table is state of the whole process: it is loaded once before the first test
// of the suite and removed after the last. The tests therefore share it, and one that takes it
// away has to load it again before it ends.
class TexTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadCharacterNameTable()); }
    static void TearDownTestSuite() { InstallCharacterNameTable(nullptr); }
};

// The buffer's bytes as a string for comparison. A buffer without storage reads as the empty
// string, and the length is passed along, so the comparison does not stop at a zero byte.
std::string Text(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }

TEST_F(TexTextTest, CharactersOfATextRun)
{
    struct Case {
        unsigned code;
        bool math;
        const char* tex;
        bool afterControlWord;  // the state afterwards
    };
    // Each row runs on its own. The last column is true just where the output is a control word
    // with its trailing space, such as "\times "; a plain space or an escape that ends in a brace
    // leaves it false. Several codes appear twice because text and math write them differently:
    // '<' needs a wrapper in text and stands for itself in math.
    const Case cases[] = {
        {'a', false, "a", false},
        {'7', false, "7", false},
        {'%', false, "\\%", false},
        {'{', true, "\\{", false},
        {'_', false, "\\_", false},
        {'<', false, "\\TEXTsymbol{<}", false},
        {'>', false, "\\TEXTsymbol{>}", false},
        {'|', false, "\\TEXTsymbol{\\vert}", false},
        {'\\', false, "\\TEXTsymbol{\\backslash}", false},
        {'<', true, "<", false},
        {'|', true, "|", false},
        {'\\', true, "\\backslash ", true},
        {'[', false, "[", false},
        {'^', false, "\\symbol{94}", false},
        {'~', true, "\\symbol{126}", false},
        {' ', false, " ", false},
        {0x7F, false, "\\U{7f}", false},
        {0x85, false, "", false},
        {0x00E9, false, "\\U{e9}", false},
        {0x00D7, false, "\\times ", true},
        {0x0131, false, "\\i ", true},
        {0x0131, true, "\\imath ", true},
        {0xE042, false, "\\j ", true},
        {0xE042, true, "\\jmath ", true},
        {0x2013, false, "--", false},
        {0x2014, false, "---", false},
        {0x2018, false, "`", false},
        {0x2019, false, "'", false},
        {0x201C, false, "\\textquotedblleft ", true},
        {0x201C, true, "``", false},
        {0x201D, false, "\\textquotedblright ", true},
        {0x03B1, true, "\\alpha ", true},
        {0x03B1, false, "\\U{3b1}", false},
        {0x4E00, true, "\\U{4e00}", false},  // no name: the code escape
    };
    for (const Case& c : cases) {
        // The buffer starts with one byte so that a row shows appending, not replacing, and that
        // the result counts just the added bytes: for 0x03B1 in math the buffer ends with 8 bytes
        // and the call returns 7. For 0x85 nothing is added and the result is 0.
        ByteBuffer buffer("x");
        // A new state for each row, so that a control word written by one row cannot change how
        // the next is written.
        TexRunState state;
        const int n = AppendTextAsTeX(buffer, c.code, c.math, state);
        EXPECT_EQ(Text(buffer), std::string("x") + c.tex) << std::hex << c.code << (c.math ? " math" : " text");
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.tex))) << std::hex << c.code;
        EXPECT_EQ(state.afterControlWord != 0, c.afterControlWord) << std::hex << c.code;
    }
}

TEST_F(TexTextTest, RunsCarryStateBetweenCharacters)
{
    ByteBuffer buffer;
    TexRunState state;
    for (unsigned code : {'5', '0', '%'}) AppendTextAsTeX(buffer, code, false, state);
    EXPECT_EQ(Text(buffer), "50\\%");

    // After a control word an opening bracket is protected; so is one the
    // caller asks to protect.
    buffer.SetLength(0);
    // The first bracket follows "\alpha " and is written as "\lbrack ", itself a control word, so
    // the second is protected too. The x clears the state and the last bracket stays plain. The
    // casts give the braced list a single element type, without which the loop does not compile.
    for (unsigned code : {0x03B1u, unsigned('['), unsigned('['), unsigned('x'), unsigned('[')}) AppendTextAsTeX(buffer, code, true, state);
    EXPECT_EQ(Text(buffer), "\\alpha \\lbrack \\lbrack x[");
    buffer.SetLength(0);
    // The state is cleared first, so that protectBracket alone is the reason for the protected
    // bracket.
    state = TexRunState{};
    state.protectBracket = 1;
    AppendTextAsTeX(buffer, '[', false, state);
    EXPECT_EQ(Text(buffer), "\\lbrack ");

    // Inside open groups names take no space, and the groups are closed.
    buffer.SetLength(0);
    state = TexRunState{};
    // The last argument is the number of groups to close. The brace already ends the name, so the
    // space is left out: 6 characters of "\times" and 2 braces make 8. As the output now ends with
    // a brace, the state no longer reports a control word.
    EXPECT_EQ(AppendTextAsTeX(buffer, 0x00D7, false, state, 2), 8);
    EXPECT_EQ(Text(buffer), "\\times}}");
    EXPECT_EQ(state.afterControlWord, 0);
}

TEST_F(TexTextTest, AccentsOpenOneGroupPerMark)
{
    struct Case {
        std::vector<unsigned> marks;
        bool math;
        bool notFlag;
        const char* tex;
        int groups;
    };
    // Every mark that is written, except "\not", leaves one group open, and groups tells how many
    // braces are still owed once the base character is written. Two text marks give two groups; in
    // math the mark below is left out, so two marks give one.
    const Case cases[] = {
        {{0x0301, 0x0308}, false, false, "\\\"{\\'{", 2},  // the last mark first
        {{0x0327}, false, false, "\\c{", 1},
        {{0xE0C7}, false, false, "\\^{", 1},
        {{0x0360}, false, false, " {", 1},
        {{0x0302, 0x0323}, true, false, "\\hat{", 1},  // no math accent for a mark below
        {{0x20D7}, true, false, "\\vec{", 1},
        {{0x0338}, true, true, "\\not", 0},
        {{0x0338}, false, false, "\\NEG{", 1},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        int groups = 0;
        const int n = AppendAccentedAsTeX(buffer, c.marks.data(), static_cast<int>(c.marks.size()), c.math, groups, c.notFlag);
        EXPECT_EQ(Text(buffer), c.tex) << c.tex;
        EXPECT_EQ(groups, c.groups) << c.tex;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.tex))) << c.tex;
    }
    // The private codes 0xE0C8 and 0xE0CA count while 0xE0C9 between them does not, so a simple
    // range check over these codes would fail here.
    for (unsigned code : {0x0300u, 0x0304u, 0x030Au, 0x030Cu, 0x20DCu, 0xE0C8u, 0xE0CAu})
        EXPECT_TRUE(IsAccentOverMark(code)) << std::hex << code;
    // Standing above the letter is not enough to count: 0x0305, 0x0309 and 0x030B do so and are
    // still refused.
    for (unsigned code : {0x0305u, 0x0309u, 0x030Bu, 0x0323u, 0xE0C9u, 0x41u}) EXPECT_FALSE(IsAccentOverMark(code)) << std::hex << code;
}

TEST_F(TexTextTest, PrivateDelimiters)
{
    struct Case {
        unsigned code;
        const char* tex;
    };
    // Each delimiter is written with a trailing space, whether or not it is a control word. 0xE08B
    // gives the dot that TeX takes as an empty delimiter, and 0xE097, just past the last delimiter
    // listed, gives the escape for code 0 and not for its own.
    const Case cases[] = {
        {0xE080, "( "},       {0xE081, "[ "},        {0xE082, "\\{ "},         {0xE083, "\\langle "}, {0xE084, "\\lfloor "},
        {0xE086, "\\vert "},  {0xE087, "\\Vert "},   {0xE089, "\\backslash "}, {0xE08B, ". "},        {0xE08D, "\\uparrow "},
        {0xE091, "\\rceil "}, {0xE093, "\\rangle "}, {0xE094, "\\} "},         {0xE096, ") "},        {0xE097, "\\U{0} "},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        AppendPrivateSymbolAsTeX(buffer, c.code);
        EXPECT_EQ(Text(buffer), c.tex) << std::hex << c.code;
    }
}

TEST_F(TexTextTest, WithoutATableCharactersAreWrittenByCode)
{
    InstallCharacterNameTable(nullptr);
    ByteBuffer buffer;
    TexRunState state;
    AppendTextAsTeX(buffer, 0x00D7, false, state);
    AppendTextAsTeX(buffer, '<', false, state);
    // The wrapper around '<' is looked up in the table as well: without a name it falls back to
    // its code f69a, while the braces and the character stay as they are.
    EXPECT_EQ(Text(buffer), "\\U{d7}\\U{f69a}{<}");
    // The other tests of the suite need the table back. The comparison above does not end the test
    // when it fails, so this line is reached either way.
    ASSERT_TRUE(LoadCharacterNameTable());
}

// Builds a small folder tree for each test and removes it afterwards. It mixes upper and lower
// case, other extensions and a nested folder, so that the tests can tell matching by name from
// matching by exact file name.
class FragmentFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lwfragXXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // pattern holds the real folder name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* file : {"b/deeper/Table.FRG", "a/table.txt", "a/Matrix.frg", "b/table.frg", "Cases.frg", "notes.txt"}) {
            const std::filesystem::path path = root_ / file;
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the next one is made.
            std::ofstream(path) << "fragment";
        }
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    FileSpec Root() const { return FileSpec(TextString(root_.string().c_str())); }
    std::filesystem::path root_;
};

TEST_F(FragmentFileTest, FindsByNameInTheFolderThenItsSubfolders)
{
    struct Case {
        const char* name;
        const char* found;  // relative to the root; null: none
    };
    // Names match without regard to case or a leading space, and without their extension. For "
    // Table" the file a/table.txt does not count, and b/table.frg is taken before the deeper
    // b/deeper/Table.FRG.
    const Case cases[] = {
        {" Table", "b/table.frg"},  // none in the folder: the first subfolder that has one
        {"cases", "Cases.frg"},
        {"MATRIX", "a/Matrix.frg"},
        {"deeper", nullptr},  // a folder is no fragment
        {"notes", nullptr},  // not a fragment file
        {"", nullptr},
    };
    for (const Case& c : cases) {
        FileSpec path;
        const bool ok = FindFragmentFile(TextString(c.name), Root(), path);
        EXPECT_EQ(ok, c.found != nullptr) << c.name;
        // The path found must carry the spelling on disk: "cases" has to give "Cases.frg". A path
        // that cannot be converted becomes an empty string and fails the comparison.
        if (ok && c.found) { EXPECT_EQ(lwp::ToNativePath(path.GetText().str()).value_or(""), (root_ / c.found).string()) << c.name; }
    }
}

TEST_F(FragmentFileTest, ListsFragmentsAndFolders)
{
    struct Lines : FragmentListSink {
        std::vector<std::string> lines;
        void AddLine(const TextString& line) override { lines.push_back(line.str()); }
    } list;
    ListFragmentFiles(list, Root(), 0);
    // A folder's own fragments come before its subfolders. Each level indents by two spaces and
    // adds a plus sign to the folder's line, so "deeper", one level down, has two spaces and two
    // pluses. Extensions are dropped, and the .txt files do not appear.
    const std::vector<std::string> expected = {
        "Cases", "+a (folder)", "  Matrix", "+b (folder)", "  table", "  ++deeper (folder)", "    Table",
    };
    EXPECT_EQ(list.lines, expected);
}

}  // namespace
