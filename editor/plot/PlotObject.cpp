/*
 * Keeps the parts of a plot that do not depend on single items: which engine draws it, whether it
 * must be computed again, and its texts and fonts. Engine handles are held per engine kind in a
 * list that grows on demand. A change of engine marks the plot for recomputing, and EndRecompute
 * lifts the mark once the engine has built or failed. The text methods take an index and answer
 * false when it is out of range.
 */
#include "PlotObject.h"

#include <strings.h>

#include <array>
#include <ctime>
#include <utility>

// Types not listed count as 3-D, so a new plane type has to be added here; AddPlotText and the
// axes settings depend on the answer.
bool PlotObject::IsPlaneType(int type)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 19:
    case 20:
    case 21:
    case 22:
    case 25: return true;
    default: return false;
    }
}

bool PlotObject::IsLogAxisSlot(int slot) const
{
    // Type 20 has a logarithmic axis in slot 5, type 21 in slots 4 and 5.
    return (slot == 5 && (plotType == 20 || plotType == 21)) || (slot == 4 && plotType == 21);
}

namespace {
// The engine names this system writes; any case is read back.
constexpr std::array<const char*, 4> kEngineNames{"none", "symbolic", "numeric", "viewer"};
}  // namespace

const char* PlotObject::EngineName(int bits)
{
    // With several bits set, the first engine wins over the third and the third over the second,
    // so a combination does not survive being written and read back.
    if (bits & plotengine::kFirst) return kEngineNames[1];
    if (bits & plotengine::kThird) return kEngineNames[3];
    if (bits & plotengine::kSecond) return kEngineNames[2];
    return kEngineNames[0];
}

int PlotObject::EngineFromName(const std::string& name)
{
    if (!strcasecmp(name.c_str(), kEngineNames[1])) return plotengine::kFirst;
    if (!strcasecmp(name.c_str(), kEngineNames[2])) return plotengine::kSecond;
    if (!strcasecmp(name.c_str(), kEngineNames[3])) return plotengine::kThird;
    return plotengine::kNone;
}

namespace {
// One hook serves all plots, and setting another replaces it.
void (*gPlotGoneHook)(const PlotObject*) = nullptr;
}  // namespace

PlotObject::~PlotObject()
{
    // The hook runs while the object is being destroyed, so it should use the pointer to recognise
    // the plot and not keep it.
    if (gPlotGoneHook) gPlotGoneHook(this);
}

void PlotObject::SetGoneHook(void (*hook)(const PlotObject*)) { gPlotGoneHook = hook; }

PlotObject::PlotObject() { ForgetEngine(); }

void PlotObject::ForgetEngine()
{
    // The first and third engines get entries from the start, with handle -1 for none;
    // FindEngineEntry adds others when they are asked for.
    engineHandles = {EngineHandleEntry{plotengine::kFirst, -1, {}}, EngineHandleEntry{plotengine::kThird, -1, {}}};
    engineMarker = 0;
}

EngineHandleEntry& PlotObject::FindEngineEntry(int kind)
{
    for (EngineHandleEntry& entry : engineHandles)
        if (entry.kind == kind) return entry;
    engineHandles.push_back(EngineHandleEntry{kind, -1, {}});
    return engineHandles.back();
}

int PlotObject::GetEngineHandle(int kind) const
{
    for (const EngineHandleEntry& entry : engineHandles)
        if (entry.kind == kind) return entry.handle;
    return -1;
}

EngineHandleEntry& PlotObject::SetEngineHandle(int kind, int handle)
{
    EngineHandleEntry& entry = FindEngineEntry(kind);
    entry.handle = handle;
    return entry;
}

void PlotObject::SetEngineEntryText(int kind, const std::string& text) { FindEngineEntry(kind).text = text; }

std::string PlotObject::GetEngineEntryText(int kind) const
{
    for (const EngineHandleEntry& entry : engineHandles)
        if (entry.kind == kind) return entry.text;
    return {};
}

bool PlotObject::CheckEngineChanged(int runningKind)
{
    // The engine that drew last and the one that failed are both passed over, so a failed engine
    // does not ask for the same work again and again. The result also covers a recompute requested
    // earlier.
    if (runningKind != plotengine::kNone && runningKind != lastEngine && runningKind != failedEngine) {
        engineChanged = true;
        SetMustRecompute(true);
    }
    return mustRecompute;
}

void PlotObject::SetMustRecompute(bool flag)
{
    mustRecompute = flag;
    if (!flag) return;
    TouchRecomputeTime();
    // A new request wipes the record of a failure, which gives the failed engine another chance.
    // Clearing the flag leaves that record alone.
    if (engineMarker == kEngineFailed) engineMarker = 0;
    failedEngine = plotengine::kNone;
}

void PlotObject::TouchRecomputeTime() { recomputeTime = static_cast<std::int64_t>(std::time(nullptr)); }

void PlotObject::EndRecompute()
{
    // With any other marker the work is not finished, and the request stays.
    if (engineMarker == kEngineBuilt || engineMarker == kEngineFailed) mustRecompute = false;
}

void PlotObject::GetDefaultRect(std::int32_t out[4], int kind) const
{
    // Kind 0 means the engine that drew last. Engines other than the first and third get four
    // zeros.
    if (kind == 0) kind = lastEngine;
    // Left, top, right, bottom: where the engines draw their plot area
    // inside the frame (the Maple plot leaves more room above than below).
    static constexpr std::int32_t kFirstMargins[4] = {5664, 6848, 6464, 5280};
    static constexpr std::int32_t kThirdMargins[4] = {1024, 1536, 1024, 1536};
    for (int i = 0; i < 4; ++i) out[i] = kind == plotengine::kFirst ? kFirstMargins[i] : kind == plotengine::kThird ? kThirdMargins[i] : 0;
}

namespace {
// The text of index i, or null outside the texts.
template <typename Texts> auto TextAt(Texts& texts, int i) -> decltype(&texts[0])
{
    return i >= 0 && i < static_cast<int>(texts.size()) ? &texts[static_cast<std::size_t>(i)] : nullptr;
}

// An empty value is stored but reported as false, so callers of the GetPlotText group see an unset
// property and a bad index alike.
bool Answer(std::string& out, std::string value)
{
    out = std::move(value);
    return !out.empty();
}
}  // namespace

bool PlotObject::GetPlotText(int i, std::string& out) const
{
    const PlotText* t = TextAt(texts, i);
    return t && Answer(out, t->text);
}

bool PlotObject::GetPlotTextFont(int i, std::string& out) const
{
    const PlotText* t = TextAt(texts, i);
    return t && Answer(out, t->font.ToText());
}

bool PlotObject::GetPlotTextAlign(int i, std::string& out) const
{
    const PlotText* t = TextAt(texts, i);
    return t && Answer(out, t->AlignText());
}

bool PlotObject::GetPlotTextPosition(int i, std::string& out) const
{
    const PlotText* t = TextAt(texts, i);
    return t && Answer(out, t->PositionText());
}

bool PlotObject::GetPlotTextOrientation(int i, std::string& out) const
{
    const PlotText* t = TextAt(texts, i);
    return t && Answer(out, t->orientationDefault ? std::string() : t->orientation.ToText());
}

void PlotObject::AddPlotText(const std::string& text)
{
    // The new text gets two or three coordinates according to the plot type at this moment.
    texts.emplace_back(IsPlane() ? 2 : 3);
    texts.back().text = text;
}

bool PlotObject::SetPlotTextFont(int i, const std::string& text)
{
    PlotText* t = TextAt(texts, i);
    if (!t) return false;
    // A font that says it follows the default keeps doing so, so that a
    // text written with the default font reads back with it.
    bool namedDefault = false;
    PlotFont font = PlotFont::ParseText(text, &namedDefault);
    font.useDefault = namedDefault;
    // Compared before the assignment, so that setting the same font again reports no change.
    const bool changed = !(font == t->font);
    t->font = font;
    return changed;
}

bool PlotObject::SetPlotTextAlign(int i, const std::string& text)
{
    PlotText* t = TextAt(texts, i);
    return t && t->SetAlignText(text);
}

bool PlotObject::SetPlotTextPosition(int i, const std::string& text)
{
    PlotText* t = TextAt(texts, i);
    return t && t->SetPositionText(text);
}

void PlotObject::SetPlotTextOrientation(int i, const std::string& text)
{
    PlotText* t = TextAt(texts, i);
    if (!t) return;
    t->orientation.ParseText(text);
    // An explicit orientation ends the default one; until then GetPlotTextOrientation reports
    // nothing.
    t->orientationDefault = false;
}

bool PlotObject::ApplyDefaultFont(const PlotFont& font)
{
    bool changed = false;
    for (PlotText& t : texts) {
        // Texts with a font of their own are left alone.
        if (!t.font.useDefault) continue;
        // The text keeps nothing of its own font but the following.
        changed = changed || !(t.font == font);
        t.font = font;
    }
    // The axes font takes the new font without any such condition. Once changed is true the
    // comparison is skipped, but the assignment still happens.
    changed = changed || !(axesFont == font);
    axesFont = font;
    return changed;
}
