// The computation operations: the number a computation request carries in
// its argument 4 and the engine writes its command by. The numbers are part
// of stored documents and of the automation's methods, so they are never
// renumbered; names are those of the commands that send them.
#pragma once

#include <cstdint>

namespace compute {

enum Operation : std::int32_t {
    // The selection sent as it is, with no engine command around it.
    kSendMathString = 20000,
    kEvaluate = 20001,
    kEvaluateNumeric = 20002,
    kSimplify = 20003,
    kExpand = 20004,
    kFactor = 20005,
    // One operation for all the rewrite forms: the form is argument 6.
    kRewrite = 20006,

    // Matrices.
    kAdjugate = 20010,
    kEigenvalues = 20012,
    kEigenvectors = 20013,
    kMatrixInverse = 20014,
    kRank = 20015,
    kDeterminant = 20016,
    kTranspose = 20017,
    kCompute20018 = 20018,
    kColumnBasis = 20019,
    kConditionNo = 20020,
    kDefiniteTests = 20021,
    kFFGauss = 20022,
    kFillMatrix = 20023,
    kFrobenius = 20024,
    kGauss = 20025,
    kCompute20026 = 20026,
    kHermitian = 20027,
    kJordan = 20028,
    kCompute20029 = 20029,
    kMinpoly = 20030,
    kNorm = 20031,
    kNullspace = 20032,
    kOrthogonality = 20033,
    kPermanent = 20034,
    // Matrices joined side by side, and stacked one above the other.
    kConcatenate = 20035,
    kStack = 20036,
    kCharpoly = 20037,
    kRedRowEchelon = 20038,
    kRowBasis = 20039,
    kSingularVals = 20040,
    kSmithNormal = 20041,
    kCompute20042 = 20042,
    kTrace = 20044,
    kSVD = 20045,
    kRandomMatrix = 20046,
    // The comma-separated selection made a matrix of the given column count.
    kMatrixReshape = 20047,
    kQRDecomp = 20048,

    // The combining operations share one engine command (kCombine's), told
    // apart by a kind written after the expression.
    kCombine = 20050,
    kCombineExponentials = 20051,
    kCombineLogs = 20052,
    kCombinePowers = 20053,
    kCombineKind5 = 20054,
    kCombineTrigFuncs = 20055,
    kCombineKind6 = 20056,
    kCombineKind7 = 20057,

    // The two operations of the expression dialog: the selection and, in
    // brackets after it, the expression typed in the dialog (the dialog
    // starts with the first).
    kExpressionDialogFirst = 20058,
    kExpressionDialogSecond = 20059,

    // Polynomials.
    kPolyRoots = 20064,
    kPolyDivide = 20065,
    kPolySort = 20066,
    kPolyCollect = 20067,
    kCompanionMatrix = 20068,

    // Equations.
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
    kSolveRecursionByZTransform = 20079,
    kCompute20081 = 20081,

    // Definitions.
    kNewDefinition = 20082,
    kUndefine = 20083,
    // A stored definition sent again to an engine that has just started.
    kResendDefinition = 20085,
    kSaveDefinitions = 20086,
    kClearDefinitions = 20087,

    // Calculus.
    kPowerSeries = 20089,
    kIntegrateParts = 20090,
    kChangeVariable = 20091,
    kCompute20092 = 20092,
    kExtrema = 20093,
    kApproximateIntegral = 20094,
    // The approximate area, one operation per rule (the rule's number is
    // its distance from the first, plus 1).
    kApproxAreaLeftSums = 20095,
    kApproxAreaRightSums = 20096,
    kApproxAreaMidpointSums = 20097,
    kApproxAreaSimpson = 20098,
    kApproxAreaTrapezoid = 20099,
    kIterates = 20100,
    kImplicitDiff = 20101,

    // Linear programming.
    kSimplexDual = 20104,
    kSimplexFeasible = 20105,
    kSimplexMaximize = 20106,
    kSimplexMinimize = 20107,
    kSimplexStandard = 20108,

    // Statistics.
    kCorrelation = 20109,
    kCovariance = 20110,
    kMean = 20111,
    kMedian = 20112,
    kMode = 20113,
    kCompute20114 = 20114,
    kCompute20115 = 20115,
    kFitCurveLinear = 20116,
    kFitCurveThroughOrigin = 20117,
    kRandomNumber = 20118,
    // The fitted curve with a plot of the data.
    kStatisticsPlot = 20119,
    kStdDeviation = 20120,
    kMeanDeviation = 20121,
    kVariance = 20122,
    kMoment = 20123,
    kQuantile = 20124,
    kFitCurvePolynomial = 20125,
    kFitCurveInterpolate = 20126,

    // Transforms.
    kFourier = 20127,
    kInverseFourier = 20128,
    kTransform = 20129,
    kInverseTransform = 20130,
    kLaplace = 20131,
    kInverseLaplace = 20132,
    kCompute20133 = 20133,
    kCompute20134 = 20134,
    kCompute20135 = 20135,

    // Vector calculus.
    kGradient = 20136,
    kDivergence = 20137,
    kCurl = 20138,
    kLaplacian = 20139,
    kJacobian = 20140,
    kHessian = 20141,
    kScalarPotential = 20142,
    kVectorPotential = 20143,
    kWronskian = 20144,
    // The plot variables set from the names typed in the dialog.
    kVectorBasis = 20145,

    // Plots: kPlotBase + the plot type.
    kPlot2DApproxInt = 20155,
    kPlot2DRect = 20156,
    kPlot3DRect = 20157,
    kPlot2DODE = 20158,
    kPlot2DODEPhase = 20159,
    kPlot2DPolar = 20160,
    kPlot2DConformal = 20161,
    kPlot2DGradient = 20162,
    kPlot2DVectorField = 20163,
    kPlot2DImplicit = 20164,
    kPlot3DTube = 20165,
    kPlot3DCylinder = 20166,
    kPlot3DSphere = 20167,
    kPlot3DGradient = 20168,
    kPlot3DVectorField = 20169,
    kPlot3DImplicit = 20170,
    kPlot2DParametric = 20171,
    // A logarithmic y axis; both axes logarithmic.
    kPlot2DLog = 20172,
    kPlot2DLogLog = 20173,
    kPlot2DPolarParametric = 20174,
    // The plane plot of an inequality, the plot after the implicit one in
    // the plot commands.
    kPlot2DInequality = 20177,

    // Set by the reply readers in place of the operation: a reply that
    // states an assumption, and one that says nothing is known.
    kAssumedReply = 20179,
    kNothingKnownReply = 20180,
    // Accepted when no engine runs; nothing is evaluated.
    kComputeWithoutEngine = 20181,
    // An engine's text read back into mathematics (a plot's range texts).
    kReadEngineText = 20182,
    // Mathematics translated to the engine's text and not evaluated.
    kToEngineText = 20183,
};

// The plot operations: kPlotBase + plot type, for the plot types 1-26.
inline constexpr std::int32_t kPlotBase = 20152;
inline constexpr std::int32_t kFirstPlot = kPlotBase + 1;
inline constexpr std::int32_t kLastPlot = kPlotBase + 26;

constexpr bool IsBetween(std::int32_t operation, std::int32_t first, std::int32_t last) { return operation >= first && operation <= last; }

// The operations on matrices, from the adjugate to the QR decomposition.
constexpr bool IsMatrixOperation(std::int32_t operation) { return IsBetween(operation, kAdjugate, kQRDecomp); }
// The combining operations (the engine command is kCombine's).
constexpr bool IsCombine(std::int32_t operation) { return IsBetween(operation, kCombineExponentials, kCombineKind7); }
// Solving an equation or a system: exact, in integers or numerically.
constexpr bool IsSolveEquation(std::int32_t operation) { return IsBetween(operation, kSolveExact, kSolveNumeric); }
// Solving an ordinary differential equation (not kSolvePDE).
constexpr bool IsSolveODE(std::int32_t operation) { return IsBetween(operation, kSolveODEExact, kSolveODESeries); }
constexpr bool IsSolveRecursion(std::int32_t operation) { return operation == kSolveRecursion || operation == kSolveRecursionByZTransform; }
constexpr bool IsApproxArea(std::int32_t operation) { return IsBetween(operation, kApproxAreaLeftSums, kApproxAreaTrapezoid); }
constexpr bool IsSimplex(std::int32_t operation) { return IsBetween(operation, kSimplexDual, kSimplexStandard); }
constexpr bool IsStatistics(std::int32_t operation) { return IsBetween(operation, kCorrelation, kFitCurveInterpolate); }
constexpr bool IsVectorCalculus(std::int32_t operation) { return IsBetween(operation, kGradient, kVectorPotential); }
constexpr bool IsPlot(std::int32_t operation) { return IsBetween(operation, kFirstPlot, kLastPlot); }

// The approximate area by rule 0-4 and the fitted curve by method 1-4, as
// the dialogs and the automation number them; 0 (no operation) for any
// other number.
constexpr std::int32_t ApproxAreaOperation(int rule) { return rule >= 0 && rule <= 4 ? kApproxAreaLeftSums + rule : 0; }
constexpr std::int32_t FitCurveOperation(int method)
{
    switch (method) {
    case 1: return kFitCurveLinear;
    case 2: return kFitCurveThroughOrigin;
    case 3: return kFitCurvePolynomial;
    case 4: return kFitCurveInterpolate;
    default: return 0;
    }
}

}  // namespace compute
