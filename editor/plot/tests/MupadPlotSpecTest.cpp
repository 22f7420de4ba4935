// The MuPAD plot call written from the plot model: the call, its
// objects, the prefixed variables and ranges, the removal of empty fields
// and of objects no template draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MupadPlotSpec.h"
#include "PlotCamera.h"
#include "PlotLights.h"
#include "PlotObject.h"

namespace {

// A plot of the type with one item per record; item n has the variables
// names[n] with the range 0..2*slot+1 for each slot.
PlotObject MakePlot(int type, const std::vector<std::vector<std::string>>& names)
{
    PlotObject plot;
    plot.plotType = type;
    for (const auto& itemNames : names) {
        PlotItem item;
        item.function = "f";
        for (std::size_t k = 0; k < itemNames.size(); ++k) item.variableTexts[k] = itemNames[k];
        plot.AppendItem(std::move(item));
        // The count is read after AppendItem, so it is the number of the item just added: items
        // are numbered from 1, and SetRangeText works on an item already in the plot.
        const int n = plot.ItemCount();
        for (std::size_t k = 0; k < itemNames.size(); ++k)
            plot.SetRangeText(static_cast<int>(k), n, "0", std::to_string(2 * k + 1) + ".5", false);
    }
    return plot;
}

// Joins the pieces the way the writer reads them: each text, the last one too, ends with a zero
// byte, and the texts of all items follow one another with no mark between items.
std::string Strings(const std::vector<std::string>& pieces)
{
    std::string s;
    for (const std::string& p : pieces) s.append(p).push_back('\0');
    return s;
}

// The record tells the writer how many of the joined texts belong to its item. Records stand in
// the order of the plot's items, so leaving one out would shift the texts of the items after it.
PlotItemRanges Record(int kind, int parameters, int strings = 1, int dimension = 2)
{
    PlotItemRanges r;
    r.kind = kind;
    r.parameters = parameters;
    r.strings = strings;
    r.dimension = dimension;
    return r;
}

// The plot call of the plot; without colours the objects' attribute
// lists are empty.
std::string Write(const PlotObject& plot, const std::vector<PlotItemRanges>& records, const std::string& strings, int number,
                  const std::string& output, const PlotSpecFrame* frame, bool colours, int& result)
{
    PlotSpecContext context(&plot, frame, &strings, number, output, records);
    // The context's constructor fills the item stores from the plot, so they can only be emptied
    // once it is built.
    if (!colours)
        for (auto& map : context.itemMaps) map = PlotAttributeStore();
    // The text starts non-empty to show that WriteScene replaces what it is given: callers that
    // compare the whole text would fail on an appended call.
    std::string out = "left over";
    result = MupadPlotSpecWriter().WriteScene(out, context);
    return out;
}

TEST(MupadPlotSpec, ThePlotIsWrittenAsOneCallOfItsObjects)
{
    // Frame sizes come out at 2540 units to the inch: 7620 / 2540 = 3.000 for the width and 5715 /
    // 2540 = 2.250 for the height.
    const PlotSpecFrame frame{7620, 5715, true};
    const PlotSpecFrame noFont{7620, 5715, false};
    struct Case {
        const char* what;
        int type;
        std::vector<std::vector<std::string>> names;
        std::vector<PlotItemRanges> records;
        std::vector<std::string> strings;
        int number;
        std::string output;
        const PlotSpecFrame* frame;
        const char* expected;
    };
    // Plot number 70000 leaves 70000 - 65536 = 4464 as the prefix of variables and ranges; the
    // item texts are written as they arrive, prefixed or not. In the cross section case the third
    // item still gets cos and sin, because the dropped item's record uses up its text "c". The
    // surface's default camera point has length 1, as 0.25 + 0.25 + 0.5 = 1. The comma before an
    // object's closing bracket is what its empty attribute list leaves.
    const std::vector<Case> cases = {
        {"a function graph: the scene's size is written after the objects but stands second",
         4,
         {{"x"}},
         {Record(plotkind::kFunctionGraph, 1)},
         {"sin(q3x)"},
         3,
         "",
         &frame,
         "LWXplot30(Dimension=2,Labeling=TRUE, Height=2.250*unit::inch, Width=3.000*unit::inch, Scaling=UnConstrained,[Mode=Curve,[q3x,sin(q3x)],q3x=[0,1.5],])"},
        {"only the low 16 bits of the plot number count; a frame without font has no size",
         4,
         {{"x"}},
         {Record(plotkind::kFunctionGraph, 1)},
         {"x"},
         70000,
         "",
         &noFont,
         "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=Curve,[q4464x,x],q4464x=[0,1.5],])"},
        {"the output file with its backslashes doubled",
         4,
         {{"x"}},
         {Record(plotkind::kFunctionGraph, 1)},
         {"x"},
         1,
         "C:\\plots\\a.xvz",
         nullptr,
         "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=Curve,[q1x,x],q1x=[0,1.5],],OutputFile=\"C:\\\\plots\\\\a.xvz\")"},
        {"a cross section is dropped with its separator",
         4,
         {{"x"}, {"x"}, {"t"}},
         {Record(plotkind::kFunctionGraph, 1), Record(plotkind::kCrossSection, 1), Record(plotkind::kFunctionImage, 1, 2)},
         {"x", "c", "cos(q1t)", "sin(q1t)"},
         1,
         "",
         nullptr,
         "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=Curve,[q1x,x],q1x=[0,1.5],], [Mode=Curve,cos(q1t), sin(q1t),q1t=[0,1.5],])"},
        {"a surface: two variables, two ranges",
         5,
         {{"x", "y"}},
         {Record(plotkind::kFunctionGraph, 2, 1, 3)},
         {"q1x*q1y"},
         1,
         "",
         nullptr,
         "LWXplot30(Dimension=3,Labeling=TRUE, Scaling=UnConstrained, CameraPoint=[0.5,0.5,0.707107], Lighting=Automatic,[Mode=Surface,[q1x, q1y,q1x*q1y],q1x=[0,1.5], q1y=[0,3.5],])"},
        {"an implicit curve",
         12,
         {{"x", "y"}},
         {Record(plotkind::kEquality, 2)},
         {"q1x^2+q1y^2=4"},
         1,
         "",
         nullptr,
         "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=equalityPlot,q1x^2+q1y^2=4,q1x=[0,1.5], q1y=[0,3.5],])"},
        {"points have no variables",
         4,
         {{}},
         {Record(plotkind::kExplicitList, 0)},
         {"[[0,0],[3,1]]"},
         1,
         "",
         nullptr,
         "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=explicitList,[[0,0],[3,1]],])"},
        {"a variable without a name has no range either",
         4,
         {{""}},
         {Record(plotkind::kFunctionGraph, 1)},
         {"x"},
         1,
         "",
         nullptr,
         "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=Curve,[,x],])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlotObject plot = MakePlot(c.type, c.names);
        int result = -1;
        EXPECT_EQ(Write(plot, c.records, Strings(c.strings), c.number, c.output, c.frame, false, result), c.expected);
        EXPECT_TRUE(IsSpecResultOk(result));
    }
}

TEST(MupadPlotSpec, TemplatesKeepTheirSpacesUnlessAFieldIsEmpty)
{
    PlotObject plot = MakePlot(4, {{"x"}});
    plot.SetColorAttribute(1, 0x0000FF, 51);
    int result = -1;
    // With an attribute to write, no field of the curve's template is empty and the blanks after
    // its commas stay, as in "Curve, [q1x"; with an empty list the same template gives
    // "Curve,[q1x".
    const std::string withColour = Write(plot, {Record(plotkind::kFunctionGraph, 1)}, Strings({"x"}), 1, "", nullptr, true, result);
    EXPECT_EQ(withColour,
              "LWXplot30(Dimension=2,Labeling=TRUE, Scaling=UnConstrained,[Mode=Curve, [q1x,x], q1x=[0,1.5], Color=[Flat,[0,0,1]]])");
}

TEST(MupadPlotSpec, AKindAboveTheTemplatesWritesNothing)
{
    // Type 26 has no template, so WriteScene reports a failure in its result even though the
    // record itself names an ordinary function graph.
    const PlotObject plot = MakePlot(26, {{"x"}});
    int result = -1;
    Write(plot, {Record(plotkind::kFunctionGraph, 1)}, Strings({"x"}), 1, "", nullptr, false, result);
    EXPECT_EQ(result, kKindNotSupported);
    std::string none;
    EXPECT_EQ(FindSpecFieldId("PARAMRANGELIST"), 28);
    EXPECT_EQ(FindSpecFieldId("outputFileSpecification"), 0);
    // Each %s takes the next argument in turn, while %% becomes one percent sign and uses up no
    // argument.
    EXPECT_EQ(FormatSpecTemplate("[%s,%%,%s]", {"a", "b"}), "[a,%,b]");
}

}  // namespace

namespace {

PlotAttributeValue Position(int id, double x, double y)
{
    // Places are held as fixed-point numbers with 16 fractional bits: 0.5 becomes 32768 and 0.25
    // becomes 16384. The cast cuts off any smaller part; the fractions used in these tests fit
    // exactly and so come back unchanged.
    const PlotFixedPair pair{static_cast<std::int32_t>(x * 65536), static_cast<std::int32_t>(y * 65536)};
    PlotAttributeValue v;
    v.SetList(id, plotvalue::kPosition, &pair, 1);
    return v;
}

PlotAttributeValue System(const std::string& text)
{
    PlotAttributeValue v;
    v.SetCoordinateSystemText(text);
    return v;
}

TEST(MupadPlotSpec, ItemAttributesAreWrittenInMupadsWords)
{
    const PlotObject plot = MakePlot(4, {{"x"}});
    const std::string strings = Strings({"x"});
    // One context serves the whole test. Its stores are indexed from 0, so itemMaps[0] belongs to
    // the plot's item 1.
    PlotSpecContext context(&plot, nullptr, &strings, 1, "", {Record(plotkind::kFunctionGraph, 1)});
    auto value = [](int id, int choice) {
        PlotAttributeValue v;
        v.SetInteger(id, choice);
        return v;
    };
    auto colour = [](int id, std::uint32_t rgb) {
        PlotAttributeValue v;
        v.SetColour(id, PlotValueList::FromRGB(rgb));
        return v;
    };
    // A dashed line with points drawn as a line: points and lines, filled
    // circles; attributes in the order of their ids.
    PlotAttributeStore& map = context.itemMaps[0];
    map = PlotAttributeStore();
    map.Set(value(16, 3));
    map.Set(value(18, 4));
    // Attribute 52 goes in before 51, yet the expected text has Color before Style: the ids fix
    // the order written, not the order of these calls.
    map.Set(value(52, 1));
    map.Set(colour(51, 0x0000FF));
    std::string out;
    EXPECT_TRUE(IsSpecResultOk(MupadPlotSpecWriter().WriteScene(out, context)));
    EXPECT_NE(out.find("[Mode=Curve, [q1x,x], q1x=[0,1.5], PointStyle=FilledCircles, LineStyle=DashedLines, "
                       "Color=[Flat,[0,0,1]], Style=[LinesPoints]]"),
              std::string::npos)
        << out;

    struct Case {
        const char* what;
        PlotAttributeValue value;
        const char* expected;
    };
    // Choices are numbers that turn into words or sizes: width choice 2 is written as 8. Choice 9
    // of the line style has no word, and then nothing is written, not even the name LineStyle.
    const std::vector<Case> cases = {
        {"a solid line", value(18, 1), "LineStyle=SolidLines"},
        {"a curve of points", value(52, 2), "Style=[Points]"},
        {"a width of the medium kind", value(17, 2), "LineWidth=8"},
        {"a line style past the end of its choices", value(18, 9), ""},
        {"a title's place", Position(45, 0.5, 0.25), "TitlePosition=[0.5,0.25]"},
        {"a coordinate system", System("polar"), "Coordinates=polar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value is handed over directly and never put in the store, which is emptied so that
        // the point and line styles set above cannot influence the words written here.
        context.itemMaps[0] = PlotAttributeStore();
        std::string one;
        MupadPlotSpecWriter().WriteObjectAttribute(one, c.value, context, 0);
        EXPECT_EQ(one, c.expected);
    }
    // A scene attribute met at the item's level is not written.
    std::string none;
    PlotAttributeValue labeling;
    labeling.SetFlag(3, 1);
    // The refusal has a code of its own and leaves the output untouched, so a caller can pass over
    // such an attribute without repairing the text.
    EXPECT_EQ(MupadPlotSpecWriter().WriteObjectAttribute(none, labeling, context, 0), kNotForThisItem);
    EXPECT_EQ(none, "");
}

}  // namespace

namespace {

TEST(MupadPlotSpec, FreeTextsFollowTheObjectsWithTheirPlaceAndTurn)
{
    struct Case {
        const char* what;
        int type;
        bool orientationDefault;
        double ox, oy, oz;
        bool header;
        const char* expected;  // the text object; empty: none written
    };
    // The angle comes from the direction vector: (0, 1) lies a quarter turn round, pi / 2 =
    // 1.5708, while the default direction writes no angle. In space a direction of its own is
    // written as two vectors, here z followed by (-1, 0, 0), which is at right angles to it.
    const std::vector<Case> cases = {
        {"2-D, turned a quarter", 4, false, 0, 1, 0, false,
         ", [Mode=TextPlot, \"peak\", Position=[1,2], HorizontalAlignment=Left,VerticalAlignment=Top,TextRotation=1.5708]"},
        {"2-D, the usual direction", 4, true, 1, 0, 0, false,
         ", [Mode=TextPlot, \"peak\", Position=[1,2], HorizontalAlignment=Left,VerticalAlignment=Top]"},
        {"3-D, facing the viewer", 5, true, 1, 0, 0, false,
         ", [Mode=TextPlot, \"peak\", Position=[1,2,3], HorizontalAlignment=Left,VerticalAlignment=Top,Billboarding=TRUE]"},
        {"3-D, along z", 5, false, 0, 0, 1, false,
         ", [Mode=TextPlot, \"peak\", Position=[1,2,3], HorizontalAlignment=Left,VerticalAlignment=Top,"
         "Billboarding=FALSE,TextOrientation=[0,0,1,-1,0,0]]"},
        {"a header's text is not a free text", 4, true, 1, 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotObject plot = MakePlot(c.type, {{"x"}});
        PlotText text(c.type == 5 ? 3 : 2);
        text.text = "peak";
        // The cases share this point; in the plane its third coordinate is not written.
        text.position = PlotPoint{1, 2, 3, 3};
        text.horizontalAlign = 1;
        text.verticalAlign = 3;
        text.orientationDefault = c.orientationDefault;
        text.orientation = PlotPoint{c.ox, c.oy, c.oz, 3};
        text.inHeader = c.header;
        plot.texts.push_back(text);
        int result = -1;
        const std::string out = Write(plot, {Record(plotkind::kFunctionGraph, 1)}, Strings({"x"}), 1, "", nullptr, false, result);
        // The function object's attribute list is empty, so the first ",]" in the call is its end,
        // and + 2 steps past it. This needs Write to be called without colours.
        const std::size_t objectEnd = out.find(",]") + 2;
        // A failed search gives npos, and npos + 2 wraps round to 1 in unsigned arithmetic; the
        // same sum on the right catches that.
        ASSERT_NE(objectEnd, std::string::npos + 2);
        // The length is one short of the rest, which leaves out the call's closing parenthesis;
        // without a free text nothing remains.
        EXPECT_EQ(out.substr(objectEnd, out.size() - objectEnd - 1), c.expected);
    }
}

}  // namespace

namespace {

TEST(MupadPlotSpec, SceneAttributesWithTextsOfTheirOwn)
{
    const PlotObject plot = MakePlot(4, {{"x"}});
    const std::string strings = Strings({"x"});
    const PlotSpecContext context(&plot, nullptr, &strings, 1, "", {Record(plotkind::kFunctionGraph, 1)});
    struct Case {
        const char* what;
        PlotAttributeValue value;
        const char* expected;
    };
    std::vector<Case> cases(5);
    cases[0].what = "a transparent background";
    cases[0].value.SetColourText(14, "Transparent");
    cases[0].expected = "BackgroundTransparent=TRUE";
    cases[1].what = "a coloured background, twice named";
    cases[1].value.SetColour(14, PlotValueList::FromRGB(0xFF0000));
    cases[1].expected = "BackgroundColor=[1,0,0],plot::Scene2d::BackgroundColor=[1,0,0]";
    PlotText header;
    header.text = "Title";
    header.horizontalAlign = 2;
    cases[2].what = "a header";
    cases[2].value.SetPlotText(22, header);
    cases[2].expected = "Header=\"Title\",HeaderAlignment=Right";
    // A default animation runs from 0 to 10 seconds, which at 5 frames a second makes 10 * 5 = 50
    // frames.
    PlotAnimation animation;
    animation.visibleAfterEnd = false;
    cases[3].what = "an animation of ten seconds at five frames";
    cases[3].value.SetAnimation(animation);
    cases[3].expected = "Frames=50,TimeBegin=0.000000,TimeEnd=10.000000,VisibleAfterEnd=FALSE";
    cases[4].what = "a width of one real";
    // The real is taken as inches and written with three decimals, without the division by 2540
    // that a frame's size needs.
    cases[4].value.SetReal(12, 2.5);
    cases[4].expected = "Width=2.500*unit::inch";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_TRUE(IsSpecResultOk(MupadPlotSpecWriter().WriteSceneAttribute(out, c.value, context)));
        EXPECT_EQ(out, c.expected);
    }
}

// The camera, the lights, the axes' fonts, places and titles of a plot in
// space.
TEST(MupadPlotSpec, SceneAttributesOfTheViewAndTheAxes)
{
    PlotObject plot = MakePlot(5, {{"x", "y"}});
    // Bit 0 stands for x, bit 1 for y and bit 2 for z: 5 = 1 + 4, so y stays unnamed and its title
    // "b" is left out in the last case.
    plot.labelOverrides = 5;  // the x and z axes are named
    const std::string strings = Strings({"x*y"});
    const PlotSpecContext context(&plot, nullptr, &strings, 1, "", {Record(plotkind::kFunctionGraph, 2, 1, 3)});
    struct Case {
        const char* what;
        PlotAttributeValue value;
        const char* expected;
    };
    // The vector gets its full size here because camera, below, is a reference into
    // cases[0].value; growing the vector later would leave it dangling.
    std::vector<Case> cases(7);
    const PlotXYZ at = {1, 2, 3}, above = {0, 0, 5};
    cases[0].what = "one camera: the scene's camera point";
    PlotCamera& camera = cases[0].value.SetDefaultCamera(40);
    camera.ChangeSystem(coordsys::kCartesian3d);
    camera.SetPosition(at, coordsys::kCartesian3d);
    camera.orientationFixed = true;
    cases[0].expected = "CameraPoint=[1,2,3],KeepUpVector=TRUE";
    cases[1].what = "a second camera: a view of the scene";
    PlotCamera cameras[2] = {camera, camera};
    cameras[1].SetPosition(above, coordsys::kCartesian3d);
    cameras[1].orientationFixed = false;
    cameras[1].orthogonalProjection = true;
    // Camera 0 keeps the short form of the first case, while camera 1 becomes a view object. Its
    // focal point and its viewing angle, 0.785398 or pi / 4, are not set here and come from the
    // defaults.
    cases[1].value.SetList(40, plotvalue::kCamera, cameras, 2);
    cases[1].expected = "CameraPoint=[1,2,3],KeepUpVector=TRUE, plot::View3d(ViewPositionX=0,ViewPositionY=0,"
                        "ViewPositionZ=5,ViewFocalPointX=0,ViewFocalPointY=0,ViewFocalPointZ=0,ViewViewingAngle=0.785398,";
    PlotLights lights(2);
    lights[0].kind = PlotLight::kAmbient;
    lights[0].intensity = 0.3;
    lights[0].colour = PlotValueList::FromRGB(0xFFFFFF);
    lights[1].kind = PlotLight::kPoint;
    lights[1].intensity = 0.8;
    lights[1].colour = PlotValueList::FromRGB(0xFF0000);
    std::copy(at, at + 3, lights[1].position);
    cases[2].what = "two lights";
    cases[2].value.SetList(41, plotvalue::kLights, lights.data(), 2);
    cases[2].expected = "Lighting=Explicit,plot::AmbientLight(0.3,LightColor=[1,1,1]),plot::PointLight([1,2,3],0.8,LightColor=[1,0,0])";
    cases[3].what = "one light of the engine's own";
    PlotLight automatic;
    // A light as constructed, alone in the list, yields just the word Automatic and no light
    // object.
    cases[3].value.SetList(41, plotvalue::kLights, &automatic, 1);
    cases[3].expected = "Lighting=Automatic";
    PlotFont font;
    font.face = "Times";
    font.size = 12;
    font.style = PlotFont::kBold;
    cases[4].what = "the axes' font: the ticks' two thirds its size";
    // The ticks get 12 * 2 / 3 = 8; face, style and colour are the same in both fonts.
    cases[4].value.SetFont(7, font);
    cases[4].expected = "AxesTitleFont=[\"Times\",12,Bold,[0,0,0]], TicksLabelFont=[\"Times\",8,Bold,[0,0,0]]";
    cases[5].what = "the title's place";
    cases[5].value = Position(2, 0.5, 0.125);
    cases[5].expected = "TitlePosition=[0.5,0.125]";
    const std::string titles[3] = {"a", "b", "c"};
    cases[6].what = "the titles of the named axes";
    cases[6].value.SetList(37, plotvalue::kText, titles, 3);
    cases[6].expected = "XAxisTitle=\"a\",ZAxisTitle=\"c\"";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_TRUE(IsSpecResultOk(MupadPlotSpecWriter().WriteSceneAttribute(out, c.value, context)));
        // Only the start is compared, over the length of the expected text, because the second
        // camera's view goes on after the viewing angle.
        EXPECT_EQ(out.substr(0, std::string(c.expected).size()), c.expected);
    }
    // Titles of another count than the plot's axes, and a font without a
    // face, are not written.
    PlotAttributeValue two;
    // A plot in space has three axes, so a list of two titles is refused as a whole and not
    // matched to the first two.
    two.SetList(37, plotvalue::kText, titles, 2);
    PlotAttributeValue empty;
    empty.SetFont(7, PlotFont{});
    for (const PlotAttributeValue* v : {&two, &empty}) {
        std::string out;
        EXPECT_FALSE(IsSpecResultOk(MupadPlotSpecWriter().WriteSceneAttribute(out, *v, context)));
        EXPECT_EQ(out, "");
    }
}

}  // namespace
