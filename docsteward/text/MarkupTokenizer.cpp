/*
 * Cuts the characters of a BufferedLineReader into typed tokens by looking each one up in a table
 * of class bits shared by the whole process. NextToken marks the reader's place, skips or joins
 * what the mode asks for, and leaves its result in public fields that the next call overwrites.
 * The marks pile up until Commit drops them, so a parser can go back one token with UnreadToken or
 * to the first uncommitted one with BackUp. Delimiters are switched on in the shared table during
 * a call, so two threads must not tokenize at once.
 */
#include "MarkupTokenizer.h"

#include <cstring>

namespace {

// One table for the process: the delimiter class is set for the length of
// one NextToken call only.
std::uint8_t gClasses[256];

// A character can carry several bits, hence the |= below: "%" is both special and comment, "{"
// both special and brace. The mode of a call decides which bit counts.
void ResetClasses()
{
    std::memset(gClasses, 0, sizeof gClasses);
    gClasses[0] = MarkupTokenizer::kEnd;
    for (char c : {' ', '\r', '\n', '\t'}) gClasses[static_cast<unsigned char>(c)] |= MarkupTokenizer::kWhite;
    for (const char* p = "#$%&~_^{}\\[]"; *p; ++p) gClasses[static_cast<unsigned char>(*p)] |= MarkupTokenizer::kSpecial;
    gClasses[static_cast<unsigned char>('%')] |= MarkupTokenizer::kComment;
    gClasses[static_cast<unsigned char>('\n')] |= MarkupTokenizer::kLine;
    gClasses[static_cast<unsigned char>('{')] |= MarkupTokenizer::kBrace;
    gClasses[static_cast<unsigned char>('}')] |= MarkupTokenizer::kBrace;
}

}  // namespace

std::uint8_t MarkupTokenizer::ClassOf(char c) { return gClasses[static_cast<unsigned char>(c)]; }

MarkupTokenizer::MarkupTokenizer()
{
    text.GetBuffer(1024);
    text.ReleaseBuffer(0);
    ResetClasses();
}

MarkupTokenizer::~MarkupTokenizer() { Close(); }

bool MarkupTokenizer::Open(const FileSpec& path, const FileSpec* archivePath)
{
    marks_.clear();
    return reader_.Open(path, archivePath);
}

void MarkupTokenizer::Close() { reader_.Close(); }

void MarkupTokenizer::SetDelimiters(const char* delimiters, bool on)
{
    if (!delimiters) return;
    for (const char* p = delimiters; *p; ++p) {
        std::uint8_t& cls = gClasses[static_cast<unsigned char>(*p)];
        cls = on ? (cls | kDelim) : (cls & ~kDelim);
    }
}

bool MarkupTokenizer::SkipCommentedLineEnd(char& next)
{
    std::int32_t position = 0, count = 0;
    reader_.GetPosition(position, count);
    char c = reader_.ReadChar();
    while (c == ' ') c = reader_.ReadChar();
    if (c == '\n') {
        next = reader_.ReadChar();
        return true;
    }
    reader_.Seek(position, count);
    return false;
}

void MarkupTokenizer::NextToken(int mode, const char* delimiters)
{
    text.Empty();
    leadingWhite.Empty();
    Mark mark{};
    reader_.GetPosition(mark.position, mark.count);
    // Marked before white space is skipped, so going back restores that too and the token can be
    // read again in another mode.
    marks_.push_back(mark);

    char c = reader_.ReadChar();
    if (mode & kSkipWhite) {
        while (c != 0 && (ClassOf(c) & kWhite)) {
            leadingWhite.AppendChar(c);
            c = reader_.ReadChar();
        }
    }
    if ((mode & kJoinLines) && c == '%') {
        char next = 0;
        if (SkipCommentedLineEnd(next)) c = next;
    }
    if ((mode & kDropPercent) && c == '%') {
        const char next = reader_.ReadChar();
        if (next == '%') reader_.UnreadChar(next);
        else c = next;
    }
    startCount = reader_.GetCount();
    // No delimiter has been switched on yet, so this return leaves none behind in the table.
    if (c == 0) {
        type = kTypeEnd;
        return;
    }
    text.AppendChar(c);
    if (mode & kDelimiters) SetDelimiters(delimiters, true);

    // Specials are tested first: with both modes on, a given delimiter that is also special comes
    // out as kTypeSpecial.
    if ((mode & kSpecials) && (ClassOf(c) & kSpecial)) {
        type = kTypeSpecial;
    } else if ((mode & kDelimiters) && (ClassOf(c) & kDelim)) {
        type = kTypeDelimiter;
    } else {
        type = kTypeWord;
        std::uint8_t stop = kEnd;
        if (mode & kSkipWhite) stop |= kWhite;
        if (mode & kSpecials) stop |= kSpecial;
        if (mode & kDelimiters) stop |= kDelim;
        const std::uint8_t comment = (mode & (kJoinLines | kDropPercent)) ? kComment : 0;
        // A brace behind an unpaired backslash belongs to the word. With "{}" as delimiters, a\}b}
        // gives the word a\}b, while in a\\} the second backslash cancels the first and the brace
        // ends the word.
        bool escape = c == '\\';
        for (;;) {
            const char d = reader_.ReadChar();
            const std::uint8_t cls = ClassOf(d);
            if (d != 0 && !(cls & (stop | comment))) {
                text.AppendChar(d);
                escape = d == '\\' && !escape;
                continue;
            }
            if (d != 0 && escape && (cls & kBrace)) {
                text.AppendChar(d);
                escape = false;
                continue;
            }
            escape = false;
            if (d != 0 && (cls & comment)) {
                if (mode & kJoinLines) {
                    char next = 0;
                    if (SkipCommentedLineEnd(next)) {
                        // The character after the line end is read again
                        // as part of the word.
                        reader_.UnreadChar(next);
                        continue;
                    }
                }
                if (mode & kDropPercent) {
                    const char next = reader_.ReadChar();
                    reader_.UnreadChar(next);
                    // In a%%b the first "%" sees another behind it and is kept, the second sees b
                    // and is dropped, which leaves a%b as long as "%" is not a stop itself.
                    if (next != '%') continue;  // the "%" is dropped
                }
            }
            if (d == 0 || (cls & stop)) {
                reader_.UnreadChar(d);
                break;
            }
            text.AppendChar(d);
        }
    }
    if (mode & kDelimiters) SetDelimiters(delimiters, false);
}

void MarkupTokenizer::Commit() { marks_.clear(); }

// Only the reader moves back; type and text keep the values of the last token read. Without marks
// nothing happens.
void MarkupTokenizer::BackUp()
{
    if (marks_.empty()) return;
    reader_.Seek(marks_.front().position, marks_.front().count);
    marks_.clear();
}

void MarkupTokenizer::UnreadToken()
{
    if (marks_.empty()) return;
    reader_.Seek(marks_.back().position, marks_.back().count);
    marks_.pop_back();
}

bool MarkupTokenizer::SeekHeaderStart()
{
    TextString line;
    for (;;) {
        // The place is taken before ReadLine, so that the line found can be read again from its
        // first character.
        std::int32_t position = 0, count = 0;
        reader_.GetPosition(position, count);
        if (reader_.ReadLine(line) == 0) return false;
        if (line.GetLength() >= 4 && std::strncmp(line.c_str(), "%%%%", 4) == 0) {
            reader_.Seek(position, count);
            return true;
        }
    }
}
