// Paragraph access (edit contexts of paragraphs, headers written back,
// the current text of a paragraph, inserting and deleting paragraphs,
// ordinals), element reference texts and the outline queries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppAlerts.h"
#include "AppResources.h"
#include "CharacterNames.h"
#include "CountedBlocks.h"
#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "KeptSourceForm.h"
#include "OptionSlots.h"
#include "PlainTextConverter.h"
#include "TagPropertyStore.h"
#include "TagRefs.h"
#include "TokenText.h"
#include "store/KeyedTableStore.h"
#include "store/TableCursor.h"
#include "AlertIds.h"

namespace {

// Resource text used by EditContextFor as the tag name when a stored header carries no "tag"
// attribute.
constexpr unsigned kDefaultParagraphTagText = 4208;
// Limit handed to the converter by ParagraphText for non-raw text, so outline entries and the
// lines of CopyPart share it.
constexpr int kPlainTextLimit = 200;

}  // namespace

// ---- Shared helpers ---------------------------------------------------------

namespace docfile {

// A string that cannot be loaded comes back empty, so callers have to test for that;
// EditContextFor then sets no paragraph tag.
TextString UiString(unsigned id)
{
    char buffer[1024];
    const int n = LoadResString(GetAppResourceHandle(), id, buffer, sizeof buffer);
    return n > 0 ? TextString(buffer, n) : TextString();
}

// A paragraph token starts with three digits giving the header's length, and that length counts
// the digits themselves. "008<p a>text" has an eight-character header: data[3] and data[4] are
// "<p", data[7] is ">", and "008<p a>" is returned. Anything that breaks this pattern, or claims
// more bytes than the token has, gives an empty string, which callers take as "no header".
std::string TokenHeader(const char* data, std::uint32_t length)
{
    if (!data || length < 6) return {};
    for (int i = 0; i < 3; ++i)
        if (data[i] < '0' || data[i] > '9') return {};
    const int headerLength = ReadLength3(data, 0);
    if (headerLength < 5 || static_cast<std::uint32_t>(headerLength) > length || data[3] != '<' || data[4] != 'p' ||
        data[headerLength - 1] != '>')
        return {};
    return std::string(data, static_cast<std::size_t>(headerLength));
}

// Occurrences are numbered from 1. An empty header answers false, so the result of TokenHeader can
// be passed on without a test of its own.
bool HeaderAttribute(const std::string& header, const char* name, int occurrence, TextString& value)
{
    if (header.empty()) return false;
    TaggedStreamWriter reader(header.c_str());
    return reader.GetAttribute(name, occurrence, value);
}

TagRef TagRefFromName(TagPropertyStore& store, const TextString& name) { return tagref::FromName(store, name); }

bool TagRefStarred(const TagRef& tag) { return tagref::IsStarred(tag); }

TextString TagRefName(const TagRef& tag, bool useAlias) { return tagref::Name(tag, useAlias); }

// Level 0 means "not a heading": the tag is unknown, is not of the section kind, or has no level
// property. One trailing star is cut first, so "section*" is looked up as "section" and gets the
// same level.
std::int32_t HeadingLevel(TagPropertyStore& store, const TextString& tagName)
{
    TextString plain = tagName;
    if (plain.GetLength() > 0 && plain[plain.GetLength() - 1] == '*') plain = plain.Left(plain.GetLength() - 1);
    const int id = store.FindTagByName(plain);
    std::int32_t level = 0;
    if (id <= 0 || store.GetTagKind(id) != TagPropertyStore::kKindSection || !store.GetTagInt(id, TagProp::kSectionLevel, level)) return 0;
    return level;
}

}  // namespace docfile

using docfile::HeaderAttribute;
using docfile::TokenHeader;

// ---- Edit contexts of paragraphs ------------------------------------------------

DocumentContext* DocumentFileObject::EditContextFor(const ElementRef& ref, TagPropertyStore* tags)
{
    // A cached context is handed out by Acquire; otherwise the stored record is parsed into a new
    // one that the cache then owns. Callers give the context back through ReleaseContext and must
    // not delete it. A null result means that there is no cache, no record text, or a record that
    // is not an editable paragraph.
    if (!paragraphCache_ || !ref.IsSet()) return nullptr;
    if (DocumentContext* cached = paragraphCache_->Acquire(ref)) return cached;
    ByteBuffer buffer;
    const std::uint32_t length = ref.ReadInto(buffer);
    if (length == 0) return nullptr;
    const std::string header = TokenHeader(buffer.GetData(), length);
    TextString type;
    // The type is tested before anything is made, so a record of another type leaves the cache and
    // the edit lock untouched.
    if (!HeaderAttribute(header, "type", 1, type) || std::strcmp(type.c_str(), "texpara") != 0) return nullptr;
    AttachTagStore(tags);
    auto made = std::make_unique<DocumentContext>(DocumentContext::kParagraphContextKind, nullptr, this);
    DocumentContext* context = made.get();
    // The nodes made while the paragraph is read are registered from the
    // stored records already: their reports are ignored under this lock,
    // also when the parse happens inside another structural edit.
    const int previousLock = editLock_;
    editLock_ = kLockParse;
    // The context enters the cache before its content is loaded. ParagraphOfContext finds a
    // paragraph through the cache, so a node that reports during the load can already be matched
    // to its record. The raw pointer taken above stays usable after the move because the object
    // itself does not change place.
    paragraphCache_->Add(std::move(made), ref);
    if (tags) {
        TextString tag;
        if (!HeaderAttribute(header, "tag", 1, tag)) tag = docfile::UiString(kDefaultParagraphTagText);
        if (!tag.IsEmpty()) context->SetParagraphTag(docfile::TagRefFromName(*tags, tag));
        // Text tags are the numbered occurrences of "et"; the first missing or empty one ends the
        // list, so a later number behind a gap is not read.
        for (int n = 1;; ++n) {
            TextString textTag;
            if (!HeaderAttribute(header, "et", n, textTag) || textTag.IsEmpty()) break;
            context->AddTextTag(docfile::TagRefFromName(*tags, textTag));
        }
    }
    // The content lies directly behind the header in the same buffer: a record of 300 bytes with a
    // header of 40 loads 260 bytes from offset 40.
    const std::uint32_t headerLength = static_cast<std::uint32_t>(header.size());
    {
        // The guard object covers just the load; the inner block ends its life before the previous
        // lock value is put back.
        const StoredTextReading stored;
        context->LoadContent(1, &buffer, headerLength, length - headerLength, tags);
    }
    editLock_ = previousLock;
    return context;
}

// Counterpart of the Acquire in EditContextFor, addressed by the element and not by the context
// pointer.
void DocumentFileObject::ReleaseContext(const ElementRef& ref)
{
    if (paragraphCache_) paragraphCache_->Release(ref);
}

// The cast gives null both for a null context and for an edit context that is not a
// DocumentContext, and either answers false.
bool DocumentFileObject::RefOfContext(ElementRef& out, const EditContext* context) const
{
    const auto* paragraph = dynamic_cast<const DocumentContext*>(context);
    return paragraph && paragraphCache_ && paragraphCache_->RefOf(paragraph, out);
}

bool DocumentFileObject::ParagraphOfContext(const EditContext& context, ElementRef& out) const { return RefOfContext(out, &context); }

// The released number is the difference of the counts before and after: 12 contexts trimmed to 5
// report "7 paragraphs released, 5 kept". Nothing is reported when the count stays the same.
void DocumentFileObject::TrimParagraphCache(TagPropertyStore*)
{
    if (!paragraphCache_) return;
    const int before = paragraphCache_->Count();
    paragraphCache_->Trim();
    if (reportTrim_ && !isExportCopy_ && paragraphCache_->Count() != before) {
        char text[128];
        std::snprintf(text, sizeof text, "%d paragraphs released, %d kept", before - paragraphCache_->Count(), paragraphCache_->Count());
        Status(text);
    }
}

// ---- Headers and the current text -------------------------------------------------

int DocumentFileObject::RefreshHeader(const ElementRef& ref, const DocumentContext& context, ByteBuffer& buffer)
{
    // Leaves the stored header in the buffer, brought up to date with the context's tags, and
    // returns its new length; the stored record itself is not written. 0 means that the record has
    // no valid header, and callers then must not write content behind it.
    const std::uint32_t length = ref.ReadInto(buffer);
    buffer.SetLength(length);
    const std::string header = TokenHeader(buffer.GetData(), length);
    if (header.empty()) return 0;
    // Edit only the header: the content is written behind it afterwards.
    buffer.SetLength(static_cast<std::uint32_t>(header.size()));
    TaggedStreamWriter writer(&buffer);
    if (const TagRef* tag = context.ParagraphTag()) {
        const TextString name = docfile::TagRefName(*tag, false);
        if (!name.IsEmpty()) writer.SetAttribute("tag", 1, name.c_str());
    }
    // Attribute numbers run one ahead of the index: tags 0 and 1 become "et" 1 and 2. The loop
    // leaves n at the tag count, so the removal below starts at occurrence 3 in that case and
    // repeats that number until nothing is left to remove. A tag without a name leaves the stored
    // attribute of its number as it is.
    int n = 0;
    for (; n < context.GetTagCount(); ++n) {
        const TextString name = docfile::TagRefName(*context.GetTagAt(n), false);
        if (!name.IsEmpty()) writer.SetAttribute("et", n + 1, name.c_str());
    }
    // Text tags beyond the context's count go.
    while (writer.RemoveAttribute("et", n + 1)) {}
    return writer.HeaderLength();
}

// Gives the text as it stands now: a cached context whose TimeStampFlag is set is written out
// afresh, any other paragraph is read from its record. Find is used in place of Acquire, so no
// context has to be released here. If the header cannot be refreshed, the stored record is the
// answer.
std::uint32_t DocumentFileObject::ParagraphToken(const ElementRef& ref, ByteBuffer& buffer)
{
    if (!ref.IsSet()) return 0;
    ParagraphCache::Entry* entry = paragraphCache_ ? paragraphCache_->Find(ref) : nullptr;
    if (entry && entry->context && entry->context->TimeStampFlag()) {
        const int headerLength = RefreshHeader(ref, *entry->context, buffer);
        if (headerLength > 0) {
            std::int32_t handled = 0;
            std::uint32_t written = 0;
            // Content goes in right behind the refreshed header, whose length may differ from the
            // stored one. Callers go by the returned sum: a header of 40 and 260 bytes written
            // give 300.
            entry->context->WriteContent(handled, buffer, static_cast<std::uint32_t>(headerLength), written);
            return static_cast<std::uint32_t>(headerLength) + written;
        }
    }
    const std::uint32_t length = ref.ReadInto(buffer);
    buffer.SetLength(length);
    return length;
}

std::uint32_t DocumentFileObject::GetParagraphToken(int handle, ByteBuffer& buffer)
{
    ElementRef* ref = Element(handle);
    return ref ? ParagraphToken(*ref, buffer) : 0;
}

// Raw gives the body as stored markup, otherwise it is converted to plain text. A paragraph with a
// header and nothing behind it counts as having no text and returns false; CopyPart turns that
// into an empty line.
bool DocumentFileObject::ParagraphText(const ElementRef& ref, TextString& out, bool raw)
{
    ByteBuffer buffer(4096);
    const std::uint32_t length = ParagraphToken(ref, buffer);
    const std::string header = TokenHeader(buffer.GetData(), length);
    if (header.empty() || header.size() >= length) return false;
    const TextString body(buffer.GetData() + header.size(), static_cast<int>(length - header.size()));
    if (raw) {
        out = body;
        return true;
    }
    PlainTextConverter converter;
    return converter.ConvertArgument(body, out, kPlainTextLimit);
}

// ---- Inserting and deleting paragraphs ---------------------------------------------

int DocumentFileObject::DeleteOpenParagraph(DocumentContext* context)
{
    // The answer tells what became of the context: 0 means nothing was deleted, 1 that the record
    // is gone but the context is still in use and stays in the cache, 2 that the context was
    // removed too. After 2 the caller's pointer must not be used again.
    ElementRef ref;
    if (!context || !RefOfContext(ref, context) || !ref.Container()->CanWrite()) return 0;
    context->Discard();
    int answer = 1;
    if (!context->IsInUse()) {
        paragraphCache_->Remove(ref, ParagraphCache::kRemoveAlways);
        answer = 2;
    }
    // The graphics are told while the element still addresses its record; the deletion has to come
    // after. DeleteElement keeps the same order.
    if (graphics_) graphics_->ParagraphDeleted(ref);
    ref.Delete();
    return answer;
}

bool DocumentFileObject::InsertParagraphToken(int handle, Document document, const ByteBuffer& text, bool shortForm, TagPropertyStore* tags,
                                              bool updateOutline)
{
    // Writes a finished token as a new paragraph at the handle's element. The outline is touched
    // only on request, with a tag store at hand, outside a parse and in an open container. False
    // means that nothing was inserted.
    ElementRef* ref = Element(handle);
    TableCursor* part = PartOf(document);
    if (!ref || !ref->Container() || !ref->Container()->CanWrite() || !part) return false;
    const std::uint32_t flags = PartFlags(document);
    const std::string header = TokenHeader(text);
    TextString value;
    ByteBuffer rebuilt;
    const ByteBuffer* toWrite = &text;
    // A part flagged kPartNoTextTags does not take a header with text tags. The content is then
    // put behind a new header with the part's default tag, and toWrite points at this local copy,
    // which has to live until the write is done.
    if (!header.empty() && (flags & kPartNoTextTags) != 0 && HeaderAttribute(header, "et", 1, value)) {
        TaggedStreamWriter writer(&rebuilt);
        if (!writer.BeginParagraph(kHeaderTextPara, DefaultTagFor(tags, flags).c_str())) return false;
        rebuilt.Append(text.GetData() + header.size(), text.GetLength() - static_cast<std::uint32_t>(header.size()));
        toWrite = &rebuilt;
    }
    if (!ref->InsertAndWrite(*toWrite, shortForm, false)) return false;
    if (graphics_) graphics_->ParagraphInserted(*ref);
    if (updateOutline && tags && editLock_ != kLockParse && !IsContainerClosed(ref->Container())) {
        TextString tag;
        // The tag is read from what was written and not from the incoming text, because the header
        // may have been replaced above. Level 0 makes no outline entry.
        if (HeaderAttribute(TokenHeader(*toWrite), "tag", 1, tag))
            if (const std::int32_t level = docfile::HeadingLevel(*tags, tag)) AddOutlineEntry(*ref, level);
    }
    return true;
}

// The new record consists of a header alone, with the part's default tag or, without a tag store,
// an empty tag name. No outline entry is made here, unlike in InsertParagraphToken.
bool DocumentFileObject::InsertParagraphAfter(int handle, int headerKind, bool shortForm, Document document, TagPropertyStore* tags)
{
    ElementRef* ref = Element(handle);
    if (!ref || !ref->Container() || !ref->Container()->CanWrite()) return false;
    ByteBuffer header;
    TaggedStreamWriter writer(&header);
    const TextString tag = tags ? DefaultTagFor(tags, PartFlags(document)) : TextString();
    if (!writer.BeginParagraph(headerKind, tag.c_str())) return false;
    if (!ref->InsertAndWrite(header, shortForm, false)) return false;
    if (graphics_) graphics_->ParagraphInserted(*ref);
    return true;
}

// The result tells whether the handle found a neighbour, not whether something was deleted:
// removing the last paragraph with forward set deletes it and still returns false.
bool DocumentFileObject::DeleteElement(int handle, bool forward)
{
    ElementRef* ref = Element(handle);
    if (!ref || !ref->Container() || !ref->Container()->CanWrite()) return false;
    // A copy keeps the address of the paragraph while the handle's own element steps to the
    // neighbour, so the handle is moved off the record before it goes.
    ElementRef doomed(*ref);
    const bool moved = forward ? ref->MoveNext() : ref->MovePrevious();
    if (graphics_) graphics_->ParagraphDeleted(doomed);
    doomed.Delete();
    return moved;
}

// Counting from the start of a long part each time would be slow, so a private cursor and its
// ordinal are kept between calls and walked to the target. With the cursor at 10 and the target
// three records further on, three steps forward give 13.
bool DocumentFileObject::ElementOrdinal(int handle, int& ordinal, int& count)
{
    ElementRef* ref = Element(handle);
    if (!ref || !ref->IsSet()) return false;
    count = ref->RecordCount();
    TableCursorBase* container = ref->Container();
    // The kept position is good only in the same container, with a known ordinal and a record that
    // can still be found; otherwise the walk begins at the first paragraph as number 1.
    bool restart = !ordinalCursor_ || ordinalCursor_->Container() != container || ordinal_ <= 0 || !ordinalCursor_->Seek();
    if (restart) {
        ordinalCursor_ = std::make_unique<ElementRef>();
        ordinalCursor_->Attach(container, 0, nullptr);
        if (!ordinalCursor_->MoveFirst()) return false;
        ordinal_ = 1;
    }
    // The direction comes from comparing keys as strings, so the walk depends on the records lying
    // in the order of their keys.
    const TextString target = ref->Key();
    int order = std::strcmp(ordinalCursor_->Key().c_str(), target.c_str());
    while (order != 0) {
        const bool stepped = order < 0 ? ordinalCursor_->MoveNext() : ordinalCursor_->MovePrevious();
        if (!stepped) break;
        ordinal_ += order < 0 ? 1 : -1;
        const int now = std::strcmp(ordinalCursor_->Key().c_str(), target.c_str());
        // Stops on the target, or when the comparison changes sign: the target's key was passed
        // without being met, and a further step would only lead away from it.
        if (now == 0 || (now < 0) != (order < 0)) break;
    }
    ordinal = ordinal_;
    return true;
}

// ---- Element reference texts ---------------------------------------------------------

int DocumentFileObject::AppendElementRef(const ElementRef& ref, ByteBuffer& buffer)
{
    // The returned count includes the closing zero, which ReadElementRef looks for and
    // ElementReferenceText cuts off. A failed serialization appends nothing and returns 0.
    const int size = ElementRef::SerializedSize(ref);
    std::string text(static_cast<std::size_t>(size), '\0');
    const int written = ElementRef::Serialize(ref, text.data(), size);
    if (written <= 0) return 0;
    buffer.Append(text.data(), static_cast<std::uint32_t>(written));
    return written;
}

bool DocumentFileObject::ResolveElementRef(const char*& text, int& length, std::uint32_t, ElementRef& out)
{
    // The leading "::" picks the free function of the same name; without it the member would hide
    // that function. The version argument is not used.
    return parts_ && ::ResolveElementRef(*parts_, text, length, out);
}

// Reads one zero-terminated reference from a longer buffer. The position moves only on success, so
// a caller can stop or try again from the same place.
bool DocumentFileObject::ReadElementRef(const ByteBuffer& buffer, std::uint32_t& position, std::uint32_t version, ElementRef& out)
{
    const std::uint32_t total = buffer.GetLength();
    if (position >= total) return false;
    const char* start = buffer.GetData() + position;
    const void* zero = std::memchr(start, 0, total - position);
    if (!zero) return false;
    int length = static_cast<int>(static_cast<const char*>(zero) - start);
    const char* text = start;
    if (!ResolveElementRef(text, length, version, out)) return false;
    // Measured from the zero found before, because resolving takes text and length by reference
    // and may change them. A reference of 11 characters at position 20 moves the position to 32,
    // past its zero.
    position += static_cast<std::uint32_t>(static_cast<const char*>(zero) - start) + 1;
    return true;
}

TextString DocumentFileObject::ElementReferenceText(int handle)
{
    ElementRef* ref = Element(handle);
    if (!ref) return {};
    ByteBuffer buffer;
    const int n = AppendElementRef(*ref, buffer);
    // A count of 1 would be the closing zero alone, so it gives an empty text.
    return n > 1 ? TextString(buffer.GetData(), n - 1) : TextString();
}

bool DocumentFileObject::SetElementFromText(int handle, const TextString& text)
{
    ElementRef* ref = Element(handle);
    if (!ref) return false;
    const char* p = text.c_str();
    int length = text.GetLength();
    return ResolveElementRef(p, length, kStoreVersion, *ref);
}

// ---- Outline queries ----------------------------------------------------------------

int DocumentFileObject::OutlineDepth(TagPropertyStore* tags) const
{
    // Three levels are shown when there is no tag store, no default set, or a default of 0.
    std::int32_t depth = 0;
    if (!tags || !tags->GetDefaultInt(TagProp::kSectionLevel, depth) || depth == 0) depth = 3;
    return depth;
}

bool DocumentFileObject::FindHeading(const ElementRef& ref, TagPropertyStore* tags, TextString& out) const
{
    out.Empty();
    if (!outline_) return false;
    const int at = outline_->Find(ref, false, OutlineDepth(tags));
    if (at < 0) return false;
    out = outline_->TextAt(at);
    return true;
}

// The index counts just the entries within the outline depth, so it is a place in the visible list
// and not an index into the whole outline.
TextString DocumentFileObject::OutlineEntryText(int visibleIndex, TagPropertyStore* tags) const
{
    if (visibleIndex < 0 || !outline_) return {};
    const int at = outline_->NthAtLevel(visibleIndex, OutlineDepth(tags));
    return at < 0 ? TextString() : outline_->TextAt(at);
}

// Each entry becomes two zero-terminated strings, the heading and its level in decimal, such as
// "Methods" and "2". The result counts entries, so the buffer holds twice as many strings.
int DocumentFileObject::ListOutline(ByteBuffer& buffer, TagPropertyStore* tags) const
{
    buffer.SetLength(0);
    if (isExportCopy_ || !outline_) return 0;
    const int depth = OutlineDepth(tags);
    int written = 0;
    for (int i = 0; i < outline_->Count(); ++i) {
        if (outline_->LevelAt(i) > depth) continue;
        buffer.AppendTextZ(outline_->TextAt(i).c_str());
        buffer.AppendTextZ(std::to_string(outline_->LevelAt(i)).c_str());
        ++written;
    }
    return written;
}

// A missing heading is no failure: the heading stays empty and the reference, with its closing
// zero, is still delivered.
bool DocumentFileObject::DescribeElement(int handle, TagPropertyStore* tags, TextString& heading, ByteBuffer& buffer, bool withHeading)
{
    heading.Empty();
    buffer.SetLength(0);
    ElementRef* ref = Element(handle);
    if (!ref || !ref->IsSet()) return false;
    if (withHeading) FindHeading(*ref, tags, heading);
    AppendElementRef(*ref, buffer);
    return true;
}

// Refused for containers outside the document's own store. A heading with nothing behind its
// header is still added, with an empty text.
bool DocumentFileObject::AddOutlineEntry(const ElementRef& ref, std::int32_t level)
{
    if (!outline_ || !InOwnStore(ref.Container())) return false;
    TextString text;
    ParagraphText(ref, text, false);
    return outline_->Add(ref, text, level);
}

// ---- Navigation ----------------------------------------------------------------------

bool DocumentFileObject::GoToLabel(int handle, const TextString& name, std::uint32_t mask, std::uint32_t* outKind)
{
    if (isExportCopy_ || !labels_ || IsPartClosed(handle)) return false;
    const LabelRegistry::Entry* entry = nullptr;
    if (!labels_->Find(name, mask, &entry)) return false;
    if (outKind) *outKind = entry->kind;
    ElementRef from;
    if (ElementRef* current = Element(handle)) from.Assign(*current);
    if (!SetElement(handle, entry->element)) return false;
    if (callbacks_) {
        // Filled after SetElement, so the reference text read from the handle is that of the place
        // jumped to.
        DocumentFileCallbacks::Location to;
        to.path = callbacks_->DocumentPathText();
        to.reference = ElementReferenceText(handle);
        to.kind = 2;
        callbacks_->OnJump(nullptr, to);
    }
    return true;
}

// Resolved into a local element first; a text that does not resolve leaves the handle where it
// was.
bool DocumentFileObject::GoToReference(int handle, const char* text, int length)
{
    ElementRef resolved;
    if (!ResolveElementRef(text, length, kStoreVersion, resolved)) return false;
    return SetElement(handle, resolved);
}

bool DocumentFileObject::GoToOutlineEntry(int handle, int mode, int index, TagPropertyStore* tags)
{
    if (isExportCopy_ || !outline_ || IsPartClosed(handle)) return false;
    ElementRef* ref = Element(handle);
    if (!ref || !InOwnStore(ref->Container())) return false;
    int target = index;
    // Mode 1 steps forward and mode 2 back; any other mode takes the index itself. From index 4
    // they give 5, 3 and 4. In mode 1 an index of 0xFFFF stands for "before the first" and leads
    // to entry 0, provided the outline has entries.
    if (mode == 1) target = (index == 0xFFFF && outline_->Count() > 0) ? 0 : index + 1;
    else if (mode == 2) target = index - 1;
    if (target < 0 || target >= outline_->Count()) return false;
    const int at = outline_->NthAtLevel(target, OutlineDepth(tags));
    // The range test above counts entries of any level, while this lookup counts those within the
    // depth. When there is no such visible entry the handle stays put and the call still succeeds.
    if (at < 0) return true;
    return SetElement(handle, outline_->EntryAt(at)->ref);
}

void DocumentFileObject::FillNavigationSlots(int handle, OptionSlots& slots, TagPropertyStore* tags)
{
    ElementRef* ref = Element(handle);
    if (isExportCopy_ || !ref || IsPartClosed(handle)) return;
    // The kind of the record that Undo takes back names the Undo item
    // ("Undo Typing"), wherever the caret is now.
    const UndoStep* record = UndoStepRecord();
    slots.SetValue(1, record ? record->kind : 0);
    if (outline_ && outline_->Count() > 0 && InOwnStore(ref->Container())) {
        outline_->NavigationState(slots, *ref, OutlineDepth(tags));
    } else {
        // Values for an element outside the document's own store, or for an outline that is
        // missing or empty; NavigationState is not asked then.
        slots.SetValue(5, -1);
        slots.SetValue(6, 0);
    }
}

// ---- A part's paragraphs as text ------------------------------------------------------

namespace {

constexpr unsigned kParagraphCharacter = 63189;

}  // namespace

// "\NAME{" of the paragraph group, from the character names.
std::string ParagraphGroupOpening()
{
    char word[64];
    // When no control word is found, the name falls back to PARA and the opening reads "\PARA{".
    CharToControlWord(kParagraphCharacter, word, sizeof word);
    return std::string("\\") + (word[0] ? word : "PARA") + "{";
}

namespace {

// The end of the braced group whose "{" is at open: the index of its "}",
// or npos when it is not closed. Escaped braces and the bodies of counted
// blocks do not count.
std::size_t GroupEnd(const char* text, std::size_t length, std::size_t open)
{
    // For "{a{b}c}" with open at 0 the depth goes 1, 2, 1, 0 and the result is 6. The character at
    // open must be the brace itself, or the depth would not start at 1.
    int depth = 0;
    for (std::size_t i = open; i < length; ++i) {
        if (text[i] == '\\') {
            // A counted block's body is skipped whole: its braces need not balance.
            const int end = CountedBlockEnd(text, static_cast<int>(length), static_cast<int>(i));
            // An end before i means that no counted block starts here, so just the character after
            // the backslash is skipped, as in "\}". In both cases the loop's own increment then
            // steps past the last skipped character.
            i = end >= static_cast<int>(i) ? static_cast<std::size_t>(end) : i + 1;
            continue;
        }
        if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) return i;
    }
    return std::string::npos;
}

}  // namespace

// Each paragraph is written whole, header included, inside one group, which is the form
// InsertParagraphText takes apart again. ParagraphToken supplies changes in open contexts that are
// not yet in the records. An unreadable record raises an alert and is left out, and the result is
// still true.
bool DocumentFileObject::GetPartAsTeX(Document document, ByteBuffer& out)
{
    TableCursor* part = PartOf(document);
    if (!part) return false;
    const std::string opening = ParagraphGroupOpening();
    ElementRef ref;
    ref.Attach(part, 0, nullptr);
    ByteBuffer buffer;
    for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
        const std::uint32_t length = ParagraphToken(ref, buffer);
        if (length == 0) {
            ShowAlert(AlertWarning, alertid::kUnreadableRecord);
            continue;
        }
        out.AppendText(opening.c_str());
        out.Append(buffer.GetData(), length);
        out.AppendText("}");
    }
    return true;
}

bool DocumentFileObject::CopyPart(Document document, ByteBuffer& out)
{
    TableCursor* part = PartOf(document);
    if (!part) return false;
    ElementRef ref;
    ref.Attach(part, 0, nullptr);
    TextString text;
    for (bool more = ref.MoveFirst(); more; more = ref.MoveNext()) {
        // An unreadable paragraph leaves an empty line, so lines still
        // count paragraphs.
        if (!ParagraphText(ref, text, false)) text.Empty();
        out.AppendText(text.c_str());
        out.AppendText("\n");
    }
    return true;
}

// Replaces the part's paragraphs by the groups of the text. The groups must follow one another
// directly: other text between them, even a line break, ends the reading, and what was inserted up
// to there stays.
bool DocumentFileObject::InsertParagraphText(Document document, const char* text, std::uint32_t length)
{
    TableCursor* part = PartOf(document);
    if (!part || !part->CanWrite() || !text) return false;
    const std::string opening = ParagraphGroupOpening();
    std::size_t at = 0;
    bool first = true;
    ElementRef ref;
    ref.Attach(part, 0, nullptr);
    while (length - at >= opening.size() + 1 && std::memcmp(text + at, opening.data(), opening.size()) == 0) {
        // The last character of the opening is its brace: with "\PARA{" at 0 the open index is 5.
        const std::size_t open = at + opening.size() - 1;
        const std::size_t close = GroupEnd(text, length, open);
        if (close == std::string::npos) break;
        if (first) {
            // The part is emptied only once a paragraph group was found.
            if (paragraphCache_) paragraphCache_->DropContainer(part);
            // The kept ordinal cursor would point into records that Truncate removes, so it goes
            // first, together with its number.
            if (ordinalCursor_ && ordinalCursor_->Container() == part) {
                ordinalCursor_.reset();
                ordinal_ = 0;
            }
            if (!part->Truncate()) return false;
            first = false;
        }
        ByteBuffer record;
        record.Append(text + open + 1, static_cast<std::uint32_t>(close - open - 1));
        // Going to the end before each insertion keeps the paragraphs in the order of the text.
        ref.MoveLast();
        if (!ref.InsertAndWrite(record, false, false)) return false;
        at = close + 1;
    }
    return !first;
}

// Works from an open context and does not read the content from the record: without a cached
// context for the first paragraph it returns false. Header and content go to separate buffers, so
// the content is written at offset 0.
bool DocumentFileObject::CopyFirstParagraph(ByteBuffer& header, ByteBuffer& content, Document document)
{
    content.SetLength(0);
    TableCursor* part = PartOf(document);
    ElementRef ref;
    if (!part || !ref.Attach(part, 0, nullptr) || !ref.MoveFirst() || !paragraphCache_) return false;
    ParagraphCache::Entry* entry = paragraphCache_->Find(ref);
    if (!entry || !entry->context) return false;
    const int headerLength = RefreshHeader(ref, *entry->context, header);
    if (headerLength <= 0) return false;
    header.SetLength(static_cast<std::uint32_t>(headerLength));
    std::int32_t handled = 0;
    std::uint32_t written = 0;
    entry->context->WriteContent(handled, content, 0, written);
    return true;
}
