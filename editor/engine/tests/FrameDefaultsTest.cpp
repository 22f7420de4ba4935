// Frame defaults as placement letters and alignment bits.
#include <gtest/gtest.h>

#include "FrameDefaults.h"

namespace {

// Checks that placement settings supplied by a loader come out of FormatPlacement as letter
// strings and out of LoadAlignment as one bit mask. The loader lambda copies from a local struct
// it captures by reference, so assigning new values to that struct is enough to change what the
// next load delivers.
TEST(FrameDefaults, PlacementLettersAndAlignment)
{
    struct Stored {
        std::uint16_t vertical, wrap, floating;
        bool here, top, plotFlag, fromDocument;
    } stored{1, 3, 2, true, true, true, true};
    FrameDefaults::SetLoader([&](FrameDefaults& d, const DocumentSlots*) {
        d.verticalPlacement = stored.vertical;
        d.wrapPlacement = stored.wrap;
        d.floatPlacement = stored.floating;
        d.here = stored.here;
        d.top = stored.top;
        d.plotFlag1 = stored.plotFlag;
        return stored.fromDocument;
    });
    FrameDefaults defaults;
    EXPECT_EQ(defaults.plotNumber, 300);
    TextString text;
    defaults.FormatPlacement(nullptr, 1, text);
    EXPECT_STREQ(text.c_str(), "fbcsD");
    defaults.FormatPlacement(nullptr, 2, text);
    EXPECT_STREQ(text.c_str(), "dhtXw");
    defaults.FormatPlacement(nullptr, 3, text);
    EXPECT_STREQ(text.c_str(), "dhtXw");
    stored = {2, 4, 1, false, false, true, false};
    EXPECT_EQ(defaults.LoadAlignment(nullptr), 0x301A);
    // The installed loader refers to a local of this test, so it has to be removed before that
    // local goes out of scope.
    FrameDefaults::SetLoader(nullptr);
}

}  // namespace
