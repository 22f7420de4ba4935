// Registers the converters built into the program with the graphics
// service: the raster kinds ("AccuSoft" on Qt's readers, "LeadTools_Raster"
// on Magick++, poppler and Ghostscript), the PDF writer ("PDFXChange"), the
// built-in metafile binding ("Native") and the EPS converter ("WMF2EPS",
// found in a "WMF2EPS" folder beside the program or the installation).
// The libraries of the first three are part of the program, so their types
// are listed whatever file field 2 names. Call before the service is made.
#pragma once

#include <string>

class IniDbase;

void RegisterImageConverters(const std::string& programFolder = {}, const std::string& installationFolder = {},
                             IniDbase* settings = nullptr);
