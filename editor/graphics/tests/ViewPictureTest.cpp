// Pictures of frames the view draws itself: made only while the view can
// compute, sized from the frame, replaced by what the view answers with,
// and redrawn into a graphic's file.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "ConverterFixture.h"
#include "DrawnColour.h"
#include "ViewPicture.h"
#include "platform/metafile/MetafileRecorder.h"

namespace {

// A view that fills the frame with one colour, or answers with a finished
// metafile or a picture file of another colour.
class PaintingView : public ViewPictureView {
public:
    bool compute = true;
    bool screen = false;
    std::int32_t lpx = 96, lpy = 96, magnification = 100;
    QColor colour = QColor(200, 30, 60);
    ViewPictureResult answer;
    int draws = 0;
    QSize deviceSize;

    // MakeViewPicture asks this before drawing; when it is false, DrawGraphicObject is not called.
    bool CanCompute() const override { return compute; }
    std::int32_t LogPixelsX() const override { return lpx; }
    std::int32_t LogPixelsY() const override { return lpy; }
    std::int32_t Magnification() const override { return magnification; }
    bool IsScreen() const override { return screen; }
    const QPaintDevice* Window() const override { return window; }
    const QPaintDevice* window = nullptr;
    // Paints its colour even when it also hands back an answer, so a test can tell by colour which
    // of the two was kept. The answer is copied out and stays in place for the next call. The
    // painter ends on return, before the caller finishes the recording.
    bool DrawGraphicObject(const ViewPictureFrame&, std::uint32_t, QPaintDevice& device, ViewPictureResult& result) override
    {
        ++draws;
        deviceSize = QSize(device.width(), device.height());
        QPainter painter(&device);
        painter.fillRect(QRect(0, 0, device.width(), device.height()), colour);
        result = answer;
        return true;
    }
};

class ViewPictures : public ConverterFixture {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // The colour the graphic draws at the centre of a raster.
    lwp::Colour Drawn(std::int32_t handle)
    {
        // The 192 logical units of the target are a sixth of an inch at 1152 to the inch, which is
        // 16 pixels at 96 per inch. The picture therefore fills the raster and pixel (8, 8) is its
        // centre.
        auto dc = lwp::DeviceContext::CreateRaster(16, 16, 96);
        lwp::Colour colour = 0;
        EXPECT_TRUE(service_->DrawGraphic(handle, *dc, {0, 0, 192, 192}, {0, 0, 192, 192}));
        EXPECT_TRUE(dc->PixelAt(8, 8, colour));
        return colour;
    }
    // A frame of one inch by half an inch.
    const ViewPictureFrame frame_{nullptr, 1152, 576};
};

TEST_F(ViewPictures, TheFrameIsRecordedAtItsSizeOnlyWhileTheViewCanCompute)
{
    struct Case {
        bool compute;
        int flags;
        std::int32_t lpx, lpy, magnification;
        bool made;
        std::int32_t extentX, extentY;
    };
    // The frame is one inch by half an inch, so 2540 by 1270 hundredths of a millimetre at 96
    // pixels per inch and 100 percent. Magnification 200 halves both extents, and 192 pixels per
    // inch across halves only the width. With flags 0 the view still draws, but no handle and no
    // entry result.
    const Case cases[] = {
        {true, 1, 96, 96, 100, true, 2540, 1270},  {true, 1, 96, 96, 200, true, 1270, 635},  // the magnification taken out
        {true, 1, 192, 96, 100, true, 1270, 1270},  // pixels twice as dense across
        {false, 1, 96, 96, 100, false, 0, 0},  // no engine: nothing drawn
        {true, 0, 96, 96, 100, false, 0, 0},  // drawn, nothing kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compute << c.flags << " " << c.lpx << " " << c.magnification);
        PaintingView view;
        view.compute = c.compute;
        view.lpx = c.lpx;
        view.lpy = c.lpy;
        view.magnification = c.magnification;
        const std::int32_t h = service_->MakeViewPicture(view, frame_, 0, c.flags);
        EXPECT_EQ(view.draws, c.compute ? 1 : 0);
        ASSERT_EQ(h != 0, c.made);
        // The count is exact because each case that makes a graphic releases it at the end,
        // leaving no entry behind for the next.
        EXPECT_EQ(service_->EntryCount(), c.made ? 1u : 0u);
        if (!c.made) continue;
        const GraphicEntry& entry = *service_->Entry(h);
        EXPECT_EQ(entry.useCounts[0], 1);
        // Of the three bits looked at, 0x100 and 0x200 must be set and 0x10000 clear.
        EXPECT_EQ(entry.stateFlags & 0x10300, 0x300u);
        const PictureRecord& picture = *entry.picture;
        // Map mode 8 is the anisotropic one, where each axis has its own scale, as the case with a
        // denser x axis needs.
        EXPECT_EQ(picture.mapMode, 8u);
        EXPECT_EQ(picture.unitsX, 2540);
        EXPECT_EQ(picture.extentX, c.extentX);
        EXPECT_EQ(picture.extentY, c.extentY);
        // The device handed to the view is as many pixels wide and high as the picture has units,
        // so the view draws in hundredths of a millimetre.
        EXPECT_EQ(view.deviceSize, QSize(c.extentX, c.extentY));
        ASSERT_TRUE(picture.HasMetafile());
        EXPECT_EQ(Drawn(h), lwp::Rgb(200, 30, 60));
        service_->ReleaseGraphic(h, 0);
    }
}

TEST_F(ViewPictures, WhatTheViewAnswersWithTakesTheRecordingsPlace)
{
    // A finished metafile of 96 units to the inch.
    lwp::MetafileRecorder finished(lwp::MetafileKind::Windows, 48, 24, 96);
    {
        // The painter lives in its own block because it must end before Finish closes the
        // recording.
        QPainter painter(&finished);
        painter.fillRect(QRect(0, 0, 48, 24), QColor(20, 40, 220));
    }
    ViewPictureResult metafile;
    metafile.kind = 1;
    metafile.metafile = finished.Finish();
    metafile.box = {0, 0, 48, 24};
    metafile.unitsPerInch = 96;
    // A picture file the view wrote.
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(qRgb(20, 180, 40));
    ASSERT_TRUE(image.save(QString::fromStdString(Path("plot.png"))));
    ViewPictureResult file;
    file.kind = 2;
    file.path = FileSpec(TextString(Path("plot.png").c_str()));
    // A copy of the good answer with only the path changed, so the missing file is the sole
    // difference.
    ViewPictureResult missing = file;
    missing.path = FileSpec(TextString(Path("gone.png").c_str()));

    PaintingView view;
    view.answer = metafile;
    std::int32_t h = service_->MakeViewPicture(view, frame_, 0, 1);
    ASSERT_NE(h, 0);
    // The size and units are those of the answer, 48 at 96 to the inch, and not the 2540 to the
    // inch of a recording.
    EXPECT_EQ(service_->Entry(h)->picture->extentX, 48);
    EXPECT_EQ(service_->Entry(h)->picture->unitsY, 96);
    EXPECT_EQ(Drawn(h), lwp::Rgb(20, 40, 220));
    service_->ReleaseGraphic(h, 0);

    view.answer = file;
    h = service_->MakeViewPicture(view, frame_, 0, 1);
    ASSERT_NE(h, 0);
    // This reference is good only until the graphic is released below.
    const GraphicEntry& entry = *service_->Entry(h);
    // The full path is kept as the source, while the file name is stored without its folder. There
    // is no target, as nothing has been written yet.
    EXPECT_EQ(entry.sourcePath, Path("plot.png"));
    EXPECT_EQ(entry.targetFile, nullptr);
    EXPECT_EQ(entry.fileName, TextString("plot.png"));
    EXPECT_EQ(Drawn(h), lwp::Rgb(20, 180, 40));
    service_->ReleaseGraphic(h, 0);

    // A file that is not there gives no graphic.
    view.answer = missing;
    // The view has drawn its frame here too, but that recording does not stand in for the missing
    // file.
    EXPECT_EQ(service_->MakeViewPicture(view, frame_, 0, 1), 0);
    EXPECT_EQ(service_->EntryCount(), 0u);
}

TEST_F(ViewPictures, ARefreshRedrawsIntoTheTargetAndLeavesOtherUsersTheirPicture)
{
    std::vector<std::uint16_t> status;
    service_->SetStatusHook([&](std::uint16_t message) { status.push_back(message); });
    PaintingView view;
    view.screen = true;
    const std::int32_t first = service_->MakeViewPicture(view, frame_, 0, 1);
    ASSERT_NE(first, 0);
    // Checked straight after the first picture, before later calls can add messages of their own.
    // For a view on the screen, 4097 is sent and then 0.
    EXPECT_EQ(status, (std::vector<std::uint16_t>{4097, 0}));
    // A QImage is a paint device, so it can serve as the window. The first picture was made with a
    // null window.
    const QImage window(120, 80, QImage::Format_RGB32);
    view.window = &window;
    struct Case {
        const char* target;
        bool shared;
    };
    const Case cases[] = {{"plot.wmf", true}, {"plot.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::int32_t h = service_->MakeViewPicture(view, frame_, 0, 1);
        // The second use makes the graphic shared, which decides below whether the refresh may
        // change it in place.
        if (c.shared) service_->AddUse(h, 0);
        const std::int32_t before = h;
        view.colour = QColor(250, 200, 0);
        // The handle is passed by reference and may come back changed. A shared graphic keeps its
        // picture under the old handle and the caller gets a new one; a graphic with one use is
        // redrawn under the same handle.
        ASSERT_TRUE(service_->RefreshViewPicture(h, view, frame_, 0, 1, 0, FileSpec(TextString(Path(c.target).c_str()))));
        EXPECT_EQ(h != before, c.shared);
        EXPECT_EQ(service_->Entry(h)->targetPath, Path(c.target));
        EXPECT_EQ(service_->Entry(h)->sourceFile, nullptr);
        EXPECT_EQ(Drawn(h), lwp::Rgb(250, 200, 0));
        // The written file holds the new drawing.
        lwp::Colour colour = 0;
        ASSERT_TRUE(DrawnColour(*service_, Path(c.target), colour));
        EXPECT_EQ(colour, lwp::Rgb(250, 200, 0));
        if (c.shared) { EXPECT_EQ(Drawn(before), lwp::Rgb(200, 30, 60)); }
        // The next picture must start in the old colour. Otherwise it would already look
        // refreshed, and the colour checks would pass without any redrawing.
        view.colour = QColor(200, 30, 60);
    }
}

}  // namespace
