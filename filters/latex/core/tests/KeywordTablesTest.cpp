/*
 * Checks the tables that turn a command name into a numeric code, and those that turn a code into
 * an argument pattern, a mask, a starred form, an accent mark or a kept-as-TeX answer. Names go
 * through LookupCommandCode, and the code it returns is the key to the other tables. A lookup also
 * sets bits in the shared ReaderFeatureFlags, which stay set until cleared, so the flag test
 * resets them before it looks up a name. The environment tests add a reader dictionary, created
 * before and freed after each test, whose definitions yield argument patterns beside the built-in
 * environments.
 */
#include "KeywordTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace {

int Len(const char* text) { return static_cast<int>(std::strlen(text)); }

// Every pattern digit is 1, 2, 3, 5 or 7 (braced, parenthesised, bracketed,
// moving braced, moving bracketed); no digit 0 between described arguments.
bool PatternWellFormed(std::uint32_t pattern)
{
    if (pattern == 0) return false;
    while (pattern != 0) {
        // One octal digit describes one argument, and the lowest digit is the first argument. 0113
        // is read as 3, 1, 1: a bracketed argument, then two braced ones. A 0 below a higher digit
        // would leave a hole in the list and is refused here.
        const std::uint32_t digit = pattern & 7;
        if (digit != 1 && digit != 2 && digit != 3 && digit != 5 && digit != 7) return false;
        pattern >>= 3;
    }
    return true;
}

int PatternArguments(std::uint32_t pattern)
{
    // Counts octal digits, so 0113 gives 3 and 0 gives 0. This equals the number of arguments only
    // while no argument is written as digit 0, since a 0 at the top would vanish.
    int n = 0;
    for (; pattern != 0; pattern >>= 3) ++n;
    return n;
}

TEST(KeywordTables, EveryNameRoundTripsThroughItsOwnLookup)
{
    std::map<KeywordTable, int> counts;
    std::set<std::string> names;
    for (const KeywordEntry& entry : AllKeywordEntries()) {
        SCOPED_TRACE(entry.name);
        const int length = Len(entry.name);
        EXPECT_TRUE(names.insert(entry.name).second) << "name listed twice";
        ++counts[entry.table];
        // The full lookup in text mode gives the code for every name.
        ReaderFeatureFlags() = 0;
        EXPECT_EQ(LookupCommandCode(entry.name, length, false, length), entry.code);
        switch (entry.table) {
        case KeywordTable::Symbol: EXPECT_EQ(SymbolCode(entry.name, length), entry.code); break;
        case KeywordTable::Short:
            ASSERT_LE(length - 1, 9);
            // The short and long tables are asked without the backslash, so the pointer and the
            // length both move by one, while SymbolCode and the full lookup take the whole name.
            // The zeros expected from the other tables keep a name from having two answers that
            // depend on which table is asked first.
            EXPECT_EQ(KeywordCodeShort(entry.name + 1, length - 1, false), entry.code);
            EXPECT_EQ(KeywordCodeLong(entry.name + 1, length - 1), 0);
            EXPECT_EQ(SymbolCode(entry.name, length), 0);
            break;
        case KeywordTable::Long:
            ASSERT_GE(length - 1, 10);
            EXPECT_EQ(KeywordCodeLong(entry.name + 1, length - 1), entry.code);
            EXPECT_EQ(KeywordCodeShort(entry.name + 1, length - 1, false), 0);
            EXPECT_EQ(SymbolCode(entry.name, length), 0);
            break;
        case KeywordTable::Special: EXPECT_EQ(KeywordCode(entry.name, length, false, length), entry.code); break;
        }
        // One character short of the name is another name or nothing, never
        // this code (except for names whose prefix shares the class code).
        if (length > 2 && entry.table != KeywordTable::Special) {
            // Only the length shrinks while the text stays as it is, so a lookup that ran on to
            // the terminator would find the full name and return its code. Two-character names are
            // left out, since one character less leaves only the first.
            const CommandCode shorter = LookupCommandCode(entry.name, length - 1, false, length);
            if (shorter == entry.code) {
                EXPECT_TRUE(entry.code == CommandClass::kPlainSymbol || entry.code == CommandClass::kAmsSymbol || entry.code == 8594 ||
                            entry.code == 1405 || entry.code == 1406 || entry.code == 648)
                    << "prefix of length " << length - 1 << " also found";
            }
        }
    }
    // The sizes the tables are known to have.
    EXPECT_EQ(counts[KeywordTable::Symbol], 614);
    EXPECT_EQ(counts[KeywordTable::Short], 381);
    EXPECT_EQ(counts[KeywordTable::Long], 133);
}

TEST(KeywordTables, CodesAreUniqueExceptForClassCodes)
{
    // These codes stand for a group of names rather than for one command: \euro and \texteuro both
    // give 648, \alpha gives 8407 and \varkappa 8506. Any other code must belong to one name,
    // because a table keyed by code could not tell two names apart.
    const std::set<int> shared = {648, 1405, 1406, 1575, 8407, 8506, 8594};
    std::map<int, std::string> seen;
    int plain = 0, ams = 0;
    for (const KeywordEntry& entry : AllKeywordEntries()) {
        if (entry.code == 8407) ++plain;
        if (entry.code == 8506) ++ams;
        if (shared.count(entry.code)) continue;
        // emplace leaves an existing entry alone, so on a clash the iterator points at the first
        // name and the message can show both.
        auto [it, inserted] = seen.emplace(entry.code, entry.name);
        EXPECT_TRUE(inserted) << entry.name << " and " << it->second << " share " << entry.code;
    }
    // Exact counts catch a name that slipped from one class to the other, which the uniqueness
    // check skips over.
    EXPECT_EQ(plain, 245);
    EXPECT_EQ(ams, 234);
}

TEST(KeywordTables, SpotValues)
{
    // length is the extent of the name, and available is the number of characters from its start
    // that may be read, so the character after the name can decide. In math, \Bbb gives 1406
    // before a brace but 5332 before a space. In the same way { gives 517 when } follows and 356
    // otherwise. %WYRDATA has 8 characters, so length 9 takes in the x and the result is 352, the
    // code an ordinary comment gets.
    struct Case {
        const char* text;
        int length;  // -1: whole text
        bool math;
        int available;  // -1: whole text
        CommandCode code;
    } cases[] = {
        {"\\section", -1, false, -1, 2238},
        {"\\section*", -1, false, -1, 2239},
        {"\\section", 7, false, -1, 0},
        {"%WYRDATA", -1, false, -1, 1568},
        {"%WYRDATAx", 9, false, -1, 352},
        {"%WYRMACRO", -1, false, -1, 1559},
        {"% a comment", -1, false, -1, 352},
        {"\\Bbb{", 4, true, 5, 1406},
        {"\\Bbb ", 4, true, 5, 5332},
        {"\\Bbb{", 4, false, 5, 5332},
        {"\\cal{", 4, true, 5, 1406},
        {"\\frak{", 5, true, 6, 1406},
        {"\\frak{", 5, true, 5, 5333},  // the brace lies beyond what may be read
        {"\\huge", -1, false, -1, 5112},
        {"\\Huge", -1, false, -1, 5113},
        {"\\matrix", -1, false, -1, 1459},
        {"\\userA", -1, false, -1, 5539},
        {"\\userJ", -1, false, -1, 5548},
        {"\\userK", -1, false, -1, 0},
        {"\\user", -1, false, -1, 0},
        {"$", -1, false, -1, 408},
        {"$$", -1, false, -1, 409},
        {"{}", 1, false, 2, 517},
        {"{x", 1, false, 2, 356},
        {"{", 1, false, 1, 356},
        {"&", -1, false, -1, 353},
        {"^", -1, false, -1, 1355},
        {"_", -1, false, -1, 1354},
        {"'", -1, false, -1, 419},
        {"\\ ", -1, false, -1, 361},
        {"\\\\", -1, false, -1, 1383},
        {"\\alpha", -1, false, -1, 8407},
        {"\\varkappa", -1, false, -1, 8506},
        {"\\implies", -1, false, -1, 8594},
        {"\\euro", -1, false, -1, 648},
        {"\\texteuro", -1, false, -1, 648},
        {"\\textbf", -1, false, -1, 1405},
        {"\\mathbb", -1, false, -1, 1406},
        {"\\UNICODE", -1, false, -1, 1575},
        {"\\sin", -1, false, -1, 7246},
        {"\\textquestiondown", -1, false, -1, 8643},
        {"\\abovewithdelims", -1, false, -1, 4447},
        {"\\ALPHA", -1, false, -1, 0},
        {"\\", -1, false, -1, 0},
        {"x", -1, false, -1, 0},
        {"", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        const int length = c.length < 0 ? Len(c.text) : c.length;
        const int available = c.available < 0 ? Len(c.text) : c.available;
        EXPECT_EQ(LookupCommandCode(c.text, length, c.math, available), c.code) << c.text << " length " << length;
    }
}

TEST(KeywordTables, ShortAndLongTablesNeverCross)
{
    // A name of 10 or more characters is never asked of the short table,
    // one of 9 or fewer never of the long one.
    EXPECT_EQ(KeywordCodeShort("arraycolsep", 11, false), 0);
    EXPECT_EQ(KeywordCodeLong("arraycolsep", 11), 15);
    EXPECT_EQ(KeywordCodeLong("appendix", 8), 0);
    EXPECT_EQ(KeywordCodeShort("appendix", 8, false), 9) << "\\appendix is 8 letters";
}

TEST(KeywordTables, ArgumentPatternsAreWellFormed)
{
    int described = 0;
    for (int code = 1; code < 9000; ++code) {
        const std::uint32_t pattern = CommandArgPattern(code);
        if (pattern == 0) continue;
        ++described;
        EXPECT_TRUE(PatternWellFormed(pattern)) << "code " << code << " pattern " << pattern;
        // Masks only name arguments the pattern has.
        const std::uint32_t mask = CommandArgMask(code);
        // A mask has one bit per argument, so shifting it by the number of arguments must leave
        // nothing. \frac has pattern 0113, three arguments, and mask 6, binary 110, which fits in
        // three bits.
        EXPECT_EQ(mask >> PatternArguments(pattern), 0u) << "code " << code;
    }
    EXPECT_GT(described, 300);
    // Every masked command has a pattern.
    for (int code = 1; code < 9000; ++code) {
        // The loop above skips codes without a pattern, so a mask on such a code would go
        // unnoticed there.
        if (CommandArgMask(code) != 0) { EXPECT_NE(CommandArgPattern(code), 0u) << code; }
    }
}

TEST(KeywordTables, CodeTablesSpotValues)
{
    // Patterns are written in octal so that each digit reads as one argument, the last digit
    // first. 057 for \section is a moving bracketed argument followed by a moving braced one, and
    // 05 for \section* is the braced one alone. \FRAME has eight arguments, and its mask 176,
    // binary 10110000, uses all eight bit places.
    struct Case {
        const char* name;
        std::uint32_t pattern;
        std::uint32_t mask;
        bool kept;
    } cases[] = {
        {"\\section", 057, 0, false},       {"\\section*", 05, 0, false},         {"\\frac", 0113, 6, false},
        {"\\FRAME", 011111111, 176, false}, {"\\hyperref", 0111133, 0, false},    {"\\newenvironment", 011331, 0, false},
        {"\\def", 0131, 0, false},          {"\\QABOVED", 011111, 31, false},     {"\\above", 02, 0, false},
        {"\\markboth", 055, 0, true},       {"\\addcontentsline", 0111, 0, true}, {"\\hline", 0, 0, true},
        {"\\textcompwordmark", 0, 0, true}, {"\\label", 013, 0, false},           {"\\alpha", 0, 0, false},
    };
    for (const Case& c : cases) {
        const int code = LookupCommandCode(c.name, Len(c.name), false, Len(c.name));
        // Code 0 means the name was not found; going on would compare the rows of code 0 instead
        // of the command's.
        ASSERT_NE(code, 0) << c.name;
        EXPECT_EQ(CommandArgPattern(code), c.pattern) << c.name;
        EXPECT_EQ(CommandArgMask(code), c.mask) << c.name;
        EXPECT_EQ(IsKeptAsTeX(code), c.kept) << c.name;
    }
    // Codes that no name produces still have their table rows.
    EXPECT_EQ(CommandArgPattern(1339), 01u);  // \operatorname*
    EXPECT_EQ(CommandArgPattern(1384), 03u);  // \\*
    EXPECT_EQ(CommandArgPattern(1404), 03131u);
    EXPECT_EQ(CommandArgPattern(1415), 01u);
    EXPECT_TRUE(IsKeptAsTeX(1000));
    EXPECT_TRUE(IsKeptAsTeX(1404));
    EXPECT_FALSE(IsKeptAsTeX(0));
    // Codes beyond either end, such as 70000 and -5, must give the answer for no command and not
    // be used as an index.
    EXPECT_FALSE(IsKeptAsTeX(70000));
    EXPECT_EQ(CommandArgPattern(-5), 0u);
}

TEST(KeywordTables, StarredFormsAreTheirOwnCodes)
{
    const std::pair<const char*, int> cases[] = {
        {"\\circle", 1043},  {"\\hspace", 1111},       {"\\newtheorem", 1404}, {"\\pageref", 1604},
        {"\\ref", 1603},     {"\\verb", 1306},         {"\\vspace", 1309},     {"\\operatorname", 1339},
        {"\\\\", 1384},      {"\\chapter", 2040},      {"\\paragraph", 2201},  {"\\part", 2207},
        {"\\section", 2239}, {"\\subparagraph", 2258}, {"\\subsection", 2260}, {"\\subsubsection", 2262},
    };
    for (const auto& [name, starred] : cases) {
        const int code = LookupCommandCode(name, Len(name), false, Len(name));
        EXPECT_EQ(StarredFormCode(code), starred) << name;
        // Where a starred name exists in the tables it has that code too.
        const std::string star = std::string(name) + "*";
        // A starred name that the name tables do not list gives 0 here, and then there is nothing
        // to compare. \section* is listed and has to give the same 2239 by both ways.
        const int direct = LookupCommandCode(star.c_str(), Len(star.c_str()), false, 0);
        if (direct != 0) { EXPECT_EQ(direct, starred) << star; }
    }
    EXPECT_EQ(StarredFormCode(1129), 0);  // \label
}

TEST(KeywordTables, AccentMarks)
{
    int accents = 0;
    for (const KeywordEntry& entry : AllKeywordEntries()) {
        // The code range and the presence of a mark must agree in both directions: an accent
        // without a mark fails, and so does a mark on a command outside 3000 to 3598.
        const bool isAccent = entry.code >= 3000 && entry.code <= 3598;
        const std::uint32_t mark = AccentCombiningMark(entry.code);
        EXPECT_EQ(mark != 0, isAccent) << entry.name;
        if (isAccent) {
            ++accents;
            // The first two ranges are the Unicode blocks for combining diacritics and for
            // combining marks on symbols. The third is a short private-use run for accents such as
            // \Acute (E0C0) and \t (E0C9).
            const bool combining = mark >= 0x0300 && mark <= 0x036F;
            const bool symbols = mark >= 0x20D0 && mark <= 0x20FF;
            const bool privateUse = mark >= 0xE0C0 && mark <= 0xE0CA;
            EXPECT_TRUE(combining || symbols || privateUse) << entry.name;
        }
    }
    EXPECT_EQ(accents, 39);
    const std::pair<const char*, std::uint32_t> spots[] = {
        {"\\'", 0x0301},   {"\\acute", 0x0301},    {"\\Acute", 0xE0C0}, {"\\t", 0xE0C9},
        {"\\vec", 0x20D6}, {"\\mathring", 0x030A}, {"\\r", 0x030A},     {"\\ddddot", 0x20DC},
    };
    for (const auto& [name, mark] : spots) { EXPECT_EQ(AccentCombiningMark(LookupCommandCode(name, Len(name), false, 0)), mark) << name; }
}

// The flags are a side effect of the lookup, so merely asking for a name's code marks its feature
// as used. Related names share a bit: \ref, \pageref and \glossary each set 0x10.
TEST(KeywordTables, FeatureFlagsComeFromKeywordCodes)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"\\tableofcontents", 0x02},
        {"\\listoffigures", 0x04},
        {"\\listoftables", 0x08},
        {"\\ref", 0x10},
        {"\\pageref", 0x10},
        {"\\hyperref", 0x10},
        {"\\qhyperref", 0x10},
        {"\\glossary", 0x10},
        {"\\cite", 0x20},
        {"\\nocite", 0x20},
        {"\\bibliography", 0x40},
        {"\\index", 0x80},
        {"\\INDEX", 0x80},
        {"\\SUBINDEX", 0x80},
        {"\\section", 0},
        {"\\alpha", 0},
    };
    for (const auto& [name, flag] : cases) {
        // Bits stay set from one lookup to the next, so without this reset a row would still carry
        // those of the rows before it.
        ReaderFeatureFlags() = 0;
        LookupCommandCode(name, Len(name), false, 0);
        EXPECT_EQ(ReaderFeatureFlags(), flag) << name;
    }
    ReaderFeatureFlags() = 0;
    LookupCommandCode("\\cite", 5, false, 0);
    // With no reset since \cite, the 0x80 of \index joins its 0x20 and makes 0xA0.
    LookupCommandCode("\\index", 6, false, 0);
    EXPECT_EQ(ReaderFeatureFlags(), 0xA0u);
    // Leaves no bits behind for tests that run later in the same process.
    ReaderFeatureFlags() = 0;
}

TEST(KeywordTables, LeftRightAndAmsMath)
{
    EXPECT_TRUE(IsLeftOrRight(LookupCommandCode("\\left", 5, false, 0)));
    EXPECT_TRUE(IsLeftOrRight(LookupCommandCode("\\right", 6, false, 0)));
    // \rightarrow begins with \right, so this fails if only the start of the name were matched.
    EXPECT_FALSE(IsLeftOrRight(LookupCommandCode("\\rightarrow", 11, false, 0)));
    for (const char* name : {"\\lvert", "\\lVert", "\\rvert", "\\rVert", "\\dotsb", "\\And"}) {
        EXPECT_TRUE(IsAMSMathCode(LookupCommandCode(name, Len(name), false, 0))) << name;
    }
    // \vert is plain TeX and differs from \lvert by a single letter, so the two must not end up
    // with the same answer.
    EXPECT_FALSE(IsAMSMathCode(LookupCommandCode("\\vert", 5, false, 0)));
}

// --- Environment patterns and the definitions dictionary ---------------------

class EnvironmentPatternTest : public ::testing::Test {
protected:
    // The dictionary belongs to the reader, and dictionary_ only points at it. The pointer must
    // not be used once FreeReaderDefinitions has run.
    void SetUp() override { dictionary_ = &CreateReaderDefinitions(); }
    void TearDown() override { FreeReaderDefinitions(); }

    // Argument 0 holds the count text such as [3], argument 1 the default value or a theorem's
    // title, and argument 2 a fixed text. A null count or default leaves that argument unset. A
    // failing ASSERT leaves only this helper, so the calling test carries on.
    void DefineEnvironment(const char* name, int sort, const char* count, const char* defaultArg)
    {
        auto definition = std::make_unique<EnvironmentDefinition>();
        definition->sort = sort;
        if (count) definition->SetArgument(0, count, Len(count));
        if (defaultArg) definition->SetArgument(1, defaultArg, Len(defaultArg));
        definition->SetArgument(2, "{\\begin}", 8);
        ASSERT_TRUE(dictionary_->Add(name, Len(name), DictionaryKind::kEnvironment, std::move(definition)));
    }
    // The options text decides the tag's pattern: OE gives one bracketed argument, E gives none.
    void DefineTag(const char* name, const char* options)
    {
        auto tag = std::make_unique<TagDefinition>();
        tag->options = options;
        ASSERT_TRUE(dictionary_->Add(name, Len(name), DictionaryKind::kTag, std::move(tag)));
    }

    ReaderDictionary* dictionary_ = nullptr;
};

TEST_F(EnvironmentPatternTest, BuiltInAndDefinedEnvironments)
{
    // The count text sets the number of arguments, and a default makes the first one bracketed:
    // [3] with [x] gives 0113, while [2] alone gives 011. [99] is cut to nine arguments, a pattern
    // of nine ones. The theorem axiom takes a single bracketed argument, pattern 3.
    DefineEnvironment("three", EnvironmentDefinition::kSortEnvironment, "[3]", "[x]");
    DefineEnvironment("two", EnvironmentDefinition::kSortEnvironment, "[2]", nullptr);
    DefineEnvironment("none", EnvironmentDefinition::kSortEnvironment, nullptr, nullptr);
    DefineEnvironment("zero", EnvironmentDefinition::kSortEnvironment, "[0]", nullptr);
    DefineEnvironment("huge", EnvironmentDefinition::kSortEnvironment, "[99]", nullptr);
    DefineEnvironment("axiom", EnvironmentDefinition::kSortTheorem, nullptr, "{Axiom}");
    DefineTag("optional", "OE");
    DefineTag("plain", "E");
    // handedBack separates a defined environment without arguments from an unknown name, since
    // both have pattern 0. The built-in environments and the tags hand nothing back. Built-in
    // patterns are given in decimal here: 89 is 0131, and 18 is 022, two parenthesised arguments.
    struct Case {
        const char* name;
        std::uint32_t pattern;
        bool handedBack;
    } cases[] = {
        {"letter", 1, false},   {"alignat*", 1, false},     {"figure*", 3, false}, {"list", 9, false},     {"minipage", 11, false},
        {"picture", 18, false}, {"tabular*", 89, false},    {"three", 0113, true}, {"two", 011, true},     {"none", 0, true},
        {"zero", 0, true},      {"huge", 0111111111, true}, {"axiom", 3, true},    {"optional", 3, false}, {"plain", 0, false},
        {"unknown", 0, false},  {"tabular**", 0, false},
    };
    for (const Case& c : cases) {
        // The non-null start value is never dereferenced; it shows that the function itself writes
        // null when it has no definition to hand back.
        DictionaryValue* found = reinterpret_cast<DictionaryValue*>(1);
        EXPECT_EQ(EnvironmentArgPattern(c.name, Len(c.name), &found), c.pattern) << c.name;
        EXPECT_EQ(found != nullptr, c.handedBack) << c.name;
    }
}

TEST_F(EnvironmentPatternTest, WithoutDictionaryOnlyBuiltIns)
{
    DefineEnvironment("three", EnvironmentDefinition::kSortEnvironment, "[3]", "[x]");
    // Freeing after defining proves that the definition goes with the dictionary, while table is
    // still answered from the built-in list. TearDown frees once more, so the call has to work
    // when nothing is left.
    FreeReaderDefinitions();
    // Passing null as the last argument is allowed for a caller that wants only the pattern.
    EXPECT_EQ(EnvironmentArgPattern("three", 5, nullptr), 0u);
    EXPECT_EQ(EnvironmentArgPattern("table", 5, nullptr), 3u);
}

TEST_F(EnvironmentPatternTest, DictionaryKindsAndScopes)
{
    auto macro = std::make_unique<MacroRecord>();
    macro->argumentCount = 2;
    ASSERT_TRUE(dictionary_->Add("x", 1, DictionaryKind::kMacro, std::move(macro)));
    DefineTag("x", "");
    // Name and kind together identify an entry, so a macro and a tag can both be called x without
    // one replacing the other. kAny matches whatever the kind, but still needs the exact name.
    EXPECT_NE(dictionary_->Find("x", 1, DictionaryKind::kMacro), nullptr);
    EXPECT_NE(dictionary_->Find("x", 1, DictionaryKind::kTag), nullptr);
    EXPECT_NE(dictionary_->Find("x", 1, DictionaryKind::kAny), nullptr);
    EXPECT_EQ(dictionary_->Find("x", 1, DictionaryKind::kEnvironment), nullptr);
    EXPECT_EQ(dictionary_->Find("xy", 2, DictionaryKind::kAny), nullptr);

    // The mark divides what stays from what goes: RollBack removes y and scoped, which were added
    // after it under different kinds, and leaves the earlier macro x with its 2 arguments.
    const auto mark = dictionary_->Mark();
    auto inner = std::make_unique<MacroRecord>();
    inner->argumentCount = 5;
    ASSERT_TRUE(dictionary_->Add("y", 1, DictionaryKind::kMacro, std::move(inner)));
    DefineEnvironment("scoped", EnvironmentDefinition::kSortList, nullptr, nullptr);
    dictionary_->RollBack(mark);
    EXPECT_EQ(dictionary_->Find("y", 1, DictionaryKind::kMacro), nullptr);
    EXPECT_EQ(dictionary_->Find("scoped", 6, DictionaryKind::kEnvironment), nullptr);
    auto* kept = dynamic_cast<MacroRecord*>(dictionary_->Find("x", 1, DictionaryKind::kMacro));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->argumentCount, 2);

    // Replacing keeps one entry, with the new value.
    auto again = std::make_unique<MacroRecord>();
    again->argumentCount = 7;
    ASSERT_TRUE(dictionary_->Add("x", 1, DictionaryKind::kMacro, std::move(again)));
    EXPECT_EQ(dynamic_cast<MacroRecord*>(dictionary_->Find("x", 1, 2))->argumentCount, 7);
    // An entry needs a name and a definite kind. kAny serves as a wildcard in Find and is refused
    // as the kind of a stored entry.
    EXPECT_FALSE(dictionary_->Add("", 0, DictionaryKind::kMacro, std::make_unique<MacroRecord>()));
    EXPECT_FALSE(dictionary_->Add("z", 1, DictionaryKind::kAny, std::make_unique<MacroRecord>()));
}

TEST(EnvironmentDefinitionTest, ArgumentTexts)
{
    EnvironmentDefinition definition;
    EXPECT_EQ(definition.ArgumentText(0), nullptr);
    definition.SetArgument(1, "{Axiom}", 7);
    // The four slots, 0 to 3, are set independently, so filling slot 1 leaves slot 0 null. An
    // index outside them also reads as null, just like an unset slot.
    EXPECT_EQ(definition.ArgumentText(0), nullptr);
    // The text comes back null-terminated although it went in as a pointer and a length.
    EXPECT_STREQ(definition.ArgumentText(1), "{Axiom}");
    definition.SetArgument(4, "{x}", 3);  // beyond the four arguments: ignored
    EXPECT_EQ(definition.ArgumentText(4), nullptr);
    EXPECT_EQ(definition.ArgumentText(-1), nullptr);
}

}  // namespace
