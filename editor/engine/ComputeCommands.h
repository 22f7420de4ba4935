// The computation commands of the editing view that go straight to the
// editing executor as one request (the Compute menu's Evaluate, Simplify,
// Factor ... and the ranges of operation commands): which request each
// command id makes, with its operation id and arguments. Commands that
// open a dialog first are the view's own.
#pragma once

#include <cstdint>
#include <memory>

namespace computecmd {

// Send the selection as it is, with no engine command around it.
constexpr std::uint32_t kSendWithoutEngine = 0x1A86;
constexpr std::uint32_t kClearDefinitions = 0x1A7B;
// The ranges of operation commands: two of computations, two of plots.
constexpr std::uint32_t kFirstComputeRange = 0x1A87;
constexpr std::uint32_t kLastComputeRange = 0x1ADD;
constexpr std::uint32_t kFirstPlotRange = 0x1ADE;
constexpr std::uint32_t kLastPlotRange = 0x1AE7;
constexpr std::uint32_t kFirstSecondComputeRange = 0x1AF4;
constexpr std::uint32_t kLastSecondComputeRange = 0x1B0C;
constexpr std::uint32_t kFirstSecondPlotRange = 0x1B0D;
constexpr std::uint32_t kLastSecondPlotRange = 0x1B14;

}  // namespace computecmd

class DocumentCommandTarget;
class EngineRequest;

// The request of a direct computation command, for the document's command
// target; null when the id is no such command (or a place in a range that
// does nothing).
std::unique_ptr<EngineRequest> MakeComputeCommandRequest(std::uint32_t commandId, DocumentCommandTarget* document);
