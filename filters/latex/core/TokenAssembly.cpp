// Token assembly and the reader's scopes.
#include "TokenAssembly.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DocumentKeys.h"
#include "EnvironmentStack.h"
#include "MacroReader.h"
#include "TokenText.h"

namespace {

// ConvertGeneralFraction chooses its markup by these codes and returns false for a code outside
// the set.
constexpr int kFractionOver = 4441;
constexpr int kFractionAtop = 4442;
constexpr int kFractionChoose = 4443;
constexpr int kFractionAbove = 4444;
constexpr int kFractionOverWithDelims = 4445;
constexpr int kFractionAtopWithDelims = 4446;
constexpr int kFractionAboveWithDelims = 4447;

constexpr std::string_view kDefaultTag = "Body Text";

// A listed argument can still be absent: kEnd marks the end of the list, a negative start an
// argument that was not given.
bool Present(const ArgumentExtent& extent) { return extent.kind != ArgumentKind::kEnd && extent.start >= 0; }

// A full array needs no kEnd entry, because the count stops at kMaxArguments as well.
int ArgumentCount(const ArgumentExtent* arguments)
{
    int n = 0;
    while (n < CommandScanner::kMaxArguments && arguments[n].kind != ArgumentKind::kEnd) ++n;
    return n;
}

bool IsDelimiter(char c) { return c == '{' || c == '[' || c == '('; }

// An attribute value holds no double quote: the header would fall apart.
std::string AttributeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c != '"') out.push_back(c);
    }
    return out;
}

// Position of the brace that closes the group opened at open; -1 when none.
int MatchingBrace(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

void SpanConverter::ConvertText(const char* text, int length, TextString& out) { out = TextString(text, std::max(length, 0)); }

// A CR LF pair becomes one blank, as does a lone LF; a CR without LF stays. The pair is taken
// together so that a Windows line end does not leave two characters behind.
void ReplaceLineEnds(TextString& text)
{
    std::string out;
    const std::string_view in = text.view();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            out.push_back(' ');
            ++i;
        } else if (in[i] == '\n') {
            out.push_back(' ');
        } else {
            out.push_back(in[i]);
        }
    }
    text = TextString(out.data(), static_cast<int>(out.size()));
    text.Trim();
}

ReaderScopes::ReaderScopes(MacroReader& macros, EnvironmentStack& environmentTags, SpanConverter& converter)
    : macros_(macros), environmentTags_(environmentTags), converter_(converter)
{
    // The base level belongs to no scope. PopScope keeps it in place, so textTagLevels_.back() is
    // valid even with no scope open.
    textTagLevels_.emplace_back();
}

void ReaderScopes::Write(std::string_view text, ByteBuffer& token, int& length)
{
    macros_.AppendTokenText(text.data(), static_cast<int>(text.size()), token, length, AppendMode::kVerbatim);
}

bool ReaderScopes::Convert(const char* text, int count, ByteBuffer& token, int& length)
{
    // An empty span counts as converted, so callers can pass the inside of "{}" without treating
    // it as a failure.
    if (count <= 0) return true;
    return converter_.ConvertSpan(text, count, token, length);
}

// ------------------------------------------------------------ scopes

int ReaderScopes::PushScope(int kind, int value, int extra, const char* tagName, int savedMode, bool ownTextTags)
{
    if (static_cast<int>(scopes_.size()) >= kMaxScopes) return 0;
    ReaderScope scope;
    // PopScope rolls the dictionary back to this mark, which ends the definitions made inside the
    // scope.
    scope.definitionMark = macros_.Dictionary().Mark();
    // Past the limit the scope shares the current level instead. ownTextTags is set only when a
    // level was really added, so that PopScope does not remove one belonging to an outer scope.
    if (ownTextTags && static_cast<int>(textTagLevels_.size()) <= kMaxTextTagScopes) {
        textTagLevels_.emplace_back();
        scope.ownTextTags = true;
    }
    // Taken after the level is chosen: 0 on a fresh level, the present count on a shared one. With
    // two tags open outside and one added inside, the mark is 2 and PopScope closes just the
    // third.
    scope.textTagMark = static_cast<int>(textTagLevels_.back().size());
    scope.kind = kind;
    scope.value = value;
    scope.extra = extra;
    scope.mathMode = savedMode;
    if (tagName != nullptr) scope.tagName = tagName;
    scope.environmentTagIndex = currentEnvironmentTag;
    // An argument or float starts with no environments of its own, so paragraphs inside it do not
    // list the outer ones. The old index was saved just above and comes back in PopScope.
    if (kind == ScopeKind::kArgument || kind == ScopeKind::kFloat) {
        environmentTags_.PushLevel();
        currentEnvironmentTag = -1;
    }
    scopes_.push_back(std::move(scope));
    return static_cast<int>(scopes_.size());
}

// With close false no braces are written, but the reader's state is restored all the same. The
// result is the scope's extra value for kHandBack and 0 for other kinds or an empty stack.
int ReaderScopes::PopScope(bool close, ByteBuffer& token, int& length, bool closeTextTags)
{
    if (scopes_.empty()) return 0;
    ReaderScope scope = std::move(scopes_.back());
    scopes_.pop_back();
    std::vector<TextString>& tags = textTagLevels_.back();
    if (close) {
        // Tags opened inside the scope close before the scope's own brace, since they are nested
        // in it. One call per tag above the mark is enough, as the closing does not depend on the
        // name.
        if (closeTextTags) {
            for (int i = static_cast<int>(tags.size()); i > scope.textTagMark; --i) { RemoveEmptyQtr(token, length); }
        }
        if (scope.pendingBraces > 0) {
            Write("}", token, length);
            --scope.pendingBraces;
        }
        if (scope.kind == ScopeKind::kTextTag) {
            Write("}", token, length);
            openTextTags = std::max(openTextTags - 1, 0);
        }
        if (scope.kind == ScopeKind::kBraceGroup) Write("}", token, length);
    }
    // Needed on the failure path too, or local definitions would outlive their scope.
    macros_.Dictionary().RollBack(scope.definitionMark);
    // Either the scope's whole level goes, or a shared level is cut back to the mark, which leaves
    // the outer scope's tags in place. tags refers to the level removed here and must not be used
    // after that.
    if (scope.ownTextTags && textTagLevels_.size() > 1) {
        textTagLevels_.pop_back();
    } else if (static_cast<int>(tags.size()) > scope.textTagMark) {
        tags.resize(static_cast<std::size_t>(scope.textTagMark));
    }
    switch (scope.kind) {
    case ScopeKind::kArgument:
    case ScopeKind::kFloat:
        environmentTags_.PopLevel();
        macros_.Scanner().mathMode = scope.mathMode;
        currentEnvironmentTag = scope.environmentTagIndex;
        break;
    case ScopeKind::kModeSwitch: macros_.Scanner().mathMode = scope.mathMode; break;
    case ScopeKind::kHandBack: return scope.extra;
    default: break;
    }
    return 0;
}

// ------------------------------------------------------------ text tags

bool ReaderScopes::AddTextTag(std::string_view name)
{
    if (name.empty()) return false;
    textTagLevels_.back().emplace_back(name.data(), static_cast<int>(name.size()));
    return true;
}

// Closes the text tag opened last, or takes it out when nothing was written in it. With
// "ab\QTR{em}{" of length 11, open stops at 6, the command is found at 2 and the token is cut to
// "ab". Otherwise a closing brace is written.
void ReaderScopes::RemoveEmptyQtr(ByteBuffer& token, int& length)
{
    const char* data = token.GetData();
    // 7 is the length of the shortest possible opening, "\QTR{}{", which also keeps the indexes
    // below in range.
    if (data != nullptr && length >= 7 && data[length - 2] == '}' && data[length - 1] == '{') {
        // The "{" of the name group that ends just before the final "{".
        int open = length - 3;
        while (open >= 0 && data[open] != '{' && data[open] != '}') --open;
        if (open >= 4 && data[open] == '{' && std::memcmp(data + open - 4, "\\QTR", 4) == 0) {
            macros_.CloseCommentBlock(token, length);
            length = open - 4;
            token.SetLength(static_cast<std::uint32_t>(length));
            return;
        }
    }
    Write("}", token, length);
}

// ------------------------------------------------------------ headers

void ReaderScopes::BeginParagraphToken(int kind, ByteBuffer& token, int& length)
{
    (void)kind;  // every paragraph the reader writes is a text paragraph
    // A pending tag takes precedence over the tags of the scopes. tag may be a view into
    // pendingTag, which is therefore emptied only at the end of the method.
    std::string_view tag = pendingTag.view();
    // A declaration or a group opened inside an environment does not end
    // it: the paragraph takes the tag of the innermost scope that names one,
    // up to the argument or float that starts its own level.
    for (auto scope = scopes_.rbegin(); tag.empty() && scope != scopes_.rend(); ++scope) {
        tag = scope->tagName.view();
        if (scope->kind == ScopeKind::kArgument || scope->kind == ScopeKind::kFloat) break;
    }
    if (tag.empty()) tag = kDefaultTag;

    // Quotes go before the length is checked, so the cut is measured on the characters that are
    // written.
    std::string value = AttributeValue(tag);
    // The three digits cannot express a longer header: a tag name that
    // would not fit is cut.
    static constexpr std::size_t kFixedPart = sizeof("000<p type=\"texpara\" tag=\"\" >") - 1;
    if (value.size() > kMaxHeaderLength - kFixedPart) value.resize(kMaxHeaderLength - kFixedPart);
    // The three zeros hold the place of the header's length, which WriteLength3 fills in once the
    // header is complete. The length includes the digits themselves: with the tag "Body Text" and
    // no environments it is 29 + 9 = 38.
    std::string header = "000<p type=\"texpara\" tag=\"" + value + "\"";
    const int count = environmentTags_.Count();
    for (int i = 0; i < count; ++i) {
        const char* name = environmentTags_.NameAt(i);
        if (name == nullptr) continue;
        const std::string entry = " et=\"" + AttributeValue(name) + "\"";
        // The three digits cannot express a longer header.
        if (header.size() + entry.size() + 2 > static_cast<std::size_t>(kMaxHeaderLength)) break;
        header += entry;
    }
    header += " >";
    WriteLength3(header.data(), 0, static_cast<int>(header.size()));
    Write(header, token, length);
    // The mark applies to the next paragraph alone: it is cleared even when the tags differ and
    // nothing was written.
    if (!shapeAgain.empty() && tag == shapeAgain) Write(SameEnvironmentAgainMark(shapeAgain), token, length);
    shapeAgain.clear();

    // Item lines gathered by AppendQitLine wait here for a header to stand behind. Emptying the
    // block with its markers keeps the same item from being written again in the next paragraph.
    if (!qitBlock_.IsEmpty()) {
        Write(qitBlock_.view(), token, length);
        qitBlock_.Empty();
        qitMarkers_.clear();
    }
    textTagsSkipped_ = VerbatimEnvironmentCode(tag.data(), static_cast<int>(tag.size())) == kVerbatimEnvironmentCode;
    // The tags recorded on the current level are opened again in their original order, so that
    // they nest as before. A verbatim environment gets none of them.
    for (const TextString& name : textTagLevels_.back()) {
        if (textTagsSkipped_) break;
        Write("\\QTR{", token, length);
        Write(name.view(), token, length);
        Write("}{", token, length);
    }
    pendingTag.Empty();
}

// \PARA{ is written at most once per state, however many paragraphs follow. Its closing brace is
// not written here.
void ReaderScopes::BeginParagraphInPara(int kind, ByteBuffer& token, int& length, ParagraphState& state)
{
    if (state.wantsPara && !state.paraWritten) {
        Write("\\PARA{", token, length);
        state.paraWritten = true;
    }
    BeginParagraphToken(kind, token, length);
    state.header = ParagraphState::kHeaderWritten;
}

// ------------------------------------------------------------ lists

bool ReaderScopes::WriteListLabel(char* text, int position, ByteBuffer& token, int& length, bool noRead, ParagraphState& state)
{
    CommandScanner& scanner = macros_.Scanner();
    // Counted from text, not from the start of the buffer: with 100 characters in the buffer and
    // text at 30, bufferEnd is 70. Text outside the buffer must end with a null character.
    int bufferEnd = scanner.IsInBuffer(text) ? scanner.Length() - static_cast<int>(text - scanner.Buffer())
                                             : static_cast<int>(std::strlen(text));
    ArgumentExtent label;
    ArgumentExtent declarations;
    int p = position;
    scanner.ScanArgument(text, p, noRead, ArgumentKind::kBraced, label, bufferEnd, 0, true);
    scanner.ScanArgument(text, p, noRead, ArgumentKind::kBraced, declarations, bufferEnd, 0, true);
    // Both groups are required. The test stands before anything is written, so a bad extent leaves
    // no header or half a label in the token.
    if (label.start < 0 || declarations.start < 0 || label.end < label.start || declarations.end < declarations.start) {
        scanner.RaiseError(MacroReader::kErrorBadExtent);
        return false;
    }
    if (state.header != ParagraphState::kHeaderWritten) BeginParagraphInPara(3, token, length, state);
    auto piece = [&](const ArgumentExtent& extent) {
        // Extents include their last character, hence the + 1 below and the clamp to bufferEnd -
        // 1.
        const int last = std::min(extent.end, bufferEnd - 1);
        return std::string_view(text + extent.start, static_cast<std::size_t>(last - extent.start + 1));
    };
    std::string out = "\\listdeflabel";
    out.append(piece(label));
    out.append(" \\listdecls");
    out.append(piece(declarations));
    macros_.AppendTokenText(out.data(), static_cast<int>(out.size()), token, length, AppendMode::kBlanks);
    return true;
}

// freshLists_ holds the depths of lists that have had no item yet. ListAwaitsFirstItem looks at
// the last one, and AddQitLine removes it at the list's first 'L' line.
void ReaderScopes::MarkListStart()
{
    // A \begin read again (after a blank line ended the paragraph it
    // opened in) marks its list once.
    const int depth = environmentTags_.Count();
    if (freshLists_.empty() || freshLists_.back() != depth) freshLists_.push_back(depth);
}

bool ReaderScopes::ListAwaitsFirstItem() const { return !freshLists_.empty() && freshLists_.back() == environmentTags_.Count(); }

void ReaderScopes::AddQitLine(const char* commandStart, const char* text, const ArgumentExtent* arguments, ParagraphState& state)
{
    // The character after the backslash decides: a command such as \bibitem gives 'B', which also
    // takes a key from the second argument; others give 'L'.
    const char lineKind = commandStart[1] == 'b' ? 'B' : 'L';
    const int count = ArgumentCount(arguments);
    std::string_view label;
    std::string_view key;
    // Removes the delimiters around an argument: for "[a]" at 5 to 7 the view starts at 6 with
    // length 1. A single character or an undelimited argument is returned whole, an absent one as
    // an empty view.
    auto inside = [&](const ArgumentExtent& extent) -> std::string_view {
        if (!Present(extent) || extent.end - extent.start < 1 || !IsDelimiter(text[extent.start])) {
            return Present(extent) && extent.end >= extent.start
                       ? std::string_view(text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1))
                       : std::string_view();
        }
        return {text + extent.start + 1, static_cast<std::size_t>(extent.end - extent.start - 1)};
    };
    if (count > 0) label = inside(arguments[0]);
    if (lineKind == 'B' && count > 1) key = inside(arguments[1]);

    char kindLetter = 'I';
    // Marks deeper than the present depth belong to lists that have been left. They go first, or
    // they would hide this list's own mark below them.
    const int depth = environmentTags_.Count();
    while (!freshLists_.empty() && freshLists_.back() > depth) freshLists_.pop_back();
    if (lineKind == 'L' && !freshLists_.empty() && freshLists_.back() == depth) {
        kindLetter = 'S';
        freshLists_.pop_back();
    }
    // A special list gets 'S' on the first item line of a paragraph even when its fresh mark is
    // gone. The callback is optional and is tested before use.
    if (state.itemLines == 0 && currentEnvironmentTag >= 0 && isSpecialListTag) {
        const char* tag = environmentTags_.NameAt(currentEnvironmentTag);
        if (tag != nullptr && isSpecialListTag(tag)) kindLetter = 'S';
    }
    AppendQitLine(kindLetter, label.data(), static_cast<int>(label.size()), lineKind, key.data(), static_cast<int>(key.size()));
    ++state.itemLines;
    if (!label.empty() || !key.empty()) state.itemHasText = true;
}

// Builds the block that BeginParagraphToken writes after a header. qitMarkers_ holds the position
// where each line starts. The first item "a" at depth 2 gives "\QIT{\QLN\QLI{a}}" with markers 5
// and 9: \QLN stands for the outer level, which has no item here.
void ReaderScopes::AppendQitLine(char kindLetter, const char* label, int labelLength, char lineKind, const char* key, int keyLength)
{
    const int levels = environmentTags_.Count();
    if (qitBlock_.IsEmpty()) {
        qitMarkers_.clear();
        qitBlock_ = "\\QIT{";
        for (int i = 1; i < levels; ++i) {
            qitMarkers_.push_back(qitBlock_.GetLength());
            qitBlock_.AppendText("\\QLN");
        }
    } else if (lineKind == 'L' && !qitMarkers_.empty() && static_cast<int>(qitMarkers_.size()) == levels) {
        // A further item at the same depth replaces the last marker.
        qitBlock_ = qitBlock_.Left(qitMarkers_.back());
        qitMarkers_.pop_back();
        // Reached when a second item replaces an earlier one at this depth before the block was
        // written; the list's name is noted once.
        if (const char* name = levels > 0 ? environmentTags_.NameAt(levels - 1) : nullptr) {
            const bool known = std::any_of(usedLists_.begin(), usedLists_.end(), [&](const TextString& used) { return used == name; });
            if (!known) usedLists_.emplace_back(name);
        }
    } else if (qitBlock_.GetLength() > 0 && qitBlock_[qitBlock_.GetLength() - 1] == '}') {
        // A further line goes inside the block, so the brace that closes \QIT is taken off and put
        // back at the end. Adding "b" at depth 3 to the example gives "\QIT{\QLN\QLI{a}\QLI{b}}"
        // and a third marker, 16.
        qitBlock_ = qitBlock_.Left(qitBlock_.GetLength() - 1);
    }

    qitMarkers_.push_back(qitBlock_.GetLength());
    qitBlock_.AppendText("\\Q");
    qitBlock_.AppendChar(lineKind);
    qitBlock_.AppendChar(kindLetter);
    qitBlock_.AppendChar('{');
    if (label != nullptr && labelLength > 0) {
        int from = 0;
        int count = labelLength;
        // The line supplies its own braces, so a label that is already one group loses its outer
        // pair.
        if (IsBracedGroup(label, labelLength)) {
            from = 1;
            count -= 2;
        }
        ByteBuffer converted;
        int position = 0;
        // Converted in a separate buffer, so that a failure leaves nothing half done in the block;
        // the label then goes in as it was read.
        if (count > 0 && converter_.ConvertSpan(label + from, count, converted, position)) {
            qitBlock_.AppendBytes(static_cast<int>(converted.GetLength()), converted.GetData());
        } else if (count > 0) {
            qitBlock_.AppendBytes(count, label + from);
        }
    }
    qitBlock_.AppendChar('}');
    // The key goes through ConvertText, not ConvertSpan as the label does. An empty key still gets
    // its "{}", which keeps the number of groups the same.
    if (lineKind == 'B') {
        TextString converted;
        if (key != nullptr && keyLength > 0) converter_.ConvertText(key, keyLength, converted);
        qitBlock_.AppendChar('{');
        qitBlock_.Append(converted);
        qitBlock_.AppendChar('}');
    }
    qitBlock_.AppendChar('}');
}

// Cuts the pending block back to the line of the current depth, dropping deeper lines. At depth 2,
// "\QIT{\QLN\QLI{a}\QLI{b}}" has its marker at 9 and the label's closing brace at 15, so 16
// characters stay and a new brace closes the block.
void ReaderScopes::CloseQitBlock()
{
    const int index = environmentTags_.Count() - 1;
    if (qitBlock_.IsEmpty()) return;
    if (index < 0 || index >= static_cast<int>(qitMarkers_.size())) {
        qitBlock_.Empty();
        qitMarkers_.clear();
        return;
    }
    const int marker = qitMarkers_[static_cast<std::size_t>(index)];
    const std::string_view block = qitBlock_.view();
    // This depth has a placeholder and no item, so the block holds nothing worth keeping for it.
    if (block.substr(static_cast<std::size_t>(marker), 4) == "\\QLN") {
        qitBlock_.Empty();
        qitMarkers_.clear();
        return;
    }
    const std::size_t open = block.find('{', static_cast<std::size_t>(marker));
    const int close = open == std::string_view::npos ? -1 : MatchingBrace(block, open);
    if (close < 0) {
        qitBlock_.Empty();
        qitMarkers_.clear();
        return;
    }
    // Left drops the brace that closed \QIT along with the deeper lines, so it is written again;
    // the markers are cut to match.
    qitBlock_ = qitBlock_.Left(close + 1);
    qitBlock_.AppendChar('}');
    qitMarkers_.resize(static_cast<std::size_t>(index) + 1);
}

// ------------------------------------------------------------ tables

bool ReaderScopes::WriteCellTable(TableLayout& table, ByteBuffer& token, int& length)
{
    ByteBuffer opening;
    const int openingLength = table.WriteOpening(opening);
    if (openingLength > 0) {
        Write(std::string_view(opening.GetData(), std::min<std::size_t>(openingLength, opening.GetLength())), token, length);
    }
    const int rows = table.Rows();
    const int columns = table.Columns();
    for (int row = 1; row <= rows; ++row) {
        // Rows and columns count from 1 here, from 0 in WriteMatrixRows. A cell moves on by its
        // span, so one at column 2 spanning 3 is followed by column 5; a position without a cell
        // moves on by one.
        for (int column = 1; column <= columns;) {
            TextString cellOpening;
            const char* content = nullptr;
            int contentLength = 0;
            const int span = table.CellAt(column, row, cellOpening, content, contentLength);
            if (span <= 0) {
                ++column;
                continue;
            }
            Write("\\CELL", token, length);
            Write(cellOpening.view(), token, length);
            Write("{", token, length);
            if (content != nullptr && contentLength > 0) {
                // The scope's value is the token length where the content begins.
                // ConvertGeneralFraction relies on it to find the start of a numerator inside the
                // cell.
                PushScope(ScopeKind::kTableCell, length, table.DropsNoteTexts() ? kNotesDroppedMark : 0, nullptr,
                          macros_.Scanner().mathMode, false);
                ++nesting;
                const bool converted = Convert(content, contentLength, token, length);
                --nesting;
                // The scope is popped before the result is looked at, so a failed cell does not
                // leave it on the stack. The token keeps what was written up to then.
                PopScope(true, token, length, true);
                if (!converted) return false;
            }
            Write("}", token, length);
            column += span;
        }
    }
    return true;
}

bool ReaderScopes::WriteMatrixRows(MatrixLayout& matrix, ByteBuffer& token, int& length)
{
    ByteBuffer opening;
    const int openingLength = matrix.WriteOpening(opening);
    if (openingLength > 0) {
        Write(std::string_view(opening.GetData(), std::min<std::size_t>(openingLength, opening.GetLength())), token, length);
    }
    Write("{", token, length);
    const int rows = matrix.Rows();
    const int columns = matrix.Columns();
    for (int row = 0; row < rows; ++row) {
        Write("\\RD{", token, length);
        for (int column = 0; column < columns; ++column) {
            TextString text;
            const char* content = nullptr;
            int contentLength = 0;
            // Any result but 1 ends the row: the text handed back goes in before the row's closing
            // brace and the remaining columns are skipped.
            if (matrix.CellAt(row, column, text, content, contentLength) != 1) {
                macros_.AppendTokenText(text.c_str(), text.GetLength(), token, length, AppendMode::kBlanks);
                break;
            }
            Write("\\CELL", token, length);
            Write(text.view(), token, length);
            Write("{", token, length);
            if (content != nullptr && contentLength > 0) {
                PushScope(ScopeKind::kTableCell, length, 0, nullptr, macros_.Scanner().mathMode, false);
                ++nesting;
                const bool converted = Convert(content, contentLength, token, length);
                --nesting;
                PopScope(true, token, length, true);
                if (!converted) return false;
            }
            Write("}", token, length);
        }
        Write("}", token, length);
        ByteBuffer rowEnd;
        // Written after the brace that closes \RD{, so the row end stands between rows and not
        // inside one.
        const int rowEndLength = matrix.WriteRowEnd(row, rowEnd);
        if (rowEndLength > 0) {
            TextString converted;
            converter_.ConvertText(rowEnd.GetData(), std::min<int>(rowEndLength, static_cast<int>(rowEnd.GetLength())), converted);
            Write(converted.view(), token, length);
        }
    }
    Write("}", token, length);
    return true;
}

// ------------------------------------------------------------ fractions

bool ReaderScopes::ConvertGeneralFraction(const char* text, int code, const ArgumentExtent* arguments, ByteBuffer& token, int& length)
{
    if (scopes_.empty()) return false;
    auto piece = [&](int index, std::string& out) {
        const ArgumentExtent& extent = arguments[index];
        if (!Present(extent) || extent.end < extent.start) return false;
        out.assign(text + extent.start, static_cast<std::size_t>(extent.end - extent.start + 1));
        return true;
    };
    std::string prefix;
    std::string left;
    std::string right;
    std::string dimension;
    bool ok = true;
    switch (code) {
    case kFractionOver: prefix = "\\frac{"; break;
    case kFractionAtop: prefix = "\\QATOP{"; break;
    case kFractionChoose: prefix = "\\binom{"; break;
    case kFractionAbove:
        ok = piece(0, dimension);
        prefix = "\\QABOVE{" + dimension + "}{";
        break;
    case kFractionOverWithDelims:
    case kFractionAtopWithDelims:
        ok = piece(0, left) && piece(1, right);
        // Delimiters are copied as read and kept apart by blanks: "(" and ")" give "\QOVERD ( )
        // {".
        prefix = std::string(code == kFractionOverWithDelims ? "\\QOVERD " : "\\QATOPD ") + left + " " + right + " {";
        break;
    case kFractionAboveWithDelims:
        ok = piece(0, left) && piece(1, right) && piece(2, dimension);
        prefix = "\\QABOVED " + left + " " + right + " {" + dimension + "}{";
        break;
    default: return false;
    }
    // Checked before the token is touched, so a missing argument does not leave an opening without
    // its numerator.
    if (!ok) {
        macros_.Scanner().RaiseError(MacroReader::kErrorBadExtent);
        return false;
    }
    macros_.CloseCommentBlock(token, length);
    // The token may have become shorter since the scope was pushed, for instance when an empty
    // \QTR was cut, so the stored position is brought back into range.
    const int insertAt = std::clamp(scopes_.back().value, 0, length);
    // The numerator ends before the command: blanks in front of it go.
    const char* data = token.GetData();
    while (length > insertAt && data != nullptr && data[length - 1] == ' ') --length;
    // The token's own length must match before the splice, because length is read back from it
    // afterwards.
    token.SetLength(static_cast<std::uint32_t>(length));
    if (!token.Splice(static_cast<std::uint32_t>(insertAt), 0, prefix.data(), static_cast<std::uint32_t>(prefix.size()))) { return false; }
    length = static_cast<int>(token.GetLength());
    Write("}{", token, length);
    return true;
}

// Copies text[from..to], both ends included, and converts the arguments whose mask bit is set. For
// "\frac{a}{b}" with mask 1, "\frac{" is copied, "a" converted and "}{b}" copied; the result is
// 11. An empty range gives 0, a bad extent or failed conversion -1.
int ReaderScopes::ConvertArguments(const char* text, int from, int to, std::uint32_t argumentMask, const ArgumentExtent* arguments,
                                   ByteBuffer& token, int& length)
{
    if (to < from) return 0;
    int cursor = from;
    const int count = ArgumentCount(arguments);
    auto writeText = [&](int first, int last) {
        if (last >= first) { macros_.AppendTokenText(text + first, last - first + 1, token, length, AppendMode::kBlanks); }
    };
    for (int i = 0; i < count && i < 32; ++i) {
        // The cursor stays put for an unselected argument, so its text is copied with the next
        // stretch. The loop stops at 32 because the mask has no further bits.
        if ((argumentMask & (1u << i)) == 0) continue;
        const ArgumentExtent& extent = arguments[i];
        if (!Present(extent)) continue;
        // Arguments must come in text order, without overlap and inside the range; otherwise text
        // would be copied twice or read past the end.
        if (extent.start < cursor || extent.end < extent.start || extent.end > to) {
            macros_.Scanner().RaiseError(MacroReader::kErrorBadExtent);
            return -1;
        }
        int innerStart = extent.start;
        int innerEnd = extent.end;
        int next = extent.end + 1;
        // A one-character argument ("(" as the delimiter of a fraction) is
        // that character, not the opening of a group.
        if (extent.end > extent.start && IsDelimiter(text[extent.start])) {
            writeText(cursor, extent.start);
            innerStart = extent.start + 1;
            innerEnd = extent.end - 1;
            // The closing delimiter becomes the new cursor, so it is copied with the text that
            // follows the converted argument.
            next = extent.end;
            // For "[{...}]" the braces only shield the content from the bracket, and they are left
            // out of the result.
            if (text[extent.start] == '[' && innerEnd >= innerStart && IsBracedGroup(text + innerStart, innerEnd - innerStart + 1)) {
                ++innerStart;
                --innerEnd;
            }
        } else {
            writeText(cursor, extent.start - 1);
        }
        PushScope(ScopeKind::kArgument, length, 0, nullptr, macros_.Scanner().mathMode, false);
        ++nesting;
        const bool converted = Convert(text + innerStart, innerEnd - innerStart + 1, token, length);
        --nesting;
        PopScope(true, token, length, true);
        if (!converted) return -1;
        cursor = next;
    }
    writeText(cursor, to);
    return to - from + 1;
}
