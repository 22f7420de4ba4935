// A printed page's editing pane: an editor of its own on a part of the
// document, laid out in the pane's area and painted there.
#include <gtest/gtest.h>

#include <algorithm>

#include "DocumentFileFixture.h"
#include "EditController.h"
#include "EditPane.h"
#include "store/KeyedTableStore.h"
#include "PaneEditors.h"
#include "ParagraphPart.h"
#include "PrintLayout.h"
#include "ViewLayout.h"
#include "text/TextNodeMakers.h"
#include "platform/gdi/DeviceContext.h"

using namespace docfiletest;

namespace {

constexpr DeviceKey kPaneKey = 0x51;

std::unique_ptr<PartContext> MakeParagraphPart(DocumentContext& context) { return std::make_unique<ParagraphPart>(context); }

class PaneHost : public LayoutDrawHost {
public:
    explicit PaneHost(PaneEditorFactory* editors) : LayoutDrawHost(nullptr), editors_(editors) {}
    PaneEditorFactory* PaneEditors() override { return editors_; }

private:
    PaneEditorFactory* editors_;
};

// Where a device holds ink (not white), in logical units.
struct Ink {
    bool any = false;
    lwp::LRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

Ink InkOf(const lwp::DeviceContext& dc)
{
    Ink ink;
    for (int y = 0; y < dc.HeightPixels(); ++y)
        for (int x = 0; x < dc.WidthPixels(); ++x) {
            lwp::Colour c = 0;
            if (!dc.PixelAt(x, y, c) || (c & 0xFFFFFF) == 0xFFFFFF) continue;
            const lwp::LPoint at = dc.DeviceToLogical({x, y});
            const lwp::LPoint after = dc.DeviceToLogical({x + 1, y + 1});
            ink.any = true;
            ink.box.left = std::min(ink.box.left, at.x);
            ink.box.top = std::min(ink.box.top, at.y);
            ink.box.right = std::max(ink.box.right, after.x);
            ink.box.bottom = std::max(ink.box.bottom, after.y);
        }
    return ink;
}

class EditPaneTest : public DocumentFileFixture {
protected:
    void SetUp() override
    {
        DocumentFileFixture::SetUp();
        lwp::EnsureGuiApplication();
        RegisterTextNodeMakers();
        Services().partFactory = &MakeParagraphPart;
        // The panes' parts live in the application's shared store.
        shared = std::make_unique<KeyedTableStore>(pages);
        ASSERT_TRUE(shared->Open(TextString((dir / "shared.tmp").string().c_str()), 1, 2, false));
        open = Open(kTestData / "docview" / "pane.tex", "work.dbf", shared.get());
        ASSERT_TRUE(open->loaded);
        const std::vector<std::string> records = Records(*open->file, "MAIN");
        for (const std::string& r : records) {
            if (r.find("Running head") != std::string::npos) shortText = "\\PARA{" + r + "}";
            if (r.find("narrower region") != std::string::npos) longText = "\\PARA{" + r + "}";
        }
        ASSERT_FALSE(shortText.empty());
        ASSERT_FALSE(longText.empty());
        editors = std::make_unique<DocumentPaneEditors>(open->file.get(), open->tags.get(), nullptr);
        host = std::make_unique<PaneHost>(editors.get());
        facade = std::make_unique<DrawFacade>(host.get());
        NewPage();
    }
    void TearDown() override
    {
        facade.reset();
        host.reset();
        editors.reset();
        open.reset();
        shared.reset();
        Services().partFactory = nullptr;
        DocumentFileFixture::TearDown();
    }

    // A blank letter-size page at 72 dpi, 16 logical units a point.
    void NewPage()
    {
        dc = lwp::DeviceContext::CreateRaster(612, 792, 72);
        host->record.dc = dc.get();
        host->record.scale = 16 << 16;
        host->record.resolution = 72 << 16;
        host->record.SetDeviceKind(kPaneKey, 0x2);
    }

    std::unique_ptr<EditPane> MakePane(const std::string& content, const ViewExtent& area)
    {
        auto pane = std::make_unique<EditPane>(std::make_unique<RenderOptions>());
        EXPECT_TRUE(pane->Setup(facade.get(), kPaneKey, area, 0, nullptr));
        EXPECT_TRUE(pane->Show(content.c_str(), area, facade.get()));
        return pane;
    }

    std::unique_ptr<KeyedTableStore> shared;
    std::unique_ptr<OpenDocument> open;
    std::string shortText, longText;
    std::unique_ptr<DocumentPaneEditors> editors;
    std::unique_ptr<PaneHost> host;
    std::unique_ptr<DrawFacade> facade;
    std::unique_ptr<lwp::DeviceContext> dc;
};

// Painted with the area's top left at a point of the page, the part's
// words land inside the area and nowhere else; the laid-out size is the
// ink's.
TEST_F(EditPaneTest, APaneDrawsItsPartInsideItsArea)
{
    const ViewExtent area{16 * 40, 16 * 8, 16 * 300};
    auto pane = MakePane(shortText, area);
    const DrawPoint origin{16 * 100, 16 * 200};
    const DrawRect rect{origin.x, origin.y, origin.x + area.width, origin.y + area.height + area.depth};
    ASSERT_TRUE(pane->Paint(facade.get(), origin, rect));
    const Ink ink = InkOf(*dc);
    ASSERT_TRUE(ink.any);
    EXPECT_GE(ink.box.left, rect.left);
    EXPECT_GE(ink.box.top, rect.top);
    EXPECT_LE(ink.box.right, rect.right);
    EXPECT_LE(ink.box.bottom, rect.bottom);

    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(pane->LaidOutSize(width, height));
    // "Running head" is one line: the widest line covers its ink (to the
    // pixel), and the height holds it, neither by more than a few points.
    EXPECT_GE(width, ink.box.right - rect.left - 16);
    EXPECT_LE(width, ink.box.right - rect.left + 16 * 6);
    EXPECT_GE(height, ink.box.bottom - ink.box.top);
    EXPECT_LE(height, 16 * 30);
    EXPECT_FALSE(EditPane(nullptr).LaidOutSize(width, height));
}

// A narrower area breaks the paragraph into more lines, none wider than
// the area; the laid-out height grows with them.
TEST_F(EditPaneTest, ANewAreaBreaksTheLinesAgain)
{
    auto pane = MakePane(longText, ViewExtent{16 * 400, 0, 16 * 400});
    struct Case {
        std::int32_t width;
    };
    int lastLines = 0;
    std::int32_t lastHeight = 0;
    for (const Case c : {Case{16 * 400}, Case{16 * 200}, Case{16 * 120}}) {
        SCOPED_TRACE(c.width);
        NewPage();
        const ViewExtent area{16 * 400, 0, c.width};
        ASSERT_TRUE(pane->SetArea(area, false));
        const DrawPoint origin{16 * 50, 16 * 50};
        ASSERT_TRUE(pane->Paint(facade.get(), origin, DrawRect{origin.x, origin.y, origin.x + c.width, origin.y + area.height}));
        const int lines = pane->Display()->Layout()->LineCount();
        std::int32_t width = 0, height = 0;
        ASSERT_TRUE(pane->LaidOutSize(width, height));
        // A line broken at a space counts the space.
        EXPECT_LE(width, c.width + 16 * 4);
        const Ink ink = InkOf(*dc);
        ASSERT_TRUE(ink.any);
        EXPECT_LE(ink.box.right, origin.x + c.width);
        EXPECT_GT(lines, lastLines);
        EXPECT_GT(height, lastHeight);
        lastLines = lines;
        lastHeight = height;
    }
}

// The pane holds a part of its own while it lives, shows new content in
// place of the old, and lets the part go when destroyed.
TEST_F(EditPaneTest, APaneHoldsItsPartUntilItGoes)
{
    auto pane = MakePane(longText, ViewExtent{16 * 400, 0, 16 * 400});
    const auto key = reinterpret_cast<const void*>(pane->Port()->Key());
    TableCursor* part = open->file->PartOf(key);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part, open->file->PartOf(open->identity()));
    const int longLines = pane->Display()->Layout()->LineCount();
    ASSERT_TRUE(pane->Show(shortText.c_str(), ViewExtent{16 * 400, 0, 16 * 400}, facade.get()));
    EXPECT_LT(pane->Display()->Layout()->LineCount(), longLines);
    pane.reset();
    EXPECT_EQ(open->file->PartOf(key), nullptr);
}

// A page's header whose source is part content is laid out and drawn by
// a pane, in the header box measured to its lines; a footer set as text
// still prints as text.
TEST_F(EditPaneTest, APrintedHeaderIsLaidOutByItsPane)
{
    PageSetup setup;
    setup.kindFlags = PageSetup::kAllPagesSet;
    setup.margins[2] = 200;  // top: room for the header's lines
    setup.headerText[0] = TextString(longText.c_str());
    setup.footerText[0] = TextString("Folio");
    LayoutSource source;
    source.file = open->file.get();
    source.tags = open->tags.get();
    source.cursorOwner = open->identity();
    PrintLayout layout(source, setup, 0);
    EXPECT_TRUE(IsPartContent(setup.headerText[0]));
    EXPECT_FALSE(IsPartContent(setup.footerText[0]));
    layout.Attach(dc.get());
    PrintJobInfo info;
    info.drawRect = {0, 0, 612 * 16, 792 * 16};
    ASSERT_TRUE(layout.LayoutNextPage(false, &info));
    const PageRecord* record = layout.FindPageRecord(1);
    ASSERT_TRUE(record && record->header && record->footer);
    const PageRect header = record->header->box;
    // The paragraph takes two lines or more in the body's width.
    EXPECT_GT(header.Height(), 16 * 24);
    ASSERT_TRUE(layout.DrawPage(info.drawRect));

    auto inkIn = [&](const PageRect& box) {
        for (int y = 0; y < dc->HeightPixels(); ++y)
            for (int x = 0; x < dc->WidthPixels(); ++x) {
                const lwp::LPoint at = dc->DeviceToLogical({x, y});
                lwp::Colour c = 0;
                if (at.x >= box.left && at.x < box.right && at.y >= box.top && at.y < box.bottom && dc->PixelAt(x, y, c) &&
                    (c & 0xFFFFFF) != 0xFFFFFF)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(inkIn(header));
    EXPECT_TRUE(inkIn(record->footer->box));
    // Nothing of the header spills between the paper's edge and its box.
    EXPECT_FALSE(inkIn(PageRect{0, 0, 612 * 16, header.top}));
}

}  // namespace
