/*
 * Checks metafile recording, playing, measuring and reading by rendering to small images and
 * comparing pixels. A scene is a function that draws on any painter, so the same drawing can go
 * straight to an image and also through a recorder and player, and the two results are compared.
 * Other tests assemble metafiles with the writer, or lay out raw record words by hand, to reach
 * extents, offsets and broken records that a recorder would not produce. Every played image starts
 * white, so white means nothing was drawn there.
 */
#include "platform/metafile/MetafilePlayer.h"
#include "platform/metafile/MetafileRecorder.h"

#include <climits>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace lwp;

// Googletest runs SetUp before the first test. Fonts in Qt need a running GUI application, and the
// text scene uses one.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureGuiApplication(); }
};
// The pointer itself is not read; initialising it registers the environment before the tests
// start. Googletest takes ownership, so nothing here deletes it.
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// All scenes are laid out for this 200 x 150 area; changing it also moves the pixel counts behind
// the tolerances below.
constexpr int kW = 200;
constexpr int kH = 150;

using Scene = std::function<void(QPainter&)>;

QImage Checker()
{
    QImage image(8, 6, QImage::Format_RGB32);
    // Pixels with an odd x + y are red and the others blue, so (0, 0) is blue and (1, 0) red. The
    // two differ by 180 in red, well above the threshold in Difference.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) image.setPixel(x, y, (x + y) % 2 ? qRgb(200, 30, 30) : qRgb(20, 20, 180));
    return image;
}

QImage Direct(const Scene& scene)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene(painter);
    return image;
}

Metafile Record(MetafileKind kind, const Scene& scene)
{
    MetafileRecorder recorder(kind, kW, kH, 96);
    QPainter painter(&recorder);
    scene(painter);
    // The painter must finish before Finish is called, so that all its drawing has reached the
    // recorder.
    painter.end();
    return recorder.Finish();
}

QImage Play(const Metafile& m, int w = kW, int h = kH, bool* ok = nullptr)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Maps the kW x kH window onto the whole w x h image, so a different size stretches the
    // picture. An enhanced metafile is also given the target rectangle.
    MetafilePlayer player(&painter, {8, {0, 0}, {kW, kH}, {0, 0}, {w, h}});
    const bool played = m.kind == MetafileKind::Enhanced ? PlayEnhancedMetafile(m, player, {0, 0, w, h}) : PlayMetafile(m, player);
    if (ok) *ok = played;
    return image;
}

// The share of pixels that differ by more than a small amount in a channel.
double Difference(const QImage& a, const QImage& b)
{
    // Images of unequal size count as wholly different, which also keeps the loop inside both
    // images.
    if (a.size() != b.size()) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // One channel off by more than 60 is enough to count the pixel; exactly 60 does not.
            // This lets slightly different edge shades pass.
            if (std::abs(qRed(p) - qRed(q)) > 60 || std::abs(qGreen(p) - qGreen(q)) > 60 || std::abs(qBlue(p) - qBlue(q)) > 60) ++differing;
        }
    // For 200 x 150 images the divisor is 30000, so a share of 0.01 means 300 pixels.
    return static_cast<double>(differing) / (a.width() * a.height());
}

struct SceneCase {
    const char* name;
    Scene scene;
};

// Each scene runs in both metafile kinds. It must change more than 1% of the white image, or the
// round trip test takes it for an empty picture.
const SceneCase kScenes[] = {
    {"shapes",
     [](QPainter& p) {
         p.setPen(QPen(Qt::black, 3));
         p.setBrush(QColor(0, 160, 0));
         p.drawRect(10, 10, 80, 50);
         p.setBrush(QColor(230, 200, 0));
         p.drawEllipse(QRect(100, 20, 80, 100));
         p.setBrush(Qt::NoBrush);
         p.setPen(QPen(Qt::red, 2));
         p.drawLine(5, 140, 195, 80);
     }},
    {"polygon and path",
     [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(20, 40, 200));
         const QPoint tri[] = {{20, 130}, {100, 20}, {180, 130}};
         p.drawPolygon(tri, 3);
         QPainterPath ring;
         ring.addEllipse(QRectF(60, 60, 80, 60));
         // The second ellipse lies inside the first. With the path's default odd-even filling it
         // becomes a hole through which the blue triangle shows.
         ring.addEllipse(QRectF(85, 75, 30, 30));
         p.setBrush(QColor(250, 120, 0));
         p.drawPath(ring);
     }},
    {"bitmap", [](QPainter& p) { p.drawImage(QRect(20, 15, 160, 120), Checker()); }},
    {"clipped",
     [](QPainter& p) {
         p.setClipRect(QRect(50, 40, 100, 70));
         p.fillRect(QRect(0, 0, kW, kH), QColor(120, 0, 120));
         p.setClipping(false);
         // This square lies wholly outside the earlier clip, so it shows only if lifting the clip
         // was recorded and played too.
         p.fillRect(QRect(0, 0, 20, 20), QColor(0, 120, 120));
     }},
    {"text",
     [](QPainter& p) {
         QFont font(QStringLiteral("Liberation Sans"));
         // A size in pixels, not points, keeps the text height independent of the resolution of
         // the recorder and of the image.
         font.setPixelSize(40);
         p.setFont(font);
         p.setPen(Qt::black);
         p.drawText(QPoint(20, 90), QStringLiteral("Metafile"));
     }},
};

TEST(MetafileRoundTrip, RecordedScenesPlayBackAsDrawn)
{
    for (const MetafileKind kind : {MetafileKind::Windows, MetafileKind::Enhanced})
        for (const SceneCase& c : kScenes) {
            SCOPED_TRACE(std::string(c.name) + (kind == MetafileKind::Windows ? " wmf" : " emf"));
            const Metafile m = Record(kind, c.scene);
            ASSERT_EQ(KindOfBits(m.bytes.data(), m.bytes.size()), kind);
            bool ok = false;
            const QImage played = Play(m, kW, kH, &ok);
            EXPECT_TRUE(ok);
            const QImage expected = Direct(c.scene);
            // Up to 3% of the pixels, 900 of 30000, may differ, which leaves room for edges and
            // glyphs rasterised differently.
            EXPECT_LT(Difference(played, expected), 0.03);
            // Something was drawn at all.
            EXPECT_GT(Difference(played, Direct([](QPainter&) {})), 0.01);
        }
}

TEST(MetafileRoundTrip, PlaysStretchedToAnotherSize)
{
    for (const MetafileKind kind : {MetafileKind::Windows, MetafileKind::Enhanced}) {
        const Metafile m = Record(kind, [](QPainter& p) { p.fillRect(QRect(0, 0, kW / 2, kH), Qt::blue); });
        const QImage played = Play(m, 2 * kW, kH);
        // Doubling the width moves the blue edge from x = 100 to x = 200. Pixel 190 is blue only
        // if the picture was stretched, and 210 must stay white; both keep 10 pixels away from the
        // edge to avoid rounding.
        EXPECT_EQ(played.pixel(kW - 10, kH / 2), qRgb(0, 0, 255));
        EXPECT_EQ(played.pixel(kW + 10, kH / 2), qRgb(255, 255, 255));
    }
}

TEST(MetafileHeader, EnhancedHeaderTellsFrameAndDevice)
{
    const Metafile m = Record(MetafileKind::Enhanced, [](QPainter& p) { p.drawLine(0, 0, 10, 10); });
    EmfHeader h;
    ASSERT_TRUE(ReadEmfHeader(m, h));
    EXPECT_EQ(h.totalBytes, m.bytes.size());
    // The frame is in hundredths of a millimetre, 2540 to the inch, and its right edge is
    // inclusive, hence the + 1. Here 2540 * 200 / 96 is 5291 with remainder 64, which rounds up to
    // 5292, so right is 5291.
    EXPECT_EQ(h.frame.right + 1, 2540 * kW / 96 + (2540 * kW % 96 >= 48 ? 1 : 0));
    EXPECT_EQ(h.deviceWidth, kW);
    Metafile copy;
    ASSERT_TRUE(MetafileFromBits(m.bytes.data(), m.bytes.size(), copy));
    EXPECT_EQ(copy.bytes, m.bytes);
    const Metafile w = Record(MetafileKind::Windows, [](QPainter& p) { p.drawLine(0, 0, 10, 10); });
    WmfHeader wh;
    ASSERT_TRUE(ReadWmfHeader(w, wh));
    // The Windows header counts its size in 16-bit words, the enhanced one in bytes.
    EXPECT_EQ(wh.sizeWords * 2, w.bytes.size());
}

// A Windows metafile built record by record.
struct Wmf {
    MetafileWriter w{MetafileKind::Windows};
    Metafile Done() { return w.Finish({}, {}, {}); }
};

TEST(MetafileMeasure, NotesTheLargestExtent)
{
    struct Case {
        const char* name;
        std::function<void(MetafileWriter&)> build;
        LPoint largest;
    };
    const Case cases[] = {
        {"window extent",
         [](MetafileWriter& w) {
             // The sign of an extent only tells the direction of an axis, so -300 is measured as
             // 300.
             w.SetWindowExt(400, -300);
             w.Rectangle({0, 0, 10, 10});
         },
         {400, 300}},
        {"viewport before window",
         [](MetafileWriter& w) {
             w.SetWindowExt(400, 300);
             // Once a viewport extent is set it is the one measured, although the window extent is
             // larger.
             w.SetViewportExt(40, 30);
             w.Rectangle({0, 0, 10, 10});
         },
         {40, 30}},
        {"largest of two",
         [](MetafileWriter& w) {
             w.SetWindowExt(100, 500);
             w.Rectangle({0, 0, 10, 10});
             // The maximum is kept for each axis on its own: 600 comes from this extent and 500
             // from the earlier one.
             w.SetWindowExt(600, 50);
             w.Rectangle({0, 0, 10, 10});
         },
         {600, 500}},
        {"clip rectangle as extent",
         [](MetafileWriter& w) {
             // Without any window or viewport extent the clip rectangle's size is taken: 210 - 10
             // by 120 - 20.
             w.IntersectClipRect({10, 20, 210, 120});
             w.Rectangle({0, 0, 10, 10});
         },
         {200, 100}},
        {"none",
         [](MetafileWriter& w) {
             // Shapes alone do not count as an extent, so the result stays zero.
             w.Rectangle({0, 0, 10, 10});
         },
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wmf wmf;
        c.build(wmf.w);
        MetafilePlayer measured;
        ASSERT_TRUE(MeasureMetafile(wmf.Done(), measured));
        EXPECT_EQ(measured.LargestExtent().x, c.largest.x);
        EXPECT_EQ(measured.LargestExtent().y, c.largest.y);
    }
}

TEST(MetafilePlay, OffsetModeShowsTheCroppedPart)
{
    // A 200 x 100 picture, left half red; played with the window on its
    // right half (offset 100) only white is seen, on its left half red.
    Wmf wmf;
    wmf.w.SetMapMode(8);
    wmf.w.SetWindowOrg(0, 0);
    wmf.w.SetWindowExt(200, 100);
    // Without an outline, only the brush colours pixels and the red ends at x = 100.
    wmf.w.SelectObject(wmf.w.NullPen());
    wmf.w.SelectObject(wmf.w.CreateBrush(0, Rgb(255, 0, 0)));
    wmf.w.Rectangle({0, 0, 100, 100});
    const Metafile m = wmf.Done();
    for (const int offset : {0, 100}) {
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The 100 x 100 window on a 50 x 50 image gives two units a pixel. Pixel 25 therefore
        // shows x = offset + 50: 50 is in the red half, 150 in the white one.
        MetafilePlayer player(&painter, {8, {offset, 0}, {100, 100}, {0, 0}, {50, 50}});
        player.SetOffsetMode({offset, 0}, {200, 100});
        ASSERT_TRUE(PlayMetafile(m, player));
        painter.end();
        EXPECT_EQ(image.pixel(25, 25), offset == 0 ? qRgb(255, 0, 0) : qRgb(255, 255, 255)) << offset;
    }
}

// Builds a Windows metafile from raw words. Each record starts with its length in words, as a
// 32-bit number with the low word first, then its function number and parameters; the lengths are
// written as given, so a test can make them lie.
std::vector<std::uint8_t> WmfBytes(const std::vector<std::vector<std::uint16_t>>& records, bool withEnd = true)
{
    std::vector<std::uint8_t> out;
    std::size_t words = 9;
    for (const auto& r : records) words += r.size();
    for (std::uint16_t v : {1, 9, 0x300}) PutU16(out, v);
    // The total is the 9-word header, the records and the 3-word end record: a single 7-word
    // record gives 19.
    PutU32(out, static_cast<std::uint32_t>(words + 3));
    PutU16(out, 4);
    PutU32(out, 100);
    PutU16(out, 0);
    for (const auto& r : records)
        for (std::uint16_t v : r) PutU16(out, v);
    if (withEnd) {
        PutU32(out, 3);
        PutU16(out, 0);
    }
    return out;
}

TEST(MetafilePlay, RefusesMalformedRecords)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint16_t>> records;
        // False where a length or count reaches outside its record or the file; true where the
        // records are well framed and the player can pass over content it cannot use.
        bool plays;
    };
    const Case cases[] = {
        {"escape 4115 dropped", {{7, 0, 0x0626, 4115, 4, 0x5050, 0x5050}, {7, 0, 0x041B, 10, 10, 0, 0}}, true},
        {"record past the end", {{200, 0, 0x041B, 10, 10, 0, 0}}, false},
        {"record shorter than its header", {{2, 0}}, false},
        {"polygon count past the record", {{6, 0, 0x0324, 30000, 1, 2}}, false},
        {"polypolygon counts past the record", {{8, 0, 0x0538, 2, 5000, 5000, 1, 1}}, false},
        {"text longer than the record", {{8, 0, 0x0521, 900, 0x4141, 0, 0}}, false},
        {"escape data past the record", {{6, 0, 0x0626, 4115, 400, 0}}, false},
        {"bitmap of 50000 x 50000 declared",
         {{31, 0, 0x0F43, 0x20, 0xCC, 0, 10, 10, 0, 0, 10, 10, 0, 0, 40, 0, 50000 & 0xFFFF, 0, 50000 & 0xFFFF,
           0,  1, 24,     0,    0,    0, 0,  0,  0, 0, 0,  0}},
         true},
        {"unknown objects selected", {{4, 0, 0x012D, 900}, {4, 0, 0x01F0, 65535}, {4, 0, 0x0127, 0x8000}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = WmfBytes(c.records);
        Metafile m;
        // The header is valid in every case, so loading must succeed and any refusal comes from
        // playing.
        ASSERT_TRUE(MetafileFromBits(bytes.data(), bytes.size(), m));
        bool ok = false;
        Play(m, 50, 50, &ok);
        EXPECT_EQ(ok, c.plays);
        MetafilePlayer measured;
        // The result is not checked; measuring broken records only has to return.
        MeasureMetafile(m, measured);
    }
}

TEST(MetafilePlay, SurvivesDeepSavesAndManyObjects)
{
    std::vector<std::vector<std::uint16_t>> records;
    for (int i = 0; i < 5000; ++i) records.push_back({3, 0, 0x001E});
    for (int i = 0; i < 3000; ++i) records.push_back({7, 0, 0x02FC, 0, 0x00FF, 0, 0});
    // 0xFFFF is -1 as a signed 16-bit level, which undoes the latest save, so these records match
    // the 5000 saves one for one.
    for (int i = 0; i < 5000; ++i) records.push_back({4, 0, 0x0127, 0xFFFF});
    records.push_back({7, 0, 0x041B, 10, 10, 0, 0});
    const auto bytes = WmfBytes(records);
    Metafile m;
    ASSERT_TRUE(MetafileFromBits(bytes.data(), bytes.size(), m));
    bool ok = false;
    Play(m, 20, 20, &ok);
    EXPECT_TRUE(ok);
}

TEST(MetafilePlay, RefusesMalformedEnhancedRecords)
{
    const Metafile good = Record(MetafileKind::Enhanced, [](QPainter& p) {
        p.setBrush(Qt::red);
        const QPoint tri[] = {{2, 2}, {30, 2}, {2, 30}};
        p.drawPolygon(tri, 3);
    });
    // Find the polygon record and make its count lie, then its size.
    const std::uint8_t* d = good.bytes.data();
    const std::size_t size = good.bytes.size();
    // Walks the records from the start: the type is at offset 0 and the size in bytes at 4. A size
    // below 8 ends the walk, since a size of 0 would never advance.
    std::size_t at = 0;
    while (at < size && ReadU32(d, size, at) != 3 && ReadU32(d, size, at + 4) >= 8) at += ReadU32(d, size, at + 4);
    ASSERT_LT(at, good.bytes.size());
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    // In the polygon record the count follows 8 bytes of type and size and 16 bytes of bounds,
    // hence offset 24. 0x7FFFFFF0 is a multiple of four, so it tests only the length, while 43
    // tests only the alignment.
    const Case cases[] = {
        {"point count past the record", at + 24, 0x10000000},
        {"record size past the end", at + 4, 0x7FFFFFF0},
        {"record size not whole longs", at + 4, 43},
        {"record size zero", at + 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Metafile bad = good;
        // Writes the value low byte first, as the file stores it: 43 becomes 2B 00 00 00. Each
        // case starts from a fresh copy, so only one field lies at a time.
        for (int i = 0; i < 4; ++i) bad.bytes[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        bool ok = true;
        Play(bad, 40, 40, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(MetafilePlay, ExtremeCoordinatesDrawNothingWrong)
{
    // Edges at the ends of the 32-bit range, a mapping that magnifies them
    // further, and a bitmap stretched over all of it: played onto an image
    // and re-recorded, nothing may overflow or fail.
    MetafileWriter w(MetafileKind::Enhanced);
    constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    w.SetMapMode(8);
    w.SetWindowExt(1, 1);
    // With a window extent of 1, one unit becomes about 2^31 pixels. A coordinate at the end of
    // the range then maps to about 2^62, and the box is 2^32 - 1 units wide, so neither fits in 32
    // bits.
    w.SetViewportExt(kMax, kMin);
    w.SelectObject(w.CreatePen(0, kMax, 0));
    w.SelectObject(w.CreateBrush(0, 0x0000FF));
    w.IntersectClipRect({kMin, kMin, kMax, kMax});
    w.Rectangle({kMin, kMin, kMax, kMax});
    // The corners are swapped on purpose, so right is less than left and bottom less than top.
    w.Ellipse({kMax, kMax, kMin, kMin});
    w.StretchDib({kMin, kMin, kMax, kMax}, {0, 0, 8, 6}, Checker());
    w.Polygon({{kMin, kMax}, {kMax, kMin}, {0, 0}});
    const Metafile m = w.Finish({0, 0, 1000, 1000}, {100, 100}, {10000, 10000});
    bool ok = false;
    Play(m, 30, 30, &ok);
    EXPECT_TRUE(ok);
    for (const MetafileKind kind : {MetafileKind::Windows, MetafileKind::Enhanced}) {
        MetafileRecorder recorder(kind, 30, 30, 96);
        {
            // The inner block destroys the player and then the painter, which ends the recording
            // before Finish is called.
            QPainter painter(&recorder);
            MetafilePlayer player(&painter);
            EXPECT_TRUE(PlayEnhancedMetafile(m, player, {0, 0, 30, 30}));
        }
        Play(recorder.Finish(), 30, 30, &ok);
        EXPECT_TRUE(ok);
    }
}

}  // namespace
