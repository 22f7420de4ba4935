/*
 * Routes plot file requests to the store of the document they belong to. SplitKey finds the store
 * in a shared list by the name before the dash, the store does the file work on the entry key, and
 * JoinKey rebuilds the full key where the entry may have changed. CreateStore must run for a
 * document first and also sets up the file registry; ResolvePlotKey can then turn a path or
 * another document's key into a key of that store. After DeleteStore, keys carrying that store's
 * name no longer resolve, and keyed calls return their empty result.
 */
#include "PlotAttrMapper.h"

#include <algorithm>

#include "FileUtil.h"
#include "MupadPlotFileStore.h"
#include "PlotFileRegistry.h"

// The key is only read here, so operations that must hand back a changed key split and rejoin it
// themselves. Result is deduced from none, so callers pass a typed value such as std::string() or
// false.
template <typename Result, typename Operation>
Result PlotAttrMapper::OnEntry(const std::string& key, Result none, Operation operation) const
{
    std::string entryKey;
    MupadPlotFileStore* store = nullptr;
    return SplitKey(key, entryKey, store) ? operation(*store, entryKey) : none;
}

PlotAttrMapper::PlotAttrMapper() : DocumentPlotHandler(kEngineKind) {}

PlotAttrMapper::~PlotAttrMapper()
{
    // Members are destroyed in reverse order of declaration, which would take the registry before
    // the stores. Clearing the stores here lets them go while the registry still exists.
    stores_.clear();
    // The global pointer is reset only if it is this object's registry; another registry set since
    // then stays in place.
    if (PlotFileRegistry::Global() == registry_.get()) PlotFileRegistry::SetGlobal(nullptr);
}

PlotAttrMapper& PlotAttrMapper::Instance()
{
    // Never deleted before the end of the program: documents may close
    // while static objects go.
    static PlotAttrMapper* mapper = [] {
        auto* made = new PlotAttrMapper();
        SetDocumentPlotHandler(kEngineKind, made);
        return made;
    }();
    return *mapper;
}

bool PlotAttrMapper::SplitKey(const std::string& key, std::string& entryKey, MupadPlotFileStore*& store) const
{
    store = nullptr;
    entryKey.clear();
    // The first dash separates the parts, so an entry key may contain dashes but a store name may
    // not: "a1-b-2" gives store "a1" and entry key "b-2".
    const std::size_t dash = key.find('-');
    if (dash == std::string::npos) return false;
    const std::string name = key.substr(0, dash);
    for (const auto& s : stores_)
        if (s->Name() == name) {
            store = s.get();
            break;
        }
    entryKey = key.substr(dash + 1);
    // On false the outputs may still be partly filled: "a1-" sets the store but leaves the entry
    // key empty, so callers must go by the result.
    return store && !entryKey.empty();
}

std::string PlotAttrMapper::JoinKey(const MupadPlotFileStore* store, const std::string& entryKey)
{
    // A null store or empty entry key gives an empty key, never a half-built one such as "a1-".
    return store && !entryKey.empty() ? store->Name() + "-" + entryKey : std::string();
}

MupadPlotFileStore* PlotAttrMapper::StoreOf(const DocumentGraphics* graphics) const
{
    for (const auto& s : stores_)
        if (graphics && s->Owner() == graphics) return s.get();
    return nullptr;
}

bool PlotAttrMapper::CreateStore(int, DocumentGraphics* graphics, const std::string& documentPath, int documentKind)
{
    // A graphics table has at most one store; a second request fails and leaves the first
    // untouched.
    if (!graphics || StoreOf(graphics)) return false;
    if (!registry_) {
        registry_ = std::make_unique<PlotFileRegistry>();
        PlotFileRegistry::SetGlobal(registry_.get());
    }
    TextString name;
    // The counter only goes up, even after a store is deleted, so its numbers are not used twice
    // while the mapper lives.
    MakeUniqueName(name, ++storeCounter_);
    stores_.push_back(std::make_unique<MupadPlotFileStore>(graphics, documentPath, documentKind, name.str()));
    return true;
}

void PlotAttrMapper::DeleteStore(int, DocumentGraphics* graphics)
{
    // Testing graphics inside the predicate makes a null pointer match nothing, even a store
    // without an owner.
    const auto found = std::find_if(stores_.begin(), stores_.end(), [&](const auto& s) { return graphics && s->Owner() == graphics; });
    if (found == stores_.end()) return;
    (*found)->ResetTransient();
    stores_.erase(found);
}

bool PlotAttrMapper::ResolvePlotKey(int, std::string& key, bool isAlias, DocumentGraphics* document)
{
    // Three kinds of key are handled in turn: an alias, a file the target store already knows, and
    // any other path, which gets a new entry. Every failing path returns before key is assigned,
    // so the caller keeps its old key.
    MupadPlotFileStore* target = StoreOf(document);
    if (!document || !target) return false;
    if (isAlias) {
        // The entry key stays; the store becomes this document's.
        const std::string entryKey = MupadPlotFileStore::EntryKeyOf(key);
        if (entryKey.empty() || key.find('-') == std::string::npos) return false;
        // The entry is prepared in the target store before the key is pointed at it. An alias
        // "a1-k7" taken into the document of store "a2" becomes "a2-k7".
        target->EnsureSlot0(entryKey);
        key = JoinKey(target, entryKey);
        return true;
    }
    if (key.empty()) return false;
    // A file the store made for a new plot is that plot's entry's.
    const std::string own = target->EntryKeyOfPath(key);
    if (!own.empty()) {
        key = JoinKey(target, own);
        return true;
    }
    const ElementRef* element = document->CurrentElement();
    // Without a current element the last argument is true, which tells the store that the entry
    // has no element to belong to.
    const int handle = target->NewEntryForFile(element, key, 0, element == nullptr);
    if (handle < 0) return false;
    key = JoinKey(target, target->KeyOf(handle));
    return true;
}

bool PlotAttrMapper::ReleaseWorkingFile(int, const std::string& key)
{
    std::string entryKey;
    MupadPlotFileStore* store = nullptr;
    // Unlike ClearWorkingFile, this reports false for an entry the store does not know instead of
    // passing the request on.
    if (!SplitKey(key, entryKey, store) || store->HandleOf(entryKey) < 0) return false;
    store->ClearWorkingFile(entryKey);
    return true;
}

void PlotAttrMapper::ParkWorkingFile(int currentKind, std::string& key)
{
    std::string entryKey;
    MupadPlotFileStore* store = nullptr;
    if (currentKind == kEngineKind || !SplitKey(key, entryKey, store)) return;
    // The store gets entryKey as a variable, and the key is rebuilt from it afterwards, so a
    // change of entry reaches the plot. UnparkWorkingFile is the counterpart and does the same.
    store->ReleaseForMode(entryKey, 0);
    key = JoinKey(store, entryKey);
}

void PlotAttrMapper::UnparkWorkingFile(int currentKind, std::string& key)
{
    std::string entryKey;
    MupadPlotFileStore* store = nullptr;
    if (currentKind == kEngineKind || !SplitKey(key, entryKey, store)) return;
    store->RestoreFromSlot5(entryKey, 0);
    key = JoinKey(store, entryKey);
}

std::string PlotAttrMapper::PathTextForKey(std::string& key, bool& copied)
{
    copied = false;
    std::string entryKey;
    MupadPlotFileStore* store = nullptr;
    if (!SplitKey(key, entryKey, store)) return {};
    std::string text = store->PathTextForKey(entryKey, 0, copied);
    key = JoinKey(store, entryKey);
    return text;
}

std::string PlotAttrMapper::DocumentPathText(const std::string& key)
{
    return OnEntry(key, std::string(), [](MupadPlotFileStore& s, const std::string& k) { return s.DocumentPathText(k); });
}

bool PlotAttrMapper::WorkingFileTime(const std::string& key, std::int64_t& time)
{
    return OnEntry(key, false, [&](MupadPlotFileStore& s, const std::string& k) { return s.SlotTime(k, 0, time); });
}

bool PlotAttrMapper::EditCopyTime(const std::string& key, std::int64_t& time)
{
    return OnEntry(key, false, [&](MupadPlotFileStore& s, const std::string& k) { return s.EditCopyTime(k, time); });
}

// ---- Keyed operations -------------------------------------------------------------------------


std::string PlotAttrMapper::WorkingPath(std::string& key)
{
    return OnEntry(key, std::string(), [](MupadPlotFileStore& s, const std::string& k) { return s.WorkingPath(k); });
}

std::string PlotAttrMapper::EnsureWorkingFile(std::string& key)
{
    return OnEntry(key, std::string(), [](MupadPlotFileStore& s, const std::string& k) { return s.EnsureWorkingFile(k); });
}

bool PlotAttrMapper::IsPrivate(std::string& key)
{
    // The handle is tested first, so an unknown entry counts as not private and IsPrivate is not
    // asked about it.
    return OnEntry(key, false, [](MupadPlotFileStore& s, const std::string& k) { return s.HandleOf(k) >= 0 && s.IsPrivate(k); });
}

std::string PlotAttrMapper::CopyOnWrite(std::string& key)
{
    std::string entryKey;
    MupadPlotFileStore* store = nullptr;
    if (!SplitKey(key, entryKey, store)) return {};
    // The returned handle may name a different entry from the one passed in, so both the key and
    // the path are taken from the handle. On failure the path is empty and the key unchanged.
    const int handle = store->CopyOnWrite(entryKey);
    if (handle < 0) return {};
    key = JoinKey(store, store->KeyOf(handle));
    return store->EditCopyPath(store->KeyOf(handle));
}

std::string PlotAttrMapper::EditCopyPath(std::string& key)
{
    return OnEntry(key, std::string(), [](MupadPlotFileStore& s, const std::string& k) { return s.EditCopyPath(k); });
}

void PlotAttrMapper::ClearEditCopy(std::string& key)
{
    // The comma expression yields 0 because OnEntry must return a value, while the caller needs
    // none.
    OnEntry(key, 0, [](MupadPlotFileStore& s, const std::string& k) { return s.ClearEditCopy(k), 0; });
}

void PlotAttrMapper::ClearWorkingFile(std::string& key)
{
    OnEntry(key, 0, [](MupadPlotFileStore& s, const std::string& k) { return s.ClearWorkingFile(k), 0; });
}

bool PlotAttrMapper::CommitEdit(std::string& key)
{
    return OnEntry(key, false, [](MupadPlotFileStore& s, const std::string& k) { return s.CommitEdit(k); });
}

std::string PlotAttrMapper::NewEntryWithWorkingFile(DocumentGraphics* graphics, const ElementRef* element, std::string& key)
{
    MupadPlotFileStore* store = StoreOf(graphics);
    if (!store) return {};
    std::string entryKey;
    const std::string path = store->NewEntryWithWorkingFile(element, element == nullptr, entryKey);
    // If the store left entryKey empty, the caller's key becomes empty too; when the graphics
    // table has no store, the key is left as it was.
    key = JoinKey(store, entryKey);
    return path;
}

std::string PlotAttrMapper::NewEntryWithEditCopy(DocumentGraphics* graphics, const ElementRef* element, std::string& key)
{
    MupadPlotFileStore* store = StoreOf(graphics);
    if (!store) return {};
    std::string entryKey;
    const std::string path = store->NewEntryWithEditCopy(element, entryKey);
    key = JoinKey(store, entryKey);
    return path;
}
