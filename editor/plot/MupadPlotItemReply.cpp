/*
 * Reads a bracketed reply by moving one position, at, through text_ from left to right. Parse
 * finds the kind, two lists, an extra piece and the flags in that order, and SplitList cuts each
 * into pieces, calling itself to skip nested groups. A step starts where the one before it
 * stopped, so the steps cannot change places.
 */
#include "MupadPlotItemReply.h"

#include "PlotStrings.h"

namespace {

// Openers and closers alternate; the double quote is both.
const std::string kPairs = "[](){}\"\"";
const std::string kSeparator = ",";

// The closer of an opener, or 0 when c opens nothing.
char CloserOf(char c)
{
    for (std::size_t i = 0; i + 1 < kPairs.size(); i += 2)
        if (kPairs[i] == c) return kPairs[i + 1];
    return 0;
}

bool IsCloser(char c)
{
    for (std::size_t i = 1; i < kPairs.size(); i += 2)
        if (kPairs[i] == c) return true;
    return false;
}

}  // namespace

const std::string& MupadPlotItemReply::VariableAt(int n) const
{
    // Static because a reference to it is returned and must stay valid after the call.
    static const std::string kEmpty;
    return n >= 0 && n < VariableCount() ? variables_[static_cast<std::size_t>(n)] : kEmpty;
}

// Leaves at on the terminator, or at or past the end of the text if there is none. The result only
// tells whether any text was left to scan. Scanning "a, f(b,c)]" gives "a" and " f(b,c)". With a
// null out only at moves.
bool MupadPlotItemReply::SplitList(std::size_t& at, const std::string& terminators, const std::string& separators,
                                   const std::string& extraStops, std::vector<std::string>* out) const
{
    const std::string stops = terminators + separators + extraStops + "\\";
    std::string piece;
    bool ran = false;
    bool terminated = false;
    while (at < text_.size() && !terminated) {
        ran = true;
        const std::size_t stop = text_.find_first_of(stops, at);
        const std::size_t end = stop == std::string::npos ? text_.size() : stop;
        if (out) piece.append(text_, at, end - at);
        at = end;
        if (stop == std::string::npos) break;
        const char c = text_[stop];
        // Tested first, so a quote that ends a group does not open another, and a comma among the
        // terminators ends the scan instead of splitting.
        if (terminators.find(c) != std::string::npos) {
            if (out) out->push_back(piece);
            piece.clear();
            terminated = true;
        } else if (const char closer = CloserOf(c); closer != 0 && extraStops.find(c) != std::string::npos) {
            // A bracketed group is one piece: its separators do not split.
            std::size_t inner = stop + 1;
            SplitList(inner, std::string(1, closer), separators, extraStops, nullptr);
            // A group that is never closed takes the rest of the text.
            const std::size_t after = inner < text_.size() ? inner + 1 : text_.size();
            if (out) piece.append(text_, stop, after - stop);
            at = after;
        } else if (IsCloser(c) && extraStops.find(c) != std::string::npos) {
            if (out) piece += c;
            ++at;
        } else if (separators.find(c) != std::string::npos) {
            if (out) out->push_back(piece);
            piece.clear();
            ++at;
        } else if (c == '\\') {
            // The escaped character goes along unread, so \" neither opens nor ends a group. A
            // backslash at the very end leaves at one past the size.
            if (out) piece.append(text_, stop, 2);
            at += 2;
        } else {
            ++at;
        }
    }
    if (out && !terminated && !piece.empty()) out->push_back(piece);
    return ran;
}

// Trims before it looks for the prefix, which must stand at the start. Empty entries go only from
// the end: "[]" gives one empty piece and so no entry, while "a,,b" keeps three and their
// positions.
void MupadPlotItemReply::Clean(std::vector<std::string>& list) const
{
    for (std::string& s : list) {
        s = plottext::TrimCopy(s);
        if (!prefix_.empty() && s.compare(0, prefix_.size(), prefix_) == 0) s.erase(0, prefix_.size());
    }
    while (!list.empty() && list.back().empty()) list.pop_back();
}

bool MupadPlotItemReply::Parse(const PlotItemRanges& record, const std::string& reply, const std::string& prefix)
{
    record_ = record;
    text_ = reply;
    prefix_ = prefix;
    variables_.clear();
    secondList_.clear();
    extra_.clear();
    std::size_t at = text_.find('[');
    if (at == std::string::npos) return false;
    at = text_.find('"', at + 1);
    if (at == std::string::npos) return false;
    ++at;
    std::vector<std::string> kind;
    SplitList(at, "\"", "", "", &kind);
    // The variables' list, then the second list.
    for (std::vector<std::string>* list : {&variables_, &secondList_}) {
        const std::size_t comma = text_.find(',', at);
        if (comma == std::string::npos || comma == 0) return false;
        const std::size_t open = text_.find('[', comma);
        if (open == std::string::npos) return false;
        at = open + 1;
        SplitList(at, "]", kSeparator, kPairs, list);
        Clean(*list);
    }
    int count = VariableCount();
    // One variable of an animated item is no parameter: three variables give two parameters,
    // though VariableCount stays three.
    if (record_.animated && count > 0) --count;
    record_.parameters = count;
    record_.kind = PlotKindFromName(kind.empty() ? std::string() : kind.front());
    bool last = true;
    if (at < text_.size()) {
        const std::size_t comma = text_.find(',', at);
        if (comma == std::string::npos) {
            extra_.clear();
        } else {
            at = comma + 1;
            std::vector<std::string> pieces;
            // The comma is a terminator here, so only the text before the flags is read.
            last = SplitList(at, "],", kSeparator, kPairs, &pieces);
            extra_ = pieces.empty() ? std::string() : plottext::TrimCopy(pieces.front());
        }
    }
    if (at < text_.size()) {
        const std::size_t comma = text_.find(',', at);
        const std::size_t open = comma != std::string::npos && comma > 0 ? text_.find('[', comma) : std::string::npos;
        if (open != std::string::npos) {
            at = open + 1;
            std::vector<std::string> flags;
            last = SplitList(at, "]", kSeparator, kPairs, &flags);
            for (std::string& flag : flags) {
                flag = plottext::TrimCopy(flag);
                if (!flag.empty() && flag[0] == '"') {
                    const std::size_t close = flag.find('"', 1);
                    if (close != std::string::npos) flag = flag.substr(1, close - 1);
                }
                if (flag == "parametric") record_.parametric = true;
            }
        }
    }
    return last;
}
