// The one UTF-8 encoder of every component.
#include "Utf8Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Text, EachLengthAndBeyondUnicode)
{
    const struct {
        char32_t c;
        const char* bytes;
    } cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1D400, "\xF0\x9D\x90\x80"},  // a letter beyond the first plane takes four bytes
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8text::Of(c.c), c.bytes) << static_cast<unsigned long>(c.c);
        std::string out = "x";
        utf8text::Append(out, c.c);
        EXPECT_EQ(out, std::string("x") + c.bytes);
    }
}

}  // namespace
