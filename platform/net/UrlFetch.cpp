// libcurl on a worker thread; the caller's thread polls the shared state.
#include "UrlFetch.h"

#include <curl/curl.h>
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

namespace lw::net {
namespace {

namespace fs = std::filesystem;

std::mutex gCacheMutex;
std::string gCacheFolder;
// Cached file of each held URL (by canonical URL) and how often it is held.
std::map<std::string, std::pair<std::string, int>> gHeld;

bool GlobalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// The URL as libcurl canonicalises it, and its scheme; false when it is not
// a URL.
bool Canonical(const std::string& url, std::string& canonical, std::string& scheme)
{
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* text = nullptr;
    char* schemeText = nullptr;
    if (ok && curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &schemeText, 0) == CURLUE_OK) {
        canonical = text;
        scheme = schemeText;
    } else {
        ok = false;
    }
    curl_free(text);
    curl_free(schemeText);
    curl_url_cleanup(handle);
    return ok && !canonical.empty();
}

// What the worker and the waiting thread share.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    long long bytes = 0;
    std::atomic<bool> stop{false};
};

size_t WriteChunk(char* data, size_t size, size_t count, void* user)
{
    auto* out = static_cast<std::FILE*>(user);
    return std::fwrite(data, size, count, out);
}

int Progress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* shared = static_cast<Shared*>(user);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->bytes = static_cast<long long>(now);
    }
    return shared->stop ? 1 : 0;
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
    std::string canonical;
    std::string scheme;
    if (!Canonical(url, canonical, scheme) || (scheme != "http" && scheme != "ftp")) {
        result.error = "not an http or ftp URL";
        return result;
    }
    if (!GlobalInit()) {
        result.error = "the transfer library could not start";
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

    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(out);
        fs::remove(partial, error);
        result.error = "the transfer library could not start";
        return result;
    }
    Shared shared;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, canonical.c_str());
    // Only the two schemes, also where a redirect leads.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,ftp");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumenwrite");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    // A transfer that moves no byte for the stall time ends.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(options.stallTimeoutMs / 1000)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &shared);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    CURLcode code = CURLE_OK;
    std::thread worker([&] {
        code = curl_easy_perform(curl);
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

    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpStatus);
    curl_easy_cleanup(curl);
    result.cancelled = shared.stop;
    if (code != CURLE_OK) {
        result.resultValue = static_cast<int>(code);
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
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
