/*
 * Holds the cells of a grid: the rectangle of columns and rows a cell covers, its rules, alignment
 * and content, and the ordered list that owns the cells. Reading parses an optional bracketed
 * format and then a braced group, which the content element reads itself; writing puts both back
 * and reuses the text as read while the content is unchanged. Layout stores a record per device
 * key, and the extent and rule space queries only look that record up, so layout has to come first
 * for a key. Flags tell explicit settings from defaults and help decide whether the bracket is
 * written.
 */
#include "grid/GridCell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "grid/GridText.h"
#include "FontMetricIds.h"

// ---- CellRange --------------------------------------------------------------------

void CellRange::Shift(int dc, int dr)
{
    // The steps may be negative. The sums are cut back to 16 bits, so the caller must keep the
    // moved edges within 0..65535 or they wrap round.
    firstColumn = static_cast<std::uint16_t>(firstColumn + dc);
    endColumn = static_cast<std::uint16_t>(endColumn + dc);
    firstRow = static_cast<std::uint16_t>(firstRow + dr);
    endRow = static_cast<std::uint16_t>(endRow + dr);
}

// Moves only the end edges, so the range keeps its first column and row. Negative steps shrink it.
void CellRange::Grow(int dc, int dr)
{
    endColumn = static_cast<std::uint16_t>(endColumn + dc);
    endRow = static_cast<std::uint16_t>(endRow + dr);
}

// Both edges are inclusive in the test, so a range contains itself.
bool CellRange::Contains(const CellRange& o) const
{
    return o.firstColumn >= firstColumn && o.firstRow >= firstRow && o.endColumn <= endColumn && o.endRow <= endRow;
}

// Widens this range to the smallest rectangle holding both, including a gap between them: columns
// 0..1 united with 3..4 give 0..4. The answer is true only when an edge moved, so a caller can
// repeat until nothing grows.
bool CellRange::Unite(const CellRange& o)
{
    const CellRange before = *this;
    firstColumn = std::min(firstColumn, o.firstColumn);
    firstRow = std::min(firstRow, o.firstRow);
    endColumn = std::max(endColumn, o.endColumn);
    endRow = std::max(endRow, o.endRow);
    return !(before == *this);
}

bool CellRange::Intersects(const CellRange& o) const
{
    auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    const bool columns = within(o.firstColumn, firstColumn, endColumn) || within(o.endColumn, firstColumn, endColumn);
    const bool rows = within(o.firstRow, firstRow, endRow) || within(o.endRow, firstRow, endRow);
    return columns && rows;
}

// True when `o` starts in a later row and the columns of one lie wholly within those of the other.
// A partial overlap does not count: columns 0..2 over 1..3 give false, while 0..3 over 1..2 give
// true. Only the first rows are compared, not where this range ends.
bool CellRange::StacksAbove(const CellRange& o) const
{
    if (o.firstRow <= firstRow) return false;
    const bool inside = o.firstColumn >= firstColumn && o.endColumn <= endColumn;
    const bool around = firstColumn >= o.firstColumn && endColumn <= o.endColumn;
    return inside || around;
}

// ---- GridCell -----------------------------------------------------------------------

namespace {

// Type 0 has no letter; it is the type a paragraph cell carries, whose letter comes from its
// vertical placement instead. Types outside 0..3 fall back to 'c'.
char LetterOfAlignment(std::int32_t type)
{
    switch (type) {
    case 1: return 'l';
    case 3: return 'r';
    case 0: return 0;
    default: return 'c';
    }
}

// Not the exact inverse of the function above: an unlisted letter becomes type 4, which would map
// back to 'c'. The cell therefore keeps the letter itself beside the type, so that it can be
// written again.
std::int32_t AlignmentOfLetter(char letter)
{
    switch (letter) {
    case 'c': return 2;
    case 'l': return 1;
    case 'r': return 3;
    default: return 4;
    }
}

// The cell's rule room is kept in the first two values of its record.
constexpr int kLeftRuleSlot = 0;
constexpr int kRightRuleSlot = 1;

}  // namespace

namespace {

// The length of what stands before a column template's letter: "@{...}"
// and ">{...}" groups (a paragraph letter is followed by its width group).
std::size_t LeadSpecLength(const std::string& spec, bool paragraph)
{
    // Steps over one braced group per turn. For "@{x}c" the group ends at index 3, i becomes 4,
    // and the answer 4 leaves "c" as the letter.
    std::size_t i = 0;
    while (i + 1 < spec.size() && (spec[i] == '@' || spec[i] == '>' || spec[i] == '!') && spec[i + 1] == '{') {
        int depth = 0;
        std::size_t j = i + 1;
        for (; j < spec.size(); ++j) {
            // A backslash hides the character after it, so an escaped brace inside a group does
            // not change the depth.
            if (spec[j] == '\\') ++j;
            else if (spec[j] == '{') ++depth;
            else if (spec[j] == '}' && --depth == 0) break;
        }
        // A group that never closes counts as no lead at all, and the caller then takes the first
        // character of the spec as the letter.
        if (j >= spec.size()) return 0;
        i = j + 1;
    }
    // A letter must follow (and, for a paragraph, its width).
    if (i >= spec.size() || (paragraph && (i + 1 >= spec.size() || spec[i + 1] != '{'))) return 0;
    // Here i is a valid index into the spec, since the end was ruled out above; the reader relies
    // on that when it takes the letter at this position.
    return i;
}

}  // namespace

GridCell::GridCell(std::int32_t alignmentType, std::unique_ptr<Element> content)
    : alignmentType_(alignmentType), content_(std::move(content)), alignmentLetter_(LetterOfAlignment(alignmentType))
{}

// The content is cloned through the context, so the copy owns an element of its own. The source
// text and its comparison form are copied together, because one is of no use without the other
// when the copy is written.
GridCell::GridCell(const GridCell& source, DocumentContext* context)
    : KeyedRecordOwner(source), range_(source.range_), alignmentType_(source.alignmentType_),
      content_(source.content_ ? source.content_->Clone(context) : nullptr), leftRules_(source.leftRules_), rightRules_(source.rightRules_),
      extraSpec_(source.extraSpec_), leadSpec_(source.leadSpec_), widthText_(source.widthText_), leadBlanks_(source.leadBlanks_),
      trailBlanks_(source.trailBlanks_), source_(source.source_), sourceForm_(source.sourceForm_),
      alignmentLetter_(source.alignmentLetter_), verticalAlign_(source.verticalAlign_), flags_(source.flags_),
      formatAsRead_(source.formatAsRead_)
{}

GridCell::~GridCell() = default;

std::unique_ptr<GridCell> GridCell::Clone(DocumentContext* context) const { return std::make_unique<GridCell>(*this, context); }

// Records made here have room for extra values, which is what lets the layout and rule space
// methods cast a record to this type without a check.
std::unique_ptr<KeyedRecord> GridCell::NewRecord(DeviceKey key) const { return std::make_unique<KeyedValueRecord>(key); }

void GridCell::SetRange(const CellRange& range)
{
    range_ = range;
    // Both span flags are dropped first and derived afresh from the new range, so a cell that
    // shrinks back to one column or row loses its flag. The other flags stay.
    flags_ = static_cast<std::uint16_t>(flags_ & ~(kCellSpansColumns | kCellSpansRows));
    if (range.Columns() != 1) flags_ |= kCellSpansColumns;
    if (range.Rows() != 1) flags_ |= kCellSpansRows;
}

void GridCell::SetAlignment(std::int32_t type, bool isExplicit)
{
    alignmentType_ = type;
    // Type 4 keeps the letter already held, since the type alone cannot say which one it was; with
    // no letter held it becomes 'r'. Type 0 leaves the old letter in place, and the writer passes
    // over it because it tests the type as well.
    if (type != 0) alignmentLetter_ = type == 2 ? 'c' : (type == 1 ? 'l' : (type == 4 && alignmentLetter_ ? alignmentLetter_ : 'r'));
    if (isExplicit) flags_ |= kCellAlignmentSet;
    else flags_ = static_cast<std::uint16_t>(flags_ & ~kCellAlignmentSet);
    // The bracket is no longer owed to the way the cell was read; from now on the flags and the
    // span decide whether it is written.
    formatAsRead_ = false;
}

std::unique_ptr<Element> GridCell::SetContent(std::unique_ptr<Element> content)
{
    // After the swap the parameter holds the old content, which goes back to the caller along with
    // its ownership. A null argument is allowed and leaves the cell without content.
    std::swap(content, content_);
    if (content_) content_->SetSealed(IsParagraphCell() ? 1 : 0);
    // The kept text belongs to the content just removed, so it must go, or it might be written in
    // place of the new one.
    source_.clear();
    sourceForm_.clear();
    return content;
}

void GridCell::SetLeftRuleCount(std::uint16_t n, bool isExplicit)
{
    leftRules_ = n;
    if (isExplicit) flags_ |= kCellLeftRulesSet;
    else flags_ = static_cast<std::uint16_t>(flags_ & ~kCellLeftRulesSet);
    formatAsRead_ = false;
}

void GridCell::SetRightRuleCount(std::uint16_t n, bool isExplicit)
{
    rightRules_ = n;
    if (isExplicit) flags_ |= kCellRightRulesSet;
    else flags_ = static_cast<std::uint16_t>(flags_ & ~kCellRightRulesSet);
    formatAsRead_ = false;
}

std::string GridCell::ParagraphWidthText() const
{
    // Empty only when there is neither a width nor a vertical placement. A placement without a
    // width still gives a spec such as "p{}", so the paragraph setting is not lost.
    if (widthText_.empty() && verticalAlign_ == 0) return std::string();
    const char letter = verticalAlign_ == 3 ? 'b' : (verticalAlign_ == 2 ? 'm' : 'p');
    return std::string(1, letter) + "{" + widthText_ + "}";
}

// Takes a spec such as "m{3cm}", which gives placement 2 and width "3cm"; a first letter other
// than 'm' or 'b' counts as 'p'. A null or empty spec turns the cell back into an aligned one. The
// content's seal is brought up to date at the end, after the fields have their new values.
void GridCell::SetParagraphWidth(const char* spec, bool isExplicit)
{
    if (spec && *spec) {
        verticalAlign_ = spec[0] == 'm' ? 2 : (spec[0] == 'b' ? 3 : 1);
        const char* open = std::strchr(spec, '{');
        widthText_.clear();
        if (open) {
            // The last closing brace is taken, so a width that holds braces of its own stays
            // whole. Without a closing brace the rest of the spec is the width.
            const char* close = std::strrchr(open, '}');
            widthText_.assign(open + 1, close ? static_cast<std::size_t>(close - open - 1) : std::strlen(open + 1));
        }
        alignmentType_ = 0;
    } else {
        verticalAlign_ = 0;
        widthText_.clear();
        // Type 0 would leave an ordinary cell without an alignment, so it becomes centred. A cell
        // that already has another type keeps it.
        if (alignmentType_ == 0) {
            alignmentType_ = 2;
            alignmentLetter_ = 'c';
        }
    }
    if (isExplicit) flags_ |= kCellParagraphSet;
    else flags_ = static_cast<std::uint16_t>(flags_ & ~kCellParagraphSet);
    if (content_) content_->SetSealed(IsParagraphCell() ? 1 : 0);
}

bool GridCell::IsEmpty() const { return !content_ || content_->IsEmpty(); }

bool GridCell::Intersects(const CellRange& r) const
{
    const bool columns = (range_.firstColumn >= r.firstColumn && range_.firstColumn < r.endColumn) ||
                         (range_.endColumn > r.firstColumn && range_.endColumn <= r.endColumn);
    const bool rows = (range_.firstRow >= r.firstRow && range_.firstRow < r.endRow) ||
                      (range_.endRow > r.firstRow && range_.endRow <= r.endRow);
    return columns && rows;
}

// Zero until the cell has been laid out for this key; the lookup does not lay it out.
std::int32_t GridCell::LeftRuleSpace(DeviceKey key) const
{
    const KeyedRecord* record = FindRecord(key);
    return record ? static_cast<const KeyedValueRecord*>(record)->values[kLeftRuleSlot] : 0;
}

std::int32_t GridCell::RightRuleSpace(DeviceKey key) const
{
    const KeyedRecord* record = FindRecord(key);
    return record ? static_cast<const KeyedValueRecord*>(record)->values[kRightRuleSlot] : 0;
}

// Reports the size the cell needs for one device. Height and depth never fall below the minimum,
// but the minimum width applies only to an empty cell, so narrow content stays narrow. A cell with
// no content object returns the bare minimum, without room for its rules.
void GridCell::CellExtent(Extent& out, const Extent& minimum, DeviceKey key)
{
    if (!content_) {
        out = minimum;
        return;
    }
    if (IsParagraphCell()) {
        // The extent of a paragraph cell is the one layout measured for its width text. Without a
        // record the minimum stands in for it.
        const KeyedRecord* record = FindRecord(key);
        out = record ? record->extent : minimum;
    } else {
        content_->GetExtent(out, key);
        if (content_->IsEmpty()) out.width = std::max(out.width, minimum.width);
    }
    out.height = std::max(out.height, minimum.height);
    out.depth = std::max(out.depth, minimum.depth);
    // Added after the minimum has been applied, so the room for multiple rules comes on top of the
    // content's width.
    out.width += LeftRuleSpace(key) + RightRuleSpace(key);
}

// Fills the record that extent, rule space and drawing read later for the same key. It must run
// again after a change of content, width or rule count, since the setters do not touch the
// records.
void GridCell::LayoutContent(TextDrawState* state, std::uint16_t style, void* extra)
{
    const DeviceKey key = state ? state->Key() : 0;
    auto* record = static_cast<KeyedValueRecord*>(GetRecord(key));
    if (content_ && IsParagraphCell()) {
        // A paragraph cell shows its width in place of its content, and its
        // content is one item of that size: the caret stands before or after
        // it, and Properties edits the paragraphs in a dialog of their own.
        content_->SetSealed(1);
        const std::u16string text = u" " + gridtext::Widen(widthText_.substr(0, 29)) + u" ";
        // The measure starts at zero, so a paragraph cell laid out without a state or a facade
        // gets an empty extent instead of leftover values.
        DrawExtent measured{};
        if (state && state->Facade()) {
            state->RealizeFont();
            state->Facade()->TextExtent(measured, key, state->Font(), text.data(), static_cast<int>(text.size()));
        }
        record->extent = Extent{measured.height, measured.depth, measured.width};
        // The content is given the same extent as the record, so the sealed item and the cell
        // agree on its size.
        content_->ApplyExtent(key, record->extent);
    } else if (content_) {
        content_->SetSealed(0);
        LineState line;
        line.Init();
        content_->PlaceOnLine(key, state, style, nullptr, &line, extra);
    }
    // At least one unit, so that multiple rules still take up room on a device where the thickness
    // rounds down to zero.
    const std::int32_t w = std::max<std::int32_t>(gridtext::FontMetric(state, fontmetric::kRuleThickness), 1);
    // A single rule needs no extra room on either side. With a thickness of 2, three rules reserve
    // 4 units on the left and 6 on the right.
    record->values[kLeftRuleSlot] = leftRules_ >= 2 ? (leftRules_ - 1) * w : 0;
    record->values[kRightRuleSlot] = rightRules_ >= 2 ? rightRules_ * w : 0;
}

void GridCell::Draw(TextDrawState* state, DrawPoint point)
{
    if (!content_) return;
    if (IsParagraphCell()) {
        if (!state || !state->Facade()) return;
        const std::u16string text = u" " + gridtext::Widen(widthText_.substr(0, 30)) + u" ";
        const KeyedRecord* record = FindRecord(state->Key());
        DrawExtent box{};
        // The box is the extent stored by layout, and stays zero when there is no record for this
        // key.
        if (record) box = DrawExtent{record->extent.height, record->extent.depth, record->extent.width};
        state->Facade()->DrawTextAt(state->Key(), state->Font(), point, text.data(), static_cast<int>(text.size()), &box);
        return;
    }
    std::int32_t skip = 0;
    std::int32_t room = 0x3FFFFFFF;
    DrawPoint at = point;
    content_->Draw(state, at, nullptr, skip, room);
}

// ---- Reading and writing ---------------------------------------------------------------

std::uint16_t GridCell::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner, int column, int row)
{
    // Reads one cell at the given column and row. The content object must already be set, because
    // a non-empty group has nothing to read it otherwise and the cell counts as malformed. Fields
    // are stored as they are parsed, so after a malformed answer the cell may be partly changed.
    if (!scanner) return kReadMalformed;
    if (scanner->Next() != kTokCommand || scanner->Token().command != gridcode::kCell) return kReadMalformed;
    scanner->Token().consumed = 1;
    const char* text = scanner->Text();
    const int length = scanner->Length();
    int pos = scanner->Position();
    int cs = 1;
    int rs = 1;
    if (pos < length && text[pos] == '[') {
        const int close = gridtext::FindClose(text, length, pos, '[', ']');
        if (close < 0) return kReadMalformed;
        // The fields by position are: 0 columns, 1 rows, 2 left rules, 3 right rules, 6 alignment,
        // 7 extra spec, 8 paragraph width. The writer puts its commas to match, so the two must
        // change together.
        const std::vector<std::string> fields = gridtext::SplitFields(text + pos + 1, close - pos - 1);
        auto field = [&](std::size_t i) -> const std::string& {
            static const std::string none;
            // A shortened bracket is allowed: a field past the end reads as empty, which gives
            // zero rules and centred alignment.
            return i < fields.size() ? fields[i] : none;
        };
        // A cell with a bracket counts as having set its rules and alignment itself, even where a
        // field is empty. The assignment also clears flags left from before.
        flags_ = kCellLeftRulesSet | kCellRightRulesSet | kCellAlignmentSet;
        cs = std::atoi(field(0).c_str());
        rs = std::atoi(field(1).c_str());
        // The upper limit keeps the end edge in 16 bits for a start of up to 0x8000, as 0x8000 +
        // 0x7FFF is 0xFFFF.
        if (cs < 1 || rs < 1 || cs > 0x7FFF || rs > 0x7FFF) return kReadMalformed;
        if (cs > 1) flags_ |= kCellSpansColumns;
        if (rs > 1) flags_ |= kCellSpansRows;
        leftRules_ = static_cast<std::uint16_t>(std::clamp(std::atoi(field(2).c_str()), 0, 100));
        rightRules_ = static_cast<std::uint16_t>(std::clamp(std::atoi(field(3).c_str()), 0, 100));
        // A template may put "@{...}" or ">{...}" before the letter.
        const std::string& letter = field(6);
        leadSpec_.clear();
        if (letter.empty()) {
            alignmentLetter_ = 'c';
            alignmentType_ = 2;
        } else {
            leadSpec_ = letter.substr(0, LeadSpecLength(letter, false));
            alignmentLetter_ = letter[leadSpec_.size()];
            alignmentType_ = AlignmentOfLetter(alignmentLetter_);
        }
        if (!field(7).empty()) {
            flags_ |= kCellHasExtraSpec;
            extraSpec_ = field(7);
        }
        if (!field(8).empty()) {
            const std::string& width = field(8);
            const std::size_t lead = LeadSpecLength(width, true);
            leadSpec_ = width.substr(0, lead);
            // Runs after the alignment field, and so overrides it: the type becomes 0 and the lead
            // spec is the one before the paragraph letter.
            SetParagraphWidth(width.c_str() + lead, true);
        }
        scanner->SetPosition(close + 1);
        // Remembers that a bracket stood on a cell of one column and row, so that it is written
        // again even if its values match the column's. A spanning cell needs no such reminder.
        formatAsRead_ = cs == 1 && rs == 1;
    } else {
        formatAsRead_ = false;
        alignmentType_ = 0;
        alignmentLetter_ = 0;
        leadSpec_.clear();
    }
    // The end edges are exclusive: a cell of two columns read at column 3, row 1 covers columns
    // 3..5 and rows 1..2.
    range_ = CellRange{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column + cs),
                       static_cast<std::uint16_t>(row + rs)};
    leadBlanks_.clear();
    trailBlanks_.clear();
    source_.clear();
    sourceForm_.clear();
    // Looks ahead in the raw text without moving the scanner, to find the group's braces before
    // its tokens are read.
    int open = scanner->Position();
    while (open < length && static_cast<unsigned char>(text[open]) < '!') ++open;
    // With no group here, or an unclosed one, this is -1, and neither the edge blanks nor the
    // source text are kept.
    const int close = open < length && text[open] == '{' ? gridtext::FindClose(text, length, open, '{', '}') : -1;
    // Mathematics passes over blanks; the ones at the edges of the group
    // are kept to be written back where they were read.
    if (scanner->MathMode() != 0 && close > open) gridtext::EdgeBlanks(text + open + 1, close - open - 1, leadBlanks_, trailBlanks_);

    const int kind = scanner->Next();
    TextToken& token = scanner->Token();
    if (kind == kTokSpace && token.spaceKind == 9) {
        token.consumed = 1;  // "{}": an empty cell
        return kReadOk;
    }
    if (kind != kTokGroupOpen) return kReadMalformed;
    token.consumed = 1;
    if (!content_) return kReadMalformed;
    const bool sequence = ScannerReadsSequence(*scanner);
    // The old setting is put back before the answer is tested, so the scanner regains it on a
    // failed read too.
    SetScannerReadsSequence(*scanner, true);
    const std::uint16_t answer = content_->ReadContent(context, style, scanner);
    SetScannerReadsSequence(*scanner, sequence);
    // The content has to stop at the brace that closes the group; if it ends in another way, the
    // cell is malformed.
    if (answer != kReadGroupEnd) return kReadMalformed;
    // Only a group the content read to its very brace is its source.
    if (close > open && scanner->Position() == close + 1) KeepSource(text + open + 1, close - open - 1);
    return kReadOk;
}

// Appends the cell and returns the number of bytes added. The column's alignment and implied right
// rules are what a reader would assume without a bracket, so the bracket is written only for a
// cell that differs or that had one when read.
int GridCell::WriteContent(ByteBuffer& out, std::int32_t columnAlignment, std::int32_t impliedRightRules, std::uint16_t columns)
{
    const std::uint32_t before = out.GetLength();
    gridtext::AppendCode(out, gridcode::kCell);
    const char columnLetter = columnAlignment == 1 ? 'l' : (columnAlignment == 3 ? 'r' : 'c');
    bool bracket = !IsSingle() || formatAsRead_;
    if (!bracket && flags_ != 0) {
        // An alignment set by hand that equals the column's says nothing new, and needs no bracket
        // if no other flag is set.
        const bool onlyAlignment = flags_ == kCellAlignmentSet;
        bracket = !(onlyAlignment && alignmentType_ == columnAlignment);
    }
    if (!bracket && flags_ == 0 && impliedRightRules == 0 && rightRules_ != 0) bracket = true;
    if (bracket) {
        char head[64];
        // A centred cell over two columns with no left rule and one right rule gives
        // "[2,1,,1,,,c,,]".
        std::snprintf(head, sizeof head, "[%d,%d,", range_.Columns(), range_.Rows());
        out.AppendText(head);
        if (leftRules_ != 0) {
            std::snprintf(head, sizeof head, "%d,", leftRules_);
            out.AppendText(head);
        } else {
            out.AppendByte(',');
        }
        // A count not set on the cell itself is written as the implied one, since a bracket, once
        // present, is read back as stating the rules explicitly.
        const int right = (flags_ & kCellRightRulesSet) ? rightRules_ : impliedRightRules;
        if (right != 0) {
            std::snprintf(head, sizeof head, "%d,,,", right);
            out.AppendText(head);
        } else {
            out.AppendText(",,,");
        }
        // A paragraph cell leaves this field empty and puts its lead spec before the paragraph
        // letter in the last field, so the lead is written once.
        if (alignmentType_ != 0 && alignmentLetter_ != 0) {
            out.AppendText(leadSpec_.c_str());
            out.AppendByte(static_cast<std::uint8_t>(alignmentLetter_));
        } else if (!IsParagraphCell()) {
            out.AppendByte(static_cast<std::uint8_t>(columnLetter));
        }
        out.AppendByte(',');
        out.AppendText(extraSpec_.c_str());
        out.AppendByte(',');
        if (IsParagraphCell()) {
            const char letter = verticalAlign_ == 2 ? 'm' : (verticalAlign_ == 3 ? 'b' : 'p');
            out.AppendText(leadSpec_.c_str());
            out.AppendByte(static_cast<std::uint8_t>(letter));
            out.AppendByte('{');
            out.AppendText(widthText_.substr(0, 32).c_str());
            out.AppendByte('}');
        }
        out.AppendByte(']');
    }
    out.AppendByte('{');
    WriteInner(out, columns);
    out.AppendByte('}');
    return static_cast<int>(out.GetLength() - before);
}

void GridCell::SetEdgeBlanks(std::string lead, std::string trail)
{
    leadBlanks_ = std::move(lead);
    trailBlanks_ = std::move(trail);
}

namespace {

// The content's own form, independent of the alignment it stands in.
std::string ContentForm(Element* content)
{
    // Used as a fingerprint: the settings below are fixed, so two results differ only when the
    // content does, whatever column count the cell is being written with.
    if (!content || content->IsEmpty()) return std::string();
    ByteBuffer out;
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    state.columns = 1;
    content->GetRangeText(out, state, nullptr, nullptr);
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}

}  // namespace

// Decides whether the group's text has to be remembered to be written back exactly. It must run
// after the content and the edge blanks have been read, because it compares the text with what the
// cell would write now.
void GridCell::KeepSource(const char* text, int length)
{
    // Cleared before the trial write below, which would otherwise return the old kept text instead
    // of writing the content.
    source_.clear();
    sourceForm_.clear();
    if (!text || length <= 0) return;
    // Letters, digits and plain signs are written back as they stand, in
    // text and in mathematics: such a cell (most cells of a table) is not
    // written again to compare.
    bool plain = true;
    for (int i = 0; i < length && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == ',' || c == '+' ||
                c == '=' || c == '(' || c == ')';
    }
    if (plain) return;
    ByteBuffer written;
    WriteInner(written, 1);
    const std::string_view read(text, static_cast<std::size_t>(length));
    // Where the content writes the text back by itself, nothing is kept;
    // an alignment mark is written only inside an alignment, so text that
    // holds one is kept in any case.
    if (read.find('&') == std::string_view::npos &&
        read == (written.GetLength() ? std::string_view(written.GetData(), written.GetLength()) : std::string_view()))
        return;
    source_.assign(read);
    // Taken at the same moment as the text, so a later edit shows as a different form and the text
    // is dropped from the output.
    sourceForm_ = ContentForm(content_.get());
}

// Writes what stands between the braces and returns its length. While the content's form matches
// the one taken at reading, the kept text goes out as it was, blanks included; after an edit the
// content is written afresh between its edge blanks.
int GridCell::WriteInner(ByteBuffer& out, std::uint16_t columns)
{
    const std::uint32_t before = out.GetLength();
    if (!source_.empty() && ContentForm(content_.get()) == sourceForm_) {
        gridtext::Append(out, source_);
        return static_cast<int>(out.GetLength() - before);
    }
    gridtext::Append(out, leadBlanks_);
    // Marks where the content begins, so the count of trailing blanks cannot run back into the
    // leading ones when the content is empty.
    const std::uint32_t start = out.GetLength();
    if (content_ && !content_->IsEmpty()) {
        TextWriterState state;
        state.taggedRun = 1;
        state.math = 1;
        state.columns = columns;
        content_->GetRangeText(out, state, nullptr, nullptr);
    }
    // The trailing blanks read are all the blanks before the closing
    // brace: those the content writes itself (after a delimiter, say) count
    // among them.
    std::size_t own = 0;
    // With two trailing blanks kept and content that itself ends in one, only one more is added.
    // If it already ends in two or more, nothing is added.
    const char* data = out.GetData();
    while (own < trailBlanks_.size() && out.GetLength() - own > start && data[out.GetLength() - own - 1] == ' ') ++own;
    if (own < trailBlanks_.size()) out.Append(trailBlanks_.data() + own, static_cast<std::uint32_t>(trailBlanks_.size() - own));
    return static_cast<int>(out.GetLength() - before);
}

// ---- GridCellList -----------------------------------------------------------------------

void GridCellList::CopyFrom(const GridCellList& other, DocumentContext* context)
{
    // The list's own cells go first, so `other` must be a different list; copying a list onto
    // itself would leave it empty.
    cells_.clear();
    cells_.reserve(other.cells_.size());
    for (const auto& cell : other.cells_) cells_.push_back(cell->Clone(context));
}

// Takes ownership and places the cell by the corner and direction that `order` names: 1 and 2 go
// by row, 3 and 4 by column, with the even ones using the end edges. Any other order appends. A
// null cell is refused, which keeps the list free of null entries.
bool GridCellList::Insert(std::unique_ptr<GridCell> cell, int order)
{
    if (!cell) return false;
    auto key = [order](const GridCell& c) -> std::pair<int, int> {
        const CellRange& r = c.Range();
        switch (order) {
        case 1: return {r.firstRow, r.firstColumn};
        case 2: return {r.endRow, r.endColumn};
        case 3: return {r.firstColumn, r.firstRow};
        case 4: return {r.endColumn, r.endRow};
        default: return {0, 0};
        }
    };
    if (order < 1 || order > 4) {
        cells_.push_back(std::move(cell));
        return true;
    }
    // Pairs compare by their first value and then the second. With cells at (row 0, column 0), (0,
    // 2) and (1, 0), a cell at (0, 1) goes in second under order 1; one with an equal key goes
    // before those already there.
    const auto mine = key(*cell);
    // The list stands in row-major order, so the place of a cell by its
    // first row and column is found by halving.
    auto at = order == 1 ? std::lower_bound(cells_.begin(), cells_.end(), mine,
                                            [&](const auto& c, const std::pair<int, int>& k) { return key(*c) < k; })
                         : std::find_if(cells_.begin(), cells_.end(), [&](const auto& c) { return !(key(*c) < mine); });
    // Only order 1 keeps the row-major order that its own search depends on. After cells are added
    // in another order or have moved, the list must be sorted again first.
    cells_.insert(at, std::move(cell));
    return true;
}

// Indexes count from 1, and one out of range gives null. The list keeps ownership, so the pointer
// is good only while the cell stays in it.
GridCell* GridCellList::CellAtIndex(int index) const
{
    if (index < 1 || index > Count()) return nullptr;
    return cells_[static_cast<std::size_t>(index - 1)].get();
}

int GridCellList::IndexOf(const GridCell* cell) const
{
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].get() == cell) return static_cast<int>(i + 1);
    // Zero means not found. It is never a valid index, so removal by pointer can pass it straight
    // on and get false.
    return 0;
}

bool GridCellList::Remove(const GridCell* cell) { return RemoveAt(IndexOf(cell)); }

bool GridCellList::RemoveAt(int index)
{
    if (index < 1 || index > Count()) return false;
    cells_.erase(cells_.begin() + (index - 1));
    return true;
}

// Removes many cells in one pass, keeping the order of the rest. Duplicates and pointers that are
// not in the list do no harm, but those of removed cells dangle afterwards, as the cells are
// destroyed.
void GridCellList::RemoveCells(const std::vector<const GridCell*>& doomed)
{
    if (doomed.empty()) return;
    std::vector<const GridCell*> sorted(doomed);
    // Sorted by address, only so that each cell can be looked up by halving.
    std::sort(sorted.begin(), sorted.end());
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                                [&](const auto& c) { return std::binary_search(sorted.begin(), sorted.end(), c.get()); }),
                 cells_.end());
}

// Hands the cell to the caller instead of destroying it. The emptied slot is erased at once, so
// later cells move down by one index.
std::unique_ptr<GridCell> GridCellList::Take(int index)
{
    if (index < 1 || index > Count()) return nullptr;
    std::unique_ptr<GridCell> cell = std::move(cells_[static_cast<std::size_t>(index - 1)]);
    cells_.erase(cells_.begin() + (index - 1));
    return cell;
}

void GridCellList::SortRowMajor()
{
    // Stable, so cells that start at the same row and column keep their relative order.
    std::stable_sort(cells_.begin(), cells_.end(), [](const auto& a, const auto& b) {
        const CellRange& x = a->Range();
        const CellRange& y = b->Range();
        return x.firstRow != y.firstRow ? x.firstRow < y.firstRow : x.firstColumn < y.firstColumn;
    });
}
