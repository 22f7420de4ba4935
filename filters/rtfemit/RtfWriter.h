// One RTF export: the output file, the document root that collects every
// paragraph's tree, and the writing of the whole file at the close.
#pragma once

#include <string>

#include "NodeTree.h"

class ByteBuffer;
class FileSpec;
class FilterInfo;
class TextString;

namespace rtfemit {

using ProgressCallback = void (*)(const char* text);

// ---- The driver behind the exports.
int RtfOpenOutput(const FileSpec& path, const FileSpec& settings, const TextString& styleFolder,
                  const TextString& second, const TextString& extra);
// The progress callback of the export being opened (null: none).
void RtfSetProgressCallback(ProgressCallback callback);
std::uint8_t RtfPutDocInfo(FilterInfo* info);
int RtfPutToken(ByteBuffer* token, int, int);
int RtfCloseOutput(int* count);

// ---- Output file: written to a temporary file beside the target and
// made the target only when the export is finished.
bool OpenOutputFile(const std::string& path);
void CloseOutputFile();
void DiscardOutput();
void WriteText(const std::string& text);

// ---- The document writer.
bool RtfWriterBegin(ProgressCallback callback);
const char* RtfDocumentStart();
const char* RtfDocumentEnd();
void RtfAddTokenTree(Composite* tree);
bool RtfWriterFinish();
void RtfWriterEnd();
// The test for a cancel request before each paragraph; the library has
// none of its own (no keyboard queue reaches a filter library here).
using EscapeTest = bool (*)();
void RtfSetEscapeTest(EscapeTest test);

// Puts the paragraph of each "\PARA" entry of a note body in the entry's
// place, in every note of the tree (notes inside notes are not visited).
void RtfRestructureNotes(Composite* node);

// ---- Paragraphs and inline content.
void FlattenMath(Composite* node);
void RtfWriteParagraph(const Composite* paragraph);
void RtfParagraphToBuffer(const Composite* paragraph, std::string& out);
void RtfWriteContent(const Node* node, int fontSize, std::string& out);
// A formula: its TeX text, escaped for RTF, until equation objects exist.
void RtfWriteFormula(std::string& out, const std::string& tex, int fontSize);

}  // namespace rtfemit
