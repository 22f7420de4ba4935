/*
 * Reads and writes text through a buffer, giving callers a single '\n' per line end whatever the
 * source uses, and writing CR LF. Both streams work either on a disk file or, when an archive path
 * is given, on an entry of the archive behind the current EntryStreamHost. The reader fills its
 * buffer with zero-ended blocks that are cut so that a line end is not split between two of them.
 * The writer remembers a failed write until Close, which moves a temporary file to its final name
 * only if all went well.
 */
#include "LineStreams.h"

#include <cstring>

#include "platform/fs/FileSystem.h"

namespace {

// Set from outside through SetCurrent and not owned: nothing here deletes it.
EntryStreamHost* gEntryHost = nullptr;

// Indexed by LineEndKind: 0 not yet known, 1 CR LF, 2 CR, 3 LF, 4 CR CR LF. The lengths must agree
// with LineEndLength.
const char* const kSequences[] = {"\n", "\r\n", "\r", "\n", "\r\r\n"};

bool IsLineByte(char c) { return c == '\r' || c == '\n'; }

// Starts a stream on an entry of the open archive: keeps the archive mark
// while the archive accepts the entry (open is OpenEntry or WriteStartMarker).
bool AttachToArchive(std::unique_ptr<FileSpec>& mark, const FileSpec& archivePath, const FileSpec& name,
                     bool (EntryStreamHost::*open)(const FileSpec&))
{
    EntryStreamHost* host = EntryStreamHost::Current();
    if (!host) return false;
    mark = std::make_unique<FileSpec>(archivePath);
    if (!(host->*open)(name)) {
        // Without a mark DetachFromArchive does nothing, so an entry that was refused is not
        // closed later.
        mark.reset();
        return false;
    }
    return true;
}

void DetachFromArchive(std::unique_ptr<FileSpec>& mark)
{
    if (!mark) return;
    if (EntryStreamHost* host = EntryStreamHost::Current()) host->CloseEntry();
    mark.reset();
}

}  // namespace

EntryStreamHost* EntryStreamHost::Current() { return gEntryHost; }
void EntryStreamHost::SetCurrent(EntryStreamHost* host) { gEntryHost = host; }

int LineEndLength(LineEndKind kind)
{
    switch (kind) {
    case 1: return 2;
    case 4: return 3;
    default: return 1;
    }
}

LineEndKind DetectLineEnd(const char* text, int length)
{
    // The first CR decides, even if an LF stands before it: "a\nb\r\n" gives 1. LF is considered
    // only in a text without CR.
    const void* cr = std::memchr(text, '\r', static_cast<size_t>(length));
    if (cr) {
        const char* p = static_cast<const char*>(cr);
        const int rest = length - static_cast<int>(p - text);
        if (rest > 1 && p[1] == '\n') return 1;
        if (rest > 2 && p[1] == '\r' && p[2] == '\n') return 4;
        return 2;
    }
    return std::memchr(text, '\n', static_cast<size_t>(length)) ? 3 : 0;
}

void CutBlock(LineEndKind& kind, char* buffer, int length, int got, int& count)
{
    buffer[got] = 0;
    // Once found, the kind is kept for the following blocks; while it is 0, each new block is
    // examined.
    if (kind == 0) kind = DetectLineEnd(buffer, got);
    count = got;
    // A short block is the end of the text, so there is nothing to cut; the rest is zeroed.
    if (got < length - 1) {
        std::memset(buffer + got, 0, static_cast<size_t>(length - got));
        return;
    }
    int cut = -1;
    // The LF may be the first byte of the next block. The whole run of CRs goes back with it:
    // "abc\r" is cut to 3 bytes, and the CR is read again with what follows.
    if ((kind == 1 || kind == 4) && got > 0 && buffer[got - 1] == '\r') {
        cut = got - 1;
        while (cut > 0 && buffer[cut - 1] == '\r') --cut;
    } else {
        // Otherwise the block ends after its last line end. One long line without any keeps cut at
        // -1 and is left whole.
        const char mark = kind == 2 ? '\r' : '\n';
        for (int i = got - 1; i >= 0; --i) {
            if (buffer[i] == mark) {
                cut = i + 1;
                break;
            }
        }
    }
    // A block that would be cut to nothing (a run of CRs filling it) is
    // left whole, or the reader would take it for the end of the text.
    if (cut <= 0) return;
    buffer[cut] = 0;
    count = cut;
}

void ReadCutBlock(TextFile& file, LineEndKind& kind, std::int32_t position, char* buffer, int length, int& count)
{
    count = 0;
    if (length <= 0) return;
    int got = 0;
    // One byte is kept free for the closing zero. A failed read is treated like the end of the
    // text.
    if (file.ReadAt(position, buffer, length - 1, got) != TextFile::kOk) got = 0;
    CutBlock(kind, buffer, length, got, count);
}

// ---------------------------------------------------------------- reader

BufferedLineReader::BufferedLineReader(int blockLength)
    : buffer_(new char[static_cast<std::size_t>(blockLength < kBlockLength ? kBufferSize : blockLength + kBufferSize - kBlockLength)]),
      blockLength_(blockLength < kBlockLength ? kBlockLength : blockLength)
{
    // A zero at cur_ means that the buffer is used up, so the first read goes to Fill.
    buffer_[0] = 0;
    cur_ = buffer_.get();
}

BufferedLineReader::~BufferedLineReader() { Close(); }

bool BufferedLineReader::Open(const FileSpec& name, const FileSpec* archivePath)
{
    Close();
    path_ = name;
    if (archivePath) {
        if (!AttachToArchive(archiveMark_, *archivePath, name, &EntryStreamHost::OpenEntry)) return false;
    } else {
        file_ = std::make_unique<TextFile>(name, TextFile::kModeRead, 0);
        if (!file_->IsOpen()) {
            file_.reset();
            return false;
        }
    }
    kind_ = 0;
    extra_ = 0;
    count_ = 0;
    blockStart_ = blockEnd_ = 0;
    buffer_[0] = 0;
    cur_ = buffer_.get();
    return true;
}

void BufferedLineReader::Close()
{
    file_.reset();
    DetachFromArchive(archiveMark_);
}

bool BufferedLineReader::Fill()
{
    int got = 0;
    if (file_) {
        // Reading starts at blockEnd_, which grows by the cut length only, so bytes that were cut
        // off come again in this block.
        ReadCutBlock(*file_, kind_, blockEnd_, buffer_.get(), blockLength_, got);
    } else if (archiveMark_ && EntryStreamHost::Current()) {
        EntryStreamHost::Current()->ReadEntryBlock(kind_, blockEnd_, buffer_.get(), blockLength_, got);
    }
    // Done before the test for the end, so that Tell gives the end position when nothing more
    // comes.
    blockStart_ = blockEnd_;
    cur_ = buffer_.get();
    if (got <= 0) {
        buffer_[0] = 0;
        return false;
    }
    blockEnd_ += got;
    extra_ = LineEndLength(kind_) - 1;
    return true;
}

int BufferedLineReader::LineEndAt(const char* at) const
{
    // The detected sequence when it stands here; a text whose line ends are
    // mixed still never loses the character after a shorter one.
    const char* sequence = kSequences[kind_ >= 0 && kind_ <= 4 ? kind_ : 0];
    const int length = extra_ + 1;
    if (std::strncmp(at, sequence, static_cast<size_t>(length)) == 0 && static_cast<int>(std::strlen(sequence)) == length) return length;
    // In a CR CR LF text a plain CR LF fails the comparison above and is taken as 2 bytes, a
    // single LF as 1.
    if (at[0] == '\r' && at[1] == '\n') return 2;
    return 1;
}

char BufferedLineReader::ReadChar()
{
    if (*cur_ == 0 && !Fill()) return 0;
    char c = *cur_;
    if (c == 0) return 0;  // a zero byte in the text ends it
    if (IsLineByte(c)) {
        lastLineEnd_ = LineEndAt(cur_);
        cur_ += lastLineEnd_;
        c = '\n';
    } else {
        ++cur_;
    }
    // A line end counts as one character but moves cur_ by its bytes: after reading "ab\r\n"
    // count_ has grown by 3 and Tell by 4.
    ++count_;
    return c;
}

int BufferedLineReader::ReadRawBlock(const char*& text)
{
    if (*cur_ == 0 && !Fill()) return 0;
    // The pointer leads into the buffer and holds until the next fill. Line ends are not
    // translated, and count_ grows by bytes here.
    text = cur_;
    const int n = static_cast<int>(std::strlen(cur_));
    cur_ += n;
    count_ += n;
    return n;
}

int BufferedLineReader::SkipLine()
{
    int skipped = 0;
    for (;;) {
        // A line can run over several blocks, so the loop goes on until a line end or the end of
        // the text.
        if (*cur_ == 0 && !Fill()) return skipped;
        const int run = static_cast<int>(std::strcspn(cur_, "\r\n"));
        cur_ += run;
        count_ += run;
        skipped += run;
        if (*cur_ != 0) {
            lastLineEnd_ = LineEndAt(cur_);
            cur_ += lastLineEnd_;
            ++count_;
            return skipped + 1;
        }
    }
}

int BufferedLineReader::ReadLine(TextString& line)
{
    line.Empty();
    if (*cur_ == 0 && !Fill()) return 0;
    const char* start = cur_;
    while (*cur_ != 0 && !IsLineByte(*cur_)) ++cur_;
    // There is no loop over blocks: a line longer than the buffer comes in pieces, and the last
    // piece has the '\n'. An empty line returns 1, so 0 means the end.
    int handed = static_cast<int>(cur_ - start);
    line.AppendBytes(handed, start);
    if (IsLineByte(*cur_)) {
        line.AppendChar('\n');
        lastLineEnd_ = LineEndAt(cur_);
        cur_ += lastLineEnd_;
        ++handed;
    }
    count_ += handed;
    return handed;
}

void BufferedLineReader::UnreadChar(char c)
{
    if (c == 0) return;
    --count_;
    // Just the length of the latest line end is remembered, so the character put back must be the
    // one read last.
    const int back = c == '\n' ? lastLineEnd_ : 1;
    if (cur_ - buffer_.get() >= back) {
        cur_ -= back;
    } else {
        // The character lies in an earlier block; the next read fetches a block from its position.
        EmptyBuffer(Tell() - back);
    }
}

void BufferedLineReader::EmptyBuffer(std::int32_t position)
{
    buffer_[0] = 0;
    cur_ = buffer_.get();
    // Equal bounds make the next Fill start at position and keep Seek from using the old contents.
    blockStart_ = blockEnd_ = position;
}

void BufferedLineReader::GetPosition(std::int32_t& position, std::int32_t& count) const
{
    position = Tell();
    count = count_;
}

std::int32_t BufferedLineReader::Tell() const { return blockStart_ + static_cast<std::int32_t>(cur_ - buffer_.get()); }

void BufferedLineReader::Seek(std::int32_t position, std::int32_t count)
{
    // The count cannot be worked out from a byte position, so the caller hands back the pair that
    // GetPosition gave.
    count_ = count;
    if (position >= blockStart_ && position < blockEnd_) {
        cur_ = buffer_.get() + (position - blockStart_);
    } else {
        EmptyBuffer(position);
    }
}

// ---------------------------------------------------------------- writer

BufferedTextWriter::BufferedTextWriter() : buffer_(new char[kBufferSize]) { cur_ = buffer_.get(); }

// Destroying an open writer completes the file; call Abandon first to discard it.
BufferedTextWriter::~BufferedTextWriter() { Close(); }

bool BufferedTextWriter::Open(const FileSpec& name, const FileSpec* archivePath)
{
    Close();
    path_ = name;
    if (archivePath) {
        if (!AttachToArchive(archiveMark_, *archivePath, name, &EntryStreamHost::WriteStartMarker)) return false;
    } else {
        // The text grows under a name beside the target, so an existing file stays as it was until
        // Close.
        tempPath_ = FileSpec(TextString::ConcatText(name.GetText(), ".dsw~"));
        file_ = std::make_unique<TextFile>(tempPath_, TextFile::kModeWrite | TextFile::kModeCreate, 0);
        if (!file_->IsOpen() || !file_->IsWritable()) {
            file_.reset();
            lwp::DeleteFile(tempPath_.GetText().str());
            return false;
        }
    }
    kind_ = 1;
    cur_ = buffer_.get();
    written_ = 0;
    failed_ = false;
    return true;
}

void BufferedTextWriter::PutChar(char c)
{
    if (c == '\n') {
        *cur_++ = '\r';
        *cur_++ = '\n';
    } else {
        *cur_++ = c;
    }
    // The test follows the write, and a line end adds two bytes, so the buffer must reach at least
    // one byte beyond kBufferLimit.
    if (cur_ >= buffer_.get() + kBufferLimit) Flush();
}

void BufferedTextWriter::WriteText(const TextString& text) { WriteText(text.c_str(), text.GetLength()); }

void BufferedTextWriter::WriteText(const char* text, int length)
{
    // Runs without a line end are copied whole.
    while (length > 0) {
        // Lines must end in a bare '\n': a CR in the text is copied as it is, so "a\r\n" would be
        // written as "a\r\r\n".
        const char* lineEnd = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(length)));
        int run = lineEnd ? static_cast<int>(lineEnd - text) : length;
        length -= run;
        while (run > 0) {
            // At least 1, because the buffer is flushed whenever it reaches the limit; the inner
            // loop thus always moves on.
            const int room = static_cast<int>(buffer_.get() + kBufferLimit - cur_);
            const int n = run < room ? run : room;
            std::memcpy(cur_, text, static_cast<size_t>(n));
            cur_ += n;
            text += n;
            run -= n;
            if (cur_ >= buffer_.get() + kBufferLimit) Flush();
        }
        if (lineEnd) {
            PutChar('\n');
            ++text;
            --length;
        }
    }
}

void BufferedTextWriter::WriteText(const char* text)
{
    while (*text) PutChar(*text++);
}

bool BufferedTextWriter::Flush()
{
    const int n = static_cast<int>(cur_ - buffer_.get());
    // Emptied before the write, so bytes that fail are not tried again; failed_ stays set and
    // makes Close report it.
    cur_ = buffer_.get();
    if (n == 0) return !failed_;
    if (file_) {
        int count = 0;
        if (file_->WriteAt(written_, buffer_.get(), n, count) != TextFile::kOk || count != n) failed_ = true;
        written_ += count;
    } else if (archiveMark_ && EntryStreamHost::Current()) {
        if (!EntryStreamHost::Current()->WriteEntryBlock(buffer_.get(), n)) failed_ = true;
    } else {
        failed_ = true;
    }
    return !failed_;
}

void BufferedTextWriter::WriteBlock(const char* bytes, int count, int& written)
{
    written = 0;
    // Buffered text must go out first to keep the order. The bytes then bypass the buffer and are
    // not translated.
    if (!Flush()) return;
    if (file_) {
        if (file_->WriteAt(written_, bytes, count, written) != TextFile::kOk || written != count) failed_ = true;
        written_ += written;
    } else if (archiveMark_ && EntryStreamHost::Current()) {
        if (EntryStreamHost::Current()->WriteEntryBlock(bytes, count)) written = count;
        else failed_ = true;
    }
}

bool BufferedTextWriter::Close()
{
    if (!IsOpen()) return true;
    Flush();
    bool ok = !failed_;
    if (file_) {
        // The file is closed before it is renamed. If a write or the replacement fails, the
        // temporary file is deleted.
        file_.reset();
        const std::string temp = tempPath_.GetText().str();
        if (!ok || !lwp::ReplaceFile(temp, path_.GetText().str())) {
            lwp::DeleteFile(temp);
            ok = false;
        }
    }
    DetachFromArchive(archiveMark_);
    return ok;
}

void BufferedTextWriter::Abandon()
{
    // Drops text not yet flushed, and the temporary file goes without touching the target. Blocks
    // already handed to an archive are not taken back here; the entry is just closed.
    cur_ = buffer_.get();
    if (file_) {
        file_.reset();
        lwp::DeleteFile(tempPath_.GetText().str());
    }
    DetachFromArchive(archiveMark_);
}
