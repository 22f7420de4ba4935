// The print preview's window: the pages of a view's print job drawn as
// they will print, one or two side by side, paged and zoomed as a book is
// read (PrintPreview). Page Down and Page Up (or the arrows) page, Home and
// End go to the first and last pages, + and - zoom, a click zooms in on
// the page under the pointer and out again, and 1 or 2 shows one or two
// pages. The job ends when the window goes.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

#include "PrintLayout.h"
#include "PrintPreview.h"

class LumenwriteView;

class PrintPreviewWindow : public QWidget {
public:
    // A preview of the view's document on pages of the given size (logical
    // units).
    PrintPreviewWindow(LumenwriteView& view, std::int32_t pageWidth, std::int32_t pageHeight, QWidget* parent = nullptr);
    ~PrintPreviewWindow() override;

    PrintPreview& Preview() { return *preview_; }
    const PrintJobInfo& Job() const { return info_; }
    // The status line for the pages shown ("Page iv", "Pages iv-v").
    std::string StatusText() const;
    // A page as it prints, at the preview's resolution; a blank page
    // before the first page and past the last.
    QImage PageImage(std::int32_t page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The rectangle of shown page index (0 or 1) in the window.
    QRect PageRect(int index) const;

    LumenwriteView& view_;
    std::unique_ptr<lwp::DeviceContext> device_;
    PrintJobInfo info_;
    std::unique_ptr<PrintPreview> preview_;
};
