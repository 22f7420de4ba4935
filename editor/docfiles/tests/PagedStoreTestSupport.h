// Helpers shared by the record-database tests: a fresh temporary folder per
// test, whole-file reads and writes, and an alert sink that records alerts.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppAlerts.h"

class StoreTempDir {
public:
    StoreTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lwstoreXXXXXX").string();
        // mkdtemp replaces the X's in the string itself, which is why the pattern is a writable
        // local. Null means failure and leaves the path empty.
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~StoreTempDir()
    {
        // The overload with an error code does not throw for file errors, which a destructor must
        // not let out.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path)
{
    // Binary mode keeps zero bytes and line ends as they are. A file that cannot be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Old contents are dropped first. The stream closes on return, so the caller can open the file
    // at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RecordedAlert {
    int type;
    unsigned id;
    std::string text;
};

// Installed for the life of the object; answers every alert with 0.
class RecordingAlertSink : public AppAlertSink {
public:
    // Sinks must end in the reverse order of their creation, since each puts back the one it
    // found.
    RecordingAlertSink() : previous_(SetAppAlertSink(this)) {}
    ~RecordingAlertSink() override { SetAppAlertSink(previous_); }
    int ShowAlert(int type, unsigned id, const TextString& text) override
    {
        alerts.push_back({type, id, text.str()});
        return 0;
    }
    void PostAlertString(int type, unsigned id, const TextString& text) override { alerts.push_back({type, id, text.str()}); }
    int Count(unsigned id) const
    {
        int n = 0;
        // Adds 1 for each match, counting shown and posted alerts alike.
        for (const RecordedAlert& alert : alerts) n += alert.id == id;
        return n;
    }
    std::vector<RecordedAlert> alerts;

private:
    AppAlertSink* previous_;
};
