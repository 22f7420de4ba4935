// The library's 28 functions over its layers: each handle is a record that
// begins with its kind and language bytes (which the search path reads),
// then owns the object of its layer.
#include "lexspell/LexSpell.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/charset/Errors.h"
#include "lexspell/correct/Correct.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/phon/Phonetic.h"
#include "lexspell/pool/PagePool.h"
#include "lexspell/verify/Verify.h"
#include "lexspell/wordlist/WordList.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using lexspell::CacheDictionary;
using lexspell::CoreDictionary;
using lexspell::CoreLexicon;
using lexspell::CorrectContext;
using lexspell::Dictionary;
using lexspell::kErrMemory;
using lexspell::kErrNone;
using lexspell::kErrOpen;
using lexspell::Lexicon;
using lexspell::LexiconDictionary;
using lexspell::MemPool;
using lexspell::PhoneticModule;
using lexspell::SearchPath;
using lexspell::VerifyContext;
using lexspell::WordCache;
using lexspell::WordList;
using lexspell::WordListDictionary;

// Kinds as set below: 0 phonetic module, 1 word cache, 2 core lexicon, 3 lexicon, 4 word list.
// Both record types start with a Head, so a handle's kind can be tested before the rest of its
// record is used.
struct Head {
    uint8_t kind;
    uint8_t language;
};

struct PhonRec {
    Head head;
    std::unique_ptr<PhoneticModule> phon;
};
// One record type serves the four dictionary kinds; of the first four pointers only the one
// matching head.kind is set.
struct DictRec {
    Head head;
    std::unique_ptr<WordCache> cache;
    std::unique_ptr<CoreLexicon> core;
    std::unique_ptr<Lexicon> lex;
    std::unique_ptr<WordList> list;
    // Adapter built on a raw pointer to the object above it. Members are destroyed in reverse
    // order, so being declared last makes it go before the object it refers to.
    std::unique_ptr<Dictionary> dict;
};

// The work areas: a mark, the path they belong to and their state there.
constexpr uint32_t kVerifyMark = 0x4C584956, kCorrectMark = 0x4C58434F;
// Lives in the caller's bytes and owns nothing; state is a plain address whose type is known from
// mark alone.
struct Area {
    uint32_t mark;
    void* path;
    void* state;
};
static_assert(sizeof(Area) <= LEXSPELL_VERIFY_CONTEXT_BYTES && sizeof(Area) <= LEXSPELL_CORRECT_CONTEXT_BYTES);

struct CorrectState {
    CorrectContext context;
    // The array handed out by Correct, kept here so that it outlives the call.
    std::vector<char*> result;
};

// The states hold a pointer to the search path they were initialised with, so path is declared
// first and destroyed last. They are held through unique_ptr because work areas store their
// addresses, which must not move when a vector grows.
struct PathRec {
    std::unique_ptr<SearchPath> path;
    std::vector<std::unique_ptr<VerifyContext>> verifies;
    std::vector<std::unique_ptr<CorrectState>> corrects;
};

// Gives null instead of throwing when memory runs out, so callers can turn that into an error code
// or a null handle.
template <typename T> T* New() { return new (std::nothrow) T(); }

void SetError(int* error, int code)
{
    if (error) *error = code;
}

// Null for a null handle or one of another kind. The free functions rely on this: LexFree on a
// core lexicon finds kind 2 instead of 3, and deleting the resulting null does nothing.
DictRec* Dict(void* h, int kind)
{
    auto* d = static_cast<DictRec*>(h);
    return d && d->head.kind == kind ? d : nullptr;
}

// The caller's area need not be aligned for pointers: copied in and out.
Area Load(const void* context)
{
    Area a{};
    std::memcpy(&a, context, sizeof a);
    return a;
}
void Store(void* context, const Area& a) { std::memcpy(context, &a, sizeof a); }

// The state a work area names, when it is one of this search path's: an
// area filled for a path since freed may name a new path at the same
// address, and its state is gone with the old one.
template <typename T> T* OwnState(const std::vector<std::unique_ptr<T>>& states, const void* state)
{
    // Compares addresses only and never follows state, which may point to memory already released.
    for (const auto& own : states)
        if (own.get() == state) return own.get();
    return nullptr;
}

// Goes by the mark alone, since its callers pass no search path to look the state up in. The area
// is therefore usable from IsWordInit until SearchPathFree releases the state.
VerifyContext* VerifyOf(const void* context)
{
    if (!context) return nullptr;
    Area a = Load(context);
    return a.mark == kVerifyMark ? static_cast<VerifyContext*>(a.state) : nullptr;
}

}  // namespace

extern "C" {

void* MemAlloc(int buffers, int slots) { return MemPool::Alloc(buffers, slots).release(); }

// Writes back before deleting, because the result could not be reported afterwards. The pool is
// gone even when 0 is returned; null counts as success.
int MemFree(void* pool)
{
    if (!pool) return 1;
    auto* p = static_cast<MemPool*>(pool);
    int ok = p->WriteBackAll() ? 1 : 0;
    delete p;
    return ok;
}

void* PhonAlloc(const char* path, long offset, int* error)
{
    SetError(error, kErrNone);
    auto phon = PhoneticModule::Open(path ? path : "", offset, error);
    if (!phon) return nullptr;
    auto* r = New<PhonRec>();
    if (!r) {
        SetError(error, kErrMemory);
        return nullptr;
    }
    // The language has to be read before the move on the next line empties phon. Kind 0 is what
    // makes SearchPathAdd turn a phonetic module away.
    r->head = {0, static_cast<uint8_t>(phon->Language())};
    r->phon = std::move(phon);
    return r;
}

void PhonFree(void* phon) { delete static_cast<PhonRec*>(phon); }

void* CoreLexAlloc(const char* path, long offset, int* error)
{
    SetError(error, kErrNone);
    auto core = CoreLexicon::Open(path ? path : "", offset, error);
    if (!core) return nullptr;
    auto* r = New<DictRec>();
    // On this way out the local core still owns the opened lexicon and releases it on return.
    if (!r) {
        SetError(error, kErrMemory);
        return nullptr;
    }
    r->head = {2, static_cast<uint8_t>(core->Language())};
    r->core = std::move(core);
    r->dict = CoreDictionary(r->core.get());
    return r;
}

void CoreLexFree(void* core) { delete Dict(core, 2); }

void* LexOpen(const char* path, long offset, void* pool, void* phon, int* error)
{
    SetError(error, kErrNone);
    auto* p = static_cast<PhonRec*>(phon);
    // The phonetic module is optional and only lent: its PhonRec keeps ownership, and freeing the
    // lexicon's record leaves that PhonRec in place.
    auto lex = Lexicon::Open(path ? path : "", offset, static_cast<MemPool*>(pool), p ? p->phon.get() : nullptr, error);
    if (!lex) return nullptr;
    auto* r = New<DictRec>();
    if (!r) {
        SetError(error, kErrMemory);
        return nullptr;
    }
    r->head = {3, static_cast<uint8_t>(lex->Language())};
    r->lex = std::move(lex);
    r->dict = LexiconDictionary(r->lex.get());
    return r;
}

void LexFree(void* lex) { delete Dict(lex, 3); }

void* CacheAlloc(int size, int wordOffset, int language)
{
    // Negative numbers become 0 before the cast; a size of -1 would otherwise turn into the
    // largest size_t. With no error argument, null is the only sign of failure.
    auto cache = WordCache::Alloc(size > 0 ? static_cast<size_t>(size) : 0, wordOffset > 0 ? static_cast<size_t>(wordOffset) : 0, language);
    if (!cache) return nullptr;
    auto* r = New<DictRec>();
    if (!r) return nullptr;
    r->head = {1, static_cast<uint8_t>(language)};
    r->cache = std::move(cache);
    r->dict = CacheDictionary(r->cache.get());
    return r;
}

void CacheFree(void* cache) { delete Dict(cache, 1); }

void* ClamOpen(const char* path, int flags, void* pool, void* phon, int* error)
{
    SetError(error, kErrNone);
    auto* p = static_cast<PhonRec*>(phon);
    auto list = WordList::Open(path ? path : "", flags, static_cast<MemPool*>(pool), p ? p->phon.get() : nullptr, error);
    if (!list) return nullptr;
    auto* r = New<DictRec>();
    if (!r) {
        SetError(error, kErrMemory);
        return nullptr;
    }
    r->head = {4, static_cast<uint8_t>(list->Language())};
    r->list = std::move(list);
    r->dict = WordListDictionary(r->list.get());
    return r;
}

// Close runs before the delete so that its outcome can be returned; the record is freed either
// way. Null, or a handle that is not a word list, answers 1.
int ClamFree(void* clam)
{
    DictRec* r = Dict(clam, 4);
    if (!r) return 1;
    int ok = r->list->Close() ? 1 : 0;
    delete r;
    return ok;
}

void* SearchPathAlloc(int capacity)
{
    auto* r = New<PathRec>();
    if (!r) return nullptr;
    r->path = SearchPath::Alloc(capacity);
    // A record without a search path is never handed out, so the other functions use p->path
    // without testing it.
    if (!r->path) {
        delete r;
        return nullptr;
    }
    return r;
}

// Also releases the state of each work area initialised for this path. Dictionaries that were
// added stay with their own records and are freed separately.
void SearchPathFree(void* path) { delete static_cast<PathRec*>(path); }

int ClamAdd(const char* word, void* clam)
{
    DictRec* r = Dict(clam, 4);
    return r && word && r->list->Add(word) ? 1 : 0;
}

int ClamDelete(const char* word, void* clam)
{
    DictRec* r = Dict(clam, 4);
    return r && word && r->list->Delete(word) ? 1 : 0;
}

int ClamNext(char* buffer, void* clam)
{
    DictRec* r = Dict(clam, 4);
    std::string w;
    // The buffer is tested before Next is called, so a null buffer does not use up a word.
    if (!r || !buffer || !r->list->Next(&w)) return 0;
    // 67 bytes and the closing zero fill the caller's 68. A word of 70 bytes is cut to its first
    // 67.
    size_t n = std::min<size_t>(w.size(), 67);
    std::memcpy(buffer, w.data(), n);
    buffer[n] = 0;
    return 1;
}

// Returns the handle it was given, even when that is null or not a word list and nothing was
// rewound.
void* ClamRewind(void* clam)
{
    if (DictRec* r = Dict(clam, 4)) r->list->Rewind();
    return clam;
}

int SearchPathAdd(void* dictionary, int position, int flags, void* path)
{
    auto* p = static_cast<PathRec*>(path);
    auto* d = static_cast<DictRec*>(dictionary);
    if (!p || !d || d->head.kind < 1 || d->head.kind > 4) return 0;
    // The path gets a raw pointer while the DictRec keeps ownership, so the dictionary must stay
    // open for as long as the path may consult it.
    return p->path->Add(d->dict.get(), position, flags) ? 1 : 0;
}

int IsWordInit(void* path, int flags, int language, void* context)
{
    auto* p = static_cast<PathRec*>(path);
    if (!p || !context) return 0;
    Area a = Load(context);
    VerifyContext* v = nullptr;
    // A repeated call with the same area and path reuses its state, so ten calls leave one entry
    // in verifies, not ten. An area last used with another path gets a new state here, and the old
    // one stays with that other path.
    if (a.mark == kVerifyMark && a.path == path) v = OwnState(p->verifies, a.state);
    if (!v) {
        p->verifies.push_back(std::make_unique<VerifyContext>());
        v = p->verifies.back().get();
        Store(context, Area{kVerifyMark, path, v});
    }
    // Runs for new and reused states alike, so that changed flags or language take effect.
    v->Init(p->path.get(), flags, language);
    return 0;
}

int IsWord(const char* word, void* context, int* abbreviation)
{
    // Cleared first, so that a refused call also leaves 0 there.
    if (abbreviation) *abbreviation = 0;
    VerifyContext* v = VerifyOf(context);
    return v && word && v->IsWord(word, abbreviation) ? 1 : 0;
}

int IsWordAlert(void* context)
{
    // An area filled by CorrectInit carries the other mark and answers 0 here.
    VerifyContext* v = VerifyOf(context);
    return v ? v->Alert() : 0;
}

int IsWordDisk(void* context)
{
    VerifyContext* v = VerifyOf(context);
    return v ? v->Disk() : 0;
}

int CorrectInit(void* path, int flags, int language, void* context)
{
    auto* p = static_cast<PathRec*>(path);
    if (!p || !context) return 0;
    Area a = Load(context);
    CorrectState* c = nullptr;
    // The separate mark keeps a verify area from being taken for a correction state; such an area
    // is simply filled anew.
    if (a.mark == kCorrectMark && a.path == path) c = OwnState(p->corrects, a.state);
    if (!c) {
        p->corrects.push_back(std::make_unique<CorrectState>());
        c = p->corrects.back().get();
        Store(context, Area{kCorrectMark, path, c});
    }
    return c->context.Init(p->path.get(), flags, language) ? 1 : 0;
}

char** Correct(const char* word, void* context, int capital)
{
    // Refused calls return this list holding only the terminator, so a caller can walk the result
    // without a null test.
    static char* empty[1] = {nullptr};
    if (!context || !word) return empty;
    Area a = Load(context);
    if (a.mark != kCorrectMark) return empty;
    auto* c = static_cast<CorrectState*>(a.state);
    const auto& words = c->context.Correct(word, capital != 0);
    // The array is rebuilt in place, so a later call for the same area overwrites the list
    // returned before.
    c->result.clear();
    // Stores pointers to the strings' own characters, not copies; the caller must neither free nor
    // change them.
    for (const std::string& w : words) c->result.push_back(const_cast<char*>(w.c_str()));
    // Ends the list: two corrections give three entries, none gives a single null.
    c->result.push_back(nullptr);
    return c->result.data();
}

int FromUnicodeToProx(unsigned char* out, const uint16_t* in, int language, unsigned char* marks)
{
    // The qualifier matters: without it the name would mean this exported function, which would
    // call itself without end.
    return lexspell::FromUnicodeToProx(out, in, language, marks);
}

int FromProxToUnicode(uint16_t* out, const unsigned char* in, int language) { return lexspell::FromProxToUnicode(out, in, language); }

int LexCopyright(const char* path, long offset, char* buffer, int* error)
{
    if (!buffer) {
        SetError(error, kErrOpen);
        return 0;
    }
    // Past the buffer check the layer does the work, and error is handed on to it untouched.
    return lexspell::LexCopyright(path ? path : "", offset, buffer, error);
}

const LwOrdinalTable* lw_ordinals(void)
{
    using Proc = void (*)(void);
    // The order must match the numbering in the header: ordinal n sits at index n - 1, so IsWord,
    // ordinal 21, is procs[20]. An entry put in the middle would shift all later ordinals. Each
    // pointer must be cast back to its function's real type before it is called.
    static Proc const procs[] = {
        reinterpret_cast<Proc>(&MemAlloc),        reinterpret_cast<Proc>(&MemFree),           reinterpret_cast<Proc>(&PhonAlloc),
        reinterpret_cast<Proc>(&PhonFree),        reinterpret_cast<Proc>(&CoreLexAlloc),      reinterpret_cast<Proc>(&CoreLexFree),
        reinterpret_cast<Proc>(&LexOpen),         reinterpret_cast<Proc>(&LexFree),           reinterpret_cast<Proc>(&CacheAlloc),
        reinterpret_cast<Proc>(&CacheFree),       reinterpret_cast<Proc>(&ClamOpen),          reinterpret_cast<Proc>(&ClamFree),
        reinterpret_cast<Proc>(&SearchPathAlloc), reinterpret_cast<Proc>(&SearchPathFree),    reinterpret_cast<Proc>(&ClamAdd),
        reinterpret_cast<Proc>(&ClamDelete),      reinterpret_cast<Proc>(&ClamNext),          reinterpret_cast<Proc>(&ClamRewind),
        reinterpret_cast<Proc>(&SearchPathAdd),   reinterpret_cast<Proc>(&IsWordInit),        reinterpret_cast<Proc>(&IsWord),
        reinterpret_cast<Proc>(&IsWordAlert),     reinterpret_cast<Proc>(&IsWordDisk),        reinterpret_cast<Proc>(&CorrectInit),
        reinterpret_cast<Proc>(&Correct),         reinterpret_cast<Proc>(&FromUnicodeToProx), reinterpret_cast<Proc>(&FromProxToUnicode),
        reinterpret_cast<Proc>(&LexCopyright),
    };
    // The count comes from the array itself, and both are static so that the returned pointer
    // stays valid after the call.
    static const LwOrdinalTable table = {static_cast<uint32_t>(sizeof procs / sizeof procs[0]), procs};
    return &table;
}

}  // extern "C"
