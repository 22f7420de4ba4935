/*
 * Tracks the page, zoom state and number of pages shown, and mirrors page and count into the job
 * record shared with the caller. Paging, scrolling and zoom changes go through SetPage, which
 * clamps to the job's range. Zoom steps follow a fixed order: the layout gets its zoom, the
 * minimum page is moved, and then SetZoomState changes the page count and clamps against that new
 * minimum.
 */
#include "PrintPreview.h"

#include <algorithm>

PrintPreview::PrintPreview(PrintJobInfo& info) : info_(info), layout_(info.layout)
{
    // Any count other than 2 becomes 1, which TogglePages relies on.
    pages_ = zoomOutPages_ = info.previewPages == 2 ? 2 : 1;
    current_ = info.currentPage;
    if (layout_) layout_->SetPreviewZoom(zoom_);
    SetPage(current_);
}

std::int32_t PrintPreview::Pair(std::int32_t n, int pages) const { return layout_ ? layout_->RoundPreviewPage(n, true, pages) : n; }

void PrintPreview::SetPage(std::int32_t n)
{
    // Signed: a step back past 0 lands on the first page too.
    current_ = std::clamp(n, info_.minPage, std::max(info_.minPage, info_.maxPage));
    info_.currentPage = current_;
}

void PrintPreview::SetMinimumPage(std::int32_t n)
{
    if (info_.minPage != n) info_.minPage = n;
}

void PrintPreview::SetZoomState(int state, int pageIndex)
{
    // Zooming in on a page of a two-page view shows that page alone.
    if (zoom_ == kZoomOut && state != kZoomOut && pageIndex > 0) current_ += pageIndex;
    zoom_ = state;
    // zoomOutPages_ remembers the count to return to while a zoomed view shows one page.
    pages_ = zoom_ == kZoomOut ? zoomOutPages_ : 1;
    SetPage(current_);
}

void PrintPreview::TogglePages()
{
    // Swaps the counts: 3 - 1 = 2 and 3 - 2 = 1. This comes first because the one-argument Pair
    // below reads pages_.
    pages_ = 3 - pages_;
    zoomOutPages_ = appPages_ = info_.previewPages = pages_;
    const std::int32_t n = Pair(current_);
    if (layout_) SetMinimumPage(Pair(layout_->GetFirstPage()));
    SetPage(n);
}

void PrintPreview::NextPage() { SetPage(current_ + pages_); }

void PrintPreview::PreviousPage() { SetPage(current_ - pages_); }

void PrintPreview::ZoomIn()
{
    if (layout_) layout_->SetPreviewZoom(std::max(zoom_ + 1, 2));
    if (zoom_ == kZoomOut && layout_) {
        // One page shown: the first page itself is the first to show.
        SetMinimumPage(Pair(layout_->GetFirstPage(), 1));
        if (current_ < info_.minPage) current_ = info_.minPage;
    }
    if (zoom_ != kZoomIn) SetZoomState(zoom_ + 1, 0);
    info_.previewPages = pages_;
}

void PrintPreview::ZoomOut()
{
    if (zoom_ != kZoomOut) {
        if (layout_) layout_->SetPreviewZoom(zoom_ - 1);
        // This step brings the zoomed-out view back. pages_ still holds the zoomed count here, so
        // zoomOutPages_ is passed instead: with pairs on even pages, page 5 becomes 4, showing
        // 4-5.
        if (zoom_ == kZoomMiddle && layout_) {
            SetMinimumPage(Pair(layout_->GetFirstPage(), zoomOutPages_));
            const std::int32_t paired = Pair(current_, zoomOutPages_);
            if (paired != current_) current_ = paired;
        }
        SetZoomState(zoom_ - 1, 0);
    }
    info_.previewPages = pages_;
}

void PrintPreview::Click(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= pages_) return;
    // Clicks cycle through the zoom states: 0, 1, 2, then 0 again.
    const int next = zoom_ == kZoomIn ? kZoomOut : zoom_ + 1;
    if (layout_) layout_->SetPreviewZoom(next);
    if ((zoom_ == kZoomOut || next == kZoomOut) && layout_) {
        const int pages = next != kZoomOut ? 1 : zoomOutPages_;
        SetMinimumPage(Pair(layout_->GetFirstPage(), pages));
        // SetZoomState adds pageIndex when leaving the zoomed-out view, so it is taken off here.
        // With 4-5 shown and 5 clicked, 5 - 1 = 4 is stored, and 4 + 1 gives 5.
        const std::int32_t n = Pair(current_ + pageIndex, pages) - pageIndex;
        if (n != current_) current_ = n;
    }
    SetZoomState(next, pageIndex);
    info_.previewPages = pages_;
}

void PrintPreview::VerticalScroll(int code, std::int32_t thumb)
{
    // Zoomed in, the scroll bar moves over the page image, not the pages.
    if (zoom_ != kZoomOut) return;
    const std::int32_t p = pages_;
    // A tenth of the range, rounded up: pages 1 to 50 give (49 + 9) / 10 = 5.
    const std::int32_t step = static_cast<std::int32_t>(static_cast<std::uint32_t>(info_.maxPage - info_.minPage + 9) / 10);
    std::int32_t n = current_;
    switch (code) {
    case kLineUp: n = current_ - p >= info_.minPage ? current_ - p : current_; break;
    case kLineDown: n = current_ + p <= info_.maxPage ? current_ + p : current_; break;
    case kPageUp:
        n = Pair(current_ - step);
        // A small step can round back to the same page; this then moves by one view, if that stays
        // in range.
        if (n == current_) n = current_ - p >= info_.minPage ? current_ - p : current_;
        break;
    case kPageDown:
        n = Pair(current_ + step);
        if (n == current_) n = current_ + p <= info_.maxPage ? current_ + p : current_;
        break;
    case kThumbPosition: n = Pair(thumb); break;
    case kTop: n = Pair(info_.minPage); break;
    case kBottom: n = Pair(info_.maxPage); break;
    default: return;
    }
    SetPage(n);
}

std::string PrintPreview::StatusText(const std::string& description) const
{
    // The line for the number of pages shown.
    std::string line = description;
    for (int i = 0; i < pages_ - 1; ++i) {
        const std::size_t at = line.find('\n');
        line = at == std::string::npos ? std::string() : line.substr(at + 1);
    }
    line = line.substr(0, line.find('\n'));
    if (!layout_) return line;
    std::string out;
    int field = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "%u") == 0) {
            // The first number is the first page shown, and later ones are the last: 4 and 5 for a
            // pair starting at 4.
            const std::int32_t page = field++ == 0 ? current_ : current_ + pages_ - 1;
            TextString number;
            if (!layout_->FieldText(17, number, &page)) number = TextString(std::to_string(page).c_str());
            out += number.str();
            // Skips the "u"; the loop itself steps past the "%".
            ++i;
        } else {
            out += line[i];
        }
    }
    // The status line takes at most 79 characters.
    if (out.size() > 79) out.resize(79);
    return out;
}
