// Page layouts: a document cut into pages for printing, for the print
// preview and for a picture of the document. PagedLayout paginates the
// body of a document on a device of its own: it keeps an editing display
// over the document laid out for the page's body box, one record per page
// (its body box, how much of it the lines use, where its content starts)
// and draws one page at a time. PrintLayout adds the headers and footers
// of the page setup; PictureLayout lays the document out as one picture.
//
// Rectangles are device logical units with y growing downwards (top <
// bottom), as the device contexts have them.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DrawFacade.h"
#include "PageSetup.h"
#include "RenderOptions.h"
#include "TextString.h"

class DocumentFile;
class EditDisplay;
class EditPane;
class PaneEditorFactory;
class EditPosition;
class TagProperties;
namespace lwp {
class DeviceContext;
}

// Makes a + b + gap fit into length, taking from the larger margin first.
void FitTwoMargins(std::int32_t& a, std::int32_t& b, std::int32_t length, std::int32_t gap);
// A page number in a page-setup numbering style (0 arabic, 1 alph, 2 Alph,
// 3 roman, 4 Roman).
TextString PageNumberText(std::int32_t page, int style);
// The page extent of the editing view's page modes (width, height).
struct PageExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
PageExtent DefaultPageExtent(std::uint32_t modeBits);

struct PageRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

// The job state that the view's printing and the preview share: the page
// to print next, the page range, whether this is a preview and how many
// pages it shows, the page rectangle and the job's layout.
class PrintLayout;
struct PrintJobInfo {
    bool preview = false;
    std::int32_t currentPage = 1;
    std::int32_t minPage = 1;
    std::int32_t maxPage = 0xFFFF;
    int previewPages = 1;
    bool continuePrinting = true;
    PageRect drawRect;
    PrintLayout* layout = nullptr;  // owned by the view's printing
};

// A header or footer on a page: which kind (1 header, 2 footer), the
// page variant it was chosen for, its source, and where it lies.
struct HeaderFooterEntry {
    int kind = 0;
    int variant = 0;
    const TextString* source = nullptr;
    PageRect box;
    bool measured = false;
};

struct PageRecord {
    std::unique_ptr<HeaderFooterEntry> header;
    std::unique_ptr<HeaderFooterEntry> footer;
    PageRect body;  // the body box
    std::int32_t usedHeight = 0;  // what the page's lines take
    std::int32_t lines = 0;  // lines on the page
    bool inked = false;  // a line with width on it
    bool last = false;  // the document ends on this page
    std::unique_ptr<EditPosition> start;  // where the page's content starts
    int skip = 0;  // lines of its paragraph on earlier pages
    int firstLine = 0;  // its first line in the layout while it is current
    ~PageRecord();
};

// The drawing host of a layout: the facade asks it for the drawing
// record of the layout's own key (a device the layout draws on) and
// forwards everything else to the view it was made for (may be null).
class LayoutDrawHost : public CLumenwriteView {
public:
    explicit LayoutDrawHost(CLumenwriteView* view) : view_(view) {}
    DeviceMetricsList record;

    DeviceMetricsList* GetDrawContext(DeviceKey) override { return &record; }
    DeviceKey OwnControllerKey() override { return view_ ? view_->OwnControllerKey() : 0; }
    bool IsDocumentBusy() override { return false; }
    bool ControllerTest(EditController*) override { return false; }
    bool IsAlertSinkBatching() override { return false; }
    std::uint32_t MainFrameOptions() override { return view_ ? view_->MainFrameOptions() : 0; }
    DocumentCommandTarget* DocumentModel() override { return view_ ? view_->DocumentModel() : nullptr; }
    std::uint32_t DocumentKind() override { return view_ ? view_->DocumentKind() : 0; }
    bool IsFrameActive() override { return false; }
    DrawPoint PointerPoint(DeviceKey) override { return {}; }
    void FlushMouseClicks() override {}
    void UpdateWindow() override {}
    void Redraw() override {}
    void InvalidateRect(const DrawRect&) override {}
    void NotifyObserversBrief(DeviceKey) override {}
    void SetScrollBar(bool, std::int32_t, std::int32_t) override {}
    void FreeDrawContexts(DeviceKey) override {}
    std::int32_t DefaultColour() override { return 0; }
    std::int32_t MathParameter(int id) override { return view_ ? view_->MathParameter(id) : 0; }
    bool GetIntSetting(int section, int key, std::int32_t& out) override { return view_ && view_->GetIntSetting(section, key, out); }
    void SetCursor(int, int) override {}
    void CreateSystemCaret(std::int32_t, std::int32_t, bool) override {}
    void ShowSystemCaret(DrawPoint) override {}
    void HideSystemCaret() override {}
    std::int32_t CaretWidth() override { return 0; }
    void KillTimer(int) override {}
    PaneEditorFactory* PaneEditors() override { return editors; }
    // What makes the editors of the page's panes (not owned).
    PaneEditorFactory* editors = nullptr;

private:
    CLumenwriteView* view_;
};

// What a layout lays out: the document file, its tags, the owner of the
// document's part cursors, the document's title (field 20) and the view
// whose settings and model the drawing asks for.
struct LayoutSource {
    DocumentFile* file = nullptr;
    TagProperties* tags = nullptr;
    const void* cursorOwner = nullptr;
    std::string title;
    CLumenwriteView* view = nullptr;
};

class PagedLayout {
public:
    static constexpr std::uint32_t kOptionPrinting = 0x2;
    static constexpr std::int32_t kNoPin = 65535;

    PagedLayout(const LayoutSource& source, std::uint32_t options, const PageSetup& setup, std::uint32_t displayFlags);
    virtual ~PagedLayout();
    PagedLayout(const PagedLayout&) = delete;
    PagedLayout& operator=(const PagedLayout&) = delete;

    // Binds the layout to the device it lays out and draws on (not owned);
    // scale is logical units per point at 100 %, 16.16; the content is
    // drawn at zoom percent of it, margins, headers and footers at 100 %.
    void Attach(lwp::DeviceContext* device, std::int32_t scale = 16 << 16, std::int32_t zoom = 100);
    lwp::DeviceContext* Device() const { return host_.record.dc; }
    DrawFacade* Facade() { return &facade_; }
    // The layout's drawing key: new for every layout, so that nothing the
    // model measured for an earlier job (at another size or on another
    // device) is taken for this one.
    DeviceKey Key() const { return key_; }

    virtual bool DrawPage(const PageRect& clip);
    virtual bool GoToPage(std::int32_t page, PrintJobInfo* info, bool force);
    virtual bool LayoutNextPage(bool last, PrintJobInfo* info);
    virtual std::int32_t FirstShownPage(PrintJobInfo* info);
    virtual bool IsPageLaidOut(std::int32_t page);
    virtual DrawPoint MinimumGap() const { return {1, 1}; }

    void SetCurrentPage(std::int32_t n) { currentPage_ = n; }
    void StepCurrentPage() { ++currentPage_; }
    void SetPinnedPage(std::int32_t n) { pinnedPage_ = n; }
    std::int32_t GetPinnedPage() const { return pinnedPage_; }
    std::int32_t GetFirstPage() const { return firstPage_; }
    std::int32_t GetCurrentPage() const { return currentPage_; }
    std::uint32_t GetDisplayFlags() const { return displayFlags_; }
    std::uint32_t Options() const { return options_; }
    const PageSetup& Setup() const { return setup_; }

    PageRecord* GetPageRecord(std::int32_t page);
    PageRecord* FindPageRecord(std::int32_t page);
    PageRect PageBox(std::int32_t page);
    // The highest page known to exist: the last page laid out, or the one
    // after it while the document goes on.
    std::int32_t LastPage() const;
    // True when the document has no text to print (known after the first
    // page is laid out).
    bool IsEmptyDocument(PrintJobInfo* info);

    // Header and footer fields: 17 the page number in the setup's style,
    // 18 the date, 19 the time, 20 the document's title. False without the
    // printing option or for another code.
    bool FieldText(int code, TextString& out, const std::int32_t* page);
    // The page setup's margins at the scale; left and right exchanged on
    // even pages when the setup mirrors them (page null: never).
    void ScaledMargins(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom, std::int32_t scale,
                       const std::int32_t* page) const;
    // The body box of the current page inside pageRect.
    PageRect BodyBox(const PageRect& pageRect, std::int32_t page) const;
    std::int32_t Scale() const { return scale_; }

protected:
    // The device area of the current page (the device's own bounds).
    virtual PageRect PageArea(PrintJobInfo* info);
    // Lays out the record's page into its body box from its start and
    // records what it holds and where the next page starts.
    bool LayOutBody(std::int32_t page, PageRecord& record);
    // Goes on from the page laid out last; first is the page's first line.
    bool ContinueLayout(const PageRecord& record, int& first);
    // Draws the lines laid out for the current page into its body box.
    void DrawBody(const PageRecord& record);
    // The record's content starts at the document's beginning.
    bool StartAtDocument(PageRecord& record);
    virtual void AddPartEntries(std::int32_t, PageRecord&) {}

    LayoutSource source_;
    DeviceKey key_;
    PageSetup setup_;
    LayoutDrawHost host_;
    DrawFacade facade_;
    std::unique_ptr<EditDisplay> display_;
    // The body's drawing pass: a printed page ends at the author's page
    // break and shows no break mark.
    RenderOptions bodyOptions_;
    // Pages end at the author's page breaks (a picture has none).
    bool breaksPages_ = true;
    std::int32_t currentPage_ = 0;
    std::int32_t firstPage_ = 1;
    std::int32_t pinnedPage_ = kNoPin;
    std::int32_t scale_ = 16 << 16;
    std::uint32_t options_ = 0;
    std::uint32_t displayFlags_ = 0;
    PageRect pageRect_;
    // The page whose lines the display holds, and its next page's first line.
    static constexpr std::int32_t kNoPage = INT32_MIN;
    std::int32_t laidOutPage_ = kNoPage;
    int nextLine_ = 0;
    std::vector<std::unique_ptr<PageRecord>> pages_;
};

// A header or footer whose source is the content of a document part
// (paragraph groups) rather than text.
bool IsPartContent(const TextString& source);

// Lays out and draws a header or footer source set as text: lines at newlines, each
// line's left, centre and right parts at tab characters, and the fields
// {page}, {date}, {time} and {title} replaced by the layout's field texts.
class HeaderFooterEditor {
public:
    explicit HeaderFooterEditor(PagedLayout& layout) : layout_(layout) {}
    // The laid-out height of the source for a page, in logical units.
    std::int32_t Measure(const TextString& source, std::int32_t page);
    void Draw(const TextString& source, std::int32_t page, const PageRect& box);
    // The source with the fields of the page filled in.
    std::string Expand(const TextString& source, std::int32_t page);

private:
    int Font();
    PagedLayout& layout_;
};

class PrintLayout : public PagedLayout {
public:
    PrintLayout(const LayoutSource& source, const PageSetup& setup, std::uint32_t displayFlags);
    ~PrintLayout() override;

    bool DrawPage(const PageRect& clip) override;
    bool GoToPage(std::int32_t page, PrintJobInfo* info, bool force) override;
    bool LayoutNextPage(bool last, PrintJobInfo* info) override;
    std::int32_t FirstShownPage(PrintJobInfo* info) override;
    bool IsPageLaidOut(std::int32_t page) override;
    DrawPoint MinimumGap() const override { return {144, 144}; }

    // Lays out page n (when needed) and draws it.
    bool DrawPageOf(std::int32_t page, PrintJobInfo* info);
    // Pages pair on even/odd when two are previewed and not zoomed.
    std::int32_t RoundPreviewPage(std::int32_t page, bool preview, int pagesShown) const;
    void SetPreviewZoom(int zoom) { previewZoom_ = zoom; }
    int PreviewZoom() const { return previewZoom_; }
    // The printer's unprintable widths: left, top, right, bottom.
    void SetPrinterMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // The source of a (kind, variant); null when the setup has none.
    const TextString* HeaderFooterSource(int kind, int variant) const;

protected:
    PageRect PageArea(PrintJobInfo* info) override;
    void AddPartEntries(std::int32_t page, PageRecord& record) override;

private:
    // The pane of a source that is part content, made on first use; null
    // for the other sources.
    EditPane* PaneOf(const HeaderFooterEntry& entry);
    std::int32_t MeasureEntry(const HeaderFooterEntry& entry, std::int32_t page, std::int32_t width);
    void DrawEntry(const HeaderFooterEntry& entry, std::int32_t page);
    HeaderFooterEditor& TextEditorOf(const HeaderFooterEntry& entry) { return entry.kind == 1 ? headerEditor_ : footerEditor_; }

    const TextString* sources_[8] = {};
    // The editors of the part sources: made here when the view gives none.
    std::unique_ptr<PaneEditorFactory> ownEditors_;
    std::unique_ptr<EditPane> panes_[8];
    // Their drawing keys, whose records go with the layout.
    DeviceKey paneKeys_[8] = {};
    HeaderFooterEditor headerEditor_;
    HeaderFooterEditor footerEditor_;
    int previewZoom_ = 0;
    PageRect printerMargins_;
    PrintJobInfo* info_ = nullptr;
};

// The units a metafile of a picture width x height logical units large is
// recorded in, as screen pixels' twelfths: 12 (one logical unit) when it
// fits the records' coordinates (16 bits for a Windows metafile, else 24),
// else the first of 10, 8, 6, 4, 2 and 1 at which it fits; 0 when it
// does not fit even at one unit a screen pixel.
int PictureRecordingStep(std::int64_t width, std::int64_t height, bool sixteenBit);

// The whole document as one picture: laid out at the page width without a
// page break, on a device the caller makes for its size.
class PictureLayout : public PagedLayout {
public:
    PictureLayout(const LayoutSource& source, const PageSetup& setup, std::uint32_t options, std::uint32_t displayFlags);
    // Lays the document out for width; the content's height (0 when the
    // document has nothing to show).
    std::int32_t Measure(std::int32_t width);
    // Draws the content at the device's top left on the background colour.
    bool Render(std::uint32_t background);
    // The rectangle grown by the page setup's margins (the left margin
    // outward, or added at the right with keepOrigin).
    void InflateByMargins(PageRect& rect, bool keepOrigin) const;

protected:
    PageRect PageArea(PrintJobInfo* info) override;

private:
    std::int32_t width_ = 0;
};
