// The twelve exports of the latex filter library, by name and by ordinal
// (ordinal n is entry n - 1 of the table lw_ordinals answers).
//
// Reading goes through the reader of the native format (NativeReader,
// ReaderDriver), writing through the writer of the native format
// (filters/latex/writer), which hooks itself into the core's open and close
// when the library is loaded.
#include <cstdint>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "NativeWriter.h"
#include "TextString.h"
#include "platform/dynlib/OrdinalTable.h"

#define LW_EXPORT extern "C" __attribute__((visibility("default")))

LW_EXPORT int FFilterOpenFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1,
                              const TextString& text2, FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra)
{
    return OpenFilterFile(path, settings, direction, text1, text2, options, tokenBuffer, extra);
}

LW_EXPORT TokenRecord* FFilterGetToken() { return NextReaderToken(); }

LW_EXPORT int FFilterPutToken(ByteBuffer* text, int bin, int pass)
{
    if (text == nullptr) return 0;
    const char zero = '\0';
    text->Append(&zero, 1);
    return PutNativeText(text, bin, pass);
}

LW_EXPORT int FFilterCloseFile(std::uint8_t direction, int* value)
{
    int ignored = 0;
    return CloseFilterFile(direction, value ? value : &ignored);
}

LW_EXPORT std::uint32_t FFilterData() { return ReaderCapabilityBits(); }

LW_EXPORT std::intptr_t FFilterGetNextEnvTag(std::intptr_t cursor, char* name, char* text, int size, int* kind)
{
    return NextEnvironmentDefinition(cursor, name, text, size, kind);
}

LW_EXPORT std::uint8_t FFilterGetDocInfo(FilterInfo** info) { return HandOutDocInfo(info) ? 1 : 0; }

LW_EXPORT TextNode* FFilterGetFrontMatter() { return HandOutFrontMatter(); }

LW_EXPORT std::uint8_t FFilterPutDocInfo(FilterInfo* info) { return WriteNativePreamble(info) ? 1 : 0; }

LW_EXPORT std::uint8_t FFilterChangeBin(int from, int to) { return ChangeOutputBin(from, to) ? 1 : 0; }

LW_EXPORT int FFilterFileIsValid(const FileSpec& path, int mode, FilterOptions* options) { return CheckDocumentFile(path, mode, options); }

LW_EXPORT int FFilterGetType() { return kFilterTypeLatex; }

namespace {

// The writer joins the core's open and close as the library loads.
const bool kWriterRegistered = (RegisterNativeWriter(), true);

const FilterEntryPoints kProcs = MakeFilterEntryPoints(&FFilterOpenFile, &FFilterGetToken, &FFilterPutToken, &FFilterCloseFile,
                                                       &FFilterData, &FFilterGetNextEnvTag, &FFilterGetDocInfo, &FFilterGetFrontMatter,
                                                       &FFilterPutDocInfo, &FFilterChangeBin, &FFilterFileIsValid, &FFilterGetType);

const LwOrdinalTable kOrdinals = {kFilterOrdinalCount, kProcs.data()};

}  // namespace

LW_EXPORT const LwOrdinalTable* lw_ordinals(void) { return &kOrdinals; }
