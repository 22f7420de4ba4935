// The document file object as the editing layer sees it (cursors are
// element handles, a loaded part is a paragraph's edit context) and as the
// paragraphs' edit contexts reach it.
#include <cstring>

#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "CharacterNames.h"
#include "ListLabels.h"
#include "ParagraphCache.h"
#include "TokenText.h"
#include "PartContext.h"
#include "TagPropertyStore.h"
#include "store/TableCursor.h"

// The code turns the editing layer's cursor calls into work on element handles, where 0 means no
// cursor. Loading a part goes from the cursor's element to an edit context and from there, by way
// of the paragraph cache, to the part; ContextOfPart goes the other way. Undo keeps one current
// record, found through undoCursor_, and a bounded list of earlier ones in earlierUndo_. The last
// methods answer questions of the edit contexts, chiefly the bullet or number text of a list item,
// which is counted backwards over the paragraphs before it.
CursorHandle DocumentFileObject::OpenCursor(CursorOwner owner, TagProperties* tags)
{
    TableCursor* part = PartOf(reinterpret_cast<Document>(owner));
    if (!part) part = FindPart("MAIN");
    if (!part) return 0;
    AttachTagStore(dynamic_cast<TagPropertyStore*>(tags));
    const int handle = NewElement();
    ElementRef* ref = Element(handle);
    if (!ref || !ref->Attach(part, 0, nullptr) || !ref->MoveFirst()) {
        FreeElement(handle);
        return 0;
    }
    return static_cast<CursorHandle>(handle);
}

// The copy has a handle of its own, so it must be released separately from the cursor it came
// from.
CursorHandle DocumentFileObject::DuplicateCursor(CursorHandle cursor)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    return ref ? static_cast<CursorHandle>(NewElement(ref)) : 0;
}

void DocumentFileObject::ReleaseCursor(CursorHandle cursor) { FreeElement(static_cast<int>(cursor)); }

bool DocumentFileObject::MoveCursor(CursorHandle cursor, CursorMove move)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    if (!ref) return false;
    switch (move) {
    case kMoveFirst: return ref->MoveFirst();
    case kMoveLast: return ref->MoveLast();
    case kMoveNext: return ref->MoveNext();
    case kMovePrevious: return ref->MovePrevious();
    }
    return false;
}

bool DocumentFileObject::IsValidCursor(CursorHandle cursor)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    return ref && ref->IsSet();
}

// The result is also 0 when either handle is dead, so 0 alone does not prove that two cursors
// stand at the same place.
int DocumentFileObject::CompareCursors(CursorHandle a, CursorHandle b)
{
    ElementRef* first = Element(static_cast<int>(a));
    ElementRef* second = Element(static_cast<int>(b));
    return first && second ? first->Compare(*second) : 0;
}

bool DocumentFileObject::StepCursor(CursorHandle cursor, bool forward) { return MoveCursor(cursor, forward ? kMoveNext : kMovePrevious); }

namespace {}  // namespace


PartContext* DocumentFileObject::LoadPart(CursorHandle cursor, TagProperties* tags)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    if (!ref) return nullptr;
    DocumentContext* context = EditContextFor(*ref, dynamic_cast<TagPropertyStore*>(tags));
    if (!context) return nullptr;
    // The part lives with the context's cache entry, so that every load of
    // the paragraph hands out the same part.
    ParagraphCache::Entry* entry = paragraphCache_->Find(*ref);
    // The entry is used only if it holds the very context just obtained; otherwise a part could be
    // tied to another context's paragraph.
    if (entry && entry->context.get() == context) {
        // The part is made on the first load and then kept by the entry. Later loads skip the
        // factory.
        if (!entry->part && Services().partFactory) paragraphCache_->AttachPart(entry, Services().partFactory(*context));
        if (entry->part) return entry->part.get();
    }
    // Without a part in the cache, the context can serve as the part itself if its class also
    // derives from PartContext. The dynamic_cast finds that out.
    auto* part = dynamic_cast<PartContext*>(static_cast<EditContext*>(context));
    // The caller gets null and so has nothing to give back through ReturnPart; the context is
    // therefore released here.
    if (!part) ReleaseContext(*ref);
    return part;
}

// A part made by the factory is a separate object, which only the cache can trace to its context.
// The cast covers the other case of LoadPart, where the context is its own part.
DocumentContext* DocumentFileObject::ContextOfPart(PartContext* part) const
{
    if (!part || !paragraphCache_) return nullptr;
    if (ParagraphCache::Entry* entry = paragraphCache_->EntryOfPart(part)) return entry->context.get();
    return dynamic_cast<DocumentContext*>(part);
}

PartContext* DocumentFileObject::NewPartAfter(CursorHandle cursor, TagProperties* tags)
{
    ElementRef* at = Element(static_cast<int>(cursor));
    if (!Services().partFactory || !at || !at->IsSet() || IsReadOnly() || IsContainerClosed(at->Container())) return nullptr;
    // The insertion moves the handle it is given, so it works on a copy and the caller's cursor
    // stays on the old paragraph. The copy is freed before the return; SeekPart can take a cursor
    // to the new part.
    const int made = NewElement(at);
    if (made == 0) return nullptr;
    PartContext* part = nullptr;
    // The new paragraph takes the default tag of the cursor's part; the
    // slot of `made` moves onto it.
    if (InsertParagraphAfter(made, kHeaderTextPara, false, nullptr, dynamic_cast<TagPropertyStore*>(tags))) {
        part = LoadPart(static_cast<CursorHandle>(made), tags);
        if (part) MarkModifiedElement(made);
        else if (ElementRef* record = Element(made)) record->Delete();  // a paragraph no part could be made of goes again
    }
    FreeElement(made);
    return part;
}

bool DocumentFileObject::ReadTokenInto(PartContext* part, const char* text, int length, TagProperties* tags)
{
    DocumentContext* context = ContextOfPart(part);
    ElementRef ref;
    // Everything that can be refused is checked before anything is written: an empty or oversized
    // token, a part without a context or a place in a table, and a table that cannot be written.
    if (!context || !text || length <= 0 || static_cast<std::uint32_t>(length) > kRecordBuffer || !RefOfContext(ref, context) ||
        !ref.Container() || !ref.Container()->CanWrite())
        return false;
    ByteBuffer token;
    token.Append(text, static_cast<std::uint32_t>(length));
    const std::string header = docfile::TokenHeader(token.GetData(), token.GetLength());
    TextString type;
    // Only a token whose header says "texpara" is accepted. Any other leaves the record and the
    // context unchanged.
    if (header.empty() || !docfile::HeaderAttribute(header, "type", 1, type) || std::strcmp(type.c_str(), "texpara") != 0) return false;
    auto* store = dynamic_cast<TagPropertyStore*>(tags);
    if (!store) store = tags_;
    // The record first: a token the table cannot hold leaves the part as
    // it was.
    if (!ref.WriteFrom(token)) return false;
    if (store) {
        TextString tag;
        if (docfile::HeaderAttribute(header, "tag", 1, tag) && !tag.IsEmpty())
            context->SetParagraphTag(docfile::TagRefFromName(*store, tag));
        // The old text tags must all go first, since AddTextTag would otherwise put the token's
        // tags on top of them.
        while (context->RemoveLastTextTag()) {}
        // The tags are read from n = 1 up to the first gap. If 1 and 2 give names and 3 gives
        // none, two tags are added and 4 is not asked for.
        for (int n = 1;; ++n) {
            TextString textTag;
            if (!docfile::HeaderAttribute(header, "et", n, textTag) || textTag.IsEmpty()) break;
            context->AddTextTag(docfile::TagRefFromName(*store, textTag));
        }
    }
    // The content is what follows the header: with a token of 40 bytes and a header of 12, the
    // context loads 28 bytes from offset 12.
    const std::uint32_t headerLength = static_cast<std::uint32_t>(header.size());
    context->LoadContent(1, &token, headerLength, token.GetLength() - headerLength, store);
    ref.Container()->SetModified();
    return true;
}

// The part argument is not used. The context is found through the cursor, which must therefore
// still stand on the part's paragraph.
void DocumentFileObject::ReturnPart(CursorHandle cursor, PartContext*)
{
    if (ElementRef* ref = Element(static_cast<int>(cursor))) ReleaseContext(*ref);
}

bool DocumentFileObject::DropPartIfEmpty(CursorHandle cursor, PartContext* part)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    // The only paragraph of a part is kept even when blank, in line with OpenPart, which gives an
    // empty part one paragraph.
    if (!ref || !part || !part->IsBlank(false, nullptr) || ref->RecordCount() <= 1) return false;
    DocumentContext* context = ContextOfPart(part);
    return context && DeleteOpenParagraph(context) != 0;
}

// The cursor moves only if the part's context still has a place in a table; otherwise it stays
// where it was.
void DocumentFileObject::SeekPart(CursorHandle cursor, PartContext* part)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    DocumentContext* context = ContextOfPart(part);
    ElementRef found;
    if (ref && context && RefOfContext(found, context)) SetElement(static_cast<int>(cursor), found);
}

void DocumentFileObject::MarkModified(CursorHandle cursor) { MarkModifiedElement(static_cast<int>(cursor)); }

void DocumentFileObject::TrimLoadedParts(CursorHandle, TagProperties* tags) { TrimParagraphCache(dynamic_cast<TagPropertyStore*>(tags)); }

void DocumentFileObject::ReleaseRecords(DeviceKey key)
{
    if (!paragraphCache_) return;
    for (DocumentContext* context : paragraphCache_->Contexts()) context->ReleaseRecords(key);
}

TextString DocumentFileObject::ElementReference(CursorHandle cursor) { return ElementReferenceText(static_cast<int>(cursor)); }

bool DocumentFileObject::SeekReference(CursorHandle cursor, const char* reference, int length)
{
    return GoToReference(static_cast<int>(cursor), reference, length);
}

void DocumentFileObject::ElementText(CursorHandle cursor, TagProperties*, ByteBuffer& buffer)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    TextString text;
    if (ref && ParagraphText(*ref, text, false)) buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
}

int DocumentFileObject::PartRecordText(CursorHandle cursor, ByteBuffer& buffer)
{
    return static_cast<int>(GetParagraphToken(static_cast<int>(cursor), buffer));
}

int DocumentFileObject::PartHeaderText(CursorHandle cursor, ByteBuffer& buffer)
{
    // The whole token is read and the buffer is then cut back to the header. A token of 40 bytes
    // with a header of 12 leaves 12 bytes and returns 12; without a header the buffer ends up
    // empty and the result is 0.
    const std::uint32_t length = GetParagraphToken(static_cast<int>(cursor), buffer);
    const std::string header = docfile::TokenHeader(buffer.GetData(), length);
    buffer.SetLength(static_cast<std::uint32_t>(header.size()));
    return static_cast<int>(header.size());
}

void DocumentFileObject::AddDocumentProperties(CursorHandle cursor, OptionSlots& properties)
{
    FillNavigationSlots(static_cast<int>(cursor), properties, tags_);
}

void DocumentFileObject::NumberingSetting(std::string& classLine, std::string& preamble)
{
    // The reader keeps the class line in slot 3 and the preamble's other
    // commands (\numberwithin among them) in slot 5.
    TextString text;
    classLine = properties_ && properties_->GetSlotString(3, text) ? text.str() : std::string();
    text.Empty();
    preamble = properties_ && properties_->GetSlotString(5, text) ? text.str() : std::string();
}

// The previous mode is returned so that a caller can put it back afterwards.
int DocumentFileObject::SetStoreMode(int mode)
{
    const int previous = displayMode_;
    displayMode_ = mode;
    return previous;
}

// Makes room for a new undo record by moving the current one to the end of earlierUndo_, together
// with the cursor needed to replay it. DiscardUndoStep takes the records back from that end,
// newest first.
void DocumentFileObject::KeepCurrentUndo()
{
    if (undoCursor_ == 0) return;
    ElementRef* ref = Element(static_cast<int>(undoCursor_));
    PendingChange* change = ref ? PendingOf(ref->Container()) : nullptr;
    // A kept record takes the new step's changes into itself.
    if (!change || change->keep) return;
    // A record whose paragraphs wait in the part's undo table (or that
    // moved labels or fields there) lives only while it is the part's
    // change: once a newer record replaces it, it and every record before
    // it can no longer be taken back.
    const bool whole = change->owner && !ref->HasUndo() && change->labels.GetLength() == 0 && change->forms.GetLength() == 0;
    if (!whole) {
        earlierUndo_.clear();
        return;
    }
    // The step is moved out before FreePending gives up the part's slot, so that it outlives the
    // slot.
    earlierUndo_.push_back({undoCursor_, std::move(change->owner)});
    // The test runs after the push, so at most kUndoDepth - 1 earlier records remain and the
    // current one makes up the full depth. With a depth of 10, the tenth push drops the oldest and
    // leaves nine.
    if (earlierUndo_.size() >= kUndoDepth) earlierUndo_.erase(earlierUndo_.begin());
    // The part's slot is free for the new record, wherever that comes.
    FreePending(ref->Container());
}

bool DocumentFileObject::TakeUndoStep(CursorHandle cursor, UndoStep* step, CursorHandle firstMiddle, CursorHandle lastMiddle, MarkSpecList*)
{
    // Passing the step that is already current extends that record, so it must not be moved to the
    // earlier ones first. A null step leaves them alone as well.
    if (step && step != UndoStepRecord()) KeepCurrentUndo();
    if (!SaveRangeForUndo(static_cast<int>(cursor), step, static_cast<int>(firstMiddle), static_cast<int>(lastMiddle))) return false;
    // The cursor is taken over only once the range is saved, as HasUndoStep and UndoStepRecord
    // look the change up through it.
    undoCursor_ = cursor;
    return true;
}

bool DocumentFileObject::HasUndoStep() { return undoCursor_ != 0 && IsChangePending(static_cast<int>(undoCursor_)); }

void DocumentFileObject::DiscardUndoStep()
{
    // A true result from DiscardPartChange ends the call with the current record's cursor
    // unchanged. Only a false one brings back an earlier record.
    if (undoCursor_ == 0 || DiscardPartChange(static_cast<int>(undoCursor_))) return;
    undoCursor_ = 0;
    // The record before it becomes the current one.
    while (!earlierUndo_.empty()) {
        EarlierUndo earlier = std::move(earlierUndo_.back());
        earlierUndo_.pop_back();
        if (SaveRangeForUndo(static_cast<int>(earlier.cursor), earlier.owner.get(), 0, 0)) {
            // The pending change now holds the step, so the local owner must let go of it or the
            // step would be destroyed twice. If the save fails, the local owner still has it and
            // destroys it.
            earlier.owner.release();
            undoCursor_ = earlier.cursor;
            return;
        }
        // Its part is gone: what lies before it cannot be replayed either.
        earlierUndo_.clear();
    }
}

// Any nonzero value sets the keep mark. KeepCurrentUndo then leaves the record in place, and later
// changes go into it instead of starting a new one.
void DocumentFileObject::SetUndoStepFlags(std::uint32_t flags)
{
    if (undoCursor_ != 0) SetPendingChangeKeep(static_cast<int>(undoCursor_), flags != 0);
}

UndoStep* DocumentFileObject::UndoStepRecord() { return undoCursor_ != 0 ? PendingChangeOwner(static_cast<int>(undoCursor_)) : nullptr; }

// Batches do not nest: BeginEdit refuses while a kind is set, so a second begin leaves the first
// kind in force, and EndBatch must name that same kind.
void DocumentFileObject::BeginBatch(int kind) { BeginEdit(0, kind); }

void DocumentFileObject::EndBatch(int kind) { EndEdit(0, kind); }

// ---- ContextDocument ---------------------------------------------------------------

bool DocumentFileObject::InsertElement(EditContext&, ::Element&)
{
    // Elements are placed by the graphics table, which this build keeps none of.
    return false;
}

namespace {

constexpr int kListTagKind = 9;

// A name is used only if it has exactly three characters, the same length as the fallbacks, so
// each mark is four characters long with its backslash.
std::string MarkupName(unsigned code, const char* fallback)
{
    TextString name;
    CharToName(code, name);
    return name.GetLength() == 3 ? name.str() : std::string(fallback);
}

// The list-item markup at the start of a paragraph's text: 0 none, else
// 1 an item, 2 an item that starts the count anew; marks is the number of
// level marks before it.
int ItemMarkup(const std::string& text, int& marks)
{
    // The four marks are put together on the first call and kept for the rest of the run, so a
    // later change of the character names has no effect here.
    static const std::string lead = "\\" + MarkupName(63132, "QIT");
    static const std::string level = "\\" + MarkupName(63133, "QLN");
    static const std::string item = "\\" + MarkupName(63134, "QLI");
    static const std::string fresh = "\\" + MarkupName(63135, "QLS");
    marks = 0;
    // At least one character must follow the lead. This also keeps the position within the text,
    // as std::string::compare throws when it starts past the end.
    if (text.compare(0, lead.size(), lead) != 0 || text.size() < lead.size() + 1) return 0;
    // The character after the lead is skipped whatever it is. With the fallback names, "\QIT
    // \QLN\QLI" starts at 5, the level mark moves it to 9 with marks at 1, and the item mark there
    // gives 1.
    std::size_t at = lead.size() + 1;
    while (text.compare(at, level.size(), level) == 0) {
        ++marks;
        at += level.size();
    }
    if (text.compare(at, item.size(), item) == 0) return 1;
    if (text.compare(at, fresh.size(), fresh) == 0) return 2;
    return 0;
}

bool SameTag(const TagRef* a, const TagRef* b) { return a && b && a->store == b->store && a->tagId == b->tagId && a->kind == b->kind; }

}  // namespace

bool DocumentFileObject::ListEnvironmentText(EditContext& context, TextString& out, std::int32_t level, TagProperties*)
{
    out.Empty();
    if (level < 0 || level >= context.GetTagCount()) return false;
    const TagRef* tag = context.GetTagAt(level);
    // The reference may leave its kind unset: the tag store knows it.
    if (!tag || (tag->GetKind() != kListTagKind && !(tags_ && tags_->GetTagKind(tag->tagId) == kListTagKind))) return false;
    TextString name;
    if (tags_) tags_->GetTagName(tag->tagId, name, false);
    std::int32_t numbering = 0;
    std::int32_t bullet = 0;
    const bool hasNumbering = tag->store && tag->store->TagIntProperty(tag->tagId, TagProp::kListNumbering, numbering);
    const bool hasBullet = tag->store && tag->store->TagIntProperty(tag->tagId, TagProp::kListBullets, bullet);
    const bool itemize = name.str() == "itemize";
    // A list tag with another name counts as a list only if its numbering or bullet property is
    // set.
    if (!itemize && name.str() != "enumerate" && !hasNumbering && !hasBullet) return false;
    // Counts how often the same tag already encloses this level, as the style depends on the depth
    // within its own kind. For enumerate, itemize, enumerate and level 2, the occurrence is 1.
    int occurrence = 0;
    for (int i = 0; i < level; ++i)
        if (SameTag(context.GetTagAt(i), tag)) ++occurrence;
    const bool bullets = itemize || hasBullet;
    std::int32_t value = 0;
    // A value set on the tag itself goes before the store's default, and 0 serves when neither is
    // there.
    if (hasNumbering || hasBullet) value = bullets ? bullet : numbering;
    else if (tags_ && !tags_->GetDefaultInt(bullets ? TagProp::kListBullets : TagProp::kListNumbering, value)) value = 0;
    const int style = listlabels::StyleByte(value, occurrence);
    if (bullets) {
        out = TextString(listlabels::NativeText(listlabels::Bullet(style)).c_str());
        return !out.IsEmpty();
    }
    // Numbers: count the items of the same list before this paragraph,
    // read from each paragraph's token text (open paragraphs give theirs
    // as they stand now).
    int count = 1;
    ElementRef ref;
    ByteBuffer buffer;
    // The lambda reads each token into the one shared buffer, so only the returned kind, the marks
    // and the tag name outlast the next call.
    auto markupOf = [&](const ElementRef& at, int& marks, TextString* et) {
        const std::uint32_t length = ParagraphToken(at, buffer);
        const std::string header = docfile::TokenHeader(buffer.GetData(), length);
        // Levels count from 0 but header attributes from 1, hence level + 1. A paragraph with
        // fewer text tags gives an empty name.
        if (et && !docfile::HeaderAttribute(header, "et", level + 1, *et)) et->Empty();
        // The start is held to the token's length, because the unsigned length - start below would
        // wrap to a huge value if it passed it.
        const std::size_t start = std::min<std::size_t>(header.size(), length);
        return ItemMarkup(std::string(buffer.GetData() ? buffer.GetData() + start : "", length - start), marks);
    };
    if (RefOfContext(ref, &context)) {
        int marks = 0;
        // A paragraph that itself starts the count anew is number 1, so nothing before it is read.
        const bool startsAnew = markupOf(ref, marks, nullptr) == 2 && marks <= level;
        while (!startsAnew && ref.MovePrevious()) {
            TextString et;
            const int kind = markupOf(ref, marks, &et);
            // A paragraph with no tag at this level ends the list. One with a different tag there
            // is merely passed over, and the search goes on behind it.
            if (et.IsEmpty()) break;
            if (et.str() != name.str()) continue;
            // Paragraphs without item markup belong to an item but do not count. Nor do those with
            // more marks than the level: at level 0 an item with one mark is skipped.
            if (kind != 0 && marks <= level) {
                ++count;
                // The item that starts anew is itself counted before the loop ends. Going back
                // over a plain item and then such a one gives the present paragraph number 3.
                if (kind == 2) break;
            }
        }
    }
    out = TextString(listlabels::Number(count, style).c_str());
    return !out.IsEmpty();
}

bool DocumentFileObject::MakeUniqueLabel(EditContext&, TextString& name, std::int32_t kind)
{
    return MakeUniqueLabelName(name, static_cast<std::uint32_t>(kind));
}

// An export copy is built without a label registry, so there the answer is false for every key.
bool DocumentFileObject::FindLabel(const TextString& key, std::int32_t) { return labels_ && labels_->KindsOf(key) != 0; }
