// The URL hooks over the platform's transfers.
#include "InternetAccess.h"

#include <cstring>

#include "FileSpec.h"
#include "TextFile.h"
#include "TextConvert.h"
#include "platform/net/UrlFetch.h"

namespace {

constexpr unsigned kProgressText = 4105;

std::function<void(const std::string&)> gStatus;
std::function<bool()> gCancelled;

}  // namespace

bool FetchUrlToCache(const FileSpec& url, char* path) {
    path[0] = '\0';
    lw::net::FetchOptions options;
    options.progress = [](const std::string& name, long long bytes) {
        if (!gStatus) return;
        gStatus(bytes < 0 ? std::string() : std::string(FormatResText(kProgressText, name.c_str(), bytes).c_str()));
    };
    options.cancelled = [] { return gCancelled && gCancelled(); };
    const lw::net::FetchResult result = lw::net::Fetch(url.GetText().c_str(), options);
    if (!result.ok) return false;
    // A path cut to the buffer could name another file: a path that does
    // not fit fails the fetch instead.
    if (result.localPath.size() >= static_cast<size_t>(UrlFileHandler::kPathCapacity)) {
        lw::net::Release(url.GetText().c_str());
        return false;
    }
    std::memcpy(path, result.localPath.c_str(), result.localPath.size() + 1);
    return true;
}

void ReleaseCachedUrl(const FileSpec& url) { lw::net::Release(url.GetText().c_str()); }

void InstallUrlHooks(std::function<void(const std::string&)> status, std::function<bool()> cancelled) {
    gStatus = std::move(status);
    gCancelled = std::move(cancelled);
    UrlFileHandler::SetCallbacks(FetchUrlToCache, ReleaseCachedUrl);
}

void RemoveUrlHooks() {
    UrlFileHandler::SetCallbacks(nullptr, nullptr);
    gStatus = nullptr;
    gCancelled = nullptr;
}
