// Tests against the real engine: the Maple binding over the engine host,
// started through the engine manager from the program folder of the build
// (the resource bundle, "maple/lwmaple.so" and "wyrmaple.mpl" there).
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "AppResources.h"
#include "EngineManager.h"
#include "TextString.h"
#include "maple/MapleEngine.h"

namespace host_test {

#ifndef LW_RUNTIME_DIR
#define LW_RUNTIME_DIR "."
#endif

class FolderSettings : public EngineSettings {
public:
    explicit FolderSettings(std::string engineFolder = std::string(LW_RUNTIME_DIR) + "/maple")
        : engineFolder_(std::move(engineFolder)) {}
    bool GetInt(int section, int key, std::int32_t& out) override {
        auto found = ints.find({section, key});
        if (found == ints.end()) return false;
        out = found->second;
        return true;
    }
    bool GetText(int section, int key, TextString& out) override {
        if (section == 980 && (key == 987 || key == 988)) {
            out = TextString(key == 988 && !libraryFolder.empty() ? libraryFolder.c_str() : engineFolder_.c_str());
            return true;
        }
        return false;
    }
    TextString ProgramFolder() override { return TextString(LW_RUNTIME_DIR); }
    TextString TranscriptFolder() override { return TextString(transcriptFolder.c_str()); }
    std::map<std::pair<int, int>, std::int32_t> ints;
    std::string transcriptFolder = "/tmp";
    // The folder of "maple.lib" (the engine folder when empty).
    std::string libraryFolder;

private:
    std::string engineFolder_;
};

inline void LoadResources()
{
    if (!GetAppResourceHandle())
        SetAppResourceHandle(LoadAppResources("ENU"));
}

// Starts the Maple engine over the host; false when it cannot start.
inline bool StartMaple(FolderSettings& settings)
{
    LoadResources();
    MapleEngine::Install();
    EngineManager& manager = EngineManager::Instance();
    manager.SetSettings(&settings);
    return manager.SelectEngine(1);
}

inline void StopMaple()
{
    EngineManager& manager = EngineManager::Instance();
    manager.StopEngine(1);
    manager.SetSettings(nullptr);
    manager.ResetError();
}

}  // namespace host_test
