/*
 * Builds, lays out, draws, reads and writes the lead-in: label columns that stand before a text,
 * one level per tag of the document context and at most kLevels of them. An entry holds its
 * level's code and content; PlaceOnLine turns these into a display list, measures it in the
 * entry's style tag, and AlignColumns then fixes the columns from the innermost outwards. Draw
 * relies on the records this leaves behind, so whoever changes an entry must reset them through
 * SetRecordValueTree. ReadContent takes in the native form that GetRangeText writes, and
 * ApplyRequestAt changes the entries on request. While active_ is set the entries exist; shown_
 * only says whether they show, so a hidden lead-in keeps its content.
 */
#include "LeadinNode.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "DrawFacade.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "ListNode.h"
#include "NodeFactory.h"
#include "ObjectText.h"
#include "RequestRouting.h"
#include "TextDrawState.h"
#include "TextRun.h"
#include "UndoRecords.h"
#include "TagPropertyIds.h"
#include "AlertIds.h"
#include "RequestCodes.h"

namespace {

using namespace leadin;

// Request codes.
constexpr std::int32_t kReqSplitParagraph = req::ReqParagraphOp28;
// The structure type that AddToRequest reports for a lead-in, and that a modify request must carry
// in its first pair, as (15, 1), to be taken here.
constexpr std::int32_t kLeadinStructure = 15;


// Tag kinds and properties.
constexpr std::int32_t kTagCounterTitle = 5;
// Kinds 5 and 7 show their content in parentheses after the counter; kind 8 does the reverse and
// shows its text in parentheses after the content. BuildDisplay has both forms.
constexpr std::int32_t kTagCounterTitleB = 7;
constexpr std::int32_t kTagTextCounter = 8;
// The fill of a lead-in column without a colour of its own (light grey),
// and the box type that fills.
constexpr std::int32_t kNoColourGiven = 0xC0C0C0;
constexpr int kFilledBox = 4;
// The string that names a lead-in's style tag after the level's tag.
constexpr int kStyleTagSuffix = 4074;
// The tag's lead-in drawing properties and the style tag's own that they
// become: text faces, then colours, sizes and the style number.
constexpr std::pair<int, int> kStyleTexts[] = {{TagProp::kLeadinFace, TagProp::kFace}, {TagProp::kLeadinSecondFace, TagProp::kSecondFace}};
constexpr std::pair<int, int> kStyleInts[] = {
    {TagProp::kLeadinTextColour, TagProp::kTextColour},   {TagProp::kLeadinMathColour, TagProp::kMathColour},
    {TagProp::kLeadinMathColour2, TagProp::kMathColour2}, {TagProp::kLeadinSize, TagProp::kSize},
    {TagProp::kLeadinWeight, TagProp::kWeight},           {TagProp::kLeadinSlant, TagProp::kSlant},
    {TagProp::kLeadinSecondSize, TagProp::kSecondSize},   {TagProp::kLeadinSecondWeight, TagProp::kSecondWeight},
    {TagProp::kLeadinSecondSlant, TagProp::kSecondSlant}, {TagProp::kLeadinMathFlag, TagProp::kMathFlag}};
// The lead-in flags (the words BOLD, ITALIC, NUMBERED, RUNIN as bits 1, 2,
// 4 and 8) and the bit of NUMBERED.
constexpr std::int32_t kLeadinNumbered = 4;

// False when the tag, its store or the property is missing, so callers can pass a null tag and put
// their own default in place of the value.
bool TagInt(const TagRef* tag, int id, std::int32_t& out) { return tag && tag->store && tag->store->TagIntProperty(tag->tagId, id, out); }

bool TagText(const TagRef* tag, int id, TextString& out) { return tag && tag->store && tag->store->TagTextProperty(tag->tagId, id, out); }

// kContentThird and kTitledLevel do not count here, although they have an argument in the native
// text too.
bool HasContentCode(char16_t code) { return code == kContentFirst || code == kContentSecond; }

// The native text of a whole list (nothing for null or an empty list).
void AppendList(ByteBuffer& buffer, Element* list)
{
    // An empty list must add nothing at all, because the caller writes the braces around it and
    // ListTextOf compares the result. The two null positions ask for the list from end to end.
    if (!list || list->IsEmpty()) return;
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    list->GetRangeText(buffer, state, nullptr, nullptr);
}

// Empty text gives an empty list, not null; null comes back only when the list itself could not be
// made. The run in like only lends its tags to the reading, and may be null.
std::unique_ptr<ListNode> ReadLeadinText(const TextString& text, DocumentContext* context, TextRun* like)
{
    std::unique_ptr<ListNode> list = MakeListOfKind(kKindLeadinText, 1, context, nullptr);
    if (!list || text.IsEmpty()) return list;
    TextRun stream(text.c_str(), text.GetLength(), like ? like->Tags() : nullptr);
    list->ReadContent(context, 1, &stream);
    return list;
}

// Serves BuildDisplay as a way to compare two lists by their native text. The buffer may hold no
// data for an empty list, hence the fallback to an empty string.
TextString ListTextOf(Element* list)
{
    ByteBuffer buffer;
    AppendList(buffer, list);
    return TextString(buffer.GetData() ? buffer.GetData() : "", static_cast<int>(buffer.GetLength()));
}

// A length of a tag (in points) on the drawing state's device.
std::int32_t ToDevice(TextDrawState* state, DeviceKey key, std::int32_t value)
{
    // Without a drawing state or facade there is no scale, and the value in points is used as it
    // is.
    DrawFacade* facade = state ? state->Facade() : nullptr;
    return facade ? facade->ScaleToDevice(key, value) : value;
}

// Measures in the font the state has at the moment, so Layout calls it while the entry's style is
// pushed; outside of that the margin would follow the surrounding text.
std::int32_t BlankWidth(TextDrawState* state)
{
    if (!state) return 0;
    DrawExtent blank;
    objtext::MeasureLabel(*state, TextString(" "), blank);
    return blank.width;
}

// The node's own record: the left start (the width before the first
// column) beside the extent.
struct LeadinRecord : KeyedRecord {
    // Clone copies field by field and leaves the valid mark as the constructor sets it. A field
    // added here has to be added to Clone as well.
    explicit LeadinRecord(DeviceKey key) : KeyedRecord(key) {}
    std::unique_ptr<KeyedRecord> Clone() const override
    {
        auto copy = std::make_unique<LeadinRecord>(key);
        copy->extent = extent;
        copy->leftStart = leftStart;
        return copy;
    }
    std::int32_t leftStart = 0;
};

}  // namespace

namespace leadin {

// The deleter BuildRequest hands over with its array. The array must come from new
// Element*[kLevels] and have all its slots set, since the loop runs over kLevels and not over the
// number of tags; null slots do no harm.
void DestroyLevelLists(void* lists)
{
    auto** array = static_cast<Element**>(lists);
    for (int i = 0; i < kLevels; ++i) delete array[i];
    delete[] array;
}

// The code decides what a level shows: kOuterLevel means no column text, and PlaceOnLine, Draw and
// GetRangeText all skip the content of such a level.
char16_t LeadinCodeOf(const TagRef& tag)
{
    switch (tag.GetKind()) {
    case kTagTextCounter: return kTitledLevel;
    case kTagCounterTitle: return kContentFirst;
    case kTagCounterTitleB: return kContentSecond;
    default: {
        // Other tags show their counter when their lead-in flags say
        // NUMBERED, and nothing otherwise.
        std::int32_t flags = 0;
        // Flags of 5 (1 + 4) contain NUMBERED and give kContentThird; flags of 3 (1 + 2) do not
        // and give kOuterLevel, as does a tag without the property.
        return TagInt(&tag, TagProp::kLeadinFlags, flags) && (flags & kLeadinNumbered) ? kContentThird : kOuterLevel;
    }
    }
}

// The kinds for which the user may be asked for a text. AskForText tests this before it builds the
// settings request.
bool WantsLeadinText(const TagRef& tag)
{
    const std::int32_t kind = tag.GetKind();
    return kind == kTagCounterTitle || kind == kTagCounterTitleB || kind == kTagTextCounter;
}

}  // namespace leadin

// ---- LeadinEntry ----------------------------------------------------------------------------------

std::unique_ptr<KeyedRecord> LeadinEntry::Record::Clone() const
{
    // The valid mark is not carried over. A field added to Record must be copied here too, or a
    // cloned record would lay out with its default.
    auto copy = std::make_unique<Record>(key);
    copy->extent = extent;
    copy->columnStart = columnStart;
    copy->columnWidth = columnWidth;
    copy->need = need;
    copy->content = content;
    copy->colour = colour;
    copy->margin = margin;
    copy->gap = gap;
    copy->widthA = widthA;
    copy->widthB = widthB;
    copy->minWidth = minWidth;
    return copy;
}

// The record owner starts afresh, so the copy has no layout and is measured again when first
// placed. A code of 0 marks a level not in use, and then there is nothing more to copy. The style
// tag is not made anew: both entries refer to the same one.
LeadinEntry::LeadinEntry(const LeadinEntry& other, DocumentContext* context)
    : KeyedRecordOwner(), code(other.code), alignment(other.alignment), columnMode(other.columnMode)
{
    if (code != 0) {
        content = CopyList(other.content.get(), context);
        display = CopyList(other.display.get(), context);
        text = other.text;
        if (other.styleTag) styleTag = std::make_unique<TagRef>(*other.styleTag);
    }
}

LeadinTagStyles::~LeadinTagStyles() = default;

LeadinEntry::~LeadinEntry() = default;

std::unique_ptr<KeyedRecord> LeadinEntry::NewRecord(DeviceKey key) const { return std::make_unique<Record>(key); }

// With all false only what PlaceOnLine can rebuild goes, that is the display and the style tag,
// while code, content and text stay. With all true the level is emptied, and its code of 0 marks
// it as not in use. The records are detached either way, because they measured the display that is
// now gone.
void LeadinEntry::Clear(bool all)
{
    display.reset();
    styleTag.reset();
    if (all) {
        code = 0;
        content.reset();
        text.Empty();
    }
    DetachRecords(0);
}

// Replaces the content only. The display still shows the old one until the next PlaceOnLine, so
// the caller has to reset the records.
void LeadinEntry::SetContent(const TextString& source, DocumentContext* context, TextRun* like)
{
    content = ReadLeadinText(source, context, like);
}

// Takes the list over; null leaves the entry without content. The kind is set because the list may
// have been made as another kind.
void LeadinEntry::SetContentList(std::unique_ptr<ListNode> list)
{
    content = std::move(list);
    if (content) content->SetKind(kKindLeadinText);
}

// Makes the list that is measured and drawn from the counter or label, the fixed text and the
// content. The content itself is only copied, so it can be edited and written out without the
// label around it.
void LeadinEntry::BuildDisplay(int level, EditContext* context, DocumentContext* documentContext, const TagRef* tag, TextDrawState* state)
{
    const std::int32_t kind = tag ? tag->GetKind() : 0;
    const bool titled = kind == kTagCounterTitle || kind == kTagCounterTitleB;
    const bool hasContent = content && !content->IsEmpty();
    // 1. The base text.
    TextString base;
    if (kind == kTagTextCounter && !text.IsEmpty()) {
        // A text counter uses the text given to it in place of a counted number. Without such a
        // text it falls through to the last branch like the others.
        base = text;
    } else if (hasContent && !titled && kind != kTagTextCounter) {
        // Content of an ordinary level replaces its label: with the base empty, the content put in
        // below is all that shows.
        base.Empty();
    } else {
        // The list environment comes first, and the tag's own second text is the fallback when it
        // has no label or an empty one. With neither, the base stays empty.
        TagProperties* tags = state ? state->Tags() : nullptr;
        // The label of this level's own list (level 0 is the outermost).
        if (!(context && context->ListEnvironmentText(base, level, tags) && !base.IsEmpty())) TagText(tag, TagProp::kSecondText, base);
    }
    // 2. The shown text.
    TextString shown = base;
    // With content Euler and text 3, a text counter starts from " (3)" and the content goes in
    // front: "Euler (3)". A titled level with base "Lemma 3" starts from "Lemma 3 ()" and the
    // content goes between the parentheses: "Lemma 3 (Euler)".
    if (kind == kTagTextCounter && hasContent) shown = TextString(" (") + base + ")";
    else if (titled && hasContent) shown = base + " ()";
    // 3. Read, with the content put in.
    std::unique_ptr<ListNode> fresh = ReadLeadinText(shown, documentContext, nullptr);
    // Without a new list the former display is kept.
    if (!fresh) return;
    if (hasContent) {
        if (std::unique_ptr<ListNode> copy = CopyList(content.get(), documentContext)) {
            // Titled: inside the closing parenthesis; otherwise first.
            const int index = titled ? std::max(1, fresh->ChildCount()) : 1;
            // Places are counted from 1, so the child count is the place before the last child,
            // the closing parenthesis. When the nodes are placed, fresh owns the copy and the
            // pointer must let go of it; when they are not, the copy is freed here.
            if (fresh->PlaceNodes(copy.get(), index, documentContext, nullptr, 0, false, false, false)) copy.release();
        }
    }
    // 4. An unchanged display is kept with its layout.
    if (display && display->ChildCount() == fresh->ChildCount() && ListTextOf(display.get()) == ListTextOf(fresh.get())) return;
    display = std::move(fresh);
}

// Fills the part of the record that comes from the tag. It has to run before Layout, which needs
// minWidth, and before AlignColumns, which needs the margins, the gap and the column mode. A
// missing length counts as 0.
void LeadinEntry::ReadLayoutProperties(DeviceKey key, TextDrawState* state, const TagRef* tag, const TextString& tagName)
{
    Record* record = EntryRecord(key);
    std::int32_t value = 0;
    record->minWidth = TagInt(tag, TagProp::kLeadinMinWidth, value) ? ToDevice(state, key, value) : 0;
    record->widthA = TagInt(tag, TagProp::kLeftMargin, value) ? ToDevice(state, key, value) : 0;
    record->widthB = TagInt(tag, TagProp::kFirstIndent, value) ? ToDevice(state, key, value) : 0;
    record->gap = TagInt(tag, TagProp::kLeadinGap, value) ? ToDevice(state, key, value) : 0;
    // A tag without a box colour takes the document's.
    record->colour = -1;
    if (TagInt(tag, TagProp::kLeadinBoxColour, value) ||
        (state && state->Tags() && state->Tags()->GetDefaultInt(TagProp::kLeadinBoxColour, value, 0)))
        record->colour = value;
    // Alignment and column mode are kept in the entry and not in the record, as they are the same
    // for every device.
    alignment = TagInt(tag, TagProp::kLeadinAlignment, value) ? value : 0;
    columnMode = TagInt(tag, TagProp::kLeadinColumnMode, value) ? value : 0;
    // The tag that always keeps its own column end (string 4063).
    const TextString ownColumn = objtext::UiText(4063, "Numbered Column");
    // The name wins over the property: a tag called this gets mode 1 even if it gives 0.
    if (!tagName.IsEmpty() && tagName == ownColumn) columnMode = 1;
}

// When no style tag can be made the entry goes without one, and PushedStyle then leaves the state
// alone, so the label is measured and drawn in the style of its surroundings.
void LeadinEntry::SetStyleTag(const TagRef& tag, LeadinTagStyles& styles)
{
    TagRef made{};
    if (!styles.MakeStyleTag(tag, objtext::UiText(kStyleTagSuffix, " Lead-in"), made)) return;
    styleTag = std::make_unique<TagRef>(made);
    CopyTagProperties(tag, styles);
}

// Carries over only what the tag gives; for the rest the style tag keeps its own values.
// PlaceOnLine repeats this at each new layout, so that a changed tag reaches a style tag made
// earlier.
void LeadinEntry::CopyTagProperties(const TagRef& tag, LeadinTagStyles& styles)
{
    if (!styleTag) return;
    TextString text;
    for (const auto& [from, to] : kStyleTexts)
        if (TagText(&tag, from, text)) styles.SetTagText(*styleTag, to, text);
    std::int32_t value = 0;
    for (const auto& [from, to] : kStyleInts)
        if (TagInt(&tag, from, value)) styles.SetTagInt(*styleTag, to, value);
}

namespace {

// The entry's style on the drawing state for as long as it lives.
class PushedStyle {
public:
    // Remembers the state only if the push succeeded, so that the destructor pops exactly what was
    // pushed. Any of the arguments may be null, and then nothing happens.
    PushedStyle(TextDrawState* state, const TagRef* tag, LeadinTagStyles* styles)
    {
        if (state && tag && styles && styles->PushStyle(*state, *tag)) {
            state_ = state;
            styles_ = styles;
            state->SetDirty(false);
        }
    }
    // Popping here covers the early returns of Draw as well, where a pop at the end of the method
    // would be missed.
    ~PushedStyle()
    {
        if (!state_) return;
        styles_->PopStyle(*state_);
        state_->SetDirty(false);
    }
    // A copy would pop the same style a second time.
    PushedStyle(const PushedStyle&) = delete;
    PushedStyle& operator=(const PushedStyle&) = delete;

private:
    TextDrawState* state_ = nullptr;
    LeadinTagStyles* styles_ = nullptr;
};

}  // namespace

// Measures the display in the entry's style and derives the width the column needs. With a label
// 100 wide, a blank of 10 and a minimum width of 150, the margin is 20, the content 120 and the
// need 150. Where the column lies, and how wide it really becomes, is settled later by
// AlignColumns.
void LeadinEntry::Layout(DeviceKey key, TextDrawState* state, LeadinTagStyles* styles)
{
    PushedStyle pushed(state, styleTag.get(), styles);
    Record* record = EntryRecord(key);
    std::int32_t contentWidth = 0;
    Extent extent;
    if (display && !display->IsEmpty()) {
        // The display is placed on a line of its own, so its width does not count towards the line
        // the lead-in stands on; PlaceOnLine of the node adds the total there.
        LineState line;
        display->PlaceOnLine(key, state, display->Argument(), nullptr, &line, nullptr);
        if (const KeyedRecord* shown = display->FindRecord(key)) extent = shown->extent;
        contentWidth = extent.width;
    }
    record->margin = 2 * BlankWidth(state);
    // A level without text gets no margin either, so that it takes up no more than its minimum
    // width.
    record->content = contentWidth != 0 ? contentWidth + record->margin : 0;
    record->need = std::max(record->content, record->minWidth);
    record->extent = Extent{extent.height, extent.depth, record->need};
    record->valid = 1;
}

// Paints one column with pen at its left edge on the baseline. It relies on columnWidth from
// AlignColumns; without a record for the device nothing is drawn.
void LeadinEntry::Draw(TextDrawState* state, DrawPoint pen, LeadinTagStyles* styles)
{
    if (!state) return;
    Record* record = static_cast<Record*>(FindRecord(state->Key()));
    if (!record) return;
    PushedStyle pushed(state, styleTag.get(), styles);
    // The column's background: the lead-in background colour of the tag or
    // the document, light grey when neither gives one. A colour given as
    // none leaves the page showing (a list's bullets stand on the page).
    DrawFacade* facade = state->Facade();
    // A colour of -1 becomes light grey, and 0 is a colour like any other; a value below -1 draws
    // no box. The box spans the whole column, not just the label.
    if (facade && (record->colour == -1 || record->colour >= 0)) {
        const DrawExtent box{record->extent.height, record->extent.depth, record->columnWidth};
        facade->DrawBox(state->Key(), pen, box, record->colour == -1 ? kNoColourGiven : record->colour, kFilledBox);
    }
    if (!display) return;
    // What the shown text leaves of the column (a minimum width counts as
    // free room), so that a short label sits centred or at the right.
    const std::int32_t free = std::max(0, record->columnWidth - record->content);
    // Half the margin goes before the label. For a column of 150 with content 120 and margin 20,
    // 30 are free: the label starts 10 from the edge by default, at 25 when centred (alignment 2),
    // and at 40 when set to the right (alignment 3), which leaves the other 10 behind it.
    DrawPoint at = pen;
    at.x += record->margin / 2;
    if (alignment == 2) at.x += free / 2;
    else if (alignment == 3) at.x += free;
    std::int32_t skip = 0;
    std::int32_t room = record->columnWidth;
    display->Draw(state, at, nullptr, skip, room);
}

// ---- LeadinNode: making and copying ---------------------------------------------------------------

LeadinNode::LeadinNode(std::uint16_t argument) : Element(kKindLeadin, argument) {}

// Sets up the levels from the tags of the context. Without tags the node stays without entries.
// Only the innermost tag shows something: for three tags the first two levels get kOuterLevel and
// the third the code of its tag.
LeadinNode::LeadinNode(DocumentContext* context, std::uint16_t argument, EngineRequest* request, bool hidden)
    : Element(kKindLeadin, argument), context_(context)
{
    const int count = TagCount();
    if (count == 0) return;
    active_ = 1;
    shown_ = hidden ? 0 : 1;
    MakeEntries();
    for (int i = 0; i < count && i < kLevels; ++i) {
        const TagRef* tag = TagAt(i);
        entries_[i]->code = (i == count - 1 && tag) ? LeadinCodeOf(*tag) : kOuterLevel;
    }
    // The user is asked only when the lead-in comes from splitting, not for other requests that
    // make one.
    if (request && (request->Code() == req::ReqSplit || request->Code() == kReqSplitParagraph)) AskForText(request);
}

// The lists are copied for the context given, while context_ is taken over from the other node;
// calls such as RefreshFromContext or ApplyRequestAt set it anew.
LeadinNode::LeadinNode(const LeadinNode& other, DocumentContext* context)
    : Element(other), LeadinControl(), active_(other.active_), shown_(other.shown_), context_(other.context_)
{
    for (int i = 0; i < kLevels; ++i)
        if (other.entries_[i]) entries_[i] = std::make_unique<LeadinEntry>(*other.entries_[i], context);
}

LeadinNode::~LeadinNode() = default;

std::unique_ptr<Element> LeadinNode::Clone(DocumentContext* context) const { return std::make_unique<LeadinNode>(*this, context); }

std::unique_ptr<KeyedRecord> LeadinNode::NewRecord(DeviceKey key) const { return std::make_unique<LeadinRecord>(key); }

// The cap at kLevels lets loops over the tags index entries_ without a check of their own. Without
// a context there are no tags.
int LeadinNode::TagCount() const { return context_ ? std::min(context_->GetTagCount(), kLevels) : 0; }

const TagRef* LeadinNode::TagAt(int level) const { return context_ ? context_->GetTagAt(level) : nullptr; }

// Fills all the levels, not just those with a tag, because code that has tested active_ uses the
// entries without testing them for null.
void LeadinNode::MakeEntries()
{
    for (auto& entry : entries_) entry = std::make_unique<LeadinEntry>();
}

// Entries and active_ have to go together: active_ left set would send the other methods to null
// entries.
void LeadinNode::DropEntries()
{
    for (auto& entry : entries_) entry.reset();
    active_ = 0;
    shown_ = 0;
}

// Sends out a request for the lead-in's text when the innermost tag needs one. A single text
// counter gets the title request with empty slots; other levels get the settings request with
// their present values.
void LeadinNode::AskForText(EngineRequest*)
{
    const int count = TagCount();
    if (count == 0) return;
    if (count == 1 && TagAt(0) && LeadinCodeOf(*TagAt(0)) == kTitledLevel) {
        EngineRequest ask(req::ReqLeadinTitle, nullptr);
        ask.SetInteger(0, 1);
        ask.SetPointer(1, nullptr);
        ask.SetPointer(2, nullptr);
        RouteRequest(ask, false);
        return;
    }
    const TagRef* last = TagAt(count - 1);
    TextString preset;
    // A tag with a second text of its own already has its label, so there is nothing to ask for.
    if (!last || !WantsLeadinText(*last) || TagText(last, TagProp::kSecondText, preset)) return;
    if (std::unique_ptr<EngineRequest> settings = BuildRequest(context_)) {
        // Slot 5 is set only here. The properties request sends the same settings without it.
        settings->SetInteger(5, 1);
        RouteRequest(*settings, true);
    }
}

// ---- Queries --------------------------------------------------------------------------------------

bool LeadinNode::IsEmpty() const { return !(active_ && shown_); }

bool LeadinNode::IsVisible(TextDrawState* state) const
{
    if (shown_) return true;
    // The drawing state asks for hidden lead-ins too (the "show lead-ins"
    // view option, flag 0x40 of its flags).
    return active_ && state && (state->Flags() & 0x40) != 0;
}

bool LeadinNode::LevelWantsContent(int level) const
{
    // The outermost level and the place just after the innermost one depend only on whether the
    // lead-in shows. A level in between wants content if the level before it has it.
    if (level == 0 || level == TagCount()) return shown_ != 0;
    const LeadinEntry* before = Entry(level - 1);
    return before && HasContentCode(before->code);
}

bool LeadinNode::HasContentLevels(int count) const
{
    for (int i = 0; i < count && i < kLevels; ++i)
        if (entries_[i] && HasContentCode(entries_[i]->code)) return true;
    // The level at count itself counts only with kContentSecond, the code given to content that
    // follows other content.
    const LeadinEntry* at = Entry(count);
    return at && at->code == kContentSecond;
}

// Packs the present state for the settings: slot 1 the number of levels, 2 the codes in use, 3 the
// tag names, 4 the contents, 6 the codes the tags would give. A lead-in whose first level is a
// text counter becomes a title request instead, with its text in slot 1 and its content in slot 2.
// The lists are copies, so that the request can outlive or change them without touching the node.
std::unique_ptr<EngineRequest> LeadinNode::BuildRequest(DocumentContext* context) const
{
    auto request = std::make_unique<EngineRequest>(req::ReqLeadinSettings, nullptr);
    request->SetInteger(0, 1);
    const LeadinEntry* first = Entry(0);
    if (first && first->code == kTitledLevel) {
        request->SetCode(req::ReqLeadinTitle);
        request->SetTextString(1, first->text);
        if (first->content) request->SetOwnedPointer(2, CopyList(first->content.get(), context));
        return request;
    }
    const int count = TagCount();
    request->SetInteger(1, count);
    char16_t codes[kLevels] = {};
    char16_t tagCodes[kLevels] = {};
    ByteBuffer names;
    // Made with kLevels slots, all null, because DestroyLevelLists deletes that many whatever the
    // count is.
    auto** lists = new Element*[kLevels]();
    for (int i = 0; i < count; ++i) {
        codes[i] = entries_[i] ? entries_[i]->code : 0;
        const TagRef* tag = TagAt(i);
        tagCodes[i] = tag ? LeadinCodeOf(*tag) : 0;
        TextString name;
        if (const auto* store = tag ? dynamic_cast<const TagNameStore*>(tag->store) : nullptr) store->TagName(*tag, name);
        names.AppendText(name.c_str());
        // Each name ends with a zero byte, so names ab and c become ab, 0, c, 0. A level without a
        // name still adds its zero byte, which keeps the names in step with the levels.
        names.AppendByte(0);
        if (entries_[i] && entries_[i]->content) lists[i] = CopyList(entries_[i]->content.get(), context).release();
    }
    request->SetWideString(2, codes, count);
    request->SetWideString(6, tagCodes, count);
    request->SetString(3, names.GetData(), static_cast<int>(names.GetLength()));
    request->SetOwnedPointer(4, lists, &DestroyLevelLists);
    return request;
}

// ---- LeadinControl --------------------------------------------------------------------------------

bool LeadinNode::RefreshFromContext(DocumentContext* context, DocumentServices*)
{
    // The context is stored even for an inactive lead-in, since TagCount and TagAt read from it.
    context_ = context;
    if (!active_) return false;
    const int count = TagCount();
    if (count > 0) {
        LeadinEntry* last = entries_[count - 1].get();
        // Only the innermost level is emptied and takes the code of its tag; outer levels keep
        // their content. Clear comes first, because it sets the code to 0.
        last->Clear(true);
        if (const TagRef* tag = TagAt(count - 1)) last->code = LeadinCodeOf(*tag);
    }
    SetRecordValueTree(0, 0, true);
    AskForText(nullptr);
    shown_ = 1;
    return count > 0;
}

bool LeadinNode::SetLevelsFromContext(DocumentContext* context, DocumentServices*, std::int32_t keepShown)
{
    // Fits the levels to the tags of the context and starts the innermost one afresh. It answers
    // false if there are no tags, or if a text counter would have to share the lead-in with
    // another level.
    context_ = context;
    const int count = TagCount();
    if (count < 1 || count > kLevels) return false;
    if (!active_) {
        active_ = 1;
        MakeEntries();
    }
    const TagRef* last = TagAt(count - 1);
    // A text counter stands alone, so a lead-in that begins with one takes no further level. The
    // entries are left as they are.
    if (entries_[0]->code == kTitledLevel) {
        PostContextAlert(AlertInfo, alertid::kTitledLevel);
        return false;
    }
    if (last && last->GetKind() == kTagTextCounter && count > 1) {
        PostContextAlert(AlertInfo, alertid::kTextKind);
        return false;
    }
    // GetRangeText counts levels up to the first code of 0, so a gap among the outer levels would
    // cut off those after it.
    for (int i = 0; i < count - 1; ++i)
        if (entries_[i]->code == 0) entries_[i]->code = kOuterLevel;
    entries_[count - 1]->Clear(true);
    entries_[count - 1]->code = last ? LeadinCodeOf(*last) : kContentThird;
    // Levels left over from a deeper nesting are emptied, so that they are neither written out nor
    // found again later.
    for (int i = count; i < kLevels; ++i) entries_[i]->Clear(true);
    const TagRef* firstTag = TagAt(0);
    // The caller's wish to keep the lead-in hidden counts only when the outermost tag is of kind
    // 5; otherwise it is shown.
    shown_ = (firstTag && firstTag->GetKind() == kTagCounterTitle) ? static_cast<std::uint8_t>(keepShown != 0) : 1;
    SetRecordValueTree(0, 0, true);
    AskForText(nullptr);
    return true;
}

// ---- Native text ----------------------------------------------------------------------------------

int LeadinNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain*, AttrChain*)
{
    state.separator = 0;
    if (!active_) return static_cast<int>(buffer.GetLength());
    // Counts the levels in use, which lie without gaps from level 0 on.
    int n = 0;
    while (n < kLevels && entries_[n] && entries_[n]->code != 0) ++n;
    // Nothing is written for a hidden lead-in, nor for one whose innermost level shows nothing.
    // Otherwise the command is followed by one group with a word for each level: for an outer
    // level and a kContentFirst level with Euler, the group holds the word of kOuterLevel alone
    // and then that of kContentFirst with {Euler}.
    if (n == 0 || !shown_ || entries_[n - 1]->code == kOuterLevel) return static_cast<int>(buffer.GetLength());
    objtext::AppendControlWord(buffer, kLeadinCommand);
    buffer.AppendByte('{');
    for (int i = 0; i < n; ++i) {
        const LeadinEntry& entry = *entries_[i];
        objtext::AppendControlWord(buffer, entry.code);
        if (entry.code == kOuterLevel) continue;
        buffer.AppendByte('{');
        AppendList(buffer, entry.content.get());
        buffer.AppendByte('}');
        // Only a text counter has a second argument, its text. ReadContent expects the two in this
        // order.
        if (entry.code == kTitledLevel) {
            buffer.AppendByte('{');
            buffer.AppendText(entry.text.c_str());
            buffer.AppendByte('}');
        }
    }
    buffer.AppendByte('}');
    return static_cast<int>(buffer.GetLength());
}

std::uint16_t LeadinNode::ReadContent(DocumentContext* context, std::uint16_t, TextRun* scanner)
{
    // A missing scanner or opening brace is malformed, and then the scanner is not moved.
    if (!scanner) return kReadMalformed;
    if (context) context_ = context;
    const char* text = scanner->Text();
    const int length = scanner->Length();
    int pos = scanner->Position();
    auto skipBlanks = [&] {
        while (pos < length && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
    };
    skipBlanks();
    if (pos >= length || text[pos] != '{') return kReadMalformed;
    const int groupStart = pos;

    // The group still has to be read to its end, or its contents would turn up as ordinary text
    // after the lead-in.
    if (TagCount() == 0) {
        // Without tags the lead-in is read and dropped.
        DropEntries();
        TextString dropped;
        if (!objtext::ReadBracedArgument(text, length, pos, dropped, false)) {
            scanner->SetPosition(length);
            return kReadMalformed;
        }
        scanner->SetPosition(pos);
        return kReadOk;
    }

    active_ = 1;
    // Starts hidden; the first level with a code other than kOuterLevel shows the lead-in. One
    // made of outer levels alone stays hidden.
    shown_ = 0;
    MakeEntries();
    ++pos;  // the group of the levels
    int level = 0;
    std::uint16_t answer = kReadOk;
    while (true) {
        skipBlanks();
        if (pos >= length) {
            answer = kReadMalformed;
            break;
        }
        if (text[pos] == '}') {
            ++pos;
            break;
        }
        if (text[pos] != '\\') {
            answer = kReadMalformed;
            break;
        }
        // A control word consists of letters only, so a blank, a brace or a digit ends it.
        int end = pos + 1;
        while (end < length && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) ++end;
        const char16_t code = static_cast<char16_t>(objtext::CodeOfName(text + pos + 1, end - pos - 1));
        // The test takes the codes from kOuterLevel to kTitledLevel as one unbroken range; a new
        // level code must lie within it. One level more than kLevels is malformed as well, which
        // keeps the index below inside entries_.
        if (code < kOuterLevel || code > kTitledLevel || level >= kLevels) {
            answer = kReadMalformed;
            break;
        }
        pos = end;
        LeadinEntry& entry = *entries_[level];
        entry.code = code;
        if (code != kOuterLevel) {
            TextString argument;
            skipBlanks();
            if (!objtext::ReadBracedArgument(text, length, pos, argument, false)) {
                answer = kReadMalformed;
                break;
            }
            // The scanner lends its tags, so that tagged text within the content is read against
            // the same tags as the document.
            entry.SetContent(argument, context, scanner);
            if (code == kTitledLevel) {
                skipBlanks();
                if (!objtext::ReadBracedArgument(text, length, pos, argument, false)) {
                    answer = kReadMalformed;
                    break;
                }
                entry.text = argument;
                objtext::NameKeyRecord key{argument, 1, TextString(), false};
                // The text of a text counter serves as a name, and reading it announces that name.
                objtext::Notify(context, objtext::kChangeNames, objtext::kNameRead, &key);
            }
            shown_ = 1;
        }
        ++level;
    }
    if (answer == kReadMalformed && pos <= groupStart) pos = groupStart + 1;
    // After an error the rest of the run is given up by moving to its end. Levels read before the
    // error keep what they got.
    scanner->SetPosition(answer == kReadMalformed ? length : pos);
    return answer;
}

// ---- Requests -------------------------------------------------------------------------------------

std::uint16_t LeadinNode::ApplyRequestAt(EngineRequest& request, int where, AttrChain*, std::uint16_t, DocumentContext* context,
                                         TextDrawState*, bool* modified, int, AttrChain**, std::uint32_t* flags)
{
    if (!active_) return 0;
    if (context) context_ = context;
    const std::int32_t code = request.Code();
    switch (code) {
    case req::ReqDeleteLeft: {
        if (where != 2) return 0;
        // The lead-in is hidden already, which has an answer of its own and changes nothing.
        if (!shown_) return 3;
        // Deleting only hides: the entries keep their codes and contents, while GetRangeText no
        // longer writes them.
        shown_ = 0;
        if (TagCount() == 1 && entries_[0]->code == kTitledLevel) {
            objtext::NameKeyRecord key{entries_[0]->text, 1, TextString(), false};
            objtext::Notify(context_, objtext::kChangeNames, objtext::kNameRemoved, &key);
        }
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
        return 1;
    }
    case req::ReqInsertNode:
    case req::ReqPaste:
        // Nothing goes before the lead-in.
        return where == 1 ? 1 : 0;
    case req::ReqModifyObject: {
        IdPair pair;
        // Other structures send the same request code, so the pair has to be that of a lead-in
        // before anything is touched.
        if (!request.GetPair(0, pair) || pair != IdPair(kLeadinStructure, 1)) return 0;
        const int count = TagCount();
        if (count == 1 && entries_[0]->code == kTitledLevel) {
            LeadinEntry& entry = *entries_[0];
            // Kept because the entry's text is overwritten below, while the notice still needs the
            // former name.
            const TextString old = entry.text;
            entry.Clear(false);
            entry.content.reset();
            TextString fresh;
            request.GetTextString(1, fresh);
            entry.text = fresh;
            // From nothing to A the name is new; from A to nothing it is removed, and the key
            // carries A; from A to B it is changed, and the key carries B with A as the old name.
            // If both are empty no notice goes out.
            const std::int32_t change = old.IsEmpty() ? objtext::kNameNew : fresh.IsEmpty() ? objtext::kNameRemoved : objtext::kNameChanged;
            objtext::NameKeyRecord key{fresh.IsEmpty() ? old : fresh, 1, old, !old.IsEmpty() && !fresh.IsEmpty()};
            if (!(old.IsEmpty() && fresh.IsEmpty())) objtext::Notify(context_, objtext::kChangeNames, change, &key);
            void* pointer = nullptr;
            if (request.GetPointer(2, pointer) && pointer) {
                // The entry takes a copy, since the list in the request is not its to keep.
                // Anything other than a list is passed over, and the content stays empty.
                if (auto* asList = dynamic_cast<ListNode*>(static_cast<Element*>(pointer)))
                    entry.SetContentList(CopyList(asList, context_));
            }
        } else {
            std::int32_t given = -1;
            TextString codes;
            // A code per level, and room for the terminator.
            char16_t wide[kLevels + 1] = {};
            void* lists = nullptr;
            // The number of levels must match the present tags. This and the codes are checked
            // before the loop, so that a refused request leaves the entries unchanged.
            if (!request.GetInteger(1, given) || given != count || count == 0) return 0;
            if (!request.GetWideString(2, wide, kLevels + 1)) return 0;
            request.GetPointer(3, lists);
            auto** array = static_cast<Element**>(lists);
            for (int i = 0; i < count; ++i) {
                LeadinEntry& entry = *entries_[i];
                char16_t levelCode = wide[i];
                // Content right after a level that shows something is always kContentSecond. The
                // test sees the code just stored for the level before, so kOuterLevel,
                // kContentFirst, kContentFirst becomes kOuterLevel, kContentFirst, kContentSecond.
                if (i > 0 && entries_[i - 1]->code != kOuterLevel && levelCode != kOuterLevel) levelCode = kContentSecond;
                entry.Clear(true);
                // Has to follow Clear, which sets the code to 0.
                entry.code = levelCode;
                if (array && array[i] && !array[i]->IsEmpty()) {
                    if (auto* asList = dynamic_cast<ListNode*>(array[i])) entry.SetContentList(CopyList(asList, context_));
                }
            }
            if (entries_[count - 1]->code != kOuterLevel) shown_ = 1;
        }
        SetRecordValueTree(0, 0, true);
        if (modified) *modified = true;
        if (flags) *flags = 32;
        return 1;
    }
    case req::ReqProperties: {
        if (where != 2) return 0;
        if (std::unique_ptr<EngineRequest> settings = BuildRequest(context_)) RouteRequest(*settings, true);
        return 1;
    }
    case req::ReqQueryObjectKind: return AddToRequest(request, 0, 0, 0) ? 1 : 0;
    default: return 0;
    }
}

bool LeadinNode::AddToRequest(EngineRequest& request, std::int32_t, std::int32_t, std::int32_t)
{
    // Writes its type only while neither of the first two slots has one, so that an answer already
    // given stays.
    if (active_ && request.SlotType(0) == 0 && request.SlotType(1) == 0) request.SetInteger(0, kLeadinStructure);
    return true;
}

std::uint32_t LeadinNode::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    const int count = TagCount();
    std::uint32_t reported = 0;
    for (int i = 0; i < count && active_; ++i) {
        // Both lists are visited, as the display holds a copy of the content and would otherwise
        // miss a change made to it.
        for (ListNode* list : {entries_[i]->content.get(), entries_[i]->display.get()}) {
            if (!list) continue;
            std::uint32_t own = 0;
            list->ForEachChildUntil(a, b, &own, context);
            reported |= own;
        }
    }
    if (flags) *flags |= reported;
    // Something in the lists changed, so the lead-in's own record no longer holds, and the next
    // PlaceOnLine lays out all levels again.
    if (reported) SetRecordValueTree(0, 0, false);
    std::uint32_t answer = static_cast<std::uint32_t>(count);
    // The name of a text counter is announced along with the visit: b of 1 removes it, 2 adds it,
    // 3 and 4 update it. A hidden lead-in is not removed again for b of 1, because ReqDeleteLeft
    // announced the removal when it hid the lead-in.
    if (active_ && b >= 1 && b <= 4 && entries_[0] && entries_[0]->code == kTitledLevel && (b != 1 || shown_)) {
        const std::int32_t change = b == 1 ? objtext::kNameRemoved : b == 2 ? objtext::kNameNew : objtext::kNameUpdated;
        if (b == 3 || b == 4) context_ = context;
        objtext::NameKeyRecord key{entries_[0]->text, 1, TextString(), false};
        answer = static_cast<std::uint32_t>(objtext::Notify(context, objtext::kChangeNames, change, &key));
    }
    return answer;
}

// ---- Records --------------------------------------------------------------------------------------

bool LeadinNode::TestRecordTree(DeviceKey key, bool deep)
{
    // The own record is tested first and alone; the entries below it matter only for a deep test.
    if (!Element::TestRecordTree(key, false)) return false;
    if (!deep) return true;
    // Empty displays are passed over because Layout never places them, so they have no layout to
    // test. The contents are not tested, since only their copies in the displays are laid out.
    for (int i = 0; i < TagCount() && active_; ++i)
        if (ListNode* display = entries_[i]->display.get())
            if (!display->IsEmpty() && !display->TestRecordTree(key, true)) return false;
    return true;
}

void LeadinNode::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    // A shallow call stops at the node's own record. The deep form also reaches the entries and
    // their displays, which is needed whenever the entries themselves have changed.
    SetRecordValue(key, valid);
    if (!deep) return;
    for (auto& entry : entries_) {
        if (!entry) continue;
        entry->SetRecordValue(key, valid);
        if (entry->display) entry->display->SetRecordValueTree(key, valid, true);
    }
}

// ---- Layout and drawing ---------------------------------------------------------------------------

LeadinTagStyles* LeadinNode::TagStyles() const
{
    ContextDocument* document = context_ ? context_->Document() : nullptr;
    // Null when the document's tag store cannot make style tags; the entries are then laid out in
    // the style of the line.
    return document ? dynamic_cast<LeadinTagStyles*>(document->TagStore()) : nullptr;
}

void LeadinNode::PlaceOnLine(DeviceKey key, TextDrawState* drawState, std::uint16_t, ExtentRecord* extent, LineState* line, void*)
{
    // A hidden lead-in adds no width, unless the view option asks for hidden ones.
    if (!IsVisible(drawState)) return;
    auto* record = static_cast<LeadinRecord*>(GetRecord(key));
    // A valid record is used again as it is. That is why each change to the entries has to reset
    // it.
    if (record->valid) {
        if (line) line->AddWidth(record->extent.width);
        if (extent) extent->Set(record->extent, 0, 0, 0);
        return;
    }
    const int count = TagCount();
    if (count == 0) {
        // The tags are gone: the lead-in gets a valid record of no width and gives up its entries.
        record->SetExtent(Extent{}, 1);
        if (line) line->useWidthB = 1;
        DropEntries();
        return;
    }
    std::int32_t start = line ? line->lineBase : 0;
    std::int32_t lastGap = 0;
    if (const TagRef* last = TagAt(count - 1)) TagInt(last, TagProp::kLeadinGap, lastGap);
    start -= ToDevice(drawState, key, lastGap);
    LeadinTagStyles* styles = TagStyles();
    for (int i = 0; i < count; ++i) {
        LeadinEntry& entry = *entries_[i];
        if (entry.code == kOuterLevel) {
            // An outer level shows nothing, so a display left from an earlier state must not be
            // measured. Its code and content stay.
            entry.Clear(false);
            continue;
        }
        const TagRef* tag = TagAt(i);
        entry.BuildDisplay(i, context_, context_, tag, drawState);
        TextString tagName;
        if (const auto* names = tag ? dynamic_cast<const TagNameStore*>(tag->store) : nullptr) names->TagName(*tag, tagName);
        entry.ReadLayoutProperties(key, drawState, tag, tagName);
        // The style tag is made once and only brought up to date afterwards. This has to come
        // before Layout, which measures with it.
        if (tag && styles) {
            if (entry.styleTag) entry.CopyTagProperties(*tag, *styles);
            else entry.SetStyleTag(*tag, *styles);
        }
        entry.Layout(key, drawState, styles);
        entry.EntryRecord(key)->columnStart = start;
        start += entry.EntryRecord(key)->extent.width;
    }
    // Runs only when all the levels are measured, since the place of a column depends on the needs
    // of the columns after it.
    AlignColumns(key, drawState);
    record->valid = 1;
    if (line) line->AddWidth(record->extent.width);
    if (extent) extent->Set(record->extent, 0, 0, 0);
}

// Goes from the innermost level outwards first, so that the columns end where the text starts,
// then moves them right as far as they lack room. With margins of 30 + 10, a gap of 5 and a need
// of 20, the column runs from 0 to 40. With a margin of 20 and a need of 40 it would start at 20 -
// 5 - 40 = -25, so everything shifts by 25 and the text starts at 45.
void LeadinNode::AlignColumns(DeviceKey key, TextDrawState* state)
{
    const int n = TagCount();
    auto* record = static_cast<LeadinRecord*>(GetRecord(key));
    std::int32_t starts[kLevels + 1] = {};
    std::int32_t ends[kLevels] = {};
    bool secondPass = false;
    std::int32_t lastEnd = 0;
    for (int i = n - 1; i >= 0; --i) {
        LeadinEntry::Record* entry = entries_[i]->EntryRecord(key);
        if (i == n - 1) {
            // The column of the last level ends at the text's start: the
            // widths the tag gives before it.
            ends[i] = entry->widthA + entry->widthB;
            lastEnd = ends[i];
        } else {
            // Columns adjoin: each ends where the next inner one starts. The second pass keeps
            // this true by raising both values together.
            ends[i] = starts[i + 1];
        }
        if (entries_[i]->columnMode == 0) {
            // The column starts at the tag's margins, or further left when the label and its gap
            // need more room than they give.
            starts[i] = ends[i] - (entry->widthA + entry->widthB);
            const std::int32_t fitted = ends[i] - entry->gap - entry->need;
            if (fitted < starts[i]) starts[i] = fitted;
        } else {
            // A column that keeps its own end begins where it would have ended and gets its width
            // in the second pass. With a margin of 20, a gap of 5 and a need of 40 it runs from 20
            // to 65, and the text moves there.
            starts[i] = ends[i];
            secondPass = true;
        }
    }
    if (n > 0 && starts[0] < 0) {
        // Nothing may start left of the node's origin, so all the columns move right by the same
        // amount and keep their widths.
        const std::int32_t shift = -starts[0];
        for (int i = 0; i < n; ++i) {
            starts[i] += shift;
            ends[i] += shift;
        }
        lastEnd += shift;
        secondPass = true;
    }
    if (secondPass) {
        for (int i = 0; i < n; ++i) {
            LeadinEntry::Record* entry = entries_[i]->EntryRecord(key);
            // The least end of this column. Going outwards in means that a start pushed right here
            // is already in place when the next level computes its own end.
            const std::int32_t g = starts[i] + entry->gap + entry->need;
            if (ends[i] < g) ends[i] = g;
            if (i + 1 < n && starts[i + 1] < g) starts[i + 1] = g;
        }
        lastEnd = n > 0 ? ends[n - 1] : 0;
    }
    // An empty line of the current font gives the least height and depth.
    Extent least;
    if (state) {
        DrawExtent line;
        objtext::MeasureLabel(*state, TextString(" "), line);
        least = Extent{line.height, line.depth, 0};
    }
    // Gives an empty label the height of a line. Each column keeps its own height, while the total
    // takes the greatest.
    Extent total{least.height, least.depth, 0};
    for (int i = 0; i < n; ++i) {
        LeadinEntry::Record* entry = entries_[i]->EntryRecord(key);
        entry->columnStart = starts[i];
        entry->columnWidth = ends[i] - starts[i];
        entry->extent.height = std::max(entry->extent.height, least.height);
        entry->extent.depth = std::max(entry->extent.depth, least.depth);
        total.height = std::max(total.height, entry->extent.height);
        total.depth = std::max(total.depth, entry->extent.depth);
        entry->valid = 1;
    }
    // The space left of the first column belongs to the total width, so it is kept apart for
    // PositionBox.
    record->leftStart = n > 0 ? starts[0] : 0;
    total.width = n > 0 ? lastEnd : 0;
    record->SetExtent(total, 1);
}

void LeadinNode::Draw(TextDrawState* state, DrawPoint& origin, AttrChain*, std::int32_t& skip, std::int32_t& room)
{
    if (!state) return;
    // The positions come from PlaceOnLine. Without its record nothing is drawn, and the origin
    // does not move.
    const KeyedRecord* record = FindRecord(state->Key());
    if (active_ && shown_ && record) {
        for (int i = 0; i < TagCount(); ++i) {
            LeadinEntry& entry = *entries_[i];
            const TagRef* tag = TagAt(i);
            const std::int32_t kind = tag ? tag->GetKind() : 0;
            // Only tags of kinds 5 to 9 get a column drawn, and outer levels have nothing to show.
            if (entry.code == kOuterLevel || kind < 5 || kind > 9) continue;
            const LeadinEntry::Record* own = static_cast<LeadinEntry::Record*>(entry.FindRecord(state->Key()));
            if (!own) continue;
            DrawPoint pen = origin;
            pen.x += own->columnStart;
            entry.Draw(state, pen, TagStyles());
        }
    }
    // Follows the same test as PlaceOnLine, so that the text after the lead-in is drawn where the
    // layout put it. With a width of 45, a skip of 10 and a room of 200, the room becomes 165 and
    // the skip 0.
    if (IsVisible(state) && record) {
        origin.x += record->extent.width;
        room += skip - record->extent.width;
        skip = 0;
    }
}

bool LeadinNode::PositionBox(AttrChain*, AttrChain*, std::int32_t, std::int32_t, DrawPoint origin, PositionBoxResult& out,
                             TextDrawState* state, std::int32_t, std::int32_t)
{
    const auto* record = static_cast<LeadinRecord*>(FindRecord(state ? state->Key() : 0));
    if (!active_ || !record) return false;
    // Left and right are counted from the node's start, without origin.x, while top and bottom
    // include origin.y; the caller finds the origin in out.point.
    out.left = record->leftStart;
    out.right = record->extent.width;
    out.top = origin.y - record->extent.height;
    out.bottom = origin.y + record->extent.depth;
    out.point = origin;
    return true;
}

AttrChain* LeadinNode::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t, std::int32_t, std::int32_t&,
                                         Extent*)
{
    // A lead-in has no caret position of its own, so the answer is null. The caller's point is
    // moved through the reference.
    std::int32_t& x = point.x;
    x += RecordValue(state ? state->Key() : 0);
    return nullptr;
}

// ---- The factory's maker --------------------------------------------------------------------------

namespace {

// Gives a bare node when its content is still to come from ReadContent: with neither context nor
// request, or when the seed carries the lead-in command. Otherwise the levels are made from the
// context at once, which may also ask the user for a text.
std::unique_ptr<Element> MakeLeadin(NodeSeed& seed)
{
    if (seed.context == nullptr && seed.request == nullptr) return std::make_unique<LeadinNode>(seed.style);
    if (seed.nodeClass == NodeClass::Leadin && seed.code == kLeadinCommand) return std::make_unique<LeadinNode>(seed.style);
    return std::make_unique<LeadinNode>(seed.context, seed.style, seed.request, seed.flag);
}

}  // namespace

// MakeLeadin is local here, so the factory can reach it only after this call.
void RegisterLeadinNodeMaker() { SetNodeMaker(NodeClass::Leadin, &MakeLeadin); }
