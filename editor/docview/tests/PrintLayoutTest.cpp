// Page layout numbers (margins fitted into a page, mirrored margins, page
// numbers in their styles, header and footer boxes) and the print
// preview's paging through a layout's pages.
#include <gtest/gtest.h>

#include <string>

#include "PrintLayout.h"
#include "PrintPreview.h"
#include "platform/gdi/DeviceContext.h"

namespace {

// Margins that together with the gap exceed the length are cut until the three add up to it. With
// 1000 and 1000 in 1500 and a gap of 100, 1400 is left and each gets 700; with 200 and 1500 the
// smaller one stays and the larger drops to 1400 - 200 = 1200.
TEST(PrintLayout, TwoMarginsAreFittedIntoTheLength)
{
    struct Case {
        std::int32_t a, b, length, gap, a2, b2;
    } cases[] = {
        {1000, 1000, 1500, 100, 700, 700},  // both too large: both give
        {200, 1500, 1500, 100, 200, 1200},  // the larger one gives
        {1500, 200, 1500, 100, 1200, 200}, {0, 0, 1500, 100, 0, 0}, {300, 400, 1500, 100, 300, 400},  // fits: untouched
    };
    for (const Case& c : cases) {
        // The function changes its first two arguments in place, so each row works on copies and
        // its own values stay for the failure message.
        std::int32_t a = c.a, b = c.b;
        FitTwoMargins(a, b, c.length, c.gap);
        EXPECT_EQ(a, c.a2) << c.a << "," << c.b;
        EXPECT_EQ(b, c.b2) << c.a << "," << c.b;
    }
}

// Letters past the 26th are doubled, not carried into a second digit: 28 - 26 = 2 gives the second
// letter twice, bb. Styles 1 and 2 are lower and upper case letters, 3 and 4 lower and upper case
// roman, 0 plain digits.
TEST(PrintLayout, PageNumbersTakeTheSetupsStyle)
{
    struct Case {
        std::int32_t page;
        int style;
        const char* text;
    } cases[] = {{14, 4, "XIV"}, {28, 1, "bb"}, {7, 0, "7"}, {4, 3, "iv"}, {3, 2, "C"}};
    for (const Case& c : cases) EXPECT_EQ(PageNumberText(c.page, c.style).str(), c.text) << c.page;

    // Fields need the printing option; the title is the document's.
    PageSetup setup;
    setup.numberStyle = 4;
    LayoutSource source;
    source.title = "Notes";
    // Both layouts get the same source and setup but differ in kind: the print layout fills in
    // fields 17 and 20, the picture layout refuses both.
    PrintLayout print(source, setup, 0);
    PictureLayout picture(source, setup, 0, 0);
    TextString text;
    const std::int32_t page = 9;
    EXPECT_TRUE(print.FieldText(17, text, &page));
    EXPECT_EQ(text.str(), "IX");
    // A field that does not depend on the page can be asked for with a null page. The text is
    // replaced, not appended to: the IX from the call before is gone.
    EXPECT_TRUE(print.FieldText(20, text, nullptr));
    EXPECT_EQ(text.str(), "Notes");
    EXPECT_FALSE(print.FieldText(21, text, nullptr));
    EXPECT_FALSE(picture.FieldText(17, text, &page));
    EXPECT_FALSE(picture.FieldText(20, text, nullptr));
}

// With the margin flag set, left and right trade places on an even page: page 2 gets 30 on the
// left and 10 on the right, page 3 keeps 10 and 30.
TEST(PrintLayout, MirroredMarginsChangeSidesOnEvenPages)
{
    PageSetup setup;
    setup.margins[0] = 10;  // left
    setup.margins[1] = 30;  // right
    setup.marginFlag = 1;
    PrintLayout layout(LayoutSource{}, setup, 0);
    struct Case {
        const std::int32_t* page;
        std::int32_t left, right;
    };
    // The rows hold pointers to these two, because a null pointer is the case of no page given;
    // that case gets the sides unmirrored.
    const std::int32_t two = 2, three = 3;
    for (const Case& c : {Case{&two, 30, 10}, Case{&three, 10, 30}, Case{nullptr, 10, 30}}) {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        // A scale of 65536 returns the margins as they were set, 10 as 10, so the expected numbers
        // can be read straight from the setup.
        layout.ScaledMargins(left, top, right, bottom, 65536, c.page);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

// A letter page (612 x 792 points, 16 logical units a point) on an image.
struct PageFixture {
    // The fixture owns the device context and a layout gets a bare pointer to it. Declare the
    // fixture before the layout, as the tests below do, so that the context is destroyed last.
    std::unique_ptr<lwp::DeviceContext> dc;
    PrintJobInfo info;
    PageFixture()
    {
        lwp::EnsureGuiApplication();
        // At 72 dots to the inch a pixel is a point, so the raster has exactly the size of the
        // page.
        dc = lwp::DeviceContext::CreateRaster(612, 792, 72);
        // In logical units the page is 612 * 16 = 9792 wide and 792 * 16 = 12672 high.
        info.drawRect = {0, 0, 612 * 16, 792 * 16};
    }
};

// The body starts at the top margin unless the header reaches lower. In the first row one line
// from 36 points down ends above 90, so the body starts at 90 * 16 = 1440. In the second a margin
// of 40 leaves only 4 points under the header's top, so six lines run past it and the body starts
// where the header ends.
TEST(PrintLayout, HeadersAndFootersSitAtTheirDistancesAndPushTheBodyBack)
{
    struct Case {
        const char* name;
        std::int32_t top, bottom;  // margins, points
        int headerLines;
        bool headerPushes;
    } cases[] = {
        {"room for both", 90, 90, 1, false},
        {"header taller than the top margin", 40, 90, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture page;
        PageSetup setup;
        setup.margins[0] = 72;
        setup.margins[1] = 72;
        setup.margins[2] = c.top;
        setup.margins[3] = c.bottom;
        // Index 0 of the text arrays belongs to the all-pages kind; this flag puts that kind in
        // use, so page 1 takes the header and footer set below.
        setup.kindFlags = PageSetup::kAllPagesSet;
        std::string header = "Head";
        for (int i = 1; i < c.headerLines; ++i) header += "\nline";
        setup.headerText[0] = TextString(header.c_str());
        setup.footerText[0] = TextString("\t{page}\t");
        PrintLayout layout(LayoutSource{}, setup, 0);
        layout.Attach(page.dc.get());
        layout.LayoutNextPage(false, &page.info);
        PageRecord* record = layout.FindPageRecord(1);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->header && record->footer);
        const PageRect body = record->body;
        EXPECT_EQ(body.left, 72 * 16);
        // The right edge is the page width less the right margin: 612 - 72 = 540 points.
        EXPECT_EQ(body.right, 540 * 16);
        // The header's top 36 points below the paper's edge, the footer's
        // bottom 36 points above it.
        EXPECT_EQ(record->header->box.top, 36 * 16);
        EXPECT_EQ(record->footer->box.bottom, (792 - 36) * 16);
        EXPECT_GT(record->header->box.Height(), 0);
        EXPECT_GT(record->footer->box.Height(), 0);
        if (c.headerPushes) EXPECT_EQ(body.top, record->header->box.bottom);
        else EXPECT_EQ(body.top, c.top * 16);
        // The footer leaves the body's end alone in both rows: the body stops at 792 - 90 = 702
        // points and the footer ends at 756, so it has 54 points to fit into.
        EXPECT_EQ(body.bottom, (792 - c.bottom) * 16);
        EXPECT_LE(record->footer->box.bottom, 792 * 16);
        EXPECT_GE(record->footer->box.top, body.bottom);
    }
}

// Header and footer of 21 lines each are too tall for a page of 200 points, yet 144 points must
// stay free between them. That leaves 56 points, or 896 units, for both boxes together, and
// neither may pass the page's edges.
TEST(PrintLayout, HeaderAndFooterThatDoNotFitKeepTheGapBetweenThem)
{
    PageFixture page;
    // Only the drawing rectangle shrinks; the raster keeps its 792 pixels. The layout therefore
    // has to take the page height from the job info.
    page.info.drawRect = {0, 0, 612 * 16, 200 * 16};
    PageSetup setup;
    setup.kindFlags = PageSetup::kAllPagesSet;
    std::string lines = "a";
    for (int i = 0; i < 20; ++i) lines += "\nb";
    setup.headerText[0] = TextString(lines.c_str());
    setup.footerText[0] = TextString(lines.c_str());
    PrintLayout layout(LayoutSource{}, setup, 0);
    layout.Attach(page.dc.get());
    layout.LayoutNextPage(false, &page.info);
    const PageRecord* record = layout.FindPageRecord(1);
    ASSERT_TRUE(record && record->header && record->footer);
    EXPECT_GE(record->footer->box.top - record->header->box.bottom, 144 * 16);
    EXPECT_GE(record->header->box.top, 0);
    EXPECT_LE(record->footer->box.bottom, 200 * 16);
}

// ---- Preview -----------------------------------------------------------------------------------------

TEST(PrintPreview, PagesZoomAndScrollingMoveAsABookIsRead)
{
    // A pair starts on an even page: T on page 1 shows 0 and 1, and N moves on by two to 2 and 3.
    // Page down adds ten, so TNND goes through 0, 2, 4 and 14. A click on page 3 of a pair shows
    // it alone, and coming back from the zoom pairs it again from 2.
    struct Case {
        const char* name;
        int pages;  // shown when the preview starts
        std::int32_t start;  // the page it starts on
        const char* actions;  // T pages, N next, P previous, I zoom in, O zoom out,
            // 0/1 click on a shown page, D/U page down/up, E end scroll, B bottom
        std::int32_t current;
        int shown;
        int zoom;
        // The lowest page is 0 while a pair is shown, since the blank page stands left of page 1,
        // and 1 again as soon as a single page is shown.
        std::int32_t minPage;
        // Checked apart from the zoom state, because one state can go with different values here:
        // state 1 has 2 after TI but 1 after TIIO.
        int previewZoom;
    } cases[] = {
        {"one page: next", 1, 1, "N", 2, 1, 0, 1, 0},
        {"one page: previous at the first page stays", 1, 1, "P", 1, 1, 0, 1, 0},
        {"one page: page up from 5 goes to the first page", 1, 5, "U", 1, 1, 0, 1, 0},
        {"one page: page down moves ten pages, unpaired", 1, 5, "D", 15, 1, 0, 1, 0},
        {"two pages: page 0 is blank before page 1", 1, 1, "T", 0, 2, 0, 0, 0},
        {"two pages: next from 0 shows 2 and 3", 1, 1, "TN", 2, 2, 0, 0, 0},
        {"two pages: previous from 2 shows 0 and 1", 1, 1, "TNP", 0, 2, 0, 0, 0},
        {"two pages: page down pairs to an even page", 1, 1, "TNND", 14, 2, 0, 0, 0},
        {"two pages: bottom pairs the last page", 1, 1, "TB", 100, 2, 0, 0, 0},
        {"two pages: end scroll changes nothing", 1, 1, "TNE", 2, 2, 0, 0, 0},
        {"back to one page", 1, 1, "TNT", 2, 1, 0, 1, 0},
        {"zoom in from two pages: one page, unpaired", 1, 1, "TI", 1, 1, 1, 1, 2},
        {"zoom in and out again: paired", 1, 1, "TIO", 0, 2, 0, 0, 0},
        {"zoom in twice and out once", 1, 1, "TIIO", 1, 1, 1, 1, 1},
        {"click on the right page zooms onto it", 1, 1, "TN1", 3, 1, 1, 1, 1},
        {"three clicks come back to the pair", 1, 1, "TN100", 2, 2, 0, 0, 0},
        {"zoomed in, scrolling leaves the page", 1, 1, "TID", 1, 1, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageSetup setup;
        PrintLayout layout(LayoutSource{}, setup, 0);
        PrintJobInfo info;
        info.preview = true;
        info.previewPages = c.pages;
        info.minPage = 1;
        info.maxPage = 100;
        info.currentPage = c.start;
        info.layout = &layout;
        PrintPreview preview(info);
        // A letter without a case in the switch does nothing and raises no failure, so a new
        // letter in the table needs its own case.
        for (const char* a = c.actions; *a; ++a) {
            switch (*a) {
            case 'T': preview.TogglePages(); break;
            case 'N': preview.NextPage(); break;
            case 'P': preview.PreviousPage(); break;
            case 'I': preview.ZoomIn(); break;
            case 'O': preview.ZoomOut(); break;
            case '0': preview.Click(0); break;
            case '1': preview.Click(1); break;
            case 'D': preview.VerticalScroll(PrintPreview::kPageDown, 0); break;
            case 'U': preview.VerticalScroll(PrintPreview::kPageUp, 0); break;
            case 'E': preview.VerticalScroll(PrintPreview::kEndScroll, 0); break;
            case 'B': preview.VerticalScroll(PrintPreview::kBottom, 0); break;
            }
        }
        EXPECT_EQ(preview.CurrentPage(), c.current);
        EXPECT_EQ(preview.PagesShown(), c.shown);
        EXPECT_EQ(preview.ZoomState(), c.zoom);
        EXPECT_EQ(info.minPage, c.minPage);
        EXPECT_EQ(layout.PreviewZoom(), c.previewZoom);
        // The preview writes its page and page count back into the caller's job info, so both have
        // to agree after the last action.
        EXPECT_EQ(info.currentPage, c.current);
        EXPECT_EQ(info.previewPages, c.shown);
    }
}

// The description holds two lines, the first for a single page and the second for a pair. Page 4
// is even, so after the toggle it stays the left page and the pair reads iv-v.
TEST(PrintPreview, StatusTextShowsThePagesInTheNumberingStyle)
{
    PageSetup setup;
    setup.numberStyle = 3;
    PrintLayout layout(LayoutSource{}, setup, 0);
    PrintJobInfo info;
    info.preview = true;
    info.currentPage = 4;
    info.layout = &layout;
    PrintPreview preview(info);
    const std::string description = "Page %u\nPages %u-%u";
    EXPECT_EQ(preview.StatusText(description), "Page iv");
    preview.TogglePages();
    EXPECT_EQ(preview.StatusText(description), "Pages iv-v");
    // Without a layout the numbers are not filled in.
    PrintJobInfo bare;
    PrintPreview plain(bare);
    EXPECT_EQ(plain.StatusText(description), "Page %u");
}

// A picture's metafile is recorded at one logical unit (1152 to the inch)
// while it fits the records' coordinates; larger ones at 10, 8, 6, 4, 2
// and 1 twelfths of a 96-dpi pixel, the first that fits; none at all when
// even one pixel a unit is too fine.
TEST(PrintLayout, APictureTooLargeForItsRecordsIsRecordedCoarser)
{
    // A step of n twelfths records n * 96 units to the inch. A height of 43 inches is 49536 units
    // at step 12, 41280 at 10 and 33024 at 8, all too large for 16 bits, and 24768 at 6, which
    // fits. At 342 inches even step 1 gives 32832, so the answer is 0.
    constexpr std::int64_t kInch = 1152;
    const struct {
        std::int64_t width, height;
        bool sixteenBit;
        int step;
    } cases[] = {
        {8 * kInch, 28 * kInch, true, 12},  // 32256 units
        {8 * kInch, 29 * kInch, true, 10},  // 27840 at 960 to the inch
        {32768, 100, true, 10},  // the width alone is too large
        {100, 43 * kInch, true, 6},  // 41280 at 960, 33024 at 768
        {100, 85 * kInch, true, 4},  // 32640 at 384
        {100, 86 * kInch, true, 2},  // 33024 at 384
        {100, 170 * kInch, true, 2},
        {100, 171 * kInch, true, 1},
        {100, 341 * kInch, true, 1},
        {100, 342 * kInch, true, 0},
        {-8 * kInch, -29 * kInch, true, 10},  // a rectangle given upside down
        {8 * kInch, 342 * kInch, false, 12},  // 24 bits hold it
        {100, (std::int64_t{1} << 24) + 1, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.sixteenBit ? " in 16 bits" : ""));
        EXPECT_EQ(PictureRecordingStep(c.width, c.height, c.sixteenBit), c.step);
    }
}

}  // namespace
