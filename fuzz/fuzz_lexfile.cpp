// The core lexicon reader: any bytes are opened as a core lexicon, then
// listed, looked up and corrected against.
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int error = 0;
    auto lex = lexspell::CoreLexicon::FromBytes(bytes, &error);
    if (!lex) return 0;
    lex->Words();
    for (const char* w : {"the", "a", "Zebra", "don't", "WELL-KNOWN", "abcdefghijklmno"}) lex->Accepts(w);
    auto dict = lexspell::CoreDictionary(lex.get());
    auto path = lexspell::SearchPath::Alloc(1);
    path->Add(dict.get(), 0, 31);
    lexspell::CorrectContext ctx;
    ctx.Init(path.get(), 3, lex->Language());
    ctx.Correct("teh", false);
    ctx.Correct("Abcd's", true);
    return 0;
}
