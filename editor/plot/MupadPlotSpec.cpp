/*
 * Turns a plot, its item records and their expression strings into the text of one LWXplot30 call,
 * has the MuPAD engine evaluate it and takes the answer as the name of the plot's file.
 * RenderMupadPlot builds a PlotSpecContext, and MupadPlotSpecWriter fills templates from it on two
 * levels: WriteScene for the call, WriteObjects for the bracketed block of an item. A template is
 * a format followed by field names; a name becomes an id, the id a text, and the text takes the
 * place of a %s. The context also remembers which attributes are already written, so it serves one
 * rendering.
 */
#include "MupadPlotSpec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include "AppAlerts.h"
#include "ByteBuffer.h"
#include "EngineBase.h"

#include "PlotObject.h"
#include "PlotStrings.h"
#include "AlertIds.h"

namespace {

struct FieldName {
    int id;
    const char* name;
};

// The fields' vocabulary; 22, 27 and 33 are the element fields of the
// lists 23, 28 and 34 and have no name.
constexpr FieldName kFieldNames[] = {
    {1, "dimension"},
    {2, "fncExpression"},
    {3, "fncProcExpression"},
    {4, "fncExpressionList"},
    {5, "fncProcExpressionList"},
    {6, "equalityExpr"},
    {7, "equalityList"},
    {8, "rootFormEqualityExpr"},
    {9, "rootProcFormEqualityExpr"},
    {10, "rootFormEqualityList"},
    {11, "rootProcFormEqualityList"},
    {12, "inequalityExpr"},
    {13, "inequalityList"},
    {14, "rootFormInequalityExpr"},
    {15, "rootProcFormInequalityExpr"},
    {15, "rootFormInequalityList"},
    {17, "rootProcFormInequalityList"},
    {18, "baseCurveExpression"},
    {19, "baseCurveProcExpression"},
    {20, "crossSectionExpression"},
    {21, "crossSectionProcExpression"},
    {23, "paramList"},
    {24, "param1"},
    {25, "param2"},
    {26, "param3"},
    {28, "paramRangeList"},
    {29, "paramRange1"},
    {30, "paramRange2"},
    {31, "paramRange3"},
    {32, "paramRangeAnim"},
    {34, "paramAltRangeList"},
    {35, "paramAltRange1"},
    {36, "paramAltRange2"},
    {37, "paramAltRange3"},
    {38, "paramAltRangeAnim"},
    {39, "complexParamRange1"},
    {40, "sceneAttributeList"},
    {41, "objectAttributeList"},
    {42, "opApply"},
    {43, "primitiveList"},
    {44, "pointList"},
    {45, "objectList"},
    {46, "plotStyle"},
    {47, "approxIntBoxType"},
    {48, "approxIntNumBoxes"},
    {49, "rgbPrimaryColor"},
    {50, "rgbSecondaryColor"},
    {51, "animParam"},
};

// These ids must agree with the table above. 22 and 27 stand for one element of a list: no
// template can name them, WriteObjectField passes them to WriteObjectElement while it walks a list
// field.
constexpr int kFieldDimension = 1, kFieldFnc = 2, kFieldFncList = 4, kFieldCrossSection = 20, kFieldBaseCurve = 18, kFieldParam = 22,
              kFieldParamList = 23, kFieldParamRange = 27, kFieldParamRangeList = 28, kFieldParamRangeAnim = 32, kFieldComplexRange = 39,
              kFieldSceneAttributes = 40, kFieldObjectAttributes = 41, kFieldOpApply = 42, kFieldPrimitives = 43, kFieldObjectList = 45,
              kFieldApproxBoxType = 47, kFieldApproxBoxCount = 48;

// Declared ahead of its definition because TemplatePieces below already calls it.
std::vector<std::string> SplitTemplate(const std::string& t);

// The template's pieces (format, then field names) in pieces; the
// template's result, or 2 for an empty template.
template <class Write> int TemplatePieces(Write write, std::vector<std::string>& pieces)
{
    // A writer may report success and still leave the text blank, as WriteObjectTemplate does for
    // a kind without a template. That case becomes kKindNotSupported here and pieces stays empty,
    // so callers have to test the result before they use pieces.
    std::string t;
    const int result = write(t);
    if (!IsSpecResultOk(result)) return result;
    if (plottext::TrimCopy(t).empty()) return kKindNotSupported;
    pieces = SplitTemplate(t);
    return result;
}

// Cuts at each bar and trims the parts: "F(%s,%s) | a | b" gives "F(%s,%s)", "a", "b". There is
// always at least one piece, which is why callers can size their fields as pieces.size() - 1. A
// format must not contain a bar itself.
std::vector<std::string> SplitTemplate(const std::string& t)
{
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = t.find('|', from);
        pieces.push_back(plottext::TrimCopy(t.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
        if (bar == std::string::npos) return pieces;
        from = bar + 1;
    }
}

// Accepts a text only when strtod consumes it to the end: "2.5" passes, while "2*PI" stops at the
// asterisk and fails, as does a number with a trailing blank. On failure v may already have been
// changed, so it counts only when the result is true.
bool Bound(const std::string& text, double& v)
{
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// Both ends of the range of variable slot k of item n (0-based).
bool SlotRange(const PlotObject& plot, int n, int k, double& low, double& high)
{
    // Items count from 1 in PlotObject and from 0 here, hence n + 1; the slot k is passed on as it
    // is. Both ends have to be plain numbers, otherwise the variable has no range.
    return Bound(plot.GetRangeLowerText(k, n + 1, 15, false), low) && Bound(plot.GetRangeUpperText(k, n + 1, 15, false), high);
}

// The item's own variable of the slot: a slot the item does not use
// (between its variables and the animation parameter) names nothing, even
// where the plot names that axis.
std::string SlotName(const PlotObject* plot, int n, int k)
{
    return plot ? plottext::TrimCopy(plot->GetItemVariableText(n + 1, k)) : std::string();
}

// Gives -1 for an empty mask, so a loop from 0 up to the result does not run at all. A mask of 9
// (slots 0 and 3) gives 3, and the caller must cope with the gap between them.
int HighestSlot(unsigned mask)
{
    int k = -1;
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i)) k = i;
    return k;
}

}  // namespace

// A complex parameter takes two slots, one for the real and one for the imaginary part. The
// animation parameter sits in slot 3 (bit 8) however many others there are: two real parameters
// with animation give count 3 and mask 3 | 8 = 11. Count and highest slot therefore differ, and
// loops over slots must go by the mask.
void PlotItemRanges::VariableCountAndMask(int& count, unsigned& mask) const
{
    count = parameters * (complex ? 2 : 1);
    mask = count > 0 && count < 8 ? (1u << count) - 1 : 0;
    if (animated) {
        mask |= 8;
        ++count;
    }
}

// Case does not matter in field names. An unknown name gives 0, which no field uses, so the field
// writers answer it with kUnknownField and the field ends up empty.
int FindSpecFieldId(const std::string& name)
{
    for (const FieldName& f : kFieldNames)
        if (strcasecmp(f.name, name.c_str()) == 0) return f.id;
    return 0;
}

// Each %s takes the next field in order, or nothing once the fields run out; %% gives one percent
// sign and any other % stays. Inserted text is not scanned again, so a percent sign in an
// expression survives. WriteObjects relies on this when it inserts "%s" itself as a field.
std::string FormatSpecTemplate(const std::string& format, const std::vector<std::string>& fields)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                if (next < fields.size()) out += fields[next++];
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// The context keeps the pointers to the plot and the strings, so both must outlive it. The number
// is cut to 16 bits without sign, which keeps a minus out of the variable prefix: 7 gives "q7", -1
// gives "q65535". Without a plot or strings the maps and item lists stay empty.
PlotSpecContext::PlotSpecContext(const PlotObject* plot, const PlotSpecFrame* frame, const std::string* strings, int number,
                                 std::string output, std::vector<PlotItemRanges> records)
    : plot_(plot), strings_(strings), name_("q" + std::to_string(static_cast<std::uint16_t>(number))), output_(std::move(output))
{
    if (!plot || !strings) return;
    if (frame && frame->hasFont) {
        // The frame's size goes in before the plot's own scene attributes are read, so a value the
        // plot holds under id 11 or 12 is set after it. A height of 5080 is entered as 2.
        sceneMap.Slot(11).SetReal(11, frame->height / 2540.0);
        sceneMap.Slot(12).SetReal(12, frame->width / 2540.0);
    }
    std::vector<int> ids;
    plot->SceneAttributeIds(ids);
    for (int id : ids) {
        PlotAttributeValue value;
        // Attribute 67 is kept out of the scene map, the defaults and the item maps alike, so the
        // attribute lists do not write it.
        if (id != 67 && plot->GetSceneAttribute(id, value)) sceneMap.Set(value);
    }
    PlotAttributeStore defaults;
    ids.clear();
    // Index 0 addresses the defaults for all items; the items themselves start at 1.
    plot->ObjectAttributeIds(ids, 0);
    for (int id : ids) {
        PlotAttributeValue value;
        if (id != 67 && plot->GetObjectAttribute(0, id, value)) defaults.Set(value);
    }
    const int count = plot->ItemCount();
    items_.assign(static_cast<std::size_t>(count), PlotItemRanges{});
    itemMaps.assign(static_cast<std::size_t>(count), PlotAttributeStore{});
    itemWritten.resize(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        // Items beyond the end of records keep a default PlotItemRanges, so items_, itemMaps,
        // itemWritten and itemStart_ all have one entry per plot item.
        if (static_cast<std::size_t>(i) < records.size()) items_[static_cast<std::size_t>(i)] = records[static_cast<std::size_t>(i)];
        itemStart_.push_back(at);
        // The defaults that apply to the item, then its own values.
        PlotAttributeStore& map = itemMaps[static_cast<std::size_t>(i)];
        map = defaults;
        // Pruning has to come before the item's own values are set: it takes out defaults that do
        // not apply, and must not touch what the item sets itself.
        plot->PruneInapplicable(i + 1, map);
        ids.clear();
        plot->ObjectAttributeIds(ids, i + 1);
        for (int id : ids) {
            PlotAttributeValue value;
            if (id != 67 && plot->GetObjectAttribute(i + 1, id, value)) map.Set(value);
        }
        // Steps over this item's strings to find where the next item's begin. With "a", "b" and
        // "c" stored one after another, each ended by a zero byte, and two strings in item 0, item
        // 1 starts at offset 4. Once the buffer is used up, later items start at its end and
        // GetItemString finds nothing for them.
        for (int k = 0; k < items_[static_cast<std::size_t>(i)].strings && at < strings->size(); ++k) {
            const std::size_t end = strings->find('\0', at);
            at = end == std::string::npos ? strings->size() : end + 1;
        }
    }
    // Header and footer texts are left out, so positions in texts_ can differ from those in
    // plot->texts.
    for (const PlotText& text : plot->texts)
        if (!text.inHeader && !text.inFooter) texts_.push_back(text);
}

int PlotSpecContext::Dimension() const
{
    if (!plot_) return 0;
    return plot_->IsPlane() ? 2 : 3;
}

// An index out of range falls back to the first item, and a context without items to a shared
// default, so the reference is always valid. Callers that need to know whether the item exists
// must check the index first.
const PlotItemRanges& PlotSpecContext::GetItemRanges(int n) const
{
    static const PlotItemRanges kDefault;
    if (items_.empty()) return kDefault;
    return items_[n >= 0 && n < ItemCount() ? static_cast<std::size_t>(n) : 0];
}

// Appends string k of item n, counted from the item's own start. An item without that string still
// yields kWritten with nothing appended, and WriteObjects then drops the empty field.
// kStringMissing means that the record promises more strings than the buffer holds.
int PlotSpecContext::GetItemString(std::string& out, int n, int k) const
{
    if (n < 0 || n >= ItemCount()) return kIndexOutOfRange;
    const std::size_t start = itemStart_[static_cast<std::size_t>(n)];
    if (!strings_ || start >= strings_->size() || k >= items_[static_cast<std::size_t>(n)].strings || k < 0) return kWritten;
    std::size_t at = start;
    for (int i = 0; i < k; ++i) {
        const std::size_t end = strings_->find('\0', at);
        if (end == std::string::npos || end + 1 >= strings_->size()) return kStringMissing;
        at = end + 1;
    }
    const std::size_t end = strings_->find('\0', at);
    // The last string may lack its zero byte; it then runs to the end of the buffer.
    out.append(*strings_, at, end == std::string::npos ? std::string::npos : end - at);
    return kWritten;
}

// Builds the outer template. With an output path it reads "LWXplot30(%s,%s,%s,%s) | dimension |
// sceneAttributeList | objectList | outputFileSpecification". The number of %s must match the
// number of names, because fields are matched by position only. A plot type outside 0 to 25 leaves
// the text blank, which TemplatePieces turns into kKindNotSupported.
int MupadPlotSpecWriter::WritePlotCall(std::string& out, const PlotSpecContext& context)
{
    const int type = context.Plot() ? context.Plot()->plotType : 0;
    if (type < 0 || type > 25) return kWritten;
    std::string format = "LWXplot30(%s,%s,%s";
    std::string names = " | dimension | sceneAttributeList | objectList";
    if (!context.OutputPath().empty()) {
        format += ",%s";
        names += " | outputFileSpecification";
    }
    out = format + ")" + names;
    return type == 13 ? kWrittenNote : kWritten;
}

int MupadPlotSpecWriter::WriteScene(std::string& out, PlotSpecContext& context)
{
    std::vector<std::string> pieces;
    const int result = TemplatePieces([&](std::string& t) { return WritePlotCall(t, context); }, pieces);
    if (!IsSpecResultOk(result)) return result;
    std::vector<std::string> fields(pieces.size() - 1);
    // Piece 0 is the format, so 0 can mean that the template does not name the field. For the same
    // reason the text of piece i goes into fields[i - 1].
    std::size_t sceneAt = 0, outputAt = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (strcasecmp(pieces[i].c_str(), "sceneAttributeList") == 0) sceneAt = i;
        else if (strcasecmp(pieces[i].c_str(), "outputFileSpecification") == 0) outputAt = i;
        else if (!IsSpecResultOk(WriteSceneField(FindSpecFieldId(pieces[i]), fields[i - 1], context))) fields[i - 1].clear();
    }
    // The attribute list after the fields, so it repeats nothing they wrote.
    if (sceneAt && !IsSpecResultOk(WriteSceneField(kFieldSceneAttributes, fields[sceneAt - 1], context))) fields[sceneAt - 1].clear();
    if (outputAt && !IsSpecResultOk(WriteOutputFile(fields[outputAt - 1], context))) fields[outputAt - 1].clear();
    out = FormatSpecTemplate(pieces[0], fields);
    // The template's own result is passed on, so a plot of type 13 comes back as kWrittenNote.
    return result;
}

// Appends the block of one item to out. Nothing is appended when the template is refused, but out
// may already hold earlier blocks, and the separator before this one is the caller's business.
int MupadPlotSpecWriter::WriteObjects(std::string& out, PlotSpecContext& context, int item)
{
    std::vector<std::string> pieces;
    const int result = TemplatePieces([&](std::string& t) { return WriteObjectTemplate(t, context, item); }, pieces);
    if (!IsSpecResultOk(result)) return result;
    std::vector<std::string> fields(pieces.size() - 1);
    std::size_t attributesAt = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const int id = FindSpecFieldId(pieces[i]);
        if (id == kFieldObjectAttributes) attributesAt = i;
        else if (!IsSpecResultOk(WriteObjectField(id, fields[i - 1], context, item))) fields[i - 1].clear();
    }
    if (attributesAt && !IsSpecResultOk(WriteObjectAttributeList(fields[attributesAt - 1], context, item)))
        fields[attributesAt - 1].clear();
    std::string format = pieces[0];
    std::vector<std::string> filled;
    if (std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) {
        // Empty fields go with their separators: the skeleton is split at
        // the commas and its empty tokens dropped.
        std::vector<std::string> marks;
        for (const std::string& f : fields) {
            marks.push_back(f.empty() ? std::string() : "%s");
            if (!f.empty()) filled.push_back(f);
        }
        // The split works on the format with its marks, not on the finished text, so commas inside
        // an expression are neither cut nor trimmed. In "[Mode=explicitList, %s, %s, %s]" an empty
        // range leaves "[Mode=explicitList, %s, , %s]", which is joined again as
        // "[Mode=explicitList,%s,%s]". filled then holds just the two texts left, in the same
        // order as their marks.
        const std::string skeleton = FormatSpecTemplate(pieces[0], marks);
        format.clear();
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = skeleton.find(',', from);
            const std::string token = plottext::TrimCopy(
                skeleton.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (!token.empty()) format += (format.empty() ? "" : ",") + token;
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    } else {
        filled = fields;
    }
    out += FormatSpecTemplate(format, filled);
    return result;
}

// Writes one text as a TextPlot block. The orientation has three forms: turned to the viewer in
// 3-D by default, a direction with an up vector for a set 3-D orientation, and a rotation angle in
// 2-D. A 2-D text with default orientation gets no orientation entry.
int MupadPlotSpecWriter::WriteTextObject(std::string& out, const PlotSpecContext& context, int index)
{
    const PlotText* text = context.GetText(index);
    if (!text) return kIndexOutOfRange;
    const int d = context.Dimension();
    using plottext::Number;
    const PlotPoint& p = text->position;
    const std::string position = "Position=[" + Number(p.x) + "," + Number(p.y) + (d == 2 ? "" : "," + Number(p.z)) + "]";
    static const char* const kHorizontal[] = {"Center", "Left", "Right"};
    static const char* const kVertical[] = {"BaseLine", "Bottom", "Center", "Top"};
    // Alignment values outside the tables fall back to entry 0, Center and BaseLine, so a stray
    // value cannot index past the arrays.
    std::string attributes = std::string("HorizontalAlignment=") +
                             kHorizontal[text->horizontalAlign == 1 || text->horizontalAlign == 2 ? text->horizontalAlign : 0] +
                             ",VerticalAlignment=" +
                             kVertical[text->verticalAlign >= 1 && text->verticalAlign <= 3 ? text->verticalAlign : 0];
    std::string font;
    WriteFont(font, text->font, false);
    if (!font.empty()) attributes += ",TextFont=" + font;
    const PlotPoint& o = text->orientation;
    std::string orientation;
    if (d == 3 && text->orientationDefault) {
        orientation = "Billboarding=TRUE";
    } else if (d == 3) {
        // An orientation along the z axis has no horizontal part, and the formula below would
        // divide by zero; the up vector is then the x axis, its sign taken from o.z.
        double u[3] = {o.z > 0 ? -1.0 : 1.0, 0, 0};
        if (o.x != 0 || o.y != 0) {
            const double vx = -o.x, vy = -o.y, vz = -o.z;
            // Computes the unit vector perpendicular to the orientation that points as far toward
            // positive z as possible. For o = (1,0,1): s = 1 and f = g = 1.414, so u is about
            // (-0.707, 0, 0.707), whose product with o is 0.
            const double s = vx * vx + vy * vy, f = std::sqrt(s + vz * vz), g = f * std::sqrt(s);
            u[0] = -(vx * vz) / g;
            u[1] = -(vy * vz) / g;
            u[2] = std::sqrt(s) / f;
        }
        orientation = "Billboarding=FALSE,TextOrientation=[" + Number(o.x) + "," + Number(o.y) + "," + Number(o.z) + "," + Number(u[0]) +
                      "," + Number(u[1]) + "," + Number(u[2]) + "]";
    } else if (!text->orientationDefault) {
        const double r = std::hypot(o.x, o.y);
        // acos covers only 0 to pi, so the sign comes from y: (0,-1) gives about -1.5708 radians.
        // A zero vector gives 0 instead of a division by zero.
        const double angle = r == 0 ? 0 : (o.y < 0 ? -1 : 1) * std::acos(o.x / r);
        orientation = "TextRotation=" + Number(angle);
    }
    if (!orientation.empty()) attributes += "," + orientation;
    out += "[Mode=TextPlot, \"" + text->text + "\", " + position + ", " + attributes + "]";
    return kWritten;
}

// Chooses the template by the item's kind. The names after the bars must be in the field table and
// in the order of the %s marks. A kind or parameter count without a template either returns
// kKindNotSupported or leaves out blank with kWritten; after TemplatePieces both mean the same.
int MupadPlotSpecWriter::WriteObjectTemplate(std::string& out, const PlotSpecContext& context, int item)
{
    if (item < 0 || item >= context.ItemCount()) return kIndexOutOfRange;
    const PlotItemRanges& r = context.GetItemRanges(item);
    switch (r.kind) {
    case plotkind::kExplicitList:
        out = r.animated ? "[Mode=explicitList, %s, %s, %s] | primitiveList | paramRangeAnim | objectAttributeList"
                         : "[Mode=explicitList, %s, %s] | primitiveList | objectAttributeList";
        return kWritten;
    case plotkind::kFunctionGraph:
    case plotkind::kFunctionImage: {
        const char* mode = r.parameters == 1 ? "Curve" : r.parameters == 2 ? "Surface" : nullptr;
        if (!mode) return kWritten;
        // A graph lists its variables as coordinates ahead of the single expression: a curve over
        // x with expression E starts "[Mode=Curve, [q1x,E], q1x=[-5,5]" for plot number 1. An
        // image has an expression for each coordinate and needs no variable list.
        out = r.kind == plotkind::kFunctionGraph
                  ? std::string("[Mode=") + mode + ", [%s,%s], %s, %s] | paramList | fncExpression | paramRangeList | objectAttributeList"
                  : std::string("[Mode=") + mode + ", %s, %s, %s] | fncExpressionList | paramRangeList | objectAttributeList";
        return kWritten;
    }
    case plotkind::kComplexImage:
        if (r.animated)
            out = "[Mode=complexImage, %s, %s, %s, %s] | fncExpressionList | complexParamRange1 | paramRangeAnim | objectAttributeList";
        else if (r.parameters == 1) out = "[Mode=complexImage, %s, %s, %s] | fncExpressionList | complexParamRange1 | objectAttributeList";
        else return kKindNotSupported;
        return kWritten;
    case plotkind::kEquality:
        if (r.dimension != 2 && r.dimension != 3) return kKindNotSupported;
        out = "[Mode=equalityPlot, %s, %s, %s] | fncExpressionList | paramRangeList | objectAttributeList";
        return kWritten;
    case plotkind::kInequality:
        if (r.dimension != 2) return kKindNotSupported;
        out = "[Mode=inequalityPlot, %s, %s, %s] | fncExpressionList | paramRangeList | objectAttributeList";
        return kWritten;
    case plotkind::kCrossSection: return kKindNotSupported;
    case plotkind::kCurviLinear:
        out =
            "[Mode=curviLinear, %s, %s, %s, [0,2*PI], %s] | baseCurveExpression | crossSectionExpression | paramRangeList | objectAttributeList";
        return kWritten;
    case plotkind::kVectorField:
        if (r.dimension != 2 && r.dimension != 3) return kKindNotSupported;
        out =
            r.op == 0
                ? "[Mode=vectorField, [[%s],%s], %s, %s] | paramList | fncExpressionList | paramRangeList | objectAttributeList"
                : "[Mode=vectorField, [[%s],%s], %s, %s, %s] | paramList | fncExpressionList | paramRangeList | objectAttributeList | opApply";
        return kWritten;
    case plotkind::kStepped:
        out =
            "[Mode=stepped, %s, %s, IntMethod=%s, Nodes=%s, %s] | fncExpression | paramRangeList | approxIntBoxType | approxIntNumBoxes | objectAttributeList";
        return kWritten;
    default: return kWritten;
    }
}

int MupadPlotSpecWriter::WriteSceneField(int id, std::string& out, PlotSpecContext& context)
{
    if (id == kFieldDimension) {
        out += "Dimension=" + std::to_string(context.Dimension());
        return kWritten;
    }
    if (id == kFieldSceneAttributes) return WriteSceneAttributeList(out, context);
    if (id != kFieldObjectList) return kUnknownField;
    int result = kWritten;
    // Items come first, then texts: with 3 items, i = 3 is text 0. An object that fails is cut off
    // together with the separator put before it, so the list has no gap.
    for (int i = 0; i < context.ItemCount() + context.TextCount(); ++i) {
        const std::size_t before = out.size();
        if (!out.empty()) out += ", ";
        result = i < context.ItemCount() ? WriteObjects(out, context, i) : WriteTextObject(out, context, i - context.ItemCount());
        if (!IsSpecResultOk(result)) out.resize(before);
    }
    return result;
}

int MupadPlotSpecWriter::WriteObjectField(int id, std::string& out, PlotSpecContext& context, int item)
{
    if (item < 0 || item >= context.ItemCount()) return kIndexOutOfRange;
    const PlotItemRanges& r = context.GetItemRanges(item);
    int count = 0;
    unsigned mask = 0;
    r.VariableCountAndMask(count, mask);
    switch (id) {
    case kFieldFnc:
    case kFieldPrimitives:
    case kFieldBaseCurve: return context.GetItemString(out, item, 0);
    case kFieldCrossSection: {
        // The second string of the item is the cross section; the first is the base curve. It goes
        // through a local text so that a failure leaves no half-written entry in out.
        std::string s;
        const int result = context.GetItemString(s, item, 1);
        if (IsSpecResultOk(result)) out += "crossSectionExpression=[" + s + "]";
        return result;
    }
    // Slot 3 is the animation parameter's fixed place, the same one VariableCountAndMask marks
    // with bit 8.
    case kFieldParamRangeAnim: return WriteObjectElement(kFieldParamRange, out, context, item, 3);
    case kFieldComplexRange: return WriteObjectElement(kFieldComplexRange, out, context, item, 0);
    case kFieldOpApply:
        if (r.op != 1) return kAttributeAbsent;
        out += "ApplyOp = grad";
        return kWritten;
    case kFieldObjectAttributes: return WriteObjectAttributeList(out, context, item);
    case kFieldApproxBoxType: {
        // The box kind: a choice is written by its name, a text as it stands.
        const PlotAttributeValue* v = context.itemMaps[static_cast<std::size_t>(item)].Find(plotattr::kApproxIntBoxType);
        int n = 0;
        std::string text;
        if (v && v->Kind() == plotvalue::kList && v->GetChoices(n) && n > 0) {
            const int result = WriteChoice(plotattr::kApproxIntBoxType, v->GetChoices(n)[0], text);
            if (IsSpecResultOk(result)) out += text;
            return result;
        }
        if (v && v->Kind() == plotvalue::kText && v->GetText(text)) {
            out += text;
            return kWritten;
        }
        return kAttributeAbsent;
    }
    case kFieldApproxBoxCount: {
        const PlotAttributeValue* v = context.itemMaps[static_cast<std::size_t>(item)].Find(plotattr::kNumApproxIntBoxes);
        int n = 0;
        const std::int32_t* count = v && v->Kind() == plotvalue::kNumber ? v->GetNumbers(n) : nullptr;
        if (!count || n < 1) return kAttributeAbsent;
        out += std::to_string(count[0]);
        return kWritten;
    }
    case kFieldFncList:
    case kFieldParamList:
    case kFieldParamRangeList: {
        const int element = id == kFieldFncList ? kFieldFnc : id == kFieldParamList ? kFieldParam : kFieldParamRange;
        // Expressions run over the item's strings, variables and ranges over its slots. An
        // animated curve has mask 9, so slots 0 to 3 are visited; 1 and 2 have no variable, return
        // kEmptyText and are skipped without touching the result.
        const int last = id == kFieldFncList ? r.strings - 1 : HighestSlot(mask);
        int result = kWritten;
        bool any = false;
        for (int k = 0; k <= last; ++k) {
            std::string piece;
            const int one = WriteObjectElement(element, piece, context, item, k);
            if (one == kEmptyText) continue;
            result = one;
            if (!IsSpecResultOk(one)) continue;
            // The separator depends on what was actually written, not on k, so a skipped first
            // slot leaves no leading comma.
            out += (any ? ", " : "") + piece;
            any = true;
        }
        return result;
    }
    default: return kUnknownField;
    }
}

int MupadPlotSpecWriter::WriteObjectElement(int id, std::string& out, const PlotSpecContext& context, int item, int k)
{
    const PlotObject* plot = context.Plot();
    switch (id) {
    case kFieldFnc: return context.GetItemString(out, item, k);
    case kFieldParam: {
        // The prefix from the context goes before the name, so variable x of plot number 1 is
        // written q1x. The same prefix has to be used in the ranges below, or a range would not
        // belong to its variable.
        const std::string name = SlotName(plot, item, k);
        if (name.empty()) return kEmptyText;
        out += context.Name() + name;
        return kWritten;
    }
    case kFieldParamRange: {
        const std::string name = SlotName(plot, item, k);
        double low = 0, high = 0;
        // The name must be tested first: SlotName returns an empty one for a null plot, and
        // SlotRange dereferences the plot.
        if (name.empty() || !SlotRange(*plot, item, k, low, high)) return kEmptyText;
        out += context.Name() + name + "=[" + plottext::Number(low) + "," + plottext::Number(high) + "]";
        return kWritten;
    }
    case kFieldComplexRange: {
        const std::string name = SlotName(plot, item, k);
        double low = 0, high = 0, low1 = 0, high1 = 0;
        // Slot k gives the name and the real bounds, slot 1 the imaginary bounds. Real -1 to 1 and
        // imaginary -2 to 2 give "q1z=[-1+(-2)*I,1+(2)*I]"; the brackets keep a negative imaginary
        // part from following the plus sign directly.
        if (name.empty() || !SlotRange(*plot, item, k, low, high) || !SlotRange(*plot, item, 1, low1, high1)) return kEmptyText;
        out += context.Name() + name + "=[" + plottext::Number(low) + "+(" + plottext::Number(low1) + ")*I," + plottext::Number(high) +
               "+(" + plottext::Number(high1) + ")*I]";
        return kWritten;
    }
    default: return kNestedList;
    }
}

int MupadPlotSpecWriter::WriteOutputFile(std::string& out, const PlotSpecContext& context)
{
    if (context.OutputPath().empty()) return kEmptyText;
    std::string path;
    // The path goes into a quoted MuPAD string, where a backslash starts an escape, so each one is
    // doubled.
    for (char c : context.OutputPath()) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
    out = "OutputFile=\"" + path + "\"";
    return kWritten;
}

namespace {

// Writes the map's attributes not yet written, ", " between them; an
// attribute that fails or writes nothing leaves no separator.
template <class WriteOne>
void WriteAttributeList(std::string& out, const PlotAttributeStore& map, std::vector<int>& written, WriteOne write)
{
    for (const auto& [id, value] : map.Values()) {
        if (std::find(written.begin(), written.end(), id) != written.end()) continue;
        const std::size_t before = out.size();
        if (!out.empty()) out += ", ";
        const std::size_t start = out.size();
        const int result = write(out, value);
        // An attribute that succeeds without writing anything also counts as done and is not tried
        // again in this context; a failed one stays open. The written list belongs to the context,
        // so a second call adds only what is left.
        if (IsSpecResultOk(result)) written.push_back(id);
        if (!IsSpecResultOk(result) || out.size() == start) out.resize(before);
    }
}

}  // namespace

int MupadPlotSpecWriter::WriteSceneAttributeList(std::string& out, PlotSpecContext& context)
{
    WriteAttributeList(out, context.sceneMap, context.sceneWritten,
                       [&](std::string& o, const PlotAttributeValue& v) { return WriteSceneAttribute(o, v, context); });
    return kWritten;
}

int MupadPlotSpecWriter::WriteObjectAttributeList(std::string& out, PlotSpecContext& context, int item)
{
    if (item < 0 || item >= context.ItemCount()) return kIndexOutOfRange;
    const std::size_t n = static_cast<std::size_t>(item);
    WriteAttributeList(out, context.itemMaps[n], context.itemWritten[n],
                       [&](std::string& o, const PlotAttributeValue& v) { return WriteObjectAttribute(o, v, context, item); });
    return kWritten;
}

// Renders the plot and returns true only when the kernel's answer names an existing regular file.
// file is emptied at the start and on failure, so a caller never sees an old name.
bool RenderMupadPlot(EngineBase& engine, PlotObject& plot, const std::vector<PlotItemRanges>& records, const std::string& strings,
                     int number, const PlotSpecFrame& frame, std::string& file, const std::string& outputPath)
{
    file.clear();
    std::string text;
    {
        PlotSpecContext context(&plot, &frame, &strings, number, outputPath, records);
        MupadPlotSpecWriter writer;
        if (!IsSpecResultOk(writer.WriteScene(text, context))) text.clear();
    }
    bool ok = !text.empty();
    if (ok) {
        ByteBuffer buffer(text.c_str());
        // The buffer carries the command in and the answer out, so after this call it no longer
        // holds the plot text.
        ok = engine.EvaluateRaw(buffer, true);
        // Passing the copy on through c_str() ends it at the first zero byte, so a terminator
        // counted in the buffer's length does not become part of the file name.
        if (ok) file = plottext::TrimCopy(std::string(buffer.GetData() ? buffer.GetData() : "", buffer.GetLength()).c_str());
        std::error_code ec;
        // The error code overload keeps a bad path from throwing; it simply counts as no file.
        ok = ok && !file.empty() && std::filesystem::is_regular_file(file, ec);
    }
    // The outcome is recorded in the plot on every path, also when no command could be built: 1234
    // for a file, 4321 for none.
    plot.engineMarker = ok ? 1234 : 4321;
    if (!ok) {
        file.clear();
        ShowAlert(AlertWarning, alertid::kNoPlot);
    }
    return ok;
}
