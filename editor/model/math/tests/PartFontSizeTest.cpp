// The size each part's content is measured and drawn at: TeX's styles
// carried into fonts. Script and scriptscript styles take 70 and 50 per
// cent of the 20-point text size; a root's index is always in
// scriptscript style, a numerator one style smaller than its fraction.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RasterMathFacade.h"
#include "StructureTestNames.h"

using namespace structure_test;

namespace {

// The fixed device, its fonts numbered by their size; the size each
// character was measured and drawn at.
class SizeFacade : public FixedMetricsFacade {
public:
    std::map<char16_t, std::int32_t> measured, drawn;
    int SelectFont(DeviceKey, const char*, std::int32_t, std::int32_t, std::int32_t size) override { return size; }
    void TextExtent(DrawExtent& out, DeviceKey key, int font, const char16_t* text, int length) override
    {
        for (int i = 0; i < length; ++i) measured[text[i]] = font;
        FixedMetricsFacade::TextExtent(out, key, font, text, length);
    }
    std::int32_t DrawChars(DeviceKey key, int font, DrawPoint point, const char16_t* text, int length) override
    {
        for (int i = 0; i < length; ++i) drawn[text[i]] = font;
        return FixedMetricsFacade::DrawChars(key, font, point, text, length);
    }
};

TEST(PartFontSize, PartsTakeTheSizeOfTheirStyle)
{
    struct Case {
        const char* formula;
        std::uint16_t style;
        char16_t ch;
        std::int32_t size;
    };
    const Case cases[] = {
        // The index of a root, in display and in text style.
        {"$\\root{n} \\of{x}$", 0x0102, u'n', 10},
        {"$\\root{n} \\of{x}$", 0x0302, u'n', 10},
        {"$\\root{n} \\of{x}$", 0x0102, u'x', 20},
        // Scripts and limits one step down, a script's script two.
        {"$x^{a}$", 0x0102, u'a', 14},
        {"$x^{a_{i}}$", 0x0302, u'i', 10},
        {"$\\sum_{i}a$", 0x0102, u'i', 14},
        // A fraction's parts: text size under display, script under text.
        {"$\\frac{a}{b}$", 0x0102, u'a', 20},
        {"$\\frac{a}{b}$", 0x0302, u'b', 14},
        {"$\\dfrac{a}{b}$", 0x0302, u'a', 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " in style " + std::to_string(c.style));
        Scope names;
        SizeFacade facade;
        FixedTagProperties tags;
        SetMathTags(tags, 20);
        TextDrawState state(&tags, &facade, 1);
        auto para = math_test::ReadPara(c.formula);
        Element* zone = Zone(*para);
        LayOutZone(*zone, state, c.style);
        DrawZone(*zone, state, {0, 100});
        EXPECT_EQ(facade.measured[c.ch], c.size);
        EXPECT_EQ(facade.drawn[c.ch], c.size);
    }
}

}  // namespace
