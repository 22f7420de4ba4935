/*
 * Runs a fixed list of formulas through computation commands on a Maple engine and prints each
 * selection, success flag and resulting paragraph to be read by eye; the only assertion is that
 * the engine starts.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "EditingFixture.h"
#include "EngineManager.h"
#include "HostEngine.h"
#include "TextNodeMakers.h"
#include "GridTestSupport.h"
using namespace editing_test;
TEST(ComputeProbe, Print) {
    RegisterTextNodeMakers();
    grid_test::GridNamesScope names;
    host_test::FolderSettings settings;
    ASSERT_TRUE(host_test::StartMaple(settings));
    struct C { const char* text; int id; } cases[] = {
        {"$x^{2}-1=0$", 20070}, {"$\\lim_{x\\rightarrow 0}\\frac{\\sin x}{x}$", 20001},
        {"$\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) $", 20014},
        {"$\\left( \\MATRIX{2,2}{c}\\VR{,,c,,,}{,,c,,,}{,,,,,}\\HR{ , ,}\\CELL{1}\\CELL{2}\\CELL{3}\\CELL{4}\\right) $", 20016},
        {"$x+y=3,x-y=1$", 20070}, {"$\\frac{d}{dx}x^{3}$", 20001}, {"$\\left( x+1\\right) ^{2}$", 20007}, {"$x^{2}-1$", 20005},
        {"$\\frac{1}{3}$", 20002}, {"$x+y$", 20070}, {"$\\frac{1}{0}$", 20001}, {"$\\sin x^{2}+\\cos x^{2}$", 20003},
    };
    for (const C& c : cases) {
        View view({c.text});
        int k = 1;
        // Widens the selection step by step from just inside the formula until it takes in a
        // dollar sign, that is, leaves the mathematics; the bound ends the search at k = 61 if
        // none turns up.
        for (;; ++k) { view.Select(1, k); if (view.Selected().find('$') != std::string::npos || k > 60) break; }
        // The loop stops one step too far, so k - 1 is the widest selection without a dollar sign,
        // or 60 steps at the bound.
        view.Select(1, k - 1);
        std::printf("sel=<%s>\n", view.Selected().c_str());
        EngineRequest request(128, nullptr);
        request.SetInteger(4, c.id);
        bool ok = view.Run(request);
        // A failed computation is printed like a successful one, and the loop goes on to the next
        // formula.
        std::printf("  ok=%d -> <%s>\n", ok, view.file.AllText().c_str());
    }
    host_test::StopMaple();
}
