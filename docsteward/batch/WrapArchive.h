// The wrapped document: one text file that carries a document with the
// files it uses. A framed header lists the files; each stored file follows
// between a start and an end marker line, text files as lines, graphics
// six-bit encoded. The current layout is written and read; an older one is
// read only. One archive is open at a time; the text streams reach its
// entries through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileSpec.h"
#include "LineStreams.h"
#include "TextString.h"
#include "platform/core/FileTime.h"

enum WrapKind {
    kWrapDocument = 0,
    kWrapDocAssoc = 1,
    kWrapImportPict = 2,
    kWrapPastePict = 3,
    kWrapPlotPict = 4,
    kWrapMacro = 5,
    kWrapStyle = 6,
    kWrapOther = 7,
};

const char* WrapKindName(int kind);
// "Document" ... "Other"; an unknown word gives kWrapOther.
int WrapKindFromName(const TextString& word);
// Kinds 2 to 4 are stored six-bit encoded, 7 not at all.
bool WrapKindIsBinary(int kind);

// "%", the text (centred when asked and short enough) filled to 70
// characters, "%" and CR LF.
TextString FrameHeaderLine(const TextString& text, bool centred, char fill);

// An entry name is safe to unpack when it stays below the archive root:
// no "..", no drive, server or URL, nothing but plain names.
bool IsSafeEntryName(const TextString& text);

struct WrapEntry {
    FileSpec name;
    FileSpec path;  // older layout: the name mapped into a folder
    int kind = kWrapOther;
    std::int32_t size = 0;
    lwp::SYSTEMTIME date{};
    TextString note;
    bool found = false;
    std::int32_t contentStart = 0;
    TextString marker;
};

class WrapArchive : public EntryStreamHost {
public:
    ~WrapArchive() override = default;

    virtual bool OpenForWriting(const FileSpec& path) = 0;
    virtual void AddFile(const FileSpec& name, int kind, std::int32_t size, const lwp::SYSTEMTIME& date, const TextString& note) = 0;
    virtual void WriteFilesIncluded() = 0;
    virtual bool OpenForReading(const FileSpec& path) = 0;
    virtual bool RewindList() = 0;
    virtual bool NextListedFile(FileSpec& name, int& kind, std::int32_t& size, lwp::SYSTEMTIME& date, TextString& note) = 0;
    virtual bool FindListedFile(const FileSpec& name, int& kind, std::int32_t& size, lwp::SYSTEMTIME& date, TextString& note) = 0;
    virtual bool FindNextEntry(FileSpec& name) = 0;
    virtual bool IsReady() { return true; }
    virtual void NameToText(const FileSpec& name, TextString& text) = 0;
    virtual void TextToName(const TextString& text, FileSpec& name);
    // Throws away what a writing archive wrote: the target stays as it was.
    virtual void Discard() {}
    // Ends a writing archive and puts its file in place; false when a
    // write failed (the target then stays as it was).
    virtual bool Finish() { return true; }
    // True when the entry read last ended at its end marker; false when the
    // file ended first (a truncated archive).
    virtual bool LastEntryComplete() const = 0;
};

// The one open archive, or null.
WrapArchive* OpenArchive();
bool OpenWrappedDocument(const FileSpec& path);
bool CreateWrapOutput(const FileSpec& path);
// False when a written archive could not be put in place whole.
bool CloseWrapArchive();
// Closes a writing archive without putting its file in place.
void DiscardWrapArchive();

// The six-bit text form of the graphic entries: every six bits of the byte
// stream (least significant first) give one character 64 + v, 75 to a line.
std::string EncodeSixBit(const unsigned char* bytes, std::size_t count);
// The same encoding of a stream handed over in pieces: Add for each piece,
// Finish once at the end.
// With crlf the lines end in CR LF, as the archive stores them, so the text
// can be written as it stands.
class SixBitEncoder {
public:
    explicit SixBitEncoder(bool crlf = false) : crlf_(crlf) {}
    void Add(const unsigned char* bytes, std::size_t count, std::string& out);
    void Finish(std::string& out);

private:
    unsigned bits_ = 0;
    int nbits_ = 0;
    int column_ = 0;
    bool crlf_ = false;
};
// Characters below 64 (line ends) are skipped; leftover bits are dropped.
class SixBitDecoder {
public:
    void Add(const char* text, std::size_t count, std::string& out);

private:
    unsigned bits_ = 0;
    int nbits_ = 0;
    std::vector<unsigned char> chars_;  // the characters kept, reused
};
