// Pass records: definition texts in and out, variables, and the command
// lines their templates expand to.
#include <gtest/gtest.h>


#include "TypesetPass.h"
#include "TypesetTestSupport.h"

namespace {

using namespace lw::typeset;
using typesettest::MapSettings;


// Field 5 is N|-rv||: a leading N, then two sub-entries, -rv and an empty one. With that N, bit 2
// of OrderFlags is expected to stay clear. GetField returns true for the filled sub-entry but
// false, with empty text, for the empty one.
TEST(TypesetPass, ReverseOrderFieldWithEmptyNormalTextKeepsItsN)
{
    PrintPreviewPass pass(kPreviewPass, 1);
    pass.LoadDefinition("View,dvi,xdvi,|%x %r %f|,,N|-rv||,,,,,,,0,", false);
    EXPECT_EQ(pass.OrderFlags() & 2, 0);
    std::string reverse, normal;
    EXPECT_TRUE(pass.GetField(reverse, 5, 0));
    EXPECT_EQ(reverse, "-rv");
    EXPECT_FALSE(pass.GetField(normal, 5, 1));
    EXPECT_EQ(normal, "");
    std::string out;
    pass.FormatDefinition(out);
    // Empty fields of two sub-entries are written as a delimiter and two empty
    // sub-entries; they read back as the same empty texts.
    EXPECT_EQ(out, "View,dvi,xdvi,|%x %r %f|,,N|-rv||,|||,|||,,,,,0,");
}

// The template opens with | and has no second one, so the later commas don't end the field:
// ,other,1 stays part of field 3 and the fields from 4 on are empty.
TEST(TypesetPass, TemplateWithoutClosingDelimiterTakesTheRestOfTheLine)
{
    PrintPreviewPass pass(kPrintPass, 2);
    pass.LoadDefinition("Print,pdf,lp,|-d %v %f,other,1", false);
    EXPECT_EQ(pass.Value(3), "-d %v %f,other,1");
    for (int f = 4; f < pass.FieldCount(); ++f) EXPECT_EQ(pass.Value(f), "") << f;
}

TEST(TypesetPass, VariableInProgramFieldIsKeptUntilTheAuthorChangesIt)
{
    MapSettings settings;
    settings.named[{824, "TEXBIN"}] = "/usr/bin";
    FormatterPass pass(1);
    pass.SetSettings(&settings);
    pass.LoadDefinition("PDF,pdf,Title,%VAR:TEXBIN%/pdflatex,%x %f,,,,,,", false);
    EXPECT_EQ(pass.Value(3), "/usr/bin/pdflatex");
    // The loaded text still expands to the field's value, so saving writes %VAR:TEXBIN% back and
    // not the path.
    ASSERT_TRUE(pass.Save());
    EXPECT_EQ((settings.values[{824, 829, 1}]), "PDF,pdf,Title,%VAR:TEXBIN%/pdflatex,%x %f,,,,,,");
    // The variable now gives another value: the field is written as it is.
    settings.named[{824, "TEXBIN"}] = "/opt/tex/bin";
    // The pass still holds /usr/bin/pdflatex while the variable would now give
    // /opt/tex/bin/pdflatex. The two differ, so the value held is written as plain text and the
    // reference is gone from the stored definition.
    ASSERT_TRUE(pass.Save());
    EXPECT_EQ((settings.values[{824, 829, 1}]), "PDF,pdf,Title,/usr/bin/pdflatex,%x %f,,,,,,");
}

TEST(TypesetPass, EmptyFormatterTitleBecomesTheDefaultTitle)
{
    FormatterPass pass(1);
    pass.LoadDefinition("Name,pdf,,pdflatex,%x %f", false);
    std::string title;
    EXPECT_TRUE(pass.Title(title));
    EXPECT_EQ(title, "LaTeX");
}

// One row of the table below: the pass kind and definition to load, which optional parts the
// request asks for, and the line expected. The name appears only in failure messages.
struct LineCase {
    const char* name;
    int kind;
    const char* definition;
    bool pageRange;
    bool index;
    const char* expected;
};

TEST(TypesetPass, CommandLines)
{
    // A word whose value isn't wanted goes as a whole, but the blanks around it stay. In the first
    // row -p%b and -l%e vanish and leave three blanks between prog and dev. In the nested row the
    // landscape text -l %L meets its own %L, which gives nothing, so o%L becomes o-l and a blank,
    // followed by the template's own blank.
    const LineCase cases[] = {
        {"page words dropped, blanks kept", kPrintPass, "P,dvi,prog,|%x -p%b -l%e %v|", false, false, "prog   dev"},
        {"page words with a range", kPrintPass, "P,dvi,prog,|%x -p%b -l%e %v|", true, false, "prog -p2 -l5 dev"},
        {"quoted empty second file dropped with its quotes", kPreviewPass, "V,dvi,view,|%x \"%I\" %f|", false, false, "view  in.dvi"},
        {"percent and unknown letters", kPreviewPass, "V,dvi,view,|%x 100%% %q|", false, false, "view 100% q"},
        {"index word lost without an index", kFormatterPass, "F,pdf,T,pdflatex,%x -x%X %f", false, false, "pdflatex  doc.tex"},
        {"quoted index word keeps its quotes", kFormatterPass, "F,pdf,T,pdflatex,%x \"%X\" %f", false, false, "pdflatex \"\" doc.tex"},
        {"index argument with an index", kFormatterPass, "F,pdf,T,pdflatex,%x -x%X %f", false, true, "pdflatex -xIDX doc.tex"},
        {"format name defaults to the title string", kFormatterPass, "F,pdf,T,tex,%x -fmt=%m %f", false, false, "tex -fmt=latex doc.tex"},
        {"nested orientation that names itself drops its word", kPrintPass, "P,dvi,prog,|%x o%L %f|,,,,|-l %L|-p|", false, false,
         "prog o-l  in.dvi"},
        {"missing file gives %s", kPreviewPass, "V,dvi,view,|%x %f|", false, false, "view in.dvi"},
    };
    MapSettings settings;
    settings.named[{824, "IDX_ARG"}] = "IDX";
    for (const LineCase& c : cases) {
        auto pass = MakePass(c.kind, 1);
        pass->SetSettings(&settings);
        pass->LoadDefinition(c.definition, false);
        PassRequest request;
        request.device = "dev";
        request.inputFile = "in.dvi";
        request.sourceFile = "doc.tex";
        request.indexWanted = c.index;
        request.firstPage = 2;
        request.lastPage = 5;
        if (c.pageRange) request.requestedOptions |= PassOption::kPageRange;
        request.requestedOptions |= PassOption::kLandscape;
        // CopyCapabilities belongs to the print and preview passes; for a formatter pass the cast
        // gives null and the step is skipped.
        if (auto* pp = dynamic_cast<PrintPreviewPass*>(pass.get())) pp->CopyCapabilities(request);
        std::string out;
        const int n = pass->BuildCommandLine(&request, out);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(n, static_cast<int>(out.size())) << c.name;
    }
}

TEST(TypesetPass, NoFileGivesPercentS)
{
    PrintPreviewPass pass(kPreviewPass, 1);
    pass.LoadDefinition("V,pdf,view,|%x %f|", false);
    PassRequest request;
    std::string out;
    pass.BuildCommandLine(&request, out);
    EXPECT_EQ(out, "view %s");
}

TEST(TypesetPass, LandscapeNestedTemplateAndCapabilities)
{
    PrintPreviewPass pass(kPrintPass, 1);
    pass.LoadDefinition("P,pdf,lp,|%x %L %c -n%n %f|,,,|-C|-N|,|-o landscape|-o portrait|", false);
    EXPECT_EQ(pass.Capabilities() & (PassOption::kLandscape | PassOption::kCollate | PassOption::kCopies),
              PassOption::kLandscape | PassOption::kCollate | PassOption::kCopies);
    PassRequest request;
    request.inputFile = "a.pdf";
    request.copies = 2;
    // Landscape is requested and collation is not, so %L takes the first of its two texts and %c
    // the second, -N. The copy count of 2 fills %n.
    request.requestedOptions = PassOption::kLandscape;
    pass.CopyCapabilities(request);
    std::string out;
    pass.BuildCommandLine(&request, out);
    EXPECT_EQ(out, "lp -o landscape -N -n2 a.pdf");
}

TEST(TypesetPass, SplitCommandLineKeepsQuotedBlanksAndShellCharacters)
{
    // Two blanks in a row separate words only once. Double quotes group and are removed, while the
    // semicolon, $(x) and single quotes are ordinary characters. An empty pair of double quotes
    // still gives an empty word, as the last check shows.
    const std::vector<std::string> words = SplitCommandLine("pdflatex  -interaction=nonstopmode \"my file;rm -rf x.tex\" $(x) ''");
    const std::vector<std::string> expected = {"pdflatex", "-interaction=nonstopmode", "my file;rm -rf x.tex", "$(x)", "''"};
    EXPECT_EQ(words, expected);
    EXPECT_EQ(SplitCommandLine("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace

#include "TypesetPassList.h"

namespace {


TEST(TypesetPassList, LoadKeepsIdOrderAndTheNextFreeId)
{
    MapSettings settings;
    // The ids come out of order. Id 0 is left out, and Nine,dvi loads although its later fields
    // are missing. The next free id is one above the highest, 10, and not the gap at 1.
    settings.list = {{5, "Five,pdf,view,|%x %f|"}, {2, "Two,dvi,view,|%x %f|"}, {0, "none,dvi"}, {9, "Nine,dvi"}};
    TypesetPassList list(kPreviewPass, &settings);
    list.Load();
    ASSERT_EQ(list.Count(), 3u);
    std::vector<int> ids;
    for (auto& r : list.Records()) ids.push_back(r->Id());
    EXPECT_EQ(ids, (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(list.NextFreeId(), 10);
    EXPECT_EQ((*list.Cursor())->Id(), 2);
    ASSERT_NE(list.FirstOfOutputKind("pdf"), nullptr);
    EXPECT_EQ(list.FirstOfOutputKind("pdf")->Id(), 5);
    EXPECT_EQ(list.Find(7), nullptr);
    // The range is half-open, so id 2 alone goes. The cursor stood on it and has to move on to id
    // 5.
    list.Erase(list.Records().begin(), std::next(list.Records().begin()));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ((*list.Cursor())->Id(), 5);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
