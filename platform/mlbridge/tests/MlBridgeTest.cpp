// The converter library over its MathJax processes: several processes and
// remembered answers must give what one process converting every formula
// afresh gives.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dynlib/DynLib.h"
#include "platform/mlbridge/SmallFormula.h"

namespace {

using InitializeFn = int (*)(const char*, const char*, const char* const*);
using ReplyFn = int (*)(int, const char*);
using ConvertFn = int (*)(const char*, ReplyFn, int);
using IndexedReplyFn = int (*)(int, int, const char*);
using ConvertManyFn = int (*)(int, const char* const*, const int*, IndexedReplyFn);
using UsePackagesFn = int (*)(const char*);
using ConvertAheadFn = int (*)(int, const char* const*, const int*);
using RequestsSentFn = long (*)();
using PrepareFn = int (*)(int, const char* const*, const int*);

std::string g_reply;
std::vector<std::string> g_many;

int Collect(int code, const char* text)
{
    g_reply += std::to_string(code) + ":" + text + "|";
    return 1;
}

int CollectIndexed(int index, int code, const char* text)
{
    if (index >= static_cast<int>(g_many.size())) g_many.resize(static_cast<std::size_t>(index) + 1);
    g_many[static_cast<std::size_t>(index)] += std::to_string(code) + ":" + text + "|";
    return 1;
}

bool IsDisplay(const std::string& tex) { return tex.rfind("\\begin", 0) == 0 || tex.rfind("\\EQN", 0) == 0; }

// Formulas that must reach the converter processes hold a command the
// library does not convert itself (\mathsf of two letters): it answers small formulas
// alone (SmallFormula.h).

class MlBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = LW_RUNTIME_DIR;
        if (!std::filesystem::exists(dir_ + "/mlbridge-js/node_modules"))
            GTEST_SKIP() << "the converter's MathJax (installed by build.sh) is missing";
        library_ = lwp::LoadLibraryPath(dir_ + "/mlbridge.so");
        ASSERT_NE(library_, nullptr);
        init_ = reinterpret_cast<InitializeFn>(lwp::GetProcByName(library_, "Initialize"));
        inline_ = reinterpret_cast<ConvertFn>(lwp::GetProcByName(library_, "ConvertInline"));
        many_ = reinterpret_cast<ConvertManyFn>(lwp::GetProcByName(library_, "ConvertMany"));
        packages_ = reinterpret_cast<UsePackagesFn>(lwp::GetProcByName(library_, "UsePackages"));
        ahead_ = reinterpret_cast<ConvertAheadFn>(lwp::GetProcByName(library_, "ConvertAhead"));
        sent_ = reinterpret_cast<RequestsSentFn>(lwp::GetProcByName(library_, "RequestsSent"));
        prepare_ = reinterpret_cast<PrepareFn>(lwp::GetProcByName(library_, "PrepareConverter"));
        ASSERT_TRUE(init_ && inline_ && many_ && packages_ && ahead_ && sent_ && prepare_);
    }
    void TearDown() override
    {
        unsetenv("LW_MLBRIDGE_PROCESSES");
        unsetenv("LW_MLBRIDGE_SCRIPT");
        unsetenv("LW_MLBRIDGE_SERVER");
        unsetenv("LW_TEST_GATE");
        if (!savedRuntime_.empty()) setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        else if (ownRuntime_) unsetenv("XDG_RUNTIME_DIR");
        if (ownRuntime_) unsetenv("LW_MLBRIDGE_IDLE");
        if (library_) {
            const char* none[20] = {};
            init_("/nonexistent/", "", none);  // stops the processes
            lwp::FreeLibrary(library_);
        }
    }
    int Start(const char* processes, const char* firstOption = "html")
    {
        setenv("LW_MLBRIDGE_PROCESSES", processes, 1);
        const char* options[20] = {firstOption};
        return init_((dir_ + "/").c_str(), "mml:", options);
    }
    std::string One(const std::string& tex)
    {
        g_reply.clear();
        EXPECT_EQ(inline_(tex.c_str(), &Collect, 0), 0) << tex;
        return g_reply;
    }
    // The formulas in batches of `batch`, the answers in order.
    int Ahead(const std::vector<std::string>& texs)
    {
        std::vector<const char*> t;
        std::vector<int> d;
        for (const std::string& tex : texs) {
            t.push_back(tex.c_str());
            d.push_back(IsDisplay(tex) ? 1 : 0);
        }
        return ahead_(static_cast<int>(t.size()), t.data(), d.data());
    }
    // What the converter's own function writes converting each formula
    // afresh, in order, in one process.
    std::vector<std::string> Alone(const std::vector<std::string>& formulas)
    {
        const std::string list = ::testing::TempDir() + "mlbridge_formulas-" + std::to_string(::getpid()) + ".txt";
        {
            std::ofstream out(list);
            for (const std::string& f : formulas) out << (IsDisplay(f) ? "D " : "") << f << "\n";
        }
        std::vector<std::string> alone;
        const std::string command = "node '" + std::string(LW_CONVERT_ALONE) + "' '" + dir_ + "/mlbridge-js/mlbridge.js' '" + list + "'";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (!pipe) return alone;
        std::string line;
        for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
            if (c != '\n') {
                line += static_cast<char>(c);
                continue;
            }
            alone.push_back(line);
            line.clear();
        }
        EXPECT_EQ(pclose(pipe), 0);
        std::filesystem::remove(list);
        return alone;
    }
    std::vector<std::string> Many(const std::vector<std::string>& texs, std::size_t batch)
    {
        std::vector<std::string> all;
        for (std::size_t at = 0; at < texs.size(); at += batch) {
            std::vector<const char*> t;
            std::vector<int> d;
            for (std::size_t i = at; i < std::min(texs.size(), at + batch); ++i) {
                t.push_back(texs[i].c_str());
                d.push_back(IsDisplay(texs[i]) ? 1 : 0);
            }
            g_many.clear();
            EXPECT_EQ(many_(static_cast<int>(t.size()), t.data(), d.data(), &CollectIndexed), 0);
            g_many.resize(t.size());
            all.insert(all.end(), g_many.begin(), g_many.end());
        }
        return all;
    }

    // A run with formulas enough to keep `count` processes busy (64 each)
    // starts as many servers; the run is over when this returns.
    void StartServers(int count)
    {
        std::vector<std::string> formulas;
        for (int i = 0; i <= 64 * (count - 1); ++i) formulas.push_back("$\\mathsf{ss}_{" + std::to_string(i) + "}$");
        EXPECT_EQ(Ahead(formulas), 0);
        EXPECT_EQ(Many(formulas, formulas.size()).size(), formulas.size());
    }

    // A runtime folder of the test's own, so the converter servers it finds
    // are the ones it started; they end a few seconds after the test.
    std::string OwnRuntimeFolder()
    {
        if (const char* x = getenv("XDG_RUNTIME_DIR")) savedRuntime_ = x;
        ownRuntime_ = true;
        const std::string folder = ::testing::TempDir() + "mlbridge-runtime-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("LW_MLBRIDGE_IDLE", "5", 1);
        return folder;
    }

    std::string dir_;
    std::string savedRuntime_;
    bool ownRuntime_ = false;
    lwp::LibraryHandle library_ = nullptr;
    InitializeFn init_ = nullptr;
    ConvertFn inline_ = nullptr;
    ConvertManyFn many_ = nullptr;
    UsePackagesFn packages_ = nullptr;
    ConvertAheadFn ahead_ = nullptr;
    RequestsSentFn sent_ = nullptr;
    PrepareFn prepare_ = nullptr;
};

// Repeats, definitions used before and after they are made and remade,
// labels made twice, and broken formulas, in batches of several sizes:
// three processes that remember answers write what the converter's own
// function writes converting each formula afresh, in order.
TEST_F(MlBridge, SeveralProcessesAnswerAsOne)
{
    const std::vector<std::string> formulas = {
        "$x^2$",
        "$\\sq{y}$",
        "$x^2$",
        "$\\frac{a$",
        "\\begin{align}a&=b\\end{align}",
        "$\\newcommand{\\sq}[1]{#1^2}$",
        "$\\sq{y}$",
        "$x^2$",
        "$\\sq{y}+1$",
        "$\\sq{y}$",
        "$a\\label{k}$",
        "$a\\label{k}$",
        "$\\renewcommand{\\sq}[1]{\\sqrt{#1}}$",
        "$\\sq{y}$",
        "$\\sq{y}+1$",
        "$\\frac{a$",
        "$x^2$",
        "$\\def\\mk{\\label{m}}$",
        "$b\\mk$",
        "$b\\mk$",
        "$\\sq{y}$",
        "$x^2$",
    };
    const std::vector<std::string> alone = Alone(formulas);
    ASSERT_EQ(alone.size(), formulas.size());
    // The cases this must tell apart really differ.
    EXPECT_NE(alone[1], alone[6]);
    EXPECT_NE(alone[6], alone[13]);
    EXPECT_NE(alone[10], alone[11]);
    EXPECT_NE(alone[18], alone[19]);
    for (std::size_t batch : {1u, 3u, 4u, 22u}) {
        ASSERT_EQ(Start("3", ""), 0);
        EXPECT_EQ(Many(formulas, batch), alone) << "batches of " << batch;
    }
    ASSERT_EQ(Start("3", ""), 0);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        if (IsDisplay(formulas[i])) continue;
        EXPECT_EQ(One(formulas[i]), alone[i]) << formulas[i];
    }
    // Handed over ahead, all of them or a part that misses some and holds
    // a formula asked for in another form: each answer lands with its own
    // formula, a broken one spoils none other, and a definition still
    // holds only from where it stands.
    const std::vector<std::string> head(formulas.begin(), formulas.begin() + 5);
    std::vector<std::string> other = head;
    other[2] = "$x^{2}$";
    for (const auto& handed : {formulas, head, other}) {
        for (std::size_t batch : {4u, 22u}) {
            ASSERT_EQ(Start("3", ""), 0);
            ASSERT_EQ(Ahead(handed), 0);
            EXPECT_EQ(Many(formulas, batch), alone) << "batches of " << batch << " after " << handed.size();
        }
    }
    ASSERT_EQ(Start("2", ""), 0);
    ASSERT_EQ(Ahead(formulas), 0);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        if (IsDisplay(formulas[i])) continue;
        EXPECT_EQ(One(formulas[i]), alone[i]) << formulas[i];
    }
    // Without definitions, formulas with labels go ahead too: a label made
    // twice is still an error the second time, a reference finds its tag,
    // whether all are handed over at once or in growing parts, and asked
    // for in batches or one by one.
    const std::vector<std::string> labelled = {
        "$x^2$",
        "$a\\tag{1}\\label{k}$",
        "$a\\tag{1}\\label{k}$",
        "$x^2$",
        "$\\frac{a$",
        "\\begin{align}a&=b\\tag{2}\\label{j}\\end{align}",
        "$\\eqref{j}+\\ref{k}$",
        "$y$",
        "$\\eqref{j}$",
    };
    const std::vector<std::string> labelledAlone = Alone(labelled);
    ASSERT_EQ(labelledAlone.size(), labelled.size());
    EXPECT_NE(labelledAlone[1], labelledAlone[2]);
    EXPECT_NE(labelledAlone[6], Alone({labelled[6]}).at(0));  // alone it knows neither label
    for (std::size_t batch : {1u, 4u, 9u}) {
        ASSERT_EQ(Start("3", ""), 0);
        for (std::size_t part = 2; part <= labelled.size(); part += 3)
            ASSERT_EQ(Ahead(std::vector<std::string>(labelled.begin(), labelled.begin() + part)), 0);
        ASSERT_EQ(Ahead(labelled), 0);
        EXPECT_EQ(Many(labelled, batch), labelledAlone) << "batches of " << batch;
    }
    ASSERT_EQ(Start("3", ""), 0);
    ASSERT_EQ(Ahead(labelled), 0);
    for (std::size_t i = 0; i < labelled.size(); ++i) {
        if (IsDisplay(labelled[i])) continue;
        EXPECT_EQ(One(labelled[i]), labelledAlone[i]) << labelled[i];
    }
}

// A document whose labels and definitions are spread among its formulas:
// only definitions go to every process, every other formula is sent once,
// and a batch met again sends only its labels (the rest is remembered)
// unless a definition came between.
TEST_F(MlBridge, OnlyDefinitionsGoToEveryProcess)
{
    std::vector<std::string> formulas;
    for (int i = 0; i < 30; ++i) {
        formulas.push_back("$\\mathsf{xx}_{" + std::to_string(i) + "}$");
        if (i % 10 == 5) formulas.push_back("\\begin{align}a_{" + std::to_string(i) + "}\\label{e" + std::to_string(i) + "}\\end{align}");
    }
    formulas.push_back("$\\mathsf{xx}_{3}$");  // a repeat
    // Child processes: all three run from the start (servers may join later).
    setenv("LW_MLBRIDGE_SERVER", "0", 1);
    ASSERT_EQ(Start("3", ""), 0);
    const std::vector<std::string> once = Many(formulas, formulas.size());
    EXPECT_EQ(sent_(), 30 + 3);
    const std::vector<std::string> again = Many(formulas, formulas.size());
    ASSERT_EQ(again.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (!IsDisplay(formulas[i])) { EXPECT_EQ(again[i], once[i]) << formulas[i]; }
    }
    EXPECT_EQ(sent_(), 30 + 3 + 3);
    // A definition in the middle: what follows it is converted afresh, once.
    std::vector<std::string> defined = formulas;
    defined.insert(defined.begin() + 10, "$\\newcommand{\\zz}{z}$");
    const long before = sent_();
    Many(defined, defined.size());
    // Before it: nine remembered formulas and one label; the definition,
    // to each process; after it: 21 formulas and the repeat, each once, and
    // two labels.
    EXPECT_EQ(sent_() - before, 1 + 3 + 22 + 2);
}

// What the set-up or the packages change is not answered from memory.
TEST_F(MlBridge, NewSetUpOrPackagesAreNotServedStale)
{
    ASSERT_EQ(Start("2", ""), 0);
    EXPECT_NE(One("$x$").find("mml:mi"), std::string::npos);
    ASSERT_EQ(Start("2", "html"), 0);
    EXPECT_EQ(One("$x$"), "0:<mi>x</mi>|");

    const std::string before = One("$\\abs{x}$");
    EXPECT_EQ(before.rfind("1000:", 0), 0u) << before;
    ASSERT_EQ(packages_("physics"), 0);
    const std::vector<std::string> after = Many({"$\\abs{x}$", "$\\abs{y}$", "$\\abs{x}$"}, 3);
    for (const std::string& a : after) EXPECT_EQ(a.find("1000:"), std::string::npos) << a;
    EXPECT_EQ(after[0], after[2]);
    EXPECT_NE(after[0], after[1]);
}

// Commands of classes and font packages MathJax lacks, TeX's \relax, and a
// comment the editor keeps inside a formula, convert without an error.
TEST_F(MlBridge, ClassCommandsAndKeptCommentsConvert)
{
    ASSERT_EQ(Start("1"), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"$x \\alt 1 \\agt y$", "<mo>&#x2272;</mo><mn>1</mn><mo>&#x2273;</mo>"},
        {"$\\upGamma,\\upOmega$", "<mi mathvariant=\"normal\">&#x393;</mi><mo>,</mo><mi mathvariant=\"normal\">&#x3A9;</mi>"},
        {"$\\{a\\QCOM{00003}{%\n}b\\}$", "<mi>a</mi><mi>b</mi>"},
        {"$\\relax x\\QTO{relax}{\\relax }y$", "<mi>x</mi><mi>y</mi>"},
        // break marks, penalties (kept by the reader, the number after the
        // group) and the italic correction set nothing; LaTeX's text
        // symbols and eqnarray's row head are what they stand for
        {"$a\\nobreak b\\QTO{penalty}{\\penalty}0 c\\/\\penalty-5$", "<mi>a</mi><mi>b</mi><mi>c</mi>"},
        {"$\\dag$", "<mo>&#x2020;</mo>"},
        {"$\\lefteqn{x}$", "<mpadded width=\"0\"><mstyle displaystyle=\"true\" scriptlevel=\"0\"><mrow><mi>x</mi>"},
        // \verb in a formula: its counted text, braces and delimiters as written
        {"$x\\QTv{6}{\\a{|}!}y$", "<mtext mathvariant=\"monospace\">\\a{|}!</mtext>"},
        {"$\\QTvs{3}{a b}$", "<mtext mathvariant=\"monospace\">a&#x2423;b</mtext>"},
        {"$\\bm{x}$", "<mi mathvariant=\"bold-italic\">x</mi>"},
        {"$\\llbracket P\\rrbracket$", "<mo stretchy=\"false\">&#x27E6;</mo></mrow><mi>P</mi>"},
        // TeX's \backslash is the reverse solidus; the set minus is \setminus's
        {"$A\\backslash B$", "<mi>A</mi><mi mathvariant=\"normal\">\\</mi><mi>B</mi>"},
        {"$A\\setminus B$", "<mi>A</mi><mo>&#x2216;</mo><mi>B</mi>"},
        {"$\\nicefrac{1}{2}$",
         "<mrow><mn>1</mn></mrow></msup><mstyle scriptlevel=\"0\"><mspace width=\"-0.167em\"></mspace></mstyle><mrow><mo>/</mo></mrow>"},
        {"$\\begin{matrix}a\\\\\\hdotsfor[2]{3}\\end{matrix}$", "<mtd><mo>&#x22EF;</mo></mtd>"},
        {"$\\left\\{\\QTO{openone}{\\openone}\\right\\}$", "<mn mathvariant=\"double-struck\">1</mn>"},
        // revsymb's barred lambda: the letter, and a rule over it (no
        // second character).
        {"$\\lambdabar_0$", "<mpadded width=\"0\"><mi>&#x3BB;</mi></mpadded>"},
    };
    for (const auto& [tex, mathml] : cases) {
        const std::string reply = One(tex);
        EXPECT_EQ(reply.rfind("0:", 0), 0u) << reply;
        EXPECT_NE(reply.find(mathml), std::string::npos) << reply;
    }
}

// The editor's stacked scripts, and text commands of LaTeX that MathJax's
// text parser lacks, inside the text of a formula at any depth (a cell, a
// script, a kept command, a document's command expanded there), convert
// without an error.
TEST_F(MlBridge, StackedScriptsAndTextCommandsInFormulasConvert)
{
    ASSERT_EQ(Start("1"), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"$\\sum\\Sb{\\CELL{i<B}\\CELL{\\text{$i$ odd}}}x$",
         "<munder><mo>&#x2211;</mo><mrow><mtable columnspacing=\"0em\" rowspacing=\"0.1em\"><mtr><mtd><mi>i</mi><mo>&lt;</mo>"
         "<mi>B</mi></mtd></mtr><mtr><mtd><mrow><mrow><mi>i</mi></mrow><mtext>&#xA0;odd</mtext>"},
        {"$\\prod\\Sp {\\CELL{a}}\\Sb{\\CELL{\\MATRIX{1,1}{c}\\CELL{b}}}$", "<munderover><mo>&#x220F;</mo><mrow><mtable"},
        {"$\\QTO{textrm}{\\textrm{with \\textbf{\\textbackslash frac}}}$", "<mtext mathvariant=\"bold\">\\frac</mtext>"},
        {"$\\text{\\ensuremath{\\langle}\\textit{number}\\ensuremath{\\rangle}} + \\ensuremath{x}$",
         "<mtext mathvariant=\"italic\">number</mtext><mrow><mo fence=\"false\" stretchy=\"false\">&#x27E9;</mo></mrow></mrow><mo>+</mo>"
         "<mrow><mi>x</mi></mrow>"},
        {"$x_{\\mbox{\\textsc{Max}\\ldots{\\itshape a}\\LaTeX}}$",
         "<mtext>Max</mtext><mtext>&#x2026;</mtext><mtext mathvariant=\"italic\">a</mtext>"
         "<mtext>LaTeX</mtext>"},
    };
    for (const auto& [tex, mathml] : cases) {
        const std::string reply = One(tex);
        EXPECT_EQ(reply.rfind("0:", 0), 0u) << reply;
        EXPECT_NE(reply.find(mathml), std::string::npos) << reply;
    }
}

// A table cell spanning columns (\multicolumn in an array) and a kept text
// box holding verbatim text (\hbox{\verb|…|}) convert: the spanning cell's
// text in its first column, the verbatim text as verbatim beside the box's
// other words.
TEST_F(MlBridge, SpanningCellsAndVerbatimInTextBoxesConvert)
{
    ASSERT_EQ(Start("1"), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"$\\MATRIX{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}\\HR{,,}\\CELL[2,1,,,,,c,,]{ab}\\CELL{x}\\CELL{y}$",
         "<mtr><mtd><mi>a</mi><mi>b</mi></mtd><mtd></mtd></mtr><mtr><mtd><mi>x</mi></mtd><mtd><mi>y</mi></mtd></mtr>"},
        {"$\\MATRIX{3,1}{c}\\CELL{u}\\CELL[2,1,,,,,c,,]{v}$", "<mtr><mtd><mi>u</mi></mtd><mtd><mi>v</mi></mtd><mtd></mtd></mtr>"},
        {"$a\\QTO{hbox}{\\hbox{\\verb|b \\c|}}$", "<mi>a</mi><mtext mathvariant=\"monospace\">b&#xA0;\\c</mtext>"},
        {"$\\QTO{mbox}{\\mbox{say \\verb!\\x! twice}}$",
         "<mtext>say&#xA0;</mtext></mstyle><mtext mathvariant=\"monospace\">\\x</mtext><mstyle displaystyle=\"false\" "
         "scriptlevel=\"0\"><mtext>&#xA0;twice</mtext>"},
    };
    for (const auto& [tex, mathml] : cases) {
        const std::string reply = One(tex);
        EXPECT_EQ(reply.rfind("0:", 0), 0u) << reply;
        EXPECT_NE(reply.find(mathml), std::string::npos) << reply;
    }
}

std::vector<std::filesystem::path> Sockets(const std::string& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_socket()) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// The sockets of the folder once there are `count` of them (30 seconds at
// most).
std::vector<std::filesystem::path> SocketsWhen(const std::string& folder, std::size_t count)
{
    std::vector<std::filesystem::path> found = Sockets(folder);
    for (int i = 0; i < 300 && found.size() < count; ++i) {
        ::usleep(100000);
        found = Sockets(folder);
    }
    return found;
}

bool Answers(const std::filesystem::path& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The converters stay up after a run and serve the next one warm, but each
// run is a session of its own: a command defined in one run is unknown in
// the next, and the set-up of the first does not reach the second.
TEST_F(MlBridge, ServersOutliveTheRunAndKeepRunsApart)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    ASSERT_EQ(Start("2", ""), 0);
    StartServers(2);
    ASSERT_EQ(Start("2", ""), 0);
    EXPECT_NE(One("$\\newcommand{\\lwfoo}{y}$").find("0:"), std::string::npos);
    EXPECT_NE(One("$\\lwfoo$").find("<mml:mi>y</mml:mi>"), std::string::npos) << g_reply;
    // The run went on with the first server up; the second comes up meanwhile.
    const auto sockets = SocketsWhen(folder, 2);
    ASSERT_EQ(sockets.size(), 2u);
    struct stat before;
    ASSERT_EQ(::stat(sockets[0].c_str(), &before), 0);
    struct stat own;
    ASSERT_EQ(::stat(folder.c_str(), &own), 0);
    EXPECT_EQ(own.st_mode & 077, 0u) << "others may enter the sockets' folder";
    const char* none[20] = {};
    init_("/nonexistent/", "", none);
    EXPECT_TRUE(Answers(sockets[0])) << "the server ended with its caller";

    ASSERT_EQ(Start("2", "html"), 0);
    struct stat after;
    ASSERT_EQ(::stat(sockets[0].c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a second server was started";
    const std::string again = One("$\\lwfoo$");
    EXPECT_NE(again.find("1000:"), std::string::npos) << again;
    EXPECT_EQ(One("$\\mathsf{xx}$").find("mml:"), std::string::npos) << "the first run's prefix reached the second";
}

// A server keeps what it answered for the runs after: a formula converted
// in one run is not converted again in the next, whichever process converted
// it, while a formula whose answer the packages, the set-up or a command
// the run defined may change is converted afresh.
TEST_F(MlBridge, TheNextRunTakesFromTheServersWhatNothingHasChanged)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    ASSERT_EQ(Start("2", ""), 0);
    // A run with formulas enough for two starts two servers.
    StartServers(2);
    ASSERT_EQ(SocketsWhen(folder, 2).size(), 2u);
    std::vector<std::string> formulas = {"$\\lwq$", "$\\abs{x}$", "$\\mathsf{xx}$", "\\begin{equation}z_{0}\\end{equation}"};
    for (int i = 0; i < 20; ++i) formulas.push_back("$\\mathsf{yy}_{" + std::to_string(i) + "} + \\frac{" + std::to_string(i) + "}{2}$");
    const auto run = [&](const std::vector<std::string>& texs) {
        EXPECT_EQ(Ahead(texs), 0);
        return Many(texs, texs.size());
    };
    // Both servers up: the formulas are shared out between them.
    ASSERT_EQ(Start("2", ""), 0);
    const std::vector<std::string> first = run(formulas);
    EXPECT_EQ(sent_(), static_cast<long>(formulas.size()));
    EXPECT_EQ(first, Alone(formulas));
    EXPECT_NE(first[0].find("1000:"), std::string::npos) << first[0];

    ASSERT_EQ(Start("2", ""), 0);
    EXPECT_EQ(run(formulas), first);
    EXPECT_EQ(sent_(), 0) << "a formula the last run converted was converted again";
    // Asked for in their turn, without being handed over ahead.
    ASSERT_EQ(Start("2", ""), 0);
    EXPECT_EQ(Many(formulas, 5), first);
    EXPECT_EQ(sent_(), 0) << "a formula the last run converted was converted again";

    // Packages of the document's own.
    ASSERT_EQ(Start("2", ""), 0);
    ASSERT_EQ(packages_("physics"), 0);
    const std::vector<std::string> physics = run({"$\\abs{x}$", "$\\mathsf{xx}$"});
    EXPECT_EQ(sent_(), 2);
    EXPECT_EQ(physics[0].find("1000:"), std::string::npos) << physics[0];
    EXPECT_EQ(physics[1], first[2]);

    // A command the run defines before the formulas.
    ASSERT_EQ(Start("2", ""), 0);
    ASSERT_EQ(Many({"$\\newcommand{\\lwq}{q}$"}, 1).size(), 1u);
    const std::vector<std::string> defined = run(formulas);
    EXPECT_EQ(sent_(), static_cast<long>(2 + formulas.size()));
    EXPECT_NE(defined[0].find("<mml:mi>q</mml:mi>"), std::string::npos) << defined[0];
    EXPECT_EQ(std::vector<std::string>(defined.begin() + 1, defined.end()), std::vector<std::string>(first.begin() + 1, first.end()));

    // Another set-up.
    ASSERT_EQ(Start("2", "html"), 0);
    EXPECT_EQ(run({"$\\mathsf{xx}$"}), std::vector<std::string>{"0:<mrow><mi mathvariant=\"sans-serif\">xx</mi></mrow>|"});
    EXPECT_EQ(sent_(), 1);
}

// A long job handed over ahead gets more processes than a run starts with:
// the slots past the first three get servers, which join the work as they
// come up; every answer is still the one of a single process. Once up they
// join the next long job at once, stores and all.
TEST_F(MlBridge, ALongJobGetsMoreProcesses)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    ASSERT_EQ(Start("5", ""), 0);
    StartServers(3);
    ASSERT_EQ(SocketsWhen(folder, 3).size(), 3u);
    ASSERT_EQ(Start("5", ""), 0);
    const std::vector<std::string> few = {"$\\mathsf{aa}_{1}$", "$\\mathsf{aa}_{2}$"};
    EXPECT_EQ(Ahead(few), 0);
    EXPECT_EQ(Many(few, few.size()), Alone(few));
    EXPECT_EQ(Sockets(folder).size(), 3u) << "a short job started more processes";
    std::vector<std::string> formulas;
    for (int i = 0; i < 3 * 64 + 100; ++i)
        formulas.push_back("$\\mathsf{bb}_{" + std::to_string(i) + "} + \\sqrt{" + std::to_string(i) + "}$");
    EXPECT_EQ(Ahead(formulas), 0);
    EXPECT_EQ(Many(formulas, formulas.size()), Alone(formulas));
    EXPECT_EQ(sent_(), static_cast<long>(few.size() + formulas.size()));
    ASSERT_EQ(SocketsWhen(folder, 5).size(), 5u);
    // The next long job is shared by all five; the one after it, the same
    // again, is taken whole from their stores.
    std::vector<std::string> again;
    for (int i = 0; i < 3 * 64 + 8; ++i) again.push_back("$\\mathsf{cc}_{" + std::to_string(i) + "}$");
    ASSERT_EQ(Start("5", ""), 0);
    EXPECT_EQ(Ahead(again), 0);
    const std::vector<std::string> shared = Many(again, again.size());
    EXPECT_EQ(sent_(), static_cast<long>(again.size()));
    ASSERT_EQ(Start("5", ""), 0);
    EXPECT_EQ(Ahead(again), 0);
    EXPECT_EQ(Many(again, again.size()), shared);
    EXPECT_EQ(sent_(), 0) << "the stores of the processes a long job added were not asked";
}

// A folder for the sockets that others may enter is not used: the
// converters are child processes then, and they still answer.
TEST_F(MlBridge, AnOpenSocketFolderIsNotUsed)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0777);
    ASSERT_EQ(Start("1", ""), 0);
    EXPECT_NE(One("$\\mathsf{x}$").find("<mml:mi mathvariant=\"sans-serif\">x</mml:mi>"), std::string::npos) << g_reply;
    EXPECT_TRUE(Sockets(folder).empty());
}

// Without MathJax beside the script no converter can run: the run is
// refused at its start, though no process is started there.
TEST_F(MlBridge, AConverterWithoutMathJaxIsRefusedAtTheStart)
{
    const std::string folder = ::testing::TempDir() + "mlbridge-bare-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(dir_ + "/mlbridge-js/mlbridge.js", folder + "/mlbridge.js");
    setenv("LW_MLBRIDGE_SCRIPT", (folder + "/mlbridge.js").c_str(), 1);
    EXPECT_NE(Start("2"), 0);
    std::filesystem::remove_all(folder);
}

// A process that dies fails the conversion and every later one.
TEST_F(MlBridge, ADyingProcessFailsTheRest)
{
    // Beside the installed package, as the library wants it.
    const std::string folder = ::testing::TempDir() + "mlbridge-dies-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink(dir_ + "/mlbridge-js/node_modules", folder + "/node_modules");
    const std::string script = folder + "/mlbridge_dies.js";
    std::ofstream(script) << "process.stdin.on('data', (d) => {\n"
                             "  if (d.toString().startsWith('O')) process.stdout.write('E\\n'); else process.exit(1);\n"
                             "});\n";
    setenv("LW_MLBRIDGE_SCRIPT", script.c_str(), 1);
    ASSERT_EQ(Start("3"), 0);
    const char* texts[] = {"$\\mathsf{aa}$", "$\\mathsf{bb}$", "$\\mathsf{cc}$", "$\\mathsf{dd}$"};
    const int display[] = {0, 0, 0, 0};
    EXPECT_NE(many_(4, texts, display, &CollectIndexed), 0);
    EXPECT_NE(inline_("$\\mathsf{aa}$", &Collect, 0), 0);
    EXPECT_NE(packages_("physics"), 0);
    // Formulas handed over ahead to processes that die meanwhile fail when
    // they are asked for.
    ASSERT_EQ(Start("3"), 0);
    EXPECT_EQ(ahead_(4, texts, display), 0);
    EXPECT_NE(many_(2, texts, display, &CollectIndexed), 0);
    EXPECT_NE(inline_("$\\mathsf{dd}$", &Collect, 0), 0);
    EXPECT_NE(ahead_(4, texts, display), 0);
    std::filesystem::remove_all(folder);
}

// A copy of the converter script in a folder of its own, beside the
// installed package, with `preamble` run first.
std::string ScriptCopy(const std::string& dir, const std::string& name, const std::string& preamble)
{
    const std::string folder = ::testing::TempDir() + name + "-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink(dir + "/mlbridge-js/node_modules", folder + "/node_modules");
    std::ifstream in(dir + "/mlbridge-js/mlbridge.js");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string strict = "'use strict';\n";
    const std::size_t at = text.find(strict);
    if (at == std::string::npos) return {};
    text.insert(at + strict.size(), preamble);
    std::ofstream(folder + "/mlbridge.js") << text;
    return folder + "/mlbridge.js";
}

// Servers that come up after the run has begun join it in the state the
// first one is in: a command defined before they joined is known to them.
// The servers of every slot but the first wait here for a gate file.
TEST_F(MlBridge, ServersUpLaterJoinWithTheDefinitionsMadeBefore)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    const std::string gate = ::testing::TempDir() + "mlbridge-gate-" + std::to_string(::getpid());
    std::filesystem::remove(gate);
    // The servers of slots 1 and 2 wait for the gate file before they load.
    const std::string preamble = "if (/-[1-9]\\.sock$/.test(process.argv[process.argv.indexOf('--serve') + 1] || '')) {\n"
                                 "  while (!require('fs').existsSync(process.env.LW_TEST_GATE)) {\n"
                                 "    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);\n"
                                 "  }\n"
                                 "}\n";
    const std::string script = ScriptCopy(dir_, "mlbridge-late", preamble);
    ASSERT_FALSE(script.empty());
    setenv("LW_MLBRIDGE_SCRIPT", script.c_str(), 1);
    setenv("LW_TEST_GATE", gate.c_str(), 1);
    ASSERT_EQ(Start("3", ""), 0);
    std::vector<std::string> formulas = {"$\\newcommand{\\lwsq}[1]{#1^2}$", "$\\lwsq{a}$"};
    // Handed over first with formulas enough for three processes (after a
    // definition nothing is converted ahead): three servers start.
    std::vector<std::string> coming = formulas;
    for (int i = 0; i < 2 * 64; ++i) coming.push_back("$\\lwsq{z_{" + std::to_string(i) + "}}$");
    ASSERT_EQ(Ahead(coming), 0);
    std::vector<std::string> answers = Many(formulas, formulas.size());
    EXPECT_EQ(sent_(), 2) << "more than one process served before the others were up";

    std::ofstream(gate) << "open\n";
    ASSERT_EQ(SocketsWhen(folder, 3).size(), 3u);
    std::vector<std::string> later;
    for (int i = 0; i < 12; ++i) later.push_back("$\\lwsq{x_{" + std::to_string(i) + "}}$");
    const std::vector<std::string> laterAnswers = Many(later, later.size());
    // The two that joined were sent the definition; each later formula went
    // to one process.
    EXPECT_EQ(sent_(), 2 + 2 + 12);
    formulas.insert(formulas.end(), later.begin(), later.end());
    answers.insert(answers.end(), laterAnswers.begin(), laterAnswers.end());
    EXPECT_EQ(answers, Alone(formulas));

    // Handed over ahead while two servers are still starting: they join the
    // work as they come up (each is sent the definition on joining) before
    // anything is asked for, and every answer is the one alone.
    std::filesystem::remove(gate);
    // A script of another name: servers of their own, started now.
    const std::string second = ScriptCopy(dir_, "mlbridge-late-ahead", preamble);
    ASSERT_FALSE(second.empty());
    setenv("LW_MLBRIDGE_SCRIPT", second.c_str(), 1);
    ASSERT_EQ(Start("3", ""), 0);
    formulas = {"$\\newcommand{\\lwsq}[1]{#1^2}$", "$\\lwsq{a}$"};
    ASSERT_EQ(Ahead(coming), 0);
    answers = Many(formulas, formulas.size());
    ASSERT_EQ(sent_(), 2) << "more than one process served before the others were up";
    for (int i = 0; i < 1000; ++i) later.push_back("$\\lwsq{y_{" + std::to_string(i) + "}} + \\frac{" + std::to_string(i) + "}{b}$");
    std::ofstream(gate) << "open\n";
    ASSERT_EQ(Ahead(later), 0);
    const long all = 2 + 2 + static_cast<long>(later.size());
    for (int i = 0; i < 600 && sent_() < all; ++i) ::usleep(100000);
    EXPECT_EQ(sent_(), all) << "the servers that came up did not join the work ahead";
    const std::vector<std::string> aheadAnswers = Many(later, later.size());
    EXPECT_EQ(sent_(), all);
    formulas.insert(formulas.end(), later.begin(), later.end());
    answers.insert(answers.end(), aheadAnswers.begin(), aheadAnswers.end());
    EXPECT_EQ(answers, Alone(formulas));
    std::filesystem::remove(gate);
    std::filesystem::remove_all(std::filesystem::path(script).parent_path());
    std::filesystem::remove_all(std::filesystem::path(second).parent_path());
}

// A start-up snapshot made from another script, or cut short, is not used:
// the converter starts the plain way and answers, as a server and as a
// child process.
TEST_F(MlBridge, AStaleOrBrokenSnapshotFallsBackToThePlainStart)
{
    const std::string blob = dir_ + "/mlbridge-js/mlbridge.blob";
    if (!std::filesystem::exists(blob)) GTEST_SKIP() << "the build made no start-up snapshot (see TheBuildsSnapshot...)";
    OwnRuntimeFolder();
    const std::string script = ScriptCopy(dir_, "mlbridge-stale", "// changed after the snapshot was made\n");
    ASSERT_FALSE(script.empty());
    const std::string copy = std::filesystem::path(script).parent_path() / "mlbridge.blob";
    setenv("LW_MLBRIDGE_SCRIPT", script.c_str(), 1);
    for (const bool cut : {false, true}) {
        std::filesystem::copy_file(blob, copy, std::filesystem::copy_options::overwrite_existing);
        if (cut) std::filesystem::resize_file(copy, 4096);
        for (const char* server : {"1", "0"}) {
            SCOPED_TRACE(std::string(cut ? "cut short, " : "stale, ") + (server[0] == '1' ? "server" : "child process"));
            setenv("LW_MLBRIDGE_SERVER", server, 1);
            ASSERT_EQ(Start("2", ""), 0);
            EXPECT_EQ(One("$\\mathsf{x}^2$"),
                      "0:<mml:msup><mml:mrow><mml:mi mathvariant=\"sans-serif\">x</mml:mi></mml:mrow><mml:mn>2</mml:mn></mml:msup>|");
        }
    }
    std::filesystem::remove_all(std::filesystem::path(script).parent_path());
}

// A snapshot is code the converter runs: one that someone other than the
// user (or root) could have written, the file or its folder writable by
// group or others, is never used; the converter starts the plain way and
// answers. The snapshot here, made for the test, only leaves a mark that it
// ran and ends.
TEST_F(MlBridge, ASnapshotOthersCanWriteIsNeverUsed)
{
    if (std::system("node -e \"process.exit(require('v8').startupSnapshot ? 0 : 1)\"") != 0)
        GTEST_SKIP() << "this Node.js makes no start-up snapshots";
    OwnRuntimeFolder();
    const std::string script = ScriptCopy(dir_, "mlbridge-foreign", "");
    ASSERT_FALSE(script.empty());
    const std::filesystem::path folder = std::filesystem::path(script).parent_path();
    const std::string marker = (folder / "ran").string();
    std::ofstream(folder / "mark.js") << "require('v8').startupSnapshot.setDeserializeMainFunction(() => {\n"
                                         "  require('fs').writeFileSync(process.env.LW_TEST_MARK, 'ran');\n"
                                         "  process.exit(7);\n"
                                         "});\n";
    const std::string make = "cd '" + folder.string() + "' && node --snapshot-blob mlbridge.blob --build-snapshot mark.js";
    ASSERT_EQ(std::system(make.c_str()), 0);
    setenv("LW_MLBRIDGE_SCRIPT", script.c_str(), 1);
    setenv("LW_MLBRIDGE_SERVER", "0", 1);
    setenv("LW_TEST_MARK", marker.c_str(), 1);
    struct Case {
        std::filesystem::perms blob;
        std::filesystem::perms folder;
        bool used;
    };
    using std::filesystem::perms;
    const perms owner = perms::owner_all;
    const perms readable = perms::group_read | perms::others_read | perms::group_exec | perms::others_exec;
    const Case cases[] = {
        {perms::owner_read | perms::owner_write | perms::group_read | perms::others_read, owner | readable, true},
        {perms::owner_read | perms::owner_write | perms::group_write, owner | readable, false},
        {perms::owner_read | perms::owner_write | perms::others_write, owner | readable, false},
        {perms::owner_read | perms::owner_write, owner | readable | perms::others_write, false},
        {perms::owner_read | perms::owner_write, owner | readable | perms::group_write, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("blob " + std::to_string(static_cast<int>(c.blob)) + ", folder " + std::to_string(static_cast<int>(c.folder)));
        std::filesystem::remove(marker);
        std::filesystem::permissions(folder / "mlbridge.blob", c.blob);
        std::filesystem::permissions(folder, c.folder);
        ASSERT_EQ(Start("1", ""), 0);
        EXPECT_EQ(One("$\\mathsf{x}^2$"),
                  "0:<mml:msup><mml:mrow><mml:mi mathvariant=\"sans-serif\">x</mml:mi></mml:mrow><mml:mn>2</mml:mn></mml:msup>|");
        EXPECT_EQ(std::filesystem::exists(marker), c.used);
    }
    std::filesystem::permissions(folder, owner | readable);
    unsetenv("LW_TEST_MARK");
    std::filesystem::remove_all(folder);
}

// Node reads and parses the certificate bundle NODE_EXTRA_CA_CERTS names at
// every start; the converter makes no connection, so its processes start
// without it (the script copy here refuses to run when it is set).
TEST_F(MlBridge, ConvertersStartWithoutTheExtraCertificates)
{
    OwnRuntimeFolder();
    const std::string script = ScriptCopy(dir_, "mlbridge-certificates", "if (process.env.NODE_EXTRA_CA_CERTS) process.exit(9);\n");
    ASSERT_FALSE(script.empty());
    setenv("LW_MLBRIDGE_SCRIPT", script.c_str(), 1);
    const char* given = getenv("NODE_EXTRA_CA_CERTS");
    const std::string saved = given ? given : "";
    setenv("NODE_EXTRA_CA_CERTS", (std::filesystem::path(script).parent_path() / "none.pem").c_str(), 1);
    for (const char* server : {"1", "0"}) {
        SCOPED_TRACE(server[0] == '1' ? "server" : "child process");
        setenv("LW_MLBRIDGE_SERVER", server, 1);
        ASSERT_EQ(Start("1", ""), 0);
        EXPECT_EQ(One("$\\mathsf{y}$"), "0:<mml:mrow><mml:mi mathvariant=\"sans-serif\">y</mml:mi></mml:mrow>|");
    }
    if (given) setenv("NODE_EXTRA_CA_CERTS", saved.c_str(), 1);
    else unsetenv("NODE_EXTRA_CA_CERTS");
    std::filesystem::remove_all(std::filesystem::path(script).parent_path());
}

// The build's snapshot is the converter as it stands: started from it, the
// converter answers a run of requests byte for byte as the plain start. A
// build after the package was installed, with a Node.js that can make
// snapshots, must have made one.
TEST_F(MlBridge, TheBuildsSnapshotAnswersAsThePlainStart)
{
    const std::string js = dir_ + "/mlbridge-js/";
    const std::string blob = js + "mlbridge.blob";
    if (!std::filesystem::exists(blob)) {
        const int canMake = std::system("node -e \"process.exit(require('v8').startupSnapshot ? 0 : 1)\"");
        const bool builtSince = std::filesystem::last_write_time(dir_ + "/mlbridge.so") >
                                std::filesystem::last_write_time(js + "node_modules/.package-lock.json");
        ASSERT_FALSE(canMake == 0 && builtSince) << "Node.js makes snapshots, but the build made none";
        GTEST_SKIP() << "no start-up snapshot: this Node.js makes none, or the package was installed after the last build";
    }
    const std::string requests = ::testing::TempDir() + "mlbridge-requests-" + std::to_string(::getpid());
    {
        std::ofstream out(requests, std::ios::binary);
        auto request = [&](char kind, const std::string& body) { out << kind << ' ' << body.size() << '\n' << body; };
        request('O', "mml:\n" + std::string(20, '\n'));
        request('P', "amsmath,physics");
        request('I', "$x^2+\\frac{a}{b}$");
        request('D', "\\begin{align}\\dv{f}{t} &= \\abs{v}\\label{a}\\end{align}");
        request('I', "$\\newcommand{\\lwsq}[1]{#1^2}\\lwsq{y}$");
        request('I', "$\\lwsq{z} + \\eqref{a} + \\frac{a$");
    }
    auto run = [&](const std::string& start) {
        std::string out;
        FILE* pipe = popen(("node " + start + "'" + js + "mlbridge.js' < '" + requests + "'").c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        if (!pipe) return out;
        for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) out += static_cast<char>(c);
        EXPECT_EQ(pclose(pipe), 0) << start;
        return out;
    };
    const std::string plain = run("");
    EXPECT_NE(plain.find("<mml:mfrac>"), std::string::npos) << plain;
    EXPECT_EQ(run("--snapshot-blob '" + blob + "' "), plain);
    std::filesystem::remove(requests);
}

// A display as the editor hands one over: its one-row unnumbered equation,
// or LaTeX's equation with its number.
std::string EditorDisplay(const std::string& body) { return "\\EQN{6}{1}{}{}{\\RD{\\CELL{" + body + "}}{1}{}{}{}}"; }
std::string NumberedDisplay(const std::string& body, const std::string& number)
{
    return "\\EQN{0}{1}{}{}{\\RD{\\CELL{" + body + "}}{2}{" + number + "}{}{}}";
}

// The formulas of every TeX file under `folder`, as the converter gets
// them: inline ones between dollars, displays ($$, \[ \]) as the editor's
// equation; line breaks as blanks (one formula a line for the converter's
// own function). Comments are passed over.
void FormulasOf(const std::filesystem::path& folder, std::vector<std::string>& formulas)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".tex") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto add = [&](std::size_t from, std::size_t to, bool display) {
            std::string body = text.substr(from, to - from);
            for (char& c : body)
                if (c == '\n' || c == '\r') c = ' ';
            formulas.push_back(display ? EditorDisplay(body) : "$" + body + "$");
        };
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%') {
                i = std::min(text.find('\n', i), text.size());
            } else if (text.compare(i, 2, "\\[") == 0 || text.compare(i, 2, "$$") == 0) {
                const std::size_t end = text.find(text[i] == '$' ? "$$" : "\\]", i + 2);
                if (end == std::string::npos) break;
                add(i + 2, end, true);
                i = end + 1;
            } else if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '$') {
                std::size_t end = i + 1;
                while (end < text.size() && text[end] != '$') end += text[end] == '\\' ? 2 : 1;
                if (end >= text.size()) break;
                add(i + 1, end, false);
                i = end;
            }
        }
    }
}

// Formulas of the small grammar, made up from its pieces at random (the
// same every run): signs, numbers, letters, symbols, scripts and primes,
// groups, fractions, roots, large operators and spaces, nested.
class Invented {
public:
    std::string Formula() { return List(0); }

private:
    std::size_t Pick(std::size_t n)
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>(state_ >> 33) % n;
    }
    template <std::size_t N> const char* One(const char* const (&list)[N]) { return list[Pick(N)]; }
    std::string ScriptArgument(int depth)
    {
        static const char* const kSingle[] = {"a", "b", "n", "1", "2", "+", "-", "\\alpha", "\\infty", "\\ast"};
        if (depth > 3 || Pick(10) < 4) return One(kSingle);
        return "{" + List(depth + 1) + "}";
    }
    std::string Scripts(int depth, bool primes)
    {
        switch (Pick(16)) {
        case 0:
        case 1:
        case 2: return "_" + ScriptArgument(depth);
        case 3:
        case 4: return "^" + ScriptArgument(depth);
        case 5: return "_" + ScriptArgument(depth) + "^" + ScriptArgument(depth);
        case 6: return "^" + ScriptArgument(depth) + " _" + ScriptArgument(depth);
        case 7: return primes ? std::string(1 + Pick(3), '\'') : "";
        case 8: return primes ? "'_" + ScriptArgument(depth) : "";
        case 9: return "_" + ScriptArgument(depth) + "'";
        default: return "";
        }
    }
    std::string Part(int depth)
    {
        static const char* const kParts[] = {"a", "B", "1", "x", "\\beta ", "\\Gamma"};
        return Pick(3) == 0 || depth > 3 ? std::string(One(kParts)) + (Pick(2) ? " " : "") : "{" + List(depth + 1) + "}";
    }
    std::string Item(int depth)
    {
        static const char* const kAtoms[] = {"a",
                                             "b",
                                             "x",
                                             "y",
                                             "z",
                                             "A",
                                             "B",
                                             "1",
                                             "2",
                                             "10",
                                             "3.14",
                                             ".5",
                                             "1.",
                                             "0.",
                                             "\\alpha",
                                             "\\Gamma",
                                             "\\varepsilon",
                                             "\\infty",
                                             "\\partial",
                                             "\\nabla",
                                             "\\ell",
                                             "\\hbar",
                                             "\\mathrm{d}",
                                             "\\mathbf{F}",
                                             "\\mathbb{R}",
                                             "\\mathcal{L}",
                                             "\\mathfrak{g}",
                                             "\\mathsf{w}",
                                             "\\mathtt{t}",
                                             "\\QTR{sf}{w}",
                                             "\\QTR{Bbb}{R}",
                                             "\\QTR{frak}{g}",
                                             "\\QTR{other}{a_1}",
                                             "\\text{if }",
                                             "\\text {for all x}",
                                             "\\textrm{ and, or (a-b) }"};
        static const char* const kSigns[] = {
            "+",       "-",      "=",    "<",        ">",        ",",        ";",       ":",       "!",          ".",
            "(",       ")",      "[",    "]",        "|",        "/",        "\\in",    "\\le",    "\\ne",       "\\to",
            "\\times", "\\cdot", "\\pm", "\\mapsto", "\\langle", "\\rangle", "\\cdots", "\\ldots", "\\subseteq", "\\Rightarrow",
            "\\equiv", "\\cup"};
        static const char* const kSpaces[] = {"\\,", "\\;", "\\:", "\\!", "\\quad", "\\qquad", "\\ "};
        static const char* const kLarge[] = {"\\sum",    "\\prod", "\\int", "\\oint", "\\bigcup", "\\iint",
                                             "\\coprod", "\\lim",  "\\max", "\\inf",  "\\det",    "\\Pr"};
        static const char* const kFences[] = {"(",        ")",       "[",        "]",         "|",       "\\{",    "\\}",
                                              "\\lvert ", "\\rvert", "\\langle", "\\rangle ", "\\lVert", "\\rVert"};
        const std::size_t kind = Pick(depth > 3 ? 6 : depth > 1 ? 13 : 17);
        if (kind < 3) return std::string(One(kAtoms)) + Scripts(depth, true);
        if (kind < 5) return std::string(One(kSigns)) + (Pick(10) == 0 ? Scripts(depth, true) : "");
        if (kind < 6) return One(kSpaces);
        if (kind < 8) return "{" + List(depth + 1) + "}" + Scripts(depth, true);
        if (kind < 10) return "\\frac " + Part(depth) + Part(depth) + Scripts(depth, true);
        if (kind < 11) return "\\sqrt{" + List(depth + 1) + "}" + Scripts(depth, true);
        if (kind < 12) return std::string(One(kLarge)) + Scripts(depth, false);
        if (kind == 13) {
            static const char* const kBinomials[] = {"\\binom", "\\dbinom", "\\tbinom", "\\dfrac", "\\tfrac"};
            return One(kBinomials) + std::string(" ") + Part(depth) + Part(depth) + Scripts(depth, true);
        }
        if (kind == 14) {
            if (Pick(2)) return "\\sqrt[" + Item(4) + List(4) + "]" + Part(depth) + Scripts(depth, true);
            return "\\root " + Item(4) + List(4) + "\\of " + Part(depth) + Scripts(depth, true);
        }
        if (kind == 15 || kind == 16) {
            // A matrix: rows of cells, sometimes a row's end before the
            // environment's end, sometimes an empty cell.
            static const char* const kMatrices[] = {"matrix", "pmatrix", "bmatrix", "Bmatrix", "vmatrix", "Vmatrix"};
            const std::string name = One(kMatrices);
            std::string body;
            const std::size_t rows = 1 + Pick(3), columns = 1 + Pick(3);
            for (std::size_t r = 0; r < rows; ++r) {
                for (std::size_t c = 0; c < columns; ++c) body += (c ? " & " : " ") + (Pick(6) == 0 ? std::string() : List(4));
                if (r + 1 < rows || Pick(4) == 0) body += " \\\\";
            }
            if (Pick(2)) return "\\begin{" + name + "}" + body + " \\end{" + name + "}" + Scripts(depth, true);
            // The editor's own matrix: its kind letter, its column and row
            // descriptions, its cells.
            static const char* const kKinds[] = {"p", "b", "B", "v", "V", "m", "pc"};
            std::string native = "\\MATRIX[" + std::string(One(kKinds)) + "]{" + std::to_string(columns) + "," + std::to_string(rows) +
                                 "}{c}\\VR";
            for (std::size_t c = 0; c < columns; ++c) native += "{,,c,,,}";
            native += "\\HR{,,}";
            for (std::size_t cell = 0; cell < rows * columns; ++cell) native += "\\CELL{" + (Pick(6) == 0 ? std::string() : List(4)) + "}";
            return native + Scripts(depth, true);
        }
        if (Pick(2)) return "\\left" + std::string(One(kFences)) + List(depth + 2) + "\\right" + One(kFences) + Scripts(depth, true);
        static const char* const kAccented[] = {"a", "x", "B", "1", "\\alpha", "\\infty", "{r}", "{\\mathbf{r}}", "{x_1}", "{ab}", "{a+b}"};
        static const char* const kAccents[] = {"\\hat",  "\\vec",   "\\tilde", "\\bar",   "\\check",    "\\dot",
                                               "\\ddot", "\\breve", "\\acute", "\\grave", "\\overline", "\\underline"};
        return std::string(One(kAccents)) + (Pick(2) ? " " : "") + One(kAccented) + Scripts(depth, true);
    }
    std::string List(int depth)
    {
        const std::size_t n = Pick(depth > 2 ? 3 : 5) + (depth == 0 ? 1 : 0);
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += (i && Pick(3) == 0 ? " " : "") + Item(depth);
        return out;
    }
    unsigned long long state_ = 20261218;
};

// Every formula the library converts itself is written byte for byte as
// MathJax writes it: those of every document in testdata and a few
// thousand made up from the grammar's pieces, inline and displayed; and a
// run through the library, small formulas and others in one batch, answers
// as the converter alone.
TEST_F(MlBridge, SmallFormulasAreWrittenAsMathJaxWritesThem)
{
    std::vector<std::string> corpus;
    FormulasOf(LW_TESTDATA_DIR, corpus);
    std::sort(corpus.begin(), corpus.end());
    corpus.erase(std::unique(corpus.begin(), corpus.end()), corpus.end());
    std::vector<std::string> invented;
    Invented maker;
    for (int i = 0; i < 4000; ++i) {
        const std::string f = maker.Formula();
        const std::string number = std::to_string(i % 7) + (i % 2 ? "" : ".1a");
        invented.push_back(i % 4 == 0 ? f : i % 4 == 1 ? "$" + f + "$" : i % 4 == 2 ? EditorDisplay(f) : NumberedDisplay(f, number));
    }
    // Each once: a repeat is answered from the run's memory, not sent.
    std::sort(invented.begin(), invented.end());
    invented.erase(std::unique(invented.begin(), invented.end()), invented.end());
    // Child processes: no server's store answers a formula of an earlier run.
    setenv("LW_MLBRIDGE_SERVER", "0", 1);
    for (const auto* formulas : {&corpus, &invented}) {
        const std::vector<std::string> alone = Alone(*formulas);
        ASSERT_EQ(alone.size(), formulas->size());
        std::size_t small = 0;
        for (std::size_t i = 0; i < formulas->size(); ++i) {
            std::string mathml;
            if (!mlbridge::SmallFormulaMathML((*formulas)[i], IsDisplay((*formulas)[i]), "mml:", mathml)) continue;
            ++small;
            EXPECT_EQ("0:" + mathml + "|", alone[i]) << (*formulas)[i];
        }
        // Enough of them are small that this compares something: a third
        // of the documents' formulas, most of the invented ones.
        EXPECT_GT(small, formulas->size() / (formulas == &corpus ? 5 : 2)) << small << " of " << formulas->size();
        ASSERT_EQ(Start("3", ""), 0);
        EXPECT_EQ(Many(*formulas, 500), alone);
        // Without definitions (the documents have some) the library sends
        // exactly the formulas it does not convert itself.
        if (formulas == &invented) { EXPECT_EQ(sent_(), static_cast<long>(formulas->size() - small)); }
    }
}

// A formula nested deeper than the small grammar goes (groups, fractions,
// scripts, roots, binomials, matrices) is left to MathJax, however deep: no
// stack runs out.
TEST(SmallFormula, DeepNestingIsLeftToMathJax)
{
    std::string mathml;
    EXPECT_TRUE(mlbridge::SmallFormulaMathML("$" + std::string(20, '{') + "x" + std::string(20, '}') + "$", false, "", mathml));
    for (const char* open : {"{", "x^{", "\\frac{", "\\sqrt{", "\\begin{pmatrix}", "\\sqrt[", "\\binom{"}) {
        std::string deep;
        for (int i = 0; i < 200000; ++i) deep += open;
        deep += "x" + std::string(200000, '}');
        EXPECT_FALSE(mlbridge::SmallFormulaMathML("$" + deep + "$", false, "", mathml)) << open;
    }
}

// What MathJax writes otherwise than the small grammar would is left to it:
// a null or double-bar delimiter, an accent over a large operator (its
// limits marked not movable), a letter in \mathrm without braces.
TEST(SmallFormula, WhatMathJaxWritesOtherwiseIsLeftToIt)
{
    std::string mathml;
    EXPECT_TRUE(mlbridge::SmallFormulaMathML("$\\left(\\hat{x}\\right)\\mathrm{d}t$", false, "", mathml));
    EXPECT_TRUE(mlbridge::SmallFormulaMathML("$\\begin{pmatrix} a & \\binom{n}{k} \\\\ \\sqrt[3]{c} \\end{pmatrix}$", false, "", mathml));
    for (const char* tex :
         {"$\\left.x\\right|$", "$\\left\\|x\\right\\|$", "$\\hat{\\sum}$", "$\\hat{\\sum_1 x}$", "$\\hat{}$", "$\\mathrm d$",
          "$\\mathrm{dx}$", "$\\left(x$", "$x\\right)$", "$\\left(x\\right.$",
          // An empty root index (with or without a blank MathJax writes either root), a row's end with
          // a space or a star, a column sign outside a matrix or in a group, an end of another name.
          "$\\sqrt[]{a}$", "$\\sqrt[ ]a$", "$\\begin{pmatrix} a \\\\[2pt] b \\end{pmatrix}$", "$\\begin{pmatrix} a \\\\* b \\end{pmatrix}$",
          "$a & b$", "$\\begin{matrix} {a & b} \\end{matrix}$", "$\\begin{pmatrix} a \\end{bmatrix}$", "$\\begin{pmatrix} a$",
          "$\\begin{array}{c} a \\end{array}$",
          // The editor's matrices MathJax gets as an array or cases, one with a spanning cell, a head
          // that does not say its size; a run of letters in an upright tag.
          "$\\MATRIX{2,1}{c}\\VR{,,c,,,}{,,c,,,}\\HR{,,}\\CELL{a}\\CELL{1}$", "$\\MATRIX[c]{1,1}{c}\\VR{,,c,,,}\\HR{,,}\\CELL{a}$",
          "$\\MATRIX[p]{2,1}{c}\\VR{,,c,,,}{,,c,,,}\\HR{,,}\\CELL[2]{a}\\CELL{}$", "$\\MATRIX[p]{2}{c}\\VR{,,c,,,}\\HR{,,}\\CELL{a}$",
          "$\\MATRIX [p]{1,1}{c}\\CELL{a}$", "$\\MATRIX$", "$\\QTR{rm}{ab}$", "$\\root\\of x$", "$\\root 3 x$",
          // Texts with what MathJax changes or reads further: quotes, a run of blanks, a formula, a command, a
          // group; an empty one.
          "$\\text{it's}$", "$\\text{a  b}$", "$\\text{a $b$}$", "$\\text{\\alpha}$", "$\\text{a{b}}$", "$\\text{}$", "$\\text{ }$",
          "$\\text{a<b}$"})
        EXPECT_FALSE(mlbridge::SmallFormulaMathML(tex, false, "", mathml)) << tex;
}

// Small formulas never reach a process while nothing can have changed
// their meaning; they do once the run defines a command (it may be one of
// theirs) or switches on a package that redefines common commands; the
// prefix is the one the set-up asks for.
TEST_F(MlBridge, SmallFormulasGoToMathJaxOnceTheirMeaningMayChange)
{
    ASSERT_EQ(Start("2", "html"), 0);
    EXPECT_EQ(One("$x_1$"), "0:<msub><mi>x</mi><mn>1</mn></msub>|");
    ASSERT_EQ(Start("2", ""), 0);
    EXPECT_EQ(One("$x_1$"), "0:<mml:msub><mml:mi>x</mml:mi><mml:mn>1</mml:mn></mml:msub>|");
    const char* options[20] = {"", "", "", "m:"};
    ASSERT_EQ(init_((dir_ + "/").c_str(), "", options), 0);
    EXPECT_EQ(One("$x$"), "0:<m:mi>x</m:mi>|");
    EXPECT_EQ(sent_(), 0);

    const std::vector<std::string> formulas = {"$\\alpha+1$", "$\\renewcommand{\\alpha}{b}$", "$\\alpha+1$", "$\\beta$"};
    const std::vector<std::string> alone = Alone(formulas);
    ASSERT_EQ(alone.size(), formulas.size());
    EXPECT_NE(alone[0], alone[2]);
    // Child processes: both run from the start, so the count is exact.
    setenv("LW_MLBRIDGE_SERVER", "0", 1);
    for (std::size_t batch : {1u, 4u}) {
        ASSERT_EQ(Start("2", ""), 0);
        EXPECT_EQ(Many(formulas, batch), alone) << "batches of " << batch;
        // The definition to both processes, the two formulas after it to one.
        EXPECT_EQ(sent_(), 2 + 1 + 1) << "batches of " << batch;
    }
    ASSERT_EQ(Start("2", ""), 0);
    for (std::size_t i = 0; i < formulas.size(); ++i) EXPECT_EQ(One(formulas[i]), alone[i]) << formulas[i];
    ASSERT_EQ(Start("2", ""), 0);
    ASSERT_EQ(Ahead(formulas), 0);
    EXPECT_EQ(Many(formulas, 4), alone);

    ASSERT_EQ(Start("2", ""), 0);
    ASSERT_EQ(packages_("amsmath, physics"), 0);
    One("$x$");
    EXPECT_EQ(sent_(), 1) << "a small formula was not MathJax's under physics";
    ASSERT_EQ(packages_("amsmath"), 0);
    One("$y$");
    EXPECT_EQ(sent_(), 1);
}

// Formulas the caller tells of before it asks for them start the servers
// the run will need, at once and without waiting: none for small formulas,
// one for a few that need MathJax, more for many. A server started so and
// never asked anything ends once it has been idle its time.
TEST_F(MlBridge, FormulasToldOfAheadStartWhatTheyNeedAndNoMore)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    setenv("LW_MLBRIDGE_IDLE", "1", 1);
    const auto tell = [&](const std::vector<std::string>& texs) {
        std::vector<const char*> t;
        std::vector<int> d;
        for (const std::string& tex : texs) {
            t.push_back(tex.c_str());
            d.push_back(IsDisplay(tex) ? 1 : 0);
        }
        EXPECT_EQ(prepare_(static_cast<int>(t.size()), t.data(), d.data()), 0);
    };
    ASSERT_EQ(Start("5", ""), 0);
    tell({"$x_1$", "$\\alpha+\\beta$", "\\EQN{0}{1}{}{}{\\RD{\\CELL{a=b}}{2}{3}{}{}}"});
    ::usleep(1500000);
    EXPECT_TRUE(Sockets(folder).empty()) << "a server was started for small formulas";
    tell({"$x_2$", "$\\mathsf{zz}$"});
    EXPECT_EQ(SocketsWhen(folder, 1).size(), 1u);
    // Never asked: the run ends, and the server a second later.
    const char* none[20] = {};
    init_("/nonexistent/", "", none);
    for (int i = 0; i < 100 && !Sockets(folder).empty(); ++i) ::usleep(100000);
    EXPECT_TRUE(Sockets(folder).empty()) << "a server started ahead and never used did not end";

    // Formulas for three (64 each, the same one told twice counts once).
    setenv("LW_MLBRIDGE_IDLE", "5", 1);
    ASSERT_EQ(Start("5", ""), 0);
    std::vector<std::string> formulas;
    for (int i = 0; i < 2 * 64 + 1; ++i) formulas.push_back("$\\mathsf{tt}_{" + std::to_string(i) + "}$");
    tell(formulas);
    tell(formulas);
    EXPECT_EQ(SocketsWhen(folder, 3).size(), 3u);
    ::usleep(1500000);
    EXPECT_EQ(Sockets(folder).size(), 3u);
    EXPECT_EQ(Many(formulas, formulas.size()), Alone(formulas));
}

// The run waits for no converter process while every formula it asks for
// is small: with every process held before it loads (a gate file), the
// set-up, the packages and small formulas are answered, and with no server
// up none is even started; the first formula that needs MathJax starts
// them and waits for one, which is sent the set-up and the packages kept
// meanwhile.
TEST_F(MlBridge, ARunOfSmallFormulasWaitsForNoProcess)
{
    const std::string folder = OwnRuntimeFolder() + "/lumenwrite";
    const std::string gate = ::testing::TempDir() + "mlbridge-gate-all-" + std::to_string(::getpid());
    std::filesystem::remove(gate);
    // (A process gives up waiting after a minute, so none is left behind
    // by a test that fails before it opens the gate.)
    const std::string preamble = "for (const until = Date.now() + 60000;\n"
                                 "     !require('fs').existsSync(process.env.LW_TEST_GATE) && Date.now() < until;) {\n"
                                 "  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);\n"
                                 "}\n";
    const std::string script = ScriptCopy(dir_, "mlbridge-gated", preamble);
    ASSERT_FALSE(script.empty());
    setenv("LW_MLBRIDGE_SCRIPT", script.c_str(), 1);
    setenv("LW_TEST_GATE", gate.c_str(), 1);
    ASSERT_EQ(Start("2", "html"), 0);
    ASSERT_EQ(packages_("amsmath"), 0);
    const std::vector<std::string> small = {"$x_1$", "$\\alpha+\\beta$", "\\EQN{0}{1}{}{}{\\RD{\\CELL{a=b}}{2}{3}{}{}}"};
    ASSERT_EQ(Ahead(small), 0);
    EXPECT_EQ(Many(small, small.size()),
              (std::vector<std::string>{"0:<msub><mi>x</mi><mn>1</mn></msub>|", "0:<mi>&#x3B1;</mi><mo>+</mo><mi>&#x3B2;</mi>|",
                                        "0:<mi>a</mi><mo>=</mo><mi>b</mi><mstyle scriptlevel=\"0\"><mspace width=\"2em\"></mspace></mstyle>"
                                        "<mo stretchy=\"false\">(</mo><mtext>3</mtext><mo stretchy=\"false\">)</mo>|"}));
    EXPECT_EQ(sent_(), 0);
    EXPECT_TRUE(Sockets(folder).empty()) << "a server was started for small formulas";
    ASSERT_EQ(packages_("amsmath,physics"), 0);
    std::ofstream(gate) << "open\n";
    const std::string abs = One("$\\abs{x}$");
    EXPECT_EQ(abs.find("1000:"), std::string::npos) << "the packages kept did not reach the server: " << abs;
    EXPECT_EQ(abs.find("mml:"), std::string::npos) << "the set-up kept did not reach the server: " << abs;
    EXPECT_EQ(sent_(), 1);
    std::filesystem::remove(gate);
    std::filesystem::remove_all(std::filesystem::path(script).parent_path());
}

}  // namespace
