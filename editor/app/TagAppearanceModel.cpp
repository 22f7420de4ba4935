/*
 * Holds the editable state behind the tag appearance dialog: a table with one entry for the
 * document defaults and one for each tag whose kind has an appearance. An entry builds its
 * appearance when it is first prepared, by taking the defaults, loading the tag's own values over
 * them and resolving what is inherited. Beside it the entry keeps a start copy, taken from the
 * screen-tag file when that was read and holds the tag, otherwise from the state just loaded.
 * Modified, save and revert all work against that start copy, so an entry has to be prepared
 * before it is edited. Edits of the defaults reach the other entries through DefaultsEdited, and
 * after a successful save ForgetChanges makes the current state the new start.
 */
#include "TagAppearanceModel.h"

#include <string>
#include <string_view>
#include <vector>
#include <typeinfo>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "TypedValue.h"

namespace tagappearance {

namespace {

constexpr unsigned kDefaultsNameText = 4277;

// Casts only when both objects have exactly the same dynamic type. typeid looks through the base
// class, so the check still matches when a derived method passes its object down to a base method.
// A null or differently typed other gives null, which the save methods treat as having no
// reference.
template <class T> const T* SameClass(const TagAppearance* self, const TagAppearance* other)
{
    if (!other || typeid(*self) != typeid(*other)) return nullptr;
    return static_cast<const T*>(other);
}

// Writes a value unless the reference holds an equal one.
template <class V> bool SaveChanged(const V& value, const V* reference, TagPropertyStore& store, int tag)
{
    // An equal value counts as success without touching the store, so what the author left alone
    // does not become a value of the tag's own. With a null reference the value is written
    // whatever it holds.
    if (reference && value.IsEqual(*reference)) return true;
    return value.SaveForTag(store, tag);
}

// The same rule for the document-wide values, which go to the store's defaults instead of to a
// tag.
template <class V> bool SaveChangedDefaults(const V& value, const V* reference, TagPropertyStore& store)
{
    if (reference && value.IsEqual(*reference)) return true;
    return value.SaveDefaults(store);
}

}  // namespace

// ---- Basic ---------------------------------------------------------------------

BasicTagAppearance::BasicTagAppearance() = default;

bool BasicTagAppearance::LoadForTag(const TagPropertyStore& store, int tag)
{
    // The load is called before "&& all" on purpose: with the operands swapped, the first value
    // that fails would stop the loading of the ones after it. The other load and save methods keep
    // the same order.
    bool all = font.LoadForTag(store, tag);
    for (ElementValue& element : elements) all = element.LoadForTag(store, tag) && all;
    return owner.LoadForTag(store, tag) && all;
}

bool BasicTagAppearance::SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference) const
{
    // Without a reference of this very class each part gets a null reference and is written in
    // full. SaveAsNew relies on this for a tag that is not yet in the store.
    const auto* ref = SameClass<BasicTagAppearance>(this, reference);
    bool all = SaveChanged(font, ref ? &ref->font : nullptr, store, tag);
    for (int i = 0; i < 6; ++i) all = SaveChanged(elements[i], ref ? &ref->elements[i] : nullptr, store, tag) && all;
    return SaveChanged(owner, ref ? &ref->owner : nullptr, store, tag) && all;
}

// Copies the defaults into the parts, but takes the owner from the identity, since the owner is
// what ties the appearance to its tag. Loading the tag's own values comes after this, not before,
// or they would be overwritten.
void BasicTagAppearance::InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity)
{
    font.InitFrom(base.font);
    for (int i = 0; i < 6; ++i) elements[i].InitFrom(base.elements[i]);
    owner.InitFrom(identity.name, identity.kind);
}

void BasicTagAppearance::ResolveInherited(const DefaultsTagAppearance& base)
{
    // The font has to be resolved before the loop, because FillUnset hands it to the elements.
    font.InheritFrom(base.font);
    // Unset element attributes follow this tag's own font and mathematics
    // (the defaults' mathematics for a tag that has none of its own).
    const MathStyleValue* style = MathStyle();
    if (!style) style = &base.mathStyle;
    for (int i = 0; i < 6; ++i) {
        // Inheriting from the defaults' element comes first; FillUnset then deals with what is
        // still unset after that.
        elements[i].InheritFrom(base.elements[i]);
        elements[i].FillUnset(font, *style);
    }
}

bool BasicTagAppearance::IsEqual(const TagAppearance* other) const
{
    const auto* same = SameClass<BasicTagAppearance>(this, other);
    if (!same || !font.IsEqual(same->font) || !owner.IsEqual(same->owner)) return false;
    for (int i = 0; i < 6; ++i)
        if (!elements[i].IsEqual(same->elements[i])) return false;
    return true;
}

bool BasicTagAppearance::Assign(const TagAppearance* other)
{
    // The class check keeps an appearance from taking over the parts of another kind of tag; on a
    // mismatch nothing is changed and false is returned.
    const auto* same = SameClass<BasicTagAppearance>(this, other);
    if (!same) return false;
    *this = *same;
    return true;
}

bool BasicTagAppearance::SupportsProperty(int code) const
{
    return code == kPropertyFont || code == kPropertyOwner || code == kPropertyComponents;
}

// Components 7 to 12 are the six elements, so component 9 is elements[2]. Any other code gives
// null, which the caller has to check.
ElementValue* BasicTagAppearance::Element(int component) { return component >= 7 && component <= 12 ? &elements[component - 7] : nullptr; }

// ---- Text ----------------------------------------------------------------------

bool TextTagAppearance::LoadForTag(const TagPropertyStore& store, int tag)
{
    const bool basic = BasicTagAppearance::LoadForTag(store, tag);
    return mathStyle.LoadForTag(store, tag) && basic;
}

bool TextTagAppearance::SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference) const
{
    const auto* ref = SameClass<TextTagAppearance>(this, reference);
    // The narrowed reference is passed on. When it is null because the classes differ, the basic
    // parts are written in full too, so the whole tag is treated alike.
    const bool basic = BasicTagAppearance::SaveForTag(store, tag, ref);
    return SaveChanged(mathStyle, ref ? &ref->mathStyle : nullptr, store, tag) && basic;
}

void TextTagAppearance::InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity)
{
    BasicTagAppearance::InitFrom(base, identity);
    mathStyle.InitFrom(base.mathStyle);
}

void TextTagAppearance::ResolveInherited(const DefaultsTagAppearance& base)
{
    // The mathematics is resolved before the basic step, because that step fills unset element
    // attributes from the style MathStyle() returns. In the other order the elements could pick up
    // values not yet resolved.
    mathStyle.InheritFrom(base.mathStyle);
    BasicTagAppearance::ResolveInherited(base);
}

bool TextTagAppearance::IsEqual(const TagAppearance* other) const
{
    const auto* same = SameClass<TextTagAppearance>(this, other);
    return same && BasicTagAppearance::IsEqual(other) && mathStyle.IsEqual(same->mathStyle);
}

bool TextTagAppearance::Assign(const TagAppearance* other)
{
    const auto* same = SameClass<TextTagAppearance>(this, other);
    if (!same) return false;
    *this = *same;
    return true;
}

bool TextTagAppearance::SupportsProperty(int code) const
{
    return code == kPropertyMathStyle || BasicTagAppearance::SupportsProperty(code);
}

// ---- Paragraph -------------------------------------------------------------------

ParagraphTagAppearance::ParagraphTagAppearance() = default;

bool ParagraphTagAppearance::LoadForTag(const TagPropertyStore& store, int tag)
{
    // A failure in one part is remembered in all, but the remaining parts are still loaded.
    bool all = BasicTagAppearance::LoadForTag(store, tag);
    all = paragraph.LoadForTag(store, tag) && all;
    all = math.LoadForTag(store, tag) && all;
    for (SpacingValue& value : spacing) all = value.LoadForTag(store, tag) && all;
    for (ElementSpacingValue& value : elementSpacing) all = value.LoadForTag(store, tag) && all;
    return all;
}

bool ParagraphTagAppearance::SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference) const
{
    const auto* ref = SameClass<ParagraphTagAppearance>(this, reference);
    bool all = BasicTagAppearance::SaveForTag(store, tag, ref);
    all = SaveChanged(paragraph, ref ? &ref->paragraph : nullptr, store, tag) && all;
    all = SaveChanged(math, ref ? &ref->math : nullptr, store, tag) && all;
    for (int i = 0; i < 3; ++i) all = SaveChanged(spacing[i], ref ? &ref->spacing[i] : nullptr, store, tag) && all;
    for (int i = 0; i < 2; ++i) all = SaveChanged(elementSpacing[i], ref ? &ref->elementSpacing[i] : nullptr, store, tag) && all;
    return all;
}

void ParagraphTagAppearance::InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity)
{
    BasicTagAppearance::InitFrom(base, identity);
    paragraph.InitFrom(base.paragraph);
    math.InitFrom(base.math);
    for (int i = 0; i < 3; ++i) spacing[i].InitFrom(base.spacing[i]);
    for (int i = 0; i < 2; ++i) elementSpacing[i].InitFrom(base.elementSpacing[i]);
}

void ParagraphTagAppearance::ResolveInherited(const DefaultsTagAppearance& base)
{
    // The order matters here: math comes before the basic step, whose elements may draw on it, and
    // the basic step comes before the element spacings below, because it is what resolves the font
    // they are filled from.
    paragraph.InheritFrom(base.paragraph);
    math.InheritFrom(base.math);
    for (int i = 0; i < 3; ++i) spacing[i].InheritFrom(base.spacing[i]);
    BasicTagAppearance::ResolveInherited(base);
    // Unset element attributes follow this tag's own font and mathematics.
    for (int i = 0; i < 2; ++i) {
        elementSpacing[i].InheritFrom(base.elementSpacing[i]);
        elementSpacing[i].FillUnset(font, math.mathStyle);
    }
}

bool ParagraphTagAppearance::IsEqual(const TagAppearance* other) const
{
    const auto* same = SameClass<ParagraphTagAppearance>(this, other);
    // The basic comparison also covers the owner, so two paragraphs that look alike but belong to
    // different tags are not equal.
    if (!same || !BasicTagAppearance::IsEqual(other) || !paragraph.IsEqual(same->paragraph) || !math.IsEqual(same->math)) return false;
    for (int i = 0; i < 3; ++i)
        if (!spacing[i].IsEqual(same->spacing[i])) return false;
    for (int i = 0; i < 2; ++i)
        if (!elementSpacing[i].IsEqual(same->elementSpacing[i])) return false;
    return true;
}

bool ParagraphTagAppearance::Assign(const TagAppearance* other)
{
    const auto* same = SameClass<ParagraphTagAppearance>(this, other);
    if (!same) return false;
    *this = *same;
    return true;
}

bool ParagraphTagAppearance::SupportsProperty(int code) const
{
    return code == kPropertyParagraph || code == kPropertyMath || BasicTagAppearance::SupportsProperty(code);
}

// Components 4 to 6 map to spacing[0] to spacing[2]; other codes give null.
SpacingValue* ParagraphTagAppearance::Spacing(int component)
{
    return component >= 4 && component <= 6 ? &spacing[component - 4] : nullptr;
}

// Components 2 and 3 map to elementSpacing[0] and elementSpacing[1]. Together with Spacing and
// Element this gives the codes 2 to 12 one place each, with no overlap.
ElementSpacingValue* ParagraphTagAppearance::ElementSpacing(int component)
{
    return component == 2 || component == 3 ? &elementSpacing[component - 2] : nullptr;
}

// ---- Lists ------------------------------------------------------------------------

bool ListTagAppearance::LoadForTag(const TagPropertyStore& store, int tag)
{
    const bool paragraph = ParagraphTagAppearance::LoadForTag(store, tag);
    return list.LoadForTag(store, tag) && paragraph;
}

bool ListTagAppearance::SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference) const
{
    const auto* ref = SameClass<ListTagAppearance>(this, reference);
    const bool paragraph = ParagraphTagAppearance::SaveForTag(store, tag, ref);
    return SaveChanged(list, ref ? &ref->list : nullptr, store, tag) && paragraph;
}

void ListTagAppearance::InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity)
{
    ParagraphTagAppearance::InitFrom(base, identity);
    list.InitFrom(base.list);
}

void ListTagAppearance::ResolveInherited(const DefaultsTagAppearance& base)
{
    ParagraphTagAppearance::ResolveInherited(base);
    list.InheritFrom(base.list);
    // This uses the font and mathematics the paragraph step has just resolved, so it cannot move
    // above that call.
    list.FillUnset(font, math.mathStyle);
}

bool ListTagAppearance::IsEqual(const TagAppearance* other) const
{
    const auto* same = SameClass<ListTagAppearance>(this, other);
    return same && ParagraphTagAppearance::IsEqual(other) && list.IsEqual(same->list);
}

bool ListTagAppearance::Assign(const TagAppearance* other)
{
    const auto* same = SameClass<ListTagAppearance>(this, other);
    if (!same) return false;
    *this = *same;
    return true;
}

bool ListTextsTagAppearance::LoadForTag(const TagPropertyStore& store, int tag)
{
    const bool listed = ListTagAppearance::LoadForTag(store, tag);
    return texts.LoadForTag(store, tag) && listed;
}

bool ListTextsTagAppearance::SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference) const
{
    const auto* ref = SameClass<ListTextsTagAppearance>(this, reference);
    const bool listed = ListTagAppearance::SaveForTag(store, tag, ref);
    return SaveChanged(texts, ref ? &ref->texts : nullptr, store, tag) && listed;
}

void ListTextsTagAppearance::InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity)
{
    ListTagAppearance::InitFrom(base, identity);
    // The property, set when the object is made, selects which of the defaults' texts to start
    // from. Texts() must return a value for it, as the result is dereferenced at once.
    texts.InitFrom(*base.Texts(texts.property));
}

void ListTextsTagAppearance::ResolveInherited(const DefaultsTagAppearance& base)
{
    ListTagAppearance::ResolveInherited(base);
    texts.InheritFrom(*base.Texts(texts.property));
}

bool ListTextsTagAppearance::IsEqual(const TagAppearance* other) const
{
    const auto* same = SameClass<ListTextsTagAppearance>(this, other);
    return same && ListTagAppearance::IsEqual(other) && texts.IsEqual(same->texts);
}

bool ListTextsTagAppearance::Assign(const TagAppearance* other)
{
    const auto* same = SameClass<ListTextsTagAppearance>(this, other);
    // Numbered and bulleted lists share this class, so the type check alone cannot tell them
    // apart. Without the property check, assigning one to the other would also switch the property
    // that selects the texts.
    if (!same || same->texts.property != texts.property) return false;
    *this = *same;
    return true;
}

// ---- Defaults --------------------------------------------------------------------

DefaultsTagAppearance::DefaultsTagAppearance() = default;

// Reads each part with LoadDefaults instead of LoadForTag. The owner is left out here and in
// SaveDefaults, because the defaults belong to no tag.
bool DefaultsTagAppearance::LoadDefaults(const TagPropertyStore& store)
{
    bool all = font.LoadDefaults(store);
    for (ElementValue& element : elements) all = element.LoadDefaults(store) && all;
    all = mathStyle.LoadDefaults(store) && all;
    all = paragraph.LoadDefaults(store) && all;
    all = math.LoadDefaults(store) && all;
    for (SpacingValue& value : spacing) all = value.LoadDefaults(store) && all;
    for (ElementSpacingValue& value : elementSpacing) all = value.LoadDefaults(store) && all;
    all = list.LoadDefaults(store) && all;
    return document.LoadDefaults(store) && all;
}

bool DefaultsTagAppearance::SaveDefaults(TagPropertyStore& store, const TagAppearance* reference) const
{
    const auto* ref = SameClass<DefaultsTagAppearance>(this, reference);
    bool all = SaveChangedDefaults(font, ref ? &ref->font : nullptr, store);
    for (int i = 0; i < 6; ++i) all = SaveChangedDefaults(elements[i], ref ? &ref->elements[i] : nullptr, store) && all;
    all = SaveChangedDefaults(mathStyle, ref ? &ref->mathStyle : nullptr, store) && all;
    all = SaveChangedDefaults(paragraph, ref ? &ref->paragraph : nullptr, store) && all;
    all = SaveChangedDefaults(math, ref ? &ref->math : nullptr, store) && all;
    for (int i = 0; i < 3; ++i) all = SaveChangedDefaults(spacing[i], ref ? &ref->spacing[i] : nullptr, store) && all;
    for (int i = 0; i < 2; ++i) all = SaveChangedDefaults(elementSpacing[i], ref ? &ref->elementSpacing[i] : nullptr, store) && all;
    all = SaveChangedDefaults(list, ref ? &ref->list : nullptr, store) && all;
    return SaveChangedDefaults(document, ref ? &ref->document : nullptr, store) && all;
}

// The tag number is ignored in both methods. This lets an entry load and save the defaults through
// the same calls as a tag, with its tag id of 0.
bool DefaultsTagAppearance::LoadForTag(const TagPropertyStore& store, int) { return LoadDefaults(store); }
bool DefaultsTagAppearance::SaveForTag(TagPropertyStore& store, int, const TagAppearance* reference) const
{
    return SaveDefaults(store, reference);
}

// A plain copy: the identity is not used, so unlike a tag's InitFrom this one does not set a new
// owner.
void DefaultsTagAppearance::InitFrom(const DefaultsTagAppearance& base, const TagIdentity&) { *this = base; }

bool DefaultsTagAppearance::IsEqual(const TagAppearance* other) const
{
    const auto* same = SameClass<DefaultsTagAppearance>(this, other);
    return same && ParagraphTagAppearance::IsEqual(other) && mathStyle.IsEqual(same->mathStyle) && list.IsEqual(same->list) &&
           document.IsEqual(same->document);
}

bool DefaultsTagAppearance::Assign(const TagAppearance* other)
{
    const auto* same = SameClass<DefaultsTagAppearance>(this, other);
    if (!same) return false;
    *this = *same;
    return true;
}

bool DefaultsTagAppearance::SupportsProperty(int code) const
{
    // The defaults belong to no tag: nothing owns them.
    if (code == kPropertyOwner) return false;
    return code == kPropertyMathStyle || code == kPropertyDocument || ParagraphTagAppearance::SupportsProperty(code);
}

// ---- Factory and identity ------------------------------------------------------------

std::unique_ptr<TagAppearance> CreateTagAppearance(const TagIdentity& identity)
{
    switch (identity.kind) {
    case 1:
    case 2: return std::make_unique<TextTagAppearance>();
    case 3:
    case 4: return std::make_unique<ParagraphTagAppearance>();
    case 9:
        // The numbered flag is tested first, so a list carrying both flags is treated as numbered.
        if (identity.tagFlags & kNumberedListFlag) return std::make_unique<ListTextsTagAppearance>(kNumberingProperty);
        if (identity.tagFlags & kBulletListFlag) return std::make_unique<ListTextsTagAppearance>(kBulletProperty);
        return std::make_unique<ListTagAppearance>();
    case 5:
    case 6:
    case 7:
    case 8:
    case 10: return std::make_unique<ListTagAppearance>();
    case 12: return std::make_unique<BasicTagAppearance>();
    default: return nullptr;
    }
}

// Fills an identity from the store. The caller should pass a fresh one: the flags are replaced
// only if the tag has that property, and the list flags are then added to whatever is there.
bool LoadIdentity(const TagPropertyStore& store, int tag, TagIdentity& identity)
{
    if (tag <= 0 || !store.Record(tag)) return false;
    store.GetTagName(tag, identity.name, false);
    store.GetTagName(tag, identity.alias, true);
    // A tag without an alias gets its name as alias, so the alias can be compared and shown
    // without an empty case.
    if (identity.alias.IsEmpty()) identity.alias = identity.name;
    identity.kind = store.GetTagKind(tag);
    std::int32_t flags = 0;
    if (store.GetTagInt(tag, kTagFlagsProperty, flags)) identity.tagFlags = flags;
    if (identity.kind == TagPropertyStore::kKindList) {
        std::int32_t unused = 0;
        // A list counts as numbered if it has the numbering property or is the standard
        // "enumerate", which needs no property of its own. Only the presence of the property
        // matters, not its value. The bullet test below works the same way for "itemize".
        if (store.GetTagInt(tag, kNumberingProperty, unused) || identity.name == "enumerate") identity.tagFlags |= kNumberedListFlag;
        if (store.GetTagInt(tag, kBulletProperty, unused) || identity.name == "itemize") identity.tagFlags |= kBulletListFlag;
    }
    return true;
}

namespace {
constexpr char kMadePrefix[] = "QQQ";
}  // namespace

// Recognises names made by MakeInternalName by their prefix alone; EnsureAppearance uses this to
// find tags that were made in the dialog and applied earlier.
bool IsMadeInternalName(const TextString& name) { return name.view().starts_with(kMadePrefix); }

// Builds the internal name of a new tag from the name the author typed: "my_note 1" becomes
// "QQQmy-note1" and "a$b%" becomes "QQQaSbP". Different names can give the same result, as "a b"
// and "ab" both give "QQQab", which is why CopyTag compares the internal name as well.
TextString MakeInternalName(const TextString& name)
{
    std::string made = kMadePrefix;
    for (const char c : name.view()) {
        if (c == '_') made += '-';
        else if (c == '$') made += 'S';
        else if (c == '%') made += 'P';
        else if (c != ' ') made += c;
    }
    return TextString(made.c_str());
}

namespace {
constexpr unsigned kTagMarkText = 4302, kComponentMarkText = 4303;
// The names of the components, and of the kinds as formats taking the
// tag's name; a kind named by 0 has an empty name, one not listed none.
constexpr std::pair<int, unsigned> kCaptionComponents[] = {{1, 4282},  {2, 4283},  {3, 4284},  {4, 4293}, {5, 4294},
                                                           {6, 4295},  {7, 4287},  {8, 4288},  {9, 4289}, {10, 4290},
                                                           {11, 4291}, {12, 4292}, {13, 4285}, {14, 4286}};
// Indexed by the tag's kind, 0 to 12: kinds 1 and 2 share text 4296, and kinds 5 to 8 share 4299.
constexpr unsigned kCaptionKinds[] = {0, 4296, 4296, 4297, 4298, 4299, 4299, 4299, 4299, 4300, 0, 0, 4301};

TextString Trimmed(std::string_view text) { return TextString(asciitext::Trimmed(text).c_str()); }

// A format whose "%s" take the arguments in turn: the texts come from the
// resources and the names from the author, so no other conversion is read.
std::string Formatted(std::string_view format, const std::vector<std::string>& arguments)
{
    // For example "50%% of %s" with the argument "Note" gives "50% of Note". A "%s" with no
    // argument left adds nothing, and any other "%" is copied as it stands, also one at the very
    // end.
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%')) {
            if (format[i + 1] == '%') out += '%';
            else if (next < arguments.size()) out += arguments[next++];
            // Skips the second character of the pair; the loop itself steps over the "%".
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void ReplaceAll(std::string& text, const std::string& mark, const std::string& by)
{
    // An empty mark would be found at every position and the loop would not end.
    if (mark.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the mark itself
    // is not replaced again.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) text.replace(at, mark.size(), by);
}
}  // namespace

// The format is a pattern followed by up to four arguments, separated by "|". The marks for
// component and tag are replaced in the arguments only, and the pattern's "%s" then take those
// arguments in turn. Because the split is done first, a "|" or "%s" in a tag's name is shown as
// typed and does not disturb the caption.
TextString BuildCaption(const TextString& format, const TagAppearanceEntry& entry, int component)
{
    std::string componentText;
    for (const auto& [code, text] : kCaptionComponents)
        if (code == component) componentText = GetResText(text).c_str();
    std::string tagText;
    const int kind = entry.Identity().kind;
    // The kind comes from the document, so it is checked before it is used as an index. A kind out
    // of range leaves the tag text empty.
    if (kind >= 0 && kind < static_cast<int>(std::size(kCaptionKinds))) {
        const unsigned id = kCaptionKinds[kind];
        if (id != 0) tagText = Formatted(GetResText(id).c_str(), {entry.DisplayName().c_str()});
    }
    std::vector<std::string> pieces;
    std::string_view rest = format.view();
    for (int i = 0; i < 5; ++i) {
        const auto bar = rest.find('|');
        pieces.push_back(Trimmed(rest.substr(0, bar)).c_str());
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    // Missing arguments become empty strings, so the range passed on below exists even when the
    // format has no "|" at all. Anything after a fifth "|" was not read.
    pieces.resize(5);
    const std::string componentMark = GetResText(kComponentMarkText).c_str(), tagMark = GetResText(kTagMarkText).c_str();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // The component goes first, so a tag name that happens to contain the component mark is
        // not altered by this step.
        ReplaceAll(pieces[i], componentMark, componentText);
        ReplaceAll(pieces[i], tagMark, tagText);
    }
    return TextString(Formatted(pieces[0], {pieces.begin() + 1, pieces.end()}).c_str());
}

// ---- Entry -------------------------------------------------------------------------------

TagAppearanceEntry::TagAppearanceEntry(int tagId, const TagIdentity& identity) : tagId_(tagId), identity_(identity)
{
    // The defaults entry always has tag id 0 and a name from the resources, whatever the caller
    // passed.
    if (IsDefaults()) {
        tagId_ = 0;
        identity_ = TagIdentity{};
        identity_.name = GetResText(kDefaultsNameText);
        identity_.kind = kDefaultsKind;
    }
}

TagAppearanceEntry::TagAppearanceEntry(const TagAppearanceEntry& other) : tagId_(other.tagId_), identity_(other.identity_)
{
    *this = other;
}

// Copies deeply: the appearances and the start identity are owned through unique pointers, so each
// entry needs its own. CopyTag depends on this when it changes the copy without touching the
// source.
TagAppearanceEntry& TagAppearanceEntry::operator=(const TagAppearanceEntry& other)
{
    if (this == &other) return *this;
    tagId_ = other.tagId_;
    identity_ = other.identity_;
    created_ = other.created_;
    added_ = other.added_;
    startIdentity_ = other.startIdentity_ ? std::make_unique<TagIdentity>(*other.startIdentity_) : nullptr;
    appearance_ = other.appearance_ ? other.appearance_->Clone() : nullptr;
    startAppearance_ = other.startAppearance_ ? other.startAppearance_->Clone() : nullptr;
    return *this;
}

TextString TagAppearanceEntry::DisplayName() const { return identity_.DisplayName(); }

// Builds what is missing and resolves the inherited values again; it may be called repeatedly. The
// start copy is set only once, so later calls do not lose track of the author's changes. style and
// styleBase are the screen-tag file's store and defaults, both null when no file was read.
void TagAppearanceEntry::EnsureAppearance(const TagPropertyStore& store, const DefaultsTagAppearance& base, const TagPropertyStore* style,
                                          const DefaultsTagAppearance* styleBase)
{
    if (IsDefaults()) {
        // The entry edits its own copy of the defaults; the table's defaults change only when
        // DefaultsEdited takes the copy over.
        if (!appearance_) appearance_ = base.Clone();
    } else if (!appearance_) {
        appearance_ = CreateTagAppearance(identity_);
        // A kind without an appearance leaves the entry empty, with no start state either; callers
        // check Appearance().
        if (!appearance_) return;
        appearance_->InitFrom(base, identity_);
        appearance_->LoadForTag(store, tagId_);
    }
    appearance_->ResolveInherited(base);
    if (!startAppearance_ && style && styleBase) {
        if (IsDefaults()) {
            startAppearance_ = styleBase->Clone();
        } else if (const int styleTag = style->FindTagByName(identity_.name)) {
            // The start state comes from the file, so a tag whose values in the document differ
            // from the file counts as modified before the author edits anything.
            startAppearance_ = CreateTagAppearance(identity_);
            startAppearance_->InitFrom(*styleBase, identity_);
            startAppearance_->LoadForTag(*style, styleTag);
            // The document's defaults are used here, not the file's. Inherited attributes are then
            // resolved alike on both sides, and a difference in the defaults does not mark each
            // tag that follows them as modified.
            startAppearance_->ResolveInherited(base);
        } else if (!created_ && IsMadeInternalName(identity_.name)) {
            // Made in this dialog and applied earlier: only a save puts it
            // into the file. (Tags the document names without a section in
            // the file are made by the reader and are not offered.)
            added_ = true;
        }
    }
    // With no counterpart in a file, the state at this moment is the start. An edit made before
    // the first call would therefore not be seen as a change.
    if (!startAppearance_) startAppearance_ = appearance_->Clone();
    if (!IsDefaults() && !startIdentity_) startIdentity_ = std::make_unique<TagIdentity>(identity_);
}

void TagAppearanceEntry::Resolve(const DefaultsTagAppearance& base)
{
    // An entry not yet prepared needs nothing here, as EnsureAppearance resolves it against the
    // defaults of that time.
    if (!appearance_ || IsDefaults()) return;
    appearance_->ResolveInherited(base);
    // The start copy follows the defaults too: a change of the defaults is
    // not a change of this tag.
    if (startAppearance_) startAppearance_->ResolveInherited(base);
}

// Made and added tags count as modified even when nothing differs from their start copy, since the
// file does not hold them yet. For an entry that was never prepared, only these flags and a rename
// can count.
bool TagAppearanceEntry::IsModified() const
{
    if (created_ || added_) return true;
    if (appearance_ && startAppearance_ && !appearance_->IsEqual(startAppearance_.get())) return true;
    return !IsDefaults() && startIdentity_ && *startIdentity_ != identity_;
}

// Returns whether there was a start state to restore, not whether anything differed from it. The
// start copy is cloned, not moved, so that later edits can be compared and reverted again.
bool TagAppearanceEntry::RevertToStart()
{
    // A made tag has no start to go back to, nor has a tag added to the
    // document before: it stays the document's own.
    if (created_ || added_) return false;
    bool any = false;
    if (startAppearance_) {
        appearance_ = startAppearance_->Clone();
        any = true;
    }
    if (startIdentity_) {
        identity_ = *startIdentity_;
        any = true;
    }
    return any;
}

// Writes the alias if it was changed and those values that differ from the start copy. The start
// copy is left as it is: until ForgetChanges is called, the entry still counts as modified and a
// second save writes the same values again.
bool TagAppearanceEntry::SaveChanges(TagPropertyStore& store) const
{
    bool all = true;
    if (!IsDefaults() && startIdentity_ && startIdentity_->alias != identity_.alias) all = store.SetAlias(tagId_, identity_.alias);
    if (appearance_) all = appearance_->SaveForTag(store, tagId_, startAppearance_.get()) && all;
    return all;
}

// Creates the tag in the store and returns its number, or 0 if the entry was not made here, has no
// name, or the store gives no tag. Kind and flags are stored too, because LoadIdentity and the
// factory need them to build the same class of appearance next time.
int TagAppearanceEntry::SaveAsNew(TagPropertyStore& store)
{
    if (!created_ || identity_.name.IsEmpty()) return 0;
    const int tag = store.FindOrCreateTag(identity_.name);
    if (tag == 0) return 0;
    tagId_ = tag;
    store.SetTagProperty(tag, TagProp::kKind, TypedValue::Number(identity_.kind));
    if (identity_.tagFlags != 0) store.SetTagProperty(tag, kTagFlagsProperty, TypedValue::Number(identity_.tagFlags));
    store.SetAlias(tag, identity_.alias);
    // The null reference makes each value be written. The start copy must not be used: it was
    // cloned from the copied appearance, so a new tag without further edits would be stored
    // without its values.
    if (appearance_) appearance_->SaveForTag(store, tag, nullptr);
    return tag;
}

// To be called once the changes are saved. Clearing the two flags turns a made tag into an
// ordinary one, which RevertAll then no longer removes.
void TagAppearanceEntry::ForgetChanges()
{
    created_ = false;
    added_ = false;
    if (appearance_) startAppearance_ = appearance_->Clone();
    if (startIdentity_) *startIdentity_ = identity_;
}

// Only the alias changes; the internal name stays, since the tag is looked up by it in the
// screen-tag file. Returns false when nothing changes. Renaming back to the first alias makes the
// identity equal to its start again, so the entry no longer counts as renamed.
bool TagAppearanceEntry::Rename(const TextString& alias)
{
    if (IsDefaults() || alias == identity_.alias) return false;
    if (!startIdentity_) startIdentity_ = std::make_unique<TagIdentity>(identity_);
    identity_.alias = alias;
    return true;
}

// ---- Table -------------------------------------------------------------------------------

TagAppearanceTable::TagAppearanceTable(TagPropertyStore& store) : store_(store)
{
    defaults_.LoadDefaults(store);
    TagIdentity defaults;
    defaults.kind = kDefaultsKind;
    // The defaults entry must stay first: DefaultsEdited takes entries_.front() for it. New tags
    // are added at the end and only made tags are removed, which keeps it there.
    entries_.emplace_back(0, defaults);
    const TagTable& tags = store.Tags();
    // NextHandle(0) starts the walk, and a handle of 0 ends it.
    for (int tag = tags.NextHandle(0); tag != 0; tag = tags.NextHandle(tag)) {
        TagIdentity identity;
        if (!LoadIdentity(store, tag, identity) || !CreateTagAppearance(identity)) continue;
        entries_.emplace_back(tag, identity);
    }
}

namespace {

// Takes the alerts of a read that only compares: the document's own store
// has already told about its file.
class QuietAlerts : public AppAlertSink {
public:
    // Replaces the alert sink for the lifetime of the object and puts the previous one back in the
    // destructor, so the sink is restored on each way out of the scope.
    QuietAlerts() : previous_(SetAppAlertSink(this)) {}
    ~QuietAlerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned, const TextString&) override { return 0; }
    void PostAlertString(int, unsigned, const TextString&) override {}

private:
    AppAlertSink* previous_;
};

}  // namespace

// Reads the store's screen-tag file into a separate store, to serve as the start state. It has to
// run before entries are prepared, because those that already have a start copy keep it.
bool TagAppearanceTable::ReadStyleFile()
{
    // The old copy is dropped first, so after a failed read Prepare passes null and the entries
    // take their start from the document.
    style_.reset();
    if (store_.FileName().IsEmpty()) return false;
    auto style = std::make_unique<TagPropertyStore>();
    bool read = false;
    {
        const QuietAlerts quiet;
        read = style->ReadStyleFile(store_.FileName());
    }
    if (!read) return false;
    styleDefaults_.LoadDefaults(*style);
    style_ = std::move(style);
    return true;
}

void TagAppearanceTable::Prepare(TagAppearanceEntry& entry)
{
    entry.EnsureAppearance(store_, defaults_, style_.get(), style_ ? &styleDefaults_ : nullptr);
}

// Returns the first entry shown under this name, or null. The pointer refers to the table's own
// entry and must not be used after that entry is removed.
TagAppearanceEntry* TagAppearanceTable::Find(const TextString& displayName)
{
    for (TagAppearanceEntry& entry : entries_)
        if (entry.DisplayName() == displayName) return &entry;
    return nullptr;
}

// Makes a new tag from a text tag or heading and returns its entry; nothing is written to the
// store until SaveAll. Returns null if the source is missing or of another kind, the name is
// empty, or the name is already taken.
TagAppearanceEntry* TagAppearanceTable::CopyTag(const TextString& name, const TextString& sourceName)
{
    TagAppearanceEntry* source = Find(sourceName);
    if (!source || !source->IsTextKind() || name.IsEmpty()) return nullptr;
    const TextString internal = MakeInternalName(name);
    for (const TagAppearanceEntry& other : entries_) {
        const TagIdentity& id = other.Identity();
        if (other.IsDefaults()) continue;
        // The internal form is compared too: if "ab" was made before, "a b" is refused, because
        // both would be stored as "QQQab".
        if (id.alias == name || id.name == name || id.name == internal || other.DisplayName() == name) return nullptr;
    }
    // The source may never have been opened. Its appearance has to exist before the copy is taken,
    // since the lines below use the copy's appearance without a check.
    Prepare(*source);
    if (!source->Appearance()) return nullptr;
    TagAppearanceEntry copy(*source);
    copy.created_ = true;
    copy.identity_.alias = name;
    copy.identity_.name = internal;
    // A tag that names itself as owner must name itself in the copy as well. An owner that is some
    // other tag is kept.
    if (OwnerValue* owner = copy.appearance_->Owner(); owner && owner->ownerName == source->Identity().name) owner->ownerName = internal;
    // The start copies are taken after the renaming, so the new names do not look like edits; it
    // is created_ that marks the entry for saving.
    copy.startAppearance_ = copy.appearance_->Clone();
    copy.startIdentity_ = std::make_unique<TagIdentity>(copy.identity_);
    entries_.push_back(std::move(copy));
    return &entries_.back();
}

// To be called after each change of the defaults entry, otherwise the other tags go on showing the
// old inherited values. If that entry was never prepared, defaults_ stays as loaded and the tags
// are only resolved again.
void TagAppearanceTable::DefaultsEdited()
{
    TagAppearanceEntry& defaults = entries_.front();
    if (const TagAppearance* edited = defaults.Appearance()) defaults_.Assign(edited);
    for (TagAppearanceEntry& entry : entries_) entry.Resolve(defaults_);
}

bool TagAppearanceTable::AnyDiffers() const
{
    for (const TagAppearanceEntry& entry : entries_)
        if (entry.IsModified()) return true;
    return false;
}

// Writes the modified entries to the store and goes on after a failure, so the result is false if
// any of them failed. changedTags also lists tags whose save failed part-way, since some of their
// values may be in the store. A change of the defaults is reported through its own flag and not as
// tag 0.
bool TagAppearanceTable::SaveAll(std::vector<int>& changedTags, bool& defaultsChanged)
{
    bool all = true;
    defaultsChanged = false;
    changedTags.clear();
    for (TagAppearanceEntry& entry : entries_) {
        if (!entry.IsModified()) continue;
        if (entry.IsCreated()) {
            // A tag of its own: written whole, not as changes of the tag it
            // was copied from.
            const int tag = entry.SaveAsNew(store_);
            if (tag != 0) changedTags.push_back(tag);
            all = tag != 0 && all;
            continue;
        }
        all = entry.SaveChanges(store_) && all;
        // A tag added earlier is listed here even if SaveChanges had nothing to write for it.
        if (entry.IsDefaults()) defaultsChanged = true;
        else changedTags.push_back(entry.TagId());
    }
    return all;
}

void TagAppearanceTable::ForgetChanges()
{
    for (TagAppearanceEntry& entry : entries_) entry.ForgetChanges();
}

// Removes made entries and puts the others back to their start state. Pointers to removed entries
// are invalid afterwards, so a caller holding a current entry has to select it again.
void TagAppearanceTable::RevertAll()
{
    // Tags made in the dialog go: nothing of them is in the screen tag file.
    std::erase_if(entries_, [](const TagAppearanceEntry& entry) { return entry.IsCreated(); });
    for (TagAppearanceEntry& entry : entries_) entry.RevertToStart();
    // The defaults entry may just have been put back, so the table's defaults and the values the
    // tags inherit must follow it.
    DefaultsEdited();
}

}  // namespace tagappearance
