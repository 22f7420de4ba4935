// The reader of the native format as the filter exports reach it: open and
// classify a document, hand out tokens, the document information, the
// front matter and the environment definitions, and close.
// The head, the paragraph loop and the construct dispatch behind the
// token requests are ReaderDriver's.
#pragma once

#include <cstdint>

class FileSpec;
class FilterInfo;
class TextFile;
class TextString;
struct FilterOptions;
struct TextNode;
struct TokenRecord;

// Document kinds.
constexpr int kDocumentNone = 0;
constexpr int kDocumentMain = 1;
constexpr int kDocumentChild = 2;

// Opens the document for reading: its kind (1 main, 2 child, 0 neither),
// 0 when the file does not exist, -2 when it cannot be opened.
int OpenNativeReader(const FileSpec& path, const TextString& text1, const TextString& text2);
// Frees everything the reader built; *value = feature flags | 1; answers 0.
int CloseNativeReader(int* value);

// Reads the file from its position: 2 at a line naming a LaTeX parent, 1
// at "\begin" followed after blanks by "{document}", 0 at the end. Mode 2
// examines the first line only.
int DocumentKind(TextFile& file, int mode);
// Body of FFilterFileIsValid: the kind of the file; -2 when it cannot be
// opened but exists (or is a URL), -1 when it does not exist.
int CheckDocumentFile(const FileSpec& path, int mode, FilterOptions* options);

// Body of FFilterGetToken: the token record, made on first use after an
// open; null only when it cannot be made.
TokenRecord* NextReaderToken();
// Body of FFilterGetDocInfo: false when no document was read.
bool HandOutDocInfo(FilterInfo** out);
// Body of FFilterGetFrontMatter.
TextNode* HandOutFrontMatter();
// Body of FFilterGetNextEnvTag.
std::intptr_t NextEnvironmentDefinition(std::intptr_t cursor, char* name, char* text, int size, int* kind);
// Body of FFilterData for the latex filter.
std::uint32_t ReaderCapabilityBits();
