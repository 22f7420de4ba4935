/*
 * Copies TeX text while turning \U{hex} and \UNICODE[..]{hex} escapes into the bytes of a chosen
 * code page, optionally converting \input files and setting the graphicx driver. Run settles
 * options, code page and names, then copies the file whole or passes it to ConvertFile, which
 * fills one RunContext for the document and its sub-documents. ConvertOne opens an input and an
 * OutputFile and lets a FileConverter read, scan and write; an \input leads back into ConvertOne,
 * so conversion recurses with the context's cache and open-input list shared. The target is
 * replaced only by Commit, after Convert has returned 1. Results are 1 for success and 0 for
 * failure, but Run also returns 0 after printing the usage.
 */
#include "MultibyteConverter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

#include "AsciiText.h"
#include "platform/codepage/CodePage.h"
#include "platform/fs/FileSystem.h"

namespace mbconvert {
namespace {

// The least that one read asks for; ReadMore asks for more once the held text has outgrown it.
constexpr std::size_t kReadChunk = 256 * 1024;
// Output collects in the converter's buffer until it reaches this size, then goes out in one call.
constexpr std::size_t kWriteChunk = 64 * 1024;

using asciitext::IsLetter;
// Control characters count as blank too, whatever the locale says.
bool IsBlank(unsigned char c) { return c <= 32; }

// The result points into the caller's text and must not outlive it. Text made only of blanks gives
// an empty view.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// An argument's text without its comments: a "%" that no backslash escapes
// runs to and including its line feed.
std::string WithoutComments(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The backslash and the byte after it are copied as a pair, so "\%" starts no comment.
        if (c == '\\' && i + 1 < text.size()) {
            result.push_back(c);
            result.push_back(text[++i]);
        } else if (c == '%') {
            const std::size_t end = text.find('\n', i);
            // A comment without a line feed reaches to the end of the argument, so nothing after
            // it is kept.
            if (end == std::string_view::npos) break;
            // The loop's own increment steps over the line feed: "a%b", a line feed and "c" give
            // "ac".
            i = end;
        } else {
            result.push_back(c);
        }
    }
    return result;
}

// Reads the leading number and ignores what follows: "12x" gives 12, and text without a number
// gives 0. Values outside the range of int stop at its limits.
int ToInt(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::string ErrorText(int error) { return std::strerror(error); }

// Zero and negative code pages have no lead bytes; testing the sign first keeps a negative number
// from being cast to a large unsigned one.
bool IsLeadByte(unsigned char byte, int codePage) { return codePage > 0 && lwp::IsDbcsLeadByte(byte, static_cast<unsigned>(codePage)); }

// The native path of a name from the command line or a document.
std::optional<std::string> NativePath(const std::string& path)
{
    // An empty name has no path, and callers handle the missing result like a file that cannot be
    // opened.
    if (path.empty()) return std::nullopt;
    return lwp::ToNativePath(path);
}

// Compares device and inode, so two spellings of a path, or a link and its target, count as one
// file. When either file cannot be examined the answer is false, which lets a target that does not
// exist yet pass.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The output of one conversion: a temporary file beside the target that
// replaces the target only when everything was written.
class OutputFile {
public:
    // After a successful Commit nothing is left to do here; on every other way out, exceptions
    // included, this removes the temporary file.
    ~OutputFile() { Discard(); }

    bool Open(const std::string& target, bool unbuffered)
    {
        // This name stays in use when realpath fails, as it does for a target that does not exist
        // yet.
        target_ = target;
        // Replace the file a symbolic link points to, not the link.
        if (char* resolved = ::realpath(target.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
        struct stat status;
        if (::stat(target_.c_str(), &status) == 0) {
            // mkstemp creates its file readable by the owner alone, so the permissions of the file
            // being replaced are remembered here and applied in Commit.
            mode_ = status.st_mode & 07777;
        } else {
            // The mask can only be read by setting it, so it is put back at once. With a mask of
            // 022 a new file gets mode 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode_ = 0666 & ~mask;
        }
        // mkstemp overwrites the six X in place, after which temp_ holds the real name that Commit
        // renames and Discard removes.
        temp_ = target_ + ".~XXXXXX";
        const int fd = ::mkstemp(temp_.data());
        if (fd < 0) {
            error_ = errno;
            // No file was created, so the name is dropped to keep Discard from unlinking anything.
            temp_.clear();
            return false;
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            // errno is saved before close can change it. Without a stream the descriptor has to be
            // closed by hand; Discard then only removes the file.
            error_ = errno;
            ::close(fd);
            Discard();
            return false;
        }
        // setvbuf has to come before any other operation on the stream.
        if (unbuffered) std::setvbuf(file_, nullptr, _IONBF, 0);
        return true;
    }

    bool Write(const char* data, std::size_t length)
    {
        if (!file_) return false;
        if (std::fwrite(data, 1, length, file_) == length) return true;
        error_ = errno;
        return false;
    }

    // Flushes, closes and renames over the target.
    bool Commit()
    {
        if (!file_) return false;
        // The order matters: fflush hands the buffered bytes to the system before fsync forces
        // them to disk, and the mode is set before the rename, so the target never shows up with
        // the temporary file's narrower permissions. The first failure skips the remaining steps.
        bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0 && ::fchmod(::fileno(file_), mode_) == 0;
        if (!ok) error_ = errno;
        // fclose stands on the left of && so that the stream is closed even when an earlier step
        // failed.
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (ok && !lwp::ReplaceFile(temp_, target_)) {
            // ReplaceFile is only tested for success here, so a fixed code supplies the text that
            // the caller reports.
            error_ = EACCES;
            ok = false;
        }
        // After the rename the temporary name is gone; clearing it makes the Discard below leave
        // the file system alone.
        if (ok) temp_.clear();
        Discard();
        return ok;
    }

    // Can be called repeatedly: both members are reset, so a second call finds nothing to close or
    // remove.
    void Discard()
    {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    int Error() const { return error_; }

private:
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    mode_t mode_ = 0644;
    // The errno of a failed step, kept because later calls may overwrite the global one.
    int error_ = 0;
};

// What every file of one run shares.
struct RunContext {
    Reporter& reporter;
    int codePage;
    unsigned flags;  // the settings' flags
    // The text that replaces an escape with no conversion. No value means the escape is copied; an
    // empty string is a value and removes it.
    std::optional<std::string> unconverted;
    // Inserted before the extension of a sub-document's name, both on disk and in the rewritten
    // \input.
    std::string modifier;
    std::optional<std::string> driver;
    // Set once from the top document. Relative \input names at every depth start from here, not
    // from the folder of the sub-document that contains them.
    std::string inputFolder;
    std::string outputFolder;
    // Used as a stack: ConvertOne pushes a path before converting and pops it afterwards, so it
    // lists the current file and those that led to it.
    std::vector<std::string> openInputs;  // native paths being converted
    // Conversions already made: one unit, or a surrogate pair as
    // high << 16 | low; an empty text marks a character that does not convert.
    std::unordered_map<std::uint32_t, std::string> converted;
    // Indexed by byte value for FindEscape; 0 marks a byte that can be stepped over singly.
    std::array<unsigned char, 256> classes{};  // 1 "\" and "%", 2 lead bytes

    RunContext(Reporter& r, int cp) : reporter(r), codePage(cp)
    {
        classes['\\'] = 1;
        classes['%'] = 1;
        // Starting at 0x80 leaves the two entries set above untouched.
        for (int b = 0x80; b < 256; ++b) {
            if (IsLeadByte(static_cast<unsigned char>(b), cp)) classes[b] = 2;
        }
    }
};

// Declared early because FileConverter::Input and ConvertOne call each other.
int ConvertOne(RunContext& context, const std::string& input, const std::string& output, unsigned flags);

// The result of looking for a bracketed argument. kFound fills the extent, kAbsent means the
// sequence has no such argument, and kOpen means the held text ended too soon: the caller must
// return false and be run again with more input.
enum class Argument { kFound, kAbsent, kOpen };

struct Extent {
    std::size_t begin = 0;  // the opening bracket
    std::size_t end = 0;  // after the closing bracket
};

// Converts one opened file: the held text is scanned piece by piece and
// written through the output file.
class FileConverter {
public:
    // Only references to the context, the output and the name are kept, so they must outlive the
    // converter. The flags are a copy: what this file adds to them, such as kInBody, does not
    // reach the file that includes it.
    FileConverter(RunContext& context, std::FILE* input, OutputFile& output, unsigned flags, const std::string& inputName)
        : context_(context), input_(input), output_(output), flags_(flags), inputName_(inputName)
    {}

    // Each turn reads a chunk, scans up to the last complete line, then drops what was handled. An
    // argument that is still open simply stays at the front of the held text for the next turn.
    int Convert()
    {
        const std::string header = HeaderLine(context_.codePage);
        // Flushing the header at once makes an output that cannot be written fail before any input
        // is read.
        if (!Write(header.data(), header.size()) || !Flush()) return 0;
        bool firstLine = true;
        for (;;) {
            if (!(flags_ & kInputEnded) && !ReadMore()) return 0;
            // The CR LF form of the header is one byte longer than the header, so the comparison
            // waits until more than that is held or the input has ended. Nothing is scanned before
            // it is made.
            if (firstLine && (held_.size() > header.size() + 1 || (flags_ & kInputEnded))) {
                firstLine = false;
                SkipOwnHeader(header);
            }
            const bool ended = (flags_ & kInputEnded) != 0;
            if (ended) {
                limit_ = held_.size();
            } else {
                const std::size_t newline = held_.rfind('\n');
                // Stopping after the last line feed keeps the end of a read from cutting a name or
                // a multibyte character in two: for "ab", a line feed and "cd" the limit is 3.
                // With no complete line past pos_, the limit equals pos_ and Scan is not called.
                limit_ = (newline == std::string::npos || newline < pos_) ? pos_ : newline + 1;
            }
            if (!firstLine && limit_ > pos_) Scan();
            if (!writeOk_) return 0;
            // Once the input has ended no argument is answered with kOpen, so Scan gets to the end
            // of the held text and the loop finishes here.
            if (ended && pos_ >= held_.size()) break;
            // The lines must be counted before the erase, since positions start again from 0 after
            // it and LineOf relies on this total.
            linesDone_ += static_cast<int>(std::count(held_.begin(), held_.begin() + pos_, '\n'));
            held_.erase(0, pos_);
            pos_ = 0;
        }
        // A high surrogate that nothing completed is kept as an escape.
        FlushPendingSurrogate();
        return writeOk_ && Flush() ? 1 : 0;
    }

private:
    // Returns false only for a read error, which is reported here. Reaching the end is a success
    // that sets kInputEnded.
    bool ReadMore()
    {
        const std::size_t had = held_.size();
        // While an argument stays open the held text grows; reading as much
        // again as is held keeps the rescans of it linear in all.
        const std::size_t chunk = std::max(kReadChunk, had);
        // The string is first enlarged to give fread room, then cut back to the bytes that
        // arrived.
        held_.resize(had + chunk);
        const std::size_t got = std::fread(held_.data() + had, 1, chunk, input_);
        held_.resize(had + got);
        if (got < chunk) {
            if (std::ferror(input_)) {
                context_.reporter.Error("cannot read \"%s\": %s", inputName_.c_str(), ErrorText(errno).c_str());
                return false;
            }
            if (std::feof(input_)) flags_ |= kInputEnded;
        }
        return true;
    }

    // A file converted before begins with the header of this run: it is
    // not copied a second time (a header ending in CR LF counts too).
    void SkipOwnHeader(const std::string& header)
    {
        // The header contains the code page, so one written for another code page does not match
        // and is copied like any other comment line.
        if (held_.compare(0, header.size(), header) == 0) {
            pos_ = header.size();
            return;
        }
        const std::string crlf = header.substr(0, header.size() - 1) + "\r\n";
        if (held_.compare(0, crlf.size(), crlf) == 0) pos_ = crlf.size();
    }

    // A true result may only mean that the text is in the buffer. A failure can surface at a later
    // flush, which is why Scan and Convert test writeOk_ instead of each call's result.
    bool Write(const char* data, std::size_t length)
    {
        if (!writeOk_) return false;
        buffer_.append(data, length);
        if (buffer_.size() >= kWriteChunk || (context_.flags & kNoBuffering)) return Flush();
        return true;
    }
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Copies held text from "from" up to but not including "to".
    bool Copy(std::size_t from, std::size_t to) { return Write(held_.data() + from, to - from); }

    // A failed write is reported once: writeOk_ then stays false and every later Write or Flush
    // returns early.
    bool Flush()
    {
        if (!writeOk_) return false;
        if (!buffer_.empty() && !output_.Write(buffer_.data(), buffer_.size())) {
            writeOk_ = false;
            context_.reporter.Error("cannot write the output of \"%s\": %s", inputName_.c_str(), ErrorText(output_.Error()).c_str());
        }
        buffer_.clear();
        return writeOk_;
    }

    // Lines count from 1: with 10 lines already dropped and two line feeds before the position,
    // the answer is 13. The position is an index into the text held now, so it must be used before
    // Convert erases that text.
    int LineOf(std::size_t position) const
    {
        return linesDone_ + 1 + static_cast<int>(std::count(held_.begin(), held_.begin() + position, '\n'));
    }

    // The next "\" or "%" from the scan position, trail bytes skipped.
    std::size_t FindEscape(std::size_t from) const
    {
        const auto& classes = context_.classes;
        const char* text = held_.data();
        std::size_t i = from;
        while (i < limit_) {
            const unsigned char kind = classes[static_cast<unsigned char>(text[i])];
            if (kind == 0) {
                ++i;
            } else if (kind == 1) {
                return i;
            } else {
                // Lead and trail byte are passed together, because a trail byte may have the value
                // of a backslash: in code page 932 the bytes 0x95 0x5C are one character.
                i += 2;
            }
        }
        // A lead byte just before the limit can carry i one past it, so the limit itself is
        // returned.
        return limit_;
    }

    void Scan()
    {
        while (pos_ < limit_ && writeOk_) {
            const std::size_t at = FindEscape(pos_);
            if (at > pos_) {
                // Ordinary text after a high surrogate means that no low one can complete it, so
                // it must be written before this text to keep the order.
                FlushPendingSurrogate();
                Copy(pos_, std::min(at, limit_));
                pos_ = std::min(at, limit_);
            }
            if (pos_ >= limit_) break;
            if (held_[pos_] == '%') {
                // A comment is copied whole, so escapes inside it are not converted. It leaves a
                // pending high surrogate alone, and an escape straight after the comment can still
                // complete the pair.
                const void* newline = std::memchr(held_.data() + pos_, '\n', limit_ - pos_);
                const std::size_t end = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - held_.data()) + 1 : limit_;
                Copy(pos_, end);
                pos_ = end;
                continue;
            }
            // pos_ still points at the backslash, so the next Scan takes up the same sequence
            // again with more text. Handlers must therefore return false before they move pos_ or
            // write their own output.
            if (!ControlSequence()) break;  // an argument is still open
        }
    }

    // The end of the control sequence whose backslash is at "at".
    std::size_t NameEnd(std::size_t at) const
    {
        std::size_t i = at + 1;
        if (i >= limit_) return i;
        const unsigned char first = static_cast<unsigned char>(held_[i]);
        if (IsLetter(first) || first == '@') {
            // A name that begins with a letter stops at "@"; one that begins with "@" takes both
            // letters and "@". A star after either kind belongs to the name.
            const bool at_sign = first == '@';
            while (i < limit_) {
                const unsigned char c = static_cast<unsigned char>(held_[i]);
                if (!(IsLetter(c) || (at_sign && c == '@'))) break;
                ++i;
            }
            if (i < limit_ && held_[i] == '*') ++i;
            return i;
        }
        // A control character such as a line feed is not part of the name. The sequence is then
        // the bare backslash, and the character is scanned as ordinary text.
        if (first < 32) return i;
        // A lead byte takes its trail byte along, which may be a backslash.
        if (IsLeadByte(first, context_.codePage) && i + 2 <= limit_) return i + 2;
        return i + 1;
    }

    // Going through NameEnd compares the whole name, so "\Upsilon" is not mistaken for an escape
    // although it begins with "\U".
    bool IsEscapeAt(std::size_t at) const
    {
        if (at + 1 >= limit_ || held_[at] != '\\' || held_[at + 1] != 'U') return false;
        const std::size_t end = NameEnd(at);
        const std::string_view name(held_.data() + at + 1, end - at - 1);
        return name == "U" || name == "UNICODE";
    }

    // Running out of text is final only when the input has ended. "inside" tells that a bracket
    // was opened; truncated_ then records the loss so that Escape can report it.
    Argument AtEnd(bool inside)
    {
        if (!(flags_ & kInputEnded)) return Argument::kOpen;
        if (inside) truncated_ = true;
        return Argument::kAbsent;
    }

    Argument FindArgument(std::size_t from, char open, char close, Extent& extent)
    {
        truncated_ = false;
        std::size_t i = from;
        for (;;) {
            if (i >= limit_) return AtEnd(false);
            const unsigned char c = static_cast<unsigned char>(held_[i]);
            // Bytes from 128 up are passed over like blanks between a name and its bracket.
            if (c <= 32 || c >= 128) {
                ++i;
                continue;
            }
            if (c == '%') {
                // A comment that begins with this marker is not skipped: it ends the search, and
                // the sequence counts as having no argument.
                if (held_.compare(i, 9, "%WYRMACRO") == 0) return Argument::kAbsent;
                const std::size_t newline = held_.find('\n', i);
                if (newline == std::string::npos || newline >= limit_) return AtEnd(false);
                i = newline + 1;
                continue;
            }
            if (c != static_cast<unsigned char>(open)) return Argument::kAbsent;
            break;
        }
        extent.begin = i;
        int depth = 0;
        for (; i < limit_; ++i) {
            const char c = held_[i];
            // The byte after a backslash is skipped, so "\{" and "\}" do not change the depth.
            if (c == '\\') {
                ++i;
            } else if (c == '%') {
                const std::size_t newline = held_.find('\n', i);
                if (newline == std::string::npos || newline >= limit_) break;
                // A comment inside the argument is passed over, and brackets in it do not count.
                i = newline;
            } else if (c == open) {
                ++depth;
            } else if (c == close && --depth == 0) {
                // The depth returns to 0 only at the matching bracket: for "{a{b}c}" it goes 1, 2,
                // 1, 0, and the end lies after the last brace.
                extent.end = i + 1;
                return Argument::kFound;
            }
        }
        return AtEnd(true);
    }

    // Takes only an extent that was found, which holds at least its two brackets, so the length
    // cannot go below 0. The view is valid until held_ changes.
    std::string_view Inside(const Extent& extent) const
    {
        return std::string_view(held_.data() + extent.begin + 1, extent.end - extent.begin - 2);
    }

    // Handles the control sequence at the scan position; false when its
    // argument is still open and more input is needed.
    bool ControlSequence()
    {
        const std::size_t at = pos_;
        const std::size_t end = NameEnd(at);
        const std::string_view name(held_.data() + at + 1, end - at - 1);
        // The two escapes are handled before the flush below, because Escape itself decides
        // whether a pending high surrogate gets its second half.
        if (name == "U") return Escape(at, end, false);
        if (name == "UNICODE") return Escape(at, end, true);
        FlushPendingSurrogate();
        if (name == "input") return Input(at, end);
        if (name == "begin") return Begin(at, end);
        const bool escapeFollows = IsEscapeAt(end);
        if (name == "usepackage" && !escapeFollows) return UsePackage(at, end);
        Copy(at, end);
        // Keeps the converted character from joining the name.
        if (escapeFollows && end > at + 1) Write(" ", 1);
        pos_ = end;
        return true;
    }

    // The 16-bit value of the hexadecimal digits that end the argument; 0
    // when there are none or they do not fit in 16 bits.
    static std::uint32_t EscapeValue(std::string_view argument)
    {
        std::string text;
        if (argument.find('%') != std::string_view::npos) {
            // The stripped copy lives in "text", declared outside this block, because the views
            // below point into it.
            text = WithoutComments(argument);
            argument = text;
        }
        const std::string_view trimmed = Trim(argument);
        // Digits are collected backwards from the end, so whatever stands before them is ignored:
        // "U+00E9" and "0x00e9" both give 233.
        std::size_t start = trimmed.size();
        while (start > 0 && std::isxdigit(static_cast<unsigned char>(trimmed[start - 1]))) --start;
        std::uint32_t value = 0;
        for (std::size_t i = start; i < trimmed.size(); ++i) {
            const char c = trimmed[i];
            // Setting bit 0x20 turns a capital into its small letter, so "E" and "e" both give 14.
            const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * 16 + static_cast<std::uint32_t>(digit);
            // Testing after each digit stops long before 32 bits overflow: "1F600" is refused at
            // its fifth digit.
            if (value > 0xFFFF) return 0;
        }
        return value;
    }

    // Finds the argument, then writes the converted bytes, the replacement text or the original
    // escape. With UTF-8 a high surrogate is held back until what follows shows whether a low one
    // completes it.
    bool Escape(std::size_t at, std::size_t nameEnd, bool unicodeForm)
    {
        std::size_t end = nameEnd;
        Extent extent;
        if (unicodeForm) {
            Extent options;
            const Argument optional = FindArgument(end, '[', ']', options);
            if (optional == Argument::kOpen) return false;
            if (optional == Argument::kFound) end = options.end;
            // A "[" that is never closed is reported here, since the search for "{" resets the
            // flag.
            if (truncated_) ReportTruncated(at);
        }
        const Argument argument = FindArgument(end, '{', '}', extent);
        if (argument == Argument::kOpen) return false;
        if (truncated_) ReportTruncated(at);
        if (argument == Argument::kFound) end = extent.end;
        // All the text needed is present, so the escape counts as handled from here on, whether or
        // not it converts.
        pos_ = end;

        const std::uint32_t value = argument == Argument::kFound && context_.codePage != kInvalidCodePage ? EscapeValue(Inside(extent)) : 0;
        // Zero covers a missing argument, one without final hex digits, one above 0xFFFF and an
        // invalid code page. A written 0 ends here too, so no null character is produced.
        if (value == 0) {
            FlushPendingSurrogate();
            Unconverted(at, end);
            return true;
        }
        // Surrogates are paired for UTF-8 only; with any other code page each unit is converted by
        // itself.
        if (context_.codePage == static_cast<int>(lwp::kCodePageUtf8)) {
            const bool high = value >= 0xD800 && value <= 0xDBFF;
            const bool low = value >= 0xDC00 && value <= 0xDFFF;
            if (pendingHigh_ != 0 && low) {
                // Both halves fit in one key: D83D followed by DE00 gives 0xD83DDE00, which cannot
                // collide with a single unit.
                const std::uint32_t pair = pendingHigh_ << 16 | value;
                pendingHigh_ = 0;
                if (!WriteConverted(pair)) {
                    WriteLoneSurrogate(pair >> 16);
                    WriteLoneSurrogate(value);
                }
                return true;
            }
            FlushPendingSurrogate();
            if (high) {
                // Nothing is written yet; the next escape, other text or the end of the file
                // settles it.
                pendingHigh_ = value;
                return true;
            }
            if (low) {
                WriteLoneSurrogate(value);
                return true;
            }
        } else {
            FlushPendingSurrogate();
        }
        if (!WriteConverted(value)) Unconverted(at, end);
        return true;
    }

    void ReportTruncated(std::size_t at)
    {
        // Cleared so that the same loss is not reported again.
        truncated_ = false;
        context_.reporter.Error("%s:%d: the escape's argument is not closed before the end of the file; copied as "
                                "it stands",
                                inputName_.c_str(), LineOf(at));
    }

    void Unconverted(std::size_t at, std::size_t end)
    {
        if (context_.unconverted) {
            Write(*context_.unconverted);
        } else {
            Copy(at, end);
        }
    }

    // The escape's own text may already have been erased from held_, so it is rebuilt from the
    // value: a lone \UNICODE{D83D} comes out as \U{d83d}.
    void WriteLoneSurrogate(std::uint32_t value)
    {
        if (context_.unconverted) {
            Write(*context_.unconverted);
            return;
        }
        char text[16];
        const int n = std::snprintf(text, sizeof text, "\\U{%x}", value);
        Write(text, static_cast<std::size_t>(n));
    }

    // Does nothing when no surrogate waits. It has to run before other text is written, or the
    // surrogate would end up after that text.
    void FlushPendingSurrogate()
    {
        if (pendingHigh_ == 0) return;
        const std::uint32_t value = pendingHigh_;
        pendingHigh_ = 0;
        WriteLoneSurrogate(value);
    }

    // Writes the bytes of one unit or of a surrogate pair (high << 16 |
    // low); false when the code page has no acceptable bytes for it.
    bool WriteConverted(std::uint32_t key)
    {
        auto found = context_.converted.find(key);
        // Failures are stored too, as empty texts, so a character is put to the platform
        // conversion only once in a run, sub-documents included.
        if (found == context_.converted.end()) { found = context_.converted.emplace(key, ConvertUnits(key)).first; }
        if (found->second.empty()) return false;
        Write(found->second);
        return true;
    }

    std::string ConvertUnits(std::uint32_t key) const
    {
        char16_t units[2];
        int count = 0;
        // A key above 0xFFFF is a pair, and its high half must come first.
        if (key > 0xFFFF) units[count++] = static_cast<char16_t>(key >> 16);
        units[count++] = static_cast<char16_t>(key & 0xFFFF);
        const unsigned codePage = static_cast<unsigned>(context_.codePage);
        // For the two code pages excluded here the conversion is not asked about default
        // characters, so usedDefault stays false and only the later checks can refuse the result.
        const bool askDefault = codePage != 65000 && codePage != lwp::kCodePageUtf8;
        char bytes[10];
        bool usedDefault = false;
        const int n = lwp::WideToMultiByteBestFit(codePage, units, count, bytes, 10, askDefault ? &usedDefault : nullptr);
        if (n <= 0 || usedDefault) return {};
        // Without kBestFit the bytes are converted back, and a single unit that returns as a
        // different one is refused. If 0x100 became "A", it would come back as 0x41 and count as
        // not convertible.
        if (!(context_.flags & kBestFit)) {
            char16_t back[2] = {};
            const int m = lwp::MultiByteToWide(codePage, bytes, n, back, 2);
            if (m <= 0) return {};
            if (count == 1 && m == 1 && back[0] != units[0]) return {};
            if (count == 2 && m == 2 && back[0] != units[0] && back[1] != units[1]) return {};
        }
        return std::string(bytes, static_cast<std::size_t>(n));
    }

    bool Begin(std::size_t at, std::size_t nameEnd)
    {
        Extent extent;
        const Argument argument = FindArgument(nameEnd, '{', '}', extent);
        if (argument == Argument::kOpen) return false;
        const std::size_t end = argument == Argument::kFound ? extent.end : nameEnd;
        // The word is looked for anywhere in the argument. From here on Input may convert
        // sub-documents; an \input before this point is copied.
        if (argument == Argument::kFound && Inside(extent).find("document") != std::string_view::npos) { flags_ |= kInBody; }
        Copy(at, end);
        pos_ = end;
        return true;
    }

    bool Input(std::size_t at, std::size_t nameEnd)
    {
        Extent extent;
        const Argument argument = FindArgument(nameEnd, '{', '}', extent);
        if (argument == Argument::kOpen) return false;
        const std::size_t end = argument == Argument::kFound ? extent.end : nameEnd;
        pos_ = end;
        std::string name;
        // Trim returns a view into the temporary made by WithoutComments, so it is copied into a
        // string before that temporary goes away.
        if (argument == Argument::kFound) name = std::string(Trim(WithoutComments(Inside(extent))));
        if (name.empty() || !(flags_ & kSubDocuments) || !(flags_ & kInBody)) {
            Copy(at, end);
            return true;
        }
        Reporter& reporter = context_.reporter;
        // Slashes are unified first because IsAbsoluteName recognises a drive only in the form
        // "c:/".
        name = SlashPath(name, context_.codePage);
        const bool absolute = IsAbsoluteName(name);
        const std::string input = absolute ? name : context_.inputFolder + name;
        const std::string output = BuildName(absolute ? std::string() : context_.outputFolder, name, context_.modifier);
        // The name for the text leaves out the output folder. With modifier "932", "ch/a.tex" is
        // written to "ch/a932.tex" under that folder and the document says \input{ch/a932.tex}.
        const std::string written = BuildName(std::string(), name, context_.modifier);
        if (output.empty() || written.empty()) {
            reporter.log.Message("Convert: ProcessInputFile failed to specify New input name!!!!\n");
            Copy(at, end);
            return true;
        }
        reporter.log.Message("Convert: calling ProcessInputFile\n");
        reporter.log.Message("Main: calling Convert\n");
        // kInputEnded describes this file's reading, so it is cleared for the new one. kInBody is
        // passed on because a sub-document normally has no \begin{document} of its own.
        const int result = ConvertOne(context_, input, output, (flags_ & ~kInputEnded) | kInBody | kSubDocument);
        reporter.log.Message("Main: Convert returned: %d\n", result);
        // A sub-document that fails does not fail this file: the \input keeps pointing at the
        // unconverted original.
        if (result != 1) {
            reporter.log.Message("Convert: ProcessInputFile failed!!!!\n");
            reporter.Error("%s:%d: the sub-document \"%s\" was not converted; its \\input is kept", inputName_.c_str(), LineOf(at),
                           name.c_str());
            Copy(at, end);
            return true;
        }
        reporter.log.Message("Convert: ProcessInputFile OK!!!!!!\n");
        Write("\\input{");
        Write(written);
        Write("}");
        return true;
    }

    // The comparison is exact and case-sensitive, so the caller trims the option first.
    static bool IsDriverName(std::string_view option)
    {
        static constexpr std::string_view kDrivers[] = {
            "vtex",    "xdvi",    "dvips",   "emtex",   "oztex",    "wyrdvi",   "dvipdf",   "dviwin",   "pdftex",   "truetex",
            "dvipdfm", "pctex32", "pctexhp", "pctexps", "dvipsnam", "dvipsone", "dviwindo", "pctexwin", "textures",
        };
        return std::find(std::begin(kDrivers), std::end(kDrivers), option) != std::end(kDrivers);
    }

    bool UsePackage(std::size_t at, std::size_t nameEnd)
    {
        std::size_t end = nameEnd;
        Extent options;
        const Argument optional = FindArgument(end, '[', ']', options);
        if (optional == Argument::kOpen) return false;
        if (optional == Argument::kFound) end = options.end;
        Extent package;
        const Argument argument = FindArgument(end, '{', '}', package);
        if (argument == Argument::kOpen) return false;
        if (argument == Argument::kFound) end = package.end;
        pos_ = end;
        if (!context_.driver || argument != Argument::kFound || Trim(Inside(package)) != "graphicx") {
            Copy(at, end);
            return true;
        }
        // The chosen driver goes first and other known drivers are dropped. With driver
        // "dvipdfmx", "[dvips,draft]{graphicx}" becomes "[dvipdfmx,draft]{graphicx}".
        std::string text = "\\usepackage[" + *context_.driver;
        if (optional == Argument::kFound && !Inside(options).empty()) {
            std::string_view rest = Inside(options);
            for (;;) {
                const std::size_t comma = rest.find(',');
                const std::string_view option = Trim(rest.substr(0, comma));
                if (!IsDriverName(option)) {
                    text += ',';
                    text += option;
                }
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
        text += "]{graphicx}";
        Write(text);
        return true;
    }

    RunContext& context_;
    std::FILE* input_;
    OutputFile& output_;
    unsigned flags_;
    const std::string& inputName_;
    // Input that was read but not yet dropped; pos_, limit_ and all extents are indexes into it.
    std::string held_;
    // The next byte to handle. Text before it has been dealt with and is erased at the end of the
    // turn.
    std::size_t pos_ = 0;
    // The end of the text that may be scanned; what lies beyond is an incomplete line.
    std::size_t limit_ = 0;
    int linesDone_ = 0;
    std::string buffer_;
    // Once false it stays false, which ends both Scan and Convert.
    bool writeOk_ = true;
    bool truncated_ = false;
    // Zero means that none is waiting, which is unambiguous because a high surrogate is at least
    // 0xD800.
    std::uint32_t pendingHigh_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

int ConvertOne(RunContext& context, const std::string& input, const std::string& output, unsigned flags)
{
    Reporter& reporter = context.reporter;
    const std::optional<std::string> inputPath = NativePath(input);
    std::unique_ptr<std::FILE, FileCloser> in(inputPath ? std::fopen(inputPath->c_str(), "rb") : nullptr);
    struct stat status;
    // Opening a directory for reading can succeed, so it is refused here. errno is set after the
    // reset because closing the file may change it.
    if (in && (::fstat(::fileno(in.get()), &status) != 0 || S_ISDIR(status.st_mode))) {
        in.reset();
        errno = EISDIR;
    }
    if (!in) {
        // Saved first, since writing to the log opens a file and may change errno.
        const int error = errno;
        reporter.log.Message("OpenStreams: FAILED to open Input File: %s\n", input.c_str());
        reporter.Error("cannot open the input file \"%s\": %s", input.c_str(), inputPath ? ErrorText(error).c_str() : "no such path");
        return 0;
    }
    // With links resolved, a file reached under two names is still recognised in openInputs. If
    // that fails, the plain path is used.
    char* resolved = ::realpath(inputPath->c_str(), nullptr);
    const std::string inputReal = resolved ? resolved : *inputPath;
    std::free(resolved);
    // Stops loops such as a.tex reading b.tex, which reads a.tex. Only files still being converted
    // are listed, so a document may input the same file twice in a row.
    if (std::find(context.openInputs.begin(), context.openInputs.end(), inputReal) != context.openInputs.end()) {
        reporter.Error("\"%s\" inputs itself; it is not converted again", input.c_str());
        return 0;
    }

    const std::optional<std::string> outputPath = NativePath(output);
    if (!outputPath) {
        reporter.log.Message("OpenStreams: FAILED to open output File: %s\n", output.c_str());
        reporter.Error("cannot write the output file \"%s\": no such path", output.c_str());
        return 0;
    }
    // Writing over a file that is being read would lose it.
    bool overInput = SameFile(*inputPath, *outputPath);
    for (const std::string& open : context.openInputs) overInput = overInput || SameFile(open, *outputPath);
    if (overInput) {
        reporter.log.Message("OpenStreams: FAILED to open output File: %s\n", output.c_str());
        reporter.Error("the output file \"%s\" is an input of this conversion; nothing written", output.c_str());
        return 0;
    }
    OutputFile out;
    if (!out.Open(*outputPath, (context.flags & kNoBuffering) != 0)) {
        reporter.log.Message("OpenStreams: FAILED to open output File: %s\n", output.c_str());
        reporter.Error("cannot write the output file \"%s\": %s", output.c_str(), ErrorText(out.Error()).c_str());
        return 0;
    }

    context.openInputs.push_back(inputReal);
    FileConverter converter(context, in.get(), out, flags, input);
    int result = 0;
    try {
        result = converter.Convert();
    } catch (...) {
        // The entry is removed on this way out too, so the list keeps matching the actual nesting.
        context.openInputs.pop_back();
        throw;
    }
    context.openInputs.pop_back();
    // Without a successful Commit the target keeps its old content, and the destructor of "out"
    // removes the temporary file.
    if (result == 1 && !out.Commit()) {
        reporter.Error("cannot write the output file \"%s\": %s", output.c_str(), ErrorText(out.Error()).c_str());
        result = 0;
    }
    return result;
}

// Each entry carries its own line feed, as PrintUsage adds none.
constexpr const char* kUsage[] = {
    "mbconvert: Converts \\U{xxxx} into multibyte relative to given codepage\n",
    ("Usage:  mbconvert -cp \"codepage\" -nb -log \"logfile\" -upl [0..4] -ubf -i \"input\" -o \"output\" -m "
     "\"modifer\"\n"),
    "Usage:  -cp \"codepage\"  Set the codepage used in conversion. Defaults to ANSI codepage.\n",
    "Usage:  -nb  turn off I/O buffering in the output stream.\n",
    "Usage:  -i \"input\"   Read from \"input\"\n",
    "Usage:  -o \"output\"  Write to \"output\"\n",
    "Usage:  -m \"modifier\"  used to modifer file names.\n",
    "Usage:  -log logfile \n",
    "Usage:  -upl [0..4] is used to determine the fate of unconverted \\U macros.\n",
    "        0  Default\n",
    "        1  pass through -- the default\n",
    "        2  replace with black square\n",
    "        3  replace with \"?\"\n",
    "        4  remove them \n",
    "Usage:  -ivcpb [0..2] Invalid codepage behavior. - determine processing when\n",
    "        codepage is invalid on the current system.\n",
    "        0  Default behavior, which is to use the current active (ansi) codepage.\n",
    "        1  Set codepage to 0xffffffff (invalid codepage), processes the input file.\n",
    "        2  Copies the input file to the output file without processing the input file.\n",
    "Usage:  -psd Process subdocument(\\input).\n",
    "Usage:  -ubf When converting to try to \"best fit\" unicode value.\n",
    "        For example: unicode char 0x100 (A with Macron accent) could be \"best fit\" to \"A\".\n",
    "Usage:  -gfxd \"driver\" will force graphicx driver to be \"driver\",\n",
    "        in particular, this could be used when scripting for dvipdfmx\n",
    "Example: mbconvert -cp 932 -i \"c:\\directory name\\a.tex\" -o b.tex\n",
};

}  // namespace

// The file is opened for appending and closed again with each message, so what was logged is
// already in the file if the program stops later.
void Log::Message(const char* format, ...)
{
    if (path_.empty()) return;
    const std::optional<std::string> native = NativePath(path_);
    std::FILE* file = native ? std::fopen(native->c_str(), "ab") : nullptr;
    if (!file) {
        // After one failure to open the log, logging is off until SetPath is called again.
        path_.clear();
        return;
    }
    std::va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
}

void Reporter::Error(const char* format, ...)
{
    if (!errors) return;
    // The prefix and the line feed are added here, so formats passed in have neither.
    std::fputs("mbconvert: ", errors);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(errors, format, args);
    va_end(args);
    std::fputc('\n', errors);
}

void PrintUsage(std::FILE* out)
{
    for (const char* line : kUsage) std::fputs(line, out);
}

// Returns true as soon as help is requested, leaving later arguments unread. When an option is
// repeated, the last value counts.
bool ProcessCommandLine(const std::vector<std::string>& arguments, Settings& settings, Log& log)
{
    // Options may begin with "-" or "/", and the rest must match in full and in the same case.
    auto is = [](const std::string& argument, const char* name) {
        return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') && argument.compare(1, std::string::npos, name) == 0;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (is(argument, "h") || is(argument, "?")) return true;
        if (is(argument, "nb")) {
            settings.flags |= kNoBuffering;
            continue;
        }
        if (is(argument, "ubf")) {
            settings.flags |= kBestFit;
            continue;
        }
        if (is(argument, "psd")) {
            settings.flags |= kSubDocuments;
            continue;
        }
        const bool takesValue = is(argument, "cp") || is(argument, "upl") || is(argument, "ivcpb") || is(argument, "i") ||
                                is(argument, "o") || is(argument, "gfxd") || is(argument, "m") || is(argument, "log");
        // Unknown arguments are passed over without a message, and so is an option whose value is
        // missing at the end.
        if (!takesValue || i + 1 >= arguments.size()) continue;
        // The next argument is taken as it is, even if it looks like an option: "-i -o" sets the
        // input to "-o".
        const std::string& value = arguments[++i];
        if (is(argument, "cp")) {
            settings.codePage = ToInt(value);
        } else if (is(argument, "upl")) {
            // The cast turns a negative number into a very large one, so -1 ends up as 4, just as
            // 9 does.
            settings.unconvertedPolicy = std::min(static_cast<unsigned>(ToInt(value)), 4u);
        } else if (is(argument, "ivcpb")) {
            settings.invalidCodePagePolicy = std::min(static_cast<unsigned>(ToInt(value)), 2u);
        } else if (is(argument, "i")) {
            settings.input = value;
        } else if (is(argument, "o")) {
            settings.output = value;
        } else if (is(argument, "gfxd")) {
            settings.driver = value;
        } else if (is(argument, "m")) {
            settings.modifier = value;
        } else {
            // Logging begins at this point of the command line; the options before it leave no
            // trace in the log.
            log.SetPath(value);
            log.Message("Logging started\n");
        }
    }
    return false;
}

void CheckCodePage(Settings& settings, Reporter& reporter)
{
    const int given = settings.codePage;
    if (given > 0 && lwp::IsValidCodePage(static_cast<unsigned>(given))) return;
    if (settings.invalidCodePagePolicy == 0) {
        reporter.log.Message("IsValidCodePage returned false for %i, using ACP\n", given);
        settings.codePage = static_cast<int>(lwp::GetAnsiCodePage());
        // A given 0 changes to the ANSI code page without an error message.
        if (given != 0) { reporter.Error("code page %d is not installed; the ANSI code page %d is used", given, settings.codePage); }
    } else {
        reporter.log.Message("IsValidCodePage returned false for %i, setting codepage to 0xFFFFFFFF\n", given);
        // Policies 1 and 2 differ here only in the message. Run tests for policy 2 afterwards and
        // makes the plain copy.
        settings.codePage = kInvalidCodePage;
        reporter.Error(settings.invalidCodePagePolicy == 1 ? "code page %d is not installed; escapes are left as they stand"
                                                           : "code page %d is not installed; the input is copied unchanged",
                       given);
    }
}

std::string HeaderLine(int codePage)
{
    // The leading "%" makes the line a TeX comment. SkipOwnHeader compares it byte for byte, so
    // after a change to this format, headers in files converted earlier are no longer recognised.
    char line[256];
    std::snprintf(line, sizeof line, "%%mbconvert Version: %s CodePage: %d\n", kVersion, codePage);
    return line;
}

// Puts "insert" before the extension: folder "out", file "ch/a.tex" and insert "932" give
// "out/ch/a932.tex". An empty file name gives an empty result, which callers treat as a failure.
std::string BuildName(const std::string& folder, const std::string& file, const std::string& insert)
{
    if (file.empty()) return {};
    std::string result;
    std::string_view name = file;
    if (!folder.empty()) {
        result = folder;
        if (result.back() != '/') result.push_back('/');
        if (name.front() == '/') name.remove_prefix(1);
    }
    const std::size_t separator = name.find_last_of("/\\");
    std::size_t dot = name.rfind('.');
    // A dot in a folder name is no extension: "v1.2/notes" with "932" becomes "v1.2/notes932".
    if (dot != std::string_view::npos && separator != std::string_view::npos && dot < separator) { dot = std::string_view::npos; }
    result += name.substr(0, dot);
    result += insert;
    if (dot != std::string_view::npos) result += name.substr(dot);
    return result;
}

std::string SlashPath(const std::string& path, int codePage)
{
    std::string result = path;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(result[i]), codePage)) {
            // Skips the trail byte, which could have the value of a backslash; replacing it would
            // damage the character.
            ++i;
        } else if (result[i] == '\\') {
            result[i] = '/';
        }
    }
    return result;
}

std::string GetPath(const std::string& path, int codePage)
{
    const std::string slashed = SlashPath(path, codePage);
    const std::size_t last = slashed.rfind('/');
    // The slash stays at the end so that a name can be appended directly. A path without a folder
    // gives an empty string.
    return last == std::string::npos ? std::string() : slashed.substr(0, last + 1);
}

bool IsAbsoluteName(const std::string& name)
{
    if (!name.empty() && name[0] == '/') return true;
    if (name.size() >= 3 && IsLetter(static_cast<unsigned char>(name[0])) && name[1] == ':' && name[2] == '/') { return true; }
    return name.find("://") != std::string::npos;
}

std::optional<std::string> UnconvertedText(unsigned policy)
{
    switch (policy) {
    case 2: return std::string("\\protect\\rule{.1in}{.1in}");
    case 3: return std::string("?");
    case 4: return std::string();
    // No value tells the converter to copy the escape as it stands; policies 0 and 1 both come
    // here.
    default: return std::nullopt;
    }
}

int ConvertFile(const std::string& input, const std::string& output, const Settings& settings, const std::string& modifier,
                Reporter& reporter)
{
    // One context serves the document and all that it inputs, so the cache and the open-input list
    // start empty with each call.
    RunContext context(reporter, settings.codePage);
    context.flags = settings.flags;
    context.unconverted = UnconvertedText(settings.unconvertedPolicy);
    context.modifier = modifier;
    context.driver = settings.driver;
    context.inputFolder = GetPath(input, settings.codePage);
    reporter.log.Message("GetPath: return path; %s  incoming file: %s\n", context.inputFolder.c_str(), input.c_str());
    context.outputFolder = GetPath(output, settings.codePage);
    reporter.log.Message("GetPath: return path; %s  incoming file: %s\n", context.outputFolder.c_str(), output.c_str());
    try {
        return ConvertOne(context, input, output, settings.flags);
    } catch (const std::bad_alloc&) {
        // By now the stack has been unwound, so the temporary files of all nested conversions are
        // already removed.
        reporter.log.Message("Convert: memory error!!!!\n");
        reporter.Error("out of memory while converting \"%s\"", input.c_str());
        return 0;
    }
}

int Run(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* errors)
{
    Settings settings;
    Reporter reporter;
    reporter.errors = errors;
    if (ProcessCommandLine(arguments, settings, reporter.log)) {
        PrintUsage(out);
        return 0;
    }
    reporter.log.Message("Main: ProcessCommandLine called\n");
    CheckCodePage(settings, reporter);
    // Taken after CheckCodePage, since the default modifier is the code page finally used: 932
    // turns "a.tex" into "a932.tex".
    const std::string modifier = settings.modifier ? *settings.modifier : std::to_string(settings.codePage);
    reporter.log.Message("SetModifier: Modifier is: %s\n", modifier.c_str());
    if (settings.input && !settings.output) settings.output = BuildName(std::string(), *settings.input, modifier);

    if (!settings.input || settings.input->empty()) {
        reporter.log.Message("OpenStrems: Error: Input file not specified.\n");
        reporter.Error("no input file given (-i); see mbconvert -h");
        return 0;
    }
    if (!settings.output || settings.output->empty()) {
        reporter.log.Message("OpenStreams: Error: Output file not specified.\n");
        reporter.Error("no output file given (-o); see mbconvert -h");
        return 0;
    }

    if (settings.codePage == kInvalidCodePage && settings.invalidCodePagePolicy == 2) {
        const std::optional<std::string> from = NativePath(*settings.input);
        const std::optional<std::string> to = NativePath(*settings.output);
        // Copying a file onto itself is refused, whichever of its names was given.
        if (!from || !to || SameFile(*from, *to)) {
            reporter.Error("cannot copy \"%s\" to \"%s\"", settings.input->c_str(), settings.output->c_str());
            return 0;
        }
        if (!lwp::CopyFile(*from, *to, false)) {
            reporter.Error("cannot copy \"%s\" to \"%s\"", settings.input->c_str(), settings.output->c_str());
            return 0;
        }
        return 1;
    }
    return ConvertFile(*settings.input, *settings.output, settings, modifier, reporter);
}

}  // namespace mbconvert
