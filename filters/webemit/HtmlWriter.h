// The HTML writer's driver: the output file, the MathML converter, the head
// from the configuration file and the style sheet, one piece of HTML per
// paragraph token, and the end of the page when it closes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ByteBuffer;
class FileSpec;
class FilterInfo;
class TextString;

namespace webemit {

// Joins the filter core's open and close for the write direction.
void RegisterWriter();

// 1 when the output is open and the MathML converter started, else 0 (and
// nothing is left behind).
int HtmlWriterOpen(const FileSpec& path, const FileSpec& settings, const TextString& baseFolder, const TextString& unused,
                   const TextString& exportDescription);
// The head from the document information: style sheet, meta lines, title
// and the start of the body. 1 when the writer is open.
int WriteHtmlHead(FilterInfo* info);
// One paragraph token (NUL bytes left out); 1 on success.
int HtmlPutToken(ByteBuffer* token);
// 0 when the page was written and made the target, -1 otherwise (nothing is
// left behind then).
int HtmlWriterClose(int* resultFlags);

// The HTML of one paragraph token.
std::string ConvertTokenToHtml(std::string_view token);

// The values handed to the MathML converter, from the MATHML SETTINGS
// section: the text after the first "=" of each line; a line without "="
// makes the next line a value as a whole. Always kMathMLSettingCount values.
constexpr int kMathMLSettingCount = 20;
std::vector<std::string> MathMLSettingValues(const std::string& section);

// The folder of the running program, with its trailing separator: where
// "webemit.cfg", "cssGen.dat" and the MathML converter are.
std::string HostProgramFolder();

}  // namespace webemit
