// A settings value as plain text by section, key and key instance (0 or
// less: none), for the services that keep std::string values: read with a
// hive code (6: the user's, then the machine's), written to one hive.
#pragma once

#include <string>

#include "IniDbase.h"
#include "IniKey.h"

inline IniKey IniInstanceKey(int section, int key, int instance)
{
    IniKey k(section, key);
    if (instance > 0) k.SetPart(IniKey::kKey, nullptr, instance);
    return k;
}

inline bool ReadIniText(IniDbase& db, int section, int key, int instance, std::string& out, int hiveCode)
{
    TextString text;
    if (!db.ReadValue(IniInstanceKey(section, key, instance), text, hiveCode)) return false;
    out.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    return true;
}

inline bool WriteIniText(IniDbase& db, int section, int key, int instance, const std::string& text, int hiveCode)
{
    return db.WriteKey(IniInstanceKey(section, key, instance), TextString(text.c_str(), static_cast<int>(text.size())), hiveCode);
}
