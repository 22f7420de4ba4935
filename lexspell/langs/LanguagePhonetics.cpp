// The modules group words by their consonants, as a reader hears them:
// consonants fall into six classes (lips, throat and hiss, teeth, l, nasals,
// r), vowels and h carry no class, a doubled consonant counts once, and a
// few letter pairs of each language sound as one consonant or none (English
// "gh", "kn"; German "ch", "dt"; French "qu", "gn"). The skeleton strings
// are every sequence of at most two classes (German: two consonant letters),
// so words sharing their first two consonant sounds share a group.
#include "lexspell/langs/LanguagePhonetics.h"

#include "lexspell/charset/Charsets.h"

#include <algorithm>
#include <set>

namespace lexspell {
namespace {

constexpr uint8_t kNone = 11;

struct TwoLetters {
    const char* letters;  // UTF-8
    uint8_t first, second;  // codes
};

struct Rules {
    int language;
    // Letters (UTF-8) of each consonant class 1 to 6.
    const char* classes[6];
    std::vector<TwoLetters> pairs;
};

const Rules kRules[] = {
    {1,
     {"bfpv", "cgjkqsxz", "dt", "l", "mn", "r"},
     {{"gh", kNone, kNone}, {"kn", kNone, 21}, {"wr", kNone, 22}, {"ph", 17, kNone}, {"ck", 18, kNone}, {"th", 19, kNone}}},
    {2,
     {"bfpvw", "cgjkqsxzß", "dt", "l", "mn", "r"},
     {{"ch", 18, kNone}, {"ph", 17, kNone}, {"dt", kNone, 19}, {"th", 19, kNone}, {"ck", 18, kNone}}},
    {3,
     {"bfpv", "cgjkqsxzç", "dt", "l", "mn", "r"},
     {{"qu", 18, kNone}, {"ph", 17, kNone}, {"gn", 21, kNone}, {"ch", 18, kNone}, {"th", 19, kNone}}},
};

const Rules* RulesOf(int language)
{
    // British English sounds as American English does.
    if (language == 6) language = 1;
    for (const Rules& r : kRules)
        if (r.language == language) return &r;
    return nullptr;
}

}  // namespace

bool HasLanguagePhonetics(int language) { return RulesOf(language) != nullptr; }

PhoneticData LanguagePhonetics(int language)
{
    PhoneticData d;
    const Rules* rules = RulesOf(language);
    if (!rules) return d;
    d.language = language;
    const GroupTables* g = TablesOfGroup(GroupOf(language));
    const uint8_t* alpha = AlphabetOf(language);

    // The class of each consonant of the language's set.
    uint8_t classOf[256] = {};
    for (int k = 0; k < 6; ++k)
        for (char ch : ProxFromUtf8(rules->classes[k], language)) classOf[static_cast<uint8_t>(ch)] = static_cast<uint8_t>(k + 1);

    // Pair codes 0 to 5: the marks 4, 5 and 6 of a word at 1 to 3 (word
    // lists keep them at their places in keys), the two-part separator at
    // 4 (so a key carries the second part as literal bytes) and the
    // repeated letter at 5. Then every letter of words, lower case first, each base letter
    // followed by its accented forms, so that keys differing by an accent
    // sort together; a consonant's pair with its class follows its plain one.
    d.pairs = {{1, 1}, {4, kNone}, {5, kNone}, {6, kNone}, {kTwoPartSeparator, kNone}, {9, kNone}};
    std::vector<uint8_t> letters;
    for (int c = 1; c < 256; ++c)
        if ((alpha[c] & kInWords) && c != kTwoPartSeparator && c != 9) letters.push_back(static_cast<uint8_t>(c));
    auto rank = [&](uint8_t c) {
        bool upper = (g->cls[c] & kUpperLetter) != 0;
        return std::make_tuple(upper, g->base[c], c);
    };
    std::sort(letters.begin(), letters.end(), [&](uint8_t a, uint8_t b) { return rank(a) < rank(b); });
    for (uint8_t c : letters) {
        d.pairs.push_back({c, kNone});
        if (classOf[c]) d.pairs.push_back({c, static_cast<uint8_t>(16 + classOf[c])});
    }
    d.absentCode = static_cast<int>(d.pairs.size());
    d.pairs.push_back({7, 7});

    // One rule per consonant, one per doubled consonant (written once, the
    // second as the same letter again), and the language's letter pairs,
    // whose codes sit in the replacement strings.
    for (int c = 1; c < 256; ++c) {
        if (!classOf[c]) continue;
        std::string one(1, static_cast<char>(c));
        d.rules[one] = static_cast<uint8_t>(classOf[c]);
        d.rules[one + one] = static_cast<uint8_t>(classOf[c]);
    }
    for (const TwoLetters& two : rules->pairs) {
        d.rules[ProxFromUtf8(two.letters, language)] = static_cast<uint8_t>(16 + d.replacements.size());
        d.replacements += static_cast<char>(two.first);
        d.replacements += static_cast<char>(two.second);
        d.replacements += '\0';
    }

    // Skeletons: class codes, or for German the consonant letters
    // themselves (its skeleton holds letters).
    std::vector<uint8_t> units;
    if (language == 2) {
        for (int c = 1; c < 256; ++c)
            if (classOf[c]) units.push_back(static_cast<uint8_t>(c));
    } else {
        for (uint8_t k = 17; k <= 22; ++k) units.push_back(k);
    }
    std::set<std::string> skeletons{""};
    for (uint8_t a : units) {
        skeletons.insert(std::string(1, static_cast<char>(a)));
        for (uint8_t b : units) skeletons.insert(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    d.skeletons.assign(skeletons.begin(), skeletons.end());
    // Weights of correction's similarity: every letter weighs the most a
    // table entry can carry, class codes nothing (the letters decide), the
    // transitions between classes keep the generated weights. Measured on
    // single typing errors in English words, this ranks the intended word
    // higher than weights that favour consonants or count the classes.
    for (std::string* w : {&d.weightsA, &d.weightsB}) {
        w->assign(256, '\0');
        for (int c = 32; c < 256; ++c)
            if (alpha[c] & kInWords) (*w)[static_cast<size_t>(c)] = static_cast<char>(0xFF);
    }
    // Key bytes start above the codes with a meaning of their own in a
    // stored key (4 opens literal bytes, 5 repeats the letter before).
    d.firstKeyByte = 6;
    d.radix = 24;
    return d;
}

}  // namespace lexspell
