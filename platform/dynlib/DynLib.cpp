/*
 * Wraps the dl functions of the C library: loads and unloads shared objects, finds functions by
 * name or ordinal, and tells which folder a piece of code was loaded from. Binding by ordinal
 * builds on binding by name, as the ordinal table is itself reached through an exported function.
 * Failed loads and binds leave their text in a string kept per thread, to be read before the next
 * load or bind clears it.
 */
#include "platform/dynlib/DynLib.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lwp {

namespace {

thread_local std::string lastError;

// dlerror() gives its text once and then forgets it, so it is read here right after the failing
// call.
void NoteError(const char* fallback)
{
    const char* text = dlerror();
    lastError = text ? text : fallback;
}

}  // namespace

std::string MapLibraryName(std::string_view name)
{
    std::string mapped(name);
    if (mapped.size() >= 4) {
        const std::string_view tail = std::string_view(mapped).substr(mapped.size() - 4);
        if (tail[0] == '.' && (tail[1] == 'd' || tail[1] == 'D') && (tail[2] == 'l' || tail[2] == 'L') &&
            (tail[3] == 'l' || tail[3] == 'L'))
            mapped.replace(mapped.size() - 4, 4, ".so");
    }
    return mapped;
}

LibraryHandle LoadLibraryPath(const std::string& path)
{
    lastError.clear();
    if (path.empty()) {
        lastError = "empty library name";
        return nullptr;
    }
    // Drops an older message, so that NoteError cannot report it as the reason for this failure.
    dlerror();
    void* handle = dlopen(MapLibraryName(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) NoteError("cannot load library");
    return static_cast<LibraryHandle>(handle);
}

bool FreeLibrary(LibraryHandle library)
{
    if (!library) return false;
    dlerror();
    if (dlclose(library) != 0) {
        NoteError("cannot unload library");
        return false;
    }
    return true;
}

LibraryProc GetProcByName(LibraryHandle library, const char* name)
{
    lastError.clear();
    // A null library must not reach dlsym, where it can mean a search through the whole program.
    if (!library || !name || !*name) {
        lastError = "no library or name";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol) {
        NoteError("no such symbol");
        return nullptr;
    }
    // The bytes are copied because standard C++ does not promise a cast from an object pointer to
    // a function pointer.
    LibraryProc proc;
    static_assert(sizeof(proc) == sizeof(symbol));
    std::memcpy(&proc, &symbol, sizeof(proc));
    return proc;
}

LibraryProc GetProcByOrdinal(LibraryHandle library, std::uint32_t ordinal)
{
    const LibraryProc entry = GetProcByName(library, LW_ORDINALS_SYMBOL);
    if (!entry) return nullptr;
    const LwOrdinalTable* table = reinterpret_cast<LwOrdinalsProc>(entry)();
    // Ordinal 3 of a table with count 3 is procs[2]. Zero is refused before the subtraction, which
    // would wrap round to 4294967295.
    if (!table || !table->procs || ordinal == 0 || ordinal > table->count) {
        lastError = "no such ordinal";
        return nullptr;
    }
    const LibraryProc proc = table->procs[ordinal - 1];
    if (!proc) lastError = "no such ordinal";
    return proc;
}

std::string LastLibraryError() { return lastError; }

std::string FolderOfCode(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map || !map->l_name) return {};
    std::string path;
    // The loader lists the main program under an empty name.
    if (map->l_name[0] == '\0') {
        // The program itself: the kernel's link names its file, whatever
        // name it was started under.
        char exe[4096];
        // readlink adds no final zero, so the path is taken by its length.
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return {};
        path.assign(exe, static_cast<std::size_t>(n));
    } else {
        char* real = ::realpath(map->l_name, nullptr);
        if (!real) return {};
        path = real;
        std::free(real);
    }
    // Keeps the slash: "/opt/lib/a.so" gives "/opt/lib/".
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace lwp
