// Source lines of the HTML output: a finished paragraph's fragment is
// broken into lines of at most 78 columns at its marks, indented by the
// writer's indentation, which the marks raise and lower.
#include <algorithm>

#include "Translator.h"

namespace webemit {

using writerframe::BreakMark;
using writerframe::OutputText;

namespace {

constexpr std::int32_t kLineWidth = 78;
// When the last mark that fits does not stand at a space, the mark before it is taken instead,
// provided it lies more than this many characters into the line.
constexpr std::int32_t kEarlierBreakLimit = 63;
constexpr int kMaxIndent = 12;

// Rebuilds the fragment's text from a copy, s_: p_ is the first source character not yet written
// out, and each chosen mark copies the stretch up to it and starts a new line.
class Layout {
public:
    Layout(OutputText& f, int& indent) : f_(f), indent_(indent) {}

    void Run()
    {
        auto& marks = f_.marks;
        // Has to run before the text is moved away, since it looks at the characters between the
        // marks.
        FoldNeighbours();
        if (marks.empty()) return;
        // A mark at the very end would only open an empty line, so it goes.
        if (marks.back().position == static_cast<std::int32_t>(f_.text.size())) marks.pop_back();
        if (marks.empty() || f_.text.empty()) return;
        s_ = std::move(f_.text);
        f_.text.clear();
        if (!comment_) Indent();
        std::size_t first = 0;
        while (first < marks.size()) {
            std::size_t used = marks.size();
            for (std::size_t i = first; i < marks.size(); ++i) {
                const BreakMark& m = marks[i];
                if (m.position < p_) continue;
                const std::int32_t d = m.position - p_;
                // The line is too long at this mark, so it breaks at the previous one. With marks
                // at 65, 70 and 85 and p_ at 0, 85 is over 78 and 70 is chosen; if no space stands
                // at 70, 65 is taken because it is over 63. With no earlier mark, the overlong
                // line breaks here.
                if (d > kLineWidth) {
                    std::size_t chosen = i;
                    if (i > first && marks[i - 1].position >= p_) {
                        chosen = i - 1;
                        if (At(marks[chosen].position) != ' ' && chosen > first && marks[chosen - 1].position >= p_ &&
                            marks[chosen - 1].position - p_ > kEarlierBreakLimit)
                            chosen = chosen - 1;
                    }
                    used = chosen;
                    break;
                }
                if (m.forced) {
                    used = i;
                    break;
                }
            }
            if (used == marks.size()) break;
            Segment(marks[used]);
            if (!comment_) Indent();
            // Marks passed over after the chosen one are measured again from the new p_.
            first = used + 1;
        }
        if (p_ < static_cast<std::int32_t>(s_.size())) f_.text.append(s_, static_cast<std::size_t>(p_));
        marks.clear();
    }

private:
    // Past the end this gives NUL, which stops the space skipping in Segment.
    char At(std::int32_t i) const { return i < static_cast<std::int32_t>(s_.size()) ? s_[static_cast<std::size_t>(i)] : '\0'; }

    void Indent() { f_.text.append(static_cast<std::size_t>(indent_), ' '); }

    // Marks with only spaces between them make one line end.
    void FoldNeighbours()
    {
        auto& marks = f_.marks;
        const std::string& t = f_.text;
        std::size_t i = 0;
        while (i + 1 < marks.size()) {
            std::int32_t q = marks[i].position;
            const std::int32_t next = marks[i + 1].position;
            while (q < next && q < static_cast<std::int32_t>(t.size()) && t[static_cast<std::size_t>(q)] == ' ') ++q;
            if (q != next) {
                ++i;
                continue;
            }
            // Two comment toggles cancel out, while one forced mark is enough to force the joint
            // line end. Position, lineEnds and indentDelta stay those of the later mark.
            marks[i + 1].commentToggle = marks[i + 1].commentToggle != marks[i].commentToggle;
            marks[i + 1].forced = marks[i + 1].forced || marks[i].forced;
            marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    void Segment(const BreakMark& m)
    {
        f_.text.append(s_, static_cast<std::size_t>(p_), static_cast<std::size_t>(m.position - p_));
        p_ = m.position;
        while (!f_.text.empty() && f_.text.back() == ' ') f_.text.pop_back();
        int ends = 0;
        // Line ends already in the text count towards the number asked for: after one "\r\n", a
        // mark with lineEnds 2 adds only one more.
        for (auto it = f_.text.rbegin(); it != f_.text.rend(); ++it) {
            if (*it == '\n') ++ends;
            else if (*it != '\r') break;
        }
        std::int32_t inserted = 0;
        for (int k = ends; k < m.lineEnds; ++k) {
            f_.text += "\r\n";
            inserted += 2;
        }
        // The toggle comes before the '%' so that the line now starting already has the new state.
        if (m.commentToggle) comment_ = !comment_;
        if (comment_) {
            f_.text += '%';
            inserted += 1;
        }
        while (At(p_) == ' ') ++p_;
        // indent_ refers to the caller's level, so the change carries over to the next fragment.
        // At 11, a delta of 3 gives 12, not 14.
        indent_ = std::clamp(indent_ + m.indentDelta, 0, kMaxIndent);
        for (writerframe::DeferredPatch* a : f_.anchors)
            if (a->position > p_) a->position += inserted;
    }

    OutputText& f_;
    int& indent_;
    std::string s_;
    std::int32_t p_ = 0;
    bool comment_ = false;
};

}  // namespace

void LayOutLines(OutputText& fragment, int tagKind, int& indentLevel)
{
    // Verbatim text keeps its own lines; its marks are left as they are.
    if (tagKind == kTagVerbatim) return;
    Layout(fragment, indentLevel).Run();
}

}  // namespace webemit
