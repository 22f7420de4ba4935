// Accents over mathematics as the view draws them: marks stacked over
// their base, each clear of the one below, and the wide accents in their
// own shapes (a hat reaches its top in its middle, a tilde does not).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "DocumentWindowFixture.h"

namespace {

// Rows [top, bottom) of ink, separated by blank rows, within columns
// [left, right).
struct Band {
    int top = 0, bottom = 0;
};

bool Ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 160; }

std::vector<Band> Bands(const QImage& image, int left, int right, int top, int bottom)
{
    std::vector<Band> bands;
    bool in = false;
    for (int y = top; y < bottom; ++y) {
        bool any = false;
        for (int x = left; x < right && !any; ++x) any = Ink(image, x, y);
        if (any && !in) bands.push_back({y, y + 1});
        if (any) bands.back().bottom = y + 1;
        in = any;
    }
    return bands;
}

// The columns a band's ink spans.
std::pair<int, int> Columns(const QImage& image, const Band& band, int left, int right)
{
    int first = right, last = left - 1;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = left; x < right; ++x)
            if (Ink(image, x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

class MathAccents : public app_test::DocumentWindows {
protected:
    // A document of one line: a word, then the formulas far apart, shown
    // at four times the size. For each formula, its columns and its ink
    // bands, top down.
    struct Formula {
        int left = 0, right = 0;
        std::vector<Band> bands;
    };
    std::vector<Formula> Formulas(const std::vector<std::string>& formulas, QImage& page)
    {
        std::string body = "A\n\n";
        for (const std::string& formula : formulas) body += "$" + formula + "$\n\n";
        LumenwriteView* view = StartShown(WriteDocument("accents.tex", body));
        if (!view) return {};
        // The marks of blanks and paragraph ends would be bands of their own.
        view->SetDisplayFlags(view->DisplayFlags() | 0x1);
        view->SetZoom(400);
        QApplication::processEvents();
        page = app_test::PageArea(*view);
        if (const char* keep = std::getenv("LW_KEEP_PICTURE")) page.save(keep);
        // A formula: its marks (short bands) and its letters (a tall band,
        // which ends it); the first is the word (and the caret).
        std::vector<Formula> out(1);
        for (const Band& band : Bands(page, 0, page.width(), 0, page.height())) {
            out.back().bands.push_back(band);
            if (band.bottom - band.top > 20) out.emplace_back();
        }
        out.pop_back();
        if (!out.empty()) out.erase(out.begin());
        for (Formula& f : out) {
            f.left = page.width();
            f.right = 0;
            for (const Band& band : f.bands) {
                const auto [l, r] = Columns(page, band, 0, page.width());
                f.left = std::min(f.left, l);
                f.right = std::max(f.right, r + 1);
            }
        }
        return out;
    }
};

TEST_F(MathAccents, MarksStackOverTheirBaseEachClearOfTheOneBelow)
{
    QImage page;
    const auto formulas = Formulas({"x", "\\tilde{x}", "\\hat{\\tilde{x}}", "\\bar{\\hat{\\tilde{x}}}"}, page);
    ASSERT_EQ(formulas.size(), 4u);
    for (std::size_t marks = 0; marks < formulas.size(); ++marks) {
        SCOPED_TRACE(marks);
        const std::vector<Band>& bands = formulas[marks].bands;
        // Each mark a band of its own over the letter's band.
        ASSERT_EQ(bands.size(), marks + 1);
        const auto [letterLeft, letterRight] = Columns(page, bands.back(), formulas[marks].left, formulas[marks].right);
        const int letterWidth = letterRight - letterLeft + 1;
        for (std::size_t m = 0; m < marks; ++m) {
            // Over the letter (its slanted top leaning right): within half
            // the letter's width of its middle.
            const auto [first, last] = Columns(page, bands[m], formulas[marks].left, formulas[marks].right);
            EXPECT_LE(std::abs((first + last) - (letterLeft + letterRight)) / 2, letterWidth / 2) << m;
            EXPECT_GE(bands[m + 1].top - bands[m].bottom, 1) << m;
        }
    }
}

TEST_F(MathAccents, AWideHatComesToAPointInItsMiddleAndAWideTildeDoesNot)
{
    QImage page;
    const auto formulas = Formulas({"\\widehat{XYZ}", "\\widetilde{XYZ}", "\\widehat{X}"}, page);
    ASSERT_EQ(formulas.size(), 3u);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(i);
        const Formula& f = formulas[i];
        ASSERT_EQ(f.bands.size(), 2u);
        // How far below the mark's top its ink begins in its middle column.
        const Band& mark = f.bands.front();
        const auto [first, last] = Columns(page, mark, f.left, f.right);
        int middle = mark.bottom;
        for (int y = mark.top; y < mark.bottom && middle == mark.bottom; ++y)
            for (int x = (first + last) / 2 - 1; x <= (first + last) / 2 + 1; ++x)
                if (Ink(page, x, y)) middle = y;
        if (i == 1) EXPECT_GE(middle - mark.top, 2);
        else EXPECT_LE(middle - mark.top, 1);
        // The mark spans its content.
        const auto [markLeft, markRight] = Columns(page, f.bands.front(), f.left, f.right);
        const auto [left, right] = Columns(page, f.bands.back(), f.left, f.right);
        EXPECT_GE(markRight - markLeft, (right - left) * 3 / 4);
    }
}

// Arrows over and under formulas and under the limit names point the way
// their names say: the head is the end whose ink is tallest.
TEST_F(MathAccents, ArrowsPointTheWayTheirNamesSay)
{
    const struct {
        const char* formula;
        bool right;
    } cases[] = {
        {"\\overleftarrow{XYZ}", false},  {"\\overrightarrow{XYZ}", true}, {"\\underleftarrow{XYZ}", false},
        {"\\underrightarrow{XYZ}", true}, {"\\varprojlim", false},         {"\\varinjlim", true},
    };
    std::string body = "A\n\n";
    for (const auto& c : cases) body += std::string("$") + c.formula + "$\n\n";
    LumenwriteView* view = StartShown(WriteDocument("arrows.tex", body));
    ASSERT_NE(view, nullptr);
    view->SetZoom(200);
    QApplication::processEvents();
    const QImage page = app_test::PageArea(*view);
    if (const char* keep = std::getenv("LW_KEEP_PICTURE")) page.save(keep);
    // The arrows are the bands crossed by a shaft: one row of ink without a
    // gap over nearly all the band's width (no letter has one), top down.
    std::vector<Band> arrows;
    for (const Band& band : Bands(page, 0, page.width(), 0, page.height())) {
        const auto [first, last] = Columns(page, band, 0, page.width());
        bool shaft = false;
        for (int y = band.top; y < band.bottom && !shaft; ++y) {
            int run = 0, longest = 0;
            for (int x = first; x <= last; ++x) longest = std::max(longest, run = Ink(page, x, y) ? run + 1 : 0);
            shaft = last - first > 20 && longest * 10 >= (last - first + 1) * 9;
        }
        if (shaft) arrows.push_back(band);
    }
    ASSERT_EQ(arrows.size(), std::size(cases));
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        SCOPED_TRACE(cases[i].formula);
        const auto [first, last] = Columns(page, arrows[i], 0, page.width());
        ASSERT_GT(last - first, 20);
        // Rows with ink in the three columns at each end.
        const auto rows = [&](int from, int to) {
            int n = 0;
            for (int y = arrows[i].top; y < arrows[i].bottom; ++y) {
                bool any = false;
                for (int x = from; x <= to && !any; ++x) any = Ink(page, x, y);
                n += any ? 1 : 0;
            }
            return n;
        };
        const int left = rows(first, first + 2), right = rows(last - 2, last);
        if (cases[i].right) EXPECT_GT(right, left);
        else EXPECT_GT(left, right);
    }
}

}  // namespace
