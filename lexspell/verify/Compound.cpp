#include "lexspell/verify/Compound.h"

#include "lexspell/charset/Charsets.h"
#include "lexspell/lexicon/Lexicon.h"

#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace lexspell {

namespace {

constexpr size_t kMinWord = 6, kMinComponent = 3;

// The first two letters a component may start with: "first:seconds" rows.
const char* const kGermanPairs[] = {
    "a:abcdefghijklmnopqrstuvxzß",
    "b:aeiloruyüäö",
    "c:aehiloruyä",
    "d:aeiorsuyüäö",
    "e:bcdfghijklmnopqrstuvwxyß",
    "f:aeijloruüäö",
    "g:aehilnoruyüäö",
    "h:aeiouyüäö",
    "i:bcdghjklmnorstß",
    "j:aeiouüäö",
    "k:aehilnoruyüäö",
    "l:aeiouyüäö",
    "m:aeinouyüäö",
    "n:aeiouyüäö",
    "o:abcdfhklmnprstuvxz",
    "p:aefhilnorstuyüäö",
    "q:u",
    "r:aehiouüäö",
    "s:acehiklmnopqtuwyzüäö",
    "t:aehiorsuwyüäö",
    "u:bcefghklmnprstv",
    "v:aeilouäö",
    "w:aehiloruüäö",
    "x:aey",
    "y:aopstu",
    "z:aeiouwyüäö",
    "ü:bp",
    "ä:bcfghlmnpqrstuxß",
    "ö:cdfhklrs",
};
const char* const kDutchPairs[] = {
    "a:abcdefghijklmnopqrstuvwxyzë",
    "b:abdehiloruvyüâè",
    "c:aefhijlmorsuyé",
    "d:aeijlmorsuwyé",
    "e:abcdefghijklmnopqrstuvxyz",
    "f:aeijlnoruyö",
    "g:aehilnoruy",
    "h:aeilmouyéè",
    "i:abcdegjklmnoprstvxz",
    "j:aeiloru",
    "k:aeghilmnoruwy",
    "l:aeilotuyö",
    "m:aegilmnoprsuwyéè",
    "n:aeiloruy",
    "o:abcdefghklmnoprstuvxzö",
    "p:acefiklnorstuyéâè",
    "q:auw",
    "r:aehiouwyüéö",
    "s:acefhijklmnopqrtuvwyé",
    "t:aehijorsuvwy",
    "u:bcdiklmnprstuvwz",
    "v:aegilnorsuvwé",
    "w:acehikoruy",
    "x:aey",
    "y:aeiopqtu",
    "z:aegilnouwy",
};
const char* const kGermanPrefixes[] = {
    "ab",        "an",       "anti",
    "auf",       "aus",      "be",
    "bei",       "bereit",   "bevor",
    "da",        "dabei",    "dafür",
    "dagegen",   "daher",    "dahinter",
    "daneben",   "dar",      "daran",
    "darauf",    "darein",   "davon",
    "davor",     "dazu",     "dazwischen",
    "de",        "des",      "dis",
    "dran",      "drauf",    "drein",
    "drin",      "durch",    "durcheinander",
    "ein",       "empor",    "ent",
    "entgegen",  "entlang",  "epi",
    "er",        "fallen",   "fehl",
    "fest",      "flüssig",  "fort",
    "fürlieb",   "ge",       "gegen",
    "gegenüber", "gleich",   "her",
    "herab",     "heran",    "herauf",
    "heraus",    "herbei",   "herein",
    "herum",     "herunter", "hervor",
    "hierher",   "hin",      "hinab",
    "hinauf",    "hinaus",   "hinein",
    "hintan",    "hinter",   "hinunter",
    "hinweg",    "hinzu",    "hinüber",
    "hyper",     "höher",    "in",
    "infra",     "inne",     "inter",
    "iso",       "kehrt",    "klein",
    "kurz",      "los",      "miss",
    "mist",      "mit",      "miß",
    "nach",      "nahe",     "nebeneinander",
    "nebenher",  "nicht",    "nieder",
    "näher",     "rad",      "ran",
    "raus",      "re",       "rein",
    "ruhig",     "statt",    "um",
    "umher",     "un",       "unter",
    "ur",        "ver",      "vor",
    "voran",     "voraus",   "vorbei",
    "vorher",    "vorlieb",  "vorwärts",
    "vorüber",   "wahr",     "weg",
    "weiter",    "wett",     "wider",
    "wieder",    "zer",      "zu",
    "zurecht",   "zurück",   "zusammen",
    "zuvor",     "zuwider",  "über",
    "überein",   "übrig",
};
const char* const kDutchPrefixes[] = {
    "adjunct-", "anti-",   "aspirant-", "ex-",   "loco-", "neit-",       "non-",  "oud-",
    "pro-",     "pseudo-", "quasi-",    "semi-", "sint-", "substituut-", "vice-",
};
const char* const kGermanFunctionWords[] = {
    "aber",  "als",     "auch",   "beide",   "dann",   "das",   "dass", "daß",  "dein",    "dem",  "den",     "denn",   "der",     "deren",
    "des",   "dessen",  "dich",   "die",     "dieser", "dir",   "dort", "du",   "er",      "es",   "euch",    "euer",   "ich",     "ihm",
    "ihnen", "ihr",     "irgend", "jeder",   "jener",  "jetzt", "kein", "man",  "mancher", "mehr", "mehrere", "mein",   "meiste",  "mich",
    "mir",   "nachdem", "nichts", "niemand", "noch",   "nur",   "ob",   "oder", "sein",    "sich", "sie",     "sobald", "solcher", "sonst",
    "sowie", "und",     "uns",    "unser",   "wann",   "warum", "was",  "weil", "wenn",    "wer",  "wie",     "worum",  "zwar",
};
const char* const kGermanSuffixes[] = {"ung", "tum", "ion", "schaft", "heit", "keit", "armut", "tät"};
const char* const kGermanLinkingEnds[] = {"nd", "nde", "ndem", "nden", "nder", "ndes"};

enum PartKind : uint8_t { kComponent = 1, kPrefix = 4, kLinking = 5 };

struct Part {
    size_t start, length;
    PartKind kind;
};

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class Search {
public:
    Search(const std::string& word, int language, Lexicon& lex) : w_(word), language_(language), lex_(lex)
    {
        german_ = language == 2 || language == 14;
        auto add = [&](const char* const* rows, size_t n, std::map<char, std::string>* pairs) {
            for (size_t i = 0; i < n; ++i) {
                std::string row = ProxFromUtf8(rows[i], language);
                if (row.size() >= 2) (*pairs)[row[0]] += row.substr(2);
            }
        };
        if (german_) {
            add(kGermanPairs, std::size(kGermanPairs), &pairs_);
            for (const char* p : kGermanPrefixes) prefixes_.push_back(ProxFromUtf8(p, language));
            for (const char* f : kGermanFunctionWords) functionWords_.insert(ProxFromUtf8(f, language));
        } else if (language == 10) {
            add(kDutchPairs, std::size(kDutchPairs), &pairs_);
            for (const char* p : kDutchPrefixes) prefixes_.push_back(p);
        }
        checkPairs_ = german_ || language == 10;
    }

    bool Run(int* value)
    {
        if (w_.size() < kMinWord) return false;
        if (!Divide(0)) return false;
        *value = lastValue_;
        return true;
    }
    const std::vector<Part>& Parts() const { return best_; }

private:
    // The component check: lengths (at least kMinComponent) whose prefix of
    // the part is a word of first class 1 or 2 without a paradigm code.
    std::vector<size_t> Lengths(size_t at, std::vector<int>* classes)
    {
        std::vector<size_t> out;
        for (size_t l = w_.size() - at; l >= kMinComponent; --l) {
            Lexicon::Found f;
            if (!lex_.Lookup(w_.substr(at, l), &f) || f.classes.empty() || f.paradigm >= 0) continue;
            if (f.classes.front() != 1 && f.classes.front() != 2) continue;
            out.push_back(l);
            classes->push_back(f.classes.front());
        }
        return out;
    }

    bool LinkingAllowed(size_t at) const
    {
        char c = w_[at];
        char before = w_[at - 1];
        const uint8_t* alpha = AlphabetOf(language_);
        switch (language_) {
        case 2:
        case 14: return c == 's' && before != 's' && w_.compare(at + 1, 2, "ch") != 0;
        case 7: return (c == 's' || (alpha[static_cast<uint8_t>(c)] & kVowel)) && before != 's' && before != 'x';
        case 8:
        case 9:
        case 15: return (c == 's' || c == 'e') && before != 's' && before != 'x';
        case 10: return c == 's';
        case 16: return c == 'n' && before != 's' && before != 'x';
        default: return false;
        }
    }

    bool StartAllowed(size_t at) const
    {
        if (!checkPairs_) return true;
        if (at + 1 >= w_.size()) return false;
        auto it = pairs_.find(w_[at]);
        return it != pairs_.end() && it->second.find(w_[at + 1]) != std::string::npos;
    }

    bool Acceptable() const
    {
        // At least two parts: a single component would be the word itself.
        if (parts_.size() < 2) return false;
        auto text = [&](const Part& p) { return w_.substr(p.start, p.length); };
        const Part& last = parts_.back();
        if (german_ && functionWords_.count(text(last))) return false;
        for (size_t i = 0; i + 1 < parts_.size(); ++i) {
            if (german_ && parts_[i].kind == kComponent) {
                bool suffix = false;
                for (const char* s : kGermanSuffixes) suffix |= EndsWith(text(parts_[i]), ProxFromUtf8(s, language_));
                if (suffix) {
                    const Part& next = parts_[i + 1];
                    bool ok = next.kind == kLinking && w_[next.start] == 's';
                    for (const char* e : kGermanLinkingEnds) ok |= next.kind != kLinking && EndsWith(text(next), e);
                    if (!ok) return false;
                }
            }
            if (!german_ && parts_[i].kind == kLinking && parts_[i + 1].kind == kLinking) return false;
        }
        std::set<std::string> seen;
        for (const Part& p : parts_)
            if (p.kind != kLinking && !seen.insert(text(p)).second) return false;
        return true;
    }

    bool Divide(size_t at)
    {
        if (at == w_.size()) {
            if (!Acceptable()) return false;
            best_ = parts_;
            return true;
        }
        if (++steps_ > 100000) return false;  // a bound on pathological words
        for (const std::string& p : prefixes_) {
            if (p.size() >= w_.size() - at || w_.compare(at, p.size(), p) != 0) continue;
            parts_.push_back({at, p.size(), kPrefix});
            if (Divide(at + p.size())) return true;
            parts_.pop_back();
        }
        if (StartAllowed(at)) {
            std::vector<int> classes;
            std::vector<size_t> lengths = Lengths(at, &classes);
            for (size_t i = 0; i < lengths.size(); ++i) {
                parts_.push_back({at, lengths[i], kComponent});
                int saved = lastValue_;
                lastValue_ = classes[i];
                if (Divide(at + lengths[i])) return true;
                lastValue_ = saved;
                parts_.pop_back();
            }
        }
        if (at > 0 && at + 1 < w_.size() && LinkingAllowed(at)) {
            parts_.push_back({at, 1, kLinking});
            if (Divide(at + 1)) return true;
            parts_.pop_back();
        }
        return false;
    }

    std::string w_;
    int language_;
    Lexicon& lex_;
    bool german_ = false;
    bool checkPairs_ = false;
    std::map<char, std::string> pairs_;
    std::vector<std::string> prefixes_;
    std::set<std::string> functionWords_;
    std::vector<Part> parts_, best_;
    int lastValue_ = 0;
    long steps_ = 0;
};

}  // namespace

bool HasCompoundRules(int language)
{
    switch (language) {
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
    case 15:
    case 16:
    case 18:
    case 23: return true;
    default: return false;
    }
}

bool CompoundLookup(const std::string& typed, Lexicon& lexicon, int* value, uint8_t* status)
{
    *value = 0;
    int language = lexicon.Language();
    if (!HasCompoundRules(language)) return false;
    Normalised n = Normalise(typed, language);
    if (!n.caseClass || (n.caseClass & (kCaseIrregular | kCaseDotted))) return false;
    const std::string& w = n.form;
    if (language == 18 || language == 23) {
        // The prefix search: a listed prefix and a whole word after it.
        std::vector<std::string> prefixes;
        if (language == 18) prefixes.push_back(ProxFromUtf8("не", language));
        else prefixes = {"naj", "nie"};
        for (const std::string& p : prefixes) {
            if (w.compare(0, p.size(), p) != 0) continue;
            std::string rest = w.substr(p.size());
            if (status) status[0] = 2;
            if (rest.empty()) return false;
            if (rest.compare(0, p.size(), p) == 0) {
                if (status) status[p.size()] = 129;
                return false;
            }
            Lexicon::Found f;
            bool ok = lexicon.Lookup(rest, &f) && !f.classes.empty() && f.paradigm < 0 &&
                      (f.classes.front() == 1 || f.classes.front() == 2) && ClassAccepts(n.caseClass, f.classes.front());
            if (status) status[p.size()] = ok ? 1 : 129;
            if (ok) *value = f.classes.front();
            return ok;
        }
        return false;
    }
    Search search(w, language, lexicon);
    int last = 0;
    if (!search.Run(&last) || !ClassAccepts(n.caseClass, last)) return false;
    if (status)
        for (const Part& p : search.Parts())
            if (p.start < kMaxWordBytes) status[p.start] = p.kind;
    *value = last;
    return true;
}

}  // namespace lexspell
