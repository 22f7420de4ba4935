// Arguments of conversion failure messages: which file, direction,
// library and type a report names, and how the formatter's callbacks
// answer.
#include <gtest/gtest.h>

#include "ConversionMessages.h"
#include "FileTypeList.h"

namespace {

// Supplies the words the message tables are loaded with. 5230 and 5231 give the direction texts;
// 4687 to 4691 are the names that messages and callbacks use for their arguments. Any other id
// gives an empty text.
TextString Text(unsigned id)
{
    switch (id) {
    case 5230: return "importing";
    case 5231: return "exporting";
    case 4687: return "File";
    case 4688: return "Direction";
    case 4689: return "Library";
    case 4690: return "Unused";
    case 4691: return "Type";
    default: return "";
    }
}

class ConversionMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are loaded before each test and given back in TearDown, so a report must be
        // made and used between the two.
        LoadMessageTables(Text);
        // Each list holds a single type, PNG for import and EPS for export. A lookup in the wrong
        // list therefore finds nothing instead of a plausible answer.
        imports.Add(FileType(TextString("PNG Picture,G,png.so,IB,AccuSoft,.png"), 0), false);
        exports.Add(FileType(TextString("Encapsulated PostScript,G,wmf2eps,EB,WMF2EPS,.eps"), 0), false);
        facts.hasPictureRecord = true;
        // Message, detail, library and path differ between the two sides, so a report that mixes
        // them shows up in the comparison.
        facts.importMessage = 5431;
        facts.exportMessage = 5800;
        facts.importDetail = -7;
        facts.exportDetail = 12;
        facts.hasImportBinding = facts.hasExportBinding = true;
        facts.importLibrary = "png.so";
        facts.exportLibrary = "wmf2eps";
        facts.sourcePath = "/doc/pic.png";
        facts.targetPath = "/doc/pic.eps";
    }
    void TearDown() override { FreeMessageTables(); }

    FileTypeList imports{nullptr, 0};
    FileTypeList exports{nullptr, 0};
    ConversionFacts facts;
};

TEST_F(ConversionMessages, EachSideNamesItsOwnFileLibraryAndType)
{
    struct Case {
        std::uint32_t side;
        bool withTarget;
        std::uint16_t message;
        const char *direction, *file, *library, *type;
        std::int32_t detail;
    };
    // Sides 1 and 4 both report the import, side 2 the export. In the last case the type stays
    // empty: the file named is a .png, and the export list knows only .eps.
    const Case cases[] = {
        {1, true, 5431, "importing", "/doc/pic.png", "png.so", "PNG Picture", -7},
        {4, true, 5431, "importing", "/doc/pic.png", "png.so", "PNG Picture", -7},
        {2, true, 5800, "exporting", "/doc/pic.eps", "wmf2eps", "Encapsulated PostScript", 12},
        // Export side without a target file: the source file is named.
        {2, false, 5800, "exporting", "/doc/pic.png", "wmf2eps", "", 12},
    };
    for (const Case& c : cases) {
        ConversionFacts f = facts;
        if (!c.withTarget) f.targetPath = "";
        ConversionErrorReport report(f, c.side, &imports, &exports);
        EXPECT_EQ(report.MessageId(), c.message) << c.side;
        EXPECT_STREQ(report.DirectionText().c_str(), c.direction) << c.side;
        EXPECT_STREQ(report.FileName().c_str(), c.file) << c.side;
        EXPECT_STREQ(report.LibraryName().c_str(), c.library) << c.side;
        EXPECT_STREQ(report.FileTypeDescription().c_str(), c.type) << c.side;
        EXPECT_EQ(report.ErrorDetail(), c.detail) << c.side;
    }
    // With nothing but a source path in the facts, the report has message 0 and names neither
    // direction nor file. The library passed to the constructor is still given.
    ConversionFacts none;
    none.sourcePath = "/doc/x.png";
    ConversionErrorReport bare(none, 1, &imports, &exports, "given.so", "");
    EXPECT_EQ(bare.MessageId(), 0);
    EXPECT_TRUE(bare.DirectionText().IsEmpty());
    EXPECT_TRUE(bare.FileName().IsEmpty());
    EXPECT_STREQ(bare.LibraryName().c_str(), "given.so");
}

TEST_F(ConversionMessages, TextCallbackNeedsRoomForTheZero)
{
    ConversionErrorReport report(facts, 1, &imports, &exports);
    int size = 0;
    // A null buffer only asks for the length: "/doc/pic.png" has 12 characters, and the ending
    // zero is not counted. Hence a buffer of 12 is refused below and one of 13 is filled.
    EXPECT_FALSE(TextArgument(nullptr, &size, "file", &report));  // case ignored
    EXPECT_EQ(size, 12);
    char exact[12];
    size = 12;
    EXPECT_FALSE(TextArgument(exact, &size, "FILE", &report));
    char room[13];
    size = 13;
    EXPECT_TRUE(TextArgument(room, &size, "File", &report));
    EXPECT_STREQ(room, "/doc/pic.png");
    size = 50;
    // Room is not the matter here: "Unused" is one of the loaded names but has no text behind it,
    // and "Other" is not a loaded name at all.
    EXPECT_FALSE(TextArgument(room, &size, "Unused", &report));
    EXPECT_FALSE(TextArgument(room, &size, "Other", &report));

    std::int32_t value = 99;
    // As a number, "direction" stands for the side's error detail, not for its word. The start
    // value 99 shows that -7 was really written, and "File" has no number to give.
    EXPECT_TRUE(NumberArgument(&value, "direction", &report));
    EXPECT_EQ(value, -7);
    EXPECT_FALSE(NumberArgument(&value, "File", &report));
}

TEST_F(ConversionMessages, MessagesAreFormattedWithTheirPlaceholders)
{
    ConversionErrorReport report(facts, 2, &imports, &exports);
    // The names after the first bar fill the placeholders in order. Direction occurs twice: for %s
    // it gives "exporting", for %d the detail 12.
    EXPECT_STREQ(FormatConversionMessage("Failed %s %s with %s (%d) as %s.|Direction|File|Library|Direction|Type", report).c_str(),
                 "Failed exporting /doc/pic.eps with wmf2eps (12) as Encapsulated PostScript.");
    // A name that no callback answers is put into the message as it stands.
    EXPECT_STREQ(FormatConversionMessage("Kept: %s|Unused", report).c_str(), "Kept: Unused");

    // The flag picks the list searched for the extension: true the exports, which have .eps, false
    // the imports, which do not.
    LibraryFailureArguments library(".eps", true, &imports, &exports);
    EXPECT_STREQ(FormatConversionMessage("No converter for %s.|Type", library).c_str(), "No converter for Encapsulated PostScript.");
    LibraryFailureArguments unknown(".eps", false, &imports, &exports);
    EXPECT_TRUE(unknown.FileTypeDescription().IsEmpty());
}

}  // namespace
