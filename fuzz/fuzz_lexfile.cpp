// The lexicon readers: any bytes are opened as a core lexicon (listed,
// looked up, corrected against), as a paged lexicon and as a user word list
// (looked up, enumerated, added to).
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"
#include "lexspell/wordlist/WordList.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {
const char* const kWords[] = {"the", "a", "Zebra", "don't", "WELL-KNOWN", "abcdefghijklmno", "McDonald", "U.S."};

std::string TempPath()
{
    static std::string path = "/tmp/fuzz-lexfile-" + std::to_string(::getpid());
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    int error = 0;
    if (auto core = lexspell::CoreLexicon::FromBytes(bytes, &error)) {
        core->Words();
        for (const char* w : kWords) core->Accepts(w);
        auto dict = lexspell::CoreDictionary(core.get());
        auto path = lexspell::SearchPath::Alloc(1);
        path->Add(dict.get(), 0, 31);
        lexspell::CorrectContext ctx;
        ctx.Init(path.get(), 3, core->Language());
        ctx.Correct("teh", false);
        ctx.Correct("Abcd's", true);
    }
    static auto phon = lexspell::InventedEnglish();
    {
        std::FILE* f = std::fopen(TempPath().c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    auto pool = lexspell::MemPool::Alloc(2, 8);
    if (auto lex = lexspell::Lexicon::Open(TempPath(), 0, pool.get(), phon.get(), &error)) {
        int value = 0;
        for (const char* w : kWords) lex->Accepts(w, &value);
    }
    if (auto list = lexspell::WordList::Open(TempPath(), 0, pool.get(), phon.get(), &error)) {
        for (const char* w : kWords) list->Lookup(w);
        std::string w;
        for (int i = 0; i < 200 && list->Next(&w); ++i) {}
        list->Add("newword");
        list->Delete("the");
        // Two-part words walk the entries of their first half first.
        list->Add("newword\x08pair");
        list->Delete("the\x08x");
    }
    return 0;
}
