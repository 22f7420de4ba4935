// The transfer on a worker thread, through the transfer module
// (CurlTransfer.h) loaded at the first use; the caller's thread polls the
// shared state.
#include "UrlFetch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/dynlib/DynLib.h"
#include "platform/net/CurlTransfer.h"

namespace lw::net {
namespace {

namespace fs = std::filesystem;

std::mutex gCacheMutex;
std::string gCacheFolder;
// Cached file of each held URL (by canonical URL) and how often it is held.
std::map<std::string, std::pair<std::string, int>> gHeld;

// The transfer module's functions; both null when it could not be loaded
// (error then tells why). Loaded once, kept for the life of the process
// (libcurl's global state is made once).
struct TransferModule {
    CanonicalUrlFn canonical = nullptr;
    TransferFn transfer = nullptr;
    std::string error;
};

const TransferModule& Module()
{
    static const TransferModule module = [] {
        TransferModule m;
        const std::string path = lwp::FolderOfCode(reinterpret_cast<const void*>(&Module)) + kCurlModuleName;
        lwp::LibraryHandle library = lwp::LoadLibraryPath(path);
        if (library) {
            m.canonical = reinterpret_cast<CanonicalUrlFn>(lwp::GetProcByName(library, kCanonicalUrlName));
            m.transfer = reinterpret_cast<TransferFn>(lwp::GetProcByName(library, kTransferName));
        }
        if (!m.canonical || !m.transfer) {
            m.error = lwp::LastLibraryError();
            m.canonical = nullptr;
            m.transfer = nullptr;
        }
        return m;
    }();
    return module;
}

// The URL as libcurl canonicalises it, and its scheme; false when it is not
// a URL (or the transfer module is missing).
bool Canonical(const std::string& url, std::string& canonical, std::string& scheme)
{
    const TransferModule& module = Module();
    return module.canonical && module.canonical(url.c_str(), &canonical, &scheme);
}

// What the worker and the waiting thread share.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    long long bytes = 0;
    std::atomic<bool> stop{false};
};

bool Progress(void* user, long long now)
{
    auto* shared = static_cast<Shared*>(user);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->bytes = now;
    }
    return shared->stop;
}

}  // namespace

std::string CacheFolder()
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    if (!gCacheFolder.empty()) return gCacheFolder;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = cache && *cache ? std::string(cache) : std::string(home && *home ? home : "/tmp") + "/.cache";
    return base + "/lumenwrite/urls";
}

void SetCacheFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCacheFolder = folder;
}

std::string LastNameComponent(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    const size_t hostEnd = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (hostEnd == std::string::npos) return "index";
    path = path.substr(hostEnd);
    const std::string name = path.substr(path.rfind('/') + 1);
    return name.empty() ? "index" : name;
}

FetchResult Fetch(const std::string& url, const FetchOptions& options)
{
    FetchResult result;
    const TransferModule& module = Module();
    if (!module.transfer) {
        result.error = "the transfer library could not start: " + module.error;
        return result;
    }
    std::string canonical;
    std::string scheme;
    if (!Canonical(url, canonical, scheme) || (scheme != "http" && scheme != "ftp")) {
        result.error = "not an http or ftp URL";
        return result;
    }
    const std::string name = LastNameComponent(canonical);
    std::error_code error;
    const fs::path folder = CacheFolder();
    fs::create_directories(folder, error);
    // A name of the cache's own: the URL's hash keeps two URLs with one last
    // name apart; the name keeps the extension readers look at.
    const fs::path target = folder / (std::to_string(std::hash<std::string>{}(canonical)) + "-" + name);
    const fs::path partial = target.string() + ".part" + std::to_string(::getpid());
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) {
        result.error = "the URL cache cannot be written: " + folder.string();
        return result;
    }

    Shared shared;
    CurlTransferRequest request;
    request.url = canonical.c_str();
    request.out = out;
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.stallSeconds = options.stallTimeoutMs / 1000;
    request.maxRedirects = options.maxRedirects;
    request.progress = Progress;
    request.user = &shared;
    CurlTransferAnswer answer;
    bool started = false;
    std::thread worker([&] {
        started = module.transfer(&request, &answer);
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.done = true;
        shared.changed.notify_all();
    });
    // The calling thread: one step at a time, progress and the cancel test
    // between steps.
    for (;;) {
        long long bytes = 0;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.changed.wait_for(lock, std::chrono::milliseconds(kPollStepMs), [&] { return shared.done; });
            if (shared.done) break;
            bytes = shared.bytes;
        }
        // Once stopped, the loop only waits for the worker to let go: no
        // more progress to show and nothing more to ask.
        if (shared.stop) continue;
        if (options.progress) options.progress(name, bytes);
        if (options.cancelled && options.cancelled()) shared.stop = true;
    }
    worker.join();
    const bool written = std::fclose(out) == 0;

    result.httpStatus = answer.httpStatus;
    result.cancelled = shared.stop;
    if (!started) {
        result.error = "the transfer library could not start";
    } else if (answer.code != 0) {
        result.resultValue = answer.code;
        result.error = answer.error;
    } else if (scheme == "http" && result.httpStatus != 200) {
        result.resultValue = 2;
        result.error = "the server answered " + std::to_string(result.httpStatus);
    } else if (!written) {
        result.error = "the URL cache cannot be written: " + folder.string();
    } else {
        fs::rename(partial, target, error);
        if (error) {
            result.error = "the URL cache cannot be written: " + error.message();
        } else {
            result.ok = true;
            result.localPath = target.string();
            std::lock_guard<std::mutex> lock(gCacheMutex);
            auto& held = gHeld[canonical];
            held.first = result.localPath;
            ++held.second;
        }
    }
    if (!result.ok) fs::remove(partial, error);
    if (options.progress) options.progress({}, -1);
    return result;
}

bool Release(const std::string& url)
{
    std::string canonical;
    std::string scheme;
    if (!Canonical(url, canonical, scheme)) return false;
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto held = gHeld.find(canonical);
    if (held == gHeld.end()) return false;
    if (--held->second.second == 0) {
        std::error_code error;
        fs::remove(held->second.first, error);
        gHeld.erase(held);
    }
    return true;
}

}  // namespace lw::net
