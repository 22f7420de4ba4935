// The plot's settings as the property block and the dialogs name them:
// setters from names and texts, the texts of item settings, the view
// settings (axes, gridlines, background, lighting), the camera, the
// animation texts and the discontinuity flags.
#include <cmath>
#include <cstdlib>

#include "BracketList.h"
#include "PlotNames.h"
#include "PlotObject.h"
#include "PlotStrings.h"

using namespace plotattr;
using plottext::TrimCopy;

namespace {

// These ids key the view store: each is given to Slot or Find and again to the value's setter, and
// the two must agree. Axes style and arrows have separate ids for plane and 3-D plots, so a
// setting made for one is not seen by the other.
constexpr int kBackgroundColor = 14, kGridLines = 24, kAxesArrows2d = 27, kAxesStyle2d = 28, kAxesArrows3d = 34, kAxesStyle3d = 35,
              kCamera = 40, kLighting = 41;

// Gives the first choice a value holds, or -1 when the value is null or has no choices. The -1 can
// go straight into PlotNameText, which answers a negative position with an empty text.
int ChoiceOf(const PlotAttributeValue* v)
{
    int n = 0;
    const std::int32_t* p = v != nullptr ? v->GetChoices(n) : nullptr;
    return n > 0 ? *p : -1;
}

// The text of a value (Algorithm of the value writers): a choice is its
// name in the table, a text is itself, other kinds give their own text.
std::string ValueText(const PlotAttributeValue* v, unsigned table)
{
    if (v == nullptr) return {};
    if (v->Kind() == plotvalue::kList) return PlotNameText(table, ChoiceOf(v));
    std::string out;
    v->GetText(out);
    return out;
}

// strtod reads the leading number and ignores what follows, so "2.5abc" gives 2.5, and a text
// without a number gives 0 with no sign of failure. The decimal point it expects follows the C
// locale.
double TextToDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Reads from the start of the text and drops the end position, so whatever follows the triple goes
// unnoticed here. Callers use the result only when this returns true.
bool ReadTriple(const std::string& text, PlotXYZ& out)
{
    std::size_t position = 0;
    return ParseTriple(text, position, out[0], out[1], out[2]);
}

}  // namespace

// ---- Item settings by name ----

void PlotObject::SetSurfaceStyleByName(int item, const std::string& name)
{
    // An unknown name comes back from the table as -1, and max turns that into 0, so a bad name
    // sets choice 0 instead of keeping the old setting. The mesh, curve style and line style
    // setters below follow the same rule.
    SetSurfaceStyle(item, std::max(0, PlotNameValue(plotnames::kSurfaceStyles, name)));
}

void PlotObject::SetSurfaceMeshByName(int item, const std::string& name)
{
    SetSurfaceMesh(item, std::max(0, PlotNameValue(plotnames::kSurfaceMeshes, name)));
}

void PlotObject::SetCurveStyleByName(int item, const std::string& name)
{
    SetCurveStyle(item, std::max(0, PlotNameValue(plotnames::kCurveStyles, name)));
}

void PlotObject::SetLineStyleByName(int item, const std::string& name)
{
    SetLineStyle(item, std::max(0, PlotNameValue(plotnames::kLineStyles, name)));
}

void PlotObject::SetPointStyleByName(int item, const std::string& name)
{
    // Two tables are tried in turn: the point styles, whose position is the style itself, then the
    // symbol list, whose position has to be converted to a style first. A name in neither gives
    // style 0.
    int style = PlotNameValue(plotnames::kPointStyles, name);
    if (style < 0) {
        const int position = PlotNameValue(plotnames::kPointSymbolList, name);
        style = position < 0 ? 0 : PointStyleFromListPosition(position);
    }
    SetPointStyle(item, style);
}

void PlotObject::SetShadingByName(int item, const std::string& name)
{
    // A name from the shading list goes through CheckShadingCode to become a surface colour
    // choice, while a name from the surface colours already is one. When neither table has the
    // name the item keeps its colour, unlike the style setters above, which fall back to 0.
    int code = PlotNameValue(plotnames::kShadingList, name);
    if (code >= 0) code = CheckShadingCode(code);
    else code = PlotNameValue(plotnames::kSurfaceColours, name);
    if (code >= 0) SetItemChoice(item, kSurfaceColor, code);
}

void PlotObject::SetPlotStyleByName(int item, const std::string& name)
{
    const int code = PlotNameValue(plotnames::kPlotStyles, name);
    // An unknown name (-1) sets style 0, but a table position above 8 is ignored and leaves the
    // style as it was. GetPlotStyleName uses the same upper bound of 8.
    if (code <= 8) SetPlotStyleIndex(item, code < 0 ? 0 : code);
}

namespace {
// A name of the table sets the choice; another text is kept as text.
void SetChoiceOrText(PlotAttributeStore& store, int id, unsigned table, const std::string& text)
{
    // The value's kind depends on the text given, so readers of these attributes must handle both
    // a choice and a free text, as GetApproxIntShowInfo does.
    const int position = PlotNameValue(table, text);
    if (position >= 0) store.Slot(id).SetInteger(id, position);
    else store.Slot(id).SetText(id, text);
}
}  // namespace

void PlotObject::SetFillStyleByName(int item, const std::string& name)
{
    // StoreOrDefaults picks the store that is written to, and SetChoiceOrText then changes that
    // store directly. The three setters after this one work the same way with their own attribute
    // and table.
    SetChoiceOrText(StoreOrDefaults(item), kFillStyle, plotnames::kFillStyles, name);
}

void PlotObject::SetFillStyle2ByName(int item, const std::string& name)
{
    SetChoiceOrText(StoreOrDefaults(item), kFillStyle2, plotnames::kFillStyles, name);
}

void PlotObject::SetApproxIntBoxTypeText(int item, const std::string& text)
{
    SetChoiceOrText(StoreOrDefaults(item), kApproxIntBoxType, plotnames::kBoxTypes, text);
}

void PlotObject::SetApproxIntShowInfoText(int item, const std::string& text)
{
    SetChoiceOrText(StoreOrDefaults(item), kApproxIntShowInfo, plotnames::kBoxInfo, text);
}

// Reads back what SetApproxIntShowInfoText stored: a choice gives its position, and a text is
// parsed as a number. A missing value or one without a text gives 1, but a text that is no number
// gives 0 through strtol.
int PlotObject::GetApproxIntShowInfo(int item) const
{
    const PlotAttributeValue* v = FindItemAttribute(item, kApproxIntShowInfo);
    if (v == nullptr) return 1;
    if (v->Kind() == plotvalue::kList) return ChoiceOf(v);
    std::string text;
    if (!v->GetText(text)) return 1;
    // The prefix decides the base, and it is skipped before parsing: "0x1F" is read as "1F" in
    // base 16 and gives 31. Everything else is read in base 10, so a leading zero does not mean
    // octal and "010" gives 10.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    return static_cast<int>(std::strtol(text.c_str() + (hex ? 2 : 0), nullptr, hex ? 16 : 10));
}

// ---- Texts of item settings ----

std::string PlotObject::GetCurveStyleText(int item) const
{
    return ValueText(FindItemAttributeFallback(item, kCurveStyle), plotnames::kCurveStyles);
}

std::string PlotObject::GetLineStyleText(int item) const
{
    // A choice is named from GetLineStyle rather than from the stored position, so the text can
    // differ from what the raw choice would give. Null and other kinds of value go through
    // ValueText.
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kLineStyle);
    // A choice by the style it is drawn with.
    if (v != nullptr && v->Kind() == plotvalue::kList) return PlotNameText(plotnames::kLineStyles, GetLineStyle(item));
    return ValueText(v, plotnames::kLineStyles);
}

std::string PlotObject::GetLineWidthText(int item) const
{
    // A choice by its name, else (or for a number) the decimal value.
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kLineWidth);
    int n = 0;
    const std::int32_t* p = v != nullptr ? v->GetNumbers(n) : nullptr;
    // n stays 0 for a null value and for one without numbers. ValueText then answers null with an
    // empty text and a stored text with itself; no width table is needed for either.
    if (n == 0) return ValueText(v, 0);
    const std::string name = v->Kind() == plotvalue::kList ? PlotNameText(plotnames::kLineWidths, *p) : std::string();
    // A choice that the width table has no name for is written as its number, so the result is not
    // empty here.
    return name.empty() ? std::to_string(*p) : name;
}

std::string PlotObject::GetPointStyleText(int item) const
{
    return ValueText(FindItemAttributeFallback(item, kPointStyle), plotnames::kPointStyles);
}

std::string PlotObject::GetSurfaceStyleText(int item) const
{
    return ValueText(FindItemAttributeFallback(item, kSurfaceStyle), plotnames::kSurfaceStyles);
}

std::string PlotObject::GetSurfaceMeshText(int item) const
{
    return ValueText(FindItemAttributeFallback(item, kSurfaceMesh), plotnames::kSurfaceMeshes);
}

std::string PlotObject::GetSurfaceColorText(int item) const
{
    // The surface colour is looked up first and the curve colour stands in when there is none.
    // PlotColourText chooses its name table by the attribute id of the value found, so the
    // fallback is named from the ordinary colours.
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kSurfaceColor);
    if (v == nullptr) v = FindItemAttributeFallback(item, kCurveColor);
    return PlotColourText(v);
}

// The returned index has a meaning only together with the table set here, which is filled in
// before any return. A missing value or an empty choice gives 0; an explicit colour is turned into
// an index by ColourSwatch.
int PlotObject::GetColorIndex(int item, unsigned& table) const
{
    const int id = ColourAttributeOf(item);
    table = id == kSurfaceColor ? plotnames::kSurfaceColours : plotnames::kColours;
    const PlotAttributeValue* v = FindItemAttributeFallback(item, id);
    if (v == nullptr) return 0;
    if (v->Kind() == plotvalue::kList) return std::max(0, ChoiceOf(v));
    return ColourSwatch(id, v->GetColour());
}

std::string PlotObject::GetShadingName(int item) const
{
    unsigned table = 0;
    const int index = GetColorIndex(item, table);
    // Only a surface colour index above 0 is named from the shading list, after CheckShadingCode
    // has converted it. Index 0, and any index of another colour attribute, is named from the
    // ordinary colours.
    if (index > 0 && table == plotnames::kSurfaceColours) return PlotNameText(plotnames::kShadingList, CheckShadingCode(index));
    return PlotNameText(plotnames::kColours, index);
}

std::string PlotObject::GetPlotStyleName(int item) const
{
    int code = GetPlotStyleIndex(item);
    // A curve item reports its curve style (1 lines, 2 points); its name is
    // the one that sets that style again.
    if (ItemStyleAttributeId() == kCurveStyle && (code == 1 || code == 2)) code = code == 1 ? 8 : 7;
    // Codes outside 0 to 8 give an empty text, since SetPlotStyleByName would not set them back.
    return code >= 0 && code <= 8 ? PlotNameText(plotnames::kPlotStyles, code) : std::string();
}

// ---- View settings ----

namespace {
// The axes style from its table, else from the dialogs' list converted.
int AxesStyleFromName(unsigned table, const std::string& name)
{
    // Returns -1 when neither list has the name, which the two setters below take as a request to
    // change nothing. Positions of the dialogs' list count differently, hence the conversion.
    const int style = PlotNameValue(table, name);
    if (style >= 0) return style;
    const int position = PlotNameValue(plotnames::kAxesStyleList, name);
    return position < 0 ? -1 : AxesStyleFromListPosition(position);
}
}  // namespace

void PlotObject::SetAxesStyle2dByName(const std::string& name)
{
    // A 3-D plot ignores this call, just as a plane plot ignores the 3-D setter below. The plot
    // type must therefore be set before the axes style is given by name.
    const int style = IsPlane() ? AxesStyleFromName(plotnames::kAxesStyles2d, name) : -1;
    if (style >= 0) viewStore.Slot(kAxesStyle2d).SetInteger(kAxesStyle2d, style);
}

void PlotObject::SetAxesStyle3dByName(const std::string& name)
{
    const int style = IsPlane() ? -1 : AxesStyleFromName(plotnames::kAxesStyles3d, name);
    if (style >= 0) viewStore.Slot(kAxesStyle3d).SetInteger(kAxesStyle3d, style);
}

std::string PlotObject::GetAxesStyleText() const
{
    return IsPlane() ? ValueText(viewStore.Find(kAxesStyle2d), plotnames::kAxesStyles2d)
                     : ValueText(viewStore.Find(kAxesStyle3d), plotnames::kAxesStyles3d);
}

void PlotObject::SetAxesArrows(bool flag)
{
    // The flag is kept under the id of the plot's present dimension. After a change between plane
    // and 3-D, GetAxesArrows looks at the other id and does not find what was set here.
    const int id = IsPlane() ? kAxesArrows2d : kAxesArrows3d;
    viewStore.Slot(id).SetFlag(id, flag);
}

bool PlotObject::GetAxesArrows() const
{
    bool flag = false;
    const PlotAttributeValue* v = viewStore.Find(IsPlane() ? kAxesArrows2d : kAxesArrows3d);
    // A missing value and a value that is not a flag both read as false, the same as a stored
    // false.
    return v != nullptr && v->GetFlag(flag) && flag;
}

void PlotObject::SetGridLines(bool flag) { viewStore.Slot(kGridLines).SetFlag(kGridLines, flag); }

bool PlotObject::GetGridLines() const
{
    bool flag = false;
    const PlotAttributeValue* v = viewStore.Find(kGridLines);
    return v != nullptr && v->GetFlag(flag) && flag;
}

void PlotObject::SetBackgroundColorText(const std::string& text)
{
    // The background id is not the surface colour id, so SetPlotColourText looks the name up among
    // the ordinary colours only.
    SetPlotColourText(viewStore.Slot(kBackgroundColor), kBackgroundColor, text);
}

void PlotObject::SetBackgroundColor(const PlotValueList& colour) { viewStore.Slot(kBackgroundColor).SetColour(kBackgroundColor, colour); }

// False has two forms: without a stored value the output becomes white, but with a value that
// holds no colour the output is left untouched. Callers that use the colour after false should
// give it a starting value.
bool PlotObject::GetBackgroundColor(PlotValueList& colour) const
{
    const PlotAttributeValue* v = viewStore.Find(kBackgroundColor);
    if (v == nullptr) {
        colour = PlotValueList::FromRGB(0xFFFFFF);
        return false;
    }
    const PlotValueList* held = v->GetColour();
    if (held == nullptr) return false;
    colour = *held;
    return true;
}

bool PlotObject::SetLightingIndex(int n)
{
    // LightingSchemeByIndex answers an index outside 0 to 5 with scheme 0, so the pointer can be
    // used at once. An index of 9 therefore stores the lights of scheme 0 and returns false.
    const PlotLights* scheme = LightingSchemeByIndex(n);
    viewStore.Slot(kLighting).SetList(kLighting, plotvalue::kLights, scheme->data(), static_cast<int>(scheme->size()));
    return n >= 0 && n <= 5;
}

bool PlotObject::SetLightingByName(const std::string& name)
{
    // Here the lookup can return null, and scheme 0 replaces it before its lights are stored. The
    // return value tells the caller that the name was unknown, though the lighting has been
    // changed all the same.
    const PlotLights* scheme = LightingSchemeByName(name);
    const bool known = scheme != nullptr;
    if (!known) scheme = LightingSchemeByIndex(0);
    viewStore.Slot(kLighting).SetList(kLighting, plotvalue::kLights, scheme->data(), static_cast<int>(scheme->size()));
    return known;
}

bool PlotObject::SetLightingText(const std::string& text) { return viewStore.Slot(kLighting).SetLighting(kLighting, text); }

std::string PlotObject::GetLightingText() const
{
    const PlotAttributeValue* v = viewStore.Find(kLighting);
    std::string name;
    if (v != nullptr) {
        int n = 0;
        const PlotLight* p = v->GetLights(n);
        // The store holds lights and no scheme name, so the name is found by comparing the lights
        // with the schemes. Lights that match no scheme give an empty text, while a plot with no
        // lighting value at all reports the name of scheme 0.
        if (n > 0) name = LightingSchemeNameOf(PlotLights(p, p + n));
    }
    return v == nullptr ? BuiltInLightingSchemeName(0) : name;
}

int PlotObject::GetLightingIndex() const
{
    const PlotAttributeValue* v = viewStore.Find(kLighting);
    return v == nullptr ? 0 : v->GetLightingSchemeIndex();
}

// ---- Camera ----

const PlotCamera* PlotObject::GetCamera() const
{
    const PlotAttributeValue* v = viewStore.Find(kCamera);
    int n = 0;
    const PlotCamera* c = v != nullptr ? v->GetCameras(n) : nullptr;
    return n > 0 ? c : nullptr;
}

// Every camera setter below goes through here and edits the returned camera in place. The first
// such call gives the plot a default camera, even if the setter then finds nothing to change.
PlotCamera& PlotObject::GetOrCreateCamera()
{
    PlotAttributeValue& v = viewStore.Slot(kCamera);
    if (PlotCamera* c = v.GetCamera()) return *c;
    return v.SetDefaultCamera(kCamera);
}

int PlotObject::GetTheta() const
{
    const PlotCamera* c = GetCamera();
    // 45 degrees is the answer for a plot without a stored camera, for theta here and for phi
    // below.
    return c != nullptr ? c->GetThetaDegrees() : 45;
}

int PlotObject::GetPhi() const
{
    const PlotCamera* c = GetCamera();
    return c != nullptr ? c->GetPhiDegrees() : 45;
}

void PlotObject::SetCameraDistanceText(const std::string& text) { GetOrCreateCamera().SetDistance(TextToDouble(text)); }

void PlotObject::SetCameraOrientationText(const std::string& text)
{
    // The camera is obtained before the text is read, so a text that is no triple still leaves a
    // default camera behind, with its up vector unchanged. The vector is taken in the camera's
    // current coordinate system; the focal point below is handled alike.
    PlotCamera& camera = GetOrCreateCamera();
    PlotXYZ p{};
    if (ReadTriple(text, p)) camera.SetUpVector(p, camera.System());
}

void PlotObject::SetFocalPointText(const std::string& text)
{
    PlotCamera& camera = GetOrCreateCamera();
    PlotXYZ p{};
    if (ReadTriple(text, p)) camera.SetFocalPoint(p, camera.System());
}

bool PlotObject::SetViewingAngleText(const std::string& text)
{
    PlotCamera& camera = GetOrCreateCamera();
    const double angle = TextToDouble(text);
    // The comparison has to come before the assignment, or it would compare the new angle with
    // itself. The new angle is stored even when the difference is too small to count as a change.
    const bool changed = camera.ViewingAngleDiffers(angle);
    camera.viewingAngle = angle;
    return changed;
}

bool PlotObject::SetOrientationFixed(bool flag)
{
    PlotCamera& camera = GetOrCreateCamera();
    const bool changed = camera.orientationFixed != flag;
    camera.orientationFixed = flag;
    return changed;
}

bool PlotObject::SetOrthogonalProjection(bool flag)
{
    PlotCamera& camera = GetOrCreateCamera();
    const bool changed = camera.orthogonalProjection != flag;
    camera.orthogonalProjection = flag;
    return changed;
}

void PlotObject::SetCameraGiven(std::uint32_t bit, bool flag)
{
    PlotCamera& camera = GetOrCreateCamera();
    // Sets or clears the given bit and keeps the others. The mask records which camera settings
    // were given explicitly, and IsCameraDistanceGiven and HasCameraSettings read it.
    camera.givenMask = flag ? camera.givenMask | bit : camera.givenMask & ~bit;
}

bool PlotObject::IsCameraDistanceGiven() const
{
    const PlotCamera* c = GetCamera();
    return c != nullptr && (c->givenMask & PlotCamera::kDistanceGiven) != 0;
}

bool PlotObject::HasCameraSettings() const
{
    const PlotCamera* c = GetCamera();
    // A stored camera is not enough, since the setters create one on demand; at least one bit must
    // have been set through the mask.
    return c != nullptr && c->givenMask != 0;
}

// ---- Animation ----

void PlotObject::SetAnimationVisibleBeforeStart(int item, bool flag)
{
    // An item for which AnimationRecord gives null is passed over silently, here and in the
    // setters for the end and the frame rate.
    if (PlotAnimation* a = AnimationRecord(item)) a->visibleBeforeStart = flag;
}

void PlotObject::SetAnimationVisibleAfterEnd(int item, bool flag)
{
    if (PlotAnimation* a = AnimationRecord(item)) a->visibleAfterEnd = flag;
}

void PlotObject::SetAnimationStartTimeText(int item, const std::string& text) { SetAnimationStartTime(item, TextToDouble(text)); }
void PlotObject::SetAnimationEndTimeText(int item, const std::string& text) { SetAnimationEndTime(item, TextToDouble(text)); }

void PlotObject::SetAnimationFrameRateText(int item, const std::string& text)
{
    if (PlotAnimation* a = AnimationRecord(item)) a->framesPerSecond = TextToDouble(text);
}

bool PlotObject::SetCurrentAnimationTime(double t)
{
    // The new time is compared with the one stored by the last call, and it is stored whatever the
    // result. Small steps do not add up: going 1.00, 1.05, 1.10 returns false each time, and going
    // from 1.0 to 1.2 returns true.
    const bool moved = std::fabs(t - currentAnimationTime) > 0.1;
    currentAnimationTime = t;
    return moved;
}

// ---- Discontinuities ----

int PlotObject::GetDiscont(int item) const
{
    // Without a number the result is 0, that is, no flags set.
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kDiscont);
    int n = 0;
    const std::int32_t* p = v != nullptr ? v->GetNumbers(n) : nullptr;
    return n > 0 ? *p : 0;
}

bool PlotObject::IsDiscontHandled(int item) const
{
    const int d = GetDiscont(item);
    // Bit 4 counts in any combination, but 1 counts only when it stands alone: 1, 4 and 5 are
    // handled, while 2 and 3 are not.
    return (d & 4) != 0 || d == 1;
}

// Merges new flags into the stored ones and returns the old value, or 0 when there was none. If
// bits 2 or 4 are given they replace the old pair and keep bit 1: old 1 with flags 4 gives 5. If
// neither is given the old pair stays: old 5 with flags 0 gives 4.
int PlotObject::SetDiscontFlags(int item, int flags)
{
    const int g = flags & 6;
    PlotAttributeValue* v = StoreOrDefaults(item).Find(kDiscont);
    int n = 0;
    std::int32_t* p = v != nullptr ? v->GetNumbers(n) : nullptr;
    if (n > 0) {
        const int old = *p;
        *p = g != 0 ? (old & 1) | g : flags | (old & 6);
        return old;
    }
    // With nothing stored yet there is nothing to merge, and bits 2 and 4 again take precedence:
    // flags 5 are stored as 4, flags 1 as 1.
    if (PlotAttributeStore* s = ItemStore(item)) s->Slot(kDiscont).SetNumber(kDiscont, g != 0 ? g : flags);
    return 0;
}

// ---- Colour texts ----

void SetPlotColourText(PlotAttributeValue& value, int id, const std::string& text)
{
    // Names are tried before any other form, and a surface colour searches its own table before
    // the ordinary one. A match is stored as a choice, not as a colour.
    int choice = id == kSurfaceColor ? PlotNameValue(plotnames::kSurfaceColours, text) : -1;
    if (choice < 0) choice = PlotNameValue(plotnames::kColours, text);
    if (choice >= 0) {
        value.SetInteger(id, choice);
        return;
    }
    // No text is no entry: black, as a colour list without entries reads
    // (a name entry without a name would be written and read as that).
    if (plottext::Trim(text).empty()) {
        value.SetColourText(id, "[flat::]");
        return;
    }
    // "#rrggbb" is the RGB value 0x00rrggbb.
    if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        // The zero byte in front fills the value up to eight digits: "#1a2b3c" becomes
        // "0x001a2b3c". A text with a wrong length or a non-hex digit does not get here and is
        // treated as a name below.
        value.SetColourText(id, "0x00" + text.substr(1));
        return;
    }
    // A colour's name cannot carry the list form's separators: a name read
    // with them would be written as a list that reads otherwise.
    if (text.front() == '[') {
        // The separators belong to the list form, so the text must pass unchanged. Reading the
        // first character needs no check, because empty and blank texts have returned above.
        value.SetColourText(id, text);
        return;
    }
    std::string name = text;
    // Dropping the separators turns "dark:red" into "darkred", which can be written inside a list
    // and read back as one name.
    std::erase_if(name, [](char c) { return c == ':' || c == '[' || c == ']'; });
    value.SetColourText(id, name);
}

std::string PlotColourText(const PlotAttributeValue* value)
{
    if (value == nullptr) return {};
    // The forms are tried in the order choice, colour list, plain text. A choice needs the value's
    // attribute id, because the same position has different names in the two tables.
    if (value->Kind() == plotvalue::kList)
        return PlotNameText(value->AttributeId() == kSurfaceColor ? plotnames::kSurfaceColours : plotnames::kColours, ChoiceOf(value));
    if (const PlotValueList* colour = value->GetColour()) return colour->ToText();
    std::string out;
    value->GetText(out);
    return out;
}

// ---- Item variables and flags ----


void PlotObject::SetItemText(int item, int slot, const std::string& text)
{
    // Slots are counted from 1 here but from 0 in GetItemVariableText and GetItemText, so a text
    // set in slot 1 is read from slot 0. Items count from 1 in all three and index the items
    // directly.
    if (item >= 1 && item <= ItemCount() && slot >= 1 && slot <= 4)
        items[static_cast<std::size_t>(item)].variableTexts[static_cast<std::size_t>(slot - 1)] = text;
}

std::string PlotObject::GetItemVariableText(int item, int slot) const
{
    if (item < 1 || item > ItemCount() || slot < 0 || slot > 3) return {};
    return items[static_cast<std::size_t>(item)].variableTexts[static_cast<std::size_t>(slot)];
}

std::string PlotObject::GetItemText(int item, int slot) const
{
    std::string text;
    if (item >= 1 && item <= ItemCount() && slot >= 0 && slot <= 3)
        text = items[static_cast<std::size_t>(item)].variableTexts[static_cast<std::size_t>(slot)];
    // An item without its own text takes the plot's axis name for the slot. The test is made
    // before trimming, so a text of blanks counts as given and comes back empty rather than as the
    // axis name.
    if (text.empty() && slot >= 0 && slot <= 3) text = axisNames[static_cast<std::size_t>(slot)];
    return TrimCopy(text);
}

std::string PlotObject::GetPlotVariableText(int slot) const
{
    // Slots run from 1 to 3 here and map to axis names 0 to 2, unlike in GetItemText.
    return slot >= 1 && slot <= 3 ? TrimCopy(axisNames[static_cast<std::size_t>(slot - 1)]) : std::string();
}

std::uint32_t PlotObject::GetItemRangeFlags(int item) const
{
    // Item 0 stands for the plot itself, whose range flags share a word with other view flags and
    // take up its low four bits.
    if (item == 0) return rangeViewFlags & 0xFu;
    return item >= 1 && item <= ItemCount() ? items[static_cast<std::size_t>(item)].rangeFlags : 0;
}

std::uint32_t PlotObject::SetItemRangeFlags(int item, std::uint32_t set, std::uint32_t clear)
{
    if (item == 0) {
        // Bits to set win over bits to clear, and the upper bits of the word are kept. With view
        // flags 0x35, set 0x2 and clear 0x1 the low part becomes 0x6, the word 0x36, and 0x6 is
        // returned.
        const std::uint32_t low = (set & 0xFu) | (rangeViewFlags & 0xFu & ~clear);
        rangeViewFlags = (rangeViewFlags & ~0xFu) | low;
        return low;
    }
    if (item < 1 || item > ItemCount()) return 0;
    std::uint32_t& flags = items[static_cast<std::size_t>(item)].rangeFlags;
    flags = set | (flags & ~clear);
    return flags;
}

std::string PlotObject::ItemAnimationText(int item) const
{
    // The fourth variable text holds the animation text, but it counts only for item kinds marked
    // as animated; others give an empty text whatever is stored.
    if (item < 1 || item > ItemCount() || !GetItemKind(item).animated) return {};
    return items[static_cast<std::size_t>(item)].variableTexts[3];
}

bool PlotObject::IsItemAnimated(int item) const
{
    // The item's own flag needs a non-empty animation text to count. Otherwise the plot-wide
    // setting decides, so an item whose flag is off can still be reported as animated.
    if (item >= 1 && item <= ItemCount() && items[static_cast<std::size_t>(item)].animatedItem && !ItemAnimationText(item).empty())
        return true;
    return animationParamGiven;
}

void PlotObject::SetItemAnimated(int item, bool flag)
{
    if (item >= 1 && item <= ItemCount()) items[static_cast<std::size_t>(item)].animatedItem = flag;
}

// ---- Item colours and grids ----

void PlotObject::SetItemShading(int item, int code, const std::uint32_t* rgb, int count)
{
    if (PlotAttributeStore* s = ItemStore(item)) {
        // The attribute that holds an item's colour depends on the item, so writers and readers
        // alike ask ColourAttributeOf for it.
        const int id = ColourAttributeOf(item);
        s->Slot(id).SetShading(id, code, rgb, count);
    }
}

int PlotObject::GetItemColorValues(int item, std::uint32_t* rgb, int capacity) const
{
    const PlotAttributeValue* v = FindItemAttributeFallback(item, ColourAttributeOf(item));
    const PlotValueList* colour = v != nullptr ? v->GetColour() : nullptr;
    // An item whose colour is missing or is not held as a colour list gives 0, and the caller's
    // array is not written.
    return colour != nullptr ? colour->GetRGBs(rgb, capacity) : 0;
}

int PlotObject::GetItemColorComponents(int item, int capacity, double* red, double* green, double* blue) const
{
    const PlotAttributeValue* v = FindItemAttributeFallback(item, ColourAttributeOf(item));
    const PlotValueList* colour = v != nullptr ? v->GetColour() : nullptr;
    return colour != nullptr ? colour->GetComponents(capacity, red, green, blue) : 0;
}

bool PlotObject::GetItemAttributeFirstColor(int item, int id, std::uint32_t& rgb) const
{
    const PlotAttributeValue* v = FindItemAttributeFallback(item, id);
    const PlotValueList* colour = v != nullptr ? v->GetColour() : nullptr;
    return colour != nullptr && colour->GetRGBs(&rgb, 1) > 0;
}

bool PlotObject::GetItemFirstColor(int item, std::uint32_t& rgb) const
{
    return GetItemAttributeFirstColor(item, ColourAttributeOf(item), rgb);
}

int PlotObject::GetBarBoxType(int item) const { return plotType >= 1 && plotType <= 3 ? GetApproxIntBoxType(item) : 0; }

// Returns 0 for item kinds without a fill colour, so callers must check for it before using the
// result as an attribute id.
int PlotObject::GetFillColorAttributeId(int item) const
{
    const int kind = GetItemKind(item).objectKind;
    if (kind == plotkind::kStepped || kind == plotkind::kInequality) return kFillColor;
    return kind == plotkind::kComplexImage ? kCurveColor2 : 0;
}

int PlotObject::GetFillColor2AttributeId(int item) const
{
    const int kind = GetItemKind(item).objectKind;
    if (kind == plotkind::kInequality) return kFillColor2;
    const int box = GetBarBoxType(item);
    // A stepped item has a second fill colour just for box types 3, 7 and 10. GetBarBoxType gives
    // 0 outside plot types 1 to 3, which rules the colour out for other plots.
    return kind == plotkind::kStepped && (box == 3 || box == 7 || box == 10) ? kFillColor2 : 0;
}

const std::int32_t* PlotObject::GetGridSizeAt(int item, int axis) const
{
    int count = 0;
    const std::int32_t* sizes = GetGridSize(item, count);
    // Returns a pointer to the stored size, or null when the axis is outside both the sizes held
    // and the first three, so an absent size can be told from a size of 0.
    return sizes != nullptr && axis >= 0 && axis < count && axis < 3 ? sizes + axis : nullptr;
}

const std::int32_t* PlotObject::GetPtsPerImageCurve(int item, int& count) const
{
    count = 0;
    const PlotAttributeValue* v = FindItemAttributeFallback(item, kPtsPerImageCurve);
    // Only a value of the number kind is accepted; for others, choices included, the result is
    // null and count stays 0.
    return v != nullptr && v->Kind() == plotvalue::kNumber ? v->GetNumbers(count) : nullptr;
}
