// Reading settings: GetString and GetInt of stored values, each a trip to
// the registry (hives in a temporary folder).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppResources.h"
#include "platform/registry/Registry.h"
#include "platform/res/Resources.h"
#include "settings/IniDbase.h"

namespace {

// Sets up a private registry and a set of string resources, then times reads of two stored
// settings through IniDbase. The constructor points both registry hives at files in a fresh
// folder, loads a small resource bundle, encodes a schema and builds the database on it. The ids
// 100, 101 and 102 tie the parts together: the strings, the schema words, the writes and the timed
// reads have to agree on them.
struct Settings {
    Settings()
    {
        char pattern[] = "/tmp/lwsettings-bench-XXXXXX";
        dir = mkdtemp(pattern);
        lwp::RegSetHiveFile(lwp::RegRootCurrentUser(), (dir + "/user.reg").c_str());
        lwp::RegSetHiveFile(lwp::RegRootLocalMachine(), (dir + "/machine.reg").c_str());
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        std::vector<lwp::BundleItem> items;
        const std::pair<int, std::string> strings[] = {
            {608, "Program"}, {611, "Version"}, {100, "General"}, {101, "Count"}, {102, "Folder"}};
        for (const auto& [id, text] : strings)
            items.push_back({lwp::kResTypeString, static_cast<std::uint32_t>(id), std::vector<unsigned char>(text.begin(), text.end())});
        module = lwp::LoadResourceModuleBytes(lwp::BuildBundle(items));
        SetAppResourceHandle(module.get());
        const int words[] = {2, 100, 0, 0, 9999, 4, 101, 0, 1, 9999, 5, 1, 10, 6, 102, 0, 0, 9999, 0, 0};
        // Each word goes in as two bytes, low byte first: 9999 is 0x270F and becomes 0F 27, so the
        // 20 words make 40 bytes.
        for (int w : words) {
            schema.AppendByte(static_cast<std::uint8_t>(w & 0xFF));
            schema.AppendByte(static_cast<std::uint8_t>((w >> 8) & 0xFF));
        }
        db = std::make_unique<IniDbase>(&schema, FileSpec(), FileSpec(), FileSpec(), TextString("Software\\Lumenwrite Bench"),
                                        TextString("1.0"));
        // Both values are stored before the timing starts, so the loop reads settings that exist.
        // The path is just text here; no such folder is opened.
        db->WriteInt(100, 101, 7, RegistryStore::kHiveUser);
        db->WriteString(100, 102, "/home/user/fragments", RegistryStore::kHiveUser);
    }
    ~Settings()
    {
        // The database goes first, while the resource handle, the schema and the folder it was set
        // up with still exist. The module is freed after this body, when the handle no longer
        // points to it.
        db.reset();
        SetAppResourceHandle(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<lwp::ResModule> module;
    ByteBuffer schema;
    std::unique_ptr<IniDbase> db;
};

// 100,000 reads, half GetString and half GetInt.
void BM_SettingsReads(benchmark::State& state)
{
    Settings settings;
    TextString text;
    int number = 0;
    for (auto _ : state) {
        for (int i = 0; i < 50000; ++i) {
            benchmark::DoNotOptimize(settings.db->GetString(100, 102, text, RegistryStore::kHiveUserThenMachine));
            benchmark::DoNotOptimize(settings.db->GetInt(100, 101, number, RegistryStore::kHiveUserThenMachine));
        }
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SettingsReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
