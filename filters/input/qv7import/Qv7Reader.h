// The reader of documents of the earlier QV7 system, already turned into
// TeX source that loads "qv7totex": paragraph by paragraph, plain text
// with its white space collapsed, a fixed set of TeX constructs (math
// shifts, groups, font switches, fractions, scripts, symbol boxes, the
// system's own macros, comments) converted to the editor's markup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "InputShell.h"

namespace lwinput {

class Qv7Reader {
public:
    static constexpr int kSourceBuffer = 4000;
    static constexpr int kMaxGroupMarks = 24;

    // True when the file opened and loads qv7totex near its top.
    bool Open(const FileSpec& path);
    bool IsOpen() const { return file_ != nullptr; }
    // The next paragraph into the frame's record (code 2, 1 for a header
    // alone, 0 at the end).
    TokenRecord* NextToken(TokenFrame& frame);

private:
    struct Style {
        std::string name;
        int tag = 0;  // 1 font switch, 2 macro
        bool wrapped = false;
        std::string body;
    };
    struct Span {
        std::string* text;
        bool extendable;  // the source buffer: more lines can be appended
    };
    struct Found {
        int kind = 0;
        std::size_t start = 0;
        std::size_t end = 0;  // after the construct itself
        std::size_t argStart = 0;  // the argument, braces included
        std::size_t argEnd = 0;
        bool hasArgument = false;
        bool onlyWhite = false;  // nothing but white space before it
    };

    enum { kEnded = 77, kUsedUp = 78 };

    int ReadSourceLine();
    void SkipPreamble();
    int ReadParagraph();
    int ConvertRange(Span span, std::size_t p, std::size_t end);
    bool ScanToken(Span span, std::size_t p, std::size_t& end, Found& found);
    bool NextSpecial(const std::string& text, std::size_t p, std::size_t end, std::size_t& start, std::size_t& stop) const;
    void ScanArgument(Span span, std::size_t from, std::size_t& end, Found& found);
    bool AppendSourceLine(Span span, std::size_t& end);
    void RemoveComment(Span span, std::size_t at, std::size_t& end);
    int HandleConstruct(Span span, const Found& found, std::size_t& p, std::size_t& end);

    void Emit(const char* bytes, std::size_t n, int mode);
    void Emit(const std::string& text, int mode) { Emit(text.data(), text.size(), mode); }
    void HeaderFirst();
    void EnsureHeader();
    void WriteParagraphHeader();
    void CloseCommentBlock();
    void PushGroupMark();
    void CloseGroup();
    void CloseFraction();
    void ConvertOver();
    void ConvertSymbolBox(const std::string& argument, const std::string& braced);
    void ConvertScript(Span span, const Found& found);
    void ExpandMacro(const Style& macro, const std::string& command, const std::string& argument, const std::string& source);
    const Style* FindMacro(const std::string& name) const;

    std::unique_ptr<TextFile> file_;
    int phase_ = 1;
    std::string source_;
    std::int32_t sourceStart_ = 0;
    std::int32_t commentBytes_ = 0;
    std::vector<Style> styles_;
    std::vector<std::size_t> groupMarks_;
    std::vector<int> groupStarts_;
    int pendingFractions_ = 0;
    int mathMode_ = 0;
    long blockStart_ = -1;
    long lastJoined_ = -1;
    long savedJoined_ = -1;
    bool join_ = false;

    char* out_ = nullptr;
    int count_ = 0;
    int state_ = 0;
    std::size_t stop_ = 0;  // where the last conversion stopped
};

// True when one of the file's first 201 lines contains "\input qv7totex".
bool HasQV7Input(TextFile& file);

}  // namespace lwinput
