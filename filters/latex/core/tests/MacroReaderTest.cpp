// The macro reader: definitions taken apart by the scanner, expansion in
// the input buffer, construct skipping and comment blocks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FilterInterface.h"
#include "MacroReader.h"

namespace {

// Codes the scanner returns for the defining commands. Define chooses the reader's method by them,
// and reports a failure for any other code, so they must agree with the reader's dictionary.
constexpr int kNewcommand = 1172;
constexpr int kDef = 1509;
constexpr int kNewenvironment = 1174;
constexpr int kNewtheorem = 1180;
constexpr int kQTagDef = 1562;

// Holds a scanner, the dictionary of definitions and a macro reader built over both. The scanner
// finds a command and leaves its argument extents as offsets into its buffer; the macro reader
// then stores a definition in the dictionary or replaces a call in that same buffer. The extents
// therefore hold only until the next load or expansion. A test that frees the definitions must
// create them again and build a new macro reader, as the old one was given the old dictionary.
class MacroFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dictionary_ = &CreateReaderDefinitions();
        macros_ = std::make_unique<MacroReader>(scanner_, *dictionary_);
    }
    void TearDown() override { FreeReaderDefinitions(); }

    // Scans the command at the start of text: its code, with the arguments
    // in arguments_.
    int Scan(const std::string& text)
    {
        scanner_.Reset();
        EXPECT_TRUE(scanner_.Load(text));
        bufferEnd_ = scanner_.Length();
        return scanner_.NextCommand(scanner_.Buffer(), 0, true, start_, end_, arguments_, bufferEnd_, 0);
    }

    // Reads a definition the way the driver does; the body's usability.
    bool Define(const std::string& definition)
    {
        // Scan fills start_ and arguments_, and the calls below read the definition out of the
        // buffer through them, so nothing may be scanned in between.
        const int code = Scan(definition);
        if (code == kNewcommand || code == kDef) { return macros_->DefineMacro(0, scanner_.Buffer(), start_, arguments_); }
        if (code == kNewenvironment) {
            return macros_->DefineEnvironment(EnvironmentDefinition::kSortEnvironment, scanner_.Buffer(), arguments_);
        }
        if (code == kNewtheorem) { return macros_->DefineEnvironment(EnvironmentDefinition::kSortTheorem, scanner_.Buffer(), arguments_); }
        if (code == kQTagDef) return macros_->DefineTag(scanner_.Buffer(), arguments_);
        ADD_FAILURE() << "not a definition: " << definition << " (code " << code << ")";
        return false;
    }

    // Expands every user macro call of the text, rescanning each expansion.
    std::string ExpandAll(const std::string& text)
    {
        scanner_.Reset();
        EXPECT_TRUE(scanner_.Load(text));
        int bufferEnd = scanner_.Length();
        int from = 0;
        // The count bounds a macro that expands into itself, which would otherwise be rescanned
        // from the same place for as long as the scanner reports no error.
        for (int guard = 0; guard < 10000 && scanner_.Error() == 0; ++guard) {
            int start = 0, end = 0;
            const int code = scanner_.NextCommand(scanner_.Buffer(), from, true, start, end, arguments_, bufferEnd, 0);
            if (code == ScanCode::kEndOfText) break;
            // Goes on right after the command itself and not after its arguments, so that macro
            // calls inside the arguments are found too.
            from = end + 1;
            if (code != ScanCode::kUserMacro) continue;
            // The replaced range must cover the arguments as well as the name. For "\x{a}{b}" it
            // runs from 0 to 7. Extents with a negative start have no text in the buffer and are
            // passed over.
            int last = end;
            for (int i = 0; arguments_[i].kind != ArgumentKind::kEnd; ++i) {
                if (arguments_[i].start >= 0) last = std::max(last, arguments_[i].end);
            }
            const auto* record = static_cast<const MacroRecord*>(scanner_.LastRecord());
            macros_->ExpandMacro(scanner_.Buffer(), start, last, arguments_, *record, bufferEnd);
            // Rescans from where the call stood, so calls in the expansion are expanded in turn:
            // \outer{v} gives <\inner{v}>, and then <(v)>.
            from = start;
        }
        return std::string(scanner_.Buffer(), scanner_.Length());
    }

    // Looks a macro up by its name without the backslash; null when there is none.
    const MacroRecord* Macro(const char* name) const
    {
        return static_cast<const MacroRecord*>(dictionary_->Find(name, static_cast<int>(std::strlen(name)), DictionaryKind::kMacro));
    }

    CommandScanner scanner_{4096};
    ReaderDictionary* dictionary_ = nullptr;
    std::unique_ptr<MacroReader> macros_;
    // One place more than the scanner's maximum, for the kEnd extent that closes the list.
    ArgumentExtent arguments_[CommandScanner::kMaxArguments + 1];
    int start_ = 0;
    int end_ = 0;
    int bufferEnd_ = 0;
};

TEST_F(MacroFixture, ExpansionOfDefinedMacros)
{
    struct Case {
        const char* definition;
        const char* call;
        const char* expansion;
    };
    // A missing optional argument takes its default: \y{b} gives d/b. Arguments without braces are
    // single characters, so "\z ab" gives ba. A # is replaced only before the number of an
    // existing parameter; with two parameters #0, ## and #3 are copied as they stand, and so is
    // the escaped \#1.
    const Case cases[] = {
        {"\\newcommand{\\x}[2]{#1-#2}", "\\x{a}{b}", "a-b"},
        {"\\newcommand{\\x}[2]{#1-#2}", "[\\x{a}{b} rest]", "[a-b rest]"},
        {"\\newcommand{\\y}[2][d]{#1/#2}", "\\y{b}", "d/b"},
        {"\\newcommand{\\y}[2][d]{#1/#2}", "\\y[c]{b}", "c/b"},
        {"\\newcommand{\\n}{\\textbf{N}}", "a \\n b", "a \\textbf{N}b"},  // TeX skips the blank after \\n
        {"\\newcommand\\bare{B}", "\\bare.", "B."},
        // A blank keeps a control word of the body apart from an argument;
        // two arguments, or letters and an argument, stay joined as TeX
        // prints them.
        {"\\def\\z#1#2{#2#1}", "\\z{a}{b}", "ba"},
        {"\\def\\z#1#2{#2#1}", "\\z{1}{2}", "21"},
        {"\\def\\z#1#2{#2#1}", "\\z ab", "ba"},
        {"\\newcommand{\\un}[1]{un#1}", "\\un{do}", "undo"},
        {"\\newcommand{\\k}[1]{#1}", "a\\Rightarrow\\k{b}", "a\\Rightarrow b"},
        {"\\newcommand{\\k}[1]{#1}", "a\\\\\\k{b}", "a\\\\ b"},
        {"\\newcommand{\\f}[1]{\\foo#1}", "\\f{bar}", "\\foo bar"},
        {"\\newcommand{\\g}[2]{#0##3#}", "\\g{a}{b}", "#0##3#"},
        {"\\newcommand{\\e}[1]{\\#1}", "\\e{q}", "\\#1"},
        {"\\newcommand{\\outer}[1]{<\\inner{#1}>}\\newcommand{\\inner}[1]{(#1)}", "\\outer{v}", "<(v)>"},
        {"\\newcommand{\\nest}[1]{[#1]}", "\\nest{{a}{b}}", "[{a}{b}]"},
        // Nor may one that ends the expansion run into a letter after the
        // call: a call whose expansion is another call, as TeX reads them.
        {"\\newcommand{\\tc}[1]{\\tt #1\\xspace}\\newcommand{\\tn}{\\tc{tool}}", "\\tn and", "\\tt tool\\xspace and"},
        {"\\newcommand{\\tc}[1]{\\tt #1\\xspace}", "\\tc{tool}and", "\\tt tool\\xspace and"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition + std::string(" / ") + c.call);
        // Each case starts with fresh definitions, as names such as \x and \k return in several
        // rows. The macro reader has to be rebuilt along with the dictionary it refers to.
        FreeReaderDefinitions();
        dictionary_ = &CreateReaderDefinitions();
        macros_ = std::make_unique<MacroReader>(scanner_, *dictionary_);
        // A text may hold two definitions one after the other.
        std::string definitions = c.definition;
        for (std::size_t at = 0; at != std::string::npos;) {
            // The search starts one character on so as not to find the definition at hand again.
            // At the last one next is npos, which takes the rest of the string and ends the loop.
            const std::size_t next = definitions.find("\\newcommand", at + 1);
            EXPECT_TRUE(Define(definitions.substr(at, next == std::string::npos ? next : next - at)));
            at = next;
        }
        EXPECT_EQ(ExpandAll(c.call), c.expansion);
        EXPECT_EQ(scanner_.Error(), 0);
    }
}

TEST_F(MacroFixture, DefinitionRecords)
{
    ASSERT_TRUE(Define("\\newcommand{\\y}[2][d]{#1/#2}"));
    const MacroRecord* y = Macro("y");
    ASSERT_NE(y, nullptr);
    // The optional argument is counted too, and the body keeps its #1 and #2 until a call is
    // expanded.
    EXPECT_EQ(y->argumentCount, 2);
    EXPECT_EQ(y->defaultText.str(), "d");
    EXPECT_EQ(y->body.str(), "#1/#2");
    EXPECT_EQ(y->keep, 0);

    // A delimited parameter is not expanded by the editor's reader: the
    // calls are kept as TeX (the expansion would be saved in their place).
    ASSERT_TRUE(Define("\\def\\w#1.{(#1)}"));
    ASSERT_NE(Macro("w"), nullptr);
    EXPECT_EQ(Macro("w")->keep, 1);
    EXPECT_EQ(Macro("w")->argumentCount, 1);

    // A definition without a body is stored without one.
    ASSERT_TRUE(Define("\\newcommand{\\empty}{}"));
    ASSERT_NE(Macro("empty"), nullptr);
    EXPECT_TRUE(Macro("empty")->body.IsEmpty());

    // \qnewcommand passes keep 1.
    Scan("\\newcommand{\\q}{Q}");
    // Define passes 0 here; apart from this value the definition is read in the same way.
    macros_->DefineMacro(1, scanner_.Buffer(), start_, arguments_);
    EXPECT_EQ(Macro("q")->keep, 1);
}

TEST_F(MacroFixture, UsableBodies)
{
    struct Case {
        const char* body;
        bool usable;
    };
    // \footnote and \marginpar make a body unusable. A bare \begin{tabular} is usable, but not
    // with its column argument; for array, the \begin is usable and the \end is not.
    const Case cases[] = {
        {"", true},
        {"plain \\textbf{x}", true},
        {"a\\footnote{b}", false},
        {"\\marginpar{m}", false},
        {"\\begin{tabular}", true},
        {"\\begin{tabular}{ll}", false},
        {"\\begin{array}", true},
        {"x\\end{array}", false},
        {"\\end{tabular}", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroReader::IsUsableMacroBody(c.body, static_cast<int>(std::strlen(c.body))), c.usable) << c.body;
    }
    // The result of DefineMacro is this same judgement of the body.
    EXPECT_FALSE(Define("\\newcommand{\\fn}{see\\footnote{x}}"));
    EXPECT_TRUE(Define("\\newcommand{\\tb}{\\begin{tabular}}"));
}

TEST_F(MacroFixture, RedefinedKeywordsAreTakenAsUserMacros)
{
    // The keyword's own code, before the user's definition takes its place. Afterwards the same
    // text scans as a user macro, so macros win over keywords of the same name.
    EXPECT_EQ(Scan("\\section{A}"), 2238);
    ASSERT_TRUE(Define("\\newcommand{\\section}[1]{S:#1}"));
    EXPECT_EQ(scanner_.redefinitionCount, 1);
    EXPECT_EQ(Scan("\\section{A}"), ScanCode::kUserMacro);
    EXPECT_EQ(ExpandAll("\\section{A}"), "S:A");
    // A name that is no keyword does not count.
    ASSERT_TRUE(Define("\\newcommand{\\mine}{M}"));
    EXPECT_EQ(scanner_.redefinitionCount, 1);
}

TEST_F(MacroFixture, EnvironmentDefinitions)
{
    ASSERT_TRUE(Define("\\newtheorem{axiom}{Axiom}"));
    const auto* axiom = static_cast<const EnvironmentDefinition*>(dictionary_->Find("axiom", 5, DictionaryKind::kEnvironment));
    ASSERT_NE(axiom, nullptr);
    EXPECT_EQ(axiom->sort, EnvironmentDefinition::kSortTheorem);
    // A negative offset marks an optional argument that was not given. The title follows in slot
    // 1, stored with its braces.
    EXPECT_EQ(axiom->argumentOffsets[0], -1);
    ASSERT_NE(axiom->ArgumentText(1), nullptr);
    EXPECT_STREQ(axiom->ArgumentText(1), "{Axiom}");

    // Three arguments, a default for the first: the \begin line takes them.
    ASSERT_TRUE(Define("\\newenvironment{boxed}[3][x]{\\begin{center}#1}{\\end{center}}"));
    // The leading zero makes this an octal constant, 75 in decimal.
    EXPECT_EQ(EnvironmentArgPattern("boxed", 5, nullptr), 0113u);
    EXPECT_EQ(Scan("\\begin{boxed}[y]{A}{B} text"), 1023);
    ASSERT_NE(scanner_.LastRecord(), nullptr);
    std::vector<std::string> texts;
    // Extents include both delimiters, hence the + 1. The environment's name is itself the first
    // argument, followed by the optional one and the two braced ones that make up the three
    // declared.
    for (int i = 0; arguments_[i].kind != ArgumentKind::kEnd; ++i) {
        texts.emplace_back(scanner_.Buffer() + arguments_[i].start, arguments_[i].end - arguments_[i].start + 1);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"{boxed}", "[y]", "{A}", "{B}"}));

    // A malformed extent is the reader's error, not a copy.
    ArgumentExtent bad[] = {{ArgumentKind::kBraced, 0, 4}, {ArgumentKind::kBraced, 6, 5}, {}};
    // The second extent starts at 6 and ends at 5, so its length, end - start + 1, would be 0,
    // although even an empty pair of braces takes two characters.
    const char text[] = "{env}{}";
    EXPECT_FALSE(macros_->DefineEnvironment(3, text, bad));
    EXPECT_EQ(scanner_.Error(), MacroReader::kErrorBadExtent);
}

TEST_F(MacroFixture, DefaultTheorems)
{
    macros_->DefineDefaultTheorems();
    EXPECT_TRUE(macros_->theoremsDefined);
    const char* names[] = {"axiom",    "lemma",     "remark",     "theorem",    "example",
                           "exercise", "corollary", "conjecture", "definition", "proposition"};
    for (const char* name : names) {
        const auto* definition = static_cast<const EnvironmentDefinition*>(
            dictionary_->Find(name, static_cast<int>(std::strlen(name)), DictionaryKind::kEnvironment));
        ASSERT_NE(definition, nullptr) << name;
        EXPECT_EQ(definition->sort, EnvironmentDefinition::kSortTheorem);
        EXPECT_EQ(definition->argumentOffsets[0], -1);
        std::string title = std::string("{") + name + "}";
        // Index 0 is the brace, so this raises the first letter of the name: "axiom" becomes
        // "{Axiom}", the form in which ArgumentText gives a title.
        title[1] = static_cast<char>(std::toupper(title[1]));
        EXPECT_STREQ(definition->ArgumentText(1), title.c_str());
    }
}

TEST_F(MacroFixture, TagDefinitions)
{
    struct Case {
        const char* definition;
        int number;
        int argumentCount;
        const char* options;
    };
    // Without a count in brackets there is one argument, or two with the option O; a count given,
    // as [3], is taken as it is. The rows define the same name in one dictionary, and the latest
    // definition is the one found.
    const Case cases[] = {
        {"\\QTagDef{note}{12}{}", 12, 1, ""},
        {"\\QTagDef{note}{7}{O}", 7, 2, "O"},
        {"\\QTagDef{note}[3]{7}{OE}", 7, 3, "OE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        ASSERT_TRUE(Define(c.definition));
        const auto* tag = static_cast<const TagDefinition*>(dictionary_->Find("note", 4, DictionaryKind::kTag));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->number, c.number);
        EXPECT_EQ(tag->argumentCount, c.argumentCount);
        EXPECT_EQ(tag->options.str(), c.options);
    }
    // The tag's calls are recognised, the first argument optional with "O".
    EXPECT_EQ(Scan("\\note[a]{b} c"), ScanCode::kTagCommand);
    EXPECT_EQ(arguments_[0].kind, ArgumentKind::kOptional);
    // The bracket follows the five characters of \note, which take offsets 0 to 4.
    EXPECT_EQ(arguments_[0].start, 5);
}

TEST_F(MacroFixture, RunawayExpansionsEndInAnError)
{
    // A macro that expands into itself never ends; one that doubles itself
    // fills the buffer. Both stop with the reader's error.
    ASSERT_TRUE(Define("\\newcommand{\\self}{\\self}"));
    ExpandAll("\\self");
    // ExpandAll may stop at its own count before the reader reaches its limit; these calls use up
    // what is left. The body equals the call, so \self stays at offsets 0 to 4 after each round.
    for (int i = 0; i < MacroReader::kExpansionLimit + 10 && scanner_.Error() == 0; ++i) {
        int bufferEnd = scanner_.Length();
        ArgumentExtent none[1] = {};
        macros_->ExpandMacro(scanner_.Buffer(), 0, 4, none, *Macro("self"), bufferEnd);
    }
    EXPECT_EQ(scanner_.Error(), MacroReader::kErrorExpansionLoop);

    scanner_.ClearError();
    // The number of expansions is counted across calls, so it must be reset with the error.
    // Otherwise the next macro could meet the loop limit before it fills the buffer.
    macros_->ResetExpansionBudget();
    // Each expansion puts eight characters in place of four, so the buffer of 4096 is full after
    // about a thousand of them.
    ASSERT_TRUE(Define("\\newcommand{\\two}{\\two\\two}"));
    ExpandAll("\\two");
    EXPECT_EQ(scanner_.Error(), CommandScanner::kErrorBufferFull);
    EXPECT_LT(scanner_.Length(), scanner_.Capacity());
}

// A small classifier over the scanner: braces open and close, user macros expand.
class BraceClassifier final : public CommandClassifier {
public:
    // The pair handed to SkipToMatchingCommand as opening and closing commands. The values must
    // differ from the ClassifierAction codes and from the 500 that stands for every other command.
    static constexpr int kOpen = 19;
    static constexpr int kClose = 20;
    explicit BraceClassifier(CommandScanner& scanner) : scanner_(scanner) {}
    int Classify(char* text, int from, int& bufferEnd, ClassifiedCommand& command) override
    {
        const int code = scanner_.NextCommand(text, from, false, command.start, command.end, command.arguments, bufferEnd, 0);
        // The record goes with the command because the macro reader needs it to expand the call.
        command.record = scanner_.LastRecord();
        // Widens the command over its arguments, so that skipping resumes behind them and an
        // expansion replaces them too.
        for (int i = 0; command.arguments[i].kind != ArgumentKind::kEnd; ++i) {
            if (command.arguments[i].start >= 0) command.end = std::max(command.end, command.arguments[i].end);
        }
        switch (code) {
        case ScanCode::kEndOfText: return ClassifierAction::kEndOfText;
        case ScanCode::kBadControl: return ClassifierAction::kBadControl;
        case ScanCode::kUserMacro: return ClassifierAction::kExpandMacro;
        case 1559: return ClassifierAction::kMarkupMacro;
        case 356: return kOpen;
        case 357: return kClose;
        default: return 500;
        }
    }

private:
    CommandScanner& scanner_;
};

TEST_F(MacroFixture, SkipToMatchingCommandExpandsOnTheWay)
{
    // The body is {y} with its braces, which balance, so expanding it leaves the depth as it was.
    ASSERT_TRUE(Define("\\newcommand{\\grp}{{y}}"));
    BraceClassifier classifier(scanner_);
    struct Case {
        const char* text;
        const char* more;
        bool found;
        const char* rest;  // the text after the position reached
        const char* buffer;  // the buffer afterwards
    };
    // The search begins one level deep. In "a {b} c} tail" the depth goes to 2, back to 1 and to 0
    // at the last brace, and the position is just after it. When the text runs out, lines are
    // taken from the source; with none left, or at a control character after a backslash, nothing
    // is found.
    const Case cases[] = {
        {"a {b} c} tail", "", true, " tail", "a {b} c} tail"},
        {"a \\grp c} tail", "", true, " tail", "a {y}c} tail"},
        {"a {b\n", "c}\nd} e\n", true, " e\n", "a {b\nc}\nd} e\n"},
        {"%WYRMACRO{\\grp}\nz} w\n", "", true, " w\n", "{y}z} w\n"},
        {"never {closed\n", "still not\n", false, "", "never {closed\nstill not\n"},
        {"bad \\\x01 control", "", false, "\x01 control", "bad \\\x01 control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryLineSource source(c.more);
        scanner_.Reset();
        scanner_.ClearError();
        ASSERT_TRUE(scanner_.Load(c.text));
        scanner_.SetSource(&source);
        int position = 0;
        // Passed by reference, as it moves with each line read and each macro expanded.
        int bufferEnd = scanner_.Length();
        const bool found = macros_->SkipToMatchingCommand(scanner_.Buffer(), position, bufferEnd, BraceClassifier::kOpen,
                                                          BraceClassifier::kClose, 1, classifier);
        EXPECT_EQ(found, c.found);
        const std::string buffer(scanner_.Buffer(), scanner_.Length());
        EXPECT_EQ(buffer, c.buffer);
        // The position is limited to the end of the text because substr throws when it starts
        // beyond the string.
        EXPECT_EQ(buffer.substr(static_cast<std::size_t>(std::min(position, bufferEnd))), c.rest);
    }
}

TEST_F(MacroFixture, CommentBlocks)
{
    ByteBuffer token(kTokenBufferSize);
    int position = 0;
    macros_->AppendTokenText("text ", -1, token, position, AppendMode::kVerbatim);
    macros_->AppendTokenText(" first\r\n", -1, token, position, AppendMode::kComment);
    macros_->AppendTokenText(" second\n", -1, token, position, AppendMode::kComment);
    macros_->AppendTokenText("more", -1, token, position, AppendMode::kBlanks);
    // The append in another mode closes the block. Its 17 characters are 8 for the first line and
    // 9 for the second, whose bare line feed was made a carriage return and line feed before
    // counting.
    EXPECT_EQ(std::string(token.GetData(), position), "text \\QCOM{00017}{ first\r\n second\r\n}more");

    // A comment of blanks leaves no block.
    position = 0;
    // Setting position to 0 is enough to start over, since output is written at position whatever
    // the token held before.
    macros_->AppendTokenText("   \n", -1, token, position, AppendMode::kComment);
    macros_->AppendTokenText("x", -1, token, position, AppendMode::kVerbatim);
    EXPECT_EQ(std::string(token.GetData(), position), "x");

    // The digits give the exact length of the block's text.
    position = 0;
    const std::string text(123, 'c');
    macros_->AppendTokenText(text.c_str(), -1, token, position, AppendMode::kComment);
    // No append in another mode follows here to close the block, so it is closed by hand.
    macros_->CloseCommentBlock(token, position);
    EXPECT_EQ(std::string(token.GetData(), 13), "\\QCOM{00123}{");
    // The opening takes 13 characters: five for \QCOM, seven for the braced digits and one brace.
    // The last 1 is the closing brace.
    EXPECT_EQ(position, 13 + 123 + 1);
    EXPECT_FALSE(macros_->CommentBlockOpen());
}

TEST_F(MacroFixture, AppendModes)
{
    struct Case {
        int mode;
        bool dropIndent;
        std::string input;
        std::string output;
    };
    // kBlanks turns a run of blanks, tabs and line ends, or a null, into one blank. kLines writes
    // each line end as \r\n and leaves out the null. With dropIndent one blank goes from the start
    // of each line, so two leave one. kVerbatim keeps everything and kPrintable drops blanks, tabs
    // and line ends. Inputs holding a null need their length given, or the string would stop
    // there.
    const Case cases[] = {
        {AppendMode::kBlanks, false, std::string("a \t\r\n b\0c", 9), "a b c"},
        {AppendMode::kLines, false, std::string("a\r\n b\0\n", 7), "a\r\n b\r\n"},
        {AppendMode::kLines, true, "a\n  b\n c", "a\r\n b\r\nc"},
        {AppendMode::kVerbatim, false, std::string("a\r\n\0b", 5), std::string("a\r\n\0b", 5)},
        {AppendMode::kPrintable, false, "a b\tc\n", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ByteBuffer token(64);
        int position = 0;
        // This setting stays with the macro reader from one append to the next, so each case sets
        // it, also back to false.
        macros_->dropIndent = c.dropIndent;
        macros_->AppendTokenText(c.input.data(), static_cast<int>(c.input.size()), token, position, c.mode);
        EXPECT_EQ(std::string(token.GetData(), position), c.output);
        // An append leaves the token exactly as long as the position it reports.
        EXPECT_EQ(static_cast<int>(token.GetLength()), position);
    }
}

}  // namespace
