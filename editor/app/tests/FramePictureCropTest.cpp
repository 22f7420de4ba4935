// A picture frame whose crop shows next to nothing of its picture (dragged
// to a sliver, or read so from a file) still draws what the crop centres
// on, magnified as far as the drawing coordinates reach, instead of
// coordinates beyond their range (the picture came out as one blend of
// its colours).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include "DocumentWindowFixture.h"

namespace {

class FramePictureCrop : public app_test::DocumentWindows {
protected:
    // A picture whose left half is red and right half blue, in a frame
    // with that crop.
    LumenwriteView* OpenCropped(const std::string& crop)
    {
        const std::string picture = documents_ + "/halves.png";
        QImage halves(60, 40, QImage::Format_RGB32);
        halves.fill(QColor(220, 0, 0));
        QPainter(&halves).fillRect(30, 0, 30, 40, QColor(0, 0, 220));
        if (!halves.save(QString::fromStdString(picture))) return nullptr;
        return StartShown(WriteDocument(
            "picture.tex", "Before.\n\n\\FRAME{itbpF}{2in}{1.3333in}{0pt}{}{}{}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
                           "display \"PICT\";valid_file \"F\";width 2in;height 1.3333in;depth 0pt;" +
                               crop + "filename '" + picture + "';}}\n\nAfter.\n"));
    }
    struct Counts {
        int red = 0, blue = 0;
    };
    static Counts Count(LumenwriteView& view)
    {
        const QImage shown = view.grab().toImage();
        Counts counts;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                counts.red += pixel == qRgb(220, 0, 0) ? 1 : 0;
                counts.blue += pixel == qRgb(0, 0, 220) ? 1 : 0;
            }
        return counts;
    }
};

TEST_F(FramePictureCrop, ASliverCropShowsWhereItCentresMagnified)
{
    struct Case {
        const char* name;
        std::string crop;
        bool red, blue;
    };
    const Case cases[] = {
        // The uncropped picture: both halves.
        {"whole", "", true, true},
        // A sliver at the middle: both colours meet in the frame's middle.
        {"sliver at the middle", "cropleft \"0.4999999999\";cropright \"0.5000000001\";", true, true},
        // A sliver inside the left half: red only.
        {"sliver at a quarter", "cropleft \"0.25\";cropright \"0.2500000001\";", true, false},
        // No width at all, inside the right half: blue only.
        {"no width at three quarters", "cropleft \"0.75\";cropright \"0.75\";", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumenwriteView* view = OpenCropped(c.crop);
        ASSERT_NE(view, nullptr);
        const Counts counts = Count(*view);
        EXPECT_EQ(counts.red > 500, c.red) << counts.red;
        EXPECT_EQ(counts.blue > 500, c.blue) << counts.blue;
        app_.reset();
        QApplication::processEvents();
    }
}

}  // namespace
