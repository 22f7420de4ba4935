// EditContext: the tags in force where a node operation works (one
// paragraph tag and up to four text tags), the document file the nodes
// belong to, and the channel through which nodes report changes to that
// document (labels, outline entries, form fields). Each paragraph carries
// one; the paragraph's document context derives from it.
//
// The document file, its tag store and the alert sink lie above the model;
// the context reaches them only through the narrow interfaces below, which
// those layers implement.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "EditorServices.h"
#include "DateStamp.h"
#include "TagRef.h"
#include "TextDrawState.h"
#include "TextString.h"

class DocumentServices;
class EditContext;
class Element;
class OptionSlots;

// The appearance side of the document's tag store.
class ContextTagStore {
public:
    virtual ~ContextTagStore();
    // Makes the tag's appearance current for the drawing state; the flag
    // word that the caller ORs into the state's refresh flag.
    virtual std::uint32_t PushTagStyle(TextDrawState& state, const TagRef& tag) = 0;
    // The tag is the document's default paragraph tag.
    virtual bool IsDefaultParagraph(const TagRef& tag) const = 0;
};

// The document file as its edit contexts reach it.
class ContextDocument {
public:
    virtual ~ContextDocument();
    // A change report of a context (ignored by the document while it loads).
    virtual std::int32_t OnContentChange(EditContext& context, std::int32_t type, std::int32_t code, void* item, void* extra) = 0;
    virtual bool InsertElement(EditContext& context, Element& element) = 0;
    virtual bool ListEnvironmentText(EditContext& context, TextString& out, std::int32_t count, TagProperties* store) = 0;
    // A free variant of a label or key of a class; false when none is free.
    virtual bool MakeUniqueLabel(EditContext& context, TextString& name, std::int32_t kind) = 0;
    // The label table of that number has the key; false without a table.
    virtual bool FindLabel(const TextString& key, std::int32_t table) = 0;
    virtual bool IsReadOnly() = 0;
    virtual DocumentServices* GetDocumentServices() = 0;
    virtual void* GetElementTable() = 0;
    virtual ContextTagStore* TagStore() = 0;
    // The document's number in the computation engine's tables, which keep
    // each open document's names apart (0 for a document without one).
    virtual std::uint16_t EngineDocumentNumber() const { return 0; }
    // The document's tags, which every reader of its text needs to know
    // its tag commands (a caption's \textbf, a formula's alphabets); null
    // for a document without a tag store.
    virtual TagProperties* DocumentTags() { return nullptr; }
};

// Where the section rules of the context send their alert texts.
class ContextAlertSink {
public:
    virtual ~ContextAlertSink();
    virtual void PostAlertString(std::int32_t kind, std::int32_t stringId) = 0;
};
// Hands an alert to the sink of the installed services (Services().contextAlerts);
// dropped when there is none.
void PostContextAlert(std::int32_t kind, std::int32_t stringId);

// The caller's record of a tag merge (find and replace of tags).
struct MergeState {
    std::int32_t active = 0;
    std::int32_t status = 0;  // 0 undecided, 1 compared, 2 done
    std::int32_t mode = 0;  // 1 compare, 2 or 3 merge
    std::int32_t subMode = 0;  // 1-6
    std::uint32_t flags = 0;  // bit 1: exact comparison
};

// Whatever a derived context keeps beside the tags; freed with the context.
class ContextExtra {
public:
    virtual ~ContextExtra();
};

class EditContext : public TaggedPart {
public:
    static constexpr int kMaxTextTags = 4;
    // Tag kinds the context tests.
    static constexpr std::int32_t kTagSection = 4;
    static constexpr std::int32_t kTagField = 5;
    static constexpr std::int32_t kTagList = 9;
    // Alert texts of the section rules.

    // No tags; the time stamp is now.
    EditContext(std::int32_t kind, EditContext* parent, ContextDocument* document);
    EditContext(const EditContext&) = delete;
    EditContext& operator=(const EditContext&) = delete;
    // Frees the text tags, the paragraph tag and the extra object.
    ~EditContext() override;

    // ---- Virtual operations, in their order ----
    // The paragraph tag exists and is a section tag.
    virtual bool ParagraphIsSection() const;
    virtual bool SetParagraphTag(const TagRef& tag);
    virtual bool AddTextTag(const TagRef& tag);
    // Compares or merges this context's tags with a source's (see the
    // MergeState fields); the answer code of the merge.
    virtual std::int32_t MergeFrom(const EditContext* source, const EditContext* replacement, bool& changed, MergeState& state,
                                   TextDrawState* drawState);
    virtual void SetTimeStampFlag(bool flag);
    // A text tag is a list tag: only the last one, or any.
    virtual bool HasListTextTag(bool lastOnly) const;
    virtual std::int32_t OnContentChange(std::int32_t type, std::int32_t code, void* item, void* extra);
    virtual bool InsertElement(Element* element);
    virtual bool ListEnvironmentText(TextString& out, std::int32_t count, TagProperties* store);
    // This context's stamp is not older than the given one.
    virtual bool CompareTimeStamp(const DateStamp& stamp) const;

    // ---- Tags ----
    int GetTagCount() const { return textTagCount_; }
    // The text tag at an index; null past the end.
    const TagRef* GetTagAt(int index) const;
    const TagRef* ParagraphTag() const { return paragraphTag_.get(); }
    // Removes and frees the last text tag; false when there is none.
    bool RemoveLastTextTag();
    // Bit 0 the text tags match as far as asked, bit 1 the paragraph tags
    // are equal (answers 0, 1, 2, 3, 5, 7).
    std::int32_t MatchTags(const EditContext& other, std::int32_t mode) const;
    // Pushes each text tag's appearance (else the paragraph tag's) onto the
    // drawing state; true when there were text tags.
    bool PushStyles(TextDrawState& state);
    void ApplyTags(TextDrawState& state) override { PushStyles(state); }
    // Option slot 1: the paragraph tag's id (when asked); slot 2: the id of
    // text tag index-1 (0 for index 0).
    void SetOptionSlots(OptionSlots& slots, bool withParagraph, int index) const;

    // ---- The document ----
    bool MakeUniqueLabel(TextString& name, std::int32_t kind);
    // The name under which the node classes ask for a free key.
    bool MakeUniqueKey(TextString& key, std::int32_t kind) { return MakeUniqueLabel(key, kind); }
    bool FindLabel(const TextString& key, std::int32_t table);
    bool IsDocumentReadOnly();
    DocumentServices* GetDocumentServices();
    void* GetElementTable();
    ContextDocument* Document() const { return document_; }
    // The tags of the context's document (null for a detached context): a
    // text read inside a node, away from the document's own scanner, is read
    // with them.
    TagProperties* DocumentTags() const { return document_ ? document_->DocumentTags() : nullptr; }

    std::int32_t Kind() const { return kind_; }
    EditContext* Parent() const { return parent_; }
    bool TimeStampFlag() const { return timeStampFlag_ != 0; }
    const DateStamp& TimeStamp() const { return timeStamp_; }

protected:
    // Two words and a byte for derived classes; zero at construction.
    std::uint16_t word1_ = 0;
    std::uint16_t word2_ = 0;
    std::uint8_t byte1_ = 0;
    std::unique_ptr<ContextExtra> extra_;
    std::int32_t word3_ = 0;

private:
    void PostAlert(std::int32_t stringId) const;
    bool IsBareDefaultParagraph() const;
    void FreeTextTags();
    void CopyTagsFrom(const EditContext& other);

    std::int32_t kind_;
    EditContext* parent_;
    std::unique_ptr<TagRef> paragraphTag_;
    std::unique_ptr<std::array<std::unique_ptr<TagRef>, kMaxTextTags>> textTags_;
    std::uint16_t textTagCount_ = 0;
    ContextDocument* document_;
    std::uint8_t timeStampFlag_ = 0;
    DateStamp timeStamp_;
};

// Calls the context's OnContentChange; 0 without a context.
std::int32_t NotifyContextChange(EditContext* context, std::int32_t type, std::int32_t code, void* item, void* extra);

// Tag questions the context asks, answered from the tag's own store.
// Same store and id.
bool TagEquals(const TagRef& a, const TagRef& b);
// Property 5675 of a section tag (kind 4), else 0.
std::int32_t TagSectionLevel(const TagRef& tag);
// A field tag whose flag property (5737) has bit 2 set: it admits no
// environment text tags beside it.
bool TagExcludesEnvironment(const TagRef& tag);
