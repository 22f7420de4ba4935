// What the Maple plot drawing needs of the Maple engine's binding: the
// plot entry points bound by name (null while no library is bound) and the
// user's stop request.
#pragma once

#include "platform/standins/maple/MapleLibrary.h"

struct MaplePlotEntries {
    PlotDisposeFn dispose = nullptr;
    PlotGetAxisRangesFn axisRanges = nullptr;
    PlotRenderFn render = nullptr;
    PlotGetFontFn font = nullptr;
};
const MaplePlotEntries& BoundPlotEntries();
bool InterruptRequested();

// The editor's own names never show as plot labels (false); names with a
// marker show without it (the text is cut in place).
bool FilterPlotLabel(char* text);
