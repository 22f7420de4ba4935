// The reader driver: paragraph loop, float and note gathering, hand-out.
#include "ReaderDriver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BodyClassifier.h"
#include "ConstructDispatch.h"
#include "DocumentKeys.h"
#include "DocumentState.h"
#include "EnvironmentStack.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "FrontMatter.h"
#include "KeywordTables.h"
#include "MacroReader.h"
#include "MathOnRead.h"
#include "PreambleReader.h"
#include "ScreenTagFile.h"
#include "TextFile.h"
#include "TokenAssembly.h"
#include "TokenText.h"

namespace {

constexpr int kTokenLimit = 0x40000;
constexpr int kRetryLimit = 100;
// Pieces of a float that may pass without the reader moving in the file.
constexpr int kStallLimit = 8;

// The reader run over arguments, cells and labels.
class DriverConverter final : public SpanConverter {
public:
    bool ConvertSpan(const char* text, int length, ByteBuffer& token, int& position) override
    {
        return TranslateFragment(text, length, token, position, 0);
    }
    void ConvertText(const char* text, int length, TextString& out) override
    {
        out.Empty();
        if (length > 0) AppendEscapedText(text, length, out);
    }
};

// The reader run over front-matter fragments.
class DriverFragments final : public FragmentReader {
public:
    bool ReadFragment(const char* text, int length, int flags, ByteBuffer& token, int& position) override
    {
        int spanFlags = SpanFlag::kFragment;
        if ((flags & ClassifyFlag::kInFootnote) != 0) spanFlags |= SpanFlag::kFootnoteContext;
        return TranslateFragment(text, length, token, position, spanFlags);
    }
};

// Reads the next line into the scanner's empty buffer, dropping blank lines
// when asked (each one moves the paragraph position). kInputEnd, kBlankLine
// or kLine.
int NextLine(NativeReaderState& reader, bool skipBlank, int* skipped = nullptr)
{
    CommandScanner& scanner = *reader.scanner;
    for (;;) {
        const int r = scanner.ReadMoreInput();
        if (r != CommandScanner::kBlankLine || !skipBlank) return r;
        if (skipped) ++*skipped;
        reader.paragraphPosition += scanner.Length();
        scanner.Reset(reader.paragraphPosition);
    }
}

// Whether the buffer position lies in text that a macro expansion inserted.
bool InsideExpansion(const CommandScanner& scanner, int position)
{
    for (const auto& [change, at] : scanner.PositionMap()) {
        if (change < 0 && at <= position && position < at - change) return true;
    }
    return false;
}

void CloseAllScopes(NativeReaderState& reader, ByteBuffer& buffer, int& position)
{
    ReaderScopes& scopes = *reader.scopes;
    while (scopes.Depth() > 1) scopes.PopScope(true, buffer, position, true);
}

// The opening of a group whose "\QTR{group}{" ends at opened becomes
// the group's begin kept as a command; false, with nothing changed, when
// the token does not hold that opening there.
bool KeepGroupOpenAcrossParagraphs(ByteBuffer& buffer, int& position, int opened)
{
    static constexpr std::string_view kGroupOpening = "\\QTR{group}{";
    const int at = opened - static_cast<int>(kGroupOpening.size());
    if (at < 0 || opened > position || std::string_view(buffer.GetData() + at, kGroupOpening.size()) != kGroupOpening) return false;
    if (!buffer.Splice(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(kGroupOpening.size()), kKeptGroupBegin.data(),
                       static_cast<std::uint32_t>(kKeptGroupBegin.size())))
        return false;
    position += static_cast<int>(kKeptGroupBegin.size()) - static_cast<int>(kGroupOpening.size());
    return true;
}

}  // namespace

// ------------------------------------------------------------ state

NativeReaderState::NativeReaderState() = default;
NativeReaderState::~NativeReaderState() { Clear(); }

int NativeReaderState::MathMode() const { return scanner ? scanner->mathMode : 0; }
void NativeReaderState::SetMathMode(int mode)
{
    if (scanner) scanner->mathMode = mode;
}
int NativeReaderState::RawModeValue() const { return scanner ? scanner->rawMode : 0; }
void NativeReaderState::SetRawMode(int mode)
{
    if (scanner) scanner->rawMode = mode;
}

void NativeReaderState::AddMark(const char* text, int length, int kind)
{
    if (!token) return;
    token->marks.push_back(TokenMark{TextString(text, std::max(length, 0)), kind});
}

void NativeReaderState::AddFormField(const char* text, int length)
{
    if (!token) return;
    token->formFields.emplace_back(text, std::max(length, 0));
}

unsigned NativeReaderState::CodePage() const { return CurrentFilterFile().CodePage(); }

void NativeReaderState::Clear()
{
    // The parts that refer to others go first.
    preamble.reset();
    classifier.reset();
    if (frontMatterCollector) frontMatterCollector->Attach(nullptr, nullptr);
    frontMatterCollector.reset();
    fragments.reset();
    scopes.reset();
    converter.reset();
    environments.reset();
    macros.reset();
    FreeReaderDefinitions();
    if (scanner) scanner->SetSource(nullptr);
    scanner.reset();
    lines.reset();
    input.reset();
    document.reset();
    info.reset();
    FreeTextNodeList(frontMatter);
    frontMatter = nullptr;
    token.reset();
    tokenBuffer.reset();
    path = FileSpec();
    text1.Empty();
    text2.Empty();
    options = nullptr;
    headState = HeadState::kNotReady;
    lineBufferSize = 40960;
    paragraphPosition = 0;
    skipBlankLines = false;
    emptyTokenFlag = false;
    partName.Empty();
    clearPartAfterToken = false;
    previousWasText = false;
    previousWasShapeText = false;
    shapeTextBefore = false;
    verbatimJustEnded.clear();
    verbatimBefore.clear();
    shapeJustEnded.clear();
    shapeBefore.clear();
    emptyLinesBefore = 0;
    openParagraphGroups = 0;
    currentEnvironmentTag.Empty();
    rawEndName.Empty();
    unrecognisedNesting = 0;
    keptEnvironmentStart = -1;
    lastParagraphStart = -1;
    furthestRead = 0;
    bibliographyStyle.Empty();
    environmentDefinitions = false;
    documentCode = filtercore::DocumentCode();
    floats.Reset();
    deferredMarks = 0;
    math.Reset();
}

NativeReaderState& ReaderState()
{
    static NativeReaderState state;
    return state;
}

filtercore::DocumentCode& DocumentCodeOf(NativeReaderState& reader)
{
    if (!reader.documentCode.IsReset()) {
        auto slot = [&reader](int number) {
            if (reader.info == nullptr) return std::string();
            const char* text = reader.info->Text(number);
            const int length = text != nullptr ? reader.info->Value(number) : 0;
            std::string value = length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
            while (!value.empty() && value.back() == '\0') value.pop_back();
            return value;
        };
        std::string head = slot(4);
        head += "\n";
        head += slot(5);
        reader.documentCode.Reset(std::move(head), slot(3), reader.path.GetDirectory().FormatPath(kPathStyleUnix).str());
    }
    return reader.documentCode;
}

bool ContinuesAsTextAsRead(const NativeReaderState& reader, std::string_view line)
{
    // A macro may begin with another one: a few levels are followed.
    for (int level = 0; level < 8; ++level) {
        if (ContinuesAsText(line)) return true;
        if (!reader.macros || !line.starts_with("\\")) return false;
        std::size_t end = 1;
        while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
        if (end == 1) return false;
        const auto* macro = dynamic_cast<const MacroRecord*>(
            reader.macros->Dictionary().Find(line.data() + 1, static_cast<int>(end - 1), DictionaryKind::kMacro));
        if (macro == nullptr || macro->body.IsEmpty()) return false;
        line = macro->body.view();
        while (!line.empty() && static_cast<unsigned char>(line.front()) < '!') line.remove_prefix(1);
    }
    return false;
}

namespace {

// Whether a line that begins with a command goes on in the paragraph that
// an environment's end left open: not one that begins a structure of its
// own or a new paragraph (a heading, an environment, an item, a break).
bool GoesOnInTheParagraph(std::string_view line)
{
    // A group (what a macro of the document is written as when expanded)
    // goes on as a command does.
    if (line.starts_with("{")) return true;
    if (!line.starts_with("\\")) return false;
    std::size_t end = 1;
    while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
    if (end == 1) return false;
    static constexpr std::string_view kStructure[] = {"\\begin",           "\\end",     "\\item",       "\\par",           "\\part",
                                                      "\\chapter",         "\\section", "\\subsection", "\\subsubsection", "\\paragraph",
                                                      "\\subparagraph",    "\\bibitem", "\\caption",    "\\maketitle",     "\\noindent",
                                                      "\\indent",          "\\vspace",  "\\vskip",      "\\bigskip",       "\\medskip",
                                                      "\\smallskip",       "\\newpage", "\\clearpage",  "\\pagebreak",     "\\appendix",
                                                      "\\tableofcontents", "\\[",       "\\label"};
    return std::find(std::begin(kStructure), std::end(kStructure), line.substr(0, end)) == std::end(kStructure);
}

}  // namespace

void LearnVerbatimEnvironments(NativeReaderState& reader)
{
    if (reader.info == nullptr || !reader.macros) return;
    auto slot = [&reader](int number) {
        const char* text = reader.info->Text(number);
        const int length = text != nullptr ? reader.info->Value(number) : 0;
        return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    };
    // The head's own definitions in a form the preamble reader does not
    // take as an environment (fancyvrb's, listings'), and those of the
    // packages the document keeps beside itself, which TeX reads before
    // the body: their text is read as it stands.
    const std::string definitions = slot(5);
    const std::string headNames = VerbatimDefinitionNames(definitions);
    const std::string packageNames = reader.path.IsUrl()
                                         ? std::string()
                                         : filtercore::OwnPackageVerbatimNames(slot(4) + "\n" + definitions,
                                                                               reader.path.GetDirectory().FormatPath(kPathStyleUnix).str());
    // The writer finds the head's in the head again; a package's it learns
    // from a \newverbatim line among the document's definition lines, so
    // that such a block is written back as the environment it was (saved
    // as a paragraph of escaped text, TeX printed it otherwise).
    std::string learned;
    const std::string names = headNames + packageNames;
    for (std::size_t from = 0, bar; (bar = names.find('|', from)) != std::string::npos; from = bar + 1) {
        const std::string_view name = std::string_view(names).substr(from, bar - from);
        if (reader.macros->DefineVerbatimEnvironment(name) && from >= headNames.size())
            learned += "\\newverbatim{" + std::string(name) + "}\r\n";
    }
    if (learned.empty()) return;
    std::string lines = slot(27);
    while (!lines.empty() && lines.back() == '\0') lines.pop_back();
    if (!lines.empty() && lines.back() != '\n') lines += "\r\n";
    lines += learned;
    reader.info->SetText(27, lines.data(), static_cast<int>(lines.size()));
}

void PrepareReaderMachinery(NativeReaderState& reader)
{
    reader.scanner = std::make_unique<CommandScanner>(reader.lineBufferSize);
    reader.lines = std::make_unique<TextFileLineSource>(*reader.input);
    reader.scanner->SetSource(reader.lines.get());
    const FilterFileState& file = CurrentFilterFile();
    reader.scanner->SetCodePage(file.CodePage(), file.IsDoubleByte());
    ReaderDictionary& definitions = CreateReaderDefinitions();
    reader.macros = std::make_unique<MacroReader>(*reader.scanner, definitions);
    reader.environments = std::make_unique<EnvironmentStack>();
    reader.converter = std::make_unique<DriverConverter>();
    reader.scopes = std::make_unique<ReaderScopes>(*reader.macros, *reader.environments, *reader.converter);
    reader.document = std::make_unique<DocumentState>();
    reader.frontMatterCollector = std::make_unique<FrontMatterCollector>(*reader.scanner, *reader.document);
    reader.fragments = std::make_unique<DriverFragments>();
    reader.frontMatterCollector->Attach(reader.fragments.get(), reader.scopes.get());
    reader.classifier = std::make_unique<BodyClassifier>(*reader.scanner, *reader.document, reader.frontMatterCollector.get());
    reader.preamble = std::make_unique<PreambleReader>(*reader.scanner, *reader.macros, *reader.document, *reader.frontMatterCollector);
    reader.preamble->SetInput(reader.input.get());
    reader.preamble->SetDocumentPath(reader.path);
    reader.preamble->SetScopes(reader.scopes.get());
    const TextString styleFolder = reader.text1;
    const TextString documentPath = reader.path.GetText();
    reader.preamble->SetScreenTagOpener([styleFolder, documentPath](const FilterInfo& info) {
        return OpenScreenTagFilterSection(const_cast<FilterInfo&>(info), styleFolder, documentPath);
    });
    // The packages' environments are the head's: learnt before the
    // document's scope opens, they stay known to its end (and are handed
    // out with the head's definitions).
    reader.preamble->SetHeadEndAction([&reader]() { LearnVerbatimEnvironments(reader); });
    reader.scopes->PushScope(ScopeKind::kBase, 0, 0, nullptr, 0, false);
    reader.math.Reset();
    reader.floats.Reset();
    InstallConstructActions();
}

// ------------------------------------------------------------ fragments

bool TranslateFragment(const char* text, int length, ByteBuffer& token, int& position, int flags)
{
    NativeReaderState& reader = ReaderState();
    if (!reader.scopes || text == nullptr || length <= 0) return true;
    if (length > kTokenLimit) return false;
    std::vector<char> copy(static_cast<std::size_t>(length) + 1, '\0');
    std::memcpy(copy.data(), text, static_cast<std::size_t>(length));
    int state = ParagraphHeader::kWritten;
    int kind = kTokenTextParagraph;
    int start = 0;
    SpanCall call;
    call.text = copy.data();
    call.length = length;
    call.token = &token;
    call.position = &position;
    call.paragraphState = &state;
    call.paragraphKind = &kind;
    call.start = &start;
    call.flags = (flags | SpanFlag::kArgumentMode) & ~SpanFlag::kPrivateCopy;
    // A comment block is closed in the buffer it was opened in.
    if (reader.macros->CommentBlockOpen()) {
        if (reader.tokenBuffer && &token == reader.tokenBuffer.get()) {
            reader.macros->CloseCommentBlock(token, position);
        } else {
            reader.macros->ClearCommentBlock();
        }
    }
    // A raw mode does not reach into an argument.
    const int savedRaw = reader.RawModeValue();
    // Nor does a scope it opened reach out of it.
    const int savedDepth = reader.scopes->Depth();
    reader.SetRawMode(RawMode::kNone);
    bool ok = true;
    while (start < length) {
        const int before = start;
        const int result = TranslateSpan(call);
        if (result == SpanResult::kFailed) {
            ok = false;
            break;
        }
        if (start <= before && result != SpanResult::kContinue) {
            // A construct that cannot stand inside an argument stays as written.
            reader.macros->AppendTokenText(copy.data() + start, length - start, token, position, AppendMode::kBlanks);
            break;
        }
        if (result == SpanResult::kContinue && start <= before) break;
    }
    if (reader.RawModeValue() != RawMode::kNone) {
        // An argument that opened a raw region closes it with itself.
        if (reader.RawModeValue() == RawMode::kEnvironment) CloseKeptEnvironment(reader, token, position);
        reader.unrecognisedNesting = 0;
        reader.keptEnvironmentStart = -1;
    }
    reader.SetRawMode(savedRaw);
    reader.macros->CloseCommentBlock(token, position);
    while (reader.scopes->Depth() > savedDepth) {
        const ReaderScope* top = reader.scopes->Top();
        const bool close = top->kind != ScopeKind::kClosedTextTag;
        if (top->kind == DispatchScope::kListEnvironment) reader.environments->Pop(nullptr);
        if (top->kind == ScopeKind::kFloat) {
            // A float or note that began in an argument closes with it.
            reader.scopes->PopScope(close, token, position, close);
            reader.macros->AppendTokenText("}", 1, token, position, AppendMode::kVerbatim);
            if (!reader.floats.nodes.empty()) reader.floats.nodes.pop_back();
            reader.floats.closed = false;
            continue;
        }
        reader.scopes->PopScope(close, token, position, close);
    }
    return ok;
}

// ------------------------------------------------------------ paragraphs

int ReadParagraph(ByteBuffer& buffer, int& position, int& depth)
{
    NativeReaderState& reader = ReaderState();
    CommandScanner& scanner = *reader.scanner;
    ReaderScopes& scopes = *reader.scopes;
    int kind = kTokenTextParagraph;
    int state = ParagraphHeader::kNone;
    const int entryPosition = position;
    const std::int32_t entryFile = reader.paragraphPosition;
    const bool closedAtEntry = reader.floats.closed;
    reader.paragraphTokenStart = position;
    // A display of an earlier paragraph is no longer in the buffer to mark.
    reader.math.groupDigitAt = -1;
    reader.declarationHeaderEnd = -1;
    reader.headingTitleEnd = -1;
    scopes.pendingTag.Empty();
    scanner.ClearError();
    // Paragraphs begin ever further on; a map that led back is not followed.
    // The end of a float is met twice at the same place by design.
    if (reader.paragraphPosition <= reader.lastParagraphStart && reader.furthestRead > reader.lastParagraphStart && !reader.floats.closed) {
        reader.paragraphPosition = reader.furthestRead;
    }
    reader.lastParagraphStart = std::max(reader.lastParagraphStart, reader.paragraphPosition);
    if (reader.input->Seek(reader.paragraphPosition) != 0) return kTokenUnreadable;
    scanner.Reset(reader.paragraphPosition);

    int result = SpanResult::kContinue;
    bool atEnd = false;
    bool firstLine = true;
    // Lines skipped before the first text: the rest of the line an ending
    // environment stood on, then the empty lines.
    int skippedBlank = 0;
    const bool afterBlock = reader.blockEndedParagraph;
    const bool afterText = reader.previousWasText;
    reader.shapeTextBefore = reader.previousWasShapeText;
    reader.previousWasShapeText = false;
    reader.verbatimBefore = afterBlock ? reader.verbatimJustEnded : std::string();
    reader.verbatimJustEnded.clear();
    reader.shapeBefore = afterBlock ? reader.shapeJustEnded : std::string();
    reader.shapeJustEnded.clear();
    reader.previousWasText = false;
    reader.emptyLinesBefore = 0;
    bool unindentAfterComments = false;
    bool endedAtEmptyLine = false;
    reader.blockEndedParagraph = false;
    reader.listJustEnded = false;
    for (;;) {
        int r;
        if (state != ParagraphHeader::kNone && state != ParagraphHeader::kEndedEmpty) {
            r = NextLine(reader, reader.skipBlankLines);
            reader.skipBlankLines = false;
        } else {
            r = NextLine(reader, reader.RawModeValue() != RawMode::kVerbatim, &skippedBlank);
        }
        if (scanner.Error() == CommandScanner::kErrorBufferFull) {
            CloseAllScopes(reader, buffer, position);
            return kTokenTooLarge;
        }
        if (r == CommandScanner::kInputEnd) {
            atEnd = true;
            break;
        }
        if (r == CommandScanner::kBlankLine && reader.RawModeValue() == RawMode::kNone) {
            endedAtEmptyLine = true;
            break;
        }

        int start = 0;
        if (firstLine && state == ParagraphHeader::kNone && reader.RawModeValue() == RawMode::kNone) {
            while (start < scanner.Length() && static_cast<unsigned char>(scanner.Buffer()[start]) < '!') ++start;
            // The rest of an ending environment's line is not an empty line.
            if (afterText || !reader.verbatimBefore.empty()) reader.emptyLinesBefore = std::max(skippedBlank - (afterBlock ? 1 : 0), 0);
            // TeX goes on without indenting after such an environment when
            // no empty line follows it.
            // After a listing, a command that goes on in the paragraph (a
            // note, a macro of the document's) as well: kept as it stood.
            if (afterBlock && skippedBlank <= 1 && start < scanner.Length()) {
                const std::string_view line(scanner.Buffer() + start, static_cast<std::size_t>(scanner.Length() - start));
                if (ContinuesAsTextAsRead(reader, line)) reader.continuesUnindented = true;
                else if (!reader.verbatimBefore.empty() && GoesOnInTheParagraph(line)) reader.continuesAsWritten = true;
            }
            // Comment lines between are nothing to TeX: the first line
            // after them decides.
            unindentAfterComments = afterBlock && skippedBlank <= 1 && start < scanner.Length() && scanner.Buffer()[start] == '%';
        } else if (unindentAfterComments && reader.RawModeValue() == RawMode::kNone) {
            int p = 0;
            while (p < scanner.Length() && static_cast<unsigned char>(scanner.Buffer()[p]) < '!') ++p;
            if (p < scanner.Length() && scanner.Buffer()[p] != '%') {
                unindentAfterComments = false;
                const std::string_view line(scanner.Buffer() + p, static_cast<std::size_t>(scanner.Length() - p));
                if (ContinuesAsTextAsRead(reader, line)) {
                    reader.macros->CloseCommentBlock(buffer, position);
                    reader.macros->AppendTokenText("\\noindent ", 10, buffer, position, AppendMode::kVerbatim);
                } else if (!reader.verbatimBefore.empty() && GoesOnInTheParagraph(line)) {
                    reader.macros->CloseCommentBlock(buffer, position);
                    reader.macros->AppendTokenText(kGoesOnAsWritten.data(), static_cast<int>(kGoesOnAsWritten.size()), buffer, position,
                                                   AppendMode::kVerbatim);
                }
            }
        }
        firstLine = false;
        SpanCall call;
        call.text = scanner.Buffer();
        call.length = scanner.Length();
        call.token = &buffer;
        call.position = &position;
        call.paragraphState = &state;
        call.paragraphKind = &kind;
        call.start = &start;
        call.flags = 0;
        call.depthOut = &depth;
        result = TranslateSpan(call);
        // Only a paragraph that this line begins goes on so.
        reader.continuesAsWritten = false;
        start = std::clamp(start, 0, scanner.Length());
        reader.paragraphPosition = scanner.FilePosition(start);
        // Text that macro expansion put into the buffer has no place in the
        // file: a paragraph that ends inside it goes on after all that was read.
        if (reader.paragraphPosition < scanner.FileOffset() || (start > 0 && InsideExpansion(scanner, start))) {
            reader.paragraphPosition = scanner.FilePosition(scanner.Length());
        }
        reader.furthestRead = std::max(reader.furthestRead, scanner.FilePosition(scanner.Length()));
        scanner.Reset(reader.paragraphPosition);
        if (reader.input->Seek(reader.paragraphPosition) != 0) return kTokenUnreadable;
        if (position > kTokenLimit) {
            CloseAllScopes(reader, buffer, position);
            return kTokenTooLarge;
        }
        if (result != SpanResult::kContinue) break;
        if (reader.headState == HeadState::kEnded) break;
        if (state == ParagraphHeader::kEndedEmpty) {
            result = SpanResult::kCallAgain;
            break;
        }
    }
    if (result == SpanResult::kFailed) return kTokenUnreadable;
    // A formula a dollar sign opened ends with its paragraph (TeX puts the
    // missing one there): the text of the paragraphs after it is no
    // formula. Such a sign stands as written.
    while (endedAtEmptyLine && scopes.Top() != nullptr && scopes.Top()->kind == MathScope::kInline) {
        const int saved = scopes.Top()->mathMode;
        scopes.PopScope(false, buffer, position, false);
        reader.SetMathMode(saved);
    }
    if (result == SpanResult::kCallAgain) {
        position = entryPosition;
        buffer.SetLength(static_cast<std::uint32_t>(position));
        return kTokenCallAgain;
    }
    reader.macros->CloseCommentBlock(buffer, position);

    if ((state == ParagraphHeader::kNone || state == ParagraphHeader::kEndedEmpty) && position > entryPosition) {
        // Something wrote text where no paragraph had begun: it gets its header.
        ByteBuffer header;
        int headerLength = 0;
        scopes.BeginParagraphToken(kind, header, headerLength);
        buffer.SetLength(static_cast<std::uint32_t>(position));
        buffer.Splice(static_cast<std::uint32_t>(entryPosition), 0, header.GetData(), static_cast<std::uint32_t>(header.GetLength()));
        position = static_cast<int>(buffer.GetLength());
        state = ParagraphHeader::kWritten;
    }
    if (state == ParagraphHeader::kNone || state == ParagraphHeader::kEndedEmpty) {
        position = entryPosition;
        buffer.SetLength(static_cast<std::uint32_t>(position));
        if (reader.emptyTokenFlag) {
            reader.emptyTokenFlag = false;
            return kTokenEmpty;
        }
        if (atEnd || reader.headState == HeadState::kEnded) return kTokenEnd;
        // Something was read that wrote nothing (a definition, front matter):
        // the document goes on.
        if (reader.paragraphPosition != entryFile) return kTokenEmpty;
        // A float or note that ends before any paragraph of its own
        // ("\footnote{}") has an empty paragraph; its end is read next.
        if (reader.floats.closed && !closedAtEntry) return kTokenEmpty;
        return kTokenUnreadable;
    }
    reader.emptyTokenFlag = false;
    // Only an empty line of the file counts: a \par that ends a line (as
    // the writer ends a paragraph inside an environment it keeps) leaves
    // the rest of that line, which reads as one too.
    // A paragraph of a shaping environment that ends at an empty line is
    // text the shape goes on from (a listing further on in it).
    const std::string_view endedTag = HeaderTag(
        std::string_view(buffer.GetData() + entryPosition, static_cast<std::size_t>(position - entryPosition)));
    const bool shapeText = TextEnvironmentCode(endedTag.data(), static_cast<int>(endedTag.size())) >= kFirstListShapeCode;
    reader.previousWasText = state == ParagraphHeader::kWritten && endedAtEmptyLine && reader.verbatimJustEnded.empty() &&
                             (!TagSetsEnvironment(endedTag) || shapeText);
    reader.previousWasShapeText = reader.previousWasText && shapeText;

    // A heading's title ends the paragraph: a blank at its end is the
    // title's own ("\subsection{Rounding value }"), which TeX sets into the
    // contents line too, so it stays.
    const bool keepsTitleBlank = state == ParagraphHeader::kHeading && reader.headingTitleEnd == position;
    auto dropTrailingBlank = [&]() {
        if (keepsTitleBlank) return;
        const char* data = buffer.GetData();
        while (position > entryPosition + 1 && data[position - 1] == ' ' && data[position - 2] != '\\') { --position; }
        buffer.SetLength(static_cast<std::uint32_t>(position));
    };
    dropTrailingBlank();
    if (result != SpanResult::kFloatOpened) {
        // Text tags opened in the paragraph are closed; they are reopened
        // after the next header while they stay in force.
        const int open = scopes.TextTagsSkipped() ? 0 : static_cast<int>(scopes.TextTagsInForce().size());
        for (int i = 0; i < open; ++i) scopes.RemoveEmptyQtr(buffer, position);
        for (int i = scopes.Depth() - 1; i >= 0 && reader.openParagraphGroups > 0; --i) {
            ReaderScope* scope = scopes.At(i);
            if (scope->kind == ScopeKind::kTextTag) {
                // A group TeX keeps open over the paragraph's end sets the
                // next paragraphs too ("{\itshape A" empty line "B}"):
                // closing it here would leave them outside it. Its braces
                // are kept as written, as commands of their own, the
                // closing one where it stands.
                if (KeepGroupOpenAcrossParagraphs(buffer, position, scope->value)) {
                    scope->extra = kGroupKeptOpenMark;
                } else {
                    reader.macros->AppendTokenText("}", 1, buffer, position, AppendMode::kVerbatim);
                }
                scope->kind = ScopeKind::kClosedTextTag;
                scopes.openTextTags = std::max(scopes.openTextTags - 1, 0);
                --reader.openParagraphGroups;
            }
        }
    }
    dropTrailingBlank();
    buffer.SetLength(static_cast<std::uint32_t>(position));
    // A declaration with an empty line after it ("\small", then the
    // paragraphs it sets) makes no paragraph: it goes on in force into the
    // next one, whose header reopens it.
    if (reader.declarationHeaderEnd == position && result != SpanResult::kFloatOpened && !atEnd) {
        position = entryPosition;
        buffer.SetLength(static_cast<std::uint32_t>(position));
        return kTokenEmpty;
    }
    return kind;
}

int ReadToken(ByteBuffer& buffer, int& position, TextString& partName, int& depth)
{
    NativeReaderState& reader = ReaderState();
    int code = kTokenEnd;
    if (reader.macros) reader.macros->ClearCommentBlock();
    if (!reader.input || !reader.scopes) return kTokenUnreadable;
    if (reader.headState == HeadState::kHeadToRead) {
        reader.info = std::make_unique<FilterInfo>();
        reader.preamble->SetInfo(reader.info.get());
        reader.input->Seek(0);
        reader.scanner->Reset(0);
        if (!reader.preamble->ReadPreamble(0)) {
            reader.info.reset();
            return kTokenBadHead;
        }
        reader.scanner->SetSource(reader.lines.get());
        reader.scanner->SetInputExhausted(false);
        reader.paragraphPosition = reader.input->Tell();
        reader.furthestRead = reader.paragraphPosition;
        reader.headState = HeadState::kBody;
        DocumentCodeOf(reader).Prefetch();
    }
    reader.scopes->currentEnvironmentTag = reader.environments->Count() - 1;
    if (reader.headState == HeadState::kBody) {
        code = ReadParagraph(buffer, position, depth);
        if (code == kTokenCallAgain || (code >= kTokenUnreadable && code <= kTokenTooLarge)) return code;
    } else {
        code = kTokenEnd;
    }
    partName = reader.partName;
    if (reader.clearPartAfterToken) {
        reader.partName.Empty();
        reader.clearPartAfterToken = false;
    }
    return code;
}

namespace {

int ReadTokenRetrying(ByteBuffer& buffer, int& position, TextString& partName)
{
    int depth = 0;
    int code = ReadToken(buffer, position, partName, depth);
    for (int n = 0; code == kTokenCallAgain && n < kRetryLimit; ++n) { code = ReadToken(buffer, position, partName, depth); }
    return code == kTokenCallAgain ? kTokenTooLarge : code;
}

struct FloatFrame {
    int depth = 0;  // scope depth of the float's scope
    int insertAt = 0;  // where its captions go
    int savedMath = 0;
    int savedGroups = 0;
    bool frame = true;  // a "\FRAME" (false: a note)
};

bool OpensNewFloat(const NativeReaderState& reader, int depth)
{
    ReaderScopes& scopes = *reader.scopes;
    ReaderScope* top = scopes.Top();
    return top != nullptr && top->kind == ScopeKind::kFloat && scopes.Depth() > depth;
}

void PushFrame(NativeReaderState& reader, std::vector<FloatFrame>& frames, int position)
{
    FloatFrame frame;
    frame.depth = reader.scopes->Depth();
    frame.insertAt = std::max(position - 6, 0);
    frame.savedMath = reader.MathMode();
    frame.savedGroups = reader.openParagraphGroups;
    frame.frame = reader.scopes->Top()->extra != kNoteScopeMark;
    reader.SetMathMode(0);
    reader.openParagraphGroups = 0;
    reader.floats.Open(reader.paragraphPosition);
    frames.push_back(frame);
}

void PopFrame(NativeReaderState& reader, std::vector<FloatFrame>& frames)
{
    const FloatFrame frame = frames.back();
    frames.pop_back();
    reader.SetMathMode(frame.savedMath);
    reader.openParagraphGroups = frame.savedGroups;
    if (!reader.floats.nodes.empty()) reader.floats.nodes.pop_back();
}

// Closes every open float where the reading stands (the document ended
// inside it, or reading failed): the scopes opened inside go quietly, each
// float's group is closed.
void CloseFrames(NativeReaderState& reader, std::vector<FloatFrame>& frames, ByteBuffer& buffer, int& position)
{
    if (frames.empty()) return;
    const int floor = frames.front().depth;
    while (reader.scopes->Depth() >= floor && reader.scopes->Depth() > 1) { reader.scopes->PopScope(false, buffer, position, false); }
    while (!frames.empty()) {
        reader.macros->AppendTokenText("}", 1, buffer, position, AppendMode::kVerbatim);
        PopFrame(reader, frames);
    }
    reader.floats.closed = false;
}

}  // namespace

int ReadTokenGathered(ByteBuffer& buffer, int& position, TextString& partName)
{
    NativeReaderState& reader = ReaderState();
    int code = ReadTokenRetrying(buffer, position, partName);
    if (code == kTokenEnd || code == kTokenEmpty || code >= kTokenUnreadable) return code;
    if (!OpensNewFloat(reader, 0)) return code;

    std::vector<FloatFrame> frames;
    PushFrame(reader, frames, position);
    std::int32_t lastFile = reader.paragraphPosition;
    int stalls = 0;
    TextString innerPart;
    while (!frames.empty()) {
        const bool closedBefore = reader.floats.closed;
        const int pieceStart = position;
        if (!closedBefore) { reader.macros->AppendTokenText("\\PARA{", 6, buffer, position, AppendMode::kVerbatim); }
        const int inner = ReadTokenRetrying(buffer, position, innerPart);
        if (inner > kTokenErrorLimit) {
            code = kTokenUnreadable;
            CloseFrames(reader, frames, buffer, position);
            break;
        }
        const bool ended = inner == kTokenEnd;
        if (reader.paragraphPosition == lastFile && !closedBefore) {
            ++stalls;
        } else {
            stalls = 0;
        }
        lastFile = reader.paragraphPosition;
        if (ended || stalls > kStallLimit) {
            // The document ends inside the float: it is closed where it stands.
            position = ended ? pieceStart : position;
            buffer.SetLength(static_cast<std::uint32_t>(position));
            CloseFrames(reader, frames, buffer, position);
            break;
        }
        if (closedBefore) {
            FloatFrame& frame = frames.back();
            if (frame.frame && reader.floats.Innermost() != nullptr) {
                InsertFloatCaptions(frame.insertAt, *reader.floats.Innermost(), buffer, position);
            }
            PopFrame(reader, frames);
            if (OpensNewFloat(reader, frames.empty() ? 0 : frames.back().depth)) {
                PushFrame(reader, frames, position);
            } else if (!frames.empty()) {
                reader.macros->AppendTokenText("}", 1, buffer, position, AppendMode::kVerbatim);
            }
            continue;
        }
        // A paragraph inside the float.
        const int contentStart = pieceStart + 6;
        const bool opened = OpensNewFloat(reader, frames.back().depth);
        bool empty = inner == kTokenEmpty || position <= contentStart;
        if (!empty && position - contentStart >= 3) {
            const int header = ReadLength3(buffer.GetData(), contentStart);
            empty = header > 0 && position <= contentStart + header;
        }
        if (reader.floats.closed && reader.floats.Innermost() != nullptr) { reader.floats.Innermost()->end = reader.paragraphPosition; }
        if (opened) {
            PushFrame(reader, frames, position);
        } else if (empty) {
            position = pieceStart;
            buffer.SetLength(static_cast<std::uint32_t>(position));
        } else {
            reader.macros->AppendTokenText("}", 1, buffer, position, AppendMode::kVerbatim);
        }
        if (position > kTokenLimit) {
            CloseFrames(reader, frames, buffer, position);
            code = kTokenTooLarge;
            break;
        }
    }
    buffer.SetLength(static_cast<std::uint32_t>(position));
    return code;
}

int InsertFloatCaptions(int at, FloatNode& node, ByteBuffer& buffer, int& position)
{
    NativeReaderState& reader = ReaderState();
    if (at < 0 || at > position) return 0;
    auto captionForm = [](const ByteBuffer& caption, const char* name) {
        std::string text(caption.GetData() ? caption.GetData() : "", caption.GetLength());
        std::size_t skip = 0;
        if (text.starts_with("\\caption")) {
            skip = 8;
            if (skip < text.size() && text[skip] == '*') ++skip;
        }
        return std::string(name) + text.substr(skip);
    };
    std::string captions;
    std::string labels;
    if (node.hasCaption) {
        const bool bottom = (node.captionStart - node.start) >= (node.end - node.captionEnd);
        captions += captionForm(node.captionText, bottom ? "\\Qcb" : "\\Qct");
        if (!node.labelText.IsEmpty()) {
            std::string label = node.labelText.str();
            if (label.size() > 3) label[3] = bottom ? 'b' : 't';
            labels += label;
        }
    }
    if (node.hasSecondCaption) {
        captions += captionForm(node.secondCaptionText, "\\Qcb");
        if (!node.secondLabelText.IsEmpty()) {
            std::string label = node.secondLabelText.str();
            if (label.size() > 3) label[3] = 'b';
            labels += label;
        }
    }
    const int total = static_cast<int>(captions.size() + labels.size());
    if (total == 0) return 0;
    if (node.hasCaption && node.captionAfterDeclarations) {
        // The frame's first group takes the mark before its closing brace.
        const std::string_view written(buffer.GetData(), static_cast<std::size_t>(at));
        const std::size_t frame = written.rfind("\\FRAME{");
        const std::size_t close = frame == std::string_view::npos ? frame : written.find('}', frame);
        if (close != std::string_view::npos) {
            const char mark = kCaptionAfterDeclarationsMark;
            buffer.SetLength(static_cast<std::uint32_t>(position));
            if (buffer.Splice(static_cast<std::uint32_t>(close), 0, &mark, 1)) {
                ++at;
                ++position;
            }
        }
    }
    if (position + total >= std::max(reader.lineBufferSize, kTokenLimit)) return 0;
    buffer.SetLength(static_cast<std::uint32_t>(position));
    if (!buffer.Splice(static_cast<std::uint32_t>(at), 0, captions.data(), static_cast<std::uint32_t>(captions.size()))) { return 0; }
    if (!labels.empty()) {
        // The caption fills the frame's fifth group, the labels its sixth.
        const int sixth = at + static_cast<int>(captions.size());
        const char* data = buffer.GetData();
        const int length = static_cast<int>(buffer.GetLength());
        if (sixth + 1 < length && data[sixth] == '}' && data[sixth + 1] == '{') {
            buffer.Splice(static_cast<std::uint32_t>(sixth + 2), 0, labels.data(), static_cast<std::uint32_t>(labels.size()));
        } else {
            const std::string form = "}{" + labels;
            buffer.Splice(static_cast<std::uint32_t>(sixth), 0, form.data(), static_cast<std::uint32_t>(form.size()));
        }
    }
    const int inserted = static_cast<int>(buffer.GetLength()) - position;
    position = static_cast<int>(buffer.GetLength());
    return inserted;
}

// ------------------------------------------------------------ hand-out

TextNode* SplitFrontMatter(TextNode* list)
{
    TextNode* head = list;
    for (TextNode* node = head; node != nullptr;) {
        TextNode* next = node->next;
        if (node->code < 101 || node->code > 104 || node->length < 3 || node->text == nullptr) {
            node = next;
            continue;
        }
        const char* text = node->text;
        const int length = node->length;
        std::vector<TextNode*> made;
        std::string current;
        int currentCode = 0;
        char keys[2] = {0, 0};
        bool open = false;
        auto close = [&]() {
            if (!open) return;
            TextNode* fresh = TextNode::New(0);
            if (fresh == nullptr) return;
            fresh->next = nullptr;
            fresh->code = currentCode;
            fresh->length = static_cast<int>(current.size());
            fresh->text = static_cast<char*>(std::malloc(current.size() + 1));
            if (fresh->text != nullptr) {
                std::memcpy(fresh->text, current.data(), current.size());
                fresh->text[current.size()] = '\0';
            } else {
                fresh->length = 0;
            }
            made.push_back(fresh);
            open = false;
        };
        int p = 0;
        while (p + 2 <= length) {
            const char k1 = text[p];
            const char k2 = text[p + 1];
            const char* entry = text + p + 2;
            const int available = length - p - 2;
            int n = 0;
            while (n < available && entry[n] != '\0') ++n;
            p += 3 + n;
            if (n == 0) continue;
            if (open && k1 == keys[0] && k2 == keys[1]) {
                current.append(entry, static_cast<std::size_t>(n));
                continue;
            }
            close();
            current.assign(entry, static_cast<std::size_t>(n));
            currentCode = (node->code == 101 && k2 != 0) ? 102 : node->code;
            keys[0] = k1;
            keys[1] = k2;
            open = true;
        }
        close();
        if (made.empty()) {
            node->text[0] = '\0';
            node->length = 0;
        } else {
            node->code = 0;
            TextNode* tail = node;
            for (TextNode* fresh : made) {
                tail->next = fresh;
                tail = fresh;
            }
            tail->next = next;
        }
        node = next;
    }
    // Emptied nodes go.
    TextNode** link = &head;
    while (*link != nullptr) {
        TextNode* node = *link;
        if (node->code == 0) {
            *link = node->next;
            TextNode::Free(node);
        } else {
            link = &node->next;
        }
    }
    return head;
}
