// The plot attributes in MuPAD's words: the names and choice lists by
// attribute id, and the value writers of the scene's and the items'
// attribute lists.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MupadPlotSpec.h"
#include "PlotCamera.h"
#include "PlotColour.h"
#include "PlotLights.h"
#include "PlotObject.h"
#include "PlotStrings.h"

namespace {

// One attribute id with the option name written before "=" and its choice texts. The texts are
// separated by '|' and counted from 0, so a list that begins with '|' has an empty entry 0 and its
// usable indexes start at 1. Null choices mean the id cannot be written by index. An empty name
// means the shared "name=text" ending of the writers emits nothing for the id.
struct AttributeRow {
    int id;
    const char* name;
    const char* choices;
};

// The position of a text within its list is the stored index, so entries may not be reordered or
// merged even where two are equal: "Box" stands at both 2 and 3 for id 28. Id 64 has choices but
// no name, because its text is folded into the Style of id 61. Ids 22, 23 and 66 have no row;
// their cases write the option names themselves.
constexpr AttributeRow kRows[] = {
    {1, "Title", nullptr},
    {2, "TitlePosition", "Above | Below"},
    {3, "Labeling", "FALSE|TRUE"},
    {4, "", nullptr},
    {5, "", nullptr},
    {6, "", nullptr},
    {7, "", nullptr},
    {11, "Height", nullptr},
    {12, "Width", nullptr},
    {13, "ForeGround", nullptr},
    {14, "", nullptr},
    {15, "PointWidth", nullptr},
    {16, "PointStyle", "|FilledCircles|Circles|Crosses|Squares|Diamonds|Stars|FilledDiamonds"},
    {17, "LineWidth", nullptr},
    {18, "LineStyle", "|SolidLines|DashedLines|DottedLines|DashedLines|DottedLines"},
    {20, "",
     "|Left|Right|LeftRight|Middle|RiemannLower|RiemannUpper|LowerUpper|RiemannLowerAbs|RiemannUpperAbs|LowerUpperAbs|Trapezoid|Simpson"},
    {21, "ShowInfo", "[]|[]|[IntMethod]|[IntMethod,Integral]|[IntMethod,Integral,Error]"},
    {24, "GridVisible", "FALSE|TRUE"},
    {25, "Scaling", "UnConstrained|Constrained"},
    {26, "ViewingBox", "[Automatic..Automatic,Automatic..Automatic]"},
    {27, "AxesTips", "FALSE|TRUE"},
    {28, "Axes", "|Origin|Box|Box|Corner|None"},
    {29, "Ticks", nullptr},
    {30, "", nullptr},
    {31, "AxesOrigin", nullptr},
    {32, "AxesScaling", "Lin|Log"},
    {33, "ViewingBox", "[Automatic..Automatic,Automatic..Automatic,Automatic..Automatic]"},
    {34, "AxesTips", "FALSE|TRUE"},
    {35, "Axes", "|Origin|Box|Box|Corner|None"},
    {36, "Ticks", nullptr},
    {37, "", nullptr},
    {38, "AxesOrigin", nullptr},
    {39, "AxesScaling", "Lin|Log"},
    {40, "CameraPoint", "Automatic"},
    {41, "Lighting", nullptr},
    {42, "FocalPoint", nullptr},
    {43, "InitialTime", nullptr},
    {44, "Title", nullptr},
    {45, "TitlePosition", nullptr},
    {46, "Coordinates", nullptr},
    {48, "Grid", nullptr},
    {49, "Smoothness", nullptr},
    {50, "ptsPerImageCurve", nullptr},
    {51, "Color", nullptr},
    {52, "Style", "|Lines|Points|LinesPoints"},
    {53, "FillColor", nullptr},
    {54, "FillColor2", nullptr},
    {55, "FillPattern", "|Solid|CrossedLines|DiagonalLines|FDiagonalLines|HorizontalLines|VerticalLines|XCrossedLines"},
    {56, "FillPattern2", "|Solid|CrossedLines|DiagonalLines|FDiagonalLines|HorizontalLines|VerticalLines|XCrossedLines"},
    {57, "LineColor2", nullptr},
    {58, "Discont", "FALSE|TRUE"},
    {60, "Color",
     "[Height,[0.8,0.2,1.0],[0.2,1.0,0.0]]|[Height]|[Height,[0.0,0.0,1.0],[1.0,0.0,0.0]]|[Height,[0.2,1.0,0.7],[1.0,0.2,0.0]]|[Height,[0.1,0.1,0.1],[1.0,1.0,1.0]]|[Flat, [1.0,0.0,0.0]]"},
    {61, "Style", "|ColorPatches|HiddenLine|WireFrame|Points|Transparent"},
    {62, "Grid", nullptr},
    {63, "Smoothness", nullptr},
    {64, "", "|None|Mesh|ULine|VLine|Contour"},
    {65, "animationParam", nullptr},
};

// The ids have gaps, so the table is searched by id and not indexed by it. An id without a row
// gives null, which both callers check.
const AttributeRow* RowOf(int id)
{
    for (const AttributeRow& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

// True when the value's kind shares a bit with the mask, so a mask of several kinds accepts a
// value of any one of them.
bool Single(const PlotAttributeValue& v, std::uint32_t kind) { return (v.Kind() & kind) != 0; }

// Reads the first number of a value, provided its kind is among the accepted ones. When the mask
// allows lists and the value is one, the list's choices are read; otherwise its plain numbers are.
// On kBadValue, out keeps what the caller put there.
int FirstInteger(const PlotAttributeValue& v, std::uint32_t kinds, int& out)
{
    if (!Single(v, kinds)) return kBadValue;
    int count = 0;
    const std::int32_t* values = (kinds & plotvalue::kList) && Single(v, plotvalue::kList) ? v.GetChoices(count) : v.GetNumbers(count);
    if (!values || count < 1) return kBadValue;
    out = values[0];
    return kWritten;
}

// The format must consume exactly one double. The result is cut at 63 characters, which leaves
// room for the short unit or option text some callers put into the format.
std::string Format(const char* format, double a)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

}  // namespace

// Unknown ids and rows without a name both give "", not null, so the writers can test the first
// character without a null check.
const char* MupadAttributeName(int id)
{
    const AttributeRow* row = RowOf(id);
    return row ? row->name : "";
}

// Replaces out with the entry at index, trimmed of surrounding blanks. With id 2, "Above | Below"
// and index 1, the search passes the '|' at position 6, takes " Below" and returns "Below". An
// unknown id, null choices, a negative index, an index past the last entry and an empty entry all
// leave out empty and give kBadValue.
int MupadPlotSpecWriter::WriteChoice(int id, int index, std::string& out)
{
    out.clear();
    const AttributeRow* row = RowOf(id);
    if (row && row->choices && index >= 0) {
        const std::string list = row->choices;
        std::size_t from = 0;
        // Each round steps just past the next '|'. Running out of separators leaves npos, which
        // ends the loop and marks the index as too large.
        for (int i = 0; i < index && from != std::string::npos; ++i) {
            from = list.find('|', from);
            if (from != std::string::npos) ++from;
        }
        if (from != std::string::npos)
            out = plottext::TrimCopy(
                list.substr(from, list.find('|', from) == std::string::npos ? std::string::npos : list.find('|', from) - from));
    }
    return out.empty() ? kBadValue : kWritten;
}

// Answers 0 when the item cannot take the attribute, which WriteObjectAttribute turns into
// kNotForThisItem. A few pairs of id and kind are refused here first; the general scope rule, fed
// with the item's kind, dimension, variables and animation, decides the rest.
int MupadPlotSpecWriter::IsAttributeForItem(int id, const PlotItemRanges& record)
{
    PlotItemShape shape;
    shape.objectKind = record.kind;
    shape.dimension = record.dimension;
    shape.variables = record.parameters;
    shape.animated = record.animated;
    if ((id == 16 && (record.kind == 4 || record.kind == 8 || record.kind == 9)) || (id == 18 && (record.kind == 8 || record.kind == 9)) ||
        (id == 58 && (record.kind == 4 || record.kind == 5 || record.kind == 6 || record.kind == 9)))
        return 0;
    return PlotAttributeScope(shape, id);
}

// Appends the bare components without brackets, so the caller must supply them.
void MupadPlotSpecWriter::WriteRgb(std::string& out, std::uint32_t rgb)
{
    // The plot model packs 0x00RRGGBB, the transparency in the top byte.
    auto part = [](std::uint32_t byte) { return static_cast<double>(static_cast<float>(byte / 255.0)); };
    // Each byte is scaled to 0..1 and rounded to single precision before it becomes text;
    // 0x00FF0000 has the components 1, 0 and 0.
    out += plottext::Number(part((rgb >> 16) & 0xFF)) + "," + plottext::Number(part((rgb >> 8) & 0xFF)) + "," +
           plottext::Number(part(rgb & 0xFF));
    // The stored byte counts transparency while the written component counts opacity, hence the
    // subtraction: a top byte of 51 gives 1 - 51/255 = 0.8. A zero byte means opaque, and the
    // fourth component is left out.
    if (const std::uint32_t a = rgb >> 24) out += "," + plottext::Number(1 - a / 255.0);
}

// Appends a bracketed colour: scheme name with two colours, scheme name with one colour, or "Flat"
// with one. A scheme without a name here uses the first colour alone, even if a second is stored.
// Each failure returns before anything is appended, so out stays as it was.
int MupadPlotSpecWriter::WriteColorScheme(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context)
{
    const PlotValueList* colour = value.GetColour();
    if (!colour || colour->entries.empty()) return kBadValue;
    if (colour->scheme >= PlotValueList::kCustom) return kValueNotSupported;
    const char* scheme = colour->scheme == PlotValueList::kRainbow      ? "Rainbow"
                         : colour->scheme == PlotValueList::kMonochrome ? "Monochrome"
                         : colour->scheme == PlotValueList::kLinear     ? "Height"
                                                                        : nullptr;
    std::uint32_t c0 = 0, c1 = 0;
    const bool first = colour->GetAt(c0, 0);
    if (scheme && first && colour->GetAt(c1, 1)) {
        std::string a, b;
        WriteRgb(a, c0);
        WriteRgb(b, c1);
        out += "[" + std::string(scheme) + ",[" + a + "],[" + b + "]";
        // The axes are spelled out when the mask differs from the single bit numbered by the
        // dimension. In a three-dimensional context mask 8 is therefore left out, while mask 5 has
        // bits 0 and 2 set and gives ColorAxes=[X,Z].
        if (colour->axes != (1u << context.Dimension())) {
            std::string letters;
            for (int bit = 0; bit < 6; ++bit)
                if (colour->axes & (1u << bit)) letters += (letters.empty() ? "" : ",") + std::string(1, "XYZUVW"[bit]);
            out += ",ColorAxes=[" + letters + "]";
        }
        out += "]";
        return kWritten;
    }
    if (!first) return kBadValue;
    std::string a;
    WriteRgb(a, c0);
    out += "[" + std::string(scheme ? scheme : "Flat") + ",[" + a + "]]";
    return kWritten;
}

// Replaces out instead of appending, so callers pass a fresh text. Width 2 gives 8, 3 gives 12,
// and any other number falls back to 5.
int MupadPlotSpecWriter::WriteWidth(std::string& out, const PlotAttributeValue& value)
{
    int w = 0;
    if (!IsSpecResultOk(FirstInteger(value, plotvalue::kNumber | plotvalue::kList, w))) return kBadValue;
    // The thin, medium and thick widths of the settings' defaults.
    out = std::to_string(w == 2 ? 8 : w == 3 ? 12 : 5);
    return kWritten;
}

// Translates line style 4 or 5 on a curve drawn as plain lines (id 52 at 1) into a line with
// points. Line style 4 gives point style 1 and 5 gives point style 2, both with curve style 3,
// which the table spells FilledCircles, Circles and LinesPoints. The two outputs are set only
// together with kWritten; after any other result the item writer falls back to the attribute's own
// value.
int MupadPlotSpecWriter::MapCurveStyle(const PlotAttributeStore& map, int& pointStyle, int& curveStyle)
{
    const PlotAttributeValue* line = map.Find(18);
    const PlotAttributeValue* curve = map.Find(52);
    int lineStyle = 0, style = 0;
    if (!line || !curve || !IsSpecResultOk(FirstInteger(*line, plotvalue::kList, lineStyle)) ||
        !IsSpecResultOk(FirstInteger(*curve, plotvalue::kList, style)))
        return kAttributeAbsent;
    if (style != 1) return kNotForThisItem;
    if (lineStyle == 4 || lineStyle == 5) {
        pointStyle = lineStyle == 4 ? 1 : 2;
        curveStyle = 3;
        return kWritten;
    }
    return lineStyle >= 1 && lineStyle <= 3 ? kValueNotSupported : kNotForThisItem;
}

// Appends the font as face, size, optional Bold and Italic, then the colour in brackets. Without
// force a default font appends nothing but still reports kWritten, so the caller has to look at
// the text to know whether there is a font option to write.
int MupadPlotSpecWriter::WriteFont(std::string& out, const PlotFont& font, bool force)
{
    if (!force && font.useDefault) return kWritten;
    out += "[\"" + font.face + "\"," + std::to_string(font.size) + ",";
    if (font.style & PlotFont::kBold) out += "Bold,";
    if (font.style & PlotFont::kItalic) out += "Italic,";
    out += "[";
    WriteRgb(out, font.colour);
    out += "]]";
    return kWritten;
}

int MupadPlotSpecWriter::WriteAnimation(std::string& out, const PlotAttributeValue& value)
{
    const PlotAnimation* a = value.GetAnimation();
    if (!a) return kWritten;
    char text[160];
    // The frame count is the duration times the rate with the fraction dropped: from 0 to 2.5 at
    // 15 frames gives 37.5, written as Frames=37.
    std::snprintf(text, sizeof text, "Frames=%d,TimeBegin=%f,TimeEnd=%f",
                  static_cast<int>((a->endTime - a->startTime) * a->framesPerSecond), a->startTime, a->endTime);
    out += text;
    // These two options are written only when visibility is switched off; a visible item gets no
    // text for them.
    if (!a->visibleBeforeStart) out += ",VisibleBeforeBegin=FALSE";
    if (!a->visibleAfterEnd) out += ",VisibleAfterEnd=FALSE";
    return kWritten;
}

int MupadPlotSpecWriter::WriteAxesFonts(std::string& out, const PlotAttributeValue& value)
{
    // A font record without a face and size holds no font.
    const PlotFont* font = value.GetFont();
    if (!font || (font->face.empty() && font->size <= 0)) return kEmptyText;
    PlotFont copy = *font;
    std::string title, ticks;
    // Both fonts are forced, so a default font is spelled out too. The title text has to be made
    // before the size is reduced, because the same copy then serves the tick labels.
    WriteFont(title, copy, true);
    // Tick labels get two thirds of the title size, rounded to the nearest integer: 12 gives 8 and
    // 10 gives 7. The widening to long long keeps the doubling from overflowing an int.
    copy.size = static_cast<int>(std::llround(static_cast<long long>(copy.size) * 2 / 3.0));
    WriteFont(ticks, copy, true);
    out += "AxesTitleFont=" + title + ", TicksLabelFont=" + ticks;
    return kWritten;
}

// Appends the first camera as the scene's CameraPoint and the later ones as plot::View3d objects.
// Everything goes straight into out with its own option names, so the scene writer returns at once
// and adds no "name=" in front.
int MupadPlotSpecWriter::WriteCamera(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context)
{
    int count = 0;
    const PlotCamera* cameras = value.GetCameras(count);
    if (!cameras) return kBadValue;
    // The extents of the view box: a missing y or z width takes x's; no
    // extents without an x width.
    double extent[3] = {1, 1, 1};
    if (const PlotObject* plot = context.Plot()) {
        double width[3] = {0, 0, 0};
        for (int axis = 0; axis < 3; ++axis) {
            NumberValue range;
            double low = 0, high = 0;
            if (plot->GetRange(4 + axis, 0, range, false)) {
                range.GetDoubles(low, high);
                width[axis] = high - low;
            }
        }
        if (width[0] != 0) {
            extent[0] = width[0];
            extent[1] = width[1] != 0 ? width[1] : width[0];
            // The z extent is stretched by a further 1.5. Widths of 10, 0 and 4 thus give extents
            // 10, 10 and 6. Without an x width all three factors stay 1, even if y or z has one.
            extent[2] = (width[2] != 0 ? width[2] : width[0]) * 1.5;
        }
    }
    auto triple = [](const char* format, const double p[3]) {
        char text[200];
        std::snprintf(text, sizeof text, format, p[0], p[1], p[2]);
        return std::string(text);
    };
    // The count may be 0 for a value that is not a list; since the pointer is not null, one camera
    // is still read.
    for (int i = 0; i < std::max(count, 1); ++i) {
        const PlotCamera& camera = cameras[i];
        double position[3] = {0, 0, 0}, up[3] = {0, 0, 0}, focal[3] = {0, 0, 0};
        camera.GetPosition(position, coordsys::kCartesian3d);
        const bool hasUp = camera.GetUpVector(up, coordsys::kCartesian3d);
        // The scaling comes before any text is made and before a missing up vector is derived from
        // the position, so both work with the scaled position.
        for (int k = 0; k < 3; ++k) {
            position[k] *= extent[k];
            up[k] *= extent[k];
        }
        if (i == 0) {
            // No camera path exists in the plot model: the first camera is
            // the scene's camera point.
            out += triple("CameraPoint=[%g,%g,%g]", position);
            // The first camera mentions the up vector only when it is fixed, whereas the later
            // views write the setting either way.
            if (camera.orientationFixed) out += ",KeepUpVector=TRUE";
            continue;
        }
        camera.GetFocalPoint(focal, coordsys::kCartesian3d);
        if (!hasUp) DefaultUpVector(position, coordsys::kCartesian3d, up);
        double angle = 0;
        // A camera without its own viewing angle gets atan(1), a quarter of pi or 45 degrees.
        if (!camera.GetViewingAngle(angle)) angle = std::atan(1.0);
        out += ", plot::View3d(" + triple("ViewPositionX=%g,ViewPositionY=%g,ViewPositionZ=%g", position) + "," +
               triple("ViewFocalPointX=%g,ViewFocalPointY=%g,ViewFocalPointZ=%g", focal) + "," + Format("ViewViewingAngle=%g", angle) +
               "," + triple("ViewUpVectorX=%g,ViewUpVectorY=%g,ViewUpVectorZ=%g", up) +
               ",ViewKeepUpVector=" + (camera.orientationFixed ? "TRUE" : "FALSE") +
               ",ViewOrthogonalProjection=" + (camera.orthogonalProjection ? "TRUE" : "FALSE") + ")";
    }
    return kWritten;
}

// Replaces out. A single default or flat light becomes one word; anything else becomes "Explicit"
// followed by the light objects. Once the scene writer has put "Lighting=" in front, the objects
// follow the option as further arguments, as in Lighting=Explicit,plot::AmbientLight(...).
int MupadPlotSpecWriter::WriteLights(std::string& out, const PlotLight* lights, int count)
{
    if (!lights || count < 1) return kBadValue;
    if (count == 1 && (lights[0].kind == PlotLight::kDefault || lights[0].kind == PlotLight::kFlat)) {
        out = lights[0].kind == PlotLight::kDefault ? "Automatic" : "None";
        return kWritten;
    }
    out = "Explicit";
    auto point = [](const double p[3]) {
        char text[120];
        std::snprintf(text, sizeof text, "[%g,%g,%g]", p[0], p[1], p[2]);
        return std::string(text);
    };
    for (int i = 0; i < count; ++i) {
        const PlotLight& light = lights[i];
        double r = 1, g = 1, b = 1;
        light.colour.GetComponents(1, &r, &g, &b);
        char colour[120];
        // This text also carries the closing parenthesis of the light's constructor, so it has to
        // come last in each of the branches below.
        std::snprintf(colour, sizeof colour, "LightColor=[%g,%g,%g])", r, g, b);
        const std::string intensity = Format("%g", light.intensity);
        switch (light.kind) {
        case PlotLight::kAmbient: out += ",plot::AmbientLight(" + intensity + "," + colour; break;
        case PlotLight::kDistant:
            out += ",plot::DistantLight(" + point(light.position) + "," + point(light.target) + "," + intensity + "," + colour;
            break;
        case PlotLight::kPoint: out += ",plot::PointLight(" + point(light.position) + "," + intensity + "," + colour; break;
        case PlotLight::kSpot:
            // The spot angle is stored as a multiple of pi: 0.25 is written as 0.25*PI.
            out += ",plot::SpotLight(" + point(light.position) + "," + point(light.target) + "," + Format("%g*PI", light.spotAngle) + "," +
                   intensity + "," + colour;
            break;
        // Light kinds without an object form, such as a default light standing among others, add
        // nothing to the list.
        default: break;
        }
    }
    return kWritten;
}

namespace {

// A position of two 16.16 numbers as "[x,y]" (x rounded to single
// precision first); false for a value without one.
bool PositionText(const PlotAttributeValue& value, std::string& out)
{
    int count = 0;
    const PlotFixedPair* pair = value.GetPositions(count);
    if (!pair) return false;
    char text[80];
    // Dividing by 65536 turns the fixed-point number into a real one: 98304 becomes 1.5. Only the
    // first stored pair is used.
    std::snprintf(text, sizeof text, "[%g,%g]", static_cast<double>(static_cast<float>(pair->first / 65536.0)), pair->second / 65536.0);
    out = text;
    return true;
}

}  // namespace

// Appends one scene attribute to out. Most cases fill text and break to the shared ending, which
// writes "name=text"; cases that need several options or names of their own append to out and
// return directly. kWritten does not promise output, since several unset values return it with out
// unchanged.
int MupadPlotSpecWriter::WriteSceneAttribute(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context)
{
    const int id = value.AttributeId();
    std::string text;
    int result = kWritten;
    int index = 0, count = 0;
    switch (id) {
    case 1:
    case 2:
    case 16:
    case 18:
    case 28:
    case 35:
        if ((id == 1 || id == 2) && PositionText(value, text)) break;
        // A value that already holds text goes out as it stands, without a lookup in the choice
        // list.
        if ((id == 16 || id == 18) && Single(value, plotvalue::kText)) {
            value.GetText(text);
            break;
        }
        result = FirstInteger(value, plotvalue::kList, index);
        if (IsSpecResultOk(result)) result = WriteChoice(id, index, text);
        break;
    case 3:
    case 24:
    case 27:
    case 34:
    case 25: {
        bool set = false;
        if (!Single(value, plotvalue::kFlag) || !value.GetFlag(set)) return kBadValue;
        // The flag is used as index 0 or 1 into a list of two, so the lists of these ids must keep
        // the "off" text first. For id 25, false gives UnConstrained and true gives Constrained.
        result = WriteChoice(id, set ? 1 : 0, text);
        break;
    }
    case 11:
    case 12: {
        const double* reals = value.GetReals(count);
        // Exactly one real: a single value, or a list of one.
        if (!reals || (value.IsList() && count != 1)) return kBadValue;
        text = Format("%5.3f*unit::inch", reals[0]);
        break;
    }
    case 13: result = WriteColorScheme(text, value, context); break;
    case 14: {
        // The background stands alone, without a name.
        const PlotValueList* colour = value.GetColour();
        if (!colour || colour->entries.empty()) return kWritten;
        // Transparency is tested before the scheme, so a transparent first entry is accepted under
        // any scheme.
        if (colour->IsTransparentAt(0)) {
            out += "BackgroundTransparent=TRUE";
            return kWritten;
        }
        if (colour->scheme != PlotValueList::kFlat) return kValueNotSupported;
        std::uint32_t c = 0;
        if (!colour->GetAt(c, 0)) return kBadValue;
        std::string rgb;
        WriteRgb(rgb, c);
        // The colour is written twice, once as a plain option and once qualified with the scene
        // type. Any dimension other than 3 uses Scene2d.
        out += "BackgroundColor=[" + rgb + "],plot::Scene" + (context.Dimension() == 3 ? "3d" : "2d") + "::BackgroundColor=[" + rgb + "]";
        return kWritten;
    }
    case 15:
    case 17: result = WriteWidth(text, value); break;
    case 22:
    case 23: {
        // A header or footer: its text, font and alignment.
        const PlotText* record = value.GetPlotText();
        if (!record) return kWritten;
        if (record->text.empty()) return kEmptyText;
        const std::string name = id == 22 ? "Header" : "Footer";
        out += name + "=\"" + record->text + "\",";
        std::string font;
        // Not forced, so a default font leaves the text empty and the Font option is omitted.
        WriteFont(font, record->font, false);
        if (!font.empty()) out += name + "Font=" + font + ",";
        static const char* const kHorizontal[] = {"Center", "Left", "Right"};
        // Values other than 1 and 2 fall back to Center, which also keeps the index inside the
        // array. This part is written for any non-empty text, which is why the pieces before it
        // can end in a comma.
        out += name +
               "Alignment=" + kHorizontal[record->horizontalAlign == 1 || record->horizontalAlign == 2 ? record->horizontalAlign : 0];
        return kWritten;
    }
    case 26:
    case 33:
        // A list value stands for the automatic box, entry 0 of the id's choices, with two or
        // three axes according to the id. Numeric ranges are written one per stored range, for
        // example [-5..5,0..10].
        if (Single(value, plotvalue::kList)) {
            result = WriteChoice(id, 0, text);
        } else if (const NumberValue* ranges = value.GetRanges(count); ranges && Single(value, plotvalue::kRange)) {
            text = "[";
            for (int i = 0; i < std::max(count, 1); ++i) {
                double low = 0, high = 0;
                ranges[i].GetDoubles(low, high);
                text += (i ? "," : "") + plottext::Number(low) + ".." + plottext::Number(high);
            }
            text += "]";
        } else {
            return kBadValue;
        }
        break;
    case 29:
    case 36: {
        const int need = id == 29 ? 2 : 3;
        const std::int32_t* numbers = value.GetNumbers(count);
        if (!numbers || std::max(count, 1) < need) return kBadValue;
        text = "[";
        // Tick counts below 1 are raised to 1. Numbers beyond the needed two or three are ignored,
        // while too few were refused above.
        for (int i = 0; i < need; ++i) text += (i ? "," : "") + std::to_string(std::max(numbers[i], 1));
        text += "]";
        break;
    }
    case 31:
    case 38: {
        const int need = id == 31 ? 2 : 3;
        const double* reals = value.GetReals(count);
        if (!reals || std::max(count, 1) < need) return kBadValue;
        text = "[";
        for (int i = 0; i < need; ++i) text += (i ? "," : "") + plottext::Number(reals[i]);
        text += "]";
        break;
    }
    case 32:
    case 39: {
        const std::int32_t* choices = value.GetChoices(count);
        if (!choices) return kBadValue;
        std::string entries;
        // At most three axes are read, and the first invalid index ends the list while the entries
        // before it are kept: 0, 1, 7 gives [Lin,Log]. An invalid first index leaves nothing and
        // fails.
        for (int i = 0; i < std::min(std::max(count, 1), 3); ++i) {
            std::string one;
            if (!IsSpecResultOk(WriteChoice(id, choices[i], one))) break;
            entries += (entries.empty() ? "" : ",") + one;
        }
        if (entries.empty()) return kBadValue;
        text = "[" + entries + "]";
        break;
    }
    case 7: return WriteAxesFonts(out, value);
    case 30:
    case 37: {
        // The titles of the axes the plot names, one text per axis.
        const std::string* texts = value.GetTexts(count);
        const PlotObject* plot = context.Plot();
        if (!texts || std::max(count, 1) != context.Dimension()) return kBadValue;
        static const char* const kTitles[] = {"XAxisTitle", "YAxisTitle", "ZAxisTitle"};
        // Bit 0, 1 or 2 of labelOverrides selects the x, y or z title: a value of 5 writes
        // XAxisTitle and ZAxisTitle. If no bit is set the attribute counts as a bad value, not as
        // an empty success.
        for (int axis = 0; axis < std::min(std::max(count, 1), 3); ++axis)
            if (plot && (plot->labelOverrides & (1 << axis)))
                text += (text.empty() ? "" : ",") + std::string(kTitles[axis]) + "=\"" + texts[axis] + "\"";
        if (text.empty()) return kBadValue;
        out += text;
        return kWritten;
    }
    case 40:
        // The kind must be exactly the camera kind here, not merely share a bit with it. A list
        // value stands for the automatic camera point.
        if (value.Kind() == plotvalue::kCamera) return WriteCamera(out, value, context);
        if (!Single(value, plotvalue::kList)) return kBadValue;
        result = WriteChoice(40, 0, text);
        break;
    case 41: {
        const PlotLight* lights = value.GetLights(count);
        if (lights) {
            result = WriteLights(text, lights, std::max(count, 1));
        } else if (Single(value, plotvalue::kList)) {
            const std::int32_t* choices = value.GetChoices(count);
            // Without a stored choice, scheme 0 is looked up. A missing or empty scheme writes no
            // lighting option and is not an error.
            const PlotLights* scheme = LightingSchemeByIndex(choices && count > 0 ? choices[0] : 0);
            if (!scheme || scheme->empty()) return kWritten;
            result = WriteLights(text, scheme->data(), static_cast<int>(scheme->size()));
        } else {
            return kWritten;
        }
        break;
    }
    case 43: {
        const double* reals = value.GetReals(count);
        if (!reals || !Single(value, plotvalue::kReal)) return kWritten;
        text = plottext::Number(reals[0]);
        break;
    }
    // These ids are written per item by WriteObjectAttribute or folded into another item option
    // there, so the scene writer answers with a code of its own and leaves out untouched. Id 58 is
    // the exception in this range, as the scene accepts it too.
    case 44:
    case 45:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: return kSceneOnlyHere;
    case 58:
        result = FirstInteger(value, plotvalue::kNumber, index);
        if (IsSpecResultOk(result)) result = WriteChoice(58, index, text);
        break;
    case 65:
        if (!Single(value, plotvalue::kText) || !value.GetText(text) || text.empty()) return kWritten;
        // The context's name goes in front of the parameter. The item writer uses the same prefix,
        // and the two must stay alike for scene and items to name the same parameter.
        text = context.Name() + text;
        break;
    case 66: return WriteAnimation(out, value);
    default: return kValueNotSupported;
    }
    // On failure nothing is appended, so a rejected attribute leaves no partial text in out.
    if (!IsSpecResultOk(result)) return result;
    const char* name = MupadAttributeName(id);
    if (*name && !text.empty()) out += std::string(name) + "=" + text;
    return result;
}

// Appends one attribute of one item, after checking that the item's kind takes it. Cases fill v
// for the usual "name=value" ending, or t when the whole option text differs from that form. The
// item number must be valid for both the ranges and the itemMaps of the context.
int MupadPlotSpecWriter::WriteObjectAttribute(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context, int item)
{
    const int id = value.AttributeId();
    const PlotItemRanges& record = context.GetItemRanges(item);
    if (IsAttributeForItem(id, record) == 0) return kNotForThisItem;
    std::string v, t;
    int result = kWritten;
    int index = 0, count = 0;
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 12: return kNotForThisItem;
    case 8:
    case 9:
    case 10: return kBadValue;
    case 13:
    case 14:
    case 51: result = WriteColorScheme(v, value, context); break;
    case 60:
        // A list value picks one of the ready-made colour texts, where index 0 is valid because
        // that list has no leading '|'. Other values go through the colour writer.
        if (Single(value, plotvalue::kList)) {
            result = FirstInteger(value, plotvalue::kList, index);
            if (IsSpecResultOk(result)) result = WriteChoice(60, index, v);
        } else {
            result = WriteColorScheme(v, value, context);
        }
        break;
    case 15:
    case 17: result = WriteWidth(v, value); break;
    case 16:
    case 18:
    case 55:
    case 56:
        if (Single(value, plotvalue::kText)) {
            value.GetText(v);
            break;
        }
        if (id == 16) {
            int point = 0, curve = 0;
            // When the line style has been turned into a line with points, the derived point style
            // replaces the stored one. Case 52 calls the same mapping, so PointStyle and Style
            // agree: line style 4 on plain lines gives FilledCircles here and [LinesPoints] there.
            if (IsSpecResultOk(MapCurveStyle(context.itemMaps[static_cast<std::size_t>(item)], point, curve))) {
                result = WriteChoice(16, point, v);
                break;
            }
        }
        result = FirstInteger(value, plotvalue::kList, index);
        if (IsSpecResultOk(result)) result = WriteChoice(id, index, v);
        break;
    case 21:
        if (Single(value, plotvalue::kText)) {
            value.GetText(v);
            // Free text uses '|' between its entries and needs commas and brackets:
            // "IntMethod|Integral" becomes [IntMethod,Integral]. The ready-made choices already
            // have their brackets.
            for (char& c : v)
                if (c == '|') c = ',';
            v = "[" + v + "]";
            break;
        }
        result = FirstInteger(value, plotvalue::kList, index);
        if (IsSpecResultOk(result)) result = WriteChoice(21, index, v);
        break;
    case 44:
        if (!Single(value, plotvalue::kText)) return kBadValue;
        value.GetText(v);
        break;
    case 45:
        if (PositionText(value, v)) break;
        if (!Single(value, plotvalue::kList)) return kBadValue;
        result = WriteChoice(45, 0, v);
        break;
    case 46: {
        const PlotCoordinateSystem* system = value.GetCoordinateSystem();
        if (!system) return kBadValue;
        v = system->ToText();
        break;
    }
    case 48:
    case 49:
    case 50:
    case 62:
    case 63: {
        const std::int32_t* numbers = value.GetNumbers(count);
        int variables = 0;
        unsigned mask = 0;
        record.VariableCountAndMask(variables, mask);
        // The list below covers the variables of bits 0 to 2, so a variable at bit 3 is removed
        // from both the mask and the count before the numbers are checked.
        if (mask & 8u) {
            mask &= ~8u;
            --variables;
        }
        // For a grid, this kind of item needs one number more than it has variables. One variable
        // with mask 1 becomes two with mask 3, so 20 and 30 are written as [20,30].
        if (id == 62 && record.kind == plotkind::kCurviLinear) {
            ++variables;
            mask |= variables == 2 ? 2u : variables == 3 ? 4u : 0u;
        }
        if (!numbers || std::max(count, 1) < variables || variables > 3) return kBadValue;
        v = "[";
        for (int k = 0; k < 3; ++k)
            if (mask & (1u << k)) v += std::to_string(numbers[k]) + ",";
        if (v.back() == ',') v.pop_back();
        v += "]";
        break;
    }
    case 52: {
        int point = 0, curve = 0;
        if (IsSpecResultOk(MapCurveStyle(context.itemMaps[static_cast<std::size_t>(item)], point, curve))) {
            result = WriteChoice(52, curve, v);
        } else {
            result = FirstInteger(value, plotvalue::kList, index);
            if (IsSpecResultOk(result)) result = WriteChoice(52, index, v);
        }
        // Style is written as a list, so the word gets its brackets here, whichever way it was
        // chosen.
        if (IsSpecResultOk(result)) v = "[" + v + "]";
        break;
    }
    case 53:
    case 54:
    case 57: {
        const PlotValueList* colour = value.GetColour();
        std::uint32_t c = 0;
        if (!colour || !Single(value, plotvalue::kColor)) return kBadValue;
        if (!colour->GetAt(c, 0)) return kEmptyText;
        // For both fill colours this value means no fill, and the option changes to a flag under
        // another name, hence t instead of v. For the line colour of id 57 it is written like any
        // other colour.
        if (c == 0x80000000u && id != 57) {
            t = id == 53 ? "Filled=FALSE" : "Filled2=FALSE";
        } else {
            WriteRgb(v, c);
            v = "[" + v + "]";
        }
        break;
    }
    case 58:
        result = FirstInteger(value, plotvalue::kNumber, index);
        if (IsSpecResultOk(result)) result = WriteChoice(58, index, v);
        break;
    case 61: {
        result = FirstInteger(value, plotvalue::kList, index);
        std::string style, mesh;
        if (IsSpecResultOk(result)) result = WriteChoice(61, index, style);
        if (!IsSpecResultOk(result)) break;
        int meshIndex = 0;
        // The mesh setting of id 64 has no option of its own and is merged into Style here. A
        // missing or unreadable setting leaves the text empty, which counts the same as "None".
        if (const PlotAttributeValue* m = context.itemMaps[static_cast<std::size_t>(item)].Find(64))
            if (IsSpecResultOk(FirstInteger(*m, plotvalue::kList, meshIndex))) WriteChoice(64, meshIndex, mesh);
        const bool noMesh = mesh.empty() || mesh == "None";
        // Points stand alone. Line styles name the mesh directly and default to Mesh, as in
        // [WireFrame, Mesh]. The remaining styles say whether the mesh is added: ColorPatches
        // gives [ColorPatches, Only] without one and [ColorPatches, AndContour] with contours.
        if (style == "Points") v = "[Points]";
        else if (style == "WireFrame" || style == "HiddenLine") v = "[" + style + ", " + (noMesh ? std::string("Mesh") : mesh) + "]";
        else v = "[" + style + ", " + (noMesh ? std::string("Only") : "And" + mesh) + "]";
        break;
    }
    case 65:
        if (!Single(value, plotvalue::kText) || !value.GetText(v) || v.empty()) return kEmptyText;
        v = context.Name() + v;
        break;
    case 66: return WriteAnimation(out, value);
    default: return kEmptyText;
    }
    if (!IsSpecResultOk(result)) return result;
    if (!t.empty()) {
        out += t;
        return result;
    }
    const char* name = MupadAttributeName(id);
    // Unlike the scene writer, which reports success here, an empty value or a nameless id gives
    // kEmptyText, so the caller can tell that no option was added.
    if (v.empty() || !*name) return kEmptyText;
    out += std::string(name) + "=" + v;
    return result;
}
