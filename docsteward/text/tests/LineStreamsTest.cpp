#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineStreams.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace {

FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }

std::vector<std::string> ReadAllLines(const std::string& path)
{
    BufferedLineReader reader;
    EXPECT_TRUE(reader.Open(Spec(path)));
    std::vector<std::string> lines;
    TextString line;
    while (reader.ReadLine(line) > 0) lines.push_back(line.str());
    return lines;
}

std::string ReadAllChars(BufferedLineReader& reader)
{
    std::string text;
    for (char c = reader.ReadChar(); c != 0; c = reader.ReadChar()) text += c;
    return text;
}

TEST(BufferedLineReader, EveryLineEndFormGivesTheSameLines)
{
    const auto dir = ScratchDir();
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> three = {"first\n", "\n", "third\n"};
    const Case cases[] = {
        {"lf", "first\n\nthird\n", three},
        {"cr", "first\r\rthird\r", three},
        {"crlf", "first\r\n\r\nthird\r\n", three},
        {"crcrlf", "first\r\r\n\r\r\nthird\r\r\n", three},
        {"no line end", "only \xE9 text", {"only \xE9 text"}},
        // A lone LF in a CR LF text ends its line without taking the
        // character after it.
        {"mixed", "a\r\nb\nc\r\n", {"a\n", "b\n", "c\n"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) { EXPECT_EQ(ReadAllLines(WriteScratch(dir, "f.txt", c.bytes)), c.lines) << c.name; }
}

TEST(BufferedLineReader, LongLinesAndBlockEdgesReadWhole)
{
    const auto dir = ScratchDir();
    // A line longer than a block comes in two pieces.
    const std::string longLine(10000, 'x');
    const auto lines = ReadAllLines(WriteScratch(dir, "long.txt", longLine + "\r\nend"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(8191, 'x'));
    EXPECT_EQ(lines[1], std::string(1809, 'x') + "\n");
    EXPECT_EQ(lines[2], "end");

    // The first block's last byte is the CR of a CR LF pair: the block is
    // cut before it and the pair is read whole in the next block.
    // Byte 8190 (the 8191st, the block's last) is the CR.
    std::string body = "x\r\n" + std::string(8187, 'a') + "\r\nnext\r\n";
    const std::string path = WriteScratch(dir, "edge.txt", body);
    BufferedLineReader reader;
    ASSERT_TRUE(reader.Open(Spec(path)));
    EXPECT_EQ(ReadAllChars(reader), "x\n" + std::string(8187, 'a') + "\nnext\n");
    EXPECT_EQ(reader.GetCount(), 2 + 8187 + 6);
    // ReadLine hands the line out in pieces that join up to the same text.
    std::string joined;
    for (const std::string& piece : ReadAllLines(path)) joined += piece;
    EXPECT_EQ(joined, "x\n" + std::string(8187, 'a') + "\nnext\n");
}

TEST(BufferedLineReader, UnreadAndSeekKeepPositionAndCount)
{
    const auto dir = ScratchDir();
    const std::string path = WriteScratch(dir, "f.txt", "ab\r\ncd\r\n");
    BufferedLineReader reader;
    ASSERT_TRUE(reader.Open(Spec(path)));
    EXPECT_EQ(reader.ReadChar(), 'a');
    std::int32_t position = 0, count = 0;
    reader.GetPosition(position, count);
    EXPECT_EQ(reader.ReadChar(), 'b');
    EXPECT_EQ(reader.ReadChar(), '\n');
    EXPECT_EQ(reader.Tell(), 4);
    reader.UnreadChar('\n');  // two bytes back
    EXPECT_EQ(reader.Tell(), 2);
    EXPECT_EQ(reader.GetCount(), 2);
    EXPECT_EQ(reader.ReadChar(), '\n');
    EXPECT_EQ(reader.ReadChar(), 'c');
    reader.Seek(position, count);
    EXPECT_EQ(ReadAllChars(reader), "b\ncd\n");
    EXPECT_EQ(reader.GetCount(), 6);
    // A position outside the current block is read again from the file.
    reader.Seek(0, 0);
    EXPECT_EQ(ReadAllChars(reader), "ab\ncd\n");
}

TEST(BufferedLineReader, MissingFileDoesNotOpen)
{
    const auto dir = ScratchDir();
    BufferedLineReader reader;
    EXPECT_FALSE(reader.Open(Spec((dir / "none.txt").string())));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadChar(), 0);
}

TEST(BufferedTextWriter, WritesCrLfAndReadsBack)
{
    const auto dir = ScratchDir();
    const std::string path = (dir / "out.txt").string();
    {
        BufferedTextWriter writer;
        ASSERT_TRUE(writer.Open(Spec(path)));
        writer.WriteText("a\nb");
        EXPECT_TRUE(writer.Close());
    }
    EXPECT_EQ(ReadBytes(path), "a\r\nb");

    // Many flushes, a line end straddling the buffer limit, a raw block.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    {
        BufferedTextWriter writer;
        ASSERT_TRUE(writer.Open(Spec(path)));
        writer.WriteText(text.c_str());
        int written = 0;
        writer.WriteBlock("\n!", 2, written);
        EXPECT_EQ(written, 2);
        EXPECT_TRUE(writer.Close());
    }
    std::string expected;
    for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadBytes(path), expected + "\n!");
}

TEST(BufferedTextWriter, TargetIsNeverHalfWritten)
{
    const auto dir = ScratchDir();
    const std::string path = WriteScratch(dir, "keep.txt", "old contents");
    {
        BufferedTextWriter writer;
        ASSERT_TRUE(writer.Open(Spec(path)));
        writer.WriteText(std::string(20000, 'n').c_str());
        // Before Close the target still holds the old text.
        EXPECT_EQ(ReadBytes(path), "old contents");
        writer.Abandon();
    }
    EXPECT_EQ(ReadBytes(path), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    BufferedTextWriter writer;
    EXPECT_FALSE(writer.Open(Spec((dir / "no such folder" / "x.txt").string())));
}

}  // namespace
