// PlotFileRegistry: the process-wide table of the plot files that engine
// plots keep beside documents or in the temporary folder. One handle per
// distinct file (paths compared after normalisation), a count of the
// references the plot file entries hold, a keep mark per file; files that
// nothing refers to and that are not kept are deleted when purged. Any
// engine's plot files can be registered; the engines that write plot files
// name their extension (the default is ".xvz").
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "HandleTable.h"

struct RegisteredPlotFile {
    std::string path;  // normalised
    int references = 0;
    bool keep = false;
};

class PlotFileRegistry : public HandleTable {
public:
    static constexpr const char* kDefaultExtension = ".xvz";

    PlotFileRegistry() = default;
    // Purges: unreferenced files that are not kept are deleted.
    ~PlotFileRegistry() override;

    // The one registry the plot file slots reach; null until one is made.
    static PlotFileRegistry* Global();
    static void SetGlobal(PlotFileRegistry* registry);

    // 0 for an empty path; else the handle of the normalised path, added
    // (no references, not kept) when new.
    int FindOrAdd(const std::string& file);
    // FindOrAdd and one more reference.
    int Acquire(const std::string& file);
    void AddRef(int handle);
    // One reference less, never below 0.
    void Release(int handle);
    int Register(const std::string& file) { return FindOrAdd(file); }
    // Empty for an unknown handle.
    std::string PathOf(int handle) const;
    int References(int handle) const;
    // The last-write time (seconds since the epoch) of a file that exists.
    bool FileTime(int handle, std::int64_t& time) const;
    bool Exists(int handle) const;
    // Returns the previous mark.
    bool SetKeep(int handle, bool keep);
    // At most one reference, and the file is writable or absent.
    bool CanDelete(int handle) const;
    bool IsUnreferenced(int handle) const;
    // folder + a unique name, the extension replacing the name's own.
    std::string MakeTempName(const std::string& folder, const std::string& extension);
    // Copies the file to target (empty: the source's folder; a folder: a
    // new name in it); the handle of the copy (no reference taken). A
    // failed copy still registers the name.
    int CopyTo(int handle, const std::string& target);
    // Drops the file from the registry, deleting it unless kept; true when
    // the file was deleted.
    bool RemoveFile(int handle);
    // RemoveFile for every unreferenced file; the number removed.
    int Purge();

    void CreateItem() override;
    void CloneItem(void* item) override;
    void DeleteItem(void* item) override;

private:
    RegisteredPlotFile* Item(int handle) const { return static_cast<RegisteredPlotFile*>(Get(handle)); }

    int nameSerial_ = 0;
    std::map<std::string, int> pathIndex_;
};
