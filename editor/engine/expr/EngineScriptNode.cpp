/*
 * Reads a letter and the script behind it into one node, and writes that node as an engine name, a
 * power or TeX. Reading decides what the superscript is: plain primes become a derivative order in
 * prime_, anything else becomes a superscript list. The writers pick the dialect first, then the
 * special superscripts (star, vector, power of e), and leave the ordinary power for last. The flag
 * indexedByVariable_, set while reading or later through MarkScriptedUses, decides whether a lone
 * letter subscript is written as an index or as part of the name.
 */
#include "EngineScriptNode.h"

#include <cstdio>
#include <cstdlib>

#include "ComputeOperations.h"
#include "DocMath.h"
#include "EngineFenceNode.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

using namespace engine_expr;
using namespace expr_text;

namespace {
constexpr int kSuperscriptList = 29;
constexpr int kMatrixPowerWord = 11000;

bool IsSingleChar(const EngineExprList* list, char16_t c)
{
    // The kind is tested before the cast. A letter with scripts of its own has kind kScript and
    // doesn't match.
    return list && list->ChildCount() == 1 && list->ChildAt(1)->Kind() == kChar &&
           static_cast<const EngineCharNode*>(list->ChildAt(1))->Code() == c;
}

bool SameList(const EngineExprList* a, const EngineExprList* b)
{
    // Two missing lists are equal, and a missing list differs from a present one. This must come
    // before the dereference below.
    if (!a || !b) return !a && !b;
    return a->IsEqual(*b);
}
}  // namespace

// The base constructor gets just the code, so the kind is set afterwards. Code that tests for
// kChar therefore doesn't take a scripted name for a plain letter.
EngineScriptNode::EngineScriptNode(char16_t code) : EngineCharNode(code) { kind_ = kScript; }

// The lists are held by unique_ptr, so each is cloned and the copy owns its own. Clone relies on
// this constructor; a new field must be added here too, or copies lose it.
EngineScriptNode::EngineScriptNode(const EngineScriptNode& other)
    : EngineCharNode(other), prime_(other.prime_), indexedByVariable_(other.indexedByVariable_)
{
    if (other.subscript_) subscript_ = other.subscript_->CloneList();
    if (other.superscript_) superscript_ = other.superscript_->CloneList();
}

std::unique_ptr<EngineExprNode> EngineScriptNode::Clone() const { return std::make_unique<EngineScriptNode>(*this); }

EngineExprNode* EngineScriptNode::ChildAt(unsigned index) const
{
    return index == 1 ? subscript_.get() : index == 2 ? superscript_.get() : nullptr;
}

// Compares the letter and the subscript, so y' and y'' match here. The superscript takes no part,
// here or in IsEqual.
bool EngineScriptNode::EqualsIgnoringOrder(const EngineScriptNode& other) const
{
    return other.GetChar() == GetChar() && SameList(subscript_.get(), other.subscript_.get());
}

bool EngineScriptNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kScript) return false;
    const auto& script = static_cast<const EngineScriptNode&>(other);
    return EqualsIgnoringOrder(script) && script.prime_ == prime_;
}

EngineCharNode EngineScriptNode::PlainChar() const
{
    // The character alone, with its flags: the character writers would
    // otherwise come back here through the virtual writer.
    EngineCharNode plain(static_cast<const EngineCharNode&>(*this));
    return plain;
}

// An empty order counts as 0, since atoi gives 0 for empty text: adding 1 to it gives "1", and
// adding 1 to "2" gives "3". The result is never empty, so the writers will see an order
// afterwards.
void EngineScriptNode::AddToOrder(int n) { prime_ = std::to_string(std::atoi(prime_.c_str()) + n); }

void EngineScriptNode::MarkScriptedUses(const EngineExprNode& node)
{
    // Only a subscript that is one plain letter can match. The flag is set and not cleared here,
    // so calls for several nodes add up.
    if (subscript_ && subscript_->ChildCount() == 1 && subscript_->ChildAt(1)->Kind() == kChar && subscript_->ChildAt(1)->IsEqual(node))
        indexedByVariable_ = true;
}

int EngineScriptNode::BuildFromDocument(ComputeContext* context, DocNode& list, unsigned& position, MathTranslator& translator, int stop)
{
    // The character reader goes first and has to leave the position behind the letter, where the
    // script is looked for. Without a script there, the node is just the letter and the position
    // isn't moved further.
    const int result = EngineCharNode::BuildFromDocument(context, list, position, translator, stop);
    DocNode* script = list.ChildAt(position);
    if (!script || script->Kind() != docmath::kScript) return result;
    if (DocNode* sub = script->Part(1); sub && sub->ChildCount() > 0) {
        subscript_ = std::make_unique<EngineExprList>(kScriptList);
        unsigned own = 1;
        subscript_->BuildFromDocument(context, *sub, own, translator, 0);
        // With n among the translator's variables, a_n is an indexed term and its subscript goes
        // out as [n]. Otherwise n is part of the name and goes out as QSUBnESUB.
        if (subscript_->ChildCount() == 1 && subscript_->ChildAt(1)->Kind() == kChar) {
            for (unsigned i = 1; i <= translator.VariableCount(); ++i) {
                const EngineExprNode* variable = translator.VariableAt(i);
                if (variable->Kind() == kChar && subscript_->ChildAt(1)->IsEqual(*variable) &&
                    expr_family::IsVariableLetter(static_cast<const EngineCharNode*>(variable)->Code()))
                    indexedByVariable_ = true;
            }
        }
    }
    if (DocNode* super = script->Part(2); super && super->ChildCount() > 0) {
        // The order mark is read from a copy, so the superscript itself is intact when it has to
        // be built as a list below.
        DocNode marks(*super);
        bool counted = false;
        const int order = expr_family::ReadOrderMark(marks, counted);
        // Primes are an order; a bracketed count is one only for names
        // the engine knows as functions, which this layer cannot ask.
        if (order >= 1 && !counted) {
            prime_ = std::to_string(order);
        } else {
            auto superscript = std::make_unique<EngineExprList>(kSuperscriptList);
            unsigned own = 1;
            superscript->BuildFromDocument(context, *super, own, translator, 0);
            const EngineExprNode* only = superscript->ChildCount() == 1 ? superscript->ChildAt(1) : nullptr;
            if (only && only->Kind() == kFence && static_cast<const EngineFenceNode*>(only)->Open() == 0xE080 &&
                static_cast<const EngineFenceNode*>(only)->Close() == 0xE096) {
                // The unwrapped items are moved into a fresh list, so that the superscript keeps
                // the role kSuperscriptList.
                auto content = expr_family::UnwrapGroup(std::move(superscript), true);
                superscript = std::make_unique<EngineExprList>(kSuperscriptList);
                for (auto& item : content->Items()) superscript->Append(std::move(item));
            }
            superscript_ = std::move(superscript);
        }
    }
    // The script belongs to this node, so the position moves past it as well as past the letter.
    ++position;
    return result;
}

// ---- Names ----

void EngineScriptNode::WriteBaseName(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    const char16_t c = GetChar();
    if (c > 127 || !prime_.empty()) {
        // This character is written as the engine's constant and returns before a prefix or an
        // order can be added to it.
        if (c == 0xE31A) {
            Put(out, dialect == kDialectMupad ? "PI" : "Pi");
            return;
        }
        // A name of the document, written as its character code, carries
        // the document's prefix like every other name of the document.
        if (PlainChar().IsPlaceholderName(translator) && translator.Command() != compute::kVectorBasis) {
            // Sixteen bytes are enough: q, at most eleven characters for a 32-bit int with its
            // sign, and the final zero make 13.
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "q%d", translator.PlaceholderNumber());
            Put(out, prefix);
        }
        PutVName(out, c);
        // The order becomes part of the identifier: a name with two primes ends in p2.
        if (!prime_.empty()) Put(out, "p" + prime_);
        return;
    }
    PlainChar().WriteEngineInput(out, translator, dialect == kDialectBracket ? kDialectMaple : dialect);
}

void EngineScriptNode::WriteSubscriptRules(ByteBuffer& out, MathTranslator& translator, int dialect, bool standalone) const
{
    if (!subscript_ || subscript_->IsEmpty()) return;
    const EngineExprNode* only = subscript_->ChildCount() == 1 ? subscript_->ChildAt(1) : nullptr;
    // A subscript of several nodes, such as n+1, is written as [n+1], while a single 1 becomes
    // QSUB1ESUB. A scripted name or a function as subscript gets the square brackets only when
    // standalone is true, that is, when no superscript follows.
    const bool group = !only || only->Kind() == kScriptOp || (standalone && (only->Kind() == kScript || only->Kind() == kFunction));
    if (group || indexedByVariable_) {
        Put(out, "[");
        subscript_->WriteEngineInput(out, translator, dialect);
        Put(out, "]");
        return;
    }
    Put(out, "QSUB");
    subscript_->WriteEngineInput(out, translator, dialect);
    Put(out, "ESUB");
}

void EngineScriptNode::WriteBaseWithSubscript(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if ((subscript_ && !subscript_->IsEmpty()) || !prime_.empty() || GetChar() > 127) WriteBaseName(out, translator, dialect);
    else PlainChar().WriteEngineInput(out, translator, dialect == kDialectBracket ? kDialectMaple : dialect);
    WriteSubscriptRules(out, translator, dialect, false);
}

// ---- Writing ----

void EngineScriptNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == kDialectBracket) {
        WriteBracketInput(out, translator);
        return;
    }
    if (dialect == kDialectTeX) {
        WriteTeX(out, translator);
        return;
    }
    const EngineExprList* super = superscript_.get();
    if (!super || super->IsEmpty()) {
        WriteBaseName(out, translator, dialect);
        WriteSubscriptRules(out, translator, dialect, true);
        return;
    }
    if (IsSingleChar(super, u'\u2218')) {  // degrees
        // The outer parentheses keep the conversion together inside a product or quotient: x
        // degrees become (x*Pi/180).
        Put(out, "(");
        WriteBaseWithSubscript(out, translator, dialect);
        Put(out, dialect == kDialectMupad ? "*PI/180)" : "*Pi/180)");
        return;
    }
    WritePower(out, translator, dialect);
}

void EngineScriptNode::WritePower(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    // The callers have checked that the superscript is present and not empty, so it is used below
    // without a test.
    const EngineExprList* super = superscript_.get();
    const bool bracket = dialect == kDialectBracket;
    const char* close = bracket ? "]" : ")";
    if (IsSingleChar(super, u'*')) {
        Put(out, bracket ? "Conjugate[" : "conjugate(");
        WriteBaseWithSubscript(out, translator, dialect);
        Put(out, close);
        return;
    }
    if (super->IsVector()) {
        if (bracket) {
            Put(out, "wyrpwr[");
        } else {
            engine_words::WriteEngineWord(out, dialect, kMatrixPowerWord);
            Put(out, "(");
        }
        WriteBaseWithSubscript(out, translator, dialect);
        Put(out, ",");
        super->WriteEngineInput(out, translator, dialect);
        Put(out, close);
        return;
    }
    // e to a power is the exponential function while e is Euler's number.
    if (!bracket && Code() == u'e' && !subscript_ && translator.Flag().exp &&
        !(super->ChildCount() == 1 && super->ChildAt(1)->Kind() == kNumber)) {
        // So e^x becomes exp(x), while e^2 has a lone number as exponent and takes the general
        // form below.
        Put(out, super->IsMatrix() ? "exponential(" : "exp(");
        super->WriteEngineInput(out, translator, dialect);
        Put(out, ")");
        return;
    }
    WriteBaseWithSubscript(out, translator, dialect);
    Put(out, "^(");
    super->WriteEngineInput(out, translator, dialect);
    Put(out, ")");
}

void EngineScriptNode::WriteBracketInput(ByteBuffer& out, MathTranslator& translator) const
{
    const EngineExprList* super = superscript_.get();
    if (!super || super->IsEmpty()) {
        WriteBaseName(out, translator, kDialectBracket);
        // Without a superscript, the subscript is put between QSUB and ESUB here even where
        // WriteSubscriptRules would choose square brackets.
        if (subscript_ && !subscript_->IsEmpty()) {
            Put(out, "QSUB");
            subscript_->WriteEngineInput(out, translator, kDialectBracket);
            Put(out, "ESUB");
        }
        return;
    }
    WritePower(out, translator, kDialectBracket);
}

void EngineScriptNode::WriteTeX(ByteBuffer& out, MathTranslator& translator) const
{
    EngineCharNode::WriteTeX(out, translator);
    if (subscript_ && !subscript_->IsEmpty()) {
        Put(out, "_{");
        subscript_->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
    }
    // An order is written in place of a superscript. Orders 1 to 3 are drawn as that many primes
    // and higher ones as a number: "2" gives two prime marks, "4" gives (4). The size test keeps
    // "12" from being taken for a single prime.
    if (!prime_.empty()) {
        Put(out, "^{");
        if (prime_.size() == 1 && prime_[0] >= '1' && prime_[0] <= '3')
            for (int i = 0; i < prime_[0] - '0'; ++i) Put(out, "\\prime ");
        else Put(out, "(" + prime_ + ")");
        Put(out, "}");
    } else if (superscript_ && !superscript_->IsEmpty()) {
        Put(out, "^{");
        superscript_->WriteEngineInput(out, translator, kDialectTeX);
        Put(out, "}");
    }
}
