// The pictures of the picture tests, made by the tests: PNG, JPEG, PDF and
// EPS, each mostly of one colour, and a truncated PNG, in folder/pics;
// and a painted page kept for review.
#pragma once

#include "platform/gdi/DeviceContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <fstream>

// Qt last: its keyword macros must not reach our headers.
#include <QColor>
#include <QDir>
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

// A painted device kept as frames-output/<name> in the test's working
// folder, for looking at by eye.
inline bool SaveForReview(lwp::DeviceContext& dc, const std::string& name)
{
    QImage image(dc.WidthPixels(), dc.HeightPixels(), QImage::Format_RGB32);
    for (int y = 0; y < dc.HeightPixels(); ++y)
        for (int x = 0; x < dc.WidthPixels(); ++x) {
            lwp::Colour c{};
            dc.PixelAt(x, y, c);
            image.setPixel(x, y, qRgb(lwp::RedOf(c), lwp::GreenOf(c), lwp::BlueOf(c)));
        }
    QDir().mkpath("frames-output");
    return image.save(QString::fromStdString("frames-output/" + name));
}

}  // namespace
