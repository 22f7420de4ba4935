// Mathematics, floats, labels, references and links on read, run through a
// small stand-in for the construct dispatch: it walks a span, copies plain
// text, classifies the commands these actions serve and performs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FilterFile.h"
#include "FilterInterface.h"
#include "FloatsOnRead.h"
#include "MacroReader.h"
#include "MathOnRead.h"
#include "TokenAssembly.h"

namespace {

// Checks how single LaTeX commands are rewritten into the editor's markup, without the full
// reader. Read hands a source string to Walk, which copies plain text, asks Classify for an action
// number and lets the mathematics or float code perform it on the shared token buffer. Text that
// an action converts on its own comes back through WalkingConverter into the same Walk, so nested
// commands meet the same state. Scanner mode, scopes, marks and float state live in the fixture
// and carry over from one Read to the next within a test, so the tests reset what they compare.
// The last tests call the high-byte and accent helpers directly, with no fixture.
class ActionFixture;

// Converted stretches go through the stand-in dispatch again.
class WalkingConverter final : public SpanConverter {
public:
    explicit WalkingConverter(ActionFixture& fixture) : fixture_(fixture) {}
    bool ConvertSpan(const char* text, int length, ByteBuffer& token, int& position) override;

private:
    // Not owned: the converter is itself a member of the fixture it refers to, so the reference
    // lasts as long as the converter does.
    ActionFixture& fixture_;
};

class ActionFixture : public ::testing::Test {
protected:
    // The order matters: the macro reader needs the dictionary, and the scopes need the macro
    // reader. The base scope pushed last is why a balanced read ends at depth 1, not 0.
    void SetUp() override
    {
        dictionary_ = &CreateReaderDefinitions();
        macros_ = std::make_unique<MacroReader>(scanner_, *dictionary_);
        scopes_ = std::make_unique<ReaderScopes>(*macros_, environments_, converter_);
        scopes_->PushScope(ScopeKind::kBase, 0, 0, nullptr, 0, false);
    }
    void TearDown() override { FreeReaderDefinitions(); }

    // The action of a command as the body classifier would give it.
    int Classify(std::string_view command, std::string_view environment) const
    {
        // The scanner's mode decides between opening and closing, since both are written alike: in
        // "$a$" the first sign is met in mode 0 and gives 15, the second in mathematics and gives
        // 17.
        const int mode = scanner_.mathMode;
        if (command == "$") return mode == 0 ? 15 : 17;
        if (command == "$$") return mode == 0 ? 16 : 18;
        if (command == "\\[") return 16;
        if (command == "\\]") return 18;
        // A prime is an action only in mathematics; in text 0 lets Walk copy it as an ordinary
        // apostrophe.
        if (command == "'") return mode != 0 ? 39 : 0;
        if (command == "\\begin" || command == "\\end") {
            const bool begin = command == "\\begin";
            if (environment == "equation") return begin ? 36 : 37;
            if (environment == "align" || environment == "gather" || environment == "pmatrix") { return begin ? 94 : 95; }
            if (environment == "subequations") return begin ? 96 : 97;
            if (environment == "figure" || environment == "table*") return begin ? 61 : 62;
            return 0;
        }
        // A name missing here yields 0 and is copied as written. That is how \func and \limfunc
        // pass through unchanged, and why the \over test has to perform its action by hand.
        static const std::pair<const char*, int> kActions[] = {
            {"\\label", 38},       {"\\sqrt", 34},       {"\\left", 92},         {"\\right", 93},         {"\\'", 120},
            {"\\ensuremath", 123}, {"\\L", 130},         {"\\U", 104},           {"\\operatorname", 110}, {"\\genfrac", 113},
            {"\\caption", 63},     {"\\ref", 47},        {"\\cite", 48},         {"\\nocite", 91},        {"\\hyperref", 124},
            {"\\href", 125},       {"\\hyperlink", 126}, {"\\hypertarget", 128}, {"\\hyperdef", 127},     {"\\stackrel", 35},
            {"\\Sb", 50},          {"\\endSb", 51},      {"\\\\", 52},           {"\\INDEX", 102},        {"\\special", 108},
            {"\\rule", 101},       {"\\unit", 122},      {"\\HTML", 109},        {"\\qExtProgCall", 129}, {"\\@", 132},
        };
        for (const auto& [name, action] : kActions) {
            if (command == name) return action;
        }
        return 0;
    }

public:
    // Walks a span: plain text copied, classified commands performed.
    int Walk(char* text, int length, ByteBuffer& token, int& position)
    {
        // Both values are handed to the actions by address: an action moves start past what it
        // consumed and may change the length, so the loop must read them again on every round.
        int start = 0;
        int spanLength = length;
        while (start < spanLength) {
            int commandStart = 0;
            int commandEnd = 0;
            ClassifiedCommand command;
            int bufferEnd = spanLength;
            const int code = scanner_.NextCommand(text, start, true, commandStart, commandEnd, command.arguments, bufferEnd, 0);
            // With no command left inside the span, the remaining text is copied in one piece and
            // the walk is complete.
            if (code == 0 || commandStart >= spanLength) {
                macros_->AppendTokenText(text + start, spanLength - start, token, position, AppendMode::kBlanks);
                return SpanResult::kContinue;
            }
            // Text before the command goes out first, because actions append to, or reach back
            // into, what the token already holds.
            macros_->AppendTokenText(text + start, commandStart - start, token, position, AppendMode::kBlanks);
            command.start = commandStart;
            // Ends are inclusive: they name the last character of the command, so lengths add 1
            // and reading resumes at the end plus 1.
            command.end = commandEnd;
            // The classifier's end: the last present argument's end.
            for (int k = 0; k < CommandScanner::kMaxArguments && command.arguments[k].kind != ArgumentKind::kEnd; ++k) {
                // A negative start marks an optional argument that was not given; its end must not
                // count.
                if (command.arguments[k].start >= 0) command.end = std::max(command.end, command.arguments[k].end);
            }
            int nameEnd = commandStart + 1;
            if (text[commandStart] == '\\') {
                while (nameEnd < spanLength && std::isalpha(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
                // A control symbol has no letters after its backslash, so exactly one character is
                // taken: for \'{e} the name is \' and the brace stays outside it.
                if (nameEnd == commandStart + 1) ++nameEnd;
            } else if (text[commandStart] == '$' && commandStart + 1 < spanLength && text[commandStart + 1] == '$') {
                // Two dollar signs form one name; taken singly they would be classified as an
                // inline formula that opens and closes at once.
                ++nameEnd;
            }
            const std::string_view name(text + commandStart, static_cast<std::size_t>(nameEnd - commandStart));
            std::string_view environment;
            if (name == "\\begin" || name == "\\end") {
                // The search runs to the terminating null, not to the span's length, so the text
                // handed to Walk must be null-terminated; both callers pass the data of a
                // std::string.
                const char* open = std::strchr(text + nameEnd, '{');
                const char* close = open ? std::strchr(open, '}') : nullptr;
                if (open && close) environment = std::string_view(open + 1, static_cast<std::size_t>(close - open - 1));
                // The end is set to the name's closing brace even if the loop above put it further
                // on, so for \begin{figure}[htbp] it stands before the places.
                if (open && close) command.end = static_cast<int>(close - text);
            }
            const int action = Classify(name, environment);
            if (action == 0) {
                // Copies only up to commandEnd, not command.end, so arguments lying beyond it are
                // walked in turn and commands inside them are still performed.
                macros_->AppendTokenText(text + commandStart, commandEnd - commandStart + 1, token, position, AppendMode::kBlanks);
                start = commandEnd + 1;
                continue;
            }
            ReadActionContext context = Context(text, &start, &spanLength, token, position);
            const int result = IsMathAction(action) ? PerformMathAction(context, action, command)
                                                    : PerformFloatAction(context, action, command);
            // Any other result stops the walk with the rest of the span unread: an opened float, a
            // paragraph's end or a failure is for the caller to deal with.
            if (result != SpanResult::kContinue) return result;
            // An action must leave start beyond the command it served. Otherwise the next round
            // would find the same command again and the loop would not end.
            if (start <= commandStart) return SpanResult::kFailed;  // no progress
        }
        return SpanResult::kContinue;
    }

protected:
    // The context mostly holds pointers: to the caller's start, length, token and position, and to
    // the fixture's lasting state. It must not outlive the call it is built for. A nested walk
    // gets its own start and length but shares the marks, mathematics and float state.
    ReadActionContext Context(char* text, int* start, int* length, ByteBuffer& token, int& position)
    {
        ReadActionContext context;
        context.text = text;
        context.start = start;
        context.length = length;
        context.token = &token;
        context.position = &position;
        context.scanner = &scanner_;
        context.macros = macros_.get();
        context.scopes = scopes_.get();
        context.record = &record_;
        context.math = &math_;
        context.floats = &floats_;
        context.skipBlankLines = &skipBlankLines_;
        context.bibliographyScheme = &bibliographyScheme_;
        // Copied by value, unlike the state around it, so a test must set the flag before it calls
        // Read.
        context.hasVersionNumber = hasVersionNumber_;
        return context;
    }

    // Translates a whole span and answers the token text.
    std::string Read(const std::string& source, int* result = nullptr)
    {
        // Kept in a member because Walk takes writable text, while the tests pass literals.
        source_ = source;
        // Appends at length_ without clearing anything. A test that wants only the new text first
        // sets both the token's length and length_ to 0.
        const int r = Walk(source_.data(), static_cast<int>(source_.size()), token_, length_);
        if (result != nullptr) *result = r;
        return std::string(token_.GetData() ? token_.GetData() : "", static_cast<std::size_t>(length_));
    }

    // Reduces the marks to text and kind so they compare with plain lists. The record is not
    // cleared between reads, so the answer covers everything the test has read so far.
    std::vector<std::pair<std::string, int>> Marks() const
    {
        std::vector<std::pair<std::string, int>> marks;
        for (const TokenMark& mark : record_.marks) marks.emplace_back(mark.text.str(), mark.kind);
        return marks;
    }

    // Declaration order counts from here on: members are destroyed in reverse, so the scopes go
    // before the converter, environments and macro reader they were built on, and the macro reader
    // before the scanner.
    CommandScanner scanner_{8192};
    // Set from CreateReaderDefinitions and released by FreeReaderDefinitions in TearDown, so the
    // fixture does not delete it.
    ReaderDictionary* dictionary_ = nullptr;
    std::unique_ptr<MacroReader> macros_;
    EnvironmentStack environments_;
    // Only the reference is stored here, so passing the fixture while it is still being
    // constructed does no harm.
    WalkingConverter converter_{*this};
    std::unique_ptr<ReaderScopes> scopes_;
    ByteBuffer token_{4096};
    int length_ = 0;
    std::string source_;
    TokenRecord record_;
    ReaderMathState math_;
    FloatReadState floats_;
    bool skipBlankLines_ = false;
    int bibliographyScheme_ = 0;
    bool hasVersionNumber_ = false;
};

// Defined after the fixture because it needs the complete class. The span is copied, since Walk
// wants writable, null-terminated text, while the output goes straight to the caller's token and
// position. Only kContinue counts as success: a float or paragraph end inside a converted stretch
// yields false.
bool WalkingConverter::ConvertSpan(const char* text, int length, ByteBuffer& token, int& position)
{
    std::string copy(text, static_cast<std::size_t>(length));
    return fixture_.Walk(copy.data(), length, token, position) == SpanResult::kContinue;
}

TEST_F(ActionFixture, MathematicsIsWrittenInTheNativeMarkup)
{
    struct Case {
        const char* source;
        const char* token;
    };
    const Case cases[] = {
        {"$a$ b", "$a$ b"},
        {"$$x$$", "\\EQN{6}{1}{}{0}{\\RD{\\CELL{x}}{1}{}{}{}}"},
        {"\\[x\\]", "\\EQN{6}{1}{}{0}{\\RD{\\CELL{x}}{1}{}{}{}}"},
        {"\\begin{equation}x \\label{e1}\\end{equation}", "\\EQN{x }{e1}"},
        {"\\begin{equation}x\\end{equation}", "\\EQN{x}{}"},
        {"$f''$", "$f^{\\prime \\prime }$"},
        {"$f'^{2}$", "$f^{\\prime 2}$"},
        {"$\\sqrt[3]{x}$", "$\\root{3} \\of{x}$"},
        {"$\\left\\lvert x \\right\\rVert$", "$\\left| x \\right\\|$"},
        {"$\\stackrel{a}{=}$", "$\\overset{a}{=}$"},
        {"$\\operatorname{sn} x$", "$\\func{sn} x$"},
        {"$\\operatorname{arg\\,max}_y$", "$\\func{arg\\,max}_y$"},
        // The name is copied as written, from the editor's own form as well,
        // so that a name set with commands reads back alike.
        {"$\\operatorname{\\textsc{small}}(X)$", "$\\func{\\textsc{small}}(X)$"},
        {"$\\func{\\textsc{small}}(X)$", "$\\func{\\textsc{small}}(X)$"},
        {"$\\limfunc{\\mathsf{colim}}_i$", "$\\limfunc{\\mathsf{colim}}_i$"},
        {"$\\genfrac{(}{)}{0pt}{}{n}{k}$", "$\\binom{n}{k}$"},
        {"$\\genfrac{}{}{}{}{a}{b}$", "$\\frac{a}{b}$"},
        {"$\\genfrac{[}{]}{1pt}{}{a}{b}$", "$\\QABOVED [ ] {1pt}{a}{b}$"},
        {"\\'{e}t\\'{\\i}", "\\U{e9}t\\U{ed}"},
        {"$\\'{e}$", "$\\'{e}$"},
        {"\\L and \\U{0x3b1}", "\\U{141} and \\U{3b1}"},
        {"\\ensuremath{x}", "$x$"},
        {"$\\ensuremath{x}$", "$x $"},
        {"$\\Sb a \\\\ b \\endSb$", "$\\Sb{\\CELL{ a }\\CELL{ b }}$"},
        {"\\begin{align}a&=b\\\\c&=d\\end{align}", "\\EQN{2}{1}{}{}{\\RD{\\CELL{a&=b}}{1}{}{}{}\\RD{\\CELL{c&=d}}{1}{}{}{}}"},
        {"$\\begin{pmatrix}1&2\\end{pmatrix}$", "$\\MATRIX[p]{2,1}{c}\\VR{,,c,,,}{,,c,,,}{,,c,,,}\\HR{ ,}\\CELL{1}\\CELL{2}$"},
    };
    // Token, length and mathematics state start afresh for each case, while scanner and scopes
    // carry over. A formula that left its mode or a scope open would therefore disturb later
    // cases, which is what the last two expectations catch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        token_.SetLength(0);
        length_ = 0;
        math_.Reset();
        int result = -1;
        EXPECT_EQ(Read(c.source, &result), c.token);
        EXPECT_EQ(result, SpanResult::kContinue);
        EXPECT_EQ(scanner_.mathMode, 0);
        EXPECT_EQ(scopes_->Depth(), 1);
    }
}

// Worked digits: the first display of a group gets 1 and the second 2. The end of the group adds 2
// to the last one, giving 1 and 4 for two displays and 3 for a group with a single display. The
// display after the group has 0 again.
TEST_F(ActionFixture, NumberingGroupsCarryTheirDigitAndLabel)
{
    // The group's last display carries its digit plus 2: the group ends
    // after it, not at the next display.
    EXPECT_EQ(Read("\\begin{subequations}$$a$$ $$b$$\\end{subequations}$$c$$"),
              "\\EQN{6}{1}{}{1}{\\RD{\\CELL{a}}{1}{}{}{}} \\EQN{6}{1}{}{4}{\\RD{\\CELL{b}}{1}{}{}{}}"
              "\\EQN{6}{1}{}{0}{\\RD{\\CELL{c}}{1}{}{}{}}");
    token_.SetLength(0);
    length_ = 0;
    EXPECT_EQ(Read("\\begin{subequations}\\label{g}\\begin{gather}x\\label{r}\\end{gather}\\end{subequations}"),
              "\\EQN{4}{1}{}{3,g}{\\RD{\\CELL{x}}{1}{}{r}{}}");
    // Once the group has ended, neither its numbering nor its kept label may leak into the next
    // display.
    EXPECT_EQ(math_.subNumbering, 0);
    EXPECT_TRUE(math_.keptLabel.IsEmpty());
    // The row label and the group label are registered as labels.
    EXPECT_EQ(Marks(), (std::vector<std::pair<std::string, int>>{{"r", kMarkLabel}, {"g", kMarkLabel}}));
    // The group's label is defined once, with its first display.
    token_.SetLength(0);
    length_ = 0;
    Read("\\begin{subequations}\\label{h}\\begin{gather}a\\end{gather} \\begin{gather}b\\end{gather}"
         "\\end{subequations}");
    const auto marks = Marks();
    // Counted rather than compared as a whole, because the marks of the earlier read are still in
    // the record.
    EXPECT_EQ(std::count(marks.begin(), marks.end(), std::make_pair(std::string("h"), kMarkLabel)), 1);
    // The last display in an earlier paragraph: the end is kept where it
    // stands, and a label after the displays is an ordinary one.
    token_.SetLength(0);
    length_ = 0;
    // The digit stays 1 here because the end of the group has not been read yet.
    EXPECT_EQ(Read("\\begin{subequations}$$a$$"), "\\EQN{6}{1}{}{1}{\\RD{\\CELL{a}}{1}{}{}{}}");
    token_.SetLength(0);
    length_ = 0;
    math_.groupDigitAt = -1;  // as at a paragraph's start
    EXPECT_EQ(Read("\\label{s}\\end{subequations}"), "\\QTSN{label}{s}\\QTO{end}{\\end{subequations}}");
    // A group without a display leaves nothing to close.
    token_.SetLength(0);
    length_ = 0;
    EXPECT_EQ(Read("\\begin{subequations}\\end{subequations}"), "");
}

TEST_F(ActionFixture, DisplayThatNeverEndsIsAFailureNotALoop)
{
    int result = -1;
    Read("\\begin{align} a &= b \\\\", &result);
    // Only the result matters: the row end is followed by no \end{align}, and the read must report
    // this instead of searching on.
    EXPECT_EQ(result, SpanResult::kFailed);
}

TEST_F(ActionFixture, InfixFractionBecomesPrefix)
{
    // The scope and mode are set by hand, because no dollar sign or brace is read here to open
    // them.
    scopes_->PushScope(ScopeKind::kBraceGroup, 0, 0, nullptr, 1, false);
    scanner_.mathMode = 1;
    Read("a \\over b");
    // The stand-in does not classify \over; perform it directly.
    token_.SetLength(0);
    length_ = 0;
    source_ = "a \\over b";
    macros_->AppendTokenText("a ", 2, token_, length_, AppendMode::kBlanks);
    // Starts behind "a ", which has already been written to the token by hand.
    int start = 2;
    int length = static_cast<int>(source_.size());
    ClassifiedCommand command;
    int end = 0;
    int bufferEnd = length;
    int commandStart = 0;
    scanner_.NextCommand(source_.data(), 2, true, commandStart, end, command.arguments, bufferEnd, 0);
    command.start = commandStart;
    command.end = end;
    ReadActionContext context = Context(source_.data(), &start, &length, token_, length_);
    // The numerator is already in the token when the infix command is met, so the action has to go
    // back and put \frac{ before it, dropping the blank after "a".
    ASSERT_EQ(PerformMathAction(context, 1, command), SpanResult::kContinue);
    macros_->AppendTokenText("b", 1, token_, length_, AppendMode::kBlanks);
    EXPECT_EQ(scopes_->Top()->pendingBraces, 1);
    // Nothing after "b" was written before this call, so leaving the scope supplies both closing
    // braces: the denominator's and the group's.
    scopes_->PopScope(true, token_, length_, true);
    EXPECT_EQ(std::string(token_.GetData(), static_cast<std::size_t>(length_)), "\\frac{a}{b}}");
}

TEST_F(ActionFixture, FloatsOpenCloseAndKeepTheirCaptionsAndLabels)
{
    struct Case {
        const char* source;
        const char* frame;
    };
    // The first group has fixed columns: f, four places in the order h, t, b, p with blanks for
    // those not given, x, F or T, then a star or a blank. So [h] on table* gives "fh   xT*". The
    // last group stays open for the float's content.
    const Case frames[] = {
        {"\\begin{figure}[htbp] x", "\\FRAME{fhtbpxF }{}{}{}{}{}{}{"},
        {"\\begin{table*}[h]", "\\FRAME{fh   xT*}{}{}{}{}{}{}{"},
        // Without places the class's default holds: none are filled in.
        {"\\begin{figure} x", "\\FRAME{f    xF }{}{}{}{}{}{}{"},
    };
    for (const Case& c : frames) {
        token_.SetLength(0);
        length_ = 0;
        int result = -1;
        EXPECT_EQ(Read(c.source, &result), c.frame);
        // Opening a float stops the walk, so the " x" after it is left unread and does not appear
        // in the expected frame.
        EXPECT_EQ(result, SpanResult::kFloatOpened);
        EXPECT_EQ(scopes_->Top()->kind, ScopeKind::kFloat);
        // Takes the float's scope off again, so the next case starts from the base scope alone.
        scopes_->PopScope(false, token_, length_, false);
    }

    // Inside the float: a label before the caption is a reference, the
    // caption and a later label go to the float's node.
    token_.SetLength(0);
    length_ = 0;
    // Stands in for a \begin{figure} read earlier: the scope and the float's node are opened
    // together, as the end of the float needs both.
    scopes_->PushScope(ScopeKind::kFloat, 0, 0, nullptr, 0, false);
    floats_.Open(0);
    // Only the first label reaches the token. The caption is converted into the node, its \ref
    // included, and the label after it follows the caption there.
    EXPECT_EQ(Read("\\label{a}\\caption{A \\ref{b}}\\label{c}"), "\\QTSN{label}{a}");
    const FloatNode& node = *floats_.Innermost();
    EXPECT_TRUE(node.hasCaption);
    EXPECT_EQ(std::string(node.captionText.GetData(), node.captionText.GetLength()), "\\caption{A \\QTSN{ref}{b}}");
    // The x leaves the place undecided: InsertFloatCaptions later writes \Qlt or \Qlb, depending
    // on where the caption ends up.
    EXPECT_EQ(node.labelText, "\\Qlx{c}");
    EXPECT_EQ(Marks(), (std::vector<std::pair<std::string, int>>{{"a", kMarkLabel}, {"c", kMarkLabelAfterCaption}}));

    // The float's end: met once it ends the paragraph, met again it closes.
    token_.SetLength(0);
    length_ = 0;
    int result = -1;
    Read("\\end{figure}", &result);
    EXPECT_EQ(result, SpanResult::kParagraphEnds);
    EXPECT_TRUE(floats_.closed);
    // The token was not reset after the first meeting, so the single brace also shows that the
    // first meeting wrote nothing. The closed flag tells the two meetings apart, and the second
    // one clears it.
    EXPECT_EQ(Read("\\end{figure}", &result), "}");
    EXPECT_EQ(result, SpanResult::kContinue);
    EXPECT_FALSE(floats_.closed);
    EXPECT_EQ(scopes_->Depth(), 1);
}

TEST_F(ActionFixture, ReferencesCitationsAndLinks)
{
    struct Case {
        const char* source;
        const char* token;
    };
    // Some cases turn on the form of the input: \hyperref with a bracket links to a label, with
    // four groups to an address; \href splits its address at the number sign; \hypertarget with an
    // empty name keeps only the braced text.
    const Case cases[] = {
        {"\\ref{x} \\cite[p.~2]{k1,k2}", "\\QTSN{ref}{x} \\QCITE{cite}{p.~2}{k1,k2}"},
        {"\\nocite{k}", "\\QNOCITE{nocite}{k}"},
        {"\\INDEX{a}{b}", "\\index{a@b}"},
        {"\\hyperref[sec:a]{see}", "\\HREFTOLABEL{sec:a}{see}"},
        {"\\hyperref{u}{c}{n}{t}", "\\HYPERREF{u}{c}{n}{t}"},
        {"\\href{http://x/a.html#top}{here}", "\\HREF{http://x/a.html}{top}{here}"},
        {"\\hyperlink{t}{go $x$}", "\\HYPERLINK{t}{go $x$}"},
        {"\\hypertarget{}{x}", "{x}"},
        {"\\hypertarget{t1}{x}", "\\HYPERTARGET{t1}{x}"},
        {"\\hyperdef{c}{n}{x}", "\\HYPERDEF{c}{n}{x}"},
        {"\\special{a b}", "\\special{a b}"},
        {"\\rule[{1pt}]{2pt}{3pt}", "\\RULE{1pt}{2pt}{3pt}"},
        {"\\unit{'} \\unit{m}", "\\unit{\\U{2032}} \\unit{m}"},
        {"\\@", "\\@"},  // kept as written: TeX reads it before a full stop
        {"\\qExtProgCall{x}{clip}{Sound Clips}{a.wav}", "\\HREF{../Sound/a.wav}{}{clip}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        token_.SetLength(0);
        length_ = 0;
        EXPECT_EQ(Read(c.source), c.token);
    }
    EXPECT_EQ(bibliographyScheme_, 2);
    // Only targets with a name are registered, so the empty \hypertarget leaves no mark. \hyperdef
    // joins its first two arguments with a full stop: c and n give "c.n".
    EXPECT_EQ(Marks(), (std::vector<std::pair<std::string, int>>{{"t1", kMarkHyperTarget}, {"c.n", kMarkHyperTarget}}));
}

TEST_F(ActionFixture, FourArgumentHyperrefOfTheEditorKeepsItsParts)
{
    // The flag alone changes the reading: without it four arguments give \HYPERREF, as in the test
    // above. With it the last argument is also split at the number sign, here into d.tex and x.
    hasVersionNumber_ = true;
    EXPECT_EQ(Read("\\hyperref{a}{b}{c}{d.tex#x}"), "\\ZKSHYPERREF{a}{b}{c}{d.tex}{x}");
}

TEST_F(ActionFixture, HtmlInputFieldsAreRecorded)
{
    EXPECT_EQ(Read("\\HTML{<INPUT Type=\"Text\" Name=\"a\">}\\HTML{<b>}"), "\\HTML{<INPUT Type=\"Text\" Name=\"a\">}\\HTML{<b>}");
    // Stops the test on a wrong count, so the next line cannot index an empty list. The bold tag
    // is copied like the input field but must not be recorded.
    ASSERT_EQ(record_.formFields.size(), 1u);
    EXPECT_EQ(record_.formFields[0], "<INPUT Type=\"Text\" Name=\"a\">");
}

// The conversion hook is a plain function without a place for test data, so the calls are counted
// in a global.
int g_specialCalls = 0;
int UpperSpecial(int, ByteBuffer* input, ByteBuffer* output, int)
{
    ++g_specialCalls;
    // The output carries its own braces: the reader puts it right after \special, replacing the
    // whole group {x}.
    output->AppendText("{CONVERTED}");
    (void)input;
    return 0;
}

TEST_F(ActionFixture, SpecialGoesThroughTheHostsConversion)
{
    FilterOptions options;
    options.convertSpecial = UpperSpecial;
    TextString none;
    // Opened only so that the current file holds the options with the hook; the text itself comes
    // from Read, so the path need not exist.
    CurrentFilterFile().Open(FileSpec(TextString("/nonexistent/x.tex")), FileSpec(), 1, none, none, &options, nullptr, none);
    EXPECT_EQ(Read("\\special{x}"), "\\special{CONVERTED}");
    EXPECT_EQ(g_specialCalls, 1);
    int value = 0;
    // The current file is global and keeps a pointer to the local options, so it must be closed
    // before they go out of scope.
    CurrentFilterFile().Close(1, &value);
}

}  // namespace

namespace {

TEST(HighByteTextTest, CharactersOfTheCodePageBecomeEscapes)
{
    struct Case {
        unsigned codePage;
        std::string bytes;
        const char* out;
        int taken;
    };
    // The last field is the number of bytes consumed. A character above U+FFFF becomes two
    // escapes: F0 9D 9B A2 is U+1D6E2, less 0x10000 that is 0xD6E2, whose upper and lower ten bits
    // give d835 and dee2.
    const Case cases[] = {
        {1252, "\xE9x", "\\U{e9}", 1},
        {65001, "\xC3\xA9x", "\\U{e9}", 2},
        {65001, "\xF0\x9D\x9B\xA2", "\\U{d835}\\U{dee2}", 4},
        {65001, "\xC3", "\xC3", 1},  // too short: the first byte
        {65001, "\xC2\x85", &"\xC2\x85"[1], 2},  // below U+00A0: one byte
    };
    for (const Case& c : cases) {
        // The code page belongs to the global current file, so it has to be set before each case
        // and put back to 0 at the end for other tests.
        CurrentFilterFile().SetCodePageState(c.codePage, false, true);
        TextString out;
        EXPECT_EQ(AppendHighByteCharacter(c.bytes.data(), static_cast<int>(c.bytes.size()), out), c.taken) << c.codePage << " " << c.out;
        EXPECT_EQ(out, c.out) << c.codePage;
    }
    CurrentFilterFile().SetCodePageState(65001, false, true);
    TextString escaped;
    // Seven bytes hold four characters: k, a two-byte U+00E9, y and a three-byte U+20AC. Here
    // U+00E9 comes out as the single byte E9, while the one beyond a byte's range is written as an
    // escape.
    AppendEscapedText("k\xC3\xA9y\xE2\x82\xAC", 7, escaped);
    EXPECT_EQ(escaped, "k\xE9y\\U{20ac}");
    CurrentFilterFile().SetCodePageState(0, false, true);
}

TEST(ComposeAccentedTest, LatinLettersAndMarks)
{
    // Takes a base letter and a combining mark and answers the composed code point, or 0 if it has
    // none. The list of marks is limited: 0x0323 gives 0 although Unicode does have an e with a
    // dot below.
    EXPECT_EQ(ComposeAccented('e', 0x0301), 0xE9u);
    EXPECT_EQ(ComposeAccented(0x0131, 0x0308), 0xEFu);  // dotless i counts as i
    EXPECT_EQ(ComposeAccented('c', 0x030C), 0x10Du);
    EXPECT_EQ(ComposeAccented('x', 0x0301), 0u);  // no such letter
    EXPECT_EQ(ComposeAccented('e', 0x0323), 0u);  // a mark outside the list
    EXPECT_EQ(ComposeAccented(0xE9, 0x0301), 0u);  // letters above 127
    EXPECT_EQ(TextSymbolCharacter(8630), 0xDFu);
    // As with ComposeAccented, 0 means that there is no character for this number.
    EXPECT_EQ(TextSymbolCharacter(8609), 0u);
}

}  // namespace
