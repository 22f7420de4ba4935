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
#include <string>

#include "CaretRecord.h"
#include "EditContext.h"
#include "ListNode.h"

class ByteBuffer;
class ClipRecord;
class EngineRequest;
class OptionSlots;
class TagProperties;
class TextDrawState;
class UndoStep;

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
    // The paragraph opens with \noindent (a space node of type 29): its
    // first line takes no first-line indent.
    bool StartsUnindented() const;
    // The paragraph tag is a section heading's.
    bool ParagraphTagIsHeading() const;
    // The paragraph tag's flags word (tag property 5737) has a bit of mask.
    bool ParagraphTagHasFlags(std::int32_t mask) const;
    // b = 6: clears the lead-in's records of key c; otherwise the root's
    // walk. False without a root.
    bool ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* outFlags, DeviceKey c);
    void MarkModified();
    // Tells every node of the paragraph what happened to the document
    // (Element::OnDocumentNotification); false without a root.
    bool NotifyNodes(std::int32_t code, DocumentContext* documentContext, std::uint32_t* changed = nullptr);
    bool IsModified() const { return byte1_ != 0; }
    // A layout that has broken the paragraph's lines again from its
    // changed content clears the byte: its line marks and keyed records
    // speak for the paragraph again.
    void ClearModified() { byte1_ = 0; }
    // The flags word is set or a caret or line mark exists.
    bool IsInUse() const;

    // ---- The paragraph's record in the document's store ----

    // The record number the document file's paragraph cache files this
    // context under (0 for a detached context).
    std::uint32_t RecordNumber() const { return recordNumber_; }
    void SetRecordNumber(std::uint32_t number) { recordNumber_ = number; }
    // The paragraph is going away: positions re-anchored later avoid it.
    void Discard() { discarded_ = 1; }
    bool IsDiscarded() const { return discarded_ != 0; }
    // Sets value as the record value of every keyed record of the content
    // (every key) and clears the flags word of every caret; nothing without
    // a root.
    void ResetRecords(std::uint8_t value);
    // Destroys every keyed record of the key in the content (a device that
    // is gone); nothing without a root or for key 0.
    void ReleaseRecords(DeviceKey key);
    std::int32_t FlagsWord() const { return word3_; }
    void SetFlagsWord(std::int32_t flags) { word3_ = flags; }

    // ---- Stored text ----

    // Replaces the root with the paragraph read from `length` bytes at
    // `offset` in buffer (no buffer or no text: an empty paragraph), then
    // appends the end item and, with text tags, puts a lead-in in front.
    // Unreadable text raises alert 5040 and is read once more inside a
    // group. The answer of the heading notice for a heading tag with a
    // level, else 0.
    std::int32_t LoadContent(std::int32_t ignored, ByteBuffer* buffer, std::uint32_t offset, std::uint32_t length, TagProperties* tags);
    // Writes the paragraph's native text behind `offset` of buffer (its
    // length first set to offset); the bytes written go to outLength.
    // handled is set to 1. Answers 0 (and length 0) without a root, else 1.
    std::int32_t WriteContent(std::int32_t& handled, ByteBuffer& buffer, std::uint32_t offset, std::uint32_t& outLength);
    // The length WriteContent would write.
    std::uint32_t ContentLength();
    // A heading's short title (for the contents and the running head) as
    // its text began with it, brackets included ("[Short]"): it is printed
    // nowhere in the heading, so it is kept beside the title rather than in
    // it, and written back in front of the title. Empty when there is none.
    const std::string& ShortTitle() const { return shortTitle_; }
    // A verbatim environment's paragraph (its tag's kind): its lines are
    // kept as they were written, each a line of its own.
    bool IsVerbatimParagraph() const;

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
    bool JoinNext(int caret, DocumentContext* next, EngineRequest* request, int mode, int secondCaret, int thirdCaret);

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
    // Every operation takes handles of the two tables; a handle that names
    // no caret or mark (or a caret whose position is not in this root) makes
    // it answer false or 0 and change nothing. Compare answers: 3 a after b,
    // 1 a before b, 2 equal, 0 unrelated.

    // The width of the caret box while nothing has measured it.
    static constexpr std::int32_t kDefaultCaretWidth = 1;

    // A caret with flags 1 whose position and reference are (root, 0).
    int NewCaret();
    // 0: a new caret; else a clone of the caret (0 when it names none).
    int CopyCaret(int caret);
    bool DeleteCaret(int caret);
    // One caret step; zero-width spaces are never a caret stop (with
    // includeSpaces every skippable space is passed as well). atEnd is set
    // to 0 (forward), atStart to 1 (backward).
    bool CaretForward(int caret, TextDrawState* drawState, int& atEnd, std::int32_t includeSpaces, std::int32_t b);
    bool CaretBackward(int caret, TextDrawState* drawState, int& atStart, std::int32_t includeSpaces, std::int32_t b);
    // The caret up (33) and down (34) requests run at the caret.
    bool CaretRequestBackward(int caret, TextDrawState* drawState);
    bool CaretRequestForward(int caret, TextDrawState* drawState);
    // Places the caret at the start of the line of mark, or (useOther) at
    // the end of that line, which otherMark starts the next one of.
    bool PlaceCaretAtMark(int mark, int otherMark, bool useOther, int caret, TextDrawState* drawState);
    bool MoveCaretToEdge(int caret, bool toStart);
    bool IsCaretAtEdge(int caret, bool atStart) const;
    // Whether the caret stands between the paragraph's items with a
    // formula right before or right after it (outside the formula).
    bool IsCaretBesideFormula(int caret) const;
    // The caret lies on the line that mark starts and nextMark (0: none)
    // ends.
    bool IsCaretInLine(int caret, int mark, int nextMark) const;
    bool IsCaretBeforeMark(int caret, int mark) const;
    std::uint32_t ClassifyCarets(int caret, int start, int end);
    // Answers of CaretPoint.
    enum CaretPointAnswer : int {
        kCaretPointNone = 0,  // no caret, or it is unrelated to the mark
        kCaretPointBox = 1,  // point and box given
        kCaretPointBefore = 2,  // the caret lies before the mark
    };
    // The caret's point (point += its offset from the mark's position) and
    // box (merged with defaultBox), measured when the cache is not valid.
    int CaretPoint(int caret, int mark, TextDrawState* drawState, DrawPoint& point, const Extent& defaultBox, Extent& outBox);
    int CompareCarets(int a, int b) const;
    bool IsCaretInText(int caret) const;
    // Writes the stored text between two carets (either order) behind
    // offset; the bytes written (65535 when the root refused).
    std::uint32_t CopyRangeText(int caretA, int caretB, std::int32_t& done, ByteBuffer& buffer, std::uint32_t offset);
    // The caret at the line start of mark (backwards once when it does not
    // lie on that line, which limitMark ends); the root's child count.
    int SetCaretFromMark(int caret, int mark, int limitMark);
    bool IsCaretAtStart(int caret) const;
    // Forwarders to the root's part operations at the caret.
    std::uint32_t ValueAtCaret(std::int32_t a, int caret, std::int32_t c);
    std::int32_t RangeMeasure(int caretA, int caretB);
    bool QueryAtCaret(int caret, std::int32_t b);
    std::int32_t PairAtCarets(int caret, int otherCaret, std::int32_t c);
    bool SetAtCaret(int caret, std::int32_t b);
    std::int32_t ActAtCaret(int caret, std::int32_t b);
    std::uint32_t RequestAtCaret(int caret, int markA, int markB, int markC, EngineRequest* request, TextDrawState* drawState);
    std::uint32_t RequestAtCaretEx(int caret, int markA, int markB, int markC, EngineRequest* request, TextDrawState* drawState);
    // which bit 0 sets x, bit 1 y; the flags gain which & 0x8003.
    std::uint16_t SetCaretOffset(int caret, DrawPoint point, std::uint16_t which);
    bool SetCaretBox(int caret, const Extent& box);
    std::uint16_t GetCaretGeometry(int caret, DrawPoint& point, Extent& box) const;
    // For fixed points (flag 0x8000): moves the offset by delta when it
    // lies in [a, b); keeps it when the moved point lies in [c, d).
    std::uint16_t ShiftCaretOffset(int caret, DrawPoint a, DrawPoint b, DrawPoint delta, DrawPoint c, DrawPoint d);
    // For fixed points: the flags are reduced to keepMask when the caret's
    // rectangle meets the one at origin with size.
    std::uint16_t ClipCaret(int caret, DrawPoint origin, DrawPoint size, std::uint16_t keepMask);
    // "%d,%d;" per level (kind number, index) appended to buffer.
    bool CaretPathText(int caret, ByteBuffer& buffer) const;
    // Reads that form (at most count characters; text and count advance).
    bool SetCaretFromPathText(int caret, const char*& text, int& count);
    int NewCaretAtMark(int mark);
    bool IsCaretInInputField(int caretA, int caretB) const;
    bool CaretPositionText(TextString& out, int caret) const;
    bool SetCaretFromPositionText(int caret, const char* text);

    int NewMark(int caret, bool atCaret);
    int CopyMark(int mark);
    bool DeleteMark(int mark);

    // One line from mark: its end goes into nextMark (a new mark when 0;
    // the handle comes back). lineBox is the line's extent, outFlags mark's
    // flags, outByte whether the line ends with a vertical skip.
    bool BreakLine(int mark, TextDrawState* drawState, std::int32_t width, int& nextMark, Extent& lineBox, std::uint16_t& outFlags,
                   std::uint8_t& outByte);
    struct LineMeasure {
        std::int32_t height = 0;
        std::int32_t depth = 0;
        std::int32_t width = 0;
        // Where the new line end lies against the old one: -1 when the
        // line must be redrawn whole (no old end, a forced break).
        std::int32_t displacement = 0;
    };
    bool BreakLineMeasured(int mark, TextDrawState* drawState, std::int32_t width, int& nextMark, Extent& lineBox, std::uint16_t& outFlags,
                           std::uint8_t& outByte, LineMeasure& measure);
    bool IsLineLaidOut(int markA, int markB, TextDrawState* drawState);
    // The line between two marks holds a page break (\pagebreak or
    // \newpage, space nodes of types 40 and 41) among its items.
    bool LineHasPageBreak(int markA, int markB) const;
    bool LineExtent(TextDrawState* drawState, int markA, int markB, Extent& out);
    bool IsMarkBeforeCaret(int mark, int caret) const;
    // Draw the paragraph from the mark (to its end; within room).
    void DrawFromMark(TextDrawState* source, DrawPoint& origin, int mark);
    void DrawLine(TextDrawState* drawState, DrawPoint& origin, int mark, std::int32_t skip, std::int32_t room);
    bool LocateFromMarks(int markA, int markB, int caret, TextDrawState* drawState, std::int32_t e, std::int32_t f, OffsetPair& offset,
                         std::int32_t h);
    // Hit testing: the caret goes to the place under point on the line from
    // markA to markB; point becomes the caret's offset.
    bool PlaceCaretAtPoint(int markA, int markB, TextDrawState* drawState, int caret, const Extent& lineBox, DrawPoint& point, bool keep);
    bool PlaceCaretAtPointKeep(int markA, int markB, TextDrawState* drawState, int caret, const Extent& lineBox, DrawPoint point);
    // The range under a point on the line of mark (x along the line, y above
    // its baseline): caret a takes the position before it, caret b the one
    // after it.
    std::uint16_t SelectAtPoint(int mark, int caretA, int caretB, TextDrawState* drawState, std::int32_t x, std::int32_t y);
    // The box the selection between two carets covers on the line of mark,
    // from the line's start on its baseline (y upwards); box comes in as
    // the line's whole height and narrows where the selection lies inside
    // a grid (the rows and columns it spans). False when a caret or the
    // line is gone.
    bool SelectionBoxOnLine(TextDrawState* drawState, int lineMark, int firstCaret, int secondCaret, PositionBoxResult& box);
    // The rectangles whose highlight changes when one selection end moves
    // on a line (anchorMode 0 none, 1 line start, 2 anchor caret, 3 line
    // end); see the .cpp.
    int SelectionDamage(TextDrawState* drawState, int lineMark, int endMark, DrawPoint origin, const Extent& lineBox, int anchorCaret,
                        int anchorMode, int oldEnd, int newEnd, bool oldAtLineStart, bool newAtLineEnd, int direction, DamageRects& damage);
    // Saved marks of the carets around an edit between two carets.
    bool SaveMarks(SavedMarkList& list, int caretA, int caretB);
    bool RestoreMarks(SavedMarkList& list, int caretA, int caretB);
    // The saved-marks restore itself, so that members that call it by name
    // are not hidden from it by the caret form above.
    static bool RestoreMarks(SavedMarkList& list, Element* node, AttrChain* start, AttrChain* end, DocumentContext* context);
    // A record of the caret's place (mark id 0) with the source's where
    // bits (none without a source), or the given ones; the caller frees it
    // with FreeSavedMark.
    SavedMark* NewSavedMark(int caret, const SavedMark* source);
    SavedMark* NewSavedMarkWithWhere(int caret, std::uint8_t where);
    // Restores that one record (its mark id replaced when markId is not 0)
    // against the range between the two carets (0: the root's edges).
    bool RestoreSavedMark(SavedMark* mark, int caretA, int caretB, std::int32_t markId);
    void FreeSavedMark(SavedMark* mark);
    int CompareMarks(int a, int b) const;
    bool IsMarkAtStart(int mark) const;
    bool IsMarkAtEnd(int mark) const;
    bool IsMarkValid(int mark) const;
    // (end of carets and line marks)

    // ---- Editing requests ----
    // Nesting limits of inserts, and the alerts of this section.
    static constexpr int kMaxInsertDepth = 41;
    static constexpr int kMaxWrapDepth = 42;

    // Carries out an editing request at a caret: the paragraph's own
    // requests (tags, typing mode, copying, going to a named node ...) here,
    // the rest through the root. redraw: 0 nothing, 1 content changed, 32
    // the whole paragraph. With an undo step, removed content and an old
    // paragraph tag are recorded into it. False for a caret that names no
    // place in this paragraph.
    bool ApplyRequestAtCaret(int caret, EngineRequest& request, std::int32_t& redraw, TextDrawState* drawState, class UndoStep* step);
    // The same over the selection between two carets (either order).
    bool ApplyRequestToRange(int caretA, int caretB, EngineRequest& request, std::int32_t& redraw, TextDrawState* drawState,
                             class UndoStep* step);
    // Code 25 finds the next piece of text from caret a that the matcher of
    // pointer argument 0 accepts (caret c, when given, limits the search);
    // ReqComputeAnswer selects the formula at caret c between carets b and c.
    bool SearchStep(int caretA, int caretB, int caretC, EngineRequest& request, std::int32_t& redraw, TextDrawState* drawState);
    // Where a computed result goes at the caret: a caret inside a formula
    // moves to the end of the formula's MATH group, and a caret just after
    // a MATH group into it, to the end of its content (a result pasted at
    // text level after a formula would stand outside it). True when the
    // caret ends inside a formula.
    bool EnterFormulaBefore(int caret);
    // Where a result sentence goes: a caret inside a formula moves to just
    // after the formula, at text level. True when it moved.
    bool LeaveFormulaAfter(int caret);
    // The caret stands in mathematics (a formula or a display), where
    // pasted TeX is read as mathematics.
    bool IsCaretInMathematics(int caret) const;
    // One step of find and replace over this paragraph (FindState's phase):
    // the occurrence of the pattern paragraph's tags and content is
    // selected between carets a and b, or replaced by the replacement
    // paragraph's. Caret c limits the search. 5 stops the whole
    // replacement, 2 something was replaced, 1 found, 0 not found.
    using EditContext::MergeFrom;
    std::int32_t MergeFrom(int caretA, int caretB, int caretC, DocumentContext* pattern, DocumentContext* replacement, bool& changed,
                           FindState& findState, TextDrawState* drawState);
    // (end of editing requests)

    // ---- Undo, saved marks and paste lists ----

    // Replays one undo step on this paragraph: the tag state first (when the
    // step has one), then the clip text: removed content goes back at its
    // start (or replaces what lies between its start and end), an old
    // paragraph tag comes back when kind is 5. Caret a (b) ends at the start
    // (end) of the restored content; the other carets are saved and put
    // back. A step whose texts are cut short, malformed or do not resolve
    // in the current tree restores nothing of them. Out redraw: 0, 1 or 32.
    // True when anything changed.
    bool ApplyUndoStep(int caretA, int caretB, std::int32_t kind, const UndoStep* step, TextDrawState* drawState, std::int32_t& outRedraw);
    // The tag-state text of the paragraph as it stands: the paragraph tag's
    // name, then (with text tags) their count and names, and the lead-in's
    // storage text when the lead-in holds something. Empty when a name or
    // text does not fit its length field.
    TextString TagStateText() const;
    // Writes the tag-state text into the step when the step asks for it
    // (its record-tags byte). Null step: nothing.
    void RecordTagState(UndoStep* step) const;
    // The end of every recording edit: with a step, and a clip record that
    // holds a list or a tag, the step's clip text becomes the record's text.
    // The record is cleared (freeing) either way.
    static void RecordClip(UndoStep* step, ClipRecord& clip);
    // Turns the undo list that a deletion (request ReqDeleteRight forward, else
    // backward) filled into the clip record: an empty list is destroyed and
    // the record stays empty; otherwise the list is told it was removed
    // (ForEachChildUntil with the request's document services, 1) and the
    // record takes kind 1 (ReqDeleteRight) or 2, the list and a copy of position,
    // without end. True when something was recorded.
    bool RecordDeletion(ClipRecord& clip, std::unique_ptr<ListNode> list, std::int32_t requestCode, const AttrChain* position,
                        EngineRequest* request);

    // Paste lists. Marked-up text read into a new PASTELIST (29) with the
    // draw state's tag properties. Unreadable text shows alert 5040 (kind
    // 2) and answers null. With a request, the characters the reader
    // consumed go into its integer argument 9.
    std::unique_ptr<ListNode> ReadPasteList(const char* text, std::uint32_t length, EngineRequest* request, TextDrawState* drawState);
    // The same from a byte buffer, from offset to its end; the buffer is
    // locked for writing while it is read. Null without a buffer (no alert).
    std::unique_ptr<ListNode> ReadPasteList(ByteBuffer* buffer, std::uint32_t offset, EngineRequest* request, TextDrawState* drawState);
    // The paste list of request ReqPaste (text in pointer argument 0 from the
    // offset in integer argument 1) or 20 (a copy of the list node in
    // pointer argument 3, destroyed after copying unless integer argument 4
    // is nonzero; the code becomes 18) at the caret, ready for the common
    // step: the caret steps behind a lead-in at index 0, integer argument 6
    // naming a second caret becomes that caret's position as a pointer, the
    // nesting limit is checked (alert 5016, kind 1) and, when argument 2 is
    // present, the list is fitted to the typing context. Null when the
    // request is refused (nothing changed).
    std::unique_ptr<ListNode> BuildPasteList(int caret, EngineRequest& request, TextDrawState* drawState);
    // The list's single MATH child when that child holds exactly one MATRIX
    // (the list of request ReqFillMatrix); null otherwise.
    static Element* SingleMatrixPaste(ListNode& list);
    // The list's single TABLE child, or the MATRIX or TABLE inside a single
    // MATH child (the list of request ReqPlacementTest); null otherwise.
    static Element* SingleGridPaste(ListNode& list);
    // Nesting limit of pastes: the list's depth beyond 3 plus the depth of
    // position must not pass 41.
    static bool PasteDepthAllowed(ListNode& list, const AttrChain& position);
    // Fits the list to the typing context at position (typing flags of the
    // draw state, else the position's zones): wrapped into a tagged run of
    // the pending tag, then into a MATH zone, or into a TEXT run inside
    // text within mathematics.
    void FitPasteList(std::unique_ptr<ListNode>& list, const AttrChain& position, TextDrawState* drawState);
    // (end of undo, saved marks and paste lists)

private:
    // ---- Private helpers of carets and line marks ----
    // The caret record whose position lies in this root (null otherwise).
    CaretRecord* LiveCaret(int caret) const;
    // The line mark whose position (when it has one) lies in this root.
    LineMark* LiveMark(int mark) const;
    // A new (root, 0); null without a root.
    AttrChain* NewRootStart() const;
    // One step of the root's MovePosition; the caret keeps its place when
    // the step fails.
    bool StepCaretPosition(CaretRecord& caret, bool backward, std::int32_t a, std::int32_t b);
    // The root's RangeOffset from `from` to `to` (either order, signed).
    DrawPoint OffsetBetween(AttrChain* from, AttrChain* to, TextDrawState* drawState);
    // After the root's last child, without a sub-position.
    bool IsAtRootEnd(const AttrChain* position) const;
    // The node after the position forces a break before it.
    static bool ForcedBreakBehind(const AttrChain* position);
    // The caret box at the caret's position (flag 4 set or cleared).
    void RefreshCaretBox(CaretRecord& caret, DeviceKey key);
    // The end of a caret step from `old`: the offset follows the step (or is
    // measured again from the reference), the geometry counts as known, and
    // the caret box is refreshed for the key.
    void SettleSteppedCaret(CaretRecord& caret, AttrChain* old, bool backward, TextDrawState* drawState, DeviceKey key);
    // A caret moved by the root's request `code`; the measured offset counts
    // with `sign`.
    bool ApplyCaretRequest(int caret, TextDrawState* drawState, std::int32_t code, int sign);
    // Typing at the start of an untagged paragraph whose tag has flag 1
    // begins in the tag's text mode.
    void ApplyStartTyping(TextDrawState* drawState) const;
    bool BreakLineWith(int mark, TextDrawState* drawState, std::int32_t width, int& nextMark, Extent& lineBox, std::uint16_t& outFlags,
                       std::uint8_t& outByte, LineMeasure* measure);
    // ---- Private helpers of editing requests ----
    struct RequestRun;
    bool RunTagRequest(RequestRun& run);
    bool AddTextTagRequest(RequestRun& run);
    void SetTypingMode(RequestRun& run);
    bool RunRequestHere(RequestRun& run);
    bool TypeOverRange(RequestRun& run, AttrChain* start, AttrChain* end);
    // The carets' positions, when they name places in this paragraph.
    AttrChain* ValidCaretPosition(int caret) const;
    // The paragraph's layout is stale and every line but the first is
    // broken again.
    void RelayoutParagraph(int delta);
    // A copy of the root's content as a LIST without its end item (and
    // without a leading lead-in when asked).
    std::unique_ptr<Element> ContentAsList(bool withoutLeadin) const;
    std::int32_t FindOccurrence(int caretA, int caretB, int caretC, DocumentContext* pattern, FindState& state, TextDrawState* drawState);
    // ---- Private helpers of undo, saved marks and paste lists ----
    // The lead-in is first and holds something worth keeping in the tag
    // state.
    bool LeadinKeepsText() const;
    // The tag-state part of ApplyUndoStep; false (nothing changed) when the
    // text is malformed or names an unknown tag.
    bool RestoreTagState(const TextString& text, TextDrawState* drawState, bool& changed, int& shift,
                         std::unique_ptr<Element>& pendingLeadin);
    // Every caret index at the root level moves by delta (never below 0).
    void ShiftCaretIndexes(int delta);

    bool RootIsEmpty() const { return !root_ || root_->IsEmpty(); }
    bool ParagraphTagIsDefaultBody() const;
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
    std::string shortTitle_;
    // The line end after a verbatim paragraph's last line, written back
    // after it (the lines before it end in forced line breaks).
    std::string verbatimTail_;
    std::unique_ptr<CaretTable> carets_;
    std::unique_ptr<LineMarkTable> marks_;
    std::uint32_t recordNumber_ = 0;
    std::uint8_t discarded_ = 0;
};
