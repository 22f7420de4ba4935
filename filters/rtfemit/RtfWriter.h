// One RTF export: the output file, the document root that collects every
// paragraph's tree, and the writing of the whole file at the close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "NodeTree.h"

class ByteBuffer;
class FileSpec;
class FilterInfo;
class TextString;

namespace rtfemit {

using ProgressCallback = void (*)(const char* text);

// ---- The driver behind the exports.
int RtfOpenOutput(const FileSpec& path, const FileSpec& settings, const TextString& styleFolder, const TextString& second,
                  const TextString& extra);
// The progress callback of the export being opened (null: none).
void RtfSetProgressCallback(ProgressCallback callback);
std::uint8_t RtfPutDocInfo(FilterInfo* info);
int RtfPutToken(ByteBuffer* token, int, int);
// 1, or -1 when the finished file could not be written.
int RtfCloseOutput(int* count);
// The document's own simple macros expanded in TeX text that the reader left
// as it stands (a front-matter argument of the preamble), as the text of an
// expansion (\QEXP{...}); text that uses none, whose expansion only TeX can
// compute (a conditional) or that runs away stays as it is.
std::string RtfExpandDocumentMacros(const std::string& tex);

// ---- Output file: written to a temporary file beside the target and
// made the target only when the export is finished.
bool OpenOutputFile(const std::string& path);
// False when the file could not be written whole (nothing is left then).
bool CloseOutputFile();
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

// ---- Environments, lists and tables.
class EnvironmentNode;
class TableNode;
void RtfWriteEnvironment(const EnvironmentNode* environment, int level);
void RtfWriteChildren(const std::vector<Node*>& children, std::size_t from);
void RtfWriteTable(const TableNode* table, std::string& out);
// Whether text written into out now stands first in a table's row (at
// the start of its first cell, nothing before it in the row).
bool RtfAtRowStart(const std::string& out);
// The list table and the list override table of a document tree.
void RtfBuildListTables(const Composite* root, std::string& lists, std::string& overrides);

// ---- Paragraphs and inline content.
void RtfWriteItemParagraph(const Composite* paragraph);
void FlattenMath(Composite* node);
void RtfWriteParagraph(const Composite* paragraph);
void RtfParagraphToBuffer(const Composite* paragraph, std::string& out);
void RtfWriteContent(const Node* node, int fontSize, std::string& out);
// One item of a text: a character, a formula, a picture or a command.
void RtfWriteTextItem(const Node* item, int fontSize, std::string& out);
// The same of text the reader kept as written (a kept title command's
// argument): a group in it is TeX's group, whose text prints, where in a
// paragraph's own text a group stands for an unknown command's argument.
void RtfWriteKeptTextItem(const Node* item, std::string& out);

}  // namespace rtfemit
