// The part of the URL fetch that speaks to libcurl, built as a module of
// its own (lw_net_curl.so beside the program) and loaded at the first
// fetch: libcurl brings some twenty libraries with it (TLS, Kerberos, LDAP,
// SSH), whose loading and binding cost every start of a program that only
// might fetch a URL, such as a command-line export.
#pragma once

#include <cstdio>
#include <string>

namespace lw::net {

// The module's file name, looked for beside the code that loads it.
inline constexpr const char* kCurlModuleName = "lw_net_curl.so";

struct CurlTransferRequest {
    const char* url = nullptr;
    std::FILE* out = nullptr;
    long connectTimeoutMs = 0;
    // A transfer that moves no byte for this long ends.
    long stallSeconds = 1;
    long maxRedirects = 0;
    // Called during the transfer with the bytes read so far; true stops it.
    bool (*progress)(void* user, long long bytes) = nullptr;
    void* user = nullptr;
};

struct CurlTransferAnswer {
    // libcurl's result code of the transfer; 0 when it ran to its end.
    int code = 0;
    long httpStatus = 0;
    std::string error;
};

// The module's functions, bound by these names.
// The URL as libcurl canonicalises it, and its scheme; false when it is
// not a URL.
using CanonicalUrlFn = bool (*)(const char* url, std::string* canonical, std::string* scheme);
inline constexpr const char* kCanonicalUrlName = "lw_net_canonical_url";
// Runs the transfer on the calling thread, only over http and ftp (also
// where a redirect leads); false when the library could not start.
using TransferFn = bool (*)(const CurlTransferRequest* request, CurlTransferAnswer* answer);
inline constexpr const char* kTransferName = "lw_net_transfer";

}  // namespace lw::net
