#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassCodeEvaluator.h"
#include "SavedBoxes.h"

namespace {

// Each case: paragraphs of the native format in the document's order, and
// what each becomes.
struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> paragraphs;
};

TEST(SavedBoxes, ABoxPrintsWhereItIsUsed)
{
    const Case cases[] = {
        {"\\setbox as the reader keeps it, used by \\box (then void) and \\copy",
         {{R"(A \QTO{setbox}{\setbox}1=\QTO{hbox}{\hbox{She}} \QTO{setbox}{\setbox}2 = \QTO{hbox}{\hbox to 3em{him}}B)", "A  B"},
          {R"(\QTO{copy}{\copy}2 and \QTO{box}{\box}1, \QTO{box}{\box}1 \QTO{copy}{\copy}2.)",
           R"(\QTO{hbox}{\hbox to 3em{him}} and \QTO{hbox}{\hbox{She}},  \QTO{hbox}{\hbox to 3em{him}}.)"}}},
        {"LaTeX's saved boxes: \\sbox, \\savebox with its options, lrbox",
         {{R"(\QTO{sbox}{\sbox{\first}{one}}\QTO{savebox}{\savebox{\second}[2cm][l]{two}}\QTO{lrbox}{\begin{lrbox}{\third}three\end{lrbox}}X)",
           "X"},
          {R"(\QTO{usebox}{\usebox{\third}} \QTO{usebox}{\usebox{\first}}\QTO{usebox}{\usebox\second})",
           R"(\QTO{hbox}{\hbox{three}} \QTO{hbox}{\hbox{one}}\QTO{hbox}{\hbox{two}})"}}},
        {"a box made by a command of the document's, saved and used inside kept TeX",
         {{R"(\QTO{center}{\begin{center}\setbox0=\pair{a & b}{c}\copy0 \box0\copy0\end{center}})",
           R"(\QTO{center}{\begin{center}\pair{a & b}{c} \pair{a & b}{c}\end{center}})"},
          {R"(\QTO{setbox}{\setbox}3=\QTO{pair}{\pair{x}{y}}\QTO{copy}{\copy}3)", R"(\QTO{pair}{\pair{x}{y}})"}}},
        {"what it leaves as written: a register nothing saved, formulas, verbatim, a definition's parameter",
         {{R"(\QTO{copy}{\copy}7 $\setbox1=\hbox{f}$ \QTv{17}{\setbox1=\hbox{v}} \QTO{newcommand}{\newcommand\keep[1]{\setbox#1=\hbox{k}}})",
           R"(\QTO{copy}{\copy}7 $\setbox1=\hbox{f}$ \QTv{17}{\setbox1=\hbox{v}} \QTO{newcommand}{\newcommand\keep[1]{\setbox#1=\hbox{k}}})"}}},
    };
    for (const Case& c : cases) {
        filtercore::SavedBoxes boxes;
        for (const auto& [paragraph, placed] : c.paragraphs) {
            std::string text = paragraph;
            boxes.Place(text);
            EXPECT_EQ(text, placed) << c.what;
        }
    }
}

// A package's command given a register number prints the box: one the
// evaluator can make holds its words, another (a command of the
// document's body, a table) the document's TeX in a group; a box set in a
// table's cell is given back at the cell's end.
TEST(SavedBoxes, PackageCommandsPrintTheBoxesTheyAreGiven)
{
    filtercore::ClassCodeEvaluator evaluator;
    evaluator.RunFile(R"(\newcommand\leaf[2]{\setbox1=\hbox{[#2: \unhcopy#1]}\box1})", "");
    evaluator.MarkFilesRead();
    filtercore::SavedBoxes boxes;
    std::string text = R"(\QTO{setbox}{\setbox}1=\QTO{hbox}{\hbox{She}}\QTO{setbox}{\setbox}2=\QTO{twotab}{\twotab{a & b}{c}})";
    boxes.Place(text, &evaluator);
    EXPECT_EQ(text, "");
    std::string cells = R"(\leaf1{x} & \leaf2{y}\\ \leaf1{z} & \leaf{3}{w})";
    filtercore::PrintClassCalls(
        cells, evaluator, [](std::string_view name, bool) { return name == "leaf"; }, false, true);
    EXPECT_EQ(cells, R"([x: She]& [y: {\twotab{a & b}{c}}]\\ [z: She]& [w: ])");
}

}  // namespace
