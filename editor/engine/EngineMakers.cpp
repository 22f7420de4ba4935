/*
 * Registers the factory that gives an engine wrapper its engine; a kind other than 1 or 4 yields
 * null.
 */
#include "EngineMakers.h"

#include "EngineWrapper.h"
#include "maple/MapleEngine.h"
#include "mupad/MupadEngine.h"

void InstallEngines()
{
    EngineWrapper::SetEngineMaker([](int kind, EngineWrapper* owner) -> std::unique_ptr<EngineBase> {
        if (kind == 1) return std::make_unique<MapleEngine>(owner);
        if (kind == 4) return std::make_unique<MupadEngine>(owner);
        return nullptr;
    });
}
