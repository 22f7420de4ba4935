/*
 * Holds one character, or a base character with marks stacked on it, and carries it through
 * typing, layout, drawing and writing. PlaceOnLine picks the text or mathematics form, measures it
 * and stores extent and leading space in the device's record; Draw relies on that record and on
 * the argument PlaceOnLine stored, so layout has to come first. A change by request resets the
 * record's mark so that the next layout measures again. Writing prefers the source text kept from
 * reading as long as the characters still match it.
 */
#include "SpecCharNode.h"

#include <algorithm>

#include "ByteBuffer.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNodeLayout.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "RequestCodes.h"

namespace {

constexpr std::int32_t kReqProperties2 = req::ReqNodeAction50;
constexpr std::int32_t kCharStructure = 8;
constexpr std::int32_t kQuoteClass = 6;
// Stands for a missing neighbour in prevClass_ and nextClass_. As the character's own class it is
// turned into 0 by SetCharacter.
constexpr std::int32_t kNoClass = 8;
constexpr std::int32_t kRelationClass = 3;

// Both ends belong to the range.
struct Range {
    char16_t first;
    char16_t last;
};

constexpr Range kTextOnly[] = {
    {0x00A1, 0x00A1}, {0x00AB, 0x00AB}, {0x00B7, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF},
    {0x201A, 0x201A}, {0x201C, 0x201E}, {0x2022, 0x2022}, {0x2039, 0x203A}, {0x20AC, 0x20AC},
};

// The gap from E0A2 to E0A7 and the absence of 2212 and 2217 are deliberate for ModeOf: these are
// mathematics forms in kForms, and listing them would bar the bracket, star or minus from text.
constexpr Range kMathOnly[] = {
    {0x00A6, 0x00A6}, {0x00AC, 0x00AC}, {0x00B0, 0x00B1}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x019B, 0x019B}, {0x2016, 0x2016},
    {0x2032, 0x2032}, {0x2035, 0x2035}, {0x2102, 0x2102}, {0x210F, 0x210F}, {0x2111, 0x2111}, {0x2113, 0x2113}, {0x2115, 0x2115},
    {0x2118, 0x2118}, {0x211A, 0x211A}, {0x211C, 0x211D}, {0x2124, 0x2124}, {0x2127, 0x2127}, {0x2132, 0x2132}, {0x2135, 0x2138},
    {0x2190, 0x2211}, {0x2213, 0x2216}, {0x2218, 0x22FF}, {0x2308, 0x230B}, {0x231C, 0x231F}, {0x2322, 0x2323}, {0x2329, 0x232A},
    {0x24C7, 0x24C8}, {0x2571, 0x2572}, {0x25A0, 0x25A1}, {0x25AB, 0x25AB}, {0x25B2, 0x25B3}, {0x25BC, 0x25BD}, {0x25C7, 0x25C7},
    {0x25CA, 0x25CA}, {0x2605, 0x2605}, {0x2660, 0x2663}, {0x266D, 0x266F}, {0x2713, 0x2713}, {0x2720, 0x2720}, {0x3400, 0x4DFF},
    {0xA000, 0xABFF}, {0xD7A4, 0xD7FF}, {0xE000, 0xE0A1}, {0xE0A8, 0xF8FF}, {0xFB00, 0xFE2F}, {0xFE70, 0xFEFF}, {0xFFF0, 0xFFFF},
};

// The range D800 to DFFF makes either half of a surrogate pair count as East Asian, since codes
// are tested one 16-bit unit at a time.
constexpr Range kEastAsian[] = {
    {0x3000, 0x33FF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xD800, 0xDFFF},
    {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFE50, 0xFE6F}, {0xFF00, 0xFFEF},
};

template <size_t N> bool InRanges(const Range (&ranges)[N], char16_t code)
{
    for (const Range& r : ranges)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

struct FormPair {
    char16_t text;
    char16_t math;
};
// Text forms with their mathematics forms; the first row of a mathematics
// form is the text form it goes back to.
constexpr FormPair kForms[] = {
    {u'(', 0xE0A2}, {u')', 0xE0A3}, {u'[', 0xE0A4},   {u']', 0xE0A5},   {u'{', 0xE0A6},   {u'}', 0xE0A7},
    {u'*', 0x2217}, {u'-', 0x2212}, {0x2013, 0x2212}, {0x2014, 0x2212}, {0x2019, 0x2032},
};

struct Merge {
    char16_t current;
    char16_t typed;
    char16_t result;
};
// A result can be the current character of another row: two hyphens give 2013, and a third turns
// that into 2014.
constexpr Merge kMerges[] = {
    {u'!', 0x0060, 0x00A1}, {u'-', u'-', 0x2013},     {u'?', 0x0060, 0x00BF},
    {0x2013, u'-', 0x2014}, {0x2018, 0x0060, 0x201C}, {0x2019, 0x0027, 0x201D},
};

// The font a character is set in: in mathematics a letter of its own (a
// Greek letter read by its name) takes the italic as the letters of a word
// do; measuring and drawing both ask here, so that they agree.
int CharFont(TextDrawState& state, std::uint16_t style, char16_t code)
{
    state.RealizeFont();
    if ((style & 2) && MathLayout::SlantedLetter(code)) return state.MathLetterFont();
    return state.Font();
}

std::unique_ptr<Element> MakeSpecChar(NodeSeed& seed)
{
    // A seed without characters makes no node, so the caller must be ready for null.
    if (seed.charCount <= 0) return nullptr;
    return std::make_unique<SpecCharNode>(seed.chars, seed.charCount, seed.values[1], seed.style);
}

}  // namespace

// ---- Construction -----------------------------------------------------------------------------

SpecCharNode::SpecCharNode(const char16_t* codes, int count, std::int32_t charClass, std::uint16_t argument)
    : Element(kKindSpecChar, argument)
{
    SetCharacter(codes, count, charClass);
}

SpecCharNode::SpecCharNode(char16_t code, std::int32_t charClass, std::uint16_t argument) : Element(kKindSpecChar, argument)
{
    SetCharacter(&code, 1, charClass);
}

// The kept source form is owned by one node, so the copy gets its own and is written back in the
// same way as the original.
SpecCharNode::SpecCharNode(const SpecCharNode& other)
    : Element(other), code_(other.code_), codes_(other.codes_), charClass_(other.charClass_), prevClass_(other.prevClass_),
      nextClass_(other.nextClass_), kept_(other.kept_ ? std::make_unique<KeptSourceForm>(*other.kept_) : nullptr)
{}

namespace {

// Takes code by reference because the view may point at it. The view ends with the next change of
// the node's characters, and code is used only when codes is empty, as it holds a count otherwise.
std::u16string_view HeldUnits(const char16_t& code, const std::vector<char16_t>& codes)
{
    return codes.empty() ? std::u16string_view(&code, 1) : std::u16string_view(codes.data(), codes.size());
}

}  // namespace

// Call this after the characters are set: the form is stored with the units held now, and
// GetRangeText later uses the source only if they still match. In mathematics any earlier form is
// dropped and none is kept.
void SpecCharNode::KeepSourceForm(std::string_view source)
{
    kept_.reset();
    if (!InMath()) kept_ = KeptSourceForm::For(source, HeldUnits(code_, codes_));
}

// Straight quotes become curly ones of the quote class whatever class was passed: 0027 is stored
// as 2019 and 0060 as 2018. Only the base is changed, not its marks. The neighbours are reset to
// none until PlaceOnLine supplies them.
void SpecCharNode::SetCharacter(const char16_t* codes, int count, std::int32_t charClass)
{
    SetCodes(codes, count);
    char16_t& current = codes_.empty() ? code_ : codes_[0];
    if (current == 0x0027) {
        current = 0x2019;
        charClass = kQuoteClass;
    } else if (current == 0x0060) {
        current = 0x2018;
        charClass = kQuoteClass;
    }
    charClass_ = charClass == kNoClass ? 0 : charClass;
    prevClass_ = kNoClass;
    nextClass_ = kNoClass;
}

// A first code other than 0 replaces everything. A first code of 0 means that the rest are marks
// for the base already held: {0, 0301} on a plain e gives codes_ {e, 0301} and code_ 2. Null or
// empty input changes nothing, and codes beyond kMaxCodes are dropped.
void SpecCharNode::SetCodes(const char16_t* codes, int count)
{
    if (codes == nullptr || count <= 0) return;
    count = std::min(count, kMaxCodes);
    if (codes[0] != 0) {
        if (count == 1) {
            codes_.clear();
            code_ = codes[0];
        } else {
            codes_.assign(codes, codes + count);
            // With codes_ in use, code_ holds their number and is no character. Code that wants
            // the base must go through Current or codes_[0].
            code_ = static_cast<char16_t>(count);
        }
        return;
    }
    if (count < 2) return;
    std::int32_t setting = 1;
    // A setting that cannot be read counts as 1, which replaces the marks; 0 adds the new marks to
    // those present.
    if (!GetNodeFactoryServices().GetIntSetting(kMarkSettingSection, kMarkSettingKey, setting)) setting = 1;
    if (!codes_.empty() && setting == 0) {
        // The subtraction is clamped because it is unsigned; with the array full, room is 0 and no
        // mark is added.
        const size_t room = kMaxCodes - std::min<size_t>(codes_.size(), kMaxCodes);
        const size_t added = std::min<size_t>(static_cast<size_t>(count - 1), room);
        codes_.insert(codes_.end(), codes + 1, codes + 1 + added);
    } else {
        // The base must be read before the assignment, which overwrites codes_ and puts the
        // leading 0 in its first place.
        const char16_t base = Current();
        codes_.assign(codes, codes + count);
        codes_[0] = base;
    }
    code_ = static_cast<char16_t>(codes_.size());
}

std::unique_ptr<Element> SpecCharNode::Clone(DocumentContext*) const { return std::make_unique<SpecCharNode>(*this); }

// PlaceOnLine keeps the space before the character in this record's first value, for Draw to read.
std::unique_ptr<KeyedRecord> SpecCharNode::NewRecord(DeviceKey key) const { return std::make_unique<KeyedValueRecord>(key); }

// ---- Character forms --------------------------------------------------------------------------

char16_t SpecCharNode::DisplayCode(char16_t code)
{
    // The first matching row wins, so 2212 goes back to the hyphen and not to one of the dashes
    // that share it.
    for (const FormPair& form : kForms)
        if (form.math == code) return form.text;
    return code;
}

char16_t SpecCharNode::MathForm(char16_t code)
{
    for (const FormPair& form : kForms)
        if (form.text == code) return form.math;
    return code;
}

// Gives 1 for text only, 2 for mathematics only and 0 for a character allowed in both.
std::int32_t SpecCharNode::ModeOf(char16_t code)
{
    if (InRanges(kTextOnly, code)) return 1;
    if (InRanges(kMathOnly, code)) return 2;
    return 0;
}

bool SpecCharNode::IsEastAsian(char16_t code) { return InRanges(kEastAsian, code); }

// ---- Queries --------------------------------------------------------------------------------------

std::int32_t SpecCharNode::ItemValue(int) const { return charClass_; }

std::int32_t SpecCharNode::GetMode() { return ModeOf(Current()); }

// Only tells whether the character may move to mathematics. Nothing is converted here: PlaceOnLine
// swaps the form once it is called with the new style.
bool SpecCharNode::ConvertToMath(DocumentContext*, std::unique_ptr<Element>&, bool) { return GetMode() != 1; }

bool SpecCharNode::ConvertToText(DocumentContext*, std::unique_ptr<Element>&, bool) { return GetMode() != 2; }

bool SpecCharNode::IsWordKind(std::int32_t a, std::int32_t b) const
{
    const char16_t c = Current();
    // The letter j and the dotless i belong to a word in any case. The period needs a to be 1, the
    // hyphen and apostrophe need both values to be 1.
    if (c == u'j' || c == 0x0131) return true;
    if (c == u'.') return a == 1;
    if (c == u'-' || c == 0x2019) return a == 1 && b == 1;
    return false;
}

bool SpecCharNode::IsWordKindAt(const MarkWalkRecord& record) const
{
    // The walk's record is the caller's: an East Asian character with an
    // empty record answers as the word test with both values 0.
    return IsWordKind(record.widthA, record.widthB);
}

bool SpecCharNode::EdgeFlag(AttrChain*, std::int32_t)
{
    const char16_t c = Current();
    return c == u',' || c == u';';
}

std::int32_t SpecCharNode::EdgeCode(AttrChain*, std::int32_t)
{
    // Brackets are listed in both forms because PlaceOnLine stores the mathematics form in the
    // node itself: '(' is held as E0A2 there.
    switch (Current()) {
    case u'(':
    case u'[':
    case u'{':
    case 0xE0A2:
    case 0xE0A4:
    case 0xE0A6: return 1;
    case u')':
    case u']':
    case u'}':
    case 0xE0A3:
    case 0xE0A5:
    case 0xE0A7: return -1;
    default: return 0;
    }
}

bool SpecCharNode::EdgeIsMath(AttrChain*, std::int32_t, std::int32_t b) { return !(b == 2 && charClass_ == kRelationClass); }

std::int16_t SpecCharNode::BreakPenalty()
{
    const char16_t c = Current();
    // 10000 is TeX's penalty that forbids a break; other characters add none.
    return IsEastAsian(c) && InCharSetB(c) ? 10000 : 0;
}

bool SpecCharNode::IsSpaceOrDisplayKind(std::int32_t) const
{
    if (InMath()) return false;
    const char16_t c = Current();
    return IsEastAsian(c) && !InCharSetA(c);
}

// Takes only a character without marks; with marks it appends nothing and returns false. Each code
// goes out as two bytes, high byte first, with curly single quotes turned straight: 2019 becomes
// 00 27.
bool SpecCharNode::AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain*, AttrChain*)
{
    if (!codes_.empty()) return false;
    char16_t c = code_;
    if (c == 0x2018) c = 0x0060;
    if (c == 0x2019) c = 0x0027;
    buffer.AppendByte(static_cast<char>(c >> 8));
    buffer.AppendByte(static_cast<char>(c & 0xFF));
    if (c == u'.') state.endsWithPeriod = 1;
    return true;
}

std::int32_t SpecCharNode::FindPattern(Element* pattern, std::int32_t, std::uint32_t, AttrChain*, AttrChain*, AttrChain**, AttrChain**,
                                       DocumentContext*)
{
    if (!pattern || pattern->Kind() != kKindSpecChar) return 0;
    const auto* other = static_cast<const SpecCharNode*>(pattern);
    // Comparing display forms lets a pattern from text match in mathematics: a hyphen finds 2212.
    // An en dash does not, since 2013 has no display form other than itself.
    return DisplayCode(other->Current()) == DisplayCode(Current()) ? 2 : 0;
}

// ---- Requests ---------------------------------------------------------------------------------------

std::unique_ptr<EngineRequest> SpecCharNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    // Slot 1 takes the characters and slot 2 their number, the same places from which
    // ReqModifyObject reads them in ApplyRequestAt.
    auto request = std::make_unique<EngineRequest>(req::ReqSpecialCharProperties, nullptr);
    request->SetInteger(0, 1);
    if (codes_.empty()) {
        request->SetWideString(1, &code_, 1);
        request->SetInteger(2, 1);
    } else {
        request->SetWideString(1, codes_.data(), static_cast<int>(codes_.size()));
        request->SetInteger(2, static_cast<std::int32_t>(codes_.size()));
    }
    return request;
}

bool SpecCharNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Leaves a request alone when slot 0 or 1 already has something in it, so an earlier answer is
    // not overwritten.
    if (request.SlotType(0) != 0 || request.SlotType(1) != 0) return false;
    request.SetInteger(0, kCharStructure);
    return true;
}

std::uint16_t SpecCharNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                           DocumentContext* context, TextDrawState*, bool* modified, int, AttrChain**, std::uint32_t* flags)
{
    // Run after each change of the characters: it sets to 0 the mark that PlaceOnLine sets to 1,
    // without which the old width would be reused.
    auto changed = [&] {
        SetRecordValueTree(0, 0, false);
        if (modified) *modified = true;
    };
    IdPair pair;
    switch (request.Code()) {
    case req::ReqInsertNode: {
        if (where != 1 && where != 2) return 0;
        // In mathematics only an opening quote can still merge, so an exclamation mark before a
        // back quote stays separate there.
        if (InMath() && Current() != 0x2018) return 0;
        // The caller's style byte, when it gives one, must be the node's.
        if (flags && (*flags & 0xFF) != 0 && (*flags & 0xFF) != (style & 0xFF)) return 0;
        if (!request.GetPair(0, pair)) return 0;
        char16_t typed = 0;
        if (pair.Second() == 1) {
            char16_t text[2] = {0, 0};
            if (pair.First() != kCharStructure || !request.GetWideString(1, text, 2) || request.SlotSize(1) < 1) return 0;
            typed = text[0];
            // Only these three characters occur as the typed one in kMerges, so others are turned
            // away early.
            if (typed != 0x0027 && typed != u'-' && typed != 0x0060) return 0;
        } else {
            // The editor's typing requests carry the character as the
            // pair's first value (second value 0); a pair that gives a
            // second value names the character there.
            typed = static_cast<char16_t>(pair.Second() != 0 ? pair.Second() : pair.First());
        }
        for (const Merge& merge : kMerges) {
            if (merge.current == Current() && merge.typed == typed) {
                // Replaces the base alone; marks stacked on it stay. When no row fits, 0 is
                // returned and the node is unchanged.
                if (codes_.empty()) code_ = merge.result;
                else codes_[0] = merge.result;
                changed();
                return 1;
            }
        }
        return 0;
    }
    case req::ReqModifyObject: {
        if (!request.GetPair(0, pair) || pair.Second() != 0) return 0;
        std::int32_t count = 0;
        // One unit longer than kMaxCodes and zeroed, so the text stays terminated at full length.
        char16_t text[kMaxCodes + 1] = {};
        if (!request.GetInteger(2, count) || count <= 0 || !request.GetWideString(1, text, kMaxCodes + 1)) return 0;
        // SetCodes also takes a leading 0 here, so a request can add marks to the present base.
        // The character's class is kept.
        SetCodes(text, std::min(count, kMaxCodes));
        changed();
        return 1;
    }
    case req::ReqProperties:
    case kReqProperties2: {
        if (where == 0) return 0;
        // The request made here is lent to the router and freed when this statement ends.
        if (std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0)) RouteRequest(*made, true);
        return 1;
    }
    case req::ReqQueryObjectKind: return AddToRequest(request, 0, 0, 0) ? 1 : 0;
    default: return 0;
    }
}

// ---- Layout and drawing -------------------------------------------------------------------------

const char16_t* SpecCharNode::DrawnChars(int& count) const
{
    // The pointer leads into the node and is good only until its characters change. It hides the
    // two ways of storing from measuring and drawing.
    if (codes_.empty()) {
        count = 1;
        return &code_;
    }
    count = static_cast<int>(codes_.size());
    return codes_.data();
}

std::int32_t SpecCharNode::VerticalShift(TextDrawState* state, std::uint16_t style) const
{
    // Text is never shifted. A positive shift moves the character up: PlaceOnLine adds it to the
    // height and takes it from the depth, Draw takes it from y. With 3, a height of 10 and depth
    // of 4 become 13 and 1.
    if (!(style & 2)) return 0;
    const std::int32_t raise = MathLayout::TagRaise(state);
    return (style >> 8) != 0 ? -raise : raise;
}

void SpecCharNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    // The extent carries the classes of the neighbours in, and takes the measured size and this
    // character's class out at the end. Without one, both neighbours count as missing.
    const std::int32_t before = extent ? extent->code : kNoClass;
    const std::int32_t after = extent ? static_cast<std::int32_t>(extent->reserved) : kNoClass;
    KeyedRecord* record = GetRecord(key);
    // The stored extent is reused only if the mark is set and neighbours and style are unchanged,
    // since each of them can alter spacing, form or font.
    if (TestRecordTree(key, false) && before == prevClass_ && after == nextClass_ && style == Argument()) {
        if (line) line->AddWidth(record->extent.width);
    } else {
        SetRecordValueTree(key, 1, false);
        SetArgument(style);
        if (line) {
            line->useWidthB = 1;
            line->widthB = 0;
        }
        prevClass_ = before;
        nextClass_ = after;
        char16_t& current = codes_.empty() ? code_ : codes_[0];
        // Going through the display form first makes the result the same on repeated calls: 2212
        // becomes a hyphen, then 2212 again. It must precede measuring, so that the form measured
        // is the one drawn. A dash set in mathematics returns to text as a hyphen.
        current = (style & 2) ? MathForm(DisplayCode(current)) : DisplayCode(current);

        Extent measured;
        if (drawState && drawState->Facade()) {
            int count = 0;
            const char16_t* chars = DrawnChars(count);
            DrawExtent text;
            // Without a point StackedMarks only measures; Draw passes one to the same call.
            if (style & 2) text = MathLayout::StackedMarks(*drawState, CharFont(*drawState, style, chars[0]), chars, count, nullptr);
            else drawState->Facade()->TextExtent(text, key, CharFont(*drawState, style, chars[0]), chars, count);
            const std::int32_t shift = VerticalShift(drawState, style);
            measured.height = text.height + shift;
            measured.depth = text.depth - shift;
            measured.width = text.width;
        }
        std::int32_t spaceBefore = 0;
        std::int32_t spaceAfter = 0;
        const int mathStyle = style >> 8;
        // The high byte of the style must be 1 to 4: 0x0102 gets class spacing, 0x0002 does not.
        // Characters of class 0 get none either.
        if (charClass_ != 0 && (style & 2) && mathStyle >= 1 && mathStyle <= 4) {
            MathLayout::ClassSpacing(prevClass_, charClass_, nextClass_, spaceBefore, spaceAfter, style, drawState);
            measured.width += spaceBefore + spaceAfter;
        }
        // The width includes both spaces, so the leading one is kept apart for Draw. A glyph 500
        // wide with 100 on each side takes 700 and is drawn 100 to the right of the origin.
        record->SetValue1(spaceBefore);
        record->SetExtent(measured, 1);
    }
    if (extent) extent->Set(*record->GetExtent(), 0, charClass_, 0);
}

void SpecCharNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    // Without a record the character is drawn at the origin itself and takes no width.
    const std::int32_t width = record ? record->extent.width : 0;
    if (state && state->Facade()) {
        int count = 0;
        const char16_t* chars = DrawnChars(count);
        // Uses the stored argument, which PlaceOnLine set to the style it measured with, so shift
        // and font agree with the extent.
        const std::int32_t shift = VerticalShift(state, Argument());
        DrawPoint point{origin.x + (record ? record->Value1() : 0), origin.y - shift};
        const int font = CharFont(*state, Argument(), chars[0]);
        if (Argument() & 2) MathLayout::StackedMarks(*state, font, chars, count, &point);
        else state->Facade()->DrawChars(state->Key(), font, point, chars, count);
    }
    origin.x += width;
    // The pending skip is settled against the room: skip 30, room 100 and width 20 leave room 110
    // and skip 0.
    room += skip - width;
    skip = 0;
}

// ---- Writing ----------------------------------------------------------------------------------------

int SpecCharNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    // The units are compared because typing or a request may have changed the character since it
    // was read; the old source would then write the wrong one.
    if (kept_ && !InMath() && kept_->Matches(HeldUnits(code_, codes_))) {
        const std::string& source = kept_->Source();
        buffer.Append(source.data(), static_cast<std::uint32_t>(source.size()));
        // A control word needs a separator, as TeX would read a following letter as part of its
        // name.
        state.separator = kept_->EndsInControlWord() ? 2 : 0;
        return static_cast<int>(buffer.GetLength());
    }
    const MarkupServices& services = GetMarkupServices();
    char16_t c = Current();
    // Display forms are written as the text characters they stand for.
    if (InMath()) c = DisplayCode(c);
    // LaTeX takes a star right after some commands, such as a line break, as their star form;
    // braces keep it a plain character.
    const bool brace = !InMath() && c == u'*' && state.first != 0;
    if (brace) buffer.AppendByte('{');
    // The writers take the mode: a symbol has its name only in mathematics.
    const int mode = InMath() ? 1 : 0;
    // Marks are written before the base, as a TeX accent command stands before the letter it
    // applies to.
    if (codes_.size() > 1) services.AppendAccentedAsTeX(buffer, codes_.data() + 1, static_cast<int>(codes_.size()) - 1, mode, InMath());
    services.AppendTextAsTeX(buffer, c, mode);
    if (brace) buffer.AppendByte('}');
    state.separator = 0;
    // The result is the length of the whole buffer, not of the part added here.
    return static_cast<int>(buffer.GetLength());
}

// Until this has run, the factory does not have MakeSpecChar as its maker for this node class.
void RegisterSpecCharNodeMaker() { SetNodeMaker(NodeClass::SpecChar, &MakeSpecChar); }
