// The engine input of computation commands whose top-level list is not
// written as it stands: a definition ("a = 4" becomes an assignment to the
// document's name for a, recorded as the pending definition) and a solve
// (the equations as a set, then the set of unknowns).
#include <set>

#include "EngineNodes.h"
#include "EngineManager.h"
#include "EngineNameTable.h"
#include "MathTranslator.h"

using namespace engine_expr;

namespace {

constexpr std::int32_t kDefine = 20082;
constexpr std::int32_t kSolve = 20070;
constexpr std::int32_t kExpand = 20004;

void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

bool IsChar(const EngineExprNode* node, char16_t code)
{
    return node && node->Kind() == kChar && static_cast<const EngineCharNode*>(node)->Code() == code;
}

// The name a definition defines: one letter or a name of several.
std::string DefinedName(const EngineExprNode* node)
{
    if (!node)
        return {};
    if (node->Kind() == kChar) {
        const auto* c = static_cast<const EngineCharNode*>(node);
        return c->IsLetter() && c->Code() < 0x80 ? std::string(1, static_cast<char>(c->Code())) : std::string();
    }
    if (node->Kind() == kFunction) {
        const auto* f = static_cast<const EngineFunctionNode*>(node);
        return f->Code() == 0 && !f->HasArguments() ? f->Name() : std::string();
    }
    return {};
}

void Unknowns(const EngineExprNode& node, MathTranslator& translator, std::set<std::string>& names)
{
    const std::string name = DefinedName(&node);
    if (!name.empty()) {
        if (translator.RegisteredName(name).empty())
            names.insert(name);
        return;
    }
    for (unsigned i = 1; i <= node.ChildCount(); ++i)
        if (node.ChildAt(i))
            Unknowns(*node.ChildAt(i), translator, names);
}

bool WriteDefinition(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const std::string name = DefinedName(list.ChildAt(1));
    if (name.empty() || !IsChar(list.ChildAt(2), u'=') || list.ChildCount() < 3)
        return false;
    EngineExprList value(12);
    for (unsigned i = 3; i <= list.ChildCount(); ++i)
        value.Append(list.ChildAt(i)->Clone());
    const std::string key = DocumentPrefix(translator.Document()) + name;
    Put(out, key + ":=");
    value.WriteEngineInput(out, translator, dialect);
    if (EngineManager* manager = translator.Manager()) {
        MathTranslator tex;
        tex.Reset(translator.Context());
        tex.SetDocument(translator.Document());
        const std::string text = WriteExpr(list, tex, kDialectTeX);
        manager->SetPendingName(key);
        manager->SetPendingText(text.c_str(), static_cast<int>(text.size()));
        manager->SetPendingKind(value.ChildCount() == 1 && value.ChildAt(1)->Kind() == kMatrix ? 2 : kChar);
        manager->SetPendingFlag(true);
    }
    return true;
}

bool WriteSolve(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    // The equations: the items between commas, or the rows of a column.
    std::vector<EngineExprList> equations;
    const EngineMatrixNode* column = list.ChildCount() == 1 && list.ChildAt(1)->Kind() == kMatrix
                                         ? static_cast<const EngineMatrixNode*>(list.ChildAt(1))
                                         : nullptr;
    if (column && column->Columns() == 1) {
        for (unsigned r = 0; r < column->Rows(); ++r) {
            equations.emplace_back(12);
            if (EngineExprList* entry = column->Entry(r, 0))
                for (const auto& item : entry->Items())
                    equations.back().Append(item->Clone());
        }
    } else {
        equations.emplace_back(12);
        for (const auto& item : list.Items()) {
            if (IsChar(item.get(), u',')) {
                equations.emplace_back(12);
                continue;
            }
            equations.back().Append(item->Clone());
        }
    }
    std::set<std::string> unknowns;
    Unknowns(list, translator, unknowns);
    Put(out, "{");
    for (std::size_t i = 0; i < equations.size(); ++i) {
        if (i)
            Put(out, ",");
        equations[i].WriteEngineInput(out, translator, dialect);
    }
    Put(out, "},{");
    bool first = true;
    for (const std::string& name : unknowns) {
        if (!first)
            Put(out, ",");
        first = false;
        const EngineCharNode letter(static_cast<char16_t>(name[0]));
        if (name.size() == 1)
            letter.WriteEngineInput(out, translator, dialect);
        else
            Put(out, name);
    }
    Put(out, "}");
    return true;
}

// Expand: a single numeric fraction becomes a mixed number, anything else
// is expanded, by the engine-side procedures.
bool WriteExpand(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    const bool mixed = list.ChildCount() == 1 && IsNumericFraction(*list.ChildAt(1));
    Put(out, mixed ? "wyrmixnum(" : "wyrexpand(");
    list.WriteItems(out, translator, dialect);
    Put(out, ")");
    return true;
}

}  // namespace

bool WriteCommandInput(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator, int dialect)
{
    switch (translator.Command()) {
    case kDefine:
        return WriteDefinition(list, out, translator, dialect);
    case kSolve:
        return WriteSolve(list, out, translator, dialect);
    case kExpand:
        return WriteExpand(list, out, translator, dialect);
    default:
        return false;
    }
}
