/*
 * Writes a plot's settings and its items' engine expressions as the text of a Maple command, has
 * the engine evaluate it and keeps the handle of the plot that comes back. For most plot types the
 * text is one statement per item, assigned to QPLT1, QPLT2 and so on, then a display call that
 * carries the options shared by the whole plot. Rendering has to come before drawing or a Maple
 * position query, as both give up when the plot holds no handle. The position query works from the
 * plot's ranges and margins alone and turns a point in the drawn frame back into plot coordinates.
 */
#include "MaplePlotCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "ByteBuffer.h"
#include "EngineBase.h"
#include "PlotAttributeValue.h"
#include "PlotColour.h"
#include "platform/gdi/DeviceContext.h"
#include "AlertIds.h"

namespace {

// The key under which a plot keeps its handle of this engine; reading, setting and disposing must
// all use the same one.
constexpr int kMapleKind = 1;
// Bits of rangeViewFlags: they decide, axis by axis, whether a view range is written into the
// command.
constexpr unsigned kViewX = 256, kViewY = 512, kViewZ = 1024;

// Declared apart from its definition because GCC takes the format attribute on a declaration only;
// with it the compiler checks the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Longer results are cut at 511 characters, so the items' expressions, which have no length
    // limit, are joined with + and not passed through here.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Trim(const std::string& s) { return asciitext::Trimmed(s, asciitext::kWhiteSpace); }

// Removes up to two levels of enclosing square brackets; the levels removed.
int StripBrackets(std::string& text)
{
    // Only the first and last characters are looked at, not whether they match each other. "[a,
    // b], [c, d]" becomes "a, b], [c, d" with one level removed, and "[[a, b], [c, d]]" ends as
    // the same text with two. Callers that write a point list put "[[" and "]]" around it, which
    // restores both forms to one list of points.
    int k = 0;
    while (k < 2 && text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = Trim(text.substr(1, text.size() - 2));
        ++k;
    }
    return k;
}

// Builds the command for one plot. Each type's method appends to out_ and leaves its last call
// open, so that options can still be added; Build closes it. An object is good for one Build, as a
// second one would append to the first text.
class Writer {
public:
    // With number 3 the prefix is "q3" and a variable x is written q3x. The items' expressions
    // must use the same prefix, or the ranges would name variables that do not occur in them.
    Writer(const PlotObject& plot, const MaplePlotItems& items, int number) : plot_(plot), items_(items), prefix_(Format("q%d", number)) {}

    std::string Build()
    {
        const int type = plot_.plotType;
        // Must run before the type's method, since View2 and View3 read the texts it stores.
        ViewTexts();
        switch (type) {
        case 5:
        case 14:
        case 15: Surfaces(); break;
        case 19:
        case 22: Parametric(); break;
        case 4:
        case 8:
        case 12:
        case 20:
        case 21: Graphs(); break;
        case 1:
        case 2:
        case 3: Boxes(); break;
        case 6:
        case 7: OdeSolutions(); break;
        case 9: Conformal(); break;
        case 10:
        case 11: Fields(); break;
        case 13: Tubes(); break;
        case 16:
        case 17:
        case 18: SpaceFields(); break;
        default: break;  // no Maple form: the command is only ")"
        }
        // Closes the call left open above: the display call for most types, the single box or
        // conformal call for the others.
        out_ += ")";
        return out_;
    }

private:
    // Items count from 1 and the vector from 0; an item without an expression gives an empty text,
    // which Graphs and Surfaces test for.
    std::string E(int n) const
    {
        const auto i = static_cast<std::size_t>(n - 1);
        return i < items_.expressions.size() ? items_.expressions[i] : std::string();
    }
    // The variable's name without the prefix, trimmed so that a name of blanks counts as no
    // variable; an unknown item gives an empty text as well.
    std::string X(int n, int slot) const
    {
        const PlotItem* item = plot_.GetItem(n);
        return item ? Trim(item->variableTexts[static_cast<std::size_t>(slot)]) : std::string();
    }
    std::string V(int n, int slot) const { return plot_.FormatRange(slot, n, 1, false); }
    // P X = V, or V alone without a variable.
    std::string RangeText(int n, int slot) const
    {
        const std::string v = V(n, slot);
        const std::string x = X(n, slot);
        if (v.empty()) return {};
        return x.empty() ? v : prefix_ + x + "=" + v;
    }

    void ViewTexts()
    {
        // Slots 4, 5 and 6 of item 0 are the view ranges of the whole plot. The last argument is
        // true for the logarithmic axes: y alone for type 20, x and y for type 21.
        vx_ = plot_.FormatRange(4, 0, 1, plot_.plotType == 21);
        vy_ = plot_.FormatRange(5, 0, 1, plot_.plotType == 20 || plot_.plotType == 21);
        vz_ = plot_.FormatRange(6, 0, 1, false);
    }

    bool Attribute(int n, int id, PlotAttributeValue& value) const { return plot_.GetObjectAttribute(n, id, value); }
    // Gives the attribute's first number; the fallback stands in when the attribute is not there
    // or holds no numbers.
    int Number(int n, int id, int fallback) const
    {
        PlotAttributeValue value;
        int count = 0;
        if (!Attribute(n, id, value)) return fallback;
        const std::int32_t* numbers = value.GetNumbers(count);
        return numbers && count > 0 ? numbers[0] : fallback;
    }
    // The sample counts, read from a different attribute in the plane than in space. The list may
    // be empty or shorter than a command needs, so callers must test its size before indexing.
    std::vector<int> Grid(int n) const
    {
        PlotAttributeValue value;
        int count = 0;
        std::vector<int> grid;
        if (Attribute(n, plot_.IsPlane() ? plotattr::kGridSize2d : plotattr::kGridSize3d, value))
            if (const std::int32_t* numbers = value.GetNumbers(count)) grid.assign(numbers, numbers + count);
        return grid;
    }

    std::string Col(int n) const
    {
        PlotAttributeValue value;
        // Red is used when the item has no colour; Boxes and Conformal check for a colour first
        // because they do not want this fallback.
        double r = 1, g = 0, b = 0;
        if (Attribute(n, plot_.ColourAttributeOf(n), value))
            if (const PlotValueList* colour = value.GetColour()) colour->GetComponents(1, &r, &g, &b);
        return Format("color=COLOR(RGB, %g, %g, %g)", r, g, b);
    }
    std::string Ls(int n) const
    {
        const int width = Number(n, plotattr::kLineWidth, 1);
        // Widths above 1 grow in steps of 6: width 1 gives thickness 1, width 2 gives 6 and width
        // 3 gives 12. Zero and negative widths count as 1.
        return Format(",linestyle=%d,thickness=%d", Number(n, plotattr::kLineStyle, 1), width <= 1 ? 1 : 6 * (width - 1));
    }
    // Curve style 2 draws the item as separate points; callers then write a symbol, and most of
    // them leave out the line style.
    bool PointsStyle(int n) const { return Number(n, plotattr::kCurveStyle, 0) == 2; }
    std::string PointStyleText(int n) const
    {
        PlotAttributeValue value;
        std::string text;
        if (Attribute(n, plotattr::kPointStyle, value)) text = value.GetChoiceName();
        if (text.empty()) text = "point";
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    std::string Points(int n) const { return ",style=POINT,symbol=" + PointStyleText(n); }

    // A default axis name that is missing, too long or an editor's v-name
    // counts as missing.
    static bool Missing(const std::string& name)
    {
        // A name of eight characters still passes and one of nine does not. "v123" counts as
        // missing, while "v12" is too short for the test and is kept.
        return name.empty() || name.size() > 8 ||
               (name.size() >= 4 && name[0] == 'v' && std::isdigit(static_cast<unsigned char>(name[1])) &&
                std::isdigit(static_cast<unsigned char>(name[2])));
    }
    std::string Label(int axis, bool backquotes) const
    {
        // A label set by hand wins over everything below, even when the caller asks for
        // backquotes.
        if ((plot_.labelOverrides & (1 << axis)) && !plot_.labels[static_cast<std::size_t>(axis)].empty())
            return "\"" + plot_.labels[static_cast<std::size_t>(axis)] + "\"";
        const std::string& first = plot_.axisNames[0];
        const std::string& name = plot_.axisNames[static_cast<std::size_t>(axis)];
        const bool blank = first.empty() || first[0] == ' ';
        // Two backquotes are Maple's empty name, so the axis shows no label. A blank first axis
        // name empties the default labels of the other axes too.
        if (backquotes || blank || Missing(name)) return "``";
        return name;
    }
    std::string Lab2(bool backquotes) const { return ",labels=[" + Label(0, backquotes) + "," + Label(1, backquotes) + "]"; }
    std::string Lab3(bool backquotes) const
    {
        return ",labels=[" + Label(0, backquotes) + "," + Label(1, backquotes) + "," + Label(2, backquotes) + "]";
    }
    std::string View2() const
    {
        // One flag of the two is enough, but both ranges must be there, since the view list needs
        // an entry for each axis.
        return !vx_.empty() && !vy_.empty() && (plot_.rangeViewFlags & (kViewX | kViewY)) ? ",view=[" + vx_ + "," + vy_ + "]"
                                                                                          : std::string();
    }
    std::string View3(unsigned mask) const
    {
        // The mask names the flags of which at least one must be set: tubes accept x, y or z, the
        // other plots in space only z. All three ranges are needed in each case.
        return !vx_.empty() && !vy_.empty() && !vz_.empty() && (plot_.rangeViewFlags & mask) ? ",view=[" + vx_ + "," + vy_ + "," + vz_ + "]"
                                                                                             : std::string();
    }
    std::string Scale() const { return plot_.constrained ? ",scaling=CONSTRAINED" : std::string(); }
    std::string Tick2() const
    {
        return plot_.plotTicks == 1 ? Format(", tickmarks=[%d,%d]", plot_.numTicks[0], plot_.numTicks[1]) : std::string();
    }
    std::string Tick3() const
    {
        return plot_.plotTicks == 1 ? Format(", tickmarks=[%d,%d,%d]", plot_.numTicks[0], plot_.numTicks[1], plot_.numTicks[2])
                                    : std::string();
    }
    // The plot's parts and its free texts shown together: the texts at
    // points are parts of their own (QTXTn) made before the display; the
    // header and the footer are its title and caption.
    std::string Show()
    {
        std::string s, parts, options;
        const bool space = !plot_.IsPlane();
        // Counts only the texts placed at points, so that QTXT numbers have no gaps when blank,
        // header or footer texts lie between them.
        int number = 0;
        for (const PlotText& t : plot_.texts) {
            // A text of blanks only is left out, as it would show nothing.
            if (t.text.find_first_not_of(" \t") == std::string::npos) continue;
            // A text that follows the default has the plot's default font.
            const PlotFont& font = t.font.useDefault ? plot_.axesFont : t.font;
            if (t.inHeader || t.inFooter) {
                const char* key = t.inHeader ? "title" : "caption";
                // Titles and captions are options of the display call, so they are collected apart
                // and added after its list is closed.
                options += Format(",%s=", key) + Quoted(t.text) + Font(font, Format("%sfont", key));
                continue;
            }
            ++number;
            // Each placed text is a statement of its own, ended by a colon so that Maple prints no
            // result. A plot in space needs textplot3d and a third coordinate.
            s += Format("QTXT%d:=", number) + (space ? "textplot3d([" : "textplot([") + Decimal(t.position.x) + "," + Decimal(t.position.y);
            if (space) s += "," + Decimal(t.position.z);
            s += "," + Quoted(t.text) + "]" + Align(t) + Font(font, "font");
            if (!t.orientationDefault) {
                s += ",direction=[" + Decimal(t.orientation.x) + "," + Decimal(t.orientation.y);
                s += (space ? "," + Decimal(t.orientation.z) : std::string()) + "]";
            }
            // The colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000
            // gives 1, 0.501961, 0.
            s += Format(",color=COLOR(RGB, %g, %g, %g)", ((font.colour >> 16) & 0xFF) / 255.0, ((font.colour >> 8) & 0xFF) / 255.0,
                        (font.colour & 0xFF) / 255.0);
            s += "):";
            parts += Format(",QTXT%d", number);
        }
        // The call stays open for the caller's options. Two items and one text give
        // "display([QPLT1,QPLT2,QTXT1]", followed by any title and caption.
        s += "display([";
        for (int n = 1; n <= plot_.ItemCount(); ++n) s += (n > 1 ? "," : "") + Format("QPLT%d", n);
        return s + parts + "]" + options;
    }
    static std::string Decimal(double v) { return Format("%.10g", v); }
    // A string of the engine's: quotes and backslashes escaped, no line ends.
    static std::string Quoted(const std::string& text)
    {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            // A line end turns into a blank, so a carriage return with a line feed gives two
            // blanks.
            out += c == '\n' || c == '\r' ? ' ' : c;
        }
        return out + "\"";
    }
    // Where the text stands at its point: a text whose left end is there
    // lies to the RIGHT of it, one whose bottom or baseline is there ABOVE.
    static std::string Align(const PlotText& t)
    {
        std::string words;
        // Vertical values 0 and 1 mean the bottom or baseline and 3 the top; any other value
        // writes no word. With horizontal value 1 the result is ",align={ABOVE,RIGHT}".
        if (t.verticalAlign == 0 || t.verticalAlign == 1) words = "ABOVE";
        else if (t.verticalAlign == 3) words = "BELOW";
        if (t.horizontalAlign == 1) words += words.empty() ? "RIGHT" : ",RIGHT";
        else if (t.horizontalAlign == 2) words += words.empty() ? "LEFT" : ",LEFT";
        return words.empty() ? std::string() : ",align={" + words + "}";
    }
    static std::string Font(const PlotFont& font, const std::string& key)
    {
        // Neither a face nor a size means no option, which leaves the font to the engine. A face
        // without a size gets 10 below.
        if (font.face.empty() && font.size <= 0) return {};
        const bool bold = font.style & PlotFont::kBold, italic = font.style & PlotFont::kItalic;
        const char* style = bold && italic ? "BOLDITALIC" : bold ? "BOLD" : italic ? "ITALIC" : "ROMAN";
        return "," + key + "=[" + Quoted(font.face) + "," + style + Format(",%d]", font.size > 0 ? font.size : 10);
    }

    // Types 4, 8, 12, 20, 21: function graphs, polar and implicit curves,
    // point lists.
    void Graphs()
    {
        const int type = plot_.plotType;
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            std::string e = Trim(E(n));
            const int k = StripBrackets(e);
            if (e.empty()) continue;
            const bool comma = e.find(',') != std::string::npos;
            const bool noVariable = X(n, 0).empty();
            // Brackets around a comma list mean points when the item has no variable and a
            // parametric curve when it has one: [1,2] is a point, [cos(t),sin(t)] with variable t
            // is a curve.
            const bool points = k > 0 && comma && noVariable;
            const bool pairs = k > 0 && comma && !noVariable;
            std::string d;
            if (!points) {
                // Without a variable the range stands alone, the form Maple's plot takes for a
                // function given by name, as in plot(sin, 0..1).
                d = noVariable ? V(n, 0) : prefix_ + X(n, 0) + "=" + V(n, 0);
                // An implicit curve lies in both variables, so it needs the second range too.
                if (type == 12) d += Format(",%s%s=%s", prefix_.c_str(), X(n, 1).c_str(), V(n, 1).c_str());
            }
            out_ += Format("QPLT%d:=", n);
            const char* head = type == 8 ? "polarplot(" : type == 12 ? "implicitplot({" : nullptr;
            if (!head) {
                const char* base = type == 20 ? "logplot" : type == 21 ? "loglogplot" : nullptr;
                // In a point list of types 4, 20 and 21, subs puts 1 in place of the name radQU;
                // the bracket that closes subs is written right after the list.
                out_ += base ? std::string(base) + (points ? "(subs(radQU=1," : "({")
                             : std::string(points ? "pointplot(subs(radQU=1," : "plot({");
            } else {
                out_ += head;
            }
            // The polar head opens no set, so braces are added only when a comma shows more than
            // one expression: 1,cos(t) becomes {1,cos(t)}, while 1+cos(t) stays bare. The closing
            // brace below depends on the same flag.
            const bool polarBrace = type == 8 && comma;
            if (polarBrace) out_ += "{";
            if (points) out_ += "[[" + e + "]]";
            else if (pairs) out_ += "[" + e + "," + d + "]";
            else out_ += e;
            if (points) {
                out_ += ")";
            } else {
                if (type != 8 || polarBrace) out_ += "}";
                // For a parametric curve the range is already the third entry of its list, and
                // must not be written again.
                if (!pairs) out_ += "," + d;
                if ((type == 4 || type == 20 || type == 21) && !noVariable) {
                    const int discont = Number(n, plotattr::kDiscont, 0);
                    // Value 1 or any value with bit 4 turns the option on: 5 does, 2 and 3 do not.
                    if (discont == 1 || (discont & 4)) out_ += ",discont=true";
                }
            }
            out_ += "," + Col(n);
            // Maple's pointplot draws loose points, so a point list that should look like a curve
            // has to be connected explicitly.
            if (PointsStyle(n)) out_ += Points(n);
            else out_ += (points ? ",connect=true" : "") + Ls(n);
            // An implicit curve is sampled on a grid and needs two counts; the other types take
            // the first count as the number of points.
            const std::vector<int> grid = Grid(n);
            if (type == 12 && grid.size() > 1) out_ += Format(",grid=[%d,%d]", grid[0], grid[1]);
            else if (type != 12 && !grid.empty()) out_ += Format(",numpoints=%d", grid[0]);
            out_ += "):";
        }
        // The first item decides for the whole plot: without a variable there, or in a polar plot,
        // the axis names are not used as labels.
        const bool backquotes = X(1, 0).empty() || type == 8;
        out_ += Show() + Lab2(backquotes) + Tick2() + View2() + Scale() + Axes2();
    }

    // Types 19 and 22: parametric curves (22 in polar coordinates).
    void Parametric()
    {
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            out_ += Format("QPLT%d:=plot([", n) + E(n) + ",";
            // The range goes inside the brackets as the third entry, which is how Maple tells a
            // parametric curve from a list of separate functions.
            out_ += RangeText(n, 0) + "]";
            if (plot_.plotType == 22) out_ += ",coords=polar";
            out_ += "," + Col(n);
            out_ += PointsStyle(n) ? Points(n) : Ls(n);
            const std::vector<int> grid = Grid(n);
            if (!grid.empty()) out_ += Format(",numpoints=%d", grid[0]);
            out_ += "):";
        }
        out_ += Show() + View2() + Lab2(true) + Tick2() + Scale() + Axes2();
    }

    // Types 5, 14, 15: surfaces and space curves.
    void Surfaces()
    {
        const int type = plot_.plotType;
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            std::string e = Trim(E(n));
            const int k = StripBrackets(e);
            if (e.empty()) continue;
            const bool noVariables = X(n, 0).empty() && X(n, 1).empty();
            // No comma is asked for here, unlike in Graphs: brackets without variables are enough
            // to make a point list.
            const bool points = k > 0 && noVariables;
            const bool list = k > 0 && !points;
            const PlotItemShape shape = plot_.GetItemKind(n);
            // Curves are items of at most two dimensions, or images of a single parameter;
            // explicit lists and vector fields are never taken as curves. A curve in space thus
            // depends on its item kind being set before the command is built.
            const bool curve = shape.objectKind != plotkind::kExplicitList && shape.objectKind != plotkind::kVectorField &&
                               (shape.dimension <= 2 || (shape.objectKind == plotkind::kFunctionImage && shape.variables == 1));
            std::string h;
            // Three cases: bare ranges when there are no variables, one named range when only the
            // first has a name, as for a space curve, and two named ranges otherwise.
            if (noVariables) h = V(n, 0) + "," + V(n, 1);
            else if (X(n, 1).empty()) h = prefix_ + X(n, 0) + "=" + V(n, 0);
            else
                h = Format("%s%s=%s,%s%s=%s", prefix_.c_str(), X(n, 0).c_str(), V(n, 0).c_str(), prefix_.c_str(), X(n, 1).c_str(),
                           V(n, 1).c_str());
            out_ += Format("QPLT%d:=", n);
            // A point list is tested first and is the only head that opens no set, which is why
            // the closing brace below is left out for it alone.
            out_ += points       ? "pointplot3d("
                    : curve      ? "spacecurve({"
                    : type == 15 ? "sphereplot({"
                    : type == 14 ? "cylinderplot({"
                                 : "plot3d({";
            out_ += points ? "[[" + e + "]]" : list ? "[" + e + "]" : e;
            if (!points) out_ += "}," + h;
            const std::vector<int> grid = Grid(n);
            // Two counts make a grid, a single one a number of points along the curve.
            if (grid.size() >= 2) out_ += Format(",grid=[%d,%d]", grid[0], grid[1]);
            else if (grid.size() == 1) out_ += Format(",numpoints=%d", grid[0]);
            if (points || curve) out_ += PointsStyle(n) ? Points(n) : std::string(",style=LINE");
            if (points) out_ += ",connect=true";
            if (curve) out_ += Ls(n);
            // The cylinderplot and sphereplot commands imply their coordinates, but pointplot3d
            // and spacecurve do not, so these two have to be told.
            if ((points || curve) && type == 14) out_ += ",coords=cylindrical";
            if ((points || curve) && type == 15) out_ += ",coords=spherical";
            out_ += "):";
        }
        out_ += Show() + View3(kViewZ) + Scale() + Axes3() + Orient() + Light() + Lab3(false) + Tick3();
    }

    // Types 1-3: the approximate integral's boxes under item 1's graph.
    void Boxes()
    {
        static const char* const kHeads[] = {"leftbox(", "rightbox(", "QBR:=rightbox(", "middlebox("};
        // Kinds outside 1 to 4 are pulled to the nearest end so that the index below stays within
        // the table.
        const int kind = std::clamp(plot_.GetApproxIntBoxType(1), 1, 4);
        std::string a = E(1) + ",";
        const std::string v = V(1, 0);
        // RenderMaplePlot turns a plot without this range away before it gets here; the range has
        // to stand between the expression and the number of boxes.
        if (!v.empty()) a += X(1, 0).empty() ? v : prefix_ + X(1, 0) + "=" + v;
        PlotAttributeValue colour;
        // Without a colour of its own the graph is black, not the red that Col falls back to.
        const bool coloured = Attribute(1, plot_.ColourAttributeOf(1), colour) && colour.GetColour();
        a += Format(",%d,%s,shading=white", ApproxBoxCount(plot_), coloured ? Col(1).c_str() : "color=black") + Ls(1);
        out_ += kHeads[kind - 1];
        // Kind 3 evaluates the same arguments twice, once for the right boxes and once for the
        // left, and then shows both together. For the other kinds the single box call stays open
        // and takes the options that follow.
        out_ += kind == 3 ? a + "):QBL:=leftbox(" + a + "):display([QBL,QBR]" : a;
        // Once either label is set by hand, the axis names are no longer used; otherwise the first
        // axis name labels x and y stays empty.
        if (plot_.labelOverrides & 3) {
            out_ += Lab2(true);
        } else {
            const std::string& name = plot_.axisNames[0];
            out_ += ",labels=[`" + (Missing(name) ? std::string() : name) + "`,``]";
        }
        out_ += View2() + Tick2();
    }

    // Types 6 and 7: solutions of differential equations.
    void OdeSolutions()
    {
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            // The range carries no variable name, as odeplot takes a bare range after the list of
            // what to draw.
            out_ += Format("QPLT%d:=odeplot(", n) + E(n) + "," + V(n, 0);
            const std::vector<int> grid = Grid(n);
            if (!grid.empty()) out_ += Format(",numpoints=%d", grid[0]);
            out_ += "," + Col(n) + Ls(n);
            if (PointsStyle(n)) out_ += Points(n);
            out_ += "):";
        }
        out_ += Show() + View2();
        // Labels are written only when one was set by hand; if not, the choice is left to the
        // engine.
        if (plot_.labelOverrides & 3) out_ += Lab2(true);
        out_ += Tick2() + Scale() + Axes2();
    }

    // Type 9: the image of a rectangle of the complex plane under item 1.
    void Conformal()
    {
        // Puts a plus before an imaginary part that has no sign of its own, so that it can follow
        // the real part directly.
        auto imaginary = [](std::string b) { return b.empty() || b[0] == '-' ? b : "+" + b; };
        std::string name = X(1, 0);
        // The item's own variable comes first, then the plot's first variable name, then z.
        if (name.empty()) name = plot_.varNames[0].empty() ? "z" : plot_.varNames[0];
        out_ += "conformal(" + E(1) + "," + prefix_ + name + "=";
        // Slot 0 holds the real and slot 1 the imaginary range; the corners are lower left and
        // upper right. Real 0 to 1 and imaginary -1 to 2 give 0-1*I..1+2*I.
        out_ += plot_.GetRangeLowerText(0, 1, 16, false) + imaginary(plot_.GetRangeLowerText(1, 1, 16, false)) + "*I.." +
                plot_.GetRangeUpperText(0, 1, 16, false) + imaginary(plot_.GetRangeUpperText(1, 1, 16, false)) + "*I";
        const std::string x0 = plot_.GetRangeLowerText(4, 0, 16, false), x1 = plot_.GetRangeUpperText(4, 0, 16, false);
        const std::string y0 = plot_.GetRangeLowerText(5, 0, 16, false), y1 = plot_.GetRangeUpperText(5, 0, 16, false);
        // Both the x and the y flag must be set here, where View2 is content with one.
        if (!x0.empty() && !x1.empty() && !y0.empty() && !y1.empty() && (plot_.rangeViewFlags & kViewX) && (plot_.rangeViewFlags & kViewY))
            out_ += ",view=[" + x0 + ".." + x1 + "," + y0 + ".." + y1 + "]";
        out_ += Scale() + Axes2();
        if (PointsStyle(1)) out_ += ",style=POINT";
        out_ += Lab2(true) + Tick2();
        PlotAttributeValue colour;
        if (Attribute(1, plot_.ColourAttributeOf(1), colour) && colour.GetColour()) out_ += "," + Col(1);
        out_ += Ls(1);
        const std::vector<int> grid = Grid(1);
        if (grid.size() > 1) out_ += Format(",grid=[%d,%d]", grid[0], grid[1]);
        PlotAttributeValue curves;
        int count = 0;
        // Two counts are required, one for each direction of the grid lines; with fewer the
        // engine's own numbers stand.
        if (Attribute(1, plotattr::kPtsPerImageCurve, curves))
            if (const std::int32_t* numbers = curves.GetNumbers(count); numbers && count > 1)
                out_ += Format(",numxy=[%d,%d]", numbers[0], numbers[1]);
    }

    // Types 10 and 11: gradient and vector fields in the plane.
    void Fields()
    {
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            out_ += Format("QPLT%d:=", n) + (plot_.plotType == 10 ? "gradplot({" : "fieldplot({") + E(n) + "},";
            // Both variables are written with their ranges whatever the item holds, so a field in
            // the plane needs names for the two of them.
            out_ += prefix_ + X(n, 0) + "=" + V(n, 0) + "," + prefix_ + X(n, 1) + "=" + V(n, 1);
            out_ += "," + Col(n) + Ls(n);
            const std::vector<int> grid = Grid(n);
            if (grid.size() > 1) out_ += Format(",grid=[%d,%d]", grid[0], grid[1]);
            out_ += "):";
        }
        out_ += Show() + View2() + Lab2(false) + Tick2() + Scale() + Axes2();
    }

    // Type 13: tubes around space curves.
    void Tubes()
    {
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            const auto i = static_cast<std::size_t>(n - 1);
            // The tube's range, point count, radius and grid all belong inside the list that
            // tubeplot takes; style and shading follow after the bracket.
            out_ += Format("QPLT%d:=tubeplot([", n) + E(n) + "," + prefix_ + X(n, 0) + "=" + V(n, 0);
            const std::vector<int> grid = Grid(n);
            if (!grid.empty()) out_ += Format(",numpoints=%d", grid[0]);
            // The radii run parallel to the expressions, so entry 0 belongs to item 1.
            out_ += ",radius=" + (i < items_.radii.size() ? items_.radii[i] : std::string());
            if (grid.size() > 1) out_ += Format(",grid=[%d,%d]", grid[0], grid[1]);
            out_ += "]" + Style(n, plot_.GetPlotStyleName(n)) + Shade(n) + "):";
        }
        out_ += Show() + View3(kViewX | kViewY | kViewZ) + Scale() + Axes3() + Orient() + Light() + Lab3(true) + Tick3();
    }

    // Types 16-18: gradient and vector fields in space, implicit surfaces.
    void SpaceFields()
    {
        const int type = plot_.plotType;
        const char* head = type == 16 ? "gradplot3d({" : type == 17 ? "fieldplot3d({" : "implicitplot3d({";
        for (int n = 1; n <= plot_.ItemCount(); ++n) {
            std::string y = X(n, 1), z = X(n, 2);
            // The second and third variables fall back to y and z, because these commands need
            // three named ranges; the first has no such fallback.
            if (y.empty()) y = "y";
            if (z.empty()) z = "z";
            out_ += Format("QPLT%d:=", n) + head + E(n) + "},";
            out_ += Format("%s%s=%s,%s%s=%s,%s%s=%s", prefix_.c_str(), X(n, 0).c_str(), V(n, 0).c_str(), prefix_.c_str(), y.c_str(),
                           V(n, 1).c_str(), prefix_.c_str(), z.c_str(), V(n, 2).c_str());
            const std::vector<int> grid = Grid(n);
            // A grid in space needs three counts, and a shorter list is ignored.
            if (grid.size() > 2) out_ += Format(",grid=[%d,%d,%d]", grid[0], grid[1], grid[2]);
            out_ += Style(n, plot_.GetPlotStyleName(n)) + Shade(n) + "):";
        }
        out_ += Show() + View3(kViewZ) + Scale() + Axes3() + Orient() + Light() + Lab3(false) + Tick3();
    }

    static std::string Upper(std::string text)
    {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    std::string Style(int n, const std::string& name) const
    {
        if (name.empty()) return {};
        const std::string upper = Upper(name);
        // The point style draws nothing but symbols, so it is the one that also names the symbol.
        return ",style=" + upper + (upper == "POINT" ? ",symbol=" + PointStyleText(n) : std::string());
    }
    std::string Shade(int n) const
    {
        const std::string name = plot_.GetShadingName(n);
        // No shading name, or XYZ, writes no option. NONE in any case of letters is replaced by
        // the item's plain colour.
        if (name.empty() || name == "XYZ") return {};
        if (Upper(name) == "NONE") return "," + Col(n);
        return ",shading=" + name;
    }
    std::string Axes3() const
    {
        const std::string style = Upper(plot_.GetAxesStyleText());
        // A style not listed here writes no option and leaves the axes to the engine.
        if (style == "NORMAL") return ",axes=NORMAL";
        if (style == "BOXED" || style == "FRAME" || style == "NONE") return ",axes=" + style;
        return {};
    }
    std::string Orient() const { return Format(",orientation=[%d,%d]", plot_.GetTheta(), plot_.GetPhi()); }
    std::string Light() const
    {
        static const char* const kLights[] = {"light=[90,-45,0,.9,0],light=[-45,45,0,0,.9],light=[45,90,.9,0,0]",
                                              "light=[90,45,.9,0,0],light=[45,45,0,.9,0],light=[-45,90,0,0,.9]",
                                              "light=[45,45,0,0,.9],light=[45,45,0,.9,0],light=[135,0,.9,0,0]", "light=[60,85,.8,.8,.8]"};
        const int scheme = plot_.GetLightingIndex();
        // Schemes count from 1 while the table starts at 0; a number outside 1 to 4 gives no
        // lights and no ambient light.
        return scheme >= 1 && scheme <= 4 ? std::string(",ambientlight=[.5,.5,.5],") + kLights[scheme - 1] : std::string();
    }

    std::string Axes2() const
    {
        const std::string grid = plot_.GetGridLines() ? ",gridlines=true" : "";
        const std::string style = plot_.GetAxesStyleText();
        if (style == "Boxed" || style == "BOXED") return ",axes=BOXED" + grid;
        if (style == "Frame" || style == "FRAME") return ",axes=FRAME" + grid;
        if (style == "None" || style == "NONE") return ",axes=NONE" + grid;
        // Any other axes style is left to the engine, but the grid lines are still asked for.
        return grid;
    }

    // References, not copies: the plot and the items must outlive the writer, which holds in
    // BuildMaplePlotCommand, where it lives for one expression.
    const PlotObject& plot_;
    const MaplePlotItems& items_;
    std::string prefix_;
    std::string out_;
    std::string vx_, vy_, vz_;
};

}  // namespace

// The test for items comes first, so that a plot without any counts as having no boxes.
int ApproxBoxCount(const PlotObject& plot) { return plot.ItemCount() > 0 ? plot.GetNumApproxIntBoxes(1) : 0; }

std::string BuildMaplePlotCommand(const PlotObject& plot, const MaplePlotItems& items, int number)
{
    return Writer(plot, items, number).Build();
}

void RenderMaplePlot(EngineBase& engine, PlotObject& plot, const MaplePlotItems& items, int number)
{
    // A plot marked as failed is not tried again while the mark stands, which keeps each redraw
    // from showing the alert anew.
    if (plot.engineMarker == PlotObject::kEngineFailed || engine.PlotKernelFailed()) return;
    if (!plot.mustRecompute && plot.GetEngineHandle(kMapleKind) >= 0) return;  // current: it is only drawn again
    plot.engineMarker = PlotObject::kEngineBuilt;
    // No range for the first variable, or an approximate integral of no
    // box: failed without a message.
    if (plot.FormatRange(0, 1, 1, false).empty() || (plot.plotType >= 1 && plot.plotType <= 3 && ApproxBoxCount(plot) < 1)) {
        plot.engineMarker = PlotObject::kEngineFailed;
        return;
    }
    // The plot's previous record goes first: the new one replaces it.
    if (plot.GetEngineHandle(kMapleKind) >= 0) {
        engine.DisposePlot(plot.GetEngineHandle(kMapleKind));
        // Cleared at once, so that a failure further down cannot leave the plot with the handle of
        // a disposed record.
        plot.SetEngineHandle(kMapleKind, -1);
    }
    engine.CollectGarbage();
    engine.TakeLastCreatedPlot();  // a plot made by an earlier command is not this one's
    const std::string command = BuildMaplePlotCommand(plot, items, number);
    ByteBuffer text(command.c_str());
    // The busy state is held for the evaluation only; the call with false must follow whatever the
    // result is.
    engine.SetBusyHeld(true);
    const bool ok = engine.EvaluateRaw(text, true);
    engine.SetBusyHeld(false);
    // The engine hands the new plot over apart from the evaluation's result, so both are needed: a
    // command may succeed without making a plot, which shows as a negative handle.
    const int made = engine.TakeLastCreatedPlot();
    if (ok && made >= 0) {
        plot.SetEngineHandle(kMapleKind, made);
        plot.engineChanged = false;
    } else {
        // A plot can come out of a command that then failed. Nothing would keep its handle, so it
        // is disposed of here.
        if (made >= 0) engine.DisposePlot(made);
        plot.engineMarker = PlotObject::kEngineFailed;
        plot.SetEngineHandle(kMapleKind, -1);
    }
    // Reached with no handle whether the evaluation failed or just made no plot, so one alert
    // covers both.
    if (plot.GetEngineHandle(kMapleKind) < 0) {
        ShowAlert(AlertWarning, alertid::kNoPlot);
        plot.engineMarker = PlotObject::kEngineFailed;
    } else {
        plot.engineMarker = PlotObject::kEngineBuilt;
    }
    plot.EndRecompute();
}

// Computes nothing: false means that RenderMaplePlot has not left a plot to draw or that the plot
// kernel has failed.
bool DrawMaplePlot(EngineBase& engine, const PlotObject& plot, lwp::DeviceContext& device, const lwp::LRect& box)
{
    const int handle = plot.GetEngineHandle(kMapleKind);
    if (handle < 0 || engine.PlotKernelFailed()) return false;
    // The plot must be selected with its box before it is drawn; the draw call itself gets no
    // position.
    engine.SelectPlotObject(handle, box.left, box.top, box.right, box.bottom);
    engine.DrawPlotIntoContexts(handle, &device, &device);
    return true;
}

int QueryMaplePlotView(const PlotObject& plot, double px, double py, double width, double height, std::string& out, bool polar)
{
    out.clear();
    // -1 means there is no plot; a point outside the frame gives 0 with out left empty, so callers
    // have to look at both.
    if (plot.GetEngineHandle(kMapleKind) < 0) return -1;
    return PlotPointText(plot, kMapleKind, px, py, width, height, out, polar);
}

int PlotPointText(const PlotObject& plot, int engineKind, double px, double py, double width, double height, std::string& out, bool polar)
{
    out.clear();
    // The plot area inside the engine's frame, as parts of 65536.
    std::int32_t margins[4];
    plot.GetDefaultRect(margins, engineKind);
    const double mL = margins[0] / 65536.0, mT = margins[1] / 65536.0, mR = margins[2] / 65536.0, mB = margins[3] / 65536.0;
    if (px < 0 || px > width || py < 0 || py > height) return 0;
    // Reads a slot's range in its "lower,upper" form; strtod stops at the comma by itself. Without
    // a comma a and b keep their values.
    auto bounds = [&](int slot, double& a, double& b) {
        const std::string text = plot.FormatRange(slot, 0, 2, false);
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos) return false;
        a = std::strtod(text.c_str(), nullptr);
        b = std::strtod(text.c_str() + comma + 1, nullptr);
        return true;
    };
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bounds(4, x0, x1);
    bounds(5, y0, y1);
    const int type = plot.plotType;
    auto logOf = [](double& v) {
        if (v > 0) v = std::log10(v);
    };
    // Logarithmic axes are spaced by exponent, so the bounds are turned into exponents here and
    // the result is raised back below. Bounds 1 and 100 become 0 and 2; halfway is 1, which reads
    // as 10.
    if (type == 20 || type == 21) {
        logOf(y0);
        logOf(y1);
    }
    if (type == 21) {
        logOf(x0);
        logOf(x1);
    }
    // Equal scaling widens the range that is too narrow for the frame, evenly on both sides. In a
    // frame of 300 by 100 with both ranges -1 to 1, 200 is less than 600, so grow is (6 - 2) / 2 =
    // 2 and x runs from -3 to 3.
    if (plot.constrained) {
        const double dx = x1 - x0, dy = y1 - y0;
        if (height * dx < width * dy) {
            const double grow = (width * dy / height - dx) / 2;
            x0 -= grow;
            x1 += grow;
        } else {
            const double grow = (height * dx / width - dy) / 2;
            y0 -= grow;
            y1 += grow;
        }
    }
    // Takes the margins off before scaling. With width 400, side margins of 0.1 and a range of 0
    // to 10, px 200 gives (200 - 40) / 320 = 0.5 and so 5. A point in the margin gives a value
    // beyond the range.
    double x = x0 + (x1 - x0) * (px - width * mL) / (width * (1 - mR - mL));
    // The bottom margin is subtracted because py counts upwards from the frame's lower edge.
    double y = y0 + (y1 - y0) * (py - height * mB) / (height * (1 - mT - mB));
    if (type == 21) x = std::pow(10.0, x);
    if (type == 20 || type == 21) y = std::pow(10.0, y);
    if (polar) {
        // Both values are taken before x and y are overwritten; the output is then the radius and
        // the angle in radians, from -pi to pi.
        const double length = std::hypot(x, y), angle = std::atan2(y, x);
        x = length;
        y = angle;
    }
    out = Format("%.7g,%.7g", x, y);
    return 0;
}
