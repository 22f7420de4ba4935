// The twelve exports of the RTF filter library, by name and by ordinal.
// Reading is the filter core's reader, as in every filter library; writing
// collects the paragraphs and writes the RTF file at the close.
#include <cstdint>

#include "ByteBuffer.h"
#include "FileSpec.h"
#include "FilterFile.h"
#include "FilterInfo.h"
#include "FilterInterface.h"
#include "NativeReader.h"
#include "Pictures.h"
#include "RtfWriter.h"
#include "TextString.h"
#include "platform/dynlib/OrdinalTable.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// from a build that hides symbols.
#define LW_EXPORT extern "C" __attribute__((visibility("default")))

// Stores the callback and options before OpenFilterFile runs, because opening for output reaches
// RtfOpenOutput, which starts the writer with the callback stored last.
LW_EXPORT int FFilterOpenFile(const FileSpec& path, const FileSpec& settings, std::uint8_t direction, const TextString& text1,
                              const TextString& text2, FilterOptions* options, ByteBuffer* tokenBuffer, const TextString& extra)
{
    // The host's progress callback stands in the options record's callback word.
    rtfemit::RtfSetProgressCallback(options ? reinterpret_cast<rtfemit::ProgressCallback>(options->callbackWord) : nullptr);
    rtfemit::RtfSetFilterOptions(options);
    return OpenFilterFile(path, settings, direction, text1, text2, options, tokenBuffer, extra);
}

LW_EXPORT TokenRecord* FFilterGetToken() { return NextReaderToken(); }

LW_EXPORT int FFilterPutToken(ByteBuffer* text, int a, int b)
{
    if (text == nullptr) return 1;
    // RtfPutToken reads the bytes as a C string, so they need a closing zero; the caller's buffer
    // grows by that byte.
    text->AppendByte(0);
    return rtfemit::RtfPutToken(text, a, b);
}

LW_EXPORT int FFilterCloseFile(std::uint8_t direction, int* value)
{
    // Gives CloseFilterFile a place to write when the host passes no count.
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

LW_EXPORT std::uint8_t FFilterPutDocInfo(FilterInfo* info) { return rtfemit::RtfPutDocInfo(info); }

// Abstract and main part join one sequence of paragraphs.
LW_EXPORT std::uint8_t FFilterChangeBin(int, int) { return 1; }

LW_EXPORT int FFilterFileIsValid(const FileSpec& path, int mode, FilterOptions* options) { return CheckDocumentFile(path, mode, options); }

LW_EXPORT int FFilterGetType() { return kFilterTypeRtf; }

namespace {

int OpenForWriting(const FileSpec& path, const FileSpec& settings, const TextString& text1, const TextString& text2,
                   const TextString& extra)
{
    return rtfemit::RtfOpenOutput(path, settings, text1, text2, extra);
}

int CloseForWriting(int* count) { return rtfemit::RtfCloseOutput(count); }

// Runs while the library is being loaded, so the writer is registered before the host can call an
// export. The entry is static because SetNativeWriter receives its address and the lambda returns
// at once.
const bool kWriterRegistered = [] {
    static const NativeWriterEntry entry = {&OpenForWriting, &CloseForWriting};
    CurrentFilterFile().SetNativeWriter(&entry);
    return true;
}();

const FilterEntryPoints kProcs = MakeFilterEntryPoints(&FFilterOpenFile, &FFilterGetToken, &FFilterPutToken, &FFilterCloseFile,
                                                       &FFilterData, &FFilterGetNextEnvTag, &FFilterGetDocInfo, &FFilterGetFrontMatter,
                                                       &FFilterPutDocInfo, &FFilterChangeBin, &FFilterFileIsValid, &FFilterGetType);

// Points into kProcs, so kProcs has to be defined above it, and the order of its entries decides
// the ordinals.
const LwOrdinalTable kOrdinals = {kFilterOrdinalCount, kProcs.data()};

}  // namespace

// The table has static storage, so the returned pointer holds for as long as the library stays
// loaded.
LW_EXPORT const LwOrdinalTable* lw_ordinals(void) { return &kOrdinals; }
