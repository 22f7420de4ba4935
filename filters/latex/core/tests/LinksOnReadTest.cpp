/*
 * Checks how icons, hyperlinks and program calls of the source text are turned into the editor's
 * own TeX. Icons become \FRAME commands and links become \HREF commands, while an input that
 * cannot be converted is wrapped in \QTO with its source unchanged. The link converters take
 * argument extents as inclusive offsets into the text, write to a token buffer at a running
 * position and return the offset just after the command. Link texts go through a converter object,
 * for which a stub stands here that makes its calls visible.
 */
#include "LinksOnRead.h"

#include <gtest/gtest.h>

#include <string>

#include "ByteBuffer.h"

namespace {

// The frame of an icon written without sizes: 0.5in wide, 0.5in high and 0in deep, given both in
// the arguments of \FRAME and in its \special. Two tests compare against it, one for a lone icon
// and one for an icon used as a link text.
const char* kNoteFrame = "\\FRAME{itbpF}{0.5in}{0.5in}{0in}{}{}{notes.bmp}{\\special{language \"Lumenwrite\";type \"GRAPHIC\";"
                         "maintain-aspect-ratio TRUE;display \"PICT\";valid_file \"F\";width 0.5in;height 0.5in;depth 0in;"
                         "original-width 0.3001in;original-height 0.1799in;cropleft \"0\";croptop \"1\";cropright \"1\";"
                         "cropbottom \"0\";filename 'notes.bmp';file-properties \"XNPEU\";}}";

TEST(LinksOnReadTest, IconsBecomeFramesOrStayAsWritten)
{
    TextString out;
    EXPECT_TRUE(ConvertIconInText("\\WYRIcon{BITMAPSETNote}", 23, out));
    EXPECT_EQ(out, kNoteFrame);

    out.Empty();
    // The blanks around the name are ignored, and the three sizes replace the defaults in both
    // places of the frame. The original width and height come from the icon, not from the sizes
    // given.
    const std::string sized = "x \\WYRIcon{ BITMAPSETRadio }{1in}{2in}{3pt} y";
    EXPECT_TRUE(ConvertIconInText(sized.c_str(), static_cast<int>(sized.size()), out));
    EXPECT_NE(out.view().find("\\FRAME{itbpF}{1in}{2in}{3pt}{}{}{radiooff.bmp}"), std::string_view::npos);
    EXPECT_NE(out.view().find("width 1in;height 2in;depth 3pt;original-width 0.1254in;original-height 0.1254in"), std::string_view::npos);

    out.Empty();
    EXPECT_FALSE(ConvertIconInText("\\WYRIcon{BITMAPSETnote}", 23, out));  // names are exact
    EXPECT_EQ(out, "\\QTO{WYRIcon}{\\WYRIcon{BITMAPSETnote}}");
    EXPECT_FALSE(ConvertIconInText("\\WYRIcon", 8, out));
}

TEST(LinksOnReadTest, HyperrefFormsFollowTheArgumentsPresent)
{
    struct Case {
        bool html, version, label, second;
        int braced;
        int form;
    };
    // The same arguments mean different forms by command: a label, a second optional argument and
    // one braced argument are kHtmlLabelText with html set, but kUnknown without it.
    const Case cases[] = {
        {false, false, true, false, 1, LinkForm::kToLabel},        {false, false, false, false, 4, LinkForm::kHyperref},
        {false, true, false, false, 4, LinkForm::kEditorHyperref}, {false, false, true, true, 1, LinkForm::kUnknown},
        {false, false, false, false, 2, LinkForm::kUnknown},       {true, false, false, false, 4, LinkForm::kHtmlNoLabel},
        {true, false, true, false, 4, LinkForm::kHtmlLabel},       {true, false, true, true, 1, LinkForm::kHtmlLabelText},
        {true, false, false, false, 1, LinkForm::kUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HyperrefForm(c.html, c.version, c.label, c.second, c.braced), c.form)
            << c.html << c.version << c.label << c.second << c.braced;
    }
}

TEST(LinksOnReadTest, ProgramLaunchTargets)
{
    struct Case {
        const char* description;
        const char* category;
        const char* file;
        const char* target;
    };
    // With a file, the category picks the directory, blanks around the name are dropped and
    // backslashes become slashes. "Other" adds no directory. Without a file, the description picks
    // the program, and an empty target means that nothing matched.
    const Case cases[] = {
        {"", "Sound Clips", " a.wav ", "../Sound/a.wav"},
        {"", "my video", "m.avi", "../Video/m.avi"},
        {"", "tex documentation", "x\\y.dvi", "../WYRTeX/doc/x/y.dvi"},
        {"", "Other", "C:\\p\\q.exe", "C:/p/q.exe"},
        {"My Media Player", "", "", "mplay32.exe"},
        {"windows notepad and sound", "", "", "sounder.exe"},  // first entry of the table that matches
        {"Nothing known", "", "", ""},
    };
    for (const Case& c : cases) { EXPECT_EQ(ProgramCallTarget(c.description, c.category, c.file), c.target) << c.description << c.file; }
}

// Cuts the token at position, appends the text in angle brackets and moves position to the new
// end. The brackets show in a result whether a text went through the converter.
struct CopyConverter final : LinkTextConverter {
    bool Convert(const char* text, int length, ByteBuffer& token, int& position) override
    {
        token.SetLength(static_cast<std::uint32_t>(position));
        token.AppendText("<");
        token.Append(text, static_cast<std::uint32_t>(length));
        token.AppendText(">");
        position = static_cast<int>(token.GetLength());
        return true;
    }
};

TEST(LinksOnReadTest, LinkTextsAreConvertedOrTurnedIntoIcons)
{
    const std::string text = "\\qExtProgCall{Movie}{\\WYRIcon{BITMAPSETNote}}{}{}";
    ArgumentExtent arguments[5];
    // Offset 13 is the brace right after \qExtProgCall. The second argument holds a nested brace
    // pair, so its end is the second brace of "}}", at 44; the fifth extent stays empty and ends
    // the list.
    int at = 13;
    for (int k = 0; k < 4; ++k) {
        const int close = k == 1 ? static_cast<int>(text.find("}}", at)) + 1 : static_cast<int>(text.find('}', at));
        arguments[k] = ArgumentExtent{ArgumentKind::kBraced, at, close};
        at = close + 1;
    }
    ByteBuffer token;
    int position = 0;
    CopyConverter converter;
    EXPECT_EQ(ConvertProgramCall(text.c_str(), 0, static_cast<int>(text.size()) - 1, arguments, token, position, converter),
              static_cast<int>(text.size()));
    // The frame stands without angle brackets, so an icon as link text is converted directly and
    // not handed to the converter.
    EXPECT_EQ(std::string(token.GetData(), static_cast<std::size_t>(position)), std::string("\\HREF{mplay32.exe}{}{") + kNoteFrame + "}");

    // An unknown link form keeps the command as written.
    const std::string href = "\\href{x}";
    ArgumentExtent one[2] = {{ArgumentKind::kBraced, 5, 7}, {}};
    token.SetLength(0);
    position = 0;
    EXPECT_EQ(ConvertHyperlink(href.c_str(), 0, 7, 5, one, token, position, converter, LinkKind::kHref, false, false), 8);
    EXPECT_EQ(std::string(token.GetData(), static_cast<std::size_t>(position)), "\\QTO{href}{\\href{x}}");
}

// A link whose argument holds a comment line is kept as written; a percent
// sign inside a line of the address is part of the address.
TEST(LinksOnReadTest, ALinkWithCommentLinesInItsArgumentsIsKeptAsWritten)
{
    struct Case {
        std::string address;
        std::string linkText;
        bool kept;
    };
    const Case cases[] = {
        {"https://example.org/a/%\n  b.html", "text", true}, {"%\r\n  https://example.org/", "text", true},
        {"https://example.org/", "%\n  the text", true},     {"https://example.org/a%20b", "text", false},
        {"https://example.org/a\\%\n", "text", false},
    };
    for (const Case& c : cases) {
        const std::string href = "\\href{" + c.address + "}{" + c.linkText + "}";
        const int open2 = static_cast<int>(6 + c.address.size() + 1);
        ArgumentExtent arguments[3] = {
            {ArgumentKind::kBraced, 5, open2 - 1}, {ArgumentKind::kBraced, open2, static_cast<int>(href.size()) - 1}, {}};
        ByteBuffer token;
        int position = 0;
        CopyConverter converter;
        const int last = static_cast<int>(href.size()) - 1;
        EXPECT_EQ(ConvertHyperlink(href.c_str(), 0, last, 5, arguments, token, position, converter, LinkKind::kHref, false, false),
                  last + 1);
        const std::string written(token.GetData(), static_cast<std::size_t>(position));
        // A kept link must match to the byte, line ends included. For a converted one only the
        // start is compared, as rfind from position 0 can match nowhere else.
        if (c.kept) EXPECT_EQ(written, "\\QTO{href}{" + href + "}") << c.address;
        else EXPECT_EQ(written.rfind("\\HREF{", 0), 0U) << c.address << ": " << written;
    }
}

}  // namespace
