// Real formulas of the fixture (fractions, roots, fences, functions) drawn
// through Qt with Latin Modern Math onto an offscreen image, in text and in
// display style, with script sizes and stretched delimiters. The image is
// written to "math-output/structures.png" in the test's working folder so
// that it can be looked at.
#include <gtest/gtest.h>

#include <map>

#include "RasterMathFacade.h"
#include "StructureTestNames.h"

// Qt last: its keyword macros (slots ...) must not reach our headers.
#include <QDir>
#include <QImage>

using namespace structure_test;

namespace {

TEST(StructureQtDraw, RealFormulasDrawnWithAMathematicsFont)
{
    lwp::EnsureGuiApplication();
    Scope names;
    std::unique_ptr<lwp::DeviceContext> dc = lwp::DeviceContext::CreateRaster(1400, 1400, 96);
    ASSERT_NE(dc, nullptr);
    RasterMathFacade facade(*dc, "Latin Modern Math");
    FixedTagProperties tags;
    SetMathTags(tags, 20);
    TextDrawState state(&tags, &facade, 1);

    // Lines of testdata/model/math/structures.txt, drawn in text style and
    // (the last ones) in display style.
    const std::vector<std::string> all = Formulas("structures.txt");
    const int lines[] = {40, 49, 541, 543, 544, 548, 476, 481, 508};
    std::vector<std::pair<std::string, std::uint16_t>> formulas;
    for (int n : lines) formulas.emplace_back(all.at(static_cast<size_t>(n - 1)), 0x0302);
    // Parentheses typed as characters, stored as their mathematics forms.
    formulas.emplace_back("$f(x)=\\root{n} \\of{(a+b)}$", 0x0302);
    formulas.emplace_back("$\\lim_{n}\\frac{1}{n}=\\root{3} \\of{\\frac{a}{b}}$", 0x0102);
    formulas.emplace_back("$\\left[ \\frac{\\frac{a}{b}+1}{\\sqrt{x^{2}+1}}\\right] \\binom{n}{k}$", 0x0102);

    std::vector<std::unique_ptr<ListNode>> paras;
    std::int32_t baseline = 900;
    for (const auto& [text, style] : formulas) {
        SCOPED_TRACE(text);
        paras.push_back(math_test::ReadPara(text));
        Element* zone = Zone(*paras.back());
        const Extent box = LayOutZone(*zone, state, style);
        EXPECT_GT(box.width, 0);
        baseline += box.height;
        DrawZone(*zone, state, {300, baseline});
        baseline += box.depth + 450;
    }
    // Grown delimiters and root signs are drawn as strokes.
    EXPECT_GT(facade.lines, 5);
    int inked = 0;
    for (int py = 0; py < dc->HeightPixels(); py += 2) {
        for (int px = 0; px < dc->WidthPixels(); px += 2) {
            lwp::Colour c{};
            if (dc->PixelAt(px, py, c) && c != 0xFFFFFF) ++inked;
        }
    }
    EXPECT_GT(inked, 500);

    QImage image(dc->WidthPixels(), dc->HeightPixels(), QImage::Format_RGB32);
    for (int py = 0; py < dc->HeightPixels(); ++py) {
        for (int px = 0; px < dc->WidthPixels(); ++px) {
            lwp::Colour c{};
            dc->PixelAt(px, py, c);
            const std::uint32_t v = static_cast<std::uint32_t>(c);
            image.setPixel(px, py, qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
        }
    }
    QDir().mkpath("math-output");
    EXPECT_TRUE(image.save("math-output/structures.png"));
}

}  // namespace
