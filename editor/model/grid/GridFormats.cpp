/*
 * Stores, edits, parses and writes what a grid keeps per boundary: column formats in one list, row
 * rules with spacing and no-break marks in the other. A grid of n columns or rows has n + 1
 * entries, so the last index, Count(), is the right or bottom edge and Init must have sized the
 * list before Read fills it. Column groups are rebuilt from their fields on writing. Row
 * boundaries instead keep the text they were read from and write that back until Touch discards
 * it, so code that changes a boundary's values must also touch it.
 */
#include "grid/GridFormats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ByteBuffer.h"
#include "TextRun.h"
#include "TextString.h"
#include "grid/GridCell.h"
#include "grid/GridText.h"
#include "text/ObjectText.h"

// ---- ColumnFormatList -----------------------------------------------------------------

namespace {

// Normalises the type as well as the letter: anything except 1 and 3 becomes 2 with 'c', so 0 or 4
// passed in never yields a paragraph or "other" column here.
void GiveAlignment(ColumnFormat& format, std::int32_t type)
{
    format.alignmentType = (type == 1 || type == 3) ? type : 2;
    format.alignmentLetter = type == 1 ? 'l' : (type == 3 ? 'r' : 'c');
}

// An unlisted letter gives 4. Read stores the letter itself beside this type, so Write can still
// put out the original character.
std::int32_t AlignmentOfLetter(char letter)
{
    switch (letter) {
    case 'c': return 2;
    case 'l': return 1;
    case 'r': return 3;
    default: return 4;
    }
}

}  // namespace

// A negative column count is taken as 0, which leaves the one format of the right edge; Count() is
// then 0 and index 0 is valid.
void ColumnFormatList::Init(int columns, std::int32_t alignmentType)
{
    formats_.assign(static_cast<std::size_t>(std::max(columns, 0) + 1), ColumnFormat{});
    for (ColumnFormat& f : formats_) GiveAlignment(f, alignmentType);
    synchronised = false;
}

// The pointer goes into the vector's storage, so a later Init or InsertOrDelete can leave it
// dangling. Fetch it again after either.
ColumnFormat* ColumnFormatList::At(int i)
{
    return i >= 0 && i < static_cast<int>(formats_.size()) ? &formats_[static_cast<std::size_t>(i)] : nullptr;
}

const ColumnFormat* ColumnFormatList::At(int i) const
{
    return i >= 0 && i < static_cast<int>(formats_.size()) ? &formats_[static_cast<std::size_t>(i)] : nullptr;
}

// An index out of range gives 0, which is also the type of a paragraph column; use At where the
// two must be told apart.
std::int32_t ColumnFormatList::AlignmentType(int i) const
{
    const ColumnFormat* f = At(i);
    return f ? f->alignmentType : 0;
}

std::int32_t ColumnFormatList::VerticalAlign(int i) const
{
    const ColumnFormat* f = At(i);
    return f ? f->verticalAlign : 0;
}

std::uint16_t ColumnFormatList::RuleCount(int i) const
{
    const ColumnFormat* f = At(i);
    return f ? f->ruleCount : 0;
}

// Unlike GiveAlignment this stores the type as given, while the letter falls back to 'c' for
// everything but 1 and 3. Write puts out the letter, so type 4 set here is written as 'c'.
void ColumnFormatList::SetAlignment(int i, std::int32_t type)
{
    if (ColumnFormat* f = At(i)) {
        f->alignmentType = type;
        f->alignmentLetter = type == 1 ? 'l' : (type == 3 ? 'r' : 'c');
    }
}

// A non-zero vertical alignment turns the column into a paragraph: type 0 is what makes Write put
// out the spec in place of a letter. Zero drops the spec but leaves the type alone, so a former
// paragraph column stays type 0 until SetAlignment gives it another.
void ColumnFormatList::SetParagraphWidth(int i, std::int32_t verticalAlign, const std::string& spec)
{
    ColumnFormat* f = At(i);
    if (!f) return;
    f->verticalAlign = verticalAlign;
    if (verticalAlign != 0) {
        f->paragraphSpec = spec;
        f->alignmentType = 0;
        f->alignmentLetter = 'c';
    } else {
        f->paragraphSpec.clear();
    }
}

void ColumnFormatList::SetRuleCount(int i, std::uint16_t n)
{
    if (ColumnFormat* f = At(i)) f->ruleCount = n;
}

// Position may equal Count(), which inserts before the right edge and keeps that edge last. A
// position outside 0..Count() changes nothing.
void ColumnFormatList::InsertOrDelete(int position, int n, std::int32_t alignmentType)
{
    if (position < 0 || position > Count()) return;
    if (n > 0) {
        ColumnFormat fresh;
        GiveAlignment(fresh, alignmentType);
        // Must be read before the insert, which moves the format standing at position to position
        // + n.
        fresh.ruleCount = formats_[static_cast<std::size_t>(position)].ruleCount;
        formats_.insert(formats_.begin() + position, static_cast<std::size_t>(n), fresh);
    } else if (n < 0) {
        // n is negative, so position - n lies past position: position 2 with n = -3 erases indexes
        // 2, 3 and 4. The clamp keeps an oversized removal inside the vector.
        const int end = std::min(position - n, static_cast<int>(formats_.size()));
        formats_.erase(formats_.begin() + position, formats_.begin() + end);
    }
}

// Parses one braced group per existing format, so the list's size and not the text decides how
// many are consumed. The scanner is moved on success and on failure alike; after a failure the
// formats from earlier groups keep their new values and the rest keep their old ones.
bool ColumnFormatList::Read(TextRun& scanner)
{
    const char* text = scanner.Text();
    const int length = scanner.Length();
    int pos = scanner.Position();
    for (int i = 0; i <= Count(); ++i) {
        TextString group;
        if (!objtext::ReadBracedArgument(text, length, pos, group, false)) {
            scanner.SetPosition(pos);
            return false;
        }
        const std::vector<std::string> fields = gridtext::SplitFields(group.c_str(), group.GetLength());
        // A group with fewer than six fields is accepted; the absent ones read as empty.
        auto field = [&](std::size_t k) -> std::string { return k < fields.size() ? fields[k] : std::string(); };
        ColumnFormat& f = formats_[static_cast<std::size_t>(i)];
        const std::string first = field(0);
        std::size_t at = 0;
        while (at < first.size() && (first[at] == ' ' || first[at] == '\t')) ++at;
        // The first field is a count followed by free text: "2ab" gives ruleCount 2 and leadText
        // "ab". Without a leading digit the count is 0 and the whole field, blanks included, goes
        // to leadText.
        if (at < first.size() && first[at] >= '0' && first[at] <= '9') {
            int count = 0;
            while (at < first.size() && first[at] >= '0' && first[at] <= '9') {
                // Digits past the limit are consumed but not added, so count stays below 1,000,000
                // and cannot overflow before it is cut to 65535 below.
                if (count < 100000) count = count * 10 + (first[at] - '0');
                ++at;
            }
            f.ruleCount = static_cast<std::uint16_t>(std::min(count, 0xFFFF));
            f.leadText = first.substr(at);
        } else {
            f.ruleCount = 0;
            f.leadText = first;
        }
        f.beforeText = field(1);
        const std::string letter = field(2);
        // A letter takes precedence, and the paragraph spec is looked at only without one. With
        // both empty, as in a plain right edge "{1,,,,,}", the alignment already in the format
        // stays.
        if (letter.empty()) {
            f.paragraphSpec = field(3);
            if (!f.paragraphSpec.empty()) {
                f.alignmentType = 0;
                // The first character of the spec decides: "m{2cm}" gives 2, "b{2cm}" gives 3, and
                // anything else, such as "p{2cm}", gives 1.
                f.verticalAlign = f.paragraphSpec[0] == 'm' ? 2 : (f.paragraphSpec[0] == 'b' ? 3 : 1);
            }
        } else {
            f.alignmentLetter = letter[0];
            f.alignmentType = AlignmentOfLetter(letter[0]);
        }
        // Remembered for the right edge alone, because Write otherwise leaves that letter field
        // empty there.
        f.edgeLetter = i == Count() && !letter.empty();
        f.fifthText = field(4);
        f.sixthText = field(5);
    }
    scanner.SetPosition(pos);
    return true;
}

// Writes six fields per group, five commas in each branch, which is the layout Read splits. The
// range is clamped to the list. Group last is treated as an edge even when it lies inside the
// grid, so writing part of a grid drops the format of the column beyond the range.
void ColumnFormatList::Write(ByteBuffer& out, int first, int last)
{
    gridtext::AppendCode(out, gridcode::kColumnRules);
    last = std::min(last, Count());
    for (int i = std::max(first, 0); i <= last; ++i) {
        ColumnFormat& f = formats_[static_cast<std::size_t>(i)];
        out.AppendByte('{');
        // Not just an output limit: the stored count is changed too, so after writing a count of
        // 300 RuleCount returns 1. This is why Write is not const.
        if (f.ruleCount > 100) f.ruleCount = 1;
        if (f.ruleCount != 0) {
            char number[16];
            std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(f.ruleCount));
            out.AppendText(number);
        }
        // The text after the count (a rule pattern) is kept and written back.
        gridtext::Append(out, f.leadText);
        if (i == last) {
            // No column follows: only the texts of the right edge itself.
            if (i == Count()) {
                out.AppendByte(',');
                gridtext::Append(out, f.beforeText);
                out.AppendByte(',');
                if (f.edgeLetter) out.AppendByte(static_cast<std::uint8_t>(f.alignmentLetter));
                out.AppendText(",,");
                gridtext::Append(out, f.fifthText);
                out.AppendByte(',');
                gridtext::Append(out, f.sixthText);
                out.AppendByte('}');
            } else {
                // The range ends inside the grid: the rule count and its text are kept as the
                // right border of the part, and the other five fields stay empty.
                out.AppendText(",,,,,}");
            }
            continue;
        }
        out.AppendByte(',');
        gridtext::Append(out, f.beforeText);
        out.AppendByte(',');
        // Letter and spec exclude each other. A centred column gives "{1,,c,,,}", a paragraph
        // column "{1,,,p{3cm},,}"; the empty letter field is what sends Read to the spec.
        if (f.alignmentType != 0) {
            out.AppendByte(static_cast<std::uint8_t>(f.alignmentLetter ? f.alignmentLetter : 'c'));
            out.AppendByte(',');
        } else {
            out.AppendByte(',');
            gridtext::Append(out, f.paragraphSpec);
        }
        out.AppendByte(',');
        gridtext::Append(out, f.fifthText);
        out.AppendByte(',');
        gridtext::Append(out, f.sixthText);
        out.AppendByte('}');
    }
}

// ---- RowSeparatorList ----------------------------------------------------------------------

void RowSeparatorList::Init(int rows)
{
    bounds_.assign(static_cast<std::size_t>(std::max(rows, 0) + 1), Boundary{});
    tail_.clear();
}

// The boundary that was last and the one that is last now both lose their source text, since Write
// treats the last boundary differently. When shrinking, the old index no longer exists and Touch
// ignores it.
void RowSeparatorList::Resize(int rows)
{
    const int before = Count();
    bounds_.resize(static_cast<std::size_t>(std::max(rows, 0) + 1));
    if (Count() != before) {
        Touch(before);
        Touch(Count());
    }
}

// Null for an index out of range, an empty vector for a boundary without rules. The pointer is
// good only until the boundaries are inserted, removed or resized.
const std::vector<RuleSegment>* RowSeparatorList::Segments(int i) const
{
    return i >= 0 && i < static_cast<int>(bounds_.size()) ? &bounds_[static_cast<std::size_t>(i)].segments : nullptr;
}

bool RowSeparatorList::NoBreak(int i) const
{
    return i >= 0 && i < static_cast<int>(bounds_.size()) && bounds_[static_cast<std::size_t>(i)].noBreak;
}

// Null both for an index out of range and for a boundary without spacing, so a non-null result is
// never an empty string.
const std::string* RowSeparatorList::Spacing(int i) const
{
    if (i < 0 || i >= static_cast<int>(bounds_.size())) return nullptr;
    const std::string& s = bounds_[static_cast<std::size_t>(i)].spacing;
    return s.empty() ? nullptr : &s;
}

// Has to accompany every change of a boundary's values: while hasSource is set, Write copies the
// old text and the change would not show. An index out of range is ignored, which lets callers
// pass neighbours such as position - 1 unchecked.
void RowSeparatorList::Touch(int i)
{
    if (i >= 0 && i < static_cast<int>(bounds_.size())) {
        bounds_[static_cast<std::size_t>(i)].hasSource = false;
        bounds_[static_cast<std::size_t>(i)].source.clear();
    }
}

// The flag depends on the grid's width, so it must be renewed when the segment or the column count
// changes. With 4 columns 1-4 is full width and 1-3 is not.
void RowSeparatorList::RecomputeFull(RuleSegment& s, int columnCount)
{
    s.fullWidth = (s.firstColumn == 1 && s.lastColumn == columnCount) ? 1 : 0;
}

void RowSeparatorList::InsertOrDelete(int position, int n)
{
    if (position < 0 || position > Count()) return;
    // The boundaries next to the change are written from their values from
    // now on (the last one is written differently from the others).
    if (n > 0) {
        Touch(position);
        // Only the rules are copied. Spacing, the no-break mark and the source text start empty in
        // the new boundaries.
        Boundary copy;
        copy.segments = bounds_[static_cast<std::size_t>(position)].segments;
        bounds_.insert(bounds_.begin() + position + 1, static_cast<std::size_t>(n), copy);
    } else if (n < 0) {
        const int end = std::min(position - n, static_cast<int>(bounds_.size()));
        bounds_.erase(bounds_.begin() + position, bounds_.begin() + end);
        // After the erase, position - 1 may have become the last boundary, and position is the
        // first one that moved up.
        Touch(position - 1);
        Touch(position);
    }
}

// Moves, stretches or shortens the rules after a column change. The shifted rules are compared
// with columnCount, so it must already be the new count: a full rule 1-4 that grows to 1-5 stays
// full only if 5 is passed.
void RowSeparatorList::ShiftColumns(int position, int delta, int columnCount)
{
    for (std::size_t b = 0; b < bounds_.size(); ++b) {
        Boundary& bound = bounds_[b];
        bool changed = false;
        for (std::size_t k = 0; k < bound.segments.size();) {
            RuleSegment& s = bound.segments[k];
            const RuleSegment old = s;
            bool remove = false;
            if (delta > 0) {
                // Position is 0-based and columns are 1-based, so position + 1 is the column
                // standing there. Inserting one column at position 2 turns 4-5 into 5-6 and 1-2
                // into 1-3, while 1-1 stays.
                if (s.firstColumn > position + 1) {
                    s.firstColumn = static_cast<std::uint16_t>(s.firstColumn + delta);
                    s.lastColumn = static_cast<std::uint16_t>(s.lastColumn + delta);
                } else if (s.lastColumn >= position) {
                    s.lastColumn = static_cast<std::uint16_t>(s.lastColumn + delta);
                }
            } else if (delta < 0) {
                if (s.firstColumn > position + 1) {
                    s.firstColumn = static_cast<std::uint16_t>(std::max(1, s.firstColumn + delta));
                    s.lastColumn = static_cast<std::uint16_t>(std::max(1, s.lastColumn + delta));
                } else if (s.lastColumn >= position) {
                    // Removing one column at position 2 shortens 1-3 to 1-2. The lower bound
                    // position leaves 1-2 as it is, and for 3-3 it gives 2, which lies before the
                    // rule's start, so that rule is removed.
                    const int last = std::max(position, s.lastColumn + delta);
                    if (last < s.firstColumn) remove = true;
                    else s.lastColumn = static_cast<std::uint16_t>(last);
                }
            }
            if (remove) {
                bound.segments.erase(bound.segments.begin() + static_cast<std::ptrdiff_t>(k));
                changed = true;
                // The erase moved the next segment into slot k, so k must not advance.
                continue;
            }
            RecomputeFull(s, columnCount);
            // The flag is compared as well: a rule whose columns did not move can gain or lose
            // full width through the new column count.
            if (s.firstColumn != old.firstColumn || s.lastColumn != old.lastColumn || s.fullWidth != old.fullWidth) changed = true;
            ++k;
        }
        if (changed) Touch(static_cast<int>(b));
    }
}

// Clears columns first..last of the boundary's rules, apart from up to keep rules that overlap the
// range partly; those are widened to span it. Rules wholly inside the range go regardless and do
// not count towards keep. The order of the remaining rules is preserved.
void RowSeparatorList::TrimRules(int boundary, int first, int last, int keep, int columnCount)
{
    if (boundary < 0 || boundary > Count()) return;
    Boundary& bound = bounds_[static_cast<std::size_t>(boundary)];
    std::vector<RuleSegment> result;
    int kept = 0;
    // Taken by value, since the copy is edited while the stored list stays intact until the result
    // replaces it.
    for (RuleSegment s : bound.segments) {
        if (s.firstColumn >= first && s.lastColumn <= last) continue;  // wholly inside: removed
        const bool overlaps = s.firstColumn <= last && s.lastColumn >= first;
        if (!overlaps) {
            result.push_back(s);
            continue;
        }
        if (kept < keep) {
            ++kept;
            // For range 2-3 a kept rule 1-2 becomes 1-3.
            s.firstColumn = static_cast<std::uint16_t>(std::min<int>(s.firstColumn, first));
            s.lastColumn = static_cast<std::uint16_t>(std::max<int>(s.lastColumn, last));
            RecomputeFull(s, columnCount);
            result.push_back(s);
            continue;
        }
        // The rule sticks out on both sides and is split in two: 1-4 with range 2-3 leaves 1-1 and
        // 4-4.
        if (s.firstColumn < first && s.lastColumn > last) {
            RuleSegment left = s;
            left.lastColumn = static_cast<std::uint16_t>(first - 1);
            RuleSegment right = s;
            right.firstColumn = static_cast<std::uint16_t>(last + 1);
            RecomputeFull(left, columnCount);
            RecomputeFull(right, columnCount);
            result.push_back(left);
            result.push_back(right);
        } else if (s.firstColumn < first) {
            // Only the left part survives: 1-2 with range 2-3 becomes 1-1. The branch below is the
            // mirror case, where 3-5 becomes 4-5.
            s.lastColumn = static_cast<std::uint16_t>(first - 1);
            RecomputeFull(s, columnCount);
            result.push_back(s);
        } else {
            s.firstColumn = static_cast<std::uint16_t>(last + 1);
            RecomputeFull(s, columnCount);
            result.push_back(s);
        }
    }
    bound.segments = std::move(result);
    Touch(boundary);
}

// Adds rules over first..last when fewer than layers are found there, preferring to lengthen a
// neighbour over creating a new rule. The spacing is replaced before that test, so a null spacing
// clears the old one even when no rule is needed.
void RowSeparatorList::AddRules(int boundary, int first, int last, int columnCount, int layers, bool fullWidth, const std::string* spacing)
{
    if (boundary < 0 || boundary > Count()) return;
    Boundary& bound = bounds_[static_cast<std::size_t>(boundary)];
    Touch(boundary);
    bound.spacing = spacing ? *spacing : std::string();
    int covering = 0;
    for (const RuleSegment& s : bound.segments)
        if (s.fullWidth || (s.firstColumn >= first && s.lastColumn <= last)) ++covering;
    if (covering >= layers) return;
    auto& segs = bound.segments;
    if (fullWidth) {
        // Full-width rules go before the first partial one. ExtraRuleSpace counts from the head
        // and stops at the first partial rule, so this order matters to it.
        auto at = std::find_if(segs.begin(), segs.end(), [](const RuleSegment& s) { return !s.fullWidth; });
        RuleSegment fresh{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), 1};
        segs.insert(at, static_cast<std::size_t>(layers - covering), fresh);
        return;
    }
    std::size_t k = 0;
    while (k < segs.size() && segs[k].fullWidth) ++k;
    while (k < segs.size() && covering < layers) {
        RuleSegment& s = segs[k];
        // The scan relies on partial rules being ordered by first column; stopping here leaves k
        // where a rule starting at first belongs.
        if (s.firstColumn >= first) break;
        if (s.lastColumn == first - 1) {
            s.lastColumn = static_cast<std::uint16_t>(last);
            // The new range may close the gap between two rules: with 1-2 and 5-6 present, adding
            // 3-4 gives a single 1-6.
            if (k + 1 < segs.size() && segs[k + 1].firstColumn == last + 1) {
                s.lastColumn = segs[k + 1].lastColumn;
                segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(k + 1));
            }
            RecomputeFull(s, columnCount);
            ++covering;
        }
        ++k;
    }
    // No left neighbour took up the range, so a rule starting right after it is pulled back: 5-6
    // with range 3-4 becomes 3-6.
    if (k < segs.size() && covering < layers && segs[k].firstColumn == last + 1) {
        segs[k].firstColumn = static_cast<std::uint16_t>(first);
        RecomputeFull(segs[k], columnCount);
        ++covering;
        ++k;
    }
    if (covering < layers) {
        RuleSegment fresh{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), 0};
        RecomputeFull(fresh, columnCount);
        segs.insert(segs.begin() + static_cast<std::ptrdiff_t>(std::min(k, segs.size())), fresh);
    }
}

// The rule that follows may be partial: two full-width rules and then a partial one give two
// widths, two full-width rules alone give one.
std::int32_t RowSeparatorList::ExtraRuleSpace(int i, std::int32_t ruleWidth) const
{
    const auto* segs = Segments(i);
    if (!segs) return 0;
    std::int32_t space = 0;
    for (std::size_t k = 0; k < segs->size() && (*segs)[k].fullWidth; ++k)
        if (k + 1 < segs->size()) space += ruleWidth;
    return space;
}

// Splits the text into fields, then parses one per boundary. Rules are appended to those already
// present, so the boundaries should come fresh from Init. On 47 the failing boundary keeps the
// rules found so far but gets no source text from this call.
int RowSeparatorList::Read(const char* text, int length, int columnCount)
{
    // The fields of the boundaries; a comma inside braces or brackets does
    // not end one.
    std::vector<std::string> fields(1);
    int depth = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        // An escaped brace is copied as a pair so that it does not alter the depth, which would
        // hide or expose later commas.
        if (c == '\\' && i + 1 < length && (text[i + 1] == '{' || text[i + 1] == '}')) {
            fields.back().push_back(c);
            fields.back().push_back(text[++i]);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && depth > 0) --depth;
        if (c == ',' && depth == 0) {
            fields.emplace_back();
            continue;
        }
        fields.back().push_back(c);
    }
    // With fewer fields than boundaries no source text is kept, and Write builds them all from
    // their values.
    const bool keepSources = static_cast<int>(fields.size()) >= Count() + 1;
    tail_.clear();
    // Each surplus field keeps its leading comma, so Write can append the tail directly after the
    // last boundary.
    for (std::size_t extra = static_cast<std::size_t>(Count()) + 1; extra < fields.size(); ++extra) tail_ += "," + fields[extra];
    for (int b = 0; b <= Count() && b < static_cast<int>(fields.size()); ++b) {
        Boundary& bound = bounds_[static_cast<std::size_t>(b)];
        const std::string& f = fields[static_cast<std::size_t>(b)];
        const int n = static_cast<int>(f.size());
        for (int i = 0; i < n;) {
            const char c = f[static_cast<std::size_t>(i)];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else if (c == '\\') {
                int end = i + 1;
                // Setting bit 0x20 folds upper case to lower, so the name runs over ASCII letters
                // of either case.
                while (end < n && ((f[static_cast<std::size_t>(end)] | 0x20) >= 'a' && (f[static_cast<std::size_t>(end)] | 0x20) <= 'z'))
                    ++end;
                const std::uint16_t code = objtext::CodeOfName(f.c_str() + i + 1, end - i - 1);
                if (code == gridcode::kFullRule) {
                    bound.segments.push_back(RuleSegment{1, static_cast<std::uint16_t>(std::max(columnCount, 1)), 1});
                    i = end;
                } else if (code == gridcode::kSpanRule) {
                    int p = end;
                    while (p < n && f[static_cast<std::size_t>(p)] == ' ') ++p;
                    if (p >= n || f[static_cast<std::size_t>(p)] != '{') return 47;
                    ++p;
                    const int a = gridtext::ReadNumber(f.c_str(), n, p);
                    if (a < 0 || p >= n) return 47;
                    // Whatever single character stands between the numbers is skipped; "{2-3}"
                    // gives a = 2 and z = 3.
                    ++p;  // the separator
                    const int z = gridtext::ReadNumber(f.c_str(), n, p);
                    while (p < n && f[static_cast<std::size_t>(p)] == ' ') ++p;
                    if (z < 0 || p >= n || f[static_cast<std::size_t>(p)] != '}') return 47;
                    RuleSegment s{static_cast<std::uint16_t>(std::clamp(a, 1, 0xFFFF)),
                                  static_cast<std::uint16_t>(std::clamp(z, 1, 0xFFFF)), 0};
                    // A span written over the whole width counts as full: 1-4 in a 4-column grid
                    // is written as a full rule once its source text is dropped.
                    RecomputeFull(s, columnCount);
                    bound.segments.push_back(s);
                    i = p + 1;
                } else {
                    return 47;
                }
            } else if (c == '[') {
                const int close = gridtext::FindClose(f.c_str(), n, i, '[', ']');
                // Without a closing bracket the rest of the field becomes the spacing.
                const int stop = close < 0 ? n : close;
                bound.spacing = f.substr(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(stop - i - 1));
                i = stop + 1;
            } else if (c == '*') {
                bound.noBreak = true;
                ++i;
            } else {
                // Other characters are passed over; they survive just in the source text, until
                // the boundary is touched.
                ++i;
            }
        }
        if (keepSources) {
            // Stored after the whole field has parsed, so the text kept always matches a field
            // that was accepted.
            bound.source = f;
            bound.hasSource = true;
        }
    }
    return 0;
}

// Each boundary is written from its source text if it has one, otherwise from its values.
void RowSeparatorList::Write(ByteBuffer& out, int first, int last) const
{
    gridtext::AppendCode(out, gridcode::kRowRules);
    out.AppendByte('{');
    last = std::min(last, Count());
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (i > first) out.AppendByte(',');
        const Boundary& b = bounds_[static_cast<std::size_t>(i)];
        if (b.hasSource) {
            gridtext::Append(out, b.source);
            continue;
        }
        // The rules first, then a blank, then the marks of the line end,
        // as the filters write them; an empty last boundary is empty.
        for (const RuleSegment& s : b.segments) {
            if (s.fullWidth) {
                gridtext::AppendCode(out, gridcode::kFullRule);
            } else {
                gridtext::AppendCode(out, gridcode::kSpanRule);
                char span[32];
                std::snprintf(span, sizeof span, "{%u-%u}", static_cast<unsigned>(s.firstColumn), static_cast<unsigned>(s.lastColumn));
                out.AppendText(span);
            }
        }
        // An untouched field stays as read, but a rebuilt one has this blank unless it is the
        // empty last boundary: two rows without rules give "{ , ,}".
        if (i < Count() || !b.segments.empty() || b.noBreak || !b.spacing.empty()) out.AppendByte(' ');
        if (b.noBreak) out.AppendByte('*');
        if (!b.spacing.empty()) {
            out.AppendByte('[');
            // A rebuilt spacing is cut to 32 characters; the stored text keeps its full length.
            gridtext::Append(out, b.spacing.substr(0, 32));
            out.AppendByte(']');
        }
    }
    // The surplus fields belong after the bottom edge, so a range that ends earlier leaves them
    // out.
    if (last == Count()) gridtext::Append(out, tail_);
    out.AppendByte('}');
}
