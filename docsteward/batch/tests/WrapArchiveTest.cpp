/*
 * Checks the wrapped document format from its smallest parts up to whole archives. The frame line,
 * six-bit and entry name tests call their functions directly, while the fixture's tests go through
 * the one archive the process can have open. Wrap writes an archive in the order the format asks
 * for: list every file, write the header, then store the contents. Unwrap walks the entries and
 * turns graphics back into bytes. Damaged, older and unrecognised archives are made by writing or
 * altering the bytes by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Services.h"
#include "WrapArchive.h"
#include "docsteward/testsupport/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

FileSpec Spec(const std::string& path) { return FileSpec(TextString(path.c_str())); }


// A file to be stored. The name is an entry name below the archive root, not a path on disk, and
// the length of the content is the size listed in the header.
struct StoredFile {
    std::string name;
    int kind;
    std::string content;  // text with "\n", or raw bytes for graphics
};

class WrapArchiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = ScratchDir();
        // No header file beside a program that is not there.
        steward::SetProgramPath(Spec((dir / "docsteward").string()));
    }
    // A test that stops at a failed ASSERT can leave its archive open, and the next test would
    // then meet it, as there is one for the process.
    void TearDown() override
    {
        CloseWrapArchive();
        steward::SetProgramPath(FileSpec());
    }

    // A failed ASSERT in here returns from this function only; the calling test goes on.
    void Wrap(const fs::path& target, const std::vector<StoredFile>& files)
    {
        ASSERT_TRUE(CreateWrapOutput(Spec(target.string())));
        lwp::SYSTEMTIME date{};
        // A fixed date, so that the header text can be compared literally: it must come out as
        // "7/2/2009, 1:56:46", month first and without leading zeros.
        date.wYear = 2009;
        date.wMonth = 7;
        date.wDay = 2;
        date.wHour = 1;
        date.wMinute = 56;
        date.wSecond = 46;
        // The header comes before the first entry, so all files are added before any content is
        // written.
        for (const StoredFile& f : files) OpenArchive()->AddFile(Spec(f.name), f.kind, static_cast<int>(f.content.size()), date, "");
        OpenArchive()->WriteFilesIncluded();
        const FileSpec archivePath = Spec(target.string());
        for (const StoredFile& f : files) {
            // Files of this kind appear in the list but have no content in the archive.
            if (f.kind == kWrapOther) continue;
            BufferedTextWriter writer;
            // Naming the archive makes the writer open the entry of that name inside it instead of
            // a file on disk.
            ASSERT_TRUE(writer.Open(Spec(f.name), &archivePath));
            if (WrapKindIsBinary(f.kind)) {
                // Passing the encoded text without its length works because it holds only line
                // ends and characters from 64 to 127, so no zero byte can cut it short.
                writer.WriteText(EncodeSixBit(reinterpret_cast<const unsigned char*>(f.content.data()), f.content.size()).c_str());
            } else {
                writer.WriteText(TextString(f.content.data(), static_cast<int>(f.content.size())));
            }
            EXPECT_TRUE(writer.Close());
        }
        EXPECT_TRUE(CloseWrapArchive());
    }

    // Every entry read back: name -> content.
    std::vector<std::pair<std::string, std::string>> Unwrap(const fs::path& source, bool* complete = nullptr)
    {
        std::vector<std::pair<std::string, std::string>> out;
        // An ASSERT cannot be used in a function that returns a value, hence the check for null
        // that follows.
        EXPECT_TRUE(OpenWrappedDocument(Spec(source.string())));
        if (!OpenArchive()) return out;
        const FileSpec archivePath = Spec(source.string());
        FileSpec name;
        // Entries come in stored order, and the result keeps that order.
        while (OpenArchive()->FindNextEntry(name)) {
            int kind = 0, size = 0;
            lwp::SYSTEMTIME date{};
            TextString note;
            // The start marker gives only the name; the kind, which decides whether the text must
            // be decoded, comes from the header list.
            EXPECT_TRUE(OpenArchive()->FindListedFile(name, kind, size, date, note));
            BufferedLineReader reader;
            EXPECT_TRUE(reader.Open(name, &archivePath));
            std::string text;
            // Lines arrive with their line end, so joining them restores the content, including
            // empty lines and a last line without an end.
            TextString line;
            while (reader.ReadLine(line) > 0) text += line.str();
            reader.Close();
            if (WrapKindIsBinary(kind)) {
                std::string bytes;
                // The decoder passes over line ends, so the joined lines can go in as they are. A
                // new one for each entry starts without bits left from the entry before.
                SixBitDecoder().Add(text.data(), text.size(), bytes);
                text = bytes;
            }
            // Overwritten for each entry, so the caller sees the state of the last one; with no
            // entries the value is left alone.
            if (complete) *complete = OpenArchive()->LastEntryComplete();
            out.emplace_back(name.GetText().str(), text);
        }
        CloseWrapArchive();
        return out;
    }

    fs::path dir;
};

TEST(WrapFormat, FramedLines)
{
    // A line is "%", 69 characters and "%", with the line end 72 in all. Centring "ab" leaves 67
    // blanks, and the odd one goes to the left: 34 and 33.
    const struct {
        const char* text;
        bool centred;
        char fill;
        std::string line;
    } cases[] = {
        {"", false, '%', std::string(71, '%') + "\n"},
        {"", false, ' ', "%" + std::string(69, ' ') + "%\n"},
        {"ab", true, ' ', "%" + std::string(34, ' ') + "ab" + std::string(33, ' ') + "%\n"},
        {" Files included:", false, ' ', "% Files included:" + std::string(53, ' ') + "%\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameHeaderLine(c.text, c.centred, c.fill).str(), c.line) << c.text;
        EXPECT_EQ(FrameHeaderLine(c.text, c.centred, c.fill).GetLength(), 72);
    }
    // Text longer than the 69 places is neither cut nor centred; the line simply grows.
    const std::string longText(75, 'x');
    EXPECT_EQ(FrameHeaderLine(longText.c_str(), true, ' ').str(), "%" + longText + "%\n");
}

TEST(WrapFormat, SixBitEncodingByLength)
{
    // 3 bytes are 24 bits, four characters with nothing left, so no line end follows. 1 byte gives
    // one character and 2 spare bits, which make a second character and a line end. 56 bytes are
    // 448 bits: 74 characters and 4 spare bits, whose character is the 75th and brings one line
    // end, not two. 57 bytes give 76 characters, one on the second line.
    const struct {
        std::size_t bytes;
        std::string shape;  // c for a character, n for a line end
    } cases[] = {
        {3, "cccc"}, {1, "ccn"}, {56, std::string(75, 'c') + "n"}, {57, std::string(75, 'c') + "nc"}, {0, ""},
    };
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& c : cases) {
        std::string bytes(c.bytes, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        const std::string text = EncodeSixBit(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        std::string shape;
        for (char ch : text) {
            shape += ch == '\n' ? 'n' : 'c';
            if (ch != '\n') { EXPECT_TRUE(ch >= 0x40 && ch <= 0x7F); }
        }
        EXPECT_EQ(shape, c.shape) << c.bytes;
        std::string decoded;
        // For 1 byte the two characters carry 12 bits; the decoder gives out 8 and drops the other
        // 4.
        SixBitDecoder().Add(text.data(), text.size(), decoded);
        EXPECT_EQ(decoded, bytes) << c.bytes;
    }
    // Bits run from the least significant: byte 0x41 gives 64+1, then 64+1.
    EXPECT_EQ(EncodeSixBit(reinterpret_cast<const unsigned char*>("A"), 1), "AA\n");
}

// The encoding a bit at a time, as the format describes it.
std::string ReferenceSixBit(const std::string& bytes)
{
    // Kept slow and plain on purpose of comparison: it shares no code with the encoder, so both
    // would have to err alike to agree.
    std::string out;
    unsigned value = 0;
    int bits = 0, column = 0;
    for (std::size_t i = 0; i < bytes.size() * 8; ++i) {
        // Bit i lies in byte i / 8 at place i % 8 from the low end, and fills the six-bit value
        // from its low end too.
        value |= ((static_cast<unsigned char>(bytes[i / 8]) >> (i % 8)) & 1u) << bits;
        if (++bits < 6) continue;
        out += static_cast<char>(64 + value);
        value = 0;
        bits = 0;
        // The line end is written together with the 75th character, not before the next one, so
        // text that stops exactly there still ends in a line end.
        if (++column == 75) {
            out += '\n';
            column = 0;
        }
    }
    // Spare bits are filled up with zeros above and their character always closes the line.
    if (bits > 0) out += std::string(1, static_cast<char>(64 + value)) + "\n";
    return out;
}

TEST(WrapFormat, SixBitStreamInPiecesMatchesTheBitwiseForm)
{
    std::mt19937 random(11);
    // 225 bytes are 1800 bits, exactly 300 characters or four full lines; 224 and 226 fall just
    // short of and just past that edge, and 451 passes the double of it.
    for (std::size_t size : {224u, 225u, 226u, 451u, 5000u}) {
        std::string bytes(size, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        const std::string expected = ReferenceSixBit(bytes);
        std::string expectedCrLf;
        // The CR LF form may differ from the plain one in its line ends only, so the expected text
        // is derived from it.
        for (char c : expected) expectedCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // Three bytes make four whole characters; pieces of 1, 2 and 7 bytes break that rhythm, so
        // bits and column must survive from one Add to the next.
        for (std::size_t piece : {1u, 2u, 7u, 226u, 4096u}) {
            for (bool crlf : {false, true}) {
                // Finish may be called once only, so each combination gets its own encoder.
                SixBitEncoder encoder(crlf);
                std::string text;
                for (std::size_t at = 0; at < size; at += piece)
                    encoder.Add(reinterpret_cast<const unsigned char*>(bytes.data()) + at, std::min(piece, size - at), text);
                encoder.Finish(text);
                EXPECT_EQ(text, crlf ? expectedCrLf : expected) << size << " in pieces of " << piece << " crlf " << crlf;
                // Decoding in pieces that cut groups and line ends anywhere.
                SixBitDecoder decoder;
                std::string decoded;
                for (std::size_t at = 0; at < text.size(); at += piece)
                    decoder.Add(text.data() + at, std::min(piece, text.size() - at), decoded);
                EXPECT_EQ(decoded, bytes) << size << " in pieces of " << piece << " crlf " << crlf;
            }
        }
    }
}

TEST(WrapFormat, SixBitDecoderPassesOverEveryCharacterBelow64)
{
    std::mt19937 random(5);
    // 3000 bytes make exactly 4000 characters, so every bit counts and one character wrongly
    // dropped or kept changes the result.
    std::string bytes(3000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string clean = EncodeSixBit(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Characters below 64 strewn anywhere (runs, single ones, at piece ends);
    // characters from 128 count by their low six bits like the rest.
    const struct {
        const char* noise;
        std::size_t every;
    } cases[] = {{"\r", 1}, {" \t", 5}, {"\r\r\n", 8}, {"0123456789", 13}, {"\x01", 75}};
    // A line takes 76 characters with its end, so noise at every 75th place moves by one on each
    // line instead of always hitting the same column.
    for (const auto& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < clean.size(); ++i) {
            if (i % c.every == 0) text += c.noise;
            text += clean[i];
        }
        // The largest piece exceeds the longest text, so that round decodes everything in a single
        // call.
        for (std::size_t piece : {3u, 64u, 100000u}) {
            SixBitDecoder decoder;
            std::string decoded;
            for (std::size_t at = 0; at < text.size(); at += piece)
                decoder.Add(text.data() + at, std::min(piece, text.size() - at), decoded);
            EXPECT_EQ(decoded, bytes) << "noise every " << c.every << ", pieces of " << piece;
        }
    }
    std::string high;
    SixBitDecoder().Add("\x80\xC1\x3F", 3, high);  // 0, 1 and a dropped character
    // Low six bits 0, then 1 at place 6, give 64, which is 0x40; the 4 bits above the byte are
    // dropped.
    EXPECT_EQ(high, std::string(1, '\x40'));
}

TEST_F(WrapArchiveTest, WrapThenUnwrapGivesTheSameFiles)
{
    std::string picture(5000, '\0');
    std::mt19937 random(3);
    for (char& b : picture) b = static_cast<char>(random());
    // Each entry has its own difficulty: a blank in the name, random bytes that may include zeros
    // and line ends, an empty first line with no end on the last, a line of 20000 characters, and
    // a file that is only listed.
    const std::vector<StoredFile> files = {
        {"\\document\\paper.tex", kWrapDocument, "\\documentclass{article}\n% comment\n\nbody\n"},
        {"\\document\\graphics\\fig one.png", kWrapImportPict, picture},
        {"\\document\\part.tex", kWrapDocAssoc, "\nfirst line was empty\nno end"},
        {"\\macros\\defs.tex", kWrapMacro, std::string(20000, 'm') + "\n"},
        {"\\document\\notes.dat", kWrapOther, "listed only"},
    };
    const fs::path archive = dir / "paper.rap";
    Wrap(archive, files);

    const std::string bytes = ReadBytes(archive);
    // In the header the name is written with forward slashes, the kind as a word and the note in
    // quotes, even when it is empty.
    EXPECT_NE(bytes.find("% \"/document/paper.tex\", Document, " + std::to_string(files[0].content.size()) + ", 7/2/2009, 1:56:46, \"\""),
              std::string::npos);
    EXPECT_NE(bytes.find("Version 3.0"), std::string::npos);

    ASSERT_TRUE(OpenWrappedDocument(Spec(archive.string())));
    std::vector<std::string> listed;
    FileSpec name;
    int kind = 0, size = 0;
    lwp::SYSTEMTIME date{};
    TextString note;
    // Right after opening, the list stands at its start anyway; rewinding must keep it there.
    OpenArchive()->RewindList();
    while (OpenArchive()->NextListedFile(name, kind, size, date, note))
        listed.push_back(name.GetText().str() + " " + std::to_string(kind) + " " + std::to_string(size) + " " + std::to_string(date.wYear) +
                         " " + std::to_string(date.wSecond) + " [" + note.str() + "]");
    CloseWrapArchive();
    std::vector<std::string> expected;
    // All five files are expected here, the one without content included.
    for (const StoredFile& f : files)
        expected.push_back(Spec(f.name).GetText().str() + " " + std::to_string(f.kind) + " " + std::to_string(f.content.size()) +
                           " 2009 46 []");
    EXPECT_EQ(listed, expected);

    const auto entries = Unwrap(archive);
    // Only four entries have content. The listed-only file is the last, so the indices of both
    // lists agree; the loop relies on the count, hence ASSERT.
    ASSERT_EQ(entries.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].first, Spec(files[i].name).GetText().str());
        EXPECT_EQ(entries[i].second, files[i].content) << files[i].name;
    }
}

TEST_F(WrapArchiveTest, ReadsHeaderVariantsAndTheOlderLayout)
{
    // The headers are put together by hand, without AddFile, so that they can hold lines the
    // writing side would not produce.
    const std::string frame = std::string(71, '%') + "\r\n";
    auto entry = [](const std::string& text) { return FrameHeaderLine(text.c_str(), false, ' ').str(); };
    // Frame, version, frame, title, one line for each file, closing frame. No entry follows, since
    // only the list is read here.
    auto header = [&](const std::string& version, const std::vector<std::string>& lines) {
        std::string h = frame + entry(version) + frame + entry(" Files included:");
        for (const std::string& l : lines) h += entry(l);
        return h + frame;
    };
    // Kind words are matched with their case: "document" is unknown and gives 7, not 0. The comma
    // inside the quoted note does not split it. The older layout has a folder word where the newer
    // has a kind; it decides both folder and kind, and lines with an unknown word or an unsafe
    // name are left out. Having no dates, it gives year 0.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> listed;
    } cases[] = {
        {"version 2.5, kind in lower case, a note",
         header(" Version 2.5", {" \"/document/a.tex\", document, 12, 1/2/2003, 4:05:06, \"a, note\""}),
         {"\\document\\a.tex 7 12 2003 6 [a, note]"}},
        {"unsafe names are no entries",
         header(" Version 3.0",
                {" \"/document/../../etc/x\", Document, 1, 1/2/2003, 4:05:06, \"\"", " \"C:/x.tex\", Document, 1, 1/2/2003, 4:05:06, \"\"",
                 " \"/..document/x.tex\", Document, 1, 1/2/2003, 4:05:06, \"\"",
                 " \"//server/share/x.tex\", Document, 1, 1/2/2003, 4:05:06, \"\"",
                 " \"/document/ok.tex\", Style, 1, 1/2/2003, 4:05:06, \"\""}),
         {"\\document\\ok.tex 6 1 2003 6 []"}},
        {"a line that does not parse is skipped",
         header(" Version 3.0",
                {" \"/document/a.tex\" Document, 1, 1/2/2003, 4:05:06, \"\"", " \"/document/b.tex\", Macro, 2, 1/2/2003, 4:05:06, \"\""}),
         {"\\document\\b.tex 5 2 2003 6 []"}},
        {"older layout",
         "% (macdir) wrapped\r\n% Files included:\r\n% paper.tex (srcdir) 10\r\n% fig.eps (gfxdir) 20\r\n"
         "% m.tex (macdir) 30\r\n% x.tex (elsewhere) 40\r\n% ..up.tex (srcdir) 50\r\n\r\n",
         {"\\document\\paper.tex 0 10 0 0 []", "\\document\\fig.eps 2 20 0 0 []", "\\macros\\m.tex 5 30 0 0 []"}},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / "h.rap";
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the archive is opened.
        std::ofstream(path, std::ios::binary) << c.bytes;
        ASSERT_TRUE(OpenWrappedDocument(Spec(path.string()))) << c.name;
        std::vector<std::string> listed;
        FileSpec name;
        int kind = 0, size = 0;
        lwp::SYSTEMTIME date{};
        TextString note;
        while (OpenArchive()->NextListedFile(name, kind, size, date, note))
            listed.push_back(name.GetText().str() + " " + std::to_string(kind) + " " + std::to_string(size) + " " +
                             std::to_string(date.wYear) + " " + std::to_string(date.wSecond) + " [" + note.str() + "]");
        EXPECT_EQ(listed, c.listed) << c.name;
        CloseWrapArchive();
    }

    // Not recognised: no version line in the first 500 lines, or no text at all.
    std::string late;
    for (int i = 0; i < 500; ++i) late += "%\r\n";
    late += "% Version 3.0\r\n";
    for (const std::string& bytes : {late, std::string("just some text\n"), std::string()}) {
        const fs::path path = dir / "bad.rap";
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_FALSE(OpenWrappedDocument(Spec(path.string())));
        // A failed opening must leave no archive behind, as callers take a non-null result for an
        // open one.
        EXPECT_EQ(OpenArchive(), nullptr);
    }
    EXPECT_FALSE(OpenWrappedDocument(Spec((dir / "missing.rap").string())));
}

TEST_F(WrapArchiveTest, TruncatedAndDiscardedArchives)
{
    const fs::path archive = dir / "t.rap";
    Wrap(archive,
         {{"\\document\\a.tex", kWrapDocument, "one\ntwo\n"}, {"\\document\\b.tex", kWrapDocument, std::string(3000, 'b') + "\n"}});
    bool complete = false;
    auto entries = Unwrap(archive, &complete);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(complete);

    // Cut in the middle of the last entry: its end marker is missing.
    const std::string bytes = ReadBytes(archive);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 1000);
    entries = Unwrap(archive, &complete);
    // The cut entry is still handed out with the text it has; only LastEntryComplete tells that it
    // is not whole.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(complete);

    // A start marker of an unlisted name ends the scan.
    std::string renamed = bytes;
    const std::size_t at = renamed.find("Start /document/b.tex");
    ASSERT_NE(at, std::string::npos);
    // Both names have the same length, 21 characters with the word before them, so nothing else in
    // the file moves.
    renamed.replace(at, 21, "Start /document/c.tex");
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << renamed;
    // The entry before the unknown marker is still read.
    EXPECT_EQ(Unwrap(archive).size(), 1u);

    // A discarded output leaves the old file as it was and nothing beside it.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << "old";
    ASSERT_TRUE(CreateWrapOutput(Spec(archive.string())));
    // The header is written before discarding, so there is real output to throw away.
    OpenArchive()->AddFile(Spec("\\document\\a.tex"), kWrapDocument, 1, lwp::SYSTEMTIME{}, "");
    OpenArchive()->WriteFilesIncluded();
    DiscardWrapArchive();
    EXPECT_EQ(ReadBytes(archive), "old");
    // The old archive is the only thing in the folder, so no work file was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(WrapFormat, SafeEntryNames)
{
    // Both kinds of slash separate the parts, and the leading one may be missing. A part made of
    // dots alone is refused, be it one, two or three, and so is a text that holds no name at all.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"\\document\\paper.tex", true},
        {"/document/graphics/a b.png", true},
        {"macros/m.tex", true},
        {"/document/../x", false},
        {"..\\x", false},
        {"/document/./x", false},
        {"C:\\x", false},
        {"\\\\server\\share\\x", false},
        {"http://host/x", false},
        {"/document/...", false},
        {"", false},
        {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
}

}  // namespace
