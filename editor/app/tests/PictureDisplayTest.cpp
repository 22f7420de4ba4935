// The picture display of dialogs: it takes its placeholder's place, shows
// the object's picture at its top left and scrolls a picture larger than
// itself over the excess in five line steps.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "AppResources.h"
#include "AppTestSupport.h"
#include "PictureDisplay.h"
#include "PictureSet.h"
#include "platform/res/Resources.h"

namespace {

// Puts a CPictureDisplay in place of a label and checks its geometry, pixels and scroll positions.
// The fixture makes a two-coloured bitmap, a PictureSet over it and a shown owner window with the
// placeholder. Picture turns pixel sizes into the twips that Attach and SetObject take. The
// colours tell which part of the picture is in view, and the owner with its controls must go
// before the picture set they point to.
constexpr unsigned kPlaceholder = 6200;
constexpr int kTwipsPerPixel = 15;

// A PNG red on its left half, blue on its right.
std::vector<unsigned char> TwoHalves(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 0));
    // Columns from width / 2 on turn blue: of 40 columns, 0 to 19 stay red and 20 to 39 are blue.
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

class PictureDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_test::Qt();
        module_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle({{lwp::kResTypeBitmap, 11800, TwoHalves(40, 20)}}));
        ASSERT_NE(module_, nullptr);
        SetAppResourceHandle(module_.get());
        pictures_ = std::make_unique<PictureSet>(cache_, nullptr, PictureKey::Resource(11800));
        owner_ = std::make_unique<QWidget>();
        owner_->resize(200, 120);
        auto* placeholder = new QLabel(owner_.get());
        placeholder->setObjectName(QString::number(kPlaceholder));
        placeholder->setGeometry(10, 10, 100, 60);
        // Qt calls a child visible only when its window is shown, so the visibility checks in the
        // tests depend on this.
        owner_->show();
    }
    void TearDown() override
    {
        // The control is a child of the owner and was handed a plain pointer to the picture set,
        // so it is destroyed here while the set still lives.
        owner_.reset();
        SetAppResourceHandle(nullptr);
    }
    // A picture of the pixel size (height above the baseline, depth below).
    CPictureDisplay::Shown Picture(int width, int height, int depth) const
    {
        // 40 pixels become 600 twips. Height and depth are passed apart, and the control adds
        // them: 15 and 5 give a picture 20 pixels high.
        return {pictures_.get(), width * kTwipsPerPixel, height * kTwipsPerPixel, depth * kTwipsPerPixel};
    }
    // The mask drops the alpha byte. A QRgb has red in the high byte, so red reads FF0000 here,
    // the reverse of a device Colour.
    static QRgb Pixel(CPictureDisplay& control, int x, int y) { return control.viewport()->grab().toImage().pixel(x, y) & 0xFFFFFF; }

    std::unique_ptr<lwp::ResModule> module_;
    // Declared before pictures_ and so destroyed after it, because the set gives its references
    // back to this cache.
    PictureCache cache_;
    std::unique_ptr<PictureSet> pictures_;
    std::unique_ptr<QWidget> owner_;
};

TEST_F(PictureDisplayTest, TakesThePlaceholdersPlaceAndShowsASmallPictureUnscrolled)
{
    CPictureDisplay* control = CPictureDisplay::Attach(owner_.get(), kPlaceholder, Picture(40, 15, 5));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(owner_->findChild<QWidget*>(QString::number(kPlaceholder)), control);
    EXPECT_EQ(control->geometry(), QRect(10, 10, 100, 60));
    // The label is hidden, not deleted, and the lookup by name above finds the control in its
    // stead.
    EXPECT_FALSE(owner_->findChild<QLabel*>()->isVisible());
    EXPECT_EQ(control->PictureWidth(), 40);
    EXPECT_EQ(control->PictureHeight(), 20);
    EXPECT_FALSE(control->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(control->verticalScrollBar()->isVisible());
    EXPECT_EQ(control->Step(true), 0);
    control->Scroll(true, CPictureDisplay::kLineOn);
    control->Scroll(false, CPictureDisplay::kToEnd);
    EXPECT_EQ(control->Position(true), 0);
    EXPECT_EQ(control->Position(false), 0);
    EXPECT_EQ(Pixel(*control, 1, 1), 0xFF0000u) << "the picture sits at the top left";
    EXPECT_EQ(Pixel(*control, 60, 40), 0xFFFFFFu);
    EXPECT_EQ(CPictureDisplay::Attach(owner_.get(), 6999, Picture(40, 15, 5)), nullptr);
}

// 103 pixels wider than the control: a step of 21 reaches the end in five.
TEST_F(PictureDisplayTest, AWiderPictureScrollsOverItsExcessInFiveSteps)
{
    CPictureDisplay* control = CPictureDisplay::Attach(owner_.get(), kPlaceholder, Picture(203, 30, 10));
    ASSERT_NE(control, nullptr);
    // The excess is 203 - 100 = 103, and a fifth of it, 20.6, goes up to 21. Five steps would make
    // 105, so the last one is cut to 103.
    EXPECT_EQ(control->Step(true), 21);
    EXPECT_TRUE(control->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(control->verticalScrollBar()->isVisible()) << "the picture is not taller than the control";
    const QRgb left = Pixel(*control, 1, 1);
    EXPECT_EQ(left, 0xFF0000u);
    struct Step {
        bool horizontal;
        CPictureDisplay::Code code;
        int thumb;
        int position;
        // The bar runs from 0 to 100 whatever the excess: position 42 of 103 is 40.8 percent and
        // shows as 41. The thumb goes the other way, 50 percent of 103 being 51.5, which becomes
        // 52. A page moves 84, four line steps, and going back from 82 stops at 0.
        int bar;
    } steps[] = {
        {true, CPictureDisplay::kLineOn, 0, 21, 20},   {true, CPictureDisplay::kLineOn, 0, 42, 41},
        {true, CPictureDisplay::kLineOn, 0, 63, 61},   {true, CPictureDisplay::kLineOn, 0, 84, 82},
        {true, CPictureDisplay::kLineOn, 0, 103, 100}, {true, CPictureDisplay::kLineOn, 0, 103, 100},
        {false, CPictureDisplay::kLineOn, 0, 0, 0},    {true, CPictureDisplay::kLineBack, 0, 82, 80},
        {true, CPictureDisplay::kPageBack, 0, 0, 0},   {true, CPictureDisplay::kPageOn, 0, 84, 82},
        {true, CPictureDisplay::kThumb, 50, 52, 50},   {true, CPictureDisplay::kToStart, 0, 0, 0},
        {true, CPictureDisplay::kToEnd, 0, 103, 100},
    };
    for (const Step& s : steps) {
        control->Scroll(s.horizontal, s.code, s.thumb);
        EXPECT_EQ(control->Position(s.horizontal), s.position) << "code " << s.code;
        QScrollBar* bar = s.horizontal ? control->horizontalScrollBar() : control->verticalScrollBar();
        EXPECT_EQ(bar->value(), s.bar) << "code " << s.code;
    }
    // At position 103 the control's column 1 shows picture column 104, past the middle of 203,
    // hence blue.
    EXPECT_EQ(Pixel(*control, 1, 1), 0x0000FFu) << "scrolled to the end the right half shows";

    // A smaller picture while scrolled: the position stays inside its range.
    control->SetObject(Picture(150, 30, 10));
    // The excess is now 150 - 100 = 50, which makes the step 10 and pulls the position back from
    // 103 to 50.
    EXPECT_EQ(control->Step(true), 10);
    EXPECT_EQ(control->Position(true), 50);
    control->SetObject(Picture(40, 15, 5));
    EXPECT_EQ(control->Position(true), 0);
    EXPECT_FALSE(control->horizontalScrollBar()->isVisible());
    control->SetObject({});
    EXPECT_EQ(control->PictureWidth(), 0);
}

}  // namespace
