// The record database beside the document: what the object writes into it
// besides the part tables (version header, properties, registries), how it
// reads them back, and the recovery steps that decide between a saved
// database, an emergency copy and the document file.
//
// The user's files are never opened as working databases: a database is
// always worked on as a copy at the store path (closing a working
// database deletes its file), and every file put in another's place is
// written beside it first and then renamed over it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AppAlerts.h"
#include "DocumentFileObject.h"
#include "DocumentFileText.h"
#include "FileUtil.h"
#include "TagPropertyStore.h"
#include "TagStoreBindings.h"
#include "platform/fs/FileSystem.h"
#include "store/KeyedTableStore.h"
#include "store/TableCursor.h"
#include "AlertIds.h"

namespace {

// An entry of the label records needs its name, its reference text and
// this much beside.
constexpr std::uint32_t kLabelEntrySlack = 15;

// Works on a copy, so the caller's path keeps its own extension.
FileSpec WithExtension(const FileSpec& path, const char* extension)
{
    FileSpec result = path;
    result.SetExtension(extension);
    return result;
}

// Takes one zero-terminated text at position and moves position just past its zero. From the bytes
// "ab", 0, "c", 0 at position 0 it gives "ab" and leaves position at 3. On false neither position
// nor out has changed. An empty text is a success, so callers for whom an empty name ends the list
// test for that themselves.
bool ReadZ(const ByteBuffer& buffer, std::uint32_t& position, TextString& out)
{
    const std::uint32_t total = buffer.GetLength();
    if (position >= total) return false;
    const char* start = buffer.GetData() + position;
    // The search is held to the bytes that remain, so a last text without its zero is refused and
    // not read past the buffer.
    const void* zero = std::memchr(start, 0, total - position);
    if (!zero) return false;
    const int length = static_cast<int>(static_cast<const char*>(zero) - start);
    out = TextString(start, length);
    position += static_cast<std::uint32_t>(length) + 1;
    return true;
}

}  // namespace

// Copies source to target through a temporary file beside the target, so
// that the target is either its old self or a whole copy.
static bool CopyFileWhole(const FileSpec& source, const FileSpec& target)
{
    FileSpec temporary(TextString::ConcatText(target.GetText(), ".lwtmp"));
    // A copy that was broken off earlier may have left its temporary file here.
    DeletePath(temporary);
    if (!CopyFileTo(source, temporary)) {
        DeletePath(temporary);
        return false;
    }
    // One step: readers see the old file or the whole new one.
    if (!lwp::ReplaceFile(temporary.GetText().str(), target.GetText().str())) {
        DeletePath(temporary);
        return false;
    }
    return true;
}

// Describes a in bits, 0 when it has no name or is absent: 1 it exists, 2 it is not older than b
// or b is absent, 4 the attribute test of a or the write test of its folder failed. A writable
// file with the same time as b gives 3, since equal times count as not older.
int CompareFiles(const FileSpec& a, const FileSpec& b)
{
    if (a.GetText().IsEmpty() || !FileExists(a)) return 0;
    int bits = 0x1;
    if (!FileExists(b) || CompareFileModTimes(a, b) >= 0) bits |= 0x2;
    if (!TestFileAttributes(a, 2) || !IsFolderWritable(a, true)) bits |= 0x4;
    return bits;
}

// ---- Writing the database ----------------------------------------------------------------

bool DocumentFileObject::WriteRecordSeries(int kind, const std::function<bool(ByteBuffer&, int&)>& writer)
{
    // Calls the writer until it answers false, with an emptied buffer each time and a cursor the
    // writer may use to keep its place. Whatever the last call left in the buffer is still stored,
    // because the answer is looked at only after the write.
    ByteBuffer buffer(static_cast<int>(kRecordBuffer));
    int cursor = 0;
    int number = 0;
    bool ok = true;
    for (;;) {
        buffer.SetLength(0);
        const bool more = writer(buffer, cursor);
        // The number moves on only for a buffer with content. An empty record inside the series
        // would be taken for its end when it is read back. The write stands before "&& ok" so that
        // a failure does not keep later records from being written.
        if (buffer.GetLength() > 0) ok = store_->WriteSystemRecord(buffer, kind, number++) && ok;
        if (!more) break;
    }
    // An empty record ends the series, so that records of an earlier,
    // longer save are never read as part of it.
    buffer.SetLength(0);
    // After records 0 and 1 this goes in as number 2. When the writer gave nothing it is number 0,
    // and the series then reads as empty.
    store_->WriteSystemRecord(buffer, kind, number);
    return ok;
}

// Rewrites the label series only when the registry has changed. With no registry, an unchanged one
// or an export copy there is nothing to do, and that counts as success.
bool DocumentFileObject::WriteLabelRecords()
{
    if (isExportCopy_ || !labels_ || !labels_->IsChanged()) return true;
    // The entries as (name, reference text, kind) triples, then cut into
    // records of at most the record size.
    std::vector<std::string> entries;
    labels_->ForEach([&](const TextString& name, const LabelRegistry::Entry& entry) {
        // An entry without an element has no reference text to store, so it is left out.
        if (!entry.element.IsSet()) return;
        ByteBuffer one;
        one.AppendTextZ(name.c_str());
        if (AppendElementRef(entry.element, one) <= 0) return;
        one.AppendTextZ(std::to_string(entry.kind).c_str());
        // Built from pointer and length, because the entry has zeros inside it and a plain C
        // string would stop after the name.
        entries.emplace_back(one.GetData(), one.GetLength());
    });
    std::size_t next = 0;
    const bool ok = WriteRecordSeries(kRecordLabels, [&](ByteBuffer& buffer, int&) {
        while (next < entries.size()) {
            const std::string& entry = entries[next];
            // This test has to come before the next one. An oversized entry would otherwise ask
            // for a new record each time, and with nothing written and more promised the series
            // would never end.
            if (entry.size() + kLabelEntrySlack > kRecordBuffer) {
                ++next;  // can never fit: not stored
                continue;
            }
            // Leaves without moving next, so the same entry opens the following record. With the
            // slack of 15, an entry of 40 bytes is added only while at least 55 bytes are free.
            if (buffer.GetLength() + entry.size() + kLabelEntrySlack > kRecordBuffer) return true;  // the next record takes it
            buffer.Append(entry.data(), static_cast<std::uint32_t>(entry.size()));
            ++next;
        }
        return false;
    });
    labels_->SetChanged(false);
    return ok;
}

// Adds the triples of one record to the registry and stops at an empty name, at the end of the
// buffer or at a triple that cannot be read; entries added before that stay. The answer is true in
// each case.
bool DocumentFileObject::ReadLabelRecords(const ByteBuffer& buffer)
{
    if (isExportCopy_ || !labels_) return true;
    std::uint32_t at = 0;
    for (;;) {
        TextString name;
        if (!ReadZ(buffer, at, name) || name.IsEmpty()) break;
        ElementRef element;
        TextString kind;
        if (!ReadElementRef(buffer, at, kStoreVersion, element) || !ReadZ(buffer, at, kind)) break;
        // The add is forced, so kTaken here means that the entry clashes and was stored all the
        // same. The alert tells the user, but no label is lost by loading.
        const int answer = labels_->Add(name, static_cast<std::uint32_t>(std::strtoul(kind.c_str(), nullptr, 10)), element, true);
        if (answer == LabelRegistry::kTaken) ShowAlert(AlertInfo, alertid::kLabelTaken, name.c_str());
    }
    return true;
}

// Writes the paragraphs of one part that are flagged in the cache back into the part's table, and
// tells whether at least one was written.
bool DocumentFileObject::FlushOpenParagraphs(int kind, Document document)
{
    TableCursor* part = PartOf(document);
    if (!part || !part->CanWrite() || !paragraphCache_) return false;
    bool wrote = false;
    int counter = 0;
    ElementRef ref;
    ref.Attach(part, 0, nullptr);
    ByteBuffer buffer;
    while (DocumentContext* context = paragraphCache_->NextOfContainer(counter, ref)) {
        if (context->IsDiscarded() || !context->TimeStampFlag() || IsReadOnly()) continue;
        const std::uint32_t length = ParagraphToken(ref, buffer);
        // For a kind other than 0 a paragraph longer than the record buffer is reported and passed
        // over. It keeps its flag, so a later flush meets it again.
        if (kind != 0 && length > kRecordBuffer) {
            ShowAlert(AlertWarning, alertid::kParagraphTooLargeToStore, kRecordBuffer, counter, length);
            continue;
        }
        buffer.SetLength(length);
        // The flag is taken off only after a successful write; a paragraph that could not be
        // written stays pending.
        if (!ref.WriteFrom(buffer)) continue;
        context->SetTimeStampFlag(false);
        wrote = true;
    }
    return wrote;
}

// Brings the part's table up to date first and then, for a part without flags, writes the records
// that changed and commits them together. A part flagged as front matter copy has its content
// copied into the "Abstract" part instead. Without a writable store or an open part nothing is
// written and the answer is false.
bool DocumentFileObject::SaveToStore(int kind, Document document, TagPropertyStore* tags, int commitMode)
{
    TableCursor* part = PartOf(document);
    if (!store_ || store_->IsReadOnly() || !part || IsDocumentPartClosed(document)) return false;
    AttachTagStore(tags);
    if (!IsReadOnly()) FlushOpenParagraphs(kind, document);
    const std::uint32_t flags = PartFlags(document);
    bool ok = true;
    if (flags == 0) {
        inSync_ = false;
        // Taken before the first record goes in, so that writing a copy (kind 3) can leave a store
        // that was unmodified marked as unmodified.
        const bool wasModified = store_->IsModified();
        ByteBuffer version;
        // LoadFromStore puts these bytes together low byte first, which gives 0x0002000C, and
        // refuses a database whose number is not kStoreVersion. The bytes here, those in
        // KeepCompanionStore and the constant have to change together.
        const unsigned char header[4] = {0x0C, 0x00, 0x02, 0x00};
        version.Append(header, 4);
        ok = store_->WriteSystemRecord(version, kRecordVersion, 0) && ok;
        if (properties_ && properties_->IsChanged()) {
            // Slot and offset live outside the writer, so each record goes on where the one before
            // it stopped.
            int slot = 0;
            std::uint32_t offset = 0;
            ok = WriteRecordSeries(kRecordProperties,
                                   [&](ByteBuffer& buffer, int&) {
                                       if (slot > DocumentProperties::kLastSlot) return false;
                                       if (!properties_->WriteRecord(buffer, slot, offset, 0)) return false;
                                       return slot <= DocumentProperties::kLastSlot;
                                   }) &&
                 ok;
            properties_->SetChanged(false);
        }
        ok = WriteLabelRecords() && ok;
        // A copy is written whole; a save marks what it wrote as saved.
        if (graphics_ && (graphics_->StoreRecordsPending() || kind == 3)) {
            ok = WriteRecordSeries(kRecordGraphics,
                                   [&](ByteBuffer& buffer, int& cursor) { return graphics_->WriteRecords(buffer, cursor, kind != 3); }) &&
                 ok;
            graphics_->ClearStorePending();
        }
        if (outline_ && outline_->IsChanged()) {
            ok = WriteRecordSeries(kRecordOutline,
                                   [&](ByteBuffer& buffer, int& cursor) {
                                       // The cursor tells how far the outline has been written.
                                       // The record that brings it up to Count answers false here
                                       // and is still stored, since the series writes the buffer
                                       // before it looks at the answer.
                                       return outline_->WriteRecords(*this, buffer, cursor, kStoreVersion) && cursor < outline_->Count();
                                   }) &&
                 ok;
            outline_->SetChanged(false);
        }
        if (formFields_ && formFields_->IsChanged()) {
            ok = WriteRecordSeries(kRecordFormFields,
                                   [&](ByteBuffer& buffer, int& cursor) { return formFields_->WriteRecords(buffer, cursor, *this); }) &&
                 ok;
            formFields_->SetChanged(false);
        }
        // A second series with its own pending test, which LoadFromStore reads after the first
        // one. A copy takes these records whole as well.
        if (graphics_ && (graphics_->ListenerRecordsPending() || kind == 3))
            ok = WriteRecordSeries(
                     kRecordGraphics2,
                     [&](ByteBuffer& buffer, int& cursor) { return graphics_->WriteListenerRecords(buffer, cursor, kind != 3); }) &&
                 ok;
        if (graphics_) graphics_->Flush();
        // Comes after all the record series, so that one commit takes them together.
        ok = store_->Commit(static_cast<int>(kStoreVersion), commitMode) && ok;
        if (kind == 3 && !wasModified) store_->SetModified(false);
    }
    if ((flags & kPartFrontMatterCopy) != 0) {
        TableCursor* abstract = FindPart("Abstract");
        if (!abstract) {
            // The part table is pointed at this store only while the missing part is created, and
            // then gets its former store back.
            KeyedTableStore* previous = parts_->Store();
            parts_->SetStore(store_.get());
            abstract = CreatePart("Abstract", nullptr);
            parts_->SetStore(previous);
        }
        // No commit follows on this path; the store is only marked as modified.
        if (abstract && CopyPartContent(abstract, part)) store_->SetModified(true);
    }
    return ok;
}

// ---- Reading the database -----------------------------------------------------------------

int DocumentFileObject::LoadFromStore(const FileSpec& path, const FileSpec& documentPath, int access, TagPropertyStore* tags,
                                      const TextString& displayName, bool skipRegistries)
{
    // Replaces whatever database is open: the old one is taken down, the new one opened and its
    // version checked, then come the parts, the graphics records and, unless skipped, the
    // registries.
    if (!parts_) MakeContainers();
    AttachTagStore(tags);
    if (store_) {
        // The graphics table's objects stand on the parts that go.
        graphics_.reset();
        // The parts go before the store is closed, because their cursors work on its tables. The
        // new table has no store until the version has been accepted.
        parts_ = std::make_unique<PartTable>(nullptr);
        store_->Close();
        store_.reset();
    }
    store_ = std::make_unique<KeyedTableStore>(pages_);
    // Access 1 opens the database and its parts for reading; other values open them for writing.
    const bool writable = access != 1;
    if (!store_->Open(path.GetText(), 1, writable ? 2 : 1, true)) {
        // A null store_ is how the other methods see that no database is open.
        store_.reset();
        ShowAlert(AlertWarning, alertid::kStoreCannotOpen, displayName.c_str());
        return kNotOpened;
    }
    ByteBuffer buffer;
    // Stays 0 when the version record is missing or shorter than four bytes, and the database is
    // then refused like one of an older version.
    std::uint32_t version = 0;
    if (store_->ReadSystemRecord(buffer, kRecordVersion, 0) && buffer.GetLength() >= 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer.GetData());
        // The low byte comes first: 0C 00 02 00 gives 12 + 2 * 65536 = 131084.
        version = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    if (version != kStoreVersion) {
        store_->Close();
        store_.reset();
        ShowAlert(AlertWarning, version < kStoreVersion ? alertid::kStoreOlder : alertid::kStoreNewer, displayName.c_str());
        return kNotOpened;
    }
    parts_->SetStore(store_.get());
    int cursor = 0;
    int index = 0;
    TextString name;
    // The names are collected first, so that no part is opened while the cursor is still walking
    // the tables.
    std::vector<std::string> names;
    while (store_->NextTable(cursor, index, name)) {
        ++cursor;
        // "Body_undo" is passed over by the test below. It asks for more than five characters, so
        // a table called just "_undo" would still count as a part.
        const std::string table = name.str();
        // An undo table belongs to its part; it is never a part itself.
        if (table.size() > 5 && table.compare(table.size() - 5, 5, "_undo") == 0) continue;
        names.push_back(table);
    }
    for (const std::string& table : names) {
        const int handle = parts_->NewPart();
        TableCursor* part = handle ? parts_->Part(handle) : nullptr;
        char query[600];
        std::snprintf(query, sizeof query, "TABLE=%s FIELD=T,V,0", table.c_str());
        // A table that does not open gives its handle back, and loading goes on with the others.
        if (!part || !part->Open(query, 1, writable ? 1 : 0)) parts_->Remove(handle);
    }
    // The graphics table's records name paragraphs of the parts just opened.
    DocumentGraphicsTable* graphics = GraphicsTable(true);
    const TextString parent = callbacks_ ? callbacks_->LatexParentPath() : TextString();
    // The batch opened here has to be ended on each way out from here on, the early return for the
    // style file included. Without a document path, as when CreateStore loads its copy, the
    // database path stands in.
    const std::uint32_t batch = graphics ? graphics->BeginBatch(documentPath.GetText().IsEmpty() ? path.GetText() : documentPath.GetText(),
                                                                parent, !isExportCopy_)
                                         : 0;
    if (graphics) {
        // The loops over record series end at a missing number or at the empty record that
        // WriteRecordSeries puts after the last one.
        for (int number = 0; store_->ReadSystemRecord(buffer, kRecordGraphics, number) && buffer.GetLength() > 0; ++number)
            if (!graphics->ReadRecords(buffer, kStoreVersion)) break;
        for (int number = 0; store_->ReadSystemRecord(buffer, kRecordGraphics2, number) && buffer.GetLength() > 0; ++number)
            if (!graphics->ReadListenerRecord(buffer, kStoreVersion)) break;
    }
    // When the registries are skipped, the properties, labels, outline, form fields and
    // environments stay as they were before the call.
    if (!skipRegistries) {
        for (int number = 0; store_->ReadSystemRecord(buffer, kRecordProperties, number) && buffer.GetLength() > 0; ++number)
            if (!properties_->ReadRecord(buffer, number, 0)) break;
        for (int number = 0; store_->ReadSystemRecord(buffer, kRecordLabels, number) && buffer.GetLength() > 0; ++number)
            ReadLabelRecords(buffer);
        if (outline_) {
            for (int number = 0; store_->ReadSystemRecord(buffer, kRecordOutline, number) && buffer.GetLength() > 0; ++number) {
                // The reader gets a copy of the number, so it may move its cursor without
                // disturbing the loop.
                int entryCursor = number;
                if (!outline_->ReadRecords(*this, buffer, entryCursor, kStoreVersion)) break;
            }
            outline_->SetChanged(false);
        }
        if (formFields_) {
            for (int number = 0; store_->ReadSystemRecord(buffer, kRecordFormFields, number) && buffer.GetLength() > 0; ++number)
                formFields_->ReadRecords(buffer, *this);
            formFields_->SetChanged(false);
        }
        // Reading the labels in has set the changed flag through Add. It is cleared here, or the
        // next save would write the whole series again for nothing.
        if (labels_) labels_->SetChanged(false);
        properties_->SetChanged(false);
        Status("Document read");
        environments_.SetLength(0);
        if (store_->ReadSystemRecord(buffer, kRecordEnvironments, 0)) {
            environments_.Append(buffer.GetData(), buffer.GetLength());
            std::uint32_t at = 0;
            TextString envName;
            TextString envText;
            TextString envKind;
            // The record holds triples of name, text and kind number; an empty name or a broken
            // triple ends the walk.
            while (ReadZ(environments_, at, envName) && !envName.IsEmpty() && ReadZ(environments_, at, envText) &&
                   ReadZ(environments_, at, envKind))
                RegisterEnvironment(envName, envText, std::atoi(envKind.c_str()), tags);
        }
        if (tags) {
            // The slots stand on the properties, so the property records must have been read by
            // now.
            DocumentStyleSlots slots(*properties_);
            // As at import: only the author's No to a question stops it.
            if (!tags->LoadStyleFile(slots, true) && tags->LoadDeclined()) {
                // The database stays open with this answer; only the style file was declined.
                if (graphics) graphics->EndBatch(batch);
                return kStyleFileFailed;
            }
        }
    }
    if (graphics) graphics->EndBatch(batch);
    return kOpenedFromStore;
}

// ---- Files beside the document ------------------------------------------------------------

bool DocumentFileObject::KeepCompanionStore(const FileSpec& firstCompanion, const FileSpec& storeFile)
{
    if (firstCompanion.GetText().IsEmpty()) return true;
    // A companion the document does not ask for is removed, so that OpenFromCompanion cannot take
    // up an outdated one later.
    if (!properties_ || (properties_->Flags() & kKeepCompanion) == 0) {
        if (FileExists(firstCompanion)) DeletePath(firstCompanion);
        return true;
    }
    // The working file holds only what was committed: bring it up to date.
    if (store_ && !store_->IsReadOnly()) {
        ByteBuffer version;
        const unsigned char header[4] = {0x0C, 0x00, 0x02, 0x00};
        version.Append(header, 4);
        store_->WriteSystemRecord(version, kRecordVersion, 0);
        store_->Commit(static_cast<int>(kStoreVersion), 2);
    }
    // File times matter here: OpenFromCompanion passes over a writable companion that is older
    // than its document.
    TouchFile(storeFile, false);
    return CopyFileWhole(storeFile, firstCompanion);
}

// Moves the open database to another file and keeps its modified mark as it was, since neither the
// commit nor the move is a save of the document.
bool DocumentFileObject::MoveStoreTo(Document, TagPropertyStore*, const FileSpec& newPath)
{
    if (!store_ || !store_->IsOpen()) return false;
    const bool modified = store_->IsModified();
    // Only what is in the working file moves: bring it up to date first.
    if (!store_->IsReadOnly()) store_->Commit(static_cast<int>(kStoreVersion), 2);
    const bool moved = store_->SaveAs(newPath.GetText(), 1, 2, true);
    if (!moved) DeletePath(newPath);  // the store stays open on its old file
    store_->SetModified(modified);
    return moved;
}

// Saves into the working database first and then copies that file as a whole, so target is
// replaced only after a successful save.
bool DocumentFileObject::CopyStoreTo(int kind, Document document, TagPropertyStore* tags, const FileSpec& target, bool clearReadOnly)
{
    const int mode = openMode_;
    // The mode is 2 only during the preparation and the save. It is put back before the result is
    // looked at, so a failed save leaves it as it was.
    if (clearReadOnly) openMode_ = 2;
    PrepareGraphicsSave(kind, kind == kSaveCopy ? 0 : 4);
    const bool saved = SaveToStore(kind, document, tags, 2);
    openMode_ = mode;
    if (!saved || !store_) return false;
    return CopyFileWhole(FileSpec(store_->PathText()), target);
}

// Makes this object a working copy of the source: the source writes its database to a temporary
// path, and that file is opened here.
bool DocumentFileObject::CreateStore(DocumentFileObject& source, TagPropertyStore* tags, Document document, const FileSpec& tempFolder)
{
    TextString folder = tempFolder.GetText();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/') folder += '/';
    // Tries lwx0000.dbf to lwx9999.dbf and takes the first name not in use. If a temporary path is
    // already set, the loop does not run and that path is used again.
    for (int n = 0; n < 10000 && tempStorePath_.GetText().IsEmpty(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "lwx%04d.dbf", n);
        FileSpec candidate(TextString::ConcatText(folder, name));
        if (!FileExists(candidate)) tempStorePath_ = candidate;
    }
    if (tempStorePath_.GetText().IsEmpty() || !source.CopyStoreTo(3, document, tags, tempStorePath_, false)) return false;
    MakeContainers();
    // The copy works with the source's tags, whose screen-tag file is
    // already read: the database is opened without reading it again.
    if (LoadFromStore(tempStorePath_, FileSpec(), 2, nullptr, tempStorePath_.GetText(), false) != kOpenedFromStore) return false;
    // Loading was done without tags, so they are attached only now.
    AttachTagStore(tags);
    return true;
}

// Works on files only and opens no database, so the answer is kNotOpened even after a Yes. The
// document file then holds the emergency copy, ready to be read as the document.
int DocumentFileObject::CheckEmergencyCopy(const FileSpec& documentPath, const FileSpec& secondCompanion, const FileSpec& firstCompanion)
{
    const FileSpec emergency = WithExtension(documentPath, ".dmp");
    // The emergency copy is measured against the first companion if there is one, otherwise
    // against the document. It is offered when it is not older, or when neither of them exists.
    const FileSpec& base = (!firstCompanion.GetText().IsEmpty() && FileExists(firstCompanion)) ? firstCompanion : documentPath;
    if (!FileExists(emergency) || (FileExists(base) && CompareFileModTimes(emergency, base) < 0)) return kNotOpened;
    if (ShowAlert(AlertAskYesNo, alertid::kUseEmergencyCopy, documentPath.DisplayText().c_str()) != AlertAnswer::kYes) return kNotOpened;
    // The document is replaced only when its previous version is kept.
    if (FileExists(documentPath) && !CopyFileWhole(documentPath, WithExtension(documentPath, ".bak"))) return kNotOpened;
    if (!CopyFileWhole(emergency, documentPath)) return kNotOpened;
    // Both companions hold the state before the recovery. If they stayed, one of them could be
    // opened in place of the recovered document.
    if (!firstCompanion.GetText().IsEmpty()) DeletePath(firstCompanion);
    if (!secondCompanion.GetText().IsEmpty()) DeletePath(secondCompanion);
    return kNotOpened;
}

// On a Yes the second companion takes the place of the first and is opened like one. Both names
// must be given, and the second must not be older than the first or, without a first, than the
// document.
int DocumentFileObject::CheckBackupStore(const FileSpec& documentPath, const FileSpec& secondCompanion, const FileSpec& firstCompanion,
                                         const FileSpec& storePath, TagPropertyStore* tags)
{
    if (firstCompanion.GetText().IsEmpty() || secondCompanion.GetText().IsEmpty()) return kNotOpened;
    const FileSpec& base = FileExists(firstCompanion) ? firstCompanion : documentPath;
    if (!FileExists(secondCompanion) || (FileExists(base) && CompareFileModTimes(secondCompanion, base) < 0)) return kNotOpened;
    if (ShowAlert(AlertAskYesNo, alertid::kUseBackupStore, secondCompanion.DisplayText().c_str()) != AlertAnswer::kYes) return kNotOpened;
    if (FileExists(firstCompanion)) DeletePath(firstCompanion);
    if (!MoveFileTo(secondCompanion, firstCompanion)) return kNotOpened;
    // This still makes its own comparison with the document, so the answer can be kNotOpened after
    // the move.
    return OpenFromCompanion(documentPath, firstCompanion, storePath, tags);
}

// Opens the first companion through a copy at storePath, unless the document is newer and should
// be read instead.
int DocumentFileObject::OpenFromCompanion(const FileSpec& documentPath, const FileSpec& firstCompanion, const FileSpec& storePath,
                                          TagPropertyStore* tags)
{
    if (firstCompanion.GetText().IsEmpty() || !FileExists(firstCompanion)) return kNotOpened;
    // Bits of 1 mean a writable companion older than the document, which is left alone; 3 opens
    // for writing. With 4 among them it is opened for reading whatever its age.
    const int bits = CompareFiles(firstCompanion, documentPath);
    const bool readOnly = (bits & 0x4) != 0;
    const bool noDocument = documentPath.GetText().IsEmpty();
    if (!readOnly && !noDocument && (bits & 0x2) == 0) return kNotOpened;  // older than the document: the document is read instead
    // Worked on as a copy; a read-only companion gives a read-only copy.
    // Copied over the working file in place: its name stays held.
    if (!CopyFileTo(firstCompanion, storePath)) return readOnly ? kStoreReadOnlyFailed : kNotOpened;
    if (readOnly) SetFileWritable(storePath, 0);
    const int answer = LoadFromStore(storePath, documentPath, readOnly ? 1 : 2, tags, firstCompanion.GetText(), tags == nullptr);
    if (answer == kNotOpened) {
        // The copy may have been made read-only above, so it is made writable before it is
        // emptied. Emptying keeps the file and with it the name; it is deleted only when emptying
        // fails.
        SetFileWritable(storePath, kAccessWrite);
        if (!EmptyExistingFile(storePath)) DeletePath(storePath);
        return readOnly ? kStoreReadOnlyFailed : kNotOpened;
    }
    return answer;
}
