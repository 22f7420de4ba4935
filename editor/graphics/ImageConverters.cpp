/*
 * Fills the graphics service's tables with factories, each a lambda that builds a fresh binding
 * from the direction, type entry and service it is handed.
 */
#include "ImageConverters.h"

#include "GraphicsService.h"
#include "NativeMetafileBinding.h"
#include "PdfExportBinding.h"
#include "RasterBindings.h"
#include "Wmf2EpsBinding.h"

void RegisterImageConverters(const std::string& programFolder, const std::string& installationFolder, IniDbase* settings)
{
    RegisterNativeMetafileBinding();
    RegisterWmf2EpsBinding(programFolder, installationFolder, settings);
    RegisterImageBinding(kLibraryAccuSoft, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<AccuSoftBinding>(direction, entry, service);
    });
    RegisterImageBinding(kLibraryLeadTools, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<LeadToolsBinding>(direction, entry, service);
    });
    RegisterImageBinding(kLibraryPdfXChange, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<PdfXChangeBinding>(direction, entry, service);
    });
    // The test ignores the type entry, so no file is looked for. A further built-in library needs
    // a place in this list as well as its factory above.
    for (std::int32_t kind : {kLibraryAccuSoft, kLibraryLeadTools, kLibraryPdfXChange})
        RegisterImageAvailability(kind, [](const FileType&) { return true; });
}
