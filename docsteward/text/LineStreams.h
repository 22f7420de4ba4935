// The text streams of the document manager: a reader that hands out lines
// or characters with every line end folded to "\n", and a writer that writes
// every "\n" as CR LF. Either works on a file or on an entry of the open
// wrapped document, whose entry operations it reaches through EntryStreamHost.
#pragma once

#include <cstdint>
#include <memory>

#include "FileSpec.h"
#include "TextFile.h"
#include "TextString.h"

// 0 none detected, 1 CR LF, 2 CR, 3 LF, 4 CR CR LF.
using LineEndKind = int;

// Length in bytes of a kind's line-end sequence (1 for kind 0).
int LineEndLength(LineEndKind kind);
// The kind of the first line end of text (0 when there is none).
LineEndKind DetectLineEnd(const char* text, int length);

// Reads at most length - 1 bytes at position, terminates them with a zero
// byte, detects the kind while it is 0 and cuts a full block so that it never
// ends inside a line-end sequence. count is the usable length (0: the end).
void ReadCutBlock(TextFile& file, LineEndKind& kind, std::int32_t position, char* buffer, int length, int& count);
// The cutting step alone, for blocks that come from elsewhere (archive
// entries): got bytes were read into a buffer of length bytes.
void CutBlock(LineEndKind& kind, char* buffer, int length, int got, int& count);

// The entry operations of the one open wrapped document. The archive
// installs itself while it is open; the streams below call it for names that
// come with an archive path.
class EntryStreamHost {
public:
    virtual ~EntryStreamHost() = default;
    virtual bool OpenEntry(const FileSpec& name) = 0;
    virtual void CloseEntry() = 0;
    // Position is relative to the entry's content; count 0 is the end.
    virtual void ReadEntryBlock(LineEndKind& kind, std::int32_t position, char* buffer, int length, int& count) = 0;
    virtual bool WriteStartMarker(const FileSpec& name) = 0;
    virtual bool WriteEntryBlock(const char* bytes, int count) = 0;

    static EntryStreamHost* Current();
    static void SetCurrent(EntryStreamHost* host);
};

class BufferedLineReader {
public:
    static constexpr int kBufferSize = 8197;
    static constexpr int kBlockLength = 8192;

    // blockLength: bytes read at a time (a larger block suits long raw
    // content such as encoded pictures).
    explicit BufferedLineReader(int blockLength = kBlockLength);
    ~BufferedLineReader();
    BufferedLineReader(const BufferedLineReader&) = delete;
    BufferedLineReader& operator=(const BufferedLineReader&) = delete;

    bool Open(const FileSpec& name, const FileSpec* archivePath = nullptr);
    void Close();
    bool IsOpen() const { return file_ != nullptr || archiveMark_ != nullptr; }

    // The next line with its line end as one "\n"; answers the characters
    // handed out, 0 at the end. A line longer than a block comes in pieces.
    int ReadLine(TextString& line);
    // Hands out the rest of the current block as it stands (line ends not
    // converted) and moves past it; 0 at the end of the text. For content
    // whose line ends carry no meaning, such as encoded pictures.
    int ReadRawBlock(const char*& text);
    // Moves past the rest of the line, line end included, without handing
    // it out; answers the characters passed (0 at the end of the text).
    int SkipLine();
    // The next byte, a line end as "\n"; 0 at the end.
    char ReadChar();
    // Steps back over the character just read.
    void UnreadChar(char c);

    void GetPosition(std::int32_t& position, std::int32_t& count) const;
    std::int32_t Tell() const;
    void Seek(std::int32_t position, std::int32_t count);

    std::int32_t GetCount() const { return count_; }
    LineEndKind GetKind() const { return kind_; }

private:
    bool Fill();
    void EmptyBuffer(std::int32_t position);
    // Bytes of the line end at cur_ (cur_ on CR or LF), never past the data.
    int LineEndAt(const char* at) const;

    FileSpec path_;
    std::unique_ptr<FileSpec> archiveMark_;
    std::unique_ptr<TextFile> file_;
    std::int32_t count_ = 0;
    LineEndKind kind_ = 0;
    int extra_ = 0;
    std::unique_ptr<char[]> buffer_;
    char* cur_ = nullptr;
    std::int32_t blockStart_ = 0;
    std::int32_t blockEnd_ = 0;
    int lastLineEnd_ = 1;  // bytes the last "\n" handed out stood for
    int blockLength_ = kBlockLength;
};

// Written directly, the text goes to a temporary file beside the target,
// which replaces the target only when Close finds every byte written; the
// target is never left half written.
class BufferedTextWriter {
public:
    static constexpr int kBufferSize = 8197;
    static constexpr int kBufferLimit = 8192;

    BufferedTextWriter();
    ~BufferedTextWriter();
    BufferedTextWriter(const BufferedTextWriter&) = delete;
    BufferedTextWriter& operator=(const BufferedTextWriter&) = delete;

    bool Open(const FileSpec& name, const FileSpec* archivePath = nullptr);
    bool IsOpen() const { return file_ != nullptr || archiveMark_ != nullptr; }

    void PutChar(char c);
    void WriteText(const TextString& text);
    void WriteText(const char* text);
    void WriteText(const char* text, int length);
    bool Flush();
    // Flushes, then writes the bytes unchanged (to the file or the entry).
    void WriteBlock(const char* bytes, int count, int& written);
    // Flushes and puts the file in place; false (and the target untouched)
    // when any write failed.
    bool Close();
    // Drops what was written; the target stays as it was.
    void Abandon();

private:
    FileSpec path_;
    FileSpec tempPath_;
    std::unique_ptr<FileSpec> archiveMark_;
    std::unique_ptr<TextFile> file_;
    LineEndKind kind_ = 1;
    std::unique_ptr<char[]> buffer_;
    char* cur_ = nullptr;
    std::int32_t written_ = 0;
    bool failed_ = false;
};
