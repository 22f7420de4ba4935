// The character map: the default classes, map files line by line, the
// joining of touching mathematics pieces.
#include "CharMap.h"
#include "InputTestSupport.h"

namespace inputtest {
namespace {

// Checks how a character map turns the bytes of a line into editor text. MapOf writes map lines to
// a temporary file and loads them, and Translate runs a line through the resulting map into a
// buffer of the given capacity, then shrinks the string to the length returned. The tests compare
// that string, first for the built-in map, then for single map lines, joined formulas and a full
// buffer.
std::string Translate(const lwinput::CharMap& map, const std::string& line, int capacity = 1000)
{
    std::string out(static_cast<std::size_t>(capacity), '\0');
    out.resize(static_cast<std::size_t>(map.Translate(line.data(), static_cast<int>(line.size()), out.data(), capacity)));
    return out;
}

// The process number in the file name keeps test processes running side by side apart; calls
// within one process reuse the name and overwrite it. The file is removed before the return, so
// the map must hold what it needs once loaded.
lwinput::CharMap MapOf(const std::vector<std::string>& lines, bool calculator = false)
{
    lwinput::CharMap map(calculator);
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    const fs::path path = fs::temp_directory_path() / ("lw_charmap_" + std::to_string(::getpid()) + ".dat");
    // The temporary stream closes at the end of this statement, which puts the bytes in the file
    // before Load reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
    map.Load(Spec(path));
    fs::remove(path);
    return map;
}

TEST(CharMapTest, DefaultMapWhitensControlsAndDropsHighBytes)
{
    lwinput::CharMap plain;
    plain.Load(Spec("/nonexistent/ascii.dat"));
    // The tab gives one space, and so does the pair of carriage return and line feed.
    EXPECT_EQ(Translate(plain, "a\tb\r\n"), "a b ");
    EXPECT_EQ(Translate(plain, "x\xC8y"), "xy");
    EXPECT_EQ(Translate(plain, "  \t lead"), "lead");
    // The calculator classes are there without a Load.
    lwinput::CharMap calculator(true);
    EXPECT_EQ(Translate(calculator, "x\xAA+\xAF"), "x^2+\\theta");
    EXPECT_EQ(Translate(plain, "x\xAA+\xAF"), "x+");
}

TEST(CharMapTest, MapFileLines)
{
    // A character that no line maps is dropped, as is one given an empty string. A later line
    // overrides an earlier one, a reversed range maps nothing, and a code above 255 is passed over
    // without ending the load. A backslash with three digits is a decimal code, so \065 gives "A",
    // while \65 has too few digits and stays as text.
    struct Case {
        std::vector<std::string> lines;
        std::string in;
        std::string out;
    } cases[] = {
        {{"65..90 S"}, "Ab C\r\n", "AC"}, {{"10 W", "10 S"}, "\n", "\n"}, {{"97...99 S", "# a comment", "32 W"}, "abcd a", "abc a"},
        {{"65 \"\\065\""}, "A", "A"},     {{"66 \"\\65\""}, "B", "\\65"}, {{"233 \"\\'e\" trailing comment"}, "\xE9", "\\'e"},
        {{"65 \"\""}, "A", ""},           {{"90..65 S"}, "M", ""},        {{"300 S", "65 S"}, "A,", "A"},
        {{"66 \"x\\066y\""}, "B", "xBy"}, {{"65 \"\\321\""}, "A", "A"},  // 321 modulo 256 is 65
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(Translate(MapOf(c.lines), c.in), c.out);
    }
}

TEST(CharMapTest, TouchingMathematicsPiecesJoin)
{
    const lwinput::CharMap map = MapOf({"228 \"$\\Sigma$\"", "229 \"$\\Pi$\"", "32..127 S"});
    EXPECT_EQ(Translate(map, "\xE4\xE5"), "$\\Sigma\\Pi$");
    // An escaped dollar does not end a formula, so the dollar after it is kept; the bare one in
    // the next case cancels against it.
    EXPECT_EQ(Translate(map, "\\$\xE5"), "\\$$\\Pi$");
    EXPECT_EQ(Translate(map, "$\xE5"), "\\Pi$");
    EXPECT_EQ(Translate(map, "\xE4 \xE5"), "$\\Sigma$ $\\Pi$");
}

TEST(CharMapTest, LongResultIsCutAtTheBuffer)
{
    const lwinput::CharMap map = MapOf({"65 \"0123456789\""});
    // The cut may fall inside a replacement: two whole ones and five characters of the third fill
    // the 25 bytes.
    EXPECT_EQ(Translate(map, std::string(100, 'A'), 25), "0123456789012345678901234");
}

}  // namespace
}  // namespace inputtest
