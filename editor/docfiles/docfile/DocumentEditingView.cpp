// The document file object as the editing layer sees it (cursors are
// element handles, a loaded part is a paragraph's edit context) and as the
// paragraphs' edit contexts reach it.
#include <cstring>

#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "PartContext.h"
#include "TagPropertyStore.h"
#include "store/TableCursor.h"

CursorHandle DocumentFileObject::OpenCursor(CursorOwner owner, TagProperties* tags)
{
    TableCursor* part = PartOf(reinterpret_cast<Document>(owner));
    if (!part)
        part = FindPart("MAIN");
    if (!part)
        return 0;
    AttachTagStore(dynamic_cast<TagPropertyStore*>(tags));
    const int handle = NewElement();
    ElementRef* ref = Element(handle);
    if (!ref || !ref->Attach(part, 0, nullptr) || !ref->MoveFirst()) {
        FreeElement(handle);
        return 0;
    }
    return static_cast<CursorHandle>(handle);
}

CursorHandle DocumentFileObject::DuplicateCursor(CursorHandle cursor)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    return ref ? static_cast<CursorHandle>(NewElement(ref)) : 0;
}

void DocumentFileObject::ReleaseCursor(CursorHandle cursor) { FreeElement(static_cast<int>(cursor)); }

bool DocumentFileObject::MoveCursor(CursorHandle cursor, CursorMove move)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    if (!ref)
        return false;
    switch (move) {
    case kMoveFirst:
        return ref->MoveFirst();
    case kMoveLast:
        return ref->MoveLast();
    case kMoveNext:
        return ref->MoveNext();
    case kMovePrevious:
        return ref->MovePrevious();
    }
    return false;
}

bool DocumentFileObject::IsValidCursor(CursorHandle cursor)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    return ref && ref->IsSet();
}

int DocumentFileObject::CompareCursors(CursorHandle a, CursorHandle b)
{
    ElementRef* first = Element(static_cast<int>(a));
    ElementRef* second = Element(static_cast<int>(b));
    return first && second ? first->Compare(*second) : 0;
}

bool DocumentFileObject::StepCursor(CursorHandle cursor, bool forward)
{
    return MoveCursor(cursor, forward ? kMoveNext : kMovePrevious);
}

PartContext* DocumentFileObject::LoadPart(CursorHandle cursor, TagProperties* tags)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    if (!ref)
        return nullptr;
    DocumentContext* context = EditContextFor(*ref, dynamic_cast<TagPropertyStore*>(tags));
    if (!context)
        return nullptr;
    // The paragraph's context serves the editing layer once the model
    // gives it the part interface; until then the paragraph stays closed.
    auto* part = dynamic_cast<PartContext*>(static_cast<EditContext*>(context));
    if (!part)
        ReleaseContext(*ref);
    return part;
}

void DocumentFileObject::ReturnPart(CursorHandle cursor, PartContext*)
{
    if (ElementRef* ref = Element(static_cast<int>(cursor)))
        ReleaseContext(*ref);
}

bool DocumentFileObject::DropPartIfEmpty(CursorHandle cursor, PartContext* part)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    if (!ref || !part || !part->IsBlank(false, nullptr) || ref->RecordCount() <= 1)
        return false;
    auto* context = dynamic_cast<DocumentContext*>(part);
    return context && DeleteOpenParagraph(context) != 0;
}

void DocumentFileObject::SeekPart(CursorHandle cursor, PartContext* part)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    auto* context = dynamic_cast<EditContext*>(part);
    ElementRef found;
    if (ref && context && RefOfContext(found, context))
        SetElement(static_cast<int>(cursor), found);
}

void DocumentFileObject::MarkModified(CursorHandle cursor) { MarkModifiedElement(static_cast<int>(cursor)); }

void DocumentFileObject::TrimLoadedParts(CursorHandle, TagProperties* tags)
{
    TrimParagraphCache(dynamic_cast<TagPropertyStore*>(tags));
}

TextString DocumentFileObject::ElementReference(CursorHandle cursor)
{
    return ElementReferenceText(static_cast<int>(cursor));
}

bool DocumentFileObject::SeekReference(CursorHandle cursor, const char* reference, int length)
{
    return GoToReference(static_cast<int>(cursor), reference, length);
}

void DocumentFileObject::ElementText(CursorHandle cursor, TagProperties*, ByteBuffer& buffer)
{
    ElementRef* ref = Element(static_cast<int>(cursor));
    TextString text;
    if (ref && ParagraphText(*ref, text, false))
        buffer.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
}

int DocumentFileObject::PartRecordText(CursorHandle cursor, ByteBuffer& buffer)
{
    return static_cast<int>(GetParagraphToken(static_cast<int>(cursor), buffer));
}

int DocumentFileObject::PartHeaderText(CursorHandle cursor, ByteBuffer& buffer)
{
    const std::uint32_t length = GetParagraphToken(static_cast<int>(cursor), buffer);
    const std::string header = docfile::TokenHeader(buffer.GetData(), length);
    buffer.SetLength(static_cast<std::uint32_t>(header.size()));
    return static_cast<int>(header.size());
}

void DocumentFileObject::AddDocumentProperties(CursorHandle cursor, OptionSlots& properties)
{
    FillNavigationSlots(static_cast<int>(cursor), properties, tags_);
}

int DocumentFileObject::SetStoreMode(int mode)
{
    const int previous = displayMode_;
    displayMode_ = mode;
    return previous;
}

bool DocumentFileObject::TakeUndoStep(CursorHandle cursor, UndoStep* step, CursorHandle firstMiddle,
                                      CursorHandle lastMiddle, MarkSpecList*)
{
    if (!SaveRangeForUndo(static_cast<int>(cursor), step, static_cast<int>(firstMiddle),
                          static_cast<int>(lastMiddle)))
        return false;
    undoCursor_ = cursor;
    return true;
}

bool DocumentFileObject::HasUndoStep() { return undoCursor_ != 0 && IsChangePending(static_cast<int>(undoCursor_)); }

void DocumentFileObject::DiscardUndoStep()
{
    if (undoCursor_ != 0)
        DiscardPartChange(static_cast<int>(undoCursor_));
}

void DocumentFileObject::SetUndoStepFlags(std::uint32_t flags)
{
    if (undoCursor_ != 0)
        SetPendingChangeKeep(static_cast<int>(undoCursor_), flags != 0);
}

UndoStep* DocumentFileObject::UndoStepRecord()
{
    return undoCursor_ != 0 ? PendingChangeOwner(static_cast<int>(undoCursor_)) : nullptr;
}

void DocumentFileObject::BeginBatch(int kind) { BeginEdit(0, kind); }

void DocumentFileObject::EndBatch(int kind) { EndEdit(0, kind); }

// ---- ContextDocument ---------------------------------------------------------------

bool DocumentFileObject::InsertElement(EditContext&, ::Element&)
{
    // Elements are placed by the graphics table, which this build keeps none of.
    return false;
}

bool DocumentFileObject::ListEnvironmentText(EditContext&, TextString& out, std::int32_t count, TagProperties*)
{
    // The environment definitions read with the document: name and text,
    // one per line, at most count of them.
    out.Empty();
    const char* p = environments_.GetData();
    const char* end = p ? p + environments_.GetLength() : nullptr;
    int listed = 0;
    while (p && p < end && listed < count) {
        const std::size_t name = strnlen(p, static_cast<std::size_t>(end - p));
        if (name == 0 || p + name >= end)
            break;
        const char* text = p + name + 1;
        const std::size_t textLength = strnlen(text, static_cast<std::size_t>(end - text));
        const char* kind = text + textLength + 1;
        if (kind >= end)
            break;
        const std::size_t kindLength = strnlen(kind, static_cast<std::size_t>(end - kind));
        out.AppendBytes(static_cast<int>(name), p);
        out += ' ';
        out.AppendBytes(static_cast<int>(textLength), text);
        out += '\n';
        ++listed;
        p = kind + kindLength + 1;
    }
    return listed > 0;
}

bool DocumentFileObject::MakeUniqueLabel(EditContext&, TextString& name, std::int32_t kind)
{
    return MakeUniqueLabelName(name, static_cast<std::uint32_t>(kind));
}

bool DocumentFileObject::FindLabel(const TextString& key, std::int32_t)
{
    return labels_ && labels_->KindsOf(key) != 0;
}
