/*
 * Turns a type number into a paragraph node for a space, a break or a rule, and carries that node
 * through reading, layout, drawing, saving and change requests. The node answers questions about
 * its type from switches on the number and hands glue, penalties, extents and measuring to a
 * SpaceKind object, so the number and the object's class have to change together. ReadContent
 * fills the object from markup, or keeps a length it cannot measure as text in lineSpace_, and
 * GetRangeText writes the same forms back. PlaceOnLine measures into a record for the drawing key;
 * until then GetExtent and Draw have nothing to report. ApplySpec swaps type and object in place
 * and clears the measured state, so the next placing measures again.
 */
#include "SpaceNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "RequestRouting.h"
#include "SpaceSpec.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "RequestCodes.h"

namespace {

// Request codes a space answers.
constexpr std::int32_t kTagFlagBlankRuns = 0x200;
// The factory's structure type of a space.
constexpr std::int32_t kSpaceStructure = 10;

// Private codes of the space control words (the character-name table gives
// their names).
constexpr std::uint16_t kCodeUnbreakableThin = 0xF675;
constexpr std::uint16_t kCodeNegativeThin = 0xF676;
constexpr std::uint16_t kCodeFillWord = 0xF6CB;
constexpr std::uint16_t kCodeFillFactor = 0xF6CC;

// The FilOrder a stretch must have before AppendGlue writes it as a fill word; a stretch of
// another order goes out in the glue's text form.
constexpr std::int32_t kFillOrder = 2;
constexpr std::int32_t kFactorMin = 65;  // about 0.001
constexpr std::int32_t kFactorMax = 6553600;  // 100.0
// One in 16.16 fixed point, the scale of the values given to SetStretch and SetNatural.
constexpr std::int32_t kUnitFactor = 0x10000;

// The control word of a private code as the writer emits it: "\" and the
// name from the character-name table, and the separating blank when asked.
// A control symbol (a name that does not end in a letter, such as ",")
// ends itself: a blank after it would be read as a space of its own, so
// none is written. A code the table does not name writes nothing. True
// when the separating blank was written.
bool AppendCharAsTeX(ByteBuffer& buffer, std::uint16_t code, bool blank)
{
    TextString name;
    int font = 0;
    // Tested before the backslash goes out, so an unnamed code cannot leave a lone "\" in the
    // text. It also guarantees that the last character read below exists.
    if (!GetMarkupServices().CharToEntry(code, &name, font) || name.IsEmpty()) return false;
    buffer.AppendByte('\\');
    buffer.AppendText(name.c_str());
    const char last = name[name.GetLength() - 1];
    const bool letter = (last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z');
    if (!blank || !letter) return false;
    buffer.AppendByte(' ');
    return true;
}

// The control word of a type that writes only its word (0 for none).
std::uint16_t PlainWordCode(std::int32_t type)
{
    switch (type) {
    case 3: return 0xF677;
    case 4: return 0xF678;
    case 23: return 0xF67B;
    case 25: return 0xF67D;
    case 26: return 0xF67E;
    case 27: return 0xF67F;
    case 29: return 0xF681;
    case 30: return 0xF682;
    case 31: return 0xF683;
    case 32: return 0xF684;
    case 33: return 0xF685;
    case 36: return 0xF687;
    case 40: return 0xF68C;
    case 41: return 0xF68D;
    default: return 0;
    }
}

void AppendText(ByteBuffer& buffer, const TextString& text) { buffer.Append(text.c_str(), text.GetLength()); }

// The glue of types 21, 23 and 28: a pure fill as the fill words, any
// other glue in its text form.
void AppendGlue(ByteBuffer& buffer, const TexGlue& glue)
{
    const TexDimension& stretch = glue.Stretch();
    if (glue.Natural().Value() == 0 && stretch.Value() != 0 && stretch.FilOrder() == kFillOrder) {
        // Exactly one unit of fill has a word of its own; other amounts need the factor word with
        // its number.
        if (stretch.Value() == kUnitFactor) {
            AppendCharAsTeX(buffer, kCodeFillWord, false);
            return;
        }
        AppendCharAsTeX(buffer, kCodeFillFactor, false);
        char number[40];
        // A stretch of 98304 is written as {1.5}. Sixteen digits are enough for ReadFillFactor to
        // round back to the same 16.16 value: 65 goes out as 0.0009918212890625 and returns as 65.
        std::snprintf(number, sizeof number, "{%.16g}", stretch.Value() / 65536.0);
        buffer.AppendText(number);
        return;
    }
    TextString text;
    glue.Format(text, false);
    AppendText(buffer, text);
}

void AppendDimension(ByteBuffer& buffer, const DimenValue& value)
{
    char text[32];
    value.FormatInto(text, sizeof text, false);
    buffer.AppendText(text);
}

// ---- Reading the argument ------------------------------------------------------------

enum class GroupRead { kFound, kMissing, kUnclosed };

// The next "{...}" or "[...]" group from at, after blanks only: anything
// else before it means there is no group (nothing is skipped over in
// search of one). On a find, at moves past the closer.
GroupRead ReadArgumentGroup(const char* text, int length, int& at, TextString& content)
{
    // Works on a local position, so kMissing leaves the caller's at where it was. In "  {2pt}" the
    // opener is found at 2 and the closer at 6; the content is the three characters between them
    // and at becomes 7.
    int p = at;
    while (p < length && static_cast<unsigned char>(text[p]) <= ' ') ++p;
    if (p >= length || (text[p] != '{' && text[p] != '[')) return GroupRead::kMissing;
    const char opener = text[p];
    const char closer = opener == '{' ? '}' : ']';
    int depth = 0;
    for (int i = p; i < length; ++i) {
        const char c = text[i];
        // An escaped character is passed over together with its backslash, so "\}" inside the
        // group neither closes it nor counts as nesting.
        if (c == '\\' && i + 1 < length) {
            ++i;
            continue;
        }
        // Depth counts brackets of the opener's own sort, so a stray "[" inside "{...}" does not
        // keep the group open.
        if (c == opener) {
            ++depth;
        } else if (c == closer && --depth == 0) {
            content = TextString(text + p + 1, i - p - 1);
            at = i + 1;
            return GroupRead::kFound;
        }
    }
    // An unclosed group uses up the rest of the text. A caller that may still decline the group
    // has to pass a copy of its position, as the type 37 branch of ReadContent does.
    at = length;
    return GroupRead::kUnclosed;
}

bool HoldsNonBlank(const TextString& text)
{
    // The cast matters: bytes above 0x7F would be negative where char is signed and would pass for
    // blanks. Control characters do count as blanks here.
    for (int i = 0; i < text.GetLength(); ++i) {
        if (static_cast<unsigned char>(text[i]) > ' ') return true;
    }
    return false;
}

// A dimension or glue text starts with a number (blanks skipped); an empty
// text is 0 pt.
bool LooksLikeDimension(const TextString& text)
{
    int i = 0;
    while (i < text.GetLength() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= text.GetLength()) return true;
    // Looks at the first character alone, so "2 words" passes as well; what follows the number is
    // left to the parser. A comma is let through beside the point.
    const char c = text[i];
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+';
}

// A length as TeX takes it after a line break: a dimension ("2pt",
// "1.5\baselineskip") or one length command ("\medskipamount"); blank is
// none.
bool IsLengthText(const TextString& text)
{
    // Has to come first, because LooksLikeDimension accepts a blank text as 0 pt while a blank
    // text here means that no length was given.
    if (!HoldsNonBlank(text)) return false;
    if (LooksLikeDimension(text)) return true;
    int i = 0;
    while (i < text.GetLength() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= text.GetLength() || text[i] != '\\') return false;
    ++i;
    const int wordStart = i;
    while (i < text.GetLength() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
    // A backslash without a letter after it, such as "\,", is a control symbol and not a length
    // command.
    if (i == wordStart) return false;
    // Only blanks may follow the command: "\medskipamount " is a length, "\medskipamount x" is
    // ordinary text in braces and must stay in the paragraph.
    return !HoldsNonBlank(TextString(text.c_str() + i, text.GetLength() - i));
}

// The stretch factor of the fill-factor word: a decimal number kept
// within 0.001 and 100.0.
std::int32_t ReadFillFactor(const TextString& text, bool& ok)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    // strtod leaves end at start when it finds no number, which tells an unreadable text apart
    // from a real 0. Text after a number is ignored.
    ok = end != start;
    if (!ok) return 0;
    // Written as a negated comparison so that NaN, for which every ordering test is false, ends up
    // here too and does not reach the integer cast below.
    if (!(value <= 100.0)) return kFactorMax;  // too large, or not a number
    // Adding a half rounds to the nearest 16.16 step: 1.5 gives 98304.5 and is cut to 98304. Zero
    // and negative numbers fall below the minimum and become 65.
    const double scaled = value * 65536.0 + 0.5;
    if (scaled < kFactorMin) return kFactorMin;
    return static_cast<std::int32_t>(scaled);
}

}  // namespace

// Meant for control symbols, which end themselves; callers therefore leave the separator at 0
// after it.
void AppendEscapedChar(ByteBuffer& buffer, char c)
{
    buffer.AppendByte('\\');
    buffer.AppendByte(static_cast<std::uint8_t>(c));
}

// ---- Construction ---------------------------------------------------------------------

SpaceNode::SpaceNode(std::int32_t type, std::uint16_t argument, const SpaceSpec* spec)
    : Element(kKindSpace, argument), type_(type), kind_(MakeKindForType(type))
{
    // The base was built with kKindSpace whatever the type; this corrects it for the unbreakable
    // types.
    UpdateKind();
    // A spec replaces the kind object made in the initializer list; without one that object stays
    // and only receives its default stretch or penalty.
    if (spec) MakeKindFromSpec(spec);
    else SetDefaults();
}

// The kind object is cloned and not shared, so a later SetStarred or ApplySpec on one node leaves
// the other as it was.
SpaceNode::SpaceNode(const SpaceNode& other)
    : Element(other), type_(other.type_), kind_(other.kind_->Clone()), lineSpace_(other.lineSpace_),
      noBreakCharacter_(other.noBreakCharacter_)
{}

SpaceNode::~SpaceNode() = default;

std::unique_ptr<Element> SpaceNode::Clone(DocumentContext*) const { return std::make_unique<SpaceNode>(*this); }

// A ListRecord and not a plain KeyedRecord, because the kinds keep a justification share, a
// vertical amount and a depth in its extra words.
std::unique_ptr<KeyedRecord> SpaceNode::NewRecord(DeviceKey key) const { return std::make_unique<ListRecord>(key); }

// Decides between kKindUbSpace and kKindSpace in UpdateKind. This list is separate from the one in
// BreakPenalty: types 5, 18, 19 and 27 stand here but answer 0 there, while 10, 12 and 13 are the
// other way round. A new type has to be weighed for both.
bool SpaceNode::IsUnbreakableType(std::int32_t type)
{
    switch (type) {
    case 2:
    case 5:
    case 7:
    case 8:
    case 9:
    case 11:
    case 18:
    case 19:
    case 20:
    case 27:
    case 35:
    case 42: return true;
    default: return false;
    }
}

// Gives an object for any number, unknown ones included, so kind_ can be used without a null test.
// The grouping is repeated in MakeKindFromSpec, and a type moved in one switch has to move in the
// other: the type 34 code finds its dimensions by casting to RuleSpaceKind.
std::unique_ptr<SpaceKind> SpaceNode::MakeKindForType(std::int32_t type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 10:
    case 14:
    case 17:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: return std::make_unique<GlueSpaceKind>();
    case 12:
    case 13:
    case 35:
    case 36:
    case 37:
    case 38: return std::make_unique<PenaltySpaceKind>();
    case 39: return std::make_unique<BreakSkipSpaceKind>();
    case 40:
    case 41: return std::make_unique<PageBreakSpaceKind>();
    case 20: return std::make_unique<CharSpaceKind>();
    case 28:
    case 31:
    case 32:
    case 33: return std::make_unique<VerticalSpaceKind>();
    case 34: return std::make_unique<RuleSpaceKind>();
    default: return std::make_unique<SpaceKind>();
    }
}

std::int32_t SpaceNode::RequestCodeForType(std::int32_t type)
{
    // Zero means that the type has no properties to show; MakeRequest then returns null and
    // ReqProperties goes unanswered.
    if (type == 10 || type == 11) return 0;
    if (type == 12 || (type >= 35 && type <= 41)) return req::ReqBreakProperties;
    if (type >= 28 && type <= 33) return req::ReqVerticalSpaceProperties;
    if (type == 34) return req::ReqRuleProperties;
    return req::ReqSpaceProperties;
}

// Has to follow each change of type_, since IsSpaceOrDisplayKind, IsWordKind and FindPattern look
// at the stored kind and not at the type.
void SpaceNode::UpdateKind() { SetKind(IsUnbreakableType(type_) ? kKindUbSpace : kKindSpace); }

bool SpaceNode::IsBreakType() const { return type_ == 12 || type_ == 13 || type_ == 35 || (type_ >= 37 && type_ <= 41); }

bool SpaceNode::CanSkipOver() const { return type_ >= 0 && type_ <= 16 && type_ != 2; }

bool SpaceNode::StaysAtLineEnd() const { return !(type_ == 34 || (type_ == 21 && kind_->IsStarred())); }

void SpaceNode::SetDefaults()
{
    // Amounts are 16.16 points, so two points are 131072.
    constexpr std::int32_t kTwoPoints = 2 * kUnitFactor;
    switch (type_) {
    case 0:
    case 1: kind_->SetStretch(kUnitPt, kTwoPoints); break;
    // 218453 / 65536 is 3.3333 pt, ten thirds of a point.
    case 6: kind_->SetStretch(kUnitPt, 218453); break;
    // 87381 / 65536 is 1.3333 pt, four thirds of a point.
    case 14: kind_->SetStretch(kUnitPt, 87381); break;
    case 10:
    case 22: kind_->SetStretch(kUnitFil, kUnitFactor); break;
    case 24: kind_->SetStretch(kUnitFilll, kUnitFactor); break;
    case 25:
    case 26: kind_->SetStretch(kUnitFill, kUnitFactor); break;
    // In TeX's scale 10000 forbids a break and -10000 forces one.
    case 35: kind_->SetPenalty(10000); break;
    case 37:
    case 38:
    case 39: kind_->SetPenalty(-10000); break;
    case 12:
    case 13:
    case 36: kind_->SetPenalty(0); break;
    // These two keep whatever glue their kind object already holds; falling into the default case
    // would set their stretch to 0 pt.
    case 21:
    case 23: break;
    default: kind_->SetStretch(kUnitPt, 0); break;
    }
}

std::unique_ptr<SpaceKind> SpaceNode::MakeDefaultKind() const { return MakeKindForType(type_); }

void SpaceNode::MakeKindFromSpec(const SpaceSpec* spec)
{
    if (!spec) return;
    lineSpace_.Empty();  // a length set anew replaces the one as written
    switch (type_) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 10:
    case 14:
    case 17:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: kind_ = GlueSpaceKind::FromSpec(type_, *spec); break;
    case 12:
    case 13:
    case 35:
    case 36:
    case 37:
    // The penalty follows from the type number alone, so the spec is not handed on.
    case 38: kind_ = PenaltySpaceKind::FromSpec(type_); break;
    case 39: kind_ = BreakSkipSpaceKind::FromSpec(type_, *spec); break;
    case 28:
    case 31:
    case 32:
    case 33: kind_ = VerticalSpaceKind::FromSpec(type_, *spec); break;
    case 34: kind_ = RuleSpaceKind::FromSpec(*spec); break;
    // Types without settings, such as 20, 40 and 41, get the same object as without a spec.
    default: kind_ = MakeKindForType(type_); break;
    }
    if (type_ == 35) SetKind(kKindUbSpace);
}

void SpaceNode::ResetRecords()
{
    // Walks the records of every drawing context, not just the current one. The resetting is done
    // by the kind object in place at the time, which is why ApplySpec calls this before it puts in
    // the new one.
    for (KeyedRecord* record = FirstRecord(); record; record = record->next) kind_->ResetRecord(*record);
}

void SpaceNode::SetStarred(std::uint8_t flag) { kind_->SetStarred(flag); }

// ---- Answers by type -------------------------------------------------------------------

std::int16_t SpaceNode::BreakPenalty()
{
    switch (type_) {
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 28:
    case 31:
    case 32:
    case 33:
    case 35:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42: return 10000;
    default: break;
    }
    // The glue types derive their answer from FillWeight. The weight starts at 0, so a kind that
    // does not fill it in answers 0; the result is narrowed to 16 bits.
    if (type_ >= 21 && type_ <= 26) {
        std::int32_t weight = 0;
        kind_->FillWeight(weight);
        return static_cast<std::int16_t>(weight);
    }
    return 0;
}

std::int16_t SpaceNode::PenaltyAfter()
{
    // Types 37 to 39 answer with the penalty their object holds, which for 37 and 38 may be a
    // softer priority than the forced -10000. Type 40 has no such field to ask and is fixed at
    // -10000; type 41 answers 0.
    if (type_ >= 37 && type_ <= 39) {
        std::int16_t penalty = 0;
        kind_->GetPenalty(penalty);
        return penalty;
    }
    return type_ == 40 ? -10000 : 0;
}

bool SpaceNode::IsSpaceOrDisplayKind(std::int32_t) const
{
    // For the listed types bit value 2 of the argument decides, the bit GetRangeText calls bit1.
    // PlaceOnLine stores the style of the last measuring in the argument, so the answer can change
    // when the style does.
    switch (type_) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 21:
    case 23:
    case 25:
    case 26: return (Argument() & 2) == 0;
    default: return Element::Kind() == kKindSpace;
    }
}

std::int32_t SpaceNode::GetMode()
{
    if (type_ == 7 || type_ == 42) return 1;
    if (type_ >= 37 && type_ <= 39) return 4;
    if (type_ == 27 || type_ == 40 || type_ == 41) return 5;
    return 0;
}

std::uint16_t SpaceNode::JustifyClass(std::int32_t a)
{
    // Zero makes PlaceOnLine add the width to the line at once, anything else holds it back as
    // pending. A type 0 space gives 1 while marks are hidden and 0 while they are shown; type 12
    // gives 2 while hidden.
    if (a != 0 || kind_->IsStarred() || type_ == 10 || type_ == 25 || type_ == 26 || type_ == 34) return 0;
    return type_ == 12 ? 2 : 1;
}

std::uint16_t SpaceNode::JustifyClassFor(TextDrawState* drawState)
{
    bool marks = false;
    if (drawState) {
        // Besides giving the class, this brings the record's shows-marks bit in line with the
        // view, set or cleared as needed. Without a drawing state marks count as hidden and no
        // record is touched.
        marks = GetSpaceViewServices().ShowsMarks(*drawState);
        if (KeyedRecord* record = FindRecord(drawState->Key()))
            record->UpdateFlags(marks ? kSpaceRecordShowsMarks : 0, marks ? 0 : kSpaceRecordShowsMarks);
    }
    return JustifyClass(marks ? 1 : 0);
}

bool SpaceNode::IsWordKind(std::int32_t, std::int32_t) const { return type_ == 12 && Element::Kind() == kKindSpace; }

bool SpaceNode::IsDroppable() const { return type_ == 0; }

std::int32_t SpaceNode::SubKind() const { return type_; }

// ---- Records ---------------------------------------------------------------------------

void SpaceNode::GetExtent(::Extent& out, DeviceKey key)
{
    // Looks the record up without making one: a space not yet placed for this key reports a zero
    // extent.
    const KeyedRecord* record = FindRecord(key);
    if (!record) {
        out = ::Extent{};
        return;
    }
    kind_->Extent(out, *record);
}

void SpaceNode::ContentExtent(::Extent& out, DeviceKey key)
{
    // Same lookup as GetExtent, but asks for what is drawn. The two can differ, as some kinds
    // override VisibleExtent apart from Extent.
    const KeyedRecord* record = FindRecord(key);
    if (!record) {
        out = ::Extent{};
        return;
    }
    kind_->VisibleExtent(out, *record);
}

std::int32_t SpaceNode::RecordValue(DeviceKey key)
{
    ::Extent extent;
    GetExtent(extent, key);
    return extent.width;
}

void SpaceNode::AccumulateLine(DeviceKey key, LineState* line, std::int32_t x, AttrChain*, AttrChain*)
{
    KeyedRecord* record = FindRecord(key);
    if (!record || !line) return;
    // The kind may move the edge, but x came in by value, so that movement ends here; the caller
    // sees the effect only through the line state.
    std::int32_t edge = x;
    kind_->AccumulateLine(*this, *record, *line, edge, 0, 0);
}

void SpaceNode::MarkRecord(DeviceKey key)
{
    if (KeyedRecord* record = FindRecord(key)) kind_->MarkRecord(*record);
}

void SpaceNode::SetDiscarded(DeviceKey key, bool on)
{
    // Merely a request. The next PlaceOnLine turns it into the "seen" bit and clears it, so it has
    // to be made anew for each placing.
    if (KeyedRecord* record = FindRecord(key)) record->UpdateFlags(on ? kSpaceRecordDiscard : 0, on ? 0 : kSpaceRecordDiscard);
}

void SpaceNode::GlueComponent(TexGlue& out, std::int32_t flag)
{
    TexDimension component;
    kind_->StretchComponent(component, flag);
    // Starts from a default glue so that nothing of the caller's old value survives beside the
    // stretch component.
    out = TexGlue();
    out.Stretch() = component;
}

bool SpaceNode::AppendPlainText(ByteBuffer&, PlainTextState& state, AttrChain*, AttrChain*)
{
    // No character goes into the buffer for a space. The node reports through the state: the
    // pending period is forgotten, and a type 12 space of the breakable kind sets the low bit of
    // specialBlank.
    state.endsWithPeriod = 0;
    if (IsWordKind()) state.specialBlank |= 1;
    return true;
}

std::int32_t SpaceNode::FindPattern(Element* pattern, std::int32_t, std::uint32_t, AttrChain*, AttrChain*, AttrChain**, AttrChain**,
                                    DocumentContext*)
{
    const auto* other = dynamic_cast<const SpaceNode*>(pattern);
    if (!other) return 0;
    auto spaceKind = [](std::int32_t kind) { return kind == kKindSpace || kind == kKindUbSpace; };
    if (!spaceKind(Element::Kind()) || !spaceKind(other->Element::Kind())) return 0;
    const std::int32_t a = type_;
    const std::int32_t b = other->type_;
    // Types 0 and 1 stand for each other in a search; other types match only themselves. Amounts
    // are not compared, so two type 21 spaces match whatever their widths.
    return (a == b || (a == 0 && b == 1) || (a == 1 && b == 0)) ? 2 : 0;
}

// ---- Text form -----------------------------------------------------------------------------

int SpaceNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    const std::uint16_t arg = Argument();
    const bool bit0 = (arg & 1) != 0;
    const bool bit1 = (arg & 2) != 0;
    std::uint8_t separator = 0;
    // Remembers whether a separating blank went out. The next node needs to know, because that
    // blank belongs to the control word and would not read back as a space.
    auto word = [&](std::uint16_t code) { separator = AppendCharAsTeX(buffer, code, true) ? 1 : 0; };
    auto priority = [&](std::uint16_t code) {
        std::int16_t penalty = 0;
        kind_->GetPenalty(penalty);
        // The sign is dropped, so 151 and -151 both give "[2]". Any other penalty, the default
        // 10000 or -10000 included, is written as the bare word.
        const int magnitude = penalty < 0 ? -penalty : penalty;
        const char* group = magnitude == 51 ? "[1]" : magnitude == 151 ? "[2]" : magnitude == 301 ? "[3]" : nullptr;
        if (group) {
            AppendCharAsTeX(buffer, code, false);
            buffer.AppendText(group);
        } else {
            word(code);
        }
    };
    // Types 21, 28 (and 23 starred): word, star, the glue in braces.
    auto glueForm = [&](std::uint16_t code) {
        AppendCharAsTeX(buffer, code, false);
        if (kind_->IsStarred()) buffer.AppendByte('*');
        buffer.AppendByte('{');
        // Text kept from reading goes before the measured glue; otherwise a length such as
        // \tabcolsep would be saved as the value the object happens to hold.
        if (!lineSpace_.IsEmpty()) AppendText(buffer, lineSpace_);
        else if (const TexGlue* glue = kind_->Glue()) AppendGlue(buffer, *glue);
        buffer.AppendByte('}');
    };

    switch (type_) {
    case 0:
    case 1: {
        const std::uint32_t length = buffer.GetLength();
        if (state.separator == 1 && bit0) {
            if (length > 0 && buffer.GetData()[length - 1] == ' ') buffer.SetLength(length - 1);
            AppendEscapedChar(buffer, ' ');
        } else if (type_ == 1 || bit1 || (state.separator != 1 && length > 0 && buffer.GetData()[length - 1] == ' ')) {
            // A blank after another space's blank would read back as
            // nothing (two blanks are one), so such a space is written as a
            // control blank and survives the save.
            AppendEscapedChar(buffer, ' ');
        } else {
            buffer.AppendByte(' ');
        }
        break;
    }
    case 2:
        // A space made from the character U+00A0 is written back as that character and not as "~",
        // so the two stay distinct over a save.
        if (noBreakCharacter_) buffer.AppendText("\\U{a0}");
        else buffer.AppendByte('~');
        break;
    case 5:
        if (bit0) word(kCodeUnbreakableThin);
        else AppendEscapedChar(buffer, ',');
        break;
    case 6: AppendEscapedChar(buffer, bit1 ? ';' : ' '); break;
    case 7: AppendEscapedChar(buffer, '/'); break;
    case 8:
        if (bit1) AppendEscapedChar(buffer, '!');
        else word(kCodeNegativeThin);
        break;
    case 9: {
        // "{}" ends a control word as well as its separating blank does:
        // the blank goes, so that "\\word{}" is written as it was read.
        const std::uint32_t length = buffer.GetLength();
        if (state.separator == 1 && length > 0 && buffer.GetData()[length - 1] == ' ') buffer.SetLength(length - 1);
        buffer.AppendText("{}");
        break;
    }
    case 11:
        // Written only inside a state that counts columns; elsewhere this type leaves no text.
        if (bit1 && state.columns > 0) buffer.AppendByte('&');
        break;
    case 12:
        if (bit0) AppendEscapedChar(buffer, '-');
        break;
    case 14:
        if (bit1) AppendEscapedChar(buffer, '>');
        break;
    case 21: glueForm(0xF679); break;
    case 23:
        // With a star this type needs its glue spelled out and borrows the word of type 21;
        // without one its own word says everything.
        if (kind_->IsStarred()) glueForm(0xF679);
        else word(0xF67B);
        break;
    case 28: glueForm(0xF680); break;
    case 34: {
        AppendCharAsTeX(buffer, 0xF686, false);
        buffer.AppendByte('{');
        if (const auto* rule = dynamic_cast<const RuleSpaceKind*>(kind_.get())) {
            // The order is lift, width, height, the order in which ReadContent takes the groups. A
            // zero lift leaves its group empty, which reading accepts as no lift.
            if (rule->lift.Value() != 0) AppendDimension(buffer, rule->lift);
            buffer.AppendText("}{");
            AppendDimension(buffer, rule->width);
            buffer.AppendText("}{");
            AppendDimension(buffer, rule->height);
        } else {
            // Completes the braces around it to "{}{}{}", so the word still has its three groups.
            buffer.AppendText("}{}{");
        }
        buffer.AppendByte('}');
        break;
    }
    case 35: priority(0xF68B); break;
    case 37:
        if (lineSpace_.IsEmpty()) {
            priority(0xF689);
        } else {
            // The group ends the word: no blank between them. A blank
            // after the group ends the break as it ends a control word.
            AppendCharAsTeX(buffer, 0xF689, false);
            buffer.AppendByte('{');
            AppendText(buffer, lineSpace_);
            buffer.AppendText("} ");
            separator = 1;
        }
        break;
    case 38: priority(0xF68A); break;
    case 39: {
        AppendCharAsTeX(buffer, 0xF688, false);
        if (kind_->IsStarred()) buffer.AppendByte('*');
        buffer.AppendByte('{');
        const TexGlue* glue = kind_->Glue();
        // A glue with all three parts zero leaves the braces empty, which LooksLikeDimension
        // accepts on reading. Format is used here and not AppendGlue, because the type 39 branch
        // of ReadContent does not understand the fill words.
        if (glue && (glue->Natural().Value() != 0 || glue->Stretch().Value() != 0 || glue->Shrink().Value() != 0)) {
            TextString text;
            glue->Format(text, false);
            AppendText(buffer, text);
        }
        buffer.AppendByte('}');
        break;
    }
    case 42:
        if (bit1) buffer.AppendByte('@');
        break;
    default:
        // Types without a word, such as 10 and 22, write nothing.
        if (const std::uint16_t code = PlainWordCode(type_)) word(code);
        break;
    }
    // Stored on each pass, also when nothing was written, so an earlier word's separator does not
    // reach past this node.
    state.separator = separator;
    // The length of the whole buffer, not the number of bytes this node added.
    return static_cast<int>(buffer.GetLength());
}

// ---- Reading ---------------------------------------------------------------------------------

std::uint16_t SpaceNode::ReadContent(DocumentContext*, std::uint16_t, TextRun* scanner)
{
    if (!scanner) return kReadOk;
    const char* text = scanner->Text();
    const int length = scanner->Length();
    int at = scanner->Position();
    // Every exit below goes through this. It captures at by reference and stores it in the
    // scanner; a plain return would make the caller read the same text again.
    auto finish = [&](std::uint16_t code) {
        scanner->SetPosition(at);
        return code;
    };

    // The star is taken before any branching by type, so it has to stand directly at the scan
    // position, with no blank before it.
    if (at < length && text[at] == '*') {
        kind_->SetStarred(1);
        ++at;
    }

    if (type_ == 37) {
        // A line break's extra space follows it at once as a group; taken
        // as text it would be shown as words ("2pt"). A group after the
        // word's blank is the paragraph's own.
        SetDefaults();
        // A copy of the position: ReadArgumentGroup moves it even for an unclosed group, and at
        // may advance only once the group has proved to be a length. Otherwise "{some words}"
        // after a break would vanish from the paragraph.
        int end = at;
        TextString space;
        const bool adjacent = at > 0 && text[at - 1] != ' ';
        if (adjacent && at < length && text[at] == '{' && ReadArgumentGroup(text, length, end, space) == GroupRead::kFound &&
            IsLengthText(space)) {
            lineSpace_ = space;
            at = end;
            // The blank after it ends the break, as after a control word:
            // TeX drops it at the start of the next line.
            if (at < length && text[at] == ' ') ++at;
        }
        return finish(kReadOk);
    }

    if (type_ == 35 || type_ == 38) {
        // The priority is optional and must touch the word; a blank before "[" makes the bracket
        // ordinary text.
        if (at >= length || text[at] != '[') {
            SetDefaults();
            return finish(kReadOk);
        }
        int close = at + 1;
        while (close < length && text[close] != ']') ++close;
        if (close >= length) {
            // No closing bracket: the priority cannot be told from the rest
            // of the paragraph, so nothing more is taken.
            SetDefaults();
            return finish(kReadMalformed);
        }
        // In "[2]x" with at at 0 the closer is at 2, the priority is "2" and at moves to 3.
        // Brackets are not nested here: the first "]" closes.
        const TextString priority(text + at + 1, close - at - 1);
        at = close + 1;
        // "[]" is consumed but changes nothing, so the penalty the object was made with stays.
        if (!priority.IsEmpty()) {
            int position = 0;
            kind_->ParseArgument(*this, priority, position);
        }
        return finish(kReadOk);
    }

    TextString group;
    // From here on the group is required. A missing one leaves the position where it was after the
    // star, an unclosed one moves it to the end of the text.
    switch (ReadArgumentGroup(text, length, at, group)) {
    case GroupRead::kMissing: return finish(kReadMalformed);
    case GroupRead::kUnclosed: return finish(kReadMalformed);
    case GroupRead::kFound: break;
    }

    if (type_ == 21 || type_ == 28) {
        int p = 0;
        while (p < group.GetLength() && static_cast<unsigned char>(group[p]) < '!') ++p;
        if (p < group.GetLength() && group[p] == '\\') {
            int q = p + 1;
            while (q < group.GetLength() && ((group[q] >= 'a' && group[q] <= 'z') || (group[q] >= 'A' && group[q] <= 'Z'))) ++q;
            int font = 0;
            // The name goes in without its backslash. The codes that come back are the ones
            // AppendGlue writes, which closes the round trip for fill glue.
            const std::uint16_t code = GetMarkupServices().NameToChar(group.c_str() + p + 1, q - p - 1, font);
            if (code == kCodeFillWord) {
                // Natural part 0 and a fill stretch are what AppendGlue looks for; a leftover
                // natural part would send the glue out in its text form.
                kind_->SetNatural(kUnitPt, 0);
                kind_->SetStretch(kUnitFill, kUnitFactor);
            } else if (code == kCodeFillFactor) {
                // Stays 0 when the word has no number group. A number that is read cannot give 0,
                // since ReadFillFactor holds it at 65 or more.
                std::int32_t factor = 0;
                TextString number;
                const GroupRead read = ReadArgumentGroup(group.c_str(), group.GetLength(), q, number);
                if (read == GroupRead::kUnclosed) return finish(kReadMalformed);
                if (read == GroupRead::kFound) {
                    bool ok = false;
                    factor = ReadFillFactor(number, ok);
                    if (!ok) return finish(kReadProblem);
                }
                kind_->SetNatural(kUnitPt, 0);
                kind_->SetStretch(kUnitFill, factor);
            } else {
                // A length the editor cannot measure (a register such as
                // \tabcolsep): kept as written, or it was saved as 0pt.
                lineSpace_ = group;
            }
            return finish(kReadOk);
        }
        if (group.Find('\\') >= 0) {
            // A multiple of a register (-1\baselineskip, 0.5\textwidth):
            // kept as written; measured, the register's unit was taken for
            // the default one (-1bp).
            lineSpace_ = group;
            return finish(kReadOk);
        }
        // An empty group passes as 0 pt. Text that starts with anything but a number is refused
        // before it reaches the parser.
        if (!LooksLikeDimension(group)) return finish(kReadProblem);
        int position = 0;
        kind_->ParseArgument(*this, group, position);
        return finish(kReadOk);
    }

    if (type_ == 34) {
        auto* rule = dynamic_cast<RuleSpaceKind*>(kind_.get());
        if (!rule) return finish(kReadOk);
        // A blank first group means no lift and leaves the field at its default.
        if (HoldsNonBlank(group)) {
            if (!LooksLikeDimension(group)) return finish(kReadProblem);
            rule->lift = DimenValue(group, 0);
        }
        // Width before height, as GetRangeText writes them. Each is stored as soon as it is read,
        // so a bad height still leaves the new width in place.
        for (DimenValue* target : {&rule->width, &rule->height}) {
            TextString value;
            const GroupRead read = ReadArgumentGroup(text, length, at, value);
            if (read != GroupRead::kFound) return finish(kReadMalformed);
            if (!LooksLikeDimension(value)) return finish(kReadProblem);
            *target = DimenValue(value, 0);
        }
        return finish(kReadOk);
    }

    if (type_ == 39) {
        if (!LooksLikeDimension(group)) return finish(kReadProblem);
        int position = 0;
        kind_->ParseArgument(*this, group, position);
    }
    // For types other than those handled above the group has been passed over and its content
    // dropped.
    return finish(kReadOk);
}

// ---- Layout and drawing --------------------------------------------------------------------

void SpaceNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    if (!drawState) return;
    // A record is reused only if it carries the measured mark set below and the style is the one
    // stored in the argument. ApplySpec takes the mark away to force a new measuring.
    const bool measure = !TestRecordTree(key, false) || style != Argument();
    KeyedRecord* record = GetRecord(key);
    if (!record) return;
    // The request holds for one placing: it moves into the seen bit, and a placing without a new
    // request clears that bit again.
    if (record->flags & kSpaceRecordDiscard) record->UpdateFlags(kSpaceRecordDiscardSeen, kSpaceRecordDiscard);
    else record->UpdateFlags(0, kSpaceRecordDiscardSeen);

    if (measure) {
        // Stored now so that the next placing in the same style finds it equal and skips the
        // measuring.
        SetArgument(style);
        // Measure is handed the line itself, so this branch does not add the width as the other
        // one does; adding it here as well could count the space twice.
        kind_->Measure(*this, *record, *drawState, style, line);
        if (line) {
            line->useWidthB = 1;
            line->pendingMark = 1;
            line->widthB = 0;
        }
        SetRecordValueTree(key, 1, false);
    } else if (line) {
        ::Extent measured;
        // Already measured: the stored extent is reused and only the justification class is asked
        // again, because the view may have switched its marks since.
        kind_->Extent(measured, *record);
        line->pendingFlags = JustifyClassFor(drawState);
        if (line->pendingFlags != 0) {
            // Width and glue go to the same side, both pending or both straight into the line;
            // splitting them would stretch a space the line does not yet hold.
            line->pendingWidth += measured.width;
            if (line->pendingGlue) kind_->AddGlueTo(*line->pendingGlue);
        } else {
            line->AddWidth(measured.width);
            if (line->glueA) kind_->AddGlueTo(*line->glueA);
        }
        if (type_ == 37 || type_ == 38) line->markA = 1;
        if (type_ == 40 || type_ == 41) line->markB = 1;
    }
    if (extent) {
        ::Extent visible;
        // The caller gets the drawn extent, while the line was advanced by the layout extent.
        kind_->VisibleExtent(visible, *record);
        extent->Set(visible, 0, 0, 0);
    }
}

void SpaceNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    if (!state) return;
    // Without a record for this context nothing is drawn and origin, skip and room stay as they
    // were.
    const KeyedRecord* record = FindRecord(state->Key());
    if (!record) return;
    ::Extent extent;
    kind_->Extent(extent, *record);
    const std::int32_t w = extent.width;
    DrawFacade* facade = state->Facade();
    if (type_ == 34) {
        // The rule's box, raised by its lift; a strut (no width or no height)
        // leaves no ink.
        const auto* rule = dynamic_cast<const RuleSpaceKind*>(kind_.get());
        const DrawExtent ink = rule ? rule->Ink(*state) : DrawExtent{};
        if (facade && ink.width > 0) facade->DrawRule(state->Key(), origin, ink, PenRecord{}, 0, 0);
    } else if (type_ == 25) {
        if (facade) {
            // The rule runs over the width the layout gave the space, so it grows with the stretch
            // of its fill.
            const DrawExtent rule{1, 0, w};
            facade->DrawRule(state->Key(), origin, rule, PenRecord{}, 0, 0);
        }
    } else if (type_ == 26) {
        if (facade) {
            DrawExtent one, two;
            facade->TextExtent(one, state->Key(), state->Font(), u".", 1);
            facade->TextExtent(two, state->Key(), state->Font(), u"..", 2);
            // The advance from one dot to the next, taken from the difference so that it includes
            // any spacing the font puts between them. With 3 for "." and 7 for ".." the step is 4,
            // and a width of 20 gives 17 / 4 + 1 = 5 dots, which take 19.
            const std::int32_t step = two.width - one.width;
            // A font whose dots take no room gives no count.
            const std::int32_t count = step > 0 ? (w - one.width) / step + 1 : 0;
            if (count >= 1) {
                std::u16string dots(static_cast<size_t>(count), u'.');
                facade->DrawTextRun(*state, origin, dots.data(), count);
            }
        }
    } else {
        GetSpaceViewServices().DrawSpace(*state, origin, extent, type_);
    }
    // Moves the pen by the layout width even if nothing was drawn, so the next node starts in the
    // right place.
    origin.x += w;
    // The caller's skip is given back to the room once and then cleared. With room 100, skip 5 and
    // width 20 the room becomes 85.
    room += skip - w;
    skip = 0;
}

// ---- Requests ------------------------------------------------------------------------------

std::uint16_t SpaceNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t, DocumentContext* context,
                                        TextDrawState*, bool* modified, int, AttrChain**, std::uint32_t*)
{
    IdPair pair;
    switch (request.Code()) {
    case req::ReqInsertNode: {
        // Only a plain blank set beside a plain blank is of interest. Answer 0 leaves the request
        // to the usual handling, 1 takes it so that no second blank arises.
        if (type_ != 0 || !request.GetPair(0, pair) || pair.First() != kSpaceStructure) return 0;
        // A tag with this flag lets plain blanks follow each other.
        if (context && context->ParagraphTagHasFlags(kTagFlagBlankRuns)) return 0;
        std::int32_t inserted = 0;
        if (!request.GetInteger(1, inserted)) return 1;
        return (inserted == 0 && where != 1) ? 1 : 0;
    }
    case req::ReqModifyObject:
        // The pair must name the space structure with 1 as its second part, the form this node
        // accepts for a change.
        if (where == 2 && request.GetPair(0, pair) && pair.First() == kSpaceStructure && pair.Second() == 1) {
            std::int32_t changes = 0;
            // The counter stays 0 when ApplySpec finds nothing to do, and the paragraph is then
            // not marked as changed.
            const std::uint16_t answer = ApplySpec(request, 0, &changes, 0, 0);
            // The paragraph is changed: a paragraph nothing else had changed
            // since it was read is otherwise saved as it was read.
            if (changes != 0 && modified) *modified = true;
            return answer;
        }
        return 0;
    case req::ReqProperties: {
        if (where != 2) return 0;
        // Null for types 10 and 11, which have no properties request.
        std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
        if (!made) return 0;
        RouteRequest(*made, true);
        return 1;
    }
    case req::ReqQueryObjectKind: return AddToRequest(request, 0, 0, 0) ? 1 : 0;
    default: return 0;
    }
}

std::unique_ptr<EngineRequest> SpaceNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    const std::int32_t code = RequestCodeForType(type_);
    if (code == 0) return nullptr;
    auto request = std::make_unique<EngineRequest>(code, nullptr);
    request->SetInteger(0, 1);
    request->SetInteger(1, type_);
    // Slots 1 and 2 are the ones ApplySpec reads, so a request made here can come back with an
    // edited spec. The request owns the spec and frees it.
    request->SetOwnedPointer(2, std::make_unique<SpaceSpec>(SpaceSpec::FromNode(*this)));
    return request;
}

bool SpaceNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // A filled slot means that another node has already answered; the first answer stands.
    if (request.SlotType(1) != 0) return false;
    request.SetInteger(0, kSpaceStructure);
    request.SetInteger(1, type_);
    return true;
}

std::uint16_t SpaceNode::ApplySpec(EngineRequest& request, std::int32_t, std::int32_t* changes, std::int32_t, std::int32_t)
{
    std::int32_t newType = 0;
    // A request that names no type asks for the plain space, type 0.
    if (!request.GetInteger(1, newType)) newType = 0;
    void* pointer = nullptr;
    if (!request.GetPointer(2, pointer)) pointer = nullptr;
    // The slot is untyped and the cast is unchecked, so a sender must put a SpaceSpec or null
    // there.
    const auto* spec = static_cast<const SpaceSpec*>(pointer);

    const bool special = IsSpecialSpaceType(newType);
    // Asking for the type already held is no change, and changes is left untouched. Special types
    // go on even then, because their spec may carry new amounts.
    if (!special && newType == type_) return 1;
    std::uint16_t answer = 1;
    std::int32_t change = 1;
    // Asked of the old type, so it has to precede the assignment of type_. Replacing a break gives
    // the stronger answer 0x11 and change 4 in place of 1 and 1.
    if (IsBreakType()) {
        answer = 0x11;
        change = 4;
    }
    if (changes) *changes = change;
    // Taken before type, kind and record state change, for the comparison at the end.
    const bool wasBreakPoint = IsSpaceOrDisplayKind();
    type_ = newType;
    // The node no longer stands for the character it was read from; if it becomes type 2 it is
    // written as "~".
    noBreakCharacter_ = false;
    // Takes away the measured mark, so that PlaceOnLine does not reuse an extent that belongs to
    // the old type.
    SetRecordValueTree(0, 0, false);
    UpdateKind();
    if (special) {
        ResetRecords();
        MakeKindFromSpec(spec);
    } else {
        kind_ = MakeDefaultKind();
        // MakeKindFromSpec empties this on the other path. A length left over from the old type
        // would otherwise be written with the new one, as in the group of a type 37 break.
        lineSpace_.Empty();
        SetDefaults();
    }
    // Has to come after UpdateKind, since for many types the answer rests on the stored kind. It
    // adds 0x10 when the node starts or stops counting as a space; after a break that bit is
    // already set.
    if (IsSpaceOrDisplayKind() != wasBreakPoint) answer |= 0x10;
    return answer;
}

// ---- Factory ---------------------------------------------------------------------------------

namespace {

std::unique_ptr<Element> MakeSpace(NodeSeed& seed)
{
    const auto* spec = static_cast<const SpaceSpec*>(seed.pointer);
    // The second value of the seed is the type. A null spec makes the constructor use the type's
    // defaults.
    auto node = std::make_unique<SpaceNode>(seed.values[1], seed.style, spec);
    if (seed.flag) node->SetStarred(1);
    if (seed.charCount == 1 && seed.chars[0] == 0x00A0) node->SetNoBreakCharacter(true);
    // A line break read from the text ("\\"): the factory passes over its
    // star after the node is made, so the node takes it here.
    if (seed.scanner && seed.code == 0 && node->Type() == 39) {
        const TextRun& scanner = *seed.scanner;
        // The position is only looked at, not moved, since the factory passes over the star
        // itself.
        if (scanner.Position() < scanner.Length() && scanner.Text()[scanner.Position()] == '*') node->SetStarred(1);
    }
    return node;
}

}  // namespace

// Has to run before the factory is asked for a space, as this is what ties NodeClass::Space to
// MakeSpace.
void RegisterSpaceNodeMaker() { SetNodeMaker(NodeClass::Space, &MakeSpace); }
