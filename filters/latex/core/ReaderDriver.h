// The reader driver: the state of the one document a loaded filter library
// reads, the paragraph loop that cuts the body into paragraphs and hands
// each paragraph's lines to the construct dispatch, the gathering of a
// float's or a note's paragraphs into one token with the float's captions,
// and the normalisation of what is handed out at the end.
//
// One document is read at a time; its state lives in one NativeReaderState
// (ReaderState()), made by OpenNativeReader and emptied by
// CloseNativeReader (NativeReader.h).
#pragma once

#include <string>

#include <cstdint>
#include <memory>
#include <vector>

#include "ByteBuffer.h"
#include "CommandScanner.h"
#include "DocumentMacros.h"
#include "FileSpec.h"
#include "FloatsOnRead.h"
#include "MathOnRead.h"
#include "TextString.h"

class BodyClassifier;
class FrontMatterCollector;
class PreambleReader;
struct DocumentState;
class EnvironmentStack;
class FilterInfo;
class MacroReader;
class ReaderScopes;
class SpanConverter;
class FragmentReader;
class TextFile;
struct FilterOptions;
struct TextNode;
struct TokenRecord;

// Head states.
namespace HeadState {
constexpr int kNotReady = 0;
constexpr int kHeadToRead = 1;
constexpr int kBody = 2;
constexpr int kEnded = 3;  // \end{document} was read
}  // namespace HeadState

// Raw modes: RawMode of BodyClassifier.h (kept in the scanner).

struct NativeReaderState {
    NativeReaderState();
    ~NativeReaderState();
    NativeReaderState(const NativeReaderState&) = delete;
    NativeReaderState& operator=(const NativeReaderState&) = delete;

    // --- The file ------------------------------------------------------------------
    std::unique_ptr<TextFile> input;
    FileSpec path;
    TextString text1;  // folder texts, backslashes as slashes
    TextString text2;
    FilterOptions* options = nullptr;
    int headState = HeadState::kNotReady;
    int lineBufferSize = 40960;

    // --- The reader's machinery ----------------------------------------------------------
    std::unique_ptr<CommandScanner> scanner;  // its buffer is the line buffer
    std::unique_ptr<LineSource> lines;
    std::unique_ptr<MacroReader> macros;
    std::unique_ptr<EnvironmentStack> environments;
    std::unique_ptr<SpanConverter> converter;
    std::unique_ptr<ReaderScopes> scopes;
    std::unique_ptr<DocumentState> document;  // reader flags, class family, bibliography scheme
    std::unique_ptr<BodyClassifier> classifier;
    std::unique_ptr<FrontMatterCollector> frontMatterCollector;  // owns the list until handed out
    std::unique_ptr<FragmentReader> fragments;
    std::unique_ptr<PreambleReader> preamble;

    // --- What is handed out --------------------------------------------------------------
    std::unique_ptr<FilterInfo> info;
    TextNode* frontMatter = nullptr;  // the normalised list once handed out
    std::unique_ptr<TokenRecord> token;
    std::unique_ptr<ByteBuffer> tokenBuffer;

    // --- Paragraph state ---------------------------------------------------------------------
    std::int32_t paragraphPosition = 0;  // file offset of the paragraph's unconsumed text
    std::int32_t lastParagraphStart = -1;  // where the last paragraph began
    std::int32_t furthestRead = 0;  // the furthest file offset read into the line buffer
    int paragraphTokenStart = 0;  // token offset where the current paragraph's header goes
    bool skipBlankLines = false;
    bool emptyTokenFlag = false;
    // Where the header a font declaration began ends in the token (-1
    // none): a paragraph with nothing after that header is empty to TeX.
    int declarationHeaderEnd = -1;
    // Where the title of a heading that ends its paragraph ends in the
    // paragraph's token (-1: none); a blank there is the title's.
    int headingTitleEnd = -1;
    TextString partName;
    bool clearPartAfterToken = false;
    // A list or theorem just ended (TeX does not indent text that follows
    // it without an empty line), and such text then began a paragraph of its
    // own: that paragraph starts with \noindent.
    bool listJustEnded = false;
    bool continuesUnindented = false;
    // The same for a paragraph that begins with a command (kGoesOnAsWritten).
    bool continuesAsWritten = false;
    // A list in a shaping environment after the shape's first paragraph:
    // the shape became the list's level, and the list's first paragraph
    // says that the shape goes on from the paragraphs tagged with it
    // (kVerbatimGoesOnInShape).
    bool listGoesOnInShape = false;
    // A display-like environment (verbatim, center, quote, a tag
    // environment) ended its paragraph: the next paragraph goes on
    // unindented when no empty line came between.
    bool blockEndedParagraph = false;
    // What stood before a verbatim environment that begins a paragraph, for
    // the writer to put back: the paragraph before was plain text, or ended
    // in a verbatim environment (its name), and how many empty lines came
    // between.
    bool previousWasText = false;
    // That text was a paragraph of a shaping environment: it counts only
    // for a listing that goes on in that shape.
    bool previousWasShapeText = false;
    bool shapeTextBefore = false;
    std::string verbatimJustEnded;
    std::string verbatimBefore;
    // A shaping environment (center, quote, ...) ended the paragraph before
    // (its name): one of the same name right after it is another block,
    // which the writer would otherwise join to it.
    std::string shapeJustEnded;
    std::string shapeBefore;
    int emptyLinesBefore = 0;
    int openParagraphGroups = 0;
    TextString currentEnvironmentTag;  // at most 63 characters
    TextString rawEndName;  // the environment that ends raw mode 1
    int unrecognisedNesting = 0;
    int keptEnvironmentStart = -1;  // where its text begins in the token
    TextString bibliographyStyle;
    bool environmentDefinitions = false;  // FFilterData bit 0x8
    // The code of the document's class, packages and head, read when a
    // question first needs it (DocumentCodeOf).
    filtercore::DocumentCode documentCode;

    // --- Floats, notes and mathematics ------------------------------------------------------
    FloatReadState floats;  // open floats and notes (innermost last), float-closed flag
    int deferredMarks = 0;  // \footnotemark waiting for its text
    ReaderMathState math;

    // Mathematics mode (0 text, 1 inline, 2 display, 3 equation): kept in
    // the scanner, which the scopes restore.
    int MathMode() const;
    void SetMathMode(int mode);
    int RawModeValue() const;
    void SetRawMode(int mode);

    // Names the paragraph defines (TokenRecord marks) and form fields.
    void AddMark(const char* text, int length, int kind);
    void AddFormField(const char* text, int length);
    // Code page of the document (the filter file's code-page state).
    unsigned CodePage() const;

    // Resets everything to the closed state.
    void Clear();
};

// The reader of this loaded library.
NativeReaderState& ReaderState();

// The document's code as its head names it (class line, package lines,
// its other head lines, and the folder of the document for packages of
// its own); set up the first time it is asked for once the head is read.
filtercore::DocumentCode& DocumentCodeOf(NativeReaderState& reader);
// Makes the verbatim-like environments of the head's definitions and of
// the document's own packages known to the reader, once the head is read.
void LearnVerbatimEnvironments(NativeReaderState& reader);
// Whether a line goes on as text (ContinuesAsText) as TeX reads it: a
// macro of the document at its start counts by what its definition begins
// with (\code{x} for \texttt{#1} is text), so that the line reads the same
// whether the macro's call or its expansion is written.
bool ContinuesAsTextAsRead(const NativeReaderState& reader, std::string_view line);

// Builds the machinery of an opened reader (scanner with a line buffer of
// lineBufferSize, dictionaries, scopes, classifier, base scope) and
// registers the construct actions.
void PrepareReaderMachinery(NativeReaderState& reader);

// One paragraph token. Token codes of FilterInterface.h, 4 to be called again.
int ReadToken(ByteBuffer& buffer, int& position, TextString& partName, int& depth);
// The paragraph loop.
int ReadParagraph(ByteBuffer& buffer, int& position, int& depth);
// Body of FFilterGetToken after the token record was prepared: the code,
// with floats and notes gathered into the token.
int ReadTokenGathered(ByteBuffer& buffer, int& position, TextString& partName);
// Inserts the captions and labels of a closed float at `at`; the bytes inserted.
int InsertFloatCaptions(int at, FloatNode& node, ByteBuffer& buffer, int& position);
// Normalisation of the front-matter list for FFilterGetFrontMatter: author,
// address, current-address and e-mail nodes are split into one node per
// entry; emptied nodes are removed. Answers the new head.
TextNode* SplitFrontMatter(TextNode* list);

// Runs the reader over a stretch of text (an argument, a cell, a
// front-matter fragment) and appends its token text at position. flags are
// SpanFlag bits; argument mode is always added. False when the stretch
// could not be read.
bool TranslateFragment(const char* text, int length, ByteBuffer& token, int& position, int flags);
