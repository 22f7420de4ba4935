// A matrix in the engine tree, in three forms: cells (a document matrix,
// the fill command's entries, a reply), a piecewise definition (three
// columns: value, "if", condition) and a reference to a name that holds a
// matrix (the base, with an optional superscript such as T or a power).
// The cells are the node's parts in row order, each a list (role 31).
#pragma once

#include "EngineExpr.h"

class EngineMatrixNode : public EnginePartsNode {
public:
    EngineMatrixNode(unsigned rows, unsigned columns);
    EngineMatrixNode(const EngineMatrixNode& other);
    unsigned Rows() const { return rows_; }
    unsigned Columns() const { return columns_; }
    bool IsPiecewise() const { return isPiecewise_; }
    void SetPiecewise(bool on) { isPiecewise_ = on; }
    bool HasCells() const { return !parts_.empty(); }
    EngineExprList* Entry(unsigned row, unsigned column) const { return Part(row * columns_ + column + 1); }

    bool IsDefinable() const override { return parts_.empty(); }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    bool IsMatrix() const override { return true; }
    bool IsVector() const override { return rows_ == 1 || columns_ == 1; }
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                        int code) override;
    int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                      int code) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override;

    // The reference form: a name known to hold a matrix of the shape.
    void SetReference(std::unique_ptr<EngineExprNode> base, unsigned rows, unsigned columns, std::unique_ptr<EngineExprList> exponent);
    // The fill command's matrix: the comma-separated entries of the whole
    // list, row by row, in the engine manager's column count.
    int ReadFillList(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator);
    // Hands the cells over (in row order); the node keeps none.
    std::vector<std::unique_ptr<EngineExprList>> TakeCells();
    // The cells as an engine set for the commands that take equations or
    // data; the set's "{" stands before the cell of the brace index.
    void WriteEntrySet(ByteBuffer& out, MathTranslator& translator, int dialect, unsigned braceIndex) const;

private:
    void WriteTeX(ByteBuffer& out, MathTranslator& translator) const;
    void WritePiecewise(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteReference(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteCells(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    void WriteBracket(ByteBuffer& out, MathTranslator& translator) const;
    int ReadList(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator);
    int ReadPiecewise(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator);
    int ReadNested(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator, bool bracket);

    unsigned rows_;
    unsigned columns_;
    std::unique_ptr<EngineExprNode> base_;
    std::unique_ptr<EngineExprList> exponent_;
    bool isPiecewise_ = false;
};
