/*
 * Drives the spelling library through function pointers fetched by ordinal. Load fills a State
 * with them, OpenLanguage builds one language's handles step by step, and the word calls then use
 * the two contexts and the user list held there. Words cross the border in the library's own byte
 * character set, so the calls that pass a word in or out go through ToEngineText or
 * FromEngineText. The handles are released by the library's own functions, so the language has to
 * be closed before the module is freed.
 */
#include "LexiconLibraryClient.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "AppAlerts.h"
#include "editor/editing/LexiconStages.h"
#include "TextConvert.h"
#include "WordCase.h"
#include "AlertIds.h"

namespace {

constexpr unsigned kNoCopyrightText = 5236;
constexpr int kOrdinals = 28;
// The sizes of the buffers that IsWordInit and CorrectInit set up; the same buffers go back to the
// library with each IsWord and Correct call, so they live in State and not on the stack.
constexpr int kVerifyContextBytes = 176;
constexpr int kCorrectContextBytes = 1761;
constexpr int kEngineWordBytes = 68;  // a user word as the library hands it back

// The cast checks nothing: the signature declared for the member in State must match the function
// behind the ordinal.
template <typename F> F As(lwp::LibraryProc proc) { return reinterpret_cast<F>(proc); }

// An empty folder leaves the file name alone instead of turning it into a path from the root; "a"
// and "a/" both give "a/x" for the file x.
std::string Join(const std::string& folder, const std::string& file)
{
    if (folder.empty() || folder.back() == '/') return folder + file;
    return folder + "/" + file;
}

}  // namespace

// The entry points in ordinal order and the handles of the open language.
struct LexiconLibraryClient::State {
    // Slot n holds ordinal n + 1. The pointers are gathered untyped so that a missing one is
    // noticed before any typed member is set.
    lwp::LibraryProc entry[kOrdinals] = {};

    // Null until Assign has run. The other methods take a non-null MemAlloc as the sign that all
    // the ordinals were found.
    void* (*MemAlloc)(int, int) = nullptr;
    int (*MemFree)(void*) = nullptr;
    void* (*PhonAlloc)(const char*, long, int*) = nullptr;
    void (*PhonFree)(void*) = nullptr;
    void* (*CoreLexAlloc)(const char*, long, int*) = nullptr;
    void (*CoreLexFree)(void*) = nullptr;
    void* (*LexOpen)(const char*, long, void*, void*, int*) = nullptr;
    void (*LexFree)(void*) = nullptr;
    void* (*CacheAlloc)(int, int, int) = nullptr;
    void (*CacheFree)(void*) = nullptr;
    void* (*ClamOpen)(const char*, int, void*, void*, int*) = nullptr;
    int (*ClamFree)(void*) = nullptr;
    void* (*SearchPathAlloc)(int) = nullptr;
    void (*SearchPathFree)(void*) = nullptr;
    int (*ClamAdd)(const char*, void*) = nullptr;
    int (*ClamDelete)(const char*, void*) = nullptr;
    int (*ClamNext)(char*, void*) = nullptr;
    void* (*ClamRewind)(void*) = nullptr;
    int (*SearchPathAdd)(void*, int, int, void*) = nullptr;
    int (*IsWordInit)(void*, int, int, void*) = nullptr;
    int (*IsWord)(const char*, void*, int*) = nullptr;
    int (*CorrectInit)(void*, int, int, void*) = nullptr;
    char** (*Correct)(const char*, void*, int) = nullptr;
    int (*FromUnicodeToProx)(unsigned char*, const std::uint16_t*, int, unsigned char*) = nullptr;
    int (*FromProxToUnicode)(std::uint16_t*, const unsigned char*, int) = nullptr;
    int (*LexCopyright)(const char*, long, char*, int*) = nullptr;

    std::vector<void*> lexicons;
    void* core = nullptr;
    void* userList = nullptr;
    void* cache = nullptr;
    void* searchPath = nullptr;
    // Handed to LexOpen and ClamOpen together with the phonetic module, so both must outlive the
    // lexicons and the user list.
    void* pool = nullptr;
    void* phonetic = nullptr;
    unsigned char verify[kVerifyContextBytes] = {};
    unsigned char correct[kCorrectContextBytes] = {};
    // 0 while no language is open. OpenLanguage sets it as its last step, so a half-built language
    // is not taken for an open one.
    std::uint16_t language = 0;
    int errorWord = 0;

    // The index is the ordinal less one, so entry[20] is ordinal 21. Runs after BindOrdinals has
    // filled all the slots.
    void Assign()
    {
        MemAlloc = As<decltype(MemAlloc)>(entry[0]);
        MemFree = As<decltype(MemFree)>(entry[1]);
        PhonAlloc = As<decltype(PhonAlloc)>(entry[2]);
        PhonFree = As<decltype(PhonFree)>(entry[3]);
        CoreLexAlloc = As<decltype(CoreLexAlloc)>(entry[4]);
        CoreLexFree = As<decltype(CoreLexFree)>(entry[5]);
        LexOpen = As<decltype(LexOpen)>(entry[6]);
        LexFree = As<decltype(LexFree)>(entry[7]);
        CacheAlloc = As<decltype(CacheAlloc)>(entry[8]);
        CacheFree = As<decltype(CacheFree)>(entry[9]);
        ClamOpen = As<decltype(ClamOpen)>(entry[10]);
        ClamFree = As<decltype(ClamFree)>(entry[11]);
        SearchPathAlloc = As<decltype(SearchPathAlloc)>(entry[12]);
        SearchPathFree = As<decltype(SearchPathFree)>(entry[13]);
        ClamAdd = As<decltype(ClamAdd)>(entry[14]);
        ClamDelete = As<decltype(ClamDelete)>(entry[15]);
        ClamNext = As<decltype(ClamNext)>(entry[16]);
        ClamRewind = As<decltype(ClamRewind)>(entry[17]);
        SearchPathAdd = As<decltype(SearchPathAdd)>(entry[18]);
        IsWordInit = As<decltype(IsWordInit)>(entry[19]);
        IsWord = As<decltype(IsWord)>(entry[20]);
        // entry[21], entry[22]: IsWordAlert, IsWordDisk (bound, not used here)
        CorrectInit = As<decltype(CorrectInit)>(entry[23]);
        Correct = As<decltype(Correct)>(entry[24]);
        FromUnicodeToProx = As<decltype(FromUnicodeToProx)>(entry[25]);
        FromProxToUnicode = As<decltype(FromProxToUnicode)>(entry[26]);
        LexCopyright = As<decltype(LexCopyright)>(entry[27]);
    }

    // Tests each handle, so it serves a language that failed half-way as well as a complete one,
    // and a second call finds nothing to free. Users go before what they use: the lexicons and the
    // user list are freed ahead of the phonetic module and the pool they were opened with.
    void Close()
    {
        if (cache) CacheFree(cache);
        if (userList) ClamFree(userList);
        for (void* lexicon : lexicons)
            if (lexicon) LexFree(lexicon);
        lexicons.clear();
        if (core) CoreLexFree(core);
        if (phonetic) PhonFree(phonetic);
        if (searchPath) SearchPathFree(searchPath);
        if (pool) MemFree(pool);
        cache = userList = core = phonetic = searchPath = pool = nullptr;
        // The contexts' states went with the search path.
        std::memset(verify, 0, sizeof verify);
        std::memset(correct, 0, sizeof correct);
        // With 0 here CheckWord and Suggest turn words away without touching the cleared contexts.
        language = 0;
    }
};

LexiconLibraryClient::LexiconLibraryClient() = default;

LexiconLibraryClient::~LexiconLibraryClient() { Unload(); }

bool LexiconLibraryClient::Load(const std::string& path)
{
    // Lets go of an earlier module and its language first, since module_ is about to be
    // overwritten.
    Unload();
    module_ = lwp::LoadLibraryPath(path);
    if (!module_) {
        ShowAlert(AlertInfo, alertid::kLibraryNotLoaded, 0, path.c_str());
        return false;
    }
    return BindOrdinals();
}

// Fills the slots and then gives them their types. On a missing ordinal it returns before Assign,
// which leaves the typed pointers null, so OpenLanguage and the word calls refuse to work. The
// module itself stays loaded and IsLoaded still gives 3 until Unload is called.
bool LexiconLibraryClient::BindOrdinals()
{
    state_ = std::make_unique<State>();
    for (int n = 0; n < kOrdinals; ++n) {
        state_->entry[n] = lwp::GetProcByOrdinal(module_, static_cast<std::uint32_t>(n + 1));
        if (!state_->entry[n]) return false;
    }
    state_->Assign();
    return true;
}

void LexiconLibraryClient::Unload()
{
    // The order matters: closing calls into the library, so it needs both the bindings and the
    // module still in place.
    CloseLanguage();
    state_.reset();
    if (module_) lwp::FreeLibrary(module_);
    module_ = nullptr;
}

void LexiconLibraryClient::CloseLanguage()
{
    // A state whose binding failed has null pointers and no handles, so there is nothing to close.
    if (state_ && state_->MemAlloc) state_->Close();
}

int LexiconLibraryClient::Language() const { return state_ ? state_->language : 0; }

// Builds the language in the order in which the parts depend on each other: pool and phonetic
// module before the lexicons that take them, and all lexicons before the search path that lists
// them. A failing step closes what was opened so far and returns its stage number, which leaves no
// language open, not even the one before.
int LexiconLibraryClient::OpenLanguage(int language, const std::string& folder, const std::string& phonetic, const std::string& core,
                                       const std::vector<std::string>& lexicons, const std::string& userList)
{
    // A library that is not loaded or not fully bound is reported as a failure of the first stage.
    if (!state_ || !state_->MemAlloc) return lexiconstage::kMemoryPool;
    State& s = *state_;
    const auto wanted = static_cast<std::uint16_t>(language);
    // Asking again for the open language costs nothing and leaves its handles alone; the file
    // names passed are then not looked at. 0 means none, so it does not match.
    if (wanted == s.language && wanted != 0) return lexiconstage::kOpened;
    s.Close();

    s.pool = s.MemAlloc(10, 100);
    if (!s.pool) return lexiconstage::kMemoryPool;
    s.phonetic = s.PhonAlloc(Join(folder, phonetic).c_str(), 0, &s.errorWord);
    if (!s.phonetic) {
        s.Close();
        return lexiconstage::kPhoneticFile;
    }
    s.cache = s.CacheAlloc(8192, 1, 0);
    if (!s.cache) {
        s.Close();
        return lexiconstage::kWordCache;
    }
    s.core = s.CoreLexAlloc(Join(folder, core).c_str(), 0, &s.errorWord);
    if (!s.core) {
        s.Close();
        return lexiconstage::kCoreLexicon;
    }
    for (const std::string& file : lexicons) {
        void* lexicon = s.LexOpen(Join(folder, file).c_str(), 0, s.pool, s.phonetic, &s.errorWord);
        // A failure matters while no lexicon is open yet; later ones are skipped. Of three files,
        // a bad second leaves the first and third in use, but a bad first ends the call.
        if (!lexicon && s.lexicons.empty()) {
            s.Close();
            return lexiconstage::kFirstLexicon;
        }
        if (lexicon) s.lexicons.push_back(lexicon);
    }
    // Reached with nothing opened when the list of names was empty.
    if (s.lexicons.empty()) {
        s.Close();
        return lexiconstage::kFirstLexicon;
    }
    // A name with a folder of its own stands as it is; a bare one lives in
    // the language's folder.
    const std::string listPath = userList.find('/') != std::string::npos ? userList : Join(folder, userList);
    std::error_code ec;
    // The flag is 16 when the list file is not there and 0 when it is. The error_code form of
    // exists does not throw; a path that cannot be examined counts as not there.
    const int create = std::filesystem::exists(listPath, ec) ? 0 : 16;
    s.userList = s.ClamOpen(listPath.c_str(), create, s.pool, s.phonetic, &s.errorWord);
    if (!s.userList) {
        s.Close();
        return lexiconstage::kUserList;
    }
    // Sized by the names asked for, not by those opened, so there is room for the core lexicon,
    // the opened lexicons and the user list: three names give 6 places, of which at most 5 are
    // filled.
    s.searchPath = s.SearchPathAlloc(static_cast<int>(lexicons.size()) + 3);
    if (!s.searchPath) {
        s.Close();
        return lexiconstage::kSearchPath;
    }
    int position = 0;
    // The core lexicon takes position 0, the language's lexicons follow from 1, and the user list
    // comes last; with two lexicons it stands at 3.
    s.SearchPathAdd(s.core, position++, 31, s.searchPath);
    for (void* lexicon : s.lexicons) s.SearchPathAdd(lexicon, position++, 31, s.searchPath);
    s.SearchPathAdd(s.userList, position, 31, s.searchPath);
    // Both contexts are tied to the search path, so it must be complete before they are set up.
    s.IsWordInit(s.searchPath, 29, language, s.verify);
    s.CorrectInit(s.searchPath, 3, language, s.correct);
    s.language = wanted;
    return lexiconstage::kOpened;
}

int LexiconLibraryClient::ToEngineText(const std::u16string& word, std::string& out) const
{
    out.clear();
    if (word.empty()) return -1;
    if (!state_ || !state_->FromUnicodeToProx) return 1;
    std::vector<std::uint16_t> units(word.begin(), word.end());
    // The conversion is given no length, so the text has to end in a zero. The byte buffer has as
    // many places as there are units, one byte for each and one for the end.
    units.push_back(0);
    std::vector<unsigned char> bytes(units.size(), 0);
    const int strange = state_->FromUnicodeToProx(bytes.data(), units.data(), state_->language, nullptr);
    if (strange > 0) return strange;
    out.assign(reinterpret_cast<const char*>(bytes.data()), word.size());
    // A zero byte inside would cut the word short once it is passed on as a C string, so such a
    // word counts as not convertible.
    return out.find('\0') == std::string::npos ? 0 : 1;
}

void LexiconLibraryClient::FromEngineText(const std::string& text, std::u16string& out) const
{
    out.clear();
    if (!state_ || !state_->FromProxToUnicode) return;
    // One unit for each byte and one more for the terminator, which is not copied into the result.
    std::vector<std::uint16_t> units(text.size() + 1, 0);
    state_->FromProxToUnicode(units.data(), reinterpret_cast<const unsigned char*>(text.c_str()), state_->language);
    out.assign(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(text.size()));
}

int LexiconLibraryClient::CheckWord(const std::u16string& word)
{
    std::string text;
    // The conversion is tried first because it gives a non-zero result when there is no state;
    // only past it may state_ be dereferenced. An empty word gives -1 there and so ends as 3 too.
    if (ToEngineText(word, text) != 0 || state_->language == 0) return 3;
    int abbreviation = 0;
    return state_->IsWord(text.c_str(), state_->verify, &abbreviation) ? 1 : 2;
}

int LexiconLibraryClient::Suggest(const std::u16string& word, std::vector<std::u16string>& out)
{
    out.clear();
    std::string text;
    // The same order of tests as in CheckWord; it also ensures that the word has a first letter to
    // look at below.
    if (ToEngineText(word, text) != 0 || state_->language == 0) return 0;
    const bool upper = WordCase::IsUpper(word[0]);
    char** proposals = state_->Correct(text.c_str(), state_->correct, upper ? 1 : 0);
    // The array ends with a null pointer, and a null array means no proposals.
    for (int i = 0; proposals && proposals[i]; ++i) {
        out.emplace_back();
        FromEngineText(proposals[i], out.back());
    }
    return static_cast<int>(out.size());
}

// Sets the walk through the user list back to its start; needed before NextUserWord when the whole
// list is wanted.
void LexiconLibraryClient::RewindUserWords()
{
    if (state_ && state_->userList) state_->ClamRewind(state_->userList);
}

bool LexiconLibraryClient::NextUserWord(std::u16string& word)
{
    word.clear();
    if (!state_ || !state_->userList) return false;
    char buffer[kEngineWordBytes] = {};
    // At the end of the list this gives false with word left empty.
    if (!state_->ClamNext(buffer, state_->userList)) return false;
    FromEngineText(buffer, word);
    return true;
}

bool LexiconLibraryClient::AddUserWord(const std::u16string& word)
{
    std::string text;
    // The word is converted only when a user list is open, and an empty or unconvertible word is
    // refused before the library is called.
    return state_ && state_->userList && ToEngineText(word, text) == 0 && state_->ClamAdd(text.c_str(), state_->userList) != 0;
}

bool LexiconLibraryClient::DeleteUserWord(const std::u16string& word)
{
    std::string text;
    return state_ && state_->userList && ToEngineText(word, text) == 0 && state_->ClamDelete(text.c_str(), state_->userList) != 0;
}

// Needs the bindings but no open language, as the file is named by its path. Success is judged by
// the text alone, not by what the library returns.
bool LexiconLibraryClient::CopyrightText(const std::string& folder, const std::string& file, std::string& out)
{
    out.clear();
    if (file.empty() || !state_ || !state_->LexCopyright) return false;
    const std::string path = Join(folder, file);
    char buffer[256] = {};
    int error = 0;
    state_->LexCopyright(path.c_str(), 0, buffer, &error);
    // Ends the text within the buffer even if the library filled all 256 bytes.
    buffer[sizeof buffer - 1] = '\0';
    out = buffer;
    if (out.empty()) out = FormatText(GetResText(kNoCopyrightText).c_str(), path.c_str()).c_str();
    return !out.empty();
}
