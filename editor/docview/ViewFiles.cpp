/*
 * Gives the view its stored settings and a way to replace a file as a whole. Reads look in the
 * user's settings and then the machine's, writes go to the user's, and both ask the document host
 * for the settings at each call. The same access is offered to commands through an adapter that
 * can also report a key as missing.
 */
#include "ViewFiles.h"

#include "EditCommand.h"

#include <cstdio>
#include <fstream>

#include "DocumentHost.h"
#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/RegistryStore.h"

namespace viewfiles {

namespace {
// Null without a host or without its settings; callers then fall back on reads and drop writes.
IniDbase* Settings()
{
    DocumentHost* host = GetDocumentHost();
    return host ? host->Settings() : nullptr;
}
}  // namespace

int ReadInt(int section, int key, int fallback)
{
    int value = fallback;
    IniDbase* settings = Settings();
    if (!settings || !settings->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine)) return fallback;
    return value;
}

void WriteInt(int section, int key, int value)
{
    if (IniDbase* settings = Settings()) settings->WriteInt(section, key, value, RegistryStore::kHiveUser);
}

// A missing key and a stored empty text both come back as an empty string.
std::string ReadText(int section, int key)
{
    TextString value;
    IniDbase* settings = Settings();
    if (!settings || !settings->GetString(section, key, value, RegistryStore::kHiveUserThenMachine)) return {};
    return value.c_str();
}

void WriteText(int section, int key, const std::string& text)
{
    if (IniDbase* settings = Settings()) settings->WriteString(section, key, TextString(text.c_str()), RegistryStore::kHiveUser);
}

namespace {
class ProgramRecordSettings : public CommandSettings {
public:
    bool ReadInt(int section, int key, std::int32_t& out) override
    {
        IniDbase* settings = Settings();
        if (!settings) return false;
        // A key that is neither stored nor known to the settings' schema is
        // missing, so that the command's own default holds (the database
        // reads such a key as 0).
        TextString stored;
        int type = 0;
        // Either a stored value or a schema entry is enough to go on; out stays untouched whenever
        // false is returned.
        if (!settings->ReadValue(IniKey(section, key), stored, RegistryStore::kHiveUserThenMachine) &&
            !settings->FindSchemaKey(section, key, type))
            return false;
        int value = 0;
        if (!settings->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine)) return false;
        out = value;
        return true;
    }
    bool ReadText(int section, int key, TextString& out) override
    {
        IniDbase* settings = Settings();
        return settings && settings->GetString(section, key, out, RegistryStore::kHiveUserThenMachine);
    }
    // The qualification matters: inside the class the plain name finds this member, not the
    // namespace function.
    void WriteInt(int section, int key, std::int32_t value) override { viewfiles::WriteInt(section, key, value); }
    void WriteText(int section, int key, const TextString& value) override { viewfiles::WriteText(section, key, value.c_str()); }
};
}  // namespace

CommandSettings& RecordSettings()
{
    // Built at the first call and kept to the program's end, so the reference stays valid.
    static ProgramRecordSettings settings;
    return settings;
}

// The target is touched only by the final rename, so a failed write leaves its old content in
// place.
bool WriteWhole(const std::string& path, const std::string& temporary, const std::string& bytes)
{
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may fail only when flushed, so the stream is tested after this. The
        // enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace viewfiles
