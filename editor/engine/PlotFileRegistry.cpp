/*
 * Gives each plot file path an integer handle with a reference count, and deletes files that are
 * no longer used. FindOrAdd maps a normalised path to its handle through pathIndex_, and the other
 * methods look the entry up by handle. Acquire and Release only count; the deletion happens in
 * Purge, which the destructor also runs. pathIndex_ and the handle table must stay in step, so
 * entries should leave through RemoveFile.
 */
#include "PlotFileRegistry.h"


#include <chrono>
#include <filesystem>
#include <system_error>

#include "FileUtil.h"

namespace fs = std::filesystem;

namespace {

PlotFileRegistry* g_registry = nullptr;

// The path made absolute, without "." and "name/.." steps.
std::string Normalised(const std::string& file)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(file), ec);
    if (ec) p = fs::path(file);
    // Works on the text alone, so the file need not exist and symbolic links are not resolved.
    return p.lexically_normal().string();
}

}  // namespace

PlotFileRegistry::~PlotFileRegistry()
{
    // Only unreferenced entries lose their files here; the loop below frees the remaining entries
    // and leaves their files on disk.
    Purge();
    for (int h = NextHandle(0); h != 0; h = NextHandle(h)) DeleteItem(Get(h));
    if (g_registry == this) g_registry = nullptr;
}

PlotFileRegistry* PlotFileRegistry::Global() { return g_registry; }
void PlotFileRegistry::SetGlobal(PlotFileRegistry* registry) { g_registry = registry; }

void PlotFileRegistry::CreateItem() { currentItem_ = new RegisteredPlotFile(); }
void PlotFileRegistry::CloneItem(void* item) { currentItem_ = new RegisteredPlotFile(*static_cast<RegisteredPlotFile*>(item)); }
void PlotFileRegistry::DeleteItem(void* item) { delete static_cast<RegisteredPlotFile*>(item); }

// Answers 0 for an empty path or when no entry could be added. It takes no reference; Acquire does
// that.
int PlotFileRegistry::FindOrAdd(const std::string& file)
{
    if (file.empty()) return 0;
    const std::string path = Normalised(file);
    auto found = pathIndex_.find(path);
    if (found != pathIndex_.end()) return found->second;
    const int handle = Add(0);
    if (handle == 0) return 0;
    Item(handle)->path = path;
    pathIndex_[path] = handle;
    return handle;
}

int PlotFileRegistry::Acquire(const std::string& file)
{
    const int handle = FindOrAdd(file);
    AddRef(handle);
    return handle;
}

void PlotFileRegistry::AddRef(int handle)
{
    if (RegisteredPlotFile* f = Item(handle)) ++f->references;
}

// The count stops at zero, and the file stays until the next Purge.
void PlotFileRegistry::Release(int handle)
{
    if (RegisteredPlotFile* f = Item(handle); f && f->references > 0) --f->references;
}

std::string PlotFileRegistry::PathOf(int handle) const
{
    const RegisteredPlotFile* f = Item(handle);
    return f ? f->path : std::string();
}

int PlotFileRegistry::References(int handle) const
{
    const RegisteredPlotFile* f = Item(handle);
    return f ? f->references : 0;
}

bool PlotFileRegistry::FileTime(int handle, std::int64_t& time) const
{
    const RegisteredPlotFile* f = Item(handle);
    std::error_code ec;
    if (!f) return false;
    const auto stamp = fs::last_write_time(f->path, ec);
    if (ec) return false;
    // The epoch of the file clock depends on the library, so the time is converted to the system
    // clock before seconds are counted.
    const auto system = std::chrono::file_clock::to_sys(stamp);
    time = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    return true;
}

bool PlotFileRegistry::Exists(int handle) const
{
    const RegisteredPlotFile* f = Item(handle);
    std::error_code ec;
    return f && fs::exists(f->path, ec);
}

// Answers the previous setting, so that a caller can restore it; an unknown handle also gives
// false.
bool PlotFileRegistry::SetKeep(int handle, bool keep)
{
    RegisteredPlotFile* f = Item(handle);
    if (!f) return false;
    const bool previous = f->keep;
    f->keep = keep;
    return previous;
}

bool PlotFileRegistry::CanDelete(int handle) const
{
    const RegisteredPlotFile* f = Item(handle);
    // One reference is allowed, so that the last holder can ask while still holding the file.
    // IsUnreferenced requires none.
    if (!f || f->references > 1) return false;
    const int access = CheckFileAccess(FileSpec(TextString(f->path.c_str())), kAccessWrite);
    // A missing file counts as deletable, so its entry can still be purged.
    return access == kPathOk || access == kPathNotFound;
}

bool PlotFileRegistry::IsUnreferenced(int handle) const
{
    const RegisteredPlotFile* f = Item(handle);
    return f && f->references < 1 && CanDelete(handle);
}

std::string PlotFileRegistry::MakeTempName(const std::string& folder, const std::string& extension)
{
    TextString name;
    MakeUniqueName(name, nameSerial_++);
    fs::path path = fs::path(folder) / name.str();
    if (!extension.empty()) path.replace_extension(extension);
    return path.string();
}

// An empty target means the folder of the source, and a folder gets a generated name. The handle
// stands for the destination path and carries no new reference; Exists tells whether a file is
// there.
int PlotFileRegistry::CopyTo(int handle, const std::string& target)
{
    const RegisteredPlotFile* f = Item(handle);
    if (!f) return 0;
    const fs::path source = f->path;
    fs::path destination = target.empty() ? source.parent_path() : fs::path(target);
    std::error_code ec;
    if (!destination.has_filename() || fs::is_directory(destination, ec)) {
        const fs::path folder = fs::is_directory(destination, ec) ? destination : destination.parent_path();
        destination = MakeTempName(folder.string(), kDefaultExtension);
    }
    if (fs::exists(source, ec)) {
        // Copied beside the target first, so that no half copy is left
        // under its name.
        const fs::path temporary = destination.string() + ".part";
        fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
        // The copy of a read-only file may be read-only too, so write permission is added before
        // it gets its final name.
        if (!ec) fs::permissions(temporary, fs::perms::owner_write, fs::perm_options::add, ec);
        if (!ec) fs::rename(temporary, destination, ec);
        if (ec) fs::remove(temporary, ec);
    }
    return FindOrAdd(destination.string());
}

bool PlotFileRegistry::RemoveFile(int handle)
{
    RegisteredPlotFile* f = Item(handle);
    if (!f) return false;
    // Comes before the entry is removed, because the path is stored in the entry. With keep set,
    // the entry goes but the file stays, and the answer is false.
    pathIndex_.erase(f->path);
    bool deleted = false;
    if (!f->keep) {
        std::error_code ec;
        deleted = fs::remove(f->path, ec);
    }
    HandleTable::Remove(handle);
    return deleted;
}

int PlotFileRegistry::Purge()
{
    int removed = 0;
    for (int h = NextHandle(0); h != 0;) {
        // Fetched first, because RemoveFile may take the current handle out of the table.
        const int next = NextHandle(h);
        if (IsUnreferenced(h)) {
            RemoveFile(h);
            ++removed;
        }
        h = next;
    }
    return removed;
}
