// The word rules inside a lexicon's lookup: enclitic pronouns of Spanish
// (dámelo), Italian (dammelo, farlo) and Portuguese (dá-lo, dir-se-ia), and
// the suffix rule of lexicons that carry suffix tables. Each cuts an ending
// off, looks the stem up plainly and lets the stem's paradigm code say
// whether it takes that ending.
#include "lexspell/lexicon/Lexicon.h"

#include "lexspell/charset/Charsets.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace lexspell {

namespace {

// Width of a mask row, and so the limit on the length of an ending table. kPortuguese is the
// longest with 79 entries, indexes 0 to 78. A table that grows past 80 needs a larger value here,
// because ParseRow drops higher indexes and RowTakes refuses them.
constexpr size_t kMaxEndings = 80;
using Row = std::bitset<kMaxEndings>;

// A mask row written as the indexes it allows: "0-1,3,6-7".
Row ParseRow(const char* text)
{
    Row row;
    // Each round reads one number or range. For "0-1,3" strtol stops at the hyphen with from = 0,
    // the second call gives to = 1, bits 0 and 1 are set and p steps over the comma to the 3. The
    // text must be well formed, since p moves on only past what strtol has read.
    for (const char* p = text; *p;) {
        char* end = nullptr;
        long from = std::strtol(p, &end, 10), to = from;
        if (*end == '-') to = std::strtol(end + 1, &end, 10);
        for (long i = from; i <= to && i < static_cast<long>(kMaxEndings); ++i) row.set(static_cast<size_t>(i));
        p = *end == ',' ? end + 1 : end;
    }
    return row;
}

// The position of a row in the array becomes its row number, which the lookups use as the paradigm
// code, so the order of a mask table is part of its meaning.
template <size_t N> std::vector<Row> ParseRows(const char* const (&rows)[N])
{
    std::vector<Row> out;
    for (const char* r : rows) out.push_back(ParseRow(r));
    return out;
}

// An entry's index in its table is its bit number in the mask rows, so inserting or moving an
// entry means renumbering the masks of that language.
struct Ending {
    const char* text;  // UTF-8
    int two;  // 1: two pronouns
};

// `c` is one of the letters of `set` (never the 0 of "no result").
bool In(const char* set, char c) { return c && std::strchr(set, c); }

bool EndsWith(const std::string& s, const std::string& e)
{
    // The size test comes first: for an ending longer than the word the subtraction would wrap
    // round.
    return e.size() <= s.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The endings of a list in the lexicon's character set.
std::vector<std::string> InSet(const Ending* list, size_t n, int language)
{
    std::vector<std::string> out;
    // Order and count are kept, so an index into the result is still an index into the table and a
    // bit in the mask rows.
    for (size_t i = 0; i < n; ++i) out.push_back(ProxFromUtf8(list[i].text, language));
    return out;
}

// Indexes of the longest and the shortest ending of `form`, when the stem
// left is not empty; -1 for none.
void Matching(const std::vector<std::string>& endings, const std::string& form, int* longest, int* shortest)
{
    *longest = *shortest = -1;
    // For "dammelo" the Italian endings that fit are mmelo, melo and lo, so longest is 72 (mmelo)
    // and shortest is 67 (lo).
    for (size_t i = 0; i < endings.size(); ++i) {
        const std::string& e = endings[i];
        // An ending as long as the form is skipped too, so a reported ending leaves at least one
        // letter. The callers rely on this when they read the last letter of the stem.
        if (e.size() >= form.size() || !EndsWith(form, e)) continue;
        if (*longest < 0 || e.size() > endings[static_cast<size_t>(*longest)].size()) *longest = static_cast<int>(i);
        if (*shortest < 0 || e.size() < endings[static_cast<size_t>(*shortest)].size()) *shortest = static_cast<int>(i);
    }
}

// Endings with a doubled consonant (mmi, llo, ccela) are entries of their own, since they follow
// other stems than the single ones. Rows 10 and 11 of the masks hold the doubled forms, beside the
// gli forms, which do not double.
const Ending kItalian[] = {{"la", 0},    {"cela", 1},   {"ccela", 1}, {"gliela", 1}, {"mela", 1},  {"mmela", 1}, {"sela", 1},   {"tela", 1},
                           {"ttela", 1}, {"vela", 1},   {"lla", 0},   {"le", 0},     {"cele", 1},  {"ccele", 1}, {"gliele", 1}, {"mele", 1},
                           {"mmele", 1}, {"sele", 1},   {"tele", 1},  {"ttele", 1},  {"vele", 1},  {"lle", 0},   {"ne", 0},     {"cene", 1},
                           {"ccene", 1}, {"gliene", 1}, {"mene", 1},  {"mmene", 1},  {"sene", 1},  {"tene", 1},  {"ttene", 1},  {"vene", 1},
                           {"nne", 0},   {"ci", 0},     {"cci", 0},   {"mici", 1},   {"mmici", 1}, {"tici", 1},  {"ttici", 1},  {"vici", 1},
                           {"li", 0},    {"celi", 1},   {"cceli", 1}, {"glieli", 1}, {"meli", 1},  {"mmeli", 1}, {"seli", 1},   {"teli", 1},
                           {"tteli", 1}, {"veli", 1},   {"gli", 0},   {"lli", 0},    {"mi", 0},    {"mmi", 0},   {"si", 0},     {"lesi", 1},
                           {"cisi", 1},  {"glisi", 1},  {"ti", 0},    {"tti", 0},    {"vi", 0},    {"civi", 1},  {"ccivi", 1},  {"mivi", 1},
                           {"mmivi", 1}, {"tivi", 1},   {"ttivi", 1}, {"lo", 0},     {"celo", 1},  {"ccelo", 1}, {"glielo", 1}, {"melo", 1},
                           {"mmelo", 1}, {"selo", 1},   {"telo", 1},  {"ttelo", 1},  {"velo", 1},  {"llo", 0}};

// One row for each paradigm code, 0 to 24, which CheckWith reports as the letters a to y. The bits
// are indexes into kItalian: 11 is le, 52 is mi, 67 is lo.
const char* const kItalianMasks[] = {
    "0-1,3-4,6-7,9,11-12,14-15,17-18,20,22-23,25-26,28-29,31,33,35,37,39-41,43-44,46-47,49-50,52,54-58,60-61,63,65,"
    "67-68,70-71,73-74,76",
    "0-1,3-4,6-7,9,11-12,14-15,17-18,20,22-23,25-26,28-29,31,33,35,37,39-41,43-44,46-47,49-50,52,54-58,60-61,63,65,"
    "67-68,70-71,73-74,76",
    "11,22-23,25-26,28-29,31,33,35,37,39,50,52,54-58,60-61,63,65,67-68,70-71,73-74,76",
    "0-1,3-4,6-7,9,11,22-23,25-26,28-29,31,33,35,37,39,50,52,54-58,60-61,63,65",
    "11,22-23,25-26,28-29,31,33,35,37,39-41,43-44,46-47,49-50,52,54-58,60-61,63,65",
    "0-1,3-4,9,11-12,14-15,17-18,20,22-23,25-26,28-29,31,33,35,37,39-41,43-44,49-50,52,54-58,60-61,63,65,67-68,70-71,"
    "76",
    "0-1,3-4,7,11-12,14-15,18,22-23,25-26,29,33,35,37,40-41,43-44,47,50,52,58,61,63,65,67-68,70-71,74",
    "0-1,3,7,11-12,14,18,22-23,25,29,31,33,37,39-41,43,47,50,58,60-61,65,67-68,70,74",
    "11-12,14-15,17-18,20,22-23,25-26,28-29,31,33,35,37,39,50,52,54-58,60-61,63,65",
    "0-1,3-4,9,11-12,14-15,20,22-23,25-26,31,33,35,39-41,43-44,49-50,52,60-61,63,67-68,70-71,76",
    "2-3,5,8,10,13-14,16,19,21,24-25,27,30,32,34,36,38,42-43,45,48,50-51,53,59,62,64,66,69-70,72,75,77",
    "2-3,5,8,10,13-14,16,19,21,24-25,27,30,32,34,36,38,42-43,45,48,50-51,53,57,59,62,64,66,69-70,72,75,77",
    "11,23,25-26,29,31,33,39,50,52,58,60-61",
    "11,23,25-26,29,31,33,39,50,52,58,60-61",
    "11,33,39,50,52,58,60-61",
    "11,33,39,50,52,58,60-61",
    "11,22-23,25-26,28-29,31,33,35,37,39,50,52,54,56,58,60-61,63,65",
    "11,22-23,25-26,28-29,31,33,35,37,39,50,52,54,56,58,60-61,63,65",
    "11,22-23,25-26,29,33,35,37,50,52,58,61,63,65",
    "11,22-23,25,29,31,33,37,39,50,58,60-61,65",
    "11,22-23,25-26,31,33,35,39,50,52,60-61,63",
    "23,26,29,31,33,35,37,39,52,56,58,60,63,65",
    "0-1,3-4,6-7,9,11-12,14-15,18,22-23,25-26,28-29,31,33,35,37,39-41,43-44,47,50,52,54-58,60-61,63,65,67-68,70-71,"
    "74",
    "0-1,3-4,6-7,9,11,22-23,25-26,28-29,31,33,35,37,39,50,52,54-58,60-61,63,65",
    "0-1,3-4,7,11-12,14-15,18,22-23,25-26,28-29,31,33,35,37,39-41,43-44,47,50,52,54,56,58,60-61,63,65,67-68,70-71,"
    "74"};

// The second field decides two things for Spanish: whether the joined word must carry an accent,
// and whether a shorter ending may be tried after the longest has failed.
const Ending kSpanish[] = {{"la", 0},    {"mela", 1},  {"sela", 1},   {"tela", 1},   {"nosla", 1}, {"le", 0},    {"me", 0},
                           {"te", 0},    {"lo", 0},    {"melo", 1},   {"selo", 1},   {"telo", 1},  {"noslo", 1}, {"las", 0},
                           {"melas", 1}, {"selas", 1}, {"telas", 1},  {"noslas", 1}, {"les", 0},   {"los", 0},   {"melos", 1},
                           {"selos", 1}, {"telos", 1}, {"noslos", 1}, {"nos", 0}};

// Rows by paradigm code modulo 16; codes 11 to 15 allow no ending.
const char* const kSpanishMasks[] = {"0-24",
                                     "0-2,4-6,8-10,12-15,17-21,23-24",
                                     "0,5,8,13,18-19",
                                     "0-2,5-6,8-10,13-15,18-21",
                                     "0,5-8,13,18-19,24",
                                     "0,5-6,8,13,18-19,24",
                                     "0,5-6,8,13,18-19",
                                     "6-7,24",
                                     "",
                                     "5-6,18,24",
                                     "5-7,18,24"};

// Tense endings that can stand after the pronoun. Each has its hyphen only at the front, so at
// most one of them can end a given word and the order of the list does not matter.
const Ending kMesoclisis[] = {{"-ia", 0},    {"-ei", 0},   {"-iam", 0}, {"-ão", 0}, {"-ias", 0},
                              {"-íamos", 0}, {"-emos", 0}, {"-ás", 0},  {"-á", 0}};

// Some entries join a pronoun with a tense ending, such as -lo-á. PortugueseClitics needs them for
// its second attempt, where the word is cut in one piece. The second field is not read for this
// table.
const Ending kPortuguese[] = {
    {"-a", 0},       {"-lha", 0},     {"-la-ia", 0},    {"-lo-ia", 0},    {"-las-ia", 0},   {"-los-ia", 0},    {"-la", 0},
    {"-no-la", 0},   {"-vo-la", 0},   {"-ma", 0},       {"-na", 0},       {"-ta", 0},       {"-lhe", 0},       {"-se-lhe", 0},
    {"-me", 0},      {"-se-me", 0},   {"-se", 0},       {"-te", 0},       {"-se-te", 0},    {"-la-ei", 0},     {"-lo-ei", 0},
    {"-las-ei", 0},  {"-los-ei", 0},  {"-la-iam", 0},   {"-lo-iam", 0},   {"-las-iam", 0},  {"-los-iam", 0},   {"-o", 0},
    {"-lho", 0},     {"-lo", 0},      {"-no-lo", 0},    {"-vo-lo", 0},    {"-mo", 0},       {"-no", 0},        {"-to", 0},
    {"-la-ão", 0},   {"-lo-ão", 0},   {"-las-ão", 0},   {"-los-ão", 0},   {"-as", 0},       {"-lhas", 0},      {"-la-ias", 0},
    {"-lo-ias", 0},  {"-las-ias", 0}, {"-los-ias", 0},  {"-las", 0},      {"-no-las", 0},   {"-vo-las", 0},    {"-mas", 0},
    {"-nas", 0},     {"-tas", 0},     {"-lhes", 0},     {"-se-lhes", 0},  {"-os", 0},       {"-lhos", 0},      {"-los", 0},
    {"-no-los", 0},  {"-vo-los", 0},  {"-mos", 0},      {"-la-íamos", 0}, {"-lo-íamos", 0}, {"-las-íamos", 0}, {"-los-íamos", 0},
    {"-la-emos", 0}, {"-lo-emos", 0}, {"-las-emos", 0}, {"-los-emos", 0}, {"-nos", 0},      {"-se-nos", 0},    {"-tos", 0},
    {"-vos", 0},     {"-la-ás", 0},   {"-lo-ás", 0},    {"-las-ás", 0},   {"-los-ás", 0},   {"-la-á", 0},      {"-lo-á", 0},
    {"-las-á", 0},   {"-los-á", 0}};

// One row for each paradigm code, 0 to 22. The rows that allow index 2 (-la-ia) are 0, 13 to 16
// and 21, the same codes that the last line of PortugueseClitics accepts.
const char* const kPortugueseMasks[] = {"2-6,19-26,29,35-38,41-45,55,59-66,71-78",
                                        "6,29,45,55,67",
                                        "6,29,45,55",
                                        "1,7-9,11-12,14,17,28,30-32,34,40,46-48,50-51,54,56-58,67,69-70",
                                        "1,7-9,11-18,28,30-32,34,40,46-48,50-52,54,56-58,67-70",
                                        "0-1,7-9,11-18,27-28,30-32,34,39-40,46-48,50-54,56-58,67-70",
                                        "0-1,6-9,11-18,27-32,34,39-40,45-48,50-58,67-70",
                                        "1,7-18,28,30-34,40,46-52,54,56-58,67-70",
                                        "0-1,7-9,11-12,14,17,27-28,30-32,34,39-40,46-48,50-51,53-54,56-58,67,69-70",
                                        "12,14,17,51,67,70",
                                        "1,7-9,11-12,14,17,28,30-32,34,40,46-48,50-51,54,56-58,67,69-70",
                                        "1,7-9,11-12,14,16-17,28,30-32,34,40,46-48,50-51,54,56-58,67,69-70",
                                        "12,14,17,51,67,70",
                                        "0-9,11-32,34-48,50-78",
                                        "0-9,11-12,14,17,19-32,34-48,50-51,53-67,69-78",
                                        "1-9,11-12,14,16-17,19-26,28-32,34-38,40-48,50-51,54-67,69-78",
                                        "2-6,12,14,17,19-26,29,35-38,41-45,51,55,59-67,70-78",
                                        "0-1,6-9,11-12,14,17,27-32,34,39-40,45-48,50-51,53-58,67,69-70",
                                        "0-1,7-18,27-28,30-34,39-40,46-54,56-58,67-70",
                                        "0-1,6-9,11-18,27-34,39-40,45-48,50-58,67-70",
                                        "12,14,17,29,33,51,67,70",
                                        "2-6,19-26,29,35-38,41-45,55,59-66,71-78",
                                        "6,29,45,55,67"};

// Check(S) of the clitic rules: S found with a paradigm code whose row
// allows the ending gives 'a' + the code, else 0.
char CheckWith(Lexicon& lex, const std::string& stem, const std::vector<Row>& rows, size_t ending, Lexicon::Found* found,
               bool (Lexicon::*plain)(const std::string&, Lexicon::Found*))
{
    // The result goes into a local first, so a failed check leaves *found as it was. A successful
    // one fills it even if the caller then turns the letter down, so *found counts only when the
    // whole rule returns true.
    Lexicon::Found f;
    if (!(lex.*plain)(stem, &f) || f.paradigm < 0 || static_cast<size_t>(f.paradigm) >= rows.size() ||
        !rows[static_cast<size_t>(f.paradigm)].test(ending))
        return 0;
    *found = f;
    // Code 0 becomes 'a', 10 'k' and 21 'v'. This keeps 0 free for "no result" and lets the rules
    // name sets of codes as short strings.
    return static_cast<char>('a' + f.paradigm);
}

}  // namespace

namespace {

// A language's endings (in the lexicon's set) and mask rows, made once.
struct CliticTables {
    // endings[i] belongs to bit i of each row, and rows[code] to a paradigm code.
    std::vector<std::string> endings;
    std::vector<Row> rows;
};
template <size_t E, size_t R> CliticTables MakeTables(const Ending (&list)[E], const char* const (&rows)[R], int language)
{
    // The array sizes are deduced from the tables, so a new entry or row needs no count changed.
    // The language number only selects the character set the endings are converted to.
    return {InSet(list, E, language), ParseRows(rows)};
}
const CliticTables& Spanish()
{
    // Built on the first call and kept until the program ends, so the references handed out by
    // RuleEndings stay valid.
    static const CliticTables t = MakeTables(kSpanish, kSpanishMasks, 4);
    return t;
}
const CliticTables& Italian()
{
    static const CliticTables t = MakeTables(kItalian, kItalianMasks, 5);
    return t;
}
const CliticTables& Portuguese()
{
    // Languages 11 and 12 share this table, converted with the character set of 11.
    static const CliticTables t = MakeTables(kPortuguese, kPortugueseMasks, 11);
    return t;
}

bool RowTakes(const std::vector<Row>& rows, int row, size_t i)
{
    // The bounds are tested before the row is read: a negative code means the word has no
    // paradigm, and test() throws for an index outside the bitset.
    return row >= 0 && static_cast<size_t>(row) < rows.size() && i < kMaxEndings && rows[static_cast<size_t>(row)].test(i);
}

}  // namespace

const std::vector<std::string>& Lexicon::RuleEndings() const
{
    // The function returns a reference, so the empty answer has to outlive the call.
    static const std::vector<std::string> none;
    // A lexicon with suffix tables uses those whatever its language is. TakesEnding, JoinEnding
    // and RuleLookup make the same choice first, so that an index from this list means the same
    // ending in all of them.
    if (hasSuffixes_) return suffixes_.first;
    switch (language_) {
    case 4: return Spanish().endings;
    case 5: return Italian().endings;
    case 11:
    case 12: return Portuguese().endings;
    default: return none;
    }
}

bool Lexicon::TakesEnding(int paradigm, size_t i) const
{
    if (hasSuffixes_) return suffixes_.Admits(paradigm, i);
    switch (language_) {
    // Only the low part of a Spanish code selects the row: 18 gives row 2, which allows la, le,
    // lo, las, les and los but not me. The sign is tested before the modulo, because -16 % 16 is 0
    // and would select row 0.
    case 4: return paradigm >= 0 && RowTakes(Spanish().rows, paradigm % 16, i);
    case 5: return RowTakes(Italian().rows, paradigm, i);
    case 11:
    case 12: return RowTakes(Portuguese().rows, paradigm, i);
    default: return false;
    }
}

namespace {

// The vowels that carry a Spanish word's syllables, as (first, last)
// positions: a u between q or g and e or i is silent, and two strong vowels
// (a, e, o) side by side are two syllables.
std::vector<std::pair<size_t, size_t>> SpanishNuclei(const std::string& w)
{
    static const std::string accented = ProxFromUtf8("áéíóúü", 4);
    auto vowel = [&](size_t k) {
        char c = w[k];
        // So "gue" has one nucleus, the e, while in "agua" the u stands before an a and counts as
        // part of the second one.
        if (c == 'u' && k > 0 && (w[k - 1] == 'q' || w[k - 1] == 'g') && k + 1 < w.size() && (w[k + 1] == 'e' || w[k + 1] == 'i'))
            return false;
        return std::strchr("aeiou", c) != nullptr || accented.find(c) != std::string::npos;
    };
    auto strong = [&](size_t k) { return std::strchr("aeo", w[k]) != nullptr; };
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t k = 0; k < w.size(); ++k) {
        if (!vowel(k)) continue;
        // A vowel joins the nucleus that ended just before it unless both are strong: "cue" gives
        // one nucleus (1, 2), "lea" gives two, (1, 1) and (2, 2). A non-empty list implies k > 0,
        // so k - 1 is in range.
        bool joins = !out.empty() && out.back().second + 1 == k && !(strong(k) && strong(k - 1));
        if (joins) out.back().second = k;
        else out.emplace_back(k, k);
    }
    return out;
}

}  // namespace

// An imperative keeps its stress when pronouns follow; the joined word
// ends in a vowel or s, so it is written with an accent unless the
// stressed syllable is now the last but one (da + me: dame; da + melo:
// dámelo; diga + lo: dígalo). The position of the accent, or npos.
size_t Lexicon::ImperativeStress(const std::string& letters, const std::string& ending)
{
    const auto stem = SpanishNuclei(letters);
    // Only the number of syllables the pronouns add matters: me adds one, melo two.
    const size_t added = SpanishNuclei(ending).size();
    if (stem.empty() || added == 0) return std::string::npos;
    // Unwritten stress: the last syllable but one after a vowel, n or s,
    // else the last.
    const char last = letters.back();
    // A word of one syllable is stressed on it even when it ends in a vowel, n or s, hence the
    // size test.
    const bool penult = stem.size() > 1 && (std::strchr("aeiouns", last) != nullptr);
    // Syllables that follow the stressed one in the joined word. For da + me it is 0 + 1, the
    // regular stress of a word ending in a vowel, so no accent; da + melo gives 0 + 2 and diga +
    // lo gives 1 + 1, so both need one.
    const size_t fromEnd = (penult ? 1 : 0) + added;
    if (fromEnd == 1) return std::string::npos;
    const auto [first, end] = stem[stem.size() - 1 - (penult ? 1 : 0)];
    // Within the stressed nucleus the accent goes on the strong vowel (suelta + lo: suéltalo).
    // With two weak vowels it goes on the second, which is end (cuida + lo: cuídalo).
    for (size_t k = first; k <= end; ++k)
        if (std::strchr("aeo", letters[k])) return k;
    return end;
}

std::string Lexicon::JoinEnding(const std::string& letters, size_t i) const
{
    const std::vector<std::string>& endings = RuleEndings();
    // An index past the list changes nothing: the letters come back without an ending.
    if (i >= endings.size()) return letters;
    const std::string& ending = endings[i];
    const size_t n = letters.size();
    if (hasSuffixes_) return letters + ending;
    switch (language_) {
    case 5:
        // The infinitive before a pronoun: fare + lo, porre + lo.
        if (n > 3 && EndsWith(letters, "rre")) return letters.substr(0, n - 2) + ending;
        // The test for rre has to come before this one. "porre" ends in re as well and would give
        // porr + lo here, where the longer cut gives por + lo.
        if (n > 2 && EndsWith(letters, "re")) return letters.substr(0, n - 1) + ending;
        break;
    case 4: {
        // The two strings run in parallel: the accented form of plain[v] is accented[v]. This
        // needs one byte for each accented letter in the lexicon's set.
        static const std::string plain = "aeiou", accented = ProxFromUtf8("áéíóú", 4);
        // A word that already shows its stress keeps its spelling, and the ending is simply added
        // below.
        if (letters.find_first_of(accented) != std::string::npos) break;
        // The stress stays where it was, so it is written: dándolo,
        // comiéndolo; dármelo (two pronouns after an infinitive).
        size_t at = std::string::npos;
        // The stressed vowel stands just before ndo: in "dando" n is 5 and position 1 is the a, in
        // "comiendo" n is 8 and position 4 is the e.
        if (n > 4 && EndsWith(letters, "ndo")) at = n - 4;
        else if (n > 2 && letters.back() == 'r' && i < std::size(kSpanish) && kSpanish[i].two) at = n - 2;
        else if (n > 0 && letters.back() != 'r') at = ImperativeStress(letters, ending);
        // An infinitive with a single pronoun has left at at npos, so darlo is joined without an
        // accent. The same way out serves a position that holds no plain vowel.
        size_t v = at == std::string::npos ? std::string::npos : plain.find(letters[at]);
        if (v == std::string::npos) break;
        std::string out = letters;
        out[at] = accented[v];
        return out + ending;
    }
    case 11:
    case 12: {
        // Pronoun and tense ending: the stored future or conditional gives
        // its ending to the end (comerá + -lo-á: comer-lo-á).
        size_t last = ending.rfind('-');
        // An ending with its only hyphen in front, such as -lo, has no tense part and is added to
        // the whole word.
        if (last == 0 || last == std::string::npos) break;
        const std::string tense = ending.substr(last + 1);
        // The tense leaves the end of the word because the ending brings it back behind the
        // pronoun. A word that does not end in this tense is joined unchanged.
        if (n > tense.size() && EndsWith(letters, tense)) return letters.substr(0, n - tense.size()) + ending;
        break;
    }
    default: break;
    }
    return letters + ending;
}

// Stems that may lie under a form with an unknown or mistyped suffix, longest first. Lexicons
// without suffix tables get an empty list.
std::vector<std::string> Lexicon::ShortenedForms(const std::string& form) const
{
    std::vector<std::string> out;
    const uint8_t* alphabet = AlphabetOf(language_);
    if (!hasSuffixes_ || !alphabet) return out;
    // correction[1] is the shortest stem allowed, but never below three letters, and correction[0]
    // the largest number of letters cut. With 4 cuts and a minimum of 3, a form of six letters
    // gives lengths 5, 4 and 3.
    const size_t keep = std::max<size_t>(3, suffixes_.correction[1]);
    for (size_t k = 1; k <= suffixes_.correction[0] && k < form.size() && form.size() - k >= keep; ++k) {
        const std::string shorter = form.substr(0, form.size() - k);
        // Stems that end in a vowel are left out.
        if (!(alphabet[static_cast<uint8_t>(shorter.back())] & kVowel)) out.push_back(shorter);
    }
    return out;
}

bool Lexicon::RuleLookup(const std::string& form, int caseClass, Found* found)
{
    // Only the Spanish rule needs the case class, because there a capital without an accent may
    // stand for an accented letter.
    if (hasSuffixes_) return SuffixRule(form, found);
    switch (language_) {
    case 4: return SpanishClitics(form, caseClass, found);
    case 5: return ItalianClitics(form, found);
    case 11:
    case 12: return PortugueseClitics(form, found);
    default: return false;
    }
}

bool Lexicon::ItalianClitics(const std::string& form, Found* found)
{
    const std::vector<std::string>& endings = Italian().endings;
    const std::vector<Row>& rows = Italian().rows;
    int longest, shortest;
    Matching(endings, form, &longest, &shortest);
    auto attempt = [&](size_t e) {
        std::string stem = form.substr(0, form.size() - endings[e].size());
        // The ending e is bound here, so each stem tried below must have a code whose row allows
        // this same ending.
        auto check = [&](const std::string& s) { return CheckWith(*this, s, rows, e, found, &Lexicon::Plain); };
        size_t n = stem.size();
        // The stem has at least one letter, since Matching skips endings that would use up the
        // form. A stem in rr is no shortened infinitive and goes on to the bare lookup.
        bool singleR = stem[n - 1] == 'r' && (n < 2 || stem[n - 2] != 'r');
        if (singleR) {
            // Infinitives lose their final e: farlo, dirgli, porsi.
            if (In("amoq", check(stem + "e"))) return true;
            // A verb may be stored only in its reflexive form: pentirmi leaves pentir, and
            // pentirsi with code 21 allows mi, index 52.
            if (check(stem + "si") == 'v') return true;
            // Infinitives in rre lose two letters, so porlo leaves por and is looked up as porre.
            return check(stem + "re") == 'a';
        }
        char r = check(stem);
        // The letters listed here are codes that a bare stem may not use; they count only through
        // the e, re, apostrophe or si lookups of this function.
        if (r && !In("aklmoqv", r)) return true;
        if (n > 1 && (stem[n - 1] == 'a' || stem[n - 1] == 'i')) {
            // Short imperatives are stored with an apostrophe: dammelo leaves da, and da' with
            // code 10 or 11 allows mmelo.
            char a = check(stem + "'");
            if (a == 'k' || a == 'l') return true;
        }
        bool gerund = n > 2 && stem.compare(n - 3, 3, "ndo") == 0;
        bool participle = n > 1 && (stem[n - 2] == 't' || stem[n - 2] == 's') && std::strchr("aeio", stem[n - 1]);
        if (!gerund && !participle) return false;
        // Gerunds and participles of reflexive verbs are looked up as stored with si: lavandomi
        // leaves lavando and is checked as lavandosi.
        return check(stem + "si") == 'v';
    };
    if (longest < 0) return false;
    if (attempt(static_cast<size_t>(longest))) return true;
    // Two pronouns may be one pronoun after a stem that looks like the other. In prendetelo the
    // longest ending is telo with the stem prende; the shortest, lo, leaves prendete.
    return kItalian[longest].two && shortest != longest && attempt(static_cast<size_t>(shortest));
}

bool Lexicon::SpanishClitics(const std::string& form, int caseClass, Found* found)
{
    const std::vector<std::string>& endings = Spanish().endings;
    const std::vector<Row>& rows = Spanish().rows;
    static const std::string accented = ProxFromUtf8("áéíóú", 4);
    static const std::string weakAccented = ProxFromUtf8("íú", 4);
    const GroupTables* g = TablesOfGroup(GroupOf(language_));
    const uint8_t* alphabet = AlphabetOf(language_);
    if (!g || !alphabet) return false;
    const std::string typed = Recapitalise(form, caseClass, language_);
    // Positions found in the lowered stem are used to index typed below, so both must have the
    // same length.
    if (typed.size() != form.size()) return false;
    auto isAccented = [&](char c) { return accented.find(c) != std::string::npos; };
    auto base = [&](char c) { return static_cast<char>(g->base[static_cast<uint8_t>(c)]); };
    // The check of the clitic rules, by paradigm code modulo 16.
    auto check = [&](const std::string& s, size_t e, int* code) {
        Found f;
        if (!Plain(s, &f) || f.paradigm < 0) return false;
        // The same test as CheckWith, except for the modulo. There are 11 rows, so codes 11 to 15
        // fail the size test.
        size_t row = static_cast<size_t>(f.paradigm % 16);
        if (row >= rows.size() || !rows[row].test(e)) return false;
        *code = f.paradigm % 16;
        *found = f;
        return true;
    };
    auto attempt = [&](size_t e) {
        const bool two = kSpanish[e].two;
        const size_t n = form.size() - endings[e].size();
        const std::string stem = form.substr(0, n);
        // A u after q before a vowel belongs to the consonant pair.
        auto vowel = [&](size_t i) {
            if (!(alphabet[static_cast<uint8_t>(stem[i])] & kVowel)) return false;
            // Without this the silent u of qu would count as a vowel of the group and could be
            // taken for the stressed one.
            return !(i > 0 && stem[i] == 'u' && stem[i - 1] == 'q' && i + 1 < n && (alphabet[static_cast<uint8_t>(stem[i + 1])] & kVowel));
        };
        auto strong = [&](size_t i) { return std::strchr("aeo", stem[i]) || isAccented(stem[i]); };
        // Stress positions of the last two vowel groups.
        long stress[2] = {-1, -1};
        long i = static_cast<long>(n) - 1;
        for (int k = 0; k < 2; ++k) {
            while (i >= 0 && !vowel(static_cast<size_t>(i))) --i;
            if (i < 0) break;
            long last = i, strongAt = strong(static_cast<size_t>(i)) ? i : -1;
            int count = 1;
            for (--i; i >= 0 && vowel(static_cast<size_t>(i)); --i) {
                bool s = strong(static_cast<size_t>(i));
                // Once a strong vowel is found, another strong one starts a new group, and so does
                // a weak one with a vowel before it. The break leaves i on that vowel, where the
                // next round begins.
                if (strongAt >= 0 && (s || (i > 0 && vowel(static_cast<size_t>(i - 1))))) break;
                if (s && strongAt < 0) strongAt = i;
                ++count;
            }
            if (count > 3) return false;
            // With no strong vowel the stress falls on the last vowel of the group, otherwise on
            // the strong one. For the stem dándo this gives stress[0] = 4 and stress[1] = 1.
            stress[k] = strong(static_cast<size_t>(last)) || strongAt < 0 ? last : strongAt;
        }
        std::string plain = stem;
        // Takes the accent off the stressed vowel of group k and leaves the result in plain, which
        // the checks then look up. 1 means the accent was removed and none is left, 2 that an
        // accent remains or the vowel is a capital, 0 that there is no accent, -1 that no group
        // exists or a second accent is left after the removal.
        auto accentStep = [&](int k) {
            plain = stem;
            long s = stress[k];
            if (s < 0) return -1;
            size_t p = static_cast<size_t>(s);
            bool removed = false;
            if (isAccented(stem[p])) {
                bool weak = weakAccented.find(stem[p]) != std::string::npos;
                bool prevIU = p > 0 && (base(stem[p - 1]) == 'i' || base(stem[p - 1]) == 'u');
                bool nextIU = p + 1 < n && (base(stem[p + 1]) == 'i' || base(stem[p + 1]) == 'u');
                bool prevV = p > 0 && vowel(p - 1), nextV = p + 1 < n && vowel(p + 1);
                // An accent on i or u stays when it only separates two vowels: oír keeps it, so
                // oírlo is looked up as oír. In cuída the í follows a u, the accent marks stress
                // alone and comes off.
                if (p == 0 || !weak || (prevIU && !nextIU) || (!prevV && !nextV)) {
                    plain[p] = base(stem[p]);
                    removed = true;
                }
            }
            bool left = false;
            for (char c : plain) left = left || isAccented(c);
            if (removed) return left ? -1 : 1;
            if (left) return 2;
            return (g->cls[static_cast<uint8_t>(typed[p])] & kUpperLetter) ? 2 : 0;
        };
        int code = 0;
        // Two pronouns move the stress far enough back to need an accent, so dármelo passes and
        // darmelo does not. With one pronoun a removable accent is wrong: darlo passes, dárlo
        // fails this test.
        auto fitsPronouns = [&](int r) { return two ? r != 0 : r != 1; };
        if (stem.back() == 'r') {  // infinitive: dármelo, darlo
            int r = accentStep(0);
            // Verbs stored only with se are found by the second lookup: quejarme leaves quejar and
            // is checked as quejarse.
            if (fitsPronouns(r) && (check(plain, e, &code) || check(plain + "se", e, &code))) return true;
            if (r != 1) return false;
            return check(stem, e, &code) || check(stem + "se", e, &code);
        }
        if (n >= 2 && stem.compare(n - 2, 2, "do") == 0) {  // gerund: dándolo
            // The final o is the last group and is never the stressed one, so the group before it
            // must carry the accent. The se lookup keeps the accent, as in quejándose for
            // quejándome.
            int r = accentStep(1);
            if (r != 1 && r != 2) return false;
            return check(plain, e, &code) || check(stem + "se", e, &code);
        }
        // Imperatives: dímelo, cómpralo, dame.
        int k = stress[1] >= 0 && (vowel(n - 1) || std::strchr("ysn", stem.back())) ? 1 : 0;
        // With k = 1 an accent or a capital is required, so cómpralo passes and compralo does not.
        // With k = 0 the pronoun count decides, as for infinitives: dame and dámelo both lead to
        // da.
        int r = accentStep(k);
        if ((k == 0 ? fitsPronouns(r) : r != 0) && check(plain, e, &code) && code != 7) return true;
        // A stem whose accent belongs to its own spelling is tried as it stands, as dé in déme.
        return r == 1 && check(stem, e, &code) && code != 7;
    };
    int longest, shortest;
    Matching(endings, form, &longest, &shortest);
    if (longest < 0) return false;
    if (attempt(static_cast<size_t>(longest))) return true;
    // In córtela the longest ending is tela with the stem cór; if that fails, la leaves córte,
    // which is looked up as corte.
    return kSpanish[longest].two && shortest != longest && attempt(static_cast<size_t>(shortest));
}

bool Lexicon::PortugueseClitics(const std::string& form, Found* found)
{
    static const std::vector<std::string> mesoclises = InSet(kMesoclisis, std::size(kMesoclisis), 11);
    const std::vector<std::string>& clitics = Portuguese().endings;
    const std::vector<Row>& rows = Portuguese().rows;
    size_t firstHyphen = form.find('-');
    if (firstHyphen == std::string::npos) return false;
    std::string word = form, meso;
    for (const std::string& m : mesoclises)
        if (EndsWith(word, m)) {
            // The tense is cut only if another hyphen stands before it. In "dir-se-ia" the tense
            // starts at 6 and the first hyphen is at 3, so meso becomes ia and word dir-se.
            if (word.size() - m.size() != firstHyphen) {
                meso = m.substr(1);
                word.erase(word.size() - m.size());
            }
            break;
        }
    int longest, shortest;
    Matching(clitics, word, &longest, &shortest);
    if (longest < 0) return false;
    std::string stem = word.substr(0, word.size() - clitics[static_cast<size_t>(longest)].size());
    // The combinations with se that are allowed are entries of the table, so a se still left on
    // the stem belongs to none of them.
    if (EndsWith(stem, "-se")) return false;
    // Puts the tense back on the verb: dir + ia is looked up as diria.
    stem += meso;
    char r = CheckWith(*this, stem, rows, static_cast<size_t>(longest), found, &Lexicon::Plain);
    bool again;
    if (!r) {
        again = !meso.empty();
    } else if (In("klm", r)) {
        // Codes 10 to 12 count only with a tense that was cut out of the middle.
        return !meso.empty();
    } else if (r == 'p' || r == 'q') {
        return true;
    } else {
        if (meso.empty()) return true;
        // For the remaining codes a hit on the rejoined verb is not enough when there is a tense;
        // the second attempt decides.
        again = true;
    }
    if (!again) return false;
    // The whole word, its longest clitic cut again.
    Matching(clitics, form, &longest, &shortest);
    if (longest < 0) return false;
    // Here the ending holds pronoun and tense together: comê-lo-ia is cut at -lo-ia and leaves
    // comê. If the table has no such joined ending for the form, the rule has already failed
    // above.
    std::string rest = form.substr(0, form.size() - clitics[static_cast<size_t>(longest)].size());
    r = CheckWith(*this, rest, rows, static_cast<size_t>(longest), found, &Lexicon::Plain);
    return In("anopqv", r);
}

bool Lexicon::SuffixRule(const std::string& form, Found* found)
{
    const SuffixTables& t = suffixes_;
    auto endsWithSecond = [&](const std::string& s, std::string* which) {
        for (const std::string& e : t.second)
            if (!e.empty() && EndsWith(s, e)) {
                if (which) *which = e;
                return true;
            }
        return false;
    };
    std::string outer;
    std::string word = form;
    if (endsWithSecond(word, &outer)) word.erase(word.size() - outer.size());
    // Looks for a first ending at the end of w and checks the stem with back added. A form made of
    // stem, first ending and second ending is therefore looked up as stem plus second ending.
    auto pass = [&](const std::string& w, const std::string& back) {
        for (size_t i = 0; i < t.first.size(); ++i) {
            const std::string& e = t.first[i];
            if (e.empty() || !EndsWith(w, e)) continue;
            std::string stem = w.substr(0, w.size() - e.size());
            if (stem.empty()) return false;
            // The second ending has its place after the first, so a stem that still ends in one is
            // not accepted for this ending.
            if (endsWithSecond(stem, nullptr)) continue;
            Found f;
            if (Plain(stem + back, &f) && f.paradigm >= 0 && t.Admits(f.paradigm, i)) {
                *found = f;
                return true;
            }
        }
        return false;
    };
    if (pass(word, outer)) return true;
    // The letters taken for a second ending may belong to the first ending itself, so the whole
    // form is tried as well.
    return !outer.empty() && pass(form, "");
}

}  // namespace lexspell
