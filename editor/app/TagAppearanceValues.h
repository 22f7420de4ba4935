// The values a tag's appearance is made of: the font of a component, the
// look of its mathematics, the math font seen as a font, and an element
// (font, mathematics and element colour). Each value loads its attributes
// from one tag of the tag store or from the document-wide defaults, writes
// them back, and keeps two masks over its attributes: the inherit mask (the
// tag does not define the attribute; it comes from a base appearance) and
// the unset mask (the tag defines it as unset; it follows the appearance's
// own font or math style).
#pragma once

#include <cstdint>

#include "TagPropertyIds.h"
#include "TextString.h"

class TagPropertyStore;

namespace tagappearance {

constexpr std::int32_t kUnsetNumber = INT32_MIN;

// Weight and slant classes held in place of the store's numeric values.
constexpr int kWeightNormal = 1, kWeightBold = 2;
constexpr int kSlantUpright = 1, kSlantItalic = 4;

// Lengths are stored in points and held in twips; scale factors are stored
// as reals and held in hundredths.
std::int32_t TwipsFromPoints(std::int32_t points);
std::int32_t PointsFromTwips(std::int32_t twips);
std::int32_t HundredthsFromFactor(double factor);
double FactorFromHundredths(std::int32_t hundredths);

// The font of a component: attributes 0 (face), 1 (size), 2 (weight),
// 3 (slant) and 4 (colour) of its property list.
class FontValue {
public:
    static constexpr int kFace = 1, kSize = 2, kColour = 4, kSlant = 8, kWeight = 16, kAllMask = 31;

    explicit FontValue(int component = 0) : component(component) {}
    virtual ~FontValue() = default;
    FontValue(const FontValue&) = default;
    FontValue& operator=(const FontValue&) = default;

    virtual bool IsMathFont() const { return false; }

    // Loads the tag's attributes (or the defaults'); true.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    // Writes face, size, colour, weight and slant: an unset attribute as the
    // unset marker, an inherited one removed; true when every write did.
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    // Inherited attributes are not written; true whatever the writes gave.
    bool SaveDefaults(TagPropertyStore& store) const;

    // Takes the attributes of the inherit mask, and their unset bits, from
    // source.
    void InheritFrom(const FontValue& source);
    // Takes the attributes of the unset mask from font; the masks stay.
    void FillUnset(const FontValue& font);
    // Sets the unset bit of every attribute that holds the unset marker.
    void MarkUnset();
    // Source's values and unset mask, every attribute inherited.
    void InitFrom(const FontValue& source);
    void MergeFrom(const FontValue& source) { InheritFrom(source); }
    // Same component and masks, and the same attributes where neither mask
    // has the bit.
    bool IsEqual(const FontValue& other) const;

    int component;
    TextString face;
    std::int32_t weight = 0;
    std::int32_t slant = 0;
    std::int32_t colour = 0;
    std::int32_t size = 12;
    int unsetMask = kAllMask;
    int inheritMask = kAllMask;
};

class MathFontValue;

// The look of mathematics in a component: attributes 5 to 12.
class MathStyleValue {
public:
    static constexpr int kFlag = 1, kMathColour = 2, kColour2 = 4, kColour3 = 8, kFace = 16, kSlant = 32, kWeight = 64, kSize = 128,
                         kAllMask = 255;

    explicit MathStyleValue(int component = 0) : component(component) {}

    // Loading clears only the inherit mask: the unset bits of attributes the
    // tag does not hold stay.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    // True only when every write succeeded.
    bool SaveDefaults(TagPropertyStore& store) const;

    void InheritFrom(const MathStyleValue& source);
    void FillUnset(const MathStyleValue& style);
    void MarkUnset();
    void InitFrom(const MathStyleValue& source);
    void MergeFrom(const MathStyleValue& source) { InheritFrom(source); }
    bool IsEqual(const MathStyleValue& other) const;

    // The math font seen as a font, and back.
    MathFontValue ToFont() const;
    void FromFont(const FontValue& font);

    int component;
    int inheritMask = kAllMask;
    int unsetMask = 0;
    std::int32_t mathFlag = 1;
    std::int32_t mathColour = 0xFF0000;
    std::int32_t colour2 = 0x808080;
    std::int32_t colour3 = 0x008000;
    TextString mathFace;
    std::int32_t mathSlant = 0;
    std::int32_t mathWeight = 0;
    std::int32_t mathSize = 12;
};

// A math style's font as a font value: what the font dialog edits. Its
// colour is never unset and always inherited.
class MathFontValue : public FontValue {
public:
    using FontValue::FontValue;
    bool IsMathFont() const override { return true; }
};

// An element component (1, 7 to 14): its font, its mathematics and the
// element colour (attribute 13); the inherit mask has bit 1 for the colour.
class ElementValue {
public:
    explicit ElementValue(int component = 0) : component(component), font(component), mathStyle(component) {}

    // True when both the font and the math style loaded.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    bool SaveDefaults(TagPropertyStore& store) const;

    void InheritFrom(const ElementValue& source);
    void FillUnset(const FontValue& font, const MathStyleValue& style);
    void MarkUnset();
    void InitFrom(const ElementValue& source);
    void MergeFrom(const ElementValue& source);
    bool IsEqual(const ElementValue& other) const;

    int component;
    FontValue font;
    MathStyleValue mathStyle;
    std::int32_t elementColour = kUnsetNumber;
    int inheritMask = 1;
};

// The spacing of a paragraph appearance (components 4, 5 and 6): four scale
// factors (attributes 15, 14, 16, 17, held in hundredths) and two lengths
// (attributes 18 and 19, held in twips), with one inherit mask. A stored
// unset marker or a factor of 0.0 counts as missing.
class SpacingValue {
public:
    static constexpr int kScale1 = 1, kScale2 = 2, kScale3 = 4, kScale4 = 8, kLength1 = 16, kLength2 = 32, kAllMask = 63;

    explicit SpacingValue(int component = 4) : component(component) {}

    bool LoadForTag(const TagPropertyStore& store, int tag);
    // Every attribute the defaults hold is taken; nothing is inherited after.
    bool LoadDefaults(const TagPropertyStore& store);
    // Inherited attributes are removed; true when every write the component
    // has an attribute for succeeded.
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    // All attributes are written, whatever the mask.
    bool SaveDefaults(TagPropertyStore& store) const;

    void InheritFrom(const SpacingValue& source);
    void MarkUnset();
    // The source's fields and mask.
    void InitFrom(const SpacingValue& source);
    bool IsEqual(const SpacingValue& other) const;

    int component;
    std::int32_t scale1 = 100, scale2 = 100, scale3 = 100, scale4 = 100;
    std::int32_t length1 = 0, length2 = 0;
    int inheritMask = kAllMask;
};

// The spacing around an element inside a paragraph (components 2 and 3):
// two scale factors (attributes 16 and 17, held in hundredths) and three
// lengths (attributes 18 to 20, held in twips) with one inherit mask, and
// the element's fonts (component 13 inside component 2, 14 inside 3).
// Component 3 also has a font of its own text (attributes 0 to 4). A
// stored unset marker or a factor of 0.0 counts as missing.
class ElementSpacingValue {
public:
    static constexpr int kScale1 = 1, kScale2 = 2, kLength1 = 4, kLength2 = 8, kLength3 = 16, kAllMask = 31;

    explicit ElementSpacingValue(int component = 2) : component(component), element(component == 3 ? 14 : 13), font(component) {}

    // The element loads first; its answer is the answer.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    // Inherited attributes are removed; true when every write did.
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    // The five attributes are written whatever the mask.
    bool SaveDefaults(TagPropertyStore& store) const;

    // The element merges from the source's; each inherited field is copied.
    void InheritFrom(const ElementSpacingValue& source);
    void FillUnset(const FontValue& ownFont, const MathStyleValue& style);
    void MarkUnset();
    // The source's fields, every one inherited; the element and font
    // initialised from the source's.
    void InitFrom(const ElementSpacingValue& source);
    bool IsEqual(const ElementSpacingValue& other) const;
    bool HasOwnFont() const { return component == 3; }

    int component;
    ElementValue element;
    std::int32_t scale1 = 100, scale2 = 100;
    std::int32_t length1 = 0, length2 = 0, length3 = 0;
    int inheritMask = kAllMask;
    // Component 3 only.
    FontValue font;
};

// The paragraph of a paragraph appearance: a choice, two lengths that are
// always written (A and B), five lengths with inherit bits and a colour.
// Lengths are held in twips.
class ParagraphValue {
public:
    static constexpr int kChoice = 1, kLength1 = 2, kLength2 = 4, kLength3 = 8, kLength4 = 16, kLength5 = 32, kAllBits = 63;

    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    bool SaveDefaults(TagPropertyStore& store) const;

    void InheritFrom(const ParagraphValue& source);
    void MarkUnset();
    void InitFrom(const ParagraphValue& source);
    bool IsEqual(const ParagraphValue& other) const;

    int component = 0;
    std::int32_t paraChoice = 0;
    std::int32_t equalLengths = 0;
    std::int32_t lengthA = 0, lengthB = 0;
    std::int32_t length1 = 0, length2 = 0, length3 = 0, length4 = 0, length5 = 0;
    std::int32_t paraColour = kUnsetNumber;
    int inheritMask = kAllBits;
};

// The mathematics of a paragraph appearance: a math style of component 0
// and four integers (properties 5660 to 5663) with inherit and unset bits.
class MathValue {
public:
    static constexpr int kInt1 = 16, kInt2 = 32, kInt3 = 64, kInt4 = 128, kAllMask = 240;

    // The math style's load answers.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    bool SaveDefaults(TagPropertyStore& store) const;

    // The math style merges; the inherited integers are copied.
    void InheritFrom(const MathValue& source);
    void FillUnset(const MathStyleValue& style) { mathStyle.FillUnset(style); }
    // An integer holding the unset marker becomes inherited.
    void MarkUnset();
    void InitFrom(const MathValue& source);
    bool IsEqual(const MathValue& other) const;

    int component = 0;
    MathStyleValue mathStyle{0};
    int inheritMask = kAllMask;
    int unsetMask = 0;
    std::int32_t mathInt1 = 0, mathInt2 = 0, mathInt3 = 0, mathInt4 = 0;
};

// Who owns a tag: the owner flag (stored inverted), the level and the
// owner's name. It has no masks and never inherits.
class OwnerValue {
public:
    static constexpr int kFlagProperty = TagProp::kHidden, kLevelProperty = TagProp::kSectionLevel, kNameProperty = TagProp::kNextTag;

    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    // From the tag entry: its name, and level 1 for a tag of kind 4.
    void InitFrom(const TextString& entryName, int entryKind);
    bool IsEqual(const OwnerValue& other) const;

    int component = 0;
    std::int32_t ownerFlag = 1;
    std::int32_t level = 0;
    TextString ownerName;
};

// The list of a list appearance: the lengths of its labels (properties
// 5648 and 5647, held in twips), a flag (5650) and where the label goes
// (5649: 1, 3 or 2), with one inherit mask, and the element of the labels
// (component 1). A stored unset marker leaves a field and its bit as they
// were.
class ListValue {
public:
    static constexpr int kLength1 = 1, kLength2 = 2, kFlag = 4, kPlacement = 8, kAllMask = 15;
    static constexpr int kLength1Property = TagProp::kLeadinMinWidth, kLength2Property = TagProp::kLeadinGap,
                         kFlagProperty = TagProp::kLeadinColumnMode, kPlacementProperty = TagProp::kLeadinAlignment;

    // The element's load answers.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    // Inherited fields are removed; true when every write did.
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    bool SaveDefaults(TagPropertyStore& store) const;

    // The inherited fields from source, then the element merges.
    void InheritFrom(const ListValue& source);
    void FillUnset(const FontValue& font, const MathStyleValue& style) { element.FillUnset(font, style); }
    void MarkUnset();
    void InitFrom(const ListValue& source);
    bool IsEqual(const ListValue& other) const;

    int component = 0;
    ElementValue element{1};
    std::int32_t listLength1 = 0, listLength2 = 0;
    std::int32_t listFlag = 0, listPlacement = 0;
    int inheritMask = kAllMask;
};

// The numbering formats (property 5738) or bullets (5739) of list levels 1
// to 4, held as the words the screen tag file gives them. Inherited (bit 1)
// while the tag has none: the document defaults' texts then apply.
class ListTextsValue {
public:
    static constexpr int kInherited = 1;
    static constexpr int kLevels = 4;

    explicit ListTextsValue(int property) : property(property) {}

    // False when fewer than four texts were found: the first level without
    // one is emptied, the later ones stay.
    bool LoadForTag(const TagPropertyStore& store, int tag);
    bool LoadDefaults(const TagPropertyStore& store);
    // Removed from the tag while inherited.
    bool SaveForTag(TagPropertyStore& store, int tag) const;
    bool SaveDefaults(TagPropertyStore& store) const;

    void InheritFrom(const ListTextsValue& source);
    void InitFrom(const ListTextsValue& source);
    bool IsEqual(const ListTextsValue& other) const;

    // The four texts joined with ",", and split back (trimmed); the number
    // of pieces split.
    TextString Joined() const;
    int Split(const TextString& text);

    int property;
    int component = 0;
    TextString levelText[kLevels];
    int inherited = kInherited;
};

// What only the document defaults hold: the weights and slants that count
// as bold, normal, upright and italic (the store's defaults box; read, never
// written), the default paragraph tag, the level, the numbering formats and
// bullets of the four list levels and the two lengths of a paragraph's
// sides (held in twips). No masks: the defaults inherit from nothing.
class DocumentValue {
public:
    static constexpr int kDefaultTagProperty = TagProp::kDefaultTagName, kLevelProperty = TagProp::kSectionLevel,
                         kLengthAProperty = TagProp::kLeftMargin, kLengthBProperty = TagProp::kRightMargin;

    bool LoadDefaults(const TagPropertyStore& store);
    // A default tag left empty is not written: the document keeps the one
    // it has (it cannot be without one).
    bool SaveDefaults(TagPropertyStore& store) const;
    // Numbering and bullet texts count only while they are the document's
    // own; the same-length flag takes no part.
    bool IsEqual(const DocumentValue& other) const;

    int component = 0;
    std::uint16_t boldWeight = 700, normalWeight = 400, uprightSlant = 0, italicSlant = 1;
    TextString defaultText;
    std::int32_t level = 3;
    ListTextsValue numbering{TagProp::kListNumbering};
    ListTextsValue bullets{TagProp::kListBullets};
    std::int32_t lengthA = 0, lengthB = 0;
    std::int32_t equalLengths = 1;
    // What the defaults hand the tag font dialog.
    std::int32_t fontDialogValue = kUnsetNumber;
};

}  // namespace tagappearance
