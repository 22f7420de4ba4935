// The Maple plot command: the text written for each kind of plot, and the
// outcome kept in the plot after the engine's answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppAlerts.h"
#include "EngineBase.h"
#include "MaplePlotCommand.h"
#include "PlotObject.h"

namespace {

// An engine that keeps the commands and makes the plot it is told to.
class PlotEngine : public EngineBase {
public:
    PlotEngine() : EngineBase(nullptr) {}
    bool Start(const TextString&, const TextString&) override { return true; }
    bool Initialize(const TextString&, const TextString&) override { return true; }
    void Shutdown() override {}
    bool EvaluateRaw(ByteBuffer& text, bool) override
    {
        // The length is passed along, so the copy does not stop at a zero byte. A null data
        // pointer is replaced first, since std::string may not be built from one.
        commands.emplace_back(text.GetData() ? text.GetData() : "", text.GetLength());
        // An evaluation leaves a plot index behind whether it succeeds or not: 7 on success by
        // default, and on failure -1 unless a test sets madeWhileFailing to imitate a plot made
        // before the error.
        last = answer ? made : madeWhileFailing;
        return answer;
    }
    bool PackageName(int, TextString&) override { return false; }
    bool LoadPackage(int, const char*) override { return false; }
    void LoadSupportLibrary(const ComputeContext*, const TextString&) override {}
    void SetNumericSetting2(int) override {}
    void SetEngineFlagA(int) override {}
    void SetEngineFlagB(int) override {}
    void SetEngineFlagC(int) override {}
    void SetNumericSetting1(int) override {}
    void ReadLibraryFunction(const char*) override {}
    void ReportFailure(const TextString&) override {}
    bool Unassign(const char*, int, int) override { return false; }
    void ParseNumberList(const char*, const char*) override {}
    bool IsScalar(const char*) override { return true; }
    int ClassifyMatrix(const char*) override { return 0; }
    // Hands the index out once. A second call without another EvaluateRaw gets -1, so a plot
    // cannot be claimed twice.
    int TakeLastCreatedPlot() override
    {
        const int index = last;
        last = -1;
        return index;
    }
    void DisposePlot(int index) override { disposed.push_back(index); }

    std::vector<std::string> commands;
    std::vector<int> disposed;
    bool answer = true;
    int made = 7;
    int madeWhileFailing = -1;
    int last = -1;
};

// Records alert ids in place of showing them. It installs itself on construction and puts the
// former sink back on destruction, so it must be created before the call under test, and nested
// recorders must end in reverse order.
class Alerts : public AppAlertSink {
public:
    Alerts() : previous_(SetAppAlertSink(this)) {}
    ~Alerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return 1;
    }
    void PostAlertString(int, unsigned id, const TextString&) override { ids.push_back(id); }
    std::vector<unsigned> ids;

private:
    AppAlertSink* previous_;
};

// Builds a plot with one item, addressed as item 1 by the range calls. The first variable runs
// over 0..1; the second gets -1..2 only when it is named, so a plot of one variable has no second
// range set here.
PlotObject Plot(int type, const std::string& variable, const std::string& second = "")
{
    PlotObject plot;
    plot.plotType = type;
    PlotItem item;
    item.function = "f";
    item.variableTexts[0] = variable;
    item.variableTexts[1] = second;
    plot.AppendItem(std::move(item));
    plot.SetRangeText(0, 1, "0", "1", false);
    if (!second.empty()) plot.SetRangeText(1, 1, "-1", "2", false);
    return plot;
}

// An approximate integral of box kind `kind` with `boxes` boxes.
PlotObject Boxes(int kind, int boxes)
{
    PlotObject plot = Plot(3, "x");
    // The first axis name has to be set here because Plot() fills only the item's variables. The
    // left-box row expects it back as the first label.
    plot.axisNames[0] = "x";
    plot.SetApproxIntBoxType(1, kind);
    plot.SetNumApproxIntBoxes(1, boxes);
    return plot;
}

// Takes the plot by value, so a temporary from Plot() can be passed in, given its axis names and
// returned within a table row.
PlotObject Named(PlotObject plot)
{
    plot.axisNames = {"x", "y", "", ""};
    return plot;
}

// A plot of three variables whose third has no name.
PlotObject Space(int type)
{
    PlotObject plot = Plot(type, "x", "y");
    // The third range is set although the item has no third variable text. The space rows still
    // expect it in the command, as q1z=-2..2.
    plot.SetRangeText(2, 1, "-2", "2", false);
    plot.axisNames = {"x", "y", "z", ""};
    return plot;
}

// A tube has one variable but three named axes. Its radius is not part of the plot made here; it
// comes from the radii handed over with the expressions.
PlotObject Tube()
{
    PlotObject plot = Plot(13, "t");
    plot.axisNames = {"x", "y", "z", ""};
    return plot;
}

// compare() cuts the range at the end of s, so a text shorter than head gives false and does not
// throw.
bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

TEST(MaplePlotCommand, EachKindOfPlotIsWrittenWithItsProcedure)
{
    struct Case {
        const char* what;
        PlotObject plot;
        std::string expression;
        std::string head;  // the command starts so
        std::string holds;  // and holds this
    };
    // This plot is given a view range for x and none for y. The flag is or-ed in so that flags
    // already set stay, and the loop below then insists that no ",view=" appears.
    PlotObject withXViewOnly = Plot(4, "x");
    withXViewOnly.SetRangeText(4, 0, "0", "1", false);
    withXViewOnly.rangeViewFlags |= 256;
    PlotObject withGrid = Plot(4, "x");
    withGrid.SetGridLines(true);
    // Free texts: one at a point (its right end and top there, in a bold
    // blue face), a header, an empty one (not written) and a footer.
    PlotObject withTexts = Plot(4, "x");
    // Texts are addressed by the order they are added, from 0. The blank one keeps its place as
    // number 2, which is why the footer is set on number 3.
    for (const char* text : {"say \"hi\"", "Head", " ", "Foot"}) withTexts.AddPlotText(text);
    withTexts.SetPlotTextPosition(0, "[1.5,-2]");
    // The alignment names the part of the text that sits at the point, while Maple's align names
    // the side of the point the text lies on. The words therefore turn round: right becomes LEFT
    // and top becomes BELOW.
    withTexts.SetPlotTextAlign(0, "right,top");
    // The low byte ff is the blue part, 255/255, so the expected color is RGB 0, 0, 1. The style
    // also moves ahead of the size in the font list.
    withTexts.SetPlotTextFont(0, "Serif,14,0x000000ff,bold");
    withTexts.SetPlotTextPosition(1, "header");
    withTexts.SetPlotTextPosition(3, "footer");
    PlotObject spaceTexts = Space(5);
    spaceTexts.AddPlotText("top");
    spaceTexts.SetPlotTextPosition(0, "[0,1,2]");
    // Running up the z axis.
    spaceTexts.SetPlotTextOrientation(0, "[0,0,1]");
    // The expected texts use Plot()'s ranges. In the conformal map the two ranges become opposite
    // corners in the complex plane: the low ends 0 and -1 give 0-1*I, the high ends 1 and 2 give
    // 1+2*I. For boxes on both sides the right set is assigned first, yet display lists the left
    // set first.
    const std::vector<Case> cases = {
        {"a graph with texts", withTexts, "sin(q1x)", "QPLT1:=plot({sin(q1x)}",
         "QTXT1:=textplot([1.5,-2,\"say \\\"hi\\\"\"],align={BELOW,LEFT},font=[\"Serif\",BOLD,14],color=COLOR(RGB, 0, 0, 1)):"
         "display([QPLT1,QTXT1],title=\"Head\",caption=\"Foot\",labels=["},
        {"a surface with a text", spaceTexts, "q1x", "QPLT1:=plot3d(", "QTXT1:=textplot3d([0,1,2,\"top\"],align={ABOVE},direction=[0,0,1]"},
        {"a graph with grid lines", withGrid, "sin(q1x)", "QPLT1:=plot({sin(q1x)}", ",gridlines=true)"},
        {"a function graph", Plot(4, "x"), "sin(q1x)", "QPLT1:=plot({sin(q1x)},q1x=0..1,color=COLOR(RGB, ", "):display([QPLT1],labels=["},
        {"a list of points without a variable", Plot(4, ""), "[[0,1],[1,2]]",
         "QPLT1:=pointplot(subs(radQU=1,[[0,1],[1,2]]),color=COLOR(RGB, ", ",connect=true,linestyle="},
        {"pairs with a variable", Plot(4, "x"), "[q1x,1]", "QPLT1:=plot({[q1x,1,q1x=0..1]},color=", ""},
        {"an implicit curve", Plot(12, "x", "y"), "q1x^2+q1y^2=1", "QPLT1:=implicitplot({q1x^2+q1y^2=1},q1x=0..1,q1y=-1..2,color=", ""},
        {"a parametric curve", Plot(19, "t"), "cos(q1t),sin(q1t)", "QPLT1:=plot([cos(q1t),sin(q1t),q1t=0..1],color=", ""},
        {"a polar curve", Plot(8, "t"), "q1t", "QPLT1:=polarplot(q1t,q1t=0..1,color=", "labels=[``,``]"},
        {"a surface", Plot(5, "x", "y"), "q1x*q1y", "QPLT1:=plot3d({q1x*q1y},q1x=0..1,q1y=-1..2", "):display([QPLT1]"},
        {"a view of x alone is not written", withXViewOnly, "q1x", "QPLT1:=plot({q1x}", ""},
        {"a plot type without a Maple form", Plot(23, "x"), "q1x", ")", ""},
        {"left boxes", Boxes(1, 4), "q1x^2", "leftbox(q1x^2,q1x=0..1,4,color=black,shading=white,linestyle=1,thickness=1",
         ",labels=[`x`,``])"},
        {"boxes on both sides", Boxes(3, 2), "q1x",
         "QBR:=rightbox(q1x,q1x=0..1,2,color=black,shading=white,linestyle=1,thickness=1):QBL:=leftbox(q1x,q1x=0..1,2,",
         "):display([QBL,QBR],labels=["},
        {"middle boxes", Boxes(4, 3), "q1x", "middlebox(q1x,q1x=0..1,3,", ""},
        {"a differential equation's solution", Plot(6, "x"), "s", "QPLT1:=odeplot(s,0..1,color=", "):display([QPLT1])"},
        {"a conformal map", Plot(9, "z", "w"), "q1z^2", "conformal(q1z^2,q1z=0-1*I..1+2*I", ",linestyle=1,thickness=1)"},
        {"a gradient field", Named(Plot(10, "x", "y")), "q1x*q1y", "QPLT1:=gradplot({q1x*q1y},q1x=0..1,q1y=-1..2,color=", ",labels=[x,y]"},
        {"a vector field", Plot(11, "x", "y"), "[1,q1x]", "QPLT1:=fieldplot({[1,q1x]},q1x=0..1,q1y=-1..2,color=", ""},
        {"a tube", Tube(), "[cos(q1t),sin(q1t),q1t]", "QPLT1:=tubeplot([[cos(q1t),sin(q1t),q1t],q1t=0..1,radius=q1t/2]",
         ",orientation=[45,45]"},
        {"a gradient field in space", Space(16), "q1x", "QPLT1:=gradplot3d({q1x},q1x=0..1,q1y=-1..2,q1z=-2..2):", ""},
        {"a vector field in space", Space(17), "[1,0,0]", "QPLT1:=fieldplot3d({[1,0,0]},", ""},
        {"an implicit surface without a third name", Space(18), "q1x^2+q1y^2+q1z^2=1",
         "QPLT1:=implicitplot3d({q1x^2+q1y^2+q1z^2=1},q1x=0..1,q1y=-1..2,q1z=-2..2):", ",labels=[x,y,z]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaplePlotItems items;
        items.expressions = {c.expression};
        // The same radius goes to all the rows; the tube is the one whose expected text contains
        // it.
        items.radii = {"q1t/2"};
        const std::string command = BuildMaplePlotCommand(c.plot, items, 1);
        EXPECT_TRUE(StartsWith(command, c.head)) << command;
        EXPECT_NE(command.find(c.holds), std::string::npos) << command;
        // The command must end with the closing bracket of its last call, with no Maple terminator
        // after it.
        EXPECT_EQ(command.back(), ')') << command;
        EXPECT_EQ(command.find(",view="), std::string::npos) << command;
    }
}

// The blocks share the expressions but have their own engine and plot, so the command counts start
// from zero in each.
TEST(MaplePlotCommand, TheOutcomeIsKeptInThePlot)
{
    MaplePlotItems items;
    items.expressions = {"sin(q1x)"};
    {
        SCOPED_TRACE("built, then only drawn again");
        PlotEngine engine;
        PlotObject plot = Plot(4, "x");
        plot.SetMustRecompute(true);
        // The last argument gives the prefix of the variable in the range, here q3x. The
        // expression is passed on as it was given, so it still reads q1x in the expected command.
        RenderMaplePlot(engine, plot, items, 3);
        EXPECT_EQ(plot.GetEngineHandle(1), 7);
        EXPECT_EQ(plot.engineMarker, PlotObject::kEngineBuilt);
        EXPECT_FALSE(plot.mustRecompute);
        ASSERT_EQ(engine.commands.size(), 1u);
        EXPECT_TRUE(StartsWith(engine.commands[0], "QPLT1:=plot({sin(q1x)},q3x=0..1")) << engine.commands[0];
        // The first call stored handle 7 and cleared mustRecompute, so this one has nothing to
        // build and the count stays at 1.
        RenderMaplePlot(engine, plot, items, 3);
        EXPECT_EQ(engine.commands.size(), 1u);
    }
    {
        SCOPED_TRACE("the engine fails: alert, no handle, and a plot made on the way is disposed of");
        PlotEngine engine;
        engine.answer = false;
        // The failing evaluation leaves index 4 behind. The renderer has to take it and dispose of
        // it, or the engine would keep a plot that no handle refers to; the item's handle must
        // still be -1.
        engine.madeWhileFailing = 4;
        PlotObject plot = Plot(4, "x");
        plot.SetMustRecompute(true);
        Alerts alerts;
        RenderMaplePlot(engine, plot, items, 1);
        EXPECT_EQ(plot.GetEngineHandle(1), -1);
        EXPECT_EQ(plot.engineMarker, PlotObject::kEngineFailed);
        EXPECT_EQ(alerts.ids, std::vector<unsigned>{5322});
        EXPECT_EQ(engine.disposed, std::vector<int>{4});
        // A failed plot is left alone until it changes.
        RenderMaplePlot(engine, plot, items, 1);
        EXPECT_EQ(engine.commands.size(), 1u);
    }
    {
        SCOPED_TRACE("no range for the first variable: failed without a message or a command");
        PlotEngine engine;
        // Built by hand because Plot() sets the first range, which is the very thing that has to
        // be absent here.
        PlotObject plot;
        plot.plotType = 4;
        PlotItem item;
        item.function = "f";
        plot.AppendItem(std::move(item));
        Alerts alerts;
        RenderMaplePlot(engine, plot, items, 1);
        EXPECT_EQ(plot.engineMarker, PlotObject::kEngineFailed);
        EXPECT_TRUE(engine.commands.empty());
        EXPECT_TRUE(alerts.ids.empty());
    }
}

}  // namespace

namespace {

// Maps points of a drawn frame back to plot coordinates. The view ranges 4 and 5, both 0..1 at
// first, give the x and y values at the edges of the plot area, and positions between them are
// interpolated.
TEST(MaplePlotCommand, PointsOfTheFrameInPlotCoordinates)
{
    PlotObject plot = Plot(4, "x");
    plot.SetRangeText(4, 0, "0", "1", false);
    plot.SetRangeText(5, 0, "0", "1", false);
    std::string out;
    EXPECT_EQ(QueryMaplePlotView(plot, 10, 10, 100, 100, out, false), -1);  // no Maple plot
    // Handle 0 already counts as a Maple plot; the query before this line answers -1 because no
    // handle had been set.
    plot.SetEngineHandle(1, 0);
    const double w = 1000, h = 800;
    // The plot area's corners.
    const double left = w * 5664 / 65536.0, right = w * (1 - 6464 / 65536.0);
    const double bottom = h * 5280 / 65536.0, top = h * (1 - 6848 / 65536.0);
    struct Case {
        const char* what;
        double px, py;
        bool polar;
        int answer;
        const char* text;
    };
    // The middle is the point 0.5,0.5. In polar form that is the radius sqrt(0.25+0.25) =
    // 0.7071068 and the angle pi/4 = 0.7853982, written with seven digits. Points outside the
    // frame answer 0 as well, so the answer alone does not tell them from points inside.
    const Case cases[] = {
        {"lower-left corner", left, bottom, false, 0, "0,0"},
        {"upper-right corner", right, top, false, 0, "1,1"},
        {"the middle, polar", (left + right) / 2, (bottom + top) / 2, true, 0, "0.7071068,0.7853982"},
        {"outside the frame", w + 1, 10, false, 0, ""},
        {"below the frame", 10, -1, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QueryMaplePlotView(plot, c.px, c.py, w, h, out, c.polar), c.answer);
        EXPECT_EQ(out, c.text);
    }
    // A logarithmic y axis: the view 1..100 puts 10 in the middle.
    plot.plotType = 20;
    // Halfway up is halfway between the logarithms: (0+2)/2 = 1, so y is 10 to the power 1. A
    // linear axis would give 50.5.
    plot.SetRangeText(5, 0, "1", "100", false);
    EXPECT_EQ(QueryMaplePlotView(plot, left, (bottom + top) / 2, w, h, out, false), 0);
    EXPECT_EQ(out, "0,10");
}

}  // namespace
