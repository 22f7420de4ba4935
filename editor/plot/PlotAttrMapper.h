// PlotAttrMapper: the MuPAD engine kind's document plot handler. One
// object for the program, made on first use: it owns the plot file store
// of every open document's graphics table and the plot file registry, and
// routes plot file keys to the right store. A plot keeps its file key in
// the document-wide form (store name, "-", entry key); every keyed
// operation splits the key, runs the store's operation on the entry key
// and writes the key back, since an operation may give the plot another
// entry. A key that names no store, or has no entry key, makes every keyed
// operation do nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DocumentPlotHandler.h"

class ElementRef;
class MupadPlotFileStore;
class PlotFileRegistry;

class PlotAttrMapper : public DocumentPlotHandler {
public:
    static constexpr int kEngineKind = 4;

    PlotAttrMapper();
    ~PlotAttrMapper() override;

    // The program's mapper, registered as the handler of kind 4.
    static PlotAttrMapper& Instance();

    bool ResolvePlotKey(int engineKind, std::string& key, bool isAlias, DocumentGraphics* document) override;
    bool ReleaseWorkingFile(int engineKind, const std::string& key) override;
    void ParkWorkingFile(int currentKind, std::string& key) override;
    void UnparkWorkingFile(int currentKind, std::string& key) override;
    bool CreateStore(int engineKind, DocumentGraphics* graphics, const std::string& documentPath, int documentKind) override;
    void DeleteStore(int engineKind, DocumentGraphics* graphics) override;
    std::string PathTextForKey(std::string& key, bool& copied) override;
    std::string DocumentPathText(const std::string& key) override;
    bool WorkingFileTime(const std::string& key, std::int64_t& time) override;
    bool EditCopyTime(const std::string& key, std::int64_t& time) override;

    // ---- Keyed operations of the plot session ----
    std::string WorkingPath(std::string& key);
    std::string EnsureWorkingFile(std::string& key);
    bool IsPrivate(std::string& key);
    std::string CopyOnWrite(std::string& key);
    std::string EditCopyPath(std::string& key);
    void ClearEditCopy(std::string& key);
    void ClearWorkingFile(std::string& key);
    bool CommitEdit(std::string& key);
    std::string NewEntryWithWorkingFile(DocumentGraphics* graphics, const ElementRef* element, std::string& key);
    std::string NewEntryWithEditCopy(DocumentGraphics* graphics, const ElementRef* element, std::string& key);

    // The store by its name part of key, and the entry key; false when no
    // store has that name or the entry key is empty.
    bool SplitKey(const std::string& key, std::string& entryKey, MupadPlotFileStore*& store) const;
    static std::string JoinKey(const MupadPlotFileStore* store, const std::string& entryKey);
    MupadPlotFileStore* StoreOf(const DocumentGraphics* graphics) const;
    PlotFileRegistry* Registry() const { return registry_.get(); }
    int StoreCount() const { return static_cast<int>(stores_.size()); }

private:
    // operation (store, entry key) on the key's store; none when the key
    // names no store or no entry key.
    template <typename Result, typename Operation> Result OnEntry(const std::string& key, Result none, Operation operation) const;

    std::vector<std::unique_ptr<MupadPlotFileStore>> stores_;
    std::unique_ptr<PlotFileRegistry> registry_;
    int storeCounter_ = 0;
};
