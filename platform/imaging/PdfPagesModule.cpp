// poppler behind the one function the picture readers bind (PdfPages.h).
#include <poppler-qt6.h>

#include <memory>

#include "PdfPages.h"

// Points is filled before the resolution is asked for, so the caller knows the page size even when
// the result is a refused or failed rendering.
extern "C" __attribute__((visibility("default"))) int lw_pdf_render_first_page(const QString* path, lwp::PdfDpiChooser choose, void* user,
                                                                               QImage* out, QSizeF* points)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(*path);
    // A null document and a password-locked one give the same result, and the page count is
    // checked before page 0 is asked for.
    if (!document || document->isLocked() || document->numPages() < 1) return lwp::kPdfUnreadable;
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page) return lwp::kPdfNoPage;
    *points = page->pageSizeF();
    if (points->width() <= 0 || points->height() <= 0) return lwp::kPdfNoSize;
    const double dpi = choose(user, points->width(), points->height());
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(dpi > 0)) return lwp::kPdfRefusedSize;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    *out = page->renderToImage(dpi, dpi);
    return out->isNull() ? lwp::kPdfNotRendered : lwp::kPdfPageOk;
}
