// The brace property list reader and the entry writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "PropList.h"

namespace {

// Every delivered property as "id=value".
std::vector<std::string> Parse(const std::string& text)
{
    // The delivered values collect here; the consumer captures nothing and reaches this vector
    // through the context pointer handed to the parser.
    std::vector<std::string> got;
    auto consumer = [](void* context, const PropListValue& v) {
        auto* out = static_cast<std::vector<std::string>*>(context);
        std::string value;
        // The prefix records the type, so a string and a literal with the same text compare as
        // different.
        switch (v.type) {
        case T_STRING: value = std::string("s:") + (v.Text() ? v.Text() : ""); break;
        case T_LITERAL: value = std::string("l:") + (v.Text() ? v.Text() : ""); break;
        case T_DIMENSION: value = std::string("d:") + v.Dimension()->c_str(); break;
        case T_NUMBER: value = "n:" + std::to_string(v.Number()); break;
        case T_BOOLEAN: value = v.Boolean() ? "b:true" : "b:false"; break;
        }
        out->push_back(std::to_string(v.id) + "=" + value);
        return true;
    };
    PropListParser parser(text.data(), static_cast<int>(text.size()), 0, 0, &got, consumer, 1252);
    // Broken input must return 0 as well, since every case in the table passes through this check.
    EXPECT_EQ(parser.Parse(), 0);
    return got;
}

struct Case {
    const char* text;
    std::vector<std::string> expected;
};

TEST(PropList, ReadsKeysValuesAndSkipsWhatItCannotRead)
{
    // A number without a unit is no dimension, so "width 3" delivers nothing. A unit takes two
    // characters: in "3p;" the semicolon becomes part of it, and the height entry after it is
    // lost. An escape \x41b runs through all its hex digits and keeps the low byte, 0x1b. In
    // double quotes an unknown escape such as \q vanishes, while in single quotes the backslash
    // goes and the next character stays. The brace inside \verb|}| does not close its group. A key
    // with no value also costs the entry after it, here type.
    const Case cases[] = {
        {"{width 3.5in;height 2in;}", {"1=d:3.5in", "2=d:2in"}},
        {"{WIDTH 3in;width 3;height 1pt;}", {"1=d:3in", "2=d:1pt"}},
        {"{display = \"FRAME\";display: \"PICT\";display \"ICON\";}", {"97=s:FRAME", "97=s:PICT", "97=s:ICON"}},
        {"{frob \"x\"; maintain-aspect-ratio TRUE;maintain-aspect-ratio false;}", {"99=b:true", "99=b:false"}},
        {"{plottype 2.9;plottype -3;}", {"50=n:2", "50=n:-3"}},
        {"{language \"ab\" \"cd\";}", {"7=s:abcd"}},
        {"{language \"a\\tb\\q\";}", {"7=s:a\tb"}},
        {"{language \"\\x41\\101\";}", {"7=s:AA"}},
        {"{language \"\\x41b\";}", {"7=s:\x1b"}},
        {"{filename 'a\\'b';tempfilename 'a\\b';}", {"113=l:a'b", "114=l:ab"}},
        {"{width 3p;height 2in;}", {"1=d:3p;"}},
        {"{xis \\TEXUX{\\frac{1}{2}};yis \\TEXUX{\\verb|}|};}", {"42=s:\\frac{1}{2}", "43=s:\\verb|}|"}},
        {"{language; type \"GRAPHIC\";display \"PICT\";}", {"97=s:PICT"}},
        {"", {}},
        {"  % only a comment\n   ", {}},
        // Broken input: unclosed strings and groups end at the end of the
        // text; stray tokens are passed over.
        {"{language \"unclosed", {"7=s:unclosed"}},
        {"{xis \\TEXUX{open", {"42=s:open"}},
        {"{@@ ;; width 1in; \\ \\TEXUX }", {"1=d:1in"}},
        {"{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{width 2in;", {"1=d:2in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text), c.expected);
    }
}

TEST(PropList, FindKeyThenResetAndParse)
{
    const std::string text = "{type \"MAPLEPLOT\";plottype 3;}";
    int calls = 0;
    auto consumer = [](void* context, const PropListValue&) {
        ++*static_cast<int*>(context);
        return true;
    };
    // The 7 and 9 come back as tag and context on each value found.
    PropListParser parser(text.data(), static_cast<int>(text.size()), 7, 9, &calls, consumer, 1252);
    PropListValue found;
    ASSERT_TRUE(parser.FindKey(50, found, true));
    EXPECT_EQ(found.Number(), 3);
    EXPECT_EQ(found.tag, 7u);
    EXPECT_EQ(found.context, 9u);
    // A search goes on from where the last one stopped, so the single plottype entry is not found
    // twice.
    EXPECT_FALSE(parser.FindKey(50, found, true));
    // The failed search has moved past the entries; parsing from the start needs the rewind.
    parser.Reset();
    parser.Parse();
    EXPECT_EQ(calls, 2);
    // After a full parse the token offset rests on the closing brace, as an index into the text.
    EXPECT_EQ(text[static_cast<std::size_t>(parser.TokenOffset())], '}');
}

TEST(PropList, KeywordTableAndWriter)
{
    // The result is a position in PropKeywords, with 0 meaning not found.
    EXPECT_EQ(PropListParser::LookupKeyword("MAINTAIN-aspect-ratio"), 99);
    EXPECT_EQ(PropListParser::LookupKeyword("dummy"), 0);
    EXPECT_EQ(PropListParser::LookupKeyword("nothing"), 0);
    // Case is folded over the whole name, also across eight-byte words;
    // only the letters fold.
    struct Name {
        const char* name;
        const char* key;  // the table's name; null: none
    };
    // "function" fills exactly eight bytes, so its variants test the word boundary. The characters
    // { and ` differ from [ and @ only in the case bit, and \xC1 is A with the high bit set; none
    // of them may fold into a match.
    const Name names[] = {
        {"FUNCTION", "function"},
        {"fUnCtIoN", "function"},
        {"ANIMATIONVISIBLEBEFORESTART", "animationVisibleBeforeStart"},
        {"animationvisiblebeforestart", "animationVisibleBeforeStart"},
        {"aNIMATIONfRAMESpERsECOND", "animationFramesPerSecond"},
        {"function\xC1", nullptr},
        {"functio", nullptr},
        {"functioN{", nullptr},
        {"`function", nullptr},
        {"", nullptr},
        {"animationVisibleBeforeStartXYZ", nullptr},
    };
    for (const Name& c : names) {
        SCOPED_TRACE(c.name);
        const int position = PropListParser::LookupKeyword(c.name);
        if (c.key == nullptr) {
            EXPECT_EQ(position, 0);
        } else {
            // This must stop the test, because position 0 is no match to index the table with.
            ASSERT_GT(position, 0);
            EXPECT_STREQ(PropKeywords[position].name, c.key);
        }
    }
    // Position and id can differ, so an id has to be read from the entry and not taken from the
    // lookup result.
    EXPECT_EQ(PropKeywords[114].id, 115);  // file-properties
    EXPECT_EQ(PropKeywords[53].id, 56);  // labeloverrides

    struct W {
        PropListValue value;
        const char* text;
        const char* expected;
    };
    // The third argument counts the text with its terminating null: "pic.wmf" gives 8. An id
    // without a keyword, 5000, writes nothing at all.
    W writes[] = {
        {PropListValue(99, T_BOOLEAN, 0, 0, 0, true), nullptr, "maintain-aspect-ratio TRUE;"},
        {PropListValue(113, T_LITERAL, 8, 0, 0, true), "pic.wmf", "filename 'pic.wmf';"},
        {PropListValue(120, T_STRING, 2, 0, 0, true), "1", "file_alias \"1\";"},
        {PropListValue(5000, T_STRING, 2, 0, 0, true), "x", ""},
    };
    writes[0].value.SetBoolean(true);
    for (W& w : writes) {
        if (w.text) w.value.SetText(w.text);
        ByteBuffer out;
        WritePropListEntry(out, w.value);
        // The data pointer may be null when nothing was written, and a string must not be built
        // from null.
        EXPECT_EQ(std::string(out.GetData() ? out.GetData() : "", out.GetLength()), w.expected);
    }
    // A copy owns its text: the source may go away.
    PropListValue copy;
    {
        std::string source = "kept";
        PropListValue borrowed(7, T_STRING, 5, 0, 0, false);
        borrowed.SetText(source.c_str());
        // The copy has to be taken while source still holds "kept", because the borrowed value
        // depends on that buffer.
        copy = PropListValue(borrowed, true);
        source = "gone";
    }
    EXPECT_STREQ(copy.Text(), "kept");
}

}  // namespace
