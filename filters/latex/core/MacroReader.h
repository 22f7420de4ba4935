// The macro reader: the commands and environments that a document defines
// for itself, their expansion in the input buffer, and the comment blocks
// ("\QCOM") of the token text.
//
// Definitions are stored in the reader's definitions dictionary
// (ReaderDictionary of KeywordTables.h) under their kind: 2 user macros,
// 3 environment-like definitions, 6 tag definitions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CommandScanner.h"
#include "KeywordTables.h"

class ByteBuffer;

// Modes of AppendTokenText.
namespace AppendMode {
constexpr int kBlanks = 0;  // each run of bytes below "!" becomes one blank
constexpr int kLines = 1;  // line feeds as "\r\n", carriage returns and zeros dropped
constexpr int kVerbatim = 2;  // every byte unchanged
constexpr int kComment = 3;  // kLines inside a "\QCOM" block
constexpr int kPrintable = 4;  // bytes below "!" dropped
}  // namespace AppendMode

// Actions of the body classifier that the macro reader reacts to.
namespace ClassifierAction {
constexpr int kEndOfText = 0;
constexpr int kKeepAsTeX = 12;
constexpr int kExpandMacro = 27;
constexpr int kMarkupMacro = 72;  // %WYRMACRO
constexpr int kBeginExpansion = 73;  // %BeginExpansion
constexpr int kAccent = 120;
constexpr int kBadControl = 1000;
}  // namespace ClassifierAction

// One command as the body classifier reports it.
struct ClassifiedCommand {
    int action = 0;
    int start = 0;
    int nameEnd = 0;
    int argumentStart = 0;
    int end = 0;
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    const DictionaryValue* record = nullptr;
};

// The body classifier as the macro reader sees it: the next command at or
// after from that needs an action.
class CommandClassifier {
public:
    virtual ~CommandClassifier() = default;
    virtual int Classify(char* text, int from, int& bufferEnd, ClassifiedCommand& command) = 0;
};

class MacroReader {
public:
    // The reader's error for an unusable body and for a malformed extent.
    static constexpr int kErrorUnusableBody = 1;
    static constexpr int kErrorBadExtent = 2;
    // Raised when expansions do not come to an end (a macro that expands
    // into itself): more than kExpansionLimit in one filling of the input
    // buffer (CommandScanner::Reset) or since ResetExpansionBudget.
    static constexpr int kErrorExpansionLoop = 5;
    static constexpr int kExpansionLimit = 100000;

    MacroReader(CommandScanner& scanner, ReaderDictionary& dictionary);

    // --- Definitions ---------------------------------------------------------

    // Stores the definition at commandStart ("\def", or a \newcommand-like
    // command) with the argument extents the scanner found; keep is 1 for
    // \qnewcommand and \NOEXPAND. The result of IsUsableMacroBody on the body.
    bool DefineMacro(int keep, const char* text, int commandStart, const ArgumentExtent* arguments);
    // The definitions made from now on are of the document's lists (the
    // preamble, the top of the body): MacroRecord::listed.
    void SetListedDefinitions(bool listed) { listedDefinitions_ = listed; }
    static bool IsUsableMacroBody(const char* body, int length);

    // Stores an environment-like definition of the sort; arguments[0] is the
    // name. False (reader error 2) for an extent that ends before it starts.
    bool DefineEnvironment(int sort, const char* text, const ArgumentExtent* arguments);
    // An environment that a package of the document makes verbatim-like,
    // read as \newverbatim's are; a definition of the document's own of
    // that name stays. False when it stays or the name is empty.
    bool DefineVerbatimEnvironment(std::string_view name);
    // The ten default theorem environments; sets theoremsDefined.
    void DefineDefaultTheorems();
    // \QTagDef{name}[count]{number}{options}.
    bool DefineTag(const char* text, const ArgumentExtent* arguments);

    // --- Expansion -------------------------------------------------------------

    // Replaces the call from callStart to callEnd (its last byte) in the
    // input buffer by the expansion of the record; returns the change in
    // length (the expansion's length minus the call's). 0 and nothing
    // changed when the result does not fit (reader error 3) or the expansion
    // budget is spent.
    // A macro of delimited parameters takes its arguments from the text
    // after the call's name (callEnd), as TeX matches them; when the text
    // does not match (or the match lies beyond the buffer) nothing changes.
    int ExpandMacro(char* text, int callStart, int callEnd, const ArgumentExtent* arguments, const MacroRecord& record, int& bufferEnd);
    // The text that takes the call's place, as ExpandMacro puts it there,
    // for a call in text that is not the input buffer (an argument read on
    // its own). replacedEnd receives the last byte the call takes (with the
    // blanks TeX skips after a bare control word, as LastSkippedBlanks
    // then holds). False when the expansion grows past limit.
    bool ExpansionOf(const char* text, int callStart, int callEnd, const ArgumentExtent* arguments, const MacroRecord& record,
                     int bufferEnd, std::size_t limit, std::string& result, int& replacedEnd);
    // The arguments of a call of a macro of delimited parameters, matched
    // from `from` on (behind the name) against its parameter text; callEnd
    // receives the last byte the call takes. False when the text does not
    // match before bufferEnd or an empty line.
    // The parameter text is the definition's ("#1." of \def\upto#1.{..}).
    static bool MatchDelimitedCall(const char* text, int from, int bufferEnd, std::string_view parameters, ArgumentExtent* arguments,
                                   int& callEnd);
    void ResetExpansionBudget() { scanner_.expansions = 0; }
    // The last ExpandMacro put an expansion in the call's place.
    bool LastExpansionDone() const { return lastExpansionDone_; }
    // The blanks after the call that the last expansion took with it (TeX
    // skips them after a control word); empty for the others.
    const std::string& LastSkippedBlanks() const { return skippedBlanks_; }

    // Moves over a construct to the n-th matching closing action, expanding
    // user macros on the way. position ends behind that command, or at the
    // end of the text. Returns true when the closing command was found.
    bool SkipToMatchingCommand(char* text, int& position, int& bufferEnd, int openAction, int closeAction, int count,
                               CommandClassifier& classifier);

    // --- Token text ------------------------------------------------------------

    // Appends length bytes (-1: up to the zero) at position of the token and
    // sets the token's length; position becomes that length. Mode 3 opens or
    // continues a comment block, every other mode closes an open one first.
    void AppendTokenText(const char* text, int length, ByteBuffer& token, int& position, int mode);
    // Closes an open comment block (kept when it holds more than blanks).
    void CloseCommentBlock(ByteBuffer& token, int& position);
    // Opens again the block closed last when it ends the token at position;
    // false when it does not.
    bool ReopenCommentBlock(ByteBuffer& token, int& position);
    // Forgets an open block without touching the token (a new token begins).
    void ClearCommentBlock() { commentStart_ = -1; }
    // The line end that ended a control word was taken with it: the
    // blanks that start the next line are TeX's to skip, not the text's
    // (the next text appended drops them).
    void SkipNextLinesIndent() { skipIndent_ = true; }
    bool CommentBlockOpen() const { return commentStart_ >= 0; }

    // --- Reader state ------------------------------------------------------------

    bool theoremsDefined = false;
    // Drops a blank directly after a line end in modes 1 and 3.
    bool dropIndent = false;

    void Reset();

    CommandScanner& Scanner() { return scanner_; }
    ReaderDictionary& Dictionary() { return dictionary_; }

private:
    CommandScanner& scanner_;
    ReaderDictionary& dictionary_;
    int commentStart_ = -1;  // token position of an open "\QCOM{" block
    bool skipIndent_ = false;
    // The last block closed: the token it is in and where it begins and
    // ends (after its closing brace).
    const ByteBuffer* closedCommentToken_ = nullptr;
    int closedCommentStart_ = -1;
    int closedCommentEnd_ = -1;
    bool lastExpansionDone_ = false;
    std::string skippedBlanks_;
    bool listedDefinitions_ = false;
};
