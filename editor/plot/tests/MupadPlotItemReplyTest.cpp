// The kernel's description of a plot item read into the item's record and
// variable names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MupadPlotItemReply.h"

namespace {

// Feeds kernel replies to MupadPlotItemReply and compares what it took from them. A reply is a
// bracketed list: a quoted kind, the variables, a second list, then optionally a rewritten
// expression and flags. Parse takes the record with its animated mark already set, removes the
// prefix "q3" from variable names that carry it, and keeps the results for the accessors.
TEST(MupadPlotItemReply, ReadsTheKindVariablesExtraAndFlags)
{
    struct Case {
        const char* what;
        const char* reply;
        bool animated;
        bool ok;
        int kind;
        int parameters;
        std::vector<std::string> variables;
        const char* extra;
        bool parametric;
    };
    // An unknown kind is no error: "spiral" is accepted as kind 11. A missing second list is
    // refused, though x has been read by then.
    const std::vector<Case> cases = {
        {"a function graph", "[\"functionGraph\", [q3x], [], , []]", false, true, 2, 1, {"x"}, "", false},
        {"names without the prefix stay as they are",
         "[\"functionImage\", [q3t, s], [a, b], , [\"parametric\"]]",
         false,
         true,
         3,
         2,
         {"t", "s"},
         "",
         true},
        {"an unquoted flag counts as well; a rewritten expression",
         "[\"equality\", [q3x,q3y], [], q3x^2-1, [parametric]]",
         false,
         true,
         5,
         2,
         {"x", "y"},
         "q3x^2-1",
         true},
        {"trailing empty variables dropped, inner ones kept",
         "[\"functionGraph\", [q3x, , q3y, , ], []]",
         false,
         true,
         2,
         3,
         {"x", "", "y"},
         "",
         false},
        {"an unknown kind", "[\"spiral\", [q3x], []]", false, true, 11, 1, {"x"}, "", false},
        {"an animated item counts its parameter apart", "[\"functionGraph\", [q3x, q3a], []]", true, true, 2, 1, {"x", "a"}, "", false},
        {"bracketed groups are not split", "[\"explicitList\", [f(a,b), [1,2]], []]", false, true, 1, 2, {"f(a,b)", "[1,2]"}, "", false},
        {"no second list", "[\"functionGraph\", [q3x]]", false, false, 2, 1, {"x"}, "", false},
        {"no kind", "[functionGraph, [q3x], []]", false, false, 2, 1, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotItemRanges record;
        // This must be set before Parse, which uses it for the count: of q3x and q3a in an
        // animated item, one is the animation parameter, leaving parameters at 1.
        record.animated = c.animated;
        MupadPlotItemReply reply;
        EXPECT_EQ(reply.Parse(record, c.reply, "q3"), c.ok);
        // Stops here on a wrong count, since the loop below uses it to index the expected names.
        ASSERT_EQ(reply.VariableCount(), static_cast<int>(c.variables.size()));
        for (int i = 0; i < reply.VariableCount(); ++i) EXPECT_EQ(reply.VariableAt(i), c.variables[static_cast<std::size_t>(i)]);
        EXPECT_EQ(reply.VariableAt(-1), "");
        // For a refused reply just the variables are compared; the kind and parameters in those
        // rows are not checked.
        if (!c.ok) continue;
        EXPECT_EQ(reply.Record().kind, c.kind);
        EXPECT_EQ(reply.Record().parameters, c.parameters);
        EXPECT_EQ(reply.Extra(), c.extra);
        EXPECT_EQ(reply.Record().parametric, c.parametric);
    }
}

}  // namespace
