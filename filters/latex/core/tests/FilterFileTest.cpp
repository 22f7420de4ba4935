/*
 * Writes small documents and settings files into a temporary folder and opens them through
 * FilterFileState, which chooses the settings file, applies the options and leads to the reader or
 * to a registered writer. Each Open is followed by a Close with the same direction; settings
 * tables, link targets and option values belong to that span and start afresh at the next open.
 * NextReaderToken takes no state argument, so it has to be called between the two. The settings
 * parser, the link target map and the document check are also tested directly.
 */
#include "FilterFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ByteBuffer.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "TextString.h"
#include "platform/codepage/CodePage.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, made before it and removed with its contents afterwards, so the
// many files called latex.dat or doc.tex never meet.
class FilterFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in this very string, so dir_ can be set from it only
        // after the call.
        std::string pattern = (fs::temp_directory_path() / "lw_filterfile_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = (dir_ / name).string();
        // Binary mode keeps \r, \n and zero bytes exactly as given, which the line-ending cases
        // depend on. The unnamed stream is destroyed at the end of the statement, so the file is
        // closed before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Only builds the path; the file need not exist, which the tests for absent files use.
    FileSpec Spec(const std::string& name) const { return FileSpec(TextString((dir_ / name).string().c_str())); }

    fs::path dir_;
};

// Hands back the entries as plain strings. The optional read receives the result of
// ReadSettingsSection, since an empty list alone cannot show that the file was missing.
std::vector<std::string> SectionOf(const FileSpec& path, const char* section, bool* read = nullptr)
{
    std::vector<TextString> entries;
    const bool ok = ReadSettingsSection(path, section, entries);
    if (read) *read = ok;
    std::vector<std::string> out;
    for (const TextString& e : entries) out.push_back(e.str());
    return out;
}

// A section name must match as a whole, so neither "Do" nor "DoProtectX" is mixed up with
// DoProtect, and only the first section of a name is read. Lines may end in \r\n, a lone \r or a
// lone \n. Blanks around an entry, empty lines and lines that begin with a semicolon drop out,
// which leaves alpha, beta, alpha.
TEST_F(FilterFileTest, SectionsAreFoundByNameIgnoringCase)
{
    Write("latex.dat", "; settings\r\n"
                       "[Other]\r\nx\r\n"
                       "[DoProtectX]\r\nnot this\r\n"
                       "[doprotect] ; trailing comment\r\n"
                       "  alpha  \r\n"
                       " ; a comment after blanks\r\n"
                       "\r\n"
                       "\tbeta\r"
                       "alpha\n"
                       "[DoProtect]\nsecond section ignored\n"
                       "[FragileCommand]\n"
                       "[MovingCommand]\nlast\n");
    const FileSpec path = Spec("latex.dat");
    struct Case {
        const char* section;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"DoProtect", {"alpha", "beta", "alpha"}},
        {"DOPROTECT", {"alpha", "beta", "alpha"}},
        {"DoProtectX", {"not this"}},
        {"Other", {"x"}},
        {"FragileCommand", {}},
        {"MovingCommand", {"last"}},  // the end of the file ends it
        {"Missing", {}},
        {"Do", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SectionOf(path, c.section), c.entries) << c.section;

    CommandSet set;
    EXPECT_TRUE(set.Load(path, "DoProtect"));
    EXPECT_EQ(set.Count(), 2);  // a repeated entry is stored once
    EXPECT_TRUE(set.Contains("alpha", 5));
    // The second argument is the length of the text, and a stored entry has to match in full, so a
    // mere prefix is not found.
    EXPECT_FALSE(set.Contains("alph", 4));
    EXPECT_FALSE(set.Contains(nullptr, 3));

    ClassNameList list;
    EXPECT_TRUE(list.Load(path, "doProtect"));
    EXPECT_EQ(list.Count(), 3);  // repeats stay

    CommandSet empty;
    // Load reports false whenever it finds no entries, whether the section is there but empty or
    // not there at all.
    EXPECT_FALSE(empty.Load(path, "FragileCommand"));
    EXPECT_FALSE(empty.Load(path, "Missing"));
}

TEST_F(FilterFileTest, MissingOrOddSettingsFilesGiveNoEntries)
{
    // Starts out true so that the call has to write false for an absent file.
    bool read = true;
    EXPECT_TRUE(SectionOf(Spec("absent.dat"), "DoProtect", &read).empty());
    EXPECT_FALSE(read);
    CommandSet set;
    EXPECT_FALSE(set.Load(Spec("absent.dat"), "DoProtect"));
    EXPECT_FALSE(set.Load(FileSpec(), "DoProtect"));

    // Binary junk, a header without its "]", a bracket at the very end.
    Write("odd.dat", std::string("\0\xff[DoProtect\nx\n[", 17) + "\n[DoProtect");
    // The content was built with an explicit length because it begins with a zero byte, where a
    // plain C string would end. No header in it has its closing bracket, so no section is
    // recognised.
    EXPECT_TRUE(SectionOf(Spec("odd.dat"), "DoProtect").empty());
    Write("empty.dat", "");
    EXPECT_TRUE(SectionOf(Spec("empty.dat"), "DoProtect").empty());
}

TEST_F(FilterFileTest, ReaderTakesLatexDatFromTheSettingsFolder)
{
    Write("doc.tex", "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n");
    struct Case {
        const char* settingsName;
        std::uint8_t direction;
        const char* expectedName;
    };
    // When reading, a settings file of another name is replaced by latex.dat in the same folder,
    // while LATEX.DAT is kept as spelled. When writing, the given name stays.
    const Case cases[] = {
        {"LATEX.DAT", kFilterRead, "LATEX.DAT"},
        {"other.ini", kFilterRead, "latex.dat"},
        {"other.ini", kFilterWrite, "other.ini"},
    };
    for (const Case& c : cases) {
        FilterFileState state;
        const FileSpec settings = Spec(c.settingsName);
        state.Open(Spec("doc.tex"), settings, c.direction, TextString(), TextString(), nullptr, nullptr, TextString());
        EXPECT_EQ(state.SettingsPath().GetFileName(false).GetText().str(), c.expectedName) << c.settingsName;
        EXPECT_EQ(state.SettingsPath().GetDirectory().Compare(settings.GetDirectory()), 0);
        int value = 0;
        state.Close(c.direction, &value);
    }
}

TEST_F(FilterFileTest, SettingsTablesAreReadOncePerLoad)
{
    Write("latex.dat", "[DoProtect]\nfootnote\n[MovingCommand]\nsection\n[AMSBasedStyles]\namsart\n");
    Write("doc.tex", "\\begin{document}\n");
    FilterFileState state;
    // The caller names x.ini, but the tables below come from the latex.dat beside it, as the open
    // is for reading.
    EXPECT_EQ(state.Open(Spec("doc.tex"), Spec("x.ini"), kFilterRead, TextString(), TextString(), nullptr, nullptr, TextString()),
              kDocumentMain);
    const CommandSet* protect = state.Commands(SettingsTable::DoProtect);
    ASSERT_NE(protect, nullptr);
    EXPECT_TRUE(protect->Contains("footnote"));
    EXPECT_EQ(state.Commands(SettingsTable::DoProtect), protect);  // kept while open
    EXPECT_EQ(state.Commands(SettingsTable::FragileCommand), nullptr);  // no such section
    const ClassNameList* ams = state.ClassNames(SettingsTable::AmsBasedStyles);
    ASSERT_NE(ams, nullptr);
    EXPECT_EQ(ams->Entries().front().str(), "amsart");
    EXPECT_EQ(state.ClassNames(SettingsTable::Revtex4Style), nullptr);
    EXPECT_EQ(state.ClassNames(SettingsTable::DoProtect), nullptr);  // not a class list

    int value = 0;
    EXPECT_EQ(state.Close(kFilterRead, &value), 0);
    EXPECT_EQ(value & 1, 1);

    // A second open in the same load (the editor keeps the library loaded
    // between a document's import and its saves) reads the tables again.
    state.Open(Spec("doc.tex"), Spec("latex.dat"), kFilterRead, TextString(), TextString(), nullptr, nullptr, TextString());
    // Asks for the table again and does not go through protect, which was obtained under the first
    // open.
    ASSERT_NE(state.Commands(SettingsTable::DoProtect), nullptr);
    EXPECT_TRUE(state.Commands(SettingsTable::DoProtect)->Contains("footnote"));
    ASSERT_NE(state.ClassNames(SettingsTable::AmsBasedStyles), nullptr);
    const CommandSet* moving = state.Commands(SettingsTable::MovingCommand);
    ASSERT_NE(moving, nullptr);
    EXPECT_TRUE(moving->Contains("section"));
    state.Close(kFilterRead, &value);
}

// The buffer holds zero-terminated texts in pairs, a name and then its flags. The two entries for
// A, 1 and 0x4, merge into 0x5 under one name. The empty text ends the reading, so B is never
// entered and its flags read as 0.
TEST(LinkTargetMapTest, PairsAreMergedUntilTheFirstEmptyText)
{
    ByteBuffer buffer;
    for (const char* text : {"A", "1", "A", "0x4", "", "8", "B", "2"}) buffer.AppendTextZ(text);
    LinkTargetMap map(&buffer);
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Flags("A"), 0x5u);
    EXPECT_TRUE(map.TestBit0("A"));
    EXPECT_TRUE(map.TestBits2to5("A"));
    EXPECT_EQ(map.Flags("B"), 0u);
    EXPECT_FALSE(map.TestBit0("B"));
    EXPECT_EQ(map.Flags(nullptr), 0u);

    struct Case {
        std::vector<const char*> texts;
        bool bit0;
        bool bits2to5;
        int count;
    };
    // Flags are hexadecimal even without a 0x prefix: "40" is bit 6 alone, whereas decimal 40
    // would be 32 + 8 and set bits 5 and 3, inside the tested range. In "3", bit 1 counts for
    // neither test.
    const Case cases[] = {
        {{"T", "40"}, false, false, 1},  // bit 6 only
        {{"T", "20"}, false, true, 1},  // bit 5
        {{"T", "3"}, true, false, 1},  // bits 0 and 1
        {{"T"}, false, false, 0},  // a name without its flags is dropped
        {{"T", ""}, false, false, 0},   {{}, false, false, 0},
    };
    for (const Case& c : cases) {
        ByteBuffer pairs;
        for (const char* text : c.texts) pairs.AppendTextZ(text);
        LinkTargetMap m(&pairs);
        EXPECT_EQ(m.Count(), c.count);
        EXPECT_EQ(m.TestBit0("T"), c.bit0);
        EXPECT_EQ(m.TestBits2to5("T"), c.bits2to5);
    }
    EXPECT_EQ(LinkTargetMap(nullptr).Count(), 0);
}

// A writer that records what reaches it.
int writerOpens = 0;
TextString writerExtra;
int FakeOpen(const FileSpec&, const FileSpec&, const TextString&, const TextString&, const TextString& extra)
{
    ++writerOpens;
    writerExtra = extra;
    return 1;
}
// The 42 is only a mark: finding it in the test's own variable shows that the writer's flags reach
// the caller of Close.
int FakeClose(int* flags)
{
    *flags = 42;
    return 0;
}

TEST_F(FilterFileTest, WritingBuildsLinkTargetsAndRoutesToTheWriter)
{
    ByteBuffer targets;
    for (const char* text : {"sec:a", "1", "sec:b", "4"}) targets.AppendTextZ(text);

    FilterFileState state;
    // Without a writer the open fails and the close reports a failed save.
    EXPECT_EQ(state.Open(Spec("out.tex"), Spec("x.ini"), kFilterWrite, TextString(), TextString(), nullptr, &targets, TextString()), 0);
    // The map is built even though the open failed for want of a writer, so a Close is still
    // needed; it drops the map and returns -1.
    ASSERT_NE(state.LinkTargets(), nullptr);
    EXPECT_EQ(state.LinkTargets()->Flags("sec:b"), 4u);
    int flags = 0;
    EXPECT_EQ(state.Close(kFilterWrite, &flags), -1);
    EXPECT_EQ(state.LinkTargets(), nullptr);

    const NativeWriterEntry writer{&FakeOpen, &FakeClose};
    // From here on Open returns what FakeOpen returns, and Close what FakeClose returns.
    state.SetNativeWriter(&writer);
    EXPECT_EQ(state.Open(Spec("out.tex"), Spec("x.ini"), kFilterWrite, TextString(), TextString(), nullptr, &targets, TextString("extra")),
              1);
    EXPECT_EQ(writerOpens, 1);
    EXPECT_EQ(writerExtra.str(), "extra");
    EXPECT_EQ(state.Close(kFilterWrite, &flags), 0);
    EXPECT_EQ(flags, 42);
}

TEST_F(FilterFileTest, OptionsSetSaveModeAndExtraPreamble)
{
    Write("doc.tex", "\\begin{document}\n");
    FilterFileState state;
    // These are the values before any open; the code page stays 0 until the first one sets it to
    // the system's ANSI code page.
    EXPECT_EQ(state.SaveMode(), 1);
    EXPECT_EQ(state.CodePage(), 0u);
    EXPECT_TRUE(state.UsesSystemConversion());
    EXPECT_FALSE(state.HasExtraPreamble());

    const char preamble[] = "\\pdfoutput=1";
    FilterOptions options;
    options.savePdf = 1;
    options.hasExtraPreamble = 1;
    // The text is 12 characters long without its zero, 10 for \pdfoutput and 2 for "=1", so these
    // numbers have to change along with it.
    options.extraPreamble = FilterOptionText{12, 12, preamble};
    int value = 0;
    state.Open(Spec("doc.tex"), Spec("latex.dat"), kFilterRead, TextString(), TextString(), &options, nullptr, TextString());
    // The state hands back the caller's own pointer, so the options object has to live as long as
    // the document is open.
    EXPECT_EQ(state.Options(), &options);
    EXPECT_EQ(state.SaveMode(), 2);
    EXPECT_TRUE(state.HasExtraPreamble());
    EXPECT_EQ(state.ExtraPreamble().str(), preamble);
    EXPECT_EQ(state.CodePage(), lwp::GetAnsiCodePage());
    EXPECT_EQ(state.IsDoubleByte(), lwp::IsDbcsCodePage(state.CodePage()));
    state.Close(kFilterRead, &value);

    // Every open starts from the load-time values: what an earlier file's
    // options asked for does not carry over to the next file.
    FilterOptions plain;
    state.Open(Spec("doc.tex"), Spec("latex.dat"), kFilterRead, TextString(), TextString(), &plain, nullptr, TextString());
    EXPECT_EQ(state.SaveMode(), 1);
    EXPECT_FALSE(state.HasExtraPreamble());
    EXPECT_TRUE(state.ExtraPreamble().IsEmpty());
    state.Close(kFilterRead, &value);
}

TEST_F(FilterFileTest, ReaderOpenClassifiesDocuments)
{
    fs::create_directory(dir_ / "folder.tex");
    struct Case {
        const char* name;
        const char* content;  // null: no such file is written
        int open;
        int firstLine;  // CheckDocumentFile with mode 2
        int firstToken;  // the first token's code
    };
    // Open gives 1 for a main document, 2 for one that names a parent, 0 for anything else that is
    // no document and -2 for a folder. In child.tex the parent line and \begin{document} are both
    // present, and the parent decides. Mode 2 judges the first line alone, so main.tex gives 0
    // there, while spaced.tex gives 1 despite the blanks before its brace. Both spaced.tex and
    // parent.tex open but hold no text, so their first token is already the end.
    const Case cases[] = {
        {"main.tex", "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n", 1, 0, kTokenTextParagraph},
        {"spaced.tex", "\\begin  \t{document}\r\n", 1, 1, kTokenEnd},
        {"child.tex", "x\r%WYRDATA{LaTeXparent=main.tex}\r\\begin{document}\r", 2, 0, kTokenTextParagraph},
        {"parent.tex", "\\LaTeXparent{main.tex}\n", 2, 2, kTokenEnd},
        {"plain.tex", "just text\n\\begin{itemize}\n", 0, 0, kTokenUnreadable},
        {"empty.tex", "", 0, 0, kTokenUnreadable},
        {"absent.tex", nullptr, 0, -1, kTokenUnreadable},
        {"folder.tex", nullptr, -2, -2, kTokenUnreadable},
    };
    for (const Case& c : cases) {
        if (c.content) Write(c.name, c.content);
        FilterFileState state;
        EXPECT_EQ(state.Open(Spec(c.name), Spec("latex.dat"), kFilterRead, TextString(), TextString(), nullptr, nullptr, TextString()),
                  c.open)
            << c.name;
        TokenRecord* token = NextReaderToken();
        ASSERT_NE(token, nullptr);
        // A file that is not open is never handed out as an empty document.
        EXPECT_EQ(token->code, c.firstToken) << c.name;
        ASSERT_NE(token->text, nullptr);
        EXPECT_GE(token->text->GetCapacity(), kTokenBufferSize);
        // A made-up pointer that is never followed; it is not null, so a refused hand-out has to
        // clear it for the check below to pass.
        FilterInfo* info = reinterpret_cast<FilterInfo*>(1);
        EXPECT_EQ(HandOutDocInfo(&info), c.open > 0) << c.name;
        EXPECT_EQ(info != nullptr, c.open > 0) << c.name;
        int value = 0;
        // Closing succeeds and sets the lowest bit even when the open before it was refused.
        EXPECT_EQ(state.Close(kFilterRead, &value), 0);
        EXPECT_EQ(value & 1, 1);

        EXPECT_EQ(CheckDocumentFile(Spec(c.name), 2, nullptr), c.firstLine) << c.name;
        const int whole = CheckDocumentFile(Spec(c.name), 0, nullptr);
        // Mode 0 looks at the whole file and agrees with Open except for an absent file, which is
        // -1 here and 0 there. Testing open == 0 as well keeps the folder, which has no content
        // either, at -2.
        EXPECT_EQ(whole, c.open == 0 && !c.content ? -1 : c.open) << c.name;
    }
}

}  // namespace
