#include "lexspell/verify/Verify.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/verify/ElisionRules.h"

#include <cstring>
#include <functional>
#include <string>

namespace lexspell {

namespace {

const struct {
    const char* prefix;
    int flag;  // 1 short form, 2 conjunction form
} kFrenchPrefixes[] = {{"d", 1},      {"j", 1},      {"jusqu", 2}, {"l", 1},      {"lorsqu", 2}, {"m", 1}, {"n", 1},
                       {"presqu", 2}, {"puisqu", 2}, {"qu", 1},    {"quelqu", 2}, {"quoiqu", 2}, {"s", 1}, {"t", 1}};

// Words whose h is aspirated (without it): no elision before them.
const char* const kAspirated[] = {"ache",       "achisch", "achure",    "aie",       "aine",    "aineuse",   "aineuses",   "aineux",
                                  "alage",      "alle",    "andicaper", "anter",     "apper",   "aranguer",  "arassant",   "arassante",
                                  "arassantes", "arceler", "arnacher",  "arponner",  "asarder", "asardeuse", "asardeuses", "asardeux",
                                  "ausser",     "aut",     "aute",      "autes",     "avre",    "aïr",       "eurt",       "ibou",
                                  "ideuse",     "ideuses", "ideux",     "iérarchie", "ochet",   "ockeyeur",  "ollandais",  "ollandaise",
                                  "ollande",    "omard",   "onte",      "onteuse",   "onteux",  "oquet",     "ors",        "ouille",
                                  "oule",       "oulette", "ouleuse",   "ouleuses",  "ouleux",  "ouppe",     "ourra",      "ousse",
                                  "uis",        "uit",     "uitaine",   "uitième",   "érisser", "âter"};

const struct {
    int flag;
    const char* prefix;
} kItalianPrefixes[] = {{4, "agl"},    {63, "all"},   {31, "altr"},   {6, "anch"},   {31, "bell"},   {31, "buon"},  {6, "c"},
                        {31, "cent"},  {6, "ch"},     {31, "codest"}, {63, "coll"},  {31, "com"},    {31, "cos"},   {31, "d"},
                        {4, "dagl"},   {63, "dall"},  {4, "degl"},    {63, "dell"},  {3, "dev"},     {31, "dov"},   {1, "fors"},
                        {4, "gl"},     {65, "gliel"}, {31, "grand"},  {127, "l"},    {95, "m"},      {31, "mezz"},  {31, "molt"},
                        {3, "n"},      {6, "neanch"}, {4, "negl"},    {63, "nell"},  {31, "nessun"}, {31, "nient"}, {31, "qualcun"},
                        {31, "quand"}, {31, "quant"}, {31, "quattr"}, {63, "quell"}, {63, "quest"},  {31, "s"},     {31, "sant"},
                        {4, "sugl"},   {63, "sull"},  {95, "t"},      {31, "tant"},  {9, "terz"},    {31, "tutt"},  {31, "ultim"},
                        {63, "un"},    {95, "v"}};

// Forms of the verb avere that keep an elided article's h: l'ho, m'hanno.
const char* const kAvere[] = {"a", "ai", "anno", "o"};

const char* const kCatalanEndings[] = {
    "-la",      "-me-la",    "-se-la",   "-te-la",  "'ls-la",  "'ns-la",  "-los-la",  "-nos-la", "-vos-la",   "-us-la",  "-me",
    "-ne",      "-se",       "-te",      "-la'hi",  "-li'hi",  "-l'hi",   "-m'hi",    "-n'hi",   "-me-n'hi",  "-s'hi",   "-t'hi",
    "-hi",      "'ls-la-hi", "-les-hi",  "'ls-hi",  "'ns-hi",  "-los-hi", "-nos-hi",  "-vos-hi", "-us-hi",    "-li",     "-me-li",
    "-se-li",   "-te-li",    "'ns-li",   "-nos-li", "-vos-li", "-us-li",  "'l",       "-me'l",   "-se'l",     "-te'l",   "'ls-el",
    "'ns-el",   "-los-el",   "-nos-el",  "-vos-el", "-us-el",  "'m",      "-se'm",    "-te'm",   "-vos-em",   "-us-em",  "'n",
    "-la'n",    "-me'n",     "-se'n",    "-te'n",   "-li'n",   "-l'en",   "-les-en",  "'ls-en",  "-me'ls-en", "'ns-en",  "-los-en",
    "-nos-en",  "-vos-en",   "-us-en",   "-li'ho",  "-m'ho",   "-s'ho",   "-t'ho",    "-ho",     "'ls-ho",    "'ns-ho",  "-los-ho",
    "-nos-ho",  "-vos-ho",   "-us-ho",   "-lo",     "'s",      "-les",    "-me-les",  "-se-les", "-te-les",   "'ls-les", "'ns-les",
    "-los-les", "-nos-les",  "-vos-les", "-us-les", "'ls",     "-me'ls",  "-se'ls",   "-te'ls",  "'ls-els",   "'ns-els", "-los-els",
    "-nos-els", "-vos-els",  "-us-els",  "'ns",     "-se'ns",  "-te'ns",  "-vos-ens", "-us-ens", "-los",      "-nos",    "-vos",
    "-se-us",   "'t",        "-se't"};

bool IsVowel(char c, int language)
{
    const uint8_t* alphabet = AlphabetOf(language);
    return alphabet && (alphabet[static_cast<uint8_t>(c)] & kVowel);
}

}  // namespace

int FrenchPrefixFlag(const std::string& lowered)
{
    for (const auto& p : kFrenchPrefixes)
        if (lowered == p.prefix) return p.flag;
    return 0;
}

bool FrenchElisionAllows(int flag, const std::string& lowered, int language)
{
    if (lowered.empty()) return false;
    if (flag == 1 && lowered == "y") return true;
    if (lowered[0] != 'h') return IsVowel(lowered[0], language);
    for (const char* a : kAspirated)
        if (lowered.compare(1, std::string::npos, ProxFromUtf8(a, language)) == 0) return false;
    return true;
}

int ItalianPrefixFlag(const std::string& lowered)
{
    for (const auto& p : kItalianPrefixes)
        if (lowered == p.prefix) return p.flag;
    return 0;
}

bool ItalianElisionAllows(int flag, const std::string& lowered, int language)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    if (!g || lowered.empty()) return false;
    auto base = [&](char c) { return static_cast<char>(g->base[static_cast<uint8_t>(c)]); };
    static const std::string kVowels = "aeiou";
    char first = base(lowered[0]);
    if (size_t v = kVowels.find(first); v != std::string::npos) return flag & (1 << v);
    if (first != 'h' || lowered.size() < 2 || kVowels.find(base(lowered[1])) == std::string::npos) return false;
    bool avere = false;
    for (const char* a : kAvere) avere = avere || lowered.compare(1, std::string::npos, a) == 0;
    return flag & (avere ? 0x20 : 0x40);
}

size_t CatalanEnding(const std::string& lowered)
{
    size_t longest = 0;
    for (const char* e : kCatalanEndings) {
        size_t n = std::strlen(e);
        if (n > longest && n < lowered.size() && lowered.compare(lowered.size() - n, n, e) == 0) longest = n;
    }
    return longest;
}

bool CatalanEndingAllows(char boundary, char before, int language)
{
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    if (!g) return false;
    bool vowel = IsVowel(before, language);
    if (boundary == '\'') return vowel && before != 'u';
    return (g->cls[static_cast<uint8_t>(before)] & (kLowerLetter | kUpperLetter | kCaselessLetter)) && (!vowel || before == 'u');
}

bool IsCatalanPrefixLetter(char c) { return c && std::strchr("DLMNSTdlmnst", c); }

bool CatalanElisionAllows(char first, int language) { return IsVowel(first, language) || first == 'h'; }

std::string VerifyContext::Lowered(const std::string& word, size_t from, size_t to) const
{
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
size_t VerifyContext::ElidedPrefix(const std::string& word, size_t from, size_t to, const std::function<int(const std::string&)>& flagOf,
                                   int* flag)
{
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
bool VerifyContext::FrenchInversion(const std::string& word, size_t from, size_t to)
{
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
    if (start >= from + 2 && word[from + 1] == '\'' && std::string("lmnst").find(Lowered(word, from, from + 1)[0]) != std::string::npos)
        verb = from + 2;
    else if (start >= from + 3 && word[from + 2] == '\'' && Lowered(word, from, from + 2) == "qu") verb = from + 3;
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
bool VerifyContext::ItalianElision(const std::string& word, size_t from, size_t to)
{
    int flag = 0;
    size_t rest = ElidedPrefix(word, from, to, ItalianPrefixFlag, &flag);
    if (rest == std::string::npos) return false;
    if (!ItalianElisionAllows(flag, Lowered(word, rest, to), language_)) {
        status_[rest] = kStatusFound | kStatusFailed;
        return false;
    }
    return VerifyFrom(word, rest, to);
}

// French elided articles and pronouns: l', d', qu', jusqu' ... in front of
// a word that begins with a vowel or a mute h (or the single word y after
// a short form).
bool VerifyContext::FrenchElision(const std::string& word, size_t from, size_t to)
{
    int flag = 0;
    size_t rest = ElidedPrefix(word, from, to, FrenchPrefixFlag, &flag);
    if (rest == std::string::npos) return false;
    std::string lowered = Lowered(word, rest, to);
    if (!FrenchElisionAllows(flag, lowered, language_)) {
        status_[rest] = kStatusFound | kStatusFailed;
        return false;
    }
    if (flag == 1 && lowered == "y") {
        status_[rest] = kStatusFound;
        return true;
    }
    return VerifyFrom(word, rest, to);
}

// Catalan elided articles and pronouns in front (l'home, d'aigua) and
// enclitic pronouns at the end (porta'ns, fes-ho, fes-me-la). The ending's
// first character says what may stand before it: a vowel other than u
// before an apostrophe, a consonant or u before a hyphen.
bool VerifyContext::CatalanElision(const std::string& word, size_t from, size_t to)
{
    size_t rest = from;
    if (to - from >= 2 && word[from + 1] == '\'' && IsCatalanPrefixLetter(word[from])) {
        result_ |= kResultElision;
        status_[from] = kStatusPrefix;
        status_[from + 1] = kStatusBoundary;
        rest = from + 2;
        if (rest >= to) return false;
        if (!CatalanElisionAllows(Lowered(word, rest, rest + 1)[0], language_)) {
            status_[rest] = kStatusFound | kStatusFailed;
            return false;
        }
    }
    std::string lowered = Lowered(word, rest, to);
    size_t longest = CatalanEnding(lowered);
    if (!longest) return rest != from && VerifyFrom(word, rest, to);
    size_t at = to - longest;
    result_ |= kResultElision;
    status_[at] = kStatusBoundary;
    status_[at + 1] = 6;
    if (!CatalanEndingAllows(word[at], lowered[at - rest - 1], language_)) {
        // The hyphen handler must not accept the pieces of a wrong ending.
        status_[at] |= kStatusFailed;
        pronounFailed_ = true;
        return false;
    }
    return VerifyFrom(word, rest, at);
}

}  // namespace lexspell
