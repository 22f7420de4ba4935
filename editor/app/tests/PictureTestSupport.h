// Pictures made in the tests of the picture cache and the picture sets.
#pragma once

#include <QBuffer>
#include <QImage>

#include <vector>

namespace app_test {

// A PNG of one colour.
inline std::vector<unsigned char> Png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

}  // namespace app_test
