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

// The integer argument of a paste (request ReqPaste) that keeps a pasted list
// made of one formula a formula in a paragraph, which otherwise takes the
// formula's content.
constexpr int kPasteArgKeepFormula = 10;
// A paste over a range offered to the one object the range holds.
constexpr int kPasteArgOntoObject = 11;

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
    static ChildCell* InsertChain(ChildCell* head, ChildCell* chain, std::uint32_t n, bool replace, bool destroyReplaced);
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
    std::uint32_t OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context) override;
    std::uint32_t ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context) override;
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
    // Walks the child chain itself: stepping by index costs a walk from the
    // head for every child, which made invalidating a long paragraph
    // quadratic.
    void SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep) override;

    // ---- Positions and ranges ----
    // A position inside a child (one with a sub-position) hands the request
    // to that child; otherwise the container works on its own caret places.
    // A null range end stands for the container's start (end).
    AttrChain* CreatePosition(std::int32_t where, std::int32_t a, std::int32_t b) override;
    AttrChain* NewPosition(std::int32_t a) override;
    // One caret step (direction 1 backward, else forward): enters children
    // that have inner places, steps over those that have none. False when
    // the step would leave the container (the caller moves the caret from
    // the enclosing container or discards the position).
    bool MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void ReleasePositions(AttrChain** start, AttrChain** end) override;
    bool StepCharacter(AttrChain** position, DocumentContext* context, bool forward, std::int32_t value) override;
    bool IsSingleItemRange(AttrChain* from, AttrChain* to) override;
    std::int32_t RangeDepth(AttrChain* from, AttrChain* to) override;
    std::int32_t RangeItemCount(AttrChain* from, AttrChain* to) override;
    bool RangeContainsKind(std::int32_t kind, AttrChain* from, AttrChain* to, bool flag) override;
    bool RangeRecordsFlagged(AttrChain* from, AttrChain* to, DeviceKey key) override;
    void RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* from, AttrChain* to) override;
    std::int32_t OffsetInRange(AttrChain* position, std::int32_t& x, std::int32_t side, TextDrawState* state, std::uint16_t style,
                               std::int32_t flag) override;
    bool PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin, PositionBoxResult& out,
                     TextDrawState* state, std::int32_t a, std::int32_t b) override;
    // x: the horizontal distance still to cover; q collects the distance
    // passed. A new position under the point, or null.
    AttrChain* PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                 std::int32_t& q, Extent* extent) override;
    bool ApplyRangeMode(OptionSlots& slots, AttrChain* from, AttrChain* to) override;
    bool ApplyPositionMode(OptionSlots& slots, AttrChain* position) override;
    // The edge queries ask the child next to a position (direction 1: the
    // one before it); without such a child the container's default answers.
    bool CanHoldPosition(AttrChain* position) override;
    bool EdgeIsMath(AttrChain* position, std::int32_t direction, std::int32_t value) override;
    bool EdgeFlag(AttrChain* position, std::int32_t direction) override;
    std::int32_t EdgeCode(AttrChain* position, std::int32_t direction) override;
    bool EdgeHasCode(AttrChain* position, std::int32_t code, std::int32_t direction) override;
    // Removes the item before (direction 1) or after (2) a position; 1 when
    // something was removed.
    std::int32_t DeleteAtEdge(AttrChain* position, std::int32_t direction) override;
    AttrChain* FindTempItem(std::int32_t id, std::int32_t a, bool remove) override;
    AttrChain* FindNode(AttrChain* from, const NodeMatcher& matcher, bool descend, std::int32_t before) override;
    std::int32_t FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to, AttrChain** outStart,
                             AttrChain** outEnd, DocumentContext* context) override;
    std::uint16_t PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                      AttrChain** before, AttrChain** after) override;
    void MarkRange(MarkRangeBlock& block) override;
    // (end of positions and ranges)

    // ---- Editing ----
    // The in/out list of deletions and pastes (ReqDeleteRight, ReqDeleteLeft and ReqPaste) travels
    // in the out slot of ApplyRequestAt: the removal list (an UNDOLIST the
    // removed items are put at the front of) or the list to paste, which the
    // paste takes over (the slot is cleared whenever the list is taken or
    // destroyed). These two convert between the slot and the list pointer
    // the caller holds; for those codes the slot never holds a position.
    static AttrChain** SlotForList(Element** list) { return reinterpret_cast<AttrChain**>(list); }
    static Element** ListInSlot(AttrChain** slot) { return reinterpret_cast<Element**>(slot); }

    // The two-part structures that splitting a part (ReqSplit) builds: kind
    // 16 (a matrix of the two parts, made with the values 0, 2, 2), 22
    // (ML_SUB) or 23 (ML_SUPER). The mathematics layer installs the maker;
    // a part that is missing is passed as null. The maker takes the parts it
    // builds from out of the two holders; without a maker, or when it
    // answers null, the parts still held go back and ReqSplit leaves the part
    // as it was. Answers the former maker.
    using PartStructureMaker = std::unique_ptr<Element> (*)(std::int32_t kind, std::unique_ptr<Element>& before,
                                                            std::unique_ptr<Element>& after, DocumentContext* context, std::uint16_t style);
    static PartStructureMaker SetPartStructureMaker(PartStructureMaker maker);

    // InsertNodes with conversion, splice mode 0 and one output position:
    // *position receives the start (mode 1) or the end (mode 2) of the
    // inserted content (the slot's former content is the caller's). Always
    // true; a null node does nothing.
    bool PlaceNodes(Element* node, int index, DocumentContext* context, AttrChain** position, int mode, bool replace, bool destroyReplaced,
                    bool keepSource) override;
    // The request at one position (where 1 start, 2 end, 3 the position);
    // the editing result word: 0 not handled, else 1, 3 (caret before this
    // node), 5 (caret after it), 9 (new position in the out slot), 17, 19,
    // 21 (the same with a paragraph item changed) or 32 (replace this node
    // by the list whose position is in the out slot).
    std::uint16_t ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style, DocumentContext* context,
                                 TextDrawState* tagState, bool* modified, int a, AttrChain** outPosition, std::uint32_t* flags) override;
    // The request on the range start..end: handed to the child that holds
    // both ends or that the range covers; ReqGetSelectedObject copies the range into
    // pointer argument 0 of the request.
    std::uint32_t ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                      TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                      std::uint32_t* flags) override;
    // *slot becomes a new position (node, index) with subPosition linked
    // below it; when the slot held a position and a sub-position is given,
    // the sub-position's index first grows by the held position's index.
    // The held position is destroyed (unless it is the sub-position).
    static void MakePosition(AttrChain** slot, Element* node, int index, AttrChain* subPosition, DocumentContext* context);
    // (end of editing)

    // ---- Range operations and conversions ----
    // Converts the content between text and mathematics in place (MATH
    // groups dissolved, text kept in TEXT groups, and the mirror); a TEXT
    // group converted with force, and a MATH group converted to text, hand
    // back a new LIST holding their children through replacement. False
    // when a child refuses (a DISPLAY, a tagged run of the other mode).
    bool ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    bool ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool force) override;
    // The range operation behind deleting a selection (mode 0 with an
    // UNDOLIST as *content: the removed children go into it), wrapping it
    // into a group (mode 0 or 3 with a group), pasting over it (1 and 2:
    // the content inside a rebuilt nesting of the range's groups) and
    // replaying an undo step (4: the content replaces the range, which is
    // destroyed). from and to move to the ends of what was inserted (both
    // to the gap when nothing was). False when the content may not enter
    // this container (nothing changed); true after a refusal with an alert
    // too (5021-5023; the content is then destroyed and *content cleared).
    bool ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode, DocumentContext* context,
                      TextDrawState* drawState, ClipRecord* clipRecord) override;
    // Replaces the range by the list (taken over when true is answered);
    // from and to both move to the end of the inserted content.
    bool ReplaceRange(AttrChain* from, AttrChain* to, Element* list, DocumentContext* context) override;
    // One replacement of find and replace: 0 not done here, 2 refused with
    // an alert, 3 replaced (the slot is cleared unless a child handed the
    // replacement back), 5 waiting for the user's confirmation (a request
    // 118 in the find state's pending slot; the document unchanged).
    std::int32_t ReplaceMatch(AttrChain* from, AttrChain* to, Element* pattern, std::unique_ptr<Element>& replacement, FindState* findState,
                              DocumentContext* context) override;
    // Fits a node to this container: into a new LIST when the container is
    // a plain list kind and the node is not; a plain list's children then
    // go into a new MATH group when the container's argument has bit 2.
    std::unique_ptr<Element> WrapLikeContainer(std::unique_ptr<Element> node, DocumentContext* context) const;
    // (end of range operations and conversions)

    // ---- Layout, line breaking and drawing ----
    // The record's three words: Value1 leftSkipWidth (what the left skip
    // adds on this line), Value2 rightMeasure and Value3 rightBase (the
    // depth of a container with a right skip is rightMeasure - rightBase).
    // Break penalties: -10000 or less forces a break, 10000 or more forbids
    // one.
    static constexpr std::int16_t kForceBreakPenalty = -10000;
    static constexpr std::int16_t kForbidBreakPenalty = 10000;
    // The record's extent, the width grown by leftSkipWidth with a left
    // skip and the depth rightMeasure - rightBase with a right skip.
    void GetExtent(Extent& out, DeviceKey key) override;
    // The record's extent as stored.
    void ContentExtent(Extent& out, DeviceKey key) override;
    // MATH and TAGDRUN: the children's widths summed (stopping once above
    // 2^30); others: the record's width plus leftSkipWidth; 0 without one.
    std::int32_t RecordValue(DeviceKey key) override;
    // Adds the container to a line: as one box when its record can be
    // reused, else child by child (LayoutChildren).
    void AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to) override;
    // Reuses a valid record laid out with the same style (adding the skips
    // to the line), else lays the children out afresh.
    void PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line,
                     void* extra) override;
    // Draws the children from the one after position (a position inside a
    // child lets that child draw its rest first); children wholly inside
    // skip are passed over; drawing stops when room is used up. An empty
    // part list draws the empty-part box.
    void Draw(TextDrawState* state, DrawPoint& origin, AttrChain* position, std::int32_t& skip, std::int32_t& room) override;
    // Decides whether the line's left skip becomes stretchable (order fil):
    // true when it was made so.
    virtual bool StartsWithPlainSkip(LineState* line, TextDrawState* context, DocumentContext* extra);
    // Extends extent by the extents of the children between from and to
    // (null: the container's edges; end children give their part); false,
    // extent untouched, when a record in the range is not valid.
    virtual bool RangeExtent(DeviceKey key, AttrChain* from, AttrChain* to, Extent& extent);
    // Adds the children between from and to to the line (AccumulateLine);
    // a part list works in a line state of its own.
    virtual void LayoutChildren(DeviceKey key, LineState* line, std::int32_t x, AttrChain* from, AttrChain* to);
    // The line breaker (first fit). start: where the line begins (null: the
    // container's start). *end receives a new position after which the line
    // breaks (any position it held is destroyed; null when there is none).
    // *penaltyAfter comes in as the penalty after the item before the line;
    // both penalties go out as those of the break found. extra is the
    // paragraph's document context (may be null). True when the line ended
    // inside this container; false for bad arguments.
    virtual bool FindLineEnd(DeviceKey key, TextDrawState* context, std::uint16_t style, LineState* line, AttrChain* start, AttrChain** end,
                             std::int16_t* penaltyBefore, std::int16_t* penaltyAfter, DocumentContext* extra);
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
    virtual bool InsertNodes(Element* node, int index, DocumentContext* context, int outputMode, AttrChain** start, AttrChain** end,
                             bool replace, bool destroyReplaced, bool keepSource, bool convert, int spliceMode, bool bothPositions);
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
    struct EditCall;
    std::uint16_t AbsorbChildResult(EditCall& call, std::uint16_t result, int index);
    std::uint16_t HandleRequestHere(EditCall& call, int index);
    std::uint16_t DeleteHere(EditCall& call, int index);
    std::uint16_t InsertFromRequest(EditCall& call, int index);
    std::uint16_t PasteHere(EditCall& call, int index);
    std::uint16_t SplitPartHere(EditCall& call);
    // Replaces child index by the list named by the position in the out
    // slot; the caret position it leaves (null when none).
    AttrChain* ReplaceChildByOutList(int index, AttrChain** outPosition, DocumentContext* context, int& landing);
    std::uint32_t CopyRange(EngineRequest& request, AttrChain* start, AttrChain* end, DocumentContext* context);
    std::uint32_t AbsorbRangeResult(std::uint32_t result, int index, AttrChain* start, AttrChain* end, AttrChain** outPosition,
                                    DocumentContext* context, bool* modified);
    // ---- Private helpers of range operations ----
    // ---- Private helpers of layout ----
    // The cell of child index (null when there is none), found from the
    // cursor when it lies at or before index; the cursor moves there, so
    // that a layout walk that starts where the last one ended is cheap.
    ChildCell* LayoutCellAt(int index);

    // Takes chain as the whole child chain (the old one must be gone):
    // cursor (1, head), count recounted.
    void AdoptChain(ChildCell* chain);
    // Gives the chain up to the caller; count and cursor 0.
    ChildCell* ReleaseChain();
    // Appends the children of list (taken from it) at the end.
    void SpliceChildrenOf(ListNode& list);
    // A cursor at or after index moves to the first cell.
    void ResetCursorFrom(std::uint32_t index);
    void SetCursor(std::uint32_t index, ChildCell* cell)
    {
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
std::unique_ptr<ListNode> MakeListOfKind(std::int32_t kind, std::uint16_t argument, DocumentContext* context, const TagRef* tag);
// A deep copy of a list for a context; null for null.
std::unique_ptr<ListNode> CopyList(const ListNode* list, DocumentContext* context);
