// Plot 2D and Plot 3D: a new plot of one expression, computed by the
// running engine, drawn into a snapshot picture beside the document and
// handed back as the text of a plot frame that holds the plot and shows
// the picture. Nothing is written and no text is made when the engine
// makes no plot (the engine's alert has been shown then).
#pragma once

class DocumentCommandTarget;

#include <cstdint>
#include <string>

class DocumentGraphics;
class DocumentSlots;
class EngineBase;
class PlotObject;

// What one expression is plotted as: function graphs, parametric curves,
// implicit curves, point lists, surfaces; the boxes of an approximate
// integral under a graph, the solution of a differential equation, the
// image of a rectangle under a complex map, gradient and vector fields in
// the plane and in space, a tube around a space curve, an implicit surface;
// a polar curve r(t), surfaces in cylindrical r(theta, z) and spherical
// r(theta, phi) coordinates; numeric solutions of differential equations
// drawn against each other.
enum class EnginePlotKind {
    Function,
    Parametric,
    Implicit,
    Points,
    Surface,
    Boxes,
    Ode,
    Conformal,
    Gradient,
    Field,
    Tube,
    Gradient3D,
    Field3D,
    Implicit3D,
    Polar,
    Cylinder,
    Sphere,
    OdePhase
};

struct EnginePlotRequest {
    EnginePlotKind kind = EnginePlotKind::Function;
    // The expression as the document writes it (TeX) and in the engine's
    // syntax (empty: translated from the TeX by a computation). A
    // parametric curve is "x(t), y(t)"; points "[a, b], [c, d]".
    std::string expressionTex;
    std::string engineText;
    // The variables (parametric: the parameter first) and their ranges; a
    // conformal map has one variable and the real and imaginary ranges of
    // its rectangle as the first two. A plot of a selection takes them from
    // the plot type's defaults; these values stand where a type has none.
    std::string variables[3] = {"x", "y", "z"};
    std::string lower[3] = {"-5", "-5", "-5"};
    std::string upper[3] = {"5", "5", "5"};
    // A tube's radius (TeX, and in the engine's syntax: empty translated).
    std::string radiusTex = "1";
    std::string radiusText;
    // An approximate integral's boxes and their kind (1 left, 2 right,
    // 3 both, 4 middle).
    int boxes = 10;
    int boxKind = 1;
    // The item takes the styles new items get (the settings', or the
    // document's own when it keeps them).
    bool itemDefaults = false;
    const DocumentSlots* document = nullptr;
    // The frame's size and baseline offset, as TeX lengths, its placement
    // letters, and the snapshot's resolution. A plot of a selection takes
    // them from the frame and plot defaults.
    std::string width = "3in";
    std::string height = "2.25in";
    std::string depth = "0pt";
    std::string placement = "itbpF";
    int dpi = 150;
    // Where the snapshot goes, and its name as the frame keeps it
    // (relative to the document's folder).
    std::string picturePath;
    std::string pictureName;
    // MuPAD: where the plot file goes, and its name as the frame keeps it
    // (empty: beside the picture, under the picture's name with ".xvz").
    std::string plotFilePath;
    std::string plotFileName;
};

// The plot type of a kind: 4 function graphs and points, 19 parametric
// curves, 12 implicit curves, 5 surfaces, 3 boxes, 6 and 7 numeric
// solutions of differential equations (against their variable, against
// each other), 9 conformal maps, 10 and 11 gradient and vector fields, 13
// tubes, 16 and 17 the fields in space, 18 implicit surfaces, 8 polar
// curves, 14 and 15 cylindrical and spherical surfaces.
int EnginePlotType(EnginePlotKind kind);
// The variables of an item of the kind (0 for a point list).
int EnginePlotVariables(EnginePlotKind kind);

// The item's mathematics (TeX) in the running engine's syntax, as the plot
// command of the type writes it; number formats the names' prefix.
bool TranslatePlotItem(const std::string& tex, int plotType, int number, std::string& out);
// Which items of a plot in space are images of their own parameters (a
// space curve, a parametric surface), from the document names of their
// engine text: the item takes that kind, which its frame's text does not
// keep. Nothing without an engine (whose syntax the text is written in).
void FindSpaceItemKinds(PlotObject& plot, int number);

// Draws the plot again through the engine: when the plot must be computed
// again (a setting changed) or the engine holds no plot of it, the engine
// computes it from its items (engineText: item 1 in the engine's syntax;
// empty: translated from the items' mathematics); the plot is then drawn
// over the whole frame (width, height as TeX lengths, at dpi) and the
// picture written over picturePath (temporary file, then rename). The
// engine's plot is disposed of afterwards. False, with the alert shown,
// when no plot or no picture is made; the old picture then stays.
// A tube's radius is item 1's radiusText (empty: translated).
bool RedrawEnginePlot(EngineBase& engine, PlotObject& plot, const std::string& width, const std::string& height, int dpi,
                      const std::string& picturePath, int number, const std::string& engineText = {}, const std::string& radiusText = {});

// MuPAD: the plot drawn again by the running MuPAD engine into its plot
// file (the one its document's store gives it through the engine's plot
// session) and its picture (temporary file, then rename). False, with the
// alert shown, when no plot is made; the old files then stay.
// Whether the engine redraws MuPAD plots (a MuPAD engine with its session).
bool CanRedrawMupadPlots(EngineBase& engine);
bool RedrawMupadPlot(EngineBase& engine, PlotObject& plot, const std::string& width, const std::string& height, int dpi,
                     const std::string& picturePath, int number);

// Opens a MuPAD plot for work in the engine's plot viewer, which shows
// picture; the plot gets a handle of the engine's session when it has
// none. False when the viewer cannot be started (alert 5151).
bool OpenMupadPlotInViewer(EngineBase& engine, PlotObject& plot, const std::string& picture, DocumentCommandTarget* context = nullptr);

// Registers with the engine manager the plot drivers of the two engines
// (the first engine's and MuPAD's) that plot frames draw through; a kind
// that has a driver already keeps it.
void RegisterEnginePlotDrivers();

// The frame's text (\FRAME with its property block), empty on failure.
// number formats the engine's variable prefix.
std::string MakeEnginePlotFrame(EngineBase& engine, const EnginePlotRequest& request, int number);

// The plot kind a plot command (kPlotBase + plot type) makes of one selected
// expression; false for the commands that plot nothing of the kind here.
bool EnginePlotKindOf(std::int32_t command, EnginePlotKind& kind);

// Plot 2D / Plot 3D of a selection: the frame text of the plot the running
// Maple or MuPAD engine makes of the selected mathematics (TeX, with or without its
// "$"), its snapshot written beside the document (documentPath; an unsaved
// document's goes to the temporary folder) under a name no file has yet.
// Empty, with the alert shown, when no plot is made.
// Through MuPAD the plot file is a new file of the document's plot file
// store (graphics: the document's graphics table; null: the file goes
// beside the picture): it goes with the document's other temporary plot
// files unless the document is saved with the plot.
// The variables and ranges are the plot type's defaults (document: the
// document's properties, whose own defaults win over the user's).
std::string MakeSelectionPlotFrame(std::int32_t command, const std::string& tex, const std::string& documentPath, int number,
                                   DocumentGraphics* graphics = nullptr, const DocumentSlots* document = nullptr);
