// The tag property store: tags, the text pool, document-wide values and
// queries for a drawing context.
#include <gtest/gtest.h>

#include <vector>

#include "ByteBuffer.h"
#include "TagPropertyStore.h"

namespace {

// Each test gets a fresh store, so tag numbers, pooled texts and document values never carry over
// from one test to the next. The two helpers cover the usual setup: make a tag by name, then give
// it number properties.
class TagStoreTest : public ::testing::Test {
protected:
    // Finds or makes the tag, and writes a kind only when it is not 0. A tag made with the default
    // argument therefore has no kind property set by the test.
    int Tag(const char* name, int kind = 0)
    {
        const int tag = store.FindOrCreateTag(name);
        if (kind) store.SetTagProperty(tag, TagProp::kKind, TypedValue::Number(kind));
        return tag;
    }
    // Takes number properties only, since the value is built with TypedValue::Number. A failed
    // ASSERT leaves this helper and not the calling test, which runs on.
    void Set(int tag, int property, std::int32_t number)
    {
        ASSERT_TRUE(store.SetTagProperty(tag, property, TypedValue::Number(number))) << property;
    }
    TagPropertyStore store;
};

TEST_F(TagStoreTest, PoolInternsTextsOnce)
{
    const std::int32_t first = store.StoreText("Arial");
    // Must be above 0, because 0 stands for the empty text and negative results report a refusal.
    EXPECT_GT(first, 0);
    EXPECT_EQ(store.StoreText("Arial"), first);
    // "Aria" is the start of "Arial", which is already pooled. It must get a place of its own, so
    // the pool has to compare whole texts and not prefixes.
    EXPECT_EQ(store.StoreText("Aria"), store.StoreText("Aria"));
    EXPECT_NE(store.StoreText("Aria"), first);
    EXPECT_EQ(store.StoreText(""), 0);
    // The word UNSET is never stored as an ordinary text; it has a reserved number that reads back
    // as the word.
    EXPECT_EQ(store.StoreText("UNSET"), TagPropertyStore::kPoolUnset);
    EXPECT_EQ(store.PoolText(0), "");
    EXPECT_EQ(store.PoolText(TagPropertyStore::kPoolUnset), "UNSET");
    // A text holding "!" reads back up to the "!".
    EXPECT_EQ(store.PoolText(store.StoreText("Hello!World")), "Hello");
}

TEST_F(TagStoreTest, PoolRefusesTextsPastItsLimit)
{
    const std::string chunk(1000, 'x');
    std::int32_t last = 0;
    int stored = 0;
    // The appended number makes every text different, so interning cannot save room. The loop ends
    // at the first refusal, which comes back as a negative number.
    for (int i = 0; i < 100 && last >= 0; ++i) {
        last = store.StoreText((chunk + std::to_string(i)).c_str());
        if (last >= 0) ++stored;
    }
    EXPECT_EQ(last, -1);
    // More than 60 texts of at least 1001 characters each means that over 61000 characters fitted
    // before the refusal.
    EXPECT_GT(stored, 60);
    EXPECT_LE(store.PoolSize(), TagPropertyStore::kPoolLimit);
    // Earlier texts are intact.
    EXPECT_EQ(store.PoolText(store.StoreText((chunk + "0").c_str())), (chunk + "0").c_str());
}

TEST_F(TagStoreTest, NamesAliasesAndStars)
{
    const int section = Tag("Section", 4);
    ASSERT_NE(section, 0);
    EXPECT_TRUE(store.SetAlias(section, "Heading"));
    // The star is dropped before the lookup, so starred and plain names reach the same tag.
    EXPECT_EQ(store.FindTagByName("Section*"), section);
    // Looking up by name ignores aliases, while looking up by alias also accepts names.
    EXPECT_EQ(store.FindTagByName("Heading"), 0);
    EXPECT_EQ(store.FindTagByAlias("Heading"), section);
    EXPECT_EQ(store.FindTagByAlias("Section"), section);  // a name, not an alias
    TextString shown;
    // Returns the length of the text it wrote. "Heading" and "Section" both have seven letters, so
    // the next line is what tells the alias from the name.
    EXPECT_EQ(store.GetTagName(section, shown, true), 7);
    EXPECT_EQ(shown, "Heading");
    // Must find the existing tag; a second one called "Section*" would split its properties over
    // two tags.
    EXPECT_EQ(store.FindOrCreateTag("Section*"), section);
    EXPECT_EQ(store.FindOrCreateTag(""), 0);

    // Renaming moves the name in the index.
    EXPECT_TRUE(store.SetTagProperty(section, TagProp::kName, TypedValue::Text("Chapter")));
    // The old name has to leave the index as the new one enters, or it would still lead to this
    // tag.
    EXPECT_EQ(store.FindTagByName("Section"), 0);
    EXPECT_EQ(store.FindTagByName("Chapter"), section);

    EXPECT_TRUE(store.DeleteTag(section));
    EXPECT_EQ(store.FindTagByName("Chapter"), 0);
    // Deleting takes the alias out together with the name, and a second delete of the same number
    // fails.
    EXPECT_EQ(store.FindTagByAlias("Heading"), 0);
    EXPECT_FALSE(store.DeleteTag(section));
}

TEST_F(TagStoreTest, TagValuesKeepTheirFormAndRefuseTheWrongType)
{
    const int tag = Tag("Body Text");
    EXPECT_TRUE(store.SetTagValueText(TagProp::kFace, "Arial", nullptr, tag));
    TextString face;
    EXPECT_TRUE(store.GetTagText(tag, TagProp::kFace, face));
    EXPECT_EQ(face, "Arial");
    // The value's type must match the property's form: 5745 holds a factor, so a number is refused
    // and not converted.
    EXPECT_FALSE(store.SetTagProperty(tag, 5745, TypedValue::Number(2)));  // a factor property
    EXPECT_TRUE(store.SetTagProperty(tag, 5745, TypedValue::Factor(0.5)));
    double factor = 9.0;
    EXPECT_TRUE(store.GetTagDouble(tag, 5745, factor));
    EXPECT_DOUBLE_EQ(factor, 0.5);
    // kDocText belongs to the document and cannot be set on a tag.
    EXPECT_FALSE(store.SetTagProperty(tag, TagProp::kDocText, TypedValue::Text("x")));
    // The caller's value stays when the tag has none.
    std::int32_t size = 99;
    EXPECT_FALSE(store.GetTagInt(tag, TagProp::kSize, size));
    EXPECT_EQ(size, 99);
    // An unset value counts only when asked for.
    EXPECT_TRUE(store.SetTagNumber(tag, false, TagProp::kSecondSize, 0, true));
    // Unset looks like missing to the plain getter. Only the true passed to GetTagValueById below
    // makes the stored unset value visible.
    EXPECT_FALSE(store.GetTagInt(tag, TagProp::kSecondSize, size));
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    EXPECT_TRUE(store.GetTagValueById(tag, TagProp::kSecondSize, value, true));
    EXPECT_TRUE(value.IsUnset());
    // Neither 0, which means no tag, nor a number that was never given out finds a value.
    EXPECT_FALSE(store.GetTagInt(0, TagProp::kSize, size));
    EXPECT_FALSE(store.GetTagInt(77, TagProp::kSize, size));
}

TEST_F(TagStoreTest, PresetNamesAndFollowingFonts)
{
    // "Body Math" is a preset name whose second weight is unset on creation.
    const int math = Tag("Body Math");
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    ASSERT_TRUE(store.GetTagValueById(math, TagProp::kSecondWeight, value, true));
    EXPECT_TRUE(value.IsUnset());
    // A new tag whose flags have bit 0 and which has a face of its own
    // gets its second face unset, so that it follows the main face.
    const int base = Tag("newenvironment");
    // The base needs its flag and its face before AddTagDefinition runs, because the new tag takes
    // over what the base holds at that point.
    Set(base, TagProp::kFlags, 1);
    store.SetTagValueText(TagProp::kFace, "Arial", nullptr, base);
    store.AddTagDefinition("Quote", "", 6, "newenvironment", true);
    const int quote = store.FindTagByName("Quote");
    ASSERT_NE(quote, 0);
    EXPECT_EQ(store.GetTagKind(quote), 6);
    TypedValue face = TypedValue::Of(TypedValue::kText);
    ASSERT_TRUE(store.GetTagValueById(quote, TagProp::kSecondFace, face, true));
    // The new tag has a second face property that is present but unset, which differs from having
    // none: only an unset one is led to the main face.
    EXPECT_TRUE(face.IsUnset());
}

TEST_F(TagStoreTest, DefinitionsFromTheDocument)
{
    const int base = Tag("newtheorem");
    Set(base, TagProp::kWeight, 700);
    // Made with kind 7, which is what marks it as already defined and protects its weight of 400
    // from the definition below.
    const int known = Tag("lemma", 7);
    Set(known, TagProp::kWeight, 400);
    store.AddTagDefinition("lemma", "Lemma", 7, "newtheorem", true);
    // No such tag exists yet, so it is made from "newtheorem" and starts with that tag's weight of
    // 700, while its kind comes from the call.
    store.AddTagDefinition("claim", "Claim", 7, "newtheorem", true);
    std::int32_t weight = 0;
    // A tag the file defines with a kind wins.
    EXPECT_TRUE(store.GetTagInt(known, TagProp::kWeight, weight));
    EXPECT_EQ(weight, 400);
    const int claim = store.FindTagByName("claim");
    ASSERT_NE(claim, 0);
    EXPECT_EQ(store.GetTagKind(claim), 7);
    EXPECT_TRUE(store.GetTagInt(claim, TagProp::kWeight, weight));
    EXPECT_EQ(weight, 700);
    TextString second;
    // The second argument of the definition, "Claim", ends up as the tag's second text.
    EXPECT_TRUE(store.GetTagText(claim, TagProp::kSecondText, second));
    EXPECT_EQ(second, "Claim");
}

TEST_F(TagStoreTest, DocumentWideValues)
{
    std::int32_t number = 5;
    // The getter does not fall back to the built-in default by itself; a document value exists
    // only once it has been set, and the caller's 5 stays.
    EXPECT_FALSE(store.GetDefaultInt(TagProp::kSize, number));  // not set yet
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(store.SetDefaultProperty(TagProp::kSize, TypedValue::Number(11)));
    EXPECT_TRUE(store.GetDefaultInt(TagProp::kSize, number));
    EXPECT_EQ(number, 11);
    // An unset value where none may stand becomes the built-in default.
    EXPECT_TRUE(store.SetDefaultProperty(TagProp::kSize, TypedValue::Number(TypedValue::kUnsetNumber)));
    EXPECT_TRUE(store.GetDefaultInt(TagProp::kSize, number));
    EXPECT_EQ(number, 12);
    // This property may be unset, so unlike the size above it is kept unset, and the getter then
    // reports no value.
    EXPECT_TRUE(store.SetDefaultProperty(TagProp::kSecondSize, TypedValue::Number(TypedValue::kUnsetNumber)));
    EXPECT_FALSE(store.GetDefaultInt(TagProp::kSecondSize, number));
    // The document's flags and text are refused here. The flags can be set through SetDefaultText,
    // as further down, where COMPACT gives 2.
    EXPECT_FALSE(store.SetDefaultProperty(TagProp::kDocFlags, TypedValue::Number(1)));
    EXPECT_FALSE(store.SetDefaultProperty(TagProp::kDocText, TypedValue::Text("x")));
    double factor = 0;
    // Unlike the size, this factor answers 1.0 although nothing has set it.
    EXPECT_TRUE(store.GetDefaultDouble(5745, factor));
    EXPECT_DOUBLE_EQ(factor, 1.0);
    EXPECT_TRUE(store.SetDefaultText(TagProp::kDocFlags, "COMPACT"));
    EXPECT_EQ(store.DefaultFlags(), 2);

    store.SetDefaultProperty(TagProp::kNormalWeight, TypedValue::Number(400));
    store.SetDefaultProperty(TagProp::kBoldWeight, TypedValue::Number(700));
    EXPECT_TRUE(store.IsBoldWeight(700));
    EXPECT_TRUE(store.IsBoldWeight(550));
    // Bold starts halfway between the two document weights: (400 + 700) / 2 = 550, so 550 is bold
    // and 549 is not.
    EXPECT_FALSE(store.IsBoldWeight(549));
    EXPECT_FALSE(store.IsBoldWeight(400));
}

// One row: the tags pushed (outermost first) with the values they set, the
// document-wide values, the query and what it must give.
struct ContextCase {
    // Printed when a check fails, to tell which row it was.
    const char* what;
    // The index in the outer vector is the depth on the stack, and each pair is a property id with
    // its number. An empty inner vector would push a tag without values.
    std::vector<std::vector<std::pair<int, std::int32_t>>> tags;
    std::vector<std::pair<int, std::int32_t>> defaults;
    int property;
    bool found;
    // Compared only when found is true; otherwise the caller's number must come back unchanged.
    std::int32_t expected;
};

// Each row runs as a test of its own with its own store and context, so rows cannot affect one
// another.
class ContextQueryTest : public ::testing::TestWithParam<ContextCase> {};

constexpr std::int32_t kUnset = TypedValue::kUnsetNumber;

TEST_P(ContextQueryTest, GivesTheValueOfTheTagsInForce)
{
    const ContextCase& c = GetParam();
    TagPropertyStore store;
    // The braces of the row may leave this list empty, in which case the document has no values
    // and cannot answer.
    for (const auto& [id, value] : c.defaults) ASSERT_TRUE(store.SetDefaultProperty(id, TypedValue::Number(value)));
    const int context = store.AddContext();
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
        // The names tag0, tag1 and so on keep the tags of one row apart; a repeated name would
        // find the earlier tag and overwrite its values.
        const int tag = store.FindOrCreateTag(("tag" + std::to_string(i)).c_str());
        for (const auto& [id, value] : c.tags[i]) store.SetTagProperty(tag, id, TypedValue::Number(value));
        ASSERT_TRUE(store.PushTagStyle(context, tag));
    }
    // A number that no row expects, so a query that fails but still writes to its output is
    // caught.
    std::int32_t out = -12345;
    EXPECT_EQ(store.GetIntForContext(context, c.property, out), c.found) << c.what;
    EXPECT_EQ(out, c.found ? c.expected : -12345) << c.what;
    store.ReleaseContextEntry(context);
}

// An unset value is handled in three ways. With a fallback, the query switches to the other
// property: 5638 unset over 5635 = 10 gives 10, not the document's 9. Without one, it is passed
// over and the search goes on outwards. If the property accepts unset, the unset value itself is
// the answer. Cumulative properties add up the stack and the document: 10 + 10 + 5 = 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextQueryTest,
    ::testing::Values(
        ContextCase{"innermost tag wins", {{{5635, 10}}, {{5635, 14}}}, {{5635, 12}}, 5635, true, 14},
        ContextCase{"an outer tag answers", {{{5635, 10}}, {{5636, 700}}}, {{5635, 12}}, 5635, true, 10},
        ContextCase{"no tag: the document", {{{5636, 700}}}, {{5635, 12}}, 5635, true, 12},
        ContextCase{
            "unset second size follows the size in the context", {{{5635, 10}}, {{5638, kUnset}}}, {{5635, 12}, {5638, 9}}, 5638, true, 10},
        ContextCase{
            "unset second size with no size on the stack: the document's size", {{{5638, kUnset}}}, {{5635, 12}, {5638, 9}}, 5638, true, 12},
        ContextCase{"no fallback: unset is passed over, the document decides", {{{5675, kUnset}}}, {{5675, 2}}, 5675, true, 2},
        ContextCase{"no fallback: unset passed over, an outer tag decides", {{{5675, 1}}, {{5675, kUnset}}}, {{5675, 2}}, 5675, true, 1},
        ContextCase{"cumulative: two tags and the document", {{{5652, 10}}, {{5652, 10}}}, {{5652, 5}}, 5652, true, 25},
        ContextCase{"cumulative without tags", {{{5635, 1}}}, {{5652, 5}}, 5652, true, 5},
        ContextCase{"an unset colour that accepts it is an answer", {{{5588, kUnset}}}, {{5588, 7}}, 5588, true, kUnset},
        ContextCase{"nothing anywhere", {{{5635, 1}}}, {}, 5640, false, 0}, ContextCase{"empty stack", {}, {{5637, 1}}, 5637, true, 1}));

TEST_F(TagStoreTest, ContextMarkDepthAndPop)
{
    const int context = store.AddContext();
    const int outer = Tag("outer");
    const int inner = Tag("inner");
    Set(outer, TagProp::kSize, 10);
    Set(inner, TagProp::kSize, 20);
    store.PushTagStyle(context, outer);
    store.PushTagStyle(context, inner);
    // Sets the mark to 1 while two tags are on the stack, so "outer" lies below it and "inner"
    // above.
    store.SetContextDepth(context, 1);
    EXPECT_EQ(store.ContextDepth(context), 1);
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    // With the first flag set, only the part below the mark is searched, which gives the outer 10.
    // Without it the whole stack counts and the inner 20 wins.
    EXPECT_TRUE(store.GetValueForContext(context, TagProp::kSize, value, true, false, false));
    EXPECT_EQ(value.number, 10);
    EXPECT_TRUE(store.GetValueForContext(context, TagProp::kSize, value, false, false, false));
    EXPECT_EQ(value.number, 20);
    // Defaults only: the document answers (nothing set here).
    EXPECT_FALSE(store.GetValueForContext(context, TagProp::kSize, value, false, true, false));
    // Takes off "inner"; the next pop would reach the entry protected by the mark and is refused.
    EXPECT_TRUE(store.PopContextStyle(context));
    EXPECT_FALSE(store.PopContextStyle(context));  // not below the mark
    EXPECT_EQ(store.ContextCount(context), 1);
    // The given name is put after the tags still on the stack, outermost first.
    EXPECT_EQ(store.ContextPathName(context, "x"), "outer > x");
}

TEST_F(TagStoreTest, ContextTextAndFactorQueries)
{
    const int context = store.AddContext();
    const int tag = Tag("Body");
    store.SetTagValueText(TagProp::kFace, "Arial", nullptr, tag);
    store.SetTagProperty(tag, 5745, TypedValue::Factor(0.25));
    store.PushTagStyle(context, tag);
    TextString face;
    // Neither the tag nor the document has a second face yet, and a missing value does not fall
    // back to the main face.
    EXPECT_TRUE(store.GetTextForContext(context, TagProp::kSecondFace, face) == false);
    // Storing UNSET is what starts the fallback: from here on the second face query answers with
    // the main face.
    store.SetTagValueText(TagProp::kSecondFace, "UNSET", nullptr, tag);
    EXPECT_TRUE(store.GetTextForContext(context, TagProp::kSecondFace, face));
    EXPECT_EQ(face, "Arial");
    double factor = 0;
    EXPECT_TRUE(store.GetDoubleForContext(context, 5745, factor));
    EXPECT_DOUBLE_EQ(factor, 0.25);
    // By position: kind 4 position 14 is 5745; kind 2 has no face.
    FactorBlock block;
    // The four factors (the tag's and the document's 1.0); 5665 and 5666 are not set.
    EXPECT_EQ(store.FillPropertyBlock(context, 4, block), 4);
    // The tag's 0.25 goes before the document's 1.0 for the same factor.
    EXPECT_DOUBLE_EQ(block.ValueAt(0).factor, 0.25);
    TypedValue kept = TypedValue::Number(3);
    // Position 0 has no property for kind 2, so the call fails and leaves the caller's value
    // alone.
    EXPECT_FALSE(store.GetTagValueAt(tag, 0, 2, kept, false));
    EXPECT_EQ(kept.number, 3);
}

TEST_F(TagStoreTest, TagListsForMenus)
{
    const int a = Tag("Alpha", 1);
    const int hidden = Tag("Hidden", 1);
    // Hidden tags stay out in both modes, which is why mode 1 below gives three entries and not
    // four.
    Set(hidden, TagProp::kHidden, 1);
    const int quiet = Tag("Quiet", 1);
    // This flag keeps the tag out of the list in mode 0 only.
    Set(quiet, TagProp::kFlags, 0x40);
    Tag("Section", 4);
    // The kinds end with a 0, so kind 0 itself cannot be asked for here. "Section" has kind 4 and
    // is left out.
    const int kinds[] = {1, 0};
    ByteBuffer names;
    std::vector<int> ids;
    // The count includes the entry for no tag, which comes first with id 0.
    EXPECT_EQ(store.CollectTags(kinds, nullptr, 0, names, ids), 2);
    EXPECT_EQ(ids, (std::vector<int>{0, a}));
    const std::string bytes(names.GetData(), names.GetLength());
    // Each name ends with a zero byte and one more ends the list: 13 + 1 + 5 + 2 = 21. The length
    // has to be given, because a string built from the literal alone would stop at the first zero.
    EXPECT_EQ(bytes, std::string("(no text tag)\0Alpha\0\0", 21));
    EXPECT_EQ(store.CollectTags(kinds, nullptr, 1, names, ids), 3);  // mode 1 shows flagged tags
    EXPECT_EQ(ids.back(), quiet);
}

TEST_F(TagStoreTest, FunctionKeysOfTheStore)
{
    KeyedStringTable app;
    // The store keeps working with the table it is handed, so the table is declared first and is
    // destroyed after the store. An entry added to it later is seen by the store.
    TagPropertyStore withApp({nullptr, &app});
    app.Set("0x0001", "Body Text");
    EXPECT_TRUE(withApp.AssignKey("Section", 0x0000, 0));
    TextString name;
    int kind = -1;
    // The last argument selects the tables: with 0 the store's own keys are tried and then the
    // application's, with 1 only its own.
    EXPECT_TRUE(withApp.TagForKey(0, name, kind, 0));
    EXPECT_EQ(name, "Section");
    EXPECT_TRUE(withApp.TagForKey(1, name, kind, 0));  // the application's table
    EXPECT_EQ(name, "Body Text");
    EXPECT_FALSE(withApp.TagForKey(1, name, kind, 1));  // own table only
    TextString codes;
    EXPECT_TRUE(withApp.KeysForTag("Section", codes, 0));
    // Keys are listed in their text form, four hex digits after "0x", the same form the
    // application's table uses.
    EXPECT_EQ(codes, "0x0000");
    EXPECT_TRUE(withApp.RemoveKey("Section", 0, 0));
    EXPECT_FALSE(withApp.TagForKey(0, name, kind, 1));
}

TEST(KeyedStringTableTest, HoldsAtMostItsCapacity)
{
    KeyedStringTable table;
    // Fills every slot with a different key, as a repeated key would only replace its value and
    // leave room.
    for (int i = 0; i < KeyedStringTable::kCapacity; ++i) ASSERT_TRUE(table.Set(("k" + std::to_string(i)).c_str(), "v"));
    EXPECT_FALSE(table.Set("one more", "v"));
    EXPECT_TRUE(table.Set("k5", "w"));  // an existing key is still replaced
    EXPECT_EQ(table.Count(), KeyedStringTable::kCapacity);
    // Takes several keys separated by commas. The table is full and neither "a" nor "b" is in it,
    // so the call fails and no key may end up with the value "x".
    EXPECT_FALSE(table.Add(" a , b ,", "x"));
    TextString keys;
    EXPECT_FALSE(table.KeysOfValue("x", keys));
}

}  // namespace

#include "ParagraphTagRules.h"

namespace {

TEST(ParagraphTagRulesTest, NextTagAndDefaultParagraph)
{
    TagPropertyStore store;
    const int body = store.FindOrCreateTag("Body Text");
    const int section = store.FindOrCreateTag("Section");
    store.SetTagProperty(section, TagProp::kKind, TypedValue::Number(4));
    // The next tag is stored as a name and not as a number, so it is looked up in the store when
    // NextTag is called.
    store.SetTagProperty(section, TagProp::kNextTag, TypedValue::Text("Body Text"));
    store.SetDefaultProperty(TagProp::kDefaultTagName, TypedValue::Text("Body Text"));
    ParagraphTagRules rules(store);
    TagRef next{};
    ASSERT_TRUE(rules.NextTag(TagRef::Make(&store, section, 4), next));
    EXPECT_EQ(next.tagId, body);
    // A tag number means something only within its store, so the reference has to carry the store
    // along.
    EXPECT_EQ(next.store, &store);
    // "Body Text" names no next tag, so there is nothing to follow.
    EXPECT_FALSE(rules.NextTag(TagRef::Make(&store, body, 0), next));
    // Decided by the document's default tag name set above, not by the kind.
    EXPECT_TRUE(rules.IsDefaultParagraph(TagRef::Make(&store, body, 0)));
    EXPECT_FALSE(rules.IsDefaultParagraph(TagRef::Make(&store, section, 4)));
}

// A lead-in level's style tag is a tag of the store named after the level's
// tag, made once; its properties are the store's, and its appearance goes
// onto a drawing state's context and off again.
TEST(ParagraphTagRulesTest, LeadinStyleTags)
{
    TagPropertyStore store;
    const int theorem = store.FindOrCreateTag("Theorem");
    ParagraphTagRules rules(store);
    TagRef made{};
    // The new tag's name is the tag's own name with the suffix joined on, giving "Theorem
    // Lead-in"; the blank comes from the suffix.
    ASSERT_TRUE(rules.MakeStyleTag(TagRef::Make(&store, theorem, 7), " Lead-in", made));
    EXPECT_EQ(made.tagId, store.FindTagByName("Theorem Lead-in"));
    EXPECT_NE(made.tagId, theorem);
    TagRef again{};
    // The second call must find the tag by that name, or each use of the level would add another
    // tag to the store.
    ASSERT_TRUE(rules.MakeStyleTag(TagRef::Make(&store, theorem, 7), " Lead-in", again));
    EXPECT_EQ(again.tagId, made.tagId);
    // There is no tag 9999 whose name could be extended.
    EXPECT_FALSE(rules.MakeStyleTag(TagRef::Make(&store, 9999, 0), " Lead-in", again));

    EXPECT_TRUE(rules.SetTagInt(made, 5635, 14));
    EXPECT_TRUE(rules.SetTagText(made, 5559, "Serif"));
    std::int32_t size = 0;
    // Reads from the store directly, to show that the rules object writes there and keeps no copy.
    EXPECT_TRUE(store.GetTagInt(made.tagId, 5635, size));
    EXPECT_EQ(size, 14);
    TextString face;
    EXPECT_TRUE(store.GetTagText(made.tagId, 5559, face));
    EXPECT_EQ(face, TextString("Serif"));

    TextDrawState state(&store, nullptr);
    // Counts are compared with this starting depth, so the test does not depend on what a new
    // drawing state already holds.
    const int before = store.ContextCount(state.Context());
    ASSERT_TRUE(rules.PushStyle(state, made));
    EXPECT_EQ(store.ContextCount(state.Context()), before + 1);
    // Takes off exactly the one entry that PushStyle added; the two calls have to be paired, or
    // later text would keep the lead-in's look.
    rules.PopStyle(state);
    EXPECT_EQ(store.ContextCount(state.Context()), before);
}

}  // namespace

namespace {

TEST(KeyCodeTest, FunctionKeysAndModifiers)
{
    EXPECT_EQ(KeyCodeFrom(0, 1 + 82), 0);
    // The modifiers go into the bits from 8 up and the low byte is the key number less one: 2 *
    // 256 + (10 - 1) = 0x209. The first function key without modifiers is therefore code 0, a
    // valid code and not a sign of failure.
    EXPECT_EQ(KeyCodeFrom(2, 10 + 82), 0x209);
    int n = 0, modifiers = 0;
    // Undoes the packing and adds the one back, so the low byte 9 becomes key 10.
    SplitKeyCode(0x209, n, modifiers);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(modifiers, 2);
}

}  // namespace
