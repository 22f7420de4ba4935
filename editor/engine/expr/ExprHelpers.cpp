/*
 * Supplies the steps that reading a document tree into an expression tree, and writing that tree
 * as text, have in common. The classifiers reduce a node to one character, with 0 for a node that
 * has none, and compare it with fixed sets. The writers append to the caller's buffer. Nodes that
 * are built or unwrapped pass by unique_ptr, while plain pointers returned from a list still
 * belong to that list. ReadOrderMark and SplitDocumentWords change the document list they are
 * given, so positions taken in it beforehand may no longer hold.
 */
#include "ExprHelpers.h"

#include <cstdio>
#include <cstring>

#include "DocMath.h"
#include "EngineBigOpNode.h"
#include "EngineDelimiters.h"
#include "EngineCharNode.h"
#include "EngineFenceNode.h"
#include "EngineFunctionNode.h"
#include "EngineScriptNode.h"
#include "EngineScriptOpNode.h"

#include "EngineExpr.h"
#include "platform/codepage/CodePage.h"
#include "AsciiText.h"

using namespace engine_expr;

namespace {

// Characters with a TeX word of their own, in both directions.
struct TeXChar {
    char16_t code;
    const char* word;  // without the backslash
};
// Searched in both directions, so each code and each word may appear only once. Pi is entered
// under the private-use code E31A; U+03C0 has no row, and TeXWordOf gives null for it.
constexpr TeXChar kTeXChars[] = {
    {u'\u03B1', "alpha"},   {u'\u03B2', "beta"},   {u'\u03B3', "gamma"}, {u'\u03B4', "delta"},
    {u'\u03B5', "epsilon"}, {u'\u03B6', "zeta"},   {u'\u03B7', "eta"},   {u'\u03B8', "theta"},
    {u'\u03BA', "kappa"},   {u'\u03BB', "lambda"}, {u'\u03BC', "mu"},    {u'\u03BD', "nu"},
    {u'\u03BE', "xi"},      {u'\u03C1', "rho"},    {u'\u03C3', "sigma"}, {u'\u03C4', "tau"},
    {u'\u03C6', "phi"},     {u'\u03C7', "chi"},    {u'\u03C8', "psi"},   {u'\u03C9', "omega"},
    {u'\u0393', "Gamma"},   {u'\u0394', "Delta"},  {u'\u0398', "Theta"}, {u'\u039B', "Lambda"},
    {u'\u03A3', "Sigma"},   {u'\u03A6', "Phi"},    {u'\u03A8', "Psi"},   {u'\u03A9', "Omega"},
    {u'\u2264', "leq"},     {u'\u2265', "geq"},    {u'\u2260', "neq"},   {u'\u2192', "rightarrow"},
    {u'\u22C5', "cdot"},    {u'\u00D7', "times"},  {u'\u00B1', "pm"},    {u'\u2202', "partial"},
    {0xE31A, "pi"},         {u'\u221E', "infty"},  {u'\\', "backslash"}, {u'\u2205', "emptyset"},
};

}  // namespace

namespace expr_text {

void Put(ByteBuffer& out, const char* text) { out.AppendText(text); }
// Passes the length along, so the text is not cut at an embedded null.
void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

void PutUtf8(ByteBuffer& out, char16_t code)
{
    // One UTF-16 unit needs at most three bytes in UTF-8: U+2264 becomes E2 89 A4. The result has
    // no terminator, hence the append by length.
    char bytes[4];
    const int n = lwp::WideToMultiByte(lwp::kCodePageUtf8, &code, 1, bytes, sizeof bytes);
    out.Append(bytes, static_cast<std::uint32_t>(n));
}

// The number is the character code in decimal, so U+03B1 is written as "v945". NeedsEmptyName
// recognises names of this form.
void PutVName(ByteBuffer& out, char16_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "v%d", static_cast<int>(code));
    Put(out, text);
}

// A null list writes nothing at all, but an empty one writes "()". Children are counted from 1.
void WriteGrouped(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    if (!list) return;
    // A fraction or a script gets parentheses even when it is the only item, because an operator
    // beside it would regroup it: 1/2 followed by ^2 would read as 1/(2^2).
    const bool single = list->ChildCount() == 1 && list->ChildAt(1)->Kind() != kFraction && list->ChildAt(1)->Kind() != kScriptOp;
    if (!single) Put(out, "(");
    list->WriteEngineInput(out, translator, dialect);
    if (!single) Put(out, ")");
}

// The braces are written even for a null list, so that a TeX command still finds an argument, if
// an empty one.
void WriteBraced(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator)
{
    Put(out, "{");
    if (list) list->WriteEngineInput(out, translator, kDialectTeX);
    Put(out, "}");
}

const char* TeXWordOf(char16_t code)
{
    for (const TeXChar& c : kTeXChars)
        if (c.code == code) return c.word;
    return nullptr;
}

// The match is exact, including case: "gamma" gives U+03B3 and "Gamma" gives U+0393.
char16_t CharOfTeXWord(const std::string& word)
{
    for (const TeXChar& c : kTeXChars)
        if (word == c.word) return c.code;
    return 0;
}


bool LooksNumeric(const EngineExprNode& node)
{
    if (node.Kind() == kNumber || node.Kind() == kFraction) return true;
    if (node.Kind() == kScriptOp) {
        // A script is judged by the first item of its base, recursively: 2^x counts as numeric,
        // x^2 does not. A missing or empty base is not numeric.
        const EngineExprList* base = static_cast<const EngineScriptOpNode&>(node).Base();
        return base && base->ChildCount() > 0 && LooksNumeric(*base->ChildAt(1));
    }
    return false;
}

}  // namespace expr_text

// ---- Classification and builders ---------------------------------------------------------------


namespace expr_family {

using expr_text::Put;

namespace {

char16_t ExprChar(const EngineExprNode* node)
{
    return node && node->Kind() == kChar ? static_cast<const EngineCharNode*>(node)->GetChar() : 0;
}

// The set ends at its null, which is never compared, so a character of 0 is in no set.
bool OneOf(char16_t c, const char16_t* set)
{
    for (; *set; ++set)
        if (c == *set) return true;
    return false;
}

}  // namespace

char16_t DocCharCode(const DocNode* node) { return node ? node->Char() : 0; }

// Returns the character itself instead of a flag. The digit zero is code 48, so it still tests as
// true.
char16_t DigitOrPointCode(const DocNode* node)
{
    const char16_t c = DocCharCode(node);
    return (c >= u'0' && c <= u'9') || c == u'.' ? c : 0;
}

bool IsPlusMinusChar(char16_t c) { return c == u'+' || c == u'-' || c == 177; }

// Multiplication and division signs are not in the set, so a term runs on through a product and
// stops at a sign, a relation, a comma or a closing bracket.
bool EndsTermChar(char16_t c) { return c && OneOf(c, u")+,-<=>]}\u00B1\u2212\u2218\u2227\u2228\u2264\u2265\uE0A3\uE0A5\uE0A7"); }

// The private-use openers E0A2, E0A4 and E0A6 are each one below their closers in the next
// function; the two sets have to be kept in step.
bool IsOpeningDelimiterChar(char16_t c) { return c && OneOf(c, u"([{\u2308\u230A\uE0A2\uE0A4\uE0A6"); }
bool IsClosingDelimiterChar(char16_t c) { return c && OneOf(c, u")]}\u2309\u230B\uE0A3\uE0A5\uE0A7"); }

bool HasLessEqualBeforeLast(const DocNode& list)
{
    // The strict comparison leaves out the last child, so a less-or-equal sign (8804) counts only
    // when something follows it.
    for (unsigned i = 1; i < list.ChildCount(); ++i)
        if (DocCharCode(list.ChildAt(i)) == 8804) return true;
    return false;
}

bool IsSpaceNode(const DocNode* node) { return node && (node->Kind() == docmath::kSpace || node->Kind() == docmath::kUbSpace); }

bool ChildKindIs(int kind, const DocNode& list, unsigned index)
{
    const DocNode* child = list.ChildAt(index);
    // NewCharOrScriptNode asks for index + 1, which lies past the end for the last child; a null
    // child counts as no match.
    return child && child->Kind() == kind;
}

bool IsNonEmptyDocNode(const DocNode* node) { return node && !node->IsEmpty(); }

bool IsNonEmptyExprNode(const EngineExprNode* node) { return node && !node->IsEmpty(); }

bool IsRelationNode(const EngineExprNode* node)
{
    const char16_t c = ExprChar(node);
    return c && OneOf(c, u"<=>\u2264\u2265");
}

bool IsCommaNode(const EngineExprNode* node) { return ExprChar(node) == u','; }

const EngineExprNode* ChosenUnknownSet(const EngineExprList& list)
{
    const unsigned n = list.ChildCount();
    // At least three children are needed: something to solve, the comma and the set. Only the last
    // two positions are examined, so earlier commas between equations do no harm.
    if (n < 3 || !IsCommaNode(list.ChildAt(n - 1))) return nullptr;
    const EngineExprNode* last = list.ChildAt(n);
    if (!last || last->Kind() != engine_expr::kFence) return nullptr;
    const auto* fence = static_cast<const EngineFenceNode*>(last);
    // Both delimiters must be braces; a last item (y) in parentheses is not taken as a choice of
    // unknowns.
    return fence->Open() == engine_delim::kBrace && fence->Close() == engine_delim::kCloseBrace ? last : nullptr;
}

bool IsSignOrRelationNode(const EngineExprNode* node)
{
    const char16_t c = ExprChar(node);
    return c && OneOf(c, u"+,-<=>\u00B1\u2264\u2265");
}

bool CanTakeIndex(const EngineExprNode* node)
{
    const char16_t c = ExprChar(node);
    // The test for 0 is essential here: OneOf is false for 0, so its negation alone would accept a
    // null node or one that is no character.
    return c && !OneOf(c, u"!$+,-/<=>\u00B1\u2264\u2265");
}

bool IsArithmeticCode(char16_t c) { return c && OneOf(c, u"*+-/\u00D7\u00F7\u22C5"); }

bool IsVariableLetter(char16_t c)
{
    if (c < 256) return asciitext::IsLetter(c) && c != u'e';
    // From 256 up, every code passes except infinity (8734) and the pi of kTeXChars (58138, which
    // is E31A). Operators such as 8804 pass too, so this test alone does not tell a letter from an
    // operator.
    return c != 8734 && c != 58138;
}

bool IsSumOrProduct(const EngineExprNode* node)
{
    if (!node || node->Kind() != kBigOp) return false;
    const auto op = static_cast<const EngineBigOpNode*>(node)->Operator();
    return op == EngineBigOpNode::kSum || op == EngineBigOpNode::kProduct;
}

bool IsCategorizedFunction(const EngineExprNode* node)
{
    return node && node->Kind() == kFunction && FunctionCategory(static_cast<const EngineFunctionNode*>(node)->Code()) != 0;
}

int FunctionCategory(int code)
{
    // The trigonometric and hyperbolic functions, their inverses and the logarithms. Others of one
    // argument, such as sqrt (8003) and exp (8012), lie outside these ranges and give 0.
    if ((code >= 8000 && code <= 8002) || (code >= 8004 && code <= 8008) || code == 8022 || code == 8023 ||
        (code >= 8028 && code <= 8030) || code == 8032 || code == 8033 || (code >= 8038 && code <= 8046) || code == 8048 || code == 8050)
        return 1;
    return code == 8998 ? 2 : 0;
}

bool IsUnsupportedFunction(int code)
{
    if (code < 8009 || code > 8037) return false;
    // Exactly the codes from 8009 to 8037 that have an engine word in kWords of EngineWords.cpp.
    // Giving another code of this range a word there means adding it here too.
    static const int kSupported[] = {8010, 8012, 8013, 8019, 8022, 8023, 8024, 8025, 8028, 8029, 8030, 8032, 8033};
    for (int s : kSupported)
        if (code == s) return false;
    return true;
}

bool NeedsEmptyName(const char* text)
{
    if (!text) return true;
    const std::size_t n = std::strlen(text);
    if (n > 8) return true;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Catches the names PutVName makes, such as "v945". Four characters are required, so "v12" is
    // kept as a name; the length test also guards the reads of the second and third character.
    return text[0] == 'v' && n >= 4 && digit(text[1]) && digit(text[2]);
}

// For number 3 this gives "func{C}_{3} ", with the space at the end keeping the next text apart.
void WriteArbitraryConstant(ByteBuffer& out, unsigned number) { Put(out, "func{C}_{" + std::to_string(number) + "} "); }

// The variable transformed from comes first, then the one transformed to, so an inverse swaps the
// letters. Code 8142 with placeholder 2 writes ",q2t,q2s", and 8143 writes ",q2s,q2t". Any other
// code writes nothing.
void WriteTransformPair(ByteBuffer& out, int transformCode, int placeholder)
{
    char a = 0, b = 0;
    switch (transformCode) {
    case 8142:
        a = 't';
        b = 's';
        break;
    case 8143:
        a = 's';
        b = 't';
        break;
    case 8144:
    case 8155:
    case 8156:
        a = 'x';
        b = 'w';
        break;
    case 8145:
        a = 'w';
        b = 'x';
        break;
    default: return;
    }
    char text[48];
    std::snprintf(text, sizeof text, ",q%d%c,q%d%c", placeholder, a, placeholder, b);
    Put(out, text);
}

std::unique_ptr<EngineExprNode> NewCharOrScriptNode(const DocNode& list, unsigned index)
{
    const char16_t c = DocCharCode(list.ChildAt(index));
    // Only the presence of the script decides the node type; its content is not read here, and the
    // new node receives just the character.
    if (ChildKindIs(docmath::kScript, list, index + 1)) return std::make_unique<EngineScriptNode>(c);
    return std::make_unique<EngineCharNode>(c);
}

std::unique_ptr<EngineExprList> UnwrapGroup(std::unique_ptr<EngineExprList> list, bool force)
{
    if (!list || list->ChildCount() != 1 || list->ChildAt(1)->Kind() != kFence) return list;
    auto* fence = static_cast<EngineFenceNode*>(list->ChildAt(1));
    // A fence that asks to keep its delimiters is opened only when the caller forces it.
    if (fence->KeepDelimiters() && !force) return list;
    std::unique_ptr<EngineExprList> content = fence->TakePart(1);
    // If the fence has no first part, the original list goes back with the fence still in it.
    // Otherwise the emptied fence is destroyed together with its list on return.
    return content ? std::move(content) : std::move(list);
}

namespace {

// The decimal number of a word made of digits; -1 otherwise.
int DigitsOf(const DocNode* word)
{
    if (!word || word->Kind() != docmath::kWord || word->Text().empty()) return -1;
    long value = 0;
    for (char16_t c : word->Text()) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c - u'0');
        // Checked after every digit, so the value never goes above 10000009 and cannot overflow.
        // The number 1000000 is still accepted, 1000001 is not.
        if (value > 1000000) return -1;
    }
    return static_cast<int>(value);
}

}  // namespace

int ReadOrderMark(DocNode& list, bool& counted)
{
    counted = false;
    // Runs from the end, because removing a child shifts only those after it.
    for (unsigned i = list.ChildCount(); i >= 1; --i)
        if (IsSpaceNode(list.ChildAt(i))) list.RemoveChild(i);
    const unsigned n = list.ChildCount();
    if (n == 1 && list.ChildAt(1)->Kind() == docmath::kFence) {
        // The count as a fence node: "(3)" returns 3 with counted set. If the word is not a number
        // the result is -1 and counted stays false.
        const DocNode* content = list.ChildAt(1)->ContentList();
        if (content && content->ChildCount() == 1 && content->ChildAt(1)->Kind() == docmath::kWord) {
            const int order = DigitsOf(content->ChildAt(1));
            counted = order >= 0;
            return order;
        }
    }
    if (n == 0) return -1;
    const char16_t first = DocCharCode(list.ChildAt(1));
    if (first == u'(' || first == 57506) {
        // The same count as three separate children, opening bracket, word and special character.
        // The opener may also be the private-use 57506 (E0A2).
        if (n == 3 && list.ChildAt(2)->Kind() == docmath::kWord && list.ChildAt(3)->Kind() == docmath::kSpecChar) {
            const int order = DigitsOf(list.ChildAt(2));
            counted = order >= 0;
            return order;
        }
        return -1;
    }
    if (first == 8242) {
        // Every child must be a prime (8242), so a mixture gives -1. Two primes return 2 with
        // counted left false, which is how a caller tells them from "(2)".
        for (unsigned i = 1; i <= n; ++i)
            if (DocCharCode(list.ChildAt(i)) != 8242) return -1;
        return static_cast<int>(n);
    }
    return -1;
}

void SplitDocumentWords(DocNode& list)
{
    // A matrix list holds its entries as lists, so each is split on its own and the matrix list
    // itself keeps its children.
    if (list.Kind() == docmath::kMatrixList) {
        for (unsigned i = 1; i <= list.ChildCount(); ++i)
            if (docmath::IsListKind(list.ChildAt(i)->Kind())) SplitDocumentWords(*list.ChildAt(i));
        return;
    }
    // Going backwards keeps the indexes still to be visited valid while children are removed or
    // inserted at the current place.
    for (unsigned i = list.ChildCount(); i >= 1; --i) {
        DocNode* child = list.ChildAt(i);
        if (IsSpaceNode(child)) {
            list.RemoveChild(i);
            continue;
        }
        if (child->Kind() == docmath::kWord && child->Text().size() >= 2) {
            // One node per character, in order.
            const std::u16string text = child->Text();
            // The existing node keeps the first character and the rest are inserted behind it:
            // "sin" at index 4 becomes s at 4, i at 5 and n at 6. The text was copied beforehand
            // because this call replaces it.
            child->SetText(text.substr(0, 1));
            for (std::size_t k = 1; k < text.size(); ++k) list.InsertChild(DocNode::Word(text.substr(k, 1)), i + static_cast<unsigned>(k));
            continue;
        }
        if (child->Kind() == docmath::kFormula && child->ContentList()) {
            // The content is cloned first, since removing the formula takes its content list with
            // it. The children of the clone then move into the freed place in order: three of them
            // at index 4 fill 4, 5 and 6.
            std::unique_ptr<DocNode> content = child->ContentList()->Clone();
            list.RemoveChild(i);
            unsigned at = i;
            while (content->ChildCount()) list.InsertChild(content->TakeChild(1), at++);
        }
    }
}

}  // namespace expr_family
