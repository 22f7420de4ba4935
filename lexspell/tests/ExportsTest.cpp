// The library as the editor binds it: by ordinal, set up in the editor's
// order over files our writers made, used, and released in reverse.
#include "lexspell/LexSpell.h"

#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/tests/InventedPhonetics.h"
#include "platform/dynlib/DynLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace lexspell {
namespace {

namespace fs = std::filesystem;

// A scratch directory named after the process id, so test processes running side by side don't
// share files. The destructor removes the whole tree, which also takes files the library itself
// creates there, such as the user's word list.
struct Folder {
    fs::path dir = fs::temp_directory_path() / ("lexspell-exports-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder() { fs::remove_all(dir); }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path goes back to the caller. Binary mode keeps the bytes as the
        // writers made them.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

// The cast is unchecked: F must match the exported function's real signature, since a wrong one
// still compiles and goes wrong only when called.
template <typename F> F Bind(lwp::LibraryHandle lib, uint32_t ordinal) { return reinterpret_cast<F>(lwp::GetProcByOrdinal(lib, ordinal)); }

TEST(LexspellLibrary, TheEditorsSetUpVerifiesCorrectsAndKeepsTheUsersWords)
{
    lwp::LibraryHandle lib = lwp::LoadLibraryPath(LW_LEXSPELL_LIBRARY);
    ASSERT_NE(lib, nullptr) << lwp::LastLibraryError();
    // Ordinals 22, 26 and 27 are not bound below, so this loop is their only check. Ordinal 29
    // must be null, which fixes the end of the table.
    for (uint32_t n = 1; n <= 28; ++n) EXPECT_NE(lwp::GetProcByOrdinal(lib, n), nullptr) << n;
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 29), nullptr);
    EXPECT_EQ(lwp::GetProcByOrdinal(lib, 21), lwp::GetProcByName(lib, "IsWord"));

    auto memAlloc = Bind<void* (*)(int, int)>(lib, 1);
    auto memFree = Bind<int (*)(void*)>(lib, 2);
    auto phonAlloc = Bind<void* (*)(const char*, long, int*)>(lib, 3);
    auto phonFree = Bind<void (*)(void*)>(lib, 4);
    auto coreAlloc = Bind<void* (*)(const char*, long, int*)>(lib, 5);
    auto coreFree = Bind<void (*)(void*)>(lib, 6);
    auto lexOpen = Bind<void* (*)(const char*, long, void*, void*, int*)>(lib, 7);
    auto lexFree = Bind<void (*)(void*)>(lib, 8);
    auto cacheAlloc = Bind<void* (*)(int, int, int)>(lib, 9);
    auto cacheFree = Bind<void (*)(void*)>(lib, 10);
    auto clamOpen = Bind<void* (*)(const char*, int, void*, void*, int*)>(lib, 11);
    auto clamFree = Bind<int (*)(void*)>(lib, 12);
    auto pathAlloc = Bind<void* (*)(int)>(lib, 13);
    auto pathFree = Bind<void (*)(void*)>(lib, 14);
    auto clamAdd = Bind<int (*)(const char*, void*)>(lib, 15);
    auto clamDelete = Bind<int (*)(const char*, void*)>(lib, 16);
    auto clamNext = Bind<int (*)(char*, void*)>(lib, 17);
    auto clamRewind = Bind<void* (*)(void*)>(lib, 18);
    auto pathAdd = Bind<int (*)(void*, int, int, void*)>(lib, 19);
    auto isWordInit = Bind<int (*)(void*, int, int, void*)>(lib, 20);
    auto isWord = Bind<int (*)(const char*, void*, int*)>(lib, 21);
    auto isWordDisk = Bind<int (*)(void*)>(lib, 23);
    auto correctInit = Bind<int (*)(void*, int, int, void*)>(lib, 24);
    auto correct = Bind<char** (*)(const char*, void*, int)>(lib, 25);
    auto copyright = Bind<int (*)(const char*, long, char*, int*)>(lib, 28);

    Folder folder;
    // The phonetic file and phonModule come from the same invented data. The lexicon is written
    // with phonModule and later opened with the module the library reads from en.phon, so the two
    // have to agree.
    std::string phonFile = folder.Put("en.phon", WritePhoneticFile(InventedEnglishData()));
    std::string coreFile = folder.Put("en.core", WriteCoreLexicon({"the", "house", "well", "zigzag"}, 1, nullptr));
    auto phonModule = InventedEnglish();
    std::string lexFile = folder.Put("en.lex", WriteLexicon({"Berlin", "known", "abaness"}, *phonModule, "A\nB", false));
    // Only a path: no file is written here, so the first open of the word list starts without one.
    std::string clamFile = (folder.dir / "user.clam").string();

    int error = -1;
    void* pool = memAlloc(10, 100);
    void* phon = phonAlloc(phonFile.c_str(), 0, &error);
    ASSERT_TRUE(phon) << error;
    void* cache = cacheAlloc(8192, 1, 0);
    void* core = coreAlloc(coreFile.c_str(), 0, &error);
    ASSERT_TRUE(core) << error;
    void* lex = lexOpen(lexFile.c_str(), 0, pool, phon, &error);
    ASSERT_TRUE(lex) << error;
    void* clam = clamOpen(clamFile.c_str(), 16, pool, phon, &error);
    ASSERT_TRUE(clam) << error;
    void* path = pathAlloc(1 + 3);
    EXPECT_EQ(pathAdd(core, 0, 31, path), 1);
    EXPECT_EQ(pathAdd(lex, 1, 31, path), 1);
    EXPECT_EQ(pathAdd(clam, 2, 31, path), 1);
    // The caller owns the memory of both contexts. The library sees only a void pointer, so the
    // sizes have to come from its header.
    unsigned char verify[LEXSPELL_VERIFY_CONTEXT_BYTES] = {};
    unsigned char corr[LEXSPELL_CORRECT_CONTEXT_BYTES] = {};
    isWordInit(path, 29, 1, verify);
    EXPECT_EQ(correctInit(path, 3, 1, corr), 1);

    int abbreviation = -1;
    EXPECT_EQ(isWord("house", verify, &abbreviation), 1);
    // The disk flag tells where the last word was found: 0 for house from the core lexicon, 1 for
    // Berlin from the lexicon file.
    EXPECT_EQ(isWordDisk(verify), 0);
    EXPECT_EQ(isWord("Berlin", verify, &abbreviation), 1);
    EXPECT_EQ(isWordDisk(verify), 1);
    // Neither list holds well-known. It passes by its parts, well from the core lexicon and known
    // from the lexicon file.
    EXPECT_EQ(isWord("well-known", verify, &abbreviation), 1);
    EXPECT_EQ(isWord("berlin", verify, &abbreviation), 0);
    EXPECT_EQ(isWord("Zyxx", verify, &abbreviation), 0);
    // The verify context is not set up again after this: the path already holds the word list, so
    // the added word counts at the next check.
    EXPECT_EQ(clamAdd("Zyxx", clam), 1);
    EXPECT_EQ(isWord("Zyxx", verify, &abbreviation), 1);
    EXPECT_EQ(isWordDisk(verify), 1);
    // Added and deleted again, so that the listing below shows a deleted word does not come back.
    EXPECT_EQ(clamAdd("qwerty", clam), 1);
    EXPECT_EQ(clamDelete("qwerty", clam), 1);
    std::vector<std::string> words;
    char buffer[68];
    // Rewinding returns the list itself, which lets the call be nested inside clamNext further
    // down.
    EXPECT_EQ(clamRewind(clam), clam);
    while (clamNext(buffer, clam)) words.push_back(buffer);
    EXPECT_EQ(words, std::vector<std::string>{"Zyxx"});

    char** candidates = correct("Hosue", corr, 1);
    ASSERT_NE(candidates[0], nullptr);
    // The core lexicon holds house in lower case; the candidate takes over the capital of the
    // typed word.
    EXPECT_STREQ(candidates[0], "House");
    // An empty word still gives a list, one whose first entry is the closing null, so callers can
    // index the result without testing it.
    EXPECT_EQ(correct("", corr, 0)[0], nullptr);

    // Release in the reverse order; every free takes null.
    cacheFree(cache);
    EXPECT_EQ(clamFree(clam), 1);
    lexFree(lex);
    coreFree(core);
    phonFree(phon);
    pathFree(path);
    // The pool goes last because the lexicon and the word list were opened on it.
    EXPECT_EQ(memFree(pool), 1);
    cacheFree(nullptr);
    EXPECT_EQ(clamFree(nullptr), 1);
    lexFree(nullptr);
    coreFree(nullptr);
    phonFree(nullptr);
    pathFree(nullptr);
    EXPECT_EQ(memFree(nullptr), 1);

    // The word list kept the user's word.
    void* pool2 = memAlloc(0, 0);
    void* phon2 = phonAlloc(phonFile.c_str(), 0, &error);
    // A new pool and a new phonetic module are used, so Zyxx can only come from the file and not
    // from pages still in memory.
    void* clam2 = clamOpen(clamFile.c_str(), 0, pool2, phon2, &error);
    ASSERT_TRUE(clam2) << error;
    ASSERT_EQ(clamNext(buffer, clamRewind(clam2)), 1);
    EXPECT_STREQ(buffer, "Zyxx");
    EXPECT_EQ(clamFree(clam2), 1);
    phonFree(phon2);
    EXPECT_EQ(memFree(pool2), 1);

    // A full path refuses; the copyright text; failures give their codes.
    void* small = pathAlloc(1);
    void* core3 = coreAlloc(coreFile.c_str(), 0, &error);
    // The path was allocated for one entry: the first add fits, and the second returns 0.
    EXPECT_EQ(pathAdd(core3, 0, 31, small), 1);
    EXPECT_EQ(pathAdd(core3, 1, 31, small), 0);
    pathFree(small);
    coreFree(core3);
    char text[256];
    // The result is 1 because the text, A and B on two lines, has one line break.
    EXPECT_EQ(copyright(lexFile.c_str(), 0, text, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(phonAlloc((folder.dir / "missing").string().c_str(), 0, &error), nullptr);
    EXPECT_EQ(error, kErrOpen);
    EXPECT_EQ(coreAlloc(phonFile.c_str(), 0, &error), nullptr);
    // A phonetic file is no core lexicon. The test asks for some error code here, not for a
    // particular one.
    EXPECT_NE(error, 0);
    // The function pointers bound above are invalid after this call, so it has to stay last.
    lwp::FreeLibrary(lib);
}

}  // namespace
}  // namespace lexspell
