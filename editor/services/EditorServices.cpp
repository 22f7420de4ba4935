#include "EditorServices.h"

namespace services_detail {

// Zero before any code runs (constant initialisation): a static
// initialiser elsewhere that asks for the services makes them here.
EditorServices* installed = nullptr;

EditorServices& MakeInstalled()
{
    static EditorServices services;
    installed = &services;
    return services;
}

}  // namespace services_detail
