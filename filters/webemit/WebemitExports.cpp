// The twelve exports of the HTML filter library, by name and by
// ordinal. Reading is the filter core's reader, as in the latex filter;
// writing is the HTML writer, hooked into the core's open and close.
#include <cstdint>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "HtmlWriter.h"
#include "TextString.h"
#include "platform/dynlib/OrdinalTable.h"

#define LW_EXPORT extern "C" __attribute__((visibility("default")))

LW_EXPORT int FFilterOpenFile(const FileSpec& path, const FileSpec& settings,
                              std::uint8_t direction, const TextString& text1,
                              const TextString& text2, FilterOptions* options,
                              ByteBuffer* tokenBuffer, const TextString& extra)
{
    return OpenFilterFile(path, settings, direction, text1, text2, options, tokenBuffer, extra);
}

LW_EXPORT TokenRecord* FFilterGetToken() { return NextReaderToken(); }

LW_EXPORT int FFilterPutToken(ByteBuffer* text, int, int)
{
    if (text == nullptr) return 0;
    const char zero = '\0';
    text->Append(&zero, 1);
    return webemit::HtmlPutToken(text);
}

LW_EXPORT int FFilterCloseFile(std::uint8_t direction, int* value)
{
    int ignored = 0;
    return CloseFilterFile(direction, value ? value : &ignored);
}

LW_EXPORT std::uint32_t FFilterData() { return ReaderCapabilityBits(); }

LW_EXPORT std::intptr_t FFilterGetNextEnvTag(std::intptr_t cursor, char* name, char* text,
                                             int size, int* kind)
{
    return NextEnvironmentDefinition(cursor, name, text, size, kind);
}

LW_EXPORT std::uint8_t FFilterGetDocInfo(FilterInfo** info) { return HandOutDocInfo(info) ? 1 : 0; }

LW_EXPORT TextNode* FFilterGetFrontMatter() { return HandOutFrontMatter(); }

LW_EXPORT std::uint8_t FFilterPutDocInfo(FilterInfo* info)
{
    return webemit::WriteHtmlHead(info) ? 1 : 0;
}

// The document parts are written as one stream of paragraphs.
LW_EXPORT std::uint8_t FFilterChangeBin(int, int) { return 1; }

LW_EXPORT int FFilterFileIsValid(const FileSpec& path, int mode, FilterOptions* options)
{
    return CheckDocumentFile(path, mode, options);
}

LW_EXPORT int FFilterGetType() { return kFilterTypeHtml; }

namespace {

const bool kWriterRegistered = (webemit::RegisterWriter(), true);

const FilterEntryPoints kProcs =
    MakeFilterEntryPoints(&FFilterOpenFile, &FFilterGetToken, &FFilterPutToken, &FFilterCloseFile, &FFilterData,
                          &FFilterGetNextEnvTag, &FFilterGetDocInfo, &FFilterGetFrontMatter, &FFilterPutDocInfo,
                          &FFilterChangeBin, &FFilterFileIsValid, &FFilterGetType);

const LwOrdinalTable kOrdinals = {kFilterOrdinalCount, kProcs.data()};

}  // namespace

LW_EXPORT const LwOrdinalTable* lw_ordinals(void) { return &kOrdinals; }
