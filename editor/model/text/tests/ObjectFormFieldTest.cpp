// Form fields: their attribute tags read and written back, the parser of
// attribute lists, the reports to the document, and their boxes on the
// fixed-metrics device.
#include <gtest/gtest.h>

#include <string>

#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "TextRun.h"
#include "text/FormFieldNode.h"

using namespace object_test;

namespace {

// The tests build form fields by loading a whole paragraph, by feeding the attribute group
// straight to ReadContent, or from an insertion request, and then check the parsed data, the text
// written back, the laid out box and the reports. The fixture's document collects the reports, so
// a test looks at the last one or compares counts taken around a call. The device gives each
// character of the measured texts a width of 10, which is where the expected boxes come from. A
// field is laid out before a click or a point is tested against its frame.
class ObjectFormFieldTest : public ::testing::Test {
protected:
    // A field read from its text behind the marker; the read code.
    std::uint16_t Read(const std::string& text, FormFieldNode& field, DocumentContext* context = nullptr)
    {
        TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
        return field.ReadContent(context, 1, &scanner);
    }

    ObjectNames names;
    ObjectMakers makers;
    NamingDocument document;
    FixedMetricsDevice device;
};

TEST_F(ObjectFormFieldTest, FieldsWriteBackByteForByte)
{
    // Only texts already in the writer's own order come back unchanged: TYPE, NAME, VALUE or SRC,
    // then SIZE, then the bare flags. The next test reads CHECKED before SIZE and finds it written
    // behind.
    const char* const cases[] = {
        "Answer: \\HTML{<INPUT TYPE=\"TEXT\" NAME=\"q1\" VALUE=\"abc\">} done",
        "\\HTML{<INPUT TYPE=\"CHECKBOX\" NAME=\"c\" VALUE=\"on\" CHECKED>}",
        "\\HTML{<INPUT TYPE=\"RADIO\" NAME=\"r\" VALUE=\"2\">}",
        "\\HTML{<INPUT TYPE=\"IMAGE\" NAME=\"go\" SRC=\"pic.png\">}",
        "\\HTML{<INPUT TYPE=\"BUTTON\" NAME=\"b\" VALUE=\"Send\">}",
        "\\HTML{<INPUT TYPE=\"TEXTAREA\" NAME=\"t\" VALUE=\"\" SIZE=30>}",
        // "Hello" as hexadecimal, two digits a byte.
        "\\HTML{<INPUT TYPE=\"RICHTEXT\" NAME=\"r\" VALUE=\"48656C6C6F\" SIZE=0 GRADE>}",
        "\\HTML{<INPUT TYPE=\"RICHTEXT\" NAME=\"e\" VALUE=\"\" SIZE=12>}",
    };
    for (const char* text : cases) {
        Paragraph paragraph(document, text);
        ASSERT_TRUE(paragraph.loaded) << text;
        EXPECT_EQ(paragraph.Written(), text);
    }
}

TEST_F(ObjectFormFieldTest, AttributesAreReadIntoTheData)
{
    FormFieldNode field(1);
    // The type is matched without regard to case, and VALUE is decoded two hexadecimal digits at a
    // time: 78, 3D, 31 give "x=1". No document context is needed to read a field.
    ASSERT_EQ(Read("{<INPUT TYPE=\"richtext\" NAME=\"first\" NAME=\"second\" VALUE=\"783D31\" CHECKED MATH SIZE=7>}", field), kReadOk);
    const FormFieldData* data = field.Data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, formfield::kRichInput);
    EXPECT_EQ(data->name.str(), "first");  // a repeated name: the first wins
    EXPECT_EQ(data->value.str(), "x=1");
    EXPECT_EQ(data->size, 7u);
    EXPECT_TRUE(data->checked && data->math && !data->grade);
    ASSERT_NE(field.Content(), nullptr);
    // In mathematics the content is written between dollar signs.
    ByteBuffer buffer;
    TextWriterState state;
    field.GetRangeText(buffer, state, nullptr, nullptr);
    // The dollar signs (hexadecimal 24) exist only in the written text; the data's value stays
    // "x=1". The two blanks before MATH are part of the exact output.
    EXPECT_EQ(paragraph_test::BufferText(buffer),
              "\\HTML{<INPUT TYPE=\"RICHTEXT\" NAME=\"first\" VALUE=\"24783D3124\" SIZE=7 CHECKED  MATH>}");
}

TEST_F(ObjectFormFieldTest, BadAttributeTextsGiveTheReadCodes)
{
    struct Case {
        const char* text;
        std::uint16_t code;
        bool data;
    };
    // The code and the data are separate results. An unknown type or a missing name is a problem
    // that still leaves data behind, while a missing or unclosed group is malformed and leaves
    // none.
    const Case cases[] = {
        {"", kReadMalformed, false},
        {"no group", kReadMalformed, false},
        {"{<INPUT TYPE=\"MARQUEE\" NAME=\"m\">}", kReadProblem, true},
        {"{<INPUT TYPE=\"TEXT\" VALUE=\"v\">}", kReadProblem, true},
        // The parse stops at the broken quote: what came before is kept.
        {"{<INPUT NAME=\"n\" TYPE=\"TEXT\" VALUE=\"v>}", kReadOk, true},
        {"{<INPUT TYPE=\"TEXT\" NAME=\"n\" VALUE=\"v\"", kReadMalformed, false},
    };
    for (const Case& c : cases) {
        FormFieldNode field(1);
        EXPECT_EQ(Read(c.text, field), c.code) << c.text;
        EXPECT_EQ(field.Data() != nullptr, c.data) << c.text;
    }
    AttributeList pairs;
    // The parser itself returns false for the open quote, yet A=1, read before it, stays in the
    // list. That is how the field above with the broken VALUE can still be read with its name and
    // type.
    EXPECT_FALSE(formfield::ParseFieldAttributes(TextString("<INPUT A=1 B=\"x"), pairs));
    ASSERT_NE(pairs.Head(), nullptr);
    EXPECT_EQ(pairs.Find("A").str(), "1");
    // Bare names, empty quoted values and unquoted words are all accepted.
    EXPECT_TRUE(formfield::ParseFieldAttributes(TextString("<INPUT A B=\"\" C=word>"), pairs));
    EXPECT_TRUE(pairs.Contains("A"));
    EXPECT_EQ(pairs.Find("C").str(), "word");
}

TEST_F(ObjectFormFieldTest, RequestsEventsAndClicksReportToTheDocument)
{
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    EngineRequest request(14, nullptr);
    request.SetPair(0, IdPair(21, 1));
    request.SetInteger(1, formfield::kRadioButton);
    request.SetTextString(2, TextString("choice"));
    request.SetTextString(3, TextString("a"));
    FormFieldNode radio(&context, 1, request, nullptr);
    ASSERT_NE(radio.Data(), nullptr);
    // A radio button made from a request starts out checked, and making it has already sent a
    // report with code 1.
    EXPECT_EQ(radio.Data()->checked, 1);
    ASSERT_FALSE(document.reports.empty());
    EXPECT_EQ(document.reports.back().type, objtext::kChangeFormFields);
    EXPECT_EQ(document.reports.back().code, 1);

    std::uint32_t flags = 0;
    // Passing 5 here unchecks the button. The flags start at 0, so the exact comparison below also
    // shows that no bit besides 0x100 is set.
    radio.ForEachChildUntil(0, 5, &flags, &context);
    EXPECT_EQ(radio.Data()->checked, 0);
    EXPECT_EQ(flags, 0x100u);

    // A click outside the frame is consumed without a report.
    ExtentRecord placed;
    radio.PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    // Counted after the layout, so that only a report sent by the click itself could change the
    // number.
    const size_t reports = document.reports.size();
    EngineRequest click(121, nullptr);
    click.SetWord(0, 5000);
    click.SetWord(1, 0);
    std::uint32_t clickFlags = 0;
    EXPECT_EQ(radio.ApplyRequestAt(click, 2, nullptr, 1, &context, &device.state, nullptr, 0, nullptr, &clickFlags), 1);
    EXPECT_EQ(document.reports.size(), reports);
}

TEST_F(ObjectFormFieldTest, BoxesAreMeasuredFromTheirTextOrSize)
{
    struct Case {
        std::string text;
        std::int32_t width;
        std::int32_t height;
    };
    const std::string longValue(200, 'v');
    // The 200 letters would need 2000 units, but the cap gives 1200 + 20 = 1220. The rich value
    // 6162 is "ab", only 20 wide, so the minimum of 200 applies and the box is 220.
    const Case cases[] = {
        // At most 120 characters of a text field, one character inset each side.
        {"{<INPUT TYPE=\"TEXT\" NAME=\"n\" VALUE=\"" + longValue + "\">}", 120 * 10 + 2 * 10, 8 + 4},
        {"{<INPUT TYPE=\"BUTTON\" NAME=\"n\" VALUE=\"Send\">}", 4 * 10 + 2 * 10, 8 + 4},
        // Twenty letters m when the size is 0 and the content is narrower.
        {"{<INPUT TYPE=\"RICHTEXT\" NAME=\"n\" VALUE=\"6162\" SIZE=0>}", 20 * 10 + 2 * 10, 8 + 4},
        {"{<INPUT TYPE=\"TEXTAREA\" NAME=\"n\" VALUE=\"\" SIZE=3>}", 3 * 10 + 2 * 10, 8 + 4},
    };
    for (const Case& c : cases) {
        FormFieldNode field(1);
        Read(c.text, field);
        ExtentRecord placed;
        field.PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
        EXPECT_EQ(placed.extent.width, c.width) << c.text;
        EXPECT_EQ(placed.extent.height, c.height) << c.text;
    }
}

// A point over a button's frame (relative to a caret behind it) answers
// the field's mode; beside it the default answers.
TEST_F(ObjectFormFieldTest, APointOverAFieldAnswersItsMode)
{
    FormFieldNode field(1);
    Read("{<INPUT TYPE=\"BUTTON\" NAME=\"n\" VALUE=\"Send\">}", field);
    ExtentRecord placed;
    field.PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    // Four letters and two insets make 40 + 20 = 60, so seen from a caret behind the button the
    // frame reaches from -60 to 0: -30 and -59 hit it, 5 does not.
    ASSERT_EQ(placed.extent.width, 60);
    for (const auto& [x, over] : {std::pair<std::int32_t, bool>{-30, true}, {-59, true}, {5, false}}) {
        SCOPED_TRACE(x);
        EngineRequest request(0, nullptr);
        request.SetInteger(3, 1);
        // The offset travels as an unsigned word, -30 as 4294967266, and must be taken as signed
        // again to fall inside the frame.
        request.SetWord(1, static_cast<std::uint32_t>(x));
        request.SetWord(2, 0);
        request.SetPointer(5, &device.state);
        // Slot 6 is both input and output: it starts at 0 and holds 11 afterwards if the button
        // answered.
        request.SetInteger(6, 0);
        PositionRequestBlock block;
        block.request = &request;
        const std::uint32_t answer = field.RequestAtPositionEx(block);
        std::int32_t mode = 0;
        request.GetInteger(6, mode);
        EXPECT_EQ(mode == 11, over);
        if (over) { EXPECT_EQ(answer, 1u); }
    }
}

// Typing into a rich input field edits its content and its VALUE follows.
TEST_F(ObjectFormFieldTest, EditingTheContentUpdatesTheValue)
{
    DocumentContext context(DocumentContext::kParagraphContextKind, nullptr, &document);
    FormFieldNode field(1);
    // This must succeed before going on, because the position below is built from the field's
    // content.
    ASSERT_EQ(Read("{<INPUT TYPE=\"RICHTEXT\" NAME=\"n\" VALUE=\"6162\" SIZE=0>}", field, &context), kReadOk);
    // The chain leads from the field to its content, to the first word, and to the place behind
    // that word's first letter, so typing x turns "ab" into "axb".
    AttrChain position(&field, 1);
    position.SetNext(new AttrChain(field.Content(), 1))->SetNext(new AttrChain(field.Content()->ChildAt(1), 1));
    EngineRequest typing(11, nullptr);
    typing.SetPair(0, IdPair(u'x', 0));
    bool modified = false;
    // The request may hand back a new position here, which the caller then deletes; deleting null
    // does nothing.
    AttrChain* out = nullptr;
    std::uint32_t flags = 0;
    EXPECT_NE(field.ApplyRequestAt(typing, 3, &position, 1, &context, nullptr, &modified, 0, &out, &flags), 0);
    delete out;
    EXPECT_EQ(field.Data()->value.str(), "axb");
    EXPECT_EQ(document.reports.back().code, 3);
}

}  // namespace
