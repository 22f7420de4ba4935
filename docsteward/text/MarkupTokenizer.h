// Splits LaTeX text, or a wrapped document's header, into words, single
// special characters and single delimiter characters chosen per call, and
// keeps the places where tokens began so that a parser can go back.
#pragma once

#include <cstdint>
#include <vector>

#include "LineStreams.h"

class MarkupTokenizer {
public:
    // Character classes.
    static constexpr std::uint8_t kEnd = 1, kWhite = 2, kSpecial = 4, kDelim = 8, kComment = 16, kLine = 32, kBrace = 64;
    // Mode bits of NextToken.
    static constexpr int kSkipWhite = 1;  // skip white space before; white space ends a word
    static constexpr int kSpecials = 2;  // a special character is a token of its own
    static constexpr int kDelimiters = 4;  // the given delimiters are tokens of their own
    static constexpr int kJoinLines = 8;  // "%", blanks, line end are removed
    static constexpr int kDropPercent = 16;  // a single "%" is dropped
    // Token types.
    static constexpr int kTypeEnd = 0, kTypeWord = 1, kTypeSpecial = 2, kTypeDelimiter = 3;

    MarkupTokenizer();
    ~MarkupTokenizer();

    bool Open(const FileSpec& path, const FileSpec* archivePath = nullptr);
    void Close();

    void NextToken(int mode, const char* delimiters = nullptr);
    void Commit();
    void BackUp();
    void UnreadToken();
    bool SeekHeaderStart();

    int type = 0;
    TextString leadingWhite;
    TextString text;
    std::int32_t startCount = 0;

    BufferedLineReader& Reader() { return reader_; }

    static std::uint8_t ClassOf(char c);

private:
    struct Mark {
        std::int32_t count;
        std::int32_t position;
    };
    void SetDelimiters(const char* delimiters, bool on);
    // At a "%" just read: removes it with the blanks and the line end behind
    // it, answering the character after the line end; otherwise leaves the
    // reader just behind the "%" and answers 0 with found false.
    bool SkipCommentedLineEnd(char& next);

    std::vector<Mark> marks_;
    BufferedLineReader reader_;
};
