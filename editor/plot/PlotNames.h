// The names plot settings take in a plot's property block and in the plot
// dialogs: tables of the user-interface resources, each entry a name and
// the value (list position) it stands for.
#pragma once

#include <string>
#include <string_view>

namespace plotnames {
inline constexpr unsigned kCurveStyles = 10020, kAxesStyles2d = 10022, kSurfaceStyles = 10024, kSurfaceMeshes = 10026,
                          kSurfaceColours = 10028, kAxesStyles3d = 10030, kLineStyles = 10032, kLineWidths = 10034, kPointStyles = 10036,
                          kBoxTypes = 10038, kBoxInfo = 10040, kFillStyles = 10042, kColours = 10050, kPlotStyles = 10051,
                          kAxesStyleList = 10052, kShadingList = 10053, kPointSymbolList = 10054;
}

// The name of a value; empty when the table has none for it.
std::string PlotNameText(unsigned table, int value);
// The value a name stands for (exact comparison); -1 when the table has
// no such name.
int PlotNameValue(unsigned table, std::string_view name);
