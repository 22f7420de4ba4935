#include "IniSpellSettings.h"

#include "settings/IniDbase.h"
#include "settings/IniKey.h"

bool IniSpellSettings::Read(int section, int key, int instance, std::string& out)
{
    IniKey k(section, key);
    if (instance > 0) k.SetPart(IniKey::kKey, nullptr, instance);
    TextString text;
    if (!db_.ReadValue(k, text, kSpellHive)) return false;
    out.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    return true;
}

void IniSpellSettings::ExpandVariables(std::string& text, int section)
{
    TextString value(text.c_str(), static_cast<int>(text.size()));
    if (db_.ExpandVariables(value, section, "%INS_")) text.assign(value.c_str(), static_cast<std::size_t>(value.GetLength()));
}
