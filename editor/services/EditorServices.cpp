// The services object lives in EditorServices.h (Services(), inline); this
// library holds no code of its own but keeps the layer's place in the build.
#include "EditorServices.h"
