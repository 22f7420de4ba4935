// The spelling language table and folders as the settings database holds
// them: values by (section, key, key instance), read from the user's hive
// and then the machine's; "%INS_" installation variables expanded from a
// section's named values.
#pragma once

#include "SpellChecker.h"

class IniDbase;

class IniSpellSettings : public SpellSettings {
public:
    explicit IniSpellSettings(IniDbase& db) : db_(db) {}
    bool Read(int section, int key, int instance, std::string& out) override;
    void ExpandVariables(std::string& text, int section) override;
    bool Write(int section, int key, int instance, const std::string& text) override;

private:
    IniDbase& db_;
};
