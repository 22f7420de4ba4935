#include "ViewLayout.h"

#include <algorithm>
#include <limits>

#include "EditPosition.h"
#include "ParagraphPart.h"
#include "TagPropertyIds.h"
#include "TextDrawState.h"
#include "DocumentContext.h"

// ---- LineBox ------------------------------------------------------------------------------------

LineBox::LineBox(ParagraphPart* part, int startMark, int endMark) : part_(part), startMark_(startMark), endMark_(endMark) {}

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
        // The layout's y grows upward; the nodes draw with the device's
        // downward y.
        // The line's items fill its width: drawing stops there. A line of
        // no width (between two forced line breaks) draws nothing; drawn
        // without a limit it painted the rest of its paragraph over the
        // lines below.
        DrawPoint origin{point.x + Offset(), -point.y};
        part_->Context()->DrawLine(drawState, origin, startMark_, 0, Width());
    }
    return point.y - Depth() - SpaceBelow();
}

bool LineBox::Contains(const EditPosition& position, DrawPoint*, int)
{
    if (!IsValid() || position.Part() != part_) return false;
    return part_->Context()->IsCaretInLine(static_cast<int>(position.Handle()), startMark_, endMark_);
}

int LineBox::ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState)
{
    if (!Contains(caret, nullptr, 0)) return 1;
    const bool placed = part_->Context()->PlaceCaretAtMark(startMark_, endMark_, end, static_cast<int>(caret.Handle()), drawState);
    return placed ? 0 : 1;
}

bool LineBox::IsValid() { return part_ && !part_->IsDiscarded() && part_->Context()->Marks().At(startMark_) != nullptr; }

bool LineBox::IsLaidOut(TextDrawState* context) { return IsValid() && part_->Context()->IsLineLaidOut(startMark_, endMark_, context); }

DocumentContext* LineBox::Part() { return part_ ? part_->Context() : nullptr; }

bool LineBox::HasBreakMark() const { return part_ && !part_->IsDiscarded() && part_->Context()->LineHasPageBreak(startMark_, endMark_); }

bool LineBox::HasStart() const
{
    if (!part_ || part_->IsDiscarded()) return false;
    const LineMark* mark = part_->Context()->Marks().At(startMark_);
    return mark && mark->position;
}

// ---- ViewLayout ---------------------------------------------------------------------------------

ViewLayout::ViewLayout(LayoutKey key) : key_(key) {}

ViewLayout::~ViewLayout() = default;

namespace {

// A colour property without a value.
constexpr std::int32_t kNoValue = std::numeric_limits<std::int32_t>::min();
// Fills drawn with it cover what lies below them.
constexpr std::int32_t kOpaque = 0x40000000;
constexpr std::int32_t kCentred = 2;
constexpr std::int32_t kRightAligned = 3;

// Room for a line when the view has no width yet.
constexpr std::int32_t kUnbounded = 0x7fffffff;

}  // namespace

ViewLayout::ParagraphFormat ViewLayout::ReadParagraphFormat(TextDrawState* drawState, DocumentContext* context,
                                                            const RenderOptions* options)
{
    ParagraphFormat format;
    if (!drawState || !drawState->Tags()) return format;
    // The paragraph's tags decide its format: make it the state's part first.
    if (context) drawState->SetPart(context);
    auto read = [&](int id) {
        std::int32_t value = 0;
        if (!drawState->Tags()->GetIntForContext(drawState->Context(), id, value, nullptr, 0)) return std::int32_t{0};
        return value;
    };
    auto length = [&](int id) {
        const std::int32_t value = read(id);
        return drawState->Facade() ? drawState->Facade()->ScaleToDevice(drawState->Key(), value) : value;
    };
    format.alignment = static_cast<std::int16_t>(read(TagProp::kAlignment));
    format.lineSpace = length(TagProp::kLineSpace);
    if (!options || !options->page || !options->page->SuppressesMargins()) {
        // As TeX sets it: a paragraph opened with \noindent has none, nor
        // has a verbatim environment's first line.
        format.firstIndent = context && (context->StartsUnindented() || context->IsVerbatimParagraph()) ? 0 : length(TagProp::kFirstIndent);
        format.otherIndent = length(TagProp::kOtherIndent);
        format.spaceBefore = length(TagProp::kSpaceBefore);
        format.spaceAfter = length(TagProp::kSpaceAfter);
        format.leftMargin = length(TagProp::kLeftMargin);
        format.rightMargin = length(TagProp::kRightMargin);
    }
    // Paragraphs are never closer than their own lines.
    format.spaceBefore = std::max(format.spaceBefore, format.lineSpace);
    std::int32_t colour = 0;
    format.coloured = drawState->Tags()->GetIntForContext(drawState->Context(), TagProp::kBackground, colour, nullptr, 0) &&
                      colour != kNoValue;
    format.colour = format.coloured ? colour : 0;
    return format;
}

std::int32_t ViewLayout::LineOffset(const ParagraphFormat& format, std::int32_t available, std::int32_t indent, std::int32_t width,
                                    bool aligned)
{
    const std::int32_t start = format.leftMargin + indent;
    if (!aligned) return start;
    // An alignment applies only where it leaves the line at a positive x,
    // so a line far wider than the room keeps its place at the indent.
    std::int64_t offset = 0;
    if (format.alignment == kCentred)
        offset = format.leftMargin + (std::int64_t{available} - width - format.leftMargin - indent) / 2 + indent;
    else if (format.alignment == kRightAligned) offset = std::int64_t{available} - width;
    if (offset > 0 && available != kUnbounded) return static_cast<std::int32_t>(offset);
    return start;
}

std::int32_t ViewLayout::Available(const ParagraphFormat& format) const { return Width() > 0 ? Width() - format.rightMargin : kUnbounded; }

std::unique_ptr<LineBox> ViewLayout::BreakOne(ParagraphPart* part, TextDrawState* drawState, const ParagraphFormat& format, bool firstLine,
                                              int& mark, bool& last)
{
    DocumentContext* context = part->Context();
    const std::int32_t available = Available(format);
    const std::int32_t indent = firstLine ? format.firstIndent : format.otherIndent;
    // Margins and indents wider than the view still leave a line room for
    // one item, so that the paragraph advances.
    const std::int64_t room = available == kUnbounded ? kUnbounded : std::int64_t{available} - format.leftMargin - indent;
    int next = 0;
    Extent box;
    std::uint16_t flags = 0;
    std::uint8_t byte = 0;
    context->BreakLine(mark, drawState, static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 1, kUnbounded)), next, box, flags, byte);
    // The breaker's answer does not say whether the line advanced; the
    // marks do.
    if (next == 0 || context->CompareMarks(mark, next) != 1) {
        if (next) context->DeleteMark(next);
        return nullptr;
    }
    auto line = std::make_unique<LineBox>(part, mark, context->CopyMark(next));
    line->SetHeight(box.height, scale_);
    line->SetDepth(box.depth, scale_);
    line->SetWidth(box.width);
    line->SetSpaceAbove(firstLine ? format.spaceBefore : format.lineSpace, scale_);
    PrintedPage* page = options_ ? options_->page : nullptr;
    line->SetOffset(LineOffset(format, available, indent, box.width, !page || !page->SkipsAlignment()));
    if (options_) options_->widest = std::max(options_->widest, format.leftMargin + indent + box.width);
    mark = next;
    last = context->IsMarkAtEnd(next);
    return line;
}

void ViewLayout::SetPartSource(DocumentFile* file, CursorOwner owner, TagProperties* tags)
{
    sourceFile_ = file;
    sourceOwner_ = owner;
    sourceTags_ = tags;
}

bool ViewLayout::FollowsHeading(ParagraphPart* part, std::size_t at) const
{
    // The lines before it are the previous paragraph's when it is cached.
    if (at > 0 && at <= boxes_.size()) {
        const ParagraphPart* before = boxes_[at - 1]->Paragraph();
        if (before && before != part && !before->IsDiscarded()) return before->Context()->ParagraphTagIsHeading();
    }
    if (!sourceFile_) return false;
    PartCursor walk(sourceFile_, sourceOwner_, sourceTags_);
    walk.SeekPart(part);
    if (!walk.IsValid() || walk.LoadPart() != part || !walk.ToPrevious()) return false;
    DocumentContext* before = ParagraphPart::ContextOf(walk.LoadPart());
    return before && before->ParagraphTagIsHeading();
}

ViewLayout::ParagraphFormat ViewLayout::FormatOf(ParagraphPart* part, TextDrawState* drawState, std::size_t at) const
{
    ParagraphFormat format = ReadParagraphFormat(drawState, part->Context(), options_);
    // LaTeX does not indent the first paragraph after a heading.
    if (format.firstIndent != 0 && FollowsHeading(part, at)) format.firstIndent = 0;
    return format;
}

int ViewLayout::LayOutPart(ParagraphPart* part, TextDrawState* drawState, std::size_t at)
{
    found_ = {};
    if (prepare_) prepare_(part);
    DocumentContext* context = part->Context();
    // The lines are made from the paragraph as it is now: from here on its
    // marks and records say whether they are up to date.
    context->ClearModified();
    int mark = context->NewMark(0, false);
    if (mark == 0) return 0;
    const ParagraphFormat format = FormatOf(part, drawState, at);
    if (options_ && options_->page && options_->page->TakesParagraphColour() && format.coloured) {
        options_->coloured = true;
        options_->colour = format.colour;
    }
    int made = 0;
    // A line that does not advance ends the paragraph; the guard only
    // bounds a breaker that would go on for ever.
    for (int guard = 0; guard < 1 << 16; ++guard) {
        bool last = false;
        auto line = BreakOne(part, drawState, format, made == 0, mark, last);
        if (!line) break;
        boxes_.insert(boxes_.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(made)), std::move(line));
        ++made;
        if (last) break;
    }
    context->DeleteMark(mark);
    if (made > 0) boxes_[at + static_cast<std::size_t>(made) - 1]->SetSpaceBelow(format.spaceAfter, scale_);
    linesLaidOut_ += made;
    return made;
}

std::int32_t ViewLayout::FilledDepth() const
{
    std::int32_t sum = 0;
    for (const auto& box : boxes_) sum += box->SizeAlong(alongLine_);
    return sum;
}

std::int32_t ViewLayout::Room() const { return alongLine_ ? Width() : Height() + Depth(); }

void ViewLayout::Layout(TextDrawState* drawState, PartCursor* cursor, EditPosition* position, int, bool, AlertSink*)
{
    boxes_.clear();
    found_ = {};
    dirty_ = false;
    dirtyLimit_ = -1;
    linesLaidOut_ = 0;
    firstVisible_ = -1;
    if (!cursor) return;
    PartCursor walk(*cursor);
    if (position && position->Part()) walk.SeekPart(position->Part());
    FillFrom(drawState, walk);
    CountOutsideParagraphs(cursor);
}

void ViewLayout::FillFrom(TextDrawState* drawState, PartCursor& walk)
{
    const std::int32_t room = Room();
    bool documentEnded = false;
    for (;;) {
        auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
        if (part) {
            const std::size_t from = boxes_.size();
            LayOutPart(part, drawState, from);
            // A page ends with its first page break (its window ends
            // there, see FitToExtent).
            if (options_ && options_->stopAtBreak &&
                std::any_of(boxes_.begin() + static_cast<std::ptrdiff_t>(from), boxes_.end(),
                            [](const auto& line) { return line->HasBreakMark(); }))
                break;
        }
        if (room > 0 && FilledDepth() >= room) break;
        if (!walk.ToNext()) {
            documentEnded = true;
            break;
        }
    }
    FitToExtent(nullptr);
    // A page that shows the document's last line is its last page.
    if (documentEnded && options_ && options_->page && lastVisible_ + 1 == LineCount()) options_->page->DocumentEnds();
}

void ViewLayout::FitToExtent(AlertSink*)
{
    if (boxes_.empty()) firstVisible_ = -1;
    else if (firstVisible_ < 0 || firstVisible_ >= static_cast<int>(boxes_.size())) firstVisible_ = 0;
    lastVisible_ = -1;
    // What a tall first line has scrolled up out of the window.
    std::int32_t sum = -WindowTop();
    const std::int32_t room = Room();
    for (std::size_t i = firstVisible_ < 0 ? boxes_.size() : static_cast<std::size_t>(firstVisible_); i < boxes_.size(); ++i) {
        lastVisible_ = static_cast<int>(i);
        sum += boxes_[i]->SizeAlong(alongLine_);
        if (room > 0 && sum >= room) break;
        if (options_ && options_->stopAtBreak && boxes_[i]->HasBreakMark()) break;
    }
    if (!options_) return;
    // A page may take whole lines only: a last line cut by its bottom
    // goes to the next page (unless it is the only one).
    if (options_->wholeLines && room > 0 && sum > room && lastVisible_ > firstVisible_) {
        sum -= boxes_[static_cast<std::size_t>(lastVisible_)]->SizeAlong(false);
        --lastVisible_;
    }
    options_->height = sum;
    if (lastVisible_ >= 0 && lastVisible_ == firstVisible_)
        options_->singleLineHeight = boxes_[static_cast<std::size_t>(lastVisible_)]->SizeAlong(false);
}

void ViewLayout::FillLine(TextDrawState* drawState, const LineBox& line, DrawPoint top, std::int32_t width, std::int32_t colour)
{
    const DrawExtent extent{line.SpaceAbove() + line.Height(), line.Depth() + line.SpaceBelow(), width};
    // The box's baseline in the device's downward y (the layout's y grows
    // upward), as the lines' nodes draw.
    drawState->Facade()->DrawBox(drawState->Key(), DrawPoint{top.x, extent.height - top.y}, extent, colour | kOpaque, 4);
}

ViewLayout::Clip ViewLayout::ClipOf(const std::int32_t* area)
{
    Clip clip;
    // No area, or an empty one (a request that carried none), paints all.
    if (!area || area[2] <= area[0] || area[3] <= area[1]) return clip;
    clip.bounded = true;
    clip.left = area[0];
    clip.top = area[1];
    clip.right = area[2];
    clip.bottom = area[3];
    return clip;
}

std::int32_t ViewLayout::Paint(TextDrawState* drawState, DrawPoint point, int direction, const std::int32_t* area)
{
    if (firstVisible_ < 0) return point.y;
    DrawFacade* facade = drawState ? drawState->Facade() : nullptr;
    const ParagraphPart* part = nullptr;
    ParagraphFormat format;
    const Clip clip = ClipOf(area);
    if (alongLine_) {
        // Lines side by side, each from the window's top on its
        // paragraph's background (as wide as the line).
        for (int i = firstVisible_; i <= lastVisible_; ++i) {
            LineBox& line = *boxes_[static_cast<std::size_t>(i)];
            if (clip.MeetsAlong(point.x, point.x + line.Width())) {
                if (facade && line.IsValid() && line.Paragraph() != part) {
                    part = line.Paragraph();
                    format = ReadParagraphFormat(drawState, part->Context(), options_);
                }
                if (facade && line.IsValid() && format.coloured)
                    FillLine(drawState, line, DrawPoint{point.x, point.y}, line.Width(), format.colour);
                line.Paint(drawState, point, direction, area);
            }
            point.x += line.Width();
        }
        return point.y;
    }
    point.y += WindowTop();
    for (int i = firstVisible_; i <= lastVisible_; ++i) {
        LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        // The device's y grows downward: the line covers -point.y down to
        // that plus its height. Lines above the area are passed over, and
        // none below it is drawn.
        const std::int32_t top = -point.y;
        if (clip.Below(top)) break;
        if (!clip.MeetsDown(top, top + line.SizeAlong(false))) {
            point.y -= line.SizeAlong(false);
            continue;
        }
        const bool valid = facade && line.IsValid();
        if (valid && line.Paragraph() != part) {
            part = line.Paragraph();
            format = ReadParagraphFormat(drawState, part->Context(), options_);
        }
        if (valid && format.coloured && Width() > 0)
            FillLine(drawState, line, DrawPoint{point.x + format.leftMargin, point.y}, Available(format) - format.leftMargin,
                     format.colour);
        point.y = line.Paint(drawState, point, direction, area);
        if (valid && line.HasBreakMark() && !(options_ && options_->hideBreakMarks))
            drawState->DrawBreakMark(DrawPoint{point.x, -point.y}, Width());
    }
    return point.y;
}

int ViewLayout::LineOf(const EditPosition& position) const
{
    // The caret is looked for many times between two changes of the lines,
    // mostly on the line it was found on last.
    if (found_.line >= 0 && static_cast<std::size_t>(found_.line) < boxes_.size() &&
        boxes_[static_cast<std::size_t>(found_.line)].get() == found_.box && found_.box->HasStart() &&
        found_.box->Contains(position, nullptr, 0))
        return found_.line;
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->Contains(position, nullptr, 0)) {
            found_ = {static_cast<int>(i), boxes_[i].get()};
            return static_cast<int>(i);
        }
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
    if (caret.StepBackward(drawState, atEdge, byObject, false)) return 0;
    // Behind the start of a part lies the end of the previous one.
    EditPosition moved(caret);
    if (!moved.MoveToAdjacentPart(false)) return 3;
    caret = moved;
    return 0;
}

int ViewLayout::StepRight(EditPosition& caret, TextDrawState* drawState, bool byObject, bool)
{
    bool atEdge = false;
    if (caret.StepForward(drawState, atEdge, byObject, false)) return 0;
    EditPosition moved(caret);
    if (!moved.MoveToAdjacentPart(true)) return 3;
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
    if (line < 0) return 3;
    const std::int32_t column = alongLine_ ? desiredX - LeftOf(line) : desiredX;
    PartCursor* cursor = caret.Cursor();
    int target = line + (down ? 1 : -1);
    if (target >= LineCount() && !ExtendForward(drawState, cursor)) return 3;
    if (target < 0) {
        const int before = LineCount();
        if (!ExtendBackward(drawState, cursor)) return 3;
        target += LineCount() - before;
    }
    // The caret keeps its column: the point at the same x on the next line.
    // Lines side by side each start at the widths of those before: the
    // column counts from the caret's line's start.
    EditPosition moved(caret);
    if (!LineStart(target, drawState, moved)) return 3;
    PlaceOnLine(target, drawState, moved, DrawPoint{column, 0});
    caret = moved;
    // The window follows the caret one line at a time.
    for (int guard = LineCount(); guard > 0; --guard) {
        const int at = LineOf(caret);
        if (at > lastVisible_ && lastVisible_ >= 0) {
            if (!ScrollForward(drawState, cursor, 2)) break;
        } else if (at >= 0 && at < firstVisible_) {
            if (!ScrollBack(drawState, cursor, 2)) break;
        } else {
            break;
        }
    }
    return 0;
}

int ViewLayout::ToLineEdge(bool end, EditPosition& caret, TextDrawState* drawState)
{
    const int line = LineOf(caret);
    if (line < 0) return 1;
    return boxes_[static_cast<std::size_t>(line)]->ToLineEdge(end, caret, drawState);
}

// ---- Updates after an edit ----------------------------------------------------------------------

void ViewLayout::Change::Add(int from, int to, bool shifts)
{
    first = first < 0 ? from : std::min(first, from);
    last = std::max(last, to);
    moved = moved || shifts;
}

ViewLayout::Run ViewLayout::RunOf(const ParagraphPart* part) const
{
    Run run{boxes_.size(), boxes_.size()};
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        if (boxes_[i]->Paragraph() != part) continue;
        run.begin = i;
        run.end = i + static_cast<std::size_t>(ParagraphRun(i, true));
        break;
    }
    return run;
}

std::size_t ViewLayout::LineHolding(const EditPosition& position, Run run) const
{
    for (std::size_t i = run.begin; i < run.end; ++i) {
        const LineBox& line = *boxes_[i];
        // A line whose start went with the edit would claim every place.
        if (line.HasStart() &&
            line.Paragraph()->Context()->IsCaretInLine(static_cast<int>(position.Handle()), line.StartMark(), line.EndMark()))
            return i;
    }
    return run.end;
}

void ViewLayout::RelayParagraph(ParagraphPart* part, TextDrawState* drawState, Run run, Change& change)
{
    std::int32_t before = 0;
    for (std::size_t i = run.begin; i < run.end; ++i) before += boxes_[i]->SizeAlong(false);
    boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(run.begin), boxes_.begin() + static_cast<std::ptrdiff_t>(run.end));
    const int made = LayOutPart(part, drawState, run.begin);
    std::int32_t after = 0;
    for (std::size_t i = run.begin; i < run.begin + static_cast<std::size_t>(made); ++i) after += boxes_[i]->SizeAlong(false);
    const int first = static_cast<int>(run.begin);
    change.Add(first, first + std::max(made, 1) - 1, before != after || static_cast<std::size_t>(made) != run.end - run.begin);
}

bool ViewLayout::RebreakLines(ParagraphPart* part, TextDrawState* drawState, Run run, std::size_t from, const EditPosition* keepAfter,
                              Change& change)
{
    DocumentContext* context = part->Context();
    if (!boxes_[from]->HasStart()) return false;
    int mark = context->CopyMark(boxes_[from]->StartMark());
    if (mark == 0) return false;
    context->ClearModified();
    const ParagraphFormat format = FormatOf(part, drawState, run.begin);
    // An old line may stay behind the new breaks only when it starts where
    // one of them ends and lies wholly behind the edit.
    auto keepable = [&](std::size_t i) {
        const LineBox& line = *boxes_[i];
        return keepAfter && line.HasStart() && !context->IsMarkBeforeCaret(line.StartMark(), static_cast<int>(keepAfter->Handle()));
    };
    std::vector<std::unique_ptr<LineBox>> made;
    std::size_t same = from;  // old lines before `same` stay as they were
    std::size_t scan = from;  // old lines before `scan` start inside the new ones
    std::size_t keepFrom = run.end;  // old lines from here on stay behind the new ones
    bool ended = false;
    for (int guard = 0; guard < 1 << 16 && !ended; ++guard) {
        bool last = false;
        auto line = BreakOne(part, drawState, format, same == run.begin && made.empty(), mark, last);
        if (!line) {
            ended = true;
            break;
        }
        ended = last;
        if (made.empty() && same < run.end) {
            // While the breaks fall where they fell, the old boxes stay.
            const LineBox& old = *boxes_[same];
            if (context->CompareMarks(line->EndMark(), old.EndMark()) == 2 && old.Height() == line->Height() &&
                old.Depth() == line->Depth() && old.Width() == line->Width() && old.Offset() == line->Offset()) {
                scan = ++same;
                if (!ended && same < run.end && keepable(same)) {
                    keepFrom = same;
                    break;
                }
                continue;
            }
        }
        made.push_back(std::move(line));
        // Old lines that now start inside the new ones go; one that starts
        // where the new ones end stays with all after it.
        bool kept = false;
        for (; !ended && scan < run.end; ++scan) {
            const LineBox& old = *boxes_[scan];
            if (!old.HasStart()) continue;
            const int order = context->CompareMarks(old.StartMark(), mark);
            if (order == 1 || order == 0) continue;
            kept = order == 2 && keepable(scan);
            break;
        }
        if (kept) {
            keepFrom = scan;
            break;
        }
    }
    context->DeleteMark(mark);
    const std::size_t replaceEnd = ended ? run.end : keepFrom;
    // The paragraph's last line carries the space after it, no other.
    if (ended && !made.empty()) made.back()->SetSpaceBelow(format.spaceAfter, scale_);
    std::int32_t before = 0;
    for (std::size_t i = same; i < replaceEnd; ++i) before += boxes_[i]->SizeAlong(false);
    std::int32_t after = 0;
    for (const auto& line : made) after += line->SizeAlong(false);
    const std::size_t count = made.size();
    boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(same), boxes_.begin() + static_cast<std::ptrdiff_t>(replaceEnd));
    boxes_.insert(boxes_.begin() + static_cast<std::ptrdiff_t>(same), std::make_move_iterator(made.begin()),
                  std::make_move_iterator(made.end()));
    linesLaidOut_ += static_cast<int>(count);
    if (count > 0 || replaceEnd > same)
        change.Add(static_cast<int>(same), static_cast<int>(same + std::max<std::size_t>(count, 1)) - 1,
                   count != replaceEnd - same || before != after);
    if (same > run.begin) {
        LineBox& kept = *boxes_[same - 1];
        const std::int32_t old = kept.SpaceBelow();
        kept.SetSpaceBelow(ended && count == 0 ? format.spaceAfter : 0, scale_);
        if (kept.SpaceBelow() != old) change.Add(static_cast<int>(same) - 1, static_cast<int>(same) - 1, true);
    }
    return true;
}

int ViewLayout::RefreshRange(TextDrawState* drawState, const EditPosition* from, const EditPosition* to, const RefreshFlags& flags)
{
    linesLaidOut_ = 0;
    found_ = {};
    // Lines side by side have no breaks to update.
    if (alongLine_) return 1;
    const ParagraphPart* front = boxes_.empty() ? nullptr : boxes_.front()->Paragraph();
    const Top top = TopLine();
    Change change;
    // Lines of parts that have gone leave first.
    for (std::size_t i = 0; i < boxes_.size();) {
        ParagraphPart* part = boxes_[i]->Paragraph();
        if (!part || part->IsDiscarded()) {
            boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
            change.Add(static_cast<int>(i), static_cast<int>(i), true);
        } else {
            ++i;
        }
    }
    // The last update repainted its lines in place and measured none
    // above them: lines from the window's top to that limit that went out
    // of date meanwhile are laid out again now.
    if (dirty_ && firstVisible_ >= 0) {
        std::vector<ParagraphPart*> stale;
        for (int i = firstVisible_; i <= std::min(dirtyLimit_, LineCount() - 1); ++i) {
            LineBox& line = *boxes_[static_cast<std::size_t>(i)];
            if ((!from || line.Paragraph() != from->Part()) && !line.IsLaidOut(drawState) &&
                (stale.empty() || stale.back() != line.Paragraph()))
                stale.push_back(line.Paragraph());
        }
        for (ParagraphPart* part : stale) RelayParagraph(part, drawState, RunOf(part), change);
    }
    if (!from || !from->Part()) {
        FinishChange(drawState, nullptr, top, change);
        return boxes_.empty() ? 4 : 0;
    }
    // The parts from the one of `from` to the one of `to`. A part the
    // layout does not show yet is laid out after the part before it when
    // that one is shown.
    PartCursor walk(*from->Cursor());
    walk.SeekPart(from->Part());
    const PartContext* last = to && to->Part() ? to->Part() : from->Part();
    for (int guard = 0; guard < 1 << 20; ++guard) {
        auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
        if (part) {
            const Run run = RunOf(part);
            if (run.begin < run.end) {
                bool done = false;
                if (part == from->Part() && (flags.flags & 0x200) == 0) {
                    // From the line before the change: what was typed at a
                    // line's start, or taken off it, can move the break
                    // before it.
                    const std::size_t holding = LineHolding(*from, run);
                    const std::size_t back = (flags.flags & 8) ? 2 : 1;
                    if (holding < run.end) {
                        const std::size_t start = holding >= run.begin + back ? holding - back : run.begin;
                        done = RebreakLines(part, drawState, run, start, to && to->Part() == part ? to : nullptr, change);
                        // The changed line is repainted even when its
                        // breaks stayed.
                        if (done) change.Add(static_cast<int>(holding), static_cast<int>(holding), false);
                    }
                }
                if (!done) RelayParagraph(part, drawState, run, change);
            } else {
                PartCursor previous(walk);
                if (previous.ToPrevious()) {
                    const Run before = RunOf(dynamic_cast<ParagraphPart*>(previous.LoadPart()));
                    if (before.begin < before.end) {
                        const int made = LayOutPart(part, drawState, before.end);
                        change.Add(static_cast<int>(before.end), static_cast<int>(before.end) + made, made > 0);
                    }
                }
            }
        }
        if (part == last || !walk.ToNext()) break;
    }
    FinishChange(drawState, from->Cursor(), top, change);
    // Paragraphs split or joined inside the cache change the cache and the
    // document alike; the counts outside change only with its first
    // paragraph (counting walks the document, too slow for every key).
    if (boxes_.empty() || boxes_.front()->Paragraph() != front) CountOutsideParagraphs(from->Cursor());
    if (boxes_.empty()) return 4;
    // The edit's place laid out outside the window (a line that wrapped
    // below it): the caller scrolls it into view.
    const int line = LineOf(*from);
    return line >= 0 && (line < firstVisible_ || line > lastVisible_) ? 1 : 0;
}

bool ViewLayout::ScrollIntoView(TextDrawState* drawState, PartCursor* cursor, const EditPosition& position)
{
    if (alongLine_) return false;
    bool scrolled = false;
    for (int guard = LineCount(); guard > 0; --guard) {
        const int line = LineOf(position);
        bool moved = false;
        if (line >= 0 && line > lastVisible_) moved = ScrollForward(drawState, cursor, 2);
        else if (line >= 0 && line < firstVisible_) moved = ScrollBack(drawState, cursor, 2);
        if (!moved) break;
        scrolled = true;
    }
    return scrolled;
}

ViewLayout::Top ViewLayout::TopLine() const
{
    Top top;
    if (firstVisible_ < 0) return top;
    const LineBox& line = *boxes_[static_cast<std::size_t>(firstVisible_)];
    top.part = line.Paragraph();
    top.startMark = line.StartMark();
    top.index = firstVisible_;
    top.scrolled = line.Scrolled();
    top.height = line.SizeAlong(false);
    return top;
}

void ViewLayout::FinishChange(TextDrawState* drawState, PartCursor* cursor, const Top& top, const Change& change)
{
    // The first visible line stays first when it survived; else its index
    // does.
    bool topKept = false;
    if (top.part) {
        const auto isTop = [&top](const LineBox& box) { return box.Paragraph() == top.part && box.StartMark() == top.startMark; };
        if (top.index < LineCount() && isTop(*boxes_[static_cast<std::size_t>(top.index)])) {
            topKept = true;
        } else {
            for (std::size_t i = 0; i < boxes_.size(); ++i)
                if (isTop(*boxes_[i])) {
                    firstVisible_ = static_cast<int>(i);
                    topKept = true;
                    break;
                }
        }
        if (!topKept) {
            firstVisible_ = std::min(top.index, LineCount() - 1);
            // A tall line scrolled inside itself keeps its place, less
            // what it grew by.
            if (top.scrolled > 0 && firstVisible_ >= 0) {
                LineBox& line = *boxes_[static_cast<std::size_t>(firstVisible_)];
                const std::int32_t grown = std::max(0, line.SizeAlong(false) - top.height);
                const std::int32_t room = std::max(0, line.SizeAlong(false) - (Height() + Depth()));
                line.SetScrollOffset(std::min(top.scrolled - grown, room));
            }
        }
    }
    FitToExtent(nullptr);
    // Lines that went leave room at the window's bottom for the next
    // paragraphs.
    const std::int32_t room = Height() + Depth();
    auto shown = [&] {
        std::int32_t sum = 0;
        for (int i = firstVisible_; i >= 0 && i <= lastVisible_; ++i) sum += boxes_[static_cast<std::size_t>(i)]->SizeAlong(false);
        return sum;
    };
    while (cursor && room > 0 && !boxes_.empty() && lastVisible_ + 1 >= LineCount() && shown() < room && ExtendForward(drawState, cursor))
        FitToExtent(nullptr);
    dirty_ = false;
    dirtyLimit_ = -1;
    DrawFacade* facade = drawState ? drawState->Facade() : nullptr;
    if (change.first < 0 || !facade || firstVisible_ < 0) return;
    const std::int32_t bottom = -room;
    if (!topKept || (change.moved && change.first < firstVisible_)) {
        facade->InvalidateRange(drawState->Key(), DrawPoint{0, 0}, DrawPoint{Width(), bottom});
        return;
    }
    if (change.first > lastVisible_ || (!change.moved && change.last < firstVisible_)) return;
    const int first = std::max(change.first, firstVisible_);
    if (change.moved) {
        // The lines below moved: everything from the change down.
        facade->InvalidateRange(drawState->Key(), DrawPoint{0, LineTop(first)}, DrawPoint{Width(), bottom});
        return;
    }
    // Only the changed lines, in place.
    const int last = std::min(change.last, lastVisible_);
    facade->InvalidateRange(drawState->Key(), DrawPoint{0, LineTop(first)},
                            DrawPoint{Width(), LineTop(last) - boxes_[static_cast<std::size_t>(last)]->SizeAlong(false)});
    dirty_ = true;
    dirtyLimit_ = last;
}

int ViewLayout::RefreshStaleLines(TextDrawState* drawState, PartCursor* cursor)
{
    linesLaidOut_ = 0;
    found_ = {};
    if (firstVisible_ < 0) return boxes_.empty() ? 4 : 0;
    const ParagraphPart* firstPart = boxes_[static_cast<std::size_t>(firstVisible_)]->Paragraph();
    const ParagraphPart* lastPart = boxes_[static_cast<std::size_t>(lastVisible_)]->Paragraph();
    auto stale = [&](std::size_t i) { return !boxes_[i]->IsLaidOut(drawState); };
    auto paragraphs = [&](std::size_t from, std::size_t to) {
        int count = 0;
        for (std::size_t i = from; i < to; ++i)
            if (i == from || boxes_[i]->Paragraph() != boxes_[i - 1]->Paragraph()) ++count;
        return count;
    };
    // Behind the window the cache ends before the first stale paragraph
    // (whole paragraphs, so that the next one is laid out after it).
    for (std::size_t i = RunOf(lastPart).end; i < boxes_.size(); ++i) {
        if (!stale(i)) continue;
        const std::size_t cut = RunOf(boxes_[i]->Paragraph()).begin;
        paragraphsAfter_ += paragraphs(cut, boxes_.size());
        boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(cut), boxes_.end());
        break;
    }
    // In front of it the cache starts after the last stale paragraph.
    for (std::size_t i = RunOf(firstPart).begin; i-- > 0;) {
        if (!stale(i)) continue;
        const std::size_t cut = RunOf(boxes_[i]->Paragraph()).end;
        paragraphsBefore_ += paragraphs(0, cut);
        boxes_.erase(boxes_.begin(), boxes_.begin() + static_cast<std::ptrdiff_t>(cut));
        firstVisible_ -= static_cast<int>(cut);
        lastVisible_ -= static_cast<int>(cut);
        break;
    }
    // The window's own paragraphs are laid out again where they stand.
    const Top top = TopLine();
    Change change;
    for (std::size_t i = RunOf(firstPart).begin; i < boxes_.size();) {
        ParagraphPart* part = boxes_[i]->Paragraph();
        Run run = RunOf(part);
        bool any = false;
        for (std::size_t j = run.begin; j < run.end && !any; ++j) any = stale(j);
        if (any) {
            RelayParagraph(part, drawState, run, change);
            run = RunOf(part);
        }
        if (part == lastPart) break;
        i = run.end;
    }
    FinishChange(drawState, cursor, top, change);
    return boxes_.empty() ? 4 : 0;
}

bool ViewLayout::IdlePending(TextDrawState* drawState) const
{
    for (const auto& line : boxes_)
        if (!line->IsLaidOut(drawState)) return true;
    return false;
}

int ViewLayout::PendingLineCount(TextDrawState* drawState) const
{
    int count = 0;
    for (const auto& line : boxes_) count += line->IsLaidOut(drawState) ? 0 : 1;
    return count;
}

bool ViewLayout::Reconcile(TextDrawState* drawState, PartCursor* cursor, int budget)
{
    linesLaidOut_ = 0;
    found_ = {};
    if (firstVisible_ < 0) return false;
    // Lines of paragraphs that have gone (their lines are never ready)
    // leave first, in a step of their own.
    const auto gone = [](const auto& line) { return !line->Paragraph() || line->Paragraph()->IsDiscarded(); };
    if (std::any_of(boxes_.begin(), boxes_.end(), gone)) {
        const Top top = TopLine();
        Change change;
        for (std::size_t i = boxes_.size(); i-- > 0;)
            if (gone(boxes_[i])) {
                boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(i));
                change.Add(static_cast<int>(i), static_cast<int>(i), true);
            }
        FinishChange(drawState, cursor, top, change);
        return !boxes_.empty();
    }
    // The paragraphs in the order their lines matter: the window's, those
    // below it, then those above it nearest first.
    std::vector<ParagraphPart*> order;
    const std::size_t windowBegin = RunOf(boxes_[static_cast<std::size_t>(firstVisible_)]->Paragraph()).begin;
    for (std::size_t i = windowBegin; i < boxes_.size(); i = RunOf(boxes_[i]->Paragraph()).end) order.push_back(boxes_[i]->Paragraph());
    const std::size_t below = order.size();
    for (std::size_t i = windowBegin; i > 0;) {
        ParagraphPart* part = boxes_[i - 1]->Paragraph();
        order.push_back(part);
        i = RunOf(part).begin;
    }
    auto stale = [&](Run run) {
        for (std::size_t i = run.begin; i < run.end; ++i)
            if (!boxes_[i]->IsLaidOut(drawState)) return true;
        return false;
    };
    // Lines above the window change no pixel of it: they are kept apart
    // from the change the window repaints.
    Change change;
    Change above;
    Top top = TopLine();
    std::size_t next = 0;
    for (; next < order.size() && linesLaidOut_ < budget; ++next) {
        if (next == below) {
            FinishChange(drawState, cursor, top, change);
            change = {};
            top = TopLine();
        }
        ParagraphPart* part = order[next];
        const Run run = RunOf(part);
        if (run.begin < run.end && stale(run)) RelayParagraph(part, drawState, run, next < below ? change : above);
    }
    FinishChange(drawState, cursor, top, change);
    return IdlePending(drawState);
}

bool ViewLayout::IsValid()
{
    for (const auto& box : boxes_)
        if (!box->IsValid()) return false;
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
    if (!cursor || boxes_.empty()) return false;
    PartCursor walk(*cursor);
    walk.SeekPart(boxes_.back()->Paragraph());
    if (!walk.ToNext()) return false;
    auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
    if (!part || LayOutPart(part, drawState, boxes_.size()) == 0) return false;
    // One paragraph fewer lies behind the cache.
    if (paragraphsAfter_ > 0) --paragraphsAfter_;
    return true;
}

bool ViewLayout::ExtendBackward(TextDrawState* drawState, PartCursor* cursor)
{
    if (!cursor || boxes_.empty()) return false;
    PartCursor walk(*cursor);
    walk.SeekPart(boxes_.front()->Paragraph());
    if (!walk.ToPrevious()) return false;
    auto* part = dynamic_cast<ParagraphPart*>(walk.LoadPart());
    const int made = part ? LayOutPart(part, drawState, 0) : 0;
    if (made > 0 && firstVisible_ >= 0) firstVisible_ += made;
    if (made > 0 && paragraphsBefore_ > 0) --paragraphsBefore_;
    return made > 0;
}

std::int32_t ViewLayout::WindowTop() const
{
    return firstVisible_ >= 0 && !alongLine_ ? boxes_[static_cast<std::size_t>(firstVisible_)]->Scrolled() : 0;
}

std::int32_t ViewLayout::SingleLineOffset() const { return firstVisible_ >= 0 && firstVisible_ == lastVisible_ ? WindowTop() : 0; }

bool ViewLayout::PartialScrollStep(bool forward, const LineBox& line, std::int32_t& step) const
{
    const std::int32_t window = Height() + Depth();
    const std::int32_t height = line.SizeAlong(false);
    const std::int32_t offset = line.Scrolled();
    if (alongLine_ || window <= 0 || height <= window) return false;
    // Half a window at a time; the last bit of the line in one step when
    // it is little more than that.
    const std::int32_t half = window / 2;
    const std::int32_t rest = forward ? height - window - offset : offset;
    if (rest <= 0) return false;
    step = rest - half / 2 - half < 0 ? rest : half;
    step = std::clamp(Scaled(step, scale_), std::int32_t{1}, rest);
    return true;
}

bool ViewLayout::ScrollForward(TextDrawState* drawState, PartCursor* cursor, int amount)
{
    if (firstVisible_ < 0) return false;
    LineBox& shown = *boxes_[static_cast<std::size_t>(firstVisible_)];
    std::int32_t step = 0;
    if (firstVisible_ == lastVisible_ && PartialScrollStep(true, shown, step)) {
        shown.SetScrollOffset(shown.Scrolled() + step);
        FitToExtent(nullptr);
        return true;
    }
    const int steps = amount == 4 ? (lastVisible_ > firstVisible_ ? lastVisible_ - firstVisible_ : 1) : 1;
    bool moved = false;
    bool laidOut = false;
    for (int i = 0; i < steps; ++i) {
        if (firstVisible_ + 1 >= static_cast<int>(boxes_.size())) {
            if (!ExtendForward(drawState, cursor)) break;
            laidOut = true;
        }
        // A line scrolled inside itself shows its top when it comes back.
        boxes_[static_cast<std::size_t>(firstVisible_)]->SetScrollOffset(0);
        ++firstVisible_;
        moved = true;
    }
    // Lines below the new last visible one are laid out as they come.
    FitToExtent(nullptr);
    while (lastVisible_ + 1 >= static_cast<int>(boxes_.size()) && ExtendForward(drawState, cursor)) {
        laidOut = true;
        FitToExtent(nullptr);
    }
    if (laidOut) TrimCache();
    return moved;
}

bool ViewLayout::ScrollBack(TextDrawState* drawState, PartCursor* cursor, int amount)
{
    if (firstVisible_ < 0) return false;
    LineBox& shown = *boxes_[static_cast<std::size_t>(firstVisible_)];
    std::int32_t step = 0;
    if (PartialScrollStep(false, shown, step)) {
        shown.SetScrollOffset(shown.Scrolled() - step);
        FitToExtent(nullptr);
        return true;
    }
    const int steps = amount == 4 ? (lastVisible_ > firstVisible_ ? lastVisible_ - firstVisible_ : 1) : 1;
    bool moved = false;
    bool laidOut = false;
    for (int i = 0; i < steps; ++i) {
        if (firstVisible_ == 0) {
            if (!ExtendBackward(drawState, cursor)) break;
            laidOut = true;
        }
        boxes_[static_cast<std::size_t>(firstVisible_)]->SetScrollOffset(0);
        --firstVisible_;
        moved = true;
    }
    // Scrolling back onto a line taller than the window goes on from its
    // bottom, so that no part of it is skipped.
    if (moved) {
        LineBox& now = *boxes_[static_cast<std::size_t>(firstVisible_)];
        now.SetScrollOffset(std::max(0, now.SizeAlong(false) - (Height() + Depth())));
    }
    FitToExtent(nullptr);
    if (laidOut) TrimCache();
    return moved;
}

bool ViewLayout::ScrollToLine(TextDrawState* drawState, PartCursor* cursor, int index)
{
    if (index < 0) return false;
    while (index >= static_cast<int>(boxes_.size()))
        if (!ExtendForward(drawState, cursor)) return false;
    if (firstVisible_ >= 0) boxes_[static_cast<std::size_t>(firstVisible_)]->SetScrollOffset(0);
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
    if (!cursor) return false;
    if (position < 0) position = 0;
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
            if (!walk.ToNext()) break;
    } else {
        if (!walk.ToFirst()) return false;
        for (int steps = position / 5; steps > 0; --steps)
            if (!walk.ToNext()) break;
    }
    boxes_.clear();
    found_ = {};
    dirty_ = false;
    dirtyLimit_ = -1;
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
    if (!cursor || boxes_.empty()) return;
    ParagraphPart* first = boxes_.front()->Paragraph();
    if (!first || first->IsDiscarded()) return;
    // The document answers no paragraph index: the cursor counts, comparing
    // places without loading the parts it passes.
    PartCursor target(*cursor);
    target.SeekPart(first);
    PartCursor walk(*cursor);
    if (!walk.ToFirst()) return;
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
    if (!found) return;
    int cached = 1;
    for (std::size_t i = 1; i < boxes_.size(); ++i)
        if (boxes_[i]->Paragraph() != boxes_[i - 1]->Paragraph()) ++cached;
    paragraphsBefore_ = index;
    paragraphsAfter_ = total - cached - index > 0 ? total - cached - index : 0;
}

int ViewLayout::ParagraphRun(std::size_t index, bool forward) const
{
    const ParagraphPart* part = boxes_[index]->Paragraph();
    int run = 0;
    if (forward) {
        for (std::size_t i = index; i < boxes_.size() && boxes_[i]->Paragraph() == part; ++i) ++run;
    } else {
        for (std::size_t i = index + 1; i-- > 0 && boxes_[i]->Paragraph() == part;) ++run;
    }
    return run;
}

void ViewLayout::TrimCache()
{
    found_ = {};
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
    if (index < 0 || index >= static_cast<int>(boxes_.size()) || !out.Cursor()) return false;
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    ParagraphPart* part = line.Paragraph();
    if (!part || part->IsDiscarded()) return false;
    PartCursor walk(*out.Cursor());
    walk.SeekPart(part);
    out.Set(&walk, part, key_, 0);
    return part->Context()->PlaceCaretAtMark(line.StartMark(), line.EndMark(), false, static_cast<int>(out.Handle()), drawState);
}

bool ViewLayout::PlaceOnLine(int index, TextDrawState* drawState, EditPosition& out, DrawPoint point) const
{
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    Extent box;
    box.height = line.Height();
    box.depth = line.Depth();
    box.width = line.Width();
    DrawPoint at{point.x - line.Offset(), point.y};
    return line.Paragraph()->Context()->PlaceCaretAtPoint(line.StartMark(), line.EndMark(), drawState, static_cast<int>(out.Handle()), box,
                                                          at, false);
}

bool ViewLayout::HitTest(DrawPoint point, TextDrawState* drawState, EditPosition& out, int)
{
    if (firstVisible_ < 0 || !out.Cursor()) return false;
    if (alongLine_) {
        // Side by side the line under the point is found along x; the
        // baseline lies a line's height below the window's top.
        std::int32_t left = 0;
        for (int i = firstVisible_; i <= lastVisible_; ++i) {
            const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
            if (point.x < left + line.Width() || i == lastVisible_)
                return LineStart(i, drawState, out) &&
                       PlaceOnLine(i, drawState, out, DrawPoint{point.x - left, point.y + line.SpaceAbove() + line.Height()});
            left += line.Width();
        }
        return false;
    }
    std::int32_t top = WindowTop();
    for (int i = firstVisible_; i <= lastVisible_; ++i) {
        const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        const std::int32_t bottom = top - line.SizeAlong(false);
        if (point.y <= top && point.y > bottom)
            return LineStart(i, drawState, out) && PlaceOnLine(i, drawState, out, DrawPoint{point.x, point.y - (top - line.Height())});
        top = bottom;
    }
    // Below the lines: the end of the document; above them: its start.
    return out.SeekDocumentEdge(point.y > 0);
}

// ---- Measuring and highlight --------------------------------------------------------------------

std::int32_t ViewLayout::LineTop(int index) const
{
    const int first = firstVisible_ < 0 ? 0 : firstVisible_;
    std::int32_t top = WindowTop();
    if (index >= first) {
        for (int i = first; i < index; ++i) top -= boxes_[static_cast<std::size_t>(i)]->SizeAlong(false);
    } else {
        for (int i = index; i < first; ++i) top += boxes_[static_cast<std::size_t>(i)]->SizeAlong(false);
    }
    return top;
}

std::int32_t ViewLayout::LeftOf(int index) const
{
    const int first = std::max(firstVisible_, 0);
    std::int32_t left = 0;
    for (int i = std::min(index, first); i < std::max(index, first); ++i)
        left += (index >= first ? 1 : -1) * boxes_[static_cast<std::size_t>(i)]->Width();
    return left;
}

bool ViewLayout::XOnLine(int index, const EditPosition& position, TextDrawState* drawState, std::int32_t& x, DrawExtent* box,
                         std::int32_t* raise) const
{
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    if (!line.Paragraph() || line.Paragraph()->IsDiscarded()) return false;
    DrawPoint offset{0, 0};
    Extent defaultBox;
    defaultBox.height = line.Height();
    defaultBox.depth = line.Depth();
    Extent measured;
    const int answer = line.Paragraph()->Context()->CaretPoint(static_cast<int>(position.Handle()), line.StartMark(), drawState, offset,
                                                               defaultBox, measured);
    if (answer != DocumentContext::kCaretPointBox) return false;
    x = line.Offset() + offset.x;
    if (raise) *raise = offset.y;
    if (box) {
        box->height = measured.height > 0 ? measured.height : line.Height();
        box->depth = measured.depth > 0 ? measured.depth : line.Depth();
        box->width = measured.width;
    }
    return true;
}

bool ViewLayout::PositionBox(const EditPosition* position, TextDrawState* drawState, int, DrawPoint& point, DrawExtent& box)
{
    if (!position) return false;
    const int index = LineOf(*position);
    if (index < 0) return false;
    std::int32_t x = 0;
    std::int32_t raise = 0;
    if (!XOnLine(index, *position, drawState, x, &box, &raise)) return false;
    const LineBox& line = *boxes_[static_cast<std::size_t>(index)];
    if (alongLine_) {
        // Side by side: after the widths of the lines before it.
        point.x = x + LeftOf(index);
        point.y = -line.SpaceAbove() - line.Height();
        return true;
    }
    point.x = x;
    point.y = LineTop(index) - line.SpaceAbove() - line.Height() + raise;
    return true;
}

bool ViewLayout::RangeBox(const EditPosition* from, const EditPosition* to, TextDrawState* drawState, DrawPoint& point, DrawExtent& box)
{
    if (!from || !to) return false;
    const EditPosition* first = to->Precedes(from) ? to : from;
    const EditPosition* last = first == from ? to : from;
    const int a = LineOf(*first);
    const int b = LineOf(*last);
    if (a < 0 || b < 0) return false;
    std::int32_t x1 = 0, x2 = 0;
    if (!XOnLine(a, *first, drawState, x1, nullptr) || !XOnLine(b, *last, drawState, x2, nullptr)) return false;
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
    if (!from || !to || firstVisible_ < 0 || !drawState || !drawState->Facade() || !from->Differs(to)) return;
    const EditPosition* first = to->Precedes(from) ? to : from;
    const EditPosition* last = first == from ? to : from;
    int a = LineOf(*first);
    int b = LineOf(*last);
    // Ends outside the laid-out lines reach to the edge of what is shown.
    const bool firstOutside = a < firstVisible_;
    const bool lastOutside = b < 0 || b > lastVisible_;
    if (a < 0) {
        if (!first->Precedes(last)) return;
        // The start lies before the lines when the end lies in them (or
        // after them); otherwise the whole range is out of view.
        a = firstVisible_;
    }
    if (b < 0) b = lastVisible_;
    a = a < firstVisible_ ? firstVisible_ : a;
    b = b > lastVisible_ ? lastVisible_ : b;
    for (int i = a; i <= b; ++i) {
        const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        std::int32_t x1 = line.Offset();
        std::int32_t x2 = line.Offset() + line.Width();
        if (i == a && !firstOutside && LineOf(*first) == i) XOnLine(i, *first, drawState, x1, nullptr);
        if (i == b && !lastOutside && LineOf(*last) == i) XOnLine(i, *last, drawState, x2, nullptr);
        // The layout's y grows upward from the window's top; the device's
        // grows downward.
        const std::int32_t top = LineTop(i);
        std::int32_t rectTop = top;
        std::int32_t rectBottom = top - line.SizeAlong(false);
        // A selection within one line may lie inside a grid: it covers the
        // rows and columns it spans, not the line's whole height.
        if (a == b && !firstOutside && !lastOutside && line.Paragraph() && !line.Paragraph()->IsDiscarded()) {
            const std::int32_t baseline = top - line.SpaceAbove() - line.Height();
            PositionBoxResult box;
            box.top = rectTop - baseline;
            box.bottom = rectBottom - baseline;
            if (line.Paragraph()->Context()->SelectionBoxOnLine(drawState, line.StartMark(), static_cast<int>(first->Handle()),
                                                                static_cast<int>(last->Handle()), box) &&
                (box.top < rectTop - baseline || box.bottom > rectBottom - baseline) && box.right > box.left) {
                rectTop = baseline + box.top;
                rectBottom = baseline + box.bottom;
                x1 = line.Offset() + box.left;
                x2 = line.Offset() + box.right;
            }
        }
        if (x2 <= x1) continue;
        drawState->Facade()->InvertRange(drawState->Key(), DrawPoint{x1, -rectTop}, DrawPoint{x2, -rectBottom});
    }
}

std::uint16_t ViewLayout::PointToRange(EditPosition* from, EditPosition* to, TextDrawState* drawState, DrawPoint point, int)
{
    if (firstVisible_ < 0 || !from || !to || !from->Cursor()) return 0xFFFF;
    std::int32_t top = WindowTop();
    for (int i = firstVisible_; i <= lastVisible_; ++i) {
        const LineBox& line = *boxes_[static_cast<std::size_t>(i)];
        const std::int32_t bottom = top - line.SizeAlong(false);
        if (point.y <= top && point.y > bottom) {
            if (!LineStart(i, drawState, *from)) return 0xFFFF;
            *to = *from;
            // The height over the line's baseline chooses among what is
            // stacked there (a matrix's rows, a fraction's parts).
            return line.Paragraph()->Context()->SelectAtPoint(line.StartMark(), static_cast<int>(from->Handle()),
                                                              static_cast<int>(to->Handle()), drawState, point.x - line.Offset(),
                                                              point.y - (top - line.Height()));
        }
        top = bottom;
    }
    return 0xFFFF;
}
