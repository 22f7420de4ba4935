/*
 * Builds output source piece by piece, each fragment holding text and marks that refer to it by
 * byte offset. The writing methods run down the follower chain, while marks and splices touch a
 * single fragment. Flags left by one write decide what the next must put in front of its own text,
 * such as a space after a control word or "{}" before a bracket. Append joins two fragments by the
 * same flags and rebases the marks and anchors it takes over. The free wrappers act on one shared
 * current fragment and do nothing while it is null.
 */
#include "OutputText.h"

#include <algorithm>
#include "AsciiText.h"

namespace writerframe {

namespace {
// Not owned: whoever sets it must keep the fragment alive until another one, or null, is set.
OutputText* g_current = nullptr;
}

OutputText::OutputText(const OutputText& other) { CopyFrom(other); }

OutputText& OutputText::operator=(const OutputText& other)
{
    // Self-assignment has to be skipped, since CopyFrom would drop this fragment's own anchors and
    // table state.
    if (this != &other) CopyFrom(other);
    return *this;
}

// A copy carries the text, marks and flags and its own follower chain, but
// no anchors and no table state: those belong to the original's place.
void OutputText::CopyFrom(const OutputText& other)
{
    text = other.text;
    marks = other.marks;
    pendingControlWord = other.pendingControlWord;
    startsWithLetter = other.startsWithLetter;
    hasBracketArgument = other.hasBracketArgument;
    protectBracket = other.protectBracket;
    needsControlSpace = other.needsControlSpace;
    endsWithTable = false;
    tableDimension = 0;
    anchors.clear();
    follower = other.follower ? std::make_unique<OutputText>(*other.follower) : nullptr;
}

void OutputText::Clear()
{
    text.clear();
    marks.clear();
    pendingControlWord = false;
    startsWithLetter = false;
    follower.reset();
    hasBracketArgument = false;
    protectBracket = false;
    endsWithTable = false;
    tableDimension = 0;
    needsControlSpace = false;
    anchors.clear();
}

// Unlike a copy, a swap carries everything across, anchors and table state included, and the
// followers change hands without being duplicated.
void OutputText::Swap(OutputText& o) noexcept
{
    text.swap(o.text);
    marks.swap(o.marks);
    std::swap(pendingControlWord, o.pendingControlWord);
    std::swap(startsWithLetter, o.startsWithLetter);
    follower.swap(o.follower);
    std::swap(hasBracketArgument, o.hasBracketArgument);
    std::swap(protectBracket, o.protectBracket);
    std::swap(endsWithTable, o.endsWithTable);
    std::swap(tableDimension, o.tableDimension);
    std::swap(needsControlSpace, o.needsControlSpace);
    anchors.swap(o.anchors);
}

// A letter right after a control word would lengthen its name, so a space goes between: "\alpha"
// then "x" gives "\alpha x", but "\alpha" then "1" gives "\alpha1". Each fragment tests its own
// flag, as a follower's may differ. An empty text leaves the control word pending.
void OutputText::Write(std::string_view t)
{
    for (OutputText* f = this; f; f = f->follower.get()) {
        if (f->pendingControlWord && !t.empty()) {
            if (asciitext::IsLetter(t.front())) {
                // The separator's space goes down the chain through this
                // very loop, so only the mark is made per fragment here.
                f->AddMark(false, false, 1);
                f->text += ' ';
            }
            f->pendingControlWord = false;
        }
        f->text.append(t);
        f->needsControlSpace = false;
        f->protectBracket = false;
    }
}

void OutputText::WriteChar(char c)
{
    for (OutputText* f = this; f; f = f->follower.get()) {
        // The empty group keeps a literal "[" from being read as the start of an optional argument
        // to what stands before it.
        if (f->protectBracket && c == '[') f->text += "{}";
        if (f->pendingControlWord && asciitext::IsLetter(c)) {
            f->AddMark(false, false, 1);
            f->text += ' ';
        }
        f->text += c;
        f->pendingControlWord = false;
        f->needsControlSpace = false;
        f->protectBracket = false;
    }
}

void OutputText::WriteLetter(char c)
{
    for (OutputText* f = this; f; f = f->follower.get()) {
        f->protectBracket = false;
        if (f->pendingControlWord && asciitext::IsLetter(c)) {
            f->AddMark(false, false, 1);
            f->text += ' ';
        }
        f->needsControlSpace = false;
        f->text += c;
        if (f->text.front() == c) f->startsWithLetter = true;
        f->pendingControlWord = false;
    }
}

// No space is written yet: the flag leaves that to the next write or append, which knows its first
// character.
void OutputText::WriteControlWord(std::string_view name)
{
    for (OutputText* f = this; f; f = f->follower.get()) {
        f->text += '\\';
        f->text.append(name);
        f->pendingControlWord = true;
        f->needsControlSpace = false;
        f->protectBracket = false;
    }
}

void OutputText::AddSeparatorSpace()
{
    // Marked before the space is written, so the mark's offset is that of the space itself. Only
    // this fragment gets the mark, while the space reaches the followers too.
    AddMark(false, false, 1);
    Write(" ");
}

void OutputText::AddMark(bool forced, bool commentToggle, int lineEnds, bool spaceAllowed)
{
    const auto end = static_cast<std::int32_t>(text.size());
    // A second mark at the same offset is merged into the first: two comment toggles cancel out,
    // the larger line-end count wins, and the earlier mark's spaceAllowed stands.
    if (!marks.empty() && marks.back().position == end) {
        BreakMark& old = marks.back();
        old.forced = old.forced || forced;
        old.commentToggle = old.commentToggle != commentToggle;
        old.lineEnds = std::max(old.lineEnds, lineEnds);
        return;
    }
    marks.push_back(BreakMark{end, forced, spaceAllowed, commentToggle, 0, lineEnds});
}

void OutputText::InsertMark(std::int32_t position, bool forced, bool commentToggle, int indentDelta, int lineEnds)
{
    // The binary search relies on marks being in ascending position. A mark already there is
    // merged as in AddMark, with the indent changes added up.
    auto it = std::lower_bound(marks.begin(), marks.end(), position, [](const BreakMark& m, std::int32_t p) { return m.position < p; });
    if (it != marks.end() && it->position == position) {
        it->forced = it->forced || forced;
        it->commentToggle = it->commentToggle != commentToggle;
        it->lineEnds = std::max(it->lineEnds, lineEnds);
        it->indentDelta += indentDelta;
        return;
    }
    marks.insert(it, BreakMark{position, forced, true, commentToggle, indentDelta, lineEnds});
}

void OutputText::InsertText(std::int32_t position, std::string_view t)
{
    position = std::clamp<std::int32_t>(position, 0, static_cast<std::int32_t>(text.size()));
    text.insert(static_cast<std::size_t>(position), t);
    // A mark exactly at the position stays in front of the inserted text: with marks at 3 and 5,
    // two characters inserted at 3 leave them at 3 and 7.
    for (BreakMark& m : marks)
        if (m.position > position) m.position += static_cast<std::int32_t>(t.size());
}

void OutputText::ReplaceText(std::int32_t position, std::int32_t length, std::string_view t)
{
    const auto size = static_cast<std::int32_t>(text.size());
    position = std::clamp<std::int32_t>(position, 0, size);
    // Cut to what follows the position, so a length that is too large replaces up to the end of
    // the text.
    length = std::clamp<std::int32_t>(length, 0, size - position);
    text.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(length), t);
    // Four characters replaced by one give -3, so a mark at 8 behind the replaced range moves to
    // 5.
    const std::int32_t delta = static_cast<std::int32_t>(t.size()) - length;
    for (BreakMark& m : marks)
        if (m.position >= position + length) m.position += delta;
}

void OutputText::Append(const OutputText& other)
{
    if (protectBracket && !other.text.empty() && other.text.front() == '[') Write("{}");
    if (other.follower) {
        if (!follower) {
            // The new follower starts as a copy of what this fragment holds so far, which is why
            // AppendOne on this fragment must come last: "a" joined with "b" whose follower is "c"
            // gives "ab" with the follower "ac".
            follower = std::make_unique<OutputText>(*this);
            follower->follower.reset();
        }
        follower->Append(*other.follower);
    } else if (follower) {
        // A fragment without a follower is added to this one's follower as well, so both texts
        // continue alike.
        follower->Append(other);
    }
    AppendOne(other);
}

void OutputText::AppendOne(const OutputText& other)
{
    hasBracketArgument = hasBracketArgument || other.hasBracketArgument;
    if (text.empty()) startsWithLetter = other.startsWithLetter;
    if (pendingControlWord && other.startsWithLetter) {
        AddMark(false, false, 1);
        text += ' ';
        pendingControlWord = false;
    } else if (needsControlSpace && !other.text.empty() && other.text.front() == ' ') {
        text += '\\';
        protectBracket = false;
    }
    needsControlSpace = other.needsControlSpace;
    // Measured after any separator was added: "\alpha" joined with "x" has grown to 7 bytes by
    // now, so a mark at 0 in the other fragment lands at 7.
    const auto shift = static_cast<std::int32_t>(text.size());
    for (BreakMark m : other.marks) {
        m.position += shift;
        if (!marks.empty() && marks.back().position == m.position) {
            BreakMark& old = marks.back();
            old.forced = old.forced || m.forced;
            old.commentToggle = old.commentToggle != m.commentToggle;
            old.lineEnds = std::max(old.lineEnds, m.lineEnds);
            old.indentDelta += m.indentDelta;
        } else {
            marks.push_back(m);
        }
    }
    // The patch object itself is moved, not a copy of it, even though the other fragment is const.
    for (DeferredPatch* a : other.anchors) {
        a->position += shift;
        anchors.push_back(a);
    }
    // An empty fragment leaves a control word pending, so that a letter appended later still gets
    // its space.
    if (!other.text.empty()) {
        text += other.text;
        pendingControlWord = other.pendingControlWord;
    }
}

OutputText* CurrentFragment() { return g_current; }
void SetCurrentFragment(OutputText* fragment) { g_current = fragment; }

void AddMarkToCurrent(bool forced, bool commentToggle, int lineEnds, bool spaceAllowed)
{
    if (g_current) g_current->AddMark(forced, commentToggle, lineEnds, spaceAllowed);
}
void ForceLineBreak() { AddMarkToCurrent(true, false, 1); }
void AllowLineBreak() { AddMarkToCurrent(false, false, 1); }
void SeparateCurrent()
{
    if (g_current) g_current->AddSeparatorSpace();
}
void SetLastMarkIndent(int change)
{
    // Replaces the indent change of the last mark rather than adding to it, so the call belongs
    // right after the mark it is meant for.
    if (g_current && !g_current->marks.empty()) g_current->marks.back().indentDelta = change;
}
void AppendToCurrent(const OutputText& other)
{
    if (g_current) g_current->Append(other);
}
void WriteLetterToCurrent(char c)
{
    if (g_current) g_current->WriteLetter(c);
}
void WriteNumber(long long value)
{
    if (g_current) g_current->text += std::to_string(value);
}

}  // namespace writerframe
