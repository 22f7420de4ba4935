/*
 * Breaks a finished fragment into source lines at the marks its writers left in it. LayOutLines
 * hands the text to Layout, which first turns typed line ends into marks, then folds marks that
 * have only spaces between them, and last copies the text back piece by piece, one line end at a
 * time. Marks have to be in ascending order of position, since each step walks them once from
 * front to back. The read position and the comment state carry over from one line to the next.
 */
#include "LineLayout.h"

#include <algorithm>

namespace ltxport {

using writerframe::BreakMark;
using writerframe::OutputText;

namespace {

constexpr std::int32_t kLineWidth = 78;
// When the best break would not fall on a space, the mark before it is taken instead, provided the
// line still gets longer than this.
constexpr std::int32_t kEarlierBreakLimit = 63;

// Two toggles cancel out, because entering and leaving a comment at the same place changes
// nothing. Either mark can force the break, and the larger number of line ends counts.
void Merge(BreakMark& old, bool forced, bool commentToggle, int lineEnds)
{
    old.forced = old.forced || forced;
    old.commentToggle = old.commentToggle != commentToggle;
    old.lineEnds = std::max(old.lineEnds, lineEnds);
}

class Layout {
public:
    // The source text moves into s_ and the fragment's own text is rebuilt from empty, so mark
    // positions always refer to s_ and never to the output.
    Layout(OutputText& f) : f_(f), s_(std::move(f.text)) { f_.text.clear(); }

    void Run()
    {
        HardLineEnds();
        FoldNeighbours();
        auto& marks = f_.marks;
        // A mark at the very end has no text after it to put on a new line.
        if (!marks.empty() && marks.back().position == Size()) marks.pop_back();
        std::size_t idx = 0;
        while (idx < marks.size()) idx = NextLine(idx);
        f_.text.append(s_, static_cast<std::size_t>(p_));
        marks.clear();
    }

private:
    std::int32_t Size() const { return static_cast<std::int32_t>(s_.size()); }
    // Past the end this gives a null character, so loops that skip spaces stop there by
    // themselves.
    char At(std::int32_t i) const { return i < Size() ? s_[static_cast<std::size_t>(i)] : '\0'; }

    // A line end typed in the paragraph ends the output line there; line
    // ends typed in a row (an empty line: a new paragraph for TeX) stay as
    // many, as the marks of a row fold into one.
    void HardLineEnds()
    {
        for (std::size_t i = s_.find('\r'); i != std::string::npos && i + 1 < s_.size(); i = s_.find('\r', i + 1)) {
            if (s_[i + 1] != '\n') continue;
            // Overwriting with spaces, not erasing, keeps the length and with it the positions of
            // all other marks. In "a\r\n\r\nb" both line ends become blanks and one mark at
            // position 5 asks for two line ends.
            s_[i] = s_[i + 1] = ' ';
            std::size_t end = i + 2;
            int count = 1;
            for (std::size_t j = end; j + 1 < s_.size(); ++j) {
                if (s_[j] == ' ' || s_[j] == '\t') continue;
                if (s_[j] != '\r' || s_[j + 1] != '\n') break;
                s_[j] = s_[j + 1] = ' ';
                end = j + 2;
                ++count;
                ++j;
            }
            const auto pos = static_cast<std::int32_t>(end);
            auto& marks = f_.marks;
            // The new mark goes behind those with smaller positions and before any at the same
            // one, which keeps the list sorted.
            auto it = std::find_if(marks.begin(), marks.end(),
                                   [&](const BreakMark& m) { return m.position > static_cast<std::int32_t>(i); });
            while (it != marks.end() && it->position < pos) ++it;
            marks.insert(it, BreakMark{pos, true, true, false, 0, count});
            i = end - 1;
        }
    }

    // Marks with only spaces between them make one line end: each is
    // merged into the next, in one pass over the marks.
    void FoldNeighbours()
    {
        auto& marks = f_.marks;
        if (marks.empty()) return;
        std::size_t kept = 0;
        for (std::size_t i = 1; i < marks.size(); ++i) {
            std::int32_t q = marks[kept].position;
            const std::int32_t next = marks[i].position;
            while (q < next && q < Size() && At(q) == ' ') ++q;
            if (q == next) {
                // The later mark's position and space rule survive; the earlier one adds its force
                // and its toggle.
                const BreakMark folded = marks[kept];
                marks[kept] = marks[i];
                Merge(marks[kept], folded.forced, folded.commentToggle, 0);
            } else {
                marks[++kept] = marks[i];
            }
        }
        marks.resize(kept + 1);
    }

    // Examines marks from idx on and makes at most one line end; returns
    // where the examination goes on.
    std::size_t NextLine(std::size_t idx)
    {
        const auto& marks = f_.marks;
        // TeX code starting with \index stays on one line whatever its length; only forced marks
        // end it.
        const bool indexLine = s_.compare(static_cast<std::size_t>(p_), 6, "\\index") == 0;
        std::size_t first = marks.size();
        for (; idx < marks.size(); ++idx) {
            const BreakMark& m = marks[idx];
            if (m.position < p_) continue;
            if (first == marks.size()) first = idx;
            const std::int32_t d = m.position - p_;
            if (d <= kLineWidth || indexLine) {
                if (m.forced) return Segment(idx);
                continue;
            }
            // The mark that no longer fits is given up for the one before it, unless it is the
            // first on the line; then the line runs over. With marks 65, 75 and 90 columns in, 90
            // is too far and 75 is chosen; if no space stands there, 65 is taken, being above 63.
            std::size_t chosen = idx == first ? idx : idx - 1;
            if (At(marks[chosen].position) != ' ' && chosen != first && marks[chosen - 1].position - p_ > kEarlierBreakLimit) --chosen;
            return Segment(chosen);
        }
        return idx;
    }

    std::size_t Segment(std::size_t idx)
    {
        const BreakMark m = f_.marks[idx];
        std::string& out = f_.text;
        if (m.commentToggle) comment_ = !comment_;
        out.append(s_, static_cast<std::size_t>(p_), static_cast<std::size_t>(m.position - p_));
        p_ = m.position;
        std::int32_t inserted = 0;
        // TeX reads a line end as a space. Where none is wanted and none stands there, the "%"
        // swallows it.
        if (!m.spaceAllowed && !out.empty() && out.back() != ' ' && out.back() != '%' && At(p_) != ' ') {
            out += '%';
            ++inserted;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // Line ends already at the end of the output count towards the number asked for, so they
        // are not doubled.
        int ends = 0;
        for (auto it = out.rbegin(); it != out.rend() && (*it == '\r' || *it == '\n'); ++it)
            if (*it == '\n') ++ends;
        for (; ends < m.lineEnds; ++ends) {
            out += "\r\n";
            inserted += 2;
        }
        // Inside a comment region each new line needs its own "%", or TeX would typeset it.
        if (comment_) {
            out += '%';
            ++inserted;
        }
        while (At(p_) == ' ') ++p_;
        for (writerframe::DeferredPatch* a : f_.anchors)
            if (a->position > p_) a->position += inserted;
        return idx + 1;
    }

    OutputText& f_;
    std::string s_;
    std::int32_t p_ = 0;
    bool comment_ = false;
};

}  // namespace

void AddMark(OutputText& fragment, bool forced, bool spaceAllowed, bool commentToggle, int lineEnds)
{
    // The member function takes its arguments in another order than this one: forced, toggle, line
    // ends, space allowed. WriteGroup calls the member directly.
    fragment.AddMark(forced, commentToggle, lineEnds, spaceAllowed);
}

void AddMarkToCurrent(bool forced, bool spaceAllowed, bool commentToggle, int lineEnds)
{
    writerframe::AddMarkToCurrent(forced, commentToggle, lineEnds, spaceAllowed);
}

void WriteGroup(const OutputText& group)
{
    OutputText* current = writerframe::CurrentFragment();
    if (!current) return;
    // Saved and put back, so a group written in between leaves the flag as the caller had it.
    const bool bracket = current->hasBracketArgument;
    current->Write("{");
    current->Append(group);
    current->Write("}");
    current->AddMark(false, false, 1, false);
    current->hasBracketArgument = bracket;
}

void LayOutLines(OutputText& fragment, int tagKind)
{
    if (tagKind == kVerbatimTagKind || fragment.marks.empty()) {
        // Without marks the text stays as it is; only a typed line end
        // would still end a line, so let the layout see those.
        if (tagKind == kVerbatimTagKind || fragment.text.find("\r\n") == std::string::npos) return;
    }
    Layout(fragment).Run();
}

}  // namespace ltxport
