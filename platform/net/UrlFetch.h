// Files named by http and ftp URLs: each is downloaded into the user's URL
// cache and read from there. The transfer runs on a worker thread; the
// calling (user-interface) thread waits in steps of at most kPollStepMs,
// passing progress to its status callback and asking its cancel test
// between steps, so it never blocks longer than one step.
#pragma once

#include <functional>
#include <string>

namespace lw::net {

inline constexpr int kPollStepMs = 50;

struct FetchOptions {
    // Time-outs of connecting and of a transfer that stops moving data.
    int connectTimeoutMs = 300000;
    int stallTimeoutMs = 300000;
    int maxRedirects = 10;
    // Progress: the last name component of the URL and the bytes read so far;
    // called on the calling thread after each step, and once more with an
    // empty name and -1 when the transfer has ended (the status text clears).
    std::function<void(const std::string& name, long long bytesRead)> progress;
    // Asked on the calling thread between steps; true stops the transfer.
    std::function<bool()> cancelled;
};

struct FetchResult {
    bool ok = false;
    // The local file standing for the URL while it is held.
    std::string localPath;
    // 2 for an HTTP answer other than 200; otherwise the transfer library's
    // error code of the failed step (0 when none).
    int resultValue = 0;
    long httpStatus = 0;
    bool cancelled = false;
    std::string error;  // what went wrong, for a message
};

// The folder of the URL cache: $XDG_CACHE_HOME/lumenwrite/urls, else
// ~/.cache/lumenwrite/urls. Tests may point it elsewhere.
std::string CacheFolder();
void SetCacheFolder(const std::string& folder);

// Downloads url (http or ftp only; any other scheme fails without traffic)
// into the cache, reloading it every time, and holds the cached file until
// the matching Release.
FetchResult Fetch(const std::string& url, const FetchOptions& options = {});

// Lets go of the cached file of url; the last release removes it.
bool Release(const std::string& url);

// The last name component of a URL's path ("doc.tex" of
// "http://host/a/doc.tex?x=1"); "index" when the path names none.
std::string LastNameComponent(const std::string& url);

}  // namespace lw::net
