/*
 * Keeps one paragraph as a tree of nodes under root_, with the carets and line marks that point
 * into it. LoadContent builds the tree from stored text and WriteContent turns it back, setting
 * aside a heading's short title and a verbatim paragraph's last line end in between. SplitAtCaret
 * and JoinNext move nodes between two contexts. Since positions name nodes of the root, they must
 * be dropped or redirected before those nodes leave. Children count from 1; a loaded paragraph
 * closes with an end item, and a tagged one may open with a lead-in.
 */
#include "DocumentContext.h"

#include <algorithm>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "EngineRequest.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "OptionSlots.h"
#include "RequestCodes.h"
#include "SpaceNode.h"
#include "TextConvert.h"
#include "TextRun.h"
#include "WordText.h"
#include "TagPropertyIds.h"
#include "AlertIds.h"

namespace {

constexpr std::int32_t kSpecialSpaceType = 27;
constexpr std::int32_t kNoIndentSpaceType = 29;
// Tag kinds of the list lead-ins that continue over a split.
constexpr std::int32_t kTagLeadinField = 5;
constexpr std::int32_t kTagLeadinContinued = 6;
// Used when the user-interface text of unreadable paragraphs is not there:
// the text is then read inside one group.
constexpr const char* kFallbackUnreadablePrefix = "{}";
// The native-text writer state of stored paragraphs.
TextWriterState StorageWriterState()
{
    TextWriterState state;
    state.taggedRun = 1;
    state.math = 1;
    return state;
}

std::int32_t RequestCode(const EngineRequest* request) { return request ? request->Code() : 0; }

// Null is accepted, so the result of PeekChild can be passed without a test of its own.
bool IsLeadin(const Element* node) { return node != nullptr && node->Kind() == kKindLeadin; }

bool IsEndItem(const Element* node)
{
    const auto* space = dynamic_cast<const SpaceNode*>(node);
    return space != nullptr && space->Type() == DocumentContext::kEndItemSpaceType;
}

// The record stays in its table and its handle remains usable; what goes is the place it points
// to.
void DropPosition(CaretRecord& caret)
{
    caret.SetPosition(nullptr);
    caret.flags = 0;
}

void DropPosition(LineMark& mark)
{
    delete mark.position;
    mark.position = nullptr;
}

// The length of the short title a heading's text begins with: "[...]" up
// to the bracket that closes it outside every group and past every escaped
// character; 0 when the text does not begin so.
std::uint32_t ShortTitleLength(const char* text, std::uint32_t length)
{
    // For "[a{]}b]Rest" the result is 7: the bracket inside the braces is not counted, and the one
    // at index 6 brings the count to 0. In "[a[b]c]" the inner pair raises the count to 2 and back
    // to 1, so again the last bracket closes it.
    if (length < 2 || text[0] != '[') return 0;
    int brackets = 0, braces = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++braces;
        } else if (c == '}') {
            // A closing brace without its opening one means the bracket lies in a broken group, so
            // no short title is taken.
            if (--braces < 0) return 0;
        } else if (braces == 0 && c == '[') {
            ++brackets;
        } else if (braces == 0 && c == ']' && --brackets == 0) {
            return i + 1;
        }
    }
    return 0;
}

// A verbatim paragraph's text is its lines as written, each ended by a line
// end, which the paragraph reader takes for a blank: the lines ran together
// on the screen, and an edited paragraph was saved as one line. Its line
// ends are read as the model's own forced line breaks (its line-break word
// with an empty glue group) and written back as line ends; the line end
// after the last line is kept in `tail`. Without a name for the break the
// text is read as it stands.
constexpr char16_t kLineBreakCode = 0xF688;

std::string LineBreakWord()
{
    TextString name;
    int font = 0;
    // An empty result tells both converters below to leave line ends and breaks alone.
    if (!GetMarkupServices().CharToEntry(kLineBreakCode, &name, font) || name.IsEmpty()) return std::string();
    return "\\" + name.str() + "{}";
}

std::string VerbatimLinesAsBreaks(const char* text, std::uint32_t length, std::string& tail)
{
    // With W as the break word, "a\r\nb\n" gives "aWb" and the tail "\n". Without a word the tail
    // is empty and the text is copied unchanged.
    const std::string word = LineBreakWord();
    std::uint32_t end = length;
    // Testing for the line feed first and the carriage return second takes a CR LF pair as one
    // line end. One line end at most goes to the tail, so a blank last line survives: "a\n\n"
    // gives "aW" and "\n".
    if (!word.empty() && end > 0 && text[end - 1] == '\n') --end;
    if (!word.empty() && end > 0 && text[end - 1] == '\r') --end;
    tail.assign(text + end, length - end);
    std::string out;
    out.reserve(length + 64);
    for (std::uint32_t i = 0; i < end; ++i) {
        const char c = text[i];
        // An escaped character is copied along with its backslash, so a line end directly behind a
        // backslash is not turned into a break.
        if (c == '\\' && i + 1 < end) {
            out += c;
            out += text[++i];
        } else if (!word.empty() && (c == '\r' || c == '\n')) {
            if (c == '\r' && i + 1 < end && text[i + 1] == '\n') ++i;
            out += word;
        } else {
            out += c;
        }
    }
    return out;
}

// The written text of a verbatim paragraph's lines: its forced line breaks
// become line ends again, and the last line gets its line end back.
void VerbatimBreaksAsLines(ByteBuffer& buffer, std::uint32_t from, const std::string& tail)
{
    const std::string word = LineBreakWord();
    const std::string text(buffer.GetData() + from, buffer.GetLength() - from);
    std::string out;
    out.reserve(text.size() + tail.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The word begins with a backslash itself, so it has to be looked for before the escape
        // branch, which would otherwise copy its first two characters and miss it. Inner breaks
        // come back as CR LF whichever line end was read; the tail keeps its own bytes.
        if (!word.empty() && text.compare(i, word.size(), word) == 0) {
            out += "\r\n";
            // One less than the word's length, because the loop adds the last step.
            i += word.size() - 1;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            // Stepping over the pair keeps the second of two backslashes from being taken for the
            // start of a break word.
            out += text[i];
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    out += tail;
    // The text was copied out above, so the buffer can be cut back and refilled from the same
    // place.
    buffer.SetLength(from);
    buffer.Append(out.data(), static_cast<std::uint32_t>(out.size()));
}

}  // namespace

bool DocumentContext::IsVerbatimParagraph() const
{
    const TagRef* tag = ParagraphTag();
    return tag && tag->IsKind3Tag();
}

// ---- Life -------------------------------------------------------------------------------------

DocumentContext::DocumentContext(std::int32_t kind, EditContext* parent, ContextDocument* document)
    : EditContext(kind, parent, document), carets_(std::make_unique<CaretTable>()), marks_(std::make_unique<LineMarkTable>())
{
    SetTimeStampFlag(false);
}

DocumentContext::~DocumentContext()
{
    // Positions name nodes of the root: they go first.
    marks_.reset();
    carets_.reset();
    root_.reset();
}

// ---- Tags ---------------------------------------------------------------------------------------

ParagraphTagStore* DocumentContext::TagRules() const
{
    // Null when there is no document, no store, or a store that is not a ParagraphTagStore.
    // TagsCompatibleWith then falls back to plain equality and SplitAtCaret to an unchanged copy
    // of the tag.
    ContextDocument* document = Document();
    return document ? dynamic_cast<ParagraphTagStore*>(document->TagStore()) : nullptr;
}

bool DocumentContext::ParagraphTagHasFlags(std::int32_t mask) const
{
    const TagRef* tag = ParagraphTag();
    std::int32_t flags = 0;
    // A missing tag, store or property counts as having no flags. Otherwise one matching bit of
    // the mask is enough.
    if (!tag || !tag->store || !tag->store->TagIntProperty(tag->tagId, TagProp::kFlags, flags)) return false;
    return (flags & mask) != 0;
}

bool DocumentContext::ParagraphTagIsDefaultBody() const
{
    const TagRef* tag = ParagraphTag();
    if (!tag) return true;  // a paragraph without a tag is body text
    ContextDocument* document = Document();
    ContextTagStore* store = document ? document->TagStore() : nullptr;
    return store && store->IsDefaultParagraph(*tag);
}

bool DocumentContext::ParagraphTagIsHeading() const
{
    const TagRef* tag = ParagraphTag();
    return tag && tag->GetKind() == kTagSection;
}

bool DocumentContext::TagsCompatibleWith(const DocumentContext& other) const
{
    const TagRef* mine = ParagraphTag();
    const TagRef* theirs = other.ParagraphTag();
    // Two missing tags are compatible, one missing tag is not.
    if (!mine || !theirs) return mine == theirs;
    // The other paragraph's tag goes first and this one's second; keep that order, as the rule
    // need not be symmetric.
    if (ParagraphTagStore* rules = TagRules()) return rules->IsCompatible(*theirs, *mine);
    return TagEquals(*theirs, *mine);
}

// ---- Queries --------------------------------------------------------------------------------------

void DocumentContext::InvalidateLayout(DeviceKey key)
{
    // The key limits which records of the tree are reset, whereas the caret flags below are
    // cleared for every key.
    if (root_) root_->SetRecordValueTree(key, 0, true);
    for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h))
        if (CaretRecord* caret = carets_->At(h)) caret->flags = 0;
}

bool DocumentContext::IsBlank(bool strict, TextDrawState* drawState) const
{
    const bool blank = RootIsEmpty();
    // The strict test wants an empty root, no tag pending in the drawing state, and a default body
    // tag. The loose one also accepts a root that holds just a lead-in and one more child,
    // normally the end item.
    if (strict) {
        if (!blank) return false;
        if (drawState && drawState->PendingTag()) return false;
        return ParagraphTagIsDefaultBody();
    }
    if (blank) return true;
    // The dereference relies on RootIsEmpty having answered true for a missing root.
    return root_->ChildCount() == 2 && IsLeadin(root_->PeekChild(1));
}

bool DocumentContext::ContainsMath() { return root_ && root_->ContainsMath(); }

std::uint16_t DocumentContext::CountAll()
{
    if (!root_) return 0;
    const std::int32_t count = root_->CountInRange(nullptr, nullptr);
    // The count is squeezed into 16 bits: 70000 becomes 65535 rather than wrapping to 4464, and a
    // negative count becomes 0.
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(count, 0, 0xFFFF));
}

bool DocumentContext::HasLeadin() const { return !RootIsEmpty() && IsLeadin(root_->PeekChild(1)); }

bool DocumentContext::StartsUnindented() const
{
    if (RootIsEmpty()) return false;
    const auto* space = dynamic_cast<const SpaceNode*>(root_->PeekChild(1));
    return space != nullptr && space->Type() == kNoIndentSpaceType;
}

bool DocumentContext::StartsWithSpecialSpace() const
{
    if (RootIsEmpty()) return false;
    const Element* first = root_->PeekChild(1);
    if (first == nullptr || first->Kind() != kKindUbSpace) return false;
    const auto* space = dynamic_cast<const SpaceNode*>(first);
    return space != nullptr && space->Type() == kSpecialSpaceType;
}

bool DocumentContext::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* outFlags, DeviceKey c)
{
    if (!root_) return false;
    // This code does not visit the children. It resets the records of a leading lead-in, if there
    // is one, and leaves outFlags untouched.
    if (b == 6) {
        if (Element* first = root_->PeekChild(1); IsLeadin(first)) {
            first->SetRecordValueTree(c, 0, true);
            SetTimeStampFlag(true);
        }
        return true;
    }
    std::uint32_t flags = 0;
    root_->ForEachChildUntil(a, b, &flags, this);
    if (outFlags) *outFlags = flags;
    if (flags != 0) SetTimeStampFlag(true);
    // True says that there was a tree to visit, not that something changed; outFlags tells that.
    return true;
}

bool DocumentContext::NotifyNodes(std::int32_t code, DocumentContext* documentContext, std::uint32_t* changed)
{
    if (!root_) return false;
    std::uint32_t change = 0;
    root_->OnDocumentNotification(code, &change, documentContext);
    // The bits are added to what the caller already has, so one variable can collect the changes
    // of several paragraphs. It has to be initialised first, unlike the flags of
    // ForEachChildUntil, which are assigned.
    if (changed) *changed |= change;
    return true;
}

void DocumentContext::MarkModified()
{
    byte1_ = 1;
    if (!root_) return;
    std::uint32_t flags = 0;
    // The flags are discarded, so this visit does not touch the time stamp as the public
    // ForEachChildUntil would.
    root_->ForEachChildUntil(0, 1, &flags, this);
}

bool DocumentContext::IsInUse() const { return word3_ != 0 || carets_->GetCount() > 0 || marks_->GetCount() > 0; }

void DocumentContext::ResetRecords(std::uint8_t value)
{
    if (!root_) return;
    root_->SetRecordValueTree(0, value, true);
    for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h))
        if (CaretRecord* caret = carets_->At(h)) caret->flags = 0;
}

void DocumentContext::ReleaseRecords(DeviceKey key)
{
    // Key 0, which ResetRecords hands to the whole tree, is refused here.
    if (root_ && key != 0) root_->SetRecordValueTree(key, KeyedRecordOwner::kReleaseRecords, true);
}

AttrChain* DocumentContext::CaretPosition(int caret) const
{
    const CaretRecord* record = carets_->At(caret);
    AttrChain* position = record ? record->Position() : nullptr;
    // A position whose top node is not the current root is treated as none, so the callers below
    // can use its index on root_ directly. The pointer still belongs to the caret record and dies
    // when that record gets another position.
    if (!position || !root_ || position->Node() != root_.get()) return nullptr;
    return position;
}

// ---- Stored text ----------------------------------------------------------------------------------

std::unique_ptr<Element> DocumentContext::MakeEndItem() { return std::make_unique<SpaceNode>(kEndItemSpaceType, 1); }

std::unique_ptr<Element> DocumentContext::MakeLeadin(EngineRequest* request, bool noText)
{
    // Lead-ins are made by their own class through the factory; until it
    // is installed, paragraphs simply have none.
    NodeMaker maker = GetNodeMaker(NodeClass::Leadin);
    if (maker == nullptr) return nullptr;
    NodeSeed seed;
    seed.nodeClass = NodeClass::Leadin;
    seed.style = 1;
    seed.context = this;
    seed.request = request;
    seed.flag = noText;
    std::unique_ptr<Element> leadin = maker(seed);
    // A node of another kind is thrown away, because the IsLeadin tests would not recognise it and
    // a second one could be inserted later.
    if (leadin && leadin->Kind() != kKindLeadin) leadin.reset();
    return leadin;
}

// Reads into the root as it stands, so the caller has to supply a fresh one for each attempt.
std::uint16_t DocumentContext::ReadRoot(const char* text, std::uint32_t length, TagProperties* tags)
{
    TextRun reader(text, static_cast<int>(length), tags);
    return root_->ReadContent(this, 1, &reader);
}

std::int32_t DocumentContext::LoadContent(std::int32_t, ByteBuffer* buffer, std::uint32_t offset, std::uint32_t length, TagProperties* tags)
{
    // Positions name nodes of the old root.
    DropAllPositions();
    // The new root is made even without a buffer, so an empty paragraph still gets its end item
    // and, if tagged, a lead-in.
    root_ = std::make_unique<ListNode>(kKindPara, 1);
    // WriteContent writes these two pieces out again, so text left from an earlier load would
    // reappear in this paragraph.
    shortTitle_.clear();
    verbatimTail_.clear();

    if (buffer != nullptr && length != 0) {
        // Never read past the buffer, whatever the caller claims.
        const std::uint32_t available = buffer->GetLength();
        // With 100 bytes in the buffer, offset 90 and length 50 are cut to 10 bytes, and offset
        // 120 becomes 100 with length 0. That is why the length is tested again below.
        if (offset > available) offset = available;
        length = std::min(length, available - offset);
    }
    if (buffer != nullptr && length != 0 && buffer->GetData() != nullptr) {
        char* data = buffer->LockWrite();
        if (data != nullptr) {
            const char* text = data + offset;
            const TagRef* heading = ParagraphTag();
            // The tree does not see the short title: "[Short]Long" leaves "[Short]" in shortTitle_
            // and reads just "Long".
            if (heading && TagSectionLevel(*heading) != 0) {
                const std::uint32_t shortLength = ShortTitleLength(text, length);
                shortTitle_.assign(text, shortLength);
                text += shortLength;
                length -= shortLength;
            }
            // Declared outside the branch because text may point into it until the second reading
            // is over.
            std::string lines;
            if (IsVerbatimParagraph()) {
                lines = VerbatimLinesAsBreaks(text, length, verbatimTail_);
                text = lines.data();
                length = static_cast<std::uint32_t>(lines.size());
            }
            if (ReadRoot(text, length, tags) == kReadMalformed) {
                PostContextAlert(AlertInfo, alertid::kTextUnreadable);
                // The first reading is kept aside: when the wrapped text
                // cannot be read either, the paragraph keeps what the first
                // reading got before the fault instead of losing it.
                std::unique_ptr<ListNode> firstReading = std::move(root_);
                root_ = std::make_unique<ListNode>(kKindPara, 1);
                TextString prefix;
                if (!LoadResText(prefix, kUnreadablePrefixText) || prefix.IsEmpty()) prefix = kFallbackUnreadablePrefix;
                ByteBuffer wrapped(200);
                // The prefix loses its last character, its closing brace, so that the paragraph's
                // text lands inside the group and the brace appended afterwards closes it. With
                // the fallback prefix, abc is read as "{abc}".
                wrapped.Append(prefix.c_str(), static_cast<std::uint32_t>(prefix.GetLength() - 1));
                wrapped.Append(text, length);
                wrapped.AppendText("}");
                if (ReadRoot(wrapped.GetData(), wrapped.GetLength(), tags) == kReadMalformed) {
                    // Of two failed readings the one that kept more text stays.
                    auto keptLength = [](ListNode& root) {
                        ByteBuffer scratch(240);
                        TextWriterState state = StorageWriterState();
                        return root.GetRangeText(scratch, state, nullptr, nullptr);
                    };
                    // The lengths are measured by writing both trees to scratch buffers. On a tie
                    // the first reading stays, the one without the added prefix.
                    if (keptLength(*firstReading) >= keptLength(*root_)) root_ = std::move(firstReading);
                }
            }
            // The lock is held up to here because text can point straight into the buffer's data
            // during both readings.
            buffer->UnlockWrite();
        }
    }

    // The end item comes behind whatever was read, so the child count is never 0 for a
    // successfully completed insertion. Splitting and joining look for this item.
    root_->InsertChild(MakeEndItem().release(), root_->ChildCount() + 1, this);
    if (GetTagCount() > 0 && !IsLeadin(root_->PeekChild(1))) {
        if (std::unique_ptr<Element> leadin = MakeLeadin(nullptr, true)) {
            // The tree owns the lead-in once InsertChild has succeeded. Until then the local
            // pointer keeps it, and frees it if the insertion is refused.
            if (root_->InsertChild(leadin.get(), 1, this)) leadin.release();
        }
    }
    const TagRef* tag = ParagraphTag();
    // A heading's load reports the change and passes on that call's result; other paragraphs
    // return 0.
    if (tag && TagSectionLevel(*tag) != 0) return OnContentChange(2, 3, nullptr, nullptr);
    return 0;
}

std::int32_t DocumentContext::WriteContent(std::int32_t& handled, ByteBuffer& buffer, std::uint32_t offset, std::uint32_t& outLength)
{
    handled = 1;
    outLength = 0;
    if (!root_) return 0;
    if (buffer.GetCapacity() < 4096) buffer.Reserve(std::max<std::uint32_t>(4096, offset));
    if (offset > buffer.GetLength()) {
        // Bytes between the old end and the offset are the caller's; keep
        // them defined.
        const std::uint32_t gap = offset - buffer.GetLength();
        for (std::uint32_t i = 0; i < gap; ++i) buffer.AppendByte(0);
    } else {
        // Whatever stood behind the offset is cut away, so the paragraph replaces the rest of the
        // buffer.
        buffer.SetLength(offset);
    }
    buffer.Append(shortTitle_.data(), static_cast<std::uint32_t>(shortTitle_.size()));
    TextWriterState state = StorageWriterState();
    const std::uint32_t rootStart = buffer.GetLength();
    const int written = root_->GetRangeText(buffer, state, nullptr, nullptr);
    // The buffer is trimmed to the count the tree reports, with a negative count read as nothing
    // written. The verbatim step needs this, since it converts everything from rootStart to the
    // buffer's end.
    buffer.SetLength(rootStart + (written > 0 ? static_cast<std::uint32_t>(written) : 0));
    if (IsVerbatimParagraph()) VerbatimBreaksAsLines(buffer, rootStart, verbatimTail_);
    // The length covers the short title and the restored last line end too, not just the text of
    // the tree.
    outLength = buffer.GetLength() - offset;
    return 1;
}

std::uint32_t DocumentContext::ContentLength()
{
    if (!root_) return 0;
    // The length is found by a complete write into a scratch buffer, so it agrees with
    // WriteContent but costs as much.
    ByteBuffer scratch(240);
    std::int32_t handled = 0;
    std::uint32_t length = 0;
    WriteContent(handled, scratch, 0, length);
    return length;
}

void DocumentContext::DropAllPositions()
{
    // The tables keep their records; this has to run while the old root still exists, before it is
    // replaced or handed over.
    for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h))
        if (CaretRecord* caret = carets_->At(h)) DropPosition(*caret);
    for (int h = marks_->NextHandle(0); h != 0; h = marks_->NextHandle(h))
        if (LineMark* mark = marks_->At(h)) DropPosition(*mark);
}

// ---- Comparing -------------------------------------------------------------------------------------

int DocumentContext::CompareParagraphs(const DocumentContext* other, TextDrawState* drawState) const
{
    // Missing uses the strict test and blank the loose one, so a paragraph with nothing but a
    // lead-in is blank without being missing. A tag pending in drawState also keeps an empty
    // paragraph from counting as missing.
    const bool otherMissing = other == nullptr || other->IsBlank(true, drawState);
    const bool otherBlank = other != nullptr && other->IsBlank(false, nullptr);
    const int myTags = GetTagCount();
    const int theirTags = other ? other->GetTagCount() : 0;
    // What matters is whether each side has text tags, not how many: 1 against 3 is joinable, 0
    // against 1 is incompatible.
    auto countRule = [&] { return ((myTags > 0) != (theirTags > 0)) ? kRelationIncompatible : kRelationJoinable; };

    if (IsBlank(false, nullptr)) {
        if (otherMissing) return kRelationBlankOtherMissing;
        if (!otherBlank) {
            const bool sameShape = (myTags > 0) == (theirTags > 0) && ParagraphTagIsHeading() == other->ParagraphTagIsHeading();
            return sameShape ? kRelationBlankSameShape : kRelationDiffer;
        }
        return TagsCompatibleWith(*other) ? countRule() : kRelationIncompatible;
    }
    if (otherMissing) return kRelationOtherMissing;
    if (otherBlank) {
        if (TagsCompatibleWith(*other)) return countRule();
        // Two body paragraphs may still join although their tags are not compatible, provided the
        // blank one has no text tags. This paragraph's own text tags are not looked at.
        const bool plain = ParagraphTagIsDefaultBody() && other->ParagraphTagIsDefaultBody() && theirTags == 0;
        return plain ? kRelationJoinable : kRelationIncompatible;
    }
    const TagRef* mine = ParagraphTag();
    const TagRef* theirs = other->ParagraphTag();
    const bool sameParagraphTag = (!mine || !theirs) ? mine == theirs : TagEquals(*mine, *theirs);
    if (!sameParagraphTag || myTags != theirTags) return kRelationDiffer;
    // The counts are equal at this point, so one index serves both lists. The order of the tags
    // matters.
    for (int i = 0; i < myTags; ++i)
        if (!TagEquals(*GetTagAt(i), *other->GetTagAt(i))) return kRelationDiffer;
    return kRelationSameTags;
}

// ---- Splitting ----------------------------------------------------------------------------------------

bool DocumentContext::SplitAtCaret(int caret, DocumentContext* newContext, EngineRequest* request)
{
    if (newContext == nullptr || newContext == this || newContext->Kind() != Kind() || !root_) return false;
    // An empty paragraph is split just when its tag carries the flag that permits it.
    if (root_->IsEmpty() && !ParagraphTagHasFlags(kTagFlagSplitEmpty)) return false;
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return false;
    CaretRecord* record = carets_->At(caret);
    const std::int32_t code = RequestCode(request);

    // 2. The new context starts empty; nothing stays before a lead-in.
    newContext->DropAllPositions();
    newContext->root_.reset();
    // The index counts the children in front of the caret. A caret at 0, before the lead-in, is
    // moved to 1, so the lead-in stays here instead of going over with the text.
    if (position->Index() == 0 && GetTagCount() > 0 && IsLeadin(root_->PeekChild(1))) {
        position->DropNext();
        position->SetIndex(1);
    }
    if (position->Index() > root_->ChildCount()) {
        position->DropNext();
        position->SetIndex(root_->ChildCount());
    }

    // Other carets behind the split point would name nodes that leave.
    for (int h = carets_->NextHandle(0); h != 0; h = carets_->NextHandle(h)) {
        CaretRecord* other = carets_->At(h);
        if (h == caret || other == nullptr || other->Position() == nullptr) continue;
        // Positions at or before the split point are kept, the splitting caret itself is skipped.
        if (AttrChain::Compare(other->Position(), position) == kPositionAfter) DropPosition(*other);
    }

    // 3. The part behind the caret.
    std::unique_ptr<Element> part = root_->SplitOff(position, this, 3);
    std::unique_ptr<ListNode> newRoot;
    if (part) {
        // The nodes are about to change contexts, so their records are reset before the new one
        // gets them.
        part->SetRecordValueTree(0, 0, true);
        auto* list = dynamic_cast<ListNode*>(part.get());
        if (list == nullptr) {
            // Not a container: it becomes the only child of a new root.
            newRoot = std::make_unique<ListNode>(kKindPara, 1);
            if (newRoot->InsertChild(part.get(), 1, newContext)) part.release();
        } else {
            // Ownership passes from part to newRoot; both name the same object, so it must be
            // released before the other pointer takes it.
            part.release();
            newRoot.reset(list);
        }
        for (int h = marks_->NextHandle(0); h != 0; h = marks_->NextHandle(h)) {
            LineMark* mark = marks_->At(h);
            // With a split at index 3, marks at 0, 1 and 2 stay, while those at 3 and beyond name
            // children that have left.
            if (mark && mark->position && mark->position->Index() != 0 && mark->position->Index() >= position->Index()) DropPosition(*mark);
        }
    } else {
        // Nothing was split off, so the whole tree becomes the new paragraph and this one starts
        // again with an empty root.
        newRoot = std::move(root_);
        root_ = std::make_unique<ListNode>(kKindPara, 1);
        // The deeper levels name nodes that have just moved away, so they are dropped before the
        // top level is pointed at the new root.
        position->DropNext();
        position->SetNode(root_.get());
        position->SetIndex(0);
        for (int h = marks_->NextHandle(0); h != 0; h = marks_->NextHandle(h)) {
            LineMark* mark = marks_->At(h);
            if (!mark || !mark->position) continue;
            if (mark->position->Index() != 0) {
                DropPosition(*mark);
            } else {
                // A mark at index 0 stands for the paragraph's start, which still exists, so it
                // follows the caret to the new root.
                mark->position->DropNext();
                mark->position->SetNode(root_.get());
            }
        }
    }

    // 4. The new paragraph.
    newRoot->SetKind(kKindPara);
    newContext->root_ = std::move(newRoot);
    std::uint32_t flags = 0;
    newContext->root_->ForEachChildUntil(0, 3, &flags, newContext);
    // The old end item normally travels with the part; one is added just when the last child is
    // something else.
    if (!IsEndItem(newContext->root_->PeekChild(newContext->root_->ChildCount())))
        newContext->root_->InsertChild(MakeEndItem().release(), newContext->root_->ChildCount() + 1, newContext);

    // 5. This paragraph gets a new end item.
    if (position->Index() > root_->ChildCount()) {
        position->DropNext();
        position->SetIndex(root_->ChildCount());
    }
    root_->InsertChild(MakeEndItem().release(), root_->ChildCount() + 1, this);

    // 6. The paragraph tag, following the next-tag property unless pasting
    //    or undoing.
    if (const TagRef* tag = ParagraphTag()) {
        // The tag is copied as it is unless the rules supply a following one. Pasting and undoing
        // skip that lookup and keep the same tag.
        TagRef copy = *tag;
        if (code != req::ReqPaste && code != req::ReqUndo) {
            if (ParagraphTagStore* rules = TagRules()) {
                TagRef next = copy;
                if (rules->NextTag(*tag, next)) copy = next;
            }
        }
        newContext->SetParagraphTag(copy);
        if (ParagraphTagIsHeading()) OnContentChange(2, 3, nullptr, nullptr);
    }

    // 7. Text tags and the new paragraph's lead-in.
    if (GetTagCount() > 0) {
        for (int i = 0; i < GetTagCount(); ++i) newContext->AddTextTag(*GetTagAt(i));
        const TagRef* only = GetTagAt(0);
        // A continued lead-in needs text in front of the caret, a plain split request and exactly
        // one text tag of the two lead-in kinds. MakeLeadin receives the result as its noText
        // argument.
        const bool continued = position->Index() != 0 && code == req::ReqSplit && GetTagCount() == 1 &&
                               (only->GetKind() == kTagLeadinField || only->GetKind() == kTagLeadinContinued);
        ListNode& target = *newContext->root_;
        if (!(target.ChildCount() > 1 && IsLeadin(target.PeekChild(1)))) {
            if (std::unique_ptr<Element> leadin = newContext->MakeLeadin(request, continued)) {
                if (target.InsertChild(leadin.get(), 1, newContext)) leadin.release();
            }
        }
    }

    // 8. Undoing a split leaves a blank paragraph without its tags.
    if (code == req::ReqUndo && IsBlank(false, nullptr)) {
        while (RemoveLastTextTag()) {}
        // The lead-in depended on the text tags just removed, so it goes with them, and the caret
        // returns to the start.
        if (IsLeadin(root_->PeekChild(1)) && root_->ChildCount() > 1) root_->RemoveChild(1, true, false);
        position->DropNext();
        position->SetIndex(0);
    }

    // 9.
    position->DropNext();
    record->flags = 0;
    SetTimeStampFlag(true);
    newContext->SetTimeStampFlag(true);
    return true;
}

// ---- Joining -------------------------------------------------------------------------------------------

bool DocumentContext::JoinNext(int caret, DocumentContext* next, EngineRequest* request, int mode, int secondCaret, int thirdCaret)
{
    if (next == nullptr || next == this || next->Kind() != Kind() || !root_) return false;
    auto headingGone = [next] {
        if (next->ParagraphTagIsHeading()) next->OnContentChange(2, 6, nullptr, nullptr);
    };
    // There is nothing to move from a blank paragraph, so the join counts as done and the next
    // context keeps its tree.
    if (next->IsBlank(false, nullptr)) {
        headingGone();
        return true;
    }
    AttrChain* position = CaretPosition(caret);
    if (position == nullptr) return false;
    const std::int32_t code = RequestCode(request);

    // 2. A blank paragraph takes the next one's tags.
    position->DropNext();
    // f is the number of children in front of the joining point. It has to be kept in step with
    // each child added or removed before it, because the insertion below relies on it.
    int f = std::min(position->Index(), root_->ChildCount());
    if (IsBlank(false, nullptr)) {
        const bool matched = (MatchTags(*next, 0) & 2) != 0;
        if (!matched && !root_->IsEmpty() && IsLeadin(root_->PeekChild(1))) {
            root_->RemoveChild(1, true, false);
            if (f > 0) --f;
        }
        // Mode 2 leaves this paragraph's tags alone. Mode 1 takes over the paragraph tag but adds
        // no text tags, and the remaining modes take both. Text tags that did not match are
        // removed first in either case.
        if (mode != 2) {
            if (!matched) {
                while (RemoveLastTextTag()) {}
            }
            if (const TagRef* tag = next->ParagraphTag()) SetParagraphTag(*tag);
            if (!matched && mode != 1) {
                for (int i = GetTagCount(); i < next->GetTagCount(); ++i)
                    if (!AddTextTag(*next->GetTagAt(i))) break;
            }
        }
    }
    // Evaluated after the tags have settled, since the ones just taken over may call for a
    // lead-in.
    const bool wanted = GetTagCount() > 0 && !IsLeadin(root_->PeekChild(1));

    CaretRecord* second = carets_->At(secondCaret);
    bool secondPlaced = false;
    // With f at 0, the caret goes to index 1 behind the new lead-in, the second caret to index 0
    // before it, and f becomes 1. The second caret must be placed before f is raised.
    auto placeAfterLeadin = [&] {
        position->SetIndex(f + 1);
        if (second) {
            second->SetPosition(new AttrChain(root_.get(), f));
            secondPlaced = true;
        }
        ++f;
    };

    // 3. The next paragraph's lead-in comes along when one is wanted.
    ListNode* nextRoot = next->root_.get();
    bool haveLeadin = false;
    if (nextRoot && IsLeadin(nextRoot->PeekChild(1))) {
        Element* leadin = nextRoot->PeekChild(1);
        if (wanted) {
            leadin->SetRecordValueTree(0, 0, true);
            // The first false detaches the node without destroying it, so it can be inserted here.
            // If that fails nobody owns it any more, and it is destroyed.
            if (nextRoot->RemoveChild(1, false, false)) {
                if (root_->InsertChild(leadin, 1, this)) {
                    std::uint32_t flags = 0;
                    root_->ForEachChildUntil(0, 4, &flags, this);
                    placeAfterLeadin();
                    haveLeadin = true;
                } else {
                    leadin->Destroy(1);
                }
            }
        } else {
            // A lead-in that is not wanted is destroyed here, otherwise it would end up in the
            // middle of the joined text.
            nextRoot->RemoveChild(1, true, false);
        }
    }
    // 4. Or a new one.
    if (!haveLeadin && wanted) {
        // The two delete requests ask for a lead-in with its text, others for one without.
        const bool noText = !(code == req::ReqDeleteRight || code == req::ReqDeleteLeft);
        if (std::unique_ptr<Element> leadin = MakeLeadin(request, noText)) {
            if (root_->InsertChild(leadin.get(), 1, this)) {
                leadin.release();
                placeAfterLeadin();
            }
        }
    }

    // 5. The content.
    bool joined = true;
    if (nextRoot && !nextRoot->IsEmpty()) {
        // The next context's positions name nodes that move here.
        next->DropAllPositions();
        std::unique_ptr<ListNode> taken = std::move(next->root_);
        taken->SetRecordValueTree(0, 0, true);
        std::uint32_t flags = 0;
        taken->ForEachChildUntil(0, 4, &flags, this);

        // This paragraph's end item goes; the next one's takes its place.
        int endIndex = f + 1;
        // The end item is expected right behind the joining point. If it is not there, the last
        // child is tried.
        if (!IsEndItem(root_->PeekChild(endIndex))) endIndex = root_->ChildCount();
        Element* oldEnd = root_->PeekChild(endIndex);
        // The item is detached but kept alive, so that it can be put back if the insertion fails.
        const bool removedEnd = IsEndItem(oldEnd) && root_->RemoveChild(endIndex, false, false);
        // When the removed item stood in front of the joining point, that point moves back. With
        // the end item as child 3 and f at 3, f becomes 2 and the content goes in at 3.
        if (endIndex <= f) f = endIndex - 1;

        CaretRecord* third = carets_->At(thirdCaret);
        AttrChain* start = nullptr;
        AttrChain* end = nullptr;
        const int outputMode = third ? 3 : 1;
        joined = root_->InsertNodes(taken.get(), f + 1, this, outputMode, &start, &end, false, false, false, true, 0, false);
        if (joined) {
            taken.release();  // spliced: the list node was consumed
            if (removedEnd) oldEnd->Destroy(1);
            CaretRecord* record = carets_->At(caret);
            if (start) record->SetPosition(start);
            else record->SetPosition(new AttrChain(root_.get(), f));
            // SetPosition has replaced the caret's old position, so the pointer is fetched again
            // before it is used below.
            position = record->Position();
            // The end position goes to the third caret if there is one, and is freed here if not.
            if (third) third->SetPosition(end);
            else delete end;
            for (int handle : {caret, secondCaret, thirdCaret})
                if (CaretRecord* c = carets_->At(handle)) c->flags = 0;
            SetTimeStampFlag(true);
            if (ParagraphTagIsHeading()) OnContentChange(2, 3, nullptr, nullptr);
        } else {
            // Nothing was inserted: both paragraphs stay as they were.
            if (removedEnd) root_->InsertChild(oldEnd, endIndex, this);
            next->root_ = std::move(taken);
        }
    }

    // 6.
    if (second && !secondPlaced && position) second->SetPosition(position->Clone());
    if (!joined) return false;
    // The heading is reported gone after its content has arrived here, not when the join was
    // refused.
    headingGone();
    return true;
}

// ---- Tag state ------------------------------------------------------------------------------------------

bool DocumentContext::QueryTagState(int caret, OptionSlots& collector, TextDrawState* typingState)
{
    if (carets_->At(caret) == nullptr) return false;
    const TagRef* last = GetTagCount() > 0 ? GetTagAt(GetTagCount() - 1) : nullptr;
    const TagRef* paragraph = ParagraphTag();
    // The last text tag represents the whole list, and an id of 0 stands for no tag.
    collector.SetValue(2, last ? last->tagId : 0);
    collector.SetValue(1, paragraph ? paragraph->tagId : 0);
    AttrChain* position = CaretPosition(caret);
    bool second = ParagraphTagIsHeading();
    if (!second) second = !RootIsEmpty() && position && root_->CanHoldPosition(position);
    collector.SetSecond(2, second ? 1 : 0);
    if (root_ && position) root_->ApplyPositionMode(collector, position);
    if (typingState) {
        const std::uint32_t bits = typingState->Flags();
        // Bits 0 and 1 form a pair: a value of 2 sets the slot to 1, a value of 1 sets it to 0,
        // and with neither bit the slot is left as the tree filled it. Running after
        // ApplyPositionMode lets the typing state win.
        if (bits & 3) collector.SetSecond(0, (bits >> 1) & 1);
        if (bits & 0xC) {
            const TagRef* pending = typingState->PendingTag();
            collector.SetValue(0, pending ? pending->tagId : 0);
        }
    }
    return true;
}

bool DocumentContext::QueryRangeTagState(int caret, int otherCaret, OptionSlots& collector, TextDrawState* drawState)
{
    // The drawing state's flags are cleared first, so a choice made for typing at a single caret
    // does not carry over to a range.
    if (drawState) drawState->SetFlags(0);
    const TagRef* last = GetTagCount() > 0 ? GetTagAt(GetTagCount() - 1) : nullptr;
    const TagRef* paragraph = ParagraphTag();
    collector.SetValue(2, last ? last->tagId : 0);
    collector.SetValue(1, paragraph ? paragraph->tagId : 0);
    AttrChain* start = CaretPosition(caret);
    AttrChain* end = CaretPosition(otherCaret);
    // A caret that does not resolve in this root makes the range not single and skips the tree's
    // own answer below; the tag values are still given.
    const bool single = !RootIsEmpty() && start && end && root_->IsSingleItemRange(start, end);
    collector.SetSecond(2, single ? 1 : 0);
    if (root_ && start && end) root_->ApplyRangeMode(collector, start, end);
    return true;
}
