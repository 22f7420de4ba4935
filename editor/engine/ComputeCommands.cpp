#include "ComputeCommands.h"

#include <iterator>

#include "ComputeOperations.h"
#include "EngineRequest.h"
#include "RequestCodes.h"

namespace {

using namespace compute;

// A range of command ids, each giving the operation at its place (0: the
// place does nothing).
struct CommandRange {
    std::uint32_t first;
    std::int32_t code;  // the request
    const std::int32_t* operations;
    std::uint32_t count;
    bool generated;  // a plot: arguments 0 and 2 are 1
};

// 0x1A8D-0x1A9E are one operation (kRewrite) with its variant in argument 6.
constexpr std::int32_t kVariantMarker = -1;

constexpr std::int32_t kFirst[] = {
    kEvaluate,  // 0x1A87
    kEvaluateNumeric,  // 0x1A88
    kSimplify,  // 0x1A89
    kFactor,  // 0x1A8A
    kExpand,  // 0x1A8B
    0,  // 0x1A8C
    kVariantMarker,  // 0x1A8D
    kVariantMarker,  // 0x1A8E
    kVariantMarker,  // 0x1A8F
    kVariantMarker,  // 0x1A90
    kVariantMarker,  // 0x1A91
    kVariantMarker,  // 0x1A92
    kVariantMarker,  // 0x1A93
    kVariantMarker,  // 0x1A94
    kVariantMarker,  // 0x1A95
    kVariantMarker,  // 0x1A96
    kVariantMarker,  // 0x1A97
    kVariantMarker,  // 0x1A98
    kVariantMarker,  // 0x1A99
    kVariantMarker,  // 0x1A9A
    kVariantMarker,  // 0x1A9B
    kVariantMarker,  // 0x1A9C
    kVariantMarker,  // 0x1A9D
    kVariantMarker,  // 0x1A9E
    kSolveExact,  // 0x1A9F
    kSolveNumeric,  // 0x1AA0
    kSolveRecursion,  // 0x1AA1
    kSolveODEExact,  // 0x1AA2
    kCompute20092,  // 0x1AA3
    kExtrema,  // 0x1AA4
    kSimplexDual,  // 0x1AA5
    kSimplexFeasible,  // 0x1AA6
    kSimplexMaximize,  // 0x1AA7
    kSimplexMinimize,  // 0x1AA8
    kSimplexStandard,  // 0x1AA9
    kMean,  // 0x1AAA
    kMedian,  // 0x1AAB
    kMode,  // 0x1AAC
    kCorrelation,  // 0x1AAD
    kCovariance,  // 0x1AAE
    kCompute20114,  // 0x1AAF
    kCompute20115,  // 0x1AB0
    kMeanDeviation,  // 0x1AB1
    kStdDeviation,  // 0x1AB2
    kVariance,  // 0x1AB3
    kNewDefinition,  // 0x1AB4
    kUndefine,  // 0x1AB5
    kGradient,  // 0x1AB6
    kDivergence,  // 0x1AB7
    kCurl,  // 0x1AB8
    kLaplacian,  // 0x1AB9
    kJacobian,  // 0x1ABA
    kHessian,  // 0x1ABB
    kWronskian,  // 0x1ABC
    kScalarPotential,  // 0x1ABD
    kVectorPotential,  // 0x1ABE
    kAdjugate,  // 0x1ABF
    kConcatenate,  // 0x1AC0
    kCharpoly,  // 0x1AC1
    kConditionNo,  // 0x1AC2
    kDeterminant,  // 0x1AC3
    kEigenvalues,  // 0x1AC4
    kEigenvectors,  // 0x1AC5
    kGauss,  // 0x1AC6
    kCompute20029,  // 0x1AC7
    kHermitian,  // 0x1AC8
    kNorm,  // 0x1AC9
    kNullspace,  // 0x1ACA
    kPermanent,  // 0x1ACB
    kQRDecomp,  // 0x1ACC
    kRedRowEchelon,  // 0x1ACD
    kSingularVals,  // 0x1ACE
    kStack,  // 0x1ACF
    kSVD,  // 0x1AD0
    kTrace,  // 0x1AD1
    kTranspose,  // 0x1AD2
    kPolyDivide,  // 0x1AD3
    kPolyRoots,  // 0x1AD4
    kPolySort,  // 0x1AD5
    kCompanionMatrix,  // 0x1AD6
    kPolyCollect,  // 0x1AD7
    kFourier,  // 0x1AD8
    kInverseFourier,  // 0x1AD9
    kLaplace,  // 0x1ADA
    kInverseLaplace,  // 0x1ADB
    kSolvePDE,  // 0x1ADC
    kSolveODESeries  // 0x1ADD
};
constexpr std::int32_t kSecond[] = {
    kPlot2DRect,  // 0x1ADE
    kPlot2DGradient,  // 0x1ADF
    kPlot2DImplicit,  // 0x1AE0
    kPlot2DInequality,  // 0x1AE1
    kPlot2DParametric,  // 0x1AE2
    kPlot2DPolar,  // 0x1AE3
    kPlot2DVectorField,  // 0x1AE4
    kPlot3DRect,  // 0x1AE5
    kPlot3DCylinder,  // 0x1AE6
    kPlot3DSphere  // 0x1AE7
};
constexpr std::int32_t kThird[] = {
    kCombineExponentials,  // 0x1AF4
    kCombineLogs,  // 0x1AF5
    kCombinePowers,  // 0x1AF6
    kCombineTrigFuncs,  // 0x1AF7
    kCombineKind6,  // 0x1AF8
    kCombineKind7,  // 0x1AF9
    kSolveInteger,  // 0x1AFA
    kSolveODELaplace,  // 0x1AFB
    kSolveODENumeric,  // 0x1AFC
    kApproximateIntegral,  // 0x1AFD
    kCheckEquality,  // 0x1AFE
    kCompute20018,  // 0x1AFF
    kColumnBasis,  // 0x1B00
    kDefiniteTests,  // 0x1B01
    kFFGauss,  // 0x1B02
    kFrobenius,  // 0x1B03
    kCompute20026,  // 0x1B04
    kMatrixInverse,  // 0x1B05
    kJordan,  // 0x1B06
    kMinpoly,  // 0x1B07
    kOrthogonality,  // 0x1B08
    kRank,  // 0x1B09
    kRowBasis,  // 0x1B0A
    kSmithNormal,  // 0x1B0B
    kCompute20042  // 0x1B0C
};
constexpr std::int32_t kFourth[] = {
    kPlot2DConformal,  // 0x1B0D
    kPlot2DODEPhase,  // 0x1B0E
    kPlot3DGradient,  // 0x1B0F
    kPlot3DImplicit,  // 0x1B10
    kPlot3DVectorField,  // 0x1B11
    kPlot3DTube,  // 0x1B12
    kPlot2DODE,  // 0x1B13
    kPlot2DApproxInt  // 0x1B14
};

static_assert(std::size(kFirst) == computecmd::kLastComputeRange - computecmd::kFirstComputeRange + 1);
static_assert(std::size(kSecond) == computecmd::kLastPlotRange - computecmd::kFirstPlotRange + 1);
static_assert(std::size(kThird) == computecmd::kLastSecondComputeRange - computecmd::kFirstSecondComputeRange + 1);
static_assert(std::size(kFourth) == computecmd::kLastSecondPlotRange - computecmd::kFirstSecondPlotRange + 1);

constexpr CommandRange kRanges[] = {
    {computecmd::kFirstComputeRange, req::ReqCompute, kFirst, std::size(kFirst), false},
    {computecmd::kFirstPlotRange, req::ReqPlot, kSecond, std::size(kSecond), true},
    {computecmd::kFirstSecondComputeRange, req::ReqCompute, kThird, std::size(kThird), false},
    {computecmd::kFirstSecondPlotRange, req::ReqPlot, kFourth, std::size(kFourth), true},
};

}  // namespace

std::unique_ptr<EngineRequest> MakeComputeCommandRequest(std::uint32_t commandId, DocumentCommandTarget* document)
{
    if (commandId == computecmd::kSendWithoutEngine) {
        auto request = std::make_unique<EngineRequest>(req::ReqSendMathString, document);
        request->SetInteger(0, 1);
        request->SetInteger(4, kComputeWithoutEngine);
        request->SetInteger(2, 1);
        return request;
    }
    if (commandId == computecmd::kClearDefinitions) {
        auto request = std::make_unique<EngineRequest>(req::ReqClearDefinitions, document);
        request->SetInteger(4, kClearDefinitions);
        return request;
    }
    for (const CommandRange& range : kRanges) {
        // The generated ranges repeat once more with argument 9 set.
        const std::uint32_t span = range.generated ? 2 * range.count : range.count;
        if (commandId < range.first || commandId >= range.first + span) continue;
        const std::uint32_t place = (commandId - range.first) % range.count;
        const bool repeated = commandId - range.first >= range.count;
        std::int32_t operation = range.operations[place];
        if (operation == 0) return nullptr;
        std::int32_t code = range.code;
        // kPolyCollect is sent with the argument dialog's request code: the
        // view asks for the variables first.
        if (operation == kPolyCollect) code = req::ReqAskVariables;
        auto request = std::make_unique<EngineRequest>(code, document);
        if (operation == kVariantMarker) {
            std::int32_t variant = 1;
            for (std::uint32_t i = 0; i < place; ++i) variant += range.operations[i] == kVariantMarker ? 1 : 0;
            request->SetInteger(6, variant);
            operation = kRewrite;
        }
        if (range.generated) request->SetInteger(0, 1);
        request->SetInteger(4, operation);
        if (range.generated) request->SetInteger(2, 1);
        if (repeated) request->SetInteger(9, 1);
        return request;
    }
    return nullptr;
}
