// The interface every filter library offers the editor: twelve exported
// functions (bound by ordinals 1 to 12, in the order below), the token
// record a reading filter hands out, the options record the host lends to
// the open, the capability bits and the token codes.
//
// Only flat records, counted texts and the base library's own classes
// cross this boundary; host and filter are built with the same compiler
// and the same base library. Records keep their field order; pointers are
// as wide as the platform's (see FilterOptions).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TextString.h"

class ByteBuffer;
class FileSpec;
class FilterInfo;
struct TextNode;

// ------------------------------------------------------------ token codes

constexpr int kTokenEnd = 0;  // end of the document; no text
constexpr int kTokenCallAgain = 4;  // internal to the reader; never reaches the host
constexpr int kTokenTextParagraph = 3;  // the usual paragraph kind
constexpr int kTokenEmpty = 7777;  // the paragraph produced no text
constexpr int kTokenErrorLimit = 9500;  // any internal code above this is reported as 9997
constexpr int kTokenUnreadable = 9997;  // input cannot be read or a construct failed
constexpr int kTokenBadHead = 9998;  // the document head cannot be read
constexpr int kTokenTooLarge = 9999;  // paragraph outgrew the buffer, or too many retries

// Size of the filter's token buffer and of its part-name buffer.
constexpr std::uint32_t kTokenBufferSize = 0x40000;
constexpr int kPartNameSize = 256;

// ------------------------------------------------------- capability bits

constexpr std::uint32_t kFilterDataEnvDefinitions = 0x8;  // FFilterGetNextEnvTag has entries
constexpr std::uint32_t kFilterDataFileText = 0x2;
constexpr std::uint32_t kFilterDataFileSetting = 0x3;  // either bit
constexpr std::uint32_t kFilterDataCompanionFile = 0x2000;
constexpr std::uint32_t kFilterDataLatex = 0x00642007;  // latex and the big export filters
constexpr std::uint32_t kFilterDataTextInput = 0x00640001;  // plain-text and earlier-system input
constexpr std::uint32_t kFilterDataCalculatorInput = 0;

// ---------------------------------------------------------- filter types

constexpr int kFilterTypeLatex = 1;
constexpr int kFilterTypePortableLatex = 2;
constexpr int kFilterTypeRtf = 3;
constexpr int kFilterTypeHtml = 4;
constexpr int kFilterTypeInput = 5;

// Directions of FFilterOpenFile and FFilterCloseFile.
constexpr std::uint8_t kFilterWrite = 0;
constexpr std::uint8_t kFilterRead = 1;

// Kinds of environment definitions handed out by FFilterGetNextEnvTag.
constexpr int kEnvKindTheorem = 1;
constexpr int kEnvKindField = 2;
constexpr int kEnvKindNew = 3;
constexpr int kEnvKindList = 4;
constexpr int kEnvKindMarked = 5;
constexpr int kEnvKindVerbatim = 6;

// ----------------------------------------------------------- token record

// Kinds of the names a paragraph defines.
constexpr int kMarkHyperTarget = 1;
constexpr int kMarkLabel = 4;
constexpr int kMarkCaptionLabel = 16;
constexpr int kMarkLabelAfterCaption = 32;

struct TokenMark {
    TextString text;
    int kind = 0;
};

// Owned by the filter, made on the first FFilterGetToken after an open and
// reused by every later call; freed by the close on the reading side.
struct TokenRecord {
    int code = 0;
    std::vector<TokenMark> marks;  // emptied at the start of every token
    std::vector<TextString> formFields;  // emptied at the start of every token
    ByteBuffer* text = nullptr;  // the filter's 256 KB token buffer
    TextString part;  // empty: the main part
};

// ----------------------------------------------------------- options record

// The host's graphics record, reached through the options record's first
// graphics-export object: for each graphic frame the writer saves for a
// typesetting target, it prepares a request, has the host convert the
// frame's property text (the host exports the picture into a file that
// LaTeX can include) and reads back what was made.
class GraphicsExportRecord {
public:
    virtual ~GraphicsExportRecord() = default;
    // count: graphics exported since the library was loaded; form 0 the
    // default extension with its name template, 1 the alternative one.
    // Sets the graphics mode to 0.
    virtual void PrepareRequest(int count, int form) = 0;
    // The frame's property text (the brace list after "\special") in, the
    // new property text into out (left empty when there is none).
    virtual void ConvertProperties(const char* text, int length, ByteBuffer& out, unsigned codePage) = 0;
    // 0 or 1: nothing was exported.
    virtual int GraphicsMode() const = 0;
    // The exported file, with "/" between folders.
    virtual TextString ExportedFile() const = 0;
    // The host's settings forbid the trim key.
    virtual bool TrimForbidden() const = 0;
    // The first file callback: told each exported file.
    virtual void FileExported(const TextString& name) = 0;
};

// Conversion of "\special" commands: (user data, input, output, code page).
using SpecialConvertProc = int (*)(int userData, ByteBuffer* input, ByteBuffer* output, int codePage);

// The hook through which the reader's text files resolve file names that
// are URLs: fetch writes the local path (260 characters) and answers
// whether one stands for the URL; release is told when the file is closed.
struct FileAccessHook {
    bool (*fetch)(const FileSpec& url, char* path) = nullptr;
    void (*release)(const FileSpec& url) = nullptr;
};

// The pictures a writer filter has the host render (the RTF writer's
// formulas and graphics frames) and its equation-object settings. The
// host fills the record before the open and keeps it alive to the close;
// a renderer leaves its picture in the graphics state's current picture.
class GraphicsState;
struct FilterOptions;
// Renders the graphic a frame's "\special" text describes (options, text, result, 0).
using FrameRendererProc = int (*)(FilterOptions* options, ByteBuffer* text, ByteBuffer* result, int);
// Renders TeX text (a formula or a whole paragraph token) as a picture;
// metafile: the picture type is an enhanced metafile.
using FormulaRendererProc = int (*)(GraphicsState* state, ByteBuffer* text, ByteBuffer* result, int metafile);
struct PictureServices {
    FrameRendererProc frameRenderer = nullptr;
    FormulaRendererProc formulaRenderer = nullptr;
    GraphicsState* graphics = nullptr;
    // 0 no equation objects, 2 "Equation.DSMT4", any other "Equation.3".
    std::int32_t equationKind = 1;
    std::int32_t equationValues[3] = {0, 0, 0};
    const char* equationText = "";
};

// The base library's string as it lies in memory: length, capacity and
// text pointer. The host points it at the text of a string it keeps alive
// from the open to the close; the filter only reads it.
#pragma pack(push, 1)
struct FilterOptionText {
    std::int32_t length = 0;
    std::int32_t capacity = 0;
    const char* text = nullptr;
};

// The options record the host owns, fills before FFilterOpenFile and lends
// to the filter until the close. Byte-packed, in the order of its fixed
// layout: with 32-bit pointers it is the 127-byte record at the offsets
// written beside each field; with wider pointers every field after a
// pointer moves by the extra width, the order staying the same.
struct FilterOptions {
    std::uint32_t unused0 = 0;  // 0
    SpecialConvertProc convertSpecial = nullptr;  // 4: reader's \special conversion
    void* callbackWord = nullptr;  // 8
    std::int32_t convertUserData = 0;  // 12: user data of convertSpecial
    PictureServices* pictures = nullptr;  // 16: may be null
    std::uint8_t unused20[20 - sizeof(void*)] = {};  // 20
    void* graphicsExport1 = nullptr;  // 36: host's graphics-export objects
    void* graphicsExport2 = nullptr;  // 40
    FileAccessHook* fileAccessHook = nullptr;  // 44: may be null
    std::uint32_t saveFlags = 0;  // 48: bit 0x2 save-for mode in the info
    // Words the host fills from its export settings before a write; the
    // latex writer reads none of them, other export filters may.
    std::uint32_t exportFlags2 = 0;  // 52
    std::uint32_t exportFlags3 = 0;  // 56
    std::uint32_t pdfFlags = 0;  // 60: bit 0x1 set with savePdf
    std::uint32_t exportFlags5 = 0;  // 64
    std::uint32_t exportValues[4] = {1, 0, 0, 1};  // 68
    FilterOptionText exportText;  // 84
    std::uint8_t savePdf = 0;  // 96: writer's save mode becomes 2
    std::uint8_t hasExtraPreamble = 0;  // 97: extraPreamble is given
    std::int32_t filterType = kFilterTypeInput;  // 98: the filter's FFilterGetType
    FilterOptionText clearedText;  // 102: emptied by the host
    FilterOptionText extraPreamble;  // 114
    std::uint8_t settingsByte = 0;  // 126
    // Added after the fixed layout: the path the written file gets once
    // the host renames it (the host writes to a temporary name first), so
    // that the companions a writer names after its output (notes files,
    // style sheets, pictures) carry the final name. Empty: the open's path.
    FilterOptionText finalName;  // 127
};
#pragma pack(pop)

// Offsets of the fixed layout with 32-bit pointers.
static_assert(sizeof(void*) != 4 || sizeof(FilterOptions) == 127);
static_assert(sizeof(void*) != 4 || offsetof(FilterOptions, fileAccessHook) == 44);
static_assert(sizeof(void*) != 4 || offsetof(FilterOptions, savePdf) == 96);
static_assert(sizeof(void*) != 4 || offsetof(FilterOptions, filterType) == 98);
static_assert(sizeof(void*) != 4 || offsetof(FilterOptions, extraPreamble) == 114);
static_assert(sizeof(void*) != 4 || offsetof(FilterOptions, finalName) == 127);
// Widened: five pointers and four texts each grow by the pointer's extra width.
static_assert(sizeof(FilterOptions) == 139 + 9 * (sizeof(void*) - 4));

// ---------------------------------------------------------- the exports

extern "C" {

// Ordinal 1. Reading: the document kind (1 or 2 open, 0 not a document,
// negative cannot open). Writing: the writer's result.
using FFilterOpenFileProc = int (*)(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1,
                                    const TextString& text2, FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra);
// Ordinal 2.
using FFilterGetTokenProc = TokenRecord* (*)();
// Ordinal 3: the writer's verdict (0 stop, 1 go on, 2 remember, 3 go back).
using FFilterPutTokenProc = int (*)(ByteBuffer* text, int bin, int pass);
// Ordinal 4: on reading 0 and *value = feature flags | 1; on writing
// negative when the save failed.
using FFilterCloseFileProc = int (*)(std::uint8_t direction, int* value);
// Ordinal 5.
using FFilterDataProc = std::uint32_t (*)();
// Ordinal 6: the next cursor, 0 when there are no more entries.
using FFilterGetNextEnvTagProc = std::intptr_t (*)(std::intptr_t cursor, char* name, char* text, int size, int* kind);
// Ordinal 7.
using FFilterGetDocInfoProc = std::uint8_t (*)(FilterInfo** info);
// Ordinal 8.
using FFilterGetFrontMatterProc = TextNode* (*)();
// Ordinal 9.
using FFilterPutDocInfoProc = std::uint8_t (*)(FilterInfo* info);
// Ordinal 10.
using FFilterChangeBinProc = std::uint8_t (*)(int from, int to);
// Ordinal 11: the document kind, -2 when the file exists but cannot be
// opened, -1 when it does not exist.
using FFilterFileIsValidProc = int (*)(const FileSpec& path, int mode, FilterOptions* options);
// Ordinal 12.
using FFilterGetTypeProc = int (*)();

}  // extern "C"

constexpr int kFilterOrdinalCount = 12;

// The export names in ordinal order (index 0 is ordinal 1).
inline constexpr const char* kFilterExportNames[kFilterOrdinalCount] = {
    "FFilterOpenFile",   "FFilterGetToken",       "FFilterPutToken",   "FFilterCloseFile", "FFilterData",        "FFilterGetNextEnvTag",
    "FFilterGetDocInfo", "FFilterGetFrontMatter", "FFilterPutDocInfo", "FFilterChangeBin", "FFilterFileIsValid", "FFilterGetType",
};

// A filter library's entry points in ordinal order, for the table it
// exports; the parameters check each function against its type.
using FilterEntryPoint = void (*)(void);
using FilterEntryPoints = std::array<FilterEntryPoint, kFilterOrdinalCount>;
inline FilterEntryPoints MakeFilterEntryPoints(FFilterOpenFileProc open, FFilterGetTokenProc getToken, FFilterPutTokenProc putToken,
                                               FFilterCloseFileProc close, FFilterDataProc data, FFilterGetNextEnvTagProc nextEnvTag,
                                               FFilterGetDocInfoProc getDocInfo, FFilterGetFrontMatterProc frontMatter,
                                               FFilterPutDocInfoProc putDocInfo, FFilterChangeBinProc changeBin,
                                               FFilterFileIsValidProc isValid, FFilterGetTypeProc getType)
{
    const auto as = [](auto function) { return reinterpret_cast<FilterEntryPoint>(function); };
    return {as(open),       as(getToken),    as(putToken),   as(close),     as(data),    as(nextEnvTag),
            as(getDocInfo), as(frontMatter), as(putDocInfo), as(changeBin), as(isValid), as(getType)};
}
