// The plain-text input filter library "ascii.so": its character map is its
// ".dat" file beside it.
#include "FileSpec.h"
#include "InputShell.h"
#include "TextReader.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

std::unique_ptr<lwinput::TextReader> gReader;
lwinput::TokenFrame gFrame;

int Open(const FileSpec& path, const FileSpec& settings, std::uint8_t direction)
{
    if (direction == kFilterWrite)
        return 0;
    gReader = std::make_unique<lwinput::TextReader>();
    gFrame.Free();
    if (!gReader->Open(path, settings)) {
        gReader.reset();
        return 0;
    }
    return 1;
}

TokenRecord* GetToken() { return gFrame.Next(gReader.get()); }

int Close(std::uint8_t direction, int* count)
{
    if (direction == kFilterWrite)
        return 0;
    gReader.reset();
    gFrame.Free();
    if (count)
        *count = 0;
    return 0;
}

int IsValid(const FileSpec& path) { return lwinput::FileOpens(path, 4096) ? 1 : 0; }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataTextInput, Open, GetToken, Close, IsValid)
