/*
 * Moves appearance attributes between plain value objects and TagPropertyStore, turning stored
 * points into twips and stored factors into hundredths on load and back again on save. Tables of
 * slots tie a property to its mask bit and its field, and shared helpers walk these tables for one
 * tag or for the document-wide defaults. An attribute the store lacks mostly ends as an inherit
 * bit rather than an error; InheritFrom then fills the marked fields from a source value, so it
 * belongs after LoadForTag. MarkUnset turns marker numbers and empty texts into mask bits, and has
 * to run before a save for those markers to count.
 */
#include "TagAppearanceValues.h"

#include <cmath>
#include <initializer_list>

#include "TagCatalogue.h"
#include "TagPropertyStore.h"
#include "TypedValue.h"

namespace tagappearance {

// A twip is a twentieth of a point, so 12 points become 240 twips.
std::int32_t TwipsFromPoints(std::int32_t points) { return points * 20; }
// Adding half a point before the division rounds zero or positive twips to the nearest point: 29
// gives 39 / 20 = 1, while 30 gives 40 / 20 = 2.
std::int32_t PointsFromTwips(std::int32_t twips) { return (twips + 10) / 20; }
// Cuts towards zero instead of rounding: 1.259 becomes 125.9 and then 125.
std::int32_t HundredthsFromFactor(double factor) { return static_cast<std::int32_t>(std::trunc(factor * 100.0)); }
double FactorFromHundredths(std::int32_t hundredths) { return hundredths * 0.01; }

namespace {

constexpr int kDefaults = -1;  // the tag argument that reads the document-wide defaults

// Selects the Slot pointer in use and the way to the store: Weight and Slant are reduced to one of
// two classes on load and go through their own setters on save, while Text and Number pass as they
// are.
enum class Kind { Text, Number, Weight, Slant };

// One attribute of a value: its index in the component's property list,
// its mask bit and where it is held.
struct Slot {
    // Holds the property id itself when the slot is used with kDirectIds, as MathIntSlots does.
    int index;
    int bit;
    Kind kind;
    // Set for Kind::Text alone; the other kinds use number and leave this null. Both point into
    // the value the slot was built from, so a slot must not outlive that value.
    TextString* text;
    std::int32_t* number;
};

// The component argument that makes a slot's index the property id itself.
constexpr int kDirectIds = -1;

// Yields 0 when the component has no list or the list has 0 at that place; the callers take 0 as
// "no such property". The index is not checked against the length of the list, so it must lie
// within it.
int PropertyId(int component, int index)
{
    if (component == kDirectIds) return index;
    const std::uint16_t* ids = GetPropertyIdList(component);
    return ids ? ids[index] : 0;
}

// Reduces a stored weight or slant to one of the two held constants, with the store deciding where
// the border lies. Any kind but Weight is handled as a slant, so call it for those two kinds only.
std::int32_t ClassOf(const TagPropertyStore& store, Kind kind, std::int32_t stored)
{
    if (kind == Kind::Weight) return store.IsBoldWeight(stored) ? kWeightBold : kWeightNormal;
    return store.IsSlanted(stored) ? kSlantItalic : kSlantUpright;
}

// Has three outcomes. A missing property sets the inherit bit and leaves the field alone, so
// InheritFrom can fill it later; an unset marker sets the unset bit; a stored value clears both
// bits and is taken. The masks are updated in place, so the caller decides which bits they start
// with.
void LoadSlot(const TagPropertyStore& store, int tag, int component, const Slot& slot, int& inherit, int& unset)
{
    const int id = PropertyId(component, slot.index);
    // The value is created with the wanted type before the store fills it, and its type is tested
    // again below before a member is read.
    TypedValue value = TypedValue::Of(slot.kind == Kind::Text ? TypedValue::kText : TypedValue::kNumber);
    const bool present = id != 0 &&
                         (tag == kDefaults ? store.GetDefaultValue(id, value, true) : store.GetTagValueById(tag, id, value, true));
    if (!present) {
        inherit |= slot.bit;
        return;
    }
    const bool classed = slot.kind == Kind::Weight || slot.kind == Kind::Slant;
    if (value.IsUnset()) {
        unset |= slot.bit;
        // A weight or slant does not keep its former number here but gets the class the store
        // assigns to 0, so the field still holds one of the two known constants.
        if (classed) *slot.number = ClassOf(store, slot.kind, 0);
        return;
    }
    // Both bits are cleared explicitly because the masks may arrive with bits from an earlier
    // load.
    inherit &= ~slot.bit;
    unset &= ~slot.bit;
    if (slot.kind == Kind::Text) {
        if (value.type == TypedValue::kText) *slot.text = value.text;
    } else if (value.type == TypedValue::kNumber) {
        *slot.number = classed ? ClassOf(store, slot.kind, value.number) : value.number;
    }
}

// The unset bit wins over the inherit bit: with both set, the unset marker is written and the
// property is not removed. A false result does not always mean a failed write, as it also comes
// back when the component has no such property or when an inherited attribute is offered to the
// defaults.
bool SaveSlot(TagPropertyStore& store, int tag, int component, const Slot& slot, int inherit, int unset)
{
    const int id = PropertyId(component, slot.index);
    if (id == 0) return false;
    const bool isUnset = (unset & slot.bit) != 0;
    const bool isInherited = (inherit & slot.bit) != 0;
    if (tag == kDefaults) {
        // An inherited attribute has nothing to give the defaults.
        if (isInherited && !isUnset) return false;
        // Weights and slants go to the store as a yes or no question, so the held class constant
        // itself is never written as a number.
        if (slot.kind == Kind::Weight) return store.SetDefaultWeight(id, *slot.number == kWeightBold, isUnset);
        if (slot.kind == Kind::Slant) return store.SetDefaultSlant(id, *slot.number == kSlantItalic, isUnset);
    } else {
        // The inherit flag is passed only when the attribute is not unset as well, which keeps the
        // two flags from both being true.
        if (slot.kind == Kind::Weight) return store.SetTagWeight(tag, id, *slot.number == kWeightBold, isInherited && !isUnset, isUnset);
        if (slot.kind == Kind::Slant) return store.SetTagSlant(tag, id, *slot.number == kSlantItalic, isInherited && !isUnset, isUnset);
    }
    TypedValue value = slot.kind == Kind::Text ? TypedValue::Text(*slot.text) : TypedValue::Number(*slot.number);
    // SetUnset gets the value's own type, so the marker stays a text or a number marker. An empty
    // TypedValue, which removes the property, can occur here only for a tag, since the defaults
    // have already returned above for an inherited attribute.
    if (isUnset) value.SetUnset(value.type);
    else if (isInherited) value = TypedValue();
    return tag == kDefaults ? store.SetDefaultProperty(id, value) : store.SetTagProperty(tag, id, value);
}

// Both slots must have the same kind, because only the kind of the first decides which pointers
// are followed. Callers ensure this by pairing slots at the same position of two equal tables.
bool SameSlot(const Slot& a, const Slot& b) { return a.kind == Kind::Text ? *a.text == *b.text : *a.number == *b.number; }

// Writes through the pointer in the slot, so the value that the first slot was built from changes
// even though the slot is const.
void CopySlot(const Slot& to, const Slot& from)
{
    if (to.kind == Kind::Text) *to.text = *from.text;
    else *to.number = *from.number;
}

// An empty text or kUnsetNumber is how a field says that it has no value; the MarkUnset methods
// turn this into a mask bit.
bool HoldsUnset(const Slot& slot) { return slot.kind == Kind::Text ? slot.text->IsEmpty() : *slot.number == kUnsetNumber; }

// The attributes of a font in load and write order.
struct FontSlots {
    Slot slots[5];
    // Takes a const value so that saving and comparing can use the same table as loading. The
    // const_cast makes writing possible, so only methods that are not const themselves may write
    // through these slots.
    explicit FontSlots(const FontValue& value)
    {
        auto& v = const_cast<FontValue&>(value);
        slots[0] = {0, FontValue::kFace, Kind::Text, &v.face, nullptr};
        slots[1] = {1, FontValue::kSize, Kind::Number, nullptr, &v.size};
        // The first number is the place in the component's property list, not the order of work:
        // the colour has index 4 but is handled third, ahead of weight and slant.
        slots[2] = {4, FontValue::kColour, Kind::Number, nullptr, &v.colour};
        slots[3] = {2, FontValue::kWeight, Kind::Weight, nullptr, &v.weight};
        slots[4] = {3, FontValue::kSlant, Kind::Slant, nullptr, &v.slant};
    }
};

// The attributes of a math style in load and write order. Their indexes run from 5 to 12, after
// the font's 0 to 4 and before the element colour at 13, so the numbering does not overlap.
struct MathSlots {
    Slot slots[8];
    explicit MathSlots(const MathStyleValue& value)
    {
        auto& v = const_cast<MathStyleValue&>(value);
        slots[0] = {5, MathStyleValue::kMathColour, Kind::Number, nullptr, &v.mathColour};
        slots[1] = {7, MathStyleValue::kColour2, Kind::Number, nullptr, &v.colour2};
        slots[2] = {8, MathStyleValue::kColour3, Kind::Number, nullptr, &v.colour3};
        slots[3] = {6, MathStyleValue::kFlag, Kind::Number, nullptr, &v.mathFlag};
        slots[4] = {9, MathStyleValue::kFace, Kind::Text, &v.mathFace, nullptr};
        slots[5] = {10, MathStyleValue::kSize, Kind::Number, nullptr, &v.mathSize};
        slots[6] = {11, MathStyleValue::kWeight, Kind::Weight, nullptr, &v.mathWeight};
        slots[7] = {12, MathStyleValue::kSlant, Kind::Slant, nullptr, &v.mathSlant};
    }
};

// The bits of the math style's font attributes matched with the font's:
// face, size, slant, weight.
constexpr int kStyleBits[] = {MathStyleValue::kFace, MathStyleValue::kSize, MathStyleValue::kSlant, MathStyleValue::kWeight};
// Paired with kStyleBits by position, so an entry added or moved in one array needs the same
// change in the other, and the loops below count to 4.
constexpr int kFontBits[] = {FontValue::kFace, FontValue::kSize, FontValue::kSlant, FontValue::kWeight};

// Bits without a partner in the table are dropped: a style mask of kSize and kMathColour gives
// only the font's kSize.
int FontBitsFromStyle(int styleMask)
{
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (styleMask & kStyleBits[i]) mask |= kFontBits[i];
    return mask;
}

// The reverse translation; the font's kColour has no partner and disappears, which is why FromFont
// leaves the colour bits of the style alone.
int StyleBitsFromFont(int fontMask)
{
    int mask = 0;
    for (int i = 0; i < 4; ++i)
        if (fontMask & kFontBits[i]) mask |= kStyleBits[i];
    return mask;
}

}  // namespace

// ---- FontValue ------------------------------------------------------------------------

bool FontValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    // Both masks start empty, so afterwards they describe this tag alone. If the store has just a
    // face for it, the face is taken and the other four attributes get their inherit bits while
    // their fields keep what they held.
    unsetMask = inheritMask = 0;
    // Binding the loop to the slots member keeps the temporary FontSlots alive until the loop
    // ends.
    for (const Slot& slot : FontSlots(*this).slots) LoadSlot(store, tag, component, slot, inheritMask, unsetMask);
    return true;
}

bool FontValue::LoadDefaults(const TagPropertyStore& store)
{
    // LoadSlot leaves a field untouched when the store lacks the property, so weight and slant are
    // zeroed first to avoid keeping old classes. Face, size and colour do keep their earlier
    // content in that case.
    weight = slant = 0;
    return LoadForTag(store, kDefaults);
}

bool FontValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = true;
    // SaveSlot stands to the left of && so that it runs for each slot even after one has failed;
    // with the operands swapped, the first failure would stop the remaining writes.
    for (const Slot& slot : FontSlots(*this).slots) all = SaveSlot(store, tag, component, slot, inheritMask, unsetMask) && all;
    return all;
}

bool FontValue::SaveDefaults(TagPropertyStore& store) const
{
    // The results are dropped on purpose of the return value: SaveSlot also answers false for an
    // inherited attribute, and here that does not count.
    for (const Slot& slot : FontSlots(*this).slots) SaveSlot(store, kDefaults, component, slot, inheritMask, unsetMask);
    return true;
}

void FontValue::InheritFrom(const FontValue& source)
{
    // Fills only the fields marked as inherited. The inherit bits stay set, so a later save still
    // treats those attributes as inherited and does not store the copied values as the tag's own.
    const FontSlots own(*this), theirs(source);
    for (int i = 0; i < 5; ++i) {
        const int bit = own.slots[i].bit;
        if (!(inheritMask & bit)) continue;
        CopySlot(own.slots[i], theirs.slots[i]);
        // The unset state travels with the value: if the source's size is unset, an inherited size
        // becomes unset here too, and if it is not, an old unset bit is cleared.
        unsetMask = (unsetMask & ~bit) | (source.unsetMask & bit);
    }
}

void FontValue::FillUnset(const FontValue& font)
{
    // Gives unset attributes a usable value but keeps their unset bits, so a later save still
    // writes the unset marker and not the filled-in value.
    const FontSlots own(*this), theirs(font);
    for (int i = 0; i < 5; ++i)
        if (unsetMask & own.slots[i].bit) CopySlot(own.slots[i], theirs.slots[i]);
}

void FontValue::MarkUnset()
{
    // Only adds bits. Giving a field a real value later does not clear its unset bit here.
    for (const Slot& slot : FontSlots(*this).slots)
        if (HoldsUnset(slot)) unsetMask |= slot.bit;
}

void FontValue::InitFrom(const FontValue& source)
{
    // Copies everything including the component and the unset bits, then marks the whole font as
    // inherited, whatever the source's own inherit bits were.
    component = source.component;
    face = source.face;
    weight = source.weight;
    slant = source.slant;
    colour = source.colour;
    size = source.size;
    unsetMask = source.unsetMask;
    inheritMask = kAllMask;
}

bool FontValue::IsEqual(const FontValue& other) const
{
    // Masks must match exactly, but a field counts only when it is neither unset nor inherited.
    // Two fonts that both inherit their size are equal even if one holds 240 and the other 200.
    if (component != other.component || unsetMask != other.unsetMask || inheritMask != other.inheritMask) return false;
    const FontSlots own(*this), theirs(other);
    for (int i = 0; i < 5; ++i)
        if (!((unsetMask | inheritMask) & own.slots[i].bit) && !SameSlot(own.slots[i], theirs.slots[i])) return false;
    return true;
}

// ---- MathStyleValue ---------------------------------------------------------------------

bool MathStyleValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    // Only the inherit bits are reset. The unset bits come in as they were, and LoadSlot clears
    // one when it finds a value for that attribute.
    inheritMask = 0;
    for (const Slot& slot : MathSlots(*this).slots) LoadSlot(store, tag, component, slot, inheritMask, unsetMask);
    return true;
}

// Nothing is zeroed beforehand, so an attribute the defaults lack keeps its earlier field and gets
// its inherit bit.
bool MathStyleValue::LoadDefaults(const TagPropertyStore& store) { return LoadForTag(store, kDefaults); }

bool MathStyleValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = true;
    for (const Slot& slot : MathSlots(*this).slots) all = SaveSlot(store, tag, component, slot, inheritMask, unsetMask) && all;
    return all;
}

bool MathStyleValue::SaveDefaults(TagPropertyStore& store) const
{
    // Unlike the font, the combined result is reported. It is false as well when an attribute is
    // inherited and not unset, since SaveSlot writes nothing to the defaults then.
    bool all = true;
    for (const Slot& slot : MathSlots(*this).slots) all = SaveSlot(store, kDefaults, component, slot, inheritMask, unsetMask) && all;
    return all;
}

void MathStyleValue::InheritFrom(const MathStyleValue& source)
{
    const MathSlots own(*this), theirs(source);
    for (int i = 0; i < 8; ++i)
        if (inheritMask & own.slots[i].bit) CopySlot(own.slots[i], theirs.slots[i]);
    // Does for the whole mask at once what FontValue does bit by bit. With inherit bits 6, own
    // unset bits 5 and source unset bits 2, the own part keeps 1, the source gives 2, and the
    // result is 3.
    unsetMask = (unsetMask & ~inheritMask) | (source.unsetMask & inheritMask);
}

void MathStyleValue::FillUnset(const MathStyleValue& style)
{
    // As with the font, the unset bits survive the copy.
    const MathSlots own(*this), theirs(style);
    for (int i = 0; i < 8; ++i)
        if (unsetMask & own.slots[i].bit) CopySlot(own.slots[i], theirs.slots[i]);
}

void MathStyleValue::MarkUnset()
{
    for (const Slot& slot : MathSlots(*this).slots)
        if (HoldsUnset(slot)) unsetMask |= slot.bit;
}

void MathStyleValue::InitFrom(const MathStyleValue& source)
{
    *this = source;
    // The assignment has already brought the component and the unset bits along; only the inherit
    // bits differ from the source.
    inheritMask = kAllMask;
}

bool MathStyleValue::IsEqual(const MathStyleValue& other) const
{
    if (component != other.component || unsetMask != other.unsetMask || inheritMask != other.inheritMask) return false;
    const MathSlots own(*this), theirs(other);
    for (int i = 0; i < 8; ++i)
        if (!((unsetMask | inheritMask) & own.slots[i].bit) && !SameSlot(own.slots[i], theirs.slots[i])) return false;
    return true;
}

MathFontValue MathStyleValue::ToFont() const
{
    // Presents the font part of the style as a font value; colour 2, colour 3 and the flag have no
    // place in it and are left out. FromFont takes the edited font back.
    MathFontValue font(component);
    font.face = mathFace;
    font.weight = mathWeight;
    font.slant = mathSlant;
    font.colour = mathColour;
    font.size = mathSize;
    font.unsetMask = FontBitsFromStyle(unsetMask);
    // The font's colour is marked as inherited whatever the style's kMathColour bit says, so a
    // style that inherits nothing still gives a mask of kColour. The colour's number is copied all
    // the same.
    font.inheritMask = FontValue::kColour | FontBitsFromStyle(inheritMask);
    return font;
}

void MathStyleValue::FromFont(const FontValue& font)
{
    mathFace = font.face;
    mathSlant = font.slant;
    mathWeight = font.weight;
    mathColour = font.colour;
    mathSize = font.size;
    // Only these four attributes have their mask bits replaced. The colour number is taken from
    // the font above, but the bits of kMathColour stay as they were, as do those of the other
    // colours and the flag.
    constexpr int kFontPart = kFace | kSlant | kWeight | kSize;
    unsetMask = (unsetMask & ~kFontPart) | StyleBitsFromFont(font.unsetMask);
    inheritMask = (inheritMask & ~kFontPart) | StyleBitsFromFont(font.inheritMask);
}

// ---- ElementValue -----------------------------------------------------------------------

namespace {

// Follows the last math style index, 12, in the component's property list.
constexpr int kElementColourIndex = 13;

// Works like LoadSlot for one number, but an element keeps no unset mask, so there are only two
// recorded outcomes: inherited or held.
void LoadElementColour(const TagPropertyStore& store, int tag, int component, std::int32_t& colour, int& inherit)
{
    const int id = PropertyId(component, kElementColourIndex);
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    const bool present = id != 0 &&
                         (tag == kDefaults ? store.GetDefaultValue(id, value, true) : store.GetTagValueById(tag, id, value, true));
    if (!present) {
        inherit |= 1;
        return;
    }
    // With no unset bit to set, an unset marker leaves both the colour and the inherit bit as they
    // came in.
    if (value.IsUnset()) return;
    inherit &= ~1;
    if (value.type == TypedValue::kNumber) colour = value.number;
}

}  // namespace

bool ElementValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    // Font and math style load with components of their own, while the colour uses the element's.
    // The element's inheritMask is not reset, so after an unset marker for the colour its earlier
    // bit stands.
    const bool fontLoaded = font.LoadForTag(store, tag);
    const bool mathLoaded = mathStyle.LoadForTag(store, tag);
    LoadElementColour(store, tag, component, elementColour, inheritMask);
    return fontLoaded && mathLoaded;
}

bool ElementValue::LoadDefaults(const TagPropertyStore& store)
{
    // Reset here because the colour loader leaves the bit alone when it meets an unset marker.
    inheritMask = 0;
    const bool fontLoaded = font.LoadDefaults(store);
    const bool mathLoaded = mathStyle.LoadDefaults(store);
    LoadElementColour(store, kDefaults, component, elementColour, inheritMask);
    return fontLoaded && mathLoaded;
}

bool ElementValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = font.SaveForTag(store, tag);
    all = mathStyle.SaveForTag(store, tag) && all;
    // A Slot needs a pointer it could write through, which a const method cannot take from its own
    // field, so a local copy is used.
    std::int32_t colour = elementColour;
    const Slot slot{kElementColourIndex, 1, Kind::Number, nullptr, &colour};
    // The unset mask is passed as 0, so the colour is either written as a number or, when
    // inherited, removed from the tag.
    return SaveSlot(store, tag, component, slot, inheritMask, 0) && all;
}

bool ElementValue::SaveDefaults(TagPropertyStore& store) const
{
    bool all = font.SaveDefaults(store);
    all = mathStyle.SaveDefaults(store) && all;
    // The element colour reaches the defaults whatever its inherit bit.
    std::int32_t colour = elementColour;
    const Slot slot{kElementColourIndex, 1, Kind::Number, nullptr, &colour};
    // With the real inherit mask, SaveSlot would return false for an inherited colour without
    // writing it; the 0 prevents that.
    return SaveSlot(store, kDefaults, component, slot, 0, 0) && all;
}

void ElementValue::InheritFrom(const ElementValue& source)
{
    // The parts handle their own masks; only the colour depends on the element's bit, and that bit
    // stays set after the copy.
    font.InheritFrom(source.font);
    mathStyle.InheritFrom(source.mathStyle);
    if (inheritMask & 1) elementColour = source.elementColour;
}

void ElementValue::FillUnset(const FontValue& ownFont, const MathStyleValue& style)
{
    // The element colour takes no part, as it has no unset bit to tell that it needs filling.
    font.FillUnset(ownFont);
    mathStyle.FillUnset(style);
}

void ElementValue::MarkUnset()
{
    font.MarkUnset();
    mathStyle.MarkUnset();
}

void ElementValue::InitFrom(const ElementValue& source)
{
    // The font takes over the source font's component, but the element's own component is kept.
    font.InitFrom(source.font);
    mathStyle.InitFrom(source.mathStyle);
    elementColour = source.elementColour;
    inheritMask = 1;
}

void ElementValue::MergeFrom(const ElementValue& source)
{
    // Differs from InheritFrom only in calling MergeFrom on the two parts; the colour is treated
    // the same way in both.
    font.MergeFrom(source.font);
    mathStyle.MergeFrom(source.mathStyle);
    if (inheritMask & 1) elementColour = source.elementColour;
}

bool ElementValue::IsEqual(const ElementValue& other) const
{
    // The inherit masks are compared before the colour, so testing this side's bit is enough to
    // know that both colours are inherited and may differ.
    return component == other.component && font.IsEqual(other.font) && mathStyle.IsEqual(other.mathStyle) &&
           inheritMask == other.inheritMask && ((inheritMask & 1) || elementColour == other.elementColour);
}

// ---- SpacingValue -----------------------------------------------------------------------

namespace {

// Uses a pointer to member instead of an address, so one constant table serves every SpacingValue,
// where FontSlots has to be built anew for each object.
struct SpacingSlot {
    int index;
    int bit;
    // True for a scale, stored as a factor and held in hundredths; false for a length, stored in
    // points and held in twips.
    bool factor;
    std::int32_t SpacingValue::*field;
};

// Load and write order: the factors, then length 2 before length 1.
constexpr SpacingSlot kSpacingSlots[] = {
    {15, SpacingValue::kScale1, true, &SpacingValue::scale1},    {14, SpacingValue::kScale2, true, &SpacingValue::scale2},
    {16, SpacingValue::kScale3, true, &SpacingValue::scale3},    {17, SpacingValue::kScale4, true, &SpacingValue::scale4},
    {19, SpacingValue::kLength2, false, &SpacingValue::length2}, {18, SpacingValue::kLength1, false, &SpacingValue::length1},
};

// The attributes of an element's spacing, in load and write order.
struct ElementSpacingSlot {
    // The member names match those of SpacingSlot, which is what lets the ReadSpacing and
    // WriteSpacing templates take either type.
    int index;
    int bit;
    bool factor;
    std::int32_t ElementSpacingValue::*field;
};
// An index has a meaning only together with the component's list: 16 is scale 1 here but scale 3
// in kSpacingSlots.
constexpr ElementSpacingSlot kElementSpacingSlots[] = {
    {16, ElementSpacingValue::kScale1, true, &ElementSpacingValue::scale1},
    {17, ElementSpacingValue::kScale2, true, &ElementSpacingValue::scale2},
    {19, ElementSpacingValue::kLength2, false, &ElementSpacingValue::length2},
    {18, ElementSpacingValue::kLength1, false, &ElementSpacingValue::length1},
    {20, ElementSpacingValue::kLength3, false, &ElementSpacingValue::length3},
};

// The held value of a stored attribute; false when the store has none, it
// is unset, or a factor is 0.0.
template <class S> bool ReadSpacing(const TagPropertyStore& store, int tag, int component, const S& slot, std::int32_t& out)
{
    // Writes to out only on success, so the caller's field keeps its content otherwise. A stored
    // factor of 1.25 arrives as 125 and a stored length of 12 points as 240 twips.
    const int id = PropertyId(component, slot.index);
    TypedValue value = TypedValue::Of(slot.factor ? TypedValue::kFactor : TypedValue::kNumber);
    if (id == 0 || !(tag == kDefaults ? store.GetDefaultValue(id, value, true) : store.GetTagValueById(tag, id, value, true))) return false;
    if (value.IsUnset()) return false;
    if (slot.factor) {
        // A stored 0.0 is treated like a missing factor, so for a tag it ends as inherited. A tiny
        // factor such as 0.004 is not caught by this test and is held as 0.
        if (value.type != TypedValue::kFactor || value.factor == 0.0) return false;
        out = HundredthsFromFactor(value.factor);
    } else {
        if (value.type != TypedValue::kNumber) return false;
        out = TwipsFromPoints(value.number);
    }
    return true;
}

// Writes one attribute (removed when inherited); true as well when the
// component has no such attribute, which has nothing to write.
template <class S> bool WriteSpacing(TagPropertyStore& store, int tag, int component, const S& slot, std::int32_t held, bool inherited)
{
    const int id = PropertyId(component, slot.index);
    // Here a property the component lacks counts as success, while SaveSlot reports it as false.
    if (id == 0) return true;
    TypedValue value = slot.factor ? TypedValue::Factor(FactorFromHundredths(held)) : TypedValue::Number(PointsFromTwips(held));
    // The empty value replaces the converted one, so what the field holds does not matter for an
    // inherited attribute.
    if (inherited) value = TypedValue();
    return tag == kDefaults ? store.SetDefaultProperty(id, value) : store.SetTagProperty(tag, id, value);
}

}  // namespace

bool SpacingValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    // A spacing has no unset mask: a missing property, an unset marker and a factor of 0.0 all end
    // as the same inherit bit, and the field is left for InheritFrom to fill.
    inheritMask = 0;
    for (const SpacingSlot& slot : kSpacingSlots)
        if (!ReadSpacing(store, tag, component, slot, this->*slot.field)) inheritMask |= slot.bit;
    return true;
}

bool SpacingValue::LoadDefaults(const TagPropertyStore& store)
{
    // The results are ignored, so an attribute the defaults lack keeps the number the object
    // already had.
    for (const SpacingSlot& slot : kSpacingSlots) ReadSpacing(store, kDefaults, component, slot, this->*slot.field);
    // After loading defaults nothing counts as inherited, even what the store did not supply.
    inheritMask = 0;
    return true;
}

bool SpacingValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = true;
    for (const SpacingSlot& slot : kSpacingSlots)
        all = WriteSpacing(store, tag, component, slot, this->*slot.field, (inheritMask & slot.bit) != 0) && all;
    return all;
}

bool SpacingValue::SaveDefaults(TagPropertyStore& store) const
{
    bool all = true;
    // The inherit bits are overridden with false, so each field is written as a number, also one
    // that is marked as inherited.
    for (const SpacingSlot& slot : kSpacingSlots) all = WriteSpacing(store, kDefaults, component, slot, this->*slot.field, false) && all;
    return all;
}

void SpacingValue::InheritFrom(const SpacingValue& source)
{
    for (const SpacingSlot& slot : kSpacingSlots)
        if (inheritMask & slot.bit) this->*slot.field = source.*slot.field;
}

void SpacingValue::MarkUnset()
{
    // The marker becomes an inherit bit, as there is no unset mask, and SaveForTag then removes
    // the property instead of storing the marker number.
    for (const SpacingSlot& slot : kSpacingSlots)
        if (this->*slot.field == kUnsetNumber) inheritMask |= slot.bit;
}

void SpacingValue::InitFrom(const SpacingValue& source)
{
    // The source's inherit bits are copied as they are and not all set, and the component stays
    // this object's own.
    for (const SpacingSlot& slot : kSpacingSlots) this->*slot.field = source.*slot.field;
    inheritMask = source.inheritMask;
}

bool SpacingValue::IsEqual(const SpacingValue& other) const
{
    // Once the masks are known to be equal, fields that both sides inherit are skipped.
    if (component != other.component || inheritMask != other.inheritMask) return false;
    for (const SpacingSlot& slot : kSpacingSlots)
        if (!(inheritMask & slot.bit) && this->*slot.field != other.*slot.field) return false;
    return true;
}

// ---- ElementSpacingValue -------------------------------------------------------------------

bool ElementSpacingValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    // The element resets and fills its own masks; the inheritMask cleared next covers only the
    // spacing attributes of this object.
    const bool loaded = element.LoadForTag(store, tag);
    inheritMask = 0;
    for (const ElementSpacingSlot& slot : kElementSpacingSlots)
        if (!ReadSpacing(store, tag, component, slot, this->*slot.field)) inheritMask |= slot.bit;
    // The font is loaded only for values that have one of their own, and its result does not enter
    // the returned one.
    if (HasOwnFont()) font.LoadForTag(store, tag);
    return loaded;
}

bool ElementSpacingValue::LoadDefaults(const TagPropertyStore& store)
{
    const bool loaded = element.LoadDefaults(store);
    for (const ElementSpacingSlot& slot : kElementSpacingSlots) ReadSpacing(store, kDefaults, component, slot, this->*slot.field);
    // Cleared after the reads, so a spacing attribute the defaults lack keeps its old number
    // without being marked as inherited.
    inheritMask = 0;
    if (HasOwnFont()) font.LoadDefaults(store);
    return loaded;
}

bool ElementSpacingValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = element.SaveForTag(store, tag);
    for (const ElementSpacingSlot& slot : kElementSpacingSlots)
        all = WriteSpacing(store, tag, component, slot, this->*slot.field, (inheritMask & slot.bit) != 0) && all;
    // The same HasOwnFont test guards the font in each method here, so a font that was not loaded
    // is not written either.
    if (HasOwnFont()) all = font.SaveForTag(store, tag) && all;
    return all;
}

bool ElementSpacingValue::SaveDefaults(TagPropertyStore& store) const
{
    bool all = element.SaveDefaults(store);
    for (const ElementSpacingSlot& slot : kElementSpacingSlots)
        all = WriteSpacing(store, kDefaults, component, slot, this->*slot.field, false) && all;
    if (HasOwnFont()) all = font.SaveDefaults(store) && all;
    return all;
}

void ElementSpacingValue::InheritFrom(const ElementSpacingValue& source)
{
    // The element is merged with MergeFrom, while the font below uses InheritFrom.
    element.MergeFrom(source.element);
    for (const ElementSpacingSlot& slot : kElementSpacingSlots)
        if (inheritMask & slot.bit) this->*slot.field = source.*slot.field;
    if (HasOwnFont()) font.InheritFrom(source.font);
}

void ElementSpacingValue::FillUnset(const FontValue& ownFont, const MathStyleValue& style)
{
    element.FillUnset(ownFont, style);
    if (HasOwnFont()) font.FillUnset(ownFont);
}

void ElementSpacingValue::MarkUnset()
{
    // The element's font and math style record markers as unset bits, but the spacing fields can
    // only record them as inherited.
    element.MarkUnset();
    for (const ElementSpacingSlot& slot : kElementSpacingSlots)
        if (this->*slot.field == kUnsetNumber) inheritMask |= slot.bit;
    if (HasOwnFont()) font.MarkUnset();
}

void ElementSpacingValue::InitFrom(const ElementSpacingValue& source)
{
    element.InitFrom(source.element);
    for (const ElementSpacingSlot& slot : kElementSpacingSlots) this->*slot.field = source.*slot.field;
    // All spacing attributes become inherited, unlike SpacingValue::InitFrom, which keeps the
    // source's bits.
    inheritMask = kAllMask;
    if (HasOwnFont()) font.InitFrom(source.font);
}

bool ElementSpacingValue::IsEqual(const ElementSpacingValue& other) const
{
    if (component != other.component || inheritMask != other.inheritMask || !element.IsEqual(other.element)) return false;
    for (const ElementSpacingSlot& slot : kElementSpacingSlots)
        if (!(inheritMask & slot.bit) && this->*slot.field != other.*slot.field) return false;
    // Asking only this side for its own font comes after the components have been found equal.
    return !HasOwnFont() || font.IsEqual(other.font);
}

// ---- OwnerValue -------------------------------------------------------------------------

bool OwnerValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    // A missing level or one of another type loads as 0, so there is no inherited state for an
    // owner.
    level = store.GetTagValueById(tag, kLevelProperty, value, false) && value.type == TypedValue::kNumber ? value.number : 0;
    TextString name;
    // Read into a local first, so the earlier name stays when the tag has none.
    if (store.GetTagText(tag, kNameProperty, name)) ownerName = name;
    // The value was handed to the store for the level, so it is made anew before it is used for
    // the flag.
    value = TypedValue::Of(TypedValue::kNumber);
    const bool hasFlag = store.GetTagValueById(tag, kFlagProperty, value, false) && value.type == TypedValue::kNumber;
    // The flag is held the other way round from the store: missing or 0 becomes 1, and any other
    // number becomes 0.
    ownerFlag = !hasFlag || value.number == 0 ? 1 : 0;
    return true;
}

bool OwnerValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = store.SetTagProperty(tag, kLevelProperty, TypedValue::Number(level));
    all = store.SetTagProperty(tag, kNameProperty, TypedValue::Text(ownerName)) && all;
    // Inverts the flag back. The store only gets 0 or 1 from here, so a stored 5 loads as 0 and is
    // saved as 1.
    return store.SetTagProperty(tag, kFlagProperty, TypedValue::Number(ownerFlag == 0 ? 1 : 0)) && all;
}

void OwnerValue::InitFrom(const TextString& entryName, int entryKind)
{
    // Only entry kind 4 gives level 1. The owner flag is left as it was.
    ownerName = entryName;
    level = entryKind == 4 ? 1 : 0;
}

bool OwnerValue::IsEqual(const OwnerValue& other) const
{
    return component == other.component && ownerFlag == other.ownerFlag && level == other.level && ownerName == other.ownerName;
}

// ---- ParagraphValue ---------------------------------------------------------------------

namespace {

struct ParagraphLength {
    // A property id as the store knows it, so no component list is consulted for paragraph
    // attributes.
    int property;
    int bit;
    std::int32_t ParagraphValue::*field;
};

// These are kept out of the table because the choice and the colour are not lengths, and lengths A
// and B have no inherit bit.
constexpr int kParaChoice = TagProp::kAlignment, kLengthA = TagProp::kLeftMargin, kLengthB = TagProp::kRightMargin,
              kParaColour = TagProp::kBackground;
constexpr ParagraphLength kParagraphLengths[] = {
    {TagProp::kFirstIndent, ParagraphValue::kLength1, &ParagraphValue::length1},
    {TagProp::kOtherIndent, ParagraphValue::kLength2, &ParagraphValue::length2},
    {TagProp::kLineSpace, ParagraphValue::kLength3, &ParagraphValue::length3},
    {TagProp::kSpaceBefore, ParagraphValue::kLength4, &ParagraphValue::length4},
    {TagProp::kSpaceAfter, ParagraphValue::kLength5, &ParagraphValue::length5},
};

// An integer that holds a value (not missing, not the unset marker).
bool ReadInt(const TagPropertyStore& store, int tag, int property, std::int32_t& out)
{
    // Leaves out untouched on failure, so each caller decides what a missing number means: an
    // inherit bit, a zero or the earlier content.
    TypedValue value = TypedValue::Of(TypedValue::kNumber);
    if (!(tag == kDefaults ? store.GetDefaultValue(property, value, true) : store.GetTagValueById(tag, property, value, true)))
        return false;
    if (value.IsUnset() || value.type != TypedValue::kNumber) return false;
    out = value.number;
    return true;
}

bool WriteInt(TagPropertyStore& store, int tag, int property, std::int32_t number, bool remove)
{
    // Removal is an empty TypedValue sent through the same setter, so number is ignored when
    // remove is true.
    const TypedValue value = remove ? TypedValue() : TypedValue::Number(number);
    return tag == kDefaults ? store.SetDefaultProperty(property, value) : store.SetTagProperty(tag, property, value);
}

}  // namespace

bool ParagraphValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    inheritMask = 0;
    if (!ReadInt(store, tag, kParaChoice, paraChoice)) inheritMask |= kChoice;
    std::int32_t points = 0;
    // Without an inherit bit, a missing length A or B simply becomes 0. The shared points variable
    // is read only after a successful ReadInt, so a number from an earlier property cannot slip
    // in.
    lengthA = ReadInt(store, tag, kLengthA, points) ? TwipsFromPoints(points) : 0;
    lengthB = ReadInt(store, tag, kLengthB, points) ? TwipsFromPoints(points) : 0;
    // Derived from the converted lengths; two missing lengths are both 0 and so count as equal.
    equalLengths = lengthA == lengthB ? 1 : 0;
    for (const ParagraphLength& length : kParagraphLengths) {
        if (ReadInt(store, tag, length.property, points)) this->*length.field = TwipsFromPoints(points);
        else inheritMask |= length.bit;
    }
    // The colour has no inherit bit either, so kUnsetNumber is held to show that the tag has none.
    if (!ReadInt(store, tag, kParaColour, paraColour)) paraColour = kUnsetNumber;
    return true;
}

bool ParagraphValue::LoadDefaults(const TagPropertyStore& store)
{
    inheritMask = 0;
    ReadInt(store, kDefaults, kParaChoice, paraChoice);
    // Lengths A and B are not read from the defaults but set to 0, and the equal flag is set to
    // match.
    lengthA = lengthB = 0;
    equalLengths = 1;
    std::int32_t points = 0;
    for (const ParagraphLength& length : kParagraphLengths)
        this->*length.field = ReadInt(store, kDefaults, length.property, points) ? TwipsFromPoints(points) : 0;
    ReadInt(store, kDefaults, kParaColour, paraColour);
    return true;
}

bool ParagraphValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    // The results of the writes are not collected, so the returned true says nothing about whether
    // the store took them.
    WriteInt(store, tag, kParaChoice, paraChoice, (inheritMask & kChoice) != 0);
    WriteInt(store, tag, kLengthA, PointsFromTwips(lengthA), false);
    WriteInt(store, tag, kLengthB, PointsFromTwips(lengthB), false);
    for (const ParagraphLength& length : kParagraphLengths)
        WriteInt(store, tag, length.property, PointsFromTwips(this->*length.field), (inheritMask & length.bit) != 0);
    WriteInt(store, tag, kParaColour, paraColour, false);
    return true;
}

bool ParagraphValue::SaveDefaults(TagPropertyStore& store) const
{
    // Everything is written as a number regardless of inherit bits. Lengths A and B are left out,
    // just as LoadDefaults does not read them.
    WriteInt(store, kDefaults, kParaChoice, paraChoice, false);
    for (const ParagraphLength& length : kParagraphLengths)
        WriteInt(store, kDefaults, length.property, PointsFromTwips(this->*length.field), false);
    WriteInt(store, kDefaults, kParaColour, paraColour, false);
    return true;
}

void ParagraphValue::InheritFrom(const ParagraphValue& source)
{
    // Lengths A and B and the colour have no inherit bit and therefore always stay the paragraph's
    // own.
    if (inheritMask & kChoice) paraChoice = source.paraChoice;
    for (const ParagraphLength& length : kParagraphLengths)
        if (inheritMask & length.bit) this->*length.field = source.*length.field;
}

void ParagraphValue::MarkUnset()
{
    if (paraChoice == kUnsetNumber) inheritMask |= kChoice;
    for (const ParagraphLength& length : kParagraphLengths)
        if (this->*length.field == kUnsetNumber) inheritMask |= length.bit;
}

void ParagraphValue::InitFrom(const ParagraphValue& source)
{
    inheritMask = kAllBits;
    paraChoice = source.paraChoice;
    equalLengths = source.equalLengths;
    for (const ParagraphLength& length : kParagraphLengths) this->*length.field = source.*length.field;
    paraColour = source.paraColour;
}

bool ParagraphValue::IsEqual(const ParagraphValue& other) const
{
    // The attributes without an inherit bit are compared at once; the choice and the other lengths
    // count only when they are not inherited.
    if (component != other.component || inheritMask != other.inheritMask || lengthA != other.lengthA || lengthB != other.lengthB ||
        equalLengths != other.equalLengths || paraColour != other.paraColour)
        return false;
    if (!(inheritMask & kChoice) && paraChoice != other.paraChoice) return false;
    for (const ParagraphLength& length : kParagraphLengths)
        if (!(inheritMask & length.bit) && this->*length.field != other.*length.field) return false;
    return true;
}

// ---- MathValue --------------------------------------------------------------------------

namespace {

// The index member holds a full property id here, so these slots must be used with kDirectIds. The
// four ids follow one another from kFirstSizePercent.
struct MathIntSlots {
    Slot slots[4];
    explicit MathIntSlots(const MathValue& value)
    {
        auto& v = const_cast<MathValue&>(value);
        slots[0] = {TagProp::kFirstSizePercent, MathValue::kInt1, Kind::Number, nullptr, &v.mathInt1};
        slots[1] = {TagProp::kFirstSizePercent + 1, MathValue::kInt2, Kind::Number, nullptr, &v.mathInt2};
        slots[2] = {TagProp::kFirstSizePercent + 2, MathValue::kInt3, Kind::Number, nullptr, &v.mathInt3};
        slots[3] = {TagProp::kFirstSizePercent + 3, MathValue::kInt4, Kind::Number, nullptr, &v.mathInt4};
    }
};

}  // namespace

bool MathValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    const bool loaded = mathStyle.LoadForTag(store, tag);
    // Only the bits of the four numbers are cleared, and any other bits in the masks stay. The
    // nested math style keeps masks of its own.
    inheritMask &= ~kAllMask;
    unsetMask &= ~kAllMask;
    for (const Slot& slot : MathIntSlots(*this).slots) LoadSlot(store, tag, kDirectIds, slot, inheritMask, unsetMask);
    return loaded;
}

bool MathValue::LoadDefaults(const TagPropertyStore& store)
{
    const bool loaded = mathStyle.LoadDefaults(store);
    inheritMask = unsetMask = 0;
    for (const Slot& slot : MathIntSlots(*this).slots) LoadSlot(store, kDefaults, kDirectIds, slot, inheritMask, unsetMask);
    return loaded;
}

bool MathValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = mathStyle.SaveForTag(store, tag);
    for (const Slot& slot : MathIntSlots(*this).slots) all = SaveSlot(store, tag, kDirectIds, slot, inheritMask, unsetMask) && all;
    return all;
}

bool MathValue::SaveDefaults(TagPropertyStore& store) const
{
    bool all = mathStyle.SaveDefaults(store);
    // Passing 0 for both masks makes each number be written as it is, even when it is marked as
    // inherited or unset.
    for (const Slot& slot : MathIntSlots(*this).slots) all = SaveSlot(store, kDefaults, kDirectIds, slot, 0, 0) && all;
    return all;
}

void MathValue::InheritFrom(const MathValue& source)
{
    // For the four numbers only the value is copied from the source; its unset bits are not taken
    // over, unlike in FontValue::InheritFrom.
    mathStyle.MergeFrom(source.mathStyle);
    const MathIntSlots own(*this), theirs(source);
    for (int i = 0; i < 4; ++i)
        if (inheritMask & own.slots[i].bit) CopySlot(own.slots[i], theirs.slots[i]);
}

void MathValue::MarkUnset()
{
    // A marker number counts as inherited here, not as unset, so saving to a tag removes the
    // property if its unset bit is clear. The math style is not visited.
    for (const Slot& slot : MathIntSlots(*this).slots)
        if (HoldsUnset(slot)) inheritMask |= slot.bit;
}

void MathValue::InitFrom(const MathValue& source)
{
    *this = source;
    // This marks only the four numbers as inherited; the math style came over in the assignment
    // with its inherit bits unchanged.
    inheritMask = kAllMask;
}

bool MathValue::IsEqual(const MathValue& other) const
{
    if (component != other.component || inheritMask != other.inheritMask || unsetMask != other.unsetMask ||
        !mathStyle.IsEqual(other.mathStyle))
        return false;
    const MathIntSlots own(*this), theirs(other);
    for (int i = 0; i < 4; ++i)
        if (!((inheritMask | unsetMask) & own.slots[i].bit) && !SameSlot(own.slots[i], theirs.slots[i])) return false;
    return true;
}

// ---- ListValue ------------------------------------------------------------------------

namespace {

struct ListField {
    // A direct property id, as in ParagraphLength.
    int property;
    int bit;
    bool length;  // held in twips, stored in points
    std::int32_t ListValue::*field;
};

constexpr ListField kListFields[] = {
    {ListValue::kLength1Property, ListValue::kLength1, true, &ListValue::listLength1},
    {ListValue::kLength2Property, ListValue::kLength2, true, &ListValue::listLength2},
    {ListValue::kFlagProperty, ListValue::kFlag, false, &ListValue::listFlag},
    {ListValue::kPlacementProperty, ListValue::kPlacement, false, &ListValue::listPlacement},
};

// Missing: the bit; an unset marker: nothing changes; a number: taken.
void ReadListField(const TagPropertyStore& store, int tag, const ListField& f, ListValue& value)
{
    TypedValue stored = TypedValue::Of(TypedValue::kNumber);
    const bool present = tag == kDefaults ? store.GetDefaultValue(f.property, stored, true)
                                          : store.GetTagValueById(tag, f.property, stored, true);
    if (!present) {
        value.inheritMask |= f.bit;
        return;
    }
    if (stored.IsUnset() || stored.type != TypedValue::kNumber) return;
    // Lengths are converted and the other fields taken unchanged: 18 becomes 360 for a length but
    // stays 18 for the placement.
    value.*f.field = f.length ? TwipsFromPoints(stored.number) : stored.number;
    value.inheritMask &= ~f.bit;
}

bool WriteListField(TagPropertyStore& store, int tag, const ListField& f, const ListValue& value, bool inherited)
{
    // The mirror of ReadListField. The caller passes the inherited state separately so that
    // SaveDefaults can write a field whose bit is set.
    const std::int32_t held = value.*f.field;
    const TypedValue stored = inherited ? TypedValue() : TypedValue::Number(f.length ? PointsFromTwips(held) : held);
    return tag == kDefaults ? store.SetDefaultProperty(f.property, stored) : store.SetTagProperty(tag, f.property, stored);
}

}  // namespace

bool ListValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    inheritMask = 0;
    for (const ListField& f : kListFields) ReadListField(store, tag, f, *this);
    // Reading the list's own fields cannot fail, as a missing one only sets a bit, so the element
    // alone decides the result.
    return element.LoadForTag(store, tag);
}

bool ListValue::LoadDefaults(const TagPropertyStore& store)
{
    inheritMask = 0;
    for (const ListField& f : kListFields) ReadListField(store, kDefaults, f, *this);
    // Cleared a second time because ReadListField sets a bit for each default the store lacks.
    inheritMask = 0;
    return element.LoadDefaults(store);
}

bool ListValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    bool all = true;
    for (const ListField& f : kListFields) all = WriteListField(store, tag, f, *this, (inheritMask & f.bit) != 0) && all;
    return element.SaveForTag(store, tag) && all;
}

bool ListValue::SaveDefaults(TagPropertyStore& store) const
{
    bool all = true;
    for (const ListField& f : kListFields) all = WriteListField(store, kDefaults, f, *this, false) && all;
    return element.SaveDefaults(store) && all;
}

void ListValue::InheritFrom(const ListValue& source)
{
    for (const ListField& f : kListFields)
        if (inheritMask & f.bit) this->*f.field = source.*f.field;
    element.MergeFrom(source.element);
}

void ListValue::MarkUnset()
{
    // The list's own markers become inherit bits, while those of the element's font and math style
    // become unset bits in their own masks.
    for (const ListField& f : kListFields)
        if (this->*f.field == kUnsetNumber) inheritMask |= f.bit;
    element.MarkUnset();
}

void ListValue::InitFrom(const ListValue& source)
{
    inheritMask = kAllMask;
    for (const ListField& f : kListFields) this->*f.field = source.*f.field;
    element.InitFrom(source.element);
}

bool ListValue::IsEqual(const ListValue& other) const
{
    if (component != other.component || inheritMask != other.inheritMask) return false;
    for (const ListField& f : kListFields)
        if (!(inheritMask & f.bit) && this->*f.field != other.*f.field) return false;
    return element.IsEqual(other.element);
}

// ---- ListTextsValue -------------------------------------------------------------------

TextString ListTextsValue::Joined() const
{
    // The separators are added even around empty levels, so a text's position tells its level:
    // "a", an empty text and "c" start the result as "a,,c". A level text must not contain a
    // comma, or Split would read it as two levels.
    TextString joined;
    for (int level = 0; level < kLevels; ++level) {
        if (level > 0) joined += ",";
        joined += levelText[level];
    }
    return joined;
}

int ListTextsValue::Split(const TextString& text)
{
    // Returns how many levels were filled, and pieces beyond kLevels are ignored. For "a, b" the
    // first comma is at 1, giving "a"; the rest from 2 is trimmed to "b", and the result is 2.
    int pieces = 0;
    int from = 0;
    // The comparison includes the end of the text, so a trailing comma gives one more, empty level
    // and an empty text still counts as one piece.
    while (pieces < kLevels && from <= text.GetLength()) {
        const int comma = text.Find(',', from);
        TextString piece = comma >= 0 ? text.MidCount(from, comma - from) : text.Mid(from);
        piece.Trim();
        levelText[pieces++] = piece;
        if (comma < 0) break;
        from = comma + 1;
    }
    // The first level the text gave nothing for is emptied; later ones stay.
    if (pieces < kLevels) levelText[pieces].Empty();
    return pieces;
}

bool ListTextsValue::LoadForTag(const TagPropertyStore& store, int tag)
{
    // One flag covers all levels. When the tag has no usable number, the texts stay untouched for
    // InheritFrom and the result is true; otherwise it is false if the formatted text gives fewer
    // than kLevels pieces.
    inherited = 0;
    TypedValue stored = TypedValue::Of(TypedValue::kNumber);
    if (!store.GetTagValueById(tag, property, stored, true) || stored.IsUnset() || stored.type != TypedValue::kNumber) {
        inherited = kInherited;
        return true;
    }
    return Split(store.FormatWords(property, stored.number)) == kLevels;
}

bool ListTextsValue::LoadDefaults(const TagPropertyStore& store)
{
    TypedValue stored = TypedValue::Of(TypedValue::kNumber);
    TextString text;
    if (store.GetDefaultValue(property, stored, false) && stored.type == TypedValue::kNumber && !stored.IsUnset())
        text = store.FormatWords(property, stored.number);
    // Without a stored number the text is empty, so Split empties the first level and counts 1;
    // the inherited flag is cleared all the same.
    const bool whole = Split(text) == kLevels;
    inherited = 0;
    return whole;
}

bool ListTextsValue::SaveForTag(TagPropertyStore& store, int tag) const
{
    // The levels share one stored number, so they can only be removed together.
    if (inherited & kInherited) return store.SetTagProperty(tag, property, TypedValue());
    // The store keeps a number, not the words, so the joined text goes through ParseWords, the
    // counterpart of FormatWords in the load.
    return store.SetTagProperty(tag, property, TypedValue::Number(store.ParseWords(property, Joined())));
}

bool ListTextsValue::SaveDefaults(TagPropertyStore& store) const
{
    return store.SetDefaultProperty(property, TypedValue::Number(store.ParseWords(property, Joined())));
}

void ListTextsValue::InheritFrom(const ListTextsValue& source)
{
    if (!(inherited & kInherited)) return;
    for (int level = 0; level < kLevels; ++level) levelText[level] = source.levelText[level];
}

void ListTextsValue::InitFrom(const ListTextsValue& source)
{
    // Property and component are left alone, so the copied texts are still saved under this
    // object's own property.
    inherited = kInherited;
    for (int level = 0; level < kLevels; ++level) levelText[level] = source.levelText[level];
}

bool ListTextsValue::IsEqual(const ListTextsValue& other) const
{
    // The texts are compared even when both sides are inherited, unlike in SameDocumentTexts.
    if (property != other.property || component != other.component || inherited != other.inherited) return false;
    for (int level = 0; level < kLevels; ++level)
        if (!(levelText[level] == other.levelText[level])) return false;
    return true;
}

// ---- The document's own values -----------------------------------------------------------

bool DocumentValue::LoadDefaults(const TagPropertyStore& store)
{
    // The results of both lists are ignored: a default text with too few levels does not make the
    // document's load fail.
    numbering.LoadDefaults(store);
    bullets.LoadDefaults(store);
    std::int32_t points = 0;
    // A missing or unset default keeps the length the object already had.
    if (store.GetDefaultInt(kLengthAProperty, points) && points != kUnsetNumber) lengthA = TwipsFromPoints(points);
    if (store.GetDefaultInt(kLengthBProperty, points) && points != kUnsetNumber) lengthB = TwipsFromPoints(points);
    // Computed after both reads, since either length may be new or kept.
    equalLengths = lengthA == lengthB ? 1 : 0;
    // The order is the slants, upright first, and then the weights, bold first; keep it when
    // changing this call.
    store.GetDefaultsBox(uprightSlant, italicSlant, boldWeight, normalWeight);
    TextString text;
    if (store.GetDefaultText(kDefaultTagProperty, text)) defaultText = text;
    std::int32_t number = 0;
    if (store.GetDefaultInt(kLevelProperty, number) && number != kUnsetNumber) level = number;
    return true;
}

bool DocumentValue::SaveDefaults(TagPropertyStore& store) const
{
    bool all = numbering.SaveDefaults(store);
    all = bullets.SaveDefaults(store) && all;
    all = store.SetDefaultProperty(kLengthAProperty, TypedValue::Number(PointsFromTwips(lengthA))) && all;
    all = store.SetDefaultProperty(kLengthBProperty, TypedValue::Number(PointsFromTwips(lengthB))) && all;
    // An empty default text is not written, so whatever the store holds remains, and the result is
    // not affected.
    if (!defaultText.IsEmpty()) all = store.SetDefaultText(kDefaultTagProperty, defaultText) && all;
    return store.SetDefaultProperty(kLevelProperty, TypedValue::Number(level)) && all;
}

namespace {

bool SameDocumentTexts(const ListTextsValue& a, const ListTextsValue& b)
{
    // The property is not compared, and two inherited lists are equal whatever texts they hold. As
    // the flags are known to match here, the next test needs to look at one side only.
    if (a.component != b.component || a.inherited != b.inherited) return false;
    if (a.inherited & ListTextsValue::kInherited) return true;
    for (int level = 0; level < ListTextsValue::kLevels; ++level)
        if (!(a.levelText[level] == b.levelText[level])) return false;
    return true;
}

}  // namespace

bool DocumentValue::IsEqual(const DocumentValue& other) const
{
    // The equal flag is not compared; LoadDefaults derives it from the two lengths, which are.
    return component == other.component && SameDocumentTexts(numbering, other.numbering) && SameDocumentTexts(bullets, other.bullets) &&
           boldWeight == other.boldWeight && normalWeight == other.normalWeight && uprightSlant == other.uprightSlant &&
           italicSlant == other.italicSlant && defaultText == other.defaultText && level == other.level && lengthA == other.lengthA &&
           lengthB == other.lengthB && fontDialogValue == other.fontDialogValue;
}

}  // namespace tagappearance
