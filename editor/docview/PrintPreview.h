// The print preview's paging: it moves through the pages of a print
// layout the way a book is read. It pages by the number of pages shown,
// keeps two-page views on even/odd pairs (the page before the first stays
// blank so that odd pages are on the right), zooms in three steps and
// writes the shown page numbers in the page setup's numbering style.
#pragma once

#include <cstdint>
#include <string>

#include "PrintLayout.h"

class PrintPreview {
public:
    // Zoom states.
    static constexpr int kZoomOut = 0;
    static constexpr int kZoomMiddle = 1;
    static constexpr int kZoomIn = 2;
    // Scroll codes of the vertical scroll bar.
    enum ScrollCode : int {
        kLineUp = 0,
        kLineDown = 1,
        kPageUp = 2,
        kPageDown = 3,
        kThumbPosition = 4,
        kThumbTrack = 5,
        kTop = 6,
        kBottom = 7,
        kEndScroll = 8,
    };

    // info: the job (its layout may be null); its preview page count is the
    // number of pages shown when zoomed out.
    explicit PrintPreview(PrintJobInfo& info);

    int ZoomState() const { return zoom_; }
    std::int32_t CurrentPage() const { return current_; }
    int PagesShown() const { return pages_; }
    // The number of preview pages the next preview opens with.
    static int ApplicationPreviewPages() { return appPages_; }

    void TogglePages();
    void NextPage();
    void PreviousPage();
    void ZoomIn();
    void ZoomOut();
    // A click on shown page index (0 or 1); -1 is a click beside the pages.
    void Click(int pageIndex);
    void VerticalScroll(int code, std::int32_t thumb);
    // The page description line for the pages shown ("\n" between the
    // one-page and two-page lines, "%u" where the numbers go) filled in.
    std::string StatusText(const std::string& description) const;
    // Keeps n within the job's page range.
    void SetPage(std::int32_t n);

private:
    std::int32_t Pair(std::int32_t n, int pages) const;
    std::int32_t Pair(std::int32_t n) const { return Pair(n, pages_); }
    void SetZoomState(int state, int pageIndex);
    void SetMinimumPage(std::int32_t n);

    PrintJobInfo& info_;
    PrintLayout* layout_;
    int zoom_ = kZoomOut;
    std::int32_t current_ = 1;
    int pages_ = 1;
    int zoomOutPages_ = 1;
    static inline int appPages_ = 1;
};
