// Setting up the settings database at start-up.
#include "settings/SettingsStartup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "AppResources.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

bool LoadSettingsSchema(ByteBuffer& out)
{
    // Emptied before the first test, so the early returns leave no bytes of an earlier call
    // behind.
    out.SetLength(0);
    const lwp::ModuleHandle module = GetAppResourceHandle();
    if (!module) return false;
    const lwp::ResourceHandle found = lwp::FindResource(module, kSettingsSchemaId, lwp::kResTypeRcData);
    if (!found) return false;
    const std::uint32_t size = lwp::SizeofResource(module, found);
    const unsigned char* bytes = lwp::LockResource(lwp::LoadResource(module, found));
    // Both bytes of the length word must exist before they are read, and a size of at least 2
    // keeps the unsigned size - 2 below from wrapping round.
    if (!bytes || size < 2) return false;
    // The length word may claim more than the resource holds: only what is
    // there is taken.
    std::uint32_t length = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8);
    // The word is little-endian: bytes 0x20 0x00 claim 32, and in a resource of 10 bytes that is
    // cut to 8.
    if (length > size - 2) length = size - 2;
    out.Append(bytes + 2, length);
    return length > 0;
}

FileSpec UserRegistryBackupFile()
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A variable that is set but empty counts as unset, here and for HOME and USER below.
    if (config && *config) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : ".") + "/.config";
    }
    folder += "/lumenwrite/";

    std::string logon;
    // The account entry of the effective user comes first. getpwuid gives null when there is no
    // entry, and then USER and at last the fixed "user" keep the file name from being a bare
    // ".reg".
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) logon = entry->pw_name;
    if (logon.empty()) {
        const char* user = std::getenv("USER");
        logon = user && *user ? user : "user";
    }
    return FileSpec(TextString((folder + logon + ".reg").c_str()));
}

std::unique_ptr<IniDbase> CreateSettingsDatabase(const FileSpec& programFile, const FileSpec& namedFile, const ByteBuffer* schema,
                                                 const TextString& versionText)
{
    FileSpec installationFile(programFile);
    installationFile.SetExtension(".ins");

    // The language file is named after the language stored so far (none on
    // a first run, which makes it the installation file itself).
    TextString language;
    {
        const RegistryStore store{TextString()};
        // The database does not exist yet, so the language is read straight from the registry
        // store.
        store.RegistryReadValue(IniKey(kLanguageSection, kLanguageKey), language, RegistryStore::kHiveUserThenMachine);
    }
    // For a program named edit and a stored value of 3 this builds "edit3.ins".
    TextString languageName = programFile.GetFileName(true).GetText();
    languageName.Append(language);
    languageName.AppendText(".ins");
    const FileSpec languageFile(programFile.GetDirectory(), languageName);

    return std::make_unique<IniDbase>(schema, installationFile, namedFile, languageFile, TextString(), versionText);
}
