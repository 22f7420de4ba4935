// The MuPAD plot command's preparation of an item: the engine-side
// procedure lwzPreparePlot30 is asked what the item draws and which
// variables it has; its answer sets the item's record and variable names
// (and, when it rewrote the expression, the expression).
#pragma once

#include <string>

#include "MupadPlotSpec.h"

class EngineBase;
class PlotObject;

// True when the item's expression is a list of its own (types 13, 19, 22
// always; a few never; the others when the expression begins with "[").
bool IsListExpression(const PlotObject& plot, const std::string* expression);

// The preparation command of item (1-based) with its record and its
// expression in MuPAD syntax; placeholder is "q" and the plot number.
std::string MupadPreparePlotCommand(const PlotObject& plot, int item, const PlotItemRanges& record, const std::string& expression,
                                    const std::string& placeholder);

// Reads the kernel's answer into the item: record, variable names, axis
// names, and expression when the answer rewrote it. False when the answer
// cannot be read (nothing changed) or names more variables than the item
// has slots (alert 5323).
bool ParseMupadPlotRanges(PlotObject& plot, int item, const std::string& reply, const std::string& placeholder, std::string* expression,
                          PlotItemRanges& record);

// The command evaluated and its answer read.
bool PrepareMupadPlotItem(EngineBase& engine, PlotObject& plot, int item, PlotItemRanges& record, std::string& expression,
                          const std::string& placeholder);
