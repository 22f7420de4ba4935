#include "PdfPages.h"

#include "platform/dynlib/DynLib.h"

namespace lwp {
namespace {

// Loaded once, kept for the life of the process; null when the module (or
// poppler under it) is not there.
RenderFirstPdfPageFn Module()
{
    static const RenderFirstPdfPageFn render = [] {
        LibraryHandle library = LoadLibraryPath(FolderOfCode(reinterpret_cast<const void*>(&Module)) + kPdfPagesModuleName);
        return library ? reinterpret_cast<RenderFirstPdfPageFn>(GetProcByName(library, kRenderFirstPdfPageName)) : nullptr;
    }();
    return render;
}

double Choose(void* user, double widthPoints, double heightPoints)
{
    return (*static_cast<const std::function<double(const QSizeF&)>*>(user))(QSizeF(widthPoints, heightPoints));
}

}  // namespace

int RenderFirstPdfPage(const QString& path, const std::function<double(const QSizeF& points)>& dpiFor, QImage& out, QSizeF& points)
{
    out = QImage();
    points = QSizeF();
    const RenderFirstPdfPageFn render = Module();
    if (!render) return kPdfNoLibrary;
    return render(&path, Choose, const_cast<std::function<double(const QSizeF&)>*>(&dpiFor), &out, &points);
}

}  // namespace lwp
