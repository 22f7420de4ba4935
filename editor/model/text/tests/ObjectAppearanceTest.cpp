// Appearances of the object kinds: which nodes are objects of which class,
// the tags the document's tags give them, and the picture sets of check
// boxes, radio buttons, image buttons and notes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "TextRun.h"
#include "text/FormFieldNode.h"
#include "text/ObjectAppearance.h"
#include "text/TexButtonNode.h"

using namespace object_test;

namespace {

// Tags of the object classes by class and appearance name.
class ObjectClassTags : public FixedTagProperties {
public:
    std::map<std::pair<int, std::string>, std::int32_t> byName;
    std::int32_t PropertyByName(int, int id, const TextString& name) override
    {
        auto it = byName.find({id, name.str()});
        return it == byName.end() ? 0 : it->second;
    }
};

// A picture set of two pictures that records what it was made from and
// where it drew.
struct PictureLog {
    std::vector<std::pair<std::string, bool>> made;
    std::vector<std::pair<int, Extent>> drawn;  // the index shown, the box
};
PictureLog* pictureLog = nullptr;

class TwoPictures : public FontHandleSet {
public:
    std::unique_ptr<FontHandleSet> Clone() const override { return std::make_unique<TwoPictures>(*this); }
    void CopyFrom(const FontHandleSet& other) override { index_ = other.CurrentIndex(); }
    bool Equals(const FontHandleSet& other) const override { return other.CurrentIndex() == index_; }
    bool MeasureText(const DimenDeviceContext*, Extent& out, int, int) const override
    {
        out = Extent{12, 3, 20};
        return true;
    }
    bool GetMetrics(const DimenDeviceContext*, Extent& out, int) const override
    {
        out = Extent{12, 3, 20};
        return true;
    }
    TextString Name() const override { return TextString("two"); }
    int Count() const override { return 2; }
    int CurrentIndex() const override { return index_; }
    void SetCurrentIndex(int index) override { index_ = index; }
    bool DrawInto(TextDrawState&, DrawPoint at, const Extent& box) const override
    {
        if (pictureLog) pictureLog->drawn.push_back({index_, Extent{box.height, box.depth, at.x}});
        return true;
    }

private:
    int index_ = 0;
};

std::unique_ptr<FontHandleSet> MakeTwoPictures(const TextString& name, bool fromFile)
{
    if (pictureLog) pictureLog->made.push_back({name.str(), fromFile});
    return std::make_unique<TwoPictures>();
}

// A tag store whose note tag names a picture set and a box.
class NoteTagStore : public TagStore {
public:
    bool TagIntProperty(std::int32_t, int, std::int32_t&) const override { return false; }
    bool TestKind3Tag(std::int32_t) const override { return false; }
    bool TagTextProperty(std::int32_t, int id, TextString& out) const override
    {
        if (id == 5580) out = "notepics";
        else if (id == 5581) out = "10pt,4pt,1pt";
        else return false;
        return true;
    }
};

class ObjectAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pictureLog = &log;
        previousMaker = std::exchange(Services().pictureSets, &MakeTwoPictures);
    }
    void TearDown() override
    {
        Services().pictureSets = previousMaker;
        pictureLog = nullptr;
    }

    ObjectNames names;
    ObjectMakers makers;
    FixedMetricsDevice device;
    ObjectClassTags classTags;
    TextDrawState state{&classTags, &device.facade, FixedMetricsDevice::kKey};
    PictureLog log;
    PictureSetMaker previousMaker = nullptr;
};

TEST_F(ObjectAppearanceTest, ObjectsHaveTheClassOfTheirKind)
{
    struct Case {
        const char* text;
        std::int32_t objectClass;  // 0: no appearance
        const char* name;
    };
    const Case cases[] = {
        {"\\QTSN{ref}{x}", objtext::kClassReference, "Reference"},
        {"\\QTSN{pageref}{x}", objtext::kClassReference, "Reference"},
        {"\\QCITE{cite}{}{k}", objtext::kClassCitation, "Citation"},
        {"\\QTSN{label}{x}", 0, ""},  // a label shows no page or number
        {"\\index{k}", 0, ""},
        {"\\HREF{u}{n}{cd}", objtext::kClassLink, "Link"},
        {"\\HYPERTARGET{t}{ab}", objtext::kClassTarget, "Target"},
        {"\\HTML{<INPUT TYPE=\"BUTTON\" NAME=\"b\" VALUE=\"Go\">}", objtext::kClassFormField, "Form Field"},
        {"\\HTML{<INPUT TYPE=\"CHECKBOX\" NAME=\"c\" VALUE=\"on\">}", 0, ""},  // pictures, no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto list = paragraph_test::ReadList(kKindList, c.text);
        ASSERT_GE(list->ChildCount(), 1);
        std::int32_t objectClass = -1;
        TextString name("stale");
        EXPECT_EQ(objtext::ObjectAppearance(*list->ChildAt(1), objectClass, name), c.objectClass != 0);
        EXPECT_EQ(objectClass, c.objectClass);
        EXPECT_EQ(name.str(), c.name);
    }
}

// Laid out, a reference, a citation, a push button and a target take the
// tag the document's tags give their class and name; a node whose class
// has no tag stays without one.
TEST_F(ObjectAppearanceTest, LayoutTakesTheTagOfTheAppearance)
{
    classTags.byName[{objtext::kClassReference, "Reference"}] = 71;
    classTags.byName[{objtext::kClassCitation, "Citation"}] = 72;
    classTags.byName[{objtext::kClassFormField, "Form Field"}] = 73;
    classTags.byName[{objtext::kClassTarget, "Target"}] = 74;
    struct Case {
        const char* text;
        std::int32_t tagId;  // 0: none
    };
    const Case cases[] = {
        {"\\QTSN{ref}{x}", 71},       {"\\QCITE{cite}{}{k}", 72}, {"\\HTML{<INPUT TYPE=\"BUTTON\" NAME=\"b\" VALUE=\"Go\">}", 73},
        {"\\HYPERTARGET{t}{ab}", 74}, {"\\QTSN{label}{x}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto list = paragraph_test::ReadList(kKindList, c.text);
        Element* node = list->ChildAt(1);
        ExtentRecord placed;
        node->PlaceOnLine(state.Key(), &state, 1, &placed, nullptr, nullptr);
        const TagRef* tag = node->GetTag();
        if (c.tagId == 0) {
            EXPECT_EQ(tag, nullptr);
            continue;
        }
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->tagId, c.tagId);
    }
    // A push button follows a change of its class's tag at the next layout.
    auto list = paragraph_test::ReadList(kKindList, "\\HTML{<INPUT TYPE=\"BUTTON\" NAME=\"b\" VALUE=\"Go\">}");
    Element* button = list->ChildAt(1);
    ExtentRecord placed;
    button->PlaceOnLine(state.Key(), &state, 1, &placed, nullptr, nullptr);
    classTags.byName[{objtext::kClassFormField, "Form Field"}] = 75;
    button->PlaceOnLine(state.Key(), &state, 1, &placed, nullptr, nullptr);
    ASSERT_NE(button->GetTag(), nullptr);
    EXPECT_EQ(button->GetTag()->tagId, 75);
}

// Check boxes and radio buttons show the picture of their CHECKED state
// from the set named by their type; an image button its SRC file. The
// picture is drawn inside the margin (font metric 30: 5) on both sides.
TEST_F(ObjectAppearanceTest, FieldsShowThePictureOfTheirState)
{
    struct Case {
        const char* text;
        std::pair<std::string, bool> made;
        int shown;
    };
    const Case cases[] = {
        {"{<INPUT TYPE=\"CHECKBOX\" NAME=\"c\" VALUE=\"on\" CHECKED>}", {"CHECKBOX", false}, 1},
        {"{<INPUT TYPE=\"RADIO\" NAME=\"r\" VALUE=\"2\">}", {"RADIO", false}, 0},
        {"{<INPUT TYPE=\"IMAGE\" NAME=\"go\" SRC=\"pic.png\">}", {"pic.png", true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log = PictureLog{};
        FormFieldNode field(1);
        const std::string text = c.text;
        TextRun scanner(text.c_str(), static_cast<int>(text.size()), nullptr);
        field.ReadContent(nullptr, 1, &scanner);
        ExtentRecord placed;
        field.PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
        ASSERT_EQ(log.made.size(), 1u);
        EXPECT_EQ(log.made[0], c.made);
        ASSERT_NE(field.AttachedFont(), nullptr);
        EXPECT_EQ(field.AttachedFont()->CurrentIndex(), c.shown);
        EXPECT_GT(placed.extent.width, 0);
        DrawPoint origin{100, 50};
        std::int32_t skip = 0, room = 1000;
        field.Draw(&device.state, origin, nullptr, skip, room);
        ASSERT_EQ(log.drawn.size(), 1u);
        EXPECT_EQ(log.drawn[0].first, c.shown);
        EXPECT_EQ(log.drawn[0].second.width, 100 + 5);  // the left margin
        EXPECT_EQ(origin.x, 100 + placed.extent.width);
        // Laid out again, the set is kept.
        field.PlaceOnLine(device.Key(), &device.state, 2, &placed, nullptr, nullptr);
        EXPECT_EQ(log.made.size(), 1u);
    }
}

// A note whose tag names a picture set and a box is shown as that picture;
// one with an appearance of its own keeps it.
TEST_F(ObjectAppearanceTest, ANoteTagGivesThePictureAndTheBox)
{
    NoteTagStore store;
    const TagRef noteTag = TagRef::Make(&store, 9, 1);
    auto list = paragraph_test::ReadList(kKindList, "\\FOOTNOTE{b}{\\PARA{003x}}");
    auto* note = dynamic_cast<TexButtonNode*>(list->ChildAt(1));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(note->IsNote());
    note->SetTag(&noteTag);
    ExtentRecord placed;
    note->PlaceOnLine(device.Key(), &device.state, 1, &placed, nullptr, nullptr);
    ASSERT_EQ(log.made.size(), 1u);
    EXPECT_EQ(log.made[0], (std::pair<std::string, bool>{"notepics", false}));
    EXPECT_NE(note->AttachedFont(), nullptr);
    ASSERT_NE(note->AttachedBox(), nullptr);
    EXPECT_EQ(note->AttachedBox()->First().Value(), DimenValue("10pt", 4).Value());
}

}  // namespace
