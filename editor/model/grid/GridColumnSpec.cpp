/*
 * Implements the column formats of a grid and the cells whose content splits at alignment points.
 * A column spec reads and writes four braced fields, and its header is measured, then placed, then
 * drawn from a record kept per device key. A split cell finds up to two markers among its
 * content's children and keeps their 1-based positions, with 0 for none; measuring and writing
 * share these positions. The lead has to be measured before the middle, because the second marker
 * is searched from the first. A display cell turns the lead into widths left and right of its
 * alignment point and stores the offsets handed back.
 */
#include "grid/GridColumnSpec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "grid/GridText.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"

namespace {

// Adds to the extent the place of the header, relative to the origin given to Draw.
class SpecRecord : public KeyedRecord {
public:
    explicit SpecRecord(DeviceKey key) : KeyedRecord(key) {}
    DrawPoint point;
};

// A split cell's record: the cell's rule room (values 0 and 1 as every
// cell's), then its value, the lead, the gap and the middle width.
class SplitRecord : public KeyedValueRecord {
public:
    explicit SplitRecord(DeviceKey key) : KeyedValueRecord(key) {}
    std::int32_t cellValue = 0;
    // Width of the children before the first marker; the marker itself is not counted.
    std::int32_t lead = 0;
    std::int32_t gap = 0;
    // Width from the first marker up to, but not including, the second; it stays 0 unless the cell
    // is a multi cell.
    std::int32_t middle = 0;
    // A display cell's room before and after its content.
    std::int32_t before = 0;
    std::int32_t after = 0;
};

}  // namespace

// ---- GridColumnSpec ------------------------------------------------------------------------

GridColumnSpec::GridColumnSpec(const GridColumnSpec& source, DocumentContext* context)
    : KeyedRecordOwner(source), kind_(source.kind_), byte_(source.byte_),
      content_(source.content_ ? source.content_->Clone(context) : nullptr), label_(source.label_), name_(source.name_),
      width_(source.width_ ? std::make_unique<DimenValue>(*source.width_) : nullptr), widthSource_(source.widthSource_),
      starred_(source.starred_)
{
    label_.Trim();
}

GridColumnSpec::~GridColumnSpec() = default;

// The casts in SetRecordPoint and RecordPoint rely on this record type, so a change here has to be
// made there too.
std::unique_ptr<KeyedRecord> GridColumnSpec::NewRecord(DeviceKey key) const { return std::make_unique<SpecRecord>(key); }

void GridColumnSpec::SetLabel(const char* label)
{
    label_ = TextString(label);
    label_.Trim();
}

// The mark goes down the content tree as well, so the column's record and the content's records
// for the key do not disagree about being valid.
void GridColumnSpec::SetRecordValue(DeviceKey key, std::uint8_t valid)
{
    KeyedRecordOwner::SetRecordValue(key, valid);
    if (content_) content_->SetRecordValueTree(key, valid, true);
}

// Uses FindRecord, so without a record for the key the point is dropped. Measure, which goes
// through GetRecord, therefore has to run before the header is placed.
void GridColumnSpec::SetRecordPoint(DeviceKey key, std::int32_t x, std::int32_t y)
{
    if (auto* record = static_cast<SpecRecord*>(FindRecord(key))) record->point = DrawPoint{x, y};
}

DrawPoint GridColumnSpec::RecordPoint(DeviceKey key) const
{
    const auto* record = static_cast<const SpecRecord*>(FindRecord(key));
    return record ? record->point : DrawPoint{};
}

// Null or empty text leaves the column without a width. The star is cleared in either case, so a
// caller that wants one sets it afterwards, as ReadText does.
void GridColumnSpec::SetWidthText(const char* text)
{
    width_.reset();
    widthSource_.clear();
    starred_ = false;
    if (text && *text) {
        // The text is kept beside the parsed value so that WriteText can give back the author's
        // spelling.
        widthSource_ = text;
        width_ = std::make_unique<DimenValue>(text, static_cast<int>(widthSource_.size()));
    }
}

TextString GridColumnSpec::WidthText(std::int32_t unit) const
{
    if (!width_) return TextString("0.00");
    // The unit is changed on a copy; the stored width keeps the unit it was read in.
    DimenValue copy(*width_);
    copy.SetUnit(unit);
    TextString out;
    copy.FormatText(out, false);
    return out;
}

// Writes the fields ReadText takes back: kind, content, label, and star with width. Kind 2 with
// label "a" and a starred width of 2in gives {2}{content}{a}{*[2in]}. With bare set the last field
// stays but is empty. A mode above 5 writes a fixed kind 1 with empty content and label, whatever
// the spec holds. Returns the bytes appended.
int GridColumnSpec::WriteText(std::uint16_t mode, ByteBuffer& out, bool bare) const
{
    const std::uint32_t before = out.GetLength();
    if (mode > 5) {
        out.AppendText("{1}{}{}{");
    } else {
        char head[8];
        // The clamp keeps the kind to one digit, so the text always fits the small buffer.
        std::snprintf(head, sizeof head, "{%d", std::clamp<int>(kind_, 0, 9));
        out.AppendText(head);
        // Kinds 0 and 1 write an empty content field even if a content list is present; the field
        // itself must stay, since the reader counts four.
        if (kind_ == 0 || kind_ == 1) {
            out.AppendText("}{}{");
        } else {
            out.AppendText("}{");
            if (content_ && !content_->IsEmpty()) {
                TextWriterState state;
                state.taggedRun = 1;
                state.math = 1;
                content_->GetRangeText(out, state, nullptr, nullptr);
            }
            out.AppendText("}{");
        }
        out.AppendText(label_.c_str());
        out.AppendText("}{");
    }
    if (!bare) {
        if (starred_) out.AppendByte('*');
        if (width_) {
            out.AppendByte('[');
            TextString text;
            width_->FormatText(text, false);
            // The width as it was read when it still says the same.
            const std::string written = !widthSource_.empty() &&
                                                DimenValue(widthSource_.c_str(), static_cast<int>(widthSource_.size())).Value() ==
                                                    width_->Value()
                                            ? widthSource_
                                            : std::string(text.c_str());
            // At most 62 characters of the width are written.
            gridtext::Append(out, written.substr(0, 62));
            out.AppendByte(']');
        }
    }
    out.AppendByte('}');
    return static_cast<int>(out.GetLength() - before);
}

// Reads all four fields before changing any member, so a missing field returns false with the spec
// as it was. A kind that is not a number becomes 0 through atoi.
bool GridColumnSpec::ReadText(const char* text, int length, int& pos, DocumentContext* context)
{
    TextString fields[4];
    for (int i = 0; i < 4; ++i)
        if (!objtext::ReadBracedArgument(text, length, pos, fields[i], false)) return false;
    kind_ = static_cast<std::int16_t>(std::atoi(fields[0].c_str()));
    if (!fields[1].IsEmpty()) {
        auto list = std::make_unique<ListNode>(kKindList, 1);
        TextRun run(fields[1].c_str(), fields[1].GetLength(), context ? context->DocumentTags() : nullptr);
        list->ReadContent(context, 1, &run);
        content_ = std::move(list);
    }
    SetLabel(fields[2].c_str());
    const char* last = fields[3].c_str();
    const bool star = *last == '*';
    if (star) ++last;
    // "[width]" or a bare width.
    std::string width(last);
    // The star is already skipped here. For "[2in]" the bracket closes at index 4, so three
    // characters from index 1 give "2in"; without a closing bracket the rest of the text is taken.
    if (!width.empty() && width.front() == '[') {
        const std::size_t close = width.find(']');
        width = width.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    SetWidthText(width.c_str());
    // Has to follow SetWidthText, which clears the star.
    starred_ = star;
    return true;
}

// The text standing for the column in its header. With label "a", kind 1 gives " # (a) " and kind
// 2 gives " (a) "; without a label they give " # " and " ". Option bit 0x10 hides the label.
// Measure and Draw both call this, so they must be given the same options for the extent to fit.
std::u16string GridColumnSpec::HeaderText(std::uint32_t viewOptions) const
{
    std::u16string text = u" ";
    if (!label_.IsEmpty() && !(viewOptions & 0x10)) text += u"(" + objtext::Widen(label_) + u") ";
    if (kind_ != 2 && kind_ != 3) text = u" #" + text;
    return text;
}

void GridColumnSpec::Measure(TextDrawState* state, std::uint32_t viewOptions)
{
    const DeviceKey key = state ? state->Key() : 0;
    KeyedRecord* record = GetRecord(key);
    record->extent = Extent{};
    // Kind 0 keeps the zero extent just set, and Draw skips it too.
    if (kind_ == 0) return;
    Extent content{};
    if ((kind_ == 2 || kind_ == 3) && content_) {
        LineState line;
        line.Init();
        // The content is laid out on a fresh line of its own first, because the extent read next
        // is the one recorded for this key.
        content_->PlaceOnLine(key, state, 1, nullptr, &line, nullptr);
        content_->GetExtent(content, key);
    }
    const std::u16string text = HeaderText(viewOptions);
    DrawExtent measured{};
    // Without a facade the text adds nothing, and the extent is that of the content alone.
    if (state && state->Facade()) {
        state->RealizeFont();
        state->Facade()->TextExtent(measured, key, state->Font(), text.data(), static_cast<int>(text.size()));
    }
    // Text and content stand side by side: widths add up, while height and depth take the larger
    // of the two.
    record->extent = Extent{std::max(content.height, measured.height), std::max(content.depth, measured.depth),
                            content.width + measured.width};
    record->valid = 1;
}

void GridColumnSpec::Draw(TextDrawState* state, DrawPoint origin, std::uint32_t viewOptions)
{
    if (!state || !state->Facade() || kind_ == 0) return;
    const DeviceKey key = state->Key();
    // Falls back to a default point when the key has no record.
    const DrawPoint at = RecordPoint(key);
    DrawPoint point{origin.x + at.x, origin.y + at.y};
    const std::u16string text = HeaderText(viewOptions);
    state->RealizeFont();
    state->Facade()->DrawTextAt(key, state->Font(), point, text.data(), static_cast<int>(text.size()), nullptr);
    if ((kind_ == 2 || kind_ == 3) && content_) {
        // The content starts two frame margins to the right when no label is shown and one when it
        // is; the condition mirrors the label test in HeaderText.
        const int blanks = (label_.IsEmpty() || (viewOptions & 0x10)) ? 2 : 1;
        point.x += blanks * gridtext::FontMetric(state, fontmetric::kFrameMargin);
        std::int32_t skip = 0;
        std::int32_t room = 0x3FFFFFFF;
        content_->Draw(state, point, nullptr, skip, room);
    }
}

// ---- GridCellData ---------------------------------------------------------------------------

GridCellData::GridCellData(const GridCellData& source, DocumentContext* context, bool templateRule)
    : kind(source.kind), name(source.name), text(source.text), columns(source.columns), value(source.value)
{
    for (const auto& spec : source.specs) {
        specs.push_back(std::make_unique<GridColumnSpec>(*spec, context));
        // Under the template rule, kinds above 5 get their copied specs set to kind 0, which
        // measure to nothing and are not drawn. The source's specs are untouched.
        if (templateRule && kind > 5) specs.back()->SetKind(0);
    }
}

// Drops the specs and texts but keeps kind, columns and value.
void GridCellData::Clear()
{
    specs.clear();
    name = TextString();
    text = TextString();
}

// ---- SplitGridCell --------------------------------------------------------------------------

SplitGridCell::SplitGridCell(std::int32_t alignmentType, std::unique_ptr<Element> content) : GridCell(alignmentType, std::move(content)) {}

// Takes over the multi state but not the marker positions, which belong to the source's content.
SplitGridCell::SplitGridCell(const SplitGridCell& source, DocumentContext* context) : GridCell(source, context), multi_(source.multi_) {}

std::unique_ptr<GridCell> SplitGridCell::Clone(DocumentContext* context) const { return std::make_unique<SplitGridCell>(*this, context); }

// Every cast to SplitRecord in this class and in DisplayCell depends on this override.
std::unique_ptr<KeyedRecord> SplitGridCell::NewRecord(DeviceKey key) const { return std::make_unique<SplitRecord>(key); }

// How many "&" a cell writes under a column code: two cut the content into three parts, one into
// two, none leaves it whole. Codes not listed get one.
int SplitGridCell::SeparatorCount(std::int32_t code)
{
    switch (code) {
    case 1:
    case 7: return 2;
    case 0:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 15: return 0;
    default: return 1;
    }
}

// An alignment mark wins over a relation symbol even when the relation comes earlier. For the
// children x, =, mark, y the answer is 3, not 2. The relation pass runs only if no mark was found.
void SplitGridCell::FindFirstMarker()
{
    first_ = 0;
    Element* content = Content();
    if (!content) return;
    const NodeMatcher mark(kKindUbSpace, 11, -1);
    const NodeMatcher relation(kKindSpecChar, -1, 3);
    const int count = content->PeekChildCount();
    for (int i = 1; i <= count && !first_; ++i)
        if (Element* child = content->PeekChild(i); child && mark.Matches(child)) first_ = i;
    for (int i = 1; i <= count && !first_; ++i)
        if (Element* child = content->PeekChild(i); child && relation.Matches(child)) first_ = i;
}

void SplitGridCell::FindSecondMarker()
{
    second_ = 0;
    Element* content = Content();
    if (!content || first_ == 0) return;
    const NodeMatcher mark(kKindUbSpace, 11, -1);
    const NodeMatcher relation(kKindSpecChar, -1, 3);
    const int count = content->PeekChildCount();
    for (int i = first_ + 1; i <= count && !second_; ++i)
        if (Element* child = content->PeekChild(i); child && mark.Matches(child)) second_ = i;
    // Relations count as a second marker only if the child right after the first marker is a
    // special character.
    Element* after = first_ + 1 <= count ? content->PeekChild(first_ + 1) : nullptr;
    if (!second_ && after && after->Kind() == kKindSpecChar) {
        for (int i = first_ + 1; i <= count && !second_; ++i)
            if (Element* child = content->PeekChild(i); child && relation.Matches(child)) second_ = i;
    }
    // Falling back to the first marker makes the middle part empty, so WriteText puts its two "&"
    // next to each other.
    if (!second_) second_ = first_;
}

// Sums the recorded widths of children first to last, both included, so the children must have
// been measured for the key. An empty range gives 0.
std::int32_t SplitGridCell::ChildrenWidth(DeviceKey key, int first, int last) const
{
    Element* content = Content();
    std::int32_t width = 0;
    for (int i = first; content && i <= last; ++i) {
        if (Element* child = content->PeekChild(i)) width += child->RecordValue(key);
    }
    return width;
}

// Searches anew on each call, so edits to the content are picked up. The lead is 0 both without a
// marker and with the marker as first child.
std::int32_t SplitGridCell::MeasureLead(DeviceKey key, TextDrawState*)
{
    FindFirstMarker();
    auto* record = static_cast<SplitRecord*>(GetRecord(key));
    record->lead = first_ > 1 ? ChildrenWidth(key, 1, first_ - 1) : 0;
    return record->lead;
}

// Relies on the first marker left by MeasureLead and does not search for it. With markers at 2 and
// 4, the middle is the width of children 2 and 3.
std::int32_t SplitGridCell::MeasureMiddle(DeviceKey key, TextDrawState*)
{
    auto* record = static_cast<SplitRecord*>(GetRecord(key));
    record->middle = 0;
    if (multi_) {
        FindSecondMarker();
        if (second_ > first_) record->middle = ChildrenWidth(key, first_, second_ - 1);
    } else {
        second_ = 0;
    }
    return record->middle;
}

std::int32_t SplitGridCell::SetLayout(DeviceKey key, std::int32_t value, std::int32_t spacing, int parts)
{
    auto* record = static_cast<SplitRecord*>(GetRecord(key));
    record->cellValue = value;
    // Integer halving: a spacing of 5 gives a gap of 2.
    record->gap = spacing / 2;
    // Fewer parts forget the markers that are not needed; a zero position makes WriteText search
    // again if its column code calls for one.
    if (parts < 2) second_ = 0;
    if (parts == 0) first_ = 0;
    return record->gap;
}

std::int32_t SplitGridCell::Gap(DeviceKey key) const
{
    const auto* record = static_cast<const SplitRecord*>(FindRecord(key));
    return record ? record->gap : 0;
}

int SplitGridCell::WriteText(std::int32_t columnCode, ByteBuffer& out)
{
    const std::uint32_t before = out.GetLength();
    const int n = SeparatorCount(columnCode);
    gridtext::AppendCode(out, gridcode::kCell);
    out.AppendByte('{');
    if (multi_) {
        gridtext::AppendCode(out, gridcode::kMultiCell);
        out.AppendByte('{');
    }
    Element* content = Content();
    // Writes the children after position from up to to, so range(2, 5) covers children 3, 4 and 5.
    auto range = [&](int from, int to) {
        // Children from+1 .. to (positions are "after child i").
        if (!content || to <= from) return;
        TextWriterState state;
        state.taggedRun = 1;
        state.math = 1;
        state.first = 1;
        // Alignment marks that are not markers are written as "&".
        state.columns = 1;
        AttrChain start(content, from);
        AttrChain end(content, to);
        content->GetRangeText(out, state, &start, &end);
    };
    if (IsEmpty()) {
        // An empty cell still writes its separators, so the row keeps its columns.
        for (int i = 0; i < n; ++i) out.AppendByte('&');
    } else {
        const int count = content->PeekChildCount();
        // Positions found earlier are reused and the search runs only where one is 0. The second
        // search needs the first marker, hence the order.
        if (n > 0 && !first_) FindFirstMarker();
        if (n > 1 && first_ && !second_) FindSecondMarker();
        // A marker that is an alignment mark is the "&" written for it; a
        // relation symbol stays in the part after it.
        auto from = [&](int marker) {
            // With the marker at 3, an alignment mark gives 3 and the part starts at child 4,
            // while a relation gives 2 and the part starts at child 3, keeping the symbol.
            Element* node = content->PeekChild(marker);
            return node && node->Kind() == kKindUbSpace ? marker : marker - 1;
        };
        // For the children x, mark, y and one separator this writes x, then "& ", then y. A multi
        // cell skips this branch and is written as one range.
        if (first_ && n > 0 && !multi_) {
            range(0, first_ - 1);
            if (second_ && n > 1) out.AppendByte(' ');
            out.AppendByte('&');
            if (second_ && n > 1) {
                range(from(first_), second_ - 1);
                out.AppendByte('&');
                range(from(second_), count);
            } else {
                out.AppendByte(' ');
                range(from(first_), count);
            }
        } else {
            range(0, count);
        }
    }
    if (multi_) out.AppendByte('}');
    out.AppendByte('}');
    return static_cast<int>(out.GetLength() - before);
}

// Takes the form WriteText writes. A token is marked consumed only once it is accepted, so one
// that is merely looked at, such as what follows the brace when it is not the multi code, is left
// for the content to read.
std::uint16_t SplitGridCell::ReadText(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    if (scanner->Next() != kTokCommand || scanner->Token().command != gridcode::kCell) return kReadMalformed;
    scanner->Token().consumed = 1;
    int kind = scanner->Next();
    // A space of kind 9 in place of the group ends the cell successfully with its content
    // unchanged.
    if (kind == kTokSpace && scanner->Token().spaceKind == 9) {
        scanner->Token().consumed = 1;
        return kReadOk;
    }
    if (kind != kTokGroupOpen) return kReadMalformed;
    scanner->Token().consumed = 1;
    kind = scanner->Next();
    if (kind == kTokCommand && scanner->Token().command == gridcode::kMultiCell) {
        scanner->Token().consumed = 1;
        multi_ = true;
        kind = scanner->Next();
        if (kind == kTokSpace && scanner->Token().spaceKind == 9) {
            scanner->Token().consumed = 1;
            return kReadOk;
        }
        if (kind != kTokGroupOpen) return kReadMalformed;
        scanner->Token().consumed = 1;
    }
    // Reading fills the content the cell already has; a cell without one is refused.
    Element* content = Content();
    if (!content) return kReadMalformed;
    const bool sequence = ScannerReadsSequence(*scanner);
    SetScannerReadsSequence(*scanner, true);
    std::uint16_t answer = content->ReadContent(context, style, scanner);
    // Restored before the answer is checked, so the caller's setting survives a failed read as
    // well.
    SetScannerReadsSequence(*scanner, sequence);
    if (answer != kReadGroupEnd) return kReadMalformed;
    // The content ended at the inner brace, so the outer one of a multi cell is still to be read.
    if (multi_) {
        if (scanner->Next() != kTokGroupClose) return kReadMalformed;
        scanner->Token().consumed = 1;
    }
    return kReadOk;
}

// ---- DisplayCell ----------------------------------------------------------------------------

std::unique_ptr<GridCell> DisplayCell::Clone(DocumentContext* context) const { return std::make_unique<DisplayCell>(*this, context); }

// Splits the content's recorded width at the first marker, so the content must be measured first.
// A width of 100 with a lead of 30 gives 30 and 70; the marker counts to the right. Without a
// marker everything lies on the right.
void DisplayCell::AlignmentWidths(DeviceKey key, std::int32_t& left, std::int32_t& right)
{
    left = right = 0;
    Element* content = Content();
    if (!content) return;
    left = MeasureLead(key, nullptr);
    right = std::max(content->RecordValue(key) - left, 0);
}

// Negative room is stored as 0, so a cell is never shifted left. A cell with 30 left of its marker
// lines up with one that has 50 when before is 20.
void DisplayCell::SetAlignmentOffsets(DeviceKey key, std::int32_t before, std::int32_t after)
{
    auto* record = static_cast<SplitRecord*>(GetRecord(key));
    record->before = std::max(before, 0);
    record->after = std::max(after, 0);
}

std::int32_t DisplayCell::OffsetAfter(DeviceKey key) const
{
    const auto* record = static_cast<const SplitRecord*>(FindRecord(key));
    return record ? record->after : 0;
}

// Gives the stored room before the content, or 0 until a record exists for the key.
std::int32_t DisplayCell::ContentShift(DeviceKey key) const
{
    const auto* record = static_cast<const SplitRecord*>(FindRecord(key));
    return record ? record->before : 0;
}
