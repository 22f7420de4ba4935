// The engine host's text-level Maple reading and writing.
#include <gtest/gtest.h>

#include "platform/standins/maple/host/MapleText.h"

using namespace lw::enginehost;

TEST(MapleText, SplitsStatementsAtTheirTerminators) {
    const auto s = SplitStatements("a:=1: f:=proc(x) local y; y:=x; y end proc; `a;b`; g(x::integer);");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].text, "a:=1");
    EXPECT_FALSE(s[0].showResult);
    EXPECT_EQ(s[1].text, "f:=proc(x) local y; y:=x; y end proc");
    EXPECT_TRUE(s[1].showResult);
    EXPECT_EQ(s[2].text, "`a;b`");
    EXPECT_EQ(s[3].text, "g(x::integer)");
}
