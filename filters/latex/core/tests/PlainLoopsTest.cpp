#include "PlainLoops.h"

#include <gtest/gtest.h>

TEST(PlainLoops, ALoopOverAWrittenListPrintsItsBodyPerItem)
{
    const struct {
        const char* tex;
        const char* written;
    } cases[] = {
        // One path per item, two variables, the blanks after a variable
        // going with it as TeX skips them.
        {"\\foreach \\a/\\b in {north/above, south east/below}\n  \\draw (s.\\a) node[\\b] {(s.\\a )};",
         "\\draw (s.north) node[above] {(s.north)};\n\\draw (s.south east) node[below] {(s.south east)};"},
        // A group as the body; a comma ending the list; an item in braces.
        {"\\foreach \\x in {a,{b,c},} {[\\x]}", "{[a]}{[b,c]}"},
        // A loop inside a loop.
        {"\\foreach \\x in {1,2} \\foreach \\y in {a,b} {\\x\\y}", "{1a}{1b}{2a}{2b}"},
        // A variable that is only the start of a longer word stays.
        {"\\foreach \\x in {1} {\\xx\\x}", "{\\xx1}"},
        // Left to TeX: options, a range, a list in a macro, parts that do
        // not match the variables, a body that does not end.
        {"\\foreach \\x [count=\\i] in {a,b} {\\i}", "\\foreach \\x [count=\\i] in {a,b} {\\i}"},
        {"\\foreach \\x in {1,...,9} {\\x}", "\\foreach \\x in {1,...,9} {\\x}"},
        {"\\foreach \\x in \\list {\\x}", "\\foreach \\x in \\list {\\x}"},
        {"\\foreach \\a/\\b in {a/b/c} {\\a}", "\\foreach \\a/\\b in {a/b/c} {\\a}"},
        {"\\foreach \\x in {a,b} \\draw (\\x)", "\\foreach \\x in {a,b} \\draw (\\x)"},
        {"\\foreach \\x in {a,b} {\\x", "\\foreach \\x in {a,b} {\\x"},
        // Verbatim text is characters: a loop shown in a listing stays.
        {"\\QTv{25}{\\foreach \\x in {a,b} {\\x}} \\verb|\\foreach \\x in {c} {\\x}|",
         "\\QTv{25}{\\foreach \\x in {a,b} {\\x}} \\verb|\\foreach \\x in {c} {\\x}|"},
    };
    for (const auto& c : cases) {
        std::string tex = c.tex;
        filtercore::WriteOutPlainLoops(tex);
        EXPECT_EQ(tex, c.written) << c.tex;
    }
}

TEST(PlainLoops, ALoopWrittenOutPastTheBoundStaysAsWritten)
{
    // Three loops of 100 items each inside one another: a million copies.
    std::string list;
    for (int i = 0; i < 100; ++i) list += (i ? "," : "") + std::to_string(i);
    const std::string tex = "\\foreach \\a in {" + list + "} \\foreach \\b in {" + list + "} \\foreach \\c in {" + list + "} {\\a\\b\\c}";
    std::string written = tex;
    filtercore::WriteOutPlainLoops(written);
    EXPECT_LT(written.size(), 2u << 20);
    EXPECT_NE(written.find("\\foreach"), std::string::npos);
}
