// The readers of the expression tree: document mathematics (the document's
// TeX text of a formula) and Maple replies. The first byte chooses the
// reader; whatever is read is written in both dialects and its document
// text read again, and a copy of the tree equals it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MathTranslator.h"
#include "expr/EngineNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    MathTranslator translator;
    std::unique_ptr<EngineExprList> tree = data[0] & 1 ? ReadMapleReply(text, translator) : ReadDocumentMath(text);
    if (!tree) return 0;
    const std::string maple = WriteExpr(*tree, translator, engine_expr::kDialectMaple);
    const std::string tex = WriteExpr(*tree, translator, engine_expr::kDialectTeX);
    std::unique_ptr<EngineExprList> again = ReadDocumentMath(tex);
    std::unique_ptr<EngineExprNode> copy = tree->Clone();
    if (!copy->IsEqual(*tree)) std::abort();
    return static_cast<int>((maple.size() + (again ? 1 : 0)) & 0);
}
