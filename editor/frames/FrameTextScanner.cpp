/*
 * Moves one cursor through TeX-like text, keeping the brace depth in step with it. Calls start
 * where the last one left position and depth, so their order matters: FindCommand stops behind a
 * frame word, FindGraphicCommand goes on into the eighth group and tells which command stands
 * there, and then ReadBlock or FindFileName takes what follows. commandStart marks the command's
 * backslash, so a caller can cut the text there. The brace walks pass a lead byte together with
 * its second byte, which could otherwise look like a backslash or brace.
 */
#include "FrameTextScanner.h"

#include "ByteBuffer.h"
#include "TextConvert.h"

// The written zero ends the word; the literal's own terminator is the empty word that stops
// MatchWord.
const char FrameTextScanner::kFrameWords[] = "FRAME\0";
const char FrameTextScanner::kGraphicWords[] = "special\0GRAPHICSPS\0GRAPHICSHP\0";
const char FrameTextScanner::kFileWords[] = "FILENAME\0";

bool FrameTextScanner::IsLead(unsigned char c) const { return c >= 0x80 && IsLeadByte(c, codePage); }

// Takes the first word whose letters all stand at the position, whatever follows them. For
// GRAPHICSPS the word "special" fails at its first letter, number goes to 2, and 2 is returned.
int FrameTextScanner::MatchWord(const char* words)
{
    int number = 1;
    for (const char* word = words; *word; ++number) {
        const char* p = position;
        const char* w = word;
        while (*w && p < end && *p == *w) {
            ++p;
            ++w;
        }
        if (!*w) {
            position = p;
            return number;
        }
        while (*word) ++word;
        ++word;
    }
    return 0;
}

int FrameTextScanner::FindCommand(const char* words)
{
    while (position < end && *position) {
        const unsigned char c = static_cast<unsigned char>(*position);
        if (IsLead(c)) {
            position += position + 1 < end ? 2 : 1;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\\') {
            commandStart = position;
            ++position;
            if (const int n = MatchWord(words)) return n;
            commandStart = nullptr;
            if (position < end && *position) ++position;  // the character after the backslash
            continue;
        }
        ++position;
    }
    return 0;
}

bool FrameTextScanner::SkipGroups(int n)
{
    const char* start = position;
    const std::int16_t startDepth = depth;
    int entered = 0;
    const char* p = position;
    while (p < end && *p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsLead(c) || c == '\\') {
            p += p + 1 < end ? 2 : 1;
            continue;
        }
        ++p;
        if (c == '{') {
            // Counts only braces opened at the starting depth, so nested groups are passed over
            // whole. With n = 8, seven groups are crossed and the position ends just inside the
            // eighth.
            if (depth == startDepth && ++entered == n) {
                ++depth;
                position = p;
                return true;
            }
            ++depth;
        } else if (c == '}') {
            if (--depth < startDepth) break;
        }
    }
    position = start;
    depth = startDepth;
    return false;
}

int FrameTextScanner::FindGraphicCommand()
{
    if (!SkipGroups(8)) return 0;
    // The command stands at the start of the eighth argument (blanks
    // aside): a word further in belongs to other text.
    while (position < end && (*position == ' ' || *position == '\r' || *position == '\n')) ++position;
    if (position >= end || *position != '\\') return 0;
    commandStart = position;
    ++position;
    const int n = MatchWord(kGraphicWords);
    if (!n) {
        // Back to the backslash, so that the next FindCommand reads it as an escape again.
        --position;
        commandStart = nullptr;
    }
    return n;
}

bool FrameTextScanner::ReadBlock(ByteBuffer& out)
{
    const char* start = position;
    const std::int16_t startDepth = depth;
    char previous = ' ';
    const char* p = position;
    while (p < end && *p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsLead(c)) {
            p += p + 1 < end ? 2 : 1;
            previous = 'a';
            continue;
        }
        if (c == '\\') {
            ++p;  // the byte after it is looked at normally
            previous = '\\';
            continue;
        }
        // A quote opens a string only where a value can start, so the apostrophe in don't is plain
        // text. Braces inside a string aren't counted.
        if ((c == '"' || c == '\'') && (p == start || previous == ' ' || previous == '\r' || previous == '\n' || previous == ';' ||
                                        previous == '{' || previous == '}')) {
            ++p;
            while (p < end && *p && *p != static_cast<char>(c)) {
                const unsigned char q = static_cast<unsigned char>(*p);
                if (q == '\\' || IsLead(q)) p += p + 1 < end ? 2 : 1;
                else ++p;
            }
            if (p < end && *p) ++p;
            previous = static_cast<char>(c);
            continue;
        }
        ++p;
        previous = static_cast<char>(c);
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // The depth already lies inside the eighth argument, so the block's own closing brace
            // only returns to startDepth and the next one ends it: from depth 1, {a;b}} goes 2, 1,
            // 0.
            if (--depth < startDepth) {
                out.Append(start, static_cast<std::uint32_t>(p - start));
                position = p;
                return true;
            }
        }
    }
    position = end;
    depth = startDepth;
    return false;
}

bool FrameTextScanner::FindFileName(const char*& nameStart, int& nameLength, const char*& command)
{
    if (!SkipGroups(1)) return false;
    if (!FindCommand(kFileWords)) return false;
    command = commandStart;
    if (!SkipGroups(1)) return false;
    nameStart = position;
    const char* p = position;
    while (p < end && *p && *p != '}') ++p;
    nameLength = static_cast<int>(p - position);
    return true;
}
