/*
 * Pins down the behaviour of a growable string: its text, its stored length, its capacity and
 * whether it uses the one shared empty text. The tests are independent and build their own
 * strings, several of them from tables of calls and expected results. Capacity is checked as
 * closely as content, because callers may write straight into the buffer between GetBuffer and
 * ReleaseBuffer.
 */
#include "TextString.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TextString, EmptyStringsShareOneTextAndAllocateNothing)
{
    TextString a;
    // A null pointer counts as empty text; the cast makes it clear that the constructor from const
    // char* is meant.
    TextString b(static_cast<const char*>(nullptr));
    TextString c('x', 0);
    TextString d("");
    TextString e("abc", 0);
    TextString f = TextString::CutText("abc", 0);
    for (const TextString* s : {&a, &b, &c, &d, &e, &f}) {
        EXPECT_TRUE(s->UsesSharedEmpty());
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_EQ(s->GetCapacity(), 0);
        EXPECT_STREQ(s->c_str(), "");
    }
    TextString copy(a);
    EXPECT_TRUE(copy.UsesSharedEmpty());
    // Emptying a string that already uses the shared text must neither free nor replace it.
    copy.Empty();
    EXPECT_TRUE(copy.UsesSharedEmpty());
    FreeTextBuffer(const_cast<char*>(SharedEmptyText()));  // must be a no-op
    EXPECT_STREQ(EmptyTextString.c_str(), "");
}

TEST(TextString, ConstructionForms)
{
    TextString n('-', 3);
    EXPECT_EQ(n, "---");
    TextString cut = TextString::CutText("abcdef", 4);
    EXPECT_EQ(cut, "abcd");
    EXPECT_EQ(cut.GetCapacity(), 4);
    // The capacity follows the count asked for, the length the text found: "ab" cut at 5 has
    // length 2 and room for 5.
    TextString shortCut = TextString::CutText("ab", 5);
    EXPECT_EQ(shortCut, "ab");
    EXPECT_EQ(shortCut.GetLength(), 2);
    EXPECT_EQ(shortCut.GetCapacity(), 5);

    const char bytes[] = {'a', 0, 'b'};
    TextString withZero(bytes, 3);
    EXPECT_EQ(withZero.GetLength(), 3);
    EXPECT_EQ(withZero.Find('b', 0), -1);  // searches stop at the zero byte
    TextString copy(withZero);  // copies keep the full length
    EXPECT_EQ(copy.GetLength(), 3);
    EXPECT_EQ(copy[2], 'b');
}

TEST(TextString, Substrings)
{
    const TextString s("abcdef");
    // Ranges are clamped, not rejected. A start of -3 becomes 0 while the count stays 2, giving
    // "ab". SpanIncluding takes the leading run of characters found in the set, whose order does
    // not matter.
    struct Case {
        TextString got;
        const char* want;
    } cases[] = {
        {s.MidCount(-3, 2), "ab"},  {s.MidCount(4, 10), "ef"}, {s.MidCount(7, 1), ""},  {s.MidCount(2, -1), ""},
        {s.Mid(3), "def"},          {s.Left(-1), ""},          {s.Left(2), "ab"},       {s.Left(99), "abcdef"},
        {s.Right(-1), ""},          {s.Right(2), "ef"},        {s.Right(99), "abcdef"}, {s.SpanIncluding("bac"), "abc"},
        {s.SpanIncluding("x"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextString, Search)
{
    const TextString s("abcdef");
    const TextString empty;
    // Two results are easy to break: searching for the zero character finds the terminator, at
    // index 6 here, and an empty text searched without case also gives the length, not 0. "EF" at
    // start 4 is the last place where two characters fit in six.
    struct Case {
        int got;
        int want;
        const char* what;
    } cases[] = {
        {empty.Find('c', 0), -1, "find on empty"},
        {s.Find('a', 6), -1, "start at length"},
        {s.Find('a', -1), -1, "negative start"},
        {s.Find('d', 1), 3, "find"},
        {s.Find('\0', 0), 6, "find zero gives length"},
        {empty.Find('\0', 0), 0, "zero on empty"},
        {s.ReverseFind('c'), 2, "reverse"},
        {TextString("abcabc").ReverseFind('a'), 3, "reverse last"},
        {s.FindText("cd", 0), 2, "text"},
        {s.FindText("cd", 3), -1, "text after"},
        {s.FindTextNoCase("EF", 4), 4, "nocase at bound"},
        {s.FindTextNoCase("ef", 5), -1, "nocase past bound"},
        {s.FindTextNoCase("CD", 0), 2, "nocase"},
        {s.FindTextNoCase("", 0), 6, "empty sub gives length"},
        {TextString("xbxB").FindCharNoCase('B', 0), 1, "char nocase"},
        {TextString("aXbxB").FindTextNoCase("xb", 0), 1, "nocase skips mismatch"},
        {TextString("axxb").FindTextNoCase("xb", 0), 2, "nocase retries"},
        {s.FindOneOf("fd", 0), 3, "one of"},
        {s.FindOneOf("xyz", 0), -1, "one of none"},
        {TextString("  ab").FindNotOf(" ", 0), 2, "not of"},
        {TextString("   ").FindNotOf(" ", 0), -1, "not of all set"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Asks whether each character of the argument occurs somewhere in the string, in whatever
    // order; an empty argument therefore passes.
    EXPECT_TRUE(s.SpansText("fab"));
    EXPECT_TRUE(s.SpansText(""));
    EXPECT_FALSE(s.SpansText("ax"));
}

TEST(TextString, ReplaceSameAndDifferentLengths)
{
    // The start skips earlier matches: from 1, "abab" changes only its second "ab". An empty
    // search text or a start behind the end changes nothing and counts 0, and "aaaa" holds two
    // matches of "aa", not three.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int start;
        int count;
        const char* want;
    } cases[] = {
        {"abab", "ab", "x", 0, 2, "xx"},       {"aaa", "a", "", 0, 3, ""},         {"abc", "", "x", 0, 0, "abc"},
        {"abab", "ab", "cd", 0, 2, "cdcd"},    {"abab", "ab", "cd", 1, 1, "abcd"}, {"aaaa", "aa", "b", 0, 2, "bb"},  // non-overlapping
        {"abc", "x", "yy", 0, 0, "abc"},       {"abc", "b", "XYZ", 9, 0, "abc"},  // bad start
        {"a.b.c", ".", "::", 0, 2, "a::b::c"},
    };
    for (const auto& c : cases) {
        TextString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to, c.start), c.count) << c.text;
        EXPECT_EQ(s, c.want) << c.text;
        // The length is stored apart from the text, so it is checked by itself after shrinking and
        // growing.
        EXPECT_EQ(s.GetLength(), static_cast<int>(std::strlen(c.want)));
    }
    TextString gone("aaa");
    gone.Replace("a", "");
    EXPECT_TRUE(gone.UsesSharedEmpty());
}

TEST(TextString, Trimming)
{
    TextString r("a \t\r\n");
    r.TrimRight();
    EXPECT_EQ(r, "a");
    EXPECT_EQ(r.GetLength(), 1);

    TextString inner(" a b ");
    inner.TrimRight();
    EXPECT_EQ(inner, " a b");

    TextString l("  ");
    int cap = l.GetCapacity();
    // Trimming everything away keeps the buffer and its capacity, unlike Replace, which returns to
    // the shared empty text.
    l.TrimLeft();
    EXPECT_EQ(l.GetLength(), 0);
    EXPECT_EQ(l.GetCapacity(), cap);
    EXPECT_FALSE(l.UsesSharedEmpty());

    // The hex escape ends at x only because x is no hex digit; a letter from a to f there would
    // change the byte.
    TextString high("\xA0x\xA0");  // bytes above 127 are never white space
    high.Trim();
    EXPECT_EQ(high.GetLength(), 3);
}

TEST(TextString, BufferManagement)
{
    TextString s;
    char* p = s.GetBuffer(10);
    // Copies three letters and the zero. ReleaseBuffer(-1) takes the length from that zero, so it
    // has to be written first.
    std::memcpy(p, "xyz", 4);
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.GetCapacity(), 10);
    EXPECT_EQ(s, "xyz");

    EXPECT_EQ(s.GetBuffer(5), s.c_str());  // large enough: unchanged
    s.GetBufferSetLength(2);
    EXPECT_EQ(s, "xy");

    // Growing may move the text, so the pointer p from before must not be used after this.
    s.GetBuffer(20);  // grows, keeps the text
    EXPECT_EQ(s, "xy");
    EXPECT_EQ(s.GetCapacity(), 20);
}

TEST(TextString, AssignKeepsSpareCapacityAppendGrowsExactly)
{
    TextString s;
    s.GetBuffer(100);
    s.AssignText("abc");
    EXPECT_EQ(s.GetCapacity(), 100);
    EXPECT_EQ(s, "abc");

    TextString t("ab");
    t.AppendText("cd");
    EXPECT_EQ(t.GetCapacity(), 4);
    t.AppendChar('e');
    EXPECT_EQ(t.GetCapacity(), 5);
    // A count of zero or less appends nothing; the return value is the unchanged length, 5.
    EXPECT_EQ(t.AppendBytes(0, "zz"), 5);
    EXPECT_EQ(t.AppendBytes(-2, "zz"), 5);
    EXPECT_EQ(t, "abcde");

    t.Append(t);  // appending to itself
    EXPECT_EQ(t, "abcdeabcde");

    TextString self("self");
    // The source lies in the buffer being overwritten, so it must not be freed or clobbered before
    // its two bytes "el" are copied.
    self.AssignBytes(2, self.c_str() + 1);  // assigning from inside its own buffer
    EXPECT_EQ(self, "el");
}

TEST(TextString, Concatenation)
{
    TextString a("ab"), b("cd");
    EXPECT_EQ(TextString::Concat(a, b), "abcd");
    EXPECT_EQ(TextString::ConcatText(a, "x"), "abx");
    EXPECT_EQ(TextString::TextConcat("x", b), "xcd");
    EXPECT_EQ(TextString::CharConcat('x', b), "xcd");
    EXPECT_EQ(TextString::ConcatChar(a, 'x'), "abx");
    EXPECT_EQ(a + b + "!" + '?', "abcd!?");
    EXPECT_TRUE(TextString::Concat(TextString(), TextString()).UsesSharedEmpty());
}

TEST(TextString, CStringHelpers)
{
    // An array and not a literal, since both helpers change the text in place. The second call
    // works on the result of the first, and the byte above 127 stays as it is in both.
    char buf[] = "aBc1\xE9";
    EXPECT_STREQ(UpperCaseText(buf), "ABC1\xE9");
    EXPECT_STREQ(LowerCaseText(buf), "abc1\xE9");
    EXPECT_EQ(TextLength(nullptr), 0);
    EXPECT_EQ(TextLength("abc"), 3);
}
