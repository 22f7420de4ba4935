// Readers of display mathematics and of arrays, tables and matrices.
#include "TableReader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "AsciiText.h"
#include "ByteBuffer.h"
#include "DocumentKeys.h"
#include "FilterFile.h"
#include "InputEncoding.h"
#include "KeywordTables.h"
#include "TextConvert.h"

namespace {

constexpr int kMaxNameLength = 15;
// Limit, in bytes, on the rule text that one row keeps. ArrayReader::Parse still moves past a rule
// that would exceed it but does not store it, so the stored rules are whole commands and none is
// cut in the middle.
constexpr std::size_t kMaxRuleCollection = 512;

using asciitext::IsLetter;
// The cast matters where char is signed: a byte from 0x80 up would be negative there, compare as
// less than a space and be lost as a blank.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A lead byte of the open file's double-byte code page: its trail byte may
// look like a backslash or a brace and must not be read as one.
bool IsDoubleByteLead(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // The tests run from cheap to dear: plain ASCII bytes are answered by the first one, without
    // asking for the open file or its code page.
    return byte >= 0x80 && CurrentFilterFile().IsDoubleByte() && CodePageIsLeadByte(byte);
}

// Past a "%" comment: just after its line end, or limit.
int SkipComment(const char* text, int position, int limit)
{
    while (position < limit && text[position] != '\n' && text[position] != '\r') ++position;
    // The two tests in this order take "\r\n", a lone "\r" and a lone "\n" as one line end each. A
    // second line end stays for the caller.
    if (position < limit && text[position] == '\r') ++position;
    if (position < limit && text[position] == '\n') ++position;
    return position;
}

// Line ends count as blanks here, so the skip also runs over empty lines. It answers limit when
// nothing else follows, so callers test the answer against limit before they read a character
// there.
int SkipBlanksAndComments(const char* text, int position, int limit)
{
    while (position < limit) {
        if (IsBlankOrControl(text[position])) {
            ++position;
        } else if (text[position] == '%') {
            position = SkipComment(text, position, limit);
        } else {
            break;
        }
    }
    return position;
}

// open at "{" or "[": the position just past the matching closer, limit
// when the group does not close. Inside "[...]" braces are nested too.
int SkipGroup(const char* text, int open, int limit)
{
    // open has to be below limit, as the opener is read without a test. Braces are counted apart
    // from brackets so that a bracket inside braces closes nothing: in "[a{]}b]" the "]" at 3 is
    // met with braces at 1 and passed, and the one at 6 ends the group with the answer 7.
    const char opener = text[open];
    const char closer = opener == '[' ? ']' : '}';
    int depth = 0;
    int braces = 0;
    for (int i = open; i < limit; ++i) {
        const char c = text[i];
        if (IsDoubleByteLead(c)) {
            ++i;
        } else if (c == '\\') {
            // The character after a backslash is passed unread, so "\{" and "\}" do not change the
            // depth.
            ++i;
        } else if (c == '%') {
            // One less than the comment's end, because the loop's own step adds it again; without
            // it the first character of the next line would go unread.
            i = SkipComment(text, i, limit) - 1;
        } else if (opener == '[' && c == '{') {
            ++braces;
        } else if (opener == '[' && c == '}') {
            if (braces > 0) --braces;
        } else if (c == opener && braces == 0) {
            ++depth;
        } else if (c == closer && braces == 0) {
            if (--depth == 0) return i + 1;
        }
    }
    // A group whose closer is the last character gives limit too, so the answer alone does not
    // tell a closed group from an open one. ReadNameGroup and ReadGroup therefore look at the
    // character before it.
    return limit;
}

// The letters of a control word at text[position] == '\\' (one character
// for a control symbol); answers the position after the name.
int ControlNameEnd(const char* text, int position, int limit)
{
    // For "\alpha1" the answer is the position of the "1"; for "\{" it is two past the backslash.
    // A backslash that is the last character gives limit, which NameAt turns into an empty name.
    int end = position + 1;
    if (end >= limit) return limit;
    if (!IsLetter(text[end])) return end + 1;
    while (end < limit && IsLetter(text[end])) ++end;
    return end;
}

// The view leaves out the backslash and points into text, so it holds only as long as that buffer
// is neither moved nor overwritten.
std::string_view NameAt(const char* text, int position, int limit)
{
    const int end = ControlNameEnd(text, position, limit);
    return std::string_view(text + position + 1, static_cast<std::size_t>(std::max(end - position - 1, 0)));
}

// A "{name}" group at position (after blanks): the name and the position
// past the group; false when there is none.
bool ReadNameGroup(const char* text, int& position, int limit, std::string_view& name)
{
    // Only blanks and tabs are passed here, no line ends or comments, which ReadGroup does accept.
    // The position is moved on success alone, so a caller can go on from the same place after a
    // false.
    int i = position;
    while (i < limit && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= limit || text[i] != '{') return false;
    const int close = SkipGroup(text, i, limit);
    if (close > limit || text[close - 1] != '}') return false;
    // close is one past the "}", so both braces come off the length: "{ab}" at 0 has close 4 and a
    // name of 2 characters. The name is not trimmed.
    name = std::string_view(text + i + 1, static_cast<std::size_t>(close - i - 2));
    position = close;
    return true;
}

// Past "\verb" and its delimited text (position at the backslash).
int SkipVerb(const char* text, int position, int limit)
{
    // Five is the length of "\verb". For "\verb|a&b|" at 0 the delimiter is read at 5, found again
    // at 9, and the answer is 10; the "&" between them is never seen as a column separator.
    int i = position + 5;
    if (i < limit && text[i] == '*') ++i;
    if (i >= limit) return limit;
    const char delimiter = text[i++];
    while (i < limit && text[i] != delimiter) ++i;
    return std::min(i + 1, limit);
}

// Offset of the "\end{name}" that closes an environment whose content
// starts at from, nested ones of the same name counted; its start in
// endStart, the position past it as the answer. -1 when none.
int FindOwnEnd(const char* text, int from, int limit, std::string_view name, int& endStart)
{
    // The environment's own \begin lies before from, so the depth starts at 0 and the first \end
    // met at depth 0 is the one wanted. In "\begin{a}x\end{a}\end{a}" the inner pair raises the
    // depth to 1 and takes it back, and the second \end is the answer. Environments of other names
    // are not counted or checked for balance.
    int depth = 0;
    for (int i = from; i < limit;) {
        const char c = text[i];
        if (IsDoubleByteLead(c)) {
            i += 2;
        } else if (c == '%') {
            i = SkipComment(text, i, limit);
        } else if (c == '\\') {
            const std::string_view command = NameAt(text, i, limit);
            int after = ControlNameEnd(text, i, limit);
            std::string_view group;
            if (command == "verb") {
                // Verbatim text is passed whole, so that an "\end{...}" shown in it does not close
                // the environment.
                i = SkipVerb(text, i, limit);
            } else if ((command == "begin" || command == "end") && ReadNameGroup(text, after, limit, group)) {
                if (group == name) {
                    if (command == "begin") {
                        ++depth;
                    } else if (depth-- == 0) {
                        // endStart is written only here; after an answer of -1 it still has the
                        // caller's value.
                        endStart = i;
                        return after;
                    }
                }
                i = after;
            } else {
                // Two characters are passed at the least. The second backslash of "\\" is thus
                // never taken for the start of a command, and "\\end{a}" is a row end followed by
                // plain text.
                i = std::max(after, i + 2);
            }
        } else {
            ++i;
        }
    }
    return -1;
}

TextString Text(std::string_view view) { return TextString(view.data(), static_cast<int>(view.size())); }

void Trim(std::string& text)
{
    std::size_t first = 0;
    while (first < text.size() && IsTrimSpace(static_cast<unsigned char>(text[first]))) ++first;
    std::size_t last = text.size();
    while (last > first && IsTrimSpace(static_cast<unsigned char>(text[last - 1]))) --last;
    text = text.substr(first, last - first);
}

bool IsBlankText(std::string_view text)
{
    // An empty text counts as blank, which the readers rely on when nothing stands between a
    // cell's start and the command they have reached.
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBlankOrControl(c); });
}

// Blanks and comments only.
bool IsBlankOrCommentText(std::string_view text)
{
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '%') {
            while (k < text.size() && text[k] != '\n') ++k;
        } else if (!IsBlankOrControl(text[k])) {
            return false;
        }
    }
    return true;
}

// Appends a growing buffer's worth of text: the buffer grows by the needed
// length plus 1,024 bytes.
int AppendToBuffer(ByteBuffer& out, const TextString& text)
{
    // The extra 1,024 bytes spare a run of short pieces from growing the buffer at each append.
    // The answer is the number of bytes added; 0 means either that the buffer could not grow or
    // that the text was empty.
    const std::uint32_t need = out.GetLength() + static_cast<std::uint32_t>(text.GetLength());
    if (need > out.GetCapacity() && !out.Reserve(need + 1024)) return 0;
    out.Append(text.c_str(), static_cast<std::uint32_t>(text.GetLength()));
    return text.GetLength();
}

// The arguments after "\begin{name}" at position: an optional "[...]"
// and braced groups, as the environment needs them.
struct GroupExtent {
    int start = -1;  // inside, after the delimiter
    int end = -1;  // the closing delimiter
    bool Present() const { return start >= 0; }
    std::string_view View(const char* text) const
    {
        // An absent group and an empty one ("{}") both give an empty view; only Present() tells
        // them apart.
        return Present() ? std::string_view(text + start, static_cast<std::size_t>(end - start)) : std::string_view();
    }
};

bool ReadGroup(const char* text, int& position, int limit, char opener, GroupExtent& out)
{
    // Comments and line ends before the opener are passed, so arguments spread over several lines
    // are found. On failure neither position nor out changes, which lets the callers try an
    // optional group and carry on with the next one.
    const int i = SkipBlanksAndComments(text, position, limit);
    if (i >= limit || text[i] != opener) return false;
    const int close = SkipGroup(text, i, limit);
    const char closer = opener == '[' ? ']' : '}';
    if (close > limit || close <= i + 1 || text[close - 1] != closer) return false;
    out.start = i + 1;
    out.end = close - 1;
    position = close;
    return true;
}

}  // namespace

// ------------------------------------------------------------ environments

TextString BeginEnvironmentName(const char* text, int begin, int length)
{
    // An empty name is the one answer for every failure: no text, a position out of range, no
    // \begin there, or no closed name group after it. The callers need to test for nothing else.
    if (text == nullptr || begin < 0 || begin >= length || text[begin] != '\\') return {};
    if (NameAt(text, begin, length) != "begin") return {};
    int after = ControlNameEnd(text, begin, length);
    std::string_view name;
    if (!ReadNameGroup(text, after, length, name)) return {};
    return Text(name);
}

// Finds the environment's end and, as long as it is not in the text at hand, asks readMore for a
// longer text and searches again. begin is an offset that must mean the same place in each text
// readMore returns. The answer is the position past the "\end{name}", or -1.
int FindEnvironmentEnd(const char* text, int begin, int length, const ReadMoreText& readMore)
{
    if (text == nullptr || begin < 0 || begin >= length) return -1;
    for (;;) {
        // The name is read afresh in each pass, since the text may be in another buffer after
        // readMore.
        const TextString name = BeginEnvironmentName(text, begin, length);
        if (name.IsEmpty()) return -1;
        int after = ControlNameEnd(text, begin, length);
        std::string_view group;
        ReadNameGroup(text, after, length, group);
        int endStart = -1;
        const int end = FindOwnEnd(text, after, length, name.view(), endStart);
        if (end >= 0) return end;
        if (!readMore) return -1;
        int newLength = length;
        char* more = readMore(newLength);
        // A text that did not get longer ends the search; without this test an environment that
        // never closes would keep the loop running.
        if (more == nullptr || newLength <= length) return -1;
        text = more;
        length = newLength;
    }
}

// ------------------------------------------------------------ cell texts

TextString NormaliseCellText(const char* text, int length)
{
    std::string out;
    if (text == nullptr || length <= 0) return {};
    out.reserve(static_cast<std::size_t>(length));
    // A run of blanks is only noted here and written as one blank before the next piece. Blanks at
    // the start and the end therefore drop out: "  a \n  b " becomes "a b".
    bool pendingBlank = false;
    auto put = [&](std::string_view piece) {
        if (pendingBlank && !out.empty()) out.push_back(' ');
        pendingBlank = false;
        out.append(piece);
    };
    for (int i = 0; i < length;) {
        const char c = text[i];
        if (c == '\r') {
            ++i;
        } else if (c == '%') {
            i = SkipComment(text, i, length);
        } else if (IsBlankOrControl(c)) {
            pendingBlank = true;
            ++i;
        } else if (IsDoubleByteLead(c) && i + 1 < length) {
            // Both bytes are copied together, so a trail byte that looks like a backslash or a
            // percent sign is not acted on.
            put(std::string_view(text + i, 2));
            i += 2;
        } else if (c == '\\') {
            const int nameEnd = ControlNameEnd(text, i, length);
            const std::string_view name(text + i + 1, static_cast<std::size_t>(nameEnd - i - 1));
            int end = nameEnd;
            if (name == "verb" || name == "verb*") {
                end = SkipVerb(text, i, length);
            } else if (!name.empty() && IsLetter(name[0])) {
                const CommandCode code = LookupCommandCode(text + i, nameEnd - i, true, length - i);
                // Each argument takes three bits of the pattern, the lowest first, and the low two
                // give its kind: 3 is an optional "[...]", 2 ends the reading, the rest is a
                // braced group. With pattern 11 the first kind is 3 and 11 >> 3 leaves 1, a braced
                // group, so "\x[a  b]{c  d}" would be copied as one piece with its double blanks
                // kept.
                std::uint32_t pattern = CommandArgPattern(code);
                while (pattern != 0) {
                    const int kind = static_cast<int>(pattern & 3);
                    pattern >>= 3;
                    int j = end;
                    while (j < length && (text[j] == ' ' || text[j] == '\t')) ++j;
                    const char opener = kind == 3 ? '[' : '{';
                    if (kind == 2 || j >= length || text[j] != opener) {
                        // end stays where it was, so the next argument is looked for from the same
                        // place. A missing braced group ends the reading instead.
                        if (kind == 3) continue;  // an absent optional argument
                        break;
                    }
                    end = SkipGroup(text, j, length);
                }
            }
            // Keeps the end between i + 1 and length: the loop moves on by at least one character
            // and the copy does not run past the text.
            end = std::min(std::max(end, i + 1), length);
            put(std::string_view(text + i, static_cast<std::size_t>(end - i)));
            i = end;
        } else {
            put(std::string_view(&text[i], 1));
            ++i;
        }
    }
    // An escaped blank at the end stays.
    if (pendingBlank && !out.empty() && out.back() == '\\') out.push_back(' ');
    return Text(out);
}

// ------------------------------------------------------------ equations

EquationReader::EquationReader(const char* text, int begin, int limit, int subState, const char* groupLabel, LabelSink labels)
    : subState_(subState), groupLabel_(groupLabel), labels_(std::move(labels))
{
    // Unusable input is not an error here: the reader is left without rows, and the access methods
    // answer for any row with empty values.
    if (text != nullptr && begin >= 0 && begin < limit) Parse(text, begin, limit);
}

// The label sink is called from here too, so whatever it refers to must outlive the reader. Only
// sub-states up to 1 report the group's label.
EquationReader::~EquationReader()
{
    // Every display of a numbering group carries the group's label; it is
    // defined once, where the group's first display stands.
    if (labels_ && !groupLabel_.IsEmpty() && subState_ <= 1) labels_(groupLabel_);
}

// Reads the display in one pass. Only what stands at the outer level splits it: braced groups and
// inner environments are passed whole, so their "&", "\\" and labels stay in the cell. Numbering
// commands and labels go to the row's attributes, and rows_ has its final shape only after the
// padding at the end.
void EquationReader::Parse(const char* text, int begin, int limit)
{
    name_ = BeginEnvironmentName(text, begin, limit);
    if (name_.IsEmpty()) return;
    if (name_.GetLength() > kMaxNameLength) name_ = name_.Left(kMaxNameLength);
    kind_ = DisplayMathKind(name_.c_str(), name_.GetLength());
    int position = ControlNameEnd(text, begin, limit);
    std::string_view group;
    ReadNameGroup(text, position, limit, group);
    // These kinds take an argument after "\begin{name}" that gives the cells in a row; it has to
    // be read before the content starts, or it would land in the first cell.
    const bool byArgument = kind_ == 3 || kind_ == 9 || kind_ == 12 || kind_ == 13;
    if (byArgument) {
        GroupExtent count;
        if (ReadGroup(text, position, limit, '{', count)) {
            // A count below 1 is raised to 1, so that a row has room for at least one cell.
            cellsPerRow_ = std::max(1, TextToInt(Text(count.View(text)).c_str()));
        } else {
            // An argument without braces is its one first token to TeX
            // ("\begin{alignat*}3"): a digit is the count.
            const int i = SkipBlanksAndComments(text, position, limit);
            if (i < limit && text[i] >= '0' && text[i] <= '9') {
                cellsPerRow_ = std::max(1, text[i] - '0');
                position = i + 1;
            }
        }
    }
    // With pairs set, every second "&" ends a cell and the first one stays in its text: "a &= b &
    // c &= d" gives the cells "a &= b" and "c &= d". Otherwise an "&" is left in the cell like any
    // other character.
    const bool pairs = (byArgument && cellsPerRow_ > 1) || kind_ == 2 || kind_ == 8;

    int endStart = -1;
    const int end = FindOwnEnd(text, position, limit, name_.view(), endStart);
    // An environment that is not closed is taken to reach to limit, and its content likewise.
    consumed_ = (end >= 0 ? end : limit) - begin;
    const int contentEnd = end >= 0 ? endStart : limit;

    // A working copy: commands that are kept apart from the cells are
    // replaced by blanks in it.
    std::string work(text + position, text + contentEnd);
    const int n = static_cast<int>(work.size());
    // The copy is overwritten but never resized, so this pointer and all offsets into it hold for
    // the whole pass.
    char* w = work.data();

    Row row;
    // The row's numbering type: 1 unless a command changes it, 0 without a number, 2 with a tag of
    // its own, 3 with a starred tag. When a row has several such commands, the last one counts.
    char mark = '1';
    std::string tag;
    std::string rowLabel;
    std::string spacing;
    int ampersands = 0;

    auto storeCell = [&](int from, int to) { row.cells.push_back(NormaliseCellText(w + from, std::max(to - from, 0))); };
    auto finishRow = [&]() {
        // For these two kinds no argument gives the count, so it grows to the widest row met so
        // far.
        if (kind_ == 2 || kind_ == 8) { cellsPerRow_ = std::max(cellsPerRow_, static_cast<int>(row.cells.size())); }
        // The four groups are type, tag, label and spacing: "a \nonumber \\[2pt]" ends with
        // "{0}{}{}{[2pt]}". Everything collected for the row is reset afterwards, so nothing
        // carries over into the next one.
        std::string attributes = "{";
        attributes.push_back(mark);
        attributes += "}{" + tag + "}{" + rowLabel + "}{" + spacing + "}";
        row.attributes = Text(attributes);
        rows_.push_back(std::move(row));
        row = Row();
        mark = '1';
        tag.clear();
        rowLabel.clear();
        spacing.clear();
        ampersands = 0;
    };
    auto blank = [&](int from, int to) {
        // Writing blanks instead of cutting keeps the offsets valid; NormaliseCellText later folds
        // them with the blanks around them.
        for (int k = from; k < to && k < n; ++k) w[k] = ' ';
    };
    auto registerLabel = [&](const std::string& key) {
        if (labels_ && !key.empty()) labels_(Text(key));
    };

    // Comments before the first cell are passed here because the test for a label that opens the
    // display accepts blanks only. With a comment still in front, such a label would go to the
    // row.
    int i = SkipBlanksAndComments(w, 0, n);
    int cellStart = i;
    while (i < n) {
        const char c = w[i];
        if (IsDoubleByteLead(c)) {
            i += 2;
        } else if (c == '%') {
            i = SkipComment(w, i, n);
        } else if (c == '{') {
            i = SkipGroup(w, i, n);
        } else if (c == '&' && pairs) {
            // The count starts again at each stored cell and at each row end, so an odd "&" in one
            // row does not shift the pairs of the next.
            if (++ampersands == 2) {
                storeCell(cellStart, i);
                ampersands = 0;
                i = SkipBlanksAndComments(w, i + 1, n);
                cellStart = i;
            } else {
                ++i;
            }
        } else if (c != '\\') {
            ++i;
        } else if (i + 1 < n && w[i + 1] == '\\') {
            storeCell(cellStart, i);
            i += 2;
            // The look ahead uses j, and i moves only when a star or a bracket is found.
            // "\\*[2pt]" leaves "*[2pt]" as the spacing.
            int j = SkipBlanksAndComments(w, i, n);
            if (j < n && w[j] == '*') {
                spacing = "*";
                i = j + 1;
                j = SkipBlanksAndComments(w, i, n);
            }
            if (j < n && w[j] == '[') {
                const int close = SkipGroup(w, j, n);
                spacing.append(w + j, static_cast<std::size_t>(close - j));
                i = close;
            }
            // Has to come after the spacing is read, which here belongs to the row that the "\\"
            // ends. ArrayReader does it the other way and gives the spacing to the row that
            // follows.
            finishRow();
            i = SkipBlanksAndComments(w, i, n);
            cellStart = i;
        } else {
            const std::string_view command = NameAt(w, i, n);
            int after = ControlNameEnd(w, i, n);
            std::string_view group;
            if (command == "begin" && ReadNameGroup(w, after, n, group)) {
                int innerEnd = -1;
                const int end2 = FindOwnEnd(w, after, n, group, innerEnd);
                // The inner environment stays in the cell's text as a whole; if it does not close,
                // the rest of the content belongs to this cell.
                i = end2 >= 0 ? end2 : n;
            } else if (command == "end") {
                i = after;  // another environment's end; the own one is the content's end
            } else if (command == "intertext") {
                GroupExtent argument;
                int j = after;
                if (ReadGroup(w, j, n, '{', argument)) {
                    // An equation line that was not ended by "\\" before the \intertext becomes a
                    // row of its own first, so that the order of rows is that of the source. With
                    // nothing pending no empty row is made.
                    if (!IsBlankText(std::string_view(w + cellStart, static_cast<std::size_t>(i - cellStart))) || !row.cells.empty()) {
                        storeCell(cellStart, i);
                        finishRow();
                    }
                    Row inter;
                    inter.isIntertext = true;
                    // The command is kept with its name and braces, not just its argument.
                    inter.intertext = Text(std::string_view(w + i, static_cast<std::size_t>(j - i)));
                    inter.attributes = "{1}{}{}{}";
                    rows_.push_back(std::move(inter));
                    i = SkipBlanksAndComments(w, j, n);
                    // A "\\" straight after the \intertext is taken with it; left in place it
                    // would end an empty row.
                    if (i + 1 < n && w[i] == '\\' && w[i + 1] == '\\') { i = SkipBlanksAndComments(w, i + 2, n); }
                    cellStart = i;
                } else {
                    i = after;
                }
            } else if (command == "nonumber" || command == "notag") {
                mark = '0';
                blank(i, after);
                i = after;
            } else if (command == "tag" || command == "eqnum" || command == "WYRtag") {
                int j = after;
                const bool starred = j < n && w[j] == '*';
                if (starred) ++j;
                GroupExtent argument;
                if (ReadGroup(w, j, n, '{', argument)) {
                    // The tag is copied before the command is blanked, since the view points into
                    // the very bytes that are overwritten. The label's key below is copied first
                    // for the same reason.
                    tag.assign(argument.View(w));
                    mark = starred ? '3' : '2';
                    blank(i, j);
                    i = j;
                } else {
                    i = after;
                }
            } else if (command == "label") {
                int j = after;
                GroupExtent argument;
                if (ReadGroup(w, j, n, '{', argument)) {
                    std::string key(argument.View(w));
                    Trim(key);
                    // A label that opens the first row is the display's
                    // (written where it stood); any other labels its row,
                    // as TeX does: taken as the display's, it moved to the
                    // first row and the rows' own numbers were lost.
                    if (rows_.empty() && row.cells.empty() && environmentLabel_.IsEmpty() &&
                        IsBlankText(std::string_view(w + cellStart, static_cast<std::size_t>(i - cellStart)))) {
                        // The test asks for an empty environmentLabel_, so a second label in the
                        // same opening place goes to the row.
                        environmentLabel_ = Text(key);
                    } else {
                        rowLabel = key;
                    }
                    // Both sorts of label are reported. Of two labels in one row the later
                    // replaces the earlier in the attributes, though the sink has been given both.
                    registerLabel(key);
                    blank(i, j);
                    i = j;
                } else {
                    i = after;
                }
            } else if (command == "Sb" || command == "Sp") {
                const std::string_view rest(w + after, static_cast<std::size_t>(n - after));
                const std::size_t found = rest.find("\\endS");
                // Six is the length of "\endSb" and "\endSp": the search finds the first five
                // characters and the last letter is passed with them. Row ends between the two
                // commands thus do not split the display.
                i = found == std::string_view::npos ? n : std::min(n, after + static_cast<int>(found) + 6);
            } else if (command == "verb") {
                i = SkipVerb(w, i, n);
            } else {
                i = std::max(after, i + 1);
            }
        }
    }
    // The end: the last cell, and the row it belongs to.
    storeCell(cellStart, n);
    // The last row is stored whether it has text or not: content that ends in "\\" yields a
    // further row with an empty cell, and an empty display yields one row.
    finishRow();
    // Padding waits until all rows are read, because the count may still grow with the last one.
    // Wider rows are not cut, and \intertext rows get no cells.
    for (Row& each : rows_) {
        if (!each.isIntertext && static_cast<int>(each.cells.size()) < cellsPerRow_) {
            each.cells.resize(static_cast<std::size_t>(cellsPerRow_));
        }
    }
}

// Writes only the opening, without the rows. Kind 6 with one cell and the label eq:a gives
// "\EQN{6}{1}{eq:a}{}"; in sub-state 1 of a group labelled g the last part becomes "{1,g}".
void EquationReader::WriteEquation(TextString& out) const
{
    char head[96];
    std::snprintf(head, sizeof head, "\\EQN{%d}{%d}{", kind_, cellsPerRow_);
    out = head;
    out += environmentLabel_;
    if (subState_ == 0 && groupLabel_.IsEmpty()) {
        out += "}{}";
    } else {
        std::snprintf(head, sizeof head, "}{%d,", subState_);
        out += head;
        out += groupLabel_;
        out += "}";
    }
}

bool EquationReader::IsIntertextRow(int row) const { return row >= 0 && row < Rows() && rows_[static_cast<std::size_t>(row)].isIntertext; }

// Answers by reference, so a row or column out of range needs an object that lasts: the static
// empty text. A reference to a real cell holds as long as the reader does.
const TextString& EquationReader::CellText(int row, int column) const
{
    static const TextString kEmpty;
    if (row < 0 || row >= Rows()) return kEmpty;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(r.cells.size())) return kEmpty;
    return r.cells[static_cast<std::size_t>(column)];
}

const TextString& EquationReader::Intertext(int row) const
{
    static const TextString kEmpty;
    return IsIntertextRow(row) ? rows_[static_cast<std::size_t>(row)].intertext : kEmpty;
}

const TextString& EquationReader::RowAttributes(int row) const
{
    static const TextString kEmpty;
    return row >= 0 && row < Rows() ? rows_[static_cast<std::size_t>(row)].attributes : kEmpty;
}

int EquationReader::WriteOpening(ByteBuffer& out)
{
    TextString head;
    WriteEquation(head);
    return AppendToBuffer(out, head);
}

// Rows and columns count from 0 here, and the answer is 1 for a cell and 0 for none. An empty cell
// answers 1 with content null, so content alone does not show whether the cell exists. An
// \intertext row answers 0 and hands its text over in column 0. content points into the reader's
// own rows.
int EquationReader::CellAt(int row, int column, TextString& text, const char*& content, int& contentLength)
{
    text.Empty();
    content = nullptr;
    contentLength = 0;
    if (row < 0 || row >= Rows()) return 0;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.isIntertext) {
        if (column == 0) text = r.intertext;
        return 0;
    }
    if (column < 0 || column >= static_cast<int>(r.cells.size())) return 0;
    const TextString& cell = r.cells[static_cast<std::size_t>(column)];
    if (!cell.IsEmpty()) {
        content = cell.c_str();
        contentLength = cell.GetLength();
    }
    return 1;
}

int EquationReader::WriteRowEnd(int row, ByteBuffer& out) { return AppendToBuffer(out, RowAttributes(row)); }

// ------------------------------------------------------------ arrays

int ArrayReader::Row::Width() const
{
    // Counts table columns, not cells: a \multicolumn of 3 beside one plain cell makes a width of
    // 4.
    int width = 0;
    for (const Cell& cell : cells) width += cell.spanning ? std::max(cell.span.columns, 1) : 1;
    return width;
}

ArrayReader::ArrayReader(const char* text, int begin, int limit)
{
    if (text == nullptr || begin < 0 || begin >= limit) {
        // convertible_ false means that the table is to stay as written; WriteOpening then writes
        // nothing and CellAt answers 0.
        convertible_ = false;
        return;
    }
    Parse(text, begin, limit);
}

// Builds one node per column, each with what stands before its letter. "|c|" gives two nodes: one
// with a rule and the letter c, and one with a rule and no letter, which is the right edge. A
// false answer may leave nodes of the part already read in out.
bool ArrayReader::ParseSpecification(const char* spec, int length, std::vector<ColumnFormat>& out, int depth) const
{
    // Each nested "*" goes one level deeper, and this bounds the recursion.
    if (depth > 8) return false;
    if (out.empty()) out.emplace_back();
    auto current = [&]() -> ColumnFormat& {
        // A node is complete once it has its letter; whatever follows, except "<{...}", opens the
        // next one.
        if (out.back().letter != 0) out.emplace_back();
        return out.back();
    };
    auto group = [&](int& i, std::string& text) {
        GroupExtent extent;
        if (!ReadGroup(spec, i, length, '{', extent)) return false;
        text.assign(extent.View(spec));
        return true;
    };
    for (int i = 0; i < length;) {
        const char c = spec[i];
        if (IsBlankOrControl(c)) {
            ++i;
            continue;
        }
        ++i;
        switch (c) {
        case 'c':
        case 'l':
        case 'r': current().letter = c; break;
        case 'p':
        case 'm':
        case 'b': {
            std::string width;
            if (!group(i, width)) return false;
            ColumnFormat& node = current();
            node.letter = c;
            node.width = width;
            break;
        }
        case '|': {
            ColumnFormat& node = current();
            ++node.rulesBefore;
            node.rulePattern.push_back('|');
            break;
        }
        case '!': {
            std::string text;
            if (!group(i, text)) return false;
            ColumnFormat& node = current();
            // Counts as a rule like "|", but its text has to be kept, so hasPattern makes
            // WriteArray add the pattern: "|!{x}" is written as "2[|!{x}]".
            ++node.rulesBefore;
            node.hasPattern = true;
            node.rulePattern += "!{" + text + "}";
            break;
        }
        case '@': {
            std::string text;
            if (!group(i, text)) return false;
            ColumnFormat& node = current();
            node.atText = text;
            node.hasAt = true;
            break;
        }
        case '>': {
            std::string text;
            if (!group(i, text)) return false;
            ColumnFormat& node = current();
            node.beforeText = text;
            node.hasBefore = true;
            break;
        }
        case '<': {
            std::string text;
            if (!group(i, text)) return false;
            // Takes the last node and not current(), since "<{...}" belongs to the column whose
            // letter came just before it.
            ColumnFormat& node = out.back();
            node.afterText = text;
            node.hasAfter = true;
            break;
        }
        case '*': {
            // Its count and format are TeX's arguments: a group, or one
            // token without braces (*3c).
            auto argument = [&](int& at, std::string& text) {
                while (at < length && IsBlankOrControl(spec[at])) ++at;
                if (at >= length) return false;
                if (spec[at] == '{') return group(at, text);
                int end = at + 1;
                // A control word counts as one token, so its letters are taken with the backslash;
                // for a control symbol it is the one character after it.
                if (spec[at] == '\\') {
                    while (end < length && std::isalpha(static_cast<unsigned char>(spec[end]))) ++end;
                    if (end == at + 1 && end < length) ++end;
                }
                text.assign(spec + at, static_cast<std::size_t>(end - at));
                at = end;
                return true;
            };
            std::string count;
            std::string repeated;
            if (!argument(i, count) || !argument(i, repeated)) return false;
            const int times = TextToInt(count.c_str());
            // Limits the nodes that one "*" can ask for; a larger count makes the table stay as
            // written. A count of 0 adds nothing.
            if (times < 0 || times > 100) return false;
            for (int k = 0; k < times; ++k) {
                // Each repetition goes on in the same list, so edges join: "*{2}{c|}" gives the
                // nodes c, |c and a last one with only a rule.
                if (!ParseSpecification(repeated.data(), static_cast<int>(repeated.size()), out, depth + 1)) { return false; }
            }
            break;
        }
        // One unknown column letter refuses the whole template, so a column type this reader does
        // not know is never dropped or set as another.
        default: return false;
        }
    }
    return true;
}

void ArrayReader::Parse(const char* text, int begin, int limit)
{
    name_ = BeginEnvironmentName(text, begin, limit);
    if (name_.IsEmpty()) {
        convertible_ = false;
        return;
    }
    if (name_.GetLength() > kMaxNameLength) name_ = name_.Left(kMaxNameLength);
    const std::string_view name = name_.view();
    int position = ControlNameEnd(text, begin, limit);
    std::string_view group;
    ReadNameGroup(text, position, limit, group);

    int specColumns = 0;
    // The first letter of the name alone decides whether a column template follows; WriteArray
    // chooses the object's form by the same letter.
    const bool hasSpecification = name_[0] == 'a' || name_[0] == 't';
    if (hasSpecification) {
        GroupExtent width;
        // The width is read only for "tabular*", where it comes before the position and the
        // template. In other tables the first braced group is the template.
        if (name == "tabular*" && ReadGroup(text, position, limit, '{', width)) { widthText_.assign(width.View(text)); }
        GroupExtent vertical;
        if (ReadGroup(text, position, limit, '[', vertical)) {
            std::string letter(vertical.View(text));
            Trim(letter);
            if (letter == "t" || letter == "b" || letter == "c") position_ = letter[0];
        }
        GroupExtent spec;
        if (!ReadGroup(text, position, limit, '{', spec) || !ParseSpecification(text + spec.start, spec.end - spec.start, formats_, 0)) {
            convertible_ = false;
        }
    } else {
        // Without a template twenty columns are assumed, left-aligned for cases and centred
        // otherwise. WriteArray writes no more of them than the matrix needs.
        const std::string spec(20, name == "cases" ? 'l' : 'c');
        ParseSpecification(spec.data(), static_cast<int>(spec.size()), formats_, 0);
    }
    for (const ColumnFormat& node : formats_) {
        // A node without a letter is only the right edge and no column: "|c|c|" has three nodes
        // and two columns.
        if (node.letter != 0) ++specColumns;
    }

    int endStart = -1;
    const int end = FindOwnEnd(text, position, limit, name, endStart);
    if (end < 0) {
        convertible_ = false;
        consumed_ = limit - begin;
        return;
    }
    consumed_ = end - begin;
    // Stands after consumed_ is set: even a table that stays as written must tell the caller how
    // much source it takes.
    if (!convertible_) return;

    // The source itself is scanned, not a copy, since nothing has to be blanked. All offsets below
    // count from the start of text, and n is where the "\end" begins.
    const char* w = text;
    const int n = endStart;
    Row row;
    // Set when rules were the last thing read. At the end it keeps rules below the last row from
    // opening a further, empty row.
    bool endedByRule = false;
    int i = SkipBlanksAndComments(w, position, n);
    int cellStart = i;
    bool cellOpen = true;  // text since cellStart belongs to a cell not yet stored

    auto storeCell = [&](int from, int to) {
        Cell cell;
        cell.text = NormaliseCellText(w + from, std::max(to - from, 0));
        row.cells.push_back(std::move(cell));
    };
    auto pendingText = [&](int to) { return std::string_view(w + cellStart, static_cast<std::size_t>(std::max(to - cellStart, 0))); };
    auto readSpacing = [&](int from) {
        // "*" and "[...]" after "\\", with the blanks on both sides.
        int j = from;
        int k = j;
        while (k < n && (w[k] == ' ' || w[k] == '\t')) ++k;
        std::string spacing;
        if (k < n && w[k] == '*') {
            ++k;
            while (k < n && (w[k] == ' ' || w[k] == '\t')) ++k;
            spacing.assign(w + j, static_cast<std::size_t>(k - j));
            j = k;
        }
        if (k < n && w[k] == '[') {
            k = SkipGroup(w, k, n);
            while (k < n && (w[k] == ' ' || w[k] == '\t')) ++k;
            // Copied from the very start, so that it replaces the star stored above with the whole
            // of "*[2pt]". Without star or bracket the spacing stays empty and the scan goes on
            // right after the row end.
            spacing.assign(w + from, static_cast<std::size_t>(k - from));
            j = k;
        }
        return std::make_pair(spacing, j);
    };

    // A row end at "at" whose spacing may follow from "from": the next
    // row's first cell starts after it.
    // A spanning cell holds only its \multicolumn: what stands beside it in
    // the cell (booktabs' "\addlinespace" or "\toprule" before it, an
    // "\index" after it) has no place in the table object, and dropped it
    // would change the table TeX sets. Such a table is kept as written.
    auto besideSpan = [&](int to) { return !cellOpen && !IsBlankOrCommentText(pendingText(to)); };
    auto endRow = [&](int at, int from) {
        // After a \multicolumn the cell is already stored and cellOpen is false; storing again
        // would add an empty cell to the row.
        if (cellOpen) storeCell(cellStart, at);
        rows_.push_back(std::move(row));
        row = Row();
        auto [spacing, next] = readSpacing(from);
        // The spacing is put on the new row after the reset, because an entry of the \HR list
        // describes what lies above its row: for "a \\[2pt] b" it is the entry of b that has
        // "[2pt]".
        row.spacing = spacing;
        cellStart = SkipBlanksAndComments(w, next, n);
        cellOpen = true;
        endedByRule = false;
        return cellStart;
    };

    while (i < n) {
        const char c = w[i];
        if (IsDoubleByteLead(c)) {
            i += 2;
        } else if (c == '%') {
            i = SkipComment(w, i, n);
        } else if (c == '{') {
            i = SkipGroup(w, i, n);
        } else if (c == '&') {
            if (besideSpan(i)) {
                convertible_ = false;
                return;
            }
            if (cellOpen) storeCell(cellStart, i);
            // An "&" always opens a cell, even when nothing follows it.
            cellOpen = true;
            endedByRule = false;
            cellStart = ++i;
        } else if (c != '\\') {
            ++i;
        } else if (i + 1 < n && w[i + 1] == '\\') {
            if (besideSpan(i)) {
                convertible_ = false;
                return;
            }
            i = endRow(i, i + 2);
        } else {
            const std::string_view command = NameAt(w, i, n);
            int after = ControlNameEnd(w, i, n);
            std::string_view inner;
            if (command == "tabularnewline") {
                // The row end of tables whose cells redefine "\\"
                // (\raggedright in a >{...} column).
                if (besideSpan(i)) {
                    convertible_ = false;
                    return;
                }
                i = endRow(i, after);
                continue;
            }
            if (command == "hline" || command == "cline") {
                if (cellOpen && !IsBlankText(pendingText(i))) storeCell(cellStart, i);
                // The rule collection: consecutive rules with blanks and
                // comments between them, kept as written.
                int j = i;
                while (j < n && w[j] == '\\') {
                    const std::string_view rule = NameAt(w, j, n);
                    int ruleEnd = ControlNameEnd(w, j, n);
                    if (rule == "cline") {
                        int k = ruleEnd;
                        while (k < n && (w[k] == ' ' || w[k] == '\t')) ++k;
                        // A rule without its argument ends the collection at this point, and the
                        // loop leaves j at the start of the refused command.
                        if (k >= n || w[k] != '{') break;
                        const int close = SkipGroup(w, k, n);
                        if (close - ruleEnd > 20 + 1) break;
                        ruleEnd = close;
                    } else if (rule != "hline") {
                        break;
                    }
                    if (row.rules.size() + static_cast<std::size_t>(ruleEnd - j) <= kMaxRuleCollection) {
                        row.rules.append(w + j, static_cast<std::size_t>(ruleEnd - j));
                    }
                    j = SkipBlanksAndComments(w, ruleEnd, n);
                }
                // If the very first rule was refused, j has not moved; the maximum with the end of
                // its name keeps the scan from meeting the same command again.
                i = std::max(j, after);
                cellStart = i;
                cellOpen = true;
                endedByRule = true;
            } else if (command == "multicolumn") {
                // A \multicolumn has to open its cell. Text before it, or a second one in the same
                // cell, has no place in the object, so the table stays as written.
                if (!cellOpen || !IsBlankOrCommentText(pendingText(i))) {
                    convertible_ = false;
                    return;
                }
                int j = after;
                GroupExtent count;
                GroupExtent spec;
                GroupExtent body;
                // With an argument missing the command is left as ordinary text of the cell, and
                // only its name is passed.
                if (!ReadGroup(w, j, n, '{', count) || !ReadGroup(w, j, n, '{', spec) || !ReadGroup(w, j, n, '{', body)) {
                    i = after;
                    continue;
                }
                std::vector<ColumnFormat> nodes;
                if (!ParseSpecification(w + spec.start, spec.end - spec.start, nodes, 0)) {
                    convertible_ = false;
                    return;
                }
                Cell cell;
                cell.spanning = true;
                // Keeps the span between 1 and 1000, since the widths of rows and the column total
                // are added up from it.
                cell.span.columns = std::clamp(TextToInt(Text(count.View(w)).c_str()), 1, 1000);
                for (std::size_t k = 0; k < nodes.size(); ++k) {
                    // Only the first node with a letter is used, and the node after it supplies
                    // the right edge. For "{|c|}" that gives one rule before, the letter c and one
                    // rule after.
                    if (nodes[k].letter == 0) continue;
                    cell.span.rulesBefore = nodes[k].rulesBefore;
                    cell.span.letter = nodes[k].letter;
                    cell.span.width = nodes[k].width;
                    if (nodes[k].hasAt) cell.span.atBefore = "@{" + nodes[k].atText + "}";
                    if (nodes[k].hasBefore) cell.span.atBefore += ">{" + nodes[k].beforeText + "}";
                    if (nodes[k].hasAfter) cell.span.afterLetter = "<{" + nodes[k].afterText + "}";
                    if (k + 1 < nodes.size()) {
                        cell.span.rulesAfter = nodes[k + 1].rulesBefore;
                        cell.span.atText = nodes[k + 1].atText;
                        cell.span.hasAt = nodes[k + 1].hasAt;
                    }
                    break;
                }
                cell.text = NormaliseCellText(w + body.start, body.end - body.start);
                row.cells.push_back(std::move(cell));
                // The cell is stored already, and cellStart now marks what follows it, so that
                // besideSpan can find text standing between the \multicolumn and the next "&" or
                // row end.
                cellOpen = false;
                endedByRule = false;
                i = j;
                cellStart = i;
            } else if (command == "hdotsfor") {
                int j = after;
                GroupExtent option;
                ReadGroup(w, j, n, '[', option);
                const int k = SkipBlanksAndComments(w, j, n);
                // With a braced argument the command covers several columns, which a cell has no
                // field for, so the matrix stays as written.
                if (k < n && w[k] == '{') {
                    convertible_ = false;
                    return;
                }
                i = j;
            } else if (command == "begin" && ReadNameGroup(w, after, n, inner)) {
                int innerEnd = -1;
                const int end2 = FindOwnEnd(w, after, n, inner, innerEnd);
                // A nested table or matrix is part of this cell's text; its own "&" and "\\" must
                // not split the outer rows.
                i = end2 >= 0 ? end2 : n;
            } else if (command == "verb") {
                i = SkipVerb(w, i, n);
            } else if (command == "Sb" || command == "Sp") {
                const std::string_view rest(w + after, static_cast<std::size_t>(n - after));
                const std::size_t found = rest.find("\\endS");
                i = found == std::string_view::npos ? n : std::min(n, after + static_cast<int>(found) + 6);
            } else {
                i = std::max(after, i + 1);
            }
        }
    }

    // The end: the text before it is the last cell unless it is empty or
    // only "\protect".
    if (besideSpan(n)) {
        convertible_ = false;
        return;
    }
    std::string last(pendingText(n));
    Trim(last);
    // Is false after a \multicolumn as well, whose cell has been stored before.
    const bool hasLast = cellOpen && !last.empty() && last != "\\protect";
    if (hasLast) storeCell(cellStart, n);
    // Nothing after the last row's "\\" makes no row of its own: TeX adds
    // none ("one & two \\ \end{tabular}").
    if (!hasLast && row.cells.empty() && (endedByRule || last == "\\protect" || !rows_.empty())) {
        // Rules after the last row stay as the trailing entry.
        if (!row.rules.empty() || !row.spacing.empty()) tail_ = std::move(row);
    } else {
        // A row that already has cells is kept though its last cell is empty: "a &" at the end
        // gives a row of one cell, and CellAt answers for the second column as for an empty cell.
        // An empty body without rules gives one row without cells.
        rows_.push_back(std::move(row));
    }

    int widest = 0;
    for (const Row& r : rows_) widest = std::max(widest, r.Width());
    // A template wider than all rows keeps its columns. Without a template the widest row decides,
    // with 1 as the least.
    columns_ = hasSpecification ? std::max(widest, specColumns) : std::max(widest, 1);
    // Rows wider than the template (a macro of the body that ends rows, read
    // as text): the extra columns are left-aligned, as the table is written
    // back, so that the saved table reads back the same.
    if (hasSpecification && convertible_ && columns_ > specColumns) {
        if (formats_.size() < static_cast<std::size_t>(columns_)) formats_.resize(static_cast<std::size_t>(columns_));
        for (int k = specColumns; k < columns_; ++k) {
            // Nodes without a letter are filled in place. With the template "c|" and rows of two
            // cells, the node that was only the right edge becomes an l column with the rule
            // before it.
            if (formats_[static_cast<std::size_t>(k)].letter == 0) formats_[static_cast<std::size_t>(k)].letter = 'l';
        }
    }
}

void ArrayReader::WriteArray(TextString& out) const
{
    char head[64];
    const int rows = Rows();
    if (name_.IsEmpty()) {
        out.Empty();
        return;
    }
    // The column count is written before the row count: a bmatrix of 2 rows and 3 columns starts
    // with "\MATRIX[b]{3,2}".
    if (name_[0] == 't') {
        std::snprintf(head, sizeof head, "\\TABLE{%d,%d}{%c}", columns_, rows, position_);
    } else if (name_[0] == 'a') {
        std::snprintf(head, sizeof head, "\\MATRIX{%d,%d}{%c}", columns_, rows, position_);
    } else {
        std::snprintf(head, sizeof head, "\\MATRIX[%c]{%d,%d}{%c}", name_[0], columns_, rows, position_);
    }
    std::string text = head;
    if (name_ == "tabular*") text += "[" + widthText_ + "]";

    text += "\\VR";
    // One group per column and one for the right edge. The loop after this one fills up with empty
    // groups, so there are always columns_ + 1 of them.
    const std::size_t groups = std::min(formats_.size(), static_cast<std::size_t>(columns_) + 1);
    for (std::size_t k = 0; k < groups; ++k) {
        const ColumnFormat& node = formats_[k];
        text += "{";
        // A group has six fields: rules, "@" text, plain letter, paragraph column with its width,
        // ">" text and "<" text. The commas are written even for empty fields, as the position
        // tells them apart: "|p{2cm}" becomes "{1,,,p{2cm},,}".
        if (node.rulesBefore > 0) text += std::to_string(node.rulesBefore);
        if (node.hasPattern) text += "[" + node.rulePattern + "]";
        text += ",";
        if (node.hasAt) text += "@{" + node.atText + "}";
        text += ",";
        if (node.letter == 'c' || node.letter == 'l' || node.letter == 'r') text.push_back(node.letter);
        text += ",";
        if (node.letter == 'p' || node.letter == 'm' || node.letter == 'b') {
            text.push_back(node.letter);
            text += "{" + node.width + "}";
        }
        text += ",";
        if (node.hasBefore) text += ">{" + node.beforeText + "}";
        text += ",";
        if (node.hasAfter) text += "<{" + node.afterText + "}";
        text += "}";
    }
    for (std::size_t k = groups; k < static_cast<std::size_t>(columns_) + 1; ++k) text += "{,,,,,}";

    text += "\\HR{";
    // The list has one entry more than there are rows, the last for what lies below the table. Two
    // rows with an \hline above the first give "\HR{\hline , ,}".
    for (int r = 0; r < rows; ++r) {
        if (r > 0) text += ",";
        const Row& each = rows_[static_cast<std::size_t>(r)];
        text += each.rules + " " + each.spacing;
    }
    if (!tail_.rules.empty() || !tail_.spacing.empty()) {
        text += "," + tail_.rules + " " + tail_.spacing;
    } else {
        text += ",";
    }
    text += "}";
    out = Text(text);
}

int ArrayReader::WriteOpening(ByteBuffer& out)
{
    if (!convertible_) return 0;
    TextString head;
    WriteArray(head);
    return AppendToBuffer(out, head);
}

// Rows and columns count from 0. A span's text is found at its first column only; the other
// columns it covers give an empty text, as do places outside the table.
TextString ArrayReader::CellText(int row, int column) const
{
    if (row < 0 || row >= Rows()) return {};
    int at = 0;
    for (const Cell& cell : rows_[static_cast<std::size_t>(row)].cells) {
        if (at == column) return cell.text;
        at += cell.spanning ? std::max(cell.span.columns, 1) : 1;
        if (at > column) return {};
    }
    return {};
}

// Unlike EquationReader::CellAt, this one takes the column first and counts both from 1. It
// answers how many columns the cell covers: for "\multicolumn{2}{c}{x} & y" columns 1, 2 and 3
// give 2, 0 and 1. A 0 also stands for a place outside the table.
int ArrayReader::CellAt(int column, int row, TextString& opening, const char*& content, int& contentLength)
{
    opening.Empty();
    content = nullptr;
    contentLength = 0;
    if (!convertible_ || row < 1 || row > Rows() || column < 1 || column > columns_) return 0;
    const Row& r = rows_[static_cast<std::size_t>(row - 1)];
    int at = 1;
    for (const Cell& cell : r.cells) {
        const int span = cell.spanning ? std::max(cell.span.columns, 1) : 1;
        if (at == column) {
            if (cell.spanning) {
                // Fields are told apart by position, so empty ones keep their commas: a span of 2
                // with the format "|c|" gives "[2,1,1,1,,,c,,]". A plain cell leaves opening
                // empty.
                std::string attributes = "[" + std::to_string(span) + ",1,";
                if (cell.span.rulesBefore > 0) attributes += std::to_string(cell.span.rulesBefore);
                attributes += ",";
                if (cell.span.rulesAfter > 0) attributes += std::to_string(cell.span.rulesAfter);
                attributes += ",,,";
                const char letter = cell.span.letter;
                // What stands before the letter ("@{}c") goes with it: cut,
                // the column would change its spacing.
                if (letter == 'c' || letter == 'l' || letter == 'r') {
                    attributes += cell.span.atBefore;
                    attributes.push_back(letter);
                }
                attributes += ",";
                attributes += cell.span.afterLetter;
                if (cell.span.hasAt) attributes += "@{" + cell.span.atText + "}";
                attributes += ",";
                if (letter == 'p' || letter == 'm' || letter == 'b') { attributes += cell.span.atBefore + "p{" + cell.span.width + "}"; }
                attributes += "]";
                opening = Text(attributes);
            }
            if (!cell.text.IsEmpty()) {
                // Points into the reader's own cell, so it holds only while the reader lives; for
                // an empty cell it stays null.
                content = cell.text.c_str();
                contentLength = cell.text.GetLength();
            }
            return span;
        }
        at += span;
        if (at > column) return 0;  // covered by a span
    }
    return 1;  // beyond a short row: an empty cell
}

// ------------------------------------------------------------ factories

std::unique_ptr<DisplayLayout> MakeDisplayLayout(const char* text, int begin, int limit, int subState, const char* groupLabel,
                                                 LabelSink labels)
{
    const TextString name = BeginEnvironmentName(text, begin, limit);
    // Null means that no display environment starts here, which includes a null text or a position
    // out of range.
    if (name.IsEmpty() || !IsDisplayMath(name.c_str(), name.GetLength())) return nullptr;
    return std::make_unique<EquationReader>(text, begin, limit, subState, groupLabel, std::move(labels));
}

std::unique_ptr<TableLayout> MakeTableLayout(const char* text, int begin, int limit)
{
    const TextString name = BeginEnvironmentName(text, begin, limit);
    if (name.IsEmpty() || !IsArrayEnvironment(name.c_str(), name.GetLength(), true)) return nullptr;
    // A reader is returned even for a table that cannot be converted; the caller learns that from
    // the reader, for instance when WriteOpening answers 0.
    return std::make_unique<ArrayReader>(text, begin, limit);
}
