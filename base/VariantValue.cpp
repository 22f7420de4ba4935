/*
 * Implements a tagged value that may own a text, and an array of such values filled from 16-bit
 * numbers. Each setter first releases the old text through DropText, then sets the new tag and
 * data. Assign goes through those setters, and the array's copy constructor uses Assign for each
 * entry, so texts are duplicated and not shared.
 */
#include "VariantValue.h"

#include <cstring>
#include <new>

void VariantValue::DropText()
{
    // Ownership is decided by the tag, so this must run before type is changed; otherwise an owned
    // text would leak.
    if (type == kText) delete text;
    text = nullptr;
}

void VariantValue::SetNumber(std::uint16_t n)
{
    DropText();
    type = kNumber;
    word = n;
}

void VariantValue::SetText(const TextString& source)
{
    DropText();
    type = kText;
    // A word of type 3 is not owned: it stays as it was.
    text = new (std::nothrow) TextString(source);
}

void VariantValue::SetWord(std::uint32_t value)
{
    DropText();
    type = kWord;
    word = value;
}

void VariantValue::Assign(const VariantValue& other)
{
    // Assigning a text value to itself would delete the text before it was copied.
    if (&other == this) return;
    switch (other.type) {
    case kNumber: SetNumber(static_cast<std::uint16_t>(other.word)); break;
    case kText: SetText(other.text ? *other.text : TextString()); break;
    case kWord: SetWord(other.word); break;
    default:
        DropText();
        type = kNone;
        // Only the low half is cleared.
        word &= 0xFFFF0000u;
        break;
    }
}

void VariantValue::Clear()
{
    DropText();
    type = kNone;
    word = 0;
}

bool VariantValue::Equals(const VariantValue& other) const
{
    if (type != other.type) return false;
    switch (type) {
    case kNumber: return (word & 0xFFFF) == (other.word & 0xFFFF);
    // Compares pointers, so two separate copies of "abc" are unequal.
    case kText: return text == other.text;
    case kWord: return word == other.word;
    default: return false;
    }
}

bool VariantValue::Less(const VariantValue& other) const
{
    // Values of different types are ordered by tag alone: any number comes before any text, and
    // any text before any word.
    if (type != other.type) return type < other.type;
    switch (type) {
    case kNumber: return (word & 0xFFFF) < (other.word & 0xFFFF);
    case kText:
        if (!text || !other.text) return false;
        // Ordering goes by content up to the first zero byte, unlike Equals.
        return std::strcmp(text->c_str(), other.text->c_str()) < 0;
    // Words compare as signed values, so 0xFFFFFFFF counts as -1 and sorts before 0.
    case kWord: return static_cast<std::int32_t>(word) < static_cast<std::int32_t>(other.word);
    default: return false;
    }
}

NamedPairArray::NamedPairArray(std::uint16_t n, const std::uint16_t* values, const char* named)
    : count(n), entries(std::make_unique<VariantValue[]>(n)), name(named)
{
    for (std::uint16_t i = 0; i < n; ++i) entries[i].SetNumber(values[i]);
}

namespace {
// The closing zero is not counted: 5, 9, 0 gives 2. A null list gives 0, and the array constructor
// then never reads it.
std::uint16_t CountUntilZero(const std::uint16_t* values)
{
    std::uint16_t n = 0;
    while (values && values[n] != 0) ++n;
    return n;
}
}  // namespace

NamedPairArray::NamedPairArray(const std::uint16_t* values, const char* named) : NamedPairArray(CountUntilZero(values), values, named) {}

NamedPairArray::NamedPairArray(const NamedPairArray& other)
    : count(other.count), entries(std::make_unique<VariantValue[]>(other.count)), name(other.name)
{
    // VariantValue cannot be copied directly, so each entry is filled through Assign.
    for (std::uint16_t i = 0; i < count; ++i) entries[i].Assign(other.entries[i]);
}
