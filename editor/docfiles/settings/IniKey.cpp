// IniKey: names, instance suffixes and comparison of setting addresses.
#include "settings/IniKey.h"

#include "TextConvert.h"

namespace {

// The name of one part: its own text when not empty, else the string of
// its id.
void PartName(const TextString& name, int id, TextString& out)
{
    if (!name.IsEmpty()) {
        out = name;
        return;
    }
    out.Empty();
    if (id != 0) LoadResText(out, static_cast<unsigned>(id));
}

// Whether two parts (section or key) name the same thing: two names by
// text, two ids by number, an id and a name by the id's text. A part that
// names nothing matches nothing.
bool SamePart(const TextString& nameA, int idA, const TextString& nameB, int idB)
{
    const bool namedA = !nameA.IsEmpty();
    const bool namedB = !nameB.IsEmpty();
    if (namedA && namedB) return nameA == nameB;
    if (!namedA && !namedB) return idA != 0 && idA == idB;
    if (namedA && idB != 0) return GetResText(static_cast<unsigned>(idB)) == nameA;
    if (namedB && idA != 0) return GetResText(static_cast<unsigned>(idA)) == nameB;
    return false;
}

}  // namespace

IniKey::IniKey(int sectionId, int keyId)
    : sectionId_(sectionId), sectionInstance_(kNone), keyId_(keyId), keyInstance_(kNone), fieldIndex_(kNone)
{}

IniKey::IniKey(const IniKey& other) : IniKey() { Assign(other); }

IniKey& IniKey::operator=(const IniKey& other)
{
    if (this != &other) Assign(other);
    return *this;
}

IniKey::~IniKey() = default;

void IniKey::Clear()
{
    sectionId_ = 0;
    sectionName_.Empty();
    sectionInstance_ = kNone;
    keyId_ = 0;
    keyName_.Empty();
    keyInstance_ = kNone;
    fieldIndex_ = kNone;
}

void IniKey::SetPart(int part, const char* text, int number)
{
    switch (part) {
    case kSection:
        if (text) sectionName_ = text;
        sectionInstance_ = number;
        break;
    case kKey:
        if (text) keyName_ = text;
        keyInstance_ = number;
        break;
    case kField: fieldIndex_ = number; break;
    default: break;
    }
}

int IniKey::Instance(int which) const
{
    if (which == kSection) return sectionInstance_;
    if (which == kKey) return keyInstance_;
    return kNone;
}

void IniKey::SectionName(TextString& out) const { PartName(sectionName_, sectionId_, out); }

void IniKey::KeyName(TextString& out) const { PartName(keyName_, keyId_, out); }

bool IniKey::HasSection() const { return sectionId_ != 0 || !sectionName_.IsEmpty(); }

bool IniKey::HasKey() const { return keyId_ != 0 || !keyName_.IsEmpty(); }

TextString IniKey::InstanceSuffix(int instance)
{
    // Only -1 is documented as "none"; any other negative number would
    // give a suffix that no reader takes back, so it counts as none too.
    if (instance < 0) return TextString();
    return FormatText(".%04d", instance);
}

void IniKey::Format(TextString& out, bool withSection) const
{
    TextString name;
    if (withSection) {
        SectionName(name);
        out.Append(name);
        out.Append(InstanceSuffix(sectionInstance_));
    }
    KeyName(name);
    if (name.IsEmpty()) return;
    if (withSection) out.AppendChar(':');
    out.Append(name);
    out.Append(InstanceSuffix(keyInstance_));
}

void IniKey::Assign(const IniKey& other)
{
    sectionId_ = other.sectionId_;
    sectionName_ = other.sectionName_;
    sectionInstance_ = other.sectionInstance_;
    keyId_ = other.keyId_;
    keyName_ = other.keyName_;
    keyInstance_ = other.keyInstance_;
    fieldIndex_ = other.fieldIndex_;
}

int IniKey::Compare(const IniKey& other) const
{
    int bits = 0;
    if (!SamePart(sectionName_, sectionId_, other.sectionName_, other.sectionId_)) bits |= kDiffersSection;
    if (sectionInstance_ != other.sectionInstance_) bits |= kDiffersSectionInstance;
    if (!SamePart(keyName_, keyId_, other.keyName_, other.keyId_)) bits |= kDiffersKey;
    if (keyInstance_ != other.keyInstance_) bits |= kDiffersKeyInstance;
    if (fieldIndex_ != other.fieldIndex_) bits |= kDiffersField;
    return bits;
}
