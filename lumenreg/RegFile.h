// Registry files in REGEDIT4 form: writing a branch of the registry,
// loading a file into the registry, checking a file against the product.
#pragma once

#include <cstdio>
#include <string>

#include "LumenReg.h"

// Writes a registry file of the branch at the key path (under the product
// path when underProduct is set). The file is written beside its final name
// and put in place only when the whole write succeeded.
int WriteRegFile(const char* fileName, const char* keyPath, bool underProduct, int rootIndex);
// Reads a registry file and writes what the installed filter accepts into
// the registry; paths of a file of another version are remapped to the
// product's.
int LoadRegFile(const char* fileName);
// Compares the first key of a registry file with the product.
int CheckRegFile(const char* fileName);

// The remapping set by the last load of a file of another version; it also
// applies to later writes until another load sets another one.
bool HasRegistryRemapping();
void ClearRegistryRemapping();

// A file being written: a temporary file in the target's folder, renamed
// over the target by Commit; removed when it is not committed.
class RegFileOutput {
public:
    RegFileOutput() = default;
    RegFileOutput(const RegFileOutput&) = delete;
    RegFileOutput& operator=(const RegFileOutput&) = delete;
    ~RegFileOutput();

    bool Open(const char* fileName);
    std::FILE* Stream() const { return stream_; }
    // Writes text; false once the stream has failed.
    bool Put(const std::string& text);
    // Closes and renames; LWX_ERR_FILE_IO when any of it failed.
    int Commit();

private:
    std::FILE* stream_ = nullptr;
    std::string target_;
    std::string temp_;
};
