/*
 * Rebuilds "ltxport.dat" from "ltxport.tpl" with one of two macro lines active in the marked
 * block. PrepareUmacroTemplate has to provide the template first, since the regeneration only
 * reads it. ApplyUmacroSwitch takes the stored choice and lines from the settings and regenerates
 * only on a change. New contents go to a ".part" file beside the target and are renamed over it,
 * so the target is replaced in one step.
 */
#include "PortableSettingsFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TypesetPass.h"

namespace lw::typeset {

namespace fs = std::filesystem;

const char* const kUmacroBoxLine = "\\U#1    modeless wyrmacro  \"\\protect\\rule{0.1in}{0.1in}\"";
const char* const kUmacroKeepLine = "\\U#1    modeless \"\\U{#1}\"";

namespace {

// Creating or renaming a file in a folder needs both write and search permission on the folder.
bool WritableFolder(const fs::path& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

// Copies from to to through a temporary file beside the target.
bool CopyWhole(const fs::path& from, const fs::path& to)
{
    const fs::path temp = to.string() + ".part";
    std::error_code e;
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, e);
    if (!e) fs::rename(temp, to, e);
    if (e) fs::remove(temp, e);
    return !e;
}

}  // namespace

bool PrepareUmacroTemplate(const std::string& folder)
{
    const fs::path tpl = fs::path(folder) / "ltxport.tpl";
    const fs::path dat = fs::path(folder) / "ltxport.dat";
    std::error_code e;
    if (!fs::exists(tpl, e)) {
        if (!fs::exists(dat, e) || !WritableFolder(dat.parent_path())) return false;
        if (!CopyWhole(dat, tpl) || !fs::exists(tpl, e)) return false;
    } else if (!WritableFolder(tpl.parent_path())) {
        return false;
    }
    // A writable folder may still hold a read-only template, so the file itself is tested too.
    return ::access(tpl.c_str(), W_OK) == 0 && WritableFolder(dat.parent_path());
}

bool RegenerateUmacroFile(const std::string& folder, bool keep, const std::string& keepLine, const std::string& boxLine)
{
    const fs::path tpl = fs::path(folder) / "ltxport.tpl";
    const fs::path dat = fs::path(folder) / "ltxport.dat";
    const fs::path temp = dat.string() + ".part";
    bool ok = false;
    {
        // Both streams live in this block so that they are closed before the temporary file is
        // renamed or removed.
        std::ifstream in(tpl, std::ios::binary);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (in && out) {
            bool inside = false;
            std::string line;
            while (std::getline(in, line) && out) {
                // Binary reading leaves the CR of a CR LF line end in place; without this step the
                // output would end in CR CR LF.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.find("%ZKSBeginConfigureUmacro") != std::string::npos) {
                    out << line << "\r\n";
                    inside = true;
                    // The new pair is written right after the begin marker, and the template's own
                    // lines up to the end marker are dropped because inside is set. With keep the
                    // block holds keepLine and "%" plus boxLine; without it the "%" moves to
                    // keepLine.
                    out << (keep ? "" : "%") << keepLine << "\r\n";
                    out << (keep ? "%" : "") << boxLine << "\r\n";
                } else if (line.find("%ZKSEndConfigureUmacro") != std::string::npos) {
                    out << line << "\r\n";
                    inside = false;
                } else if (!inside) {
                    out << line << "\r\n";
                }
            }
            out.flush();
            // The loop also stops on a failed write, so the end of the template must really have
            // been reached. If inside is still set, the end marker was missing and the rest of the
            // template was dropped.
            ok = in.eof() && static_cast<bool>(out) && !inside;
        }
    }
    std::error_code e;
    if (ok) {
        fs::rename(temp, dat, e);
        if (!e) return true;
    }
    fs::remove(temp, e);
    if (fs::exists(tpl, e)) CopyWhole(tpl, dat);
    return false;
}

bool ApplyUmacroSwitch(PassSettings& settings, const std::string& folder, bool keep)
{
    std::string current, boxLine, keepLine;
    settings.Read(751, 766, 0, current);
    if (!settings.Read(751, 767, 0, boxLine) || boxLine.empty()) boxLine = kUmacroBoxLine;
    if (!settings.Read(751, 768, 0, keepLine) || keepLine.empty()) keepLine = kUmacroKeepLine;
    // Empty text converts to 0 and counts as off; any positive number counts as on.
    if (keep == (std::atoi(current.c_str()) > 0)) return false;
    settings.Write(751, 766, 0, keep ? "1" : "0");
    return RegenerateUmacroFile(folder, keep, keepLine, boxLine);
}

}  // namespace lw::typeset
