#include "ParagraphTagRules.h"

#include "TagPropertyStore.h"
#include "TextDrawState.h"

std::uint32_t ParagraphTagRules::PushTagStyle(TextDrawState& state, const TagRef& tag) {
    return store_.PushTagStyle(state.Context(), tag) ? 1u : 0u;
}

bool ParagraphTagRules::IsDefaultParagraph(const TagRef& tag) const { return store_.IsDefaultTag(tag.tagId); }

bool ParagraphTagRules::NextTag(const TagRef& tag, TagRef& out) const {
    TextString name;
    if (!store_.GetTagText(tag.tagId, TagProp::kNextTag, name)) return false;
    const int next = store_.FindTagByName(name);
    if (next == 0) return false;
    out = TagRef::Make(&store_, next, store_.GetTagKind(next));
    return true;
}

bool ParagraphTagRules::IsCompatible(const TagRef& other, const TagRef& tag) const {
    return other.tagId == tag.tagId;
}
