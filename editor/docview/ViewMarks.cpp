#include "ViewMarks.h"

#include <algorithm>

#include "FontMetricIds.h"
#include "LumenwriteView.h"
#include "TextDrawState.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiUnits.h"

namespace {

constexpr std::uint32_t kHideMarks = 0x1;

// The stretchy marks: a downward arrow over a vertical space, a return
// arrow over a forced line break.
constexpr char16_t kVerticalSpaceMark = 0xE0B0;
constexpr char16_t kLineBreakMark = 0xE0AD;

bool IsStretchyKind(std::int32_t type) { return type == 28 || (type >= 31 && type <= 33) || (type >= 37 && type <= 39); }

// The face characters the private marks are shown with: a tie, a smile, a
// page-down arrow and a down arrow.
char16_t Shown(char16_t code)
{
    switch (code) {
    case 0xE0B2: return 0x2040;
    case 0xE0B1: return 0x2323;
    case 0xE0AE: return 0x21DF;
    case 0xE0AF: return 0x2193;
    case kLineBreakMark: return 0x21B5;
    case kVerticalSpaceMark: return 0x2193;
    default: return code;
    }
}

std::int32_t Metric(DrawFacade& facade, TextDrawState& state, int id) { return facade.FontMetric(state.Key(), state.Font(), id); }

std::int32_t CharacterWidth(DrawFacade& facade, TextDrawState& state, char16_t code)
{
    const char16_t shown = Shown(code);
    DrawExtent e;
    facade.TextExtent(e, state.Key(), facade.FontHolding(state.Key(), state.Font(), shown), &shown, 1);
    return e.width;
}

// A view's own screen: printed pages, previews and pictures are laid out
// through drawing hosts of their own.
bool OnScreen(TextDrawState& state)
{
    DrawFacade* facade = state.Facade();
    auto* view = facade ? dynamic_cast<LumenwriteView*>(facade->View()) : nullptr;
    return view && view->DrawsOnScreen(state.Key()) && state.IsScreen() && !state.IsPrintDevice();
}

}  // namespace

char16_t ViewMarks::MarkCharacter(std::int32_t type)
{
    switch (type) {
    case 2: return 0xE0B2;
    case 10: return 0x00B6;
    case 12: return 0x2010;
    case 27: return 0x21E4;
    case 29:
    case 30: return 0xE0AF;
    case 35: return 0xE0B1;
    case 40:
    case 41: return 0xE0AE;
    default: return IsStretchyKind(type) ? (type >= 37 ? kLineBreakMark : kVerticalSpaceMark) : 0;
    }
}

bool ViewMarks::ShowsMarks(TextDrawState& state) { return OnScreen(state) && (state.DeviceDisplayFlags() & kHideMarks) == 0; }

std::int32_t ViewMarks::SpaceWidth(TextDrawState& state, std::int32_t type)
{
    DrawFacade* facade = state.Facade();
    if (!facade) return 0;
    state.RealizeFont();
    const bool shown = ShowsMarks(state);
    switch (type) {
    case 3: return Metric(*facade, state, fontmetric::kFieldInset);
    case 4: return 2 * Metric(*facade, state, fontmetric::kFieldInset);
    case 5: return Metric(*facade, state, fontmetric::kPictureMargin) + (shown ? Metric(*facade, state, fontmetric::kMarkGap) : 0);
    case 34:
    case 36: return shown ? 2 * Metric(*facade, state, fontmetric::kMarkGap) : 0;
    case 28:
    case 31:
    case 32:
    case 33: return shown ? CharacterWidth(*facade, state, kVerticalSpaceMark) : 0;
    case 10:
        // The paragraph's end keeps its room on the screen while its mark is
        // hidden, so that no line moves when the marks are turned over.
        return shown || OnScreen(state) ? CharacterWidth(*facade, state, MarkCharacter(type)) : 0;
    case 12:
    case 27:
    case 29:
    case 30:
    case 35:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41: return shown ? CharacterWidth(*facade, state, MarkCharacter(type)) : 0;
    default: return shown ? Metric(*facade, state, fontmetric::kFrameMargin) : 0;
    }
}

void ViewMarks::DrawSpace(TextDrawState& state, DrawPoint pen, const Extent& extent, std::int32_t type)
{
    DrawFacade* facade = state.Facade();
    if (!facade || !ShowsMarks(state)) return;
    state.RealizeFont();
    const DeviceKey key = state.Key();
    const std::int32_t marker = facade->DefaultColour();
    const std::int32_t gap = Metric(*facade, state, fontmetric::kMarkGap);
    if (type == 36) {
        const lwp::DeviceContext* dc = facade->GetDC(key);
        const std::int32_t pixel = dc ? std::max<std::int32_t>(static_cast<std::int32_t>(lwp::PixelsToLogical(1, dc->Dpi())), 1) : 1;
        facade->DrawBox(key, pen, DrawExtent{extent.height, std::max(extent.depth - pixel, 0), extent.width}, marker, 4);
        return;
    }
    const char16_t code = MarkCharacter(type);
    if (code == 0) {
        // A blank of its own width: a rule a pixel high under the baseline,
        // a gap in from each side (placed as the text is, wherever the line
        // falls on the pixels).
        const std::int32_t width = extent.width - 2 * gap;
        if (width <= 0) return;
        facade->DrawRule(key, DrawPoint{pen.x + gap, pen.y}, DrawExtent{0, 0, width}, PenRecord{0, 0, marker}, kHideMarks, 0);
        return;
    }
    const std::int32_t saved = facade->TextColour(key);
    facade->SetTextColour(key, marker);
    bool drawn = false;
    if (IsStretchyKind(type)) {
        DrawExtent box{extent.height, extent.depth, extent.width};
        if (box.height + box.depth <= 0) {
            // A space that takes no height: the mark spans the line.
            state.LineExtent(box, false);
            box.width = extent.width;
        }
        drawn = box.width > 0 && facade->MeasureStretchy(key, state.Font(), code, box) &&
                facade->DrawStretchy(key, state.Font(), code, pen, box);
    }
    if (!drawn) {
        const char16_t shown = Shown(code);
        facade->DrawCharAt(key, facade->FontHolding(key, state.Font(), shown), pen, shown);
    }
    facade->SetTextColour(key, saved);
}

void InstallViewMarks()
{
    static ViewMarks marks;
    if (!Services().spaceView) Services().spaceView = &marks;
}
