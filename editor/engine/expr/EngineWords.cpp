#include "EngineWords.h"

#include <cstring>

#include "ByteBuffer.h"

namespace engine_words {

namespace {

// One code in the three tables: the editor's name, the Maple word, the
// MuPAD word (null where an engine has none).
struct Word {
    int code;
    const char* common;
    const char* maple;
    const char* mupad;
};

// Kept in code order. The node classes that read and write a word add
// its row here.
constexpr Word kWords[] = {
    {8052, "binomial", "binomial", "binomial"},
    {8057, "abs", "abs", "abs"},
    {8074, "floor", "floor", "floor"},
    {8075, "ceil", "ceil", "ceil"},
    {9000, "pi", "Pi", "PI"},
    {9001, "infinity", "infinity", "infinity"},
    {10000, "Float", "Float", "float"},
    {10001, "product", "product", "product"},
    {10002, "sum", "sum", "sum"},
    {10003, "diff", "diff", "diff"},
    {10004, "int", "int", "int"},
    {10005, "Int", "Int", "hold(int)"},
    {10007, "matrix", "matrix", "matrix"},
    {10008, "Matrix", "Matrix", "matrix"},
    {10013, "Sum", "Sum", "hold(sum)"},
    {10014, "list", "list", "DOM_LIST"},
    {10015, "limit", "limit", "limit"},
    {10016, "factorial", "factorial", "fact"},
    {10018, "root", "root", "surd"},
    {10019, "sqrt", "sqrt", "sqrt"},
    {10022, "member", "member", "contains"},
    {11000, "wyrpwr", "wyrpwr", "wyrpwr"},
    {11001, "wyrmatadd", "wyrmatadd", "wyrmatadd"},
    {11002, "wyrmatmul", "wyrmatmul", "wyrmatmul"},
    {11008, "vector", "vector", "vector"},
    {11009, "Vector", "Vector", "Vector"},
    {11019, ",method=laplace", ",method=laplace", ",Type=Laplace"},
    {11021, ",series", ",series", ",Type=Series"},
    {11027, "evalf", "evalf", "float"},
    {11029, "FAIL", "FAIL", "FAIL"},
    {11034, "intersect", "intersect", "intersect"},
    {11035, "minus", "minus", "minus"},
    {11036, "union", "union", "union"},
    {11038, "left", "left", "Left"},
    {11039, "right", "right", "Right"},
};

const char* Pick(const Word& w, int table, int engineKind)
{
    if (table == 0 || engineKind == kNoEngine)
        return w.common;
    return engineKind == kMupad ? w.mupad : w.maple;
}

}  // namespace

const char* LookupEngineName(int table, int engineKind, int code)
{
    for (const Word& w : kWords)
        if (w.code == code)
            return Pick(w, table, engineKind);
    return nullptr;
}

int FindEngineName(int table, int engineKind, const char* word, std::size_t length)
{
    for (const Word& w : kWords) {
        const char* text = Pick(w, table, engineKind);
        if (text && std::strlen(text) == length && std::memcmp(text, word, length) == 0)
            return w.code;
    }
    return 0;
}

void WriteEngineWord(ByteBuffer& out, int engineKind, int code)
{
    if (const char* word = LookupEngineName(1, engineKind, code))
        out.AppendText(word);
}

void WriteSpacedEngineWord(ByteBuffer& out, int engineKind, int code)
{
    out.AppendText(" ");
    WriteEngineWord(out, engineKind, code);
    out.AppendText(" ");
}

void WriteCommonWord(ByteBuffer& out, int code)
{
    if (const char* word = LookupEngineName(0, kNoEngine, code))
        out.AppendText(word);
}

}  // namespace engine_words
