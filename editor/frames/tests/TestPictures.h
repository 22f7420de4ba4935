// The pictures of the picture tests, made by the tests: PNG, JPEG, PDF and
// EPS, each mostly of one colour, and a truncated PNG, in folder/pics.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// Qt last: its keyword macros must not reach our headers.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The fixture pictures, each mostly of one colour.
inline void MakePictures(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "pics");
    QImage png(120, 80, QImage::Format_RGB32);
    png.fill(QColor(200, 30, 30));
    ASSERT_TRUE(png.save(QString::fromStdString((folder / "pics" / "red.png").string())));
    QImage jpeg(90, 90, QImage::Format_RGB32);
    jpeg.fill(QColor(30, 160, 40));
    ASSERT_TRUE(jpeg.save(QString::fromStdString((folder / "pics" / "green.jpg").string()), "JPEG"));
    {
        QPdfWriter pdf(QString::fromStdString((folder / "pics" / "blue.pdf").string()));
        pdf.setPageSize(QPageSize(QSizeF(72, 48), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        painter.fillRect(QRect(0, 0, pdf.width(), pdf.height()), QColor(30, 30, 200));
    }
    std::ofstream eps(folder / "pics" / "yellow.eps");
    eps << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 60 40\n"
           "0.9 0.8 0.1 setrgbcolor 0 0 moveto 60 0 lineto 60 40 lineto 0 40 lineto closepath fill\n"
           "showpage\n%%EOF\n";
    eps.close();
    std::ofstream broken(folder / "pics" / "broken.png", std::ios::binary);
    broken << "\x89PNG\r\n\x1a\n truncated";
}

}  // namespace
