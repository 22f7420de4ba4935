// The drawing context that TeX dimensions are measured for, over the text
// drawing state of a view or print device: lengths convert between scaled
// points and device units through the drawing facade for the state's
// device key, and em and ex are the widths of "m" and "x" in the font the
// state has in force.
#pragma once

#include <cstdint>

#include "TexDimension.h"

class TextDrawState;

class DimenDevice : public DimenDeviceContext {
public:
    // The state must outlive the adapter.
    explicit DimenDevice(TextDrawState& state) : state_(&state) {}

    // The "true" flag changes nothing here: the facade converts by the
    // device record's scale alone, with no magnification of its own that a
    // "true" length would be exempt from.
    std::int32_t DeviceToScaled(std::int32_t deviceLength, bool trueFlag) const override;
    std::int32_t ScaledToDevice(std::int32_t scaledLength, bool trueFlag) const override;
    // 0 when the state has no facade or device.
    std::int32_t CharWidth(char16_t ch) const override;

private:
    TextDrawState* state_;
};
