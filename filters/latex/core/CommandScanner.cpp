// The reader's command scanner and input buffer.
#include "CommandScanner.h"

#include <algorithm>
#include <cstring>

#include "AsciiText.h"
#include "KeywordTables.h"
#include "platform/codepage/CodePage.h"

namespace {

// Codes of the keyword tables that the scanner treats specially.
constexpr int kCodeBegin = 1023;
constexpr int kCodeEnd = 1076;
constexpr int kCodeHbox = 1501;
constexpr int kCodeVbox = 1502;
constexpr int kCodeVtop = 1503;
constexpr int kCodeDef = 1509;
constexpr int kCodeNewcommand = 1172;
constexpr int kCodeRenewcommand = 1221;
constexpr int kCodeVerb = 1305;
constexpr int kCodeVerbStar = 1306;
constexpr int kCodeWyrMacro = 1559;
constexpr int kCodeWyrData = 1568;
constexpr int kCodeHyperref = 1572;
constexpr int kCodeHref = 1606;
constexpr int kCodeQhyperref = 1613;
constexpr int kCodeFramebox = 1096;
constexpr int kCodeMakebox = 1152;
constexpr int kCodeParbox = 1202;
constexpr int kCodeIndex = 1117;

// The optional arguments a box command takes in a row in the text, where
// its table gives one: \makebox[width][position]{text} (its picture form
// has one), \parbox[position][height][inner position]{width}{text}.
int OptionalsInARow(int code)
{
    switch (code) {
    case kCodeFramebox:
    case kCodeMakebox: return 2;
    case kCodeParbox: return 3;
    // One means no further bracket is looked for: ScanCommandArguments counts down from this
    // number less one.
    default: return 1;
    }
}

using asciitext::IsDigit;
using asciitext::IsHexDigit;
using asciitext::IsLetter;
inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Stop characters of NextCommand by line mode.
struct StopTables {
    bool normal[256] = {};
    bool math[256] = {};
    bool lines[256] = {};
    bool comments[256] = {};
    StopTables()
    {
        // A true entry makes NextCommand stop at that byte. The two tables filled here differ only
        // in the apostrophe, which is a command of its own in a formula.
        for (const char* s = "#$%&\\^_{}~"; *s; ++s) {
            normal[static_cast<unsigned char>(*s)] = true;
            math[static_cast<unsigned char>(*s)] = true;
        }
        math[static_cast<unsigned char>('\'')] = true;
        lines[static_cast<unsigned char>('\r')] = true;
        lines[static_cast<unsigned char>('\n')] = true;
        comments[static_cast<unsigned char>('%')] = true;
        comments[static_cast<unsigned char>('\\')] = true;
        // High bytes stop the scan so that NextCommand can report kHighByte. The lines table
        // leaves them out: in that mode only line ends matter.
        for (int c = 128; c < 256; ++c) { normal[c] = math[c] = comments[c] = true; }
    }
};
const StopTables kStops;

// Whether text at position starts with the literal, all of it before end.
bool HasAt(const char* text, int position, int end, std::string_view literal)
{
    // The length is tested before the bytes are compared, so a literal longer than the rest of the
    // text gives false and nothing past end is read.
    return position >= 0 && end - position >= static_cast<int>(literal.size()) &&
           std::memcmp(text + position, literal.data(), literal.size()) == 0;
}

// Position of the first line feed at or after position, end when none.
int FindLineFeed(const char* text, int position, int end)
{
    // Callers tell "found" by a result below end, so a start at or past end must give end itself
    // and not the start.
    if (position >= end) return end;
    const void* hit = std::memchr(text + position, '\n', static_cast<std::size_t>(end - position));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - text) : end;
}

// Position of the first occurrence of literal at or after position, -1 when none.
int FindText(const char* text, int position, int end, std::string_view literal)
{
    if (position < 0 || position >= end) return -1;
    std::string_view hay(text + position, static_cast<std::size_t>(end - position));
    std::size_t hit = hay.find(literal);
    return hit == std::string_view::npos ? -1 : position + static_cast<int>(hit);
}

}  // namespace

// ------------------------------------------------------------------ sources

int MemoryLineSource::ReadLine(TextString& line)
{
    // ReadMoreInput takes any result other than 0 as the end of the input, and the line is emptied
    // to go with it.
    if (position_ >= text_.size()) {
        line.Empty();
        return 7;
    }
    std::size_t end = position_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    // The line end stays part of the line, "\r\n" as a pair: "a\r\nb" is handed out as "a\r\n",
    // then "b". An empty line therefore still has a length, which matters because ReadMoreInput
    // takes a length of zero as the end of the input.
    if (end < text_.size()) {
        if (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ++end;
        ++end;
    }
    line.AssignBytes(static_cast<int>(end - position_), text_.data() + position_);
    position_ = end;
    return 0;
}

// ------------------------------------------------------------------ helpers

int SkipBlanks(const char* text, int position)
{
    while (text[position] == ' ' || text[position] == '\t') ++position;
    // The loop has no end to check against. It relies on the text holding some byte other than a
    // blank or tab, such as a closing zero.
    return position;
}

// True only when the brace opened by the first byte is closed by the very last one. "{a}{b}"
// fails, since the depth is back at zero at index 2 of 6 bytes; "{a\}}" passes, since the escaped
// brace is not counted.
bool IsBracedGroup(const char* text, int length)
{
    if (length < 2 || text[0] != '{') return false;
    int depth = 0;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\\') {
            // Steps over the escaped character too, so "\{" and "\}" leave the depth alone.
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) return i == length - 1;
        }
    }
    return false;
}

// ------------------------------------------------------------------ buffer

CommandScanner::CommandScanner(int capacity)
    : buffer_(new char[static_cast<std::size_t>(std::max(capacity, 2))]), capacity_(std::max(capacity, 2))
{
    // The buffer holds a zero-terminated text from the start. The minimum capacity of 2 leaves
    // room for one byte and that zero.
    buffer_[0] = 0;
    RecomputeCharLengths();
}

CommandScanner::~CommandScanner() = default;

// Starts a new text: the content, the position map and the end-of-input mark go, while the code
// page, the character lengths and the line source stay as they were set.
void CommandScanner::Reset(std::int32_t fileOffset)
{
    length_ = 0;
    buffer_[0] = 0;
    fileOffset_ = fileOffset;
    shifts_.clear();
    // Once set, this mark keeps ReadMoreInput from asking the source again, so a new text has to
    // clear it.
    inputExhausted_ = false;
    lastRecord_ = nullptr;
    expansions = 0;
}

bool CommandScanner::Load(std::string_view text, std::int32_t fileOffset)
{
    Reset(fileOffset);
    // Equal is already too much, because one byte is kept for the closing zero: a capacity of 100
    // takes 99 bytes. Reset has run by now, so a refused text leaves the buffer empty.
    if (static_cast<long long>(text.size()) >= capacity_) {
        RaiseError(kErrorBufferFull);
        return false;
    }
    std::memcpy(buffer_.get(), text.data(), text.size());
    length_ = static_cast<int>(text.size());
    buffer_[length_] = 0;
    return true;
}

// Appends one whole line of the source to the buffer and tells whether it holds anything but white
// space. Existing bytes do not move, so offsets that callers hold stay good. After the first
// failure the input counts as ended until Reset.
int CommandScanner::ReadMoreInput()
{
    if (source_ == nullptr || inputExhausted_) {
        inputExhausted_ = true;
        return kInputEnd;
    }
    if (source_->ReadLine(line_) != 0 || line_.GetLength() == 0) {
        inputExhausted_ = true;
        return kInputEnd;
    }
    const int n = line_.GetLength();
    const char* bytes = line_.c_str();
    // With capacity 100 and 90 bytes in use, a line of 9 bytes fits and one of 10 does not, since
    // the closing zero needs its place.
    if (n >= capacity_ - length_ || std::memchr(bytes, 0, static_cast<std::size_t>(n)) != nullptr) {
        // The line does not fit whole (or holds a zero byte): nothing more can
        // be read sensibly, so the input ends here as well.
        RaiseError(kErrorBufferFull);
        inputExhausted_ = true;
        return kInputEnd;
    }
    char* target = buffer_.get() + length_;
    std::memcpy(target, bytes, static_cast<std::size_t>(n));
    // Only the last byte is looked at, so a line ended by a lone "\r" now ends in a line feed,
    // which the scanning methods search for. In "\r\n" the "\r" stays.
    if (n > 0 && target[n - 1] == '\r') target[n - 1] = '\n';
    length_ += n;
    buffer_[length_] = 0;
    for (int i = 0; i < n; ++i) {
        char c = target[i];
        // The difference between the two results is what lets ScanArgument and ScanGroup recognise
        // an empty line that arrives with a read.
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return kLine;
    }
    return kBlankLine;
}

// Reads a line for a scan that has run out of text. This works only where the scan's end is also
// the buffer's end: for a stretch that stops earlier, the new line would not follow on. The
// caller's bufferEnd is brought up to date, and its other offsets stay valid.
int CommandScanner::ReadInto(const char* text, bool noRead, int& bufferEnd)
{
    if (!CanRead(text, noRead) || bufferEnd != length_) return kInputEnd;
    int result = ReadMoreInput();
    bufferEnd = length_;
    return result;
}

bool CommandScanner::ReplaceText(int position, int count, std::string_view replacement)
{
    // A range that does not lie within the text is refused with nothing changed, and no error is
    // raised.
    if (position < 0 || count < 0 || position + count > length_) return false;
    // Computed in the wider type so that a very long replacement cannot overflow before it is
    // compared with the capacity.
    const long long newLength = static_cast<long long>(length_) - count + static_cast<long long>(replacement.size());
    if (newLength >= capacity_) {
        RaiseError(kErrorBufferFull);
        return false;
    }
    char* base = buffer_.get();
    // The tail moves first, to where the replacement will end, and only then is the replacement
    // written. The other order would overwrite tail bytes whenever the text grows. It also means
    // the replacement must not itself lie in the buffer.
    std::memmove(base + position + replacement.size(), base + position + count, static_cast<std::size_t>(length_ - position - count));
    if (!replacement.empty()) std::memcpy(base + position, replacement.data(), replacement.size());
    length_ = static_cast<int>(newLength);
    base[length_] = 0;
    // The change is the number of bytes lost: replacing 5 bytes by 2 notes 3, and a text that
    // grows notes a negative number.
    NoteShift(base, count - static_cast<int>(replacement.size()), position, count);
    return true;
}

// Removes count bytes from either the scanner's buffer or a text of the caller's, and shortens
// bufferEnd to match. An empty or out-of-range cut returns false and changes nothing, so loops
// that cut and look again must step forward in that case.
bool CommandScanner::CutAt(char* text, int position, int count, int& bufferEnd)
{
    if (count <= 0 || position < 0 || position + count > bufferEnd) return false;
    if (IsInBuffer(text)) {
        // The position counts from text, which may start inside the buffer, while CutText takes an
        // offset from the buffer's start.
        const int offset = static_cast<int>(text - buffer_.get());
        if (!CutText(offset + position, count)) return false;
        // Lowered only after the cut succeeded, so bufferEnd still describes the text when it
        // fails.
        bufferEnd -= count;
        return true;
    }
    // A text of the caller's: the rest moves down inside its own bounds.
    std::memmove(text + position, text + position + count, static_cast<std::size_t>(bufferEnd - position - count));
    bufferEnd -= count;
    text[bufferEnd] = 0;
    return true;
}

// ------------------------------------------------------------ position map

void CommandScanner::NoteShift(const char* text, int change, int position, int removedLength)
{
    // Only the buffer has a position map; changes to other texts are not recorded.
    if (!IsInBuffer(text)) return;
    const int at = static_cast<int>(text - buffer_.get()) + position;
    // Changes noted earlier inside the removed stretch are folded into the new one, as their
    // places no longer exist. With 3 noted at 12, cutting 5 bytes at 10 covers 10 to 14: the old
    // entry is erased and 8 is noted at 10.
    if (removedLength != 0) {
        const int last = at + removedLength;
        auto inside = [&](const std::pair<int, int>& entry) { return entry.second >= at && entry.second < last; };
        for (const auto& entry : shifts_) {
            if (inside(entry)) change += entry.first;
        }
        shifts_.erase(std::remove_if(shifts_.begin(), shifts_.end(), inside), shifts_.end());
    }
    // Entries stay in the order they are noted. ShiftBefore stops at the first one beyond its
    // position, so it counts on rising positions.
    shifts_.emplace_back(change, at);
}

int CommandScanner::ShiftBefore(int position) const
{
    // A change noted at the position itself counts: the byte now standing
    // there came after the text that was cut.
    int sum = 0;
    // With 3 noted at 10 and 2 at 20, position 15 gives 3 and position 20 gives 5.
    for (const auto& entry : shifts_) {
        if (entry.second > position) break;
        sum += entry.first;
    }
    return sum;
}

// ------------------------------------------------------------ characters

void CommandScanner::SetCodePage(unsigned codePage, bool doubleByte)
{
    codePage_ = codePage;
    doubleByte_ = doubleByte;
    RecomputeCharLengths();
}

void CommandScanner::SetInputEncodingActive(bool active)
{
    // The lengths depend on this switch as well as on the code page, so the table has to be built
    // again whenever either changes.
    encodingActive_ = active;
    RecomputeCharLengths();
}

void CommandScanner::RecomputeCharLengths()
{
    // Fills the table of character lengths by first byte. A byte that starts no longer character
    // gets 1, stray UTF-8 continuation bytes included, so a scan that steps by these lengths moves
    // forward on malformed text too.
    for (int b = 0; b < 256; ++b) {
        int n = 1;
        // While the input encoding is active each byte counts as a character of its own, whatever
        // the code page.
        if (!encodingActive_) {
            if (codePage_ == lwp::kCodePageUtf8) {
                if (b >= 0xC2 && b <= 0xDF) n = 2;
                else if (b >= 0xE0 && b <= 0xEF) n = 3;
                else if (b >= 0xF0 && b <= 0xF4) n = 4;
            } else if (doubleByte_ && b >= 0x80 && lwp::IsDbcsLeadByte(static_cast<unsigned char>(b), codePage_)) {
                n = 2;
            }
        }
        charLength_[b] = static_cast<std::uint8_t>(n);
    }
}

// ------------------------------------------------------------ comments

int CommandScanner::SkipCommentLine(const char* text, int position, int bufferEnd) const
{
    // An unchanged position tells the caller that nothing was skipped.
    if (position >= bufferEnd || text[position] != '%') return position;
    // These two prefixes open markup whose content is wanted, so they are not passed over as
    // comments.
    if (bufferEnd - position >= 11 && (HasAt(text, position, bufferEnd, "%WYRDATA{") || HasAt(text, position, bufferEnd, "%WYRMACRO{"))) {
        return position;
    }
    int lineFeed = FindLineFeed(text, position, bufferEnd);
    return lineFeed < bufferEnd ? lineFeed + 1 : bufferEnd;
}

int CommandScanner::SkipExpansionBlock(char* text, int lineStart, int& bufferEnd, bool noRead)
{
    static constexpr std::string_view kEndMarker = "%EndExpansion";
    // Returns the position after the line that holds the end marker, reading on as long as the
    // marker has not turned up. If the input ends first, the block reaches to the end of the text.
    int searchFrom = lineStart;
    for (;;) {
        int hit = FindText(text, searchFrom, bufferEnd, kEndMarker);
        if (hit >= 0) {
            int lineFeed = FindLineFeed(text, hit, bufferEnd);
            if (lineFeed < bufferEnd) return lineFeed + 1;
            // The marker's line may go on in the next line read.
            if (ReadInto(text, noRead, bufferEnd) == kInputEnd) return bufferEnd;
            // The hit is still good after the read, which only adds bytes behind it.
            lineFeed = FindLineFeed(text, hit, bufferEnd);
            return lineFeed < bufferEnd ? lineFeed + 1 : bufferEnd;
        }
        // The marker may be split between what is here and the next line read, so the search
        // resumes 12 bytes before the present end, one less than the marker's 13: with the end at
        // 100 it goes on from 88. This must be worked out before the read moves bufferEnd.
        searchFrom = std::max(lineStart, bufferEnd - static_cast<int>(kEndMarker.size()) + 1);
        if (ReadInto(text, noRead, bufferEnd) == kInputEnd) return bufferEnd;
    }
}

// Deals with a "%" met where an argument is looked for, by cutting it out of the text. A result of
// 0 means the caller should look again at the same position. Any other result leaves the "%" in
// place, and ScanArgument then reports the argument as absent.
int CommandScanner::ReadMacroLine(char* text, int position, int& bufferEnd, int mode, bool noRead)
{
    if (position < 0 || position >= bufferEnd || text[position] != '%') return -1;
    const bool markupMacro = HasAt(text, position, bufferEnd, "%WYRMACRO{");
    // Markup holds content of its own, so while an optional argument is looked for it is left
    // standing and the argument counts as absent. Only the low four bits of mode name the kind of
    // line; the higher ones can carry argument flags.
    if ((mode & 0xF) == kMacroLineOptional && (markupMacro || HasAt(text, position, bufferEnd, "%WYRDATA{"))) { return -1; }
    if (markupMacro) {
        // "%WYRMACRO" has nine characters, so the brace stands at offset 9.
        const int open = position + 9;
        int flags = ArgumentFlag::kStripPercent;
        // Inside \hyperref a "%" with two hex digits belongs to an address and must not start a
        // comment that would hide the closing brace.
        if (HasAt(text, open + 1, bufferEnd, "\\hyperref")) flags |= ArgumentFlag::kHexPercent;
        // The scan may read lines and also cut the "%" of continuation lines. Both change
        // bufferEnd, and close is the brace's place after those cuts.
        int close = ScanGroup(text, open, noRead, ArgumentKind::kBraced, bufferEnd, flags);
        if (close >= bufferEnd) {
            // Unterminated: the markup prefix goes, the rest stays as text.
            CutAt(text, position, open + 1 - position, bufferEnd);
            return 0;
        }
        // The line after the comment: an expansion block that the writer
        // left there is dropped whole.
        int lineFeed = FindLineFeed(text, close + 1, bufferEnd);
        // The line end after the closing brace may not have been read yet. One more line is
        // fetched, and without a line feed even then nothing behind the markup is removed.
        if (lineFeed >= bufferEnd) {
            ReadInto(text, noRead, bufferEnd);
            lineFeed = FindLineFeed(text, close + 1, bufferEnd);
        }
        int blockStart = -1;
        int blockEnd = -1;
        int percentAt = -1;
        if (lineFeed < bufferEnd) {
            int next = lineFeed + 1;
            // The following line has to be in the buffer before its start can be compared with the
            // block marker.
            if (next >= bufferEnd) ReadInto(text, noRead, bufferEnd);
            if (HasAt(text, next, bufferEnd, "%BeginExpansion")) {
                blockStart = next;
                blockEnd = SkipExpansionBlock(text, next, bufferEnd, noRead);
            } else if ((mode & ArgumentFlag::kHexPercent) && next < bufferEnd && text[next] == '%') {
                percentAt = next;
            }
        }
        // Cut in increasing order: the prefix with the control characters
        // after it, the closing brace, then what follows the line.
        int prefixEnd = open + 1;
        while (prefixEnd < close && static_cast<unsigned char>(text[prefixEnd]) < 0x20) ++prefixEnd;
        // Each cut moves what lies behind it, so later positions are corrected by what has gone.
        // With the "%" at 0, the closing brace at 20 and a block at 22: the prefix takes 10, the
        // brace is then cut at 10, and the block starts at 22 - 11 = 11.
        const int prefixLength = prefixEnd - position;
        CutAt(text, position, prefixLength, bufferEnd);
        close -= prefixLength;
        CutAt(text, close, 1, bufferEnd);
        const int removed = prefixLength + 1;
        if (blockStart >= 0) {
            CutAt(text, blockStart - removed, blockEnd - blockStart, bufferEnd);
        } else if (percentAt >= 0) {
            CutAt(text, percentAt - removed, 1, bufferEnd);
        }
        return 0;
    }
    // A block with no markup before it goes as a whole, from its begin marker through the line of
    // its end marker.
    if (HasAt(text, position, bufferEnd, "%BeginExpansion")) {
        int blockEnd = SkipExpansionBlock(text, position, bufferEnd, noRead);
        return CutAt(text, position, blockEnd - position, bufferEnd) ? 0 : -1;
    }
    // This marker stays in the text; the caller learns of it from the result.
    if (HasAt(text, position, bufferEnd, "%EndAName")) return kMacroLineEndAName;
    // An ordinary comment: to its line end, with the control characters after it.
    int end = FindLineFeed(text, position, bufferEnd);
    while (end < bufferEnd && static_cast<unsigned char>(text[end]) < 0x20) ++end;
    return CutAt(text, position, end - position, bufferEnd) ? 0 : -1;
}

// ------------------------------------------------------------ arguments

int CommandScanner::ScanGroup(char* text, int open, bool noRead, int kind, int& bufferEnd, int flags)
{
    // Finds the delimiter that closes the group opened at open, reading further lines as needed.
    // Returns its position, bufferEnd when the input ends first, or -1 when an empty line ends a
    // bracket group that was asked to stop there.
    char openChar = '{';
    char closeChar = '}';
    if (kind == ArgumentKind::kOptional) {
        openChar = '[';
        closeChar = ']';
    } else if (kind == ArgumentKind::kParenthesised) {
        openChar = '(';
        closeChar = ')';
    }
    const bool braceDelimited = openChar == '{';
    // A brace group may run over empty lines whatever the flag says; the flag counts only for "["
    // and "(".
    const bool endsAtEmptyLine = !braceDelimited && (flags & ArgumentFlag::kEndsAtEmptyLine) != 0;
    int depth = 1;
    // Braces inside a bracket group hide its delimiters: in "[a{]}b]" the "]" at 3 is passed over
    // because braces is 1, and the one at 6 closes the group. For a brace group this count stays 0
    // and depth does the work.
    int braces = 0;
    int p = open + 1;
    for (;;) {
        while (p < bufferEnd) {
            const unsigned char c = static_cast<unsigned char>(text[p]);
            if (c >= 0x80) {
                // Characters of several bytes are stepped over whole, because in some double-byte
                // code pages a second byte can equal a backslash or a brace. The limit keeps p
                // from passing the end when the last character is cut short.
                p += std::min(CharLength(c), bufferEnd - p);
                continue;
            }
            if (c == '\\') {
                // A letter after "\verb" makes it a longer command name, which gets the ordinary
                // treatment of a backslash.
                if (HasAt(text, p, bufferEnd, "\\verb") && (p + 5 >= bufferEnd || !IsLetter(static_cast<unsigned char>(text[p + 5])))) {
                    int q = p + 5;
                    if (q < bufferEnd && text[q] == '*') ++q;
                    // A brace after \verb in a group is the group's own
                    // ("\cmd{\verb}"): taken as a delimiter it would carry
                    // the group, and the rest of the document, past its end.
                    if (q < bufferEnd && !IsLineEnd(text[q]) && text[q] != '}' && text[q] != '{') {
                        const char delimiter = text[q];
                        int r = q + 1;
                        while (r < bufferEnd && text[r] != delimiter && !IsLineEnd(text[r])) ++r;
                        // With no closing delimiter on its line it is no
                        // verbatim text ("\def\x{\verb|}", which TeX only
                        // stores): its braces count as the group's.
                        p = (r < bufferEnd && text[r] == delimiter) ? r + 1 : q;
                        continue;
                    }
                    p = q;
                    continue;
                }
                if (p + 1 < bufferEnd) {
                    const unsigned char next = static_cast<unsigned char>(text[p + 1]);
                    // The character after a backslash is skipped with it, so "\}" does not close
                    // the group and "\%" starts no comment. One of several bytes is skipped in
                    // full.
                    p += 1 + (next >= 0x80 ? std::min(CharLength(next), bufferEnd - p - 1) : 1);
                } else {
                    p = bufferEnd;
                }
                continue;
            }
            if (c == '%') {
                if ((flags & ArgumentFlag::kHexPercent) && p + 2 < bufferEnd && IsHexDigit(static_cast<unsigned char>(text[p + 1])) &&
                    IsHexDigit(static_cast<unsigned char>(text[p + 2]))) {
                    // "%7D" is three bytes of text here, not the start of a comment.
                    p += 3;
                    continue;
                }
                if ((flags & ArgumentFlag::kStripPercent) && p > open + 1 && IsLineEnd(text[p - 1])) {
                    // A continuation line of a markup comment: its "%" goes.
                    if (!CutAt(text, p, 1, bufferEnd)) ++p;
                    continue;
                }
                // Delimiters in a comment do not count, so the scan resumes on the next line.
                int lineFeed = FindLineFeed(text, p, bufferEnd);
                p = lineFeed < bufferEnd ? lineFeed + 1 : bufferEnd;
                continue;
            }
            // Only blanks up to another line feed make an empty line: "\n  \n" does, "\n  x" does
            // not. If the text ends before this is settled, the result of the next read decides.
            if (c == '\n' && endsAtEmptyLine) {
                int q = p + 1;
                while (q < bufferEnd && (text[q] == ' ' || text[q] == '\t' || text[q] == '\r')) ++q;
                if (q < bufferEnd && text[q] == '\n') return -1;
            }
            if (c == static_cast<unsigned char>(closeChar)) {
                if (braces == 0 && --depth == 0) return p;
            } else if (c == static_cast<unsigned char>(openChar)) {
                // A nested opening delimiter needs its own closing one: "[a[b]c]" closes at 6, not
                // at 4.
                if (braces == 0) ++depth;
            } else if (!braceDelimited) {
                if (c == '{') ++braces;
                else if (c == '}' && braces > 0) --braces;
            }
            ++p;
        }
        // p stays where it is, so the scan goes on with the first byte of the new line and keeps
        // its counts.
        const int read = ReadInto(text, noRead, bufferEnd);
        if (read == kInputEnd) break;
        if (read == kBlankLine && endsAtEmptyLine) return -1;
    }
    // The text ended inside the argument: it is closed at the end.
    return bufferEnd;
}

// Finds one argument from position on. The extent takes in both delimiters, and position moves
// behind it. An absent argument leaves start at -1 and position as it was. The result is 1 only
// for an argument absent under kBraceOrAbsent, which tells ScanCommandArguments to look for no
// more; otherwise it is 0.
int CommandScanner::ScanArgument(char* text, int& position, bool noRead, int delimiterMode, ArgumentExtent& extent, int& bufferEnd,
                                 int flags, bool skipComments)
{
    extent.kind = delimiterMode;
    extent.start = -1;
    extent.end = -1;
    const bool optional = delimiterMode == ArgumentKind::kOptional;
    const bool braceOrAbsent = (flags & ArgumentFlag::kBraceOrAbsent) != 0;
    const int absentResult = braceOrAbsent ? 1 : 0;
    int p = position;

    // The first byte is itself the delimiter, so no blanks are skipped: "|a|" at 0 gives start 0,
    // end 2 and position 3. A line end closes the text if the second delimiter does not come
    // before it.
    if (delimiterMode == ArgumentKind::kSingleCharacter) {
        if (p >= bufferEnd || IsLineEnd(text[p])) return 0;
        const char delimiter = text[p];
        int q = p + 1;
        while (q < bufferEnd && text[q] != delimiter && !IsLineEnd(text[q])) ++q;
        extent.start = p;
        extent.end = q < bufferEnd ? q : bufferEnd;
        position = extent.end < bufferEnd ? extent.end + 1 : bufferEnd;
        return 0;
    }

    // Counted over all rounds of the loop, so two line ends are recognised even with a read
    // between them.
    int lineEnds = 0;
    for (;;) {
        while (p < bufferEnd) {
            const char c = text[p];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p;
            } else if (c == '\n') {
                ++lineEnds;
                ++p;
            } else {
                break;
            }
        }
        // An empty line ends the search for an argument that may be missing. A required one is
        // looked for beyond it.
        if (lineEnds >= 2 && (optional || braceOrAbsent)) return absentResult;  // a blank line
        if (p >= bufferEnd) {
            const int result = ReadInto(text, noRead, bufferEnd);
            if (result == kInputEnd) return absentResult;
            // The empty line has only just been read and is not counted in lineEnds yet, so the
            // result of the read has to be checked as well.
            if (result == kBlankLine && (optional || braceOrAbsent)) return absentResult;
            continue;
        }
        if (text[p] == '%' && skipComments) {
            // In raw mode the comment is only stepped over and stays in the text; otherwise
            // ReadMacroLine cuts it out.
            if (rawMode != 0) {
                int lineFeed = FindLineFeed(text, p, bufferEnd);
                p = lineFeed < bufferEnd ? lineFeed + 1 : bufferEnd;
                continue;
            }
            const int result = ReadMacroLine(text, p, bufferEnd, optional ? kMacroLineOptional : kMacroLineArgument, noRead);
            if (result != 0) return absentResult;
            continue;  // the comment was cut out: look again at the same place
        }
        break;
    }

    const char c = text[p];
    if (optional) {
        if (c == '[') {
            extent.end = ScanGroup(text, p, noRead, delimiterMode, bufferEnd, flags);
            // An empty line came before the closing bracket, so the "[" is ordinary text and
            // position stays in front of it.
            if (extent.end < 0) {
                extent.end = -1;
                return 0;
            }
            extent.start = p;
        } else if ((flags & ArgumentFlag::kParameterText) && c != '{') {
            int q = p;
            while (q < bufferEnd && text[q] != '{') ++q;
            extent.start = p;
            extent.end = q - 1;
            position = q;
            return 0;
        } else {
            return 0;
        }
    } else if (delimiterMode == ArgumentKind::kParenthesised) {
        if (c != '(') return 0;
        extent.start = p;
        extent.end = ScanGroup(text, p, noRead, delimiterMode, bufferEnd, flags);
    } else {
        int open = p;
        if (c != '{') {
            if (braceOrAbsent) return 1;
            // Passes over a size between the command and its box, as in "\hbox to 3cm{x}". If no
            // brace comes before the input ends, the argument is absent.
            if (flags & ArgumentFlag::kSkipToBrace) {
                while (open < bufferEnd && text[open] != '{') {
                    ++open;
                    if (open >= bufferEnd && ReadInto(text, noRead, bufferEnd) == kInputEnd) break;
                }
                if (open >= bufferEnd) return 0;
            } else {
                // A single token stands for the argument.
                int q = p;
                // A command name of letters is taken whole, and a backslash with any other
                // character as a pair: from "\alpha x" the argument is "\alpha" and position is
                // the blank after it.
                if (c == '\\' && p + 1 < bufferEnd) {
                    q = p + 1;
                    if (IsLetter(static_cast<unsigned char>(text[q]))) {
                        while (q + 1 < bufferEnd && IsLetter(static_cast<unsigned char>(text[q + 1]))) ++q;
                    }
                    // Blanks after a bare name join its extent, so that the next argument starts
                    // directly behind them.
                    if (flags & ArgumentFlag::kBareName) {
                        while (q + 1 < bufferEnd && (text[q + 1] == ' ' || text[q + 1] == '\t')) ++q;
                    }
                } else {
                    // The extent's end is its last byte, not the one after it, hence the 1 taken
                    // off.
                    q = p + std::min(CharLength(static_cast<unsigned char>(c)), bufferEnd - p) - 1;
                }
                extent.start = p;
                extent.end = q;
                position = q + 1;
                return 0;
            }
        }
        extent.start = open;
        extent.end = ScanGroup(text, open, noRead, ArgumentKind::kBraced, bufferEnd, flags);
    }
    // An unterminated group ends at bufferEnd, where adding one would put position past the text.
    // For "{ab}" at 4 the end is 7 and position becomes 8.
    position = extent.end < bufferEnd ? extent.end + 1 : bufferEnd;
    return 0;
}

// Takes one token with no regard for groups, after skipping white space, line ends and comments. A
// start of -1 means the input ended first. The kind in extent is read here and not set.
void CommandScanner::ScanToken(char* text, int position, ArgumentExtent& extent, int& bufferEnd)
{
    extent.start = -1;
    extent.end = -1;
    int p = position;
    for (;;) {
        while (p < bufferEnd && (text[p] == ' ' || text[p] == '\t' || IsLineEnd(text[p]))) ++p;
        if (p >= bufferEnd) {
            if (ReadInto(text, false, bufferEnd) == kInputEnd) return;
            continue;
        }
        if (text[p] == '%') {
            int lineFeed = FindLineFeed(text, p, bufferEnd);
            int count = (lineFeed < bufferEnd ? lineFeed + 1 : bufferEnd) - p;
            // Comments are cut from the text, and p stays on what follows; a failed cut is stepped
            // over so that the loop goes on.
            if (!CutAt(text, p, count, bufferEnd)) p += count;
            continue;
        }
        break;
    }
    int q = p;
    const unsigned char c = static_cast<unsigned char>(text[p]);
    // For this kind a number with its unit is one token: "12pt" gives 0 to 3. If neither digit nor
    // letter is there, a single byte is taken.
    if (extent.kind == ArgumentKind::kParenthesised) {
        while (q < bufferEnd && IsDigit(static_cast<unsigned char>(text[q]))) ++q;
        while (q < bufferEnd && IsLetter(static_cast<unsigned char>(text[q]))) ++q;
        if (q == p) ++q;
        --q;
    } else if (c == '\\' && p + 1 < bufferEnd) {
        const unsigned char next = static_cast<unsigned char>(text[p + 1]);
        if (IsLetter(next)) {
            q = p + 1;
            while (q + 1 < bufferEnd && IsLetter(static_cast<unsigned char>(text[q + 1]))) ++q;
        } else if (next == '{' || next == '|' || next == '}') {
            q = p + 1;
        }
    } else {
        q = p + std::min(CharLength(c), bufferEnd - p) - 1;
    }
    extent.start = p;
    extent.end = q;
}

// ------------------------------------------------------------ commands

void CommandScanner::ScanUnknownArguments(char* text, int position, bool noRead, ArgumentExtent* arguments, int& bufferEnd, int& end)
{
    // Nothing is known of the command's shape, so each group that directly follows is taken as an
    // argument, by its opening character, until something else comes.
    int count = 0;
    int p = position;
    // A star right after the name is the command's starred form
    // (\citet*{key}): it belongs to the command with the arguments after it.
    if (p < bufferEnd && text[p] == '*') {
        ArgumentExtent& extent = arguments[count++];
        extent.kind = ArgumentKind::kParenthesised;
        // The star fills a slot of its own, one byte long, and so counts towards the limit.
        extent.start = extent.end = p++;
    }
    // In a formula TeX skips a line end before an argument as it skips a
    // blank, and the formula is written with its lines joined: one line end
    // between the arguments keeps them the command's (an empty line ends
    // them). In text a group on the next line stays text.
    int lineEnds = 0;
    const bool lineEndIsBlank = mathMode != 0;
    while (count < kMaxArguments) {
        while (p < bufferEnd && (text[p] == ' ' || text[p] == '\t' || (lineEndIsBlank && IsLineEnd(text[p])))) {
            // Only the line feed is counted, so "\r\n" is one line end and two of them make the
            // empty line that ends the arguments.
            if (text[p] == '\n') ++lineEnds;
            ++p;
        }
        if (lineEnds >= 2) break;
        if (p < bufferEnd && text[p] == '%') {
            // A "%" that only hides the line end: the arguments go on.
            int q = p + 1;
            if (q < bufferEnd && text[q] == '\r') ++q;
            // The "%" must stand right at the end of its line. A comment with words in it ends the
            // arguments.
            if (q < bufferEnd && text[q] == '\n') {
                p = q + 1;
                continue;
            }
            break;
        }
        if (p >= bufferEnd) {
            if (ReadInto(text, noRead, bufferEnd) == kInputEnd) break;
            continue;
        }
        int kind;
        if (text[p] == '{') kind = ArgumentKind::kBraced;
        else if (text[p] == '[') kind = ArgumentKind::kOptional;
        else break;
        ArgumentExtent& extent = arguments[count];
        // With this flag a "[" whose "]" does not come before an empty line is no argument, and
        // the loop ends there.
        ScanArgument(text, p, noRead, kind, extent, bufferEnd, ArgumentFlag::kEndsAtEmptyLine, true);
        if (extent.start < 0) break;
        ++count;
        // A single line end is allowed again before the next argument.
        lineEnds = 0;
    }
    // The closing entry comes after the last argument, so with the full number found the array
    // needs kMaxArguments + 1 entries.
    arguments[count].kind = ArgumentKind::kEnd;
    (void)end;
}

// Fills arguments in text order and closes the list with kEnd. The shape comes from the macro or
// tag record, the environment or the command's table; commands with no known shape go to
// ScanUnknownArguments. Scanning may read and cut text, so callers must use the updated bufferEnd.
void CommandScanner::ScanCommandArguments(char* text, int code, int nameStart, int nameEnd, bool noRead, ArgumentExtent* arguments,
                                          int& bufferEnd, int& end, int lineMode)
{
    arguments[0].kind = ArgumentKind::kEnd;
    int kinds[kMaxArguments];
    int count = 0;
    // Scanning starts behind end, so a star or delimiter that NextCommand has added to the command
    // is not seen again.
    int p = end + 1;

    if (code == kCodeVerb || code == kCodeVerbStar) {
        ArgumentExtent& extent = arguments[0];
        ScanArgument(text, p, noRead, ArgumentKind::kSingleCharacter, extent, bufferEnd, 0, false);
        arguments[extent.start >= 0 ? 1 : 0].kind = ArgumentKind::kEnd;
        if (extent.start < 0) arguments[0].kind = ArgumentKind::kEnd;
        return;
    }
    if (code == ScanCode::kUnknown) {
        ScanUnknownArguments(text, p, noRead, arguments, bufferEnd, end);
        return;
    }
    // In the other line modes only these three codes still get their arguments; verbatim and
    // unknown commands have been dealt with above.
    if (lineMode != kLineModeNormal && code != ScanCode::kUserMacro && code != kCodeBegin && code != kCodeEnd) { return; }

    if (code == ScanCode::kUserMacro || code == ScanCode::kTagCommand) {
        int n = 0;
        bool firstOptional = false;
        if (code == ScanCode::kUserMacro) {
            // The code decides the type behind lastRecord_, so NextCommand has to set the two
            // together.
            const auto* macro = static_cast<const MacroRecord*>(lastRecord_);
            n = macro->argumentCount;
            firstOptional = macro->firstOptional;
        } else {
            const auto* tag = static_cast<const TagDefinition*>(lastRecord_);
            n = tag->argumentCount;
            firstOptional = tag->options.Find('O') >= 0;
        }
        // A count from a record is held to the size of kinds before that array is filled.
        n = std::clamp(n, 0, kMaxArguments);
        for (int i = 0; i < n; ++i) { kinds[count++] = (i == 0 && firstOptional) ? ArgumentKind::kOptional : ArgumentKind::kBraced; }
    } else {
        std::uint32_t pattern = 0;
        if (code == kCodeBegin) {
            // The environment's name comes first; its own shape supplies the rest.
            ArgumentExtent& name = arguments[0];
            ScanArgument(text, p, noRead, ArgumentKind::kBraced, name, bufferEnd, 0, true);
            if (name.start < 0) {
                arguments[0].kind = ArgumentKind::kEnd;
                return;
            }
            int nameLength = name.end - name.start - 1;
            // "{array}" from 0 to 6 has a name of 6 - 1 = 5 characters. A name given as a single
            // token has no braces to take off, so its length is end - start + 1.
            if (text[name.start] != '{') nameLength = name.end - name.start + 1;
            const char* nameText = text + name.start + (text[name.start] == '{' ? 1 : 0);
            DictionaryValue* value = nullptr;
            pattern = nameLength > 0 ? EnvironmentArgPattern(nameText, nameLength, &value) : 0;
            // From here on the record is the environment's, or null if the lookup left none.
            lastRecord_ = value;
            arguments[1].kind = ArgumentKind::kEnd;
            int n = 1;
            // Each argument has three bits, the first one lowest, and the lower two of them give
            // its kind. The pattern 10 (binary 001 010) gives kind 2, then kind 1. The shift comes
            // before the test for 0, or an empty field would keep the loop from ending.
            while (pattern != 0 && n < kMaxArguments) {
                int kind = static_cast<int>(pattern & 3);
                pattern >>= 3;
                if (kind == 0) continue;
                ArgumentExtent& extent = arguments[n];
                ScanArgument(text, p, noRead, kind, extent, bufferEnd, 0, true);
                // An absent argument keeps its slot, with a start of -1, so an argument's index
                // depends on the pattern and not on what the text holds.
                ++n;
            }
            arguments[n].kind = ArgumentKind::kEnd;
            return;
        }
        pattern = CommandArgPattern(code);
        while (pattern != 0 && count < kMaxArguments) {
            int kind = static_cast<int>(pattern & 3);
            pattern >>= 3;
            if (kind != 0) kinds[count++] = kind;
        }
    }

    // Flags by command.
    int flags = 0;
    int hexFrom = -1;  // first argument from which "%xx" is text
    bool everyBraceOrAbsent = false;
    switch (code) {
    case kCodeHbox:
    case kCodeVbox:
    case kCodeVtop: flags = ArgumentFlag::kSkipToBrace; break;
    case kCodeDef: flags = ArgumentFlag::kParameterText; break;
    case kCodeWyrMacro:
        flags = ArgumentFlag::kStripPercent;
        hexFrom = 0;
        break;
    case kCodeWyrData: flags = ArgumentFlag::kStripPercent; break;
    case kCodeHyperref:
        everyBraceOrAbsent = true;
        // Counted from 0, so the third argument is the first in which "%xx" is text.
        hexFrom = 2;
        break;
    case kCodeHref:
    case kCodeQhyperref: hexFrom = 0; break;
    default: break;
    }
    const bool bareName = code == kCodeNewcommand || code == kCodeRenewcommand || code == kCodeDef;
    const bool singleTokens = code > 4000;

    bool absentRest = false;
    for (int i = 0; i < count; ++i) {
        ArgumentExtent& extent = arguments[i];
        extent.kind = kinds[i];
        // Set before any scanning, so that arguments passed over after an absent one read as
        // absent too.
        extent.start = extent.end = -1;
        if (absentRest) continue;
        if (singleTokens) {
            ScanToken(text, p, extent, bufferEnd);
            // A missing token leaves p where it is.
            if (extent.start >= 0) p = extent.end + 1;
            continue;
        }
        int argumentFlags = flags;
        if (hexFrom >= 0 && i >= hexFrom) argumentFlags |= ArgumentFlag::kHexPercent;
        if (everyBraceOrAbsent) argumentFlags |= ArgumentFlag::kBraceOrAbsent;
        if (bareName && i == 0) argumentFlags |= ArgumentFlag::kBareName;
        if (ScanArgument(text, p, noRead, kinds[i], extent, bufferEnd, argumentFlags, true) == 1) { absentRest = true; }
        // The further optional arguments of the row belong to this one
        // (they set no text): the next argument is not a "[" of theirs.
        if (kinds[i] == ArgumentKind::kOptional && extent.start >= 0)
            for (int more = OptionalsInARow(code) - 1; more > 0 && p < bufferEnd && text[p] == '['; --more) {
                ArgumentExtent next;
                next.kind = ArgumentKind::kOptional;
                ScanArgument(text, p, noRead, ArgumentKind::kOptional, next, bufferEnd, argumentFlags, true);
                if (next.start < 0) break;
                extent.end = next.end;
            }
    }
    arguments[count].kind = ArgumentKind::kEnd;
    (void)nameStart;
    (void)nameEnd;
}

// Finds the next command from a position on, sets start and end to its first and last byte and
// returns its code, with the arguments listed separately. The search for a stop character reads no
// input: at bufferEnd it returns kEndOfText. Fetching the argument or delimiter of a command found
// can read lines and cut comments.
int CommandScanner::NextCommand(char* text, int from, bool noRead, int& start, int& end, ArgumentExtent* arguments, int& bufferEnd,
                                int lineMode)
{
    // Cleared first, so that a record found for an earlier command is not taken for this one's.
    lastRecord_ = nullptr;
    arguments[0].kind = ArgumentKind::kEnd;
    const bool math = mathMode != 0;
    // The line mode goes before the formula: only in normal mode does math choose the table.
    const bool* stops = lineMode == kLineModeLines      ? kStops.lines
                        : lineMode == kLineModeComments ? kStops.comments
                        : math                          ? kStops.math
                                                        : kStops.normal;
    int p = std::max(from, 0);
    const bool shortVerb = shortVerb_ != 0 && lineMode == kLineModeNormal && !math;
    if (shortVerb) {
        while (p < bufferEnd && !stops[static_cast<unsigned char>(text[p])] && text[p] != shortVerb_) ++p;
    } else {
        while (p < bufferEnd && !stops[static_cast<unsigned char>(text[p])]) ++p;
    }
    if (p >= bufferEnd) {
        start = end = bufferEnd;
        return ScanCode::kEndOfText;
    }
    start = p;
    if (shortVerb && text[p] == shortVerb_) {
        // The character is both command and delimiter, so end equals start and the argument list
        // stays empty.
        end = p;
        return kCodeVerb;
    }
    const unsigned char c = static_cast<unsigned char>(text[p]);
    if (c >= 0x80) {
        // Only the first byte is covered, even when the character has more.
        end = p;
        return ScanCode::kHighByte;
    }
    int code = 0;
    switch (c) {
    case '\r':
    // "\r\n" is reported as one line end.
    case '\n': end = (c == '\r' && p + 1 < bufferEnd && text[p + 1] == '\n') ? p + 1 : p; return ScanCode::kLineEnd;
    case '$': end = (p + 1 < bufferEnd && text[p + 1] == '$') ? p + 1 : p; break;
    case '%': {
        // Outside normal mode only the two end markers are told apart. Any other "%" is reported
        // by itself, with the rest of its line not covered.
        if (lineMode != kLineModeNormal) {
            if (HasAt(text, p, bufferEnd, "%EndExpansion")) {
                // The last byte of the marker, which is 13 characters long.
                end = p + 12;
                return ScanCode::kEndExpansion;
            }
            if (HasAt(text, p, bufferEnd, "%EndZKSPreambleData")) {
                end = p + 18;
                return ScanCode::kEndPreambleData;
            }
            end = p;
            return ScanCode::kComment;
        }
        int q = p + 1;
        while (q < bufferEnd && IsLetter(static_cast<unsigned char>(text[q]))) ++q;
        // The word is compared whole, so a longer one that merely begins like a markup prefix is
        // not taken for it.
        const std::string_view word(text + p, static_cast<std::size_t>(q - p));
        if (word == "%WYRMACRO" || word == "%WYRDATA") {
            end = q - 1;
            // "%WYRMACRO" has nine characters and "%WYRDATA" eight, so the length tells them
            // apart.
            code = word.size() == 9 ? kCodeWyrMacro : kCodeWyrData;
            ScanCommandArguments(text, code, start, end, noRead, arguments, bufferEnd, end, lineMode);
            return code;
        }
        struct Marker {
            std::string_view text;
            int code;
        };
        static constexpr Marker kMarkers[] = {
            {"%BeginExpansion", ScanCode::kBeginExpansion},
            {"%EndExpansion", ScanCode::kEndExpansion},
            {"%BeginZKSPreambleData", ScanCode::kBeginPreambleData},
            {"%EndZKSPreambleData", ScanCode::kEndPreambleData},
        };
        for (const Marker& marker : kMarkers) {
            if (HasAt(text, p, bufferEnd, marker.text)) {
                end = p + static_cast<int>(marker.text.size()) - 1;
                return marker.code;
            }
        }
        const int lineFeed = FindLineFeed(text, p, bufferEnd);
        // The line feed belongs to the comment; on a last line without one, the comment ends with
        // the text's last byte.
        end = lineFeed < bufferEnd ? lineFeed : bufferEnd - 1;
        return ScanCode::kComment;
    }
    case '\\': {
        if (p + 1 >= bufferEnd) {
            end = p;
            return ScanCode::kBadControl;
        }
        const unsigned char next = static_cast<unsigned char>(text[p + 1]);
        // "@" can start a name only before the body or after \makeatletter.
        if (IsLetter(next) || (next == '@' && (!inBody || atLetter_))) {
            int q = p + 1;
            if (next == '@') {
                while (q + 1 < bufferEnd && (IsLetter(static_cast<unsigned char>(text[q + 1])) || text[q + 1] == '@')) { ++q; }
            } else {
                while (q + 1 < bufferEnd && IsLetter(static_cast<unsigned char>(text[q + 1]))) ++q;
            }
            end = q;
            const std::string_view word(text + p + 1, static_cast<std::size_t>(q - p));
            // This state lasts beyond the call and affects how later names are read, so the
            // commands have to be scanned in text order.
            if (word == "makeatletter") atLetter_ = true;
            else if (word == "makeatother") atLetter_ = false;
        } else if (next >= ' ' || next == '\r' || next == '\n') {
            end = p + 1;
        } else {
            end = p;
            return ScanCode::kBadControl;
        }
        break;
    }
    case '\'': {
        int q = p;
        while (q + 1 < bufferEnd && text[q + 1] == '\'') ++q;
        end = q;
        // A run of apostrophes is one command but is looked up as a single one: for "'''" the
        // length passed is 1, while end is start + 2.
        code = LookupCommandCode(text + p, 1, math, bufferEnd - p);
        return code != 0 ? code : ScanCode::kUnknown;
    }
    // An empty pair of braces is one command, two bytes long.
    case '{': end = (p + 1 < bufferEnd && text[p + 1] == '}') ? p + 1 : p; break;
    default: end = p; break;
    }

    const int length = end - start + 1;
    code = LookupCommandCode(text + start, length, math, bufferEnd - start);
    const bool keyword = code != 0;
    // The document's own definitions are searched for names the tables do not know, and for known
    // ones only once something has been redefined. A definition found then takes the place of the
    // keyword.
    if ((code == 0 || redefinitionCount > 0) && length > 1 && text[start] == '\\') {
        if (const ReaderDictionary* dictionary = ReaderDefinitions()) {
            const char* name = text + start + 1;
            // Names are looked up without their backslash. A macro goes before a tag of the same
            // name.
            if (DictionaryValue* value = dictionary->Find(name, length - 1, DictionaryKind::kMacro)) {
                lastRecord_ = value;
                code = ScanCode::kUserMacro;
            } else if (DictionaryValue* tag = dictionary->Find(name, length - 1, DictionaryKind::kTag)) {
                lastRecord_ = tag;
                code = ScanCode::kTagCommand;
            }
        }
    }
    if (code == 0) code = ScanCode::kUnknown;

    // The star, index and delimiter rules below are for table commands; a name the document has
    // defined itself follows its own record.
    if (keyword && code != ScanCode::kUserMacro && code != ScanCode::kTagCommand) {
        int q = end + 1;
        while (q < bufferEnd && (text[q] == ' ' || text[q] == '\t')) ++q;
        if (q < bufferEnd && text[q] == '*') {
            if (int starred = StarredFormCode(code)) {
                code = starred;
                // With the star inside the command, the arguments are looked for behind it.
                end = q;
            } else if (FeatureFlagOfCode(code) == ReaderFeature::kCitations) {
                // A citation's starred form (\cite*{key}, \nocite*): the
                // keys follow the star. Scanned from the star, the keys were
                // lost and an empty pair of braces grew on every save.
                end = q;
            } else if (IsKeptAsTeX(code) && (CommandArgMask(code) != 0 || CommandArgPattern(code) != 0)) {
                // A command handed on as TeX keeps its starred form
                // (\includegraphics*): split from its star, the command
                // went missing from the saved file.
                end = q;
            }
        }
        if (code == kCodeIndex && q < bufferEnd && text[q] == '[') {
            // An entry for an index of another name (\index[names]{..},
            // several indexes of one document): the editor's index entry
            // has no name, so the entry is kept as written. Read as an
            // entry, the name became text and the paragraph could not be
            // read back once edited.
            code = ScanCode::kUnknown;
        }
        // The delimiter becomes part of the command: for "\left(" at 0, end moves from 4 to 5.
        if (IsLeftOrRight(code)) {
            ArgumentExtent delimiter;
            ScanToken(text, end + 1, delimiter, bufferEnd);
            if (delimiter.start >= 0) end = delimiter.end;
        }
    }
    // This comes last because it starts from end and depends on code and lastRecord_, all of which
    // the steps above may still change.
    ScanCommandArguments(text, code, start, end, noRead, arguments, bufferEnd, end, lineMode);
    return code;
}
