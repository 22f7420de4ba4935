// A filter library that records what the host lends it, so that a test can
// see which records reach the filter. Its state is read through the named
// export lw_recording_state.
#include <cstdint>
#include <cstring>

#include "FilterInterface.h"
#include "RecordingState.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

// One state per loaded library: it lasts while some handle keeps the library mapped, and the test
// clears it by assigning an empty record.
RecordingState gState;
char gToken[16];

int Open(const FileSpec&, const FileSpec&, std::uint8_t, const TextString&, const TextString&, FilterOptions* options,
         ByteBuffer* tokenBuffer, const TextString&)
{
    ++gState.calls[1];
    // The arrays hold four opens; a fifth is still counted but leaves no pointers behind.
    if (gState.opens < 4) {
        gState.options[gState.opens] = options;
        gState.tokenBuffers[gState.opens] = tokenBuffer;
        // The byte is copied now because the host lends the same options record each time and
        // changes it between opens: 5, then 9.
        gState.settingsBytes[gState.opens] = options ? options->settingsByte : 0;
    }
    ++gState.opens;
    return 1;
}

TokenRecord* GetToken()
{
    ++gState.calls[2];
    return reinterpret_cast<TokenRecord*>(gToken);
}

int PutToken(ByteBuffer*, int, int)
{
    ++gState.calls[3];
    return 1;
}

int Close(std::uint8_t, int* value)
{
    ++gState.calls[4];
    if (value) *value = 1;
    return 0;
}

std::uint32_t Data()
{
    ++gState.calls[5];
    return kFilterDataEnvDefinitions;
}

// Entry 1 fills both buffers to the brim; entry 2 writes short texts.
std::intptr_t NextEnvTag(std::intptr_t cursor, char* name, char* text, int size, int* kind)
{
    ++gState.calls[6];
    gState.envSize = size;
    if (cursor == 0) {
        // With a size of 1000 this writes 999 characters and a zero at index 999, the longest text
        // that fits.
        std::memset(name, 'n', static_cast<std::size_t>(size - 1));
        name[size - 1] = '\0';
        std::memset(text, 't', static_cast<std::size_t>(size - 1));
        text[size - 1] = '\0';
        if (kind) *kind = kEnvKindTheorem;
        // The result is the cursor for the next call: 0 leads to 1, 1 to 2, and 2 to 0, which ends
        // the list.
        return 1;
    }
    if (cursor == 1) {
        std::strcpy(name, "lemma");
        std::strcpy(text, "{Lemma}");
        if (kind) *kind = kEnvKindNew;
        return 2;
    }
    name[0] = '\0';
    text[0] = '\0';
    return 0;
}

std::uint8_t GetDocInfo(FilterInfo** info)
{
    ++gState.calls[7];
    // Success is reported with a null record, so a host has to test the pointer as well as the
    // result.
    if (info) *info = nullptr;
    return 1;
}

TextNode* FrontMatter()
{
    ++gState.calls[8];
    return nullptr;
}

std::uint8_t PutDocInfo(FilterInfo*)
{
    ++gState.calls[9];
    return 1;
}

std::uint8_t ChangeBin(int from, int to)
{
    ++gState.calls[10];
    gState.lastBin[0] = from;
    gState.lastBin[1] = to;
    return 1;
}

int IsValid(const FileSpec&, int, FilterOptions*)
{
    ++gState.calls[11];
    return 1;
}

int GetType()
{
    ++gState.calls[12];
    return kFilterTypeHtml;
}

// The entries have different signatures, so each is cast to one common pointer type; a caller must
// cast back to the real type before the call.
template <typename F> void (*AsProc(F function))(void) { return reinterpret_cast<void (*)(void)>(function); }

// Ordinal n stands at index n - 1 and matches the calls[n] its function counts: Open is 1, GetType
// is 12. Reordering would bind the host to the wrong functions.
void (*const kProcs[kFilterOrdinalCount])(void) = {
    AsProc(&Open),       AsProc(&GetToken),    AsProc(&PutToken),   AsProc(&Close),     AsProc(&Data),    AsProc(&NextEnvTag),
    AsProc(&GetDocInfo), AsProc(&FrontMatter), AsProc(&PutDocInfo), AsProc(&ChangeBin), AsProc(&IsValid), AsProc(&GetType),
};
const LwOrdinalTable kTable = {kFilterOrdinalCount, kProcs};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LwOrdinalTable* lw_ordinals(void) { return &kTable; }

// C linkage keeps the name unmangled, so that the test can look it up by its plain text.
extern "C" __attribute__((visibility("default"))) RecordingState* lw_recording_state(void) { return &gState; }
