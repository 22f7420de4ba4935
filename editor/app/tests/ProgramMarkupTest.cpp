// The program's markup services over the application's character-name table:
// names read as characters and written back, accents over letters in text
// and mathematics, operator characters, space objects and unknown names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "ProgramMarkup.h"
#include "TextRun.h"
#include "math/MathNodeMakers.h"
#include "services/CharacterNames.h"
#include "text/SpaceSpec.h"
#include "text/TextNodeMakers.h"

namespace {

class ProgramMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadCharacterNameTable()) << "build the resources target";
        RegisterTextNodeMakers();
        RegisterMathNodeMakers();
        Services().markup = &markup_;
    }
    void TearDown() override
    {
        Services().markup = nullptr;
        InstallCharacterNameTable(nullptr);
    }

    static std::string Bytes(const ByteBuffer& buffer) { return std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()); }
    // A paragraph read from the text and written back as a stored paragraph.
    static std::string RoundTrip(const std::string& text)
    {
        auto para = std::make_unique<ListNode>(kKindPara, 1);
        TextRun scanner(text.data(), static_cast<int>(text.size()), nullptr);
        para->ReadContent(nullptr, 1, &scanner);
        ByteBuffer buffer;
        TextWriterState state;
        state.first = 0;
        state.taggedRun = 1;
        state.math = 1;
        para->GetRangeText(buffer, state, nullptr, nullptr);
        return Bytes(buffer);
    }

    ProgramMarkup markup_{nullptr};
};

TEST_F(ProgramMarkupTest, NamesReadAsCharactersAndAreWrittenBack)
{
    struct Row {
        const char* text;
        const char* written;
    } rows[] = {
        {"$\\alpha$", "$\\alpha $"},
        {"$a\\leq b$", "$a\\leq b$"},
        {"$\\alpha+\\beta$", "$\\alpha +\\beta $"},
        // Accents over letters: text accents are control symbols or words
        // before the letter, written back as the author wrote them while
        // the word is untouched; mathematics accents their control words.
        {"\\'{x}", "\\'{x}"},
        {"\\v{q}", "\\v{q}"},
        {"$\\hat{a}$", "$\\hat a$"},
        {"$\\vec{v}$", "$\\vec v$"},
        // A letter with a precomposed form is one character; untouched, it
        // keeps the author's form.
        {"\\'e", "\\'e"},
        // The symbols of plain LaTeX and the AMS fonts the reader hands on
        // by name are characters (they were TeX the editor did not know).
        {"$a\\star b\\bullet c$", "$a\\star b\\bullet c$"},
        {"$x\\preceq y\\Longrightarrow z\\nleq w$", "$x\\preceq y\\Longrightarrow z\\nleq w$"},
        {"$\\Box\\lozenge\\therefore\\clubsuit$", "$\\Box \\lozenge \\therefore \\clubsuit $"},
        {"$\\varepsilon\\Cap x$", "$\\varepsilon \\Cap x$"},
    };
    for (const Row& row : rows) {
        const std::string written = RoundTrip(row.text);
        EXPECT_EQ(written, row.written) << row.text;
        EXPECT_EQ(RoundTrip(written), written) << "read back: " << row.text;
    }
}

TEST_F(ProgramMarkupTest, TheServicesAnswerFromTheTable)
{
    const MarkupServices& services = GetMarkupServices();
    int font = 77;
    EXPECT_EQ(services.NameToChar("alpha", 5, font), 0x03B1);
    EXPECT_EQ(font, 13);
    TextString name;
    ASSERT_TRUE(services.CharToEntry(0x03B1, &name, font));
    EXPECT_EQ(std::string(name.c_str()), "alpha");
    ASSERT_TRUE(services.CharToEntry(0x0302, &name, font));
    EXPECT_EQ(font, 10) << "an accent";
    // A symbol without a name still has its class; a plain letter none.
    EXPECT_TRUE(services.CharToEntry(0x2A00, &name, font));
    EXPECT_EQ(font, 13);
    EXPECT_FALSE(services.CharToEntry(u'a', nullptr, font));

    font = 77;
    EXPECT_EQ(services.NameToChar("nosuchname", 10, font), 0);
    EXPECT_EQ(services.NameToChar("", 0, font), 0);
    EXPECT_EQ(services.NameToChar(nullptr, 3, font), 0);
    EXPECT_EQ(font, 77);

    // Big operators: the character the node is made from.
    EXPECT_EQ(services.OperatorNumber(63021), 0x222B);
    EXPECT_EQ(services.OperatorNumber(63027), 0x2211);
    EXPECT_EQ(services.OperatorNumber(63028), 0x220F);
    EXPECT_EQ(services.OperatorNumber(0x2211), 0);

    EXPECT_EQ(services.CompatibilityChar(0xF900), 0x8C48);
    EXPECT_EQ(services.CompatibilityChar(0xFE30), 0x2025);
    EXPECT_EQ(services.CompatibilityChar(0x4E00), 0);
    EXPECT_TRUE(services.AccentReplacesBase()) << "without a setting the accent replaces";

    SpaceSpec* spec = services.MakeSpaceSpec(5);
    ASSERT_NE(spec, nullptr);
    services.DestroySpaceSpec(spec);
}

TEST_F(ProgramMarkupTest, AccentsAreWrittenAsCommands)
{
    struct Row {
        std::u16string marks;
        bool math;
        const char* tex;
    } rows[] = {
        {u"\u0302", false, "\\^"},           {u"\u0302", true, "\\hat "},    {u"\u0306", false, "\\u "},  // a control word keeps its blank
        {u"\u0301\u0308", false, "\\\"\\'"},  // the last mark first
        {u"\u0338", true, "\\not "},         {u"\u0360", false, "\\U{360}"},  // no accent command: the mark itself
    };
    for (const Row& row : rows) {
        ByteBuffer buffer;
        const int n = GetMarkupServices().AppendAccentedAsTeX(buffer, row.marks.data(), static_cast<int>(row.marks.size()),
                                                              row.math ? 1 : 0, row.math);
        EXPECT_EQ(Bytes(buffer), row.tex) << row.tex;
        EXPECT_EQ(n, static_cast<int>(buffer.GetLength()));
    }
}

}  // namespace
