// A PDF document built page by page and written in one go, backed by Qt's
// PDF writer: pages of any size in points, pictures placed once and drawn
// onto a page at a rectangle.
#pragma once

#include <QImage>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QRectF;

namespace lwp {

class PdfDocument {
public:
    // Draws a placed picture into the rectangle (points, y downward).
    using Drawing = std::function<void(QPainter&, const QRectF&)>;

    // compression: 0 none, otherwise Qt's writer compresses page streams
    // and pictures itself; embedding: 0 none, 1 all but the base fonts, 2
    // all (Qt embeds the subsets of the fonts it uses).
    PdfDocument(int compression, int embedding) : compression_(compression), embedding_(embedding) {}
    void AddBaseFont(const std::string& name) { baseFonts_.push_back(name); }
    // The page's index.
    int AddPage(double widthPoints, double heightPoints);
    // The picture's id (from 0), or -1 for an empty picture.
    int PlaceBitmap(const QImage& image);
    int PlaceDrawing(Drawing drawing);
    // 0 when drawn; -1 for an unknown page or picture.
    int DrawPicture(int page, int picture, double x, double y, double width, double height);
    // Writes the pages through a temporary file renamed onto the path;
    // false when it could not be written.
    bool Write(const std::string& path) const;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    int Compression() const { return compression_; }
    int Embedding() const { return embedding_; }
    const std::vector<std::string>& BaseFonts() const { return baseFonts_; }

private:
    struct Placement {
        int picture;
        double x, y, width, height;
    };
    struct Page {
        double width, height;
        std::vector<Placement> drawn;
    };
    int compression_;
    int embedding_;
    std::vector<std::string> baseFonts_;
    std::vector<Drawing> pictures_;
    std::vector<Page> pages_;
};

}  // namespace lwp
