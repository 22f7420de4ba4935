#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PackageArithmetic.h"

namespace {

using filtercore::CountTimesDecimal;
using filtercore::FixedPointOperation;

// Each answer is what pdflatex's fp and calc wrote for the same call
// (\typeout of the result macro or the counter).
TEST(PackageArithmetic, FixedPointAsFpWritesIt)
{
    const struct {
        const char* operation;
        const char* first;
        const char* second;
        const char* result;  // nullptr: fp stops with an error
    } cases[] = {
        {"mul", "100", "1818.00", "181800.000000000000000000"},
        {"mul", "2181600", "0.01", "21816.000000000000000000"},
        {"mul", "123456789.123", "1000", "123456789123.000000000000000000"},
        {"mul", "-1.5", " 2 ", "-3.000000000000000000"},
        {"add", "1.5", "-3", "-1.500000000000000000"},
        {"sub", "1", "0.25", "0.750000000000000000"},
        {"div", "1", "3", "0.333333333333333333"},
        {"div", "-2", "3", "-0.666666666666666666"},
        {"div", "2", "0.3", "6.666666666666666666"},
        {"div", "1", "0", nullptr},
        {"trunc", "181800.000000000000000000", "2", "181800.00"},
        {"trunc", "-2.345", "1", "-2.3"},
        {"trunc", "5", "0", "5"},
        {"round", "2.345", "2", "2.35"},
        {"round", "-2.345", "1", "-2.3"},
        {"round", "0.005", "2", "0.01"},
        {"round", "1.5", "x", nullptr},
        {"clip", "1.500", "", "1.5"},
        {"clip", "-0.000", "", "0"},
        {"mul", "1.2.3", "2", nullptr},
        {"add", "", "2", nullptr},
        {"mul", "1000000000000000", "1", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> got = FixedPointOperation(c.operation, c.first, c.second);
        if (c.result == nullptr) {
            EXPECT_FALSE(got) << c.operation << " " << c.first << " " << c.second << " gave " << got.value_or("");
        } else {
            EXPECT_EQ(got.value_or("(none)"), c.result) << c.operation << " " << c.first << " " << c.second;
        }
    }
}

TEST(PackageArithmetic, ACountScaledByADecimalAsTeXScalesIt)
{
    const struct {
        long count;
        const char* factor;
        std::optional<long> result;
    } cases[] = {
        {1, "181800.000000000000000000", 181800},
        {181800, "12", 2181600},
        {2181600, "19", 41450400},
        // The fraction is rounded to 1/65536 and the product cut: 7.7 is 7.
        {7, "1.1", 7},
        {-7, "1.1", -7},
        {7, "-1.1", -7},
        {1000, "0.5", 500},
        {3, "0,5", 1},
        // Past TeX's largest length.
        {2000000, "1000", std::nullopt},
        {1, "one", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CountTimesDecimal(c.count, c.factor), c.result) << c.count << " * " << c.factor;
}

}  // namespace
