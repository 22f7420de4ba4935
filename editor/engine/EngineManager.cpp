#include "EngineManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppAlerts.h"
#include "DocumentProperties.h"
#include "EngineRequest.h"

ComputeEngine::~ComputeEngine() = default;

bool ComputeEngine::Bind(const TextString&, const TextString&, const TextString&, const TextString&)
{
    return false;
}

namespace {

constexpr unsigned kAlertRestoreDefinitions = 5320;
constexpr char kBindingMark[] = "\\leftrightarrow";

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The zero-terminated lines of a block; a last line without its zero
// counts too.
std::vector<std::string> BlockLines(const char* block, int length)
{
    std::vector<std::string> lines;
    if (!block || length <= 0)
        return lines;
    const std::string bytes(block, static_cast<std::size_t>(length));
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > at)
            lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool SlotLines(const DocumentProperties& properties, int slot, std::vector<std::string>& lines)
{
    const void* data = nullptr;
    int length = 0;
    int kind = 0;
    lines.clear();
    if (slot < 0 || !properties.GetSlot(slot, data, length, kind) || kind != DocumentProperties::kKindBlock)
        return false;
    lines = BlockLines(static_cast<const char*>(data), length);
    return !lines.empty();
}

}  // namespace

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

int EngineManager::BindingSlot(int kind)
{
    switch (kind) {
    case 1: return 20;
    case 2: return 21;
    case 4: return 22;
    default: return -1;
    }
}

std::int32_t EngineManager::DocumentOption(int index, const DocumentProperties* properties) const
{
    if (properties && (index == 0 || index == 1)) {
        TextString text;
        if (properties->GetSlotString(kOptionsSlot, text)) {
            std::vector<std::string> fields;
            const std::string value = text.str();
            std::size_t at = 0;
            for (;;) {
                const std::size_t comma = value.find(',', at);
                fields.push_back(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
            const std::size_t field = static_cast<std::size_t>(index) + 1;
            if (std::atoi(fields[0].c_str()) == 0 && field < fields.size())
                return std::atoi(fields[field].c_str());
        }
    }
    return GetOption(index, nullptr);
}

bool EngineManager::RestoreOnOpen(const TextString& title, const DocumentProperties& properties)
{
    constexpr int kRestoreOption = 0;
    constexpr int kAlways = 2;
    constexpr int kAsk = 1;
    // Without an engine nothing could be read: the user is not asked.
    if (!engine_)
        return false;
    std::vector<std::string> definitions;
    std::vector<std::string> bindings;
    const int kind = EngineKind();
    const bool haveDefinitions = SlotLines(properties, kDefinitionsSlot, definitions);
    const bool haveBindings = SlotLines(properties, BindingSlot(kind), bindings);
    if (!haveDefinitions && !haveBindings)
        return false;
    const std::int32_t option = DocumentOption(kRestoreOption, &properties);
    if (option == kAsk) {
        if (ShowAlert(7, kAlertRestoreDefinitions, title.c_str()) != AlertAnswer::kYes)
            return false;
    } else if (option != kAlways) {
        return false;
    }
    int taken = 0;
    for (const std::string& line : definitions)
        taken += line.find(kBindingMark) != std::string::npos ? ReadBindingLine(line, 1) : ReadDefinitionLine(line);
    for (const std::string& line : bindings)
        taken += ReadBindingLine(line, kind);
    return taken > 0;
}

int EngineManager::ReadDefinitionLines(const char* block, int length, int kind)
{
    if (!engine_)
        return 0;
    int taken = 0;
    for (const std::string& line : BlockLines(block, length)) {
        if (kind != 0)
            taken += ReadBindingLine(line, kind);
        else if (line.find(kBindingMark) != std::string::npos)
            taken += ReadBindingLine(line, 1);
        else
            taken += ReadDefinitionLine(line);
    }
    return taken;
}

// A stored definition: an optional mode digit, then the definition as
// document mathematics, "$name = expression$". The engine reads the
// mathematics between the dollar signs (the form a save wraps the
// engine's own lines in); a line without them goes as it stands. Loaded
// definitions are not changes, so the manager's flag stays as it is.
bool EngineManager::ReadDefinitionLine(const std::string& line)
{
    if (!engine_)
        return false;
    std::string text = line;
    if (!text.empty() && (text[0] == '1' || text[0] == '2'))
        text.erase(0, 1);
    const std::size_t open = text.find('$');
    if (open != std::string::npos) {
        const std::size_t close = text.find('$', open + 1);
        text = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    text = Trimmed(text);
    return !text.empty() && engine_->Define(TextString(text.c_str()));
}

// A stored binding: "$f\leftrightarrow$ g(x) ... lib.m##3" binds the
// document function f to the engine function g, read from lib.m with
// package list 3. Only the running engine of the line's kind takes it; a
// line without a "$" after its first two characters names no engine
// function and is skipped.
bool EngineManager::ReadBindingLine(const std::string& line, int kind)
{
    if (!engine_ || kind != EngineKind())
        return false;
    const std::size_t mark = line.find(kBindingMark);
    if (mark == std::string::npos)
        return false;
    std::string name = line.substr(0, mark);
    if (!line.empty() && line[0] == '$')
        name += '$';
    const std::size_t packagesAt = line.find("##");
    const std::string packages = packagesAt == std::string::npos ? std::string() : line.substr(packagesAt + 2);
    const std::string head = line.substr(0, packagesAt);
    const std::size_t fileAt = head.find(" ... ");
    const std::string file = fileAt == std::string::npos ? std::string() : Trimmed(head.substr(fileAt + 5));
    const std::size_t engineAt = line.size() > 2 ? line.find('$', 2) : std::string::npos;
    const std::size_t engineEnd = std::min(fileAt, head.size());
    if (engineAt == std::string::npos || engineAt >= engineEnd)
        return false;
    std::string engineName = Trimmed(line.substr(engineAt + 1, engineEnd - engineAt - 1));
    engineName = Trimmed(engineName.substr(0, engineName.find('(')));
    if (engineName.empty())
        return false;

    // The document function: \limfunc{f}, \func{f} or the bare name, its
    // argument list and math delimiters dropped.
    if (!name.empty() && name.back() == '$')
        name.pop_back();
    std::string prefix;
    if (const std::size_t at = name.find("limfunc{"); at != std::string::npos) {
        prefix = "\\limfunc{";
        name = name.substr(at + 8);
    } else if (const std::size_t at2 = name.find("func{"); at2 != std::string::npos) {
        prefix = "\\func{";
        name = name.substr(at2 + 5);
    }
    if (!name.empty() && name[0] == '$')
        name.erase(0, 1);
    std::size_t end = name.find("\\left(");
    end = std::min(end, name.find('('));
    name = Trimmed(name.substr(0, end));
    if (!name.empty() && name.back() == '}')
        name.pop_back();
    if (name.empty())
        return false;
    const std::string function = prefix.empty() ? name : prefix + name + "}";
    return engine_->Bind(TextString(function.c_str()), TextString(engineName.c_str()), TextString(packages.c_str()),
                         TextString(file.c_str()));
}
