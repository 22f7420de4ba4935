// Tag references by name and what the editor asks of the tag behind one.
//
// A TagRef (the request layer's plain record) names a tag of one
// document's tag property store by id. Made from a name, exactly one
// trailing "*" (the starred form of an environment or section) is taken
// off and remembered in the reference; the store never sees it, and the
// name given back carries it again. The questions go to the reference's
// own store, so that a tag whose definition changed answers anew.
#pragma once

#include <cstdint>

#include "TagRef.h"
#include "TextString.h"
#include "TypedValue.h"

class TagPropertyStore;

namespace tagref {

// Marker characters of the nesting marks of the tags in force.
inline constexpr char16_t kMarkerEnvironment = 0xF6A0;
inline constexpr char16_t kMarkerKind8 = 0xF6A1;
inline constexpr char16_t kMarkerNumberedList = 0xF69F;
inline constexpr char16_t kMarkerList = 0xF69E;
inline constexpr char16_t kMarkerOther = 0xF69D;

// The tag of that name, created when the store lacks it.
TagRef FromName(TagPropertyStore& store, const TextString& name);
// The tag of that name when the store holds it (nothing is created);
// false when it does not.
bool Find(const TagPropertyStore& store, const TextString& name, TagRef& out);
// A reference to a known id; starred clear.
TagRef FromId(TagPropertyStore& store, int id);
// Defines a tag (name, second text, kind) on the base of other's tag and
// refers to it; Defined does the same without a base.
TagRef Derived(const TagRef& other, const TextString& name, const TextString& secondText, int kind);
TagRef Defined(TagPropertyStore& store, const TextString& name, const TextString& secondText, int kind);
// A copy; following the next tag, the copy names the tag that the
// original's next-tag property names (created when missing), starred clear.
TagRef Copy(const TagRef& other, bool followNext);

bool IsStarred(const TagRef& tag);
// The name, with "*" when starred and no alias is asked for; empty for a
// tag the store does not hold.
TextString Name(const TagRef& tag, bool useAlias);
int Kind(const TagRef& tag);
bool IsSection(const TagRef& tag);
bool IsEnvironment(const TagRef& tag);
bool IsList(const TagRef& tag);
// Same kind, or both sections, or both of the environment kinds 5-9.
bool SameClass(const TagRef& a, const TagRef& b);
bool IsDefaultParagraph(const TagRef& tag);
std::int32_t SectionLevel(const TagRef& tag);
// The tag has flags and their low 16 bits share a bit with the mask.
bool HasFlags(const TagRef& tag, std::uint32_t mask);
std::int32_t LowFlags(const TagRef& tag);
// Sections: flag bit 3; environment kinds: flag bit 2; otherwise false.
bool ExcludesClass(const TagRef& tag, int kind);
char16_t MarkerCharacter(const TagRef& tag);
bool GetInt(const TagRef& tag, int property, std::int32_t& out);
bool GetText(const TagRef& tag, int property, TextString& out);
bool SetNumber(const TagRef& tag, bool clear, int property, std::int32_t number);
bool SetText(const TagRef& tag, bool clear, int property, const TextString& text);
bool SetValue(const TagRef& tag, bool clear, int property, const TypedValue& value);

}  // namespace tagref
