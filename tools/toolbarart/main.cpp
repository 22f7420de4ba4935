// toolbarart: draws the button strips and cursors of the user-interface
// resources (resources/images), so that they can be made again.
//   toolbarart <output folder>
// Each strip holds one image per button: 16 by 15 for small buttons,
// 24 by 23 for large ones, side by side; each image is a short label on a
// plain button face.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Strip {
    int small;
    int large;
    std::vector<const char*> labels;
};

const std::vector<Strip> kStrips = {
    {25, 55, {"N", "O", "S", "Sv", "P", "Pv", "Ty", "X", "C", "V", "U", "Tg", "Sp", "M", "Pr", "Zm", "T"}},
    {39, 68, {"!"}},
    {26, 56, {"B", "I", "Ul", "Sf", "Sm", "Lg", "Ca", "Cd", "Up", "Dn", "Cl"}},
    {30, 60, {"=", "Ev", "Sm", "Ex", "Fa", "Sv", "Pl", "P3", "Df", "In"}},
    {40, 69, {"<", ">", "H"}},
    {31, 61, {"a", "b", "g", "d", "e", "z", "h", "q", "i", "k", "l", "m", "n", "x", "p", "r", "s", "t"}},
    {27, 57, {"Fr", "Rt", "Sc", "Sb", "Br", "Mx", "Fn", "Op", "Ab"}},
    {28, 58, {"Ln", "Ky", "Cr", "Nt", "Fl", "Fd", "Rp", "Lb", "Ix", "Rf"}},
    {32, 62, {"1", "2", "3", "4"}},
    {41, 70, {"Ev", "Sm", "Ex", "Fa", "Sv", "Df", "Pl", "P3"}},
    {43, 73, {"Ev", "Sm", "Ex", "Fa", "Sv", "Df", "Pl", "P3"}},
    {42, 71, {"Gr", "Ht", "Tb", "Fr", "Pc", "Ob"}},
    {37, 67, {"Cm", "Mk", "Sp", "Lk", "Tg", "Ix", "<", ">"}},
    {38, 72, {"Q", "A"}},
    {29, 59, {"ab", "+", "=", "!=", "->", "*", "()", "A", ".", "Ab", "cy"}},
};

QImage DrawStrip(const std::vector<const char*>& labels, int w, int h) {
    QImage image(w * static_cast<int>(labels.size()), h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font("Liberation Sans");
    font.setPixelSize(h <= 15 ? 9 : 13);
    font.setBold(true);
    p.setFont(font);
    for (size_t i = 0; i < labels.size(); ++i) {
        const QRectF cell(static_cast<double>(i) * w + 0.5, 0.5, w - 1.0, h - 1.0);
        QPainterPath face;
        face.addRoundedRect(cell.adjusted(1, 1, -1, -1), 2, 2);
        p.fillPath(face, QColor(0xE8, 0xEE, 0xF6));
        p.setPen(QColor(0x5A, 0x6E, 0x8C));
        p.drawPath(face);
        p.setPen(QColor(0x1E, 0x2A, 0x3C));
        p.drawText(cell, Qt::AlignCenter, QString::fromUtf8(labels[i]));
    }
    return image;
}

QImage DrawCursor(const char* label) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An hourglass with the engine's letter beside it.
    QPainterPath glass;
    glass.moveTo(4, 2);
    glass.lineTo(18, 2);
    glass.lineTo(11, 12);
    glass.lineTo(18, 22);
    glass.lineTo(4, 22);
    glass.lineTo(11, 12);
    glass.closeSubpath();
    p.fillPath(glass, QColor(0xF4, 0xD0, 0x6A));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPath(glass);
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(16, 18, 16, 14), Qt::AlignCenter, QString::fromUtf8(label));
    return image;
}

}  // namespace

// The picture of the splash window: the product's name on a plain ground
// with a formula, 360 by 180.
QImage DrawSplash() {
    QImage image(360, 180, QImage::Format_RGB32);
    image.fill(QColor(248, 246, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 80, 120), 3));
    painter.drawRect(image.rect().adjusted(1, 1, -2, -2));
    QFont title(QStringLiteral("Latin Modern Roman"));
    title.setPixelSize(40);
    painter.setFont(title);
    painter.setPen(QColor(30, 40, 70));
    painter.drawText(QRect(0, 30, 360, 60), Qt::AlignCenter, QStringLiteral("Lumenwrite"));
    QFont math(QStringLiteral("Latin Modern Math"));
    math.setPixelSize(22);
    painter.setFont(math);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRect(0, 95, 360, 40), Qt::AlignCenter,
                     QString::fromUtf8("\xe2\x88\xab\xe2\x82\x80\xc2\xb9 x\xc2\xb2 dx = \xe2\x85\x93"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(12);
    painter.setFont(small);
    painter.drawText(QRect(0, 145, 360, 20), Qt::AlignCenter, QStringLiteral("Version 5.50"));
    return image;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolbarart <output folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    bool ok = true;
    for (const Strip& strip : kStrips) {
        ok &= DrawStrip(strip.labels, 16, 15).save(QString::fromStdString(folder + "/bar" + std::to_string(strip.small) + ".png"));
        ok &= DrawStrip(strip.labels, 24, 23).save(QString::fromStdString(folder + "/bar" + std::to_string(strip.large) + ".png"));
    }
    ok &= DrawCursor("").save(QString::fromStdString(folder + "/cursor10501.png"));
    ok &= DrawCursor("M").save(QString::fromStdString(folder + "/cursor10504.png"));
    ok &= DrawCursor("U").save(QString::fromStdString(folder + "/cursor10505.png"));
    ok &= DrawSplash().save(QString::fromStdString(folder + "/splash91.png"));
    return ok ? 0 : 1;
}
