// Formulas (MathML through the converter, pictures through the host),
// equation rows and graphics frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "EquationRows.h"
#include "FragmentTestSupport.h"
#include "FrameWriter.h"
#include "HtmlHead.h"
#include "MathOutput.h"

namespace webemit {
namespace {

using writerframe::OutputText;

// ------------------------------------------------------------ equation rows

// Rows of cells written as the grammar's actions write them.
std::string Rows(EquationWriter& w, const std::vector<std::vector<std::string>>& rows, int numbering = 1, const std::string& label = "")
{
    // Holds the finished rows. It must outlive the loop, since AppendEquationRow adds to what the
    // earlier rows left in it.
    OutputText all;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The work is done from the inside out, as a parser would: the cells are complete in a
        // fragment of their own before the row is built from them, and the row before it is
        // appended.
        const OutputText cells = Into([&] {
            w.BeginRowCells();
            for (const std::string& c : rows[r]) w.WriteRowCell(Text(c));
        });
        // Row r carries the extra space [r+1 pt] for the line break after it. With three rows,
        // [1pt] and [2pt] show up in the result and [3pt] does not, because no row follows the
        // last.
        const OutputText row = Into(
            [&] { w.WriteEquationRow(cells, numbering, Text("A"), Text(label), Text("[" + std::to_string(r + 1) + "pt]")); });
        // Set by hand rather than through Into, whose one-argument form would start a new fragment
        // for every row.
        writerframe::SetCurrentFragment(&all);
        w.AppendEquationRow(row);
        writerframe::SetCurrentFragment(nullptr);
    }
    return all.text;
}

TEST(EquationRows, RowsCellsTagsAndLabels)
{
    writerframe::TranslationMode mode;
    EquationWriter w;
    w.BeginEquation(mode);
    EXPECT_EQ(mode.Mode(), 1);
    w.SetEquationKind(2);
    // Numbering 1 adds neither a tag nor \nonumber, so only cell separators and line breaks are
    // seen here.
    EXPECT_EQ(Rows(w, {{"a", "b"}, {"c", "d"}, {"e", "f"}}), "a & b\\\\[1pt]c & d\\\\[2pt]e & f");
    w.EndEquation();

    w.BeginEquation(mode);
    w.SetEquationKind(0);
    // Numbering 3 takes the tag text, the A passed by Rows, and writes it as \tag*. The label
    // follows the tag and is also remembered by the writer, which the next check reads back.
    EXPECT_EQ(Rows(w, {{"x"}}, 3, "eq:one"), "x\\tag*{A}\\label{eq:one}");
    EXPECT_EQ(w.EquationLabel(), "eq:one");
    // The remembered label outlasts the row that set it. Without this call the last check, after a
    // row with an empty label, could still find eq:one.
    w.ClearEquationLabel();
    EXPECT_EQ(Rows(w, {{"y"}}, 0), "y\\nonumber");
    EXPECT_EQ(w.EquationLabel(), "");
}

TEST(EquationRows, AmpersandsSymbolsAndTheorems)
{
    EquationWriter w;
    EXPECT_EQ(Into([&] { w.WriteAmpersand(); }).text, "&amp;");  // outside equations: text of the page

    writerframe::TranslationMode mode;
    w.BeginEquation(mode);
    w.SetEquationKind(1);
    const OutputText cell = Into([&] {
        w.BeginRowCells();
        w.WriteAmpersand();
        w.WriteAmpersand();
    });
    EXPECT_EQ(cell.text, " & ");  // only the first of a cell survives

    // Code 94 comes out as the character itself, while 65 keeps its \symbol command, so not every
    // code is turned into a character.
    EXPECT_EQ(Into([&] { w.WriteSymbol(Text("94")); }).text, "^");
    EXPECT_EQ(Into([&] { w.WriteSymbol(Text("65")); }).text, "\\symbol{65}");
    EXPECT_EQ(Into([&] { w.WriteRoot(Text("3"), Text("x")); }).text, "\\sqrt[3]{x}");
    EXPECT_EQ(Into([&] { w.WriteStackedSubscript(Text("i\\\\j")); }).text, "_{\\substack{i\\\\j}}");
    // The preamble is the only thing that varies: a theorem it already declares is written behind
    // a percent sign, as LaTeX rejects a second \newtheorem for the same name.
    const auto theorem = [&](const std::string& preamble) {
        return Into([&] { w.WriteNewTheorem(Text("thm"), Text(""), Text("Theorem"), preamble); }).text;
    };
    EXPECT_EQ(theorem("\\newtheorem{thm}{Theorem}"), "%\\newtheorem{thm}{Theorem}");
    EXPECT_EQ(theorem(""), "\\newtheorem{thm}{Theorem}");
}

// ------------------------------------------------------------ pictures

class FakeHost : public PictureHost {
public:
    // The fake host only records what it is asked and gives back the preset fields below, so a
    // test sets those fields before the call and reads the records after it.
    void PreparePicture(int number, int kind) override { prepared.push_back({number, kind}); }
    std::string MakePicture(const std::string& source, PictureInfo& out) override
    {
        sources.push_back(source);
        out = info;
        return path;
    }
    bool PrepareFrame(int number, bool plot) override
    {
        frames.push_back({number, plot});
        return frameFormat;
    }
    // The string argument is left untouched; the return value alone tells the caller what was
    // exported, and kFrameNumberedFile goes with the name from NumberedFileName.
    int ExportFrame(std::string&) override { return kind; }
    std::string NumberedFileName() const override { return path; }
    double PixelsPerMmX() const override { return 4; }
    double PixelsPerMmY() const override { return 4; }

    PictureInfo info;
    std::string path = "/out/page__1.png";
    int kind = kFrameNumberedFile;
    bool frameFormat = true;
    std::vector<std::pair<int, int>> prepared;
    std::vector<std::pair<int, bool>> frames;
    std::vector<std::string> sources;
};

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MathServices s;
        s.exportFlags2 = kMathAsPictures;
        // The services keep a bare pointer to a member of the fixture. TearDown therefore installs
        // empty services before the fixture, and the host with it, is destroyed.
        s.pictures = &host;
        s.outputPath = "/out/page.htm";
        // The text before the first bar is a printf-like format; the names after it fill its
        // placeholders in order, so the first %d takes the width and the last one the negated
        // depth.
        s.translations = {{"inlineMathGraphics", "<span class=\"inline-math-graphics\"><img width=\"%dpx\" height=\"%dpx\" "
                                                 "src=\"%s\" alt=\"%s\" style=\"vertical-align:%dpx\"/></span>|<width>|<height>|"
                                                 "<graphicSource>|<graphicAltText>|<minusDepth>"}};
        SetMathServices(s);
        // The picture count lives outside the fixture, so it is put back here; the numbers
        // expected below would otherwise depend on the tests run earlier.
        ResetPictureNumber();
    }
    void TearDown() override { SetMathServices(MathServices{}); }
    FakeHost host;
};

TEST_F(PictureTest, DisplayedPicturesCarryIdAltAndWmfHeight)
{
    const std::string p = "012345<p tag=\"Body Text\">$" + std::string(18, 'x') + "$ and more";
    // The end position is inclusive: from s to s + 19 the formula is 20 characters long, two
    // dollars and 18 letters.
    const int s = static_cast<int>(p.find('$')), e20 = s + 19;
    host.info = PictureInfo{100, 40, 50, 200, 0, ".WMF"};
    // The first two arguments span the paragraph tag, from position 6 up to the character before
    // the formula. The label becomes the id, with its quote escaped for the attribute.
    const std::string display = Into([&] { MathAsImage(6, s - 1, s, e20, p, true, "eq\"1", ""); }).text;
    EXPECT_EQ(display, "<span class=\"displayed\"><img id=\"eq&quot;1\" height=\"80\" src=\"page__1.png\" alt=\"$" + std::string(18, 'x') +
                           "$\" /></span>");
    // The tag travels with the formula: the source starts at position 6, so the six digits in
    // front are left out, and it runs to the closing dollar.
    EXPECT_EQ(host.sources.back(), "\n\t\n" + p.substr(6, static_cast<std::size_t>(s - 6 + 20)));
    EXPECT_EQ(host.prepared, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));

    host.info.extension = ".png";
    // One character more, 21 instead of 20, and the alternative text falls back to MATH. The empty
    // label gives no id, the .png extension no height, and the last argument is copied into the
    // element as it stands.
    const std::string longer = Into([&] { MathAsImage(0, 0, s, e20 + 1, p, true, "", "border=\"none\""); }).text;
    EXPECT_EQ(longer, "<span class=\"displayed\"><img border=\"none\" src=\"page__1.png\" alt=\"MATH\" /></span>");
    // With 0, 0 for the tag there is nothing to put in front, and the source is the formula alone.
    EXPECT_EQ(host.sources.back(), p.substr(static_cast<std::size_t>(s), 21));
}

TEST_F(PictureTest, InlinePicturesSitOnTheBaseline)
{
    // A depth of 0.25 of the height 40 is 10, so the picture is lowered by 10 pixels and its
    // baseline meets that of the text.
    host.info = PictureInfo{30, 40, 100, 100, 0.25, ".png"};
    const std::string p = "$a<b$";
    EXPECT_EQ(Into([&] { MathAsImage(0, 0, 0, 4, p, false, "", ""); }).text,
              "<span class=\"inline-math-graphics\"><img width=\"30px\" height=\"40px\" "
              "src=\"page__1.png\" alt=\"$a&lt;b$\" style=\"vertical-align:-10px\"/></span>");
}

TEST(ItemTemplates, BreaksOtherElementsAndPlainFormats)
{
    inlineGraphicFormatter f;
    f.height = 10;
    // Break elements leave the text and become marks, an element that is not known stays as
    // written, and %d takes the height 10, which gives c10 at the end.
    const OutputText t = Into([&] { ExpandItemTemplate(f, "a<zksBreakIndent>b<zksOther>c<zksBreak>%d|<height>"); });
    EXPECT_EQ(t.text, "ab<zksOther>c10");
    ASSERT_EQ(t.marks.size(), 2u);
    EXPECT_EQ(t.marks[0].indentDelta, 3);
    EXPECT_TRUE(t.marks[1].forced);
    // A template without a bar has no values to fill in and passes through unchanged.
    EXPECT_EQ(Into([&] { ExpandItemTemplate(f, "plain"); }).text, "plain");
}

// ------------------------------------------------------------ MathML

class MathMLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = LW_RUNTIME_DIR;
        // Skipping leaves SetUp at once, but TearDown still runs; library_ is then null, which is
        // why TearDown tests it before freeing.
        if (!std::filesystem::exists(dir + "/mlbridge-js/node_modules"))
            GTEST_SKIP() << "the MathML converter's MathJax (installed by build.sh) is missing";
        library_ = lwp::LoadLibraryPath(dir + "/mlbridge.so");
        ASSERT_NE(library_, nullptr);
        using InitializeFn = int (*)(const char*, const char*, const char* const*);
        // A symbol looked up by name carries no type, so InitializeFn has to match the library's
        // function exactly; the compiler cannot check it.
        auto init = reinterpret_cast<InitializeFn>(lwp::GetProcByName(library_, "Initialize"));
        ASSERT_NE(init, nullptr);
        MathServices s;
        s.exportFlags2 = kMathAsMathMLBit;
        s.converter = library_;
        s.mathmlSettings.assign(20, "");
        // Entries 1 and 2 open a displayed and an inline formula, and entry 19 closes both, as the
        // expected texts below show. The rest stay empty but must exist, since all 20 are passed
        // on.
        s.mathmlSettings[0] = "html";
        s.mathmlSettings[1] = "<math display=\"block\">";
        s.mathmlSettings[2] = "<math>";
        s.mathmlSettings[19] = "</math>";
        // A pointer, not a copy: a test can change indent_ after SetUp and the next conversion
        // sees it.
        s.indentLevel = &indent_;
        const char* values[20];
        // The pointers borrow the strings held by s, so they are taken and handed to init before s
        // is moved away.
        for (int i = 0; i < 20; ++i) values[i] = s.mathmlSettings[static_cast<std::size_t>(i)].c_str();
        ASSERT_EQ(init((dir + "/").c_str(), "mml:", values), 0);
        SetMathServices(std::move(s));
    }
    void TearDown() override
    {
        // The services hold the library handle, so they are replaced first; the other way round
        // they would for a moment name an unloaded library.
        SetMathServices(MathServices{});
        if (library_) lwp::FreeLibrary(library_);
    }
    lwp::LibraryHandle library_ = nullptr;
    int indent_ = 0;
};

TEST_F(MathMLTest, FormulasBecomeMathElements)
{
    const std::string p = "see $x^2$ here";
    // Positions 4 and 8 are the two dollars themselves, both included in the range.
    EXPECT_EQ(Into([&] { ConvertMath(p, 4, 8, false, ""); }).text, "<math>\n<msup><mi>x</mi><mn>2</mn></msup>\r\n   </math>");
    // Without a picture maker in the host, pictures are not possible.
    EXPECT_EQ(Into([&] { MathAsImage(0, 0, 4, 8, p, false, "", ""); }).text, "<math>\n<msup><mi>x</mi><mn>2</mn></msup>\r\n   </math>");
    // The closing tag now stands six spaces in, against three at level 0. The label goes into the
    // opening tag as an escaped id.
    indent_ = 6;
    EXPECT_EQ(Into([&] { ConvertMath(p, 4, 8, true, "e<1>"); }).text,
              "<math display=\"block\" id=\"e&lt;1&gt;\" >\n<msup><mi>x</mi><mn>2</mn></msup>\r\n      </math>");
}

TEST_F(MathMLTest, TheDocumentsOwnCommandsAreKnown)
{
    const std::string p = "$\\abs{x}+\\wt{y}+\\half$";
    const auto convert = [&] { return Into([&] { ConvertMath(p, 0, static_cast<int>(p.size()) - 1, false, ""); }).text; };
    // Before any definition the same formula is refused and comes out as its TeX source, which
    // proves that the success further down is due to the definitions.
    EXPECT_NE(convert().find("tex-source"), std::string::npos);
    // Mixes three ways of defining a command with one definition that breaks off at the end of the
    // text; the broken one must not cost the others.
    DefineDocumentMacros("\\usepackage{amsmath}\r\n\\newcommand{\\abs}[1]{\\left|#1\\right|}\r\n"
                         "\\DeclareMathOperator{\\wt}{wt}\r\n\\def\\half{\\frac12}\r\n\\newcommand{\\broken}[1]{");
    const std::string mathml = convert();
    EXPECT_EQ(mathml.find("tex-source"), std::string::npos) << mathml;
    EXPECT_NE(mathml.find("<mi>wt</mi>"), std::string::npos) << mathml;
    // A definition met in the body joins those of the preamble.
    const std::string body = "$\\abs{\\pets}$";
    // The formula needs \abs from the preamble and \pets from here, so it converts only if adding
    // keeps what was defined before.
    AddDocumentMacros("\\newcommand{\\pets}{a,b}");
    const std::string both = Into([&] { ConvertMath(body, 0, static_cast<int>(body.size()) - 1, false, ""); }).text;
    EXPECT_EQ(both.find("tex-source"), std::string::npos) << both;
    // The next export (another document, the same converter) knows none of
    // them: each export defines its own document's commands.
    DefineDocumentMacros("");
    EXPECT_NE(convert().find("tex-source"), std::string::npos);
}

// Formulas handed to the converter ahead of the translation: each answer
// lands with its own formula, a broken one spoils none other, and a
// formula that a definition met in the body changes meanwhile is converted
// as it reads then.
TEST_F(MathMLTest, FormulasConvertedAheadLandWithTheirOwn)
{
    // The repeated x^2 checks that equal formulas each get their answer, and the unclosed \frac
    // stands between good ones so that a shifted answer would show. \pets is not yet defined when
    // both paragraphs are converted ahead.
    const std::vector<std::string> paragraphs = {
        "037<p type=\"texpara\" tag=\"Body Text\">a $x^2$ b $\\frac{a$ c $\\pets$ d $y_1$ e $x^2$",
        "037<p type=\"texpara\" tag=\"Body Text\">f $\\pets$ g $y_1$ h $x^2$",
    };
    ConvertFormulasAhead(paragraphs);
    const auto formulas = [](const std::string& p) {
        std::vector<std::string> out;
        // The inner find gives the closing dollar, the outer one the next opening dollar. For "a
        // $x$ b $y$" at goes from 2 to 8, passing the close at 4. The dollars must come in pairs.
        for (std::size_t at = p.find('$'); at != std::string::npos; at = p.find('$', p.find('$', at + 1) + 1)) {
            const std::size_t close = p.find('$', at + 1);
            out.push_back(Into([&] { ConvertMath(p, static_cast<int>(at), static_cast<int>(close), false, ""); }).text);
        }
        return out;
    };
    const std::string square = "<math>\n<msup><mi>x</mi><mn>2</mn></msup>\r\n   </math>";
    const std::string y1 = "<math>\n<msub><mi>y</mi><mn>1</mn></msub>\r\n   </math>";
    EXPECT_EQ(formulas(paragraphs[0]), (std::vector<std::string>{square, "<code class=\"tex-source\">$\\frac{a$</code>",
                                                                 "<code class=\"tex-source\">$\\pets$</code>", y1, square}));
    // Comes between the two paragraphs on purpose: \pets was refused in the first, and the second
    // must not reuse that answer, while y_1 and x^2 stay the same.
    AddDocumentMacros("\\newcommand{\\pets}{a,b}");
    EXPECT_EQ(formulas(paragraphs[1]), (std::vector<std::string>{"<math>\n<mi>a</mi><mo>,</mo><mi>b</mi>\r\n   </math>", y1, square}));
}

TEST_F(MathMLTest, RejectedFormulasKeepTheirTex)
{
    // One formula fails on its syntax, the other on a command nobody defined; both keep their
    // dollars in the output.
    for (const std::string bad : {"$\\frac{a$", "$\\nosuchcommand x$"})
        EXPECT_EQ(Into([&] { ConvertMath(bad, 0, static_cast<int>(bad.size()) - 1, false, ""); }).text,
                  "<code class=\"tex-source\">" + EscapeHtml(bad) + "</code>")
            << bad;
}

// ------------------------------------------------------------ frames

TEST(FrameDimensions, UnitsAndPlacement)
{
    Dimension cm, mm, pt;
    ParseDimension("2.5cm", cm);
    ParseDimension("25mm", mm);
    ParseDimension("12pt", pt);
    EXPECT_DOUBLE_EQ(UnitToMillimetres(cm.value, cm.unit), UnitToMillimetres(mm.value, mm.unit));
    // TeX points, 72.27 to the inch: 12 * 25.4 / 72.27 is 4.2175, where 72 to the inch would give
    // 4.2333.
    EXPECT_NEAR(UnitToMillimetres(pt.value, pt.unit), 4.2175, 1e-4);
    Dimension kept{3, kIn};
    // The number has no unit, so the inches set beforehand must survive.
    ParseDimension("7", kept);
    EXPECT_EQ(kept.unit, kIn);

    FrameWriter w;
    w.ParseFrameOptions("htbpfd", "3in", "2in", "0pt");
    // The placement letters come out in the order p, t, b, h whatever their order in the input; f
    // and d are not among them, and display is reported on its own.
    EXPECT_EQ(w.Frame().floatPlacement, "ptbh");
    EXPECT_TRUE(w.Frame().display);
}

// The unit is the one right after the number; a length without one (a
// register, a font-relative unit) keeps the unit it had.
TEST(FrameDimensions, TheUnitFollowsTheNumber)
{
    // \linewidth contains the letters "in", so a search through the whole text would wrongly find
    // inches. "2 PT" shows that a space and capitals do not matter.
    const struct {
        const char* text;
        double value;
        int unit;
    } cases[] = {
        {"0.5\\linewidth", 0.5, kMm},
        {"2 PT", 2, kPt},
        {"1.5bp", 1.5, kBp},
        {"3em", 3, kMm},
        {"10sp", 10, kSp},
        {"4pc", 4, kPc},
        {"-1dd", -1, kDd},
    };
    for (const auto& c : cases) {
        // Starts from 9 mm: the value is replaced in every case, while mm remains where no known
        // unit follows the number.
        Dimension d{9, kMm};
        ParseDimension(c.text, d);
        EXPECT_DOUBLE_EQ(d.value, c.value) << c.text;
        EXPECT_EQ(d.unit, c.unit) << c.text;
    }
}

TEST(FrameDimensions, ScaleAgainstTheNaturalSize)
{
    struct Case {
        const char* width;
        bool aspect;
        bool scaled;
        bool widthKept;
    } cases[] = {{"\"3in\"", false, false, true}, {"\"4in\"", false, true, true}, {"\"4in\"", true, true, false}};
    // The natural size is 3in by 2in. Width 3in needs no scaling and 4in does; when the aspect
    // ratio is kept, the width comes back as 0 and the height alone sets the scale.
    for (const Case& c : cases) {
        FrameWriter w;
        // The values keep their own quotation marks, as they stand in the \special text. Into
        // gives the writer a current fragment, and its result is not needed.
        Into([&] {
            w.ResetSpecialProperties();
            w.WriteSpecialProperty("original-width", "\"3in\"");
            w.WriteSpecialProperty("original-height", "\"2in\"");
            w.WriteSpecialProperty("width", c.width);
            w.WriteSpecialProperty("height", "\"2in\"");
            if (c.aspect) w.WriteSpecialProperty("maintain-aspect-ratio", "TRUE");
        });
        double h = 0, wd = 0;
        EXPECT_EQ(w.ComputeFrameScale(h, wd), c.scaled) << c.width << c.aspect;
        // The width is looked at only when there is a scale, so widthKept has no effect in the
        // first case.
        if (c.scaled) { EXPECT_EQ(wd != 0, c.widthKept) << c.width << c.aspect; }
    }
}

class FrameTest : public PictureTest {
protected:
    std::string Frame(const std::string& placement, const std::string& name, const std::string& caption, const std::string& type)
    {
        // A new writer for each frame, so nothing but the shared services and the host carries
        // over from one call to the next.
        FrameWriter w;
        return Into([&] {
                   w.BeginFrame();
                   const OutputText props = Text("type \"" + type + "\";");
                   w.WriteGraphicFrame(Text(placement), Text("3in"), Text("2in"), Text("0pt"), Text(caption), Text(""), Text(name), props,
                                       0, 0, "");
               })
            .text;
    }
};

TEST_F(FrameTest, PicturesPlotsAndCaptions)
{
    const std::string comment = "\n<!-- ZKSSEMCOM \\FRAME{i}{3in}{2in}{0pt}{}{}{Plot}{\\special{type \"MAPLEPLOT\";}} -->\n";
    // Changes the services in place, for this test only, since TearDown replaces them.
    CurrentMathServices().exportFlags2 |= kExportPlotPictures;
    // A plot takes its alternative text from the picture file, not from the name Plot; the
    // captioned picture below uses its own name, graph.png.
    EXPECT_EQ(Frame("i", "Plot", "", "MAPLEPLOT"),
              comment + "<img src=\"page__1.png\" alt=\"page__1.png\" />\n<!-- ZKSSEMCOM ENDFRAME -->\n");
    EXPECT_EQ(host.frames.back(), (std::pair<int, bool>{1, true}));

    const std::string captioned = Frame("i", "graph.png", "A graph", "picture");
    EXPECT_NE(captioned.find("<table class=\"inlineTable\"><tbody><tr><td><img src=\"page__1.png\" alt=\"graph.png\" />"
                             "</td></tr><tr><td class=\"graphicCaption\"><span style=\"display: block; "
                             "text-align: center\">A graph</span></td></tr></tbody></table>"),
              std::string::npos)
        << captioned;
    // A floating picture's caption is a figure's: numbered as LaTeX numbers it.
    const std::string floating = Frame("f", "graph.png", "A graph", "picture");
    EXPECT_NE(floating.find("center\"><span class=\"captionNumber\">Figure 1:</span> A graph</span>"), std::string::npos) << floating;

    host.frameFormat = false;  // no picture format: only the comment
    EXPECT_EQ(Frame("d", "x", "", "picture").find("<img"), std::string::npos);
    // Put back so that the export itself is reached; this time the format is accepted but the host
    // reports that it exported nothing.
    host.frameFormat = true;
    host.kind = kFrameNothing;
    EXPECT_EQ(Frame("d", "x", "", "picture").find("<img"), std::string::npos);
}

TEST(TextFrames, FloatsBecomeBlocksWithTheirNumberedCaptions)
{
    SetMathServices(MathServices{});  // a new export numbers from 1
    // Figures and tables are numbered apart, as LaTeX numbers them; a box
    // that is neither has no number.
    const struct {
        const char* placement;
        const char* block;
        const char* number;
    } cases[] = {
        {"fhF", "figure", "<span class=\"captionNumber\">Figure 1:</span> "},
        {"fT", "table", "<span class=\"captionNumber\">Table 1:</span> "},
        {"fF", "figure", "<span class=\"captionNumber\">Figure 2:</span> "},
        {"d", "textFrame", ""},
    };
    // Figure 2 comes after Table 1 although each case has a new FrameWriter, so the two counters
    // live outside the writer and advance separately.
    for (const auto& c : cases) {
        FrameWriter w;
        const OutputText out = Into([&] {
            w.BeginFrame();
            // The nested Into catches whatever this call writes and then restores the outer
            // fragment, so the caption shows up only where WriteTextFrame puts it.
            Into([&] { w.SetBottomCaption(Text(""), Text("The caption")); });
            w.SetBottomLabel(Text("fig:one"));
            w.WriteTextFrame(Text(c.placement), Text("3in"), Text("2in"), Text("0pt"), Text("The caption"), Text(""), Text(""),
                             Text("<p>inside</p>"), Text(""), 0, 0, "");
        });
        // The order is fixed: content, then the anchor for the label, then the caption with its
        // number, all within the one block.
        EXPECT_EQ(out.text, std::string("<div class=\"") + c.block + "\"><p>inside</p><a id=\"fig:one\"></a>" + "<div class=\"caption\">" +
                                c.number + "The caption</div></div>")
            << c.placement;
        EXPECT_EQ(w.Frame().bottomCaption.text, "");  // the frame's state ended with it
    }
}

}  // namespace
}  // namespace webemit
