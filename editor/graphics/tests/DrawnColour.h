// A picture file read back through the graphics service's converters: the
// colour drawn at its centre.
#pragma once

#include <string>

#include "GraphicsService.h"
#include "platform/gdi/DeviceContext.h"

// False when the file does not draw.
inline bool DrawnColour(GraphicsService& service, const std::string& path, lwp::Colour& colour)
{
    const std::int32_t handle = service.AcquireGraphic(FileSpec(), 0, FileSpec(TextString(path.c_str())), 0x4, 0);
    auto dc = lwp::DeviceContext::CreateRaster(16, 16, 96);
    const bool drawn = handle && service.DrawGraphic(handle, *dc, {0, 0, 192, 192}, {0, 0, 192, 192}) && dc->PixelAt(8, 8, colour);
    if (handle) service.ReleaseGraphic(handle, 0);
    return drawn;
}
