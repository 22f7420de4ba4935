// The head reader over small document heads written to a temporary folder:
// class lines, packages, definitions, the editor's data lines, front
// matter, child documents and the screen-tag section.
#include "PreambleReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "ByteBuffer.h"
#include "DocumentState.h"
#include "EnvironmentStack.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FrontMatter.h"
#include "InputEncoding.h"
#include "KeywordTables.h"
#include "MacroReader.h"
#include "TextFile.h"
#include "TokenAssembly.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kReadMode = TextFile::kModeRead | TextFile::kModeText;

class NoSpans final : public SpanConverter {
public:
    bool ConvertSpan(const char*, int, ByteBuffer&, int&) override { return true; }
};

// Everything one import of a head needs, fresh.
struct Import {
    explicit Import(const fs::path& file)
        : dictionary(CreateReaderDefinitions()), macros(scanner, dictionary), collector(scanner, document),
          scopes(macros, environments, spans), reader(scanner, macros, document, collector),
          input(FileSpec(TextString(file.c_str())), kReadMode, 4096)
    {
        reader.SetInput(&input);
        reader.SetInfo(&info);
        reader.SetDocumentPath(FileSpec(TextString(file.c_str())));
        reader.SetScopes(&scopes);
    }

    std::string Slot(int slot) const
    {
        const char* text = info.Text(slot);
        return text != nullptr ? std::string(text, static_cast<std::size_t>(info.Value(slot))) : std::string();
    }
    std::string NextLine()
    {
        TextString line;
        return input.ReadLine(line) == 0 ? line.str() : std::string("<end>");
    }
    // The next line that is not blank: where the body reader goes on.
    std::string NextContentLine()
    {
        std::string line = NextLine();
        while (line == "\n") line = NextLine();
        return line;
    }
    int FrontMatterCount(int code) const
    {
        int count = 0;
        for (const TextNode* node = collector.List(); node != nullptr; node = node->next) count += node->code == code;
        return count;
    }

    CommandScanner scanner{16384};
    ReaderDictionary& dictionary;
    MacroReader macros;
    DocumentState document;
    FrontMatterCollector collector;
    EnvironmentStack environments;
    NoSpans spans;
    ReaderScopes scopes;
    FilterInfo info;
    PreambleReader reader;
    TextFile input;
};

class HeadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("lw_h12_head_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        import_.reset();
        FreeReaderDefinitions();
        FreeInputEncoding();
        fs::remove_all(dir_);
    }

    fs::path Write(const std::string& name, const std::string& text)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads the head of a document with that text.
    Import& Read(const std::string& text, bool* result = nullptr)
    {
        import_.reset();
        import_ = std::make_unique<Import>(Write("doc.tex", text));
        const bool ok = import_->reader.ReadPreamble(0);
        if (result != nullptr) *result = ok;
        return *import_;
    }

    fs::path dir_;
    std::unique_ptr<Import> import_;
};

TEST_F(HeadFixture, ArticleHead)
{
    bool ok = false;
    Import& head = Read("\\documentclass[12pt]{article}\n"
                        "\\usepackage{amsmath,hyperref}\n"
                        "\\usepackage[latin1]{inputenc}\n"
                        "\\begin{document}  \n"
                        "Body text\n",
                        &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(head.Slot(3), std::string("\\documentclass[12pt]{article}") + '\0');
    EXPECT_EQ(head.Slot(32), std::string("article") + '\0');
    EXPECT_EQ(head.Slot(4), "\\usepackage{amsmath,hyperref}\r\n\\usepackage[latin1]{inputenc}");
    EXPECT_NE(head.document.readerFlags & ReaderFlag::kLatex2e, 0u);
    EXPECT_EQ(head.document.keywordMode, KeywordMode::kLatex2e);
    EXPECT_TRUE(head.document.ams);
    EXPECT_FALSE(head.document.amsClass);
    EXPECT_FALSE(head.document.hyperrefPackage) << "only the first package family found counts";
    EXPECT_NE(ActiveInputEncoding(), nullptr) << "inputenc options choose the encoding";
    EXPECT_EQ(head.NextLine(), "\n") << "the body starts after \\begin{document} and its blanks";
    EXPECT_EQ(head.NextLine(), "Body text\n");
    ASSERT_EQ(head.scopes.Depth(), 1);
    EXPECT_EQ(head.scopes.Top()->kind, ScopeKind::kDocument);
}

TEST_F(HeadFixture, ClassFamilies)
{
    // The class families come from the settings file beside the library.
    const fs::path settings = Write("latex.dat", "[AMSBasedStyles]\namsart\n[REVTeX4Style]\nrevtex4\n");
    ByteBuffer tokens;
    CurrentFilterFile().Open(FileSpec(TextString((dir_ / "doc.tex").c_str())), FileSpec(TextString(settings.c_str())), 0, TextString(),
                             TextString(), nullptr, &tokens, TextString());
    if (CurrentFilterFile().ClassNames(SettingsTable::AmsBasedStyles) == nullptr) {
        GTEST_SKIP() << "the class lists of this process were freed by an earlier close";
    }
    struct Case {
        const char* head;
        bool amsClass;
        bool revtex4;
        bool revtex;
        const char* className;
    };
    const Case cases[] = {
        {"\\documentclass{amsart}\n", true, false, false, "amsart"},
        {"\\documentclass[aps,twocolumn]{revtex4}\n", false, true, false, "revtex4"},
        {"\\documentstyle[aps]{revtex}\n", false, false, true, "revtex"},
        {"\\documentclass[amsart]{article}\n", false, false, false, "article"},
    };
    for (const Case& c : cases) {
        Import& head = Read(c.head);
        EXPECT_EQ(head.document.amsClass, c.amsClass) << c.head;
        EXPECT_EQ(head.document.ams, c.amsClass) << c.head;
        EXPECT_EQ(head.document.revtex4, c.revtex4) << c.head;
        EXPECT_EQ(head.document.revtex, c.revtex) << c.head;
        EXPECT_EQ(head.Slot(32), std::string(c.className) + '\0') << c.head;
    }
}

TEST_F(HeadFixture, LatexVersionsOfTheClassLine)
{
    Import& old = Read("\\documentstyle[12pt,thms]{article}\n\\begin{document}\n");
    EXPECT_EQ(old.document.keywordMode, KeywordMode::kLatex209);
    EXPECT_EQ(old.document.readerFlags & ReaderFlag::kLatex2e, 0u);
    EXPECT_TRUE(old.macros.theoremsDefined) << "the class option \"thms\" brings the default theorems";
    EXPECT_NE(old.dictionary.Find("lemma", 5, DictionaryKind::kEnvironment), nullptr);

    Import& format = Read("\\NeedsTeXFormat{LaTeX2e}\n\\usepackage{thmdefs}\n\\begin{document}\n");
    EXPECT_EQ(format.Slot(1), "\\NeedsTeXFormat{LaTeX2e}");
    EXPECT_NE(format.document.readerFlags & ReaderFlag::kLatex2e, 0u);
    EXPECT_NE(format.dictionary.Find("theorem", 7, DictionaryKind::kEnvironment), nullptr);
}

TEST_F(HeadFixture, LinesKeptForTheWriter)
{
    struct Case {
        const char* head;
        int slot;
        std::string expected;
    };
    const Case cases[] = {
        {"\\setcounter{MaxMatrixCols}{20}\n\\setcounter{page}{3}\n", 5, "\\setcounter{page}{3}\r\n"},
        {"\\usepackage{a}\\usepackage{ b }\n", 4, "\\usepackage{a}\r\n\\usepackage{b}"},
        {"\\makeatletter\n\\foo{bar}\n", 5, "\\makeatletter\n\\foo{bar}\n"},
        {"\\usepackage{a} trailing text\n", 5, "trailing text\n"},
        {"lead \\usepackage{a}\n", 5, "lead "},
        // After a definition of the document's own a package keeps its place.
        {"\\usepackage{a}\n\\newcommand{\\n}{}\n\\usepackage[o]{b}\n", 4, "\\usepackage{a}"},
        {"\\usepackage{a}\n\\newcommand{\\n}{}\n\\usepackage[o]{b}\n", 5, "\\newcommand{\\n}{}\r\n\\usepackage[o]{b}"},
        // A bracket on a title outside the AMS and REVTeX classes is the
        // class's own form: that front matter stays in the head, in order.
        {"\\title[S]{T}\n\\author{A}\n\\date{D}\n", 5, "\\title[S]{T}\n\\author{A}\n\\date{D}\n"},
        {"\\title{T}\n\\author{A}\n", 5, ""},
        {"\\input wyrlatex\n\\input{wyrlatex}\n", 5, "\\input wyrlatex\r\n\\input{wyrlatex}"},
        {"% a note\n%%%  \n", 0, " a note"},
        {"%BeginZKSPreambleData\nsecret\n\\usepackage{x}\n%EndZKSPreambleData\n\\usepackage{y}\n", 4, "\\usepackage{y}"},
        {"\\begin{filecontents}{refs.bib}\n@book{k}\n\\end{filecontents}\n\\usepackage{z}\n", 2,
         "\\begin{filecontents}{refs.bib}\n@book{k}\n\\end{filecontents}\n"},
        {"\\newtheorem{thm}{Th\xE9or\xE8me}\n", 5, "\\newtheorem{thm}{Th\\U{e9}or\\U{e8}me}"},
        {"\\QTagDef{note}{150}{E}\n", 18, "\\QTagDef{note}{150}{E}"},
        {"\\QQQ{Typist}{  Bob}\n\\QQQ{Comments}{c}\n", 12, "Bob"},
    };
    for (const Case& c : cases) {
        Import& head = Read(c.head);
        EXPECT_EQ(head.Slot(c.slot), c.expected) << c.head;
    }
    Import& data = Read("%BeginZKSPreambleData\nsecret\n%EndZKSPreambleData\n");
    for (int slot : {0, 4, 5}) EXPECT_EQ(data.Slot(slot), "") << "nothing of the block reaches slot " << slot;
}

TEST_F(HeadFixture, DefinitionsInTheHead)
{
    bool ok = false;
    Import& head = Read("\\newcommand{\\x}[1]{#1}\n"
                        "\\newtheorem{thm}{Theorem}\n"
                        "\\newlist{steps}{enumerate}\n"
                        "\\newverbatim{code}{}{}{}{}\n"
                        "\\qnewcommand{\\keep}{\\footnote{x}}\n"
                        "\\QTagDef{boxed}{150}{E}\n"
                        "\\begin{document}\n",
                        &ok);
    EXPECT_TRUE(ok) << "bodies of \\qnewcommand are never tested";
    EXPECT_NE(head.dictionary.Find("x", 1, DictionaryKind::kMacro), nullptr);
    const auto* theorem = dynamic_cast<EnvironmentDefinition*>(head.dictionary.Find("thm", 3, DictionaryKind::kEnvironment));
    ASSERT_NE(theorem, nullptr);
    EXPECT_EQ(theorem->sort, EnvironmentDefinition::kSortTheorem);
    const auto* list = dynamic_cast<EnvironmentDefinition*>(head.dictionary.Find("steps", 5, DictionaryKind::kEnvironment));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->sort, EnvironmentDefinition::kSortList);
    const auto* verbatim = dynamic_cast<EnvironmentDefinition*>(head.dictionary.Find("code", 4, DictionaryKind::kEnvironment));
    ASSERT_NE(verbatim, nullptr);
    EXPECT_EQ(verbatim->sort, EnvironmentDefinition::kSortVerbatim);
    EXPECT_TRUE(head.macros.theoremsDefined);
    EXPECT_NE(head.dictionary.Find("boxed", 5, DictionaryKind::kTag), nullptr);
    EXPECT_NE(head.Slot(5).find("\\newcommand{\\x}[1]{#1}"), std::string::npos);

    // A body that cannot be expanded (a note in it) is kept as written; the
    // document still opens.
    Import& bad = Read("\\newcommand{\\fn}{\\footnote{x}}\n\\begin{document}\n", &ok);
    EXPECT_TRUE(ok);
    const auto* fn = dynamic_cast<MacroRecord*>(bad.dictionary.Find("fn", 2, DictionaryKind::kMacro));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->keep, 1);
    Import& tabular = Read("\\newcommand{\\bt}{\\begin{tabular}}\n\\begin{document}\n", &ok);
    EXPECT_TRUE(ok);
    (void)tabular;
}

// (The class is REVTeX's, whose \address is front matter; the class lists
// of the settings file are not needed to know it.)
TEST_F(HeadFixture, FrontMatterInTheHead)
{
    Import& head = Read("\\documentclass{revtex}\n"
                        "\\title[Short]{Long}\n"
                        "\\author{A \\and B}\n"
                        "\\address{Somewhere}\n"
                        "\\date{today}\n"
                        "\\QQQ{Keywords}{k1, k2}\n"
                        "\\QTagDef{dedication}{120}{}\n"
                        "\\dedication{For X}\n"
                        "\\begin{document}\n");
    for (int code : {100, 117, 101, 102, 107, 109, 220}) { EXPECT_EQ(head.FrontMatterCount(code), 1) << "item " << code; }
    EXPECT_EQ(head.Slot(5), "") << "front matter is not head text";
}

// Outside the AMS and REVTeX classes \address is the document's or its
// class's own command: it stays in the head where it stands.
TEST_F(HeadFixture, AddressOfAnotherClassStaysInTheHead)
{
    Import& head = Read("\\documentclass{article}\n"
                        "\\title{Long}\n"
                        "\\address{Somewhere}\n"
                        "\\begin{document}\n");
    EXPECT_EQ(head.FrontMatterCount(100), 1);
    EXPECT_EQ(head.FrontMatterCount(102), 0);
    EXPECT_NE(head.Slot(5).find("\\address{Somewhere}"), std::string::npos);
}

TEST_F(HeadFixture, DataLines)
{
    Import& head = Read("%WYRDATA{Typist=Ann}\n"
                        "%WYRDATA{<META NAME=\"ViewPercent\" CONTENT=\"150\">}\n"
                        "%WYRDATA{<meta name=\"Title\" content=\"My doc\">}\n"
                        "%WYRDATA{<LINK REL=\"x\">}\n"
                        "%WYRDATA{Description=line one\\nline two  }\n"
                        "%WYRDATA{ViewSettings=12}\n"
                        "%WYRDATA{MapleDefsState= on }\n"
                        "%WYRDATA{FastLoad}\n"
                        "%WYRDATA{SuppressIncGfxExt}\n"
                        "%WYRDATA{WYRstyle=a,b,c}\n"
                        "%WYRDATA{EvenPages=L,00008xHi00009yBye}\n"
                        "%WYRDATA{OddPages=\n%H=24,Page {page}\n%F=36\n%}\n"
                        "%WYRDATA{MapleDefs=\\UNICODE[m]{0x3b1} x\n}\n"
                        "%WYRDATA{MapleMappings=a $b$ tail\n}\n"
                        "%WYRDATA{UnknownKey=1}\n");
    EXPECT_EQ(head.Slot(12), "Ann");
    EXPECT_EQ(head.info.Value(41), 150);
    EXPECT_EQ(head.info.Text(41), nullptr) << "a number-only slot";
    EXPECT_EQ(head.Slot(76), "My doc");
    EXPECT_EQ(head.Slot(33), "<LINK REL=\"x\">");
    EXPECT_EQ(head.Slot(9), "line one\r\nline two");
    EXPECT_EQ(head.info.Value(30), 12);
    EXPECT_EQ(head.Slot(44), "on");
    EXPECT_EQ(head.document.readerFlags & (ReaderFlag::kFastLoad | ReaderFlag::kSuppressIncGfxExt),
              ReaderFlag::kFastLoad | ReaderFlag::kSuppressIncGfxExt);
    EXPECT_EQ(head.Slot(25), std::string("WYRstyle=a,b,c") + '\0');
    EXPECT_EQ(head.Slot(37), std::string("L,\\PARA{Hi}\\PARA{Bye}") + '\0');
    EXPECT_EQ(head.Slot(38), std::string("H=24,Page {page}\0F=36\0", 22)) << "plain text stays";
    EXPECT_EQ(head.Slot(19), std::string("\\U{3b1} x") + '\0');
    EXPECT_EQ(head.Slot(20), std::string("a $b$tail") + '\0') << "fragment, then its trailing text";
}

TEST_F(HeadFixture, BibliographySchemes)
{
    const std::pair<const char*, int> cases[] = {
        {"BibTeX1", 3},
        {"BibTeX", 2},
        {"plain", 1},
        {"", 1},
    };
    for (const auto& [value, scheme] : cases) {
        Import& head = Read(std::string("%WYRDATA{BibliographyScheme=") + value + "}\n");
        EXPECT_EQ(head.document.bibliographyScheme, scheme) << value;
    }
}

TEST_F(HeadFixture, DocumentVersionNumberOutlivesAnImport)
{
    DocumentVersionNumber() = 0;
    Read("\\documentclass{article}\n");
    EXPECT_EQ(DocumentVersionNumber(), 0) << "no data line, no version";
    Read("%WYRDATA{Typist=A}\n");
    EXPECT_EQ(DocumentVersionNumber(), 351) << "a data line without a version";
    Import& head = Read("%WYRDATA{Version=5.50}\n");
    EXPECT_EQ(DocumentVersionNumber(), 550);
    EXPECT_EQ(head.Slot(79), "5.50");
    Read("%WYRDATA{Typist=B}\n");
    EXPECT_EQ(DocumentVersionNumber(), 550) << "kept from the import before";
    DocumentVersionNumber() = 0;
}

TEST_F(HeadFixture, MultibyteHeaderIsTakenOnce)
{
    Import& head = Read("%mbconvert Version: 1.0 CodePage: 932\n"
                        "%mbconvert Version: 1.0 CodePage: 65001\n"
                        "\\begin{document}\n");
    EXPECT_EQ(head.document.codePage, 932u);
    EXPECT_TRUE(head.document.doubleByteCodePage);
    EXPECT_EQ(head.Slot(0), "") << "the headers are not comments of the document";
    CurrentFilterFile().SetCodePageState(0, false, true);
}

TEST_F(HeadFixture, HeadsThatEndEarly)
{
    Import& plain = Read("\\usepackage{a}\nNo document environment\n");
    EXPECT_EQ(plain.NextLine(), "\\usepackage{a}\n") << "the body reader reads it all again";

    Import& end = Read("\\usepackage{a}\n\\WYREnd stop\nBody\n");
    EXPECT_EQ(end.NextLine(), "Body\n");
    EXPECT_EQ(end.Slot(5), "");
}

TEST_F(HeadFixture, ChildDocumentsReadTheirParentsHead)
{
    Write("parent.tex", "\\documentclass{book}\n\\usepackage{p}\n\\begin{document}\n\\include{child}\n");
    Import& child = Read("%WYRDATA{LaTeXparent=0,0,parent.tex}\nChild body\n");
    EXPECT_EQ(child.Slot(3), std::string("\\documentclass{book}") + '\0');
    EXPECT_EQ(child.Slot(4), "\\usepackage{p}");
    EXPECT_EQ(child.Slot(15), "0,0,parent.tex");
    EXPECT_EQ(child.document.readerFlags & (ReaderFlag::kChildDocument | ReaderFlag::kParentUnreadable), ReaderFlag::kChildDocument);
    EXPECT_EQ(child.NextContentLine(), "Child body\n");
    EXPECT_EQ(child.scopes.Depth(), 1) << "one document scope";

    Import& command = Read("\\LaTeXparent{parent.tex}\nBody\n");
    EXPECT_EQ(command.Slot(15), "0,0,parent.tex");
    EXPECT_EQ(command.Slot(3), "") << "a bare name is not a readable path";
    EXPECT_NE(command.document.readerFlags & ReaderFlag::kParentUnreadable, 0u);

    Import& missing = Read("%WYRDATA{LaTeXparent=0,0,nowhere.tex}\nBody\n");
    EXPECT_EQ(missing.document.readerFlags & (ReaderFlag::kChildDocument | ReaderFlag::kParentUnreadable),
              ReaderFlag::kChildDocument | ReaderFlag::kParentUnreadable);
    EXPECT_EQ(missing.NextContentLine(), "Body\n");
}

TEST_F(HeadFixture, ParentsThatNameParentsAreNotFollowed)
{
    Write("loop.tex", "\\usepackage{l}\n%WYRDATA{LaTeXparent=0,0,loop.tex}\n\\begin{document}\n");
    Import& child = Read("%WYRDATA{LaTeXparent=0,0,loop.tex}\nBody\n");
    EXPECT_EQ(child.document.readerFlags & (ReaderFlag::kChildDocument | ReaderFlag::kParentUnreadable), ReaderFlag::kChildDocument)
        << "the parent was read; its own parent line changes nothing";
    EXPECT_EQ(child.Slot(4), "\\usepackage{l}");
    EXPECT_EQ(child.Slot(15), "0,0,loop.tex");
    EXPECT_EQ(child.NextContentLine(), "Body\n");
}

TEST_F(HeadFixture, ParentPathsResolveAgainstTheDocument)
{
    Import& head = Read("");
    head.reader.SetDocumentPath(FileSpec(TextString("/a/b/c/doc.tex")));
    TextString name = "0,1,up.tex";
    EXPECT_EQ(head.reader.ResolveDocumentPath(name).Compare(FileSpec(TextString("/a/b/up.tex"))), 0);
    EXPECT_EQ(head.reader.DocumentPath().Compare(FileSpec(TextString("/a/b/up.tex"))), 0) << "the parent becomes the current document";

    head.reader.SetDocumentPath(FileSpec(TextString("/a/b/c/doc.tex")));
    TextString folder = "C:\\old;main,x.y";
    EXPECT_EQ(head.reader.ResolveDocumentPath(folder).Compare(FileSpec(TextString("/a/b/c/main.TEX"))), 0);
    EXPECT_EQ(FileSpec(folder.MidCount(0, folder.Find(';'))).Compare(FileSpec(TextString("/a/b/c"))), 0);
    EXPECT_EQ(folder.Mid(folder.Find(';')), ";main,x.y");
}

TEST_F(HeadFixture, ScreenTagSectionGoesToItsOwnSlot)
{
    const fs::path tags = Write("style.cst", "[TAGS]\nx\n[FILTER]\n\\newtheorem{lem}{Lemma}\n\\usepackage{q}\n");
    auto& head = *(import_ = std::make_unique<Import>(Write("doc.tex", "\\usepackage{a}\n\\begin{document}\nBody\n")));
    int calls = 0;
    head.reader.SetScreenTagOpener([&](FilterInfo&) {
        ++calls;
        auto file = std::make_unique<TextFile>(FileSpec(TextString(tags.c_str())), kReadMode, 4096);
        TextString line;
        while (file->ReadLine(line) == 0 && !line.view().starts_with("[FILTER]")) {}
        return file;
    });
    EXPECT_TRUE(head.reader.ReadPreamble(0));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(head.Slot(4), "\\usepackage{a}");
    EXPECT_NE(head.Slot(27).find("\\usepackage{q}"), std::string::npos);
    EXPECT_NE(head.Slot(27).find("\\newtheorem{lem}{Lemma}"), std::string::npos);
    EXPECT_NE(head.dictionary.Find("lem", 3, DictionaryKind::kEnvironment), nullptr);
    EXPECT_FALSE(head.reader.ReadingScreenTagSection());
    EXPECT_EQ(head.NextContentLine(), "Body\n") << "the document's position is kept";
}

TEST_F(HeadFixture, FilingRules)
{
    Import& head = Read("");
    PreambleReader& reader = head.reader;
    reader.StoreInfoText(5, "a", 1, false);
    reader.StoreInfoText(5, "b\n", 2, false);
    reader.StoreInfoText(5, "c", 1, false);
    EXPECT_EQ(head.Slot(5), "a\r\nb\nc") << "a line break only where none ends the old text";
    reader.StoreInfoText(19, "x", 1, true);
    reader.StoreInfoText(19, "y", 1, true);
    EXPECT_EQ(head.Slot(19), std::string("x\0y\0", 4)) << "joined directly";
    reader.StoreInfoText(12, "old", 3, false);
    reader.StoreInfoText(12, "new", 3, false);
    EXPECT_EQ(head.Slot(12), "new");
    reader.StoreInfoText(75, "ignored", 64, false);
    EXPECT_EQ(head.info.Value(75), 64);
    EXPECT_EQ(head.info.Text(75), nullptr);
    reader.StoreInfoText(89, "x", 1, false);  // outside the record: nothing
    reader.StoreLines(38, "  one,00006x\r\n\r\n two", 0, 20);
    EXPECT_EQ(head.Slot(38), std::string("one,\\PARA{}") + '\0' + "two" + '\0');
    reader.StoreClassName(32, "[opt]{ {x}{ report} }", 21);
    EXPECT_EQ(head.Slot(32), std::string("x") + '\0');
    reader.StoreClassName(32, "  averyveryveryveryverylongclassname", 36);
    EXPECT_EQ(head.Slot(32), std::string("averyveryveryveryverylongclassn") + '\0');
    EXPECT_EQ(PreambleReader::GetQuotedAttribute("<META  name = x content=\"v\">", "CONTENT"), "v");
    EXPECT_EQ(PreambleReader::GetQuotedAttribute("<META NAME=\"v\">", "CONTENT"), "");
}

}  // namespace
