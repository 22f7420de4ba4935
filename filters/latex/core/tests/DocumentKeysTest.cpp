/*
 * Table-driven checks of the lookups that turn LaTeX names into numeric codes or yes/no answers:
 * document info keys, environment names, display math kinds, version numbers and class families.
 * Each table pairs an input with its expected result and streams the input on failure, so a broken
 * row names itself. Near misses sit beside the matches because the lookups differ in how much of a
 * name they compare. Two tests touch state that outlives them: the verbatim environment list,
 * which has to be emptied again, and the current filter file, which must be opened on a settings
 * file before the class checks.
 */
#include "DocumentKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "ByteBuffer.h"
#include "CommandScanner.h"
#include "FileSpec.h"
#include "FilterFile.h"

namespace {

// The lookups take a length as int beside the pointer. The text must not be null, since strlen
// reads it.
int Len(const char* text) { return static_cast<int>(std::strlen(text)); }

TEST(DocumentKeys, DocInfoKeys)
{
    // Zero means an unknown key. Case matters ("title" gives 0) and so does the whole key:
    // "Author(s)" is 101 while "Author" is 0.
    const std::pair<const char*, int> cases[] = {
        {"LaTeXstyle", 3},
        {"LaTeX", 5},
        {"Description", 9},
        {"Created", 10},
        {"LastRevised", 11},
        {"Typist", 12},
        {"Language", 14},
        {"Front Matter Setup", 17},
        {"Title", 100},
        {"Author(s)", 101},
        {"Author", 0},
        {"Subject", 105},
        {"Date", 107},
        {"Keywords", 109},
        {"Abstract", 110},
        {"PACS", 116},
        {"Comments", 0},
        {"title", 0},
        {"", 0},
    };
    for (const auto& [key, code] : cases) EXPECT_EQ(DocInfoKeyCode(key, Len(key)), code) << key;
    // The first 5 characters of "Titles" spell "Title", hence 100.
    EXPECT_EQ(DocInfoKeyCode("Titles", 5), 100) << "only the given length counts";
}

TEST(DocumentKeys, ListEnvironments)
{
    const std::pair<const char*, int> cases[] = {
        {"list", 1},        {"itemize", 2},         {"trivlist", 3}, {"enumerate", 4},
        {"description", 5}, {"thebibliography", 6}, {"itemizes", 0}, {"", 0},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(ListEnvironmentKind(name, false), kind) << name;
        EXPECT_EQ(ListEnvironmentKind(name, true), kind) << name;
    }
    // The flag only matters for "references", which then counts as kind 6, the same as
    // "thebibliography".
    EXPECT_EQ(ListEnvironmentKind("references", false), 0);
    EXPECT_EQ(ListEnvironmentKind("references", true), 6);
    EXPECT_EQ(ListEnvironmentKind(nullptr, true), 0);
}

TEST(DocumentKeys, ParagraphAndVerbatimEnvironments)
{
    // The letter after "Body Text" counts from A = 1 to J = 10, and K falls outside. Some names
    // match on their beginning ("quotes" is 30, "verse1" is 33), others only whole ("flushleftx"
    // is -1). "verbatim" gives -1 here because VerbatimEnvironmentCode answers for it.
    const std::pair<const char*, int> cases[] = {
        {"Body Text", 0},  {"Body TextA", 1},  {"Body TextB", 2},  {"Body TextJ", 10}, {"Body TextK", -1}, {"Body textB", -1},
        {"quote", 30},     {"quotes", 30},     {"quotation", 31},  {"center", 32},     {"centering", 32},  {"verse1", 33},
        {"flushleft", 35}, {"flushright", 36}, {"flushleftx", -1}, {"verbatim", -1},   {"quot", -1},       {"", -1},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(TextEnvironmentCode(name, Len(name)), code) << name;

    // Every name in the list needs its closing bar: in "code|listing" only "code" is found. An
    // empty entry ends the search, so "late" in "code||late|" is not reached.
    struct Case {
        const char* list;
        const char* name;
        int code;
    } verbatim[] = {
        {"", "verbatim", 34},
        {"", "verbatim*", 34},
        {"", "verbatimx", -1},
        {"code|listing|", "code", 34},
        {"code|listing|", "listing", 34},
        {"code|listing", "listing", -1},
        {"code|listing", "code", 34},
        {"code||late|", "late", -1},
        {"code|", "cod", -1},
        {"code|", "", -1},
    };
    for (const auto& c : verbatim) {
        // The accessor returns a reference to a shared list, so this assignment stays in force for
        // later lookups.
        VerbatimEnvironmentList() = c.list;
        EXPECT_EQ(VerbatimEnvironmentCode(c.name, Len(c.name)), c.code) << c.list << " / " << c.name;
    }
    // Leaves no extra names behind for tests that run afterwards in the same process.
    VerbatimEnvironmentList().Empty();
}

// The definitions that make an environment read its text as it stands, in
// the forms the verbatim, fancyvrb and listings packages give them.
TEST(DocumentKeys, VerbatimEnvironmentDefinitions)
{
    // The expected names use the bar-terminated form that VerbatimEnvironmentList takes. A longer
    // command such as \verbatimfont does not count as \verbatim, and a begin code that is never
    // closed yields no name.
    const std::pair<const char*, const char*> cases[] = {
        {"\\newenvironment{code}{\\verbatim}{\\endverbatim}", "code|"},
        {"\\newenvironment{code}%\n  {\\par\\small\\verbatim}% a comment\n  {\\endverbatim}", "code|"},
        {"\\newenvironment{code}[1][x]{\\Verbatim}{\\endVerbatim}", "code|"},
        {"\\newenvironment{code}{\\VerbatimEnvironment\\begin{Verbatim}[frame=single]}{\\end{Verbatim}}", "code|"},
        {"\\DefineVerbatimEnvironment{shell}{Verbatim}{xleftmargin=1em}\\lstnewenvironment { ex }{}{}", "shell|ex|"},
        {"\\newenvironment{note}{\\begin{quote}\\verbatimfont}{\\end{quote}}", ""},
        {"\\DefineVerbatimEnvironmentX{shell}{Verbatim}{}\\DefineVerbatimEnvironment{\\x}{Verbatim}{}", ""},
        {"\\newenvironment{code}{\\verbatim", ""},
    };
    for (const auto& [definitions, names] : cases) EXPECT_EQ(VerbatimDefinitionNames(definitions), names) << definitions;
}

TEST(DocumentKeys, ArraysMatricesAndDisplays)
{
    // Cases and the matrix family count as arrays only when the last argument is true.
    for (const char* name : {"cases", "matrix", "bmatrix", "Bmatrix", "pmatrix", "vmatrix", "Vmatrix", "smallmatrix"}) {
        EXPECT_TRUE(IsCasesOrMatrix(name, Len(name))) << name;
        EXPECT_TRUE(IsArrayEnvironment(name, Len(name), true)) << name;
        EXPECT_FALSE(IsArrayEnvironment(name, Len(name), false)) << name;
    }
    for (const char* name : {"xmatrix", "Matrix", "case", "smallmatrixx", ""}) { EXPECT_FALSE(IsCasesOrMatrix(name, Len(name))) << name; }
    // "arrax" and "tabulax" are accepted too, so the final letter does not decide at those
    // lengths. With eight characters it does: "tabular*" passes and "tabularx" fails.
    for (const char* name : {"array", "arrax", "tabular", "tabulax", "tabular*"}) {
        EXPECT_TRUE(IsArrayEnvironment(name, Len(name), false)) << name;
    }
    EXPECT_FALSE(IsArrayEnvironment("tabularx", 8, true));

    for (int kind = 0; kind <= 14; ++kind) {
        const char* name = DisplayMathName(kind);
        // An assertion that stops the test, because Len would otherwise read a null name.
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(DisplayMathKind(name, Len(name)), kind) << name;
        EXPECT_TRUE(IsDisplayMath(name, Len(name)));
    }
    EXPECT_STREQ(DisplayMathName(11), "multline*");
    EXPECT_EQ(DisplayMathName(15), nullptr);
    EXPECT_EQ(DisplayMathName(-1), nullptr);
    // Seven characters leave "equatio", which is no display name.
    EXPECT_EQ(DisplayMathKind("equation", 7), kNoDisplayMath);
    EXPECT_FALSE(IsDisplayMath("displaymath", 11));
}

TEST(DocumentKeys, MacroInputAndVersion)
{
    // Blanks or a tab may stand around the name, and braces are optional, but the name must be
    // complete and the command must be \input.
    const std::pair<const char*, bool> inputs[] = {
        {"\\input{wyrlatex}", true},
        {"\\input {wyrlatex}", true},
        {"  \\input\twyrlatex ", true},
        {"\\input{ wyrlatex }", true},
        {"\\input{wyrlate}", false},
        {"\\include{wyrlatex}", false},
        {"", false},
    };
    for (const auto& [text, expected] : inputs) { EXPECT_EQ(IsPreambleMacroInput(text, Len(text)), expected) << text; }
    // The part after the dot is read as a whole number, not a decimal fraction: "5.50" is 5 * 100
    // + 50 = 550, while "5.5" is 505. Both "3.0" and empty text give 351, and a value too large
    // stops at INT32_MAX.
    const std::pair<const char*, int> versions[] = {
        {"5.50", 550}, {"4.0", 400}, {"3.0", 351}, {"5.5", 505}, {"", 351}, {"99999999.99", INT32_MAX},
    };
    for (const auto& [text, version] : versions) EXPECT_EQ(ParseVersionNumber(text), version) << text;
}

// The class lists come from the settings file beside the library.
TEST(DocumentKeys, ClassFamiliesFromTheSettingsFile)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("lw_h6_keys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The stream lives in its own block so that it is flushed and closed before Open is given
        // the file.
        std::ofstream dat(dir / "latex.dat");
        dat << "[AMSBasedStyles]\namsart\namsbook\n[REVTeX4Style]\nrevtex4\n";
    }
    FilterFileState& state = CurrentFilterFile();
    ByteBuffer tokens;
    const FileSpec document((dir / "doc.tex").c_str());
    const FileSpec settings((dir / "latex.dat").c_str());
    state.Open(document, settings, 0, TextString(), TextString(), nullptr, &tokens, TextString());

    const char* line = "\\documentclass[amsbook]{article}";
    ArgumentExtent arguments[3];
    // Extents run from the opening to the closing bracket. "\documentclass" fills positions 0 to
    // 13, so "[" is at 14 and "]" at 22; the class argument in slot 1 spans 23 to 31.
    arguments[0] = {0, 14, 22};
    arguments[1] = {0, 23, 31};
    EXPECT_TRUE(IsAMSBasedClass(line, Len(line), arguments, false)) << "option text counts";
    EXPECT_FALSE(IsAMSBasedClass(line, Len(line), arguments, true)) << "only the class argument";
    const char* amsx = "\\documentclass{amsartx}";
    arguments[1] = {0, 14, 22};
    // "amsartx" matches because it begins with the listed "amsart"; the shorter "amsar" below does
    // not.
    EXPECT_TRUE(IsAMSBasedClass(amsx, Len(amsx), arguments, true));
    // The text has only 23 characters, so an extent starting at 400 must be refused rather than
    // read.
    arguments[1] = {0, 400, 410};
    EXPECT_FALSE(IsAMSBasedClass(amsx, Len(amsx), arguments, true)) << "position outside the text";
    // Without extents there is no class argument to look at, so the strict form says no; the loose
    // form below searches the text itself.
    EXPECT_FALSE(IsAMSBasedClass(amsx, Len(amsx), nullptr, true));
    EXPECT_TRUE(IsAMSBasedClass("{amsart}", 8, nullptr, false));
    EXPECT_FALSE(IsAMSBasedClass("{amsar}", 7, nullptr, false));
    EXPECT_TRUE(IsREVTeX4Class(TextString("{revtex4}")));
    EXPECT_FALSE(IsREVTeX4Class(TextString("{revtex}")));
    EXPECT_FALSE(IsREVTeX4Class(TextString()));

    int count = 0;
    state.Close(0, &count);
    // After the close the lists are let go; the next open reads them again.
    EXPECT_TRUE(IsAMSBasedClass("{amsart}", 8, nullptr, false));
    // Removed last, since the lookup after Close may need latex.dat again.
    std::filesystem::remove_all(dir);
}

}  // namespace
