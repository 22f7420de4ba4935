/*
 * Breaks a document into pages, lays each page out for a device and draws it, with headers and
 * footers for printing or as one tall page for a picture. Attach comes first, as it makes the
 * display that holds the lines. Laying a page out records where the next one starts, so pages are
 * normally reached in order, and GoToPage walks forward until it has the one asked for. Page
 * records remember starts and boxes, but the lines belong to the display and are those of the page
 * laid out last, which is the one DrawPage draws.
 */
#include "PrintLayout.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "DateStamp.h"  // MulDivRound
#include "DocumentContext.h"
#include "EditDisplay.h"
#include "DocumentFileObject.h"
#include "EditPane.h"
#include "EditPosition.h"
#include "PaneEditors.h"
#include "TagPropertyStore.h"
#include "ParagraphPart.h"
#include "TextConvert.h"
#include "ViewLayout.h"
#include "platform/gdi/DeviceContext.h"

namespace {

// The face and size (points) of header and footer text.
constexpr const char* kPartFace = "Times New Roman";
constexpr std::int32_t kPartPoints = 10;

// Keys below any address a view or controller key can have.
DeviceKey NextLayoutKey()
{
    // Atomic, so layouts made on different threads still get different keys: the first call gives
    // 0x10000, the second 0x10010.
    static std::atomic<DeviceKey> next{0x10000};
    return next.fetch_add(0x10);
}

// The scale is 16.16 fixed point: at 16 << 16, a value of 10 becomes 160.
std::int32_t Scaled(std::int32_t value, std::int32_t scale) { return MulDivRound(value, scale, 65536); }

// The layout hands out const lines, while drawing and paragraph access need a mutable one. Callers
// keep index below LineCount().
LineBox* LineAt(ViewLayout& layout, int index) { return const_cast<LineBox*>(layout.Line(index)); }

// The number of lines before index that belong to the same paragraph.
int LinesBeforeInParagraph(ViewLayout& layout, int index)
{
    const ParagraphPart* part = layout.Line(index)->Paragraph();
    int first = index;
    while (first > 0 && layout.Line(first - 1)->Paragraph() == part) --first;
    return index - first;
}

std::string Replace(std::string text, const std::string& field, const std::string& value)
{
    // The search goes on behind the inserted value, so a value that contains the field itself is
    // not replaced again and the loop ends. The field must not be empty.
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // There is at least one part, even for empty text, and empty parts are kept: "a,,b" split at
    // the comma gives "a", "" and "b". A separator at the end adds an empty last part.
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// Shrinks two margins that leave less than gap between them in length; margins that fit stay as
// they are. The order of the arguments matters: when a is at most half of the room, it is b that
// gives way.
void FitTwoMargins(std::int32_t& a, std::int32_t& b, std::int32_t length, std::int32_t gap)
{
    const std::int32_t over = a + b + gap - length;
    if (over <= 0) return;
    // With length 100 and gap 20, half is 40. Margins of 10 and 100 then become 10 and 70, and the
    // gap of 20 is kept.
    const std::int32_t half = (length - gap + 1) / 2;
    if (half >= a) {
        b = length - gap - a;
    } else if (half < b) {
        // Both are past half, so they share the loss: 60 and 50 in the same room are 30 over and
        // become 45 and 35.
        a -= over / 2;
        b -= over / 2;
    } else {
        // Just a is past half, so it bears the whole excess: 70 and 30 become 50 and 30.
        a -= over;
    }
}

TextString PageNumberText(std::int32_t page, int style)
{
    switch (style) {
    case 1: return IntToLetters(page, false);
    case 2: return IntToLetters(page, true);
    case 3: return IntToRoman(page, false);
    case 4: return IntToRoman(page, true);
    // Style 0 and unknown styles give plain decimal digits, so page 12 reads "12".
    default: return TextString(std::to_string(page).c_str());
    }
}

PageExtent DefaultPageExtent(std::uint32_t modeBits)
{
    PageExtent extent;
    // Bit 0x100 goes before the 0x0C bits for the width but has no say in the height: mode 0x104
    // gives a width of 24 and a height of -870.
    extent.width = (modeBits & 0x100) ? 24 : (modeBits & 0x0C) ? 870 : 1080;
    extent.height = (modeBits & 0x0C) ? -870 : -1080;
    return extent;
}

PageRecord::~PageRecord() = default;

// ---- PagedLayout ---------------------------------------------------------------------------------

PagedLayout::PagedLayout(const LayoutSource& source, std::uint32_t options, const PageSetup& setup, std::uint32_t displayFlags)
    : source_(source), key_(NextLayoutKey()), setup_(setup), host_(source.view), facade_(&host_), options_(options),
      displayFlags_(displayFlags)
{
    firstPage_ = setup_.firstPageNumber;
    // One before the first page means that nothing is laid out yet. With a first page number of 5
    // this is 4, and the next LayoutNextPage takes page 5.
    currentPage_ = firstPage_ - 1;
}

PagedLayout::~PagedLayout()
{
    // The page starts hold cursors of the document: they go before it may.
    pages_.clear();
    // The display works under this layout's key, so it goes before the records kept under that key
    // are released.
    display_.reset();
    // What the job measured and placed in the nodes goes with it.
    if (source_.file) source_.file->ReleaseRecords(key_);
}

// Binds the layout to a device and must run before a page is laid out. It may be called again with
// another device: the display is then kept and just its drawing state is refreshed.
void PagedLayout::Attach(lwp::DeviceContext* device, std::int32_t scale, std::int32_t zoom)
{
    host_.record.dc = device;
    scale_ = scale > 0 ? scale : 16 << 16;
    // The zoom goes into the record's scale alone. Margins, gaps and header distances are worked
    // out from scale_, which stays without zoom.
    host_.record.scale = MulDivRound(scale_, zoom > 0 ? zoom : 100, 100);
    host_.record.resolution = device ? device->Dpi() << 16 : 0;
    // A printing device: no caret, no screen zoom.
    host_.record.SetDeviceKind(Key(), 0x2);
    if (!display_ && source_.file) {
        display_ = std::make_unique<EditDisplay>(source_.file, source_.tags, &facade_, reinterpret_cast<CursorOwner>(source_.cursorOwner),
                                                 Key());
        // Set just once, when the display is made, so breaksPages_ must have its final value
        // before the first Attach; PictureLayout sets it in its constructor.
        bodyOptions_.stopAtBreak = breaksPages_;
        bodyOptions_.hideBreakMarks = true;
        display_->SetRenderOptions(&bodyOptions_);
    } else if (display_) {
        // The font the drawing state selected went with the old device: it
        // is selected again on the new one before anything is measured or
        // drawn (else the text drawn first is drawn with no font at all).
        display_->DrawState()->SetDirty(false);
    }
}

PageRecord* PagedLayout::FindPageRecord(std::int32_t page)
{
    // The difference is taken in 64 bits, so extreme page numbers cannot overflow it. With a first
    // page of 5, page 7 is entry 2.
    const std::int64_t index = std::int64_t{page} - firstPage_;
    if (index < 0 || index >= static_cast<std::int64_t>(pages_.size())) return nullptr;
    return pages_[static_cast<std::size_t>(index)].get();
}

PageRecord* PagedLayout::GetPageRecord(std::int32_t page)
{
    // A page before the first is raised to the first, so the loop below leaves a record to return
    // and the result is not null.
    if (page < firstPage_) page = firstPage_;
    while (static_cast<std::int64_t>(pages_.size()) <= std::int64_t{page} - firstPage_) {
        auto record = std::make_unique<PageRecord>();
        AddPartEntries(firstPage_ + static_cast<std::int32_t>(pages_.size()), *record);
        // Records are held by pointer, so a reference to one stays good when the vector grows.
        // LayOutBody relies on this: it still writes to its own record after asking for the next
        // page's.
        pages_.push_back(std::move(record));
    }
    return FindPageRecord(page);
}

PageRect PagedLayout::PageBox(std::int32_t page)
{
    const PageRecord* record = FindPageRecord(page);
    return record ? record->body : PageRect{};
}

std::int32_t PagedLayout::LastPage() const
{
    if (pages_.empty()) return firstPage_;
    // The count includes the record LayOutBody makes for the page to come: after page 1 of a
    // longer document there are two records and this gives 2, although page 2 has no lines yet.
    const std::int32_t laidOut = firstPage_ + static_cast<std::int32_t>(pages_.size()) - 1;
    const PageRecord& last = *pages_.back();
    return last.start && !last.last && last.lines > 0 ? laidOut + 1 : laidOut;
}

bool PagedLayout::IsEmptyDocument(PrintJobInfo* info)
{
    // A first page that cannot be reached counts as an empty document.
    if (!FindPageRecord(firstPage_) && !GoToPage(firstPage_, info, false)) return true;
    for (const auto& page : pages_)
        if (page->inked) return false;
    // No page has ink. The document is empty only if its first page is also its last; a blank
    // first page with more behind it is still something to print.
    const PageRecord* first = FindPageRecord(firstPage_);
    return !first || first->last;
}

bool PagedLayout::IsPageLaidOut(std::int32_t page)
{
    // Goes by the existence of a record, which the page after the one laid out last has as soon as
    // its start is known.
    return page >= firstPage_ && page - firstPage_ < static_cast<std::int64_t>(pages_.size());
}

// The page from which GoToPage starts a walk from the beginning. PrintLayout overrides it with the
// print job's lowest page.
std::int32_t PagedLayout::FirstShownPage(PrintJobInfo*) { return firstPage_; }

void PagedLayout::ScaledMargins(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom, std::int32_t scale,
                                const std::int32_t* page) const
{
    // The setup keeps its margins in the order left, right, top, bottom, unlike the parameters
    // here.
    left = Scaled(setup_.margins[0], scale);
    right = Scaled(setup_.margins[1], scale);
    top = Scaled(setup_.margins[2], scale);
    bottom = Scaled(setup_.margins[3], scale);
    // Facing pages: left and right change places on even page numbers. A null page means no
    // particular page, and nothing is swapped.
    if (setup_.marginFlag && page && *page % 2 == 0) std::swap(left, right);
}

PageRect PagedLayout::BodyBox(const PageRect& pageRect, std::int32_t page) const
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    ScaledMargins(left, top, right, bottom, scale_, &page);
    const DrawPoint gap = MinimumGap();
    FitTwoMargins(left, right, pageRect.Width(), Scaled(gap.x, scale_));
    // Bottom is passed first, so when the two do not fit and bottom is at most half of the room,
    // the top margin is the one cut.
    FitTwoMargins(bottom, top, pageRect.Height(), Scaled(gap.y, scale_));
    return {pageRect.left + left, pageRect.top + top, pageRect.right - right, pageRect.bottom - bottom};
}

PageRect PagedLayout::PageArea(PrintJobInfo*)
{
    PageRect area;
    if (lwp::DeviceContext* dc = Device()) {
        const lwp::LRect b = dc->LogicalBounds();
        area = {b.left, b.top, b.right, b.bottom};
    }
    return area;
}

bool PagedLayout::ContinueLayout(const PageRecord& record, int& first)
{
    // The page after the one laid out last goes on from the lines already
    // laid out: the layout scrolls on to them and lays out what follows.
    ViewLayout* layout = display_ ? display_->Layout() : nullptr;
    // The lines can be reused only if they were broken at this page's width and the layout already
    // holds line nextLine_. When the page before used up the lines, as it does at a page break,
    // the caller lays out afresh.
    if (!layout || nextLine_ < 1 || nextLine_ >= layout->LineCount() || layout->Width() != record.body.Width()) return false;
    PartCursor cursor(source_.file, reinterpret_cast<CursorOwner>(source_.cursorOwner), source_.tags);
    TextDrawState* state = display_->DrawState();
    // One unit more than the body, so that lines filling the body exactly do not fill the layout:
    // LayOutBody must see the line after them to know that more follows.
    layout->SetDepth(record.body.Height() + 1, 0);
    // Goes to the last line of the page before and then one line on, which puts the new page's
    // first line at the top.
    if (!layout->ScrollToLine(state, &cursor, nextLine_ - 1) || !layout->ScrollForward(state, &cursor, 1)) return false;
    // Scrolling can change which lines the layout holds, so the index is read back from it and not
    // taken from nextLine_.
    first = layout->FirstVisible();
    return first >= 0;
}

bool PagedLayout::LayOutBody(std::int32_t page, PageRecord& record)
{
    // The record is first set to an empty last page, so a return on failure leaves no results of
    // an earlier layout and ends the walk in GoToPage.
    record.lines = 0;
    record.usedHeight = 0;
    record.inked = false;
    record.last = true;
    const bool follows = laidOutPage_ != kNoPage && laidOutPage_ == page - 1;
    // Cleared until this page succeeds. After a failure the next page does not try to go on from
    // lines that may not be there, but is laid out from its recorded start.
    laidOutPage_ = kNoPage;
    if (!display_ || !record.start || record.body.Empty()) return false;
    int first = 0;
    if (!follows || !ContinueLayout(record, first)) {
        // A page that starts inside a paragraph lays the paragraph out from
        // its start: the room takes the lines before the page's first one.
        ViewExtent extent{record.body.Height() + 1, 0, record.body.Width()};
        display_->ShowFrom(extent, *record.start, false, true, true);
        ViewLayout* layout = display_->Layout();
        if (!layout) return false;
        first = std::min(record.skip, layout->LineCount());
        if (first > 0) {
            // Room is added for the lines that earlier pages hold, so this page still gets its
            // full height: with 3 such lines of 200 and a body of 5000, the extent grows from 5001
            // to 5601.
            for (int i = 0; i < first; ++i) extent.height += layout->Line(i)->SizeAlong(false);
            display_->ShowFrom(extent, *record.start, false, true, true);
        }
    }
    ViewLayout* layout = display_->Layout();
    if (!layout) return false;
    // Whole lines only; a line taller than the page still goes on it alone.
    // The line that holds a page break is the page's last.
    int i = first;
    bool broken = false;
    while (i < layout->LineCount() && !broken) {
        LineBox* line = LineAt(*layout, i);
        const std::int32_t size = line->SizeAlong(false);
        // In a body of 1000, three lines of 300 use 900 and the fourth would make 1200, so it goes
        // to the next page. The test i > first lets an oversized first line through; without it
        // such a page would hold nothing and the walk would not get on.
        if (i > first && record.usedHeight + size > record.body.Height()) break;
        record.usedHeight += size;
        // Lines without width take up height but are not ink; IsEmptyDocument and
        // PictureLayout::Measure depend on the difference.
        if (line->Width() > 0) record.inked = true;
        broken = breaksPages_ && line->HasBreakMark();
        ++i;
    }
    record.firstLine = first;
    record.lines = i - first;
    laidOutPage_ = page;
    nextLine_ = i;
    if (i >= layout->LineCount()) {
        // The layout stops filling at a break: what follows the break's
        // paragraph starts the next page.
        if (!broken) return true;
        // A copy of the cursor is moved, so this page's own start stays where it is for a later
        // layout.
        PartCursor walk(*record.start->Cursor());
        walk.SeekPart(LineAt(*layout, i - 1)->Paragraph());
        // Nothing follows the paragraph with the break, so last stays true and no blank page is
        // added.
        if (!walk.ToNext() || !walk.LoadPart()) return true;
        PageRecord& next = *GetPageRecord(page + 1);
        next.start = std::make_unique<EditPosition>(*record.start);
        next.start->Set(&walk, walk.LoadPart(), Key(), 0);
        next.skip = 0;
        record.last = false;
        return true;
    }
    // The next page starts at line i: its paragraph and the lines of it
    // that this page already holds.
    PageRecord& next = *GetPageRecord(page + 1);
    ParagraphPart* part = LineAt(*layout, i)->Paragraph();
    PartCursor walk(*record.start->Cursor());
    walk.SeekPart(part);
    next.start = std::make_unique<EditPosition>(*record.start);
    next.start->Set(&walk, part, Key(), 0);
    // The paragraph is laid out from its start again, so the lines already placed are counted: if
    // 5 of its 8 lines come before line i, skip is 5 and the next page begins with the sixth.
    next.skip = LinesBeforeInParagraph(*layout, i);
    record.last = false;
    return true;
}

void PagedLayout::DrawBody(const PageRecord& record)
{
    ViewLayout* layout = display_ ? display_->Layout() : nullptr;
    if (!layout) return;
    TextDrawState* state = display_->DrawState();
    std::int32_t top = record.body.top;
    // The line numbers in the record refer to the display's present layout, so the record must be
    // that of the page laid out last.
    const int end = std::min(layout->LineCount(), record.firstLine + record.lines);
    for (int i = record.firstLine; i < end; ++i) {
        LineBox* line = LineAt(*layout, i);
        const std::int32_t baseline = top + line->SpaceAbove() + line->Height();
        // A line that is not valid is left undrawn but still moves top on below, so the lines
        // after it keep their places.
        if (line->IsValid()) {
            DrawPoint origin{record.body.left + line->Offset(), baseline};
            // A line without width is drawn with the largest 32-bit width, which in effect sets no
            // limit.
            line->Paragraph()->Context()->DrawLine(state, origin, line->StartMark(), 0, line->Width() > 0 ? line->Width() : 0x7fffffff);
        }
        top += line->SizeAlong(false);
    }
}

bool PagedLayout::StartAtDocument(PageRecord& record)
{
    if (!source_.file) return false;
    PartCursor cursor(source_.file, reinterpret_cast<CursorOwner>(source_.cursorOwner), source_.tags);
    // The first paragraph with no lines skipped is where the first page starts; later pages get
    // their start from LayOutBody.
    cursor.ToFirst();
    record.start = std::make_unique<EditPosition>(&cursor, cursor.LoadPart(), Key());
    record.skip = 0;
    return true;
}

bool PagedLayout::LayoutNextPage(bool, PrintJobInfo* info)
{
    const std::int32_t n = currentPage_ + 1;
    // Pages before the first are blank: the number moves on and nothing is laid out. The result
    // tells whether this is the page where showing begins.
    if (n < firstPage_) {
        currentPage_ = n;
        return n == FirstShownPage(info);
    }
    // Pages after the first exist once the page before them ended with
    // more to come.
    PageRecord* record = n == firstPage_ ? GetPageRecord(n) : FindPageRecord(n);
    if (record && n == firstPage_ && !record->start) StartAtDocument(*record);
    // Returns with currentPage_ unchanged, by which GoToPage sees that there is no further page.
    if (!record || !record->start) return false;
    pageRect_ = PageArea(info);
    record->body = BodyBox(pageRect_, n);
    currentPage_ = n;
    return LayOutBody(n, *record);
}

bool PagedLayout::GoToPage(std::int32_t page, PrintJobInfo* info, bool force)
{
    // The page's lines are still in the display, so nothing is done unless force asks for a new
    // layout, for instance after a change of device or area.
    if (page == currentPage_ && !force) return true;
    if (page < firstPage_) {
        currentPage_ = page;
        return true;
    }
    const PageRecord* record = FindPageRecord(page);
    if (record && record->start) {
        // The start is known from an earlier pass, so this one page is laid out again without
        // walking through those before it.
        currentPage_ = page - 1;
        return LayoutNextPage(true, info);
    }
    // Going back to a page whose start is not known means walking again from the first shown page.
    if (page < currentPage_) currentPage_ = FirstShownPage(info) - 1;
    while (currentPage_ < page) {
        const std::int32_t before = currentPage_;
        if (!LayoutNextPage(currentPage_ + 1 == page, info) && currentPage_ == before) return false;
        const PageRecord* now = FindPageRecord(currentPage_);
        // The document ended before the page asked for: page 9 of a document of 3 pages stops
        // here, with page 3 as the current one.
        if (currentPage_ < page && now && now->last) return false;
        if (currentPage_ == before) return false;
    }
    return currentPage_ == page;
}

bool PagedLayout::DrawPage(const PageRect& clip)
{
    if (currentPage_ < firstPage_) return true;
    const PageRecord* record = FindPageRecord(currentPage_);
    lwp::DeviceContext* dc = Device();
    if (!record || !dc) return false;
    // The body's lines are clipped to the body box vertically.
    const PageRect box{std::max(clip.left, record->body.left), std::max(clip.top, record->body.top),
                       std::min(clip.right, record->body.right), std::max(clip.bottom, record->body.bottom)};
    // The clip and the body do not meet sideways, so there is nothing to draw, which counts as
    // success.
    if (box.right <= box.left) return true;
    // Sideways the caller's clip applies, not the body box, so text that reaches into the side
    // margins is still drawn.
    dc->SetClipRect({clip.left, record->body.top, clip.right, record->body.bottom});
    DrawBody(*record);
    dc->ClearClip();
    return true;
}

bool PagedLayout::FieldText(int code, TextString& out, const std::int32_t* page)
{
    // Fields have values only in a layout made with the printing option; a picture made without it
    // gets false for each of them.
    if (!(options_ & kOptionPrinting)) return false;
    switch (code) {
    // Headers and footers pass the page they are expanded for; with a null page the current one is
    // used.
    case 17: out = PageNumberText(page ? *page : currentPage_, setup_.numberStyle); return true;
    case 18: {
        const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        out = TextString(date.toUtf8().constData());
        return !date.isEmpty();
    }
    case 19: {
        const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
        out = TextString(time.toUtf8().constData());
        return !time.isEmpty();
    }
    case 20: out = TextString(source_.title.c_str()); return true;
    default: return false;
    }
}

// ---- Headers and footers ------------------------------------------------------------------------------

int HeaderFooterEditor::Font()
{
    lwp::DeviceContext* dc = layout_.Device();
    if (!dc) return 0;
    lwp::FontSpec spec;
    spec.face = kPartFace;
    // The size goes through the layout's scale: 10 points at 16 << 16 give a height of 160 units.
    spec.height = Scaled(kPartPoints, layout_.Scale());
    return dc->CreateFont(spec);
}

std::string HeaderFooterEditor::Expand(const TextString& source, std::int32_t page)
{
    std::string text = source.str();
    static const struct {
        const char* field;
        int code;
    } kFields[] = {{"{page}", 17}, {"{date}", 18}, {"{time}", 19}, {"{title}", 20}};
    // The title is put in last and inserted values are not searched again, so a document title
    // that contains "{page}" is printed as it stands.
    for (const auto& field : kFields) {
        if (text.find(field.field) == std::string::npos) continue;
        TextString value;
        // A field without a value becomes empty text, so its name in braces does not show up on
        // the page.
        if (!layout_.FieldText(field.code, value, &page)) value = TextString("");
        text = Replace(text, field.field, value.str());
    }
    return text;
}

std::int32_t HeaderFooterEditor::Measure(const TextString& source, std::int32_t page)
{
    lwp::DeviceContext* dc = layout_.Device();
    const int font = Font();
    if (!dc || !font || source.str().empty()) return 0;
    const lwp::FontMetrics metrics = dc->Metrics(font);
    // Lines are counted after the fields are filled in, since a value may itself contain line
    // ends. The line height must stay the same as in Draw, or the box made from this height would
    // not fit the text.
    const std::size_t lines = Split(Expand(source, page), '\n').size();
    return static_cast<std::int32_t>(lines) * (metrics.ascent + metrics.descent + metrics.leading);
}

void HeaderFooterEditor::Draw(const TextString& source, std::int32_t page, const PageRect& box)
{
    lwp::DeviceContext* dc = layout_.Device();
    const int font = Font();
    if (!dc || !font || box.Empty()) return;
    dc->SelectFont(font);
    dc->SetTextColour(0);
    dc->SetBackOpaque(false);
    const lwp::FontMetrics metrics = dc->Metrics(font);
    const std::int32_t lineHeight = metrics.ascent + metrics.descent + metrics.leading;
    dc->SetClipRect({box.left, box.top, box.right, box.bottom});
    // Text is placed by its baseline, so the first line sits one ascent below the top of the box.
    std::int32_t baseline = box.top + metrics.ascent;
    for (const std::string& line : Split(Expand(source, page), '\n')) {
        // Tabs divide a line into left, centre and right: "Report\t\t3" puts "Report" at the left,
        // nothing in the middle and "3" at the right. Parts after the third are not drawn.
        const std::vector<std::string> parts = Split(line, '\t');
        for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
            const QString text = QString::fromUtf8(parts[i].c_str());
            const std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
            const std::int32_t width = dc->MeasureText(font, wide).width;
            // Left, centred and right parts of the line.
            const std::int32_t x = i == 0 ? box.left : i == 1 ? box.left + (box.Width() - width) / 2 : box.right - width;
            dc->DrawText({x, baseline}, wide);
        }
        baseline += lineHeight;
    }
    dc->ClearClip();
}

// ---- PrintLayout ---------------------------------------------------------------------------------------

bool IsPartContent(const TextString& source) { return source.str().rfind(ParagraphGroupOpening(), 0) == 0; }

PrintLayout::PrintLayout(const LayoutSource& source, const PageSetup& setup, std::uint32_t displayFlags)
    : PagedLayout(source, kOptionPrinting, setup, displayFlags), headerEditor_(*this), footerEditor_(*this)
{
    for (int kind = 1; kind <= 2; ++kind)
        for (int variant = 0; variant < 4; ++variant) {
            const TextString* text = setup_.HeaderFooter(kind, variant);
            // Headers and footers share one array of eight, headers first: footer variant 2 is
            // entry 6. Empty texts are stored as null, so their pages get no entry and reserve no
            // height. The pointers come from setup_, whose texts must therefore stay in place.
            sources_[(kind - 1) * 4 + variant] = text && !text->str().empty() ? text : nullptr;
        }
    // The view's editors make the panes; a layout made without them
    // makes its own on the document it prints.
    if (!host_.editors && source.view) host_.editors = source.view->PaneEditors();
    auto* file = dynamic_cast<DocumentFileObject*>(source.file);
    if (!host_.editors && file) {
        ownEditors_ = std::make_unique<DocumentPaneEditors>(file, dynamic_cast<TagPropertyStore*>(source.tags), nullptr);
        host_.editors = ownEditors_.get();
    }
}

EditPane* PrintLayout::PaneOf(const HeaderFooterEntry& entry)
{
    // Null sends the callers to the plain text editor. That happens for simple text and also when
    // a pane cannot be set up below.
    if (!entry.source || !IsPartContent(*entry.source) || !Device()) return nullptr;
    std::unique_ptr<EditPane>& pane = panes_[(entry.kind - 1) * 4 + entry.variant];
    // One pane serves all pages of the same kind and variant; it is made at the first use.
    if (!pane) {
        auto made = std::make_unique<EditPane>(std::make_unique<RenderOptions>());
        // A key of its own keeps the pane's measurements apart from those of the body, and the
        // destructor releases them by it.
        const DeviceKey key = NextLayoutKey();
        paneKeys_[(entry.kind - 1) * 4 + entry.variant] = key;
        host_.record.SetDeviceKind(key, 0x2);
        // Laid out first in the body's width, as tall as its lines are.
        const ViewExtent area{pageRect_.Height(), 0, pageRect_.Width()};
        if (!made->Setup(&facade_, key, area, 0, nullptr) || !made->Show(entry.source->str().c_str(), area, &facade_)) return nullptr;
        pane = std::move(made);
    }
    return pane.get();
}

std::int32_t PrintLayout::MeasureEntry(const HeaderFooterEntry& entry, std::int32_t page, std::int32_t width)
{
    EditPane* pane = PaneOf(entry);
    if (!pane) return TextEditorOf(entry).Measure(*entry.source, page);
    // The pane is given the whole page height, so the height it reports is that of its content and
    // not of a box that cuts it.
    pane->SetArea(ViewExtent{pageRect_.Height(), 0, width}, false);
    std::int32_t widest = 0, height = 0;
    return pane->LaidOutSize(widest, height) ? height : 0;
}

void PrintLayout::DrawEntry(const HeaderFooterEntry& entry, std::int32_t page)
{
    EditPane* pane = PaneOf(entry);
    if (!pane) {
        TextEditorOf(entry).Draw(*entry.source, page, entry.box);
        return;
    }
    const PageRect& box = entry.box;
    if (box.Empty()) return;
    // The lines that fit the box, drawn from its top left.
    pane->SetArea(ViewExtent{box.Height(), 0, box.Width()}, false);
    Device()->SetClipRect({box.left, box.top, box.right, box.bottom});
    pane->Paint(&facade_, DrawPoint{box.left, box.top}, DrawRect{box.left, box.top, box.right, box.bottom});
    Device()->ClearClip();
}

PrintLayout::~PrintLayout()
{
    for (int i = 0; i < 8; ++i) {
        // The pane goes before the records under its key are released. This runs ahead of the base
        // destructor, while the document and the host are still there.
        panes_[i].reset();
        if (paneKeys_[i] && source_.file) source_.file->ReleaseRecords(paneKeys_[i]);
    }
}

const TextString* PrintLayout::HeaderFooterSource(int kind, int variant) const
{
    if ((kind != 1 && kind != 2) || variant < 0 || variant > 3) return nullptr;
    return sources_[(kind - 1) * 4 + variant];
}

void PrintLayout::AddPartEntries(std::int32_t page, PageRecord& record)
{
    // The entries start as not measured; LayoutNextPage places them, and DrawPage refuses the page
    // until then.
    const int variant = setup_.PageKindOf(page);
    if (const TextString* header = HeaderFooterSource(1, variant)) {
        record.header = std::make_unique<HeaderFooterEntry>();
        *record.header = HeaderFooterEntry{1, variant, header, {}, false};
    }
    if (const TextString* footer = HeaderFooterSource(2, variant)) {
        record.footer = std::make_unique<HeaderFooterEntry>();
        *record.footer = HeaderFooterEntry{2, variant, footer, {}, false};
    }
}

void PrintLayout::SetPrinterMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // These are subtracted from margins already scaled, so they must be in the device's units, and
    // they must be set before the pages are laid out.
    printerMargins_ = {left, top, right, bottom};
}

std::int32_t PrintLayout::RoundPreviewPage(std::int32_t page, bool preview, int pagesShown) const
{
    // With two pages side by side the left one has an even number: a first page of 1 is rounded to
    // 0, which is shown blank, and 5 to 4, while 4 stays.
    return preview && pagesShown == 2 && previewZoom_ == 0 ? (page & ~1) : page;
}

std::int32_t PrintLayout::FirstShownPage(PrintJobInfo* info)
{
    if (info) return info->minPage;
    return RoundPreviewPage(firstPage_, false, 1);
}

bool PrintLayout::IsPageLaidOut(std::int32_t page)
{
    if (PagedLayout::IsPageLaidOut(page)) return true;
    // A page before the first counts as laid out only if it is the blank left page of a two-page
    // preview.
    return page < firstPage_ && info_ &&
           page == RoundPreviewPage(firstPage_, info_->preview, info_->previewPages ? info_->previewPages : 1);
}

PageRect PrintLayout::PageArea(PrintJobInfo* info)
{
    return info && !info->drawRect.Empty() ? info->drawRect : PagedLayout::PageArea(info);
}

bool PrintLayout::GoToPage(std::int32_t page, PrintJobInfo* info, bool force)
{
    if (!info) return false;
    // Kept for IsPageLaidOut, so the caller's info must live as long as that can be asked.
    info_ = info;
    return PagedLayout::GoToPage(page, info, force);
}

bool PrintLayout::LayoutNextPage(bool, PrintJobInfo* info)
{
    if (!info) return false;
    info_ = info;
    const std::int32_t n = currentPage_ + 1;
    if (n < firstPage_) {
        currentPage_ = n;
        return n == RoundPreviewPage(firstPage_, info->preview, info->previewPages ? info->previewPages : 1);
    }
    PageRecord* record = n == firstPage_ ? GetPageRecord(n) : FindPageRecord(n);
    if (!record || (!record->start && n != firstPage_)) return false;
    // The body box without headers and footers, the margins lowered by
    // what the printer cannot reach.
    pageRect_ = PageArea(info);
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    ScaledMargins(left, top, right, bottom, scale_, &n);
    // Margins are measured from the paper's edge but the page area starts where the printer can
    // print: a margin of 1440 with 360 out of reach leaves 1080. A margin smaller than the
    // unreachable strip becomes 0.
    left = std::max(0, left - printerMargins_.left);
    top = std::max(0, top - printerMargins_.top);
    right = std::max(0, right - printerMargins_.right);
    bottom = std::max(0, bottom - printerMargins_.bottom);
    const std::int32_t gapX = Scaled(MinimumGap().x, scale_);
    const std::int32_t gapY = Scaled(MinimumGap().y, scale_);
    FitTwoMargins(left, right, pageRect_.Width(), gapX);
    FitTwoMargins(bottom, top, pageRect_.Height(), gapY);
    PageRect box{pageRect_.left + left, pageRect_.top + top, pageRect_.right - right, pageRect_.bottom - bottom};

    // Headers and footers: their heights as laid out, their distances from
    // the paper's edges as the setup gives them for the page's variant.
    const int variant = setup_.PageKindOf(n);
    // Measured in the body's width, since that is the width the entry's box gets below.
    const std::int32_t headerHeight = record->header ? MeasureEntry(*record->header, n, box.Width()) : 0;
    const std::int32_t footerHeight = record->footer ? MeasureEntry(*record->footer, n, box.Width()) : 0;
    // The setup's headerHeight is used as the distance from the paper's top edge, not as a height.
    // An entry without height gets no distance either, so it does not push the body.
    std::int32_t headerDistance = headerHeight == 0 ? 0 : std::max(0, Scaled(setup_.headerHeight[variant], scale_) - printerMargins_.top);
    std::int32_t footerDistance = footerHeight == 0 ? 0
                                                    : std::max(0, Scaled(setup_.footerHeight[variant], scale_) - printerMargins_.bottom);
    FitTwoMargins(footerDistance, headerDistance, pageRect_.Height(), gapY);
    std::int32_t headerTotal = headerDistance + headerHeight;
    std::int32_t footerTotal = footerDistance + footerHeight;
    // The body moves only if the header reaches into it: with a top margin of 1000, a header at
    // distance 500 and 700 high ends at 1200, and the body starts there.
    const bool headerOverlaps = box.top - pageRect_.top < headerTotal;
    const bool footerOverlaps = pageRect_.bottom - box.bottom < footerTotal;
    if (headerOverlaps || footerOverlaps) {
        // The totals are cut before the body is moved, so that tall headers and footers leave room
        // between them. The boxes below use the cut totals, and text beyond them is clipped.
        FitTwoMargins(footerTotal, headerTotal, pageRect_.Height(), gapY);
        if (headerOverlaps) box.top = pageRect_.top + headerTotal;
        if (footerOverlaps) box.bottom = pageRect_.bottom - footerTotal;
    }
    if (record->header) record->header->box = {box.left, pageRect_.top + headerDistance, box.right, pageRect_.top + headerTotal};
    if (record->footer) record->footer->box = {box.left, pageRect_.bottom - footerTotal, box.right, pageRect_.bottom - footerDistance};
    if (record->header) record->header->measured = true;
    if (record->footer) record->footer->measured = true;

    record->body = box;
    currentPage_ = n;
    if (n == firstPage_ && !record->start) StartAtDocument(*record);
    // The body comes last because its height depends on the headers and footers placed above.
    return LayOutBody(n, *record);
}

bool PrintLayout::DrawPage(const PageRect& clip)
{
    if (currentPage_ < firstPage_) return true;
    const PageRecord* record = FindPageRecord(currentPage_);
    if (!record) return false;
    // The entries have no boxes until LayoutNextPage has placed them, as is the case for a page
    // whose start alone is known.
    if ((record->header && !record->header->measured) || (record->footer && !record->footer->measured)) return false;
    if (record->header) DrawEntry(*record->header, currentPage_);
    const bool drawn = PagedLayout::DrawPage(clip);
    if (record->footer) DrawEntry(*record->footer, currentPage_);
    // The result is that of the body; the header and footer do not report failure.
    return drawn;
}

bool PrintLayout::DrawPageOf(std::int32_t page, PrintJobInfo* info)
{
    // Without force a page that is already current is drawn from its present layout. A null info
    // makes this fail.
    if (!GoToPage(page, info, false)) return false;
    return DrawPage(info && !info->drawRect.Empty() ? info->drawRect : PageArea(info));
}

// ---- PictureLayout ---------------------------------------------------------------------------------------

int PictureRecordingStep(std::int64_t width, std::int64_t height, bool sixteenBit)
{
    // Twelve logical units to a screen pixel of 96 to the inch.
    constexpr int kFullStep = 12, kScreenDpi = 96, kLogicalPerInch = kFullStep * kScreenDpi;
    // The larger side must stay within a signed 16-bit coordinate, or within 16777216 units for
    // the wider format.
    const std::int64_t limit = sixteenBit ? 32767 : (std::int64_t{1} << 24);
    // Rounds up, so a size just over the limit is not taken as fitting. At step 12 the recorded
    // size equals the size in units; at step 6 it is half of it.
    const auto recorded = [](std::int64_t units, int step) {
        return (std::abs(units) * step * kScreenDpi + kLogicalPerInch - 1) / kLogicalPerInch;
    };
    // The step goes down through 12, 10, 8, 6, 4, 2 and 1. In 16 bits a width of 40000 gives 40000
    // at step 12, 33334 at 10 and 26667 at 8, so the step is 8.
    int step = kFullStep;
    while (step >= 1 && (recorded(width, step) > limit || recorded(height, step) > limit)) step -= step - 2 > 1 ? 2 : 1;
    // Zero means that the size does not fit even at step 1.
    return std::max(step, 0);
}

PictureLayout::PictureLayout(const LayoutSource& source, const PageSetup& setup, std::uint32_t options, std::uint32_t displayFlags)
    : PagedLayout(source, options, setup, displayFlags)
{
    // A page break must not end the single page, or what follows it would be missing from the
    // picture.
    breaksPages_ = false;
}

PageRect PictureLayout::PageArea(PrintJobInfo*)
{
    // One page as tall as anything a document can be: the whole content
    // goes on it.
    return {0, 0, width_, 0x3FFFFFFF};
}

std::int32_t PictureLayout::Measure(std::int32_t width)
{
    if (width <= 0) return 0;
    width_ = width;
    // Earlier records were made for another width, so they are dropped and the layout starts again
    // at the first page. Attach must have made the display, else the result is 0.
    pages_.clear();
    currentPage_ = firstPage_ - 1;
    PageRecord* record = GetPageRecord(firstPage_);
    if (!StartAtDocument(*record)) return 0;
    // LayOutBody asks for one unit more than the body, which brings this back to the height
    // PageArea gives.
    record->body = {0, 0, width, 0x3FFFFFFF - 1};
    currentPage_ = firstPage_;
    // Content without ink gives height 0, the same answer as a failed layout.
    if (!LayOutBody(firstPage_, *record) || !record->inked) return 0;
    return record->usedHeight;
}

bool PictureLayout::Render(std::uint32_t background)
{
    PageRecord* record = FindPageRecord(firstPage_);
    lwp::DeviceContext* dc = Device();
    // Draws the lines Measure has laid out, so Measure must have run first.
    if (!record || !dc || record->lines == 0) return false;
    dc->FillRect(dc->LogicalBounds(), background);
    DrawBody(*record);
    return true;
}

void PictureLayout::InflateByMargins(PageRect& rect, bool keepOrigin) const
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    // A picture has no page number, so the margins are not swapped for even pages.
    ScaledMargins(left, top, right, bottom, scale_, nullptr);
    rect.top -= top;
    rect.bottom += bottom;
    rect.right += right;
    // The width grows by both margins either way: with margins of 100 and 200, a rect from 0 to
    // 1000 becomes 0 to 1300 with the origin kept, and -100 to 1200 without. The top edge moves up
    // in both cases.
    if (keepOrigin) rect.right += left;
    else rect.left -= left;
}
