#include "KeptTables.h"

#include "DocumentMacros.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Line ends as the reader keeps them in a kept environment.
std::string Kept(std::string text)
{
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    return text;
}

TEST(KeptTables, ALongTableIsTheRowsOfOnePage)
{
    const std::string longtable = Kept("\\begin{longtable}[l]{l r}\n"
                                       "\\caption{Alpha \\label{tab:a}values}\\\\\n"
                                       "\\hline\n"
                                       "Sample & Value\\\\\n"
                                       "\\endfirsthead\n"
                                       "\\multicolumn{2}{l}{continued}\\\\\n"
                                       "Sample & Value\\\\\n"
                                       "\\endhead\n"
                                       "\\multicolumn{2}{r}{turn over}\\\\\n"
                                       "\\endfoot\n"
                                       "\\hline\n"
                                       "\\endlastfoot\n"
                                       "Amber & $x^{2}$\\\\\n"
                                       "Basalt & 17\\\\\n"
                                       "\\end{longtable}\n");
    std::string text = "\\QTO{longtable}{" + longtable + "}";
    filtercore::KeptTablesAsTables(text);
    const std::string table = "\\TABLE{2,3}{c}\\VR{,,l,,,}{,,r,,,}{,,,,,}\\HR{\\hline , , ,\\hline }"
                              "\\CELL{Sample}\\CELL{Value}\\CELL{Amber}\\CELL{$x^{2}$}\\CELL{Basalt}\\CELL{17}";
    EXPECT_EQ(text, "\\FRAME{f    xT }{}{}{}{\\Qct{Alpha values}}{\\Qlt{tab:a}}{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >" +
                        table + "}}");
}

TEST(KeptTables, KeptEnvironmentsBecomeTables)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // Without a caption a long table is the table alone; the foot is the last foot when there is no other.
        {"a \\QTO{longtable}{\\begin{longtable}{c}x\\\\\\endhead y\\\\\\endfoot z\\\\\\end{longtable}} b",
         "a \\TABLE{1,3}{c}\\VR{,,c,,,}{,,,,,}\\HR{ , , ,}\\CELL{x}\\CELL{z}\\CELL{y} b"},
        // A table with notes: caption, the table with its marks raised, the notes under it.
        {"\\QTO{threeparttable}{\\begin{threeparttable}\\caption{Beta}\\centering\\begin{tabular}{l}Item\\tnote{a}\\\\\\end{tabular}"
         "\\begin{tablenotes}\\item[a] By hand.\\item Twice.\\end{tablenotes}\\end{threeparttable}}",
         "\\FRAME{f    xT }{}{}{}{\\Qct{Beta}}{}{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{ ,}"
         "\\CELL{Item\\QTO{textsuperscript}{\\textsuperscript{a}}}}\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >"
         "\\QTO{textsuperscript}{\\textsuperscript{a}} By hand. \\newline Twice.}}"},
        // Text of the environment besides its parts is kept, before the table.
        {"\\QTO{threeparttable}{\\begin{threeparttable}Source: survey\\begin{tabular}{l}x\\end{tabular}\\end{threeparttable}}",
         "\\FRAME{f    xT }{}{}{}{}{}{}{\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >Source: survey}"
         "\\PARA{038<p type=\"texpara\" tag=\"Body Text\" >\\TABLE{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{ ,}\\CELL{x}}}"},
        // A table given its width first: its rows with the columns' alignments (X and tabulary's L are
        // left-aligned paragraphs, its C and R centred and right-aligned); one without its width stays.
        {"\\QTO{tabularx}{\\begin{tabularx}{\\textwidth}{l|X}a&b\\end{tabularx}}",
         "\\TABLE{2,1}{c}\\VR{,,l,,,}{1,,l,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL{b}"},
        {"\\QTO{tabulary}{\\begin{tabulary}{5cm}{CR}a&b\\end{tabulary}}",
         "\\TABLE{2,1}{c}\\VR{,,c,,,}{,,r,,,}{,,,,,}\\HR{ ,}\\CELL{a}\\CELL{b}"},
        {"\\QTO{tabularx}{\\begin{tabularx}{lX}a&b\\end{tabularx}}", "\\QTO{tabularx}{\\begin{tabularx}{lX}a&b\\end{tabularx}}"},
        // What the table object cannot hold stays as written: a spanning cell beside other text, a table
        // that does not end, a threeparttable without a tabular, another kept environment.
        {"\\QTO{longtable}{\\begin{longtable}{l}\\addlinespace\\multicolumn{1}{c}{a}\\\\\\end{longtable}}",
         "\\QTO{longtable}{\\begin{longtable}{l}\\addlinespace\\multicolumn{1}{c}{a}\\\\\\end{longtable}}"},
        {"\\QTO{longtable}{\\begin{longtable}{l}a\\\\}", "\\QTO{longtable}{\\begin{longtable}{l}a\\\\}"},
        {"\\QTO{threeparttable}{\\begin{threeparttable}\\begin{tabularx}{l}a\\end{tabularx}\\end{threeparttable}}",
         "\\QTO{threeparttable}{\\begin{threeparttable}\\begin{tabularx}{l}a\\end{tabularx}\\end{threeparttable}}"},
        {"\\QTO{center}{\\begin{center}a\\end{center}}", "\\QTO{center}{\\begin{center}a\\end{center}}"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::KeptTablesAsTables(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// An environment that opens a tabular (as the document's code answers) is
// a table whose column format follows its \begin; another is left alone.
TEST(KeptTables, AnEnvironmentThatOpensATabular)
{
    const auto opens = [](std::string_view name) { return name == "tree"; };
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\QTO{tree}{\\begin{tree}{*2c}&top\\\\[2ex]left&right\\end{tree}}",
         "\\TABLE{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , [2ex],}\\CELL{}\\CELL{top}\\CELL{left}\\CELL{right}"},
        // The tabular's position before its column format places it and prints nothing.
        {"\\QTO{tree}{\\begin{tree}[t]{*2c}&top\\\\[2ex]left&right\\end{tree}}",
         "\\TABLE{2,2}{t}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , [2ex],}\\CELL{}\\CELL{top}\\CELL{left}\\CELL{right}"},
        // Rows wider than the format: a command of the document's hides their ends.
        {"\\QTO{tree}{\\begin{tree}{cc}a&b\\End c&d\\end{tree}}", "\\QTO{tree}{\\begin{tree}{cc}a&b\\End c&d\\end{tree}}"},
        // Without its column format it is no table.
        {"\\QTO{tree}{\\begin{tree}a&b\\end{tree}}", "\\QTO{tree}{\\begin{tree}a&b\\end{tree}}"},
        {"\\QTO{grove}{\\begin{grove}{cc}a&b\\end{grove}}", "\\QTO{grove}{\\begin{grove}{cc}a&b\\end{grove}}"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::KeptTablesAsTables(text, opens);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace

namespace {

// A command of the document's own that only sets a tabular (in a box, as a
// gloss's word over its translation) is that table; one that sets more, or
// a command the document does not define, stays as the reader kept it.
TEST(KeptTables, ACommandOfTheDocumentThatSetsATabular)
{
    const filtercore::DocumentMacros macros = filtercore::DocumentMacros::FromPreamble(
        "\\newcommand{\\pair}[2]{\\hbox{\\begin{tabular}[t]{@{}c@{}}#1\\\\ #2\\end{tabular}}}"
        "\\newcommand{\\bare}[1]{\\begin{tabular}{l}#1\\end{tabular}}"
        "\\newcommand{\\more}[2]{see \\begin{tabular}{c}#1\\\\ #2\\end{tabular}}");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\\QTO{pair}{\\pair{Haus}{house}}", "\\TABLE{1,2}{t}\\VR{,@{},c,,,}{,@{},,,,}\\HR{ , ,}\\CELL{Haus}\\CELL{house}"},
        {"\\QTO{bare}{\\bare{Haus}}", "\\TABLE{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{ ,}\\CELL{Haus}"},
        // A saved box printed in a group where a package's command uses it.
        {"a {\\pair{Haus}{house}} b", "a {\\TABLE{1,2}{t}\\VR{,@{},c,,,}{,@{},,,,}\\HR{ , ,}\\CELL{Haus}\\CELL{house}} b"},
        {"{\\pair{Haus}{house} and more}", "{\\pair{Haus}{house} and more}"},
        {"\\QTO{more}{\\more{Haus}{house}}", "\\QTO{more}{\\more{Haus}{house}}"},
        {"\\QTO{other}{\\other{Haus}{house}}", "\\QTO{other}{\\other{Haus}{house}}"},
        // A definition's body prints nothing where it stands: its tabular is no table there.
        {"\\newcommand{\\two}[2]{\\begin{tabular}{c}#1\\\\ #2\\end{tabular}} \\def\\one#1.{\\begin{tabular}{l}#1\\end{tabular}}",
         "\\newcommand{\\two}[2]{\\begin{tabular}{c}#1\\\\ #2\\end{tabular}} \\def\\one#1.{\\begin{tabular}{l}#1\\end{tabular}}"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        filtercore::KeptTablesAsTables(text, {}, nullptr, &macros);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

}  // namespace
