/*
 * Turns plot statements given as text into scenes of curves, meshes and texts. PlotStatements::Run
 * sorts a statement by its opening words. A command assigned to a Q name is parsed by giac, built
 * by Builder and kept in parts_ until a display statement merges the named parts and sends the
 * written scene to the sink. An LWXplot30 call is translated object by object into the same plot
 * procedures, built by the same Builder and written to a file whose path is sent. An
 * lwzPreparePlot30 call draws nothing and is answered with a line of text. Within curves a NaN
 * point ends a stroke, so one curve can hold many separate lines.
 */
#include "platform/standins/maple/host/MaplePlots.h"

#include <giac/config.h>
#include <giac/giac.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace lw::enginehost {

using giac::gen;
using giac::vecteur;

namespace {

// Tube also reads this value as "numpoints not given" and then uses its own smaller count.
constexpr int kDefaultPoints = 200;
constexpr int kDefaultGrid = 25;
// The ceiling for the points of a curve and for the number of boxes, so that one option cannot ask
// for unbounded work.
constexpr int kMaxPoints = 20000;

std::string Lower(std::string s)
{
    // The step through unsigned char is needed because std::tolower is undefined for negative
    // values, which bytes above 127 are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The name a gen prints as, without giac's quotes and in lower case.
std::string NameOf(const gen& g, giac::context* ctx)
{
    // Works on the printed form, so any gen gives some text, a number or a string too. Callers
    // compare the result with words written in lower case.
    std::string s = g.print(ctx);
    s.erase(std::remove(s.begin(), s.end(), '\''), s.end());
    return Lower(s);
}

// Wraps one gen as a list, so that a single expression and a set of several can go through the
// same loop.
vecteur One(const gen& g)
{
    vecteur v;
    v.push_back(g);
    return v;
}

// The arguments of a call as a list: giac holds several as a sequence vector but a single one
// bare. A list argument such as [1,2] does not have the sequence subtype, so it stays one
// argument.
vecteur Sequence(const gen& g)
{
    if (g.type == giac::_VECT && g.subtype == giac::_SEQ__VECT) return *g._VECTptr;
    return One(g);
}

// A procedure call: its name (lower case) and arguments. Names giac does
// not know come as applications ("of").
bool Call(const gen& g, giac::context* ctx, std::string& name, vecteur& args)
{
    // When g is no application at all, name and args keep what they held before.
    if (g.type != giac::_SYMB) return false;
    name = Lower(g._SYMBptr->sommet.ptr()->s);
    args = Sequence(g._SYMBptr->feuille);
    // A call f(1,2) of an unknown name arrives as of(f, (1,2)). It is unwrapped here to the name
    // "f" and the arguments 1 and 2, so callers see both kinds of call alike.
    if (name == "of" && args.size() == 2) {
        name = NameOf(args[0], ctx);
        args = Sequence(args[1]);
    }
    return true;
}

// The guard for Lhs and Rhs below: they follow the operand pointer as a list without a check, so
// they may be used only on a gen for which this is true.
bool IsEquation(const gen& g) { return g.is_symb_of_sommet(giac::at_equal); }
// The reference points into g's own operands, so g has to outlive it.
const gen& Lhs(const gen& g) { return g._SYMBptr->feuille._VECTptr->front(); }
const gen& Rhs(const gen& g) { return g._SYMBptr->feuille._VECTptr->back(); }

// Evaluates g numerically and accepts only a real result; a complex or still symbolic one gives
// false. On false v is left as it was, and callers rely on that by setting 0 or NaN beforehand. A
// NaN held as a double still counts as a number, so callers that need a finite value test for it
// themselves.
bool Number(const gen& g, giac::context* ctx, double& v)
{
    try {
        const gen e = giac::evalf_double(g, 1, ctx);
        if (e.type == giac::_DOUBLE_) v = e._DOUBLE_val;
        else if (e.type == giac::_INT_) v = e.val;
        else return false;
        return true;
    } catch (const std::exception&) {
        // giac reports failed evaluations by throwing; here that only means "not a number", so one
        // bad sample does not end the whole plot.
        return false;
    }
}

// A plot point: giac writes plane points as complex numbers.
bool PlanePoint(const gen& g, giac::context* ctx, double& x, double& y)
{
    // The real part is the horizontal place and the imaginary part the vertical one: 3+2*i is the
    // point (3, 2).
    if (g.type == giac::_CPLX) return Number(g._CPLXptr[0], ctx, x) && Number(g._CPLXptr[1], ctx, y);
    y = 0;
    // A plain real is a point on the horizontal axis, hence y = 0 above. Only numeric types pass,
    // so a name or an unevaluated expression is not taken for a point. On false y may already have
    // been changed.
    return (g.type == giac::_DOUBLE_ || g.type == giac::_INT_ || g.type == giac::_FRAC || g.type == giac::_ZINT) && Number(g, ctx, x);
}

// The bounds of a range a..b.
bool Range(const gen& g, giac::context* ctx, double& a, double& b)
{
    if (!g.is_symb_of_sommet(giac::at_interval) || g._SYMBptr->feuille.type != giac::_VECT || g._SYMBptr->feuille._VECTptr->size() != 2)
        return false;
    // The order of the bounds is not tested: 5..1 gives a = 5 and b = 1, and callers that need a <
    // b check it. When only the second bound fails, a has already been overwritten.
    return Number(g._SYMBptr->feuille._VECTptr->front(), ctx, a) && Number(g._SYMBptr->feuille._VECTptr->back(), ctx, b);
}

// The options of one plot command as ReadOptions leaves them. A value of -1 or a separate Set flag
// tells "not given" from a given value, so that the plot's own default can apply.
struct Options {
    // Packed as 0xRRGGBB. Texts do not take this default: they use the colour only when colourSet
    // is true.
    std::uint32_t colour = 0xFF0000;
    int lineStyle = 0;
    int thickness = 1;
    bool points = false;
    int symbol = 1;
    int numpoints = kDefaultPoints;
    int grid[2] = {kDefaultGrid, kDefaultGrid};
    bool polar = false;
    // Angles in degrees (the MuPAD coordinate systems "...Degrees").
    bool degrees = false;
    bool viewSet[3] = {false, false, false};
    // Lower and upper bound in turn: axis i has its bounds at 2*i and 2*i+1, valid only where
    // viewSet[i] is true.
    double view[6] = {0, 0, 0, 0, 0, 0};
    bool labelsSet = false;
    std::string labels[3];
    // -1 stands for a count that was not given; given counts are kept within 0 to 100.
    int ticks[3] = {-1, -1, -1};
    // -1 when not given; Run then takes 1 for a plot in space and 0 for a plane one.
    int axes = -1;
    double orientation[2] = {45, 45};
    bool orientationSet = false;
    bool gridSet = false;
    // The count along the third axis, from the third entry of grid; read by fields and implicit
    // surfaces in space.
    int grid3 = 8;
    // The points computed on each grid line of a conformal map, one count for each of the two
    // directions.
    int numxy[2] = {15, 15};
    // scaling=constrained (1) or unconstrained (0); -1 when not given.
    int scaling = -1;
    bool gridLines = false;
    bool colourSet = false;
    // ambientlight=[r, g, b] and light=[phi, theta, r, g, b] (each light
    // its own option): surfaces are lit when either is given.
    bool lit = false;
    double ambient[3] = {0, 0, 0};
    std::vector<PlotLight> lights;
    // Free texts: where a text stands at its point (align), its font, and
    // the header (title) and footer (caption) of the plot with theirs.
    int textFlags = 0;
    // direction=[x, y(, z)]: the direction a text runs along.
    bool textDirected = false;
    double textDirection[3] = {1, 0, 0};
    PlotLabel font, titleFont, captionFont;
    bool titleSet = false, captionSet = false;
    std::string title, caption;
};

// font=[face, STYLE, size]: the style's words BOLD and ITALIC (or OBLIQUE).
void ReadFont(const gen& value, giac::context* ctx, PlotLabel& out)
{
    // A value that is no list leaves out unchanged, so the label keeps its defaults.
    if (value.type != giac::_VECT) return;
    const vecteur& v = *value._VECTptr;
    if (!v.empty()) out.face = v[0].type == giac::_STRNG ? *v[0]._STRNGptr : v[0].print(ctx);
    // "TIMES" and the like name no face of this machine's: the drawing's own.
    if (!v.empty() && v[0].type != giac::_STRNG) out.face.clear();
    // Starts behind the face, which is the first entry. The others are told apart by type, so size
    // and style may come in either order.
    for (std::size_t i = 1; i < v.size(); ++i) {
        double d = 0;
        if (v[i].type == giac::_INT_ || v[i].type == giac::_DOUBLE_) {
            if (Number(v[i], ctx, d)) out.size = std::clamp(static_cast<int>(d), 0, 999);
            continue;
        }
        const std::string style = NameOf(v[i], ctx);
        // One word decides both flags: BOLDITALIC sets the two together, and a later word replaces
        // what an earlier one set.
        out.bold = style.find("bold") != std::string::npos;
        out.italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
    }
}

// Every name not listed gives 1, which is also the default in Options. The word "cross", which
// SpecOptions writes for unlisted point styles, takes this path.
int SymbolKind(const std::string& name)
{
    if (name == "diamond") return 2;
    if (name == "box") return 3;
    if (name == "circle") return 4;
    if (name == "point") return 5;
    return 1;
}

// Reads the options "name=value" among the arguments; the others are
// left in positional, in order.
Options ReadOptions(const vecteur& args, giac::context* ctx, vecteur& positional)
{
    Options o;
    // All names that are taken out of the arguments, also those with no branch below, such as
    // shading. Left in positional they would shift the ranges, which the plot procedures find by
    // their place. radius and connect are looked up again in the raw arguments by Tube and
    // HasConnect.
    static const char* const kKeys[] = {"color",   "colour",      "linestyle", "thickness", "style",     "symbol",       "numpoints",
                                        "grid",    "coords",      "view",      "labels",    "axes",      "orientation",  "connect",
                                        "discont", "shading",     "scaling",   "axesfont",  "tickmarks", "ambientlight", "light",
                                        "numxy",   "radius",      "gridlines", "align",     "font",      "title",        "titlefont",
                                        "caption", "captionfont", "direction"};
    for (const gen& a : args) {
        // A range "x = a..b" is an equation too: only the option names
        // make options.
        const std::string key = IsEquation(a) && Lhs(a).type != giac::_SYMB ? NameOf(Lhs(a), ctx) : std::string();
        // An equation with a compound left side, such as x^2+y^2=1, has an empty key here, matches
        // no name and stays positional.
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) {
            positional.push_back(a);
            continue;
        }
        // From here on the argument is used up. If its value does not have the form its branch
        // expects, the option is dropped and its default stays; it does not become positional.
        const gen& value = Rhs(a);
        std::string call;
        vecteur values;
        double d = 0;
        if (key == "color" || key == "colour") {
            // The form is COLOR(RGB, r, g, b): the name of the colour model and three parts make
            // four arguments. The parts start at index 1.
            if (Call(value, ctx, call, values) && values.size() == 4) {
                double rgb[3] = {0, 0, 0};
                // A part that is not a number keeps its 0.
                for (int i = 0; i < 3; ++i) Number(values[static_cast<std::size_t>(i) + 1], ctx, rgb[i]);
                auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
                // Example: the parts 1, 0.5, 0 give the bytes 255, 128 and 0, thus 0xFF8000.
                // Clamping first keeps a part above 1 from spilling into the neighbouring byte.
                o.colour = (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);
                o.colourSet = true;
            }
        } else if (key == "linestyle" && Number(value, ctx, d)) {
            o.lineStyle = std::clamp(static_cast<int>(d), 0, 7);
        } else if (key == "thickness" && Number(value, ctx, d)) {
            // The command writes 1 for the thinnest line and 6 per step above.
            o.thickness = std::clamp(d <= 1 ? 1 : static_cast<int>(d) / 6 + 1, 1, 15);
        } else if (key == "style") {
            // "pointline" is not "point", so such a curve is drawn as a line here, and Build adds
            // its points as a second curve.
            o.points = NameOf(value, ctx) == "point";
        } else if (key == "symbol") {
            o.symbol = SymbolKind(NameOf(value, ctx));
        } else if (key == "numpoints" && Number(value, ctx, d)) {
            // At least 2, because samples are spread by dividing by the count less one.
            o.numpoints = std::clamp(static_cast<int>(d), 2, kMaxPoints);
        } else if (key == "grid" && value.type == giac::_VECT) {
            o.gridSet = true;
            // An entry that is not a number keeps the default of its axis. The lower limit of 2
            // matters: Surface and Conformal divide by the count less one.
            for (std::size_t i = 0; i < 2 && i < value._VECTptr->size(); ++i)
                if (Number((*value._VECTptr)[i], ctx, d)) o.grid[i] = std::clamp(static_cast<int>(d), 2, 200);
            if (value._VECTptr->size() > 2 && Number((*value._VECTptr)[2], ctx, d)) o.grid3 = std::clamp(static_cast<int>(d), 2, 60);
        } else if (key == "numxy" && value.type == giac::_VECT) {
            // The lower limit of 2 keeps Conformal's division by points - 1 away from zero.
            for (std::size_t i = 0; i < 2 && i < value._VECTptr->size(); ++i)
                if (Number((*value._VECTptr)[i], ctx, d)) o.numxy[i] = std::clamp(static_cast<int>(d), 2, 400);
        } else if (key == "coords") {
            const std::string system = NameOf(value, ctx);
            o.polar = system.compare(0, 5, "polar") == 0;
            // Only a longer word that ends in "degrees" counts. "polardegrees" sets both polar, by
            // its start, and degrees, by its end.
            o.degrees = system.size() > 7 && system.compare(system.size() - 7, 7, "degrees") == 0;
        } else if (key == "view" && value.type == giac::_VECT) {
            // An axis counts as set only when both bounds are numbers and ascend; 5..1 or a word
            // in its place leaves viewSet false for that axis alone.
            for (std::size_t i = 0; i < 3 && i < value._VECTptr->size(); ++i)
                o.viewSet[i] = Range((*value._VECTptr)[i], ctx, o.view[2 * i], o.view[2 * i + 1]) && o.view[2 * i] < o.view[2 * i + 1];
        } else if (key == "labels" && value.type == giac::_VECT) {
            o.labelsSet = true;
            for (std::size_t i = 0; i < 3 && i < value._VECTptr->size(); ++i) {
                const gen& l = (*value._VECTptr)[i];
                // A string gives its bare text; print would add the quotes.
                o.labels[i] = l.type == giac::_STRNG ? *l._STRNGptr : l.print(ctx);
            }
        } else if (key == "tickmarks" && value.type == giac::_VECT) {
            // An entry that is not a number, such as a word, keeps the -1 of "not given".
            for (std::size_t i = 0; i < 3 && i < value._VECTptr->size(); ++i)
                if (Number((*value._VECTptr)[i], ctx, d)) o.ticks[i] = std::clamp(static_cast<int>(d), 0, 100);
        } else if (key == "axes") {
            const std::string v = NameOf(value, ctx);
            // A word not listed gives 0, not -1, so once axes is given the default by dimension no
            // longer applies.
            o.axes = v == "boxed" ? 1 : v == "frame" ? 2 : v == "none" ? 3 : 0;
        } else if (key == "gridlines") {
            const std::string v = NameOf(value, ctx);
            o.gridLines = v == "true" || v == "1";
        } else if (key == "align") {
            // ABOVE, BELOW, LEFT, RIGHT of the point: the point is then the
            // text's baseline, top, end or start.
            const vecteur words = value.type == giac::_VECT ? *value._VECTptr : One(value);
            // The flags are two pairs of bits: 1 left and 2 right, 4 below and 8 above. Each word
            // clears only its own pair, so words of both kinds combine and the later of one kind
            // wins. [ABOVE, RIGHT] gives 8, then (8 & 12) | 2 = 10.
            for (const gen& w : words) {
                const std::string v = NameOf(w, ctx);
                if (v == "above") o.textFlags = (o.textFlags & 3) | 8;
                else if (v == "below") o.textFlags = (o.textFlags & 3) | 4;
                else if (v == "left") o.textFlags = (o.textFlags & 12) | 1;
                else if (v == "right") o.textFlags = (o.textFlags & 12) | 2;
            }
        } else if (key == "direction" && value.type == giac::_VECT && value._VECTptr->size() >= 2 && value._VECTptr->size() <= 3) {
            // This array hides the number d declared above the chain. A direction of two entries
            // leaves the third at 0, so it lies in the plane.
            double d[3] = {0, 0, 0};
            bool read = true;
            for (std::size_t i = 0; i < value._VECTptr->size(); ++i)
                read = read && Number((*value._VECTptr)[i], ctx, d[i]) && std::isfinite(d[i]);
            // A zero vector points nowhere and is ignored, as is one with an entry that is not a
            // finite number.
            if (read && (d[0] != 0 || d[1] != 0 || d[2] != 0)) {
                o.textDirected = true;
                std::copy(d, d + 3, o.textDirection);
            }
        } else if (key == "font") {
            ReadFont(value, ctx, o.font);
        } else if (key == "titlefont") {
            ReadFont(value, ctx, o.titleFont);
        } else if (key == "captionfont") {
            ReadFont(value, ctx, o.captionFont);
        } else if (key == "title" || key == "caption") {
            std::string& text = key == "title" ? o.title : o.caption;
            text = value.type == giac::_STRNG ? *value._STRNGptr : value.print(ctx);
            (key == "title" ? o.titleSet : o.captionSet) = true;
        } else if (key == "scaling") {
            const std::string v = NameOf(value, ctx);
            // -1 leaves the choice to the plot itself: an implicit plane curve asks for equal
            // scales, and Run overrides that only for 0 or 1.
            o.scaling = v == "constrained" ? 1 : v == "unconstrained" ? 0 : -1;
        } else if (key == "orientation" && value.type == giac::_VECT && value._VECTptr->size() == 2) {
            // Both angles must be numbers. The first may already be stored when the second fails,
            // which does no harm because orientation is used only with the flag.
            o.orientationSet = Number(value._VECTptr->front(), ctx, o.orientation[0]) &&
                               Number(value._VECTptr->back(), ctx, o.orientation[1]);
        } else if (key == "ambientlight" && value.type == giac::_VECT && value._VECTptr->size() == 3) {
            double rgb[3] = {0, 0, 0};
            bool read = true;
            for (std::size_t i = 0; i < 3; ++i) read = read && Number((*value._VECTptr)[i], ctx, rgb[i]);
            // All three parts or nothing: a list with one unreadable entry does not switch
            // lighting on.
            if (read) {
                o.lit = true;
                for (int i = 0; i < 3; ++i) o.ambient[i] = std::clamp(rgb[i], 0.0, 1.0);
            }
        } else if (key == "light" && value.type == giac::_VECT && value._VECTptr->size() == 5 && o.lights.size() < 16) {
            // The direction toward the light by its angles in degrees: phi
            // from the vertical axis, theta about it from the x axis.
            double v[5] = {0, 0, 0, 0, 0};
            bool read = true;
            for (std::size_t i = 0; i < 5; ++i) read = read && Number((*value._VECTptr)[i], ctx, v[i]);
            if (read) {
                const double phi = v[0] * M_PI / 180, theta = v[1] * M_PI / 180;
                PlotLight l;
                // The angles become a vector of length 1: phi = 0 gives (0, 0, 1), straight up,
                // and phi = 90 with theta = 0 gives (1, 0, 0).
                l.direction[0] = std::sin(phi) * std::cos(theta);
                l.direction[1] = std::sin(phi) * std::sin(theta);
                l.direction[2] = std::cos(phi);
                for (int i = 0; i < 3; ++i) l.colour[i] = std::clamp(v[i + 2], 0.0, 1.0);
                o.lit = true;
                o.lights.push_back(l);
            }
        }
        // Other options (shading, fonts, discontinuities) change nothing
        // of the picture drawn here.
    }
    return o;
}

// An empty curve with the look the options ask for. The dimension fixes how many values make one
// point, so whoever fills the curve must push 2 or 3 values per point to match.
PlotCurve NewCurve(const Options& o, int dimension)
{
    PlotCurve c;
    c.colour = o.colour;
    c.lineStyle = o.lineStyle;
    c.thickness = o.thickness;
    c.points = o.points;
    c.symbol = o.symbol;
    c.dimension = dimension;
    return c;
}

// The plane polylines of a result of giac's plot functions, each broken
// where a point is not a number.
void CollectLines(const gen& g, giac::context* ctx, const Options& o, std::vector<PlotCurve>& out, int depth = 0)
{
    // Stops the recursion on deeply nested results; whatever lies deeper is left out.
    if (depth > 16) return;
    if (g.type == giac::_SYMB) {
        const std::string name = g._SYMBptr->sommet.ptr()->s;
        const gen& f = g._SYMBptr->feuille;
        // The second operand holds the points that were computed for the curve, so only that one
        // is followed.
        if (name == "curve" && f.type == giac::_VECT && f._VECTptr->size() >= 2) {
            CollectLines((*f._VECTptr)[1], ctx, o, out, depth + 1);
        } else if (name == "circle" && f.type == giac::_VECT && f._VECTptr->size() >= 3) {
            // A conic giac recognised: the diameter's ends and two angles.
            const gen& diameter = (*f._VECTptr)[0];
            double ax = 0, ay = 0, bx = 0, by = 0, t0 = 0, t1 = 0;
            // Reads the two ends of the diameter and the two angles. If one of them is not numeric
            // the circle is left out without an error.
            if (diameter.type != giac::_VECT || diameter._VECTptr->size() != 2 || !PlanePoint(diameter._VECTptr->front(), ctx, ax, ay) ||
                !PlanePoint(diameter._VECTptr->back(), ctx, bx, by) || !Number((*f._VECTptr)[1], ctx, t0) ||
                !Number((*f._VECTptr)[2], ctx, t1))
                return;
            // Example: a diameter from (-1, 0) to (1, 0) gives the centre (0, 0) and the radius 1.
            const double cx = (ax + bx) / 2, cy = (ay + by) / 2, r = std::hypot(bx - ax, by - ay) / 2;
            PlotCurve c = NewCurve(o, 2);
            // The loop includes the last index, so numpoints + 1 points are made and both angles
            // are hit exactly. A full turn thus closes on its starting point.
            for (int i = 0; i <= o.numpoints; ++i) {
                const double t = t0 + (t1 - t0) * i / o.numpoints;
                c.values.push_back(cx + r * std::cos(t));
                c.values.push_back(cy + r * std::sin(t));
            }
            out.push_back(std::move(c));
        } else {
            // Any other wrapper around a result is looked through: its operand is searched in the
            // same way.
            CollectLines(f, ctx, o, out, depth + 1);
        }
        return;
    }
    if (g.type != giac::_VECT) return;
    const vecteur& v = *g._VECTptr;
    // A list is one polyline only if each entry is a number or undefined: [1+2*i, undef, 3] is one
    // line with a gap. Anything else is taken as a list of results, each searched by itself. An
    // empty list counts as the latter and adds nothing.
    bool numbers = !v.empty();
    for (const gen& e : v)
        numbers = numbers && (e.type == giac::_CPLX || e.type == giac::_DOUBLE_ || e.type == giac::_INT_ || giac::is_undef(e));
    if (!numbers) {
        for (const gen& e : v) CollectLines(e, ctx, o, out, depth + 1);
        return;
    }
    PlotCurve c = NewCurve(o, 2);
    for (const gen& e : v) {
        double x = NAN, y = NAN;
        // Both are reset because PlanePoint may have written one of them before it failed. The NaN
        // pair is the gap in the line.
        if (!PlanePoint(e, ctx, x, y)) x = y = NAN;
        c.values.push_back(x);
        c.values.push_back(y);
    }
    out.push_back(std::move(c));
}

// The range argument "name=a..b" (or a bare range): the name and bounds.
bool RangeArgument(const gen& g, giac::context* ctx, gen& name, double& a, double& b)
{
    // The bounds come back unordered and the name may be any left side; the caller tests a < b
    // where it needs it.
    if (IsEquation(g)) {
        name = Lhs(g);
        return Range(Rhs(g), ctx, a, b);
    }
    // A bare range a..b has no variable of its own, so it is read as one of x.
    name = gen(giac::identificateur("x"));
    return Range(g, ctx, a, b);
}

// Rebuilds the range from bounds already turned into doubles, so that giac gets x=0.0..3.14159 and
// not x=0..Pi.
gen Equation(const gen& name, double a, double b) { return giac::symb_equal(name, giac::symb_interval(gen(a), gen(b))); }

// Puts the values in for the names, both lists of the same length, and evaluates. Whatever is not
// a real number, a thrown error included, comes back as NaN, which the callers store as a gap or
// skip.
double ValueAt(const gen& e, const vecteur& names, const vecteur& values, giac::context* ctx)
{
    double v = NAN;
    try {
        if (!Number(giac::subst(e, gen(names), gen(values), false, ctx), ctx, v)) return NAN;
    } catch (const std::exception&) {
        return NAN;
    }
    return v;
}


// A complex value of e at the complex point z of the name; false when e
// is not a number there.
bool ComplexAt(const gen& e, const gen& name, double zr, double zi, giac::context* ctx, double& wr, double& wi)
{
    try {
        const gen z = gen(zr, zi);
        const gen w = giac::evalf_double(giac::subst(e, name, z, false, ctx), 1, ctx);
        if (w.type == giac::_CPLX) return Number(w._CPLXptr[0], ctx, wr) && Number(w._CPLXptr[1], ctx, wi);
        // A real result has no imaginary part to read, so it is set here: w = 2 at z means the
        // point (2, 0).
        wi = 0;
        return Number(w, ctx, wr);
    } catch (const std::exception&) {
        return false;
    }
}

// The real and imaginary parts of a complex number's value.
bool ComplexNumber(const gen& g, giac::context* ctx, double& re, double& im)
{
    try {
        const gen v = giac::evalf_double(g, 1, ctx);
        if (v.type == giac::_CPLX) return Number(v._CPLXptr[0], ctx, re) && Number(v._CPLXptr[1], ctx, im);
        im = 0;
        return Number(v, ctx, re);
    } catch (const std::exception&) {
        return false;
    }
}

// An arrow from p along d, its head two strokes back from the tip; NaN
// ends each stroke. Plane arrows have z = w = 0 and
// are written with two values per point.
void Arrow(std::vector<double>& out, int dimension, const double p[3], const double d[3])
{
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as !(length > 0) so that NaN is caught along with zero. Nothing is added then; Field
    // counts on this to notice a field of zero length.
    if (!(length > 0) || !std::isfinite(length)) return;
    // The direction turned a quarter about the z axis, so it is perpendicular to the arrow and
    // lies flat: d = (2, 0, 0) gives (0, 1, 0).
    double tip[3], side[3] = {-d[1] / length, d[0] / length, 0};
    // An arrow straight along z has no flat part to turn. Without this replacement the norm below
    // would be 0 and the division would give NaN.
    if (dimension == 3 && std::fabs(side[0]) + std::fabs(side[1]) < 1e-9) side[0] = 1, side[1] = 0;
    // For a slanted arrow in space the flat part is shorter than the whole, so side has to be
    // brought back to length 1.
    const double norm = std::hypot(side[0], side[1]);
    for (double& c : side) c /= norm;
    for (int k = 0; k < 3; ++k) tip[k] = p[k] + d[k];
    auto put = [&](const double q[3]) {
        for (int k = 0; k < dimension; ++k) out.push_back(q[k]);
    };
    auto nan = [&] {
        for (int k = 0; k < dimension; ++k) out.push_back(NAN);
    };
    put(p);
    put(tip);
    nan();
    // Each head stroke starts 0.3 of the length behind the tip and 0.15 of the length to one side.
    // For d = (2, 0, 0) from the origin they run from (1.4, -0.3) and (1.4, 0.3) to (2, 0).
    for (int sign : {-1, 1}) {
        double q[3];
        for (int k = 0; k < 3; ++k) q[k] = tip[k] - 0.3 * d[k] + sign * 0.15 * length * side[k];
        put(q);
        put(tip);
        nan();
    }
}

// The value at t of the function sampled at ascending xs (linear between
// the samples).
double Interpolated(const std::vector<double>& xs, const std::vector<double>& ys, double t)
{
    // Finds the first sample not below t. Both lists must have the same length and must not be
    // empty, since the branches below read an end of ys without a check.
    const auto it = std::lower_bound(xs.begin(), xs.end(), t);
    // Beyond the samples the curve is held at its end value; the next test does the same before
    // the first sample.
    if (it == xs.end()) return ys.back();
    const std::size_t i = static_cast<std::size_t>(it - xs.begin());
    if (i == 0 || *it == t) return ys[i];
    // Example: xs 0, 1, 2 with ys 0, 10, 40 at t = 1.5 gives i = 2, s = 0.5 and 10 + 0.5 * 30 =
    // 25.
    const double s = (t - xs[i - 1]) / (xs[i] - xs[i - 1]);
    return ys[i - 1] + s * (ys[i] - ys[i - 1]);
}

// Turns one plot procedure call, its name and arguments, into curves, meshes and texts of a scene.
// Failures are reported to the sink and returned as false; the scene may then be partly filled, so
// the caller drops it. The context, the sink and the numeric solutions are only referred to and
// have to outlive the builder.
class Builder {
public:
    Builder(giac::context* ctx, OutputSink& sink, const NumericCurves* numeric = nullptr) : ctx_(ctx), sink_(sink), numeric_(numeric) {}

    // A curve drawn as lines and points (style=pointline) is its line and
    // its points, each drawn as such.
    bool Build(const std::string& head, const vecteur& args, PlotScene& part)
    {
        // Curves already in the scene are not doubled below, only those that this call adds.
        const std::size_t before = part.curves.size();
        if (!BuildPart(head, args, part)) return false;
        // The style is looked up again in the raw arguments, because Options keeps only whether
        // the curve is drawn as points.
        bool linePoints = false;
        for (const gen& a : args)
            linePoints = linePoints || (IsEquation(a) && NameOf(Lhs(a), ctx_) == "style" && NameOf(Rhs(a), ctx_) == "pointline");
        if (!linePoints) return true;
        // Taken before the loop, since the loop itself makes the vector longer.
        const std::size_t after = part.curves.size();
        for (std::size_t i = before; i < after; ++i) {
            // A copy, not a reference: push_back may move the vector's storage while the curve is
            // being added.
            PlotCurve dots = part.curves[i];
            dots.points = true;
            part.curves.push_back(std::move(dots));
        }
        return true;
    }

    // Chooses the method by the procedure's name. The first positional argument is what to plot
    // and the following ones are its ranges, in order. Each branch sets the scene's dimension
    // before it calls on, and Field reads it from there.
    bool BuildPart(const std::string& head, const vecteur& args, PlotScene& part)
    {
        vecteur pos;
        const Options o = ReadOptions(args, ctx_, pos);
        if (pos.empty()) return Fail("Error, (in " + head + ") expects an expression to plot");
        // A set {f, g} is several plots with the same ranges and options. A list stays a single
        // thing, because it can be a parametric curve, a vector of components or a list of points.
        const vecteur exprs = pos[0].type == giac::_VECT && pos[0].subtype == giac::_SET__VECT ? *pos[0]._VECTptr : One(pos[0]);
        if (head == "plot" || head == "plotfunc" || head == "logplot" || head == "loglogplot" || head == "polarplot" ||
            head == "plotpolar") {
            part.dimension = 2;
            const bool polar = o.polar || head == "polarplot" || head == "plotpolar";
            // A logarithmic vertical axis, and for loglogplot a logarithmic
            // horizontal one, whose graph is sampled evenly along it.
            part.logAxis[1] = head == "logplot" || head == "loglogplot";
            // Also handed to Graph, which then samples evenly in the logarithm of x.
            part.logAxis[0] = head == "loglogplot";
            for (const gen& e : exprs) {
                // The graph of a numeric solution named alone (MuPAD plots
                // a procedure so).
                std::string variable;
                // Needs a range, the numeric solutions and a name known among them; any other name
                // goes on to Graph as an ordinary expression.
                if (!polar && e.type == giac::_IDNT && pos.size() >= 2 && numeric_ && numeric_->Known(e.print(ctx_), variable)) {
                    const gen x{giac::identificateur(variable)};
                    // Builds the pair [x, f(x)], which Ode takes as one curve: the solution
                    // against its variable.
                    const gen graph = giac::makevecteur(x, giac::symbolic(giac::at_of, giac::makesequence(e, x)));
                    if (!Ode(giac::makevecteur(e, gen(One(graph)), pos[1]), o, part)) return false;
                    continue;
                }
                if (!Graph(e, pos, o, polar, part, part.logAxis[0])) return false;
            }
            return true;
        }
        if (head == "implicitplot" || head == "plotimplicit") {
            part.dimension = 2;
            gen x, y;
            double a = 0, b = 0, c = 0, d = 0;
            if (pos.size() < 3 || !RangeArgument(pos[1], ctx_, x, a, b) || !RangeArgument(pos[2], ctx_, y, c, d))
                return Fail("Error, (in implicitplot) expects the ranges of two variables");
            for (const gen& e : exprs) {
                // giac traces the curve itself. CollectLines then takes polylines as well as
                // circles that giac recognised in the equation.
                const gen r = giac::_plotimplicit(giac::makesequence(e, Equation(x, a, b), Equation(y, c, d)), ctx_);
                CollectLines(r, ctx_, o, part.curves);
            }
            // A curve given by an equation is a shape: drawn with one
            // length per unit on both axes, a circle is round.
            part.equalScales = true;
            return true;
        }
        if (head == "pointplot") {
            part.dimension = 2;
            // Evaluated first, so that an expression which yields a list of points is accepted as
            // well as a written list.
            const gen list = pos[0].eval(1, ctx_);
            if (list.type != giac::_VECT) return Fail("Error, (in pointplot) expects a list of points");
            PlotCurve c = NewCurve(o, 2);
            // A list of points is drawn as points unless the connect option is present or not
            // needed because points were asked for anyway.
            c.points = o.points || !HasConnect(args);
            for (const gen& p : *list._VECTptr) {
                double x = NAN, y = NAN;
                // Here one unreadable point rejects the plot, unlike a sampled function, where
                // such a place only leaves a gap.
                if (p.type != giac::_VECT || p._VECTptr->size() != 2 || !Number(p._VECTptr->front(), ctx_, x) ||
                    !Number(p._VECTptr->back(), ctx_, y))
                    return Fail("Error, (in pointplot) a point is not a pair of numbers");
                c.values.push_back(x);
                c.values.push_back(y);
            }
            part.curves.push_back(std::move(c));
            return true;
        }
        if (head == "plot3d" || head == "cylinderplot" || head == "sphereplot") {
            part.dimension = 3;
            // 0 plain, 1 cylindrical, 2 spherical, as Surface expects.
            const int coords = head == "cylinderplot" ? 1 : head == "sphereplot" ? 2 : 0;
            for (const gen& e : exprs)
                if (!Surface(e, pos, o, coords, part)) return false;
            return true;
        }
        if (head == "spacecurve") {
            part.dimension = 3;
            for (const gen& e : exprs)
                if (!SpaceCurve(e, pos, o, part)) return false;
            return true;
        }
        if (head == "leftbox" || head == "rightbox" || head == "middlebox" || head == "leftrightbox") {
            part.dimension = 2;
            return Boxes(head, pos, o, part);
        }
        if (head == "conformal") {
            part.dimension = 2;
            return Conformal(pos, o, part);
        }
        if (head == "gradplot" || head == "fieldplot" || head == "gradplot3d" || head == "fieldplot3d") {
            // The last letter is enough: the plane names end in "plot", the space ones in "3d".
            part.dimension = head.back() == 'd' ? 3 : 2;
            for (const gen& e : exprs)
                if (!Field(e, head.compare(0, 4, "grad") == 0, pos, o, part)) return false;
            return true;
        }
        if (head == "tubeplot") {
            part.dimension = 3;
            // tubeplot has its options inside its one list argument, so Tube reads them itself and
            // is not given o.
            return Tube(pos, part);
        }
        if (head == "implicitplot3d") {
            part.dimension = 3;
            for (const gen& e : exprs)
                if (!ImplicitSurface(e, pos, o, part)) return false;
            return true;
        }
        if (head == "odeplot") {
            part.dimension = 2;
            return Ode(pos, o, part);
        }
        if (head == "textplot" || head == "textplot3d") return Texts(head == "textplot3d" ? 3 : 2, pos[0], o, part);
        return Fail("Error, the plot procedure `" + head + "` is not available here");
    }

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& text)
    {
        sink_.Error(text);
        return false;
    }

    // textplot([x, y, "text"]) or a list of such (with z in space).
    bool Texts(int dimension, const gen& what, const Options& o, PlotScene& part)
    {
        part.dimension = dimension;
        // [1, 2, "a"] is one text and [[1, 2, "a"], [3, 4, "b"]] are two: the first entry being a
        // list tells them apart.
        const bool many = what.type == giac::_VECT && !what._VECTptr->empty() && what._VECTptr->front().type == giac::_VECT;
        for (const gen& one : many ? *what._VECTptr : One(what)) {
            const std::size_t n = static_cast<std::size_t>(dimension);
            // A text has its coordinates followed by one more entry, thus 3 entries in the plane
            // and 4 in space.
            if (one.type != giac::_VECT || one._VECTptr->size() != n + 1)
                return Fail("Error, (in textplot) a text is a list of its point and its text");
            // Starts from the font option and fills in the rest. Place 0 is a text at a point; 1
            // and 2 are the header and the footer.
            PlotLabel t = o.font;
            t.place = 0;
            t.flags = o.textFlags;
            // Without a colour option a text is black; the default in Options is meant for curves
            // and would make it red.
            t.colour = o.colourSet ? o.colour : 0;
            t.directed = o.textDirected;
            std::copy(o.textDirection, o.textDirection + 3, t.direction);
            const vecteur& v = *one._VECTptr;
            for (std::size_t i = 0; i < n; ++i)
                if (!Number(v[i], ctx_, t.point[i]) || !std::isfinite(t.point[i]))
                    return Fail("Error, (in textplot) a point of a text is not made of numbers");
            t.text = v[n].type == giac::_STRNG ? *v[n]._STRNGptr : v[n].print(ctx_);
            part.texts.push_back(std::move(t));
        }
        return true;
    }

    // Takes all the raw arguments, because ReadOptions drops connect without storing it. The
    // presence of the option decides; its value is not read.
    static bool HasConnect(const vecteur& args)
    {
        for (const gen& a : args)
            if (IsEquation(a) && Lhs(a).print().find("connect") != std::string::npos) return true;
        return false;
    }

    // giac's plot functions take the number of steps as the equation nstep=n, which is parsed here
    // from text.
    gen StepOption(int n) { return gen("nstep=" + std::to_string(n), ctx_); }

    // An angle as radians: one in degrees scaled.
    static gen Angle(const gen& angle, const Options& o) { return o.degrees ? angle * giac::cst_pi / gen(180) : angle; }

    // Adds the graph of one expression to the part: a parametric curve if it is a list that brings
    // its own range, else a function over pos[1]. giac computes the points and CollectLines
    // gathers them.
    bool Graph(const gen& e, const vecteur& pos, const Options& o, bool polar, PlotScene& part, bool logX = false)
    {
        // [x(t), y(t), t=a..b]: a parametric curve.
        if (e.type == giac::_VECT && e._VECTptr->size() == 3 && IsEquation(e._VECTptr->back())) {
            // Three entries with an equation last: the curve carries its range, so the ranges in
            // pos are not looked at.
            gen t;
            double a = 0, b = 0;
            if (!RangeArgument(e._VECTptr->back(), ctx_, t, a, b)) return Fail("Error, (in plot) a parameter range is not numeric");
            vecteur xy(e._VECTptr->begin(), e._VECTptr->begin() + 2);
            if (polar) {
                // In polar coordinates the two components are radius and angle. Only the angle is
                // scaled from degrees, and [r, w] becomes [r cos w, r sin w].
                const gen angle = Angle(xy[1], o);
                xy = giac::makevecteur(xy[0] * giac::symbolic(giac::at_cos, angle), xy[0] * giac::symbolic(giac::at_sin, angle));
            }
            const gen r = giac::_plotparam(giac::makesequence(gen(xy), Equation(t, a, b), StepOption(o.numpoints)), ctx_);
            CollectLines(r, ctx_, o, part.curves);
            return true;
        }
        gen x;
        // The range used when the command gives none.
        double a = -10, b = 10;
        if (pos.size() >= 2 && !RangeArgument(pos[1], ctx_, x, a, b)) return Fail("Error, (in plot) the range is not numeric");
        if (pos.size() < 2) {
            const vecteur names = giac::lidnt(e);
            // Without a range the variable is the first name found in the expression; a constant
            // has none and gets x, so it still gives a level line.
            x = names.empty() ? gen(giac::identificateur("x")) : names.front();
        }
        // The negated form also refuses bounds that are NaN.
        if (!(a < b)) return Fail("Error, (in plot) the range is empty");
        gen r;
        if (logX && !polar) {
            if (!(a > 0)) return Fail("Error, (in loglogplot) the range must lie above 0");
            // f(10^u) for u from lg a to lg b, the places then taken back to x.
            const gen u = giac::subst(e, x, giac::pow(gen(10), x, ctx_), false, ctx_);
            // Example: the range 1..1000 is plotted as u from 0 to 3, so each decade gets the same
            // share of the points.
            r = giac::_plotfunc(giac::makesequence(u, Equation(x, std::log10(a), std::log10(b)), StepOption(o.numpoints)), ctx_);
            // Remembers where the new curves begin. Those of an earlier expression in the same set
            // are already back in x and must not be raised to a power again.
            const std::size_t from = part.curves.size();
            CollectLines(r, ctx_, o, part.curves);
            // Values alternate x and y, so only every second one is an exponent: u = 2 becomes x =
            // 100 and y stays.
            for (std::size_t i = from; i < part.curves.size(); ++i)
                for (std::size_t k = 0; k < part.curves[i].values.size(); k += 2)
                    part.curves[i].values[k] = std::pow(10.0, part.curves[i].values[k]);
            return true;
        }
        if (polar) {
            // The variable is the angle and the expression the radius: at 90 degrees a radius of 2
            // gives the point (0, 2).
            const gen angle = Angle(x, o);
            const vecteur xy = giac::makevecteur(e * giac::symbolic(giac::at_cos, angle), e * giac::symbolic(giac::at_sin, angle));
            r = giac::_plotparam(giac::makesequence(gen(xy), Equation(x, a, b), StepOption(o.numpoints)), ctx_);
        } else {
            r = giac::_plotfunc(giac::makesequence(e, Equation(x, a, b), StepOption(o.numpoints)), ctx_);
        }
        CollectLines(r, ctx_, o, part.curves);
        return true;
    }

    // A surface over a grid of its two variables; coords 1: r(theta, z)
    // in cylindrical coordinates, 2: r(theta, phi) in spherical ones.
    bool Surface(const gen& e, const vecteur& pos, const Options& o, int coords, PlotScene& part)
    {
        // Fills one mesh row by row, three values for each grid point, the first variable along
        // the rows and the second along the columns.
        gen x, y;
        double a = 0, b = 0, c = 0, d = 0;
        if (pos.size() < 3 || !RangeArgument(pos[1], ctx_, x, a, b) || !RangeArgument(pos[2], ctx_, y, c, d))
            return Fail("Error, (in plot3d) expects the ranges of two variables");
        // A list of three expressions gives x, y and z directly; coords is then not used.
        const bool parametric = e.type == giac::_VECT && e._VECTptr->size() == 3;
        PlotMesh m;
        m.rows = o.grid[0];
        m.columns = o.grid[1];
        const vecteur names = giac::makevecteur(x, y);
        for (int i = 0; i < m.rows; ++i)
            for (int j = 0; j < m.columns; ++j) {
                // Divided by the count less one, so that the first and last lines lie on the
                // bounds. With 25 rows over 0..1, i = 12 gives u = 0.5. ReadOptions keeps both
                // counts at 2 or more.
                const double u = a + (b - a) * i / (m.rows - 1), v = c + (d - c) * j / (m.columns - 1);
                const vecteur values = giac::makevecteur(gen(u), gen(v));
                if (parametric) {
                    for (const gen& part3 : *e._VECTptr) m.values.push_back(ValueAt(part3, names, values, ctx_));
                } else if (coords == 0) {
                    m.values.push_back(u);
                    m.values.push_back(v);
                    m.values.push_back(ValueAt(e, names, values, ctx_));
                } else {
                    // Where the radius is no number, NaN passes through the products into the
                    // point, while plain graphs keep u and v and have NaN only as height.
                    const double r = ValueAt(e, names, values, ctx_);
                    // The angles: theta, and phi of spherical coordinates.
                    const double unit = o.degrees ? M_PI / 180 : 1;
                    // In cylindrical coordinates the second variable is a height, so it is not
                    // scaled when the angles are in degrees.
                    const double theta = u * unit, phi = coords == 2 ? v * unit : v;
                    // The distance from the z axis. In spherical coordinates phi is measured from
                    // that axis: r = 1, theta = 0 and phi a quarter turn give (1, 0, 0).
                    const double across = coords == 1 ? r : r * std::sin(phi);
                    m.values.push_back(across * std::cos(theta));
                    m.values.push_back(across * std::sin(theta));
                    m.values.push_back(coords == 1 ? v : r * std::cos(phi));
                }
                if (giac::ctrl_c || giac::interrupted) return Fail("Error, computation interrupted");
            }
        part.meshes.push_back(std::move(m));
        return true;
    }

    bool SpaceCurve(const gen& e, const vecteur& pos, const Options& o, PlotScene& part)
    {
        // Evaluates the three components one parameter value at a time; a component that is no
        // number there becomes NaN.
        gen t;
        double a = 0, b = 0;
        if (e.type != giac::_VECT || e._VECTptr->size() != 3 || pos.size() < 2 || !RangeArgument(pos[1], ctx_, t, a, b))
            return Fail("Error, (in spacecurve) expects [x, y, z] and a parameter range");
        PlotCurve c = NewCurve(o, 3);
        const vecteur names = One(t);
        // Includes the last index, so numpoints steps make numpoints + 1 points and both ends of
        // the range are drawn.
        for (int i = 0; i <= o.numpoints; ++i) {
            const vecteur values = One(gen(a + (b - a) * i / o.numpoints));
            for (const gen& part3 : *e._VECTptr) c.values.push_back(ValueAt(part3, names, values, ctx_));
        }
        part.curves.push_back(std::move(c));
        return true;
    }


    // The graph of f over x=a..b and n boxes under it, each as high as f
    // at its left end, right end or middle.
    bool Boxes(const std::string& head, const vecteur& pos, const Options& o, PlotScene& part)
    {
        gen x;
        double a = 0, b = 0, n = 0;
        // The count is a real number at first and is cut to an integer below, so 4.7 boxes are 4;
        // anything under 1 is refused because the width divides by the count.
        if (pos.size() < 3 || !RangeArgument(pos[1], ctx_, x, a, b) || !Number(pos[2], ctx_, n) || n < 1 || !(a < b))
            return Fail("Error, (in " + head + ") expects a function, a range and a number of boxes");
        // The graph comes first, as its own curve or curves. Graph looks only at the range in
        // pos[1], so the box count behind it does not disturb it.
        if (!Graph(pos[0], pos, o, false, part)) return false;
        const int count = std::min(static_cast<int>(n), kMaxPoints);
        // The combined form has no heights of its own: it is made by calling this method for the
        // left boxes and then for the right ones.
        if (head == "leftrightbox") return Boxes("leftbox", pos, o, part) && Boxes("rightbox", pos, o, part);
        // The place in each box where f is read, as a fraction of its width.
        const double at = head == "leftbox" ? 0 : head == "rightbox" ? 1 : 0.5;
        PlotCurve boxes = NewCurve(o, 2);
        for (int i = 0; i < count; ++i) {
            // Example: over 0..1 with 4 boxes, box 1 runs from 0.25 to 0.5. Its height is read at
            // 0.25, 0.5 or 0.375 for left, right and middle.
            const double x0 = a + (b - a) * i / count, x1 = a + (b - a) * (i + 1) / count;
            const double h = ValueAt(pos[0], One(x), One(gen(x0 + (x1 - x0) * at)), ctx_);
            // A box with no finite height is left out; the others are still drawn.
            if (!std::isfinite(h)) continue;
            // Five points and a gap: up the left side, across the top, down the right side and
            // back along the axis to the start. A negative height gives a box below the axis.
            for (double v : {x0, 0.0, x0, h, x1, h, x1, 0.0, x0, 0.0, double(NAN), double(NAN)}) boxes.values.push_back(v);
        }
        part.curves.push_back(std::move(boxes));
        return true;
    }

    // The images under f of the grid lines of a rectangle of the complex
    // plane (grid: the lines each way, numxy: the points on each line).
    bool Conformal(const vecteur& pos, const Options& o, PlotScene& part)
    {
        double ar = 0, ai = 0, br = 0, bi = 0;
        // The bounds are opposite corners, such as 0..1+i. Both the real and the imaginary part
        // have to grow from the first to the second.
        if (pos.size() < 2 || !IsEquation(pos[1]) || !Rhs(pos[1]).is_symb_of_sommet(giac::at_interval) ||
            !ComplexNumber(Rhs(pos[1])._SYMBptr->feuille._VECTptr->front(), ctx_, ar, ai) ||
            !ComplexNumber(Rhs(pos[1])._SYMBptr->feuille._VECTptr->back(), ctx_, br, bi) || !(ar < br) || !(ai < bi))
            return Fail("Error, (in conformal) expects a function and a complex range");
        const gen z = Lhs(pos[1]);
        // The common grid default does not apply here: without a grid option there are 11 lines
        // each way.
        const int lines[2] = {o.gridSet ? o.grid[0] : 11, o.gridSet ? o.grid[1] : 11};
        // All lines share one curve and are kept apart by NaN points.
        PlotCurve c = NewCurve(o, 2);
        for (int way = 0; way < 2; ++way)
            for (int i = 0; i < lines[way]; ++i) {
                // The first way holds the real part and runs along the imaginary one; the second
                // way holds the imaginary part. s picks the line and t the point on it.
                const int points = o.numxy[way];
                for (int j = 0; j < points; ++j) {
                    const double s = static_cast<double>(i) / (lines[way] - 1), t = static_cast<double>(j) / (points - 1);
                    const double zr = way == 0 ? ar + (br - ar) * s : ar + (br - ar) * t;
                    const double zi = way == 0 ? ai + (bi - ai) * t : ai + (bi - ai) * s;
                    double wr = NAN, wi = NAN;
                    // Resets both parts, as one may have been written before the failure; at a
                    // pole the line simply breaks.
                    if (!ComplexAt(pos[0], z, zr, zi, ctx_, wr, wi)) wr = wi = NAN;
                    c.values.push_back(wr);
                    c.values.push_back(wi);
                }
                c.values.push_back(NAN);
                c.values.push_back(NAN);
                if (giac::ctrl_c || giac::interrupted) return Fail("Error, computation interrupted");
            }
        part.curves.push_back(std::move(c));
        return true;
    }

    // Arrows of a vector field (or of the gradient of a function) at the
    // points of a grid, the longest as long as a grid step.
    bool Field(const gen& e, bool gradient, const vecteur& pos, const Options& o, PlotScene& part)
    {
        // Set by BuildPart from the procedure's name before the call; it fixes the number of
        // ranges, components and values per point.
        const int d = part.dimension;
        gen names[3];
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        if (pos.size() < static_cast<std::size_t>(d) + 1) return Fail("Error, (in fieldplot) expects a range for each variable");
        for (int k = 0; k < d; ++k)
            if (!RangeArgument(pos[static_cast<std::size_t>(k) + 1], ctx_, names[k], lo[k], hi[k]))
                return Fail("Error, (in fieldplot) a range is not numeric");
        vecteur components;
        if (gradient) {
            // The gradient's components are derived symbolically once and then evaluated at each
            // grid point.
            for (int k = 0; k < d; ++k) components.push_back(giac::derive(e, names[k], ctx_));
        } else if (e.type == giac::_VECT && static_cast<int>(e._VECTptr->size()) == d) {
            components = *e._VECTptr;
        } else {
            return Fail("Error, (in fieldplot) expects a vector of " + std::to_string(d) + " components");
        }
        // Without a grid option a plane field has 20 by 20 = 400 places and one in space 8 places
        // each way. In the plane the third count is 1, so the innermost loop runs once.
        const int steps[3] = {o.gridSet ? o.grid[0] : (d == 2 ? 20 : 8), o.gridSet ? o.grid[1] : (d == 2 ? 20 : 8), d == 3 ? o.grid3 : 1};
        vecteur names3(names, names + d);
        // Two parallel lists with three values for each kept point. The arrows cannot be drawn in
        // the same pass, because their scale depends on the longest one.
        std::vector<double> at, vectors;
        double longest = 0;
        for (int i = 0; i < steps[0]; ++i)
            for (int j = 0; j < steps[1]; ++j)
                for (int k = 0; k < steps[2]; ++k) {
                    const int index[3] = {i, j, k};
                    double p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
                    vecteur values;
                    for (int m = 0; m < d; ++m) {
                        // The max avoids a division by zero for a count of 1; that single place is
                        // the lower bound.
                        p[m] = lo[m] + (hi[m] - lo[m]) * index[m] / std::max(1, steps[m] - 1);
                        values.push_back(gen(p[m]));
                    }
                    for (int m = 0; m < d; ++m) v[m] = ValueAt(components[static_cast<std::size_t>(m)], names3, values, ctx_);
                    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                    // A place where a component is no number gets no arrow and has no say in the
                    // scale.
                    if (!std::isfinite(length)) continue;
                    longest = std::max(longest, length);
                    at.insert(at.end(), p, p + 3);
                    vectors.insert(vectors.end(), v, v + 3);
                    if (giac::ctrl_c || giac::interrupted) return Fail("Error, computation interrupted");
                }
        if (at.empty()) return Fail("Error, (in fieldplot) the field could not be evaluated to numbers at any point");
        // The smallest distance between neighbouring places over the axes; it starts at infinity
        // so that the first axis sets it.
        double step = INFINITY;
        for (int m = 0; m < d; ++m)
            if (steps[m] > 1) step = std::min(step, (hi[m] - lo[m]) / (steps[m] - 1));
        // Makes the longest arrow one grid step long and keeps the others in proportion. A step of
        // 1 and a longest vector of 4 give 0.25, so a vector of length 2 is drawn 0.5 long.
        const double scale = longest > 0 && std::isfinite(step) ? step / longest : 0;
        PlotCurve c = NewCurve(o, d);
        for (std::size_t i = 0; i < at.size(); i += 3) {
            const double v[3] = {vectors[i] * scale, vectors[i + 1] * scale, vectors[i + 2] * scale};
            Arrow(c.values, d, &at[i], v);
        }
        if (c.values.empty()) {  // a field of zero length everywhere: its points
            c.points = true;
            for (std::size_t i = 0; i < at.size(); i += 3) c.values.insert(c.values.end(), &at[i], &at[i] + d);
        }
        part.curves.push_back(std::move(c));
        return true;
    }

    // A tube of the given radius (a number or an expression of the
    // parameter) around a space curve: [[x,y,z], t=a..b, radius=r, ...].
    bool Tube(const vecteur& pos, PlotScene& part)
    {
        // Samples centre and radius along the parameter first, then lays a ring of points around
        // each centre. The rings are the rows of one mesh.
        if (pos.empty() || pos[0].type != giac::_VECT) return Fail("Error, (in tubeplot) expects [curve, range, options]");
        vecteur inner;
        const Options o = ReadOptions(*pos[0]._VECTptr, ctx_, inner);
        gen radius(1);
        // ReadOptions takes radius out of the positional arguments but does not store it, so it is
        // searched in the raw list. It may depend on the parameter.
        for (const gen& a : *pos[0]._VECTptr)
            if (IsEquation(a) && NameOf(Lhs(a), ctx_) == "radius") radius = Rhs(a);
        vecteur curve;
        std::size_t next = 0;
        // Two spellings are accepted: [[x, y, z], t=a..b] and [x, y, z, t=a..b]. next is the index
        // where the range follows.
        if (!inner.empty() && inner[0].type == giac::_VECT && inner[0]._VECTptr->size() == 3) {
            curve = *inner[0]._VECTptr;
            next = 1;
        } else if (inner.size() >= 4) {
            curve = vecteur(inner.begin(), inner.begin() + 3);
            next = 3;
        }
        gen t;
        double a = 0, b = 0;
        if (curve.size() != 3 || inner.size() <= next || !RangeArgument(inner[next], ctx_, t, a, b) || !(a < b))
            return Fail("Error, (in tubeplot) expects the curve [x, y, z] and a parameter range");
        // A count equal to the default is read as not given and becomes 50, as each row costs a
        // whole ring of points.
        const int rows = std::clamp(o.numpoints == kDefaultPoints ? 50 : o.numpoints, 3, 2000);
        // At least 3, since fewer points make no ring; the second grid entry counts around the
        // tube.
        const int around = o.gridSet ? std::clamp(o.grid[1], 3, 100) : 16;
        // Three values per row here, one per row in radii.
        std::vector<double> centre;
        std::vector<double> radii;
        for (int i = 0; i < rows; ++i) {
            const vecteur value = One(gen(a + (b - a) * i / (rows - 1)));
            for (const gen& c : curve) centre.push_back(ValueAt(c, One(t), value, ctx_));
            radii.push_back(ValueAt(radius, One(t), value, ctx_));
        }
        PlotMesh m;
        m.rows = rows;
        // One column more than there are steps around: the last repeats the first, so that the
        // ring closes.
        m.columns = around + 1;
        // Declared outside the loop on purpose: each row starts from the normal of the row before,
        // so that the rings do not jump against each other.
        double normal[3] = {0, 0, 1};
        for (int i = 0; i < rows; ++i) {
            // The tangent is taken between the two neighbours. At the ends, where one is missing,
            // the point itself stands in for it.
            const int i0 = std::max(0, i - 1), i1 = std::min(rows - 1, i + 1);
            double tangent[3];
            for (int k = 0; k < 3; ++k)
                tangent[k] = centre[static_cast<std::size_t>(3 * i1 + k)] - centre[static_cast<std::size_t>(3 * i0 + k)];
            double tl = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
            // Where the neighbours coincide or are no numbers there is no tangent; the x axis is
            // used, so that the division below does not make NaN for all later rows.
            if (!(tl > 0)) tl = 1, tangent[0] = 1, tangent[1] = tangent[2] = 0;
            for (double& c : tangent) c /= tl;
            // The last normal made perpendicular to the tangent (a frame
            // that turns with the curve instead of flipping).
            double dot = normal[0] * tangent[0] + normal[1] * tangent[1] + normal[2] * tangent[2];
            // Takes away the share along the tangent: the normal (0, 0, 1) with a tangent (0.6, 0,
            // 0.8) has dot = 0.8 and becomes (-0.48, 0, 0.36), scaled below to (-0.8, 0, 0.6).
            for (int k = 0; k < 3; ++k) normal[k] -= dot * tangent[k];
            double nl = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            // A normal that ran along the tangent leaves next to nothing, as for a curve that
            // starts along z. Dividing by that length would blow up, so another vector is made
            // from the tangent's own parts.
            if (nl < 1e-6) {
                const double other[3] = {tangent[1], tangent[2], tangent[0]};
                dot = other[0] * tangent[0] + other[1] * tangent[1] + other[2] * tangent[2];
                for (int k = 0; k < 3; ++k) normal[k] = other[k] - dot * tangent[k] + (k == 2 && std::fabs(tangent[2]) > 0.9 ? 1 : 0);
                nl = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            }
            for (double& c : normal) c /= nl;
            // The cross product of tangent and normal, the second direction in which the ring is
            // laid out.
            const double binormal[3] = {tangent[1] * normal[2] - tangent[2] * normal[1], tangent[2] * normal[0] - tangent[0] * normal[2],
                                        tangent[0] * normal[1] - tangent[1] * normal[0]};
            // Runs to around inclusive for the closing column. Angle 0 lies at the centre plus r
            // times the normal, a quarter turn at the centre plus r times the binormal.
            for (int j = 0; j <= around; ++j) {
                const double angle = 2 * M_PI * j / around, r = radii[static_cast<std::size_t>(i)];
                for (int k = 0; k < 3; ++k)
                    m.values.push_back(centre[static_cast<std::size_t>(3 * i + k)] +
                                       r * (std::cos(angle) * normal[k] + std::sin(angle) * binormal[k]));
            }
        }
        part.meshes.push_back(std::move(m));
        return true;
    }

    // The surface f = 0 (or lhs = rhs) drawn as its level curves on
    // planes across each axis (a cage), each found by marching squares.
    bool ImplicitSurface(const gen& e, const vecteur& pos, const Options& o, PlotScene& part)
    {
        gen names[3];
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        if (pos.size() < 4) return Fail("Error, (in implicitplot3d) expects the ranges of three variables");
        for (int k = 0; k < 3; ++k)
            if (!RangeArgument(pos[static_cast<std::size_t>(k) + 1], ctx_, names[k], lo[k], hi[k]) || !(lo[k] < hi[k]))
                return Fail("Error, (in implicitplot3d) a range is not numeric");
        // An equation is moved to one side: x^2+y^2 = z becomes x^2+y^2-z, and the surface lies
        // where this changes sign.
        const gen f = IsEquation(e) ? Lhs(e) - Rhs(e) : e;
        // These count cells, not points; each axis has one more plane or corner than cells. The
        // third grid entry counts only when grid was given.
        const int steps[3] = {o.gridSet ? o.grid[0] : 16, o.gridSet ? o.grid[1] : 16, o.gridSet ? o.grid3 : 16};
        const vecteur vars = giac::makevecteur(names[0], names[1], names[2]);
        // The coordinate of a grid index: 0 is the lower bound and steps the upper.
        auto at = [&](int axis, int i) { return lo[axis] + (hi[axis] - lo[axis]) * i / steps[axis]; };
        PlotCurve c = NewCurve(o, 3);
        for (int across = 0; across < 3; ++across) {
            // The two axes within the plane, in cyclic order: across 0 gives 1 and 2, across 1
            // gives 2 and 0, across 2 gives 0 and 1.
            const int u = (across + 1) % 3, v = (across + 2) % 3;
            // The values of f at all corners of one plane, index i * (steps[v] + 1) + j, reused
            // from plane to plane. With 16 steps that is 289 values on 17 planes for each of three
            // axes, 14739 evaluations in all.
            std::vector<double> value(static_cast<std::size_t>((steps[u] + 1) * (steps[v] + 1)));
            for (int k = 0; k <= steps[across]; ++k) {
                double p[3];
                p[across] = at(across, k);
                for (int i = 0; i <= steps[u]; ++i)
                    for (int j = 0; j <= steps[v]; ++j) {
                        p[u] = at(u, i);
                        p[v] = at(v, j);
                        value[static_cast<std::size_t>(i * (steps[v] + 1) + j)] = ValueAt(
                            f, vars, giac::makevecteur(gen(p[0]), gen(p[1]), gen(p[2])), ctx_);
                    }
                if (giac::ctrl_c || giac::interrupted) return Fail("Error, computation interrupted");
                for (int i = 0; i < steps[u]; ++i)
                    for (int j = 0; j < steps[v]; ++j) {
                        // The cell's corners in turn and the edges where f changes sign.
                        const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
                        // A cell has four edges, so there are at most four crossings.
                        double crossing[4][3];
                        int found = 0;
                        for (int edge = 0; edge < 4; ++edge) {
                            const int a = edge, b = (edge + 1) % 4;
                            const double fa = value[static_cast<std::size_t>(ci[a] * (steps[v] + 1) + cj[a])];
                            const double fb = value[static_cast<std::size_t>(ci[b] * (steps[v] + 1) + cj[b])];
                            // Zero counts as not negative, so a corner exactly on the surface
                            // belongs to one side only. An edge with an end that is no finite
                            // number is passed over.
                            if (!std::isfinite(fa) || !std::isfinite(fb) || (fa < 0) == (fb < 0)) continue;
                            // Where the straight line between the two values is zero: fa = -1 and
                            // fb = 3 give 0.25, a quarter of the way. The signs differ here, so
                            // the divisor is not zero.
                            const double t = fa / (fa - fb);
                            crossing[found][across] = p[across];
                            crossing[found][u] = at(u, ci[a]) + (at(u, ci[b]) - at(u, ci[a])) * t;
                            crossing[found][v] = at(v, cj[a]) + (at(v, cj[b]) - at(v, cj[a])) * t;
                            ++found;
                        }
                        // Around a cell with four finite corners the sign changes 0, 2 or 4 times,
                        // so the crossings pair up in the order found. A single one, possible next
                        // to a corner without a value, has no partner and is not drawn.
                        for (int pair = 0; pair + 1 < found; pair += 2) {
                            c.values.insert(c.values.end(), crossing[pair], crossing[pair] + 3);
                            c.values.insert(c.values.end(), crossing[pair + 1], crossing[pair + 1] + 3);
                            c.values.insert(c.values.end(), 3, double(NAN));
                        }
                    }
            }
        }
        if (c.values.empty()) return Fail("Error, (in implicitplot3d) the surface has no point in the box");
        part.curves.push_back(std::move(c));
        return true;
    }

    // odeplot(ftp<n>, curves, a..b): numeric solution n (and others of
    // the session) over a..b; or a solution by its name in place of
    // ftp<n>. The curves are [[u, v], ...], each v against u, or [u, v],
    // or [v] (against the variable); u and v are the variable or a
    // solution applied to it.
    bool Ode(const vecteur& pos, const Options& o, PlotScene& part)
    {
        // Steps in order: identify the solution, read the curves as pairs of what goes across and
        // up, sample each function once, narrow the range to what all reach, then draw. pos is not
        // empty here, as BuildPart has checked it.
        const std::string head = pos.empty() ? std::string() : NameOf(pos[0], ctx_);
        std::string function, variable, error;
        // "ftp12" qualifies and "ftp" or "ftpx" does not: digits only, and at least one, must
        // follow the three letters.
        const bool numbered = head.size() > 3 && head.compare(0, 3, "ftp") == 0 &&
                              head.find_first_not_of("0123456789", 3) == std::string::npos;
        // A numbered solution is looked up by its number, which gives its function and variable.
        // Any other name must be an identifier known as a solution and gives the variable. Without
        // numeric solutions both ways end in the error.
        if (!numeric_ || (numbered ? !numeric_->Named(std::atol(head.c_str() + 3), function, variable)
                                   : pos[0].type != giac::_IDNT || !numeric_->Known(pos[0].print(ctx_), variable)))
            return Fail("Error, (in odeplot) `" + head + "` is no numeric solution");
        // With curves the range is the third argument, without them the second.
        const bool listed = pos.size() >= 3 && pos[1].type == giac::_VECT;
        gen name;
        double a = 0, b = 0;
        if (pos.size() < 2 || !RangeArgument(pos[listed ? 2 : 1], ctx_, name, a, b) || !(a < b))
            return Fail("Error, (in odeplot) expects the solution, its curves and a numeric range");
        const gen x{giac::identificateur(variable)};
        std::vector<std::pair<gen, gen>> pairs;
        const vecteur list = listed ? *pos[1]._VECTptr : vecteur();
        // [[u, v], ...] is recognised only if each entry is a list of two; otherwise the list
        // itself is read as one curve.
        bool nested = !list.empty();
        for (const gen& e : list) nested = nested && e.type == giac::_VECT && e._VECTptr->size() == 2;
        if (!listed) {
            pairs.emplace_back(x, giac::symbolic(giac::at_of, giac::makesequence(gen(giac::identificateur(function)), x)));
        } else if (nested) {
            for (const gen& e : list) pairs.emplace_back(e._VECTptr->front(), e._VECTptr->back());
        } else if (list.size() == 1 || list.size() == 2) {
            // A single entry is drawn against the variable; of two, the first goes across.
            pairs.emplace_back(list.size() == 1 ? x : list[0], list.back());
        } else {
            return Fail("Error, (in odeplot) expects the curves as [[u, v], ...] or [u, v]");
        }
        // Each function's samples over the range; the curves are drawn at
        // numpoints places of the part the solutions reach.
        std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> samples;
        // Narrowed as functions are sampled. Asked for 0..10 with one solution that ends at 4, all
        // curves are drawn over 0..4.
        double from = a, to = b;
        auto known = [&](const gen& e, std::string& f) {
            // The variable itself is noted as an empty function name; the drawing loop puts the
            // parameter value in for it.
            if (e.type == giac::_IDNT && e.print(ctx_) == variable) return f.clear(), true;
            if (!e.is_symb_of_sommet(giac::at_of) || e._SYMBptr->feuille.type != giac::_VECT || e._SYMBptr->feuille._VECTptr->size() != 2 ||
                e._SYMBptr->feuille._VECTptr->back().print(ctx_) != variable)
                return false;
            f = e._SYMBptr->feuille._VECTptr->front().print(ctx_);
            // A function that appears in several curves is computed once and shares its samples.
            if (samples.count(f)) return true;
            auto& [xs, ys] = samples[f];
            // On failure the reason may be in error, which the caller then prefers to its own
            // wording.
            if (!numeric_->Values(f, a, b, xs, ys, error) || xs.empty()) return false;
            from = std::max(from, xs.front());
            to = std::min(to, xs.back());
            return true;
        };
        // All names are resolved before the first curve is drawn, since each new function can
        // still narrow the range.
        std::vector<std::pair<std::string, std::string>> names;
        for (const auto& [u, v] : pairs) {
            std::string fu, fv;
            if (!known(u, fu) || !known(v, fv))
                return Fail("Error, (in odeplot) " + (error.empty() ? "a curve names no solution's value of " + variable : error));
            names.emplace_back(fu, fv);
        }
        if (!(from < to)) return Fail("Error, (in odeplot) the solution cannot be computed over the range");
        const int n = std::max(o.numpoints, 2);
        for (const auto& [fu, fv] : names) {
            PlotCurve c = NewCurve(o, 2);
            for (int i = 0; i < n; ++i) {
                // Divided by n - 1, so that both ends of the narrowed range are hit; n is at least
                // 2.
                const double t = from + (to - from) * i / (n - 1);
                // Across first, then up. Solutions sampled at different places meet at the same t
                // through interpolation.
                for (const std::string* f : {&fu, &fv})
                    c.values.push_back(f->empty() ? t : Interpolated(samples[*f].first, samples[*f].second, t));
            }
            part.curves.push_back(std::move(c));
        }
        return true;
    }

    // Held by reference or pointer and not owned; numeric_ may be null, and then no name counts as
    // a numeric solution.
    giac::context* ctx_;
    OutputSink& sink_;
    const NumericCurves* numeric_;
};

// "QPLT<n>:=" (or the boxes' "QBL:=", "QBR:=") at the start: the part's
// name, else empty.
std::string PartName(const std::string& s, std::size_t& rhs)
{
    // Example: " QPLT3 := plot(x)" gives "QPLT3", with rhs just behind the ":=". The digits may be
    // absent, as in "QBL:=".
    std::size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || s[i] != 'Q') return {};
    std::size_t j = i + 1;
    while (j < s.size() && std::isupper(static_cast<unsigned char>(s[j]))) ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    // A Q alone, followed by neither a capital nor a digit, is no part's name.
    if (j == i + 1) return {};
    std::size_t k = s.find_first_not_of(" \t", j);
    if (k == std::string::npos || s.compare(k, 2, ":=") != 0) return {};
    // Written only on success, so the caller may use rhs only when the returned name is not empty.
    rhs = k + 2;
    return s.substr(i, j - i);
}

bool IsDisplay(const std::string& s)
{
    // The bracket belongs to the match, so a longer name that merely starts with "display" is not
    // taken.
    const std::size_t i = s.find_first_not_of(" \t\r\n");
    return i != std::string::npos && s.compare(i, 8, "display(") == 0;
}

// A plot procedure whose plot is shown as it stands, without display.
bool IsShownDirectly(const std::string& s)
{
    const std::size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return false;
    // Each word is compared together with its bracket, so only the exact procedure name matches.
    for (const char* head : {"leftbox(", "rightbox(", "middlebox(", "conformal("})
        if (s.compare(i, std::char_traits<char>::length(head), head) == 0) return true;
    return false;
}

// Unset labels come as two backquotes, which giac does not read as a name.
// An option's value LINE (a curve's style) is a word of giac's own syntax:
// it is read as the name it is in the plot command.
std::string WithoutEmptyNames(std::string s)
{
    // The two quotes put in hold no backquote, so searching on from the same place comes to an
    // end.
    for (std::size_t at = 0; (at = s.find("``", at)) != std::string::npos;) s.replace(at, 2, "\"\"");
    for (std::size_t at = 0; (at = s.find("=LINE", at)) != std::string::npos; at += 5) {
        const std::size_t end = at + 5;
        // LINE must be the whole word: "=LINEAR" and "=LINE_2" stay as they are.
        if (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) continue;
        // Only the four letters behind the equals sign are replaced, by as many, so the loop's
        // step of 5 still lands behind the word.
        s.replace(at + 1, 4, "line");
    }
    return s;
}

// The MuPAD plot call: LWXplot30(Dimension=d, scene attributes,
// objects [Mode=..., ...], OutputFile="path"). Each object is drawn as the
// Maple plot procedure of its mode draws it.
bool IsSpecification(const std::string& s)
{
    const std::size_t i = s.find_first_not_of(" \t\r\n");
    return i != std::string::npos && s.compare(i, 10, "LWXplot30(") == 0;
}

// "x=[a,b]": the variable and its bounds as a Maple range "x=a..b".
bool SpecRange(const gen& g, gen& out)
{
    // The bounds are taken over as they stand and not tested for being numbers; that happens when
    // the range is read. On false out is unchanged.
    if (!IsEquation(g) || Rhs(g).type != giac::_VECT || Rhs(g)._VECTptr->size() != 2) return false;
    out = giac::symb_equal(Lhs(g), giac::symb_interval(Rhs(g)._VECTptr->front(), Rhs(g)._VECTptr->back()));
    return true;
}

// The object's attributes as plot options: its colour (Color=[Flat,
// [r,g,b]]), its line's style and width (LineStyle=SolidLines |
// DashedLines | DottedLines, LineWidth=5 | 8 | 12), points instead of
// lines (Style=[Points]) with their symbol (PointStyle=...), and its grid
// (Grid=[n] the points of a curve, Grid=[n,m] those of a surface or an
// implicit plot).
void SpecOptions(const vecteur& attributes, giac::context* ctx, vecteur& args)
{
    // Writes name=value in the form ReadOptions understands, so both kinds of plot command share
    // one reader of options.
    auto option = [&](const char* name, const gen& value) { args.push_back(giac::symb_equal(gen(giac::identificateur(name)), value)); };
    auto word = [&](const char* name) { return gen(giac::identificateur(name)); };
    for (const gen& a : attributes) {
        if (!IsEquation(a)) continue;
        const std::string name = NameOf(Lhs(a), ctx);
        const gen& value = Rhs(a);
        if (name == "color" && value.type == giac::_VECT) {
            // In [Flat, [r, g, b]] the first entry that is a list of three is the colour; words
            // before it are skipped and later lists are not looked at.
            for (const gen& part : *value._VECTptr)
                if (part.type == giac::_VECT && part._VECTptr->size() == 3) {
                    vecteur rgb = One(word("RGB"));
                    for (const gen& c : *part._VECTptr) rgb.push_back(c);
                    // Builds COLOR(RGB, r, g, b) as an application, the form that Call takes apart
                    // into the four values ReadOptions expects.
                    option("color", giac::symbolic(giac::at_of, giac::makesequence(word("COLOR"), gen(rgb, giac::_SEQ__VECT))));
                    break;
                }
        } else if (name == "linestyle") {
            const std::string v = NameOf(value, ctx);
            // 0 marks a word not listed; no option is written then and the default line stays.
            const int style = v == "solidlines" ? 1 : v == "dashedlines" ? 2 : v == "dottedlines" ? 3 : 0;
            if (style) option("linestyle", gen(style));
        } else if (name == "linewidth") {
            // The width passes through ReadOptions' own scale: 5 is written as 1 and becomes
            // thickness 1, 8 as 6 and becomes 2, 12 as 12 and becomes 3.
            double width = 0;
            // The thin, medium and thick widths the command writes.
            if (Number(value, ctx, width)) option("thickness", gen(width >= 12 ? 12 : width >= 8 ? 6 : 1));
        } else if (name == "style") {
            // Accepts Style=[Points] as well as a bare Style=Points; of a list only the first word
            // counts.
            const gen first = value.type == giac::_VECT && !value._VECTptr->empty() ? value._VECTptr->front() : value;
            if (NameOf(first, ctx) == "points") option("style", word("point"));
            // Lines with a symbol at each point (the dash-dot styles).
            if (NameOf(first, ctx) == "linespoints") option("style", word("pointline"));
        } else if (name == "pointstyle") {
            const std::string v = NameOf(value, ctx);
            // A style not listed becomes "cross", which SymbolKind turns into 1.
            const char* symbol = v == "filledcircles" || v == "circles"     ? "circle"
                                 : v == "squares"                           ? "box"
                                 : v == "diamonds" || v == "filleddiamonds" ? "diamond"
                                                                            : "cross";
            option("symbol", word(symbol));
        } else if (name == "grid" && value.type == giac::_VECT && !value._VECTptr->empty()) {
            // The number of entries decides the meaning: [200] is the points of a curve, [30, 30]
            // a grid.
            if (value._VECTptr->size() == 1) option("numpoints", value._VECTptr->front());
            else option("grid", value);
        }
    }
}

// The ranges an object of the mode has without animation.
std::size_t StillRanges(const std::string& mode, int dimension)
{
    // FrameOfAnimation compares with this count: a plane curve has 1 range, so a second one is the
    // animation parameter's.
    if (mode == "explicitlist") return 0;
    if (mode == "surface" || mode == "inequalityplot") return 2;
    if (mode == "equalityplot" || mode == "vectorfield") return static_cast<std::size_t>(dimension);
    return 1;
}

// The times of an animation: it begins and ends, and the picture shows
// it at the initial time (its beginning when not set).
struct AnimationTimes {
    // The values used when the call names no times. The NaN of initial means "not set" and leads
    // to the first frame.
    double begin = 0, end = 10, initial = NAN;
    // Takes an equation and may be given any attribute: names other than the three times are
    // ignored, and a time that is no number keeps its old value.
    void Read(const gen& a, giac::context* ctx)
    {
        const std::string name = NameOf(Lhs(a), ctx);
        if (name == "timebegin") Number(Rhs(a), ctx, begin);
        if (name == "timeend") Number(Rhs(a), ctx, end);
        if (name == "initialtime") Number(Rhs(a), ctx, initial);
    }
    // How far the picture is into the animation: 0 its first frame, 1
    // its last.
    double Progress() const
    {
        // Example: from 0 to 10 with the initial time 2.5 gives 0.25. A time outside is held at
        // the nearer end, and an empty or reversed span gives 0.
        return end > begin && std::isfinite(initial) ? std::clamp((initial - begin) / (end - begin), 0.0, 1.0) : 0.0;
    }
};

// An animated object (one range more than its mode has, the animation
// parameter's, last) drawn as its frame at the given part of the
// animation: the parameter's value there put in, its range and its place
// among the variables taken out.
void FrameOfAnimation(const std::string& mode, int dimension, double progress, giac::context* ctx, vecteur& expressions, vecteur& ranges)
{
    // No range beyond those the mode needs means a still object, which is left as it is.
    if (ranges.size() <= StillRanges(mode, dimension)) return;
    const gen range = ranges.back();
    ranges.pop_back();
    double a = 0, b = 0;
    if (!Range(Rhs(range), ctx, a, b)) return;
    const gen parameter = Lhs(range);
    // Example: a parameter over 1..5 at progress 0.25 is 2.
    const gen value(a + (b - a) * progress);
    for (gen& e : expressions) {
        // A graph comes as [x, a, f]. Taking the parameter out leaves [x, f], which has the number
        // of entries SpecObject tests for. The subtype is kept, so a list stays a list.
        if (e.type == giac::_VECT) {
            vecteur v;
            for (const gen& part : *e._VECTptr)
                if (part != parameter) v.push_back(part);
            e = gen(v, e.subtype);
        }
        e = giac::subst(e, parameter, value, false, ctx);
    }
}

// One object as a Maple procedure and its arguments; false for a mode
// drawn by no procedure here. An animated object is drawn at the initial
// time of the scene's animation (or of its own).
bool SpecObject(const vecteur& o, int dimension, AnimationTimes times, giac::context* ctx, std::string& head, vecteur& args)
{
    // The first entry has to be the Mode equation. times is this call's own copy, so an object's
    // own times do not reach the objects after it.
    if (o.empty() || !IsEquation(o[0])) return false;
    const std::string mode = NameOf(Rhs(o[0]), ctx);
    // The entries are sorted into three lists, each in the order written; the branches below find
    // what they need by place.
    vecteur expressions, ranges, attributes;
    for (std::size_t i = 1; i < o.size(); ++i) {
        gen range;
        // Attributes are named in capitals (Color=...); an implicit
        // curve's equation is one of the expressions.
        const bool attribute = IsEquation(o[i]) && Lhs(o[i]).type == giac::_IDNT &&
                               (std::isupper(static_cast<unsigned char>(Lhs(o[i]).print(ctx).front())) ||
                                NameOf(Lhs(o[i]), ctx) == "animationparam");
        if (attribute) {
            attributes.push_back(o[i]);
            // An object may bring its own animation times, which replace the scene's; other
            // attributes pass through Read without effect.
            times.Read(o[i], ctx);
        } else if (SpecRange(o[i], range)) ranges.push_back(range);
        else expressions.push_back(o[i]);
    }
    // Has to come before the branches, which count ranges and entries as for a still object.
    FrameOfAnimation(mode, dimension, times.Progress(), ctx, expressions, ranges);
    args.clear();
    if (mode == "explicitlist") {
        if (expressions.empty()) return false;
        head = "pointplot";
        args.push_back(expressions[0]);
    } else if (mode == "equalityplot") {
        // Needs one range per axis, as the implicit plot procedures take them by place.
        if (expressions.empty() || ranges.size() < 2 || (dimension == 3 && ranges.size() < 3)) return false;
        head = dimension == 3 ? "implicitplot3d" : "implicitplot";
        args.push_back(expressions[0]);
        for (const gen& r : ranges) args.push_back(r);
    } else if (mode == "stepped") {
        // [Mode=stepped, f, x=[a,b], IntMethod=Left, Nodes=n]: the boxes.
        if (expressions.empty() || ranges.empty()) return false;
        // The method and the number of boxes used when the attributes do not name them.
        std::string method = "left";
        gen nodes(10);
        for (const gen& a : attributes) {
            const std::string name = NameOf(Lhs(a), ctx);
            if (name == "intmethod") method = NameOf(Rhs(a), ctx);
            if (name == "nodes") nodes = Rhs(a);
        }
        head = method == "right" ? "rightbox" : method == "middle" ? "middlebox" : method == "leftright" ? "leftrightbox" : "leftbox";
        args = giac::makevecteur(expressions[0], ranges[0], nodes);
    } else if (mode == "compleximage") {
        // [Mode=complexImage, f, z=[a+b*I, c+d*I]]: the conformal map.
        if (expressions.empty() || ranges.empty()) return false;
        head = "conformal";
        args = giac::makevecteur(expressions[0], ranges[0]);
    } else if (mode == "vectorfield") {
        // [Mode=vectorField, [[x,y], u, v], ranges] or [[x,y], f] with
        // ApplyOp = grad.
        if (expressions.empty() || expressions[0].type != giac::_VECT || expressions[0]._VECTptr->size() < 2) return false;
        // The mere presence of ApplyOp makes the object a gradient field.
        bool gradient = false;
        for (const gen& a : attributes) gradient = gradient || NameOf(Lhs(a), ctx) == "applyop";
        // The first entry lists the variables and is passed over. A gradient then has one
        // function, a field as many components as the plot has axes.
        const vecteur& parts = *expressions[0]._VECTptr;
        const vecteur components(parts.begin() + 1, parts.end());
        if (gradient ? components.size() != 1 : components.size() != static_cast<std::size_t>(dimension)) return false;
        head = std::string(gradient ? "gradplot" : "fieldplot") + (dimension == 3 ? "3d" : "");
        args.push_back(gradient ? components[0] : gen(components));
        for (const gen& r : ranges) args.push_back(r);
    } else if (mode == "curvilinear") {
        // [Mode=curviLinear, [x,y,z], crossSectionExpression=[r], t=[a,b],
        // [0,2*PI]]: a tube of radius r around the curve.
        gen curve, radius(1);
        bool found = false;
        for (const gen& e : expressions) {
            if (IsEquation(e) && NameOf(Lhs(e), ctx) == "crosssectionexpression") {
                // The radius may be written in a list, as in [r], or bare.
                radius = Rhs(e).type == giac::_VECT && !Rhs(e)._VECTptr->empty() ? Rhs(e)._VECTptr->front() : Rhs(e);
            } else if (!found && e.type == giac::_VECT && e._VECTptr->size() == 3) {
                // Only the first list of three is the curve.
                curve = e;
                found = true;
            }
        }
        if (!found || ranges.empty()) return false;
        head = "tubeplot";
        // tubeplot expects a single list that holds curve, range and radius together, so they are
        // packed into one argument.
        args.push_back(gen(giac::makevecteur(curve, ranges[0], giac::symb_equal(gen(giac::identificateur("radius")), radius))));
    } else if (mode == "curve" && !expressions.empty() && !ranges.empty() && expressions[0].type == giac::_VECT &&
               expressions[0]._VECTptr->size() == 3 && (*expressions[0]._VECTptr)[1].type == giac::_IDNT &&
               (NameOf((*expressions[0]._VECTptr)[1], ctx).compare(0, 3, "ftp") == 0 ||
                (*expressions[0]._VECTptr)[2].type == giac::_IDNT)) {
        // [Mode=Curve, [x, ftp<n>, curves], x=[a,b]]: a numeric solution of
        // a differential equation (the plot of the numbered solution); [x,
        // f, g]: two solutions named alone, g against f.
        head = "odeplot";
        const vecteur& v = *expressions[0]._VECTptr;
        const gen x = Lhs(ranges[0]);
        // A solution named alone becomes f(x), because Ode accepts as a curve's component only the
        // variable or an application to it.
        auto at = [&](const gen& f) { return f.type == giac::_IDNT ? giac::symbolic(giac::at_of, giac::makesequence(f, x)) : f; };
        args = giac::makevecteur(v[1], v[2].type == giac::_IDNT ? gen(giac::makevecteur(at(v[1]), at(v[2]))) : v[2], ranges[0]);
    } else if (mode == "curve" || mode == "surface") {
        // Curves and surfaces in polar, cylindrical or spherical
        // coordinates say so in their Coordinates attribute.
        std::string coordinates;
        // The system's name is kept in lower case with its ending, so that a "degrees" at its end
        // still reaches ReadOptions through coords.
        for (const gen& a : attributes)
            if (NameOf(Lhs(a), ctx) == "coordinates") coordinates = NameOf(Rhs(a), ctx);
        // A function graph comes as [variables..., expression]; an image
        // (a parametric curve or surface) as its component expressions.
        gen e;
        // A graph is [x, f] for a curve and [x, y, f] for a surface: the last entry is the
        // expression. A plane parametric curve is packed as [x(t), y(t), t=a..b], the form Graph
        // recognises.
        if (expressions.size() == 1 && expressions[0].type == giac::_VECT && !expressions[0]._VECTptr->empty() &&
            expressions[0]._VECTptr->size() == (mode == "curve" ? 2u : 3u))
            e = expressions[0]._VECTptr->back();
        else if (mode == "curve" && dimension == 3 && expressions.size() == 3 && !ranges.empty()) e = gen(expressions);
        else if (mode == "curve" && expressions.size() == 2 && !ranges.empty())
            e = gen(giac::makevecteur(expressions[0], expressions[1], ranges[0]));
        else if (mode == "surface" && expressions.size() == 3) e = gen(expressions);
        else return false;
        head = mode == "curve"                                  ? (dimension == 3 ? "spacecurve" : "plot")
               : coordinates.compare(0, 11, "cylindrical") == 0 ? "cylinderplot"
               : coordinates.compare(0, 9, "spherical") == 0    ? "sphereplot"
                                                                : "plot3d";
        args.push_back(e);
        // A plane parametric curve already holds its range inside the list; in all other cases the
        // ranges follow as arguments of their own.
        if (!(mode == "curve" && dimension == 2 && e.type == giac::_VECT))
            for (const gen& r : ranges) args.push_back(r);
        // The system goes with its angle unit.
        if (coordinates.compare(0, 5, "polar") == 0 || coordinates.compare(0, 11, "cylindrical") == 0 ||
            coordinates.compare(0, 9, "spherical") == 0)
            args.push_back(giac::symb_equal(gen(giac::identificateur("coords")), gen(giac::identificateur(coordinates))));
    } else {
        return false;
    }
    // Options go behind the positional arguments; ReadOptions sorts them out again.
    SpecOptions(attributes, ctx, args);
    return true;
}

// Writes the text to the path through a temporary file.
bool WriteWhole(const std::string& path, const std::string& text)
{
    // The text is written under a second name and then renamed, so a reader of the path does not
    // find a half-written file there.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Checked before renaming: a write that failed, on a full disk for example, must not
        // replace the file at the path.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

// The plot call without its empty arguments and list elements (an
// attribute list with nothing in it leaves its comma behind), and with the
// scene library's names (plot::DistantLight, plot::View3d) as plain names
// the reader takes.
std::string WithoutEmptyArguments(const std::string& s)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Tracks whether the text is inside a string, where commas and names are left alone. A
        // quote behind a backslash does not end the string.
        if (c == '"' && (i == 0 || s[i - 1] != '\\')) quoted = !quoted;
        if (!quoted && s.compare(i, 6, "plot::") == 0) {
            out += "plot_";
            // Five here and one by the loop skip the six characters of "plot::".
            i += 5;
            continue;
        }
        if (c == ',' && !quoted) {
            // A comma is dropped when the next character that is not blank is a comma or a closing
            // bracket: "[a, , b,]" becomes "[a , b]".
            const std::size_t next = s.find_first_not_of(" \t\r\n", i + 1);
            if (next == std::string::npos || s[next] == ',' || s[next] == ']' || s[next] == ')') continue;
        }
        out += c;
    }
    return out;
}

bool IsPreparation(const std::string& s)
{
    const std::size_t i = s.find_first_not_of(" \t\r\n");
    return i != std::string::npos && s.compare(i, 17, "lwzPreparePlot30(") == 0;
}

// The text between the first open and the next close at or after from;
// from moves past the close. False when either is missing.
bool Between(const std::string& s, char open, char close, std::size_t& from, std::string& out)
{
    // Knows no nesting: the first closing character ends the text. Opening and closing may be the
    // same character, as for quotes, because the second search starts behind the first.
    const std::size_t a = s.find(open, from);
    const std::size_t b = a == std::string::npos ? a : s.find(close, a + 1);
    if (b == std::string::npos) return false;
    out = s.substr(a + 1, b - a - 1);
    from = b + 1;
    return true;
}

// A new plot file in the temporary folder.
std::string NewPlotFile()
{
    // The process id keeps hosts that run side by side apart, and the serial number the plots of
    // one host. Only a name is made; the file comes with writing.
    static int serial = 0;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    // Used when the system names no temporary folder.
    if (ec) folder = "/tmp";
    return (folder / ("lwmupadplot-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".xvz")).string();
}

// The document names an expression has (those with the document's "q<n>"
// prefix that the held axes carry), sorted; the editor's own names (its
// degree marker) are not variables.
std::vector<std::string> DocumentNames(const gen& e, const std::string& held, giac::context* ctx)
{
    // Read from the held axes: behind the first bracket in "f(q12x)" stand q and digits, which
    // gives "q12".
    std::string prefix;
    const std::size_t open = held.find('(');
    if (open != std::string::npos && open + 1 < held.size() && held[open + 1] == 'q') {
        prefix = "q";
        for (std::size_t i = open + 2; i < held.size() && std::isdigit(static_cast<unsigned char>(held[i])); ++i) prefix += held[i];
    }
    std::vector<std::string> names;
    // Without a digit behind the q there is no prefix to recognise names by, so none are returned.
    if (prefix.size() < 2) return names;
    for (const gen& name : giac::lidnt(e)) {
        std::string text = name.print(ctx);
        text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
        // The character behind the prefix must not be a digit: with the prefix "q1", "q1x" belongs
        // to it but "q12x" does not. Each name is listed once.
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
            !std::isdigit(static_cast<unsigned char>(text[prefix.size()])) && std::find(names.begin(), names.end(), text) == names.end())
            names.push_back(text);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Answers a preparation call with one line that holds the item's kind, variables and held axes.
// The expression is parsed only to find out whether it can be read and whether it is an image in
// space; it is not plotted.
bool PlotStatements::RunPreparation(const std::string& statement, giac::context* ctx, OutputSink& sink)
{
    // lwzPreparePlot30([variables],[held axes],"expression",d,kind,...):
    // the item's kind and variables as the editor gave them, once the
    // expression is known to be one the engine reads.
    std::size_t at = 0;
    std::string variables, held, expression;
    // The three searches share the position at, so each begins where the last one ended and the
    // order of the arguments matters.
    if (!Between(statement, '[', ']', at, variables) || !Between(statement, '[', ']', at, held) ||
        !Between(statement, '"', '"', at, expression)) {
        sink.Error("Error, (in lwzPreparePlot30) invalid arguments");
        return false;
    }
    // The text behind the expression cut at commas and brackets. It starts with a comma, so the
    // first piece is empty: ",3,functionGraph)" gives "", "3" and "functionGraph", hence the
    // indexes 1 and 2 below.
    std::vector<std::string> rest;
    for (std::size_t from = at; from < statement.size();) {
        std::size_t comma = statement.find_first_of(",)", from);
        if (comma == std::string::npos) comma = statement.size();
        rest.push_back(statement.substr(from, comma - from));
        from = comma + 1;
    }
    std::string kind = rest.size() > 2 ? rest[2] : std::string();
    kind.erase(std::remove_if(kind.begin(), kind.end(), [](unsigned char c) { return std::isspace(c) != 0; }), kind.end());
    gen parsed;
    try {
        // The error line is kept in the context, so it is set back first; otherwise an earlier
        // statement's error would be taken for this one's.
        giac::first_error_line(0, ctx);
        parsed = gen(WithoutEmptyNames(expression), ctx);
        if (giac::first_error_line(ctx) > 0 || expression.find_first_not_of(" \t") == std::string::npos) {
            sink.Error("Error, (in lwzPreparePlot30) the expression cannot be read: " + expression);
            return false;
        }
    } catch (const std::exception& e) {
        sink.Error(std::string("Error, (in lwzPreparePlot30) ") + e.what());
        return false;
    }
    // A list of as many components as the plot has axes is an image (a
    // space curve (cos t, sin t, t), a parametric surface) in the document
    // names it has, whatever variables the plot offered.
    const std::string dimension = rest.size() > 1 ? Lower(rest[1]) : std::string();
    if (kind == "functionGraph" && parsed.type == giac::_VECT && std::to_string(parsed._VECTptr->size()) == dimension && dimension == "3") {
        const std::vector<std::string> found = DocumentNames(parsed, held, ctx);
        // One name makes a curve and two make a surface. With none or more than two the kind stays
        // as it was given.
        if (!found.empty() && found.size() <= 2) {
            kind = "functionImage";
            // The variables offered that the list has keep their order.
            std::vector<std::string> ordered;
            // The condition includes the end, so that the last name, which has no comma behind it,
            // is taken too; from then moves past the end and the loop stops.
            for (std::size_t from = 0; from <= variables.size();) {
                std::size_t comma = variables.find(',', from);
                if (comma == std::string::npos) comma = variables.size();
                std::string name = variables.substr(from, comma - from);
                name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) != 0; }), name.end());
                if (std::find(found.begin(), found.end(), name) != found.end()) ordered.push_back(name);
                from = comma + 1;
            }
            // Names the list has but the plot did not offer follow in sorted order: offered
            // "q1x,q1t" and found q1s and q1t give "q1t,q1s".
            for (const std::string& name : found)
                if (std::find(ordered.begin(), ordered.end(), name) == ordered.end()) ordered.push_back(name);
            variables.clear();
            for (const std::string& name : ordered) variables += (variables.empty() ? "" : ",") + name;
        }
    }
    // A complex image has one (complex) variable: the editor gives the
    // slots of its real and imaginary parts.
    if (kind == "complexImage") variables = variables.substr(0, variables.find(','));
    // Plot carries this line of text here, neither a scene nor a path. An absent kind is given as
    // functionGraph.
    sink.Plot("[\"" + (kind.empty() ? std::string("functionGraph") : kind) + "\", [" + variables + "], [" + held + "], , []]");
    return true;
}

namespace {

// A text's font as the second engine writes it: ["face", size, Bold,
// Italic, [r, g, b]] (the colour's parts from 0 to 1).
void SpecFont(const gen& value, giac::context* ctx, PlotLabel& out)
{
    if (value.type != giac::_VECT) return;
    // Each entry is recognised by its type, so the order in the list does not matter.
    for (const gen& part : *value._VECTptr) {
        double d = 0;
        if (part.type == giac::_STRNG) {
            out.face = *part._STRNGptr;
        } else if (part.type == giac::_VECT && part._VECTptr->size() >= 3) {
            // Shifts the parts in one after another: [1, 0.5, 0] becomes 0xFF, 0xFF80, 0xFF8000. A
            // part that is no number counts as 0.
            std::uint32_t rgb = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                double c = 0;
                Number((*part._VECTptr)[i], ctx, c);
                rgb = (rgb << 8) | static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
            }
            out.colour = rgb;
        } else if ((part.type == giac::_INT_ || part.type == giac::_DOUBLE_) && Number(part, ctx, d)) {
            out.size = std::clamp(static_cast<int>(d), 0, 999);
        } else {
            const std::string word = NameOf(part, ctx);
            // Words only switch a flag on, so Bold and Italic may stand side by side as separate
            // entries.
            if (word == "bold") out.bold = true;
            if (word == "italic") out.italic = true;
        }
    }
}

// [Mode=TextPlot, "text", Position=[x, y(, z)], HorizontalAlignment=...,
// VerticalAlignment=..., TextFont=...]: a free text at its point.
bool SpecText(const vecteur& object, giac::context* ctx, PlotLabel& out)
{
    // True only once a position with finite coordinates has been read.
    bool placed = false;
    for (const gen& part : object) {
        if (part.type == giac::_STRNG) {
            out.text = *part._STRNGptr;
            continue;
        }
        if (!IsEquation(part)) continue;
        const std::string key = NameOf(Lhs(part), ctx);
        const gen& value = Rhs(part);
        const std::string word = NameOf(value, ctx);
        if (key == "position" && value.type == giac::_VECT && value._VECTptr->size() >= 2) {
            // A position of two numbers leaves the third coordinate at its default. One bad
            // coordinate makes the text count as not placed.
            placed = true;
            for (std::size_t i = 0; i < 3 && i < value._VECTptr->size(); ++i)
                placed = placed && Number((*value._VECTptr)[i], ctx, out.point[i]) && std::isfinite(out.point[i]);
        } else if (key == "horizontalalignment") {
            // The text's left end at the point, or its right end.
            out.flags = (out.flags & 12) | (word == "left" ? 2 : word == "right" ? 1 : 0);
        } else if (key == "verticalalignment") {
            // The same bits as the align option: 4 puts the text below the point, so that its top
            // is there, and 8 puts it on its baseline. The mask keeps the horizontal pair.
            out.flags = (out.flags & 3) | (word == "top" ? 4 : word == "center" ? 0 : 8);
        } else if (key == "textfont") {
            SpecFont(value, ctx, out);
        } else if (key == "textrotation") {
            // A plane text turned by its angle in radians.
            double angle = 0;
            if (Number(value, ctx, angle) && std::isfinite(angle)) {
                out.directed = true;
                // Example: an angle of pi/2 gives (0, 1, 0), a text running upwards.
                out.direction[0] = std::cos(angle);
                out.direction[1] = std::sin(angle);
                out.direction[2] = 0;
            }
        } else if (key == "textorientation" && value.type == giac::_VECT && value._VECTptr->size() >= 3) {
            // A text in space: the direction it runs along, then its up direction.
            double d[3] = {0, 0, 0};
            bool read = true;
            for (std::size_t i = 0; i < 3; ++i) read = read && Number((*value._VECTptr)[i], ctx, d[i]) && std::isfinite(d[i]);
            // Only the first three values, the running direction, are read; a zero vector is
            // ignored.
            if (read && (d[0] != 0 || d[1] != 0 || d[2] != 0)) {
                out.directed = true;
                std::copy(d, d + 3, out.direction);
            }
        }
    }
    // A text with no words or no place is refused, and the caller then leaves it out without an
    // error.
    return placed && !out.text.empty();
}

}  // namespace

// Goes over the arguments three times: lights, then the scene's attributes, then the objects, so
// the order in the call does not matter to an object that needs the dimension or the times. Camera
// and lights are turned into scene values last, once the plot's box is known. The result is
// written to a file and its path is sent.
bool PlotStatements::RunSpecification(const std::string& statement, giac::context* ctx, OutputSink& sink)
{
    try {
        giac::first_error_line(0, ctx);
        const gen parsed(WithoutEmptyArguments(statement), ctx);
        std::string head;
        vecteur args;
        if (giac::first_error_line(ctx) > 0 || !Call(parsed, ctx, head, args) || head != "lwxplot30") {
            sink.Error("Error, syntax error in a plot call");
            return false;
        }
        PlotScene scene;
        scene.dimension = 2;
        std::string output;
        // An animation's picture is its frame at its initial time.
        AnimationTimes times;
        std::vector<PlotLabel> texts;
        PlotLabel header, footer;
        // 1 marks the header and 2 the footer, as in Run; place 0 is a text at a point.
        header.place = 1;
        footer.place = 2;
        // The scene's axes, camera point and lights, as the second engine
        // names them: Axes = Origin | Box | Corner | None; CameraPoint =
        // [x, y, z] (from the plot's middle, in the units of its box, the
        // height counted half again); Lighting = Explicit followed by the
        // lights (plot::AmbientLight(intensity, LightColor = [r, g, b]),
        // plot::DistantLight(position, target, intensity, ...),
        // plot::PointLight(position, intensity, ...), plot::SpotLight(position,
        // target, angle, intensity, ...)).
        int axes = -1;
        bool labeling = false;
        std::string horizontal;
        bool cameraSet = false;
        double camera[3] = {0, 0, 0};
        bool explicitLights = false;
        // A light as the call gives it, in the plot's coordinates. It cannot be turned into a
        // direction yet, because that needs the ranges of the finished scene.
        struct Light {
            bool ambient = false;
            bool toTarget = false;  // from position to target, else from position toward the middle
            double position[3] = {0, 0, 0}, target[3] = {0, 0, 0};
            double intensity = 1;
            double colour[3] = {1, 1, 1};
        };
        std::vector<Light> lights;
        // Reads a list of exactly three numbers. On false the first ones may already be stored.
        auto triple = [&](const gen& g, double out[3]) {
            if (g.type != giac::_VECT || g._VECTptr->size() != 3) return false;
            for (std::size_t k = 0; k < 3; ++k)
                if (!Number((*g._VECTptr)[k], ctx, out[k])) return false;
            return true;
        };
        for (const gen& a : args) {
            std::string name;
            vecteur values;
            if (IsEquation(a) || !Call(a, ctx, name, values) || name.compare(0, 5, "plot_") != 0 || lights.size() >= 16) continue;
            Light l;
            // Steps through the arguments in their fixed order: position, target except for a
            // point light, the angle for a spotlight, then the intensity.
            std::size_t at = 0;
            bool ok = true;
            if (name == "plot_ambientlight") {
                l.ambient = true;
            } else if (name == "plot_distantlight" || name == "plot_spotlight" || name == "plot_pointlight") {
                ok = at < values.size() && triple(values[at++], l.position);
                l.toTarget = name != "plot_pointlight";
                ok = ok && (!l.toTarget || (at < values.size() && triple(values[at++], l.target)));
                if (name == "plot_spotlight") ++at;  // the cone's angle: the whole surface is lit
            } else {
                continue;
            }
            // The intensity is required; a light without a readable one is dropped without an
            // error and the plot goes on.
            ok = ok && at < values.size() && Number(values[at], ctx, l.intensity);
            for (std::size_t k = at + 1; ok && k < values.size(); ++k)
                if (IsEquation(values[k]) && NameOf(Lhs(values[k]), ctx) == "lightcolor") triple(Rhs(values[k]), l.colour);
            if (ok) lights.push_back(l);
        }
        for (const gen& a : args) {
            if (!IsEquation(a)) continue;
            // The header and the footer with their fonts.
            const std::string key = NameOf(Lhs(a), ctx);
            if ((key == "header" || key == "footer") && Rhs(a).type == giac::_STRNG)
                (key == "header" ? header : footer).text = *Rhs(a)._STRNGptr;
            if (key == "headerfont" || key == "footerfont") SpecFont(Rhs(a), ctx, key == "headerfont" ? header : footer);
            if (NameOf(Lhs(a), ctx) == "dimension" && Rhs(a).type == giac::_INT_) scene.dimension = Rhs(a).val == 3 ? 3 : 2;
            if (key == "axes") {
                const std::string v = NameOf(Rhs(a), ctx);
                // An unknown word gives -1, and the default by dimension then applies further
                // down.
                axes = v == "box" ? 1 : v == "corner" ? 2 : v == "none" ? 3 : v == "origin" ? 0 : -1;
            }
            if (key == "camerapoint") cameraSet = triple(Rhs(a), camera);
            if (key == "gridvisible") scene.gridLines = NameOf(Rhs(a), ctx) == "true";
            if (key == "labeling") labeling = NameOf(Rhs(a), ctx) == "true";
            if (key == "lighting") explicitLights = NameOf(Rhs(a), ctx) == "explicit";
            // AxesScaling = [Lin|Log, Lin|Log]: the scales of a plane plot's axes.
            if (NameOf(Lhs(a), ctx) == "axesscaling" && Rhs(a).type == giac::_VECT)
                for (std::size_t k = 0; k < 2 && k < Rhs(a)._VECTptr->size(); ++k)
                    scene.logAxis[k] = NameOf((*Rhs(a)._VECTptr)[k], ctx) == "log";
            times.Read(a, ctx);
        }
        for (const gen& a : args) {
            if (IsEquation(a)) {
                if (NameOf(Lhs(a), ctx) == "outputfile" && Rhs(a).type == giac::_STRNG) output = *Rhs(a)._STRNGptr;
                continue;
            }
            if (a.type != giac::_VECT) continue;
            const vecteur& object = *a._VECTptr;
            // Texts do not pass through Builder; they are collected and added to the scene after
            // the objects.
            if (!object.empty() && IsEquation(object[0]) && NameOf(Rhs(object[0]), ctx) == "textplot") {
                PlotLabel text;
                if (SpecText(object, ctx, text)) texts.push_back(std::move(text));
                continue;
            }
            // A graph's horizontal axis is titled by its variable (the
            // document's name, without its "q<n>" prefix).
            if (scene.dimension == 2 && horizontal.empty() && object.size() > 1 && IsEquation(object[0]) &&
                NameOf(Rhs(object[0]), ctx) == "curve" && object[1].type == giac::_VECT && object[1]._VECTptr->size() == 2 &&
                object[1]._VECTptr->front().type == giac::_IDNT) {
                // Example: "q12speed" is split behind its digits and titles the axis "speed". A
                // name without q and digits sets no title. Only the first such graph counts.
                std::string name = object[1]._VECTptr->front().print(ctx);
                std::size_t digits = 1;
                while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
                if (name.size() > digits && name[0] == 'q' && digits > 1) horizontal = name.substr(digits);
            }
            std::string procedure;
            vecteur call;
            if (!SpecObject(object, scene.dimension, times, ctx, procedure, call)) {
                sink.Error("Error, (in LWXplot30) an object this plot cannot draw: " + a.print(ctx));
                return false;
            }
            // Each object is built in a scene of its own and then moved over, so that its settings
            // cannot disturb the objects before it.
            PlotScene part;
            Builder builder(ctx, sink, numeric_);
            if (!builder.Build(procedure, call, part)) return false;
            for (auto& c : part.curves) scene.curves.push_back(std::move(c));
            for (auto& m : part.meshes) scene.meshes.push_back(std::move(m));
            scene.equalScales = scene.equalScales || part.equalScales;
        }
        // Tested before the ranges are fitted, since a scene without a finite value has no extent.
        if (!scene.HasFiniteValues()) {
            sink.Error("Error, (in plot) the expression could not be evaluated to numbers at any point of the range");
            return false;
        }
        scene.axes = axes >= 0 ? axes : scene.dimension == 3 ? 1 : 0;
        // Labelled axes carry the second engine's titles, x, y (and z), a
        // graph's horizontal one its variable.
        if (labeling)
            for (int k = 0; k < scene.dimension; ++k) scene.labels[k] = std::string(1, static_cast<char>('x' + k));
        // Comes after the plain x, y and z have been set and replaces the first of them.
        if (labeling && !horizontal.empty()) scene.labels[0] = horizontal;
        for (PlotLabel& t : texts) scene.texts.push_back(std::move(t));
        for (PlotLabel* t : {&header, &footer})
            if (!t->text.empty()) scene.texts.push_back(*t);
        // Has to come before the camera and the lights, which are measured in units of
        // scene.range.
        scene.FitRanges();
        // Points of the plot in the units of its box, from its middle.
        auto unit = [&](const double p[3], double out[3], bool fromMiddle) {
            for (int k = 0; k < 3; ++k) {
                const double span = scene.range[2 * k + 1] - scene.range[2 * k];
                const double middle = fromMiddle ? (scene.range[2 * k] + scene.range[2 * k + 1]) / 2 : 0;
                out[k] = span > 0 ? (p[k] - middle) / span : 0;
            }
        };
        if (scene.dimension == 3 && cameraSet) {
            double d[3];
            for (int k = 0; k < 3; ++k) {
                const double span = scene.range[2 * k + 1] - scene.range[2 * k];
                d[k] = span > 0 ? camera[k] / (span * (k == 2 ? 1.5 : 1.0)) : 0;
            }
            const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // A camera in the very middle has no direction; the scene's default view then stays.
            if (r > 0) {
                // The first angle turns about the z axis and the second is measured down from it,
                // both in degrees. A camera towards (1, 1, 0) in box units gives 45 and 90. The
                // clamp keeps rounding from leaving the range of acos.
                scene.orientation[0] = std::atan2(d[1], d[0]) * 180 / M_PI;
                scene.orientation[1] = std::acos(std::clamp(d[2] / r, -1.0, 1.0)) * 180 / M_PI;
            }
        }
        if (scene.dimension == 3 && explicitLights) {
            scene.lit = true;
            for (const Light& l : lights) {
                if (l.ambient) {
                    // Several ambient lights add up, each weighted by its intensity, with every
                    // colour part held at 1.
                    for (int k = 0; k < 3; ++k) scene.ambient[k] = std::clamp(scene.ambient[k] + l.intensity * l.colour[k], 0.0, 1.0);
                    continue;
                }
                PlotLight out;
                double from[3], to[3] = {0, 0, 0};
                unit(l.position, from, true);
                // Without a target, to stays at zero, which is the middle of the box in these
                // units.
                if (l.toTarget) unit(l.target, to, true);
                for (int k = 0; k < 3; ++k) {
                    // Points from the target back to the light, the sense in which ReadOptions
                    // builds its directions too.
                    out.direction[k] = from[k] - to[k];
                    out.colour[k] = std::clamp(l.intensity * l.colour[k], 0.0, 1.0);
                }
                scene.lights.push_back(out);
            }
        }
        if (output.empty()) output = NewPlotFile();
        if (!WriteWhole(output, scene.Write())) {
            sink.Error("Error, the plot file \"" + output + "\" cannot be written");
            return false;
        }
        // The sink gets the file's path here, whereas Run sends the written scene itself.
        sink.Plot(output);
        return true;
    } catch (const std::exception& e) {
        // Read before the flags are cleared, as they are all that tells an interruption from
        // another error. They are cleared so that the next statement does not stop at once.
        const bool stopped = giac::interrupted || giac::ctrl_c;
        giac::ctrl_c = false;
        giac::interrupted = false;
        sink.Error(stopped ? std::string("Error, computation interrupted") : std::string("Error, (in plot) ") + e.what());
        return false;
    }
}

// Looks only at how the text begins and parses nothing, so a statement it accepts can still fail
// in Run. The position PartName delivers is not needed here.
bool PlotStatements::Handles(const std::string& statement)
{
    std::size_t rhs = 0;
    return !PartName(statement, rhs).empty() || IsDisplay(statement) || IsShownDirectly(statement) || IsSpecification(statement) ||
           IsPreparation(statement);
}

// A command with a part's name only stores its scene and sends nothing. display, or a procedure
// shown directly, produces the picture and empties parts_, whether it succeeds or fails.
bool PlotStatements::Run(const std::string& statement, giac::context* ctx, OutputSink& sink)
{
    if (IsSpecification(statement)) return RunSpecification(statement, ctx, sink);
    if (IsPreparation(statement)) return RunPreparation(statement, ctx, sink);
    std::size_t rhs = 0;
    const std::string part = PartName(statement, rhs);
    // Behind a part's name only the text after ":=" is parsed.
    const std::string text = WithoutEmptyNames(part.empty() ? statement : statement.substr(rhs));
    try {
        // Set back before parsing, because the context still holds the last statement's error
        // line.
        giac::first_error_line(0, ctx);
        const gen parsed(text, ctx);
        std::string head;
        vecteur args;
        if (giac::first_error_line(ctx) > 0 || !Call(parsed, ctx, head, args)) {
            sink.Error("Error, syntax error in a plot command");
            return false;
        }
        if (!part.empty()) {
            PlotScene scene;
            Builder builder(ctx, sink, numeric_);
            if (!builder.Build(head, args, scene)) {
                parts_.clear();  // a later display must not show parts of a failed command
                return false;
            }
            // A part assigned again under the same name replaces the earlier one.
            parts_[part] = std::move(scene);
            return true;
        }
        // display([QPLT1, ...], options): the parts combined into one plot;
        // a procedure shown directly: its plot with its options.
        vecteur pos;
        // For display these are the options of the whole picture; the curves keep the look they
        // got when their part was built.
        const Options o = ReadOptions(args, ctx, pos);
        PlotScene scene;
        scene.dimension = 2;
        if (head != "display") {
            Builder builder(ctx, sink, numeric_);
            if (!builder.Build(head, args, scene)) {
                parts_.clear();
                return false;
            }
        } else if (!pos.empty() && pos[0].type == giac::_VECT)
            for (const gen& name : *pos[0]._VECTptr) {
                auto found = parts_.find(name.print(ctx));
                if (found == parts_.end()) {
                    sink.Error("Error, (in display) `" + name.print(ctx) + "` is not a plot");
                    parts_.clear();
                    return false;
                }
                // One part in space makes the whole plot one in space.
                scene.dimension = std::max(scene.dimension, found->second.dimension);
                // The contents are moved, not copied, so a part is used up by being displayed; the
                // map is emptied right after the loop.
                for (auto& c : found->second.curves) scene.curves.push_back(std::move(c));
                for (auto& m : found->second.meshes) scene.meshes.push_back(std::move(m));
                for (auto& t : found->second.texts) scene.texts.push_back(std::move(t));
                scene.equalScales = scene.equalScales || found->second.equalScales;
                for (int k = 0; k < 2; ++k) scene.logAxis[k] = scene.logAxis[k] || found->second.logAxis[k];
            }
        parts_.clear();
        if (!scene.HasFiniteValues()) {
            sink.Error("Error, (in plot) the expression could not be evaluated to numbers at any point of the range");
            return false;
        }
        // Hands view, labels and ticks over axis by axis, with the bounds of axis i at 2*i and
        // 2*i+1.
        for (int i = 0; i < 3; ++i) {
            scene.viewSet[i] = o.viewSet[i];
            scene.range[2 * i] = o.view[2 * i];
            scene.range[2 * i + 1] = o.view[2 * i + 1];
            scene.labels[i] = o.labels[i];
            scene.ticks[i] = o.ticks[i];
        }
        scene.axes = o.axes < 0 ? (scene.dimension == 3 ? 1 : 0) : o.axes;
        // Lines of the grid are passed on for plane plots only.
        scene.gridLines = o.gridLines && scene.dimension == 2;
        // The header and the footer of the plot.
        for (int place = 1; place <= 2; ++place) {
            // 1 is the title and 2 the caption, each with its own font, and neither is added
            // unless it was given.
            const bool set = place == 1 ? o.titleSet : o.captionSet;
            if (!set) continue;
            PlotLabel t = place == 1 ? o.titleFont : o.captionFont;
            t.place = place;
            t.text = place == 1 ? o.title : o.caption;
            scene.texts.push_back(std::move(t));
        }
        // A given scaling overrides what the parts asked for: an implicit curve wants equal
        // scales, and scaling=unconstrained takes that back.
        if (o.scaling >= 0) scene.equalScales = o.scaling == 1;
        if (o.orientationSet) std::copy(o.orientation, o.orientation + 2, scene.orientation);
        if (o.lit && scene.dimension == 3) {
            scene.lit = true;
            std::copy(o.ambient, o.ambient + 3, scene.ambient);
            scene.lights = o.lights;
        }
        // Comes after the view has been copied into the scene, so that the given bounds are in
        // place when the ranges are settled.
        scene.FitRanges();
        sink.Plot(scene.Write());
        return true;
    } catch (const std::exception& e) {
        // Remembered before the flags are set back, since the message depends on it; with the
        // flags left set the next statement would stop as well.
        const bool stopped = giac::interrupted || giac::ctrl_c;
        giac::ctrl_c = false;
        giac::interrupted = false;
        // After an error the parts gathered so far are dropped too, so that a later display does
        // not mix them with new ones.
        parts_.clear();
        sink.Error(stopped ? std::string("Error, computation interrupted") : std::string("Error, (in plot) ") + e.what());
        return false;
    }
}

}  // namespace lw::enginehost
