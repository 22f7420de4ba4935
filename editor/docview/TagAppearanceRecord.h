// The editing state of one tag's screen appearance while the user changes
// tag appearances: which tag it is, its appearance properties as they are
// edited, the earlier values to compare with and to go back to, and the
// changes still to be written into the document's tag store. The appearance
// model derives from the record and supplies the property objects, the
// display name and the storing; the document keeps its records between
// uses of the tag appearance command.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"

class TagProperties;
class TagAppearanceRecord;

// Which tag a record stands for.
class TagDescription {
public:
    // The kind of the default entry, and the first kinds that are
    // paragraph-like (1 to 3).
    static constexpr std::uint32_t kDefaultKind = 13;
    // Value bit of a description shown under its display name.
    static constexpr std::uint32_t kDisplayNameBit = 0x40;

    TagDescription() = default;
    TagDescription(std::uint32_t tagId, const TextString& name, const TextString& text, std::uint32_t kind, std::uint32_t value);
    TagDescription(const TagDescription&) = default;
    TagDescription& operator=(const TagDescription&) = default;
    virtual ~TagDescription();

    // The text when it has one, else the name.
    virtual void GetDisplayText(TextString& out) const;
    // Equal in every field (the texts compared as the tag store compares
    // names: exactly).
    bool operator==(const TagDescription& other) const;
    bool operator!=(const TagDescription& other) const { return !(*this == other); }

    std::uint32_t tagId = 0;
    TextString name;
    TextString text;
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
};

// An appearance property object of the appearance model, as far as a
// record uses it. a is the model's argument handed through the record.
class AppearanceProperty {
public:
    virtual ~AppearanceProperty();
    virtual std::unique_ptr<AppearanceProperty> Clone() const = 0;
    virtual void Assign(const AppearanceProperty& other) = 0;
    virtual bool Equals(const AppearanceProperty& other) const = 0;
    virtual bool FirstTest(std::int32_t a) const = 0;
    virtual bool SecondTest(std::uint32_t kind) const = 0;
    // A new object is bound to its source and record, then initialised.
    virtual void Bind(const AppearanceProperty* source, TagAppearanceRecord& record) = 0;
    virtual void Initialise(std::int32_t a, std::uint32_t owner) = 0;
    // Takes the values of source.
    virtual void Update(const AppearanceProperty* source) = 0;
    // Writes the values into the tag store for owner.
    virtual bool Store(TagProperties* store, std::uint32_t owner, std::int32_t a) = 0;
};

// The two texts of the default entry and the text every default record
// shows.
struct AppearanceDefaultTexts {
    TextString name;
    TextString text;
    TextString display;
};

class TagAppearanceRecord {
public:
    // Flag bits set from outside; bit 1 also counts as a change.
    static constexpr std::uint32_t kFlag0 = 1;
    static constexpr std::uint32_t kFlag1 = 2;

    // A record of kind 13 is the default entry and takes the default
    // texts (kind 13, value 0, tag id 0).
    TagAppearanceRecord(std::uint32_t owner, const TextString& name, const TextString& text, std::uint32_t kind, std::uint32_t value,
                        const AppearanceDefaultTexts& defaults);
    TagAppearanceRecord(const TagAppearanceRecord&) = delete;
    TagAppearanceRecord& operator=(const TagAppearanceRecord&) = delete;
    virtual ~TagAppearanceRecord();

    // A new record of the same owner and description, with nothing edited.
    virtual std::unique_ptr<TagAppearanceRecord> Clone() const;
    // A clone carrying the changes that are to be applied (or undone).
    virtual std::unique_ptr<TagAppearanceRecord> MakeChangeRecord() const;
    // A clone carrying only the property change; null without one.
    virtual std::unique_ptr<TagAppearanceRecord> MakePropertyChangeRecord() const;

    virtual bool IsDefault() const { return isDefault_ != 0; }
    virtual bool TestProperty(std::int32_t a) const;
    virtual bool TestPropertyKind(std::uint32_t kind) const;
    virtual bool IsParagraphKind() const;
    virtual bool IsChangePending() const;
    virtual bool WouldChange() const;
    virtual bool IsChanged() const;
    virtual bool Flag0() const { return (flags_ & kFlag0) != 0; }
    virtual bool Flag1() const { return (flags_ & kFlag1) != 0; }
    virtual bool TextWillChange() const;
    virtual bool TextChanged() const;
    virtual void GetDisplayText(TextString& out) const;
    // The appearance model's name for the entry; here the display text.
    virtual void GetDisplayName(TextString& out) const;
    virtual std::uint32_t GetOwner() const { return owner_; }
    virtual std::uint32_t GetValue() const { return description_.value; }
    virtual const AppearanceProperty* GetEffectiveNewProperties() const;
    virtual const TagDescription* GetEffectiveDescription() const;

    virtual bool SetText(const TextString& text);
    virtual void SetOwner(std::uint32_t owner) { owner_ = owner; }
    virtual void SetName(const TextString& name);
    // Sets the text, keeping the description from before the first change;
    // whether the text differed.
    virtual bool SetTextTracked(const TextString& text);

    // Starts editing: the properties are made (or, for the default entry,
    // taken from source) and take source's values; what they were, and the
    // description, are kept to compare with.
    virtual void BeginEdit(std::int32_t a, const AppearanceProperty* source);
    virtual void EndEditIfUnchanged();
    // Puts the kept values back; false when nothing was kept.
    virtual bool Revert(std::int32_t a);
    // Writes the pending changes into the tag store and ends editing; the
    // result of the model's storing of the record.
    virtual bool Commit(TagProperties* store, std::int32_t a);

    virtual void FreeProperties() { properties_.reset(); }
    virtual void FreeSavedProperties() { savedProperties_.reset(); }
    virtual void FreeNewProperties() { newProperties_.reset(); }
    virtual void SetProperties(const AppearanceProperty* object) { SetSlot(properties_, object); }
    virtual void SetSavedProperties(const AppearanceProperty* object) { SetSlot(savedProperties_, object); }
    virtual void SetNewProperties(const AppearanceProperty* object) { SetSlot(newProperties_, object); }
    virtual void SetSavedDescription(const TagDescription* description) { SetSlot(savedDescription_, description); }
    virtual void SetNewDescription(const TagDescription* description) { SetSlot(newDescription_, description); }
    virtual void FreeSavedDescription() { savedDescription_.reset(); }
    virtual void FreeNewDescription() { newDescription_.reset(); }
    virtual void AddFlags(std::uint32_t bits) { flags_ |= bits; }

    std::uint32_t Flags() const { return flags_; }
    const TagDescription& Description() const { return description_; }
    const TagDescription* SavedDescription() const { return savedDescription_.get(); }
    const TagDescription* NewDescription() const { return newDescription_.get(); }
    const AppearanceProperty* Properties() const { return properties_.get(); }
    const AppearanceProperty* SavedProperties() const { return savedProperties_.get(); }
    const AppearanceProperty* NewProperties() const { return newProperties_.get(); }

protected:
    // The appearance model's part: a new record of its own class for an
    // owner (its description is then set by the caller), the property
    // object a record edits, and the storing of a description and of the
    // record.
    virtual std::unique_ptr<TagAppearanceRecord> MakeRecord(std::uint32_t owner) const = 0;
    virtual std::unique_ptr<AppearanceProperty> CreateProperties() = 0;
    virtual bool StoreDescription(TagProperties* store, const TagDescription& description, std::int32_t a) = 0;
    virtual bool StoreRecord(TagProperties* store, std::int32_t a) = 0;

    const AppearanceDefaultTexts& Defaults() const { return defaults_; }

private:
    static void SetSlot(std::unique_ptr<AppearanceProperty>& slot, const AppearanceProperty* object);
    static void SetSlot(std::unique_ptr<TagDescription>& slot, const TagDescription* description);
    static bool Differ(const AppearanceProperty& a, const AppearanceProperty& b) { return !a.Equals(b); }
    // The kind-13 rule of construction and cloning.
    void TakeDefaultWhenKind13();

    std::uint32_t owner_ = 0;
    std::uint32_t flags_ = 0;
    std::uint8_t isDefault_ = 0;
    TagDescription description_;
    std::unique_ptr<TagDescription> savedDescription_;
    std::unique_ptr<TagDescription> newDescription_;
    std::unique_ptr<AppearanceProperty> properties_;
    std::unique_ptr<AppearanceProperty> savedProperties_;
    std::unique_ptr<AppearanceProperty> newProperties_;
    AppearanceDefaultTexts defaults_;
};
