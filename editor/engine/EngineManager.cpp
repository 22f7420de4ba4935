#include "EngineManager.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "AppAlerts.h"
#include "EngineRequest.h"

ComputeEngine::~ComputeEngine() = default;

ComputeContext::ComputeContext(const EngineRequest& request)
{
    if (!request.GetInteger(4, commandId_) || commandId_ == 0)
        failed_ = true;
}

TextString ComputeContext::Render(std::uint32_t modeWord) const
{
    if (modeWord & kRenderReplace)
        return reply_;
    TextString text("=");
    text.Append(reply_);
    return text;
}

EngineManager& EngineManager::Instance()
{
    static EngineManager manager;
    return manager;
}

void EngineManager::Start(std::unique_ptr<ComputeEngine> engine)
{
    engine_ = std::move(engine);
    error_ = false;
    definitionsChanged_ = false;
}

bool EngineManager::Evaluate(ComputeContext& context)
{
    if (!engine_ || context.Failed()) {
        error_ = true;
        return false;
    }
    TextString reply;
    const bool done = engine_->Evaluate(context.CommandId(), context.Text(), reply);
    context.SetReply(reply);
    if (!done) {
        context.SetFailed();
        error_ = true;
    }
    return done;
}

void EngineManager::ResetError()
{
    error_ = false;
    if (engine_)
        engine_->ResetError();
}

std::int32_t EngineManager::GetOption(int index, DocumentCommandTarget*) const
{
    return index >= 0 && index < kOptionCount ? options_[index] : 0;
}

void EngineManager::SetOption(int index, std::int32_t value)
{
    if (index >= 0 && index < kOptionCount)
        options_[index] = value;
}

void EngineManager::SetEngineOption(std::int32_t code, std::int32_t value)
{
    if (engine_)
        engine_->SetOption(code, value);
}

bool EngineManager::Define(const TextString& text)
{
    const bool done = engine_ && engine_->Define(text);
    definitionsChanged_ = definitionsChanged_ || done;
    return done;
}

bool EngineManager::Forget(const TextString& name)
{
    const bool done = engine_ && engine_->Undefine(name);
    definitionsChanged_ = definitionsChanged_ || done;
    return done;
}

void EngineManager::ClearDefinitions()
{
    if (engine_) {
        engine_->ClearDefinitions();
        definitionsChanged_ = true;
    }
}

bool EngineManager::DefinitionsForSave(TextString& out)
{
    constexpr int kSaveOption = 1;
    constexpr int kAlways = 2;
    constexpr int kWhenChanged = 1;
    constexpr unsigned kAlertKeepDefinitions = 5321;
    if (!engine_)
        return false;
    const std::int32_t option = options_[kSaveOption];
    if (option == kWhenChanged) {
        if (!definitionsChanged_ || ShowAlert(7, kAlertKeepDefinitions) != AlertAnswer::kYes)
            return false;
    } else if (option != kAlways) {
        return false;
    }
    out = engine_->DefinitionsText();
    definitionsChanged_ = false;
    return true;
}

bool EngineManager::SaveDefinitions(const char* path)
{
    if (!engine_ || !path || !*path)
        return false;
    const TextString text = engine_->DefinitionsText();
    const std::string target(path);
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.c_str(), static_cast<std::streamsize>(text.GetLength()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool EngineManager::RestoreDefinitions(const char* path)
{
    if (!engine_ || !path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool loaded = engine_->LoadDefinitions(TextString(bytes.c_str()));
    definitionsChanged_ = definitionsChanged_ || loaded;
    return loaded;
}
