// File names in TeX's manner, the "ZKSTEXINPUT" search path, and the byte
// files the engine reads and writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "mathprep/tokens/StringPool.h"

namespace mathprep {

class FileName {
public:
    FileName() = default;
    explicit FileName(const std::string& text);

    bool AddNameChar(uint32_t code);
    void EndName();
    const std::string& Area()
    {
        EndName();
        return area_;
    }
    const std::string& Name()
    {
        EndName();
        return name_;
    }
    const std::string& Extension()
    {
        EndName();
        return extension_;
    }
    const std::string& FullText() const { return full_; }

private:
    std::string full_;
    bool split_ = false;
    std::string area_, name_, extension_;
    int areaDelimiter_ = -1;
    int extensionDelimiter_ = -1;
};

std::string PackFileName(const std::string& area, const std::string& name, const std::string& extension, bool prefixed);
// The native path of the file found as given or along "ZKSTEXINPUT".
std::optional<std::string> SearchInputPath(const std::string& path);
// Reads the current folder; false (after "\nCould not set CWD") when it
// cannot be read into its buffer.
bool RecordWorkingFolder();
const std::string& WorkingFolder();

class InputByteStream {
public:
    virtual ~InputByteStream() = default;
    virtual bool AtEnd() const = 0;
    virtual uint8_t GetByte() = 0;
};

// The whole file is read at open; bytes are handed out from memory.
class InputByteFile : public InputByteStream {
public:
    bool OpenInputOnSearchPath(FileName& name);
    // Opens bytes held in memory (tests, benchmarks, the fuzz target).
    void OpenMemory(std::string name, std::string bytes);
    bool AtEnd() const override { return pos_ >= data_.size(); }
    uint8_t GetByte() override;
    bool IsOpen() const { return open_; }
    const std::string& NameText() const { return nameText_; }
    int Line() const { return line_; }

private:
    std::string nameText_;
    std::string data_;
    size_t pos_ = 0;
    int line_ = 1;
    bool open_ = false;
};

class OutputByteStream {
public:
    virtual ~OutputByteStream() = default;
    virtual bool AtEnd() const = 0;
    virtual void PutByte(uint8_t b) = 0;
    virtual void PutString(StrNumber s) = 0;
};

class OutputByteFile : public OutputByteStream {
public:
    ~OutputByteFile() override;
    bool OpenOutputOnSearchPath(FileName& name);
    void Close();
    bool AtEnd() const override { return false; }
    void PutByte(uint8_t b) override;
    void PutString(StrNumber s) override;
    bool IsOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::string nameText_;
    int line_ = 1;
};

// Where "\nNo coverage: ..." and the other messages go: standard output, or
// a capture string while tests run.
void Message(const std::string& text);
void SetMessageCapture(std::string* capture);

}  // namespace mathprep
