#include "IniSpellSettings.h"

#include "settings/IniDbase.h"
#include "settings/IniKey.h"

namespace {

// The user's hive.
constexpr int kWriteHive = 2;

IniKey KeyOf(int section, int key, int instance)
{
    IniKey k(section, key);
    if (instance > 0) k.SetPart(IniKey::kKey, nullptr, instance);
    return k;
}

}  // namespace

bool IniSpellSettings::Read(int section, int key, int instance, std::string& out)
{
    TextString text;
    if (!db_.ReadValue(KeyOf(section, key, instance), text, kSpellHive)) return false;
    out.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    return true;
}

void IniSpellSettings::ExpandVariables(std::string& text, int section)
{
    TextString value(text.c_str(), static_cast<int>(text.size()));
    if (db_.ExpandVariables(value, section, "%INS_")) text.assign(value.c_str(), static_cast<std::size_t>(value.GetLength()));
}

bool IniSpellSettings::Write(int section, int key, int instance, const std::string& text)
{
    return db_.WriteKey(KeyOf(section, key, instance), TextString(text.c_str(), static_cast<int>(text.size())), kWriteHive);
}
