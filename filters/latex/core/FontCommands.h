// Font commands, math alphabets and the LaTeX forms of characters: the
// reader turns font commands into short style codes, the writer turns
// style codes back into commands and Unicode characters into LaTeX.
//
// Style codes: "rm", "bf", "it", "sl", "sf", "sc", "tt", "md", "up", "nf"
// (normal font), "em", "Bbb", "cal", "frak", "bs" (bold symbol), "\text".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ByteBuffer;
class TextString;

// Command code of a font or size declaration (name without backslash),
// 0 when it is none; *isSize (when given) tells whether it is a size.
int FontCommandCode(const char* name, int length, bool* isSize);

// Style code of a math alphabet or text style command (name without
// backslash, `length` bytes readable); each candidate is compared over its
// own length. Null when the name is in no list.
const char* MathAlphabetStyle(const char* name, int length, bool math);

// Command name (without backslash) for a style code; with commandForm
// clear only the old declarations (\bf ...) are answered. Null when none.
const char* StyleCommandName(const char* style, bool math, bool commandForm);

// Whether the text form of the code point ends in a control word that needs
// a separator before a following letter; 197 and 229 count only when
// `flag` is clear.
bool NeedsSeparator(std::uint32_t codePoint, bool flag);

// The character a text command for a dash or a quotation mark prints
// ("\\textemdash"); 0 for any other name. The writer writes those
// characters so: "---" would be read back as three hyphens.
std::uint32_t PunctuationCommandCharacter(std::string_view name);

// The character whose text form in the character form table is this
// control word alone ("\\dag"), 0 when there is none: the writer writes
// the character so, and text read back has the character again.
std::uint32_t TextFormCharacter(std::string_view name);

// TeX's \char with the number after it ("\char`\{", "\char`x", "\char\"7B",
// "\char'173", "\char123"): the character of that code, and where the
// number ends (past the blank TeX takes after a decimal, octal or
// hexadecimal one) in `length`; 0 when the text is no \char with a number.
std::uint32_t CharCommandCharacter(std::string_view text, std::size_t* length = nullptr);
// The character of a \char kept as written (CharCommandCharacter), as
// LaTeX text that prints it ("\{" for "\char`\{"); empty when it is none.
std::string CharCommandText(std::string_view kept);

// The LaTeX of a code point: a byte of the input encoding in force (when it
// maps the code point), else the mathematics or text form of the character
// form table. text points to static storage; false when there is none.
bool UnicodeToLaTeX(std::uint32_t codePoint, const char*& text, int& length, bool math, bool& separator);

// The fallback form of a code point; replaces out's text when found.
bool UnicodeFallbackForm(std::uint32_t codePoint, TextString& out, bool math);
// Double-struck letters written through UnicodeFallbackForm (the writer
// resets it when it opens a file).
int& DoubleStruckLetterCount();

// The character form table's entry for a code point ("m,t,<math><text>"),
// null when there is none.
const char* CharacterFormEntry(std::uint32_t codePoint);

// Direction 1 escapes the characters TeX treats specially, 0 unescapes.
// The result is appended to out; outLength receives out's length and
// inputLength the length of the input.
void ConvertTextEscapes(int direction, const char* text, int length, ByteBuffer& out, int& outLength, int& inputLength);

// The text of an environment kept as written is the group of a kept
// command, so its braces must pair. A verbatim-like environment's text
// may hold a brace that pairs only in a later one (a listing shown in
// pieces): such a brace is kept as a mark the writer turns back into it.
std::string MarkUnpairedBraces(std::string_view text);
std::string RestoreUnpairedBraces(std::string_view text);

// Each inline listing the reader kept as written (\QTO{lstinline}{\lstinline!x{!},
// a document's own short verb \QTO{verb}{|x{|}) becomes the editor's
// verbatim text \QTv{N}{x{}, its marked braces the braces they stand for:
// an export shows the listing's characters as written, never reads them
// as TeX (a "%" in it is no comment, a lone brace opens no group).
// kWithCommentSign takes only the listings whose text holds a "%": a
// writer that carries kept text as written, restoring its marked braces,
// cannot carry that sign inside it.
enum class KeptListings { kAll, kWithCommentSign };
void KeptInlineListingsAsVerbatim(std::string& text, KeptListings which = KeptListings::kAll);

// Each \footnote[n]{text} of kept TeX (outside formulas, verbatim text
// and tables) becomes the editor's note, \FOOTNOTE[n]{b}{\PARA{header
// text}}: a writer sets it as a note, where TeX sets it at the page's foot,
// not as words of the kept text. A footnote the reader kept as a command
// of its own (\QTO{footnote}, one whose text TeX loses) stays.
void KeptFootnotesAsNotes(std::string& tex);

// Whether an environment of kept text prints its lines as they stand
// (verbatim and its kin, fancyvrb's Verbatim, a listings listing).
bool IsKeptVerbatimEnvironment(std::string_view name);

// Each call of a command that reads a URL, kept as written
// (\QTO{doi}{\doi{1.2/3-%A$~&{}#X}}, isUrl(name) for its name without the
// backslash), its argument between braces or a delimiter, gets that
// argument written as TeX prints those characters (\%, \$, \textasciitilde{},
// \{...): the writer reads it as text, where "%" began a comment and "$"
// a formula, and the command's own code still prints its words around it.
void KeptUrlsAsCharacters(std::string& text, const std::function<bool(std::string_view name)>& isUrl);

// The verbatim environments inside kept text (a listing in a kept
// minipage): TeX prints their lines as they stand, so a writer sets them
// aside before it reads the kept text as TeX. Each is replaced by
// " <mark><n>x " (n counting from bodies' size) and its lines, in the
// author's TeX with the marked braces restored, appended to bodies.
std::string SetKeptVerbatimAside(std::string_view latex, std::string_view mark, std::vector<std::string>& bodies);

// The low 16 bits of the hexadecimal number in the text.
std::uint16_t HexCode(const char* text, int length);
