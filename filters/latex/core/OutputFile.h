// A writer's output file, made the target only when committed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace filtercore {

// Output written to a temporary file in the target's folder; Commit makes
// it the target (flushed and synced first), Abandon removes it. Every
// failure is sticky: once a write failed, every later one fails too.
class OutputFile {
public:
    ~OutputFile();
    bool Open(const std::string& target);
    bool IsOpen() const { return fd_ >= 0; }
    bool Write(const char* bytes, std::size_t n);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    std::int64_t Tell() const { return written_ + static_cast<std::int64_t>(buffer_.size()); }
    bool WriteAt(std::int64_t offset, std::string_view bytes);
    bool Flush();
    bool Failed() const { return failed_; }
    bool Commit();
    // Commits with text put in at offset (the class and package lines,
    // known only at the end): the file is written anew beside the target
    // from the temporary one, then renamed over the target.
    bool CommitInserting(std::int64_t offset, std::string_view text);
    // Drops blanks at the end of what is still buffered (before a line end).
    void TrimTrailingBlanks()
    {
        while (!buffer_.empty() && buffer_.back() == ' ') buffer_.pop_back();
    }
    void Abandon();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::string buffer_;
    std::int64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace filtercore
