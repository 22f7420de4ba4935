// The MuPAD plot item's preparation: the command that asks the kernel
// about the item, and the answer read back into the item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlertRecorder.h"
#include "MupadPlotCommand.h"
#include "PlotObject.h"

namespace {

// Checks both halves of an exchange with the MuPAD kernel on plots of one item.
// MupadPreparePlotCommand takes names from the plot and the kind and operator from the record, and
// writes them into one call. ParseMupadPlotRanges goes the other way and puts the answer into the
// plot's variable slots, the expression and the record. The prefix "q1" is added to names on the
// way out and taken off variables on the way back, so both calls must be given the same one.
PlotObject OneItem(int type, std::array<std::string, 4> axes, std::array<std::string, 4> variables)
{
    PlotObject plot;
    plot.plotType = type;
    plot.axisNames = axes;
    PlotItem item;
    item.function = "f";
    item.variableTexts = variables;
    plot.AppendItem(std::move(item));
    return plot;
}

// Sets the fields the command tests vary and leaves the others at their defaults. With op at 0 no
// operator is written; the row with op 1 expects a trailing gradient.
PlotItemRanges Record(int kind, int parameters, int op = 0)
{
    PlotItemRanges r;
    r.kind = kind;
    r.parameters = parameters;
    r.op = op;
    return r;
}

TEST(MupadPlotCommand, TheCommandNamesTheVariablesTheHeldAxesAndTheKind)
{
    struct Case {
        const char* what;
        PlotObject plot;
        PlotItemRanges record;
        const char* coordinates;
        const char* expression;
        const char* expected;
    };
    // The number after the quoted expression equals the count of held axes: 2 for a graph of one
    // parameter, 3 for a surface of two.
    std::vector<Case> cases;
    cases.push_back({"a function graph", OneItem(4, {"x", "y", "", ""}, {"x", "", "", ""}), Record(plotkind::kFunctionGraph, 1), "",
                     "sin(q1x)", "lwzPreparePlot30([q1x],[hold(q1x),hold(q1y)],\"sin(q1x)\",2,functionGraph)"});
    // The clash leaves the second axis with the bare prefix, hold(q1), so the list still holds two
    // axes.
    cases.push_back({"two axes of one name: the second takes its default", OneItem(4, {"y", "y", "", ""}, {"t", "", "", ""}),
                     Record(plotkind::kFunctionGraph, 1), "", "t", "lwzPreparePlot30([q1t],[hold(q1y),hold(q1)],\"t\",2,functionGraph)"});
    cases.push_back({"a parametric curve holds the default axis names", OneItem(19, {"a", "b", "", ""}, {"t", "", "", ""}),
                     Record(plotkind::kFunctionImage, 1), "", "[cos(q1t),sin(q1t)]",
                     "lwzPreparePlot30([q1t],[hold(q1x),hold(q1y)],\"[cos(q1t),sin(q1t)]\",2,functionImage)"});
    cases.push_back({"a surface without variable names takes the defaults", OneItem(5, {"", "", "", ""}, {"", "", "", ""}),
                     Record(plotkind::kFunctionGraph, 2), "", "q1x*q1y",
                     "lwzPreparePlot30([q1x,q1y],[hold(q1x),hold(q1y),hold(q1z)],\"q1x*q1y\",3,functionGraph)"});
    // The place of the kind stays in the call, hence the two commas, and the operator remains the
    // sixth argument.
    cases.push_back({"an operator and a kind without a name", OneItem(4, {"x", "y", "", ""}, {"x", "", "", ""}),
                     Record(plotkind::kUnknown, 1, 1), "", "x", "lwzPreparePlot30([q1x],[hold(q1x),hold(q1y)],\"x\",2,,gradient)"});
    cases.push_back({"a polar plot holds its axes in the order 2, 1", OneItem(4, {"x", "y", "", ""}, {"x", "", "", ""}),
                     Record(plotkind::kFunctionGraph, 1), "polar", "x",
                     "lwzPreparePlot30([q1x],[hold(q1y),hold(q1x)],\"x\",2,functionGraph,polar)"});
    // The rows are not const because the coordinate system is written into a row's own plot before
    // its command is built.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.coordinates) c.plot.SetCoordinateSystemText(1, c.coordinates);
        EXPECT_EQ(MupadPreparePlotCommand(c.plot, 1, c.record, c.expression, "q1"), c.expected);
    }
}

TEST(MupadPlotCommand, TheAnswerSetsTheItemsVariablesAndExpression)
{
    // The old name keeps its slot; the other answer variable fills the
    // slot left; the rewritten expression replaces the item's.
    PlotObject plot = OneItem(5, {"", "", "", ""}, {"", "u", "", ""});
    PlotItemRanges record = Record(plotkind::kFunctionGraph, 2);
    std::string expression = "old";
    // The answer lists u first, but u already sits in slot 1 and stays there, so v goes to slot 0.
    ASSERT_TRUE(ParseMupadPlotRanges(plot, 1, "[\"functionGraph\", [q1u, q1v], [], q1u+q1v, []]", "q1", &expression, record));
    EXPECT_EQ(plot.GetItemVariableText(1, 0), "v");
    EXPECT_EQ(plot.GetItemVariableText(1, 1), "u");
    EXPECT_EQ(expression, "q1u+q1v");
    EXPECT_EQ(record.parameters, 2);

    // No rewritten expression: the expression stays.
    ASSERT_TRUE(ParseMupadPlotRanges(plot, 1, "[\"functionGraph\", [q1u, q1v], [], , []]", "q1", &expression, record));
    EXPECT_EQ(expression, "q1u+q1v");

    // More variables than an item has slots (four): the alert, nothing
    // changed.
    PlotObject curve = OneItem(4, {"x", "y", "", ""}, {"x", "", "", ""});
    PlotItemRanges one = Record(plotkind::kFunctionGraph, 1);
    AlertRecorder alerts;
    // Five names do not fit four slots. The record must keep its 1 as well, so the count has to be
    // checked before anything is stored.
    EXPECT_FALSE(ParseMupadPlotRanges(curve, 1, "[\"functionGraph\", [q1a, q1b, q1c, q1d, q1e], []]", "q1", &expression, one));
    EXPECT_EQ(alerts.ids, std::vector<unsigned>{5323});
    EXPECT_EQ(curve.GetItemVariableText(1, 0), "x");
    EXPECT_EQ(one.parameters, 1);
    // An answer that cannot be read changes nothing and shows nothing.
    EXPECT_FALSE(ParseMupadPlotRanges(curve, 1, "error", "q1", &expression, one));
    // The recorder still holds the 5323 from the call before, so a size of 1 means that this
    // refusal added no alert.
    EXPECT_EQ(alerts.ids.size(), 1u);
}

}  // namespace
