#include "EditContext.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

// Tag ids of the fixture's store.
enum : std::int32_t {
    // The number decides the kind that the fixture's Tag() gives a tag: 10 to 19 becomes kind 6,
    // 20 to 29 a field, 30 the list. A new id has to go into the matching range, or the tests
    // would build a tag of another kind.
    kBody = 1,
    kDefault = 2,
    kSection2 = 3,
    kSection3 = 4,
    kBold = 10,
    kItalic = 11,
    kCode = 12,
    kSmall = 13,
    kUnder = 14,
    kField = 20,
    kOtherField = 21,
    kSoloField = 22,
    kList = 30,
};

class FakeTagStore : public TagStore {
public:
    bool TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const override
    {
        // Properties are keyed by tag id and property id together. A pair that isn't in the map
        // answers false and leaves out as the caller set it.
        auto found = properties.find({tagId, propertyId});
        if (found == properties.end()) return false;
        out = found->second;
        return true;
    }
    bool TestKind3Tag(std::int32_t) const override { return false; }

    // Under 5737 just kSoloField has the value 4, and it is the field tag that drops the other
    // text tags when added. kField has 1 and kOtherField no entry, and both leave the remaining
    // tags in place.
    std::map<std::pair<std::int32_t, int>, std::int32_t> properties{
        {{kSection2, 5675}, 2}, {{kSection3, 5675}, 3}, {{kSoloField, 5737}, 4}, {{kField, 5737}, 1}};
};

// Plays the document and its tag store in one object, so TagStore() can return this and the styles
// pushed through the store are recorded beside the content notices.
class FakeDocument : public ContextDocument, public ContextTagStore {
public:
    std::int32_t OnContentChange(EditContext&, std::int32_t type, std::int32_t code, void*, void*) override
    {
        notices.emplace_back(type, code);
        // A value other than 0, so a test can tell the document's answer from the 0 given when
        // there is no context or no document.
        return 7;
    }
    bool InsertElement(EditContext&, Element&) override { return true; }
    bool ListEnvironmentText(EditContext&, TextString& out, std::int32_t, TagProperties*) override
    {
        out = "itemize";
        return true;
    }
    bool MakeUniqueLabel(EditContext&, TextString& name, std::int32_t) override
    {
        // Extends the caller's string in place: "target" becomes "target copy(1)".
        name += " copy(1)";
        return true;
    }
    bool FindLabel(const TextString& key, std::int32_t) override { return key == "eq:1"; }
    bool IsReadOnly() override { return true; }
    DocumentServices* GetDocumentServices() override { return nullptr; }
    void* GetElementTable() override { return this; }
    ContextTagStore* TagStore() override { return this; }

    std::uint32_t PushTagStyle(TextDrawState&, const TagRef& tag) override
    {
        // Records ids in call order, which lets a test check the order of the styles as well as
        // their presence.
        pushed.push_back(tag.tagId);
        return 0;
    }
    bool IsDefaultParagraph(const TagRef& tag) const override { return tag.tagId == kDefault; }

    std::vector<std::pair<std::int32_t, std::int32_t>> notices;
    std::vector<std::int32_t> pushed;
};

class RecordingAlerts : public ContextAlertSink {
public:
    void PostAlertString(std::int32_t kind, std::int32_t id) override { alerts.emplace_back(kind, id); }
    std::vector<std::pair<std::int32_t, std::int32_t>> alerts;
};

class EditContextTest : public ::testing::Test {
protected:
    // Services() outlives the single test while the alerts member does not, so TearDown has to
    // clear the pointer again before the fixture is destroyed.
    void SetUp() override { Services().contextAlerts = &alerts; }
    void TearDown() override { Services().contextAlerts = nullptr; }

    // Derives the kind from the id; kBody and kDefault match none of the conditions and keep kind
    // 1. The tag points at the fixture's store, so it must not be used after the fixture is gone.
    TagRef Tag(std::int32_t id) const
    {
        std::int32_t kind = 1;
        if (id == kSection2 || id == kSection3) kind = EditContext::kTagSection;
        if (id >= kField && id < kList) kind = EditContext::kTagField;
        if (id == kList) kind = EditContext::kTagList;
        if (id >= kBold && id < kField) kind = 6;
        return TagRef::Make(&store, id, kind);
    }
    // Collects the ids in index order, so comparing the result checks positions as well as
    // contents.
    std::vector<std::int32_t> TextTagIds(const EditContext& context) const
    {
        std::vector<std::int32_t> ids;
        for (int i = 0; i < context.GetTagCount(); ++i) ids.push_back(context.GetTagAt(i)->tagId);
        return ids;
    }

    FakeTagStore store;
    FakeDocument document;
    RecordingAlerts alerts;
};

TEST_F(EditContextTest, TextTagsHoldFourAtMost)
{
    EditContext context(2, nullptr, &document);
    for (std::int32_t id : {kBold, kItalic, kCode, kSmall}) EXPECT_TRUE(context.AddTextTag(Tag(id)));
    EXPECT_FALSE(context.AddTextTag(Tag(kUnder)));
    EXPECT_FALSE(context.AddTextTag(Tag(kField)));  // no field tag in front to replace
    EXPECT_EQ(TextTagIds(context), (std::vector<std::int32_t>{kBold, kItalic, kCode, kSmall}));
    // Index 4 is one past the last of the four tags; an index outside the range gives null on
    // either side.
    EXPECT_EQ(context.GetTagAt(4), nullptr);
    EXPECT_EQ(context.GetTagAt(-1), nullptr);
}

TEST_F(EditContextTest, FieldTagsGoFirstAndReplaceAFieldTag)
{
    EditContext context(2, nullptr, &document);
    EXPECT_TRUE(context.AddTextTag(Tag(kBold)));
    EXPECT_TRUE(context.AddTextTag(Tag(kField)));
    // The field tag was added second but stands at index 0, with kBold moved behind it.
    EXPECT_EQ(TextTagIds(context), (std::vector<std::int32_t>{kField, kBold}));
    for (std::int32_t id : {kItalic, kCode}) EXPECT_TRUE(context.AddTextTag(Tag(id)));
    // Four present, the first a field tag: the new field tag takes its place.
    EXPECT_TRUE(context.AddTextTag(Tag(kOtherField)));
    EXPECT_EQ(TextTagIds(context), (std::vector<std::int32_t>{kOtherField, kBold, kItalic, kCode}));
}

TEST_F(EditContextTest, AFieldTagThatExcludesEnvironmentsClearsTheOthers)
{
    EditContext context(2, nullptr, &document);
    for (std::int32_t id : {kBold, kItalic, kCode, kSmall}) context.AddTextTag(Tag(id));
    // Four tags are present and none is a field tag, a state in which kField is refused. This tag
    // is accepted because the others give way to it.
    EXPECT_TRUE(context.AddTextTag(Tag(kSoloField)));
    EXPECT_EQ(TextTagIds(context), (std::vector<std::int32_t>{kSoloField}));
}

TEST_F(EditContextTest, RemoveLastTextTag)
{
    EditContext context(2, nullptr, &document);
    EXPECT_FALSE(context.RemoveLastTextTag());
    context.AddTextTag(Tag(kBold));
    context.AddTextTag(Tag(kItalic));
    EXPECT_TRUE(context.RemoveLastTextTag());
    EXPECT_EQ(TextTagIds(context), (std::vector<std::int32_t>{kBold}));
    EXPECT_TRUE(context.RemoveLastTextTag());
    EXPECT_EQ(context.GetTagCount(), 0);
    EXPECT_FALSE(context.RemoveLastTextTag());
    EXPECT_TRUE(context.AddTextTag(Tag(kCode)));  // the array is made again
}

TEST_F(EditContextTest, ParagraphTagChangesReportSectionLevels)
{
    struct Step {
        std::int32_t tag;
        bool accepted;
        std::vector<std::pair<std::int32_t, std::int32_t>> notices;
    };
    // The steps run on one context, so each starts from the paragraph tag the step before left
    // behind. Reordering them changes the expected notices.
    const Step steps[] = {
        {kBody, true, {}},  // first tag, no level
        {kBody, false, {}},  // the same tag again
        {kSection2, true, {{2, 1}}},  // became a section
        {kSection3, true, {{2, 3}}},  // another level
        {kBody, true, {{2, 6}}},  // no longer a section
        {kDefault, true, {}},  // level 0 to level 0
    };
    EditContext context(2, nullptr, &document);
    for (const Step& step : steps) {
        // Without this the notices of earlier steps would be compared again with the present one.
        document.notices.clear();
        EXPECT_EQ(context.SetParagraphTag(Tag(step.tag)), step.accepted) << step.tag;
        EXPECT_EQ(document.notices, step.notices) << step.tag;
        EXPECT_EQ(context.ParagraphTag()->tagId, step.accepted ? step.tag : context.ParagraphTag()->tagId);
    }
    EXPECT_TRUE(alerts.alerts.empty());
}

// Section paragraphs and text tags exclude each other in both directions. Setting a section over a
// text tag posts 5035, adding a text tag to a section posts 5036, and the refused call leaves the
// paragraph tag as it was.
TEST_F(EditContextTest, SectionRulesPostTheirAlerts)
{
    EditContext context(2, nullptr, &document);
    context.SetParagraphTag(Tag(kBody));
    context.AddTextTag(Tag(kBold));
    EXPECT_FALSE(context.SetParagraphTag(Tag(kSection2)));
    EXPECT_EQ(context.ParagraphTag()->tagId, kBody);
    // With the text tag gone, the same section tag that was just refused is accepted.
    context.RemoveLastTextTag();
    EXPECT_TRUE(context.SetParagraphTag(Tag(kSection2)));
    EXPECT_TRUE(context.ParagraphIsSection());
    EXPECT_FALSE(context.AddTextTag(Tag(kBold)));
    EXPECT_EQ(alerts.alerts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 5035}, {2, 5036}}));
}

TEST_F(EditContextTest, MatchTags)
{
    struct Case {
        std::int32_t paraA, paraB;
        std::vector<std::int32_t> tagsA, tagsB;
        std::int32_t mode;
        std::int32_t answer;
    };
    // The answers in this table add up from parts: 1 for equal paragraph tags, 2 when b has text
    // tags and a holds them too, 4 when paragraph and text tags agree completely. Bold and italic
    // against bold gives 1 + 2 = 3, equal tags on equal paragraphs 1 + 2 + 4 = 7. In mode 3 the
    // text tags are tested the other way round, so bold against bold and italic gives 3 instead of
    // 1.
    const Case cases[] = {
        {kBody, kBody, {}, {}, 0, 5},
        {kBody, kDefault, {}, {}, 0, 0},
        {kBody, kBody, {kBold}, {kBold}, 0, 7},
        {kBody, kDefault, {kBold}, {kBold}, 0, 2},
        {kBody, kBody, {kBold, kItalic}, {kBold}, 0, 3},
        {kBody, kBody, {kBold}, {kItalic}, 0, 1},
        {kBody, kBody, {kBold}, {kBold, kItalic}, 0, 1},
        {kBody, kBody, {kBold}, {kBold, kItalic}, 3, 3},
        {kBody, kBody, {}, {kBold}, 0, 1},
    };
    for (const Case& c : cases) {
        EditContext a(2, nullptr, &document), b(2, nullptr, &document);
        a.SetParagraphTag(Tag(c.paraA));
        b.SetParagraphTag(Tag(c.paraB));
        for (std::int32_t id : c.tagsA) a.AddTextTag(Tag(id));
        for (std::int32_t id : c.tagsB) b.AddTextTag(Tag(id));
        EXPECT_EQ(a.MatchTags(b, c.mode), c.answer) << c.tagsA.size() << " against " << c.tagsB.size() << " mode " << c.mode;
    }
}

TEST_F(EditContextTest, HasListTextTag)
{
    EditContext context(2, nullptr, &document);
    EXPECT_FALSE(context.HasListTextTag(false));
    context.AddTextTag(Tag(kList));
    context.AddTextTag(Tag(kBold));
    EXPECT_TRUE(context.HasListTextTag(false));
    // With true, only the last text tag counts. The list tag is first and kBold last, so this is
    // false until kBold is removed.
    EXPECT_FALSE(context.HasListTextTag(true));
    context.RemoveLastTextTag();
    EXPECT_TRUE(context.HasListTextTag(true));
}

TEST_F(EditContextTest, MergeCompareAnswers)
{
    EditContext mine(2, nullptr, &document);
    mine.SetParagraphTag(Tag(kBody));
    mine.AddTextTag(Tag(kBold));
    mine.AddTextTag(Tag(kItalic));
    EditContext pattern(2, nullptr, &document);
    pattern.SetParagraphTag(Tag(kBody));
    pattern.AddTextTag(Tag(kBold));
    bool changed = false;

    MergeState normal{0, 0, 1, 0, 0};
    EXPECT_EQ(mine.MergeFrom(&pattern, nullptr, changed, normal, nullptr), 1);
    EXPECT_EQ(normal.status, 1);
    EXPECT_EQ(mine.MergeFrom(&pattern, nullptr, changed, normal, nullptr), 1);  // already compared

    // Exact comparison: another number of text tags answers 1; the same
    // number answers whether they are pairwise equal.
    MergeState exact{0, 0, 1, 0, 2};
    EXPECT_EQ(mine.MergeFrom(&pattern, nullptr, changed, exact, nullptr), 1);
    // A status left by the previous call would make the next one count as already compared, so it
    // is reset before each new comparison.
    exact.status = 0;
    pattern.AddTextTag(Tag(kCode));
    // Both sides now have two text tags, but italic stands against code in second place, so the
    // answer is 0.
    EXPECT_EQ(mine.MergeFrom(&pattern, nullptr, changed, exact, nullptr), 0);
    exact.status = 0;
    pattern.RemoveLastTextTag();
    pattern.AddTextTag(Tag(kItalic));
    EXPECT_EQ(mine.MergeFrom(&pattern, nullptr, changed, exact, nullptr), 1);

    EditContext bare(2, nullptr, &document);
    bare.SetParagraphTag(Tag(kDefault));
    MergeState other{0, 0, 1, 0, 0};
    EXPECT_EQ(mine.MergeFrom(&bare, nullptr, changed, other, nullptr), 1);
    // No call here was given a replacement, and none of them set the flag.
    EXPECT_FALSE(changed);
}

TEST_F(EditContextTest, MergeTakesTheReplacementsTags)
{
    EditContext mine(2, nullptr, &document);
    mine.SetParagraphTag(Tag(kBody));
    mine.AddTextTag(Tag(kBold));
    EditContext source(2, nullptr, &document);
    source.SetParagraphTag(Tag(kBody));
    EditContext replacement(2, nullptr, &document);
    replacement.SetParagraphTag(Tag(kDefault));
    replacement.AddTextTag(Tag(kItalic));
    replacement.AddTextTag(Tag(kCode));

    bool changed = false;
    MergeState state{1, 0, 2, 1, 0};
    // The source has the same paragraph tag as mine and no text tags. The merge then drops kBold
    // and takes over both the paragraph tag and the text tags of the replacement.
    EXPECT_EQ(mine.MergeFrom(&source, &replacement, changed, state, nullptr), 2);
    EXPECT_TRUE(changed);
    EXPECT_EQ(state.status, 2);
    EXPECT_EQ(mine.ParagraphTag()->tagId, kDefault);
    EXPECT_EQ(TextTagIds(mine), (std::vector<std::int32_t>{kItalic, kCode}));

    // A section replacement while text tags are present is refused.
    EditContext sectioned(2, nullptr, &document);
    sectioned.SetParagraphTag(Tag(kSection2));
    changed = false;
    MergeState again{1, 0, 3, 6, 0};
    // The answer is 2 here as well, although nothing was taken over; changed is what tells a
    // refusal from a merge. The text tags in the way are the italic and code that the first merge
    // brought in.
    EXPECT_EQ(mine.MergeFrom(&source, &sectioned, changed, again, nullptr), 2);
    EXPECT_FALSE(changed);
    EXPECT_EQ(mine.ParagraphTag()->tagId, kDefault);
    EXPECT_EQ(alerts.alerts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 5035}}));

    // A bare default paragraph source ends sub-mode 5 without a change.
    EditContext bare(2, nullptr, &document);
    bare.SetParagraphTag(Tag(kDefault));
    MergeState ends{1, 0, 2, 5, 0};
    EXPECT_EQ(mine.MergeFrom(&bare, &replacement, changed, ends, nullptr), 2);
    EXPECT_FALSE(changed);
}

TEST_F(EditContextTest, DocumentCallsAndStyles)
{
    EditContext context(2, nullptr, &document);
    EXPECT_EQ(context.OnContentChange(1, 2, nullptr, nullptr), 7);
    EXPECT_EQ(NotifyContextChange(&context, 3, 1, nullptr, nullptr), 7);
    EXPECT_EQ(NotifyContextChange(nullptr, 3, 1, nullptr, nullptr), 0);
    // The fake document accepts every element, so false shows that a null element fails whatever
    // the document would say.
    EXPECT_FALSE(context.InsertElement(nullptr));
    TextString key = "target";
    EXPECT_TRUE(context.MakeUniqueKey(key, 1));
    EXPECT_EQ(key, "target copy(1)");
    EXPECT_TRUE(context.FindLabel("eq:1", 60));
    EXPECT_TRUE(context.IsDocumentReadOnly());

    // A context without a document answers 0 or false itself. The fake would answer 7 and true to
    // the same calls, so the two cases cannot be confused.
    EditContext detached(2, nullptr, nullptr);
    EXPECT_EQ(detached.OnContentChange(1, 2, nullptr, nullptr), 0);
    EXPECT_FALSE(detached.FindLabel("eq:1", 60));
    EXPECT_FALSE(detached.IsDocumentReadOnly());

    TextDrawState state(nullptr, nullptr);
    context.SetParagraphTag(Tag(kBody));
    // Without text tags the paragraph tag's style is pushed and the answer is false. Once there
    // are text tags, only theirs are pushed, in order, and the answer is true.
    EXPECT_FALSE(context.PushStyles(state));
    EXPECT_EQ(document.pushed, (std::vector<std::int32_t>{kBody}));
    context.AddTextTag(Tag(kBold));
    context.AddTextTag(Tag(kItalic));
    document.pushed.clear();
    EXPECT_TRUE(context.PushStyles(state));
    EXPECT_EQ(document.pushed, (std::vector<std::int32_t>{kBold, kItalic}));
}

TEST_F(EditContextTest, TimeStamp)
{
    EditContext context(2, nullptr, &document);
    const DateStamp made = context.TimeStamp();
    EXPECT_TRUE(context.CompareTimeStamp(made));
    EXPECT_FALSE(context.CompareTimeStamp(DateStamp(made.GetValue() + 10)));
    context.SetTimeStampFlag(true);
    EXPECT_TRUE(context.TimeStampFlag());
    // Accepts an unchanged stamp as well as a later one; setting the flag must just not move the
    // time back.
    EXPECT_GE(context.TimeStamp().GetValue(), made.GetValue());
    context.SetTimeStampFlag(false);
    EXPECT_FALSE(context.TimeStampFlag());
}

}  // namespace
