// Lead-ins: the text form of their levels read and written back, what a
// paragraph without tags makes of one, the editing requests (hiding,
// nothing before it, new settings), and the columns they are laid out in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DocumentContext.h"
#include "EngineRequest.h"
#include "FixedMetricsDevice.h"
#include "LineLayout.h"
#include "ObjectTestSupport.h"
#include "TextTestNames.h"
#include "text/LeadinNode.h"

using namespace object_test;

namespace {

// Text tags of the lead-in kinds, with their layout properties.
class LeadinTags : public TagStore {
public:
    static constexpr int kSection = 1;  // kind 0: a numbered level
    static constexpr int kTheorem = 2;  // kind 7: a counter with a title
    static constexpr int kNamed = 3;  // kind 8: a text with the counter
    static constexpr int kColumn = 4;  // kind 7, its column keeps its end
    static constexpr int kOuterList = 5;  // kind 9: lists
    static constexpr int kInnerList = 6;

    LeadinTags()
    {
        kinds_ = {{kSection, 0}, {kTheorem, 7}, {kNamed, 8}, {kColumn, 7}, {kOuterList, 9}, {kInnerList, 9}};
        ints_[kSection] = {{5653, 30}, {5654, 10}, {5647, 4}};
        // The theorem's lead-in is drawn in its own colour, size, style
        // number and face.
        ints_[kTheorem] = {{5653, 0}, {5654, 10}, {5647, 2}, {5648, 60}, {5586, 0xFF}, {5641, 14}, {5651, 2}};
        ints_[kColumn] = {{5653, 20}, {5654, 0}, {5650, 1}};
        texts_[kTheorem] = "Theorem";
        faces_[kTheorem] = "Serif";
    }
    TagRef Tag(int id) const { return TagRef::Make(this, id, kinds_.at(id)); }
    bool TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const override
    {
        auto tag = ints_.find(tagId);
        if (tag == ints_.end()) return false;
        auto value = tag->second.find(propertyId);
        if (value == tag->second.end()) return false;
        out = value->second;
        return true;
    }
    bool TagTextProperty(std::int32_t tagId, int propertyId, TextString& out) const override
    {
        const auto& texts = propertyId == 5759 ? texts_ : faces_;
        auto text = texts.find(tagId);
        if ((propertyId != 5759 && propertyId != 5561) || text == texts.end()) return false;
        out = text->second.c_str();
        return true;
    }
    bool TestKind3Tag(std::int32_t) const override { return false; }

private:
    std::map<int, std::int32_t> kinds_;
    std::map<int, std::map<int, std::int32_t>> ints_;
    std::map<int, std::string> texts_;
    std::map<int, std::string> faces_;  // the lead-in face, 5561
};

// The document's tag store with the lead-in's style side: the style tags
// made (after which tag, with which suffix), the properties set on them and
// the pushes and pops of their styles.
class StyleTagStore : public doccontext_test::FakeTagStore, public LeadinTagStyles {
public:
    static constexpr int kFirstStyleTag = 100;
    bool MakeStyleTag(const TagRef& tag, const TextString& suffix, TagRef& out) override
    {
        made.emplace_back(tag.tagId, suffix.str());
        out = TagRef::Make(this, kFirstStyleTag + tag.tagId, 0);
        return true;
    }
    bool SetTagInt(const TagRef& tag, int id, std::int32_t value) override
    {
        ints[{tag.tagId, id}] = value;
        return true;
    }
    bool SetTagText(const TagRef& tag, int id, const TextString& value) override
    {
        texts[{tag.tagId, id}] = value.str();
        return true;
    }
    bool PushStyle(TextDrawState&, const TagRef& tag) override
    {
        pushed.push_back(tag.tagId);
        ++depth;
        return true;
    }
    void PopStyle(TextDrawState&) override
    {
        ++pops;
        --depth;
    }

    std::vector<std::pair<int, std::string>> made;
    std::map<std::pair<int, int>, std::int32_t> ints;
    std::map<std::pair<int, int>, std::string> texts;
    std::vector<int> pushed;
    int pops = 0;
    int depth = 0;
};

class StyledDocument : public NamingDocument {
public:
    ContextTagStore* TagStore() override { return &styles; }
    // Each list level's label names its level: "L0" the outermost; other
    // tags have none.
    bool ListEnvironmentText(EditContext& context, TextString& out, std::int32_t level, TagProperties*) override
    {
        if (level < 0 || level >= context.GetTagCount() || context.GetTagAt(level)->GetKind() != 9) return false;
        out = ("L" + std::to_string(level)).c_str();
        return true;
    }
    StyleTagStore styles;
};

// The lead-in's maker while a test runs.
class LeadinMakerScope {
public:
    LeadinMakerScope() { RegisterLeadinNodeMaker(); }
};

class LeadinNodeTest : public ::testing::Test {
protected:
    // A paragraph with the text tags, loaded from the content.
    std::unique_ptr<DocumentContext> Load(std::initializer_list<int> tags, const std::string& content)
    {
        auto context = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, &document);
        for (int id : tags) EXPECT_TRUE(context->AddTextTag(store.Tag(id)));
        ByteBuffer buffer;
        buffer.Append(content.data(), static_cast<std::uint32_t>(content.size()));
        context->LoadContent(1, &buffer, 0, static_cast<std::uint32_t>(content.size()), nullptr);
        return context;
    }
    static std::string Written(DocumentContext& context) { return doccontext_test::Content(context); }
    static LeadinNode* LeadinOf(DocumentContext& context) { return dynamic_cast<LeadinNode*>(context.Root()->ChildAt(1)); }

    SavedMakers savedMakers;
    // The text kinds' names and makers (runs, spaces) under the objects'.
    text_test::TextNames textNames;
    ObjectNames names;
    ObjectMakers makers;
    LeadinMakerScope leadins;
    StyledDocument document;
    LeadinTags store;
    FixedMetricsDevice device;
};

TEST_F(LeadinNodeTest, LevelsAreReadAndWrittenBackByteForByte)
{
    struct Case {
        std::initializer_list<int> tags;
        const char* text;
    };
    const Case cases[] = {
        {{LeadinTags::kSection}, "\\LEADIN{\\LEADINC{}}Introduction"},
        {{LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{Pythagoras}}In a right triangle"},
        {{LeadinTags::kSection, LeadinTags::kNamed}, "\\LEADIN{\\LEADINSKIP\\LEADINTEXT{$x$ and y}{Rule}}text"},
        {{LeadinTags::kSection, LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{one}\\LEADINB{\\QTR{em}{two}}}x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto context = Load(c.tags, c.text);
        ASSERT_NE(LeadinOf(*context), nullptr);
        EXPECT_TRUE(LeadinOf(*context)->Active());
        EXPECT_EQ(Written(*context), c.text);
        // A copy writes the same.
        std::unique_ptr<Element> copy = LeadinOf(*context)->Clone(context.get());
        ByteBuffer a;
        TextWriterState state;
        copy->GetRangeText(a, state, nullptr, nullptr);
        EXPECT_EQ(std::string(a.GetData(), a.GetLength()), std::string(c.text).substr(0, a.GetLength()));
    }
    // The titled level's text is announced as a name read.
    EXPECT_TRUE(document.names.count("Rule"));
}

TEST_F(LeadinNodeTest, WithoutTagsALeadinIsReadAndDropped)
{
    auto context = Load({}, "\\LEADIN{\\LEADINA{one}}body");
    EXPECT_EQ(Written(*context), "body");
    // A lead-in group that never closes is malformed and keeps what was read.
    auto broken = Load({LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{one}");
    ASSERT_NE(broken->Root(), nullptr);
}

TEST_F(LeadinNodeTest, NothingIsWrittenForAnOuterLastLevelOrAHiddenLeadin)
{
    auto context = Load({LeadinTags::kSection, LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{one}\\LEADINB{two}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    leadin->Entry(1)->code = leadin::kOuterLevel;
    EXPECT_EQ(Written(*context), "x");
    leadin->Entry(1)->code = leadin::kContentSecond;
    leadin->SetShown(0);
    EXPECT_EQ(Written(*context), "x");
}

TEST_F(LeadinNodeTest, DeletingHidesNothingGoesBeforeAndSettingsReplaceTheLevels)
{
    auto context = Load({LeadinTags::kSection, LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{one}\\LEADINB{two}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    auto apply = [&](EngineRequest& request, int where, std::uint32_t* flags = nullptr) {
        bool modified = false;
        return leadin->ApplyRequestAt(request, where, nullptr, 1, context.get(), nullptr, &modified, 0, nullptr, flags);
    };
    EngineRequest insert(11, nullptr);
    insert.SetPair(0, IdPair('a', 0));
    EXPECT_EQ(apply(insert, 1), 1);
    EXPECT_EQ(apply(insert, 2), 0);

    // New settings: the codes and contents of both levels.
    EngineRequest settings(14, nullptr);
    settings.SetPair(0, IdPair(15, 1));
    settings.SetInteger(1, 2);
    const char16_t codes[] = {leadin::kOuterLevel, leadin::kContentFirst};
    settings.SetWideString(2, codes, 2);
    auto* lists = new Element*[leadin::kLevels]();
    lists[1] = objtext::ParseMarkup(TextString("new"), context.get(), 1, nullptr).release();
    settings.SetOwnedPointer(3, lists, &leadin::DestroyLevelLists);
    std::uint32_t flags = 0;
    EXPECT_EQ(apply(settings, 2, &flags), 1);
    EXPECT_EQ(flags, 32u);
    EXPECT_EQ(Written(*context), "\\LEADIN{\\LEADINSKIP\\LEADINA{new}}x");
    // A tag count that is not the paragraph's is refused.
    EngineRequest wrong(14, nullptr);
    wrong.SetPair(0, IdPair(15, 1));
    wrong.SetInteger(1, 3);
    wrong.SetWideString(2, codes, 2);
    EXPECT_EQ(apply(wrong, 2), 0);

    // Deleting a shown lead-in hides it; a second delete answers 3.
    EngineRequest remove(8, nullptr);
    EXPECT_EQ(apply(remove, 2), 1);
    EXPECT_TRUE(leadin->IsEmpty());
    EXPECT_EQ(Written(*context), "x");
    EXPECT_EQ(apply(remove, 2), 3);

    // Describe: slot 0 names the lead-in structure.
    EngineRequest describe(48, nullptr);
    EXPECT_EQ(apply(describe, 2), 1);
    std::int32_t kind = 0;
    EXPECT_TRUE(describe.GetInteger(0, kind));
    EXPECT_EQ(kind, 15);
}

TEST_F(LeadinNodeTest, ATitledSingleLevelTakesItsTextFromTheSettings)
{
    auto context = Load({LeadinTags::kNamed}, "\\LEADIN{\\LEADINTEXT{}{Old}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    std::unique_ptr<EngineRequest> made = leadin->BuildRequest(context.get());
    EXPECT_EQ(made->Code(), 76);
    TextString title;
    EXPECT_TRUE(made->GetTextString(1, title));
    EXPECT_EQ(title.str(), "Old");

    EngineRequest settings(14, nullptr);
    settings.SetPair(0, IdPair(15, 1));
    settings.SetTextString(1, TextString("New"));
    settings.SetOwnedPointer(2, objtext::ParseMarkup(TextString("c"), context.get(), 1, nullptr));
    bool modified = false;
    EXPECT_EQ(leadin->ApplyRequestAt(settings, 2, nullptr, 1, context.get(), nullptr, &modified, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Written(*context), "\\LEADIN{\\LEADINTEXT{c}{New}}x");
    // The change of the text was announced with the old one.
    bool changed = false;
    for (const auto& report : document.reports) changed |= report.type == 1 && report.code == objtext::kNameChanged;
    EXPECT_TRUE(changed);
    // Levels cannot be changed under a titled single level.
    doccontext_test::RecordingAlerts alerts;
    EXPECT_FALSE(leadin->SetLevelsFromContext(context.get(), nullptr, 1));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].second, 5026);
}

TEST_F(LeadinNodeTest, LevelsAreLaidOutInColumns)
{
    // Two levels, section then theorem: each column is the wider of its
    // content with the inner margin and its minimum width.
    auto context = Load({LeadinTags::kSection, LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{ab}\\LEADINB{}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    LineState line;
    leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
    EXPECT_TRUE(leadin->TestRecordTree(device.Key(), false));
    LeadinEntry::Record* first = leadin->Entry(0)->EntryRecord(device.Key());
    LeadinEntry::Record* second = leadin->Entry(1)->EntryRecord(device.Key());
    // The theorem level shows its name with the content in parentheses, at
    // least its minimum width of 60.
    EXPECT_GE(second->need, 60);
    EXPECT_GT(first->need, 0);
    // The columns follow each other without overlapping, from 0 on.
    EXPECT_GE(first->columnStart, 0);
    EXPECT_LE(first->columnStart + first->columnWidth, second->columnStart);
    EXPECT_GE(second->columnWidth, second->need);
    EXPECT_EQ(leadin->RecordValue(device.Key()), second->columnStart + second->columnWidth);
    EXPECT_EQ(line.widthA + line.widthB, leadin->RecordValue(device.Key()));

    // Drawing: a box for the column of the level whose tag is of a lead-in
    // kind (the theorem's), then its shown text.
    DrawPoint origin{0, 20};
    std::int32_t skip = 0;
    std::int32_t room = 1000;
    device.facade.calls.clear();
    leadin->Draw(&device.state, origin, nullptr, skip, room);
    int boxes = 0;
    for (const RecordedDraw& call : device.facade.calls) boxes += call.kind == RecordedDraw::kBox;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(origin.x, leadin->RecordValue(device.Key()));
    bool theorem = false;
    for (const std::u16string& text : device.facade.DrawnTexts()) theorem |= text.find(u"Theorem") != std::u16string::npos;
    EXPECT_TRUE(theorem);
}

// An item of a list inside a list shows the label of its own level, drawn
// in its column; the outer level shows nothing.
TEST_F(LeadinNodeTest, AListItemShowsTheLabelOfItsOwnLevel)
{
    const struct {
        std::initializer_list<int> tags;
        const char* text;
        const char* label;
    } cases[] = {
        {{LeadinTags::kOuterList}, "\\LEADIN{\\LEADINA{}}x", "L0"},
        {{LeadinTags::kOuterList, LeadinTags::kInnerList}, "\\LEADIN{\\LEADINSKIP\\LEADINA{}}x", "L1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto context = Load(c.tags, c.text);
        LeadinNode* leadin = LeadinOf(*context);
        ASSERT_NE(leadin, nullptr);
        LineState line;
        leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
        DrawPoint origin{0, 20};
        std::int32_t skip = 0, room = 1000;
        device.facade.calls.clear();
        leadin->Draw(&device.state, origin, nullptr, skip, room);
        const std::string label = c.label;
        EXPECT_EQ(device.facade.DrawnTexts(), std::vector<std::u16string>{std::u16string(label.begin(), label.end())});
    }
}

TEST_F(LeadinNodeTest, AColumnWithItsOwnModeKeepsItsEnd)
{
    auto context = Load({LeadinTags::kColumn}, "\\LEADIN{\\LEADINB{abcdef}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    LineState line;
    leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
    LeadinEntry::Record* entry = leadin->Entry(0)->EntryRecord(device.Key());
    // Its start stays at its end (20 + 0), and the second pass widens the
    // column to hold the content.
    EXPECT_EQ(entry->columnStart, 20);
    EXPECT_EQ(entry->columnWidth, entry->need);
}

// Every level with content is laid out and drawn in a style tag of its own,
// named after its tag with " Lead-in", which takes the tag's lead-in
// drawing properties as its own; the style is pushed and popped in pairs.
TEST_F(LeadinNodeTest, EachLevelIsDrawnInAStyleTagOfItsOwn)
{
    auto context = Load({LeadinTags::kSection, LeadinTags::kTheorem}, "\\LEADIN{\\LEADINA{ab}\\LEADINB{}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    StyleTagStore& styles = document.styles;
    LineState line;
    leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
    ASSERT_NE(leadin->Entry(1)->styleTag, nullptr);
    const int theorem = StyleTagStore::kFirstStyleTag + LeadinTags::kTheorem;
    EXPECT_EQ(leadin->Entry(1)->styleTag->tagId, theorem);
    const std::vector<std::pair<int, std::string>> made = {{LeadinTags::kSection, " Lead-in"}, {LeadinTags::kTheorem, " Lead-in"}};
    EXPECT_EQ(styles.made, made);
    // Colour 5586 becomes 5582, size 5641 5635, style number 5651 5633,
    // face 5561 5559; what the tag does not set is not copied.
    const std::map<std::pair<int, int>, std::int32_t> ints = {{{theorem, 5582}, 0xFF}, {{theorem, 5635}, 14}, {{theorem, 5633}, 2}};
    EXPECT_EQ(styles.ints, ints);
    const std::map<std::pair<int, int>, std::string> texts = {{{theorem, 5559}, "Serif"}};
    EXPECT_EQ(styles.texts, texts);
    EXPECT_EQ(styles.pushed, (std::vector<int>{StyleTagStore::kFirstStyleTag + LeadinTags::kSection, theorem}));
    EXPECT_EQ(styles.depth, 0);

    // Drawing pushes the theorem level's style (the level of a lead-in
    // kind that is drawn) and pops it again.
    styles.pushed.clear();
    DrawPoint origin{0, 20};
    std::int32_t skip = 0, room = 1000;
    leadin->Draw(&device.state, origin, nullptr, skip, room);
    EXPECT_EQ(styles.pushed, std::vector<int>{theorem});
    EXPECT_EQ(styles.depth, 0);

    // Laid out again, the entries copy the properties into the tags they
    // have and make no new ones.
    styles.ints.clear();
    leadin->SetRecordValueTree(0, 0, true);
    leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
    EXPECT_EQ(styles.made.size(), 2u);
    EXPECT_EQ(styles.ints, ints);
    // A copy keeps the style tag.
    std::unique_ptr<Element> copy = leadin->Clone(context.get());
    auto* copied = dynamic_cast<LeadinNode*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->Entry(1)->styleTag, nullptr);
    EXPECT_EQ(copied->Entry(1)->styleTag->tagId, theorem);
}

// The tag's lengths are points; the entry keeps them in the device's units
// (two a point here), and a tag without a box colour takes the document's.
TEST_F(LeadinNodeTest, TagLengthsAreConvertedForTheDevice)
{
    device.facade.pointScale = 2;
    device.tags.ints[5588] = 0x123456;
    auto context = Load({LeadinTags::kTheorem}, "\\LEADIN{\\LEADINB{}}x");
    LeadinNode* leadin = LeadinOf(*context);
    ASSERT_NE(leadin, nullptr);
    LineState line;
    leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
    const LeadinEntry::Record* entry = leadin->Entry(0)->EntryRecord(device.Key());
    EXPECT_EQ(entry->minWidth, 120);
    EXPECT_EQ(entry->widthA, 0);
    EXPECT_EQ(entry->widthB, 20);
    EXPECT_EQ(entry->gap, 4);
    EXPECT_GE(entry->need, 120);
    EXPECT_EQ(entry->colour, 0x123456);
    // Without a document colour either, the box has none.
    device.tags.ints.erase(5588);
    leadin->SetRecordValueTree(0, 0, true);
    leadin->PlaceOnLine(device.Key(), &device.state, 1, nullptr, &line, nullptr);
    EXPECT_EQ(leadin->Entry(0)->EntryRecord(device.Key())->colour, -1);
}

}  // namespace
