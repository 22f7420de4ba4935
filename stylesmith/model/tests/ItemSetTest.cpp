// Items, the registry and the style's item set.
#include <algorithm>

#include "StyleTestSupport.h"

namespace {

using ItemSetTest = StyleTest;

// Compares pointers without following them, so it may be asked about an item that has already been
// deleted.
bool Alive(CStyleItem* item) { return std::find(AllStyleItems().begin(), AllStyleItems().end(), item) != AllStyleItems().end(); }

TEST_F(ItemSetTest, KindsByKeyword)
{
    EXPECT_EQ(FindStyleKind("ListLevel"), 26);
    EXPECT_EQ(FindStyleKind("Paragraph"), 8);
    // 21 is the kind for words that are not recognised, and the lookup is case-sensitive:
    // "paragraph" fails where "Paragraph" is 8.
    for (const char* k : {"Unknown", "", "paragraph", "Section"}) EXPECT_EQ(FindStyleKind(k), 21) << k;
}

TEST_F(ItemSetTest, ItemsAreListedInByteOrderAndDefinedOnce)
{
    // Byte order puts capitals before small letters, hence "Zeta" before "alpha".
    for (const char* n : {"Zeta", "alpha", "Beta"}) EXPECT_TRUE(style.DefineItem(new CStyleVariable(n)));
    std::vector<std::string> names;
    for (CStyleItem* i : style) names.push_back(i->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Zeta", "alpha"}));
    auto* second = new CStyleVariable("Beta");
    EXPECT_FALSE(style.DefineItem(second));
    EXPECT_EQ(warnings.back(), "Attempt to define Beta twice.");
    EXPECT_NE(style.FindItem("Beta"), second);
    // Spaces around a name are ignored in a lookup, but a tab is not.
    EXPECT_EQ(style.FindItem("  Beta "), style.Items()[0]);
    EXPECT_EQ(style.FindItem("\tBeta"), nullptr);
}

TEST_F(ItemSetTest, ReferencesFollowALaterDefinition)
{
    // Asking for an undefined name yields a placeholder of unknown kind. The later definition
    // replaces it inside the same cell, so code that holds the cell sees the real item.
    ItemCell cell = style.FindItemRef("later");
    ASSERT_NE(*cell, nullptr);
    EXPECT_EQ((*cell)->GetKind(), kKindUnknown);
    auto* real = new CRule("later");
    EXPECT_TRUE(style.DefineItem(real));
    EXPECT_EQ(*cell, real);
}

TEST_F(ItemSetTest, IdsCarryAndSkipTakenNames)
{
    EXPECT_EQ(style.NextId(), "@AAB");
    // A mere reference is enough to take a name, so the next id skips it.
    style.FindItemRef("@AAC");
    EXPECT_EQ(style.NextId(), "@AAD");
    // These use up @AAE to @AAZ, so the following id carries into the middle letter.
    for (int i = 0; i < 22; ++i) style.NextId();
    EXPECT_EQ(style.NextId(), "@ABA");
}

TEST_F(ItemSetTest, CollectionKeepsWhatNamedItemsReach)
{
    // a and b refer to each other through their label components; c refers
    // to an anonymous font; d is anonymous and unreferenced.
    auto* a = new CParagraph("@AAX");
    auto* b = new CParagraph("@AAY");
    style.DefineItem(a);
    style.DefineItem(b);
    a->LabelComponents.SetText("@AAY");
    b->LabelComponents.SetText("@AAX");
    auto* font = new CFontNFSS("@FNT");
    style.DefineItem(font);
    auto* tag = new CTextTag("emph");
    style.DefineItem(tag);
    tag->Font.SetName("@FNT");
    CollectUnusedItems();
    // Referring to each other does not keep the pair: no named item leads to them. The font
    // survives because "emph" uses it.
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
    EXPECT_TRUE(Alive(font));
    EXPECT_EQ(style.FindItem("@AAX"), nullptr);

    auto* c = new CParagraph("@AAC");
    // This one has an ordinary name, so it stays and keeps the anonymous paragraph it refers to.
    auto* d = new CParagraph("named");
    style.DefineItem(c);
    style.DefineItem(d);
    c->LabelComponents.SetText("named");
    d->LabelComponents.SetText("@AAC");
    CollectUnusedItems();
    EXPECT_TRUE(Alive(c));
    EXPECT_TRUE(Alive(d));
}

TEST_F(ItemSetTest, RemovingEmptiesTheCell)
{
    auto* r = new CRule("line");
    style.DefineItem(r);
    ItemCell cell = style.FindItemRef("line");
    EXPECT_TRUE(style.RemoveItem(r));
    // The cell outlives the item and reads null, so holders have to test it.
    EXPECT_EQ(*cell, nullptr);
    EXPECT_TRUE(style.Items().empty());
}

}  // namespace
