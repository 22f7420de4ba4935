/*
 * Converts TeX source that loads qv7totex into tokens, one paragraph per NextToken call. The
 * opening lines are skipped once; then ReadParagraph feeds lines into source_, and ConvertRange
 * alternates between plain text, which it copies, and constructs, which ScanToken finds and
 * HandleConstruct rewrites. Script arguments and macro expansions go through ConvertRange again as
 * ranges of their own. Open fonts, group marks, pending fractions and the math mode carry over
 * from one paragraph to the next, so the tokens must be taken in file order.
 */
#include "Qv7Reader.h"
#include "AsciiText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


namespace lwinput {

namespace {

// ScanToken assigns the kind and HandleConstruct branches on it; kNone marks a token that passes
// through as plain text.
enum Kind {
    kNone,
    kDollar,
    kDisplay,
    kOpen,
    kClose,
    kOver,
    kScript,
    kPrimes,
    kFont,
    kHbox,
    kVbox,
    kMacro,
    kCenterline,
    kMiss,
    kIint,
    kSkip,
    kVfill,
    kNoindent,
    kComment,
};

// The argument texts of "\hbox" that are symbols: a Greek or accented
// letter in a math shift.
const char* const kSymbolForms[] = {
    "$\\Xi $",
    "$\\Pi $",
    "$\\mu $",
    "$\\nu $",
    "$\\xi $",
    "$\\pi $",
    "$\\Phi $",
    "$\\Psi $",
    "$\\eta $",
    "$\\rho $",
    "$\\tau $",
    "$\\phi $",
    "$\\chi $",
    "$\\psi $",
    "$\\beta $",
    "$\\zeta $",
    "$\\iota $",
    "$\\Gamma $",
    "$\\Delta $",
    "$\\Theta $",
    "$\\Sigma $",
    "$\\Omega $",
    "$\\alpha $",
    "$\\gamma $",
    "$\\delta $",
    "$\\theta $",
    "$\\kappa $",
    "$\\varpi $",
    "$\\sigma $",
    "$\\omega $",
    "$\\Lambda $",
    "$\\lambda $",
    "$\\varrho $",
    "$\\varphi $",
    "$\\Upsilon $",
    "$\\epsilon $",
    "$\\upsilon $",
    "$\\hat\\eta $",
    "$\\vartheta $",
    "$\\varsigma $",
    "$\\hat\\iota $",
    "$\\grave{o} $",
    "$\\acute{o} $",
    "$\\hat\\alpha $",
    "$\\grave\\eta $",
    "$\\acute\\eta $",
    "$\\hat\\omega $",
    "$\\varepsilon $",
    "$\\grave\\iota $",
    "$\\acute\\iota $",
    "$\\grave\\alpha $",
    "$\\acute\\alpha $",
    "$\\hat\\upsilon $",
    "$\\grave\\omega $",
    "$\\acute\\omega $",
    "$\\grave\\epsilon $",
    "$\\acute\\epsilon $",
    "$\\grave\\upsilon $",
    "$\\acute\\upsilon $",
};
static_assert(sizeof(kSymbolForms) / sizeof(kSymbolForms[0]) == 59);

// The five blanks at offsets 6 to 10 are filled with the length of the comment's text when
// CloseCommentBlock ends the block, so that offset and this string have to change together.
constexpr char kBlockOpening[] = "\\QCOM{     }{";
constexpr std::size_t kBlockOpeningLength = sizeof(kBlockOpening) - 1;
static_assert(kBlockOpeningLength == 13);

// A group-start stack deeper than this records nothing more (its pops
// never go below the bottom).
constexpr std::size_t kMaxGroupStarts = 100000;

using asciitext::IsLetter;
bool IsWhite(char c) { return static_cast<unsigned char>(c) <= 32; }

// An empty range counts as blank.
bool IsBlank(const std::string& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (!IsWhite(text[i])) return false;
    return true;
}

bool StartsWithAny(const std::string& name, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// Whether the command (or "^", "_") takes one argument.
bool TakesArgument(const std::string& name)
{
    if (name == "^" || name == "_") return true;
    // With at most five characters the five-character prefixes match only the exact command, while
    // "\nB" and "\mB" also match names up to two letters longer. Longer names are tested against
    // the second list alone.
    if (name.size() >= 2 && name.size() <= 5)
        return StartsWithAny(name, {"\\nB", "\\mB", "\\sqrt", "\\tcol", "\\note", "\\hbox", "\\rlap", "\\vbox"});
    return name.size() > 5 && StartsWithAny(name, {"\\vadjust", "\\theight", "\\vcenter", "\\footnote", "\\rightline", "\\centerline"});
}

std::size_t AfterWhite(const std::string& text, std::size_t p, std::size_t end)
{
    while (p < end && IsWhite(text[p])) ++p;
    return p;
}

// After the balanced braced groups that start at p (white space between
// them allowed); a group not closed before end is not taken.
std::size_t AfterGroups(const std::string& text, std::size_t p, std::size_t end)
{
    for (;;) {
        const std::size_t open = AfterWhite(text, p, end);
        // The result is p, not open, so white space after the last group is left for the caller to
        // write.
        if (open >= end || text[open] != '{') return p;
        int depth = 0;
        std::size_t j = open;
        for (; j < end; ++j) {
            if (text[j] == '\\') {
                ++j;  // an escaped brace belongs to the group's text
                continue;
            }
            if (text[j] == '{') ++depth;
            else if (text[j] == '}' && --depth == 0) break;
        }
        if (j >= end) return p;
        p = j + 1;
    }
}

}  // namespace

bool HasQV7Input(TextFile& file)
{
    TextString line;
    // At most 201 lines are searched. The read position has moved when this returns, so Open goes
    // back to 0.
    for (int n = 0; n < 201 && file.ReadLine(line) == TextFile::kOk; ++n)
        if (std::strstr(std::string(line.c_str(), static_cast<std::size_t>(line.GetLength())).c_str(), "\\input qv7totex")) return true;
    return false;
}

bool Qv7Reader::Open(const FileSpec& path)
{
    file_ = OpenExisting(path, 4000);
    if (!file_ || !HasQV7Input(*file_)) {
        file_.reset();
        return false;
    }
    file_->Seek(0);
    // The phase is 1 until the opening lines are skipped, 2 while paragraphs are delivered and 3
    // once "\vfill\eject\end" has been met; NextToken then gives only end tokens.
    phase_ = 1;
    source_.clear();
    source_.reserve(kSourceBuffer);
    // The table holds macros, with tag 2 and a replacement body, and the fonts now open, with tag
    // 1. The macros go in before the first group mark is set, so closing a group cuts the table
    // back to them at most and never removes them.
    styles_ = {{"dB", 2, false, "\\hbox{{}}"},
               {"mB", 2, false, "\\hbox{$#1$}"},
               {"nB", 2, false, "\\hbox{#1}"},
               {"note", 2, false, "\\footnote{#1}"},
               {"tcol", 2, true, ""}};
    groupMarks_.clear();
    // This bottom entry is never popped: ConvertOver reads the last entry even outside a group,
    // and 0 then stands for the start of the paragraph.
    groupStarts_.assign(1, 0);
    pendingFractions_ = 0;
    PushGroupMark();
    mathMode_ = 0;
    return true;
}

// Returns 0 when nothing was added, 1 for a blank line and 2 for a line with text. With 10 bytes
// of room and a line of 25, ten are taken and the file is set so that the next read starts at the
// eleventh.
int Qv7Reader::ReadSourceLine()
{
    const std::int32_t position = file_->Tell();
    TextString line;
    if (file_->ReadLine(line) != TextFile::kOk) return 0;
    const std::size_t room = kSourceBuffer - std::min<std::size_t>(source_.size(), kSourceBuffer);
    if (room == 0) {
        // The buffer is full: the line stays in the file for a later read.
        file_->Seek(position);
        return 0;
    }
    std::size_t take = static_cast<std::size_t>(line.GetLength());
    if (take > room) {
        // What does not fit is read again as a line of its own.
        take = room;
        file_->Seek(position + static_cast<std::int32_t>(take));
    }
    const std::size_t from = source_.size();
    source_.append(line.c_str(), take);
    return IsBlank(source_, from, source_.size()) ? 1 : 2;
}

void Qv7Reader::SkipPreamble()
{
    source_.clear();
    for (;;) {
        const std::int32_t start = file_->Tell();
        const int kind = ReadSourceLine();
        if (kind == 0) break;
        if (kind == 1) {
            source_.clear();
            continue;
        }
        // The first line with text is dropped only if it loads qv7totex; otherwise it is put back,
        // to be read as part of the first paragraph.
        if (source_.find("\\input qv7totex") == std::string::npos) file_->Seek(start);
        break;
    }
    source_.clear();
    PushGroupMark();
}

TokenRecord* Qv7Reader::NextToken(TokenFrame& frame)
{
    TokenRecord* record = frame.Record();
    ByteBuffer& buffer = frame.Buffer();
    // These are offsets into the output of one token, with -1 for none, so values from the token
    // before must not survive.
    blockStart_ = lastJoined_ = savedJoined_ = -1;
    join_ = false;
    source_.clear();
    if (phase_ == 1) {
        SkipPreamble();
        phase_ = 2;
    }
    if (phase_ != 2 || !file_ || (buffer.GetCapacity() < kTokenBufferSize && !buffer.Reserve(kTokenBufferSize))) {
        record->code = kTokenEnd;
        return record;
    }
    // out_ points into the locked buffer and holds only until UnlockWrite; count_ carries the
    // number of bytes written over to SetLength.
    out_ = buffer.LockWrite();
    const int code = ReadParagraph();
    buffer.UnlockWrite();
    out_ = nullptr;
    buffer.SetLength(static_cast<std::uint32_t>(count_));
    record->code = code;
    return record;
}

int Qv7Reader::ReadParagraph()
{
    count_ = 0;
    state_ = 0;
    source_.clear();
    commentBytes_ = 0;
    sourceStart_ = file_->Tell();
    for (;;) {
        const int kind = ReadSourceLine();
        if (kind == 0) break;
        if (kind == 1) {
            // While state_ is 0 nothing has been written and blank lines are skipped; after that a
            // blank line ends the paragraph.
            if (state_ != 0) break;
            source_.clear();
            sourceStart_ = file_->Tell();
            continue;
        }
        std::size_t p = 0;
        std::size_t end = source_.size();
        int result = kUsedUp;
        // Paragraph-ending constructs come back here with the position
        // where conversion stopped.
        result = ConvertRange({&source_, true}, p, end);
        // Removed comments are gone from source_ but still take up bytes in the file. For "x^{a%n"
        // with its line feed, 7 bytes, and "b}" with its own, 3 bytes, 3 bytes are removed and 7
        // remain, and their sum moves the position by the full 10. After an early stop the unread
        // rest of the line is read again.
        const std::size_t converted = result == kUsedUp ? source_.size() : stop_;
        sourceStart_ += static_cast<std::int32_t>(converted) + commentBytes_;
        source_.clear();
        commentBytes_ = 0;
        file_->Seek(sourceStart_);
        if (result == kEnded) break;
    }
    if (state_ == 0 && count_ == 0) return 0;
    CloseCommentBlock();
    // The fonts are closed in the output but stay in styles_, so WriteParagraphHeader opens them
    // again in the next paragraph.
    for (const Style& style : styles_)
        if (style.tag == 1) Emit("}", 1, 2);
    if (count_ > kHeaderLength + 1 && out_[count_ - 1] == ' ' && out_[count_ - 2] != '\\') --count_;
    return state_ == 0 ? 1 : state_;
}

int Qv7Reader::ConvertRange(Span span, std::size_t p, std::size_t end)
{
    std::string& text = *span.text;
    for (;;) {
        if (p >= end) {
            stop_ = end;
            return kUsedUp;
        }
        Found found;
        std::size_t scanEnd = end;
        const bool any = ScanToken(span, p, scanEnd, found);
        // Scanning an argument can lengthen the range with further lines or shorten it by a
        // comment, so the new end is taken over even when no construct was found.
        end = scanEnd;
        const std::size_t s = any ? found.start : end;
        // White space that leads the range up to a construct is not written, so an indented
        // construct does not start with a blank.
        const bool onlyWhite = s == p || (p == 0 && IsBlank(text, 0, s));
        if (!any || !onlyWhite) {
            if (state_ == 0) {
                WriteParagraphHeader();
                state_ = 1;
            }
            Emit(text.data() + p, s - p, 0);
            if (state_ == 1) state_ = 2;
            p = s;
        }
        if (!any) continue;
        found.onlyWhite = onlyWhite;
        if (HandleConstruct(span, found, p, end) == kEnded) {
            stop_ = std::min(p, end);
            return kEnded;
        }
    }
}

bool Qv7Reader::NextSpecial(const std::string& text, std::size_t p, std::size_t end, std::size_t& start, std::size_t& stop) const
{
    // An apostrophe is a prime only in mathematics; in running text it stays an ordinary
    // character.
    const char* specials = mathMode_ != 0 ? "#$%&'\\^_{}~" : "#$%&\\^_{}~";
    for (std::size_t i = p; i < end; ++i) {
        const char c = text[i];
        // The zero byte needs its own test because strchr finds the terminator of the list for it.
        if (c == 0 || !std::strchr(specials, c)) continue;
        start = i;
        stop = i + 1;
        switch (c) {
        case '$':
            if (stop < end && text[stop] == '$') ++stop;
            break;
        case '%':
            while (stop < end && text[stop - 1] != '\n') ++stop;
            break;
        case '\'':
            while (stop < end && text[stop] == '\'') ++stop;
            break;
        case '\\':
            if (stop < end && IsLetter(text[stop])) {
                while (stop < end && IsLetter(text[stop])) ++stop;
            } else if (stop < end) {
                ++stop;
            }
            break;
        case '{':
            // An empty pair is one token that ScanToken leaves as plain text: it keeps its braces
            // and opens no group.
            if (stop < end && text[stop] == '}') ++stop;
            break;
        default: break;
        }
        return true;
    }
    return false;
}

bool Qv7Reader::AppendSourceLine(Span span, std::size_t& end)
{
    // New lines are always appended to source_, so only a range over source_ itself may be marked
    // extendable. Script contents and macro expansions are not.
    if (!span.extendable || ReadSourceLine() == 0) return false;
    end = span.text->size();
    return true;
}

void Qv7Reader::RemoveComment(Span span, std::size_t at, std::size_t& end)
{
    // Lines are added only when the scan runs out of text, so everything from the percent sign on
    // belongs to the last line read and can be cut off whole, line end included. The count keeps
    // ReadParagraph's file position right.
    commentBytes_ += static_cast<std::int32_t>(span.text->size() - at);
    span.text->resize(at);
    end = at;
}

void Qv7Reader::ScanArgument(Span span, std::size_t from, std::size_t& end, Found& found)
{
    std::string& text = *span.text;
    found.hasArgument = true;
    std::size_t i = from;
    for (;;) {
        i = AfterWhite(text, i, end);
        if (i < end && text[i] == '%' && span.extendable) {
            RemoveComment(span, i, end);
            if (!AppendSourceLine(span, end)) break;
            continue;
        }
        if (i >= end) {
            if (AppendSourceLine(span, end)) continue;
            found.argStart = found.argEnd = end;
            return;
        }
        break;
    }
    if (i >= end) {
        found.argStart = found.argEnd = end;
        return;
    }
    found.argStart = i;
    // Without a brace the argument is one byte, as the 2 in "\sqrt2".
    if (text[i] != '{') {
        found.argEnd = i + 1;
        return;
    }
    int depth = 0;
    for (std::size_t j = i;;) {
        if (j >= end) {
            // A group may run over several lines; if the input ends first, the argument reaches to
            // the end of the text without a closing brace.
            if (AppendSourceLine(span, end)) continue;
            found.argEnd = end;
            return;
        }
        const char c = text[j];
        if (c == '%' && span.extendable) {
            RemoveComment(span, j, end);
            continue;
        }
        if (c == '\\') {
            // An escaped brace or percent sign is text of the argument.
            j += 2;
            continue;
        }
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) {
            found.argEnd = j + 1;
            return;
        }
        ++j;
    }
}

const Qv7Reader::Style* Qv7Reader::FindMacro(const std::string& name) const
{
    for (const Style& style : styles_)
        if (style.tag == 2 && style.name == name) return &style;
    return nullptr;
}

bool Qv7Reader::ScanToken(Span span, std::size_t p, std::size_t& end, Found& found)
{
    std::string& text = *span.text;
    std::size_t at = p;
    for (;;) {
        std::size_t s = 0;
        std::size_t t = 0;
        if (!NextSpecial(text, at, end, s, t)) return false;
        found = Found{};
        found.start = s;
        found.end = t;
        const std::string name = text.substr(s, t - s);
        const char c = text[s];
        int kind = kNone;
        bool argument = false;
        if (c == '$') kind = t - s == 2 ? kDisplay : kDollar;
        else if (c == '%') kind = kComment;
        else if (c == '\'') kind = kPrimes;
        else if (c == '{') kind = t - s == 1 ? kOpen : kNone;
        else if (c == '}') kind = kClose;
        else if (c == '^' || c == '_') {
            argument = true;
            // Only a brace directly after the sign makes a script to convert. "x^2" still has its
            // argument scanned, so that the search continues behind it, but stays plain text.
            if (t < end && text[t] == '{') kind = kScript;
        } else if (c == '\\') {
            argument = TakesArgument(name);
            if (name == "\\over") kind = kOver;
            else if (name == "\\bf" || name == "\\it" || name == "\\cal") kind = kFont;
            else if (name == "\\hbox") kind = kHbox;
            else if (name == "\\vbox") kind = kVbox;
            else if (name.size() > 1 && FindMacro(name.substr(1))) kind = kMacro;
            else if (name == "\\centerline") kind = kCenterline;
            else if (name == "\\miss") kind = kMiss;
            else if (name == "\\int" && text.compare(s, 12, "\\int\\!\\!\\int") == 0) kind = kIint;
            else if (name == "\\vskip" || name == "\\medskip" || name == "\\bigskip") kind = kSkip;
            else if (name == "\\vfill" && text.compare(s, 16, "\\vfill\\eject\\end") == 0) kind = kVfill;
            else if (name == "\\noindent") kind = kNoindent;
        }
        if (argument) ScanArgument(span, t, end, found);
        if (kind != kNone) {
            found.kind = kind;
            return true;
        }
        // Not converted: the search goes on after it, its text (argument
        // included) is written as plain text.
        at = argument ? found.argEnd : c == '\\' ? AfterWhite(text, t, end) : t;
        // The braced groups right after an unconverted control word are its
        // arguments: they keep their braces ("\frac{a}{b}" stays as it is,
        // where dropping them would leave the undefined "\fracab").
        if (!argument && c == '\\' && t - s > 1 && IsLetter(text[s + 1])) at = AfterGroups(text, at, end);
        // The search has to advance by at least one character, or the loop would find the same
        // token again.
        if (at <= s) at = s + 1;
    }
}

int Qv7Reader::HandleConstruct(Span span, const Found& f, std::size_t& p, std::size_t& end)
{
    const std::string& text = *span.text;
    const std::size_t afterWhite = AfterWhite(text, f.end, end);
    const std::string name = text.substr(f.start, f.end - f.start);
    switch (f.kind) {
    case kDollar:
        if (mathMode_ == 1) {
            // Fonts opened inside the formula must be closed before its dollar. White space after
            // the closing dollar belongs to the text and is kept, while that after an opening one
            // is skipped.
            CloseGroup();
            EnsureHeader();
            Emit("$", 1, 2);
            mathMode_ = 0;
            p = f.end;
        } else {
            HeaderFirst();
            Emit("$", 1, 2);
            mathMode_ = 1;
            PushGroupMark();
            p = afterWhite;
        }
        break;
    case kDisplay:
        if (mathMode_ == 2) {
            CloseGroup();
            EnsureHeader();
            Emit("}}{1}{}{}{}}", 2);
            mathMode_ = 0;
            p = f.end;
        } else {
            HeaderFirst();
            // This leaves three braces open. The closing string above shuts the cell and the row,
            // adds further arguments and then shuts the last brace, so the two strings have to be
            // changed together.
            Emit("\\EQN{6}{1}{}{0}{\\RD{\\CELL{", 2);
            mathMode_ = 2;
            PushGroupMark();
            p = afterWhite;
        }
        break;
    case kOpen:
        // The brace itself is not written. The group is remembered by its fonts and by the output
        // position where a numerator would begin.
        HeaderFirst();
        PushGroupMark();
        if (groupStarts_.size() < kMaxGroupStarts) groupStarts_.push_back(count_);
        p = f.end;
        break;
    case kClose:
        // Fonts opened in a denominator lie inside the fraction, so their braces are written
        // before the fraction's own. "{a\over b}" comes out as "\frac{a}{b}".
        CloseGroup();
        CloseFraction();
        if (groupStarts_.size() > 1) groupStarts_.pop_back();
        p = f.end;
        break;
    case kOver:
        ConvertOver();
        ++pendingFractions_;
        p = afterWhite;
        break;
    case kScript:
        HeaderFirst();
        ConvertScript(span, f);
        p = f.argEnd;
        break;
    case kPrimes: {
        EnsureHeader();
        // Two apostrophes in a row give one superscript, "^{\prime\prime}".
        std::string primes = "^{";
        for (std::size_t i = f.start; i < f.end; ++i) primes += "\\prime";
        Emit(primes + "}", 2);
        p = f.end;
        break;
    }
    case kFont:
        // The header has to be written before the style is added, because WriteParagraphHeader
        // opens every font in the table and would open this one a second time.
        HeaderFirst();
        styles_.push_back({name.substr(1), 1, false, {}});
        Emit("\\QTR{" + name.substr(1) + "}{", 2);
        p = afterWhite;
        break;
    case kHbox: {
        HeaderFirst();
        const std::string braced = text.substr(f.argStart, f.argEnd - f.argStart);
        const bool closed = braced.size() >= 2 && braced.front() == '{' && braced.back() == '}';
        ConvertSymbolBox(closed ? braced.substr(1, braced.size() - 2) : braced, braced);
        p = f.argEnd;
        break;
    }
    case kVbox:
        HeaderFirst();
        // The box's contents are not converted; this word stands in their place.
        Emit("QV7Symbol", 0);
        p = f.argEnd;
        break;
    case kMacro: {
        HeaderFirst();
        const Style* macro = FindMacro(name.substr(1));
        std::string argument;
        if (f.hasArgument) {
            const std::string braced = text.substr(f.argStart, f.argEnd - f.argStart);
            if (!braced.empty() && braced.front() == '{')
                argument = braced.substr(1, braced.size() - (braced.size() >= 2 && braced.back() == '}' ? 2 : 1));
        }
        // The source text handed over includes the command and its argument, since a wrapped macro
        // is written out verbatim.
        const std::size_t sourceEnd = f.hasArgument ? f.argEnd : f.end;
        const Style copy = *macro;  // the table may grow while the expansion converts
        ExpandMacro(copy, name, argument, text.substr(f.start, sourceEnd - f.start));
        p = f.hasArgument ? f.argEnd : afterWhite;
        break;
    }
    case kCenterline:
        HeaderFirst();
        Emit("\\QTO{centerline}{", 2);
        Emit(text.data() + f.start, f.argEnd - f.start, 1);
        Emit("}", 2);
        p = f.argEnd;
        break;
    case kMiss:
        HeaderFirst();
        Emit("\\TeXButton{?}{}", 2);
        p = afterWhite;
        break;
    case kIint:
        EnsureHeader();
        Emit("\\iint", 2);
        // The token covers only the first "\int"; the whole sequence "\int\!\!\int" is 12
        // characters long.
        p = f.start + 12;
        break;
    case kSkip:
        // The rest of the range is dropped with the skip. The paragraph ends only if something was
        // written, so skips ahead of the text do not produce an empty paragraph.
        p = end;
        if (state_ != 0) return kEnded;
        break;
    case kVfill:
        if (!groupMarks_.empty()) {
            if (state_ != 0) {
                CloseGroup();
            } else {
                // Nothing of this paragraph is written yet, so the group's fonts are dropped
                // silently; CloseGroup would start a paragraph just to close them.
                styles_.resize(std::min(styles_.size(), groupMarks_.back()));
                groupMarks_.pop_back();
            }
        }
        phase_ = 3;
        p = f.end;
        return kEnded;
    case kNoindent: p = f.end; break;
    case kComment:
        // The blank is written in mode 2, which makes Emit close the open comment block, so the
        // comment here gets a block of its own.
        if (f.start != 0 && f.onlyWhite && state_ != 0 && blockStart_ >= 0) Emit(" ", 1, 2);
        HeaderFirst();
        Emit(text.data() + f.start + 1, f.end - f.start - 1, 3);
        p = f.end;
        break;
    default: p = f.end; break;
    }
    return 0;
}

// Mode 0 reduces each run of white space to one blank, mode 1 drops carriage returns and zero
// bytes and writes line feeds as CR LF, and mode 2 copies the bytes. Mode 3 treats bytes like mode
// 1 but inside a comment block, which it opens if needed; the other modes close an open block
// first. Bytes beyond the token buffer are dropped, so count_ never exceeds its size.
void Qv7Reader::Emit(const char* bytes, std::size_t n, int mode)
{
    if (blockStart_ >= 0 && mode != 3) CloseCommentBlock();
    const auto put = [this](char c) {
        if (count_ < static_cast<int>(kTokenBufferSize)) out_[count_++] = c;
    };
    if (blockStart_ < 0 && mode == 3) {
        blockStart_ = count_;
        savedJoined_ = lastJoined_;
        for (const char* b = kBlockOpening; *b; ++b) put(*b);
    }
    // Two symbols that touch share their dollars.
    if (join_ && lastJoined_ >= 0 && lastJoined_ == count_ - 1 && n > 0) {
        // The closing dollar already written and the opening one of the new symbol both go: "$\mu
        // $" followed by "$\nu $" becomes "$\mu \nu $".
        --count_;
        ++bytes;
        --n;
    }
    bool white = false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        switch (mode) {
        case 0:
            if (IsWhite(c)) {
                if (!white) put(' ');
                white = true;
                continue;
            }
            white = false;
            put(c);
            break;
        case 1:
        case 3:
            if (c == '\r' || c == 0) break;
            if (c == '\n') {
                put('\r');
                put('\n');
            } else {
                put(c);
            }
            break;
        default: put(c); break;
        }
    }
    // Output that is not a symbol resets this, so symbols with anything between them keep their
    // own dollars.
    lastJoined_ = join_ ? count_ - 1 : -1;
}

void Qv7Reader::CloseCommentBlock()
{
    if (blockStart_ < 0) return;
    const long start = blockStart_;
    blockStart_ = -1;
    const long content = start + static_cast<long>(kBlockOpeningLength);
    bool blank = true;
    for (long i = content; i < count_; ++i)
        if (!IsWhite(out_[i])) blank = false;
    if (blank) {
        // A comment of white space alone is taken back entirely, opening included. Restoring the
        // joining position lets symbols on either side of it still share their dollars.
        count_ = static_cast<int>(start);
        lastJoined_ = savedJoined_;
        return;
    }
    char digits[16];
    // The length counts the bytes as written. A comment " note" with its line feed is stored with
    // CR LF, so 7 goes into the first of the five places.
    const int n = std::snprintf(digits, sizeof digits, "%ld", count_ - content);
    // The opening holds five places for the length.
    std::memcpy(out_ + start + 6, digits, static_cast<std::size_t>(std::min(n, 5)));
    if (count_ < static_cast<int>(kTokenBufferSize)) out_[count_++] = '}';
}

void Qv7Reader::WriteParagraphHeader()
{
    Emit(kParagraphHeader, kHeaderLength, 2);
    for (const Style& style : styles_)
        if (style.tag == 1) Emit("\\QTR{" + style.name + "}{", 2);
}

void Qv7Reader::HeaderFirst()
{
    EnsureHeader();
    state_ = 2;
}

// Every token begins with its paragraph header, also when a construct that
// does not begin paragraphs is the first thing written.
void Qv7Reader::EnsureHeader()
{
    if (state_ == 0) {
        WriteParagraphHeader();
        state_ = 2;
    }
}

void Qv7Reader::PushGroupMark()
{
    // The mark is the size of the style table, so closing the group can tell the fonts opened
    // inside it from those opened before.
    if (groupMarks_.size() < static_cast<std::size_t>(kMaxGroupMarks)) groupMarks_.push_back(styles_.size());
}

void Qv7Reader::CloseGroup()
{
    if (groupMarks_.empty()) return;
    const std::size_t mark = std::min(groupMarks_.back(), styles_.size());
    groupMarks_.pop_back();
    for (std::size_t i = mark; i < styles_.size(); ++i)
        if (styles_[i].tag == 1) {
            EnsureHeader();
            Emit("}", 1, 2);
        }
    // The table is cut only after the loop. If the paragraph had not begun, EnsureHeader has just
    // reopened the fonts still listed, and each brace written above then has its opening.
    styles_.resize(mark);
}

void Qv7Reader::CloseFraction()
{
    if (pendingFractions_ > 0) {
        EnsureHeader();
        Emit("}", 1, 2);
        --pendingFractions_;
    }
}

void Qv7Reader::ConvertOver()
{
    EnsureHeader();
    // The block is closed before any position is taken: moving the output would leave blockStart_
    // pointing at the wrong place, and a blank block shortens the output.
    if (blockStart_ >= 0) CloseCommentBlock();
    // The numerator never reaches into the paragraph header.
    int at = std::max(groupStarts_.back(), kHeaderLength);
    // A group opened in an earlier paragraph has left an offset into that paragraph's output,
    // which may lie beyond what is written now.
    at = std::min(at, count_);
    const int capacity = static_cast<int>(kTokenBufferSize);
    // Eight bytes are the six of "\frac{" inserted here and the two of "}{" that follow.
    if (count_ + 8 <= capacity) {
        std::memmove(out_ + at + 6, out_ + at, static_cast<std::size_t>(count_ - at));
        std::memcpy(out_ + at, "\\frac{", 6);
        count_ += 6;
        if (lastJoined_ >= at) lastJoined_ += 6;
    }
    Emit("}{", 2);
}

void Qv7Reader::ConvertSymbolBox(const std::string& argument, const std::string& braced)
{
    for (const char* form : kSymbolForms) {
        if (argument != form) continue;
        // Inside mathematics the symbol goes in without its dollars, "$\mu $" as "\mu ", since
        // they would end the formula.
        if (mathMode_ != 0) {
            Emit(argument.substr(1, argument.size() - 2), 2);
        } else {
            join_ = true;
            Emit(argument, 2);
            join_ = false;
        }
        return;
    }
    Emit("\\text" + braced, 0);
}

void Qv7Reader::ConvertScript(Span span, const Found& f)
{
    const std::string& text = *span.text;
    // The sign and its brace are written before the group start is recorded, so a fraction is
    // inserted inside the script: "x^{a\over b}" becomes "x^{\frac{a}{b}}".
    Emit(text.data() + f.start, f.argStart + 1 - f.start, 2);
    PushGroupMark();
    if (groupStarts_.size() < kMaxGroupStarts) groupStarts_.push_back(count_);
    // If the input ended inside the argument there is no brace to leave out, and the one written
    // at the end of this method completes the script.
    const bool closed = f.argEnd > f.argStart + 1 && text[f.argEnd - 1] == '}';
    const std::size_t contentEnd = closed ? f.argEnd - 1 : f.argEnd;
    ConvertRange({span.text, false}, f.argStart + 1, contentEnd);
    CloseGroup();
    CloseFraction();
    if (groupStarts_.size() > 1) groupStarts_.pop_back();
    Emit("}", 1, 2);
}

void Qv7Reader::ExpandMacro(const Style& macro, const std::string& command, const std::string& argument, const std::string& source)
{
    if (macro.wrapped) {
        Emit("\\QTO{" + command.substr(1) + "}{", 2);
        Emit(source, 1);
        Emit("}", 1, 2);
        return;
    }
    std::string expansion;
    for (std::size_t i = 0; i < macro.body.size(); ++i) {
        const char c = macro.body[i];
        // A backslash and the character after it are copied as a pair, so "\#" in a body is not
        // taken for the start of "#1".
        if (c == '\\' && i + 1 < macro.body.size()) {
            expansion += c;
            expansion += macro.body[++i];
        } else if (c == '#' && i + 1 < macro.body.size() && macro.body[i + 1] == '1') {
            expansion += argument;
            ++i;
        } else {
            expansion += c;
        }
    }
    // The result is converted as source in turn: "\mB{\mu }" expands to "\hbox{$\mu $}", which
    // ConvertSymbolBox then writes as the symbol. The range is a local string and must not be
    // extended from the file.
    ConvertRange({&expansion, false}, 0, expansion.size());
}

}  // namespace lwinput
