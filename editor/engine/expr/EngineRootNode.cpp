/*
 * Turns a root of the document, or one in an engine reply, into a tree node and writes that node
 * out for an engine or as TeX. The readers fill the radicand list made by the constructor and set
 * an index list just when there is an index to keep. The writer goes by that absence: a missing or
 * empty index gives the square root form of the dialect, and a present one gives the n-th root
 * form.
 */
#include "EngineRootNode.h"

#include "ComputeOperations.h"
#include "DocMath.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {
constexpr int kRootIndex = 33;
}

// The radicand list exists from the start, so the readers fill Part(1) without a null check. Part
// 2 stays null until an index is read.
EngineRootNode::EngineRootNode() : EnginePartsNode(kRoot, 2) { SetPart(1, std::make_unique<EngineExprList>(kRadicand)); }

std::unique_ptr<EngineExprNode> EngineRootNode::Clone() const { return std::make_unique<EngineRootNode>(*this); }

EngineExprNode* EngineRootNode::ChildAt(unsigned index) const { return index == 1 ? Part(2) : index == 2 ? Part(1) : nullptr; }

int EngineRootNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int)
{
    DocNode* doc = list.ChildAt(position);
    ++position;
    // The position has already moved on, so a node that is missing or not a radical is passed over
    // with result 0.
    if (!doc || doc->Kind() != docmath::kRadical) return 0;
    if (DocNode* index = doc->Part(2)) {
        auto read = std::make_unique<EngineExprList>(kRootIndex);
        unsigned own = 1;
        read->BuildFromDocument(context, *index, own, translator, 0);
        // An empty index box is stored as null, the same state as a root without an index.
        SetPart(2, read->IsEmpty() ? nullptr : std::move(read));
    }
    if (DocNode* radicand = doc->Part(1)) {
        unsigned own = 1;
        Part(1)->BuildFromDocument(context, *radicand, own, translator, 0);
    }
    return 0;
}

int EngineRootNode::ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                  int)
{
    if (position < end && text[position] == '(') ++position;
    int result = ParseMapleReply(*Part(1), context, text, position, end, translator, kStopComma);
    if (result != 0) return result;
    if (position < end && text[position] == ',') {
        ++position;
        // A reply "(x,2)" leaves part 2 unset and so becomes a square root. Both characters are
        // tested, so an index such as 25 or 2*n still goes to the parser. The position stops on
        // ')' for the common step below.
        if (position + 1 < end && text[position] == '2' && text[position + 1] == ')') {
            ++position;
        } else {
            auto index = std::make_unique<EngineExprList>(kRootIndex);
            result = ParseMapleReply(*index, context, text, position, end, translator, kStopClose);
            SetPart(2, std::move(index));
        }
    }
    if (position < end && text[position] == ')') ++position;
    return result;
}

int EngineRootNode::ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                  int code)
{
    // Read with the Maple parser, MuPAD reply or not.
    ReplyDialectScope maple(kDialectMaple);
    return ReadMapleArgs(context, text, position, end, translator, code);
}

void EngineRootNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const EngineExprList* radicand = Part(1);
    const EngineExprList* index = IsSquareRoot() ? nullptr : Part(2);
    auto write = [&](const EngineExprList* list) {
        if (list) list->WriteEngineInput(out, translator, dialect);
    };
    if (dialect == kDialectBracket) {
        if (!index) {
            Put(out, "Sqrt[");
            write(radicand);
            Put(out, "]");
            return;
        }
        Put(out, "((");
        write(radicand);
        Put(out, ")^(1/");
        // Without parentheses 1/n+1 would divide by n alone, so an index of several nodes is
        // grouped: (1/(n+1)).
        const bool group = index->ChildCount() > 1;
        if (group) Put(out, "(");
        write(index);
        if (group) Put(out, ")");
        Put(out, "))");
        return;
    }
    if (dialect == kDialectTeX) {
        if (!index) {
            Put(out, "\\sqrt");
            WriteBraced(out, radicand, translator);
            return;
        }
        Put(out, "\\root");
        WriteBraced(out, index, translator);
        Put(out, "\\of");
        WriteBraced(out, radicand, translator);
        return;
    }
    if (!index) {
        Put(out, "sqrt(");
        write(radicand);
        Put(out, ")");
    } else if (index->IsNumber() && translator.Command() != compute::kSimplify) {
        // An index of 3 gives surd(x,3). Under the simplify command the same root goes out as
        // (x)^(1/(3)), the form that a symbolic index such as n also takes.
        Put(out, "surd(");
        write(radicand);
        Put(out, ",");
        write(index);
        Put(out, ")");
    } else {
        Put(out, "(");
        write(radicand);
        Put(out, ")^(1/(");
        write(index);
        Put(out, "))");
    }
}

void EngineRootNode::MarkScriptedUses(const EngineExprNode& node)
{
    if (Part(1)) Part(1)->MarkScriptedUses(node);
    if (Part(2)) Part(2)->MarkScriptedUses(node);
}

int EngineRootNode::SizeEstimate() const { return 1 + (Part(1) ? Part(1)->SizeEstimate() : 0) + (Part(2) ? Part(2)->SizeEstimate() : 0); }
