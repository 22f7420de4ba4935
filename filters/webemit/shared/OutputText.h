// Output fragments of the export writers: text plus the break marks that
// say where the finished source may or must be broken into lines. Every
// grammar reduction writes into a fresh fragment; a reduction's fragment is
// appended into its parent's, and the paragraph's fragment is laid out into
// source lines at the end of the paragraph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace writerframe {

// A place in the output whose text is known only when the file closes. The
// fragment does not own it; its position follows the text it belongs to.
struct DeferredPatch {
    std::int32_t position = 0;
    virtual ~DeferredPatch() = default;
};

struct BreakMark {
    std::int32_t position = 0;
    bool forced = false;
    // The line may end here as it stands; when clear the portable LaTeX
    // layout makes sure the line end adds no space to the typeset text.
    bool spaceAllowed = true;
    bool commentToggle = false;
    std::int32_t indentDelta = 0;
    std::int32_t lineEnds = 1;
};


class OutputText {
public:
    OutputText() = default;
    OutputText(const OutputText& other);
    OutputText& operator=(const OutputText& other);
    OutputText(OutputText&&) = default;
    OutputText& operator=(OutputText&&) = default;

    // Writes reach the follower chain too.
    void Write(std::string_view text);
    void WriteChar(char c);
    void WriteLetter(char c);
    void WriteControlWord(std::string_view name);

    // Marks and text splices apply to this fragment only.
    void AddSeparatorSpace();
    void AddMark(bool forced, bool commentToggle, int lineEnds, bool spaceAllowed = true);
    void InsertMark(std::int32_t position, bool forced, bool commentToggle, int indentDelta, int lineEnds);
    void InsertText(std::int32_t position, std::string_view text);
    // The length characters at position become the text; marks after them move.
    void ReplaceText(std::int32_t position, std::int32_t length, std::string_view text);
    void ClearMarks() { marks.clear(); }
    // Empty again, keeping the room already taken (fragments are reused
    // reduction after reduction).
    void Clear();
    void Swap(OutputText& other) noexcept;

    void Append(const OutputText& other);

    std::string text;
    std::vector<BreakMark> marks;
    bool pendingControlWord = false;
    bool startsWithLetter = false;
    std::unique_ptr<OutputText> follower;
    bool hasBracketArgument = false;
    bool protectBracket = false;
    bool endsWithTable = false;
    std::int32_t tableDimension = 0;
    bool needsControlSpace = false;
    std::vector<DeferredPatch*> anchors;

private:
    void CopyFrom(const OutputText& other);
    void AppendOne(const OutputText& other);
};

// The fragment of the reduction in progress (set by the paragraph
// translation) and the thin wrappers the translators use.
OutputText* CurrentFragment();
void SetCurrentFragment(OutputText* fragment);
void AddMarkToCurrent(bool forced, bool commentToggle, int lineEnds, bool spaceAllowed = true);
void ForceLineBreak();
void AllowLineBreak();
void SeparateCurrent();
void SetLastMarkIndent(int change);
void AppendToCurrent(const OutputText& other);
void WriteLetterToCurrent(char c);
void WriteNumber(long long value);

}  // namespace writerframe
