// FrameTextScanner: just enough TeX to walk the frames of native text
// without building nodes: find a command word, count brace groups, skip
// quoted strings and two-byte characters, cut out a frame's property block
// or the file name of an older frame. The graphics table uses it to turn
// file names into aliases and back. The scanner owns nothing; its owner
// sets the fields before use.
#pragma once

#include <cstdint>

class ByteBuffer;

class FrameTextScanner {
public:
    // Word lists: zero-terminated words ended by an empty word.
    static const char kFrameWords[];  // "FRAME"
    static const char kGraphicWords[];  // "special", "GRAPHICSPS", "GRAPHICSHP"
    static const char kFileWords[];  // "FILENAME"

    FrameTextScanner(const char* text, const char* end, unsigned codePage) : position(text), textStart(text), end(end), codePage(codePage)
    {}

    // The 1-based number of the first word standing at the position (the
    // position moves past it), or 0.
    int MatchWord(const char* words);
    // The next command of the list from the position; 0 when the text ends.
    int FindCommand(const char* words);
    // Enters n brace groups at the starting depth; on failure nothing moves.
    bool SkipGroups(int n);
    // The eighth argument of a frame, then "special" (1), "GRAPHICSPS" (2)
    // or "GRAPHICSHP" (3); 0 when there is none.
    int FindGraphicCommand();
    // Appends the text up to and including the brace closing the group of
    // the command; false (nothing appended, position at end) when unclosed.
    bool ReadBlock(ByteBuffer& out);
    // The argument of the next FILENAME command in the next group.
    bool FindFileName(const char*& nameStart, int& nameLength, const char*& command);

    const char* position;
    const char* commandStart = nullptr;
    const char* textStart;
    std::int16_t depth = 0;
    const char* end;
    unsigned codePage;

private:
    bool IsLead(unsigned char c) const;
};
