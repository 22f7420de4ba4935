// The portable LaTeX writer's driver: the output file, the command table,
// one parse per paragraph token and the patches written when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ByteBuffer;
class FileSpec;
class FilterInfo;
class TextString;

namespace ltxport {

struct PortableOptions;

// Joins the filter core's open and close for the write direction.
void RegisterWriter();

int OpenWriter(const FileSpec& path, const FileSpec& settings, const TextString& tableFolder, const TextString& sourcePath,
               const TextString& extra);
// Translates one paragraph token (NUL bytes left out); 1 on success.
int PutWriterText(ByteBuffer* token);
// Takes the document information the writer needs; 1 when the writer is open.
int PutDocumentInfo(FilterInfo* info);
// 0 when the file was written and made the target, -1 otherwise (nothing is
// left behind then); the flags of the commands met go through the pointer.
int CloseWriter(int* resultFlags);

// Translates one paragraph token; with write set the result goes to the
// output file, otherwise it stays for LastParagraphText.
bool ConvertTokenToLatex(std::string_view text, bool write);
const std::string& LastParagraphText();

// What the translation needs to know of the export (links, label table,
// graphics host); set after OpenWriter, kept until the close.
void SetPortableOptions(const PortableOptions& options);

}  // namespace ltxport
