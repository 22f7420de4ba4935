// The style file sections and the font, colour and style tables built
// from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileSpec.h"
#include "RtfTables.h"
#include "StyleSections.h"
#include "TextString.h"

using namespace rtfemit;
namespace fs = std::filesystem;

namespace {

class StyleTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StyleSections().clear();
        RtfTables() = RtfTableState();
    }
    void TearDown() override
    {
        StyleSections().clear();
        RtfTables() = RtfTableState();
        if (!file_.empty()) fs::remove(file_);
    }
    bool Load(const std::string& text)
    {
        file_ = fs::temp_directory_path() / ("lw_rtfemit_" + std::to_string(::getpid()) + ".cst");
        std::ofstream(file_, std::ios::binary) << text;
        return LoadStyleSections(FileSpec(TextString(file_.string().c_str())));
    }
    static std::string Prop(const char* tag, const char* key)
    {
        const char* v = GetProperty(FindTagSection(tag), key);
        return v ? v : "<null>";
    }
    fs::path file_;
};

}  // namespace

TEST_F(StyleTablesTest, LookupsFallBackToDefaults)
{
    ASSERT_TRUE(Load("[Defaults]\nFONT_SIZE=11\nTAGLEVEL=3\nFONT_FACE=Serif\n"
                     "[Theorem]\nTAG_TYPE=THEOREMENV\nFONT_SIZE=\nTAGLEVEL=\n"
                     "[theorem]\nFONT_SIZE=9\n"
                     "[Heading*]\nTAGLEVEL=1\n"
                     "[FKEYS]\nF1=x\n"
                     "[Dup]\nA=1\n[Dup]\nB=2\n; comment\nnoequals\n=5\nC=3\nC=4\n"));
    struct Case {
        const char* tag;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Theorem", "TAG_TYPE", "THEOREMENV"},
        {"Theorem*", "TAG_TYPE", "THEOREMENV"},  // one "*" dropped
        {"Theorem", "FONT_SIZE", "11"},  // empty counts as absent
        {"theorem", "FONT_SIZE", "9"},  // case matters
        {"Theorem", "TAGLEVEL", "<null>"},  // never from Defaults
        {"Theorem", "NO_SUCH_KEY", ""},
        {"Heading**", "TAGLEVEL", "1"},  // looks for "Heading*"
        {"Unknown", "FONT_FACE", "Serif"},  // Defaults section
        {"fkeys", "F1", ""},  // skipped section
        {"Dup", "A", ""},  // the later section replaced it
        {"Dup", "C", "4"},
        {"Theorem", "SECTIONNAME", "Theorem"},
    };
    for (const Case& c : cases) EXPECT_EQ(Prop(c.tag, c.key), c.value) << c.tag << " " << c.key;
    EXPECT_STREQ(GetProperty(nullptr, "FONT_SIZE"), "11");
    EXPECT_EQ(StyleSections().count("Unknown"), 0u) << "a lookup adds nothing";
}

TEST_F(StyleTablesTest, WithoutFileNothingIsFound)
{
    EXPECT_FALSE(LoadStyleSections(FileSpec(TextString("/nonexistent/dir/x.cst"))));
    EXPECT_EQ(FindTagSection("Body Text"), nullptr);
    EXPECT_EQ(GetProperty(nullptr, "FONT_SIZE"), nullptr);
}

TEST_F(StyleTablesTest, TablesFromTheWorkedExample)
{
    ASSERT_TRUE(LoadStyleSections(FileSpec(TextString((std::string(LW_TESTDATA_DIR) + "/rtfemit/worked.cst").c_str()))));
    RtfBuildTables();
    const RtfTableState& t = RtfTables();
    EXPECT_EQ(t.fontTable, "{\\fonttbl\n{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}\n"
                           "{\\f1\\froman\\fcharset0\\fprq2 Symbol;}}");
    EXPECT_EQ(t.colourTable, "{\\colortbl;\\red0\\green0\\blue0;\n}");
    EXPECT_EQ(t.styleSheet, "{\\stylesheet\n{\\s0 \\ql \\li0\\ri0\\f0\\fs24 \\cf1 Normal;}\n{\\*\\cs2 \\f0\\fs24 \\b Bold;}\n}");
    EXPECT_EQ(StyleTextOf("Body Text"), "\\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s0 ");
    EXPECT_EQ(StyleTextOf("bold"), "\\f0\\fs24 \\b \\cs2 ");
    EXPECT_EQ(StyleTextOf("Defaults"), "") << "a tag without a style kind has no style text";
    // A second build in the same load numbers on from where the first stopped.
    RtfBuildTables();
    EXPECT_EQ(StyleTextOf("Body Text"), "\\ql \\li0\\ri0\\f0\\fs24 \\cf1\\s3 ");
}

TEST_F(StyleTablesTest, FacesColoursAndFormatting)
{
    ASSERT_TRUE(Load("[Body Text]\nTAG_TYPE=PARA\n"
                     "[Defaults]\nFONT_SIZE=10\n"
                     "[a]\nTAG_TYPE=STRUCTURE\nFONT_FACE=Arial\nTAGLEVEL=2\nLINE_JUSTIFICATION=2\n"
                     "FONT_SLANT=1\nMATH_COLOR=R255,G0,B0\nFONT_COLOR=R255,G0,B0\n"
                     "[b]\nTAG_TYPE=LISTENV\nFONT_FACE=arial\nTEXT_COLOR=R:255 G:0 B:0\nUNIT_COLOR=junk\n"
                     "[c]\nTAG_TYPE=TEXT\nALIAS=Caf\xe9 \x80\n"));
    RtfBuildTables();
    const RtfTableState& t = RtfTables();
    // No face for "Body Text": font 0 is a roman face all the same (the text that names no
    // font is in font 0), Symbol is still \f1 and the next face takes the number after it
    // (never Symbol's again); faces differing in case are two fonts.
    EXPECT_EQ(
        t.fontTable,
        "{\\fonttbl\n{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}\n{\\f1\\froman\\fcharset0\\fprq2 Symbol;}{\\f2\\froman\\fcharset0\\fprq2 Arial;}\n"
        "{\\f3\\froman\\fcharset0\\fprq2 arial;}\n}");
    EXPECT_EQ(t.colourTable, "{\\colortbl;\\red255\\green0\\blue0;\n\\red255\\green0\\blue0;\n}");
    EXPECT_EQ(StyleTextOf("a"), "\\qc \\li0\\ri0\\f2\\fs20 \\cf1\\i \\outlinelevel1 \\s2 ");
    // "b" has no style but uses number 3; the name goes through the encoder.
    EXPECT_EQ(StyleTextOf("c"), "\\fs20 \\cs4 ");
    EXPECT_NE(t.styleSheet.find("Caf\xe9 \\uc0\\u8364 ;}"), std::string::npos) << t.styleSheet;
}

TEST_F(StyleTablesTest, TheoremStylesFromThePreamble)
{
    ASSERT_TRUE(Load("[Defaults]\nFONT_SIZE=10\n[Body Text]\nTAG_TYPE=PARA\n"));
    RtfTables().preamble = "\\newtheorem{lemma}[theorem]{Lemma}\n\\newtheorem{Body Text}{X}\n\\newtheorem{last}{Last}";
    RtfAddTheoremStyles();
    EXPECT_EQ(Prop("lemma", "TAG_TYPE"), "THEOREMENV");
    EXPECT_EQ(Prop("lemma", "LEADIN"), "Lemma");
    EXPECT_EQ(Prop("lemma", "TAG_LEADIN"), "Lemma");
    EXPECT_EQ(Prop("Body Text", "TAG_TYPE"), "PARA") << "an existing tag is left alone";
    // The preamble's last line has no line feed (the reader strips it).
    EXPECT_EQ(Prop("last", "TAG_LEADIN"), "Last");
}

TEST(RtfColorTest, Formats)
{
    EXPECT_EQ(RtfColor("R:1 G:2 B:3"), "\\red1\\green2\\blue3");
    EXPECT_EQ(RtfColor("R1,G2,B3"), "\\red1\\green2\\blue3");
    EXPECT_EQ(RtfColor("1 2 3"), "");
}
