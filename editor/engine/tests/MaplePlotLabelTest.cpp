// Plot labels the Maple engine hands to the drawing: the editor's own names
// are not drawn, marked names are drawn without their marker.
#include <gtest/gtest.h>

#include <string>

#include "maple/MaplePlotBinding.h"

TEST(MaplePlotLabels, EditorNamesAreHiddenAndMarkersCut)
{
    struct Case {
        const char* label;
        bool drawn;
        const char* shown;
    };
    const Case cases[] = {
        {"xQVF", true, "x"},       {"v12", false, ""},      {"QQ1", false, ""},
        {"aQSUB1ESUB", false, ""}, {"tQLFrest", true, "t"}, {"speedQVFaQLF", true, "speed"},
        {"v", true, "v"},          {"va1", true, "va1"},    {"2.5", true, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text = c.label;
        EXPECT_EQ(FilterPlotLabel(text.data()), c.drawn);
        if (c.drawn) { EXPECT_STREQ(text.c_str(), c.shown); }
    }
}
