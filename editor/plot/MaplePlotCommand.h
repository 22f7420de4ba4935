// The Maple engine's plot command: one plot of the document written as a
// single Maple command that builds every item with the plot packages'
// procedures and combines them with display; evaluating it leaves the
// kernel's plot as the plot's Maple handle. Drawing the plot onto a device
// goes through the engine's plot records.
#pragma once

#include <string>
#include <vector>

#include "PlotObject.h"

class EngineBase;
namespace lwp {
class DeviceContext;
struct LRect;
}  // namespace lwp

// The item texts in Maple syntax: per item its expression, and for plot
// type 13 its tube radius after it.
struct MaplePlotItems {
    std::vector<std::string> expressions;
    std::vector<std::string> radii;
};

// The boxes of an approximate integral (item 1's setting); 0 when unset.
int ApproxBoxCount(const PlotObject& plot);

// The command for the plot (without the terminator); number formats the
// variable prefix "q%d". Types without a Maple form give ")".
std::string BuildMaplePlotCommand(const PlotObject& plot, const MaplePlotItems& items, int number);

// Builds the plot in the engine when it needs recomputation; afterwards the
// plot is marked built (its Maple handle set) or failed. Alert 5322 when
// the engine made no plot. Nothing for a failed plot or engine.
void RenderMaplePlot(EngineBase& engine, PlotObject& plot, const MaplePlotItems& items, int number);

// Draws a built plot into the rectangle of the device (logical units);
// false when the plot has no Maple handle.
bool DrawMaplePlot(EngineBase& engine, const PlotObject& plot, lwp::DeviceContext& device, const lwp::LRect& box);

// The plot coordinates of a point of the frame (px across, py upward from
// the frame's bottom; the frame is width by height) as "%.7g,%.7g"; with
// polar, the length and angle instead. 0 (and an empty text) for a point
// outside the frame; -1 when the plot has no Maple handle.
int QueryMaplePlotView(const PlotObject& plot, double px, double py, double width, double height, std::string& out, bool polar);
// The same for a picture an engine drew (its kind names the margins of the
// plot area; 0 the plot's last engine), from the plot's view alone.
int PlotPointText(const PlotObject& plot, int engineKind, double px, double py, double width, double height, std::string& out, bool polar);
