// The plot operations of one engine kind: how the running engine of that
// kind computes a document's plot and draws its picture, gives up its own
// copy of a plot, writes a plot's view and opens a plot in its viewer. The
// engine classes know nothing of the plot model, which lies above this
// layer: each kind's driver is made there and registered with the engine
// manager, through which every plot operation goes.
#pragma once

#include <string>

class DocumentCommandTarget;
class EngineBase;
class PlotObject;

// Where and how large a plot's picture is drawn: the frame's size as TeX
// lengths, the resolution, the picture file, and the number that prefixes
// the engine's names of the document's variables.
struct PlotPictureTarget {
    std::string width;
    std::string height;
    int dpi = 150;
    std::string path;
    int number = 0;
};

class EnginePlotDriver {
public:
    virtual ~EnginePlotDriver();
    // Whether the engine can draw plots again here.
    virtual bool CanRedraw(EngineBase& engine) const = 0;
    // The plot computed when it must be (or the engine holds none of it)
    // and drawn into the target's picture (temporary file, then rename).
    // False, with the alert shown, when no picture is made; the old one
    // then stays.
    virtual bool RedrawPlot(EngineBase& engine, PlotObject& plot, const PlotPictureTarget& target) = 0;
    // The engine's copy of the plot is given up (the plot keeps no handle).
    virtual void DisposePlot(EngineBase& engine, PlotObject& plot) = 0;
    // The plot's view (its axis ranges) as the engine writes it; -1 when
    // the engine holds no copy of the plot.
    virtual int WritePlotView(EngineBase& engine, PlotObject& plot, std::string& out) = 0;
    // A point of a picture the engine drew of the plot (px across, py up
    // from the picture's lower left corner, in a picture width by height)
    // as plot coordinates "x,y" (with polar, length and angle); an empty
    // text for a point outside the picture. 0 when answered, -1 when the
    // engine cannot read points of the plot.
    virtual int QueryPlotView(EngineBase& engine, const PlotObject& plot, double px, double py, double width, double height,
                              std::string& out, bool polar) = 0;
    // Opens the plot in the engine's plot viewer, which shows picture;
    // false when the engine has no viewer or it cannot be started (told).
    virtual bool OpenInViewer(EngineBase& engine, PlotObject& plot, const std::string& picture, DocumentCommandTarget* context) = 0;
};
