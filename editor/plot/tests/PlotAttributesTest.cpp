// The attribute vocabulary: lookups by id and name, value names by
// position and back, object kind names, which attributes apply to which
// items, and the choice numbering of the dialogs' lists.
#include <gtest/gtest.h>

#include <string>

#include "PlotAttributes.h"

namespace {

TEST(PlotAttributes, LookupsByIdAndName)
{
    EXPECT_EQ(PlotAttributeRowCount(), 59);
    struct Case {
        const char* name;
        int id;  // what the name resolves to
    };
    const Case byName[] = {
        {"sceneTitle", 67},  // the first row is reached only by position
        {"sceneTitlePosition", 2}, {"LINESTYLE", 18}, {"curveColor2", 51}, {"noSuchAttribute", 67}, {"unknownAttribute", 67}, {"width", 12},
    };
    for (const Case& c : byName) EXPECT_EQ(PlotAttributeIdFromName(c.name), c.id) << c.name;

    struct IdCase {
        int id;
        const char* name;  // null: no row
    };
    const IdCase byId[] = {{1, nullptr},
                           {2, "sceneTitlePosition"},
                           {51, "curveColor"},
                           {58, "discontBehavior"},
                           {67, "unknownAttribute"},
                           {7, nullptr},
                           {22, nullptr},
                           {57, nullptr},
                           {66, nullptr},
                           {68, nullptr},
                           {-3, nullptr}};
    for (const IdCase& c : byId) {
        const PlotAttributeInfo* row = FindPlotAttributeById(c.id);
        if (!c.name) {
            EXPECT_EQ(row, nullptr) << c.id;
        } else {
            ASSERT_NE(row, nullptr) << c.id;
            EXPECT_STREQ(row->name, c.name);
        }
    }
    int id = 66;
    EXPECT_EQ(NextPlotAttributeId(id), 67);
    EXPECT_EQ(NextPlotAttributeId(id), 68);
    EXPECT_EQ(NextPlotAttributeId(id), 68);
}

TEST(PlotAttributes, ValueNamesByPositionAndBack)
{
    struct Case {
        int id, position;
        const char* name;
    };
    const Case names[] = {{20, 0, ""}, {20, 1, "left"}, {20, 4, "middle"}, {20, 5, ""}, {18, 9, ""},
                          {57, 0, ""}, {32, 1, "Log"},  {46, 9, "proc3d"}, {16, -1, ""}};
    for (const Case& c : names) EXPECT_EQ(GetAttributeValueName(c.id, c.position), c.name) << c.id << " " << c.position;

    const Case positions[] = {{20, 1, "LEFT"},        {20, -1, " Left "}, {20, -1, ""},     {55, 1, "solid"},
                              {61, 4, "Transparent"}, {57, -1, "x"},      {21, 0, "noinfo"}};
    for (const Case& c : positions) EXPECT_EQ(FindAttributeValueName(c.id, c.name), c.position) << c.name;
    // Fields are trimmed; the name is not.
    EXPECT_EQ(GetValueNameAt(" a | b |c", 1), "b");
    EXPECT_EQ(FindValueName("c", " a | b |c"), 2);
}

TEST(PlotAttributes, ObjectKinds)
{
    EXPECT_EQ(PlotKindFromName("stepped"), 10);
    EXPECT_EQ(PlotKindFromName("nullObject"), 0);
    EXPECT_EQ(PlotKindFromName("unknownObject"), 11);
    EXPECT_EQ(PlotKindFromName("Stepped"), 11);
    EXPECT_STREQ(PlotKindName(4), "complexImage");
    EXPECT_STREQ(PlotKindName(11), "");
}

TEST(PlotAttributes, WhichAttributesApplyToAnItem)
{
    const PlotItemShape plane{plotkind::kFunctionGraph, 2, 1, false};
    const PlotItemShape surface{plotkind::kFunctionGraph, 3, 2, false};
    const PlotItemShape spaceCurve{plotkind::kFunctionImage, 3, 1, false};
    const PlotItemShape stepped{plotkind::kStepped, 2, 1, true};
    const PlotItemShape list{plotkind::kExplicitList, 2, 1, false};
    struct Case {
        const char* what;
        const PlotItemShape& shape;
        int id, scope;
    };
    const Case cases[] = {
        {"curve colour on a plane item", plane, 51, 2},
        {"curve colour on a surface", surface, 51, 0},
        {"surface colour on a surface", surface, 60, 2},
        {"surface colour on a plane item", plane, 60, 0},
        {"curve style of a space curve", spaceCurve, 52, 2},
        {"surface style of a space curve", spaceCurve, 61, 0},
        {"surface mesh of a surface", surface, 64, 2},
        {"boxes of a stepped plot", stepped, 19, 2},
        {"boxes elsewhere", plane, 19, 0},
        {"fill style 2 of a stepped plot", stepped, 56, 1},
        {"plane range of a list", list, 47, 0},
        {"plane range", plane, 47, 2},
        {"solid range", surface, 59, 2},
        {"animation when animated", stepped, 66, 1},
        {"animation otherwise", plane, 66, 0},
        {"view attributes", plane, 33, 0},
        {"coordinate system", surface, 46, 1},
        {"points per image curve of a list", list, 50, 0},
        {"ids past the table", plane, 70, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(PlotAttributeScope(c.shape, c.id), c.scope) << c.what;
}

TEST(PlotAttributes, ChoiceNumberingOfTheLists)
{
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(AxesStyleToListPosition(AxesStyleFromListPosition(p)), p) << p;
    EXPECT_EQ(AxesStyleFromListPosition(2), 1);
    EXPECT_EQ(AxesStyleToListPosition(9), 0);
    const int toList[][2] = {{1, 1}, {4, 5}, {5, 4}, {6, 3}, {7, 4}, {0, 0}, {8, 0}};
    for (const auto& c : toList) EXPECT_EQ(PointStyleToListPosition(c[0]), c[1]) << c[0];
    const int fromList[][2] = {{2, 2}, {4, 5}, {5, 4}, {1, 1}, {9, 1}};
    for (const auto& c : fromList) EXPECT_EQ(PointStyleFromListPosition(c[0]), c[1]) << c[0];
    EXPECT_EQ(CheckShadingCode(6), 6);
    EXPECT_EQ(CheckShadingCode(7), 0);
}

}  // namespace
