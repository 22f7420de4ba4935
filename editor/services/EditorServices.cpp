#include "EditorServices.h"

EditorServices& Services()
{
    static EditorServices services;
    return services;
}
