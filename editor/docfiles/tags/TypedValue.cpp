/*
 * Loads the unset word and suffix on first use and gives each value type one marker, so that
 * SetUnset and IsUnset agree on what "no value" looks like.
 */
#include "TypedValue.h"

#include <cmath>

#include "TextConvert.h"

namespace {

constexpr unsigned kUnsetWordText = 5765;
constexpr unsigned kUnsetSuffixText = 5766;

TextString LoadOr(unsigned id, const char* fallback)
{
    TextString text;
    // A resource that loads but is empty also takes the fallback, so the unset word cannot match
    // an empty text.
    if (!LoadResText(text, id) || text.IsEmpty()) text = fallback;
    return text;
}

}  // namespace

const TextString& UnsetWord()
{
    static const TextString word = LoadOr(kUnsetWordText, "UNSET");
    return word;
}

const TextString& UnsetSuffix()
{
    static const TextString suffix = LoadOr(kUnsetSuffixText, "_UNSET");
    return suffix;
}

bool TypedValue::IsUnset() const
{
    switch (type) {
    case kText: return text == UnsetWord();
    case kNumber: return number == kUnsetNumber;
    case kFactor: return std::isinf(factor) && factor > 0;
    default: return false;
    }
}

void TypedValue::SetUnset(std::uint32_t asType)
{
    Clear();
    type = asType;
    switch (asType) {
    case kText: text = UnsetWord(); break;
    case kNumber: number = kUnsetNumber; break;
    case kFactor: factor = kUnsetFactor; break;
    // An unknown type, say 7, ends as kNone and not as 7.
    default: type = kNone; break;
    }
}
