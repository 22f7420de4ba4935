// MupadPlotFileStore: the MuPAD plot files of one document. The kernel
// writes each plot into a plot file (".xvz") that the viewer shows; the
// editor never reads these files, it keeps them. One entry per plot holds
// the plot's files by slot: slot 0 the working file (what the kernel last
// wrote), slots 1-6 the variants the document's storage modes need (the
// numbers of the graphics table's use contexts), and an edit copy the
// viewer works on until it is committed into slot 0. Plot frames name an
// entry by a short key; the document-wide form of a key is the store's
// name, "-", and the entry key.
//
// The store follows its document's graphics table as one of its
// listeners: the frame properties "VCamFile" (a path) and "VCamAlias" (a
// key) are translated as frames come and go, entries follow the elements
// they belong to, and the table of entries is saved among the graphics
// table's records, beginning with "MuPADPlotFileManager". The files
// themselves are counted by the process-wide PlotFileRegistry, which
// deletes temporary files that nothing needs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "DocumentGraphics.h"

class PlotFileRegistry;

// One slot: a registry handle (0 none) and the slot's flag.
struct PlotFileRef {
    int handle = 0;
    bool flag = false;
};

struct PlotFileEntry {
    static constexpr int kSlots = 7;
    std::array<PlotFileRef, kSlots> files{};
    std::unique_ptr<ElementRef> element;
    bool pending = false;  // made for an element not attached yet
    std::string key;
    int handle = 0;
    std::uint32_t doneMask = 0;
    PlotFileRef editCopy;

    bool HasFiles() const;
};

class MupadPlotFileStore : public GraphicsTableListener {
public:
    static constexpr std::uint32_t kVCamFile = 138;
    static constexpr std::uint32_t kVCamAlias = 139;
    static constexpr const char* kSignature = "MuPADPlotFileManager";
    static constexpr std::uint32_t kOldestVersion = 0x2000C;
    static constexpr std::uint32_t kBufferSize = 0x40000;

    // owner may be null (a store of no table: its mode word is its own);
    // documentPath names the document or its folder. Registers with the
    // owner for the keys 139 and 138.
    MupadPlotFileStore(DocumentGraphics* owner, const std::string& documentPath, int documentKind, std::string name);
    ~MupadPlotFileStore() override;
    MupadPlotFileStore(const MupadPlotFileStore&) = delete;
    MupadPlotFileStore& operator=(const MupadPlotFileStore&) = delete;

    // The key after key: counted from the last character, 9 -> A, Z -> 10.
    static std::string NextKey(const std::string& key);

    const std::string& Name() const { return name_; }
    const std::string& SavedName() const { return savedName_; }
    const std::string& Folder() const { return folder_; }
    const std::string& TempFolder() const { return tempFolder_; }
    const std::string& NextFreeKey() const { return nextKey_; }
    DocumentGraphics* Owner() const { return owner_; }
    // The owner's mode word, or the store's own without an owner.
    std::uint32_t ModeWord() const;
    void SetModeWord(std::uint32_t word) { modeWord_ = word; }
    bool IsModified() const { return modified_; }
    int EntryCount() const { return static_cast<int>(entries_.size()); }

    // name + "-" + entry key; empty for an empty key.
    std::string WideKey(const std::string& entryKey) const;
    // The part after the first "-" (the whole text without one).
    static std::string EntryKeyOf(const std::string& wideKey);

    // ---- Entries by key (-1 / empty for an unknown key) ----
    int HandleOf(const std::string& key) const;
    // The key of the entry whose working file is path (resolved against
    // the folder); empty when none.
    std::string EntryKeyOfPath(const std::string& path);
    std::string KeyOf(int handle) const;
    const PlotFileEntry* Entry(int handle) const;
    int NewEntry(const ElementRef* element, const std::string& key, bool pending);
    int NewEntryWithNextKey(const ElementRef* element, bool pending);
    void DeleteEntry(int handle);

    // ---- Slots (the mapper's keyed operations) ----
    std::string WorkingPath(const std::string& key, int slot = 0) const;
    // The slot's file, made private first when it is shared or not
    // writable; a new ".xvz" name in the temporary folder when empty.
    std::string EnsureWorkingFile(const std::string& key, int slot = 0);
    bool EnsureSlot0(const std::string& key);
    // The working file relative to the folder when it lies there, else
    // its full path (forward slashes).
    std::string DocumentPathText(const std::string& key);
    void ClearWorkingFile(const std::string& key, int slot = 0);
    bool IsPrivate(const std::string& key, int slot = 0) const;
    std::string EditCopyPath(const std::string& key) const;
    // The edit copy, made from the working file (else the first of slots
    // 5, 1, 6, 2, 3) and copied first when that file is shared; its
    // handle, -1 for an unknown key.
    int CopyOnWrite(const std::string& key);
    void ClearEditCopy(const std::string& key);
    // Slot 0 takes the edit copy; true when slot 0 changed.
    bool CommitEdit(const std::string& key);
    // New entries; the path of their new file; key receives the entry key.
    std::string NewEntryWithWorkingFile(const ElementRef* element, bool pending, std::string& key);
    std::string NewEntryWithEditCopy(const ElementRef* element, std::string& key);
    // A new entry for an existing file (a relative path resolves against
    // the folder); -1 for an empty path.
    int NewEntryForFile(const ElementRef* element, const std::string& file, int slot, bool pending);
    // Last-write times (seconds since the epoch); false when unknown.
    bool EditCopyTime(const std::string& key, std::int64_t& time) const;
    bool SlotTime(const std::string& key, int slot, std::int64_t& time) const;

    // In graphics mode 6 slot (word) is cleared (the key emptied when the
    // entry goes); otherwise MoveToSlot5.
    void ReleaseForMode(std::string& key, std::uint32_t word);
    // The file of slot (word's high half) kept in slot 5; the files left.
    int MoveToSlot5(const std::string& key, std::uint32_t word);
    // Slot 5 (else 6) back into slot (word's high half).
    void RestoreFromSlot5(const std::string& key, std::uint32_t word);

    // ---- Document passes ----
    // The frame property filter: "VCamFile" and "VCamAlias" translated
    // for the current mode word; id 0 drops the property. True when the
    // property changed.
    bool HandleProperty(const ElementRef* processed, const ElementRef* source, std::uint32_t& id, std::string& value);
    // What the document writes for the key's file: a path (relative, or
    // full in mode 4) for the modes 2, 3, 4 and above 6, else the
    // document-wide key (copied set).
    std::string PathTextForKey(std::string& key, int slot, bool& copied);
    void RemoveElement(const ElementRef& element, bool all, bool same);
    void ResetTransient();
    void AttachPending(const ElementRef& element);
    void FolderChanged(const std::string& documentPath);
    // Slots 2 and 3 cleared (unless kept by flags 4 / 8), emptied entries
    // deleted.
    void FinishSave(std::uint32_t flags);
    // Copies the working file of every entry whose element is in the
    // document into slot 1 (the document's own files).
    void PrepareSave(std::uint32_t flags);
    bool WriteSavedData(ByteBuffer& buffer, std::int64_t& continuation, std::uint32_t version, bool all);
    bool ReadSavedData(const ByteBuffer& buffer, std::uint32_t version);

    // ---- GraphicsTableListener ----
    bool RewriteProperty(const GraphicsTableState& state, std::uint32_t& id, TextString& value) override;
    void OnElementReleased(const GraphicsTableState&, const ElementRef& element, bool workingToo, bool exact) override
    {
        RemoveElement(element, workingToo, exact);
    }
    void OnRefreshAll(const GraphicsTableState&, std::uint32_t) override { ResetTransient(); }
    void OnPendingAssigned(const ElementRef& element) override { AttachPending(element); }
    int OnPrepareSave(const GraphicsTableState& state, std::uint32_t saveFlags) override;
    void OnDocumentMoved(const TextString& path, const TextString&, bool) override { FolderChanged(path.str()); }
    void OnContainerReleased(const TableCursorBase* container) override;
    void OnContextChanged(std::uint32_t context, const ElementRef*) override;
    void OnTableDeleted() override;
    bool HasStoreData() const override { return modified_; }
    void ClearStoreData() override { modified_ = false; }
    bool WriteStoreRecords(ByteBuffer& buffer, std::int64_t& cursor, std::uint32_t version, bool markSaved) override
    {
        return WriteSavedData(buffer, cursor, version, markSaved);
    }
    bool ReadStoreRecord(const ByteBuffer& buffer, std::uint32_t version) override { return ReadSavedData(buffer, version); }

private:
    PlotFileEntry* Find(const std::string& key) const;
    PlotFileEntry* FindHandle(int handle) const;
    static PlotFileRegistry* Registry();
    // Setting takes a reference on the new file and releases the old one.
    static void SetRef(PlotFileRef& ref, int handle, bool flag);
    static void ClearRef(PlotFileRef& ref);
    static void CopyRef(PlotFileRef& to, const PlotFileRef& from) { SetRef(to, from.handle, from.flag); }
    void PutFile(PlotFileEntry& entry, int slot, const std::string& path, bool flag);
    void DeleteIfEmpty(PlotFileEntry& entry);
    void MarkModified();
    void ChooseTempFolder();
    void SyncFolder();
    std::string Resolve(const std::string& path) const;
    std::string MakePrivate(int handle);
    int FirstSet(const PlotFileEntry& entry, std::initializer_list<int> which) const;
    void RegisterElement(const PlotFileEntry& entry);
    void Purge();
    // A file kept for a save (counted when the save set the mark).
    void KeepForSave(int fileHandle);
    // At the document's close: the files its saves kept whose file name
    // the saved document does not hold (a plot whose frames have all gone, by
    // deleting, pasting over or undo) are kept no more. Nothing is let go
    // while the document is open, since undo and redo can bring a frame
    // back; copies of a frame name one file and keep it together.
    void ReleaseFilesTheSavedDocumentDoesNotName();

    std::set<int> keptBySaves_;
    std::string documentFile_;

    std::map<std::string, int> keyIndex_;
    std::string nextKey_ = "1";
    std::map<int, std::unique_ptr<PlotFileEntry>> entries_;
    int lastHandle_ = 0;
    std::string folder_;
    std::string tempFolder_;
    int documentKind_ = 0;
    std::string name_;
    std::string savedName_;
    DocumentGraphics* owner_ = nullptr;
    bool modified_ = false;
    bool useOnlyMode4_ = false;
    bool readingOn_ = false;
    std::uint32_t modeWord_ = 0xFFFFFFFF;
};
