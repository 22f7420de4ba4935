#include "DimenDevice.h"

#include "DrawFacade.h"
#include "TextDrawState.h"

// The facade's pair of conversions is named from the view's side: its
// PointsToDevice takes device units to scaled points, DeviceToPoints the
// way back.
std::int32_t DimenDevice::DeviceToScaled(std::int32_t deviceLength, bool) const
{
    DrawFacade* facade = state_->Facade();
    return facade ? facade->PointsToDevice(state_->Key(), deviceLength) : 0;
}

std::int32_t DimenDevice::ScaledToDevice(std::int32_t scaledLength, bool) const
{
    DrawFacade* facade = state_->Facade();
    return facade ? facade->DeviceToPoints(state_->Key(), scaledLength) : 0;
}

std::int32_t DimenDevice::CharWidth(char16_t ch) const
{
    DrawExtent extent;
    state_->CharExtent(ch, extent);
    return extent.width;
}
