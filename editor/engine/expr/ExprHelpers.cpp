#include "ExprHelpers.h"

#include <cstdio>

#include "EngineExpr.h"
#include "platform/codepage/CodePage.h"

using namespace engine_expr;

namespace {

// Characters with a TeX word of their own, in both directions.
struct TeXChar {
    char16_t code;
    const char* word;   // without the backslash
};
constexpr TeXChar kTeXChars[] = {
    {u'\u03B1', "alpha"},   {u'\u03B2', "beta"},     {u'\u03B3', "gamma"},   {u'\u03B4', "delta"},
    {u'\u03B5', "epsilon"}, {u'\u03B6', "zeta"},     {u'\u03B7', "eta"},     {u'\u03B8', "theta"},
    {u'\u03BA', "kappa"},   {u'\u03BB', "lambda"},   {u'\u03BC', "mu"},      {u'\u03BD', "nu"},
    {u'\u03BE', "xi"},      {u'\u03C1', "rho"},      {u'\u03C3', "sigma"},   {u'\u03C4', "tau"},
    {u'\u03C6', "phi"},     {u'\u03C7', "chi"},      {u'\u03C8', "psi"},     {u'\u03C9', "omega"},
    {u'\u0393', "Gamma"},   {u'\u0394', "Delta"},    {u'\u0398', "Theta"},   {u'\u039B', "Lambda"},
    {u'\u03A3', "Sigma"},   {u'\u03A6', "Phi"},      {u'\u03A8', "Psi"},     {u'\u03A9', "Omega"},
    {u'\u2264', "leq"},     {u'\u2265', "geq"},      {u'\u2260', "neq"},     {u'\u2192', "rightarrow"},
    {u'\u22C5', "cdot"},    {u'\u00D7', "times"},    {u'\u00B1', "pm"},      {u'\u2202', "partial"},
};

}  // namespace

namespace expr_text {

void Put(ByteBuffer& out, const char* text) { out.AppendText(text); }
void Put(ByteBuffer& out, const std::string& text) { out.Append(text.data(), static_cast<std::uint32_t>(text.size())); }

void PutUtf8(ByteBuffer& out, char16_t code)
{
    char bytes[4];
    const int n = lwp::WideToMultiByte(lwp::kCodePageUtf8, &code, 1, bytes, sizeof bytes);
    out.Append(bytes, static_cast<std::uint32_t>(n));
}

void PutVName(ByteBuffer& out, char16_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "v%d", static_cast<int>(code));
    Put(out, text);
}

void WriteGrouped(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator, int dialect)
{
    if (!list)
        return;
    const bool single = list->ChildCount() == 1 && list->ChildAt(1)->Kind() != kFraction &&
                        list->ChildAt(1)->Kind() != kScriptOp;
    if (!single)
        Put(out, "(");
    list->WriteEngineInput(out, translator, dialect);
    if (!single)
        Put(out, ")");
}

void WriteBraced(ByteBuffer& out, const EngineExprList* list, MathTranslator& translator)
{
    Put(out, "{");
    if (list)
        list->WriteEngineInput(out, translator, kDialectTeX);
    Put(out, "}");
}

const char* TeXWordOf(char16_t code)
{
    for (const TeXChar& c : kTeXChars)
        if (c.code == code)
            return c.word;
    return nullptr;
}

char16_t CharOfTeXWord(const std::string& word)
{
    for (const TeXChar& c : kTeXChars)
        if (word == c.word)
            return c.code;
    return 0;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool LooksNumeric(const EngineExprNode& node)
{
    if (node.Kind() == kNumber || node.Kind() == kFraction)
        return true;
    if (node.Kind() == kScriptOp && node.ChildAt(1) && node.ChildAt(1)->ChildCount() > 0)
        return LooksNumeric(*node.ChildAt(1)->ChildAt(1));
    return false;
}

}  // namespace expr_text
