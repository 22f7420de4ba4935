/*
 * Turns the reply tree of a computation into document text, in which "$" switches between prose
 * and mathematics. For a top-level list the opening is chosen from the command and the
 * translator's flags, then the items are written as TeX with the brackets, times signs and line
 * breaks they need, then the notes on constants, then the closing "$". Any other list gets its
 * items alone. The opening tells the later steps whether a "$" is owed and at which item to start,
 * and it can end the text by itself.
 */
#include "ResultText.h"

#include <string>

#include "ByteBuffer.h"
#include "EngineNodes.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"
#include "ComputeOperations.h"
#include "StringIds.h"
#include "TextConvert.h"

using namespace engine_expr;

namespace {

// How a command's result opens: the first separator, the phrase's
// resource id and the last separator; "end" when the phrase is the whole
// text.
struct Prefix {
    std::int32_t command;
    unsigned id;
    const char* first;
    const char* last;
};

constexpr const char* kComma = ", ";
constexpr const char* kColon = ": $";
constexpr const char* kSpace = " ";
constexpr const char* kDollar = "$";
constexpr const char* kBlankDollar = " $";

// Searched from the top, so the first row for a command wins. Phrase ids may repeat: 4507 serves
// both kSolveODEExact and kSolvePDE. Each last separator here ends in "$", so a row suits results
// whose items are mathematics; commands that need a test on the list or another ending are handled
// in WriteOpening's switch, which runs first.
constexpr Prefix kPrefixes[] = {
    {compute::kAdjugate, 4448, kComma, kColon},
    {compute::kEigenvalues, 4454, kComma, kColon},
    {compute::kEigenvectors, 4455, kComma, kColon},
    {compute::kMatrixInverse, 4460, kComma, kColon},
    {compute::kRank, 4466, kComma, kColon},
    {compute::kDeterminant, 4453, kComma, kColon},
    {compute::kTranspose, 4473, kComma, kColon},
    {compute::kColumnBasis, 4450, kComma, kColon},
    {compute::kConditionNo, 4452, kComma, kColon},
    {compute::kFFGauss, 4456, kComma, kColon},
    {compute::kGauss, 4457, kComma, kColon},
    {compute::kCompute20026, 4458, kComma, kColon},
    {compute::kHermitian, 4459, kComma, kColon},
    {compute::kMinpoly, 4461, kComma, kColon},
    {compute::kNorm, 4462, kComma, kColon},
    {compute::kOrthogonality, 4464, kComma, "? $"},
    {compute::kPermanent, 4465, kComma, kColon},
    {compute::kConcatenate, 4451, kComma, kColon},
    {compute::kStack, 4479, kComma, kColon},
    {compute::kCharpoly, 4449, kComma, kColon},
    {compute::kRedRowEchelon, 4467, kComma, kColon},
    {compute::kRowBasis, 4468, kComma, kColon},
    {compute::kSingularVals, 4469, kComma, kColon},
    {compute::kSmithNormal, 4470, kComma, kColon},
    {compute::kCompute20042, 4471, kComma, kColon},
    {compute::kTrace, 4472, kComma, kColon},
    {compute::kExpressionDialogFirst, 4445, kComma, kColon},
    {compute::kExpressionDialogSecond, 4446, kComma, kColon},
    {compute::kPolyRoots, 4444, kComma, kColon},
    {compute::kCompanionMatrix, 4447, kComma, kColon},
    {compute::kSolveODEExact, 4507, kComma, kColon},
    {compute::kSolvePDE, 4507, kComma, kColon},
    {compute::kSolveODELaplace, 4508, kComma, kColon},
    {compute::kSolveODENumeric, 4503, kComma, kColon},
    {compute::kSolveODESeries, 4509, kComma, kColon},
    {compute::kCompute20081, 4504, kComma, " : $"},
    {compute::kApproxAreaLeftSums, 4481, kSpace, kDollar},
    {compute::kApproxAreaRightSums, 4482, kSpace, kDollar},
    {compute::kApproxAreaMidpointSums, 4483, kSpace, kDollar},
    {compute::kApproxAreaSimpson, 4478, kSpace, kDollar},
    {compute::kApproxAreaTrapezoid, 4480, kSpace, kDollar},
    {compute::kIterates, 4476, kSpace, kColon},
    {compute::kImplicitDiff, 4477, kSpace, kColon},
    {compute::kSimplexDual, 4498, kComma, kColon},
    {compute::kSimplexFeasible, 4499, kComma, "? $"},
    {compute::kSimplexMaximize, 4500, kComma, kColon},
    {compute::kSimplexMinimize, 4501, kComma, kColon},
    {compute::kSimplexStandard, 4502, kComma, kColon},
    {compute::kCorrelation, 4484, kComma, kColon},
    {compute::kCovariance, 4485, kComma, kColon},
    {compute::kMean, 4486, kComma, kColon},
    {compute::kMedian, 4487, kComma, kColon},
    {compute::kMode, 4488, kComma, kColon},
    {compute::kFitCurveLinear, 4491, kComma, kColon},
    {compute::kFitCurveThroughOrigin, 4491, kComma, kColon},
    {compute::kStatisticsPlot, 4491, kComma, kColon},
    {compute::kStdDeviation, 4492, kComma, kColon},
    {compute::kMeanDeviation, 4493, kComma, kColon},
    {compute::kVariance, 4494, kComma, kColon},
    {compute::kMoment, 4495, kComma, kColon},
    {compute::kFitCurvePolynomial, 4497, kComma, kColon},
    {compute::kFourier, 4512, kComma, kColon},
    {compute::kInverseFourier, 4513, kComma, kBlankDollar},
    {compute::kTransform, 4510, kComma, kColon},
    {compute::kInverseTransform, 4511, kComma, kBlankDollar},
    {compute::kLaplace, 4514, kComma, kColon},
    {compute::kInverseLaplace, 4515, kComma, kBlankDollar},
    {compute::kCompute20133, 4516, kComma, kColon},
    {compute::kCompute20134, 4517, kComma, kColon},
    {compute::kCompute20135, 4518, kComma, kBlankDollar},
    {compute::kGradient, 4519, kComma, kBlankDollar},
    {compute::kDivergence, 4520, kComma, kBlankDollar},
    {compute::kCurl, 4521, kComma, kBlankDollar},
    {compute::kLaplacian, 4522, kComma, kBlankDollar},
    {compute::kJacobian, 4524, kComma, kBlankDollar},
    {compute::kHessian, 4523, kComma, kBlankDollar},
    {compute::kWronskian, 4525, kComma, kBlankDollar},
};

// The texts of the private codes the result text writes as TeX words: a
// sized opening and closing delimiter, the name of arbitrary constants.
constexpr const char* kSizedOpen = "\\bigl(";
constexpr const char* kSizedClose = "\\bigr)";
constexpr const char* kConstantName = "\\func{C}";
// How a named value's TeX opens.
constexpr const char* kFuncWordOpen = "\\func{";

void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

void PutPhrase(ByteBuffer& out, const char* first, unsigned id, const char* last)
{
    Put(out, first);
    Put(out, GetResText(id).str());
    Put(out, last);
}

bool IsChar(const EngineExprNode* node, char16_t code)
{
    return node && node->Kind() == kChar && static_cast<const EngineCharNode*>(node)->Code() == code;
}

// The characters before which neither a sized bracket nor a line break
// goes: signs, commas and relations.
bool IsJoiningChar(const EngineExprNode* node)
{
    if (!node || node->Kind() != kChar) return false;
    switch (static_cast<const EngineCharNode*>(node)->Code()) {
    case u'+':
    case u',':
    case u'-':
    case u'<':
    case u'=':
    case u'>':
    case u'\u00B1':
    case u'\u2264':
    case u'\u2265': return true;
    default: return false;
    }
}

bool IsNumberItem(const EngineExprNode& node) { return node.Kind() == kNumber; }

bool IsBareFunction(const EngineExprNode* node) { return node && node->Kind() == kFunction && expr_family::IsCategorizedFunction(node); }

// Sums and products are singled out because what is written after them would read as part of the
// summand or factor; other big operators go without brackets.
bool IsSumOrProductOperator(const EngineExprNode& node)
{
    if (node.Kind() != kBigOp) return false;
    const EngineBigOpNode::Op op = static_cast<const EngineBigOpNode&>(node).Operator();
    return op == EngineBigOpNode::kSum || op == EngineBigOpNode::kProduct;
}

std::string TeXOf(const EngineExprNode& node, MathTranslator& translator)
{
    ByteBuffer out;
    node.WriteEngineInput(out, translator, kDialectTeX);
    return out.GetLength() ? std::string(out.GetData(), out.GetLength()) : std::string();
}

// The opening of the root list; false when the phrase is the whole text.
bool WriteOpening(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, bool& closing, unsigned& firstItem)
{
    MathTranslator::Flags& flags = translator.Flag();
    const std::int32_t command = translator.Command();
    if (flags.resultMode == 1) {
        Put(out, "$");
        return true;
    }
    // The flag is taken and cleared here, and set again only where the "=" form is written below.
    // A result that opens with a phrase therefore leaves it off.
    const bool chain = flags.chain;
    flags.chain = false;
    const EngineExprNode* first = list.ChildAt(1);
    const bool single = list.ChildCount() == 1 && first && first->Kind() == kNumber;
    switch (command) {
    case compute::kDefiniteTests: closing = false; return true;
    case compute::kNullspace:
        PutPhrase(out, kComma, 4463, ": ");
        // The "$" depends on the same test that set closing in WriteResultText, so an empty list
        // gets neither an opening nor a closing one.
        if (!list.IsEmpty()) Put(out, "$");
        return true;
    case compute::kMatrixReshape: Put(out, ", $"); return true;
    case compute::kCheckEquality:
        PutPhrase(out, kSpace, 4530, kSpace);
        closing = false;
        return true;
    case compute::kSolveExact:
    case compute::kSolveInteger:
    case compute::kSolveNumeric:
    case compute::kSolveRecursion:
    case compute::kSolveRecursionByZTransform:
        if (translator.NoSolution() || list.IsEmpty()) {
            // False stops WriteResultText at once: no items, constants or closing "$" follow the
            // sentence.
            PutPhrase(out, kComma, 4505, ".");
            return false;
        }
        PutPhrase(out, kComma, 4506, kColon);
        return true;
    case compute::kExtrema:
        if (IsChar(first, 9005)) {
            PutPhrase(out, kSpace, 4474, ".");
            return false;
        }
        PutPhrase(out, kSpace, 4475, kColon);
        return true;
    case compute::kQuantile:
        Put(out, ",  $");
        // The first item is placed before the phrase, between its own pair of "$", so the text
        // runs ",  $", item 1, "$", phrase, ": $". Writing then resumes at item 3; item 2 does not
        // appear.
        if (first) Put(out, TeXOf(*first, translator));
        PutPhrase(out, kDollar, 4496, kColon);
        firstItem = 3;
        return true;
    case compute::kScalarPotential:
    case compute::kVectorPotential: {
        const bool scalar = command == compute::kScalarPotential;
        // A reply of one lone number is answered by a sentence, 4526 or 4528, and the number
        // itself is not written; otherwise the phrase leads into the potential.
        if (single) {
            PutPhrase(out, kComma, scalar ? 4526 : 4528, ".");
            return false;
        }
        PutPhrase(out, kComma, scalar ? 4527 : 4529, kBlankDollar);
        return true;
    }
    case compute::kAssumedReply: Put(out, " : $"); return true;
    case compute::kNothingKnownReply:
        Put(out, " : ");
        Put(out, GetResText(stringid::kNothingKnownResult).str());
        closing = false;
        return true;
    case compute::kReadEngineText: Put(out, "$"); return true;
    default: break;
    }
    for (const Prefix& p : kPrefixes)
        if (p.command == command) {
            PutPhrase(out, p.first, p.id, p.last);
            return true;
        }
    // This test comes after the table, so only a command without a phrase reaches it; such a reply
    // is written with no "$" on either side.
    if (IsChar(first, 9006)) {
        closing = false;
        return true;
    }
    if (flags.resultMode != 0) {
        Put(out, "$");
    } else if (chain) {
        // The \allowbreak lets a long chain break after the equals sign. The flag is restored so
        // that the next result can go on from this one.
        Put(out, "$ =\\allowbreak ");
        flags.chain = true;
    } else {
        Put(out, " : $");
    }
    return true;
}

void WriteItems(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, unsigned firstItem, bool root)
{
    const unsigned n = list.ChildCount();
    int size = 1;
    int lastBreak = 0;
    const std::int32_t command = translator.Command();
    for (unsigned i = firstItem; i <= n; ++i) {
        const EngineExprNode& item = *list.ChildAt(i);
        unsigned last = i;
        if (IsBareFunction(&item)) {
            // A run of functions written without brackets: sized brackets
            // keep what follows from reading as their argument.
            while (last < n && IsBareFunction(list.ChildAt(last + 1))) ++last;
            // For two functions followed by x, i is 1 and last is 2; item 3 is no joining
            // character, so the pair is bracketed. Before "+" or at the end of the list nothing
            // could be taken for an argument, and the brackets are left out.
            const bool wrap = last < n && !IsJoiningChar(list.ChildAt(last + 1));
            if (wrap) Put(out, kSizedOpen);
            for (unsigned k = i; k <= last; ++k) {
                Put(out, TeXOf(*list.ChildAt(k), translator));
                size += list.ChildAt(k)->SizeEstimate();
            }
            if (wrap) Put(out, kSizedClose);
        } else {
            const bool wrap = IsSumOrProductOperator(item) && i < n && !IsJoiningChar(list.ChildAt(i + 1));
            if (wrap) Put(out, kSizedOpen);
            Put(out, TeXOf(item, translator));
            if (wrap) Put(out, kSizedClose);
            size += item.SizeEstimate();
        }
        i = last;
        const EngineExprNode* next = i < n ? list.ChildAt(i + 1) : nullptr;
        // Without the sign, 2 followed by 3 would read as 23.
        if (next && IsNumberItem(*list.ChildAt(i)) && next->StartsWithNumber()) Put(out, "\\times ");
        // A break here would put the sign at the start of a line. size keeps what it has, so a
        // break that is due falls after the sign.
        if (next && IsJoiningChar(next)) continue;
        // Estimates of 12 each give sizes 13, 25 and 37: the break comes after the third item, as
        // 37 exceeds 0 + 30, and the next is due above 67. Nested lists are left unbroken except
        // under kPowerSeries, and kFillMatrix gets no breaks here.
        if ((root || command == compute::kPowerSeries) && command != compute::kFillMatrix && size > lastBreak + 30) {
            Put(out, "\\allowbreak ");
            lastBreak = size;
        }
    }
}

}  // namespace

// The switch repeats commands that WriteOpening handles by hand, and must follow it;
// kReadEngineText is left out, its opening being a bare "$". Only the command is looked at, not
// the result mode, so the answer is the same for mode 1, where no phrase is written.
bool HasResultPhrase(std::int32_t command)
{
    switch (command) {
    case compute::kDefiniteTests:
    case compute::kNullspace:
    case compute::kMatrixReshape:
    case compute::kCheckEquality:
    case compute::kSolveExact:
    case compute::kSolveInteger:
    case compute::kSolveNumeric:
    case compute::kSolveRecursion:
    case compute::kSolveRecursionByZTransform:
    case compute::kExtrema:
    case compute::kQuantile:
    case compute::kScalarPotential:
    case compute::kVectorPotential:
    case compute::kAssumedReply:
    case compute::kNothingKnownReply: return true;
    default: break;
    }
    for (const Prefix& p : kPrefixes)
        if (p.command == command) return true;
    return false;
}

void WriteResultText(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator)
{
    const bool root = list.Kind() == kTopLevel;
    if (!root) {
        WriteItems(list, out, translator, 1, false);
        return;
    }
    bool closing = !list.IsEmpty();
    unsigned firstItem = 1;
    if (!WriteOpening(list, out, translator, closing, firstItem)) return;
    if (translator.Command() == compute::kCheckEquality) {
        // The answer stands in the sentence as text ("... is true"): a
        // named value is its word, not the mathematics' name object,
        // which at text level would be raw TeX.
        ByteBuffer answer;
        WriteItems(list, answer, translator, firstItem, true);
        std::string text = answer.GetLength() ? std::string(answer.GetData(), answer.GetLength()) : std::string();
        const std::string name = std::string(kFuncWordOpen);
        // In "\func{true}" the first backslash or brace after the 6 characters of the prefix is
        // the "}" at 10, the last position, so "true" remains. An answer with further markup, such
        // as "\func{a}_{b}", fails that test and is kept whole. Empty text fails the prefix test
        // first, so back() is not called on it.
        if (text.rfind(name, 0) == 0 && text.back() == '}' && text.find_first_of("\\{}", name.size()) == text.size() - 1)
            text = text.substr(name.size(), text.size() - name.size() - 1);
        Put(out, text);
    } else {
        WriteItems(list, out, translator, firstItem, true);
    }
    const EngineExprList& constants = translator.Constants();
    for (unsigned j = 1; j <= constants.ChildCount(); ++j) {
        // The "$ " leaves the answer's mathematics for the note, which is text and so carries the
        // name in its own pair of "$"; " $" goes back in for the constant's value, and the final
        // "$" below closes the last one. The first note uses phrase 4531, later ones 4532.
        const std::string name = "$" + std::string(kConstantName) + "_{" + std::to_string(j) + "} $";
        Put(out, "$ ");
        Put(out, FormatResText(j == 1 ? 4531 : 4532, name.c_str()).str());
        Put(out, " $");
        Put(out, TeXOf(*constants.ChildAt(j), translator));
    }
    // kNothingKnownReply is excepted because its opening is already a full answer.
    if (list.IsEmpty() && translator.Command() != compute::kNothingKnownReply) Put(out, GetResText(stringid::kEmptyResult).str());
    if (closing) Put(out, " $");
}
