// The RTF filter library as the editor meets it: loaded by path, bound by
// ordinals 1 to 12, then driven through exports of whole documents whose
// RTF a separate reader (unrtf) must read without error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "TextString.h"
#include "TokenDump.h"
#include "platform/dynlib/DynLib.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The paragraph tokens of a token dump of the latex reader ("token 3"
// lines, bytes below 32 and above 126 written as \xNN), abstract first as
// the reader hands it out.
std::vector<std::string> TokensOf(const fs::path& dump)
{
    std::vector<std::string> tokens;
    std::istringstream in(ReadFile(dump));
    for (std::string line; std::getline(in, line);) {
        // "token 3: text" or "token 3 part=NAME: text"
        const std::size_t colon = line.find(": ");
        if (line.rfind("token 3", 0) != 0 || colon == std::string::npos) continue;
        std::string token;
        for (std::size_t i = colon + 2; i < line.size(); ++i) {
            if (line.compare(i, 2, "\\x") == 0 && i + 3 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
                token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                token += line[i];
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

// Runs a program from an argument vector (no shell) in dir, with its
// output and its complaints in files there (unrtf writes the pictures it
// meets into its working folder, which must not be the caller's): its
// exit status, -1 when it did not run.
int RunProgram(std::vector<std::string> args, const fs::path& dir, std::string& out, std::string& errors)
{
    const fs::path outPath = dir / "program.out";
    const fs::path errPath = dir / "program.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    out = ReadFile(outPath);
    errors = ReadFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The words of a text, split at everything that is not a letter or digit.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Each expected word is found after the one before it.
void ExpectWordsInOrder(const std::vector<std::string>& words, const std::vector<std::string>& expected, const std::string& what)
{
    std::size_t at = 0;
    for (const std::string& w : expected) {
        std::size_t found = at;
        while (found < words.size() && words[found] != w) ++found;
        ASSERT_LT(found, words.size()) << what << ": \"" << w << "\" missing or out of order";
        at = found + 1;
    }
}

std::vector<std::string> g_progress;
void Record(const char* text) { g_progress.push_back(text); }

class RtfLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tokendump::BindFilter(std::string(LW_RUNTIME_DIR) + "/rtfemit.so", filter_)) << lwp::LastLibraryError();
        std::string pattern = (fs::temp_directory_path() / "lw_rtfemitlib_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        g_progress.clear();
    }
    void TearDown() override
    {
        if (filter_.library) lwp::FreeLibrary(filter_.library);
        fs::remove_all(dir_);
    }

    template <typename T> T Get(int ordinal) const { return filter_.Get<T>(ordinal); }

    // An export as the editor drives it; FFilterOpenFile's answer.
    int Run(const fs::path& target, const std::vector<std::string>& tokens)
    {
        FilterOptions options;
        options.callbackWord = reinterpret_cast<void*>(&Record);
        ByteBuffer tokenBuffer;
        const int opened = Get<FFilterOpenFileProc>(1)(FileSpec(TextString(target.string().c_str())), FileSpec(), kFilterWrite,
                                                       TextString((std::string(LW_TESTDATA_DIR) + "/rtfemit").c_str()), TextString(),
                                                       &options, &tokenBuffer, TextString());
        if (opened != 1) return opened;
        EXPECT_EQ(Get<FFilterDataProc>(5)(), 0x00642007u);
        FilterInfo info;
        const std::string style = "documents.cst";
        info.SetText(26, style.c_str(), static_cast<int>(style.size()));
        Get<FFilterPutDocInfoProc>(9)(&info);
        Get<FFilterChangeBinProc>(10)(0, 2);
        for (const std::string& t : tokens) {
            ByteBuffer token;
            token.Append(t.data(), static_cast<std::uint32_t>(t.size()));
            EXPECT_EQ(Get<FFilterPutTokenProc>(3)(&token, 1, 0), 1);
        }
        Get<FFilterChangeBinProc>(10)(2, 0);
        int count = 0;
        EXPECT_EQ(Get<FFilterCloseFileProc>(4)(kFilterWrite, &count), 1);
        return opened;
    }

    tokendump::BoundFilter filter_;
    fs::path dir_;
};

}  // namespace

TEST_F(RtfLibraryTest, AnswersAsTheRtfFilter)
{
    EXPECT_EQ(Get<FFilterGetTypeProc>(12)(), kFilterTypeRtf);
    EXPECT_EQ(Get<FFilterDataProc>(5)(), 0x00642007u);
}

TEST_F(RtfLibraryTest, DocumentsReadBackWordForWord)
{
    // Words of each document that a reader of the RTF must find, in order.
    struct Case {
        const char* document;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"structure", {"Introduction",
                       "The",
                       "first",
                       "paragraph",
                       "has",
                       "emphasis",
                       "bold",
                       "text",
                       "Short",
                       "A",
                       "longer",
                       "title",
                       "Unnumbered",
                       "Lists",
                       "First",
                       "item",
                       "Second",
                       "item",
                       "Inner",
                       "one",
                       "Its",
                       "description",
                       "A",
                       "quoted",
                       "paragraph",
                       "kept",
                       "as",
                       "written",
                       "Text",
                       "after",
                       "a",
                       "comment",
                       "a",
                       "new",
                       "paragraph",
                       "A",
                       "paragraph",
                       "tagged"}},
        // Formulas are equation objects, which unrtf does not show.
        {"math", {"Inline", "and", "and", "in", "text", "Cases", "and", "matrix", "Name", "Value", "Both"}},
        {"floats", {"See", "Figure", "page", "and", "the", "work", "knuth84"}},
        // A note's text follows its mark without a blank in the reader's text.
        {"frontmatter", {"The",    "abstract", "text", "Body",      "text", "with", "a",    "note",   "text", "inside", "a",
                         "margin", "A",        "long", "paragraph", "of",   "the",  "note", "Second", "ends", "here"}},
        {"encoding", {"Caf", "na", "ve", "and"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> tokens = TokensOf(fs::path(LW_TESTDATA_DIR) / "latex" / "golden" /
                                                         (std::string(c.document) + ".tokens"));
        ASSERT_FALSE(tokens.empty()) << c.document;
        const fs::path target = dir_ / (std::string(c.document) + ".rtf");
        ASSERT_EQ(Run(target, tokens), 1) << c.document;
        std::string text, errors;
        ASSERT_EQ(RunProgram({"unrtf", "--text", target.string()}, dir_, text, errors), 0) << c.document << ": " << errors;
        EXPECT_EQ(errors, "") << c.document;
        ExpectWordsInOrder(Words(text), c.words, c.document);
    }
    EXPECT_EQ(g_progress.back().rfind("Writing paragraph ", 0), 0u) << "the host's callback hears the progress";
}

TEST_F(RtfLibraryTest, UnwritableTargetOpensNothing)
{
    EXPECT_EQ(Run(dir_ / "no" / "such" / "folder" / "out.rtf", {}), 0);
    EXPECT_TRUE(fs::is_empty(dir_));
}

// A word processor opens the RTF: LibreOffice converts an exported document
// with formulas and a table; the table stays a table and the words keep
// their order.
TEST_F(RtfLibraryTest, LibreOfficeReadsTheDocument)
{
    const fs::path target = dir_ / "math.rtf";
    ASSERT_EQ(Run(target, TokensOf(fs::path(LW_TESTDATA_DIR) / "latex" / "golden" / "math.tokens")), 1);
    std::string out, errors;
    // A profile of its own, so that no other running office is disturbed.
    ASSERT_EQ(RunProgram({"soffice", "-env:UserInstallation=file://" + (dir_ / "profile").string(), "--headless", "--convert-to", "html",
                          "--outdir", dir_.string(), target.string()},
                         dir_, out, errors),
              0)
        << "soffice (Debian package libreoffice-writer-nogui) converts the file: " << errors;
    const std::string html = ReadFile(dir_ / "math.html");
    ASSERT_FALSE(html.empty()) << out << errors;
    EXPECT_NE(html.find("<table"), std::string::npos) << "the table stays a table";
    std::string text;
    bool inTag = false;
    for (char c : html.substr(html.find("<body"))) {
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') {
            inTag = false;
            text += ' ';
        }
    }
    ExpectWordsInOrder(Words(text), {"Inline", "and", "in", "text", "Cases", "matrix", "Name", "Value", "Both"}, "math");
}
