#include "DimenDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DrawFacade.h"
#include "TextDrawState.h"
#include "editor/requests/tests/DrawTestDoubles.h"
#include "platform/gdi/DeviceContext.h"

namespace {

constexpr DeviceKey kScreen = 0x1000;

// A view on an offscreen image whose text state selects 12 pt Times New
// Roman (served by Liberation Serif).
class DimenDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwp::EnsureGuiApplication();
        dc = lwp::DeviceContext::CreateRaster(200, 100, 96);
        ASSERT_TRUE(dc);
        view.record.dc = dc.get();
        view.record.resolution = 96 << 16;
        view.ownKey = kScreen;
        tags.defaultInts = {{5635, 12}, {5636, 400}, {5637, 0}, {5582, 0}};
        tags.defaultTexts = {{5559, "Times New Roman"}};
    }

    std::unique_ptr<lwp::DeviceContext> dc;
    FakeView view;
    DrawFacade facade{&view};
    FakeTags tags;
};

// Device units that a length in scaled points should take at a scale of
// logical units per big point (16.16): sp -> TeX points -> big points.
double ExpectedDevice(std::int32_t scaled, std::int32_t scale) { return scaled / 65536.0 * 7200.0 / 7227.0 * (scale / 65536.0); }

TEST_F(DimenDeviceTest, LengthsInEveryUnitGoToTheDeviceAndBack)
{
    struct Case {
        const char* text;
    };
    const Case cases[] = {{"1.5in"},    {"2.54cm"}, {"-7mm"}, {"3pc"},     {"10.25pt"}, {"72bp"},
                          {"655360sp"}, {"2cc"},    {"11dd"}, {"2truein"}, {"0pt"}};
    // At 100 % (16 logical units a point) and magnified to 250 %.
    for (const std::int32_t scale : {16 << 16, 40 << 16}) {
        view.record.scale = scale;
        TextDrawState state(&tags, &facade, kScreen);
        const DimenDevice device(state);
        // One device unit in scaled points, and a little for the rounding of
        // the facade's conversions.
        const double slack = 65536.0 * 7227.0 / 7200.0 / (scale / 65536.0) + 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.text << " at scale " << (scale >> 16));
            const DimenValue length(c.text, static_cast<int>(std::strlen(c.text)));
            ASSERT_EQ(length.Kind(), kDimenAbsolute);

            const std::int32_t onDevice = length.ToDevice(&device);
            EXPECT_NEAR(onDevice, ExpectedDevice(length.Value(), scale), 1.0);

            DimenValue back;
            back.SetFromDevice(onDevice, length.Unit(), &device);
            EXPECT_EQ(back.Unit(), length.Unit());
            EXPECT_EQ(back.HasTrueFlag(), length.HasTrueFlag());
            EXPECT_NEAR(back.Value(), length.Value(), slack);
        }
    }
}

TEST_F(DimenDeviceTest, FontRelativeUnitsUseTheLettersOfTheCurrentFont)
{
    view.record.scale = 16 << 16;
    TextDrawState state(&tags, &facade, kScreen);
    const DimenDevice device(state);

    const std::int32_t m = device.CharWidth(u'm');
    ASSERT_GT(state.Font(), 0);
    EXPECT_EQ(dc->ServedFace(state.Font()), "Liberation Serif");
    EXPECT_EQ(m, dc->MeasureText(state.Font(), u"m").width);
    const std::int32_t x = device.CharWidth(u'x');
    EXPECT_EQ(x, dc->MeasureText(state.Font(), u"x").width);
    EXPECT_NE(m, x);

    const DimenValue em("1.5em", 5);
    EXPECT_EQ(em.ToDevice(&device), std::lround(1.5 * m));
    const DimenValue ex("-2ex", 4);
    EXPECT_EQ(ex.ToDevice(&device), -2 * x);

    // Text selected at a larger size has wider letters.
    tags.defaultInts[5635] = 24;
    ASSERT_EQ(state.ApplyTextProps(0, 1, 0, nullptr, false), 24);
    EXPECT_EQ(device.CharWidth(u'm'), dc->MeasureText(state.Font(), u"m").width);
    EXPECT_GT(device.CharWidth(u'm'), m);
}

TEST_F(DimenDeviceTest, WithoutADeviceEverythingIsZero)
{
    view.record.scale = 16 << 16;
    view.record.dc = nullptr;
    TextDrawState state(&tags, &facade, kScreen);
    const DimenDevice device(state);
    EXPECT_EQ(device.CharWidth(u'm'), 0);
    const DimenValue em("1em", 3);
    EXPECT_EQ(em.ToDevice(&device), 0);

    TextDrawState bare(&tags, nullptr, kScreen);
    const DimenDevice none(bare);
    const DimenValue inch("1in", 3);
    EXPECT_EQ(inch.ToDevice(&none), 0);
    EXPECT_EQ(none.DeviceToScaled(100, false), 0);
}

}  // namespace
