// Small conversions between plain text, characters and the native markup
// (LaTeX with the editor's "\U{hex}" escapes): the TeX form of characters,
// escapes to code-page text and back, unit symbols, accented letters,
// balanced-group reading and the attribute list of markup items.
//
// Several conversions need services that live above this library (the
// character-name table and the single-character TeX writers of the document
// layer, the keyboard code page and settings of the application). They are
// reached through MarkupServices, which the higher layers install at start;
// without one every lookup answers "not found" and every setting is off.
#pragma once

#include <cstdint>
#include <memory>

#include "EditorServices.h"
#include "TextString.h"

class ByteBuffer;
class DocumentCommandTarget;
class EngineRequest;
// The document model's space object; an insert request for a space carries
// one in a pointer slot.
class SpaceSpec;

// ---- Services of the layers above ------------------------------------------

class MarkupServices {
public:
    virtual ~MarkupServices();

    // Character-name table: the code of a TeX control-word name and its font
    // number; 0 when the name is not in the table.
    virtual std::uint16_t NameToChar(const char* name, int length, int& font) const;
    // The table entry of a character: its control-word name (when name is
    // given) and its font number. False when the table has no entry.
    virtual bool CharToEntry(std::uint16_t code, TextString* name, int& font) const;

    // One character as marked-up TeX, appended; bytes written.
    virtual int AppendTextAsTeX(ByteBuffer& buffer, char16_t ch, int option) const;
    // Combining marks as accent commands (the mathematics form when math is
    // set), appended; bytes written.
    virtual int AppendAccentedAsTeX(ByteBuffer& buffer, const char16_t* accents, int count, int option, bool math) const;

    // One character in the keyboard code page: bytes written (at most size),
    // 0 when the character has no form there.
    virtual int WideToKeyboardBytes(char16_t ch, char* buffer, int size) const;

    // The accented-letter decomposition setting.
    virtual bool AccentDecomposition() const;
    // The setting under which an accent added to a letter first replaces the
    // letter by its base letter.
    virtual bool AccentReplacesBase() const;

    // The compatibility-table character of U+F900-U+FA2D and U+FE30-U+FE6F;
    // 0 when the table holds none.
    virtual char16_t CompatibilityChar(char16_t code) const;

    // The operator number of an operator character (codes 63021-63039).
    virtual std::int32_t OperatorNumber(std::uint16_t code) const;
    // A space object of the document model set to a space kind; null when
    // none can be made. It stays the caller's, who gives it back to
    // DestroySpaceSpec once the request that carried it has run.
    virtual SpaceSpec* MakeSpaceSpec(int kind) const;
    virtual void DestroySpaceSpec(SpaceSpec* spec) const;
};

namespace markup_detail {
// The services without tables or settings, when none are installed.
extern const MarkupServices kDefaultServices;
}  // namespace markup_detail

// The installed markup services (Services().markup), or the defaults.
// Inline: the reader and writer of text ask once or more per character.
inline const MarkupServices& GetMarkupServices()
{
    const MarkupServices* markup = Services().markup;
    return markup ? *markup : markup_detail::kDefaultServices;
}

// ---- Attribute list ---------------------------------------------------------

struct AttributeNode {
    TextString name;
    TextString value;
    AttributeNode* next = nullptr;
};

// Name/value pairs of a markup item. New pairs go to the head, so a name that
// occurs twice is found with the value that came last.
class AttributeList {
public:
    AttributeList() = default;
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList();

    void Clear();
    void Add(const TextString& name, const TextString& value);
    void AddName(const TextString& name);
    // The value of the first pair whose name equals name ignoring case; the
    // empty text when none.
    TextString Find(const char* name) const;
    bool Contains(const char* name) const;
    const AttributeNode* Head() const { return head_; }

private:
    const AttributeNode* FindNode(const char* name) const;
    AttributeNode* head_ = nullptr;
};

// ---- Character and text conversion ------------------------------------------

// The TeX text of one character (out is replaced; 0 gives the empty text).
void CharToTex(char16_t code, TextString& out);
// The TeX text of one byte of the code page (out is replaced).
void ByteToTex(unsigned char byte, TextString& out);
// Appends wide text as TeX; presentation forms are decomposed first.
void WideTextToTex(const char16_t* chars, int count, ByteBuffer& out);
// Appends code-page text as TeX; every line end becomes one CR LF pair.
void ByteTextToTex(const char* bytes, int count, ByteBuffer& out);
// The decomposition of a presentation form: the count of characters (also
// when out is null or too small, and then nothing is written); 0 for none.
int DecomposePresentationForm(char16_t code, char16_t* out, int capacity);
// "\U{hex}" escapes replaced by bytes of the keyboard code page.
TextString EscapesToCodePage(const TextString& text);
// Characters of 256 and above in code-page text written as "\U{hex}".
TextString CodePageToEscapes(const TextString& text);

bool IsCombiningMark(char16_t code);
// The precomposed Latin letter of an ASCII letter (or dotless i) and a
// combining mark; 0 when there is none.
char16_t ComposeAccented(char16_t letter, char16_t mark);
// The inverse: the base letter into letter and the mark as result; 0 (and
// letter untouched) for a code that is not such a letter.
char16_t DecomposeAccented(char16_t code, char16_t& letter, bool dotless);

// ---- Unit names -------------------------------------------------------------

// Unit-symbol escapes replaced by the engine's unit names; the new length.
int UnitSymbolsToNames(TextString& text);
// The engine's unit names replaced by their symbol escapes.
void UnitNamesToSymbols(TextString& text);

// ---- Reading markup ---------------------------------------------------------

// Reads the next "{...}" or "[...]" group from cursor within length bytes.
// Returns the content length; the content goes into out when given and the
// cursor moves past the closing delimiter (to the end without a group).
int ReadGroup(const char*& cursor, int length, TextString* out, bool hexEscapes);
int ReadGroupText(const char*& cursor, int length, TextString* out);
int ReadGroupHex(const char*& cursor, int length, TextString* out);
// Reads from the first of the openers to where the nesting of openers and
// closers returns to zero; the token excludes the first opener and the last
// closer. Returns its length; source moves past the token.
int ReadDelimited(const char*& source, int length, TextString* token, const char* openers, const char* closers);

// A comma-separated list of n entries rewritten as a two-row matrix.
void MatrixMarkup(TextString& text, int n);
// The first of the user-interface string ids 4141-4147 whose text equals
// text ignoring case; 0 when none.
unsigned KeywordId(const char* text);
// False only for a ".tex" path that TeX can take as it is.
bool NeedsSafeTexName(const char* path);

// The tagged-text converter of the typesetting layer.
class LatexTextConverter {
public:
    virtual ~LatexTextConverter();
    virtual int Convert(const TextString& text, int flags, TextString& out) = 0;
};
// Runs a fresh converter on the text; 0 (out untouched) without a factory.
int ConvertLatexText(const TextString& text, int flags, TextString& out);

// Two run-time sets of characters: ascending 16-bit codes, each table ended
// by an entry not below any code looked up (0xFFFF). Not owned.
void SetCharSetTables(const std::uint16_t* tableA, const std::uint16_t* tableB);
bool InCharSetA(char16_t code);
bool InCharSetB(char16_t code);

// ---- Requests for characters and TeX names ------------------------------------

// Turns the request into an insert request (ReqInsertNode) for one character:
// a space object for a known space character of the space font, a
// character object for a character of another font, else the plain
// character with the low byte of flags. Always true.
bool CharRequest(EngineRequest& request, char16_t code, std::uint32_t flags);
// Inserts what a TeX control-word name stands for (a function, accent,
// operator, decoration, fraction, space or character) at the caret of the
// active view, through a request routed at once. False when the name is
// unknown, is plain text, or stands for nothing that can be inserted.
bool InsertTexName(const char* name, DocumentCommandTarget* context);
