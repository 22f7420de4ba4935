/*
 * Matches POSIX regular expressions against subject strings and edits the captured groups of a
 * result. Match compiles the text on first use, runs it and copies the matched part into a
 * RegistryMatch with offsets counted from its start; ReplaceGroup and ReplaceGroups then work on
 * that copy alone. The compiled expression and status_ belong together: Drop resets both, and
 * Compile reads status_ to decide whether another attempt is worth making.
 */
#include "RegistryPattern.h"

#include <algorithm>

namespace {

int FromLibraryStatus(int code)
{
    if (code >= 0 && code <= 14) return code;
    return code == 16 ? kPatternStatusInvalidArgument : kPatternStatusOther;
}

// Undoes FromLibraryStatus for 0 to 14 and for library code 16, held as 15. The codes folded into
// 16 come back as 15, whatever they were.
int ToLibraryStatus(int status)
{
    if (status >= 0 && status <= 14) return status;
    return status == kPatternStatusInvalidArgument ? 16 : 15;
}

// Failures that may pass (memory, arguments, anything unknown): the
// expression is compiled again on the next match instead of failing for
// good.
bool IsLastingCompileError(int status)
{
    return status != 0 && status != kPatternStatusNoMatch && status != kPatternStatusNoMemory && status != kPatternStatusInvalidArgument &&
           status != kPatternStatusOther;
}

}  // namespace

std::string RegistryMatch::GroupText(std::size_t i) const
{
    if (i >= groups.size()) return {};
    const auto [start, end] = groups[i];
    if (start < 0 || end < start || static_cast<std::size_t>(end) > text.size()) return {};
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool RegistryMatch::ReplaceGroup(std::size_t i, std::string_view newText)
{
    if (i >= groups.size()) return false;
    const int s = groups[i].first;
    const int e = groups[i].second;
    if (s < 0 || e < s || static_cast<std::size_t>(e) > text.size()) return false;
    // Replacing (2,4) of "abcdef" with "X" gives a delta of -1: a group at (4,6) moves to (3,5)
    // and one at (0,6) shrinks to (0,5).
    const int delta = static_cast<int>(newText.size()) - (e - s);
    text.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s), newText);
    for (std::size_t j = 0; j < groups.size(); ++j) {
        auto& [a, b] = groups[j];
        if (j == i) {
            b = s + static_cast<int>(newText.size());
        } else if (a < 0) {
            continue;
        } else if (b <= s) {
            // before the span: stays
        } else if (a >= e) {
            a += delta;
            b += delta;
        } else if (a >= s && b <= e) {
            // A group with exactly the same span lands here too, as this test comes before the one
            // for groups around it.
            a = b = -1;
        } else if (a <= s && b >= e) {
            b += delta;
        } else {
            // overlaps one end of the span only: no longer a group of the text
            a = b = -1;
        }
    }
    return true;
}

bool RegistryMatch::ReplaceGroups(const std::vector<std::pair<std::size_t, std::string>>& replacements)
{
    std::vector<const std::pair<std::size_t, std::string>*> order;
    for (const auto& r : replacements) order.push_back(&r);
    const auto span = [this](std::size_t i) { return i < groups.size() ? groups[i] : std::pair<int, int>(-1, -1); };
    // Working from the back leaves the offsets of earlier spans valid. At equal starts the inner
    // group must go first, because replacing the outer one would drop it.
    std::stable_sort(order.begin(), order.end(), [&](const auto* x, const auto* y) {
        const auto a = span(x->first);
        const auto b = span(y->first);
        if (a.first != b.first) return a.first > b.first;
        return a.second < b.second;
    });
    bool all = true;
    // The call stands left of && so that one failure does not stop the remaining replacements.
    for (const auto* r : order) all = ReplaceGroup(r->first, r->second) && all;
    return all;
}

RegistryPattern::RegistryPattern(std::string text, int flags) : text_(std::move(text)), hasText_(true), flags_(flags) {}

// What regcomp allocates cannot be shared by copying regex_t, so a copy takes only the source and
// compiles for itself.
RegistryPattern::RegistryPattern(const RegistryPattern& other) : text_(other.text_), hasText_(other.hasText_), flags_(other.flags_) {}

RegistryPattern& RegistryPattern::operator=(const RegistryPattern& other)
{
    if (this != &other) {
        Drop();
        text_ = other.text_;
        hasText_ = other.hasText_;
        flags_ = other.flags_;
    }
    return *this;
}

RegistryPattern::~RegistryPattern() { Drop(); }

void RegistryPattern::Drop()
{
    if (isCompiled_) regfree(&compiled_);
    isCompiled_ = false;
    status_ = 0;
}

void RegistryPattern::SetText(std::string text)
{
    // Without the hasText_ test, setting an empty text on a default object would leave it without
    // a pattern.
    if (hasText_ && text == text_) return;
    Drop();
    text_ = std::move(text);
    hasText_ = true;
}

bool RegistryPattern::Compile()
{
    if (isCompiled_) return true;
    if (!hasText_ || IsLastingCompileError(status_)) return false;
    // For example 0x11 becomes 0x01 | 0x08 = 0x09.
    const int cflags = (flags_ & 0x07) | ((flags_ >> 1) & 0x38);
    const int rc = regcomp(&compiled_, text_.c_str(), cflags);
    status_ = FromLibraryStatus(rc);
    isCompiled_ = rc == 0;
    return isCompiled_;
}

bool RegistryPattern::Match(std::string_view subject, int matchFlags, RegistryMatch* result)
{
    if (!Compile()) return false;
    const std::string text(subject);
    std::vector<regmatch_t> offsets(compiled_.re_nsub + 1);
    // With REG_NOSUB regexec reports no offsets; the -1 then makes the code below return the whole
    // subject.
    for (regmatch_t& m : offsets) m.rm_so = m.rm_eo = -1;
    const int eflags = matchFlags & 0x07;
    if (eflags & REG_STARTEND) {
        offsets[0].rm_so = 0;
        offsets[0].rm_eo = static_cast<regoff_t>(text.size());
    }
    const int rc = regexec(&compiled_, text.c_str(), offsets.size(), offsets.data(), eflags);
    status_ = FromLibraryStatus(rc);
    if (rc != 0) return false;
    if (result) {
        const regoff_t base = offsets[0].rm_so >= 0 ? offsets[0].rm_so : 0;
        const regoff_t end = offsets[0].rm_so >= 0 ? offsets[0].rm_eo : static_cast<regoff_t>(text.size());
        // "=([0-9]+)" on "key=42" matches at 3 to 6, so base is 3, the text is "=42" and group 1,
        // found at 4 to 6, becomes (1,3).
        result->text = text.substr(static_cast<std::size_t>(base), static_cast<std::size_t>(end - base));
        result->groups.clear();
        for (const regmatch_t& m : offsets) {
            if (m.rm_so < 0) result->groups.emplace_back(-1, -1);
            else result->groups.emplace_back(static_cast<int>(m.rm_so - base), static_cast<int>(m.rm_eo - base));
        }
        if (offsets[0].rm_so < 0) result->groups[0] = {0, static_cast<int>(result->text.size())};
    }
    return true;
}

std::string RegistryPattern::StatusText() const
{
    std::string buffer(256, '\0');
    const regex_t* compiled = isCompiled_ ? &compiled_ : nullptr;
    std::size_t needed = regerror(ToLibraryStatus(status_), compiled, buffer.data(), buffer.size());
    if (needed > buffer.size()) {
        buffer.assign(needed, '\0');
        needed = regerror(ToLibraryStatus(status_), compiled, buffer.data(), buffer.size());
    }
    // regerror counts the terminating zero in its result; it is cut off here.
    buffer.resize(needed ? needed - 1 : 0);
    return buffer;
}
