// The CGI form runner as the editor uses it: loaded at run time, bound by
// ordinal, and posting forms to the small receiver program beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dynlib/DynLib.h"
#include "wyrcgi.h"

namespace fs = std::filesystem;

namespace {

// The build must define both macros as text, since nothing here does. These constants are
// initialised in order, so kFolder has to stay below kLibrary.
const std::string kLibrary = LW_WYRCGI_LIBRARY;
const std::string kReceiver = LW_CGI_RECEIVER;
// parent_path drops the final "/"; it is put back so that a file name can be appended directly, as
// the "no_such_program" case does.
const std::string kFolder = fs::path(kLibrary).parent_path().string() + "/";

// Each test loads the library before its body and frees it after, because the form lives as long
// as the loaded library and a test must not see another's pairs, answer or error.
class WyrCgiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("CGI_RECEIVER_MODE", "echo", 1);
        Load();
    }
    void TearDown() override
    {
        lwp::FreeLibrary(library_);
        ::unsetenv("CGI_RECEIVER_MODE");
        ::unsetenv("CGI_RECEIVER_TEXT");
        ::unsetenv("CGI_RECEIVER_SIZE");
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
    }

    // Tests that free the library midway call this again; every pointer is bound anew because the
    // old addresses end with the old handle.
    void Load()
    {
        library_ = lwp::LoadLibraryPath(kLibrary);
        ASSERT_NE(library_, nullptr) << lwp::LastLibraryError();
        start = Bind<CGIStartFormProc>(1);
        put = Bind<CGIPutNameValuePairProc>(2);
        process = Bind<CGIProcessFormProc>(3);
        getError = Bind<CGIGetErrorProc>(4);
        getErrorStr = Bind<CGIGetErrorStrProc>(5);
        end = Bind<CGIEndFormProc>(6);
    }

    // The number and the type must be paired by hand: the cast accepts any signature. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    template <typename Proc> Proc Bind(int ordinal)
    {
        lwp::LibraryProc proc = lwp::GetProcByOrdinal(library_, static_cast<std::uint32_t>(ordinal));
        EXPECT_NE(proc, nullptr) << "ordinal " << ordinal;
        return reinterpret_cast<Proc>(proc);
    }

    // The answer of one run, "(null)" for no text.
    std::string Run(int kind)
    {
        // The text belongs to the library, so it is copied before a later call can change or free
        // it. "(null)" keeps a null answer apart from "", which means another kind or no form.
        const char* answer = process(kind);
        return answer ? std::string(answer) : std::string("(null)");
    }

    std::string Scratch()
    {
        // The folder is made on first use, and its path being set is what tells TearDown to remove
        // it. The process id keeps test processes running at once apart.
        if (scratch_.empty()) {
            scratch_ = fs::temp_directory_path() / ("wyrcgi-test-" + std::to_string(::getpid()));
            fs::create_directories(scratch_);
        }
        return scratch_.string();
    }

    lwp::LibraryHandle library_ = nullptr;
    fs::path scratch_;
    CGIStartFormProc start = nullptr;
    CGIPutNameValuePairProc put = nullptr;
    CGIProcessFormProc process = nullptr;
    CGIGetErrorProc getError = nullptr;
    CGIGetErrorStrProc getErrorStr = nullptr;
    CGIEndFormProc end = nullptr;
};

// Checking the first and last ordinals against their names shows a shifted table at either end; 7
// is one past the last ordinal and must give null.
TEST_F(WyrCgiTest, OrdinalsBindToTheNamedExports)
{
    EXPECT_EQ(reinterpret_cast<void*>(start), reinterpret_cast<void*>(lwp::GetProcByName(library_, "CGIStartForm")));
    EXPECT_EQ(reinterpret_cast<void*>(end), reinterpret_cast<void*>(lwp::GetProcByName(library_, "CGIEndForm")));
    EXPECT_EQ(lwp::GetProcByOrdinal(library_, 7), nullptr);
}

struct StartCase {
    const char* method;
    std::string action;
    std::string fallback;
    int kind;
    int error;
    const char* errorText;  // null: none
};

TEST_F(WyrCgiTest, StartFormChecksMethodActionAndProgram)
{
    // Must outlive the cases, as one of them keeps a pointer into this string.
    const std::string missing = kFolder + "no_such_program";
    // All cases run on the same form, so each start must replace the error left by the one before.
    // "no_such_program" has no "/" and is reported with the library's folder in front, while
    // "sub/no_such_program" is reported as given. The "..\\testlib" case needs the receiver to be
    // reachable through a folder of that name.
    const StartCase cases[] = {
        {"POST", "cgi_receiver", "", 1, 0, nullptr},
        {"post", "cgi_receiver", "", 1, 0, nullptr},
        {"POST", "./cgi_receiver", "", 1, 0, nullptr},
        {"POST", ".\\cgi_receiver", "", 1, 0, nullptr},
        {"POST", "..\\testlib\\cgi_receiver", "", 1, 0, nullptr},
        {"POST", kReceiver, "", 1, 0, nullptr},
        {"POST", "http://example.org/form", "cgi_receiver", 2, 0, nullptr},
        {"POST", "http://example.org/form", "ftp://example.org/prog", 2, 0, nullptr},
        {"GET", "cgi_receiver", "", 0, 12, nullptr},
        {"", "cgi_receiver", "", 0, 12, nullptr},
        {"POST", "", "cgi_receiver", 0, 10, nullptr},
        {"POST", "http://example.org/form", "", 0, 11, nullptr},
        {"POST", "no_such_program", "", 0, 9, missing.c_str()},
        {"POST", "sub/no_such_program", "", 0, 9, "sub/no_such_program"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.action + " " + c.fallback);
        EXPECT_EQ(start(c.method, c.action.c_str(), c.fallback.c_str()), c.kind);
        // For a failed start the kind passed here is 0, and the error must still be answered.
        EXPECT_EQ(getError(c.kind), c.error);
        const char* text = getErrorStr(c.kind);
        if (c.errorText) EXPECT_STREQ(text, c.errorText);
        else EXPECT_EQ(text, nullptr);
    }
}

TEST_F(WyrCgiTest, NullArgumentsCountAsEmptyTexts)
{
    EXPECT_EQ(start(nullptr, "cgi_receiver", nullptr), 0);
    EXPECT_EQ(getError(0), 12);
    EXPECT_EQ(start("POST", nullptr, nullptr), 0);
    EXPECT_EQ(getError(0), 10);
    ASSERT_EQ(start("POST", "cgi_receiver", nullptr), 1);
    EXPECT_EQ(put(1, nullptr, nullptr), 1);
    // A null name and a null value still make a pair, which is a lone "="; after the receiver's
    // "body=" that reads "body==".
    EXPECT_NE(Run(1).find("body==\n"), std::string::npos);
}

TEST_F(WyrCgiTest, PostsTheEscapedPairsWithTheCgiEnvironment)
{
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    EXPECT_EQ(put(1, "a b", "a b&c%d\\e"), 1);
    EXPECT_EQ(put(1, "sum", "x=1+2"), 1);
    // Only values are escaped: the name "a b" keeps its blank, and "=" and "+" in a value stay.
    // CONTENT_LENGTH counts the escaped text, here 31 bytes.
    const std::string body = "a b=a%20b%26c%25d%5ce&sum=x=1+2";
    const std::string answer = Run(1);
    EXPECT_EQ(getError(1), 0);
    EXPECT_NE(answer.find("body=" + body + "\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("argc=1\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("REQUEST_METHOD=POST\n"), std::string::npos);
    EXPECT_NE(answer.find("CONTENT_LENGTH=" + std::to_string(body.size()) + "\n"), std::string::npos);
    EXPECT_NE(answer.find("CONTENT_TYPE=application/x-www-form-urlencoded\n"), std::string::npos);
    EXPECT_NE(answer.find("HTTP_ACCEPT=application/x-latex\n"), std::string::npos);
}

TEST_F(WyrCgiTest, CgiVariablesReachOnlyTheProgram)
{
    ::setenv("REQUEST_METHOD", "GET", 1);
    ::unsetenv("CONTENT_LENGTH");
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    const std::string answer = Run(1);
    EXPECT_NE(answer.find("REQUEST_METHOD=POST\n"), std::string::npos);
    // A form without pairs still has the variable set, to 0, rather than left out.
    EXPECT_NE(answer.find("CONTENT_LENGTH=0\n"), std::string::npos);
    // The caller's own environment must be as it was before the run: GET still there, and the
    // length still unset.
    EXPECT_STREQ(std::getenv("REQUEST_METHOD"), "GET");
    EXPECT_EQ(std::getenv("CONTENT_LENGTH"), nullptr);
    ::unsetenv("REQUEST_METHOD");
}

TEST_F(WyrCgiTest, UrlActionRunsTheFallbackWithTheActionAsOneArgument)
{
    // Nothing in the action is read by a shell: it arrives as one argument.
    const std::string marker = Scratch() + "/marker";
    // A shell would split this at the blanks and ";" and run touch, creating the marker. argc=2
    // shows that the program got its own name and one whole argument.
    const std::string action = "http://example.org/form?x=1 y;touch " + marker + " $(touch " + marker + ")";
    ASSERT_EQ(start("POST", action.c_str(), "cgi_receiver"), 2);
    const std::string answer = Run(2);
    EXPECT_NE(answer.find("argc=2\narg=ACTION=" + action + "\n"), std::string::npos) << answer;
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(WyrCgiTest, ProgramPathWithShellCharactersRunsAsItIs)
{
    const fs::path folder = fs::path(Scratch()) / "odd name;$(false)&`x`";
    fs::create_directories(folder);
    const fs::path program = folder / "receiver copy";
    // copy_file carries the permissions over, so the copy can be run too.
    fs::copy_file(kReceiver, program);
    ASSERT_EQ(start("POST", program.c_str(), ""), 1);
    EXPECT_NE(Run(1).find("REQUEST_METHOD=POST"), std::string::npos);
    EXPECT_EQ(getError(1), 0);
}

TEST_F(WyrCgiTest, ManyPairsBeyondTheFirstBufferAreAllSent)
{
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string name = "field" + std::to_string(i);
        const std::string value = "value number " + std::to_string(i);
        ASSERT_EQ(put(1, name.c_str(), value.c_str()), 1);
        expected += (i ? "&" : "") + name + "=value%20number%20" + std::to_string(i);
    }
    // Guards the test itself: the 200 pairs make 5779 bytes, and shortening them too far would no
    // longer pass the 4096 mark.
    ASSERT_GT(expected.size(), 4096u);
    EXPECT_NE(Run(1).find("body=" + expected + "\n"), std::string::npos);
}

TEST_F(WyrCgiTest, LargeInputAndOutputPassWithoutDeadlock)
{
    // A megabyte each way: the program answers while its input is still
    // being written, far beyond what a pipe holds.
    std::string value(1 << 20, 'v');
    ::setenv("CGI_RECEIVER_MODE", "cat", 1);
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    ASSERT_EQ(put(1, "big", value.c_str()), 1);
    // Writing the whole body before reading would hang here: the program would block on its full
    // output pipe and stop reading, and the caller would block on the full input pipe.
    const char* answer = process(1);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer), "big=" + value);
    EXPECT_EQ(getError(1), 0);
}

TEST_F(WyrCgiTest, ProgramThatReadsNothingDoesNotStopTheCaller)
{
    // The program writes a megabyte and ends without reading its input;
    // the write of the body fails quietly and the whole output comes back.
    ::setenv("CGI_RECEIVER_MODE", "flood", 1);
    ::setenv("CGI_RECEIVER_SIZE", "1048576", 1);
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    std::string value(1 << 20, 'v');
    ASSERT_EQ(put(1, "big", value.c_str()), 1);
    // By default, writing to a pipe that nobody reads raises SIGPIPE and ends the process, so
    // getting past this call is part of the check.
    const char* answer = process(1);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(answer), std::string(1 << 20, 'x'));
}

struct RunCase {
    const char* mode;
    const char* text;  // CGI_RECEIVER_TEXT
    std::string answer;
    int error;
};

TEST_F(WyrCgiTest, AnswersOfTheProgram)
{
    // A failing program is no error of the runner: its standard error comes back as the answer and
    // exit code 3 leaves the code at 0. A leading "Content-type:" gets a "%", which makes the line
    // a LaTeX comment; the match is case-sensitive, and the bare word stays unmarked.
    const RunCase cases[] = {
        {"silent", nullptr, "(null)", 0},
        {"fail", nullptr, "receiver failed\n", 0},
        {"text", "Content-type: application/x-latex\n\n\\section{A}", "%Content-type: application/x-latex\n\n\\section{A}", 0},
        {"text", "Content-Type: application/x-latex\n", "Content-Type: application/x-latex\n", 0},
        {"text", "Content-type", "Content-type", 0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ::setenv("CGI_RECEIVER_MODE", c.mode, 1);
        if (c.text) ::setenv("CGI_RECEIVER_TEXT", c.text, 1);
        ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
        EXPECT_EQ(Run(1), c.answer);
        EXPECT_EQ(getError(1), c.error);
        end(1);
        // After end the library has no form and a start does not make one, so the next case needs
        // a fresh load.
        lwp::FreeLibrary(library_);
        Load();
    }
}

TEST_F(WyrCgiTest, ProgramsThatCannotRunGiveErrorEight)
{
    // The file can be read, which is all that the start checks, but has no execute permission, so
    // the failure shows only in the run.
    const std::string notExecutable = Scratch() + "/plain.txt";
    std::ofstream(notExecutable) << "not a program\n";
    ::chmod(notExecutable.c_str(), 0644);
    ASSERT_EQ(start("POST", notExecutable.c_str(), ""), 1);
    EXPECT_EQ(Run(1), "(null)");
    EXPECT_EQ(getError(1), 8);
    EXPECT_EQ(getErrorStr(1), nullptr);

    // A fallback with "://" counts as existing, so this start succeeds as well and the run gives
    // the error.
    ASSERT_EQ(start("POST", "http://example.org/form", "ftp://example.org/prog"), 2);
    EXPECT_EQ(Run(2), "(null)");
    EXPECT_EQ(getError(2), 8);
}

TEST_F(WyrCgiTest, FailedStartClearsTheProgram)
{
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    ASSERT_EQ(start("POST", "no_such_program", ""), 0);
    // The failed start must not leave the earlier receiver in place; the run finds no program and
    // answers 9, not 8.
    EXPECT_EQ(Run(1), "(null)");
    EXPECT_EQ(getError(1), 9);
}

TEST_F(WyrCgiTest, AnswerOfASecondRunIsAppended)
{
    ::setenv("CGI_RECEIVER_MODE", "text", 1);
    ::setenv("CGI_RECEIVER_TEXT", "Content-type: x\n", 1);
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    EXPECT_EQ(Run(1), "%Content-type: x\n");
    // The answer grows over runs, and the "%" goes only at its very start, so the second header
    // line stays unmarked.
    EXPECT_EQ(Run(1), "%Content-type: x\nContent-type: x\n");
}

TEST_F(WyrCgiTest, OtherKindsAndNoFormAnswerAsWithoutState)
{
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    EXPECT_EQ(put(0, "a", "b"), 0);
    // Another kind is echoed back, so a nonzero result alone does not prove that the pair was
    // added.
    EXPECT_EQ(put(7, "a", "b"), 7);
    EXPECT_STREQ(process(0), "");
    EXPECT_STREQ(process(3), "");

    end(1);
    EXPECT_EQ(getError(1), 0);
    EXPECT_STREQ(getErrorStr(1), "Error?");
    EXPECT_EQ(put(1, "a", "b"), 0);
    EXPECT_STREQ(process(1), "");
    // The arguments are still checked, but nothing is kept.
    EXPECT_EQ(start("POST", "cgi_receiver", ""), 1);
    EXPECT_EQ(start("GET", "cgi_receiver", ""), 0);
    // The rejected GET would give 12, but without a form there is nowhere to keep the code.
    EXPECT_EQ(getError(0), 0);
    EXPECT_STREQ(process(1), "");

    // Loading the library again gives a fresh form.
    lwp::FreeLibrary(library_);
    Load();
    // Null instead of "Error?" shows that a form exists again and has no error text.
    EXPECT_EQ(getErrorStr(0), nullptr);
    ASSERT_EQ(start("POST", "cgi_receiver", ""), 1);
    EXPECT_NE(Run(1).find("body=\n"), std::string::npos);
}

}  // namespace
