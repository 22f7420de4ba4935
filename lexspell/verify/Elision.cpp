#include "lexspell/verify/Verify.h"

#include "lexspell/charset/Charsets.h"

#include <cstring>
#include <functional>
#include <string>

namespace lexspell {

std::string VerifyContext::Lowered(const std::string& word, size_t from, size_t to) const {
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    std::string out;
    for (size_t i = from; i < to; ++i) out += g ? static_cast<char>(g->lower[static_cast<uint8_t>(word[i])]) : word[i];
    return out;
}

// The common start of a prefix rule: the text before the first apostrophe,
// lowered, must be one of the rule's prefixes (`flagOf` gives its flag, 0
// for none); then the marks and the result flag are set and a double quote
// after the apostrophe is skipped. The rest's position, or npos when the
// rule does not apply or nothing follows the prefix.
size_t VerifyContext::ElidedPrefix(const std::string& word, size_t from, size_t to,
                                   const std::function<int(const std::string&)>& flagOf, int* flag) {
    size_t apos = word.find('\'', from);
    if (apos == std::string::npos || apos >= to || apos == from) return std::string::npos;
    *flag = flagOf(Lowered(word, from, apos));
    if (!*flag) return std::string::npos;
    result_ |= kResultElision;
    status_[from] = kStatusPrefix;
    status_[apos] = kStatusBoundary;
    size_t rest = apos + 1;
    if (rest < to && word[rest] == '"') ++rest;
    return rest < to ? rest : std::string::npos;
}

// French verb-subject inversion: donne-t-il, prend-elle, qu'a-t-on. The
// pronoun follows the last hyphen; a euphonic t sits between a verb ending
// in a vowel and the pronoun, otherwise the verb ends in d or t.
bool VerifyContext::FrenchInversion(const std::string& word, size_t from, size_t to) {
    static const char* const kPronouns[] = {"elle", "elles", "il", "ils", "on"};
    size_t last = word.rfind('-', to - 1);
    if (last == std::string::npos || last < from || last + 1 >= to || to - last - 1 >= 6) return false;
    std::string pronoun = Lowered(word, last + 1, to);
    bool known = false;
    for (const char* p : kPronouns) known = known || pronoun == p;
    if (!known) return false;
    size_t start = last;
    bool euphonic = last >= from + 2 && Lowered(word, last - 1, last) == "t" && word[last - 2] == '-';
    if (euphonic) start = last - 2;
    for (size_t i = from; i < start; ++i)
        if (word[i] == '-') return false;
    size_t verb = from;
    if (start >= from + 2 && word[from + 1] == '\'' &&
        std::string("lmnst").find(Lowered(word, from, from + 1)[0]) != std::string::npos)
        verb = from + 2;
    else if (start >= from + 3 && word[from + 2] == '\'' && Lowered(word, from, from + 2) == "qu")
        verb = from + 3;
    if (verb >= start) return false;
    char end = Lowered(word, start - 1, start)[0];
    if (euphonic ? (end != 'a' && end != 'e') : (end != 'd' && end != 't')) return false;
    result_ |= kResultElision;
    status_[start] = kStatusBoundary;
    status_[last + 1] = 6;
    return VerifyFrom(word, verb, start);
}

// Italian elided articles, prepositions and adjectives: l'amico, dell'anno,
// quest'estate, c'è. Each form lists the vowels (and kinds of h) that may
// follow it.
bool VerifyContext::ItalianElision(const std::string& word, size_t from, size_t to) {
    static const struct {
        int flag;
        const char* prefix;
    } kPrefixes[] = {{4, "agl"},    {63, "all"},    {31, "altr"},   {6, "anch"},    {31, "bell"},    {31, "buon"},
                     {6, "c"},      {31, "cent"},   {6, "ch"},      {31, "codest"}, {63, "coll"},    {31, "com"},
                     {31, "cos"},   {31, "d"},      {4, "dagl"},    {63, "dall"},   {4, "degl"},     {63, "dell"},
                     {3, "dev"},    {31, "dov"},    {1, "fors"},    {4, "gl"},      {65, "gliel"},   {31, "grand"},
                     {127, "l"},    {95, "m"},      {31, "mezz"},   {31, "molt"},   {3, "n"},        {6, "neanch"},
                     {4, "negl"},   {63, "nell"},   {31, "nessun"}, {31, "nient"},  {31, "qualcun"}, {31, "quand"},
                     {31, "quant"}, {31, "quattr"}, {63, "quell"},  {63, "quest"},  {31, "s"},       {31, "sant"},
                     {4, "sugl"},   {63, "sull"},   {95, "t"},      {31, "tant"},   {9, "terz"},     {31, "tutt"},
                     {31, "ultim"}, {63, "un"},     {95, "v"}};
    // Forms of the verb avere that keep an elided article's h: l'ho, m'hanno.
    static const char* const kAvere[] = {"a", "ai", "anno", "o"};
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    int flag = 0;
    size_t rest = ElidedPrefix(word, from, to, [&](const std::string& prefix) {
        for (const auto& p : kPrefixes)
            if (prefix == p.prefix) return p.flag;
        return 0;
    }, &flag);
    if (!g || rest == std::string::npos) return false;
    std::string lowered = Lowered(word, rest, to);
    char first = static_cast<char>(g->base[static_cast<uint8_t>(lowered[0])]);
    static const std::string kVowels = "aeiou";
    bool allowed = false;
    if (size_t v = kVowels.find(first); v != std::string::npos) {
        allowed = flag & (1 << v);
    } else if (first == 'h' && lowered.size() > 1 &&
               kVowels.find(static_cast<char>(g->base[static_cast<uint8_t>(lowered[1])])) != std::string::npos) {
        bool avere = false;
        for (const char* a : kAvere) avere = avere || lowered.substr(1) == a;
        allowed = flag & (avere ? 0x20 : 0x40);
    }
    if (!allowed) {
        status_[rest] = kStatusFound | kStatusFailed;
        return false;
    }
    return VerifyFrom(word, rest, to);
}

// Catalan elided articles and pronouns in front (l'home, d'aigua) and
// enclitic pronouns at the end (porta'ns, fes-ho, dona-me-la). The ending's
// first character says what may stand before it: a vowel other than u
// before an apostrophe, a consonant or u before a hyphen.
bool VerifyContext::CatalanElision(const std::string& word, size_t from, size_t to) {
    static const char* const kEndings[] = {
        "-la", "-me-la", "-se-la", "-te-la", "'ls-la", "'ns-la", "-los-la", "-nos-la", "-vos-la", "-us-la", "-me",
        "-ne", "-se", "-te", "-la'hi", "-li'hi", "-l'hi", "-m'hi", "-n'hi", "-me-n'hi", "-s'hi", "-t'hi", "-hi",
        "'ls-la-hi", "-les-hi", "'ls-hi", "'ns-hi", "-los-hi", "-nos-hi", "-vos-hi", "-us-hi", "-li", "-me-li",
        "-se-li", "-te-li", "'ns-li", "-nos-li", "-vos-li", "-us-li", "'l", "-me'l", "-se'l", "-te'l", "'ls-el",
        "'ns-el", "-los-el", "-nos-el", "-vos-el", "-us-el", "'m", "-se'm", "-te'm", "-vos-em", "-us-em", "'n",
        "-la'n", "-me'n", "-se'n", "-te'n", "-li'n", "-l'en", "-les-en", "'ls-en", "-me'ls-en", "'ns-en", "-los-en",
        "-nos-en", "-vos-en", "-us-en", "-li'ho", "-m'ho", "-s'ho", "-t'ho", "-ho", "'ls-ho", "'ns-ho", "-los-ho",
        "-nos-ho", "-vos-ho", "-us-ho", "-lo", "'s", "-les", "-me-les", "-se-les", "-te-les", "'ls-les", "'ns-les",
        "-los-les", "-nos-les", "-vos-les", "-us-les", "'ls", "-me'ls", "-se'ls", "-te'ls", "'ls-els", "'ns-els",
        "-los-els", "-nos-els", "-vos-els", "-us-els", "'ns", "-se'ns", "-te'ns", "-vos-ens", "-us-ens", "-los",
        "-nos", "-vos", "-se-us", "'t", "-se't"};
    const uint8_t* alphabet = AlphabetOf(language_);
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    if (!alphabet || !g) return false;
    auto vowel = [&](char c) { return (alphabet[static_cast<uint8_t>(c)] & kVowel) != 0; };
    size_t rest = from;
    if (to - from >= 2 && word[from + 1] == '\'' && std::string("DLMNSTdlmnst").find(word[from]) != std::string::npos) {
        result_ |= kResultElision;
        status_[from] = kStatusPrefix;
        status_[from + 1] = kStatusBoundary;
        rest = from + 2;
        if (rest >= to) return false;
        char first = Lowered(word, rest, rest + 1)[0];
        if (!vowel(first) && first != 'h') {
            status_[rest] = kStatusFound | kStatusFailed;
            return false;
        }
    }
    std::string lowered = Lowered(word, rest, to);
    size_t longest = 0;
    for (const char* e : kEndings) {
        size_t n = std::strlen(e);
        if (n > longest && n < lowered.size() && lowered.compare(lowered.size() - n, n, e) == 0) longest = n;
    }
    if (!longest) return rest != from && VerifyFrom(word, rest, to);
    size_t at = to - longest;
    result_ |= kResultElision;
    status_[at] = kStatusBoundary;
    status_[at + 1] = 6;
    char before = lowered[at - rest - 1];
    bool fits = word[at] == '\'' ? vowel(before) && before != 'u'
                                 : (g->cls[static_cast<uint8_t>(before)] & (kLowerLetter | kUpperLetter | kCaselessLetter)) &&
                                       (!vowel(before) || before == 'u');
    if (!fits) {
        // The hyphen handler must not accept the pieces of a wrong ending.
        status_[at] |= kStatusFailed;
        pronounFailed_ = true;
        return false;
    }
    return VerifyFrom(word, rest, at);
}

}  // namespace lexspell
