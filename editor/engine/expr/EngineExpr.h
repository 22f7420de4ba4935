// The engine expression tree: the form in which a piece of mathematics
// travels between the document and the computation engine. Every node
// class derives from EngineExprNode; lists (EngineExprList) hold the
// children in reading order. A node writes itself as document TeX
// (dialect 0) or as engine input (dialect 1 Maple, 2 the bracket syntax,
// any other value MuPAD), reads its own part of the document's mathematics
// (BuildFromDocument) and its own arguments of an engine reply
// (ReadMapleArgs and the like). The node classes live in their own files
// beside this one; EngineNodes.h includes them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"

class ComputeContext;
class DocNode;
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
constexpr int kScript = 18;
constexpr int kMember = 19;
constexpr int kVector = 20;
constexpr int kDisplay = 23;
// List roles that other code tests. The classes that make lists of other
// roles name them where they make them.
constexpr int kDecorContent = 12;
constexpr int kNameList = 25;
constexpr int kNumerator = 26;
constexpr int kDenominator = 27;
constexpr int kScriptList = 28;
constexpr int kEntry = 31;
constexpr int kRadicand = 32;
constexpr int kTopLevel = 40;
constexpr int kMatrixList = 41;
constexpr int kArguments = 43;
constexpr int kBareOperand = 44;
constexpr int kMathList = 55;
constexpr int kGroupList = 56;
constexpr int kReplyList = kTopLevel;
// Dialects: the engine kind numbers of the engine manager.
constexpr int kDialectTeX = 0;
constexpr int kDialectMaple = 1;
constexpr int kDialectBracket = 2;
constexpr int kDialectMupad = 4;
// Stop modes of the reply parsers: where a nested read ends. Every mode
// also ends at ')', ']', '}' and at the end of the text.
constexpr int kStopWhole = 0;
constexpr int kStopClose = 1;
constexpr int kStopComma = 5;
constexpr int kStopOneItem = 7;
constexpr int kStopRange = 12;
constexpr int kStopQuotient = 13;
constexpr int kStopEntry = 15;
constexpr int kStopDerivativeVars = 16;
// SyntaxClass answers.
constexpr int kOpening = 0;
constexpr int kClosing = 1;
constexpr int kOperand = 2;
constexpr int kOperator = 3;
// EngineKindToDialect: 1, 2 and 4 stay, anything else is 0.
int EngineKindToDialect(int kind);
}  // namespace engine_expr

class EngineExprNode;

// One link of a chain of nodes: the cell owns its node and the cells
// behind it. Chains carry the nodes FindVariable must pass over and serve
// every class that keeps a few nodes in a row.
struct ExprCell {
    explicit ExprCell(std::unique_ptr<EngineExprNode> n);
    ~ExprCell();  // deletes the rest of the chain, without recursion
    ExprCell(const ExprCell&) = delete;
    ExprCell& operator=(const ExprCell&) = delete;
    void SetNext(ExprCell* cell) { next = cell; }

    std::unique_ptr<EngineExprNode> node;
    ExprCell* next = nullptr;
};

// Chain operations; indexes are 1-based; each answers the chain's new
// first cell where it changes.
namespace expr_chain {
// Deletes one cell cut loose from its chain; with keepNode its node is
// released to the caller instead of deleted.
std::unique_ptr<EngineExprNode> DeleteCell(ExprCell* cell, bool keepNode);
// Puts `insert` in front of the cell at the index (at the end beyond
// it); with `replace` that cell is taken out instead, its node deleted
// when `deleteReplaced`, else returned through `replaced`. Index 0 is
// refused: the answer is none and nothing changes.
ExprCell* InsertChain(ExprCell* first, ExprCell* insert, unsigned index, bool replace, bool deleteReplaced,
                      std::unique_ptr<EngineExprNode>* replaced = nullptr);
ExprCell* RemoveNth(ExprCell* first, unsigned index, bool deleteNode, std::unique_ptr<EngineExprNode>* kept = nullptr);
ExprCell* InsertNode(ExprCell* first, std::unique_ptr<EngineExprNode> node, unsigned index);
unsigned CountFrom(const ExprCell* cell);
ExprCell* NthFrom(ExprCell* cell, unsigned index);
// Deletes a whole chain.
void DeleteChain(ExprCell* first);
}  // namespace expr_chain

class EngineExprNode {
public:
    explicit EngineExprNode(int kind) : kind_(kind) {}
    EngineExprNode(const EngineExprNode&) = default;
    EngineExprNode& operator=(const EngineExprNode&) = delete;
    int Kind() const { return kind_; }

    // The operations of every node, in this order. Indexes are 1-based;
    // a missing child is a null pointer that every walk passes over.
    virtual ~EngineExprNode();
    // True when a child (1 to ChildCount, in order) holds the character.
    virtual bool ContainsChar(char16_t code) const;
    // Whether the undefine command can act on the node.
    virtual bool IsDefinable() const { return false; }
    // A deep copy owned by the caller.
    virtual std::unique_ptr<EngineExprNode> Clone() const = 0;
    virtual bool IsEmpty() const { return false; }
    // Same kind and, for every index of this node's children, the other
    // has a child there exactly when this one does and the two are equal.
    virtual bool IsEqual(const EngineExprNode& other) const;
    // The first free variable below the node that no node of the
    // excluded chain equals; the children are asked in order.
    virtual const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const;
    virtual int SyntaxClass() const { return engine_expr::kOperand; }
    virtual bool IsFenced() const { return false; }
    virtual bool StartsWithNumber() const { return false; }
    virtual bool IsMatrix() const { return false; }
    virtual bool IsNumber() const { return false; }
    virtual bool IsVector() const { return false; }
    virtual bool HasVectorNode() const { return false; }
    virtual unsigned ChildCount() const { return 0; }
    // 0 none, 1 plus or plus-minus, 2 minus, 3 another operator or separator.
    virtual int SignClass() const { return 0; }
    // Hands a child (1 to 3) over to the caller without deleting it.
    virtual std::unique_ptr<EngineExprNode> ReleaseChild(unsigned) { return nullptr; }
    virtual EngineExprNode* ChildAt(unsigned) const { return nullptr; }
    // Reads the node's own part of a document list from the position on
    // and moves the position past it: 0 read, anything else stops every
    // enclosing read.
    virtual int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop);
    // Readers of a reply: the node's own name, arguments and scripts from
    // the position on (the text is zero-terminated and may be changed in
    // place; `end` is exclusive). 0 read, anything else stops the parse.
    virtual int ReadMapleArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                              int code);
    virtual int ReadBracketArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                                int code);
    virtual int ReadMupadArgs(ComputeContext* context, char* text, std::size_t& position, std::size_t end, MathTranslator& translator,
                              int code);
    virtual void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    virtual void MarkScriptedUses(const EngineExprNode&) {}
    virtual void SetVariableFlag(std::uint8_t) {}
    // Roughly how many characters the node takes in result text.
    virtual int SizeEstimate() const { return 0; }
    virtual void WritePlaceholderName(ByteBuffer&, MathTranslator&, int) const {}
    // The kind under which the engine manager registered the node's name.
    virtual int RegisteredNameKind(MathTranslator&, const char*) const { return 0; }

    // ---- Added after the table above was fixed ----
    // Takes over the item read before an infix or postfix operator as its
    // operand (a power's base, a fraction's numerator, the argument of a
    // postfix function); called before the node reads the rest of itself.
    // The base has no place for it and deletes it.
    virtual void TakeOperand(std::unique_ptr<EngineExprNode> operand);

protected:
    int kind_;
};

// The ordered container: a computation's top-level expression (role 40),
// the contents of fences, fraction parts, argument lists, scripts and
// matrix entries. The kind is the role the creator gives it.
class EngineExprList : public EngineExprNode {
public:
    explicit EngineExprList(int role) : EngineExprNode(role) {}
    EngineExprList(const EngineExprList& other);
    std::unique_ptr<EngineExprNode> Clone() const override;
    std::unique_ptr<EngineExprList> CloneList() const { return std::make_unique<EngineExprList>(*this); }
    bool IsEmpty() const override { return items_.empty(); }
    const EngineExprNode* FindVariable(ComputeContext* context, MathTranslator& translator, const ExprCell* excluded) const override;
    bool StartsWithNumber() const override;
    bool IsMatrix() const override;
    bool IsNumber() const override;
    bool IsVector() const override;
    bool HasVectorNode() const override;
    unsigned ChildCount() const override { return static_cast<unsigned>(items_.size()); }
    EngineExprNode* ChildAt(unsigned index) const override;
    int BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop) override;
    void WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const override;
    void MarkScriptedUses(const EngineExprNode& node) override;
    void SetVariableFlag(std::uint8_t flag) override;
    int SizeEstimate() const override;

    // Takes the node. In an empty list it becomes the only child whatever
    // the index; otherwise it goes in front of the child at the index, at
    // the end beyond the count; index 0 is refused (the node is deleted).
    void InsertAt(unsigned index, std::unique_ptr<EngineExprNode> node);
    void Append(std::unique_ptr<EngineExprNode> node);
    // Deletes the child at the index; false for 0 and beyond the count.
    bool RemoveAt(unsigned index);
    // Detaches the child at the index for the caller; none for 0 and
    // beyond the count.
    std::unique_ptr<EngineExprNode> TakeAt(unsigned index);
    std::unique_ptr<EngineExprNode> TakeLast();
    // Puts the node at the index and hands back the one that was there;
    // an empty list or an index outside it changes nothing (and hands the
    // node back).
    std::unique_ptr<EngineExprNode> ReplaceAt(unsigned index, std::unique_ptr<EngineExprNode> node);
    void Clear() { items_.clear(); }
    // The items as the engines read them (implicit products, mixed
    // numbers), without the command forms of a computation's root list.
    void WriteItems(ByteBuffer& out, MathTranslator& translator, int dialect) const;
    EngineExprNode* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
    std::vector<std::unique_ptr<EngineExprNode>>& Items() { return items_; }
    const std::vector<std::unique_ptr<EngineExprNode>>& Items() const { return items_; }

    // The definition kind of a name node: the kind its name was
    // registered under, 13 for the name being defined while names are
    // compared (the pending definition is then dropped).
    static int ClassifyName(const EngineExprNode& name, MathTranslator& translator);
    // Makes the name node the engine manager's pending definition of the
    // kind; false for a node that is no name.
    static bool DeclareDefinitionName(const EngineExprNode& name, MathTranslator& translator, int kind);
    // A function a reply defined (a numeric solution): registered under
    // its engine name with the definitions counter as its number.
    static void RecordReplyDefinition(const EngineExprNode& name, MathTranslator& translator);

    // Content tests.
    bool IsSingleTerm() const;  // no '+', ',', '-', ':', '<', '=', '>'
    bool HasNoFunctionNode() const;
    bool ContainsComposition() const;  // the ring operator U+2218
    bool ContainsComma() const;

    // Set on the argument list of a function that changed the engine
    // manager's name kind while it was written: the list gives the old
    // kind back after writing.
    bool RestoreMarker() const { return restoreMarker_; }
    void SetRestoreMarker(bool set) { restoreMarker_ = set; }

    // Writes the node; a list of names (kind 25) as its items between
    // commas.
    static void WriteSequence(const EngineExprNode& node, ByteBuffer& out, MathTranslator& translator, int dialect);
    // The number of the user function (a numeric solution's procedure)
    // a name stands for, and the value stored with the name; 0 for none.
    static int LookupFunctionNumber(const EngineExprNode& node, MathTranslator& translator, int dialect);
    static int LookupNameValue(const EngineExprNode& node, MathTranslator& translator, int dialect);

private:
    // The items of a list holding matrices: sums and products by the
    // engine's matrix words.
    void WriteMatrixItems(ByteBuffer& out, MathTranslator& translator, int dialect) const;

    std::vector<std::unique_ptr<EngineExprNode>> items_;
    bool restoreMarker_ = false;
};

// A node made of a fixed number of lists (fraction, root, fence, power,
// big operator, matrix entries); a part may be missing.
class EnginePartsNode : public EngineExprNode {
public:
    EnginePartsNode(int kind, unsigned parts);
    EnginePartsNode(const EnginePartsNode& other);
    unsigned ChildCount() const override { return static_cast<unsigned>(parts_.size()); }
    EngineExprNode* ChildAt(unsigned index) const override;
    EngineExprList* Part(unsigned index) const;  // 1-based
    void SetPart(unsigned index, std::unique_ptr<EngineExprList> list);
    std::unique_ptr<EngineExprList> TakePart(unsigned index);
    // The operand becomes the only item of part 1.
    void TakeOperand(std::unique_ptr<EngineExprNode> operand) override;

protected:
    std::vector<std::unique_ptr<EngineExprList>> parts_;
};

// The engine input of a computation's top-level list where the command
// gives it a form of its own (a definition, a solve); false when the
// command has none and the list writes itself as it is.
bool WriteCommandInput(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect);
// A fraction of two single integers.
bool IsNumericFraction(const EngineExprNode& node);

// Reads a Maple reply (or a part of one, for node readers) into the list
// from the position on, stopping as the stop mode says; 0 when read, else
// the failing reader's answer. The list only grows.
int ParseMapleReply(EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                    MathTranslator& translator, int stop);

// Reads a MuPAD reply as ParseMapleReply does a Maple one (the parts the
// node readers read are read as MuPAD too, within the call).
int ParseMupadReply(EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                    MathTranslator& translator, int stop);
// Reads a reply in the bracket syntax: the Maple reply grammar with the
// bracket syntax's words, square-bracket applications, rules and nested
// lists (the node readers' nested reads stay in the bracket syntax).
int ParseBracketReply(EngineExprList& list, ComputeContext* context, char* text, std::size_t& position, std::size_t end,
                      MathTranslator& translator, int stop);
// While one exists, ParseMapleReply reads the dialect given (1 Maple, 2
// the bracket syntax, 4 MuPAD); the script operator, root and membership
// readers read their parts of a MuPAD reply as Maple.
class ReplyDialectScope {
public:
    explicit ReplyDialectScope(int dialect);
    ~ReplyDialectScope();
    ReplyDialectScope(const ReplyDialectScope&) = delete;
    ReplyDialectScope& operator=(const ReplyDialectScope&) = delete;

private:
    int saved_;
};

// The 'v'-name of a reply: "v" and the decimal code of a character, and
// after a 'p' a suffix (without a leading placeholder prefix); false for
// any other word and for names ending in "DIM" or "ODE".
bool ReadVName(const char* word, std::size_t length, char16_t& code, std::string& suffix);

// Reading document mathematics (the document's TeX text of a formula)
// under no command, and whole Maple replies, into root lists. Both answer
// null when the text cannot be read.
std::unique_ptr<EngineExprList> ReadDocumentMath(const std::string& tex);
std::unique_ptr<EngineExprList> ReadMapleReply(const std::string& reply, MathTranslator& translator, ComputeContext* context = nullptr);
// A whole reply of the engine of a dialect (1 Maple, 2 the bracket syntax,
// 4 MuPAD).
std::unique_ptr<EngineExprList> ReadEngineReply(const std::string& reply, MathTranslator& translator, ComputeContext* context, int dialect);
// The tree written in a dialect, as one text.
std::string WriteExpr(const EngineExprNode& node, MathTranslator& translator, int dialect);
