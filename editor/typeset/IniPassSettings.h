// The pass records' settings in the editor's settings database: values by
// (section, key, instance), keys by name for variables, and the instances
// of a key in a section.
#pragma once

#include "TypesetPass.h"

class IniDbase;

namespace lw::typeset {

class IniPassSettings : public PassSettings {
public:
    explicit IniPassSettings(IniDbase& db) : db_(db) {}
    bool Read(int section, int key, int instance, std::string& out) override;
    bool Write(int section, int key, int instance, const std::string& text) override;
    bool ReadNamed(int section, const std::string& name, std::string& out) override;
    std::vector<std::pair<int, std::string>> Instances(int section, int key) override;
    void DeleteAll(int section, int key) override;

private:
    IniDbase& db_;
};

}  // namespace lw::typeset
