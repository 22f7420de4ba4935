// The body command classifier: which command of a paragraph's text needs
// an action, which action, and the extents the driver works with.
#include "BodyClassifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DocumentState.h"
#include "EnvironmentStack.h"
#include "FrontMatter.h"
#include "KeywordTables.h"

namespace {

// Runs short pieces of LaTeX through BodyClassifier and checks the action it returns, the extents
// it leaves in a BodyCommand and the changes it makes to the document state and the front matter.
// The fixture joins one scanner, document, front matter collector and classifier for each test.
// Classify and ClassifyRaw load a text, set the mode and store the result in command_, which
// CommandText and the assertions then read. Since a command's end is the offset of its last
// character, a scan goes on from end + 1. Document flags and dictionary entries that a test sets
// stay in force until that test ends.
class ClassifierFixture : public ::testing::Test {
protected:
    // The reader definitions are created first and the classifier last, because it is built over
    // the collector as well as the scanner and the document. Only the address of the definitions
    // is kept here; TearDown releases them.
    void SetUp() override
    {
        dictionary_ = &CreateReaderDefinitions();
        frontMatter_ = std::make_unique<FrontMatterCollector>(scanner_, document_);
        classifier_ = std::make_unique<BodyClassifier>(scanner_, document_, frontMatter_.get());
    }
    // GoogleTest calls this before it destroys the fixture's members, so the collector and the
    // classifier are still alive when the definitions go. Their destructors must therefore not
    // reach into the dictionary.
    void TearDown() override { FreeReaderDefinitions(); }

    // The first action in text from `from`, with the command in command_.
    int Classify(const std::string& text, int mathMode = 0, int flags = 0, int from = 0)
    {
        scanner_.Reset();
        // EXPECT_TRUE and not ASSERT_TRUE, because the ASSERT macros return without a value and
        // cannot stand in a function that returns int. A failed load is reported, but the
        // classification below still runs.
        EXPECT_TRUE(scanner_.Load(text));
        // The mode is set after Reset and Load, so the classifier sees the caller's value whatever
        // those two calls do to it.
        scanner_.mathMode = mathMode;
        bufferEnd_ = scanner_.Length();
        return classifier_->ClassifyCommand(scanner_.Buffer(), from, bufferEnd_, flags | ClassifyFlag::kNoRead, command_);
    }
    // The counterpart of Classify for raw regions: environment names the region whose end is
    // looked for. The text is loaded anew on each call, so from is an offset into the whole text
    // and a test can step through a region by passing the same text with a growing from.
    int ClassifyRaw(const std::string& text, int mode, const char* environment, int from = 0)
    {
        scanner_.Reset();
        EXPECT_TRUE(scanner_.Load(text));
        scanner_.rawMode = mode;
        classifier_->rawEnvironment = environment;
        bufferEnd_ = scanner_.Length();
        return classifier_->ClassifyRawCommand(scanner_.Buffer(), from, bufferEnd_, true, command_);
    }
    std::string CommandText() const
    {
        // Since end is inclusive, the length is end + 1 - start: "\[" at 0 to 1 gives 2
        // characters. An empty extent has end equal to start - 1 and yields an empty string. A
        // still smaller end would turn into a huge size in the cast, so extents must be valid
        // before this is called.
        return std::string(scanner_.Buffer() + command_.start, static_cast<std::size_t>(command_.end + 1 - command_.start));
    }

    // Declared ahead of the collector and the classifier that are built over it. Members are
    // destroyed in reverse order, so the scanner and the document outlive both; keep this order.
    CommandScanner scanner_{4096};
    ReaderDictionary* dictionary_ = nullptr;
    DocumentState document_;
    std::unique_ptr<FrontMatterCollector> frontMatter_;
    std::unique_ptr<BodyClassifier> classifier_;
    // Overwritten by each classification. Tests that resume a scan read its end before the next
    // call replaces it.
    BodyCommand command_;
    int bufferEnd_ = 0;
};

// One table row per kind of command. Text that needs no action is passed over, so "a # b \par"
// reports \par and "\ldots and \label{a}" reports the label.
TEST_F(ClassifierFixture, CommandsAndTheirActions)
{
    struct Case {
        const char* text;
        int mathMode;
        int action;
        const char* command;  // the text from start to end
    };
    // The math mode can decide both action and extent: "$$" opens a display in mode 0 and closes
    // one in mode 2, but in mode 1 only its first "$" is taken, as the end of inline math. A
    // control byte ends a command name, so "\bad" before one is kept as TeX, while a backslash
    // directly before one is a bad control. When adding byte values, note that a C++ hex escape
    // swallows all hex digits after it; "\xE9t" works because t is not one.
    const Case cases[] = {
        {"plain text only", 0, BodyAction::kEndOfText, ""},
        {"a \\section[S]{Long} b", 0, BodyAction::kSectioning, "\\section[S]{Long}"},
        {"\\subsection*{x}", 0, BodyAction::kSectioning, "\\subsection*{x}"},
        {"\\par  next", 0, BodyAction::kPar, "\\par  "},
        {"x \\left( y", 1, BodyAction::kLeft, "\\left("},
        {"\\right]", 1, BodyAction::kRight, "\\right]"},
        {"$", 0, BodyAction::kBeginInlineMath, "$"},
        {"$", 1, BodyAction::kEndInlineMath, "$"},
        {"$$", 0, BodyAction::kBeginDisplayMath, "$$"},
        {"$$", 2, BodyAction::kEndDisplayMath, "$$"},
        {"$$", 1, BodyAction::kEndInlineMath, "$"},
        {"\\( \\)", 0, BodyAction::kBeginInlineMath, "\\("},
        {"\\[", 0, BodyAction::kBeginDisplayMath, "\\["},
        {"\\]", 2, BodyAction::kEndDisplayMath, "\\]"},
        {"{x}", 0, BodyAction::kOpenGroup, "{"},
        {"x}", 0, BodyAction::kCloseGroup, "}"},
        {"text % note\nmore", 0, BodyAction::kComment, "% note\n"},
        {"\\ldots and \\label{a}", 0, BodyAction::kLabel, "\\label{a}"},
        {"\\mbox{x}", 0, BodyAction::kKeepAsTeX, "\\mbox{x}"},
        {"\\unknowncommand{x}", 0, BodyAction::kKeepAsTeX, "\\unknowncommand{x}"},
        {"a # b \\par", 0, BodyAction::kPar, "\\par"},
        {"\\symbol{65} \\newline", 0, BodyAction::kNewline, "\\newline"},
        {"\\bf x", 0, BodyAction::kFontDeclaration, "\\bf "},
        {"a \\over b", 1, BodyAction::kFractionCommand, "\\over "},
        {"\\frac{a}{b}", 1, BodyAction::kTableCommand, "\\frac{a}{b}"},
        {"\\sqrt[3]{x}", 1, BodyAction::kSqrtWithIndex, "\\sqrt[3]{x}"},
        {"\\sqrt{x}", 1, BodyAction::kTableCommand, "\\sqrt{x}"},
        {"\\textbf{x}", 0, BodyAction::kStyleCommand, "\\textbf{x}"},
        {"\\mathbf{x}", 1, BodyAction::kStyleCommand, "\\mathbf{x}"},
        {"x_{i}", 1, BodyAction::kScript, "_{i}"},
        {"x_{\\substack{a\\\\b}}", 1, BodyAction::kStackedScript, "_{\\substack{a\\\\b}}"},
        {"x^{\\protect \\substack{a}}", 1, BodyAction::kStackedScript, "^{\\protect \\substack{a}}"},
        {"f'", 1, BodyAction::kApostrophe, "'"},
        {"\\hspace*{1cm}", 0, BodyAction::kSpace, "\\hspace*{1cm}"},
        {"\\@", 0, BodyAction::kAtSign, "\\@"},
        {"\\\\[2pt]", 0, BodyAction::kLineBreak, "\\\\[2pt]"},
        {"\\\\*", 0, BodyAction::kLineBreakStar, "\\\\*"},
        {"\\verb|a}b|", 0, BodyAction::kVerb, "\\verb|a}b|"},
        {"\\cite[p.~3]{k}", 0, BodyAction::kCite, "\\cite[p.~3]{k}"},
        {"\\ref{a}", 0, BodyAction::kReference, "\\ref{a}"},
        {"\\caption{c}", 0, BodyAction::kCaption, "\\caption{c}"},
        {"\\title{T}", 0, BodyAction::kTitle, "\\title{T}"},
        {"\\author{A}", 0, BodyAction::kAuthor, "\\author{A}"},
        {"\\email{e}", 0, BodyAction::kEmail, "\\email{e}"},
        {"\\keywords{k}", 0, BodyAction::kKeywords, "\\keywords{k}"},
        {"\\href{u}{t}", 0, BodyAction::kHref, "\\href{u}{t}"},
        {"\\QTR{bf}{x}", 0, BodyAction::kQTR, "\\QTR{bf}{x}"},
        {"\\U{e9}", 0, BodyAction::kUnicode, "\\U{e9}"},
        {"\xE9t\xE9", 0, BodyAction::kHighByte, "\xE9"},
        {"%BeginExpansion", 0, BodyAction::kBeginExpansion, "%BeginExpansion"},
        {"\\def\\x{y}", 0, BodyAction::kDef, "\\def\\x{y}"},
        // An internal name is one only under \makeatletter: kept where it stands.
        {"\\def\\@mark{y}", 0, BodyAction::kKeepAsTeX, "\\def\\@mark{y}"},
        {"\\def\\c@x{y}", 0, BodyAction::kKeepAsTeX, "\\def\\c@x{y}"},
        {"\\newcommand{\\x}{y}", 0, BodyAction::kNewcommand, "\\newcommand{\\x}{y}"},
        {"\\bad\x07", 0, BodyAction::kKeepAsTeX, "\\bad"},
        {"\\\x07", 0, BodyAction::kBadControl, "\\"},
    };
    for (const Case& c : cases) {
        const int action = Classify(c.text, c.mathMode);
        EXPECT_EQ(action, c.action) << c.text;
        // The returned action and the one stored in the command must agree, so a caller may use
        // either.
        EXPECT_EQ(command_.action, c.action) << c.text;
        // At the end of the text there is no command to cut out, so the extents are not compared
        // there.
        if (action != BodyAction::kEndOfText) { EXPECT_EQ(CommandText(), c.command) << c.text; }
    }
}

TEST_F(ClassifierFixture, ExtentsOfACommand)
{
    ASSERT_EQ(Classify("ab \\section [S] {T}  x"), BodyAction::kSectioning);
    EXPECT_EQ(command_.start, 3);
    // The name's end is inclusive too: the backslash is at 3 and the final n of \section at 10.
    // The blanks before "[" and "{" do not separate the arguments from the command.
    EXPECT_EQ(command_.nameEnd, 10);
    EXPECT_EQ(command_.argumentStart, 12) << "the first argument's bracket";
    EXPECT_EQ(command_.end, 18) << "the last argument's brace; blanks after it are text";

    ASSERT_EQ(Classify("\\par   x"), BodyAction::kPar);
    EXPECT_EQ(command_.end, 6) << "the blanks after a control word belong to it";
    // Without arguments, argumentStart falls on the command's last character, here the third blank
    // at offset 6, and not behind it.
    EXPECT_EQ(command_.argumentStart, command_.end);

    ASSERT_EQ(Classify("{ x"), BodyAction::kOpenGroup);
    EXPECT_EQ(command_.end, 0) << "a special character takes no blanks";
}

// An accent is resolved to one base character. Blanks inside the braces are ignored, and \i and
// \UNICODE{0x0131} both give the dotless i, 305 being 0x131. Two letters under \' are no accent
// and the scan runs on to the end, whereas \bar is a table command with one letter or two.
TEST_F(ClassifierFixture, AccentsOnSingleLetters)
{
    struct Case {
        const char* text;
        int action;
        std::uint32_t character;
    };
    const Case cases[] = {
        {"\\'{e}", BodyAction::kAccent, 'e'},        {"\\'{ e }", BodyAction::kAccent, 'e'},
        {"\\'{\\i}", BodyAction::kAccent, 305},      {"\\\"{\\UNICODE{0x0131}}", BodyAction::kAccent, 0x131},
        {"\\'{ab}", BodyAction::kEndOfText, 0},  // no mark table entry: passed over
        {"\\bar{ab}", BodyAction::kTableCommand, 0}, {"\\bar x", BodyAction::kTableCommand, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Classify(c.text), c.action) << c.text;
        if (c.action == BodyAction::kAccent) {
            EXPECT_EQ(command_.accent.character, c.character) << c.text;
            EXPECT_EQ(command_.accent.code, command_.code) << c.text;
        }
    }
    Classify("\\frac{a}{b}", 1);
    // 6 is binary 110: bits 1 and 2 are set and bit 0 is clear, for a command given two arguments.
    EXPECT_EQ(command_.argumentMask, 6u);
}

// The same text gets another action under another document class or inside a footnote. The
// classifier was built in SetUp, before these flags are set, so the test also relies on it
// consulting the document at each call.
TEST_F(ClassifierFixture, ClassFamiliesAndContextChangeActions)
{
    struct Case {
        const char* text;
        int flags;
        bool revtex;
        bool amsClass;
        int action;
    };
    const Case cases[] = {
        {"\\draft", 0, false, false, BodyAction::kKeepAsTeX},
        {"\\draft", 0, true, false, BodyAction::kFrontMatterCommand},
        {"\\address{x}", 0, false, false, BodyAction::kKeepAsTeX},
        {"\\address{x}", 0, false, true, BodyAction::kAddress},
        {"\\address{x}", 0, true, false, BodyAction::kAddress},
        {"\\footnote{x}", 0, false, false, BodyAction::kFootnote},
        {"\\footnote{x}", ClassifyFlag::kInFootnote, false, false, BodyAction::kFootnoteInNote},
        {"\\thanks{x}", 0, false, false, BodyAction::kThanks},
        {"\\thanks{x}", ClassifyFlag::kInFootnote, false, false, BodyAction::kFootnoteInNote},
        {"\\begin{references}", 0, false, false, BodyAction::kBeginUnknownEnvironment},
        {"\\begin{references}", 0, true, false, BodyAction::kBeginList},
    };
    for (const Case& c : cases) {
        // Both flags are assigned for each row, so no row inherits the class of the one before.
        document_.revtex = c.revtex;
        document_.amsClass = c.amsClass;
        EXPECT_EQ(Classify(c.text, 0, c.flags), c.action) << c.text << " revtex " << c.revtex;
    }
    document_.revtex = true;
    Classify("\\begin{references}");
    // Besides the action, the name is mapped: the REVTeX environment is handed on under the name
    // of the standard bibliography list.
    EXPECT_EQ(command_.environmentName, "thebibliography");
    // The older flag is cleared first, so that the result below can come only from revtex4.
    document_.revtex = false;
    document_.revtex4 = true;
    EXPECT_EQ(Classify("\\end{references}"), BodyAction::kEndList) << "REVTeX 4 counts too";
}

TEST_F(ClassifierFixture, SideEffectsOnTheDocument)
{
    EXPECT_EQ(Classify("\\bibitem{k} x"), BodyAction::kItem);
    EXPECT_EQ(document_.bibliographyScheme, 1);
    EXPECT_EQ(Classify("\\bibliography{refs}"), BodyAction::kBibliography);
    EXPECT_EQ(document_.bibliographyScheme, 1) << "a scheme once set stays";
    // Set back to 0 by hand, because \bibliography writes its 2 only while no scheme is set; after
    // the \bibitem above it left the 1 alone.
    document_.bibliographyScheme = 0;
    Classify("\\bibliography{refs}");
    EXPECT_EQ(document_.bibliographyScheme, 2);

    EXPECT_EQ(Classify("\\QSubDoc{a}{b}"), BodyAction::kSubDocument);
    EXPECT_EQ(document_.readerFlags & ReaderFlag::kSubDocument, ReaderFlag::kSubDocument);

    // \maketitle notes its item once; a second one is still action 44.
    EXPECT_EQ(Classify("\\maketitle \\maketitle"), BodyAction::kFrontMatterCommand);
    EXPECT_EQ(command_.frontMatterCode, 111);
    // The first command covers offsets 0 to 10, its trailing blank included, so this scan starts
    // at 11, on the second \maketitle. Its code is 0 because the item has been noted already.
    EXPECT_EQ(Classify("\\maketitle \\maketitle", 0, 0, command_.end + 1), BodyAction::kFrontMatterCommand);
    EXPECT_EQ(command_.frontMatterCode, 0);
    EXPECT_EQ(Classify("\\tableofcontents"), BodyAction::kFrontMatterCommand);
    // The collector keeps its items while the scanner is reloaded, so the letters of separate
    // calls add up. The repeated \maketitle adds neither a letter nor a list node.
    EXPECT_EQ(frontMatter_->Letters(), "TC");
    int items = 0;
    for (const TextNode* node = frontMatter_->List(); node != nullptr; node = node->next) ++items;
    EXPECT_EQ(items, 2);
}

// All three texts begin with a percent sign, yet none is reported as a comment: these lines are
// recognised before the ordinary comment rule applies.
TEST_F(ClassifierFixture, MarkupDataLinesInTheBody)
{
    EXPECT_EQ(Classify("%WYRDATA{Typist=A}\n\\par"), BodyAction::kPar) << "other data lines are passed over";
    EXPECT_EQ(Classify("%WYRDATA{ChildDefaults=x}\n"), BodyAction::kChildDefaults);
    EXPECT_EQ(Classify("%WYRMACRO{\\foo}\n"), BodyAction::kMarkupMacro);
}

TEST_F(ClassifierFixture, Environments)
{
    auto theorem = std::make_unique<EnvironmentDefinition>();
    theorem->sort = EnvironmentDefinition::kSortTheorem;
    // The number passed to Add is the length of the name, here 3 for "thm", and must be changed
    // along with it. The definition is moved into the call, so the local pointer must not be used
    // afterwards.
    dictionary_->Add("thm", 3, DictionaryKind::kEnvironment, std::move(theorem));
    auto verbatim = std::make_unique<EnvironmentDefinition>();
    verbatim->sort = EnvironmentDefinition::kSortVerbatim;
    dictionary_->Add("code", 4, DictionaryKind::kEnvironment, std::move(verbatim));
    auto tag = std::make_unique<TagDefinition>();
    tag->number = 150;
    tag->options = "E";
    dictionary_->Add("boxed", 5, DictionaryKind::kTag, std::move(tag));

    struct Case {
        const char* name;
        int begin;
        int end;
    };
    // The two halves of a pair need not match. The start of document is kept as TeX while its end
    // has an action. For verbatim it is the other way round, since its end is looked for by the
    // raw classifier. The names added above act by their sort: "thm" like a list, "code" like
    // verbatim.
    const Case cases[] = {
        {"document", BodyAction::kKeepAsTeX, BodyAction::kEndDocument},
        {"verbatim", BodyAction::kBeginVerbatim, BodyAction::kKeepAsTeX},
        {"code", BodyAction::kBeginVerbatim, BodyAction::kKeepAsTeX},
        {"itemize", BodyAction::kBeginList, BodyAction::kEndList},
        {"list", BodyAction::kBeginList, BodyAction::kEndList},
        {"abstract", BodyAction::kBeginList, BodyAction::kEndList},
        {"thebibliography", BodyAction::kBeginList, BodyAction::kEndList},
        {"thm", BodyAction::kBeginList, BodyAction::kEndList},
        {"boxed", BodyAction::kBeginTagEnvironment, BodyAction::kEndTagEnvironment},
        {"letter", BodyAction::kKeepAsTeX, BodyAction::kKeepAsTeX},
        {"math", BodyAction::kBeginInlineMath, BodyAction::kEndInlineMath},
        {"displaymath", BodyAction::kBeginDisplayMath, BodyAction::kEndDisplayMath},
        {"bf", BodyAction::kBeginFontEnvironment, BodyAction::kEndFontEnvironment},
        {"small", BodyAction::kBeginFontEnvironment, BodyAction::kEndFontEnvironment},
        {"align", BodyAction::kBeginDisplay, BodyAction::kEndDisplay},
        {"eqnarray*", BodyAction::kBeginDisplay, BodyAction::kEndDisplay},
        {"pmatrix", BodyAction::kBeginTable, BodyAction::kEndTable},
        {"cases", BodyAction::kBeginTable, BodyAction::kEndTable},
        {"tabular", BodyAction::kBeginTable, BodyAction::kEndTable},
        {"subequations", BodyAction::kBeginSubequations, BodyAction::kEndSubequations},
        {"equation", BodyAction::kBeginEquation, BodyAction::kEndEquation},
        {"center", BodyAction::kBeginAlignment, BodyAction::kEndAlignment},
        {"quotation", BodyAction::kBeginAlignment, BodyAction::kEndAlignment},
        {"figure*", BodyAction::kBeginFloat, BodyAction::kEndFloat},
        {"table", BodyAction::kBeginFloat, BodyAction::kEndFloat},
        {"Sb", BodyAction::kBeginStackedRows, BodyAction::kEndStackedRows},
        {"minipage", BodyAction::kBeginUnknownEnvironment, BodyAction::kEndUnknownEnvironment},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Classify(std::string("\\begin{") + c.name + "}"), c.begin) << c.name;
        // No \begin comes before this \end, so the action follows from the name alone and not from
        // an environment being open.
        EXPECT_EQ(Classify(std::string("x \\end{") + c.name + "} y"), c.end) << c.name;
    }
    Classify("\\begin{boxed}");
    // A tag environment is reported under a name made from its tag number, 150 here, and not under
    // the name in the text.
    EXPECT_EQ(command_.environmentName, "f_150");
    Classify("\\begin{itemize}");
    EXPECT_EQ(command_.environmentName, "itemize");
    EXPECT_EQ(Classify("\\begin{figure}[ht] x"), BodyAction::kBeginFloat);
    EXPECT_EQ(CommandText(), "\\begin{figure}[ht]");
}

// Steps through a verbatim region as a driver would. Each raw line comes back as an empty command
// behind its newline, so the line itself runs from the old from up to start - 1, and end + 1 is
// the next from: 0, then 12, then 28. The closing \end is found at 30, behind two blanks, and a
// blank before its brace does no harm.
TEST_F(ClassifierFixture, VerbatimRegionsLineByLine)
{
    const std::string text = "a \\end{foo}\n\\end{verb%atim}\n  \\end {verbatim} tail";
    int from = 0;
    ASSERT_EQ(ClassifyRaw(text, RawMode::kVerbatim, "verbatim", from), BodyAction::kRawLine);
    EXPECT_EQ(command_.start, 12) << "the raw text runs to the end of its line";
    EXPECT_EQ(command_.end, 11);
    from = command_.end + 1;
    ASSERT_EQ(ClassifyRaw(text, RawMode::kVerbatim, "verbatim", from), BodyAction::kRawLine)
        << "a name behind a comment sign does not end the region";
    from = command_.end + 1;
    ASSERT_EQ(ClassifyRaw(text, RawMode::kVerbatim, "verbatim", from), BodyAction::kEndRawRegion);
    EXPECT_EQ(command_.start, from + 2);
    EXPECT_EQ(CommandText(), "\\end {verbatim}");

    // A control byte after a backslash is reported even inside verbatim text, ahead of the raw
    // line that holds it.
    EXPECT_EQ(ClassifyRaw("x \\\x01 y\n", RawMode::kVerbatim, "verbatim"), BodyAction::kBadControl);
    EXPECT_EQ(ClassifyRaw("", RawMode::kVerbatim, "verbatim"), BodyAction::kEndOfText);
}

TEST_F(ClassifierFixture, ExpansionAndRawEnvironments)
{
    ASSERT_EQ(ClassifyRaw("abc %EndExpansion x", RawMode::kExpansion, ""), BodyAction::kEndExpansion);
    EXPECT_EQ(command_.start, 4);
    EXPECT_EQ(CommandText(), "%EndExpansion");
    // Without its closing mark an expansion runs to the end of the text, and no line by line
    // result is given as in verbatim mode.
    EXPECT_EQ(ClassifyRaw("abc only", RawMode::kExpansion, ""), BodyAction::kEndOfText);

    auto macro = std::make_unique<MacroRecord>();
    macro->body = "y";
    dictionary_->Add("mac", 3, DictionaryKind::kMacro, std::move(macro));
    // In this mode \section is passed over, but a macro from the dictionary is still reported for
    // expansion. A nested \begin{foo} is reported as well as each \end{foo}, which lets the caller
    // count depth; \end{bar} is skipped because its name differs.
    const std::string text = "\\section{s} \\mac \\begin{foo}\\end{bar}\\end{foo}\\end{foo}";
    ASSERT_EQ(ClassifyRaw(text, RawMode::kEnvironment, "foo"), BodyAction::kExpandMacro);
    ASSERT_EQ(ClassifyRaw(text, RawMode::kEnvironment, "foo", command_.end + 1), BodyAction::kBeginUnknownEnvironment);
    ASSERT_EQ(ClassifyRaw(text, RawMode::kEnvironment, "foo", command_.end + 1), BodyAction::kEndUnknownEnvironment);
    EXPECT_EQ(CommandText(), "\\end{foo}") << "other environments' ends are passed over";
    // When the raw environment is itself a verbatim one, its end closes a raw region and is not
    // the end of an unknown environment.
    EXPECT_EQ(ClassifyRaw("\\end{verbatim*}", RawMode::kEnvironment, "verbatim*"), BodyAction::kEndRawRegion);
}

TEST_F(ClassifierFixture, SkippingAConstructCountsNestedEnvironments)
{
    MacroReader macros(scanner_, *dictionary_);
    const std::string text = "\\begin{tabular}{c}\\begin{tabular}{c}a\\end{tabular}\\end{tabular} tail";
    scanner_.Reset();
    ASSERT_TRUE(scanner_.Load(text));
    int bufferEnd = scanner_.Length();
    // The search starts behind the outer \begin, which therefore counts as open already. The inner
    // pair raises and lowers the depth, and the second \end{tabular} closes the outer one.
    // Stopping at the first would leave "\end{tabular} tail".
    int position = static_cast<int>(std::string("\\begin{tabular}{c}").size());
    EXPECT_TRUE(macros.SkipToMatchingCommand(scanner_.Buffer(), position, bufferEnd, BodyAction::kBeginTable, BodyAction::kEndTable, 1,
                                             *classifier_));
    EXPECT_EQ(std::string(scanner_.Buffer() + position), " tail");
}

TEST_F(ClassifierFixture, SmallTestsOfTheDriver)
{
    struct Case {
        const char* group;
        int result;
    };
    // 2 means that the group holds a root and nothing else but blanks, 1 that it starts with a
    // font declaration, 0 neither. Text behind the root or before the declaration makes it 0, and
    // a leading \protect is ignored.
    const Case cases[] = {
        {"{\\sqrt{x}}", 2}, {"{ \\sqrt[3]{x} }", 2}, {"{\\sqrt{x} y}", 0}, {"{\\protect\\bf x}", 1},
        {"{ \\it x}", 1},   {"{x \\bf}", 0},         {"{\\ref{a}}", 0},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.group) + " after";
        // The offset of the group's closing brace, inclusive like a command's end.
        const int end = static_cast<int>(std::string(c.group).size()) - 1;
        EXPECT_EQ(StartsWithRootOrFont(scanner_, text.data(), 0, end), c.result) << c.group;
        EXPECT_EQ(text, std::string(c.group) + " after") << "the text is left as it was";
    }

    const std::vector<TextString> tags = {"bf", "it", "bf"};
    // The second argument is the length of the name, as the 3 for "foo" shows, while the result is
    // an index into the tags. "bf" stands at 0 and 2, and the later one wins; -1 means none.
    EXPECT_EQ(FindTextTagInScope("bf", 2, tags), 2) << "the innermost";
    EXPECT_EQ(FindTextTagInScope("em", 2, tags), -1);
    EXPECT_EQ(FindTextTagInScope("foo", 3, {"foo"}), -1) << "not a tag-mapped name";

    auto list = std::make_unique<EnvironmentDefinition>();
    list->sort = EnvironmentDefinition::kSortList;
    dictionary_->Add("steps", 5, DictionaryKind::kEnvironment, std::move(list));
    EXPECT_EQ(LookupEnvironmentKind("itemize", 7, document_), 2);
    // "steps" gets its kind from the dictionary entry added above, "itemize" needs none, and
    // "references" has a kind other than 0 only once the document is REVTeX.
    EXPECT_EQ(LookupEnvironmentKind("steps", 5, document_), 7);
    EXPECT_EQ(LookupEnvironmentKind("references", 10, document_), 0);
    document_.revtex = true;
    EXPECT_EQ(LookupEnvironmentKind("references", 10, document_), 6);

    EXPECT_TRUE(IsIndexSpaceCode(BodyAction::kBoxCommand, false));
    EXPECT_TRUE(IsIndexSpaceCode(BodyAction::kCaptionMarks, false));
    // The second argument alone turns the answer for a box command from true to false.
    EXPECT_FALSE(IsIndexSpaceCode(BodyAction::kBoxCommand, true));
    EXPECT_FALSE(IsIndexSpaceCode(BodyAction::kSpace, false));
}

}  // namespace
