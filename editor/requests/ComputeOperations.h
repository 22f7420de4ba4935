// The computation operations: the number a computation request carries in
// its argument 4 and the engine writes its command by. The numbers are part
// of stored documents and of the automation's methods, so they are never
// renumbered; names are those of the commands that send them.
#pragma once

#include <cstdint>

namespace compute {

enum Operation : std::int32_t {
    // The two operations of the expression dialog: the selection and, in
    // brackets after it, the expression typed in the dialog (the dialog
    // starts with the first).
    kExpressionDialogFirst = 20058,
    kExpressionDialogSecond = 20059,
    kCheckEquality = 20069,
    kSolveExact = 20070,
    kSolveInteger = 20071,
    kSolveNumeric = 20072,
    kSolveODEExact = 20073,
    kSolveODELaplace = 20074,
    kSolveODENumeric = 20075,
    kSolveODESeries = 20076,
    // A partial differential equation: every variable of a derivative's
    // denominator is an independent variable.
    kSolvePDE = 20077,
    kSolveRecursion = 20078,
    kNewDefinition = 20082,
    kUndefine = 20083,
    kExtrema = 20093,
    kApproximateIntegral = 20094,
    kWronskian = 20144,
    kPlot2DImplicit = 20164,
    kPlot3DImplicit = 20170,
    // The plane plot of an inequality, the plot after the implicit one in
    // the plot commands.
    kPlot2DInequality = 20177,
};

}  // namespace compute
