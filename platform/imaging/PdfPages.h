// The first page of a PDF file rendered to pixels through poppler, which
// lives in a module of its own (lw_pdfpages.so beside the program) loaded
// the first time a PDF picture is read: poppler brings some thirty
// libraries (NSS, colour management, JPEG 2000) whose loading and binding
// would cost every start of a program that may show a PDF picture, such as
// a command-line export.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

namespace lwp {

enum PdfPageResult {
    kPdfPageOk = 0,
    kPdfUnreadable,  // not a PDF poppler reads, locked, or without pages
    kPdfNoPage,  // the first page cannot be had
    kPdfNoSize,  // the first page has no area
    kPdfRefusedSize,  // the caller's choice of resolution refused the page
    kPdfNotRendered,  // poppler drew nothing
    kPdfNoLibrary,  // the module (or poppler) is not installed
};

// Renders the first page of the PDF file at the resolution dpiFor answers
// for its size in points (0 or less refuses it); points is the page's size.
int RenderFirstPdfPage(const QString& path, const std::function<double(const QSizeF& points)>& dpiFor, QImage& out, QSizeF& points);

// The module's side (bound by name kRenderFirstPdfPageName).
inline constexpr const char* kPdfPagesModuleName = "lw_pdfpages.so";
using PdfDpiChooser = double (*)(void* user, double widthPoints, double heightPoints);
using RenderFirstPdfPageFn = int (*)(const QString* path, PdfDpiChooser choose, void* user, QImage* out, QSizeF* points);
inline constexpr const char* kRenderFirstPdfPageName = "lw_pdf_render_first_page";

}  // namespace lwp
