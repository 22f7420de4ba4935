/*
 * Checks buffered reading, writing, seeking and closing of TextFile against real files in a
 * temporary directory made anew for each test. Content is put on disk and read back with standard
 * streams, so TextFile does not judge its own output, and lines it reads are compared with
 * literals or with a separate splitter. A derived fixture adds opening by URL, where two callbacks
 * record their calls in static state that is reset before each test. Many tests hold the TextFile
 * in an inner block, because its destructor has to run before the file on disk or the release
 * count can be checked.
 */
#include "TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ByteBuffer.h"

namespace {

// The lines of a text by the three ending conventions, each with its ending.
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    // Each round takes at least one byte, text or ending, so the loop ends. An empty text gives no
    // line at all, just as an empty file is at its end at once.
    while (i < s.size()) {
        size_t j = i;
        while (j < s.size() && s[j] != '\n' && s[j] != '\r') ++j;
        // CR LF is one ending of two bytes, while a lone CR or LF is one byte: "a\r\nb\rc\n" is
        // cut at 3, 5 and 7. The check of j + 1 lets a CR that is the last byte stand alone.
        // Without any ending j stays at the size, and the rest becomes the last line.
        if (j < s.size()) j += (s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n') ? 2 : 1;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Owns one temporary directory per test. The file helpers take bare names and place them in it, so
// tests can reuse names such as f.txt without meeting each other's files.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lw_textfile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Deleting a file needs write and search permission on its directory, not on the file
        // itself. Giving the owner full access here is thus enough to remove even a file whose own
        // mode is 0.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    FileSpec Spec(const std::string& name) const { return FileSpec(TextString(Path(name).c_str())); }

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a TextFile opens it. Binary mode keeps the endings as given, and an existing file is
    // replaced.
    void Put(const std::string& name, const std::string& bytes) const { std::ofstream(Path(name), std::ios::binary) << bytes; }
    // Opens the file separately, so it sees only what has left the TextFile buffer; tests use this
    // to tell buffered from written bytes. A missing file also gives an empty string, so absence
    // has to be tested with std::filesystem::exists.
    std::string Get(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Reads every line; each read before the end must answer 0, and the
    // read at the end 7 with an empty line.
    static std::vector<std::string> ReadAllLines(TextFile& file)
    {
        std::vector<std::string> lines;
        // Starts non-empty so that the check at the end of the file means something even for an
        // empty file, where no earlier read has changed the line.
        TextString line("stale");
        for (;;) {
            const int code = file.ReadLine(line);
            if (code == TextFile::kEndOfFile) {
                EXPECT_TRUE(line.IsEmpty());
                break;
            }
            EXPECT_EQ(code, TextFile::kOk);
            // Leaves on an unexpected code, which might otherwise repeat forever. An ASSERT cannot
            // be used here, since it returns without a value and this function returns the lines.
            if (code != TextFile::kOk) break;
            lines.push_back(line.str());
        }
        return lines;
    }

    // Full path without a trailing slash, set in SetUp; Path adds the separator.
    std::string dir_;
};

TEST_F(TextFileTest, LineEndingsKeptAcrossBufferWindows)
{
    struct Case {
        const char* label;
        std::string content;
        int bufferSize;
    };
    // With a 4096 byte window, 4095 filler bytes put the next byte at index 4095, the last of the
    // window. A CR there can only be judged after the first byte of the next window is known. The
    // 8191 filler does the same for 8192.
    const std::string x4095(4095, 'x');
    const std::string x8191(8191, 'x');
    const Case cases[] = {
        {"three conventions", std::string("a\r\nb\rc\n"), 4096},
        {"CR last byte of window, LF first of next", x4095 + "\r\ny", 4096},
        {"CR last byte of window, no LF behind", x4095 + "\rz\n", 4096},
        {"LF last byte of window", x4095 + "\nw", 4096},
        {"CR last byte of a larger window", x8191 + "\r\nq", 8192},
        {"CR at end of file", std::string("abc\r"), 4096},
        {"line over three windows", std::string(10000, 'y') + "\r\nend", 4096},
        {"CR CR LF LF", std::string("\r\r\n\n"), 4096},
        {"NUL bytes", std::string("a\0b\r\n\0\n", 7), 4096},
        {"last line without ending", std::string("one\ntwo"), 4096},
        {"empty file", std::string(), 4096},
    };
    for (const Case& c : cases) {
        Put("f.txt", c.content);
        TextFile file(Spec("f.txt"), TextFile::kModeRead, c.bufferSize);
        ASSERT_TRUE(file.IsOpen()) << c.label;
        // Comparing the whole vector catches a CR LF torn into two lines as well as two endings
        // merged into one. The NUL case is built with an explicit length of 7, because a plain
        // literal would stop at its first zero byte.
        EXPECT_EQ(ReadAllLines(file), SplitLines(c.content)) << c.label;
        EXPECT_TRUE(file.IsAtEnd()) << c.label;
        TextString line;
        // The end must be a lasting state: one more read after the end was reported gives the same
        // code again.
        EXPECT_EQ(file.ReadLine(line), TextFile::kEndOfFile) << c.label;
    }
}

TEST_F(TextFileTest, SpecExampleGivesThreeLinesThenEnd)
{
    Put("f.txt", "a\r\nb\rc\n");
    TextFile file(Spec("f.txt"), TextFile::kModeRead);
    TextString line;
    // Written out by hand, so this test still holds its ground if SplitLines is changed.
    const char* expected[] = {"a\r\n", "b\r", "c\n"};
    for (const char* e : expected) {
        ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
        EXPECT_EQ(line.str(), e);
    }
    EXPECT_EQ(file.ReadLine(line), TextFile::kEndOfFile);
}

TEST_F(TextFileTest, MixedContentMatchesReferenceSplit)
{
    // Lines of random lengths and endings, NUL bytes included, so that
    // endings fall on every kind of window boundary.
    std::mt19937 random(12345);
    // The empty ending joins a run to the next, so lines can grow past 5999 bytes. A CR followed
    // by an empty run and an LF also becomes a single CR LF. The expected lines therefore come
    // from SplitLines on the finished text and are not collected while it is built. The fixed seed
    // gives the same content on each run.
    const char* endings[] = {"\n", "\r", "\r\n", ""};
    std::string content;
    while (content.size() < 300000) {
        const size_t length = random() % 6000;
        for (size_t i = 0; i < length; ++i) content += static_cast<char>(random() % 7 == 0 ? 0 : 'a' + random() % 26);
        content += endings[random() % 4];
    }
    Put("mixed.txt", content);
    // 4096 is the smallest buffer, 5000 is no multiple of it, and 65536 is longer than a single
    // run, so the same endings meet different window edges.
    for (int bufferSize : {4096, 5000, 65536}) {
        TextFile file(Spec("mixed.txt"), TextFile::kModeRead, bufferSize);
        const std::vector<std::string> lines = ReadAllLines(file);
        EXPECT_EQ(lines, SplitLines(content)) << bufferSize;
        std::string joined;
        for (const std::string& l : lines) joined += l;
        // Needs no splitter: whatever the cuts, the lines put together must give back each byte
        // once and in order.
        EXPECT_EQ(joined, content) << bufferSize;
    }
}

TEST_F(TextFileTest, TenMegabyteLine)
{
    const std::string big(10 * 1024 * 1024, 'q');
    Put("big.txt", big + "\ntail");
    TextFile file(Spec("big.txt"), TextFile::kModeRead);
    TextString line;
    ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
    // The length counts the LF: 10 * 1024 * 1024 + 1 = 10485761. The line has to be gathered from
    // many windows, and the short tail behind it shows that the position is right afterwards.
    ASSERT_EQ(line.GetLength(), static_cast<int>(big.size()) + 1);
    EXPECT_EQ(line.view().substr(0, big.size()), big);
    EXPECT_EQ(line[line.GetLength() - 1], '\n');
    ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
    EXPECT_EQ(line.str(), "tail");
    EXPECT_EQ(file.ReadLine(line), TextFile::kEndOfFile);
}

TEST_F(TextFileTest, WriteTextTurnsEveryBreakIntoCrLf)
{
    struct Case {
        std::string text;
        std::string written;
    };
    // A CR directly before an LF belongs to it, so "\r\r\n" holds two breaks, a lone CR and a CR
    // LF, and becomes "\r\n\r\n". An existing CR LF must not gain a second CR. Text without a
    // break gets none added at its end.
    const Case cases[] = {
        {"x\ry\r\nz", "x\r\ny\r\nz"},
        {"\r\r\n", "\r\n\r\n"},
        {"a\n", "a\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"no break", "no break"},
        {"", ""},
        {std::string("a\0b\nc", 5), std::string("a\0b\r\nc", 6)},
        {std::string(5000, 'w') + "\n" + std::string(3000, 'v'), std::string(5000, 'w') + "\r\n" + std::string(3000, 'v')},
    };
    for (const Case& c : cases) {
        {
            TextFile file(Spec("out.txt"), TextFile::kModeRead | TextFile::kModeWrite | TextFile::kModeCreate);
            ASSERT_TRUE(file.IsWritable());
            EXPECT_EQ(file.WriteText(TextString(c.text.data(), static_cast<int>(c.text.size()))), TextFile::kOk);
            // Asked while the file is still open: the length has to count the added CR bytes and
            // whatever is still in the buffer.
            EXPECT_EQ(file.GetLength(), static_cast<int>(c.written.size()));
        }
        EXPECT_EQ(Get("out.txt"), c.written);
    }
}

TEST_F(TextFileTest, SeekInsideWindowKeepsBufferOutsideFlushesFirst)
{
    TextFile file(Spec("s.txt"), 6);
    int count = 0;
    ASSERT_EQ(file.WriteString(TextString("hello world"), count), TextFile::kOk);
    EXPECT_EQ(count, 11);
    EXPECT_EQ(Get("s.txt"), "");  // still in the buffer
    // Offset 6 lies within the 11 buffered bytes, so only the position moves and the next write
    // changes bytes 6 to 10 in the buffer.
    EXPECT_EQ(file.Seek(6), TextFile::kOk);
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(Get("s.txt"), "");  // seeking inside the window wrote nothing
    ASSERT_EQ(file.WriteString(TextString("WORLD"), count), TextFile::kOk);
    // Offset 20 is outside the window. The buffer must be written at its old place before the
    // window moves, or its bytes would be lost or land at the wrong offset.
    EXPECT_EQ(file.Seek(20), TextFile::kOk);
    EXPECT_EQ(Get("s.txt"), "hello WORLD");  // written before the window moved
    EXPECT_EQ(file.Tell(), 20);
    ASSERT_EQ(file.WriteString(TextString("!"), count), TextFile::kOk);
    // One byte at offset 20 makes the length 21, although the text before it ended at 11.
    EXPECT_EQ(file.GetLength(), 21);
}

// The amount to write back must not be taken from the current position, which is 0 after the seek
// and would drop all five bytes. The first block has the destructor write them, the second a seek
// out of the window.
TEST_F(TextFileTest, BufferedWritesSurviveSeekBackToWindowStart)
{
    {
        TextFile file(Spec("a.txt"), 6);
        int count = 0;
        file.WriteString(TextString("hello"), count);
        EXPECT_EQ(file.Seek(0), TextFile::kOk);
    }
    EXPECT_EQ(Get("a.txt"), "hello");
    {
        TextFile file(Spec("b.txt"), 6);
        int count = 0;
        file.WriteString(TextString("hello"), count);
        EXPECT_EQ(file.Seek(0), TextFile::kOk);
        EXPECT_EQ(file.Seek(100), TextFile::kOk);
        // Seeking to 100 writes the five bytes but does not lengthen the file; only a write at the
        // new position would.
        EXPECT_EQ(Get("b.txt"), "hello");
    }
}

TEST_F(TextFileTest, UpdateInPlaceAfterReading)
{
    std::string content(10000, '.');
    content[0] = 'L';
    content[1] = '\n';
    Put("u.txt", content);
    {
        // kModeWrite without kModeCreate keeps the existing content and also allows reading, which
        // the rest of this test depends on.
        TextFile file(Spec("u.txt"), TextFile::kModeWrite);
        ASSERT_TRUE(file.IsWritable());
        TextString line;
        ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
        EXPECT_EQ(line.str(), "L\n");
        std::vector<char> skip(5000);
        int count = 0;
        // The line took 2 bytes, and 2 + 4998 = 5000. The write that follows must land at this
        // logical position, not where reading ahead has left the file.
        ASSERT_EQ(file.Read(skip.data(), 4998, count), TextFile::kOk);  // crosses into the second window
        EXPECT_EQ(file.Tell(), 5000);
        ASSERT_EQ(file.WriteString(TextString("XY"), count), TextFile::kOk);
        // Reading goes on right behind the two written bytes, at 5002, with no seek between write
        // and read.
        ASSERT_EQ(file.Read(skip.data(), 3, count), TextFile::kOk);
        EXPECT_EQ(std::string(skip.data(), 3), "...");
        EXPECT_EQ(file.GetLength(), 10000);
    }
    // The whole file is compared, so a write at a wrong offset or a stale window written back over
    // other bytes would show.
    content.replace(5000, 2, "XY");
    EXPECT_EQ(Get("u.txt"), content);
}

TEST_F(TextFileTest, WriteLargerThanBufferGoesStraightToTheFile)
{
    TextFile file(Spec("w.txt"), 6);
    int count = 0;
    ASSERT_EQ(file.WriteString(TextString("ab"), count), TextFile::kOk);
    const std::string big(10000, 'z');
    // The two buffered bytes have to go out before the large block does, or the order in the file
    // would be wrong: 2 + 10000 = 10002.
    ASSERT_EQ(file.WriteString(TextString(big.c_str()), count), TextFile::kOk);
    EXPECT_EQ(count, 10000);
    EXPECT_EQ(Get("w.txt"), "ab" + big);  // on disk before any flush
    EXPECT_EQ(file.GetLength(), 10002);
    EXPECT_EQ(file.Tell(), 10002);
}

TEST_F(TextFileTest, AppendMode)
{
    Put("log.txt", "abc");
    {
        TextFile file(Spec("log.txt"), TextFile::kModeWrite | TextFile::kModeAppend);
        ASSERT_TRUE(file.IsWritable());
        // Append mode starts at the end of the existing 3 bytes, so the position is 3 before
        // anything is written.
        EXPECT_EQ(file.Tell(), 3);
        EXPECT_TRUE(file.IsAtEnd());
        EXPECT_EQ(file.WriteText(TextString("de")), TextFile::kOk);
    }
    EXPECT_EQ(Get("log.txt"), "abcde");
    {
        // With append a missing file is created, whereas kModeWrite alone fails on one, as
        // ClosedFileAnswersNotOpenEverywhere checks.
        TextFile file(Spec("new.txt"), TextFile::kModeWrite | TextFile::kModeAppend);
        ASSERT_TRUE(file.IsWritable());
        EXPECT_EQ(file.WriteText(TextString("x")), TextFile::kOk);
    }
    EXPECT_EQ(Get("new.txt"), "x");
    {
        // Create decides over append: the file is replaced.
        TextFile file(Spec("log.txt"), TextFile::kModeWrite | TextFile::kModeCreate | TextFile::kModeAppend);
        EXPECT_EQ(file.Tell(), 0);
        EXPECT_EQ(file.WriteText(TextString("y")), TextFile::kOk);
    }
    EXPECT_EQ(Get("log.txt"), "y");
}

TEST_F(TextFileTest, BufferSizeIsAtLeast4096)
{
    Put("f.txt", "x");
    // Pairs of requested and resulting size. Requests below 4096, zero and negative ones included,
    // are raised to it; a larger one is kept.
    const int asked[][2] = {{1024, 4096}, {8192, 8192}, {0, 4096}, {-5, 4096}};
    for (const auto& a : asked) {
        TextFile file(Spec("f.txt"), TextFile::kModeRead, a[0]);
        EXPECT_EQ(file.GetBufferSize(), a[1]) << a[0];
    }
}

TEST_F(TextFileTest, ClosedFileAnswersNotOpenEverywhere)
{
    Put("ro.txt", "data\n");
    TextFile missing(Spec("missing.txt"), TextFile::kModeRead);
    TextFile notWritable(Spec("ro.txt"), TextFile::kModeRead);
    // The file exists here, so it is the mode that fails: kModeText alone asks for neither reading
    // nor writing.
    TextFile noAccess(Spec("ro.txt"), TextFile::kModeText);
    // On POSIX systems a directory can be opened for reading, so TextFile has to refuse it itself.
    TextFile directory(FileSpec(TextString(dir_.c_str())), TextFile::kModeRead);
    TextFile updateMissing(Spec("missing.txt"), TextFile::kModeWrite);
    // Neither the read nor the update attempt may leave a new file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("missing.txt")));

    // notWritable is left out because it does open for reading; it joins the second loop, where
    // only writing is tried.
    for (TextFile* f : {&missing, &noAccess, &directory, &updateMissing}) {
        EXPECT_FALSE(f->IsOpen());
        EXPECT_FALSE(f->IsWritable());
        EXPECT_EQ(f->GetLength(), 0);
        EXPECT_EQ(f->Tell(), -1);
        EXPECT_FALSE(f->IsAtEnd());
        EXPECT_EQ(f->GetTime(), -1);
        // The line and the count start with leftover values, so the checks show that a failed call
        // clears its outputs and does not leave old data to be taken for a result.
        TextString line("x");
        EXPECT_EQ(f->ReadLine(line), TextFile::kNotOpenForRead);
        EXPECT_TRUE(line.IsEmpty());
        char bytes[8];
        int count = 5;
        EXPECT_EQ(f->Read(bytes, 8, count), TextFile::kNotOpenForRead);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(f->ReadAt(0, bytes, 8, count), TextFile::kNotOpenForRead);
        EXPECT_EQ(f->Seek(0), TextFile::kSeekFailed);
        EXPECT_FALSE(f->SetLength(0));
        EXPECT_FALSE(f->CloseAndDelete());
    }
    for (TextFile* f : {&missing, &notWritable, &noAccess, &directory}) {
        int count = 5;
        EXPECT_EQ(f->WriteText(TextString("no break")), TextFile::kWriteFailed);
        EXPECT_EQ(f->WriteString(TextString("abc"), count), TextFile::kWriteFailed);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(Get("ro.txt"), "data\n");
}

TEST_F(TextFileTest, UnreadableFileDoesNotOpen)
{
    if (geteuid() == 0) GTEST_SKIP() << "permission checks do not apply to root";
    Put("secret.txt", "x");
    // Mode 0 shuts out the owner too. The file exists but must behave like a missing one, down to
    // the code ReadLine gives.
    chmod(Path("secret.txt").c_str(), 0);
    TextFile file(Spec("secret.txt"), TextFile::kModeRead);
    EXPECT_FALSE(file.IsOpen());
    TextString line;
    EXPECT_EQ(file.ReadLine(line), TextFile::kNotOpenForRead);
}

// URL handler: the callbacks record what they were given.
struct UrlLog {
    // The handler takes plain functions that carry no object, so the record has to be static. It
    // outlives each test and must be reset in SetUp.
    static inline int fetches = 0;
    static inline int releases = 0;
    static inline std::string localPath;
    static inline std::string released;
    static inline bool answer = true;

    // Fills in the path even when the answer is false. As local.htm exists, a TextFile that
    // ignored the answer would open it and the failed fetch test would notice.
    static bool Fetch(const FileSpec&, char* path)
    {
        ++fetches;
        std::snprintf(path, UrlFileHandler::kPathCapacity, "%s", localPath.c_str());
        return answer;
    }
    static void Release(const FileSpec& url)
    {
        ++releases;
        released = url.GetText().str();
    }
};

class TextFileUrlTest : public TextFileTest {
protected:
    void SetUp() override
    {
        // Must come first: Path and Put need the directory that the base fixture creates.
        TextFileTest::SetUp();
        UrlLog::fetches = UrlLog::releases = 0;
        UrlLog::released.clear();
        UrlLog::localPath = Path("local.htm");
        UrlLog::answer = true;
        Put("local.htm", "<p>\r\n");
    }
    void TearDown() override
    {
        // The callbacks belong to the whole program and not to one TextFile, so they are taken out
        // again before another test can open a file through them.
        UrlFileHandler::SetCallbacks(nullptr, nullptr);
        TextFileTest::TearDown();
    }
    const FileSpec url_{TextString("http://example.org/doc/page.htm")};
};

TEST_F(TextFileUrlTest, WithoutHandlerNeverOpens)
{
    UrlFileHandler::SetCallbacks(nullptr, nullptr);
    {
        TextFile file(url_, TextFile::kModeRead);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(UrlLog::fetches, 0);
    EXPECT_EQ(UrlLog::releases, 0);
}

// A release answers a successful fetch only. The inner block ends before the counts are read, so a
// release made by the destructor would be counted as well.
TEST_F(TextFileUrlTest, FailedFetchNeverOpensNorReleases)
{
    UrlFileHandler::SetCallbacks(&UrlLog::Fetch, &UrlLog::Release);
    UrlLog::answer = false;
    {
        TextFile file(url_, TextFile::kModeRead);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(UrlLog::fetches, 1);
    EXPECT_EQ(UrlLog::releases, 0);
}

TEST_F(TextFileUrlTest, FetchedFileIsReadAndReleasedAfterClose)
{
    UrlFileHandler::SetCallbacks(&UrlLog::Fetch, &UrlLog::Release);
    {
        TextFile file(url_, TextFile::kModeRead);
        ASSERT_TRUE(file.IsOpen());
        TextString line;
        EXPECT_EQ(file.ReadLine(line), TextFile::kOk);
        EXPECT_EQ(line.str(), "<p>\r\n");
        // The local file must stay available while it is open; the one release comes after the
        // close and is given the URL, not the local path.
        EXPECT_EQ(UrlLog::releases, 0);
    }
    EXPECT_EQ(UrlLog::fetches, 1);
    EXPECT_EQ(UrlLog::releases, 1);
    EXPECT_EQ(UrlLog::released, "http://example.org/doc/page.htm");
}

TEST_F(TextFileTest, ReadCountsAndChunks)
{
    std::string content;
    for (int i = 0; i < 10000; ++i) content += static_cast<char>('a' + i % 26);
    Put("r.txt", content);
    TextFile file(Spec("r.txt"), TextFile::kModeRead);
    std::vector<char> buffer(6000);
    int count = -1;
    // A request for zero bytes delivers nothing and so answers kEndOfFile, even at the start of a
    // file with content.
    EXPECT_EQ(file.Read(buffer.data(), 0, count), TextFile::kEndOfFile);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(file.Read(buffer.data(), 6000, count), TextFile::kOk);
    EXPECT_EQ(std::string(buffer.data(), count), content.substr(0, 6000));
    // Only 4000 of the 6000 bytes asked for are left. A short read is still kOk, and the count
    // tells how much of the buffer is valid; kEndOfFile comes only when nothing is delivered.
    ASSERT_EQ(file.Read(buffer.data(), 6000, count), TextFile::kOk);
    EXPECT_EQ(std::string(buffer.data(), count), content.substr(6000));
    EXPECT_EQ(file.Read(buffer.data(), 6000, count), TextFile::kEndOfFile);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(file.Seek(9990), TextFile::kOk);
    TextString text("old");
    // The text is replaced, not extended: "old" is gone after the first call. The second asks for
    // 100 bytes at 9995, gets the last 5 and holds just those. A call at the end empties it.
    EXPECT_EQ(file.ReadAppend(text, 5, count), TextFile::kOk);
    EXPECT_EQ(text.str(), content.substr(9990, 5));
    EXPECT_EQ(file.ReadAppend(text, 100, count), TextFile::kOk);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(text.str(), content.substr(9995));
    EXPECT_EQ(file.ReadAppend(text, 100, count), TextFile::kEndOfFile);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(TextFileTest, ReadLineIntoCutsToCapacity)
{
    Put("f.txt", "abcdef\nxy");
    TextFile file(Spec("f.txt"), TextFile::kModeRead);
    char small[4] = {'!', '!', '!', '!'};
    // The capacity includes the closing zero, so 4 leaves room for "abc". The rest of the line is
    // dropped, not kept for the next call, which gives "xy". Filling the array with '!' beforehand
    // makes a missing zero visible.
    EXPECT_EQ(file.ReadLineInto(small, 4), TextFile::kOk);
    EXPECT_STREQ(small, "abc");
    char big[16];
    EXPECT_EQ(file.ReadLineInto(big, 16), TextFile::kOk);
    EXPECT_STREQ(big, "xy");
    EXPECT_EQ(file.ReadLineInto(big, 16), TextFile::kEndOfFile);
    EXPECT_STREQ(big, "");
}

TEST_F(TextFileTest, WriteLeftAndWriteBytes)
{
    {
        TextFile file(Spec("b.txt"), 6);
        int count = 7;
        // Asking for more characters than the text has is an error that writes nothing, whereas
        // WriteBytes below cuts its range to what exists.
        EXPECT_EQ(file.WriteLeft(TextString("abc"), 4, count), TextFile::kWriteFailed);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(file.WriteLeft(TextString("abc"), 2, count), TextFile::kOk);
        EXPECT_EQ(count, 2);

        ByteBuffer bytes("012345");
        // From offset 2 of six bytes only 4 remain, "2345". A start behind the end or a negative
        // count leaves an empty range, which is a success with count 0.
        EXPECT_EQ(file.WriteBytes(bytes, 2, 100, count), TextFile::kOk);  // clamped to what is there
        EXPECT_EQ(count, 4);
        EXPECT_EQ(file.WriteBytes(bytes, 10, 3, count), TextFile::kOk);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(file.WriteBytes(bytes, 0, -3, count), TextFile::kOk);
        EXPECT_EQ(count, 0);
        // WriteBytes counts as a reader while it copies and has to give that up on each path,
        // empty ranges and failures included, or the buffer would stay locked for writers.
        EXPECT_EQ(bytes.GetReaderCount(), 0);
        ASSERT_NE(bytes.LockWrite(), nullptr);
        // While the write lock is held no reader gets in, so the call fails and adds nothing to
        // the file.
        EXPECT_EQ(file.WriteBytes(bytes, 0, 1, count), TextFile::kWriteFailed);
        bytes.UnlockWrite();
        EXPECT_EQ(bytes.GetReaderCount(), 0);
        ByteBuffer empty;
        EXPECT_EQ(file.WriteBytes(empty, 0, 5, count), TextFile::kOk);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(empty.GetReaderCount(), 0);
    }
    EXPECT_EQ(Get("b.txt"), "ab2345");
}

TEST_F(TextFileTest, UnbufferedReadAtAndWriteAt)
{
    Put("f.txt", "0123456789");
    TextFile file(Spec("f.txt"), TextFile::kModeWrite);
    char buffer[8] = {};
    int count = 0;
    ASSERT_EQ(file.ReadAt(3, buffer, 4, count), TextFile::kOk);
    EXPECT_EQ(std::string(buffer, count), "3456");
    ASSERT_EQ(file.WriteAt(8, "AB", 2, count), TextFile::kOk);
    EXPECT_EQ(count, 2);
    // No close or seek came before this, so WriteAt must have reached the file directly.
    EXPECT_EQ(Get("f.txt"), "01234567AB");
    // Writing behind the end is allowed: one byte at offset 12 makes a file of 10 bytes 13 long.
    ASSERT_EQ(file.WriteAt(12, "C", 1, count), TextFile::kOk);
    EXPECT_EQ(file.GetLength(), 13);
    // A negative offset gives different codes: kNotOpenForRead when reading and kSeekFailed when
    // writing, though the file is open.
    EXPECT_EQ(file.ReadAt(-1, buffer, 4, count), TextFile::kNotOpenForRead);
    EXPECT_EQ(file.WriteAt(-1, "x", 1, count), TextFile::kSeekFailed);

    TextFile readOnly(Spec("f.txt"), TextFile::kModeRead);
    EXPECT_EQ(readOnly.WriteAt(0, "x", 1, count), TextFile::kWriteFailed);
}

TEST_F(TextFileTest, SetLengthCutsTheWindow)
{
    Put("f.txt", "0123456789");
    TextFile file(Spec("f.txt"), TextFile::kModeWrite);
    TextString line;
    ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
    EXPECT_EQ(file.Tell(), 10);
    // The line read before has put all 10 bytes in the window. Cutting to 4 must pull the position
    // back from 10 and drop the buffered bytes behind the cut; otherwise the read from offset 1
    // would still give "123456789".
    ASSERT_TRUE(file.SetLength(4));
    EXPECT_EQ(file.GetLength(), 4);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_TRUE(file.IsAtEnd());
    EXPECT_EQ(std::filesystem::file_size(Path("f.txt")), 4u);
    ASSERT_EQ(file.Seek(1), TextFile::kOk);
    ASSERT_EQ(file.ReadLine(line), TextFile::kOk);
    EXPECT_EQ(line.str(), "123");
    // Growing leaves the position alone: it is 4 because three bytes were read from offset 1.
    ASSERT_TRUE(file.SetLength(20));
    EXPECT_EQ(file.GetLength(), 20);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_FALSE(file.SetLength(-1));
}

TEST_F(TextFileTest, CloseAndDeleteRemovesTheFile)
{
    Put("gone.txt", "x");
    TextFile file(Spec("gone.txt"), TextFile::kModeWrite);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.CloseAndDelete());
    EXPECT_FALSE(std::filesystem::exists(Path("gone.txt")));
    EXPECT_FALSE(file.IsOpen());
    TextString line;
    EXPECT_EQ(file.ReadLine(line), TextFile::kNotOpenForRead);
    // After the first call the object is closed, so a second one has nothing to delete and answers
    // false.
    EXPECT_FALSE(file.CloseAndDelete());
}

TEST_F(TextFileTest, CreateReplacesAndTimeIsTheLastWrite)
{
    Put("f.txt", "old content");
    {
        TextFile file(Spec("f.txt"), 6);
        EXPECT_EQ(file.GetLength(), 0);
    }
    EXPECT_EQ(Get("f.txt"), "");
    const timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    // Set only after the writer has closed, as a later write would renew the time. GetTime answers
    // in whole seconds since 1970.
    ASSERT_EQ(utimes(Path("f.txt").c_str(), times), 0);
    TextFile file(Spec("f.txt"), TextFile::kModeRead);
    EXPECT_EQ(file.GetTime(), 1000000000);
}

}  // namespace
