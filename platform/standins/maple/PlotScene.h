// The picture of one engine plot as the engine host computes it and the
// Maple engine library keeps it: curves, point sets and surface meshes in
// plot coordinates, with the axis ranges and the display options of the
// plot command. The host writes it as text into a Plot frame; the library
// reads it back and draws it through the editor's render callbacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" struct MapleRenderCallbacks;

namespace lw::enginehost {

struct PlotCurve {
    std::uint32_t colour = 0xFF0000;  // red in bits 16-23, blue in 0-7
    int lineStyle = 0;  // 0 solid, 1-4 dash patterns
    int thickness = 1;
    bool points = false;  // drawn as symbols, not joined
    int symbol = 0;  // symbol kind for points
    int dimension = 2;  // values per point: 2 or 3
    std::vector<double> values;  // x, y (, z) per point; NaN breaks a curve
};

struct PlotMesh {
    std::uint32_t colour = 0;  // 0: coloured by height
    int rows = 0;
    int columns = 0;
    std::vector<double> values;  // x, y, z per grid point, row by row
};

// A free text of a plot: at a point of the plot, or as its header (above
// the plot area) or its footer (below it), in its own font and colour.
struct PlotLabel {
    int place = 0;  // 0 at the point, 1 the header, 2 the footer
    // How it stands at its point, as the text drawing function takes it:
    // 1 it ends there, 2 it starts there (else centred); 4 the point is its
    // top, 8 its baseline (else its middle).
    int flags = 0;
    std::uint32_t colour = 0;  // red in bits 16-23, blue in 0-7
    bool bold = false, italic = false;
    int size = 0;  // points; 0 the drawing's own font
    double point[3] = {0, 0, 0};
    // A text at a point runs along this direction of the plot (drawn
    // turned as the direction is seen); undirected it runs across.
    bool directed = false;
    double direction[3] = {1, 0, 0};
    std::string face;  // empty: the drawing's own face
    std::string text;

    // The font as the drawing functions ask for it: "face|style size",
    // the style words "bold" and "italic", and "turn" with the degrees a
    // text is turned counter-clockwise when it is.
    std::string FontValue(double turn = 0) const;
};

// Reads a font value ("face|bold italic 12 turn 30"): false for text that
// is none. turn (may be null) gets the degrees, 0 when unturned.
bool ReadPlotFontValue(const char* value, std::string& face, bool& bold, bool& italic, int& size, double* turn = nullptr);

// A light on the surfaces of a plot in space: the direction toward it in
// the plot's box (a unit vector) and its colour, each part 0 to 1.
struct PlotLight {
    double direction[3] = {0, 0, 1};
    double colour[3] = {1, 1, 1};
};

struct PlotScene {
    int dimension = 2;
    // xmin, xmax, ymin, ymax, zmin, zmax.
    double range[6] = {0, 0, 0, 0, 0, 0};
    bool viewSet[3] = {false, false, false};
    std::string labels[3];
    // Tick marks per axis: about that many (0 none); -1 as many as fit.
    int ticks[3] = {-1, -1, -1};
    double orientation[2] = {45, 45};  // theta, phi in degrees
    int axes = 0;  // 0 normal, 1 boxed, 2 frame, 3 none
    // One unit is as long on every axis (a circle stays round): the plot
    // area is narrowed on the longer side instead of the units stretched.
    bool equalScales = false;
    // The horizontal and the vertical axis of a plane plot on a
    // logarithmic scale: values, ranges and ticks stay in plot units, the
    // drawing spaces them by their logarithms (values of 0 or below are
    // not drawn).
    bool logAxis[2] = {false, false};
    // Lines across a plane plot's area at its ticks, under the curves.
    bool gridLines = false;
    // Surfaces lit: each patch's colour scaled by the ambient light and by
    // how squarely each light falls on it (either side of it). Unlit,
    // surfaces show their colours flat.
    bool lit = false;
    double ambient[3] = {0, 0, 0};
    std::vector<PlotLight> lights;
    std::vector<PlotCurve> curves;
    std::vector<PlotMesh> meshes;
    std::vector<PlotLabel> texts;

    // Sets the ranges of the axes whose view was not given to the extent
    // of the finite values drawn; an empty extent is widened by one each way.
    void FitRanges();
    // True when the scene holds at least one finite point.
    bool HasFiniteValues() const;
    std::string Write() const;
    // False on text that is not a scene (the scene is then empty).
    static bool Read(std::string_view text, PlotScene& scene);
};

// The plot area inside a rectangle of the given size: the fractions of
// the Maple plot frame's margins, in parts of 65536.
inline constexpr int kMarginLeft = 5664;
inline constexpr int kMarginTop = 6848;
inline constexpr int kMarginRight = 6464;
inline constexpr int kMarginBottom = 5280;

// Where a scene of this dimension and scaling is drawn in a rectangle of
// the given size: x0, x1, y0, y1 in rectangle units, y upward.
struct PlotArea {
    double x0, x1, y0, y1;
};
PlotArea ScenePlotArea(const PlotScene& scene, double width, double height);

// Draws the scene through the render callbacks (relative coordinates, y
// upward). Null, or an error text.
const char* RenderScene(const PlotScene& scene, const MapleRenderCallbacks* callbacks, void* record);

}  // namespace lw::enginehost
