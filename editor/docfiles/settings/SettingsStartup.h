// How the application sets up its settings database at start-up, and the
// names it gives the database's files.
#pragma once

#include <memory>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "TextString.h"

class IniDbase;

// The id of the settings schema among the RCDATA resources of the
// user-interface resource module; its first word is the byte length of the
// schema that follows.
inline constexpr unsigned kSettingsSchemaId = 10003;
// The section and key whose value names the user-interface language.
inline constexpr int kLanguageSection = 4390;
inline constexpr int kLanguageKey = 4391;

// Copies the schema out of the application's resource module into out
// (without its length word); false, and out empty, when there is none.
bool LoadSettingsSchema(ByteBuffer& out);

// The file to which the user's registry settings are saved when no file is
// named: "<logon name>.reg" in the user's configuration folder
// ($XDG_CONFIG_HOME/lumenwrite, else ~/.config/lumenwrite).
FileSpec UserRegistryBackupFile();

// Creates the settings database as the application does: the program's own
// file name with ".ins" as the installation file, the file of the "/I"
// switch (or an empty name) as the named file, and as the language file
// the program's name followed by the stored "UILanguageID" value and ".ins"
// in the program's folder. The schema must outlive the database.
std::unique_ptr<IniDbase> CreateSettingsDatabase(const FileSpec& programFile, const FileSpec& namedFile, const ByteBuffer* schema,
                                                 const TextString& versionText);
