// The front-matter plug-ins as a writer meets them: found by the name a
// document gives, loaded from the program folder, called by name with the
// writer's own strings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FrontMatterInterface.h"
#include "PluginLoader.h"
#include "TextString.h"

namespace {

using namespace frontmatter;

// Names the folder outright, since the default would be the folder of whichever binary holds the
// loader code.
lwp::LibraryHandle Load(const std::string& preamble) { return LoadFrontMatterPlugin(preamble, LW_RUNTIME_DIR); }

// Paragraph: (code, text); code 0 stands for an abstract's end.
using Paragraphs = std::vector<std::pair<int, std::string>>;

// The block a plug-in makes from the paragraphs, as the LaTeX writer
// calls it: room for 5000 characters in the texts it hands over.
std::string Block(lwp::LibraryHandle plugin, const Paragraphs& paragraphs, const std::string& preamble = "")
{
    const auto para = PluginExport<FrontMatterParaProc>(plugin, kFrontMatterPara);
    const auto end = PluginExport<EndAbstractProc>(plugin, kEndAbstract);
    const auto make = PluginExport<MakeFrontMatterProc>(plugin, kMakeFrontMatter);
    // ASSERT macros need a void function, so a missing export is reported as a text that matches
    // no expected block.
    if (!para || !end || !make) return "<missing export>";
    const TextString declarations(preamble.c_str());
    for (const auto& [code, text] : paragraphs) {
        // An abstract's end has an export of its own and no paragraph code, hence the made-up code
        // 0.
        if (code == 0) {
            end(TextString(text.c_str()));
            continue;
        }
        // A fresh string for each paragraph, because the plug-in writes the trimmed text back into
        // it.
        TextString paragraph(text.c_str());
        paragraph.GetBuffer(5000);
        paragraph.ReleaseBuffer();
        para(code, paragraph, declarations);
    }
    TextString out;
    out.GetBuffer(5000);
    out.ReleaseBuffer(0);
    // The export appends to its argument, so the string has to be empty beforehand for the result
    // to be the block alone.
    make(out);
    return out.str();
}

// One table row: the paragraphs in document order, the preamble they are read against and the
// exact bytes expected, line ends included.
struct Case {
    const char* name;
    Paragraphs paragraphs;
    std::string preamble;
    std::string block;
};

// Runs all cases through one loaded library, whose single writer keeps its state from call to
// call. A case that left something behind would therefore spoil the next one, which the second,
// empty Block call catches.
void CheckBlocks(const char* library, const std::vector<Case>& cases)
{
    const lwp::LibraryHandle plugin = Load(std::string("\\plugindll{") + library + "}");
    // Ends only this function when the load fails; without it every case would run against a null
    // handle.
    ASSERT_NE(plugin, nullptr) << lwp::LastLibraryError();
    for (const Case& c : cases) {
        EXPECT_EQ(Block(plugin, c.paragraphs, c.preamble), c.block) << c.name;
        // The block empties the state: a second one is empty.
        EXPECT_EQ(Block(plugin, {}), "") << c.name;
    }
}

// Covers the grouped layout: authors become records written at the place of the first one. In
// "second author" the address before any author is lost, while the later address, short name and
// URL go to B. In "all kinds" the thanks follow the e-mail although the subject class comes later
// in the list.
TEST(FrontMatterPlugins, SocietyClassBlocks)
{
    // For the user-defined tags, 205 finds number 105 and gives "\N{U}", 206 finds the "[0]"
    // definition and drops its text V, and 207 has no definition and leaves no trace. The ".dll"
    // name also exercises the mapping to the platform's library name.
    CheckBlocks("societyfm.dll", {
                                     {"all kinds",
                                      {{100, "T"},
                                       {117, "S"},
                                       {101, "A"},
                                       {102, "X"},
                                       {102, "Y"},
                                       {104, "E"},
                                       {108, "H"},
                                       {105, "[2000]C"},
                                       {109, "K"},
                                       {110, "B"},
                                       {111, ""}},
                                      "",
                                      "\\title[S]{T}\r\n\\author{A}\r\n\\address{X\\\\\r\nY}\r\n\\email{E}\r\n\\thanks{H}\r\n"
                                      "\\subjclass[2000]{C}\r\n\\keywords{K}\r\n\r\nB\r\n\r\n\\maketitle\r\n"},
                                     {"two titles", {{100, "T"}, {100, "U"}}, "", "\\title{T\\\\U}\r\n"},
                                     {"two dedications", {{106, "D"}, {106, "E"}}, "", "\\dedicatory{D\\\\E}"},
                                     {"empty title", {{100, ""}}, "", "\\title{}\r\n"},
                                     {"second author",
                                      {{102, "lost"}, {101, "A"}, {103, "C"}, {101, "B"}, {118, "Sb"}, {102, "Y"}, {200, "[home]u"}},
                                      "",
                                      "\\author{A}\r\n\\curraddr{C}\r\n\\author[Sb]{B}\r\n"
                                      "\\address{Y}\r\n\\urladdr[home]{u}\r\n"},
                                     {"subject class without a closing bracket", {{105, "[2000 C"}}, "", "\\subjclass{[2000 C}\r\n"},
                                     {"user-defined tags in their place",
                                      {{100, "T"}, {205, "U"}, {206, "V"}, {111, ""}, {207, "never defined"}},
                                      "\\QTagDef{M}{104}{x}\\QTagDef{N}{105}{x}\\QTagDef{Z}[0]{106}{x}",
                                      "\\title{T}\r\n\\N{U}\r\n\\Z\r\n\\maketitle\r\n"},
                                     {"abstract closed by its end",
                                      {{110, "\\begin{abstract}\r\nFirst"}, {0, "Second"}},
                                      "",
                                      "\r\n\\begin{abstract}\r\nFirst\r\n\r\nSecond\r\n\\end{abstract}\r\n"},
                                     {"leading line ends", {{100, "\r\n\r\nT"}, {107, "\r\n%c"}}, "", "\\title{T}\r\n\\date{\r\n%c}\r\n"},
                                     {"fixed commands at every occurrence",
                                      {{114, ""}, {112, ""}, {113, ""}, {114, ""}, {115, "ignored"}},
                                      "",
                                      "\\tableofcontents\r\n\\listoffigures\r\n\\listoftables\r\n\\tableofcontents\r\n"},
                                 });
}

// Covers the flat layout, where authors, affiliations and e-mails are separate commands in
// document order. Address codes 102 and 103 and short author 118 have no rule here and fall
// through to the default, which drops codes below the user tags.
TEST(FrontMatterPlugins, PhysicsJournalBlocks)
{
    // Texts that grow keep the place of their first paragraph: in the date case the second
    // "\date{}" comes before the subject class although its paragraph came after. A tag whose
    // third argument is "O" ends in two line ends, one from WithOptionalArgument and one from the
    // caller.
    CheckBlocks("physfm.dll", {
                                  {"authors in document order",
                                   {{100, "T"}, {101, "A"}, {200, "F"}, {104, "E"}, {101, "G"}, {109, "K"}, {109, "L"}, {110, "B"}},
                                   "",
                                   "\\title{T}\r\n\\author{A}\r\n\\affiliation{F}\r\n\\email{E}\r\n\\author{G}\r\n"
                                   "\\keywords{K L}\r\nB\r\n\r\n"},
                                  {"address adds nothing", {{101, "A"}, {102, "X"}, {103, "Y"}, {118, "Z"}}, "", "\\author{A}\r\n"},
                                  {"classification", {{116, "P"}, {116, "Q"}}, "", "\r\n\\pacs{P}\r\n\r\n\\pacs{Q}\r\n"},
                                  {"date and subject class with optional parts",
                                   {{107, "[d]rest"}, {105, "C"}, {107, ""}},
                                   "",
                                   "\\date[d]{rest}\r\n\\date{}\r\n\\subjclass{C}\r\n"},
                                  {"user-defined tags",
                                   {{205, "[o]rest"}, {206, "U"}, {207, "V"}, {208, "W"}},
                                   "\\QTagDef{N}{105}{O}\\QTagDef{M}{106}{}\\QTagDef{Z}[0]{107}{}\\QTagDef{Q}{108}",
                                   "\\N[o]{rest}\r\n\r\n\\M{U}\r\n\\Z\r\n\\Q{W}\r\n"},
                                  {"thanks", {{101, "A"}, {108, "H"}, {108, ""}}, "", "\\author{A}\r\n\\thanks{H}\r\n\\thanks{}\r\n"},
                              });
}

// The paragraph text is rewritten in the writer's string: leading line
// ends go (unless a comment follows them) and an empty text becomes one
// blank, also when the writer's string had no room at all.
TEST(FrontMatterPlugins, ParagraphTextRewrittenInPlace)
{
    // Names without an extension take the loader's other branch, which adds ".so" itself.
    for (const char* library : {"societyfm", "physfm"}) {
        const lwp::LibraryHandle plugin = Load(std::string("\\plugindll{") + library + "}");
        ASSERT_NE(plugin, nullptr) << lwp::LastLibraryError();
        const auto para = PluginExport<FrontMatterParaProc>(plugin, kFrontMatterPara);
        ASSERT_NE(para, nullptr);
        // Text before and after the call. "\r\n" loses its line ends, is then empty and so becomes
        // one blank, while the line end before "%note" stays.
        const std::pair<const char*, const char*> cases[] = {
            {"\r\n\nTitle", "Title"}, {"\r\n%note", "\r\n%note"}, {"", " "}, {"\r\n", " "}};
        for (const auto& [before, after] : cases) {
            // Made straight from the literal, with no buffer reserved as Block does, so the longer
            // result for "" has to find its own room.
            TextString text(before);
            para(kTitle, text, TextString());
            EXPECT_EQ(text.str(), after) << library << " " << before;
            // The stored length must agree with the terminating zero after the rewrite; a stale
            // length would pass the text comparison or fail it depending on how str() reads the
            // string.
            EXPECT_EQ(static_cast<int>(std::char_traits<char>::length(text.c_str())), text.GetLength());
        }
        // The titles gathered above are still in the library's writer, which outlives this test
        // because libraries are never unloaded. Initialize has to drop them, and the empty block
        // after it proves that it did.
        PluginExport<InitializeProc>(plugin, kInitialize)();
        EXPECT_EQ(Block(plugin, {}), "");
    }
}

// A document chooses the library: only a bare name is loaded, and only
// from the program folder; the rest leaves no plug-in, so the writer
// builds its own front matter.
TEST(FrontMatterPlugins, OnlyBareNamesFromTheProgramFolder)
{
    // Used to build an absolute path into the very folder plug-ins come from, showing that the
    // slash alone gets a name refused.
    const std::string bin = LW_RUNTIME_DIR;
    struct NameCase {
        std::string preamble;
        bool loads;
    };
    // Refusals come from different steps: "{}" and the unclosed name yield no name at all, the
    // slash, backslash, colon and dots fail the bare-name check, and "nosuchfm.dll" passes it but
    // has no library to load.
    const NameCase cases[] = {
        {"x\\plugindll{societyfm.dll}y", true},
        {"\\plugindll{physfm}", true},
        {"\\plugindll{physfm.so}", true},
        {"\\plugindll{" + bin + "/societyfm.so}", false},
        {"\\plugindll{../bin/societyfm.dll}", false},
        {"\\plugindll{..}", false},
        {"\\plugindll{sub/societyfm.dll}", false},
        {"\\plugindll{sub\\societyfm.dll}", false},
        {"\\plugindll{c:societyfm.dll}", false},
        {"\\plugindll{.societyfm.so}", false},
        {"\\plugindll{}", false},
        {"\\plugindll{societyfm.dll", false},
        {"\\plugindll{nosuchfm.dll}", false},  // missing
        {"", false},
    };
    for (const NameCase& c : cases) EXPECT_EQ(Load(c.preamble) != nullptr, c.loads) << c.preamble;
    // Loaded once, kept: the same handle at every paragraph.
    EXPECT_EQ(Load("\\plugindll{societyfm.dll}"), Load("\\plugindll{societyfm.dll}"));
    // The cache is keyed by path, so different plug-ins must not share an entry.
    EXPECT_NE(Load("\\plugindll{societyfm.dll}"), Load("\\plugindll{physfm.dll}"));
}

// Checks that the table returned by lw_ordinals and the exported symbols lead to the same
// functions.
TEST(FrontMatterPlugins, ExportsByOrdinalAreTheNamedOnes)
{
    // Must stay in the order of the kProcs table of the plug-ins: position 0 here is ordinal 1
    // there.
    const char* names[] = {kEndAbstract, kFrontMatterPara, kInitialize, kMakeFrontMatter};
    for (const char* library : {"societyfm", "physfm"}) {
        const lwp::LibraryHandle plugin = Load(std::string("\\plugindll{") + library + "}");
        ASSERT_NE(plugin, nullptr);
        for (int ordinal = 1; ordinal <= 4; ++ordinal) {
            const lwp::LibraryProc byName = lwp::GetProcByName(plugin, names[ordinal - 1]);
            EXPECT_NE(byName, nullptr) << library << " " << names[ordinal - 1];
            EXPECT_EQ(lwp::GetProcByOrdinal(plugin, static_cast<std::uint32_t>(ordinal)), byName) << library;
        }
        // The table holds four entries, so the first ordinal past its end has to give null.
        EXPECT_EQ(lwp::GetProcByOrdinal(plugin, 5), nullptr);
    }
}

}  // namespace
