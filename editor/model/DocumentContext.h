// DocumentContext: the editing context of one paragraph of a document. It
// owns the paragraph's node tree (a PARA container, the root) and the two
// handle tables through which views and commands name places in it: carets
// and line marks. It loads the paragraph from its stored native text,
// writes it back, splits it in two, joins the next paragraph to it and
// classifies two paragraphs against each other; every node operation it
// starts receives the context itself as its context argument.
//
// Invariants: a loaded root ends with the paragraph's end item (a space of
// type 10); a root that holds only that item is empty. With text tags the
// root's first child is a lead-in, and carets do not rest before it.
//
// The document file (which writes the stored element's header with the
// tags) and detached carriers inside requests make contexts; both pass the
// document as a ContextDocument (null for detached ones).
#pragma once

#include <cstdint>
#include <memory>

#include "CaretRecord.h"
#include "EditContext.h"
#include "ListNode.h"

class ByteBuffer;
class EngineRequest;
class OptionSlots;
class TagProperties;
class TextDrawState;

// What the paragraph context asks of the document's tag store beyond the
// appearance side. A document whose ContextDocument::TagStore() also
// derives from this class lets new paragraphs follow the next-tag property
// and decides which paragraph tags join; without it no next tag is
// followed and only equal paragraph tags are compatible.
class ParagraphTagStore : public ContextTagStore {
public:
    // The tag named by the tag's next-tag property (5760), with the starred
    // flag clear; false when the tag has none.
    virtual bool NextTag(const TagRef& tag, TagRef& out) const = 0;
    // A paragraph of tag `other` may be joined to one of tag `tag`.
    virtual bool IsCompatible(const TagRef& other, const TagRef& tag) const = 0;
};

class DocumentContext : public EditContext {
public:
    // The context kind of every paragraph context.
    static constexpr std::int32_t kParagraphContextKind = 2;
    // The space type of the paragraph's end item.
    static constexpr std::int32_t kEndItemSpaceType = 10;
    // Text that cannot be read.
    static constexpr std::int32_t kAlertUnreadable = 5040;
    // The user-interface text put before unreadable text (its last
    // character dropped) when it is read a second time.
    static constexpr unsigned kUnreadablePrefixText = 4100;
    // The paragraph-tag flag (property 5737) of paragraphs that may be
    // split even when empty.
    static constexpr std::int32_t kTagFlagSplitEmpty = 512;

    // Answers of CompareParagraphs.
    enum ParagraphRelation : int {
        kRelationDiffer = 0,
        kRelationSameTags = 1,
        kRelationBlankSameShape = 2,
        kRelationOtherMissing = 3,
        kRelationJoinable = 4,
        kRelationBlankOtherMissing = 5,
        kRelationIncompatible = 6,
    };

    // No root, empty tables, the changed flag clear.
    DocumentContext(std::int32_t kind, EditContext* parent, ContextDocument* document);
    // Deletes the line marks, the carets and then the root.
    ~DocumentContext() override;

    ListNode* Root() const { return root_.get(); }
    CaretTable& Carets() { return *carets_; }
    const CaretTable& Carets() const { return *carets_; }
    LineMarkTable& Marks() { return *marks_; }
    const LineMarkTable& Marks() const { return *marks_; }

    // ---- Layout and content queries ----

    // Clears the root's layout records of the key (all for 0), deep, and the
    // flags of every caret so that their cached geometry is recomputed.
    void InvalidateLayout(DeviceKey key);
    // Not strict: no root, an empty root, or a lead-in and the end item only.
    // Strict: no root or an empty root, no pending tag on the draw state and
    // the default body paragraph tag.
    bool IsBlank(bool strict, TextDrawState* drawState) const;
    bool ContainsMath();
    // The number of items in the whole root, saturated at 0xFFFF; 0 without
    // a root.
    std::uint16_t CountAll();
    // The root's first child is a lead-in.
    bool HasLeadin() const;
    // The root's first child is a UBSPACE of space type 27.
    bool StartsWithSpecialSpace() const;
    // b = 6: clears the lead-in's records of key c; otherwise the root's
    // walk. False without a root.
    bool ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* outFlags, DeviceKey c);
    void MarkModified();
    bool IsModified() const { return byte1_ != 0; }
    // The flags word is set or a caret or line mark exists.
    bool IsInUse() const;
    std::int32_t FlagsWord() const { return word3_; }
    void SetFlagsWord(std::int32_t flags) { word3_ = flags; }

    // ---- Stored text ----

    // Replaces the root with the paragraph read from `length` bytes at
    // `offset` in buffer (no buffer or no text: an empty paragraph), then
    // appends the end item and, with text tags, puts a lead-in in front.
    // Unreadable text raises alert 5040 and is read once more inside a
    // group. The answer of the heading notice for a heading tag with a
    // level, else 0.
    std::int32_t LoadContent(std::int32_t ignored, ByteBuffer* buffer, std::uint32_t offset, std::uint32_t length,
                             TagProperties* tags);
    // Writes the paragraph's native text behind `offset` of buffer (its
    // length first set to offset); the bytes written go to outLength.
    // handled is set to 1. Answers 0 (and length 0) without a root, else 1.
    std::int32_t WriteContent(std::int32_t& handled, ByteBuffer& buffer, std::uint32_t offset,
                              std::uint32_t& outLength);
    // The length WriteContent would write.
    std::uint32_t ContentLength();

    // ---- Paragraphs against each other ----

    // Classifies this paragraph against the following one (null: missing)
    // for joining and pasting (ParagraphRelation).
    int CompareParagraphs(const DocumentContext* other, TextDrawState* drawState) const;
    // Moves everything behind the caret into newContext (an empty context
    // of the same kind); see the .cpp for the steps.
    bool SplitAtCaret(int caret, DocumentContext* newContext, EngineRequest* request);
    // Appends the next paragraph's content at the caret (which stands at
    // the end of this paragraph). mode 0 a blank paragraph takes all the
    // next one's tags, 1 only its paragraph tag, 2 keeps its own.
    bool JoinNext(int caret, DocumentContext* next, EngineRequest* request, int mode, int secondCaret,
                  int thirdCaret);

    // ---- Tag state for the user interface ----

    // Value 2: the last text tag's id; value 1: the paragraph tag's id;
    // second 2: a heading tag, else whether the caret's place can hold a
    // position; then the root's own answer for the caret.
    bool QueryTagState(int caret, OptionSlots& collector, TextDrawState* typingState);
    bool QueryRangeTagState(int caret, int otherCaret, OptionSlots& collector, TextDrawState* drawState);

    // The position of a caret, when it lies in this paragraph's root; null
    // otherwise.
    AttrChain* CaretPosition(int caret) const;

    // ---- Carets and line marks ----
    // (end of carets and line marks)

    // ---- Editing requests ----
    // (end of editing requests)

    // ---- Undo, saved marks and paste lists ----
    // (end of undo, saved marks and paste lists)

private:
    // ---- Private helpers of carets and line marks ----
    // ---- Private helpers of editing requests ----
    // ---- Private helpers of undo, saved marks and paste lists ----

    bool RootIsEmpty() const { return !root_ || root_->IsEmpty(); }
    bool ParagraphTagHasFlags(std::int32_t mask) const;
    bool ParagraphTagIsDefaultBody() const;
    bool ParagraphTagIsHeading() const;
    bool TagsCompatibleWith(const DocumentContext& other) const;
    ParagraphTagStore* TagRules() const;
    // A new lead-in for this context (null when lead-ins cannot be made).
    std::unique_ptr<Element> MakeLeadin(EngineRequest* request, bool noText);
    // A new end item.
    static std::unique_ptr<Element> MakeEndItem();
    // Reads text into the root; the reader's answer.
    std::uint16_t ReadRoot(const char* text, std::uint32_t length, TagProperties* tags);
    // Every caret and line mark loses its position (they would name nodes
    // that left this context).
    void DropAllPositions();

    std::unique_ptr<ListNode> root_;
    std::unique_ptr<CaretTable> carets_;
    std::unique_ptr<LineMarkTable> marks_;
};
