// Helpers of the typesetting tests: a scratch folder, reading files, and
// running a TeX program on a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <sstream>
#include <string>

#include "AppAlerts.h"
#include "PassRunner.h"
#include "TypesetPass.h"
#include "platform/proc/Process.h"

namespace typesettest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh folder under the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "lw_typeset_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Records the alerts raised while it lives (ids and texts) and answers
// them with answer (id), 0 when none is given.
class AlertRecorder : public AppAlertSink {
public:
    AlertRecorder() : previous_(SetAppAlertSink(this)) {}
    ~AlertRecorder() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.emplace_back(text.c_str());
        return answer ? answer(id) : 0;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;
    std::vector<std::string> texts;
    std::function<int(unsigned)> answer;

private:
    AppAlertSink* previous_;
};

// Settings held in memory: values by (section, key, instance), named keys
// by (section, name), and instance lists by (section, key).
class MapSettings : public lw::typeset::PassSettings {
public:
    std::map<std::tuple<int, int, int>, std::string> values;
    std::map<std::pair<int, std::string>, std::string> named;
    std::vector<std::pair<int, std::string>> list;
    bool Read(int s, int k, int i, std::string& out) override
    {
        auto it = values.find({s, k, i});
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    bool Write(int s, int k, int i, const std::string& text) override
    {
        values[{s, k, i}] = text;
        return true;
    }
    bool ReadNamed(int s, const std::string& name, std::string& out) override
    {
        auto it = named.find({s, name});
        if (it == named.end()) return false;
        out = it->second;
        return true;
    }
    // Instances: those of values when any is stored there, else list.
    std::vector<std::pair<int, std::string>> Instances(int s, int k) override
    {
        std::vector<std::pair<int, std::string>> stored;
        for (const auto& [key, v] : values)
            if (std::get<0>(key) == s && std::get<1>(key) == k && std::get<2>(key) > 0) stored.emplace_back(std::get<2>(key), v);
        return stored.empty() ? list : stored;
    }
    void DeleteAll(int s, int k) override
    {
        std::erase_if(values, [&](const auto& e) { return std::get<0>(e.first) == s && std::get<1>(e.first) == k; });
        list.clear();
    }
};

inline bool HaveProgram(const char* name) { return !lw::proc::FindProgram(name).empty(); }

// Runs pdflatex once on file (in its folder) with the program folder's
// macro package on the search path.
inline lw::typeset::RunReport RunPdfLatex(const fs::path& file)
{
    lw::typeset::RunSpec spec;
    spec.commandLine = "pdflatex -interaction=nonstopmode \"" + file.filename().string() + "\"";
    spec.workingDir = file.parent_path().string();
    spec.runsWanted = 1;
    spec.texInputs = {LW_RUNTIME_DIR};
    spec.timeLimitMs = 120000;
    return lw::typeset::RunPasses(spec);
}

}  // namespace typesettest
