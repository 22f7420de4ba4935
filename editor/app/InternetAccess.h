// The base library's URL hooks: a text file named by an http or ftp URL is
// read from the local copy fetched here, and the copy is let go when the
// file closes.
#pragma once

#include <functional>
#include <string>

class FileSpec;

// Fetch hook: downloads the URL into the URL cache and writes the cached
// file's path (at most 259 characters and a zero) into path.
bool FetchUrlToCache(const FileSpec& url, char* path);
// Release hook.
void ReleaseCachedUrl(const FileSpec& url);

// Installs both hooks; status shows the progress text (an empty text
// clears), cancelled answers whether the user asked to stop. Either may be
// empty.
void InstallUrlHooks(std::function<void(const std::string&)> status, std::function<bool()> cancelled);
// Takes both hooks out again (the status and cancel callbacks with them).
void RemoveUrlHooks();
