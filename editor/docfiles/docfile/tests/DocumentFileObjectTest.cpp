// The document file object's own pieces: the label registry, the plain
// text of marked-up paragraphs, and an object made and reset.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DocumentFileObject.h"
#include "FilterInfo.h"
#include "LabelRegistry.h"
#include "PlainTextConverter.h"
#include "store/PagedStore.h"

namespace {

// Walks one registry through its states; each expected count and kind mask depends on the adds
// before it, so the order of the lines matters.
TEST(LabelRegistryTest, AddClashForceAndFind)
{
    LabelRegistry labels;
    ElementRef none;
    EXPECT_EQ(labels.Add("", 4, none, false), LabelRegistry::kRefused);
    EXPECT_EQ(labels.Add("eq:1", 4, none, false), LabelRegistry::kAdded);
    // Two label kinds clash (both have bits of 0x3D); a bibliography item
    // of the same name does not.
    EXPECT_EQ(labels.Add("eq:1", 0x10, none, false), LabelRegistry::kTaken);
    // The refused add must leave no trace: the count is still the single entry made first.
    EXPECT_EQ(labels.EntryCount(), 1);
    EXPECT_EQ(labels.Add("eq:1", 0x02, none, false), LabelRegistry::kAdded);
    // The last argument forces the entry in. The clash is still reported as taken, but the count
    // below rises from 2 to 3.
    EXPECT_EQ(labels.Add("eq:1", 0x10, none, true), LabelRegistry::kTaken);
    EXPECT_EQ(labels.EntryCount(), 3);
    // The mask joins the kinds stored under the name: 0x04, 0x02 and the forced 0x10 give 0x16.
    EXPECT_EQ(labels.KindsOf("eq:1"), 0x16u);
    const LabelRegistry::Entry* found = nullptr;
    ASSERT_TRUE(labels.Find("eq:1", 0x02, &found));
    EXPECT_EQ(found->kind, 0x02u);
    // Kind 0x01 shares no bit with 0x16, so the name alone is not enough for a match.
    EXPECT_FALSE(labels.Find("eq:1", 0x01));
    EXPECT_FALSE(labels.Find("missing", 0xFF));
}

TEST(LabelRegistryTest, MakeUniqueNames)
{
    LabelRegistry labels;
    ElementRef none;
    struct Case {
        const char* name;
        std::uint32_t kind;
        const char* expected;
    };
    // These three names are the taken ones the cases run against. "label" has to be taken for the
    // empty name to come out as "label copy(1)".
    labels.Add("label", 4, none, false);
    labels.Add("sec", 4, none, false);
    labels.Add("sec copy(1)", 4, none, false);
    const Case cases[] = {
        {"", 4, "label copy(1)"},  // empty name of a label kind
        {"", 2, "bibItem"},  // empty name of a bibliography item
        {"", 1, "target"},
        {"sec", 4, "sec copy(2)"},  // the first free copy
        {"sec copy(1)", 4, "sec copy(2)"},  // a copy's base is cut before " copy("
        {"sec", 2, "sec"},  // other kinds leave the name free
    };
    for (const Case& c : cases) {
        TextString name = c.name;
        // MakeUnique rewrites the name in place but does not register it, which is why two cases
        // can both end at "sec copy(2)".
        ASSERT_TRUE(labels.MakeUnique(name, c.kind)) << c.name;
        EXPECT_STREQ(name.c_str(), c.expected) << c.name;
    }
    // Fills "x copy(1)" to "x copy(100)"; with "x" itself added next, no candidate is left and
    // MakeUnique has to give up with false.
    for (int n = 1; n <= 100; ++n) labels.Add(TextString::ConcatText("x copy(", (std::to_string(n) + ")").c_str()), 4, none, false);
    labels.Add("x", 4, none, false);
    TextString full = "x";
    EXPECT_FALSE(labels.MakeUnique(full, 4));
}

// The limit counts bytes of the result: the last case has five bytes in three characters, and a
// limit of 3 keeps the first two characters, which take exactly three bytes.
TEST(PlainTextConverterTest, MarkupBecomesOneLine)
{
    struct Case {
        const char* markup;
        int limit;
        const char* expected;
    };
    const Case cases[] = {
        {"  Introduction\\label{sec:intro}", 200, "Introduction"},
        {"The \\textbf{bold}\n\tword $x^2$ % comment\nend", 200, "The bold word x2 end"},
        {"[Short title]{Long title}", 200, "Short title"},
        {"100\\% sure", 200, "100% sure"},
        {"abcdef", 3, "abc"},
        {"\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t"},  // never cut inside a character
    };
    // One converter serves all the cases, so a state left over from one text would show up in the
    // next.
    PlainTextConverter converter;
    for (const Case& c : cases) {
        TextString out;
        ASSERT_TRUE(converter.ConvertArgument(c.markup, out, c.limit)) << c.markup;
        EXPECT_STREQ(out.c_str(), c.expected) << c.markup;
    }
    TextString untouched = "kept";
    // Text that is only white space yields false and leaves the output as it was, so a caller can
    // preset a default.
    EXPECT_FALSE(converter.ConvertArgument(" \t\n", untouched, 200));
    EXPECT_STREQ(untouched.c_str(), "kept");
}

TEST(DocumentFileObjectTest, RegistriesExistExceptInAnExportCopy)
{
    PagedStore pages;
    DocumentFileObject document(pages, nullptr, false, nullptr);
    EXPECT_NE(document.Labels(), nullptr);
    EXPECT_NE(document.Outline(), nullptr);
    EXPECT_FALSE(document.IsPartClosed(1));
    // The third argument makes the export copy, which has neither registry and reports part 1 as
    // closed, the opposite of the ordinary document above.
    DocumentFileObject copy(pages, nullptr, true, nullptr);
    EXPECT_EQ(copy.Labels(), nullptr);
    EXPECT_EQ(copy.Outline(), nullptr);
    EXPECT_TRUE(copy.IsPartClosed(1));
    document.Reset();
    // Reset drops the label registry, so a pointer taken from Labels() earlier must not be used
    // afterwards.
    EXPECT_EQ(document.Labels(), nullptr);
}

}  // namespace

namespace {

TEST(DocStyleTest, ClassLineFromTheStyleFileSection)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lwdocstyleXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // The temporary stream closes at the end of the statement, so the style file is complete
    // before it is looked up. Trailing blanks, a comment line and mixed case in the key are there
    // on purpose.
    std::ofstream(dir / "styles.ini") << "[Other]\nDOCSTYLE=[10pt]{book}\n[Article]  \n; a comment\n"
                                         "DocStyle=[12pt]{article}   \n[Empty]\nDOCSTYLE=\n[Same]\nDOCSTYLE={x}\n";
    const TextString folder = dir.string().c_str();
    struct Case {
        const char* styleSlot;
        const char* expected;  // null: unchanged
    };
    // In a slot the file name runs from "=" to the first comma, and the section from there to the
    // next comma or the end.
    const Case cases[] = {
        {"key=styles.ini,Article,more", "\\documentclass[12pt]{article}"},
        {"key=styles.ini,article", "\\documentclass[12pt]{article}"},  // sections match without case
        {"key=styles.ini,Missing", nullptr},
        {"key=styles.ini,Empty", nullptr},  // "=" as the last character: no value
        {"key=styles.ini,Same", nullptr},  // the same class line
        {"key=missing.ini,Article", nullptr},
        {"key=styles.ini", nullptr},  // no "," after "="
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styleSlot);
        FilterInfo info;
        // The starting class line differs from what the sections would give, so a replacement is
        // visible. Only the "Same" case starts with the line its section yields, to show that an
        // equal value counts as unchanged.
        const std::string classLine = c.expected || std::string(c.styleSlot).find("Same") == std::string::npos ? "\\documentclass[qqaa]{x}"
                                                                                                               : "\\documentclass{x}";
        info.SetText(FilterInfo::kClassLine, classLine.data(), static_cast<int>(classLine.size()));
        info.SetText(25, c.styleSlot, static_cast<int>(std::strlen(c.styleSlot)));
        // The return value tells whether the class line was replaced; on false the line must still
        // read as it was set above.
        EXPECT_EQ(ApplyDocStyle(info, folder), c.expected != nullptr);
        EXPECT_STREQ(info.Text(FilterInfo::kClassLine), c.expected ? c.expected : classLine.c_str());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
