// The document file object: construction, the parts and their bindings,
// the modified and read-only state, element handles and the properties.
#include "DocumentFileObject.h"

#include <cstdio>
#include <cstring>

#include "AppAlerts.h"
#include "FileUtil.h"
#include "ParagraphTagRules.h"
#include "TagPropertyStore.h"
#include "TokenText.h"
#include "settings/IniDbase.h"
#include "store/KeyedTableStore.h"
#include "store/TableCursor.h"

namespace {

// Sub-document parts are numbered once for the whole program run.
int gSubDocumentCounter = 0;


// The document file object ties a store to its parts, and parts to the documents that show them.
// MakeContainers has to run before parts or element handles can be used; until then the lookups
// answer null, 0 or false. OpenPart finds or makes a part, fills it if it is empty and binds it to
// a document, after which the other calls reach it through PartOf. Element handles are numbers
// into one table of references, each standing on a part's cursor, so both ReleaseDocument and
// Reset clear the references before the parts they stand on.
constexpr const char* kPartQuery = "TABLE=%s FIELD=T,V,0";
constexpr int kTrimSettingSection = 706;
constexpr int kTrimReportKey = 718;
constexpr int kCacheSizeKey = 713;
constexpr int kDefaultCacheSize = 100;
// Default-tag properties of a new empty part.

}  // namespace

DocumentFileCallbacks::~DocumentFileCallbacks() = default;
DocumentFormFields::~DocumentFormFields() = default;


DocumentFileObject::DocumentFileObject(PagedStore& pages, KeyedTableStore* sharedStore, bool exportCopy, DocumentFileCallbacks* callbacks)
    : pages_(pages), sharedStore_(sharedStore), isExportCopy_(exportCopy), callbacks_(callbacks)
{
    // An export copy gets no labels, outline or form fields, so code that uses them has to test
    // for null.
    if (isExportCopy_) return;
    labels_ = std::make_unique<LabelRegistry>();
    outline_ = std::make_unique<ElementIndex>();
    // The factory receives this object while it is still being built: there are no parts and no
    // element handles yet.
    if (Services().formFieldsFactory) formFields_ = Services().formFieldsFactory(*this);
}

DocumentFileObject::~DocumentFileObject() { Reset(); }

void DocumentFileObject::SetSettings(IniDbase* settings)
{
    settings_ = settings;
    int report = 0;
    reportTrim_ = ReadSetting(kTrimSettingSection, kTrimReportKey, report) && report != 0;
    int cacheSize = 0;
    // Settings may arrive before or after the containers are made. Here a size that is missing or
    // not positive sets the default again.
    if (paragraphCache_)
        paragraphCache_->SetSizeSetting(ReadSetting(kTrimSettingSection, kCacheSizeKey, cacheSize) && cacheSize > 0 ? cacheSize
                                                                                                                    : kDefaultCacheSize);
}

// Settings are the user's where the user has set them, else the machine's
// (a hive code of 0 would name no hive at all and read nothing).
bool DocumentFileObject::ReadSetting(int section, int key, int& out) const
{
    return settings_ != nullptr && settings_->GetInt(section, key, out, RegistryStore::kHiveUserThenMachine);
}

bool DocumentFileObject::ReadSettingText(int section, int key, TextString& out) const
{
    return settings_ != nullptr && settings_->GetString(section, key, out, RegistryStore::kHiveUserThenMachine);
}

void DocumentFileObject::Status(const TextString& text) const
{
    if (callbacks_ && !isExportCopy_) callbacks_->ShowStatus(text);
}

void DocumentFileObject::MakeContainers()
{
    elementRefs_ = std::make_unique<ElementRefTable>();
    paragraphCache_ = std::make_unique<ParagraphCache>();
    int cacheSize = 0;
    // Covers settings that were given before the cache existed. Without a positive size the cache
    // keeps the one it was made with.
    if (ReadSetting(kTrimSettingSection, kCacheSizeKey, cacheSize) && cacheSize > 0) paragraphCache_->SetSizeSetting(cacheSize);
    properties_ = std::make_unique<DocumentProperties>();
    // The part table starts without a store, and CreatePart returns null until one is set.
    parts_ = std::make_unique<PartTable>(nullptr);
}

// The destructor calls this as well, so it must bear being run twice: each member is tested or can
// be reset again without effect.
void DocumentFileObject::Reset()
{
    // Pending changes are freed while the part table still exists, since FreePending needs each
    // part's cursor.
    if (parts_) {
        for (int h = parts_->NextHandle(0); h != 0; h = parts_->NextHandle(h))
            if (TableCursor* part = parts_->Part(h)) FreePending(part);
    }
    if (!isExportCopy_) {
        formFields_.reset();
        labels_.reset();
        outline_.reset();
    }
    if (!tempStorePath_.GetText().IsEmpty()) {
        DeletePath(tempStorePath_);
        // Clearing the path keeps a second run from deleting whatever may stand at that place by
        // then.
        tempStorePath_ = FileSpec();
    }
    earlierUndo_.clear();
    pending_.clear();
    graphics_.reset();
    ordinalCursor_.reset();
    ordinal_ = 0;
    paragraphCache_.reset();
    properties_.reset();
    // References free their slots on their parts' cursors: they go before
    // the part table, which destroys the cursors.
    elementRefs_.reset();
    parts_.reset();
    // The store is closed after the parts, whose cursors were opened on it.
    if (store_) {
        store_->Close();
        store_.reset();
    }
}

void DocumentFileObject::AttachTagStore(TagPropertyStore* tags)
{
    if (tags == tags_) return;
    tags_ = tags;
    // The rules hold a reference to the tag store and must be replaced with it. A null store
    // leaves no rules at all.
    tagRules_.reset(tags ? new ParagraphTagRules(*tags) : nullptr);
}

TagProperties* DocumentFileObject::DocumentTags() { return tags_; }

// ---- Parts ----------------------------------------------------------------

TableCursor* DocumentFileObject::FindPart(const char* name) const
{
    if (!parts_) return nullptr;
    const int handle = parts_->FindPart(name);
    return handle ? parts_->Part(handle) : nullptr;
}

TableCursor* DocumentFileObject::OpenPartTable(const char* name, KeyedTableStore* store, int* outHandle)
{
    KeyedTableStore* previous = parts_->Store();
    // NewPart uses the table's current store, so the wanted one is set just for that call and the
    // previous one is put back before anything can fail.
    parts_->SetStore(store);
    const int handle = parts_->NewPart();
    parts_->SetStore(previous);
    // The handle is handed out even when opening the part fails below, so a handle other than 0
    // does not mean the part is usable.
    if (outHandle) *outHandle = handle;
    TableCursor* part = handle ? parts_->Part(handle) : nullptr;
    if (!part) return nullptr;
    char query[600];
    // For the name "MAIN" the query reads "TABLE=MAIN FIELD=T,V,0".
    std::snprintf(query, sizeof query, kPartQuery, name);
    if (!part->Open(query, 1, 1)) return nullptr;  // the entry stays in the table, unopened
    return part;
}

TableCursor* DocumentFileObject::CreatePart(const char* name, int* outHandle)
{
    if (!parts_ || !parts_->Store()) return nullptr;
    KeyedTableStore* store = parts_->Store();
    // The state must be read before the part is opened; afterwards a change made earlier could not
    // be told from one caused by the opening.
    const bool wasModified = store->IsModified();
    TableCursor* part = OpenPartTable(name, store, outHandle);
    if (part && !wasModified) store->SetModified(false);  // making a part does not change the document
    return part;
}

TextString DocumentFileObject::DefaultTagFor(TagPropertyStore* tags, std::uint32_t flags) const
{
    TextString name;
    if (!tags) return name;
    int property = TagProp::kDefaultTagName;
    // kPartTagSecond matters only together with kPartTagBody. Without the latter the plain default
    // tag is used.
    if ((flags & kPartTagBody) != 0) property = (flags & kPartTagSecond) != 0 ? TagProp::kSettingsTagB : TagProp::kSettingsTagA;
    tags->GetDefaultText(property, name);
    return name;
}

bool DocumentFileObject::WriteEmptyParagraph(TableCursor* part, const TextString& tag)
{
    ByteBuffer header;
    TaggedStreamWriter writer(&header);
    if (!writer.BeginParagraph(kHeaderTextPara, tag.c_str())) return false;
    ElementRef ref;
    if (!ref.Attach(part, 0, nullptr)) return false;
    ref.MoveLast();
    return ref.InsertAndWrite(header, false, false);
}

bool DocumentFileObject::OpenPart(Document document, TagPropertyStore* tags, std::uint32_t flags)
{
    if (!parts_) return false;
    std::uint32_t bound = 0;
    // A document that is already bound keeps its part and its flags; the tags and flags given now
    // are not looked at.
    if (parts_->PartOfDocument(document, bound) != 0) return true;
    AttachTagStore(tags);
    KeyedTableStore* previous = parts_->Store();
    // Flags of 0 mean the main text in the document's own store; any others mean a sub-document in
    // the shared store. This has to be set before CreatePart, which works on the table's current
    // store.
    parts_->SetStore(flags != 0 ? sharedStore_ : store_.get());
    char name[32] = "MAIN";
    // The first sub-document of the run is "BIN0001". Four digits are a minimum width, so number
    // 10000 simply gives a longer name.
    if (flags != 0) std::snprintf(name, sizeof name, "BIN%04d", ++gSubDocumentCounter);
    int handle = parts_->FindPart(name);
    TableCursor* part = handle ? parts_->Part(handle) : CreatePart(name, &handle);
    bool ok = part != nullptr;
    if (ok && (flags & kPartFrontMatterCopy) != 0) {
        // A document without an "Abstract" part is no error: the new part stays empty and gets its
        // paragraph below.
        if (TableCursor* abstract = FindPart("Abstract")) ok = CopyPartContent(part, abstract);
    }
    // The check comes after the copy so that a copied part without records also ends up with one
    // paragraph.
    if (ok && part->RecordCount(0) == 0) ok = WriteEmptyParagraph(part, DefaultTagFor(tags, flags));
    parts_->SetStore(previous);
    if (!ok) return false;
    // Binding comes last, so a part that could not be made or filled is never found through the
    // document.
    return parts_->BindDocument(document, flags, handle);
}

// The result is 0 for the main text and also for a document with no part, so it cannot tell the
// two apart.
std::uint32_t DocumentFileObject::PartFlags(Document document) const
{
    std::uint32_t flags = 0;
    if (parts_) parts_->PartOfDocument(document, flags);
    return flags;
}

TableCursor* DocumentFileObject::PartOf(Document document) const
{
    if (!parts_) return nullptr;
    std::uint32_t flags = 0;
    const int handle = parts_->PartOfDocument(document, flags);
    return handle ? parts_->Part(handle) : nullptr;
}

bool DocumentFileObject::CopyPartContent(TableCursor* target, TableCursor* source)
{
    // The target is emptied before anything is read, so source and target must be different parts.
    // If an insertion fails later, the target keeps the records copied so far.
    if (!target || !source || !target->Truncate()) return false;
    ElementRef from;
    ElementRef to;
    if (!from.Attach(source, 0, nullptr) || !to.Attach(target, 0, nullptr)) return false;
    ByteBuffer buffer;
    for (bool more = from.MoveFirst(); more; more = from.MoveNext()) {
        const std::uint32_t length = from.ReadInto(buffer);
        // The buffer is used again for each record, and SetLength brings it to the size of the one
        // just read.
        buffer.SetLength(length);
        to.MoveLast();
        if (!to.InsertAndWrite(buffer, false, false)) return false;
    }
    return true;
}

bool DocumentFileObject::ApplyForDocument(Document document, int command, std::uint32_t& flags)
{
    return ApplyToPart(PartOf(document), command, flags);
}

bool DocumentFileObject::ReleaseDocument(Document document, std::uint32_t flags)
{
    TableCursor* part = PartOf(document);
    if (!part) return false;
    // Everything that refers to the part is removed first, because the unbinding at the end takes
    // its cursor away.
    if (outline_) outline_->RemoveContainer(part);
    if (labels_) labels_->RemoveIf([part](const TextString&, const LabelRegistry::Entry& e) { return e.element.Container() == part; });
    if (formFields_) formFields_->RemoveContainer(part);
    if (graphics_) graphics_->RemovePart(part);
    if (ordinalCursor_ && ordinalCursor_->Container() == part) {
        ordinalCursor_.reset();
        ordinal_ = 0;
    }
    FreePending(part);
    if (paragraphCache_) paragraphCache_->DropContainer(part);
    // Handles still standing in the part lose their place: the part's
    // cursor, which holds their slots, goes with the binding.
    if (elementRefs_)
        for (int h = elementRefs_->NextHandle(0); h != 0; h = elementRefs_->NextHandle(h))
            if (ElementRef* ref = elementRefs_->Ref(h); ref && ref->Container() == part) ref->Release();
    // Unless one of these bits is given, the part's tables are not dropped and only the binding
    // goes.
    if ((flags & (2u | kPartFrontMatterCopy)) != 0) part->DropTables();
    return parts_->UnbindDocument(document);
}

// ---- State ----------------------------------------------------------------

bool DocumentFileObject::IsModified(Document document)
{
    // A null document asks about the whole file: the store or any of its parts.
    if (document == nullptr) return (store_ && store_->IsModified()) || (parts_ && parts_->AnyModified());
    std::uint32_t flags = 0;
    const int handle = parts_ ? parts_->PartOfDocument(document, flags) : 0;
    if (handle) {
        TableCursor* part = parts_->Part(handle);
        if (!part->CanWrite()) return false;
        if (part->IsModified()) return true;
    } else if (IsReadOnly()) {
        return false;
    }
    // A sub-document answers for its own part alone. Only the main text goes on to the store's
    // mark.
    if (flags != 0) return false;
    // Without a computation link there are no computation definitions
    // that could have changed.
    return store_ && store_->IsModified();
}

bool DocumentFileObject::ResetModified(Document document)
{
    // With a document given, only its part is cleared. The store's mark stays, so IsModified can
    // still be true for the main text.
    if (document != nullptr) {
        TableCursor* part = PartOf(document);
        return part && part->ClearModified();
    }
    if (store_) store_->SetModified(false);
    if (parts_) parts_->ClearModified();
    if (properties_) properties_->SetChanged(false);
    return true;
}

// The result tells whether a part was marked. On false the change is still recorded, on the store,
// if there is one.
bool DocumentFileObject::MarkModifiedElement(int handle)
{
    ElementRef* ref = Element(handle);
    if (ref && ref->Container()) {
        ref->Container()->SetModified();
        return true;
    }
    if (store_) store_->SetModified(true);
    return false;
}

bool DocumentFileObject::IsReadOnly() { return openMode_ == 1 || (store_ && store_->IsReadOnly()); }

// This is not the opposite of IsReadOnly: without a store it is false, and it does not look at the
// open mode.
bool DocumentFileObject::IsStoreWritable() const { return store_ && !store_->IsReadOnly(); }

// A null container and a part bound to no document both count as open, except in an export copy,
// where everything is closed.
bool DocumentFileObject::IsContainerClosed(const TableCursorBase* container) const
{
    if (isExportCopy_) return true;
    if (!container || !parts_) return false;
    Document document = nullptr;
    std::uint32_t flags = 0;
    return parts_->DocumentOfPart(container, document, flags) && (flags & kPartClosed) != 0;
}

bool DocumentFileObject::IsPartClosed(int handle) const
{
    if (isExportCopy_) return true;
    ElementRef* ref = Element(handle);
    return ref && IsContainerClosed(ref->Container());
}

bool DocumentFileObject::IsDocumentPartClosed(Document document) const { return isExportCopy_ || (PartFlags(document) & kPartClosed) != 0; }

// Parts kept in the shared store give false here, although they belong to the same part table.
bool DocumentFileObject::InOwnStore(const TableCursorBase* container) const
{
    return container && store_ && container->Store() == store_.get();
}

// There is one lock for the whole object and the first argument is ignored. After a begin with
// kind 3, a begin with 5 and an end with 5 both return false, and only an end with 3 opens the
// lock.
bool DocumentFileObject::BeginEdit(int, int kind)
{
    if (editLock_ != 0) return false;
    editLock_ = kind;
    return true;
}

bool DocumentFileObject::EndEdit(int, int kind)
{
    if (editLock_ != kind) return false;
    editLock_ = 0;
    return true;
}

// ---- Properties -------------------------------------------------------------

void DocumentFileObject::CopyPropertiesTo(DocumentProperties& target) const
{
    if (properties_) target.Assign(*properties_);
}

std::uint32_t DocumentFileObject::SetProperties(const DocumentProperties& source)
{
    if (!properties_) return 0;
    properties_->Assign(source);
    if (!IsReadOnly() && store_) store_->SetModified(true);
    if (!graphics_) return 0;  // no graphics table: no graphics-save flags
    // The graphics-save flags: slot 75, with 0x40 when the database is
    // kept beside the document; the table's own low bits stay.
    const void* data = nullptr;
    int value = 0;
    int kind = 0;
    std::uint32_t flags = properties_->GetSlot(75, data, value, kind) ? static_cast<std::uint32_t>(value) : 0;
    if ((properties_->Flags() & kKeepCompanion) != 0) flags |= DocumentGraphicsTable::kPendingFullSave;
    const std::uint32_t old = graphics_->Flags();
    // MarkFullSave runs only when the bit goes from off to on, so setting the properties again
    // does not repeat it.
    if ((old & DocumentGraphicsTable::kPendingFullSave) == 0 && (flags & DocumentGraphicsTable::kPendingFullSave) != 0)
        graphics_->MarkFullSave();
    // The low five bits come from the table and the rest from the properties: a new value of 0x25
    // over an old one of 0x43 gives 0x23.
    flags = (flags & ~0x1Fu) | (old & 0x1Fu);
    graphics_->SetFlags(flags);
    return flags;
}

// ---- Element handles ----------------------------------------------------------

int DocumentFileObject::NewElement(const ElementRef* from)
{
    if (!elementRefs_) return 0;
    const int handle = elementRefs_->Add(0);
    if (handle && from) elementRefs_->Ref(handle)->Assign(*from);
    return handle;
}

// Handle 0 is ignored, so OpenCursor can free its handle after a failure even if NewElement gave
// none.
void DocumentFileObject::FreeElement(int handle)
{
    if (elementRefs_ && handle > 0) elementRefs_->Remove(handle);
}

ElementRef* DocumentFileObject::Element(int handle) const { return elementRefs_ && handle > 0 ? elementRefs_->Ref(handle) : nullptr; }

bool DocumentFileObject::SetElement(int handle, const ElementRef& ref)
{
    ElementRef* target = Element(handle);
    if (!target || !ref.IsSet()) return false;
    target->Assign(ref);
    // The handle has already taken the new place when Seek runs, so a false result from here does
    // not mean it still stands at the old one.
    return target->Seek();
}

TableCursor* DocumentFileObject::PartOfHandle(int handle) const
{
    ElementRef* ref = Element(handle);
    // The cast is unchecked and relies on handles standing on TableCursor parts only.
    return ref ? static_cast<TableCursor*>(ref->Container()) : nullptr;
}
