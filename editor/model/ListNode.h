// ListNode: the container of the document tree. Every node that holds other
// nodes in sequence is one: the paragraph (PARA), the general list, the undo
// and paste lists, the parts of mathematical structures (NUM, DENOM, SUB,
// SUPER ...), lead-in text and the other list kinds 27-60; the group kinds
// (GROUP, TAGDRUN, NOTAGSLIST, MATH, TEXT) and links derive from it.
//
// Children are held in a singly linked chain of cells that own their nodes.
// Indexes are 1-based (0 names no child). A cursor remembers the cell of the
// last indexed access so that walking the children in order costs one step
// per child; it is a cache only, and every change of the chain at or before
// it moves it to the first cell or clears it.
#pragma once

#include <cstdint>
#include <memory>

#include "Element.h"
#include "TexDimension.h"

class TextRun;
struct TagRef;

// ---- The child chain ------------------------------------------------------------------

struct ChildCell {
    Element* node = nullptr;  // owned
    ChildCell* next = nullptr;
};

// The chain operations. Indexes are 1-based; index 0 names no cell. Cells
// are allocated without throwing: a cell that cannot be made leaves its node
// out (the operation answers null or false and the caller keeps the node).
class ChildChain {
public:
    // The new last cell (walking to the end from cell), or null when no cell
    // could be made.
    static ChildCell* Append(ChildCell* cell, Element* node);
    // Links chain after the last cell reached from cell.
    static void AppendChain(ChildCell* cell, ChildCell* chain);
    // Cell n; null for 0 or past the end.
    static ChildCell* CellAt(ChildCell* head, std::uint32_t n);
    // The number of cells (0 for a null head).
    static std::uint32_t Count(const ChildCell* head);
    // Cuts the chain after cell n and answers the rest; null when n is 0,
    // past the end or the last cell.
    static ChildCell* CutAfter(ChildCell* head, std::uint32_t n);
    // Destroys the node of cell and then every following cell with its
    // node, without recursion; frees the cells after the first (the caller
    // frees the first).
    static void Destroy(ChildCell* cell);
    // A new cell for node inserted as cell n; the new head, or null (nothing
    // changed) when n is 0 or no cell could be made.
    static ChildCell* InsertAt(ChildCell* head, Element* node, std::uint32_t n);
    // Links chain so that its first cell becomes cell n (past the end:
    // appended). With replace the old cell n is unlinked and freed, its node
    // destroyed only when destroyReplaced. The new head; head unchanged
    // without a chain; null when n is 0.
    static ChildCell* InsertChain(ChildCell* head, ChildCell* chain, std::uint32_t n, bool replace,
                                  bool destroyReplaced);
    // Unlinks and frees cell n (its node destroyed when destroyNode); the new
    // head, null when n is 0 or past the end and when the cell was the only
    // one.
    static ChildCell* RemoveAt(ChildCell* head, std::uint32_t n, bool destroyNode);
    // Puts node into cell n, destroying the old node when destroyOld; false
    // when there is no cell n.
    static bool ReplaceAt(ChildCell* head, Element* node, std::uint32_t n, bool destroyOld);
};

// ---- Line skips ---------------------------------------------------------------------

// The optional left and right skip glues of the lines a container lays out,
// and one word the layout keeps with them.
class LineSkipPair {
public:
    LineSkipPair() = default;
    // Deep copies of both glues.
    LineSkipPair(const LineSkipPair& other);
    LineSkipPair& operator=(const LineSkipPair& other);
    virtual ~LineSkipPair();

    // Given a glue: copied into the existing glue or a new one. Given none:
    // the existing glue's three values become zero (it stays allocated).
    virtual void SetLeftSkip(const TexGlue* glue);
    virtual void SetRightSkip(const TexGlue* glue);

    const TexGlue* LeftSkip() const { return left_.get(); }
    const TexGlue* RightSkip() const { return right_.get(); }

    std::uint32_t word = 0;

private:
    std::unique_ptr<TexGlue> left_;
    std::unique_ptr<TexGlue> right_;
};

// A glue any of whose three values is nonzero.
bool GlueIsNonzero(const TexGlue& glue);

// ---- Reading ----------------------------------------------------------------------------

// The read-a-sequence flag of a scanner (bit 1 of its reader mode word,
// set when a scanner is made): set, a container reads items until its body
// ends; clear, it reads one item only. Readers that need one item clear it
// and restore it afterwards.
inline constexpr int kScanReadSequence = 2;
bool ScannerReadsSequence(const TextRun& scanner);
void SetScannerReadsSequence(TextRun& scanner, bool on);

// ---- The container ------------------------------------------------------------------------

// The keyed record of a container: the base record and three layout words.
using ListRecord = KeyedValueRecord;

class ListNode : public Element {
public:
    // Deeper container reads than this are refused as malformed, so that a
    // run of opening braces cannot exhaust the stack.
    static constexpr int kMaxReadNesting = 200;

    ListNode(std::int32_t kind, std::uint16_t argument);
    // Frees the children (iteratively along the chain).
    ~ListNode() override;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    // ---- Element operations ----
    bool IsTextInputList() const override;
    void DissolveGroups(DocumentContext* context, bool all) override;
    std::int32_t PartRole() const override;
    bool RemoveChild(int index, bool destroy, bool descend) override;
    std::unique_ptr<Element> Clone(DocumentContext* context) const override;
    bool IsEmpty() const override;
    std::int32_t GetMode() override;
    bool ContainsMatch(const NodeMatcher& matcher, bool deep) override;
    Element* PeekChild(int index) const override;
    int PeekChildCount() const override;
    std::int32_t SkipPairWord() override;
    bool PlainSkipsFor(std::int32_t order) override;
    bool ContainsMath() override;
    bool InsertChild(Element* node, int index, DocumentContext* context) override;
    bool WrapsSameKind(const Element* other) const override;
    bool IsSameKind(const Element* other) const override;
    bool TestRecordTree(DeviceKey key, bool deep) override;
    void DropTextRuns(std::int32_t value) override;
    std::int32_t ClassCode(std::int32_t which) override;
    Element* FirstLeaf() override;
    int ChildCount() const override;
    std::uint16_t ChildStyle(std::uint16_t style) const override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags,
                                    DocumentContext* context) override;
    Element* ChildAt(int index) override;
    // Fills the container from the native text: 0, or the end code that
    // stopped it (46 a closing brace, 43 the end of a mathematics zone, 39
    // the end of the text ...), 47 when the text is malformed.
    std::uint16_t ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner) override;
    std::int16_t BreakPenalty() override;
    bool ReplaceChild(Element* node, int index, bool destroy) override;
    Element* LastLeaf() override;
    // Replaces the children: the old ones are destroyed with freeOld, else
    // only let go of (the caller holds them). A list node hands over its
    // children (it keeps none); any other node becomes the only child.
    void SetChildren(Element* node, DocumentContext* context, std::int32_t freeOld) override;
    std::unique_ptr<Element> SplitOff(AttrChain* position, DocumentContext* context, std::int32_t mode) override;
    // Appends the native text of the children between start and end (null:
    // the container's edges): a child holding an end writes its part of the
    // range, the children between write themselves whole. An empty container
    // writes "{}" (a PARA nothing). The number of bytes appended.
    int GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end) override;
    bool IsValidIndex(int index) const override;
    int LeafCount() const override;

    // ---- Positions and ranges ----
    // (end of positions and ranges)

    // ---- Editing ----
    // (end of editing)

    // ---- Range operations and conversions ----
    // (end of range operations and conversions)

    // ---- Layout, line breaking and drawing ----
    // (end of layout, line breaking and drawing)

    // ---- Own operations ----

    // Inserts node, or the children of a list node, so that the first
    // inserted child becomes child index. outputMode 1 (3) makes *start the
    // position before the inserted content, 2 (3) *end the position after
    // it; replace puts the content in the place of child index (destroyed
    // when destroyReplaced); keepSource keeps a spliced list node alive (the
    // caller owns it then); convert fits spliced content to the container's
    // mode; spliceMode 1 inserts one child, 2 splices, 0 decides by kind.
    // Adjacent children at the seams are asked to merge. False only when a
    // required conversion fails (nothing inserted; the caller keeps node).
    virtual bool InsertNodes(Element* node, int index, DocumentContext* context, int outputMode, AttrChain** start,
                             AttrChain** end, bool replace, bool destroyReplaced, bool keepSource, bool convert,
                             int spliceMode, bool bothPositions);
    virtual void SetLeftSkip(const TexGlue* glue);
    virtual void SetRightSkip(const TexGlue* glue);

    // Frees every child, one cell at a time; count and cursor stay as they
    // were (callers reset them).
    void FreeChildren();

    const LineSkipPair& Skips() const { return skips_; }
    // The cursor cache (index 0: none), for tests of the walking cost.
    std::uint32_t CursorIndex() const { return cursorIndex_; }

protected:
    // The copy that Clone makes: the Element part, the skips (deep) and a
    // clone of every child except lead-ins; children whose clone is null are
    // left out.
    ListNode(const ListNode& source, DocumentContext* context);

    std::unique_ptr<KeyedRecord> NewRecord(DeviceKey key) const override;

private:
    // ---- Private helpers of positions and ranges ----
    // ---- Private helpers of editing ----
    // ---- Private helpers of range operations ----
    // ---- Private helpers of layout ----

    // Takes chain as the whole child chain (the old one must be gone):
    // cursor (1, head), count recounted.
    void AdoptChain(ChildCell* chain);
    // Gives the chain up to the caller; count and cursor 0.
    ChildCell* ReleaseChain();
    // Appends the children of list (taken from it) at the end.
    void SpliceChildrenOf(ListNode& list);
    // A cursor at or after index moves to the first cell.
    void ResetCursorFrom(std::uint32_t index);
    void SetCursor(std::uint32_t index, ChildCell* cell) {
        cursorIndex_ = index;
        cursorCell_ = cell;
    }
    Element* LastChild() const;
    std::uint16_t ReadBody(DocumentContext* context, std::uint16_t style, TextRun& scanner);
    bool AppendRead(Element* node, ChildCell*& tail, DocumentContext* context);

    ChildCell* head_ = nullptr;
    LineSkipPair skips_;
    mutable std::uint32_t count_ = 0;
    std::uint32_t cursorIndex_ = 0;
    ChildCell* cursorCell_ = nullptr;
};

// A new empty container of a kind: TAGDRUN (with a copy of tag), MATH and
// TEXT are runs with the argument; every other kind is a ListNode with
// argument 1, whatever argument was passed.
std::unique_ptr<ListNode> MakeListOfKind(std::int32_t kind, std::uint16_t argument, DocumentContext* context,
                                         const TagRef* tag);
