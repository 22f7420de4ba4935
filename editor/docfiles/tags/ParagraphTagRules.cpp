/*
 * Answers the questions of paragraphs and lead-ins by passing them to one tag property store,
 * turning tag references into the store's integer handles and back. Handle 0 means no tag, so a
 * lookup that yields it fails before a reference is built. The store is held by reference and must
 * outlive this object. Both push methods and PopStyle work on the same context stack, so a pop
 * belongs only to a push that succeeded.
 */
#include "ParagraphTagRules.h"

#include "TagPropertyStore.h"
#include "TextDrawState.h"

std::uint32_t ParagraphTagRules::PushTagStyle(TextDrawState& state, const TagRef& tag)
{
    return store_.PushTagStyle(state.Context(), tag) ? 1u : 0u;
}

bool ParagraphTagRules::IsDefaultParagraph(const TagRef& tag) const { return store_.IsDefaultTag(tag.tagId); }

bool ParagraphTagRules::NextTag(const TagRef& tag, TagRef& out) const
{
    TextString name;
    if (!store_.GetTagText(tag.tagId, TagProp::kNextTag, name)) return false;
    const int next = store_.FindTagByName(name);
    if (next == 0) return false;
    out = TagRef::Make(&store_, next, store_.GetTagKind(next));
    return true;
}

bool ParagraphTagRules::IsCompatible(const TagRef& other, const TagRef& tag) const { return other.tagId == tag.tagId; }

// The new name is the tag's real name, not its alias, plus the suffix. A tag already bearing it is
// reused, so repeated calls yield one tag.
bool ParagraphTagRules::MakeStyleTag(const TagRef& tag, const TextString& suffix, TagRef& out)
{
    TextString name;
    if (store_.GetTagName(tag.tagId, name, false) <= 0 || name.IsEmpty()) return false;
    name += suffix;
    const int made = store_.FindOrCreateTag(name);
    if (made == 0) return false;
    out = TagRef::Make(&store_, made, store_.GetTagKind(made));
    return true;
}

bool ParagraphTagRules::SetTagInt(const TagRef& tag, int id, std::int32_t value)
{
    return store_.SetTagProperty(tag.tagId, id, TypedValue::Number(value));
}

bool ParagraphTagRules::SetTagText(const TagRef& tag, int id, const TextString& value)
{
    return store_.SetTagProperty(tag.tagId, id, TypedValue::Text(value));
}

bool ParagraphTagRules::PushStyle(TextDrawState& state, const TagRef& tag) { return store_.PushTagStyle(state.Context(), tag); }

void ParagraphTagRules::PopStyle(TextDrawState& state) { store_.PopContextStyle(state.Context()); }
