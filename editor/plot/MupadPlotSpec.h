// The MuPAD plot call: one call of the engine-side procedure
// LWXplot30 that builds and renders the plot scene, written from the plot
// model through templates (a printf format followed by the names of the
// fields that fill its "%s" places). The context gathers, once per plot,
// what the writer reads: the items' records and prepared strings, the
// scene's size, the items' colours, the output file and the prefix every
// variable name carries.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PlotAttributeValue.h"
#include "PlotAttributes.h"
#include "PlotTexts.h"

class PlotObject;

// One item's record: its kind, dimension, parameter count, the number of
// its prepared strings, its operator and its flags.
struct PlotItemRanges {
    int kind = plotkind::kFunctionGraph;
    int dimension = 2;
    int parameters = 1;
    int strings = 1;
    int op = 0;
    bool complex = false;
    bool animated = false;
    bool parametric = false;
    // The variable slots in use: count and mask (bit 3: the animation
    // parameter).
    void VariableCountAndMask(int& count, unsigned& mask) const;
};

// Results of every writing operation; 0 and 1 are success.
enum SpecResult {
    kWritten = 0,
    kWrittenNote = 1,
    kKindNotSupported = 2,
    kStringMissing = 3,
    kUnknownField = 4,
    kNestedList = 5,
    kIndexOutOfRange = 6,
    kAttributeAbsent = 7,
    kSceneOnlyHere = 8,
    kNotForThisItem = 9,
    kBadValue = 10,
    kEmptyText = 11,
    kValueNotSupported = 12
};
inline bool IsSpecResultOk(int r) { return r == kWritten || r == kWrittenNote; }

// The frame the plot is drawn in: its size in hundredths of a millimetre;
// without a font choice the scene gets no size.
struct PlotSpecFrame {
    int width = 0, height = 0;
    bool hasFont = false;
};

class PlotSpecContext {
public:
    // plot and strings may be null (an empty context); strings holds the
    // items' strings zero-terminated one after the other, item by item.
    PlotSpecContext(const PlotObject* plot, const PlotSpecFrame* frame, const std::string* strings, int number, std::string output,
                    std::vector<PlotItemRanges> records);

    int Dimension() const;
    int ItemCount() const { return static_cast<int>(items_.size()); }
    const PlotItemRanges& GetItemRanges(int n) const;
    // Appends string k of item n; result as the writer's.
    int GetItemString(std::string& out, int n, int k) const;
    const std::string& Name() const { return name_; }
    // The plot's free texts, without those of its header and footer.
    int TextCount() const { return static_cast<int>(texts_.size()); }
    const PlotText* GetText(int n) const { return n >= 0 && n < TextCount() ? &texts_[static_cast<std::size_t>(n)] : nullptr; }
    const std::string& OutputPath() const { return output_; }
    const PlotObject* Plot() const { return plot_; }
    // The scene's attributes (the frame's height 11 and width 12 in
    // inches among them) and each item's (its defaults merged in), by id;
    // and the ids written so far.
    PlotAttributeStore sceneMap;
    std::vector<int> sceneWritten;
    std::vector<PlotAttributeStore> itemMaps;
    std::vector<std::vector<int>> itemWritten;

private:
    const PlotObject* plot_;
    const std::string* strings_;
    std::string name_;
    std::string output_;
    std::vector<PlotItemRanges> items_;
    std::vector<std::size_t> itemStart_;
    std::vector<PlotText> texts_;
};

class MupadPlotSpecWriter {
public:
    // The whole call into out (replaced); result as above.
    int WriteScene(std::string& out, PlotSpecContext& context);

private:
    int WritePlotCall(std::string& out, const PlotSpecContext& context);
    int WriteObjects(std::string& out, PlotSpecContext& context, int item);
    int WriteTextObject(std::string& out, const PlotSpecContext& context, int index);
    int WriteObjectTemplate(std::string& out, const PlotSpecContext& context, int item);
    int WriteSceneField(int id, std::string& out, PlotSpecContext& context);
    int WriteObjectField(int id, std::string& out, PlotSpecContext& context, int item);
    int WriteObjectElement(int id, std::string& out, const PlotSpecContext& context, int item, int k);
    int WriteOutputFile(std::string& out, const PlotSpecContext& context);
    int WriteSceneAttributeList(std::string& out, PlotSpecContext& context);
    int WriteObjectAttributeList(std::string& out, PlotSpecContext& context, int item);

public:
    // One attribute's text (name=value) appended to out; results as above.
    int WriteSceneAttribute(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context);
    int WriteObjectAttribute(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context, int item);
    // Entry index of the id's choice list into out; 10 when there is none.
    static int WriteChoice(int id, int index, std::string& out);
    // 0 when the attribute does not apply to an item of the record.
    static int IsAttributeForItem(int id, const PlotItemRanges& record);
    static int WriteColorScheme(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context);
    static void WriteRgb(std::string& out, std::uint32_t rgb);
    static int WriteWidth(std::string& out, const PlotAttributeValue& value);
    static int MapCurveStyle(const PlotAttributeStore& map, int& pointStyle, int& curveStyle);
    // The font as MuPAD writes it; nothing for a default font unless forced.
    static int WriteFont(std::string& out, const PlotFont& font, bool force);
    static int WriteAnimation(std::string& out, const PlotAttributeValue& value);
    // The axes' title font and the tick labels' font (two thirds its size).
    static int WriteAxesFonts(std::string& out, const PlotAttributeValue& value);
    // The first camera as the scene's camera point, every other one as a
    // view of the scene; positions scaled by the extents of the view box.
    static int WriteCamera(std::string& out, const PlotAttributeValue& value, const PlotSpecContext& context);
    // The lighting: its mode, then every light.
    static int WriteLights(std::string& out, const PlotLight* lights, int count);
};

// The MuPAD name of an attribute id; empty for none.
const char* MupadAttributeName(int id);

// The id of a field name (without regard to case); 0 for none.
int FindSpecFieldId(const std::string& name);

// Formats a template's format with the field texts in its "%s" places.
std::string FormatSpecTemplate(const std::string& format, const std::vector<std::string>& fields);

class EngineBase;

// Renders the plot through the MuPAD kernel: the plot call written
// (strings: the items' prepared strings; outputPath: the plot file the
// kernel must write, empty: one of its choice), evaluated, and the path of
// the plot file the kernel wrote put in file. On failure: alert 5322, the
// plot marked failed (4321), false.
bool RenderMupadPlot(EngineBase& engine, PlotObject& plot, const std::vector<PlotItemRanges>& records, const std::string& strings,
                     int number, const PlotSpecFrame& frame, std::string& file, const std::string& outputPath = {});
