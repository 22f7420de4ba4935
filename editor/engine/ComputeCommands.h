// The computation commands of the editing view that go straight to the
// editing executor as one request (the Compute menu's Evaluate, Simplify,
// Factor ... and the ranges of operation commands): which request each
// command id makes, with its operation id and arguments. Commands that
// open a dialog first are the view's own.
#pragma once

#include <cstdint>
#include <memory>

#include "CommandIds.h"


class DocumentCommandTarget;
class EngineRequest;

// The request of a direct computation command, for the document's command
// target; null when the id is no such command (or a place in a range that
// does nothing).
std::unique_ptr<EngineRequest> MakeComputeCommandRequest(std::uint32_t commandId, DocumentCommandTarget* document);
