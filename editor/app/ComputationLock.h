// The application-wide computation lock: while an open document carries
// the flag that forbids computation, no view computes. Also the switches
// that let files on network and removable drives count as local ones.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The document flag that forbids computation.
inline constexpr std::uint32_t kNoComputationFlag = 0x10000;

// The block after a document closed: set while any other open document
// (flags: those of the open documents, the closing one left out) carries
// the flag.
bool ComputationBlockedBy(const std::vector<std::uint32_t>& otherDocumentFlags);
