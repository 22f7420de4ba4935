/*
 * Keeps, edits, measures and draws a form field. Its attributes live in data_, filled from native
 * text by ReadContent or from a request by SetFromRequest, and GetRangeText writes them back. Text
 * areas and rich fields also own an editable list, content_; a position inside it is a link to
 * this node with index 1 followed by the list's own position. PlaceOnLine stores size, margin and
 * inset in a record per drawing context, and drawing and hit testing rely on that record, so
 * layout has to come first. Edits of the list are carried into data_->value by SyncValue, and
 * changes are reported through Notify.
 */
#include "text/FormFieldNode.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "AsciiText.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "ComputeOperations.h"
#include "DimenDevice.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EditContext.h"
#include "EngineRequest.h"
#include "FileSpec.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "OptionSlots.h"
#include "RequestRouting.h"
#include "TextConvert.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "text/ObjectAppearance.h"
#include "text/ObjectText.h"
#include "FontMetricIds.h"
#include "TagPropertyIds.h"
#include "RequestCodes.h"

using namespace formfield;

namespace {

constexpr std::int32_t kReqClick = req::ReqNodeAction121;
constexpr std::int32_t kFieldStructure = 21;
// Limits only what a text field shows; the stored value keeps its full length.
constexpr int kMaxShownField = 120;

constexpr std::int32_t kDetailNew = 1;
constexpr std::int32_t kDetailChanged = 3;
constexpr std::int32_t kDetailClick = 7;

struct TypeName {
    std::int32_t type;
    const char* text;
};
// Serves both directions. TypeFromText compares with what TypeText returns and not with these
// literals, so a name written by GetRangeText is recognized again even if UiText supplies another
// wording.
constexpr TypeName kTypeNames[] = {
    {kCheckBox, "CHECKBOX"}, {kTextField, "TEXT"},    {kImageButton, "IMAGE"},  {kTextArea, "TEXTAREA"},
    {kRadioButton, "RADIO"}, {kPushButton, "BUTTON"}, {kRichInput, "RICHTEXT"},
};

using asciitext::IsBlank;

// Gives 0 without a state or facade, so a measurement without a device goes through with zero
// rules and insets. The font is realized before Font() is read.
std::int32_t Metric(TextDrawState* state, int id)
{
    if (!state || !state->Facade()) return 0;
    state->RealizeFont();
    return state->Facade()->FontMetric(state->Key(), state->Font(), id);
}

std::int32_t Notify(DocumentContext* context, std::int32_t detail, FormFieldData* data, void* extra = nullptr)
{
    return objtext::Notify(context, objtext::kChangeFormFields, detail, data, extra);
}

}  // namespace

// Value and source exclude each other here: a new source empties the value. An empty text is
// ignored and leaves both as they were.
void FormFieldData::SetSource(const TextString& text)
{
    if (text.IsEmpty()) return;
    source = text;
    value.Empty();
}

// ---- Types and attributes ---------------------------------------------------------------------------------

TextString formfield::TypeText(std::int32_t type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return objtext::UiText(static_cast<unsigned>(type), t.text);
    return TextString();
}

// Ignores case and gives 0 for an unknown name, the type that ReadContent reports as a problem.
std::int32_t formfield::TypeFromText(const TextString& text)
{
    for (const TypeName& t : kTypeNames)
        if (TypeText(t.type).CompareNoCase(text.c_str()) == 0) return t.type;
    return 0;
}

// Reads one tag with a single cursor i: the opening bracket, a tag word that is dropped, then
// attributes up to the closing bracket. TYPE="TEXT" CHECKED gives one pair and one bare name. On
// malformed text the answer is false, but the attributes read so far stay in out.
bool formfield::ParseFieldAttributes(const TextString& text, AttributeList& out)
{
    out.Clear();
    const char* s = text.c_str();
    const int n = text.GetLength();
    int i = 0;
    auto skip = [&] {
        while (i < n && IsBlank(s[i])) ++i;
    };
    // Returns an empty text when the cursor already stands on a blank or a delimiter. The callers
    // treat that as malformed, which also keeps the loop below from running on the spot.
    auto word = [&] {
        const int start = i;
        while (i < n && !IsBlank(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '"' && s[i] != '<') ++i;
        return TextString(s + start, i - start);
    };
    skip();
    if (i >= n || s[i] != '<') return false;
    ++i;
    if (word().IsEmpty()) return false;
    for (;;) {
        skip();
        if (i >= n) return false;
        if (s[i] == '>') return true;
        const TextString key = word();
        if (key.IsEmpty()) return false;
        skip();
        if (i < n && s[i] == '=') {
            ++i;
            skip();
            if (i < n && s[i] == '"') {
                // A quoted value runs to the next quote, so it may be empty or hold blanks and
                // brackets, but no quote of its own. An unquoted value must have at least one
                // character.
                const int start = ++i;
                while (i < n && s[i] != '"') ++i;
                if (i >= n) return false;
                out.Add(key, TextString(s + start, i - start));
                ++i;
            } else {
                const TextString value = word();
                if (value.IsEmpty()) return false;
                out.Add(key, value);
            }
        } else {
            // An attribute without an equals sign is kept as a name alone, the way CHECKED, GRADE
            // and MATH are written.
            out.AddName(key);
        }
    }
}

// ---- Life ---------------------------------------------------------------------------------------------------

FormFieldNode::FormFieldNode(std::uint16_t argument) : Element(kKindWyrInput, argument) {}

FormFieldNode::FormFieldNode(DocumentContext* context, std::uint16_t argument, EngineRequest& request, TextDrawState* state)
    : Element(kKindWyrInput, argument)
{
    SetFromRequest(request, context, state);
}

FormFieldNode::FormFieldNode(const FormFieldNode& other, DocumentContext* context) : Element(other)
{
    if (other.font_) font_ = other.font_->Clone();
    if (other.box_) box_ = std::make_unique<DimenTriple>(*other.box_);
    if (other.data_) data_ = std::make_unique<FormFieldData>(*other.data_);
    if (other.content_) {
        // The clone is kept only if it really is a ListNode. It must be released before content_
        // takes it, or two owners would delete it; any other node is deleted by clone.
        std::unique_ptr<Element> clone = other.content_->Clone(context);
        if (auto* list = dynamic_cast<ListNode*>(clone.get())) {
            clone.release();
            content_.reset(list);
        }
    }
    if (other.tag_) tag_ = std::make_unique<TagRef>(*other.tag_);
    // The copy has a data record of its own, so listeners are told of a new field.
    if (data_) Notify(context, kDetailNew, data_.get());
}

FormFieldNode::~FormFieldNode() = default;

std::unique_ptr<Element> FormFieldNode::Clone(DocumentContext* context) const { return std::make_unique<FormFieldNode>(*this, context); }

// The field needs a record with two extra values: the first holds the picture margin, the second
// the inset of the content.
std::unique_ptr<KeyedRecord> FormFieldNode::NewRecord(DeviceKey key) const { return std::make_unique<KeyedValueRecord>(key); }

// Layout and drawing tell three groups apart: types with an editable list, types drawn as one line
// of text (IsTextLike), and the rest, shown as pictures.
bool FormFieldNode::HasContentKind() const { return data_ && (data_->type == kTextArea || data_->type == kRichInput); }

bool FormFieldNode::IsTextLike() const { return data_ && (data_->type == kTextField || data_->type == kPushButton); }

// Only a filled list makes the field non-empty. A field shown as a picture or as plain text counts
// as empty.
bool FormFieldNode::IsEmpty() const
{
    if (font_) return true;
    return content_ ? content_->IsEmpty() : true;
}

Element* FormFieldNode::BodyList() const { return content_.get(); }
Element* FormFieldNode::ChildAt(int index) { return index == 1 ? content_.get() : nullptr; }

// In a math field the low byte of the style is kept, except that 1 becomes 2, and the upper byte
// is replaced by 3: 1 gives 0x302, 4 gives 0x304. Applying it again to 0x302 changes nothing, so
// it may be used on an argument that has already been converted.
std::uint16_t FormFieldNode::ChildStyle(std::uint16_t style) const
{
    if (!data_ || !data_->math) return style;
    return static_cast<std::uint16_t>(0x300 + ((style & 0xFF) == 1 ? 2 : (style & 0xFF)));
}

std::int32_t FormFieldNode::RangeDepth(AttrChain* from, AttrChain* to)
{
    if (!content_) return 1;
    // The inner ends are passed on only if both lie inside the content; otherwise the depth is
    // taken for the whole list. The 1 added is the level of the field itself.
    const bool inside = from && to && from->Next() && to->Next();
    return content_->RangeDepth(inside ? from->Next() : nullptr, inside ? to->Next() : nullptr) + 1;
}

AttrChain* FormFieldNode::CreatePosition(std::int32_t atStart, std::int32_t a, std::int32_t b)
{
    if (!content_) return Element::CreatePosition(atStart, a, b);
    if (a || b) return nullptr;
    // Builds the two-link chain that the other methods expect for a place in the content. The
    // caller owns the result.
    auto* position = new AttrChain(this, 1);
    position->SetNext(content_->CreatePosition(atStart, 0, 0));
    return position;
}

std::int32_t FormFieldNode::AttachedWidth(DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    return record ? record->Value1() : 0;
}

void FormFieldNode::SetAttachedFont(std::unique_ptr<FontHandleSet> font) { font_ = std::move(font); }

void FormFieldNode::SetAttachedBox(std::unique_ptr<DimenTriple> box)
{
    if (!box) {
        box_.reset();
    } else if (box_) {
        // An existing box is overwritten in place, so its address stays the same.
        box_->Assign(*box);
    } else {
        box_ = std::move(box);
    }
}

std::int32_t FormFieldNode::AttachedMargin(TextDrawState* state)
{
    const std::int32_t margin = font_ ? Metric(state, fontmetric::kPictureMargin) : 0;
    // The margin is kept in the record so that Draw and PointOnNode use the one that was measured.
    if (state) GetRecord(state->Key())->SetValue1(margin);
    return margin;
}

void FormFieldNode::SetTag(const TagRef* tag) { tag_ = tag ? std::make_unique<TagRef>(*tag) : nullptr; }

bool FormFieldNode::ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end)
{
    if (!HasContentKind()) slots.SetValue(7, 1);
    return Element::ApplyRangeMode(slots, start, end);
}

bool FormFieldNode::ApplyPositionMode(OptionSlots& slots, AttrChain* position)
{
    if (!HasContentKind()) slots.SetValue(7, 1);
    return Element::ApplyPositionMode(slots, position);
}

// ---- Content ----------------------------------------------------------------------------------------------------

void FormFieldNode::MakeContent(std::uint16_t argument, DocumentContext* context, TextRun* like)
{
    // Replaces an existing list, so positions that lead into the old one must not be used
    // afterwards.
    content_ = MakeListOfKind(kKindTextInputList, argument, context, nullptr);
    content_->SetArgument(argument);
    // Only the value of a rich field is parsed into nodes here. The list must already carry its
    // argument when they are placed.
    if (data_->type != kRichInput || data_->value.IsEmpty()) return;
    std::unique_ptr<Element> list = objtext::ParseMarkup(data_->value, context, 1, like);
    // The released nodes pass into the content's ownership.
    if (list) content_->PlaceNodes(list.release(), 1, context, nullptr, 0, false, false, false);
}

TextString FormFieldNode::ContentText() const
{
    if (!content_) return TextString();
    // Bit 2 of the argument marks mathematics. An empty math list is written as a pair of dollar
    // signs, so its text still differs from that of an empty text list.
    const bool math = (content_->Argument() & 2) != 0;
    if (content_->IsEmpty()) return math ? TextString("$$") : TextString();
    return objtext::ListText(content_.get(), math);
}

// Has to follow each edit of the list, or the stored value and the listeners fall behind. If the
// text has not changed nothing is reported, so extra calls are harmless.
void FormFieldNode::SyncValue(DocumentContext* context)
{
    if (!HasContentKind() || !data_) return;
    const TextString text = ContentText();
    if (text == data_->value) return;
    data_->value = text;
    data_->source.Empty();
    Notify(context, kDetailChanged, data_.get());
}

TextString FormFieldNode::ShownText() const
{
    if (!data_) return TextString();
    // Escapes are converted before the cut, so the limit counts characters as shown and cannot
    // split an escape. A push button is not cut.
    TextString text = EscapesToCodePage(data_->value);
    if (data_->type == kTextField && text.GetLength() > kMaxShownField) text = text.Left(kMaxShownField);
    return text;
}

// ---- Native text ------------------------------------------------------------------------------------------------

std::uint16_t FormFieldNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    TextString group;
    if (!objtext::ReadBracedArgument(*scanner, group, false, true)) return kReadMalformed;
    AttributeList pairs;
    // The result is not needed: attributes read before a malformed spot still count, and the test
    // of type and name at the end decides whether the field is usable.
    formfield::ParseFieldAttributes(group, pairs);
    data_ = std::make_unique<FormFieldData>();
    for (const AttributeNode* pair = pairs.Head(); pair; pair = pair->next) {
        const TextString& key = pair->name;
        // Keys are compared without regard to case, and a key that is not listed is passed over.
        // Order matters for two of them: a non-empty SRC empties a VALUE read before it.
        if (key.CompareNoCase("NAME") == 0) data_->name = pair->value;
        else if (key.CompareNoCase("VALUE") == 0) data_->value = pair->value;
        else if (key.CompareNoCase("SIZE") == 0) data_->size = static_cast<std::uint32_t>(std::max(0, TextToInt(pair->value.c_str())));
        else if (key.CompareNoCase("SRC") == 0) data_->SetSource(pair->value);
        else if (key.CompareNoCase("TYPE") == 0) data_->type = TypeFromText(pair->value);
        else if (key.CompareNoCase("CHECKED") == 0) data_->checked = 1;
        else if (key.CompareNoCase("GRADE") == 0) data_->grade = 1;
        else if (key.CompareNoCase("MATH") == 0) data_->math = 1;
    }
    // Must come after the loop, because ChildStyle looks at the MATH attribute, and before
    // MakeContent, which is given the resulting argument.
    SetArgument(ChildStyle(style));
    if (data_->type == kRichInput) {
        // A rich value is stored as hex digits, the counterpart of TextToHex in GetRangeText. An
        // empty value or one of one or two blanks is no hex text and is left as it is.
        if (!(data_->value.IsEmpty() || data_->value == " " || data_->value == "  ")) data_->value = HexToTextBytes(data_->value);
        MakeContent(Argument(), context, scanner);
    } else if (data_->type == kTextArea) {
        data_->value.Empty();
        MakeContent(Argument(), context, scanner);
    }
    // A field needs a known type and a name. Without them data_ is still set, but nobody is
    // notified and the reader gets kReadProblem.
    if (data_->type != 0 && !data_->name.IsEmpty()) {
        Notify(context, kDetailNew, data_.get());
        return 0;
    }
    return kReadProblem;
}

int FormFieldNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    if (!data_) return 0;
    const std::uint32_t before = buffer.GetLength();
    // A range with both ends inside the content gives that part of the text alone, with dollar
    // signs around mathematics. In all other cases the complete field is written.
    if (HasContentKind() && content_ && start && end && start->Next() && end->Next()) {
        const bool math = (content_->Argument() & 2) != 0;
        if (math) buffer.AppendByte('$');
        content_->GetRangeText(buffer, state, start->Next(), end->Next());
        if (math) buffer.AppendByte('$');
        return static_cast<int>(buffer.GetLength() - before);
    }
    objtext::AppendControlWord(buffer, kMarkerCode);
    // The reader of the native format knows a field only by this tag word.
    const TextString tag("INPUT");
    const std::string type = TypeText(data_->type).str();
    // Writes the start that all types share, up to the closing quote of the name; each branch
    // below adds its own attributes and the closing brackets.
    auto head = [&] {
        buffer.AppendText("{<");
        objtext::Append(buffer, tag);
        buffer.AppendText(" TYPE=\"");
        buffer.AppendText(type.c_str());
        buffer.AppendText("\" NAME=\"");
        objtext::Append(buffer, data_->name);
        buffer.AppendByte('"');
    };
    head();
    if (HasContentKind()) {
        buffer.AppendText(" VALUE=\"");
        // Rich markup may contain quotes, and the attribute parser ends a value at the first one.
        // Hex digits cannot break the tag.
        if (data_->type == kRichInput) objtext::Append(buffer, TextToHex(ContentText()));
        else objtext::Append(buffer, ContentText());
        std::string suffix;
        if (data_->checked) suffix += " CHECKED ";
        if (data_->grade) suffix += " GRADE";
        if (data_->math) suffix += " MATH";
        char size[32];
        // The leading quote in this format closes the VALUE text written just before, so SIZE must
        // come directly after it.
        std::snprintf(size, sizeof size, "\" SIZE=%u", data_->size);
        buffer.AppendText(size);
        buffer.AppendText(suffix.c_str());
        buffer.AppendText(">}");
    } else {
        const bool image = data_->type == kImageButton;
        // An image button is described by its file, the other types in this branch by their value.
        buffer.AppendText(image ? " SRC=\"" : " VALUE=\"");
        objtext::Append(buffer, image ? data_->source : data_->value);
        buffer.AppendByte('"');
        if ((data_->type == kCheckBox || data_->type == kRadioButton) && data_->checked) buffer.AppendText(" CHECKED");
        buffer.AppendText(">}");
    }
    // The output ends in a closing brace, so nothing has to separate it from what follows.
    state.separator = 0;
    return static_cast<int>(buffer.GetLength() - before);
}

// ---- Requests -----------------------------------------------------------------------------------------------------

bool FormFieldNode::SetFromRequest(EngineRequest& request, DocumentContext* context, TextDrawState* state)
{
    std::int32_t type = 0;
    request.GetInteger(1, type);
    // The new data is built apart from data_ so that the listener below can be given the old and
    // the new record together.
    auto fresh = std::make_unique<FormFieldData>();
    fresh->type = type;
    request.GetTextString(2, fresh->name);
    TextString value;
    request.GetTextString(3, value);
    if (type == kImageButton) {
        // Without a picture set the next PlaceOnLine makes one from the new file; a set left over
        // would go on showing the old picture.
        font_.reset();
        box_.reset();
        TextString file;
        request.GetTextString(4, file);
        fresh->SetSource(file);
    } else if (type == kTextArea || type == kRichInput) {
        fresh->value = value;
        std::int32_t size = 0;
        if (request.GetInteger(5, size) && size > 0) fresh->size = static_cast<std::uint32_t>(size);
    } else if (type == kPushButton) {
        // Dropping the tag makes the next layout look up the button's appearance afresh.
        tag_.reset();
        font_.reset();
        box_.reset();
        fresh->value = value;
    } else {
        fresh->value = value;
        // A radio button starts out checked, the remaining types unchecked.
        fresh->checked = type == kRadioButton ? 1 : 0;
    }
    // Must run before data_ is overwritten, as the last argument is the old record. When a field
    // is changed, the new record passed here lives only until this method returns.
    if (data_) Notify(context, kDetailChanged, fresh.get(), data_.get());
    else Notify(context, kDetailNew, fresh.get());
    // An existing record is assigned to and not replaced, because MakeRequest hands out its
    // address.
    if (data_) *data_ = *fresh;
    else data_ = std::move(fresh);
    (void)state;
    if (HasContentKind()) {
        // The list is built again from the new value; a type without content gives up the one it
        // had.
        MakeContent(ChildStyle(Argument()), context, nullptr);
    } else {
        content_.reset();
    }
    return true;
}

std::unique_ptr<EngineRequest> FormFieldNode::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    if (!data_) return nullptr;
    auto request = std::make_unique<EngineRequest>(req::ReqFieldProperties, nullptr);
    // The request carries the address of data_ and no copy, so it is usable only as long as this
    // field and its record exist.
    request->SetPointer(0, data_.get());
    return request;
}

// A place inside the content is offered to the list first, and only if that answers 0 does the
// field act itself. In a field with content, an answered request ends in cleared records and a
// synchronized value.
std::uint16_t FormFieldNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain* position, std::uint16_t style,
                                            DocumentContext* context, TextDrawState* tagState, bool* modified, int a,
                                            AttrChain** outPosition, std::uint32_t* flags)
{
    const std::int32_t code = request.Code();
    std::uint16_t answer = 0;
    bool handled = false;
    if (where == 3 && position && position->Index() == 1 && content_) {
        // Without an inner position the list gets where 2, since 3 goes together with a position.
        answer = content_->ApplyRequestAt(request, position->Next() ? 3 : 2, position->Next(), ChildStyle(style), context, tagState,
                                          modified, a, outPosition, flags);
        handled = answer != 0;
    }
    IdPair pair;
    if (!handled) {
        if (code == kReqClick && !HasContentKind()) {
            std::uint32_t px = 0, py = 0;
            request.GetWord(0, px);
            request.GetWord(1, py);
            // The words are unsigned in the request; the casts bring negative coordinates back.
            const DrawPoint point{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
            // A click beside the picture is used up here without a notification and without
            // clearing records.
            if (tagState && !PointOnNode(point, tagState, nullptr)) return 1;
            DrawPoint converted = point;
            const std::int32_t told = Notify(context, kDetailClick, data_.get(), &converted);
            // The listener's answer decides: 4 gives 0x100, others also set the lowest bit.
            if (flags) *flags = told == 4 ? 0x100 : 0x101;
            SetRecordValueTree(0, 0, true);
            answer = 1;
        } else if (code == req::ReqProperties) {
            std::unique_ptr<EngineRequest> made = MakeRequest(context, position, 0, 0, 0);
            if (made) RouteRequest(*made, true);
            answer = 1;
        } else if (code == req::ReqModifyObject && request.GetPair(0, pair) && pair.First() == kFieldStructure && pair.Second() == 1) {
            // Reached only with the pair 21, 1 in slot 0, so a modify request for another
            // structure stays unanswered.
            SetFromRequest(request, context, tagState);
            SetRecordValueTree(0, 0, true);
            if (flags) *flags = 1;
            if (modified) *modified = true;
            answer = 1;
        } else if (where == 3 && (code == req::ReqDeleteRight || code == req::ReqDeleteLeft)) {
            // A deletion that the content did not carry out, for instance because it is empty,
            // stops here. An answer of 0 would pass it on to the surroundings of the field.
            answer = 1;
        }
    }
    // The flags may have been set by the content or by one of the branches above; in both cases
    // the measured size no longer counts.
    if (flags && *flags) SetRecordValueTree(0, 0, true);
    if (answer && HasContentKind()) {
        // Done for each answered request, even one that changed nothing; SyncValue compares the
        // texts and keeps quiet in that case.
        SetRecordValueTree(0, 0, true);
        SyncValue(context);
    }
    return answer;
}

std::uint16_t FormFieldNode::AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end)
{
    std::int32_t flags = 0;
    request.GetInteger(3, flags);
    // A range that already has an end is left as it is, and slot 3 is cleared. Below this point
    // both ends are known to be null or missing.
    if ((start && *start) || (end && *end)) {
        request.SetInteger(3, 0);
        return 0;
    }
    std::uint16_t answer = 0;
    std::int32_t wanted = 0;
    request.GetInteger(1, wanted);
    // Bit 0x8000 in slot 3 cancels the whole request: the flags go back as 0 and the answer is 0.
    // Otherwise, with bit 2 wanted in slot 1 and flags 0, slot 3 gets 2 and the answer is 1.
    if (flags & 0x8000) {
        flags = 0;
    } else if ((wanted & 2) && !(data_ && data_->type == kTextField)) {
        flags |= 2;
        answer = 1;
        // Makes a range over the whole content; both positions pass to the caller.
        if (content_ && start && end) {
            *start = CreatePosition(1, 0, 0);
            *end = CreatePosition(0, 0, 0);
        }
    }
    request.SetInteger(3, flags);
    return answer;
}

// Works only on a range whose two ends lie inside the content. False leaves a range over the field
// as a whole to the caller.
bool FormFieldNode::ApplyToRange(AttrChain* from, AttrChain* to, std::uint32_t* flags, Element** content, std::int32_t mode,
                                 DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    if (!(content_ && from && to && from->Next() && to->Next())) return false;
    const bool done = content_->ApplyToRange(from->Next(), to->Next(), flags, content, mode, context, drawState, clipRecord);
    if (done) {
        // The content may have changed its size and its text, so the records are cleared and the
        // value follows.
        SetRecordValueTree(0, 0, true);
        SyncValue(context);
    }
    return done;
}

std::uint32_t FormFieldNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    std::uint32_t answer = 0;
    if (content_) {
        // The content reports into a variable of its own, because flags may already hold bits from
        // other nodes and those must not clear this field's records.
        std::uint32_t inner = 0;
        answer = content_->ForEachChildUntil(a, b, &inner, context);
        if (inner) {
            SetRecordValueTree(0, 0, true);
            if (flags) *flags |= inner;
        }
    }
    if (!data_) return answer;
    // Turns b into the detail for the listener: 1 gives 6, 2 gives 1, 3 and 4 give 5. Entry 0 is a
    // filler, as b starts at 1.
    static constexpr std::int32_t kDetails[5] = {0, 6, 1, 5, 5};
    if (b >= 1 && b <= 4) {
        Notify(context, kDetails[b], data_.get());
    } else if (b == 5 && data_->type == kRadioButton && data_->checked) {
        // Step 5 takes the mark off a checked radio button. The changed picture needs a new
        // layout, which the cleared records and bit 0x100 bring about.
        data_->checked = 0;
        SetRecordValueTree(0, 0, true);
        if (flags) *flags |= 0x100;
    } else if (b == 10 && data_->grade && (data_->type == kTextField || data_->type == kRichInput)) {
        // Step 10 brings graded fields into engine form. A text field is evaluated, a rich field
        // only translated; if its value does not parse, engineForm stays as it was and nobody is
        // told.
        std::unique_ptr<Element> list = objtext::ParseMarkup(data_->value, context, 1, nullptr);
        if (list) {
            if (data_->type == kTextField) EvaluateNodeText(data_->engineForm, *list, nullptr, context, compute::kEvaluate);
            else NodeToEngineText(data_->engineForm, *list, nullptr, context);
            Notify(context, kDetailChanged, data_.get());
        }
    }
    return answer;
}

// ---- Layout and drawing ---------------------------------------------------------------------------------------------

void FormFieldNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t style, ExtentRecord* extent, LineState* line, void*)
{
    // The record is fetched first because the branches below write the margin and the inset into
    // it before the size is set.
    KeyedRecord* record = GetRecord(key);
    if (IsTextLike() && drawState) {
        // The tag of the form fields' appearance; a push button follows a
        // change of it.
        if (!tag_) {
            // The tag is looked up at the first layout with a draw state and then kept.
            tag_ = objtext::ObjectTag(*this, drawState);
        } else if (data_ && data_->type == kPushButton) {
            objtext::ObjectTagProperty(*this, drawState, *tag_);
        }
    }
    // A changed picture may have another size, so it forces a new measurement even if the record
    // is still valid.
    bool pictureChanged = false;
    if (data_ && !IsTextLike() && !HasContentKind()) {
        // The pictures: the file of an image button, else the set named by
        // the type; the one shown follows CHECKED.
        if (!font_) {
            SetAttachedFont(data_->type == kImageButton ? objtext::MakePictureSet(data_->source, true)
                                                        : objtext::MakePictureSet(TypeText(data_->type), false));
            pictureChanged = font_ != nullptr;
        }
        // CHECKED serves as the index of the picture. The count is tested first: a set with a
        // single picture has only index 0, so a checked field keeps showing that one.
        if (font_ && data_->checked < font_->Count() && font_->CurrentIndex() != data_->checked) {
            font_->SetCurrentIndex(data_->checked);
            pictureChanged = true;
        }
    }
    // Reuse needs an unchanged style as well, since the size was measured for the style kept in
    // Argument(). That is why SetArgument follows only after this test.
    if (record->valid && style == Argument() && !pictureChanged) {
        if (line) line->AddWidth(record->extent.width);
        if (extent) extent->Set(*record->GetExtent(), 0, 0, 0);
        return;
    }
    SetArgument(style);
    Extent measured;
    const std::int32_t rule = Metric(drawState, fontmetric::kRuleThickness);
    const std::int32_t inset = Metric(drawState, fontmetric::kFieldInset);
    DrawFacade* facade = drawState ? drawState->Facade() : nullptr;
    if (IsTextLike()) {
        const TextString text = ShownText();
        if (!text.IsEmpty() && facade) {
            DrawExtent size;
            const std::u16string wide = objtext::Widen(text);
            facade->TextExtent(size, key, drawState->Font(), wide.data(), static_cast<int>(wide.size()));
            // The frame adds four rules above and below and an inset on either side. With rule 1
            // and inset 3, text 10 high, 2 deep and 50 wide gives 14, 6 and 56. A field without
            // text keeps a zero extent, which Draw takes as nothing to show.
            measured = Extent{size.height + 4 * rule, size.depth + 4 * rule, size.width + 2 * inset};
        }
    } else if (HasContentKind()) {
        // The size is a number of letters. 0 stands for 20, and the limit of 1000 keeps the sample
        // string below within bounds.
        const int letters = data_->size == 0 ? 20 : static_cast<int>(std::min<std::uint32_t>(data_->size, 1000));
        DrawExtent box;
        if (facade) {
            // The width of a row of that many letters m is the least width of the box.
            const std::u16string ms(static_cast<size_t>(letters), u'm');
            facade->TextExtent(box, key, drawState->Font(), ms.data(), letters);
        }
        Extent inner{box.height, box.depth, box.width};
        if (content_) {
            LineState contentLine;
            contentLine.Init();
            // The list is laid out on a line of its own, so its widths do not get into the
            // caller's line; the size is then read from the list itself.
            content_->PlaceOnLine(key, drawState, ChildStyle(style), nullptr, &contentLine, nullptr);
            Extent contentExtent;
            content_->GetExtent(contentExtent, key);
            // The box grows with its content but never gets smaller than the row of letters.
            inner.height = std::max(inner.height, contentExtent.height);
            inner.depth = std::max(inner.depth, contentExtent.depth);
            inner.width = std::max(inner.width, contentExtent.width);
        }
        // The caret and hit methods read the inset from here, so they agree with the measured box
        // without asking for the font again.
        record->SetValue2(inset);
        measured = Extent{inner.height + 4 * rule, inner.depth + 4 * rule, inner.width + 2 * inset};
    } else if (font_ && drawState) {
        DimenDevice device(*drawState);
        MeasureAttachedBox(measured, &device);
        const std::int32_t margin = AttachedMargin(drawState);
        // The margin counts on both sides, and Draw takes it off again on both sides.
        measured.width += 2 * margin;
    }
    record->SetExtent(measured, 1);
    if (line) {
        // After a fresh measurement the line is switched to its second width, starting from 0;
        // only the reuse path above adds a width directly.
        line->useWidthB = 1;
        line->widthB = 0;
    }
    if (extent) extent->Set(measured, 0, 0, 0);
}

// Draws from the record alone. Without one the width is 0: nothing is drawn and the origin stays
// put.
void FormFieldNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    const std::int32_t width = record ? record->extent.width : 0;
    DrawFacade* facade = state ? state->Facade() : nullptr;
    if (record && facade && width > 0) {
        const DrawExtent box{record->extent.height, record->extent.depth, width};
        if (IsTextLike()) {
            // The frame has style 1 unless the tags give a colour other than 0, which then
            // replaces it together with the bit 0x40000000.
            std::int32_t frame = 0;
            std::int32_t style = 1;
            if (state->Tags() && state->Tags()->GetDefaultInt(TagProp::kFieldFrameColour, frame, 0) && frame != 0)
                style = frame | 0x40000000;
            facade->DrawBox(state->Key(), origin, box, style, 5);
            const std::u16string wide = objtext::Widen(ShownText());
            state->RealizeFont();
            // The text starts one inset from the left edge, half of the two insets added in
            // PlaceOnLine.
            facade->DrawChars(state->Key(), state->Font(), DrawPoint{origin.x + Metric(state, fontmetric::kFieldInset), origin.y},
                              wide.data(), static_cast<int>(wide.size()));
        } else if (HasContentKind()) {
            const std::int32_t inset = record->Value2();
            const std::int32_t rule = Metric(state, fontmetric::kRuleThickness);
            // Starting half an inset in and being one inset narrower, the inner area leaves the
            // same gap on both sides: width 56 and inset 4 give a start of 2 and a width of 52.
            const DrawExtent inner{(box.height + box.depth) / 2 - 2 * rule, 0, width - inset};
            facade->DrawRule(state->Key(), DrawPoint{origin.x + inset / 2, origin.y + (box.depth - box.height) / 2}, inner, PenRecord{}, 0,
                             1);
            if (data_->type == kRichInput && content_) {
                DrawPoint at{origin.x + inset, origin.y + rule};
                // The list gets counters of its own, because the caller's skip and room are
                // settled once for the whole field at the end.
                std::int32_t innerSkip = 0, innerRoom = width;
                content_->Draw(state, at, nullptr, innerSkip, innerRoom);
            }
        } else if (font_) {
            const std::int32_t margin = record->Value1();
            // The picture fills the box without its margins.
            font_->DrawInto(*state, DrawPoint{origin.x + margin, origin.y},
                            Extent{record->extent.height, record->extent.depth, width - 2 * margin});
        }
    }
    origin.x += width;
    // What is still to be skipped counts towards the room and is then used up: skip 3, width 10
    // and room 50 leave 43.
    room += skip - width;
    skip = 0;
}

std::uint32_t FormFieldNode::RequestAtPositionEx(PositionRequestBlock& block)
{
    std::int32_t probe = 0;
    // The request must bring an integer in slot 3, or the field has no part in it.
    if (!block.request || !block.request->GetInteger(3, probe)) return 0;
    // Only at a caret: both ends the same position.
    if (block.position && block.second && AttrChain::Compare(block.position, block.second) != kPositionEqual) return 0;
    if (content_) return content_->RequestAtPositionEx(block);
    EngineRequest& request = *block.request;
    void* pointer = nullptr;
    // A draw state in slot 5 takes precedence over the one in the block.
    auto* state = request.GetPointer(5, pointer) ? static_cast<TextDrawState*>(pointer) : block.drawState;
    if (state && FindRecord(state->Key())) {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        request.GetWord(1, x);
        request.GetWord(2, y);
        // Makes the point relative to the block's origin, as PointOnNode expects.
        const DrawPoint point{static_cast<std::int32_t>(x) - block.origin.x, static_cast<std::int32_t>(y) - block.origin.y};
        if (PointOnNode(point, state, nullptr)) {
            std::int32_t mode = 0;
            // Slot 6 must already hold a number; it is then overwritten with 11 as the field's
            // answer. A point beside the field goes to the base class.
            if (!request.GetInteger(6, mode)) return 0;
            request.SetInteger(6, 11);
            return 1;
        }
    }
    return Element::RequestAtPositionEx(block);
}

// Without a position, x is counted from the field's right edge, so the width is added first. With
// width 50 and margin 5, x = -20 becomes 30 and lies inside. The limits are exclusive, so a point
// exactly on the edge is outside.
bool FormFieldNode::PointOnNode(DrawPoint point, TextDrawState* state, AttrChain* position)
{
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return false;
    if (position) {
        OffsetPair offset;
        RangeOffset(offset, state, nullptr, position);
        point.x += offset.first;
    } else {
        point.x += record->extent.width;
    }
    const std::int32_t margin = record->Value1();
    return point.x > margin && point.x < record->extent.width - margin && point.y > -record->extent.depth &&
           point.y < record->extent.height;
}

void FormFieldNode::RangeOffset(OffsetPair& out, TextDrawState* state, AttrChain* start, AttrChain* end)
{
    out = OffsetPair{};
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    // Without content or a record, or with both ends null, the offset stays zero.
    if (!record || !content_ || (!start && !end)) return;
    const std::int32_t inset = record->Value2();
    AttrChain* innerStart = start ? start->Next() : nullptr;
    AttrChain* innerEnd = end ? end->Next() : nullptr;
    // Between two places in the content the inset cancels out. With only an end, the distance runs
    // from the field's left edge and includes it.
    if (start && end) {
        content_->RangeOffset(out, state, innerStart, innerEnd);
    } else if (end) {
        content_->RangeOffset(out, state, nullptr, innerEnd);
        out.first += inset;
    } else {
        // From the start to the field's right edge.
        OffsetPair before;
        // With width 56, inset 3 and a start 10 into the content, 43 remain.
        content_->RangeOffset(before, state, nullptr, innerStart);
        out.first = record->extent.width - inset - before.first;
    }
}

bool FormFieldNode::PositionBox(AttrChain* from, AttrChain* to, std::int32_t boxFrom, std::int32_t boxTo, DrawPoint origin,
                                PositionBoxResult& out, TextDrawState* state, std::int32_t a, std::int32_t b)
{
    // Both ends must lie inside the content. Otherwise the box covers the horizontal range given,
    // and the base class does the rest.
    if (!content_ || !from || !to || !from->Next() || !to->Next()) {
        out.left = boxFrom;
        out.right = boxTo;
        return Element::PositionBox(from, to, boxFrom, boxTo, origin, out, state, a, b);
    }
    // The line of the box is the content's.
    Extent extent;
    content_->GetExtent(extent, state ? state->Key() : 0);
    OffsetPair offset;
    RangeOffset(offset, state, nullptr, from);
    DrawPoint inner = origin;
    // The vertical offset of the starting place is taken off first, so that top, bottom and the
    // content's own answer refer to the same line.
    inner.y -= offset.second;
    out.top = inner.y + extent.height;
    out.bottom = inner.y - extent.depth;
    return content_->PositionBox(from->Next(), to->Next(), boxFrom, boxTo, inner, out, state, a, b);
}

std::uint16_t FormFieldNode::PositionsNearOffset(HitPoint& point, AttrChain* position, DeviceKey key, std::int32_t a, std::int32_t b,
                                                 AttrChain** before, AttrChain** after)
{
    constexpr std::uint16_t kNone = 0xFFFF;
    const KeyedRecord* record = FindRecord(key);
    if (!content_ || !record) return kNone;
    AttrChain* from = position ? position->Next() : nullptr;
    // Only a point entering from outside is in the field's coordinates. It must fall on the
    // content itself, without the insets, and is then shifted into the list's coordinates.
    if (!from) {
        const std::int32_t inset = record->Value2();
        if (point.x < inset || point.x > inset + content_->RecordValue(key)) return kNone;
        point.x -= inset;
    }
    AttrChain* innerBefore = nullptr;
    AttrChain* innerAfter = nullptr;
    const std::uint16_t answer = content_->PositionsNearOffset(point, from, key, ChildStyle(static_cast<std::uint16_t>(a)), b, &innerBefore,
                                                               &innerAfter);
    // Puts the link for this field in front of an inner position. If the caller wants no result on
    // that side, the inner position is deleted here, since nobody else would own it. A null inner
    // position leaves the slot untouched.
    auto wrap = [this](AttrChain* inner, AttrChain** slot) {
        if (!inner) return;
        if (!slot) {
            delete inner;
            return;
        }
        auto* outer = new AttrChain(this, 1);
        outer->SetNext(inner);
        *slot = outer;
    };
    wrap(innerBefore, before);
    wrap(innerAfter, after);
    return answer;
}

AttrChain* FormFieldNode::PositionFromPoint(HitPoint& point, AttrChain* position, TextDrawState* state, std::int32_t a, std::int32_t b,
                                            std::int32_t& q, Extent* extent)
{
    std::int32_t& x = point.x;
    const KeyedRecord* record = FindRecord(state ? state->Key() : 0);
    if (!record) return nullptr;
    if (!content_) {
        if (data_ && data_->type == kPushButton) {
            // A push button has no place inside, but q still advances by its width so that the
            // search goes on behind it.
            q += record->extent.width;
            return nullptr;
        }
        return Element::PositionFromPoint(point, position, state, a, b, q, extent);
    }
    const std::int32_t inset = record->Value2();
    // Half an inset on the left still counts as outside. With inset 4 and width 56, x = 1 gives
    // null and leaves q alone, x = 59 lies past the field and adds 56, and x = 20 becomes 16 in
    // the content.
    if (x < inset / 2) return nullptr;
    if (x - inset > record->extent.width - inset / 2) {
        q += record->extent.width;
        return nullptr;
    }
    HitPoint inner{x - inset, point.y};
    std::int32_t innerQ = 0;
    AttrChain* sub = content_->PositionFromPoint(inner, nullptr, state, a, b, innerQ, extent);
    auto* answer = new AttrChain(this, 1);
    // The list may find no place and give null; the answer then points at the field with no inner
    // link.
    answer->SetNext(sub);
    q += inset;
    return answer;
}
