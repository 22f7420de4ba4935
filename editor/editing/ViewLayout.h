// The boxes of a view's layout: LineBox, one laid-out line of a part
// between two line marks of the part's context, and ViewLayout, the box
// list of the whole view, which lays the parts out line by line from a
// position down the view until its extent is filled, refreshes the lines
// of the parts an edit changed, paints them and moves carets over them.
#pragma once

#include <memory>
#include <vector>

#include "LayoutBox.h"
#include "PartContext.h"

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

    std::int32_t Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area) override;
    bool HasLines() override { return true; }
    bool Contains(const EditPosition& position, DrawPoint* point, int flag) override;
    int ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState) override;
    bool IsValid() override;
    bool IsLaidOut(TextDrawState* context) override;
    DocumentContext* Part() override;

private:
    ParagraphPart* part_;
    int startMark_;
    int endMark_;
};

class ViewLayout : public LayoutBox {
public:
    explicit ViewLayout(LayoutKey key);
    ~ViewLayout() override;

    void Layout(TextDrawState* drawState, PartCursor* cursor, EditPosition* position, int options, bool keep,
                AlertSink* sink) override;
    std::int32_t Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area) override;
    bool HasLines() override { return !boxes_.empty(); }
    bool Contains(const EditPosition& position, DrawPoint* point, int flag) override;
    int StepLeft(EditPosition& caret, TextDrawState* drawState, bool byObject, bool extend) override;
    int StepRight(EditPosition& caret, TextDrawState* drawState, bool byObject, bool extend) override;
    int LineDown(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX) override;
    int LineUp(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX) override;
    int ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState) override;
    bool HitTest(DrawPoint point, TextDrawState* drawState, EditPosition& out, int flag) override;
    bool ScrollBack(TextDrawState* drawState, PartCursor* cursor, int amount) override;
    bool ScrollForward(TextDrawState* drawState, PartCursor* cursor, int amount) override;
    int RefreshRange(TextDrawState* drawState, const EditPosition* from, const EditPosition* to,
                     const RefreshFlags& flags) override;
    bool IsValid() override;
    DocumentContext* FirstLinePart(bool end) override;
    DocumentContext* LastLinePart(bool whole) override;
    bool IsInLayout(const EditPosition& position) override;
    // The caret box of a position on a laid-out line: point.x along the
    // line, point.y the baseline (the top of the first visible line is 0,
    // y grows upward); false when no line holds it.
    bool PositionBox(const EditPosition* position, TextDrawState* drawState, int flag, DrawPoint& point,
                     DrawExtent& box) override;
    // The box from one position to the other: their lines' tops and
    // bottoms, from the earlier's x to the later's (the lines' full width
    // when they differ).
    bool RangeBox(const EditPosition* from, const EditPosition* to, TextDrawState* drawState, DrawPoint& point,
                  DrawExtent& box) override;
    // Inverts the highlight of the visible lines between the two ends
    // through the draw state's facade (drawing it twice removes it).
    void InvertHighlight(TextDrawState* drawState, const EditPosition* from, const EditPosition* to) override;
    // The item (a word, an object) under a point: `from` and `to` take its
    // ends; 0xFFFF when no visible line lies under the point.
    std::uint16_t PointToRange(EditPosition* from, EditPosition* to, TextDrawState* drawState, DrawPoint point,
                               int flag) override;
    void SetScale(std::int32_t scale) override { scale_ = scale; }
    void FitToExtent(AlertSink* sink) override;
    void SetMode(bool flag) override { alongLine_ = flag; }

    LayoutKey Key() const { return key_; }
    int LineCount() const { return static_cast<int>(boxes_.size()); }
    int FirstVisible() const { return firstVisible_; }
    int LastVisible() const { return lastVisible_; }
    const LineBox* Line(int index) const { return boxes_[static_cast<std::size_t>(index)].get(); }
    // Lines laid out by the last refresh (for the caller's bookkeeping).
    int LinesLaidOut() const { return linesLaidOut_; }
    // Makes line `index` the first visible one, laying out following parts
    // as far as needed; false when the document has no such line.
    bool ScrollToLine(TextDrawState* drawState, PartCursor* cursor, int index);
    // The box index of the line that holds the position; -1 when none.
    int LineOf(const EditPosition& position) const;
    // Places a position at the start of a line.
    bool LineStart(int index, TextDrawState* drawState, EditPosition& out) const;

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
        std::int16_t alignment = 0; // 2 centred, 3 right, else left
        std::int32_t firstIndent = 0;
        std::int32_t otherIndent = 0;
        std::int32_t spaceBefore = 0; // never less than lineSpace
        std::int32_t spaceAfter = 0;
        std::int32_t lineSpace = 0;
        std::int32_t leftMargin = 0;
        std::int32_t rightMargin = 0;
    };
    static ParagraphFormat ReadParagraphFormat(TextDrawState* drawState, DocumentContext* context);
    // A line's x in the view: after the left margin and its indent, or
    // centred or set against the room's right edge when it fits.
    static std::int32_t LineOffset(const ParagraphFormat& format, std::int32_t available, std::int32_t indent,
                                   std::int32_t width);

private:
    // Breaks the whole part into lines and inserts their boxes at `at`;
    // the number of boxes made.
    int LayOutPart(ParagraphPart* part, TextDrawState* drawState, std::size_t at);
    // The top of line index (the first visible line's top is 0).
    std::int32_t LineTop(int index) const;
    // The position's x along its line (and its height above the line's
    // baseline, for positions raised or lowered inside mathematics); false
    // when the line does not hold it.
    bool XOnLine(int index, const EditPosition& position, TextDrawState* drawState, std::int32_t& x,
                 DrawExtent* box, std::int32_t* raise = nullptr) const;
    std::int32_t FilledDepth() const;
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
};
