// A tag's appearance as the tag appearance dialog edits it: who the tag is
// (its identity), the appearance object of the tag's kind made of the values
// of TagAppearanceValues.h, the document-wide defaults that every appearance
// inherits from while the dialog is open, and one entry per tag that keeps
// the appearance as it was when editing began, so that a change can be
// told, undone and written back to the tag store.
#pragma once

#include <memory>
#include <vector>

#include "TagAppearanceValues.h"
#include "TextString.h"

class TagPropertyStore;

namespace tagappearance {

// Kind of the defaults entry (no tag has it).
constexpr int kDefaultsKind = 13;
// Tag flag bits of a list tag's identity.
constexpr int kNumberedListFlag = 0x400, kBulletListFlag = 0x800;
// Tag property ids of a tag's identity.
constexpr int kTagFlagsProperty = TagProp::kFlags, kNumberingProperty = TagProp::kListNumbering, kBulletProperty = TagProp::kListBullets;
constexpr int kAliasProperty = TagProp::kAlias;

// Property codes of the edit dispatcher: the font, the math style, the
// paragraph, the owner, the mathematics, the components and the document's
// own values (the defaults only).
constexpr int kPropertyFont = 1, kPropertyMathStyle = 2, kPropertyParagraph = 3, kPropertyOwner = 4, kPropertyMath = 5,
              kPropertyComponents = 6, kPropertyDocument = 7;

struct TagIdentity {
    int reserved = 0;
    TextString name;
    TextString alias;
    int kind = 0;
    int tagFlags = 0;

    const TextString& DisplayName() const { return alias.IsEmpty() ? name : alias; }
    bool operator==(const TagIdentity& other) const
    {
        return reserved == other.reserved && name == other.name && alias == other.alias && kind == other.kind && tagFlags == other.tagFlags;
    }
    bool operator!=(const TagIdentity& other) const { return !(*this == other); }
};

class DefaultsTagAppearance;

// The appearance object of one tag. The classes differ in the values they
// hold; every operation walks the values the class has.
class TagAppearance {
public:
    virtual ~TagAppearance() = default;
    virtual std::unique_ptr<TagAppearance> Clone() const = 0;

    virtual bool LoadForTag(const TagPropertyStore& store, int tag) = 0;
    // Writes the values that differ from the reference's (every value
    // without one), so that what the author left alone stays in the store
    // as it was; true when every write succeeded.
    virtual bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const = 0;
    // Every value starts from the defaults' value, wholly inherited; the
    // owner takes the entry's name and kind.
    virtual void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) = 0;
    // Inherited attributes from base, then unset ones from this object's
    // own font and math style.
    virtual void ResolveInherited(const DefaultsTagAppearance& base) = 0;
    virtual bool IsEqual(const TagAppearance* other) const = 0;
    // A full copy of other; false (nothing changed) when other is missing or
    // of another class.
    virtual bool Assign(const TagAppearance* other) = 0;

    virtual bool SupportsProperty(int code) const = 0;
    virtual bool SupportsComponent(int code) const = 0;

    // The values the dialogs edit; null where the class has none.
    virtual FontValue* Font() { return nullptr; }
    virtual MathStyleValue* MathStyle() { return nullptr; }
    virtual ParagraphValue* Paragraph() { return nullptr; }
    virtual MathValue* Math() { return nullptr; }
    // Components 4 to 6.
    virtual SpacingValue* Spacing(int component)
    {
        (void)component;
        return nullptr;
    }
    // Components 2 and 3.
    virtual ElementSpacingValue* ElementSpacing(int component)
    {
        (void)component;
        return nullptr;
    }
    // Components 7 to 12.
    virtual ElementValue* Element(int component)
    {
        (void)component;
        return nullptr;
    }
    virtual OwnerValue* Owner() { return nullptr; }
    // Component 1: the list labels of an environment or list.
    virtual ListValue* List() { return nullptr; }
    // The numbering formats or bullets of a numbered or bulleted list.
    virtual ListTextsValue* ListTexts() { return nullptr; }

    const FontValue* Font() const { return const_cast<TagAppearance*>(this)->Font(); }
    const MathStyleValue* MathStyle() const { return const_cast<TagAppearance*>(this)->MathStyle(); }
    const SpacingValue* Spacing(int component) const { return const_cast<TagAppearance*>(this)->Spacing(component); }
};

// The font, the six elements and the owner: every tag with an appearance.
class BasicTagAppearance : public TagAppearance {
public:
    BasicTagAppearance();
    std::unique_ptr<TagAppearance> Clone() const override { return std::make_unique<BasicTagAppearance>(*this); }
    bool LoadForTag(const TagPropertyStore& store, int tag) override;
    bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const override;
    void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) override;
    void ResolveInherited(const DefaultsTagAppearance& base) override;
    bool IsEqual(const TagAppearance* other) const override;
    bool Assign(const TagAppearance* other) override;
    bool SupportsProperty(int code) const override;
    bool SupportsComponent(int code) const override { return code >= 7 && code <= 12; }
    FontValue* Font() override { return &font; }
    ElementValue* Element(int component) override;
    OwnerValue* Owner() override { return &owner; }

    FontValue font{0};
    ElementValue elements[6] = {ElementValue(7), ElementValue(8), ElementValue(9), ElementValue(10), ElementValue(11), ElementValue(12)};
    OwnerValue owner;
};

// A text tag: adds the look of the mathematics inside it.
class TextTagAppearance : public BasicTagAppearance {
public:
    std::unique_ptr<TagAppearance> Clone() const override { return std::make_unique<TextTagAppearance>(*this); }
    bool LoadForTag(const TagPropertyStore& store, int tag) override;
    bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const override;
    void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) override;
    void ResolveInherited(const DefaultsTagAppearance& base) override;
    bool IsEqual(const TagAppearance* other) const override;
    bool Assign(const TagAppearance* other) override;
    bool SupportsProperty(int code) const override;
    MathStyleValue* MathStyle() override { return &mathStyle; }

    MathStyleValue mathStyle{0};
};

// A paragraph tag (and the environments and lists, which are paragraphs
// here): adds the paragraph, its mathematics and three spacings.
class ParagraphTagAppearance : public BasicTagAppearance {
public:
    ParagraphTagAppearance();
    std::unique_ptr<TagAppearance> Clone() const override { return std::make_unique<ParagraphTagAppearance>(*this); }
    bool LoadForTag(const TagPropertyStore& store, int tag) override;
    bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const override;
    void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) override;
    void ResolveInherited(const DefaultsTagAppearance& base) override;
    bool IsEqual(const TagAppearance* other) const override;
    bool Assign(const TagAppearance* other) override;
    bool SupportsProperty(int code) const override;
    bool SupportsComponent(int code) const override { return code >= 2 && code <= 12; }
    MathStyleValue* MathStyle() override { return &math.mathStyle; }
    ParagraphValue* Paragraph() override { return &paragraph; }
    MathValue* Math() override { return &math; }
    SpacingValue* Spacing(int component) override;
    ElementSpacingValue* ElementSpacing(int component) override;

    ParagraphValue paragraph;
    MathValue math;
    SpacingValue spacing[3] = {SpacingValue(4), SpacingValue(5), SpacingValue(6)};
    ElementSpacingValue elementSpacing[2] = {ElementSpacingValue(2), ElementSpacingValue(3)};
};

// An environment or list tag: adds the list labels (component 1).
class ListTagAppearance : public ParagraphTagAppearance {
public:
    std::unique_ptr<TagAppearance> Clone() const override { return std::make_unique<ListTagAppearance>(*this); }
    bool LoadForTag(const TagPropertyStore& store, int tag) override;
    bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const override;
    void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) override;
    void ResolveInherited(const DefaultsTagAppearance& base) override;
    bool IsEqual(const TagAppearance* other) const override;
    bool Assign(const TagAppearance* other) override;
    bool SupportsComponent(int code) const override { return code == 1 || ParagraphTagAppearance::SupportsComponent(code); }
    ListValue* List() override { return &list; }

    ListValue list;
};

// A numbered list (property 5738) or a bulleted one (5739): adds the texts
// of its four levels.
class ListTextsTagAppearance : public ListTagAppearance {
public:
    explicit ListTextsTagAppearance(int property) : texts(property) {}
    std::unique_ptr<TagAppearance> Clone() const override { return std::make_unique<ListTextsTagAppearance>(*this); }
    bool LoadForTag(const TagPropertyStore& store, int tag) override;
    bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const override;
    void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) override;
    void ResolveInherited(const DefaultsTagAppearance& base) override;
    bool IsEqual(const TagAppearance* other) const override;
    bool Assign(const TagAppearance* other) override;
    ListTextsValue* ListTexts() override { return &texts; }

    ListTextsValue texts;
};

// The document-wide defaults: one value of every kind, loaded from and
// saved to the store's defaults. It is the base of every tag's appearance.
class DefaultsTagAppearance : public ParagraphTagAppearance {
public:
    DefaultsTagAppearance();
    std::unique_ptr<TagAppearance> Clone() const override { return std::make_unique<DefaultsTagAppearance>(*this); }
    bool LoadDefaults(const TagPropertyStore& store);
    bool SaveDefaults(TagPropertyStore& store, const TagAppearance* reference = nullptr) const;
    // The defaults belong to no tag: these load and save the defaults.
    bool LoadForTag(const TagPropertyStore& store, int tag) override;
    bool SaveForTag(TagPropertyStore& store, int tag, const TagAppearance* reference = nullptr) const override;
    void InitFrom(const DefaultsTagAppearance& base, const TagIdentity& identity) override;
    void ResolveInherited(const DefaultsTagAppearance& base) override { (void)base; }
    bool IsEqual(const TagAppearance* other) const override;
    bool Assign(const TagAppearance* other) override;
    bool SupportsProperty(int code) const override;
    MathStyleValue* MathStyle() override { return &mathStyle; }
    bool SupportsComponent(int code) const override { return code == 1 || ParagraphTagAppearance::SupportsComponent(code); }
    ListValue* List() override { return &list; }
    // The document's numbering formats or bullets (by property).
    ListTextsValue* Texts(int property) { return property == kNumberingProperty ? &document.numbering : &document.bullets; }
    const ListTextsValue* Texts(int property) const { return const_cast<DefaultsTagAppearance*>(this)->Texts(property); }

    MathStyleValue mathStyle{0};
    ListValue list;
    DocumentValue document;
};

// The appearance class of a tag kind: text kinds 1 and 2, paragraphs 3 and
// 4, environments and lists 5 to 10 (a list flagged numbered or bulleted
// with its level texts), kind 12 the basic one; nothing for a context tag
// (11), the defaults and unknown kinds.
std::unique_ptr<TagAppearance> CreateTagAppearance(const TagIdentity& identity);

// The identity of a tag in the store (its alias, or its name when it has
// none; list flags for kind 9 from the numbering and bullet properties or
// the names "enumerate" and "itemize"). False for an unknown tag.
bool LoadIdentity(const TagPropertyStore& store, int tag, TagIdentity& identity);

// The internal name of a tag the author makes under a new name: "QQQ" and
// the name, with "_" made "-", "$" made "S", blanks dropped and "%" made
// "P", so that it can stand as a section name of a screen tag file.
TextString MakeInternalName(const TextString& name);
// Whether an internal name is one MakeInternalName made.
bool IsMadeInternalName(const TextString& name);

class TagAppearanceEntry;
// The caption of a dialog that edits one value (of a component, 0 for none)
// of an entry, made from a template of up to five "|"-separated pieces: the
// first is the format, each "%s" in it taking the next piece, in which the
// component mark stands for the component's name and the tag mark for the
// entry named with its kind ("the heading %s"). "%%" is a percent sign;
// a "%s" without a piece left takes nothing.
TextString BuildCaption(const TextString& format, const TagAppearanceEntry& entry, int component);

// One tag (or the defaults) while the dialog is open.
class TagAppearanceEntry {
public:
    TagAppearanceEntry(int tagId, const TagIdentity& identity);
    TagAppearanceEntry(const TagAppearanceEntry& other);
    TagAppearanceEntry& operator=(const TagAppearanceEntry& other);

    bool IsDefaults() const { return identity_.kind == kDefaultsKind; }
    // Made in the dialog as a copy of another tag: not in the store until
    // the changes are applied.
    bool IsCreated() const { return created_; }
    // In the document's tags but not in the screen tag file they were read
    // from (made and applied without a save): offered for saving.
    bool IsAdded() const { return added_; }
    // A new tag can be made from a text tag or a paragraph heading.
    bool IsTextKind() const { return !IsDefaults() && identity_.kind >= 1 && identity_.kind <= 3; }
    int TagId() const { return tagId_; }
    const TagIdentity& Identity() const { return identity_; }
    TextString DisplayName() const;
    TagAppearance* Appearance() { return appearance_.get(); }
    const TagAppearance* StartAppearance() const { return startAppearance_.get(); }

    // Creates and loads the appearance (the defaults entry takes a copy of
    // base), resolves what it inherits and keeps the start copy: the tag as
    // the screen tag file has it when that is given (style, with its
    // defaults styleBase) and holds the tag, else the tag as loaded; a tag
    // made in the dialog that the file does not hold counts as added.
    void EnsureAppearance(const TagPropertyStore& store, const DefaultsTagAppearance& base, const TagPropertyStore* style = nullptr,
                          const DefaultsTagAppearance* styleBase = nullptr);
    // After an edit of base: inherited attributes follow it again.
    void Resolve(const DefaultsTagAppearance& base);
    bool IsModified() const;
    // The appearance and identity as they were when editing began; true
    // when there was a start copy.
    bool RevertToStart();
    // Writes a changed alias and the appearance to the tag; true when every
    // write succeeded.
    bool SaveChanges(TagPropertyStore& store) const;
    // A created entry: its tag is made in the store (found again when an
    // earlier apply made it) and given the whole identity and appearance;
    // the tag's id, 0 when it could not be made.
    int SaveAsNew(TagPropertyStore& store);
    // The start copy becomes the current state (after a save).
    void ForgetChanges();
    bool Rename(const TextString& alias);
    bool CanEditProperty(int code) const { return appearance_ && code != kPropertyComponents && appearance_->SupportsProperty(code); }
    bool CanEditComponent(int code) const { return appearance_ && code != 13 && code != 14 && appearance_->SupportsComponent(code); }

private:
    friend class TagAppearanceTable;
    int tagId_;
    TagIdentity identity_;
    bool created_ = false;
    bool added_ = false;
    std::unique_ptr<TagIdentity> startIdentity_;
    std::unique_ptr<TagAppearance> appearance_;
    std::unique_ptr<TagAppearance> startAppearance_;
};

// Every tag of a store that has an appearance, with the defaults entry
// first, and the defaults appearance they inherit from.
class TagAppearanceTable {
public:
    explicit TagAppearanceTable(TagPropertyStore& store);
    TagPropertyStore& Store() { return store_; }
    // Reads the screen tag file the store was read from: what the entries
    // are compared with, so that changes applied to the document earlier
    // can still be saved or undone. False (entries compared with the store)
    // when it cannot be read.
    bool ReadStyleFile();
    // Prepares an entry for showing and editing.
    void Prepare(TagAppearanceEntry& entry);
    DefaultsTagAppearance& Defaults() { return defaults_; }
    std::vector<TagAppearanceEntry>& Entries() { return entries_; }
    // The entry of a display name, or null.
    TagAppearanceEntry* Find(const TextString& displayName);
    // A new tag shown as name, a copy of source's identity and appearance
    // under the internal name MakeInternalName gives (the copy's owner
    // follows when it named source). Null, and nothing added, when source is
    // not of a text kind or another entry has that name, alias or internal
    // name.
    // Entries may move: pointers to them are to be found again.
    TagAppearanceEntry* CopyTag(const TextString& name, const TextString& sourceName);
    // After the defaults entry was edited: the defaults take its appearance
    // and every loaded entry follows them.
    void DefaultsEdited();
    bool AnyDiffers() const;
    // Writes every changed entry to the store: the ids of the changed tags
    // and whether the defaults changed.
    bool SaveAll(std::vector<int>& changedTags, bool& defaultsChanged);
    void ForgetChanges();
    // Every entry back to its start.
    void RevertAll();

private:
    TagPropertyStore& store_;
    std::unique_ptr<TagPropertyStore> style_;
    DefaultsTagAppearance styleDefaults_;
    DefaultsTagAppearance defaults_;
    std::vector<TagAppearanceEntry> entries_;
};

}  // namespace tagappearance
