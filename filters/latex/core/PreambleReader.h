// The head reader: before the first paragraph token of an import the
// reader reads the head of the native document (everything before
// "\begin{document}") line by line and files what it finds into the
// document-information record: the class line, package lines, the
// editor's "%WYRDATA{...}" settings, <META ...> and <LINK ...> data,
// computation definitions, page headers, front matter, macro and
// environment definitions, and every line it does not understand (kept
// verbatim for the writer). It follows a child document to its parent's
// head, reads the "[FILTER]" section of the document's screen-tag file and
// learns the code page from a multibyte-converter header.
//
// The head reader works on the reader's command scanner and its input
// buffer, and positions the text file being read after each handled
// command, so text that follows a command on the same line is read again
// as a new line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "CommandScanner.h"
#include "FileSpec.h"
#include "TextString.h"

class FilterInfo;
class FrontMatterCollector;
class MacroReader;
class ReaderScopes;
class TextFile;
struct DocumentState;

// Line kinds: the first command of a head line that the head reader knows.
namespace PreambleLine {
constexpr int kNone = 0;
constexpr int kDocumentStyle = 1;
constexpr int kNewtheorem = 2;
constexpr int kNewcommand = 3;  // \newcommand, \def, \EXPAND
constexpr int kQnewcommand = 4;  // \qnewcommand, \NOEXPAND
constexpr int kNewenvironment = 5;
constexpr int kTitle = 6;
constexpr int kAuthor = 7;
constexpr int kBeginDocument = 8;
constexpr int kComment = 9;
constexpr int kQQQ = 10;
constexpr int kProtected = 11;
constexpr int kDate = 12;
constexpr int kNewfield = 13;
constexpr int kLatexParent = 14;
constexpr int kAddress = 15;
constexpr int kQTagDef = 16;
constexpr int kTagCommand = 17;  // a command defined by \QTagDef
constexpr int kWyrMacro = 18;
constexpr int kWyrData = 19;
constexpr int kDocumentClass = 21;
constexpr int kNeedsTeXFormat = 22;
constexpr int kBeginFileContents = 23;
constexpr int kUsePackage = 25;
constexpr int kWyrEnd = 26;
constexpr int kNewlist = 27;
constexpr int kNewverbatim = 28;
constexpr int kSetCounter = 31;
constexpr int kBeginPreambleData = 32;
constexpr int kEndPreambleData = 33;
constexpr int kInput = 35;
}  // namespace PreambleLine

// Where StoreMathDefinitions files its entries.
namespace MathDefinitionKind {
constexpr int kCompute = 0;  // slot 19
constexpr int kMaple = 1;  // slot 20
constexpr int kMathematica = 2;  // slot 21
constexpr int kMuPad = 4;  // slot 22
}  // namespace MathDefinitionKind

// The command ClassifyPreambleLine found.
struct PreambleCommand {
    int kind = PreambleLine::kNone;
    int code = 0;  // the scanner's code
    int start = 0;  // its first byte
    int nameEnd = 0;  // the last byte of its name
    int end = 0;  // its last byte (the last present argument)
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    const DictionaryValue* record = nullptr;  // kind 17: the TagDefinition
};

// Opens the document's screen-tag file positioned after its "[FILTER]"
// line; null when there is no such file or line.
using ScreenTagSectionOpener = std::function<std::unique_ptr<TextFile>(FilterInfo&)>;

class PreambleReader {
public:
    PreambleReader(CommandScanner& scanner, MacroReader& macros, DocumentState& document, FrontMatterCollector& frontMatter);
    ~PreambleReader();
    PreambleReader(const PreambleReader&) = delete;
    PreambleReader& operator=(const PreambleReader&) = delete;

    // --- What the head reader works on -------------------------------------

    // The document being read: its head is read from the file's current
    // position; the scanner takes its lines from this file.
    void SetInput(TextFile* file);
    TextFile* Input() const { return file_; }
    // The record the head fills (made by the driver on the first token).
    void SetInfo(FilterInfo* info) { info_ = info; }
    // The path of the file being imported; a parent's path replaces it.
    void SetDocumentPath(const FileSpec& path) { documentPath_ = path; }
    const FileSpec& DocumentPath() const { return documentPath_; }
    // The scopes in which the document scope (kind 2) is opened at the end
    // of the head; null: none is opened.
    void SetScopes(ReaderScopes* scopes) { scopes_ = scopes; }
    // Finds the screen-tag file's "[FILTER]" section; unset: no section.
    void SetScreenTagOpener(ScreenTagSectionOpener opener) { screenTagOpener_ = std::move(opener); }
    // Run once the head is read, right before the document scope opens:
    // what it defines is the head's, in force to the end of the document.
    void SetHeadEndAction(std::function<void()> action) { headEndAction_ = std::move(action); }

    // --- Reading --------------------------------------------------------------

    // Reads head lines until "\begin{document}", the end of the file or a
    // line with \WYREnd; nested is 0 for the document itself and for the
    // screen-tag section, 1 for a parent document's head.
    bool ReadPreamble(int nested);

    // The first command of the text from `from` that the head reader knows,
    // with its kind, extents and arguments; kNone (start = bufferEnd) when
    // the line holds none.
    int ClassifyPreambleLine(char* text, int from, int& bufferEnd, PreambleCommand& command);

    // --- Filing -----------------------------------------------------------------

    // Files text into a slot: accumulating slots (0, 2, 4, 5, 6, 18-22, 27,
    // 33, 37-40) get the new text after a line break, replaced slots take
    // it; number-only slots (30, 34, 35, 41, 75, 81-83) take the length as
    // their value. With terminate a zero byte ends the new text and is
    // counted. While the screen-tag section is read every slot is 27.
    void StoreInfoText(int slot, const char* text, int length, bool terminate);
    // The value split into lines at control characters, each non-empty
    // line (leading blanks skipped) appended with a zero byte.
    void StoreLines(int slot, const char* text, int from, int to);
    // Each non-blank line into slot 19 with "\UNICODE{0x" and
    // "\UNICODE[m]{0x" written as "\U{", plus a zero byte.
    void StoreMacroLines(const char* text, int from, int to);
    // Entries "text $math$ trailing" converted as fragments into slot 19,
    // 20, 21 or 22 by kind. False when a conversion failed.
    bool StoreMathDefinitions(const char* text, int from, int to, int kind);
    // The class name of a class command's text (at most 31 characters).
    void StoreClassName(int slot, const char* text, int length);
    // A multibyte-converter header: its "CodePage:" number becomes the
    // reader's code page (only the first header of an import counts).
    void ReadMultibyteHeader(const char* text, int length);
    // The value of the first ` NAME="value"` (name compared without regard
    // to case); empty when missing.
    static TextString GetQuotedAttribute(std::string_view text, const char* name);
    // A parent document's name as a path relative to the current document
    // path; the result becomes the current document path. In the folder
    // form (":" or ";") the name itself is rewritten in place.
    FileSpec ResolveDocumentPath(TextString& name);

    // Is the screen-tag section being read (every text goes to slot 27).
    bool ReadingScreenTagSection() const { return screenTagSection_; }

private:
    // What a handled command asks of the line loop.
    enum class Next { Line, Return };

    Next HandleCommand(PreambleCommand& command, int nested, int& consumed, bool& result);
    void HandleDataLine(std::string_view data, int nested, bool& endsHead);
    void HandleMetaData(std::string_view data);
    void HandlePackage(const PreambleCommand& command);
    void HandleClassLine(const PreambleCommand& command);
    void HandleComment(const PreambleCommand& command);
    void HandleQQQ(const PreambleCommand& command);
    void HandleParent(const TextString& name, bool commandForm);
    bool EndOfHead(bool result);
    void ReadScreenTagSection();
    void OpenDocumentScope();
    void AppendCommandText(int slot, int from, int to, bool escapes);
    bool Reposition(int position);
    void Rewind(std::int32_t offset);
    // A front-matter command of the head, converted when the head has been
    // read (see pendingFront_).
    void DeferFrontMatterItem(int code, const PreambleCommand& command);
    void AddPendingFrontMatter();

    CommandScanner& scanner_;
    MacroReader& macros_;
    DocumentState& document_;
    FrontMatterCollector& frontMatter_;
    FilterInfo* info_ = nullptr;
    TextFile* file_ = nullptr;
    std::unique_ptr<TextFileLineSource> source_;
    FileSpec documentPath_;
    ReaderScopes* scopes_ = nullptr;
    ScreenTagSectionOpener screenTagOpener_;
    std::function<void()> headEndAction_;
    bool screenTagSection_ = false;
    bool fileContents_ = false;
    bool classFrontMatter_ = false;  // the head's front matter stays as written
    // The last command of the head was an author: a command the reader does
    // not know right after it is the class's own front matter for that
    // author (an affiliation, an e-mail), which goes with it in its order.
    bool authorLast_ = false;
    // The next text stored in an accumulating slot goes on the line of the
    // text before it (a comment that ended that line).
    bool joinNext_ = false;
    // A short verb the head makes with \catcode: in force from the body on.
    char bodyShortVerb_ = 0;
    bool bodyShortVerbByHand_ = false;
    // Keeps the deferred front matter as written, in its order, and the
    // rest of the head's front matter too (the class's own front matter).
    void KeepFrontMatterAsWritten();
    bool ownDefinitionSeen_ = false;  // later packages stay in their place
    bool documentScopeOpened_ = false;
    std::int32_t ownTextStart_ = -1;  // first line of the document's own head that is not data
    int depth_ = 0;  // nesting of ReadPreamble runs
    // TeX expands \title and the other front matter at \maketitle, when the
    // whole head is defined: their arguments are converted at the head's
    // end, with the macros defined after them known, so that they read as
    // they do when a save puts them after \begin{document}.
    struct PendingFrontItem {
        int code = 0;
        std::string text;  // the command and its arguments, as written
        int nameEnd = 0;
        ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    };
    std::vector<PendingFrontItem> pendingFront_;
};
