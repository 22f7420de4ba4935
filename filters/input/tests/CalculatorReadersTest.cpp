// The three calculator filter libraries, each loaded by path and bound by
// ordinal: the tokens their files give.
#include "InputTestSupport.h"

namespace inputtest {
namespace {

// Runs small calculator files through the three filter libraries and compares the paragraphs they
// give. A table row holds a label, the bytes of the file and the expected tokens. Check writes the
// bytes to the scratch directory and hands the path to Library::Tokens, which opens, reads to the
// end code and closes, so one loaded library serves a whole table. The remaining tests look at
// outsized input, the recognition of a file and the state after a close.
struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> tokens;
};

class CalculatorFilters : public ScratchDir {
protected:
    // The two assertions leave Check and not the test that called it, so the loop over the cases
    // goes on after a failure. The load check must come first, because Tokens calls through the
    // bound pointers.
    void Check(const Library& library, const Case& c)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(library.Loaded());
        EXPECT_EQ(library.Tokens(Write("in.txt", c.file)), c.tokens);
    }
};

TEST_F(CalculatorFilters, MatrixAndFunctionTableFile)
{
    const std::string h = Header();
    const Library calcfx("calcfx");
    // Columns come before rows in the markup: 2 rows of 3 columns give \MATRIX{3,2}, with three
    // column groups and a closing one in \VR, and two commas in \HR for the two rows. Cells follow
    // row by row, without the label before a bar. In the function table the "x" line gives no row,
    // nor does the unfinished "4 " at the end. In the list, a line with an equals sign becomes
    // mathematics and the others stay text.
    const Case cases[] = {
        {"matrix",
         "Matrix:  2 rows, 3 columns\r\n1 2 3\r\n4 5 6\r\n\r\n",
         {h + "$\\MATRIX{3,2}{c}\\VR{,,l,,,}{,,l,,,}{,,l,,,}{,,,,,}\\HR{,,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\CELL{5}\\CELL{6}$"}},
        {"labelled rows",
         "Matrix:  1 rows, 2 columns\r\n1 | 0.5 2\r\n",
         {h + "$\\MATRIX{2,1}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}\\HR{,}\\CELL{0.5}\\CELL{2}$"}},
        {"two matrices",
         "Matrix:  1 rows, 1 columns\r\n7\r\n\r\nMatrix:  1 rows, 1 columns\r\n8\r\n",
         {h + "$\\MATRIX{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{,}\\CELL{7}$", h + "$\\MATRIX{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{,}\\CELL{8}$"}},
        {"bracket line ends the import",
         "Matrix:  1 rows, 1 columns\r\n7\r\n\r\n[0 | 1 2]\r\nMatrix:  1 rows, 1 columns\r\n9\r\n",
         {h + "$\\MATRIX{1,1}{c}\\VR{,,l,,,}{,,,,,}\\HR{,}\\CELL{7}$"}},
        {"function table",
         "Function Table\r\nY1=X^2\r\n# comment\r\n------\r\n1 1\r\nx\r\n2 4\r\n4 ",
         {h + "Function Table", h + "$\\limfunc{Y1}=X^2 $",
          h + "$\\MATRIX{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}\\HR{,,}\\CELL{1}\\CELL{1}\\CELL{2}\\CELL{4}$"}},
        {"list", "List 1\r\n\r\na=b\r\n3 \xAA\r\n", {h + "List 1", h + "$a=b $", h + "3 ^2"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) Check(calcfx, c);
}

// Sizes written in the file never make a token beyond the token buffer.
TEST_F(CalculatorFilters, HugeDeclaredSizesStayWithinTheToken)
{
    const Library calcfx("calcfx");
    const Library calcrpn("calcrpn");
    // The matrix is opened with two brackets and never closed, so the 300,000 empty lines that
    // follow still fall inside it.
    std::string manyRows = "%%HP: T(3);\r\n[[ 1 2 ]\r\n";
    for (int i = 0; i < 300000; ++i) manyRows += "\r\n";
    // The matrix head alone passes the token's size: nothing is imported.
    EXPECT_TRUE(calcfx.Tokens(Write("in.txt", "Matrix:  444444444 rows, 2147483647 columns\r\n1 2\r\n")).empty());
    // The pairs hold pointers, since a copied Library would free the same handle a second time.
    for (const auto& [library, file] :
         {std::pair{&calcfx, std::string("Function Table\r\n---\r\n1 2\r\n-99999999999 ")}, std::pair{&calcrpn, manyRows}}) {
        const std::vector<std::string> tokens = library->Tokens(Write("in.txt", file));
        // Without a token the loop below would check nothing and pass.
        ASSERT_FALSE(tokens.empty());
        for (const std::string& t : tokens) {
            EXPECT_EQ(t.compare(0, Header().size(), Header()), 0);
            EXPECT_LE(t.size(), kTokenBufferSize);
        }
    }
}

TEST_F(CalculatorFilters, FunctionProgramAndMatrixFile)
{
    const std::string h = Header();
    const Library calcgraph("calcgraph");
    // A matrix of one value comes out as plain $5$, and rows of unequal length give an error
    // paragraph instead of an empty list. In a function, 1.5E3 becomes 1.5*10^{3} while 2E-3 stays
    // as written. In a program both the numbers and the backslash codes stay untouched. The lines
    // of either are joined with nothing between them.
    const Case cases[] = {
        {"matrix", "[A]\n1 2\n3 4\n", {h + "$\\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{,,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}$"}},
        {"single value", "\n  [B]\n5\n", {h + "$5$"}},
        {"ragged rows", "[C]\n1 2\n3 4 5\n", {h + "Error bringing in file"}},
        {"function", "(Y1)\n1.5E3\n+1.5E3 X\n2E-3\n\\theta\\+1\n", {h + "$\\limfunc{Function}1.5*10^{3}+1.5*10^{3} X2E-3\\theta +1$"}},
        {"program", ":Prgm\n\\theta\\+1\n1.5E3\n", {h + "\\theta\\+11.5E3"}},
        {"only the first line", "[A]\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) Check(calcgraph, c);
}

TEST_F(CalculatorFilters, TranslationCodeFile)
{
    const std::string h = Header();
    const Library calcrpn("calcrpn");
    const std::string head = "%%HP: T(3)A(R)F(.);\r\n";
    // The parentheses of an argument turn into braces, and the matching one is found by nesting,
    // even on a later line: (X+, then (2)*3) gives \sqrt{X+(2)\ast 3}. An empty line separates
    // paragraphs. Without the header mark in capitals nothing is imported.
    const Case cases[] = {
        {"function", head + "'SIN(X)'\r\n", {h + "$\\sin (X)$"}},
        {"braced arguments", head + "\\v/(X+1)+INV(Y)\r\n", {h + "$\\sqrt{X+1}+\\frac{1}{Y}$"}},
        {"argument over lines", head + "\\v/(X+\r\n(2)*3)\r\n", {h + "$\\sqrt{X+(2)\\ast 3}$"}},
        {"greek", head + "\\GD+\\Gd+\\pi\r\n", {h + "$\\Delta +\\delta +\\pi$"}},
        {"matrix",
         head + "[[ 1 2 ]\r\n [ 3 4 ]]\r\n",
         {h + "$\\MATRIX{2,2}{c}\\VR{,,l,,,}{,,l,,,}{,,,,,}\\HR{,,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}$"}},
        {"two paragraphs", head + "A\r\n\r\nB\r\n", {h + "$A$", h + "$B$"}},
        {"header mark in lower case", "%%hp: T(3);\r\nX\r\n", {}},
        {"no header", "X\r\n", {}},
    };
    for (const Case& c : cases) Check(calcrpn, c);
    EXPECT_EQ(calcrpn.Get<FFilterFileIsValidProc>(11)(Spec(Write("a.txt", head)), 0, nullptr), 1);
    // The four characters of the mark alone are not enough to be recognised.
    EXPECT_EQ(calcrpn.Get<FFilterFileIsValidProc>(11)(Spec(Write("b.txt", "%%HP")), 0, nullptr), 0);
}

TEST_F(CalculatorFilters, CalculatorsCloseWhateverTheDirection)
{
    for (const char* name : {"calcfx", "calcgraph", "calcrpn"}) {
        SCOPED_TRACE(name);
        const Library library(name);
        ASSERT_TRUE(library.Loaded());
        EXPECT_EQ(library.Get<FFilterDataProc>(5)(), 0u);
        EXPECT_EQ(library.Get<FFilterGetTypeProc>(12)(), 5);
        // The same file opens in the three libraries, and its empty line leaves a second paragraph
        // unread at the close.
        ASSERT_EQ(library.Open(Write("in.txt", "%%HP: T(3);\r\nline\r\n\r\nline\r\n")), 1);
        ASSERT_NE(library.Token()->code, kTokenEnd);
        // Starts away from zero, so that the 0 checked below must have been written by Close.
        int count = 3;
        EXPECT_EQ(library.Close(kFilterWrite, &count), 0);
        EXPECT_EQ(count, 0);
        // The second paragraph is gone: after the close the library reports the end code.
        EXPECT_EQ(library.Token()->code, kTokenEnd);
    }
}

}  // namespace
}  // namespace inputtest
