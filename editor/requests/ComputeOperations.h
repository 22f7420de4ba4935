// The computation operations: the number a computation request carries in
// its argument 4 and the engine writes its command by. The numbers are part
// of stored documents and of the automation's methods, so they are never
// renumbered; names are those of the commands that send them.
#pragma once

#include <cstdint>

namespace compute {

enum Operation : std::int32_t {
    kCheckEquality = 20069,
    kSolveExact = 20070,
    kSolveInteger = 20071,
    kSolveNumeric = 20072,
    kSolveODEExact = 20073,
    kSolveODELaplace = 20074,
    kSolveODENumeric = 20075,
    kSolveODESeries = 20076,
    kSolveRecursion = 20078,
    kNewDefinition = 20082,
    kUndefine = 20083,
    kExtrema = 20093,
    kApproximateIntegral = 20094,
    kWronskian = 20144,
    kPlot2DImplicit = 20164,
    kPlot3DImplicit = 20170,
};

}  // namespace compute
