// The configuration file's sections and the document head.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "HtmlHead.h"
#include "HtmlWriter.h"

namespace webemit {
namespace {

// Checks how a configuration file's sections, the head's meta lines and the MathML settings text
// are turned into strings. WriteConfig puts the given text in a fresh file under /tmp and returns
// its path; the tests build an HtmlConfig from that path and a prefix, read sections from it and
// delete the file themselves. The head functions need no file: they take their text from a slot
// lookup.
std::string WriteConfig(const std::string& text)
{
    char name[] = "/tmp/webemit-cfg-XXXXXX";
    // mkstemp replaces the X characters inside name, so name must be a writable array. The
    // descriptor is closed because the text is written through a stream that opens the file again
    // by name.
    const int fd = mkstemp(name);
    close(fd);
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

TEST(HtmlConfig, SectionsAreReadWithTheExportPrefix)
{
    // Only the second section counts: the first lacks the prefix, the repeated one comes too late,
    // and the last differs in case. Line ends go in as LF and come out as CRLF.
    const std::string path = WriteConfig("[FILEHEADER]\nnot this\n[HTML FILEHEADER]\n<!DOCTYPE html>\n<html>\n"
                                         "[HTML FILEHEADER]\nsecond\n[html ADDTOEND]\nwrong case\n"
                                         "[HTML SPECIFIC TRANSLATIONS]\ninlineGraphics=<img src=\"%s\">|<graphicSource>\n"
                                         "extra=<b>%s</b>|<text>\n");
    const HtmlConfig config(path, "HTML");
    EXPECT_EQ(config.Section("FILEHEADER"), "<!DOCTYPE html>\r\n<html>\r\n");
    // A section that is not found leaves the caller's string as it was, so a default can be set
    // beforehand.
    std::string end = "kept";
    EXPECT_FALSE(config.ReadSection("ADDTOEND", end));
    EXPECT_EQ(end, "kept");
    const SpecificTranslations t = config.LoadSpecificTranslations();
    EXPECT_EQ(t.at("inlineGraphics"), "<img src=\"%s\">|<graphicSource>");
    EXPECT_EQ(t.at("extra"), "<b>%s</b>|<text>");
    // The file does not name inlineMathGraphics, so this value has to come from the defaults.
    // Searching backwards from position 0 makes rfind a test of the beginning.
    EXPECT_EQ(t.at("inlineMathGraphics").rfind("<span class=\"inline-math-graphics\"><img ", 0), 0u);
    std::filesystem::remove(path);

    const HtmlConfig missing("/nonexistent/webemit.cfg", "HTML");
    EXPECT_EQ(missing.Section("FILEHEADER"), "");
    EXPECT_EQ(missing.LoadSpecificTranslations().size(), 2u);
}

TEST(HtmlConfig, OneExportReadsOneStateOfTheFile)
{
    const std::string path = WriteConfig("[HTML FILEHEADER]\nfirst\n");
    const HtmlConfig config(path, "HTML");
    EXPECT_EQ(config.Section("FILEHEADER"), "first\r\n");
    // Changed or removed while the export runs: the export goes on with
    // what it read, its head and end from the same file.
    std::ofstream(path, std::ios::binary) << "[HTML FILEHEADER]\nsecond\n[HTML ADDTOEND]\nend\n";
    EXPECT_EQ(config.Section("FILEHEADER"), "first\r\n");
    std::filesystem::remove(path);
    std::string end;
    EXPECT_FALSE(config.ReadSection("ADDTOEND", end));
    // The next export reads the file as it is then.
    const std::string again = WriteConfig("[HTML FILEHEADER]\nsecond\n");
    EXPECT_EQ(HtmlConfig(again, "HTML").Section("FILEHEADER"), "second\r\n");
    std::filesystem::remove(again);
}

TEST(HtmlHead, MetaLinesTitleAndBodyStart)
{
    std::map<int, std::string> slots = {{0, "A <note> & more"}, {9, "two\r\nlines"}, {76, "Less < & \"quoted\""}};
    const InfoText info = [&](int slot) {
        const auto it = slots.find(slot);
        // A null pointer means the slot has no text. MetaTag then gives an empty string for slot
        // 10, but for the title in slot 76 it falls back to the file name, then to "No title".
        return it == slots.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(HeadEnd(info, "page.htm"), "<meta name=\"COMMENTS\" content=\"A &lt;note&gt; &amp; more\"/>\r\n"
                                         "<meta name=\"DESCRIPTION\" content=\"twolines\"/>\r\n"
                                         "<meta name=\"GENERATOR\" content=\"Lumenwrite\"/>\r\n"
                                         "<title>Less &lt; &amp; &quot;quoted&quot;</title>\r\n</head>\r\n<body >\r\n");
    slots.erase(76);
    EXPECT_EQ(MetaTag(info, "<title>%s</title>", 76, "page.htm"), "<title>page.htm</title>");
    EXPECT_EQ(MetaTag(info, "<title>%s</title>", 76, ""), "<title>No title</title>");
    EXPECT_EQ(MetaTag(info, "<x>%s</x>", 10, "page.htm"), "");
    EXPECT_EQ(EscapeHtml("a'b"), "a&apos;b");
}

TEST(HtmlConfig, MathMLSettingsByLineOrder)
{
    const std::vector<std::string> values = MathMLSettingValues("scale=1.2\r\nno equals sign\r\nkey=a=b\r\nlast=\r\n");
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kMathMLSettingCount));
    EXPECT_EQ(values[0], "1.2");
    // The line without an equals sign takes no index, so the third line is value 1. Having two
    // equals signs, it is expected whole, not cut at the first.
    EXPECT_EQ(values[1], "key=a=b");
    EXPECT_EQ(values[2], "");
    EXPECT_EQ(values[3], "");
    // Even empty input gives the full number of values, so a fixed index can be read without a
    // size check.
    EXPECT_EQ(MathMLSettingValues("")[19], "");
}

}  // namespace
}  // namespace webemit
