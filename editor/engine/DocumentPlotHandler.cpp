/*
 * Keeps a map from engine kind to handler: registering a kind again replaces its pointer and null
 * removes it. The map does not own the handlers and deletes none.
 */
#include "DocumentPlotHandler.h"

#include <map>

namespace {
std::map<int, DocumentPlotHandler*>& Handlers()
{
    static std::map<int, DocumentPlotHandler*> handlers;
    return handlers;
}
}  // namespace

DocumentPlotHandler::~DocumentPlotHandler() = default;

DocumentPlotHandler* GetDocumentPlotHandler(int engineKind)
{
    const auto found = Handlers().find(engineKind);
    return found == Handlers().end() ? nullptr : found->second;
}

void SetDocumentPlotHandler(int engineKind, DocumentPlotHandler* handler)
{
    if (handler) Handlers()[engineKind] = handler;
    else Handlers().erase(engineKind);
}
