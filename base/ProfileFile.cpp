/*
 * Reads and edits a sectioned key=value text file that is held whole in content_ while open. Open
 * loads the text and indexes the byte offset of each header; lookups go from the current section
 * through that index to a line scan for the current key, and edits splice content_ in place. Close
 * writes the text back only when dirty_ is set. Most public calls select a section or key, then
 * bracket their work with OpenFor and Finish, so they work both alone and inside a caller's own
 * Open and Close. An edit in front of an indexed header has to go through ReplaceRange, or the
 * stored offsets go stale.
 */
#include "ProfileFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ByteBuffer.h"
#include "NameTable.h"
#include "TextConvert.h"
#include "TextFile.h"
#include "platform/fs/FileSystem.h"

namespace {

constexpr std::int32_t kSectionTag = 0;
// Marks the by-id cache empty; no resource id is negative.
constexpr int kNoId = INT_MIN;
constexpr std::uint32_t kModeReadText = 9;
constexpr std::uint32_t kModeWriteText = 10;

// The index stores the offset itself in the value pointer. It must never be dereferenced or freed,
// which is why BuildIndex creates the table without ownership.
void* OffsetValue(std::int32_t offset) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(offset)); }

std::int32_t ValueOffset(const void* value) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(value)); }

void TrimRight(std::string& text)
{
    std::size_t n = text.size();
    while (n > 0 && IsTrimSpace(static_cast<unsigned char>(text[n - 1]))) --n;
    text.resize(n);
}

// Names and values must not break the line structure of the file.
bool FitsOnLine(const char* text, std::size_t length, bool sectionName)
{
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        // HeaderName ends a section name at the first "]", so a name containing one could not be
        // found again. Keys and values may contain it.
        if (c == '\r' || c == '\n' || c == '\0' || (sectionName && c == ']')) return false;
    }
    return true;
}

// Gives the break that closes the range from start to end, or an empty string for a last line
// without one. The two-byte form is tested first, since "\r\n" would otherwise be taken for a lone
// "\n".
std::string BreakAtEnd(const std::string& content, std::int32_t start, std::int32_t end)
{
    if (end - start >= 2 && content[end - 2] == '\r' && content[end - 1] == '\n') return "\r\n";
    if (end - start >= 1 && (content[end - 1] == '\n' || content[end - 1] == '\r')) return std::string(1, content[end - 1]);
    return std::string();
}

// One write may take fewer bytes than asked, so the loop advances by what was accepted. An
// interrupted call is repeated; other errors end the save.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

ProfileFile::ProfileFile(const FileSpec& file, bool caseSensitive)
    : caseSensitive_(caseSensitive), fileName_(file), openCount_(0), openKind_(0), timeAtClose_(-1), sectionId_(-1), sectionNumber_(-1),
      keyId_(-1), keyNumber_(-1), dirty_(false), sizeAtClose_(-1)
{}

ProfileFile::~ProfileFile()
{
    if (file_) {
        // Nested opens that were never closed are collapsed to one, so the single Close below
        // really reaches the save.
        openCount_ = 1;
        Close();
    }
}

// ---------------------------------------------------------------- opening

bool ProfileFile::Open(int kind)
{
    if (kind != kOpenRead && kind != kOpenWrite) return false;
    if (openCount_ > 0) {
        // A file open for reading cannot be upgraded in place, while one open for writing also
        // serves readers.
        if (kind == kOpenWrite && openKind_ != kOpenWrite) return false;
        ++openCount_;
        return true;
    }
    // Saving replaces a local file; a URL is only ever read.
    if (kind == kOpenWrite && fileName_.IsUrl()) return false;

    auto file = std::make_unique<TextFile>(fileName_, kind == kOpenWrite ? kModeWriteText : kModeReadText);
    if (kind == kOpenRead ? !file->IsOpen() : !file->IsWritable()) return false;
    const std::int32_t length = file->GetLength();
    content_.assign(static_cast<std::size_t>(length), '\0');
    int count = 0;
    // A short read counts as failure: editing and saving partial text would lose the rest of the
    // file.
    if (length > 0 && (file->ReadAt(0, content_.data(), length, count) != TextFile::kOk || count != length)) {
        content_.clear();
        return false;
    }
    const std::int32_t time = file->GetTime();
    // The size is compared as well: a change within the same second keeps
    // the time but rarely the size.
    if (!index_ || time != timeAtClose_ || length != sizeAtClose_) BuildIndex();
    // Handed over only after loading and indexing have succeeded, so the failing returns above
    // leave the object closed.
    file_ = std::move(file);
    dirty_ = false;
    openCount_ = 1;
    openKind_ = kind;
    return true;
}

// Returns the number of opens still outstanding, 0 once fully closed, or -1 when saving failed.
// Only the last Close saves.
int ProfileFile::Close()
{
    if (openCount_ > 0) --openCount_;
    if (openCount_ > 0) return openCount_;
    if (!file_) return 0;

    bool saved = true;
    std::int32_t time = file_->GetTime();
    file_.reset();  // nothing was written through it, so it writes nothing
    if (dirty_) {
        saved = SaveContent();
        // The saved file has a new time. Recording it lets the next Open recognise its own output
        // and keep the index.
        time = DiskTime();
    }
    if (saved) {
        timeAtClose_ = time;
        sizeAtClose_ = static_cast<std::int32_t>(content_.size());
    } else {
        // The index follows edits that never reached the disk.
        index_.reset();
        timeAtClose_ = -1;
        sizeAtClose_ = -1;
    }
    // Only the text is released. The index stays, and the next Open reuses it when time and size
    // are unchanged.
    content_.clear();
    content_.shrink_to_fit();
    dirty_ = false;
    openKind_ = 0;
    return saved ? 0 : -1;
}

// Writes a temporary file next to the target and then puts it in the target's place, so a failure
// before that step leaves the old content intact.
bool ProfileFile::SaveContent()
{
    std::optional<std::string> native = lwp::ToNativePath(fileName_.GetText().str());
    if (!native) return false;
    std::string target = *native;
    // Replace the file a symbolic link points to, not the link.
    if (char* resolved = ::realpath(target.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat status;
    // The target must already exist: its permission bits are needed below, and a missing file is
    // not created.
    if (::stat(target.c_str(), &status) != 0) return false;

    std::string temp = target + ".~XXXXXX";
    // The call replaces the X characters with the chosen name inside temp itself, hence the
    // writable data().
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // Data is flushed before the replacement, so the new name does not stand for unwritten
    // content. The mode is copied because mkstemp creates a file only its owner can access.
    bool ok = WriteAll(fd, content_.data(), content_.size()) && ::fsync(fd) == 0 && ::fchmod(fd, status.st_mode & 07777) == 0;
    // The close stands first so that it runs even after an earlier failure and the descriptor is
    // not leaked.
    ok = ::close(fd) == 0 && ok;
    ok = ok && lwp::ReplaceFile(temp, target);
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::int32_t ProfileFile::DiskTime() const
{
    TextFile file(fileName_, kModeReadText);
    return file.IsOpen() ? file.GetTime() : -1;
}

// Lets a method join an open that is already in place. The opened flag is true only if this call
// did the opening, and it must be passed on to Finish, which then knows whether to close.
bool ProfileFile::OpenFor(int kind, bool& opened)
{
    opened = false;
    if (openCount_ > 0) return kind == kOpenRead || openKind_ == kOpenWrite;
    if (!Open(kind)) return false;
    opened = true;
    return true;
}

// A failed save turns a successful result into false. When the caller holds the file open, nothing
// is saved here and such a failure shows only in the caller's own Close.
bool ProfileFile::Finish(bool opened, bool result)
{
    if (opened && Close() < 0) return false;
    return result;
}

// ------------------------------------------------------------------ lines

std::int32_t ProfileFile::LineEnd(std::int32_t offset) const
{
    // Returns the offset just past the line's break, counting "\r\n" as one. For "a\r\nb" offset 0
    // gives 3 and offset 3 gives 4, the size. Below the size the result is always larger than the
    // offset, so loops that step by it terminate.
    std::size_t hit = content_.find_first_of("\r\n", static_cast<std::size_t>(offset));
    if (hit == std::string::npos) return static_cast<std::int32_t>(content_.size());
    if (content_[hit] == '\r' && hit + 1 < content_.size() && content_[hit + 1] == '\n') return static_cast<std::int32_t>(hit + 2);
    return static_cast<std::int32_t>(hit + 1);
}

const std::string& ProfileFile::Ending() const { return ending_; }

// Decided by length alone: with a two-byte ending, lines of up to two bytes count as blank, which
// includes a bare "\n" in a file of mixed breaks.
bool ProfileFile::IsBlank(std::int32_t lineLength) const { return static_cast<std::size_t>(lineLength) <= Ending().size(); }

// The bracket must be the first byte of the line, and text behind the first "]" is ignored, so
// "[Main] x" yields "Main". On false the name is left as it was.
bool ProfileFile::HeaderName(std::int32_t offset, std::int32_t end, std::string& name) const
{
    if (offset >= end || content_[offset] != '[') return false;
    const void* close = std::memchr(content_.data() + offset + 1, ']', static_cast<std::size_t>(end - offset - 1));
    if (close == nullptr) return false;
    const char* nameStart = content_.data() + offset + 1;
    name.assign(nameStart, static_cast<const char*>(close));
    return true;
}

void ProfileFile::EnsureFinalBreak()
{
    if (!content_.empty() && content_.back() != '\n' && content_.back() != '\r') {
        content_ += Ending();
        dirty_ = true;
    }
}

// ------------------------------------------------------------------ index

void ProfileFile::BuildIndex()
{
    index_ = std::make_unique<NameTable>(31, false);
    index_->SetKeyMode(caseSensitive_ ? NameTable::kBytesExact : NameTable::kBytesNoCase);
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    std::string name;
    for (std::int32_t pos = 0; pos < size;) {
        const std::int32_t end = LineEnd(pos);
        if (HeaderName(pos, end, name)) {
            // Repeated names each get an entry, so a walk in order meets every header. A lookup by
            // name finds the last of them, because Insert puts the newest first in its chain.
            index_->Insert(name.data(), static_cast<std::uint32_t>(name.size()), kSectionTag, OffsetValue(pos), false);
            // Only the line break itself: anything else behind the "]" would
            // be copied into every line that is added.
            if (lineEnding_.IsEmpty()) {
                // A header on a last line without a break gives an empty string, and the search
                // goes on. Once set, the ending is kept by later rebuilds.
                std::string brk = BreakAtEnd(content_, pos, end);
                lineEnding_ = TextString(brk.data(), static_cast<int>(brk.size()));
            }
        }
        pos = end;
    }
    if (!lineEnding_.IsEmpty()) {
        ending_ = lineEnding_.str();
    } else {
        // No header has given one: the first line break of the file, else
        // that of the system's own files.
        std::size_t hit = content_.find_first_of("\r\n");
        ending_ = hit == std::string::npos ? std::string("\r\n") : BreakAtEnd(content_, 0, LineEnd(static_cast<std::int32_t>(hit)));
    }
}

// Returns the header's offset, or -1. The first pass trusts the index; if the text at that offset
// disagrees, the index is rebuilt and the second pass tries once more.
std::int32_t ProfileFile::FindSection()
{
    if (!index_) return -1;
    // A stale offset (the file changed without a new time or size) is never
    // used: the header found there must carry the name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        void* value = nullptr;
        if (!index_->Lookup(currentSection_, kSectionTag, value)) return -1;
        const std::int32_t offset = ValueOffset(value);
        std::string name;
        // The bounds test comes first because the offset may date from a longer text, and
        // HeaderName reads the byte at it.
        if (offset >= 0 && static_cast<std::size_t>(offset) < content_.size() && HeaderName(offset, LineEnd(offset), name) &&
            name.size() == static_cast<std::size_t>(currentSection_.GetLength())) {
            const int order = caseSensitive_ ? std::strncmp(name.c_str(), currentSection_, name.size())
                                             : strncasecmp(name.c_str(), currentSection_, name.size());
            if (order == 0) return offset;
        }
        BuildIndex();
    }
    return -1;
}

// Keeps the index valid after a splice. If 10 bytes at offset 30 become 14, a header at 50 moves
// to 54 and one at 0 stays. The walk follows insertion order, so headers must not be inserted with
// skipOrder.
void ProfileFile::ShiftIndex(std::int32_t offset, std::int32_t newLength, std::int32_t oldLength)
{
    if (!index_ || newLength == oldLength) return;
    const std::int32_t delta = newLength - oldLength;
    TextString name;
    std::int32_t tag;
    void* value;
    for (const NameTableEntry* e = index_->NextInOrder(nullptr, name, tag, value); e != nullptr;
         e = index_->NextInOrder(e, name, tag, value)) {
        const std::int32_t at = ValueOffset(e->value);
        // A header at the offset itself moves when text is put in front of it.
        if (at > offset || (at == offset && oldLength == 0)) const_cast<NameTableEntry*>(e)->value = OffsetValue(at + delta);
    }
}

// Ordinals start at 0. Each call walks from the first entry, and offset is left untouched when
// there is no such section.
bool ProfileFile::SectionAtOrdinal(int ordinal, TextString& name, std::int32_t& offset) const
{
    if (!index_ || ordinal < 0) return false;
    std::int32_t tag;
    void* value;
    const NameTableEntry* e = index_->NextInOrder(nullptr, name, tag, value);
    for (int i = 0; e != nullptr && i < ordinal; ++i) e = index_->NextInOrder(e, name, tag, value);
    if (e == nullptr) return false;
    offset = ValueOffset(value);
    return true;
}

// ------------------------------------------------------------ keys, values

bool ProfileFile::FindKey(std::int32_t headerOffset, KeySearch& search) const
{
    // Until found, line and valueStart stay -1. The insert field collects where a new key line
    // could go, and -1 at the end of the text means append.
    search.insert = -1;
    search.line = -1;
    search.lineLength = 0;
    search.valueStart = -1;
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    const std::int32_t keyLength = currentKey_.GetLength();
    if (keyLength == 0) return false;
    int lastBlank = 0;
    int index = 0;
    for (std::int32_t pos = headerOffset; pos < size; ++index) {
        const std::int32_t end = LineEnd(pos);
        const std::int32_t length = end - pos;
        const char* line = content_.data() + pos;
        if (index == 0) {
            // The header itself.
        } else if (IsBlank(length)) {
            // Only a blank line that follows text counts, so insert ends up at the start of the
            // last such run of blanks. With a header, one key, two blanks and another header, the
            // new line goes in front of the first blank and the spacing is kept.
            if (lastBlank + 1 < index) search.insert = pos;
            lastBlank = index;
        } else if (length >= keyLength && strncasecmp(line, currentKey_, keyLength) == 0 &&
                   (length == keyLength || line[keyLength] == '=' || static_cast<signed char>(line[keyLength]) < '!')) {
            // The key must be a whole word: "Size" matches "size=1" but not "SizeX=1". Letter case
            // is ignored even when section names are case-sensitive.
            search.line = pos;
            search.lineLength = length;
            const void* equals = std::memchr(line, '=', static_cast<std::size_t>(length));
            // A key line without "=" is still a match, but valueStart stays -1: ReadValue then
            // reports nothing found and WriteValue adds a new line.
            if (equals != nullptr && equals != line)
                search.valueStart = static_cast<std::int32_t>(static_cast<const char*>(equals) - content_.data()) + 1;
            return true;
        } else if (line[0] == '[') {
            // No blank line offered a place, so the new key goes directly in front of the next
            // header.
            if (search.insert == -1) search.insert = pos;
            return false;
        }
        pos = end;
    }
    return false;
}

void ProfileFile::LocateKey(KeySearch& search)
{
    search = KeySearch();
    search.section = FindSection();
    if (search.section >= 0) FindKey(search.section, search);
}

// Fields are counted from 1 and separated by commas. In "10,20,30" field 2 starts at 3 and has
// length 2. The value may be extended by the search, so callers pass a copy and must apply start
// and length to that same copy.
void ProfileFile::FindField(int n, std::string& value, int& start, int& length) const
{
    start = 0;
    length = 0;
    if (n <= 0) return;
    // Missing fields are made in the copy, so that every field up to n is
    // followed by a comma.
    auto commaFrom = [&](std::size_t from) {
        std::size_t comma = value.find(',', from);
        if (comma == std::string::npos) {
            TrimRight(value);
            comma = value.size();
            value += ',';
            value += Ending();
        }
        return comma;
    };
    std::size_t pos = 0;
    for (int k = 1; k < n; ++k) pos = commaFrom(pos) + 1;
    const std::size_t comma = commaFrom(pos);
    start = static_cast<int>(pos);
    length = static_cast<int>(comma - pos);
}

// The whole value still includes the line break, which the callers trim. A missing field yields
// empty text but returns true, because the key exists.
bool ProfileFile::ReadValue(int field, std::string& out)
{
    out.clear();
    KeySearch search;
    LocateKey(search);
    if (search.line < 0 || search.valueStart < 0) return false;
    out.assign(content_, static_cast<std::size_t>(search.valueStart),
               static_cast<std::size_t>(search.line + search.lineLength - search.valueStart));
    if (field != kWholeValue) {
        int start, length;
        FindField(field, out, start, length);
        out = out.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    }
    return true;
}

// Three cases: a key with a value is rewritten in its place, a missing key is inserted into its
// section, and a missing section is appended together with the key.
bool ProfileFile::WriteValue(int field, const TextString& value)
{
    KeySearch search;
    LocateKey(search);
    const std::string key = currentKey_.str();
    const std::string& ending = Ending();

    if (search.line >= 0 && search.valueStart >= 0) {
        std::string newValue;
        if (field >= 0) {
            std::string old(content_, static_cast<std::size_t>(search.valueStart),
                            static_cast<std::size_t>(search.line + search.lineLength - search.valueStart));
            int start, length;
            FindField(field, old, start, length);
            TrimRight(old);
            // Joins the text before the field, the new value and the text behind it: writing 99 to
            // field 2 of "10,20,30" gives "10,99,30". The min is needed because trimming may have
            // shortened old, and substr throws when started past the end.
            newValue = old.substr(0, static_cast<std::size_t>(start)) + value.str() +
                       old.substr(std::min(old.size(), static_cast<std::size_t>(start + length)));
        } else {
            newValue = value.str();
        }
        // A value that ends up empty removes the whole key line. Otherwise the line is rebuilt
        // with the caller's spelling of the key and no blanks around "=".
        const std::string newLine = newValue.empty() ? std::string() : key + "=" + newValue + ending;
        return ReplaceRange(newLine, search.line, search.lineLength);
    }

    // Nothing to remove, so this succeeds without creating the section or marking the text dirty.
    if (value.IsEmpty()) return true;
    // A key line without "=" stays; the new line goes in front of it.
    std::int32_t at = search.line >= 0 ? search.line : search.insert;
    if (search.section < 0) {
        const std::int32_t end = static_cast<std::int32_t>(content_.size());
        content_ += ending + "[" + currentSection_.str() + "]" + ending;
        dirty_ = true;
        // The new header is entered by hand to avoid a rebuild. It stands behind the leading
        // break: with 100 bytes of text and a two-byte ending its offset is 102.
        index_->Insert(currentSection_.c_str(), static_cast<std::uint32_t>(currentSection_.GetLength()), kSectionTag,
                       OffsetValue(end + static_cast<std::int32_t>(ending.size())), false);
        at = -1;
    }
    // Earlier fields are left empty, so writing x to field 3 of a new key gives "key=,,x".
    const std::string commas(field >= 2 ? static_cast<std::size_t>(field - 1) : 0, ',');
    const std::string newLine = key + "=" + commas + value.str() + ending;
    if (at >= 0 && static_cast<std::size_t>(at) < content_.size()) return ReplaceRange(newLine, at, 0);
    // Never glue the new line to a last line without an ending.
    EnsureFinalBreak();
    // Appending behind the last header moves none of them, so no index shift is needed.
    content_ += newLine;
    dirty_ = true;
    return true;
}

// The common path for edits inside the text: it splices, marks the text dirty and shifts the
// index. A length reaching past the end is cut to what is there, while a bad offset changes
// nothing.
bool ProfileFile::ReplaceRange(const std::string& text, std::int32_t offset, std::int32_t oldLength)
{
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    if (offset < 0 || offset > size || oldLength < 0) return false;
    if (oldLength > size - offset) oldLength = size - offset;
    content_.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(oldLength), text);
    dirty_ = true;
    ShiftIndex(offset, static_cast<std::int32_t>(text.size()), oldLength);
    return true;
}

bool ProfileFile::SectionLines(ByteBuffer& out)
{
    out.SetLength(0);
    const std::int32_t offset = FindSection();
    if (offset < 0) return false;
    LinesFrom(offset, out);
    return true;
}

// Produces a list in which each line ends with a zero byte and one more zero closes the list:
// lines a=1 and b=2 become "a=1\0b=2\0\0". An empty section gives two zeros, so readers find the
// closing pair there too.
void ProfileFile::LinesFrom(std::int32_t headerOffset, ByteBuffer& out) const
{
    out.SetLength(0);
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    int lines = 0;
    for (std::int32_t pos = LineEnd(headerOffset); pos < size;) {
        const std::int32_t end = LineEnd(pos);
        TextString line(content_.data() + pos, end - pos);
        pos = end;
        line.TrimLeft();
        // Tested after the left trim, so indented comments are skipped as well.
        if (line.IsEmpty() || line[0] == ';') continue;
        if (line[0] == '[') break;
        line.TrimRight();
        out.Append(line.c_str(), static_cast<std::uint32_t>(line.GetLength()));
        out.AppendByte(0);
        ++lines;
    }
    out.AppendByte(0);
    if (lines == 0) out.AppendByte(0);
}

// Rejects zero bytes, a header without "]" and text in front of the first header. Blank lines and
// ";" comments may stand anywhere. The text exists only while open, so a closed file returns
// false.
bool ProfileFile::IsWellFormed() const
{
    if (openCount_ <= 0) return false;
    if (content_.find('\0') != std::string::npos) return false;
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    bool inSection = false;
    std::string name;
    for (std::int32_t pos = 0; pos < size;) {
        const std::int32_t end = LineEnd(pos);
        std::int32_t first = pos;
        while (first < end && (content_[first] == ' ' || content_[first] == '\t')) ++first;
        const bool blank = first == end || content_[first] == '\r' || content_[first] == '\n';
        if (!blank && content_[first] != ';') {
            if (content_[first] == '[') {
                if (!HeaderName(first, end, name)) return false;
                inSection = true;
            } else if (!inSection) {
                return false;
            }
        }
        pos = end;
    }
    return true;
}

// ----------------------------------------------------------------- naming

void ProfileFile::SetCurrent(int which, const TextString& text)
{
    if (which == kCurrentSection) {
        currentSection_ = text;
        // A name set as text has no resource id. This value keeps SelectSectionById from mistaking
        // an earlier id pair for the current name.
        sectionId_ = -2;
        sectionNumber_ = -1;
    } else if (which == kCurrentKey) {
        currentKey_ = text;
        keyId_ = -2;
        keyNumber_ = -1;
    }
}

// Loads the name only when the id pair differs from the cached one. A number other than -1 is
// appended, so a base name "Layer" with 3 selects "Layer3". An empty resource still returns true,
// unlike in SelectKeyById.
bool ProfileFile::SelectSectionById(int id, int number)
{
    if (id == sectionId_ && number == sectionNumber_) return true;
    TextString name;
    LoadResText(name, static_cast<unsigned>(id));
    if (name.IsEmpty()) {
        // The cached pair no longer names the current section.
        currentSection_.Empty();
        sectionId_ = kNoId;
        return true;
    }
    if (number != -1) name += IntToText(number);
    currentSection_ = name;
    sectionId_ = id;
    sectionNumber_ = number;
    return true;
}

bool ProfileFile::SelectKeyById(int id, int number)
{
    if (id == keyId_ && number == keyNumber_) return true;
    TextString name;
    LoadResText(name, static_cast<unsigned>(id));
    // Without a key name no lookup makes sense, so the false result stops the string getters and
    // setters before they open the file.
    if (name.IsEmpty()) {
        currentKey_.Empty();
        keyId_ = kNoId;
        return false;
    }
    if (number != -1) name += IntToText(number);
    currentKey_ = name;
    keyId_ = id;
    keyNumber_ = number;
    return true;
}

// ---------------------------------------------------------------- reading

bool ProfileFile::GetStringById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, TextString& out)
{
    out.Empty();
    SelectSectionById(sectionId, sectionNumber);
    if (!SelectKeyById(keyId, keyNumber)) return false;
    bool opened;
    if (!OpenFor(kOpenRead, opened)) return false;
    std::string value;
    const bool found = ReadValue(field, value);
    TrimRight(value);
    out = TextString(value.data(), static_cast<int>(value.size()));
    return Finish(opened, found);
}

bool ProfileFile::GetValue(const char* section, const char* key, TextString& out)
{
    out.Empty();
    if (section == nullptr || key == nullptr) return false;
    // The selection outlives the call: section and key stay current for later operations.
    SetCurrent(kCurrentSection, section);
    SetCurrent(kCurrentKey, key);
    bool opened;
    if (!OpenFor(kOpenRead, opened)) return false;
    std::string value;
    const bool found = ReadValue(kWholeValue, value);
    TrimRight(value);
    out = TextString(value.data(), static_cast<int>(value.size()));
    return Finish(opened, found);
}

// With a capacity of 8 at most 7 bytes are copied, followed by a zero. Length counts the copied
// bytes without that zero, and a cut value still returns true.
bool ProfileFile::GetString(const char* section, const char* key, char* characters, int capacity, int& length)
{
    length = 0;
    if (characters != nullptr && capacity > 0) characters[0] = '\0';
    TextString value;
    const bool found = GetValue(section, key, value);
    if (found && characters != nullptr && capacity > 0) {
        length = std::min(value.GetLength(), capacity - 1);
        std::memcpy(characters, value.c_str(), static_cast<std::size_t>(length));
        characters[length] = '\0';
    }
    return found;
}

bool ProfileFile::GetSectionLines(int sectionId, int sectionNumber, ByteBuffer& out)
{
    out.SetLength(0);
    SelectSectionById(sectionId, sectionNumber);
    bool opened;
    if (!OpenFor(kOpenRead, opened)) return false;
    return Finish(opened, SectionLines(out));
}

// Start with an iterator of 0 and repeat until false; it advances only when a section is found.
// Each hit also becomes the current section.
bool ProfileFile::NextSection(int& iterator, TextString& name, ByteBuffer& lines)
{
    lines.SetLength(0);
    bool opened;
    if (!OpenFor(kOpenRead, opened)) {
        name.Empty();
        return false;
    }
    std::int32_t offset;
    bool found = SectionAtOrdinal(iterator, name, offset);
    if (found) {
        ++iterator;
        SetCurrent(kCurrentSection, name);
        // The lines of the header at this place: a later section of the
        // same name has lines of its own.
        std::string header;
        // An offset that no longer points at a header fails this test, and the search by name
        // takes over, rebuilding the index if necessary.
        if (offset >= 0 && static_cast<std::size_t>(offset) < content_.size() && HeaderName(offset, LineEnd(offset), header))
            LinesFrom(offset, lines);
        else SectionLines(lines);
    } else {
        name.Empty();
    }
    return Finish(opened, found);
}

// Delivers the header's offset instead of its lines, a suitable starting point for NextKeyValue.
bool ProfileFile::NextSectionAt(int& iterator, TextString& name, std::int32_t& offset)
{
    offset = 0;
    bool opened;
    if (!OpenFor(kOpenRead, opened)) {
        name.Empty();
        return false;
    }
    bool found = SectionAtOrdinal(iterator, name, offset);
    if (found) {
        ++iterator;
        SetCurrent(kCurrentSection, name);
    } else {
        name.Empty();
        offset = 0;
    }
    return Finish(opened, found);
}

// The offset is the caller's cursor: it may start at the header and moves behind each line that is
// returned. When nothing more is found it keeps its value. An edit between calls can invalidate
// it.
bool ProfileFile::NextKeyValue(const TextString& section, std::int32_t& offset, TextString& key, TextString& value)
{
    bool opened;
    if (!OpenFor(kOpenRead, opened)) return false;
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    bool found = false;
    for (std::int32_t pos = offset; pos >= 0 && pos < size;) {
        const std::int32_t end = LineEnd(pos);
        TextString line(content_.data() + pos, end - pos);
        pos = end;
        line.TrimLeft();
        TextString trimmed = line;
        trimmed.TrimRight();
        if (trimmed.IsEmpty() || trimmed[0] == ';') continue;
        if (trimmed[0] == '[') {
            const int close = trimmed.ReverseFind(']');
            if (close < 1) break;
            TextString name = trimmed.MidCount(1, close - 1);
            name.Trim();
            // The section's own header is passed over, which is what allows the walk to start on
            // it; a header with another name ends the walk.
            if (name == section) continue;
            break;
        }
        const int split = line.FindOneOf("= ");
        // Lines without a separator, or beginning with one, have no key and are skipped.
        if (split < 1) continue;
        key = line.Left(split);
        key.Trim();
        value = line.Mid(split + 1);
        value.Trim();
        offset = end;
        found = true;
        break;
    }
    return Finish(opened, found);
}

bool ProfileFile::GetIntById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, int& out)
{
    TextString text;
    const bool found = GetStringById(sectionId, sectionNumber, keyId, keyNumber, field, text);
    // The output is overwritten even when the key is missing, so a caller's default must be
    // applied after a false result.
    out = TextToInt(text.c_str());
    return found;
}

// ---------------------------------------------------------------- writing

bool ProfileFile::PutStringById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, const TextString& value)
{
    SelectSectionById(sectionId, sectionNumber);
    if (!SelectKeyById(keyId, keyNumber)) return false;
    // Checked before opening, so rejected text never touches the file. A line break inside a value
    // would otherwise be read back as separate lines.
    if (!FitsOnLine(currentSection_.c_str(), static_cast<std::size_t>(currentSection_.GetLength()), true) ||
        !FitsOnLine(currentKey_.c_str(), static_cast<std::size_t>(currentKey_.GetLength()), false) ||
        !FitsOnLine(value.c_str(), static_cast<std::size_t>(value.GetLength()), false))
        return false;
    bool opened;
    if (!OpenFor(kOpenWrite, opened)) return false;
    return Finish(opened, WriteValue(field, value));
}

bool ProfileFile::PutIntById(int sectionId, int sectionNumber, int keyId, int keyNumber, int field, int value)
{
    return PutStringById(sectionId, sectionNumber, keyId, keyNumber, field, IntToText(value));
}

bool ProfileFile::WriteString(const char* section, const char* key, const char* value)
{
    if (section == nullptr) return false;
    // A null key stands for the whole section, while a null value becomes empty text, which makes
    // WriteValue delete the key's line.
    if (key == nullptr) return RemoveSection(section);
    if (value == nullptr) value = "";
    if (*key == '\0' || !FitsOnLine(section, std::strlen(section), true) || !FitsOnLine(key, std::strlen(key), false) ||
        !FitsOnLine(value, std::strlen(value), false))
        return false;
    SetCurrent(kCurrentSection, section);
    SetCurrent(kCurrentKey, key);
    bool opened;
    if (!OpenFor(kOpenWrite, opened)) return false;
    return Finish(opened, WriteValue(kWholeValue, value));
}

// A missing key or section still counts as success; false means the file could not be opened for
// writing or saved.
bool ProfileFile::DeleteKeyById(int sectionId, int sectionNumber, int keyId, int keyNumber)
{
    SelectSectionById(sectionId, sectionNumber);
    const bool haveKey = SelectKeyById(keyId, keyNumber);
    bool opened;
    if (!OpenFor(kOpenWrite, opened)) return false;
    if (haveKey) {
        KeySearch search;
        LocateKey(search);
        if (search.line >= 0) ReplaceRange(std::string(), search.line, search.lineLength);
    }
    return Finish(opened, true);
}

bool ProfileFile::RemoveSection(const char* name)
{
    if (name == nullptr) return false;
    SetCurrent(kCurrentSection, name);
    bool opened;
    if (!OpenFor(kOpenWrite, opened)) return false;
    const std::int32_t offset = FindSection();
    if (offset < 0) return Finish(opened, false);
    const std::int32_t size = static_cast<std::int32_t>(content_.size());
    std::int32_t end = LineEnd(offset);
    while (end < size && content_[end] != '[') end = LineEnd(end);
    // Must precede the splice: ShiftIndex would leave an entry at the cut's own offset in place,
    // pointing at whatever follows. If the section spans 40 to 100, the header at 100 then moves
    // to 40.
    index_->Remove(currentSection_, kSectionTag);
    ReplaceRange(std::string(), offset, end - offset);
    return Finish(opened, true);
}

// The replacement text takes the place of the header and its lines, so it has to supply its own
// header. Without a FILTER section nothing changes and the result is still true.
bool ProfileFile::ReplaceFilterSection(const TextString& text)
{
    bool opened;
    if (!OpenFor(kOpenWrite, opened)) return false;
    TextString name;
    std::int32_t offset = -1;
    for (int i = 0; SectionAtOrdinal(i, name, offset); ++i) {
        SetCurrent(kCurrentSection, name);
        if (name == "FILTER") break;
        // Without this reset the offset of the last section visited would survive the loop, and
        // that section would be replaced instead.
        offset = -1;
    }
    if (offset >= 0) {
        // The section runs to the next header, or to the end of the file
        // when it is the last one.
        const std::int32_t size = static_cast<std::int32_t>(content_.size());
        std::int32_t end = LineEnd(offset);
        std::string header;
        while (end < size && !HeaderName(end, LineEnd(end), header)) end = LineEnd(end);
        std::string replacement = text.str();
        // The next header must begin a line of its own, or it would no longer be recognised. At
        // the end of the file no break is needed.
        if (end < size && !replacement.empty() && replacement.back() != '\n' && replacement.back() != '\r') replacement += Ending();
        ReplaceRange(replacement, offset, end - offset);
        // The new text brings its own headers.
        BuildIndex();
    }
    return Finish(opened, true);
}
