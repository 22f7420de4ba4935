// TextFile: one open file with a read/write buffer of its own, a tracked
// length and a current position.
//
// Lines are read with whichever ending they have ("\n", "\r\n", "\r") and
// keep it; WriteText turns every line break into "\r\n". A FileSpec that
// names a URL is served through the process-wide UrlFileHandler.
//
// Every operation answers a small code (TextFile::kOk ... kEndOfFile) and
// never throws. A file that failed to open is a usable object that answers
// everywhere that it is not open.
#pragma once

#include <cstdint>
#include <memory>

#include "FileSpec.h"
#include "TextString.h"

class ByteBuffer;
namespace lwp {
struct FileObject;
}

// The process-wide URL handler: turns a URL into a local file before a
// TextFile opens it, and is told again after the file is closed.
class UrlFileHandler {
public:
    // Capacity of the path buffer handed to the fetch callback.
    static constexpr int kPathCapacity = 260;

    // Writes the local path into path (kPathCapacity characters); true when
    // a local file now stands for the URL.
    using FetchCallback = bool (*)(const FileSpec& url, char* path);
    using ReleaseCallback = void (*)(const FileSpec& url);

    // Installs both callbacks; null for both uninstalls the handler.
    static void SetCallbacks(FetchCallback fetch, ReleaseCallback release);
    static bool IsInstalled();

    // False without an installed handler. The path is always terminated.
    static bool Fetch(const FileSpec& url, char* path);
    static void Release(const FileSpec& url);
};

class TextFile {
public:
    // Mode bits.
    static constexpr std::uint32_t kModeRead = 1;
    static constexpr std::uint32_t kModeWrite = 2;  // read and write access
    static constexpr std::uint32_t kModeCreate = 4;  // create, replacing an existing file
    static constexpr std::uint32_t kModeText = 8;  // accepted, changes nothing
    static constexpr std::uint32_t kModeAppend = 0x20;  // open or create, position at the end

    // Result codes.
    static constexpr int kOk = 0;
    static constexpr int kNotOpenForRead = 1;
    static constexpr int kWriteFailed = 2;  // also: not open for writing
    static constexpr int kShortWrite = 3;
    static constexpr int kSeekFailed = 4;
    static constexpr int kEndOfFile = 7;

    static constexpr int kDefaultBufferSize = 4096;

    TextFile(const FileSpec& spec, std::uint32_t mode, int bufferSize = kDefaultBufferSize);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // State.
    bool IsOpen() const;
    bool IsWritable() const;
    std::int32_t GetLength() const;
    std::int32_t Tell() const;
    bool IsAtEnd() const;
    // Last-write time as a DateStamp value; -1 when not open.
    std::int32_t GetTime() const;
    bool CloseAndDelete();
    int GetBufferSize() const { return bufferSize_; }

    // Reading.
    int Read(void* destination, int n, int& count);
    int ReadAppend(TextString& target, int n, int& count);
    int ReadLine(TextString& line);
    int ReadLineInto(char* characters, int capacity);
    int ReadAt(std::int32_t offset, void* destination, int n, int& count);

    // Writing.
    int WriteText(const TextString& text);
    int WriteString(const TextString& text, int& count);
    int WriteLeft(const TextString& text, int n, int& count);
    int WriteBytes(const ByteBuffer& bytes, int offset, int n, int& count);
    int WriteAt(std::int32_t offset, const void* bytes, int n, int& count);

    // Positioning.
    int Seek(std::int32_t offset);
    bool SetLength(std::int32_t n);

private:
    void Fill();
    int Flush(bool partial);
    int WriteBuffered(const char* bytes, int length);
    bool SeekHandle(std::int64_t offset);
    bool ReadHandle(void* destination, std::uint32_t n, std::uint32_t& got);
    bool WriteHandle(const void* bytes, std::uint32_t n, std::uint32_t& written);
    void CloseHandle();

    lwp::FileObject* handle_ = nullptr;  // platform file handle; null when closed
    std::uint32_t mode_ = 0;
    std::int32_t length_ = 0;
    std::unique_ptr<FileSpec> spec_;  // made only when the open succeeds
    std::int32_t windowStart_ = 0;
    std::unique_ptr<char[]> buffer_;  // present only while open
    bool dirty_ = false;
    std::int32_t bufferSize_ = kDefaultBufferSize;
    std::int32_t bufferPosition_ = 0;
    std::int32_t bufferFill_ = 0;
    bool isUrl_ = false;
    // Where the system position of the handle is known to be (-1: unknown),
    // so that a refill right behind the last one does not reposition it.
    std::int64_t handlePosition_ = -1;
};
