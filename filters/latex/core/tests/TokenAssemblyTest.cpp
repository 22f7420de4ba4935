// Token assembly: scopes, paragraph headers, text tags, list markers,
// tables and matrices, infix fractions and argument conversion.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "EnvironmentStack.h"
#include "FilterInterface.h"
#include "MacroReader.h"
#include "TokenAssembly.h"
#include "TokenText.h"

namespace {

// Stands in for the reader driver: a converted stretch is its text in
// upper case, so the tests see what went through the conversion.
class UpperCaseConverter final : public SpanConverter {
public:
    // The stretch is written at position, whatever the token held from there on is dropped, and
    // position moves to the new end. The text "fail", in upper or lower case, returns false before
    // the token is touched, which gives the tests a way into the error paths.
    bool ConvertSpan(const char* text, int length, ByteBuffer& token, int& position) override
    {
        std::string out(text, static_cast<std::size_t>(length));
        // The cast to unsigned char is needed because toupper is undefined for the negative values
        // a plain char can hold.
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (out == "FAIL") return false;
        token.SetLength(static_cast<std::uint32_t>(position));
        token.Append(out.data(), static_cast<std::uint32_t>(out.size()));
        position = static_cast<int>(token.GetLength());
        return true;
    }
};

// The token under test is the first length_ bytes of token_, so a test starts a new one by setting
// length_ to 0. The scopes are built on the reader, the environment stack and the converter; these
// are declared first and so are destroyed after the scopes.
class AssemblyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dictionary_ = &CreateReaderDefinitions();
        macros_ = std::make_unique<MacroReader>(scanner_, *dictionary_);
        scopes_ = std::make_unique<ReaderScopes>(*macros_, environments_, converter_);
    }
    // dictionary_ is a plain pointer, so the definitions made in SetUp have to be released here
    // and not by a destructor.
    void TearDown() override { FreeReaderDefinitions(); }

    std::string Token() const { return std::string(token_.GetData(), static_cast<std::size_t>(length_)); }
    // Text put here does not pass through the converter and keeps its case. Upper case in an
    // expected token therefore marks what was converted.
    void Put(const char* text) { macros_->AppendTokenText(text, -1, token_, length_, AppendMode::kVerbatim); }

    CommandScanner scanner_{4096};
    ReaderDictionary* dictionary_ = nullptr;
    std::unique_ptr<MacroReader> macros_;
    EnvironmentStack environments_;
    UpperCaseConverter converter_;
    std::unique_ptr<ReaderScopes> scopes_;
    ByteBuffer token_{static_cast<int>(kTokenBufferSize)};
    int length_ = 0;
};

// A header opens with its own length in three digits, and the digits count too: 3 plus the 35
// characters from < to > give 038. An open environment adds its et attribute, 13 characters for
// itemize and 15 for enumerate, so 38 becomes 066. Text tags are reopened after the > and are not
// counted.
TEST_F(AssemblyFixture, ParagraphHeaders)
{
    struct Case {
        std::vector<const char*> environments;
        std::vector<const char*> textTags;
        const char* pendingTag;
        const char* scopeTag;
        const char* expected;
    };
    // A pending tag wins over the scope's tag, and the scope's tag over Body Text. Quotation marks
    // are dropped from a tag because they would end the attribute early: say "hi" is written as
    // say hi, six characters, hence 035.
    const Case cases[] = {
        {{}, {}, "", "", "038<p type=\"texpara\" tag=\"Body Text\" >"},
        {{}, {}, "Heading 1", "Quote", "038<p type=\"texpara\" tag=\"Heading 1\" >"},
        {{}, {}, "", "Quote", "034<p type=\"texpara\" tag=\"Quote\" >"},
        {{"itemize", "enumerate"}, {}, "", "", "066<p type=\"texpara\" tag=\"Body Text\" et=\"itemize\" et=\"enumerate\" >"},
        {{}, {"Em", "Strong"}, "", "", "038<p type=\"texpara\" tag=\"Body Text\" >\\QTR{Em}{\\QTR{Strong}{"},
        {{}, {}, "say \"hi\"", "", "035<p type=\"texpara\" tag=\"say hi\" >"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EnvironmentStack environments;
        for (const char* name : c.environments) environments.Push(name);
        // Scopes and environments are built anew for each case, so no pending tag or list level is
        // carried over. The document scope brings the case's scope tag and has to be open before
        // the header is begun.
        ReaderScopes scopes(*macros_, environments, converter_);
        scopes.PushScope(ScopeKind::kDocument, 0, 0, c.scopeTag, 0, false);
        for (const char* tag : c.textTags) scopes.AddTextTag(tag);
        scopes.pendingTag = c.pendingTag;
        length_ = 0;
        scopes.BeginParagraphToken(3, token_, length_);
        EXPECT_EQ(Token(), c.expected);
        // A pending tag serves one paragraph; left in place it would also name the next one.
        EXPECT_TRUE(scopes.pendingTag.IsEmpty());
        EXPECT_EQ(ReadLength3(token_.GetData(), 0), static_cast<int>(Token().find('>') + 1));
    }
}

// Three digits count to 999 at most, so a tag of 1200 letters has to be cut. The cut header must
// still end in its closing mark and state the length really written, or a reader that skips by the
// count would land inside the text.
TEST_F(AssemblyFixture, HeaderNeverOutgrowsItsThreeDigits)
{
    environments_.Push("itemize");
    environments_.Push("enumerate");
    scopes_->pendingTag = TextString('T', 1200);
    Put("before");
    scopes_->BeginParagraphToken(3, token_, length_);
    // The word "before" takes six bytes. The count covers the header alone, not what the token
    // already held.
    const std::string header = Token().substr(6);
    const int length = ReadLength3(header.c_str(), 0);
    EXPECT_LE(length, ReaderScopes::kMaxHeaderLength);
    EXPECT_EQ(static_cast<int>(header.size()), length);
    EXPECT_EQ(header.substr(header.size() - 2), " >");
}

// The state remembers that the wrapper is open: the first call writes \PARA{ and its header, the
// second finds the state set and adds only a header. A caller that wants one wrapper has to pass
// the same state to both calls.
TEST_F(AssemblyFixture, ParaWrapperIsWrittenOnce)
{
    ParagraphState state;
    state.wantsPara = true;
    scopes_->BeginParagraphInPara(3, token_, length_, state);
    scopes_->BeginParagraphInPara(3, token_, length_, state);
    const std::string header = "038<p type=\"texpara\" tag=\"Body Text\" >";
    EXPECT_EQ(Token(), "\\PARA{" + header + header);
    EXPECT_EQ(state.header, ParagraphState::kHeaderWritten);
}

// A tag group that ends without text is taken back to where its scope began, so "a \QTR{Em}{"
// shrinks to "a ". With b inside, the group is closed instead and becomes "a \QTR{Em}{b}".
TEST_F(AssemblyFixture, TextTagGroups)
{
    struct Case {
        const char* before;
        const char* inside;
        const char* expected;
    };
    const Case cases[] = {
        {"a ", "", "a "},  // ends before any text: nothing left
        {"a ", "b", "a \\QTR{Em}{b}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        length_ = 0;
        Put(c.before);
        // The scope stores the current length as its start, so it is pushed after the leading
        // text; otherwise "a " would belong to the group.
        scopes_->PushScope(ScopeKind::kBraceGroup, length_, 0, nullptr, 0, true);
        // AddTextTag gets no token and only records the tag, so the opening text is put into the
        // token separately.
        scopes_->AddTextTag("Em");
        Put("\\QTR{Em}{");
        Put(c.inside);
        scopes_->PopScope(true, token_, length_, true);
        // The kind-14 group writes its own brace after the tag is closed.
        EXPECT_EQ(Token(), std::string(c.expected) + "}");
        EXPECT_TRUE(scopes_->TextTagsInForce().empty());
    }

    // A kind-7 scope closes its group and counts it down.
    length_ = 0;
    // The count is set by hand because no tag was opened through the scopes; closing the scope
    // takes it from 1 to 0.
    scopes_->openTextTags = 1;
    scopes_->PushScope(ScopeKind::kTextTag, 0, 0, nullptr, 0, false);
    Put("\\QTR{Em}{x");
    scopes_->PopScope(true, token_, length_, false);
    EXPECT_EQ(Token(), "\\QTR{Em}{x}");
    EXPECT_EQ(scopes_->openTextTags, 0);
}

// Pushes and pops are paired in each part, so the next part starts with an empty scope stack. The
// parts cover definitions, the state around a converted argument, and the value a scope carries.
TEST_F(AssemblyFixture, ScopesRestoreWhatTheyChanged)
{
    // Definitions made inside a scope disappear with it.
    scopes_->PushScope(ScopeKind::kBraceGroup, 0, 0, nullptr, 0, false);
    auto record = std::make_unique<MacroRecord>();
    dictionary_->Add("inner", 5, DictionaryKind::kMacro, std::move(record));
    ASSERT_NE(dictionary_->Find("inner", 5, DictionaryKind::kMacro), nullptr);
    scopes_->PopScope(true, token_, length_, true);
    EXPECT_EQ(dictionary_->Find("inner", 5, DictionaryKind::kMacro), nullptr);
    EXPECT_EQ(Token(), "}");

    // A converted argument opens its own level of environment tags and
    // restores the mathematics mode and the tag index.
    environments_.Push("itemize");
    scopes_->currentEnvironmentTag = 0;
    scanner_.mathMode = 1;
    // The mathematics mode handed over here is what the pop restores: it is 1 at the push, set to
    // 0 inside, and 1 again afterwards. Inside, no environment is visible, and a tag index of -1
    // says that none is current.
    scopes_->PushScope(ScopeKind::kArgument, 0, 0, nullptr, scanner_.mathMode, false);
    EXPECT_EQ(environments_.Count(), 0);
    EXPECT_EQ(scopes_->currentEnvironmentTag, -1);
    scanner_.mathMode = 0;
    scopes_->PopScope(true, token_, length_, true);
    EXPECT_EQ(environments_.Count(), 1);
    EXPECT_EQ(scopes_->currentEnvironmentTag, 0);
    EXPECT_EQ(scanner_.mathMode, 1);

    // A kind-20 scope hands its value back.
    scopes_->PushScope(ScopeKind::kHandBack, 0, 42, nullptr, 0, false);
    EXPECT_EQ(scopes_->PopScope(false, token_, length_, false), 42);
}

// PushScope returns the new depth, counted from 1, and 0 when the stack is full. A refused push
// leaves nothing to pop.
TEST_F(AssemblyFixture, ScopeStackIsBounded)
{
    for (int i = 1; i <= ReaderScopes::kMaxScopes; ++i) { ASSERT_EQ(scopes_->PushScope(ScopeKind::kFloat, 0, 0, "t", 0, true), i); }
    EXPECT_EQ(scopes_->PushScope(ScopeKind::kBraceGroup, 0, 0, nullptr, 0, false), 0);
    // Text tag levels have a limit of their own, and one base level remains when the scopes are
    // gone, hence the 1 here and the depth of 1 at the end.
    EXPECT_LE(scopes_->TextTagScopeDepth(), ReaderScopes::kMaxTextTagScopes + 1);
    // Three pops more than there were pushes: popping an empty stack must neither lower the depth
    // below 0 nor write to the token.
    for (int i = 0; i < ReaderScopes::kMaxScopes + 3; ++i) scopes_->PopScope(true, token_, length_, true);
    EXPECT_EQ(scopes_->Depth(), 0);
    EXPECT_EQ(scopes_->TextTagScopeDepth(), 1);
    EXPECT_EQ(length_, 0);
}

// The numerator already stands in the token when the infix command is met, so the conversion goes
// back to the start of the scope and wraps it. With "x=a " the token becomes "x=\frac{a}{", the
// denominator follows, and the brace written by closing the group ends the fraction. The blank
// after the numerator is dropped.
TEST_F(AssemblyFixture, InfixFractionsBecomePrefixes)
{
    struct Case {
        const char* numerator;
        int code;
        const char* commandText;
        std::vector<ArgumentExtent> tokens;
        const char* denominator;
        const char* expected;
    };
    using A = ArgumentExtent;
    // Extents hold the first and last position in the command text, both included. In "\above 2pt"
    // the length stands at 7 to 9; \overwithdelims is 15 characters long, so its delimiters stand
    // at 15 and 16.
    const Case cases[] = {
        {"a ", 4441, "\\over", {}, "b", "\\frac{a}{b}"},
        {"1 ", 4443, "\\choose", {}, "n", "\\binom{1}{n}"},
        {"x", 4442, "\\atop", {}, "y", "\\QATOP{x}{y}"},
        {"p ", 4444, "\\above 2pt", {A{2, 7, 9}}, "q", "\\QABOVE{2pt}{p}{q}"},
        {"a", 4445, "\\overwithdelims()", {A{1, 15, 15}, A{1, 16, 16}}, "b", "\\QOVERD ( ) {a}{b}"},
        {"a", 4447, "\\abovewithdelims[]1pt", {A{1, 16, 16}, A{1, 17, 17}, A{2, 18, 20}}, "b", "\\QABOVED [ ] {1pt}{a}{b}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        length_ = 0;
        Put("x=");
        // The group starts after "x=", which keeps that text out of the numerator.
        scopes_->PushScope(ScopeKind::kBraceGroup, length_, 0, nullptr, 1, false);
        Put(c.numerator);
        std::vector<ArgumentExtent> tokens = c.tokens;
        // An empty extent ends the list, since only a pointer is passed and no count.
        tokens.push_back(ArgumentExtent{});
        ASSERT_TRUE(scopes_->ConvertGeneralFraction(c.commandText, c.code, tokens.data(), token_, length_));
        Put(c.denominator);
        scopes_->PopScope(true, token_, length_, true);
        EXPECT_EQ(Token(), std::string("x=") + c.expected);
    }
    // A missing delimiter token is the reader's error.
    ArgumentExtent none[] = {ArgumentExtent{}};
    scopes_->PushScope(ScopeKind::kBraceGroup, 0, 0, nullptr, 1, false);
    EXPECT_FALSE(scopes_->ConvertGeneralFraction("\\overwithdelims", 4445, none, token_, length_));
    EXPECT_EQ(scanner_.Error(), MacroReader::kErrorBadExtent);
}

// Markers gather in a pending block that the next paragraph header takes along. Labels go through
// the converter, a bibliography key is copied as it is, and braces around a whole label are
// dropped: [{Word}] gives WORD.
TEST_F(AssemblyFixture, ListItemMarkers)
{
    struct Case {
        std::vector<const char*> environments;
        std::vector<const char*> items;
        const char* block;
    };
    // A second item of the same list replaces the marker of the first, so [a] and [b] leave only
    // B, while bibliography entries are added one after another. For an item two lists deep, the
    // outer level that has no marker yet is filled with \QLN.
    const Case cases[] = {
        {{"itemize"}, {"\\item x"}, "\\QIT{\\QLI{}}"},
        {{"description"}, {"\\item[{Word}] x"}, "\\QIT{\\QLI{WORD}}"},
        {{"itemize"}, {"\\item[a] x", "\\item[b] y"}, "\\QIT{\\QLI{B}}"},
        {{"itemize", "enumerate"}, {"\\item x"}, "\\QIT{\\QLN\\QLI{}}"},
        {{"thebibliography"}, {"\\bibitem[Kn]{knuth84} x"}, "\\QIT{\\QBI{KN}{knuth84}}"},
        {{"thebibliography"}, {"\\bibitem{a}", "\\bibitem{b}"}, "\\QIT{\\QBI{}{a}\\QBI{}{b}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EnvironmentStack environments;
        for (const char* name : c.environments) environments.Push(name);
        ReaderScopes scopes(*macros_, environments, converter_);
        ParagraphState state;
        for (const char* item : c.items) {
            scanner_.Reset();
            ASSERT_TRUE(scanner_.Load(item));
            int start = 0, end = 0, bufferEnd = scanner_.Length();
            ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
            scanner_.NextCommand(scanner_.Buffer(), 0, true, start, end, arguments, bufferEnd, 0);
            // The extents are offsets into the scanner's buffer, so its start is passed along with
            // the command's own position.
            scopes.AddQitLine(scanner_.Buffer() + start, scanner_.Buffer(), arguments, state);
        }
        EXPECT_EQ(scopes.PendingQitBlock().str(), c.block);
        // The count follows the items read, not the markers kept: two items of one list leave one
        // marker but count as two.
        EXPECT_EQ(state.itemLines, static_cast<int>(c.items.size()));
        // The block follows the next paragraph header and is used up.
        length_ = 0;
        scopes.BeginParagraphToken(3, token_, length_);
        EXPECT_EQ(Token().substr(Token().find('>') + 1), c.block);
        EXPECT_TRUE(scopes.PendingQitBlock().IsEmpty());
    }
}

// The callback decides which lists are special, and currentEnvironmentTag, here 0, selects the
// enumerate pushed above. The first item of such a list gets \QLS in place of \QLI.
TEST_F(AssemblyFixture, SpecialListsMarkTheirFirstItem)
{
    environments_.Push("enumerate");
    scopes_->currentEnvironmentTag = 0;
    scopes_->isSpecialListTag = [](const char* tag) { return std::string(tag) == "enumerate"; };
    ParagraphState state;
    const char text[] = "\\item";
    // An optional extent of -1 to -1 stands for an item without a label, which leaves the braces
    // of the marker empty.
    ArgumentExtent none[] = {ArgumentExtent{ArgumentKind::kOptional, -1, -1}, ArgumentExtent{}};
    scopes_->AddQitLine(text, text, none, state);
    EXPECT_EQ(scopes_->PendingQitBlock().str(), "\\QIT{\\QLS{}}");
}

// Closing the block cuts it back to the lists still open. Markers of deeper levels go, and if the
// marker left at the current depth is a mere filler, the whole block goes. The environment
// therefore has to be popped before the block is closed.
TEST_F(AssemblyFixture, ClosingAQitBlockKeepsTheCurrentDepth)
{
    environments_.Push("itemize");
    environments_.Push("enumerate");
    scopes_->AppendQitLine('I', nullptr, 0, 'L', nullptr, 0);  // \QIT{\QLN\QLI{}}
    environments_.Pop("enumerate");
    scopes_->CloseQitBlock();  // the marker of depth 1 is a \QLN: nothing to keep
    EXPECT_TRUE(scopes_->PendingQitBlock().IsEmpty());

    scopes_->AppendQitLine('I', "a", 1, 'L', nullptr, 0);  // \QIT{\QLI{A}}
    environments_.Push("enumerate");
    scopes_->AppendQitLine('I', "b", 1, 'L', nullptr, 0);  // a second level
    EXPECT_EQ(scopes_->PendingQitBlock().str(), "\\QIT{\\QLI{A}\\QLI{B}}");
    environments_.Pop("enumerate");
    // One list is open again, so the marker B of the second level is removed and A of the first
    // stays.
    scopes_->CloseQitBlock();
    EXPECT_EQ(scopes_->PendingQitBlock().str(), "\\QIT{\\QLI{A}}");
}

// Both arguments are copied after the paragraph header without conversion, so their letters stay
// in lower case. The line end inside the label becomes a blank, and the text after the second
// argument is not taken.
TEST_F(AssemblyFixture, ListLabel)
{
    ASSERT_TRUE(scanner_.Load("{\\bfseries\n--}{\\setlength{\\x}{1pt}} rest"));
    ParagraphState state;
    ASSERT_TRUE(scopes_->WriteListLabel(scanner_.Buffer(), 0, token_, length_, true, state));
    EXPECT_EQ(Token(), "038<p type=\"texpara\" tag=\"Body Text\" >"
                       "\\listdeflabel{\\bfseries --} \\listdecls{\\setlength{\\x}{1pt}}");
    // Without the declarations argument there is nothing to copy.
    ASSERT_TRUE(scanner_.Load("{x}"));
    EXPECT_FALSE(scopes_->WriteListLabel(scanner_.Buffer(), 0, token_, length_, true, state));
    EXPECT_EQ(scanner_.Error(), MacroReader::kErrorBadExtent);
}

// A table of fixed cells: (column, row) -> span and content.
class FixedTable final : public TableLayout {
public:
    struct Cell {
        int column, row, span;
        const char* content;
    };
    // Columns and rows count from 1 here, and a cell is looked up by its column first.
    FixedTable(int rows, int columns, std::vector<Cell> cells) : rows_(rows), columns_(columns), cells_(cells) {}
    bool CanRepresent() const override { return true; }
    char KindLetter() const override { return 't'; }
    int ConsumedLength() const override { return 0; }
    int WriteOpening(ByteBuffer& out) override
    {
        out.AssignText("\\TABLE{}");
        return 8;
    }
    int Rows() const override { return rows_; }
    int Columns() const override { return columns_; }
    // The return value is the number of columns the cell covers, 0 when there is none. Null
    // content with length 0 stands for an empty cell.
    int CellAt(int column, int row, TextString& opening, const char*& content, int& length) override
    {
        ++asked;
        for (const Cell& cell : cells_) {
            if (cell.column == column && cell.row == row) {
                opening = cell.span > 1 ? "[s]" : "";
                content = cell.content;
                length = content ? static_cast<int>(std::strlen(content)) : 0;
                return cell.span;
            }
        }
        return 0;
    }
    // Counts the calls of CellAt, so a test can tell whether covered columns were asked for.
    int asked = 0;

private:
    int rows_, columns_;
    std::vector<Cell> cells_;
};

TEST_F(AssemblyFixture, TableCells)
{
    // The wide cell covers both columns of row 1, so column 2 is skipped there and the second row
    // gives the other two calls.
    FixedTable table(2, 2, {{1, 1, 2, "wide"}, {1, 2, 1, "a"}, {2, 2, 1, nullptr}});
    ASSERT_TRUE(scopes_->WriteCellTable(table, token_, length_));
    EXPECT_EQ(Token(), "\\TABLE{}\\CELL[s]{WIDE}\\CELL{A}\\CELL{}");
    EXPECT_EQ(table.asked, 3);  // the spanning cell is asked for and written once
    EXPECT_EQ(scopes_->Depth(), 0);

    // The converter refuses this content. The failure has to reach the caller, and the scope
    // opened for the cell must be closed on that path too.
    FixedTable failing(1, 1, {{1, 1, 1, "fail"}});
    length_ = 0;
    EXPECT_FALSE(scopes_->WriteCellTable(failing, token_, length_));
    EXPECT_EQ(scopes_->Depth(), 0);
}

// Unlike in the table above, rows come before columns and both count from 0.
class FixedMatrix final : public MatrixLayout {
public:
    int WriteOpening(ByteBuffer& out) override
    {
        out.AssignText("\\MATRIX");
        return 7;
    }
    int Rows() const override { return 2; }
    int Columns() const override { return 2; }
    int CellAt(int row, int column, TextString& text, const char*& content, int& length) override
    {
        // With a return value of 0 the text is what is left at the end of the row, not a cell;
        // content and length are not set.
        if (row == 1 && column == 1) {
            text = "  \\hfill ";
            return 0;  // the second row has one cell only
        }
        static const char* const kContent[2][2] = {{"a", "b"}, {"c", nullptr}};
        text = "";
        content = kContent[row][column];
        length = content ? 1 : 0;
        return 1;
    }
    // The row end is written between the rows only: two backslashes after row 0, nothing after the
    // last.
    int WriteRowEnd(int row, ByteBuffer& out) override
    {
        out.AssignText(row == 0 ? "\\\\" : "");
        return row == 0 ? 2 : 0;
    }
};

// The rest of the short second row goes inside its \RD group behind the last cell, and its two
// leading blanks shrink to one.
TEST_F(AssemblyFixture, MatrixRows)
{
    FixedMatrix matrix;
    ASSERT_TRUE(scopes_->WriteMatrixRows(matrix, token_, length_));
    EXPECT_EQ(Token(), "\\MATRIX{\\RD{\\CELL{A}\\CELL{B}}\\\\\\RD{\\CELL{C} \\hfill }}");
}

// Only arguments selected by the mask are converted; the command and the text around them are
// copied. Bit n stands for entry n of the argument list.
TEST_F(AssemblyFixture, ArgumentConversion)
{
    struct Case {
        const char* text;
        std::uint32_t mask;
        const char* expected;
    };
    // For \sqrt entry 0 is the optional argument, so mask 1 leaves the x of \sqrt{x} alone, and
    // mask 3 converts both parts of \sqrt[{3}]{x} and drops the inner braces. For \frac mask 4
    // reaches only b. A line end or tab between arguments becomes a blank.
    const Case cases[] = {
        {"\\frac{a}{b} tail", 6, "\\frac{A}{B} tail"}, {"\\frac{a}{b}", 4, "\\frac{a}{B}"}, {"\\sqrt[{3}]{x}", 3, "\\sqrt[3]{X}"},
        {"\\dfrac\n{a}\t{b}", 3, "\\dfrac {A} {B}"},   {"\\sqrt{x}", 1, "\\sqrt{x}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        scanner_.Reset();
        ASSERT_TRUE(scanner_.Load(c.text));
        int start = 0, end = 0, bufferEnd = scanner_.Length();
        ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
        scanner_.NextCommand(scanner_.Buffer(), 0, true, start, end, arguments, bufferEnd, 0);
        length_ = 0;
        // The last position is included in the stretch, and the call returns the one after it,
        // where reading goes on.
        const int last = scanner_.Length() - 1;
        EXPECT_EQ(scopes_->ConvertArguments(scanner_.Buffer(), 0, last, c.mask, arguments, token_, length_), last + 1);
        EXPECT_EQ(Token(), c.expected);
        EXPECT_EQ(scopes_->Depth(), 0);
        EXPECT_EQ(scopes_->nesting, 0);
    }
}

// A line end, with or without a carriage return before it, becomes one blank, and blanks at either
// end of the text are removed. A carriage return on its own is not a line end and stays.
TEST(TokenAssembly, ReplaceLineEnds)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"a\r\nb\nc", "a b c"}, {"\n a \r\n", "a"}, {"a\rb", "a\rb"}, {"", ""}};
    for (const Case& c : cases) {
        TextString text(c.in);
        ReplaceLineEnds(text);
        EXPECT_EQ(text.str(), c.out) << c.in;
    }
}

}  // namespace
