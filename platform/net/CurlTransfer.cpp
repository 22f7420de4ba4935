// libcurl behind the two functions the URL fetch binds (CurlTransfer.h).
#include "CurlTransfer.h"

#include <curl/curl.h>

#include <algorithm>

namespace {

using lw::net::CurlTransferAnswer;
using lw::net::CurlTransferRequest;

// The static local runs the set-up once, even with several threads arriving together, and keeps
// its result, so a failed start is not retried.
bool GlobalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// libcurl passes a size of 1, so the item count fwrite returns equals the bytes taken; a smaller
// count makes libcurl end the transfer with a write error.
size_t WriteChunk(char* data, size_t size, size_t count, void* user)
{
    auto* out = static_cast<std::FILE*>(user);
    return std::fwrite(data, size, count, out);
}

// A non-zero return makes curl_easy_perform end with an aborted-by-callback code; without a
// callback in the request the transfer runs on.
int Progress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    const auto* request = static_cast<const CurlTransferRequest*>(user);
    return request->progress && request->progress(request->user, static_cast<long long>(now)) ? 1 : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool lw_net_canonical_url(const char* url, std::string* canonical, std::string* scheme)
{
    CURLU* handle = curl_url();
    if (!handle) return false;
    // With no flags set, a text without a scheme, such as "example.org/a", is refused instead of
    // having one guessed.
    bool ok = curl_url_set(handle, CURLUPART_URL, url, 0) == CURLUE_OK;
    char* text = nullptr;
    char* schemeText = nullptr;
    if (ok && curl_url_get(handle, CURLUPART_URL, &text, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &schemeText, 0) == CURLUE_OK) {
        *canonical = text;
        *scheme = schemeText;
    } else {
        ok = false;
    }
    // Both texts belong to libcurl and were copied above; curl_free accepts the null left by a
    // failed step.
    curl_free(text);
    curl_free(schemeText);
    curl_url_cleanup(handle);
    return ok && !canonical->empty();
}

extern "C" __attribute__((visibility("default"))) bool lw_net_transfer(const CurlTransferRequest* request, CurlTransferAnswer* answer)
{
    if (!GlobalInit()) return false;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, request->url);
    // Only the two schemes, also where a redirect leads.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,ftp");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,ftp");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request->maxRedirects);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumenwrite");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request->connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Zero would switch the stall check off: Fetch divides milliseconds by 1000, so 500 arrives as
    // 0 and becomes 1 here.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, request->stallSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, request->out);
    // Progress is off by default, and Progress would then never be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<CurlTransferRequest*>(request));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(curl);
    // Must come before the cleanup, which frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer->httpStatus);
    curl_easy_cleanup(curl);
    answer->code = static_cast<int>(code);
    if (code != CURLE_OK) answer->error = errorText[0] ? errorText : curl_easy_strerror(code);
    // True even for a failed transfer, which the caller recognises by answer->code.
    return true;
}
