#include "ImageConverters.h"

#include "GraphicsService.h"
#include "PdfExportBinding.h"
#include "RasterBindings.h"

void RegisterImageConverters() {
    RegisterImageBinding(kLibraryAccuSoft, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<AccuSoftBinding>(direction, entry, service);
    });
    RegisterImageBinding(kLibraryLeadTools, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<LeadToolsBinding>(direction, entry, service);
    });
    RegisterImageBinding(kLibraryPdfXChange, [](int direction, const FileType& entry, GraphicsService* service) {
        return std::make_unique<PdfXChangeBinding>(direction, entry, service);
    });
    for (std::int32_t kind : {kLibraryAccuSoft, kLibraryLeadTools, kLibraryPdfXChange})
        RegisterImageAvailability(kind, [](const FileType&) { return true; });
}
