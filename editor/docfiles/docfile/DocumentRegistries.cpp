// Content changes reported by the nodes of the paragraphs, the registries
// they keep in step (labels, outline, form fields), and the range undo:
// paragraphs moved into their part's undo table with their registry
// entries, and brought back.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "DocumentMacros.h"
#include "PrintedText.h"
#include "TagPropertyStore.h"
#include "TexButtonNode.h"
#include "store/TableCursor.h"
#include "text/ObjectText.h"

namespace {

// A zero-terminated text at position; false at the end of the buffer.
bool ReadZ(const ByteBuffer& buffer, std::uint32_t& position, TextString& out)
{
    // Position moves only when a whole text was read: "abc" and its zero at 4 lead to 8. A text
    // without its zero fails and leaves both arguments as they were, which RestoreRangeFromUndo
    // relies on.
    const std::uint32_t total = buffer.GetLength();
    if (position >= total) return false;
    const char* start = buffer.GetData() + position;
    const void* zero = std::memchr(start, 0, total - position);
    if (!zero) return false;
    const int length = static_cast<int>(static_cast<const char*>(zero) - start);
    out = TextString(start, length);
    position += static_cast<std::uint32_t>(length) + 1;
    return true;
}

}  // namespace

// ---- Pending change records of the parts --------------------------------------------

DocumentFileObject::PendingChange* DocumentFileObject::PendingOf(const TableCursorBase* container) const
{
    // There is at most one pending record for each container, and null stands for none. The map
    // keeps ownership.
    auto it = pending_.find(container);
    return it == pending_.end() ? nullptr : it->second.get();
}

// Destroys the record with its saved label and form lists, so a PendingChange pointer got from
// PendingOf must not be used afterwards.
void DocumentFileObject::FreePending(TableCursorBase* container)
{
    // The record is the part's own: it is held here by the part's cursor
    // (a cursor's tag word is too narrow for a pointer).
    pending_.erase(container);
}

bool DocumentFileObject::IsChangePending(int handle) const
{
    ElementRef* ref = Element(handle);
    return ref && PendingOf(ref->Container()) != nullptr;
}

// The flag decides the record's fate later: DiscardPartChange leaves a kept one alone, and
// SaveRangeForUndo goes on with it in place of starting a new one.
void DocumentFileObject::SetPendingChangeKeep(int handle, bool keep)
{
    ElementRef* ref = Element(handle);
    if (PendingChange* change = ref ? PendingOf(ref->Container()) : nullptr) change->keep = keep;
}

// The step still belongs to the pending record; the pointer is good until that record is freed.
UndoStep* DocumentFileObject::PendingChangeOwner(int handle) const
{
    ElementRef* ref = Element(handle);
    PendingChange* change = ref ? PendingOf(ref->Container()) : nullptr;
    return change ? change->owner.get() : nullptr;
}

// True means that a change is still there because it is marked to be kept. False covers the rest:
// no element, no change, or one that was dropped just now.
bool DocumentFileObject::DiscardPartChange(int handle)
{
    ElementRef* ref = Element(handle);
    if (!ref || !ref->Container()) return false;
    PendingChange* change = PendingOf(ref->Container());
    if (!change) return false;
    if (change->keep) return true;
    FreePending(ref->Container());
    // The undo table goes together with the record, whose saved labels refer to paragraphs in that
    // table.
    if (ref->HasUndo()) ref->DropUndoTable();
    return false;
}

// ---- Reports of the nodes -------------------------------------------------------------

namespace {

// What a command of the document's own kept as written prints, by the
// definitions' text; the macros read from it are kept for the next
// question while the text stays the same.
bool AnswerKeptCommand(const std::string& definitions, texobj::KeptCommandQuestion& question)
{
    static std::string readText;
    static std::unique_ptr<filtercore::DocumentMacros> macros;
    // The first test is needed for the very first call: with empty definitions the text would
    // equal the empty readText although no macros exist yet. Both statics are shared by the
    // documents, so a question from one with other definitions reads the macros again.
    if (!macros || definitions != readText) {
        macros = std::make_unique<filtercore::DocumentMacros>(filtercore::DocumentMacros::FromPreamble(definitions));
        readText = definitions;
    }
    std::string name = question.name.str();
    if (!name.empty() && !macros->Defines(name) && question.kept.view().starts_with("\\")) {
        // TeX kept under another name (a command the reader did not know,
        // inside a formula): the command that begins it.
        const std::string_view kept = question.kept.view();
        // The name ends at the first character that is not a letter: "\foo{x}" gives "foo". A
        // backslash followed by a sign, as in "\,", gives an empty name, which the next test turns
        // down.
        std::size_t end = 1;
        while (end < kept.size() && std::isalpha(static_cast<unsigned char>(kept[end]))) ++end;
        name = std::string(kept.substr(1, end - 1));
    }
    if (name.empty() || !macros->Defines(name)) return false;
    // The call itself, or the arguments that follow an environment's name.
    std::string text = question.kept.str();
    const std::string command = "\\" + name;
    // Expand needs a complete call: for the name "foo" and the kept text "{x}" this makes
    // "\foo{x}", while a text that already begins with "\foo" stays as it is.
    if (text.rfind(command, 0) != 0) text.insert(0, command);
    // A text that cannot be expanded, or that still holds a conditional afterwards, gets no
    // answer; the question is then left unfilled.
    if (!macros->Expand(text, question.inMath) || filtercore::HoldsConditional(text)) return false;
    if (question.inMath) {
        // In a formula the expansion is drawn as mathematics (a letter it
        // prints is a variable, in italics), whatever it holds.
        const std::string formula = filtercore::FormulaInEditorMarkup(text);
        question.formula = TextString(formula.c_str(), static_cast<int>(formula.size()));
        return true;
    }
    std::string printed;
    if (!filtercore::PlainPrintedText(text, printed, true)) return false;
    question.printed = TextString(printed.c_str(), static_cast<int>(printed.size()));
    return true;
}

}  // namespace

// The type picks the registry: 1 labels, 2 outline, 3 form fields. The code says what happened to
// the entry, and the current edit lock decides whether the report counts, because parsing, undo
// and structural edits handle some entries themselves.
std::int32_t DocumentFileObject::OnContentChange(EditContext& context, std::int32_t type, std::int32_t code, void* item, void* extra)
{
    // Answered ahead of the export-copy test, so an export copy gets its commands expanded as
    // well. The result is 1 when the question was filled in.
    if (type == texobj::kKeptCommandQuestion) {
        // The reader keeps the preamble's definitions in slot 5 and those
        // of the top of the body in slot 6.
        std::string definitions;
        for (const int slot : {5, 6}) {
            TextString text;
            if (properties_ && properties_->GetSlotString(slot, text)) definitions += text.str() + "\n";
        }
        return item && AnswerKeptCommand(definitions, *static_cast<texobj::KeptCommandQuestion*>(item)) ? 1 : 0;
    }
    if (isExportCopy_) return 0;
    ElementRef paragraph;
    const bool found = ParagraphOfContext(context, paragraph);
    // Reports from a closed part change nothing. A context whose paragraph is not found passes
    // this line, and the handlers make their own test.
    if (found && IsContainerClosed(paragraph.Container())) return 0;
    const int lock = editLock_;
    switch (type) {
    case 1:
        switch (code) {
        // During a parse the labels are registered already, so 0 is returned. Otherwise 2 says
        // that the label was added and 1 that it was refused, for instance for an empty key.
        case 1: return lock == kLockParse ? 0 : (LabelHandler(1, context, item) ? 2 : 1);
        case 2:
            // Code 2 depends on the kind of edit: under lock 1 the label is added like a new one,
            // under lock 4 the existing entry is linked to the paragraph that holds it now. Other
            // locks ignore the report.
            if (lock == 1) return LabelHandler(1, context, item) ? 2 : 1;
            if (lock == 4) {
                LabelHandler(5, context, item);
                return 2;
            }
            return 0;
        case 3:
        case 5: LabelHandler(code, context, item); return 0;
        case 6:
            // While SaveRangeForUndo runs, a removal must not take the label out of the registry:
            // MoveRegistryEntriesToUndo still has to find it there to save it.
            if (lock != kLockUndo && lock != 4) LabelHandler(6, context, item);
            return 0;
        default: return 0;
        }
    case 2:
        switch (code) {
        case 1:
            if (lock != kLockParse) OutlineHandler(1, context);
            return 0;
        case 2:
            if (lock == 1 || lock == 4) OutlineHandler(1, context);
            return 0;
        case 3: OutlineHandler(3, context); return 0;
        case 4:
            // Code 4 leaves the outline alone and just marks the store as modified.
            if (store_) store_->SetModified(true);
            return 0;
        case 6:
            if (lock != kLockUndo) OutlineHandler(6, context);
            return 0;
        default: return 0;
        }
    case 3:
        if (!formFields_ || !found) return 0;
        // The same two exceptions as for labels: additions during a parse and removals during the
        // undo save are skipped. The rest is passed to the form fields with its paragraph.
        if ((code == 1 && lock == kLockParse) || (code == 6 && lock == kLockUndo)) return 0;
        return formFields_->OnContentChange(code, item, extra, paragraph);
    default: return 0;
    }
}

// The item is cast without a check, so callers must pass a NameKeyRecord for reports of type 1.
bool DocumentFileObject::LabelHandler(int code, EditContext& context, void* item)
{
    if (isExportCopy_ || !labels_ || !item) return false;
    ElementRef paragraph;
    if (!ParagraphOfContext(context, paragraph) || IsContainerClosed(paragraph.Container())) return false;
    const auto& record = *static_cast<const objtext::NameKeyRecord*>(item);
    const auto kind = static_cast<std::uint32_t>(record.nameClass);
    switch (code) {
    case 1:  // add
        // An empty key is not registered, and any result other than kAdded counts as a refusal,
        // which OnContentChange reports as 1.
        return !record.key.IsEmpty() && labels_->Add(record.key, kind, paragraph, false) == LabelRegistry::kAdded;
    case 3:  // rename: the old name's entry moves under the new name, clash or not
        return labels_->Rename(record.oldKey, record.key, kind, paragraph);
    case 5:  // relink
        return labels_->Relink(record.key, kind, paragraph);
    case 6:  // remove
        return labels_->Remove(record.key, kind, paragraph);
    default: return false;
    }
}

std::int32_t DocumentFileObject::HeadingLevelOf(const TextString& tagName, TagPropertyStore* tags) const
{
    return tags ? docfile::HeadingLevel(*tags, tagName) : 0;
}

// Covers paragraphs of the document's own store. Code 6 removes the entry before any text is read;
// code 1 adds and other codes update it, with level and text taken afresh.
void DocumentFileObject::OutlineHandler(int code, EditContext& context)
{
    if (isExportCopy_ || !outline_) return;
    ElementRef paragraph;
    if (!ParagraphOfContext(context, paragraph) || !InOwnStore(paragraph.Container())) return;
    if (code == 6) {
        outline_->Remove(paragraph);
        return;
    }
    std::int32_t level = 0;
    // The level comes from the tag in the open context, which can be newer than the one in the
    // stored header. Without a tag it is 0.
    if (const TagRef* tag = context.ParagraphTag()) level = TagSectionLevel(*tag);
    TextString text;
    ParagraphText(paragraph, text, false);
    if (code == 1) outline_->Add(paragraph, text, level);
    else outline_->Update(paragraph, text, level);
}

// ---- Queries ---------------------------------------------------------------------------

std::uint32_t DocumentFileObject::LabelKindsInDocument(Document document, const TextString& name) const
{
    // Several labels of one name can exist under different kinds, and their kinds are joined as
    // bits: 1 and 4 give 5. 0 means that there is no such label in this part, or that the part is
    // closed.
    TableCursor* part = PartOf(document);
    if (!labels_ || name.IsEmpty() || !part || IsDocumentPartClosed(document)) return 0;
    std::uint32_t kinds = 0;
    labels_->ForEach([&](const TextString& entryName, const LabelRegistry::Entry& entry) {
        if (entry.element.Container() == part && std::strcmp(entryName.c_str(), name.c_str()) == 0) kinds |= entry.kind;
    });
    return kinds;
}

// Appends a pair of zero-terminated strings, name and decimal kind, for each label the pick
// function accepts, and counts labels, not strings. The buffer is not cleared, so earlier content
// stays in front.
int DocumentFileObject::ListPartLabels(ByteBuffer& buffer, Document document,
                                       const std::function<bool(const TextString&, const LabelRegistry::Entry&)>& pick) const
{
    TableCursor* part = PartOf(document);
    if (!labels_ || !part || IsDocumentPartClosed(document)) return 0;
    int count = 0;
    labels_->ForEach([&](const TextString& name, const LabelRegistry::Entry& entry) {
        if (entry.element.Container() != part || !pick(name, entry)) return;
        buffer.AppendTextZ(name.c_str());
        buffer.AppendTextZ(std::to_string(entry.kind).c_str());
        ++count;
    });
    return count;
}

int DocumentFileObject::ListLabels(ByteBuffer& buffer, std::uint32_t mask, Document document) const
{
    // One common bit is enough: mask 6 lists kinds 2 and 4 but not 1.
    return ListPartLabels(buffer, document,
                          [mask](const TextString&, const LabelRegistry::Entry& entry) { return (entry.kind & mask) != 0; });
}

int DocumentFileObject::ListKeys(ByteBuffer& buffer, const TextString& key, Document document) const
{
    if (key.IsEmpty()) return 0;
    return ListPartLabels(buffer, document, [&key](const TextString& name, const LabelRegistry::Entry&) { return name == key; });
}

bool DocumentFileObject::MakeUniqueLabelName(TextString& name, std::uint32_t kind) const
{
    return labels_ && labels_->MakeUnique(name, kind);
}

int DocumentFileObject::ListFormFieldNames(ByteBuffer& buffer, Document document)
{
    TableCursor* part = PartOf(document);
    return formFields_ && part ? formFields_->ListNames(buffer, part) : 0;
}

// ---- Range undo ---------------------------------------------------------------------------

bool DocumentFileObject::MoveRegistryEntriesToUndo(const ElementRef& ref, const ElementRef& undoRef, PendingChange& change)
{
    // Takes a paragraph's entries out of the registries and keeps what is needed to bring labels
    // and form fields back. The result tells whether anything was taken out.
    if (isExportCopy_) return false;
    bool moved = false;
    if (labels_) {
        labels_->RemoveIf([&](const TextString& name, const LabelRegistry::Entry& entry) {
            if (!SameElement(&ref, &entry)) return false;
            // A label is saved as three zero-terminated texts: name, reference to the undo record,
            // kind. RestoreRangeFromUndo reads them in this order, so both places must change
            // together. Returning true is what removes the entry.
            change.labels.AppendTextZ(name.c_str());
            AppendElementRef(undoRef, change.labels);
            change.labels.AppendTextZ(std::to_string(entry.kind).c_str());
            moved = true;
            return true;
        });
    }
    // The outline entry is not saved, since restoring makes it anew from the paragraph's tag. The
    // call stands before "|| moved" because the other way round it would be skipped once a label
    // had been moved; the form fields below follow the same pattern.
    if (outline_ && InOwnStore(ref.Container()) && outline_->Find(ref, true, 0) >= 0) moved = outline_->Remove(ref) || moved;
    if (formFields_) moved = formFields_->MoveToUndo(ref, undoRef, *this, change.forms) || moved;
    return moved;
}

bool DocumentFileObject::SaveRangeForUndo(int handle, UndoStep* owner, int first, int last)
{
    // Deletes the paragraphs from first to last, both included. Unless a kept change exists, they
    // are first copied into the part's undo table with their registry entries, and the new record
    // takes over owner. With a kept change the range is only deleted, as its undo content was
    // saved before.
    ElementRef* ref = Element(handle);
    if (!ref || !ref->Container() || !ref->Container()->CanWrite()) return false;
    TableCursorBase* part = ref->Container();
    PendingChange* change = PendingOf(part);
    const bool fresh = change == nullptr || !change->keep;
    const int previousLock = editLock_;
    // Under this lock OnContentChange skips removals, so entries stay registered until they are
    // moved below. It is put back at the end of the method.
    editLock_ = kLockUndo;
    if (fresh) {
        if (change) {
            // A record that is not kept is out of date; its undo table goes too, so that old
            // paragraphs do not mix with the new ones.
            FreePending(part);
            if (ref->HasUndo()) ref->DropUndoTable();
        }
        auto made = std::make_unique<PendingChange>();
        made->owner.reset(owner);
        change = made.get();
        pending_[part] = std::move(made);
    }
    ElementRef* from = Element(first);
    ElementRef* to = Element(last);
    if (from && to && from->IsSet() && to->IsSet()) {
        ElementRef undo;
        if (fresh) ref->MakeUndoRef(undo);
        ElementRef current(*from);
        ElementRef end(*to);
        ByteBuffer buffer;
        bool more = true;
        while (more && current.Compare(end) != ElementRef::kAfter) {
            if (ParagraphCache::Entry* entry = paragraphCache_->Find(current)) {
                if (fresh && entry->context && entry->context->TimeStampFlag()) {
                    // The undo copy is read from the stored record further down, so changes in an
                    // open context have to be written back first, before the context is discarded.
                    const std::uint32_t length = ParagraphToken(current, buffer);
                    buffer.SetLength(length);
                    current.WriteFrom(buffer);
                }
                if (entry->context) entry->context->Discard();
                paragraphCache_->Remove(current, ParagraphCache::kRemoveAlways);
            }
            ElementRef doomed(current);
            // The step to the next paragraph comes before the deletion, while the current record
            // still exists to step from.
            more = current.MoveNext();
            if (fresh && undo.IsSet()) {
                const std::uint32_t length = doomed.ReadInto(buffer);
                buffer.SetLength(length);
                // Registry entries move only after the copy was written, when undo addresses the
                // new record that they are to refer to.
                if (undo.InsertAndWrite(buffer, false, false)) MoveRegistryEntriesToUndo(doomed, undo, *change);
            }
            if (ordinalCursor_ && ordinalCursor_->Compare(doomed) == ElementRef::kSame) {
                ordinalCursor_.reset();
                ordinal_ = 0;
            }
            doomed.Delete();
        }
    }
    editLock_ = previousLock;
    return true;
}

bool DocumentFileObject::RestoreRangeFromUndo(int handle, TagPropertyStore* tags)
{
    ElementRef* ref = Element(handle);
    if (isExportCopy_ || !ref || !ref->Container() || IsPartClosed(handle) || !ref->Container()->CanWrite()) return false;
    PendingChange* change = PendingOf(ref->Container());
    ElementRef undo;
    ref->MakeUndoRef(undo);
    // An empty undo table means that there is nothing to bring back, and the part stays as it is.
    if (!undo.MoveFirst()) return false;
    // Both positions run through the saved lists across the whole loop. This works in one pass
    // because labels and form fields were saved in the order of the undo records.
    std::uint32_t labelAt = 0;
    std::uint32_t formAt = 0;
    ByteBuffer buffer;
    do {
        const std::uint32_t length = undo.ReadInto(buffer);
        buffer.SetLength(length);
        if (!ref->InsertAndWrite(buffer, true, false)) return false;
        if (change) {
            // Labels that pointed at this undo record now point at the
            // restored paragraph.
            for (;;) {
                // Reading goes on with a trial position, and labelAt follows only after a complete
                // label of this record. With labels saved for records A, A and B, the first round
                // takes two and breaks at the third, which is then read again when B is restored.
                std::uint32_t at = labelAt;
                TextString name;
                TextString kind;
                ElementRef where;
                if (!ReadZ(change->labels, at, name) || name.IsEmpty() || !ReadElementRef(change->labels, at, kStoreVersion, where) ||
                    where.Compare(undo) != ElementRef::kSame || !ReadZ(change->labels, at, kind))
                    break;
                labelAt = at;
                if (labels_) labels_->Add(name, static_cast<std::uint32_t>(std::strtoul(kind.c_str(), nullptr, 10)), *ref, false);
            }
            if (formFields_) formFields_->RestoreFromUndo(change->forms, formAt, undo, *ref, *this);
        }
        TextString tag;
        // Rebuilds the outline entry that the save dropped, from the tag in the restored header; a
        // level of 0 makes none.
        if (tags && InOwnStore(ref->Container()) && docfile::HeaderAttribute(docfile::TokenHeader(buffer), "tag", 1, tag))
            if (const std::int32_t level = docfile::HeadingLevel(*tags, tag)) AddOutlineEntry(*ref, level);
    } while (undo.MoveNext());
    // The undo table and the pending record are both still there afterwards; DiscardPartChange or
    // the next fresh save clears them.
    return true;
}
