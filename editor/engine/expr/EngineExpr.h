// The engine expression tree: the form in which a piece of mathematics
// travels between the document and the computation engine. This is the
// first, small set of node classes: characters, numbers, names and
// functions, fractions, roots, fences, matrices, powers and big operators
// (integrals, sums, products, limits), with lists as containers. Each node
// writes itself as document TeX (dialect 0) or as engine input (dialect 1
// Maple; other values MuPAD forms where they differ).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"

class MathTranslator;

namespace engine_expr {
// Node kinds.
constexpr int kChar = 3;
constexpr int kFraction = 4;
constexpr int kRoot = 5;
constexpr int kFence = 6;
constexpr int kMatrix = 7;
constexpr int kScriptOp = 9;
constexpr int kBigOp = 10;
constexpr int kFunction = 11;
constexpr int kNumber = 17;
// List roles.
constexpr int kNumerator = 26;
constexpr int kDenominator = 27;
constexpr int kRadicand = 32;
constexpr int kTopLevel = 40;
constexpr int kArguments = 43;
constexpr int kReplyList = 40;
// Dialects.
constexpr int kDialectTeX = 0;
constexpr int kDialectMaple = 1;
constexpr int kDialectBracket = 2;
constexpr int kDialectMupad = 4;
// EngineKindToDialect: 1, 2 and 4 stay, anything else is 0.
int EngineKindToDialect(int kind);
}  // namespace engine_expr

class EngineExprNode {
public:
    explicit EngineExprNode(int kind) : kind_(kind) {}
    virtual ~EngineExprNode();
    int Kind() const { return kind_; }

    virtual std::unique_ptr<EngineExprNode> Clone() const = 0;
    // Same kind, own content equal, and every child of this node equal to
    // the other's child at the same place.
    virtual bool IsEqual(const EngineExprNode& other) const;
    virtual unsigned ChildCount() const { return 0; }
    virtual EngineExprNode* ChildAt(unsigned) const { return nullptr; }
    // 0 opening, 1 closing or postfix, 2 operand, 3 infix operator or relation.
    virtual int SyntaxClass() const { return 2; }
    virtual bool IsEmpty() const { return false; }
    virtual bool ContainsChar(char16_t code) const;
    virtual void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const = 0;

protected:
    int kind_;
};

class EngineExprList : public EngineExprNode {
public:
    explicit EngineExprList(int role) : EngineExprNode(role) {}
    std::unique_ptr<EngineExprNode> Clone() const override;
    unsigned ChildCount() const override { return static_cast<unsigned>(items_.size()); }
    EngineExprNode* ChildAt(unsigned index) const override;   // 1-based
    bool IsEmpty() const override { return items_.empty(); }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

    void Append(std::unique_ptr<EngineExprNode> node);
    std::unique_ptr<EngineExprNode> TakeLast();
    std::unique_ptr<EngineExprNode> TakeAt(unsigned index);   // 1-based
    void InsertAt(unsigned index, std::unique_ptr<EngineExprNode> node);
    std::vector<std::unique_ptr<EngineExprNode>>& Items() { return items_; }
    const std::vector<std::unique_ptr<EngineExprNode>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<EngineExprNode>> items_;
};

// One character: a letter (a variable), an operator, a relation or a
// separator. Letters may carry a number flag.
class EngineCharNode : public EngineExprNode {
public:
    explicit EngineCharNode(char16_t code) : EngineExprNode(engine_expr::kChar), code_(code) {}
    char16_t Code() const { return code_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    int SyntaxClass() const override;
    bool ContainsChar(char16_t code) const override { return code == code_; }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    bool IsLetter() const;

private:
    char16_t code_;
};

// A numeral kept as its text (digits, a point, no sign).
class EngineNumberNode : public EngineExprNode {
public:
    explicit EngineNumberNode(std::string text) : EngineExprNode(engine_expr::kNumber), text_(std::move(text)) {}
    const std::string& Text() const { return text_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    std::string text_;
};

// A named function with its arguments (none for a plain name of several
// letters); the code names the function in both syntaxes (see the table
// in EngineExpr.cpp); code 0 is a name of its own.
class EngineFunctionNode : public EngineExprNode {
public:
    static constexpr int kDerivative = 60;

    EngineFunctionNode(int code, std::string name);
    int Code() const { return code_; }
    const std::string& Name() const { return name_; }
    bool HasArguments() const { return arguments_ != nullptr; }
    EngineExprList& Arguments();
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    unsigned ChildCount() const override { return arguments_ ? 1 : 0; }
    EngineExprNode* ChildAt(unsigned index) const override { return index == 1 ? arguments_.get() : nullptr; }
    int SyntaxClass() const override { return arguments_ || code_ == 0 ? 2 : 0; }
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

    // The function code of a TeX control word or an engine word; 0 when
    // neither table knows it.
    static int CodeOfTeX(const std::string& word);
    static int CodeOfEngine(const std::string& word);
    static bool IsConstant(int code);

private:
    int code_;
    std::string name_;
    std::unique_ptr<EngineExprList> arguments_;
};

// Parts held by a node of several parts (fraction, root, fence, power,
// big operator, matrix entries).
class EnginePartsNode : public EngineExprNode {
public:
    EnginePartsNode(int kind, unsigned parts);
    unsigned ChildCount() const override { return static_cast<unsigned>(parts_.size()); }
    EngineExprNode* ChildAt(unsigned index) const override;
    EngineExprList* Part(unsigned index) const;                 // 1-based
    void SetPart(unsigned index, std::unique_ptr<EngineExprList> list);

protected:
    void CopyPartsInto(EnginePartsNode& copy) const;
    std::vector<std::unique_ptr<EngineExprList>> parts_;
};

class EngineFractionNode : public EnginePartsNode {
public:
    EngineFractionNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
};

// Part 1 the radicand, part 2 the index (empty for a square root).
class EngineRootNode : public EnginePartsNode {
public:
    EngineRootNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
};

class EngineFenceNode : public EnginePartsNode {
public:
    EngineFenceNode(char16_t open, char16_t close);
    char16_t Open() const { return open_; }
    char16_t Close() const { return close_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    char16_t open_;
    char16_t close_;
};

class EngineMatrixNode : public EnginePartsNode {
public:
    EngineMatrixNode(unsigned rows, unsigned columns);
    unsigned Rows() const { return rows_; }
    unsigned Columns() const { return columns_; }
    EngineExprList* Entry(unsigned row, unsigned column) const { return Part(row * columns_ + column + 1); }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    unsigned rows_;
    unsigned columns_;
};

// A power: part 1 the base, part 2 the exponent.
class EngineScriptOpNode : public EnginePartsNode {
public:
    EngineScriptOpNode();
    std::unique_ptr<EngineExprNode> Clone() const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
};

// An integral, sum, product or limit: part 1 the body, part 2 the
// variable, part 3 the lower end (or the point a limit approaches), part 4
// the upper end (empty when there is none).
class EngineBigOpNode : public EnginePartsNode {
public:
    enum Op { kIntegral = 1, kSum = 2, kProduct = 3, kLimit = 4 };
    explicit EngineBigOpNode(Op op);
    Op Operator() const { return op_; }
    std::unique_ptr<EngineExprNode> Clone() const override;
    bool IsEqual(const EngineExprNode& other) const override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;

private:
    Op op_;
};

// The engine input of a computation's top-level list where the command
// gives it a form of its own (a definition, a solve); false when the
// command has none and the list writes itself as it is.
bool WriteCommandInput(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect);

// Reading document mathematics (the document's TeX text of a formula) and
// Maple replies into trees. Both answer null when the text cannot be read.
std::unique_ptr<EngineExprList> ReadDocumentMath(const std::string& tex, int role = engine_expr::kTopLevel);
std::unique_ptr<EngineExprList> ReadMapleReply(const std::string& reply, MathTranslator* translator);
// The tree written in a dialect, as one text.
std::string WriteExpr(const EngineExprNode& node, MathTranslator& translator, int dialect);
