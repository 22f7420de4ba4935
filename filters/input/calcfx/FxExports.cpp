// The input filter library "calcfx.so" for the first calculator family's
// exported text; its character map is its ".dat" file beside it.
#include "FileSpec.h"
#include "FxReader.h"
#include "InputShell.h"
#include "platform/dynlib/OrdinalTable.h"

namespace {

std::unique_ptr<lwinput::FxReader> gReader;
lwinput::TokenFrame gFrame;

int Open(const FileSpec& path, const FileSpec& settings, std::uint8_t direction)
{
    if (direction == kFilterWrite)
        return 0;
    gReader = std::make_unique<lwinput::FxReader>();
    gFrame.Free();
    if (!gReader->Open(path, settings)) {
        gReader.reset();
        return 0;
    }
    return 1;
}

TokenRecord* GetToken() { return gFrame.Next(gReader.get()); }

int Close(std::uint8_t, int* count)
{
    gReader.reset();
    gFrame.Free();
    if (count)
        *count = 0;
    return 0;
}

int IsValid(const FileSpec& path) { return lwinput::FileOpens(path, 4096) ? 1 : 0; }

}  // namespace

LW_INPUT_FILTER_EXPORTS(kFilterDataCalculatorInput, Open, GetToken, Close, IsValid)
