// The page setup read from a document's properties: margins and their flag,
// the headers and footers of each kind of page, the numbering, and which
// kind a page is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentProperties.h"
#include "PageSetup.h"

namespace {

void SetText(DocumentProperties& properties, int slot, const std::string& bytes)
{
    properties.SetSlotData(slot, bytes.data(), static_cast<int>(bytes.size()));
}

TEST(PageSetup, MarginsAndTheirFlagComeFromTheCommaFields)
{
    struct Case {
        const char* slot;  // null: no slot 36
        std::int32_t margins[4];
        int flag;
    } cases[] = {
        {nullptr, {72, 72, 72, 72}, 0}, {"10,20,30,40,1", {10, 20, 30, 40}, 1},         {"10,20,30,40,50,0", {10, 20, 30, 40}, 0},
        {"1", {0, 0, 0, 0}, 1},         {"10,20,30,40,842,595,1", {10, 20, 30, 40}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot ? c.slot : "none");
        DocumentProperties properties;
        if (c.slot) SetText(properties, 36, c.slot);
        const PageSetup setup = PageSetup::Build(properties, 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(setup.margins[i], c.margins[i]) << i;
        EXPECT_EQ(setup.marginFlag, c.flag);
    }
}

TEST(PageSetup, HeadersFootersAndPageKinds)
{
    DocumentProperties properties;
    // All pages: a header 24 high with text, a footer of height only (read
    // after the entry's first two characters).
    SetText(properties, 40, std::string("H24,Chapter\0F 18", 16));
    PageSetup all = PageSetup::Build(properties, 3);
    EXPECT_EQ(all.setupValue, 3);
    ASSERT_NE(all.HeaderFooter(1, PageSetup::kAllPages), nullptr);
    EXPECT_EQ(all.HeaderFooter(1, PageSetup::kAllPages)->str(), "Chapter");
    EXPECT_EQ(all.headerHeight[0], 24);
    EXPECT_EQ(all.footerHeight[0], 18);
    EXPECT_EQ(all.HeaderFooter(1, PageSetup::kFirstPage), nullptr);
    EXPECT_EQ(all.HeaderFooter(3, PageSetup::kAllPages), nullptr);
    for (int page : {1, 2, 7}) EXPECT_EQ(all.PageKindOf(page), PageSetup::kAllPages) << page;

    // A first page of its own and even pages that differ.
    SetText(properties, 39, std::string("H30,Title\0", 10));
    SetText(properties, 37, std::string("H36,Even", 8));
    PageSetup mixed = PageSetup::Build(properties, 0);
    EXPECT_EQ(mixed.PageKindOf(1), PageSetup::kFirstPage);
    EXPECT_EQ(mixed.PageKindOf(2), PageSetup::kEvenPages);
    EXPECT_EQ(mixed.PageKindOf(3), PageSetup::kOddPages);
    EXPECT_EQ(mixed.HeaderFooter(1, PageSetup::kEvenPages)->str(), "Even");
}

TEST(PageSetup, NumberingStyleAndFirstNumber)
{
    struct Case {
        const char* slot;
        int style;
        int first;
    } cases[] = {{nullptr, 0, 1}, {"Roman,5", 4, 5}, {"roman,5", 3, 5}, {"alph", 1, 1}, {"Alph,2", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot ? c.slot : "none");
        DocumentProperties properties;
        if (c.slot) SetText(properties, 42, c.slot);
        const PageSetup setup = PageSetup::Build(properties, 0);
        EXPECT_EQ(setup.numberStyle, c.style);
        EXPECT_EQ(setup.firstPageNumber, c.first);
    }
}

std::string Slot(const DocumentProperties& properties, int slot)
{
    const void* data = nullptr;
    int length = 0, kind = 0;
    if (!properties.GetSlot(slot, data, length, kind) || !data) return "(none)";
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

// The paper rides in slot 36 between the margins and their flag; a
// document on US Letter keeps the four margins and the flag only.
TEST(PageSetup, ThePaperIsReadFromTheMarginsSlot)
{
    struct Case {
        const char* slot;
        int width, height;
    } cases[] = {
        {nullptr, 612, 792},
        {"10,20,30,40,1", 612, 792},
        {"10,20,30,40,50,0", 612, 792},
        {"72,72,72,72,842,595,0", 842, 595},
        {"72,72,72,72,0,595,0", 612, 792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot ? c.slot : "none");
        DocumentProperties properties;
        if (c.slot) SetText(properties, 36, c.slot);
        const PageSetup setup = PageSetup::Build(properties, 0);
        EXPECT_EQ(setup.paperWidth, c.width);
        EXPECT_EQ(setup.paperHeight, c.height);
    }
}

// What the page setup sheet writes reads back as the same record, in the
// slots and forms the document is saved with; kinds no longer in use go.
TEST(PageSetup, AStoredRecordReadsBackTheSame)
{
    struct Case {
        const char* name;
        std::uint16_t kinds;
        std::int32_t width, height;
        const char* margins;  // slot 36 as written
        std::vector<int> present, absent;
    } cases[] = {
        {"defaults", PageSetup::kAllPagesSet, 612, 792, "72,72,72,72,0", {40}, {37, 38, 39}},
        {"A4 across, first page", PageSetup::kFirstDiffers | PageSetup::kAllPagesSet, 842, 595, "72,72,72,72,842,595,0", {39, 40}, {37, 38}},
        {"even and odd, first", PageSetup::kEvenOddDiffer | PageSetup::kFirstDiffers, 595, 842, "72,72,72,72,595,842,0", {37, 38, 39}, {40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentProperties properties;
        // Every kind had entries before.
        for (int slot : {37, 38, 39, 40}) SetText(properties, slot, std::string("H10,old\0F10", 11));
        PageSetup setup;
        setup.kindFlags = c.kinds;
        setup.paperWidth = c.width;
        setup.paperHeight = c.height;
        for (int kind = 0; kind < 4; ++kind) {
            setup.headerText[kind] = TextString(("head " + std::to_string(kind)).c_str());
            setup.headerHeight[kind] = 20 + kind;
            setup.footerHeight[kind] = 30 + kind;
        }
        setup.Store(properties);
        EXPECT_EQ(Slot(properties, 36), c.margins);
        for (int slot : c.absent) EXPECT_EQ(Slot(properties, slot), "(none)") << slot;
        PageSetup read = PageSetup::Build(properties, 0);
        EXPECT_EQ(read.kindFlags, c.kinds);
        EXPECT_EQ(read.paperWidth, c.width);
        EXPECT_EQ(read.paperHeight, c.height);
        for (int kind = 0; kind < 4; ++kind) {
            if (!read.HeaderFooter(1, kind)) continue;
            EXPECT_EQ(read.HeaderFooter(1, kind)->str(), "head " + std::to_string(kind));
            EXPECT_EQ(read.HeaderFooter(2, kind)->str(), "");
            EXPECT_EQ(read.headerHeight[kind], 20 + kind);
            EXPECT_EQ(read.footerHeight[kind], 30 + kind);
        }
    }
    // A kind without texts is written as its two distances, each entry
    // ending in a zero byte.
    DocumentProperties properties;
    PageSetup plain;
    plain.kindFlags = PageSetup::kAllPagesSet;
    plain.Store(properties);
    EXPECT_EQ(Slot(properties, 40), std::string("H=36\0F=36\0", 10));
}

// The numbering slot is rewritten only when style or first number change,
// so that what else it says stays.
TEST(PageSetup, TheNumberingSlotChangesOnlyWithTheNumbering)
{
    DocumentProperties properties;
    SetText(properties, 42, "roman,3;section,2");
    PageSetup setup = PageSetup::Build(properties, 0);
    setup.Store(properties);
    EXPECT_EQ(Slot(properties, 42), "roman,3;section,2");
    setup.numberStyle = 2;
    setup.firstPageNumber = 7;
    setup.Store(properties);
    const PageSetup read = PageSetup::Build(properties, 0);
    EXPECT_EQ(read.numberStyle, 2);
    EXPECT_EQ(read.firstPageNumber, 7);
}

}  // namespace
