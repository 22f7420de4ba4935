// The tag store as the paragraphs of a document see it: pushing a tag's
// appearance for drawing, the document's default paragraph tag and the tag
// that follows a paragraph tag.
#pragma once

#include "DocumentContext.h"
#include "text/LeadinNode.h"

class TagPropertyStore;

class ParagraphTagRules : public ParagraphTagStore, public LeadinTagStyles {
public:
    explicit ParagraphTagRules(TagPropertyStore& store) : store_(store) {}

    // 1 when the tag's appearance went onto the drawing state's context.
    std::uint32_t PushTagStyle(TextDrawState& state, const TagRef& tag) override;
    bool IsDefaultParagraph(const TagRef& tag) const override;
    // The tag named by the tag's next-tag field.
    bool NextTag(const TagRef& tag, TagRef& out) const override;
    // Paragraphs of the same tag join.
    bool IsCompatible(const TagRef& other, const TagRef& tag) const override;

    // The lead-ins' style tags: a tag of the store named after the level's
    // tag, its properties, and its appearance on the drawing state's
    // context for as long as a level is measured or drawn.
    bool MakeStyleTag(const TagRef& tag, const TextString& suffix, TagRef& out) override;
    bool SetTagInt(const TagRef& tag, int id, std::int32_t value) override;
    bool SetTagText(const TagRef& tag, int id, const TextString& value) override;
    bool PushStyle(TextDrawState& state, const TagRef& tag) override;
    void PopStyle(TextDrawState& state) override;

private:
    TagPropertyStore& store_;
};
