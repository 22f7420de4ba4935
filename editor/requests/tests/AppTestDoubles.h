// A bare application object for tests that route requests or touch the
// application-wide state: it has no view and no document, so every routed
// request reaches its own entry, which hands it to a callback.
#pragma once

#include <functional>

#include "CommandTarget.h"
#include "OptionSlots.h"
#include "RequestRouting.h"

class BareApp : public CLumenwriteApp {
public:
    // Called with each request the application's entry receives.
    std::function<void(int mode, EngineRequest&)> onRequest;
    OptionSlots slots;

    ViewRequestEntry* GetActiveEditView() override { return nullptr; }
    CLumenwriteDoc* GetRequestTarget() override { return nullptr; }
    bool ExecuteRequest(int mode, EngineRequest& request) override
    {
        if (onRequest) onRequest(mode, request);
        return true;
    }
    void SetStatusText(int, const char*, bool) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetBusyDisplay(bool) override {}
    bool UserAbort() override { return false; }
    void CaretContextDisplay(const OptionSlots&, bool) override {}
    OptionSlots& AppOptionSlots() override { return slots; }
    AlertSink* GetAlertSink() override { return nullptr; }
    TextString GetFolderPath(int) override { return TextString(); }
    int GetLoginName(char*, std::uint32_t&) override { return 2; }
    bool ResolveFragmentFile(const TextString&, TextString&) override { return false; }
    bool ReadParentSpec(const FileSpec&, FileSpec&) override { return false; }
    bool OpenTexCompanion(const TextString&, int) override { return false; }
    ParserTableCache* ParserTables() override { return nullptr; }
    ResIdTable* ResIds() override { return nullptr; }
    std::int32_t GetKeyboardLayoutFlag() override { return 0; }
    bool GetKeyboardLayoutInfo(std::int32_t&, std::int32_t&) override { return false; }
    std::int32_t GetLayoutCodePage() override { return 0; }
    int WideCharToKeyboardBytes(char16_t, char*, int, std::uint32_t) override { return 0; }
};

// Installs an application for the lifetime of the object.
class AppInstalled {
public:
    explicit AppInstalled(CLumenwriteApp* app) { Services().app = app; }
    ~AppInstalled() { Services().app = nullptr; }
    AppInstalled(const AppInstalled&) = delete;
    AppInstalled& operator=(const AppInstalled&) = delete;
};
