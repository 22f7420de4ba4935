// The shell every input filter library shares: the paragraph header each
// token begins with, the token frame that hands out one paragraph per
// FFilterGetToken, the indentation measure of the line-based readers, and
// the exports that only read (the write side, document information, front
// matter and environment list are empty).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ByteBuffer.h"
#include "FilterInterface.h"
#include "TextFile.h"
#include "TextString.h"

namespace lwinput {

// "038" is the header's own length; every imported paragraph is Body Text.
inline constexpr char kParagraphHeader[] = "038<p type=\"texpara\" tag=\"Body Text\" >";
inline constexpr int kHeaderLength = 38;
static_assert(sizeof(kParagraphHeader) - 1 == kHeaderLength);

// Indentation of a line that is empty or white: it ends a paragraph.
inline constexpr int kBlankIndent = 777;
// The previous indentation at the start of every paragraph.
inline constexpr int kFreshIndent = 1000;

// The leading white bytes of the line, a tab counting 4 and any other
// byte below "!" counting 1; kBlankIndent when the run reaches a line end.
int LineIndent(const char* line, int length);

// Reads the next line with its line end into line, keeping at most
// limit bytes of it; false at the end of the file.
bool ReadLimitedLine(TextFile& file, TextString& line, int limit);

// Appends bytes at out[count] when they fit below capacity; false (and
// nothing written) when they do not.
bool AppendBounded(char* out, int& count, int capacity, const char* bytes, int n);

// Drops trailing bytes of value 32 or less.
void TrimTrailingWhite(const char* out, int& count);

// A reader that fills one paragraph into the locked token buffer.
class ParagraphSource {
public:
    virtual ~ParagraphSource() = default;
    virtual bool IsOpen() const = 0;
    // Writes from out[0]; the answer is the number of bytes written. Sets
    // code to kTokenEnd when the end of the file is met.
    virtual int FillParagraph(char* out, int capacity, int& code) = 0;
};

// The token record and the 256 KB token buffer of one library, made on the
// first call and freed at the close.
class TokenFrame {
public:
    // The record filled with the next paragraph of source (null or closed:
    // the record as it stands, code 0 before any paragraph).
    TokenRecord* Next(ParagraphSource* source);
    // The record with the text given, code set by the caller's reader.
    TokenRecord* Record();
    ByteBuffer& Buffer() { return *buffer_; }
    void Free();

private:
    std::unique_ptr<TokenRecord> record_;
    std::unique_ptr<ByteBuffer> buffer_;
};

// Whether the file exists and opens for reading (with a buffer of size).
bool FileOpens(const FileSpec& path, int bufferSize);

// The file opened for reading when it exists and opens; null otherwise.
std::unique_ptr<TextFile> OpenExisting(const FileSpec& path, int bufferSize);

// The recognition test of a library that knows its files by their first
// lines: 1 when the file exists, opens and passes test(file), else 0.
template <typename Test> int FileHeaderTest(const FileSpec& path, int bufferSize, Test test)
{
    std::unique_ptr<TextFile> file = OpenExisting(path, bufferSize);
    return file && test(*file) ? 1 : 0;
}

// The head of a matrix construct of the native format: columns and rows,
// one column format per column, and the row lines.
std::string MatrixHead(int columns, int rows, const char* columnFormat);

// The one open file of a library: its reader and token frame, made by the
// open for reading and freed by the close.
template <typename Reader> class ReaderSlot {
public:
    // 1 when the reader opened the file (Reader::Open with args), else 0;
    // writing is refused.
    template <typename... Args> int Open(std::uint8_t direction, const Args&... args)
    {
        if (direction == kFilterWrite) return 0;
        frame_.Free();
        reader_ = std::make_unique<Reader>();
        if (!reader_->Open(args...)) reader_.reset();
        return reader_ ? 1 : 0;
    }
    int Close(int* count)
    {
        reader_.reset();
        frame_.Free();
        if (count) *count = 0;
        return 0;
    }
    Reader* reader() { return reader_.get(); }
    TokenFrame& frame() { return frame_; }

private:
    std::unique_ptr<Reader> reader_;
    TokenFrame frame_;
};

}  // namespace lwinput

// The exports of an input filter library: open, token, close and the
// recognition test come from the library (as functions with the exports'
// signatures); the rest only read and answer empty, and the twelve are
// offered by name and through lw_ordinals.
#define LW_INPUT_FILTER_EXPORTS(DATA_BITS, OPEN, GET_TOKEN, CLOSE, IS_VALID) \
    extern "C" __attribute__((visibility("default"))) int FFilterOpenFile(const FileSpec& path, const FileSpec& settings, \
                                                                          std::uint8_t direction, const TextString&, const TextString&, \
                                                                          FilterOptions*, ByteBuffer*, const TextString&) \
    { \
        return OPEN(path, settings, direction); \
    } \
    extern "C" __attribute__((visibility("default"))) TokenRecord* FFilterGetToken() { return GET_TOKEN(); } \
    extern "C" __attribute__((visibility("default"))) int FFilterPutToken(ByteBuffer* text, int, int) \
    { \
        if (text) text->AppendByte(0); \
        return 0; \
    } \
    extern "C" __attribute__((visibility("default"))) int FFilterCloseFile(std::uint8_t direction, int* count) \
    { \
        return CLOSE(direction, count); \
    } \
    extern "C" __attribute__((visibility("default"))) std::uint32_t FFilterData() { return DATA_BITS; } \
    extern "C" __attribute__((visibility("default"))) std::intptr_t FFilterGetNextEnvTag(std::intptr_t, char*, char*, int, int*) \
    { \
        return 0; \
    } \
    extern "C" __attribute__((visibility("default"))) std::uint8_t FFilterGetDocInfo(FilterInfo**) { return 0; } \
    extern "C" __attribute__((visibility("default"))) TextNode* FFilterGetFrontMatter() { return nullptr; } \
    extern "C" __attribute__((visibility("default"))) std::uint8_t FFilterPutDocInfo(FilterInfo*) { return 0; } \
    extern "C" __attribute__((visibility("default"))) std::uint8_t FFilterChangeBin(int, int) { return 0; } \
    extern "C" __attribute__((visibility("default"))) int FFilterFileIsValid(const FileSpec& path, int, FilterOptions*) \
    { \
        return IS_VALID(path); \
    } \
    extern "C" __attribute__((visibility("default"))) int FFilterGetType() { return kFilterTypeInput; } \
    namespace { \
    const FilterEntryPoints kInputProcs = MakeFilterEntryPoints( \
        &FFilterOpenFile, &FFilterGetToken, &FFilterPutToken, &FFilterCloseFile, &FFilterData, &FFilterGetNextEnvTag, &FFilterGetDocInfo, \
        &FFilterGetFrontMatter, &FFilterPutDocInfo, &FFilterChangeBin, &FFilterFileIsValid, &FFilterGetType); \
    const LwOrdinalTable kInputOrdinals = {kFilterOrdinalCount, kInputProcs.data()}; \
    } \
    extern "C" __attribute__((visibility("default"))) const LwOrdinalTable* lw_ordinals(void) { return &kInputOrdinals; }
