// Office Math as an office suite reads it: each formula's equation data,
// written as Office Math the way the RTF export writes it, in a small RTF
// file; LibreOffice (Debian packages libreoffice-writer-nogui and
// libreoffice-math-nogui) converts the file, and the formula text it made of
// each formula is compared with the expected one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OfficeMath.h"
#include "TexToMtef.h"
#include "platform/proc/Process.h"

namespace fs = std::filesystem;

namespace {

std::string Squeeze(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Unescape(std::string s)
{
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    }
    return s;
}

// The file converted by LibreOffice to a flat document: its text, empty
// when the conversion failed.
std::string Converted(const fs::path& dir, const std::string& rtf)
{
    std::ofstream(dir / "formulas.rtf", std::ios::binary) << rtf;
    lw::proc::StartOptions options;
    options.argv = {"soffice",    "-env:UserInstallation=file://" + (dir / "profile").string(),
                    "--headless", "--convert-to",
                    "fodt",       "--outdir",
                    dir.string(), (dir / "formulas.rtf").string()};
    options.workingDir = dir.string();
    options.stdoutFile = (dir / "soffice.log").string();
    options.stderrToStdout = true;
    const auto office = lw::proc::Process::Start(options);
    EXPECT_TRUE(office) << "soffice (Debian package libreoffice-writer-nogui) is missing";
    if (!office || !office->Wait(180000) || !office->Status().exited || office->Status().code != 0) return {};
    std::stringstream flat;
    flat << std::ifstream(dir / "formulas.fodt").rdbuf();
    return flat.str();
}

TEST(OfficeMathOffice, FormulasReadBackAsTheirFormulaText)
{
    // LibreOffice's own spellings: ^ and rsub/rsup for scripts, csub for a
    // limit under, "from ... to" for a big operator's limits, quotes round
    // ordinary text; it reads no run style.
    struct Case {
        const char* tex;
        const char* formula;
    } const cases[] = {
        {"$a+b^2$", "a+ {b} ^ {2}"},
        {"$x_{i}^{2}$", "{x} rsub {i} rsup {2}"},
        {"$\\sin^2 x$", "{sin} ^ {2} x"},
        {"$\\frac{1}{2}$", "{1} over {2}"},
        {"$\\sqrt{x}+\\sqrt[3]{y}$", "sqrt {x} + nroot {3} {y}"},
        {"$\\sum_{i=1}^{n} a_i$", "sum from {i=1} to {n} {{a} rsub {i}}"},
        {"$\\int_0^1 f$", "int from {0} to {1} {f}"},
        {"$\\left( z \\right] + \\left\\{ a \\right.$", "left (z right ] + left lbrace a right none"},
        {"$\\hat{x} + \\vec{v} + \\dot{q} + f'$", "widehat {x} + widevec {v} + dot {q} +f′"},
        {"$\\overline{ab}+\\underline{c}$", "overline {ab} + underline {c}"},
        {"$\\overbrace{a+b}^{n}$", "{a+b} overbrace {n}"},
        {"$\\lim_{x\\to 0} f$", "lim csub {x→0} f"},
        {"$\\binom{n}{k}$", "left (stack { n # k } right )"},
        {"$\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}$", "left (matrix {1 # 2 ## 3 # 4} right )"},
        {"$\\text{if} x \\in \\mathbb{R}$", "\"if\" x∈ℝ"},
        {"\\EQN{2}{1}{}{}{\\RD{\\CELL{a &= b + c}}{1}{}{}{}\\RD{\\CELL{d &= e}}{1}{}{}{}}", "stack { a=b+c # d=e }"},
        {"$\\{x\\}\\backslash y$", "\\{x\\}\\y"},
        {"$x \\unicode{x1F383}$", "x🎃"},
    };
    const fs::path dir = fs::temp_directory_path() / ("rtfemit-officemath-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\n";
    for (const Case& c : cases) {
        const auto r = eqbridge::ConvertTex(c.tex);
        ASSERT_TRUE(r.ok) << c.tex << ": " << r.reason;
        const std::string math = rtfemit::OfficeMathFromEquationData(r.data);
        ASSERT_FALSE(math.empty()) << c.tex;
        // The stand-in for other readers is not read.
        rtf += "\\par " + rtfemit::OfficeMathGroup(math, "[not read]") + "\n";
    }
    rtf += "}\n";
    const std::string text = Converted(dir, rtf);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("[not read]"), std::string::npos);
    std::vector<std::string> read;
    const std::regex annotation("<annotation[^>]*>([^<]*)</annotation>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), annotation); it != std::sregex_iterator(); ++it) {
        std::string f = Unescape((*it)[1].str());
        for (char& ch : f)
            if (ch == '\n') ch = ' ';
        read.push_back(Squeeze(f));
    }
    ASSERT_EQ(read.size(), std::size(cases)) << "formula objects read (libreoffice-math-nogui installed?)";
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], Squeeze(cases[i].formula)) << cases[i].tex;
    fs::remove_all(dir);
}

TEST(OfficeMathOffice, AFormulaFirstInItsRowStaysInItsCell)
{
    // The RTF export writes Office Math only for a formula that stands first
    // in a table's row: there LibreOffice's reader sets it in its own cell.
    const fs::path dir = fs::temp_directory_path() / ("rtfemit-officemath-cell-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto r = eqbridge::ConvertTex("$x^2$");
    ASSERT_TRUE(r.ok);
    const std::string formula = rtfemit::OfficeMathGroup(rtfemit::OfficeMathFromEquationData(r.data), "[not read]");
    const std::string row = "\\trowd\\cellx3000\\cellx6000\n";
    const std::string text = Converted(dir, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0\n\\pard Before.\\par\n" + row +
                                                "\\pard\\intbl upper\\cell\n\\pard\\intbl right\\cell\\row\n" + row + "\\pard\\intbl " +
                                                formula + " lower\\cell\n\\pard\\intbl right\\cell\\row\n\\pard After.\\par}\n");
    ASSERT_FALSE(text.empty());
    // The second row's first cell: the formula, then its word.
    const std::size_t rows = text.find("<table:table-row", text.find("<table:table-row") + 1);
    ASSERT_NE(rows, std::string::npos) << "a table of two rows";
    const std::size_t cell = text.find("<table:table-cell", rows);
    const std::size_t object = text.find("<math", cell);
    EXPECT_LT(object, text.find("lower", cell)) << text;
    EXPECT_LT(text.find("upper"), object);
    EXPECT_EQ(text.find("[not read]"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
