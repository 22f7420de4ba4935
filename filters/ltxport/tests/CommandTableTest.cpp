/*
 * Checks how command table text turns into records in a CommandMap. The tests feed small tables to
 * ReadCommandTable, often through the Read helper, and compare translations, parameter marks and
 * flags with what the syntax should give. A map can be read into more than once: new entries join
 * the old ones, and a read that fails keeps the entries it finished before the error. The last
 * test reads the table file found in the runtime folder.
 */
#include "CommandTable.h"

#include <gtest/gtest.h>

#include <fstream>

using writerframe::CommandMap;
using writerframe::CommandRecord;

namespace {

// The result refers to the record the map points to, so the map must outlive it and the entry must
// not be replaced meanwhile. The checks here do not stop the test; for a missing name the empty
// static record is returned, so callers can go on comparing without dereferencing end().
const CommandRecord& Read(CommandMap& map, const char* text, const char* name)
{
    EXPECT_TRUE(writerframe::ReadCommandTable(text, map)) << text;
    static const CommandRecord none;
    auto it = map.find(name);
    EXPECT_NE(it, map.end()) << name;
    return it == map.end() ? none : *it->second;
}

}  // namespace

TEST(PortableCommandTable, TranslationsFillTheThreeModes)
{
    struct Case {
        const char* table;
        const char* text;
        const char* math;
        const char* verbatim;
    };
    // One translation serves all three modes. With two, verbatim takes the text one, not the math
    // one. A doubled quote inside a translation stands for one quote, and "# 1" with a space stays
    // literal.
    const Case cases[] = {
        {"\\foo #1 textmode \"\\textbf{#1}\"", "\\textbf{#1}", "\\textbf{#1}", "\\textbf{#1}"},
        {"\\foo #1 textmode \"\\mbox{#1}\", \"\\mathbf{#1}\"", "\\mbox{#1}", "\\mathbf{#1}", "\\mbox{#1}"},
        {"\\foo textmode \"a\", \"b\", \"c\"", "a", "b", "c"},
        {"\\foo textmode \"say \"\"hi\"\" # 1\"", "say \"hi\" # 1", "say \"hi\" # 1", "say \"hi\" # 1"},
    };
    for (const Case& c : cases) {
        CommandMap map;
        const CommandRecord& r = Read(map, c.table, "\\foo");
        EXPECT_EQ(r.translations[0].text, c.text) << c.table;
        EXPECT_EQ(r.translations[1].text, c.math) << c.table;
        EXPECT_EQ(r.translations[2].text, c.verbatim) << c.table;
    }
}

TEST(PortableCommandTable, ParametersModesMarksAndFlags)
{
    CommandMap map;
    const CommandRecord& r = Read(map,
                                  "% a comment line\r\n"
                                  "\\sec * #1 $2 #m3 $m4 #s5 sectioning fragile\r\n"
                                  "   textarg wyrmacro !\"\\section*{#1}\"! & TOC|LAB\r\n",
                                  "\\sec");
    EXPECT_TRUE(r.starred);
    EXPECT_TRUE(r.fragile);
    EXPECT_EQ(r.kind, writerframe::CommandKind::kSectioning);
    EXPECT_EQ(r.flags, writerframe::CommandFlag::kTableOfContents | writerframe::CommandFlag::kLabel);
    ASSERT_EQ(r.parameterCount, 5);
    // Position 3 comes from $m4: with the m it counts as moving and, unlike the plain $2, not as
    // optional. The s of #s5 sets both string and moving.
    const bool optional[] = {false, true, false, false, false};
    const bool string[] = {false, false, false, false, true};
    const bool moving[] = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.optional[i], optional[i]) << i;
        EXPECT_EQ(r.string[i], string[i]) << i;
        EXPECT_EQ(r.moving[i], moving[i]) << i;
    }
    const auto& t = r.translations[1];
    EXPECT_EQ(t.argumentMode, 1);
    EXPECT_TRUE(t.editorMacro);
    EXPECT_TRUE(t.breakBefore);
    EXPECT_TRUE(t.breakAfter);
    EXPECT_TRUE(t.endsInControlWord);

    // A mathop entry ends up with two parameters and a second one that is not optional, although
    // this line lists three and marks the second with $.
    const CommandRecord& op = Read(map, "\\frac #1 $2 #3 mathop \"\\frac{#1}{#2}\"", "\\frac");
    EXPECT_EQ(op.kind, writerframe::CommandKind::kMathOperator);
    EXPECT_EQ(op.parameterCount, 2);
    EXPECT_FALSE(op.optional[1]);
    EXPECT_EQ(op.translations[0].argumentMode, 2);
    EXPECT_FALSE(op.translations[0].endsInControlWord);
}

TEST(PortableCommandTable, LaterEntryReplacesAndBadEntryStopsTheRead)
{
    CommandMap map;
    EXPECT_FALSE(writerframe::ReadCommandTable("\\a textmode \"one\" CIT\n"
                                               "\\a #1 mathmode \"two\"\n"
                                               "\\b textmode \"kept\"\n"
                                               "\\c nomode \"lost\"\n"
                                               "\\d textmode \"lost too\"\n",
                                               map));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("\\a")->translations[2].text, "two");
    // The second \a replaces the whole record, so the CIT flag of the first does not carry over.
    EXPECT_EQ(map.at("\\a")->flags, 0);
    EXPECT_EQ(map.at("\\a")->parameterCount, 1);
    EXPECT_EQ(map.at("\\b")->translations[0].text, "kept");

    // An unterminated translation and a stray character are errors too.
    for (const char* bad : {"\\e textmode \"open", "\\e textmode ~ \"x\""}) {
        CommandMap m;
        EXPECT_FALSE(writerframe::ReadCommandTable(bad, m)) << bad;
        EXPECT_TRUE(m.empty()) << bad;
    }
    EXPECT_FALSE(writerframe::ReadCommandTableFile("/nonexistent/ltxport.dat", map));
    EXPECT_EQ(map.size(), 2u);
}

TEST(PortableCommandTable, ShippedTableReads)
{
    CommandMap map;
    ASSERT_TRUE(writerframe::ReadCommandTableFile(std::string(LW_RUNTIME_DIR) + "/ltxport.dat", map));
    EXPECT_TRUE(map.count("\\QTR{UNKNOWN}"));
    EXPECT_TRUE(map.count("\\STRICT_SUBEQUATIONS"));
}
