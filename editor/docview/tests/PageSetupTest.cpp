// The page setup read from a document's properties: margins and their flag,
// the headers and footers of each kind of page, the numbering, and which
// kind a page is.
#include <gtest/gtest.h>

#include <string>

#include "DocumentProperties.h"
#include "PageSetup.h"

namespace {

void SetText(DocumentProperties& properties, int slot, const std::string& bytes) {
    properties.SetSlotData(slot, bytes.data(), static_cast<int>(bytes.size()));
}

TEST(PageSetup, MarginsAndTheirFlagComeFromTheCommaFields) {
    struct Case {
        const char* slot;  // null: no slot 36
        std::int32_t margins[4];
        int flag;
    } cases[] = {
        {nullptr, {72, 72, 72, 72}, 0},
        {"10,20,30,40,1", {10, 20, 30, 40}, 1},
        {"10,20,30,40,50,0", {10, 20, 30, 40}, 0},
        {"1", {0, 0, 0, 0}, 1},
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

TEST(PageSetup, HeadersFootersAndPageKinds) {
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

TEST(PageSetup, NumberingStyleAndFirstNumber) {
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

}  // namespace
