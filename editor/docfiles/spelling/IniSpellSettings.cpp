/*
 * Passes the spelling settings through to the settings database, reading through kSpellHive but
 * writing to the user's hive.
 */
#include "IniSpellSettings.h"

#include "settings/IniText.h"

namespace {

// The user's hive.
constexpr int kWriteHive = 2;

}  // namespace

bool IniSpellSettings::Read(int section, int key, int instance, std::string& out)
{
    return ReadIniText(db_, section, key, instance, out, kSpellHive);
}

bool IniSpellSettings::Write(int section, int key, int instance, const std::string& text)
{
    return WriteIniText(db_, section, key, instance, text, kWriteHive);
}

void IniSpellSettings::ExpandVariables(std::string& text, int section)
{
    TextString value(text.c_str(), static_cast<int>(text.size()));
    // The text is replaced only when the database reports an expansion; otherwise the caller's
    // string stays as it was.
    if (db_.ExpandVariables(value, section, "%INS_")) text.assign(value.c_str(), static_cast<std::size_t>(value.GetLength()));
}
