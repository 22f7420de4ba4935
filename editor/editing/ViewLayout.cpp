#include "ViewLayout.h"

#include <algorithm>

#include "EditPosition.h"
#include "ParagraphPart.h"
#include "TextDrawState.h"
#include "DocumentContext.h"

// ---- LineBox ------------------------------------------------------------------------------------

LineBox::LineBox(ParagraphPart* part, int startMark, int endMark)
    : part_(part), startMark_(startMark), endMark_(endMark)
{
}

LineBox::~LineBox()
{
    // A discarded part's marks went with it.
    if (part_ && !part_->IsDiscarded()) {
        part_->Context()->DeleteMark(startMark_);
        part_->Context()->DeleteMark(endMark_);
    }
}

std::int32_t LineBox::Paint(TextDrawState* drawState, DrawPoint point, int, const std::int32_t*)
{
    point.y -= SpaceAbove() + Height();
    if (IsValid()) {
        DrawPoint origin{point.x + Offset(), point.y};
        part_->Context()->DrawLine(drawState, origin, startMark_, 0, Width() > 0 ? Width() : 0x7fffffff);
    }
    return point.y - Depth() - SpaceBelow();
}

bool LineBox::Contains(const EditPosition& position, DrawPoint*, int)
{
    if (!IsValid() || position.Part() != part_)
        return false;
    return part_->Context()->IsCaretInLine(static_cast<int>(position.Handle()), startMark_, endMark_);
}

int LineBox::ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState)
{
    if (!Contains(caret, nullptr, 0))
        return 1;
    const bool placed = part_->Context()->PlaceCaretAtMark(startMark_, endMark_, end,
                                                           static_cast<int>(caret.Handle()), drawState);
    return placed ? 0 : 1;
}

bool LineBox::IsValid()
{
    return part_ && !part_->IsDiscarded() && part_->Context()->Marks().At(startMark_) != nullptr;
}

bool LineBox::IsLaidOut(TextDrawState* context)
{
    return IsValid() && part_->Context()->IsLineLaidOut(startMark_, endMark_, context);
}

DocumentContext* LineBox::Part() { return part_ ? part_->Context() : nullptr; }

// ---- ViewLayout ---------------------------------------------------------------------------------

ViewLayout::ViewLayout(LayoutKey key) : key_(key) {}

ViewLayout::~ViewLayout() = default;

namespace {

// Tag properties of a paragraph's format (lengths in points).
constexpr int kTagRightMargin = 5652;
constexpr int kTagLeftMargin = 5653;
constexpr int kTagFirstIndent = 5654;
constexpr int kTagOtherIndent = 5655;
constexpr int kTagSpaceBefore = 5656;
constexpr int kTagSpaceAfter = 5657;
constexpr int kTagLineSpace = 5658;
constexpr int kTagAlignment = 5659;
constexpr std::int32_t kCentred = 2;
constexpr std::int32_t kRightAligned = 3;

// Room for a line when the view has no width yet.
constexpr std::int32_t kUnbounded = 0x7fffffff;

} // namespace

ViewLayout::ParagraphFormat ViewLayout::ReadParagraphFormat(TextDrawState* drawState, DocumentContext* context)
{
    ParagraphFormat format;
    if (!drawState || !drawState->Tags())
        return format;
    // The paragraph's tags decide its format: make it the state's part first.
    if (context)
        drawState->SetPart(context);
    auto read = [&](int id) {
        std::int32_t value = 0;
        if (!drawState->Tags()->GetIntForContext(drawState->Context(), id, value, nullptr, 0))
            return std::int32_t{0};
        return value;
    };
    auto length = [&](int id) {
        const std::int32_t value = read(id);
        return drawState->Facade() ? drawState->Facade()->ScaleToDevice(drawState->Key(), value) : value;
    };
    format.alignment = static_cast<std::int16_t>(read(kTagAlignment));
    format.firstIndent = length(kTagFirstIndent);
    format.otherIndent = length(kTagOtherIndent);
    format.spaceBefore = length(kTagSpaceBefore);
    format.spaceAfter = length(kTagSpaceAfter);
    format.lineSpace = length(kTagLineSpace);
    format.leftMargin = length(kTagLeftMargin);
    format.rightMargin = length(kTagRightMargin);
    // Paragraphs are never closer than their own lines.
    format.spaceBefore = std::max(format.spaceBefore, format.lineSpace);
    return format;
}

std::int32_t ViewLayout::LineOffset(const ParagraphFormat& format, std::int32_t available, std::int32_t indent,
                                    std::int32_t width)
{
    const std::int32_t start = format.leftMargin + indent;
    // An alignment applies only where it leaves the line at a positive x,
    // so a line far wider than the room keeps its place at the indent.
    std::int64_t aligned = 0;
    if (format.alignment == kCentred)
        aligned = format.leftMargin + (std::int64_t{available} - width - format.leftMargin - indent) / 2 + indent;
    else if (format.alignment == kRightAligned)
        aligned = std::int64_t{available} - width;
    if (aligned > 0 && available != kUnbounded)
        return static_cast<std::int32_t>(aligned);
    return start;
}

int ViewLayout::LayOutPart(ParagraphPart* part, TextDrawState* drawState, std::size_t at)
{
    DocumentContext* context = part->Context();
    int mark = context->NewMark(0, false);
    if (mark == 0)
        return 0;
    const ParagraphFormat format = ReadParagraphFormat(drawState, context);
    const std::int32_t available = Width() > 0 ? Width() - format.rightMargin : kUnbounded;
    int made = 0;
    // A line that does not advance ends the paragraph; the guard only
    // bounds a breaker that would go on for ever.
    const int guard = 1 << 16;
    for (int i = 0; i < guard; ++i) {
        int next = 0;
        Extent box;
        std::uint16_t flags = 0;
        std::uint8_t byte = 0;
        const std::int32_t indent = made == 0 ? format.firstIndent : format.otherIndent;
        // Margins and indents wider than the view still leave a line room
        // for one item, so that the paragraph advances.
        const std::int64_t room =
            available == kUnbounded ? kUnbounded : std::int64_t{available} - format.leftMargin - indent;
        context->BreakLine(mark, drawState, static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 1, kUnbounded)),
                           next, box, flags, byte);
        // The breaker's answer does not say whether the line advanced; the
        // marks do.
        if (next == 0 || context->CompareMarks(mark, next) != 1) {
            if (next)
                context->DeleteMark(next);
            break;
        }
        auto line = std::make_unique<LineBox>(part, mark, context->CopyMark(next));
        line->SetHeight(box.height, scale_);
        line->SetDepth(box.depth, scale_);
        line->SetWidth(box.width);
        line->SetSpaceAbove(made == 0 ? format.spaceBefore : format.lineSpace, scale_);
        line->SetOffset(LineOffset(format, available, indent, box.width));
        boxes_.insert(boxes_.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(made)),
                      std::move(line));
        ++made;
        mark = next;
        if (context->IsMarkAtEnd(next))
            break;
    }
    context->DeleteMark(mark);
    if (made > 0)
        boxes_[at + static_cast<std::size_t>(made) - 1]->SetSpaceBelow(format.spaceAfter, scale_);
    linesLaidOut_ += made;
    return made;
}

std::int32_t ViewLayout::FilledDepth() const
{
    std::int32_t sum = 0;
    for (const auto& box : boxes_)
        sum += box->SizeAlong(false);
    return sum;
}

void ViewLayout::Layout(TextDrawState* drawState, PartCursor* cursor, EditPosition* position, int, bool, AlertSink*)
{
    boxes_.clear();
    linesLaidOut_ = 0;
    firstVisible_ = -1;
    if (!cursor)
        return;
    PartCursor walk(*cursor);
    if (position && position->Part())
        walk.SeekPart(position->Part());
    FillFrom(drawState, walk);
    CountOutsideParagraphs(cursor);
}

void ViewLayout::FillFrom(TextDrawState* drawState, PartCursor& walk)
{
    const std::int32_t room = Height() + Depth();
    for (;;) {
        auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
        if (part)
            LayOutPart(part, drawState, boxes_.size());
        if ((room > 0 && FilledDepth() >= room) || !walk.ToNext())
            break;
    }
    FitToExtent(nullptr);
}

void ViewLayout::FitToExtent(AlertSink*)
{
    if (boxes_.empty())
        firstVisible_ = -1;
    else if (firstVisible_ < 0 || firstVisible_ >= static_cast<int>(boxes_.size()))
        firstVisible_ = 0;
    lastVisible_ = -1;
    std::int32_t sum = 0;
    const std::int32_t room = Height() + Depth();
    for (std::size_t i = firstVisible_ < 0 ? boxes_.size() : static_cast<std::size_t>(firstVisible_);
         i < boxes_.size(); ++i) {
        lastVisible_ = static_cast<int>(i);
        sum += boxes_[i]->SizeAlong(false);
        if (room > 0 && sum >= room)
            break;
    }
}

std::int32_t ViewLayout::Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area)
{
    if (firstVisible_ < 0)
        return point.y;
    for (int i = firstVisible_; i <= lastVisible_; ++i)
        point.y = boxes_[static_cast<std::size_t>(i)]->Paint(drawState, point, direction, area);
    return point.y;
}

int ViewLayout::LineOf(const EditPosition& position) const
{
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->Contains(position, nullptr, 0))
            return static_cast<int>(i);
    return -1;
}

bool ViewLayout::Contains(const EditPosition& position, DrawPoint*, int) { return LineOf(position) >= 0; }

bool ViewLayout::IsInLayout(const EditPosition& position)
{
    const int line = LineOf(position);
    return line >= 0 && line >= firstVisible_ && line <= lastVisible_;
}

int ViewLayout::StepLeft(EditPosition& caret, TextDrawState* drawState, bool byObject, bool)
{
    bool atEdge = false;
    if (caret.StepBackward(drawState, atEdge, byObject, false))
        return 0;
    // Behind the start of a part lies the end of the previous one.
    EditPosition moved(caret);
    if (!moved.MoveToAdjacentPart(false))
        return 3;
    caret = moved;
    return 0;
}

int ViewLayout::StepRight(EditPosition& caret, TextDrawState* drawState, bool byObject, bool)
{
    bool atEdge = false;
    if (caret.StepForward(drawState, atEdge, byObject, false))
        return 0;
    EditPosition moved(caret);
    if (!moved.MoveToAdjacentPart(true))
        return 3;
    caret = moved;
    return 0;
}

int ViewLayout::LineDown(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX)
{
    return MoveAcrossLines(caret, drawState, desiredX, true);
}

int ViewLayout::LineUp(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX)
{
    return MoveAcrossLines(caret, drawState, desiredX, false);
}

int ViewLayout::MoveAcrossLines(EditPosition& caret, TextDrawState* drawState, std::int32_t desiredX, bool down)
{
    const int line = LineOf(caret);
    // The line's own mathematics takes the step first (numerator to
    // denominator and the like) while the caret stays on the line.
    EditPosition inside(caret);
    if ((down ? inside.StepDown(drawState) : inside.StepUp(drawState)) && (line < 0 || LineOf(inside) == line)) {
        caret = inside;
        return 0;
    }
    if (line < 0)
        return 3;
    PartCursor* cursor = caret.Cursor();
    int target = line + (down ? 1 : -1);
    if (target >= LineCount() && !ExtendForward(drawState, cursor))
        return 3;
    if (target < 0) {
        const int before = LineCount();
        if (!ExtendBackward(drawState, cursor))
            return 3;
        target += LineCount() - before;
    }
    // The caret keeps its column: the point at the same x on the next line.
    EditPosition moved(caret);
    if (!LineStart(target, drawState, moved))
        return 3;
    const LineBox& next = *boxes_[static_cast<std::size_t>(target)];
    Extent box;
    box.height = next.Height();
    box.depth = next.Depth();
    box.width = next.Width();
    DrawPoint at{desiredX - next.Offset(), 0};
    next.Paragraph()->Context()->PlaceCaretAtPoint(next.StartMark(), next.EndMark(), drawState,
                                                   static_cast<int>(moved.Handle()), box, at, false);
    caret = moved;
    // The window follows the caret one line at a time.
    for (int guard = LineCount(); guard > 0; --guard) {
        const int at = LineOf(caret);
        if (at > lastVisible_ && lastVisible_ >= 0) {
            if (!ScrollForward(drawState, cursor, 2))
                break;
        } else if (at >= 0 && at < firstVisible_) {
            if (!ScrollBack(drawState, cursor, 2))
                break;
        } else {
            break;
        }
    }
    return 0;
}

int ViewLayout::ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState)
{
    const int line = LineOf(caret);
    if (line < 0)
        return 1;
    return boxes_[static_cast<std::size_t>(line)]->ToLineEdge(end, caret, drawState);
}

int ViewLayout::RefreshRange(TextDrawState* drawState, const EditPosition* from, const EditPosition* to,
                             const RefreshFlags&)
{
    linesLaidOut_ = 0;
    const ParagraphPart* front = boxes_.empty() ? nullptr : boxes_.front()->Paragraph();
    // Lines of parts that have gone leave first.
    for (std::size_t i = 0; i < boxes_.size();) {
        ParagraphPart* part = boxes_[i]->Paragraph();
        if (!part || part->IsDiscarded())
            boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (!from || !from->Part())
        return boxes_.empty() ? 4 : 0;
    // The parts from the one of `from` to the one of `to`, each laid out
    // again where its lines stood. A part the layout does not show yet is
    // laid out after the part before it when that one is shown.
    PartCursor walk(*from->Cursor());
    walk.SeekPart(from->Part());
    const PartContext* last = to && to->Part() ? to->Part() : from->Part();
    for (int guard = 0; guard < 1 << 20; ++guard) {
        auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
        if (part) {
            std::size_t at = boxes_.size();
            bool found = false;
            for (std::size_t i = 0; i < boxes_.size();) {
                if (boxes_[i]->Paragraph() == part) {
                    if (!found)
                        at = i;
                    found = true;
                    boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            if (!found) {
                PartCursor previous(walk);
                if (previous.ToPrevious()) {
                    PartContext* before = previous.LoadPart();
                    for (std::size_t i = boxes_.size(); i-- > 0;)
                        if (boxes_[i]->Paragraph() == before) {
                            at = i + 1;
                            found = true;
                            break;
                        }
                }
            }
            if (found)
                LayOutPart(part, drawState, at);
        }
        if (part == last || !walk.ToNext())
            break;
    }
    FitToExtent(nullptr);
    // Paragraphs split or joined inside the cache change the cache and the
    // document alike; the counts outside change only with its first
    // paragraph (counting walks the document, too slow for every key).
    if (boxes_.empty() || boxes_.front()->Paragraph() != front)
        CountOutsideParagraphs(from->Cursor());
    return boxes_.empty() ? 4 : 0;
}

bool ViewLayout::IsValid()
{
    for (const auto& box : boxes_)
        if (!box->IsValid())
            return false;
    return true;
}

DocumentContext* ViewLayout::FirstLinePart(bool)
{
    return firstVisible_ >= 0 ? boxes_[static_cast<std::size_t>(firstVisible_)]->Part() : nullptr;
}

DocumentContext* ViewLayout::LastLinePart(bool)
{
    return lastVisible_ >= 0 ? boxes_[static_cast<std::size_t>(lastVisible_)]->Part() : nullptr;
}

// ---- Scrolling and hit testing ------------------------------------------------------------------

bool ViewLayout::ExtendForward(TextDrawState* drawState, PartCursor* cursor)
{
    if (!cursor || boxes_.empty())
        return false;
    PartCursor walk(*cursor);
    walk.SeekPart(boxes_.back()->Paragraph());
    if (!walk.ToNext())
        return false;
    auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
    if (!part || LayOutPart(part, drawState, boxes_.size()) == 0)
        return false;
    // One paragraph fewer lies behind the cache.
    if (paragraphsAfter_ > 0)
        --paragraphsAfter_;
    return true;
}

bool ViewLayout::ExtendBackward(TextDrawState* drawState, PartCursor* cursor)
{
    if (!cursor || boxes_.empty())
        return false;
    PartCursor walk(*cursor);
    walk.SeekPart(boxes_.front()->Paragraph());
    if (!walk.ToPrevious())
        return false;
    auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
    const int made = part ? LayOutPart(part, drawState, 0) : 0;
    if (made > 0 && firstVisible_ >= 0)
        firstVisible_ += made;
    if (made > 0 && paragraphsBefore_ > 0)
        --paragraphsBefore_;
    return made > 0;
}

bool ViewLayout::ScrollForward(TextDrawState* drawState, PartCursor* cursor, int amount)
{
    if (firstVisible_ < 0)
        return false;
    const int steps = amount == 4 ? (lastVisible_ > firstVisible_ ? lastVisible_ - firstVisible_ : 1) : 1;
    bool moved = false;
    bool laidOut = false;
    for (int i = 0; i < steps; ++i) {
        if (firstVisible_ + 1 >= static_cast<int>(boxes_.size())) {
            if (!ExtendForward(drawState, cursor))
                break;
            laidOut = true;
        }
        ++firstVisible_;
        moved = true;
    }
    // Lines below the new last visible one are laid out as they come.
    FitToExtent(nullptr);
    while (lastVisible_ + 1 >= static_cast<int>(boxes_.size()) && ExtendForward(drawState, cursor)) {
        laidOut = true;
        FitToExtent(nullptr);
    }
    if (laidOut)
        TrimCache();
    return moved;
}

bool ViewLayout::ScrollBack(TextDrawState* drawState, PartCursor* cursor, int amount)
{
    if (firstVisible_ < 0)
        return false;
    const int steps = amount == 4 ? (lastVisible_ > firstVisible_ ? lastVisible_ - firstVisible_ : 1) : 1;
    bool moved = false;
    bool laidOut = false;
    for (int i = 0; i < steps; ++i) {
        if (firstVisible_ == 0) {
            if (!ExtendBackward(drawState, cursor))
                break;
            laidOut = true;
        }
        --firstVisible_;
        moved = true;
    }
    FitToExtent(nullptr);
    if (laidOut)
        TrimCache();
    return moved;
}

bool ViewLayout::ScrollToLine(TextDrawState* drawState, PartCursor* cursor, int index)
{
    if (index < 0)
        return false;
    while (index >= static_cast<int>(boxes_.size()))
        if (!ExtendForward(drawState, cursor))
            return false;
    firstVisible_ = index;
    FitToExtent(nullptr);
    TrimCache();
    return true;
}

// ---- Scroll measures and the size of the cache ---------------------------------------------------

ViewLayout::ScrollMeasures ViewLayout::ScrollMetrics() const
{
    ScrollMeasures measures;
    measures.position = firstVisible_ + 5 * paragraphsBefore_;
    measures.rest = lastVisible_ + 5 * paragraphsAfter_;
    measures.total = LineCount() + 5 * (paragraphsBefore_ + paragraphsAfter_);
    return measures;
}

bool ViewLayout::ScrollToPosition(TextDrawState* drawState, PartCursor* cursor, int position)
{
    if (!cursor)
        return false;
    if (position < 0)
        position = 0;
    const int before = 5 * paragraphsBefore_;
    if (position >= before && position - before < LineCount()) {
        ScrollToLine(drawState, cursor, position - before);
        return false;
    }
    // Outside the cache the paragraph is estimated at five lines each.
    PartCursor walk(*cursor);
    if (position >= before && !boxes_.empty()) {
        walk.SeekPart(boxes_.back()->Paragraph());
        for (int steps = (position - before - LineCount()) / 5 + 1; steps > 0; --steps)
            if (!walk.ToNext())
                break;
    } else {
        if (!walk.ToFirst())
            return false;
        for (int steps = position / 5; steps > 0; --steps)
            if (!walk.ToNext())
                break;
    }
    boxes_.clear();
    firstVisible_ = -1;
    lastVisible_ = -1;
    linesLaidOut_ = 0;
    FillFrom(drawState, walk);
    CountOutsideParagraphs(cursor);
    return true;
}

void ViewLayout::CountOutsideParagraphs(PartCursor* cursor)
{
    // Counted outside the cached lines, not the visible ones: the scroll
    // measures add the cached lines themselves, and a count from the
    // visible lines would count the cached lines above them twice.
    paragraphsBefore_ = 0;
    paragraphsAfter_ = 0;
    if (!cursor || boxes_.empty())
        return;
    ParagraphPart* first = boxes_.front()->Paragraph();
    if (!first || first->IsDiscarded())
        return;
    // The document answers no paragraph index: the cursor counts, comparing
    // places without loading the parts it passes.
    PartCursor target(*cursor);
    target.SeekPart(first);
    PartCursor walk(*cursor);
    if (!walk.ToFirst())
        return;
    int index = 0;
    int total = 1;
    bool found = walk.SamePart(target);
    while (walk.ToNext()) {
        ++total;
        if (!found) {
            ++index;
            found = walk.SamePart(target);
        }
    }
    if (!found)
        return;
    int cached = 1;
    for (std::size_t i = 1; i < boxes_.size(); ++i)
        if (boxes_[i]->Paragraph() != boxes_[i - 1]->Paragraph())
            ++cached;
    paragraphsBefore_ = index;
    paragraphsAfter_ = total - cached - index > 0 ? total - cached - index : 0;
}

int ViewLayout::ParagraphRun(std::size_t index, bool forward) const
{
    const ParagraphPart* part = boxes_[index]->Paragraph();
    int run = 0;
    if (forward) {
        for (std::size_t i = index; i < boxes_.size() && boxes_[i]->Paragraph() == part; ++i)
            ++run;
    } else {
        for (std::size_t i = index + 1; i-- > 0 && boxes_[i]->Paragraph() == part;)
            ++run;
    }
    return run;
}

void ViewLayout::TrimCache()
{
    if (firstVisible_ >= 0) {
        // Whole paragraphs leave the front, never the first visible line's,
        // while enough lines stay above the window and in the cache.
        while (firstVisible_ > keptLines_) {
            const int run = ParagraphRun(0, true);
            if (boxes_.front()->Paragraph() == boxes_[static_cast<std::size_t>(firstVisible_)]->Paragraph() ||
                firstVisible_ - run < kMinKeptLines || LineCount() - run < keptLines_)
                break;
            boxes_.erase(boxes_.begin(), boxes_.begin() + run);
            firstVisible_ -= run;
            lastVisible_ -= run;
            ++paragraphsBefore_;
        }
        // The same behind the window, from the end.
        while (LineCount() - 1 - lastVisible_ > keptLines_) {
            const int run = ParagraphRun(boxes_.size() - 1, false);
            if (boxes_.back()->Paragraph() == boxes_[static_cast<std::size_t>(lastVisible_)]->Paragraph() ||
                LineCount() - 1 - lastVisible_ - run < kMinKeptLines || LineCount() - run < keptLines_)
                break;
            boxes_.erase(boxes_.end() - run, boxes_.end());
            ++paragraphsAfter_;
        }
    }
}

bool ViewLayout::LineStart(int index, TextDrawState* drawState, EditPosition& out) const
{
    if (index < 0 || index >= static_cast<int>(boxes_.size()) || !out.Cursor())
        return false;
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    ParagraphPart* part = line.Paragraph();
    if (!part || part->IsDiscarded())
        return false;
    PartCursor walk(*out.Cursor());
    walk.SeekPart(part);
    out.Set(&walk, part, key_, 0);
    return part->Context()->PlaceCaretAtMark(line.StartMark(), line.EndMark(), false,
                                             static_cast<int>(out.Handle()), drawState);
}

bool ViewLayout::HitTest(DrawPoint point, TextDrawState* drawState, EditPosition& out, int)
{
    if (firstVisible_ < 0 || !out.Cursor())
        return false;
    std::int32_t top = 0;
    for (int i = firstVisible_; i <= lastVisible_; ++i) {
        const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        const std::int32_t bottom = top - line.SizeAlong(false);
        if (point.y <= top && point.y > bottom) {
            if (!LineStart(i, drawState, out))
                return false;
            Extent box;
            box.height = line.Height();
            box.depth = line.Depth();
            box.width = line.Width();
            DrawPoint at{point.x - line.Offset(), point.y - (top - line.Height())};
            return line.Paragraph()->Context()->PlaceCaretAtPoint(line.StartMark(), line.EndMark(), drawState,
                                                                   static_cast<int>(out.Handle()), box, at, false);
        }
        top = bottom;
    }
    // Below the lines: the end of the document; above them: its start.
    return out.SeekDocumentEdge(point.y > 0);
}

// ---- Measuring and highlight --------------------------------------------------------------------

std::int32_t ViewLayout::LineTop(int index) const
{
    const int first = firstVisible_ < 0 ? 0 : firstVisible_;
    std::int32_t top = 0;
    if (index >= first) {
        for (int i = first; i < index; ++i)
            top -= boxes_[static_cast<std::size_t>(i)]->SizeAlong(false);
    } else {
        for (int i = index; i < first; ++i)
            top += boxes_[static_cast<std::size_t>(i)]->SizeAlong(false);
    }
    return top;
}

bool ViewLayout::XOnLine(int index, const EditPosition& position, TextDrawState* drawState, std::int32_t& x,
                         DrawExtent* box, std::int32_t* raise) const
{
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    if (!line.Paragraph() || line.Paragraph()->IsDiscarded())
        return false;
    DrawPoint offset{0, 0};
    Extent defaultBox;
    defaultBox.height = line.Height();
    defaultBox.depth = line.Depth();
    Extent measured;
    const int answer = line.Paragraph()->Context()->CaretPoint(static_cast<int>(position.Handle()),
                                                               line.StartMark(), drawState, offset, defaultBox,
                                                               measured);
    if (answer != DocumentContext::kCaretPointBox)
        return false;
    x = line.Offset() + offset.x;
    if (raise)
        *raise = offset.y;
    if (box) {
        box->height = measured.height > 0 ? measured.height : line.Height();
        box->depth = measured.depth > 0 ? measured.depth : line.Depth();
        box->width = measured.width;
    }
    return true;
}

bool ViewLayout::PositionBox(const EditPosition* position, TextDrawState* drawState, int, DrawPoint& point,
                             DrawExtent& box)
{
    if (!position)
        return false;
    const int index = LineOf(*position);
    if (index < 0)
        return false;
    std::int32_t x = 0;
    std::int32_t raise = 0;
    if (!XOnLine(index, *position, drawState, x, &box, &raise))
        return false;
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    point.x = x;
    point.y = LineTop(index) - line.SpaceAbove() - line.Height() + raise;
    return true;
}

bool ViewLayout::RangeBox(const EditPosition* from, const EditPosition* to, TextDrawState* drawState,
                          DrawPoint& point, DrawExtent& box)
{
    if (!from || !to)
        return false;
    const EditPosition* first = to->Precedes(from) ? to : from;
    const EditPosition* last = first == from ? to : from;
    const int a = LineOf(*first);
    const int b = LineOf(*last);
    if (a < 0 || b < 0)
        return false;
    std::int32_t x1 = 0, x2 = 0;
    if (!XOnLine(a, *first, drawState, x1, nullptr) || !XOnLine(b, *last, drawState, x2, nullptr))
        return false;
    const std::int32_t top = LineTop(a);
    const std::int32_t bottom = LineTop(b) - boxes_[static_cast<std::size_t>(b)]->SizeAlong(false);
    if (a == b) {
        point = {x1, top};
        box.width = x2 - x1;
    } else {
        point = {0, top};
        box.width = Width();
    }
    box.height = 0;
    box.depth = top - bottom;
    return true;
}

void ViewLayout::InvertHighlight(TextDrawState* drawState, const EditPosition* from, const EditPosition* to)
{
    if (!from || !to || firstVisible_ < 0 || !drawState || !drawState->Facade() || !from->Differs(to))
        return;
    const EditPosition* first = to->Precedes(from) ? to : from;
    const EditPosition* last = first == from ? to : from;
    int a = LineOf(*first);
    int b = LineOf(*last);
    // Ends outside the laid-out lines reach to the edge of what is shown.
    const bool firstOutside = a < firstVisible_;
    const bool lastOutside = b < 0 || b > lastVisible_;
    if (a < 0) {
        if (!first->Precedes(last))
            return;
        // The start lies before the lines when the end lies in them (or
        // after them); otherwise the whole range is out of view.
        a = firstVisible_;
    }
    if (b < 0)
        b = lastVisible_;
    a = a < firstVisible_ ? firstVisible_ : a;
    b = b > lastVisible_ ? lastVisible_ : b;
    for (int i = a; i <= b; ++i) {
        const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        std::int32_t x1 = line.Offset();
        std::int32_t x2 = line.Offset() + line.Width();
        if (i == a && !firstOutside && LineOf(*first) == i)
            XOnLine(i, *first, drawState, x1, nullptr);
        if (i == b && !lastOutside && LineOf(*last) == i)
            XOnLine(i, *last, drawState, x2, nullptr);
        if (x2 <= x1)
            continue;
        const std::int32_t top = LineTop(i);
        drawState->Facade()->InvertRange(drawState->Key(), DrawPoint{x1, top},
                                         DrawPoint{x2, top - line.SizeAlong(false)});
    }
}

std::uint16_t ViewLayout::PointToRange(EditPosition* from, EditPosition* to, TextDrawState* drawState,
                                       DrawPoint point, int)
{
    if (firstVisible_ < 0 || !from || !to || !from->Cursor())
        return 0xFFFF;
    std::int32_t top = 0;
    for (int i = firstVisible_; i <= lastVisible_; ++i) {
        const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        const std::int32_t bottom = top - line.SizeAlong(false);
        if (point.y <= top && point.y > bottom) {
            if (!LineStart(i, drawState, *from))
                return 0xFFFF;
            *to = *from;
            return line.Paragraph()->Context()->SelectAtPoint(line.StartMark(), static_cast<int>(from->Handle()),
                                                             static_cast<int>(to->Handle()), drawState,
                                                             point.x - line.Offset(), 0);
        }
        top = bottom;
    }
    return 0xFFFF;
}
