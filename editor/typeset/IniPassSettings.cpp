/*
 * Forwards the pass records' reads, writes and deletions to the settings database, turning
 * sections, keys and instance numbers into IniKey objects and the values it finds into
 * std::string.
 */
#include "IniPassSettings.h"

#include "settings/IniDbase.h"
#include "settings/IniKey.h"
#include "settings/IniText.h"

namespace lw::typeset {

namespace {

// The user's hive, then the machine's (reading); the user's (writing).
constexpr int kReadHives = 6;
constexpr int kWriteHive = 2;

}  // namespace

bool IniPassSettings::Read(int section, int key, int instance, std::string& out)
{
    return ReadIniText(db_, section, key, instance, out, kReadHives);
}

bool IniPassSettings::Write(int section, int key, int instance, const std::string& text)
{
    return WriteIniText(db_, section, key, instance, text, kWriteHive);
}

// The variable's name takes the place of the key number, and out is left alone when the lookup
// fails.
bool IniPassSettings::ReadNamed(int section, const std::string& name, std::string& out)
{
    IniKey k(section, 0);
    k.SetPart(IniKey::kKey, name.c_str(), IniKey::kNone);
    TextString text;
    if (!db_.StoreRead(k, text, kReadHives)) return false;
    out.assign(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    return true;
}

std::vector<std::pair<int, std::string>> IniPassSettings::Instances(int section, int key)
{
    std::vector<std::pair<int, std::string>> list;
    std::unique_ptr<InstanceSet> set = db_.CollectInstances(IniKey(section, 0), IniKey(section, key));
    if (!set) return list;
    // The test stands at the end because the collected set is read before it is first advanced.
    do {
        IniKey k;
        db_.InstanceKey(*set, k);
        TextString text;
        // Instance numbers of 0 or less are skipped, so the list holds numbered instances whose
        // text could be read.
        if (k.Instance(IniKey::kKey) > 0 && db_.ReadInstance(*set, text))
            list.emplace_back(k.Instance(IniKey::kKey), std::string(text.c_str(), static_cast<std::size_t>(text.GetLength())));
    } while (db_.NextInstance(*set) == IniDbase::kInstanceFound);
    db_.FreeInstances(set);
    return list;
}

void IniPassSettings::DeleteAll(int section, int key)
{
    db_.DeleteInstances(IniKey(section, 0), IniKey(section, key));
    db_.DeleteKey(IniKey(section, key));
}

}  // namespace lw::typeset
