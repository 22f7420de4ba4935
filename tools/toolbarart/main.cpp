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
    return ok ? 0 : 1;
}
