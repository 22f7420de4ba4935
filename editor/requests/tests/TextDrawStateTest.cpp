/*
 * Checks how a text drawing state turns tag properties into font and colour selections, and when
 * it may skip them. Fake tags supply the property values, a spy facade records what would reach
 * the device, and a fake layout behind a print device switches device behaviour on and off. The
 * tests drive the state through its public calls and then read the spy's lists and counters, so a
 * repeated selection shows as an extra entry. A state built without a print device stands for the
 * screen.
 */
#include "TextDrawState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/DrawTestDoubles.h"

namespace {

constexpr DeviceKey kKey = 0x2000;

// Records the font selections and text calls instead of drawing.
class SpyFacade : public DrawFacade {
public:
    explicit SpyFacade(CLumenwriteView* view) : DrawFacade(view) {}

    struct Selection {
        std::string face;
        std::int32_t slant, weight, size;
    };
    std::vector<Selection> selections;
    std::vector<std::int32_t> colours;
    // Measuring and drawing share this counter, so zero proves that a character reached neither
    // call.
    int charCalls = 0;

    // The returned font number is the count of selections so far, so it starts at 1 and differs
    // for each selection. A null name is recorded as an empty string, which keeps the std::string
    // valid but makes null and empty look alike to the tests.
    int SelectFont(DeviceKey, const char* name, std::int32_t slant, std::int32_t weight, std::int32_t size) override
    {
        selections.push_back({name ? name : "", slant, weight, size});
        return static_cast<int>(selections.size());
    }
    void SetTextColour(DeviceKey, std::int32_t colour) override { colours.push_back(colour); }
    int CharExtent(DeviceKey, int, char16_t, DrawExtent& out) override
    {
        ++charCalls;
        // The width is the last of the three values: the line break test reads 7 back as e.width.
        out = {10, 2, 7};
        return 0;
    }
    std::int32_t DrawCharAt(DeviceKey, int, DrawPoint, char16_t) override { return ++charCalls; }
};

class CountingPart : public TaggedPart {
public:
    int applied = 0;
    void ApplyTags(TextDrawState&) override { ++applied; }
};

class TextDrawStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scale keeps its fraction in the low 16 bits, so this is 16 device units a point; the
        // margin and unit box tests count on it.
        view.record.scale = 16 << 16;
        // Document-wide values, used where a test sets no tag value: 5635 gives the size 12 and
        // 5636 the weight 400 that the tests expect.
        tags.defaultInts = {{5635, 12}, {5636, 400}, {5637, 0}, {5582, 0}};
        tags.defaultTexts = {{5559, "Times New Roman"}};
    }

    // Must stay declared before the facade, which takes its address; members are built in this
    // order and destroyed in reverse.
    FakeView view;
    SpyFacade facade{&view};
    FakeTags tags;
};

TEST_F(TextDrawStateTest, OpensAndClosesItsTagContext)
{
    {
        // The inner block ends the state's life before the counts are read, since the context is
        // released by its destructor.
        TextDrawState state(&tags, &facade, kKey);
        EXPECT_EQ(state.Context(), 1);
        EXPECT_TRUE(state.IsDirty());
    }
    EXPECT_EQ(tags.opened, 1);
    EXPECT_EQ(tags.released, 1);
}

TEST_F(TextDrawStateTest, SameStyleTwiceSelectsTheFontOnce)
{
    TextDrawState state(&tags, &facade, kKey);
    EXPECT_EQ(state.ApplyTextProps(1, 1, 0, nullptr, false), 12);
    // The second call still returns the size, but must send neither font nor colour again.
    EXPECT_EQ(state.ApplyTextProps(1, 1, 0, nullptr, false), 12);
    ASSERT_EQ(facade.selections.size(), 1u);
    EXPECT_EQ(facade.selections[0].face, "Times New Roman");
    EXPECT_EQ(facade.selections[0].weight, 400);
    EXPECT_EQ(facade.colours.size(), 1u);
    // useDefaults always selects again.
    state.ApplyTextProps(1, 1, 0, nullptr, true);
    EXPECT_EQ(facade.selections.size(), 2u);
}

TEST_F(TextDrawStateTest, SizeKindsScaleByTheirPercentage)
{
    // The tag's size 10 differs from the default 12, so the results show which one was read. Kind
    // 3 takes its percentage from 5660 (10 * 70 / 100 = 7) and kind 4 from 5661 (10 * 50 / 100 =
    // 5).
    tags.tagInts = {{5635, 10}, {5660, 70}, {5661, 50}};
    const struct {
        int sizeKind;
        bool useDefaults;
        std::int32_t expected;
    } cases[] = {
        {3, false, 7},  // 70 % of 10
        {4, false, 5},  // 50 %
        {5, false, 10},  // no percentage set: the whole size
        {7, false, 10},  // kinds outside 3-6 keep the size
        {3, true, 12},  // defaults: the document-wide size, no percentage
    };
    for (const auto& c : cases) {
        // A new state for each case, so that no size cached by the case before can answer.
        TextDrawState state(&tags, &facade, kKey);
        EXPECT_EQ(state.ApplyTextProps(1, c.sizeKind, 0, nullptr, c.useDefaults), c.expected) << c.sizeKind;
    }
}

TEST_F(TextDrawStateTest, MathematicsModesReadTheirOwnProperties)
{
    // Mode 2 reads its size from 5638, slant from 5640 and weight from 5639; mode 4 reads its size
    // from 5676 and face from 5563.
    tags.tagInts = {{5638, 0}, {5640, 1}, {5639, 700}, {5676, 9}};
    tags.tagTexts = {{5563, "cmex10"}};
    TextDrawState state(&tags, &facade, kKey);
    // Mode 2: size read as 0 takes the fallback; face falls back to 5559.
    EXPECT_EQ(state.ApplyTextProps(2, 1, 0, nullptr, false), 12);
    ASSERT_EQ(facade.selections.size(), 1u);
    EXPECT_EQ(facade.selections[0].face, "Times New Roman");
    EXPECT_EQ(facade.selections[0].slant, 1);
    EXPECT_EQ(facade.selections[0].weight, 700);
    // Mode 4 has its own size and face.
    EXPECT_EQ(state.ApplyTextProps(4, 1, 0, nullptr, false), 9);
    ASSERT_EQ(facade.selections.size(), 2u);
    EXPECT_EQ(facade.selections[1].face, "cmex10");
    // Same mode, new size: face and style values are left as they are.
    tags.tagInts[5676] = 11;
    state.ApplyTextProps(4, 1, 0, nullptr, false);
    ASSERT_EQ(facade.selections.size(), 3u);
    // An empty face and -1 for slant and weight mean "unchanged", so only the new size is passed
    // on.
    EXPECT_EQ(facade.selections[2].face, "");
    EXPECT_EQ(facade.selections[2].slant, -1);
    EXPECT_EQ(facade.selections[2].weight, -1);
    EXPECT_EQ(facade.selections[2].size, 11);
}

TEST_F(TextDrawStateTest, ColourClassesReadTheirProperty)
{
    tags.tagInts = {{5583, 255}, {5632, 0x8000}};
    tags.defaultInts[5582] = 0x123456;
    TextDrawState state(&tags, &facade, kKey);
    const struct {
        int colourClass;
        std::int32_t expected;
    } cases[] = {{3, 255}, {5, 0x8000}, {2, 0x123456}, {9, 0x123456}};
    // One state runs through the cases with the font style held fixed, so a change of colour class
    // alone has to send the new colour.
    for (const auto& c : cases) {
        state.ApplyTextProps(1, 1, c.colourClass, nullptr, false);
        ASSERT_FALSE(facade.colours.empty());
        EXPECT_EQ(facade.colours.back(), c.expected) << c.colourClass;
    }
}

TEST_F(TextDrawStateTest, SetPartPushesTagsOnlyForANewPart)
{
    CountingPart part;
    TextDrawState state(&tags, &facade, kKey);
    state.SetPart(&part);
    EXPECT_EQ(part.applied, 1);
    state.ApplyTextProps(1, 1, 0, nullptr, false);
    state.SetPart(&part);  // same part: cache kept
    EXPECT_EQ(part.applied, 1);
    EXPECT_FALSE(state.IsDirty());
    state.ApplyTextProps(1, 1, 0, nullptr, false);
    EXPECT_EQ(facade.selections.size(), 1u);

    CountingPart other;
    state.SetPart(&other);
    EXPECT_EQ(other.applied, 1);
    EXPECT_TRUE(state.IsDirty());
    state.SetDirty(true);
    EXPECT_EQ(other.applied, 2);
    // One update for each push of tags: the first part, the other part, and SetDirty(true), which
    // pushes the current part again. Setting the same part twice and applying properties add none.
    EXPECT_EQ(tags.updates, 3);
}

TEST_F(TextDrawStateTest, RealizeFontWithoutASizeSelectsTwelvePoints)
{
    // No ApplyTextProps comes first, so RealizeFont has to find a size and face by itself.
    TextDrawState state(&tags, &facade, kKey);
    state.RealizeFont();
    ASSERT_EQ(facade.selections.size(), 1u);
    EXPECT_EQ(facade.selections[0].size, 12);
    EXPECT_EQ(facade.selections[0].face, "Times New Roman");
    state.RealizeFont();  // neither dirty nor a new device
    EXPECT_EQ(facade.selections.size(), 1u);
    // The view's record remembers which device key was used last. When it differs from the state's
    // own key, the font is selected again although the state is not dirty.
    view.record.SetCurrentKey(kKey + 1);  // another device drew meanwhile
    state.RealizeFont();
    EXPECT_EQ(facade.selections.size(), 2u);
}

TEST_F(TextDrawStateTest, LineBreaksOnDevicesThatSuppressThem)
{
    FakeLayout layout;
    layout.suppressesLineBreaks = true;
    PrintDevice device(&layout);
    TextDrawState state(&tags, &facade, kKey, &device);
    DrawExtent e{1, 1, 1};
    // Character 10 is the line feed. With suppression on it gets zero width without reaching the
    // facade, and not even a font is selected for it.
    EXPECT_EQ(state.CharExtent(10, e), 0);
    EXPECT_EQ(e.width, 0);
    state.DrawChar({0, 0}, 10);
    EXPECT_EQ(facade.charCalls, 0);
    EXPECT_TRUE(facade.selections.empty());
    state.CharExtent(u'a', e);
    EXPECT_EQ(e.width, 7);
    EXPECT_EQ(facade.charCalls, 1);

    // Without a print device nothing suppresses the line feed, so it is measured like other
    // characters and the count goes from 1 to 2.
    TextDrawState screen(&tags, &facade, kKey);
    screen.CharExtent(10, e);
    EXPECT_EQ(facade.charCalls, 2);
}

TEST_F(TextDrawStateTest, DeviceQuestions)
{
    FakeLayout layout;
    PrintDevice device(&layout);
    TextDrawState state(&tags, &facade, kKey, &device);
    // Having a print device is not enough to stop being a screen; the layout must also report a
    // page device. The flags are changed after the state is built, so the answers have to be read
    // from the layout at each call.
    EXPECT_TRUE(state.IsScreen());
    layout.pageDevice = true;
    EXPECT_FALSE(state.IsScreen());
    EXPECT_TRUE(state.HasOverlay());
    EXPECT_FALSE(state.HasSecondOverlay());
    EXPECT_FALSE(state.TestTagProperty(2, nullptr));
    // This flag governs properties 2 and 3 and makes the unit box empty; property 6 and the line
    // height follow noLineBoxes instead.
    layout.noBoxes = true;
    EXPECT_TRUE(state.TestTagProperty(2, nullptr));
    EXPECT_TRUE(state.TestTagProperty(3, nullptr));
    EXPECT_FALSE(state.TestTagProperty(6, nullptr));
    DrawPoint unit{5, 5};
    state.UnitBox(unit);
    EXPECT_EQ(unit, (DrawPoint{0, 0}));
    layout.noLineBoxes = true;
    EXPECT_TRUE(state.TestTagProperty(6, nullptr));
    DrawExtent line{1, 1, 1};
    state.LineExtent(line, true);
    EXPECT_EQ(line.height, 0);

    TextDrawState screen(&tags, &facade, kKey);
    screen.UnitBox(unit);
    EXPECT_EQ(unit, (DrawPoint{16, 16}));  // one point at 16 units a point
    EXPECT_FALSE(screen.HasOverlay());
}

TEST_F(TextDrawStateTest, PageMarginsOfDevicesThatKeepThem)
{
    tags.tagInts = {{5653, 30}};
    tags.defaultInts[5653] = 10;
    TextDrawState screen(&tags, &facade, kKey);
    EXPECT_EQ(screen.PageMarginOffset(true), 30 * 16);

    FakeLayout layout;
    layout.pageDevice = true;
    layout.bottomMargin = 1000;
    PrintDevice device(&layout);
    TextDrawState print(&tags, &facade, kKey, &device);
    // A device that keeps margins adds its own bottom margin and takes off the document-wide one:
    // 480 + 1000 - 160 = 1320 units. With flag 0x200 set only the tag's 480 remain.
    EXPECT_EQ(print.PageMarginOffset(true), 30 * 16 + 1000 - 10 * 16);
    layout.displayFlags = 0x200;  // margins not kept
    EXPECT_EQ(print.PageMarginOffset(true), 30 * 16);
}

TEST_F(TextDrawStateTest, CaretMoveDropsPendingTagAndFlags)
{
    TextDrawState state(&tags, &facade, kKey);
    int deleted = 0;
    // The pointer borrows the counter's address merely to be non-null and is never read as a
    // TagRef. Its deleter frees nothing and counts, so deleted == 1 shows that the state held the
    // last reference and let it go during ClearAfterCaretMove, not at its own destruction.
    state.SetPendingTag(std::shared_ptr<const TagRef>(reinterpret_cast<const TagRef*>(&deleted), [&deleted](const TagRef*) { ++deleted; }));
    state.SetFlags(0x30);
    EXPECT_NE(state.PendingTag(), nullptr);
    state.ClearAfterCaretMove();
    EXPECT_EQ(state.PendingTag(), nullptr);
    EXPECT_EQ(state.Flags(), 0u);
    EXPECT_EQ(deleted, 1);
}

}  // namespace
