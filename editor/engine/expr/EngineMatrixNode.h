// A matrix or piecewise form: rows, columns and an entry list per cell.
#pragma once

#include "EngineExpr.h"

class EngineMatrixNode : public EnginePartsNode {
public:
    EngineMatrixNode(unsigned rows, unsigned columns);
    unsigned Rows() const { return rows_; }
    unsigned Columns() const { return columns_; }
    EngineExprList* Entry(unsigned row, unsigned column) const { return Part(row * columns_ + column + 1); }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    bool IsMatrix() const override { return true; }
    bool IsVector() const override { return rows_ == 1 || columns_ == 1; }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    unsigned rows_;
    unsigned columns_;
};
