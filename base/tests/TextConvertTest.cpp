/*
 * Checks conversions between text and numbers, bytes or wide characters, printf-like formatting
 * and texts loaded from resources. Formatting appears in two forms: FormatText takes C arguments,
 * for which FormatLengthEstimate gives a length, while FormatTextArgs splits one text into a
 * format and its fields and hands the fields to a set of converter functions. The pass-through
 * converters here show the contract those functions must keep. Resource tests share the app's
 * resource handle, so they set it before use and clear it afterwards.
 */
#include "TextConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AppResources.h"
#include "platform/core/Error.h"

namespace {

std::string S(const TextString& t) { return t.str(); }

TEST(TextConvert, NumbersToText)
{
    EXPECT_EQ(S(IntToText(-42)), "-42");
    EXPECT_EQ(S(UIntToText(4294967295u)), "4294967295");
    EXPECT_EQ(S(DoubleToText(0.5)), "0.5");
    EXPECT_EQ(S(DoubleToText(1e20)), "1e+20");
    EXPECT_EQ(S(CharToText('q')), "q");

    // The digits are a minimum, not a limit, and the prefix adds two places. Zero gets no "0x" but
    // keeps the width, so 4 digits with prefix give six zeros, as printf does with "#".
    struct Hex {
        unsigned value;
        int digits;
        bool prefix;
        const char* text;
    };
    const Hex hex[] = {
        {255, 4, false, "00ff"}, {255, 4, true, "0x00ff"},     {0, 4, true, "000000"},
        {0, 4, false, "0000"},   {0x12345, 2, false, "12345"}, {0xABCDEF01u, 8, true, "0xabcdef01"},
    };
    for (const Hex& h : hex) EXPECT_EQ(S(HexToText(h.value, h.digits, h.prefix)), h.text) << h.value;
}

TEST(TextConvert, RomanNumerals)
{
    struct Case {
        int value;
        bool upper;
        std::string text;
    };
    // Thousands are repeated M, so 60000 needs 60 letters. A numeral that does not fit gives an
    // empty text rather than a shortened one, which is also the result for INT_MIN.
    const Case cases[] = {
        {1994, false, "mcmxciv"},
        {1994, true, "MCMXCIV"},
        {-4, false, "-iv"},
        {0, true, ""},
        {3999, true, "MMMCMXCIX"},
        {388, true, "CCCLXXXVIII"},
        {49, false, "xlix"},
        {9, true, "IX"},
        {60000, true, std::string(60, 'M')},
        {100000, true, ""},  // longer than the numeral's room
        {INT_MIN, true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(S(IntToRoman(c.value, c.upper)), c.text) << c.value;
}

TEST(TextConvert, LetterNumbering)
{
    struct Case {
        int value;
        bool upper;
        std::string text;
    };
    // The letter is (n - 1) % 26 and it is repeated (n - 1) / 26 + 1 times, so 28 is "bb", not
    // "ab". For INT_MIN the magnitude is 2147483648, one more than an int can hold; 2147483647 %
    // 26 = 23 gives x, and the count is cut to 100.
    const Case cases[] = {
        {1, false, "a"},
        {26, false, "z"},
        {27, false, "aa"},
        {28, false, "bb"},
        {52, false, "zz"},
        {53, false, "aaa"},
        {-1, true, "-A"},
        {0, false, ""},
        {2601, false, std::string(100, 'a')},  // 101 letters, capped at 100
        {INT_MIN, false, "-" + std::string(100, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(S(IntToLetters(c.value, c.upper)), c.text) << c.value;
}

TEST(TextConvert, DigitsInAnyBase)
{
    struct Case {
        int value, base;
        const char* alphabet;
        int width;
        bool pad;
        const char* text;
    };
    // Without an alphabet the digits run 0-9, A-Z, a-z, so 35 is Z and 61 is z. The width matters
    // only with padding, where it also cuts: 0x12345 in 3 places is "345". With "xy" base 10
    // becomes 2, and 7 is 111, written "yyy". A base of zero or less gives an empty text.
    const Case cases[] = {
        {35, 36, nullptr, 2, true, "0Z"},       {0, 62, nullptr, 0, false, "0"},       {-61, 62, nullptr, 0, false, "-z"},
        {61, 100, nullptr, 0, false, "z"},  // base cut to 62
        {255, 16, nullptr, 0, false, "FF"},     {255, 16, nullptr, 6, true, "0000FF"}, {255, 16, nullptr, 6, false, "FF"},
        {0x12345, 16, nullptr, 3, true, "345"},  // lowest digits kept
        {5, 2, "ab", 0, false, "bab"},          {7, 10, "xy", 0, false, "yyy"},  // base cut to the alphabet
        {5, 0, nullptr, 0, false, ""},          {5, -3, nullptr, 0, false, ""},        {INT_MIN, 16, nullptr, 0, false, "-80000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(IntToDigits(c.value, c.base, c.alphabet, c.width, c.pad)), c.text) << c.value << "/" << c.base;
    }
    // Base 1 never runs out of digits: the field of 32 bounds it.
    EXPECT_EQ(S(IntToDigits(3, 1)), std::string(32, '0'));
}

TEST(TextConvert, TextToNumbers)
{
    struct Int {
        const char* text;
        int value;
    };
    // Text before the number is skipped, but a sign not followed by a digit ends the search with
    // 0, as in "x-y5". Values beyond the range of int stop at its limits.
    const Int ints[] = {
        {"abc-12", -12}, {"  +7x", 7}, {"none", 0}, {"", 0}, {nullptr, 0}, {"x-y5", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const Int& c : ints) EXPECT_EQ(TextToInt(c.text), c.value) << (c.text ? c.text : "null");

    // A "0x" is looked for first, so the a and e of "value" do not count. Without it the first hex
    // digit starts the number: in "id=Beef" that is the d, giving 13. Long numbers keep their low
    // 32 bits instead of stopping at a limit.
    const Int hex[] = {
        {"value 0x1F,", 31},         {"ff", 255},  {"xyz", 0}, {"0x", 0}, {"=Beef!", 0xBEEF}, {"id=Beef", 13},
        {"0x123456789", 0x23456789}, {nullptr, 0},
    };
    for (const Int& c : hex) EXPECT_EQ(HexTextToInt(c.text), c.value) << (c.text ? c.text : "null");

    EXPECT_EQ(TextToIntAuto("id 0x10"), 16);
    // Without "0x" the text is read as decimal; a hex reading would have stopped at the d of "id".
    EXPECT_EQ(TextToIntAuto("id 10"), 10);
    EXPECT_DOUBLE_EQ(TextToDouble("x=.5"), 0.5);
    EXPECT_DOUBLE_EQ(TextToDouble("w -2.5e3"), -2500.0);
    EXPECT_DOUBLE_EQ(TextToDouble("none"), 0.0);
}

TEST(TextConvert, HexBytes)
{
    EXPECT_EQ(HexPairToByte('a', 'F'), 0xAF);
    EXPECT_EQ(HexPairToByte('0', '9'), 0x09);
    EXPECT_EQ(S(ByteToHex(0x0A)), "0A");
    // The length is passed because the text contains a zero byte, which a plain C string would end
    // at.
    const TextString bytes("A\0\xff", 3);
    EXPECT_EQ(S(TextToHex(bytes)), "4100FF");
    const TextString back = HexToTextBytes(TextString("4100ffE"));  // last single digit ignored
    EXPECT_EQ(back.GetLength(), 3);
    EXPECT_EQ(std::string(back.c_str(), 3), std::string("A\0\xff", 3));
    EXPECT_TRUE(HexToTextBytes(TextString()).IsEmpty());
}

// FormatLengthEstimate takes a va_list, so this wrapper turns ordinary arguments into one and
// closes it in the same function, as the language demands.
int Estimate(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = FormatLengthEstimate(format, args);
    va_end(args);
    return n;
}

// A number counts at least 32, or width plus precision if that is more: "%10.30d" gives 40. The
// "#" flag adds 2. A string counts its length, cut by the precision and raised to the width, but
// at least 1; "%n" adds nothing.
TEST(TextConvert, FormatLengthEstimate)
{
    EXPECT_EQ(Estimate("abc"), 3);
    EXPECT_EQ(Estimate("100%%"), 4);
    EXPECT_EQ(Estimate("%d", 5), 32);
    EXPECT_EQ(Estimate("%40d", 5), 40);
    EXPECT_EQ(Estimate("%10.30d", 5), 40);
    EXPECT_EQ(Estimate("%#x", 5u), 34);
    EXPECT_EQ(Estimate("%*d", 50, 5), 50);
    EXPECT_EQ(Estimate("%f", 1.0), 32);
    EXPECT_EQ(Estimate("%s", "hello"), 5);
    EXPECT_EQ(Estimate("%s", ""), 1);
    EXPECT_EQ(Estimate("%8s", "ab"), 8);
    EXPECT_EQ(Estimate("%.2s", "hello"), 2);
    EXPECT_EQ(Estimate("%c", 'x'), 2);
    EXPECT_EQ(Estimate("%d%n", 5, static_cast<int*>(nullptr)), 32);
    // Arguments are taken with their own sizes, so later strings are read right.
    EXPECT_EQ(Estimate("%lld %Lf %s", 1LL, 1.0L, "abcd"), 32 + 1 + 32 + 1 + 4);
    EXPECT_EQ(Estimate(nullptr), 0);
}

TEST(TextConvert, FormatNeverOverflowsItsRoom)
{
    EXPECT_EQ(S(FormatText("%d-%s-%c", 7, "ab", 'z')), "7-ab-z");
    // Longer than the estimate: a huge "%f", and a width beyond the precision.
    const TextString big = FormatText("%f", 1e300);
    // 1e300 has 301 digits before the point, then the point and six decimals: 308 characters where
    // the estimate says 32. FormatText must therefore not rely on the estimate alone.
    EXPECT_EQ(big.GetLength(), 301 + 7);
    EXPECT_EQ(S(FormatText("[%10.3s]", "abcdef")), "[       abc]");
    const std::string longText(5000, 'q');
    EXPECT_EQ(S(FormatText("<%s>", longText.c_str())), "<" + longText + ">");
    // The length is taken up to the first zero.
    const TextString withZero = FormatText("ab%cde", 0);
    EXPECT_EQ(withZero.GetLength(), 2);
}

TEST(TextConvert, Tokenizer)
{
    // A delimiter at either end makes no empty token, but two in a row do. Blanks around a token
    // are removed.
    const TextString source("|a| b ||c|");
    TextTokenizer tokenizer(source, '|');
    std::vector<std::string> tokens;
    TextString token("x");
    while (tokenizer.Next(token)) tokens.push_back(S(token));
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "", "c"}));
    // The failing call empties the token, so the last "c" does not linger, and later calls keep
    // failing.
    EXPECT_TRUE(token.IsEmpty());
    EXPECT_FALSE(tokenizer.Next(token));

    const TextString empty;
    TextTokenizer none(empty, '|');
    EXPECT_FALSE(none.Next(token));

    struct Field {
        const char* source;
        int index;
        const char* text;
    };
    // Fields are counted as the tokenizer counts them: a leading delimiter is skipped, so in "|x|
    // y " index 1 is "y". An index outside the text gives an empty result, the same as an empty
    // field.
    const Field fields[] = {
        {"a|b|", 2, ""}, {"a|b|", 3, ""}, {"a|b|", 1, "b"}, {"|x| y ", 1, "y"}, {"a", -1, ""}, {"", 0, ""},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(S(GetDelimitedField(TextString(f.source), f.index, '|')), f.text) << f.source << " " << f.index;
    }
}

TEST(TextConvert, SmallTextFunctions)
{
    struct Strip {
        const char* in;
        const char* out;
    };
    // The brackets go only as a pair; a single one stays, even when it is the whole text. Outer
    // blanks are removed either way.
    const Strip strips[] = {{"  <list> ", "list"}, {"<>", ""}, {"<a", "<a"}, {"a>", "a>"}, {" x ", "x"}, {"<", "<"}};
    for (const Strip& s : strips) {
        TextString t(s.in);
        StripAngleBrackets(t);
        EXPECT_EQ(S(t), s.out) << s.in;
    }

    // A buffer exactly the text's length has no room for the zero: replaced.
    // (Under AddressSanitizer a write of the zero into the old buffer fails.)
    char* buffer = new char[5];
    CopyTextToBuffer(TextString("abcde"), buffer, 5);
    EXPECT_STREQ(buffer, "abcde");
    char* before = buffer;
    // The replacement holds five letters and a zero, so size 6 is now correct and the pointer must
    // stay the same. The caller owns the new buffer and frees it with delete[].
    CopyTextToBuffer(TextString("xy"), buffer, 6);
    EXPECT_EQ(buffer, before);
    EXPECT_STREQ(buffer, "xy");
    delete[] buffer;

    const TextString t("txt");
    EXPECT_STREQ(TextOf(&t), "txt");
    EXPECT_EQ(TextOf(nullptr), nullptr);
}

// Converters that pass the fields through.
void StringConv(char* buffer, int* length, const TextString& field, uintptr_t)
{
    if (!buffer) {
        *length = field.GetLength();
        return;
    }
    std::snprintf(buffer, static_cast<size_t>(*length), "%s", field.c_str());
}
void IntConv(int32_t* v, const TextString& field, uintptr_t) { *v = TextToInt(field); }
// Accepts decimal and "0x" fields, unlike the signed converter.
void UIntConv(uint32_t* v, const TextString& field, uintptr_t) { *v = static_cast<uint32_t>(TextToIntAuto(field)); }
void CharConv(char* v, const TextString& field, uintptr_t) { *v = field[0]; }
void DoubleConv(double* v, const TextString& field, uintptr_t) { *v = TextToDouble(field); }
void PointerConv(void** v, const TextString&, uintptr_t) { *v = nullptr; }
// Reads a character number, not a character. This tells the two paths apart: "%lc" with 65 gives A
// through this function, while "%C" with "three" gives t through CharConv.
void WideConv(char16_t* v, const TextString& field, uintptr_t) { *v = static_cast<char16_t>(TextToInt(field)); }

const FormatArgConverters kPassThrough = {'|', StringConv, IntConv, UIntConv, CharConv, DoubleConv, PointerConv, WideConv, 0};

TEST(TextConvert, FormatTextArgs)
{
    struct Case {
        const char* args;
        const char* text;
    };
    // The text before the first delimiter is the format, trimmed, and the rest are fields taken in
    // order; a "*" uses up a field of its own. An empty field counts as zero and the scan goes on,
    // but a field that is not there gives one empty value and ends it, so "%s then %d %s|a" keeps
    // its last "%s" as written.
    const Case cases[] = {
        {"%s has %d items|<list>|3", "list has 3 items"},
        {" %x-%X-%u-%o |255|255|7|8", "ff-FF-7-10"},
        {"[%5.1f] [%c] [%-4s]|3.14159|xyz|ab", "[  3.1] [x] [ab  ]"},
        {"%*d|5|42", "   42"},
        {"%.*f|2|1.23456", "1.23"},
        {"%hs %S %C|one|two|three", "one two t"},
        {"%lc|65", "A"},
        {"plain %% text", "plain %% text"},  // no conversion: unchanged
        {"%d%% done|50", "50%% done"},  // the rest stays as written
        {"100%% %d|5", "100% 5"},  // formatted with the piece
        {"%ld and %d|9", "%ld and 9"},  // not a conversion here
        {"%s and %s|a", "a and "},  // no field: empty value, scan stops
        {"%s then %d %s|a", "a then 0 %s"},
        {"%d, %d| |7", "0, 7"},  // empty field: zero value
        {"a%nb|ignored", "ab"},
        {"%q %d|4", "%q 4"},
    };
    for (const Case& c : cases) {
        // The result is appended, so the text already in the target must survive.
        TextString target("> ");
        FormatTextArgs(kPassThrough, target, TextString(c.args));
        EXPECT_EQ(S(target), std::string("> ") + c.text) << c.args;
    }
    // Values missing from the argument text come from the extra arguments.
    TextString target;
    // The 2 is the number of extra arguments. The first field is empty and takes "key", the second
    // has its own 4, and the third does not exist and takes "spare".
    FormatTextArgs(kPassThrough, target, TextString("%s=%d (%s)|| 4"), 2, "key", "spare");
    EXPECT_EQ(S(target), "key=4 (spare)");
    // Other delimiters, and the user data handed to every converter.
    FormatArgConverters semi = kPassThrough;
    semi.delimiter = ';';
    semi.userData = 77;
    // Static because the converter is a plain function pointer: only a lambda without captures
    // converts to one.
    static uintptr_t seen = 0;
    semi.intConverter = [](int32_t* v, const TextString& field, uintptr_t user) {
        seen = user;
        *v = TextToInt(field);
    };
    TextString out;
    // With ";" as the delimiter the "|" is ordinary format text.
    FormatTextArgs(semi, out, TextString("%d|%d;1;2"));
    EXPECT_EQ(S(out), "1|2");
    EXPECT_EQ(seen, 77u);
}

TEST(TextConvert, FillSizedTextTakesTheLengthOfTheText)
{
    TextString target("a much longer old text");
    FillSizedText(StringConv, target, TextString("new"), 0);
    // Neither the longer old text nor the room for the closing zero may show in the length.
    EXPECT_EQ(S(target), "new");
    EXPECT_EQ(target.GetLength(), 3);
    // Without a converter the target is emptied, not left as it was.
    FillSizedText(nullptr, target, TextString("x"), 0);
    EXPECT_TRUE(target.IsEmpty());
}

TEST(TextConvert, WideCompareAndFolding)
{
    EXPECT_EQ(FoldWideUpper(u'a'), u'A');
    EXPECT_EQ(FoldWideUpper(255), 376);
    EXPECT_EQ(FoldWideUpper(378), 377);
    // The division sign lies among the accented small letters, whose capitals are 32 lower.
    // Without the exception it would turn into the multiplication sign.
    EXPECT_EQ(FoldWideUpper(247), 247);  // division sign
    EXPECT_EQ(FoldWideUpper(0xE9), 0xC9);
    EXPECT_EQ(FoldWideUpper(0x101), 0x100);  // a with macron
    EXPECT_EQ(FoldWideUpper(0x142), 0x141);  // l with stroke
    EXPECT_EQ(FoldWideUpper(0x153), 0x152);  // oe
    EXPECT_EQ(FoldWideUpper(0x100), 0x100);
    EXPECT_EQ(FoldWideUpper(0x4E2D), 0x4E2D);

    const char16_t a[] = {u'a', 255, 0};
    const char16_t b[] = {u'A', 376, 0};
    EXPECT_EQ(WideCompareNoCase(a, b, 10), 0);
    // Results are -1, 0 or 1, not differences: 97 against 65 gives 1.
    EXPECT_EQ(WideCompare(a, b, 10), 1);
    EXPECT_EQ(WideCompare(u"abc", u"abd", 2), 0);
    EXPECT_EQ(WideCompare(u"abc", u"abd", 3), -1);
    // The limit of 100 is far beyond both literals, so reading past the common zero would leave
    // their memory.
    EXPECT_EQ(WideCompare(u"ab", u"ab", 100), 0);  // stops at the common zero
    const char16_t high[] = {0xFFFF, 0};
    EXPECT_EQ(WideCompare(high, u"a", 1), 1);  // units compare unsigned
    // Null is accepted and sorts below a text.
    EXPECT_EQ(WideCompare(u"a", nullptr, 5), 1);
}

TEST(TextConvert, CodePages)
{
    char16_t out[8] = {};
    EXPECT_EQ(MultiByteToWide("\xE9t\xE9", 3, out, 8, 1252), 3);
    EXPECT_EQ(out[0], 0xE9);
    // Two bytes of code page 932 form one character, so the result counts wide units, not bytes.
    EXPECT_EQ(MultiByteToWide("\x93\xFA", 2, out, 8, 932), 1);
    EXPECT_EQ(out[0], 0x65E5);
    EXPECT_TRUE(IsDbcsCodePage(949));
    EXPECT_FALSE(IsDbcsCodePage(1252));
    EXPECT_TRUE(IsValidCodePageId(1250));
    EXPECT_FALSE(IsValidCodePageId(2));
    EXPECT_TRUE(IsLeadByte(0x81, 936));
    EXPECT_FALSE(IsLeadByte(0x41, 936));
}

TEST(TextConvert, SystemErrorText)
{
    // Code 0 means the thread's last error, so that must be cleared first for an empty answer.
    lwp::SetLastError(0);
    EXPECT_TRUE(SystemErrorText(0).IsEmpty());
    const TextString notFound = SystemErrorText(lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(notFound.IsEmpty());
    lwp::SetLastError(lwp::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(S(SystemErrorText(0)), S(notFound));
    EXPECT_TRUE(SystemErrorText(0x7FFFFFF0u).IsEmpty());
}

class ResTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lengths are picked around the loader's limits: 300 exceeds a first buffer of 256,
        // 254 lies just below it, and 20000 exceeds 16384.
        std::vector<unsigned char> long300(300, 'L');
        std::vector<unsigned char> huge(20000, 'H');
        std::vector<unsigned char> edge(254, 'E');
        const std::string format = "%d of %s";
        module_ = lwp::LoadResourceModuleBytes(lwp::BuildBundle({
            {lwp::kResTypeString, 1, long300},
            {lwp::kResTypeString, 2, huge},
            {lwp::kResTypeString, 3, edge},
            {lwp::kResTypeString, 4, std::vector<unsigned char>(format.begin(), format.end())},
            {lwp::kResTypeString, 5, {}},
        }));
        ASSERT_TRUE(module_);
        SetAppResourceHandle(module_.get());
    }
    // Runs before the fixture's members are destroyed, so the handle is cleared while module_
    // still exists.
    void TearDown() override { SetAppResourceHandle(nullptr); }
    std::unique_ptr<lwp::ResModule> module_;
};

TEST_F(ResTextTest, LoadResTextGrowsItsBuffer)
{
    TextString text;
    EXPECT_TRUE(LoadResText(text, 1));
    EXPECT_EQ(S(text), std::string(300, 'L'));
    EXPECT_TRUE(LoadResText(text, 3));  // within 2 of 256: loaded again with 512
    EXPECT_EQ(S(text), std::string(254, 'E'));
    EXPECT_TRUE(LoadResText(text, 2));
    EXPECT_EQ(text.GetLength(), 20000);
    // An empty resource is reported like a missing one: false, with the text cleared.
    EXPECT_FALSE(LoadResText(text, 5));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(LoadResText(text, 99));
    EXPECT_EQ(S(GetResText(1)), std::string(300, 'L'));
    EXPECT_TRUE(GetResText(99).IsEmpty());
}

TEST_F(ResTextTest, LoadResTextFromStopsAt16384)
{
    TextString text;
    EXPECT_TRUE(LoadResTextFrom(text, 1, module_.get()));
    EXPECT_EQ(text.GetLength(), 300);
    EXPECT_TRUE(LoadResTextFrom(text, 3, module_.get()));
    EXPECT_EQ(text.GetLength(), 254);
    text = "old";
    EXPECT_FALSE(LoadResTextFrom(text, 2, module_.get()));
    EXPECT_TRUE(text.IsEmpty());
    // A null module is a failure here; the app's handle, which does hold text 1, is not used in
    // its place.
    EXPECT_FALSE(LoadResTextFrom(text, 1, nullptr));
}

TEST_F(ResTextTest, FormatResText)
{
    EXPECT_EQ(S(FormatResText(4, 3, "five")), "3 of five");
    // A missing format gives an empty text, and the arguments are ignored.
    EXPECT_TRUE(FormatResText(99, 3).IsEmpty());
}

// The texts of the built English module.
TEST(AppResources, BuiltModuleHasTheAlerts)
{
    // Forces the built module to be looked up, whatever handle an earlier test left.
    SetAppResourceHandle(nullptr);
    ASSERT_NE(GetAppResourceHandle(), nullptr);
    for (unsigned id : {5016u, 5021u, 5022u, 5023u, 5026u, 5027u, 5035u, 5036u, 5040u}) { EXPECT_FALSE(GetResText(id).IsEmpty()) << id; }
    // A language without a module falls back to the one without language.
    lwp::ModuleHandle fallback = LoadAppResources("XYZ");
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback->GetPath().find("lwz550nores.lwres"), std::string::npos);
    // LoadAppResources also installs what it loads as the app's handle, which is why the test
    // clears it at the end.
    EXPECT_EQ(GetAppResourceHandle(), fallback);
    // A language id that is not part of a plain file name is not looked for.
    lwp::ModuleHandle odd = LoadAppResources("/../x");
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->GetPath().find("lwz550nores.lwres"), std::string::npos);
    SetAppResourceHandle(nullptr);
}

}  // namespace
