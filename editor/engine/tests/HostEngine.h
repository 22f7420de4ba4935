// Tests against the real engines: the Maple binding over the engine host
// and the MuPAD engine over the host in its MuPAD wording, started through
// the engine manager from the program folder of the build (the resource
// bundle, "maple/lwmaple.so", "mupad/mupkern.ini", "wyrmaple.mpl" and
// "wyrmupad.mu" there).
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "AppResources.h"
#include "EngineManager.h"
#include "TextString.h"
#include "EngineMakers.h"
#include "maple/MapleEngine.h"

namespace host_test {

#ifndef LW_RUNTIME_DIR
#define LW_RUNTIME_DIR "."
#endif

class FolderSettings : public EngineSettings {
public:
    explicit FolderSettings(std::string engineFolder = std::string(LW_RUNTIME_DIR) + "/maple") : engineFolder_(std::move(engineFolder)) {}
    bool GetInt(int section, int key, std::int32_t& out) override
    {
        auto found = ints.find({section, key});
        if (found == ints.end()) return false;
        out = found->second;
        return true;
    }
    bool GetText(int section, int key, TextString& out) override
    {
        if (section == 980 && (key == 987 || key == 988)) {
            out = TextString(key == 988 && !libraryFolder.empty() ? libraryFolder.c_str() : engineFolder_.c_str());
            return true;
        }
        if (section == 964 && key == 971) {
            out = TextString(mupadFolder.c_str());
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
    // The MuPAD kernel's folder (its "mupkern.ini").
    std::string mupadFolder = std::string(LW_RUNTIME_DIR) + "/mupad";

private:
    std::string engineFolder_;
};

inline void LoadResources()
{
    if (!GetAppResourceHandle()) SetAppResourceHandle(LoadAppResources("ENU"));
}

// Starts the engine of a kind (1 Maple, 4 MuPAD) over the host; false
// when it cannot start.
inline bool StartEngine(FolderSettings& settings, int kind)
{
    LoadResources();
    InstallEngines();
    EngineManager& manager = EngineManager::Instance();
    manager.SetSettings(&settings);
    return manager.SelectEngine(kind);
}

inline bool StartMaple(FolderSettings& settings) { return StartEngine(settings, 1); }

inline void StopEngine(int kind)
{
    EngineManager& manager = EngineManager::Instance();
    manager.StopEngine(kind);
    manager.SetSettings(nullptr);
    manager.ResetError();
}

inline void StopMaple() { StopEngine(1); }

}  // namespace host_test
