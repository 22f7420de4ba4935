// A plot file's scene (what the MuPAD kernel writes for a plot call)
// drawn into a rectangle of a device with the same drawing
// functions Maple's plots are drawn with.
#pragma once

#include <string>

#include "platform/gdi/DeviceContext.h"

// False, with the reason in error, for text that is no plot or a drawing
// that failed.
bool DrawPlotSceneText(const std::string& text, lwp::DeviceContext& device, const lwp::LRect& box, std::string& error);
// The scene of a plot file drawn so; false (the reason in error) also
// for a file that cannot be read.
bool DrawPlotSceneFile(const std::string& path, lwp::DeviceContext& device, const lwp::LRect& box, std::string& error);
