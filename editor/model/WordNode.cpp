/*
 * Keeps a run of characters as one leaf of the document tree, and measures, draws, writes,
 * searches and edits it. Positions in it are AttrChain indexes that count stops (a character with
 * its combining marks), while fonts and buffers count units, so methods convert between the two.
 * Layout comes first: PlaceOnLine stores the measured box and the raise in the device's record,
 * and Draw reads both from there. Edits change the shared text in chars_ and then call Invalidate
 * so that the next layout can measure again. What a word cannot hold itself is answered with 0 or
 * handed back as a list that replaces it.
 */
#include "WordNode.h"

#include <algorithm>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "KeptSourceForm.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "ListNodeLayout.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "WordText.h"
#include "TagPropertyIds.h"
#include "RequestCodes.h"

namespace {

// Request codes a word answers.
constexpr std::int32_t kReqPropertiesAlt = req::ReqNodeAction50;

// Editing result bits.
constexpr std::uint16_t kHandled = 1;
// The caret bits accompany kHandled when the caret ends up at an edge of the word. Index 0 and
// index Length() are not inner positions (see IsValidIndex), so the edge is reported as before or
// after the word instead of by an index.
constexpr std::uint16_t kCaretBefore = 2;
constexpr std::uint16_t kCaretAfter = 4;
// The new position is in the caller's out slot, if one was passed.
constexpr std::uint16_t kNewPosition = 8;
// Returned without kHandled: the word is now empty and its text lives in the list that the out
// slot's position points into.
constexpr std::uint16_t kReplaceByList = 32;

// Structure type of a space and the class of blanks in the character
// table.
constexpr std::int32_t kStructureSpace = 10;
constexpr int kBlankCharClass = 15;

// Tag properties of the raise of a tag.

constexpr int kMaxPutChars = 64;

// A null position stands for an open end of a range: callers pass 0 as the fallback for a start
// and Length() for an end.
int IndexOf(const AttrChain* position, int fallback) { return position ? position->Index() : fallback; }

// Callers here pass type 1 for a group that holds text and 2 for one that holds mathematics. The
// result is null when no maker is registered for the class, so it has to be checked before
// anything is inserted.
std::unique_ptr<Element> MakeGroup(int type, std::uint16_t style, DocumentContext* context)
{
    NodeMaker maker = GetNodeMaker(NodeClass::Math);
    if (!maker) return nullptr;
    NodeSeed seed;
    seed.nodeClass = NodeClass::Math;
    seed.code = type;
    seed.style = style;
    seed.context = context;
    return maker(seed);
}

}  // namespace

// ---- WordRecord -----------------------------------------------------------------

std::unique_ptr<KeyedRecord> WordRecord::Clone() const
{
    auto copy = std::make_unique<WordRecord>(key);
    copy->CopyBaseFrom(*this);
    return copy;
}

// ---- Construction ---------------------------------------------------------------------

WordNode::WordNode(std::uint16_t argument) : Element(kKindWord, argument) {}

// Both bounds are stops and both are included: from 2 to 4 copies three stops, and from equal to
// to copies one. Callers holding an exclusive end must subtract one.
WordNode::WordNode(const WordText& source, int from, int to, std::uint16_t argument)
    : Element(kKindWord, argument), chars_(std::make_unique<WordText>(source, from, to))
{}

// A null text becomes an empty one, so chars_ is set afterwards. The constructor that takes only
// the argument leaves chars_ null, which is why the methods test it.
WordNode::WordNode(std::unique_ptr<WordText> chars, std::uint16_t argument)
    : Element(kKindWord, argument), chars_(chars ? std::move(chars) : std::make_unique<WordText>())
{}

// The text and the kept source are copied deeply, since each node changes its own text in place.
WordNode::WordNode(const WordNode& other)
    : Element(other), chars_(other.chars_ ? std::make_unique<WordText>(*other.chars_) : nullptr),
      kept_(other.kept_ ? std::make_unique<KeptSourceForm>(*other.kept_) : nullptr)
{}

WordNode::~WordNode() = default;

std::unique_ptr<KeyedRecord> WordNode::NewRecord(DeviceKey key) const { return std::make_unique<WordRecord>(key); }

// Counts stops, not units: a letter followed by a separate combining mark is two units but one
// stop. A word without text has length 0.
int WordNode::Length() const { return chars_ ? chars_->Stops() : 0; }

// Editing methods call this after they change chars_. PlaceOnLine reuses a record only while it is
// valid, so a missed call could leave an old width in use.
void WordNode::Invalidate() { SetRecordValueTree(0, 0, false); }

// ---- Measuring helpers ------------------------------------------------------------------

namespace {

bool SlantedInMath(char16_t code) { return MathLayout::SlantedLetter(code); }

// The box of the first units of a word in mathematics, run by run of
// characters set in the same font; drawn at the point when one is given.
// Measuring, hit testing and drawing all go through here, so that they
// agree on every width.
DrawExtent MathRun(TextDrawState& state, const char16_t* chars, int units, const DrawPoint* at)
{
    DrawExtent total;
    state.RealizeFont();
    const int upright = state.Font();
    // An alphabet of its own: its characters, upright.
    if (std::u16string letters; MathLayout::AlphabetLetters(state, chars, units, letters))
        return MathLayout::StackedMarks(state, upright, letters.data(), static_cast<int>(letters.size()), at);
    // Zero means the letter font has not been fetched yet; it is asked for at the first slanted
    // run and then reused for later ones.
    int slanted = 0;
    for (int from = 0; from < units;) {
        const bool slant = SlantedInMath(chars[from]);
        int to = from + 1;
        while (to < units && SlantedInMath(chars[to]) == slant) ++to;
        if (slant && !slanted) slanted = state.MathLetterFont();
        const int font = slant ? slanted : upright;
        // Each run starts where the widths so far end: after runs of 14 and 10 the third is drawn
        // at x + 24. Without a point nothing is drawn and only the box is added up.
        const DrawPoint point = at ? DrawPoint{at->x + total.width, at->y} : DrawPoint{};
        const DrawExtent part = MathLayout::StackedMarks(state, font, chars + from, to - from, at ? &point : nullptr);
        total.width += part.width;
        // Runs stand side by side, so widths add up while height and depth take the largest run.
        total.height = std::max(total.height, part.height);
        total.depth = std::max(total.depth, part.depth);
        from = to;
    }
    return total;
}

}  // namespace

// The raise applies only when style has bit 2 and the tag's mathematics flag is on; a tag without
// a raise value counts as 1. Styles above 0x00FF turn the sign: with a raise of 4, style 0x0002
// gives 4 and style 0x0302 gives -4. Draw subtracts the result from y.
std::int32_t WordNode::ScriptShift(std::uint16_t style, TextDrawState* state) const
{
    if (!(style & 2) || !state || !state->Tags()) return 0;
    std::int32_t on = 0;
    if (!state->Tags()->GetIntForContext(state->Context(), TagProp::kMathFlag, on, nullptr, 0) || !on) return 0;
    std::int32_t raise = 1;
    if (!state->Tags()->GetIntForContext(state->Context(), TagProp::kMathRaise, raise, nullptr, 0)) raise = 1;
    return style > 0x00FF ? -raise : raise;
}

std::int32_t WordNode::WidthOfStops(TextDrawState* state, int count) const
{
    if (!state || !state->Facade() || !chars_ || count <= 0) return 0;
    // A count at or past the end takes all units, so callers may pass Length() or more. The prefix
    // is measured as one piece, which keeps it consistent with how the word is drawn.
    const int units = count >= chars_->Stops() ? chars_->Units() : chars_->UnitOfStop(count);
    if (InMath()) return MathRun(*state, chars_->Chars(), units, nullptr).width;
    DrawExtent extent;
    state->RealizeFont();
    state->Facade()->TextExtent(extent, state->Key(), state->Font(), chars_->Chars(), units);
    return extent.width;
}

// ---- Reading and writing ------------------------------------------------------------------

void WordNode::KeepSourceForm(std::string_view source)
{
    // The old form goes first, so a word in mathematics or without text ends up with none rather
    // than with a stale one.
    kept_.reset();
    if (!chars_ || InMath()) return;
    kept_ = KeptSourceForm::For(source, std::u16string_view(chars_->Chars(), static_cast<std::size_t>(chars_->Units())));
}

std::uint16_t WordNode::ReadContent(DocumentContext*, std::uint16_t, TextRun* scanner)
{
    kept_.reset();
    if (!scanner) {
        chars_ = std::make_unique<WordText>();
        return kReadProblem;
    }
    // The position before reading tells an empty word that took nothing from one whose reading
    // moved the scanner on; only the first is a problem.
    const int before = scanner->Position();
    chars_ = std::make_unique<WordText>(*scanner, false);
    if (chars_->Stops() == 0 && scanner->Position() == before && !scanner->Token().consumed) {
        // Nothing could be taken: the token is passed over so that the
        // reader never sees it again, and the empty word is not kept.
        scanner->Token().consumed = 1;
        return kReadProblem;
    }
    return kReadOk;
}

int WordNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    state.separator = 0;
    if (!chars_) return 0;
    const int length = Length();
    const int first = std::clamp(IndexOf(start, 0), 0, length);
    // The end is clamped to no less than the start, so a reversed range becomes an empty one.
    const int last = std::clamp(IndexOf(end, length), first, length);
    const bool math = (Argument() & 2) != 0;
    // The kept source is used only for the whole word and only while it still matches the
    // characters. Edits therefore need not drop kept_: a changed word fails the match and is
    // written from its characters.
    if (kept_ && !math && first == 0 && last == length &&
        kept_->Matches(std::u16string_view(chars_->Chars(), static_cast<std::size_t>(chars_->Units())))) {
        const std::string& source = kept_->Source();
        buffer.Append(source.data(), static_cast<std::uint32_t>(source.size()));
        // In TeX a letter directly after a control word would be read as part of its name; the
        // separator value passes this on to whatever is written next.
        if (kept_->EndsInControlWord()) state.separator = 2;
        return static_cast<int>(source.size());
    }
    // A blank is never a combining mark, so every blank unit of the range
    // starts a stop of it: one pass over the units (a search stop by stop
    // walks the word from its start for each stop, which for a word of
    // thousands of characters takes seconds).
    const int firstUnit = chars_->UnitOfStop(first);
    // The end may equal the word's length, so UnitOfStop has to answer with the number of units
    // there.
    const int endUnit = chars_->UnitOfStop(last);
    const char16_t* units = chars_->Chars();
    const bool blank = std::find(units + firstUnit, units + endUnit, u' ') != units + endUnit;
    if (blank) {
        // A blank typed into a word must read back: TeX drops plain blanks
        // in mathematics and takes two blanks in text as one, so there (and
        // after a blank already written) it is written as a control blank.
        const bool whole = first == 0 && last == length;
        int written = 0;
        int run = first;
        // The loop runs one step past the last stop so that the piece after the final blank is
        // written too. For "ab cd" the blank at 2 writes stops 0 and 1, then itself, and the step
        // at 5 writes stops 3 and 4. The test of s against last comes first so that no character
        // is read past the range.
        for (int s = first; s <= last; ++s) {
            if (s < last && chars_->CharAt(s) != u' ') continue;
            if (s > run) written += chars_->WriteTeXRange(buffer, math ? 1 : 0, run, s - run, math && whole);
            if (s < last) {
                const std::uint32_t size = buffer.GetLength();
                // The buffer's last byte is checked rather than this word's last character, so a
                // blank written by an earlier node counts as well. In text, "a", two blanks and
                // "b" give a plain blank and then a control blank; that one also ends in a blank,
                // so a third would be a control blank again.
                if (math || (size > 0 && buffer.GetData()[size - 1] == ' ')) {
                    buffer.AppendText("\\ ");
                    written += 2;
                } else {
                    buffer.AppendByte(' ');
                    written += 1;
                }
            }
            run = s + 1;
        }
        return written;
    }
    if (first == 0 && last == length) return chars_->WriteTeX(buffer, math ? 3 : 0, math ? 1 : 0);
    return chars_->WriteTeXRange(buffer, math ? 1 : 0, first, last - first);
}

bool WordNode::AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain*, AttrChain*)
{
    // A failure is reported through the state only; the return value is true either way.
    if (!chars_ || !chars_->WriteUnicode(buffer)) state.failure = 1;
    state.endsWithPeriod = 0;
    return true;
}

// ---- Simple answers --------------------------------------------------------------------------

bool WordNode::IsSingleItemRange(AttrChain* start, AttrChain* end) { return IndexOf(end, Length()) == IndexOf(start, 0) + 1; }

bool WordNode::CanHoldPosition(AttrChain*) { return true; }

std::unique_ptr<Element> WordNode::Clone(DocumentContext*) const { return std::make_unique<WordNode>(*this); }

std::int32_t WordNode::GetMode() { return chars_ ? chars_->TextKind() : 0; }

// The stops take the place of children, so a position's index is bounded the same way as in a node
// that has real ones.
int WordNode::PeekChildCount() const { return Length(); }
int WordNode::ChildCount() const { return Length(); }

std::int32_t WordNode::OffsetInRange(AttrChain*, std::int32_t& x, std::int32_t, TextDrawState*, std::uint16_t, std::int32_t) { return x; }

std::int32_t WordNode::ClassCode(std::int32_t) { return 3; }

// Only places strictly inside count: a word of three stops has 1 and 2, a word of one stop has
// none. The two edges belong to the parent.
bool WordNode::IsValidIndex(int index) const { return index > 0 && index < Length(); }

void WordNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    out.second = 0;
    if (start && end) {
        // Two prefix widths are subtracted instead of measuring the middle alone, so offsets agree
        // with the places where the characters are drawn.
        out.first = WidthOfStops(state, end->Index()) - WidthOfStops(state, start->Index());
    } else if (end) {
        out.first = WidthOfStops(state, end->Index());
    } else if (start) {
        // An open end uses the value stored at layout, so the word must have been placed for this
        // device before.
        out.first = RecordValue(state ? state->Key() : 0) - WidthOfStops(state, start->Index());
    } else {
        out.first = RecordValue(state ? state->Key() : 0);
    }
}

// ---- Positions ---------------------------------------------------------------------------------

bool WordNode::MovePosition(AttrChain** position, std::int32_t direction, std::int32_t, std::int32_t b, std::int32_t)
{
    if (b || !position || !*position) return false;
    // Direction 1 goes back; any other value goes forward.
    const int index = (*position)->Index() + (direction == 1 ? -1 : 1);
    // A step onto an edge fails and leaves the index as it was, so the caller can go on outside
    // the word.
    if (!IsValidIndex(index)) return false;
    (*position)->SetIndex(index);
    return true;
}

void WordNode::ReleasePositions(AttrChain**, AttrChain**) {}

// Enters the word one stop from an edge: in a word of five stops, at 1 from the start and at 4
// from the end. A word of one stop has no inner place and gives null. The position is newly
// allocated for the caller.
AttrChain* WordNode::CreatePosition(std::int32_t atStart, std::int32_t, std::int32_t noInner)
{
    if (noInner || Length() <= 1) return nullptr;
    return new AttrChain(this, atStart == 1 ? 1 : Length() - 1);
}

bool WordNode::StepCharacter(AttrChain** position, DocumentContext*, bool forward, std::int32_t)
{
    if (!position) return false;
    if (forward) {
        // A null position means the caret stands before the word; the first step forward creates
        // it at 1, which needs at least two stops. Going backward, a null position is refused.
        if (!*position) {
            if (Length() < 2) return false;
            *position = new AttrChain(this, 1);
            return true;
        }
        if ((*position)->Index() + 1 >= Length()) return false;
        (*position)->SetIndex((*position)->Index() + 1);
        return true;
    }
    if (!*position || (*position)->Index() - 1 <= 0) return false;
    (*position)->SetIndex((*position)->Index() - 1);
    return true;
}

bool WordNode::PositionBox(AttrChain*, AttrChain*, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint, PositionBoxResult& out,
                           TextDrawState*, std::int32_t, std::int32_t)
{
    out.point.x = boxFrom;
    out.point.y = boxTo;
    return true;
}

AttrChain* WordNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t, std::int32_t, std::int32_t& q,
                                       Extent*)
{
    std::int32_t& x = point.x;
    // Take a stored width of 50 and five stops of 10. At x = 23 the index is 2: q grows by 20 and
    // a position is returned. At x = 60 the index is 5: q grows by 50, x becomes 0 and the result
    // is null. At x = 4 the index is 0: x becomes -46, q stays and the result is null.
    const std::int32_t stored = RecordValue(state ? state->Key() : 0);
    int index = 0;
    if (state && state->Facade() && chars_ && chars_->Units() > 0 && InMath()) {
        // The stops that fit, measured as they are drawn.
        while (index < Length() && WidthOfStops(state, index + 1) <= x) ++index;
    } else if (state && state->Facade() && chars_ && chars_->Units() > 0) {
        state->RealizeFont();
        // The fit is in units and is turned into stops below, so a letter whose combining mark no
        // longer fits is not counted.
        const int fit = state->Facade()->FitText(state->Key(), state->Font(), chars_->Chars(), chars_->Units(), x);
        // The stop whose first unit is the first one that does not fit.
        while (index < Length() && chars_->UnitOfStop(index + 1) <= fit) ++index;
    }
    if (index > 0 && index < Length()) {
        q += WidthOfStops(state, index);
        return new AttrChain(this, index);
    }
    if (index != 0) {
        q += stored;
        x = 0;
    } else {
        x -= stored;
    }
    return nullptr;
}

// ---- Layout and drawing --------------------------------------------------------------------

void WordNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    KeyedRecord* record = GetRecord(key);
    // A change of style counts like an invalid record, because both the raise and the measuring
    // depend on it.
    if (record->valid && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        // Storing the style lets the next call with the same style take the branch above.
        SetArgument(style);
        const std::int32_t shift = ScriptShift(style, drawState);
        Extent measured;
        if (drawState && drawState->Facade() && chars_) {
            DrawExtent text;
            if (InMath()) {
                text = MathRun(*drawState, chars_->Chars(), chars_->Units(), nullptr);
            } else {
                drawState->RealizeFont();
                drawState->Facade()->TextExtent(text, key, drawState->Font(), chars_->Chars(), chars_->Units());
            }
            measured.height = text.height;
            measured.depth = text.depth;
            measured.width = text.width;
        }
        // The raise is kept beside the box because Draw gets no style and reads it back from the
        // record.
        record->SetValue1(shift);
        record->SetExtent(measured, 1);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
    }
    if (extent) {
        extent->Set(*record->GetExtent(), 0, 0, 1);
        extent->italic = InMath() ? ItalicCorrection(drawState) : 0;
    }
}

std::int32_t WordNode::ItalicCorrection(TextDrawState* state) const
{
    if (!state || !state->Facade() || !chars_ || chars_->Units() == 0) return 0;
    // Only the last unit matters, since only a slanted letter at the end can lean over what
    // follows the word.
    const char16_t last = chars_->Chars()[chars_->Units() - 1];
    if (!SlantedInMath(last)) return 0;
    state->RealizeFont();
    return state->Facade()->Overhang(state->Key(), state->SlantedFont(), last);
}

void WordNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    // The stored width is used, not a new measurement, so the origin moves exactly as far as
    // layout reserved. A device without a record moves it by 0.
    const std::int32_t width = record ? record->extent.width : 0;
    if (state && state->Facade() && chars_ && chars_->Units() > 0) {
        const std::int32_t shift = record ? record->Value1() : 0;
        DrawPoint point{origin.x, origin.y - shift};
        if (InMath()) {
            MathRun(*state, chars_->Chars(), chars_->Units(), &point);
        } else {
            state->RealizeFont();
            state->Facade()->DrawChars(state->Key(), state->Font(), point, chars_->Chars(), chars_->Units());
        }
    }
    origin.x += width;
    // The pending skip is given back to the room and used up here: with room 100, skip 3 and width
    // 20, the room becomes 83 and the skip 0.
    room += skip - width;
    skip = 0;
}

// ---- Editing ----------------------------------------------------------------------------------

std::uint16_t WordNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                       DocumentContext* context, TextDrawState* tagState, bool* modified, int, AttrChain** outPosition,
                                       std::uint32_t*)
{
    if (!chars_) return 0;
    const int length = Length();
    // The place as a stop index: where 1 is the start, where 3 the given position, and anything
    // else, or a missing position, the end.
    int u = where == 1 ? 0 : (where == 3 && position ? position->Index() : length);
    u = std::clamp(u, 0, length);
    auto changed = [&] {
        if (modified) *modified = true;
        Invalidate();
    };

    switch (request.Code()) {
    case req::ReqDeleteRight:
    case req::ReqDeleteLeft: {
        // A word of one character goes as a whole; the parent removes it.
        if (length < 2) return 0;
        // With the caret at 2 in "abcd", deleting right takes stop 2 (c) and deleting left takes
        // stop 1 (b). At an edge the index falls outside the word, and 0 leaves the request
        // unhandled.
        const int removed = request.Code() == req::ReqDeleteRight ? u : u - 1;
        if (removed < 0 || removed >= length) return 0;
        // A caller that collects deleted material (for undo) passes its list
        // in the out slot: the character goes in front of it as a word.
        if (outPosition != nullptr) {
            if (Element* list = *ListNode::ListInSlot(outPosition)) {
                // The copy must be made before DeleteStops, which removes the character from the
                // text.
                auto piece = std::make_unique<WordNode>(*chars_, removed, removed, Argument());
                // The list owns the piece only once the insertion succeeds; otherwise the unique
                // pointer frees it.
                if (list->InsertChild(piece.get(), 1, context)) piece.release();
            }
        }
        chars_->DeleteStops(removed, 1);
        changed();
        if (removed == 0) return kHandled | kCaretBefore;
        // Length() is already the shorter length here: deleting stop 2 of "abc" leaves two stops,
        // so the caret stands after the word.
        if (removed == Length()) return kHandled | kCaretAfter;
        if (position) position->SetIndex(removed);
        return kHandled;
    }
    case req::ReqInsertNode: {
        const std::uint32_t tagFlags = tagState ? tagState->Flags() : 0;
        // With any tag flag set, a character may join only at the word's start. Bit 4 refuses it
        // there too, and bits 8, 2 and 1 refuse it when style has bit 4, 1 or 2.
        if ((tagFlags != 0 && where != 1) || (tagFlags & 4) || ((tagFlags & 8) && (style & 4)) || ((tagFlags & 2) && (style & 1)) ||
            ((tagFlags & 1) && (style & 2)))
            return 0;
        IdPair pair;
        if (!request.GetPair(0, pair)) return 0;
        if (pair.Second() == 1) {
            std::int32_t value = 0;
            // This space is answered as handled although nothing is inserted, so modified stays as
            // it was.
            if (pair.First() == kStructureSpace && where == 3 && (style & 2) && request.GetInteger(1, value) && value == 0)
                return kHandled | kCaretAfter;
            return 0;
        }
        const char16_t ch = static_cast<char16_t>(pair.First());
        int font = 0;
        // A character missing from the table passes this test, as does a blank although it is not
        // in a word class. InsertChar can still refuse either.
        if (GetMarkupServices().CharToEntry(ch, nullptr, font) && !IsWordCharClass(font) && font != kBlankCharClass) return 0;
        const int at = where == 1 ? 0 : u;
        if (!chars_->InsertChar(at, ch, (style & 2) != 0)) return 0;
        changed();
        if (where == 1) {
            if (outPosition) *outPosition = new AttrChain(this, 1);
            return kHandled | kNewPosition;
        }
        if (where == 3 && position) {
            // The caret moves past the new character: inserting at 2 leaves it at 3.
            position->SetIndex(at + 1);
            return kHandled;
        }
        return kHandled | kCaretAfter;
    }
    case req::ReqModifyObject: {
        if (where == 0) return 0;
        IdPair pair;
        if (!request.GetPair(0, pair) || pair.Second() != 0) return 0;
        char16_t units[kMaxPutChars + 1] = {};
        std::int32_t count = 0;
        if (!request.GetWideString(1, units, kMaxPutChars + 1) || !request.GetInteger(2, count) || count <= 0) return 0;
        // The count comes from the request and is limited to what the buffer holds, because the
        // loops below index by it.
        count = std::min(count, kMaxPutChars);
        const bool math = (Argument() & 2) != 0;
        // The character before the caret is the one put in place.
        const int at = std::clamp(u - 1, 0, std::max(length - 1, 0));
        const char16_t* rest = units;
        int restCount = count;
        // A first unit of zero keeps the base character and only adds the units after it.
        // Otherwise the first unit replaces the stop; with a letter and an accent, the letter goes
        // in at the stop and the accent is inserted behind it.
        if (units[0] != 0) {
            if (length == 0 || !chars_->ReplaceStop(at, units[0], math)) {
                // Not in this word's run class: the characters stand apart.
                // The list goes to the caller in the out slot: the node of
                // the position left there.
                if (!outPosition) return 0;
                AttrChain* groupPosition = nullptr;
                std::unique_ptr<Element> list = IsolateCharacter(u, units, count, style, context, &groupPosition);
                changed();
                if (!list) return 0;
                // The new position points into the list, so the list must outlive this block; the
                // caller takes it over through the out slot. The position that was there is
                // deleted before it is overwritten.
                list.release();
                delete *outPosition;
                *outPosition = groupPosition;
                if (where == 1 && position) position->SetIndex(0);
                return kReplaceByList;
            }
            ++rest;
            --restCount;
        } else {
            ++rest;
            --restCount;
        }
        for (int i = 0; i < restCount; ++i) chars_->InsertChar(at + 1 + i, rest[i], math);
        changed();
        return kHandled;
    }
    case req::ReqProperties:
    case kReqPropertiesAlt: {
        // The character the answer (request ReqModifyObject) puts in place: the one
        // before the position, the first at the word's start.
        std::unique_ptr<EngineRequest> made = MakeCharacterRequest(u > 0 ? u - 1 : 0);
        if (!made) return 0;
        RouteRequest(*made, true);
        return kHandled;
    }
    case req::ReqQueryObjectKind: AddToRequest(request, 0, 0, 0); return 0;
    default: return 0;
    }
}

std::uint32_t WordNode::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                            TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                            std::uint32_t* flags)
{
    const int first = IndexOf(start, 0);
    const int last = IndexOf(end, Length());
    std::uint32_t answer = 0;
    if (last == first + 1) {
        switch (request.Code()) {
        case req::ReqModifyObject:
            answer = ApplyRequestAt(request, 3, end, style, context, tagState, modified, 0, outPosition, flags);
            // Passing the end as the position makes the stop before it the target, which is the
            // range's only one. A null end falls back to the word's length, matching the value of
            // last above.
            break;
        case req::ReqProperties:
        case kReqPropertiesAlt:
            // The range's one character: the one before its end.
            answer = ApplyRequestAt(request, 3, end, style, context, tagState, modified, 0, outPosition, flags);
            break;
        case req::ReqQueryObjectKind: answer = 1; break;
        default: break;
        }
        if (modified && *modified) Invalidate();
        return answer;
    }
    if (request.Code() == req::ReqGetSelectedObject && start && end && chars_ && last > first) {
        std::unique_ptr<Element> list = MakeListOfKind(kKindList, 1, context, nullptr);
        if (!list) return 0;
        // The range's end is exclusive and the constructor's is inclusive, hence last - 1. The
        // word itself stays unchanged; the copy goes into a list that the request then owns.
        list->InsertChild(new WordNode(*chars_, first, last - 1, Argument()), 1, context);
        request.SetOwnedPointer(0, std::move(list));
        return 1;
    }
    return 0;
}

std::unique_ptr<EngineRequest> WordNode::MakeRequest(DocumentContext*, AttrChain* position, std::int32_t, std::int32_t, std::int32_t)
{
    return MakeCharacterRequest(IndexOf(position, 0));
}

std::unique_ptr<EngineRequest> WordNode::MakeCharacterRequest(int index) const
{
    if (!chars_ || Length() == 0) return nullptr;
    const int stop = std::clamp(index, 0, Length() - 1);
    int n = 0;
    const char16_t* stopUnits = chars_->StopUnits(stop, n);
    if (!stopUnits || n <= 0) return nullptr;
    char16_t units[TextToken::kMaxAccents + 2] = {};
    int count = 0;
    char16_t base = 0;
    // An accented letter stored as one unit is split into base and accent, so the request carries
    // them apart whichever form the word stores.
    const char16_t accent = DecomposeAccented(stopUnits[0], base, false);
    if (accent) {
        units[count++] = base;
        units[count++] = accent;
    } else {
        units[count++] = stopUnits[0];
    }
    // The bound is the size of the array; marks beyond it are left out.
    for (int i = 1; i < n && count < TextToken::kMaxAccents + 2; ++i) units[count++] = stopUnits[i];
    auto request = std::make_unique<EngineRequest>(req::ReqSpecialCharProperties, nullptr);
    // The string in slot 1 and its count in slot 2 are the places from which ReqModifyObject reads
    // its characters.
    request->SetInteger(0, 1);
    request->SetWideString(1, units, count);
    request->SetInteger(2, count);
    return request;
}

std::uint16_t WordNode::MergeWith(Element* other, DocumentContext*, std::int32_t, AttrChain** outPosition)
{
    if (!other || other == this || other->Kind() != kKindWord || !chars_) return 0;
    auto* word = static_cast<WordNode*>(other);
    if (!word->chars_) return 0;
    const int mine = GetMode();
    const int theirs = word->GetMode();
    // Kinds 1 and 2 cannot share a word; any other kind joins with either.
    if ((mine == 1 || mine == 2) && (theirs == 1 || theirs == 2) && mine != theirs) return 0;
    // Taken before appending, since it marks the seam: joining "ab" and "cd" gives a position at
    // 2. The other word only lends its units and stays as it is, so removing it is left to the
    // caller.
    const int oldLength = Length();
    const WordUnitsRun run{word->chars_->Chars(), static_cast<std::uint16_t>(word->chars_->Units())};
    if (!chars_->AppendUnits(run)) return 0;
    if (outPosition) *outPosition = new AttrChain(this, oldLength);
    Invalidate();
    return 1;
}

std::unique_ptr<Element> WordNode::SplitOff(AttrChain* position, DocumentContext*, std::int32_t)
{
    if (!position || !chars_) return nullptr;
    const int index = position->Index();
    // Splitting at an edge gives null, so neither half is ever empty.
    if (index <= 0 || index >= Length()) return nullptr;
    // The tail is copied before it is cut off. Splitting "abcde" at 2 puts stops 2 to 4 in the new
    // word and leaves "ab" here.
    auto tail = std::make_unique<WordNode>(*chars_, index, Length() - 1, Argument());
    chars_->DeleteStops(index, Length() - index);
    Invalidate();
    return tail;
}

std::int32_t WordNode::FindPattern(Element* pattern, std::int32_t mode, std::uint32_t flags, AttrChain* from, AttrChain* to,
                                   AttrChain** outStart, AttrChain** outEnd, DocumentContext*)
{
    if (!pattern || pattern->Kind() != kKindWord || !chars_) return 0;
    const WordText* text = static_cast<WordNode*>(pattern)->chars_.get();
    if (!text) return 0;
    const int length = Length();
    const int start = std::clamp(IndexOf(from, 0), 0, length);
    int end = to ? std::clamp(to->Index(), start, length) : length;
    // Without an end position and without flag 4, the window is only as long as the pattern, so a
    // match must begin at the start: two stops searched from 3 look at 3 to 5 only.
    if (!to && !(flags & 4)) end = std::min(start + text->Stops(), length);
    if (end - start < text->Stops()) return 0;
    int first = 0;
    int last = 0;
    if (!text->FindPattern(*chars_, start, end, mode, static_cast<int>(flags), first, last)) return 0;
    if (outStart) *outStart = new AttrChain(this, first);
    // A match that reaches the word's end leaves the end slot untouched, since that edge is not an
    // inner position.
    if (outEnd && last < length) *outEnd = new AttrChain(this, last);
    return 2;
}

// ---- Conversions ----------------------------------------------------------------------------

std::unique_ptr<Element> WordNode::IsolateCharacter(int index, const char16_t* characters, int count, std::uint16_t style,
                                                    DocumentContext* context, AttrChain** position)
{
    if (!chars_ || !characters || count <= 0) return nullptr;
    index = std::clamp(index, 0, Length());
    std::unique_ptr<Element> group = MakeGroup(style != 0 ? 1 : 2, Argument(), context);
    std::unique_ptr<Element> list = MakeListOfKind(kKindList, 1, context, nullptr);
    // Both nodes are made before the text is touched, so a failure here leaves the word's
    // characters intact.
    if (!group || !list) return nullptr;

    auto inner = std::make_unique<WordNode>(std::make_unique<WordText>(), style != 0 ? 1 : 0x0302);
    // The group is in the other mode: style 0 builds mathematics, any other style builds text.
    for (int i = 0; i < count; ++i) inner->chars_->InsertChar(i, characters[i], style == 0, true);
    group->InsertChild(inner.release(), 1, context);

    int at = 0;
    // In "abcd" with index 2 the list becomes "ab", the group, "cd", and the position gets index
    // 2. At index 0 there is no left part and the group comes first, so empty words are not
    // created.
    if (index > 0) list->InsertChild(new WordNode(*chars_, 0, index - 1, Argument()), ++at, context);
    list->InsertChild(group.release(), ++at, context);
    const int groupIndex = at;
    if (index < Length()) list->InsertChild(new WordNode(*chars_, index, Length() - 1, Argument()), ++at, context);
    // The characters now live in the list; this word stays behind empty and is meant to be
    // replaced by it.
    chars_ = std::make_unique<WordText>();
    Invalidate();
    if (position) *position = new AttrChain(list.get(), groupIndex);
    return list;
}

// True with no replacement made means that no character has to keep the old mode and the word can
// stay as it is. Otherwise the pieces go in order into the replacement list, each run to be kept
// inside a group.
bool WordNode::WrapRuns(bool toMath, DocumentContext* context, std::unique_ptr<Element>& replacement)
{
    if (!chars_) return true;
    // The characters that must keep the other mode: text-only characters
    // going into mathematics, symbols going into text.
    auto keeps = [&](int stop) { return !chars_->AllAllowed(toMath, stop); };
    auto findRun = [&](int from, int& first, int& last) {
        for (int s = from; s < Length(); ++s) {
            if (keeps(s)) {
                first = last = s;
                while (last + 1 < Length() && keeps(last + 1)) ++last;
                return true;
            }
        }
        return false;
    };
    int first = 0;
    int last = 0;
    if (!findRun(0, first, last)) return true;
    // Tested before the first change, so a missing maker leaves the word whole.
    if (!GetNodeMaker(NodeClass::Math)) return false;
    // A list handed in by the caller is extended at its end rather than replaced.
    if (!replacement) {
        replacement = MakeListOfKind(kKindList, 1, context, nullptr);
        if (!replacement) return false;
    }
    Element* list = replacement.get();
    auto append = [&](Element* node) { list->InsertChild(node, list->ChildCount() + 1, context); };
    do {
        if (first > 0) append(new WordNode(*chars_, 0, first - 1, Argument()));
        std::unique_ptr<Element> group = MakeGroup(toMath ? 1 : 2, Argument(), context);
        if (!group) return false;
        // The group takes the mode its characters keep, the opposite of the one being converted
        // to.
        group->SetKind(toMath ? kKindText : kKindMath);
        group->InsertChild(new WordNode(*chars_, first, last, Argument()), 1, context);
        append(group.release());
        // Everything up to the run's end is cut off, so the next search starts at 0 again. If
        // stops 1 and 2 of five must be kept, the list gets stop 0, a group with 1 and 2, and
        // finally the remaining two stops as a word.
        chars_->DeleteStops(0, last + 1);
    } while (findRun(0, first, last));
    if (Length() > 0) append(new WordNode(*chars_, 0, Length() - 1, Argument()));
    Invalidate();
    return true;
}

bool WordNode::ConvertToMath(DocumentContext* context, std::unique_ptr<Element>& replacement, bool)
{
    return WrapRuns(true, context, replacement);
}

bool WordNode::ConvertToText(DocumentContext* context, std::unique_ptr<Element>& replacement, bool)
{
    return WrapRuns(false, context, replacement);
}
