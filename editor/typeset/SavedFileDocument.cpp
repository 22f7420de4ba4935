/*
 * Serves a LaTeX file from disk for typesetting by copying its bytes unchanged. The constructor
 * reads it once to set the flags, and WriteTypesetFile reads it again, so the copy has the
 * contents of that moment. Features are found by plain text search, without parsing.
 */
#include "SavedFileDocument.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lw::typeset {

namespace {

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives empty text, which WriteTypesetFile answers with false.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

SavedFileDocument::SavedFileDocument(std::string path) : path_(std::move(path))
{
    const std::string text = ReadAll(path_);
    if (text.find("\\documentclass") != std::string::npos) flags_ |= DocFlag::kDocumentClass;
    if (text.find("{hyperref}") != std::string::npos) hyperref_ = true;
}

bool SavedFileDocument::WriteTypesetFile(const std::string& path, bool, const std::string&, unsigned, int& featureFlags)
{
    const std::string text = ReadAll(path_);
    if (text.empty()) return false;
    // The copy is written beside its target and renamed over it whole.
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code e;
    std::filesystem::rename(temp, path, e);
    if (e) {
        std::remove(temp.c_str());
        return false;
    }
    // Set only after the rename has succeeded, so a failure leaves the caller's value alone. A
    // text with \tableofcontents and \cite gives 0x01 + 0x02 + 0x10 = 0x13.
    featureFlags = 0x01;
    if (text.find("\\tableofcontents") != std::string::npos) featureFlags |= 0x02;
    if (text.find("\\listoffigures") != std::string::npos) featureFlags |= 0x04;
    if (text.find("\\listoftables") != std::string::npos) featureFlags |= 0x08;
    if (text.find("\\cite") != std::string::npos || text.find("\\ref") != std::string::npos) featureFlags |= 0x10;
    return true;
}

}  // namespace lw::typeset
