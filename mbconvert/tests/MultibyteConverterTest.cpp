/*
 * Checks the converter from outside: it writes small LaTeX inputs into a fresh temporary folder,
 * runs a conversion and compares exit code, output bytes and reported messages with literal
 * expectations. The fixture's Run calls mbconvert::Run in this process and captures both streams,
 * and Convert adds a standard input and output file around it. A few tests call BuildName,
 * GetPath, IsAbsoluteName and ProcessCommandLine directly, and one spawns the built program for
 * its real exit status. The last test dumps an input and its converted output through the latex
 * filter and expects equal text and token counts, which ties the header line and the bytes to
 * their reader.
 */
#include "MultibyteConverter.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TokenDump.h"

// POSIX leaves this declaration to the program; posix_spawn below hands the variable on so that
// the child gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// LW_RUNTIME_DIR must be a string literal supplied by the build; the filter and its settings file
// are loaded from there by the read-back test alone.
const std::string kLibraryPath = std::string(LW_RUNTIME_DIR) + "/latex.so";
const std::string kSettingsPath = std::string(LW_RUNTIME_DIR) + "/latex.dat";

// Spelled out instead of calling HeaderLine or using kVersion, so a change to the form or the
// version fails these tests rather than passing along with the code.
std::string Header(int codePage) { return "%mbconvert Version: 5.50.0.2953 CodePage: " + std::to_string(codePage) + "\n"; }

// Each test gets its own object and so its own folder; files do not carry over between tests, but
// they do between several runs inside one test.
class MbconvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and it holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "mbconvertXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // The stream is a temporary: it is flushed and closed at the end of the statement, so the
    // converter sees the whole content.
    void WriteFile(const std::string& name, const std::string& content) const { std::ofstream(dir_ / name, std::ios::binary) << content; }
    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed comparison, not as an exception.
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs the converter as the program does; errors_ keeps what it reported.
    int Run(std::vector<std::string> arguments)
    {
        char* buffer = nullptr;
        std::size_t size = 0;
        // The buffer and size are valid only after a flush or close, hence the fclose before
        // errors_ is assigned; the buffer then belongs to the caller and must be freed.
        std::FILE* errors = ::open_memstream(&buffer, &size);
        std::FILE* out = std::tmpfile();
        const int code = mbconvert::Run(arguments, out, errors);
        std::fclose(errors);
        errors_.assign(buffer, size);
        std::free(buffer);
        // A stream that was just written must be repositioned before it is read; this also goes
        // back to the first byte.
        std::rewind(out);
        output_.clear();
        // c is an int so that a 0xFF byte stays distinct from EOF.
        for (int c; (c = std::fgetc(out)) != EOF;) output_.push_back(static_cast<char>(c));
        std::fclose(out);
        return code;
    }

    // Converts a document held in "in.tex" into "out.tex".
    int Convert(const std::string& text, std::vector<std::string> options)
    {
        // Overwrites in.tex on each call, and out.tex is replaced when the conversion succeeds, so
        // a test that needs an earlier result must read it first.
        WriteFile("in.tex", text);
        options.insert(options.end(), {"-i", PathOf("in.tex"), "-o", PathOf("out.tex")});
        return Run(options);
    }

    fs::path dir_;
    // Holds the messages of the latest Run only; check it before the next run.
    std::string errors_;
    std::string output_;
};

// Rows that keep an escape still expect exit code 1 and no message: an unconvertible character is
// not an error.
TEST_F(MbconvertTest, EscapesBecomeCodePageText)
{
    struct Case {
        const char* text;
        std::vector<std::string> options;
        std::string expected;
    };
    // Surrogates are joined across escapes: d835 and dc00 give 0x10000 + 0x35 * 0x400 + 0 =
    // 0x1D400, which is F0 9D 90 80 in UTF-8. A high half without its partner is written out again
    // as an escape, in lower case even if it was read as D835. The first expected text is split
    // after \xE1 because a hex escape would otherwise take the following b as a digit.
    const Case cases[] = {
        {"a\\U{3b1}b\n",
         {"-cp", "1253"},
         "a\xE1"
         "b\n"},
        {"\\U{3b1}\n", {"-cp", "1252"}, "\\U{3b1}\n"},  // would need the default character
        {"\\U{3b1}\n", {"-cp", "1252", "-upl", "3"}, "?\n"},
        {"\\U{3b1}\n", {"-cp", "1252", "-upl", "2"}, "\\protect\\rule{.1in}{.1in}\n"},
        {"\\U{3b1}.\n", {"-cp", "1252", "-upl", "4"}, ".\n"},
        {"\\U{3b1}\n", {"-cp", "1252", "-upl", "-1"}, "\n"},  // out of range: 4
        {"\\U{100}\n", {"-cp", "1252"}, "\\U{100}\n"},  // the best fit does not convert back
        {"\\U{100}\n", {"-cp", "1252", "-ubf"}, "A\n"},
        {"\\U{d835}\\U{dc00}\n", {"-cp", "65001"}, "\xF0\x9D\x90\x80\n"},
        {"\\U{d835}x\n", {"-cp", "65001"}, "\\U{d835}x\n"},
        {"\\U{D835}\\U{41}\n", {"-cp", "65001"}, "\\U{d835}A\n"},
        {"\\U{dc00}\n", {"-cp", "65001", "-upl", "3"}, "?\n"},
        {"\\U{d835}%c\n\\U{dc00}\n", {"-cp", "65001"}, "%c\n\xF0\x9D\x90\x80\n"},
        {"\\U{ 41 } \\U{0x41} \\U{%c\n42} \\U{} \\U{zz}\n", {"-cp", "1252"}, "A A B \\U{} \\U{zz}\n"},
        {"\\\\U{41} \\Ux{41} \\U*{41}\n", {"-cp", "1252"}, "\\\\U{41} \\Ux{41} \\U*{41}\n"},
        {"\\alpha\\U{3b1} \\,\\U{3b1}\n", {"-cp", "1253"}, "\\alpha \xE1 \\, \xE1\n"},
        {"\\UNICODE[x]{3b1}\\UNICODE{3b2}\n", {"-cp", "1253"}, "\xE1\xE2\n"},
        {"% \\U{3b1} stays\n\\U{3b1}\n", {"-cp", "1253"}, "% \\U{3b1} stays\n\xE1\n"},
        {"\\U{3b1\n}\n", {"-cp", "1253"}, "\xE1\n"},  // the argument spans two lines
        {"\\U{1d400}\n", {"-cp", "65001"}, "\\U{1d400}\n"},  // does not fit in 16 bits
        {"\\U{8868}\n", {"-cp", "932"}, "\x95\x5C\n"},
        {"\x95\x5CU{41}\n", {"-cp", "932"}, "\x95\x5CU{41}\n"},  // a trail byte, not a backslash
        {"\\U %WYRMACRO\n{41}\n", {"-cp", "1252"}, "\\U %WYRMACRO\n{41}\n"},
        {"\\usepackage[dvips, final]{graphicx}\n", {"-gfxd", "dvipdfm"}, "\\usepackage[dvipdfm,final]{graphicx}\n"},
        {"\\usepackage{ graphicx }\n", {"-gfxd", "dvipdfm"}, "\\usepackage[dvipdfm]{graphicx}\n"},
        {"\\usepackage[dvips]{graphicx}\n", {}, "\\usepackage[dvips]{graphicx}\n"},
        {"\\usepackage{amsmath}\n", {"-gfxd", "dvipdfm"}, "\\usepackage{amsmath}\n"},
        {"no line end \\U{3b1}", {"-cp", "1253"}, "no line end \xE1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        // Rows without a code page are about something else; they get 1252, which also guarantees
        // that the search for "-cp" on the next line finds an element with a value after it.
        if (std::find(options.begin(), options.end(), "-cp") == options.end()) { options.insert(options.end(), {"-cp", "1252"}); }
        const int codePage = std::stoi(*(std::find(options.begin(), options.end(), "-cp") + 1));
        EXPECT_EQ(Convert(c.text, options), 1) << c.text;
        EXPECT_EQ(ReadFile("out.tex"), Header(codePage) + c.expected) << c.text;
        EXPECT_EQ(errors_, "") << c.text;
    }
}

TEST_F(MbconvertTest, HeaderIsWrittenOnce)
{
    // Fatal on failure, because the output of this run is the input of the next one.
    ASSERT_EQ(Convert("\\U{3b1}\n", {"-cp", "932"}), 1);
    const std::string once = ReadFile("out.tex");
    EXPECT_EQ(once, "%mbconvert Version: 5.50.0.2953 CodePage: 932\n\x83\xBF\n");
    // A converted file converted again keeps one header; so does one whose
    // header ends in CR LF. Another code page's header is kept as text.
    EXPECT_EQ(Convert(once, {"-cp", "932"}), 1);
    EXPECT_EQ(ReadFile("out.tex"), once);
    // Drops the header's line feed and puts CR LF in its place; the expected output has the plain
    // line feed form again.
    EXPECT_EQ(Convert(Header(932).substr(0, Header(932).size() - 1) + "\r\nx\n", {"-cp", "932"}), 1);
    EXPECT_EQ(ReadFile("out.tex"), Header(932) + "x\n");
    // Only a header for the code page being written is absorbed, so here the new header stands
    // above the old one.
    EXPECT_EQ(Convert(Header(1253) + "x\n", {"-cp", "932"}), 1);
    EXPECT_EQ(ReadFile("out.tex"), Header(932) + Header(1253) + "x\n");
}

TEST_F(MbconvertTest, CodePagesThatAreNotInstalled)
{
    const std::string text = "\\U{e9}\n";
    // Policy 0: the ANSI code page instead, said so.
    EXPECT_EQ(Convert(text, {"-cp", "64999"}), 1);
    // These expectations need an ANSI code page of 1252, in which U+00E9 is the single byte E9.
    EXPECT_EQ(ReadFile("out.tex"), Header(1252) + "\xE9\n");
    EXPECT_NE(errors_.find("code page 64999 is not installed"), std::string::npos) << errors_;
    // Without -cp the ANSI code page is the default, without a complaint.
    EXPECT_EQ(Convert(text, {}), 1);
    EXPECT_EQ(ReadFile("out.tex"), Header(1252) + "\xE9\n");
    EXPECT_EQ(errors_, "");
    // Policy 1: the invalid code page; escapes stay.
    EXPECT_EQ(Convert(text, {"-cp", "64999", "-ivcpb", "1"}), 1);
    // The invalid code page appears in the header as its number, -1.
    EXPECT_EQ(ReadFile("out.tex"), Header(-1) + text);
    EXPECT_NE(errors_.find("not installed"), std::string::npos);
    // Policy 2 (and above): a plain copy without a header.
    EXPECT_EQ(Convert(text, {"-cp", "64999", "-ivcpb", "7"}), 1);
    EXPECT_EQ(ReadFile("out.tex"), text);
}

TEST_F(MbconvertTest, FailuresLoseNothing)
{
    // A known old content makes it visible if a failed run touches the output.
    WriteFile("out.tex", "kept\n");
    // An input that cannot be read leaves the output as it was.
    EXPECT_EQ(Run({"-cp", "1253", "-i", PathOf("missing.tex"), "-o", PathOf("out.tex")}), 0);
    EXPECT_NE(errors_.find("cannot open the input file"), std::string::npos) << errors_;
    EXPECT_EQ(ReadFile("out.tex"), "kept\n");
    // A folder can often be opened for reading on Linux and fails only at the first read, so this
    // reaches a different failure from the missing file above.
    EXPECT_EQ(Run({"-cp", "1253", "-i", dir_.string(), "-o", PathOf("out.tex")}), 0);
    EXPECT_EQ(ReadFile("out.tex"), "kept\n");

    // An output that names the input is refused; the input stays.
    WriteFile("in.tex", "\\U{3b1}\n");
    EXPECT_EQ(Run({"-cp", "1253", "-i", PathOf("in.tex"), "-o", PathOf("in.tex")}), 0);
    EXPECT_NE(errors_.find("is an input of this conversion"), std::string::npos) << errors_;
    EXPECT_EQ(ReadFile("in.tex"), "\\U{3b1}\n");
    // With an empty modifier and no -o, the derived name is "in" + "" + ".tex", the input itself,
    // so the refusal has to cover derived names too.
    EXPECT_EQ(Run({"-cp", "1253", "-m", "", "-i", PathOf("in.tex")}), 0);
    EXPECT_EQ(ReadFile("in.tex"), "\\U{3b1}\n");
    EXPECT_EQ(Run({"-cp", "1253", "-ivcpb", "2", "-i", PathOf("in.tex"), "-o", PathOf("in.tex")}), 0);

    // An output folder that does not exist, and no input at all.
    EXPECT_EQ(Run({"-cp", "1253", "-i", PathOf("in.tex"), "-o", PathOf("nowhere/out.tex")}), 0);
    EXPECT_NE(errors_.find("cannot write the output file"), std::string::npos) << errors_;
    EXPECT_EQ(Run({"-cp", "1253"}), 0);
    EXPECT_NE(errors_.find("no input file"), std::string::npos);

    // Nothing but the output and the input is left in the folder.
    int files = 0;
    // Temporary files are made in the output's folder, so one left behind by any run above would
    // be counted here, as would a created "nowhere" folder.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        ++files;
        EXPECT_TRUE(entry.path().filename() == "in.tex" || entry.path().filename() == "out.tex") << entry.path();
    }
    EXPECT_EQ(files, 2);
}

TEST_F(MbconvertTest, TruncatedEscapeIsCopiedAndReported)
{
    const std::string text = "line one\n\\U{3b1} and \\U{3b2 never closed\n";
    EXPECT_EQ(Convert(text, {"-cp", "1253"}), 1);
    // The closed escape before the broken one is still converted; from the unclosed one on, the
    // text is copied as it stands, and the run counts as a success.
    EXPECT_EQ(ReadFile("out.tex"), Header(1253) + "line one\n\xE1 and \\U{3b2 never closed\n");
    // The 2 is the line on which the unclosed escape begins.
    EXPECT_NE(errors_.find("in.tex:2: the escape's argument is not closed"), std::string::npos) << errors_;
    EXPECT_EQ(ReadFile("in.tex"), text);
}

TEST_F(MbconvertTest, OutputNameFromTheModifier)
{
    WriteFile("a.tex", "\\U{3b1}\n");
    // Without -m the code page number serves as the modifier: "a" + "1253" + ".tex".
    EXPECT_EQ(Run({"-cp", "1253", "-i", PathOf("a.tex")}), 1);
    EXPECT_EQ(ReadFile("a1253.tex"), Header(1253) + "\xE1\n");
    // The value after -m is taken as it is, even though it starts with a dash like an option.
    EXPECT_EQ(Run({"-cp", "1253", "-m", "-gr", "-i", PathOf("a.tex")}), 1);
    EXPECT_EQ(ReadFile("a-gr.tex"), Header(1253) + "\xE1\n");

    struct NameCase {
        const char* folder;
        const char* file;
        const char* insert;
        const char* expected;
    };
    // "a.b.tex" splits at its last dot into "a.b" and ".tex". In "dir.v2/name" the dot belongs to
    // the folder, so there is no extension and the insert goes at the very end.
    const NameCase names[] = {
        {"", "a.tex", "932", "a932.tex"},
        {"out", "chap1.tex", "x", "out/chap1x.tex"},
        {"out/", "/chap1.tex", "x", "out/chap1x.tex"},
        {"", "dir.v2/name", "x", "dir.v2/namex"},
        {"", "a.b.tex", "x", "a.bx.tex"},
        {"", "", "x", ""},
    };
    for (const NameCase& c : names) { EXPECT_EQ(mbconvert::BuildName(c.folder, c.file, c.insert), c.expected) << c.file; }
    EXPECT_EQ(mbconvert::GetPath("c:\\docs\\a.tex", 1252), "c:/docs/");
    EXPECT_EQ(mbconvert::GetPath("a.tex", 1252), "");
    // The second byte of this character is 0x5C: not a separator.
    EXPECT_EQ(mbconvert::GetPath("d\\\x95\x5C.tex", 932), "d/");
    for (const char* name : {"/x.tex", "c:/x.tex", "http://host/x"}) EXPECT_TRUE(mbconvert::IsAbsoluteName(name));
    // "c:x.tex" has a drive but no slash after the colon, so it counts as relative.
    for (const char* name : {"x.tex", "c:x.tex", "sub/x.tex"}) EXPECT_FALSE(mbconvert::IsAbsoluteName(name));
}

// The main text inputs chap1.tex before and after \begin{document}; only the later one is
// converted and renamed. chap1.tex in turn inputs part.tex, and self.tex inputs itself, which
// covers nesting and recursion.
TEST_F(MbconvertTest, SubDocumentsAfterTheBodyBegins)
{
    WriteFile("chap1.tex", "\\U{3b1}\n\\input{part.tex}\n");
    WriteFile("part.tex", "\\U{3b2}\n");
    WriteFile("self.tex", "\\input{self.tex}\n");
    const std::string text = "\\input{chap1.tex}\n\\begin{document}\n\\input{chap1.tex}\n\\input{ chap1 }\n\\input{self.tex}\n"
                             "\\end{document}\n";
    // The folder has to exist beforehand: the converter does not create it, and a run into a
    // missing folder fails.
    fs::create_directory(dir_ / "out");
    WriteFile("in.tex", text);
    // The main output is named by -o, so the modifier x shows only in the names of the
    // sub-documents, which land beside the main output.
    ASSERT_EQ(Run({"-cp", "1253", "-psd", "-m", "x", "-i", PathOf("in.tex"), "-o", PathOf("out/main.tex")}), 1);
    EXPECT_EQ(ReadFile("out/main.tex"), Header(1253) + "\\input{chap1.tex}\n\\begin{document}\n\\input{chap1x.tex}\n\\input{ chap1 }\n"
                                                       "\\input{selfx.tex}\n\\end{document}\n");
    // chap1.tex has no \begin{document} of its own, yet its \input is followed: a sub-document
    // reached from the body counts as body from its first line.
    EXPECT_EQ(ReadFile("out/chap1x.tex"), Header(1253) + "\xE1\n\\input{partx.tex}\n");
    EXPECT_EQ(ReadFile("out/partx.tex"), Header(1253) + "\xE2\n");
    // A document that inputs itself is converted once; its own \input stays.
    EXPECT_EQ(ReadFile("out/selfx.tex"), Header(1253) + "\\input{self.tex}\n");
    // The name is reported without the blanks inside the braces. No ".tex" is added to it, so no
    // such file is found and the \input stays unchanged.
    EXPECT_NE(errors_.find("\"chap1\" was not converted"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("inputs itself"), std::string::npos) << errors_;

    // Without -psd nothing else is written.
    ASSERT_EQ(Run({"-cp", "1253", "-i", PathOf("in.tex"), "-o", PathOf("plain.tex")}), 1);
    EXPECT_EQ(ReadFile("plain.tex"), Header(1253) + text);
}

TEST_F(MbconvertTest, CommandLineAndLog)
{
    EXPECT_EQ(Run({"-cp", "1253", "/?", "-i", "x"}), 0);
    // rfind with position 0 can match only at the start, so this tests that the usage text begins
    // with the line.
    EXPECT_EQ(output_.rfind("mbconvert: Converts \\U{xxxx} into multibyte relative to given codepage\n", 0), 0u);
    EXPECT_NE(output_.find("Example: mbconvert -cp 932 -i \"c:\\directory name\\a.tex\" -o b.tex\n"), std::string::npos);

    mbconvert::Settings settings;
    mbconvert::Log log;
    // "/" and "-" both introduce options, and a later -cp replaces an earlier one: 932 gives way
    // to 1253x, read as 1253. "-CP" is not recognised because case matters, so its 7 changes
    // nothing. The 9 for -ivcpb is limited to 2, and "-stray" is passed over.
    EXPECT_FALSE(mbconvert::ProcessCommandLine(
        {"/cp", "932", "-cp", "1253x", "-CP", "7", "-upl", "3", "-ivcpb", "9", "-nb", "/ubf", "-psd", "-gfxd", "dvips", "-stray", "-o"},
        settings, log));
    EXPECT_EQ(settings.codePage, 1253);
    EXPECT_EQ(settings.unconvertedPolicy, 3u);
    EXPECT_EQ(settings.invalidCodePagePolicy, 2u);
    // Compared as a whole, so a stray extra bit fails as well as a missing one.
    EXPECT_EQ(settings.flags, mbconvert::kNoBuffering | mbconvert::kBestFit | mbconvert::kSubDocuments);
    EXPECT_EQ(settings.driver.value_or(""), "dvips");
    EXPECT_FALSE(settings.output.has_value()) << "a value-taking option given last is ignored";

    WriteFile("in.tex", "x\n");
    ASSERT_EQ(Run({"-log", PathOf("run.log"), "-cp", "64999", "-i", PathOf("in.tex"), "-o", PathOf("out.tex")}), 1);
    // The whole log is compared, so wording, spacing and order all count. The modifier is 1252,
    // not 64999, which shows that it is derived after the code page has been settled; the input's
    // folder is taken before the output's.
    EXPECT_EQ(ReadFile("run.log"), "Logging started\nMain: ProcessCommandLine called\n"
                                   "IsValidCodePage returned false for 64999, using ACP\nSetModifier: Modifier is: 1252\n"
                                   "GetPath: return path; " +
                                       dir_.string() + "/  incoming file: " + PathOf("in.tex") + "\n" + "GetPath: return path; " +
                                       dir_.string() + "/  incoming file: " + PathOf("out.tex") + "\n");
}

// The program itself: its exit codes.
TEST_F(MbconvertTest, ProgramExitCodes)
{
    WriteFile("in.tex", "\\U{3b1}\n");
    // Takes the arguments by value because it adds the program's path in front and needs writable
    // strings for argv.
    auto run = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), LW_MBCONVERT);
        std::vector<char*> argv;
        // The pointers refer into the strings of arguments, so that vector must not change between
        // here and the spawn.
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Applied in the child only: its output and error streams are discarded while the test's
        // own stay as they are.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // -1 cannot be mistaken for one of the program's exit codes, 0 and 1; a child ended by a
        // signal gives it too.
        if (spawned != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Success is 1 here, the reverse of the usual shell convention, and a request for the usage
    // text gives 0.
    EXPECT_EQ(run({"-cp", "1253", "-i", PathOf("in.tex"), "-o", PathOf("out.tex")}), 1);
    EXPECT_EQ(ReadFile("out.tex"), Header(1253) + "\xE1\n");
    EXPECT_EQ(run({"-cp", "1253", "-i", PathOf("missing.tex"), "-o", PathOf("out.tex")}), 0);
    EXPECT_EQ(run({"-h"}), 0);
}

// What the latex filter reads from a converted file is what it reads from
// the file with escapes.
TEST_F(MbconvertTest, ConvertedFilesReadBackThroughTheFilter)
{
    struct Case {
        const char* codePage;
        const char* body;
    };
    // The 1252 row mixes converted bytes with an escape that has to stay, since that code page has
    // no alpha. In 932, U+8868 becomes 95 5C and U+30BD becomes 83 5C, so a reader that ignored
    // the code page would take the second bytes for backslashes.
    const Case cases[] = {
        {"1253", "Greek \\U{3b1}\\U{3b2}\\U{3b3} and \\U{391} in \\textbf{bold \\U{3c9}}."},
        {"1252", "Caf\\U{e9}, na\\U{ef}ve, \\U{20ac} and \\U{3b1} that 1252 lacks."},
        {"932", "\\U{8868}\\U{793a} and \\U{30bd} end in 0x5C; \\U{65e5}\\U{672c}."},
        {"65001", "\\U{4e2d}\\U{6587}, \\U{3b1} and \\U{d835}\\U{dc00} in one paragraph."},
    };
    for (const Case& c : cases) {
        // The body is used twice, as a paragraph and inside a \section argument, so the converted
        // bytes are also read within braces.
        const std::string text = std::string("\\documentclass{article}\n\\begin{document}\n") + c.body + "\n\n\\section{\\U{3b1} " +
                                 c.body + "}\nMore.\n\\end{document}\n";
        ASSERT_EQ(Convert(text, {"-cp", c.codePage}), 1) << errors_;
        ASSERT_NE(ReadFile("out.tex"), text);
        tokendump::DumpResult original;
        tokendump::DumpResult converted;
        const FileSpec settings(TextString(kSettingsPath.c_str()));
        ASSERT_TRUE(tokendump::Dump(kLibraryPath, FileSpec(TextString(PathOf("in.tex").c_str())), settings, original));
        ASSERT_TRUE(tokendump::Dump(kLibraryPath, FileSpec(TextString(PathOf("out.tex").c_str())), settings, converted));
        // Keeps two empty dumps from passing as equal.
        EXPECT_GE(original.tokens, 2) << c.codePage;
        EXPECT_EQ(converted.allText, original.allText) << c.codePage;
        EXPECT_EQ(converted.tokens, original.tokens) << c.codePage;
    }
}

}  // namespace
