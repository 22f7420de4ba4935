// The Maple, MuPAD and bracket-syntax reply parsers: any bytes read as a
// reply (the first byte picks the stop mode, the command and the dialect),
// then the tree written as document TeX, as Maple, MuPAD and bracket input;
// a copy of the tree equals it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MathTranslator.h"
#include "expr/EngineNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const int kStops[] = {0, 1, 5, 7, 12, 13, 15, 16};
    static const int kCommands[] = {0, 20004, 20013, 20073, 20075, 20078, 20104, 20024};
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    MathTranslator translator;
    translator.SetCommand(kCommands[(data[0] >> 3) & 7]);
    EngineExprList list(engine_expr::kTopLevel);
    std::size_t position = 0;
    if (data[0] & 0x80) ParseBracketReply(list, nullptr, text.data(), position, text.size(), translator, kStops[data[0] & 7]);
    else if (data[0] & 0x40) ParseMupadReply(list, nullptr, text.data(), position, text.size(), translator, kStops[data[0] & 7]);
    else ParseMapleReply(list, nullptr, text.data(), position, text.size(), translator, kStops[data[0] & 7]);
    if (position > text.size()) std::abort();
    const std::string tex = WriteExpr(list, translator, engine_expr::kDialectTeX);
    const std::string maple = WriteExpr(list, translator, engine_expr::kDialectMaple) +
                              WriteExpr(list, translator, engine_expr::kDialectMupad) +
                              WriteExpr(list, translator, engine_expr::kDialectBracket);
    std::unique_ptr<EngineExprNode> copy = list.Clone();
    if (!copy->IsEqual(list) || !list.IsEqual(*copy)) std::abort();
    return static_cast<int>((tex.size() + maple.size()) & 0);
}
