// The plot object of a plot frame: its type, items, ranges, views, camera,
// axes and texts, as stored in the frame's brace property list. This layer
// keeps every value in the text form the list holds, so a block read and
// written again comes back byte for byte; the value kinds (colours, lights,
// coordinate systems) are read from these texts by the layers that use them.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PlotAttributeValue.h"
#include "PlotTexts.h"

class PropListValue;
class DocumentSlots;

// Lower and upper bound of one range slot, as text; empty when unset.
struct PlotBounds {
    std::string lower, upper;
    bool HasValue() const { return !lower.empty() || !upper.empty(); }
};

// An item's animation keys: start and end time and frame rate as read,
// and whether the item shows before the start and after the end (the
// record they describe is a PlotAnimation).
struct PlotAnimationKeys {
    std::string start, end, rate;
    bool visibleBefore = true, visibleAfter = true;
    bool Present() const { return !start.empty() || !end.empty() || !rate.empty() || !visibleBefore || !visibleAfter; }
};

struct PlotItem {
    std::string function;   // the expression's text
    std::string lineColor;  // a named colour, empty when none
    int lineStyle = 0;
    bool pointPlot = false;
    std::string radius;     // tube plots only
    int discont = 0;        // bit 2: continuous asked, bit 4: discontinuities asked
    std::uint32_t rangeFlags = 0;  // bits 0-3: X, Y, Z, A ranges set by the user
    std::array<PlotBounds, 4> ranges;  // x, y, z, animation parameter
    std::array<int, 3> gridSize{};
    std::array<int, 2> ptsPerImageCurve{};
    std::string plotStyle;
    PlotAnimationKeys animation;
    // The item's other settings by attribute id, ascending, each as the
    // text its key gave (line width: the number's decimal text).
    std::vector<std::pair<int, std::string>> attributes;
    // The item's typed settings (item 0: the defaults of every item).
    PlotAttributeStore store;
    // What the item draws; unset: the plot type's default kind.
    std::optional<PlotItemShape> kind;

    void SetAttribute(int id, std::string text);
    const std::string* Attribute(int id) const;
};

// The camera keys of the block as their texts (the camera the texts
// describe is a PlotCamera).
struct PlotCameraKeys {
    std::string distance, orientation, viewingAngle, focalPoint;  // empty: not given
    bool orientationFixed = false;
    bool orthogonal = false;
    bool Present() const
    {
        return !distance.empty() || !orientation.empty() || !viewingAngle.empty() || !focalPoint.empty() ||
               orientationFixed || orthogonal;
    }
};


// The defaults an item takes when its kind changes: grid sizes by axis and
// data ranges by slot (x, y, z, animation parameter), as the plot settings
// give them for the plot type.
struct PlotItemDefaults {
    int gridSizes = 2;  // values without the animation's
    std::array<std::int32_t, 3> gridSize{};
    std::array<NumberValue, 4> ranges;
};

// Engine bits of `lastEngine`.
namespace plotengine {
inline constexpr int kNone = 0, kFirst = 1, kSecond = 2, kThird = 4;
}

// A computation engine's hold on a plot: its kind, its handle (-1: none)
// and its file for the plot (the viewer's scene file for kind 4).
struct EngineHandleEntry {
    int kind = 0;
    int handle = -1;
    std::string text;
};

class PlotObject {
public:
    PlotObject();

    // True for the plot types drawn in the plane.
    static bool IsPlaneType(int plotType);
    bool IsPlane() const { return IsPlaneType(plotType); }
    // Slots 4-6 are the view axes x, y, z; types 20 and 21 draw y, and 21
    // also x, on a logarithmic scale.
    bool IsLogAxisSlot(int slot) const;

    // The engine's name for the bits of `lastEngine`, and back (any case;
    // an unknown name is no engine).
    static const char* EngineName(int bits);
    static int EngineFromName(const std::string& name);

    // Appends the plot's keys; returns the number of bytes appended.
    std::size_t WriteProperties(std::string& out) const;
    // Reads the plot's keys from a brace property list; keys of other owners
    // (the frame's own) and what cannot be read are passed over.
    void ReadProperties(const std::string& block);
    // Takes one key of the list; false for the keys that are not the plot's.
    bool ApplyProperty(const PropListValue& value);

    bool mustRecompute = false;
    int lastEngine = plotengine::kNone;
    bool animated = false;
    std::string currentAnimationTime;
    int plotType = 1;
    int plotTicks = 0;
    bool ticksDisabled = false;
    std::array<int, 3> numTicks{};
    int labelOverrides = 0;
    std::array<std::string, 3> labels;
    PlotFont axesFont;
    bool constrained = false;
    int phi = 45, theta = 45;
    PlotCameraKeys camera;
    std::array<PlotBounds, 3> views;   // slots 4-6
    std::uint32_t rangeViewFlags = 0;  // bits 0-3 ranges, 8-10 views
    std::string axesStyle;
    bool axesArrows = false;
    bool gridLines = false;
    std::string backgroundColor;
    std::string shading;
    int lighting = 0;             // built-in scheme number
    std::string lightingScheme;   // a lights list matching no built-in scheme
    std::array<std::string, 4> axisNames;  // x, y, z, animation parameter
    std::array<std::string, 4> varNames;
    int numBoxes = 0, boxType = 0;
    bool snapshotResolutionDefault = true;
    int snapshotResolution = 0;
    std::string viewerFile;
    bool viewerFileIsAlias = false;
    // items[0] holds the settings given before the first "function" key.
    std::vector<PlotItem> items{PlotItem{}};
    std::vector<PlotText> texts;

    int ItemCount() const { return static_cast<int>(items.size()) - 1; }

    // ---- Free texts ----
    int PlotTextCount() const { return static_cast<int>(texts.size()); }
    // Each answers whether out is not empty afterwards; out is left alone
    // for an index outside the texts. No orientation of its own gives an
    // empty orientation text.
    bool GetPlotText(int i, std::string& out) const;
    bool GetPlotTextFont(int i, std::string& out) const;
    bool GetPlotTextAlign(int i, std::string& out) const;
    bool GetPlotTextPosition(int i, std::string& out) const;
    bool GetPlotTextOrientation(int i, std::string& out) const;
    // Every text that follows the default font, and the axes font, take
    // the font; true when any of them changed.
    bool ApplyDefaultFont(const PlotFont& font);
    // A new text in the plot's dimension, following the default font,
    // without an orientation of its own.
    void AddPlotText(const std::string& text);
    // A font read for a text follows the default only when it says so.
    // True when the font changed.
    bool SetPlotTextFont(int i, const std::string& text);
    bool SetPlotTextAlign(int i, const std::string& text);
    bool SetPlotTextPosition(int i, const std::string& text);
    void SetPlotTextOrientation(int i, const std::string& text);

    // ---- Attribute stores ----
    // Item n's store; item 0's when item n does not exist.
    PlotAttributeStore& StoreOrDefaults(int item);
    const PlotAttributeStore& StoreOrDefaults(int item) const;
    // Item n's store only when it exists (item 0: the defaults); else null.
    PlotAttributeStore* ItemStore(int item);
    const PlotAttributeStore* ItemStore(int item) const;
    const PlotAttributeValue* FindItemAttribute(int item, int id) const;
    const PlotAttributeValue* FindItemAttributeOrDefault(int item, int id) const;
    // The item's own value, else (for an item other than 0) the default.
    const PlotAttributeValue* FindItemAttributeFallback(int item, int id) const;
    // The first list position of a choice value; -1 when absent or no choice.
    int GetItemIntAttribute(int item, int id) const;
    const PlotAttributeValue* FindViewAttribute(int id) const { return viewStore.Find(id); }
    int GetViewIntAttribute(int id) const;

    void SetSurfaceStyle(int item, int index) { SetItemChoice(item, plotattr::kSurfaceStyle, index); }
    void SetSurfaceMesh(int item, int index) { SetItemChoice(item, plotattr::kSurfaceMesh, index); }
    void SetCurveStyle(int item, int index) { SetItemChoice(item, plotattr::kCurveStyle, index); }
    void SetLineStyle(int item, int index) { SetItemChoice(item, plotattr::kLineStyle, index); }
    void SetPointStyle(int item, int index) { SetItemChoice(item, plotattr::kPointStyle, index); }
    void SetFillStyle(int item, int index) { SetItemChoice(item, plotattr::kFillStyle, index); }
    void SetFillStyle2(int item, int index) { SetItemChoice(item, plotattr::kFillStyle2, index); }
    void SetApproxIntBoxType(int item, int index) { SetItemChoice(item, plotattr::kApproxIntBoxType, index); }
    void SetApproxIntShowInfo(int item, int index) { SetItemChoice(item, plotattr::kApproxIntShowInfo, index); }
    void SetLineWidth(int item, int n);
    void SetNumApproxIntBoxes(int item, int n);
    // One RGB entry under id, only for an existing item (or 0).
    void SetColorAttribute(int item, std::uint32_t rgb, int id);
    void SetColorAttributeText(int item, const std::string& text, int id);
    void SetCoordinateSystemText(int item, const std::string& text);
    // Grid sizes live under 48 in plane plots, 62 in space plots.
    int GridSizeAttribute() const { return IsPlane() ? plotattr::kGridSize2d : plotattr::kGridSize3d; }
    void SetGridSize(int item, const std::int32_t* values, int count);
    void SetGridSizeAt(int item, int axis, int n);
    const std::int32_t* GetGridSize(int item, int& count) const;
    void SetPtsPerImageCurve(int item, const std::int32_t* values, int count);
    void SetPtsPerImageCurveAt(int item, int axis, int n);

    // Drawing and engine getters: the item's value, else the default's.
    int GetLineStyle(int item) const;
    int GetLineWidth(int item) const;
    int GetPointStyle(int item) const;
    bool IsPointCurveStyle(int item) const;
    int GetNumApproxIntBoxes(int item) const;
    int GetApproxIntBoxType(int item) const;
    int GetFillStyle(int item) const;
    int GetFillStyle2(int item) const;
    const PlotCoordinateSystem* GetCoordinateSystem(int item) const;
    // The style attribute (curve or surface style) of this plot's items.
    int ItemStyleAttributeId() const { return ItemStyleAttribute(ItemShapeForType(plotType, animated)); }
    // One code 0-8 for curve style, surface style and mesh; -1 when unset.
    int GetPlotStyleIndex(int item) const;
    void SetPlotStyleIndex(int item, int code);
    // Bounds of the dialogs' number fields; false for other attributes.
    static bool GetAttributeLimits(int id, int plotType, int& components, int minimum[3], int maximum[3]);

    // Animation record (66) of an item or the defaults; setting one keeps
    // the defaults' interval and the items' in step.
    const PlotAnimation* GetAnimation(int item) const;
    void SetAnimation(int item, const PlotAnimation& record);
    void SetAnimationStartTime(int item, double t);
    void SetAnimationEndTime(int item, double t);
    void RemoveAnimation(int item);

    PlotAttributeStore viewStore;

    // The snapshot resolution of the plot defaults, marked as the default.
    void LoadDefaultSnapshotResolution(const DocumentSlots* document);

    // ---- Item kinds ----
    // An existing item's kind; item 0: the plot type's; otherwise a
    // function graph in the plane.
    PlotItemShape GetItemKind(int item) const;
    int ColourAttributeOf(int item) const { return ItemColourAttribute(GetItemKind(item)); }
    int StyleAttributeOf(int item) const { return ItemStyleAttribute(GetItemKind(item)); }
    // Gives an existing item (not 0) a new kind: attributes that do not
    // apply are dropped, data ranges and grid sizes brought to the kind.
    void SetItemKind(int item, const PlotItemShape& kind, const PlotItemDefaults& defaults);

private:
    void SetItemChoice(int item, int id, int position);
    void SetNumberAt(int item, int id, int axis, int n);
    // The item's own record, made from the defaults' (or the plain
    // defaults for item 0) when it has none; null for a missing item.
    PlotAnimation* AnimationRecord(int item);
    void SynchroniseAnimations(int changedItem);

public:

    // ---- The engines' hold on the plot ----
    // Markers an engine leaves after building the plot.
    static constexpr int kEngineBuilt = 1234, kEngineFailed = 4321;
    // A copy starts without engine plots: one entry for each of the two
    // engines that draw plots, with no handle.
    void ForgetEngine();
    EngineHandleEntry& FindEngineEntry(int kind);  // appended when missing
    int GetEngineHandle(int kind) const;           // -1 when none
    EngineHandleEntry& SetEngineHandle(int kind, int handle);
    void SetEngineEntryText(int kind, const std::string& text);
    std::string GetEngineEntryText(int kind) const;
    void SetLastEngineFromName(const std::string& name) { lastEngine = EngineFromName(name); }
    // An engine of another kind than the last one runs: the plot must be
    // computed again. Answers mustRecompute.
    bool CheckEngineChanged(int runningKind);
    // Setting stamps the time and lets a failed plot be tried again.
    void SetMustRecompute(bool flag);
    void TouchRecomputeTime();
    // An engine answered (built or failed): nothing is pending.
    void EndRecompute();
    // The margins of the plot area inside the frame for an engine kind (0:
    // the last engine), as 16.16 fractions: left and right of the width,
    // top and bottom of the height.
    void GetDefaultRect(std::int32_t out[4], int kind) const;
    void MarkEngineRefresh() { engineRefresh = true; }

    std::vector<EngineHandleEntry> engineHandles;
    int engineMarker = 0;
    bool engineChanged = false;
    bool engineRefresh = false;
    std::int64_t recomputeTime = 0;  // seconds since the epoch
};
