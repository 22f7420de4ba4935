// Result codes, value types and the text, date and currency conversions.
#include <gtest/gtest.h>

#include "platform/automation/ComValues.h"

using namespace lwp::automation;

TEST(ComValues, ResultCodesReduceToTheCallersCodes)
{
    // The connection codes form no single range: 19 and 22 are not among them, though 18 and 23
    // are.
    const struct {
        std::uint32_t result;
        int code;
        bool connection;
    } cases[] = {
        {0, 0, false},
        {1, 24, false} /* S_FALSE is not listed */,
        {0x80070057u, 1, false},
        {0x8002000Bu, 4, false},
        {0x80004002u, 7, true},
        {0x80020003u, 9, false},
        {0x80004005u, 13, true},
        {0x80040005u, 13, true},
        {0x800706BAu, 14, true},
        {0x800706BFu, 17, true},
        {0x80040170u, 18, true},
        {0x800706B5u, 19, false},
        {0x00040171u, 22, false},
        {0x80010105u, 23, true},
        {0x80020005u, 24, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        const int code = HResultToErrorCode(static_cast<HResult>(c.result));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(IsConnectionError(code), c.connection);
    }
    EXPECT_TRUE(IsConnectionError(6));
}

TEST(ComValues, ValueTypesMapToAutomationTypes)
{
    // 0x400C is ByRef with Variant (0x4000 | 12), while 15 and 17 give the bare ByRef bit. The
    // last three rows, 0, 1 and 18, map to Empty.
    const struct {
        int valueType;
        std::uint16_t vt;
    } cases[] = {
        {2, 2},       {3, 3},       {6, 6},       {8, 8},   {9, 8}, {10, 9}, {12, 11},
        {13, 0x400C}, {15, 0x4000}, {17, 0x4000}, {16, 17}, {0, 0}, {1, 0},  {18, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VariantTypeForValueType(c.valueType), c.vt) << c.valueType;
}

TEST(ComValues, TextsRoundTripThroughTheCodePage)
{
    SetConversionCodePage(1252);
    std::u16string wide;
    // Byte 0x80 is the euro sign in code page 1252 but a control character in Latin-1, so a
    // conversion that merely widened bytes would fail here.
    ASSERT_TRUE(TextToWide("caf\xE9 \x80", wide));
    EXPECT_EQ(wide, u"caf\u00E9 \u20AC");
    EXPECT_EQ(WideToText(wide), "caf\xE9 \x80");
    EXPECT_EQ(WideToText(u""), "");
    std::u16string bstr;
    EXPECT_EQ(BstrFromText("", bstr), 0);
    EXPECT_TRUE(bstr.empty());
    // The code page is shared by the whole process, so the ANSI one is put back for later tests.
    SetConversionCodePage(0);
}

TEST(ComValues, ClassIdsParseOnlyInRegistryForm)
{
    ClassId id;
    ASSERT_TRUE(ParseClassId("{0123ABCD-4567-89ab-cdef-0123456789A0}", id));
    EXPECT_EQ(id.bytes[0], 0x01);
    EXPECT_EQ(id.bytes[3], 0xCD);
    EXPECT_EQ(id.bytes[15], 0xA0);
    // The fourth text lacks a dash but has the right total of 38 characters, so its length alone
    // cannot refuse it. The id still holds the good parse at first, so the null check shows that a
    // refusal clears it.
    for (const char* bad : {"", "0123ABCD-4567-89ab-cdef-0123456789A0", "{0123ABCD-4567-89ab-cdef-0123456789AG}",
                            "{0123ABCD4567-89ab-cdef-0123456789A0a}", "{0123ABCD-4567-89ab-cdef-0123456789A}"}) {
        EXPECT_FALSE(ParseClassId(bad, id)) << bad;
        EXPECT_TRUE(id.IsNull());
    }
}

TEST(ComValues, DatesAndStampsConvertBothWays)
{
    double date = 0;
    VariantDateFromStamp(0, date);
    EXPECT_DOUBLE_EQ(date, 25569.0);
    // A negative date counts whole days backwards but its fraction still forwards: -1.25 is 29
    // December 1899 at 06:00, one day before the start plus 21600 seconds. The start itself is
    // 25569 days of 86400 seconds before 1970.
    const struct {
        double date;
        std::int64_t stamp;
    } cases[] = {
        {25569.5, 43200},
        {0.0, -2209161600},
        {-1.25, -2209161600 - 86400 + 21600},
        {45000.75, 1678903200} /* 15 March 2023, 18:00 */,
    };
    for (const auto& c : cases) {
        std::int64_t stamp = 0;
        StampFromVariantDate(c.date, stamp);
        EXPECT_EQ(stamp, c.stamp) << c.date;
    }
}

TEST(ComValues, CurrencyTexts)
{
    // 1.23456 is 12345.6 units and rounds to 12346; -0.0001 keeps its sign although its whole part
    // is zero.
    const struct {
        const char* text;
        int result;
        std::int64_t value;
        const char* back;
    } cases[] = {
        {"12.5", 0, 125000, "12.5"}, {"-0.0001", 0, -1, "-0.0001"}, {" 3 ", 0, 30000, "3"}, {"1.23456", 0, 12346, "1.2346"},
        {"abc", 1, 0, nullptr},      {"1.2.3", 1, 0, nullptr},      {"", 1, 0, nullptr},    {"99999999999999999999", 1, 0, nullptr},
    };
    for (const auto& c : cases) {
        std::int64_t value = 0;
        ASSERT_EQ(CurrencyFromText(c.text, value), c.result) << c.text;
        if (c.result) continue;
        EXPECT_EQ(value, c.value) << c.text;
        std::string text;
        EXPECT_EQ(TextFromCurrency(value, text), 0);
        EXPECT_EQ(text, c.back);
    }
}

TEST(ComValues, ArraysTakeIndicesLastDimensionFirstAndRefuseThoseOutside)
{
    EXPECT_EQ(SafeArray::Create(VarType::I4, {}), nullptr);
    EXPECT_EQ(SafeArray::Create(VarType::I4, {{-1, 0}}), nullptr);
    // 2^13 times 2^13 is 2^26 elements, over the limit of 2^24.
    EXPECT_EQ(SafeArray::Create(VarType::I4, {{1 << 13, 0}, {1 << 13, 0}}), nullptr);
    // Two rows (first index 1 or 2) of three columns (0 to 2).
    auto array = SafeArray::Create(VarType::I4, {{2, 1}, {3, 0}});
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->elements.size(), 6u);
    // Row 1 is the first row, so the place is (1 - 1) * 3 + 2 = 2; the next put lands at (2 - 1) *
    // 3 + 0 = 3.
    EXPECT_EQ(array->PutElement({2, 1}, Variant::I4(7)), hr::kOk);  // row 1, column 2
    EXPECT_EQ(array->elements[2].integer, 7);
    EXPECT_EQ(array->PutElement({0, 2}, Variant::R8(8.4)), hr::kOk);  // row 2, column 0: changed to I4
    EXPECT_EQ(array->elements[3].type, VarType::I4);
    EXPECT_EQ(array->elements[3].integer, 8);
    Variant read;
    EXPECT_EQ(array->GetElement({2, 1}, read), hr::kOk);
    EXPECT_EQ(read.integer, 7);
    // Row 0 lies below the lower bound of 1, column 3 and row 3 just past the ends; the last two
    // lists have too few and too many indices.
    const std::vector<std::int32_t> outside[] = {{0, 0}, {3, 1}, {0, 3}, {-1, 1}, {0}, {0, 1, 1}};
    for (const auto& indices : outside) {
        EXPECT_EQ(array->PutElement(indices, Variant::I4(1)), hr::kBadIndex);
        EXPECT_EQ(array->GetElement(indices, read), hr::kBadIndex);
    }
    EXPECT_EQ(array->PutElement({0, 1}, Variant::Bstr(u"x")), hr::kTypeMismatch);
}
