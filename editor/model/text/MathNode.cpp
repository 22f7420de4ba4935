/*
 * Keeps the runs that give their children mathematics or text mode, and reads, writes, converts
 * and merges them. Reading and writing mirror each other: the base list class handles the
 * children, and the code here adds or expects the dollar signs, control words and braces around
 * them. A tagged run goes by a pair of fields, the tag reference and the name it was read under,
 * which reading fills and writing and merging consult. Conversions first empty the run with
 * TakeChildren and then build a new list, so the converting code owns each loose child until it is
 * inserted somewhere. The kept source of a formula is compared with what the formula writes, so it
 * has to be handed over after the children are in place.
 */
#include "MathNode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EngineRequest.h"
#include "LivePositions.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "OptionSlots.h"
#include "TextRun.h"
#include "UndoRecords.h"

namespace {

// Private codes of the run control words (the character-name table names
// them).
constexpr std::uint16_t kTextRunCode = 0xF690;
constexpr std::uint16_t kTaggedRunCode = 0xF6A2;
// The style the children of a mathematics zone are read with.
constexpr std::uint16_t kMathChildStyle = 770;
// A tagged-run name longer than this is not a name (a brace is missing).
constexpr int kMaxTagName = 200;

// Appends a backslash and the name the markup table gives for the code. A code without a name
// appends nothing, not even the backslash. No blank follows the word, because the callers put "{"
// right behind it.
void AppendControlWord(ByteBuffer& buffer, std::uint16_t code)
{
    TextString name;
    int font = 0;
    if (!GetMarkupServices().CharToEntry(code, &name, font) || name.IsEmpty()) return;
    buffer.AppendByte('\\');
    buffer.AppendText(name.c_str());
}

// Turns a constructor mode into a node kind. kMath has no case of its own: it shares the default
// with unknown modes, so a new mode becomes a MATH run until it gets a case here.
std::int32_t KindOfMode(std::int32_t mode)
{
    switch (mode) {
    case MathNode::kText: return kKindText;
    case MathNode::kTagged: return kKindTagdRun;
    case MathNode::kNoTags: return kKindNoTagsList;
    default: return kKindMath;
    }
}

// Lets go of every child of the node (a group cannot lose its last child
// one at a time); the caller owns them.
std::vector<Element*> TakeChildren(Element& node, DocumentContext* context)
{
    std::vector<Element*> children;
    const int count = node.PeekChildCount();
    children.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i)
        if (Element* child = node.PeekChild(i)) children.push_back(child);
    // The pointers are collected before this call because the node no longer leads to them
    // afterwards. The 0 lets the children go without deleting them, which is what makes the caller
    // their owner.
    node.SetChildren(nullptr, context, 0);
    return children;
}

// Two missing tags count as the same and a missing one never equals a present one. Both store and
// id must agree: id 5 in two different stores is two tags.
bool SameTag(const TagRef* a, const TagRef* b)
{
    if (!a || !b) return a == b;
    return a->store == b->store && a->tagId == b->tagId;
}

std::unique_ptr<Element> MakeRun(NodeSeed& seed)
{
    // The seed's code is used directly as a RunMode, and its tag is passed on for tagged runs
    // only.
    return std::make_unique<MathNode>(seed.code, seed.style, seed.code == MathNode::kTagged ? seed.tag : nullptr);
}

// Reads the children of a run inside "{" ... "}" (the opening brace is the
// scanner's current token, taken here); the closing brace ends them.
std::uint16_t ReadBraced(ListNode& run, DocumentContext* context, std::uint16_t style, TextRun& scanner)
{
    // Marks the brace as used, so that the list reader starts with the token behind it instead of
    // seeing the brace again.
    scanner.Token().consumed = 1;
    const bool saved = ScannerReadsSequence(scanner);
    SetScannerReadsSequence(scanner, true);
    // The qualified call goes straight to the list reader. A virtual call would come back to
    // MathNode::ReadContent, which calls this function.
    const std::uint16_t code = run.ListNode::ReadContent(context, style, &scanner);
    SetScannerReadsSequence(scanner, saved);
    // Only a closing brace is a proper end. Running out of text or meeting another end code, such
    // as the end of a formula, becomes kReadMalformed.
    return code == kReadGroupEnd ? code : static_cast<std::uint16_t>(kReadMalformed);
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

MathNode::MathNode(std::int32_t mode, std::uint16_t argument, const TagRef* tag) : ListNode(KindOfMode(mode), argument)
{
    // The run owns a copy, so the caller's tag may go away afterwards. A tag given for any other
    // kind is ignored here.
    if (kind_ == kKindTagdRun && tag) tag_ = std::make_unique<TagRef>(*tag);
}

// Tag, read name and kept source are all copied in depth, so the clone and the source can change
// or be deleted independently, and the clone can still write the formula as it was read.
MathNode::MathNode(const MathNode& source, DocumentContext* context)
    : ListNode(source, context), tagName_(source.tagName_), kept_(source.kept_ ? std::make_unique<KeptSourceForm>(*source.kept_) : nullptr)
{
    if (source.tag_) tag_ = std::make_unique<TagRef>(*source.tag_);
}

MathNode::~MathNode() = default;

// Uses new because the copying constructor is protected and std::make_unique could not reach it.
std::unique_ptr<Element> MathNode::Clone(DocumentContext* context) const { return std::unique_ptr<Element>(new MathNode(*this, context)); }

AttrChain* MathNode::NewPosition(std::int32_t) { return nullptr; }

TagRef* MathNode::GetTag() const { return tag_.get(); }

void MathNode::SetTag(const TagRef* tag)
{
    tag_ = tag ? std::make_unique<TagRef>(*tag) : nullptr;
    // The read name belonged to the earlier tag. Left in place, WrittenTagName could fall back on
    // it and write the run under the wrong name.
    tagName_ = TextString();
}

TextString MathNode::WrittenTagName() const
{
    TextString name;
    // The store is asked first, so a tag that has been renamed there is written under its current
    // name; the read name serves only when there is no reference or the store has no name for it.
    if (tag_ && TagNameOf(*tag_, name)) return name;
    return tagName_;
}

// ---- Queries ---------------------------------------------------------------------------------------

std::int32_t MathNode::GetMode()
{
    // The answers are 1 for mathematics, 2 for text and 0 for undecided. They run opposite to
    // RunMode, where kText is 1 and kMath is 2, so the two must not be mixed.
    switch (kind_) {
    case kKindMath: return 1;
    case kKindText: return 2;
    case kKindTagdRun: {
        // The tag's own setting uses the opposite numbering and is swapped here: 2 gives 1
        // (mathematics) and 1 gives 2 (text). Any other value leaves the decision to the children.
        const std::int32_t tagMode = tag_ ? tag_->PropertyBits5737() : 0;
        if (tagMode == 2) return 1;
        if (tagMode == 1) return 2;
        // The first child with a nonzero mode decides. MATH children are passed over, since a
        // formula says nothing about the text around it: for MATH followed by TEXT the answer is
        // 2, and for MATH alone it is 0.
        for (int i = 1; i <= PeekChildCount(); ++i) {
            Element* child = PeekChild(i);
            if (!child || child->Kind() == kKindMath) continue;
            if (const std::int32_t mode = child->GetMode()) return mode;
        }
        return 0;
    }
    default: return 0;
    }
}

std::int32_t MathNode::SubKind() const { return tag_ ? tag_->tagId : 0; }

bool MathNode::IsSameKind(const Element* other) const
{
    if (!other || other->Kind() != kind_) return false;
    return SameTag(tag_.get(), other->GetTag());
}

// ---- Reading ------------------------------------------------------------------------------------------

std::uint16_t MathNode::ReadContent(DocumentContext* context, std::uint16_t style, TextRun* scanner)
{
    if (!scanner) return kReadMalformed;
    const bool savedSequence = ScannerReadsSequence(*scanner);
    // Puts the scanner's sequence flag back on every way out, including the early returns for
    // malformed input.
    struct Restore {
        TextRun& scanner;
        bool value;
        ~Restore() { SetScannerReadsSequence(scanner, value); }
    } restore{*scanner, savedSequence};
    SetScannerReadsSequence(*scanner, true);

    switch (kind_) {
    case kKindMath: {
        const std::uint16_t code = ListNode::ReadContent(context, kMathChildStyle, scanner);
        // Success is reported as kReadOk here, while a braced text or tagged run reports
        // kReadGroupEnd from ReadBraced. A caller has to accept both.
        return code == kReadMathEnd ? static_cast<std::uint16_t>(kReadOk) : static_cast<std::uint16_t>(kReadMalformed);
    }
    case kKindText: {
        SetScannerReadsSequence(*scanner, false);
        // Keeps the high byte of the style and sets the low byte to 1: 0x0302, the style of a
        // formula's children, becomes 0x0301.
        const std::uint16_t childStyle = static_cast<std::uint16_t>((style & 0xFF00) | 1);
        scanner->SetMathMode(0);
        if (scanner->Next() == kTokGroupOpen) return ReadBraced(*this, context, childStyle, *scanner);
        // Without a brace the list reader goes on with the sequence flag off; ReadBraced turns it
        // on for the braced form.
        return ListNode::ReadContent(context, childStyle, scanner);
    }
    case kKindTagdRun: {
        // "{name}" names the tag; the scan is raw so that any bytes may
        // form the name.
        const char* text = scanner->Text();
        const int length = scanner->Length();
        // The position is only moved once the whole "{name}" has been found, so a malformed start
        // leaves it where it was.
        int at = scanner->Position();
        while (at < length && static_cast<unsigned char>(text[at]) <= ' ') ++at;
        if (at >= length || text[at] != '{') return kReadMalformed;
        const int nameStart = ++at;
        while (at < length && text[at] != '}' && text[at] != '{' && at - nameStart <= kMaxTagName) ++at;
        // Stopping at another "{", at the end of the text or at the length limit all mean that the
        // name was never closed. Without the limit, a missing brace could swallow a long stretch
        // of the document as a name.
        if (at >= length || text[at] != '}') return kReadMalformed;
        tagName_ = TextString(text + nameStart, at - nameStart);
        scanner->SetPosition(at + 1);
        // The token held from before the raw scan is marked as used, so that Next reads on from
        // the new position behind the name.
        scanner->Token().consumed = 1;
        TagRef found{};
        if (TagOfName(tagName_, scanner->Tags(), context, found)) {
            tag_ = std::make_unique<TagRef>(found);
            TextString known;
            // The read name is dropped only when the store gives back exactly the same one. For an
            // unknown tag it stays, being the only thing the run can be written back with.
            if (TagNameOf(found, known) && known == tagName_) tagName_ = TextString();
        }
        scanner->SetMathMode(0);
        if (scanner->Next() != kTokGroupOpen) return kReadMalformed;
        // The high byte is kept and bit 0 chooses the low byte: 0x0301 becomes 0x0305 and 0x0302
        // becomes 0x0306.
        const std::uint16_t childStyle = static_cast<std::uint16_t>((style & 0xFF00) | ((style & 1) ? 5 : 6));
        return ReadBraced(*this, context, childStyle, *scanner);
    }
    default: return kReadOk;
    }
}

// ---- Writing ------------------------------------------------------------------------------------------

void MathNode::WriteChildren(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    // A run without children writes nothing between its markers, and the base class is not called.
    if (PeekChildCount() == 0) return;
    ListNode::GetRangeText(buffer, state, start, end);
}

void MathNode::WriteWhole(ByteBuffer& buffer, TextWriterState& state)
{
    switch (kind_) {
    case kKindMath: {
        const bool dollars = (argument_ & 1) != 0;
        if (dollars) buffer.AppendByte('$');
        // The length is remembered because children may exist and still write nothing. Comparing
        // lengths catches that case as well as a run without children.
        const std::uint32_t opened = buffer.GetLength();
        WriteChildren(buffer, state, nullptr, nullptr);
        // An empty formula is "${}$": "$$" would open a display.
        if (dollars && buffer.GetLength() == opened) buffer.AppendText("{}");
        if (dollars) buffer.AppendByte('$');
        break;
    }
    case kKindText:
        AppendControlWord(buffer, kTextRunCode);
        buffer.AppendByte('{');
        state.separator = 0;
        WriteChildren(buffer, state, nullptr, nullptr);
        buffer.AppendByte('}');
        break;
    default: {
        AppendControlWord(buffer, kTaggedRunCode);
        buffer.AppendByte('{');
        const TextString name = WrittenTagName();
        // Appended by length, since the reader lets any bytes form a name and a zero byte would
        // end a C string early.
        buffer.Append(name.c_str(), static_cast<std::uint32_t>(name.GetLength()));
        buffer.AppendText("}{");
        state.separator = 0;
        state.first = 0;
        WriteChildren(buffer, state, nullptr, nullptr);
        buffer.AppendByte('}');
        break;
    }
    }
}

void MathNode::KeepSourceForm(std::string_view source)
{
    // The old form goes first, so a run that is not a formula between dollar signs ends up with
    // none.
    kept_.reset();
    if (kind_ != kKindMath || (argument_ & 1) == 0) return;
    ByteBuffer written;
    TextWriterState state;
    WriteWhole(written, state);
    kept_ = KeptSourceForm::ForWritten(source, std::string_view(written.GetData() ? written.GetData() : "", written.GetLength()));
}

int MathNode::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    const std::uint32_t before = buffer.GetLength();
    // A range with either end missing means the whole run. The formula is written to a scratch
    // buffer first, and the kept source replaces it only while the two still agree; after an edit
    // the newly written form is used.
    if ((!start || !end) && kept_) {
        ByteBuffer written;
        WriteWhole(written, state);
        const std::string_view form(written.GetData() ? written.GetData() : "", written.GetLength());
        if (kept_->MatchesWritten(form)) buffer.Append(kept_->Source().data(), static_cast<std::uint32_t>(kept_->Source().size()));
        else if (!form.empty()) buffer.Append(form.data(), static_cast<std::uint32_t>(form.size()));
    } else if (!start || !end) {
        // With no kept source the run can go straight into the buffer.
        WriteWhole(buffer, state);
    } else if (before > 0) {
        // Something has already been written, so this run is not the start of the output and its
        // part of the range goes in without markers.
        WriteChildren(buffer, state, start, end);
    } else {
        // A copied selection: the range is wrapped as the state asks.
        ByteBuffer scratch(1024);
        // The children are written before the flags are looked at, so one that clears state.math
        // on the way also keeps this run from adding dollar signs.
        WriteChildren(scratch, state, start, end);
        const auto appendScratch = [&] {
            if (scratch.GetLength() > 0) buffer.Append(scratch.GetData(), scratch.GetLength());
        };
        if (kind_ == kKindMath && state.math) {
            state.taggedRun = 0;
            // The wrapping is done once: with both flags cleared, a run written later with the
            // same state adds neither dollar signs nor a tag.
            state.math = 0;
            buffer.AppendByte('$');
            appendScratch();
            buffer.AppendByte('$');
        } else if (kind_ == kKindText) {
            // Content selected inside a text run is text, so an enclosing formula must not put
            // dollar signs around it.
            state.math = 0;
            appendScratch();
        } else if (kind_ == kKindTagdRun && state.taggedRun) {
            AppendControlWord(buffer, kTaggedRunCode);
            buffer.AppendByte('{');
            const TextString name = WrittenTagName();
            buffer.Append(name.c_str(), static_cast<std::uint32_t>(name.GetLength()));
            buffer.AppendText("}{");
            appendScratch();
            buffer.AppendByte('}');
        } else {
            appendScratch();
        }
    }
    state.separator = 0;
    // The result is the growth of the buffer in bytes, markers included, not its total length.
    const std::uint32_t grown = buffer.GetLength() - before;
    return static_cast<int>(grown);
}

// ---- Conversions ----------------------------------------------------------------------------------------

std::unique_ptr<Element> MathNode::ConvertGroup(bool toText, DocumentContext* context, AttrChain* position)
{
    // For a tagged run, true dissolves it and false takes out its formulas. A formula can only be
    // turned towards text and a text run only towards mathematics; the other pairings give null
    // and change nothing.
    if (kind_ == kKindTagdRun) return ConvertRun(toText ? kDissolve : kTakeOutMath, context, position);
    if (kind_ == kKindMath) return toText ? ConvertRun(kTakeOutText, context, position) : nullptr;
    if (kind_ == kKindText) return toText ? nullptr : ConvertRun(kTakeOutMath, context, position);
    return nullptr;
}

std::unique_ptr<Element> MathNode::ConvertRun(std::int32_t mode, DocumentContext* context, AttrChain* position)
{
    switch (mode) {
    case kDissolve:
        // The kind is checked before anything is moved, so a refused conversion leaves the run as
        // it was.
        if (kind_ != kKindTagdRun && kind_ != kKindMath) return nullptr;
        return Dissolve(context);
    case kTakeOutText:
        if (kind_ != kKindMath && kind_ != kKindTagdRun) return nullptr;
        return TakeOut(kKindText, context, position);
    case kTakeOutMath:
        if (kind_ != kKindText && kind_ != kKindTagdRun) return nullptr;
        return TakeOut(kKindMath, context, position);
    default: return nullptr;
    }
}

std::unique_ptr<Element> MathNode::Dissolve(DocumentContext* context)
{
    auto result = std::make_unique<ListNode>(kKindList, 1);
    std::unique_ptr<ListNode> gathered;
    const int countAtStart = PeekChildCount();
    const auto closeGathered = [&] {
        // Releasing also empties the pointer, so the next plain child starts a new list. Calling
        // this with nothing gathered does nothing.
        if (gathered) result->InsertChild(gathered.release(), result->ChildCount() + 1, context);
    };
    std::vector<Element*> pending = TakeChildren(*this, context);
    // Each pass takes one child; a tagged run inside puts its own children
    // in front, which it can do once for each run nested in it.
    for (size_t at = 0; at < pending.size(); ++at) {
        std::unique_ptr<Element> owned(pending[at]);
        Element* child = owned.get();
        if (child->Kind() == kKindTagdRun && !child->IsMathKind()) {
            if (std::unique_ptr<Element> list = child->ConvertGroup(true, context, nullptr)) {
                std::vector<Element*> inner = TakeChildren(*list, context);
                pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(at) + 1, inner.begin(), inner.end());
                continue;  // the emptied run goes
            }
        }
        // Zones stand by themselves in the result, while plain children between them are gathered
        // into lists of this run's kind, argument and tag. Children a, b, MATH, c give three
        // entries: a list of a and b, the MATH zone, and a list of c.
        const bool zone = child->Kind() == kKindMath || child->Kind() == kKindText || child->IsMathKind();
        if (!zone) {
            if (!gathered) gathered = MakeListOfKind(kind_, argument_, context, tag_.get());
            gathered->InsertChild(owned.release(), gathered->ChildCount() + 1, context);
            continue;
        }
        // The plain children before the zone must go in first, or they would end up behind it.
        closeGathered();
        // A group that was the only child changes places with the run: a run holding a group of x
        // and y becomes the group holding a run of x and y. The group's children are taken out
        // before the new list is put in as its first child.
        if (child->IsGroupKind() && countAtStart == 1) {
            child->DissolveGroups(context, false);
            std::unique_ptr<ListNode> inner = MakeListOfKind(kind_, child->ChildStyle(argument_), context, tag_.get());
            for (Element* grandchild : TakeChildren(*child, context)) inner->InsertChild(grandchild, inner->ChildCount() + 1, context);
            if (child->InsertChild(inner.get(), 1, context)) inner.release();
        } else if (kind_ != kKindMath && (argument_ >> 8) == 0 && child->GetMode() == 2 && child->Kind() != kKindText) {
            // A zone child that answers mode 2 without being a TEXT run needs a MATH zone around
            // it. It joins the one that ends the result, or gets a new one whose argument 1 means
            // dollar signs.
            Element* last = result->PeekChildCount() > 0 ? result->PeekChild(result->PeekChildCount()) : nullptr;
            if (last && last->Kind() == kKindMath) {
                if (last->InsertChild(child, last->ChildCount() + 1, context)) owned.release();
                continue;
            }
            std::unique_ptr<ListNode> zoneNode = MakeListOfKind(kKindMath, 1, context, nullptr);
            if (zoneNode->InsertChild(child, 1, context)) {
                // The new zone already holds the child, so ownership is given up before the reset;
                // resetting directly would delete the child inside its zone.
                owned.release();
                owned.reset(zoneNode.release());
            }
        }
        // Ownership passes only when the insertion succeeds; a refused child is deleted when owned
        // goes out of scope.
        if (result->InsertChild(owned.get(), result->ChildCount() + 1, context)) owned.release();
    }
    closeGathered();
    if (result->ChildCount() == 0) return nullptr;
    SetRecordValueTree(0, 0, false);
    return result;
}

std::unique_ptr<Element> MathNode::TakeOut(std::int32_t wantedKind, DocumentContext* context, AttrChain* position)
{
    // Checked before the children are taken, so a null result means the run is untouched.
    if (!RangeContainsKind(wantedKind, nullptr, nullptr, false)) return nullptr;
    auto result = std::make_unique<ListNode>(kKindList, argument_);
    std::unique_ptr<ListNode> gathered;
    const int caretIndex = position ? position->Index() : -1;
    int newCaretIndex = -1;
    int taken = 0;
    const auto closeGathered = [&] {
        if (gathered) result->InsertChild(gathered.release(), result->ChildCount() + 1, context);
    };
    for (Element* child : TakeChildren(*this, context)) {
        ++taken;
        if (child->Kind() == wantedKind) {
            closeGathered();
            // The wanted run's children move up into the result and its emptied shell is deleted
            // below. Taking TEXT out of a formula with a, b, TEXT(x y), c gives MATH(a b), x, y,
            // MATH(c).
            for (Element* inner : TakeChildren(*child, context)) result->InsertChild(inner, result->ChildCount() + 1, context);
            delete child;
        } else {
            if (!gathered) gathered = MakeListOfKind(kind_, argument_, context, tag_.get());
            gathered->InsertChild(child, gathered->ChildCount() + 1, context);
        }
        // The 1 counts a gathered list that is not yet in the result. In the example above, a
        // caret behind b (index 2) moves to 0 + 1 = 1, and one behind the TEXT run (index 3) stays
        // at 3. Index 0 matches no pass and becomes 0 below.
        if (taken == caretIndex) newCaretIndex = result->ChildCount() + (gathered ? 1 : 0);
    }
    closeGathered();
    if (position && position->Node() == this) {
        position->SetNode(result.get());
        position->SetIndex(newCaretIndex >= 0 ? newCaretIndex : 0);
        // The deeper steps of the position led into children that now sit elsewhere, so only the
        // place in the new list is kept.
        position->DropNext();
    }
    SetRecordValueTree(0, 0, false);
    return result;
}

// ---- Editing ----------------------------------------------------------------------------------------------

bool MathNode::ReplaceRange(AttrChain* from, AttrChain* to, Element* list, DocumentContext* context)
{
    if (from && to) return ListNode::ReplaceRange(from, to, list, context);
    if (!list) return false;
    if (!from && !to) {
        if (list->IsListKind()) {
            // The list is only a wrapper for its children, so it is deleted once they are handed
            // over. Any other node is inserted itself and must not be deleted here.
            SetChildren(list, context, 1);
            delete list;
        } else {
            SetChildren(nullptr, context, 1);
            InsertChild(list, 1, context);
        }
    } else if (from) {
        // Everything behind the start goes; the node follows the start.
        const int index = std::max(0, std::min(from->Index(), PeekChildCount()));
        // A group cannot lose its last child one at a time, so emptying it completely goes through
        // SetChildren.
        if (index == 0) SetChildren(nullptr, context, 1);
        // Removing from the back keeps the indexes in front valid. With five children and a start
        // at 2, children 5, 4 and 3 go and the new content begins at 3.
        while (PeekChildCount() > index && RemoveChild(PeekChildCount(), true, false)) {}
        PlaceNodes(list, index + 1, context, nullptr, 0, false, false, false);
        from->DropNext();
        from->SetIndex(PeekChildCount());
    } else {
        // Everything before the end goes; the node becomes the start.
        const int index = std::max(0, std::min(to->Index(), PeekChildCount()));
        if (index >= PeekChildCount()) SetChildren(nullptr, context, 1);
        // Position 1 is removed each time because the rest moves up. With five children and an end
        // at 2, the first two go and the new content is placed before the old third child.
        for (int i = 0; i < index && PeekChildCount() > 0 && RemoveChild(1, true, false); ++i) {}
        AttrChain* placed = nullptr;
        PlaceNodes(list, 1, context, &placed, 2, false, false, false);
        to->DropNext();
        if (placed) {
            // PlaceNodes hands back a position of its own; its index is copied and the object
            // deleted here.
            to->SetIndex(placed->Index());
            delete placed;
        } else {
            to->SetIndex(0);
        }
    }
    SetRecordValueTree(0, 0, false);
    return true;
}

std::uint16_t MathNode::MergeWith(Element* other, DocumentContext* context, std::int32_t, AttrChain** outPosition)
{
    // Only runs of the same kind merge, and a run cannot be merged with itself. A return of 0
    // means the children have not been moved.
    if (!other || other == this || other->Kind() != kind_) return 0;
    auto* run = static_cast<MathNode*>(other);
    if (run->PeekChildCount() > 0) DropLivePositionsAt(run, 0, context, true);
    // The old child count is where the two contents meet: three children joined by two more give a
    // returned position at 3.
    const int seam = PeekChildCount();
    if (seam == 0) {
        if (!SameTag(tag_.get(), run->tag_.get()) && run->PeekChildCount() > 0 && kind_ == kKindTagdRun) return 0;
        for (Element* child : TakeChildren(*run, context)) InsertChild(child, ChildCount() + 1, context);
    } else {
        if (kind_ == kKindTagdRun && !SameTag(tag_.get(), run->tag_.get())) return 0;
        // SameTag treats two missing references as equal, so runs with unknown tags are told apart
        // by their read names; otherwise text of two different tags would end up under one name.
        if (kind_ == kKindTagdRun && !tag_ && !(tagName_ == run->tagName_)) return 0;
        for (Element* child : TakeChildren(*run, context)) InsertChild(child, ChildCount() + 1, context);
    }
    // The new position belongs to the caller. The other run is left empty but is not deleted here.
    if (outPosition) *outPosition = new AttrChain(this, seam);
    SetRecordValueTree(0, 0, false);
    return 1;
}

std::unique_ptr<EngineRequest> MathNode::MakeRequest(DocumentContext* context, AttrChain* position, std::int32_t a, std::int32_t b,
                                                     std::int32_t c)
{
    const int count = PeekChildCount();
    if (count == 0) return nullptr;
    Element* child = position ? PeekChild(1) : PeekChild(count);
    if (!child) return nullptr;
    return child->MakeRequest(context, position ? position->Next() : nullptr, a, b, c);
}

// ---- State queries ------------------------------------------------------------------------------------------

bool MathNode::ApplyLeafMode(OptionSlots& collector)
{
    if (const int count = PeekChildCount()) {
        // The last child is asked first, so the innermost run at the end of the content decides,
        // and this run answers only if that child does not.
        if (Element* last = PeekChild(count); last && last->ApplyLeafMode(collector)) return true;
    }
    if (kind_ == kKindMath || kind_ == kKindText) {
        collector.SetValue(0, kind_ == kKindMath ? 1 : 0);
        return true;
    }
    if (tag_) collector.SetSecond(0, tag_->tagId);
    // False tells the caller that the mode is still open, even though the tag id has been noted.
    return false;
}

bool MathNode::ApplyPositionMode(OptionSlots& slots, AttrChain* position)
{
    if (position) {
        const int index = position->Index();
        if (Element* child = index >= 1 ? PeekChild(index) : nullptr) {
            // Where the position goes deeper the child follows it; where it ends at the child, the
            // child answers for its own end.
            const bool answered = position->Next() ? child->ApplyPositionMode(slots, position->Next()) : child->ApplyLeafMode(slots);
            if (answered) return true;
        }
    }
    slots.SetValue(0, (ChildStyle(argument_) & 2) ? 1 : 0);
    if (tag_) slots.SetSecond(0, tag_->tagId);
    // The slots are filled for every kind, but only a formula or a text run settles the question;
    // a tagged run leaves it open.
    return kind_ == kKindMath || kind_ == kKindText;
}

bool MathNode::ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end)
{
    if (!start && !end) {
        if (PeekChildCount() == 1) {
            // A lone group stands for the whole content, so its answer is taken before the run's
            // own.
            if (Element* only = PeekChild(1); only && only->IsGroupKind() && only->ApplyRangeMode(slots, nullptr, nullptr)) return true;
        }
        if (tag_) {
            slots.SetSecond(0, tag_->tagId);
            slots.SetValue(0, (argument_ & 2) ? 1 : 0);
            return false;
        }
        if (kind_ == kKindMath) {
            slots.SetValue(0, 1);
            return true;
        }
        return kind_ == kKindText;
    }
    const bool answered = ListNode::ApplyRangeMode(slots, start, end);
    // Set after the children have been asked, so this run's own tag id is the last one written.
    if (tag_) slots.SetSecond(0, tag_->tagId);
    return answered;
}

// The factory can make these runs through MakeRun only after this has been called.
void RegisterMathNodeMaker() { SetNodeMaker(NodeClass::Math, &MakeRun); }
