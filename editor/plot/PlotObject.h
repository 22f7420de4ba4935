// The plot object of a plot frame: its type, items, ranges, views, camera,
// axes and texts, as stored in the frame's brace property list. Styles,
// colours, ranges, views, the camera and the lights live in typed attribute
// stores: the view store of the plot and one store per item (item 0 holds
// the defaults); the block's keys are read into them and written from them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PlotAttributeValue.h"
#include "PlotTexts.h"

class PropListValue;
class DocumentSlots;

class DocumentContext;
class Element;
class TextRun;

// A document node a plot owns (a variable as mathematics). Copies are
// deep, made with the node's own Clone without a context, so items and
// plots copy as values.
class PlotNode {
public:
    PlotNode();
    explicit PlotNode(std::unique_ptr<Element> node);
    PlotNode(const PlotNode& other);
    PlotNode& operator=(const PlotNode& other);
    PlotNode(PlotNode&& other) noexcept;
    PlotNode& operator=(PlotNode&& other) noexcept;
    ~PlotNode();

    Element* Get() const { return node_.get(); }
    void Reset(std::unique_ptr<Element> node = nullptr);
    // A copy made in context (null: without one); null for no node.
    std::unique_ptr<Element> Copy(DocumentContext* context) const;

private:
    std::unique_ptr<Element> node_;
};

// A LIST node read from TeX text with the tag properties of the reading
// state tags (null: none); an empty text gives an empty list. Null only
// when no list can be made.
std::unique_ptr<Element> ReadPlotNode(const std::string& text, DocumentContext* context, TextRun* tags);
// The plain text of a node: its TeX form without any "$" and "\",
// trimmed; empty for no node.
std::string PlotNodeText(const Element* node);
// The node's TeX form as the property block keeps it; empty for no node
// and an empty one.
std::string PlotNodeTex(const Element* node);

struct PlotItem {
    std::string function;  // the expression's text
    std::string radius;  // tube plots only
    // The expression and radius as mathematics when an operation gave
    // them as nodes; otherwise they are read from the texts when asked,
    // so a block is read without building a node per item.
    PlotNode expression;
    PlotNode radiusNode;
    // An item has an expression when it has a node or a text for it.
    bool HasExpression() const { return expression.Get() != nullptr || !function.empty(); }
    std::uint32_t rangeFlags = 0;  // bits 0-3: X, Y, Z, A ranges set by the user
    // The item's own variable names: x, y, z, animation parameter; and
    // the same variables as mathematics.
    std::array<std::string, 4> variableTexts;
    std::array<PlotNode, 4> variables;
    bool animatedItem = false;  // its own animation parameter is used
    // The item's settings (item 0: the defaults of every item): styles,
    // colours, ranges, grid sizes, animation ...
    PlotAttributeStore store;
    // What the item draws; unset: the plot type's default kind.
    std::optional<PlotItemShape> kind;
};

// The defaults an item takes when its kind changes: grid sizes by axis and
// data ranges by slot (x, y, z, animation parameter), as the plot settings
// give them for the plot type.
struct PlotItemDefaults {
    int gridSizes = 2;  // values without the animation's
    std::array<std::int32_t, 3> gridSize{};
    std::array<NumberValue, 4> ranges;
};

// A colour as the property block writes it: a name of the twelve colour
// choices (for the surface colour, of the shading choices) is that
// choice; a bracketed text a colour list; "#rrggbb" or "0x..." one RGB
// value; any other text one named entry.
void SetPlotColourText(PlotAttributeValue& value, int id, const std::string& text);
// The text of a colour value in the same form; empty for no colour.
std::string PlotColourText(const PlotAttributeValue* value);

// The decimal logarithm of a range bound; empty for a bound that has none.
NumberText PlotLog10Bound(const NumberText& bound);

// The property text of one item value (key and value); empty when the
// attribute has no key or the value no text.
std::string FormatItemAttributeProperty(const PlotAttributeValue& value);

// What the item dialog gives an item: its expression, kind, colour,
// coordinate system and styles (the defaults fill ranges and grid sizes
// a new kind needs).
struct PlotItemSettings {
    int item = 0;
    std::string expression;
    PlotItemShape kind;
    PlotItemDefaults defaults;
    PlotValueList colour;
    PlotCoordinateSystem coordinateSystem;
    int lineStyle = 1, lineWidth = 1, pointStyle = 1, curveStyle = 1, discont = 0;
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
    PlotObject(const PlotObject&) = default;
    PlotObject& operator=(const PlotObject&) = default;
    // Tells the hook (set by whoever keeps plot objects by address, such as
    // the watchers of the plot viewer) that the object goes.
    ~PlotObject();
    static void SetGoneHook(void (*hook)(const PlotObject*));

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
    double currentAnimationTime = 0;
    int plotType = 1;
    int plotTicks = 0;
    bool ticksDisabled = false;
    std::array<int, 3> numTicks{};
    int labelOverrides = 0;
    std::array<std::string, 3> labels;
    PlotFont axesFont;
    bool constrained = false;
    std::uint32_t rangeViewFlags = 0;  // bits 0-3 ranges, 8-10 views
    std::array<std::string, 4> axisNames;  // x, y, z, animation parameter
    bool animationParamGiven = false;
    std::array<std::string, 4> varNames;
    // The plot's variables as mathematics (x, y, z, animation parameter):
    // the defaults of every item's variables.
    std::array<PlotNode, 4> variableNodes;
    // Where new nodes are made (null: without a document).
    DocumentContext* context = nullptr;
    bool snapshotResolutionDefault = true;
    int snapshotResolution = 0;
    std::string viewerFile;
    bool viewerFileIsAlias = false;
    // items[0] holds the settings given before the first "function" key.
    std::vector<PlotItem> items{PlotItem{}};
    std::vector<PlotText> texts;

    int ItemCount() const { return static_cast<int>(items.size()) - 1; }

    // ---- The item list ----
    // Item n from 1; null for 0 and past the end.
    PlotItem* GetItem(int n);
    const PlotItem* GetItem(int n) const;
    // An item without an expression is dropped; others go to the end.
    void AppendItem(PlotItem item);
    // Item n (0 is the first as 1 is); nothing past the end.
    void RemoveItem(int n);
    // New items take the plot type's default kind, the item defaults of
    // the plot settings (document: the document's own lists, null: the
    // program's), a tube plot the radius 0, and then the data ranges of
    // the items before them. The expression: read from TeX text with the
    // tag properties of tags (in context `in`, null: the plot's); a copy
    // of source (an empty list without one); the node itself.
    void AddItemFromText(const std::string& text, DocumentContext* in, TextRun* tags, const DocumentSlots* document = nullptr);
    void AddItemFromSource(const Element* source, DocumentContext* in, const DocumentSlots* document = nullptr);
    void AddItemFromDialog(const Element* source, const DocumentSlots* document);
    void AddItemWithExpression(std::unique_ptr<Element> node, const DocumentSlots* document = nullptr);

    // ---- Item expressions and radii (n = 0 is the first item) ----
    // Copies are the caller's, made in `in` (null: the plot's context);
    // null past the end and, for the radius, when the item has none.
    std::unique_ptr<Element> CopyItemNode(int n, DocumentContext* in = nullptr) const;
    std::unique_ptr<Element> CopyItemRadiusNode(int n, DocumentContext* in = nullptr) const;
    // The item keeps node (null: an empty expression, no radius); its
    // text becomes the node's TeX form.
    void SetItemNode(int n, std::unique_ptr<Element> node);
    void SetItemRadiusNode(int n, std::unique_ptr<Element> node);
    void SetItemRadiusFromText(int n, const std::string& text, TextRun* tags = nullptr);
    // The radius 0.
    void SetItemDefaultRadius(int n);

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
    // The item's record (or the defaults'); made when missing: item 0's
    // from the plot type's animation settings, an item's as a copy of
    // item 0's. Null for a missing item.
    PlotAnimation* GetOrCreateAnimation(int item, const DocumentSlots* document);

    PlotAttributeStore viewStore;

    // ---- Settings by the names of the property block ----
    // Unknown names store 0 for the surface style and mesh, the curve,
    // line and point styles; the others leave the stores alone or, for
    // fill styles and the box settings, keep the text.
    void SetSurfaceStyleByName(int item, const std::string& name);
    void SetSurfaceMeshByName(int item, const std::string& name);
    void SetCurveStyleByName(int item, const std::string& name);
    void SetLineStyleByName(int item, const std::string& name);
    void SetPointStyleByName(int item, const std::string& name);
    void SetShadingByName(int item, const std::string& name);
    void SetPlotStyleByName(int item, const std::string& name);
    void SetFillStyleByName(int item, const std::string& name);
    void SetFillStyle2ByName(int item, const std::string& name);
    void SetApproxIntBoxTypeText(int item, const std::string& text);
    void SetApproxIntShowInfoText(int item, const std::string& text);
    int GetApproxIntShowInfo(int item) const;
    // Texts of an item's settings (empty when there is none).
    std::string GetCurveStyleText(int item) const;
    std::string GetLineStyleText(int item) const;
    std::string GetLineWidthText(int item) const;
    std::string GetPointStyleText(int item) const;
    std::string GetSurfaceColorText(int item) const;
    std::string GetSurfaceStyleText(int item) const;
    std::string GetSurfaceMeshText(int item) const;
    // The dialogs' swatch of the item's colour and the name table it is
    // from (10028 shadings, 10050 colours); 0 when none.
    int GetColorIndex(int item, unsigned& table) const;
    std::string GetShadingName(int item) const;
    std::string GetPlotStyleName(int item) const;

    // ---- View settings ----
    void SetAxesStyle2dByName(const std::string& name);
    void SetAxesStyle3dByName(const std::string& name);
    std::string GetAxesStyleText() const;  // of this plot's kind of axes
    void SetAxesArrows(bool flag);
    bool GetAxesArrows() const;
    void SetGridLines(bool flag);
    bool GetGridLines() const;
    void SetBackgroundColorText(const std::string& text);
    void SetBackgroundColor(const PlotValueList& colour);
    // False when the plot has no background colour of its own (white then).
    bool GetBackgroundColor(PlotValueList& colour) const;
    bool SetLightingIndex(int n);
    bool SetLightingByName(const std::string& name);
    bool SetLightingText(const std::string& text);
    std::string GetLightingText() const;
    // -1 for lights of no built-in scheme, 0 without lighting.
    int GetLightingIndex() const;

    // ---- Camera (3-D plots) ----
    const PlotCamera* GetCamera() const;
    PlotCamera& GetOrCreateCamera();
    void SetTheta(int degrees) { GetOrCreateCamera().SetThetaDegrees(degrees); }
    void SetPhi(int degrees) { GetOrCreateCamera().SetPhiDegrees(degrees); }
    int GetTheta() const;  // 45 without a camera
    int GetPhi() const;
    void SetCameraDistanceText(const std::string& text);
    void SetCameraOrientationText(const std::string& text);
    void SetFocalPointText(const std::string& text);
    bool SetViewingAngleText(const std::string& text);
    bool SetOrientationFixed(bool flag);
    bool SetOrthogonalProjection(bool flag);
    void SetCameraGiven(std::uint32_t bit, bool flag);
    bool IsCameraDistanceGiven() const;
    bool HasCameraSettings() const;

    // ---- Animation ----
    void SetAnimationVisibleBeforeStart(int item, bool flag);
    void SetAnimationVisibleAfterEnd(int item, bool flag);
    void SetAnimationStartTimeText(int item, const std::string& text);
    void SetAnimationEndTimeText(int item, const std::string& text);
    void SetAnimationFrameRateText(int item, const std::string& text);
    // True when the time moved by more than 0.1.
    bool SetCurrentAnimationTime(double t);

    // ---- Discontinuities (attribute 58: bit 1, and bits 2 and 4) ----
    int GetDiscont(int item) const;
    bool IsDiscontHandled(int item) const;
    // Answers the old flags (0 when the value is new).
    int SetDiscontFlags(int item, int flags);

    // ---- Item variables and flags ----
    // Slot 1-4 of an existing item n >= 1.
    void SetItemText(int item, int slot, const std::string& text);
    // The item's own text of slot 0-3; empty otherwise.
    std::string GetItemVariableText(int item, int slot) const;
    // The item's own text, else the plot's axis name; trimmed.
    std::string GetItemText(int item, int slot) const;
    // Axis names 0-2 for slots 1-3; trimmed.
    std::string GetPlotVariableText(int slot) const;
    // Item 0: the low four bits of rangeViewFlags.
    std::uint32_t GetItemRangeFlags(int item) const;
    std::uint32_t SetItemRangeFlags(int item, std::uint32_t set, std::uint32_t clear);
    bool IsItemAnimated(int item) const;
    void SetItemAnimated(int item, bool flag);
    // The animation parameter's text of an animated kind; empty otherwise.
    std::string ItemAnimationText(int item) const;

    // ---- Variable nodes ----
    // Slots 0-3 are x, y, z and the animation parameter; the nodes are
    // read from TeX text with the tag properties of the reading state
    // tags (null: none) in the plot's context. Copies are the caller's.
    // Item n >= 1, slot 0-4 (4 is slot 0).
    void SetItemVariableNodeFromText(int item, int slot, const std::string& text, TextRun* tags = nullptr);
    // Item n >= 1, slot 0-3 (4 and others: null).
    std::unique_ptr<Element> CopyItemVariableNode(int item, int slot) const;
    // The item's node when it has a non-empty one, else the plot's.
    std::unique_ptr<Element> GetVariableNode(int item, int slot) const;
    std::string GetVariableText(int item, int slot) const;
    // order[k] names the slot that takes slot k's text and node (all at
    // once); then the axis names are taken from the items again, also
    // when the item does not exist.
    void PermuteItemVariables(int item, const std::array<int, 4>& order);
    // The plot's node of slot 0-3, copied in context (null: the plot's).
    std::unique_ptr<Element> CopyPlotVariableNode(int slot, DocumentContext* in = nullptr) const;
    void SetPlotVariableNodeFromText(int slot, const std::string& text, TextRun* tags = nullptr);
    // A copy of node (null clears); the caller keeps node.
    void SetPlotVariableNode(int slot, const Element* node);
    // The first item that names a slot gives the plot its axis name and
    // variable node: x and y, z for 3-D plots, the animation parameter
    // when animated; parametric images name only the animation parameter.
    void UpdateAxisNamesFromItems();

    // ---- Item colours and grids for drawing and dialogs ----
    // The item's colour attribute as a shading of code 1-5 with the given
    // colours; an existing value is changed in place. Existing items only.
    void SetItemShading(int item, int code, const std::uint32_t* rgb, int count);
    // RGB values and fractions of the item's colour (or of attribute id).
    int GetItemColorValues(int item, std::uint32_t* rgb, int capacity) const;
    int GetItemColorComponents(int item, int capacity, double* red, double* green, double* blue) const;
    bool GetItemFirstColor(int item, std::uint32_t& rgb) const;
    bool GetItemAttributeFirstColor(int item, int id, std::uint32_t& rgb) const;
    int GetFillColorAttributeId(int item) const;
    int GetFillColor2AttributeId(int item) const;
    int GetBarBoxType(int item) const;
    // One grid size (axis 0-2); null beyond the list.
    const std::int32_t* GetGridSizeAt(int item, int axis) const;
    const std::int32_t* GetPtsPerImageCurve(int item, int& count) const;

    // ---- What the engine plot writers ask ----
    // The scene attributes to ask for, ending with 67.
    void SceneAttributeIds(std::vector<int>& ids) const;
    // True when out was given the value of the scene attribute.
    bool GetSceneAttribute(int id, PlotAttributeValue& out) const;
    bool CollectSceneAttributes(const std::vector<int>& ids, PlotAttributeStore& store) const;
    // The object attributes of an item to ask for, ending with 67.
    void ObjectAttributeIds(std::vector<int>& ids, int item) const;
    // The item's value, else the defaults', else the scene's; false for an
    // attribute that does not apply to the item and for a missing item.
    // Item 0 without a value of its own answers true with out untouched.
    bool GetObjectAttribute(int item, int id, PlotAttributeValue& out) const;
    bool CollectObjectAttributes(int item, const std::vector<int>& ids, PlotAttributeStore& store) const;
    // Drops from the store what does not apply to the item's kind.
    void PruneInapplicable(int item, PlotAttributeStore& store) const;
    // The item dialog's settings, for an existing item.
    void ApplyItemSettings(const PlotItemSettings& settings);

    // ---- Ranges and views ----
    // Slots 0-3 data ranges of an item (0: the defaults), 4-6 view ranges.
    const NumberValue* FindRange(int slot, int item) const;
    // The item's range, else the defaults'; a missing data range may come
    // from a user-fixed view. Converted to or from logarithms as asked.
    bool GetRange(int slot, int item, NumberValue& out, bool wantLog) const;
    bool SetRange(int slot, int item, const NumberValue& range, bool valueIsLog);
    bool SetRangeText(int slot, int item, const std::string& lower, const std::string& upper, bool valueIsLog);
    // Bounds with at most 16 digits: "a..b" (separator 1) or "a, b";
    // empty unless both are set.
    std::string FormatRange(int slot, int item, int separator, bool wantLog) const;
    std::string GetRangeLowerText(int slot, int item, int digits, bool wantLog) const;
    std::string GetRangeUpperText(int slot, int item, int digits, bool wantLog) const;
    bool UsesViewRanges() const;
    std::uint32_t DataRangeMask() const;
    // Makes the ranges of an axis usable on a logarithmic scale.
    void MakeRangeLogSafe(int axis);
    // Every data range the item `from` has is given to `to`; true when it
    // has all four. Nothing for item 0 or the same item.
    bool CopyItemRanges(int to, int from);
    // A new item takes the ranges of the items before it, the nearest
    // one with all four winning.
    void InheritItemRanges(int newItem);
    // Logarithmic axes without a view take their data range as the view;
    // answers the number of view axes.
    int FillLogViewRanges();
    // The data ranges of the items follow the views the user fixed, and
    // the views widen to hold data ranges the user fixed.
    void SyncItemAndViewRanges(bool force);
    // One bound of a range from its plain text; a missing range is made
    // one unit wide.
    bool SetRangeBound(int slot, int item, const std::string& text, bool upper);


    // The snapshot resolution of the plot defaults, marked as the default.
    void LoadDefaultSnapshotResolution(const DocumentSlots* document);
    // Surface colours kept as a shading code (a list choice) become that
    // shading in the first two colours of the 3-D plot settings' surface
    // colour; without two colours there the code stays. A plot without a
    // snapshot resolution takes the default one.
    void ConvertShadingCodes(const DocumentSlots* document);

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
    int GetEngineHandle(int kind) const;  // -1 when none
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
    // the last engine), as 16.16 fractions in the order left, top, right,
    // bottom: left and right of the width, top and bottom of the height.
    void GetDefaultRect(std::int32_t out[4], int kind) const;
    void MarkEngineRefresh() { engineRefresh = true; }

    std::vector<EngineHandleEntry> engineHandles;
    int engineMarker = 0;
    // The running engine that last failed to make the plot again: the
    // picture keeps its maker (the engine whose margins it has), and the
    // plot is not tried again at every paint until its settings change.
    int failedEngine = plotengine::kNone;
    bool engineChanged = false;
    bool engineRefresh = false;
    std::int64_t recomputeTime = 0;  // seconds since the epoch
};
