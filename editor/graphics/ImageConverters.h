// Registers the converters built into the program with the graphics
// service: the raster kinds ("AccuSoft" on Qt's readers, "LeadTools_Raster"
// on Magick++, poppler and Ghostscript) and the PDF writer ("PDFXChange").
// Their libraries are part of the program, so their types are listed
// whatever file field 2 names. Call before the service is made.
#pragma once

void RegisterImageConverters();
