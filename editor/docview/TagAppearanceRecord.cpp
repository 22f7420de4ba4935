/*
 * Holds one tag's appearance in up to three versions, current, saved and new, and answers
 * questions by comparing them. BeginEdit fills the current properties and keeps saved copies the
 * first time. IsChanged then compares saved with current, EndEditIfUnchanged drops both when
 * nothing differs, and Revert copies the saved values back. New values are changes still to be
 * stored: Commit writes them to the store, frees the edit copies and stores the record last.
 * MakeChangeRecord and MakePropertyChangeRecord hand such changes over in a separate clone.
 */
#include "TagAppearanceRecord.h"

TagDescription::TagDescription(std::uint32_t tagId_, const TextString& name_, const TextString& text_, std::uint32_t kind_,
                               std::uint32_t value_)
    : tagId(tagId_), name(name_), text(text_), kind(kind_), value(value_)
{}

TagDescription::~TagDescription() = default;

void TagDescription::GetDisplayText(TextString& out) const { out = text.IsEmpty() ? name : text; }

bool TagDescription::operator==(const TagDescription& other) const
{
    return tagId == other.tagId && name == other.name && text == other.text && kind == other.kind && value == other.value;
}

AppearanceProperty::~AppearanceProperty() = default;

TagAppearanceRecord::TagAppearanceRecord(std::uint32_t owner, const TextString& name, const TextString& text, std::uint32_t kind,
                                         std::uint32_t value, const AppearanceDefaultTexts& defaults)
    : owner_(owner), description_(0, name, text, kind, value), defaults_(defaults)
{
    TakeDefaultWhenKind13();
}

TagAppearanceRecord::~TagAppearanceRecord()
{
    // The edit copies go before the description they were made from.
    newProperties_.reset();
    savedProperties_.reset();
    properties_.reset();
    newDescription_.reset();
    savedDescription_.reset();
}

// Runs after the description is set, in the constructor and in Clone, since it tests the kind
// found there. Tag id and value become 0; the owner is left alone.
void TagAppearanceRecord::TakeDefaultWhenKind13()
{
    if (description_.kind != TagDescription::kDefaultKind) return;
    isDefault_ = 1;
    description_ = TagDescription(0, defaults_.name, defaults_.text, TagDescription::kDefaultKind, 0);
}

// A filled slot is assigned in place rather than replaced, so a pointer obtained earlier from
// Properties() still points to the live object. Passing null empties the slot.
void TagAppearanceRecord::SetSlot(std::unique_ptr<AppearanceProperty>& slot, const AppearanceProperty* object)
{
    if (!object) slot.reset();
    else if (slot) slot->Assign(*object);
    else slot = object->Clone();
}

void TagAppearanceRecord::SetSlot(std::unique_ptr<TagDescription>& slot, const TagDescription* description)
{
    if (!description) slot.reset();
    else if (slot) *slot = *description;
    else slot = std::make_unique<TagDescription>(*description);
}

// MakeRecord supplies the derived class. The clone's flags, default mark and edit slots are then
// cleared, and the kind-13 rule is applied again because the description was copied.
std::unique_ptr<TagAppearanceRecord> TagAppearanceRecord::Clone() const
{
    std::unique_ptr<TagAppearanceRecord> clone = MakeRecord(owner_);
    if (!clone) return nullptr;
    clone->owner_ = owner_;
    clone->flags_ = 0;
    clone->isDefault_ = 0;
    clone->description_ = description_;
    clone->savedDescription_.reset();
    clone->newDescription_.reset();
    clone->properties_.reset();
    clone->savedProperties_.reset();
    clone->newProperties_.reset();
    clone->TakeDefaultWhenKind13();
    return clone;
}

// New values win. Without them, a changed record hands over its saved values as the new ones, so
// applying the result leads back to the state before the edit.
std::unique_ptr<TagAppearanceRecord> TagAppearanceRecord::MakeChangeRecord() const
{
    std::unique_ptr<TagAppearanceRecord> change = Clone();
    if (!change) return nullptr;
    if (newProperties_) change->SetNewProperties(newProperties_.get());
    else if (IsChanged()) change->SetNewProperties(savedProperties_.get());
    if (newDescription_) change->SetNewDescription(newDescription_.get());
    else if (savedDescription_ && *savedDescription_ != description_) change->SetNewDescription(savedDescription_.get());
    if (Flag0()) change->AddFlags(kFlag0);
    return change;
}

std::unique_ptr<TagAppearanceRecord> TagAppearanceRecord::MakePropertyChangeRecord() const
{
    if (!newProperties_) return nullptr;
    std::unique_ptr<TagAppearanceRecord> change = Clone();
    if (!change) return nullptr;
    change->SetNewProperties(newProperties_.get());
    if (newDescription_) change->SetNewDescription(newDescription_.get());
    if (Flag0()) change->AddFlags(kFlag0);
    return change;
}

bool TagAppearanceRecord::TestProperty(std::int32_t a) const { return properties_ && properties_->FirstTest(a); }

bool TagAppearanceRecord::TestPropertyKind(std::uint32_t kind) const
{
    if (kind == 13 || kind == 14) return false;
    return properties_ && properties_->SecondTest(kind);
}

bool TagAppearanceRecord::IsParagraphKind() const { return !IsDefault() && description_.kind >= 1 && description_.kind <= 3; }

bool TagAppearanceRecord::IsChangePending() const
{
    if (!IsDefault() && newDescription_) return true;
    if (flags_ == kFlag0) return true;
    return newProperties_ && (!savedProperties_ || Differ(*savedProperties_, *newProperties_));
}

// Without new properties the question becomes whether an edit or a flag is already there. With
// them, missing current properties count as a difference.
bool TagAppearanceRecord::WouldChange() const
{
    if (!newProperties_) return IsChanged() || flags_ != 0;
    return !properties_ || Differ(*properties_, *newProperties_);
}

bool TagAppearanceRecord::IsChanged() const
{
    if (savedProperties_ && properties_ && Differ(*savedProperties_, *properties_)) return true;
    if (!IsDefault() && savedDescription_ && *savedDescription_ != description_) return true;
    return Flag1();
}

bool TagAppearanceRecord::TextWillChange() const
{
    if (newDescription_ && newDescription_->text != description_.text) return true;
    return TextChanged();
}

bool TagAppearanceRecord::TextChanged() const { return savedDescription_ && savedDescription_->text != description_.text; }

void TagAppearanceRecord::GetDisplayText(TextString& out) const
{
    if (IsDefault()) out = defaults_.display;
    else description_.GetDisplayText(out);
}

void TagAppearanceRecord::GetDisplayName(TextString& out) const { GetDisplayText(out); }

const AppearanceProperty* TagAppearanceRecord::GetEffectiveNewProperties() const
{
    if (newProperties_) return newProperties_.get();
    if (savedProperties_ && !IsChangePending()) return savedProperties_.get();
    return nullptr;
}

const TagDescription* TagAppearanceRecord::GetEffectiveDescription() const
{
    return newDescription_ ? newDescription_.get() : savedDescription_.get();
}

bool TagAppearanceRecord::SetText(const TextString& text)
{
    description_.text = text;
    return true;
}

void TagAppearanceRecord::SetName(const TextString& name)
{
    if (!IsDefault()) description_.name = name;
}

// The description is saved before the first differing text only. After "a" is set to "b" and then
// "c", the saved text is still "a", which is what Revert restores.
bool TagAppearanceRecord::SetTextTracked(const TextString& text)
{
    if (text == description_.text) return false;
    if (!savedDescription_) SetSavedDescription(&description_);
    description_.text = text;
    return true;
}

void TagAppearanceRecord::BeginEdit(std::int32_t a, const AppearanceProperty* source)
{
    if (IsDefault()) {
        SetProperties(source);
    } else if (!properties_) {
        properties_ = CreateProperties();
        if (properties_) {
            properties_->Bind(source, *this);
            properties_->Initialise(a, owner_);
        }
    }
    if (properties_) properties_->Update(source);
    // Taken after Update, so the saved copy holds source's values and a fresh edit starts out
    // unchanged. A second BeginEdit keeps the first copy.
    if (!savedProperties_) SetSavedProperties(properties_.get());
    if (!IsDefault() && !savedDescription_) SetSavedDescription(&description_);
}

// New properties and a new description are kept, because they wait for Commit.
void TagAppearanceRecord::EndEditIfUnchanged()
{
    if (IsChanged()) return;
    FreeSavedProperties();
    FreeProperties();
    FreeSavedDescription();
}

// The saved copies stay in their slots, so a later edit is still compared with the same starting
// point.
bool TagAppearanceRecord::Revert(std::int32_t)
{
    bool reverted = false;
    if (savedProperties_) {
        SetProperties(savedProperties_.get());
        reverted = true;
    }
    if (savedDescription_) {
        description_ = *savedDescription_;
        reverted = true;
    }
    return reverted;
}

bool TagAppearanceRecord::Commit(TagProperties* store, std::int32_t a)
{
    if (newProperties_) {
        newProperties_->Store(store, owner_, a);
        FreeNewProperties();
    }
    if (newDescription_) {
        StoreDescription(store, *newDescription_, a);
        FreeNewDescription();
    }
    // Freed before StoreRecord, which therefore runs with the saved, new and current property
    // slots empty.
    FreeSavedProperties();
    FreeSavedDescription();
    FreeProperties();
    return StoreRecord(store, a);
}
