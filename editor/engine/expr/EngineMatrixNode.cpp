#include "EngineMatrixNode.h"

#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

EngineMatrixNode::EngineMatrixNode(unsigned rows, unsigned columns)
    : EnginePartsNode(kMatrix, rows * columns), rows_(rows), columns_(columns)
{
}

std::unique_ptr<EngineExprNode> EngineMatrixNode::Clone() const { return std::make_unique<EngineMatrixNode>(*this); }

bool EngineMatrixNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_)
        return false;
    const auto& m = static_cast<const EngineMatrixNode&>(other);
    return m.rows_ == rows_ && m.columns_ == columns_ && EngineExprNode::IsEqual(other);
}

void EngineMatrixNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectTeX) {
        // The document's matrix, in round brackets: \MATRIX{columns,rows},
        // centred columns without rules, then the cells row by row.
        Put(out, "\\left( \\MATRIX{" + std::to_string(columns_) + "," + std::to_string(rows_) + "}{c}\\VR");
        for (unsigned c = 0; c < columns_; ++c)
            Put(out, "{,,c,,,}");
        Put(out, "{,,,,,}\\HR{");
        for (unsigned r = 0; r < rows_; ++r)
            Put(out, " ,");
        Put(out, "}");
        for (unsigned r = 0; r < rows_; ++r)
            for (unsigned c = 0; c < columns_; ++c) {
                Put(out, "\\CELL{");
                if (EngineExprList* entry = Entry(r, c))
                    entry->WriteEngineInput(out, translator, dialect);
                Put(out, "}");
            }
        Put(out, "\\right) ");
        return;
    }
    Put(out, dialect == kDialectMaple ? "matrix([" : "matrix([");
    for (unsigned r = 0; r < rows_; ++r) {
        Put(out, r ? ",[" : "[");
        for (unsigned c = 0; c < columns_; ++c) {
            if (c)
                Put(out, ",");
            if (EngineExprList* entry = Entry(r, c); entry && !entry->IsEmpty())
                entry->WriteEngineInput(out, translator, dialect);
            else
                Put(out, "0");
        }
        Put(out, "]");
    }
    Put(out, "])");
}
