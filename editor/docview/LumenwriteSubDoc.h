// The document behind an editing view inside a dialog or property page: it
// works on one part of its parent document's file (the field's text), with
// the parent's tag store, and never saves or asks to.
#pragma once

#include "LumenwriteDoc.h"

class LumenwriteSubDoc : public LumenwriteDoc {
public:
    // Kind bit: the sub-document is read-only.
    static constexpr std::int32_t kKindReadOnly = 0x2000;

    explicit LumenwriteSubDoc(DocumentTemplate* owner) : LumenwriteDoc(owner) {}
    ~LumenwriteSubDoc() override;

    // Takes the parent's document file and tag store and opens (or finds)
    // this document's part there, filled with the text when one is given;
    // false when the parent has no content or the part cannot be made.
    bool BindToParent(const char* initialText, std::uint32_t length);
    void SetParentDocument(LumenwriteDoc* parent) { parent_ = parent; }
    LumenwriteDoc* ParentDocument() const { return parent_; }
    bool IsBound() const { return bound_; }
    // The views take their saved settings from the note slots (82, 83).
    void SetNoteViewMode(bool on) { noteViewMode_ = on; }
    // The text of a field: its paragraphs replaced (an empty text when null).
    bool InsertParagraphText(const char* text, std::uint32_t length);

    void DeleteContents() override;
    bool SaveModified() override { return true; }
    bool IsReadOnly() override { return (GetKind() & kKindReadOnly) != 0; }
    bool StorePart(int mode) override;
    bool ReadPartAsTeX(ByteBuffer& out) override;
    bool ReadPartText(ByteBuffer& out) override;
    int ClassifyReference(const TextString& reference, bool targetOnly) override;
    int ListTargets(ByteBuffer& list, std::uint32_t mask) override;
    bool GetSavedViewFlags(std::uint32_t& flags) const override;
    bool GetSavedZoom(std::int32_t& zoom) const override;
    std::int32_t GetZoom() const override;
    std::uint32_t GetViewFlags() const override;

private:
    LumenwriteDoc* parent_ = nullptr;
    bool bound_ = false;
    bool noteViewMode_ = false;
};
