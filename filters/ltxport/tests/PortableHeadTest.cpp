// The head of an exported file, made from the document information.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "FilterInfo.h"
#include "PortableHead.h"

namespace {

using ltxport::BuildPortableHead;
using ltxport::HeadOptions;

// What closes the added packages when the document loads packages of its own.
const std::string kGiveBack = "\\expandafter\\let\\csname @notdefinable\\endcsname\\zksrefuse\\zkskept";

struct Slots {
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::pair<int, int>> values;
};

// A fresh record (its numbers as a new document has them) with the texts
// and numbers given.
void Fill(FilterInfo& info, const Slots& s)
{
    for (const auto& [slot, text] : s.texts) info.SetText(slot, text.data(), static_cast<int>(text.size()));
    for (const auto& [slot, value] : s.values) info.SetText(slot, nullptr, value);
}

std::string Head(const Slots& s, const HeadOptions& options = {})
{
    FilterInfo info;
    Fill(info, s);
    const ltxport::PortableHead head = BuildPortableHead(
        info, options, [](std::string_view t) { return "[" + std::string(t.substr(t.find('>') + 1)) + "]"; });
    return head.straight + head.token;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(PortableHeadTest, PackagesAreCompletedByTheTextsLookedFor)
{
    struct Case {
        const char* name;
        std::string packages;
        int flags;
        std::vector<std::string> present;  // each exactly once
        std::vector<std::string> absent;
        std::string last;  // what ends the package text
        std::string preamble;
    };
    // graphicx, added, keeps the page TeX would use without it; the
    // editor's package loads it as it stands.
    const std::string kGraphicx = "\\PassOptionsToPackage{nosetpagesize}{graphicx}\\usepackage{graphicx}";
    const std::vector<Case> cases = {
        {"one command loads two",
         "\\usepackage{amsmath,amssymb}\r\n",
         0,
         {"\\usepackage{amsmath}", "\\usepackage{amssymb}", "\\usepackage{amsfonts}", "\\setcounter{MaxMatrixCols}{30}", kGraphicx},
         {},
         kGraphicx,
         {}},
        {"amsmath already there", "\\usepackage{amsmath}\r\n", 0, {"\\usepackage{amsmath}", "\\usepackage{amssymb}"}, {}, kGraphicx, {}},
        {"not managed",
         "\\usepackage{amsmath}\r\n",
         0x20000,
         {"\\usepackage{amsmath}", "%WYRDATA{SuppressPackageManagement}"},
         {"\\usepackage{amssymb}", "{graphicx}", "MaxMatrixCols"},
         "%",
         {}},
        {"mathtime last",
         "\\usepackage{mathtime}\r\n\\usepackage{bm}\r\n",
         0,
         {"\\usepackage{mathtime}", "\\usepackage{bm}"},
         {},
         "\\usepackage{mathtime}",
         {}},
        {"bare line feeds", "% fonts\n\\usepackage{bm}\n", 0, {"% fonts\r\n\\usepackage{bm}\r\n"}, {}, kGraphicx, {}},
        {"class line over lines",
         "",
         0,
         {"\\documentclass[%\r\n,aps]{revtex4-2}\\zkssave{zksclass}\\zksfree\\usepackage{amsmath}"},
         {},
         kGraphicx,
         {}},
        {"editor's package",
         "\\usepackage{bm}\r\n",
         0,
         {"\\usepackage{bm}"},
         {"nosetpagesize"},
         "\\usepackage{graphicx}",
         "\\input{wyrlatex}\r\n"},
    };
    for (const Case& c : cases) {
        const std::string classLine = c.packages.empty() ? "\\documentclass[%\n,aps]{revtex4-2}" : "\\documentclass{article}\r\n";
        const std::string head = Head({{{3, classLine}, {4, c.packages}, {5, c.preamble}}, {{16, c.flags}}});
        for (const std::string& p : c.present) EXPECT_EQ(Count(head, p), 1u) << c.name << ": " << p << "\n" << head;
        for (const std::string& a : c.absent) EXPECT_EQ(Count(head, a), 0u) << c.name << ": " << a;
        std::size_t end = head.find("\r\n%WYRDATA{OutputFilter=ltxport.dll}");
        ASSERT_NE(end, std::string::npos) << c.name;
        // The give-back of the document's own definitions closes the added
        // packages (DocumentsOwnDefinitionsStayOverTheAddedPackages).
        if (end >= kGiveBack.size() && head.compare(end - kGiveBack.size(), kGiveBack.size(), kGiveBack) == 0) end -= kGiveBack.size();
        EXPECT_EQ(head.substr(end - c.last.size(), c.last.size()), c.last) << c.name << "\n" << head;
    }
}

// A package the document loads before the added AMS packages may define
// first what they declare (cases' \subequations without amsmath): while
// they load, LaTeX's refusal of a name already defined keeps the
// document's meaning and its environment's end, given back after them. No
// package of the document's, or no AMS package added: nothing of it.
TEST(PortableHeadTest, DocumentsOwnDefinitionsStayOverTheAddedPackages)
{
    const struct {
        const char* packages;
        bool held;
    } cases[] = {
        {"\\usepackage{cases}\r\n", true},
        {"\\usepackage{bm}\r\n\\usepackage{amsmath}\r\n", true},
        {"", false},
        {"\\usepackage{amsmath}\r\n\\usepackage{amsfonts}\r\n\\usepackage{amssymb}\r\n", false},
    };
    for (const auto& c : cases) {
        const std::string head = Head({{{3, "\\documentclass{article}\r\n"}, {4, c.packages}}, {}});
        const std::size_t hold = head.find("\\expandafter\\def\\csname @notdefinable\\endcsname{\\zkskeep}");
        const std::size_t giveBack = head.find(kGiveBack);
        EXPECT_EQ(hold != std::string::npos, c.held) << c.packages << "\n" << head;
        EXPECT_EQ(giveBack != std::string::npos, c.held) << c.packages;
        if (!c.held) continue;
        // After the document's packages, around the added ones.
        EXPECT_LT(head.find(c.packages), hold) << c.packages;
        EXPECT_LT(hold, head.find("\\zkssave{zksclass}")) << c.packages;
        EXPECT_LT(head.find("\\usepackage{amssymb}"), giveBack) << c.packages;
        EXPECT_LT(giveBack, head.find("\\zksrestore\\zksretake")) << c.packages;
    }
}

// A package that asks, as it loads, whether amsmath is loaded (cleveref
// stops the typesetting when amsmath comes after it) comes after the added
// AMS packages, the meanings they took given back right after them; the
// packages before it stay before them. A package beside the document is
// read before an installed one of its name.
TEST(PortableHeadTest, APackageAdaptingToAmsmathFollowsTheAddedPackages)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lw_portable_head_adapts";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "adaptsams.sty") << "\\ProvidesPackage{adaptsams}\n\\@ifpackageloaded {amsmath}{\\def\\x{1}}{\\def\\x{2}}\n";
    std::ofstream(folder / "plainpkg.sty") << "\\ProvidesPackage{plainpkg}\n\\def\\y{1}\n";
    const struct {
        const char* packages;
        const char* follows;  // the first package line after the added ones; empty: none
    } cases[] = {
        {"\\usepackage{plainpkg}\r\n\\usepackage[opt]{adaptsams}\r\n\\usepackage{xspace}\r\n", "\\usepackage[opt]{adaptsams}"},
        {"\\usepackage{plainpkg,adaptsams}\r\n", "\\usepackage{plainpkg,adaptsams}"},
        {"\\usepackage{plainpkg}\r\n", ""},
        // The document loads amsmath itself: nothing is added or moved.
        {"\\usepackage{amsmath}\r\n\\usepackage{adaptsams}\r\n", ""},
    };
    for (const auto& c : cases) {
        HeadOptions options;
        options.documentFolder = folder.string();
        const std::string head = Head({{{3, "\\documentclass{article}\r\n"}, {4, c.packages}}, {}}, options);
        const std::size_t added = head.find("\\zkssave{zksclass}");
        const std::size_t restore = head.find("\\zksrestore\\zksretake");
        const std::size_t literal = head.find("%LITERAL");
        if (*c.follows == '\0') {
            // After the document's packages, given back where the preamble opens.
            const std::string last = std::string(c.packages).substr(std::string(c.packages).rfind("\\usepackage"));
            EXPECT_GT(added, head.find(last.substr(0, last.find('\r')))) << c.packages << "\n" << head;
            EXPECT_GT(restore, literal) << c.packages << "\n" << head;
            continue;
        }
        ASSERT_NE(added, std::string::npos) << c.packages;
        EXPECT_LT(added, head.find(c.follows)) << c.packages << "\n" << head;
        EXPECT_LT(head.find("\\usepackage{amssymb}"), restore) << c.packages;
        EXPECT_LT(restore, head.find(c.follows)) << c.packages;
        EXPECT_EQ(Count(head, "\\zksrestore\\zksretake"), 1u) << c.packages;
        if (std::string_view(c.packages).starts_with("\\usepackage{plainpkg}\r\n")) {
            EXPECT_LT(head.find("\\usepackage{plainpkg}"), added) << c.packages;
        }
    }
    std::filesystem::remove_all(folder);
}

// A class's own meaning of a name the added AMS packages define anew (the
// argument-name \arg of a guide class) is given back after them: the
// kernel's meanings are saved before the class line, the class's before the
// added packages, and the restore opens the preamble. When the package
// lines hold every package the document loads, each name gets back the
// meaning it had before the added packages (the kernel's \dots, which
// amsmath spaces apart); a preamble that loads a package or reads a file
// may load amsmath itself, and then only what the class changed is given
// back.
TEST(PortableHeadTest, ClassMeaningsAreKeptOverAddedPackages)
{
    struct Case {
        const char* name;
        std::string packages;
        int flags;
        bool kept;
        std::string preamble = {};
        bool allKnown = true;
    };
    const std::vector<Case> cases = {
        {"packages added", "\\usepackage{bm}\r\n", 0, true},
        {"only amssymb added", "\\usepackage{amsmath,amsfonts}\r\n", 0, true},
        {"all there", "\\usepackage{amsmath}\r\n\\usepackage{amsfonts}\r\n\\usepackage{amssymb}\r\n", 0, false},
        {"not managed", "\\usepackage{bm}\r\n", 0x20000, false},
        {"the editor's package read", "\\usepackage{bm}\r\n", 0, true, "\\input wyrlatex\r\n\\def\\a{b}\r\n"},
        {"a package in the preamble", "\\usepackage{bm}\r\n", 0, true, "\\def\\a{b}\r\n\\usepackage{mathtools}\r\n", false},
        {"a file read in the preamble", "\\usepackage{bm}\r\n", 0, true, "\\input{defs}\r\n", false},
    };
    for (const Case& c : cases) {
        FilterInfo info;
        Fill(info, {{{3, "\\documentclass{ltxguide}\r\n"}, {4, c.packages}, {5, c.preamble}}, {{16, c.flags}}});
        const ltxport::PortableHead head = BuildPortableHead(info, {}, {});
        EXPECT_EQ(head.token.rfind("037<p type=\"texpara\" tag=\"Body Text\">", 0), 0u) << c.name;
        if (!c.kept) {
            EXPECT_EQ(Count(head.straight + head.token, "zks"), 0u) << c.name << "\n" << head.token;
            continue;
        }
        EXPECT_NE(head.straight.find("\\do\\arg\\do"), std::string::npos) << c.name;
        EXPECT_NE(head.straight.find("}%\r\n\\zkssave{zkskernel}"), std::string::npos) << c.name;
        const std::size_t save = head.token.find("\\zkssave{zksclass}");
        ASSERT_NE(save, std::string::npos) << c.name;
        EXPECT_LT(head.token.find("\\documentclass{ltxguide}"), save) << c.name;
        EXPECT_LT(save, head.token.find("\\usepackage{amssymb}")) << c.name;
        EXPECT_LT(head.token.find(c.packages.substr(0, 14)), save) << c.name;
        // The names the added packages declare are set free after the
        // meanings are saved, and given back with the others.
        EXPECT_EQ(head.token.find("\\zksfree"), save + 18) << c.name;
        EXPECT_NE(head.straight.find("\\def\\zkstaken{%\r\n\\do\\Bbbk"), std::string::npos) << c.name;
        EXPECT_NE(head.straight.find("\\do\\implies"), std::string::npos) << c.name;
        EXPECT_NE(head.token.find("%LITERAL\\zksrestore\\zksretake\r\n"), std::string::npos) << c.name;
        EXPECT_NE(head.straight.find(c.allKnown ? "\\ifx\\zksc\\undefined\\else\\ifx\\zksc\\relax\\else\\global\\let"
                                                : "\\ifx\\zksk\\zksc\\else\\global\\let"),
                  std::string::npos)
            << c.name;
    }
}

// LaTeX 2.09 documents are typeset in compatibility mode: its check of
// LaTeX 2e commands is turned off after the style line, and the added
// packages are loaded with \RequirePackage, which that mode allows.
TEST(PortableHeadTest, OldStyleDocumentLoadsWhatTheHeadAdds)
{
    for (const char* classLine : {"\\documentstyle[12pt]{article}", "\\documentclass{article}"}) {
        const bool old = std::string_view(classLine).find("style") != std::string_view::npos;
        const std::string head = Head({{{3, classLine}}, {}});
        EXPECT_EQ(Count(head, "\\csname @latex@e@error\\expandafter\\endcsname\\csname @gobble\\endcsname"), old ? 1u : 0u) << classLine;
        EXPECT_EQ(Count(head, "\\RequirePackage"), old ? 4u : 0u) << classLine;
        EXPECT_EQ(Count(head, "\\usepackage"), old ? 0u : 4u) << classLine;
    }
}

TEST(PortableHeadTest, NumberLinesFollowTheirOwnRule)
{
    struct Case {
        int slot;
        int value;
        std::string line;  // empty: no line
    };
    const std::vector<Case> cases = {
        {30, -1, ""},
        {30, 0, "%WYRDATA{<META NAME=\"ViewSettings\" CONTENT=\"0\">}\r\n"},
        {41, 0, ""},
        {41, -1, "%WYRDATA{<META NAME=\"ViewPercent\" CONTENT=\"-1\">}\r\n"},
        {75, -1, ""},
        {81, 5, "%WYRDATA{<META NAME=\"SaveForMode\" CONTENT=\"5\">}\r\n"},
        {35, 0, ""},
        {35, 120, "%WYRDATA{<META NAME=\"PrintViewPercent\" CONTENT=\"120\">}\r\n"},
        {8, 1, "%WYRDATA{BibliographyScheme=Manual}\r\n"},
        {8, 2, "%WYRDATA{BibliographyScheme=BibTeX}\r\n"},
        {8, 3, "%WYRDATA{BibliographyScheme=BibTeX1}\r\n"},
    };
    for (const Case& c : cases) {
        const std::string head = Head({{}, {{c.slot, c.value}}});
        if (c.line.empty()) {
            const std::string name = c.slot == 30   ? "\"ViewSettings\""
                                     : c.slot == 41 ? "\"ViewPercent\""
                                     : c.slot == 75 ? "\"GraphicsSave\""
                                                    : "\"PrintViewPercent\"";
            EXPECT_EQ(Count(head, name), 0u) << c.slot << " " << c.value;
        } else {
            EXPECT_EQ(Count(head, c.line), 1u) << c.slot << " " << c.value << "\n" << head;
        }
    }
}

TEST(PortableHeadTest, TextSlotsBecomeDataLines)
{
    const std::string packed("a=1\0b=2\0", 8);
    const std::string compute("x:=1\0y:=2\0\0", 11);
    const std::string head = Head(
        {{{0, "first line\nsecond line"}, {9, "two\r\nlines"}, {33, "<LINK one><LINK two>"}, {40, packed}, {19, compute}, {14, ""}}, {}});
    EXPECT_EQ(head.rfind("%first line\n%second line\r\n", 0), 0u) << head;
    for (const char* line :
         {"%WYRDATA{Description=two lines}\r\n", "%WYRDATA{<LINK one>}\r\n", "%WYRDATA{<LINK two>}\r\n",
          "%WYRDATA{AllPages=\r\n%a=1\r\n%b=2\r\n%}\r\n", "%WYRDATA{ComputeDefs=\r\n%[x:=1]\r\n%[y:=2]\r\n%\r\n%}\r\n"}) {
        EXPECT_EQ(Count(head, line), 1u) << line << "\n" << head;
    }
    EXPECT_EQ(Count(head, "Language="), 0u);
    EXPECT_EQ(Count(Head({{{0, "ab"}}, {}}), "ab"), 0u);
}

TEST(PortableHeadTest, LiteralBlockEndsTheHead)
{
    struct Case {
        const char* name;
        Slots slots;
        HeadOptions options;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"plain",
         {{{5, "\\input wyrlatex\r\n\\newcommand{\\R}{\\mathbb{R}}\\input{wyrlatex}"}}, {}},
         {},
         {"%LITERAL\\zksrestore\\zksretake\r\n\\let\\R\\undefined\r\n\r\n\\newcommand{\\R}{\\mathbb{R}}\r\n\r\n\\begin{document}\r\nENDLITERAL"},
         {"wyrlatex", "\\zkspdfoutput", "\\providecommand{\\U}"}},
        {"pdf test without driver text",
         {{}, {{81, 2}}},
         {false, true, "", ""},
         {"\\newcount\\zkspdfoutput\r\n", "\\fi\\fi\\fi\r\n%EndZKSPreambleData\r\n\r\n\\begin{document}",
          "\\else\r\n\\usepackage[dvipdfm]{graphicx}\r\n\\fi\r\n"},
         {"\\ifx\\zksdvipdf\\zksundefined\\else"}},
        {"pdf test with driver text",
         {{}, {{81, 2}}},
         {false, true, "\\def\\x{1}", ""},
         {"\\ifx\\zksdvipdf\\zksundefined\\else\r\n\\def\\x{1}\r\n\\fi\r\n%EndZKSPreambleData"},
         {}},
        {"box for U and no extensions",
         {{}, {{16, 0x40000}}},
         {true, false, "", ""},
         {"%LITERAL\r\n%BeginZKSPreambleData\r\n\\providecommand{\\U}[1]{\\protect\\rule{.1in}{.1in}}\r\n"
          "\\DeclareGraphicsExtensions{.eps,.EPS,.ps,.PS,.png,.jpg,.gif,.bmp}\r\n%EndZKSPreambleData\r\n"},
         {}},
        // The document's own definitions win over those of the packages
        // the head adds (amsmath defines \boxed and \text).
        {"own definitions freed",
         {{{5, "\\newcommand*{\\text}[1]{#1}\r\n\\newenvironment{boxed}{}{}\\newcommand\\bare{B}\r\n"
               "\\DeclareMathOperator*{\\Res}{Res}\\newenvironment{my*}{}{}\r\n%\\newcommand{\\old}{}\r\n"
               "\\newcommandx{\\no}\\NewDocumentCommand\\cs{m}{}"}},
          {}},
         {},
         {"%LITERAL\\zksrestore\\zksretake\r\n\\let\\text\\undefined\\expandafter\\let\\csname nfss@text\\endcsname\\zksnfsstext\\let\\bare\\undefined\\let\\Res\\undefined\\let\\cs\\undefined\\let\\boxed\\undefined"
          "\\let\\endboxed\\undefined\\expandafter\\let\\csname my*\\endcsname\\undefined"
          "\\expandafter\\let\\csname endmy*\\endcsname\\undefined\r\n\\newcommand*{\\text}"},
         {"\\let\\old", "\\let\\no"}},
        {"own definitions kept when the head adds no package",
         {{{5, "\\newcommand{\\R}{}"}}, {{16, 0x20000}}},
         {},
         {"%LITERAL\\newcommand{\\R}{}"},
         {"\\undefined"}},
        {"child",
         {{{15, "parent.tex"}, {7, std::string("a\0b\0", 4)}, {5, "\\def\\y{}"}}, {{16, 0x20}}},
         {},
         {"%WYRDATA{OutputFilter=ltxport.dll}\r\n%WYRDATA{LaTeXparent=parent.tex}\r\n"
          "%WYRDATA{ChildDefaults=%\r\n%a\r\n%b\r\n%}\r\n"},
         {"\\begin{document}", "LITERAL", "\\def\\y", "amsmath"}},
    };
    for (const Case& c : cases) {
        const std::string head = Head(c.slots, c.options);
        EXPECT_NE(head.find("037<p type=\"texpara\" tag=\"Body Text\">"), std::string::npos) << c.name;
        for (const std::string& p : c.present) EXPECT_EQ(Count(head, p), 1u) << c.name << ": " << p << "\n" << head;
        for (const std::string& a : c.absent) EXPECT_EQ(Count(head, a), 0u) << c.name << ": " << a << "\n" << head;
    }
}

}  // namespace
