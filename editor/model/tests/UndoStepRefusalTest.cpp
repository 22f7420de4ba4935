// Undo steps that do not fit the paragraph they are replayed on: text left
// behind the end position, positions whose level names are not those of
// the nodes they reach and an end before the start are refused and leave
// the paragraph, its tags and its carets as they were; content put in
// (also where blanks meet blanks) leaves a paragraph that reads back the
// same.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttrChain.h"
#include "CaretRecord.h"
#include "ClipRecord.h"
#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "FixedMetricsDevice.h"
#include "ParagraphTestSupport.h"
#include "UndoRecords.h"

using namespace doccontext_test;
using namespace paragraph_test;

namespace {

class UndoStepRefusalTest : public ::testing::Test {
protected:
    std::unique_ptr<DocumentContext> Load(const std::string& content)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        EXPECT_TRUE(LoadToken(*context, document.named, Token("Quote", {}, content)));
        return context;
    }
    std::string PositionText(const DocumentContext& context, int caret)
    {
        const CaretRecord* record = context.Carets().At(caret);
        return record && record->Position() ? std::string(record->Position()->ToText().c_str()) : "<none>";
    }

    SpaceMaker spaces;
    NamedDocument document;
    AppAlertRecorder alerts;
    FixedMetricsDevice device;
};

TEST_F(UndoStepRefusalTest, StepsThatDoNotFitTheParagraphChangeNothing)
{
    struct Case {
        const char* name;
        const char* paragraph;
        const char* clip;
    };
    const Case cases[] = {
        {"text behind the end position", "xy zw", "LST:0x0002ab0x0006PARA:1000000junk"},
        {"one character behind the end field", "xy zw", "LST:0x0002ab0x0006PARA:10000000"},
        {"a level named for another kind", "xy zw", "LST:0x0002ab0x0006WARA:1000000"},
        {"an inner level named for another kind", "xy zw", "LST:0x0002ab0x000ePARA:1,GROUP:1000000"},
        {"an index with a leading zero", "xy zw", "LST:0x0002ab0x0007PARA:01000000"},
        {"a word position at the word's end", "xy zw", "LST:0x0004ywz 0x000dPARA:1,WORD:2000000"},
        {"a reversed range", "ab cd ef", "LST:0x0001x0x0006PARA:30x0006PARA:1"},
        {"a reversed range inside a word", "ab cd ef", "LST:0x0001x0x000dPARA:3,WORD:10x0006PARA:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = Load(c.paragraph);
        const std::string written = WriteToken(*context, document.named);
        const int a = AddCaret(*context, 1, 1);
        const int b = AddCaret(*context, 3);
        const int other = AddCaret(*context, 2);
        UndoStep step;
        step.clipText = c.clip;
        std::int32_t redraw = -1;
        EXPECT_FALSE(context->ApplyUndoStep(a, b, 2, &step, &device.state, redraw));
        EXPECT_EQ(redraw, 0);
        EXPECT_EQ(WriteToken(*context, document.named), written);
        EXPECT_EQ(PositionText(*context, a), "PARA:1,WORD:1");
        EXPECT_EQ(PositionText(*context, b), "PARA:3");
        EXPECT_EQ(PositionText(*context, other), "PARA:2");
    }
}

// Content is put in, also where its blanks meet the paragraph's (the second
// blank is then written as a control blank), and the paragraph reads back
// as it is written.
TEST_F(UndoStepRefusalTest, ContentIsTakenAndReadsBack)
{
    struct Case {
        const char* paragraph;
        const char* clip;
        const char* expected;
    };
    const Case cases[] = {
        {"xy zw", "LST:0x0004ywz 0x0006PARA:0000000", "ywz xy zw"},     {"xy zw", "LST:0x0002 a0x0006PARA:1000000", "xy a zw"},
        {"xy zw", "LST:0x0002a 0x0006PARA:2000000", "xy a zw"},         {"ab cd ef", "LST:0x0001x0x0006PARA:20x0006PARA:3", "ab x ef"},
        {"xy zw", "LST:0x0004ywz 0x0006PARA:1000000", "xyywz \\ zw"},   {"xy zw", "LST:0x0002 a0x0006PARA:2000000", "xy \\ azw"},
        {"ab cd ef", "LST:0000000x0006PARA:20x0006PARA:3", "ab \\ ef"}, {"ab cd ef", "LST:0x0002x 0x0006PARA:20x0006PARA:3", "ab x \\ ef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        auto context = Load(c.paragraph);
        const int a = AddCaret(*context, 1);
        const int b = AddCaret(*context, 1);
        UndoStep step;
        step.clipText = c.clip;
        std::int32_t redraw = 0;
        ASSERT_TRUE(context->ApplyUndoStep(a, b, 2, &step, &device.state, redraw));
        EXPECT_EQ(Content(*context), c.expected);

        const std::string written = WriteToken(*context, document.named);
        DocumentContext fresh(DocumentContext::kParagraphContextKind, nullptr, &document);
        ASSERT_TRUE(LoadToken(fresh, document.named, written));
        EXPECT_EQ(WriteToken(fresh, document.named), written);
    }
}

}  // namespace
