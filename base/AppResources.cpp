// The application's user-interface resource module.
#include "AppResources.h"

#include <memory>
#include <string>

namespace {

constexpr char kModulePrefix[] = "lwz550";
constexpr char kFallbackLanguage[] = "nores";
constexpr char kDefaultLanguage[] = "ENU";

struct AppModule {
    std::unique_ptr<lwp::ResModule> owned;  // the module loaded here, if any
    // May point at the owned module or at one the caller set; owned only decides what is freed.
    lwp::ModuleHandle current = nullptr;
    bool tried = false;  // a first-use load was attempted
};

AppModule& State()
{
    static AppModule state;
    return state;
}

}  // namespace

lwp::ModuleHandle LoadAppResources(const char* languageId)
{
    std::unique_ptr<lwp::ResModule> module;
    // "ENU" gives "lwz550ENU"; a null or empty id goes straight to the fallback.
    if (languageId && *languageId) module = lwp::LoadResourceModule(std::string(kModulePrefix) + languageId);
    if (!module) module = lwp::LoadResourceModule(std::string(kModulePrefix) + kFallbackLanguage);
    if (!module) return nullptr;
    // The state changes only once a module has loaded, so a failure leaves the old one in use.
    AppModule& state = State();
    state.owned = std::move(module);
    state.current = state.owned.get();
    state.tried = true;
    return state.current;
}

lwp::ModuleHandle GetAppResourceHandle()
{
    AppModule& state = State();
    if (!state.current && !state.tried) {
        // Set before loading, so a failed first load is not repeated on each call; setting a null
        // module clears it.
        state.tried = true;
        LoadAppResources(kDefaultLanguage);
    }
    return state.current;
}

void SetAppResourceHandle(lwp::ModuleHandle module)
{
    AppModule& state = State();
    state.current = module;
    state.tried = module != nullptr;
    // Setting the owned module itself must not free it, or current would dangle.
    if (state.owned && state.owned.get() != module) state.owned.reset();
}

int LoadResString(lwp::ModuleHandle module, unsigned id, char* buffer, int size) { return lwp::LoadString(module, id, buffer, size); }
