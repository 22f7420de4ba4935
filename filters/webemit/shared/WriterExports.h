// The twelve exports of an export filter library, by name and by ordinal.
// Reading is the filter core's reader, as in the latex filter; writing is
// the filter's own writer, hooked into the core's open and close by its
// registration. Expanded once in the filter's exports file:
//   LW_WRITER_EXPORTS(putToken, putDocInfo, registerWriter, filterType)
// putToken(ByteBuffer*) -> int, putDocInfo(FilterInfo*) -> int (non-zero
// when taken), registerWriter() -> void, filterType: FFilterGetType's answer.
#pragma once

#include <cstdint>
#include <string>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "TextString.h"
#include "platform/dynlib/OrdinalTable.h"

#define LW_EXPORT extern "C" __attribute__((visibility("default")))

namespace writerframe {

// The bytes of a paragraph token without its NUL bytes; false when the
// buffer cannot be read.
inline bool TokenText(ByteBuffer* token, std::string& text)
{
    text.clear();
    if (!token || token->GetLength() == 0) return true;
    const char* bytes = token->LockRead();
    if (!bytes) return false;
    text.reserve(token->GetLength());
    for (std::uint32_t i = 0; i < token->GetLength(); ++i)
        if (bytes[i] != '\0') text += bytes[i];
    token->UnlockRead();
    return true;
}

}  // namespace writerframe

#define LW_WRITER_EXPORTS(putToken, putDocInfo, registerWriter, filterType) \
    LW_EXPORT int FFilterOpenFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1, \
                                  const TextString& text2, FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra) \
    { \
        return OpenFilterFile(path, settings, direction, text1, text2, options, tokenBuffer, extra); \
    } \
    LW_EXPORT TokenRecord* FFilterGetToken() { return NextReaderToken(); } \
    LW_EXPORT int FFilterPutToken(ByteBuffer* text, int, int) \
    { \
        if (text == nullptr) return 0; \
        const char zero = '\0'; \
        text->Append(&zero, 1); \
        return putToken(text); \
    } \
    LW_EXPORT int FFilterCloseFile(std::uint8_t direction, int* value) \
    { \
        int ignored = 0; \
        return CloseFilterFile(direction, value ? value : &ignored); \
    } \
    LW_EXPORT std::uint32_t FFilterData() { return ReaderCapabilityBits(); } \
    LW_EXPORT std::intptr_t FFilterGetNextEnvTag(std::intptr_t cursor, char* name, char* text, int size, int* kind) \
    { \
        return NextEnvironmentDefinition(cursor, name, text, size, kind); \
    } \
    LW_EXPORT std::uint8_t FFilterGetDocInfo(FilterInfo** info) { return HandOutDocInfo(info) ? 1 : 0; } \
    LW_EXPORT TextNode* FFilterGetFrontMatter() { return HandOutFrontMatter(); } \
    LW_EXPORT std::uint8_t FFilterPutDocInfo(FilterInfo* info) { return putDocInfo(info) ? 1 : 0; } \
    /* The document parts are written as one stream of paragraphs. */ \
    LW_EXPORT std::uint8_t FFilterChangeBin(int, int) { return 1; } \
    LW_EXPORT int FFilterFileIsValid(const FileSpec& path, int mode, FilterOptions* options) \
    { \
        return CheckDocumentFile(path, mode, options); \
    } \
    LW_EXPORT int FFilterGetType() { return filterType; } \
    namespace { \
    const bool kWriterRegistered = (registerWriter(), true); \
    const FilterEntryPoints kProcs = MakeFilterEntryPoints( \
        &FFilterOpenFile, &FFilterGetToken, &FFilterPutToken, &FFilterCloseFile, &FFilterData, &FFilterGetNextEnvTag, &FFilterGetDocInfo, \
        &FFilterGetFrontMatter, &FFilterPutDocInfo, &FFilterChangeBin, &FFilterFileIsValid, &FFilterGetType); \
    const LwOrdinalTable kOrdinals = {kFilterOrdinalCount, kProcs.data()}; \
    } \
    LW_EXPORT const LwOrdinalTable* lw_ordinals(void) { return &kOrdinals; }
