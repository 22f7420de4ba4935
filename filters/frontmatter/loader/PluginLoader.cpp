/*
 * Turns the plug-in name in a document's preamble into a loaded library. LoadFrontMatterPlugin
 * cuts the name out with PluginName, has IsBarePluginName check it before a path is built, then
 * looks the path up in a process-wide cache. Nothing reaches the loader unless both steps succeed.
 */
#include "PluginLoader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace frontmatter {

std::optional<std::string> PluginName(std::string_view preamble)
{
    constexpr std::string_view kPlugin = "\\plugindll{";
    const auto at = preamble.find(kPlugin);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + kPlugin.size();
    const auto close = preamble.find('}', start);
    if (close == std::string_view::npos || close == start) return std::nullopt;
    return std::string(preamble.substr(start, close - start));
}

bool IsBarePluginName(std::string_view name)
{
    // The ".." test covers the whole name, so "a..b" is refused as well as "..".
    if (name.empty() || name.size() > 255 || name[0] == '.' || name.find("..") != std::string_view::npos) return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

std::string ProgramFolder()
{
    Dl_info info{};
    // dladdr finds the binary that holds this very function, so the result follows the library the
    // code is linked into. Without an answer the current directory stands in.
    if (::dladdr(reinterpret_cast<void*>(&ProgramFolder), &info) == 0 || !info.dli_fname) return ".";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

lwp::LibraryHandle LoadFrontMatterPlugin(std::string_view preamble, const std::string& folder)
{
    const std::optional<std::string> name = PluginName(preamble);
    if (!name || !IsBarePluginName(*name)) return nullptr;
    // A name without an extension is the library's base name.
    const std::string file = name->find('.') == std::string::npos ? *name + ".so" : lwp::MapLibraryName(*name);
    const std::string path = folder + "/" + file;
    static std::mutex mutex;
    static std::map<std::string, lwp::LibraryHandle> loaded;
    // The lock is held through the load itself, so two threads asking for one path cannot both
    // load it.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = loaded.find(path);
    if (found != loaded.end()) return found->second;
    // A failure is remembered too: it is not tried again for every
    // paragraph.
    return loaded[path] = lwp::LoadLibraryPath(path);
}

}  // namespace frontmatter
