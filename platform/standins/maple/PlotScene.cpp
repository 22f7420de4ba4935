/*
 * Turns a plot into lines of text and back, and draws it through the callback table its caller
 * supplies. FitRanges settles the axis ranges, Write produces the text, and Read rebuilds the
 * scene from it, refusing the whole text when one line is wrong. RenderScene asks for the
 * rectangle's size, checks the ranges, gets the plot area from ScenePlotArea and hands over to
 * Render2D or Render3D. Both draw through one Painter, which holds the callbacks, the caller's
 * record and the stop flag. A label's font travels as a string that FontValue writes and
 * ReadPlotFontValue takes apart.
 */
#include "platform/standins/maple/PlotScene.h"

#include <algorithm>
#include <vector>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/standins/maple/MapleLibrary.h"

namespace lw::enginehost {

namespace {

// Each number brings its own leading space, so callers append values straight after a word.
// Seventeen significant digits let strtod in NextNumber give back the same double. NaN gets a
// fixed spelling because printf may add a sign to it.
void AppendNumber(std::string& out, double v)
{
    char text[40];
    if (std::isnan(v)) std::snprintf(text, sizeof text, " nan");
    else std::snprintf(text, sizeof text, " %.17g", v);
    out += text;
}

// Reads the next number of a line; false at its end or on a word that is
// not a number.
bool NextNumber(const char*& p, const char* end, double& v)
{
    while (p < end && *p == ' ') ++p;
    if (p >= end) return false;
    // The word is copied so that strtod sees a terminated string and must use up the whole word:
    // "12x" fails instead of passing as 12. "nan" and "inf" do pass, so callers that need finite
    // values test for that themselves.
    std::string word;
    while (p < end && *p != ' ') word += *p++;
    char* stop = nullptr;
    v = std::strtod(word.c_str(), &stop);
    return stop && *stop == '\0' && !word.empty();
}

// Reads through a double and leaves v untouched on failure, so the caller keeps its earlier value.
// The range test is written as a negated "inside" test because NaN fails both comparisons and is
// refused before the cast to long.
bool NextInt(const char*& p, const char* end, long& v, long low, long high)
{
    double d = 0;
    if (!NextNumber(p, end, d) || !(d >= static_cast<double>(low) && d <= static_cast<double>(high))) return false;
    v = static_cast<long>(d);
    return true;
}

// Most values a scene may hold: a broken or hostile text must not make
// the library allocate without bound.
constexpr long kMaxValues = 4L * 1024 * 1024;

}  // namespace

// Builds face, bar, style words, size and an optional turn: face "Times", bold, size 12, turned 90
// gives "Times|bold 12 turn 90.000". ReadPlotFontValue splits at the first bar, and PlotGetFont
// cuts the bar off the front of a value made without a face, so nothing may be put between face
// and bar.
std::string PlotLabel::FontValue(double turn) const
{
    std::string out = face + "|";
    if (bold) out += "bold ";
    if (italic) out += "italic ";
    out += std::to_string(size);
    if (turn != 0 && std::isfinite(turn)) {
        char degrees[32];
        std::snprintf(degrees, sizeof degrees, " turn %.3f", turn);
        out += degrees;
    }
    return out;
}

// The reverse of PlotLabel::FontValue. The words after the bar may come in any order and unknown
// ones are skipped. Without a bar it returns false and leaves face, bold, italic and size as they
// were; turn, when given, has already been set to 0.
bool ReadPlotFontValue(const char* value, std::string& face, bool& bold, bool& italic, int& size, double* turn)
{
    if (turn) *turn = 0;
    if (!value) return false;
    const char* bar = std::strchr(value, '|');
    if (!bar) return false;
    face.assign(value, bar);
    bold = italic = false;
    size = 0;
    std::istringstream words(bar + 1);
    std::string word;
    while (words >> word) {
        if (word == "bold") bold = true;
        else if (word == "italic") italic = true;
        else if (word == "turn") {
            // The number after "turn" is consumed even when the caller passes no turn pointer;
            // otherwise the loop would take it for the size. Whole circles are dropped: 450
            // becomes 90.
            double degrees = 0;
            if (words >> degrees && turn && std::isfinite(degrees)) *turn = std::fmod(degrees, 360.0);
        } else if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) size = std::clamp(std::atoi(word.c_str()), 0, 999);
    }
    return true;
}

// One finite coordinate is enough, even when the rest of its point is not finite. Texts do not
// count.
bool PlotScene::HasFiniteValues() const
{
    for (const PlotCurve& c : curves)
        for (double v : c.values)
            if (std::isfinite(v)) return true;
    for (const PlotMesh& m : meshes)
        for (double v : m.values)
            if (std::isfinite(v)) return true;
    return false;
}

// Sets range for each axis whose view was not given explicitly, from the curves and meshes; labels
// take no part. viewSet, logAxis and dimension must be filled in before the call, since they
// decide which values count and which axes are left alone.
void PlotScene::FitRanges()
{
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    // A point a logarithmic axis cannot show takes no part in the ranges.
    auto shown = [&](double v, int axis) { return std::isfinite(v) && (dimension != 2 || axis > 1 || !logAxis[axis] || v > 0); };
    // Goes through the values point by point. A point counts with all its coordinates or not at
    // all, so the x of a point whose y is NaN does not widen the x range. An incomplete point at
    // the end is ignored.
    auto take = [&](const std::vector<double>& values, int stride) {
        for (std::size_t i = 0; i + static_cast<std::size_t>(stride) <= values.size(); i += static_cast<std::size_t>(stride)) {
            bool finite = true;
            for (int k = 0; k < stride; ++k) finite = finite && shown(values[i + static_cast<std::size_t>(k)], k);
            if (!finite) continue;
            for (int k = 0; k < stride; ++k) {
                low[k] = std::min(low[k], values[i + static_cast<std::size_t>(k)]);
                high[k] = std::max(high[k], values[i + static_cast<std::size_t>(k)]);
            }
        }
    };
    for (const PlotCurve& c : curves) take(c.values, c.dimension);
    for (const PlotMesh& m : meshes) take(m.values, 3);
    // The values of a plane graph near a pole (1/x at 0) are far larger
    // than the rest: shown whole, they flatten the curve to its axis. The
    // height is then the spread of the middle four fifths of the values,
    // four times over on each side, within what was drawn.
    // (On a logarithmic vertical axis every order of magnitude shows.)
    if (dimension == 2 && !viewSet[1] && !logAxis[1]) {
        std::vector<double> heights;
        // Starts at index 1, the y of the first point, and steps from point to point; the value
        // before it is the x. Non-finite heights must stay out, because NaN would break the
        // ordering std::sort relies on.
        for (const PlotCurve& c : curves)
            for (std::size_t i = 1; c.dimension >= 2 && i < c.values.size(); i += static_cast<std::size_t>(c.dimension))
                if (std::isfinite(c.values[i]) && std::isfinite(c.values[i - 1])) heights.push_back(c.values[i]);
        if (heights.size() >= 10) {
            std::sort(heights.begin(), heights.end());
            // With 100 heights these are the sorted entries 10 and 90. If they are -1 and 1, the
            // spread is 2, and a drawn height of more than 40 is cut to at most -9 to 9. The max
            // and min below keep the cut from widening what was drawn.
            const double q1 = heights[heights.size() / 10], q9 = heights[heights.size() * 9 / 10];
            const double spread = q9 - q1;
            if (spread > 0 && high[1] - low[1] > 20 * spread) {
                low[1] = std::max(low[1], q1 - 4 * spread);
                high[1] = std::min(high[1], q9 + 4 * spread);
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (viewSet[axis]) continue;
        double a = low[axis], b = high[axis];
        const bool logarithmic = dimension == 2 && axis < 2 && logAxis[axis];
        // When no point counted, low and high are still infinite. The axis then collapses to one
        // value, which the next step widens: to -1 to 1, or to 0.1 to 10 on a logarithmic axis.
        if (!std::isfinite(a) || !std::isfinite(b)) a = b = logarithmic ? 1 : 0;
        // A single value gets room on both sides, as RenderScene refuses an axis whose ends are
        // equal. A constant 5 becomes 4 to 6, or 0.5 to 50 on a logarithmic axis.
        if (a == b && logarithmic) {
            // One order of magnitude each way.
            a /= 10;
            b *= 10;
        } else if (a == b) {
            a -= 1;
            b += 1;
        }
        range[2 * axis] = a;
        range[2 * axis + 1] = b;
    }
}

// Writes one line per item, each starting with the word Read looks for. The scene line must come
// first, since Read refuses anything before it. Settings left out here keep the values of a fresh
// PlotScene when read back.
std::string PlotScene::Write() const
{
    std::string out = "scene " + std::to_string(dimension) + "\nrange";
    for (double v : range) AppendNumber(out, v);
    out += "\nview " + std::to_string(viewSet[0]) + " " + std::to_string(viewSet[1]) + " " + std::to_string(viewSet[2]);
    out += "\norient";
    AppendNumber(out, orientation[0]);
    AppendNumber(out, orientation[1]);
    out += "\naxes " + std::to_string(axes) + "\n";
    if (equalScales) out += "scaling 1\n";
    if (logAxis[0] || logAxis[1]) out += "log " + std::to_string(logAxis[0]) + " " + std::to_string(logAxis[1]) + "\n";
    if (gridLines) out += "gridlines 1\n";
    if (ticks[0] >= 0 || ticks[1] >= 0 || ticks[2] >= 0)
        out += "ticks " + std::to_string(ticks[0]) + " " + std::to_string(ticks[1]) + " " + std::to_string(ticks[2]) + "\n";
    for (int i = 0; i < 3; ++i) {
        std::string label = labels[i];
        // A line end inside a label would start a new line that Read could not understand.
        std::replace(label.begin(), label.end(), '\n', ' ');
        if (!label.empty()) out += "label " + std::to_string(i) + " " + label + "\n";
    }
    // The ambient line has to precede the lights: it is what marks the scene as lit, and Read
    // refuses a light before that.
    if (lit) {
        out += "ambient";
        for (double v : ambient) AppendNumber(out, v);
        out += "\n";
        for (const PlotLight& l : lights) {
            out += "light";
            for (double v : l.direction) AppendNumber(out, v);
            for (double v : l.colour) AppendNumber(out, v);
            out += "\n";
        }
    }
    for (const PlotCurve& c : curves) {
        // The number of values comes last in the head, after the dimension, so that Read can check
        // it against both the dimension and the limit before it takes any value.
        out += "curve " + std::to_string(c.colour) + " " + std::to_string(c.lineStyle) + " " + std::to_string(c.thickness) + " " +
               std::to_string(c.points) + " " + std::to_string(c.symbol) + " " + std::to_string(c.dimension) + " " +
               std::to_string(c.values.size());
        for (double v : c.values) AppendNumber(out, v);
        out += "\n";
    }
    for (const PlotMesh& m : meshes) {
        // No count of values is written: Read expects exactly rows * columns * 3, so m.values must
        // hold that many.
        out += "mesh " + std::to_string(m.colour) + " " + std::to_string(m.rows) + " " + std::to_string(m.columns);
        for (double v : m.values) AppendNumber(out, v);
        out += "\n";
    }
    for (const PlotLabel& t : texts) {
        // Bold and italic share one number, bold as 1 and italic as 2, so 3 means both.
        out += "text " + std::to_string(t.place) + " " + std::to_string(t.flags) + " " + std::to_string(t.colour) + " " +
               std::to_string((t.bold ? 1 : 0) | (t.italic ? 2 : 0)) + " " + std::to_string(t.size);
        for (double v : t.point) AppendNumber(out, v);
        // The face, then the text to the line's end: a face holds no "|",
        // neither holds a line end.
        std::string face = t.face, text = t.text;
        // Read splits at the first bar, so a bar in the face would push part of the face into the
        // text. The text itself may hold bars.
        std::replace(face.begin(), face.end(), '|', ' ');
        std::replace(face.begin(), face.end(), '\n', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        out += " " + face + "|" + text + "\n";
        // This line names no text. Read gives the direction to the text it read last, so it must
        // follow directly on its own text line.
        if (t.directed) {
            out += "textdir";
            for (double v : t.direction) AppendNumber(out, v);
            out += "\n";
        }
    }
    return out;
}

// Parses line by line and stops at the first bad one. On failure the scene is reset, so the caller
// never sees half a plot. Empty lines are skipped, unknown words are errors, and a text without a
// scene line fails at the end.
bool PlotScene::Read(std::string_view text, PlotScene& scene)
{
    scene = PlotScene();
    std::size_t at = 0;
    // Values taken so far by curves and meshes together. Both draw on the one kMaxValues budget,
    // so many small items are limited just like one large one.
    long total = 0;
    bool headed = false;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string_view::npos) eol = text.size();
        const std::string line(text.substr(at, eol - at));
        at = eol + 1;
        const char* p = line.c_str();
        const char* end = p + line.size();
        const char* space = std::strchr(p, ' ');
        const std::string word = space ? std::string(p, space) : line;
        // Left standing on the space after the word. The number readers skip spaces themselves,
        // while labels and texts step over exactly one so that further spaces stay part of them.
        p = space ? space : end;
        long n = 0;
        double v = 0;
        double v3[3] = {0, 0, 0};
        bool ok = true;
        if (word == "scene") {
            ok = NextInt(p, end, n, 2, 3);
            scene.dimension = static_cast<int>(n);
            headed = ok;
        } else if (!headed) {
            ok = false;
        } else if (word == "range") {
            // Neither the order of the ends nor their finiteness is checked here; RenderScene
            // turns such ranges away before drawing.
            for (double& r : scene.range) ok = ok && NextNumber(p, end, r);
        } else if (word == "view") {
            for (bool& b : scene.viewSet) {
                ok = ok && NextInt(p, end, n, 0, 1);
                b = n != 0;
            }
        } else if (word == "orient") {
            ok = NextNumber(p, end, scene.orientation[0]) && NextNumber(p, end, scene.orientation[1]);
        } else if (word == "axes") {
            ok = NextInt(p, end, n, 0, 3);
            scene.axes = static_cast<int>(n);
        } else if (word == "scaling") {
            ok = NextInt(p, end, n, 0, 1);
            scene.equalScales = n != 0;
        } else if (word == "log") {
            for (bool& b : scene.logAxis) {
                ok = ok && NextInt(p, end, n, 0, 1);
                b = n != 0;
            }
        } else if (word == "gridlines") {
            ok = NextInt(p, end, n, 0, 1);
            scene.gridLines = n != 0;
        } else if (word == "ticks") {
            for (int& t : scene.ticks) {
                ok = ok && NextInt(p, end, n, -1, 100);
                t = static_cast<int>(n);
            }
        } else if (word == "textdir") {
            // The direction of the text read just before.
            ok = !scene.texts.empty() && !scene.texts.back().directed;
            // v3 merely gives the loop something to run over when no text can take the direction;
            // ok is already false then, so no number is read into it.
            for (double& d : ok ? scene.texts.back().direction : v3) ok = ok && NextNumber(p, end, d) && std::isfinite(d);
            if (ok) scene.texts.back().directed = true;
        } else if (word == "ambient") {
            scene.lit = true;
            for (double& a : scene.ambient) ok = ok && NextNumber(p, end, a) && a >= 0 && a <= 1;
        } else if (word == "light") {
            // The light is put together on the side and added only when every number was right, an
            // ambient line came before it and fewer than 16 lights are held.
            PlotLight l;
            for (double& d : l.direction) ok = ok && NextNumber(p, end, d) && std::isfinite(d);
            for (double& c : l.colour) ok = ok && NextNumber(p, end, c) && c >= 0 && c <= 1;
            // Lights follow the ambient line; a scene has a few.
            ok = ok && scene.lit && scene.lights.size() < 16;
            if (ok) scene.lights.push_back(l);
        } else if (word == "label") {
            ok = NextInt(p, end, n, 0, 2);
            // Everything after the one space behind the axis number is the label, inner spaces
            // included. With nothing there, the label becomes empty.
            if (ok) scene.labels[n] = std::string(p < end ? p + 1 : end, end);
        } else if (word == "curve") {
            PlotCurve c;
            long colour = 0, style = 0, thick = 0, points = 0, symbol = 0, dim = 0;
            // The chain stops at the first failure, so dim is 2 or 3 by the time n is divided by
            // it. The count must make whole points and fit what is left of the budget.
            ok = NextInt(p, end, colour, 0, 0xFFFFFF) && NextInt(p, end, style, 0, 7) && NextInt(p, end, thick, 0, 15) &&
                 NextInt(p, end, points, 0, 1) && NextInt(p, end, symbol, 0, 15) && NextInt(p, end, dim, 2, 3) &&
                 NextInt(p, end, n, 0, kMaxValues - total) && n % dim == 0;
            c.colour = static_cast<std::uint32_t>(colour);
            c.lineStyle = static_cast<int>(style);
            c.thickness = static_cast<int>(thick);
            c.points = points != 0;
            c.symbol = static_cast<int>(symbol);
            c.dimension = static_cast<int>(dim);
            // The list grows as numbers are found, not by the announced count, so a line that
            // promises a million values and holds three fails at the fourth.
            for (long i = 0; ok && i < n; ++i) {
                ok = NextNumber(p, end, v);
                c.values.push_back(v);
            }
            total += n;
            if (ok) scene.curves.push_back(std::move(c));
        } else if (word == "mesh") {
            PlotMesh m;
            long colour = 0, rows = 0, columns = 0;
            // The limits on rows and columns keep the product small enough for a long; the budget
            // then decides. A first mesh of 1182 by 1182 needs 4191372 values and fits in 4194304,
            // while 1183 by 1183 needs 4198467 and is refused.
            ok = NextInt(p, end, colour, 0, 0xFFFFFF) && NextInt(p, end, rows, 1, 4096) && NextInt(p, end, columns, 1, 4096) &&
                 rows * columns * 3 <= kMaxValues - total;
            m.colour = static_cast<std::uint32_t>(colour);
            m.rows = static_cast<int>(rows);
            m.columns = static_cast<int>(columns);
            for (long i = 0; ok && i < rows * columns * 3; ++i) {
                ok = NextNumber(p, end, v);
                m.values.push_back(v);
            }
            total += rows * columns * 3;
            if (ok) scene.meshes.push_back(std::move(m));
        } else if (word == "text") {
            PlotLabel t;
            long place = 0, flags = 0, colour = 0, style = 0, size = 0;
            // The face begins right after one space, which is why the chain ends by testing for
            // it. At most 1000 texts are taken. The point may be non-finite; the drawing skips
            // such texts.
            ok = NextInt(p, end, place, 0, 2) && NextInt(p, end, flags, 0, 15) && NextInt(p, end, colour, 0, 0xFFFFFF) &&
                 NextInt(p, end, style, 0, 3) && NextInt(p, end, size, 0, 999) && NextNumber(p, end, t.point[0]) &&
                 NextNumber(p, end, t.point[1]) && NextNumber(p, end, t.point[2]) && p < end && *p == ' ' &&
                 static_cast<long>(scene.texts.size()) < 1000;
            // The first bar ends the face, which may be empty. A line without a bar is refused.
            const char* bar = ok ? std::find(p + 1, end, '|') : end;
            ok = ok && bar < end;
            if (ok) {
                t.place = static_cast<int>(place);
                t.flags = static_cast<int>(flags);
                t.colour = static_cast<std::uint32_t>(colour);
                t.bold = (style & 1) != 0;
                t.italic = (style & 2) != 0;
                t.size = static_cast<int>(size);
                t.face.assign(p + 1, bar);
                t.text.assign(bar + 1, end);
                scene.texts.push_back(std::move(t));
            }
        } else if (!word.empty()) {
            ok = false;
        }
        if (!ok) {
            scene = PlotScene();
            return false;
        }
    }
    return headed;
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

// Carries what each drawing step needs: the callback table, the caller's record to pass back, and
// the stop state. It owns neither pointer, so both must outlive the drawing.
struct Painter {
    const MapleRenderCallbacks* callbacks;
    void* record;
    long count = 0;
    bool stopped = false;

    // The table stores its slots as plain function pointers, so Fn must be the shape
    // MapleLibrary.h gives for slot i. An empty slot comes back null, and the callers here test
    // for that before they call.
    template <typename Fn> Fn Entry(int i) const { return reinterpret_cast<Fn>(callbacks->entry[i]); }
    // Called once per curve point or surface patch. Calls 256, 512 and so on reach the callback;
    // the others return the last answer. Once set, stopped stays set, so the loops that follow end
    // at their first test. A stopped drawing is not reported as an error.
    bool Stop()
    {
        // The user may stop a long drawing; asked every 256 primitives.
        if (stopped || (++count & 255) != 0) return stopped;
        if (auto ask = Entry<MapleRenderInterruptFn>(kMapleRenderInterrupt)) stopped = ask(record, 0, 0) != 0;
        return stopped;
    }
    void Line(double x1, double y1, double x2, double y2, unsigned long colour)
    {
        if (auto f = Entry<MapleRenderLineFn>(kMapleRenderLine)) f(record, 0, 0, x1, y1, x2, y2, colour);
    }
    void Point(double x, double y, unsigned long colour)
    {
        if (auto f = Entry<MapleRenderPointFn>(kMapleRenderPoint)) f(record, 0, 0, x, y, colour);
    }
    void Polygon(int n, const double* xs, const double* ys, unsigned long colour)
    {
        if (auto f = Entry<MapleRenderPolygonFn>(kMapleRenderPolygon)) f(record, 0, 0, n, xs, ys, colour);
    }
    void Text(double x, double y, const std::string& text, int flags)
    {
        // The callback may cut the text in place, so it gets a writable, terminated copy and the
        // scene stays unchanged.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        if (auto f = Entry<MapleRenderTextFn>(kMapleRenderText)) f(record, 0, 0, x, y, copy.data(), flags, 0, 0);
    }
    // A free text in its font and colour: the font goes as the address of
    // its value (valid during the call), the colour as the value before it.
    void Label(double x, double y, const PlotLabel& label, int flags, double turn = 0)
    {
        // Without a font text entry the label is still drawn as plain text, losing its font,
        // colour and turn.
        auto f = Entry<MapleRenderTextFn>(kMapleRenderFontText);
        if (!f) return Text(x, y, label.text, flags);
        std::vector<char> copy(label.text.begin(), label.text.end());
        copy.push_back('\0');
        // Must be a named variable that lives through the call below: the callback hands its
        // address to PlotGetFont, which reads the string. Passing it this way needs a long as wide
        // as a pointer.
        const std::string font = label.FontValue(turn);
        f(record, 0, 0, x, y, copy.data(), flags, static_cast<long>(label.colour & 0xFFFFFFu), reinterpret_cast<long>(font.c_str()));
    }
};

// The degrees a text is turned counter-clockwise: its direction as seen,
// from its point a (drawn at ax, ay) to a point b a step along it; 0 when
// undirected or when the step is not seen (a direction toward the eye).
template <typename Place> double Turn(const PlotLabel& t, double ax, double ay, const Place& place)
{
    // place maps a point of the plot to the drawing and answers false when it cannot. Since the
    // mapping is applied to both ends, the angle follows the picture and not the plot's units: a
    // step seen as equally far right and up gives 45, one straight down gives -90.
    if (!t.directed) return 0;
    double b[3];
    for (int k = 0; k < 3; ++k) b[k] = t.point[k] + t.direction[k];
    double bx = 0, by = 0;
    if (!place(b, bx, by)) return 0;
    const double dx = bx - ax, dy = by - ay;
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) < 1e-9) return 0;
    return std::atan2(dy, dx) * 180 / M_PI;
}

// The header above the plot area, the footer below it, centred across it.
void DrawPlacedLabels(const PlotScene& s, Painter& paint, const PlotArea& area, double height)
{
    // Place 0 marks a free text, which Render2D and Render3D draw at its own point. Header and
    // footer are centred on the plot area, not on the whole rectangle; the footer sits at a
    // quarter of the bottom margin's height.
    for (const PlotLabel& t : s.texts) {
        if (t.place == 0 || t.text.empty()) continue;
        const double x = (area.x0 + area.x1) / 2;
        const double y = t.place == 1 ? (area.y1 + height) / 2 : area.y0 / 4;
        paint.Label(x, y, t, 0);
    }
}

unsigned long LineWord(std::uint32_t colour, int style, int thickness)
{
    // The masks keep an oversized value from spilling into the neighbouring field, and the casts
    // keep a thickness of 8 or more from overflowing an int. Colour 0xFF0000 with style 2 and
    // thickness 1 gives 0x14FF0000.
    return (colour & 0xFFFFFFu) | (static_cast<unsigned long>(style & 7) << 25) | (static_cast<unsigned long>(thickness & 15) << 28);
}

// Tick positions: 1, 2 or 5 times a power of ten, about count (five when
// not given) on the axis; none for a count of 0.
std::vector<double> Ticks(double a, double b, int count = -1)
{
    std::vector<double> out;
    const double span = b - a;
    if (!(span > 0) || !std::isfinite(span) || count == 0) return out;
    // From 0 to 7 without a count, raw is 1.4 and power is 1. The steps 1 and 2 are tried in turn,
    // 2 is the first that is large enough, and the ticks are 0, 2, 4 and 6.
    const double raw = span / (count > 0 ? count : 5);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power * 1.0001) {
            step = m * power;
            break;
        }
    // Adding up steps gathers rounding errors: the slack on b keeps a last tick that belongs at
    // the end, and values close to 0 become exactly 0, which Render2D relies on when it compares a
    // tick with the crossing point. The cap of 50 also ends the loop when the step is too small to
    // change t.
    for (double t = std::ceil(a / step) * step; t <= b + step * 1e-9 && out.size() < 50; t += step)
        out.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return out;
}

// Six significant digits, with an exponent where that is shorter: 0.5 stays "0.5", 1000000 becomes
// "1e+06".
std::string TickText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Clips the segment to the box; false when nothing of it is inside.
bool Clip(double& x1, double& y1, double& x2, double& y2, double xmin, double xmax, double ymin, double ymax)
{
    // t0 and t1 mark the visible stretch as fractions of the segment, and each side of the box can
    // only shorten it. From (-2, 1) to (8, 1) in a box of 0 to 4 both ways, the left side gives t0
    // = 0.2 and the right side t1 = 0.6, so x runs from 0 to 4.
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside, or this side cuts
        // nothing. This also avoids dividing by 0.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The old start is kept because x1 and y1 are overwritten before the new end is worked out
    // from it.
    const double ax = x1, ay = y1;
    x1 = ax + t0 * dx;
    y1 = ay + t0 * dy;
    x2 = ax + t1 * dx;
    y2 = ay + t1 * dy;
    return true;
}

using Area = PlotArea;

// Where a value lies along an axis of a plane plot: itself, or its
// logarithm on a logarithmic axis (NaN for 0 and below, which breaks a
// curve there).
double AxisPlace(const PlotScene& s, int axis, double v)
{
    if (s.dimension != 2 || axis > 1 || !s.logAxis[axis]) return v;
    return v > 0 ? std::log10(v) : NAN;
}

// Tick positions of a logarithmic axis from a to b (both above 0): the
// powers of ten when at least three lie in the range (every second, fifth...
// when there are more than about count), else 1, 2 and 5 times them, else
// the linear ticks.
std::vector<double> LogTicks(double a, double b, int count)
{
    std::vector<double> out;
    if (!(a > 0 && b > a) || count == 0) return out;
    const double la = std::log10(a), lb = std::log10(b);
    // The small slack counts a power of ten at the very end of the range even when its logarithm
    // comes out slightly off.
    const int first = static_cast<int>(std::ceil(la - 1e-9)), last = static_cast<int>(std::floor(lb + 1e-9));
    const int wanted = count > 0 ? count : 6;
    if (last - first >= 2) {
        // From 1 to 1e12 with six wanted, every is (12 + 6) / 6 = 3, which gives 1, 1e3, 1e6, 1e9
        // and 1e12.
        const int every = std::max(1, (last - first + wanted) / wanted);
        for (int k = first; k <= last && out.size() < 50; k += every) out.push_back(std::pow(10.0, k));
        return out;
    }
    // Starts one power lower, since 2 or 5 times that power may already lie in the range. From 20
    // to 300 this gives 20, 50, 100 and 200; from 6 to 9 it finds nothing and the linear ticks
    // take over.
    for (int k = first - 1; k <= last && out.size() < 50; ++k)
        for (double m : {1.0, 2.0, 5.0}) {
            const double t = m * std::pow(10.0, k);
            if (t >= a * (1 - 1e-9) && t <= b * (1 + 1e-9)) out.push_back(t);
        }
    return out.size() >= 2 ? out : Ticks(a, b, count);
}

// Paints in layers: grid, axes with ticks, curves, then free texts, each over the ones before. It
// relies on the range checks RenderScene has made, because the mappings below divide by the
// ranges' lengths.
void Render2D(const PlotScene& s, Painter& paint, const Area& area)
{
    const double xmin = s.range[0], xmax = s.range[1], ymin = s.range[2], ymax = s.range[3];
    // The drawing works on the axes' places (logarithms on a logarithmic
    // axis); ticks and labels stay in plot units.
    const double pxmin = AxisPlace(s, 0, xmin), pxmax = AxisPlace(s, 0, xmax);
    const double pymin = AxisPlace(s, 1, ymin), pymax = AxisPlace(s, 1, ymax);
    // PX and PY take places on the axes, X and Y take plot units. The curve loop converts each
    // value once and then uses PX and PY; calling X there would take the logarithm twice.
    auto PX = [&](double x) { return area.x0 + (x - pxmin) / (pxmax - pxmin) * (area.x1 - area.x0); };
    auto PY = [&](double y) { return area.y0 + (y - pymin) / (pymax - pymin) * (area.y1 - area.y0); };
    auto X = [&](double x) { return PX(AxisPlace(s, 0, x)); };
    auto Y = [&](double y) { return PY(AxisPlace(s, 1, y)); };
    const unsigned long black = LineWord(0, 0, 1);
    const std::vector<double> xticks = s.logAxis[0] ? LogTicks(xmin, xmax, s.ticks[0]) : Ticks(xmin, xmax, s.ticks[0]);
    const std::vector<double> yticks = s.logAxis[1] ? LogTicks(ymin, ymax, s.ticks[1]) : Ticks(ymin, ymax, s.ticks[1]);
    if (s.gridLines) {
        // Light lines, so that the axes and the curves drawn over them stand out.
        const unsigned long grey = LineWord(0xC8C8C8, 0, 1);
        for (double t : xticks) paint.Line(X(t), Y(ymin), X(t), Y(ymax), grey);
        for (double t : yticks) paint.Line(X(xmin), Y(t), X(xmax), Y(t), grey);
    }
    // 3 draws no axes. 1 and 2 put them at the lower ends of the ranges, and 1 adds the two sides
    // that close the frame. Otherwise they cross at 0 where the range includes it, else at the
    // lower end.
    if (s.axes != 3) {
        const double tick = (area.y1 - area.y0) / 60;
        const bool boxed = s.axes == 1 || s.axes == 2;
        // An axis crosses the other at its 0, which a logarithmic one has not.
        const double ax = boxed || s.logAxis[0] || !(xmin <= 0 && 0 <= xmax) ? xmin : 0.0;
        const double ay = boxed || s.logAxis[1] || !(ymin <= 0 && 0 <= ymax) ? ymin : 0.0;
        paint.Line(X(xmin), Y(ay), X(xmax), Y(ay), black);
        paint.Line(X(ax), Y(ymin), X(ax), Y(ymax), black);
        if (s.axes == 1) {
            paint.Line(X(xmin), Y(ymax), X(xmax), Y(ymax), black);
            paint.Line(X(xmax), Y(ymin), X(xmax), Y(ymax), black);
        }
        for (double t : xticks) {
            paint.Line(X(t), Y(ay), X(t), Y(ay) - tick, black);
            // Where unboxed linear axes cross, the number is left out, as the other axis would run
            // through it.
            if (t != ax || boxed || s.logAxis[0]) paint.Text(X(t), Y(ay) - 1.5 * tick, TickText(t), 4);
        }
        for (double t : yticks) {
            paint.Line(X(ax), Y(t), X(ax) - tick, Y(t), black);
            if (t != ay || boxed || s.logAxis[1]) paint.Text(X(ax) - 1.5 * tick, Y(t), TickText(t), 1);
        }
        if (!s.labels[0].empty()) paint.Text(area.x1, Y(ay) + tick, s.labels[0], 1 | 8);
        if (!s.labels[1].empty()) paint.Text(X(ax) + tick, area.y1, s.labels[1], 2 | 4);
    }
    for (const PlotCurve& c : s.curves) {
        if (c.dimension != 2) continue;
        // For points the top four bits carry the symbol instead of the thickness, and no line
        // style is set.
        const unsigned long word = c.points ? (c.colour & 0xFFFFFFu) | (static_cast<unsigned long>(c.symbol & 15) << 28)
                                            : LineWord(c.colour, c.lineStyle, c.thickness);
        const std::size_t n = c.values.size() / 2;
        for (std::size_t i = 0; i < n && !paint.Stop(); ++i) {
            const double x = AxisPlace(s, 0, c.values[2 * i]), y = AxisPlace(s, 1, c.values[2 * i + 1]);
            if (c.points) {
                // NaN fails every comparison here, so points a logarithmic axis cannot show drop
                // out without a test of their own.
                if (x >= pxmin && x <= pxmax && y >= pymin && y <= pymax) paint.Point(PX(x), PY(y), word);
                continue;
            }
            if (i + 1 >= n) break;
            double x1 = x, y1 = y, x2 = AxisPlace(s, 0, c.values[2 * i + 2]), y2 = AxisPlace(s, 1, c.values[2 * i + 3]);
            // Skipping the segment leaves a gap in the curve, as wanted at a pole or undefined
            // value. It has to come before Clip, whose comparisons would let NaN through.
            if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) continue;
            // Clipping is done on axis places, where the drawn segment is straight, so the cut
            // points lie on the visible line on logarithmic axes too.
            if (Clip(x1, y1, x2, y2, pxmin, pxmax, pymin, pymax)) paint.Line(PX(x1), PY(y1), PX(x2), PY(y2), word);
        }
    }
    // Free texts over the curves; one whose point lies outside the view is
    // not drawn.
    for (const PlotLabel& t : s.texts) {
        if (t.place != 0 || t.text.empty()) continue;
        const double x = AxisPlace(s, 0, t.point[0]), y = AxisPlace(s, 1, t.point[1]);
        // Written as a negated "inside" test so that a NaN place is skipped as well.
        if (!(x >= pxmin && x <= pxmax && y >= pymin && y <= pymax)) continue;
        const double turn = Turn(t, PX(x), PY(y), [&](const double* b, double& bx, double& by) {
            bx = PX(AxisPlace(s, 0, b[0]));
            by = PY(AxisPlace(s, 1, b[1]));
            return std::isfinite(bx) && std::isfinite(by);
        });
        paint.Label(PX(x), PY(y), t, t.flags, turn);
    }
}

// A surface colour by height: from blue (low) through green to red (high).
std::uint32_t HeightColour(double f)
{
    f = std::clamp(f, 0.0, 1.0);
    // The hue falls from 240 to 0 as f rises, so h stays within 0 to 4 and four branches cover it.
    // f = 0 gives 0x0000FF, 0.25 gives 0x00FFFF, 0.5 gives 0x00FF00 and 1 gives 0xFF0000.
    const double hue = (1 - f) * 240.0;
    const double h = hue / 60.0;
    const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
    double r = 0, g = 0, b = 0;
    if (h < 1) r = 1, g = x;
    else if (h < 2) r = x, g = 1;
    else if (h < 3) g = 1, b = x;
    else r = 0, g = x, b = 1;
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// A patch's colour under the scene's lights: its normal from the patch's
// diagonals in the plot's box.
template <typename Unit> std::uint32_t Lit(const PlotScene& s, std::uint32_t colour, const double* const corners[4], const Unit& unit)
{
    // The corners must go round the patch, so that 0 to 2 and 1 to 3 are its diagonals; their
    // cross product is the normal. Taking them through unit keeps an axis with large numbers from
    // dominating the direction.
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = unit(corners[2][k], k) - unit(corners[0][k], k);
        b[k] = unit(corners[3][k], k) - unit(corners[1][k], k);
    }
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double light[3] = {s.ambient[0], s.ambient[1], s.ambient[2]};
    // A patch whose diagonals are parallel or vanish has no normal and gets the ambient light
    // alone.
    if (length > 0) {
        for (const PlotLight& l : s.lights) {
            const double d = std::sqrt(l.direction[0] * l.direction[0] + l.direction[1] * l.direction[1] + l.direction[2] * l.direction[2]);
            if (!(d > 0)) continue;
            // The absolute value lights both sides of a surface alike, because which way the
            // normal points depends merely on the order of the corners.
            const double facing = std::fabs(n[0] * l.direction[0] + n[1] * l.direction[1] + n[2] * l.direction[2]) / (length * d);
            for (int k = 0; k < 3; ++k) light[k] += facing * l.colour[k];
        }
    }
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        // Light adds up but is capped at 1, so no part gets brighter than the patch's own colour.
        // Ambient 0.2 plus a white light at facing 0.5 makes 0.7, and a part of 200 becomes 140.
        const double part = ((colour >> shift) & 0xFF) * std::min(light[k], 1.0);
        out |= static_cast<std::uint32_t>(std::lround(std::clamp(part, 0.0, 255.0))) << shift;
    }
    return out;
}

// Draws the box first, then the patches from far to near, then curves and free texts on top
// whatever their depth. There is no perspective: depth serves for sorting alone.
void Render3D(const PlotScene& s, Painter& paint, const Area& area)
{
    const double theta = s.orientation[0] * M_PI / 180, phi = s.orientation[1] * M_PI / 180;
    // Maps each range onto -0.5 to 0.5, so the box is a cube centred on the origin whatever the
    // units.
    auto unit = [&](double v, int axis) {
        const double a = s.range[2 * axis], b = s.range[2 * axis + 1];
        return b > a ? (v - a) / (b - a) - 0.5 : 0.0;
    };
    struct P3 {
        double u, v, depth;
    };
    // Turns the cube by theta about the z axis and tilts it by phi. With both 0, u is y, v is -x
    // and depth is z: a view from straight above. With phi at 90 degrees, v is z. A larger depth
    // is nearer the eye.
    auto project = [&](double x, double y, double z) {
        const double ux = unit(x, 0), uy = unit(y, 1), uz = unit(z, 2);
        P3 p;
        p.u = -ux * std::sin(theta) + uy * std::cos(theta);
        p.v = -(ux * std::cos(theta) + uy * std::sin(theta)) * std::cos(phi) + uz * std::sin(phi);
        p.depth = (ux * std::cos(theta) + uy * std::sin(theta)) * std::sin(phi) + uz * std::cos(phi);
        return p;
    };
    // Fit the projected unit box into the area.
    double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    // The bits of c choose a corner: 1 the upper end of x, 2 of y, 4 of z. The extent of the eight
    // projected corners sets one common scale for both directions, which keeps the cube
    // undistorted.
    for (int c = 0; c < 8; ++c) {
        const P3 p = project(c & 1 ? s.range[1] : s.range[0], c & 2 ? s.range[3] : s.range[2], c & 4 ? s.range[5] : s.range[4]);
        umin = std::min(umin, p.u), umax = std::max(umax, p.u), vmin = std::min(vmin, p.v), vmax = std::max(vmax, p.v);
    }
    const double scale = std::min((area.x1 - area.x0) / std::max(umax - umin, 1e-9), (area.y1 - area.y0) / std::max(vmax - vmin, 1e-9));
    const double cu = (area.x0 + area.x1) / 2, cv = (area.y0 + area.y1) / 2;
    auto SX = [&](const P3& p) { return cu + (p.u - (umin + umax) / 2) * scale; };
    auto SY = [&](const P3& p) { return cv + (p.v - (vmin + vmax) / 2) * scale; };
    const unsigned long black = LineWord(0, 0, 1);
    if (s.axes == 1 || s.axes == 2) {
        for (int c = 0; c < 8; ++c)
            for (int bit = 1; bit < 8; bit <<= 1) {
                // Each edge joins two corners that differ in one bit. Starting only from the
                // corner with the bit clear draws each of the 12 edges once.
                if (c & bit) continue;
                const int d = c | bit;
                auto corner = [&](int k) {
                    return project(k & 1 ? s.range[1] : s.range[0], k & 2 ? s.range[3] : s.range[2], k & 4 ? s.range[5] : s.range[4]);
                };
                const P3 a = corner(c), b = corner(d);
                paint.Line(SX(a), SY(a), SX(b), SY(b), black);
            }
    }
    // A patch already projected to drawing coordinates, kept until all of them are known and can
    // be sorted by depth.
    struct Quad {
        double depth;
        double xs[4], ys[4];
        std::uint32_t colour;
    };
    std::vector<Quad> quads;
    for (const PlotMesh& m : s.meshes) {
        // Points lie row after row, three values each. There is no bounds check, so m.values must
        // hold rows * columns * 3 values.
        auto at = [&](int r, int c) {
            return &m.values[(static_cast<std::size_t>(r) * static_cast<std::size_t>(m.columns) + static_cast<std::size_t>(c)) * 3];
        };
        // Patches lie between neighbouring points: 3 rows of 4 points give 6 patches, and a single
        // row or column gives none.
        for (int r = 0; r + 1 < m.rows; ++r)
            for (int c = 0; c + 1 < m.columns; ++c) {
                const double* corners[4] = {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
                Quad q;
                q.depth = 0;
                double zsum = 0;
                bool finite = true;
                for (int k = 0; k < 4; ++k) {
                    const double* v = corners[k];
                    finite = finite && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
                    const P3 p = project(v[0], v[1], v[2]);
                    q.xs[k] = SX(p);
                    q.ys[k] = SY(p);
                    // The sum over the four corners sorts just like their mean, so it is not
                    // divided.
                    q.depth += p.depth;
                    zsum += unit(v[2], 2) + 0.5;
                }
                // Besides being undrawable, such a patch could have a NaN depth, which would break
                // the ordering std::sort needs.
                if (!finite) continue;
                // A mesh colour of 0 means that none was set, and the patch is coloured by the
                // mean height of its corners, 0 at the bottom of the box and 1 at its top.
                q.colour = m.colour ? m.colour : HeightColour(zsum / 4);
                if (s.lit) q.colour = Lit(s, q.colour, corners, unit);
                quads.push_back(q);
            }
    }
    // Far patches first, so that near ones cover them.
    std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.depth < b.depth; });
    for (const Quad& q : quads) {
        if (paint.Stop()) return;
        paint.Polygon(4, q.xs, q.ys, q.colour);
        // The outline is drawn together with its patch, so that nearer patches painted later cover
        // the edges behind them.
        for (int k = 0; k < 4; ++k) paint.Line(q.xs[k], q.ys[k], q.xs[(k + 1) % 4], q.ys[(k + 1) % 4], black);
    }
    for (const PlotCurve& c : s.curves) {
        if (c.dimension != 3) continue;
        const unsigned long word = LineWord(c.colour, c.lineStyle, c.thickness);
        for (std::size_t i = 0; i + 5 < c.values.size() && !paint.Stop(); i += 3) {
            const P3 a = project(c.values[i], c.values[i + 1], c.values[i + 2]);
            const P3 b = project(c.values[i + 3], c.values[i + 4], c.values[i + 5]);
            // One sum tests four values: if one of them is NaN or infinite, the sum is not finite.
            if (!std::isfinite(a.u + a.v + b.u + b.v)) continue;
            if (c.points) paint.Point(SX(a), SY(a), c.colour & 0xFFFFFFu);
            else paint.Line(SX(a), SY(a), SX(b), SY(b), word);
        }
    }
    for (const PlotLabel& t : s.texts) {
        if (t.place != 0 || t.text.empty()) continue;
        const P3 p = project(t.point[0], t.point[1], t.point[2]);
        if (!std::isfinite(p.u + p.v)) continue;
        const double turn = Turn(t, SX(p), SY(p), [&](const double* b, double& bx, double& by) {
            const P3 q = project(b[0], b[1], b[2]);
            bx = SX(q);
            by = SY(q);
            return std::isfinite(q.u + q.v);
        });
        paint.Label(SX(p), SY(p), t, t.flags, turn);
    }
}

}  // namespace

// Takes the margins off the rectangle as 65536ths of its width and height. With equal scales it
// then shrinks one side: an area of 400 by 200 for ranges of 10 by 10 allows 40 and 20 per unit,
// so 20 is used and the width becomes 200 about the same middle.
PlotArea ScenePlotArea(const PlotScene& scene, double width, double height)
{
    PlotArea area{width * kMarginLeft / 65536.0, width * (1 - kMarginRight / 65536.0), height * kMarginBottom / 65536.0,
                  height * (1 - kMarginTop / 65536.0)};
    const double dx = AxisPlace(scene, 0, scene.range[1]) - AxisPlace(scene, 0, scene.range[0]);
    const double dy = AxisPlace(scene, 1, scene.range[3]) - AxisPlace(scene, 1, scene.range[2]);
    // RenderScene calls this before it checks the ranges, so empty, reversed or non-finite ones
    // must pass through here without being divided by. On a logarithmic axis dx and dy count
    // powers of ten.
    if (scene.dimension != 2 || !scene.equalScales || !(dx > 0 && dy > 0) || !std::isfinite(dx / dy)) return area;
    // The same length per unit on both axes: the longer side of the area
    // is narrowed about its middle.
    const double perUnit = std::min((area.x1 - area.x0) / dx, (area.y1 - area.y0) / dy);
    const double cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
    area.x0 = cx - perUnit * dx / 2;
    area.x1 = cx + perUnit * dx / 2;
    area.y0 = cy - perUnit * dy / 2;
    area.y1 = cy + perUnit * dy / 2;
    return area;
}

// Returns null when done, also after a stop, or else a fixed error text that the caller must not
// free. The callback table must offer the query entry, since the size comes from there.
const char* RenderScene(const PlotScene& scene, const MapleRenderCallbacks* callbacks, void* record)
{
    if (!callbacks) return "no drawing functions";
    Painter paint{callbacks, record};
    auto query = paint.Entry<MapleRenderQueryFn>(kMapleRenderQuery);
    if (!query) return "no drawing functions";
    const double width = query(record, 0, 0, 5), height = query(record, 0, 0, 6);
    // A rectangle without area leaves nothing to draw, which is not an error.
    if (!(width > 0 && height > 0)) return nullptr;
    if (auto begin = paint.Entry<MapleRenderBeginFn>(kMapleRenderBegin)) begin(record, 0, 0);
    const Area area = ScenePlotArea(scene, width, height);
    for (int axis = 0; axis < scene.dimension; ++axis) {
        // Checks just the axes this scene uses. Equal or reversed ends and infinite lengths would
        // spoil the divisions in the mappings; the negated comparison catches NaN too.
        if (!(scene.range[2 * axis] < scene.range[2 * axis + 1]) || !std::isfinite(scene.range[2 * axis + 1] - scene.range[2 * axis]))
            return "the plot has an empty range";
        // Testing the lower end is enough: the upper one is larger, so it has a logarithm whenever
        // the lower one does.
        if (!std::isfinite(AxisPlace(scene, axis, scene.range[2 * axis])))
            return "a logarithmic axis of the plot has a range that is not above 0";
    }
    if (scene.dimension == 3) Render3D(scene, paint, area);
    else Render2D(scene, paint, area);
    DrawPlacedLabels(scene, paint, area, height);
    return nullptr;
}

}  // namespace lw::enginehost
