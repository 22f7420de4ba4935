// The graphics defaults of a filter write by export type, the option words
// read from missing settings, and the names of wrapped documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentExportRecords.h"
#include "FilterInterface.h"

namespace {

// Pins three helpers of the document export by tables of inputs and expected results: the choice
// of graphics records, the option words filled in without settings, and the test for wrapped file
// names. The helpers are called directly, with no document or filter behind them.
TEST(ExportRecords, GraphicsDefaultsFollowTheWriteAndTheExportType)
{
    // The condition matters only for the portable PDF rows: with it, .wmf is the main record and
    // .pdf the second; without it, .pdf is the main one and there is no second. In the portable
    // rows flags3 of 1 adds the .eps alternative and 2 sets epsAsWmf; the rtf, html and native
    // rows pass 3 and get neither.
    struct Case {
        const char* name;
        bool pdf;
        int type;
        bool pdfCondition;
        std::uint32_t flags3;
        const char* extension;
        const char* alternative;
        int mode;
        bool epsAsWmf;
        const char* second;  // null: no second record
    } cases[] = {
        {"pdf, portable, condition", true, 2, true, 0, ".wmf", "", 0, false, ".pdf"},
        {"pdf, portable", true, 2, false, 0, ".pdf", "", 3, false, nullptr},
        {"pdf, html", true, 4, true, 0, ".pdf", "", 3, false, nullptr},
        {"portable, eps alternative", false, 2, false, 1, ".wmf", ".eps", 0, false, nullptr},
        {"portable, eps as wmf", false, 2, false, 2, ".wmf", "", 0, true, nullptr},
        {"rtf", false, 3, false, 3, ".png", "", 3, false, nullptr},
        {"html", false, 4, false, 3, ".png", "", 3, false, nullptr},
        {"native", false, 1, false, 3, ".wmf", "", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GraphicsDefaultsChoice choice = ChooseGraphicsDefaults(c.pdf, c.type, c.pdfCondition, c.flags3);
        EXPECT_STREQ(choice.main.extension, c.extension);
        EXPECT_STREQ(choice.main.alternative, c.alternative);
        EXPECT_EQ(choice.main.mode, c.mode);
        EXPECT_EQ(choice.main.epsAsWmf, c.epsAsWmf);
        EXPECT_EQ(choice.hasSecond, c.second != nullptr);
        // The second record is compared only where the row expects one.
        if (c.second) {
            EXPECT_STREQ(choice.second.extension, c.second);
            EXPECT_EQ(choice.second.mode, 3);
        }
    }
}

TEST(ExportRecords, MissingSettingsGiveTheDefaultWords)
{
    FilterOptions options;
    TextString text("kept");
    // With null settings the option words are still filled in, but the text argument keeps what
    // the caller had in it.
    ReadExportSettings(nullptr, options, text);
    EXPECT_EQ(std::uint32_t(options.saveFlags), 0u);
    EXPECT_EQ(std::uint32_t(options.exportFlags2), 0x1Du);
    EXPECT_EQ(std::uint32_t(options.exportFlags3), 0x3u);
    EXPECT_EQ(std::uint32_t(options.pdfFlags), 0u);
    EXPECT_EQ(std::uint32_t(options.exportFlags5), 0x1u);
    const std::uint32_t values[4] = {options.exportValues[0], options.exportValues[1], options.exportValues[2], options.exportValues[3]};
    EXPECT_EQ(std::vector<std::uint32_t>(values, values + 4), (std::vector<std::uint32_t>{1, 0, 0, 1}));
    EXPECT_EQ(std::string(text.c_str()), "kept");
}

TEST(ExportRecords, WrappedNamesAreRapAndMsg)
{
    // The extension is compared without regard to case and needs its dot: .MSG counts, a file
    // merely called rap does not.
    struct Case {
        const char* path;
        bool wrapped;
    } cases[] = {{"/a/b.rap", true}, {"/a/b.MSG", true}, {"/a/b.tex", false}, {"/a/rap", false}};
    for (const Case& c : cases) EXPECT_EQ(IsWrappedName(FileSpec(TextString(c.path))), c.wrapped) << c.path;
}

}  // namespace
