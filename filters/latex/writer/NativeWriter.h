// The writer of the native format: the document information, the front
// matter (the "Abstract" bin) and the paragraph tokens (the main bin) become
// one LaTeX file with the editor's markup kept in comments where plain
// LaTeX has no place for it.
//
// The editor drives it through the filter exports in this order: open for
// writing, FFilterPutDocInfo, FFilterChangeBin (0, 1), the abstract tokens,
// (1, 0), (0, 2), the main tokens, (2, 0), close. Everything is written to
// a temporary file beside the target, which replaces the target only when
// the close finds every write done; a failed save leaves the target as it
// was and no temporary file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PackageLines.h"

class ByteBuffer;
class FileSpec;
class FilterInfo;
class TextString;

// ---------------------------------------------------------------- exports
// 1 when the output file is open for writing, else 0.
int OpenNativeWriter(const FileSpec& path, const FileSpec& settings, const TextString& text1, const TextString& text2,
                     const TextString& extra);
// Body of FFilterPutToken: 0 stop, 1 go on, 2 remember this paragraph, 3
// go back to the remembered one.
int PutNativeText(ByteBuffer* token, int bin, int pass);
// Body of FFilterChangeBin.
bool ChangeOutputBin(int from, int to);
// Body of FFilterPutDocInfo: 1 when the head was written, else 0.
int WriteNativePreamble(const FilterInfo* info);
// 0 on success, -1 when a write failed (the target is then untouched).
int CloseNativeWriter(int* resultFlags);
// Hooks the writer into the filter core's open and close.
void RegisterNativeWriter();

// Result flags handed to the host at close.
namespace WriterResult {
constexpr int kAlways = 0x1;
constexpr int kTableOfContents = 0x2;
constexpr int kListOfFigures = 0x4;
constexpr int kListOfTables = 0x8;
constexpr int kNamedSymbol = 0x10;
constexpr int kCitations = 0x20;
constexpr int kBibTeX = 0x40;
constexpr int kIndex = 0x80;
constexpr int kChildIncluded = 0x200;
}  // namespace WriterResult

// ------------------------------------------------ fragile and moving words
// Each takes a control word with its backslash; the lists come from the
// settings file of the open filter.
bool MovingCommand(const char* text, int length);
bool DoProtect(const char* text, int length);
bool FragileCommand(const char* text, int length);
bool NeedsProtect(const char* text, int length);

// ------------------------------------------------------------ paragraphs
// A paragraph text that begins with a block of whole comment lines
// (\QCOM{count}{lines}) and the \noindent (or the goes-on mark) the reader
// puts after them where the text goes on after an environment with only
// those lines between: the length up to that \noindent, else 0.
std::size_t CommentLinesBeforeNoindent(std::string_view text);

// ------------------------------------------------------------ line filling
// Characters to write from text before a break when column characters
// already stand on the line.
int BreakPosition(const char* text, int length, int column);
constexpr int kLineWidth = 77;

// ------------------------------------------------------ editor macro names
// Code of an editor macro for the REVTeX variant (1-71, 2001-2007), 0 when
// none; length counts the backslash.
int EditorMacroCode(const char* text, int length);
// The expansion entry of a macro code ("n" argument count then the text),
// null when the code has none.
const char* MacroExpansionEntry(int code);

// ------------------------------------------------------------ graphics
// The plain LaTeX that places a \FRAME graphic (its markup from "\FRAME"
// to the eighth argument's closing brace) whose picture was exported to
// includeFile (empty: the frame's own file name), with "\protect" before
// fragile commands when protect is set.
std::string FramePlainLaTeX(const std::string& frameMarkup, const std::string& includeFile, bool protect, bool suppressExtension,
                            bool trimAllowed);

// ------------------------------------------------------------ counted commands
// Length of the control sequence at text[0] == '\\' to pass over inside a
// group: counted commands and \verb whole, else 2 (or 1 at the end).
int SkipCountedCommand(const char* text, int available);
