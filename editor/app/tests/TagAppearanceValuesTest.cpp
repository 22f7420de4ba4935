// The values of a tag's appearance over a real tag store: what a load makes
// of present, missing, unset and wrongly typed properties, what a write
// leaves in the store, and how values compare, inherit and convert.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "TagAppearanceValues.h"
#include "TagCatalogue.h"
#include "TagPropertyStore.h"
#include "TypedValue.h"

using namespace tagappearance;

namespace {

constexpr int kComponent = 7;  // an element component with every font and math attribute

// Turns a position in component 7's property list into the property id the store works with. In
// the tests below, position 0 is the face, 1 the size, 2 the weight, 3 the slant, 4 the colour, 5
// the math colour, 9 the math face, 10 the math size and 13 the element colour.
int Id(int index) { return GetPropertyIdList(kComponent)[index]; }

// A store with the weights and slants of a screen-tag file and one tag.
struct Store {
    // The store must stay declared before the tag: members are initialised in declaration order,
    // and the tag's initialiser already calls into the store.
    TagPropertyStore store;
    int tag = store.FindOrCreateTag("Sample");
    Store()
    {
        // Weights and slants are stored as plain numbers, and a load gives them back as classes.
        // With these defaults a stored 700 loads as kWeightBold and a stored 900 as kSlantItalic.
        const std::pair<int, std::int32_t> defaults[] = {
            {TagProp::kUprightSlant, 0}, {TagProp::kItalicSlant, 900}, {TagProp::kNormalWeight, 400}, {TagProp::kBoldWeight, 700}};
        // EXPECT rather than ASSERT, because googletest's fatal assertions return from the
        // enclosing function in a way that does not compile inside a constructor.
        for (const auto& [id, number] : defaults) EXPECT_TRUE(store.SetDefaultProperty(id, TypedValue::Number(number)));
    }
    // A failed ASSERT leaves this helper only. The calling test carries on, so later failures in
    // the same case may just follow from this one.
    void Set(int index, const TypedValue& value) { ASSERT_TRUE(store.SetTagProperty(tag, Id(index), value)); }
    // Stores a marker that is present in the tag but carries no value. That differs from a missing
    // property: loads tell the two apart through the unset and inherit masks.
    void SetUnset(int index, std::uint32_t type)
    {
        TypedValue value;
        value.SetUnset(type);
        Set(index, value);
    }
    // True when the tag itself holds the property, even if what it holds is an unset marker;
    // callers ask value.IsUnset() to tell the two apart.
    bool Has(int index, TypedValue& value) const
    {
        // The value is given its expected type before the lookup. Positions 0 and 9 are the two
        // faces and hold text; the other positions asked for here hold numbers.
        value = TypedValue::Of(index == 0 || index == 9 ? TypedValue::kText : TypedValue::kNumber);
        return store.GetTagValueById(tag, Id(index), value, true);
    }
};

TEST(TagAppearanceValues, FontLoadsPresentMissingAndUnsetProperties)
{
    struct Case {
        const char* name;
        std::function<void(Store&)> define;
        // The expected masks after the load. 31 is binary 11111, one bit for each of the five font
        // attributes: face, size, weight, slant and colour.
        int inherit, unset;
        std::function<void(const FontValue&)> check;
    };
    // The rule behind the rows: a missing property sets its inherit bit, a stored value clears it,
    // and a stored unset marker clears the inherit bit but sets the unset bit. In no row does an
    // attribute end up in both masks.
    const Case cases[] = {
        {"nothing defined: all inherited, values kept", [](Store&) {}, 31, 0,
         [](const FontValue& v) {
             EXPECT_EQ(v.size, 99);
             EXPECT_EQ(v.face, "Kept");
         }},
        {"face, size and a bold weight",
         [](Store& s) {
             s.Set(0, TypedValue::Text("Serif"));
             s.Set(1, TypedValue::Number(14));
             // 700 is the default bold weight set up by Store, so it loads as the class
             // kWeightBold and not as the number 700.
             s.Set(2, TypedValue::Number(700));
         },
         FontValue::kColour | FontValue::kSlant, 0,
         [](const FontValue& v) {
             EXPECT_EQ(v.face, "Serif");
             EXPECT_EQ(v.size, 14);
             EXPECT_EQ(v.weight, kWeightBold);
         }},
        {"an unset weight: the class of weight 0", [](Store& s) { s.SetUnset(2, TypedValue::kNumber); }, 31 & ~FontValue::kWeight,
         FontValue::kWeight, [](const FontValue& v) { EXPECT_EQ(v.weight, kWeightNormal); }},
        {"an unset size keeps the held size", [](Store& s) { s.SetUnset(1, TypedValue::kNumber); }, 31 & ~FontValue::kSize,
         FontValue::kSize, [](const FontValue& v) { EXPECT_EQ(v.size, 99); }},
        {"colour and a slanted slant",
         [](Store& s) {
             s.Set(4, TypedValue::Number(0x0000FF));
             s.Set(3, TypedValue::Number(900));
         },
         FontValue::kFace | FontValue::kSize | FontValue::kWeight, 0,
         [](const FontValue& v) {
             EXPECT_EQ(v.colour, 0x0000FF);
             EXPECT_EQ(v.slant, kSlantItalic);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        c.define(s);
        FontValue value(kComponent);
        // Values that no row stores. Finding 99 or "Kept" after the load proves that the load left
        // the field alone.
        value.size = 99;
        value.face = "Kept";
        ASSERT_TRUE(value.LoadForTag(s.store, s.tag));
        EXPECT_EQ(value.inheritMask, c.inherit);
        EXPECT_EQ(value.unsetMask, c.unset);
        c.check(value);
    }
}

// What a write leaves in the store by the attribute's bits, and that a
// saved font loads back equal.
TEST(TagAppearanceValues, FontWritesUnsetMarkersRemovesInheritedAndReloadsEqual)
{
    // The masks given to the font before the save, and what the store must then hold for the size.
    // When both bits are set the unset bit wins, so a marker is written instead of the property
    // being removed.
    struct Case {
        int inherit, unset;
        bool sizePresent, sizeUnset;
    } cases[] = {
        {0, 0, true, false},
        {FontValue::kSize, FontValue::kSize, true, true},  // both bits: the unset marker
        {FontValue::kSize, 0, false, false},  // inherited only: removed
        {0, FontValue::kSize, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inherit << "/" << c.unset);
        Store s;
        s.Set(1, TypedValue::Number(30));  // an old value the write replaces or removes
        FontValue value(kComponent);
        value.face = "Sans";
        value.size = 10;
        value.colour = 0x00FF00;
        // The comparison after reading back covers weight and slant too, so both get real classes
        // that survive being written as numbers and classified again.
        value.weight = kWeightBold;
        value.slant = kSlantUpright;
        value.inheritMask = c.inherit;
        value.unsetMask = c.unset;
        EXPECT_TRUE(value.SaveForTag(s.store, s.tag));
        TypedValue stored;
        // Has also succeeds for an unset marker, which is why the rows with the unset bit expect
        // the size to be present.
        EXPECT_EQ(s.Has(1, stored), c.sizePresent);
        if (c.sizePresent) {
            EXPECT_EQ(stored.IsUnset(), c.sizeUnset);
            // A font size goes into the store as it is, 10 as 10, unlike the lengths further down,
            // which are converted between twips and points.
            if (!c.sizeUnset) { EXPECT_EQ(stored.number, 10); }
        }
        // Read back: an attribute written as unset is no longer inherited.
        FontValue back(kComponent);
        ASSERT_TRUE(back.LoadForTag(s.store, s.tag));
        FontValue expected = value;
        // With both bits set for the size, the save writes a marker, so the reload finds the
        // property and kSize leaves the inherit mask. With the inherit bit alone the property was
        // removed, and kSize comes back as inherited.
        expected.inheritMask &= ~c.unset;
        EXPECT_TRUE(back.IsEqual(expected));
        EXPECT_EQ(back.weight, kWeightBold);
    }
}

TEST(TagAppearanceValues, EqualityLooksOnlyAtDefinedAttributes)
{
    FontValue a(kComponent);
    // Marking the size as inherited takes it out of the comparison, so a copy with size 40 still
    // counts as equal. The masks and the component are compared whatever the attributes hold.
    a.inheritMask = FontValue::kSize;
    a.unsetMask = 0;
    a.face = "Serif";
    struct Case {
        const char* name;
        std::function<void(FontValue&)> change;
        bool equal;
    } cases[] = {
        {"the same", [](FontValue&) {}, true},
        {"an inherited attribute differs", [](FontValue& b) { b.size = 40; }, true},
        {"a defined attribute differs", [](FontValue& b) { b.face = "Sans"; }, false},
        {"a mask differs", [](FontValue& b) { b.unsetMask = FontValue::kColour; }, false},
        {"the component differs", [](FontValue& b) { b.component = 8; }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of a, so the one change made by the row is the only
        // difference.
        FontValue b = a;
        c.change(b);
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.name;
    }
}

// The steps build on each other: the font that has inherited is then filled and finally used to
// initialise another, so moving a step changes what the later expectations see.
TEST(TagAppearanceValues, InheritFillInitAndMarkUnset)
{
    FontValue base(kComponent);
    base.face = "Base";
    base.size = 20;
    base.colour = 5;
    // The base's colour holds 5 and is marked unset at the same time. Inheriting carries over both
    // the number and the mark.
    base.unsetMask = FontValue::kColour;
    base.inheritMask = 0;

    FontValue own(kComponent);
    own.face = "Own";
    own.size = 11;
    own.colour = 9;
    own.inheritMask = FontValue::kSize | FontValue::kColour;
    // The size starts out unset in own but is defined in the base, and the colour is the other way
    // round. After inheriting, the unset mask therefore changes from kSize to kColour.
    own.unsetMask = FontValue::kSize;
    own.InheritFrom(base);
    EXPECT_EQ(own.face, "Own");
    EXPECT_EQ(own.size, 20);
    EXPECT_EQ(own.colour, 5);
    // The inherited attributes take the base's unset bits.
    EXPECT_EQ(own.unsetMask, FontValue::kColour);

    FontValue font(kComponent);
    font.colour = 77;
    // Fills in a value only where the unset bit is set: the colour becomes 77 while the face stays
    // "Own". The bit itself remains, so the attribute still counts as unset although it now has a
    // number to show.
    own.FillUnset(font);
    EXPECT_EQ(own.colour, 77);
    EXPECT_EQ(own.unsetMask, FontValue::kColour);

    FontValue fresh(kComponent);
    // Copies the values and the unset bits but marks every attribute as inherited, so the new font
    // starts with nothing defined of its own.
    fresh.InitFrom(own);
    EXPECT_EQ(fresh.inheritMask, FontValue::kAllMask);
    EXPECT_EQ(fresh.unsetMask, own.unsetMask);
    EXPECT_EQ(fresh.face, "Own");

    FontValue marked(kComponent);
    // Cleared first, so that the bits found afterwards can only come from MarkUnset.
    marked.unsetMask = 0;
    marked.face = "";
    marked.size = kUnsetNumber;
    // Derives the unset bits from the values themselves: an empty face and a size of kUnsetNumber
    // are marked, while the attributes left at their constructed values are not.
    marked.MarkUnset();
    EXPECT_EQ(marked.unsetMask, FontValue::kFace | FontValue::kSize);
}

// A math style loads without forgetting the unset bits of what the tag does
// not hold; its font view maps the masks both ways.
TEST(TagAppearanceValues, MathStyleLoadsAndItsFontViewMapsTheMasks)
{
    Store s;
    s.Set(5, TypedValue::Number(0x0000FF));
    s.Set(9, TypedValue::Text("MathFace"));
    // The marker at position 10 sets kSize in the unset mask and keeps the size out of the inherit
    // mask, as with a plain font.
    s.SetUnset(10, TypedValue::kNumber);
    MathStyleValue style(kComponent);
    style.unsetMask = MathStyleValue::kColour3;  // not held by the tag: stays
    ASSERT_TRUE(style.LoadForTag(s.store, s.tag));
    EXPECT_EQ(style.mathColour, 0x0000FF);
    EXPECT_EQ(style.mathFace, "MathFace");
    // kColour3 was set before the load and kSize came from the stored marker. Since the tag does
    // not hold kColour3, that bit also appears in the inherit mask, so here one attribute can be
    // in both masks.
    EXPECT_EQ(style.unsetMask, MathStyleValue::kColour3 | MathStyleValue::kSize);
    EXPECT_EQ(style.inheritMask, MathStyleValue::kFlag | MathStyleValue::kColour2 | MathStyleValue::kColour3 | MathStyleValue::kSlant |
                                     MathStyleValue::kWeight);

    // The masks are translated, not copied, because the two types have their own bits. The style's
    // unset kColour3 has no counterpart in the font's unset mask. The view also reports its colour
    // as inherited, although the tag holds a math colour.
    const MathFontValue font = style.ToFont();
    EXPECT_TRUE(font.IsMathFont());
    EXPECT_EQ(font.face, "MathFace");
    EXPECT_EQ(font.unsetMask, FontValue::kSize);
    EXPECT_EQ(font.inheritMask, FontValue::kColour | FontValue::kSlant | FontValue::kWeight);

    MathFontValue edited = font;
    edited.face = "Other";
    edited.unsetMask = FontValue::kFace;
    edited.inheritMask = FontValue::kColour;
    // Writes the font's bits back over the matching style bits. The unset kSize gives way to
    // kFace, and kSlant and kWeight leave the inherit mask because the edited font no longer
    // inherits them.
    style.FromFont(edited);
    EXPECT_EQ(style.mathFace, "Other");
    // The math style's own bits outside the font stay.
    EXPECT_EQ(style.unsetMask, MathStyleValue::kColour3 | MathStyleValue::kFace);
    EXPECT_EQ(style.inheritMask, MathStyleValue::kFlag | MathStyleValue::kColour2 | MathStyleValue::kColour3);

    // Written and read back into a fresh style: equal.
    Store other;
    // kFace is now the one unset bit that has to survive the round trip. With the inherit mask at
    // 0, the comparison below cannot pass over an attribute as inherited.
    style.unsetMask &= ~MathStyleValue::kColour3;
    style.inheritMask = 0;
    // Weight and slant are written as classes: a class of 0 would read back as normal.
    style.mathWeight = kWeightBold;
    style.mathSlant = kSlantItalic;
    EXPECT_TRUE(style.SaveForTag(other.store, other.tag));
    MathStyleValue back(kComponent);
    ASSERT_TRUE(back.LoadForTag(other.store, other.tag));
    EXPECT_TRUE(back.IsEqual(style));
    EXPECT_EQ(back.mathWeight, kWeightBold);
}

TEST(TagAppearanceValues, ElementColourLoadsAndSaves)
{
    // The inherit value is 1 only when the tag lacks the colour. An unset marker counts as held:
    // it clears the bit yet leaves the colour at 42.
    struct Case {
        const char* name;
        std::function<void(Store&)> define;
        int inherit;
        std::int32_t colour;
    } cases[] = {
        {"missing", [](Store&) {}, 1, 42},
        {"a value", [](Store& s) { s.Set(13, TypedValue::Number(0x123456)); }, 0, 0x123456},
        {"unset: left as it was", [](Store& s) { s.SetUnset(13, TypedValue::kNumber); }, 0, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        c.define(s);
        ElementValue element(kComponent);
        element.elementColour = 42;
        // Starts at 0 so that the 1 expected for the missing property must have been set by the
        // load.
        element.inheritMask = 0;
        EXPECT_TRUE(element.LoadForTag(s.store, s.tag));
        EXPECT_EQ(element.inheritMask, c.inherit);
        EXPECT_EQ(element.elementColour, c.colour);
    }
    Store s;
    ElementValue element(kComponent);
    // The nested font is saved and loaded with the element. Having no inherited or unset bits
    // makes its face, weight and slant count in the comparison.
    element.font.inheritMask = element.font.unsetMask = 0;
    element.font.face = "Face";
    element.font.weight = kWeightNormal;
    element.font.slant = kSlantItalic;
    element.elementColour = 0x654321;
    element.inheritMask = 0;
    EXPECT_TRUE(element.SaveForTag(s.store, s.tag));
    ElementValue back(kComponent);
    // A math style's load leaves the unset bits of properties the tag does not hold as they were.
    // Both sides must start with the same mask, or such a bit could make them unequal after a
    // correct round trip.
    back.mathStyle.unsetMask = element.mathStyle.unsetMask;
    back.LoadForTag(s.store, s.tag);
    EXPECT_TRUE(back.IsEqual(element));
    back.elementColour = 1;
    EXPECT_FALSE(back.IsEqual(element));
}

// Spacing of component 4 (every attribute) and 6 (no length 1): factors in
// hundredths, lengths in twips; unset, 0.0 and missing all count as missing.
TEST(TagAppearanceValues, SpacingLoadsFactorsAndLengthsAndWritesThemBack)
{
    // Does the same as Id but for a given component, since the spacing rows run on components with
    // different property lists.
    const auto id = [](int component, int index) { return GetPropertyIdList(component)[index]; };
    struct Case {
        const char* name;
        int component;
        // Receives the component as well, so a row looks up its property ids in the list of the
        // component it is run with.
        std::function<void(Store&, int)> define;
        int inherit;
        std::int32_t scale1, scale2, length1, length2;
    };
    const Case cases[] = {
        {"nothing", 4, [](Store&, int) {}, SpacingValue::kAllMask, 7, 7, 7, 7},
        {"a factor and a length", 4,
         [&](Store& s, int c) {
             // A factor is held in hundredths and cut off, not rounded: 1.239 becomes 123. The
             // ASSERT inside the lambda leaves only the lambda.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 15), TypedValue::Factor(1.239)));
             // The store holds points and the value holds twips, 20 to a point, so 3 becomes 60.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 18), TypedValue::Number(3)));
         },
         SpacingValue::kAllMask & ~(SpacingValue::kScale1 | SpacingValue::kLength1), 123, 7, 60, 7},
        {"a factor of 0.0 and unset markers count as missing", 4,
         [&](Store& s, int c) {
             // A factor of 0.0 is a real stored value, yet it loads like a missing one: the field
             // keeps its 7 and its inherit bit is set.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 15), TypedValue::Factor(0.0)));
             TypedValue unset;
             unset.SetUnset(TypedValue::kFactor);
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 14), unset));
             unset.SetUnset(TypedValue::kNumber);
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 19), unset));
         },
         SpacingValue::kAllMask, 7, 7, 7, 7},
        {"component 6 has no length 1", 6,
         [&](Store& s, int c) { ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 19), TypedValue::Number(2))); },
         SpacingValue::kAllMask & ~SpacingValue::kLength2, 7, 7, 7, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        c.define(s, c.component);
        SpacingValue value(c.component);
        // A 7 that survives the load shows that the field was not touched. In the row for
        // component 6, length 1 keeps its 7 and its inherit bit, since that component has no
        // property for it.
        value.scale1 = value.scale2 = value.length1 = value.length2 = 7;
        ASSERT_TRUE(value.LoadForTag(s.store, s.tag));
        EXPECT_EQ(value.inheritMask, c.inherit);
        EXPECT_EQ(value.scale1, c.scale1);
        EXPECT_EQ(value.scale2, c.scale2);
        EXPECT_EQ(value.length1, c.length1);
        EXPECT_EQ(value.length2, c.length2);

        // Written to another tag and read back: the same value.
        Store other;
        EXPECT_TRUE(value.SaveForTag(other.store, other.tag));
        SpacingValue back(c.component);
        back.LoadForTag(other.store, other.tag);
        // The new value was not given the 7s. It can still be equal because inherited fields take
        // no part in the comparison. The defined ones must survive the change of unit, as 60 twips
        // do by way of 3 points.
        EXPECT_TRUE(back.IsEqual(value));
    }

    // Inherited fields come from the base; the others stay.
    SpacingValue base(4), own(4);
    base.scale3 = 250;
    base.length2 = 400;
    own.scale3 = 90;
    own.length2 = 20;
    // Only scale3 is marked, so its 90 gives way to 250, while length2 keeps 20 although the base
    // has 400.
    own.inheritMask = SpacingValue::kScale3;
    own.InheritFrom(base);
    EXPECT_EQ(own.scale3, 250);
    EXPECT_EQ(own.length2, 20);
}

// The spacing around an element (components 2 and 3): its numbers load as
// a spacing's do, its element's fonts with it, and component 3's own font
// too; written to another tag they read back the same.
TEST(TagAppearanceValues, ElementSpacingLoadsItsNumbersAndFontsAndWritesThemBack)
{
    // Also called with components 13 and 14, which supply the properties of the elements inside
    // components 2 and 3.
    const auto id = [](int component, int index) { return GetPropertyIdList(component)[index]; };
    struct Case {
        const char* name;
        int component;
        std::function<void(Store&, int)> define;
        // This mask covers the spacing's numbers only. Font attributes missing from the tag leave
        // no bit in it, and a stored font size clears none.
        int inherit;
        // The two sizes tell the fonts apart: elementSize belongs to the font of the nested
        // element, ownSize to the spacing's own font. Both are 12 when nothing is stored.
        std::int32_t scale1, length2, length3, elementSize, ownSize;
    };
    const Case cases[] = {
        {"nothing", 2, [](Store&, int) {}, ElementSpacingValue::kAllMask, 7, 7, 7, 12, 12},
        {"a factor, lengths and the element's size", 2,
         [&](Store& s, int c) {
             // For these components position 16 is scale 1 and position 17 is scale 2, whereas the
             // plain spacing above finds its scale 1 at position 15. Here 0.75 becomes 75.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 16), TypedValue::Factor(0.75)));
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 19), TypedValue::Number(2)));
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 20), TypedValue::Number(5)));
             // Stored under component 13, so the 9 shows up in the nested element's font while the
             // spacing's own font stays at 12.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(13, 1), TypedValue::Number(9)));
         },
         ElementSpacingValue::kScale2 | ElementSpacingValue::kLength1, 75, 40, 100, 9, 12},
        {"unset markers count as missing", 3,
         [&](Store& s, int c) {
             TypedValue unset;
             unset.SetUnset(TypedValue::kNumber);
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 20), unset));
         },
         ElementSpacingValue::kAllMask, 7, 7, 7, 12, 12},
        {"component 3: its element is 14 and it has a font of its own", 3,
         [&](Store& s, int c) {
             // Scale 2 has no column in the table, so this row checks it only through the inherit
             // mask.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 17), TypedValue::Factor(1.5)));
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(14, 1), TypedValue::Number(8)));
             // Position 1 of component 3 itself is the size of its own font, separate from the 8
             // stored for component 14 just before.
             ASSERT_TRUE(s.store.SetTagProperty(s.tag, id(c, 1), TypedValue::Number(10)));
         },
         ElementSpacingValue::kAllMask & ~ElementSpacingValue::kScale2, 7, 7, 7, 8, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        c.define(s, c.component);
        ElementSpacingValue value(c.component);
        value.scale1 = value.scale2 = value.length1 = value.length2 = value.length3 = 7;
        EXPECT_TRUE(value.LoadForTag(s.store, s.tag));
        EXPECT_EQ(value.inheritMask, c.inherit);
        EXPECT_EQ(value.scale1, c.scale1);
        EXPECT_EQ(value.length2, c.length2);
        EXPECT_EQ(value.length3, c.length3);
        EXPECT_EQ(value.element.font.size, c.elementSize);
        EXPECT_EQ(value.font.size, c.ownSize);

        Store other;
        EXPECT_TRUE(value.SaveForTag(other.store, other.tag));
        ElementSpacingValue back(c.component);
        back.LoadForTag(other.store, other.tag);
        // Takes in the nested element as well as the numbers, so the sizes stored under another
        // component's properties must come back too.
        EXPECT_TRUE(back.IsEqual(value));
    }

    // Inherited numbers and element attributes come from the base, the tag's
    // own stay; a copy that differs in a defined number is not equal.
    ElementSpacingValue base(2), own(2);
    base.length1 = 300;
    base.element.font.size = 20;
    own.length1 = 60;
    own.length3 = 40;
    // This mask decides for the numbers alone: length1 takes the base's 300 and length3 keeps 40.
    // The element's font size is inherited as constructed, so it takes 20 without any mask being
    // set here.
    own.inheritMask = ElementSpacingValue::kLength1;
    own.InheritFrom(base);
    EXPECT_EQ(own.length1, 300);
    EXPECT_EQ(own.length3, 40);
    EXPECT_EQ(own.element.font.size, 20);
    ElementSpacingValue changed = own;
    changed.length3 = 41;
    EXPECT_FALSE(changed.IsEqual(own));
    // Put back to 40 so that length1 is the only difference left. Its 1 against 300 does not
    // count, because length1 is inherited.
    changed.length3 = 40;
    changed.length1 = 1;
    EXPECT_TRUE(changed.IsEqual(own)) << "an inherited number takes no part";
}

// The paragraph: lengths A and B always present after a load (0 when the tag
// has none), the five lengths inherited when missing or unset.
TEST(TagAppearanceValues, ParagraphLoadsLengthsAndWritesThemBack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::int32_t>> stored;  // property, points (INT32_MIN: unset)
        int inherit;
        // The lengths are expected in twips. The equal column is 1 when A and B match, which
        // includes both being 0 because the tag has neither.
        std::int32_t lengthA, lengthB, equal, length1, length3, colour;
    };
    // In the second row property 5653 holds 2 points for A, giving 40, and 5652 holds 3 for B,
    // giving 60, so the equal flag is 0. A, B and the colour have no inherit bit: storing them
    // clears nothing in the mask, and a missing or unset colour loads as kUnsetNumber.
    const Case cases[] = {
        {"nothing", {}, ParagraphValue::kAllBits, 0, 0, 1, 9, 9, kUnsetNumber},
        {"A and B differ, length 1 and 3 given, a colour",
         {{5653, 2}, {5652, 3}, {5654, 1}, {5658, 6}, {5631, 0xFF}},
         ParagraphValue::kAllBits & ~(ParagraphValue::kLength1 | ParagraphValue::kLength3),
         40,
         60,
         0,
         20,
         120,
         0xFF},
        {"unset choice and length: inherited",
         {{5659, kUnsetNumber}, {5654, kUnsetNumber}, {5631, kUnsetNumber}},
         ParagraphValue::kAllBits,
         0,
         0,
         1,
         9,
         9,
         kUnsetNumber},
        {"a choice", {{5659, 2}}, ParagraphValue::kAllBits & ~ParagraphValue::kChoice, 0, 0, 1, 9, 9, kUnsetNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        for (const auto& [property, points] : c.stored) {
            TypedValue value = TypedValue::Number(points);
            // kUnsetNumber in the table stands for a marker and must be turned into one here;
            // otherwise the number itself would be stored as a length.
            if (points == kUnsetNumber) value.SetUnset(TypedValue::kNumber);
            ASSERT_TRUE(s.store.SetTagProperty(s.tag, property, value));
        }
        ParagraphValue paragraph;
        // Shows that an inherited length keeps what the paragraph held, in contrast to A and B,
        // which are set to 0 when missing.
        paragraph.length1 = paragraph.length3 = 9;
        ASSERT_TRUE(paragraph.LoadForTag(s.store, s.tag));
        EXPECT_EQ(paragraph.inheritMask, c.inherit);
        EXPECT_EQ(paragraph.lengthA, c.lengthA);
        EXPECT_EQ(paragraph.lengthB, c.lengthB);
        EXPECT_EQ(paragraph.equalLengths, c.equal);
        EXPECT_EQ(paragraph.length1, c.length1);
        EXPECT_EQ(paragraph.length3, c.length3);
        EXPECT_EQ(paragraph.paraColour, c.colour);

        Store other;
        EXPECT_TRUE(paragraph.SaveForTag(other.store, other.tag));
        ParagraphValue back;
        back.length1 = back.length3 = 9;
        back.LoadForTag(other.store, other.tag);
        EXPECT_TRUE(back.IsEqual(paragraph));
    }
}

// The four math integers: missing inherited, unset marked unset, a value
// taken; written back through the same rule.
TEST(TagAppearanceValues, MathIntegersKeepTheirMarks)
{
    Store s;
    // Property 5660 loads into the first integer, 5661 into the second and 5662 into the third.
    ASSERT_TRUE(s.store.SetTagProperty(s.tag, 5660, TypedValue::Number(3)));
    TypedValue unset;
    unset.SetUnset(TypedValue::kNumber);
    ASSERT_TRUE(s.store.SetTagProperty(s.tag, 5661, unset));
    MathValue math;
    // The tag does not hold this property, so the 8 must survive the load.
    math.mathInt3 = 8;
    EXPECT_TRUE(math.LoadForTag(s.store, s.tag));
    EXPECT_EQ(math.mathInt1, 3);
    EXPECT_EQ(math.unsetMask, MathValue::kInt2);
    EXPECT_EQ(math.inheritMask, MathValue::kInt3 | MathValue::kInt4);
    EXPECT_EQ(math.mathInt3, 8);

    Store other;
    EXPECT_TRUE(math.SaveForTag(other.store, other.tag));
    // Typed afresh before each lookup, so nothing from the previous result can be mistaken for the
    // next.
    TypedValue stored = TypedValue::Of(TypedValue::kNumber);
    EXPECT_TRUE(other.store.GetTagValueById(other.tag, 5661, stored, true));
    // The unset integer is written as a marker again, while the inherited third one below is not
    // written at all. That difference lets the reload restore both masks.
    EXPECT_TRUE(stored.IsUnset());
    stored = TypedValue::Of(TypedValue::kNumber);
    EXPECT_FALSE(other.store.GetTagValueById(other.tag, 5662, stored, true));
    MathValue back;
    back.LoadForTag(other.store, other.tag);
    EXPECT_TRUE(back.IsEqual(math));

    // Inheriting copies only the inherited integers.
    MathValue base;
    // The base also offers 50 for the first integer, which must be refused because the tag defines
    // its own 3.
    base.mathInt1 = base.mathInt3 = 50;
    math.InheritFrom(base);
    EXPECT_EQ(math.mathInt1, 3);
    EXPECT_EQ(math.mathInt3, 50);
}

TEST(TagAppearanceValues, OwnerStoresItsFlagInverted)
{
    struct Case {
        // The flag as the value holds it, and beside it the number the store must hold: 1 is
        // written as 0, and 0 as 1. The load turns it round again, so code that reads the property
        // directly sees the opposite of ownerFlag.
        std::int32_t flag;
        std::int32_t stored;
    } cases[] = {{1, 0}, {0, 1}};
    for (const Case& c : cases) {
        Store s;
        OwnerValue owner;
        owner.ownerFlag = c.flag;
        owner.level = 2;
        owner.ownerName = "Parent";
        EXPECT_TRUE(owner.SaveForTag(s.store, s.tag));
        // Starts at a number that neither row expects, so a read that leaves it alone cannot pass.
        std::int32_t stored = -1;
        EXPECT_TRUE(s.store.GetTagInt(s.tag, OwnerValue::kFlagProperty, stored));
        EXPECT_EQ(stored, c.stored);
        OwnerValue back;
        back.ownerFlag = 7;
        ASSERT_TRUE(back.LoadForTag(s.store, s.tag));
        EXPECT_TRUE(back.IsEqual(owner)) << c.flag;
    }
    // A tag without the properties: flag 1, level 0, the name kept.
    Store s;
    OwnerValue owner;
    // Unlike the lengths and sizes above, a missing flag or level does not keep the held number.
    // The 0 is replaced by 1 and the 5 by 0; only the name survives.
    owner.ownerFlag = 0;
    owner.level = 5;
    owner.ownerName = "Kept";
    ASSERT_TRUE(owner.LoadForTag(s.store, s.tag));
    EXPECT_EQ(owner.ownerFlag, 1);
    EXPECT_EQ(owner.level, 0);
    EXPECT_EQ(owner.ownerName, "Kept");
}

TEST(TagAppearanceValues, UnitConversions)
{
    struct Case {
        // 20 twips make a point, and the result is rounded to the nearest: 29 / 20 = 1.45 gives 1,
        // while 30 / 20 = 1.5 gives 2.
        std::int32_t twips, points;
    } lengths[] = {{29, 1}, {30, 2}, {0, 0}, {200, 10}};
    for (const Case& c : lengths) EXPECT_EQ(PointsFromTwips(c.twips), c.points) << c.twips;
    EXPECT_EQ(TwipsFromPoints(3), 60);
    // Factors are cut off where lengths are rounded: 123.9 hundredths become 123, not 124.
    EXPECT_EQ(HundredthsFromFactor(1.239), 123);
    EXPECT_EQ(HundredthsFromFactor(-0.5), -50);
    EXPECT_DOUBLE_EQ(FactorFromHundredths(150), 1.5);
}

}  // namespace

namespace {

// Builds a marker of number type that can be written straight into a table or a call.
TypedValue Unset()
{
    TypedValue value;
    value.SetUnset(TypedValue::kNumber);
    return value;
}

}  // namespace

// The list labels: a length is stored in points and held in twips; a
// missing property is inherited, a stored unset marker changes nothing.
TEST(TagAppearanceValues, ListLoadsSavesAndInheritsItsFields)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, TypedValue>> stored;
        // 15 is binary 1111, one bit each for the two lengths, the flag and the placement.
        int inherit;
        std::int32_t length1, length2, flag, placement;
    };
    // Property 5648 is length 1, 5647 length 2, 5650 the flag and 5649 the placement. Only the
    // lengths are converted: 18 points become 360 twips and 6 become 120.
    const Case cases[] = {
        {"nothing: all inherited, held values kept", {}, 15, 140, 160, 9, 10},
        {"lengths in points become twips",
         {{5648, TypedValue::Number(18)}, {5647, TypedValue::Number(6)}},
         ListValue::kFlag | ListValue::kPlacement,
         360,
         120,
         9,
         10},
        {"flag and placement as they are",
         {{5650, TypedValue::Number(1)}, {5649, TypedValue::Number(3)}},
         ListValue::kLength1 | ListValue::kLength2,
         140,
         160,
         1,
         3},
        {"unset markers change nothing and are not inherited",
         {{5648, Unset()}, {5649, Unset()}, {5650, TypedValue::Number(0)}},
         ListValue::kLength2,
         140,
         160,
         0,
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        for (const auto& [id, value] : c.stored) ASSERT_TRUE(s.store.SetTagProperty(s.tag, id, value));
        ListValue list;
        // 140 and 160 twips are exactly 7 and 8 points. That matters in the row with unset
        // markers: length 1 keeps its 140 without being inherited, so it is saved as 7 points and
        // must read back as 140.
        list.listLength1 = 140;
        list.listLength2 = 160;
        list.listFlag = 9;
        list.listPlacement = 10;
        list.LoadForTag(s.store, s.tag);
        EXPECT_EQ(list.inheritMask, c.inherit);
        EXPECT_EQ(list.listLength1, c.length1);
        EXPECT_EQ(list.listLength2, c.length2);
        EXPECT_EQ(list.listFlag, c.flag);
        EXPECT_EQ(list.listPlacement, c.placement);

        // Written back into a fresh tag and loaded again: the same value.
        Store other;
        EXPECT_TRUE(list.SaveForTag(other.store, other.tag));
        ListValue again;
        again.listLength1 = 140;
        again.listLength2 = 160;
        again.listFlag = 9;
        again.listPlacement = 10;
        again.LoadForTag(other.store, other.tag);
        EXPECT_TRUE(again.IsEqual(list));
        std::int32_t number = 0;
        // The property must exist exactly when length 1 is not inherited. That includes the row
        // whose source tag held a marker, where the held length is now written as an ordinary
        // number.
        EXPECT_EQ(other.store.GetTagInt(other.tag, 5648, number), !(c.inherit & ListValue::kLength1))
            << "an inherited field is not written";
    }

    // Inherited fields follow the base; the tag's own stay.
    ListValue base;
    base.listLength1 = 400;
    base.listPlacement = 2;
    ListValue own;
    own.inheritMask = ListValue::kPlacement;
    own.listLength1 = 100;
    own.InheritFrom(base);
    EXPECT_EQ(own.listLength1, 100);
    EXPECT_EQ(own.listPlacement, 2);
    // A length of 7 twips and one of 13 round to the nearest point.
    Store s;
    // With nothing inherited, both lengths are written and their rounding can be read from the
    // store.
    own.inheritMask = 0;
    // 7 / 20 = 0.35 rounds to 0 points and 13 / 20 = 0.65 rounds to 1, so lengths that are not
    // whole points change when saved.
    own.listLength1 = 7;
    own.listLength2 = 13;
    ASSERT_TRUE(own.SaveForTag(s.store, s.tag));
    std::int32_t points = -1;
    EXPECT_TRUE(s.store.GetTagInt(s.tag, 5648, points));
    EXPECT_EQ(points, 0);
    EXPECT_TRUE(s.store.GetTagInt(s.tag, 5647, points));
    EXPECT_EQ(points, 1);
}

// The level texts of a numbered or bulleted list: stored as the words of
// the screen tag file, inherited while the tag has none.
TEST(TagAppearanceValues, ListTextsLoadSaveAndFollowTheDefaults)
{
    // The same steps run for both kinds of list; only the words differ, numbering styles for 5738
    // and bullet shapes for 5739.
    for (const int property : {5738, 5739}) {
        SCOPED_TRACE(property);
        Store s;
        ListTextsValue texts(property);
        // Missing: inherited, and the base's texts come in.
        EXPECT_TRUE(texts.LoadForTag(s.store, s.tag));
        EXPECT_EQ(texts.inherited, ListTextsValue::kInherited);
        ListTextsValue base(property);
        // The first text has stray blanks round LOWERCASE, which the split trims off. The return
        // value is the number of levels filled.
        EXPECT_EQ(base.Split(property == 5738 ? "ARABIC, LOWERCASE ,UPPERCASE,SMALLROMAN" : "BOX,MINUS,BOX,MINUS"), 4);
        texts.InheritFrom(base);
        EXPECT_EQ(texts.Joined(), base.Joined());
        // While inherited, a save removes the property.
        ASSERT_TRUE(s.store.SetTagProperty(s.tag, property, TypedValue::Number(1)));
        // A number was put there first so that the failed GetTagInt below shows a removal and not
        // a property that never existed.
        EXPECT_TRUE(texts.SaveForTag(s.store, s.tag));
        std::int32_t number = 0;
        EXPECT_FALSE(s.store.GetTagInt(s.tag, property, number));
        // Its own texts are written as words and read back the same.
        texts.inherited = 0;
        // Changes the third level, so the texts written are no longer those taken from the base.
        texts.levelText[2] = property == 5738 ? "ROMAN" : "DIAMOND";
        EXPECT_TRUE(texts.SaveForTag(s.store, s.tag));
        ListTextsValue again(property);
        EXPECT_TRUE(again.LoadForTag(s.store, s.tag));
        EXPECT_EQ(again.inherited, 0);
        EXPECT_TRUE(again.IsEqual(texts)) << again.Joined().c_str() << " / " << texts.Joined().c_str();
        // A stored unset marker counts as missing.
        ASSERT_TRUE(s.store.SetTagProperty(s.tag, property, Unset()));
        // This value was loaded as not inherited a moment ago, so the load must set the mark again
        // and not merely leave it.
        EXPECT_TRUE(again.LoadForTag(s.store, s.tag));
        EXPECT_EQ(again.inherited, ListTextsValue::kInherited);
    }

    // Splitting: pieces trimmed; fewer than four empties the first level
    // without a piece and keeps the later ones; a fifth piece is ignored.
    struct Split {
        const char* text;
        int pieces;
        const char* joined;
    } const splits[] = {
        {"A, B ,C,D", 4, "A,B,C,D"}, {"A,B,C", 3, "A,B,C,"}, {"A", 1, "A,,c,d"}, {"A,B,C,D,E", 4, "A,B,C,D"}, {"", 1, ",,c,d"}};
    for (const Split& c : splits) {
        SCOPED_TRACE(c.text);
        ListTextsValue texts(5738);
        // Lower-case texts show which levels were kept. Splitting "A" sets level one, empties
        // level two and leaves the rest, so the joined text is "A,,c,d".
        const char* held[] = {"a", "b", "c", "d"};
        for (int i = 0; i < 4; ++i) texts.levelText[i] = held[i];
        EXPECT_EQ(texts.Split(c.text), c.pieces);
        EXPECT_EQ(texts.Joined(), c.joined);
    }
}

namespace {

// The document's own values: the defaults box's weights and slants, the
// default tag, the level and the two sides' indents, written back but for
// the box; a default tag left empty is not written.
TEST(TagAppearanceValues, DocumentValueLoadsTheDefaultsAndWritesThemBack)
{
    Store s;
    // These go into the store's defaults and not into a tag, because LoadDefaults reads the
    // document's values from there. The weights and slants expected below come from Store's
    // constructor.
    ASSERT_TRUE(s.store.SetDefaultText(DocumentValue::kDefaultTagProperty, "Body Text"));
    ASSERT_TRUE(s.store.SetDefaultProperty(DocumentValue::kLevelProperty, TypedValue::Number(2)));
    ASSERT_TRUE(s.store.SetDefaultProperty(DocumentValue::kLengthAProperty, TypedValue::Number(6)));
    ASSERT_TRUE(s.store.SetDefaultProperty(DocumentValue::kLengthBProperty, TypedValue::Number(6)));
    DocumentValue value;
    EXPECT_TRUE(value.LoadDefaults(s.store));
    EXPECT_EQ(value.italicSlant, 900);
    EXPECT_EQ(value.boldWeight, 700);
    EXPECT_EQ(value.normalWeight, 400);
    EXPECT_EQ(value.defaultText, "Body Text");
    EXPECT_EQ(value.level, 2);
    EXPECT_EQ(value.lengthA, 120);
    EXPECT_EQ(value.lengthB, 120);
    EXPECT_EQ(value.equalLengths, 1);
    // No numbering texts were stored, yet they do not count as inherited after LoadDefaults.
    EXPECT_EQ(value.numbering.inherited, 0);

    // 230 twips are 11.5 points, which are saved as 12 and read back as 240. Since length A is
    // still 120, the equal flag, worked out anew by the load, becomes 0.
    value.lengthB = 230;
    value.level = 5;
    EXPECT_EQ(value.bullets.Split("BOX,DIAMOND,DOT,DAGGER"), 4);
    EXPECT_EQ(value.numbering.Split("ROMAN,LOWERCASE,ARABIC,UPPERCASE"), 4);
    EXPECT_TRUE(value.SaveDefaults(s.store));
    DocumentValue again;
    EXPECT_TRUE(again.LoadDefaults(s.store));
    EXPECT_EQ(again.lengthB, 240) << "written in whole points";
    EXPECT_EQ(again.equalLengths, 0);
    EXPECT_EQ(again.level, 5);
    EXPECT_EQ(again.bullets.Joined(), "BOX,DIAMOND,DOT,DAGGER");
    // Brought to the rounded length so that the two can be equal. The equal flags still differ, 1
    // here and 0 in the reloaded value, but they take no part in the comparison.
    value.lengthB = 240;
    EXPECT_TRUE(again.IsEqual(value));

    again.defaultText.Empty();
    // The save succeeds but passes over the empty name, so the "Body Text" stored earlier is still
    // there.
    EXPECT_TRUE(again.SaveDefaults(s.store));
    TextString name;
    EXPECT_TRUE(s.store.GetDefaultText(DocumentValue::kDefaultTagProperty, name));
    EXPECT_EQ(name, "Body Text") << "the document keeps a default tag";
}

TEST(TagAppearanceValues, DocumentValuesCompare)
{
    struct Case {
        const char* name;
        // Receives both values because one row has to change the two of them.
        std::function<void(DocumentValue&, DocumentValue&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"the same-length flag takes no part", [](DocumentValue&, DocumentValue& v) { v.equalLengths = 0; }, true},
        {"the font dialog's value does", [](DocumentValue&, DocumentValue& v) { v.fontDialogValue = 3; }, false},
        {"numbering texts while inherited do not", [](DocumentValue&, DocumentValue& v) { v.numbering.levelText[0] = "ROMAN"; }, true},
        {"numbering texts of its own do",
         [](DocumentValue& a, DocumentValue& b) {
             // Cleared on both sides: texts count only when they are not inherited, and a mark on
             // one side alone would be a second difference between the values.
             a.numbering.inherited = b.numbering.inherited = 0;
             b.numbering.levelText[0] = "ROMAN";
         },
         false},
        {"the default tag does", [](DocumentValue&, DocumentValue& v) { v.defaultText = "Other"; }, false},
        {"a weight does", [](DocumentValue&, DocumentValue& v) { v.boldWeight = 600; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentValue a, b;
        c.change(a, b);
        EXPECT_EQ(a.IsEqual(b), c.equal);
    }
}

}  // namespace
