// The computation's own copy of the selected document mathematics: a tree
// of plain nodes of the document's element kinds (words, special
// characters, fractions, radicals, fences, matrices, scripts, operators,
// functions, groups ...). The engine trees read it with BuildFromDocument
// and may rewrite it while they read (groups flattened, words split, slash
// fences opened), so it is a copy the computation owns. It is made from
// the document's TeX text of the selection (DocMathFromTeX), which is what
// the document hands the computation layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace docmath {
// Element kinds, as the document model numbers them.
constexpr int kWord = 1;
constexpr int kSpecChar = 2;
constexpr int kSpace = 11;
constexpr int kUbSpace = 12;
constexpr int kFraction = 13;
constexpr int kRadical = 14;
constexpr int kFence = 15;
constexpr int kMatrix = 16;
constexpr int kScript = 17;
constexpr int kOperator = 18;
constexpr int kFunction = 19;
constexpr int kDecor = 20;
constexpr int kLabel = 21;
constexpr int kDisplay = 24;
constexpr int kFormula = 26;
constexpr int kMatrixList = 30;
constexpr int kEntry = 41;
constexpr int kDisplayed = 50;
constexpr int kGroup = 56;
constexpr int kTagdRun = 57;
constexpr int kMath = 59;
constexpr int kText = 60;
// A plain list (the selection, a fraction's numerator, a script ...).
constexpr int kList = 27;

// Fence delimiters: the editor's private codes.
constexpr char16_t kDelimParen = 0xE080;
constexpr char16_t kDelimBracket = 0xE081;
constexpr char16_t kDelimBrace = 0xE082;
constexpr char16_t kDelimBar = 0xE086;
constexpr char16_t kDelimDoubleBar = 0xE087;
constexpr char16_t kDelimSlash = 0xE088;
constexpr char16_t kDelimNone = 0xE08B;
constexpr char16_t kDelimCloseBrace = 0xE094;
constexpr char16_t kDelimCloseBracket = 0xE095;
constexpr char16_t kDelimCloseParen = 0xE096;
// Fraction codes.
constexpr char16_t kPlainFraction = 63000;
constexpr char16_t kBinomial = 63001;
// Function object codes.
constexpr char16_t kFuncName = 63229;
constexpr char16_t kLimFuncName = 63230;
constexpr char16_t kUnitName = 63231;
constexpr int kBuiltinFunctionBase = 55191;
// Matrix types read apart.
constexpr int kDeterminantMatrix = 3;
constexpr int kNormMatrix = 4;
constexpr int kPiecewiseMatrix = 6;

// Kinds 13 to 26 are mathematics; above 26 lists; above 55 groups.
inline bool IsListKind(int kind) { return kind > 26; }
inline bool IsGroupKind(int kind) { return kind > 55; }
}  // namespace docmath

class DocNode {
public:
    explicit DocNode(int kind) : kind_(kind) {}
    DocNode(const DocNode& other);
    DocNode& operator=(const DocNode&) = delete;
    ~DocNode();

    static std::unique_ptr<DocNode> Word(const std::u16string& text);
    static std::unique_ptr<DocNode> SpecChar(char16_t code);
    static std::unique_ptr<DocNode> List(int kind = docmath::kList);

    int Kind() const { return kind_; }
    std::unique_ptr<DocNode> Clone() const { return std::make_unique<DocNode>(*this); }

    // WORD characters, SPECCHAR text, FUNCTION name, TEXT run.
    const std::u16string& Text() const { return text_; }
    void SetText(std::u16string text) { text_ = std::move(text); }
    // The character of a WORD (its first) or SPECCHAR (its code, or the
    // first code of its text); 0 for other kinds.
    char16_t Char() const;
    // SPECCHAR code, OPERATOR character, FUNCTION object code, FRACTION
    // code, MATRIX type.
    int Code() const { return code_; }
    void SetCode(int code) { code_ = code; }
    // FENCE delimiters.
    char16_t Left() const { return left_; }
    char16_t Right() const { return right_; }
    void SetDelimiters(char16_t left, char16_t right)
    {
        left_ = left;
        right_ = right;
    }
    // MATRIX shape.
    unsigned Rows() const { return rows_; }
    unsigned Columns() const { return columns_; }
    void SetShape(unsigned rows, unsigned columns)
    {
        rows_ = rows;
        columns_ = columns;
    }

    // Lists: the children, 1-based.
    unsigned ChildCount() const { return static_cast<unsigned>(children_.size()); }
    DocNode* ChildAt(unsigned index) const;
    // Before the child at the index; at the end beyond the count.
    void InsertChild(std::unique_ptr<DocNode> node, unsigned index);
    void Append(std::unique_ptr<DocNode> node) { InsertChild(std::move(node), ChildCount() + 1); }
    bool RemoveChild(unsigned index);
    std::unique_ptr<DocNode> TakeChild(unsigned index);
    bool IsEmpty() const { return children_.empty() && parts_.empty() && text_.empty(); }

    // Parts of a construct, by kind: FRACTION numerator, denominator;
    // RADICAL radicand, index; FENCE, DECOR, FORMULA content; SCRIPT and
    // FUNCTION subscript, superscript; OPERATOR lower, upper limit;
    // MATRIX its cells in row order; DISPLAY its rows. A part may be
    // missing (null).
    unsigned PartCount() const { return static_cast<unsigned>(parts_.size()); }
    DocNode* Part(unsigned index) const;  // 1-based
    void SetPart(unsigned index, std::unique_ptr<DocNode> list);
    DocNode* ContentList() const { return Part(1); }

    // Splices nested groups (and a single MATH child at the start) into
    // this list; drops TEXT runs.
    void FlattenGroups();
    void RemoveTextRuns();

private:
    int kind_;
    int code_ = 0;
    char16_t left_ = 0;
    char16_t right_ = 0;
    unsigned rows_ = 0;
    unsigned columns_ = 0;
    std::u16string text_;
    std::vector<std::unique_ptr<DocNode>> children_;
    std::vector<std::unique_ptr<DocNode>> parts_;
};

// The document's TeX text of a selection as a document list; null when
// the text cannot be read.
std::unique_ptr<DocNode> DocMathFromTeX(const std::string& tex);
