// toolbarart: draws the button strips and cursors of the user-interface
// resources (resources/images), so that they can be made again.
//   toolbarart <output folder>
// Each strip holds one image per button: 16 by 15 for small buttons,
// 24 by 23 for large ones, side by side. Every image is a small picture of
// what its button does (drawn here on a 16 by 15 grid and scaled for the
// large ones); the buttons that insert or change mathematics show it in
// the mathematics fonts, and the strip of the symbol palettes holds one
// image per symbol command, drawn from the same fonts.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SymbolChars.h"

namespace {

using Picture = std::function<void(QPainter&)>;  // on a 16 by 15 grid

// Colours the pictures share. They are built before main runs, which a QColor allows; fonts are
// made later, in Face, because looking one up needs the QGuiApplication.
const QColor kInk(0x1E, 0x2A, 0x3C);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kBlue(0x2F, 0x6F, 0xC0);
const QColor kRed(0xC8, 0x32, 0x28);
const QColor kGreen(0x2E, 0x8B, 0x3A);
const QColor kYellow(0xF2, 0xC1, 0x4E);
const QColor kGrey(0x8A, 0x93, 0xA0);

QFont Face(const QString& family, bool bold = false, bool italic = false)
{
    QFont font;
    // Qt goes down this list when a family is not installed or lacks a character, so the
    // mathematics fonts stand in before the general one.
    font.setFamilies({family, QStringLiteral("Latin Modern Math"), QStringLiteral("STIX Math"), QStringLiteral("DejaVu Sans")});
    font.setBold(bold);
    font.setItalic(italic);
    font.setPixelSize(40);
    return font;
}

// Text fitted into a box of the grid.
void Text(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour = kInk)
{
    // Works on the outline of the text and its ink, not on the font's line height, so even a small
    // sign such as = is enlarged until it touches its box in one direction.
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    // Empty or blank text has no ink: nothing is drawn, and the divisions below are never by zero.
    // SignBadge relies on this for a badge without a sign.
    if (ink.isEmpty()) return;
    // The smaller ratio keeps the proportions and fits both ways: ink 20 by 30 in a box 14 by 13
    // gives 0.7 and 0.43, so it is drawn at 0.43, about 8.7 by 13.
    const double scale = std::min(box.width() / ink.width(), box.height() / ink.height());
    p.save();
    // Painter transforms apply to a point in the reverse of the order written: the ink's centre
    // goes to the origin, the text is scaled there, then it moves to the centre of the box. In
    // another order it would land elsewhere.
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-ink.center());
    p.fillPath(path, colour);
    p.restore();
}
Picture Math(const char* text, QRectF box = QRectF(1, 1, 14, 13))
{
    return [text, box](QPainter& p) { Text(p, box, QString::fromUtf8(text), Face(QStringLiteral("Latin Modern Math"))); };
}
Picture Letter(const char* text, bool bold, bool italic, bool underline = false, QColor colour = kInk)
{
    return [=](QPainter& p) {
        // With an underline the letter's box ends at 11 instead of 14, which leaves room for the
        // rule at 12.5.
        Text(p, QRectF(3, 1, 10, underline ? 10 : 13), QString::fromUtf8(text), Face(QStringLiteral("Liberation Serif"), bold, italic),
             colour);
        if (underline) p.fillRect(QRectF(3, 12.5, 10, 1.2), colour);
    };
}

// Draws a sheet with its top right corner cut off by 3 units. The thin ink pen stays set
// afterwards, so callers that need another one set it after this call.
void Page(QPainter& p, const QRectF& r, const QColor& fill = kPaper)
{
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 3, r.top());
    page.lineTo(r.right(), r.top() + 3);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.fillPath(page, fill);
    p.setPen(QPen(kInk, 0.8));
    p.drawPath(page);
}
// The lines lie 2 units apart from the top of r, whatever its height; callers pass a height of 0.
// With top 4 and count 4 they fall at 4, 6, 8 and 10.
void Lines(QPainter& p, const QRectF& r, int count)
{
    p.setPen(QPen(kGrey, 0.8));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(r.left(), r.top() + 2.0 * i), QPointF(r.right(), r.top() + 2.0 * i));
}
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 1.6)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // d is the unit vector along the shaft and n the one across it, so the head keeps its size for
    // any length and direction. The two points must differ, or the length is zero.
    const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    // The tip lies 1.5 beyond the end point, so callers leave room for it: an arrow from (2, 7.5)
    // to (12, 7.5) has its tip at x 13.5 and its base at x 9.5, from y 5 to 10.
    head.moveTo(to + d * 1.5);
    head.lineTo(to - d * 2.5 + n * 2.5);
    head.lineTo(to - d * 2.5 - n * 2.5);
    head.closeSubpath();
    p.fillPath(head, colour);
}
// The handle starts on the rim, as 0.7 radii each way is about one radius, and reaches 1.9 radii
// each way. With centre (6.5, 6) and radius 4.2 it ends near (14.5, 14), close to the edge of the
// grid.
void Magnifier(QPainter& p, QPointF centre, double radius)
{
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xD8, 0xE8, 0xF8));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.9, radius * 1.9));
}
// Drawn from back to front: the body covers the foot of the upper sheet, and the lower sheet goes
// over the body.
void Printer(QPainter& p)
{
    Page(p, QRectF(4, 1, 8, 6));
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(QColor(0xC8, 0xCE, 0xD8));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 10, 8, 4));
    p.setBrush(Qt::NoBrush);
}
// The slanted front is filled over a darker back, and both outlines come last so that neither fill
// covers them.
void Folder(QPainter& p, const QColor& colour = kYellow)
{
    QPainterPath back;
    back.addRoundedRect(QRectF(1, 3, 14, 10), 1, 1);
    p.fillPath(back, colour.darker(115));
    QPainterPath front;
    front.moveTo(3, 6);
    front.lineTo(15.5, 6);
    front.lineTo(13.5, 13);
    front.lineTo(1, 13);
    front.closeSubpath();
    p.fillPath(front, colour);
    p.setPen(QPen(kInk, 0.7));
    p.drawPath(back);
    p.drawPath(front);
}
void Grid(QPainter& p, const QRectF& r, int rows, int columns, const QColor& head = QColor(0xC8, 0xD8, 0xF0))
{
    p.fillRect(r, kPaper);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / rows), head);
    p.setPen(QPen(kInk, 0.7));
    // There is one line more than there are rows, as both edges are drawn. The arithmetic is in
    // floating point: 3 rows in a height of 10 from 2.5 give 2.5, 5.83, 9.17 and 12.5. Rows and
    // columns must not be zero.
    for (int i = 0; i <= rows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / rows), QPointF(r.right(), r.top() + r.height() * i / rows));
    for (int j = 0; j <= columns; ++j)
        p.drawLine(QPointF(r.left() + r.width() * j / columns, r.top()), QPointF(r.left() + r.width() * j / columns, r.bottom()));
}
// Covers the lower right of the grid down to its bottom edge at 15, so it must be drawn after the
// picture it marks. The text gets a margin of 1 inside the tag.
void Badge(QPainter& p, const char* text, const QColor& colour)
{
    QPainterPath tag;
    tag.addRoundedRect(QRectF(6.5, 8.5, 9, 6.5), 1.5, 1.5);
    p.fillPath(tag, colour);
    Text(p, QRectF(7.5, 9.5, 7, 4.5), QString::fromUtf8(text), Face(QStringLiteral("Liberation Sans"), true), kPaper);
}
void Curve(QPainter& p, const QRectF& r, const QColor& colour)
{
    p.setPen(QPen(kInk, 0.8));
    p.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
    QPainterPath wave;
    // One sine period in 20 straight pieces. The sine is subtracted because y grows downwards: in
    // a box at (2, 2) of 12 by 11, point 5 is the crest, at x 5 and y about 3.3.
    for (int i = 0; i <= 20; ++i) {
        const double x = r.left() + r.width() * i / 20.0;
        const double y = r.center().y() - std::sin(i / 20.0 * 6.283) * r.height() * 0.38;
        if (i == 0) wave.moveTo(x, y);
        else wave.lineTo(x, y);
    }
    p.setPen(QPen(colour, 1.3));
    p.drawPath(wave);
}
void Chain(QPainter& p)
{
    p.setPen(QPen(kBlue, 1.6));
    p.setBrush(Qt::NoBrush);
    // Turned about (8, 7.5), the two links lie along one axis and overlap by 1 unit. The restore
    // matters to callers that go on drawing on the upright grid, as the link buttons do with their
    // dot.
    p.save();
    p.translate(8, 7.5);
    p.rotate(-40);
    p.drawRoundedRect(QRectF(-7, -2.2, 7.5, 4.4), 2.2, 2.2);
    p.drawRoundedRect(QRectF(-0.5, -2.2, 7.5, 4.4), 2.2, 2.2);
    p.restore();
}

// A typesetting button: a printer (0), a page under a magnifier (1) or a
// written page (2), with the badge of its output.
Picture Typesetting(int what, const char* badge, QColor colour)
{
    // The lambda copies what, badge and colour, since the parameters are gone when the picture is
    // drawn; badge is a pointer and needs a literal. The badge comes last, over the printer or
    // page.
    return [=](QPainter& p) {
        if (what == 0) {
            Printer(p);
        } else {
            Page(p, QRectF(1, 1, 10, 13));
            if (what == 1) Magnifier(p, QPointF(8.5, 7), 3);
            else Lines(p, QRectF(3, 4, 6, 0), 4);
        }
        Badge(p, badge, colour);
    };
}

// The pictures of the buttons, by command.
Picture For(unsigned command)
{
    // Nothing is drawn here: the caller gets a function to run on a painter already scaled to the
    // grid. Pictures may leave pen and brush changed, as DrawStrip restores the painter after each
    // one. A command added to kStrips needs a case here, or it gets the red question mark at the
    // end.
    switch (command) {
    case 57600:
        return [](QPainter& p) {
            Page(p, QRectF(3, 1, 10, 13));
            p.setPen(QPen(kYellow.darker(130), 1.4));
            p.drawLine(QPointF(12, 9), QPointF(12, 15));
            p.drawLine(QPointF(9, 12), QPointF(15, 12));
        };
    case 57601: return [](QPainter& p) { Folder(p); };
    case 57603:
        return [](QPainter& p) {
            p.fillRect(QRectF(1.5, 1.5, 13, 12), kBlue);
            p.fillRect(QRectF(4, 1.5, 8, 5), kPaper);
            p.fillRect(QRectF(4.5, 9, 7, 4.5), QColor(0xD8, 0xE0, 0xEA));
            p.setPen(QPen(kInk, 0.7));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 1.5, 13, 12));
        };
    case 6505:
        return [](QPainter& p) {
            Folder(p);
            p.setPen(QPen(kBlue, 0.9));
            p.setBrush(QColor(0xD8, 0xE8, 0xF8));
            p.drawEllipse(QPointF(11, 10), 4, 4);
            p.drawLine(QPointF(7, 10), QPointF(15, 10));
            p.drawEllipse(QPointF(11, 10), 1.8, 4);
        };
    case 57607: return [](QPainter& p) { Printer(p); };
    case 57609:
        return [](QPainter& p) {
            Page(p, QRectF(1, 1, 10, 13));
            Lines(p, QRectF(3, 4, 6, 0), 4);
            Magnifier(p, QPointF(9.5, 8.5), 3.2);
        };
    case 6583:
        return [](QPainter& p) {
            Text(p, QRectF(0.5, 1, 11, 6), QStringLiteral("abc"), Face(QStringLiteral("Liberation Sans"), true));
            p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(7, 13), QPointF(14, 6)}));
        };
    case 57635:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1.3));
            p.drawLine(QPointF(4, 1), QPointF(10.5, 10));
            p.drawLine(QPointF(12, 1), QPointF(5.5, 10));
            p.setPen(QPen(kRed, 1.4));
            p.drawEllipse(QPointF(4.5, 11.5), 2.3, 2.3);
            p.drawEllipse(QPointF(11.5, 11.5), 2.3, 2.3);
        };
    case 57634:
        return [](QPainter& p) {
            Page(p, QRectF(1, 1, 8, 10));
            Page(p, QRectF(6, 4, 8, 10));
            Lines(p, QRectF(7.5, 7, 5, 0), 3);
        };
    case 57637:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(QColor(0xB8, 0x86, 0x4A));
            p.drawRoundedRect(QRectF(1.5, 2, 10, 12), 1, 1);
            p.setBrush(kGrey);
            p.drawRect(QRectF(4, 1, 5, 2.5));
            Page(p, QRectF(7, 6, 8, 8.5));
        };
    case 57643:
        return [](QPainter& p) {
            p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree, counted counterclockwise from three o'clock.
            // The arc starts at the top, (8.5, 3), and runs 200 degrees clockwise; the arrow
            // leaves from the same point the other way.
            p.drawArc(QRectF(3, 3, 11, 10), 90 * 16, -200 * 16);
            Arrow(p, QPointF(8.5, 3), QPointF(4, 3.2), kBlue);
        };
    case 6517:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.9, Qt::DashLine));
            p.drawRect(QRectF(1.5, 1.5, 10, 8));
            Arrow(p, QPointF(14.5, 14), QPointF(9.5, 8.5), kInk, 1.3);
        };
    case 6562:
        return [](QPainter& p) {
            Text(p, QRectF(3, 1, 10, 13), QStringLiteral("\u00B6"), Face(QStringLiteral("Liberation Serif"), true), kBlue);
        };
    case 6526: return Math("\u2211x");
    case 6527: return Letter("T", false, false);
    case 6538: return [](QPainter& p) { Grid(p, QRectF(1.5, 2.5, 13, 10), 3, 3); };
    case 6516:
        return [](QPainter& p) {
            QPainterPath stop;
            // The offset of 22.5 degrees gives the octagon a flat top and flat sides: the first
            // corner is at about (14.3, 10.1), the next ones 45 degrees on.
            for (int i = 0; i < 8; ++i) {
                const double a = (i * 45 + 22.5) * 3.14159265 / 180;
                const QPointF q(8 + 6.8 * std::cos(a), 7.5 + 6.8 * std::sin(a));
                if (i) stop.lineTo(q);
                else stop.moveTo(q);
            }
            stop.closeSubpath();
            p.fillPath(stop, kRed);
            p.fillRect(QRectF(4.5, 6.5, 7, 2), kPaper);
        };
    // mathematics
    case 6530:
        return [](QPainter& p) {
            Text(p, QRectF(5, 0.5, 6, 5.5), QStringLiteral("a"), Face(QStringLiteral("Latin Modern Math")));
            p.fillRect(QRectF(3, 7, 10, 1.1), kInk);
            Text(p, QRectF(5, 9, 6, 5.5), QStringLiteral("b"), Face(QStringLiteral("Latin Modern Math")));
        };
    case 6531:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The root sign is one stroke; its last piece, from 7.5 to 15 at y 2, is the bar over
            // the x.
            p.drawPolyline(QPolygonF({QPointF(1, 8), QPointF(2.5, 7), QPointF(5, 13.5), QPointF(7.5, 2), QPointF(15, 2)}));
            Text(p, QRectF(8.5, 4.5, 5.5, 8), QStringLiteral("x"), Face(QStringLiteral("Latin Modern Math")));
        };
    case 6532:
        return [](QPainter& p) {
            Text(p, QRectF(1, 5, 8, 9), QStringLiteral("x"), Face(QStringLiteral("Latin Modern Math")));
            Text(p, QRectF(10, 1, 4.5, 6), QStringLiteral("2"), Face(QStringLiteral("Latin Modern Math")), kBlue);
        };
    case 6533:
        return [](QPainter& p) {
            Text(p, QRectF(1, 1, 8, 9), QStringLiteral("x"), Face(QStringLiteral("Latin Modern Math")));
            Text(p, QRectF(10, 8, 4.5, 6), QStringLiteral("2"), Face(QStringLiteral("Latin Modern Math")), kBlue);
        };
    case 6676: return Math("( )");
    case 6677: return Math("[ ]");
    case 6678: return Math("\u2211");
    case 6679: return Math("\u222B");
    case 6540: return Math("sin", QRectF(1, 3, 14, 9));
    case 6534: return Math("\u2202x", QRectF(1, 2, 14, 11));
    case 6536: return Math("\u220F");
    case 6535: return Math("{ }");
    case 6537: return Math("( \u22EE )");
    case 6539: return Math("log", QRectF(1, 3, 14, 9));
    case 6545: return Math("\u00BD");
    case 6546:
        return [](QPainter& p) {
            Text(p, QRectF(1, 1, 9, 13), QStringLiteral("x"), Face(QStringLiteral("Latin Modern Math")));
            Badge(p, "1", kBlue);
        };
    case 6547: return Math("x\u0302");
    // computation
    case 6791: return Math("=");
    case 6792: return Math("\u2248");
    case 6815: return Math("x=?", QRectF(0.5, 3, 15, 9));
    case 6793:
        return [](QPainter& p) {
            Text(p, QRectF(1, 1, 14, 8), QStringLiteral("a+a"), Face(QStringLiteral("Latin Modern Math")));
            Arrow(p, QPointF(8, 9), QPointF(8, 13), kGreen, 1.2);
        };
    case 6795: return Math("(a)\u00B2", QRectF(1, 2, 14, 11));
    case 6878: return [](QPainter& p) { Curve(p, QRectF(2, 2, 12, 11), kBlue); };
    case 6885:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.8));
            p.drawLine(QPointF(5, 10), QPointF(15, 10));
            p.drawLine(QPointF(5, 10), QPointF(5, 1));
            p.drawLine(QPointF(5, 10), QPointF(1, 14));
            // The upper edge runs left to right and the lower one back, so closing the path gives
            // a band. Its alpha of 200 lets the axes drawn before show through.
            QPainterPath s;
            s.moveTo(3, 9);
            s.cubicTo(6, 2, 10, 12, 14, 4);
            s.lineTo(14, 8);
            s.cubicTo(10, 14, 6, 6, 3, 12);
            s.closeSubpath();
            p.fillPath(s, QColor(0x6F, 0x9F, 0xE0, 200));
        };
    case 6836: return Math(":=");
    case 6778:
        return [](QPainter& p) {
            Page(p, QRectF(2, 1, 11, 13));
            Text(p, QRectF(4, 3, 7, 5), QStringLiteral(":="), Face(QStringLiteral("Latin Modern Math")));
            Lines(p, QRectF(4, 10, 7, 0), 2);
        };
    // going about
    case 6577: return [](QPainter& p) { Arrow(p, QPointF(14, 7.5), QPointF(4, 7.5), kBlue, 2); };
    case 6578: return [](QPainter& p) { Arrow(p, QPointF(2, 7.5), QPointF(12, 7.5), kBlue, 2); };
    case 6574:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1.2));
            p.drawLine(QPointF(4, 1), QPointF(4, 14));
            QPainterPath flag;
            flag.moveTo(4.5, 1.5);
            flag.lineTo(13.5, 4.5);
            flag.lineTo(4.5, 7.5);
            flag.closeSubpath();
            p.fillPath(flag, kRed);
        };
    // text tags and tools
    case 6522: return Letter("B", true, false);
    case 6523: return Letter("I", false, true);
    case 6524:
        return [](QPainter& p) { Text(p, QRectF(2, 2, 12, 11), QStringLiteral("T"), Face(QStringLiteral("Liberation Mono"), true)); };
    case 6525: return Letter("E", false, true, true, kBlue);
    case 6579:
        return [](QPainter& p) {
            Text(p, QRectF(1, 1, 8, 9), QStringLiteral("A"), Face(QStringLiteral("Liberation Serif"), true));
            Text(p, QRectF(7, 5, 8, 9), QStringLiteral("a"), Face(QStringLiteral("Liberation Serif"), false, true), kBlue);
        };
    case 57636: return [](QPainter& p) { Magnifier(p, QPointF(6.5, 6), 4.2); };
    case 57641:
        return [](QPainter& p) {
            Text(p, QRectF(1, 1, 6, 6), QStringLiteral("a"), Face(QStringLiteral("Liberation Sans"), true));
            Text(p, QRectF(9, 8, 6, 6), QStringLiteral("b"), Face(QStringLiteral("Liberation Sans"), true), kBlue);
            Arrow(p, QPointF(5, 9), QPointF(8, 11.5), kGreen, 1.1);
        };
    case 6541:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 1));
            p.drawLine(QPointF(1.5, 3), QPointF(1.5, 12));
            p.drawLine(QPointF(14.5, 3), QPointF(14.5, 12));
            // Both arrows start in the middle; their tips, 1.5 past the end points, stop at 13.5
            // and 2.5, 1 unit short of the bars.
            Arrow(p, QPointF(8, 7.5), QPointF(12, 7.5), kBlue, 1.2);
            Arrow(p, QPointF(8, 7.5), QPointF(4, 7.5), kBlue, 1.2);
        };
    case 6511:
        return [](QPainter& p) {
            p.fillRect(QRectF(1.5, 2, 13, 11), QColor(0xD8, 0xEC, 0xFF));
            QPainterPath hill;
            hill.moveTo(1.5, 13);
            hill.lineTo(6, 6);
            hill.lineTo(9, 10);
            hill.lineTo(11, 8);
            hill.lineTo(14.5, 13);
            hill.closeSubpath();
            p.fillPath(hill, kGreen);
            p.setBrush(kYellow);
            // Without a pen the disc has no rim. The pen is set again and the brush emptied below,
            // or the frame would not show and would fill over the picture.
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(11.5, 5), 1.6, 1.6);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kInk, 0.8));
            p.drawRect(QRectF(1.5, 2, 13, 11));
        };
    case 6587:
        return [](QPainter& p) {
            QPainterPath wheel;
            for (int i = 0; i < 16; ++i) {
                const double a = i * 3.14159265 / 8;
                const double r = i % 2 ? 5 : 7;
                const QPointF q(8 + r * std::cos(a), 7.5 + r * std::sin(a));
                if (i) wheel.lineTo(q);
                else wheel.moveTo(q);
            }
            wheel.closeSubpath();
            wheel.addEllipse(QPointF(8, 7.5), 2.2, 2.2);
            // Under the odd-even rule the ellipse inside the wheel becomes a hole. The wheel's 16
            // points, at radius 7 and 5 in turn, make eight teeth.
            wheel.setFillRule(Qt::OddEvenFill);
            p.fillPath(wheel, kGrey.darker(130));
        };
    // objects
    case 6549:
        return [](QPainter& p) {
            p.fillRect(QRectF(2, 2, 12, 11), kYellow);
            p.setPen(QPen(kInk, 0.7));
            p.drawRect(QRectF(2, 2, 12, 11));
            Lines(p, QRectF(4, 5, 8, 0), 3);
        };
    case 6552:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(QColor(0xE4, 0xE8, 0xEE));
            p.drawRoundedRect(QRectF(0.5, 2.5, 15, 10), 2, 2);
            Text(p, QRectF(2, 4.5, 12, 6), QStringLiteral("TeX"), Face(QStringLiteral("Latin Modern Roman")));
        };
    case 6551: return [](QPainter& p) { Chain(p); };
    case 6550: return Math("f(x)", QRectF(1, 2, 14, 11));
    case 6555:
        return [](QPainter& p) {
            p.setPen(QPen(kBlue, 1.2));
            p.drawRect(QRectF(1.5, 1.5, 13, 12));
            Lines(p, QRectF(4, 5, 8, 0), 3);
        };
    case 6553:
        return [](QPainter& p) {
            Page(p, QRectF(2, 1, 11, 13));
            Text(p, QRectF(4, 3, 3, 4), QStringLiteral("A"), Face(QStringLiteral("Liberation Sans"), true), kBlue);
            Lines(p, QRectF(4, 9, 7, 0), 3);
        };
    case 6554:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(QColor(0xD8, 0xE0, 0xEA));
            p.drawRoundedRect(QRectF(1, 3.5, 14, 8), 2, 2);
            p.setBrush(Qt::NoBrush);
            Text(p, QRectF(3, 5.5, 10, 4), QStringLiteral("OK"), Face(QStringLiteral("Liberation Sans"), true));
        };
    case 6557:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(kPaper);
            p.drawRect(QRectF(0.5, 4, 15, 7));
            Text(p, QRectF(2, 5, 9, 5), QStringLiteral("TeX"), Face(QStringLiteral("Latin Modern Roman")));
            p.drawLine(QPointF(12.5, 5), QPointF(12.5, 10));
        };
    case 6559:
        return [](QPainter& p) {
            Page(p, QRectF(1, 1, 10, 13));
            Page(p, QRectF(7, 6, 8, 9), QColor(0xD8, 0xE8, 0xF8));
        };
    case 6556:
        return [](QPainter& p) {
            // The tops step down by 0.5 and the heights shrink by as much, so all three stand on y
            // 14.
            for (int i = 0; i < 3; ++i)
                p.fillRect(QRectF(2 + 4.2 * i, 2 + i * 0.5, 3.4, 12 - i * 0.5), i == 1 ? kRed : i == 2 ? kGreen : kBlue);
        };
    // typesetting: print, preview and compile, for TeX and for PDF
    case 6612:
    // Two commands share each picture: the first of a pair is used in strip 41, the second in
    // strip 43.
    case 6618: return Typesetting(0, "T", kGreen);
    case 6611:
    case 6617: return Typesetting(1, "T", kGreen);
    case 6613:
    case 6619: return Typesetting(2, "T", kGreen);
    case 6615:
    case 6621: return Typesetting(0, "P", kRed);
    case 6614:
    case 6620: return Typesetting(1, "P", kRed);
    case 6616:
    case 6622: return Typesetting(2, "P", kRed);
    case 6605:
        return [](QPainter& p) {
            p.setPen(QPen(kInk, 0.8));
            p.setBrush(kPaper);
            p.drawRect(QRectF(1, 1.5, 14, 12));
            p.fillRect(QRectF(1, 1.5, 14, 3), kBlue);
            p.setBrush(Qt::NoBrush);
            Lines(p, QRectF(3, 7, 10, 0), 3);
        };
    case 6608:
        return [](QPainter& p) {
            Page(p, QRectF(1, 1, 10, 13));
            Text(p, QRectF(2.5, 3, 7, 4), QStringLiteral("cls"), Face(QStringLiteral("Liberation Mono"), true));
            Badge(p, "\u2713", kBlue);
        };
    // links
    case 6707:
    case 6714:
    case 6710:
    case 6713:
    case 6712:
    case 6711: {
        // Offset of the command into the colour table: 6707 gives 0, blue, and 6714 gives 7, dark
        // blue. The mask keeps the index within the 8 entries should another command be added.
        const int k = static_cast<int>(command) - 6707;
        const QColor colours[] = {
            kBlue, kRed, kGreen, kYellow.darker(130), kGrey.darker(120), QColor(0x8E, 0x44, 0xAD), kInk, kBlue.darker(150)};
        // Copied out because the table is a local, gone by the time the lambda runs.
        const QColor colour = colours[k & 7];
        return [colour](QPainter& p) {
            Chain(p);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(QPointF(12.5, 12), 2.5, 2.5);
        };
    }
    // quizzes: open a document as a quiz, print one
    case 9658:
        return [](QPainter& p) {
            Page(p, QRectF(2, 1, 11, 13));
            Text(p, QRectF(4.5, 3, 6, 9), QStringLiteral("?"), Face(QStringLiteral("Liberation Sans"), true), kBlue);
        };
    case 9659:
        return [](QPainter& p) {
            Printer(p);
            Badge(p, "?", kBlue);
        };
    // the zoom box's place in the first bar
    case 0: return [](QPainter& p) { Magnifier(p, QPointF(6.5, 6), 4.2); };
    // the palettes' buttons: a symbol of each palette
    case 6680: return Math("\u03B1");
    case 6681: return Math("\u03A9");
    case 6682: return Math("\u00B1");
    case 6683: return Math("\u2264");
    case 6684: return Math("\u2260");
    case 6685: return Math("\u2192");
    case 6686: return Math("\u221E");
    case 6687: return Math("\u2308\u230B");
    case 6688: return Letter("\u00E9", false, false);
    case 6689: return Letter("\u0101", false, false);
    case 6690: return Letter("\u201C\u201D", false, false);
    default: break;
    }
    // An unknown command is reported but neither stops the run nor changes the exit status; the
    // question mark keeps the later images of the strip in their places.
    std::fprintf(stderr, "toolbarart: no picture for %u\n", command);
    return Letter("?", true, false, false, kRed);
}

// One bar's images in both sizes: small and large are the numbers in the file names, so 25 and 55
// become bar25.png and bar55.png. An image's place follows from its command's position, so a
// command put in the middle shifts those after it. A command may stand in several strips, as 6605
// does.
struct Strip {
    int small;
    int large;
    std::vector<unsigned> commands;  // image i is the picture of commands[i]
};

// The strips by the buttons of their bars; the first bar's image 16 is the
// text-mode picture of its mode button.
const std::vector<Strip> kStrips = {
    {25, 55, {57600, 57601, 57603, 6505, 57607, 57609, 6583, 57635, 57634, 57637, 57643, 6517, 6562, 6526, 6538, 0, 6527}},
    {39, 68, {6516}},
    {26, 56, {6530, 6531, 6532, 6533, 6676, 6677, 6678, 6679, 6540}},
    {30, 60, {6791, 6792, 6815, 6793, 6795, 6878, 6885, 6836, 6778}},
    {40, 69, {6577, 6578, 6574}},
    {27, 57, {6534, 6536, 6535, 6537, 6539, 6545, 6546, 6547}},
    {28, 58, {6522, 6523, 6524, 6525, 6579, 57636, 57641, 6541, 6511, 6587}},
    {32, 62, {6549, 6552, 6551, 6550}},
    {41, 70, {6612, 6611, 6613, 6615, 6614, 6616, 6605, 6608}},
    {43, 73, {6618, 6617, 6619, 6621, 6620, 6622, 6605, 6608}},
    {42, 71, {6555, 6553, 6554, 6557, 6559, 6556}},
    {37, 67, {6707, 6714, 6710, 6713, 6712, 6711, 6577, 6578}},
    {38, 72, {9658, 9659}},
    {29, 59, {6680, 6681, 6682, 6683, 6684, 6685, 6686, 6687, 6688, 6689, 6690}},
};

// The first strip has 17 commands, so it comes out 272 by 15 for small buttons and 408 by 23 for
// large ones.
QImage DrawStrip(const std::vector<unsigned>& commands, int w, int h)
{
    QImage image(w * static_cast<int>(commands.size()), h, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the fill must come before any drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < commands.size(); ++i) {
        // Save and restore keep one picture's scale, pen and brush from reaching the next.
        p.save();
        // The shift comes before the scale and so counts in pixels. For large buttons the scale is
        // 1.5 across and about 1.53 down. There is no clipping, so a picture that left the grid
        // would mark its neighbour.
        p.translate(static_cast<double>(i) * w, 0);
        p.scale(w / 16.0, h / 15.0);
        For(commands[i])(p);
        p.restore();
    }
    return image;
}

// One image per symbol command, in command order.
QImage DrawSymbolStrip(QSize size)
{
    // The image of command viewcmd::kFirstSymbolCommand + i starts at x = i times the width, with
    // no gaps. DrawSymbolImage is given the cell size, so the painter is not scaled here.
    QImage image(size.width() * static_cast<int>(kSymbolCount), size.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (unsigned i = 0; i < kSymbolCount; ++i)
        p.drawImage(static_cast<int>(i) * size.width(), 0, DrawSymbolImage(SymbolCommandToChar(viewcmd::kFirstSymbolCommand + i), size));
    return image;
}

QImage DrawCursor(const char* label)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An hourglass with the engine's letter beside it.
    QPainterPath glass;
    // The outline passes the waist at (11, 12) twice, which makes two triangles tip to tip.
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
    // The label is centred in the lower right corner, 16 by 14 pixels. An empty one leaves the
    // plain hourglass.
    p.drawText(QRectF(16, 18, 16, 14), Qt::AlignCenter, QString::fromUtf8(label));
    return image;
}

// The pictures of the built-in picture lists (bitmaps 11800 to 11835):
// 16 by 16, one per state of the list (closed and open notes, unchecked
// and checked boxes), the others a coloured badge with a sign.
void SignBadge(QPainter& p, const QColor& fill, const char* sign, bool round = false)
{
    // The grid of these pictures is 16 by 16, so (8, 8) is the middle of both badge and sign. An
    // empty sign leaves a bare badge to draw on.
    p.setPen(QPen(kInk, 1));
    p.setBrush(fill);
    if (round) p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    else p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
    Text(p, QRectF(4.5, 4, 7, 8), QString::fromUtf8(sign), Face(QStringLiteral("DejaVu Sans"), true), kPaper);
}

void Note(QPainter& p, bool open)
{
    const QColor paper(0xFF, 0xE8, 0x7C);
    Page(p, QRectF(2.5, 1.5, 11, 13), paper);
    if (!open) return;
    for (double y : {5.5, 8.0, 10.5}) p.fillRect(QRectF(4.5, y, 7, 1), kInk);
}

void Bubble(QPainter& p, bool open)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
    bubble.moveTo(4, 11.5);
    bubble.lineTo(3.5, 14.5);
    bubble.lineTo(7.5, 11.5);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xDD, 0xEE, 0xFF));
    // Body and tail meet along y 11.5; simplified merges them, so that the pen draws one outline
    // round both.
    p.drawPath(bubble.simplified());
    if (!open) return;
    p.setBrush(kInk);
    for (double x : {4.5, 8.0, 11.5}) p.drawEllipse(QPointF(x, 7), 0.9, 0.9);
}

// Two flags give four states: ids 11822 to 11825 are the square and then the round box, each
// unchecked and then checked.
void Box(QPainter& p, bool round, bool checked)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    if (round) p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    else p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (!checked) return;
    p.setBrush(kInk);
    if (round) {
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        return;
    }
    QPainterPath tick;
    tick.moveTo(4.5, 8);
    tick.lineTo(7, 10.5);
    tick.lineTo(11.5, 5);
    // The tick is an open path; with the ink brush still set, drawPath would fill it to a
    // triangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 1.8));
    p.drawPath(tick);
}

// Returns an empty function for an id without a picture, such as 11819, and calling that would
// throw. The caller must test the result first, as main does.
Picture ListPicture(int id)
{
    const QColor blue(0x2F, 0x6D, 0xB5), amber(0xE0, 0x9A, 0x1A), red(0xC0, 0x39, 0x2B), green(0x2E, 0x8B, 0x57), grey(0x6C, 0x75, 0x7D),
        violet(0x7D, 0x4C, 0xA5);
    switch (id) {
    case 11800: return [](QPainter& p) { Note(p, false); };
    case 11801: return [](QPainter& p) { Note(p, true); };
    case 11802: return [](QPainter& p) { Bubble(p, false); };
    case 11803: return [](QPainter& p) { Bubble(p, true); };
    case 11804: return [=](QPainter& p) { SignBadge(p, blue, "i", true); };
    case 11805: return [=](QPainter& p) { SignBadge(p, amber, "!"); };
    case 11806: return [=](QPainter& p) { SignBadge(p, blue, "?", true); };
    case 11807: return [=](QPainter& p) { SignBadge(p, amber, "\u2600", true); };
    case 11808: return [=](QPainter& p) { SignBadge(p, green, "\u2713"); };
    case 11809: return [=](QPainter& p) { SignBadge(p, red, "\u2717"); };
    case 11810: return [=](QPainter& p) { SignBadge(p, amber, "\u2605"); };
    case 11811: return [=](QPainter& p) { SignBadge(p, red, "\u2691"); };
    case 11812: return [=](QPainter& p) { SignBadge(p, red, "\u25CF", true); };
    case 11813: return [=](QPainter& p) { SignBadge(p, grey, "#"); };
    case 11814: return [=](QPainter& p) { SignBadge(p, blue, "\u21AA"); };
    case 11815: return [=](QPainter& p) { SignBadge(p, violet, "\u2261"); };
    case 11816: return [=](QPainter& p) { SignBadge(p, grey, "\u270F"); };
    case 11817:
        return [=](QPainter& p) {
            // The empty sign gives a bare disc, and two hands from its centre make a clock.
            SignBadge(p, blue, "", true);
            p.setPen(QPen(kPaper, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
            p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
        };
    case 11818: return [=](QPainter& p) { SignBadge(p, grey, "\u2709"); };
    case 11820: return [=](QPainter& p) { SignBadge(p, green, "\u2192"); };
    case 11821: return [=](QPainter& p) { SignBadge(p, green, "\u2190"); };
    case 11822: return [](QPainter& p) { Box(p, false, false); };
    case 11823: return [](QPainter& p) { Box(p, false, true); };
    case 11824: return [](QPainter& p) { Box(p, true, false); };
    case 11825: return [](QPainter& p) { Box(p, true, true); };
    case 11826: return [=](QPainter& p) { SignBadge(p, green, "\u2191"); };
    case 11827: return [=](QPainter& p) { SignBadge(p, green, "\u2193"); };
    case 11828: return [=](QPainter& p) { SignBadge(p, blue, "+", true); };
    case 11829: return [=](QPainter& p) { SignBadge(p, blue, "\u2212", true); };
    case 11830: return [=](QPainter& p) { SignBadge(p, violet, "\u2302"); };
    case 11831: return [=](QPainter& p) { SignBadge(p, grey, "\u2315"); };
    case 11832: return [=](QPainter& p) { SignBadge(p, grey, "P"); };
    case 11833: return [=](QPainter& p) { SignBadge(p, violet, "\u2193"); };
    case 11834: return [=](QPainter& p) { SignBadge(p, blue, "?"); };
    case 11835: return [=](QPainter& p) { SignBadge(p, red, "\u25A0", true); };
    default: break;
    }
    return {};
}

QImage DrawListPicture(int id)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The id must be one that has a picture, as there is no check here. No scale is set, since
    // grid and image are both 16 by 16.
    ListPicture(id)(p);
    return image;
}

}  // namespace

// The picture of the splash window: the product's name on a plain ground
// with a formula, 360 by 180.
QImage DrawSplash()
{
    QImage image(360, 180, QImage::Format_RGB32);
    image.fill(QColor(248, 246, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 80, 120), 3));
    // The pen is centred on the rectangle's edge, so the rectangle is drawn in a little; on the
    // border itself the outer half of the line would be cut off.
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
    // The text is spelled as UTF-8 bytes. A hex escape takes in all hex digits after it, so the
    // space before dx also ends the escape; a d right behind it would be read as part of the
    // number.
    painter.drawText(QRect(0, 95, 360, 40), Qt::AlignCenter,
                     QString::fromUtf8("\xe2\x88\xab\xe2\x82\x80\xc2\xb9 x\xc2\xb2 dx = \xe2\x85\x93"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(12);
    painter.setFont(small);
    painter.drawText(QRect(0, 145, 360, 20), Qt::AlignCenter, QStringLiteral("Version 5.50"));
    return image;
}

// The delimiters of the bracket and fraction dialogs' palettes (bitmaps
// 10500 + i for delimiter i): black on white, 14 by 24; delimiter 11 is
// the empty one.
QImage DrawDelimiter(int index)
{
    // The position in the table is the delimiter's index, 0 to 22, which is not checked here. The
    // zero at index 11 stands for no character, and its image stays white.
    static const char16_t kChars[23] = {u'(',   u'[',   u'{',   0x27E8, 0x230A, 0x2308, u'|',   0x2016, u'/', u'\\', 0x2195, 0,
                                        0x21D5, 0x2191, 0x21D1, 0x2193, 0x21D3, 0x2309, 0x230B, 0x27E9, u'}', u']',  u')'};
    QImage image(14, 24, QImage::Format_RGB32);
    image.fill(kPaper);
    if (kChars[index] == 0) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Characters from the arrow block get a box 10 wide instead of 8, about the same centre, x 7:
    // 0x2195 counts as an arrow, 0x2308 lies past the block.
    const bool arrow = kChars[index] >= 0x2190 && kChars[index] <= 0x21FF;
    Text(p, arrow ? QRectF(2, 2, 10, 20) : QRectF(3, 2, 8, 20), QString(QChar(kChars[index])), Face(QStringLiteral("Latin Modern Math")),
         Qt::black);
    return image;
}

// The accents of the accent dialog's palettes (bitmaps 10650 + index): a
// letter with the combining mark, black on white, 14 by 24.
QImage DrawAccent(int index)
{
    // These are combining marks, which belong to the letter before them. The entries at 11 and 12
    // just hold their places in the numbering, since those two accents return before the table is
    // read.
    static const char16_t kMarks[18] = {0x0302, 0x030C, 0x0303, 0x0301, 0x0300, 0x0306, 0x0304, 0x030B, 0x030A,
                                        0x0307, 0x0308, 0x20DB, 0x20DC, 0x20D7, 0x0327, 0x0328, 0x0323, 0x0331};
    QImage image(14, 24, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 11 || index == 12) {
        // The fonts at hand have no three or four dots over a letter: drawn.
        Text(p, QRectF(2, 10, 10, 11), QStringLiteral("a"), Face(QStringLiteral("Latin Modern Roman")), Qt::black);
        const int dots = index == 11 ? 3 : 4;
        const double step = 10.0 / dots;
        // The 10 units over the letter are shared among the dots, each centred in its share: three
        // dots have their centres near 3.7, 7 and 10.3, four at 3.25, 5.75, 8.25 and 10.75.
        for (int i = 0; i < dots; ++i) p.fillRect(QRectF(2 + step * i + step / 2 - 0.75, 6, 1.5, 1.5), Qt::black);
        return image;
    }
    QString text = QStringLiteral("a");
    // The mark has to follow the letter to be set on it. Text then scales both as one, so the size
    // of the letter depends on how far the mark sticks out.
    text += QChar(kMarks[index]);
    Text(p, QRectF(1, 2, 12, 20), text, Face(QStringLiteral("Latin Modern Roman")), Qt::black);
    return image;
}

// The decorations of the decoration dialog's palette (bitmaps 10600 +
// index): a box standing for the formula with its mark over or under it, or
// framed; black on white, 22 by 24.
QImage DrawDecoration(int index)
{
    QImage image(22, 24, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(6, 8.5, 10, 7);
    QPen dotted(Qt::black, 1, Qt::DotLine);
    p.setPen(dotted);
    p.drawRect(box);
    p.setPen(QPen(Qt::black, 1.2));
    // Indexes 0 to 6 put the mark over the box and 7 to 11 under it, while 12 and 13 are frames.
    // Index 9 becomes mark 2 with y 20.5, a right arrow under the formula; the hat and the tilde,
    // 5 and 6, are drawn just over it.
    const bool under = index >= 7 && index <= 11;
    const double y = under ? 20.5 : 4.5;
    const int mark = under ? index - 7 : index;
    // x is the tip and dir the way it points, 1 right and -1 left: arrowHead(18, 1) draws from
    // (18, y) back to x 15.5, 2 units up and 2 down.
    const auto arrowHead = [&](double x, double dir) {
        p.drawLine(QPointF(x, y), QPointF(x - 2.5 * dir, y - 2));
        p.drawLine(QPointF(x, y), QPointF(x - 2.5 * dir, y + 2));
    };
    // Index 12 leaves 3.5 units at the sides of the dotted box and 4 above and below, index 13
    // leaves 1.5 and 2.
    if (index == 12 || index == 13) {
        // A frame with a margin, and one close to the formula.
        p.drawRect(index == 12 ? QRectF(2.5, 4.5, 17, 15) : QRectF(4.5, 6.5, 13, 11));
        return image;
    }
    // The marks in the order of the decoration codes: bar, left arrow,
    // right arrow, double arrow, brace, wide hat, wide tilde; the marks
    // under the formula repeat the first five.
    switch (mark) {
    case 0: p.drawLine(QPointF(5, y), QPointF(17, y)); break;
    case 1:
        p.drawLine(QPointF(4, y), QPointF(18, y));
        arrowHead(4, -1);
        break;
    case 2:
        p.drawLine(QPointF(4, y), QPointF(18, y));
        arrowHead(18, 1);
        break;
    case 3:
        p.drawLine(QPointF(4, y), QPointF(18, y));
        arrowHead(18, 1);
        arrowHead(4, -1);
        break;
    case 4: {
        // Over the box the brace has its ends at y 6.5, its bar at 4.5 and its point at 2.5; under
        // the box they are at 18.5, 20.5 and 22.5.
        const double s = under ? -1 : 1;  // the brace's point goes away from the formula
        QPainterPath brace(QPointF(4, y + 2 * s));
        brace.quadTo(QPointF(4, y), QPointF(7, y));
        brace.lineTo(QPointF(9.5, y));
        brace.quadTo(QPointF(11, y), QPointF(11, y - 2 * s));
        brace.quadTo(QPointF(11, y), QPointF(12.5, y));
        brace.lineTo(QPointF(15, y));
        brace.quadTo(QPointF(18, y), QPointF(18, y + 2 * s));
        p.drawPath(brace);
        break;
    }
    case 5: p.drawPolyline(QPolygonF({QPointF(5, y + 1.5), QPointF(11, y - 2), QPointF(17, y + 1.5)})); break;
    case 6: {
        QPainterPath tilde(QPointF(5, y + 1));
        // The first control point lies above both ends and the second below them, which gives a
        // crest and then a trough.
        tilde.cubicTo(QPointF(8, y - 3), QPointF(14, y + 3), QPointF(17, y - 1));
        p.drawPath(tilde);
        break;
    }
    default: break;
    }
    return image;
}

// Writes all pictures as PNG files into one folder, which must exist already, as saving an image
// does not create it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolbarart <output folder>\n");
        return 2;
    }
    // Must exist before the first font is used, and so before the drawing calls. On a machine
    // without a display it needs a platform such as offscreen.
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    bool ok = true;
    // The &= evaluates its right side even when ok is already false, so a failed save does not
    // keep the other pictures from being written; the exit status tells of it at the end. The
    // numbers 31 and 61 belong to the symbol strip and do not occur in kStrips.
    ok &= DrawSymbolStrip(QSize(16, 15)).save(QString::fromStdString(folder + "/bar31.png"));
    ok &= DrawSymbolStrip(QSize(24, 23)).save(QString::fromStdString(folder + "/bar61.png"));
    for (const Strip& strip : kStrips) {
        ok &= DrawStrip(strip.commands, 16, 15).save(QString::fromStdString(folder + "/bar" + std::to_string(strip.small) + ".png"));
        ok &= DrawStrip(strip.commands, 24, 23).save(QString::fromStdString(folder + "/bar" + std::to_string(strip.large) + ".png"));
    }
    ok &= DrawCursor("").save(QString::fromStdString(folder + "/cursor10501.png"));
    ok &= DrawCursor("M").save(QString::fromStdString(folder + "/cursor10504.png"));
    ok &= DrawCursor("U").save(QString::fromStdString(folder + "/cursor10505.png"));
    ok &= DrawSplash().save(QString::fromStdString(folder + "/splash91.png"));
    // The test skips ids without a picture, here 11819, and does not count them as a failure;
    // without it DrawListPicture would call an empty function.
    for (int id = 11800; id <= 11835; ++id)
        if (ListPicture(id)) ok &= DrawListPicture(id).save(QString::fromStdString(folder + "/list" + std::to_string(id) + ".png"));
    // The bound is the size of the table in DrawDelimiter, which does not check its index, so the
    // two have to change together. The same holds for the 18 marks of DrawAccent.
    for (int i = 0; i < 23; ++i)
        ok &= DrawDelimiter(i).save(QString::fromStdString(folder + "/delim" + std::to_string(10500 + i) + ".png"));
    for (int i = 0; i < 14; ++i)
        ok &= DrawDecoration(i).save(QString::fromStdString(folder + "/decor" + std::to_string(10600 + i) + ".png"));
    for (int i = 0; i < 18; ++i) ok &= DrawAccent(i).save(QString::fromStdString(folder + "/accent" + std::to_string(10650 + i) + ".png"));
    return ok ? 0 : 1;
}
