/*
 * Pages and pictures are collected in memory, and nothing reaches the disk until Write. A picture
 * is a stored drawing function whose index is its id, so one picture can be placed on several
 * pages. Write walks the pages in order and calls each placement's function with its rectangle.
 */
#include "PdfDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace lwp {

int PdfDocument::AddPage(double widthPoints, double heightPoints)
{
    pages_.push_back({widthPoints, heightPoints, {}});
    return static_cast<int>(pages_.size()) - 1;
}

int PdfDocument::PlaceBitmap(const QImage& image)
{
    if (image.isNull()) return -1;
    // The lambda keeps its own QImage, which shares the pixels by reference count, so the caller
    // may let go of its image before Write.
    return PlaceDrawing([image](QPainter& painter, const QRectF& target) { painter.drawImage(target, image); });
}

int PdfDocument::PlaceDrawing(Drawing drawing)
{
    if (!drawing) return -1;
    pictures_.push_back(std::move(drawing));
    return static_cast<int>(pictures_.size()) - 1;
}

int PdfDocument::DrawPicture(int page, int picture, double x, double y, double width, double height)
{
    if (page < 0 || page >= PageCount() || picture < 0 || picture >= static_cast<int>(pictures_.size())) return -1;
    pages_[static_cast<size_t>(page)].drawn.push_back({picture, x, y, width, height});
    return 0;
}

bool PdfDocument::Write(const std::string& path) const
{
    if (pages_.empty()) return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    {
        // This block ends the painter and the writer before commit. A return from inside it leaves
        // the file uncommitted, and an existing file at the path stays as it was.
        QPdfWriter writer(&file);
        writer.setResolution(72);  // painter units are points
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator("lumenwrite");
        QPainter painter;
        for (size_t i = 0; i < pages_.size(); ++i) {
            const Page& page = pages_[i];
            // The size has to be set before begin for the first page and before newPage for later
            // ones, since it applies to the page started next.
            writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Point, QString(), QPageSize::ExactMatch));
            if (i == 0) {
                if (!painter.begin(&writer)) return false;
            } else if (!writer.newPage()) {
                return false;
            }
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            for (const Placement& p : page.drawn) pictures_[static_cast<size_t>(p.picture)](painter, QRectF(p.x, p.y, p.width, p.height));
        }
        if (!painter.end()) return false;
    }
    return file.commit();
}

}  // namespace lwp
