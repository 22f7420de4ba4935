/*
 * Gives the nodes of the document tree their shared behaviour: measurement records, plain answers
 * for a childless leaf, and generic recursion for nodes whose parts are numbered from 1. A place
 * in the tree is a chain of AttrChain links, each with an index and possibly a sub-position inside
 * the item at that index. Most operations on a place or range strip one link, hand the rest to the
 * item it leads into, and let the innermost node answer. Measurements are kept in records per
 * device key. Several editing paths mark a node's records stale on the way back up, so the nodes
 * above a change need measuring again.
 */
#include "Element.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "AppResources.h"
#include "AttrChain.h"
#include "ByteBuffer.h"
#include "DateStamp.h"
#include "EngineRequest.h"
#include "LineLayout.h"
#include "MarkupText.h"
#include "CountedBlocks.h"
#include "OptionSlots.h"
#include "RequestRouting.h"
#include "StringIds.h"
#include "TexDimension.h"
#include "TextDrawState.h"
#include "RequestCodes.h"

// ---- Extent ------------------------------------------------------------------

void Extent::Extend(Extent& extent, const Extent& other)
{
    // Places two boxes side by side on one baseline: the taller height and the greater depth win,
    // and the widths add up. Width 10, height 7, depth 2 extended by width 5, height 9, depth 1
    // gives width 15, height 9, depth 2.
    extent.height = std::max(extent.height, other.height);
    extent.depth = std::max(extent.depth, other.depth);
    extent.width += other.width;
}

void Extent::Union(Extent& out, const Extent& a, const Extent& b)
{
    // The sum is built in a local copy, so out may be the same object as a or b.
    Extent result = a;
    Extend(result, b);
    out = result;
}

// ---- KeyedRecord ---------------------------------------------------------------

KeyedRecord::~KeyedRecord() { next = nullptr; }

// The copy gets the key and whatever CopyBaseFrom carries over. It comes back unattached and
// belongs to the caller until AttachRecord puts it in a list.
std::unique_ptr<KeyedRecord> KeyedRecord::Clone() const
{
    auto copy = std::make_unique<KeyedRecord>(key);
    copy->CopyBaseFrom(*this);
    return copy;
}

void KeyedRecord::SetExtent(const Extent& value, std::uint8_t isValid)
{
    extent = value;
    valid = isValid;
}

// Bits are set first and cleared afterwards, so a bit named in both masks ends up cleared: flags 0
// with set 3 and clear 1 gives 2.
void KeyedRecord::UpdateFlags(std::uint16_t set, std::uint16_t clear) { flags = static_cast<std::uint16_t>((flags | set) & ~clear); }

// Needs its own override so that a copy made through a base pointer has this type and not plain
// KeyedRecord.
std::unique_ptr<KeyedRecord> KeyedValueRecord::Clone() const
{
    auto copy = std::make_unique<KeyedValueRecord>(key);
    copy->CopyBaseFrom(*this);
    return copy;
}

std::unique_ptr<KeyedRecord> KeyedValuePointerRecord::Clone() const
{
    auto copy = std::make_unique<KeyedValuePointerRecord>(key);
    copy->CopyBaseFrom(*this);
    return copy;
}

// ---- KeyedRecordOwner -------------------------------------------------------------

KeyedRecordOwner::~KeyedRecordOwner()
{
    // The owner lets go of the list before freeing it, so it already looks empty while the records
    // are destroyed. A record's destructor doesn't free its successor, which is why the loop reads
    // next before each delete.
    KeyedRecord* record = records;
    records = nullptr;
    while (record) {
        KeyedRecord* following = record->next;
        delete record;
        record = following;
    }
}

// Unlinks and frees the records of one key, or the whole list for key 0. Pointers obtained earlier
// from FindRecord or GetRecord for those records dangle afterwards.
void KeyedRecordOwner::DetachRecords(DeviceKey key)
{
    // Points at the link that leads to the current record, first the list head and then some
    // record's next field, so removing the first record needs no special case. After a removal it
    // stays put, because that link already leads to the following record.
    KeyedRecord** link = &records;
    while (*link) {
        KeyedRecord* record = *link;
        if (key == 0 || record->key == key) {
            *link = record->next;
            delete record;
        } else {
            link = &record->next;
        }
    }
}

KeyedRecord* KeyedRecordOwner::FindRecord(DeviceKey key) const
{
    for (KeyedRecord* record = records; record; record = record->next)
        if (record->key == key) return record;
    return nullptr;
}

// Looks the record up and makes one on demand. The answer stays owned by this list and can be null
// when NewRecord makes nothing, so callers have to test it.
KeyedRecord* KeyedRecordOwner::GetRecord(DeviceKey key)
{
    if (KeyedRecord* found = FindRecord(key)) return found;
    std::unique_ptr<KeyedRecord> made = NewRecord(key);
    if (!made) return nullptr;
    // Set again after creation so that the next lookup finds the record whatever key NewRecord
    // gave it.
    made->key = key;
    KeyedRecord* record = made.release();
    AttachRecord(record);
    return record;
}

// Takes ownership of the record and puts it at the head. Keys are not compared, so of two records
// with the same key FindRecord answers the one attached last.
void KeyedRecordOwner::AttachRecord(KeyedRecord* record)
{
    if (!record) return;
    // A record that is already in the list must not be linked again: its next field would lead
    // back into the list, walks would not end, and the destructor would free it twice.
    for (KeyedRecord* r = records; r; r = r->next)
        if (r == record) return;
    record->next = records;
    records = record;
}

void KeyedRecordOwner::SetRecordValue(DeviceKey key, std::uint8_t valid)
{
    // kReleaseRecords is a command and not a validity value: the records of that key are freed.
    // Together with key 0 it does nothing, although key 0 stands for all records in the marking
    // loop below and in DetachRecords.
    if (valid == kReleaseRecords) {
        if (key != 0) DetachRecords(key);
        return;
    }
    for (KeyedRecord* record = records; record; record = record->next)
        if (key == 0 || record->key == key) record->valid = valid;
}

std::unique_ptr<KeyedRecord> KeyedRecordOwner::NewRecord(DeviceKey key) const { return std::make_unique<KeyedRecord>(key); }

// ---- NodeMatcher ----------------------------------------------------------------------

NodeMatcher::~NodeMatcher() = default;

// The kind must agree; value1 and value2 are compared only when they differ from -1. A real value
// of -1 can therefore not be searched for.
bool NodeMatcher::Matches(const Element* node) const
{
    if (!node || node->Kind() != kind) return false;
    if (value1 != -1 && node->SubKind() != value1) return false;
    if (value2 != -1 && node->ItemValue(0) != value2) return false;
    return true;
}

bool NodeMatcher::MatchesText(const Element*) const { return false; }

// Characters that have no TeX name are written as UTF-8.
void AppendUtf8(ByteBuffer& out, char16_t code)
{
    // Three bytes are enough because a char16_t ends at 0xFFFF. For 0x20AC the last branch writes
    // E2 (0xE0 with 2), 82 (0x80 with 2) and AC (0x80 with 0x2C).
    char bytes[3];
    int n = 0;
    if (code < 0x80) {
        bytes[n++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    out.Append(bytes, static_cast<std::uint32_t>(n));
}

// ---- Kind names --------------------------------------------------------------------------

namespace {

// Indexed directly by the kind number, so the order must follow the kind constants. A kind added
// in the middle needs its name at the same place, and kKindCount has to grow with it.
const char* const kKindNames[kKindCount] = {
    "NONE",      "WORD",       "SPECCHAR",   "LETTER",   "TEXBUTTON",   "FRAME",       "LEADIN",     "GEOSPACE",
    "TEMPITEM",  "CLIENT",     "WYR_INPUT",  "SPACE",    "UBSPACE",     "FRACTION",    "RADICAL",    "FENCE",
    "MATRIX",    "SCRIPT",     "OPERATOR",   "FUNCTION", "DECOR",       "LABEL",       "ML_SUB",     "ML_SUPER",
    "DISPLAY",   "TABLE",      "FORMULA",    "LIST",     "UNDOLIST",    "PASTELIST",   "MATRIXLIST", "PARA",
    "MATCHLIST", "TEXLINK",    "TARGET",     "ZKSLINK",  "LEADIN_TEXT", "NUM",         "DENOM",      "SUB",
    "SUPER",     "ENTRY",      "RADICAND",   "ROOTID",   "LABELED",     "LBL_OVER",    "LBL_UNDER",  "FENCED",
    "DECORED",   "UNDERLINED", "DISPLAYED",  "FRAMED",   "TABLECELL",   "FORMULALIST", "BUTTONLIST", "TEXT_INPUT_LIST",
    "GROUP",     "TAGDRUN",    "NOTAGSLIST", "MATH",     "TEXT",
};

// Entries 0-60 the names, entry 61 the empty text; made once, on first use.
const std::array<TextString, kKindCount + 1>& KindNameTable()
{
    // A function-local static is built on the first call, exactly once even with several threads,
    // and lives until the program ends. KindNameOf may therefore hand out references into it.
    static const std::array<TextString, kKindCount + 1> table = [] {
        std::array<TextString, kKindCount + 1> t;
        for (int i = 0; i < kKindCount; ++i) t[static_cast<size_t>(i)] = kKindNames[i];
        return t;
    }();
    return table;
}

// Kinds with parts at indexes 1 and 2, either of which may be absent. NextPartIndex,
// FixedPartCount and StepBetweenParts all depend on this list, so a change here alters how
// positions move and how ranges are walked.
bool IsTwoPartKind(std::int32_t kind)
{
    switch (kind) {
    case kKindFraction:
    case kKindRadical:
    case kKindScript:
    case kKindOperator:
    case kKindFunction:
    case kKindLabel: return true;
    default: return false;
    }
}

bool IsOnePartKind(std::int32_t kind) { return kind == kKindFence || kind == kKindDecor || kind == kKindDisplay; }

}  // namespace

// ---- Element: identity ----------------------------------------------------------------------

Element::~Element() = default;

const TextString& Element::KindNameOf(std::int32_t kind)
{
    const auto& table = KindNameTable();
    // Any number outside the table gives the extra last entry, the empty text, so a bad kind can't
    // read past the array.
    if (kind < 0 || kind >= kKindCount) return table[kKindCount];
    return table[static_cast<size_t>(kind)];
}

TextString Element::KindName() const { return KindNameOf(kind_); }

// With bit 0 set the node deletes itself, so it must have come from new and nobody may touch it
// afterwards. Without that bit only its measurement records go and the node stays usable.
void Element::Destroy(int flags)
{
    if (flags & 1) {
        delete this;
        return;
    }
    DetachRecords(0);
}

// ---- Kind classes ------------------------------------------------------------------------------

bool Element::IsWordKind(std::int32_t, std::int32_t) const { return kind_ == kKindWord; }
// Passes the two widths of the walk record on for overrides of IsWordKind; the base test ignores
// both and looks at the kind alone.
bool Element::IsWordKindAt(const MarkWalkRecord& record) const { return IsWordKind(record.widthA, record.widthB); }
// This and the next tests compare number ranges, so they hold only while the kind constants keep
// their order. By the name table this range runs from FRACTION (13) to FORMULA (26), which means
// that MATRIX, DISPLAY and TABLE count as mathematics too.
bool Element::IsMathKind() const { return kind_ >= kKindFraction && kind_ <= kKindFormula; }
// The list kinds split into two adjoining blocks, the plain lists up to TEXT_INPUT_LIST and the
// groups from GROUP on. A new list kind must be placed inside the right block.
bool Element::IsListKind() const { return kind_ >= kKindList && kind_ <= kKindText; }
bool Element::IsPlainListKind() const { return kind_ >= kKindList && kind_ <= kKindTextInputList; }
bool Element::IsPartListKind() const { return kind_ >= kKindNum && kind_ <= kKindTextInputList; }
bool Element::IsGroupKind() const { return kind_ >= kKindGroup && kind_ <= kKindText; }
bool Element::IsParagraphKind() const { return kind_ == kKindPara || kind_ == kKindTagdRun || kind_ == kKindMath; }
bool Element::IsSpaceOrDisplayKind(std::int32_t) const { return kind_ == kKindSpace || kind_ == kKindDisplay; }

// 0 means that the number of parts is not fixed by the kind. LastItemIndex then asks ChildCount
// instead.
int Element::FixedPartCount() const
{
    if (IsTwoPartKind(kind_)) return 2;
    if (IsOnePartKind(kind_)) return 1;
    return 0;
}

// Tells the record walks how far to go: 0 stops at the node itself, 2 tries both part numbers, and
// -1 goes on until a part is missing. The fixed limit matters where a part is optional: a radical
// with only part 2 would end an open walk at once.
int Element::RecordTreePartLimit() const
{
    switch (kind_) {
    case kKindWord:
    case kKindSpecChar:
    case kKindTexButton:
    case kKindFrame:
    case kKindLeadin:
    case kKindSpace:
    case kKindUbSpace: return 0;
    case kKindRadical:
    case kKindScript:
    case kKindOperator:
    case kKindFunction: return 2;
    default: return -1;  // 1, 2, ... until a part is missing
    }
}

// ---- Style -------------------------------------------------------------------------------------------

std::uint16_t Element::ChildStyle(std::uint16_t style) const
{
    switch (kind_) {
    case kKindRadical:
    case kKindFence:
    case kKindScript:
    case kKindFunction:
    case kKindLabel:
    case kKindFormula: {
        // A style that is already mathematical passes through unchanged, so nested mathematics
        // keeps the style it was entered with.
        if (StyleMathStyle(style) != 0) return style;
        int level = StyleLevel(style);
        // Level 1 is raised to 2 on entering mathematics from text; other levels are kept. Level 1
        // thus gives kStyleMathBase + 2, and level 3 gives kStyleMathBase + 3.
        if (level == 1) level = 2;
        return static_cast<std::uint16_t>(kStyleMathBase + level);
    }
    // The parts of a display get one fixed style, whatever style surrounds the display.
    case kKindDisplay: return kStyleDisplayPart;
    default: return style;
    }
}

// Sends style 1 through ChildStyle, so the answer doesn't depend on where the node stands: 2 when
// its parts would get a mathematical style, else 0.
std::int32_t Element::GetMode() { return StyleMathStyle(ChildStyle(1)) != 0 ? 2 : 0; }

// ---- Parts ---------------------------------------------------------------------------------------------

int Element::NextPartIndex(int index, bool forward) const
{
    // A one-part kind answers 1 when coming from 0 and 0 from anywhere else, in both directions.
    // The part's existence is not tested here, so callers still have to check the pointer they
    // fetch.
    if (IsOnePartKind(kind_)) return index == 0 ? 1 : 0;
    // Index 0 means that there is no further part. Kinds with a variable number of parts always
    // get it here, so loops driven by this method visit none of their children unless a class
    // overrides it.
    if (!IsTwoPartKind(kind_)) return 0;
    if (forward) {
        for (int i = std::max(index, 0) + 1; i <= 2; ++i)
            if (PeekChild(i)) return i;
        return 0;
    }
    // Backward, an index of 0 or below, or one above 3, starts behind the last part. A script that
    // has only part 1, asked from 0, starts at 3, finds part 2 missing and answers 1.
    const int from = (index <= 0 || index > 3) ? 3 : index;
    for (int i = from - 1; i >= 1; --i)
        if (PeekChild(i)) return i;
    return 0;
}

// A leaf has no child at any index, yet the counts below answer 1 because the leaf itself counts
// as one item. Walks can therefore reach index 1 and get null, which is why the callers test each
// child.
Element* Element::PeekChild(int) const { return nullptr; }
int Element::PeekChildCount() const { return 1; }
Element* Element::ChildAt(int) { return nullptr; }
int Element::ChildCount() const { return 1; }
int Element::LeafCount() const { return 1; }
bool Element::IsValidIndex(int) const { return false; }

Element* Element::LowerList() const { return nullptr; }
Element* Element::UpperList() const { return nullptr; }
Element* Element::IndexList() const { return nullptr; }
Element* Element::PartList4() const { return nullptr; }
Element* Element::BodyList() const { return nullptr; }
Element* Element::PartList6() const { return nullptr; }
Element* Element::PartList7() const { return nullptr; }

// ---- Records over the tree ---------------------------------------------------------------------------------

bool Element::TestRecordTree(DeviceKey key, bool deep)
{
    // Answers true only if this node, and with deep each part that the walk reaches, has a valid
    // record for the key. A record that doesn't exist counts the same as a stale one.
    const KeyedRecord* record = FindRecord(key);
    if (!record || !record->valid) return false;
    if (!deep) return true;
    const int limit = RecordTreePartLimit();
    if (limit == 0) return true;
    if (limit > 0) {
        for (int i = 1; i <= limit; ++i) {
            Element* part = PeekChild(i);
            if (part && !part->TestRecordTree(key, true)) return false;
        }
        return true;
    }
    // Here the parts are taken to be numbered without gaps, so the first missing one ends the walk
    // successfully.
    for (int i = 1;; ++i) {
        Element* part = PeekChild(i);
        if (!part) return true;
        if (!part->TestRecordTree(key, true)) return false;
    }
}

void Element::SetRecordValueTree(DeviceKey key, std::uint8_t valid, bool deep)
{
    // The node's own records come first, then with deep those of the parts. After an edit the
    // callers here pass key 0, value 0 and no depth: the node becomes stale for every device while
    // untouched parts keep their measurements.
    SetRecordValue(key, valid);
    if (!deep) return;
    const int limit = RecordTreePartLimit();
    if (limit == 0) return;
    if (limit > 0) {
        for (int i = 1; i <= limit; ++i)
            if (Element* part = PeekChild(i)) part->SetRecordValueTree(key, valid, true);
        return;
    }
    for (int i = 1;; ++i) {
        Element* part = PeekChild(i);
        if (!part) return;
        part->SetRecordValueTree(key, valid, true);
    }
}

void Element::GetExtent(Extent& out, DeviceKey key)
{
    // The valid flag is not looked at, so a stale record still gives its last extent. Without a
    // record the extent is zero. Code that needs current numbers must test the record or measure
    // first.
    const KeyedRecord* record = FindRecord(key);
    out = record ? record->extent : Extent{};
}

void Element::ContentExtent(Extent& out, DeviceKey key) { GetExtent(out, key); }

std::int32_t Element::RecordValue(DeviceKey key)
{
    const KeyedRecord* record = FindRecord(key);
    return record ? record->extent.width : 0;
}

// Follows the same rule as Extent::Extend. The two range ends are ignored: a node without an
// override adds its full size, however little of it the range covers.
void Element::AccumulateLine(DeviceKey key, LineState* line, std::int32_t, AttrChain*, AttrChain*)
{
    if (!line) return;
    Extent extent;
    GetExtent(extent, key);
    line->lineExtent.width += extent.width;
    line->lineExtent.height = std::max(line->lineExtent.height, extent.height);
    line->lineExtent.depth = std::max(line->lineExtent.depth, extent.depth);
}

bool Element::RangeRecordsFlagged(AttrChain*, AttrChain*, DeviceKey) { return true; }

// ---- Neutral answers ---------------------------------------------------------------------------------------

bool Element::PlaceNodes(Element*, int, DocumentContext*, AttrChain**, int, bool, bool, bool) { return false; }
std::uint16_t Element::ApplyRequestAt(EngineRequest&, int, AttrChain*, std::uint16_t, DocumentContext*, TextDrawState*, bool*, int,
                                      AttrChain**, std::uint32_t*)
{
    return 0;
}
bool Element::AttachScripts(Element*, DocumentContext*) { return false; }
bool Element::IsTextInputList() const { return false; }
std::uint16_t Element::JustifyClass(std::int32_t) { return 0; }
bool Element::PointOnNode(DrawPoint, TextDrawState*, AttrChain*) { return false; }
void Element::DissolveGroups(DocumentContext*, bool) {}
std::int32_t Element::PartRole() const { return 0; }
bool Element::RemoveChild(int, bool, bool) { return false; }
std::int32_t Element::RangeDepth(AttrChain*, AttrChain*) { return 1; }
bool Element::IsDroppable() const { return false; }
// A leaf counts as one item. RangePartValueEx gives up at two or more, so this answer lets it go
// on.
std::int32_t Element::RangeItemCount(AttrChain*, AttrChain*) { return 1; }
// A node class has to override this to be copyable; the caller must expect null from one that
// doesn't.
std::unique_ptr<Element> Element::Clone(DocumentContext*) const { return nullptr; }
bool Element::IsEmpty() const { return false; }
AttrChain* Element::NewPosition(std::int32_t) { return nullptr; }
bool Element::EdgeIsMath(AttrChain*, std::int32_t, std::int32_t) { return true; }
bool Element::IsResultSource(const void*) { return false; }
AttrChain* Element::FindTempItem(std::int32_t, std::int32_t, bool) { return nullptr; }
AttrChain* Element::FirstContentPosition(DocumentContext*) { return nullptr; }
std::unique_ptr<Element> Element::ConvertGroup(bool, DocumentContext*, AttrChain*) { return nullptr; }
void Element::Hook51(std::intptr_t, std::intptr_t, std::intptr_t) {}
FontHandleSet* Element::AttachedFont() const { return nullptr; }
DimenTriple* Element::AttachedBox() const { return nullptr; }
std::int32_t Element::AttachedWidth(DeviceKey) { return 0; }
std::uint16_t Element::FrameCode() { return 0; }
std::int32_t Element::ItemValue(int) const { return 0; }
bool Element::GetKeyText(TextString&) const { return false; }
void Element::GlueComponent(TexGlue&, std::int32_t) {}
std::int32_t Element::SkipPairWord() { return 0; }
std::int32_t Element::SubKind() const { return 0; }
bool Element::PlainSkipsFor(std::int32_t) { return true; }
bool Element::ContainsMath() { return IsMathKind(); }
bool Element::InsertChild(Element*, int, DocumentContext*) { return false; }
bool Element::InsertsWhole() const { return false; }
bool Element::WrapsSameKind(const Element*) const { return false; }
bool Element::WantsStretchAfter() const { return false; }
bool Element::IsOpaque() const { return false; }
bool Element::HasKeyText() const { return false; }
bool Element::IsSameKind(const Element*) const { return false; }
void Element::DropTextRuns(std::int32_t) {}
AttrChain* Element::LastContentPosition(DocumentContext*) { return nullptr; }
std::int32_t Element::ClassCode(std::int32_t) { return kind_; }
Element* Element::FirstLeaf() { return nullptr; }
Element* Element::LastLeaf() { return nullptr; }
// Clears the result, so callers such as OffsetInRange can subtract it without a special case for
// leaves.
void Element::RangeOffset(OffsetPair& out, TextDrawState*, AttrChain*, AttrChain*) { out = OffsetPair{}; }
void Element::SetDiscarded(DeviceKey, bool) {}
// Null says that there is no place inside the node. StepBetweenParts then goes on to the next
// part, and AdjustRangeForRequest keeps 0 as its first valid index. A position that an override
// does return belongs to the caller.
AttrChain* Element::CreatePosition(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }
std::uint16_t Element::ReadContent(DocumentContext*, std::uint16_t, TextRun*) { return 0; }
bool Element::ApplyProperty(const void*) { return false; }
std::int16_t Element::BreakPenalty() { return 0; }
std::int32_t Element::SeparatorClass() { return 0; }
std::int16_t Element::PenaltyAfter() { return 0; }
bool Element::ConvertToMath(DocumentContext*, std::unique_ptr<Element>&, bool) { return true; }
bool Element::ConvertToText(DocumentContext*, std::unique_ptr<Element>&, bool) { return false; }
void Element::Draw(TextDrawState*, DrawPoint&, AttrChain*, std::int32_t&, std::int32_t&) {}
bool Element::ReplaceChild(Element*, int, bool) { return false; }
std::unique_ptr<EngineRequest> Element::MakeRequest(DocumentContext*, AttrChain*, std::int32_t, std::int32_t, std::int32_t)
{
    return nullptr;
}
void Element::Hook128(std::intptr_t, std::intptr_t, std::intptr_t) {}
void Element::Hook130(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {}
void Element::Hook131(std::intptr_t, std::intptr_t) {}
std::uint16_t Element::MergeWith(Element*, DocumentContext*, std::int32_t, AttrChain**) { return 0; }
std::uint16_t Element::PositionsNearOffset(HitPoint&, AttrChain*, DeviceKey, std::int32_t, std::int32_t, AttrChain**, AttrChain**)
{
    return 0xFFFF;
}
void Element::SetChildren(Element*, DocumentContext*, std::int32_t) {}
void Element::PlaceOnLine(DeviceKey, TextDrawState*, std::uint16_t, ExtentRecord*, LineState*, void*) {}
void Element::ApplyExtent(DeviceKey, const Extent&) {}
void Element::SetSealed(std::uint8_t) {}
// Ownership arrives with the argument, so a class that keeps no font frees it simply by returning.
// The same goes for the box below, which is why MeasureAttachedBox asks afterwards whether its box
// was kept.
void Element::SetAttachedFont(std::unique_ptr<FontHandleSet>) {}
void Element::SetAttachedBox(std::unique_ptr<DimenTriple>) {}
std::int32_t Element::AttachedMargin(TextDrawState*) { return 0; }
void Element::MarkRecord(DeviceKey) {}
void Element::SetFrameOption(std::int32_t) {}
void Element::SetInParagraph(std::int32_t) {}
bool Element::AddToRequest(EngineRequest&, std::int32_t, std::int32_t, std::int32_t) { return false; }
bool Element::SetContentFrom(Element*, DocumentContext*) { return false; }
bool Element::ApplyLeafMode(OptionSlots&) { return false; }
std::uint16_t Element::FrameQuery(std::int32_t, std::int32_t) { return 0; }
std::unique_ptr<Element> Element::SplitOff(AttrChain*, DocumentContext*, std::int32_t) { return nullptr; }
// A position at a part's edge goes on into the next part (forward) or the
// previous one (backward), entering it at its start or end.
bool Element::StepBetweenParts(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b)
{
    if (!position || !*position || !IsTwoPartKind(kind_)) return false;
    // Direction 1 means backward; every other value counts as forward.
    const bool forward = direction != 1;
    for (int next = NextPartIndex((*position)->Index(), forward); next != 0; next = NextPartIndex(next, forward)) {
        Element* part = PeekChild(next);
        // The inner position is made before the old chain is changed. If no part can supply one,
        // the caller's position is left exactly as it was.
        AttrChain* inner = part ? part->CreatePosition(forward ? 1 : 2, a, b) : nullptr;
        if (!inner) continue;
        (*position)->DropNext();
        (*position)->SetIndex(next);
        (*position)->SetNext(inner);
        return true;
    }
    return false;
}
std::uint16_t Element::Hook160(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                               std::intptr_t)
{
    return 0;
}
bool Element::EndsLineBefore(std::int32_t) { return false; }
TagRef* Element::GetTag() const { return nullptr; }
void Element::SetTag(const TagRef*) {}
std::int32_t Element::FindPattern(Element*, std::int32_t, std::uint32_t, AttrChain*, AttrChain*, AttrChain**, AttrChain**, DocumentContext*)
{
    return 0;
}
std::int32_t Element::Hook166(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t)
{
    return 0;
}
bool Element::StepCharacter(AttrChain**, DocumentContext*, bool, std::int32_t) { return false; }

bool ApplyPropertyCallback(Element* node, const void* item) { return node ? node->ApplyProperty(item) : false; }

// ---- Walks over the parts ---------------------------------------------------------------------------------

bool Element::ContainsMatch(const NodeMatcher& matcher, bool deep)
{
    // The node never compares itself with the matcher here; a true answer has to come from an
    // override in one of the parts. Without deep nothing is searched.
    if (!deep) return false;
    for (int i = NextPartIndex(0, true); i != 0; i = NextPartIndex(i, true)) {
        Element* part = PeekChild(i);
        if (part && part->ContainsMatch(matcher, deep)) return true;
    }
    return false;
}

// Visits all existing parts whatever they answer, and joins their flags. Parts reporting 2 and 4
// give 6, which is returned and also ORed into the caller's word without clearing bits already
// there.
std::uint32_t Element::ForEachChildUntil(std::int32_t a, std::int32_t b, std::uint32_t* flags, DocumentContext* context)
{
    std::uint32_t all = 0;
    for (int i = NextPartIndex(0, true); i != 0; i = NextPartIndex(i, true)) {
        Element* part = ChildAt(i);
        if (!part) continue;
        // Each part starts with an empty flag word, so it can't see what its siblings reported.
        std::uint32_t partFlags = 0;
        part->ForEachChildUntil(a, b, &partFlags, context);
        all |= partFlags;
    }
    if (flags) *flags |= all;
    if (all == 0) return 0;
    // A nonzero flag from below means that something inside changed, so the measurements of this
    // node can no longer be relied on. Each level that runs this code does the same for itself.
    SetRecordValueTree(0, 0, false);
    return all;
}

std::uint32_t Element::OnDocumentNotification(std::int32_t code, std::uint32_t* change, DocumentContext* context)
{
    // Unlike in ForEachChildUntil, one word is shared by all the parts: a later part finds the
    // bits of the earlier ones already set in it.
    std::uint32_t all = 0;
    for (int i = NextPartIndex(0, true); i != 0; i = NextPartIndex(i, true))
        if (Element* part = ChildAt(i)) part->OnDocumentNotification(code, &all, context);
    if (change) *change |= all;
    if (all != 0) SetRecordValueTree(0, 0, false);
    return all;
}

// ---- Walks over positions and ranges ---------------------------------------------------------------------
//
// A range follows one rule: when both ends have a sub-position at the same
// index, the item at that index works on the two sub-positions; otherwise
// the node works on its own items from the first whole item after the
// start to the end's index, handing the partial first and last items their
// share of the range.

namespace {

AttrChain* SubOf(const AttrChain* position) { return position ? position->Next() : nullptr; }

// Both ends lie inside the same item.
bool SameItem(const AttrChain* start, const AttrChain* end)
{
    // Equal indexes are not enough. An end without a sub-position stands at the boundary behind
    // its item, not inside it, and an absent end means that the range is open on that side.
    return start && end && start->Next() && end->Next() && start->Index() == end->Index();
}

// The node of a sub-position (the item it lies in).
Element* ItemOf(const AttrChain* position)
{
    // The item is read from the chain itself and not looked up by index. A position must therefore
    // be kept in step with the tree: after its item is deleted, the chain would lead to a dead
    // node.
    const AttrChain* sub = SubOf(position);
    return sub ? sub->Node() : nullptr;
}

// One item of a range together with its share of it. The sub-positions are borrowed from the
// chains of the range and stay valid only as long as those do; null means that the range is open
// on that side of the item.
struct RangeItem {
    int index;
    AttrChain* subStart;
    AttrChain* subEnd;
};

// The highest item index of the node.
int LastItemIndex(const Element& node, int fixedParts) { return fixedParts > 0 ? fixedParts : node.ChildCount(); }

// Calls visit(index, subStart, subEnd) for the items of the range in order;
// a false answer stops the walk, and the walk answers false then.
template <class Visit> bool WalkRange(const Element& node, int fixedParts, AttrChain* start, AttrChain* end, Visit visit)
{
    // A start without a sub-position stands behind its item, so the walk begins with the next one;
    // with a sub-position the item itself is partly covered. Start 2 without and end 4 with a
    // sub-position visits item 3 whole and item 4 up to the sub-position.
    const int first = start ? start->Index() + (start->Next() ? 0 : 1) : 1;
    const int last = end ? end->Index() : LastItemIndex(node, fixedParts);
    // Index 0 is the place before the first item and no item itself, so the walk doesn't go below
    // 1.
    for (int i = std::max(first, 1); i <= last; ++i) {
        AttrChain* subStart = (start && start->Index() == i) ? start->Next() : nullptr;
        AttrChain* subEnd = (end && end->Index() == i) ? end->Next() : nullptr;
        if (!visit(i, subStart, subEnd)) return false;
    }
    return true;
}

// Upper limit of 1048576 rounds for loops whose progress depends on what other nodes do, so that
// they end even if a step changes nothing.
constexpr int kLoopGuard = 1 << 20;

// The TeX form of a character: "\" and its control word from the
// character-name table, or the character itself (UTF-8) when the table has
// no name for it.
void AppendCharTeX(ByteBuffer& out, char16_t code)
{
    TextString name;
    int font = 0;
    if (GetMarkupServices().CharToEntry(code, &name, font) && !name.IsEmpty()) {
        // Nothing is written behind the control word to end it. The caller must see to it that no
        // letter follows directly; WriteAttachedText continues with a brace.
        out.AppendByte('\\');
        out.AppendText(name.c_str());
        return;
    }
    AppendUtf8(out, code);
}

}  // namespace

// ---- Forwarding to the item at a position ----------------------------------------------------------------

bool Element::TestAtPosition(AttrChain* position, std::int32_t value)
{
    // Each level removes one link and passes the rest down, so the innermost item of the chain
    // decides. The answer after the test is for a position that ends in this node. The methods
    // that follow work the same way.
    if (Element* item = ItemOf(position)) return item->TestAtPosition(position->Next(), value);
    return false;
}

bool Element::CanHoldPosition(AttrChain* position)
{
    if (Element* item = ItemOf(position)) return item->CanHoldPosition(position->Next());
    // A script node can't hold a position directly, only inside one of its parts; other kinds
    // accept it.
    return kind_ != kKindScript;
}

std::int32_t Element::DeleteAtEdge(AttrChain* position, std::int32_t value)
{
    if (Element* item = ItemOf(position)) return item->DeleteAtEdge(position->Next(), value);
    return 0;
}

bool Element::EdgeFlag(AttrChain* position, std::int32_t value)
{
    if (Element* item = ItemOf(position)) return item->EdgeFlag(position->Next(), value);
    return false;
}

std::int32_t Element::EdgeCode(AttrChain* position, std::int32_t value)
{
    if (Element* item = ItemOf(position)) return item->EdgeCode(position->Next(), value);
    return 0;
}

bool Element::EdgeHasCode(AttrChain* position, std::int32_t a, std::int32_t b)
{
    if (Element* item = ItemOf(position)) return item->EdgeHasCode(position->Next(), a, b);
    // At the innermost node only a counts, compared with the first item value; b is there for
    // overrides.
    return a == ItemValue(0);
}

bool Element::ApplyPositionMode(OptionSlots& slots, AttrChain* position)
{
    // A false answer from inside is not final: each level then falls back on its own kind, so one
    // mathematics node on the path is enough for true.
    if (Element* item = ItemOf(position))
        if (item->ApplyPositionMode(slots, position->Next())) return true;
    return IsMathKind();
}

bool Element::DeleteAt(AttrChain* position)
{
    if (!position) return false;
    // The deletion happens at the innermost level, where the chain has no further link: there the
    // child at the index is removed. The position itself is not changed or freed.
    if (Element* item = ItemOf(position)) return item->DeleteAt(position->Next());
    return RemoveChild(position->Index(), true, false);
}

bool Element::IsSingleItemRange(AttrChain* start, AttrChain* end)
{
    if (SameItem(start, end)) {
        if (Element* item = ItemOf(start)) return item->IsSingleItemRange(start->Next(), end->Next());
    }
    if (kind_ == kKindScript) {
        // For a script the two ends must be the same place, as a range across its parts is not a
        // single item. When an end is absent only the pointers are compared, so two absent ends
        // count as equal.
        const bool differ = (start && end) ? start->Differs(end) : start != end;
        if (differ) return false;
    }
    return true;
}

int Element::GetRangeText(ByteBuffer& buffer, TextWriterState& state, AttrChain* start, AttrChain* end)
{
    int written = 0;
    if (SameItem(start, end)) {
        // Text comes only from an item that contains both ends; a range across several items
        // writes nothing here and answers 0. The separator is reset in both cases.
        if (Element* item = ItemOf(start)) written = item->GetRangeText(buffer, state, start->Next(), end->Next());
    }
    state.separator = 0;
    return written;
}

std::int32_t Element::ReplaceMatch(AttrChain* start, AttrChain* end, Element* pattern, std::unique_ptr<Element>& replacement,
                                   FindState* state, DocumentContext* context)
{
    Element* item = SameItem(start, end) ? ItemOf(start) : nullptr;
    if (!item) return 0;
    const std::int32_t answer = item->ReplaceMatch(start->Next(), end->Next(), pattern, replacement, state, context);
    // Answer 3 is the one treated as a change of content, so it alone makes the records stale. It
    // is passed up unchanged, and the nodes above that run this code do the same.
    if (answer == 3) SetRecordValueTree(0, 0, false);
    return answer;
}

bool Element::ReplaceRange(AttrChain* start, AttrChain* end, Element* list, DocumentContext* context)
{
    Element* item = SameItem(start, end) ? ItemOf(start) : nullptr;
    if (!item) return false;
    const bool replaced = item->ReplaceRange(start->Next(), end->Next(), list, context);
    // The item has new content, so the size recorded here is out of date; a refused replacement
    // leaves the records valid.
    if (replaced) SetRecordValueTree(0, 0, false);
    return replaced;
}

// ---- Asking the part at a position's index -------------------------------------------------------------------

void Element::SetAtPosition(AttrChain* position, std::int32_t value)
{
    if (!position) return;
    Element* part = ChildAt(position->Index());
    // This group of methods finds the part by index through ChildAt, so a position that ends at
    // this level still reaches the part at its index. The part then gets the link of the chain
    // that Find gives for it.
    if (part) part->SetAtPosition(position->Find(part), value);
}

std::int32_t Element::PartValueAt(AttrChain* position)
{
    // Without a position the last item is asked: part 2 of a script, or the item at ChildCount in
    // a list. Index 0 stands before the first item and gives 0.
    const int index = position ? position->Index() : LastItemIndex(*this, FixedPartCount());
    if (index == 0) return 0;
    Element* part = ChildAt(index);
    if (!part) return 0;
    return part->PartValueAt(position ? position->Find(part) : nullptr);
}

std::int32_t Element::PartSetAt(AttrChain* position, std::int32_t value)
{
    if (!position) return 0;
    Element* part = ChildAt(position->Index());
    return part ? part->PartSetAt(position->Find(part), value) : 0;
}

std::uint32_t Element::PartStepAt(std::int32_t a, AttrChain* position, std::int32_t b)
{
    if (!position) return 0;
    Element* part = ChildAt(position->Index());
    if (!part) return 0;
    std::uint32_t answer = part->PartStepAt(a, position->Find(part), b);
    // The part asks its parent to step out of it: 0x10 moves the position to the boundary before
    // the part, 0x20 to the one behind it. With index 3, 0x10 leaves index 2 and no sub-position.
    const std::uint32_t step = answer & 0x30;
    if (step == 0x10 || step == 0x20) {
        if (step == 0x10) position->SetIndex(position->Index() - 1);
        position->DropNext();
        // Both bits together mean that the step has been made. The levels above then see 0x30,
        // which matches neither single bit, and leave their own index and link alone.
        answer |= 0x30;
    }
    return answer;
}

std::int32_t Element::RangePartValue(AttrChain* start, AttrChain* end) { return RangePartValueEx(start, end, 0, 0); }

std::int32_t Element::RangePartValueEx(AttrChain* start, AttrChain* end, std::int32_t a, std::int32_t b)
{
    // The question makes sense for one item only; a range of two or more gives 0.
    if (RangeItemCount(start, end) >= 2) return 0;
    std::int32_t answer = 0;
    WalkRange(*this, FixedPartCount(), start, end, [&](int i, AttrChain* subStart, AttrChain* subEnd) {
        Element* item = ChildAt(i);
        if (!item) return true;
        // With both extras zero the short form is called, so an item that overrides only
        // RangePartValue is still heard. The base version of that form leads back here, one level
        // further down.
        answer = (a == 0 && b == 0) ? item->RangePartValue(subStart, subEnd) : item->RangePartValueEx(subStart, subEnd, a, b);
        // Ends the walk at the first item that exists; missing ones before it are passed over.
        return false;
    });
    return answer;
}

// ---- Range operations over the parts ------------------------------------------------------------------------

std::uint32_t Element::ApplyRequestToRange(EngineRequest& request, AttrChain* start, AttrChain* end, std::uint16_t style,
                                           TextDrawState* tagState, DocumentContext* context, bool* modified, AttrChain** outPosition,
                                           std::uint32_t* flags)
{
    std::uint32_t answer = 0;
    // Sub-positions at both ends mean that the range lies within this node. If both lead into the
    // same part, that part takes over completely and its answer is returned as it is.
    if (SubOf(start) && SubOf(end)) {
        style = ChildStyle(style);
        if (SameItem(start, end)) {
            if (Element* item = ItemOf(start))
                return item->ApplyRequestToRange(request, start->Next(), end->Next(), style, tagState, context, modified, outPosition,
                                                 flags);
        }
        const std::int32_t code = request.Code();
        // These kinds answer property and change requests themselves when the ends lie in
        // different parts, because then no single part can speak for the whole object.
        const bool requestKind = kind_ == kKindFraction || kind_ == kKindOperator || kind_ == kKindFunction || kind_ == kKindLabel;
        if (requestKind && code == req::ReqProperties) {
            if (std::unique_ptr<EngineRequest> made = MakeRequest(context, start, 0, 0, 0)) {
                // The new request stays owned by this block and is freed when the block ends,
                // after RouteRequest has returned.
                RouteRequest(*made, true);
                answer = 1;
            }
        } else if (requestKind && code == req::ReqModifyObject) {
            answer = ApplyRequestAt(request, 2, start, style, context, tagState, modified, 0, outPosition, flags);
        } else if (code == req::ReqQueryObjectKind) {
            AddToRequest(request, 0, 0, 0);
            // The node adds itself to the query whatever its kind; the answer of 1 is given for
            // mathematics only.
            answer = IsMathKind() ? 1 : 0;
        }
    } else if (kind_ == kKindFrame) {
        answer = ApplyRequestAt(request, 3, start, style, context, tagState, modified, 0, outPosition, flags);
    }
    if (modified && *modified) SetRecordValueTree(0, 0, false);
    return answer & 0xFFFF;
}

bool Element::AppendPlainText(ByteBuffer& buffer, PlainTextState& state, AttrChain* start, AttrChain* end)
{
    // False stops the walk of the parent as well. A leaf that should contribute text, or just be
    // passed over, must therefore override this method and answer true.
    if (!IsListKind() && !IsMathKind()) return false;
    if (SameItem(start, end)) {
        if (Element* item = ItemOf(start)) return item->AppendPlainText(buffer, state, start->Next(), end->Next());
    }
    return WalkRange(*this, FixedPartCount(), start, end, [&](int i, AttrChain* subStart, AttrChain* subEnd) {
        Element* item = ChildAt(i);
        // A missing item counts as written, so a gap doesn't cut off the items behind it.
        return !item || item->AppendPlainText(buffer, state, subStart, subEnd);
    });
}

std::int32_t Element::CountInRange(AttrChain* start, AttrChain* end)
{
    if (!IsListKind() && !IsMathKind()) return 0;
    std::int32_t total = 0;
    // No special case is needed for a range inside one item: the walk then visits only that index
    // and hands over both sub-positions.
    WalkRange(*this, FixedPartCount(), start, end, [&](int i, AttrChain* subStart, AttrChain* subEnd) {
        if (Element* item = ChildAt(i)) total += item->CountInRange(subStart, subEnd);
        return true;
    });
    return total;
}

bool Element::RangeContainsKind(std::int32_t kind, AttrChain* start, AttrChain* end, bool deep)
{
    // Only mathematics nodes look further in, and only when both ends lie in the same part.
    // Otherwise the node compares nothing but its own kind, without searching the items of the
    // range.
    if (deep && IsMathKind() && SameItem(start, end)) {
        if (Element* item = ItemOf(start)) return item->RangeContainsKind(kind, start->Next(), end->Next(), deep);
    }
    return kind_ == kind;
}

bool Element::ApplyToRange(AttrChain* start, AttrChain* end, std::uint32_t* flags, Element** content, std::int32_t mode,
                           DocumentContext* context, TextDrawState* drawState, ClipRecord* clipRecord)
{
    // Works only inside a single part of a mathematics node. A range across two parts is refused,
    // and nothing is changed.
    if (!IsMathKind() || !SameItem(start, end)) return false;
    Element* item = ItemOf(start);
    if (!item) return false;
    const bool done = item->ApplyToRange(start->Next(), end->Next(), flags, content, mode, context, drawState, clipRecord);
    if (done) SetRecordValueTree(0, 0, false);
    return done;
}

bool Element::ApplyRangeMode(OptionSlots& slots, AttrChain* start, AttrChain* end)
{
    if (SameItem(start, end)) {
        if (Element* item = ItemOf(start)) {
            if (item->ApplyRangeMode(slots, start->Next(), end->Next())) return true;
            // Once the range lies inside an item, slot 0 is left to that item; this node only adds
            // whether it is mathematics.
            return IsMathKind();
        }
    }
    // Slot 0 gets bit 1 of the style that the node's parts would have: style 6 gives 1, style 5
    // gives 0.
    slots.SetValue(0, (ChildStyle(argument_) >> 1) & 1);
    return IsMathKind();
}

std::uint16_t Element::RangeBoundaryFlags(AttrChain* start, AttrChain* end, TagRef** out)
{
    std::uint16_t bits = 0;
    // The end position supplies the flags in two cases: the start lies inside an item that doesn't
    // also hold the end, or the range covers exactly one whole item. Start at index 2 without a
    // sub-position and end at index 3 is the second case, with item 3 covered.
    const bool endRule = (SubOf(start) && !(end && end->Next() && end->Index() == start->Index())) ||
                         (start && !start->Next() && end && end->Index() == start->Index() + 1);
    if (SameItem(start, end)) {
        if (Element* item = ItemOf(start)) return item->RangeBoundaryFlags(start->Next(), end->Next(), out);
    } else if (endRule && end) {
        // A paragraph range that holds a display takes no flags from the end position.
        if (kind_ == kKindPara && RangeContainsKind(kKindDisplay, start, end, false)) bits = 0;
        else bits = static_cast<std::uint16_t>(end->ContextFlags(out));
    }
    if (kind_ == kKindText) {
        // Bits 0 and 1 exclude each other here and in the next case: text sets bit 0 and
        // mathematics bit 1, but whichever came with the end position stays. Bits of 2 remain 2 in
        // a text node, while 0 becomes 1.
        if (!(bits & 2)) bits |= 1;
        return bits;
    }
    if (kind_ == kKindMath || kind_ == kKindDisplay) {
        if (!(bits & 1)) bits |= 2;
        return bits;
    }
    if (IsMathKind()) {
        bits |= 8;
        // Bit 0 joins the mathematics bit 8 only if bit 1 is absent and the style for the parts is
        // odd.
        if (!(bits & 2) && (ChildStyle(1) & 1)) bits |= 1;
        return bits;
    }
    // A tag already reported from further in, or mathematics, has precedence over the tag of this
    // run. Only when neither bit is set does the caller get this run's tag, which remains owned by
    // the node.
    if (kind_ == kKindTagdRun && !(bits & (4 | 8))) {
        bits |= 4;
        if (out) *out = GetTag();
    }
    return bits;
}

// Answers a bit set: 0 to 2 for before, at or after the start, 3 to 5 for before, at or after the
// end, and 6 for strictly between. A place inside the range gives bits 2, 3 and 6, or 0x4C; one
// exactly at the end gives bits 2 and 4, or 0x14.
std::uint32_t Element::ClassifyPosition(AttrChain* position, AttrChain* start, AttrChain* end)
{
    if (!position) return 0;
    const std::int32_t index = position->Index();
    const bool atStart = start && index == start->Index();
    const bool atEnd = end && index == end->Index();
    const bool within = (!start || index >= start->Index()) && (!end || index <= end->Index());
    // The decision moves into the item when the position shares its index with an end. The end
    // that lies in another item is passed as null, because from inside this item the range is open
    // on that side.
    if (position->Next() && (atStart || atEnd) && within) {
        if (Element* item = position->Next()->Node())
            return item->ClassifyPosition(position->Next(), atStart ? start->Next() : nullptr, atEnd ? end->Next() : nullptr);
    }
    std::uint32_t bits = 0;
    // The index alone settles a position outside the range, so these two answers carry a single
    // bit and nothing about the other end.
    if (end && static_cast<std::uint32_t>(index) > static_cast<std::uint32_t>(end->Index())) return 1u << 5;
    if (start && static_cast<std::uint32_t>(index) < static_cast<std::uint32_t>(start->Index())) return 1u << 0;
    // An absent start counts as lying before every position, and an absent end below as lying
    // behind it. With neither, every position is strictly inside.
    switch (start ? AttrChain::Compare(position, start) : kPositionAfter) {
    case kPositionBefore: bits |= 1u << 0; break;
    case kPositionEqual: bits |= 1u << 1; break;
    case kPositionAfter: bits |= 1u << 2; break;
    default: break;
    }
    switch (end ? AttrChain::Compare(position, end) : kPositionBefore) {
    case kPositionBefore: bits |= 1u << 3; break;
    case kPositionEqual: bits |= 1u << 4; break;
    case kPositionAfter: bits |= 1u << 5; break;
    default: break;
    }
    if ((bits & (1u << 2)) && (bits & (1u << 3))) bits |= 1u << 6;
    return bits;
}

// ---- Finding ------------------------------------------------------------------------------------------------

AttrChain* Element::FindNode(AttrChain* from, const NodeMatcher& matcher, bool deep, std::int32_t flags)
{
    // Finds the first match behind from, trying the parts in order. The answer is a new chain that
    // the caller must delete; from itself is only read.
    if (!deep) return nullptr;
    for (int i = NextPartIndex(0, true); i != 0; i = NextPartIndex(i, true)) {
        AttrChain* searchFrom = nullptr;
        if (from) {
            // Parts before the starting index were searched earlier. The part at that index goes
            // on from the sub-position, and the parts after it are searched from their beginning.
            if (i < from->Index()) continue;
            if (i == from->Index()) {
                // A start at the boundary after this part lies past it.
                if (!from->Next()) continue;
                searchFrom = from->Next();
            }
        }
        Element* part = ChildAt(i);
        if (!part) continue;
        if (AttrChain* found = part->FindNode(searchFrom, matcher, deep, flags)) {
            // Each level puts its own link in front of what the part found, so the finished chain
            // begins at the node where the search was started.
            auto* position = new AttrChain(this, i);
            position->SetNext(found);
            return position;
        }
    }
    return nullptr;
}

void Element::RemoveMarkedSpaces()
{
    const NodeMatcher matcher(kKindUbSpace, 11, -1);
    AttrChain* previous = nullptr;
    for (int guard = 0; guard < kLoopGuard; ++guard) {
        AttrChain* found = FindNode(previous, matcher, true, 0);
        if (!found) break;
        // The place just deleted serves as the starting point of the next search, so the search
        // doesn't begin at the front again.
        DeleteAt(found);
        // The old starting point may go only now, because FindNode has just read it. The last one
        // is freed after the loop.
        delete previous;
        previous = found;
    }
    delete previous;
}

bool Element::LocateInRange(AttrChain* start, AttrChain* end, AttrChain** outPosition, TextDrawState* state, std::int32_t a, std::int32_t b,
                            OffsetPair& pair, std::int32_t c)
{
    const DeviceKey key = state ? state->Key() : 0;
    if (!IsListKind() && !IsMathKind()) {
        // Anything that is neither list nor mathematics can't contain the target: it adds its
        // width to the distance and lets the search go on.
        pair.first += RecordValue(key);
        return false;
    }
    // Collects the widths of the items passed over. If nothing is found this sum is dropped and
    // the node's own recorded width is added instead.
    OffsetPair running;
    bool found = false;
    WalkRange(*this, FixedPartCount(), start, end, [&](int i, AttrChain* subStart, AttrChain* subEnd) {
        Element* item = ChildAt(i);
        if (!item) return true;
        AttrChain* partOut = nullptr;
        if (!item->LocateInRange(subStart, subEnd, &partOut, state, a, b, running, c)) {
            delete partOut;
            return true;
        }
        if (outPosition) {
            // A position the caller left here is deleted, so the pointer must be null or own its
            // chain on entry.
            delete *outPosition;
            auto* position = new AttrChain(this, i);
            position->SetNext(partOut);
            *outPosition = position;
        } else {
            delete partOut;
        }
        pair = running;
        found = true;
        return false;
    });
    if (!found) pair.first += RecordValue(key);
    return found;
}

// ---- Moving and normalizing positions -------------------------------------------------------------------------

bool Element::MovePosition(AttrChain** position, std::int32_t direction, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (!position || !*position) return false;
    AttrChain* level = *position;
    if (Element* item = ItemOf(level)) {
        // The sub-position is taken out of the chain while the item works on it, as the item may
        // replace or free it. What comes back is attached again, even after a failed move.
        AttrChain* sub = level->TakeNext();
        const bool moved = item->MovePosition(&sub, direction, a, b, c);
        level->SetNext(sub);
        // A move that left no sub-position hasn't found a place inside the item, so the search
        // goes on between the parts of this node.
        if (moved && sub) return true;
    }
    if (StepBetweenParts(position, direction, a, b)) return true;
    // Without a further part the position is cut back to this level. With the false answer, this
    // lets the parent try its own next step.
    if (*position) (*position)->DropNext();
    return false;
}

void Element::ReleasePositions(AttrChain** first, AttrChain** second)
{
    if (first) {
        delete *first;
        *first = nullptr;
    }
    if (second) {
        delete *second;
        *second = nullptr;
    }
}

namespace {

// Where a position may stand: the item at its index decides (and, for a
// position inside the item, the item's own test of the sub-position first);
// mathematics nodes, nodes inserted whole, frames and geometric spaces do
// not let a boundary stand after them.
bool PlaceAllowed(Element* node, const AttrChain* position)
{
    if (!node || !position) return true;
    Element* item = node->ChildAt(position->Index());
    // An index without an item puts up no objection.
    if (!item) return true;
    if (position->Next()) return PlaceAllowed(item, position->Next());
    if (item->IsMathKind() || item->InsertsWhole()) return false;
    return item->Kind() != kKindFrame && item->Kind() != kKindGeoSpace;
}

// The end of a range may also stand right behind an item that is inserted
// whole (or a mathematics node) when the range starts before that item: the
// item then lies wholly inside the range, and stepping the end back over it
// would take it out of the selection (a selected object alone would
// collapse to nothing).
bool EndAllowed(Element* node, const AttrChain* start, const AttrChain* end)
{
    if (PlaceAllowed(node, end)) return true;
    if (!node || !end || end->Next() || !start) return false;
    Element* item = node->ChildAt(end->Index());
    if (!item || !(item->IsMathKind() || item->InsertsWhole())) return false;
    // With an object at index 2, a range from 1 to 2 may end behind it, since the object is then
    // inside. A range from 2 to 2 may not.
    return start->Index() < end->Index();
}

}  // namespace

// Brings both ends to places where a position may stand and answers whether it succeeded. A range
// within one item is left to that item; otherwise the start moves forward and the end backward, so
// the range can shrink but not take in more.
bool Element::NormalizeRange(PositionRange& range)
{
    if (SubOf(range.end) && SameItem(range.start, range.end)) {
        if (Element* item = ItemOf(range.start)) {
            // Both sub-positions are handed over with their ownership, since the item may move,
            // replace or free them. They must be set back below, or they would leak and the ends
            // would lose their places.
            PositionRange share{range.start->TakeNext(), range.end->TakeNext(), range.mode};
            const bool ok = item->NormalizeRange(share);
            range.start->SetNext(share.start);
            range.end->SetNext(share.end);
            // An end that came back without a place inside the item stands
            // at the boundary: the start before the item, the end after it.
            if (!range.start->Next() && !IsValidIndex(range.start->Index()) && range.start->Index() > 0)
                range.start->SetIndex(range.start->Index() - 1);
            return ok;
        }
    }
    for (int guard = 0; guard < kLoopGuard && range.start && !PlaceAllowed(this, range.start); ++guard)
        if (!MovePosition(&range.start, 2, 0, 0, 0)) break;
    // The start has to be settled first, because EndAllowed compares the end with it.
    for (int guard = 0; guard < kLoopGuard && range.end && !EndAllowed(this, range.start, range.end); ++guard)
        if (!MovePosition(&range.end, 1, 0, 0, 0)) break;
    auto stands = [&](const AttrChain* p) { return p && (p->Next() || IsValidIndex(p->Index())); };
    return stands(range.start) && stands(range.end);
}

std::uint16_t Element::AdjustRangeForRequest(EngineRequest& request, AttrChain** start, AttrChain** end)
{
    std::uint16_t answer = 0;
    if ((IsListKind() || IsMathKind()) && start && end) {
        // The items are collected before any work is done: the loop below takes sub-positions out
        // of the two chains, and the order may have to be reversed.
        std::vector<RangeItem> items;
        WalkRange(*this, FixedPartCount(), *start, *end, [&](int i, AttrChain* subStart, AttrChain* subEnd) {
            items.push_back(RangeItem{i, subStart, subEnd});
            return true;
        });
        // ReqNextField goes through the items from front to back, any other request from back to
        // front. The first part with a nonzero answer ends the loop.
        if (request.Code() != req::ReqNextField) std::reverse(items.begin(), items.end());
        for (const RangeItem& entry : items) {
            Element* part = ChildAt(entry.index);
            if (!part) continue;
            // The part receives the real sub-position and may exchange it, so it is detached from
            // the chain first. For an item that holds no end it gets null and may return a new
            // position.
            AttrChain* partStart = entry.subStart ? (*start)->TakeNext() : nullptr;
            AttrChain* partEnd = entry.subEnd ? (*end)->TakeNext() : nullptr;
            const std::uint16_t partAnswer = part->AdjustRangeForRequest(request, &partStart, &partEnd);
            // A part that declines gives the sub-positions back to their chains. Anything it
            // created for an end that doesn't lie in it is freed, as there is no place to attach
            // it.
            if (partAnswer == 0) {
                if (entry.subStart) (*start)->SetNext(partStart);
                else delete partStart;
                if (entry.subEnd) (*end)->SetNext(partEnd);
                else delete partEnd;
                continue;
            }
            // Only the low byte travels up; higher bits of the part's answer are dropped.
            answer = partAnswer & 0xFF;
            int firstValid = 0;
            // The start position of this node shows the lowest index at which a position may
            // stand. A node that supplies none keeps 0.
            if (AttrChain* probe = CreatePosition(1, 0, 0)) {
                firstValid = probe->Index();
                delete probe;
            }
            auto rebuild = [&](AttrChain** slot, int index, AttrChain* sub) {
                // In a group a boundary behind the last item is not allowed, while a position
                // inside that item is. With five children the highest index is 4 without a
                // sub-position and 5 with one.
                const int last = ChildCount() - ((IsGroupKind() && !sub) ? 1 : 0);
                if (index >= firstValid && index <= last) {
                    if (!*slot) *slot = new AttrChain(this, index);
                    (*slot)->SetIndex(index);
                    (*slot)->SetNext(sub);
                    if (!sub) (*slot)->DropNext();
                    return;
                }
                delete sub;
                // An index out of bounds can't be used. A paragraph falls back to its own edge,
                // the end for ReqNextField and the beginning otherwise; any other node gives up
                // the position, so the caller must be ready for null.
                if (kind_ == kKindPara) {
                    if (!*slot) *slot = new AttrChain(this, 0);
                    (*slot)->DropNext();
                    (*slot)->SetIndex(request.Code() == req::ReqNextField ? ChildCount() : 0);
                } else {
                    delete *slot;
                    *slot = nullptr;
                }
            };
            // Without a sub-position the start goes to the boundary before the item and the end to
            // the one behind it, so together they enclose it. Item 3 gives start 2 and end 3.
            rebuild(start, partStart ? entry.index : entry.index - 1, partStart);
            rebuild(end, entry.index, partEnd);
            break;
        }
    }
    std::int32_t argument3 = 0;
    request.GetInteger(3, argument3);
    // Bit 0x8000 of argument 3 is taken away on every way out, also when no part answered.
    request.SetInteger(3, argument3 & ~0x8000);
    return answer;
}

// ---- Requests at a position -----------------------------------------------------------------------------------

namespace {

void SetInsertMode(EngineRequest& request, std::uint16_t childStyle)
{
    std::int32_t value = 0;
    // Argument 6 is only overwritten, never added: a request that arrives without it isn't asking
    // for the mode. The new value is 14 when bit 1 of the style is set, else 2.
    if (request.GetInteger(6, value)) request.SetInteger(6, (childStyle & 2) ? 14 : 2);
}

}  // namespace

std::uint32_t Element::RequestAtPosition(PositionRequestBlock& block)
{
    std::int32_t probe = 0;
    // A request without argument 3 is not meant for a position and gets 0 at once.
    if (!block.request || !block.request->GetInteger(3, probe)) return 0;
    AttrChain* level = block.position ? block.position->Find(this) : nullptr;
    if (level && level->Next()) {
        Element* part = ChildAt(level->Index());
        if (part) {
            // The block is copied so that narrowing the positions for the part leaves the caller's
            // block alone. The request is shared through its pointer, so arguments set further in
            // are seen by everyone.
            PositionRequestBlock inner = block;
            inner.position = level->Next();
            inner.second = block.second ? block.second->Find(part) : nullptr;
            inner.third = block.third ? block.third->Find(part) : nullptr;
            inner.fourth = block.fourth ? block.fourth->Find(part) : nullptr;
            const std::uint32_t answer = part->RequestAtPosition(inner);
            // Bit 0x100 reports that content changed below. It is returned unchanged, so the
            // levels above also make their records stale.
            if (answer & 0x100) SetRecordValueTree(0, 0, false);
            return answer;
        }
    }
    // The insert mode is set only by the node in which the second position, narrowed on the way
    // down, begins.
    if (block.second && block.second->Node() == this) SetInsertMode(*block.request, ChildStyle(argument_));
    return 0;
}

std::uint32_t Element::RequestAtPositionEx(PositionRequestBlock& block)
{
    std::int32_t probe = 0;
    if (!block.request || !block.request->GetInteger(3, probe)) return 0;
    EngineRequest& request = *block.request;
    std::uint32_t answer = 0;
    AttrChain* level = block.position ? block.position->Find(this) : nullptr;
    if (level && level->Next()) {
        if (Element* part = ChildAt(level->Index())) {
            PositionRequestBlock inner = block;
            inner.position = level->Next();
            inner.second = block.second ? block.second->Find(part) : nullptr;
            inner.third = block.third ? block.third->Find(part) : nullptr;
            inner.fourth = block.fourth ? block.fourth->Find(part) : nullptr;
            answer = part->RequestAtPositionEx(inner);
            if (answer & 0x10) {
                // The step back goes to the boundary before the part. Index 0 exists for plain
                // lists only, so from index 1 a list moves to 0 while a fraction stays at 1.
                if (level->Index() > 1 || (level->Index() == 1 && IsPlainListKind())) level->SetIndex(level->Index() - 1);
            }
            if (answer & 0x30) level->DropNext();
        }
    } else if (!level && !block.second && IsListKind()) {
        const int count = ChildCount();
        Element* last = count > 0 ? ChildAt(count) : nullptr;
        if (last) {
            // The boundary before the last item. It lives on the stack and is only lent to
            // RangeOffset, which then gives the distance from the list's beginning to that item.
            AttrChain before(this, count - 1);
            OffsetPair offset;
            RangeOffset(offset, block.drawState, nullptr, &before);
            std::uint32_t word = 0;
            // Arguments 1 and 2 are turned from list coordinates into coordinates of the last
            // item: 500 with an offset of 420 becomes 80. The changed values stay in the request
            // after the call.
            if (request.GetWord(1, word)) request.SetWord(1, word - static_cast<std::uint32_t>(offset.first));
            if (request.GetWord(2, word)) request.SetWord(2, word - static_cast<std::uint32_t>(offset.second));
            PositionRequestBlock inner = block;
            inner.position = inner.second = inner.third = inner.fourth = nullptr;
            answer = last->RequestAtPositionEx(inner);
        }
    }
    std::int32_t mode = 0;
    // Bit 0 says that a node further in has already set the mode. The innermost node wins, and the
    // outer ones must not overwrite it.
    if (!(answer & 1) && request.GetInteger(6, mode)) {
        SetInsertMode(request, ChildStyle(argument_));
        answer |= 1;
    }
    // The same rule holds for the key text: the first node with a key, seen from the inside,
    // supplies argument 9, and bit 0x10000 keeps outer nodes from replacing it.
    if (!(answer & 0x10000)) {
        TextString key;
        if (GetKeyText(key)) {
            request.SetTextString(9, key);
            answer |= 0x10000;
        }
    }
    return answer;
}

// ---- Geometry of a leaf ---------------------------------------------------------------------------------------

std::int32_t Element::OffsetInRange(AttrChain* a, std::int32_t& x, std::int32_t mode, TextDrawState* state, std::uint16_t, std::int32_t)
{
    // Mode 1 adds the node's full width before the distance to the position is taken off: x 10,
    // width 30 and distance 12 give 28, while another mode gives -2. The result is stored in x as
    // well as returned.
    if (mode == 1) x += RecordValue(state ? state->Key() : 0);
    OffsetPair offset;
    RangeOffset(offset, state, nullptr, a);
    x -= offset.first;
    return x;
}

bool Element::PositionBox(AttrChain*, AttrChain*, std::int32_t, std::int32_t, DrawPoint origin, PositionBoxResult& out,
                          TextDrawState* state, std::int32_t, std::int32_t)
{
    Extent extent;
    GetExtent(extent, state ? state->Key() : 0);
    // The vertical axis points upward here: with the origin at 100, height 7 and depth 2 the box
    // reaches from 107 down to 98.
    out.top = origin.y + extent.height;
    out.bottom = origin.y - extent.depth;
    out.point = origin;
    return true;
}

AttrChain* Element::PositionFromPoint(HitPoint& point, AttrChain*, TextDrawState* state, std::int32_t, std::int32_t, std::int32_t& q,
                                      Extent*)
{
    std::int32_t& x = point.x;
    const DeviceKey key = state ? state->Key() : 0;
    const std::int32_t width = RecordValue(key);
    // The dividing line is the middle of the node, or the font's width when one is attached. With
    // width 20 and no font, x of 12 adds 20 to q and leaves x alone, while x of 8 becomes -12 and
    // leaves q alone.
    const std::int32_t threshold = AttachedFont() ? AttachedWidth(key) : width / 2;
    if (x >= threshold) q += width;
    else x -= width;
    return nullptr;
}

// ---- The selection-marking walk ----------------------------------------------------------------------------------

void Element::MarkRange(MarkRangeBlock& block)
{
    // The record carries the state of the walk from node to node. Bit 0 says that the marked
    // stretch has begun; bits 1 and 2 are set when a node that doesn't continue it is met
    // afterwards.
    MarkWalkRecord* record = block.record;
    if (!record) return;
    auto dropFirst = [&] {
        delete block.first;
        block.first = nullptr;
    };
    auto dropSecond = [&] {
        delete block.second;
        block.second = nullptr;
    };
    const bool ownTest = IsWordKindAt(*record);
    if (record->state & 1) {
        // A fitting node inside the stretch changes nothing, except one with bit 1 in its argument
        // while record->first is unset: that one ends the stretch like a foreign node.
        if (ownTest && (record->first || !(argument_ & 2))) return;
        if (block.direction == 1) {
            // Direction 1 gives up the first position here, direction 2 the second. The deleted
            // position is nulled, since the caller reads the null as a sign that the place was not
            // kept.
            record->state |= 4;
            dropFirst();
        } else {
            record->state |= 2;
            if (block.direction == 2) dropSecond();
        }
        return;
    }
    if (ownTest) {
        if (!record->first && (argument_ & 2)) {
            // Such a node doesn't begin the stretch; it only leaves a note in the record.
            record->endFlag = 1;
        } else {
            dropFirst();
            record->state |= 1;
        }
        return;
    }
    if (!IsMathKind()) return;
    AttrChain* start = block.first;
    AttrChain* end = block.second;
    int lastIndex = 0;
    AttrChain* partFirst = nullptr;
    AttrChain* partSecond = nullptr;
    bool firstCameBackEmpty = false;
    std::vector<RangeItem> items;
    WalkRange(*this, FixedPartCount(), start, end, [&](int i, AttrChain* subStart, AttrChain* subEnd) {
        items.push_back(RangeItem{i, subStart, subEnd});
        return true;
    });
    // The items were collected beforehand, and their sub-positions still belong to the block's own
    // chains. Those chains may therefore be replaced only after this loop.
    for (const RangeItem& entry : items) {
        Element* part = ChildAt(entry.index);
        if (!part) continue;
        MarkRangeBlock inner = block;
        // The part gets copies because it may delete its positions, while the originals are still
        // owned by the block.
        inner.first = entry.subStart ? AttrChain::Clone(entry.subStart) : nullptr;
        inner.second = entry.subEnd ? AttrChain::Clone(entry.subEnd) : nullptr;
        inner.style = ChildStyle(block.style);
        const bool hadFirst = inner.first != nullptr;
        // The widths describe the part about to be visited, so the values of the previous one must
        // not reach its word test.
        record->widthA = 0;
        record->widthB = 0;
        part->MarkRange(inner);
        // Only the result of the part visited last is kept; that of the one before is freed here.
        delete partFirst;
        delete partSecond;
        partFirst = inner.first;
        partSecond = inner.second;
        firstCameBackEmpty = hadFirst && !inner.first;
        lastIndex = entry.index;
        // All three state bits are set, so both sides of the stretch are settled and further parts
        // have nothing to add.
        if (record->state == 7) break;
    }
    // No part was visited, so the block keeps its positions.
    if (lastIndex == 0) return;
    delete block.first;
    delete block.second;
    // Without a sub-position the first place becomes the boundary before the last visited part, so
    // that the part lies inside the marking. Last part 2 without one gives index 1 for the first
    // and 2 for the second.
    block.first = new AttrChain(this, firstCameBackEmpty || !partFirst ? lastIndex - 1 : lastIndex);
    block.first->SetNext(partFirst);
    block.second = new AttrChain(this, lastIndex);
    block.second->SetNext(partSecond);
}

// ---- Attached fonts and boxes ----------------------------------------------------------------------------------

namespace {

// The writer puts this character in front of an attached font, and the reader falls back on its
// TeX form. Both must use the same one, or written text would not be recognised again.
constexpr char16_t kAttachedFontChar = 0xF6C4;

// Kept inside a function so that it exists whenever it is first asked for, even during the start
// of the program. It is empty until SetFontHandleMaker fills it, and readers must test it before
// calling.
std::function<std::unique_ptr<FontHandleSet>(const TextString&)>& FontMaker()
{
    static std::function<std::unique_ptr<FontHandleSet>(const TextString&)> maker;
    return maker;
}

// The control word that introduces an attached font: the text of its string
// when the resources have it, else the TeX form the writer
// gives the character.
TextString AttachedFontWord()
{
    char buffer[64] = {};
    const int n = LoadResString(GetAppResourceHandle(), stringid::kAttachedFontWord, buffer, sizeof buffer);
    if (n > 0) return TextString(buffer, n);
    ByteBuffer out;
    AppendCharTeX(out, kAttachedFontChar);
    return TextString(out.GetData(), static_cast<int>(out.GetLength()));
}

// The next braced group at or after pos (blanks skipped); its text without
// the braces, and pos behind it. False, pos unchanged, when the next thing
// is not a complete group.
bool NextGroup(const char* text, int length, int& pos, TextString& out)
{
    int p = pos;
    while (p < length && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
    if (p >= length || text[p] != '{') return false;
    int depth = 0;
    for (int q = p; q < length; ++q) {
        // A counted block is stepped over as a whole, so braces inside it don't change the depth.
        // The loop's own increment then moves behind the block's last character.
        if (const int end = CountedBlockEnd(text, length, q); end >= q) {
            q = end;
            continue;
        }
        // The character after a backslash is skipped, so an escaped brace neither opens nor closes
        // a group.
        if (text[q] == '\\' && q + 1 < length) {
            ++q;
            continue;
        }
        if (text[q] == '{') ++depth;
        if (text[q] == '}' && --depth == 0) {
            // The outermost brace has closed. For " {a{b}c}{d}" the text is "a{b}c" and pos
            // becomes 8, the start of the next group.
            out = TextString(text + p + 1, q - p - 1);
            pos = q + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void SetFontHandleMaker(std::function<std::unique_ptr<FontHandleSet>(const TextString&)> maker) { FontMaker() = std::move(maker); }

bool Element::ApplyAttachedAttributes(Element* content, const AttachedAttributes* attributes, TextDrawState*, DocumentContext* context)
{
    const bool withFont = attributes && attributes->font;
    if (withFont) {
        // A font that already exists is overwritten in place, so pointers to it stay good. The
        // caller's attributes are only copied and remain its own.
        if (FontHandleSet* font = AttachedFont()) font->CopyFrom(*attributes->font);
        else SetAttachedFont(attributes->font->Clone());
        // A finished box is preferred; otherwise one is built from the three values and their
        // unit.
        auto box = attributes->box ? std::make_unique<DimenTriple>(*attributes->box)
                                   : std::make_unique<DimenTriple>(attributes->values[0], attributes->values[1], attributes->values[2],
                                                                   attributes->unit);
        if (DimenTriple* existing = AttachedBox()) existing->Assign(*box);
        else SetAttachedBox(std::move(box));
    } else {
        // Without a font the box goes too, since the two are written and measured together.
        SetAttachedFont(nullptr);
        SetAttachedBox(nullptr);
    }
    const bool took = SetContentFrom(content, context);
    // A font counts as success even if the node refuses the content, which is offered in both
    // cases.
    return withFont || took;
}

// Writes the control word, the font name in braces and, when there is a box, its three sizes as
// further groups: {name}{first}{second}{third}. The answer is the number of bytes added, 0 without
// a font.
int Element::WriteAttachedText(ByteBuffer& out)
{
    FontHandleSet* font = AttachedFont();
    if (!font) return 0;
    const std::uint32_t before = out.GetLength();
    AppendCharTeX(out, kAttachedFontChar);
    out.AppendText("{");
    out.AppendText(font->Name().c_str());
    if (const DimenTriple* box = AttachedBox()) {
        for (const DimenValue* value : {&box->First(), &box->Second(), &box->Third()}) {
            TextString text;
            value->FormatText(text, false);
            // Closes the group before and opens the next one; the brace after the loop closes the
            // last, with or without a box.
            out.AppendText("}{");
            out.AppendText(text.c_str());
        }
    }
    out.AppendText("}");
    return static_cast<int>(out.GetLength() - before);
}

// Counterpart of WriteAttachedText. Answers how many characters were used up, so the caller can go
// on behind them; 0 means that no attachment stands here, and leading blanks are then not counted
// either.
int Element::ReadAttachedText(TextRun*, const char* text, int length)
{
    if (!text || length <= 0) {
        SetAttachedFont(nullptr);
        return 0;
    }
    int pos = 0;
    while (pos < length && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const TextString word = AttachedFontWord();
    std::unique_ptr<FontHandleSet> font;
    // The remaining length is tested first, so the comparison can't read past the end of the text.
    if (!word.IsEmpty() && length - pos >= word.GetLength() && TextString(text + pos, word.GetLength()) == word) {
        pos += word.GetLength();
        TextString name;
        if (NextGroup(text, length, pos, name)) {
            name.Trim();
            // Without an installed maker the name is still read over, but the node ends up without
            // a font.
            if (FontMaker()) font = FontMaker()(name);
            // A second cursor makes the three sizes all or nothing. If only two groups follow, pos
            // stays behind the name and both are left for whoever reads next.
            int after = pos;
            TextString dims[3];
            bool all = true;
            for (TextString& dim : dims)
                if (!NextGroup(text, length, after, dim)) {
                    all = false;
                    break;
                }
            if (all) {
                SetAttachedBox(std::make_unique<DimenTriple>(dims[0], dims[1], dims[2]));
                pos = after;
            }
        } else {
            pos = 0;
        }
    } else {
        pos = 0;
    }
    // Reached also when nothing was recognised: the null then removes any font the node had.
    SetAttachedFont(std::move(font));
    return pos;
}

// Gives the box in device units, or an empty extent for a node without a font. A missing box is
// measured from the font once and stored, so later calls use the stored sizes.
void Element::MeasureAttachedBox(Extent& out, const DimenDeviceContext* context)
{
    out = Extent{};
    FontHandleSet* font = AttachedFont();
    if (!font) return;
    std::unique_ptr<DimenTriple> local;
    const DimenTriple* box = AttachedBox();
    if (!box) {
        Extent measured;
        font->MeasureText(context, measured, 0, -1);
        // Device units to scaled points at 20 units per point.
        const std::int32_t width = MulDivRound(measured.width, 65536, 20);
        const std::int32_t height = MulDivRound(measured.height, 65536, 20);
        local = std::make_unique<DimenTriple>(width, height, 0, kUnitBp);
        SetAttachedBox(std::make_unique<DimenTriple>(*local));
        // A node class that doesn't keep the box still answers null here, and the local copy
        // stands in for it during this call.
        box = AttachedBox() ? AttachedBox() : local.get();
    }
    const DimenTripleDevice device = box->ToDevice(context);
    out.width = device.first;
    out.height = device.second;
    out.depth = device.third;
}
