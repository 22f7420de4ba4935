// The style sheet and tag table made from a screen-tag file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CssTranslation.h"
#include "StyleSheetWriter.h"
#include "TagTable.h"

namespace webemit {
namespace {

namespace fs = std::filesystem;

// Checks the path from a screen-tag file to CSS, first in its stages and then as a whole.
// BuildTagEntry turns a section's keys into a tag's elements and classes, BuildSelectors turns
// that entry into one selector per target, and CssTranslator converts the values; StyleSheetWriter
// runs all of it on a file and can fill a TagTable on the way. TempFolder gives a test its own
// directory for the input and output files and removes it with everything in it when the object
// goes out of scope, also when an ASSERT leaves the test early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp fills in the X characters in place and returns the same buffer, which is copied
        // into path_ before name goes out of scope.
        char name[] = "/tmp/webemit-test-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Runs the writer on a screen-tag text and returns the style sheet as a string. The new folder is
// also the data folder and holds no cssGen.dat, so the built-in translation rows apply. A failure
// is reported with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Css(const std::string& cst, TagTable* tags = nullptr)
{
    TempFolder dir;
    StyleSheetWriter writer(dir.Write("doc.cst", cst), std::string(), tags, dir.Path());
    EXPECT_TRUE(writer.WriteStyleSheet());
    return writer.Text();
}

TEST(TagEntries, ElementsAndClassesFollowKindAndKeys)
{
    struct Case {
        const char* name;
        SectionMap values;
        int kind, listType, level;
        const char *para, *block, *item, *leadinElement, *cls, *firstPara, *leadin;
    };
    // The heading element follows the level but stays within h1 to h6: level 0 gives h1, level 9
    // gives h6, and a missing TAGLEVEL counts as 1. For lists, numbering wins over bullets (ol,
    // type 2), bullets alone give ul (type 1), and neither gives a definition list (type 3). The
    // names itemize and large decide the kind themselves, against their TAG_TYPE. In class names a
    // blank or underscore becomes a hyphen and a star becomes "-star". A lead-in of "#" is emptied
    // for an environment but kept for a paragraph.
    const Case cases[] = {
        {"Body Text", {{"TAG_TYPE", "TEXT"}}, 4, 0, 0, "p", "", "", "", "", "", ""},
        {"Odd", {{"FONT_SIZE", "12"}}, 10, 0, 0, "", "", "", "", "Odd", "Odd", ""},
        {"Section", {{"TAG_TYPE", "STRUCTURE"}, {"TAGLEVEL", "0"}}, 1, 0, 0, "h1", "", "", "", "Section", "Section", ""},
        {"Section*", {{"TAG_TYPE", "STRUCTURE"}, {"TAGLEVEL", "9"}}, 1, 0, 9, "h6", "", "", "", "Section-star", "Section-star", ""},
        {"Part", {{"TAG_TYPE", "STRUCTURE"}}, 1, 0, 1, "h1", "", "", "", "Part", "Part", ""},
        {"Proof", {{"TAG_TYPE", "ENV"}, {"TAG_LEADIN", "#"}}, 3, 0, 0, "p", "div", "", "span", "Proof", "Proof-FirstPara", ""},
        {"Proof", {{"TAG_TYPE", "ENV"}, {"TAG_LEADIN", "Proof."}}, 3, 0, 0, "p", "div", "", "span", "Proof", "Proof-FirstPara", "Proof."},
        {"Note_Para", {{"TAG_TYPE", "PARA"}, {"TAG_LEADIN", "#"}}, 4, 0, 0, "p", "", "", "", "Note-Para", "Note-Para", "#"},
        {"Steps",
         {{"TAG_TYPE", "LISTENV"}, {"LISTNUMBERING", "ARABIC"}, {"LISTBULLETING", "DOT"}},
         8,
         2,
         0,
         "p",
         "ol",
         "li",
         "",
         "Steps",
         "Steps",
         ""},
        {"Glossary", {{"TAG_TYPE", "LISTENV"}}, 8, 3, 0, "p", "dl", "dd", "dt", "Glossary", "Glossary", ""},
        {"Points", {{"TAG_TYPE", "LISTENV"}, {"LISTBULLETING", "DOT"}}, 8, 1, 0, "p", "ul", "li", "", "Points", "Points", ""},
        {"itemize", {{"TAG_TYPE", "PARA"}}, 8, 1, 0, "p", "ul", "li", "", "", "", ""},
        {"Run In", {{"TAG_TYPE", "TEXT"}}, 0, 0, 0, "span", "", "", "", "Run-In", "Run-In", ""},
        {"large", {{"TAG_TYPE", "PARA"}}, 0, 0, 0, "span", "", "", "", "large1", "large1", ""},
    };
    for (const Case& c : cases) {
        // The trace names the row in a failure message, since the checks below are the same lines
        // for each row.
        SCOPED_TRACE(c.name);
        const TagEntry e = BuildTagEntry(c.name, c.values);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.listType, c.listType);
        EXPECT_EQ(e.level, c.level);
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.paragraphElement, c.para);
        EXPECT_EQ(e.blockElement, c.block);
        EXPECT_EQ(e.itemElement, c.item);
        EXPECT_EQ(e.leadinElement, c.leadinElement);
        EXPECT_EQ(e.className, c.cls);
        EXPECT_EQ(e.firstParaClass, c.firstPara);
        EXPECT_EQ(e.leadin, c.leadin);
        // Only definition lists, type 3, carry an attribute on their block element.
        EXPECT_EQ(e.blockAttributes, c.listType == 3 ? "compact=\"true\"" : "");
    }
}

TEST(Selectors, EveryTargetOfTheTagKinds)
{
    struct Case {
        const char* name;
        SectionMap values;
        const char *normal, *math, *environment, *listItem, *leadin, *firstPara;
    };
    // An empty column means that the tag has no rule for that target. A tag with a class is
    // selected by element and class; one without, such as itemize, only by its chain of elements,
    // as in "ul li p". Only the environment has a separate first-paragraph selector here.
    const Case cases[] = {
        {"Run In", {{"TAG_TYPE", "TEXT"}}, "span.Run-In, div.Run-In", "span.Run-In span.inlineMath", "", "", "", ""},
        {"Section", {{"TAG_TYPE", "STRUCTURE"}, {"TAGLEVEL", "2"}}, "h2.Section", "h2.Section span.inlineMath", "", "", "", ""},
        {"Body Text", {}, "p", "p span.inlineMath", "", "", "", ""},
        // A paragraph or run written as a div (it holds block content)
        // is selected as a div of its class, inside its block.
        {"Theorem",
         {{"TAG_TYPE", "ENV"}},
         "p.Theorem, div.Theorem div.Theorem",
         "div.Theorem span.inlineMath",
         "div.Theorem",
         "div.Theorem",
         "div.Theorem span.leadin",
         "p.Theorem-FirstPara, div.Theorem div.Theorem-FirstPara"},
        {"itemize", {}, "ul li p", "ul li span.inlineMath", "ul", "ul li", "ul .leadin", ""},
        {"Glossary",
         {{"TAG_TYPE", "LISTENV"}},
         "dl.Glossary dd p, dl.Glossary dd div.Glossary",
         "dl.Glossary dd span.inlineMath",
         "dl.Glossary",
         "dl.Glossary dd",
         "dl.Glossary dt.leadin",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleSet set = BuildSelectors(std::string(), BuildTagEntry(c.name, c.values));
        // Rule returns null for a target without a rule. Mapping that to an empty string lets the
        // table state absence and selector text in the same column.
        auto selector = [&](int target) {
            const CssRule* r = set.Rule(target);
            return r ? r->selector : std::string();
        };
        EXPECT_EQ(selector(kTargetNormal), c.normal);
        EXPECT_EQ(selector(kTargetMath), c.math);
        EXPECT_EQ(selector(kTargetEnvironment), c.environment);
        EXPECT_EQ(selector(kTargetListItem), c.listItem);
        EXPECT_EQ(selector(kTargetLeadin), c.leadin);
        EXPECT_EQ(selector(kTargetFirstPara), c.firstPara);
    }
    // A note tag yields no rule at all, not rules with empty selectors.
    EXPECT_TRUE(BuildSelectors("", BuildTagEntry("Foot", {{"TAG_TYPE", "NOTE"}})).rules.empty());
}

TEST(CssValues, ConversionsOfTheBuiltInRows)
{
    const std::map<std::string, SectionMap> sections;
    CssTranslator t(sections);
    t.LoadBuiltinTranslations();
    struct Case {
        const char *key, *value, *converted;
    };
    // Font sizes become percentages of 12 here, as no section sets another size: 14 / 12 is 1.167,
    // written 117%, and 6 / 12 is 50%. Colour parts are found by their letter, in either case and
    // in any order; with one part missing the result is black, while a transparent colour gives an
    // empty string. A justification that is not a number falls back to left.
    const Case cases[] = {
        {"FONT_SLANT", "1", "italic"},
        {"FONT_SLANT", "0", "normal"},
        {"FONT_SLANT", "2", "oblique"},
        {"LINE_JUSTIFICATION", "4", "justify"},
        {"LINE_JUSTIFICATION", "2", "center"},
        {"LINE_JUSTIFICATION", "x", "left"},
        {"TEXT_COLOR", "R:255 G:128 B:0", "rgb(255,128,0)"},
        {"TEXT_COLOR", "r:10 g:20 b:30", "rgb(10,20,30)"},
        {"TEXT_COLOR", "B:7 R:1 G:2", "rgb(1,2,7)"},
        {"TEXT_COLOR", "R:1 G:2", "rgb(0,0,0)"},
        {"TEXT_COLOR", "Transparent", ""},
        {"FONT_SIZE", "14", "117%"},
        {"FONT_SIZE", "12", "100%"},
        {"LEADIN_FONT_SIZE", "6", "50%"},
        {"FONT_FACE", "Times", "Times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Find returns null for an unknown key, and the next line dereferences the result, so this
        // check has to end the test.
        ASSERT_NE(t.Find(c.key), nullptr);
        EXPECT_EQ(t.ConvertValue(c.value, *t.Find(c.key), "", false), c.converted);
    }
    // A reference size of zero must not lead to a division: zero over zero is 0%, any other size
    // over zero is 100%. A length relative to a zero size comes back empty, where 1.5 times 12pt
    // gives 18pt.
    EXPECT_EQ(RelativeRatio("0", "0"), "0%");
    EXPECT_EQ(RelativeRatio("14", "0"), "100%");
    EXPECT_EQ(FontRelativeLength("1.5", "12pt"), "18pt");
    EXPECT_EQ(FontRelativeLength("1.5", "0"), "");
    // In a target pair, number 0 means that the selector part is given by the string; a numbered
    // target such as normal leaves the string empty.
    EXPECT_EQ(t.Find("HYPERLINK_FONT_FACE")->targets, (std::vector<std::pair<int, std::string>>{{0, "hyperlink"}}));
}

TEST(CssValues, DataFileRowsReplaceTheBuiltInTable)
{
    std::size_t pos = 0;
    std::string field;
    // The three calls share pos, which each call moves past the field it returned. A comma inside
    // quotes does not split, doubled quotes become one, the outer quotes stay on, and blanks
    // around an unquoted field are dropped. At the end of the text the call returns false.
    const std::string text = "\"a, b\",\"say \"\"Times\"\"\", last ";
    ASSERT_TRUE(SplitCsvField(text, pos, field));
    EXPECT_EQ(field, "\"a, b\"");
    ASSERT_TRUE(SplitCsvField(text, pos, field));
    EXPECT_EQ(field, "\"say \"Times\"\"");
    ASSERT_TRUE(SplitCsvField(text, pos, field));
    EXPECT_EQ(field, "last");
    EXPECT_FALSE(SplitCsvField(text, pos, field));

    AttributeTranslation row;
    // Commas separate the fields and bars the alternatives within one. The word normal becomes
    // target 1 and the quoted "em" a target by name, while the unknown words bogus and nonsense
    // and the surplus last field are passed over without failing the row.
    ParseTranslationRow(row, "\"font-family: \"\"Times\"\", %s\"|\"x: 1\",normal|\"em\"|bogus,"
                             "fontName,outputRelativeRatio|nonsense,REF,9pt,ignored");
    EXPECT_EQ(row.formats, (std::vector<std::string>{"font-family: \"Times\", %s", "x: 1"}));
    EXPECT_EQ(row.targets, (std::vector<std::pair<int, std::string>>{{1, ""}, {0, "em"}}));
    EXPECT_EQ(row.valueKind, kFontName);
    EXPECT_EQ(row.flags, kOutputRelativeRatio);
    EXPECT_EQ(row.referenceKey, "REF");
    EXPECT_EQ(row.defaultValue, "9pt");

    TempFolder dir;
    // The data file replaces the built-in table as a whole and is not merged with it. It has no
    // FONT_SLANT row, so the document's FONT_SLANT=1 must leave no trace in the output, and the
    // text colour appears with the file's own spelling of the property.
    dir.Write("cssGen.dat", "[CST attribute translation data]\n"
                            "TEXT_COLOR=\"colour: %s\",normal,colorValue,noFlags\n"
                            "EMPTY=\n");
    const std::string cst = dir.Write("doc.cst", "[Run In]\nTAG_TYPE=TEXT\nTEXT_COLOR=R:1 G:2 B:3\n"
                                                 "FONT_SLANT=1\n");
    StyleSheetWriter writer(cst, "", nullptr, dir.Path());
    ASSERT_TRUE(writer.WriteStyleSheet());
    EXPECT_EQ(writer.Text(), "\nspan.Run-In, div.Run-In {\n  colour: rgb(1,2,3)\n}");
}

TEST(StyleSheet, RulesOfTheTagsAndDefaults)
{
    struct Case {
        const char *cst, *css;
    };
    // Some results need working out. In Box the rest indent of 10 becomes the left padding and the
    // first line is set back by 0 - 10 = -10pt; in Hang a first indent of -30 is held at -20pt,
    // the size of the left margin. The 117% of an environment stands on its div, with its
    // paragraphs at 100% so that the percentage does not apply twice. Run inside Box gets 12 / 14,
    // or 86%. The comma-separated list styles belong to nesting depths, outermost first. A
    // repeated section gives a second rule, and Filter gives none.
    const Case cases[] = {
        {"[Defaults]\nBKGROUND_COLOR=transparent\nFONT_SIZE=12\n", "body {\r\n  background-color: transparent !\r\n  important\r\n}\r\n"
                                                                   "\nbody {\n  background-color: rgb(255,255,255);\n  border: none\n}"},
        {"[Section]\nTAG_TYPE=STRUCTURE\nTAGLEVEL=2\nFONT_SIZE=14\n", "\nh2.Section {\n  font-size: 117%\n}"},
        {"[Theorem]\nTAG_TYPE=ENV\nFONT_SLANT=1\nTEXT_COLOR=transparent\nBKGROUND_COLOR=transparent\n",
         "\np.Theorem, div.Theorem div.Theorem {\n  font-style: italic\n}"
         "\np.Theorem-FirstPara, div.Theorem div.Theorem-FirstPara {\n  font-style: italic\n}"},
        {"[Theorem]\nTAG_TYPE=ENV\nFONT_SIZE=14\n",
         "\np.Theorem, div.Theorem div.Theorem {\n  font-size: 100%\n}\ndiv.Theorem {\n  font-size: 117%\n}"
         "\np.Theorem-FirstPara, div.Theorem div.Theorem-FirstPara {\n  font-size: 100%\n}"
         "\ndiv.Theorem div.Theorem {\n  font-size: 100%\n}"},
        {"[Box]\nTAG_TYPE=PARA\nBKGROUND_COLOR=R:1 G:1 B:1\nPARAGRAPH_INDENT_LEFT=20\n"
         "PARAGRAPH_INDENT_FIRST=0\nPARAGRAPH_INDENT_REST=10\n",
         "\np.Box, div.Box {\n  background-color: rgb(1,1,1);\n  border: none;\n  margin-left: 20pt;\n"
         "  margin-top: 0pt;\n  margin-right: 0pt;\n  margin-bottom: 0pt;\n  padding-left: 10pt;\n"
         "  padding-top: 0pt;\n  padding-right: 0pt;\n  padding-bottom: 0pt;\n"
         "  text-indent: -10pt\n}"},
        {"[Hang]\nTAG_TYPE=PARA\nPARAGRAPH_INDENT_FIRST=-30\nPARAGRAPH_INDENT_LEFT=20\n",
         "\np.Hang, div.Hang {\n  margin-left: 20pt;\n  margin-top: 0pt;\n  margin-right: 0pt;\n"
         "  margin-bottom: 0pt;\n  padding-left: 0pt;\n  padding-top: 0pt;\n  padding-right: 0pt;\n"
         "  padding-bottom: 0pt;\n  text-indent: -20pt\n}"},
        {"[Defaults]\nLISTNUMBERING=ARABIC,LOWERCASE,ROMAN\nLISTBULLETING=DIAMOND,BOX\n",
         "\nul ul {\n  list-style-type: square\n}\nol {\n  list-style-type: decimal\n}"
         "\nol ol {\n  list-style-type: lower-alpha\n}\nol ol ol {\n  list-style-type: upper-roman\n}"},
        {"[Defaults]\nHYPERLINK_TEXT_COLOR=R:0 G:0 B:255\n", "\nbody hyperlink {\n  color: rgb(0,0,255)\n}"},
        {"[Section]\nTAG_TYPE=STRUCTURE\nFONT_SIZE=12\n[Defaults]\nFONT_SIZE=10\n",
         "\nh1.Section {\n  font-size: 100%\n}\nbody {\n  font-size: 83%\n}"},
        {"[Proof]\nTAG_TYPE=ENV\nLEADIN_FONT_WEIGHT=bold\n[Plain]\nTAG_TYPE=PARA\n"
         "LEADIN_FONT_WEIGHT=bold\nEMPTY=\n[Blank]\nTAG_TYPE=\n[Filter]\nFONT_SIZE=20\n",
         "\ndiv.Proof span.leadin {\n  font-weight: bold\n}"},
        // A size relative to the enclosing tag's, for each element the
        // enclosing paragraph may be written as.
        {"[Box]\nTAG_TYPE=PARA\nFONT_SIZE=14\n[Run]\nTAG_TYPE=TEXT\nFONT_SIZE=12\n",
         "\np.Box, div.Box {\n  font-size: 117%\n}\nspan.Run, div.Run {\n  font-size: 100%\n}"
         "\np.Box span.Run, div.Box span.Run, p.Box div.Run, div.Box div.Run {\n  font-size: 86%\n}"},
        {"[Dup]\nTAG_TYPE=TEXT\nFONT_WEIGHT=bold\n[Dup]\nFONT_FACE=Serif\nFONT_WEIGHT=400\n",
         "\nspan.Dup, div.Dup {\n  font-weight: bold\n}"
         "\nspan.Dup, div.Dup {\n  font-family: Serif;\n  font-weight: 400\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cst);
        // A new table for each row keeps the tags of one style sheet from reaching the next.
        TagTable tags;
        EXPECT_EQ(Css(c.cst, &tags), c.css);
    }
}

TEST(StyleSheet, TagTableIsFilledWithOrWithoutAStyleSheetFile)
{
    TempFolder dir;
    const std::string cst = dir.Write("doc.cst", "[Section]\nTAG_TYPE=STRUCTURE\nFONT_SIZE=14\n[Odd]\nFONT_SIZE=9\n"
                                                 "[Blank]\nTAG_TYPE=\n[Defaults]\nFONT_SIZE=10\n");
    TagTable without, with;
    // An empty style sheet path means that no CSS is written, yet the tag table must still be
    // filled, since the translation needs it either way.
    EXPECT_TRUE(WriteStyleSheetFile(cst, "", &without, dir.Path()));
    const std::string css = dir.Path() + "/doc.css";
    EXPECT_TRUE(WriteStyleSheetFile(cst, css, &with, dir.Path()));
    // The heading section accounts for both entries, its own and a starred one. Odd has no
    // TAG_TYPE and Blank has an empty one, so neither is entered, and Defaults is not a tag. The
    // size is asserted before the entries are looked up below.
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(with.size(), without.size());
    EXPECT_EQ(without.at("Section*").name, "Section*");
    // The starred entry made along with a heading shares the plain heading's class, so one CSS
    // rule serves both. BuildTagEntry called directly with a starred name gives "Section-star"
    // instead.
    EXPECT_EQ(without.at("Section*").className, "Section");
    // The file is read in binary so that the comparison covers its exact line ends.
    std::ifstream in(css, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, "\nh1.Section {\n  font-size: 117%\n}\nbody {\n  font-size: 83%\n}");
    EXPECT_FALSE(fs::exists(dir.Path() + "/none.css"));
    // A screen-tag file that cannot be found is reported through the return value.
    EXPECT_FALSE(WriteStyleSheetFile(dir.Path() + "/missing.cst", "", &without, dir.Path()));
}

}  // namespace
}  // namespace webemit
