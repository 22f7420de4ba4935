// The construct dispatch of the reader: TranslateSpan walks a span of LaTeX
// source, lets the body classifier find the next command that needs an
// action, copies the plain text before it into the token and performs the
// action of the command's class.
//
// The actions live in families: paragraph structure and plain markup here,
// notes, front matter and document commands in NotesOnRead, mathematics
// (MathOnRead), floats, references and links (FloatsOnRead) in their own
// files. The families of this driver register their actions in one table
// keyed by the action class (RegisterConstructAction); mathematics and
// floats are reached through their Perform functions with a
// ReadActionContext; a class nobody handles is kept as written
// ("\QTO{name}{command}").
//
// An action of the table receives a ConstructStep: the span being
// translated (SpanCall), the classified command, and helpers to write into
// the token, to write the paragraph header, to translate arguments
// recursively and to end the paragraph before the command.
#pragma once

#include <cstdint>
#include <string_view>

#include "BodyClassifier.h"
#include "DocumentKeys.h"
#include "MacroReader.h"
#include "MathOnRead.h"
#include "TokenAssembly.h"

class ByteBuffer;
struct NativeReaderState;

// Results of TranslateSpan and of the actions are the SpanResult values of
// MathOnRead.h: 0 consumed (read on), 1 the paragraph ends, 2 the paragraph
// ends and its groups are carried on (a float or note opened), 3 a construct
// failed, 4 call again; -1 (kNotHandled) from an action that is not the
// class's.

// Flags of SpanCall.
namespace SpanFlag {
constexpr int kPrivateCopy = 0x1;  // work on a private copy of the text
constexpr int kArgumentMode = 0x2;  // the span is the argument of another construct
constexpr int kFootnoteContext = 0x4;  // inside a footnote-like context (classifier flag bit 2)
constexpr int kFragment = 0x8;  // a front-matter fragment is being converted
}  // namespace SpanFlag

// Paragraph states (SpanCall::paragraphState).
namespace ParagraphHeader {
constexpr int kNone = 0;  // no header written yet
constexpr int kHeading = 1;  // header written for a heading
constexpr int kWritten = 2;  // header written
constexpr int kEnvironmentEnded = 3;  // the previous action ended an environment
constexpr int kEndedEmpty = 4;  // an environment ended before any header
}  // namespace ParagraphHeader

// Scope kinds the dispatch pushes besides those of TokenAssembly.h.
namespace DispatchScope {
constexpr int kDisplayMath = 6;
constexpr int kRootGroup = 8;  // a group starting with a root; also \left groups
constexpr int kEquation = 9;
constexpr int kListEnvironment = 10;
constexpr int kQqaBefore = 12;
constexpr int kQqaAfter = 13;
constexpr int kEnvironmentTag = 15;  // verbatim, paragraph-shaping or font environment
constexpr int kFontGroup = 19;  // a group starting with a font declaration
constexpr int kNoteLevel = 20;  // a font or note level inside an argument
}  // namespace DispatchScope

// The span TranslateSpan works on and the paragraph it writes into. All
// pointers are the caller's.
struct SpanCall {
    char* text = nullptr;  // the span; text[length] is readable
    int length = 0;  // grows when more lines are read into the line buffer
    ByteBuffer* token = nullptr;
    int* position = nullptr;  // the token's current length
    int* paragraphState = nullptr;  // ParagraphHeader
    int* paragraphKind = nullptr;  // 3 for text paragraphs
    int* start = nullptr;  // first unconsumed character
    int flags = 0;  // SpanFlag
    int* depthOut = nullptr;  // may be null

    bool ArgumentMode() const { return (flags & SpanFlag::kArgumentMode) != 0; }
    // The span is the driver's line buffer (more lines can be read into it).
    bool IsLineBuffer() const;
};

// One command being acted on.
struct ConstructStep {
    SpanCall& call;
    BodyCommand& command;
    int action = 0;
    int code = 0;  // the command's keyword code when the classifier gave one
    const char* environmentName = nullptr;  // \begin / \end: the environment's name
    NativeReaderState& reader;

    // --- Where the command lies ---------------------------------------------------
    char* Text() const { return call.text; }
    int CommandStart() const { return command.start; }
    int CommandEnd() const { return command.end; }  // last byte of the command
    std::string_view CommandText() const;
    // The command's name as written, backslash included.
    std::string_view Name() const;
    // An argument's extent (kind kEnd when absent); index from 0.
    const ArgumentExtent& Argument(int index) const;
    bool HasArgument(int index) const;
    // The argument's inside (without its delimiters); empty when absent.
    std::string_view ArgumentInside(int index) const;

    // --- Consuming -----------------------------------------------------------------
    // Consumes the command (start moves past its end).
    void Consume() const;
    void ConsumeTo(int position) const;
    // Blanks and tabs after the command are consumed too.
    void SkipBlanksAfter() const;

    // --- Writing ---------------------------------------------------------------------
    void Write(std::string_view text) const;  // verbatim bytes
    void WriteText(std::string_view text, int mode) const;  // through AppendTokenText
    // The command as written, through its end.
    void CopyCommand() const;
    // Writes the paragraph header when none was written (with "\PARA{"
    // first inside a note level).
    void EnsureHeader() const;
    bool HeaderWritten() const;
    // At a paragraph start: true. Otherwise ends the paragraph before the
    // command (or closes an open text-tag group of an argument) and false;
    // the action then answers Result() with kParagraphEnds.
    bool AtParagraphStart(int& result) const;
    // Translates the arguments of the mask recursively (ConvertArguments)
    // from the command's start through its end; false when that failed.
    bool ConvertCommandArguments(std::uint32_t mask) const;
    // Translates a stretch of text recursively into the token, inside a
    // converted-argument scope; false when that failed.
    bool TranslateInto(const char* text, int length) const;
    // Translates a stretch of text into a separate buffer.
    bool TranslateToBuffer(const char* text, int length, ByteBuffer& out) const;

    ByteBuffer& Token() const { return *call.token; }
    int& TokenLength() const { return *call.position; }
};

using ConstructAction = int (*)(ConstructStep& step);

// The action registered for a class (0 to 1000); null when none.
void RegisterConstructAction(int actionClass, ConstructAction action);
ConstructAction FindConstructAction(int actionClass);
// Registers the actions of this file's classes and of every family the
// reader knows; called once by the reader's open.
void InstallConstructActions();

// The dispatch. Result: SpanResult.
int TranslateSpan(SpanCall& call);


// Marks a float scope (ReaderScope::extra) as a note.
constexpr int kNoteScopeMark = 0x4E4F5445;
// A note is open around the current position (footnote-like context).
bool InsideNote();
// Inside a cell of a tabular, whose note texts TeX drops.
bool InsideNoteDroppingCell();
// The end of a float or note met by its closing command: the first time the
// inner paragraph ends before the command (result 1); the next time the
// scope closes with "}" and the paragraph around it goes on.
int EndFloatOrNote(ConstructStep& step);

// Ends the kept command around an environment the reader does not know
// (its braces marked where they do not pair) and leaves raw mode.
void CloseKeptEnvironment(NativeReaderState& reader, ByteBuffer& token, int& position);

// The default action of a command without an action of its own:
// "\QTO{" + name + "}{" + the command as written + "}".
int KeepCommandAsWritten(ConstructStep& step);
