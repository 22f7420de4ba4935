// The view's input arithmetic: key numbers of Qt keys, pointer event
// words, units per pixel of a magnification and horizontal scrolling of the
// page area.
#include <gtest/gtest.h>

#include <Qt>

#include "KeyMap.h"
#include "ViewInput.h"

namespace {

using namespace viewinput;

TEST(ViewInputArithmetic, QtKeysGetTheEditorsKeyNumbers)
{
    struct Case {
        int qtKey;
        bool keypad;
        bool shift;
        char32_t typed;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {Qt::Key_Backspace, false, false, 0, 2},
        {Qt::Key_Backtab, false, true, 0, 3},
        {Qt::Key_Return, false, false, 0, 5},
        {Qt::Key_Escape, false, false, 0, 11},
        {Qt::Key_Space, false, false, ' ', 12},
        {Qt::Key_PageDown, false, false, 0, 14},
        {Qt::Key_Left, false, false, 0, 17},
        {Qt::Key_Delete, false, false, 0, 26},
        {Qt::Key_0, false, false, '0', 28},
        {Qt::Key_9, false, false, '9', 37},
        {Qt::Key_A, false, false, 'a', 38},
        {Qt::Key_Z, false, true, 'Z', 63},
        {Qt::Key_3, true, false, '3', 70},
        {Qt::Key_Asterisk, true, false, '*', 77},
        {Qt::Key_Slash, true, false, '/', 82},
        {Qt::Key_F1, false, false, 0, 83},
        {Qt::Key_F24, false, false, 0, 106},
        {Qt::Key_NumLock, false, false, 0, 107},
        {Qt::Key_AsciiTilde, false, true, '~', 109},
        {Qt::Key_Exclam, false, true, '!', 111},
        // A digit with Shift goes by what it types.
        {Qt::Key_1, false, true, '!', 111},
        {Qt::Key_Underscore, false, true, '_', 121},
        {Qt::Key_Backslash, false, false, '\\', 127},
        {Qt::Key_Question, false, true, '?', 140},
        {Qt::Key_Eacute, false, false, U'\u00e9', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyNumber(c.qtKey, c.keypad, c.shift, c.typed), c.expected) << std::hex << c.qtKey;
}

TEST(ViewInputArithmetic, PointerEventWords)
{
    EXPECT_EQ(PointerWord(kPress, true, false, false, false), 0x0102);
    EXPECT_EQ(PointerWord(kRelease, false, true, false, false), 0x0204);
    EXPECT_EQ(PointerWord(kDouble, true, false, false, false), 0x0108);
    EXPECT_EQ(PointerWord(kDouble, true, false, true, false), 0x1102) << "a Shift double click is a Shift press";
    EXPECT_EQ(PointerWord(kMove, false, false, false, false), 0x0001);
    EXPECT_EQ(PointerWord(kMove, false, true, false, true), 0x2201);
    EXPECT_EQ(PointerWord(kPress, true, false, true, true), 0x3102);
}

TEST(ViewInputArithmetic, EveryPixelCoversWholeUnitsAtEachMagnification)
{
    EXPECT_EQ(UnitsPerPixel(96, 100), 12);
    EXPECT_EQ(UnitsPerPixel(96, 150), 8);
    EXPECT_EQ(UnitsPerPixel(96, 400), 3);
    EXPECT_EQ(UnitsPerPixel(96, 50), 24);
}

TEST(ViewInputArithmetic, HorizontalScrollingStaysWithinThePageArea)
{
    // An area 8 inches wide: a step of 460 and an offset down to -21160.
    constexpr std::int32_t w = 9216;
    ASSERT_EQ(ScrollStep(w), 460);
    ASSERT_EQ(MinOffset(w), -21160);
    struct Case {
        std::int32_t offset;
        int kind;
        std::int32_t thumb;
        std::int32_t change;
    };
    const Case cases[] = {
        {0, 0, 0, 0},  // line left at the left edge
        {-100, 0, 0, 100},  // line left the rest of the way
        {-1000, 0, 0, 460},  // a whole step
        {0, 1, 0, -460},  // line right
        {-21000, 1, 0, -160},  // up to the right edge
        {-21160, 1, 0, 0},  // at the right edge
        {-20000, 2, 0, 8280},  // a page: 18 steps, below 9/10 of the width
        {-500, 2, 0, 500},     {0, 3, 0, -8280}, {-20000, 3, 0, -1160}, {0, 4, 0x7FFF, -21160},  // the thumb at its end
        {-21160, 4, 0, 21160}, {0, 9, 0, 0},  // no such kind
    };
    for (const Case& c : cases) EXPECT_EQ(HorizontalChange(w, c.offset, c.kind, c.thumb), c.change) << c.offset << " kind " << c.kind;
    EXPECT_EQ(ThumbOf(w, -21160), 0x7FFF);
    EXPECT_EQ(MinOffset(kPageAreaWidth + 100), 0) << "a window wider than the page area does not scroll";
}

}  // namespace
