// The boxes of a view's layout: LineBox, one laid-out line of a part
// between two line marks of the part's context, and ViewLayout, the box
// list of the whole view, which lays the parts out line by line from a
// position down the view until its extent is filled, refreshes the lines
// of the parts an edit changed, paints them and moves carets over them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DocumentFile.h"
#include "LayoutBox.h"
#include "PartContext.h"
#include "RenderOptions.h"

class ParagraphPart;

class LineBox : public LayoutBox {
public:
    // The line from startMark to endMark (line marks of the part's
    // context); the box owns both marks.
    LineBox(ParagraphPart* part, int startMark, int endMark);
    ~LineBox() override;

    ParagraphPart* Paragraph() const { return part_; }
    int StartMark() const { return startMark_; }
    int EndMark() const { return endMark_; }
    // The start still names a place (an edit can drop a line's marks).
    bool HasStart() const;
    // How far a line taller than the window is scrolled inside itself:
    // its top lies that far above the window's top.
    std::int32_t ScrollOffset() override { return scrolled_; }
    void SetScrollOffset(std::int32_t value) override { scrolled_ = value > 0 ? value : 0; }
    std::int32_t Scrolled() const { return scrolled_; }

    std::int32_t Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area) override;
    bool HasLines() override { return true; }
    bool Contains(const EditPosition& position, DrawPoint* point, int flag) override;
    int ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState) override;
    bool IsValid() override;
    bool IsLaidOut(TextDrawState* context) override;
    DocumentContext* Part() override;
    // The line holds a page break (\pagebreak, \newpage): the window marks
    // it and a printed page may end with it.
    bool HasBreakMark() const;

private:
    ParagraphPart* part_;
    int startMark_;
    int endMark_;
    std::int32_t scrolled_ = 0;
};

class ViewLayout : public LayoutBox {
public:
    explicit ViewLayout(LayoutKey key);
    ~ViewLayout() override;

    void Layout(TextDrawState* drawState, PartCursor* cursor, EditPosition* position, int options, bool keep, AlertSink* sink) override;
    // Paints the visible lines from the window's top down, each on the
    // background of its paragraph's colour (between the margins) when it
    // has one. area: the rectangle to paint (left, top, right, bottom in
    // the device's coordinates, y downward), null or empty for the whole
    // window; only lines that meet it are drawn.
    std::int32_t Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area) override;
    bool HasLines() override { return !boxes_.empty(); }
    bool Contains(const EditPosition& position, DrawPoint* point, int flag) override;
    int StepLeft(EditPosition& caret, TextDrawState* drawState, bool byObject, bool extend) override;
    int StepRight(EditPosition& caret, TextDrawState* drawState, bool byObject, bool extend) override;
    int LineDown(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX) override;
    int LineUp(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX) override;
    int ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState) override;
    bool HitTest(DrawPoint point, TextDrawState* drawState, EditPosition& out, int flag) override;
    // Scrolling by lines (amount 2) or by a page (4). A line taller than
    // the window that is shown alone is scrolled inside itself first, in
    // steps of about half the window; scrolling back onto such a line
    // shows its bottom.
    bool ScrollBack(TextDrawState* drawState, PartCursor* cursor, int amount) override;
    bool ScrollForward(TextDrawState* drawState, PartCursor* cursor, int amount) override;
    // Scrolls line by line until the position's (cached) line is visible;
    // true when it scrolled. Lines side by side never scroll.
    bool ScrollIntoView(TextDrawState* drawState, PartCursor* cursor, const EditPosition& position);
    // The inner scroll offset of the first visible line when it is the
    // only one shown, else 0.
    std::int32_t SingleLineOffset() const;
    // After an edit between `from` and `to`: the lines of the changed
    // paragraphs are brought up to date. In the paragraph of `from` the
    // lines are broken again only from the line before the change on, and
    // only until a new break meets an old line start behind the change;
    // the lines before and after keep their boxes. Paragraphs between are
    // laid out again whole (also `from`'s with flag 0x200); flag 8 starts
    // two lines before the change. The lines whose look changed are
    // invalidated through the facade: the changed lines alone when the
    // lines below keep their place, else down to the window's bottom.
    // 0; 1 when the edit's start lies on a cached line outside the window
    // (the caller scrolls it into view); 4 when no line is left (the
    // caller fills the window again).
    int RefreshRange(TextDrawState* drawState, const EditPosition* from, const EditPosition* to, const RefreshFlags& flags) override;
    // Brings up to date every cached line whose measures went out of date
    // (a zoom, a changed tag): visible ones, and those of the last visible
    // line's paragraph, are laid out again where they stand; stale
    // paragraphs behind the window are dropped from the cache with all
    // after them, those in front of it with all before them (the first
    // visible line's paragraph is laid out again). 0, or 4 when no line is
    // left.
    int RefreshStaleLines(TextDrawState* drawState, PartCursor* cursor);
    // Idle work: true while a cached line no longer answers for its
    // paragraph (its records went, as after a zoom or a changed tag).
    bool IdlePending(TextDrawState* drawState) const;
    using LayoutBox::IdlePending;
    // How many of the cached lines wait to be laid out.
    int PendingLineCount(TextDrawState* drawState) const;
    // One idle step: the stale paragraphs of the window, then those below
    // it, then those above it, are laid out again where they stand, until
    // about `budget` lines were made (whole paragraphs); the first visible
    // line keeps its place and only the window's changed lines are
    // repainted. True while stale lines remain for a later step.
    bool Reconcile(TextDrawState* drawState, PartCursor* cursor, int budget);
    bool IsValid() override;
    DocumentContext* FirstLinePart(bool end) override;
    DocumentContext* LastLinePart(bool whole) override;
    bool IsInLayout(const EditPosition& position) override;
    // The caret box of a position on a laid-out line: point.x along the
    // line, point.y the baseline (the top of the first visible line is 0,
    // y grows upward); false when no line holds it.
    bool PositionBox(const EditPosition* position, TextDrawState* drawState, int flag, DrawPoint& point, DrawExtent& box) override;
    // The box from one position to the other: their lines' tops and
    // bottoms, from the earlier's x to the later's (the lines' full width
    // when they differ).
    bool RangeBox(const EditPosition* from, const EditPosition* to, TextDrawState* drawState, DrawPoint& point, DrawExtent& box) override;
    // Inverts the highlight of the visible lines between the two ends
    // through the draw state's facade (drawing it twice removes it).
    void InvertHighlight(TextDrawState* drawState, const EditPosition* from, const EditPosition* to) override;
    // The item (a word, an object) under a point: `from` and `to` take its
    // ends; 0xFFFF when no visible line lies under the point.
    std::uint16_t PointToRange(EditPosition* from, EditPosition* to, TextDrawState* drawState, DrawPoint point, int flag) override;
    void SetScale(std::int32_t scale) override { scale_ = scale; }
    void FitToExtent(AlertSink* sink) override;
    // Lines side by side along x (true, as made) or stacked down the
    // window (false, as a view sets it): filling, painting, hit testing and
    // caret boxes follow it; the update after an edit answers 1.
    void SetMode(bool flag) override { alongLine_ = flag; }

    LayoutKey Key() const { return key_; }
    int LineCount() const { return static_cast<int>(boxes_.size()); }
    int FirstVisible() const { return firstVisible_; }
    int LastVisible() const { return lastVisible_; }
    const LineBox* Line(int index) const { return boxes_[static_cast<std::size_t>(index)].get(); }
    // Lines laid out by the last refresh (for the caller's bookkeeping).
    int LinesLaidOut() const { return linesLaidOut_; }
    // Set when the last update after an edit repainted only the changed
    // lines in place; DirtyLimit is the last of them. Cleared by a new fill.
    bool IsDirty() const { return dirty_; }
    int DirtyLimit() const { return dirtyLimit_; }
    // Makes line `index` the first visible one, laying out following parts
    // as far as needed; false when the document has no such line.
    bool ScrollToLine(TextDrawState* drawState, PartCursor* cursor, int index);
    // The box index of the line that holds the position (the line found
    // last is asked first); -1 when none.
    int LineOf(const EditPosition& position) const;
    // Places a position at the start of a line.
    bool LineStart(int index, TextDrawState* drawState, EditPosition& out) const;
    // Moves a position placed at a line's start (LineStart) to a point
    // on the line: x from the line's left end (before its offset), y from
    // its baseline.
    bool PlaceOnLine(int index, TextDrawState* drawState, EditPosition& out, DrawPoint point) const;

    // The scroll bar's measures without laying out the whole document:
    // each paragraph outside the laid-out lines counts as five lines.
    struct ScrollMeasures {
        int position = 0;
        int rest = 0;
        int total = 0;
    };
    ScrollMeasures ScrollMetrics() const;
    // Scrolls to a position in the units of the scroll measures: within
    // the cached lines by lines; elsewhere the window is filled again from
    // the paragraph the estimate points at. True when it was filled again.
    bool ScrollToPosition(TextDrawState* drawState, PartCursor* cursor, int position);
    int ParagraphsBefore() const { return paragraphsBefore_; }
    int ParagraphsAfter() const { return paragraphsAfter_; }
    // Lines kept beyond the window on each side before whole paragraphs
    // are dropped; never fewer than kMinKeptLines stay on a side.
    static constexpr int kDefaultKeptLines = 100;
    static constexpr int kMinKeptLines = 30;
    void SetKeptLines(int lines) { keptLines_ = lines > 0 ? lines : kDefaultKeptLines; }
    int KeptLines() const { return keptLines_; }

    // A paragraph's format as its tags give it, lengths in device units.
    struct ParagraphFormat {
        std::int16_t alignment = 0;  // 2 centred, 3 right, else left
        std::int32_t firstIndent = 0;
        std::int32_t otherIndent = 0;
        std::int32_t spaceBefore = 0;  // never less than lineSpace
        std::int32_t spaceAfter = 0;
        std::int32_t lineSpace = 0;
        std::int32_t leftMargin = 0;
        std::int32_t rightMargin = 0;
        // The paragraph's background colour (0x00BBGGRR) when it has one.
        bool coloured = false;
        std::int32_t colour = 0;
    };
    // A printed page that suppresses margins leaves the margins, indents
    // and the spaces before and after at 0.
    static ParagraphFormat ReadParagraphFormat(TextDrawState* drawState, DocumentContext* context, const RenderOptions* options = nullptr);
    // A line's x in the view: after the left margin and its indent, or
    // centred or set against the room's right edge when it fits.
    static std::int32_t LineOffset(const ParagraphFormat& format, std::int32_t available, std::int32_t indent, std::int32_t width,
                                   bool aligned = true);
    // The options of the drawing pass for a printed page (not owned);
    // null on screen.
    void SetRenderOptions(RenderOptions* options) { options_ = options; }
    // Where a paragraph's neighbour is looked up when its lines are not
    // cached (the document and cursor owner of the display that owns the
    // layout); without one only cached lines answer.
    void SetPartSource(DocumentFile* file, CursorOwner owner, TagProperties* tags);
    // Called with each part about to be broken into lines of its own (a
    // part shown for the first time, or read in again): what the part takes
    // from the rest of the document is given to it there.
    void SetPartPreparer(std::function<void(ParagraphPart*)> prepare) { prepare_ = std::move(prepare); }

private:
    std::function<void(ParagraphPart*)> prepare_;
    // Breaks the whole part into lines and inserts their boxes at `at`;
    // the number of boxes made.
    int LayOutPart(ParagraphPart* part, TextDrawState* drawState, std::size_t at);
    // The paragraph follows a heading (the part before it carries a
    // section tag); `at` is where its lines begin in the cache.
    bool FollowsHeading(ParagraphPart* part, std::size_t at) const;
    // The paragraph's format with the first line set as TeX sets it.
    ParagraphFormat FormatOf(ParagraphPart* part, TextDrawState* drawState, std::size_t at) const;
    // The room of a paragraph's lines: the view's width less the right
    // margin (unbounded before the view has a width).
    std::int32_t Available(const ParagraphFormat& format) const;
    // Breaks one line from the working mark `mark`: the line takes the
    // mark as its start and `mark` becomes a new working mark at the
    // line's end. Null (mark kept) when the paragraph has ended; `last`
    // tells whether the line ends it.
    std::unique_ptr<LineBox> BreakOne(ParagraphPart* part, TextDrawState* drawState, const ParagraphFormat& format, bool firstLine,
                                      int& mark, bool& last);
    // The lines [begin, end) of one paragraph in the cache.
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    Run RunOf(const ParagraphPart* part) const;
    // What an update changed: the lines [first, last] in the new order,
    // and whether the lines below them moved.
    struct Change {
        int first = -1;
        int last = -1;
        bool moved = false;
        void Add(int from, int to, bool shifts);
    };
    // Breaks the paragraph's lines `run` again from line `from` on (see
    // RefreshRange); keepAfter: a position of the paragraph behind which
    // old lines may be kept, null when none may. False when the old marks
    // cannot tell where to start.
    bool RebreakLines(ParagraphPart* part, TextDrawState* drawState, Run run, std::size_t from, const EditPosition* keepAfter,
                      Change& change);
    // Lays the whole paragraph out again in place of its lines `run`.
    void RelayParagraph(ParagraphPart* part, TextDrawState* drawState, Run run, Change& change);
    // The line of the run that holds the position, judged by lines whose
    // marks still name places; run.end when none.
    std::size_t LineHolding(const EditPosition& position, Run run) const;
    // Keeps the first visible line in place across a change of the lines
    // before it, fills the window when lines went, and invalidates what
    // the change touched.
    // The top line is told by its paragraph and its first mark: a line laid
    // out again is a new box, so the old box's address may be anyone's.
    struct Top {
        const ParagraphPart* part = nullptr;
        int startMark = -1;
        int index = -1;
        std::int32_t scrolled = 0;
        std::int32_t height = 0;
    };
    Top TopLine() const;
    void FinishChange(TextDrawState* drawState, PartCursor* cursor, const Top& top, const Change& change);
    // The rectangle a paint is limited to.
    struct Clip {
        bool bounded = false;
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool Below(std::int32_t y) const { return bounded && y >= bottom; }
        bool MeetsDown(std::int32_t from, std::int32_t to) const { return !bounded || (to > top && from < bottom); }
        bool MeetsAlong(std::int32_t from, std::int32_t to) const { return !bounded || (to > left && from < right); }
    };
    static Clip ClipOf(const std::int32_t* area);
    // The step by which a line taller than the window scrolls inside
    // itself; false when it has no room left that way.
    bool PartialScrollStep(bool forward, const LineBox& line, std::int32_t& step) const;
    // The top of the first visible line against the window's top.
    std::int32_t WindowTop() const;
    // The top of line index (the first visible line's top is 0).
    std::int32_t LineTop(int index) const;
    // Side by side: the x of line index's start (the first visible line's
    // is 0).
    std::int32_t LeftOf(int index) const;
    // Fills a line's background from its top-left corner (the layout's y,
    // growing upward) across the width.
    static void FillLine(TextDrawState* drawState, const LineBox& line, DrawPoint top, std::int32_t width, std::int32_t colour);
    // The position's x along its line (and its height above the line's
    // baseline, for positions raised or lowered inside mathematics); false
    // when the line does not hold it.
    bool XOnLine(int index, const EditPosition& position, TextDrawState* drawState, std::int32_t& x, DrawExtent* box,
                 std::int32_t* raise = nullptr) const;
    std::int32_t FilledDepth() const;
    // The window's extent the lines fill: its width when they lie side by
    // side, else its height.
    std::int32_t Room() const;
    // Lays out the part after the last line's (or before the first line's).
    bool ExtendForward(TextDrawState* drawState, PartCursor* cursor);
    bool ExtendBackward(TextDrawState* drawState, PartCursor* cursor);
    // Lays out from the walk's paragraph on until the window is filled.
    void FillFrom(TextDrawState* drawState, PartCursor& walk);
    // The caret to the line below or above at the column desiredX, laying
    // out the next paragraph when the cache ends and scrolling the window
    // after it; 0 when it moved, 3 at the document's edge.
    int MoveAcrossLines(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX, bool down);
    // Counts the paragraphs before the first cached line's and after the
    // last cached line's by walking the document (on a new fill; scrolls
    // keep the counts by the paragraphs they lay out and drop).
    void CountOutsideParagraphs(PartCursor* cursor);
    // Drops whole paragraphs of lines far above and below the window; the
    // counts outside follow without walking the document.
    void TrimCache();
    // The number of lines from `index` on (or back from it) that belong to
    // its paragraph.
    int ParagraphRun(std::size_t index, bool forward) const;

    LayoutKey key_;
    std::vector<std::unique_ptr<LineBox>> boxes_;
    int firstVisible_ = -1;
    int lastVisible_ = -1;
    std::int32_t scale_ = 0;
    bool alongLine_ = true;
    int linesLaidOut_ = 0;
    int paragraphsBefore_ = 0;
    int paragraphsAfter_ = 0;
    int keptLines_ = kDefaultKeptLines;
    bool dirty_ = false;
    int dirtyLimit_ = -1;
    // The line the last search found a position on (forgotten whenever
    // lines are made or dropped).
    struct Found {
        int line = -1;
        LineBox* box = nullptr;
    };
    mutable Found found_;
    RenderOptions* options_ = nullptr;
    DocumentFile* sourceFile_ = nullptr;
    CursorOwner sourceOwner_ = 0;
    TagProperties* sourceTags_ = nullptr;
};
